#include "PathParts.h"
#include "Error.h"
#include "QtPrint.h"
#include "TestSupport.h"

#include <climits>
#include <gtest/gtest.h>

namespace {

// Sentinel for "raises error 9".
const QString Err9 = QStringLiteral("<error 9>");

QString partOrError(const QString& text, int mode, PathStyle style) {
    return textOrError([&] { return GetPathPart(text, mode, style); });
}

struct Row {
    QString text;
    QString mode[4];
};

// Windows paths, with every mode's result.
const Row WindowsRows[] = {
    {"C:\\Data\\report.final.txt", {"txt", "report", "report.final.txt", "C:\\Data\\"}},
    {"C:\\my.dir\\readme", {"dir\\readme", "readme", "readme", "C:\\my.dir\\"}},
    {"notes.txt", {"txt", "notes", "notes.txt", ""}},
    {".profile", {"profile", "", ".profile", ""}},
    {"file.", {"", "file", "file.", ""}},
    {"C:\\Data\\", {"", Err9, "", "C:\\Data\\"}},
    {"C:\\backup\\up", {"", "up", "up", "C:\\back\\"}},
    {"C:\\Temp\\temp", {"", "temp", "temp", "C:\\Temp\\"}},
    {"Untitled", {"", "Untitled", "Untitled", ""}},
    {"", {"", Err9, Err9, Err9}},
    // A forward slash is an ordinary character to the Windows rules.
    {"C:\\a/b.c", {"c", "a/b", "a/b.c", "C:\\"}},
};

// The same cases on POSIX paths: "C:\" becomes "/", every backslash a slash.
QString toPosix(QString s) {
    if (s.startsWith(QLatin1String("C:\\")))
        s = s.mid(2);
    return s.replace(QLatin1Char('\\'), QLatin1Char('/'));
}

TEST(GetPathPart, EveryRowAndModeUnderTheWindowsStyle) {
    for (const Row& row : WindowsRows)
        for (int mode = 0; mode < 4; ++mode)
            EXPECT_EQ(partOrError(row.text, mode, PathStyle::Windows), row.mode[mode])
                << "text \"" << row.text.toStdString() << "\" mode " << mode;
}

TEST(GetPathPart, TheSameCasesTranslatedUnderThePosixStyle) {
    for (const Row& row : WindowsRows) {
        if (row.text.contains(QLatin1Char('/')))
            continue; // the slash row has its own POSIX counterpart below
        const QString text = toPosix(row.text);
        for (int mode = 0; mode < 4; ++mode) {
            const QString expected = row.mode[mode] == Err9 ? Err9 : toPosix(row.mode[mode]);
            EXPECT_EQ(partOrError(text, mode, PathStyle::Posix), expected)
                << "text \"" << text.toStdString() << "\" mode " << mode;
        }
    }
    // A backslash is an ordinary character to the POSIX rules.
    const QString text = "/a\\b.c";
    EXPECT_EQ(partOrError(text, 1, PathStyle::Posix), "a\\b");
    EXPECT_EQ(partOrError(text, 2, PathStyle::Posix), "a\\b.c");
    EXPECT_EQ(partOrError(text, 3, PathStyle::Posix), "/");
    // The root alone: its name is empty.
    EXPECT_EQ(partOrError("/", 2, PathStyle::Posix), "");
    EXPECT_EQ(partOrError("/", 1, PathStyle::Posix), Err9);
}

TEST(GetPathPart, OtherModesGiveTheEmptyTextWithoutError) {
    for (const PathStyle style : {PathStyle::Windows, PathStyle::Posix})
        for (const int mode : {4, -1, 1000, INT_MIN})
            for (const Row& row : WindowsRows)
                EXPECT_EQ(partOrError(row.text, mode, style), "")
                    << "text \"" << row.text.toStdString() << "\" mode " << mode;
}

} // namespace
