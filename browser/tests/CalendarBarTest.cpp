#include "browser/CalendarBarWnd.h"

#include "BrowserTestSupport.h"
#include "env/PrivateMessages.h"
#include "photodb/DateRecords.h"
#include "photodb/DbManager.h"
#include "photodb/PhotoRow.h"
#include "photodb/RecordRef.h"
#include "uikit/tests/UiTest.h"

#include "afxmsg.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

using browsertest::RecordingFrame;

namespace {

PhotoRow Taken(const std::string& path, int year, int month, int day)
{
    SYSTEMTIME time {};
    time.wYear = static_cast<WORD>(year);
    time.wMonth = static_cast<WORD>(month);
    time.wDay = static_cast<WORD>(day);
    time.wHour = 9;
    PhotoRow row;
    row.FullPath = path;
    SystemTimeToFileTime(&time, &row.PhotoDate);
    row.CreateDate = row.PhotoDate;
    return row;
}

// The test program's tests share one library: photos another test dated in
// 1983 or 1984 (and those of this fixture's earlier tests) would be counted
// with the fixture's own. The fixture's years hold only its photos.
void ClearCalendarBarYears()
{
    SYSTEMTIME from { 1983, 1, 0, 1, 0, 0, 0, 0 };
    SYSTEMTIME to { 1985, 1, 0, 1, 0, 0, 0, 0 };
    FILETIME start {}, end {};
    SystemTimeToFileTime(&from, &start);
    SystemTimeToFileTime(&to, &end);
    DbManager* library = DbManager::Instance();
    RecordRef<SearchWithPhotoDate> search(new SearchWithPhotoDate(&start, &end));
    ASSERT_TRUE(library->Submit(search.Get(), nullptr, TRUE));
    for (int year = 1983; year <= 1984; ++year)
        for (int month = 1; month <= 12; ++month)
            for (int day = 1; day <= 31; ++day)
                for (const PhotoData& photo : search->GetIndex().CopyPhotosOfDay(year, month, day)) {
                    const int id = library->GetPhotoID(std::string(photo.GetFullPath()).c_str(), TRUE);
                    ASSERT_TRUE(id > 0 && library->DeletePhoto(id, TRUE)) << photo.GetFullPath();
                }
}

class CalendarBarTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ClearCalendarBarYears();
        std::vector<PhotoRow> rows;
        int n = 0;
        auto add = [&](int y, int m, int d) { rows.push_back(Taken(m_folder / ("b" + std::to_string(++n) + ".jpg"), y, m, d)); };
        add(1983, 3, 1);
        add(1983, 3, 31);
        add(1983, 3, 31);
        add(1983, 12, 24);
        add(1984, 1, 2);
        for (int i = 0; i < 3; ++i)
            add(1984, 7, 7);
        ASSERT_TRUE(DbManager::Instance()->AddPhotoRows(rows, FALSE));
        ASSERT_TRUE(m_frame.Make(260, 500));
        m_bar = std::make_unique<CalendarBarWnd>();
        ASSERT_TRUE(m_bar->Create(CRect(0, 0, 260, 500), &m_frame, 1));
        ASSERT_TRUE(browsertest::PumpUntil([&] { return Year(1984) && Year(1983); }));
    }
    void TearDown() override
    {
        if (m_bar && m_bar->GetSafeHwnd())
            m_bar->DestroyWindow();
        m_bar.reset();
        lum::user::PumpUntilIdle();
        ClearCalendarBarYears();
    }
    CalendarBarItem* Year(int year) const
    {
        for (const auto& item : m_bar->GetItems())
            if (static_cast<CalendarBarItem*>(item.get())->GetYear() == year)
                return static_cast<CalendarBarItem*>(item.get());
        return nullptr;
    }
    // The (month or day) numbers of the item's children, in order.
    static std::vector<int> Children(const TreeWndItem* item, bool days)
    {
        std::vector<int> out;
        for (const auto& child : *item->GetChildren()) {
            const auto* c = static_cast<const CalendarBarItem*>(child.get());
            out.push_back(days ? c->GetDay() : c->GetMonth());
        }
        return out;
    }
    size_t IndexOf(const TreeWndItem* item) const
    {
        const auto& items = m_bar->GetItems();
        for (size_t i = 0; i < items.size(); ++i)
            if (items[i].get() == item)
                return i;
        return items.size();
    }

    uitest::PrivateRegistry m_registry;
    TempDir m_folder { "calendar-bar" };
    RecordingFrame m_frame { WM_NAVIGATE_URI, WM_NAVIGATE_URI, true };
    std::unique_ptr<CalendarBarWnd> m_bar;
};

TEST_F(CalendarBarTest, YearsMonthsAndDaysWithPhotosComeNewestFirst)
{
    CalendarBarItem* y1984 = Year(1984);
    CalendarBarItem* y1983 = Year(1983);
    EXPECT_LT(IndexOf(y1984), IndexOf(y1983)) << "1984 above 1983";
    EXPECT_EQ(Children(y1984, false), (std::vector<int> { 7, 1 }));
    EXPECT_EQ(Children(y1983, false), (std::vector<int> { 12, 3 }));
    const auto* march = static_cast<CalendarBarItem*>(y1983->GetChildren()->back().get());
    EXPECT_EQ(Children(march, true), (std::vector<int> { 31, 1 }));
    EXPECT_EQ(y1984->m_count, 4);
    EXPECT_EQ(march->m_count, 3);
    EXPECT_EQ(std::string(march->GetText()), "CAL://1983/3/0");
    EXPECT_GE(y1984->m_largest, 4);
}

TEST_F(CalendarBarTest, CountBarsShareTheWidthByTheBusiestItem)
{
    const RECT row { 0, 0, 295, 35 };
    // countWidth: the level's widest count text; one wider than the usual
    // room shortens every bar of the level alike.
    struct Case {
        int count, largest, countWidth, width;
    } cases[] = { { 12, 48, 0, 50 },  { 48, 48, 0, 200 },  { 1, 5000, 0, 1 },   { 0, 10, 0, 1 },
                  { 48, 48, 27, 200 }, { 48, 48, 50, 177 }, { 24, 48, 50, 88 } };
    for (const Case& c : cases) {
        const RECT bar = CalendarBarMonthItem::BarRect(row, 35, c.count, c.largest, c.countWidth);
        EXPECT_EQ(bar.right - bar.left, c.width) << c.count << " of " << c.largest << ", text " << c.countWidth;
        EXPECT_EQ(bar.left, 60);
        EXPECT_EQ(bar.bottom - bar.top, 15);
    }
    const RECT area = CalendarBarYearItem::CountArea(row, 35, 1, 2);
    EXPECT_EQ(area.left, 70 + (295 - 110) / 2);
    EXPECT_EQ(area.right, 295);
    EXPECT_EQ(CalendarBarYearItem::CountArea(row, 35, 2, 2, 50).left, 295 - 6 - 50) << "as wide as its text";
    EXPECT_EQ(CalendarBarYearItem::CountArea(row, 35, 2, 2, 20).left, 295 - 40);
}

// The dark (text) pixels of the right end of an item's row, as offsets from
// the row's top right corner: the count bars' pattern is no ink.
std::set<std::pair<int, int>> CountInk(const lum::user::WindowPixels& shot, const TreeWndItem* item, CPoint scroll)
{
    std::set<std::pair<int, int>> ink;
    const int right = item->Rect().right - scroll.x;
    const int top = item->Rect().top - scroll.y;
    for (int y = std::max(0, top); y < std::min(shot.height, top + item->GetRowHeight()); ++y)
        for (int x = std::max(0, right - 110); x < std::min(shot.width, right); ++x) {
            const COLORREF c = shot.ColorAt(x, y);
            if (std::max({ GetRValue(c), GetGValue(c), GetBValue(c) }) < 100)
                ink.insert({ right - x, y - top });
        }
    return ink;
}

// A count is drawn whole however large it is: the busiest year or month of a
// large library (20000 photos) lost its first digit to the edge of the count
// area. Each busiest item's count must look the same as that count drawn on
// an item with plenty of room, one whose level has a far larger count.
TEST_F(CalendarBarTest, TheBusiestItemsCountIsDrawnWhole)
{
    CalendarBarItem* y1984 = Year(1984);
    CalendarBarItem* y1983 = Year(1983);
    m_bar->ExpandItem(y1984, FALSE, FALSE, TRUE);
    auto* july = static_cast<CalendarBarItem*>(y1984->GetChildren()->front().get());
    auto* january = static_cast<CalendarBarItem*>(y1984->GetChildren()->back().get());
    ASSERT_EQ(july->GetMonth(), 7);
    for (const int count : { 20000, 123456 }) {
        y1984->m_count = y1983->m_count = july->m_count = january->m_count = count;
        y1984->m_largest = july->m_largest = count;
        y1983->m_largest = january->m_largest = count * 300;
        m_bar->Invalidate();
        lum::user::PumpUntilIdle();
        const lum::user::WindowPixels shot = lum::user::GrabWindowPixels(m_bar->m_hWnd);
        const CPoint scroll = m_bar->GetScrollPosition();
        const auto busiestYear = CountInk(shot, y1984, scroll);
        EXPECT_FALSE(busiestYear.empty()) << count;
        EXPECT_EQ(busiestYear, CountInk(shot, y1983, scroll)) << "year count " << count;
        EXPECT_EQ(CountInk(shot, july, scroll), CountInk(shot, january, scroll))
            << "month count " << count;
    }
    browsertest::SaveShot(m_bar->m_hWnd, "calendar-bar-large-counts");
}

TEST_F(CalendarBarTest, SelectDateFollowsTheShownDateWithoutNavigating)
{
    EXPECT_EQ(m_bar->SelectDate(1984, 0, 0), 1);
    EXPECT_EQ(m_bar->GetSelectedItem(), Year(1984));
    EXPECT_EQ(m_bar->SelectDate(1984, 0, 0), 0) << "already selected";
    EXPECT_EQ(m_bar->SelectDate(1984, 7, 7), 1);
    EXPECT_EQ(std::string(m_bar->GetSelectedItem()->GetText()), "CAL://1984/7/7");
    EXPECT_TRUE(Year(1984)->IsExpanded()) << "its ancestors open";
    EXPECT_EQ(m_bar->SelectDate(1984, 2, 0), 0);
    EXPECT_EQ(m_bar->GetSelectedItem(), nullptr);
    EXPECT_EQ(m_bar->GetRememberedLocation(), "CAL://1984/2/0");
    browsertest::Settle(400);
    EXPECT_EQ(m_frame.Count(WM_NAVIGATE_URI), 0);
}

// The browse scene makes a new bar when it comes back from another scene and
// sets it to the date it shows before the bar's tree is built; a change to
// the library rebuilds a bar with a day selected. Either way the tree shows
// that day open and selected once built, and does not navigate again.
TEST_F(CalendarBarTest, ARebuiltTreeShowsTheRememberedDayOpenAndSelected)
{
    auto dayShown = [](CalendarBarWnd& bar) {
        const TreeWndItem* selected = bar.GetSelectedItem();
        if (!selected || std::string(selected->GetText()) != "CAL://1983/12/24")
            return false;
        for (const auto& item : bar.GetItems())
            if (static_cast<CalendarBarItem*>(item.get())->GetYear() == 1983)
                return item->IsExpanded() && item->GetChildren()->front()->IsExpanded();
        return false;
    };
    CalendarBarWnd fresh;
    ASSERT_TRUE(fresh.Create(CRect(0, 0, 260, 500), &m_frame, 2));
    EXPECT_EQ(fresh.SelectDate(1983, 12, 24), 0) << "nothing to select yet";
    EXPECT_TRUE(browsertest::PumpUntil([&] { return dayShown(fresh); }, 3000)) << "after coming back";
    fresh.DestroyWindow();

    m_bar->SelectDate(1983, 12, 24);
    m_bar->Reload();
    EXPECT_EQ(m_bar->GetSelectedItem(), nullptr);
    EXPECT_TRUE(browsertest::PumpUntil([&] { return dayShown(*m_bar); }, 3000)) << "after a reload";
    browsertest::Settle(400);
    EXPECT_EQ(m_frame.Count(WM_NAVIGATE_URI), 0);
}

TEST_F(CalendarBarTest, AClickNavigatesToTheItemsDate)
{
    m_bar->SelectDate(1983, 12, 24);
    m_bar->RecalcLayout();
    lum::user::PumpUntilIdle();
    CalendarBarItem* y1984 = Year(1984);
    const CPoint scroll = m_bar->GetScrollPosition();
    browsertest::Click(m_bar->m_hWnd, POINT { y1984->Rect().left + 60 - scroll.x, y1984->Rect().top + 14 - scroll.y });
    ASSERT_TRUE(browsertest::PumpUntil([&] { return m_frame.Count(WM_NAVIGATE_URI) > 0; }, 3000));
    EXPECT_EQ(m_frame.Entries().back().text, "CAL://1984/0/0");
    browsertest::Settle(200);
    browsertest::SaveShot(m_frame.m_hWnd, "calendar-bar");
}

// The browse scene makes every pane and hides those it does not start on. A
// hidden bar leaves its date search, which reads every photo of the library,
// until it is shown or the program is idle (its start painted); a bar the
// scene starts on loads at once.
TEST_F(CalendarBarTest, AHiddenBarLoadsWhenShownOrWhenTheProgramIsIdle)
{
    auto built = [](const CalendarBarWnd& bar) {
        int years = 0;
        for (const auto& item : bar.GetItems()) {
            const int year = static_cast<const CalendarBarItem*>(item.get())->GetYear();
            years += year == 1983 || year == 1984;
        }
        return years == 2;
    };
    enum class Wake { Shown, Idle };
    for (const Wake wake : { Wake::Shown, Wake::Idle }) {
        const char* name = wake == Wake::Shown ? "shown" : "idle";
        CalendarBarWnd hidden;
        ASSERT_TRUE(hidden.Create(CRect(0, 0, 260, 500), &m_frame, 2));
        hidden.ShowWindow(SW_HIDE);
        browsertest::Settle(300);
        EXPECT_TRUE(hidden.IsFirstLoadWaiting()) << name;
        EXPECT_TRUE(hidden.GetItems().empty()) << name;
        if (wake == Wake::Shown)
            hidden.ShowWindow(SW_SHOW);
        else
            m_frame.SendMessageToDescendants(WM_IDLEUPDATECMDUI, TRUE, 0, TRUE, TRUE);
        EXPECT_FALSE(hidden.IsFirstLoadWaiting()) << name;
        EXPECT_TRUE(browsertest::PumpUntil([&] { return built(hidden); }, 3000)) << name;
        hidden.DestroyWindow();
    }
    EXPECT_FALSE(m_bar->IsFirstLoadWaiting()) << "made shown";

    // A change to the library before the first load rebuilds it at once.
    CalendarBarWnd changed;
    ASSERT_TRUE(changed.Create(CRect(0, 0, 260, 500), &m_frame, 3));
    changed.ShowWindow(SW_HIDE);
    lum::user::PumpUntilIdle();
    changed.Reload();
    EXPECT_FALSE(changed.IsFirstLoadWaiting());
    EXPECT_TRUE(browsertest::PumpUntil([&] { return built(changed); }, 3000));
    changed.DestroyWindow();
}

} // namespace
