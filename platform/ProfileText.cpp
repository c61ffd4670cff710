/*
 * Splits INI text into classified lines that keep their byte offsets, then answers lookups and
 * edits by slicing the original bytes. splitLines classifies each line. findSection and findKey
 * locate the first section and the first key whose names match under sameName. value and edit
 * build on those, and edit splices new text around the offsets of only the lines it touches.
 * copyOut hands a result to a C buffer without cutting a UTF-8 character off the host.
 */
#include "ProfileText.h"

#include "CodePage.h"

#include <QString>
#include <algorithm>
#include <cstring>
#include <vector>

namespace {

bool isBlank(char c) {
    return c == ' ' || c == '\t';
}

QByteArrayView trimmed(QByteArrayView s) {
    qsizetype b = 0, e = s.size();
    while (b < e && isBlank(s[b]))
        ++b;
    while (e > b && isBlank(s[e - 1]))
        --e;
    return s.sliced(b, e - b);
}

bool isAscii(QByteArrayView s) {
    for (char c : s)
        if (static_cast<unsigned char>(c) >= 0x80)
            return false;
    return true;
}

char asciiLower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// Only A to Z are folded; every other byte must match exactly.
bool sameAsciiFolded(QByteArrayView a, QByteArrayView b) {
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i)
        if (asciiLower(a[i]) != asciiLower(b[i]))
            return false;
    return true;
}

// The name as text, unless the code page cannot read it: bytes it does not hold
// would all read as the replacement character and look alike.
std::optional<QString> nameText(QByteArrayView name) {
    const QByteArray bytes = name.toByteArray();
    QString text = fromAnsi(bytes);
    if (toAnsi(text) != bytes)
        return std::nullopt;
    return text;
}

// Names equal under ASCII folding match without any conversion, and two pure-ASCII names can match
// in no other way. Otherwise both are decoded through the code page and compared without case; a
// name the code page cannot hold matches only by the ASCII test.
bool sameName(QByteArrayView a, QByteArrayView b) {
    a = trimmed(a);
    b = trimmed(b);
    if (sameAsciiFolded(a, b))
        return true;
    if (isAscii(a) && isAscii(b))
        return false;
    const auto ta = nameText(a), tb = nameText(b);
    return ta && tb && ta->compare(*tb, Qt::CaseInsensitive) == 0;
}

enum class Kind { Other, Header, Comment, Key };

// One line: its text is [begin, end), its line end [end, next).
struct Line {
    qsizetype begin = 0, end = 0, next = 0;
    Kind kind = Kind::Other;
    QByteArrayView name;  // section of a header, key of a key line (untrimmed)
    QByteArrayView value; // of a key line (untrimmed)
};

// The header and comment tests run before the search for '=', so "[a=b]" is a header and ";x=1" is
// a comment. A key line splits at its first '=', so "a=b=c" gives the value "b=c". A header with
// no ']' takes the rest of its trimmed line as its name.
Line classify(QByteArrayView text, qsizetype begin, qsizetype end, qsizetype next) {
    Line line{begin, end, next, Kind::Other, {}, {}};
    const QByteArrayView body = text.sliced(begin, end - begin);
    const QByteArrayView lead = trimmed(body);
    if (lead.startsWith('[')) {
        line.kind = Kind::Header;
        const QByteArrayView inner = lead.sliced(1);
        const qsizetype close = inner.indexOf(']');
        line.name = close < 0 ? inner : inner.first(close);
    } else if (lead.startsWith(';')) {
        line.kind = Kind::Comment;
    } else if (const qsizetype eq = body.indexOf('='); eq >= 0) {
        line.kind = Kind::Key;
        line.name = body.first(eq);
        line.value = body.sliced(eq + 1);
    }
    return line;
}

// CR LF counts as one line end, and a lone CR or LF as one each. For example, "a\r\n\nb" gives a
// [0,1) next 3, an empty line [3,3) next 4, and b [4,5) next 5. A last line without a line end has
// next equal to end, and empty text gives no lines.
std::vector<Line> splitLines(QByteArrayView text) {
    std::vector<Line> lines;
    qsizetype begin = 0;
    const qsizetype n = text.size();
    while (begin < n) {
        qsizetype end = begin;
        while (end < n && text[end] != '\r' && text[end] != '\n')
            ++end;
        qsizetype next = end;
        if (next < n)
            next += (text[next] == '\r' && next + 1 < n && text[next + 1] == '\n') ? 2 : 1;
        lines.push_back(classify(text, begin, end, next));
        begin = next;
    }
    return lines;
}

// Where the first section of a name lies: its header line and the line after its last.
struct Section {
    size_t header = 0, end = 0;
};

// A section runs to the next header of any name, so a later header with the same name is never
// reached.
std::optional<Section> findSection(const std::vector<Line>& lines, QByteArrayView section) {
    for (size_t i = 0; i < lines.size(); ++i) {
        if (lines[i].kind != Kind::Header || !sameName(lines[i].name, section))
            continue;
        size_t end = i + 1;
        while (end < lines.size() && lines[end].kind != Kind::Header)
            ++end;
        return Section{i, end};
    }
    return std::nullopt;
}

std::optional<size_t> findKey(const std::vector<Line>& lines, const Section& s, QByteArrayView key) {
    for (size_t i = s.header + 1; i < s.end; ++i)
        if (lines[i].kind == Kind::Key && sameName(lines[i].name, key))
            return i;
    return std::nullopt;
}

// Quotes are removed only when both ends hold the same quote character: "\"a" keeps its quote,
// while "\"\"" becomes empty.
QByteArrayView unquoted(QByteArrayView v) {
    if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front())
        return v.sliced(1, v.size() - 2);
    return v;
}

const QByteArray kCrLf = QByteArrayLiteral("\r\n");

QByteArray keyLine(QByteArrayView key, QByteArrayView value) {
    QByteArray out;
    out.reserve(key.size() + value.size() + 3);
    out.append(key).append('=').append(value).append(kCrLf);
    return out;
}

// The text with the line [from, to) replaced by insert.
QByteArray spliced(QByteArrayView text, qsizetype from, qsizetype to, QByteArrayView insert) {
    QByteArray out;
    out.reserve(text.size() - (to - from) + insert.size());
    out.append(text.first(from)).append(insert).append(text.sliced(to));
    return out;
}

QByteArray withoutLines(QByteArrayView text, const std::vector<Line>& lines,
                        const std::vector<size_t>& drop) {
    QByteArray out;
    out.reserve(text.size());
    qsizetype kept = 0;
    for (size_t i : drop) {
        out.append(text.sliced(kept, lines[i].begin - kept));
        kept = lines[i].next;
    }
    out.append(text.sliced(kept));
    return out;
}

// Adds a line after line `after`, giving that line a line end first when it has none.
QByteArray insertedAfter(QByteArrayView text, const Line& after, QByteArrayView newLine) {
    // When after is the last line and has no line end, CR LF goes first so the new line does not
    // join it.
    if (after.next > after.end)
        return spliced(text, after.next, after.next, newLine);
    return spliced(text, after.next, after.next, QByteArray(kCrLf).append(newLine));
}

} // namespace

namespace ProfileText {

std::optional<QByteArray> value(QByteArrayView text, QByteArrayView section, QByteArrayView key) {
    const std::vector<Line> lines = splitLines(text);
    const auto s = findSection(lines, section);
    if (!s)
        return std::nullopt;
    const auto k = findKey(lines, *s, key);
    if (!k)
        return std::nullopt;
    return unquoted(trimmed(lines[*k].value)).toByteArray();
}

std::optional<QByteArray> edit(QByteArrayView text, QByteArrayView section,
                               const std::optional<QByteArrayView>& key,
                               const std::optional<QByteArrayView>& value) {
    const std::vector<Line> lines = splitLines(text);
    const auto s = findSection(lines, section);

    // A null key drops the header and the key lines only; comments and lines of no kind stay
    // behind and join the section above.
    if (!key) {
        if (!s)
            return std::nullopt;
        std::vector<size_t> drop{s->header};
        for (size_t i = s->header + 1; i < s->end; ++i)
            if (lines[i].kind == Kind::Key)
                drop.push_back(i);
        return withoutLines(text, lines, drop);
    }

    // A key is looked for only in a section that exists.
    const auto k = s ? findKey(lines, *s, *key) : std::nullopt;
    if (!value) {
        if (!k)
            return std::nullopt;
        return withoutLines(text, lines, {*k});
    }

    if (k) {
        // The key keeps its own spelling; the line is written afresh.
        const Line& line = lines[*k];
        return spliced(text, line.begin, line.next, keyLine(trimmed(line.name), *value));
    }
    if (s) {
        // The new key goes after the section's last key line, or after the header when there is
        // none. Comments that follow the last key therefore come after the new one.
        size_t last = s->header;
        for (size_t i = s->header + 1; i < s->end; ++i)
            if (lines[i].kind == Kind::Key)
                last = i;
        return insertedAfter(text, lines[last], keyLine(*key, *value));
    }
    // With no such section, a new one is appended at the end, after a CR LF whenever the text is
    // not empty and ends without a line break.
    QByteArray out = text.toByteArray();
    if (!out.isEmpty() && !out.endsWith('\n') && !out.endsWith('\r'))
        out.append(kCrLf);
    out.append('[').append(section).append(']').append(kCrLf).append(keyLine(*key, *value));
    return out;
}

qsizetype copyOut(QByteArrayView text, char* buffer, qsizetype size) {
    if (size <= 0)
        return 0;
    qsizetype n = std::min(text.size(), size - 1);
#ifndef _WIN32
    // The code page is UTF-8 here: step back over the continuation bytes of a
    // character that would be cut, unless the text is not UTF-8 at that point.
    if (n < text.size()) {
        // Steps back over at most three continuation bytes from the cut, and drops the character
        // when this lands on a lead byte. With "aé" (61 C3 A9) and size 3: n=2, text[2] is a
        // continuation, start becomes 1, text[1] is a lead byte, so n=1 and only "a" is copied.
        qsizetype start = n;
        while (start > 0 && n - start < 3 && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80)
            --start;
        if ((static_cast<unsigned char>(text[start]) & 0xC0) == 0xC0)
            n = start;
    }
#endif
    if (n > 0)
        std::memcpy(buffer, text.data(), static_cast<size_t>(n));
    // n never exceeds size - 1, so the NUL always fits in a buffer of size bytes.
    buffer[n] = '\0';
    return n;
}

} // namespace ProfileText
