// The holiday dialogs' look in the language the locale asks for, pinned: the
// holiday list and the rule editor are rendered with a fixed set of fonts
// (DejaVu Sans and Noto Sans CJK JP, nothing else the machine has) and
// compared with kept pictures, one per dialog and language. ctest runs this
// program once on an English and once on a Japanese locale; run alone it
// checks the language its environment gives. Holiday names are Japanese in
// both, as a Japanese installation's holiday file has them: they must render
// whatever the language.
#include "calendar/tests/CalendarTestUtil.h"

#include "calendar/ui/HolidayListDlg.h"
#include "calendar/ui/HolidayRuleEditDlg.h"
#include "env/tests/golden/GoldenPicture.h"
#include "resources/calendar_ids.h"

#include "user_harness.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace fs = std::filesystem;

namespace {

const char* LanguageName() { return GetUserDefaultUILanguage() == 0x0411 ? "ja" : "en"; }

// Compares what `window` shows with the kept picture `name`-<language>.png.
void ExpectLooksAsKept(HWND window, const std::string& name)
{
    const std::string picture = name + "-" + LanguageName();
    TImage shown = golden::CaptureWindow(window, picture);
    golden::ExpectLooksAsKept(shown, fs::path(LUM_CALENDAR_GOLDEN_DIR) / (picture + ".png"));
}

class HolidayDialogsLook : public caltest::CalendarWorld {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(golden::FontProblem().empty()) << golden::FontProblem();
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
    golden::FontSet fonts;
    // From the packages fonts-dejavu-core and fonts-noto-cjk.
    fonts.files = { "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf",
                    "/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc",
                    "/usr/share/fonts/opentype/noto/NotoSansCJK-Bold.ttc" };
    // Within the CJK collections only the Japanese faces, so that the same
    // face draws every ideograph on every machine.
    fonts.rejectedFaces = { "Noto Sans CJK SC",      "Noto Sans CJK TC",      "Noto Sans CJK HK",
                            "Noto Sans CJK KR",      "Noto Sans Mono CJK JP", "Noto Sans Mono CJK SC",
                            "Noto Sans Mono CJK TC", "Noto Sans Mono CJK HK", "Noto Sans Mono CJK KR" };
    fonts.preferredFamilies = { "DejaVu Sans", "Noto Sans CJK JP" };
    return golden::RunWithPinnedFonts(argc, argv, fonts);
}
