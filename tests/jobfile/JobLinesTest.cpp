// Cutting a job file's bytes into lines, whatever chunks they come in.
#include "JobLines.h"
#include "QtPrint.h"

#include <QList>
#include <gtest/gtest.h>
#include <limits>

namespace {

// Feeds the bytes to one JobLineSplitter in pieces of chunk bytes, the last piece shorter, then
// calls finish so an unended last line still comes out.
QList<QByteArray> linesOf(const QByteArray& bytes, qsizetype chunk,
                          qsizetype maxLine = std::numeric_limits<qsizetype>::max()) {
    QList<QByteArray> lines;
    // toByteArray copies each line, so the list never holds a view into bytes it does not own.
    const auto take = [&](QByteArrayView line) { lines << line.toByteArray(); };
    JobLineSplitter splitter(maxLine);
    for (qsizetype at = 0; at < bytes.size(); at += chunk)
        splitter.feed(bytes.constData() + at, std::min(chunk, bytes.size() - at), take);
    splitter.finish(take);
    return lines;
}

TEST(JobLines, EndAtCrLfLoneLfAndLoneCrInChunksOfAnySize) {
    struct Case {
        QByteArray bytes;
        QList<QByteArray> lines;
    };
    // Each CR LF, lone LF and lone CR ends one line, so "a\n\rb" gives an empty middle line, while
    // an ending at the very end adds no empty line after it.
    const Case cases[] = {
        {"", {}},
        {"a", {"a"}},
        {"a\r\nb\r\n", {"a", "b"}},
        {"a\nb\rc", {"a", "b", "c"}},
        {"a\r\r\nb", {"a", "", "b"}},
        {"a\n\rb", {"a", "", "b"}},
        {"\r\n\r\n", {"", ""}},
        {"\r", {""}},
        {"ab\rcd\r", {"ab", "cd"}},
        {"Source|x\r\nTarget|y", {"Source|x", "Target|y"}},
    };
    for (const Case& c : cases) {
        // Chunks of 1 to 3 bytes split CR LF pairs and lines across feeds; size plus one hands
        // everything over in a single feed.
        for (const qsizetype chunk : {qsizetype(1), qsizetype(2), qsizetype(3), c.bytes.size() + 1})
            EXPECT_EQ(linesOf(c.bytes, chunk), c.lines) << c.bytes.toStdString() << " in chunks of " << chunk;
    }
}

TEST(JobLines, LinesLongerThanTheLimitArePassedOver) {
    struct Case {
        QByteArray bytes;
        QList<QByteArray> lines;
    };
    // A limit of 4 bytes.
    const Case cases[] = {
        {"abcd", {"abcd"}},
        {"abcde", {}},
        {"abcde\r\nab", {"ab"}},
        {"ab\r\nabcdefgh\nabcd\rxyz", {"ab", "abcd", "xyz"}},
        {"abcdefghij\r\n\r\nabcd\r\n", {"", "abcd"}},
        {"abcd\r\nabcdef", {"abcd"}},
    };
    // A long line is dropped whole, and so is a too-long unended tail.
    for (const Case& c : cases) {
        for (const qsizetype chunk : {qsizetype(1), qsizetype(2), qsizetype(3), c.bytes.size() + 1})
            EXPECT_EQ(linesOf(c.bytes, chunk, 4), c.lines)
                << c.bytes.toStdString() << " in chunks of " << chunk;
    }
}

} // namespace
