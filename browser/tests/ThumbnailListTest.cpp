#include "browser/UIThumbnailListWnd.h"

#include "BrowserTestSupport.h"
#include "ScrollSteps.h"
#include "uikit/tests/UiTest.h"
#include "appshared/SceneManager.h"
#include "env/PathFunctions.h"
#include "env/PrivateMessages.h"
#include "env/RegKey.h"
#include "render/DataCacheManager.h"
#include "render/RenderCell.h"
#include "render/RenderCellFactory.h"
#include "render/WrapCore.h"
#include "render/WrapCoreFinder.h"
#include "render/WrapCoreFinderFactory.h"
#include "render/WrapCoreFinderFolder.h"
#include "render/WrapCoreForFolder.h"
#include "render/WrapCoreList.h"

#include "duzo_image.h"
#include "test_cut_photos.h"
#include "test_fifo_watch.h"
#include "shell.h"
#include "user_clipboard.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>

using browsertest::RecordingFrame;

namespace {

// A sort order of the list, and the orders the listing tests run through:
// every mode, most of them in both directions.
struct Order {
    int mode;
    BOOL descending;
};
const Order kEveryOrder[] = { { SortMode::Path, FALSE }, { SortMode::Path, TRUE },
                              { SortMode::CreationTime, FALSE }, { SortMode::LastWriteTime, TRUE },
                              { SortMode::PhotoDate, FALSE }, { SortMode::PhotoDate, TRUE },
                              { SortMode::FileSize, FALSE }, { SortMode::FileSize, TRUE },
                              { SortMode::Name, FALSE }, { SortMode::Name, TRUE } };

std::string OrderName(const Order& order)
{
    return "sort mode " + std::to_string(order.mode) + (order.descending ? " descending" : " ascending");
}

// The process's scene manager, in the browser's scene as the program
// creates the list.
class BrowseSceneManager : public SceneManager {
public:
    BrowseSceneManager()
    {
        RegisterScene(SceneRow { "BROWSE", "BROWSE_FILES" });
        EnterGroup("BROWSE");
        FindGroup("BROWSE")->SelectScene("BROWSE_FILES");
    }
};

// A photo held in memory, whose thumbnail is made at once without a file.
class MemoryPhoto final : public WrapCore {
public:
    MemoryPhoto(const std::string& path, HWND owner, DataCacheManager* manager) : WrapCore(path.c_str(), owner, manager)
    {
        SetDiskCacheFlag(FALSE);
    }
    int GetItemType() const override { return ItemType::Image; }
    BOOL CreateThumbnail() override
    {
        if (!BeginCreate())
            return FALSE;
        auto picture = std::make_shared<TImage>();
        picture->Create(40, 30, 24);
        SetThumbnail(std::move(picture));
        return TRUE;
    }
    // A thumbnail of one grey made anew, as when the file changed.
    void Repaint(BYTE grey)
    {
        auto picture = std::make_shared<TImage>();
        picture->Create(40, 30, 24);
        for (LONG y = 0; y < picture->GetHeight(); ++y)
            std::memset(picture->GetLine(y), grey, static_cast<size_t>(picture->GetWidth()) * 3);
        SetThumbnail(std::move(picture));
    }
};

// Lists a few screens of photos at once and hands over further parts when
// told, as the listing of a large folder does, sorting as the folders'
// finders sort.
class PartsFinder final : public WrapCoreFinder {
public:
    static constexpr int kListedAtOnce = 120;
    int StartToFind(HWND window, DataCacheManager* manager) override
    {
        m_window = window;
        m_manager = manager;
        for (int i = 0; i < kListedAtOnce; ++i)
            AddListedItem(Photo("p", i));
        FinishListing();
        return 1;
    }
    // `count` photos named `prefix` and a number from `from`, as one part.
    void Land(const char* prefix, int from, int count)
    {
        Queue(prefix, from, count);
        ::PostMessage(m_window, WM_ITEMS_FOUND, ItemsFound::More, 0);
    }
    // The same part queued only: the caller hands it to the list.
    void Queue(const char* prefix, int from, int count)
    {
        for (int i = from; i < from + count; ++i)
            AddListedItem(Photo(prefix, i));
    }
    // A photo gone from the folder, queued as removed.
    void QueueGone(WrapCore* item) { QueueRemoved(item); }
    BOOL IsRemote() override { return FALSE; }
    BOOL CanAcceptDrop() override { return FALSE; }
    int GetFinderType() override { return 0; }
    BOOL SortAscending(RenderCell** first, RenderCell** last, int mode) override
    {
        return SortCells(first, last, mode, false);
    }
    BOOL SortDescending(RenderCell** last, RenderCell** first, int mode) override
    {
        return SortCells(first, last, mode, true);
    }
    BOOL MergeSorted(RenderCell** first, RenderCell** middle, RenderCell** last, int mode, BOOL descending,
                     size_t* firstMoved) override
    {
        return MergeCells(first, middle, last, mode, descending != FALSE, firstMoved);
    }

private:
    WrapCore* Photo(const char* prefix, int number)
    {
        char path[48];
        std::snprintf(path, sizeof path, "/parts/%s%04d.jpg", prefix, number);
        return new MemoryPhoto(path, m_window, m_manager);
    }
};

class ThumbnailListTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(m_frame.Make(640, 420)); }
    void TearDown() override
    {
        if (m_list && m_list->GetSafeHwnd())
            m_list->DestroyWindow();
        m_list.reset();
        lum::user::PumpUntilIdle();
    }
    void MakePhotos(int count)
    {
        for (int i = 0; i < count; ++i)
            ASSERT_TRUE(browsertest::WriteJpeg(m_folder / ("photo" + std::to_string(i + 1) + ".jpg"), 320, 240,
                                  static_cast<BYTE>(40 + 60 * i)));
    }
    void MakeList(BOOL singleSelection = FALSE)
    {
        m_list = std::make_unique<UIThumbnailListWnd>(RGB(255, 255, 255), FALSE, TRUE);
        m_list->SetCellFactory(std::make_unique<RenderCellFactory>());
        ASSERT_TRUE(m_list->Create(CRect(0, 0, 640, 420), &m_frame, 1, singleSelection));
        lum::user::PumpUntilIdle();
    }
    // Gives the list a parts finder and waits for the first cells it lists at
    // once; false when they never come. The list owns the finder.
    [[nodiscard]] bool ListParts(PartsFinder** finderOut = nullptr)
    {
        auto* finder = new PartsFinder;
        if (finderOut)
            *finderOut = finder;
        m_list->SetWrapCoreFinder(finder);
        return browsertest::PumpUntil([&] { return m_list->Count() == PartsFinder::kListedAtOnce; });
    }
    // Shows the folder and waits for every cell and thumbnail.
    void ShowFolder(int expected)
    {
        m_list->SetWrapCoreFinder(WrapCoreFinderFactoryEx().Create(m_folder.path().c_str()));
        ASSERT_TRUE(browsertest::PumpUntil([&] { return m_list->Count() == expected; }));
        ASSERT_TRUE(browsertest::PumpUntil([&] {
            return std::all_of(m_list->GetCells().begin(), m_list->GetCells().end(),
                               [](RenderCell* cell) { return cell->GetItem() && cell->GetItem()->HasThumbnail(); });
        }));
        browsertest::Settle(300); // a few ticks paint them
    }
    POINT CentreOf(int index) const
    {
        const RECT& rect = *m_list->GetCells()[static_cast<size_t>(index)]->GetHitRect();
        return { (rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2 };
    }
    std::vector<bool> Selection() const
    {
        std::vector<bool> selected;
        for (RenderCell* cell : m_list->GetCells())
            selected.push_back(cell->IsSelected());
        return selected;
    }
    void ClickCell(int index, WPARAM keys = 0) { browsertest::Click(m_list->m_hWnd, CentreOf(index), keys); }

    uitest::PrivateRegistry m_registry;
    TempDir m_folder { "thumbnails" };
    RecordingFrame m_frame { WM_ITEM_PICKED, WM_ITEM_PICKED };
    std::unique_ptr<UIThumbnailListWnd> m_list;
};

TEST_F(ThumbnailListTest, AFolderOfThreePhotosShowsThreeThumbnails)
{
    MakePhotos(3);
    MakeList();
    ShowFolder(3);
    browsertest::SaveShot(m_frame.m_hWnd, "thumbnail-list-three-photos");
    ASSERT_FALSE(m_frame.Entries().empty());
    EXPECT_EQ(m_frame.Entries().back().lParam, 3) << "the parent hears the total";
    // Something other than the white background was painted in each cell.
    lum::user::WindowPixels shot = lum::user::GrabWindowPixels(m_list->m_hWnd);
    for (int i = 0; i < 3; ++i) {
        const POINT centre = CentreOf(i);
        EXPECT_NE(shot.ColorAt(centre.x, centre.y), RGB(255, 255, 255)) << i;
    }
}

// A folder's cell shows pictures of its first photos, which arrive after the
// cell was first drawn; a tick draws only the cells that changed, so their
// arrival must draw the folder's cell again: the window then shows what a
// full repaint shows.
TEST_F(ThumbnailListTest, AFolderCellShowsItsPhotosOnceTheyArrive)
{
    MakePhotos(2);
    for (const char* sub : { "trip", "home" }) {
        std::filesystem::create_directory(m_folder / sub);
        for (int i = 0; i < 3; ++i)
            ASSERT_TRUE(browsertest::WriteJpeg(m_folder / (std::string(sub) + "/p" + std::to_string(i) + ".jpg"), 320, 240,
                                               static_cast<BYTE>(60 + 50 * i)));
    }
    MakeList();
    m_list->SetWrapCoreFinder(WrapCoreFinderFactoryEx().Create(m_folder.path().c_str()));
    ASSERT_TRUE(browsertest::PumpUntil([&] { return m_list->Count() == 4; }));
    ASSERT_TRUE(browsertest::PumpUntil([&] {
        for (RenderCell* cell : m_list->GetCells()) {
            WrapCore* item = cell->GetItem();
            if (auto* folder = dynamic_cast<WrapCoreForFolder*>(item)) {
                if (folder->GetPreviews().Count() == 0)
                    return false;
                for (int i = 0; i < folder->GetPreviews().Count(); ++i)
                    if (!folder->GetPreviews().At(i)->HasThumbnail())
                        return false;
            } else if (!item->HasThumbnail()) {
                return false;
            }
        }
        return true;
    }));
    browsertest::Settle(300); // a few ticks draw what arrived
    const lum::user::WindowPixels shown = lum::user::GrabWindowPixels(m_list->m_hWnd);
    // The same moment drawn whole: the list draws its whole picture when shown.
    m_list->SendMessage(WM_SHOWWINDOW, TRUE, 0);
    m_list->SendMessage(WM_TICK, 0, 0);
    m_list->UpdateWindow();
    const lum::user::WindowPixels full = lum::user::GrabWindowPixels(m_list->m_hWnd);
    ASSERT_EQ(shown.pixels.size(), full.pixels.size());
    EXPECT_TRUE(shown.pixels == full.pixels) << "the folders' cells show their photos";
    browsertest::SaveShot(m_list->m_hWnd, "thumbnail-list-folders");
}

// A photo cut short showed an empty cell, and an empty one was not listed at
// all: both are listed with the picture of a file that cannot be read (the
// one cut off where its picture data begins has nothing of it to show). A
// FIFO named like a photo is no file and is not listed (nor waited on).
TEST_F(ThumbnailListTest, PhotosThatCannotBeReadAreListedWithThePictureOfSuchAFile)
{
    MakePhotos(1);
    const std::string whole = TempDir::Read(m_folder / "photo1.jpg");
    const std::vector<BYTE> bytes(whole.begin(), whole.end());
    TempDir::Write(m_folder / "cut.jpg", whole.substr(0, lum::test::PictureDataStart(bytes)));
    TempDir::Write(m_folder / "empty.jpg", "");
    TempDir::Write(m_folder / "notes.txt", "no picture by its name either");
    ASSERT_TRUE(lum::test::MakeFifo(m_folder / "fifo.jpg"));
    lum::test::FifoWatch watch({ m_folder / "fifo.jpg" });
    MakeList();
    ShowFolder(3);
    browsertest::SaveShot(m_frame.m_hWnd, "thumbnail-list-unreadable-photos");
    std::vector<std::string> names;
    for (RenderCell* cell : m_list->GetCells())
        names.push_back(cell->GetItem()->GetName());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string> { "cut.jpg", "empty.jpg", "photo1.jpg" }));
    EXPECT_FALSE(watch.Waited());

    // Each cell's picture is painted: the photo, or the picture of a file
    // that cannot be read (the same for both of those).
    lum::user::WindowPixels shot = lum::user::GrabWindowPixels(m_list->m_hWnd);
    std::vector<std::vector<COLORREF>> pictures;
    for (RenderCell* cell : m_list->GetCells()) {
        SCOPED_TRACE(cell->GetItem()->GetName());
        const RECT& picture = *cell->GetHitRect();
        std::vector<COLORREF> pixels;
        int painted = 0;
        for (LONG y = picture.top; y < picture.bottom; ++y)
            for (LONG x = picture.left; x < picture.right; ++x) {
                pixels.push_back(shot.ColorAt(x, y));
                painted += pixels.back() != RGB(255, 255, 255);
            }
        EXPECT_GT(painted, 200);
        if (std::string(cell->GetItem()->GetName()) != "photo1.jpg")
            pictures.push_back(pixels);
    }
    ASSERT_EQ(pictures.size(), 2u);
    EXPECT_EQ(pictures[0], pictures[1]);
}

TEST_F(ThumbnailListTest, ShiftClickWithoutAnAnchorSelectsFromTheFirstCell)
{
    MakePhotos(4);
    MakeList();
    ShowFolder(4);
    ClickCell(2, MK_SHIFT);
    EXPECT_EQ(Selection(), (std::vector<bool> { true, true, true, false }));
    ClickCell(3, MK_SHIFT);
    EXPECT_EQ(Selection(), (std::vector<bool> { true, true, true, true })) << "the anchor stays at the first cell";
    ASSERT_FALSE(m_frame.Entries().empty());
    EXPECT_EQ(m_frame.Entries().back().wParam, 4u);
    EXPECT_EQ(m_frame.Entries().back().lParam, 4);
}

TEST_F(ThumbnailListTest, CtrlClickTogglesAtButtonUp)
{
    MakePhotos(3);
    MakeList();
    ShowFolder(3);
    ClickCell(0);
    EXPECT_EQ(Selection(), (std::vector<bool> { true, false, false }));
    browsertest::Press(m_list->m_hWnd, CentreOf(2), MK_CONTROL);
    EXPECT_EQ(Selection(), (std::vector<bool> { true, false, false })) << "nothing changes at button-down";
    browsertest::Release(m_list->m_hWnd, CentreOf(2), MK_CONTROL);
    EXPECT_EQ(Selection(), (std::vector<bool> { true, false, true }));
    ClickCell(0, MK_CONTROL);
    EXPECT_EQ(Selection(), (std::vector<bool> { false, false, true })) << "Ctrl-click on a selected cell deselects it";
    // A plain click on a selected cell of a multiple selection keeps it until
    // button-up, then leaves only that cell.
    ClickCell(0, MK_CONTROL);
    browsertest::Press(m_list->m_hWnd, CentreOf(2));
    EXPECT_EQ(Selection(), (std::vector<bool> { true, false, true }));
    browsertest::Release(m_list->m_hWnd, CentreOf(2));
    EXPECT_EQ(Selection(), (std::vector<bool> { false, false, true }));
}

TEST_F(ThumbnailListTest, ARubberBandOverACellAndBackRestoresIt)
{
    MakePhotos(3);
    MakeList();
    ShowFolder(3);
    ClickCell(1);
    const RECT& first = *m_list->GetCells()[0]->GetItemRect();
    const RECT& second = *m_list->GetCells()[1]->GetHitRect();
    // From the margin left of the first cell, below the cells.
    const POINT start { 3, first.bottom + 40 };
    lum::user::InjectMouse(WM_MOUSEMOVE, browsertest::ToScreen(m_list->m_hWnd, start));
    lum::user::InjectMouse(WM_LBUTTONDOWN, browsertest::ToScreen(m_list->m_hWnd, start), MK_CONTROL | MK_LBUTTON);
    lum::user::PumpUntilIdle();
    const POINT over { (second.left + second.right) / 2, (second.top + second.bottom) / 2 };
    lum::user::InjectMouse(WM_MOUSEMOVE, browsertest::ToScreen(m_list->m_hWnd, over), MK_CONTROL | MK_LBUTTON);
    lum::user::PumpUntilIdle();
    EXPECT_EQ(Selection(), (std::vector<bool> { true, false, false })) << "the band toggles what it covers";
    browsertest::Settle(200);
    browsertest::SaveShot(m_frame.m_hWnd, "thumbnail-list-rubber-band");
    lum::user::InjectMouse(WM_MOUSEMOVE, browsertest::ToScreen(m_list->m_hWnd, { 3, first.bottom + 30 }),
                           MK_CONTROL | MK_LBUTTON);
    lum::user::PumpUntilIdle();
    EXPECT_EQ(Selection(), (std::vector<bool> { false, true, false })) << "leaving a cell restores it";
    browsertest::Release(m_list->m_hWnd, { 3, first.bottom + 30 }, MK_CONTROL);
    EXPECT_EQ(Selection(), (std::vector<bool> { false, true, false }));
}

// Another loop (a menu's) took the release of a press on the list: the next
// move, made without a button, ends the press instead of going on with it.
TEST_F(ThumbnailListTest, APressWhoseReleaseNeverCameEndsAtTheNextMoveWithoutAButton)
{
    MakePhotos(3);
    MakeList();
    ShowFolder(3);
    const RECT& first = *m_list->GetCells()[0]->GetItemRect();
    const POINT start = browsertest::ToScreen(m_list->m_hWnd, { 3, first.bottom + 40 });
    lum::user::InjectMouse(WM_MOUSEMOVE, start);
    lum::user::InjectMouse(WM_LBUTTONDOWN, start);
    lum::user::PumpUntilIdle();
    ASSERT_EQ(GetCapture(), m_list->m_hWnd);
    lum::user::InjectMouse(WM_LBUTTONUP, start);
    MSG taken {};
    ASSERT_TRUE(PeekMessage(&taken, nullptr, WM_LBUTTONUP, WM_LBUTTONUP, PM_REMOVE));
    // Over the first cell, the button up all the way.
    lum::user::InjectMouse(WM_MOUSEMOVE, browsertest::ToScreen(m_list->m_hWnd, CentreOf(0)));
    lum::user::PumpUntilIdle();
    EXPECT_EQ(Selection(), (std::vector<bool> { false, false, false })) << "no band selects with the button up";
    EXPECT_NE(GetCapture(), m_list->m_hWnd) << "the list lets the mouse go";
}

TEST_F(ThumbnailListTest, ViewSettingsAreReadAtCreationAndWrittenAtDestruction)
{
    MakeList();
    EXPECT_EQ(m_list->GetSortMode(), 1) << "without a stored value the constructor's mode stays";
    m_list->DestroyWindow();
    m_list.reset();

    // The scene and group of the browser name the values.
    BrowseSceneManager manager;
    RegKey key(RegKey::UserProgramVersion, UIThumbnailListWnd::kSettingsSubkey);
    m_list = std::make_unique<UIThumbnailListWnd>(RGB(255, 255, 255), FALSE, TRUE);
    m_list->SetSortMode(6);
    ASSERT_TRUE(m_list->Create(CRect(0, 0, 300, 300), &m_frame, 1, FALSE));
    EXPECT_EQ(m_list->GetSettingsPrefix(), "BROWSE_FILES - BROWSE");
    EXPECT_EQ(m_list->GetSortMode(), 6) << "sort mode 6 when the registry holds none";
    m_list->SetDisplayMode(2);
    m_list->SetSortDescending(TRUE);
    m_list->DestroyWindow();
    m_list.reset();
    DWORD mode = 0, sort = 0, descending = 0;
    ASSERT_TRUE(key.GetDWORD("BROWSE_FILES - BROWSE - DisplayMode", &mode));
    ASSERT_TRUE(key.GetDWORD("BROWSE_FILES - BROWSE - SortMode", &sort));
    ASSERT_TRUE(key.GetDWORD("BROWSE_FILES - BROWSE - SortDescending", &descending));
    EXPECT_EQ(mode, 2u);
    EXPECT_EQ(sort, 6u);
    EXPECT_EQ(descending, 1u);

    key.SetDWORD("BROWSE_FILES - BROWSE - SortMode", 3);
    m_list = std::make_unique<UIThumbnailListWnd>(RGB(255, 255, 255), FALSE, TRUE);
    m_list->SetSortMode(6);
    ASSERT_TRUE(m_list->Create(CRect(0, 0, 300, 300), &m_frame, 1, FALSE));
    EXPECT_EQ(m_list->GetSortMode(), 3);
    EXPECT_EQ(m_list->GetDisplayMode(), 2);
    EXPECT_TRUE(m_list->IsSortDescending());
}

// Stored modes the list does not have (a damaged or hand-edited settings file)
// leave the modes as they were, as a missing value does.
TEST_F(ThumbnailListTest, StoredModesTheListDoesNotHaveAreIgnored)
{
    BrowseSceneManager manager;
    RegKey key(RegKey::UserProgramVersion, UIThumbnailListWnd::kSettingsSubkey);
    const struct {
        DWORD display, sort;
    } cases[] = { { 4, 0 }, { 0xFFFFFFFF, 7 }, { 0x7FFFFFFF, 0xFFFFFFFF } };
    for (const auto& c : cases) {
        ASSERT_TRUE(key.SetDWORD("BROWSE_FILES - BROWSE - DisplayMode", c.display));
        ASSERT_TRUE(key.SetDWORD("BROWSE_FILES - BROWSE - SortMode", c.sort));
        m_list = std::make_unique<UIThumbnailListWnd>(RGB(255, 255, 255), FALSE, TRUE);
        m_list->SetSortMode(6);
        ASSERT_TRUE(m_list->Create(CRect(0, 0, 300, 300), &m_frame, 1, FALSE));
        EXPECT_EQ(m_list->GetDisplayMode(), 0) << c.display;
        EXPECT_EQ(m_list->GetSortMode(), 6) << c.sort;
        m_list->DestroyWindow();
        m_list.reset();
    }
    ASSERT_TRUE(key.SetDWORD("BROWSE_FILES - BROWSE - DisplayMode", 3));
    ASSERT_TRUE(key.SetDWORD("BROWSE_FILES - BROWSE - SortMode", 1));
    m_list = std::make_unique<UIThumbnailListWnd>(RGB(255, 255, 255), FALSE, TRUE);
    m_list->SetSortMode(6);
    ASSERT_TRUE(m_list->Create(CRect(0, 0, 300, 300), &m_frame, 1, FALSE));
    EXPECT_EQ(m_list->GetDisplayMode(), 3) << "the ends of the ranges are modes";
    EXPECT_EQ(m_list->GetSortMode(), 1);
}

TEST_F(ThumbnailListTest, CellSizesFollowTheDisplayMode)
{
    const SIZE natural { 100, 80 };
    const struct {
        int mode;
        SIZE size;
    } cases[] = { { 0, { 100, 80 } }, { 1, { 150, 120 } }, { 2, { 300, 240 } }, { 3, { 487, 40 } }, { 7, { 100, 80 } } };
    for (const auto& c : cases) {
        const SIZE size = UIThumbnailListWnd::CalcCellSize(natural, c.mode, 487);
        EXPECT_EQ(size.cx, c.size.cx) << c.mode;
        EXPECT_EQ(size.cy, c.size.cy) << c.mode;
    }
}

TEST_F(ThumbnailListTest, ANarrowWindowStillLaysOutOneColumn)
{
    MakePhotos(2);
    MakeList();
    m_list->MoveWindow(0, 0, 40, 400);
    ShowFolder(2);
    const RECT& first = *m_list->GetCells()[0]->GetItemRect();
    const RECT& second = *m_list->GetCells()[1]->GetItemRect();
    EXPECT_EQ(first.left, second.left);
    EXPECT_EQ(second.top, first.bottom);
}

// With the glide on (the default), a maximised window showed its cells
// sliding across the list for a second before they stood still: a size change
// puts them in place at once, while other layout changes still glide.
TEST_F(ThumbnailListTest, ASizeChangePlacesTheCellsAtOnceWhereOtherChangesGlide)
{
    BrowseSceneManager manager;
    MakePhotos(6);
    MakeList();
    ASSERT_EQ(m_list->GetMoveStrategy()->Tag(), MoveStrategyNorm::kTag);
    m_list->MoveWindow(0, 0, 260, 420);
    ShowFolder(6);
    const auto settled = [&] {
        return std::all_of(m_list->GetCells().begin(), m_list->GetCells().end(), [](RenderCell* cell) {
            return EqualRect(cell->GetItemRect(), &cell->GetCurrentRect()) != FALSE;
        });
    };
    ASSERT_TRUE(browsertest::PumpUntil(settled));
    const LONG narrowTop = m_list->GetCells()[5]->GetItemRect()->top;

    m_list->MoveWindow(0, 0, 640, 420);
    EXPECT_LT(m_list->GetCells()[5]->GetItemRect()->top, narrowTop) << "the wider list has fewer rows";
    EXPECT_TRUE(settled()) << "every cell stands in its new place before any tick";
    browsertest::Settle(100);
    lum::user::WindowPixels shot = lum::user::GrabWindowPixels(m_list->m_hWnd);
    for (int i = 0; i < 6; ++i) {
        const POINT centre = CentreOf(i);
        EXPECT_NE(shot.ColorAt(centre.x, centre.y), RGB(255, 255, 255)) << "cell " << i << " painted in its place";
    }

    m_list->SetDisplayMode(1);
    EXPECT_FALSE(settled()) << "a new cell size glides";
    EXPECT_TRUE(browsertest::PumpUntil(settled));
}

TEST_F(ThumbnailListTest, CopyPutsBothPathsOnTheClipboardWithTheCopyEffect)
{
    MakePhotos(3);
    MakeList();
    ShowFolder(3);
    ClickCell(0);
    ClickCell(2, MK_CONTROL);
    ASSERT_TRUE(m_list->CopyToClipboard(FALSE));
    ASSERT_TRUE(OpenClipboard(m_frame.m_hWnd));
    HGLOBAL drop = static_cast<HGLOBAL>(GetClipboardData(CF_HDROP));
    ASSERT_NE(drop, nullptr);
    std::vector<std::string> names;
    const UINT count = DragQueryFile(static_cast<HDROP>(drop), 0xFFFFFFFF, nullptr, 0);
    for (UINT i = 0; i < count; ++i) {
        char name[MAX_PATH] {};
        DragQueryFile(static_cast<HDROP>(drop), i, name, sizeof name);
        names.emplace_back(name);
    }
    HGLOBAL effect = static_cast<HGLOBAL>(GetClipboardData(RegisterClipboardFormat("Preferred DropEffect")));
    ASSERT_NE(effect, nullptr);
    const DWORD value = *static_cast<DWORD*>(GlobalLock(effect));
    GlobalUnlock(effect);
    CloseClipboard();
    EXPECT_EQ(names, (std::vector<std::string> { m_folder / "photo1.jpg", m_folder / "photo3.jpg" }));
    EXPECT_EQ(value, static_cast<DWORD>(DROPEFFECT_COPY));

    ASSERT_TRUE(m_list->CopyToClipboard(TRUE));
    ASSERT_TRUE(OpenClipboard(m_frame.m_hWnd));
    effect = static_cast<HGLOBAL>(GetClipboardData(RegisterClipboardFormat("Preferred DropEffect")));
    ASSERT_NE(effect, nullptr);
    EXPECT_EQ(*static_cast<DWORD*>(GlobalLock(effect)), static_cast<DWORD>(DROPEFFECT_MOVE));
    GlobalUnlock(effect);
    CloseClipboard();

    // An empty selection empties the clipboard, and the clipboard is left closed.
    m_list->SelectNone();
    EXPECT_FALSE(m_list->CopyToClipboard(FALSE));
    ASSERT_TRUE(OpenClipboard(m_frame.m_hWnd));
    EXPECT_EQ(GetClipboardData(CF_HDROP), nullptr);
    CloseClipboard();
}

TEST_F(ThumbnailListTest, AFileWrittenIntoTheShownFolderAppears)
{
    MakePhotos(1);
    MakeList();
    ShowFolder(1);
    ASSERT_TRUE(browsertest::WriteJpeg(m_folder / "later.jpg", 320, 240, 200));
    // What the folder watcher posts when the folder changes.
    m_list->PostMessage(WM_ITEMS_FOUND, 0, 0);
    EXPECT_TRUE(browsertest::PumpUntil([&] { return m_list->Count() == 2; }, 3000));
}

// The browse window asks whether the view holds a file for every slice of a
// listing and every command a menu shows; it gathered every available file
// for it, a look at the disk for each cell. The answer must still be the
// one GetAllFiles gives: a photo whose file went is no file, a folder is
// none, and one file anywhere is enough.
TEST_F(ThumbnailListTest, WhetherTheViewHoldsAFileIsWhatItsFilesSay)
{
    MakePhotos(3);
    std::filesystem::create_directory(m_folder / "albums");
    MakeList();
    m_list->SetWrapCoreFinder(WrapCoreFinderFactoryEx().Create(m_folder.path().c_str()));
    ASSERT_TRUE(browsertest::PumpUntil([&] { return m_list->Count() == 4; }));
    auto files = [&] {
        WrapCoreList all;
        EXPECT_TRUE(m_list->GetAllFiles(&all));
        return all.Count();
    };
    EXPECT_EQ(files(), 3);
    EXPECT_TRUE(m_list->HasAvailableFile());
    // The files go one by one behind the list's back: the cells stay.
    for (int i = 1; i <= 3; ++i) {
        std::filesystem::remove(m_folder / ("photo" + std::to_string(i) + ".jpg"));
        ASSERT_EQ(m_list->Count(), 4);
        EXPECT_EQ(m_list->HasAvailableFile(), files() > 0) << "with " << i << " of the files gone";
    }
    EXPECT_FALSE(m_list->HasAvailableFile()) << "the folder alone is no file";
}

// Scrolled by the wheel to the end, the list draws the cells that came into
// view with their own photos, not the picture it showed before.
TEST_F(ThumbnailListTest, TheWheelScrollsTheCellsIntoViewWithTheirPhotos)
{
    constexpr int kCount = 60;
    for (int i = 0; i < kCount; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "p%02d.jpg", i);
        ASSERT_TRUE(browsertest::WriteJpeg(m_folder / name, 96, 96, i < kCount / 2 ? 30 : 230));
    }
    MakeList();
    m_list->SetWrapCoreFinder(WrapCoreFinderFactoryEx().Create(m_folder.path().c_str()));
    ASSERT_TRUE(browsertest::PumpUntil([&] { return m_list->Count() == kCount; }));
    browsertest::Settle(300);
    CRect client;
    m_list->GetClientRect(&client);
    ASSERT_GT(m_list->GetTotalSize().cy, client.Height() * 2) << "the photos fill more than two screens";
    ClickCell(0);
    // The pointer rests beside the cells: no cell it is over changes its look.
    POINT beside { client.right - 3, client.top + 3 };
    m_list->ClientToScreen(&beside);
    lum::user::InjectMouse(WM_MOUSEMOVE, beside);
    lum::user::PumpUntilIdle();
    for (int notch = 0; notch < 20; ++notch) {
        lum::user::InjectWheel(beside, -WHEEL_DELTA);
        lum::user::PumpUntilIdle();
    }
    const CPoint scroll = m_list->GetScrollPosition();
    ASSERT_GT(scroll.y, 0);
    // The cells wholly in view, and where their pictures' middles are now.
    std::vector<std::pair<POINT, BYTE>> shown;
    std::vector<RenderCell*> cells;
    for (size_t i = 0; i < m_list->GetCells().size(); ++i) {
        RenderCell* cell = m_list->GetCells()[i];
        RECT rect = *cell->GetHitRect();
        OffsetRect(&rect, -scroll.x, -scroll.y);
        if (rect.top >= 0 && rect.bottom <= client.bottom) {
            shown.push_back({ POINT { (rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2 },
                              static_cast<BYTE>(i < kCount / 2 ? 30 : 230) });
            cells.push_back(cell);
        }
    }
    ASSERT_FALSE(shown.empty());
    ASSERT_TRUE(browsertest::PumpUntil([&] {
        return std::all_of(cells.begin(), cells.end(), [](RenderCell* cell) { return cell->GetItem()->HasThumbnail(); });
    })) << "the cells that came into view asked for their thumbnails";
    browsertest::Settle(300);
    browsertest::SaveShot(m_frame.m_hWnd, "thumbnail-list-scrolled-to-the-end");
    lum::user::WindowPixels shot = lum::user::GrabWindowPixels(m_list->m_hWnd);
    for (const auto& [point, shade] : shown)
        EXPECT_NEAR(GetBValue(shot.ColorAt(point.x, point.y)), shade, 40) << point.x << "," << point.y;
}

// The thumbnails of the cells in view are made in reading order: the top
// row, where the eye goes first, before the rows below it.
TEST_F(ThumbnailListTest, TheCellsInViewAskForTheirThumbnailsInReadingOrder)
{
    constexpr int kCount = 40;
    ASSERT_TRUE(browsertest::WriteJpeg(m_folder / "r00.jpg", 32, 24, 90));
    for (int i = 1; i < kCount; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "r%02d.jpg", i);
        std::filesystem::copy_file(m_folder / "r00.jpg", m_folder / name);
    }
    MakeList();
    CRect client;
    m_list->GetClientRect(&client);
    RenderThreadSuspender hold;
    m_list->SetWrapCoreFinder(WrapCoreFinderFactoryEx().Create(m_folder.path().c_str()));
    ASSERT_TRUE(browsertest::PumpUntil([&] { return m_list->Count() == kCount; }));
    browsertest::Settle(300); // the cells slide to their places and ask for their thumbnails
    ASSERT_GT(m_list->GetTotalSize().cy, client.Height());
    // A scroll raises the thumbnails the cells in view wait for.
    m_list->ScrollToPosition(0, 1);
    m_list->ScrollToPosition(0, 0);
    lum::user::PumpUntilIdle();
    std::vector<const WrapCore*> inView;
    for (RenderCell* cell : m_list->GetCells()) {
        RECT meet;
        if (IntersectRect(&meet, &cell->GetCurrentRect(), &client))
            inView.push_back(cell->GetItem());
    }
    ASSERT_GE(inView.size(), 4u);
    std::vector<const WrapCore*> queued;
    for (const RenderScheduler::QueuedCommand& command : GetDataCacheManager()->GetScheduler().GetMainQueue())
        queued.push_back(command.item);
    ASSERT_GE(queued.size(), inView.size());
    queued.resize(inView.size());
    EXPECT_EQ(queued, inView) << "the queue's front holds the cells in view, the top left first";
}

// A folder too large to list at once arrives in parts: the cells end in
// name order, each once, and a path to select that comes in a later part is
// selected all the same.
TEST_F(ThumbnailListTest, ALargeFolderArrivesInPartsInOrderWithItsSelection)
{
    const int count = static_cast<int>(WrapCoreFinderFolder::kListedAtOnce) + 60;
    ASSERT_TRUE(browsertest::WriteJpeg(m_folder / "p000.jpg", 16, 12, 90));
    for (int i = 1; i < count; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "p%03d.jpg", i);
        std::filesystem::copy_file(m_folder / "p000.jpg", m_folder / name);
    }
    const std::string late = m_folder / "p250.jpg";
    MakeList();
    WrapCoreFinder* finder = WrapCoreFinderFactoryEx().Create(m_folder.path().c_str());
    const std::vector<std::string> select { late };
    finder->SetSelectPaths(&select);
    m_list->SetWrapCoreFinder(finder);
    ASSERT_TRUE(browsertest::PumpUntil([&] { return !finder->IsFinding(); }, 30000));
    browsertest::Settle(200);
    ASSERT_EQ(m_list->Count(), count);
    std::vector<std::string> names;
    std::vector<std::string> selected;
    for (RenderCell* cell : m_list->GetCells()) {
        names.push_back(GetFileNamePtr(cell->GetPath()));
        if (cell->IsSelected())
            selected.push_back(cell->GetPath());
    }
    EXPECT_TRUE(std::is_sorted(names.begin(), names.end()));
    EXPECT_EQ(std::adjacent_find(names.begin(), names.end()), names.end()) << "no cell twice";
    EXPECT_EQ(selected, select);
    ASSERT_NE(finder->GetSelectPaths(), nullptr);
    EXPECT_TRUE(finder->GetSelectPaths()->empty()) << "cleared once the listing ended";
}

// The rest of a large folder came to the list as one part, whose cells were
// all made in one message: a scroll meanwhile waited for all of them. A part
// is taken in slices, the user's input is handled between them, and the
// cells still all come, in order.
TEST_F(ThumbnailListTest, ALargePartComesInSlicesWithInputBetweenThem)
{
    const int count = static_cast<int>(WrapCoreFinderFolder::kListedAtOnce) + 3 * 500 + 100;
    ASSERT_TRUE(browsertest::WriteJpeg(m_folder / "s0000.jpg", 16, 12, 90));
    for (int i = 1; i < count; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "s%04d.jpg", i);
        std::filesystem::copy_file(m_folder / "s0000.jpg", m_folder / name);
    }
    MakeList();
    WrapCoreFinder* finder = WrapCoreFinderFactoryEx().Create(m_folder.path().c_str());
    m_list->SetWrapCoreFinder(finder);
    int largestStep = 0;
    int countAtInput = -1;
    bool inputSent = false;
    const POINT inside = browsertest::ToScreen(m_list->m_hWnd, POINT { 20, 20 });
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (m_list->Count() < count && std::chrono::steady_clock::now() < deadline) {
        MSG msg;
        if (!PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
            MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
            continue;
        }
        if (msg.message == WM_MOUSEMOVE && countAtInput < 0)
            countAtInput = m_list->Count();
        const int before = m_list->Count();
        TranslateMessage(&msg);
        DispatchMessage(&msg);
        largestStep = std::max(largestStep, m_list->Count() - before);
        // A slice taken with more of its part waiting: the user moves the mouse.
        if (!inputSent && m_list->Count() > before && finder->HasFound()) {
            lum::user::InjectMouse(WM_MOUSEMOVE, inside);
            inputSent = true;
        }
    }
    ASSERT_EQ(m_list->Count(), count);
    EXPECT_LE(largestStep, 500) << "cells made in one message";
    ASSERT_TRUE(inputSent) << "the part came in slices";
    EXPECT_GE(countAtInput, 0);
    EXPECT_LT(countAtInput, count) << "the mouse was handled before the part's rest";
    std::vector<std::string> names;
    for (RenderCell* cell : m_list->GetCells())
        names.push_back(GetFileNamePtr(cell->GetPath()));
    EXPECT_TRUE(std::is_sorted(names.begin(), names.end()));
    EXPECT_EQ(std::adjacent_find(names.begin(), names.end()), names.end()) << "no cell twice";
}

// While a long listing goes on, nearly every part lands below the view. The
// list drew its whole picture again and painted the window for each part
// all the same (a scroll meanwhile waited for that), though only the scroll
// bar changed. Such parts leave the picture alone; a part that lands among
// the cells in view shows (the cells it moves are drawn again).
TEST_F(ThumbnailListTest, PartsLandingBelowTheViewLeaveThePictureAlone)
{
    MakeList();
    auto* finder = new PartsFinder;
    m_list->SetWrapCoreFinder(finder);
    // The cells in view with their thumbnails (those below ask for none).
    ASSERT_TRUE(browsertest::PumpUntil([&] {
        CRect view;
        m_list->GetClientRect(&view);
        return m_list->Count() == PartsFinder::kListedAtOnce
            && std::all_of(m_list->GetCells().begin(), m_list->GetCells().end(), [&](RenderCell* cell) {
                   return cell->GetItemRect()->top >= view.bottom || cell->GetItem()->HasThumbnail();
               });
    }));
    browsertest::Settle(300);
    CRect client;
    m_list->GetClientRect(&client);
    ASSERT_GT(m_list->GetTotalSize().cy, 2 * client.Height()) << "the first part fills the view";

    // A mark in the back buffer, in the corner of the first cell: drawing
    // that cell's place again clears it.
    TImage& canvas = GetWhiteCanvasImage();
    const RECT& first = m_list->GetCells().front()->GetCurrentRect();
    const POINT mark { first.left + 1, first.top + 1 };
    BYTE* pixel = canvas.GetLine(mark.y) + mark.x * (canvas.GetBitCount() / 8);
    const BYTE marked[3] = { 1, 2, 3 };
    std::memcpy(pixel, marked, sizeof marked);
    auto stillMarked = [&] { return std::memcmp(pixel, marked, sizeof marked) == 0; };
    const LONG height = m_list->GetTotalSize().cy;

    for (int part = 0; part < 3; ++part) {
        finder->Land("p", PartsFinder::kListedAtOnce + 100 * part, 100);
        browsertest::Settle(150); // a few ticks
    }
    ASSERT_EQ(m_list->Count(), PartsFinder::kListedAtOnce + 300);
    EXPECT_GT(m_list->GetTotalSize().cy, height) << "the scroll range grew";
    EXPECT_EQ(m_list->GetScrollPosition(), CPoint(0, 0));
    EXPECT_TRUE(stillMarked()) << "the picture was drawn again";

    finder->Land("a", 0, 2);
    EXPECT_TRUE(browsertest::PumpUntil([&] { return !stillMarked(); })) << "a part in view is drawn";
    EXPECT_STREQ(GetFileNamePtr(m_list->GetCells().front()->GetPath()), "a0000.jpg");
}

// Every part of a listing tells the parent how many cells are selected, and
// the browse window reads the selection again for it: both passed over every
// cell (100,000 in a large folder) for each part. The list keeps the count
// and a stamp of the selection's changes as its cells change; what it tells
// and hands out is what its cells say, through clicks, Select All, parts
// landing and selected photos gone, and the stamp moves only with the
// selection.
TEST_F(ThumbnailListTest, TheSelectionToldForEachPartIsTheCellsSelectedAndItsStampMovesWithIt)
{
    MakeList();
    PartsFinder* finder = nullptr;
    ASSERT_TRUE(ListParts(&finder));
    browsertest::Settle(100);
    auto selectedCells = [&] {
        std::vector<std::string> paths;
        for (RenderCell* cell : m_list->GetCells())
            if (cell->IsSelected())
                paths.push_back(cell->GetPath());
        return paths;
    };
    auto visited = [&](int most) {
        std::vector<std::string> paths;
        const int count = m_list->VisitSelection([&](WrapCore* item) {
            paths.push_back(item->GetPath());
            return static_cast<int>(paths.size()) < most;
        });
        EXPECT_EQ(count, static_cast<int>(selectedCells().size()));
        return paths;
    };
    // The last notice agrees with the cells.
    auto told = [&](const char* step) {
        SCOPED_TRACE(step);
        const auto& entries = m_frame.Entries();
        ASSERT_FALSE(entries.empty());
        EXPECT_EQ(entries.back().wParam, selectedCells().size());
        EXPECT_EQ(entries.back().lParam, m_list->GetCells().size());
        EXPECT_EQ(m_list->SelectedCount(), static_cast<int>(selectedCells().size()));
        EXPECT_EQ(visited(INT_MAX), selectedCells());
        WrapCoreList all;
        m_list->GetSelectedAll(&all);
        EXPECT_EQ(all.Count(), static_cast<int>(selectedCells().size()));
    };

    unsigned long long stamp = m_list->SelectionStamp();
    ClickCell(3);
    ClickCell(5, MK_CONTROL);
    told("a click and a Ctrl+click");
    ASSERT_EQ(selectedCells().size(), 2u);
    EXPECT_NE(m_list->SelectionStamp(), stamp);
    EXPECT_EQ(visited(1), std::vector<std::string> { selectedCells().front() }) << "the visit ends when told";

    stamp = m_list->SelectionStamp();
    finder->Land("q", 0, 40);
    ASSERT_TRUE(browsertest::PumpUntil([&] { return m_list->Count() == PartsFinder::kListedAtOnce + 40; }));
    told("a part landing");
    EXPECT_EQ(m_list->SelectionStamp(), stamp) << "the selection did not change";

    // A selected photo and an unselected one gone.
    WrapCore* selectedGone = nullptr;
    WrapCore* otherGone = nullptr;
    for (RenderCell* cell : m_list->GetCells())
        (cell->IsSelected() ? selectedGone : otherGone) = cell->GetItem();
    finder->QueueGone(otherGone);
    m_list->SendMessage(WM_ITEMS_FOUND, ItemsFound::More, 0);
    told("an unselected photo gone");
    EXPECT_EQ(m_list->SelectionStamp(), stamp);
    finder->QueueGone(selectedGone);
    m_list->SendMessage(WM_ITEMS_FOUND, ItemsFound::More, 0);
    told("a selected photo gone");
    EXPECT_EQ(selectedCells().size(), 1u);
    EXPECT_NE(m_list->SelectionStamp(), stamp);

    ClickCell(0);
    ASSERT_EQ(::GetFocus(), m_list->m_hWnd);
    lum::user::InjectKey(VK_CONTROL, true);
    lum::user::InjectKey('A', true);
    lum::user::InjectKey('A', false);
    lum::user::InjectKey(VK_CONTROL, false);
    lum::user::PumpUntilIdle();
    told("Ctrl+A");
    EXPECT_EQ(selectedCells().size(), m_list->GetCells().size());
    finder->Land("r", 0, 30);
    ASSERT_TRUE(browsertest::PumpUntil([&] { return m_list->Count() == PartsFinder::kListedAtOnce + 40 - 2 + 30; }));
    told("a part landing after Select All");
    EXPECT_EQ(selectedCells().size(), m_list->GetCells().size() - 30);
    m_list->SelectNone();
    told("Select None");
    EXPECT_TRUE(selectedCells().empty());
}

// A large folder sorted by size, largest first, while the user works in it:
// its later parts land all over the order, before the cells in view too.
// Each part is merged into the cells: at the end they stand as one sort of
// all of them would, the cell the user clicked is still the one selected,
// and the cell at the top of the view is still there, as high as it was.
TEST_F(ThumbnailListTest, PartsOfALargeFolderMergeInOrderAndKeepTheSelectionAndTheTopCell)
{
    constexpr int kCount = 6000;
    ASSERT_TRUE(browsertest::WriteJpeg(m_folder / "q0000.jpg", 16, 12, 90));
    const std::string jpeg = TempDir::Read(m_folder / "q0000.jpg");
    for (int i = 0; i < kCount; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "q%04d.jpg", i);
        // Bytes after the picture: 97 sizes, each shared by many photos.
        TempDir::Write(m_folder / name, jpeg + std::string(static_cast<size_t>((i * 37) % 97), '\0'));
    }
    MakeList();
    m_list->SetSortMode(SortMode::FileSize);
    m_list->SetSortDescending(TRUE);
    WrapCoreFinder* finder = WrapCoreFinderFactoryEx().Create(m_folder.path().c_str());
    m_list->SetWrapCoreFinder(finder);
    ASSERT_TRUE(browsertest::PumpUntil(
        [&] { return m_list->Count() >= static_cast<int>(WrapCoreFinderFolder::kListedAtOnce); }));

    // Down a few notches, and a click on a cell in view.
    CRect client;
    m_list->GetClientRect(&client);
    m_list->SetFocus();
    lum::user::InjectWheel(browsertest::ToScreen(m_list->m_hWnd, client.CenterPoint()), -3 * WHEEL_DELTA);
    lum::user::PumpUntilIdle();
    CPoint scroll = m_list->GetScrollPosition();
    ASSERT_GT(scroll.y, 0);
    // The picture of a cell about the middle of the view.
    POINT inView {};
    for (RenderCell* cell : m_list->GetCells()) {
        const RECT& picture = *cell->GetHitRect();
        inView = POINT { (picture.left + picture.right) / 2 - scroll.x, (picture.top + picture.bottom) / 2 - scroll.y };
        if (inView.y > client.Height() / 2 && inView.x > client.Width() / 3)
            break;
    }
    browsertest::Click(m_list->m_hWnd, inView);
    scroll = m_list->GetScrollPosition();
    RenderCell* clicked = nullptr;
    RenderCell* top = nullptr;
    size_t topIndex = 0;
    for (size_t i = 0; i < m_list->GetCells().size(); ++i) {
        RenderCell* cell = m_list->GetCells()[i];
        if (cell->IsSelected())
            clicked = cell;
        if (!top && cell->GetItemRect()->bottom > scroll.y) {
            top = cell;
            topIndex = i;
        }
    }
    ASSERT_NE(clicked, nullptr);
    ASSERT_NE(top, nullptr);
    const std::string clickedPath = clicked->GetPath();
    const std::string topPath = top->GetPath();
    const LONG topOffset = top->GetItemRect()->top - scroll.y;
    ASSERT_TRUE(finder->IsFinding()) << "the folder was listed before the user acted: the parts must come after";

    ASSERT_TRUE(browsertest::PumpUntil([&] { return !finder->IsFinding(); }, 60000));
    browsertest::Settle(200);
    ASSERT_EQ(m_list->Count(), kCount);
    std::vector<RenderCell*> once = m_list->GetCells();
    ASSERT_TRUE(SortCells(once.data(), once.data() + once.size(), SortMode::FileSize, true));
    EXPECT_TRUE(once == m_list->GetCells()) << "the cells stand as one sort of all of them";
    std::vector<std::string> selected;
    for (RenderCell* cell : m_list->GetCells())
        if (cell->IsSelected())
            selected.push_back(cell->GetPath());
    EXPECT_EQ(selected, std::vector<std::string> { clickedPath });
    const auto at = std::find_if(m_list->GetCells().begin(), m_list->GetCells().end(),
                                 [&](RenderCell* cell) { return topPath == cell->GetPath(); });
    ASSERT_NE(at, m_list->GetCells().end());
    EXPECT_GT(static_cast<size_t>(at - m_list->GetCells().begin()), topIndex) << "parts landed before the top cell";
    EXPECT_EQ((*at)->GetItemRect()->top - m_list->GetScrollPosition().y, topOffset)
        << "the top cell stays at the top of the view";
    browsertest::SaveShot(m_frame.m_hWnd, "thumbnail-list-parts-merged");
}

// Parts of a listing that land before the view, among it and after it, in
// every sort order and direction, while the user has scrolled down: each
// part laid out every cell after its first place, up to the whole folder, in
// one message. Now the cells in view have their places at once and the rest
// when the parts pause. Right after each part the cells in view stand where
// the grid puts them and the cell at the top stays at the top; once the
// parts are done every cell stands where a layout of all of them at once
// puts it.
TEST_F(ThumbnailListTest, PartsLandingAllOverEndInTheLayoutOfAllAtOnceInEveryOrder)
{
    for (const Order& order : kEveryOrder) {
        SCOPED_TRACE(OrderName(order));
        if (m_list && m_list->GetSafeHwnd())
            m_list->DestroyWindow();
        MakeList();
        m_list->SetSortMode(order.mode);
        m_list->SetSortDescending(order.descending);
        PartsFinder* finder = nullptr;
        ASSERT_TRUE(ListParts(&finder));
        browsertest::Settle(100);
        CRect client;
        m_list->GetClientRect(&client);
        lum::user::InjectWheel(browsertest::ToScreen(m_list->m_hWnd, client.CenterPoint()), -3 * WHEEL_DELTA);
        lum::user::PumpUntilIdle();
        ASSERT_GT(m_list->GetScrollPosition().y, 0);

        // The grid: every cell's place follows from its index.
        const auto& cells = m_list->GetCells();
        const RECT& some = *cells.front()->GetItemRect();
        const SIZE cell { some.right - some.left, some.bottom - some.top };
        const LONG columns = std::max<LONG>(1, (client.Width() - UIThumbnailListWnd::kWidthReserve) / cell.cx);
        auto placeOf = [&](size_t index) {
            const LONG left = UIThumbnailListWnd::kLeftMargin + cell.cx * static_cast<LONG>(index % columns);
            const LONG top = UIThumbnailListWnd::kTopMargin + cell.cy * static_cast<LONG>(index / columns);
            return RECT { left, top, left + cell.cx, top + cell.cy };
        };
        auto topCell = [&](LONG* offset) -> RenderCell* {
            const LONG y = m_list->GetScrollPosition().y;
            const size_t index = static_cast<size_t>((y - UIThumbnailListWnd::kTopMargin) / cell.cy * columns);
            *offset = cells[index]->GetItemRect()->top - y;
            return cells[index];
        };
        auto inViewMisplaced = [&] {
            const LONG y = m_list->GetScrollPosition().y;
            int misplaced = 0;
            for (size_t i = 0; i < cells.size(); ++i) {
                const RECT place = placeOf(i);
                if (place.bottom > y && place.top < y + client.Height() && !EqualRect(&place, cells[i]->GetItemRect()))
                    ++misplaced;
            }
            return misplaced;
        };
        LONG topOffset = 0;
        RenderCell* top = topCell(&topOffset);

        // Before every cell, among them, after them; each part more than a
        // slice of cells.
        const char* prefixes[] = { "a", "p00", "z", "p0", "b" };
        int expected = PartsFinder::kListedAtOnce;
        for (const char* prefix : prefixes) {
            finder->Land(prefix, 0, 300);
            expected += 300;
            ASSERT_TRUE(browsertest::PumpUntil([&] { return m_list->Count() == expected; }));
            EXPECT_EQ(inViewMisplaced(), 0) << "after the part " << prefix;
            LONG offset = 0;
            EXPECT_EQ(topCell(&offset), top) << "the top cell after the part " << prefix;
            EXPECT_EQ(offset, topOffset);
        }
        // Once the parts pause, every cell has its place and has gone there.
        EXPECT_TRUE(browsertest::PumpUntil([&] {
            for (size_t i = 0; i < cells.size(); ++i) {
                const RECT place = placeOf(i);
                if (!EqualRect(&place, cells[i]->GetItemRect()) || !EqualRect(&place, &cells[i]->GetCurrentRect()))
                    return false;
            }
            return true;
        })) << "every cell in its place";
        const std::vector<RenderCell*> merged = cells;
        std::vector<RECT> places;
        for (RenderCell* each : cells)
            places.push_back(*each->GetItemRect());
        const CPoint scroll = m_list->GetScrollPosition();
        // A sort and layout of all of them at once gives the same.
        m_list->SetSortMode(order.mode);
        EXPECT_TRUE(merged == m_list->GetCells()) << "the order of one sort of all";
        for (size_t i = 0; i < cells.size(); ++i)
            ASSERT_TRUE(EqualRect(&places[i], cells[i]->GetItemRect())) << "cell " << i;
        EXPECT_EQ(m_list->GetScrollPosition(), scroll);
    }
}

// A cell merged in from a part of a listing started its glide from the start
// place of its index when it was made: its row at the end of all the cells
// made so far, up to a million pixels below the view in a large folder. A
// folder sorted so that each part lands at the top (largest first) showed a
// blank list for the whole listing and long after it, its cells still on
// their way. Now a glide that would start out of sight starts at the view's
// edge: in every sort order and direction, once the last part has landed and
// the glide's usual time has passed (30 ticks, about a second), every cell
// in view stands in its place; and the cells still glide into the view
// rather than jump there.
TEST_F(ThumbnailListTest, CellsLandingInViewFromALongListingReachTheirPlacesWithinTheGlidesTime)
{
    const Order orders[] = { { SortMode::Path, FALSE }, { SortMode::Path, TRUE },
                             { SortMode::CreationTime, FALSE }, { SortMode::LastWriteTime, TRUE },
                             { SortMode::FileSize, FALSE }, { SortMode::FileSize, TRUE },
                             { SortMode::Name, FALSE }, { SortMode::Name, TRUE } };
    constexpr int kParts = 16;
    constexpr int kPerPart = 250; // one message's worth
    constexpr int kGlideTicks = 30;
    for (const Order& order : orders) {
        SCOPED_TRACE(OrderName(order));
        if (m_list && m_list->GetSafeHwnd())
            m_list->DestroyWindow();
        {
            std::unique_ptr<BrowseSceneManager> scenes = std::make_unique<BrowseSceneManager>();
            MakeList();
        }
        ASSERT_EQ(m_list->GetMoveStrategy()->Tag(), MoveStrategyNorm::kTag);
        m_list->SetSortMode(order.mode);
        m_list->SetSortDescending(order.descending);
        PartsFinder* finder = nullptr;
        ASSERT_TRUE(ListParts(&finder));
        CRect client;
        m_list->GetClientRect(&client);
        auto inView = [&](const RECT& place) {
            const CPoint scroll = m_list->GetScrollPosition();
            RECT shown = place;
            OffsetRect(&shown, -scroll.x, -scroll.y);
            RECT meet;
            return IntersectRect(&meet, &shown, &client) != FALSE;
        };
        auto tick = [&] {
            m_list->SendMessage(WM_TICK, 0, 0);
            m_list->UpdateWindow();
        };
        // Every part sorts before all the cells made so far ("p..."): it
        // lands at the top of the list, in view, its cells made last.
        for (int part = 0; part < kParts; ++part) {
            const std::string prefix(1, static_cast<char>(order.descending ? 'q' + part : 'o' - part));
            const int before = m_list->Count();
            finder->Queue(prefix.c_str(), 0, kPerPart);
            m_list->SendMessage(WM_ITEMS_FOUND, ItemsFound::More, 0);
            ASSERT_EQ(m_list->Count(), before + kPerPart);
            for (int i = 0; i < 3; ++i)
                tick();
        }
        ASSERT_EQ(m_list->GetScrollPosition(), CPoint(0, 0));
        const auto& cells = m_list->GetCells();
        const char last = static_cast<char>(order.descending ? 'q' + kParts - 1 : 'o' - kParts + 1);
        ASSERT_EQ(std::string(cells.front()->GetPath()).substr(0, 8), "/parts/" + std::string(1, last))
            << "the last part landed at the top";
        // The last part's cells glide in: not at their places yet, but near
        // the view after the first tick.
        int gliding = 0;
        for (RenderCell* cell : cells)
            if (inView(*cell->GetItemRect()) && !EqualRect(cell->GetItemRect(), &cell->GetCurrentRect()))
                ++gliding;
        EXPECT_GT(gliding, 0) << "the cells in view glide to their places";
        tick();
        const SIZE size { cells.front()->GetItemRect()->right - cells.front()->GetItemRect()->left,
                          cells.front()->GetItemRect()->bottom - cells.front()->GetItemRect()->top };
        for (size_t i = 0; i < cells.size(); ++i) {
            if (!inView(*cells[i]->GetItemRect()))
                continue;
            // Where it shows, in client coordinates: at most a cell beyond
            // the view's edge.
            RECT current = cells[i]->GetCurrentRect();
            const CPoint scroll = m_list->GetScrollPosition();
            OffsetRect(&current, -scroll.x, -scroll.y);
            EXPECT_TRUE(current.top < client.bottom + size.cy && current.bottom > client.top - size.cy
                        && current.left < client.right + size.cx && current.right > client.left - size.cx)
                << "cell " << i << " glides from far out of the view, at " << current.left << ", " << current.top;
            if (HasFailure())
                break;
        }
        for (int i = 1; i < kGlideTicks; ++i)
            tick();
        int away = 0;
        int shown = 0;
        for (RenderCell* cell : cells) {
            if (!inView(*cell->GetItemRect()))
                continue;
            ++shown;
            if (!EqualRect(cell->GetItemRect(), &cell->GetCurrentRect()))
                ++away;
        }
        ASSERT_GT(shown, 0);
        EXPECT_EQ(away, 0) << "of " << shown << " cells in view, after " << kGlideTicks << " ticks";
        if (HasFailure())
            return;
    }
}

// Scrolled down while parts of a listing land before the view: the view
// follows the cell at its top, so every cell in view moves down the list by
// the part's length and the view with it. The cells kept their places in the
// list's coordinates, which the view had left: each part threw every cell in
// view out of sight, to glide back in from the top edge. A cell that was in
// view and stays in view must stay where it shows, or glide only by what its
// move changed on the screen (a column or a row), never leaving the view.
TEST_F(ThumbnailListTest, CellsInViewStayInViewWhilePartsLandBeforeThem)
{
    {
        std::unique_ptr<BrowseSceneManager> scenes = std::make_unique<BrowseSceneManager>();
        MakeList();
    }
    ASSERT_EQ(m_list->GetMoveStrategy()->Tag(), MoveStrategyNorm::kTag);
    PartsFinder* finder = nullptr;
    ASSERT_TRUE(ListParts(&finder));
    browsertest::Settle(100);
    CRect client;
    m_list->GetClientRect(&client);
    lum::user::InjectWheel(browsertest::ToScreen(m_list->m_hWnd, client.CenterPoint()), -3 * WHEEL_DELTA);
    lum::user::PumpUntilIdle();
    auto tick = [&] {
        m_list->SendMessage(WM_TICK, 0, 0);
        m_list->UpdateWindow();
    };
    for (int i = 0; i < 40; ++i)
        tick();
    ASSERT_GT(m_list->GetScrollPosition().y, 0);
    auto onScreen = [&](const RECT& place) {
        const CPoint scroll = m_list->GetScrollPosition();
        RECT shown = place;
        OffsetRect(&shown, -scroll.x, -scroll.y);
        return shown;
    };
    auto meetsClient = [&](const RECT& shown) {
        RECT meet;
        return IntersectRect(&meet, &shown, &client) != FALSE;
    };
    // Parts of a few lengths, each before every cell ("a".."d" sort first).
    const struct {
        const char* prefix;
        int count;
    } parts[] = { { "a", 13 }, { "b", 40 }, { "c", 250 }, { "d", 7 } };
    for (const auto& part : parts) {
        SCOPED_TRACE(std::string("the part ") + part.prefix);
        // The parts paused: every cell has its place.
        m_list->LayOutWaitingCells();
        for (int i = 0; i < 40; ++i)
            tick();
        std::map<RenderCell*, RECT> shownBefore;
        for (RenderCell* cell : m_list->GetCells()) {
            const RECT shown = onScreen(cell->GetCurrentRect());
            if (!meetsClient(shown) && !meetsClient(onScreen(*cell->GetItemRect())))
                continue;
            ASSERT_TRUE(EqualRect(cell->GetItemRect(), &cell->GetCurrentRect()))
                << "settled before the part: " << cell->GetPath() << " at " << cell->GetCurrentRect().left << ", "
                << cell->GetCurrentRect().top << " going to " << cell->GetItemRect()->left << ", "
                << cell->GetItemRect()->top;
            shownBefore.emplace(cell, shown);
        }
        ASSERT_FALSE(shownBefore.empty());
        const int before = m_list->Count();
        finder->Queue(part.prefix, 0, part.count);
        m_list->SendMessage(WM_ITEMS_FOUND, ItemsFound::More, 0);
        ASSERT_EQ(m_list->Count(), before + part.count);
        m_list->UpdateWindow();
        int stayed = 0;
        for (int t = 0; t <= 40; ++t) {
            // Each cell shown before and placed in view now shows between
            // where it showed and where it goes.
            stayed = 0;
            for (const auto& [cell, was] : shownBefore) {
                const RECT goes = onScreen(*cell->GetItemRect());
                if (!meetsClient(goes))
                    continue;
                ++stayed;
                const RECT now = onScreen(cell->GetCurrentRect());
                const RECT span { std::min(was.left, goes.left), std::min(was.top, goes.top),
                                  std::max(was.right, goes.right), std::max(was.bottom, goes.bottom) };
                EXPECT_TRUE(now.left >= span.left && now.top >= span.top && now.right <= span.right
                            && now.bottom <= span.bottom)
                    << "tick " << t << ": a cell shown at " << was.left << ", " << was.top << " and going to "
                    << goes.left << ", " << goes.top << " shows at " << now.left << ", " << now.top;
                if (HasFailure())
                    return;
            }
            if (t == 1 && part.count == 250)
                browsertest::SaveShot(m_frame.m_hWnd, "thumbnail-list-part-lands-before-the-view");
            tick();
        }
        EXPECT_GT(stayed, 0) << "cells shown before stay in view";
    }
}

// While a listing sorted by size lands parts among the cells in view, a tick
// drew and painted the whole view again (64 cells of a large window, 8-20 ms
// on a loaded machine). Now it draws only the cells that moved or changed,
// and the places they left, and the window is painted only there. What the
// window shows after each tick must still be what a full repaint of the same
// moment shows, in every sort order and direction, whether the cells glide
// or jump: a place not drawn again would keep a cell that moved away or a
// cell that went, or miss one that came. Parts land before the cells in
// view, among and after them, at the top of the list and scrolled down, and
// photos go; some ticks are not painted before the next (their damage waits).
TEST_F(ThumbnailListTest, EachTickShowsWhatAFullRepaintShowsWhileCellsMove)
{
    for (const bool glide : { true, false }) {
        for (const Order& order : kEveryOrder) {
            // Jumping, cells move in one tick: two orders are enough.
            if (!glide && order.mode != SortMode::Path && order.mode != SortMode::FileSize)
                continue;
            SCOPED_TRACE(std::string(glide ? "gliding" : "jumping") + ", " + OrderName(order));
            if (m_list && m_list->GetSafeHwnd())
                m_list->DestroyWindow();
            {
                // The glide is the scene's value, read when the list is made.
                std::unique_ptr<BrowseSceneManager> scenes;
                if (glide)
                    scenes = std::make_unique<BrowseSceneManager>();
                MakeList();
            }
            ASSERT_EQ(m_list->GetMoveStrategy()->Tag(), glide ? MoveStrategyNorm::kTag : MoveStrategyNone::kTag);
            // Each tick draws all it has to, however slow the machine (a tick
            // past its budget is the next test's).
            m_list->SetTickBudget(INFINITE);
            m_list->SetSortMode(order.mode);
            m_list->SetSortDescending(order.descending);
            PartsFinder* finder = nullptr;
            ASSERT_TRUE(ListParts(&finder));
            browsertest::Settle(100);
            CRect client;
            m_list->GetClientRect(&client);

            // The window as painted now, against the same moment drawn whole:
            // a scroll draws the whole view at once, so one pixel down and back
            // draws it at the same position, moving no cell.
            // Thumbnails handed over while the messages were pumped show
            // from the next tick on: `afterTick` sends it first.
            auto expectFullPicture = [&](const std::string& when, bool afterTick = false) {
                if (afterTick)
                    m_list->SendMessage(WM_TICK, 0, 0);
                m_list->UpdateWindow();
                const lum::user::WindowPixels shown = lum::user::GrabWindowPixels(m_list->m_hWnd);
                const CPoint at = m_list->GetScrollPosition();
                m_list->ScrollToPosition(at.x, at.y > 0 ? at.y - 1 : at.y + 1);
                m_list->ScrollToPosition(at.x, at.y);
                m_list->UpdateWindow();
                ASSERT_EQ(m_list->GetScrollPosition(), at);
                const lum::user::WindowPixels full = lum::user::GrabWindowPixels(m_list->m_hWnd);
                ASSERT_EQ(shown.pixels.size(), full.pixels.size());
                int wrong = 0;
                int firstRow = -1;
                for (size_t i = 0; i < full.pixels.size(); ++i)
                    if (shown.pixels[i] != full.pixels[i]) {
                        ++wrong;
                        if (firstRow < 0)
                            firstRow = static_cast<int>(i) / full.width;
                    }
                EXPECT_EQ(wrong, 0) << when << ": pixels unlike the full repaint's, the first in row " << firstRow;
                if (wrong) {
#ifdef LUM_TEST_OUTPUT_DIR
                    setenv("LUM_TEST_OUTPUT", LUM_TEST_OUTPUT_DIR, 0);
#endif
                    lum::user::SaveTestPicture(shown, "thumbnail-list-tick-partial");
                    lum::user::SaveTestPicture(full, "thumbnail-list-tick-full");
                }
            };
            // Ticks as the ticker sends them, each painted before the next,
            // but for every fourth: the tick after it draws nothing (a frame
            // waits for its paint), and the one after that draws what both
            // moved. A tick's frame is compared once the one before it was
            // painted (else it shows the frame before, by design).
            auto tick = [&](const std::string& when) {
                for (int i = 1; i <= 8; ++i) {
                    m_list->SendMessage(WM_TICK, 0, 0);
                    if (i % 4 == 3)
                        continue;
                    if (i % 4 == 0)
                        m_list->UpdateWindow();
                    else
                        expectFullPicture(when + ", tick " + std::to_string(i));
                    if (HasFailure())
                        return;
                }
            };
            expectFullPicture("listed", true);

            // Before every cell, among them and after them, each part a
            // message's worth, at the top of the list and scrolled down.
            const char* prefixes[] = { "a", "p00", "z", "p0", "b", "p01" };
            int landed = 0;
            for (const char* prefix : prefixes) {
                if (landed == 3) {
                    lum::user::InjectWheel(browsertest::ToScreen(m_list->m_hWnd, client.CenterPoint()), -WHEEL_DELTA);
                    lum::user::PumpUntilIdle();
                    ASSERT_GT(m_list->GetScrollPosition().y, 0);
                    expectFullPicture("scrolled", true);
                }
                const int before = m_list->Count();
                finder->Queue(prefix, 0, 40);
                m_list->SendMessage(WM_ITEMS_FOUND, ItemsFound::More, 0);
                ASSERT_EQ(m_list->Count(), before + 40);
                tick(std::string("the part ") + prefix);
                ++landed;
            }
            // Photos in view go: among the first cells in view and the last.
            const CPoint scroll = m_list->GetScrollPosition();
            std::vector<WrapCore*> gone;
            for (RenderCell* cell : m_list->GetCells()) {
                RECT shown = cell->GetCurrentRect();
                OffsetRect(&shown, -scroll.x, -scroll.y);
                RECT meet;
                if (IntersectRect(&meet, &shown, &client) && gone.size() < 3)
                    gone.push_back(cell->GetItem());
            }
            ASSERT_FALSE(gone.empty());
            for (WrapCore* item : gone)
                finder->QueueGone(item);
            const int before = m_list->Count();
            m_list->SendMessage(WM_ITEMS_FOUND, ItemsFound::More, 0);
            ASSERT_EQ(m_list->Count(), before - static_cast<int>(gone.size()));
            tick("photos gone");
            lum::user::PumpUntilIdle(); // the parts posted to the list meanwhile
            if (HasFailure())
                return;

            // The cell size changes (the view's thumbnail size): every cell
            // glides to its place on the new grid, drawn at the new size
            // wherever it stands. Larger and larger again while the first
            // glide is under way, a scroll during a glide, and back to the
            // small ones the next order's list starts with.
            if (glide) {
                const struct {
                    int mode;
                    int ticks; // how many of `tick`'s runs before the next step
                    bool scroll;
                } steps[] = { { 1, 1, false }, { 2, 3, false }, { 1, 1, true }, { 0, 4, false } };
                for (const auto& step : steps) {
                    m_list->SetDisplayMode(step.mode);
                    if (step.scroll) {
                        m_list->SendMessage(WM_TICK, 0, 0);
                        m_list->UpdateWindow();
                        lum::user::InjectWheel(browsertest::ToScreen(m_list->m_hWnd, client.CenterPoint()),
                                               -WHEEL_DELTA);
                        lum::user::PumpUntilIdle();
                    }
                    for (int run = 0; run < step.ticks; ++run)
                        tick("display mode " + std::to_string(step.mode) + (step.scroll ? ", scrolled" : ""));
                    if (HasFailure()) {
                        m_list->SetDisplayMode(0);
                        return;
                    }
                }
            }
        }
    }
}

// A tick draws the cells that changed until its budget is spent and leaves
// the rest to the next ticks, so that input never waits for a long one: a
// group of touching cells is drawn whole, so no frame shows a cell half drawn,
// and the picture ends as a full repaint draws it.
TEST_F(ThumbnailListTest, ATickPastItsBudgetLeavesWholeCellsToTheNextTicks)
{
    MakeList();
    PartsFinder* finder = nullptr;
    ASSERT_TRUE(ListParts(&finder));
    CRect client;
    m_list->GetClientRect(&client);
    const CPoint scroll = m_list->GetScrollPosition();
    // The cells wholly in view, in their places and with their thumbnails.
    std::vector<RenderCell*> inView;
    ASSERT_TRUE(browsertest::PumpUntil([&] {
        inView.clear();
        for (RenderCell* cell : m_list->GetCells()) {
            RECT shown = *cell->GetItemRect();
            OffsetRect(&shown, -scroll.x, -scroll.y);
            RECT meet;
            if (IntersectRect(&meet, &shown, &client) && EqualRect(&meet, &shown))
                inView.push_back(cell);
        }
        return inView.size() >= 6 && std::all_of(inView.begin(), inView.end(), [](RenderCell* cell) {
                   return cell->GetItem()->HasThumbnail() && EqualRect(cell->GetItemRect(), &cell->GetCurrentRect());
               });
    }));
    browsertest::Settle(200);
    m_list->SendMessage(WM_TICK, 0, 0);
    m_list->UpdateWindow();
    const lum::user::WindowPixels before = lum::user::GrabWindowPixels(m_list->m_hWnd);

    // Every cell wholly in view gets a new thumbnail at once; the ticks get
    // no time to draw them.
    m_list->SetTickBudget(0);
    for (size_t i = 0; i < inView.size(); ++i) {
        auto* photo = static_cast<MemoryPhoto*>(inView[i]->GetItem());
        photo->Repaint(static_cast<BYTE>(20 + 30 * (i % 7)));
        m_list->SendMessage(WM_THUMBNAIL_READY, static_cast<WPARAM>(photo->GetId()), reinterpret_cast<LPARAM>(finder));
    }
    std::vector<lum::user::WindowPixels> frames;
    RECT firstUpdate {};
    for (size_t tick = 0; tick < inView.size() + 4; ++tick) {
        m_list->SendMessage(WM_TICK, 0, 0);
        if (tick == 0)
            m_list->GetUpdateRect(&firstUpdate, FALSE);
        m_list->UpdateWindow();
        frames.push_back(lum::user::GrabWindowPixels(m_list->m_hWnd));
    }
    // The first tick drew one cell: the others were left for later ticks.
    const RECT& oneCell = inView.front()->GetCurrentRect();
    EXPECT_LE(firstUpdate.right - firstUpdate.left, oneCell.right - oneCell.left);
    EXPECT_LE(firstUpdate.bottom - firstUpdate.top, oneCell.bottom - oneCell.top);
    EXPECT_NE(frames.front().pixels, frames.back().pixels) << "the first tick drew every cell";

    // The same moment drawn whole: one pixel down and back draws the view.
    m_list->ScrollToPosition(scroll.x, scroll.y + 1);
    m_list->ScrollToPosition(scroll.x, scroll.y);
    m_list->UpdateWindow();
    const lum::user::WindowPixels full = lum::user::GrabWindowPixels(m_list->m_hWnd);
    ASSERT_EQ(full.pixels.size(), frames.back().pixels.size());
    EXPECT_EQ(frames.back().pixels, full.pixels) << "the ticks left the picture unlike a full repaint";
    ASSERT_NE(before.pixels, full.pixels) << "the new thumbnails do not show";

    // In every frame each cell shows its old look or its new one, whole, and
    // no pixel is unlike both.
    for (size_t f = 0; f < frames.size(); ++f) {
        for (RenderCell* cell : inView) {
            RECT shown = cell->GetCurrentRect();
            OffsetRect(&shown, -scroll.x, -scroll.y);
            bool asBefore = true;
            bool asAfter = true;
            for (LONG y = shown.top; y < shown.bottom; ++y)
                for (LONG x = shown.left; x < shown.right; ++x) {
                    const size_t at = static_cast<size_t>(y) * static_cast<size_t>(full.width) + static_cast<size_t>(x);
                    asBefore = asBefore && frames[f].pixels[at] == before.pixels[at];
                    asAfter = asAfter && frames[f].pixels[at] == full.pixels[at];
                }
            EXPECT_TRUE(asBefore || asAfter) << "frame " << f << ": a cell at " << shown.left << "," << shown.top
                                             << " half drawn";
        }
        for (size_t at = 0; at < full.pixels.size(); ++at)
            if (frames[f].pixels[at] != before.pixels[at] && frames[f].pixels[at] != full.pixels[at]) {
                ADD_FAILURE() << "frame " << f << ": a pixel in row " << at / static_cast<size_t>(full.width)
                              << " unlike before and after";
                break;
            }
    }
}

// The calendar view draws into the back buffer the list draws into while it
// shows in the list's stead. Shown again, the list showed the calendar's
// picture until something in it changed; and a tick that draws only what
// changed would keep the rest of that picture. The list draws its whole
// picture when shown again.
TEST_F(ThumbnailListTest, ShownAgainTheListDrawsItsWholePictureOverWhatAnotherViewDrew)
{
    MakeList();
    PartsFinder* finder = nullptr;
    ASSERT_TRUE(ListParts(&finder));
    browsertest::Settle(300);
    CRect client;
    m_list->GetClientRect(&client);
    m_list->ShowWindow(SW_HIDE);
    lum::user::PumpUntilIdle();
    // What another view leaves in the buffer: one colour over the list's area.
    TImage& canvas = GetWhiteCanvasImage();
    const BYTE other[3] = { 40, 90, 140 };
    for (LONG y = 0; y < client.bottom; ++y)
        for (LONG x = 0; x < client.right; ++x)
            std::memcpy(canvas.GetLine(y) + x * (canvas.GetBitCount() / 8), other, sizeof other);
    const COLORREF otherColor = RGB(other[2], other[1], other[0]);
    auto leftOver = [&] {
        const lum::user::WindowPixels shot = lum::user::GrabWindowPixels(m_list->m_hWnd);
        int count = 0;
        for (LONG y = 0; y < client.bottom; ++y)
            for (LONG x = 0; x < client.right; ++x)
                count += shot.ColorAt(x, y) == otherColor;
        return count;
    };
    m_list->ShowWindow(SW_SHOW);
    browsertest::Settle(150); // a few ticks
    EXPECT_EQ(leftOver(), 0) << "shown again, nothing changed";
    finder->Land("a", 0, 2);
    browsertest::Settle(300);
    EXPECT_EQ(leftOver(), 0) << "a part landed in view";
    browsertest::SaveShot(m_list->m_hWnd, "thumbnail-list-shown-again");
}

// The keys a person pages through the photos with: Page Down and Page Up a
// window at a time, End to the last photos and Home back to the first. End
// and Home did nothing.
TEST_F(ThumbnailListTest, ThePageKeysAndHomeAndEndScrollTheList)
{
    MakeList();
    m_list->SetWrapCoreFinder(new PartsFinder);
    ASSERT_TRUE(browsertest::PumpUntil([&] { return m_list->Count() == PartsFinder::kListedAtOnce; }));
    browsertest::Settle(100);
    const int limit = m_list->GetScrollLimit(SCROLLWND_VERT);
    ASSERT_GT(limit, 0);
    ClickCell(0);
    lum::user::PumpUntilIdle();
    ASSERT_EQ(::GetFocus(), m_list->m_hWnd);
    auto press = [&](UINT key) {
        lum::user::InjectKey(key, true);
        lum::user::InjectKey(key, false);
        lum::user::PumpUntilIdle();
        return m_list->GetScrollPosition().y;
    };
    const LONG page = press(VK_NEXT);
    EXPECT_GT(page, 0) << "Page Down";
    EXPECT_LT(page, limit);
    EXPECT_EQ(press(VK_END), limit) << "End";
    const RECT& last = *m_list->GetCells().back()->GetItemRect();
    CRect client;
    m_list->GetClientRect(&client);
    EXPECT_LE(last.bottom - m_list->GetScrollPosition().y, client.bottom) << "the last photo shows";
    EXPECT_LT(press(VK_PRIOR), limit) << "Page Up";
    EXPECT_EQ(press(VK_HOME), 0) << "Home";
    EXPECT_EQ(press(VK_END), limit) << "End again";
    EXPECT_EQ(Selection().front(), true) << "the keys scroll without changing the selection";
}

// A folder of four windows of photos scrolled every way a person scrolls it:
// the window shows the new position at once, as a fresh frame of it, with
// no part of the old picture left.
TEST_F(ThumbnailListTest, ScrollingShowsTheNewPositionAtOnce)
{
    constexpr int kCount = 80;
    for (int i = 0; i < kCount; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "s%02d.jpg", i);
        ASSERT_TRUE(browsertest::WriteJpeg(m_folder / name, 96, 96, static_cast<BYTE>(3 * i)));
    }
    MakeList();
    m_list->SetWrapCoreFinder(WrapCoreFinderFactoryEx().Create(m_folder.path().c_str()));
    ASSERT_TRUE(browsertest::PumpUntil([&] { return m_list->Count() == kCount; }));
    CRect client;
    m_list->GetClientRect(&client);
    ASSERT_GT(m_list->GetTotalSize().cy, client.Height() * 3);
    // Every cell's thumbnail first, a window at a time, so that none arrives
    // between a scroll and the fresh frame it is compared with.
    for (int y = 0;; y += client.Height()) {
        m_list->ScrollToPosition(0, y);
        ASSERT_TRUE(browsertest::PumpUntil([&] {
            const CPoint scroll = m_list->GetScrollPosition();
            return std::all_of(m_list->GetCells().begin(), m_list->GetCells().end(), [&](RenderCell* cell) {
                RECT shown = *cell->GetHitRect();
                OffsetRect(&shown, -scroll.x, -scroll.y);
                RECT meet;
                return !IntersectRect(&meet, &shown, &client) || cell->GetItem()->HasThumbnail();
            });
        }));
        if (y >= m_list->GetScrollLimit(SCROLLWND_VERT))
            break;
    }
    m_list->ScrollToPosition(0, 0);
    browsertest::Settle(300);
    browsertest::ExpectScrollsShowAFreshPicture(
        *m_list, POINT { client.right - 3, client.top + 3 },
        [&] {
            m_list->Refresh(FALSE);
            browsertest::Settle(150);
        },
        "thumbnail-list-scrolled");
}

} // namespace
