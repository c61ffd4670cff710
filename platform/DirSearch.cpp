#include "DirSearch.h"

#include "Error.h"
#include "PathStyle.h"

#include <QFile>
#include <cerrno>
#include <dirent.h>
#include <memory>
#include <sys/stat.h>

namespace {

bool hasWildcard(const QString& name) {
    return name.contains(QLatin1Char('*')) || name.contains(QLatin1Char('?'));
}

// Matches whole characters (not UTF-16 units), so "?" takes one accented letter
// or one emoji alike. Backtracks to the last "*" only, which keeps it linear in
// practice and never exponential.
bool wildcardMatch(const QList<uint>& pattern, const QList<uint>& name) {
    qsizetype p = 0, n = 0, starP = -1, starN = 0;
    while (n < name.size()) {
        if (p < pattern.size() && (pattern[p] == '?' || (pattern[p] != '*' && pattern[p] == name[n]))) {
            ++p;
            ++n;
        } else if (p < pattern.size() && pattern[p] == '*') {
            starP = p++;
            starN = n;
        } else if (starP >= 0) {
            p = starP + 1;
            n = ++starN;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == '*')
        ++p;
    return p == pattern.size();
}

bool isListed(const QString& name, const struct stat& st) {
    return !name.startsWith(QLatin1Char('.')) && S_ISREG(st.st_mode);
}

// A missing folder, or a part of the path that is not a folder, simply finds nothing.
bool meansNothingThere(int err) {
    return err == ENOENT || err == ENOTDIR;
}

struct DirCloser {
    void operator()(DIR* d) const { closedir(d); }
};

} // namespace

QStringList DirSearch(const QString& path) {
    const QChar sep = pathSeparator(hostPathStyle());
    const qsizetype cut = path.lastIndexOf(sep);
    const QString name = path.mid(cut + 1);
    // No entry can carry a NUL in its name, and the system calls would stop at it.
    if (name.isEmpty() || path.contains(QChar(0)))
        return {};

    if (!hasWildcard(name)) {
        struct stat st;
        if (stat(QFile::encodeName(path).constData(), &st) != 0) {
            if (meansNothingThere(errno))
                return {};
            throw TlwError::fromErrno(errno, path);
        }
        return isListed(name, st) ? QStringList{name} : QStringList{};
    }

    const QString folder = cut < 0 ? QStringLiteral(".") : cut == 0 ? QString(sep) : path.left(cut);
    std::unique_ptr<DIR, DirCloser> dir(opendir(QFile::encodeName(folder).constData()));
    if (!dir) {
        if (meansNothingThere(errno))
            return {};
        throw TlwError::fromErrno(errno, folder);
    }

    const QList<uint> pattern = name.toUcs4();
    QStringList found;
    for (;;) {
        errno = 0;
        const dirent* entry = readdir(dir.get());
        if (!entry) {
            if (errno != 0)
                throw TlwError::fromErrno(errno, folder);
            break;
        }
        const QString entryName = QFile::decodeName(entry->d_name);
        if (entryName.startsWith(QLatin1Char('.')) || !wildcardMatch(pattern, entryName.toUcs4()))
            continue;
        struct stat st;
        // An entry that vanished or whose link dangles is simply not there.
        if (fstatat(dirfd(dir.get()), entry->d_name, &st, 0) == 0 && isListed(entryName, st))
            found.append(entryName);
    }
    found.sort();
    return found;
}
