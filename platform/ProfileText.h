#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <optional>

// The INI text rules behind the profile-string functions, on the file's bytes
// (the system code page). Lines end in CR LF, LF or CR. A line whose first
// non-blank character is "[" heads a section named by what stands before the
// first "]"; one whose first non-blank character is ";" is a comment; any other
// line holding "=" is a key line. Blanks are spaces and tabs; blanks around
// names and values do not count, and names match without regard to case. Only
// the first section of a name and the first key of a name in it are seen.
namespace ProfileText {

// The value of key in the first section named section, without its outer
// blanks and one pair of matching outer quotes; nullopt when either is absent.
std::optional<QByteArray> value(QByteArrayView text, QByteArrayView section, QByteArrayView key);

// The text after writing value to key in section: a null key removes the
// section's header and key lines (its comments stay), a null value removes the
// key's line. Lines that the write does not touch are kept byte for byte; lines
// it writes end in CR LF. nullopt when the text stays as it is. The names and
// the value must hold no line break.
std::optional<QByteArray> edit(QByteArrayView text, QByteArrayView section,
                               const std::optional<QByteArrayView>& key,
                               const std::optional<QByteArrayView>& value);

// Copies at most size - 1 bytes of text and a NUL into buffer; returns the count
// copied, the NUL not counted. A cut never splits a character of the code page.
// A size of 0 or less copies nothing.
qsizetype copyOut(QByteArrayView text, char* buffer, qsizetype size);

} // namespace ProfileText
