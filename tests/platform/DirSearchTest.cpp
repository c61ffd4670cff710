/*
 * Tests DirSearch, which takes a path whose last part may hold * and ? and returns the names of
 * ordinary files in that folder that match it. The fixture builds one temporary folder with plain,
 * hidden and case-variant names, folders, a FIFO, a bound Unix socket and symbolic links, so each
 * case shows which kinds of entry count. Further tests cover a name without folder, resolved
 * against the current folder, and a folder that cannot be searched raising PathNotFound.
 */
#include "DirSearch.h"
#include "Error.h"
#include "QtPrint.h"
#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

// One folder holding every kind of entry the search must tell apart.
class DirSearchTest : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* name : {"a.ini", "b.ini", "ab.ini", "c.txt", "A.INI", "[ab].ini", "~x.ini",
                                 "caf\xC3\xA9.ini", ".hidden.ini"})
            tree.file(QString::fromUtf8(name));
        tree.folder("d.ini");
        tree.folder("sub");
        // A named pipe is one of the system entries the search must leave out.
        ASSERT_EQ(mkfifo(QFile::encodeName(tree / "fifo.ini").constData(), 0644), 0);
        makeSocket(tree / "sock.ini");
        ASSERT_TRUE(QFile::link(tree / "a.ini", tree / "link.ini"));
        ASSERT_TRUE(QFile::link(tree / "sub", tree / "dirlink.ini"));
        // "gone" is never made, so this link dangles.
        ASSERT_TRUE(QFile::link(tree / "gone", tree / "dangling.ini"));
    }
    void TearDown() override {
        if (socketFd >= 0)
            close(socketFd);
    }

    // Binds a Unix socket at path so an entry of socket type exists; TearDown closes the
    // descriptor.
    void makeSocket(const QString& path) {
        socketFd = socket(AF_UNIX, SOCK_STREAM, 0);
        ASSERT_GE(socketFd, 0);
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        const QByteArray bytes = QFile::encodeName(path);
        // The strict check leaves at least one byte of the zeroed addr{} after the copied name, so
        // sun_path stays NUL-terminated.
        ASSERT_LT(static_cast<size_t>(bytes.size()), sizeof addr.sun_path);
        memcpy(addr.sun_path, bytes.constData(), static_cast<size_t>(bytes.size()));
        ASSERT_EQ(bind(socketFd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    }

    TempTree tree;
    int socketFd = -1;
};

TEST_F(DirSearchTest, ListsOrdinaryFilesThatTheLastPartMatches) {
    const struct {
        const char* pattern; // relative to the fixture folder
        QStringList found;
    } cases[] = {
        {"a.ini", {"a.ini"}},
        {"link.ini", {"link.ini"}}, // a link counts as what it points to
        {"missing.ini", {}},
        {".hidden.ini", {}}, // hidden
        {"d.ini", {}},       // a folder
        {"dirlink.ini", {}}, // a link to a folder
        {"dangling.ini", {}},
        {"fifo.ini", {}}, // system entries
        {"sock.ini", {}},
        {"a.INI", {}}, // names match as the file system holds them
        {"*.ini",
         {"[ab].ini", "a.ini", "ab.ini", "b.ini", QString::fromUtf8("caf\xC3\xA9.ini"), "link.ini",
          "~x.ini"}},
        {"?.ini", {"a.ini", "b.ini"}},
        {"caf?.ini", {QString::fromUtf8("caf\xC3\xA9.ini")}}, // "?" takes one whole character
        {"a*", {"a.ini", "ab.ini"}},
        {"*b*.i?i", {"[ab].ini", "ab.ini", "b.ini"}},
        {"*.*.*", {}},
        {"*",
         {"A.INI", "[ab].ini", "a.ini", "ab.ini", "b.ini", "c.txt", QString::fromUtf8("caf\xC3\xA9.ini"),
          "link.ini", "~x.ini"}},
        {"[ab].ini", {"[ab].ini"}}, // brackets and "~" are plain characters
        {"[ab]*", {"[ab].ini"}},
        {"~x.ini", {"~x.ini"}},
        {"sub/", {}}, // nothing after the last separator
        {"sub/*", {}},
        {"nofolder/a.ini", {}},
        {"nofolder/*.ini", {}},
        {"a.ini/x.ini", {}}, // a file where a folder should be
        {"a.ini/*", {}},
    };
    // Joined lists are compared exactly, so order matters: the expectations run in code-point
    // order, "A.INI" before "[ab].ini" before "a.ini".
    for (const auto& c : cases)
        EXPECT_EQ(DirSearch(tree / QString::fromUtf8(c.pattern)).join('|').toStdString(),
                  c.found.join('|').toStdString())
            << c.pattern;
    // An empty path finds nothing rather than raising.
    EXPECT_EQ(DirSearch(QString()), QStringList());
}

TEST_F(DirSearchTest, TakesAPathWithoutFolderFromTheCurrentFolder) {
    const QString before = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(tree.path()));
    const QStringList exact = DirSearch("b.ini");
    const QStringList wild = DirSearch("?b.ini");
    // The current folder is restored before any check, so a failing expectation cannot leave it
    // changed for later tests.
    QDir::setCurrent(before);
    EXPECT_EQ(exact, QStringList{"b.ini"});
    EXPECT_EQ(wild, QStringList{"ab.ini"});
    EXPECT_EQ(DirSearch("/"), QStringList());
}

TEST_F(DirSearchTest, RaisesForAFolderThatCannotBeSearched) {
    // A link pointing at itself makes any lookup through it fail, and a 300-character name part is
    // longer than common file systems allow; all three paths must raise PathNotFound.
    ASSERT_TRUE(QFile::link(tree / "loop", tree / "loop"));
    const QString tooLong = tree / QString(300, 'n') + "/a.ini";
    for (const QString& path : {tree / "loop/a.ini", tree / "loop/*.ini", tooLong}) {
        EXPECT_EQ(errorNumberOf([&] { DirSearch(path); }), ErrNo::PathNotFound) << path.toStdString();
    }
}

} // namespace
