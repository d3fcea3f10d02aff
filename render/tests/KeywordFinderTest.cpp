// A keyword location: the library's photos of the keyword, its name, and a
// drop that adds the keyword to the dropped files once the user agreed.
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

// An application whose message box records its texts and answers as told.
class AnsweringApp : public CWinApp {
public:
    int DoMessageBox(LPCSTR prompt, UINT type, UINT) override
    {
        shown.emplace_back(prompt, type);
        return answer;
    }
    std::vector<std::pair<std::string, UINT>> shown;
    int answer { IDOK };
};

std::vector<std::string> Listed(const char* uri, HWND window, DataCacheManager* manager)
{
    WrapCoreFinderKeyword finder(uri);
    std::vector<std::string> paths;
    if (finder.StartToFind(window, manager) != 1)
        return paths;
    WrapCoreList found;
    finder.TakeFound(&found);
    for (const WrapCoreRef& item : found)
        paths.emplace_back(item->GetPath());
    return paths;
}

TEST(KeywordFinder, ListsThePhotosOfItsKeywordAndADropAddsItOnceTheUserAgrees)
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
    if (keyword == 1)
        keyword = library->CreateKeyword(0, (name + " again").c_str());
    ASSERT_GT(keyword, 1);
    std::string message;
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
    CSharedFile block(GMEM_MOVEABLE | GMEM_SHARE, 4096);
    WriteHDrop(names, block);
    auto* source = new COleDataSource;
    source->CacheGlobalData(CF_HDROP, block.Detach());
    COleDataObject data;
    data.Attach(source->GetDataObject());

    AnsweringApp app;
    WrapCoreFinderKeyword finder(uri.c_str());
    app.answer = IDCANCEL;
    int handled = -1;
    EXPECT_EQ(finder.Drop(&data, DROPEFFECT_COPY, DROPEFFECT_COPY, 3, 3, &handled), 0);
    EXPECT_EQ(handled, 0);
    ASSERT_EQ(app.shown.size(), 1u);
    EXPECT_NE(app.shown[0].first.find("b.jpg"), std::string::npos) << app.shown[0].first;
    EXPECT_NE(app.shown[0].first.find("Holiday"), std::string::npos) << app.shown[0].first;
    EXPECT_EQ(app.shown[0].second, static_cast<UINT>(MB_ICONINFORMATION | MB_OKCANCEL));
    EXPECT_EQ(Listed(uri.c_str(), listener.Window(), &manager), std::vector<std::string> { a }) << "cancelled";

    app.answer = IDOK;
    finder.Drop(&data, DROPEFFECT_COPY, DROPEFFECT_COPY, 3, 3, nullptr);
    EXPECT_EQ(Listed(uri.c_str(), listener.Window(), &manager), (std::vector<std::string> { a, b }));
    EXPECT_EQ(app.shown.size(), 2u) << "no failure to report";

    source->InternalRelease();
    DbManager::DestroyInstance();
}

} // namespace
