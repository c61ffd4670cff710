#pragma once

#include <QString>
#include <QStringList>
#include <vector>

// The targets of one source, by index, in lanes. Targets whose copies could
// see each other's work share a lane and must run one after the other in list
// order; different lanes touch nothing in common and may run at once, with
// the same result as running every target in turn. When in doubt, targets
// share a lane. Lanes come in the order of their first target, each in list
// order.
//
// Two targets share a lane when the folder trees they write in are one or
// nest, compared by folder identity, not by path text (a second name or a
// link to one folder counts as that folder): the target folder itself, the
// folder the source would land on when it is already there (it may be a
// link), and for a target still missing the nearest folder on its path that
// exists, below which it will be made. Every target shares one lane when one
// of them writes where the source lies or holds it, when the source is
// missing, or when a path can't be placed (empty, holding NUL, "." or ".." in
// a missing target). Targets on one file system share one lane unless a copy
// to each of them at once surely fits its free room, so a full disk strikes
// the same copies as in turn. At most maxAtOnce lanes run at once, and each
// holds descriptors for every level of the source's tree: when those free
// now do not hold that many lanes, lanes are joined until they do, or all
// go in turn.
std::vector<std::vector<int>> PlanTargetLanes(const QString& source, const QStringList& targets,
                                              int maxAtOnce = 8);
