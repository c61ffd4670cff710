#pragma once

#include <QString>
#include <QStringList>

// The names, sorted, of the ordinary files that a path matches. Only its last
// part is a pattern: "*" stands for any run of characters, "?" for exactly one;
// nothing else is special, and no shell or glob() is involved.
//
// Never listed: folders; hidden entries, which here are names beginning with a
// dot; system entries, which here are everything that is neither a regular file
// nor a folder (devices, sockets, fifos). A link is judged by what it points to,
// so a dangling one is not listed. Names match case-sensitively, as the file
// system holds them.
//
// An empty path, a path ending in a separator, and a path whose folder is
// missing list nothing. A folder that exists but cannot be searched (no access,
// a loop of links, a name too long) raises TlwError.
QStringList DirSearch(const QString& path);
