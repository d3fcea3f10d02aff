#include "browser/CalendarViewWnd.h"

#include "BrowserTestSupport.h"
#include "ScrollSteps.h"
#include "browser/CalendarLayouts.h"
#include "browser/ContextMenuBuilder.h"
#include "calendar/HolidayCalendar.h"
#include "env/PrivateMessages.h"
#include "photodb/DateRecords.h"
#include "photodb/DbManager.h"
#include "photodb/PhotoRow.h"
#include "photodb/RecordRef.h"
#include "render/WrapCore.h"
#include "render/WrapCoreList.h"
#include "uikit/tests/UiTest.h"

#include "shell.h"
#include "user_clipboard.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

using browsertest::RecordingFrame;

namespace {

FILETIME At(int year, int month, int day, int hour = 12, int minute = 0)
{
    SYSTEMTIME time {};
    time.wYear = static_cast<WORD>(year);
    time.wMonth = static_cast<WORD>(month);
    time.wDay = static_cast<WORD>(day);
    time.wHour = static_cast<WORD>(hour);
    time.wMinute = static_cast<WORD>(minute);
    FILETIME out {};
    SystemTimeToFileTime(&time, &out);
    return out;
}

// Library rows for photos taken at the given times; the files are real JPEGs.
class DatedPhotos {
public:
    explicit DatedPhotos(const char* name) : m_folder(name) { }
    std::string Add(const FILETIME& date, BYTE shade = 120)
    {
        const std::string path = m_folder / ("p" + std::to_string(m_rows.size() + 1) + ".JPG");
        browsertest::WriteJpeg(path, 160, 120, shade);
        PhotoRow row;
        row.FullPath = path;
        row.PhotoDate = date;
        row.CreateDate = date;
        row.FileSize = 1000;
        m_rows.push_back(row);
        return path;
    }
    bool Store() { return DbManager::Instance()->AddPhotoRows(m_rows, FALSE) != FALSE; }
    const std::string& Folder() const { return m_folder.path(); }

private:
    TempDir m_folder;
    std::vector<PhotoRow> m_rows;
};

// A dark morning photo and a light afternoon one, both of 10 March 1996.
bool StoreTwoPhotosOfMarchTenth1996(DatedPhotos& photos)
{
    photos.Add(At(1996, 3, 10, 8), 60);
    photos.Add(At(1996, 3, 10, 15), 200);
    return photos.Store();
}

int PhotosOfYear(const CalendarYearElement* year)
{
    int count = 0;
    for (int m = 1; m <= 12; ++m)
        for (int d = 1; d <= DaysInMonth(year->GetYear(), m); ++d)
            count += year->GetDay(m, d)->ChildCount();
    return count;
}

class CalendarViewTest : public ::testing::Test {
protected:
    static constexpr int kWidth = 700;
    static constexpr int kHeight = 480;

    void SetUp() override
    {
        HolidayCalendar::ReplaceInstance(
            std::make_unique<HolidayCalendar>(LUM_SOURCE_DIR "/app/install/holidays.txt", m_noUserRules.path() + "/none.txt"));
        ASSERT_TRUE(m_frame.Make(kWidth, kHeight));
        m_view = std::make_unique<CalendarViewWnd>();
        ASSERT_TRUE(m_view->Create(CRect(0, 0, kWidth, kHeight), &m_frame, 1));
        lum::user::PumpUntilIdle();
    }
    void TearDown() override
    {
        if (m_view && m_view->GetSafeHwnd())
            m_view->DestroyWindow();
        m_view.reset();
        lum::user::PumpUntilIdle();
        HolidayCalendar::ReplaceInstance(nullptr);
    }
    CalendarViewWnd& View() { return *m_view; }
    void WaitForReplies()
    {
        ASSERT_TRUE(browsertest::PumpUntil([&] { return View().GetPendingRequestCount() == 0; }));
    }
    // Ticks until nothing moves, so that every element sits at its place.
    void Settle()
    {
        for (int i = 0; i < 200 && View().TickNow(); ++i)
            lum::user::PumpUntilIdle();
        lum::user::PumpUntilIdle();
    }
    // Goes to a date (a month or day of 0: the level above) and waits until
    // its photos are fetched and every element sits at its place.
    void ShowSettled(int year, int month = 0, int day = 0)
    {
        View().Navigate(year, month, day);
        WaitForReplies();
        Settle();
    }
    POINT Centre(const RECT& r) const { return { (r.left + r.right) / 2, (r.top + r.bottom) / 2 }; }
    std::vector<std::pair<WPARAM, LPARAM>> DaysChosen() const
    {
        std::vector<std::pair<WPARAM, LPARAM>> out;
        for (const auto& entry : m_frame.Entries())
            if (entry.message == WM_CALENDAR_DAY_CHOSEN)
                out.emplace_back(entry.wParam, entry.lParam);
        return out;
    }
    void RightClick(POINT client)
    {
        const POINT screen = browsertest::ToScreen(View().m_hWnd, client);
        lum::user::InjectMouse(WM_MOUSEMOVE, screen);
        lum::user::InjectMouse(WM_RBUTTONDOWN, screen, MK_RBUTTON);
        lum::user::InjectMouse(WM_RBUTTONUP, screen);
        lum::user::PumpUntilIdle();
    }

    uitest::PrivateRegistry m_registry;
    TempDir m_noUserRules { "calendar-rules" };
    RecordingFrame m_frame { WM_ITEM_PICKED, WM_CALENDAR_DAY_CHOSEN };
    std::unique_ptr<CalendarViewWnd> m_view;
};

// A calendar location comes from outside too (the remembered location in the
// settings, a photo's date): every year gives weekdays the colour and name
// tables have, where the date class knows only the years 100 to 9999.
TEST(CalendarElements, EveryYearHasWeekdaysOfTheWeek)
{
    EXPECT_EQ(WeekdayOf(2000, 1, 1), 6);
    EXPECT_EQ(WeekdayOf(2004, 2, 1), 0);
    EXPECT_EQ(WeekdayOf(1850, 1, 1), 2);
    EXPECT_EQ(WeekdayOf(10000, 1, 1), 6) << "the Gregorian weeks go on: 400 years are whole weeks";
    for (const int y : { 0, 1, 50, 99, 100, 9999, 10000, 65535, -5, 2147483647 }) {
        CalendarYearElement* year = new CalendarYearElement(y);
        year->AddRef();
        for (int m = 1; m <= 12; ++m) {
            const CalendarMonthElement* month = year->GetMonth(m);
            ASSERT_NE(month, nullptr);
            EXPECT_GE(month->GetFirstWeekday(), 0) << y << "/" << m;
            EXPECT_LE(month->GetFirstWeekday(), 6) << y << "/" << m;
            for (int d = 1; d <= DaysInMonth(y, m); ++d) {
                EXPECT_GE(month->GetDay(d)->GetWeekday(), 0) << y << "/" << m << "/" << d;
                EXPECT_LE(month->GetDay(d)->GetWeekday(), 6) << y << "/" << m << "/" << d;
            }
        }
        year->Destroy();
    }
}

TEST(CalendarElements, MonthLengthsAndWeekRows)
{
    EXPECT_EQ(DaysInMonth(2004, 2), 29);
    EXPECT_EQ(DaysInMonth(1900, 2), 28);
    EXPECT_EQ(DaysInMonth(2000, 2), 29);
    EXPECT_EQ(DaysInMonth(2003, 12), 31);
    struct Case {
        int weekdayOfFirst, days, firstDayOfWeek, rows;
    } cases[] = {
        { 0, 31, 1, 6 }, // a 31-day month from a Sunday, weeks from Monday
        { 0, 31, 0, 5 }, // the same with weeks from Sunday
        { 0, 28, 0, 4 }, // February from a Sunday fills four rows exactly
        { 6, 30, 0, 6 }, // from a Saturday, 30 days
        { 1, 28, 1, 4 },
    };
    for (const Case& c : cases)
        EXPECT_EQ(WeekRows(c.weekdayOfFirst, c.days, c.firstDayOfWeek), c.rows)
            << c.weekdayOfFirst << " " << c.days << " " << c.firstDayOfWeek;
    // August 2021 began on a Sunday: with Monday first it needs six rows.
    HolidayCalendar::GetInstance().SetFirstDayOfWeek(1);
    CalendarYearElement* year = new CalendarYearElement(2021);
    year->AddRef();
    EXPECT_EQ(year->GetMonth(8)->GetWeekRows(), 6);
    EXPECT_EQ(year->GetMonth(8)->GetFirstWeekday(), 0);
    year->Destroy();
    HolidayCalendar::GetInstance().SetFirstDayOfWeek(0);
}

TEST_F(CalendarViewTest, AYearIsFetchedOnceFromItsFirstToItsLastMoment)
{
    // The library is the program's for the whole run: a year no other test
    // dates its photos in, so that only these are counted.
    DatedPhotos photos("calendar-range");
    photos.Add(At(1961, 12, 31, 23, 59)); // the year before
    photos.Add(At(1962, 1, 1, 0, 0));
    photos.Add(At(1962, 7, 14, 9, 30));
    photos.Add(At(1962, 12, 31, 23, 59));
    photos.Add(At(1963, 1, 1, 0, 0)); // the year after
    ASSERT_TRUE(photos.Store());

    View().Navigate(1962, 0, 0);
    EXPECT_EQ(View().GetSubmittedRequestCount(), 1);
    WaitForReplies();
    ASSERT_NE(View().GetYearElement(), nullptr);
    EXPECT_EQ(PhotosOfYear(View().GetYearElement()), 3);
    EXPECT_EQ(View().GetYearElement()->GetDay(1, 1)->ChildCount(), 1);
    EXPECT_EQ(View().GetYearElement()->GetDay(12, 31)->ChildCount(), 1);

    // Another date of the shown year costs no query.
    View().Navigate(1962, 7, 0);
    View().Navigate(1962, 7, 14);
    EXPECT_EQ(View().GetSubmittedRequestCount(), 1);
    EXPECT_EQ(View().GetLevel(), 2);
    EXPECT_EQ(View().Count(), 1);
}

TEST_F(CalendarViewTest, RepliesThatAreNotPendingOrOfAnotherNameAreIgnored)
{
    DatedPhotos photos("calendar-foreign");
    photos.Add(At(1993, 3, 3));
    ASSERT_TRUE(photos.Store());
    View().Navigate(1993, 3, 0);
    WaitForReplies();
    ASSERT_EQ(PhotosOfYear(View().GetYearElement()), 1);

    // A search the view never asked for, answered: it adds nothing.
    const FILETIME from = At(1993, 1, 1, 0), to = At(1994, 1, 1, 0);
    RecordRef<SearchWithPhotoDate> stranger(new SearchWithPhotoDate(&from, &to));
    ASSERT_TRUE(DbManager::Instance()->Submit(stranger.Get(), nullptr, TRUE));
    View().SendMessage(WM_DB_COMMAND_DONE, reinterpret_cast<WPARAM>("SearchWithPhotoDate"),
                       reinterpret_cast<LPARAM>(stranger.Get()));
    View().SendMessage(WM_DB_COMMAND_DONE, reinterpret_cast<WPARAM>("GetPhotoData"),
                       reinterpret_cast<LPARAM>(stranger.Get()));
    EXPECT_EQ(PhotosOfYear(View().GetYearElement()), 1);
}

TEST_F(CalendarViewTest, TwoSearchesOfTheSameYearAddItsPhotosOnce)
{
    DatedPhotos photos("calendar-twice");
    photos.Add(At(1994, 5, 1, 10));
    photos.Add(At(1994, 5, 1, 11));
    ASSERT_TRUE(photos.Store());
    View().Navigate(1994, 5, 0);
    // Before the first answer, another window changed the library: the view
    // builds the year again and searches again, with the first search still
    // on its way.
    HWND other = m_frame.m_hWnd;
    View().SendMessage(WM_PHOTO_INDEX_CHANGED, reinterpret_cast<WPARAM>(other), 0);
    EXPECT_EQ(View().GetSubmittedRequestCount(), 2);
    WaitForReplies();
    EXPECT_EQ(View().GetYearElement()->GetDay(5, 1)->ChildCount(), 2);
}

TEST_F(CalendarViewTest, ItsOwnIndexChangeIsIgnored)
{
    View().Navigate(1995, 1, 0);
    WaitForReplies();
    View().SendMessage(WM_PHOTO_INDEX_CHANGED, reinterpret_cast<WPARAM>(View().m_hWnd), 0);
    EXPECT_EQ(View().GetSubmittedRequestCount(), 1);
    View().SendMessage(WM_PHOTO_INDEX_CHANGED, 0, 0);
    EXPECT_EQ(View().GetSubmittedRequestCount(), 2) << "a change from elsewhere fetches the year again";
    EXPECT_EQ(View().GetLevel(), 1) << "and keeps the level";
    WaitForReplies();
}

TEST_F(CalendarViewTest, ClicksGoDownALevelAndReportTheDate)
{
    DatedPhotos photos("calendar-clicks");
    ASSERT_TRUE(StoreTwoPhotosOfMarchTenth1996(photos));
    ShowSettled(1996);
    browsertest::SaveShot(View().m_hWnd, "calendar-year-1996");

    // A month of the year level.
    browsertest::Click(View().m_hWnd, Centre(View().GetYearElement()->GetMonth(3)->m_current));
    ASSERT_EQ(DaysChosen().size(), 1u);
    EXPECT_EQ(DaysChosen()[0], std::make_pair(WPARAM(1996), LPARAM(3)));
    EXPECT_EQ(View().GetLevel(), 1);
    Settle();
    browsertest::SaveShot(View().m_hWnd, "calendar-month-1996-03");

    // A grey day of the next month moves the page without a day.
    CalendarDayElement* april = View().GetYearElement()->GetDay(4, 1);
    ASSERT_GT(april->m_current.bottom, 0) << "the first of April shows below March";
    browsertest::Click(View().m_hWnd, Centre(april->m_current));
    ASSERT_EQ(DaysChosen().size(), 2u);
    EXPECT_EQ(DaysChosen()[1], std::make_pair(WPARAM(1996), LPARAM(4)));
    EXPECT_EQ(View().GetLevel(), 1);
    EXPECT_EQ(View().GetMonthLayout()->GetMonth(), 4);

    // Back to March, then a day of it.
    View().Navigate(1996, 3, 0);
    Settle();
    browsertest::Click(View().m_hWnd, Centre(View().GetYearElement()->GetDay(3, 10)->m_current));
    ASSERT_EQ(DaysChosen().size(), 3u);
    EXPECT_EQ(DaysChosen()[2], std::make_pair(WPARAM(1996), LPARAM(3 | (10 << 16))));
    EXPECT_EQ(View().GetLevel(), 2);
    Settle();
    browsertest::SaveShot(View().m_hWnd, "calendar-day-1996-03-10");

    // A right click on a photo keeps the level; on empty space it goes up.
    auto* photo = static_cast<CalendarPhotoElement*>(View().GetYearElement()->GetDay(3, 10)->GetChild(0));
    View().SetContextMenuBuilder(nullptr);
    const auto lastPick = [&] {
        std::pair<WPARAM, LPARAM> pick { 99, 99 };
        for (const auto& entry : m_frame.Entries())
            if (entry.message == WM_ITEM_PICKED)
                pick = { entry.wParam, entry.lParam };
        return pick;
    };
    browsertest::Click(View().m_hWnd, POINT { kWidth - 30, kHeight - 10 }); // nothing chosen
    ASSERT_EQ(lastPick(), std::make_pair(WPARAM(0), LPARAM(0)));
    RightClick(Centre(photo->m_current));
    EXPECT_EQ(View().GetLevel(), 2);
    EXPECT_EQ(View().GetSelection().Count(), 1);
    EXPECT_EQ(lastPick(), std::make_pair(WPARAM(1), LPARAM(1))) << "the photo the menu is for is told as chosen";
    RightClick(POINT { kWidth - 30, kHeight - 10 });
    EXPECT_EQ(View().GetLevel(), 1);
    ASSERT_EQ(DaysChosen().size(), 4u);
    EXPECT_EQ(DaysChosen()[3], std::make_pair(WPARAM(1996), LPARAM(3)));
    RightClick(POINT { 20, 40 });
    EXPECT_EQ(View().GetLevel(), 0);
    RightClick(POINT { 20, 40 });
    EXPECT_EQ(View().GetLevel(), 0) << "the year level is the top";
    EXPECT_EQ(DaysChosen().size(), 5u);
}

// A double click on a month of the year (on one of its photos, say) or on a
// day of a month: its first half goes there, and its second half lands on
// what that put under the pointer (a day of the month, a grey day of the
// month before, a photo of the day). It used to go on to that too, to a day
// or month the user never clicked. The second half is nobody's choice.
TEST_F(CalendarViewTest, TheSecondHalfOfADoubleClickChoosesNothingOfTheNewLevel)
{
    DatedPhotos photos("calendar-double-clicks");
    ASSERT_TRUE(StoreTwoPhotosOfMarchTenth1996(photos));
    ShowSettled(1996);
    const auto doubleClick = [&](POINT client) {
        const POINT screen = browsertest::ToScreen(View().m_hWnd, client);
        lum::user::InjectMouse(WM_MOUSEMOVE, screen);
        for (int i = 0; i < 2; ++i) {
            lum::user::InjectMouse(WM_LBUTTONDOWN, screen, MK_LBUTTON);
            lum::user::InjectMouse(WM_LBUTTONUP, screen);
        }
        lum::user::PumpUntilIdle();
    };

    doubleClick(Centre(View().GetYearElement()->GetMonth(3)->m_current));
    ASSERT_EQ(DaysChosen().size(), 1u);
    EXPECT_EQ(DaysChosen()[0], std::make_pair(WPARAM(1996), LPARAM(3)));
    EXPECT_EQ(View().GetLevel(), 1);
    EXPECT_EQ(View().GetMonthLayout()->GetMonth(), 3);
    Settle();

    doubleClick(Centre(View().GetYearElement()->GetDay(3, 10)->m_current));
    ASSERT_EQ(DaysChosen().size(), 2u);
    EXPECT_EQ(DaysChosen()[1], std::make_pair(WPARAM(1996), LPARAM(3 | (10 << 16))));
    EXPECT_EQ(View().GetLevel(), 2);
    EXPECT_EQ(View().GetSelection().Count(), 0) << "no photo of the day chosen by the second half";
    Settle();

    // A double click on a photo of the day still opens it.
    auto* photo = View().GetYearElement()->GetDay(3, 10)->GetChild(0);
    doubleClick(Centre(photo->m_current));
    EXPECT_EQ(View().GetSelection().Count(), 1);
    EXPECT_EQ(View().GetLevel(), 2);
    EXPECT_EQ(DaysChosen().size(), 2u);
}

TEST_F(CalendarViewTest, TheYearLevelPaintsTheMonthGridWithinItsPositions)
{
    ShowSettled(1997);
    // January 1997 began on a Wednesday: positions 0-2 and 34-36 are outside
    // the month, positions 37-41 are never painted.
    const CalendarMonthElement* january = View().GetYearElement()->GetMonth(1);
    const RECT& r = january->m_current;
    const int w = r.right - r.left, h = r.bottom - r.top;
    auto cellCentre = [&](int p) {
        const int c = p % 7, row = p / 7;
        return POINT { r.left + (c * w / 7 + (c + 1) * w / 7) / 2, r.top + (row * h / 6 + (row + 1) * h / 6) / 2 };
    };
    const lum::user::WindowPixels shown = lum::user::GrabWindowPixels(View().m_hWnd);
    auto colour = [&](POINT p) {
        const uint32_t v = shown.At(p.x, p.y);
        return RGB((v >> 16) & 0xFF, (v >> 8) & 0xFF, v & 0xFF);
    };
    EXPECT_EQ(colour(cellCentre(0)), CalendarColors::kOutsideMonth);
    EXPECT_EQ(colour(cellCentre(36)), CalendarColors::kOutsideMonth);
    EXPECT_EQ(colour(cellCentre(37)), RGB(255, 255, 255)) << "position 37 stays white";
    EXPECT_EQ(colour(cellCentre(3)), CalendarColors::kDayCell[0]) << "1 January is a holiday";
    EXPECT_EQ(colour(cellCentre(4)), CalendarColors::kDayCell[4]) << "2 January, a Thursday";
    browsertest::SaveShot(View().m_hWnd, "calendar-year-1997");

    // The tip over a day names its holidays; a plain day has none.
    auto tipAt = [&](POINT client) -> std::string {
        lum::user::InjectMouse(WM_MOUSEMOVE, browsertest::ToScreen(View().m_hWnd, client));
        lum::user::PumpUntilIdle();
        NMTTDISPINFO info {};
        info.hdr.hwndFrom = View().GetToolTipWindow();
        info.hdr.idFrom = 1;
        info.hdr.code = TTN_NEEDTEXT;
        const LRESULT answered = View().SendMessage(WM_NOTIFY, 1, reinterpret_cast<LPARAM>(&info));
        return answered && info.lpszText ? std::string(info.lpszText) : std::string();
    };
    EXPECT_EQ(tipAt(cellCentre(3)), "New Year's Day");
    EXPECT_EQ(tipAt(cellCentre(4)), "");
}

// Pumps as the program's message loop does, each message offered to the
// windows' PreTranslateMessage first (where the view relays the pointer to
// its tip), until `done` or the time is up.
bool PumpTranslatedUntil(const std::function<bool()>& done, DWORD milliseconds)
{
    const DWORD start = GetTickCount();
    for (;;) {
        MSG msg;
        while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE))
            if (!CWnd::WalkPreTranslateTree(nullptr, &msg)) {
                TranslateMessage(&msg);
                DispatchMessage(&msg);
            }
        if (done() || GetTickCount() - start >= milliseconds)
            return done();
        Sleep(10);
    }
}

// The tip window as a person reads it: the text it shows, empty while it
// shows nothing.
std::string ShownTip(HWND tip)
{
    if (!tip || !IsWindowVisible(tip))
        return {};
    char text[256] {};
    GetWindowText(tip, text, sizeof text);
    return text;
}

// Each day rested on names its own holidays in the tip, one after the
// other, with a plain day and a click between them; a plain day shows none.
TEST_F(CalendarViewTest, TheTipNamesTheHolidaysOfEveryDayRestedOn)
{
    ShowSettled(1997);
    const CalendarYearElement* year = View().GetYearElement();
    ASSERT_TRUE(year);
    const HWND tip = View().GetToolTipWindow();
    ASSERT_TRUE(tip);
    auto restOn = [&](int month, int day) {
        const RECT& r = year->GetDay(month, day)->m_current;
        lum::user::InjectMouse(WM_MOUSEMOVE, browsertest::ToScreen(View().m_hWnd, Centre(r)));
        // A second small move inside the day, as a hand makes.
        lum::user::InjectMouse(WM_MOUSEMOVE, browsertest::ToScreen(View().m_hWnd, { Centre(r).x + 1, Centre(r).y }));
        std::string shown;
        PumpTranslatedUntil([&] { return !(shown = ShownTip(tip)).empty(); }, 1500);
        return shown;
    };
    EXPECT_EQ(restOn(1, 1), "New Year's Day");
    EXPECT_EQ(restOn(1, 2), "") << "a day without a holiday";
    EXPECT_EQ(restOn(1, 15), "Coming of Age Day");
    browsertest::SaveShot(tip, "calendar-tip-second");
    // A click (as a menu or a list opened from the view also brings), which
    // here opens January's page, does not end the tips.
    const POINT plain = browsertest::ToScreen(View().m_hWnd, Centre(year->GetDay(1, 2)->m_current));
    lum::user::InjectMouse(WM_LBUTTONDOWN, plain, MK_LBUTTON);
    lum::user::InjectMouse(WM_LBUTTONUP, plain);
    PumpTranslatedUntil([] { return false; }, 100);
    Settle();
    ASSERT_EQ(View().GetCurrentLayout()->GetKind(), 1) << "the month's page";
    EXPECT_EQ(restOn(1, 15), "Coming of Age Day");
    EXPECT_EQ(restOn(1, 1), "New Year's Day") << "and back to the first";
}

// The holiday list saves the rules and the view stays on its year: what it
// shows comes from the rules as they are, not as they were when it was opened.
TEST_F(CalendarViewTest, HolidaysSavedInTheListShowWithoutOpeningAnotherYear)
{
    ShowSettled(1997);
    const CalendarYearElement* year = View().GetYearElement();
    ASSERT_TRUE(year);
    ASSERT_FALSE(year->GetDay(6, 10)->IsHoliday());

    DateRule own;
    own.SetEvery(RC_YEAR);
    own.SetSingle(RC_MONTH, 6);
    own.SetSingle(RC_DAY, 10);
    own.SetHoliday(TRUE);
    own.SetName("Own Day");
    RuleList user;
    user.AddUnique(&own);
    ASSERT_TRUE(HolidayCalendar::GetInstance().SaveRules(nullptr, &user));
    Settle();

    ASSERT_EQ(View().GetYearElement(), year) << "the same year, not one made anew";
    EXPECT_TRUE(year->GetDay(6, 10)->IsHoliday());
    EXPECT_EQ(year->GetDay(6, 10)->GetHolidayText(), "Own Day");
    EXPECT_EQ(year->GetDay(1, 1)->GetHolidayText(), "New Year's Day") << "the installation's stay";
    EXPECT_FALSE(year->GetDay(6, 11)->IsHoliday());
}

TEST_F(CalendarViewTest, TheDayLevelRowsFollowTheHoursOfItsPhotos)
{
    DatedPhotos photos("calendar-hours");
    photos.Add(At(1998, 6, 1, 0, 5));
    photos.Add(At(1998, 6, 1, 23, 40));
    for (int i = 0; i < 3; ++i)
        photos.Add(At(1998, 6, 2, 10, 10 * i), static_cast<BYTE>(60 * i));
    ASSERT_TRUE(photos.Store());
    View().MoveWindow(0, 0, 500, kHeight);
    ShowSettled(1998, 6, 3);
    EXPECT_EQ(View().GetDayLayout()->GetFirstHour(), 7);
    EXPECT_EQ(View().GetDayLayout()->GetLastHour(), 21);
    const RECT& seven = View().GetDayLayout()->GetHourRow(7);
    EXPECT_EQ(seven.bottom - seven.top, 20) << "an empty hour";

    View().Navigate(1998, 6, 1);
    Settle();
    EXPECT_EQ(View().GetDayLayout()->GetFirstHour(), 0);
    EXPECT_EQ(View().GetDayLayout()->GetLastHour(), 23);
    browsertest::SaveShot(View().m_hWnd, "calendar-day-1998-06-01");

    // Three photos of one hour on 500 pixels: (500 - 52) / 126 = 3 columns,
    // one row of 72 + 8.
    View().Navigate(1998, 6, 2);
    Settle();
    EXPECT_EQ(View().GetDayLayout()->GetColumns(), 3);
    const RECT& ten = View().GetDayLayout()->GetHourRow(10);
    EXPECT_EQ(ten.bottom - ten.top, 80);
    EXPECT_EQ(View().GetDayLayout()->GetCellSize().cx, 72);

    // Display mode 1 makes the cells 108 pixels square; the same mode again changes nothing.
    EXPECT_EQ(View().SetDisplayMode(1), 0);
    EXPECT_EQ(View().GetDayLayout()->GetCellSize().cx, 108);
    EXPECT_EQ(View().SetDisplayMode(1), 1);
    Settle();
    EXPECT_EQ(View().GetDayLayout()->GetColumns(), 2) << "(500 - 52) / 162";
    browsertest::SaveShot(View().m_hWnd, "calendar-day-1998-06-02-large");
}

TEST_F(CalendarViewTest, DayLevelSelectionFollowsTheShootingOrder)
{
    DatedPhotos photos("calendar-select");
    for (int i = 0; i < 4; ++i)
        photos.Add(At(1999, 2, 3, 9, 5 + i), static_cast<BYTE>(40 + 50 * i));
    ASSERT_TRUE(photos.Store());
    ShowSettled(1999, 2, 3);
    CalendarDayElement* day = View().GetYearElement()->GetDay(2, 3);
    ASSERT_EQ(day->ChildCount(), 4);
    auto centre = [&](int i) { return Centre(RECT(day->GetChild(i)->m_current)); };

    browsertest::Click(View().m_hWnd, centre(3));
    browsertest::Click(View().m_hWnd, centre(1), MK_SHIFT);
    EXPECT_EQ(View().GetSelection().Count(), 3) << "the anchor, the clicked photo and the one between";
    for (int i = 1; i <= 3; ++i)
        EXPECT_TRUE(day->GetChild(i)->IsSelected()) << i;
    EXPECT_FALSE(day->GetChild(0)->IsSelected());

    browsertest::Click(View().m_hWnd, centre(2), MK_CONTROL);
    EXPECT_FALSE(day->GetChild(2)->IsSelected()) << "Ctrl takes one photo out";
    EXPECT_EQ(View().GetSelection().Count(), 2);

    // A band from empty space replaces the selection with the photos it meets.
    const RECT first = day->GetChild(0)->m_current;
    browsertest::Press(View().m_hWnd, POINT { 20, first.top - 1 });
    lum::user::InjectMouse(WM_MOUSEMOVE, browsertest::ToScreen(View().m_hWnd, centre(1)), MK_LBUTTON);
    lum::user::PumpUntilIdle();
    browsertest::Release(View().m_hWnd, centre(1));
    EXPECT_EQ(View().GetSelection().Count(), 2);
    EXPECT_TRUE(day->GetChild(0)->IsSelected());
    EXPECT_TRUE(day->GetChild(1)->IsSelected());
    Settle();
    browsertest::SaveShot(View().m_hWnd, "calendar-day-selection");

    WrapCoreList selected;
    View().GetSelectedItems(&selected);
    EXPECT_EQ(selected.Count(), 2);
    // A selected photo whose file is gone stays out of the clipboard.
    const std::string gone = static_cast<CalendarPhotoElement*>(day->GetChild(1))->GetItem()->GetPath();
    ASSERT_EQ(std::remove(gone.c_str()), 0);
    ASSERT_TRUE(View().CopyToClipboard(FALSE));
    ASSERT_TRUE(OpenClipboard(View().m_hWnd));
    HDROP drop = static_cast<HDROP>(GetClipboardData(CF_HDROP));
    ASSERT_NE(drop, nullptr);
    char name[MAX_PATH] {};
    EXPECT_EQ(DragQueryFile(drop, 0xFFFFFFFF, nullptr, 0), 1u);
    DragQueryFile(drop, 0, name, sizeof name);
    CloseClipboard();
    EXPECT_EQ(std::string(name), static_cast<CalendarPhotoElement*>(day->GetChild(0))->GetItem()->GetPath());
    // The third photo of the day, taken at 9:07, drags out under its time.
    auto* third = static_cast<CalendarPhotoElement*>(day->GetChild(2));
    EXPECT_EQ(CalendarViewWnd::DragFileName(third), "19990203-0907-003.JPG");
}

// A day whose hour rows fill four windows, scrolled every way a person
// scrolls it: the window shows the new position at once, as a fresh frame
// of it, with no part of the old picture left.
TEST_F(CalendarViewTest, ScrollingADayShowsTheNewPositionAtOnce)
{
    DatedPhotos photos("calendar-scroll");
    for (int hour = 0; hour < 24; ++hour)
        for (int i = 0; i < 2; ++i)
            photos.Add(At(2001, 3, 10, hour, 20 * i), static_cast<BYTE>(10 * hour));
    ASSERT_TRUE(photos.Store());
    ShowSettled(2001, 3, 10);
    CRect client;
    View().GetClientRect(&client);
    ASSERT_GT(View().GetTotalSize().cy, client.Height() * 3);
    // Every photo's thumbnail first, a window at a time, so that none
    // arrives between a scroll and the fresh frame it is compared with.
    CalendarDayElement* day = View().GetYearElement()->GetDay(3, 10);
    for (int y = 0;; y += client.Height()) {
        View().ScrollToPosition(0, y);
        ASSERT_TRUE(browsertest::PumpUntil([&] {
            View().TickNow();
            const CPoint scroll = View().GetScrollPosition();
            for (int i = 0; i < day->ChildCount(); ++i) {
                auto* photo = static_cast<CalendarPhotoElement*>(day->GetChild(i));
                RECT shown = photo->m_current;
                OffsetRect(&shown, -scroll.x, -scroll.y);
                RECT meet;
                if (IntersectRect(&meet, &shown, &client) && !photo->GetItem()->HasThumbnail())
                    return false;
            }
            return true;
        }));
        if (y >= View().GetScrollLimit(SCROLLWND_VERT))
            break;
    }
    View().ScrollToPosition(0, 0);
    Settle();
    browsertest::ExpectScrollsShowAFreshPicture(
        View(), POINT { client.right - 3, client.bottom - 3 },
        [&] {
            View().OnOptionsChanged(FALSE);
            View().TickNow();
            View().UpdateWindow();
        },
        "calendar-day-scrolled");
}

} // namespace
