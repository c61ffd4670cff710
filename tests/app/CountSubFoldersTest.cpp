/*
 * Tests frmMain::CountSubFolders, which returns how many folders lie directly inside a path. It
 * reports a missing path, a plain file or an empty name as PathNotFound, processes pending events
 * while counting, and raises Overflow past INT16_MAX. errorOf runs the call through errorNumberOf
 * to obtain the number of the error it raised. Large counts are built with raw mkdir calls under a
 * temporary folder.
 */
#include "Error.h"
#include "PromptsFixture.h"
#include "QtPrint.h"
#include "TestSupport.h"
#include "frmMain.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

class CountSubFoldersTest : public PromptsFixture {
protected:
    int errorOf(const QString& path) {
        return errorNumberOf([&] { w.CountSubFolders(path); });
    }

    frmMain w{prompts};
};

TEST_F(CountSubFoldersTest, CountsOnlyTheDirectSubfolders) {
    TempTree tree;
    tree.folder("top/a");
    tree.folder("top/b/inner1");
    tree.folder("top/b/inner2");
    // Hidden folders count as well: top holds a, b and .hidden, which makes 3. Files and deeper
    // folders do not count.
    tree.folder("top/.hidden");
    tree.file("top/file.txt");
    tree.file("top/b/inner1/deep.txt");
    tree.file("files/one.txt");
    tree.file("files/two.txt");
    tree.folder("empty");
    EXPECT_EQ(w.CountSubFolders(tree / "top"), 3);
    // A trailing separator gives the same count.
    EXPECT_EQ(w.CountSubFolders(tree / "top/"), 3);
    EXPECT_EQ(w.CountSubFolders(tree / "files"), 0);
    EXPECT_EQ(w.CountSubFolders(tree / "empty"), 0);
}

TEST_F(CountSubFoldersTest, AMissingFolderIsPathNotFound) {
    TempTree tree;
    const QString file = tree.file("file.txt");
    EXPECT_EQ(errorOf(tree / "missing"), ErrNo::PathNotFound);
    EXPECT_EQ(errorOf(file), ErrNo::PathNotFound);
    EXPECT_EQ(errorOf(""), ErrNo::PathNotFound);
}

TEST_F(CountSubFoldersTest, PendingEventsRunWhileCounting) {
    TempTree tree;
    tree.folder("top/a");
    tree.folder("empty");
    int ran = 0;
    QTimer::singleShot(0, [&] { ++ran; });
    w.CountSubFolders(tree / "empty");
    // The zero-delay timer runs only when events are processed. The empty folder gives it no
    // chance, while top, with one subfolder, lets it run once.
    EXPECT_EQ(ran, 0); // no subfolder, no pause
    w.CountSubFolders(tree / "top");
    EXPECT_EQ(ran, 1);
}

TEST_F(CountSubFoldersTest, MoreSubfoldersThanSixteenBitsHoldAreAnOverflow) {
    // Tens of thousands of folders: on a memory file system when there is one,
    // where making and removing them takes a second rather than half a minute.
    const QFileInfo shm("/dev/shm");
    QTemporaryDir dir(shm.isDir() && shm.isWritable() ? "/dev/shm/tlw-test-XXXXXX"
                                                      : QDir::tempPath() + "/tlw-test-XXXXXX");
    ASSERT_TRUE(dir.isValid());
    const QByteArray top = QFile::encodeName(dir.path());
    // Folders 0 to 32766 make exactly INT16_MAX, the largest count allowed; one more folder makes
    // 32768, which overflows.
    for (int i = 0; i < INT16_MAX; ++i)
        ASSERT_EQ(::mkdir((top + '/' + QByteArray::number(i)).constData(), 0700), 0);
    EXPECT_EQ(w.CountSubFolders(dir.path()), INT16_MAX);
    ASSERT_EQ(::mkdir((top + "/one-more").constData(), 0700), 0);
    EXPECT_EQ(errorOf(dir.path()), ErrNo::Overflow);
}

} // namespace
