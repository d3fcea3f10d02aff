// The holiday dialogs' look in the language the locale asks for, pinned: the
// holiday list and the rule editor are rendered with a fixed set of fonts
// (DejaVu Sans and Noto Sans CJK JP, nothing else the machine has) and
// compared with kept pictures, one per dialog and language. ctest runs this
// program once on an English and once on a Japanese locale; run alone it
// checks the language its environment gives. Holiday names are Japanese in
// both, as a Japanese installation's holiday file has them: they must render
// whatever the language.
//
// LUM_UPDATE_GOLDEN=1 writes the pictures afresh (look at them before they
// are committed); otherwise a picture that differs is left in the temporary
// folder beside the kept one's name.
#include "CalendarTestUtil.h"

#include "calendar/HolidayListDlg.h"
#include "calendar/HolidayRuleEditDlg.h"
#include "resources/calendar_ids.h"

#include "duzo_image.h"
#include "user_harness.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

namespace fs = std::filesystem;

namespace {

// What the font set could not be made of; empty when the fonts are pinned.
std::string& FontProblem()
{
    static std::string problem;
    return problem;
}

// The fonts the pictures were made with, from the packages scripts/setup installs.
const char* const kPinnedFonts[] = {
    "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",      // fonts-dejavu-core
    "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf", // fonts-dejavu-core
    "/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc", // fonts-noto-cjk
    "/usr/share/fonts/opentype/noto/NotoSansCJK-Bold.ttc",    // fonts-noto-cjk
};

// A font configuration of its own under `folder` that knows only the pinned
// files, and within the CJK collections only the Japanese faces, so that the
// same face draws every ideograph on every machine. Must run before the GUI
// application starts, which reads it once.
void PinFonts(const fs::path& folder)
{
    const fs::path fonts = folder / "fonts";
    std::error_code error;
    fs::create_directories(fonts, error);
    for (const char* file : kPinnedFonts) {
        if (!fs::exists(file)) {
            FontProblem() = std::string("missing font ") + file + " (scripts/setup installs it)";
            return;
        }
        fs::create_symlink(file, fonts / fs::path(file).filename(), error);
    }
    std::string rejected;
    for (const char* face : { "Noto Sans CJK SC", "Noto Sans CJK TC", "Noto Sans CJK HK", "Noto Sans CJK KR",
                              "Noto Sans Mono CJK JP", "Noto Sans Mono CJK SC", "Noto Sans Mono CJK TC",
                              "Noto Sans Mono CJK HK", "Noto Sans Mono CJK KR" })
        rejected += std::string("<pattern><patelt name=\"family\"><string>") + face + "</string></patelt></pattern>";
    const fs::path config = folder / "fonts.conf";
    std::ofstream(config) << "<?xml version=\"1.0\"?>\n<!DOCTYPE fontconfig SYSTEM \"fonts.dtd\">\n<fontconfig>\n"
                          << "<dir>" << fonts.string() << "</dir>\n<cachedir>" << (folder / "cache").string()
                          << "</cachedir>\n<selectfont><rejectfont>" << rejected << "</rejectfont></selectfont>\n"
                          << "<alias><family>sans-serif</family><prefer><family>DejaVu Sans</family>"
                             "<family>Noto Sans CJK JP</family></prefer></alias>\n"
                          << "<alias><family>serif</family><prefer><family>DejaVu Sans</family>"
                             "<family>Noto Sans CJK JP</family></prefer></alias>\n"
                          << "<alias><family>monospace</family><prefer><family>DejaVu Sans</family>"
                             "<family>Noto Sans CJK JP</family></prefer></alias>\n"
                          << "</fontconfig>\n";
    setenv("FONTCONFIG_FILE", config.c_str(), 1);
}

const char* LanguageName() { return GetUserDefaultUILanguage() == 0x0411 ? "ja" : "en"; }

// The window's pixels as a 24-bit picture.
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

bool WritePng(TImage& picture, const fs::path& path)
{
    TImagePNG writer;
    return picture.SetImage(&writer, path.c_str(), 1) >= 0;
}

TImage ReadPicture(const fs::path& path)
{
    TImage picture;
    std::unique_ptr<TImage> file(TImageGenerator::CreateInstance(path.c_str(), -1));
    if (file && file->Open(path.c_str(), DUZO_OPEN_PATH) >= 0 && file->GetImage(0) >= 0) {
        picture = *file;
        if (picture.GetBitCount() != 24)
            picture.Destroy();
    }
    return picture;
}

// The share of pixels that differ by more than `threshold` in a channel:
// anti-aliased edges may move a little between machines, a changed look moves
// many more.
double DifferentShare(const TImage& a, const TImage& b, int threshold)
{
    long long different = 0;
    for (LONG y = 0; y < a.GetHeight(); ++y) {
        const BYTE* p = a.GetLine(y);
        const BYTE* q = b.GetLine(y);
        for (LONG i = 0; i < a.GetWidth() * 3; i += 3)
            if (std::max({ std::abs(p[i] - q[i]), std::abs(p[i + 1] - q[i + 1]), std::abs(p[i + 2] - q[i + 2]) })
                > threshold)
                ++different;
    }
    return static_cast<double>(different) / (static_cast<double>(a.GetWidth()) * a.GetHeight());
}

// Compares what `window` shows with the kept picture `name`-<language>.png.
void ExpectLooksAsKept(HWND window, const std::string& name)
{
    TImage shown = PictureOf(window);
    ASSERT_TRUE(shown.IsValid());
    const fs::path kept = fs::path(LUM_CALENDAR_GOLDEN_DIR) / (name + "-" + LanguageName() + ".png");
    const char* update = std::getenv("LUM_UPDATE_GOLDEN");
    if (update && *update && std::string(update) != "0") {
        ASSERT_TRUE(WritePng(shown, kept));
        std::printf("wrote %s\n", kept.c_str());
        return;
    }
    const TImage expected = ReadPicture(kept);
    ASSERT_TRUE(expected.IsValid()) << "no kept picture " << kept << "; run with LUM_UPDATE_GOLDEN=1 to make it";
    const fs::path actual = fs::temp_directory_path() / kept.filename().replace_extension(".actual.png");
    if (expected.GetWidth() != shown.GetWidth() || expected.GetHeight() != shown.GetHeight()) {
        WritePng(shown, actual);
        FAIL() << "size " << shown.GetWidth() << "x" << shown.GetHeight() << " differs from " << kept << " ("
               << expected.GetWidth() << "x" << expected.GetHeight() << "); this run's picture: " << actual;
    }
    const double share = DifferentShare(expected, shown, 40);
    if (share > 0.004) {
        WritePng(shown, actual);
        ADD_FAILURE() << share * 100 << "% of the pixels differ from " << kept << "; this run's picture: " << actual;
    }
}

class HolidayDialogsLook : public caltest::CalendarWorld {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(FontProblem().empty()) << FontProblem();
        caltest::CalendarWorld::SetUp();
        // A Japanese installation's holidays, and a user's own rules in both scripts.
        Write(InstallPath(), "[Holidays]\n*/1/1 元日\n*/1/2Mon 成人の日\n*/2/11 建国記念の日\n"
                             "VernalEquinox 春分の日\n*/4/29 昭和の日\n*/5/3 憲法記念日\n*/5/4 みどりの日\n"
                             "*/5/5 こどもの日\n*/7/3Mon 海の日\n*/9/3Mon 敬老の日\n[Events]\n*/7/7 七夕\n");
        Write(UserPath(), "[Holidays]\n*/8/11 Mountain trip\n[Events]\n2004/1/16 誕生日\n");
        MakeCalendar();
    }
};

} // namespace

TEST_F(HolidayDialogsLook, TheHolidayListShowsEveryTextInTheLocalesLanguage)
{
    HolidayListDlg dialog;
    ASSERT_TRUE(caltest::OpenModeless(dialog, IDD_HOLIDAY_LIST));
    ExpectLooksAsKept(dialog.GetSafeHwnd(), "holiday-list");
    dialog.DestroyWindow();
}

TEST_F(HolidayDialogsLook, TheRuleEditorShowsEveryTextInTheLocalesLanguage)
{
    DateRule rule;
    rule.SetDate(2004, 1, 16);
    rule.SetName("誕生日 Birthday");
    rule.SetHoliday(TRUE);
    HolidayRuleEditDlg editor;
    editor.SetRule(&rule);
    ASSERT_TRUE(caltest::OpenModeless(editor, IDD_HOLIDAY_RULE_EDIT));
    // No caret blinking in the picture.
    SetFocus(::GetDlgItem(editor.GetSafeHwnd(), IDOK));
    lum::user::PumpUntilIdle();
    ExpectLooksAsKept(editor.GetSafeHwnd(), "rule-editor");
    editor.DestroyWindow();
}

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
