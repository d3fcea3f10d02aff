/*
 * Turns a message-box style word into a button set and an icon, measures the text and fits a modal
 * dialog around it. The constructors only store the text and decode the style; OnInitDialog then
 * measures, places the buttons and sizes the window, and OnShowWindow hides and captions the
 * buttons for the set. The measured rectangle and text format are kept, so that OnPaint breaks the
 * lines just as they were measured. Three button windows serve every set, so the layout, the
 * captions and the click handlers must agree on what each one means.
 */
#include "uikit/UIMessageBoxDlg.h"

#include "afxgdi.h"
#include "afxmsg.h"
#include "env/TextFunctions.h"
#include "resources/resource.h"
#include "resources/uikit_dialogs_ids.h"
#include "uikit/FontManager.h"
#include "uikit/UITheme.h"

#include <algorithm>

namespace {

constexpr int kIconLeft = 15;
constexpr int kIconTop = 15;
// DT_NOPREFIX shows an ampersand in a file name as it is instead of underlining the next letter.
constexpr UINT kTextFormat = DT_WORDBREAK | DT_NOPREFIX;

CString ButtonCaption(UINT id)
{
    // A missing string leaves the button without a caption.
    CString caption;
    caption.LoadString(id);
    return caption;
}

} // namespace


BEGIN_MESSAGE_MAP(UIMessageBoxDlg, UIDialog)
    ON_WM_CREATE()
    ON_WM_SHOWWINDOW()
    ON_WM_PAINT()
    ON_WM_DESTROY()
    ON_BN_CLICKED(IDC_MESSAGEBOX_BUTTON1, OnButton1)
    ON_BN_CLICKED(IDC_MESSAGEBOX_BUTTON2, OnButton2)
    ON_BN_CLICKED(IDC_MESSAGEBOX_BUTTON3, OnButton3)
END_MESSAGE_MAP()

UIMessageBoxDlg::UIMessageBoxDlg(LPCSTR text, UINT style, UINT helpContext)
    : UIDialog(IDD_UI_MESSAGEBOX, nullptr), m_text(text ? text : ""), m_helpContext(helpContext)
{
    ApplyStyle(style);
}

UIMessageBoxDlg::UIMessageBoxDlg(UINT textId, UINT style, UINT helpContext)
    : UIDialog(IDD_UI_MESSAGEBOX, nullptr), m_helpContext(helpContext)
{
    m_text.LoadString(textId);
    ApplyStyle(style);
}

UIMessageBoxDlg::~UIMessageBoxDlg() = default;

void UIMessageBoxDlg::ApplyStyle(UINT style)
{
    // The low four bits choose the buttons and the next four the icon: 0x24 gives 4, kYesNo, and
    // 0x20, the question mark. Values 6 to 15 fall back to a single OK button, and a style without
    // a known icon value still gets the asterisk.
    const UINT set = style & 0x0F;
    m_buttonSet = set >= 1 && set <= 5 ? static_cast<int>(set) : kOk;
    LPCSTR icon = IDI_ASTERISK;
    switch (style & 0xF0) {
    case 0x10:
        icon = IDI_HAND;
        break;
    case 0x20:
        icon = IDI_QUESTION;
        break;
    case 0x30:
        icon = IDI_EXCLAMATION;
        break;
    default:
        break;
    }
    m_icon = ::LoadIcon(nullptr, icon);
}

void UIMessageBoxDlg::SetCaption(LPCSTR caption)
{
    m_caption = caption ? caption : "";
    if (m_hWnd)
        SetWindowText(m_caption);
}

void UIMessageBoxDlg::DoDataExchange(CDataExchange* dx)
{
    UIDialog::DoDataExchange(dx);
    DDX_Control(dx, IDC_MESSAGEBOX_BUTTON1, m_buttons[0]);
    DDX_Control(dx, IDC_MESSAGEBOX_BUTTON2, m_buttons[1]);
    DDX_Control(dx, IDC_MESSAGEBOX_BUTTON3, m_buttons[2]);
}

int UIMessageBoxDlg::OnCreate(LPCREATESTRUCT create) { return UIDialog::OnCreate(create); }

void UIMessageBoxDlg::PlaceButton(UIFlatButton& button, int x, int y)
{
    if (button.m_hWnd)
        button.MoveWindow(x, y, kButtonWidth, kButtonHeight, TRUE);
}

// Fixed places for a window exactly m_minWidth wide, which is the last button's right edge plus
// the left margin: 135 + 93 + 32 = 260 for two buttons, 221 + 93 + 15 = 329 for three.
// OnInitDialog leaves them alone when the text needs neither more width nor more height.
void UIMessageBoxDlg::PlaceButtonsInitially()
{
    constexpr int y = 80;
    switch (m_buttonSet) {
    case kOkCancel:
    case kRetryCancel:
        PlaceButton(m_buttons[0], 32, y);
        PlaceButton(m_buttons[1], 135, y);
        m_minWidth = 260;
        break;
    case kYesNo:
        PlaceButton(m_buttons[0], 32, y);
        // Yes-No uses the first and third buttons; the middle one is hidden in OnShowWindow.
        PlaceButton(m_buttons[2], 135, y);
        m_minWidth = 260;
        break;
    case kAbortRetryIgnore:
    case kYesNoCancel:
        PlaceButton(m_buttons[0], 15, y);
        PlaceButton(m_buttons[1], 118, y);
        PlaceButton(m_buttons[2], 221, y);
        m_minWidth = 329;
        break;
    default:
        PlaceButton(m_buttons[0], 108, y);
        m_minWidth = 309;
        break;
    }
}

void UIMessageBoxDlg::PlaceButtons(int w, int h)
{
    // h is the height of the whole window, title bar included, while y is in client coordinates.
    // With OnInitDialog's h = caption + textHeight + 61 this gives textHeight + 25, which is 5
    // below the text that starts at 20.
    const int y = h - (::GetSystemMetrics(SM_CYCAPTION) + 36);
    const int bw = kButtonWidth;
    switch (m_buttonSet) {
    case kOkCancel:
    case kRetryCancel:
        PlaceButton(m_buttons[0], (w - 10) / 2 - bw, y);
        PlaceButton(m_buttons[1], (w + 10) / 2, y);
        break;
    case kYesNo:
        PlaceButton(m_buttons[0], (w - 10) / 2 - bw, y);
        PlaceButton(m_buttons[2], (w + 10) / 2, y);
        break;
    case kAbortRetryIgnore:
    case kYesNoCancel:
        // 103 is a button's width plus a gap of 10. At w = 329 the three land on 15, 118 and 221,
        // the same places as in the first layout.
        PlaceButton(m_buttons[0], (w - bw) / 2 - 103, y);
        PlaceButton(m_buttons[1], (w - bw) / 2, y);
        PlaceButton(m_buttons[2], (w + bw) / 2 + 10, y);
        break;
    default:
        PlaceButton(m_buttons[0], (w - bw) / 2, y);
        break;
    }
}

BOOL UIMessageBoxDlg::OnInitDialog()
{
    UIDialog::OnInitDialog();
    // A caption set before the dialog was made shows too.
    if (m_caption.IsEmpty())
        m_caption = GetAppTitle().c_str();
    SetWindowText(m_caption);

    CFont* font = FontManager::Instance()->GetFont();
    SetFont(font, FALSE);

    GetWindowRect(&m_windowRect);
    int w = m_windowRect.right - m_windowRect.left;
    int h = m_windowRect.bottom - m_windowRect.top;
    // The left edge of 59 keeps the text clear of the icon. The bottom is only a start value:
    // DT_CALCRECT below replaces it with the measured one.
    m_textRect = RECT { 59, 20, w, 59 };
    {
        CClientDC dc(this);
        // Measured in the font that OnPaint selects; with another one the drawn text would not fit
        // its rectangle.
        CFont* old = dc.SelectObject(font);
        m_textFormat = kTextFormat;
        dc.DrawText(m_text, &m_textRect, m_textFormat | DT_CALCRECT);
        // A word wider than the screen (a photo's long path) would take the
        // window and its buttons past the screen's edge: such a text is broken
        // inside its words to the screen's width instead.
        const int widest = ::GetSystemMetrics(SM_CXSCREEN) - 10;
        if (m_textRect.right + 10 > widest && widest > 400) {
            m_textRect = RECT { 59, 20, widest - 10, 59 };
            m_textFormat = kTextFormat | DT_EDITCONTROL;
            dc.DrawText(m_text, &m_textRect, m_textFormat | DT_CALCRECT);
        }
        dc.SelectObject(old);
    }

    PlaceButtonsInitially();
    bool relayout = false;
    // The text decides the width once it needs at least the minimum; a narrower one gets
    // m_minWidth, for which the buttons already stand right.
    if (m_textRect.right + 10 >= m_minWidth) {
        w = m_textRect.right + 10;
        relayout = true;
    } else {
        w = m_minWidth;
    }
    const int caption = ::GetSystemMetrics(SM_CYCAPTION);
    const int textHeight = m_textRect.bottom - m_textRect.top;
    // Up to 59 high, the text ends at 79 at most, just above the buttons at 80, so the dialog
    // keeps its own height.
    if (textHeight >= 60) {
        h = caption + textHeight + 61;
        relayout = true;
    }
    RECT work {};
    ::SystemParametersInfo(SPI_GETWORKAREA, 0, &work, 0);
    // Stays 0 when the work area can't be read, and the test below then skips the scrolling field.
    // The test's second half leaves that field more than 60 pixels of height.
    const int tallest = work.bottom - work.top;
    if (h > tallest && tallest > caption + 61 + 60) {
        // A text taller than the screen (a long list of files) would put the
        // buttons below its edge: it goes into a read-only field of the
        // height that is left, which scrolls, and the buttons stay in sight.
        h = tallest;
        const int widest = ::GetSystemMetrics(SM_CXSCREEN) - 10;
        RECT field = m_textRect;
        // The scroll bar takes its width from the inside of the field, so the field grows by that
        // much to wrap the text about as measured, but not past the screen.
        field.right = std::min<int>(field.right + ::GetSystemMetrics(SM_CXVSCROLL) + 8, widest - 10);
        field.bottom = h - (caption + 36) - 5;
        // If the field can't be created, m_textRect keeps the measured place and OnPaint draws the
        // text itself.
        if (ShowScrollingText(field)) {
            m_textRect = field;
            w = std::max(w, static_cast<int>(field.right) + 10);
        }
    }
    const int x = (::GetSystemMetrics(SM_CXSCREEN) - w) / 2;
    // With the field the window fills the work area's height, so it starts at the work area's top;
    // otherwise it is centred on the screen.
    const int y = m_scrollingText.m_hWnd ? static_cast<int>(work.top) : (::GetSystemMetrics(SM_CYSCREEN) - h) / 2;
    MoveWindow(x, y, w, h, TRUE);
    GetWindowRect(&m_windowRect);
    if (relayout)
        PlaceButtons(w, h);

    SetDefID(IDC_MESSAGEBOX_BUTTON1);
    SetForegroundWindow();
    return TRUE;
}

bool UIMessageBoxDlg::ShowScrollingText(const RECT& rect)
{
    // Without ES_AUTOHSCROLL a multiline edit wraps long lines at its width, so a vertical scroll
    // bar is enough.
    if (!m_scrollingText.CreateEx(0, "Edit", "",
                                  WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_VSCROLL | ES_MULTILINE | ES_READONLY
                                      | ES_AUTOVSCROLL,
                                  rect, this, IDC_MESSAGEBOX_TEXT))
        return false;
    m_scrollingText.SetFont(FontManager::Instance()->GetFont(), FALSE);
    m_scrollingText.SetWindowText(m_text);
    return true;
}

void UIMessageBoxDlg::OnShowWindow(BOOL show, UINT status)
{
    if (show) {
        auto hide = [](UIFlatButton& button) {
            if (button.m_hWnd)
                button.ShowWindow(SW_HIDE);
        };
        auto caption = [](UIFlatButton& button, UINT id) {
            if (button.m_hWnd)
                button.SetWindowText(ButtonCaption(id));
        };
        // Buttons that get no caption here, such as those of kOk and kOkCancel, keep the one they
        // already have.
        switch (m_buttonSet) {
        case kOk:
            hide(m_buttons[1]);
            hide(m_buttons[2]);
            break;
        case kOkCancel:
            hide(m_buttons[2]);
            break;
        case kYesNo:
            hide(m_buttons[1]);
            caption(m_buttons[0], IDS_BUTTON_YES);
            caption(m_buttons[2], IDS_BUTTON_NO);
            break;
        case kYesNoCancel:
            caption(m_buttons[0], IDS_BUTTON_YES);
            caption(m_buttons[1], IDS_BUTTON_NO);
            caption(m_buttons[2], IDS_BUTTON_CANCEL);
            break;
        case kRetryCancel:
            hide(m_buttons[2]);
            caption(m_buttons[0], IDS_BUTTON_RETRY);
            break;
        // From the left the buttons read Retry, Ignore, Abort; the three click handlers return
        // their ids in that same order.
        case kAbortRetryIgnore:
            caption(m_buttons[0], IDS_BUTTON_RETRY);
            caption(m_buttons[1], IDS_BUTTON_IGNORE);
            caption(m_buttons[2], IDS_BUTTON_ABORT);
            break;
        default:
            break;
        }
    }
    UIDialog::OnShowWindow(show, status);
}

void UIMessageBoxDlg::OnPaint()
{
    CPaintDC dc(this);
    DrawBackground(&dc);
    RECT client {};
    GetClientRect(&client);
    dc.FillSolidRect(&client, DialogBackgroundColor);
    if (m_icon)
        ::DrawIcon(dc.m_hDC, kIconLeft, kIconTop, m_icon);
    CFont* old = dc.SelectObject(FontManager::Instance()->GetFont());
    dc.SetBkMode(TRANSPARENT);
    dc.SetTextColor(RGB(0, 0, 0));
    if (!m_scrollingText.m_hWnd) { // else the field shows the text
        RECT text = m_textRect;
        // m_textFormat is 0 until OnInitDialog has measured, and a paint before that uses the
        // plain format.
        dc.DrawText(m_text, &text, m_textFormat ? m_textFormat : kTextFormat);
    }
    dc.SelectObject(old);
}

void UIMessageBoxDlg::OnDestroy() { UIDialog::OnDestroy(); }

void UIMessageBoxDlg::OnButton1()
{
    switch (m_buttonSet) {
    case kOk:
    case kOkCancel:
        EndDialog(IDOK);
        break;
    case kYesNoCancel:
    case kYesNo:
        // Yes closes the dialog only when the data exchange succeeds.
        if (UpdateData(TRUE))
            EndDialog(IDYES);
        break;
    default: // abort-retry-ignore and retry-cancel
        EndDialog(IDRETRY);
        break;
    }
}

void UIMessageBoxDlg::OnButton2()
{
    switch (m_buttonSet) {
    case kYesNoCancel:
        EndDialog(IDNO);
        break;
    case kAbortRetryIgnore:
        EndDialog(IDIGNORE);
        break;
    default: // OK, OK-cancel and retry-cancel
        EndDialog(IDCANCEL);
        break;
    }
}

void UIMessageBoxDlg::OnButton3()
{
    switch (m_buttonSet) {
    case kYesNoCancel:
        EndDialog(IDCANCEL);
        break;
    case kAbortRetryIgnore:
        EndDialog(IDABORT);
        break;
    // Reached by kYesNo, whose No is the third button.
    default:
        EndDialog(IDNO);
        break;
    }
}
