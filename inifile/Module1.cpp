/*
 * Wraps the profile-string calls for single INI values. Each public routine first checks, through
 * IniFileFound, that the file is there, warning with its own name when it is not. It then turns
 * section, key, value and path into the system code page with toAnsi and makes a single read or
 * write call.
 */
#include "Module1.h"

#include "CodePage.h"
#include "DirSearch.h"
#include "ProfileString.h"
#include "Prompts.h"

#include <QByteArray>

namespace {

// True when the path names an ordinary file; otherwise tells the user which
// routine could not find it.
bool IniFileFound(Prompts& prompts, const QString& iniFile, const char* routine) {
    // DirSearch gives the empty text when nothing matches the path, so any non-empty result counts
    // as found.
    if (!DirSearch(iniFile).isEmpty())
        return true;
    prompts.MsgBox(nullptr,
                   QStringLiteral("File not found: ") + iniFile +
                       QStringLiteral("\r\nPlease refer to code in function '") + QLatin1String(routine) +
                       QLatin1Char('\''),
                   MsgBoxStyle::OKOnly, MsgBoxStyle::Exclamation, QStringLiteral("INI file not found"));
    return false;
}

} // namespace

namespace Module1 {

QString GetKeyVal(Prompts& prompts, const QString& iniFile, const QString& section, const QString& key) {
    if (!IniFileFound(prompts, iniFile, "GetKeyVal"))
        return QString();
    // The value is read into a fixed 255-byte buffer of zeros, so the call can hand back no more
    // than that.
    QByteArray buffer(255, '\0');
    const qsizetype count = GetPrivateProfileString(toAnsi(section), toAnsi(key), QByteArray(""),
                                                    buffer.data(), buffer.size(), toAnsi(iniFile));
    // A count of zero covers both a missing key and an empty value, so either gives the empty text
    // without decoding.
    if (count == 0)
        return QString();
    // Only the bytes before the first zero are decoded: a value "abc" gives count 3 and decodes
    // buffer.left(3).
    return fromAnsi(buffer.left(buffer.indexOf('\0')));
}

void AddToINI(Prompts& prompts, const QString& iniFile, const QString& section, const QString& key,
              const QString& value) {
    if (!IniFileFound(prompts, iniFile, "AddToINI"))
        return;
    WritePrivateProfileString(toAnsi(section), toAnsi(key), toAnsi(value), toAnsi(iniFile));
}

void DeleteSection(Prompts& prompts, const QString& iniFile, const QString& section) {
    if (!IniFileFound(prompts, iniFile, "DeleteSection"))
        return;
    // No key and no value is the profile-string form that removes the whole section.
    WritePrivateProfileString(toAnsi(section), std::nullopt, std::nullopt, toAnsi(iniFile));
}

void DeleteKey(Prompts& prompts, const QString& iniFile, const QString& section, const QString& key) {
    if (!IniFileFound(prompts, iniFile, "DeleteKey"))
        return;
    // No value removes just this key.
    WritePrivateProfileString(toAnsi(section), toAnsi(key), std::nullopt, toAnsi(iniFile));
}

void DeleteKeyValue(Prompts& prompts, const QString& iniFile, const QString& section, const QString& key) {
    if (!IniFileFound(prompts, iniFile, "DeleteKeyValue"))
        return;
    // An empty value, unlike no value, keeps the key and blanks it.
    WritePrivateProfileString(toAnsi(section), toAnsi(key), QByteArray(""), toAnsi(iniFile));
}

} // namespace Module1
