// Copies as an ordinary user, where permissions bind: folders that may be read
// but not entered, and a second backup of a read-only tree. Run as root, the
// copy runs as "nobody" in a process of its own, which gives up root first.
#include "QtPrint.h"
#include "TestSupport.h"
#include "TreeHelpers.h"

#include <QProcess>
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

class CopyAsUserTest : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override {
        if (::geteuid() == 0) {
            const passwd* nobody = ::getpwnam("nobody");
            if (!nobody)
                GTEST_SKIP() << "there is no user nobody to copy as";
            m_uid = nobody->pw_uid;
            m_gid = nobody->pw_gid;
        }
    }

    // Gives the tree to the user the copy runs as, then sets the modes asked for.
    void handOver(const std::vector<std::pair<QString, mode_t>>& modes = {}) {
        if (::geteuid() == 0) {
            ASSERT_EQ(::chown(QFile::encodeName(t.path()).constData(), m_uid, m_gid), 0);
            QDirIterator it(t.path(), QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                            QDirIterator::Subdirectories);
            while (it.hasNext())
                ASSERT_EQ(::lchown(QFile::encodeName(it.next()).constData(), m_uid, m_gid), 0);
        }
        for (const auto& [path, mode] : modes)
            ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), mode), 0);
    }

    // The copy window's lines for the job, as the user.
    QStringList copy(const QStringList& sources, const QStringList& targets, bool overwrite) {
        QStringList args = {GetParam() ? "in-turn" : "at-once", overwrite ? "overwrite" : "keep"};
        args << sources << "--" << targets;
        if (::geteuid() == 0)
            args = QStringList({"--as", "nobody"}) + args;
        QProcess child;
        child.start(TLW_COPY_RUN_CHILD, args);
        EXPECT_TRUE(child.waitForFinished(60000));
        EXPECT_EQ(child.exitCode(), 0) << child.readAllStandardError().toStdString();
        return QString::fromLocal8Bit(child.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
    }

    TempTree t;
    uid_t m_uid = 0;
    gid_t m_gid = 0;
};

// A folder that may be listed but not entered (mode 644) is copied with that
// mode, after all it holds that could be read; every item that could not be
// read gets a line with its real reason, and the rest of its folder goes on.
TEST_P(CopyAsUserTest, AFolderThatMayBeReadButNotEnteredFailsOnlyItsOwnItems) {
    const QString source = t.folder("src/P");
    t.file("src/P/a.txt", "A");
    t.file("src/P/closed/x.txt", "X");
    t.file("src/P/closed/y.txt", "Y");
    t.file("src/P/closed/deeper/z.txt", "Z");
    t.file("src/P/m/b.txt", "B");
    t.file("src/P/zz.txt", "ZZ");
    const QString target = t.folder("dst");
    handOver({{t / "src/P/closed", 0644}});

    QStringList lines = copy({source}, {target}, false);
    ASSERT_FALSE(lines.isEmpty());
    EXPECT_EQ(lines.takeLast(), "Completed");
    lines.sort(); // in the order the folder lists them
    const QString head = "Failed: " + source + " -> " + target + ": " + source + "/closed/";
    EXPECT_EQ(lines, QStringList({head + "deeper: Permission denied", head + "x.txt: Permission denied",
                                  head + "y.txt: Permission denied"}));
    EXPECT_EQ(TempTree::read(target + "/P/a.txt"), "A");
    EXPECT_EQ(TempTree::read(target + "/P/m/b.txt"), "B");
    EXPECT_EQ(TempTree::read(target + "/P/zz.txt"), "ZZ");
    EXPECT_EQ(statOf(target + "/P/closed").st_mode & 07777, 0644u);
}

// A tree of read-only folders backed up twice with Overwrite: the second run
// writes the files where they stand, as the folders take no new file.
TEST_P(CopyAsUserTest, ASecondBackupOfAReadOnlyTreeReplacesItsFiles) {
    const QString source = t.folder("src/R");
    t.file("src/R/a.txt", "first a");
    t.file("src/R/sub/b.txt", "first b");
    const QString target = t.folder("dst");
    handOver({{t / "src/R/sub", 0555}, {source, 0555}});
    EXPECT_EQ(copy({source}, {target}, true), QStringList({"Copied: " + source, "Completed"}));
    EXPECT_EQ(statOf(target + "/R").st_mode & 07777, 0555u);

    ::chmod(QFile::encodeName(source).constData(), 0755);
    ::chmod(QFile::encodeName(t / "src/R/sub").constData(), 0755);
    t.file("src/R/a.txt", "second a, longer than the first");
    t.file("src/R/sub/b.txt", "2");
    handOver({{t / "src/R/sub", 0555}, {source, 0555}});
    EXPECT_EQ(copy({source}, {target}, true), QStringList({"Copied: " + source, "Completed"}));
    EXPECT_EQ(TempTree::read(target + "/R/a.txt"), "second a, longer than the first");
    EXPECT_EQ(TempTree::read(target + "/R/sub/b.txt"), "2");
    EXPECT_EQ(leftoverTemps(target), QStringList());
}

INSTANTIATE_TEST_SUITE_P(Modes, CopyAsUserTest, ::testing::Values(false, true),
                         [](const auto& testInfo) { return testInfo.param ? "InTurn" : "AtOnce"; });

} // namespace
