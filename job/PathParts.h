#pragma once

#include "PathStyle.h"

#include <QString>

// The part of a path that a mode asks for:
//  0  the text after the last dot (sought in the whole text)
//  1  the file name up to its first dot
//  2  the file name: the text after the last separator
//  3  the text with every occurrence of the file name removed
// Any other mode gives the empty text. Raises error 9 for the empty text in
// modes 1 to 3, and in mode 1 for a text that ends in a separator.
QString GetPathPart(const QString& text, int mode, PathStyle style = hostPathStyle());
