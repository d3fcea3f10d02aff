// The window system: window classes and objects, thread message queues,
// timers, hooks, geometry, painting and input, with the constants, structure
// layouts and default processing of the Windows API the program is written
// against. Text is UTF-8. Windows belong to the thread that created them.
#pragma once

#include "wintypes.h"
#include "winerror.h"
#include "user_messages.h"
#include "user_rect.h"
#include "user_controls.h"
#include "user_cursor.h"
#include "user_caret.h"
#include "user_ime.h"
#include "user_window_extra.h"
#include "user_display.h"
#include "gdi_font.h"

using WNDPROC = LRESULT(CALLBACK*)(HWND, UINT, WPARAM, LPARAM);
using TIMERPROC = void(CALLBACK*)(HWND, UINT, UINT_PTR, DWORD);
using HOOKPROC = LRESULT(CALLBACK*)(int, WPARAM, LPARAM);
using WNDENUMPROC = BOOL(CALLBACK*)(HWND, LPARAM);
using SENDASYNCPROC = void(CALLBACK*)(HWND, UINT, ULONG_PTR, LRESULT);

// ---- Atoms used as names (class names, property names) ----
#define MAKEINTATOM(i) (reinterpret_cast<LPCSTR>(static_cast<ULONG_PTR>(static_cast<WORD>(i))))
// An atom travels as a pointer whose bits above the low 16 are zero: MAKEINTATOM(0xC001) is the
// address 0xC001, and 0xC001 >> 16 is 0, so it counts as an atom. A null pointer passes the same
// test, so code that tells names from atoms has to rule out null separately, and must run this
// test before it reads the string.
#define IS_INTRESOURCE(p) ((reinterpret_cast<ULONG_PTR>(p) >> 16) == 0)

// ---- Window styles ----
#define WS_OVERLAPPED 0x00000000L
#define WS_POPUP 0x80000000L
// Held in a signed 32-bit integer, the WS_POPUP bit above is the sign bit, so test for it with `&`
// and compare with 0 for inequality, not with `> 0`.
#define WS_CHILD 0x40000000L
#define WS_MINIMIZE 0x20000000L
#define WS_VISIBLE 0x10000000L
#define WS_DISABLED 0x08000000L
#define WS_CLIPSIBLINGS 0x04000000L
#define WS_CLIPCHILDREN 0x02000000L
#define WS_MAXIMIZE 0x01000000L
// Two bits, WS_BORDER | WS_DLGFRAME. A window with a border but no title gives a nonzero `style &
// WS_CAPTION` (0x00800000), so a test for a title bar must compare the masked value with
// WS_CAPTION itself.
#define WS_CAPTION 0x00C00000L
#define WS_BORDER 0x00800000L
#define WS_DLGFRAME 0x00400000L
#define WS_VSCROLL 0x00200000L
#define WS_HSCROLL 0x00100000L
#define WS_SYSMENU 0x00080000L
#define WS_THICKFRAME 0x00040000L
#define WS_GROUP 0x00020000L
#define WS_TABSTOP 0x00010000L
// The same bits as WS_GROUP and WS_TABSTOP. Which meaning applies depends on the window: the boxes
// belong to a frame with a title bar, the other two to controls in a dialog. Check for WS_CHILD
// before reading either.
#define WS_MINIMIZEBOX 0x00020000L
#define WS_MAXIMIZEBOX 0x00010000L
#define WS_TILED WS_OVERLAPPED
#define WS_ICONIC WS_MINIMIZE
#define WS_SIZEBOX WS_THICKFRAME
// Comes to 0x00CF0000. WS_OVERLAPPED adds nothing, being zero, so no bit test can find it; an
// overlapped window is one with neither WS_POPUP nor WS_CHILD.
#define WS_OVERLAPPEDWINDOW (WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX)
// Comes to 0x80880000. It holds WS_BORDER but not WS_DLGFRAME, so a popup that wants a title bar
// must add WS_CAPTION.
#define WS_POPUPWINDOW (WS_POPUP | WS_BORDER | WS_SYSMENU)
#define WS_CHILDWINDOW WS_CHILD
#define WS_TILEDWINDOW WS_OVERLAPPEDWINDOW

#define WS_EX_DLGMODALFRAME 0x00000001L
#define WS_EX_NOPARENTNOTIFY 0x00000004L
#define WS_EX_TOPMOST 0x00000008L
#define WS_EX_ACCEPTFILES 0x00000010L
#define WS_EX_TRANSPARENT 0x00000020L
#define WS_EX_MDICHILD 0x00000040L
#define WS_EX_TOOLWINDOW 0x00000080L
#define WS_EX_WINDOWEDGE 0x00000100L
#define WS_EX_CLIENTEDGE 0x00000200L
#define WS_EX_CONTEXTHELP 0x00000400L
#define WS_EX_RIGHT 0x00001000L
// Zero, so it says no more than that WS_EX_RIGHT is absent; `exStyle & WS_EX_LEFT` is 0 for every
// window.
#define WS_EX_LEFT 0x00000000L
#define WS_EX_RTLREADING 0x00002000L
#define WS_EX_LEFTSCROLLBAR 0x00004000L
#define WS_EX_CONTROLPARENT 0x00010000L
#define WS_EX_STATICEDGE 0x00020000L
#define WS_EX_APPWINDOW 0x00040000L
#define WS_EX_LAYERED 0x00080000
#define WS_EX_NOINHERITLAYOUT 0x00100000L
#define WS_EX_LAYOUTRTL 0x00400000L
#define WS_EX_COMPOSITED 0x02000000L
#define WS_EX_NOACTIVATE 0x08000000L
#define WS_EX_OVERLAPPEDWINDOW (WS_EX_WINDOWEDGE | WS_EX_CLIENTEDGE)
#define WS_EX_PALETTEWINDOW (WS_EX_WINDOWEDGE | WS_EX_TOOLWINDOW | WS_EX_TOPMOST)

// ---- Class styles ----
#define CS_VREDRAW 0x0001
#define CS_HREDRAW 0x0002
#define CS_DBLCLKS 0x0008
#define CS_OWNDC 0x0020
#define CS_CLASSDC 0x0040
#define CS_PARENTDC 0x0080
#define CS_NOCLOSE 0x0200
#define CS_SAVEBITS 0x0800
#define CS_BYTEALIGNCLIENT 0x1000
#define CS_BYTEALIGNWINDOW 0x2000
#define CS_GLOBALCLASS 0x4000
#define CS_DROPSHADOW 0x00020000

// The smallest 32-bit int, -2147483648, which is no sensible coordinate. It is recognised by
// equality, so arithmetic on it (an offset, a scale for the display) turns it into an ordinary,
// absurd position.
#define CW_USEDEFAULT (static_cast<int>(0x80000000u))

// ---- Special window handles ----
#define HWND_DESKTOP (static_cast<HWND>(nullptr))
// These are marker values, not windows, and are to be compared, not looked up. The casts go
// through intptr_t so that the negative ones fill the whole pointer: on a 64-bit build -1 is all
// ones and stays distinct from 0xffff here.
#define HWND_BROADCAST (reinterpret_cast<HWND>(static_cast<intptr_t>(0xffff)))
#define HWND_MESSAGE (reinterpret_cast<HWND>(static_cast<intptr_t>(-3)))
// Null, as HWND_DESKTOP is. As the `insertAfter` of SetWindowPos, null therefore means "to the
// top"; leaving the stacking order alone takes SWP_NOZORDER.
#define HWND_TOP (static_cast<HWND>(nullptr))
#define HWND_BOTTOM (reinterpret_cast<HWND>(static_cast<intptr_t>(1)))
#define HWND_TOPMOST (reinterpret_cast<HWND>(static_cast<intptr_t>(-1)))
#define HWND_NOTOPMOST (reinterpret_cast<HWND>(static_cast<intptr_t>(-2)))

// Every field has a default, so a class filled in field by field leaves the rest null or zero.
// lpszClassName may be an atom in place of a string, so check IS_INTRESOURCE before printing or
// comparing it.
struct WNDCLASSA {
    UINT style { 0 };
    WNDPROC lpfnWndProc { nullptr };
    int cbClsExtra { 0 };
    int cbWndExtra { 0 };
    HINSTANCE hInstance { nullptr };
    HICON hIcon { nullptr };
    HCURSOR hCursor { nullptr };
    HBRUSH hbrBackground { nullptr };
    LPCSTR lpszMenuName { nullptr };
    LPCSTR lpszClassName { nullptr };
};
using WNDCLASS = WNDCLASSA;
using LPWNDCLASS = WNDCLASS*;

struct WNDCLASSEXA {
    // Filled in by the initializer, so `WNDCLASSEX wc;` and `WNDCLASSEX wc {};` both carry the
    // right size. `WNDCLASSEX wc = { 0 };` puts 0 here instead, and so does clearing the structure
    // with memset; after either, set it again.
    UINT cbSize { sizeof(WNDCLASSEXA) };
    UINT style { 0 };
    WNDPROC lpfnWndProc { nullptr };
    int cbClsExtra { 0 };
    int cbWndExtra { 0 };
    HINSTANCE hInstance { nullptr };
    HICON hIcon { nullptr };
    HCURSOR hCursor { nullptr };
    HBRUSH hbrBackground { nullptr };
    LPCSTR lpszMenuName { nullptr };
    LPCSTR lpszClassName { nullptr };
    HICON hIconSm { nullptr };
};
using WNDCLASSEX = WNDCLASSEXA;
using LPWNDCLASSEX = WNDCLASSEX*;

// The arguments of CreateWindowEx in reverse order, from its last (`param`) to its first
// (`exStyle`). Height therefore comes before width and y before x, so name the fields when filling
// it in, as a positional list is easily swapped without a compiler error.
struct CREATESTRUCTA {
    LPVOID lpCreateParams { nullptr };
    HINSTANCE hInstance { nullptr };
    HMENU hMenu { nullptr };
    HWND hwndParent { nullptr };
    int cy { 0 };
    int cx { 0 };
    int y { 0 };
    int x { 0 };
    LONG style { 0 };
    LPCSTR lpszName { nullptr };
    LPCSTR lpszClass { nullptr };
    DWORD dwExStyle { 0 };
};
using CREATESTRUCT = CREATESTRUCTA;
using LPCREATESTRUCT = CREATESTRUCT*;

// A message posted with PostThreadMessage has a null hwnd. DispatchMessage has no window to give
// it to, so a message loop must handle such messages itself before dispatching.
struct MSG {
    HWND hwnd { nullptr };
    UINT message { 0 };
    WPARAM wParam { 0 };
    LPARAM lParam { 0 };
    DWORD time { 0 };
    POINT pt {};
};
using LPMSG = MSG*;
using PMSG = MSG*;

// The exclusive or of the two fields gives the bits that change: 0x10000000 to 0x18000000 yields
// 0x08000000, which is WS_DISABLED.
struct STYLESTRUCT {
    DWORD styleOld { 0 };
    DWORD styleNew { 0 };
};
using LPSTYLESTRUCT = STYLESTRUCT*;

// ---- Classes ----
ATOM RegisterClass(const WNDCLASS* wc);
ATOM RegisterClassEx(const WNDCLASSEX* wc);
// `className` is a name or MAKEINTATOM(atom).
BOOL UnregisterClass(LPCSTR className, HINSTANCE instance);
BOOL GetClassInfo(HINSTANCE instance, LPCSTR className, LPWNDCLASS wc);
BOOL GetClassInfoEx(HINSTANCE instance, LPCSTR className, LPWNDCLASSEX wc);
int GetClassName(HWND hwnd, LPSTR name, int maxCount);

// The named indexes are negative so that they cannot meet the byte offsets, from 0 up, of a
// class's own extra bytes. They are a separate set from the GWL ones: -16 is GCLP_HMODULE here but
// GWL_STYLE for a window, so an index handed to the wrong family of functions still compiles.
#define GCLP_MENUNAME (-8)
#define GCLP_HBRBACKGROUND (-10)
#define GCLP_HCURSOR (-12)
#define GCLP_HICON (-14)
#define GCLP_HMODULE (-16)
#define GCL_CBWNDEXTRA (-18)
#define GCL_CBCLSEXTRA (-20)
#define GCLP_WNDPROC (-24)
#define GCL_STYLE (-26)
#define GCW_ATOM (-32)
#define GCLP_HICONSM (-34)
#define GCL_HBRBACKGROUND GCLP_HBRBACKGROUND
#define GCL_HCURSOR GCLP_HCURSOR
#define GCL_HICON GCLP_HICON
DWORD GetClassLong(HWND hwnd, int index);
DWORD SetClassLong(HWND hwnd, int index, LONG value);
// Use the Ptr forms for handles and procedures. The DWORD of GetClassLong has 32 bits and would
// cut a 64-bit pointer in half; the GCL and GCLP names of one value are the same number, so the
// index does not warn of it.
ULONG_PTR GetClassLongPtr(HWND hwnd, int index);
ULONG_PTR SetClassLongPtr(HWND hwnd, int index, LONG_PTR value);

// ---- Windows ----
HWND CreateWindowEx(DWORD exStyle, LPCSTR className, LPCSTR windowName, DWORD style, int x, int y, int width,
                    int height, HWND parent, HMENU menu, HINSTANCE instance, LPVOID param);
// Passes 0 as the extended style; a window that needs a WS_EX_ style from the start must go
// through CreateWindowEx. For a WS_CHILD window `menu` carries the control's id, cast to HMENU,
// which GetDlgItem later searches for.
inline HWND CreateWindow(LPCSTR className, LPCSTR windowName, DWORD style, int x, int y, int width, int height,
                         HWND parent, HMENU menu, HINSTANCE instance, LPVOID param)
{
    return CreateWindowEx(0, className, windowName, style, x, y, width, height, parent, menu, instance, param);
}
BOOL DestroyWindow(HWND hwnd);
BOOL IsWindow(HWND hwnd);
HWND GetDesktopWindow();
// The thread id is the kernel's id of the thread (as GetCurrentThreadId answers).
DWORD GetWindowThreadProcessId(HWND hwnd, LPDWORD processId);

#define GWLP_WNDPROC (-4)
#define GWLP_HINSTANCE (-6)
#define GWLP_HWNDPARENT (-8)
#define GWLP_ID (-12)
#define GWL_STYLE (-16)
#define GWL_EXSTYLE (-20)
#define GWLP_USERDATA (-21)
#define GWL_WNDPROC GWLP_WNDPROC
#define GWL_HINSTANCE GWLP_HINSTANCE
#define GWL_HWNDPARENT GWLP_HWNDPARENT
#define GWL_ID GWLP_ID
#define GWL_USERDATA GWLP_USERDATA
// Dialog window extra bytes (the dialog manager keeps these in its windows).
#define DWLP_MSGRESULT 0
// Offsets into the extra bytes, built from the sizes of what lies before them. With 8-byte results
// and pointers the result is at 0, the procedure at 8, the user value at 16, and DLGWINDOWEXTRA is
// 24; with 4-byte ones they are 0, 4, 8 and 12. The casts keep them int, as the index parameters
// are.
#define DWLP_DLGPROC (DWLP_MSGRESULT + static_cast<int>(sizeof(LRESULT)))
#define DWLP_USER (DWLP_DLGPROC + static_cast<int>(sizeof(void*)))
#define DWL_MSGRESULT DWLP_MSGRESULT
#define DWL_DLGPROC DWLP_DLGPROC
#define DWL_USER DWLP_USER
// The least cbWndExtra of a window class used for dialogs. A class with extra bytes of its own
// asks for this plus its own size and starts them at this offset, or it overwrites the dialog
// manager's values.
#define DLGWINDOWEXTRA (DWLP_USER + static_cast<int>(sizeof(void*)))
LONG GetWindowLong(HWND hwnd, int index);
LONG SetWindowLong(HWND hwnd, int index, LONG value);
LONG_PTR GetWindowLongPtr(HWND hwnd, int index);
// Answers the value it replaces. For GWLP_WNDPROC keep that answer: the new procedure hands it to
// CallWindowProc for the messages it does not handle. An answer of 0 may be a former value of 0,
// so it does not by itself prove failure.
LONG_PTR SetWindowLongPtr(HWND hwnd, int index, LONG_PTR value);
WORD GetWindowWord(HWND hwnd, int index);
WORD SetWindowWord(HWND hwnd, int index, WORD value);

// Properties: `name` is a string (compared without regard to case) or MAKEINTATOM(atom).
BOOL SetProp(HWND hwnd, LPCSTR name, HANDLE data);
HANDLE GetProp(HWND hwnd, LPCSTR name);
// Answers the data it took off, so that one call both detaches an object from its window and gives
// the caller the pointer to release.
HANDLE RemoveProp(HWND hwnd, LPCSTR name);

// Text is UTF-8, so `maxCount` is the size of the buffer in bytes, the terminating zero included:
// "é" needs 3. A cut by bytes can fall inside a character.
int GetWindowText(HWND hwnd, LPSTR text, int maxCount);
// Leaves out the terminating zero, so a buffer for GetWindowText needs this length plus 1.
int GetWindowTextLength(HWND hwnd);
BOOL SetWindowText(HWND hwnd, LPCSTR text);
// Answers the internal text without sending WM_GETTEXT.
int InternalGetWindowText(HWND hwnd, LPSTR text, int maxCount);

// ---- Window tree ----
#define GW_HWNDFIRST 0
#define GW_HWNDLAST 1
#define GW_HWNDNEXT 2
#define GW_HWNDPREV 3
#define GW_OWNER 4
#define GW_CHILD 5
#define GW_ENABLEDPOPUP 6
HWND GetWindow(HWND hwnd, UINT cmd);
HWND GetTopWindow(HWND hwnd);
// Passes `cmd` through unchecked, so besides GW_HWNDNEXT and GW_HWNDPREV the other GW_ values work
// here too and do what they do in GetWindow.
inline HWND GetNextWindow(HWND hwnd, UINT cmd) { return GetWindow(hwnd, cmd); }
// The parent of a child window, the owner of a popup, else NULL.
HWND GetParent(HWND hwnd);
HWND SetParent(HWND child, HWND newParent);
// Unlike GetParent, GA_PARENT does not answer an owner. GA_ROOT climbs parents to the top-level
// window; GA_ROOTOWNER climbs owners as well, so from a control in an owned dialog it reaches the
// main window, where GA_ROOT stops at the dialog.
#define GA_PARENT 1
#define GA_ROOT 2
#define GA_ROOTOWNER 3
HWND GetAncestor(HWND hwnd, UINT flags);
BOOL IsChild(HWND parent, HWND hwnd);
HWND GetLastActivePopup(HWND hwnd);
// The callback answers TRUE to go on and FALSE to stop. `param` reaches it unchanged, which is how
// a plain function pointer gets at the caller's state.
BOOL EnumWindows(WNDENUMPROC proc, LPARAM param);
BOOL EnumChildWindows(HWND parent, WNDENUMPROC proc, LPARAM param);
BOOL EnumThreadWindows(DWORD threadId, WNDENUMPROC proc, LPARAM param);
HWND FindWindow(LPCSTR className, LPCSTR windowName);
HWND FindWindowEx(HWND parent, HWND childAfter, LPCSTR className, LPCSTR windowName);

HWND GetDlgItem(HWND dialog, int id);
int GetDlgCtrlID(HWND hwnd);
LRESULT SendDlgItemMessage(HWND dialog, int id, UINT msg, WPARAM wParam, LPARAM lParam);
BOOL SetDlgItemText(HWND dialog, int id, LPCSTR text);
UINT GetDlgItemText(HWND dialog, int id, LPSTR text, int maxCount);
BOOL SetDlgItemInt(HWND dialog, int id, UINT value, BOOL isSigned);
// A result of 0 is ambiguous, so look at `translated` to tell the number 0 from text that is no
// number. With `isSigned` a negative value comes back in the UINT: -5 arrives as 4294967291 and
// must be cast to int.
UINT GetDlgItemInt(HWND dialog, int id, BOOL* translated, BOOL isSigned);

// Also asks the ancestors: a child with WS_VISIBLE inside a hidden parent is not visible. To learn
// the window's own bit, read GWL_STYLE.
BOOL IsWindowVisible(HWND hwnd);
BOOL IsWindowEnabled(HWND hwnd);
BOOL IsIconic(HWND hwnd);
BOOL IsZoomed(HWND hwnd);

// ---- Window procedures ----
LRESULT DefWindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
LRESULT CallWindowProc(WNDPROC proc, HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);

// ---- Messages ----
LRESULT SendMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
#define SMTO_NORMAL 0x0000
#define SMTO_BLOCK 0x0001
#define SMTO_ABORTIFHUNG 0x0002
#define SMTO_NOTIMEOUTIFNOTHUNG 0x0008
#define SMTO_ERRORONEXIT 0x0020
// Answers 0 with ERROR_TIMEOUT when the receiver did not answer in time (its
// answer is then dropped), or ERROR_INVALID_WINDOW_HANDLE.
LRESULT SendMessageTimeout(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, UINT flags, UINT timeoutMs,
                           PDWORD_PTR result);
BOOL SendNotifyMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
// Returns before the message is handled, so anything wParam or lParam points to must outlive the
// call; a pointer to a local variable works with SendMessage but not here.
BOOL PostMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
BOOL PostThreadMessage(DWORD threadId, UINT msg, WPARAM wParam, LPARAM lParam);
// Ends the thread's message loop by way of WM_QUIT, for which GetMessage answers 0; the exit code
// is that message's wParam.
void PostQuitMessage(int exitCode);
BOOL InSendMessage();
#define ISMEX_NOSEND 0x00000000
#define ISMEX_SEND 0x00000001
#define ISMEX_NOTIFY 0x00000002
#define ISMEX_CALLBACK 0x00000004
#define ISMEX_REPLIED 0x00000008
// The flags combine. The sender is still blocked when `(flags & (ISMEX_REPLIED | ISMEX_SEND)) ==
// ISMEX_SEND`: after ReplyMessage the value is 0x9 and the test fails, though the message was a
// sent one.
DWORD InSendMessageEx(LPVOID reserved);
// Answers the sender of the message being handled now; it stops waiting.
BOOL ReplyMessage(LRESULT result);

#define PM_NOREMOVE 0x0000
#define PM_REMOVE 0x0001
#define PM_NOYIELD 0x0002
// GetMessage answers 0 for WM_QUIT, -1 for an invalid window filter.
BOOL GetMessage(LPMSG msg, HWND hwnd, UINT filterMin, UINT filterMax);
// Answers whether there was a message, so WM_QUIT gives TRUE here where GetMessage gives 0. A loop
// built on this has to compare msg->message with WM_QUIT itself, or it runs on after the quit.
BOOL PeekMessage(LPMSG msg, HWND hwnd, UINT filterMin, UINT filterMax, UINT removeFlags);
LRESULT DispatchMessage(const MSG* msg);
// Posts WM_CHAR/WM_SYSCHAR for a key message that makes a character.
BOOL TranslateMessage(const MSG* msg);
BOOL WaitMessage();
// A 32-bit count of milliseconds that wraps. Compare two times by unsigned subtraction: 0x00000010
// - 0xFFFFFFF0 is 0x20, the 32 ms that passed, whereas `<` would put them in the wrong order.
DWORD GetMessageTime();
// Packs x in the low word and y in the high word. Take them out as signed 16-bit values: on a
// monitor left of the primary one x may be 0xFFF6, which is -10 and not 65526.
DWORD GetMessagePos();
LPARAM GetMessageExtraInfo();

#define QS_KEY 0x0001
#define QS_MOUSEMOVE 0x0002
#define QS_MOUSEBUTTON 0x0004
#define QS_POSTMESSAGE 0x0008
#define QS_TIMER 0x0010
#define QS_PAINT 0x0020
#define QS_SENDMESSAGE 0x0040
#define QS_HOTKEY 0x0080
#define QS_ALLPOSTMESSAGE 0x0100
#define QS_RAWINPUT 0x0400
#define QS_MOUSE (QS_MOUSEMOVE | QS_MOUSEBUTTON)
#define QS_INPUT (QS_MOUSE | QS_KEY | QS_RAWINPUT)
// Comes to 0x4BF; QS_ALLINPUT below adds QS_SENDMESSAGE (0x40) and is 0x4FF. A thread that waits
// with the smaller mask does not ask to be woken for messages sent from other threads, whose
// senders are blocked meanwhile.
#define QS_ALLEVENTS (QS_INPUT | QS_POSTMESSAGE | QS_TIMER | QS_PAINT | QS_HOTKEY)
#define QS_ALLINPUT (QS_INPUT | QS_POSTMESSAGE | QS_TIMER | QS_PAINT | QS_HOTKEY | QS_SENDMESSAGE)
// High word: kinds of message now in the queue; low word: kinds added since the last call.
DWORD GetQueueStatus(UINT flags);
BOOL GetInputState();

// Same number for the same name (without regard to case) in every process of the
// user, in 0xC000..0xFFFF.
UINT RegisterWindowMessage(LPCSTR name);

// ---- Timers ----
#define USER_TIMER_MINIMUM 0x0000000A
#define USER_TIMER_MAXIMUM 0x7FFFFFFF
// Setting a timer with the same window and id replaces the one there. With a null hwnd the id
// passed in is not used as the new timer's name: keep the answer, since KillTimer needs it.
UINT_PTR SetTimer(HWND hwnd, UINT_PTR id, UINT elapseMs, TIMERPROC proc);
BOOL KillTimer(HWND hwnd, UINT_PTR id);

// ---- Hooks ----
#define WH_MSGFILTER (-1)
#define WH_KEYBOARD 2
#define WH_GETMESSAGE 3
#define WH_CALLWNDPROC 4
#define WH_CBT 5
#define WH_MOUSE 7
#define WH_CALLWNDPROCRET 12
#define HC_ACTION 0
#define HC_GETNEXT 1
#define HC_SKIP 2
#define HC_NOREMOVE 3
// The arguments of SendMessage in reverse order. CWPRETSTRUCT puts lResult in front of the same
// fields, so the two are not interchangeable: reading one through a pointer to the other takes the
// result for lParam.
struct CWPSTRUCT {
    LPARAM lParam { 0 };
    WPARAM wParam { 0 };
    UINT message { 0 };
    HWND hwnd { nullptr };
};
using LPCWPSTRUCT = CWPSTRUCT*;
struct CWPRETSTRUCT {
    LRESULT lResult { 0 };
    LPARAM lParam { 0 };
    WPARAM wParam { 0 };
    UINT message { 0 };
    HWND hwnd { nullptr };
};
struct MOUSEHOOKSTRUCT {
    POINT pt {};
    HWND hwnd { nullptr };
    UINT wHitTestCode { 0 };
    ULONG_PTR dwExtraInfo { 0 };
};
using LPMOUSEHOOKSTRUCT = MOUSEHOOKSTRUCT*;
// Derived from the plain structure, so a hook that knows just MOUSEHOOKSTRUCT can read the same
// pointer. For a wheel message the high word of mouseData is the signed wheel movement.
struct MOUSEHOOKSTRUCTEX : MOUSEHOOKSTRUCT {
    DWORD mouseData { 0 };
};
// Thread hooks only: `threadId` 0 (every thread) installs the hook on the
// calling thread, which is where the program's global hooks observe input.
HHOOK SetWindowsHookEx(int idHook, HOOKPROC proc, HINSTANCE module, DWORD threadId);
BOOL UnhookWindowsHookEx(HHOOK hook);
// A hook procedure hands on what it does not consume and returns this answer as its own; a
// negative `code` must be passed on without being handled. Skipping the call cuts off the hooks
// installed earlier.
LRESULT CallNextHookEx(HHOOK hook, int code, WPARAM wParam, LPARAM lParam);

// Computer-based training hook codes the class library uses to attach its
// objects to windows as they are created.
#define HCBT_MOVESIZE 0
#define HCBT_MINMAX 1
#define HCBT_QS 2
#define HCBT_CREATEWND 3
#define HCBT_DESTROYWND 4
#define HCBT_ACTIVATE 5
#define HCBT_CLICKSKIPPED 6
#define HCBT_KEYSKIPPED 7
#define HCBT_SYSCOMMAND 8
#define HCBT_SETFOCUS 9
// What lParam points to for HCBT_CREATEWND. `lpcs` is not const, so a hook can change the position
// and size before the window exists; a nonzero answer from the hook stops the creation.
struct CBT_CREATEWNDA {
    CREATESTRUCTA* lpcs { nullptr };
    HWND hwndInsertAfter { nullptr };
};
using CBT_CREATEWND = CBT_CREATEWNDA;
using LPCBT_CREATEWND = CBT_CREATEWND*;

// ---- Geometry and visibility ----
#define SWP_NOSIZE 0x0001
#define SWP_NOMOVE 0x0002
#define SWP_NOZORDER 0x0004
#define SWP_NOREDRAW 0x0008
#define SWP_NOACTIVATE 0x0010
#define SWP_FRAMECHANGED 0x0020
#define SWP_SHOWWINDOW 0x0040
#define SWP_HIDEWINDOW 0x0080
#define SWP_NOCOPYBITS 0x0100
#define SWP_NOOWNERZORDER 0x0200
#define SWP_NOSENDCHANGING 0x0400
#define SWP_DRAWFRAME SWP_FRAMECHANGED
#define SWP_NOREPOSITION SWP_NOOWNERZORDER
#define SWP_DEFERERASE 0x2000
#define SWP_ASYNCWINDOWPOS 0x4000
#define SWP_STATECHANGED 0x8000

// cx and cy are a width and a height, not a right and bottom edge. Read `flags` first: with
// SWP_NOMOVE x and y carry no request, and with SWP_NOSIZE neither do cx and cy.
struct WINDOWPOS {
    HWND hwnd { nullptr };
    HWND hwndInsertAfter { nullptr };
    int x { 0 };
    int y { 0 };
    int cx { 0 };
    int cy { 0 };
    UINT flags { 0 };
};
using LPWINDOWPOS = WINDOWPOS*;
using PWINDOWPOS = WINDOWPOS*;

struct NCCALCSIZE_PARAMS {
    // For WM_NCCALCSIZE with wParam TRUE, the first rectangle comes in as the new window rectangle
    // and goes out as the new client one. It is the first member, so its address is also the
    // structure's, and a handler can treat lParam as a RECT* whether wParam is TRUE or FALSE.
    RECT rgrc[3] {};
    PWINDOWPOS lppos { nullptr };
};
using LPNCCALCSIZE_PARAMS = NCCALCSIZE_PARAMS*;

struct MINMAXINFO {
    POINT ptReserved {};
    POINT ptMaxSize {};
    POINT ptMaxPosition {};
    POINT ptMinTrackSize {};
    POINT ptMaxTrackSize {};
};
using LPMINMAXINFO = MINMAXINFO*;

struct WINDOWPLACEMENT {
    UINT length { sizeof(WINDOWPLACEMENT) };
    UINT flags { 0 };
    UINT showCmd { 0 };
    POINT ptMinPosition {};
    POINT ptMaxPosition {};
    RECT rcNormalPosition {};
};
using LPWINDOWPLACEMENT = WINDOWPLACEMENT*;
#define WPF_SETMINPOSITION 0x0001
#define WPF_RESTORETOMAXIMIZED 0x0002

// Numbers to compare for equality, not bits to combine: SW_SHOWMAXIMIZED (3) would otherwise look
// like SW_SHOWNORMAL | SW_SHOWMINIMIZED.
#define SW_HIDE 0
#define SW_SHOWNORMAL 1
#define SW_NORMAL 1
#define SW_SHOWMINIMIZED 2
#define SW_SHOWMAXIMIZED 3
#define SW_MAXIMIZE 3
#define SW_SHOWNOACTIVATE 4
#define SW_SHOW 5
#define SW_MINIMIZE 6
#define SW_SHOWMINNOACTIVE 7
#define SW_SHOWNA 8
#define SW_RESTORE 9
#define SW_SHOWDEFAULT 10
#define SW_FORCEMINIMIZE 11

// Answers whether the window was visible before.
BOOL ShowWindow(HWND hwnd, int cmdShow);
BOOL SetWindowPos(HWND hwnd, HWND insertAfter, int x, int y, int cx, int cy, UINT flags);
BOOL MoveWindow(HWND hwnd, int x, int y, int width, int height, BOOL repaint);
BOOL BringWindowToTop(HWND hwnd);
using HDWP = struct HDWP__*;
// `numWindows` is a starting size, not a limit. DeferWindowPos may answer a different handle, so
// store each answer and use it for the next call and for EndDeferWindowPos; a null answer means
// the batch is lost and must not be ended.
HDWP BeginDeferWindowPos(int numWindows);
HDWP DeferWindowPos(HDWP info, HWND hwnd, HWND insertAfter, int x, int y, int cx, int cy, UINT flags);
BOOL EndDeferWindowPos(HDWP info);
BOOL GetWindowPlacement(HWND hwnd, WINDOWPLACEMENT* placement);
BOOL SetWindowPlacement(HWND hwnd, const WINDOWPLACEMENT* placement);

BOOL GetWindowRect(HWND hwnd, LPRECT rect);
BOOL GetClientRect(HWND hwnd, LPRECT rect);
BOOL ClientToScreen(HWND hwnd, LPPOINT point);
BOOL ScreenToClient(HWND hwnd, LPPOINT point);
// Answers the horizontal offset in the low word and the vertical in the high word.
int MapWindowPoints(HWND from, HWND to, LPPOINT points, UINT count);
BOOL AdjustWindowRect(LPRECT rect, DWORD style, BOOL menu);
BOOL AdjustWindowRectEx(LPRECT rect, DWORD style, BOOL menu, DWORD exStyle);

HWND WindowFromPoint(POINT point);
#define CWP_ALL 0x0000
#define CWP_SKIPINVISIBLE 0x0001
#define CWP_SKIPDISABLED 0x0002
#define CWP_SKIPTRANSPARENT 0x0004
// `point` is in the parent's client coordinates, while WindowFromPoint takes screen coordinates;
// convert with ScreenToClient when going from one to the other.
HWND ChildWindowFromPoint(HWND parent, POINT point);
HWND ChildWindowFromPointEx(HWND parent, POINT point, UINT flags);
HWND RealChildWindowFromPoint(HWND parent, POINT point);

// Answers whether the window was disabled before.
BOOL EnableWindow(HWND hwnd, BOOL enable);

#define SM_CXSCREEN 0
#define SM_CYSCREEN 1
#define SM_CXVSCROLL 2
#define SM_CYHSCROLL 3
#define SM_CYCAPTION 4
#define SM_CXBORDER 5
#define SM_CYBORDER 6
#define SM_CXDLGFRAME 7
#define SM_CYDLGFRAME 8
#define SM_CYVTHUMB 9
#define SM_CXHTHUMB 10
#define SM_CXICON 11
#define SM_CYICON 12
#define SM_CXCURSOR 13
#define SM_CYCURSOR 14
#define SM_CYMENU 15
#define SM_CXFULLSCREEN 16
#define SM_CYFULLSCREEN 17
#define SM_MOUSEPRESENT 19
#define SM_CYVSCROLL 20
#define SM_CXHSCROLL 21
#define SM_SWAPBUTTON 23
#define SM_CXMIN 28
#define SM_CYMIN 29
#define SM_CXSIZE 30
#define SM_CYSIZE 31
#define SM_CXFRAME 32
#define SM_CYFRAME 33
#define SM_CXMINTRACK 34
#define SM_CYMINTRACK 35
#define SM_CXDOUBLECLK 36
#define SM_CYDOUBLECLK 37
#define SM_CXICONSPACING 38
#define SM_CYICONSPACING 39
#define SM_CXEDGE 45
#define SM_CYEDGE 46
#define SM_CXSMICON 49
#define SM_CYSMICON 50
#define SM_CYSMCAPTION 51
#define SM_CXSMSIZE 52
#define SM_CYSMSIZE 53
#define SM_CXMENUSIZE 54
#define SM_CYMENUSIZE 55
#define SM_CXMINIMIZED 57
#define SM_CYMINIMIZED 58
#define SM_CXMAXTRACK 59
#define SM_CYMAXTRACK 60
#define SM_CXMAXIMIZED 61
#define SM_CYMAXIMIZED 62
#define SM_CXDRAG 68
#define SM_CYDRAG 69
#define SM_CXMENUCHECK 71
#define SM_CYMENUCHECK 72
#define SM_MOUSEWHEELPRESENT 75
// The virtual screen spans the monitors together and its origin may be negative, so its right edge
// is SM_XVIRTUALSCREEN + SM_CXVIRTUALSCREEN: from -1920 with a width of 3840 it is 1920.
#define SM_XVIRTUALSCREEN 76
#define SM_YVIRTUALSCREEN 77
#define SM_CXVIRTUALSCREEN 78
#define SM_CYVIRTUALSCREEN 79
#define SM_CMONITORS 80
#define SM_CXFOCUSBORDER 83
#define SM_CYFOCUSBORDER 84
#define SM_CXFIXEDFRAME SM_CXDLGFRAME
#define SM_CYFIXEDFRAME SM_CYDLGFRAME
#define SM_CXSIZEFRAME SM_CXFRAME
#define SM_CYSIZEFRAME SM_CYFRAME
int GetSystemMetrics(int index);

// ---- Painting ----
struct PAINTSTRUCT {
    HDC hdc { nullptr };
    BOOL fErase { FALSE };
    RECT rcPaint {};
    BOOL fRestore { FALSE };
    BOOL fIncUpdate { FALSE };
    BYTE rgbReserved[32] {};
};
using LPPAINTSTRUCT = PAINTSTRUCT*;

#define RDW_INVALIDATE 0x0001
#define RDW_INTERNALPAINT 0x0002
#define RDW_ERASE 0x0004
#define RDW_VALIDATE 0x0008
#define RDW_NOINTERNALPAINT 0x0010
#define RDW_NOERASE 0x0020
#define RDW_NOCHILDREN 0x0040
#define RDW_ALLCHILDREN 0x0080
#define RDW_UPDATENOW 0x0100
#define RDW_ERASENOW 0x0200
#define RDW_FRAME 0x0400
#define RDW_NOFRAME 0x0800

// `rect` in client coordinates; null: the whole client area. hwnd null: every window.
BOOL InvalidateRect(HWND hwnd, const RECT* rect, BOOL erase);
BOOL ValidateRect(HWND hwnd, const RECT* rect);
// Answers whether the update region is not empty; `rect` gets its bounds.
BOOL GetUpdateRect(HWND hwnd, LPRECT rect, BOOL erase);
BOOL UpdateWindow(HWND hwnd);
BOOL RedrawWindow(HWND hwnd, const RECT* rect, HRGN region, UINT flags);

// ---- Focus and activation ----
HWND SetFocus(HWND hwnd);
HWND GetFocus();
HWND SetActiveWindow(HWND hwnd);
HWND GetActiveWindow();
BOOL SetForegroundWindow(HWND hwnd);
BOOL AttachThreadInput(DWORD idAttach, DWORD idAttachTo, BOOL attach);
HWND GetForegroundWindow();
HWND SetCapture(HWND hwnd);
BOOL ReleaseCapture();
HWND GetCapture();

// ---- Keyboard ----
// High bit set while the key is down (as of the message being handled); low
// bit toggled by each press (Caps Lock, Num Lock).
SHORT GetKeyState(int virtualKey);
SHORT GetAsyncKeyState(int virtualKey);
BOOL GetKeyboardState(PBYTE keyState);
BOOL InvalidateRgn(HWND hwnd, HRGN region, BOOL erase);
BOOL ValidateRgn(HWND hwnd, HRGN region);
// Copies the update region (client coordinates) into `region`; answers its kind.
int GetUpdateRgn(HWND hwnd, HRGN region, BOOL erase);
// Pair with EndPaint, passing the same structure. BeginPaint also validates the update region; a
// WM_PAINT handler that skips it leaves the region invalid and keeps being sent the message.
HDC BeginPaint(HWND hwnd, LPPAINTSTRUCT paint);
BOOL EndPaint(HWND hwnd, const PAINTSTRUCT* paint);
// Window DCs paint into the window's top-level backing image: the client DC
// (GetDC) clipped to the window's visible client area, the window DC
// (GetWindowDC) to its visible window area. hwnd null: the screen.
HDC GetDC(HWND hwnd);
HDC GetWindowDC(HWND hwnd);
#define DCX_WINDOW 0x00000001L
#define DCX_CACHE 0x00000002L
#define DCX_NORESETATTRS 0x00000004L
#define DCX_CLIPCHILDREN 0x00000008L
#define DCX_CLIPSIBLINGS 0x00000010L
#define DCX_PARENTCLIP 0x00000020L
#define DCX_EXCLUDERGN 0x00000040L
#define DCX_INTERSECTRGN 0x00000080L
#define DCX_EXCLUDEUPDATE 0x00000100L
#define DCX_INTERSECTUPDATE 0x00000200L
#define DCX_LOCKWINDOWUPDATE 0x00000400L
#define DCX_VALIDATE 0x00200000L
// `clip` is in screen coordinates (as WM_NCPAINT's region).
HDC GetDCEx(HWND hwnd, HRGN clip, DWORD flags);
int ReleaseDC(HWND hwnd, HDC dc);
HWND WindowFromDC(HDC dc);
BOOL LockWindowUpdate(HWND hwnd);

// These belong to ScrollWindowEx and are bits, despite the prefix they share with ShowWindow's
// commands: SW_INVALIDATE and SW_SHOWMINIMIZED are both 2.
#define SW_SCROLLCHILDREN 0x0001
#define SW_INVALIDATE 0x0002
#define SW_ERASE 0x0004
#define SW_SMOOTHSCROLL 0x0010
// Moves the pixels of the client area (of `scroll`, null: all of it, within
// `clip`) by dx, dy in the backing image and invalidates what was uncovered.
int ScrollWindowEx(HWND hwnd, int dx, int dy, const RECT* scroll, const RECT* clip, HRGN update, LPRECT updateRect,
                   UINT flags);
BOOL ScrollWindow(HWND hwnd, int dx, int dy, const RECT* scroll, const RECT* clip);
UINT GetDoubleClickTime();
BOOL GetCursorPos(LPPOINT point);
BOOL SetCursorPos(int x, int y);

// ---- Monitors and system parameters ----
#define MONITOR_DEFAULTTONULL 0x00000000
#define MONITOR_DEFAULTTOPRIMARY 0x00000001
#define MONITOR_DEFAULTTONEAREST 0x00000002
#define MONITORINFOF_PRIMARY 0x00000001
#define CCHDEVICENAME 32
struct MONITORINFO {
    DWORD cbSize { sizeof(MONITORINFO) };
    RECT rcMonitor {};
    RECT rcWork {};
    DWORD dwFlags { 0 };
};
using LPMONITORINFO = MONITORINFO*;
struct MONITORINFOEX : MONITORINFO {
    // Replaces the size set by the base's initializer with the larger one. cbSize is how
    // GetMonitorInfo, which takes a pointer to the base, can tell that there is room for szDevice
    // after it.
    MONITORINFOEX() { cbSize = sizeof(MONITORINFOEX); }
    CHAR szDevice[CCHDEVICENAME] {};
};
using MONITORENUMPROC = BOOL(CALLBACK*)(HMONITOR, HDC, LPRECT, LPARAM);
HMONITOR MonitorFromPoint(POINT pt, DWORD flags);
HMONITOR MonitorFromRect(LPCRECT rect, DWORD flags);
HMONITOR MonitorFromWindow(HWND hwnd, DWORD flags);
BOOL GetMonitorInfo(HMONITOR monitor, LPMONITORINFO info);
BOOL EnumDisplayMonitors(HDC dc, LPCRECT clip, MONITORENUMPROC proc, LPARAM data);

#define SPI_GETNONCLIENTMETRICS 0x0029
#define SPI_GETWORKAREA 0x0030
#define SPI_GETHIGHCONTRAST 0x0042
#define SPI_GETSCREENSAVEACTIVE 0x0010
#define SPI_GETFONTSMOOTHING 0x004A
#define SPI_GETDRAGFULLWINDOWS 0x0026
#define SPI_GETWHEELSCROLLLINES 0x0068
#define SPI_GETKEYBOARDCUES 0x100A
#define SPIF_UPDATEINIFILE 0x0001
#define SPIF_SENDCHANGE 0x0002
struct NONCLIENTMETRICSA {
    UINT cbSize { sizeof(NONCLIENTMETRICSA) };
    int iBorderWidth { 0 };
    int iScrollWidth { 0 };
    int iScrollHeight { 0 };
    int iCaptionWidth { 0 };
    int iCaptionHeight { 0 };
    LOGFONTA lfCaptionFont {};
    int iSmCaptionWidth { 0 };
    int iSmCaptionHeight { 0 };
    LOGFONTA lfSmCaptionFont {};
    int iMenuWidth { 0 };
    int iMenuHeight { 0 };
    LOGFONTA lfMenuFont {};
    LOGFONTA lfStatusFont {};
    LOGFONTA lfMessageFont {};
};
using NONCLIENTMETRICS = NONCLIENTMETRICSA;
#define HCF_HIGHCONTRASTON 0x00000001
struct HIGHCONTRASTA {
    UINT cbSize { sizeof(HIGHCONTRASTA) };
    DWORD dwFlags { 0 };
    LPSTR lpszDefaultScheme { nullptr };
};
using HIGHCONTRAST = HIGHCONTRASTA;
// The type behind `data` depends on `action`: a RECT for SPI_GETWORKAREA, a NONCLIENTMETRICS with
// cbSize set for SPI_GETNONCLIENTMETRICS. The compiler cannot check the match through a PVOID.
BOOL SystemParametersInfo(UINT action, UINT param, PVOID data, UINT winIni);

// ---- Waiting for objects and messages ----
#define MWMO_WAITALL 0x0001
#define MWMO_ALERTABLE 0x0002
#define MWMO_INPUTAVAILABLE 0x0004
// Answers WAIT_OBJECT_0 + count when messages of a kind in `wakeMask` arrived
// since the thread last looked at its queue (or, with MWMO_INPUTAVAILABLE,
// are waiting in it), else what the kernel wait answers.
DWORD MsgWaitForMultipleObjects(DWORD count, const HANDLE* handles, BOOL waitAll, DWORD milliseconds, DWORD wakeMask);
// Has no `waitAll` parameter; MWMO_WAITALL in `flags` takes its place. After a PeekMessage that
// left messages in the queue, pass MWMO_INPUTAVAILABLE: those messages no longer count as new, and
// without the flag the wait can sleep while they lie there.
DWORD MsgWaitForMultipleObjectsEx(DWORD count, const HANDLE* handles, DWORD milliseconds, DWORD wakeMask, DWORD flags);
#include "user_clipboard.h"

#include "user_dialog.h"
#include "user_resource.h"
#include "user_menu.h"
