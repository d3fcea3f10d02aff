// A keyword location: the library's photos of the keyword, its name, and a
// drop that hands the dropped photos to the installed keyword giver.
#include "render/DataCacheManager.h"
#include "render/ShellDropBlocks.h"
#include "render/WrapCoreFinderKeyword.h"

#include "afxfile.h"
#include "afxwin.h"
#include "photodb/DbManager.h"

#include "RenderTestDir.h"
#include "RenderTestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <unistd.h>
#include <string>
#include <vector>

namespace {

// Stands in for the browser: records what it was given.
struct Given {
    std::vector<std::string> paths;
    int keyword { 0 };
    std::string name;
};
// Kept outside the test because the giver is a plain function with no context argument. Nothing
// empties it, so the later count of 1 covers both drops: the one made before a giver was installed
// added no entry.
std::vector<Given> g_given;
BOOL RecordGiven(const std::vector<std::string>& paths, int keywordId, const char* keywordName)
{
    // The paths and the name are copied, so the record outlives the call's arguments. A null name
    // becomes an empty string, since building a std::string from null is undefined.
    g_given.push_back({ paths, keywordId, keywordName ? keywordName : "" });
    return TRUE;
}

TEST(KeywordFinder, ListsThePhotosOfItsKeywordAndHandsADropsAbsolutePathsToTheGiver)
{
    rendertest::StartDisplayOnce();
    RenderTestDir dir;
    std::filesystem::create_directories(dir / "photos");
    const std::string a = dir / "photos/a.jpg";
    const std::string b = dir / "photos/b.jpg";
    ASSERT_TRUE(rendertest::WriteJpeg(a, 40, 30));
    ASSERT_TRUE(rendertest::WriteJpeg(b, 40, 30));
    DbManager* library = DbManager::Instance();
    ASSERT_NE(library, nullptr);
    // Test programs run side by side share the library of the private home:
    // a name of this process's own, and never keyword 1 (all photos).
    const std::string name = "Holiday " + std::to_string(getpid());
    int keyword = library->CreateKeyword(0, name.c_str());
    // Should the library hand out id 1, a second keyword under another name takes its place. Both
    // names begin with Holiday, which is all the later name checks compare.
    if (keyword == 1)
        keyword = library->CreateKeyword(0, (name + " again").c_str());
    ASSERT_GT(keyword, 1);
    std::string message;
    // Just a joins the keyword. b stays outside it, so the finder has to return exactly one photo,
    // and b can serve as the dropped file.
    ASSERT_TRUE(library->AddKeywordToPhoto(a.c_str(), keyword, message)) << message;

    rendertest::Listener listener;
    DataCacheManager manager((dir / "cache").c_str());
    const std::string uri = "KEY://" + std::to_string(keyword);
    {
        WrapCoreFinderKeyword finder(uri.c_str());
        ASSERT_NE(finder.GetDisplayName(), nullptr);
        EXPECT_EQ(std::string(finder.GetDisplayName()).substr(0, 7), "Holiday");
        EXPECT_EQ(finder.GetKeywordId(), keyword);
        EXPECT_EQ(finder.GetFinderType(), FinderType::Keyword);
        ASSERT_EQ(finder.StartToFind(listener.Window(), &manager), 1);
        WrapCoreList found;
        ASSERT_TRUE(finder.TakeFound(&found));
        ASSERT_EQ(found.Count(), 1);
        EXPECT_EQ(std::string(found.At(0)->GetPath()), a);
        EXPECT_EQ(found.At(0)->GetFileSize(), static_cast<ULONGLONG>(RenderTestDir::Size(a)));
    }

    CStringArray names;
    names.Add(b.c_str());
    names.Add("relative/c.jpg");
    CSharedFile block(GMEM_MOVEABLE | GMEM_SHARE, 4096);
    WriteHDrop(names, block);
    auto* source = new COleDataSource;
    // Detach takes the memory block away from the file object, which therefore does not free it at
    // the end of the test.
    source->CacheGlobalData(CF_HDROP, block.Detach());
    COleDataObject data;
    data.Attach(source->GetDataObject());

    WrapCoreFinderKeyword finder(uri.c_str());
    // -1 is not a result the test expects, so reading 0 afterwards shows that Drop wrote the value
    // itself.
    int handled = -1;
    EXPECT_EQ(finder.Drop(&data, DROPEFFECT_COPY, DROPEFFECT_COPY, 3, 3, &handled), 0) << "no giver: nothing given";
    EXPECT_EQ(handled, 0);

    WrapCoreFinderKeyword::SetKeywordGiver(&RecordGiven);
    EXPECT_EQ(finder.Drop(&data, DROPEFFECT_COPY, DROPEFFECT_COPY, 3, 3, &handled), 0);
    // The giver is set on the class, not on this finder, so it is taken out again right after the
    // one drop that needs it.
    WrapCoreFinderKeyword::SetKeywordGiver(nullptr);
    EXPECT_EQ(handled, 0);
    ASSERT_EQ(g_given.size(), 1u);
    EXPECT_EQ(g_given[0].paths, std::vector<std::string> { b }) << "a relative path names no photo";
    EXPECT_EQ(g_given[0].keyword, keyword);
    EXPECT_EQ(g_given[0].name.substr(0, 7), "Holiday");

    source->InternalRelease();
    DbManager::DestroyInstance();
}

} // namespace
