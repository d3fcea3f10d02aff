// Key state and TranslateMessage.
#include "user/Keyboard.h"

#include "user/MessageQueue.h"
#include "user/Window.h"

#include <array>
#include <atomic>
#include <cstring>

using namespace lum::user;

namespace {

// Each thread has its own table, so a thread sees only keys whose messages it has taken out, while
// the atomic table below is shared by all threads. In both, 0x80 means down; here 0x01 is also the
// toggle bit.
thread_local std::array<BYTE, 256> t_keys {}; // the state as of the last message taken out
std::array<std::atomic<BYTE>, 256> g_asyncKeys {};

// The toggle bit flips only when the key goes from up to down, so auto-repeat leaves it alone.
// From 0x00, a press gives 0x81, a repeat 0x81, the release 0x01, and the next press 0x80.
void SetKey(std::array<BYTE, 256>& keys, int vk, bool down)
{
    if (vk <= 0 || vk > 255)
        return;
    if (down && !(keys[vk] & 0x80))
        keys[vk] ^= 0x01;
    keys[vk] = static_cast<BYTE>((keys[vk] & 0x01) | (down ? 0x80 : 0));
}

// Messages name the unsided modifier, so its left-hand key is set along with it and the two agree.
void SetSided(std::array<BYTE, 256>& keys, int vk, bool down)
{
    SetKey(keys, vk, down);
    switch (vk) {
    case VK_SHIFT: SetKey(keys, VK_LSHIFT, down); break;
    case VK_CONTROL: SetKey(keys, VK_LCONTROL, down); break;
    case VK_MENU: SetKey(keys, VK_LMENU, down); break;
    default: break;
    }
}

// The text the display gave with the key press taken out last.
thread_local MSG t_lastKey {};
thread_local std::u32string t_lastKeyText;

// The time tells apart repeated presses that are otherwise equal; the cursor position is not
// compared.
bool SameMessage(const MSG& a, const MSG& b)
{
    return a.hwnd == b.hwnd && a.message == b.message && a.wParam == b.wParam && a.lParam == b.lParam
        && a.time == b.time;
}

bool Down(int vk) { return (t_keys[static_cast<size_t>(vk)] & 0x80) != 0; }

} // namespace

namespace lum::user {

// A double-click message stands in for the second press, so it must count as one, or the button
// would read as up until the next press.
void TrackKeyState(const MSG& msg)
{
    switch (msg.message) {
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN: SetSided(t_keys, static_cast<int>(msg.wParam), true); break;
    case WM_KEYUP:
    case WM_SYSKEYUP: SetSided(t_keys, static_cast<int>(msg.wParam), false); break;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: SetKey(t_keys, VK_LBUTTON, true); break;
    case WM_LBUTTONUP: SetKey(t_keys, VK_LBUTTON, false); break;
    case WM_RBUTTONDOWN:
    case WM_RBUTTONDBLCLK: SetKey(t_keys, VK_RBUTTON, true); break;
    case WM_RBUTTONUP: SetKey(t_keys, VK_RBUTTON, false); break;
    case WM_MBUTTONDOWN:
    case WM_MBUTTONDBLCLK: SetKey(t_keys, VK_MBUTTON, true); break;
    case WM_MBUTTONUP: SetKey(t_keys, VK_MBUTTON, false); break;
    default: break;
    }
}

// Only one press is remembered per thread, and each call replaces the last.
void RememberKeyText(const MSG& msg, const std::u32string& text)
{
    t_lastKey = msg;
    t_lastKeyText = text;
}

std::u32string TextOfKeyMessage(const MSG& msg)
{
    return SameMessage(msg, t_lastKey) ? t_lastKeyText : std::u32string {};
}

void TrackAsyncKeyState(int vk, bool down)
{
    if (vk <= 0 || vk > 255)
        return;
    g_asyncKeys[static_cast<size_t>(vk)] = down ? 0x80 : 0;
}

// Modifiers come from the thread's own state, not the asynchronous one, so a Shift released while
// the press was still queued does not change its character.
std::u32string CharactersForKey(UINT vk)
{
    const bool shift = Down(VK_SHIFT);
    const bool caps = (t_keys[VK_CAPITAL] & 0x01) != 0;
    const bool ctrl = Down(VK_CONTROL);
    if (vk >= 'A' && vk <= 'Z') {
        // Ctrl+C gives 'C' - 'A' + 1 = 3. With Alt also down, the plain letter is produced
        // instead.
        if (ctrl && !Down(VK_MENU))
            return std::u32string(1, static_cast<char32_t>(vk - 'A' + 1)); // control characters
        // Shift and Caps Lock cancel each other out.
        bool upper = shift != caps;
        return std::u32string(1, static_cast<char32_t>(upper ? vk : vk - 'A' + 'a'));
    }
    // Must follow the letters, the only keys that give a character with Ctrl down.
    if (ctrl)
        return {};
    if (vk >= '0' && vk <= '9') {
        // Indexed by digit: Shift+2 gives shifted[2], '@'.
        static const char shifted[] = ")!@#$%^&*(";
        return std::u32string(1, static_cast<char32_t>(shift ? shifted[vk - '0'] : static_cast<char>(vk)));
    }
    if (vk >= VK_NUMPAD0 && vk <= VK_NUMPAD9)
        return std::u32string(1, static_cast<char32_t>('0' + (vk - VK_NUMPAD0)));
    struct Pair {
        UINT vk;
        char plain;
        char shifted;
    };
    static const Pair pairs[] = {
        { VK_SPACE, ' ', ' ' },       { VK_RETURN, '\r', '\r' },   { VK_BACK, '\b', '\b' },
        { VK_TAB, '\t', '\t' },       { VK_ESCAPE, 0x1B, 0x1B },   { VK_OEM_1, ';', ':' },
        { VK_OEM_PLUS, '=', '+' },    { VK_OEM_COMMA, ',', '<' },  { VK_OEM_MINUS, '-', '_' },
        { VK_OEM_PERIOD, '.', '>' },  { VK_OEM_2, '/', '?' },      { VK_OEM_3, '`', '~' },
        { VK_OEM_4, '[', '{' },       { VK_OEM_5, '\\', '|' },     { VK_OEM_6, ']', '}' },
        { VK_OEM_7, '\'', '"' },      { VK_MULTIPLY, '*', '*' },   { VK_ADD, '+', '+' },
        { VK_SUBTRACT, '-', '-' },    { VK_DECIMAL, '.', '.' },    { VK_DIVIDE, '/', '/' },
    };
    for (auto& p : pairs)
        if (p.vk == vk)
            return std::u32string(1, static_cast<char32_t>(shift ? p.shifted : p.plain));
    return {};
}

} // namespace lum::user

SHORT GetKeyState(int vk)
{
    if (vk <= 0 || vk > 255)
        return 0;
    BYTE state = t_keys[static_cast<size_t>(vk)];
    // The down bit is the sign bit of the SHORT, so a held key reads as negative; 0x81 becomes
    // 0x8001.
    return static_cast<SHORT>(((state & 0x80) ? 0x8000 : 0) | (state & 0x01));
}

SHORT GetAsyncKeyState(int vk)
{
    if (vk <= 0 || vk > 255)
        return 0;
    return (g_asyncKeys[static_cast<size_t>(vk)] & 0x80) ? static_cast<SHORT>(0x8000) : 0;
}

BOOL GetKeyboardState(PBYTE keyState)
{
    if (!keyState)
        return FALSE;
    // The caller's buffer must hold 256 bytes.
    std::memcpy(keyState, t_keys.data(), t_keys.size());
    return TRUE;
}

BOOL TranslateMessage(const MSG* msg)
{
    if (!msg || (msg->message != WM_KEYDOWN && msg->message != WM_SYSKEYDOWN))
        return FALSE;
    // The display's text wins over the built-in US table, which is used only when that text is
    // empty or belongs to another message.
    std::u32string text = TextOfKeyMessage(*msg);
    if (text.empty())
        text = CharactersForKey(static_cast<UINT>(msg->wParam));
    if (text.empty())
        return FALSE;
    // Characters are posted, so they are handled after this key message is dispatched, and they
    // keep its lParam.
    UINT charMessage = msg->message == WM_SYSKEYDOWN ? WM_SYSCHAR : WM_CHAR;
    // One WM_CHAR per character, carrying its Unicode code point.
    for (char32_t c : text)
        PostMessage(msg->hwnd, charMessage, c, msg->lParam);
    return TRUE;
}
