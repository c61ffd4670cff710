#pragma once

#include <QChar>
#include <QString>

// The path routines were designed on Windows paths; on other hosts the same
// rules run with '/' as the separator and '/' alone as the root.
enum class PathStyle { Windows, Posix };

constexpr PathStyle hostPathStyle() {
#ifdef _WIN32
    return PathStyle::Windows;
#else
    return PathStyle::Posix;
#endif
}

inline QChar pathSeparator(PathStyle style) {
    return style == PathStyle::Windows ? QChar('\\') : QChar('/');
}
