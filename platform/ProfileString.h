#pragma once

#include <QByteArray>
#include <optional>

class FileCalls;

// The profile-string functions on INI files, with the text rules of
// ProfileText.h. Every text is in the system code page (CodePage.h) and ends at
// its first NUL, as a C string would. A path without a folder is taken from the
// current folder.

// Copies the value of key in section, or where the file, the section or the key
// is absent the default without its trailing blanks, into buffer: at most
// size - 1 bytes and a NUL. Returns the count copied, the NUL not counted.
qsizetype GetPrivateProfileString(const QByteArray& appName, const QByteArray& keyName,
                                  const QByteArray& defaultValue, char* returnedString, qsizetype size,
                                  const QByteArray& fileName);

// Writes key=value into section, making the key, the section and the file as
// needed (not the folder). A null key removes the section, a null value the key;
// removing what is absent changes nothing and makes no file.
//
// The file is rewritten through a new file beside it that takes its name once
// complete (ReplaceFile), so a failed write leaves it as it was; a link is
// followed and the file keeps its owner and mode. A section, key or value
// holding a line break writes nothing. Returns false when nothing could be
// written.
bool WritePrivateProfileString(const QByteArray& appName, const std::optional<QByteArray>& keyName,
                               const std::optional<QByteArray>& string, const QByteArray& fileName);
// The same through the given file calls (tests fail one of them).
bool WritePrivateProfileString(const QByteArray& appName, const std::optional<QByteArray>& keyName,
                               const std::optional<QByteArray>& string, const QByteArray& fileName,
                               FileCalls& calls);
