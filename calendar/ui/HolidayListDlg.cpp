/*
 * Fills a list view with copies of the installation's and the user's holiday rules and keeps the
 * installation's out of the selection. The copies live in m_store under integer keys, and a row
 * carries its rule's key as item data, so rows and rules are matched by key and not by position.
 * Clicks and keys first drop installation rows from the selection, then set the edit and delete
 * buttons from what is left. Nothing reaches the calendar before OnOK, which splits the store by
 * origin and saves both lists in one call.
 */
#include "calendar/ui/HolidayListDlg.h"

#include "calendar/HolidayCalendar.h"
#include "calendar/ui/HolidayRuleEditDlg.h"
#include "calendar/RuleDisplayTexts.h"
#include "resources/calendar_ids.h"

#include "comctl.h"

#include <algorithm>
#include <vector>

namespace {

// Posted after an arrow key so that the list has moved its selection first.
constexpr UINT WM_HOLIDAY_KEY_MOVED = WM_APP + 0x140;

CString LoadText(UINT id)
{
    CString text;
    text.LoadString(id);
    return text;
}

} // namespace

BEGIN_MESSAGE_MAP(HolidayListDlg, UIDialog)
    ON_BN_CLICKED(IDC_HOLIDAY_ADD, AddRule)
    ON_BN_CLICKED(IDC_HOLIDAY_EDIT, EditRule)
    ON_BN_CLICKED(IDC_HOLIDAY_DELETE, DeleteRules)
    ON_NOTIFY(NM_CLICK, IDC_HOLIDAY_LIST, OnListClick)
    ON_NOTIFY(NM_DBLCLK, IDC_HOLIDAY_LIST, OnListDoubleClick)
    ON_NOTIFY(LVN_KEYDOWN, IDC_HOLIDAY_LIST, OnListKeyDown)
    ON_NOTIFY(NM_CUSTOMDRAW, IDC_HOLIDAY_LIST, OnListCustomDraw)
    ON_MESSAGE(WM_HOLIDAY_KEY_MOVED, OnKeyMoved)
END_MESSAGE_MAP()

HolidayListDlg::HolidayListDlg(CWnd* parent) : UIDialog(IDD_HOLIDAY_LIST, parent) { m_store.Clear(); }

HolidayListDlg::~HolidayListDlg() = default;

void HolidayListDlg::DoDataExchange(CDataExchange* dx)
{
    UIDialog::DoDataExchange(dx);
    DDX_Control(dx, IDC_HOLIDAY_LIST, m_list);
    DDX_Control(dx, IDC_HOLIDAY_ADD, m_add);
    DDX_Control(dx, IDC_HOLIDAY_EDIT, m_edit);
    DDX_Control(dx, IDC_HOLIDAY_DELETE, m_delete);
    DDX_Control(dx, IDOK, m_ok);
    DDX_Control(dx, IDCANCEL, m_cancel);
}

// Files a copy under the next key and returns that key. Because the counter only grows, a key held
// by a row cannot come to mean another rule after a deletion.
int HolidayListDlg::StoreCopy(const DateRule& rule, BOOL installation)
{
    auto item = std::make_unique<HolidayRuleItem>();
    item->rule.Assign(&rule);
    item->installation = installation;
    const int key = m_nextKey++;
    m_store.Insert(key, std::move(item));
    return key;
}

BOOL HolidayListDlg::OnInitDialog()
{
    // The base call comes first: it runs the data exchange that attaches m_list and the buttons,
    // which the steps below work on.
    UIDialog::OnInitDialog();
    HolidayCalendar& calendar = HolidayCalendar::GetInstance();
    // The installation's rules go in first and get the lower keys: with 10 of them and 3 of the
    // user's, the keys are 1 to 10 and 11 to 13. GetRules walks the keys upward and so meets them
    // in this order.
    for (BOOL installation : { TRUE, FALSE }) {
        if (const RuleList* rules = calendar.GetRuleList(installation)) {
            for (const DateRule* rule : rules->Items())
                StoreCopy(*rule, installation);
        }
    }
    m_scrollBarPainter.HookWindow(&m_list);
    SetUpList();
    FillList();
    UpdateButtons();
    return TRUE;
}

void HolidayListDlg::SetUpList()
{
    m_list.SetExtendedStyle(m_list.GetExtendedStyle() | LVS_EX_FULLROWSELECT | LVS_EX_INFOTIP);
    m_list.ModifyStyleEx(0, WS_EX_CLIENTEDGE | WS_EX_WINDOWEDGE);
    m_list.SetTextColor(RGB(0, 0, 0));
    m_list.SetTextBkColor(RGB(255, 255, 255));
    m_list.SetBkColor(RGB(255, 255, 255));
    m_list.DeleteAllItems();
    // Each deletion moves the remaining columns down by one, so index 0 is the next to go until
    // the call fails on a list without columns.
    while (m_list.DeleteColumn(0)) { }
    m_list.InsertColumn(0, LoadText(IDS_HOLIDAY_COLUMN_NAME), LVCFMT_LEFT, 156);
    m_list.InsertColumn(1, LoadText(IDS_HOLIDAY_COLUMN_DATE), LVCFMT_LEFT, 204);
    m_list.InsertColumn(2, LoadText(IDS_HOLIDAY_COLUMN_KIND), LVCFMT_LEFT, 60);
}

void HolidayListDlg::WriteRow(int row, const HolidayRuleItem& item)
{
    m_list.SetItemText(row, 0, item.rule.GetName().GetText());
    m_list.SetItemText(row, 1, RuleToDisplayDate(&item.rule).GetText());
    m_list.SetItemText(row, 2, HolidayDisplayLabel(item.rule.IsHoliday()));
}

void HolidayListDlg::FillList()
{
    for (HolidayRuleItem* item = m_store.First(); item; item = m_store.Next()) {
        const int row = m_list.InsertItem(m_list.GetItemCount(), item->rule.GetName().GetText());
        WriteRow(row, *item);
        m_list.SetItemData(row, static_cast<DWORD_PTR>(m_store.CurrentKey()));
    }
}

INT_PTR HolidayListDlg::RunRuleEditor(HolidayRuleEditDlg& editor) { return editor.DoModal(); }

void HolidayListDlg::AddRule()
{
    HolidayRuleEditDlg editor(this);
    if (RunRuleEditor(editor) == IDOK) {
        // An added rule counts as the user's, so its row can stay selected and OnOK puts it in the
        // user's list.
        const int key = StoreCopy(editor.GetRule(), FALSE);
        const int row = m_list.InsertItem(m_list.GetItemCount(), editor.GetRule().GetName().GetText());
        WriteRow(row, *m_store.Get(key));
        m_list.SetItemData(row, static_cast<DWORD_PTR>(key));
        m_list.EnsureVisible(row, FALSE);
    }
    UpdateButtons();
}

// Edits the first selected row only. Without a selection the row is -1 and the key 0, so no item
// is found and just the buttons are refreshed. Cancelling the editor leaves the stored rule as it
// was, since the editor changes its own copy.
void HolidayListDlg::EditRule()
{
    const int row = m_list.GetNextItem(-1, LVNI_SELECTED);
    const int key = row < 0 ? 0 : static_cast<int>(m_list.GetItemData(row));
    HolidayRuleItem* item = key ? m_store.Get(key) : nullptr;
    if (item) {
        HolidayRuleEditDlg editor(this);
        editor.SetRule(&item->rule);
        if (RunRuleEditor(editor) == IDOK) {
            // A replaced rule keeps its key and its row.
            item->rule.Assign(&editor.GetRule());
            item->installation = FALSE;
            WriteRow(row, *item);
        }
    }
    UpdateButtons();
}

void HolidayListDlg::DeleteRules()
{
    // The search starts from the top again after each deletion, since the rows below move up: with
    // rows 2 and 3 selected, deleting row 2 makes the other one row 2. The key must be read before
    // its row goes.
    for (int row = m_list.GetNextItem(-1, LVNI_SELECTED); row >= 0; row = m_list.GetNextItem(-1, LVNI_SELECTED)) {
        const int key = static_cast<int>(m_list.GetItemData(row));
        m_list.DeleteItem(row);
        m_store.Remove(key);
    }
    UpdateButtons();
}

void HolidayListDlg::GetRules(RuleList* rules) const
{
    if (!rules)
        return;
    // Removed rules leave gaps in the key sequence, for which Get yields null.
    for (int key = 1; key < m_nextKey; ++key) {
        if (const HolidayRuleItem* item = m_store.Get(key))
            rules->AddUnique(&item->rule);
    }
}

BOOL HolidayListDlg::RemoveItem(int key) { return m_store.Remove(key); }

BOOL HolidayListDlg::IsInstallationRule(int key) const
{
    const HolidayRuleItem* item = m_store.Get(key);
    return item && item->installation ? TRUE : FALSE;
}

void HolidayListDlg::OnOK()
{
    // Index 0 collects the installation's rules and 1 the user's. The pointers lead into m_store,
    // which must not change while they are in use.
    std::vector<const DateRule*> rules[2];
    for (HolidayRuleItem* item = m_store.First(); item; item = m_store.Next())
        rules[item->installation ? 0 : 1].push_back(&item->rule);
    RuleList installation;
    RuleList user;
    installation.AppendUnique(rules[0].data(), rules[0].size());
    user.AppendUnique(rules[1].data(), rules[1].size());
    // The edits stay in the dialog when they could not be written, so that the
    // user may try again or cancel knowingly.
    if (!HolidayCalendar::GetInstance().SaveRules(&installation, &user)) {
        ReportSaveFailure();
        return;
    }
    UIDialog::OnOK();
}

void HolidayListDlg::ReportSaveFailure()
{
    MessageBox(LoadText(IDS_HOLIDAY_SAVE_FAILED), nullptr, MB_OK | MB_ICONEXCLAMATION);
}

void HolidayListDlg::DeselectInstallationRows()
{
    // Unlike a deletion, clearing a selection moves no rows, so the search can go on from the
    // current one.
    for (int row = m_list.GetNextItem(-1, LVNI_SELECTED); row >= 0; row = m_list.GetNextItem(row, LVNI_SELECTED)) {
        if (IsInstallationRule(static_cast<int>(m_list.GetItemData(row))))
            m_list.SetItemState(row, 0, LVIS_SELECTED);
    }
}

void HolidayListDlg::EnableEditing(BOOL enable)
{
    m_edit.EnableWindow(enable);
    m_delete.EnableWindow(enable);
}

void HolidayListDlg::UpdateButtons()
{
    EnableEditing(m_store.GetCount() > 0 && m_list.GetSelectedCount() > 0);
}

void HolidayListDlg::OnListClick(NMHDR*, LRESULT* result)
{
    DeselectInstallationRows();
    UpdateButtons();
    *result = 0;
}

void HolidayListDlg::OnListDoubleClick(NMHDR*, LRESULT* result)
{
    // Installation rows are dropped before EditRule looks for a selection, so a double click on
    // one opens no editor.
    DeselectInstallationRows();
    UpdateButtons();
    EditRule();
    *result = 0;
}

void HolidayListDlg::OnListKeyDown(NMHDR* header, LRESULT* result)
{
    const auto* key = reinterpret_cast<NMLVKEYDOWN*>(header);
    *result = 0;
    if ((key->wVKey != VK_UP && key->wVKey != VK_DOWN) || m_list.GetSelectedCount() == 0) {
        // Home, End, the page keys and typed letters move the selection as
        // well, onto any row: an installation row selected so could be edited
        // or deleted with the buttons still enabled for the row before.
        PostMessage(WM_HOLIDAY_KEY_MOVED);
        return;
    }
    // The notification arrives before the list moves, so the row the arrow will reach is worked
    // out here and the buttons are set for it at once. With 10 rows, Down from row 4 gives 5, Down
    // from row 9 gives min(10, 9) = 9, and Up from row 0 gives max(-1, 0) = 0.
    const int mark = static_cast<int>(m_list.SendMessage(LVM_GETSELECTIONMARK));
    const int last = m_list.GetItemCount() - 1;
    const int target = key->wVKey == VK_UP ? std::max(mark - 1, 0) : std::min(mark + 1, last);
    EnableEditing(!IsInstallationRule(static_cast<int>(m_list.GetItemData(target))));
    // The list selects the target after this notification.
    PostMessage(WM_HOLIDAY_KEY_MOVED);
}

// By now the list has moved its selection, so the rows really selected replace the forecast made
// in OnListKeyDown.
LRESULT HolidayListDlg::OnKeyMoved(WPARAM, LPARAM)
{
    DeselectInstallationRows();
    UpdateButtons();
    return 0;
}

void HolidayListDlg::OnListCustomDraw(NMHDR* header, LRESULT* result)
{
    auto* draw = reinterpret_cast<NMLVCUSTOMDRAW*>(header);
    // This stage comes once for the whole list; the answer makes the control ask again before each
    // item, which is when the colours are set.
    if (draw->nmcd.dwDrawStage == CDDS_PREPAINT) {
        *result = CDRF_NOTIFYITEMDRAW;
        return;
    }
    if (draw->nmcd.dwDrawStage != CDDS_ITEMPREPAINT) {
        *result = CDRF_DODEFAULT;
        return;
    }
    const int row = static_cast<int>(draw->nmcd.dwItemSpec);
    if (m_list.GetItemState(row, LVIS_SELECTED) & LVIS_SELECTED) {
        draw->clrTextBk = GetSysColor(COLOR_HIGHLIGHT);
        draw->clrText = GetSysColor(COLOR_HIGHLIGHTTEXT);
    } else {
        // The row index picks the stripe, row 0 white and row 1 grey, while the item data, which
        // is the rule's key, picks the text colour.
        draw->clrTextBk = row % 2 ? kOddRowColor : kEvenRowColor;
        draw->clrText = IsInstallationRule(static_cast<int>(draw->nmcd.lItemlParam)) ? kInstallationTextColor : RGB(0, 0, 0);
    }
    *result = CDRF_NEWFONT;
}
