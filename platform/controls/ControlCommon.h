// Private to the standard controls: what every control class shares (its
// state object in the window's extra bytes, notifications to the parent,
// colours from the parent, the font, text conversions).
#pragma once

#include "gdi.h"
#include "user.h"

#include <string>
#include <type_traits>
#include <vector>

namespace lum::controls {

// Every control class keeps a pointer to its state object in its first extra bytes.
inline constexpr int kStateBytes = static_cast<int>(sizeof(void*));

template<class T> T* StateOf(HWND hwnd) { return reinterpret_cast<T*>(GetWindowLongPtr(hwnd, 0)); }
inline void SetStateOf(HWND hwnd, void* state) { SetWindowLongPtr(hwnd, 0, reinterpret_cast<LONG_PTR>(state)); }

// The control's state for the message being handled: made at WM_NCCREATE
// (from the CREATESTRUCT when the state takes one) and deleted at
// WM_NCDESTROY. Null for those two messages and for a window without state:
// the procedure then leaves the message to DefWindowProc.
template<class T> T* StateFor(HWND hwnd, UINT msg, LPARAM lParam)
{
    if (msg == WM_NCCREATE) {
        if constexpr (std::is_constructible_v<T, const CREATESTRUCT&>)
            SetStateOf(hwnd, new T(*reinterpret_cast<const CREATESTRUCT*>(lParam)));
        else
            SetStateOf(hwnd, new T);
        return nullptr;
    }
    T* state = StateOf<T>(hwnd);
    if (msg == WM_NCDESTROY) {
        delete state;
        SetStateOf(hwnd, nullptr);
        return nullptr;
    }
    return state;
}

// Registers one system class (CS_GLOBALCLASS, our extra bytes); true when
// the class is there afterwards, registered now or before.
bool RegisterControlClass(const char* name, WNDPROC proc, UINT style, HCURSOR cursor = nullptr);

// WM_COMMAND (id, code) to the window's parent (the owner for a pop-up).
void NotifyParent(HWND hwnd, int code);
// Sends WM_CTLCOLOR`msg` to the parent (or `target`) and answers its brush,
// or the default colours when the parent answers none.
HBRUSH ParentColor(HWND hwnd, HDC dc, UINT msg, HWND target = nullptr);

// The font given with WM_SETFONT, or the default GUI font.
HFONT ControlFont(HFONT set);

// The window's text (UTF-8).
std::string WindowTextOf(HWND hwnd);

// Text conversions: the controls keep text as code points.
std::u32string FromUtf8(const char* text, int bytes = -1);
std::string ToUtf8(const std::u32string& text);
std::u16string ToUtf16(const std::u32string& text);

// The length of the longest prefix of UTF-8 `text` of at most `max` bytes
// that cuts no character in two.
size_t Utf8Prefix(const std::string& text, size_t max);
// Copies at most `max` bytes (NUL included) of the text into `buffer`, never
// cutting a character; answers the bytes copied before the NUL.
int CopyText(const std::string& text, char* buffer, int max);

// Pixel extents of each prefix of `text` (index i: the extent of the first
// i + 1 code points) in the DC's font.
std::vector<int> PrefixExtents(HDC dc, const std::u32string& text);
int TextWidth(HDC dc, const std::u32string& text);

// A downward, upward, left or right pointing arrow centred in `rect`.
enum class Arrow { Up, Down, Left, Right };
void DrawArrowGlyph(HDC dc, const RECT& rect, Arrow arrow, COLORREF color);
// A face-coloured button frame, raised or pressed.
void DrawButtonFace(HDC dc, RECT rect, bool pressed);

// An icon's size in pixels.
SIZE IconSize(HICON icon);
// Draws an icon at its size at the rectangle's top-left, or centred.
void DrawControlIcon(HDC dc, HICON icon, const RECT& rect, bool centre);

// The cell height of the control's font (or the default), at least 1.
int FontHeight(HWND hwnd, HFONT font);

// Answers the window procedure's result for the messages all controls
// handle alike (WM_GETFONT, WM_SETFONT); false when not handled.
bool HandleFontMessage(HFONT& font, HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, LRESULT* result);

// Whether the wheel message's pointer (lParam, screen coordinates) lies over
// the window. A control that sets a value turns only under the pointer: the
// system hands a wheel nobody under the pointer took to the focus.
inline bool WheelIsOver(HWND hwnd, LPARAM lParam)
{
    RECT box {};
    GetWindowRect(hwnd, &box);
    const POINT pt { GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam) };
    return PtInRect(&box, pt) != FALSE;
}

// Text with every prefix character "&" removed ("&&" becomes "&").
std::u32string StripPrefix(const std::u32string& text);

} // namespace lum::controls
