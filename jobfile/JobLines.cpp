/*
 * Sorts a line by its seven-byte prefix: "Source|" or "Target|" give their kind; shorter lines and
 * others give Other.
 */
#include "JobLines.h"

JobLineKind jobLineKind(QByteArrayView line) {
    if (line.size() < JobLinePrefixSize || line[JobLinePrefixSize - 1] != '|')
        return JobLineKind::Other;
    const QByteArrayView keyword = line.first(JobLinePrefixSize - 1);
    if (keyword == "Source")
        return JobLineKind::Source;
    if (keyword == "Target")
        return JobLineKind::Target;
    return JobLineKind::Other;
}
