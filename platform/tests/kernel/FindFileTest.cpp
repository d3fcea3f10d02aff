/*
 * Exercises the Windows-style file search on two levels: the wildcard matcher alone, from a table
 * of pattern and name pairs, and then whole searches over real folders. List drives a search from
 * first entry to last and collects the names in a set, so what it returns says nothing about
 * order. The order test therefore runs its own loop into a vector. Tests that need files create
 * them in a TempFolder of their own.
 */
#include "kernel.h"

#include "TempFolder.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <set>
#include <string>
#include <vector>

TEST(KernelFind, WildcardsMatchAsOnWindows)
{
    struct Case {
        const char* pattern;
        const char* name;
        bool matches;
    } cases[] = {
        { "*.*", "README", true }, { "*.*", "a.b.c", true }, { "*", ".hidden", true },
        { "*.jpg", "photo.JPG", true }, { "*.jpg", "photo.jpeg", false }, { "*.jpg", "a.b.jpg", true },
        { "*.jpg", "jpg", false }, { "*.", "noext", true }, { "*.", "has.ext", false },
        { "$??????$.*", "$00ab12$.jpg", true }, { "$??????$.*", "$00AB12$", true }, { "$??????$.*", "$00ab1$.jpg", false },
        { "$??????$.*", "$00ab123$.jpg", false }, { "$??????$.*", "x$00ab12$.jpg", false },
        { "IF*.dll", "IFjpeg.dll", true }, { "IF*.dll", "ifPNG.DLL", true }, { "IF*.dll", "IF.dll", true },
        { "IF*.dll", "IFjpeg.dll.bak", false }, { "IF*.dll", "XIFjpeg.dll", false },
        { "PIC?????.*", "PIC00001.JPG", true }, { "PIC?????.*", "PIC1.JPG", true }, { "PIC?????.*", "PIC000001.JPG", false },
        { "a?c", "abc", true }, { "a?c", "ac", false }, { "abc?", "abc", true },
        { "DSC*", "dsc0001.jpg", true }, { "*1*", "dsc0001.jpg", true }, { "*9*", "dsc0001.jpg", false },
    };
    for (const auto& c : cases)
        EXPECT_EQ(MatchesWildcard(c.pattern, c.name), c.matches) << c.pattern << " vs " << c.name;
}

namespace {
// A search that can't start gives an empty set, whether nothing matched or the path was wrong;
// callers that care about the reason must read the error themselves.
std::set<std::string> List(const std::string& pattern)
{
    std::set<std::string> names;
    WIN32_FIND_DATA data;
    HANDLE h = FindFirstFile(pattern.c_str(), &data);
    if (h == INVALID_HANDLE_VALUE)
        return names;
    // FindFirstFile has already filled data with the first entry, so the body must run before
    // FindNextFile overwrites it.
    do
        names.insert(data.cFileName);
    while (FindNextFile(h, &data));
    // Tells a normal end of the listing from a failure midway. It has to come before FindClose,
    // which may change the last error.
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NO_MORE_FILES));
    EXPECT_TRUE(FindClose(h));
    return names;
}
} // namespace

TEST(KernelFind, ListsAFolderWithDataAboutEachEntry)
{
    TempFolder dir;
    dir.write("PIC00001.JPG", "12345");
    dir.write("pic00002.jpg", "1");
    dir.write("notes.txt", "");
    std::filesystem::create_directory(dir / "DCIM");

    using Names = std::set<std::string>;
    EXPECT_EQ(List(dir / "*.*"), (Names { ".", "..", "PIC00001.JPG", "pic00002.jpg", "notes.txt", "DCIM" }));
    EXPECT_EQ(List(dir / "*.jpg"), (Names { "PIC00001.JPG", "pic00002.jpg" }));
    EXPECT_EQ(List(dir / "PIC?????.*"), (Names { "PIC00001.JPG", "pic00002.jpg" }));
    // Without wildcards the name is an exact path.
    EXPECT_EQ(List(dir / "notes.txt"), (Names { "notes.txt" }));
    // An exact name respects case, although the patterns above ignore it.
    EXPECT_EQ(List(dir / "NOTES.TXT"), Names {});

    WIN32_FIND_DATA data;
    HANDLE h = FindFirstFile((dir / "PIC00001.JPG").c_str(), &data);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    EXPECT_EQ(data.nFileSizeLow, 5u);
    EXPECT_EQ(data.nFileSizeHigh, 0u);
    EXPECT_FALSE(data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY);
    EXPECT_NE(data.ftLastWriteTime.dwHighDateTime, 0u);
    FindClose(h);
    h = FindFirstFile((dir / "DC*").c_str(), &data);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    EXPECT_TRUE(data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY);
    FindClose(h);

    // Clears the error so that the code checked below must come from the failed search.
    SetLastError(0);
    EXPECT_EQ(FindFirstFile((dir / "*.png").c_str(), &data), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
    // A missing folder reports a different error from a folder in which nothing matches.
    EXPECT_EQ(FindFirstFile((dir / "missing/*.*").c_str(), &data), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PATH_NOT_FOUND));
    EXPECT_EQ(FindFirstFile((dir.path() + "/").c_str(), &data), INVALID_HANDLE_VALUE);
}

TEST(KernelFind, ListingsComeInNameOrderWhateverTheFilesystem)
{
    TempFolder dir;
    for (const char* name : { "b.jpg", "C.jpg", "a10.jpg", "A2.jpg", "_x.jpg" })
        dir.write(name, "");
    std::vector<std::string> names;
    WIN32_FIND_DATA data;
    HANDLE h = FindFirstFile((dir / "*").c_str(), &data);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    do
        names.push_back(data.cFileName);
    while (FindNextFile(h, &data));
    FindClose(h);
    // Letters sort as upper case, which puts '_' (0x5F) after 'C' (0x43); folding to lower case
    // would put it first. Digits compare one by one, so "a10" precedes "A2".
    EXPECT_EQ(names, (std::vector<std::string> { ".", "..", "a10.jpg", "A2.jpg", "b.jpg", "C.jpg", "_x.jpg" }));
}
