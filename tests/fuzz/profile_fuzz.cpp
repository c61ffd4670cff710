// The INI text reader and writer on arbitrary bytes. Input: one byte choosing
// the write (set, remove key, remove section, empty value) and the buffer size,
// then the file text, section, key and value separated by NUL bytes.
#include "ProfileText.h"

#include <QByteArray>
#include <QList>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

bool isBlank(char c) {
    return c == ' ' || c == '\t';
}

QByteArray trimmed(QByteArray s) {
    while (!s.isEmpty() && isBlank(s.front()))
        s.remove(0, 1);
    while (!s.isEmpty() && isBlank(s.back()))
        s.chop(1);
    return s;
}

bool hasLineBreak(const QByteArray& s) {
    return s.contains('\r') || s.contains('\n');
}

// Names that cannot change the shape of the line they are written on.
bool plainNames(const QByteArray& section, const QByteArray& key) {
    const QByteArray k = trimmed(key);
    return !section.contains(']') && !key.contains('=') && !k.startsWith(';') && !k.startsWith('[');
}

// What a reader gives back for a value written as it stands.
QByteArray asRead(const QByteArray& value) {
    QByteArray v = trimmed(value);
    if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front())
        v = v.mid(1, v.size() - 2);
    return v;
}

void check(bool condition) {
    if (!condition)
        std::abort();
}

void checkCopyOut(const QByteArray& text, int size) {
    char buffer[300];
    std::memset(buffer, 'X', sizeof buffer);
    const qsizetype n = ProfileText::copyOut(text, buffer, size);
    if (size <= 0) {
        check(n == 0 && buffer[0] == 'X');
        return;
    }
    check(n >= 0 && n < size && n <= text.size() && buffer[n] == '\0');
    check(std::memcmp(buffer, text.constData(), static_cast<size_t>(n)) == 0);
    check(n == text.size() || text.size() >= size - 1);
    check(n + 3 >= std::min<qsizetype>(text.size(), size - 1)); // a cut steps back at most 3 bytes
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0)
        return 0;
    const uint8_t control = data[0];
    const QList<QByteArray> parts = QByteArray(reinterpret_cast<const char*>(data) + 1, size - 1).split('\0');
    const QByteArray text = parts.value(0), section = parts.value(1), key = parts.value(2),
                     value = parts.value(3);

    const auto found = ProfileText::value(text, section, key);
    checkCopyOut(found.value_or(text), (control >> 2) * 5 - 20);

    if (hasLineBreak(section) || hasLineBreak(key) || hasLineBreak(value))
        return 0; // refused before the writer is reached
    std::optional<QByteArrayView> k = QByteArrayView(key), v = QByteArrayView(value);
    switch (control & 3) {
    case 1:
        v = std::nullopt;
        break;
    case 2:
        k = v = std::nullopt;
        break;
    case 3:
        v = QByteArrayView("");
        break;
    }
    const auto edited = ProfileText::edit(text, section, k, v);
    const QByteArray after = edited.value_or(text);
    if (!v)
        check(after.size() <= text.size()); // removing only ever takes lines away
    if (k && v && plainNames(section, key)) {
        const auto reread = ProfileText::value(after, section, key);
        check(reread.has_value() && *reread == asRead(v->toByteArray()));
    }
    if (!k)
        (void)ProfileText::value(after, section, key);
    return 0;
}
