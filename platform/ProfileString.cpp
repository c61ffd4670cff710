#include "ProfileString.h"

#include "FileHandle.h"
#include "ProfileText.h"
#include "ReplaceFile.h"

#include <QByteArrayView>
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

// Replaces target's content with bytes in one step: the new text is written
// beside it and takes its name only once complete. The file keeps its owner
// and mode.
bool replaceFile(FileCalls& calls, const QByteArray& target, QByteArrayView bytes,
                 const struct stat* existing) {
    ReplaceFile file(calls);
    if (file.open(target.constData(), 0666) != 0)
        return false;
    if (existing) {
        // Owner first: changing it clears set-id bits that the mode then restores.
        // A user who may not give the file away keeps it as their own.
        (void)fchown(file.fd(), existing->st_uid, existing->st_gid);
        if (fchmod(file.fd(), existing->st_mode & 07777) != 0)
            return false;
    }
    return calls.writeAll(file.fd(), bytes.data(), static_cast<size_t>(bytes.size())) == 0 &&
           file.commit(true, ReplaceFile::Sync::BeforeRename) == 0;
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
    return WritePrivateProfileString(appName, keyName, string, fileName, FileCalls::real());
}

bool WritePrivateProfileString(const QByteArray& appName, const std::optional<QByteArray>& keyName,
                               const std::optional<QByteArray>& string, const QByteArray& fileName,
                               FileCalls& calls) {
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
        if (calls.sysAccessWrite(path.constData()) != 0)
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
    return replaceFile(calls, path, *edited, exists ? &st : nullptr);
}
