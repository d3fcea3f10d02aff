// The date and keyword panes inside the browse scene: a calendar location
// shows the calendar view and bar, a day clicked in the view becomes the
// scene's location, and the link bar follows the view.
#include "browser/LumarcSceneBrowse.h"

#include "BrowseSceneFixture.h"
#include "BrowserTestSupport.h"
#include "browser/CalendarBarWnd.h"
#include "browser/CalendarViewWnd.h"
#include "browser/KeywordBarWnd.h"
#include "browser/KeywordChooserDlg.h"
#include "browser/UILinkBar.h"
#include "env/PrivateMessages.h"
#include "photodb/DbManager.h"
#include "photodb/KeywordRecords.h"
#include "photodb/PhotoRecords.h"
#include "photodb/PhotoRow.h"
#include "photodb/RecordRef.h"
#include "render/WrapCoreList.h"
#include "resources/browser_ids.h"
#include "uikit/UIBitmapButton.h"
#include "uikit/tests/UiTest.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <unistd.h>

namespace {

class BrowseDatePanesTest : public browsertest::BrowseSceneFixture {
protected:
    BrowseDatePanesTest() : BrowseSceneFixture("date-panes") { }
    // A new top keyword named after `stem` and this process, once the
    // keyword tree lists it; 0 when it was not made or not listed.
    int KeywordInTheTree(const std::string& stem)
    {
        const std::string name = stem + " " + std::to_string(getpid());
        // Keyword 1 stands for all photos: a library without keywords gives it first.
        int keyword = DbManager::Instance()->CreateKeyword(0, name.c_str());
        if (keyword == 1)
            keyword = DbManager::Instance()->CreateKeyword(0, (name + " again").c_str());
        if (keyword <= 1)
            return 0;
        BrowserKeywordTree* tree = m_scene->GetKeywordTree();
        tree->SendMessage(WM_PHOTO_INDEX_CHANGED, 0, 0);
        return browsertest::PumpUntil([&] { return tree->FindById(keyword) != nullptr; }) ? keyword : 0;
    }
    static bool Enabled(HWND button)
    {
        return static_cast<UIBitmapButton*>(CWnd::FromHandle(button))->IsEnabled() != FALSE;
    }
};

TEST_F(BrowseDatePanesTest, ACalendarLocationShowsTheCalendarViewAndBar)
{
    const PhotoRow row = browsertest::DatedRow(m_folder / "may.jpg", 1982, 5, 3, 11);
    ASSERT_TRUE(browsertest::WriteJpeg(row.FullPath, 200, 150, 70));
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

    // Back from another scene, the scene's window is made again and shows the
    // day it showed: the new bar shows it open and selected once it is built.
    m_scene->DestroyWindow();
    ASSERT_TRUE(m_scene->CreateScene(nullptr, &m_frame, 125));
    m_scene->MoveWindow(0, 0, 980, 620);
    m_scene->Navigate("CAL://1982/5/3", FALSE, nullptr);
    CalendarBarWnd* again = m_scene->GetCalendarBar();
    ASSERT_TRUE(browsertest::PumpUntil([&] { return again->GetSelectedItem() != nullptr; }));
    EXPECT_EQ(std::string(again->GetSelectedItem()->GetText()), "CAL://1982/5/3");
    for (const auto& year : again->GetItems())
        if (static_cast<CalendarBarItem*>(year.get())->GetYear() == 1982) {
            EXPECT_TRUE(year->IsExpanded() && year->GetChildren()->front()->IsExpanded()) << "its year and month open";
        }
    browsertest::Settle(600);
    EXPECT_EQ(m_scene->GetCurrentUri(), "CAL://1982/5/3");
    browsertest::SaveShot(m_frame.m_hWnd, "browse-scene-calendar-day-again");

    // A keyword location switches back to the thumbnail list and the keyword tree.
    m_scene->Navigate("KEY://1", TRUE, nullptr);
    EXPECT_NE(m_scene->GetCurrentView(), static_cast<PhotoListView*>(view));
    EXPECT_FALSE(view->IsWindowVisible());
    EXPECT_TRUE(m_scene->GetKeywordTree()->IsWindowVisible());
}

TEST_F(BrowseDatePanesTest, TheKeywordButtonsFollowTheShownKeyword)
{
    const int keyword = KeywordInTheTree("Harbour");
    ASSERT_GT(keyword, 1);
    BrowserKeywordTree* tree = m_scene->GetKeywordTree();
    KeywordWnd* buttons = m_scene->GetKeywordWindow();
    ASSERT_NE(buttons, nullptr);

    m_scene->Navigate(("KEY://" + std::to_string(keyword)).c_str(), TRUE, nullptr);
    EXPECT_TRUE(tree->IsWindowVisible());
    EXPECT_EQ(tree->GetCurrentUri(), "KEY://" + std::to_string(keyword)) << "the tree selects the shown keyword";
    EXPECT_TRUE(Enabled(buttons->GetNewButtonWindow()));
    EXPECT_TRUE(Enabled(buttons->GetDeleteButtonWindow()));
    browsertest::Settle(300);
    browsertest::SaveShot(m_frame.m_hWnd, "browse-scene-keyword");

    // The all-photos keyword takes no sub-keyword and cannot be deleted.
    if (KeywordBarItem* all = tree->GetAllPhotosItem()) {
        m_scene->Navigate(std::string(all->GetUri()).c_str(), TRUE, nullptr);
        EXPECT_FALSE(Enabled(buttons->GetNewButtonWindow()));
        EXPECT_FALSE(Enabled(buttons->GetDeleteButtonWindow()));
    }
    RecordRef<ADODBAccessor> gone(new DeleteKeywordListRecordByKeywordID(nullptr, keyword));
    DbManager::Instance()->Submit(gone.Get(), nullptr, TRUE);
}

// A photo chosen on the day level is taken to another year by a date change
// (the shooting-date dialog, or another program of the suite): the view reads
// its year again and the photo is no longer there nor chosen. The link bar,
// which named it, shows the day's links again instead of offering keywords
// and its folder for a photo that is not chosen.
// The calendar's photos come from the library after the location is shown:
// once they are there, the buttons that act on every photo shown (View, Slide
// show, Print) are enabled, on the year, the month and again after the
// library changed, without the user choosing anything first.
TEST_F(BrowseDatePanesTest, TheButtonsForAllPhotosFollowTheCalendarsPhotosOnceRead)
{
    const PhotoRow spring = browsertest::DatedRow(m_folder / "spring.jpg", 1977, 4, 9, 10);
    const PhotoRow autumn = browsertest::DatedRow(m_folder / "autumn.jpg", 1977, 10, 2, 15);
    ASSERT_TRUE(browsertest::WriteJpeg(spring.FullPath, 200, 150, 70));
    ASSERT_TRUE(browsertest::WriteJpeg(autumn.FullPath, 200, 150, 90));
    ASSERT_TRUE(DbManager::Instance()->AddPhotoRows({ spring, autumn }, FALSE));
    CalendarViewWnd* view = m_scene->GetCalendarView();
    ASSERT_NE(view, nullptr);
    const auto buttons = [&](const char* where) {
        for (UINT command : { ID_OPEN_VIEWER, ID_SLIDE_SHOW, ID_PRINT }) {
            CWnd* button = m_scene->GetToolbarButton(command);
            ASSERT_NE(button, nullptr) << command;
            EXPECT_TRUE(Enabled(button->m_hWnd)) << "button " << command << " on " << where;
        }
    };
    const auto shown = [&](const char* uri, int photos) {
        m_scene->Navigate(uri, TRUE, nullptr);
        return browsertest::PumpUntil([&] {
            WrapCoreList all;
            view->GetAllFiles(&all);
            return view->GetPendingRequestCount() == 0 && all.Count() == photos;
        });
    };

    ASSERT_TRUE(shown("CAL://1977/0/0", 2));
    browsertest::Settle(300);
    buttons("the year");
    browsertest::SaveShot(m_frame.m_hWnd, "browse-scene-calendar-year-buttons");

    // Another year, then a month of this one read anew.
    ASSERT_TRUE(shown("CAL://1976/0/0", 0));
    ASSERT_TRUE(shown("CAL://1977/4/0", 1));
    browsertest::Settle(300);
    buttons("the month");

    // The library changed elsewhere: the year is read again.
    view->SendMessage(WM_PHOTO_INDEX_CHANGED, 0, 0);
    ASSERT_TRUE(browsertest::PumpUntil([&] { return view->GetPendingRequestCount() == 0; }));
    browsertest::Settle(300);
    buttons("the month read again");
}

TEST_F(BrowseDatePanesTest, APhotoChosenAndTakenToAnotherYearLeavesTheLinkBar)
{
    const std::string photo = m_folder / "leap.jpg";
    const std::string other = m_folder / "evening.jpg";
    const PhotoRow leap = browsertest::DatedRow(photo, 1984, 2, 29, 12);
    const PhotoRow evening = browsertest::DatedRow(other, 1984, 2, 29, 18);
    ASSERT_TRUE(browsertest::WriteJpeg(leap.FullPath, 200, 150, 70));
    ASSERT_TRUE(browsertest::WriteJpeg(evening.FullPath, 200, 150, 90));
    ASSERT_TRUE(DbManager::Instance()->AddPhotoRows({ leap, evening }, FALSE));
    m_scene->Navigate("CAL://1984/2/29", TRUE, nullptr);
    CalendarViewWnd* view = m_scene->GetCalendarView();
    ASSERT_TRUE(browsertest::PumpUntil([&] { return view->GetPendingRequestCount() == 0 && view->Count() == 2; }));
    browsertest::Settle(600);
    UILinkBar* links = m_scene->GetLinkBar();
    auto names = [&](const std::string& text) {
        for (int i = 0; i < links->GetItemCount(); ++i)
            if (links->GetItem(i)->GetText() == text)
                return true;
        return false;
    };
    CalendarDayElement* day = view->GetYearElement()->GetDay(2, 29);
    ASSERT_EQ(day->ChildCount(), 2);
    const RECT r = day->GetChild(0)->m_current;
    const CPoint scroll = view->GetScrollPosition();
    browsertest::Click(view->m_hWnd, POINT { (r.left + r.right) / 2 - scroll.x, (r.top + r.bottom) / 2 - scroll.y });
    browsertest::Settle(300);
    ASSERT_TRUE(names("leap.jpg")) << "the chosen photo in the link bar";

    // Its date changes to the year before; the change is told to every window.
    SYSTEMTIME earlier { 1983, 2, 0, 28, 12, 0, 0, 0 };
    FILETIME date {};
    SystemTimeToFileTime(&earlier, &date);
    RecordRef<ADODBAccessor> change(new UpdatePhotoDate(photo.c_str(), &date));
    ASSERT_TRUE(DbManager::Instance()->Submit(change.Get(), nullptr, TRUE));
    view->SendMessage(WM_PHOTO_INDEX_CHANGED, 0, 0);
    ASSERT_TRUE(browsertest::PumpUntil([&] { return view->GetPendingRequestCount() == 0 && view->Count() == 1; }));
    browsertest::Settle(300);
    EXPECT_FALSE(names("leap.jpg")) << "a photo neither shown nor chosen";
    std::vector<std::string> dates;
    for (int i = 0; i < links->GetItemCount(); ++i)
        if (links->GetItem(i)->GetKind() == UILinkItem::kDate)
            dates.push_back(links->GetItem(i)->GetUri());
    EXPECT_FALSE(dates.empty()) << "the day's links";
    browsertest::SaveShot(m_frame.m_hWnd, "browse-scene-calendar-photo-moved");
}

// A link back to a day of the year the view holds already (a photo's date
// link, Back) chooses the photos it names as soon as the finder comes: the
// link bar and the buttons follow that choice, not the empty one the scene
// told them of when the location changed.
TEST_F(BrowseDatePanesTest, PhotosChosenByALinkToAYearAlreadyReadReachTheLinkBar)
{
    const std::string photo = m_folder / "dusk.jpg";
    const PhotoRow dusk = browsertest::DatedRow(photo, 1988, 7, 14, 21);
    const PhotoRow dawn = browsertest::DatedRow(m_folder / "dawn.jpg", 1988, 7, 14, 5);
    ASSERT_TRUE(browsertest::WriteJpeg(dusk.FullPath, 200, 150, 70));
    ASSERT_TRUE(browsertest::WriteJpeg(dawn.FullPath, 200, 150, 90));
    ASSERT_TRUE(DbManager::Instance()->AddPhotoRows({ dusk, dawn }, FALSE));
    CalendarViewWnd* view = m_scene->GetCalendarView();
    m_scene->Navigate("CAL://1988/7/0", TRUE, nullptr);
    ASSERT_TRUE(browsertest::PumpUntil([&] {
        WrapCoreList all;
        view->GetAllFiles(&all);
        return view->GetPendingRequestCount() == 0 && all.Count() == 2;
    }));
    browsertest::Settle(300);

    const std::vector<std::string> chosen { photo };
    m_scene->Navigate("CAL://1988/7/14", TRUE, &chosen);
    browsertest::Settle(600);
    WrapCoreList selected;
    view->GetSelectedAll(&selected);
    ASSERT_EQ(selected.Count(), 1) << "the photo the link named is chosen";
    UILinkBar* links = m_scene->GetLinkBar();
    bool named = false;
    for (int i = 0; i < links->GetItemCount(); ++i)
        named = named || links->GetItem(i)->GetText() == "dusk.jpg";
    EXPECT_TRUE(named) << "the chosen photo in the link bar";
    browsertest::SaveShot(m_frame.m_hWnd, "browse-scene-calendar-link-chooses");
}

// The keyword window's New makes a keyword below the one the tree has
// chosen. Where the tree has none chosen (the shown keyword deleted by another
// program, then a date or a folder shown), New would do nothing when pressed:
// it is disabled there, as Delete is.
TEST_F(BrowseDatePanesTest, TheNewKeywordButtonIsEnabledOnlyWhereItMakesAKeyword)
{
    const int keyword = KeywordInTheTree("Lighthouse");
    ASSERT_GT(keyword, 1);
    BrowserKeywordTree* tree = m_scene->GetKeywordTree();
    KeywordWnd* buttons = m_scene->GetKeywordWindow();
    ASSERT_NE(buttons, nullptr);

    const std::string uri = "KEY://" + std::to_string(keyword);
    m_scene->Navigate(uri.c_str(), TRUE, nullptr);
    ASSERT_EQ(tree->GetCurrentUri(), uri);
    EXPECT_TRUE(Enabled(buttons->GetNewButtonWindow()));

    // Another program of the suite deletes the keyword and says so.
    RecordRef<ADODBAccessor> gone(new DeleteKeywordListRecordByKeywordID(nullptr, keyword));
    ASSERT_TRUE(DbManager::Instance()->Submit(gone.Get(), nullptr, TRUE));
    tree->SendMessage(WM_PHOTO_INDEX_CHANGED, 0, 0);
    ASSERT_TRUE(browsertest::PumpUntil([&] { return !tree->IsLoading() && !tree->GetItems().empty(); }));
    browsertest::Settle(300);
    ASSERT_EQ(tree->FindById(keyword), nullptr);
    ASSERT_EQ(tree->GetCurrentUri(), "") << "nothing chosen in the tree";
    EXPECT_FALSE(Enabled(buttons->GetNewButtonWindow()));
    EXPECT_FALSE(Enabled(buttons->GetDeleteButtonWindow()));

    for (const std::string& location : { std::string("CAL://1982/5/0"), m_folder.path(), uri }) {
        SCOPED_TRACE(location);
        m_scene->Navigate(location.c_str(), TRUE, nullptr);
        browsertest::Settle(200);
        EXPECT_FALSE(Enabled(buttons->GetNewButtonWindow()));
    }
    browsertest::SaveShot(m_frame.m_hWnd, "browse-scene-keyword-gone");
}

} // namespace

// The calendar's year shown, then a folder shown and photos chosen there: a
// keyword given or a date changed tells every window that the library
// changed. The calendar, put aside, reads its year again without a word; the
// buttons keep following the photos chosen in the list, so that Mail and
// Rotate stay at hand.
TEST_F(BrowseDatePanesTest, TheCalendarPutAsideLeavesTheListsChoiceToTheButtons)
{
    const std::string noon = m_folder / "noon.jpg";
    const PhotoRow first = browsertest::DatedRow(noon, 1991, 6, 2, 12);
    const PhotoRow second = browsertest::DatedRow(m_folder / "night.jpg", 1991, 6, 2, 23);
    ASSERT_TRUE(browsertest::WriteJpeg(first.FullPath, 200, 150, 70));
    ASSERT_TRUE(browsertest::WriteJpeg(second.FullPath, 200, 150, 90));
    ASSERT_TRUE(DbManager::Instance()->AddPhotoRows({ first, second }, FALSE));
    CalendarViewWnd* view = m_scene->GetCalendarView();
    const auto yearRead = [&] {
        return browsertest::PumpUntil([&] {
            WrapCoreList all;
            view->GetAllFiles(&all);
            return view->GetPendingRequestCount() == 0 && all.Count() == 2;
        });
    };
    m_scene->Navigate("CAL://1991/0/0", TRUE, nullptr);
    ASSERT_TRUE(yearRead());
    browsertest::Settle(300);

    const std::vector<std::string> chosen { noon };
    m_scene->Navigate(m_folder.path().c_str(), TRUE, &chosen);
    ASSERT_TRUE(browsertest::PumpUntil([&] { return List().Count() == 2; }));
    browsertest::Settle(300);
    ASSERT_EQ(List().SelectedCount(), 1);
    const auto enabled = [&](UINT command) {
        CWnd* button = m_scene->GetToolbarButton(command);
        return button && Enabled(button->m_hWnd);
    };
    ASSERT_TRUE(enabled(ID_SEND_MAIL));
    ASSERT_TRUE(enabled(ID_ROTATE_CLOCKWISE));

    view->SendMessage(WM_PHOTO_INDEX_CHANGED, 0, 0);
    ASSERT_TRUE(yearRead());
    browsertest::Settle(300);
    EXPECT_EQ(List().SelectedCount(), 1);
    EXPECT_TRUE(enabled(ID_SEND_MAIL)) << "the list's photo is still chosen";
    EXPECT_TRUE(enabled(ID_ROTATE_CLOCKWISE));
}
