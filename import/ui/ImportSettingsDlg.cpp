/*
 * Loads the stored choices into the check boxes when the dialog opens and writes them back on OK.
 * In between, the boxes alone hold the state; no member mirrors them. Two stored values mean the
 * opposite of their boxes, so OnInitDialog and OnOK must invert the same two.
 */
#include "import/ui/ImportSettingsDlg.h"

#include "appshared/SceneManager.h"
#include "resources/import_wizard_ids.h"

#include "env/RegKey.h"

ImportSettingsDlg::ImportSettingsDlg(CWnd* parent) : UIDialog(IDD_IMPORT_SETTINGS, parent) { }

ImportSettingsDlg::~ImportSettingsDlg() = default;

BOOL ImportSettingsDlg::IsSuppressed()
{
    DWORD value = 0;
    // Any nonzero number suppresses, not just the 1 that OnOK writes.
    return RegKey(RegKey::UserProgramVersion, kSettingsKey).GetDWORD(kSuppressValue, &value) && value != 0;
}

void ImportSettingsDlg::DoDataExchange(CDataExchange* dx)
{
    UIDialog::DoDataExchange(dx);
    DDX_Control(dx, IDC_IMPORT_SETTINGS_MODE_GROUP, m_modeGroup);
    DDX_Control(dx, IDC_IMPORT_SETTINGS_FILE_GROUP, m_fileGroup);
    DDX_Control(dx, IDOK, m_ok);
    DDX_Control(dx, IDCANCEL, m_cancel);
}

BOOL ImportSettingsDlg::OnInitDialog()
{
    UIDialog::OnInitDialog();
    SceneManager* manager = GetSceneManager();
    // Without a scene manager each key reads as false, so the dialog opens with wizard mode and
    // images only checked.
    auto value = [manager](const char* key) { return manager && manager->GetValues().GetBool(key); };
    auto check = [this](int id, bool on) { CheckDlgButton(id, on ? BST_CHECKED : BST_UNCHECKED); };
    const bool automatic = value("Import Mode Auto");
    check(IDC_IMPORT_SETTINGS_AUTO, automatic);
    check(IDC_IMPORT_SETTINGS_WIZARD, !automatic);
    check(IDC_IMPORT_SETTINGS_DIFFERENCE, value("Import File Difference"));
    check(IDC_IMPORT_SETTINGS_DELETE, value("Import File Delete"));
    check(IDC_IMPORT_SETTINGS_IMAGES_ONLY, !value("Import File All Types"));
    check(IDC_IMPORT_SETTINGS_SHOW_AGAIN, !IsSuppressed());
    return TRUE;
}

void ImportSettingsDlg::OnOK()
{
    auto checked = [this](int id) -> BOOL { return IsDlgButtonChecked(id) == BST_CHECKED; };
    // Without a scene manager these four choices are dropped, yet the suppress value below is
    // still written.
    if (SceneManager* manager = GetSceneManager()) {
        GlobalValues& values = manager->GetValues();
        values.SetBool("Import Mode Auto", checked(IDC_IMPORT_SETTINGS_AUTO));
        values.SetBool("Import File All Types", !checked(IDC_IMPORT_SETTINGS_IMAGES_ONLY));
        values.SetBool("Import File Difference", checked(IDC_IMPORT_SETTINGS_DIFFERENCE));
        values.SetBool("Import File Delete", checked(IDC_IMPORT_SETTINGS_DELETE));
    }
    // Inverted: a ticked box stores 0, a cleared one 1, which IsSuppressed then reports as TRUE.
    RegKey(RegKey::UserProgramVersion, kSettingsKey).SetDWORD(kSuppressValue, checked(IDC_IMPORT_SETTINGS_SHOW_AGAIN) ? 0 : 1);
    UIDialog::OnOK();
}
