#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <cstring>
#include <limits>

// Cuts a job file's bytes into lines. A line ends at CR LF, at a lone LF or at
// a lone CR, so files edited on any system read alike; the last line may lack
// its end. The bytes may come in chunks of any size. A line longer than
// maxLineBytes is passed over without being held whole, so memory stays
// bounded whatever the file holds.
class JobLineSplitter {
public:
    explicit JobLineSplitter(qsizetype maxLineBytes = std::numeric_limits<qsizetype>::max())
        : m_maxLineBytes(maxLineBytes) {}

    // Calls onLine(QByteArrayView) for every line that ends inside these bytes.
    template <typename OnLine> void feed(const char* data, qsizetype size, OnLine&& onLine);
    // Calls onLine for a last line that had no line end.
    template <typename OnLine> void finish(OnLine&& onLine);

private:
    qsizetype m_maxLineBytes;
    QByteArray m_partial;    // the start of a line that a later chunk ends
    bool m_afterCr = false;  // the previous chunk ended on a CR: a leading LF belongs to it
    bool m_overlong = false; // the line under way is already too long: its bytes are dropped
};

enum class JobLineKind { Other, Source, Target };

// What a line adds: a "Source|" or "Target|" line adds the text after its first
// "|" (a path may hold "|" on some systems); any other line adds nothing.
// The keyword is plain ASCII at the start of the line, so this holds in any
// code page whose other characters never start with those bytes.
JobLineKind jobLineKind(QByteArrayView line);
inline constexpr qsizetype JobLinePrefixSize = 7; // "Source|" and "Target|"

template <typename OnLine> void JobLineSplitter::feed(const char* data, qsizetype size, OnLine&& onLine) {
    const char* at = data;
    const char* const end = data + size;
    if (m_afterCr && at < end) {
        if (*at == '\n')
            ++at;
        m_afterCr = false;
    }
    // The next LF is remembered, so a file of lone CRs is not searched again
    // to its end for every line.
    const char* lf = nullptr;
    while (at < end) {
        if (lf < at) {
            lf = static_cast<const char*>(std::memchr(at, '\n', end - at));
            if (!lf)
                lf = end;
        }
        const char* cr = static_cast<const char*>(std::memchr(at, '\r', lf - at));
        const char* lineEnd = cr ? cr : lf;
        if (lineEnd == end)
            break;
        if (m_overlong) {
            m_overlong = false;
        } else if (m_partial.isEmpty()) {
            if (lineEnd - at <= m_maxLineBytes)
                onLine(QByteArrayView(at, lineEnd - at));
        } else {
            if (m_partial.size() + (lineEnd - at) <= m_maxLineBytes) {
                m_partial.append(at, lineEnd - at);
                onLine(QByteArrayView(m_partial));
            }
            m_partial.clear();
        }
        at = lineEnd + 1;
        if (*lineEnd == '\r') {
            if (at == end)
                m_afterCr = true;
            else if (*at == '\n')
                ++at;
        }
    }
    if (m_overlong || at == end)
        return;
    if (m_partial.size() + (end - at) > m_maxLineBytes) {
        m_overlong = true;
        m_partial.clear();
        return;
    }
    m_partial.append(at, end - at);
}

template <typename OnLine> void JobLineSplitter::finish(OnLine&& onLine) {
    if (!m_partial.isEmpty())
        onLine(QByteArrayView(m_partial));
    m_partial.clear();
    m_afterCr = false;
    m_overlong = false;
}
