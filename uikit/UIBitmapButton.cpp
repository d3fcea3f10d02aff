/*
 * Implements a push button that paints itself from a six-frame image strip or, without an image,
 * from a drawn face, with an optional caption and tooltip. Mouse handlers change m_displayState
 * through SetDisplayState, which triggers the repaint; m_restingState holds the look to return to
 * when the pointer leaves or the button is released, m_prePressState the look while a held button
 * is dragged outside. Clicks reach the parent as posted WM_COMMAND messages and do not change
 * m_on, which SetState sets. Create must precede SetToolTip, and SetImageText needs the window to
 * measure its text.
 */
#include "uikit/UIBitmapButton.h"

#include "uikit/FontManager.h"
#include "uikit/SkinImage.h"
#include "uikit/UIImageStrip.h"
#include "uikit/UIMemDC.h"
#include "uikit/UITheme.h"

#include "env/AppEnv.h"
#include "env/PrivateMessages.h"
#include "resources/uikit_controls_ids.h"

#include "duzo_image.h"

#include <cstdlib>
#include <cstring>

namespace {

// The three cursors every button shares, loaded by the first one made.
struct ButtonCursors {
    HCURSOR kinds[3] {};
    ButtonCursors()
    {
        kinds[0] = ::LoadCursor(nullptr, IDC_ARROW);
        kinds[1] = ::LoadCursor(ToolkitResources(), MAKEINTRESOURCE(IDC_BUTTON_HOVER));
        kinds[2] = ::LoadCursor(ToolkitResources(), MAKEINTRESOURCE(IDC_BUTTON_PRESSED));
        // A cursor missing from the resources falls back to the arrow, so ShowCursor has a handle
        // for each of the three kinds.
        for (HCURSOR& cursor : kinds)
            if (!cursor)
                cursor = kinds[0];
    }
};

const ButtonCursors& SharedButtonCursors()
{
    static const ButtonCursors cursors;
    return cursors;
}

// Which frame of the strip, counted from its bottom, each display state shows.
// From the top the strip holds normal, hot, pressed, on, on-pressed, disabled.
constexpr int kFrameFromBottom[UIBitmapButton::StateCount] = { 5, 2, 0, 3, 1, 4, 2 };

// The face drawn when the button has no image: face, inner ring, outer ring
// and shadow for normal, hot, down and disabled.
constexpr COLORREF kFace[4] = { RGB(226, 229, 220), RGB(163, 163, 204), RGB(84, 84, 149), RGB(235, 237, 233) };
constexpr COLORREF kInner[4] = { RGB(204, 207, 199), RGB(109, 118, 173), RGB(163, 163, 204), RGB(220, 222, 216) };
constexpr COLORREF kOuter[4] = { RGB(182, 184, 177), RGB(76, 88, 140), RGB(0, 0, 0), RGB(209, 211, 205) };
constexpr COLORREF kShadow[4] = { RGB(83, 83, 102), RGB(83, 83, 102), RGB(0, 0, 0), RGB(155, 156, 161) };

// Fills the rectangle and takes it out of the clip region, so that the next
// fill only covers the ring around it.
void FillBitmapAndExclude(HDC dc, int l, int t, int r, int b, COLORREF color)
{
    RECT rect { l, t, r, b };
    HBRUSH brush = ::CreateSolidBrush(color);
    ::FillRect(dc, &rect, brush);
    ::DeleteObject(brush);
    ::ExcludeClipRect(dc, l, t, r, b);
}

// Picks one of the four colour columns, disabled taking precedence, and paints from the inside
// out, each fill adding a ring around the last. In a 20x20 client the normal face covers 2 to 16,
// its rings end at 17 and 18 and the shadow at 19 and 20. The down face covers 4 to 18 with rings
// out to 20 and no shadow, so it looks pushed down and right.
void DrawFallbackFace(HDC dc, const RECT& client, int painted, bool disabled)
{
    int face = 0;
    if (disabled)
        face = 3;
    else if (painted == 1 || painted == 3 || painted == 4)
        face = 2;
    else if (painted == 5 || painted == 6)
        face = 1;
    const int l = client.left, t = client.top, r = client.right, b = client.bottom;
    const int saved = ::SaveDC(dc);
    if (face == 2) {
        FillBitmapAndExclude(dc, l + 4, t + 4, r - 2, b - 2, kFace[face]);
        FillBitmapAndExclude(dc, l + 3, t + 3, r - 1, b - 1, kInner[face]);
        FillBitmapAndExclude(dc, l + 2, t + 2, r, b, kOuter[face]);
    } else if (face == 3) {
        FillBitmapAndExclude(dc, l + 3, t + 3, r - 3, b - 3, kFace[face]);
        FillBitmapAndExclude(dc, l + 2, t + 2, r - 2, b - 2, kInner[face]);
        FillBitmapAndExclude(dc, l + 1, t + 1, r - 1, b - 1, kOuter[face]);
        FillBitmapAndExclude(dc, l + 2, t + 2, r, b, kShadow[face]);
    } else {
        FillBitmapAndExclude(dc, l + 2, t + 2, r - 4, b - 4, kFace[face]);
        FillBitmapAndExclude(dc, l + 1, t + 1, r - 3, b - 3, kInner[face]);
        FillBitmapAndExclude(dc, l, t, r - 2, b - 2, kOuter[face]);
        FillBitmapAndExclude(dc, l + 1, t + 1, r - 1, b - 1, kShadow[face]);
        FillBitmapAndExclude(dc, l + 2, t + 2, r, b, kShadow[face]);
    }
    // The exclusions above leave just the uncovered edges for this fill. RestoreDC then drops them
    // from the clip region; otherwise the caption could not be drawn over the face.
    HBRUSH brush = ::CreateSolidBrush(DialogBackgroundColor);
    ::FillRect(dc, &client, brush);
    ::DeleteObject(brush);
    ::RestoreDC(dc, saved);
}

// The copy comes from malloc and is released with free by SetText and the destructor. Null input
// or a failed allocation gives null, which DrawCaption treats as no caption.
char* CopyText(const char* text)
{
    if (!text)
        return nullptr;
    const size_t length = std::strlen(text) + 1;
    char* copy = static_cast<char*>(std::malloc(length));
    if (copy)
        std::memcpy(copy, text, length);
    return copy;
}

} // namespace

BEGIN_MESSAGE_MAP(UIBitmapButton, CWnd)
    ON_WM_PAINT()
    ON_WM_ERASEBKGND()
    ON_WM_MOUSEMOVE()
    ON_WM_MOUSELEAVE()
    ON_WM_LBUTTONDOWN()
    ON_WM_LBUTTONDBLCLK()
    ON_WM_LBUTTONUP()
    ON_WM_TIMER()
    ON_WM_SETFOCUS()
    ON_WM_DESTROY()
    ON_MESSAGE(WM_FRAME_ACTIVATE, OnFrameActivate)
END_MESSAGE_MAP()

UIBitmapButton::UIBitmapButton() { SharedButtonCursors(); }

UIBitmapButton::~UIBitmapButton()
{
    // The window goes first, while OnDestroy of this class can still run and the buffers that
    // painting reads still exist.
    if (m_hWnd && ::IsWindow(m_hWnd))
        DestroyWindow();
    std::free(m_bits);
    std::free(m_frameHeader);
    std::free(m_text);
    if (m_toolTip.m_hWnd)
        m_toolTip.DestroyWindow();
}

BOOL UIBitmapButton::Create(const RECT* rect, CWnd* parent, UINT id)
{
    if (!rect)
        return FALSE;
    // No class cursor: the button sets its own on every move.
    LPCSTR className = AfxRegisterWndClass(CS_DBLCLKS, nullptr, nullptr, nullptr);
    // SetImageText later takes the picture area and the window position from this rectangle.
    m_createRect = *rect;
    if (!CWnd::Create(className, "", WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN, *rect, parent, id))
        return FALSE;
    // The tooltip is optional: if it cannot be made, Create still succeeds and SetToolTip does
    // nothing.
    if (!m_toolTip.m_hWnd) {
        DWORD style = TTS_ALWAYSTIP;
        if (AppEnv::Instance()->HasComCtl580())
            style |= TTS_BALLOON;
        if (m_toolTip.Create(this, style)) {
            m_toolTip.SetMaxTipWidth(400);
            m_toolTip.SetDelayTime(TTDT_INITIAL, 200);
        }
    }
    SetFont(FontManager::Instance()->GetFont());
    return TRUE;
}

// Copies the strip, so the caller keeps its image, and replaces any earlier picture. LoadImage and
// LoadSkinFrom, in contrast, refuse once a picture is set.
BOOL UIBitmapButton::SetImage(TImage* image)
{
    if (!image || !image->IsValid())
        return FALSE;
    const BITMAPINFOHEADER* header = image->GetBITMAPINFOHEADER();
    const BYTE* source = image->GetBits();
    if (!header || !source)
        return FALSE;
    const DWORD headerSize = GetDibHeaderSize(header);
    auto* frameHeader = static_cast<BITMAPINFO*>(std::malloc(headerSize));
    auto* bits = static_cast<BYTE*>(std::malloc(image->GetSize()));
    if (!frameHeader || !bits) {
        std::free(frameHeader);
        std::free(bits);
        return FALSE;
    }
    std::memcpy(static_cast<void*>(frameHeader), header, headerSize);
    std::memcpy(bits, source, image->GetSize());
    const LONG frameHeight = image->GetHeight() / 6;
    // The header now describes a single frame, a sixth of the strip, because OnPaint passes it
    // with a pointer to just that frame.
    frameHeader->bmiHeader.biHeight = frameHeight;
    frameHeader->bmiHeader.biSizeImage = 0;
    // The old picture is freed only after both allocations have succeeded, so a failure above
    // leaves the button as it was. The pointers in m_frames lead into m_bits and must be reset
    // whenever it is replaced.
    std::free(m_frameHeader);
    std::free(m_bits);
    m_frameHeader = frameHeader;
    m_bits = bits;
    // DIB rows are stored bottom first, so the strip's lowest frame comes first in memory. A strip
    // of 132 rows has frames of 22; the table's first entry, 5, starts 110 rows in, at the top
    // frame.
    const size_t frameBytes = static_cast<size_t>(frameHeight) * image->GetWidthBytes();
    for (int state = 0; state < StateCount; ++state)
        m_frames[state] = m_bits + kFrameFromBottom[state] * frameBytes;
    // A button already on screen shows its new picture at once.
    if (m_hWnd)
        InvalidateRect(nullptr, FALSE);
    return TRUE;
}

BOOL UIBitmapButton::LoadImage(const char* path)
{
    if (HasImage() || !path)
        return FALSE;
    TImageBMP image;
    return LoadImageFile(image, path) && SetImage(&image);
}

BOOL UIBitmapButton::LoadSkin(const char* name)
{
    return LoadSkinFrom(AppEnv::Instance()->GetSharedUIDataPath(), name);
}

BOOL UIBitmapButton::LoadSkinFrom(const char* folder, const char* name)
{
    if (HasImage() || !name)
        return FALSE;
    TImageBMP image;
    return LoadSkinImageFrom(image, folder, name) && SetImage(&image);
}

BOOL UIBitmapButton::SetState(int code)
{
    if (code != Normal && code != On && code != Pressed)
        return FALSE;
    if (code == Normal)
        m_on = FALSE;
    else if (code == On)
        m_on = TRUE;
    // All three copies change together, so a later mouse leave or release does not bring back an
    // older look. Pressed changes only the look and leaves m_on as it is.
    m_displayState = m_prePressState = m_restingState = code;
    if (m_hWnd)
        InvalidateRect(nullptr, FALSE);
    return TRUE;
}

void UIBitmapButton::Enable(BOOL enable)
{
    // Reduced to TRUE or FALSE so that the comparison with m_enabled below also works for other
    // nonzero values.
    enable = enable ? TRUE : FALSE;
    if (enable && !m_enabled)
        m_displayState = m_prePressState = Normal;
    if (!enable && m_enabled && m_autoRepeat && m_hWnd)
        KillTimer(kRepeatTimer);
    if (enable != m_enabled) {
        m_enabled = enable;
        if (m_hWnd)
            InvalidateRect(nullptr, FALSE);
    }
}

// The text is copied but the font handle is only stored, so the font must outlive its use by the
// button. A null textRect keeps the previous rectangle. Nothing is repainted here; SetImageText
// invalidates the window itself.
void UIBitmapButton::SetText(HFONT font, const char* text, const RECT* textRect)
{
    m_font = font;
    if (textRect)
        m_textRect = *textRect;
    std::free(m_text);
    m_text = CopyText(text);
}

void UIBitmapButton::SetText(HFONT font, UINT textId, const RECT* textRect)
{
    CString text;
    text.LoadString(textId);
    SetText(font, text.GetString(), textRect);
}

void UIBitmapButton::SetImageText(const char* imageFile, HFONT font, const char* text, COLORREF background)
{
    // The result is not needed: a button that already has a picture keeps it, and one left without
    // any gets the drawn face beside the text.
    LoadImage(imageFile);
    CRect measured(0, 0, 0, 0);
    if (m_hWnd && text) {
        CClientDC dc(this);
        HGDIOBJ old = ::SelectObject(dc.GetSafeHdc(), font);
        ::DrawText(dc.GetSafeHdc(), text, -1, &measured, DT_CALCRECT | DT_SINGLELINE | DT_VCENTER);
        if (old)
            ::SelectObject(dc.GetSafeHdc(), old);
    }
    // Sizes come from the creation rectangle, not the current window, so repeated calls do not
    // widen the button further. Created 20 wide with a text of 60, the caption spans 25 to 85 and
    // the window becomes 87 wide. The window also returns to its creation position.
    const int width = m_createRect.Width();
    const int height = m_createRect.Height();
    const CRect textRect(width + 5, 0, width + 5 + measured.Width(), height);
    SetText(font, text, &textRect);
    m_textFormat = DT_SINGLELINE | DT_VCENTER;
    m_fixedText = TRUE;
    m_fillBackground = TRUE;
    m_background = background;
    if (m_hWnd)
        SetWindowPos(nullptr, m_createRect.left, m_createRect.top, width + measured.Width() + 7, height,
                     SWP_NOZORDER | SWP_NOACTIVATE);
    if (m_hWnd)
        InvalidateRect(nullptr, FALSE);
}

void UIBitmapButton::SetImageText(const char* imageFile, HFONT font, UINT textId, COLORREF background)
{
    CString text;
    text.LoadString(textId);
    SetImageText(imageFile, font, text.GetString(), background);
}

void UIBitmapButton::SetToolTip(const char* text)
{
    if (!m_toolTip.m_hWnd || !m_hWnd)
        return;
    m_hasToolTip = TRUE;
    CRect client;
    GetClientRect(&client);
    // The tool covers the client area as it is now, so set the tip after SetImageText, which
    // widens the window.
    m_toolTip.AddTool(this, text, &client, 1);
}

void UIBitmapButton::SetToolTip(UINT textId)
{
    CString text;
    text.LoadString(textId);
    if (!text.IsEmpty())
        SetToolTip(text.GetString());
}

// Expects StateCount colours, one for each display state. Null keeps the stored table but still
// switches DrawCaption from black to it.
void UIBitmapButton::SetTextColors(const COLORREF* colors)
{
    if (colors)
        std::memcpy(m_textColors, colors, sizeof m_textColors);
    m_hasTextColors = TRUE;
    if (m_hWnd)
        InvalidateRect(&m_textRect, FALSE);
}

void UIBitmapButton::SetAllTextColors(const COLORREF* color)
{
    if (!color)
        return;
    COLORREF colors[StateCount];
    for (COLORREF& c : colors)
        c = *color;
    SetTextColors(colors);
}

// Stores one entry without repainting; DrawCaption reads the table only while m_hasTextColors is
// set. A state out of range is ignored.
void UIBitmapButton::SetTextColor(COLORREF color, int state)
{
    if (state >= 0 && state < StateCount)
        m_textColors[state] = color;
}

// Only records the setting when turned on; Press starts the timer. An interval of -1 keeps the
// previous one.
void UIBitmapButton::SetAutoRepeat(BOOL on, int /*ignored*/, int interval)
{
    m_autoRepeat = on;
    if (!on) {
        if (m_hWnd)
            KillTimer(kRepeatTimer);
    } else if (interval != -1) {
        m_repeatInterval = static_cast<UINT>(interval);
    }
}

BOOL UIBitmapButton::PreTranslateMessage(MSG* msg)
{
    // The tooltip sees the button's mouse messages only through this relay, which it needs to time
    // its appearance.
    if (m_hasToolTip && m_toolTip.m_hWnd)
        m_toolTip.RelayEvent(msg);
    return CWnd::PreTranslateMessage(msg);
}

void UIBitmapButton::DrawCaption(CDC* dc, const RECT& rect)
{
    if (!m_text)
        return;
    HDC hdc = dc->GetSafeHdc();
    HGDIOBJ oldFont = m_font ? ::SelectObject(hdc, m_font) : nullptr;
    const int oldMode = ::SetBkMode(hdc, TRANSPARENT);
    const COLORREF oldColor = ::SetTextColor(hdc, m_hasTextColors ? m_textColors[PaintedState()] : RGB(0, 0, 0));
    CRect place(rect);
    // The caption moves one pixel with a pressed face. Captions set by SetImageText stand beside
    // the picture and stay put.
    if (!m_fixedText && (m_displayState == Pressed || m_displayState == OnPressed))
        place.OffsetRect(1, 1);
    ::DrawText(hdc, m_text, -1, &place, m_textFormat);
    if (oldFont)
        ::SelectObject(hdc, oldFont);
    ::SetTextColor(hdc, oldColor);
    ::SetBkMode(hdc, oldMode);
}

void UIBitmapButton::OnPaint()
{
    CPaintDC paint(this);
    UIMemDC dc(&paint, FALSE);
    CRect client;
    GetClientRect(&client);
    const int painted = PaintedState();
    // Comes before the picture, which unless stretched covers only its own size at the top left
    // and leaves the caption area bare.
    if (m_fillBackground)
        dc.FillSolidRect(&client, m_background);
    if (HasImage()) {
        const int width = m_frameHeader->bmiHeader.biWidth;
        const int height = m_frameHeader->bmiHeader.biHeight;
        const CSize shown = m_stretchImage ? client.Size() : CSize(width, height);
        ::StretchDIBits(dc.GetSafeHdc(), 0, 0, shown.cx, shown.cy, 0, 0, width, height, m_frames[painted],
                        m_frameHeader, DIB_RGB_COLORS, SRCCOPY);
    } else {
        DrawFallbackFace(dc.GetSafeHdc(), client, painted, !m_enabled);
    }
    DrawCaption(&dc, m_textRect);
}

// Reports the background as erased, so no blank fill flashes up before OnPaint draws.
BOOL UIBitmapButton::OnEraseBkgnd(CDC*) { return TRUE; }

void UIBitmapButton::SetDisplayState(int state)
{
    // Mouse moves arrive in a stream, so an unchanged state must not cause a repaint.
    if (state == m_displayState)
        return;
    m_displayState = state;
    InvalidateRect(nullptr, FALSE);
}

void UIBitmapButton::ShowCursor(int kind)
{
    m_cursorKind = kind;
    ::SetCursor(SharedButtonCursors().kinds[kind]);
}

bool UIBitmapButton::CursorInside() const
{
    // WM_TIMER carries no mouse position, so OnTimer has to ask for the current one here.
    POINT point;
    ::GetCursorPos(&point);
    ::ScreenToClient(m_hWnd, &point);
    RECT client;
    ::GetClientRect(m_hWnd, &client);
    return ::PtInRect(&client, point);
}

// The command id in wParam is 0, so the parent must recognise the button by the window handle in
// lParam. Being posted, the message is handled after the current handler has returned.
void UIBitmapButton::PostClick()
{
    ::PostMessage(::GetParent(m_hWnd), WM_COMMAND, 0, reinterpret_cast<LPARAM>(m_hWnd));
}

// Without capture the pointer is hovering; with it the button is held and the look follows the
// pointer in and out. From Normal, entering stores Normal as resting and shows Hot; pressing
// stores Hot as pre-press and shows Pressed; dragging out shows Hot, coming back Pressed, and
// releasing Normal until the next move.
void UIBitmapButton::OnMouseMove(UINT, CPoint point)
{
    if (m_frameActive && m_enabled) {
        if (::GetCapture() != m_hWnd) {
            const int hot = m_on ? OnHot : Hot;
            if (m_displayState != hot) {
                m_restingState = m_displayState;
                SetDisplayState(hot);
                // Leave tracking is one-shot, so it is requested anew each time the button turns
                // hot; without it OnMouseLeave would not be called.
                TRACKMOUSEEVENT track { sizeof track, TME_LEAVE, m_hWnd, 0 };
                ::TrackMouseEvent(&track);
            }
            ShowCursor(1);
        } else {
            CRect client;
            GetClientRect(&client);
            if (client.PtInRect(point))
                SetDisplayState(m_on ? OnPressed : Pressed);
            else if (m_displayState == Pressed || m_displayState == OnPressed)
                SetDisplayState(m_prePressState);
        }
    }
    Default();
}

void UIBitmapButton::OnMouseLeave()
{
    SetDisplayState(m_restingState);
    ShowCursor(0);
    Default();
}

void UIBitmapButton::Press()
{
    // Capture makes the release arrive here even when the pointer has left the button, and it
    // marks the press for OnMouseMove and OnLButtonUp.
    SetCapture();
    m_prePressState = m_displayState;
    SetDisplayState(m_on ? OnPressed : Pressed);
    // The first wait is m_repeatDelay; OnTimer then continues with m_repeatInterval.
    if (m_autoRepeat)
        SetTimer(kRepeatTimer, m_repeatDelay, nullptr);
    ShowCursor(2);
}

void UIBitmapButton::OnLButtonDown(UINT, CPoint)
{
    if (m_enabled)
        Press();
    Default();
}

// With CS_DBLCLKS the second of two quick presses arrives as a double click, so it must press too
// or that click would be lost.
void UIBitmapButton::OnLButtonDblClk(UINT, CPoint)
{
    if (m_enabled)
        Press();
    Default();
}

void UIBitmapButton::OnLButtonUp(UINT, CPoint point)
{
    // Without our capture the press did not begin here, so the release is no click. A button
    // disabled while held still gives up the capture but posts nothing.
    if (::GetCapture() == m_hWnd) {
        SetDisplayState(m_restingState);
        ::ReleaseCapture();
        CRect client;
        GetClientRect(&client);
        if (m_enabled && client.PtInRect(point))
            PostClick();
        if (m_autoRepeat)
            KillTimer(kRepeatTimer);
    }
    Default();
}

void UIBitmapButton::OnTimer(UINT_PTR id)
{
    if (id != kRepeatTimer) {
        Default();
        return;
    }
    KillTimer(kRepeatTimer);
    if (m_enabled)
        SetTimer(kRepeatTimer, m_repeatInterval, nullptr);
    // While the pointer is outside, the timer keeps running without posting, so repeating resumes
    // when it comes back.
    if (CursorInside())
        PostClick();
}

void UIBitmapButton::OnSetFocus(CWnd*)
{
    // The window class has no cursor, so the last one chosen is set again after the default
    // handling.
    Default();
    ::SetCursor(SharedButtonCursors().kinds[m_cursorKind]);
}

void UIBitmapButton::OnDestroy()
{
    Default();
    // Capture and timer must not outlast a window destroyed in the middle of a press.
    if (::GetCapture() == m_hWnd)
        ::ReleaseCapture();
    if (m_autoRepeat)
        KillTimer(kRepeatTimer);
}

LRESULT UIBitmapButton::OnFrameActivate(WPARAM wParam, LPARAM)
{
    // Windows does not pass this message down by itself, so it is sent on to the direct children.
    // While m_frameActive is FALSE, OnMouseMove changes neither look nor cursor.
    for (HWND child = ::GetWindow(m_hWnd, GW_CHILD); child; child = ::GetWindow(child, GW_HWNDNEXT))
        ::SendMessage(child, WM_FRAME_ACTIVATE, wParam, 0);
    m_frameActive = wParam ? TRUE : FALSE;
    return 1;
}
