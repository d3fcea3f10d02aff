/*
 * Shows the candidate folders as checked rows and writes the user's choice back into the caller's
 * vector. OnInitDialog fills the list in vector order, and OnOK relies on that order to match list
 * row to candidate. The vector is held by reference, so it must outlive the dialog.
 */
#include "photodb/ui/UIFolderChecklistDlg.h"

#include "photodb/DbStrings.h"
#include "photodb/ui/ProgramIcon.h"

#include "env/PathFunctions.h"
#include "resources/photodb_ids.h"

#include <algorithm>

namespace {

constexpr int kNameColumnWidth = 102;
constexpr int kPathColumnWidth = 312;
// A list view's check box is state image 1 when clear and 2 when checked; the macro shifts the
// index into the state bits, here 2 << 12 = 0x2000.
constexpr UINT kCheckedState = INDEXTOSTATEIMAGEMASK(2);

} // namespace

UIFolderChecklistDlg::UIFolderChecklistDlg(std::vector<RegisteredFolderRow>& rows, CWnd* parent)
    : UIResizableDlg(IDD_FOLDER_CHECKLIST, parent), m_rows(rows)
{
    AddAnchor(IDOK, 0x03);                      // follow the right and bottom edges
    AddAnchor(IDCANCEL, 0x03);
    AddAnchor(IDC_FOLDER_CHECKLIST_LIST, 0x30); // stretch both ways
    AddAnchor(IDC_FOLDER_CHECKLIST_TEXT, 0x02); // follow the bottom edge
}

UIFolderChecklistDlg::~UIFolderChecklistDlg() = default;

void UIFolderChecklistDlg::DoDataExchange(CDataExchange* dx)
{
    UIResizableDlg::DoDataExchange(dx);
    DDX_Control(dx, IDC_FOLDER_CHECKLIST_LIST, m_list);
    DDX_Control(dx, IDOK, m_ok);
    DDX_Control(dx, IDCANCEL, m_cancel);
}

BOOL UIFolderChecklistDlg::OnInitDialog()
{
    UIResizableDlg::OnInitDialog();
    SetProgramSmallIcon(*this);
    m_listBars.HookWindow(&m_list);

    // The check box style comes before the rows, as it supplies the state images that the checked
    // state selects.
    m_list.SetExtendedStyle(m_list.GetExtendedStyle() | LVS_EX_CHECKBOXES | LVS_EX_FULLROWSELECT | LVS_EX_INFOTIP);
    m_list.SetTextColor(RGB(0, 0, 0));
    m_list.SetBkColor(RGB(255, 255, 255));
    m_list.SetTextBkColor(RGB(255, 255, 255));
    m_list.DeleteAllItems();
    // DeleteColumn fails once no column is left, which ends the loop.
    while (m_list.DeleteColumn(0)) { }
    m_list.InsertColumn(0, LoadDbString(IDS_FOLDER_CHECKLIST_NAME).c_str(), LVCFMT_LEFT, kNameColumnWidth);
    m_list.InsertColumn(1, LoadDbString(IDS_FOLDER_CHECKLIST_PATH).c_str(), LVCFMT_LEFT, kPathColumnWidth);

    for (size_t i = 0; i < m_rows.size(); ++i) {
        const char* path = m_rows[i].FolderPath.c_str();
        const int row = m_list.InsertItem(static_cast<int>(i), GetFileNamePtr(path));
        m_list.SetItemText(row, 1, path);
        m_list.SetItemState(row, kCheckedState, LVIS_STATEIMAGEMASK);
    }
    return TRUE;
}

BOOL UIFolderChecklistDlg::IsChecked(const CListCtrl& list, int row)
{
    return (list.GetItemState(row, LVIS_STATEIMAGEMASK) & LVIS_STATEIMAGEMASK) == kCheckedState;
}

void UIFolderChecklistDlg::OnOK()
{
    // The list holds the rows in the candidates' order.
    const int count = std::min(m_list.GetItemCount(), static_cast<int>(m_rows.size()));
    // Flags are only set, never cleared: with the second of three rows unchecked, only that row's
    // bExcept becomes 1, and a checked row keeps the value it came with.
    for (int i = 0; i < count; ++i)
        if (!IsChecked(m_list, i))
            m_rows[static_cast<size_t>(i)].bExcept = 1;
    UIResizableDlg::OnOK();
}
