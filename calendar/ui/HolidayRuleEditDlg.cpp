/*
 * Edits one date rule, held as a copy in m_rule, through combo boxes, number edits and radio
 * buttons. RefreshControls carries the rule into the controls; after that the change handlers
 * write each altered part straight back to m_rule. Setting an edit's text from code raises a
 * change notification too, so the order of steps and the enabled state of the edits decide what
 * such echoes may store. Year and month together limit the day.
 */
#include "calendar/ui/HolidayRuleEditDlg.h"

#include "calendar/CalendarMath.h"
#include "calendar/RuleDisplayTexts.h"
#include "resources/calendar_ids.h"

#include <algorithm>
#include <cstdlib>
#include <initializer_list>
#include <string>

namespace {

// These are the component numbers DateRule's calls take, so they must stay in step with it.
constexpr int kYear = 0;
constexpr int kMonth = 1;
constexpr int kDay = 2;

std::string TextOf(const CWnd& window)
{
    CString text;
    window.GetWindowText(text);
    return std::string(static_cast<const char*>(text));
}

void SetNumber(CWnd& edit, int value) { edit.SetWindowText(std::to_string(value).c_str()); }

} // namespace

BEGIN_MESSAGE_MAP(HolidayRuleEditDlg, UIDialog)
    ON_CBN_SELCHANGE(IDC_RULE_YEAR_KIND, OnYearChanged)
    ON_EN_CHANGE(IDC_RULE_YEAR, OnYearChanged)
    ON_CBN_SELCHANGE(IDC_RULE_MONTH_KIND, OnMonthKindChanged)
    ON_EN_CHANGE(IDC_RULE_MONTH, OnMonthTextChanged)
    ON_EN_CHANGE(IDC_RULE_DAY, OnDayChanged)
    ON_EN_CHANGE(IDC_RULE_NAME, OnNameChanged)
    ON_BN_CLICKED(IDC_RULE_HOLIDAY, OnHoliday)
    ON_BN_CLICKED(IDC_RULE_EVENT, OnEvent)
    ON_EN_KILLFOCUS(IDC_RULE_YEAR, OnYearLeft)
    ON_EN_KILLFOCUS(IDC_RULE_MONTH, OnMonthLeft)
    ON_EN_KILLFOCUS(IDC_RULE_DAY, OnDayLeft)
    ON_EN_KILLFOCUS(IDC_RULE_NAME, OnNameLeft)
END_MESSAGE_MAP()

HolidayRuleEditDlg::HolidayRuleEditDlg(CWnd* parent) : UIDialog(IDD_HOLIDAY_RULE_EDIT, parent) { m_rule.SetNow(); }

// May be called before the window exists: the rule is then only kept, and OnInitDialog shows it
// later. A null rule changes nothing and gives FALSE.
BOOL HolidayRuleEditDlg::SetRule(const DateRule* rule)
{
    if (!rule)
        return FALSE;
    m_rule.Assign(rule);
    if (GetSafeHwnd())
        RefreshControls();
    return TRUE;
}

void HolidayRuleEditDlg::ResetRule()
{
    m_rule.SetNow();
    if (GetSafeHwnd())
        RefreshControls();
}

void HolidayRuleEditDlg::DoDataExchange(CDataExchange* dx)
{
    UIDialog::DoDataExchange(dx);
    DDX_Control(dx, IDC_RULE_YEAR_KIND, m_yearKind);
    DDX_Control(dx, IDC_RULE_MONTH_KIND, m_monthKind);
    DDX_Control(dx, IDC_RULE_DAY_KIND, m_dayKind);
    DDX_Control(dx, IDC_RULE_YEAR, m_yearEdit);
    DDX_Control(dx, IDC_RULE_MONTH, m_monthEdit);
    DDX_Control(dx, IDC_RULE_DAY, m_dayEdit);
    DDX_Control(dx, IDC_RULE_NAME, m_nameEdit);
    DDX_Control(dx, IDC_RULE_YEAR_SPIN, m_yearSpin);
    DDX_Control(dx, IDC_RULE_MONTH_SPIN, m_monthSpin);
    DDX_Control(dx, IDC_RULE_DAY_SPIN, m_daySpin);
    DDX_Control(dx, IDC_RULE_HOLIDAY, m_holidayRadio);
    DDX_Control(dx, IDC_RULE_EVENT, m_eventRadio);
    DDX_Control(dx, IDOK, m_ok);
    DDX_Control(dx, IDCANCEL, m_cancel);
    DDX_Control(dx, IDC_RULE_DATE_GROUP, m_dateGroup);
    DDX_Control(dx, IDC_RULE_KIND_GROUP, m_kindGroup);
}

BOOL HolidayRuleEditDlg::OnInitDialog()
{
    UIDialog::OnInitDialog();
    // A form of a few fields: Return in any of them means OK.
    for (UIEditCtrl* edit : { &m_yearEdit, &m_monthEdit, &m_dayEdit, &m_nameEdit })
        edit->PassReturnToDialog();
    RefreshControls();
    return TRUE;
}

void HolidayRuleEditDlg::OnOK()
{
    // Return leaves no edit before OK: a year of 2200 typed just now becomes
    // 2100 here, as it does when the focus moves on.
    OnYearLeft();
    // Year and month go before the day, because correcting them resets the day's range through
    // their change handlers, and OnDayLeft must clamp against the new limit. A 0 shown in a
    // disabled edit is raised to the low limit here without harm to the rule: the day's handler
    // ignores a disabled edit, and the other two set "every" again.
    OnMonthLeft();
    OnDayLeft();
    // The button is disabled while the name is empty, and Return must not close the dialog then
    // either.
    if (!m_ok.IsWindowEnabled())
        return;
    UIDialog::OnOK();
}

// Text that does not start with a number, the empty text included, counts as 0.
int HolidayRuleEditDlg::ValueOf(const CWnd& edit) { return std::atoi(TextOf(edit).c_str()); }

int HolidayRuleEditDlg::FirstValue(const DateRule& rule, int component)
{
    const RuleValueList* values = rule.GetValues(component, rule.GetKind(component));
    return values && !values->Items().empty() ? values->Items().front() : 0;
}

// Recognises the selected entry by its text, not its index. Yields -1 when nothing is selected or
// the text is neither label; the callers then leave the rule alone.
int HolidayRuleEditDlg::KindShown(UIComboBox& combo, int component)
{
    const int index = combo.GetCurSel();
    if (index < 0)
        return -1;
    CString text;
    combo.GetLBText(index, text);
    const std::string shown(static_cast<const char*>(text));
    if (shown == ComponentDisplayLabel(component, DRK_SIMPLE))
        return DRK_SIMPLE;
    if (shown == ComponentDisplayLabel(component, DRK_EVERY))
        return DRK_EVERY;
    return -1;
}

void HolidayRuleEditDlg::RefreshControls()
{
    struct Row {
        int component;
        UIComboBox& combo;
        UIEditCtrl& edit;
        CSpinButtonCtrl& spin;
        int low;
        int high;
    };
    const Row rows[] = {
        { kYear, m_yearKind, m_yearEdit, m_yearSpin, CAL_FIRST_YEAR, CAL_LAST_YEAR },
        { kMonth, m_monthKind, m_monthEdit, m_monthSpin, 1, 12 },
    };
    // Refilling also drops the old selection when the dialog is already showing a rule.
    for (const Row& row : rows) {
        row.combo.ResetContent();
        row.combo.AddString(ComponentDisplayLabel(row.component, DRK_SIMPLE));
        row.combo.AddString(ComponentDisplayLabel(row.component, DRK_EVERY));
    }
    m_dayKind.ShowWindow(SW_HIDE);

    for (const Row& row : rows) {
        const int kind = m_rule.GetKind(row.component) == DRK_EVERY ? DRK_EVERY : DRK_SIMPLE;
        const int value = FirstValue(m_rule, row.component);
        // The combo box shows no entry yet, so this text changes nothing.
        SetNumber(row.edit, value);
        row.spin.SetBase(10);
        row.spin.SetBuddy(&row.edit);
        // The range is set before the position, because the control holds a position within the
        // range it has at that moment.
        row.spin.SetRange(row.low, row.high);
        row.spin.SetPos(value);
        // The index follows the order in which the entries were added: 0 for a single value, 1 for
        // every.
        row.combo.SetCurSel(kind == DRK_EVERY ? 1 : 0);
        row.edit.EnableWindow(kind == DRK_SIMPLE);
    }
    SetUpDay(FirstValue(m_rule, kDay));
    ShowHolidayFlag(m_rule.IsHoliday());
    m_nameEdit.SetWindowText(m_rule.GetName().GetText());
    m_ok.EnableWindow(!m_rule.GetName().IsEmpty());
}

void HolidayRuleEditDlg::SetUpDay(int value)
{
    const int kind = m_rule.GetKind(kDay) == DRK_EVERY ? DRK_EVERY : DRK_SIMPLE;
    // Enabled first: an every-day rule's shown day is no day to store.
    m_dayEdit.EnableWindow(kind == DRK_SIMPLE);
    int maximum = DaysInMonth(FirstValue(m_rule, kYear), FirstValue(m_rule, kMonth));
    if (maximum == CAL_NOVALUE)
        maximum = 31;
    m_daySpin.SetBase(10);
    m_daySpin.SetBuddy(&m_dayEdit);
    m_daySpin.SetRange(1, maximum);
    m_daySpin.SetPos(value);
    // The day's text is stored as a single day: a weekday rule becomes the day
    // its count shows.
    SetNumber(m_dayEdit, value);
}

void HolidayRuleEditDlg::UpdateDayRange()
{
    int maximum = DaysInMonth(ValueOf(m_yearEdit), ValueOf(m_monthEdit));
    if (maximum == CAL_NOVALUE)
        maximum = 31; // a month outside 1 to 12 limits nothing yet
    // A position of 31 with a new maximum of 30 gives min(30, 31) = 30, while a position of 15 is
    // kept.
    const int position = m_daySpin.GetPos();
    m_daySpin.SetRange(1, maximum);
    m_daySpin.SetPos(std::min(maximum, position));
}

void HolidayRuleEditDlg::ApplyComponent(int component, UIComboBox& combo, UIEditCtrl& edit)
{
    // A kind of -1 passes both branches, which is how the texts written by RefreshControls stay
    // without effect. The edit is enabled only while its number is part of the rule.
    const int kind = KindShown(combo, component);
    if (kind == DRK_SIMPLE) {
        m_rule.SetSingle(component, ValueOf(edit));
        edit.EnableWindow(TRUE);
        UpdateDayRange();
    } else if (kind == DRK_EVERY) {
        m_rule.SetEvery(component);
        edit.EnableWindow(FALSE);
    }
}

void HolidayRuleEditDlg::OnYearChanged() { ApplyComponent(kYear, m_yearKind, m_yearEdit); }

void HolidayRuleEditDlg::OnMonthTextChanged() { ApplyComponent(kMonth, m_monthKind, m_monthEdit); }

void HolidayRuleEditDlg::OnMonthKindChanged()
{
    const int kind = KindShown(m_monthKind, kMonth);
    if (kind == DRK_SIMPLE) {
        m_rule.SetSingle(kMonth, ValueOf(m_monthEdit));
        m_monthEdit.EnableWindow(TRUE);
    } else if (kind == DRK_EVERY) {
        m_rule.SetEvery(kMonth);
        m_monthEdit.EnableWindow(FALSE);
    } else {
        return;
    }
    // The month's new kind must already be in m_rule, because SetUpDay takes the day's maximum
    // from the rule. For a single month, UpdateDayRange then sets the limit again from the year
    // and month on screen.
    SetUpDay(ValueOf(m_dayEdit));
    if (kind == DRK_SIMPLE)
        UpdateDayRange();
}

void HolidayRuleEditDlg::OnDayChanged()
{
    // The disabled edit of a rule for every day of its months shows 0: stored,
    // it would leave a rule that matches no date at all, though the user only
    // opened it to rename it.
    if (m_dayEdit.IsWindowEnabled())
        m_rule.SetSingle(kDay, ValueOf(m_dayEdit));
}

void HolidayRuleEditDlg::OnNameChanged()
{
    std::string name = TextOf(m_nameEdit);
    const char* blanks = " \t\r\n\v\f";
    const size_t first = name.find_first_not_of(blanks);
    // Only the stored name is trimmed; the edit keeps what was typed. In "  New Year " the first
    // letter is at 2 and the last at 9, so 9 - 2 + 1 = 8 characters remain. Blanks alone give
    // npos, which substr would reject with an exception, so that case becomes the empty name.
    name = first == std::string::npos ? std::string() : name.substr(first, name.find_last_not_of(blanks) - first + 1);
    m_rule.SetName(name.c_str());
    m_ok.EnableWindow(!name.empty());
}

void HolidayRuleEditDlg::ShowHolidayFlag(BOOL holiday)
{
    m_holidayRadio.SetCheck(holiday ? BST_CHECKED : BST_UNCHECKED);
    m_eventRadio.SetCheck(holiday ? BST_UNCHECKED : BST_CHECKED);
}

void HolidayRuleEditDlg::OnHoliday()
{
    m_rule.SetHoliday(TRUE);
    ShowHolidayFlag(TRUE);
}

void HolidayRuleEditDlg::OnEvent()
{
    m_rule.SetHoliday(FALSE);
    ShowHolidayFlag(FALSE);
}

void HolidayRuleEditDlg::ClampIntoSpin(UIEditCtrl& edit, CSpinButtonCtrl& spin)
{
    int low = 0;
    int high = 0;
    spin.GetRange(low, high);
    const int value = ValueOf(edit);
    // std::clamp needs a low bound that is not above the high one, while an up-down control may
    // hold its range either way round, hence min and max. A month of 13 becomes 12; an empty one
    // counts as 0 and becomes 1.
    const int clamped = std::clamp(value, std::min(low, high), std::max(low, high));
    // Writing the text raises the change notification that carries the clamped value into m_rule.
    // A number already in range is left as typed.
    if (clamped != value)
        SetNumber(edit, clamped);
}

void HolidayRuleEditDlg::OnYearLeft() { ClampIntoSpin(m_yearEdit, m_yearSpin); }

void HolidayRuleEditDlg::OnMonthLeft() { ClampIntoSpin(m_monthEdit, m_monthSpin); }

void HolidayRuleEditDlg::OnDayLeft() { ClampIntoSpin(m_dayEdit, m_daySpin); }

void HolidayRuleEditDlg::OnNameLeft()
{
    // An empty selection at the end removes any highlight left in the name.
    const int end = m_nameEdit.GetWindowTextLength();
    m_nameEdit.SetSel(end, end, FALSE); // also scrolls the caret into view
}
