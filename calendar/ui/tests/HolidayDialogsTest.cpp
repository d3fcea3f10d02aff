/*
 * Drives the holiday rule editor and the holiday list as a user would, and checks control texts,
 * enabled states, stored rules, the written user file and the broadcasts. RuleEditorTest opens the
 * editor modeless and works its controls with messages, while one test runs it modal so that
 * Return and Escape pass through the dialog's own loop. HolidayListTest writes an installation
 * file and a user file, makes the calendar from them and then opens the list, an order its tests
 * depend on. There the rule editor is never shown: TestListDlg answers for it from a queue of
 * prepared rules. The helpers pump the message queue after acting, so a check can follow at once.
 */
#include "calendar/tests/CalendarTestUtil.h"

#include "calendar/ui/HolidayListDlg.h"
#include "calendar/ui/HolidayRuleEditDlg.h"
#include "calendar/RuleDisplayTexts.h"
#include "calendar/RuleList.h"
#include "env/PrivateMessages.h"
#include "resources/calendar_ids.h"
#include "kernel_system.h"
#include "uikit/tests/ModalDialogRun.h"
#include "user_harness.h"

#include <string>
#include <vector>

namespace {

using caltest::CalendarWorld;

// Injected input and posted messages take effect when they are dispatched, so a check made before
// this call could still see the old state.
void Pump() { lum::user::PumpUntilIdle(); }

std::string TextOf(HWND window)
{
    // GetWindowText cuts the text to 255 characters and the terminating null, which is ample for
    // the short labels and numbers read here.
    char text[256] = {};
    GetWindowText(window, text, sizeof text);
    return text;
}

// Clicks a client point of a window.
void Click(HWND window, int x, int y)
{
    // Injected mouse events take screen points, so the client point is converted first. The move
    // goes ahead of the press so that the pointer is already over the window when the button goes
    // down.
    POINT p { x, y };
    ClientToScreen(window, &p);
    lum::user::InjectMouse(WM_MOUSEMOVE, p);
    lum::user::InjectMouse(WM_LBUTTONDOWN, p, MK_LBUTTON);
    lum::user::InjectMouse(WM_LBUTTONUP, p);
    Pump();
}

class RuleEditorTest : public CalendarWorld {
protected:
    // Hands the rule over before the window exists, so the controls have to be filled from it
    // while the dialog opens. Without a rule the editor keeps the one it was constructed with.
    void Open(const DateRule* rule = nullptr)
    {
        if (rule)
            m_editor.SetRule(rule);
        ASSERT_TRUE(caltest::OpenModeless(m_editor, IDD_HOLIDAY_RULE_EDIT));
    }
    // The window goes before the base fixture takes its world down. A test that never opened the
    // editor has no handle, and nothing is destroyed.
    void TearDown() override
    {
        if (m_editor.GetSafeHwnd())
            m_editor.DestroyWindow();
        CalendarWorld::TearDown();
    }
    HWND Item(int id) { return ::GetDlgItem(m_editor.m_hWnd, id); }
    // Replaces the whole text of an edit. The focus is moved there first so that a later Leave
    // really takes it away from this edit. SetWindowText makes the edit send its change
    // notification, so the dialog reacts as it does to typing, but the clamping waits until the
    // focus leaves.
    void Type(int id, const char* text)
    {
        SetFocus(Item(id));
        SetWindowText(Item(id), text);
        Pump();
    }
    // Leaves the focused edit for the name edit.
    void Leave()
    {
        // Moving the focus to another control is what sends the kill-focus notification. After
        // typing into the name edit itself this would move nothing.
        SetFocus(Item(IDC_RULE_NAME));
        Pump();
    }
    // Index 0 is the single value and index 1 is every one, as the tests below rely on.
    void ChooseKind(int comboId, int index)
    {
        SendMessage(Item(comboId), CB_SETCURSEL, static_cast<WPARAM>(index), 0);
        // CB_SETCURSEL does not notify the parent, so the selection change a user's choice would
        // cause is sent by hand. Without it the rule would keep its old kind.
        SendMessage(m_editor.m_hWnd, WM_COMMAND, MAKEWPARAM(comboId, CBN_SELCHANGE),
                    reinterpret_cast<LPARAM>(Item(comboId)));
        Pump();
    }
    std::pair<int, int> DayRange()
    {
        int low = 0;
        int high = 0;
        // The 32-bit form of the message writes both limits through pointers, the lower by WPARAM
        // and the upper by LPARAM.
        SendMessage(Item(IDC_RULE_DAY_SPIN), UDM_GETRANGE32, reinterpret_cast<WPARAM>(&low), reinterpret_cast<LPARAM>(&high));
        return { low, high };
    }
    static DateRule Dated(int year, int month, int day, const char* name)
    {
        DateRule rule;
        rule.SetDate(year, month, day);
        rule.SetName(name);
        return rule;
    }

    // Constructed with the fixture, before the test body runs, so the date of its default rule is
    // taken at that moment.
    HolidayRuleEditDlg m_editor;
};

} // namespace

TEST_F(RuleEditorTest, ANewRuleIsAnUnnamedEventOfToday)
{
    Open();
    SYSTEMTIME now {};
    GetLocalTime(&now);
    EXPECT_EQ(TextOf(Item(IDC_RULE_YEAR)), std::to_string(now.wYear));
    EXPECT_EQ(TextOf(Item(IDC_RULE_MONTH)), std::to_string(now.wMonth));
    EXPECT_EQ(TextOf(Item(IDC_RULE_DAY)), std::to_string(now.wDay));
    // Components are numbered 0 for the year, 1 for the month and 2 for the day in this call and
    // in GetKind, GetSingle, SetEvery and GetValues.
    EXPECT_EQ(TextOf(Item(IDC_RULE_YEAR_KIND)), ComponentDisplayLabel(0, DRK_SIMPLE));
    EXPECT_EQ(SendMessage(Item(IDC_RULE_EVENT), BM_GETCHECK, 0, 0), BST_CHECKED);
    EXPECT_EQ(SendMessage(Item(IDC_RULE_HOLIDAY), BM_GETCHECK, 0, 0), BST_UNCHECKED);
    // The day's combo box stays hidden: unlike the year and the month, the day is offered as a
    // single value here.
    EXPECT_FALSE(IsWindowVisible(Item(IDC_RULE_DAY_KIND)));
    EXPECT_FALSE(IsWindowEnabled(Item(IDOK))) << "no name yet";

    Type(IDC_RULE_NAME, "   ");
    EXPECT_FALSE(IsWindowEnabled(Item(IDOK))) << "blanks are no name";
    // The blanks around the name are trimmed on the way into the rule: "  Party " is stored as
    // "Party". The same trimming leaves nothing of three blanks, which is why OK stayed disabled
    // above.
    Type(IDC_RULE_NAME, "  Party ");
    EXPECT_TRUE(IsWindowEnabled(Item(IDOK)));
    EXPECT_STREQ(m_editor.GetRule().GetName().GetText(), "Party");

    // BM_CLICK acts like a real click: the button is checked and the dialog is notified, so both
    // the stored flag and the other radio button must follow.
    SendMessage(Item(IDC_RULE_HOLIDAY), BM_CLICK, 0, 0);
    Pump();
    EXPECT_TRUE(m_editor.GetRule().IsHoliday());
    EXPECT_EQ(SendMessage(Item(IDC_RULE_EVENT), BM_GETCHECK, 0, 0), BST_UNCHECKED);
}

TEST_F(RuleEditorTest, LeavingAnEditClampsItIntoItsRange)
{
    const DateRule april = Dated(2005, 4, 10, "Spring");
    Open(&april);
    EXPECT_EQ(DayRange(), std::make_pair(1, 30));

    // 31 lies above April's 30 days. The text stands while it is being typed and is pulled down to
    // 30 when the focus leaves, and the rule has to follow the corrected text.
    Type(IDC_RULE_DAY, "31");
    Leave();
    EXPECT_EQ(TextOf(Item(IDC_RULE_DAY)), "30");
    EXPECT_EQ(m_editor.GetRule().GetSingle(2), 30);

    Type(IDC_RULE_YEAR, "2200");
    Leave();
    EXPECT_EQ(TextOf(Item(IDC_RULE_YEAR)), "2100");
    EXPECT_EQ(m_editor.GetRule().GetSingle(0), 2100);

    // No Leave here: typing the month is enough to store it and to set the day range anew. The
    // year is still the clamped 2100, which is divisible by 100 but not by 400, so February has 28
    // days.
    Type(IDC_RULE_MONTH, "2");
    EXPECT_EQ(m_editor.GetRule().GetSingle(1), 2);
    EXPECT_EQ(DayRange(), std::make_pair(1, 28)) << "February 2100 is no leap month";
}

TEST_F(RuleEditorTest, EveryYearDisablesTheYearAndFebruaryGetsItsLeapDay)
{
    const DateRule february = Dated(2005, 2, 10, "Mid");
    // 2005 is a common year, so the range starts at 28 days and the leap day can come only from
    // the change to every year.
    Open(&february);
    EXPECT_EQ(DayRange(), std::make_pair(1, 28));
    ChooseKind(IDC_RULE_YEAR_KIND, 1);
    EXPECT_FALSE(IsWindowEnabled(Item(IDC_RULE_YEAR)));
    EXPECT_EQ(m_editor.GetRule().GetKind(0), DRK_EVERY);
    EXPECT_EQ(DayRange(), std::make_pair(1, 28)) << "the day range stays until the day is set up again";

    // Set up again, February of no particular year may have 29 days.
    DateRule everyYear = m_editor.GetRule();
    // GetRule refers to the dialog's own rule, so a separate copy is handed back. Setting it on
    // the open dialog runs the day setup again, now without a particular year.
    m_editor.SetRule(&everyYear);
    EXPECT_EQ(DayRange(), std::make_pair(1, 29));
    EXPECT_FALSE(IsWindowEnabled(Item(IDC_RULE_YEAR)));

    // Unlike the year's kind, the month's kind changes the day range at once. A rule for every
    // month must allow 31 days, and day 10 fits the new range, so it is kept.
    ChooseKind(IDC_RULE_MONTH_KIND, 1);
    EXPECT_EQ(m_editor.GetRule().GetKind(1), DRK_EVERY);
    EXPECT_FALSE(IsWindowEnabled(Item(IDC_RULE_MONTH)));
    EXPECT_EQ(DayRange(), std::make_pair(1, 31));
    EXPECT_EQ(m_editor.GetRule().GetSingle(2), 10) << "the shown day stays";
}

TEST_F(RuleEditorTest, RulesOfOtherKindsShowAsSingleValues)
{
    DateRule secondMonday;
    secondMonday.SetEvery(0);
    secondMonday.SetSingle(1, 1);
    // The second Monday: the first number is the week and the second the weekday. The day edit can
    // show one number, so it takes the first, 2, and opening the editor already turns the second
    // Monday of January into 2 January.
    secondMonday.SetNthWeekday(2, 1);
    secondMonday.SetName("Coming of Age");
    secondMonday.SetHoliday(TRUE);
    Open(&secondMonday);
    EXPECT_EQ(TextOf(Item(IDC_RULE_DAY)), "2");
    EXPECT_EQ(m_editor.GetRule().GetKind(2), DRK_SIMPLE) << "the shown day is stored at once";
    EXPECT_EQ(m_editor.GetRule().GetSingle(2), 2);
    EXPECT_EQ(SendMessage(Item(IDC_RULE_HOLIDAY), BM_GETCHECK, 0, 0), BST_CHECKED);
    EXPECT_TRUE(IsWindowEnabled(Item(IDOK)));

    DateRule season;
    season.SetSeason(0);
    season.SetName("Spring");
    // The dialog is already open, so this refreshes its controls. The season occupies both the
    // year and the month component, and showing it must not overwrite either.
    ASSERT_TRUE(m_editor.SetRule(&season));
    EXPECT_EQ(m_editor.GetRule().GetKind(0), DRK_SEASON) << "kept until the year or month is changed";
    EXPECT_EQ(m_editor.GetRule().GetKind(1), DRK_SEASON);
    // A null rule is refused, and the caller learns it from the FALSE answer.
    EXPECT_FALSE(m_editor.SetRule(nullptr));
}

TEST_F(RuleEditorTest, ARuleForEveryDayOfItsMonthKeepsItsDaysWhenRenamed)
{
    DateRule january;
    january.SetEvery(0);
    january.SetSingle(1, 1);
    january.SetEvery(2);
    january.SetName("Month of rest");
    Open(&january);
    // A day of the kind every disables its edit. In contrast to the nth weekday above, the number
    // shown there must not be stored, or a whole month would shrink to one day.
    EXPECT_FALSE(IsWindowEnabled(Item(IDC_RULE_DAY)));
    EXPECT_EQ(m_editor.GetRule().GetKind(2), DRK_EVERY) << "the shown day is not stored";

    Type(IDC_RULE_NAME, "Month of quiet");
    // The single kind is already chosen, so the month keeps its value, but the notification still
    // runs the month's reaction. That reaction sets the day up again and is a second chance to
    // lose the day's kind.
    ChooseKind(IDC_RULE_MONTH_KIND, 0);
    EXPECT_EQ(m_editor.GetRule().GetKind(2), DRK_EVERY);
    EXPECT_STREQ(m_editor.GetRule().GetName().GetText(), "Month of quiet");
    // The 15th is neither the first day nor a number typed here, so it matches only if the rule
    // still covers the whole month.
    EXPECT_TRUE(RuleList::HoldsOn(m_editor.GetRule(), 2005, 1, 15));
}

namespace {

// A key for the loop that runs next: the dialog's own loop, which gives the
// dialog its keys (a pump of the test's own would not).
void PressKey(UINT key)
{
    lum::user::InjectKey(key, true);
    lum::user::InjectKey(key, false);
}

} // namespace

// The editor is a small form: Return in any of its fields presses OK once a
// name is there (nothing before), with the numbers clamped as leaving their
// fields clamps them; Escape cancels from anywhere.
TEST_F(CalendarWorld, ReturnInTheRuleEditorsFieldsPressesOkAndEscapeCancels)
{
    struct Case {
        const char* name;
        int field;         // where Return or Escape is pressed
        const char* year;  // typed into the year field first, or null
        UINT key;
        INT_PTR result;
        // Compared after OK only; for the Escape case the value is not looked at.
        int yearAfter;
    };
    SYSTEMTIME now {};
    GetLocalTime(&now);
    const Case cases[] = {
        { "Return in the name", IDC_RULE_NAME, nullptr, VK_RETURN, IDOK, now.wYear },
        { "Return in the year, out of range", IDC_RULE_YEAR, "2200", VK_RETURN, IDOK, 2100 },
        { "Return on a radio button", IDC_RULE_HOLIDAY, nullptr, VK_RETURN, IDOK, now.wYear },
        { "Escape in the name", IDC_RULE_NAME, nullptr, VK_ESCAPE, IDCANCEL, now.wYear },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new editor for each case, so the name is empty again when the first Return is pressed.
        HolidayRuleEditDlg editor;
        bool openWithoutName = false;
        // The steps run in turn inside the modal loop. Each ends by queuing a key, which that loop
        // handles after the step has returned, so the effect of the first Return can be read only
        // in the second step.
        const INT_PTR result = uitest::RunModal(editor, {
            [&] {
                ::SetFocus(::GetDlgItem(editor.GetSafeHwnd(), IDC_RULE_NAME));
                PressKey(VK_RETURN); // no name yet: nothing happens
                return true;
            },
            [&] {
                HWND dialog = editor.GetSafeHwnd();
                // Had the first Return closed the editor, its window would no longer be visible
                // here.
                openWithoutName = ::IsWindowVisible(dialog) != FALSE;
                uitest::TypeInto(dialog, IDC_RULE_NAME, "Party");
                if (c.year)
                    uitest::TypeInto(dialog, IDC_RULE_YEAR, c.year);
                ::SetFocus(::GetDlgItem(dialog, c.field));
                // In the year case the focus is still in the edit holding 2200, so no leaving has
                // clamped it. OK itself must bring it to 2100.
                PressKey(c.key);
                return true;
            },
        });
        EXPECT_TRUE(openWithoutName) << "Return without a name keeps the editor open";
        EXPECT_EQ(result, c.result);
        if (result == IDOK) {
            EXPECT_STREQ(editor.GetRule().GetName().GetText(), "Party");
            const RuleValueList* years = editor.GetRule().GetValues(0, DRK_SIMPLE);
            // The list is checked before front() is called, which needs at least one element.
            ASSERT_TRUE(years && !years->Items().empty());
            EXPECT_EQ(years->Items().front(), c.yearAfter);
        }
    }
}

namespace {

// The list dialog with the rule editor answered by the test.
class TestListDlg : public HolidayListDlg {
public:
    std::vector<DateRule> m_answers; // the rules the "user" enters, in turn
    std::vector<DateRule> m_shown; // the rules the editor was opened with
    int m_failures { 0 };

protected:
    // The editor's window is never created. Its rule is recorded first, because the prepared
    // answer then replaces it, and the list reads the answer from the editor as after a real OK.
    // With no answer left the editor counts as cancelled, so a test that prepares none leaves the
    // list unchanged.
    INT_PTR RunRuleEditor(HolidayRuleEditDlg& editor) override
    {
        m_shown.push_back(editor.GetRule());
        if (m_answers.empty())
            return IDCANCEL;
        editor.SetRule(&m_answers.front());
        m_answers.erase(m_answers.begin());
        return IDOK;
    }
    // Counted instead of reported to a user, so the test can check the failure and go on.
    void ReportSaveFailure() override { ++m_failures; }
};

class HolidayListTest : public CalendarWorld {
protected:
    // Two rules in each file give the four rows most tests start from: rows 0 and 1 from the
    // installation, rows 2 and 3 from the user.
    void SetUp() override
    {
        CalendarWorld::SetUp();
        Write(InstallPath(), "[Holidays]\n*/1/1 New Year\n[Events]\n*/12/24 Eve\n");
        Write(UserPath(), "[Holidays]\n*/2/2 Mine ; mine alone\n[Events]\n*/3/3 Doll\n");
        // Kept to prove later that Cancel left the file as it was, byte for byte.
        m_userText = Read(UserPath());
    }
    // The calendar is made here and not in SetUp, so a test can still rewrite the files before
    // they are read.
    void Open()
    {
        MakeCalendar();
        ASSERT_TRUE(caltest::OpenModeless(m_dialog, IDD_HOLIDAY_LIST));
    }
    void TearDown() override
    {
        if (m_dialog.GetSafeHwnd())
            m_dialog.DestroyWindow();
        CalendarWorld::TearDown();
    }
    HWND Item(int id) { return ::GetDlgItem(m_dialog.m_hWnd, id); }
    CListCtrl& List() { return m_dialog.GetList(); }
    std::vector<std::string> Names()
    {
        std::vector<std::string> names;
        for (int row = 0; row < List().GetItemCount(); ++row)
            names.push_back(static_cast<const char*>(List().GetItemText(row, 0)));
        return names;
    }
    void ClickRow(int row)
    {
        RECT r {};
        List().GetItemRect(row, &r, LVIR_BOUNDS);
        // A point 20 pixels in from the row's left edge and half way down lies within the name
        // column.
        Click(List().m_hWnd, r.left + 20, (r.top + r.bottom) / 2);
    }
    void Press(UINT key)
    {
        lum::user::InjectKey(key, true);
        lum::user::InjectKey(key, false);
        Pump();
    }
    // Sends the dialog the notification a button click gives. The handler has finished when
    // SendMessage returns, and the pump then deals with whatever it posted.
    void Command(int id)
    {
        SendMessage(m_dialog.m_hWnd, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(Item(id)));
        Pump();
    }
    bool Selected(int row) { return (List().GetItemState(row, LVIS_SELECTED) & LVIS_SELECTED) != 0; }

    TestListDlg m_dialog;
    std::string m_userText;
};

} // namespace

TEST_F(HolidayListTest, ShowsBothFilesWithTheInstallationsRulesFirst)
{
    Open();
    // "Mine " keeps its trailing blank: the line is cut at the semicolon and the blank before it
    // belongs to the name.
    EXPECT_EQ(Names(), (std::vector<std::string> { "New Year", "Eve", "Mine ", "Doll" }));
    EXPECT_STREQ(List().GetItemText(0, 2), HolidayDisplayLabel(TRUE));
    EXPECT_STREQ(List().GetItemText(1, 2), HolidayDisplayLabel(FALSE));
    // A row's item data, not its row number, is what IsInstallationRule takes.
    EXPECT_TRUE(m_dialog.IsInstallationRule(static_cast<int>(List().GetItemData(1))));
    EXPECT_FALSE(m_dialog.IsInstallationRule(static_cast<int>(List().GetItemData(2))));
    EXPECT_FALSE(IsWindowEnabled(Item(IDC_HOLIDAY_EDIT)));
    EXPECT_FALSE(IsWindowEnabled(Item(IDC_HOLIDAY_DELETE)));

    // Installation rows are drawn greyed on the alternating backgrounds.
    lum::user::WindowPixels pixels = lum::user::GrabWindowPixels(List().m_hWnd);
    RECT row {};
    List().GetItemRect(1, &row, LVIR_BOUNDS);
    // Sampled 4 pixels from the right edge, clear of the short texts. Rows count from 0, so row 1
    // has the odd colour.
    EXPECT_EQ(pixels.ColorAt(row.right - 4, (row.top + row.bottom) / 2), HolidayListDlg::kOddRowColor);
}

TEST_F(HolidayListTest, HostileLinesOfTheUsersFileOpenAndPaintTheList)
{
    // Lines another program or a hand edit may leave: a name of 100,000
    // characters, numbers beyond any date, bytes that are no text.
    const std::string longName(100000, 'L');
    Write(UserPath(), "[Holidays]\n*/1/5 " + longName + "\n99999999999/1/1 Big year\n*/-2147483648-2147483647/3 Wide\n" +
                          "*/1/6 Bad\xff\xfe bytes\n*/1/7 %s%n%x\n[Events]\n*/*/* Every day\n");
    Open();
    const std::vector<std::string> names = Names();
    // Two installation rules and six lines of the user's, none of them dropped. The count is
    // asserted because the checks below index into the names.
    ASSERT_EQ(names.size(), 8u);
    EXPECT_EQ(names[2], longName);
    // Format characters in a name must come through as plain text. It is the fifth of the user's
    // lines, hence index 6 after the two installation rows.
    EXPECT_EQ(names[6], "%s%n%x");
    // Painting shortens the long name to its column.
    lum::user::WindowPixels pixels = lum::user::GrabWindowPixels(List().m_hWnd);
    RECT row {};
    List().GetItemRect(2, &row, LVIR_BOUNDS);
    EXPECT_EQ(pixels.ColorAt(row.right - 4, (row.top + row.bottom) / 2), HolidayListDlg::kEvenRowColor);
}

TEST_F(HolidayListTest, InstallationRowsCannotBeSelected)
{
    Open();
    ClickRow(0);
    EXPECT_FALSE(Selected(0)) << "a click leaves an installation row unselected";
    EXPECT_FALSE(IsWindowEnabled(Item(IDC_HOLIDAY_EDIT)));

    ClickRow(2);
    EXPECT_TRUE(Selected(2));
    EXPECT_TRUE(IsWindowEnabled(Item(IDC_HOLIDAY_EDIT)));
    EXPECT_TRUE(IsWindowEnabled(Item(IDC_HOLIDAY_DELETE)));

    // Up from row 2 lands on row 1, an installation rule. The old selection is given up and no new
    // one is made, so both buttons must go off.
    Press(VK_UP);
    EXPECT_FALSE(Selected(2)) << "the selection moved";
    EXPECT_FALSE(Selected(1)) << "nor does an arrow key select one";
    EXPECT_FALSE(IsWindowEnabled(Item(IDC_HOLIDAY_EDIT)));
    EXPECT_FALSE(IsWindowEnabled(Item(IDC_HOLIDAY_DELETE)));

    // Home and End jump over the rows; the first was left selected under
    // enabled buttons, so Delete took an installation rule out of the list.
    ClickRow(2);
    Press(VK_HOME);
    EXPECT_FALSE(Selected(0));
    EXPECT_FALSE(IsWindowEnabled(Item(IDC_HOLIDAY_DELETE)));
    Press(VK_END);
    EXPECT_TRUE(Selected(3));
    EXPECT_TRUE(IsWindowEnabled(Item(IDC_HOLIDAY_EDIT)));
}

TEST_F(HolidayListTest, AnAddedDuplicateIsSavedOnceAndEveryoneIsTold)
{
    Open();
    // The first answer equals the user's own Doll rule, the second is new. Each Add takes the next
    // one.
    m_dialog.m_answers = { caltest::YearlyRule(3, 3, "Doll", FALSE), caltest::YearlyRule(5, 5, "Kite", TRUE) };
    Command(IDC_HOLIDAY_ADD);
    Command(IDC_HOLIDAY_ADD);
    EXPECT_EQ(Names(), (std::vector<std::string> { "New Year", "Eve", "Mine ", "Doll", "Doll", "Kite" }));
    ASSERT_EQ(m_dialog.m_shown.size(), 2u);
    EXPECT_EQ(m_dialog.m_shown[0].GetName().str(), "") << "a new rule starts unnamed";

    Command(IDOK);
    EXPECT_FALSE(IsWindowVisible(m_dialog.m_hWnd)) << "the dialog closed";
    // The second Doll is gone, and Kite stands in the holiday section although it was added last:
    // the file is written by section, not in the order of the rows.
    EXPECT_EQ(Read(UserPath()), "[Holidays]\n*/2/2\t\t\tMine \n*/5/5\t\t\tKite\n[Events]\n*/3/3\t\t\tDoll\n");
    EXPECT_EQ(Broadcasts(), (std::vector<UINT> { WM_HOLIDAYS_CHANGED, WM_CALENDAR_OBJECTS_REFRESH }));
    // The calendar in memory knows the new rule too, not just the file.
    EXPECT_EQ(HolidayCalendar::GetInstance().GetRulesForDate(2004, 5, 5)->GetCount(), 1);
}

TEST_F(HolidayListTest, EditReplacesTheRowAndDeleteRemovesEverySelectedRow)
{
    Open();
    ClickRow(2);
    m_dialog.m_answers = { caltest::YearlyRule(2, 2, "Renamed", TRUE) };
    Command(IDC_HOLIDAY_EDIT);
    ASSERT_EQ(m_dialog.m_shown.size(), 1u);
    EXPECT_EQ(m_dialog.m_shown[0].GetName().str(), "Mine ") << "the editor opens on a copy of the row's rule";
    // The edited rule stays in its row instead of moving to the end.
    EXPECT_EQ(Names(), (std::vector<std::string> { "New Year", "Eve", "Renamed", "Doll" }));

    // Set through the item state so that two rows are selected together; a plain click would leave
    // one. Removing the first shifts the second, and both must still go.
    List().SetItemState(2, LVIS_SELECTED, LVIS_SELECTED);
    List().SetItemState(3, LVIS_SELECTED, LVIS_SELECTED);
    Command(IDC_HOLIDAY_DELETE);
    EXPECT_EQ(Names(), (std::vector<std::string> { "New Year", "Eve" }));
    EXPECT_FALSE(IsWindowEnabled(Item(IDC_HOLIDAY_DELETE)));

    // Comes after a rename and two deletions, so there are changes that Cancel has to discard.
    Command(IDCANCEL);
    EXPECT_EQ(Read(UserPath()), m_userText) << "Cancel writes nothing";
    EXPECT_TRUE(Broadcasts().empty());
}

TEST_F(HolidayListTest, OkWithoutChangesRewritesTheUserFileFromItsRules)
{
    Open();
    Command(IDOK);
    EXPECT_EQ(Read(UserPath()), "[Holidays]\n*/2/2\t\t\tMine \n[Events]\n*/3/3\t\t\tDoll\n") << "the comment is gone";
}

TEST_F(HolidayListTest, AFailedSaveKeepsTheDialogOpen)
{
    // A plain file stands where the path needs a folder, so nothing can be written below it and
    // the save must fail.
    Write((m_dir / "blocked").string(), "not a folder");
    // Replaces the instance directly instead of calling Open, which would make the calendar with
    // the usual user path.
    HolidayCalendar::ReplaceInstance(
        std::make_unique<HolidayCalendar>(InstallPath(), (m_dir / "blocked" / "holidays.txt").string()));
    ASSERT_TRUE(caltest::OpenModeless(m_dialog, IDD_HOLIDAY_LIST));
    Command(IDOK);
    EXPECT_EQ(m_dialog.m_failures, 1);
    EXPECT_TRUE(IsWindowVisible(m_dialog.m_hWnd)) << "the user's edits are not thrown away";
    EXPECT_TRUE(Broadcasts().empty());
}

TEST_F(HolidayListTest, ADoubleClickEditsOnlyTheUsersRows)
{
    Open();
    auto doubleClick = [&](int row) {
        RECT r {};
        List().GetItemRect(row, &r, LVIR_BOUNDS);
        POINT p { r.left + 20, (r.top + r.bottom) / 2 };
        ClientToScreen(List().m_hWnd, &p);
        // Two presses at the same point with no pump between them fall close enough together to
        // count as a double click.
        for (int i = 0; i < 2; ++i) {
            lum::user::InjectMouse(WM_LBUTTONDOWN, p, MK_LBUTTON);
            lum::user::InjectMouse(WM_LBUTTONUP, p);
        }
        Pump();
    };
    doubleClick(0);
    EXPECT_TRUE(m_dialog.m_shown.empty()) << "an installation rule is never opened";
    doubleClick(3);
    // No answer is prepared, so the editor counts as cancelled, but the rule it was opened with
    // has been recorded.
    ASSERT_EQ(m_dialog.m_shown.size(), 1u);
    EXPECT_EQ(m_dialog.m_shown[0].GetName().str(), "Doll");
}
