/*
 * Paints an owner-drawn push button and keeps the dialog's default button in step with the focus.
 * Mouse moves and leaves set m_hot and ask for a repaint; DrawItem then combines m_hot with the
 * item state Windows passes in to pick one row of colours. Taking the focus remembers the dialog's
 * default id and replaces it, and losing the focus puts it back, so the two handlers work as a
 * pair through m_savedDefId and m_madeDefault.
 */
#include "uikit/UIFlatButton.h"

#include "uikit/FontManager.h"
#include "uikit/UIFramePainter.h"
#include "uikit/UITheme.h"

#include "env/AppEnv.h"
#include "resources/uikit_base_ids.h"

#include "gdi.h"
#include "user.h"

#include <cstring>

namespace {

struct StateColors {
    COLORREF face;
    COLORREF innerRing;
    COLORREF outerRing;
    COLORREF focusDots;
};

// Indexed by the button's state enum, so the rows must stay in the order normal, hot, pressed,
// disabled.
constexpr StateColors kColors[4] = {
    { RGB(226, 229, 220), RGB(204, 207, 199), RGB(182, 184, 177), RGB(192, 192, 129) },
    { RGB(163, 163, 204), RGB(109, 118, 173), RGB(76, 88, 140), RGB(128, 128, 128) },
    { RGB(84, 84, 149), RGB(163, 163, 204), RGB(0, 0, 0), RGB(192, 192, 192) },
    { RGB(235, 237, 233), RGB(220, 222, 216), RGB(209, 211, 205), RGB(192, 192, 192) },
};
constexpr COLORREF kFirstShadow = RGB(83, 83, 102);
constexpr COLORREF kDisabledFirstShadow = RGB(155, 156, 161);
constexpr COLORREF kSecondShadow = RGB(155, 156, 161);
constexpr COLORREF kDisabledText = RGB(204, 204, 204);
constexpr COLORREF kHotText = RGB(255, 255, 255);
constexpr COLORREF kNormalText = RGB(83, 83, 102);

// Shared by every flat button, loaded by the first one and kept for the
// process: the arrow, hovering and pressed cursors.
struct Cursors {
    // Must stay the first member: members are initialised in declaration order, and Load falls
    // back on arrow when a cursor resource is not found.
    HCURSOR arrow { LoadCursor(nullptr, IDC_ARROW) };
    HCURSOR hover { Load(IDC_FLAT_BUTTON_HOVER) };
    HCURSOR pressed { Load(IDC_FLAT_BUTTON_PRESSED) };

    HCURSOR Load(int id) const
    {
        HCURSOR cursor = LoadCursor(lum::ResourceSource(), MAKEINTRESOURCE(id));
        return cursor ? cursor : arrow;
    }
};

const Cursors& SharedCursors()
{
    static const Cursors cursors;
    return cursors;
}

// The order of calls matters: once excluded, the rectangle is closed to later fills, so what is
// drawn first stays on top.
void FillFlatAndExclude(CDC& dc, const CRect& rect, COLORREF color)
{
    dc.FillSolidRect(&rect, color);
    dc.ExcludeClipRect(&rect);
}

CRect Moved(const CRect& rect, int by)
{
    CRect moved = rect;
    moved.OffsetRect(by, by);
    return moved;
}

CRect GrownButton(const CRect& rect, int by)
{
    CRect grown = rect;
    grown.InflateRect(by, by);
    return grown;
}

} // namespace

BEGIN_MESSAGE_MAP(UIFlatButton, CButton)
    ON_WM_SETFOCUS()
    ON_WM_KILLFOCUS()
    ON_WM_ERASEBKGND()
    ON_WM_MOUSEMOVE()
    ON_WM_MOUSELEAVE()
    ON_WM_LBUTTONDOWN()
    ON_WM_LBUTTONDBLCLK()
    ON_WM_SETCURSOR()
END_MESSAGE_MAP()

UIFlatButton::UIFlatButton()
{
    SharedCursors();
}

UIFlatButton::~UIFlatButton() = default;

void UIFlatButton::DrawItem(LPDRAWITEMSTRUCT item)
{
    CDC* target = CDC::FromHandle(item->hDC);
    if (!target)
        return;
    CDC& dc = *target;
    const BOOL disabled = (item->itemState & ODS_DISABLED) != 0;
    const BOOL pressed = (item->itemState & ODS_SELECTED) != 0;
    const BOOL focused = (item->itemState & ODS_FOCUS) != 0;
    // Disabled outranks pressed, and pressed outranks hot.
    const int state = disabled ? Disabled : pressed ? Pressed : m_hot ? Hot : Normal;
    const StateColors& colors = kColors[state];
    const CRect r(item->rcItem);

    const int saved = dc.SaveDC();
    // Each ring is filled and then excluded, so that it shows as one pixel
    // around what was excluded before it.
    CRect face;
    // The face leaves room for exactly the frame its state needs. In an 80 by 24 button the normal
    // face is (2,2,76,20): the outer ring reaches (0,0,78,22) and the second shadow (2,2,80,24),
    // the button's far corner. Pressed gives (4,4,78,22) without a shadow, so the face sinks by
    // two pixels; disabled gives (3,3,77,21) with one shadow.
    if (pressed)
        face = CRect(r.left + 4, r.top + 4, r.right - 2, r.bottom - 2);
    else if (disabled)
        face = CRect(r.left + 3, r.top + 3, r.right - 3, r.bottom - 3);
    else
        face = CRect(r.left + 2, r.top + 2, r.right - 4, r.bottom - 4);
    dc.ExcludeClipRect(&face);
    FillFlatAndExclude(dc, GrownButton(face, 1), colors.innerRing);
    const CRect outer = GrownButton(face, 2);
    FillFlatAndExclude(dc, outer, colors.outerRing);
    if (!pressed)
        FillFlatAndExclude(dc, Moved(outer, 1), disabled ? kDisabledFirstShadow : kFirstShadow);
    if (!pressed && !disabled)
        FillFlatAndExclude(dc, Moved(outer, 2), kSecondShadow);
    // Fills what the frame left over, such as the corners the shadows do not reach. The clip still
    // protects the face and frame, so this must come before RestoreDC.
    dc.FillSolidRect(&r, DialogBackgroundColor);
    dc.RestoreDC(saved);

    dc.FillSolidRect(&face, colors.face);
    if (focused) {
        // On NT a dotted pen draws the frame and the brush refills the face in its own colour.
        // Elsewhere every second pixel is set by hand: for a face from 2 to 76, at x = 2, 4 and so
        // on up to 74.
        if (AppEnv::Instance()->IsNT()) {
            LOGBRUSH penBrush { BS_SOLID, colors.focusDots, 0 };
            HPEN pen = ExtCreatePen(PS_GEOMETRIC | PS_DOT, 1, &penBrush, 0, nullptr);
            HBRUSH brush = CreateSolidBrush(colors.face);
            HGDIOBJ oldPen = SelectObject(dc, pen);
            HGDIOBJ oldBrush = SelectObject(dc, brush);
            Rectangle(dc, face.left, face.top, face.right, face.bottom);
            // The old objects go back first, since a pen or brush must not be deleted while it is
            // selected into a DC.
            SelectObject(dc, oldPen);
            SelectObject(dc, oldBrush);
            DeleteObject(pen);
            DeleteObject(brush);
        } else {
            for (int x = face.left; x < face.right; x += 2) {
                SetPixelV(dc, x, face.top, colors.focusDots);
                SetPixelV(dc, x, face.bottom - 1, colors.focusDots);
            }
            for (int y = face.top; y < face.bottom; y += 2) {
                SetPixelV(dc, face.left, y, colors.focusDots);
                SetPixelV(dc, face.right - 1, y, colors.focusDots);
            }
        }
    }

    CString text;
    GetWindowText(text);
    const int textSaved = dc.SaveDC();
    dc.SetBkMode(TRANSPARENT);
    dc.SetTextColor(disabled ? kDisabledText : m_hot ? kHotText : kNormalText);
    dc.SetBkColor(colors.face);
    dc.SelectObject(FontManager::Instance()->GetFont());
    dc.SetTextAlign(TA_CENTER);

    // After the shift below this equals the face in each state, so the caption moves with it: in
    // the 80 by 24 button (3,3,77,21) becomes (2,2,76,20) normally and (4,4,78,22) when pressed.
    CRect textRect = r;
    textRect.DeflateRect(3, 3);
    if (pressed)
        textRect.OffsetRect(1, 1);
    else if (!disabled)
        textRect.OffsetRect(-1, -1);
    const CSize extent = dc.GetTextExtent(text);
    const int rest = textRect.Height() - extent.cy;
    // An odd pixel of spare height goes above the text: a height of 18 with text of 13 leaves 5,
    // and top moves down by 2 + 1.
    textRect.top += rest / 2 + rest % 2;
    textRect.bottom = textRect.top + extent.cy;
    if (!text.IsEmpty()) {
        // A caption too wide for the button starts at its left edge and is cut.
        const UINT format = extent.cx <= textRect.Width() ? DT_CENTER | DT_VCENTER : DT_VCENTER;
        UIFramePainter(0).DrawTextBuffered(&dc, textRect, text, format, FALSE);
    } else {
        dc.ExtTextOut(0, 0, ETO_OPAQUE, &textRect, "", 0, nullptr);
    }
    dc.RestoreDC(textSaved);
}

BOOL UIFlatButton::ParentIsDialog() const
{
    HWND parent = ::GetParent(m_hWnd);
    char name[16] {};
    // #32770 is the window class of Windows dialogs. A longer class name is cut to fit the buffer
    // and still does not match.
    return parent && ::GetClassName(parent, name, sizeof name) && strcmp(name, "#32770") == 0;
}

void UIFlatButton::OnSetFocus(CWnd* oldWnd)
{
    CButton::OnSetFocus(oldWnd);
    if (!ParentIsDialog())
        return;
    HWND parent = ::GetParent(m_hWnd);
    // Read before DM_SETDEFID replaces it; 0 stands for a dialog that named no default. With 1 as
    // the default and 2 as this button's id, m_savedDefId becomes 1 and Enter presses 2 until the
    // focus leaves.
    const LRESULT current = ::SendMessage(parent, DM_GETDEFID, 0, 0);
    m_savedDefId = HIWORD(current) == DC_HASDEFID ? LOWORD(current) : 0;
    ::SendMessage(parent, DM_SETDEFID, static_cast<WPARAM>(GetDlgCtrlID()), 0);
    m_madeDefault = true;
}

void UIFlatButton::OnKillFocus(CWnd* newWnd)
{
    CButton::OnKillFocus(newWnd);
    if (m_madeDefault && ParentIsDialog()) {
        HWND parent = ::GetParent(m_hWnd);
        if (m_savedDefId) {
            ::SendMessage(parent, DM_SETDEFID, m_savedDefId, 0);
        } else {
            // The dialog named no default button: Enter there means OK, so OK
            // becomes the default again, unless the dialog chose another one
            // meanwhile. Left the default, this button (Cancel, say) would
            // answer Enter pressed anywhere else in the dialog.
            const LRESULT current = ::SendMessage(parent, DM_GETDEFID, 0, 0);
            if (HIWORD(current) == DC_HASDEFID && LOWORD(current) == static_cast<UINT>(GetDlgCtrlID()))
                ::SendMessage(parent, DM_SETDEFID, IDOK, 0);
        }
    }
    m_savedDefId = 0;
    m_madeDefault = false;
}

BOOL UIFlatButton::OnEraseBkgnd(CDC*)
{
    // DrawItem covers the whole rectangle, so erasing first would only flicker.
    return TRUE;
}

void UIFlatButton::OnMouseMove(UINT flags, CPoint point)
{
    CButton::OnMouseMove(flags, point);
    // TME_LEAVE yields one WM_MOUSELEAVE per request, so tracking is requested on entry, and again
    // only after OnMouseLeave has cleared m_hot.
    if (!m_hot) {
        m_hot = TRUE;
        Invalidate(FALSE);
        TRACKMOUSEEVENT track {};
        track.cbSize = sizeof track;
        track.dwFlags = TME_LEAVE;
        track.hwndTrack = m_hWnd;
        ::TrackMouseEvent(&track);
    }
    m_cursorState = 1;
    ::SetCursor(SharedCursors().hover);
}

void UIFlatButton::OnMouseLeave()
{
    m_hot = FALSE;
    Invalidate(FALSE);
    m_cursorState = 0;
    ::SetCursor(SharedCursors().arrow);
}

void UIFlatButton::OnLButtonDown(UINT flags, CPoint point)
{
    m_cursorState = 2;
    ::SetCursor(SharedCursors().pressed);
    CButton::OnLButtonDown(flags, point);
}

void UIFlatButton::OnLButtonDblClk(UINT flags, CPoint point)
{
    m_cursorState = 2;
    ::SetCursor(SharedCursors().pressed);
    // The second of two quick taps comes as a double click, which a button
    // drawn by its owner only reports as such and nobody takes: it presses the
    // button as any press does, so that its release clicks it once more.
    DefWindowProc(WM_LBUTTONDOWN, flags, MAKELPARAM(point.x, point.y));
}

void UIFlatButton::ShowStateCursor() const
{
    const Cursors& cursors = SharedCursors();
    ::SetCursor(m_cursorState == 2 ? cursors.pressed : m_cursorState == 1 ? cursors.hover : cursors.arrow);
}

BOOL UIFlatButton::OnSetCursor(CWnd* wnd, UINT hitTest, UINT message)
{
    ShowStateCursor();
    return CButton::OnSetCursor(wnd, hitTest, message);
}
