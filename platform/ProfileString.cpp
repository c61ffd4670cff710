#include "ProfileString.h"

#include "FileHandle.h"
#include "ProfileText.h"

#include <QByteArrayView>
#include <QRandomGenerator>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QByteArrayView cString(const QByteArray& text) {
    const qsizetype nul = text.indexOf('\0');
    return nul < 0 ? QByteArrayView(text) : QByteArrayView(text).first(nul);
}

std::optional<QByteArrayView> cString(const std::optional<QByteArray>& text) {
    if (!text)
        return std::nullopt;
    return cString(*text);
}

bool hasLineBreak(const std::optional<QByteArrayView>& text) {
    return text && (text->contains('\r') || text->contains('\n'));
}

// The whole of a regular file. Non-blocking, so that a fifo does not hang the
// caller before it is turned down.
bool readFile(const QByteArray& path, QByteArray& out) {
    FileHandle fd(::open(path.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    struct stat st;
    if (fd.get() < 0 || fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode))
        return false;
    out.clear();
    char chunk[65536];
    for (;;) {
        const ssize_t got = ::read(fd.get(), chunk, sizeof chunk);
        if (got == 0)
            return true;
        if (got < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        out.append(chunk, got);
    }
}

bool writeAll(int fd, QByteArrayView bytes) {
    const char* p = bytes.data();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t put = ::write(fd, p, static_cast<size_t>(left));
        if (put < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        p += put;
        left -= put;
    }
    return true;
}

// A new, hidden file next to target, made with the mode a new file would get.
int createTemporary(const QByteArray& target, QByteArray& tempPath) {
    const qsizetype slash = target.lastIndexOf('/');
    const QByteArray folder = target.left(slash + 1);
    const QByteArray name = target.mid(slash + 1);
    for (int attempt = 0; attempt < 100; ++attempt) {
        tempPath = folder + '.' + name + '.' + QByteArray::number(QRandomGenerator::global()->generate(), 36);
        const int fd = ::open(tempPath.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    return -1;
}

// Replaces target's content with bytes in one step: everything is written to a
// temporary file first, which is renamed over target only once it is complete.
bool replaceFile(const QByteArray& target, QByteArrayView bytes, const struct stat* existing) {
    QByteArray tempPath;
    FileHandle fd(createTemporary(target, tempPath));
    if (fd.get() < 0)
        return false;
    bool ok = true;
    if (existing) {
        // Owner first: changing it clears set-id bits that the mode then restores.
        // A user who may not give the file away keeps it as their own.
        (void)fchown(fd.get(), existing->st_uid, existing->st_gid);
        ok = fchmod(fd.get(), existing->st_mode & 07777) == 0;
    }
    ok = ok && writeAll(fd.get(), bytes) && fsync(fd.get()) == 0;
    ok = fd.close() && ok;
    ok = ok && ::rename(tempPath.constData(), target.constData()) == 0;
    if (!ok)
        ::unlink(tempPath.constData());
    return ok;
}

} // namespace

qsizetype GetPrivateProfileString(const QByteArray& appName, const QByteArray& keyName,
                                  const QByteArray& defaultValue, char* returnedString, qsizetype size,
                                  const QByteArray& fileName) {
    QByteArray text;
    std::optional<QByteArray> found;
    if (readFile(cString(fileName).toByteArray(), text))
        found = ProfileText::value(text, cString(appName), cString(keyName));
    if (found)
        return ProfileText::copyOut(*found, returnedString, size);
    QByteArrayView fallback = cString(defaultValue);
    while (!fallback.isEmpty() && (fallback.back() == ' ' || fallback.back() == '\t'))
        fallback.chop(1);
    return ProfileText::copyOut(fallback, returnedString, size);
}

bool WritePrivateProfileString(const QByteArray& appName, const std::optional<QByteArray>& keyName,
                               const std::optional<QByteArray>& string, const QByteArray& fileName) {
    const QByteArrayView section = cString(appName);
    const auto key = cString(keyName);
    const auto value = key ? cString(string) : std::nullopt;
    // A line break would split the line and change the file's structure.
    if (hasLineBreak(section) || hasLineBreak(key) || hasLineBreak(value))
        return false;
    QByteArray path = cString(fileName).toByteArray();
    if (path.isEmpty())
        return false;

    struct stat st;
    const bool exists = ::stat(path.constData(), &st) == 0;
    if (exists) {
        if (!S_ISREG(st.st_mode))
            return false;
        // The rename must replace the file a link points to, not the link.
        char real[PATH_MAX];
        if (!::realpath(path.constData(), real))
            return false;
        path = real;
        // Renaming would get past a file the user may not write; it must not.
        FileHandle probe(::open(path.constData(), O_WRONLY | O_CLOEXEC | O_NONBLOCK));
        if (probe.get() < 0)
            return false;
    } else {
        // A dangling link has nothing to follow; replacing it would lose the link.
        struct stat link;
        if (errno != ENOENT || ::lstat(path.constData(), &link) == 0)
            return false;
    }

    QByteArray text;
    if (exists && !readFile(path, text))
        return false;
    const auto edited = ProfileText::edit(text, section, key, value);
    if (!edited)
        return true;
    return replaceFile(path, *edited, exists ? &st : nullptr);
}
