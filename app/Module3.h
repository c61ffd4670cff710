#pragma once

#include "PathStyle.h"

#include <QString>
#include <cstdint>

// Reading the result of the open dialog with multiple selection: either one
// full path, or the folder followed by each name after a NUL.

// How many files the result names: the number of NULs, or 1 when it has none
// (a single full path, or the empty text). Raises error 6 when the count does
// not fit in 16 bits.
int16_t CountSelectedFiles(const QString& text, PathStyle style = hostPathStyle());

// The full path of the index-th file (1 for the first). A text without a NUL
// is given whole whatever the index. With NULs, index count + 1 gives the
// folder with its separator and no name; an index below 1 or above count + 1
// raises error 5.
QString GetSelectedFile(const QString& text, int16_t index, PathStyle style = hostPathStyle());

// The text after the last separator; the empty text when there is none.
QString GetLastPathPart(const QString& text, PathStyle style = hostPathStyle());
