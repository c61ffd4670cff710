#include "DestinationNames.h"

#include "PathParts.h"

QString CopyDestinationFile(const QString& source, const QString& target, PathStyle style) {
    return CopyDestinationFolder(target, style) + GetPathPart(source, 2, style);
}

QString CopyDestinationFolder(const QString& target, PathStyle style) {
    return isRootTarget(target, style) ? target : target + pathSeparator(style);
}
