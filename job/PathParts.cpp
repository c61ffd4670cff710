/*
 * Picks one part of a path text by mode, using fileNamePart to cut after the last separator of the
 * given style.
 */
#include "PathParts.h"

#include "Error.h"

namespace {

// The text after the last separator; the whole text when it has none.
QString fileNamePart(const QString& text, PathStyle style) {
    // With no separator, lastIndexOf gives -1, so mid(0) returns the whole text: "a/b.txt" gives
    // "b.txt", "b.txt" stays "b.txt".
    return text.mid(text.lastIndexOf(pathSeparator(style)) + 1);
}

} // namespace

QString GetPathPart(const QString& text, int mode, PathStyle style) {
    switch (mode) {
    case 0: {
        const qsizetype dot = text.lastIndexOf(QLatin1Char('.'));
        // "dir.v2/file" gives "v2/file", since the dot need not be in the file name.
        return dot < 0 ? QString() : text.mid(dot + 1);
    }
    case 1: {
        const QString name = fileNamePart(text, style);
        if (name.isEmpty())
            throw TlwError::of(ErrNo::SubscriptOutOfRange);
        const qsizetype dot = name.indexOf(QLatin1Char('.'));
        return dot < 0 ? name : name.left(dot);
    }
    case 2:
        if (text.isEmpty())
            throw TlwError::of(ErrNo::SubscriptOutOfRange);
        return fileNamePart(text, style);
    case 3: {
        if (text.isEmpty())
            throw TlwError::of(ErrNo::SubscriptOutOfRange);
        const QString name = fileNamePart(text, style);
        // An empty name means the text ends in a separator, and it comes back unchanged.
        if (name.isEmpty())
            return text;
        QString out = text;
        // Every match goes, not only the last: "a/a" gives "/".
        out.replace(name, QString(), Qt::CaseSensitive);
        return out;
    }
    default:
        return {};
    }
}
