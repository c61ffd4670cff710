#pragma once

#include "PathStyle.h"

#include <QString>

// Where a copy of source S goes in target T. A root target (D:\ under the
// Windows style, / under the POSIX style) already ends in its separator and is
// used as it is; every other target gets a separator appended.

// The destination file of a file source.
QString CopyDestinationFile(const QString& source, const QString& target, PathStyle style = hostPathStyle());
// The folder a folder source is copied into (it lands there under its own name).
QString CopyDestinationFolder(const QString& target, PathStyle style = hostPathStyle());
// The name a folder source lands under: its last part, trailing separators
// left out, so that "P/" lands as "P". A root has no name: the empty text.
QString CopyFolderSourceName(const QString& source, PathStyle style = hostPathStyle());
