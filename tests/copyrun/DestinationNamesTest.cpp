#include "DestinationNames.h"
#include "PathParts.h"

#include <gtest/gtest.h>

namespace {

struct NamingCase {
    PathStyle style;
    const char* source;
    const char* target;
    const char* file;    // where a file source lands
    const char* folder;  // the folder a folder source is copied into
    const char* landing; // the folder whose existence decides a folder copy
};

TEST(DestinationNamesTest, RootTargetsAreUsedAsTheyStandOthersGetASeparator) {
    const NamingCase cases[] = {
        {PathStyle::Windows, "C:\\a\\x.txt", "E:\\", "E:\\x.txt", "E:\\", "E:\\x.txt"},
        {PathStyle::Windows, "C:\\a\\Photos", "E:\\", "E:\\Photos", "E:\\", "E:\\Photos"},
        {PathStyle::Windows, "C:\\a\\x.txt", "E:\\Backup", "E:\\Backup\\x.txt", "E:\\Backup\\",
         "E:\\Backup\\x.txt"},
        // Longer than three characters: a separator is added even after one.
        {PathStyle::Windows, "C:\\a\\x.txt", "E:\\Backup\\", "E:\\Backup\\\\x.txt", "E:\\Backup\\\\",
         "E:\\Backup\\\\x.txt"},
        // A drive root as source has no name: its landing is the destination folder itself.
        {PathStyle::Windows, "D:\\", "E:\\Backup", "E:\\Backup\\", "E:\\Backup\\", "E:\\Backup\\"},
        // Any three characters count as a root.
        {PathStyle::Windows, "C:\\a\\x.txt", "abc", "abcx.txt", "abc", "abcx.txt"},
        {PathStyle::Posix, "/a/x.txt", "/", "/x.txt", "/", "/x.txt"},
        {PathStyle::Posix, "/a/Photos", "/", "/Photos", "/", "/Photos"},
        {PathStyle::Posix, "/a/x.txt", "/mnt/b", "/mnt/b/x.txt", "/mnt/b/", "/mnt/b/x.txt"},
        {PathStyle::Posix, "/a/x.txt", "/mnt/b/", "/mnt/b//x.txt", "/mnt/b//", "/mnt/b//x.txt"},
        {PathStyle::Posix, "/", "/mnt/b", "/mnt/b/", "/mnt/b/", "/mnt/b/"},
        // Under the POSIX style only "/" is a root.
        {PathStyle::Posix, "/a/x.txt", "abc", "abc/x.txt", "abc/", "abc/x.txt"},
    };
    for (const NamingCase& c : cases) {
        const QString source = QString::fromUtf8(c.source);
        const QString target = QString::fromUtf8(c.target);
        SCOPED_TRACE(std::string(c.source) + " into " + c.target);
        EXPECT_EQ(CopyDestinationFile(source, target, c.style), QString::fromUtf8(c.file));
        EXPECT_EQ(CopyDestinationFolder(target, c.style), QString::fromUtf8(c.folder));
        EXPECT_EQ(CopyDestinationFolder(target, c.style) + GetPathPart(source, 2, c.style),
                  QString::fromUtf8(c.landing));
    }
}

} // namespace
