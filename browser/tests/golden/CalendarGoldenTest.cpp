// The look of the calendar view's month page, pinned: May 2025 with the
// installation's holiday rules (the national holidays of Japan), painted with a
// fixed font set (DejaVu Sans alone) and compared with the kept picture
// calendar-may-2025.png.
//
// LUM_UPDATE_GOLDEN=1 writes the picture afresh (look at it before it is
// committed); otherwise a picture that differs is left in the temporary
// folder for a person to compare.
#include "browser/CalendarLayouts.h"
#include "browser/CalendarViewWnd.h"
#include "calendar/HolidayCalendar.h"
#include "calendar/SubstituteHolidays.h"

#include "afxwin.h"
#include "duzo_image.h"
#include "user.h"
#include "user_harness.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

namespace fs = std::filesystem;

namespace {

std::string& FontProblem()
{
    static std::string problem;
    return problem;
}

constexpr const char* kPinnedFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"; // fonts-dejavu-core

// A font configuration that knows DejaVu Sans alone; read once by the GUI
// application, so it is set before the first test.
void PinFonts(const fs::path& folder)
{
    if (!fs::exists(kPinnedFont)) {
        FontProblem() = std::string("missing font ") + kPinnedFont + " (scripts/setup installs it)";
        return;
    }
    std::error_code error;
    fs::create_directories(folder / "fonts", error);
    fs::create_symlink(kPinnedFont, folder / "fonts" / fs::path(kPinnedFont).filename(), error);
    const fs::path config = folder / "fonts.conf";
    std::ofstream(config) << "<?xml version=\"1.0\"?>\n<!DOCTYPE fontconfig SYSTEM \"fonts.dtd\">\n<fontconfig>\n"
                          << "<dir>" << (folder / "fonts").string() << "</dir>\n<cachedir>" << (folder / "cache").string()
                          << "</cachedir>\n</fontconfig>\n";
    setenv("FONTCONFIG_FILE", config.c_str(), 1);
}

TImage PictureOf(HWND window)
{
    const lum::user::WindowPixels shown = lum::user::GrabWindowPixels(window);
    TImage picture;
    if (shown.width <= 0 || !picture.Create(shown.width, shown.height, 24))
        return picture;
    for (int y = 0; y < shown.height; ++y) {
        BYTE* line = picture.GetLine(y);
        for (int x = 0; x < shown.width; ++x) {
            const uint32_t p = shown.At(x, y);
            line[3 * x] = static_cast<BYTE>(p);
            line[3 * x + 1] = static_cast<BYTE>(p >> 8);
            line[3 * x + 2] = static_cast<BYTE>(p >> 16);
        }
    }
    return picture;
}

TImage ReadPicture(const fs::path& path)
{
    TImage picture;
    std::unique_ptr<TImage> file(TImageGenerator::CreateInstance(path.c_str(), -1));
    if (file && file->Open(path.c_str(), DUZO_OPEN_PATH) >= 0 && file->GetImage(0) >= 0 && file->GetBitCount() == 24)
        picture = *file;
    return picture;
}

// The share of pixels that differ by more than `threshold` in a channel.
double DifferentShare(const TImage& a, const TImage& b, int threshold)
{
    long long different = 0;
    for (LONG y = 0; y < a.GetHeight(); ++y) {
        const BYTE* p = a.GetLine(y);
        const BYTE* q = b.GetLine(y);
        for (LONG i = 0; i < a.GetWidth() * 3; ++i)
            if (std::abs(p[i] - q[i]) > threshold) {
                ++different;
                i += 2 - i % 3;
            }
    }
    return static_cast<double>(different) / (static_cast<double>(a.GetWidth()) * a.GetHeight());
}

COLORREF ColourAt(const TImage& picture, POINT p)
{
    const BYTE* pixel = picture.GetLine(p.y) + 3 * p.x;
    return RGB(pixel[2], pixel[1], pixel[0]);
}

TEST(CalendarLook, May2025WithTheHolidaysOfTheInstallationRules)
{
    ASSERT_TRUE(FontProblem().empty()) << FontProblem();
    static int argc = 1;
    static char name[] = "browser_golden_tests";
    static char* argv[] = { name, nullptr };
    lum::user::StartDisplay(argc, argv);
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

    TImage shown = PictureOf(view->m_hWnd);
    ASSERT_TRUE(shown.IsValid());
    lum::user::SaveTestPicture(lum::user::GrabWindowPixels(view->m_hWnd), "calendar-may-2025");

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

    const fs::path kept = fs::path(LUM_BROWSER_GOLDEN_DIR) / "calendar-may-2025.png";
    TImagePNG png;
    const char* update = std::getenv("LUM_UPDATE_GOLDEN");
    if (update && *update && std::string(update) != "0") {
        ASSERT_GE(shown.SetImage(&png, kept.c_str(), 1), 0);
        std::printf("wrote %s\n", kept.c_str());
    } else {
        const TImage expected = ReadPicture(kept);
        ASSERT_TRUE(expected.IsValid()) << "no kept picture " << kept << "; run with LUM_UPDATE_GOLDEN=1 to make it";
        ASSERT_EQ(expected.GetWidth(), shown.GetWidth());
        ASSERT_EQ(expected.GetHeight(), shown.GetHeight());
        const double share = DifferentShare(expected, shown, 40);
        if (share > 0.004) {
            const fs::path actual = fs::temp_directory_path() / "calendar-may-2025.actual.png";
            shown.SetImage(&png, actual.c_str(), 1);
            ADD_FAILURE() << share * 100 << "% of the pixels differ from " << kept << "; this run's picture: " << actual;
        }
    }
    view->DestroyWindow();
    view.reset();
    frame.DestroyWindow();
    HolidayCalendar::ReplaceInstance(nullptr);
    SetSubstituteHolidayMode(SUBSTITUTE_FROM_LOCALE);
}

} // namespace

int main(int argc, char** argv)
{
    std::string pattern = (fs::temp_directory_path() / "lum-fonts.XXXXXX").string();
    if (mkdtemp(pattern.data()))
        PinFonts(pattern);
    else
        FontProblem() = "cannot make a folder for the font configuration";
    ::testing::InitGoogleTest(&argc, argv);
    const int result = RUN_ALL_TESTS();
    std::error_code ignored;
    fs::remove_all(pattern, ignored);
    return result;
}
