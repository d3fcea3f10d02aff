/*
 * Lets the user click red eyes on a zoomable view and gathers the clicks as points of one filter
 * command. The view reports picks, zoom changes and mode requests by message. ChangeMode keeps
 * m_mode, the view and the two mode buttons in step, and ShowZoom and the slider and field
 * handlers do the same for the zoom. Each pick joins m_points and may be corrected at once on the
 * view's copy, while GetFilterCommand writes the whole list.
 */
#include "adjust/RedEyeDlg.h"

#include "adjust/AdjustmentDlg.h"
#include "adjust/FilterPlugInManager.h"
#include "resources/adjust_ids.h"
#include "uikit/FontManager.h"
#include "uikit/ScrollBarAdapter.h"

#include "duzo_image.h"

#include <algorithm>

namespace lum::adjust {

namespace {

constexpr int kZoomMin = 10;
constexpr int kZoomMax = 800;

void RaiseAboveSiblings(HWND window)
{
    ::SetWindowPos(window, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}

std::string PointText(double x, double y)
{
    // The vertical fraction has always gone through single precision.
    return " PT" + FormatFixed(x, 3) + "," + FormatFixed(static_cast<float>(y), 3);
}

} // namespace

BEGIN_MESSAGE_MAP(RedEyeDlg, UIResizableDlg)
    ON_WM_HSCROLL()
    ON_EN_CHANGE(IDC_REDEYE_ZOOM_EDIT, OnZoomFieldChanged)
    ON_MESSAGE(WM_REDEYE_POINT, OnPointPicked)
    ON_MESSAGE(WM_REDEYE_ZOOM_CHANGED, OnViewZoomChanged)
    ON_MESSAGE(WM_REDEYE_MODE, OnModeRequested)
    ON_WM_SIZE()
    ON_WM_DESTROY()
END_MESSAGE_MAP()

RedEyeDlg::RedEyeDlg(const TImage* image, const RECT* rect, int referenceWidth, int referenceHeight, CWnd* parent)
    : UIResizableDlg(IDD_REDEYE, parent), m_image(image)
{
    if (image) {
        m_imageWidth = image->GetWidth();
        m_imageHeight = image->GetHeight();
    }
    // A missing or empty rectangle stands for the whole image.
    if (rect && !::IsRectEmpty(rect))
        m_rect = *rect;
    else
        m_rect.SetRect(0, 0, m_imageWidth, m_imageHeight);
    // A reference size of 0 falls back to the image's own, separately for each side.
    m_referenceWidth = referenceWidth ? referenceWidth : m_imageWidth;
    m_referenceHeight = referenceHeight ? referenceHeight : m_imageHeight;

    AddAnchor(IDC_ADJUST_VALUES_FRAME, 0x30);
    AddAnchor(IDC_REDEYE_VIEW, 0x30);
    AddAnchor(IDC_REDEYE_ZOOM_LABEL, 0x1);
    AddAnchor(IDC_REDEYE_ZOOM_EDIT, 0x1);
    AddAnchor(IDC_REDEYE_ZOOM_SLIDER, 0x1);
    AddAnchor(IDC_REDEYE_HINT, 0x12);
    AddAnchor(IDOK, 0x3);
    AddAnchor(IDCANCEL, 0x3);
}

RedEyeDlg::~RedEyeDlg() = default;

std::string RedEyeDlg::GetFilterCommand() const
{
    // An empty text means there is nothing to correct. The size check also keeps the divisions
    // below from a zero divisor.
    if (m_points.empty() || m_imageWidth <= 0 || m_imageHeight <= 0)
        return {};
    std::string text = "REDE NUM" + std::to_string(m_points.size());
    // Points go out as fractions of the image size, so they do not depend on its pixel count: x =
    // 500 in a width of 2000 is 0.25. Without the cast to double the integer division would give 0
    // for it.
    for (const POINT& p : m_points)
        text += PointText(double(p.x) / m_imageWidth, double(p.y) / m_imageHeight);
    return text + ";";
}

BOOL RedEyeDlg::OnInitDialog()
{
    UIResizableDlg::OnInitDialog();
    m_ok.SubclassDlgItem(IDOK, this);
    m_cancel.SubclassDlgItem(IDCANCEL, this);
    m_frame.SubclassDlgItem(IDC_ADJUST_VALUES_FRAME, this);

    // The placeholder only marks the place: its rectangle has to be read before it is destroyed,
    // and the view then takes over both the place and the control id.
    if (CWnd* placeholder = GetDlgItem(IDC_REDEYE_VIEW)) {
        CRect rect;
        placeholder->GetWindowRect(&rect);
        ScreenToClient(&rect);
        placeholder->DestroyWindow();
        if (m_view.Create(rect, this, IDC_REDEYE_VIEW)) {
            m_view.SetZoomRange(kZoomMin, kZoomMax);
            m_view.SetImage(nullptr, 0, 0);
            // While the fit flag is still on, each of these fits the area into
            // the view: the dialog opens at that zoom.
            m_view.SetImage(m_image, 0, 0);
            m_view.SetSourceRect(m_rect);
            // Must follow the calls above, which need the fit flag; from here on the zoom is set
            // by the user's controls or by the view.
            m_view.SetFit(FALSE);
            m_view.SetMode(m_mode);
            // The frame around the view lets the mouse through to the
            // windows below it, which are the view and its bars.
            RaiseAboveSiblings(m_view.GetSafeHwnd());
            for (int bar : { SCROLLWND_HORZ, SCROLLWND_VERT })
                if (ScrollBarAdapter* adapter = m_view.GetScrollBarAdapter(bar); adapter && adapter->GetWnd())
                    RaiseAboveSiblings(adapter->GetWnd()->GetSafeHwnd());
        }
    }
    if (m_zoomBar.SubclassDlgItem(IDC_REDEYE_ZOOM_SLIDER, this)) {
        m_zoomBar.SetRange(kZoomMin, kZoomMax);
        m_zoomBar.SetLineSize(1);
        m_zoomBar.SetPageSize(10);
        m_zoomBar.SetTic(0);
        // The view comes first in this method so that slider and field can start from the zoom it
        // settled on.
        m_zoomBar.SetPos(m_view.GetZoom());
    }
    if (m_zoomField.SubclassDlgItem(IDC_REDEYE_ZOOM_EDIT, this)) {
        // The field accepts numbers below kZoomMin because a larger one passes through them while
        // it is typed: 150 begins as 1. OnZoomFieldChanged raises such values for the slider and
        // the view.
        m_zoomField.SetMin(0);
        m_zoomField.SetMax(kZoomMax);
        m_zoomField.SetPrecision(0);
        m_zoomField.SetMaxLength(3);
        m_zoomField.SetValue(m_view.GetZoom(), TRUE, TRUE);
    }
    ReplaceModeButton(m_panButton, IDC_REDEYE_PAN_MODE);
    ReplaceModeButton(m_pickButton, IDC_REDEYE_PICK_MODE);
    ShowMode();
    return TRUE;
}

// Puts a ModeButton where the dialog template has a plain control. Text and rectangle are taken
// from the placeholder while it still exists, and the new button reuses its id. Without a
// placeholder, or if creation fails, the button has no window, which is why ShowMode checks the
// handles.
void RedEyeDlg::ReplaceModeButton(ModeButton& button, UINT id)
{
    CWnd* placeholder = GetDlgItem(id);
    if (!placeholder)
        return;
    CString text;
    placeholder->GetWindowText(text);
    CRect rect;
    placeholder->GetWindowRect(&rect);
    ScreenToClient(&rect);
    placeholder->DestroyWindow();
    if (!button.Create(&rect, this, id))
        return;
    const CRect textRect(0, 4, rect.Width(), rect.Height() - 4);
    button.SetText(static_cast<HFONT>(FontManager::Instance()->GetFont()->GetSafeHandle()), text, &textRect);
    button.SetTextFormat(DT_SINGLELINE | DT_CENTER | DT_BOTTOM);
    button.m_fixedText = TRUE;
    static const COLORREF colors[UIBitmapButton::StateCount] = { RGB(0x53, 0x53, 0x66), RGB(255, 255, 255),
                                                                 RGB(0xCC, 0xCC, 0xCC), RGB(255, 255, 255),
                                                                 RGB(255, 255, 255), RGB(255, 255, 255),
                                                                 RGB(255, 255, 255) };
    button.SetTextColors(colors);
}

// Puts the button of the current mode in state 3 and the other in state 0, working from m_mode
// alone, so it can be called again at any time.
void RedEyeDlg::ShowMode()
{
    if (m_panButton.GetSafeHwnd())
        m_panButton.SetState(m_mode == RedEyeView::Pan ? 3 : 0);
    if (m_pickButton.GetSafeHwnd())
        m_pickButton.SetState(m_mode == RedEyeView::Pick ? 3 : 0);
}

void RedEyeDlg::ChangeMode(int mode)
{
    // Asking for the current mode again changes nothing, neither in the view nor on the buttons.
    if (mode == m_mode)
        return;
    m_mode = mode;
    m_view.SetMode(mode);
    ShowMode();
}

// Brings slider and field to a zoom the view already has, so it does not call SetZoom on the view.
void RedEyeDlg::ShowZoom(int zoom)
{
    if (m_zoomBar.GetSafeHwnd())
        m_zoomBar.SetPos(zoom);
    // The second argument tells SetValue whether the keyboard focus is elsewhere, so a field being
    // typed in can be treated differently from an idle one.
    if (m_zoomField.GetSafeHwnd())
        m_zoomField.SetValue(zoom, ::GetFocus() != m_zoomField.GetSafeHwnd(), FALSE);
}

BOOL RedEyeDlg::OnCommand(WPARAM wParam, LPARAM lParam)
{
    // The mode buttons post their clicks with wParam 0 and their window.
    if (wParam == 0 && lParam) {
        const HWND from = reinterpret_cast<HWND>(lParam);
        if (from == m_panButton.GetSafeHwnd()) {
            ChangeMode(RedEyeView::Pan);
            return TRUE;
        }
        if (from == m_pickButton.GetSafeHwnd()) {
            ChangeMode(RedEyeView::Pick);
            return TRUE;
        }
    }
    return UIResizableDlg::OnCommand(wParam, lParam);
}

void RedEyeDlg::OnHScroll(UINT code, UINT position, CScrollBar* bar)
{
    // The framework hands over the slider as a CScrollBar pointer whatever its real class, so it
    // is used only as a CWnd and recognised by its window handle.
    if (bar && reinterpret_cast<CWnd*>(bar)->GetSafeHwnd() == m_zoomBar.GetSafeHwnd()) {
        // The position is read from the slider itself, since the one in a scroll message is
        // meaningful only for the thumb codes.
        const int zoom = std::max(kZoomMin, m_zoomBar.GetPos());
        if (m_zoomField.GetSafeHwnd())
            m_zoomField.SetValue(zoom, ::GetFocus() != m_zoomField.GetSafeHwnd(), FALSE);
        m_view.SetZoom(zoom);
    }
    UIResizableDlg::OnHScroll(code, position, bar);
}

// Typing 5 sets slider and view to 10, while the field keeps the 5 so that the user can go on to
// 50.
void RedEyeDlg::OnZoomFieldChanged()
{
    const int zoom = std::max(kZoomMin, static_cast<int>(m_zoomField.GetValue()));
    if (m_zoomBar.GetSafeHwnd())
        m_zoomBar.SetPos(zoom);
    m_view.SetZoom(zoom);
}

LRESULT RedEyeDlg::OnViewZoomChanged(WPARAM, LPARAM)
{
    ShowZoom(m_view.GetZoom());
    return 0;
}

LRESULT RedEyeDlg::OnModeRequested(WPARAM wParam, LPARAM)
{
    // Any request other than Pick counts as Pan.
    ChangeMode(wParam == RedEyeView::Pick ? RedEyeView::Pick : RedEyeView::Pan);
    return 0;
}

LRESULT RedEyeDlg::OnPointPicked(WPARAM, LPARAM lParam)
{
    const CPoint client(LOWORD(lParam), HIWORD(lParam));
    const CPoint p = m_view.ClientToImage(client);
    // The point is recorded before the preview is tried, so it reaches GetFilterCommand even when
    // the correction below is skipped or refused.
    m_points.push_back(p);

    // Corrected at once on the view's copy, so the user sees the result.
    ImageFilter* filter = FindFilter(MakeFilterCode("REDE"));
    const TImage* copy = m_view.GetImage();
    // The filter is given the dialog's image size for the view's buffer, so the copy must have
    // exactly that size, and 24 bits per pixel.
    if (filter && copy && copy->GetBitCount() == 24 && copy->GetWidth() == m_imageWidth
        && copy->GetHeight() == m_imageHeight) {
        // The command holds only the new point, because earlier picks have already been corrected
        // in this copy and would otherwise be treated twice.
        const std::string one = "REDE NUM1" + PointText(double(p.x) / m_imageWidth, double(p.y) / m_imageHeight) + ";";
        // Source and destination are the same buffer, so the correction happens in place and adds
        // to the earlier ones.
        if (filter->ParseParams(one.c_str()))
            filter->Apply(m_imageWidth, m_imageHeight, m_view.GetBits(), m_view.GetBits(), 0x10000);
        m_view.Invalidate(FALSE);
    }
    ShowMode();
    return 0;
}

void RedEyeDlg::OnSize(UINT type, int cx, int cy)
{
    UIResizableDlg::OnSize(type, cx, cy);
    Invalidate(FALSE);
}

void RedEyeDlg::OnDestroy()
{
    // The children still exist while their parent handles this message. The handle checks cover
    // windows that were never created or are already gone.
    UIResizableDlg::OnDestroy();
    if (m_view.GetSafeHwnd())
        m_view.DestroyWindow();
    if (m_panButton.GetSafeHwnd())
        m_panButton.DestroyWindow();
    if (m_pickButton.GetSafeHwnd())
        m_pickButton.DestroyWindow();
}

} // namespace lum::adjust
