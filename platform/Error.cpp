/*
 * Builds TlwError values: of() pairs a classic number with its fixed description, and fromErrno()
 * maps an errno to one of those numbers and describes it with the system's message, after the
 * context path when one is given. Every error also keeps a narrow what() text of the form number,
 * colon, description.
 */
#include "Error.h"

#include <cerrno>
#include <cstring>

namespace {

// Either form of strerror_r: the GNU one gives a pointer, the POSIX one fills the buffer.
[[maybe_unused]] const char* pickText(const char* result, const char*) {
    return result;
}
[[maybe_unused]] const char* pickText(int, const char* buffer) {
    return buffer;
}
const char* errorText(int err, char* buffer, size_t size) {
    // Starts empty, so a call that writes nothing into the buffer yields an empty message rather
    // than stray bytes.
    buffer[0] = '\0';
    return pickText(strerror_r(err, buffer, size), buffer);
}

} // namespace

// Description is declared before m_what, so m_what reads the moved-in text, for example "53: File
// not found".
TlwError::TlwError(int number, QString description)
    : Number(number), Description(std::move(description)),
      m_what(std::to_string(number) + ": " + Description.toStdString()) {}

TlwError TlwError::of(int number) {
    switch (number) {
    case ErrNo::InvalidProcedureCall:
        return {number, QStringLiteral("Invalid procedure call or argument")};
    case ErrNo::Overflow:
        return {number, QStringLiteral("Overflow")};
    case ErrNo::SubscriptOutOfRange:
        return {number, QStringLiteral("Subscript out of range")};
    case ErrNo::BadFileName:
        return {number, QStringLiteral("Bad file name or number")};
    case ErrNo::FileNotFound:
        return {number, QStringLiteral("File not found")};
    case ErrNo::FileAlreadyExists:
        return {number, QStringLiteral("File already exists")};
    case ErrNo::DiskFull:
        return {number, QStringLiteral("Disk full")};
    case ErrNo::PermissionDenied:
        return {number, QStringLiteral("Permission denied")};
    case ErrNo::PathNotFound:
        return {number, QStringLiteral("Path not found")};
    case ErrNo::DialogBufferTooSmall:
        return {number, QStringLiteral("The buffer for the file name is too small")};
    case ErrNo::DialogCancelled:
        return {number, QStringLiteral("Cancel was selected.")};
    // Any other number keeps its value and gets the generic description.
    default:
        return {number, QStringLiteral("Application-defined or object-defined error")};
    }
}

TlwError TlwError::fromErrno(int err, const QString& context) {
    int number;
    switch (err) {
    case ENOENT:
        number = ErrNo::PathNotFound;
        break;
    case EEXIST:
        number = ErrNo::FileAlreadyExists;
        break;
    case ENOSPC:
    case EDQUOT:
        number = ErrNo::DiskFull;
        break;
    case EACCES:
    case EPERM:
    case EROFS:
    case ETXTBSY:
        number = ErrNo::PermissionDenied;
        break;
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP:
        number = ErrNo::PathNotFound;
        break;
    // Every errno not listed counts as permission denied.
    default:
        number = ErrNo::PermissionDenied;
        break;
    }
    // strerror_r: copies run on several threads at once.
    char buffer[256];
    QString text = QString::fromLocal8Bit(errorText(err, buffer, sizeof buffer));
    if (!context.isEmpty())
        text = context + QStringLiteral(": ") + text;
    return {number, text};
}
