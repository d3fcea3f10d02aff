#include "uikit/UIInfoDlg.h"

#include "afxmsg.h"
#include "resources/uikit_dialogs_ids.h"
#include "uikit/SkinImage.h"

#include <string>


BEGIN_MESSAGE_MAP(UIInfoDlg, UIDialog)
    ON_WM_DESTROY()
    ON_BN_CLICKED(IDYES, OnYes)
    ON_BN_CLICKED(IDC_INFO_YES_TO_ALL, OnYesToAll)
    ON_BN_CLICKED(IDNO, OnNo)
END_MESSAGE_MAP()

UIInfoDlg::UIInfoDlg(LPCSTR argument, CWnd* parent) : UIDialog(IDD_UI_INFO, parent), m_argument(argument ? argument : "")
{
}

UIInfoDlg::~UIInfoDlg() = default;

CString UIInfoDlg::FormatMessageText(const CString& format, const CString& argument)
{
    // The argument is a file name: it is put in place of "%s" and never read
    // as a format itself; other conversions of the text are left as written.
    const std::string in(format.GetString());
    std::string out;
    bool substituted = false;
    for (size_t i = 0; i < in.size(); ++i) {
        if (in[i] == '%' && i + 1 < in.size()) {
            if (in[i + 1] == '%') {
                out += '%';
                ++i;
                continue;
            }
            if (in[i + 1] == 's' && !substituted) {
                out += argument.GetString();
                substituted = true;
                ++i;
                continue;
            }
        }
        out += in[i];
    }
    return CString(out.c_str());
}

void UIInfoDlg::DoDataExchange(CDataExchange* dx)
{
    UIDialog::DoDataExchange(dx);
    DDX_Control(dx, IDC_INFO_PICTURE, m_picture);
    DDX_Control(dx, IDC_INFO_TEXT, m_text);
    DDX_Control(dx, IDCANCEL, m_cancel);
    DDX_Control(dx, IDNO, m_no);
    DDX_Control(dx, IDC_INFO_YES_TO_ALL, m_yesToAll);
    DDX_Control(dx, IDYES, m_yes);
}

BOOL UIInfoDlg::OnInitDialog()
{
    UIDialog::OnInitDialog();
    // A missing picture leaves the bitmap empty; the icon shows either way
    // when the template asks for one.
    if (LoadSkinImage(m_image, "IconInformation.bmp"))
        m_picture.SetBitmap(m_image.GetHandle());
    m_picture.SetIcon(::LoadIcon(nullptr, IDI_WARNING));

    CString format;
    m_text.GetWindowText(format);
    m_text.SetWindowText(FormatMessageText(format, m_argument));
    SetDefID(IDYES);
    return TRUE;
}

void UIInfoDlg::OnDestroy() { UIDialog::OnDestroy(); }

void UIInfoDlg::OnYes() { EndDialog(IDYES); }

void UIInfoDlg::OnYesToAll() { EndDialog(IDC_INFO_YES_TO_ALL); }

void UIInfoDlg::OnNo() { EndDialog(IDNO); }
