#include "DestinationNames.h"

#include "PathParts.h"

namespace {

// A target that already ends in its separator: a drive root such as D:\ (three
// characters) under the Windows style, "/" under the POSIX style.
bool isRootTarget(const QString& path, PathStyle style) {
    return style == PathStyle::Windows ? path.size() == 3 : path == QStringLiteral("/");
}

} // namespace

QString CopyDestinationFile(const QString& source, const QString& target, PathStyle style) {
    return CopyDestinationFolder(target, style) + GetPathPart(source, 2, style);
}

QString CopyDestinationFolder(const QString& target, PathStyle style) {
    return isRootTarget(target, style) ? target : target + pathSeparator(style);
}

QString CopyFolderSourceName(const QString& source, PathStyle style) {
    const QChar sep = pathSeparator(style);
    QString path = source;
    while (path.endsWith(sep) && !isRootTarget(path, style) && path.size() > 1)
        path.chop(1);
    return path.isEmpty() || isRootTarget(path, style) ? QString() : GetPathPart(path, 2, style);
}
