// The look of the calendar view's month page, pinned: May 2025 with the
// installation's holiday rules (the national holidays of Japan), painted with a
// fixed font set (DejaVu Sans alone) and compared with the kept picture
// calendar-may-2025.png.
#include "browser/CalendarLayouts.h"
#include "browser/CalendarViewWnd.h"
#include "calendar/HolidayCalendar.h"
#include "calendar/SubstituteHolidays.h"
#include "env/tests/golden/GoldenPicture.h"

#include "afxwin.h"
#include "duzo_image.h"
#include "user.h"
#include "user_harness.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

namespace fs = std::filesystem;

namespace {

COLORREF ColourAt(const TImage& picture, POINT p)
{
    const BYTE* pixel = picture.GetLine(p.y) + 3 * p.x;
    return RGB(pixel[2], pixel[1], pixel[0]);
}

TEST(CalendarLook, May2025WithTheHolidaysOfTheInstallationRules)
{
    ASSERT_TRUE(golden::FontProblem().empty()) << golden::FontProblem();
    golden::StartDisplay("browser_golden_tests");
    HolidayCalendar::ReplaceInstance(std::make_unique<HolidayCalendar>(LUM_SOURCE_DIR "/app/install/holidays.txt",
                                                                       LUM_SOURCE_DIR "/app/install/no-user-file.txt"));
    HolidayCalendar::GetInstance().SetFirstDayOfWeek(0);
    // As for a user in Japan: a holiday on a Sunday makes the next free day one.
    SetSubstituteHolidayMode(SUBSTITUTE_ON);

    CWnd frame;
    ASSERT_TRUE(frame.CreateEx(0, nullptr, "frame", WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN, 30, 30, 560, 420, nullptr,
                               nullptr));
    auto view = std::make_unique<CalendarViewWnd>();
    ASSERT_TRUE(view->Create(CRect(0, 0, 560, 420), &frame, 1));
    view->ShowDate(2025, 5, 0);
    for (int i = 0; i < 100 && view->TickNow(); ++i)
        lum::user::PumpUntilIdle();
    view->UpdateWindow();
    lum::user::PumpUntilIdle();

    TImage shown = golden::CaptureWindow(view->m_hWnd, "calendar-may-2025");
    ASSERT_TRUE(shown.IsValid());

    // The holidays of Golden Week sit on the holiday colour, the days around
    // them on their weekday's.
    CalendarYearElement* year = view->GetYearElement();
    auto cellColour = [&](int day) {
        const RECT& r = year->GetDay(5, day)->m_current;
        return ColourAt(shown, POINT { r.left + 6, r.top + 6 });
    };
    for (int day : { 3, 4, 5, 6 })
        EXPECT_EQ(cellColour(day), CalendarColors::kDayCell[0]) << "5/" << day << " is a holiday";
    EXPECT_FALSE(year->GetDay(5, 7)->IsHoliday());
    EXPECT_NE(year->GetDay(5, 5)->GetHolidayText().find("Children"), std::string::npos);
    EXPECT_EQ(cellColour(2), CalendarColors::kDayCell[5]) << "a Friday";
    EXPECT_EQ(cellColour(10), CalendarColors::kDayCell[6]) << "a Saturday";
    EXPECT_EQ(cellColour(7), CalendarColors::kDayCell[3]) << "a Wednesday";

    golden::ExpectLooksAsKept(shown, fs::path(LUM_BROWSER_GOLDEN_DIR) / "calendar-may-2025.png");
    view->DestroyWindow();
    view.reset();
    frame.DestroyWindow();
    HolidayCalendar::ReplaceInstance(nullptr);
    SetSubstituteHolidayMode(SUBSTITUTE_FROM_LOCALE);
}

} // namespace

int main(int argc, char** argv)
{
    return golden::RunWithPinnedFonts(argc, argv, { { "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf" } }); // fonts-dejavu-core
}
