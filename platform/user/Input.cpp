// Input routing: where mouse and keyboard input enters the window system and
// becomes queued messages for the thread that owns the target window.
#include "user/Cursor.h"
#include "user/Display.h"
#include "user/Harness.h"
#include "user/Keyboard.h"
#include "user/MouseTrack.h"
#include "user/MessageQueue.h"
#include "user/Paint.h"
#include "user/Window.h"
#include "checked_mutex.h"

#include <QPainter>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <filesystem>

using namespace lum::user;

namespace {

lum::Mutex g_inputLock;
POINT g_cursor GUARDED_BY(g_inputLock) {};
struct LastClick {
    HWND hwnd { nullptr };
    UINT message { 0 };
    DWORD time { 0 };
    POINT pt {};
} g_lastClick GUARDED_BY(g_inputLock);
WPARAM g_buttons GUARDED_BY(g_inputLock) = 0; // MK_ button flags now down

WPARAM ButtonFlag(UINT message)
{
    switch (message) {
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP: return MK_LBUTTON;
    case WM_RBUTTONDOWN:
    case WM_RBUTTONUP: return MK_RBUTTON;
    case WM_MBUTTONDOWN:
    case WM_MBUTTONUP: return MK_MBUTTON;
    default: return 0;
    }
}

bool IsDown(UINT message) { return message == WM_LBUTTONDOWN || message == WM_RBUTTONDOWN || message == WM_MBUTTONDOWN; }

int ButtonKey(WPARAM flag) { return flag == MK_LBUTTON ? VK_LBUTTON : flag == MK_RBUTTON ? VK_RBUTTON : VK_MBUTTON; }

LPARAM PackPoint(POINT pt) { return MAKELPARAM(static_cast<WORD>(pt.x), static_cast<WORD>(pt.y)); }

// The window under the point that does not answer HTTRANSPARENT, and its hit
// code. A transparent window lets the point through to whatever lies beneath
// it: a sibling it covers (a group box drawn over controls), else its parent.
HWND HitWindow(POINT screen, LRESULT* hit)
{
    std::vector<HWND> transparent;
    HWND hwnd = WindowFromPoint(screen);
    // A disabled top-level window (the owner of a modal dialog) takes the point
    // as a whole and answers it with HTERROR: nothing in it is pressed.
    if (HWND top = hwnd ? GetAncestor(hwnd, GA_ROOT) : nullptr; top && !IsWindowEnabled(top)) {
        *hit = HTERROR;
        return top;
    }
    while (hwnd) {
        *hit = SendMessage(hwnd, WM_NCHITTEST, 0, PackPoint(screen));
        if (*hit != HTTRANSPARENT)
            return hwnd;
        transparent.push_back(hwnd);
        hwnd = lum::user::WindowFromPointSkipping(screen, transparent);
        if (hwnd == GetDesktopWindow())
            return nullptr;
    }
    return nullptr;
}

} // namespace

namespace lum::user {

void InjectMouse(UINT message, POINT screen, WPARAM keys)
{
    const DWORD now = TickCount();
    WPARAM buttons = 0;
    {
        lum::MutexLock guard(g_inputLock);
        g_cursor = screen;
        WPARAM flag = ButtonFlag(message);
        if (flag) {
            if (IsDown(message))
                g_buttons |= flag;
            else
                g_buttons &= ~flag;
            TrackAsyncKeyState(ButtonKey(flag), IsDown(message));
        }
        buttons = g_buttons;
    }
    LRESULT hit = HTCLIENT;
    HWND target = SystemCapture();
    if (!target) {
        target = HitWindow(screen, &hit);
        TrackPointer(target, hit, screen);
        if (!target)
            return;
        if (hit == HTERROR || hit == HTNOWHERE) {
            if (IsDown(message))
                SendMessage(target, WM_SETCURSOR, reinterpret_cast<WPARAM>(target), MAKELPARAM(hit, message));
            return;
        }
    } else {
        if (RefusesInput(target))
            return;
        TrackPointer(target, hit, screen);
    }
    // A press on a window that is not active activates its top-level first,
    // unless the window answers that it must not be activated.
    if (IsDown(message)) {
        HWND top = GetAncestor(target, GA_ROOT);
        if (top && top != GetForegroundWindow() && !(GetWindowLong(top, GWL_EXSTYLE) & WS_EX_NOACTIVATE)) {
            LRESULT answer = SendMessage(target, WM_MOUSEACTIVATE, reinterpret_cast<WPARAM>(top),
                                         MAKELPARAM(static_cast<WORD>(hit), message));
            if (answer == MA_ACTIVATE || answer == MA_ACTIVATEANDEAT || answer == 0)
                SetForegroundWindow(top);
            if (answer == MA_ACTIVATEANDEAT || answer == MA_NOACTIVATEANDEAT)
                return;
        }
    }
    SendMessage(target, WM_SETCURSOR, reinterpret_cast<WPARAM>(target), MAKELPARAM(static_cast<WORD>(hit), message));

    UINT routed = message;
    if (IsDown(message)) {
        lum::MutexLock guard(g_inputLock);
        const bool doubleClick = (GetClassLong(target, GCL_STYLE) & CS_DBLCLKS) && g_lastClick.hwnd == target
            && g_lastClick.message == message && now - g_lastClick.time <= GetDoubleClickTime()
            && std::abs(g_lastClick.pt.x - screen.x) <= GetSystemMetrics(SM_CXDOUBLECLK) / 2
            && std::abs(g_lastClick.pt.y - screen.y) <= GetSystemMetrics(SM_CYDOUBLECLK) / 2;
        if (doubleClick) {
            routed = message + 2; // WM_xBUTTONDBLCLK follows WM_xBUTTONDOWN and UP
            g_lastClick = {};
        } else {
            g_lastClick = { target, message, now, screen };
        }
    }
    MSG msg;
    msg.hwnd = target;
    msg.time = now;
    msg.pt = screen;
    if (hit == HTCLIENT) {
        POINT client = screen;
        ScreenToClient(target, &client);
        msg.message = routed;
        msg.wParam = buttons | keys;
        msg.lParam = PackPoint(client);
    } else {
        msg.message = routed - WM_MOUSEMOVE + WM_NCMOUSEMOVE;
        msg.wParam = static_cast<WPARAM>(hit);
        msg.lParam = PackPoint(screen);
    }
    PostInput(msg, {});
}

void InjectWheel(POINT screen, int delta, WPARAM keys)
{
    WPARAM buttons = 0;
    {
        lum::MutexLock guard(g_inputLock);
        g_cursor = screen;
        buttons = g_buttons;
    }
    // The wheel turns what is under the pointer, focused or not (the window
    // holding the capture while one does); over none of our windows it goes
    // to the focus. A window disabled by a modal dialog takes no wheel, as it
    // takes no click.
    HWND target = SystemCapture();
    if (!target) {
        LRESULT hit = HTCLIENT;
        target = HitWindow(screen, &hit);
        if (target && (hit == HTERROR || hit == HTNOWHERE))
            return;
        if (target == GetDesktopWindow())
            target = nullptr;
    }
    if (!target)
        target = ForegroundFocus();
    if (!target)
        return;
    MSG msg;
    msg.hwnd = target;
    msg.message = WM_MOUSEWHEEL;
    msg.wParam = MAKEWPARAM(static_cast<WORD>(buttons | keys), static_cast<WORD>(static_cast<short>(delta)));
    msg.lParam = PackPoint(screen);
    msg.time = TickCount();
    msg.pt = screen;
    PostInput(msg, {});
}

namespace {

thread_local HWND t_wheelUnderPointer = nullptr;

} // namespace

LRESULT DispatchWheel(const MSG& msg)
{
    const HWND outer = t_wheelUnderPointer;
    t_wheelUnderPointer = msg.hwnd;
    const LRESULT result = CallWindowProcedure(msg.hwnd, msg.message, msg.wParam, msg.lParam);
    t_wheelUnderPointer = outer;
    return result;
}

LRESULT WheelNobodyTook(WPARAM wParam, LPARAM lParam)
{
    const HWND pointed = t_wheelUnderPointer;
    t_wheelUnderPointer = nullptr; // once: the focus's own way up ends here
    const HWND focus = GetFocus();
    // The focus saw the wheel already when it is the window under the pointer
    // or one the wheel was passed up to.
    if (!pointed || !focus || focus == pointed || IsChild(focus, pointed))
        return 0;
    return SendMessage(focus, WM_MOUSEWHEEL, wParam, lParam);
}

void InjectKey(UINT vk, bool down, const std::u32string& text)
{
    HWND target = ForegroundFocus();
    const bool wasDown = (GetAsyncKeyState(static_cast<int>(vk)) & 0x8000) != 0;
    TrackAsyncKeyState(static_cast<int>(vk), down);
    if (vk == VK_SHIFT || vk == VK_CONTROL || vk == VK_MENU) {
        TrackAsyncKeyState(vk == VK_SHIFT ? VK_LSHIFT : vk == VK_CONTROL ? VK_LCONTROL : VK_LMENU, down);
    }
    if (!target)
        return;
    const bool alt = (GetAsyncKeyState(VK_MENU) & 0x8000) != 0;
    const bool ctrl = (GetAsyncKeyState(VK_CONTROL) & 0x8000) != 0;
    MSG msg;
    msg.hwnd = target;
    // Alt without Ctrl makes system keys (the menu bar's accelerators).
    msg.message = (alt && !ctrl) || vk == VK_MENU || vk == VK_F10 ? (down ? WM_SYSKEYDOWN : WM_SYSKEYUP)
                                                                 : (down ? WM_KEYDOWN : WM_KEYUP);
    msg.wParam = vk;
    DWORD flags = 1; // repeat count
    if (alt)
        flags |= 1u << 29;
    if (wasDown)
        flags |= 1u << 30;
    if (!down)
        flags |= 1u << 31 | 1u << 30;
    msg.lParam = static_cast<LPARAM>(flags);
    msg.time = TickCount();
    msg.pt = CursorPosition();
    PostInput(msg, down ? text : std::u32string {});
}

void ReleaseStaleModifiers(bool shift, bool control, bool alt, UINT except)
{
    const struct {
        UINT vk;
        UINT sided;
        bool up;
    } modifiers[] = { { VK_SHIFT, VK_LSHIFT, !shift }, { VK_CONTROL, VK_LCONTROL, !control }, { VK_MENU, VK_LMENU, !alt } };
    for (const auto& modifier : modifiers) {
        if (!modifier.up || modifier.vk == except || !(GetAsyncKeyState(static_cast<int>(modifier.vk)) & 0x8000))
            continue;
        TrackAsyncKeyState(static_cast<int>(modifier.vk), false);
        TrackAsyncKeyState(static_cast<int>(modifier.sided), false);
        HWND target = ForegroundFocus();
        if (!target)
            continue;
        // A plain key release, so that the thread's key state follows when it
        // is taken out; a system key's release of a lone Alt would open the
        // menu bar.
        MSG msg {};
        msg.hwnd = target;
        msg.message = WM_KEYUP;
        msg.wParam = modifier.vk;
        msg.lParam = static_cast<LPARAM>(1u | 1u << 30 | 1u << 31);
        msg.time = TickCount();
        msg.pt = CursorPosition();
        PostInput(msg, {});
    }
}

void PumpUntilIdle()
{
    MSG msg;
    while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessage(&msg);
    }
}

QImage GrabWindow(HWND hwnd)
{
    auto surface = SurfaceOf(hwnd);
    if (!surface)
        return {};
    RECT rect {};
    GetWindowRect(hwnd, &rect);
    QPoint origin = ImageOrigin(hwnd, false);
    lum::MutexLock guard(surface->lock);
    return surface->image.copy(QRect(origin, QSize(rect.right - rect.left, rect.bottom - rect.top)));
}

namespace {

WindowPixels PixelsOf(const QImage& picture)
{
    QImage image = picture.convertToFormat(QImage::Format_ARGB32);
    WindowPixels out;
    if (image.isNull())
        return out;
    out.width = image.width();
    out.height = image.height();
    out.pixels.resize(static_cast<size_t>(out.width) * out.height);
    for (int y = 0; y < out.height; ++y) {
        const auto* row = reinterpret_cast<const std::uint32_t*>(image.constScanLine(y));
        std::copy(row, row + out.width, out.pixels.begin() + static_cast<std::ptrdiff_t>(y) * out.width);
    }
    return out;
}

} // namespace

WindowPixels GrabWindowPixels(HWND hwnd) { return PixelsOf(GrabWindow(hwnd)); }

WindowPixels GrabScreenPixels(const RECT& area)
{
    std::vector<HWND> bottomUp;
    {
        lum::RecursiveMutexLock guard(TreeLock());
        for (HWND h : Desktop()->children)
            if (auto w = FindWindowObject(h); w && !w->messageOnly && (w->style & WS_VISIBLE))
                bottomUp.insert(bottomUp.begin(), h);
    }
    QImage screen(std::max<int>(area.right - area.left, 0), std::max<int>(area.bottom - area.top, 0),
                  QImage::Format_ARGB32);
    screen.fill(Qt::black);
    QPainter painter(&screen);
    for (HWND h : bottomUp) {
        RECT rect {};
        GetWindowRect(h, &rect);
        painter.drawImage(QPoint(rect.left - area.left, rect.top - area.top), GrabWindow(h));
    }
    painter.end();
    return PixelsOf(screen);
}

std::string SaveTestPicture(const WindowPixels& pixels, const std::string& name)
{
    if (pixels.pixels.empty())
        return {};
    const char* folder = std::getenv("LUM_TEST_OUTPUT");
    const std::filesystem::path dir = folder && *folder ? std::filesystem::path(folder) : std::filesystem::path("test-output");
    std::error_code error;
    std::filesystem::create_directories(dir, error);
    QImage image(reinterpret_cast<const uchar*>(pixels.pixels.data()), pixels.width, pixels.height,
                 pixels.width * 4, QImage::Format_ARGB32);
    const std::filesystem::path path = dir / (name + ".png");
    return image.save(QString::fromStdString(path.string()), "PNG") ? path.string() : std::string {};
}

POINT CursorPosition()
{
    lum::MutexLock guard(g_inputLock);
    return g_cursor;
}

} // namespace lum::user

UINT GetDoubleClickTime() { return 500; }

BOOL GetCursorPos(LPPOINT point)
{
    if (!point)
        return FALSE;
    *point = CursorPosition();
    return TRUE;
}

BOOL SetCursorPos(int x, int y)
{
    POINT pt { x, y };
    ClipCursorPoint(&pt);
    {
        lum::MutexLock guard(g_inputLock);
        g_cursor = pt;
    }
    DisplayMoveCursor(pt);
    return TRUE;
}
