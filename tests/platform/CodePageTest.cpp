#include "CodePage.h"
#include "QtPrint.h"

#include <gtest/gtest.h>

namespace {

TEST(CodePage, Windows1252KeepsWhatItHoldsAndMarksTheRest) {
    const QString text = QString::fromUtf8("caf\xC3\xA9 \xE2\x82\xAC \xD0\x96 \xF0\x9F\x98\x80");
    // é and € exist in Windows-1252; Ж and an emoji (one character, two UTF-16 units) do not.
    EXPECT_EQ(toWindows1252(text), QByteArray("caf\xE9 \x80 ? ?"));
    EXPECT_EQ(fromWindows1252("caf\xE9 \x80"), QString::fromUtf8("caf\xC3\xA9 \xE2\x82\xAC"));
}

TEST(CodePage, HostCodePageRoundTripsAndMarksLoneSurrogates) {
    const QString text = QString::fromUtf8("D:/Fotos/\xC3\xA9t\xC3\xA9 \xD0\x96");
    EXPECT_EQ(fromAnsi(toAnsi(text)), text);
    QString broken = QStringLiteral("a");
    broken += QChar(0xD800);
    broken += QStringLiteral("b");
#ifndef _WIN32
    EXPECT_EQ(toAnsi(broken), QByteArray("a?b"));
#endif
}

} // namespace
