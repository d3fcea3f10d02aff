// Private to the window system: window and class objects and the process's
// window-handle table.
//
// Every window lives in one tree rooted at the desktop window. The tree, the
// Window and WindowClass fields and the handle table are guarded by TreeLock(),
// a recursive lock because tree walks call helpers that lock again; helpers
// that expect it held say REQUIRES(TreeLock()). What a window or class is
// made with and never changes (its handle, class, queue, thread; a class's
// name and atom) is read without it. Window procedures are never called with
// the lock held.
#pragma once

#include "kernel_handles.h"
#include "user.h"

#include "gdi/Surface.h"
#include "checked_mutex.h"

#include <QRegion>

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace lum::user {

class ThreadQueue;

// Guards the whole window tree and the handle table.
lum::RecursiveMutex& TreeLock();

struct WindowClass {
    // Set when the class is registered, before any other thread can see it, and never changed.
    std::string name;
    ATOM atom { 0 };
    // Changed by SetClassLong.
    UINT style GUARDED_BY(TreeLock()) { 0 };
    WNDPROC proc GUARDED_BY(TreeLock()) { nullptr };
    int clsExtraBytes GUARDED_BY(TreeLock()) { 0 };
    int wndExtraBytes GUARDED_BY(TreeLock()) { 0 };
    HINSTANCE instance GUARDED_BY(TreeLock()) { nullptr };
    HICON icon GUARDED_BY(TreeLock()) { nullptr };
    HICON iconSmall GUARDED_BY(TreeLock()) { nullptr };
    HCURSOR cursor GUARDED_BY(TreeLock()) { nullptr };
    HBRUSH background GUARDED_BY(TreeLock()) { nullptr };
    // Either a resource name or an integer resource id kept as the pointer value.
    std::string menuName GUARDED_BY(TreeLock());
    ULONG_PTR menuId GUARDED_BY(TreeLock()) { 0 };
    std::vector<BYTE> extra GUARDED_BY(TreeLock());
};

enum class WindowState { Alive, Destroying, Destroyed };

struct Window {
    // Set before the window is in the handle table, and never changed.
    HWND handle { nullptr };
    std::shared_ptr<WindowClass> cls;
    std::shared_ptr<ThreadQueue> queue; // the owning thread's queue (null for the desktop)
    DWORD threadId { 0 };
    WindowState state GUARDED_BY(TreeLock()) { WindowState::Alive };

    WNDPROC proc GUARDED_BY(TreeLock()) { nullptr };
    DWORD style GUARDED_BY(TreeLock()) { 0 };
    DWORD exStyle GUARDED_BY(TreeLock()) { 0 };
    std::string text GUARDED_BY(TreeLock());
    HWND parent GUARDED_BY(TreeLock()) { nullptr }; // the desktop for top-level windows, null for the desktop itself
    HWND owner GUARDED_BY(TreeLock()) { nullptr };
    std::vector<HWND> children GUARDED_BY(TreeLock()); // z-order, topmost first
    UINT_PTR id GUARDED_BY(TreeLock()) { 0 };
    HINSTANCE instance GUARDED_BY(TreeLock()) { nullptr };
    HMENU menu GUARDED_BY(TreeLock()) { nullptr };
    LONG_PTR userData GUARDED_BY(TreeLock()) { 0 };
    std::vector<BYTE> extra GUARDED_BY(TreeLock());
    std::vector<std::pair<std::string, HANDLE>> props GUARDED_BY(TreeLock()); // keys folded to lower case, atoms as "#n"
    bool messageOnly GUARDED_BY(TreeLock()) { false };

    // Geometry: `rect` is the window rectangle and `client` the client
    // rectangle, both in the parent's client coordinates (screen coordinates for
    // top-level windows).
    RECT rect GUARDED_BY(TreeLock()) {};
    RECT client GUARDED_BY(TreeLock()) {};
    RECT normalRect GUARDED_BY(TreeLock()) {}; // placement while restored, kept when minimized or maximized

    // Painting: the area of the client that needs painting, in client coordinates.
    QRegion update GUARDED_BY(TreeLock());
    bool internalPaint GUARDED_BY(TreeLock()) { false };
    bool eraseNeeded GUARDED_BY(TreeLock()) { false };
    bool ncPaintNeeded GUARDED_BY(TreeLock()) { false };
    bool redrawOff GUARDED_BY(TreeLock()) { false }; // WM_SETREDRAW FALSE
    bool ncActive GUARDED_BY(TreeLock()) { false };  // the caption is drawn active (WM_NCACTIVATE)
    HWND lastActivePopup GUARDED_BY(TreeLock()) { nullptr };
    // Top-level windows: the descendant that last had the keyboard focus.
    HWND lastFocus GUARDED_BY(TreeLock()) { nullptr };

    // SetWindowRgn: the window's shape, in window coordinates.
    bool hasWindowRegion GUARDED_BY(TreeLock()) { false };
    QRegion windowRegion GUARDED_BY(TreeLock());
    // SetLayeredWindowAttributes (LWA_ flags).
    DWORD layeredFlags GUARDED_BY(TreeLock()) { 0 };
    BYTE layeredAlpha GUARDED_BY(TreeLock()) { 255 };
    COLORREF layeredKey GUARDED_BY(TreeLock()) { 0 };
    // WM_SETICON: the window's own icons, in place of its class's.
    HICON bigIcon GUARDED_BY(TreeLock()) { nullptr };
    HICON smallIcon GUARDED_BY(TreeLock()) { nullptr };

    // Top-level windows only: the backing image of the whole window rectangle
    // that every DC of the window and its descendants paints into.
    std::shared_ptr<lum::gdi::Surface> surface GUARDED_BY(TreeLock());

    // The standard scroll bars' ranges and positions (platform/controls), made on first use.
    std::shared_ptr<void> scrollBars GUARDED_BY(TreeLock());

    bool isChild() const REQUIRES(TreeLock()) { return (style & WS_CHILD) != 0; }
};

// Handle table: a handle is a slot index in the low 16 bits and the slot's
// generation (never 0) in the high 16 bits, so handles fit a 32-bit value and a
// destroyed window's handle stays invalid until its slot's generation wraps.
HWND AllocHandle(std::shared_ptr<Window> window);
void FreeHandle(HWND hwnd);
// The live window behind a handle, or null (TreeLock not needed by the caller).
std::shared_ptr<Window> FindWindowObject(HWND hwnd);
// As FindWindowObject, but sets ERROR_INVALID_WINDOW_HANDLE when there is none.
std::shared_ptr<Window> CheckWindow(HWND hwnd);
// Every live window, in handle order (call with TreeLock held).
std::vector<std::shared_ptr<Window>> AllWindows();

std::shared_ptr<Window> Desktop();
HWND DesktopHandle();

// The class registered under `name` (a name or an atom).
std::shared_ptr<WindowClass> FindClass(LPCSTR name);
// Registers a class of the system under the atom the program knows it by (the
// dialog class "#32770" is atom 32770), so that both spellings find it.
ATOM RegisterSystemClass(const WNDCLASSEX& wc, ATOM atom);

// Ids of the calling thread and process, as the kernel numbers them.
DWORD CurrentThreadId();
DWORD CurrentProcessId();
// Milliseconds of a monotonic clock, as GetTickCount counts them.
DWORD TickCount();

// Case-folded key of a class or property name (ASCII letters folded; atoms as "#n").
std::string NameKey(LPCSTR name);

// Calls the window's procedure now (no hooks), outside TreeLock. Answers 0 when
// the window is gone.
LRESULT CallWindowProcedure(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);

// Screen position of the window's and client's top-left corners.
POINT WindowOrigin(const Window& window);
POINT ClientOrigin(const Window& window);
// The window rectangle in screen coordinates.
RECT ScreenRect(const Window& window) REQUIRES(TreeLock());

// WindowFromPoint, looking through the windows in `skipped` (and their
// descendants) to what lies beneath them: the sibling below, else the parent.
HWND WindowFromPointSkipping(POINT point, const std::vector<HWND>& skipped);

// Whether the window takes no input from the user: it, or a window it lies
// in, is disabled (a top-level window a modal loop disabled refuses input to
// all its children). True for a window that is gone.
bool RefusesInput(HWND hwnd);

// The window that has the mouse captured (of any thread), and the focus
// window of the foreground thread (keyboard input goes there).
HWND SystemCapture();
HWND ForegroundFocus();

// Brings a top-level window to the front of its band (topmost or not), the
// windows it owns still in front of it, as activation does.
void RaiseWithOwned(HWND hwnd);

// Drops what the window system keeps for a window of a thread that ended.
void ForgetThreadWindows(DWORD threadId);

} // namespace lum::user
