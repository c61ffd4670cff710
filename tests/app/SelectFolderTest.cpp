/*
 * Tests SelectFolder against scripted prompts from PromptsFixture. Each test scripts the browser's
 * answer or its failure, then calls SelectFolder with an owner widget and a title. It then checks
 * the path that comes back, the single browse record handed to the browser, or the error number
 * that reaches the caller.
 */
#include "Module2.h"
#include "PromptsFixture.h"
#include "QtPrint.h"
#include "TestSupport.h"

#include <QWidget>
#include <gtest/gtest.h>

namespace {

class SelectFolderTest : public PromptsFixture {
protected:
    QWidget owner;
};

TEST_F(SelectFolderTest, HandsTheBrowseRecordToTheBrowser) {
    prompts.answerFolder("/home/ann/Photos");
    EXPECT_EQ(SelectFolder(&owner, "Select folder", prompts), "/home/ann/Photos");
    ASSERT_EQ(prompts.records().size(), 1u);
    const BrowseInfo& info = prompts.records()[0].browse;
    EXPECT_EQ(info.hwndOwner, &owner);
    EXPECT_EQ(info.pidlRoot, nullptr);
    EXPECT_EQ(info.pszDisplayName, nullptr);
    EXPECT_EQ(info.lpszTitle, "Select folder");
    // Only the owner, the title and the flags carry values, and the flags are checked just as the
    // literal 1; every other field must stay null or zero.
    EXPECT_EQ(info.ulFlags, 1u);
    EXPECT_EQ(info.lpfn, nullptr);
    EXPECT_EQ(info.lParam, 0);
    EXPECT_EQ(info.iImage, 0);
}

TEST_F(SelectFolderTest, GivesThePathWholeAndTheEmptyTextOnCancel) {
    // The long paths are 259 and 300 characters, so no length cuts the answer short; the empty
    // answer stands for a cancel and must come back as empty text.
    const QString paths[] = {
        "/", "D:\\", "D:\\Photos", "/" + QString(258, 'p'), "/" + QString(299, 'p'), "",
    };
    for (const QString& path : paths) {
        prompts.answerFolder(path);
        EXPECT_EQ(SelectFolder(&owner, "Select folder", prompts), path) << path.size();
    }
}

TEST_F(SelectFolderTest, AnErrorOfTheBrowserReachesTheCaller) {
    // SelectFolder does not swallow the browser's error: the test reads the same error number back
    // from the call.
    prompts.failFolder(TlwError::of(ErrNo::PermissionDenied));
    EXPECT_EQ(errorNumberOf([&] { SelectFolder(&owner, "Select folder", prompts); }),
              ErrNo::PermissionDenied);
}

} // namespace
