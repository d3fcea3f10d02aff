// The thumbnail list sorted by shooting date, where the dates come later than
// the items (a media server's photos learn theirs with their thumbnail): the
// list takes the items at once and sorts them again as their dates arrive.
#include "browser/UIThumbnailListWnd.h"

#include "BrowserTestSupport.h"
#include "render/DataCacheManager.h"
#include "render/RenderCell.h"
#include "render/RenderCellFactory.h"
#include "render/WrapCore.h"
#include "render/WrapCoreFinder.h"
#include "uikit/tests/UiTest.h"

#include "duzo_image.h"
#include "kernel.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <vector>

namespace {

// A photo whose shooting date is known only once its thumbnail is made; the
// thumbnails wait for a gate the test opens.
class LateDatedPhoto final : public WrapCore {
public:
    LateDatedPhoto(const std::string& path, int day, HWND owner, DataCacheManager* manager, HANDLE gate)
        : WrapCore(path.c_str(), owner, manager), m_day(day), m_gate(gate)
    {
        SetDiskCacheFlag(FALSE);
    }
    int GetItemType() const override { return ItemType::Image; }
    BOOL CreateThumbnail() override
    {
        WaitForSingleObject(m_gate, INFINITE);
        if (!BeginCreate())
            return FALSE;
        SYSTEMTIME taken {};
        taken.wYear = 2024;
        taken.wMonth = 5;
        taken.wDay = static_cast<WORD>(m_day);
        FILETIME date {};
        SystemTimeToFileTime(&taken, &date);
        SetPhotoDate(date);
        auto picture = std::make_shared<TImage>();
        picture->Create(40, 30, 24);
        SetThumbnail(std::move(picture));
        return TRUE;
    }

private:
    int m_day;
    HANDLE m_gate;
};

// Lists "/late/a.jpg" ... whose days run against their names, and sorts as
// the folders' finders do.
class LateDatedFinder final : public WrapCoreFinder {
public:
    explicit LateDatedFinder(HANDLE gate) : m_gate(gate) { }
    int StartToFind(HWND window, DataCacheManager* manager) override
    {
        m_window = window;
        m_manager = manager;
        const char* names[] = { "a", "b", "c", "d" };
        for (int i = 0; i < 4; ++i)
            AddListedItem(new LateDatedPhoto(std::string("/late/") + names[i] + ".jpg", 20 - i, window, manager, m_gate));
        FinishListing();
        return 1;
    }
    BOOL IsRemote() override { return FALSE; }
    BOOL CanAcceptDrop() override { return FALSE; }
    int GetFinderType() override { return 0; }
    // Sorted as the folders' finders sort.
    BOOL SortAscending(RenderCell** first, RenderCell** last, int mode) override
    {
        return SortCells(first, last, mode, false);
    }
    BOOL SortDescending(RenderCell** last, RenderCell** first, int mode) override
    {
        return SortCells(first, last, mode, true);
    }

private:
    HANDLE m_gate;
};

std::vector<std::string> NamesInOrder(UIThumbnailListWnd& list)
{
    std::vector<std::string> names;
    for (RenderCell* cell : list.GetCells())
        names.emplace_back(cell->GetItem() ? cell->GetItem()->GetName() : "?");
    return names;
}

TEST(ThumbnailDateSort, CellsSortAgainAsTheirDatesArriveAndTheListNeverWaitsForThem)
{
    uitest::PrivateRegistry registry;
    browsertest::RecordingFrame frame { 0, 0 };
    ASSERT_TRUE(frame.Make(640, 420));
    UIThumbnailListWnd list(RGB(255, 255, 255), FALSE, FALSE);
    list.SetCellFactory(std::make_unique<RenderCellFactory>());
    ASSERT_TRUE(list.Create(CRect(0, 0, 640, 420), &frame, 1, FALSE));
    list.SetSortMode(SortMode::PhotoDate);
    list.SetSortDescending(FALSE);
    // The render worker waits at the gate: it is opened whatever happens, and
    // stays (a late request may still pass it).
    static HANDLE gate = CreateEvent(nullptr, TRUE, FALSE, nullptr);
    struct OpenAtEnd {
        ~OpenAtEnd() { SetEvent(gate); }
    } openAtEnd;
    list.SetWrapCoreFinder(new LateDatedFinder(gate));
    // The cells come while no date is known: undated, they stand by name.
    ASSERT_TRUE(browsertest::PumpUntil([&] { return list.Count() == 4; }));
    EXPECT_EQ(NamesInOrder(list), (std::vector<std::string> { "a.jpg", "b.jpg", "c.jpg", "d.jpg" }));
    SetEvent(gate);
    EXPECT_TRUE(browsertest::PumpUntil([&] {
        return NamesInOrder(list) == std::vector<std::string> { "d.jpg", "c.jpg", "b.jpg", "a.jpg" };
    })) << "the cells stand by date once the dates are there";
    browsertest::Settle(300);
    browsertest::SaveShot(frame.m_hWnd, "thumbnail-list-sorted-as-dates-arrive");
    list.DestroyWindow();
    lum::user::PumpUntilIdle();
}

} // namespace
