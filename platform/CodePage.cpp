/*
 * Converts between QString and bytes in Windows-1252 or in the system code page. Windows-1252 is
 * done by hand: code points below 0x80 and from 0xA0 to 0xFF are their own bytes, and the
 * 0x80..0x9F row comes from kCp1252High in both directions. The system page uses Qt's System codec
 * on Windows and UTF-8 elsewhere, where text holding surrogates goes through toUtf8Checked.
 */
#include "CodePage.h"

#include <QList>
#include <QStringDecoder>
#include <QStringEncoder>

namespace {

// Windows-1252 code points for the bytes 0x80..0x9F; 0 marks an unassigned byte.
constexpr char16_t kCp1252High[32] = {0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                      0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
                                      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                      0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

// Gives the byte for a code point, or -1 when Windows-1252 has none; the table is searched
// linearly, so U+20AC gives 0x80 and U+0081 gives -1, as unassigned slots are skipped.
int cp1252Byte(char32_t cp) {
    if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF))
        return static_cast<int>(cp);
    for (int i = 0; i < 32; ++i)
        if (kCp1252High[i] != 0 && kCp1252High[i] == cp)
            return 0x80 + i;
    return -1;
}

// Text without surrogates takes Qt's own conversion; otherwise each valid pair is encoded together
// and each lone half becomes '?'.
QByteArray toUtf8Checked(const QString& text) {
    bool plain = true;
    for (const QChar c : text)
        if (c.isSurrogate()) {
            plain = false;
            break;
        }
    if (plain)
        return text.toUtf8();
    QByteArray out;
    out.reserve(text.size());
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text[i];
        if (c.isHighSurrogate() && i + 1 < n && text[i + 1].isLowSurrogate()) {
            out += QString(text.constData() + i, 2).toUtf8();
            ++i;
        } else if (c.isSurrogate()) {
            out += '?'; // a lone surrogate has no encoding
        } else if (c.unicode() < 0x80) {
            out += static_cast<char>(c.unicode());
        } else {
            out += QString(c).toUtf8();
        }
    }
    return out;
}

} // namespace

QByteArray toWindows1252(const QString& text) {
    QByteArray out;
    out.reserve(text.size());
    const auto cps = text.toUcs4();
    for (char32_t cp : cps) {
        const int b = cp1252Byte(cp);
        out += b < 0 ? '?' : static_cast<char>(b);
    }
    return out;
}

QString fromWindows1252(const QByteArray& bytes) {
    QString out;
    out.reserve(bytes.size());
    for (char ch : bytes) {
        const auto b = static_cast<unsigned char>(ch);
        // An unassigned byte such as 0x81 becomes the code point of the same value.
        if (b >= 0x80 && b < 0xA0)
            out += kCp1252High[b - 0x80] ? QChar(kCp1252High[b - 0x80]) : QChar(b);
        else
            out += QChar(b);
    }
    return out;
}

QByteArray toAnsi(const QString& text) {
#ifdef _WIN32
    QStringEncoder enc(QStringEncoder::System);
    return enc.encode(text);
#else
    return toUtf8Checked(text);
#endif
}

QString fromAnsi(const QByteArray& bytes) {
#ifdef _WIN32
    QStringDecoder dec(QStringDecoder::System);
    return dec.decode(bytes);
#else
    return QString::fromUtf8(bytes);
#endif
}
