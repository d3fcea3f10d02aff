// The date and keyword panes inside the browse scene: a calendar location
// shows the calendar view and bar, a day clicked in the view becomes the
// scene's location, and the link bar follows the view.
#include "browser/LumarcSceneBrowse.h"

#include "BrowserTestSupport.h"
#include "app/shared/NavigationHistory.h"
#include "browser/CalendarBarWnd.h"
#include "browser/CalendarViewWnd.h"
#include "browser/KeywordBarWnd.h"
#include "browser/UILinkBar.h"
#include "env/PrivateMessages.h"
#include "photodb/DbManager.h"
#include "photodb/PhotoRow.h"
#include "uikit/tests/UiTest.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

class BrowseDatePanesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_frame.Make(980, 620));
        m_scene = std::make_unique<LumarcSceneBrowse>(&m_history);
        ASSERT_TRUE(m_scene->CreateScene(nullptr, &m_frame, 125));
        m_scene->MoveWindow(0, 0, 980, 620);
        lum::user::PumpUntilIdle();
    }
    void TearDown() override
    {
        if (m_scene && m_scene->GetSafeHwnd())
            m_scene->DestroyWindow();
        m_scene.reset();
        lum::user::PumpUntilIdle();
    }

    uitest::PrivateRegistry m_registry;
    TempDir m_folder { "date-panes" };
    browsertest::RecordingFrame m_frame { 0, 0 };
    NavigationHistory m_history;
    std::unique_ptr<LumarcSceneBrowse> m_scene;
};

TEST_F(BrowseDatePanesTest, ACalendarLocationShowsTheCalendarViewAndBar)
{
    SYSTEMTIME taken {};
    taken.wYear = 1982;
    taken.wMonth = 5;
    taken.wDay = 3;
    taken.wHour = 11;
    PhotoRow row;
    row.FullPath = m_folder / "may.jpg";
    ASSERT_TRUE(browsertest::WriteJpeg(row.FullPath, 200, 150, 70));
    SystemTimeToFileTime(&taken, &row.PhotoDate);
    row.CreateDate = row.PhotoDate;
    ASSERT_TRUE(DbManager::Instance()->AddPhotoRows({ row }, FALSE));
    // The bar reads the library again.
    CalendarBarWnd* bar = m_scene->GetCalendarBar();
    ASSERT_NE(bar, nullptr);
    bar->SendMessage(WM_PHOTO_INDEX_CHANGED, 0, 0);
    ASSERT_TRUE(browsertest::PumpUntil([&] {
        for (const auto& item : bar->GetItems())
            if (static_cast<CalendarBarItem*>(item.get())->GetYear() == 1982)
                return true;
        return false;
    }));

    m_scene->Navigate("CAL://1982/5/0", TRUE, nullptr);
    CalendarViewWnd* view = m_scene->GetCalendarView();
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(m_scene->GetCurrentView(), static_cast<PhotoListView*>(view));
    EXPECT_TRUE(view->IsWindowVisible());
    EXPECT_TRUE(m_scene->GetCalendarBar()->IsWindowVisible());
    EXPECT_FALSE(m_scene->GetKeywordTree()->IsWindowVisible());
    ASSERT_TRUE(browsertest::PumpUntil([&] { return view->GetPendingRequestCount() == 0; }));
    ASSERT_TRUE(browsertest::PumpUntil([&] { return m_scene->GetCalendarBar()->GetSelectedItem() != nullptr; }))
        << "the bar selects the shown month";
    EXPECT_EQ(std::string(m_scene->GetCalendarBar()->GetSelectedItem()->GetText()), "CAL://1982/5/0");
    browsertest::Settle(600);
    // The link bar offers the neighbouring months.
    UILinkBar* links = m_scene->GetLinkBar();
    ASSERT_NE(links, nullptr);
    std::vector<std::string> dates;
    for (int i = 0; i < links->GetItemCount(); ++i)
        if (links->GetItem(i)->GetKind() == UILinkItem::kDate)
            dates.push_back(links->GetItem(i)->GetUri());
    EXPECT_EQ(dates, (std::vector<std::string> { "CAL://1982/4/0", "CAL://1982/6/0", "CAL://1981/5/0", "CAL://1983/5/0" }));
    browsertest::SaveShot(m_frame.m_hWnd, "browse-scene-calendar-month");

    // A day clicked in the view becomes the location.
    CalendarDayElement* day = view->GetYearElement()->GetDay(5, 3);
    const RECT& r = day->m_current;
    browsertest::Click(view->m_hWnd, POINT { (r.left + r.right) / 2, (r.top + r.bottom) / 2 });
    EXPECT_EQ(m_scene->GetCurrentUri(), "CAL://1982/5/3");
    EXPECT_EQ(view->GetLevel(), 2);
    EXPECT_EQ(view->Count(), 1);
    browsertest::Settle(600);
    browsertest::SaveShot(m_frame.m_hWnd, "browse-scene-calendar-day");

    // A keyword location switches back to the thumbnail list and the keyword tree.
    m_scene->Navigate("KEY://1", TRUE, nullptr);
    EXPECT_NE(m_scene->GetCurrentView(), static_cast<PhotoListView*>(view));
    EXPECT_FALSE(view->IsWindowVisible());
    EXPECT_TRUE(m_scene->GetKeywordTree()->IsWindowVisible());
}

} // namespace
