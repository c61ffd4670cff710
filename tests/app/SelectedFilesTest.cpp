/*
 * Tests the reading of a multi-select result, which is a folder followed by names, each preceded
 * by a NUL. CountSelectedFiles counts those names, and GetSelectedFile joins the folder to the
 * name at a 1-based index using the separator of the given PathStyle. GetLastPathPart gives the
 * text after the last separator. The case tables run the functions in both styles, and fileOrError
 * turns a raised error into text so paths and errors share one table.
 */
#include "Error.h"
#include "Module3.h"
#include "QtPrint.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

namespace {

// Separators are added as a QChar because a char literal would end at the first NUL.
const QChar NUL(0);

// The path, or "<error n>" for a raised error.
QString fileOrError(const QString& text, int16_t index, PathStyle style) {
    return textOrError([&] { return GetSelectedFile(text, index, style); });
}

TEST(CountSelectedFiles, CountsTheNamesOfTheResult) {
    struct Case {
        QString text;
        int16_t count;
    };
    // The count is the number of NULs, or 1 when there is none: "C:\Dir|a.txt|b.txt" has two NULs
    // and gives 2, while a path alone, or even "", gives 1.
    const Case cases[] = {
        {QString("C:\\Dir") + NUL + "a.txt" + NUL + "b.txt", 2},
        {"C:\\Dir\\a.txt", 1},
        {"", 1},
        {QString("/") + NUL + "a", 1},
        {QString("/home/ann") + NUL + "a" + NUL + "b" + NUL + "c", 3},
        {QString(INT16_MAX, NUL), INT16_MAX},
    };
    // The separator style plays no part in counting, so every case must agree in both styles.
    for (const Case& c : cases)
        for (const PathStyle style : {PathStyle::Windows, PathStyle::Posix})
            EXPECT_EQ(CountSelectedFiles(c.text, style), c.count) << c.text.size();
}

TEST(CountSelectedFiles, MoreNamesThanSixteenBitsHoldIsAnOverflow) {
    // 32768 NULs would need a count one past INT16_MAX, so the count raises an overflow rather
    // than wrapping; this call leaves the style to its default.
    EXPECT_EQ(errorNumberOf([] { CountSelectedFiles(QString(INT16_MAX + 1, NUL)); }), ErrNo::Overflow);
}

TEST(GetSelectedFile, GivesTheFolderJoinedToTheIndexedName) {
    struct Case {
        PathStyle style;
        QString text;
        int16_t index;
        QString expected;
    };
    const QString winDir = QString("C:\\Dir") + NUL + "a.txt" + NUL + "b.txt";
    const QString winRoot = QString("C:\\") + NUL + "a.txt" + NUL + "b.txt";
    const QString posixDir = QString("/home/ann") + NUL + "a.txt" + NUL + "b.txt";
    const QString posixRoot = QString("/") + NUL + "a.txt" + NUL + "b.txt";
    // With two names, indexes 1 and 2 give the files and index 3 gives the folder plus a separator
    // with an empty name. Indexes 0, 4, negative ones and INT16_MAX raise error 5. A folder that
    // already ends in its separator, such as "C:\", gets no second one.
    const Case cases[] = {
        {PathStyle::Windows, winDir, 1, "C:\\Dir\\a.txt"},
        {PathStyle::Windows, winDir, 2, "C:\\Dir\\b.txt"},
        {PathStyle::Windows, winDir, 3, "C:\\Dir\\"},
        {PathStyle::Windows, winDir, 0, "<error 5>"},
        {PathStyle::Windows, winDir, 4, "<error 5>"},
        {PathStyle::Windows, winDir, -1, "<error 5>"},
        {PathStyle::Windows, winDir, INT16_MAX, "<error 5>"},
        {PathStyle::Windows, winRoot, 1, "C:\\a.txt"},
        {PathStyle::Windows, winRoot, 2, "C:\\b.txt"},
        {PathStyle::Posix, posixDir, 1, "/home/ann/a.txt"},
        {PathStyle::Posix, posixDir, 2, "/home/ann/b.txt"},
        {PathStyle::Posix, posixDir, 3, "/home/ann/"},
        {PathStyle::Posix, posixDir, 0, "<error 5>"},
        {PathStyle::Posix, posixDir, 4, "<error 5>"},
        {PathStyle::Posix, posixRoot, 1, "/a.txt"},
        {PathStyle::Posix, posixRoot, 2, "/b.txt"},
        // The other style's separator is an ordinary character.
        {PathStyle::Posix, QString("/d\\") + NUL + "a", 1, "/d\\/a"},
        {PathStyle::Windows, QString("C:/d/") + NUL + "a", 1, "C:/d/\\a"},
    };
    // NULs are shown as '|' in the failure message, so the case can be read.
    for (const Case& c : cases)
        EXPECT_EQ(fileOrError(c.text, c.index, c.style), c.expected)
            << QString(c.text).replace(NUL, '|').toStdString() << " index " << c.index;
}

TEST(GetSelectedFile, ATextWithoutNulIsGivenWholeWhateverTheIndex) {
    // Text without a NUL is a single chosen file, returned as it is for any index, negative ones
    // included, with no error.
    for (const int16_t index : {int16_t(-3), int16_t(0), int16_t(1), int16_t(2), int16_t(INT16_MAX)}) {
        EXPECT_EQ(GetSelectedFile("C:\\Dir\\a.txt", index, PathStyle::Windows), "C:\\Dir\\a.txt");
        EXPECT_EQ(GetSelectedFile("/home/ann/a.txt", index, PathStyle::Posix), "/home/ann/a.txt");
    }
}

TEST(GetSelectedFile, ServesTextsBeyondSixteenBitPositions) {
    // Longer than any 16-bit position reaches; the names still come out right.
    const QString folder = "/" + QString(40000, 'd');
    // The folder alone is 40001 characters, past what an int16_t position can hold, yet counting
    // and joining still find the right names.
    const QString text = folder + NUL + "a" + NUL + QString(30000, 'b');
    EXPECT_EQ(CountSelectedFiles(text, PathStyle::Posix), 2);
    EXPECT_EQ(GetSelectedFile(text, 1, PathStyle::Posix), folder + "/a");
    EXPECT_EQ(GetSelectedFile(text, 2, PathStyle::Posix), folder + "/" + QString(30000, 'b'));
    // Index 4 is still past the two names plus one, so it raises error 5 as it does for short
    // texts.
    EXPECT_EQ(fileOrError(text, 4, PathStyle::Posix), "<error 5>");
}

TEST(GetLastPathPart, GivesTheTextAfterTheLastSeparatorOnly) {
    struct Case {
        PathStyle style;
        QString text;
        QString expected;
    };
    // A text with no separator gives empty text rather than the whole text, and a trailing
    // separator also gives empty text.
    const Case cases[] = {
        {PathStyle::Windows, "C:\\Data\\report.txt", "report.txt"},
        {PathStyle::Windows, "notes.txt", ""},
        {PathStyle::Windows, "C:\\Data\\", ""},
        {PathStyle::Windows, "", ""},
        {PathStyle::Windows, "C:\\a/b", "a/b"},
        {PathStyle::Posix, "/Data/report.txt", "report.txt"},
        {PathStyle::Posix, "notes.txt", ""},
        {PathStyle::Posix, "/Data/", ""},
        {PathStyle::Posix, "", ""},
        {PathStyle::Posix, "/a\\b", "a\\b"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(GetLastPathPart(c.text, c.style), c.expected) << c.text.toStdString();
}

} // namespace
