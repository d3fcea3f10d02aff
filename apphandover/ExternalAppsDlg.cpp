/*
 * Edits a working copy of the registered programs in a list dialog, with a second dialog for one
 * entry. Row i of the list box stands for entry i of m_apps, so each command changes both and then
 * calls UpdateButtons. The entry dialog reads m_apps through a reference to find names already
 * taken; its OnOK checks the fields and builds a new entry, which the list dialog fetches with
 * GetEntry after IDOK. SetEntry has to come before DoModal, because OnInitDialog fills the
 * controls from the stored entry.
 */
#include "apphandover/ExternalAppsDlg.h"

#include "appshared/UIFileDialog.h"

#include "resources/handover_ids.h"
#include "resources/resource.h"

#include "env/TextFunctions.h"

#include "desktop_apps.h"
#include "duzo_image.h"
#include "shell_folder.h"
#include "user_cursor.h"
#include "user_menu.h"

#include <algorithm>
#include <filesystem>

namespace {

// The type check boxes and the conversion list, in the order of the format names.
struct TypeRow {
    UINT checkBox;
    DWORD type;
};
// OnInitDialog pairs row i with line i of the format name string, so a row moved here without its
// line there puts a wrong label on a type.
constexpr TypeRow kTypes[] = {
    { IDC_EXTAPP_TYPE_JPEG, DUZO_IMAGE_JPEG }, { IDC_EXTAPP_TYPE_BMP, DUZO_IMAGE_BMP },
    { IDC_EXTAPP_TYPE_PNG, DUZO_IMAGE_PNG },   { IDC_EXTAPP_TYPE_TIFF, DUZO_IMAGE_TIFF },
    { IDC_EXTAPP_TYPE_GIF, DUZO_IMAGE_GIF },
};

// Strips spaces and tabs at both ends; a text of nothing else gives an empty one. For "  ab " the
// first kept index is 2 and the last 3, so the length is 3 - 2 + 1 = 2.
std::string Trimmed(const std::string& text)
{
    const size_t first = text.find_first_not_of(" \t");
    if (first == std::string::npos)
        return {};
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// A parameter text that gives these arguments back when split again.
std::string JoinedArguments(const std::vector<std::string>& arguments)
{
    std::string text;
    for (const std::string& argument : arguments) {
        // Even an empty argument adds its two quotes, so the text is empty only before the first
        // argument, and an empty argument is not lost.
        if (!text.empty())
            text += ' ';
        text += '\'';
        // Nothing can be escaped inside single quotes, so a quote closes the string, adds an
        // escaped quote and opens it again: it's becomes 'it'\''s'.
        for (char c : argument)
            text += c == '\'' ? std::string("'\\''") : std::string(1, c);
        text += '\'';
    }
    return text;
}

} // namespace

// ---- ExternalAppsDlg ------------------------------------------------------------

BEGIN_MESSAGE_MAP(ExternalAppsDlg, UIDialog)
    ON_LBN_SELCHANGE(IDC_EXTAPPS_LIST, OnSelectionChanged)
    ON_BN_CLICKED(IDC_EXTAPPS_ADD, OnAdd)
    ON_BN_CLICKED(IDC_EXTAPPS_EDIT, OnEdit)
    ON_BN_CLICKED(IDC_EXTAPPS_DELETE, OnDelete)
    ON_BN_CLICKED(IDC_EXTAPPS_UP, OnUp)
    ON_BN_CLICKED(IDC_EXTAPPS_DOWN, OnDown)
END_MESSAGE_MAP()

ExternalAppsDlg::ExternalAppsDlg(CWnd* parent) : UIDialog(IDD_EXTERNAL_APPS, parent) { }

ExternalAppsDlg::~ExternalAppsDlg() = default;

void ExternalAppsDlg::DoDataExchange(CDataExchange* dx)
{
    UIDialog::DoDataExchange(dx);
    // The order is that of m_buttons. Another button needs its id here, a larger loop bound and a
    // larger array in the class.
    static const int kIds[] = { IDC_EXTAPPS_ADD, IDC_EXTAPPS_EDIT, IDC_EXTAPPS_DELETE, IDC_EXTAPPS_UP,
                                IDC_EXTAPPS_DOWN, IDOK, IDCANCEL };
    for (int i = 0; i < 7; ++i)
        DDX_Control(dx, kIds[i], m_buttons[i]);
}

BOOL ExternalAppsDlg::OnInitDialog()
{
    UIDialog::OnInitDialog();
    // The handlers use a row number as an index into m_apps. This needs a list box without the
    // sort style, as LB_ADDSTRING would otherwise place rows by name.
    for (int i = 0; i < m_apps.GetCount(); ++i)
        SendDlgItemMessage(IDC_EXTAPPS_LIST, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(m_apps.GetAt(i).GetName().c_str()));
    UpdateButtons();
    return TRUE;
}

// LB_GETCURSEL gives LB_ERR (-1) without a selection, which is why callers test for a negative
// value.
int ExternalAppsDlg::Selection() const
{
    return static_cast<int>(SendDlgItemMessage(IDC_EXTAPPS_LIST, LB_GETCURSEL, 0, 0));
}

void ExternalAppsDlg::UpdateButtons()
{
    const int selection = Selection();
    const int count = m_apps.GetCount();
    GetDlgItem(IDC_EXTAPPS_ADD)->EnableWindow(count < ExternalApps::kMaxRegistered);
    GetDlgItem(IDC_EXTAPPS_EDIT)->EnableWindow(selection >= 0);
    GetDlgItem(IDC_EXTAPPS_DELETE)->EnableWindow(selection >= 0);
    GetDlgItem(IDC_EXTAPPS_UP)->EnableWindow(selection > 0);
    // The test for a selection is needed here: -1 is less than count - 1 as soon as there is an
    // entry. With three entries, row 0 can only go down and row 2 only up.
    GetDlgItem(IDC_EXTAPPS_DOWN)->EnableWindow(selection >= 0 && selection < count - 1);
}

void ExternalAppsDlg::OnSelectionChanged() { UpdateButtons(); }

void ExternalAppsDlg::OnAdd()
{
    // The same limit as in UpdateButtons, kept here as well so that it does not depend on the
    // button's state.
    if (m_apps.GetCount() >= ExternalApps::kMaxRegistered)
        return;
    ExternalAppEntryDlg entry(m_apps, this);
    if (entry.DoModal() != IDOK)
        return;
    ExternalApp app;
    entry.GetEntry(app);
    // Appended at the end of the list and of the list box alike, so the two stay in step and the
    // selected row keeps its number.
    m_apps.Add(app);
    SendDlgItemMessage(IDC_EXTAPPS_LIST, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(app.GetName().c_str()));
    UpdateButtons();
}

void ExternalAppsDlg::OnEdit()
{
    const int selection = Selection();
    if (selection < 0)
        return;
    ExternalAppEntryDlg entry(m_apps, this);
    entry.SetEntry(m_apps.GetAt(selection));
    if (entry.DoModal() != IDOK)
        return;
    ExternalApp app;
    entry.GetEntry(app);
    m_apps.SetAt(selection, app);
    // A list box has no message to change a row's text, so the row is deleted and inserted again
    // at its place. Deleting it drops the selection, which is then set anew.
    SendDlgItemMessage(IDC_EXTAPPS_LIST, LB_DELETESTRING, static_cast<WPARAM>(selection), 0);
    SendDlgItemMessage(IDC_EXTAPPS_LIST, LB_INSERTSTRING, static_cast<WPARAM>(selection),
                       reinterpret_cast<LPARAM>(app.GetName().c_str()));
    SendDlgItemMessage(IDC_EXTAPPS_LIST, LB_SETCURSEL, static_cast<WPARAM>(selection), 0);
    UpdateButtons();
}

void ExternalAppsDlg::OnDelete()
{
    const int selection = Selection();
    if (selection < 0)
        return;
    m_apps.RemoveAt(selection);
    SendDlgItemMessage(IDC_EXTAPPS_LIST, LB_DELETESTRING, static_cast<WPARAM>(selection), 0);
    // The row that moves up into the gap is not selected, so a second click on Delete cannot
    // remove it; UpdateButtons then disables the commands that need a selection.
    SendDlgItemMessage(IDC_EXTAPPS_LIST, LB_SETCURSEL, static_cast<WPARAM>(-1), 0);
    UpdateButtons();
}

void ExternalAppsDlg::Move(int from, int to)
{
    // Stops a move past either end: up from row 0 gives to = -1, down from the last row gives to =
    // count. Without a selection from is -1.
    if (from < 0 || to < 0 || to >= m_apps.GetCount())
        return;
    m_apps.Swap(from, to);
    // The swap comes first because both rows are rewritten from m_apps. Moving B up in A, B, C:
    // the data is B, A, C; rewriting row 1 shows A, A, C and rewriting row 0 shows B, A, C. Each
    // pair of messages restores the row count, so the other index stays right.
    for (int index : { from, to }) {
        SendDlgItemMessage(IDC_EXTAPPS_LIST, LB_DELETESTRING, static_cast<WPARAM>(index), 0);
        SendDlgItemMessage(IDC_EXTAPPS_LIST, LB_INSERTSTRING, static_cast<WPARAM>(index),
                           reinterpret_cast<LPARAM>(m_apps.GetAt(index).GetName().c_str()));
    }
    SendDlgItemMessage(IDC_EXTAPPS_LIST, LB_SETCURSEL, static_cast<WPARAM>(to), 0);
    SendDlgItemMessage(IDC_EXTAPPS_LIST, LB_SETCARETINDEX, static_cast<WPARAM>(to), 0);
    UpdateButtons();
}

void ExternalAppsDlg::OnUp() { Move(Selection(), Selection() - 1); }

void ExternalAppsDlg::OnDown() { Move(Selection(), Selection() + 1); }

// ---- ExternalAppEntryDlg --------------------------------------------------------

BEGIN_MESSAGE_MAP(ExternalAppEntryDlg, UIDialog)
    ON_EN_CHANGE(IDC_EXTAPP_NAME, OnTextChanged)
    ON_EN_CHANGE(IDC_EXTAPP_PATH, OnTextChanged)
    ON_BN_CLICKED(IDC_EXTAPP_CONVERT, OnConvertClicked)
    ON_BN_CLICKED(IDC_EXTAPP_BROWSE, OnChooseProgram)
    ON_WM_DESTROY()
END_MESSAGE_MAP()

ExternalAppEntryDlg::ExternalAppEntryDlg(const ExternalApps& apps, CWnd* parent)
    : UIDialog(IDD_EXTERNAL_APP_ENTRY, parent)
    , m_apps(apps)
{
}

ExternalAppEntryDlg::~ExternalAppEntryDlg() = default;

void ExternalAppEntryDlg::SetEntry(const ExternalApp& entry)
{
    m_entry = entry;
    m_editing = true;
    // Kept apart from the name field, which the user may change: OnOK needs the former name to
    // recognise the entry's own place in the list.
    m_originalName = entry.GetName();
}

void ExternalAppEntryDlg::DoDataExchange(CDataExchange* dx)
{
    UIDialog::DoDataExchange(dx);
    DDX_Control(dx, IDC_EXTAPP_TYPES_GROUP, m_typesGroup);
    DDX_Control(dx, IDC_EXTAPP_CONVERT_GROUP, m_convertGroup);
    DDX_Control(dx, IDC_EXTAPP_BROWSE, m_browse);
    DDX_Control(dx, IDOK, m_ok);
    DDX_Control(dx, IDCANCEL, m_cancel);
}

std::string ExternalAppEntryDlg::ItemText(UINT id) const
{
    CString text;
    GetDlgItemText(id, text);
    return std::string(static_cast<LPCSTR>(text));
}

BOOL ExternalAppEntryDlg::OnInitDialog()
{
    UIDialog::OnInitDialog();
    SetDlgItemText(IDC_EXTAPP_NAME, m_entry.GetName().c_str());
    SetDlgItemText(IDC_EXTAPP_PATH, m_entry.GetPath().c_str());
    SetDlgItemText(IDC_EXTAPP_PARAMETERS, m_entry.GetParameters().c_str());
    CString names;
    names.LoadString(IDS_IMAGE_FORMAT_NAMES);
    std::vector<std::string> pieces;
    SplitString(names, '\n', pieces);
    // Exactly one label per type, so that pieces[i] is valid below even when the string has fewer
    // lines; a missing label is empty.
    pieces.resize(std::size(kTypes));
    // An entry without a conversion format matches no row and so gets the first one preselected,
    // ready for when the conversion box is ticked.
    int selected = 0;
    for (size_t i = 0; i < std::size(kTypes); ++i) {
        SetDlgItemText(kTypes[i].checkBox, pieces[i].c_str());
        // A new entry starts from the default mask with all bits set, so all its type boxes come
        // up checked.
        CheckDlgButton(kTypes[i].checkBox, (m_entry.GetSupportedFormats() & kTypes[i].type) ? BST_CHECKED : BST_UNCHECKED);
        const LRESULT at = SendDlgItemMessage(IDC_EXTAPP_CONVERT_FORMAT, CB_ADDSTRING, 0,
                                              reinterpret_cast<LPARAM>(pieces[i].c_str()));
        // The type goes along as item data at the position the combo box returned, and OnOK reads
        // it from there instead of deriving it from the row number.
        SendDlgItemMessage(IDC_EXTAPP_CONVERT_FORMAT, CB_SETITEMDATA, static_cast<WPARAM>(at), kTypes[i].type);
        if (m_entry.GetConvertFormat() == kTypes[i].type)
            selected = static_cast<int>(i);
    }
    SendDlgItemMessage(IDC_EXTAPP_CONVERT_FORMAT, CB_SETCURSEL, static_cast<WPARAM>(selected), 0);
    CheckDlgButton(IDC_EXTAPP_CONVERT, m_entry.GetConvertFormat() > 0 ? BST_CHECKED : BST_UNCHECKED);
    UpdateEnabling();
    UpdateProgramInfo();
    return TRUE;
}

void ExternalAppEntryDlg::UpdateEnabling()
{
    // The chosen format counts only while the box is ticked; OnOK does not look at it otherwise.
    GetDlgItem(IDC_EXTAPP_CONVERT_FORMAT)->EnableWindow(IsDlgButtonChecked(IDC_EXTAPP_CONVERT) == BST_CHECKED);
    GetDlgItem(IDOK)->EnableWindow(!ItemText(IDC_EXTAPP_NAME).empty() && !ItemText(IDC_EXTAPP_PATH).empty());
}

void ExternalAppEntryDlg::UpdateProgramInfo()
{
    const std::string path = ItemText(IDC_EXTAPP_PATH);
    HICON icon = nullptr;
    SHFILEINFO info {};
    if (!path.empty() && GetFileAttributes(path.c_str()) != INVALID_FILE_ATTRIBUTES
        && SHGetFileInfo(path.c_str(), 0, &info, sizeof info, SHGFI_ICON))
        icon = info.hIcon;
    // Without a new icon the one shown before stays, and m_icon still owns it.
    if (icon) {
        // The control gets the new icon before the old one is destroyed, so it does not hold a
        // dead handle in between.
        SendDlgItemMessage(IDC_EXTAPP_ICON, STM_SETICON, reinterpret_cast<WPARAM>(icon), 0);
        if (m_icon)
            DestroyIcon(m_icon);
        m_icon = icon;
    }
    // The desktop's name for the program where it has one, else its file name.
    std::string description = std::filesystem::path(path).filename().string();
    for (const lum::desktop::Application& app : lum::desktop::ImageApplications())
        if (app.path == path) {
            description = app.name;
            break;
        }
    SetDlgItemText(IDC_EXTAPP_DESCRIPTION, description.c_str());
    // Only an empty name is filled in, so a name the user typed or an edited entry brought along
    // is kept.
    if (ItemText(IDC_EXTAPP_NAME).empty())
        SetDlgItemText(IDC_EXTAPP_NAME, description.c_str());
}

void ExternalAppEntryDlg::OnTextChanged() { UpdateEnabling(); }

void ExternalAppEntryDlg::OnConvertClicked() { UpdateEnabling(); }

void ExternalAppEntryDlg::OnChooseProgram()
{
    // The desktop's image applications to choose from, and any other program
    // file; without the former, the program file at once.
    const std::vector<lum::desktop::Application> apps = lum::desktop::ImageApplications();
    // Lies above the menu ids of the applications, which run from 1 to 200 at most. As the
    // starting value of chosen it also leads straight to the file dialog when there is no menu.
    constexpr UINT kOtherProgram = 1000;
    UINT chosen = kOtherProgram;
    if (!apps.empty()) {
        HMENU menu = CreatePopupMenu();
        // Ids start at 1 because TrackPopupMenu returns 0 when the menu is closed without a
        // choice.
        for (size_t i = 0; i < apps.size() && i < 200; ++i)
            AppendMenu(menu, MF_STRING, 1 + i, apps[i].name.c_str());
        CString other;
        other.LoadString(IDS_EXTAPP_OTHER_PROGRAM);
        AppendMenu(menu, MF_SEPARATOR, 0, nullptr);
        AppendMenu(menu, MF_STRING, kOtherProgram, other);
        CRect button;
        GetDlgItem(IDC_EXTAPP_BROWSE)->GetWindowRect(&button);
        // TPM_RETURNCMD hands the id back as the result instead of sending a command message, so
        // these ids need not differ from those of the controls.
        chosen = static_cast<UINT>(
            TrackPopupMenu(menu, TPM_RETURNCMD | TPM_LEFTALIGN, button.left, button.bottom, 0, GetSafeHwnd(), nullptr));
        DestroyMenu(menu);
    }
    if (chosen == kOtherProgram) {
        ChooseProgramFile();
        return;
    }
    // Id 3 stands for apps[2]. The menu and this lookup use the same local list, so the index fits
    // even if the desktop's applications change meanwhile.
    if (chosen == 0 || chosen > apps.size())
        return;
    const lum::desktop::Application& app = apps[chosen - 1];
    SetDlgItemText(IDC_EXTAPP_PATH, app.path.c_str());
    // The application's arguments become quoted text here because the entry is built from text:
    // OnOK tests it and the ExternalApp constructor splits it back.
    SetDlgItemText(IDC_EXTAPP_PARAMETERS, JoinedArguments(app.arguments).c_str());
    // Cleared before UpdateProgramInfo, which fills in the new program's name only when the field
    // is empty.
    SetDlgItemText(IDC_EXTAPP_NAME, "");
    UpdateEnabling();
    UpdateProgramInfo();
}

void ExternalAppEntryDlg::OnOK()
{
    // Trimmed before the checks, so that " Viewer" is compared, and later stored, as "Viewer".
    const std::string name = Trimmed(ItemText(IDC_EXTAPP_NAME));
    const std::string path = ItemText(IDC_EXTAPP_PATH);
    const std::string parameters = ItemText(IDC_EXTAPP_PARAMETERS);
    std::vector<std::string> arguments;
    // The split only tests the text; its result is dropped and the constructor splits again. Each
    // refusal returns before m_entry is changed and before UIDialog::OnOK, so the dialog stays
    // open with what was typed.
    if (!lum::desktop::SplitArguments(parameters, arguments)) {
        AfxMessageBox(IDS_EXTAPP_BAD_PARAMETERS, MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    // The name is the entry's registry key: a backslash would make a key below
    // another, which the next load does not find.
    if (name.find('\\') != std::string::npos) {
        AfxMessageBox(IDS_EXTAPP_BAD_NAME, MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    // A name another entry has (letter case ignored) would merge two entries
    // into one registry key: refused for a new entry and for a renamed one.
    const int same = m_apps.FindName(name);
    // Editing "Viewer", the name "viewer" finds the entry itself, whose name is still the
    // original, and is accepted; "Editor" finds another entry, if there is one, and is refused.
    // For a new entry m_editing is false, so every match is refused.
    const bool ownName = m_editing && same >= 0 && m_apps.GetAt(same).GetName() == m_originalName;
    if (same >= 0 && !ownName) {
        AfxMessageBox(IDS_EXTAPP_DUPLICATE_NAME, MB_OK);
        return;
    }
    // With no box ticked the mask is 0 and PrepareFiles sends every photo to conversion.
    DWORD supported = 0;
    for (const TypeRow& row : kTypes)
        if (IsDlgButtonChecked(row.checkBox) == BST_CHECKED)
            supported |= row.type;
    // 0 stands for no conversion. It also remains when the combo box has no selection and returns
    // a negative value.
    DWORD convert = 0;
    if (IsDlgButtonChecked(IDC_EXTAPP_CONVERT) == BST_CHECKED) {
        const LRESULT at = SendDlgItemMessage(IDC_EXTAPP_CONVERT_FORMAT, CB_GETCURSEL, 0, 0);
        if (at >= 0)
            convert = static_cast<DWORD>(SendDlgItemMessage(IDC_EXTAPP_CONVERT_FORMAT, CB_GETITEMDATA,
                                                            static_cast<WPARAM>(at), 0));
    }
    // The entry is built anew, with an empty version even when the edited one had a version. It is
    // stored before UIDialog::OnOK because the caller reads it once DoModal has returned.
    m_entry = ExternalApp(path, name, parameters, std::string(), supported, convert);
    UIDialog::OnOK();
}

void ExternalAppEntryDlg::ChooseProgramFile()
{
    CString kind;
    kind.LoadString(IDS_EXTAPP_PICK_PROGRAM);
    const std::string filter = std::string(static_cast<LPCSTR>(kind)) + "|*";
    UIFileDialog dialog(this, TRUE, FALSE, nullptr, filter.c_str());
    // Where the desktop keeps its programs.
    dialog.GetRecord().lpstrInitialDir = "/usr/bin";
    std::string path;
    // A cancelled dialog or an empty path leaves the fields as they are.
    if (dialog.DoModal() != IDOK || !dialog.GetPathName(path, 0) || path.empty())
        return;
    // Only the path is replaced. The parameters stay, and UpdateProgramInfo sets the name only if
    // there is none.
    SetDlgItemText(IDC_EXTAPP_PATH, path.c_str());
    UpdateEnabling();
    UpdateProgramInfo();
}

void ExternalAppEntryDlg::OnDestroy()
{
    UIDialog::OnDestroy();
    // The dialog owns the icon the control shows. UpdateProgramInfo frees just the ones it
    // replaces and the destructor frees none, so the last one has to go here; null keeps it from
    // being destroyed twice.
    if (m_icon)
        DestroyIcon(m_icon);
    m_icon = nullptr;
}
