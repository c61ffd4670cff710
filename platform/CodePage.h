#pragma once

#include <QByteArray>
#include <QString>

// The system's text code page: the ANSI code page on Windows, UTF-8 elsewhere.
// A character the code page cannot hold becomes '?'.
QByteArray toAnsi(const QString& text);
QString fromAnsi(const QByteArray& bytes);

// The same conversions with an explicit single-byte code page (Windows-1252).
QByteArray toWindows1252(const QString& text);
QString fromWindows1252(const QByteArray& bytes);
