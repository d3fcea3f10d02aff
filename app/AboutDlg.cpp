#include "app/AboutDlg.h"

#include "resources/app_ids.h"

#include "uikit/SkinImage.h"

#include "env/PathFunctions.h"
#include "env/RegKey.h"

#include "afxfile.h"

namespace {

// version.txt is a few lines; a longer line is not a version line.
constexpr UINT kMaxLine = 1024;

} // namespace

AboutDlg::AboutDlg(CWnd* parent) : UIDialog(IDD_ABOUTBOX, parent) { }

void AboutDlg::DoDataExchange(CDataExchange* dx)
{
    UIDialog::DoDataExchange(dx);
    DDX_Control(dx, IDOK, m_ok);
}

CString AboutDlg::ReadVersion(const char* rootFolder)
{
    if (!rootFolder || !*rootFolder)
        return CString();
    CStdioFile file;
    const std::string path = RemoveBackslash(rootFolder) + "/version.txt";
    if (!file.Open(path.c_str(), CFile::modeRead | CFile::shareDenyNone | CFile::typeText))
        return CString();
    char buffer[kMaxLine] = {};
    while (file.ReadString(buffer, sizeof buffer)) {
        CString line(buffer);
        const int at = line.Find("Version=");
        if (at >= 0) {
            CString version = line.Mid(at + 8);
            version.TrimRight("\r\n");
            return version;
        }
    }
    return CString();
}

BOOL AboutDlg::OnInitDialog()
{
    UIDialog::OnInitDialog();
    if (HICON icon = ::LoadIcon(ToolkitResources(), MAKEINTRESOURCE(IDR_MAINFRAME)))
        SendDlgItemMessage(IDC_ABOUT_ICON, STM_SETICON, reinterpret_cast<WPARAM>(icon), 0);
    std::string root;
    RegKey(RegKey::MachineProduct, nullptr).GetString("RootPath", root);
    const CString version = ReadVersion(root.c_str());
    // The control's own text is the line's form, with "%s" for the version;
    // without a version the line stays empty rather than show the form.
    CString form;
    GetDlgItemText(IDC_ABOUT_VERSION, form);
    const int at = form.Find("%s");
    if (version.IsEmpty())
        SetDlgItemText(IDC_ABOUT_VERSION, "");
    else if (at >= 0)
        SetDlgItemText(IDC_ABOUT_VERSION, form.Left(at) + version + form.Mid(at + 2));
    return TRUE;
}
