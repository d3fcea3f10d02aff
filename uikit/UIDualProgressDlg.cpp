/*
 * Shows the progress of a job on two bars and lets the user ask for it to stop. OnInitDialog swaps
 * the template's placeholders for real bars and only then tells the listener that the dialog is
 * ready. Cancelling merely records the wish and changes the text; the dialog ends when
 * WM_WORK_DONE arrives. The bars may be missing, so the range and position methods check for them
 * first.
 */
#include "uikit/UIDualProgressDlg.h"

#include "afxmsg.h"
#include "env/PrivateMessages.h"
#include "resources/uikit_dialogs_ids.h"


BEGIN_MESSAGE_MAP(UIDualProgressDlg, UIDialog)
    ON_MESSAGE(WM_WORK_DONE, OnWorkDone)
    ON_BN_CLICKED(IDC_DUAL_PROGRESS_CANCEL, OnCancelButton)
    ON_WM_DESTROY()
END_MESSAGE_MAP()

UIDualProgressDlg::UIDualProgressDlg() : UIDialog(IDD_UI_DUAL_PROGRESS, nullptr) { }

UIDualProgressDlg::~UIDualProgressDlg() = default;

// Null text clears the label. From a worker, setting the text waits until the dialog's thread has
// handled it, so that thread must not be blocked waiting for the worker.
void UIDualProgressDlg::SetMessage(LPCSTR text)
{
    // Called from the job's worker too: plain handles, no window objects.
    if (HWND label = ::GetDlgItem(m_hWnd, IDC_DUAL_PROGRESS_TEXT)) {
        ::SetWindowText(label, text ? text : "");
        ::InvalidateRect(label, nullptr, TRUE);
        ::UpdateWindow(label);
    }
}

BOOL UIDualProgressDlg::Create(CWnd* parent)
{
    if (!parent)
        parent = AfxGetMainWnd();
    if (!UIDialog::Create(IDD_UI_DUAL_PROGRESS, parent))
        return FALSE;
    RECT own {};
    GetWindowRect(&own);
    const int width = own.right - own.left;
    const int height = own.bottom - own.top;
    RECT area {};
    if (parent && parent->m_hWnd)
        parent->GetWindowRect(&area);
    else
        ::SystemParametersInfo(SPI_GETWORKAREA, 0, &area, 0);
    // Centred across the area, with the top edge two dialog heights above its middle: a 300 x 100
    // dialog over an area of 800 x 600 at the origin goes to (250, 100).
    const int x = (area.left + area.right) / 2 - width / 2;
    const int y = (area.top + area.bottom) / 2 - 2 * height;
    ::SetWindowPos(m_hWnd, HWND_TOP, x, y, 0, 0, SWP_NOSIZE | SWP_SHOWWINDOW);
    return TRUE;
}

void UIDualProgressDlg::SetRange(int low, int high)
{
    // The message carries both limits in one value, low in the lower 16 bits and high in the upper
    // 16: 0 and 100 give 0x640000. Bits beyond the sixteenth are cut off.
    if (m_bar1 && m_bar1->m_hWnd)
        m_bar1->SendMessage(PBM_SETRANGE, 0, static_cast<LPARAM>((low & 0xFFFF) | ((high & 0xFFFF) << 16)));
}

void UIDualProgressDlg::SetPos(int position)
{
    // The text is chosen anew at each position, so progress that is still reported after a cancel
    // does not bring the working message back.
    CString text;
    text.LoadString(IsCancelled() ? IDS_DUAL_PROGRESS_CANCELLING : IDS_DUAL_PROGRESS_WORKING);
    SetMessage(text);
    if (m_bar1 && m_bar1->m_hWnd)
        m_bar1->SetPos(position);
}

void UIDualProgressDlg::SetRange2(int low, int high)
{
    if (m_bar2 && m_bar2->m_hWnd)
        m_bar2->SendMessage(PBM_SETRANGE, 0, static_cast<LPARAM>((low & 0xFFFF) | ((high & 0xFFFF) << 16)));
}

void UIDualProgressDlg::SetPos2(int position)
{
    if (m_bar2 && m_bar2->m_hWnd)
        m_bar2->SetPos(position);
}

void UIDualProgressDlg::DoDataExchange(CDataExchange* dx)
{
    UIDialog::DoDataExchange(dx);
    DDX_Control(dx, IDC_DUAL_PROGRESS_CANCEL, m_cancel);
}

// The template control only marks where the bar goes. Its rectangle must be read before it is
// destroyed, and is converted from screen to client coordinates for the new child. Null means that
// the placeholder was missing or the bar could not be created.
std::unique_ptr<UIProgressCtrl> UIDualProgressDlg::ReplacePlaceholder(UINT id)
{
    CWnd* placeholder = GetDlgItem(static_cast<int>(id));
    if (!placeholder)
        return nullptr;
    RECT rect {};
    placeholder->GetWindowRect(&rect);
    ScreenToClient(&rect);
    placeholder->DestroyWindow();
    auto bar = std::make_unique<UIProgressCtrl>();
    if (!bar->Create(WS_CHILD | WS_VISIBLE, rect, this, 0))
        return nullptr;
    return bar;
}

BOOL UIDualProgressDlg::OnInitDialog()
{
    UIDialog::OnInitDialog();
    m_bar1 = ReplacePlaceholder(IDC_DUAL_PROGRESS_BAR1);
    m_bar2 = ReplacePlaceholder(IDC_DUAL_PROGRESS_BAR2);
    if (m_singleBar) {
        if (m_bar2)
            m_bar2->ShowWindow(SW_HIDE);
        SetDlgItemText(IDC_DUAL_PROGRESS_TEXT2, "");
    }
    // Said from the start: the worker's first position comes only once its
    // first part is ready, and the line above the bar would stay blank until then.
    CString text;
    text.LoadString(IDS_DUAL_PROGRESS_WORKING);
    SetMessage(text);
    // Comes last, since the listener may begin to report progress at once and needs the bars and
    // the text in place.
    if (m_listener)
        m_listener->OnProgressDialogReady(this);
    return TRUE;
}

LRESULT UIDualProgressDlg::OnWorkDone(WPARAM cancelled, LPARAM)
{
    // A non-zero first parameter makes the modal call return IDCANCEL, zero makes it return IDOK.
    EndDialog(cancelled ? IDCANCEL : IDOK);
    return 0;
}

// The Escape key lands here as well as the button. The base version is deliberately not called, as
// it would end the dialog at once.
void UIDualProgressDlg::OnCancel()
{
    // The dialog stays until the worker has stopped and says so.
    m_cancelled = TRUE;
    m_cancel.EnableWindow(FALSE);
    CString text;
    text.LoadString(IDS_DUAL_PROGRESS_CANCELLING);
    SetMessage(text);
}

void UIDualProgressDlg::OnCancelButton() { OnCancel(); }

void UIDualProgressDlg::OnDestroy()
{
    // The bars go while the dialog's window still exists; with the pointers reset, a later call to
    // set a range or position finds no bar and leaves it at that.
    for (auto* bar : { &m_bar1, &m_bar2 }) {
        if (*bar && (*bar)->m_hWnd)
            (*bar)->DestroyWindow();
        bar->reset();
    }
    UIDialog::OnDestroy();
}
