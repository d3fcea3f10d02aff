/*
 * Keeps a small dialog at a fixed offset from its main window and inside the screen's work area.
 * RememberPlace stores the offset whenever the palette is moved by something other than
 * FollowMainWindow; OwnerWatch calls FollowMainWindow on the main window's changes, and that
 * applies the offset again. A timer started by OnMove pulls the palette back on screen after a
 * drag. Clicks, whether on the palette or on its buttons through the mouse hook, end in
 * ReturnFocus. DestroyButtons must run while the window still exists, because it kills that timer.
 */
#include "palettes/FloatingPalette.h"

#include "palettes/PaletteLook.h"
#include "palettes/PaletteMessages.h"

#include "uikit/CSubclassWnd.h"
#include "uikit/MouseHook.h"
#include "uikit/UIBitmapButton.h"
#include "uikit/UIMemDC.h"

#include "resources/palette_ids.h"

#include "duzo_image.h"

#include <algorithm>

using namespace lum::palettes;

namespace {

// After the palette was moved from outside (the window manager drags it), it
// is brought back into the work area once the pointer lets it go.
constexpr UINT_PTR kSettleTimer = 1;
constexpr UINT kSettleMs = 250;

} // namespace

// Sees the main window's moves and size changes after the main window has
// handled them (and laid out its children, the palette host among them).
class FloatingPalette::OwnerWatch : public CSubclassWnd {
public:
    // The palette owns its watch through m_ownerWatch, so this plain pointer lasts as long as the
    // watch does.
    explicit OwnerWatch(FloatingPalette* palette) : m_palette(palette) { }
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        const LRESULT result = CSubclassWnd::WindowProc(message, wParam, lParam);
        // This message also comes for changes of stacking order or visibility; FollowMainWindow
        // then finds the palette in place and does nothing.
        if (message == WM_WINDOWPOSCHANGED)
            m_palette->FollowMainWindow();
        return result;
    }

private:
    FloatingPalette* m_palette;
};

BEGIN_MESSAGE_MAP(FloatingPalette, CDialog)
    ON_WM_PAINT()
    ON_WM_ERASEBKGND()
    ON_WM_NCHITTEST()
    ON_WM_SYSCOMMAND()
    ON_WM_LBUTTONDOWN()
    ON_WM_LBUTTONUP()
    ON_WM_NCLBUTTONDOWN()
    ON_WM_CLOSE()
    ON_MESSAGE(WM_DISPLAYCHANGE, OnDisplayChange)
    ON_WM_MOVE()
    ON_WM_TIMER()
END_MESSAGE_MAP()

FloatingPalette::FloatingPalette() : CDialog(IDD_PALETTE_FLOATING) { }

// The hook holds a plain pointer to this object, so it must not outlive it. After DestroyButtons
// m_hooked is false and nothing is removed twice.
FloatingPalette::~FloatingPalette()
{
    if (m_hooked)
        MouseHookImp::Instance().RemoveCallback(this);
}

BOOL FloatingPalette::CreateFloating(CWnd* owner)
{
    if (!CDialog::Create(IDD_PALETTE_FLOATING, owner))
        return FALSE;
    if (HWND main = MainWindow()) {
        m_ownerWatch = std::make_unique<OwnerWatch>(this);
        m_ownerWatch->HookWindow(main);
    }
    // Notes the first place here, so that following works even if the palette is never moved.
    RememberPlace();
    return TRUE;
}

HWND FloatingPalette::MainWindow() const
{
    HWND owner = m_hWnd ? ::GetWindow(m_hWnd, GW_OWNER) : nullptr;
    return owner ? ::GetAncestor(owner, GA_ROOT) : nullptr;
}

void FloatingPalette::RememberPlace()
{
    HWND main = MainWindow();
    // Windows parks a minimised window far off the screen, and an offset taken from there would be
    // meaningless.
    if (!m_hWnd || !main || ::IsIconic(main))
        return;
    RECT window {}, mainRect {};
    GetWindowRect(&window);
    ::GetWindowRect(main, &mainRect);
    m_offset = POINT { window.left - mainRect.left, window.top - mainRect.top };
    m_placed = true;
}

void FloatingPalette::FollowMainWindow()
{
    HWND main = MainWindow();
    if (!m_hWnd || !main || !m_placed || ::IsIconic(main) || m_following)
        return;
    RECT window {}, mainRect {};
    GetWindowRect(&window);
    ::GetWindowRect(main, &mainRect);
    // With the main window at (100, 100) and the palette at (900, 150) the offset is (800, 50);
    // when the main window moves to (300, 200), the target is (1100, 250).
    const POINT target { mainRect.left + m_offset.x, mainRect.top + m_offset.y };
    RECT placed { target.x, target.y, target.x + (window.right - window.left), target.y + (window.bottom - window.top) };
    // Kept inside a main window too small for it and in the work area, while
    // its place from the corner is remembered: when the main window grows
    // again, the palette goes back there.
    placed = FitIntoWorkArea(FitIntoMainWindow(placed, MainClientArea()), WorkArea());
    if (placed.left == window.left && placed.top == window.top)
        return;
    // SetWindowPos sends WM_MOVE before it returns. The flag makes OnMove ignore it, so a place
    // that was only squeezed in does not replace the remembered offset.
    m_following = true;
    SetWindowPos(nullptr, placed.left, placed.top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    m_following = false;
}

void FloatingPalette::OnMove(int, int)
{
    Default();
    if (m_following)
        return;
    RememberPlace();
    // Setting the same timer again restarts its wait, so it fires only after the moves have paused
    // for 250 ms.
    SetTimer(kSettleTimer, kSettleMs, nullptr);
}

void FloatingPalette::OnTimer(UINT_PTR id)
{
    if (id != kSettleTimer) {
        Default();
        return;
    }
    if (::GetAsyncKeyState(VK_LBUTTON) & 0x8000)
        return; // still held: looked at again at the next tick
    // Stopped before the correction: if KeepOnScreen moves the window, OnMove starts the timer
    // once more, and that pass finds nothing left to correct.
    KillTimer(kSettleTimer);
    KeepOnScreen();
}

RECT FloatingPalette::FitIntoWorkArea(RECT window, const RECT& work)
{
    const LONG width = window.right - window.left, height = window.bottom - window.top;
    // In a work area from 0 to 1920, a palette 200 wide at 1800 goes to 1720. The left and top
    // limits are applied last, so a window larger than the area keeps its top-left corner visible
    // and overhangs at the right or bottom.
    LONG left = std::min(window.left, work.right - width);
    LONG top = std::min(window.top, work.bottom - height);
    left = std::max(left, work.left);
    top = std::max(top, work.top);
    return RECT { left, top, left + width, top + height };
}

RECT FloatingPalette::FitIntoMainWindow(RECT window, const RECT& area)
{
    const POINT corner { window.left, window.top };
    // MainClientArea gives an empty rectangle for a missing or minimised main window, which leaves
    // the palette unchanged.
    if (::IsRectEmpty(&area) || !::PtInRect(&area, corner))
        return window; // placed beside the main window: left there
    return FitIntoWorkArea(window, area);
}

RECT FloatingPalette::WorkArea() const
{
    MONITORINFO info {};
    info.cbSize = sizeof info;
    // The primary screen's full size is the fallback when no monitor information can be had.
    RECT work { 0, 0, ::GetSystemMetrics(SM_CXSCREEN), ::GetSystemMetrics(SM_CYSCREEN) };
    HWND main = MainWindow();
    HMONITOR monitor = ::MonitorFromWindow(main ? main : m_hWnd, MONITOR_DEFAULTTONEAREST);
    if (monitor && ::GetMonitorInfo(monitor, &info))
        work = info.rcWork;
    return work;
}

RECT FloatingPalette::MainClientArea() const
{
    RECT area {};
    HWND main = MainWindow();
    if (!main || ::IsIconic(main) || !::GetClientRect(main, &area))
        return RECT {};
    POINT corners[2] = { { area.left, area.top }, { area.right, area.bottom } };
    ::ClientToScreen(main, &corners[0]);
    ::ClientToScreen(main, &corners[1]);
    return RECT { corners[0].x, corners[0].y, corners[1].x, corners[1].y };
}

void FloatingPalette::KeepOnScreen()
{
    if (!m_hWnd)
        return;
    RECT window {};
    GetWindowRect(&window);
    // Only onto the screen: where the user let the palette go stands, even
    // if that reaches past the main window's edge; the main window pushes it
    // back inside only when the main window itself shrinks.
    const RECT fitted = FitIntoWorkArea(window, WorkArea());
    if (fitted.left != window.left || fitted.top != window.top)
        SetWindowPos(nullptr, fitted.left, fitted.top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

LRESULT FloatingPalette::OnDisplayChange(WPARAM, LPARAM)
{
    KeepOnScreen();
    return 0;
}

void FloatingPalette::ReturnFocus() const
{
    if (HWND target = FocusTarget(); target && ::IsWindow(target))
        ::SetFocus(target);
}

int FloatingPalette::HookCallback(void* owner, UINT message, MOUSEHOOKSTRUCT* data)
{
    auto* self = static_cast<FloatingPalette*>(owner);
    if (!self->m_hWnd || !data || (message != WM_LBUTTONDOWN && message != WM_LBUTTONUP))
        return 0;
    // Only direct children of the palette count here; clicks on its own surface reach the mouse
    // handlers below.
    if (::GetParent(data->hwnd) == self->m_hWnd)
        self->ReturnFocus();
    return 0;
}

void FloatingPalette::HookClicks(MouseHookCallback hook)
{
    // Registers once; m_hooked stays false after a failure, so a later call tries again.
    if (!m_hooked)
        m_hooked = RegisterMouseHookCallback(this, hook) != FALSE;
}

bool FloatingPalette::LoadBackground(const char* name)
{
    // Once a picture is loaded, later names are ignored until DestroyButtons drops it.
    if (m_background)
        return true;
    auto image = std::make_unique<TImageBMP>();
    image->SetNoHandleMode(1);
    if (!LoadSkinPicture(*image, name))
        return false;
    m_background = std::move(image);
    return true;
}

UIBitmapButton* FloatingPalette::AddButton(const RECT& rect, const char* picture, UINT tooltip)
{
    auto button = std::make_unique<UIBitmapButton>();
    if (!button->Create(&rect, this, 0))
        return nullptr;
    LoadButtonPicture(*button, picture);
    button->SetToolTip(tooltip);
    // The vector holds pointers, so its growth does not move the buttons; the returned address is
    // good until DestroyButtons.
    m_buttons.push_back(std::move(button));
    return m_buttons.back().get();
}

void FloatingPalette::DestroyButtons()
{
    for (auto& button : m_buttons)
        DestroyChild(button.get());
    m_buttons.clear();
    m_background.reset();
    if (m_hooked) {
        MouseHookImp::Instance().RemoveCallback(this);
        m_hooked = false;
    }
    m_ownerWatch.reset(); // leaves the main window's hooks
    KillTimer(kSettleTimer);
}

void FloatingPalette::PaintBackground(CDC* dc)
{
    CRect client;
    GetClientRect(&client);
    // The colour shows wherever the picture is missing or does not reach.
    dc->FillSolidRect(&client, kBackground);
    if (m_background && m_background->IsValid())
        m_background->Blt(dc->GetSafeHdc(), 0, 0, SRCCOPY);
}

BOOL FloatingPalette::OnEraseBkgnd(CDC*) { return TRUE; }

void FloatingPalette::OnPaint()
{
    CPaintDC paint(this);
    // Declared after paint, so it is destroyed first, while the paint DC is still open.
    UIMemDC dc(&paint, FALSE);
    PaintBackground(&dc);
    PaintExtras(&dc);
}

LRESULT FloatingPalette::OnNcHitTest(CPoint point)
{
    const LRESULT hit = Default();
    RECT window {};
    GetWindowRect(&window);
    // Calling every point a caption lets Windows drag the palette by it, and turns left presses
    // there into WM_NCLBUTTONDOWN.
    return ::PtInRect(&window, point) ? HTCAPTION : hit;
}

void FloatingPalette::OnSysCommand(UINT command, LPARAM)
{
    // Windows uses the low four bits itself, so they are masked off: 0xF063 becomes 0xF060, which
    // is SC_CLOSE.
    if ((command & 0xFFF0) == SC_CLOSE)
        return;
    Default();
}

void FloatingPalette::OnLButtonDown(UINT, CPoint)
{
    Default();
    ReturnFocus();
}

void FloatingPalette::OnLButtonUp(UINT, CPoint) { ReturnFocus(); }

void FloatingPalette::OnNcLButtonDown(UINT, CPoint)
{
    // The default handling runs the whole drag and returns when it ends, so the focus and the
    // place are settled afterwards.
    Default();
    ReturnFocus();
    KeepOnScreen();
}

void FloatingPalette::OnClose() { DestroyWindow(); }
