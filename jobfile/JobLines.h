#pragma once

#include <QByteArray>
#include <QByteArrayView>

// Cuts a job file's bytes into lines. A line ends at CR LF, at a lone LF or at
// a lone CR, so files edited on any system read alike; the last line may lack
// its end. The bytes may come in chunks of any size.
class JobLineSplitter {
public:
    // Calls onLine(QByteArrayView) for every line that ends inside these bytes.
    template <typename OnLine> void feed(const char* data, qsizetype size, OnLine&& onLine);
    // Calls onLine for a last line that had no line end.
    template <typename OnLine> void finish(OnLine&& onLine);

private:
    QByteArray m_partial;   // the start of a line that a later chunk ends
    bool m_afterCr = false; // the previous chunk ended on a CR: a leading LF belongs to it
};

enum class JobLineKind { Other, Source, Target };

// What a line adds: a "Source|" or "Target|" line adds the text after its first
// "|" (a path may hold "|" on some systems); any other line adds nothing.
// The keyword is plain ASCII at the start of the line, so this holds in any
// code page whose other characters never start with those bytes.
JobLineKind jobLineKind(QByteArrayView line);
inline constexpr qsizetype JobLinePrefixSize = 7; // "Source|" and "Target|"

template <typename OnLine> void JobLineSplitter::feed(const char* data, qsizetype size, OnLine&& onLine) {
    qsizetype i = 0;
    if (m_afterCr && size > 0) {
        if (data[0] == '\n')
            i = 1;
        m_afterCr = false;
    }
    qsizetype start = i;
    while (i < size) {
        const char c = data[i];
        if (c != '\n' && c != '\r') {
            ++i;
            continue;
        }
        if (m_partial.isEmpty()) {
            onLine(QByteArrayView(data + start, i - start));
        } else {
            m_partial.append(data + start, i - start);
            onLine(QByteArrayView(m_partial));
            m_partial.clear();
        }
        if (c == '\r') {
            if (i + 1 == size)
                m_afterCr = true;
            else if (data[i + 1] == '\n')
                ++i;
        }
        start = ++i;
    }
    m_partial.append(data + start, size - start);
}

template <typename OnLine> void JobLineSplitter::finish(OnLine&& onLine) {
    if (!m_partial.isEmpty())
        onLine(QByteArrayView(m_partial));
    m_partial.clear();
    m_afterCr = false;
}
