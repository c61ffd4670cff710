/*
 * Tests FileSystemObject's existence checks, parent-name splitting, CreateFolder, CopyFile and
 * CopyFolder against real temporary trees. The FileCopyPaths suite runs each copy test four times
 * through FailingFileSystem, whose noCopyRange and noTmpFile switches pick the data path and the
 * kind of temporary file. The same class's failDataAfter, failRename, failMkdirName and duringData
 * hooks inject a failure or a source change partway through. Across the tests a copy must keep
 * content, permission bits and times, leave the old destination whole and no temporary file behind
 * when it fails, refuse to land on or inside its source, and carry on with the rest of a folder
 * after one item fails.
 */
#include "FileSystemObject.h"
#include "FailingFileSystem.h"
#include "QtPrint.h"
#include "TestSupport.h"
#include "TreeHelpers.h"

#include <algorithm>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The FIFO counts as a file, a dangling link and the empty path as neither, and "/" as a folder.
TEST(FileSystemObjectTest, ExistenceTestsFollowLinksAndTellFilesFromFolders) {
    TempTree t;
    const QString file = t.file("f.txt");
    const QString folder = t.folder("d");
    makeLink(file, t / "linkToFile");
    makeLink(folder, t / "linkToFolder");
    makeLink(t / "missing", t / "dangling");
    ::mkfifo(QFile::encodeName(t / "pipe").constData(), 0600);

    struct Case {
        QString path;
        bool file, folder;
    } cases[] = {{file, true, false},
                 {folder, false, true},
                 {t / "linkToFile", true, false},
                 {t / "linkToFolder", false, true},
                 {t / "dangling", false, false},
                 {t / "missing", false, false},
                 {t / "pipe", true, false},
                 {QString(), false, false},
                 {QStringLiteral("/"), false, true}};
    FileSystemObject fs;
    for (const Case& c : cases) {
        EXPECT_EQ(fs.FileExists(c.path), c.file) << c.path.toStdString();
        EXPECT_EQ(fs.FolderExists(c.path), c.folder) << c.path.toStdString();
    }
}

// Trailing and doubled separators are ignored, a name directly under the root has "/" as parent,
// and "/", "///" or a bare name have no parent: "//a" gives "/", "///" gives "".
TEST(FileSystemObjectTest, ParentFolderNameDropsTheLastPart) {
    const std::pair<const char*, const char*> cases[] = {
        {"/a/b", "/a"}, {"/a/b/", "/a"}, {"/a", "/"},  {"/", ""},       {"", ""},
        {"a/b", "a"},   {"a", ""},       {"//a", "/"}, {"/a//b", "/a"}, {"///", ""}};
    FileSystemObject fs;
    for (const auto& [path, parent] : cases)
        EXPECT_EQ(fs.GetParentFolderName(QString::fromUtf8(path)), QString::fromUtf8(parent)) << path;
}

// Each failure must carry the listed number and name its path in the Description.
TEST(FileSystemObjectTest, CreateFolderMakesOneFolderOrRaisesTheClassicError) {
    TempTree t;
    t.file("afile");
    FileSystemObject fs;
    fs.CreateFolder(t / "new");
    EXPECT_TRUE(QFileInfo(t / "new").isDir());

    const std::pair<QString, int> failures[] = {
        {t / "missing/child", ErrNo::PathNotFound},
        {t / "new", ErrNo::FileAlreadyExists},
        {t / "afile/child", ErrNo::PathNotFound},
    };
    for (const auto& [path, number] : failures) {
        try {
            fs.CreateFolder(path);
            // Reached only if CreateFolder returned; catching TlwError lets the loop check every
            // path.
            ADD_FAILURE() << "no error for " << path.toStdString();
        } catch (const TlwError& e) {
            EXPECT_EQ(e.Number, number) << path.toStdString();
            EXPECT_TRUE(e.Description.contains(path)) << e.Description.toStdString();
        }
    }
    // The failed create of missing/child made no "missing", so CreateFolder makes one level only.
    EXPECT_FALSE(QFileInfo::exists(t / "missing"));
}

// Both data paths (the kernel's copy and the plain read/write fallback), each
// writing into an unnamed file or, where that is refused, a named one.
struct CopyPath {
    bool readWrite, named;
};
class FileCopyPaths : public ::testing::TestWithParam<CopyPath> {
protected:
    // The switches are set from the test's parameter before the body runs, so every test in the
    // suite runs once per pair.
    void SetUp() override {
        fs.noCopyRange = GetParam().readWrite;
        fs.noTmpFile = GetParam().named;
    }
    FailingFileSystem fs;
};

TEST_P(FileCopyPaths, CopyFileKeepsContentPermissionBitsAndTimes) {
    TempTree t;
    // The odd 13 bytes mean the size is not a whole number of any power-of-two buffer.
    const QByteArray big = randomBytes(700 * 1024 + 13, 7); // several fallback buffers
    struct Source {
        const char* name;
        QByteArray data;
        mode_t mode;
    } sources[] = {{"big.bin", big, 0664}, {"empty", QByteArray(), 0600}, {"readonly.txt", "keep", 0444}};
    t.folder("out");
    for (const Source& s : sources) {
        const QString src = t.file(QString::fromUtf8(s.name), s.data);
        ::chmod(QFile::encodeName(src).constData(), s.mode);
        // The copy's modification time must match to the nanosecond: 1000000000 s and 123456789
        // ns.
        setTimes(src, 1000000000, 123456789);
        const QString dst = t / QStringLiteral("out/") + QString::fromUtf8(s.name);
        fs.CopyFile(src, dst, true);
        EXPECT_EQ(TempTree::read(dst), s.data) << s.name;
        const struct stat st = statOf(dst);
        EXPECT_EQ(st.st_mode & 07777, s.mode) << s.name;
        EXPECT_EQ(st.st_mtim.tv_sec, 1000000000) << s.name;
        EXPECT_EQ(st.st_mtim.tv_nsec, 123456789) << s.name;
    }
    EXPECT_EQ(leftoverTemps(t.path()), QStringList());
}

// Four failures: the data stopping after 200 KiB with and without an old file there, stopping
// before any data moves, and a failed final rename; each must leave dst listed as before and any
// old file unchanged.
TEST_P(FileCopyPaths, CopyFileFailingHalfWayLeavesTheOldDestinationAndNoTemporaryFile) {
    TempTree t;
    const QString src = t.file("src/data.bin", randomBytes(600 * 1024, 1));
    const QByteArray old = randomBytes(50 * 1024 + 1, 2);
    struct Case {
        const char* what;
        bool destinationThere;
        std::optional<size_t> failAfter;
        bool failRename;
    } cases[] = {{"data fails, old file there", true, 200 * 1024, false},
                 {"data fails, nothing there", false, 200 * 1024, false},
                 {"nothing goes through", true, 0, false},
                 {"rename fails", true, std::nullopt, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QDir(t / "dst").removeRecursively();
        // When no old file is wanted only the folder is made, and dst names a file not yet in it.
        const QString dst = c.destinationThere ? t.file("dst/data.bin", old) : t.folder("dst") + "/data.bin";
        const QStringList before = treeListing(t / "dst");
        // fs is the fixture's and reused across cases, so its counter and failure switches are
        // reset each round.
        fs.dataSoFar = 0;
        fs.failDataAfter = c.failAfter;
        fs.failRename = c.failRename;
        EXPECT_EQ(errorNumberOf([&] { fs.CopyFile(src, dst, true); }),
                  c.failRename ? ErrNo::PermissionDenied : ErrNo::DiskFull);
        EXPECT_EQ(treeListing(t / "dst"), before);
        if (c.destinationThere) {
            EXPECT_EQ(TempTree::read(dst), old);
        }
        if (c.failAfter) {
            EXPECT_EQ(fs.dataSoFar, *c.failAfter); // the failure came after that much data had moved
        }
    }
}

// Each change is made by the duringData hook while data is moving; it must be caught, the error
// must name the source, and the old destination must stay.
TEST_P(FileCopyPaths, ASourceThatChangesWhileItIsCopiedGivesNoCopy) {
    TempTree t;
    const QByteArray data = randomBytes(600 * 1024, 4);
    const QByteArray old = randomBytes(1000, 5);
    // Cut short, grown, or rewritten in place with its size kept (only its time tells).
    const std::pair<const char*, std::function<void(int)>> changes[] = {
        {"cut", [](int fd) { ASSERT_EQ(::ftruncate(fd, 100 * 1024), 0); }},
        {"grown", [](int fd) { ASSERT_EQ(::pwrite(fd, "more", 4, 600 * 1024), 4); }},
        {"rewritten", [](int fd) {
             ASSERT_EQ(::pwrite(fd, "x", 1, 0), 1);
             // UTIME_OMIT leaves the access time; the modification time moves to 2000000000 s, so
             // a rewrite that keeps the size is still seen.
             const struct timespec later[2] = {{0, UTIME_OMIT}, {2000000000, 0}};
             ASSERT_EQ(::futimens(fd, later), 0);
         }}};
    for (const auto& [what, change] : changes) {
        SCOPED_TRACE(what);
        // Source and destination are written afresh each round, undoing the previous change.
        const QString src = t.file("src/data.bin", data);
        const QString dst = t.file("dst/P/data.bin", old);
        // change is copied in by an init-capture, since a structured binding cannot be captured by
        // name before C++20; the hook opens the source for writing each time it runs.
        fs.duringData = [&, change = change] {
            const int fd = ::open(QFile::encodeName(src).constData(), O_WRONLY);
            change(fd);
            ::close(fd);
        };
        try {
            fs.CopyFile(src, dst, true);
            ADD_FAILURE() << "no error";
        } catch (const TlwError& e) {
            EXPECT_EQ(e.Description, src + ": the source changed while it was copied");
        }
        EXPECT_EQ(TempTree::read(dst), old);

        // Inside a folder copy the same item fails and names itself.
        t.file("src/P/data.bin", data);
        fs.duringData = [&, change = change] {
            const int fd = ::open(QFile::encodeName(t / "src/P/data.bin").constData(), O_WRONLY);
            change(fd);
            ::close(fd);
        };
        try {
            // The folder copy lands on the same dst/P/data.bin, so the old content must survive
            // here too; the failure comes back as one entry in FolderCopyError's Items.
            fs.CopyFolder(t / "src/P", t / "dst", true);
            ADD_FAILURE() << "no error";
        } catch (const FolderCopyError& e) {
            ASSERT_EQ(e.Items.size(), 1u);
            EXPECT_EQ(e.Items[0].Description, t / "src/P/data.bin: the source changed while it was copied");
        }
        EXPECT_EQ(TempTree::read(dst), old);
        EXPECT_EQ(leftoverTemps(t.path()), QStringList());
    }
}

// Holes are found and kept: the copy holds the same bytes in about the same blocks.
TEST_P(FileCopyPaths, ASparseFileStaysSparse) {
    TempTree t;
    const QString src = t / "sparse.bin";
    const QByteArray head = randomBytes(1 << 20, 8), middle = randomBytes(1 << 20, 9);
    // 64 MiB in all: 1 MiB of data at 0, 1 MiB at 40 MiB, and holes between and after, so about 2
    // MiB of blocks in use.
    constexpr off_t size = off_t(64) << 20;
    {
        const int fd = ::open(QFile::encodeName(src).constData(), O_WRONLY | O_CREAT, 0644);
        ASSERT_EQ(::pwrite(fd, head.constData(), head.size(), 0), head.size());
        ASSERT_EQ(::pwrite(fd, middle.constData(), middle.size(), 40 << 20), middle.size());
        ASSERT_EQ(::ftruncate(fd, size), 0); // and a hole to the end
        ::close(fd);
    }
    const struct stat st = statOf(src);
    // st_blocks counts 512-byte units; if the allocated bytes reach the full size no hole was kept
    // and the check below would prove nothing.
    if (st.st_blocks * 512 >= size)
        GTEST_SKIP() << "the test folder's file system keeps no holes";
    const QString dst = t.folder("out") + "/sparse.bin";
    fs.CopyFile(src, dst, true);
    EXPECT_EQ(TempTree::read(dst), TempTree::read(src));
    const struct stat copied = statOf(dst);
    EXPECT_EQ(copied.st_size, size);
    // The copy may use at most 64 more 512-byte blocks (32 KiB) than the source, far less than
    // filling the 62 MiB of holes would take.
    EXPECT_LE(copied.st_blocks, st.st_blocks + 64) << "source blocks " << st.st_blocks;
}

INSTANTIATE_TEST_SUITE_P(DataPath, FileCopyPaths,
                         ::testing::Values(CopyPath{false, false}, CopyPath{true, false},
                                           CopyPath{false, true}, CopyPath{true, true}),
                         [](const auto& testInfo) {
                             // Names run like CopyFileRangeUnnamed or ReadWriteNamed, one per
                             // switch pair.
                             return std::string(testInfo.param.readWrite ? "ReadWrite" : "CopyFileRange") +
                                    (testInfo.param.named ? "Named" : "Unnamed");
                         });

TEST(FileSystemObjectTest, CopyFileReplacesAnExistingFileOnlyWithOverwrite) {
    TempTree t;
    const QString src = t.file("a/x.txt", "new");
    const QString dst = t.file("b/x.txt", "old");
    FileSystemObject fs;
    EXPECT_EQ(errorNumberOf([&] { fs.CopyFile(src, dst, false); }), ErrNo::FileAlreadyExists);
    EXPECT_EQ(TempTree::read(dst), "old");
    fs.CopyFile(src, dst, true);
    EXPECT_EQ(TempTree::read(dst), "new");

    // A folder in the way is an error and stays as it is.
    t.file("b/sub.txt/inside", "i");
    EXPECT_THROW(fs.CopyFile(src, t / "b/sub.txt", true), TlwError);
    EXPECT_EQ(TempTree::read(t / "b/sub.txt/inside"), "i");
    EXPECT_EQ(leftoverTemps(t.path()), QStringList());
}

// Four routes to one file: its own path, a symbolic link, a hard link and a path through "..":
// each must raise InvalidProcedureCall.
TEST(FileSystemObjectTest, CopyFileOntoItselfIsRefusedAndKeepsTheContent) {
    TempTree t;
    const QString src = t.file("a/x.txt", "precious");
    makeLink(src, t / "a/link.txt");
    ASSERT_EQ(::link(QFile::encodeName(src).constData(), QFile::encodeName(t / "b.txt").constData()), 0);
    const ino_t inode = statOf(src).st_ino;
    FileSystemObject fs;
    for (const QString& dst : {src, t / "a/link.txt", t / "b.txt", t / "a/../a/x.txt"}) {
        EXPECT_EQ(errorNumberOf([&] { fs.CopyFile(src, dst, true); }), ErrNo::InvalidProcedureCall)
            << dst.toStdString();
        EXPECT_EQ(TempTree::read(src), "precious");
        // An unchanged inode shows the file was not replaced by a renamed copy of itself.
        EXPECT_EQ(statOf(src).st_ino, inode);
    }
    EXPECT_TRUE(QFileInfo(t / "a/link.txt").isSymLink());
    EXPECT_EQ(leftoverTemps(t.path()), QStringList());
}

// The tree holds relative, absolute, dangling and looping links, an odd mode, a read-only folder
// with a file inside and set times; the copy must match the listing, keep link texts unfollowed
// and carry the modes and times of files, folders and links.
TEST(FileSystemObjectTest, CopyFolderCopiesTheTreeUnderItsOwnNameWithLinksAsLinks) {
    TempTree t;
    const QString src = t.folder("src/Photos");
    t.file("src/Photos/a.txt", "A");
    t.file("src/Photos/sub/b.txt", "B");
    t.file("src/Photos/sub/deeper/c.txt", randomBytes(300 * 1024, 3));
    t.folder("src/Photos/empty");
    makeLink(QStringLiteral("a.txt"), t / "src/Photos/rel-link");
    makeLink(t / "src/Photos/sub", t / "src/Photos/abs-link");
    makeLink(QStringLiteral("nowhere"), t / "src/Photos/dangling");
    makeLink(QStringLiteral(".."), t / "src/Photos/sub/cycle");   // a loop if followed
    makeLink(t / "src/Photos", t / "src/Photos/sub/deeper/self"); // another one
    ::chmod(QFile::encodeName(t / "src/Photos/a.txt").constData(), 0751);
    t.folder("src/Photos/locked");
    t.file("src/Photos/locked/l.txt", "L");
    ::chmod(QFile::encodeName(t / "src/Photos/locked").constData(), 0555);
    setTimes(t / "src/Photos/sub/b.txt", 900000000, 5);
    setTimes(t / "src/Photos/sub", 800000000, 7);
    setTimes(t / "src/Photos/rel-link", 700000000, 9);

    const QString dst = t.folder("dst");
    FileSystemObject fs;
    // With or without a trailing separator the tree goes under the destination as a folder named
    // like the source, here dst/Photos, as dst/Album shows later.
    fs.CopyFolder(src, dst + "/", true);

    EXPECT_EQ(treeListing(dst + "/Photos"), treeListing(src));
    EXPECT_EQ(linkText(dst + "/Photos/sub/cycle"), "..");
    EXPECT_EQ(statOf(dst + "/Photos/a.txt").st_mode & 07777, 0751u);
    // The copied folder ends at 0555 yet still holds l.txt, as the listing check shows.
    EXPECT_EQ(statOf(dst + "/Photos/locked").st_mode & 07777, 0555u);
    EXPECT_EQ(statOf(dst + "/Photos/sub/b.txt").st_mtim.tv_sec, 900000000);
    // Writing entries into a folder changes its modification time, so this holds only if the
    // folder's time is set after its contents are copied.
    EXPECT_EQ(statOf(dst + "/Photos/sub").st_mtim.tv_sec, 800000000);
    EXPECT_EQ(statOf(dst + "/Photos/sub").st_mtim.tv_nsec, 7);
    // statOf with false reads the link itself, as the S_ISLNK check below shows, so this is the
    // link's own time.
    EXPECT_EQ(statOf(dst + "/Photos/rel-link", false).st_mtim.tv_sec, 700000000);
    EXPECT_TRUE(S_ISLNK(statOf(dst + "/Photos/abs-link", false).st_mode));
    ::chmod(QFile::encodeName(dst + "/Photos/locked").constData(), 0755);
    ::chmod(QFile::encodeName(t / "src/Photos/locked").constData(), 0755);

    // A source folder reached through a link is followed: the copy is a real folder.
    makeLink(src, t / "src/Album");
    fs.CopyFolder(t / "src/Album", dst, true);
    EXPECT_FALSE(QFileInfo(dst + "/Album").isSymLink());
    EXPECT_EQ(treeListing(dst + "/Album"), treeListing(src));
}

// Without overwrite, same-named files keep their old content while new ones such as fresh.txt are
// still copied, and the error is FileAlreadyExists with "more" in its text.
TEST(FileSystemObjectTest, CopyFolderMergesReplacingSameNamedFilesOnly) {
    TempTree t;
    const QString src = t.folder("src/P");
    t.file("src/P/same.txt", "new");
    t.file("src/P/sub/same.txt", "new sub");
    t.file("src/P/fresh.txt", "fresh");
    makeLink(QStringLiteral("same.txt"), t / "src/P/link");
    t.file("dst/P/same.txt", "old");
    t.file("dst/P/sub/same.txt", "old sub");
    t.file("dst/P/mine.txt", "mine");
    t.file("dst/P/link", "a file where the link goes");
    ::chmod(QFile::encodeName(t / "dst/P").constData(), 0700);

    FileSystemObject fs;
    try {
        fs.CopyFolder(src, t / "dst/", false);
        ADD_FAILURE() << "no error without overwrite";
    } catch (const TlwError& e) {
        EXPECT_EQ(e.Number, ErrNo::FileAlreadyExists);
        EXPECT_TRUE(e.Description.contains("more")) << e.Description.toStdString();
    }
    EXPECT_EQ(TempTree::read(t / "dst/P/same.txt"), "old");
    EXPECT_EQ(TempTree::read(t / "dst/P/sub/same.txt"), "old sub");
    EXPECT_EQ(TempTree::read(t / "dst/P/fresh.txt"), "fresh");

    // With overwrite, same-named files are replaced, a file standing where the source has a link
    // becomes that link, and files found only in the destination stay.
    fs.CopyFolder(src, t / "dst/", true);
    EXPECT_EQ(TempTree::read(t / "dst/P/same.txt"), "new");
    EXPECT_EQ(TempTree::read(t / "dst/P/sub/same.txt"), "new sub");
    EXPECT_EQ(TempTree::read(t / "dst/P/mine.txt"), "mine");
    EXPECT_EQ(linkText(t / "dst/P/link"), "same.txt");
    EXPECT_EQ(statOf(t / "dst/P").st_mode & 07777, 0700u); // a folder already there keeps its own mode
    EXPECT_EQ(leftoverTemps(t.path()), QStringList());
}

// Each destination would put the copy onto or inside its source, directly, through a link, or onto
// a folder link into it; each must raise InvalidProcedureCall and leave the listing unchanged.
TEST(FileSystemObjectTest, CopyFolderIntoItselfIsRefusedAndChangesNothing) {
    TempTree t;
    const QString src = t.folder("top/P");
    t.file("top/P/a.txt", "A");
    t.file("top/P/sub/b.txt", "B");
    t.folder("top/P/sub/P");
    t.folder("elsewhere");
    makeLink(t / "top/P/sub", t / "elsewhere/P"); // lands inside the source through a link
    makeLink(t / "top", t / "toplink");

    const QString cases[] = {
        t / "top/",        // the source's own parent: onto itself
        t / "toplink",     // the same, through a link
        src,               // into itself
        t / "top/P/sub/",  // below itself
        t / "top/P/sub/P", // further below, where a folder of its name exists
        t / "elsewhere",   // the folder of its name there is a link into the source
    };
    const QStringList before = treeListing(t.path());
    FileSystemObject fs;
    for (const QString& dest : cases) {
        EXPECT_EQ(errorNumberOf([&] { fs.CopyFolder(src, dest, true); }), ErrNo::InvalidProcedureCall)
            << dest.toStdString();
        EXPECT_EQ(treeListing(t.path()), before) << dest.toStdString();
    }
    // The root holds every folder: it is refused wherever it goes.
    EXPECT_THROW(fs.CopyFolder(QStringLiteral("/"), t / "elsewhere", true), TlwError);
    EXPECT_EQ(treeListing(t.path()), before);
}

// A target that is a bind mount of a folder inside the source hides, from
// every climb through "..", that the copy lands inside the source. The copy
// meets its own landing on the way down and stops there instead of copying
// itself into itself without end.
TEST(FileSystemObjectTest, CopyFolderIntoABindMountOfItselfEnds) {
    TempTree t;
    const QString data = t.folder("data");
    t.file("data/sub/f.txt", "F");
    const QString mnt = t.folder("mnt");
    // Mounting needs privileges the run may lack; a refusal skips the test instead of failing it.
    if (::mount(QFile::encodeName(t / "data/sub").constData(), QFile::encodeName(mnt).constData(), nullptr,
                MS_BIND, nullptr) != 0)
        GTEST_SKIP() << "cannot bind-mount a folder here";
    // Unmount and Restore undo the mount and the descriptor limit in their destructors, so both
    // are undone on every exit, including an ASSERT's early return.
    struct Unmount {
        QByteArray at;
        // MNT_DETACH unmounts lazily, so it works even if something still holds the mount open.
        ~Unmount() { ::umount2(at.constData(), MNT_DETACH); }
    } unmount{QFile::encodeName(mnt)};

    // A copy that did not stop would run until it ran out of descriptors:
    // keep that near, so such a fault fails at once rather than after minutes.
    struct rlimit limit {};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &limit), 0);
    struct Restore {
        rlimit was;
        ~Restore() { ::setrlimit(RLIMIT_NOFILE, &was); }
    } restore{limit};
    rlimit tight = limit;
    // Only the soft limit is changed, lowered to at most 512 and never raised.
    tight.rlim_cur = std::min<rlim_t>(limit.rlim_cur, 512);
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &tight), 0);

    FileSystemObject fs;
    try {
        fs.CopyFolder(data, mnt, true);
        ADD_FAILURE() << "no error";
    } catch (const FolderCopyError& e) {
        ASSERT_EQ(e.Items.size(), 1u);
        EXPECT_TRUE(e.Items.front().Description.contains("contains itself"))
            << e.Items.front().Description.toStdString();
    }
    // The first level went through: f.txt reached mnt/data/sub, which the mount shows inside the
    // source, and no further data level was made below it.
    EXPECT_EQ(TempTree::read(t / "data/sub/data/sub/f.txt"), "F");
    EXPECT_FALSE(QFileInfo::exists(t / "data/sub/data/sub/data"));
}

TEST(FileSystemObjectTest, CopyFolderFailingHalfWayKeepsOldFilesWholeAndGoesOnWithTheRest) {
    TempTree t;
    const QString src = t.folder("src/P");
    for (int i = 0; i < 4; ++i)
        t.file(QStringLiteral("src/P/f%1.bin").arg(i), randomBytes(100 * 1024, 10 + i));
    t.file("src/P/blocked/inner.txt", "inner");
    t.file("src/P/z.txt", "");
    makeLink(QStringLiteral("z.txt"), t / "src/P/zlink");
    for (int i = 0; i < 4; ++i)
        t.file(QStringLiteral("dst/P/f%1.bin").arg(i), QByteArray("old ") + QByteArray::number(i));

    FailingFileSystem fs;
    // With each file 100 KiB, one file gets through whole and every file after the limit fails,
    // leaving three with their old content.
    fs.failDataAfter = 150 * 1024; // half way through the second file
    // Creating the folder "blocked" fails, so it and its inner file are missing afterwards.
    fs.failMkdirName = "blocked";
    try {
        fs.CopyFolder(src, t / "dst", true);
        ADD_FAILURE() << "no error";
    } catch (const TlwError& e) {
        EXPECT_EQ(e.Number, ErrNo::DiskFull);
        EXPECT_TRUE(e.Description.contains(t / "dst/P/")) << e.Description.toStdString();
    }
    int whole = 0, old = 0;
    // Counts are checked rather than indexes, since which file is copied first depends on the
    // order the folder is walked.
    for (int i = 0; i < 4; ++i) {
        const QByteArray now = TempTree::read(t / QStringLiteral("dst/P/f%1.bin").arg(i));
        // randomBytes is called again with the same arguments to rebuild each expected content, so
        // it must give the same bytes each time.
        if (now == randomBytes(100 * 1024, 10 + i))
            ++whole;
        else if (now == QByteArray("old ") + QByteArray::number(i))
            ++old;
    }
    EXPECT_EQ(whole, 1);
    EXPECT_EQ(old, 3);
    // What needs no data moved still went through.
    EXPECT_TRUE(QFileInfo(t / "dst/P/z.txt").isFile());
    EXPECT_EQ(linkText(t / "dst/P/zlink"), "z.txt");
    EXPECT_FALSE(QFileInfo::exists(t / "dst/P/blocked"));
    EXPECT_EQ(leftoverTemps(t.path()), QStringList());
}

// With dst missing the whole copy fails with PathNotFound; once dst exists, the FIFO is reported
// by its source path and not created, while a.txt is still copied.
TEST(FileSystemObjectTest, CopyFolderReportsItemsWithoutContentAndCopiesTheRest) {
    TempTree t;
    const QString src = t.folder("src/P");
    t.file("src/P/a.txt", "A");
    ASSERT_EQ(::mkfifo(QFile::encodeName(t / "src/P/pipe").constData(), 0600), 0);
    FileSystemObject fs;
    // dst is missing: nothing to copy into.
    EXPECT_EQ(errorNumberOf([&] { fs.CopyFolder(src, t / "dst", true); }), ErrNo::PathNotFound);
    t.folder("dst");
    try {
        fs.CopyFolder(src, t / "dst", true);
        ADD_FAILURE() << "no error";
    } catch (const TlwError& e) {
        EXPECT_TRUE(e.Description.contains(t / "src/P/pipe")) << e.Description.toStdString();
    }
    EXPECT_EQ(TempTree::read(t / "dst/P/a.txt"), "A");
    EXPECT_FALSE(QFileInfo::exists(t / "dst/P/pipe"));
}

} // namespace
