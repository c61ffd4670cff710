/*
 * TempTree lays out files in a temporary folder, reporting setup failures as non-fatal
 * expectations. errorNumberOf and textOrError turn a raised TlwError into a number or a text, so
 * tests can compare results of calls that may raise.
 */
#include "TestSupport.h"
#include "Error.h"

#include <QFile>
#include <QFileInfo>

TempTree::TempTree() {
    EXPECT_TRUE(m_dir.isValid());
}

QString TempTree::file(const QString& rel, const QByteArray& content) {
    const QString full = m_dir.filePath(rel);
    // Makes the parent folders first, so rel may name a file several folders deep.
    QDir().mkpath(QFileInfo(full).absolutePath());
    QFile f(full);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate)) << full.toStdString();
    f.write(content);
    return full;
}

QString TempTree::folder(const QString& rel) {
    const QString full = m_dir.filePath(rel);
    EXPECT_TRUE(QDir().mkpath(full));
    return full;
}

QByteArray TempTree::read(const QString& fullPath) {
    QFile f(fullPath);
    // A missing or unreadable file reads as an empty array, the same as an empty file.
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

int errorNumberOf(const std::function<void()>& call) {
    try {
        call();
    } catch (const TlwError& e) {
        // Only TlwError is caught; any other exception passes to the test.
        return e.Number;
    }
    return 0;
}

QString textOrError(const std::function<QString()>& call) {
    QString text;
    const int number = errorNumberOf([&] { text = call(); });
    // Error 53, for instance, gives "<error 53>"; a number of 0 counts as no error.
    return number ? QStringLiteral("<error %1>").arg(number) : text;
}
