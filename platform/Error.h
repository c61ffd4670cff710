#pragma once

#include <QString>
#include <exception>
#include <string>

// A routine that cannot do its work raises one of these; the command in which
// it arises decides what the user sees. Numbers follow the classic runtime.
namespace ErrNo {
inline constexpr int InvalidProcedureCall = 5;
inline constexpr int Overflow = 6;
inline constexpr int SubscriptOutOfRange = 9;
inline constexpr int BadFileName = 52;
inline constexpr int FileNotFound = 53;
inline constexpr int FileAlreadyExists = 58;
inline constexpr int DiskFull = 61;
inline constexpr int PermissionDenied = 70;
inline constexpr int PathNotFound = 76;
inline constexpr int DialogBufferTooSmall = 20476;
inline constexpr int DialogCancelled = 32755;
} // namespace ErrNo

class TlwError : public std::exception {
public:
    TlwError(int number, QString description);

    int Number;
    QString Description;

    const char* what() const noexcept override { return m_what.c_str(); }

    // The classic error for an errno value from a failed system call.
    static TlwError fromErrno(int err, const QString& context = {});
    // The classic number and its standard description.
    static TlwError of(int number);

private:
    std::string m_what;
};
