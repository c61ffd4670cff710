/*
 * Tests the private-profile reader and writer against ini-style files that each test builds in a
 * TempTree. The `get` and `write` helpers wrap the two calls, and table-driven cases drive them.
 * Lookups run over one file in three line-end styles, and writes are checked byte for byte before
 * and after. FailingFileCalls injects a full disk, a failing fsync or a refused access check, so
 * the tests can confirm the old file survives whole and no temporary file remains. Other tests
 * check symlinks, owner and mode, non-regular files, and a read-only file written by an ordinary
 * user in a forked child.
 */
#include "ProfileString.h"
#include "FailingFileCalls.h"
#include "QtPrint.h"
#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <functional>
#include <grp.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Every lookup that should find nothing expects exactly these bytes back, which is why the tables
// spell absent results as "dflt".
const QByteArray kDefault = "dflt";

// Zero-fills a buffer of `size` bytes and lets the reader fill it. It checks that the returned
// count equals the length up to the first NUL, so the result must be terminated right at n, and it
// returns those n bytes. With the default size of 255, at most 254 value bytes come back.
QByteArray get(const QByteArray& section, const QByteArray& key, const QString& file,
               const QByteArray& defaultValue = kDefault, qsizetype size = 255) {
    QByteArray buffer(size, '\0');
    const qsizetype n =
        GetPrivateProfileString(section, key, defaultValue, buffer.data(), size, QFile::encodeName(file));
    EXPECT_EQ(n, qstrlen(buffer.constData())) << "count returned";
    return buffer.left(n);
}

// A nullopt key removes the whole first section of that name, and a nullopt value removes just the
// key, as kWriteCases shows.
bool write(const QString& file, const QByteArray& section, const std::optional<QByteArray>& key,
           const std::optional<QByteArray>& value) {
    return WritePrivateProfileString(section, key, value, QFile::encodeName(file));
}

// One file with a case for each reading rule; the lookups run over it with each kind of line end.
const char* const kLookupFile = "orphan=before any section\n"
                                "[Main]\n"
                                "Name=Ann\n"
                                "  Spaced Key  =   spaced value   \n"
                                "\tTabbed\t=\ttabbed\t\n"
                                "Quoted=\"  kept blanks  \"\n"
                                "Single='single'\n"
                                "Mixed=\"mixed'\n"
                                "Inner=\"a\"b\"\n"
                                "Lone=\"\n"
                                "Twice=\"\"x\"\"\n"
                                "Semi=value ; not a comment\n"
                                "  ; Hidden=commented out\n"
                                "no equals sign here\n"
                                "Empty=\n"
                                "Dup=first\n"
                                "Dup=second\n"
                                "Caf\xC3\xA9=accent\n"
                                "Eq=a=b\n"
                                "Gr\xF6\xDF"
                                "e=not in the code page\n"
                                "[ Other ] trailing\n"
                                "Key=other\n"
                                "[main]\n"
                                "Late=unreachable\n";

// Each case runs against the same text rewritten with CR LF, LF and lone CR endings, so no rule
// may depend on the line-end style.
TEST(ProfileRead, LooksUpValuesByTheReadingRules) {
    const struct {
        const char* section;
        const char* key;
        // Stays a plain C string so the table can hold raw non-ASCII bytes that compare as given.
        const char* expected; // kDefault when absent
    } cases[] = {
        {"Main", "Name", "Ann"},
        {"MAIN", "nAmE", "Ann"},
        {"Main", "Spaced Key", "spaced value"},
        {" Main ", "  Spaced Key ", "spaced value"},
        {"Main", "Tabbed", "tabbed"},
        {"Main", "Quoted", "  kept blanks  "},
        {"Main", "Single", "single"},
        {"Main", "Mixed", "\"mixed'"},
        {"Main", "Inner", "a\"b"},
        {"Main", "Lone", "\""},
        {"Main", "Twice", "\"x\""},
        {"Main", "Semi", "value ; not a comment"},
        {"Main", "Hidden", "dflt"},
        {"Main", "; Hidden", "dflt"},
        {"Main", "no equals sign here", "dflt"},
        {"Main", "Empty", ""},
        {"Main", "Dup", "first"},
        {"Main", "CAF\xC3\x89", "accent"},
        {"Main", "Eq", "a=b"},
        {"Main",
         "GR\xF6\xDF"
         "E",
         "not in the code page"},
        {"Main",
         "Gr\xFC\xDF"
         "e",
         "dflt"}, // other unreadable bytes are another name
        {"Other", "Key", "other"},
        {"Main", "Late", "dflt"},   // only the first section of a name is seen
        {"Main", "orphan", "dflt"}, // keys before the first section cannot be reached
        {"", "orphan", "dflt"},
        {"Missing", "Name", "dflt"},
        {"Main", "Missing", "dflt"},
    };
    TempTree tree;
    for (const char* lineEnd : {"\r\n", "\n", "\r"}) {
        // kLookupFile contains only LF, so replacing "\n" turns every line end into the chosen
        // style.
        const QString file = tree.file("lookup.ini", QByteArray(kLookupFile).replace("\n", lineEnd));
        for (const auto& c : cases)
            EXPECT_EQ(get(c.section, c.key, file), QByteArray(c.expected))
                << c.section << "/" << c.key << " with line end " << QByteArray(lineEnd).toHex().constData();
    }
}

// A size of n leaves room for n-1 value bytes plus the terminator. A returned value is trimmed
// only when it is the default.
TEST(ProfileRead, CutsToTheBufferAndTrimsTheDefault) {
    TempTree tree;
    const QByteArray longValue(300, 'v');
    // This is 253 single bytes plus one two-byte character, 255 bytes in all. A buffer of 256
    // holds it whole, while 255 leaves room for 254, and keeping 254 would split the character, so
    // only 253 are returned.
    const QByteArray accented = QByteArray(253, 'x') + "\xC3\xA9";
    const QString file = tree.file("cut.ini", "[s]\r\nlong=" + longValue + "\r\nacc=" + accented + "\r\n");

    EXPECT_EQ(get("s", "long", file), longValue.left(254));
    // Size 1 has room only for the terminator.
    EXPECT_EQ(get("s", "long", file, kDefault, 1), QByteArray());
    EXPECT_EQ(get("s", "acc", file, kDefault, 256), accented);
    EXPECT_EQ(get("s", "acc", file), QByteArray(253, 'x')) << "a cut splits no character";

    char untouched = 'u';
    // With size 0 there is no room even for a terminator, so nothing is written and the byte keeps
    // its 'u'.
    EXPECT_EQ(GetPrivateProfileString("s", "long", "", &untouched, 0, QFile::encodeName(file)), 0);
    EXPECT_EQ(untouched, 'u');

    // Only trailing blanks and tabs are cut from the default; leading ones stay. The missing-file
    // case shows the same trimming.
    EXPECT_EQ(get("s", "none", file, "  def \t "), QByteArray("  def"));
    EXPECT_EQ(get("s", "long", tree / "missing.ini", "gone  "), QByteArray("gone"));
}

TEST(ProfileRead, ReadsOnlyRegularFiles) {
    TempTree tree;
    const QString fifo = tree / "fifo.ini";
    ASSERT_EQ(mkfifo(QFile::encodeName(fifo).constData(), 0644), 0);
    // A read that blocked until a writer opened the fifo would hang the test here.
    EXPECT_EQ(get("s", "k", fifo), kDefault) << "and does not wait for a writer";
    EXPECT_EQ(get("s", "k", tree.folder("dir.ini")), kDefault);
}

// The file before, the write, and the file after, byte for byte.
struct WriteCase {
    const char* name;
    QByteArray before;
    QByteArray section;
    // nullopt means delete the section rather than set a key.
    std::optional<QByteArray> key;
    std::optional<QByteArray> value;
    QByteArray after;
};

// Lines the writer produces always end in CR LF, even in an LF or CR file; only those lines
// change, and the rest of the file keeps its bytes. A replaced key line takes the file's spelling
// of the key, trimmed, and is rewritten as "key=value".
const WriteCase kWriteCases[] = {
    {"an existing key keeps its spelling and its place", "[Main]\r\n  Name = old  \r\nz=1\r\n", "main",
     "NAME", "new", "[Main]\r\nName=new\r\nz=1\r\n"},
    {"the first key of the first section is the one written", "[a]\nk=1\nk=2\n[a]\nk=3\n", "a", "k", "9",
     "[a]\nk=9\r\nk=2\n[a]\nk=3\n"},
    {"a new key follows the last key line of the first section",
     "[a]\r\nx=1\r\n; note\r\n\r\n[b]\r\ny=2\r\n[a]\r\nw=3\r\n", "A", "k", "v",
     "[a]\r\nx=1\r\nk=v\r\n; note\r\n\r\n[b]\r\ny=2\r\n[a]\r\nw=3\r\n"},
    {"a new key in a section without keys follows its header", "[a]\n; c\ntext\n[b]\n", "a", "k", "v",
     "[a]\nk=v\r\n; c\ntext\n[b]\n"},
    {"a last key line without line end gets one", "[a]\nx=1", "a", "k", "v", "[a]\nx=1\r\nk=v\r\n"},
    {"a last header without line end gets one", "[a]", "a", "k", "v", "[a]\r\nk=v\r\n"},
    {"a new section goes at the end without a blank line", "[a]\r\nx=1\r\n", "b", "k", "v",
     "[a]\r\nx=1\r\n[b]\r\nk=v\r\n"},
    {"a file without a final line end gets CR LF first", "[a]\r\nx=1", "b", "k", "v",
     "[a]\r\nx=1\r\n[b]\r\nk=v\r\n"},
    {"a file ending in LF gets no blank line", "[a]\nx=1\n", "b", "k", "v", "[a]\nx=1\n[b]\r\nk=v\r\n"},
    {"a file ending in CR gets no blank line", "[a]\rx=1\r", "b", "k", "v", "[a]\rx=1\r[b]\r\nk=v\r\n"},
    {"an empty file gets the section", "", "b", "k", "v", "[b]\r\nk=v\r\n"},
    {"keys before the first section are not touched", "k=0\r\n[a]\r\n", "a", "k", "v",
     "k=0\r\n[a]\r\nk=v\r\n"},
    {"an empty value writes nothing after the equals sign", "[a]\r\nk=1\r\n", "a", "k", "", "[a]\r\nk=\r\n"},
    {"an empty value makes the key and the section", "[a]\r\n", "b", "k", "", "[a]\r\n[b]\r\nk=\r\n"},
    {"a value is written as given", "[a]\r\n", "a", "k", " 'q' ; x", "[a]\r\nk= 'q' ; x\r\n"},
    {"a null key removes the first section's header and keys, not its comments",
     "; top\r\n[a]\r\n; note\r\nx=1\r\n\r\ny=2\r\n[b]\r\nz=3\r\n[a]\r\nw=4\r\n", "A", std::nullopt,
     std::nullopt, "; top\r\n; note\r\n\r\n[b]\r\nz=3\r\n[a]\r\nw=4\r\n"},
    {"a null key removes a last section without line end", "[a]\r\nx=1\r\n[b]\r\ny=2", "b", std::nullopt,
     std::nullopt, "[a]\r\nx=1\r\n"},
    {"a null value removes the key and keeps the header", "[a]\r\nk=1\r\n[b]\r\n", "a", "K", std::nullopt,
     "[a]\r\n[b]\r\n"},
    {"a null value removes a last key without line end", "[a]\r\nj=0\r\nk=1", "a", "k", std::nullopt,
     "[a]\r\nj=0\r\n"},
    {"removing an absent key changes nothing", "[a]\r\nj=0\n", "a", "k", std::nullopt, "[a]\r\nj=0\n"},
    {"removing a key of an absent section changes nothing", "[a]\r\nk=0\n", "b", "k", std::nullopt,
     "[a]\r\nk=0\n"},
    {"removing an absent section changes nothing", "[a]\nk=0", "b", std::nullopt, std::nullopt, "[a]\nk=0"},
};

TEST(ProfileWrite, WritesAndDeletesByTheRules) {
    TempTree tree;
    // Each case rewrites w.ini from its `before`, so no case sees another's result.
    for (const WriteCase& c : kWriteCases) {
        const QString file = tree.file("w.ini", c.before);
        EXPECT_TRUE(write(file, c.section, c.key, c.value)) << c.name;
        EXPECT_EQ(TempTree::read(file), c.after) << c.name;
    }
}

TEST(ProfileWrite, CreatesAMissingFileButNoFolder) {
    TempTree tree;
    EXPECT_TRUE(write(tree / "new.ini", "s", QByteArray("k"), QByteArray("v")));
    EXPECT_EQ(TempTree::read(tree / "new.ini"), QByteArray("[s]\r\nk=v\r\n"));

    // The write fails rather than creating the parent folder.
    EXPECT_FALSE(write(tree / "nofolder/new.ini", "s", QByteArray("k"), QByteArray("v")));
    EXPECT_FALSE(QFileInfo::exists(tree / "nofolder"));

    // Removing from a file that is not there makes none.
    EXPECT_TRUE(write(tree / "gone.ini", "s", std::nullopt, std::nullopt));
    EXPECT_TRUE(write(tree / "gone.ini", "s", QByteArray("k"), std::nullopt));
    EXPECT_FALSE(QFileInfo::exists(tree / "gone.ini"));
}

// A CR or LF in the section, key or value could add a line such as "[t" to the file. Each such
// call must fail, both on an existing file and on one that does not exist yet.
TEST(ProfileWrite, ALineBreakInANameOrValueWritesNothing) {
    TempTree tree;
    const QByteArray before = "[s]\r\nk=1\r\n";
    const QString file = tree.file("s.ini", before);
    const struct {
        QByteArray section;
        std::optional<QByteArray> key;
        std::optional<QByteArray> value;
    } cases[] = {
        {"s\r\n[t", QByteArray("k"), QByteArray("v")}, {"s", QByteArray("k\nx"), QByteArray("v")},
        {"s", QByteArray("k"), QByteArray("v\r[t]")},  {"new\n", std::nullopt, std::nullopt},
        {"s", QByteArray("k\r"), std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_FALSE(write(file, c.section, c.key, c.value)) << c.section.constData();
        EXPECT_FALSE(write(tree / "fresh.ini", c.section, c.key, c.value));
    }
    // Checked once after all cases: none of the refused calls changed a byte.
    EXPECT_EQ(TempTree::read(file), before);
    EXPECT_FALSE(QFileInfo::exists(tree / "fresh.ini"));
}

// The file has 200 key lines, so a room of half its size makes the writer fail partway through the
// new content.
TEST(ProfileWrite, AFailedWriteLeavesTheFileWhole) {
    TempTree tree;
    QByteArray before = "[s]\r\n";
    for (int i = 0; i < 200; ++i)
        before += "key" + QByteArray::number(i) + "=some value\r\n";
    const QString file = tree.file("big.ini", before);

    struct Failure {
        const char* name;
        // nullopt means writes never run out of room; only the fsync fails.
        std::optional<size_t> room; // bytes written before the disk is full
        int fsyncErrno;
    };
    for (const Failure& f : {Failure{"DiskFull", static_cast<size_t>(before.size() / 2), 0},
                             Failure{"SyncFails", std::nullopt, EIO}}) {
        SCOPED_TRACE(f.name);
        FailingFileCalls calls;
        calls.failWritesAfter = f.room;
        calls.fsyncErrno = f.fsyncErrno;
        // Changing key0, the first line after the header, makes the writer rewrite the whole file,
        // not just append to it.
        EXPECT_FALSE(WritePrivateProfileString("s", QByteArray("key0"), QByteArray("changed"),
                                               QFile::encodeName(file), calls));
        EXPECT_EQ(TempTree::read(file), before);
        // A leftover temporary file would show up here as a second, possibly hidden, entry.
        EXPECT_EQ(QDir(tree.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                  QStringList{"big.ini"})
            << "no temporary file is left behind";
    }
}

// Writes through a symlink and checks that the link stays a link while its target takes the new
// content. The target gets a new inode yet keeps mode 0640, uid and gid, and the folder listing
// shows no temporary file remains.
TEST(ProfileWrite, RewritingKeepsLinksOwnerAndMode) {
    TempTree tree;
    const QString target = tree.file("real.ini", "[s]\r\nk=1\r\n");
    const QByteArray targetName = QFile::encodeName(target);
    ASSERT_EQ(chmod(targetName.constData(), 0640), 0);
    // Root rewriting a user's file must leave it the user's.
    if (geteuid() == 0) {
        ASSERT_EQ(chown(targetName.constData(), 65534, 65534), 0);
    }
    struct stat before;
    ASSERT_EQ(stat(targetName.constData(), &before), 0);
    ASSERT_TRUE(QFile::link(target, tree / "link.ini"));

    EXPECT_TRUE(write(tree / "link.ini", "s", QByteArray("k"), QByteArray("2")));
    EXPECT_TRUE(QFileInfo(tree / "link.ini").isSymLink());
    EXPECT_EQ(TempTree::read(target), QByteArray("[s]\r\nk=2\r\n"));
    struct stat after;
    ASSERT_EQ(stat(targetName.constData(), &after), 0);
    EXPECT_EQ(after.st_mode & 07777, 0640u);
    EXPECT_EQ(after.st_uid, before.st_uid);
    EXPECT_EQ(after.st_gid, before.st_gid);
    // A changed inode shows the content went into a new file that replaced the old one, rather
    // than being rewritten in place.
    EXPECT_NE(after.st_ino, before.st_ino) << "written through a new file";
    EXPECT_EQ(QDir(tree.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              (QStringList{"link.ini", "real.ini"}));
}

TEST(ProfileWrite, WritesOnlyRegularFiles) {
    TempTree tree;
    const QString fifo = tree / "fifo.ini";
    ASSERT_EQ(mkfifo(QFile::encodeName(fifo).constData(), 0644), 0);
    ASSERT_TRUE(QFile::link(tree / "gone.ini", tree / "dangling.ini"));
    // A fifo, a folder and a symlink to a missing file must all be refused.
    for (const QString& path : {fifo, tree.folder("dir.ini"), tree / "dangling.ini"})
        EXPECT_FALSE(write(path, "s", QByteArray("k"), QByteArray("v"))) << path.toStdString();
    EXPECT_TRUE(QFileInfo(fifo).exists() && !QFileInfo(fifo).isFile());
    EXPECT_TRUE(QFileInfo(tree / "dangling.ini").isSymLink());
    // The dangling link is not followed to create its target.
    EXPECT_FALSE(QFileInfo::exists(tree / "gone.ini"));
}

// Runs body as an ordinary user and gives its result: here when this process
// is one, else in a child that gives root up for nobody; -1 when it cannot.
int asOrdinaryUser(uid_t uid, gid_t gid, const std::function<int()>& body) {
    // An ordinary user runs the body in this process. The 255 convention below then does not
    // apply, and the result comes back unchanged.
    if (geteuid() != 0)
        return body();
    const pid_t child = fork();
    if (child == 0) {
        // Groups and gid are dropped before the uid, because once the uid is no longer root,
        // setgroups and setresgid would fail. Exit code 255 marks a failed switch, so the body
        // must return values below 255.
        if (setgroups(0, nullptr) != 0 || setresgid(gid, gid, gid) != 0 || setresuid(uid, uid, uid) != 0)
            _exit(255);
        _exit(body());
    }
    int status = 0;
    // Gives -1 for a failed fork, a failed wait, a child killed by a signal, or a child that
    // exited with 255.
    if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) == 255)
        return -1;
    return WEXITSTATUS(status);
}

// A new file renamed over one the user may not write would get past its
// permissions: such a file is left as it was, and nothing is made beside it.
TEST(ProfileWrite, AReadOnlyFileIsNotWritten) {
    const QByteArray before = "[s]\r\nk=1\r\n";
    {
        SCOPED_TRACE("refused by the access test, which root passes otherwise");
        TempTree tree;
        const QString file = tree.file("ro.ini", before);
        FailingFileCalls calls;
        // Root would pass a real access check, so the refusal is injected; newFiles stays 0
        // because the writer must refuse before making any file.
        calls.noWriteAccess = true;
        EXPECT_FALSE(
            WritePrivateProfileString("s", QByteArray("k"), QByteArray("2"), QFile::encodeName(file), calls));
        EXPECT_EQ(TempTree::read(file), before);
        EXPECT_EQ(calls.newFiles, 0);
    }
    {
        SCOPED_TRACE("refused by the file's own permissions, to an ordinary user");
        const passwd* nobody = getpwnam("nobody");
        const uid_t uid = nobody ? nobody->pw_uid : 65534;
        const gid_t gid = nobody ? nobody->pw_gid : 65534;
        TempTree tree;
        const QString readOnly = tree.file("ro.ini", before);
        const QString writable = tree / "rw.ini";
        // The user's own folder, where only the file's mode stands in the way.
        if (geteuid() == 0) {
            for (const QString& path : {tree.path(), readOnly})
                ASSERT_EQ(chown(QFile::encodeName(path).constData(), uid, gid), 0);
        }
        ASSERT_EQ(chmod(QFile::encodeName(readOnly).constData(), 0444), 0);
        enum { Refused, ReadOnlyWritten, NothingWritten };
        const int result = asOrdinaryUser(uid, gid, [&] {
            if (write(readOnly, "s", QByteArray("k"), QByteArray("2")))
                return ReadOnlyWritten;
            // The user must still be able to create rw.ini; otherwise a refused write could come
            // from the folder and prove nothing about the file's mode.
            return write(writable, "s", QByteArray("k"), QByteArray("2")) ? Refused : NothingWritten;
        });
        EXPECT_EQ(result, Refused) << "1: the read-only file was written; 2: no file could be written; -1: "
                                      "no ordinary user to run as";
        EXPECT_EQ(TempTree::read(readOnly), before);
        // rw.ini comes from the successful second write. No other name is allowed, so nothing was
        // created beside the read-only file.
        EXPECT_EQ(QDir(tree.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                  (QStringList{"ro.ini", "rw.ini"}));
    }
}

} // namespace
