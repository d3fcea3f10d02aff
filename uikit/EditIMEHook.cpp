/*
 * Filters the messages of a hooked edit window before passing them on: it limits typed text to
 * kMaxChars, gives the input method room in narrow edits and carries its open state across a loss
 * of focus. WindowProc prepares each case and then calls the base, except for a refused character,
 * which ends there.
 */
#include "uikit/EditIMEHook.h"

#include "user_ime.h"

#include <string>

namespace {

// The edit counts its positions in characters; window text is UTF-8.
int CharacterCount(HWND hwnd)
{
    const int bytes = ::GetWindowTextLength(hwnd);
    if (bytes <= 0)
        return 0;
    std::string text(static_cast<size_t>(bytes) + 1, '\0');
    const int got = ::GetWindowText(hwnd, text.data(), bytes + 1);
    int count = 0;
    // Counts the bytes that start a character: "é" is two bytes, but only the first is counted.
    for (int i = 0; i < got; ++i)
        count += (static_cast<unsigned char>(text[static_cast<size_t>(i)]) & 0xC0) != 0x80;
    return count;
}

} // namespace

LRESULT EditIMEHook::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_CHAR:
        if (RefusesChar(static_cast<UINT>(wParam)))
            return 0;
        break;
    case WM_IME_STARTCOMPOSITION:
        MoveCompositionWindow();
        break;
    case WM_IME_SETCONTEXT:
        OnSetContext(wParam != 0);
        break;
    default:
        break;
    }
    return CSubclassWnd::WindowProc(message, wParam, lParam);
}

BOOL EditIMEHook::RefusesChar(UINT ch)
{
    HWND hwnd = GetHookedHwnd();
    if (!hwnd)
        return FALSE;
    const int count = CharacterCount(hwnd);
    // At kMaxChars - 1 characters a single character still fits, but Enter does not; above that
    // only backspace passes, so the user can still shorten the text.
    if (count > kMaxChars - 1)
        return ch != '\b';
    // A line break takes two positions ("\r\n"): it no longer fits. Every
    // WM_CHAR carries a whole character, so nothing else is split here.
    if (count == kMaxChars - 1)
        return ch == '\r';
    return FALSE;
}

void EditIMEHook::MoveCompositionWindow()
{
    HWND hwnd = GetHookedHwnd();
    RECT client {};
    if (!hwnd || !::GetClientRect(hwnd, &client))
        return;
    // Edits at least 100 pixels wide keep the default composition placement.
    if (client.right - client.left >= 100)
        return;
    HIMC context = ::ImmGetContext(hwnd);
    if (!context)
        return;
    COMPOSITIONFORM form;
    form.dwStyle = CFS_RECT;
    form.ptCurrentPos = POINT { client.left, client.top };
    form.rcArea = client;
    // Extends the area beyond the edit: a client area of 60 by 20 gives a rectangle of 160 by 120.
    form.rcArea.right = client.right + client.left + 100;
    form.rcArea.bottom = client.bottom + client.top + 100;
    ::ImmSetCompositionWindow(context, &form);
    ::ImmReleaseContext(hwnd, context);
}

void EditIMEHook::OnSetContext(BOOL active)
{
    HWND hwnd = GetHookedHwnd();
    HIMC context = hwnd ? ::ImmGetContext(hwnd) : nullptr;
    if (!context)
        return;
    if (!active) {
        // Remembers on deactivation whether the input method was open, so activation reopens only
        // one that was closed here and leaves a closed one alone.
        m_reopenIme = ::ImmGetOpenStatus(context) != FALSE;
        if (m_reopenIme)
            ::ImmSetOpenStatus(context, FALSE);
    } else if (m_reopenIme) {
        ::ImmSetOpenStatus(context, TRUE);
    }
    ::ImmReleaseContext(hwnd, context);
}
