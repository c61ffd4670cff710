/*
 * Low-level helpers for copy tests: a sorted tree listing that two trees can be compared by, the
 * temporary files left below a folder, repeatable random content from a seed, and thin wrappers
 * over stat, utimensat, readlink and symlink.
 */
#pragma once

#include <QByteArray>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QStringList>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// What a link holds, as written (not resolved).
inline QString linkText(const QString& path) {
    char buf[4096];
    const ssize_t n = ::readlink(QFile::encodeName(path).constData(), buf, sizeof buf);
    // On failure (a path that is no link, or is missing) the result is an empty string.
    return n < 0 ? QString() : QFile::decodeName(QByteArray(buf, n));
}

// Everything below a folder, one line per item: its relative path, its kind
// and, for files, its content's size and checksum; for links, their target.
inline QStringList treeListing(const QString& root) {
    QStringList out;
    // Hidden and System make dot files and dangling links show; the iterator does not follow links
    // into folders.
    QDirIterator it(root, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QFileInfo info(path);
        const QString rel = QDir(root).relativeFilePath(path);
        // The link test comes first, since isDir would follow a link to a folder.
        if (info.isSymLink())
            out << rel + QStringLiteral(" -> ") + linkText(path);
        else if (info.isDir())
            out << rel + QStringLiteral("/");
        else {
            QFile f(path);
            // An unreadable file is listed as the one-byte content "?".
            const QByteArray data = f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("?");
            // A file holding "x" at a/b.txt gives "a/b.txt 1 " followed by the hash of "x".
            out << rel + QStringLiteral(" %1 %2").arg(data.size()).arg(qHash(data));
        }
    }
    // Sorted because the iterator's order depends on the file system.
    out.sort();
    return out;
}

// The temporary files a copy may have left anywhere below root.
inline QStringList leftoverTemps(const QString& root) {
    // Any line holding ".tlw-" is kept, including a link whose target holds it.
    return treeListing(root).filter(QStringLiteral(".tlw-"));
}

inline QByteArray randomBytes(qsizetype size, quint32 seed) {
    QByteArray data(size, Qt::Uninitialized);
    QRandomGenerator gen(seed);
    // Each byte is the low eight bits of one draw, so the same seed always gives the same bytes.
    for (qsizetype i = 0; i < size; ++i)
        data[i] = static_cast<char>(gen.generate() & 0xff);
    return data;
}

inline struct stat statOf(const QString& path, bool follow = true) {
    // Zero-filled, so a failed stat or lstat returns all zeros.
    struct stat st {};
    const QByteArray p = QFile::encodeName(path);
    if (follow)
        ::stat(p.constData(), &st);
    else
        ::lstat(p.constData(), &st);
    return st;
}

inline void setTimes(const QString& path, time_t seconds, long nanos) {
    // Access and modification times are set alike; on a link the link's own times change.
    const struct timespec times[2] = {{seconds, nanos}, {seconds, nanos}};
    ::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, AT_SYMLINK_NOFOLLOW);
}

inline bool makeLink(const QString& target, const QString& at) {
    // True only when symlink returns 0; the target need not exist.
    return ::symlink(QFile::encodeName(target).constData(), QFile::encodeName(at).constData()) == 0;
}
