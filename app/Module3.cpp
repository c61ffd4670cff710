#include "Module3.h"

#include "Error.h"

namespace {
const QChar NUL(0);
} // namespace

int16_t CountSelectedFiles(const QString& text, PathStyle /*style*/) {
    const qsizetype nuls = text.count(NUL);
    if (nuls > INT16_MAX)
        throw TlwError::of(ErrNo::Overflow);
    return nuls == 0 ? int16_t(1) : static_cast<int16_t>(nuls);
}

QString GetSelectedFile(const QString& text, int16_t index, PathStyle style) {
    const qsizetype firstNul = text.indexOf(NUL);
    if (firstNul < 0)
        return text;
    if (index < 1)
        throw TlwError::of(ErrNo::InvalidProcedureCall);

    // The names lie between NULs; one NUL appended to the text closes the
    // last name and opens an empty one after it.
    qsizetype start = firstNul + 1;
    for (int n = 1; n < index; ++n) {
        const qsizetype next = text.indexOf(NUL, start);
        if (next >= 0) {
            start = next + 1;
            continue;
        }
        if (n + 1 < index)
            throw TlwError::of(ErrNo::InvalidProcedureCall);
        start = text.size(); // the empty name after the appended NUL
        break;
    }
    qsizetype end = text.indexOf(NUL, start);
    if (end < 0)
        end = text.size();

    QString folder = text.left(firstNul);
    const QChar sep = pathSeparator(style);
    if (!folder.endsWith(sep))
        folder += sep;
    folder += QStringView(text).mid(start, end - start);
    return folder;
}

QString GetLastPathPart(const QString& text, PathStyle style) {
    const qsizetype at = text.lastIndexOf(pathSeparator(style));
    return at < 0 ? QString() : text.mid(at + 1);
}
