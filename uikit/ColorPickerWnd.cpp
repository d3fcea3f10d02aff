/*
 * Builds a palette and an optional slider as child windows and merges their separate notifications
 * into one value. Both public create functions set the caption state and then go through
 * CreatePicker, which stores the options that OnCreate reads when it makes the children. SetColor
 * passes a value down to the children; OnValueChanged and OnAlphaChanged bring user changes up,
 * each replacing only its own bits of m_value before Report posts the whole.
 */
#include "uikit/ColorPickerWnd.h"

#include "uikit/ColorPaletteWnd.h"
#include "uikit/FontManager.h"
#include "uikit/TransparencySliderWnd.h"
#include "uikit/UIMemDC.h"

#include "env/PrivateMessages.h"

namespace {

constexpr COLORREF kPanelColor = RGB(239, 242, 233);

} // namespace

BEGIN_MESSAGE_MAP(ColorPickerWnd, CWnd)
    ON_WM_CREATE()
    ON_WM_DESTROY()
    ON_WM_PAINT()
    ON_WM_ERASEBKGND()
    ON_MESSAGE(WM_VALUE_CHANGED, OnValueChanged)
    ON_MESSAGE(WM_ALPHA_CHANGED, OnAlphaChanged)
END_MESSAGE_MAP()

ColorPickerWnd::ColorPickerWnd() = default;

ColorPickerWnd::~ColorPickerWnd()
{
    // Destroying the window here, while the members still exist, lets OnDestroy run as this class
    // and take the children down first.
    if (m_hWnd && ::IsWindow(m_hWnd))
        DestroyWindow();
}

BOOL ColorPickerWnd::Create(const POINT* topLeft, CWnd* parent, BOOL withAlpha, BOOL compact)
{
    // Set before CreatePicker, because the window's size and the children's places depend on it.
    m_labeled = FALSE;
    return CreatePicker(topLeft, parent, withAlpha, compact);
}

BOOL ColorPickerWnd::CreateLabeled(const POINT* topLeft, CWnd* parent, const CString& label, BOOL withAlpha,
                                   BOOL compact)
{
    m_labeled = TRUE;
    m_label = label.GetString();
    return CreatePicker(topLeft, parent, withAlpha, compact);
}

BOOL ColorPickerWnd::CreatePicker(const POINT* topLeft, CWnd* parent, BOOL withAlpha, BOOL compact)
{
    if (!topLeft || !parent)
        return FALSE;
    // CWnd::Create sends WM_CREATE before it returns, so OnCreate already needs these fields;
    // storing them afterwards would build the children with the old options.
    m_withAlpha = withAlpha;
    m_compact = compact;
    m_parent = parent;
    int width = 245;
    // The slider adds 32 pixels to the height, or 33 inside the caption frame: 91 becomes 123 and
    // 126 becomes 159. The slider offsets in OnCreate must change together with these numbers.
    int height = withAlpha ? (compact ? 111 : 123) : (compact ? 79 : 91);
    if (m_labeled) {
        width = 253;
        height = withAlpha ? (compact ? 147 : 159) : (compact ? 114 : 126);
    }
    LPCSTR className = AfxRegisterWndClass(0, ::LoadCursor(nullptr, IDC_ARROW), nullptr, nullptr);
    const CRect rect(topLeft->x, topLeft->y, topLeft->x + width, topLeft->y + height);
    return CWnd::Create(className, "Color Picker", WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN, rect, parent, 0);
}

int ColorPickerWnd::OnCreate(LPCREATESTRUCT)
{
    // Answering -1 to WM_CREATE makes the window creation fail, so no children are made then.
    if (Default() == -1)
        return -1;
    m_palette = std::make_unique<ColorPaletteWnd>();
    m_palette->SetCompact(m_compact);
    // With a caption the palette moves down to y 33, below the label box that OnPaint draws from y
    // 7 to 24.
    const POINT palettePlace = m_labeled ? POINT { 5, 33 } : POINT { 0, 0 };
    m_palette->Create(&palettePlace, this);
    if (m_withAlpha) {
        m_slider = std::make_unique<TransparencySliderWnd>();
        POINT sliderPlace = m_compact ? POINT { 0, 78 } : POINT { 0, 90 };
        if (m_labeled)
            sliderPlace = m_compact ? POINT { 5, 112 } : POINT { 5, 124 };
        m_slider->Create(&sliderPlace, this, FALSE);
    }
    m_palette->SetBackgroundColor(kPanelColor);
    return 0;
}

void ColorPickerWnd::OnDestroy()
{
    // The child windows go before their C++ objects. After the resets both getters return null,
    // and the null checks in the notification handlers drop anything that still arrives. Without
    // alpha there is no slider to destroy.
    if (m_palette && m_palette->m_hWnd)
        m_palette->DestroyWindow();
    if (m_slider && m_slider->m_hWnd)
        m_slider->DestroyWindow();
    m_palette.reset();
    m_slider.reset();
    Default();
}

void ColorPickerWnd::SetColor(DWORD value)
{
    // The full value is kept even when no children exist. OnCreate does not hand it to them, so a
    // colour that is to be visible is set after creation. For example 0x80FF0000 gives the palette
    // 0x00FF0000 and the slider 128.
    m_value = value;
    const COLORREF color = value & 0x00FFFFFF;
    if (m_palette) {
        // The result is ignored because a colour need not be in any palette; SetCurrentColor is
        // called for it all the same.
        m_palette->SetColor(color);
        m_palette->SetCurrentColor(color);
    }
    if (m_slider)
        m_slider->SetValue(static_cast<int>(value >> 24));
}

void ColorPickerWnd::Report()
{
    // Posted, not sent, so the child's mouse handling finishes before the parent reacts. The
    // message carries the value as it was at this moment, even if m_value changes before it is
    // read.
    if (m_parent && m_parent->m_hWnd)
        ::PostMessage(m_parent->m_hWnd, WM_VALUE_CHANGED, reinterpret_cast<WPARAM>(m_hWnd), m_value);
}

LRESULT ColorPickerWnd::OnValueChanged(WPARAM wParam, LPARAM lParam)
{
    // Only the picker's own palette is heard; wParam names the sender.
    if (!m_palette || reinterpret_cast<HWND>(wParam) != m_palette->m_hWnd)
        return 0;
    // The opacity byte survives a colour choice: 0x80FF0000 with the new colour 0x0000FF00 becomes
    // 0x8000FF00.
    m_value = (m_value & 0xFF000000u) | (static_cast<DWORD>(lParam) & 0x00FFFFFFu);
    Report();
    return 0;
}

LRESULT ColorPickerWnd::OnAlphaChanged(WPARAM wParam, LPARAM lParam)
{
    // The range check keeps the shifted opacity within bits 24 to 31, so it cannot disturb the
    // colour.
    if (!m_slider || reinterpret_cast<HWND>(wParam) != m_slider->m_hWnd || lParam < 0 || lParam > 255)
        return 0;
    m_value = (m_value & 0x00FFFFFFu) | (static_cast<DWORD>(lParam) << 24);
    Report();
    return 0;
}

// Reports the background as erased, since OnPaint fills the whole client area itself; a separate
// erase would flicker.
BOOL ColorPickerWnd::OnEraseBkgnd(CDC*) { return TRUE; }

void ColorPickerWnd::OnPaint()
{
    CPaintDC paint(this);
    UIMemDC mem(&paint, FALSE);
    HDC dc = mem.GetSafeHdc();
    CRect client;
    GetClientRect(&client);
    mem.FillSolidRect(&client, RGB(226, 229, 220));
    if (!m_labeled)
        return;
    // RoundRect outlines with the selected pen and fills with the selected brush. Both are
    // deselected before deletion, because GDI objects must not be deleted while a device context
    // uses them.
    HPEN pen = ::CreatePen(PS_SOLID, 1, RGB(182, 184, 177));
    HBRUSH brush = ::CreateSolidBrush(kPanelColor);
    HGDIOBJ oldPen = ::SelectObject(dc, pen);
    HGDIOBJ oldBrush = ::SelectObject(dc, brush);
    ::RoundRect(dc, client.left + 1, client.top + 1, client.right - 1, client.bottom - 1, 2, 2);
    ::SelectObject(dc, oldBrush);
    ::SelectObject(dc, oldPen);
    ::DeleteObject(brush);
    ::DeleteObject(pen);
    const CRect labelBox(6, 7, 248, 24);
    mem.FillSolidRect(&labelBox, RGB(255, 255, 255));
    // The font comes from FontManager, so it is only deselected at the end and not deleted here.
    HGDIOBJ oldFont = ::SelectObject(dc, FontManager::Instance()->GetFont()->GetSafeHandle());
    const int oldMode = ::SetBkMode(dc, TRANSPARENT);
    const COLORREF oldColor = ::SetTextColor(dc, RGB(39, 43, 64));
    RECT textRect { 11, 8, 247, 23 };
    ::DrawText(dc, m_label.c_str(), -1, &textRect, DT_SINGLELINE | DT_VCENTER);
    ::SetTextColor(dc, oldColor);
    ::SetBkMode(dc, oldMode);
    ::SelectObject(dc, oldFont);
}
