/*
 * Tests the Module1 INI routines against real files in a temporary tree, with scripted prompts
 * that record every message box they show. A table pairs each routine's name with a call on
 * section "s" and key "k", so that one loop can check all of them on a path that is not a usable
 * file or whose search fails. The other tests cover read limits, a chain of writes on one shared
 * file, text in the code page and wildcard paths. Every test ends by checking that no queued
 * answer was left unused.
 */
#include "Module1.h"
#include "QtPrint.h"

#include "Error.h"
#include "ScriptedPrompts.h"
#include "TestSupport.h"

#include <QFile>
#include <QFileInfo>
#include <functional>
#include <gtest/gtest.h>

namespace {

using Routine = std::function<QString(Prompts&, const QString& iniFile)>;

// Each routine, called on the given INI file; the writing ones give back the empty text.
const struct {
    const char* name;
    // The writing routines return nothing, so their lambdas use the comma operator to give back an
    // empty QString, and every entry can be compared the same way.
    Routine call;
} kRoutines[] = {
    {"GetKeyVal", [](Prompts& p, const QString& f) { return Module1::GetKeyVal(p, f, "s", "k"); }},
    {"AddToINI",
     [](Prompts& p, const QString& f) { return Module1::AddToINI(p, f, "s", "k", "v"), QString(); }},
    {"DeleteSection",
     [](Prompts& p, const QString& f) { return Module1::DeleteSection(p, f, "s"), QString(); }},
    {"DeleteKey", [](Prompts& p, const QString& f) { return Module1::DeleteKey(p, f, "s", "k"), QString(); }},
    {"DeleteKeyValue",
     [](Prompts& p, const QString& f) { return Module1::DeleteKeyValue(p, f, "s", "k"), QString(); }},
};

TEST(Module1, AMissingIniFileIsReportedAndNothingElseHappens) {
    TempTree tree;
    const QByteArray hiddenContent = "[s]\r\nk=hidden\r\n";
    const QString hidden = tree.file(".hidden.ini", hiddenContent);
    const QString folder = tree.folder("folder.ini");
    const QString missing = tree / "missing.ini";

    // A dot-named file and a folder are reported just as a missing path is; the checks after the
    // loop show that none of the three was created, written or filled.
    for (const QString& iniFile : {missing, hidden, folder}) {
        for (const auto& routine : kRoutines) {
            ScriptedPrompts prompts;
            // One OK answer is queued for the single box each call shows; queueEmpty then proves
            // the box was actually raised.
            prompts.answerMsgBox(MsgBoxResult::OK);
            EXPECT_EQ(routine.call(prompts, iniFile), QString()) << routine.name;

            ASSERT_EQ(prompts.records().size(), 1u) << routine.name;
            const auto& box = prompts.records().front();
            EXPECT_EQ(box.kind, ScriptedPrompts::Record::MsgBox);
            // The message names the routine, so each table name must match the routine it calls.
            EXPECT_EQ(box.text, "File not found: " + iniFile + "\r\nPlease refer to code in function '" +
                                    routine.name + "'");
            EXPECT_EQ(box.buttons, MsgBoxStyle::OKOnly);
            EXPECT_EQ(box.icon, MsgBoxStyle::Exclamation);
            EXPECT_EQ(box.title, "INI file not found");
            EXPECT_TRUE(prompts.queueEmpty());
        }
    }
    EXPECT_FALSE(QFileInfo::exists(missing));
    EXPECT_EQ(TempTree::read(hidden), hiddenContent);
    EXPECT_TRUE(QDir(folder).isEmpty());
}

TEST(Module1, AWildcardPathPassesTheTestAndIsUsedAsGiven) {
    TempTree tree;
    const QByteArray realContent = "[s]\r\nk=real\r\n";
    const QString real = tree.file("a.ini", realContent);
    ScriptedPrompts prompts;

    // The search finds a.ini, but the profile functions get "?.ini" itself.
    EXPECT_EQ(Module1::GetKeyVal(prompts, tree / "?.ini", "s", "k"), QString());
    // AddToINI creates a file literally named "*.ini" and leaves a.ini unchanged, while GetKeyVal
    // on "?.ini" finds no such file and gives back the empty text.
    Module1::AddToINI(prompts, tree / "*.ini", "s", "k", "v");

    EXPECT_EQ(TempTree::read(tree / "*.ini"), QByteArray("[s]\r\nk=v\r\n"));
    EXPECT_EQ(TempTree::read(real), realContent);
    EXPECT_TRUE(prompts.records().empty());
    EXPECT_TRUE(prompts.queueEmpty());
}

TEST(Module1, GetKeyValReadsUpTo254Characters) {
    TempTree tree;
    const QString longValue = QString(300, 'x');
    const QString accented = QString(200, QChar(0xE9)); // two bytes each in the code page
    const QString file =
        tree.file("v.ini", "[Sec]\r\nname = \"Ann Lee\"\r\nempty=\r\nlong=" + longValue.toUtf8() +
                               "\r\nacc=" + accented.toUtf8() + "\r\n");
    // Section and key match regardless of case, and the quotes around "Ann Lee" are dropped. A
    // missing key or section gives the empty text. The 300 x's are cut to 254, and the 200 é's are
    // cut to 127 because 127 × 2 bytes = 254.
    const struct {
        const char* section;
        const char* key;
        QString expected;
    } cases[] = {
        {"sec", "NAME", "Ann Lee"},
        {"Sec", "empty", ""},
        {"Sec", "absent", ""},
        {"Absent", "name", ""},
        {"Sec", "long", longValue.left(254)},
        {"Sec", "acc", accented.left(127)},
    };
    ScriptedPrompts prompts;
    for (const auto& c : cases)
        EXPECT_EQ(Module1::GetKeyVal(prompts, file, c.section, c.key), c.expected)
            << c.section << "/" << c.key;
    EXPECT_TRUE(prompts.records().empty());
    EXPECT_TRUE(prompts.queueEmpty());
}

// The steps run in order on one file, and each expects the content left by the steps before it.
// DeleteKeyValue on an absent key or section writes that key, and the section too, with an empty
// value. A value holding a line break leaves the file as it was.
TEST(Module1, WritingRoutinesChangeTheFileAsTheyShould) {
    TempTree tree;
    const QString file = tree.file("w.ini", "[a]\r\nk=1\r\n");
    const struct {
        const char* step;
        std::function<void(Prompts&)> call;
        QByteArray after;
    } steps[] = {
        {"AddToINI replaces", [&](Prompts& p) { Module1::AddToINI(p, file, "A", "K", "2"); },
         "[a]\r\nk=2\r\n"},
        {"AddToINI adds a key", [&](Prompts& p) { Module1::AddToINI(p, file, "a", "j", "3"); },
         "[a]\r\nk=2\r\nj=3\r\n"},
        {"DeleteKeyValue on an absent key",
         [&](Prompts& p) { Module1::DeleteKeyValue(p, file, "a", "gone"); },
         "[a]\r\nk=2\r\nj=3\r\ngone=\r\n"},
        {"DeleteKeyValue on an absent section",
         [&](Prompts& p) { Module1::DeleteKeyValue(p, file, "b", "x"); },
         "[a]\r\nk=2\r\nj=3\r\ngone=\r\n[b]\r\nx=\r\n"},
        {"DeleteKeyValue empties a value", [&](Prompts& p) { Module1::DeleteKeyValue(p, file, "a", "k"); },
         "[a]\r\nk=\r\nj=3\r\ngone=\r\n[b]\r\nx=\r\n"},
        {"DeleteKey", [&](Prompts& p) { Module1::DeleteKey(p, file, "a", "j"); },
         "[a]\r\nk=\r\ngone=\r\n[b]\r\nx=\r\n"},
        {"DeleteSection", [&](Prompts& p) { Module1::DeleteSection(p, file, "a"); }, "[b]\r\nx=\r\n"},
        {"DeleteKey on an absent key", [&](Prompts& p) { Module1::DeleteKey(p, file, "b", "y"); },
         "[b]\r\nx=\r\n"},
        {"DeleteKey on an absent section", [&](Prompts& p) { Module1::DeleteKey(p, file, "c", "x"); },
         "[b]\r\nx=\r\n"},
        {"DeleteSection on an absent section", [&](Prompts& p) { Module1::DeleteSection(p, file, "a"); },
         "[b]\r\nx=\r\n"},
        {"a line break writes nothing", [&](Prompts& p) { Module1::AddToINI(p, file, "b", "x", "1\r\n[c]"); },
         "[b]\r\nx=\r\n"},
    };
    for (const auto& s : steps) {
        // Fresh prompts for each step keep the empty-records check limited to that step.
        ScriptedPrompts prompts;
        s.call(prompts);
        EXPECT_EQ(TempTree::read(file), s.after) << s.step;
        EXPECT_TRUE(prompts.records().empty()) << s.step;
        EXPECT_TRUE(prompts.queueEmpty());
    }
}

TEST(Module1, TextCrossesInTheCodePage) {
    TempTree tree;
    const QString file = tree.file("cp.ini", "");
    ScriptedPrompts prompts;
    const QString section = QString::fromUtf8("\xC3\x9C"
                                              "bersicht");
    const QString value = QString::fromUtf8("caf\xC3\xA9 \xF0\x9F\x98\x80");
    Module1::AddToINI(prompts, file, section, "k", value);
    QString lone = QStringLiteral("a");
    // A lone high surrogate cannot be encoded, so it is written as "?", while the emoji, a valid
    // surrogate pair, goes through whole.
    lone += QChar(0xD800);
    Module1::AddToINI(prompts, file, section, "lone", lone);

    EXPECT_EQ(TempTree::read(file), "[" + section.toUtf8() + "]\r\nk=" + value.toUtf8() + "\r\nlone=a?\r\n");
    // The lookup uses a lower-cased section and an upper-case key and still returns the stored
    // value.
    EXPECT_EQ(Module1::GetKeyVal(prompts, file, section.toLower(), "K"), value);
    EXPECT_TRUE(prompts.records().empty());
    EXPECT_TRUE(prompts.queueEmpty());
}

TEST(Module1, AnErrorOfTheSearchGoesToTheCaller) {
    TempTree tree;
    // The link points to itself, so a search through "loop/x.ini" fails. Each routine must throw
    // TlwError instead of showing a box.
    ASSERT_TRUE(QFile::link(tree / "loop", tree / "loop"));
    ScriptedPrompts prompts;
    for (const auto& routine : kRoutines)
        EXPECT_THROW(routine.call(prompts, tree / "loop/x.ini"), TlwError) << routine.name;
    EXPECT_TRUE(prompts.records().empty());
    EXPECT_TRUE(prompts.queueEmpty());
}

} // namespace
