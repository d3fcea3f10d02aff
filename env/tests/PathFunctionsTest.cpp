/*
 * Checks the functions that work on the text of a path: splitting it, adding or removing the final
 * slash, changing the extension, comparing two paths and finding the way from one to the other.
 * The tests create none of the paths they name, so the expected results follow from the bytes
 * alone. Most tests walk a table of cases, and names of several bytes per character are mixed in
 * to show that no character is cut or mistaken for a separator.
 */
#include "env/PathFunctions.h"
#include "env/PathUtil.h"

#include <gtest/gtest.h>

#include <string>

TEST(PathFunctions, SplitsIntoFolderBaseNameAndExtension)
{
    struct Case { const char* path; const char* dir; const char* name; const char* base; const char* ext; };
    // In each row folder and name together give back the path, and base and extension give back
    // the name. Only the last dot of the name starts the extension, so "archive.tar.gz" splits
    // into "archive.tar" and ".gz".
    const Case cases[] = {
        { "/home/u/Pictures/img 01.jpg", "/home/u/Pictures/", "img 01.jpg", "img 01", ".jpg" },
        { "/写真/旅行 2024/富士山.JPEG", "/写真/旅行 2024/", "富士山.JPEG", "富士山", ".JPEG" },
        { "/a.b/c", "/a.b/", "c", "c", "" },                 // a dot in a folder is not an extension
        { "/a/archive.tar.gz", "/a/", "archive.tar.gz", "archive.tar", ".gz" },
        { "/a/b/", "/a/b/", "", "", "" },
        { "name.txt", "", "name.txt", "name", ".txt" },
        { "/", "/", "", "", "" },
        { "", "", "", "", "" },
        { "/a/../b.png", "/a/../", "b.png", "b", ".png" },
        { "/x/back\\slash.jpg", "/x/", "back\\slash.jpg", "back\\slash", ".jpg" }, // '\' is an ordinary byte
    };
    for (const Case& c : cases) {
        EXPECT_EQ(GetDirectoryPart(c.path), c.dir) << c.path;
        EXPECT_STREQ(GetFileNamePtr(c.path), c.name) << c.path;
        EXPECT_EQ(GetFileBaseName(c.path), c.base) << c.path;
        EXPECT_STREQ(GetFileExtPtr(c.path), c.ext) << c.path;
    }
    const char* path = "/a/b.jpg";
    // Compared as addresses, so a copy with the same text would fail. The results point into the
    // caller's string and are valid only as long as it is: in "/a/b.jpg" the name starts at offset
    // 3 and the extension at 4.
    EXPECT_EQ(GetFileNamePtr(path), path + 3) << "a pointer into the argument";
    EXPECT_EQ(GetFileExtPtr(path), path + 4);
}

TEST(PathFunctions, AddAndRemoveTheFinalSeparator)
{
    struct Case { const char* path; const char* added; const char* removed; };
    // The two functions do not always undo each other. An empty path becomes "/", and removing the
    // separator from "/" leaves it alone, since the root would otherwise turn into an empty path.
    const Case cases[] = {
        { "/a/b", "/a/b/", "/a/b" },
        { "/a/b/", "/a/b/", "/a/b" },
        { "", "/", "" },
        { "/", "/", "" },
        { "/写真", "/写真/", "/写真" }, // no UTF-8 byte is ever '/'
        { "/a b/c d", "/a b/c d/", "/a b/c d" },
    };
    for (const Case& c : cases) {
        EXPECT_EQ(AddBackslash(c.path), c.added) << c.path;
        EXPECT_EQ(RemoveBackslash(c.path), c.removed) << c.path;
    }
}

TEST(PathFunctions, ChangeFileExtension)
{
    EXPECT_EQ(ChangeFileExt("/a/b.jpg", "png"), "/a/b.png");
    EXPECT_EQ(ChangeFileExt("/a/b.jpg", ".png"), "/a/b.png");
    // A null extension takes the dot away as well, while an empty one in the next line leaves it:
    // "/a/b" against "/a/b.".
    EXPECT_EQ(ChangeFileExt("/a/b.jpg", nullptr), "/a/b");
    EXPECT_EQ(ChangeFileExt("/a/b.jpg", ""), "/a/b.");
    // The dot in the folder "a.d" is passed over; the name "b" has no extension, so one is added.
    EXPECT_EQ(ChangeFileExt("/a.d/b", "txt"), "/a.d/b.txt");
}

TEST(PathFunctions, NameCharactersAndDotFolders)
{
    // The backslash is refused in a new name, although the splitting functions treat it as an
    // ordinary byte in an existing path.
    for (const char* bad : { "a\\b", "a/b", "c:", "*", "a?", "\"q\"", "<", ">", "a|b" })
        EXPECT_TRUE(HasInvalidFileNameChar(bad)) << bad;
    for (const char* good : { "", "photo 01.jpg", "写真・旅行", "a_b-c(1)" })
        EXPECT_FALSE(HasInvalidFileNameChar(good)) << good;
    EXPECT_TRUE(IsDotDirectory("."));
    EXPECT_TRUE(IsDotDirectory(".."));
    EXPECT_FALSE(IsDotDirectory("..."));
    EXPECT_FALSE(IsDotDirectory(".hidden"));
    EXPECT_FALSE(IsDotDirectory(nullptr));
    PathUtil util;
    // The separator looked for is '/', whatever the name says.
    EXPECT_TRUE(util.EndsWithBackslash("/a/"));
    EXPECT_FALSE(util.EndsWithBackslash("/a"));
    EXPECT_FALSE(util.EndsWithBackslash(""));
}

TEST(PathUtil, SamePathAndSubPathCompareBytesIgnoringOneFinalSeparator)
{
    PathUtil util;
    EXPECT_TRUE(util.IsSamePath("/p/Photos/", "/p/Photos"));
    EXPECT_FALSE(util.IsSamePath("/p/Photos", "/p/photos")) << "the filesystem tells case apart";
    EXPECT_TRUE(util.IsSamePath("/写真/", "/写真"));

    struct Case { const char* folder; const char* path; BOOL inside; };
    // A common prefix is not enough: "/p/Photos2/a.jpg" starts with "/p/Photos", but the next byte
    // is '2' and not a slash. A folder is not inside itself, with or without a final slash, and
    // the root contains "/a" although nothing but its own slash separates them.
    const Case cases[] = {
        { "/p/Photos", "/p/Photos2/a.jpg", FALSE },
        { "/p/Photos/", "/p/Photos/a.jpg", TRUE },
        { "/p/Photos", "/p/photos/a.jpg", FALSE },
        { "/p/Photos", "/p/Photos", FALSE },
        { "/p/Photos", "/p/Photos/", FALSE },
        { "/", "/a", TRUE },
        { "/写真", "/写真/旅行/1.jpg", TRUE },
    };
    for (const Case& c : cases)
        EXPECT_EQ(util.IsSubPath(c.folder, c.path), c.inside) << c.folder << " / " << c.path;
}

TEST(PathUtil, RelativePathClimbsAtMostToTheRoot)
{
    struct Case { const char* folder; const char* path; const char* relative; };
    // The result has one "../" for each folder level below the common part, then the rest of the
    // target. From "/a/b/c" to "/x/y" nothing but the root is shared, so three steps up are
    // followed by "x/y". Whole levels are compared, so "/a/b" and "/a/bc/d" share only "/a". A
    // path equal to the folder gives an empty result.
    const Case cases[] = {
        { "/a/b", "/a/b/c/d.jpg", "c/d.jpg" },
        { "/a/b/", "/a/c/d.jpg", "../c/d.jpg" },
        { "/a/b", "/a/bc/d", "../bc/d" },           // "/a/b" is no folder of "/a/bc"
        { "/a/b/c", "/x/y", "../../../x/y" },
        { "/", "/x/y", "x/y" },
        { "/a/b", "/a/b", "" },
        { "/写真/旅行", "/写真/家族/1.jpg", "../家族/1.jpg" },
        { "a/b", "c/d", "../../c/d" },
        { "/a/b", "relative/x", "../../relative/x" }, // nothing in common: stops at "/"
    };
    PathUtil util;
    for (const Case& c : cases) {
        EXPECT_EQ(PathUtil::GetRelativePath(c.folder, c.path), c.relative) << c.folder << " -> " << c.path;
        char buffer[MAX_PATH];
        EXPECT_TRUE(util.GetRelativePath(c.folder, c.path, buffer));
        EXPECT_STREQ(buffer, c.relative);
    }
    char small[4];
    // "long/name" needs 9 bytes and a terminator, and the buffer has 4. The call fails and leaves
    // an empty string, not a cut path that could name something else.
    EXPECT_FALSE(util.GetRelativePath("/a", "/a/long/name", small, sizeof small));
    EXPECT_STREQ(small, "");
}
