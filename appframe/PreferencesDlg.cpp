/*
 * Shows two preferences and writes them back on OK. OnInitDialog fills the check boxes from the
 * holiday calendar and the scene manager's global values, the click handlers change only the
 * boxes, and OnOK is where the choices are stored.
 */
#include "appframe/PreferencesDlg.h"

#include "appshared/SceneManager.h"
#include "resources/app_ids.h"

#include "calendar/HolidayCalendar.h"

namespace {

constexpr const char* kObjectMoveKey = "UI Object Move";

} // namespace

BEGIN_MESSAGE_MAP(PreferencesDlg, UIDialog)
    ON_BN_CLICKED(IDC_PREF_WEEK_SUNDAY, OnSunday)
    ON_BN_CLICKED(IDC_PREF_WEEK_MONDAY, OnMonday)
END_MESSAGE_MAP()

PreferencesDlg::PreferencesDlg(CWnd* parent) : UIDialog(IDD_PREFERENCES, parent) { }

PreferencesDlg::~PreferencesDlg() = default;

void PreferencesDlg::DoDataExchange(CDataExchange* dx)
{
    UIDialog::DoDataExchange(dx);
    DDX_Control(dx, IDC_PREF_MOVE_GROUP, m_moveGroup);
    DDX_Control(dx, IDC_PREF_WEEK_GROUP, m_weekGroup);
    DDX_Control(dx, IDOK, m_ok);
    DDX_Control(dx, IDCANCEL, m_cancel);
}

BOOL PreferencesDlg::OnInitDialog()
{
    UIDialog::OnInitDialog();
    // Any first day above 0 is shown as Monday; OnOK stores just 0 for Sunday or 1 for Monday.
    const BOOL monday = HolidayCalendar::GetInstance().GetFirstDayOfWeek() > 0;
    CheckDlgButton(IDC_PREF_WEEK_MONDAY, monday ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(IDC_PREF_WEEK_SUNDAY, monday ? BST_UNCHECKED : BST_CHECKED);
    SceneManager* manager = GetSceneManager();
    // Without a scene manager the box starts unchecked, and OnOK then skips storing it.
    const BOOL move = manager && manager->GetValues().GetBool(kObjectMoveKey);
    CheckDlgButton(IDC_PREF_OBJECT_MOVE, move ? BST_CHECKED : BST_UNCHECKED);
    return TRUE;
}

void PreferencesDlg::OnSunday()
{
    // Both boxes are set explicitly, so exactly one is checked after a click.
    CheckDlgButton(IDC_PREF_WEEK_SUNDAY, BST_CHECKED);
    CheckDlgButton(IDC_PREF_WEEK_MONDAY, BST_UNCHECKED);
}

void PreferencesDlg::OnMonday()
{
    CheckDlgButton(IDC_PREF_WEEK_MONDAY, BST_CHECKED);
    CheckDlgButton(IDC_PREF_WEEK_SUNDAY, BST_UNCHECKED);
}

void PreferencesDlg::OnOK()
{
    HolidayCalendar::GetInstance().SetFirstDayOfWeek(IsDlgButtonChecked(IDC_PREF_WEEK_MONDAY) == BST_CHECKED ? 1 : 0);
    if (SceneManager* manager = GetSceneManager())
        manager->GetValues().SetBool(kObjectMoveKey, IsDlgButtonChecked(IDC_PREF_OBJECT_MOVE) == BST_CHECKED);
    // The base comes last, because the boxes must be read while the dialog still exists.
    UIDialog::OnOK();
}
