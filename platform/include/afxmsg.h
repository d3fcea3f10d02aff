// Message maps: a table of entries per class that chains to its base class's
// table. Each entry names a message (or a command id range and notification
// code) and a small function that cracks the parameters and calls the
// handler on the object, so handlers take the class library's parameter lists
// (OnSize(UINT, int, int), OnLButtonDown(UINT, CPoint) ...).
//
//   BEGIN_MESSAGE_MAP(CMyWnd, CWnd)
//       ON_WM_PAINT()
//       ON_COMMAND(ID_FILE_SAVE, OnFileSave)
//   END_MESSAGE_MAP()
#pragma once

#include "wintypes.h"

// Builds static tables that turn raw messages and commands into calls of typed member functions.
// BEGIN_MESSAGE_MAP opens a function that holds an entry array, the ON_ macros add entries, and
// END_MESSAGE_MAP closes the array and links it to the base class's table. An entry pairs the
// numbers to match with a captureless lambda. That lambda casts the target to the map's class,
// unpacks the AFX_MSGCALL, stores an answer in `result` where the message has one, and returns
// whether the message was taken. Window messages are told apart by number alone, commands and
// notifications also by code and ID range.
class CCmdTarget;

// One dispatch: a window message with its parameters, or a command (nID,
// nCode, pExtra) routed through OnCmdMsg. `result` is what the window
// procedure answers.
struct AFX_MSGCALL {
    // The kind of dispatch, which also decides which of the other fields mean something and what
    // pExtra points to.
    UINT message { 0 };
    WPARAM wParam { 0 };
    LPARAM lParam { 0 };
    // The command or control ID. Range handlers receive it, since it is their only way to tell
    // which ID of the range was meant.
    UINT nID { 0 };
    // The notification code for commands. ON_WM_CTLCOLOR reuses it for the kind of control being
    // coloured.
    int nCode { 0 };
    // Untyped, so the entry must match the sender: the thunks cast it to CCmdUI* for
    // CN_UPDATE_COMMAND_UI and to AFX_NOTIFY* for WM_NOTIFY.
    void* pExtra { nullptr };
    // Starts at 0, and thunks of handlers without an answer leave it so; for many window messages
    // 0 means "processed".
    LRESULT result { 0 };
};

// Answers TRUE when the handler took the message.
using AFX_THUNK = BOOL (*)(CCmdTarget* target, AFX_MSGCALL& call);

// Field order matters: the macros fill this by position.
struct AFX_MSGMAP_ENTRY {
    // 0 in the closing entry; 0xC000 marks a registered message, whose real number is found
    // through pnRegistered.
    UINT nMessage;
    UINT nCode;
    // First ID of an inclusive range that ends at nLastID. Entries for a single ID hold it twice;
    // window messages and reflected notifications have 0 in both.
    UINT nID;
    UINT nLastID;
    const UINT* pnRegistered; // ON_REGISTERED_MESSAGE: the variable holding the number
    // Null only in the closing entry. A lambda without captures converts to this plain pointer, so
    // the tables need no per-object data.
    AFX_THUNK pfn;
};

struct AFX_MSGMAP {
    // A function and not a pointer to the table, because the base's table is a static local that
    // is set up when its function is first called; linking this way does not depend on the order
    // in which source files are initialised.
    const AFX_MSGMAP* (*pfnGetBaseMap)();
    const AFX_MSGMAP_ENTRY* lpEntries;
};

#define afx_msg

// Two functions are needed: the static one names a class's own table without an object, which is
// how a derived map links to it, and the virtual one finds the table of the object's actual class.
// The macro leaves the access at protected, so members declared after it need their own access
// label.
#define DECLARE_MESSAGE_MAP()                       \
protected:                                          \
    static const AFX_MSGMAP* GetThisMessageMap();   \
    const AFX_MSGMAP* GetMessageMap() const override;

// Leaves the function and the array open, so only ON_ entries may stand between this and
// END_MESSAGE_MAP. ThisClass is what the thunks cast to, and TheBaseClass is used by the closing
// macro. `baseClass` should be the direct base: naming one further up would leave the handlers in
// between out of the chain.
#define BEGIN_MESSAGE_MAP(theClass, baseClass)                                         \
    const AFX_MSGMAP* theClass::GetMessageMap() const { return GetThisMessageMap(); } \
    const AFX_MSGMAP* theClass::GetThisMessageMap()                                    \
    {                                                                                  \
        using ThisClass [[maybe_unused]] = theClass;                                   \
        using TheBaseClass = baseClass;                                                \
        static const AFX_MSGMAP_ENTRY messageEntries[] = {

// The all-zero entry marks the end of the table, which carries no count, and keeps the array valid
// when a map has no entries. `messageMap` is static because callers keep using the pointer after
// the function returns.
#define END_MESSAGE_MAP()                                                            \
    { 0, 0, 0, 0, nullptr, nullptr }                                                 \
    }                                                                                \
    ;                                                                                \
    static const AFX_MSGMAP messageMap = { &TheBaseClass::GetThisMessageMap, &messageEntries[0] }; \
    return &messageMap;                                                              \
    }

// Private messages of the class library.
#define WM_QUERYAFXWNDPROC 0x0360
// The numbers in this block lie below WM_USER (0x0400), so they do not clash with messages that
// programs number from there up.
#define WM_SIZEPARENT 0x0361
#define WM_SETMESSAGESTRING 0x0362
#define WM_IDLEUPDATECMDUI 0x0363
#define WM_INITIALUPDATE 0x0364
#define WM_COMMANDHELP 0x0365
#define WM_HELPHITTEST 0x0366
#define WM_EXITHELPMODE 0x0367
#define WM_RECALCPARENT 0x0368
#define WM_SIZECHILD 0x0369
#define WM_KICKIDLE 0x036A
#define WM_QUERYCENTERWND 0x036B
#define WM_DISABLEMODAL 0x036C
#define WM_FLOATSTATUS 0x036D
#define WM_ACTIVATETOPLEVEL 0x036E
// A child's own map sees the notifications it sent its parent at this offset.
#define WM_REFLECT_BASE 0xBC00
// Stands for every WM_CTLCOLOR* message in reflection entries.
#define WM_CTLCOLOR 0x0019

#ifndef WM_DROPFILES
// Defined only when the window headers have not already done so.
#define WM_DROPFILES 0x0233
#endif
#ifndef WM_DEVICECHANGE
#define WM_DEVICECHANGE 0x0219
#endif

// 0 is also the code of a button click, so ON_BN_CLICKED and ON_COMMAND for the same ID build
// equal entries.
#define CN_COMMAND 0
// Lies outside the 16-bit codes that controls send, so it cannot be mistaken for a notification.
// In the int nCode of AFX_MSGCALL the same value reads as -1.
#define CN_UPDATE_COMMAND_UI (static_cast<UINT>(-1))

// ---- Entry builders ----
// `body` runs with `self` (the object, as ThisClass*) and `c` (the AFX_MSGCALL).
#define LUM_MAP_ENTRY(msg, code, id, lastId, ...)                                         \
    { static_cast<UINT>(msg), static_cast<UINT>(code), static_cast<UINT>(id), static_cast<UINT>(lastId), nullptr, \
      [](CCmdTarget* target_, AFX_MSGCALL& c) -> BOOL {                                   \
          [[maybe_unused]] auto* self = static_cast<ThisClass*>(target_);                \
          __VA_ARGS__                                                                     \
      } },

// For messages that need no code or ID. The body is variadic, so commas in it do not split it into
// further macro arguments; it has to end by returning a BOOL.
#define LUM_WM_ENTRY(msg, ...) LUM_MAP_ENTRY(msg, 0, 0, 0, __VA_ARGS__)

#define LUM_WP(c) ((c).wParam)
#define LUM_LP(c) ((c).lParam)
// Hands the low 32 bits of lParam to CPoint, x in the low word and y in the high word: 0x00140005
// is x 5, y 20.
#define LUM_PT(c) (CPoint(static_cast<DWORD>(LUM_LP(c))))
// May answer a temporary object, so a handler should not store the pointer. CWnd, CDC and CMenu
// have to be fully declared only where a map is written, which is why this header gets by with
// wintypes.h.
#define LUM_HWND(h) (CWnd::FromHandle(reinterpret_cast<HWND>(h)))

// ---- Window messages ----
#define ON_MESSAGE(message, memberFxn) \
    LUM_WM_ENTRY(message, c.result = self->memberFxn(c.wParam, c.lParam); return TRUE;)
// The number of a registered message is known only at run time, so the entry holds the address of
// the variable and not its value. The variable therefore needs static storage. Written out in full
// because LUM_MAP_ENTRY always sets pnRegistered to null.
#define ON_REGISTERED_MESSAGE(messageVariable, memberFxn)                                                 \
    { 0xC000, 0, 0, 0, &(messageVariable), [](CCmdTarget* target_, AFX_MSGCALL& c) -> BOOL {             \
          c.result = static_cast<ThisClass*>(target_)->memberFxn(c.wParam, c.lParam);                      \
          return TRUE;                                                                                    \
      } },
// Drops what the handler returns: a message posted to a thread has no sender waiting for an
// answer.
#define ON_THREAD_MESSAGE(message, memberFxn) \
    LUM_WM_ENTRY(message, self->memberFxn(c.wParam, c.lParam); return TRUE;)
// Unlike ON_THREAD_MESSAGE this stores the handler's return value, so the handler cannot return
// void.
#define ON_REGISTERED_THREAD_MESSAGE(messageVariable, memberFxn) ON_REGISTERED_MESSAGE(messageVariable, memberFxn)

// An answer of -1 from OnCreate makes the creation of the window fail; 0 lets it go on.
#define ON_WM_CREATE() \
    LUM_WM_ENTRY(WM_CREATE, c.result = self->OnCreate(reinterpret_cast<LPCREATESTRUCT>(c.lParam)); return TRUE;)
// The opposite sense of OnCreate: here FALSE, which is 0, stops the creation.
#define ON_WM_NCCREATE() \
    LUM_WM_ENTRY(WM_NCCREATE, c.result = self->OnNcCreate(reinterpret_cast<LPCREATESTRUCT>(c.lParam)); return TRUE;)
#define ON_WM_DESTROY() LUM_WM_ENTRY(WM_DESTROY, self->OnDestroy(); return TRUE;)
#define ON_WM_NCDESTROY() LUM_WM_ENTRY(WM_NCDESTROY, self->OnNcDestroy(); return TRUE;)
#define ON_WM_CLOSE() LUM_WM_ENTRY(WM_CLOSE, self->OnClose(); return TRUE;)
#define ON_WM_PAINT() LUM_WM_ENTRY(WM_PAINT, self->OnPaint(); return TRUE;)
#define ON_WM_NCPAINT() LUM_WM_ENTRY(WM_NCPAINT, self->OnNcPaint(); return TRUE;)
// A nonzero answer says that the background is done; after 0 it still counts as needing to be
// erased.
#define ON_WM_ERASEBKGND() \
    LUM_WM_ENTRY(WM_ERASEBKGND, c.result = self->OnEraseBkgnd(CDC::FromHandle(reinterpret_cast<HDC>(c.wParam))); return TRUE;)
// Width is the low word and height the high word of lParam: 0x01E00280 gives 640 by 480.
#define ON_WM_SIZE() \
    LUM_WM_ENTRY(WM_SIZE, self->OnSize(static_cast<UINT>(c.wParam), static_cast<SHORT>(LOWORD(c.lParam)), static_cast<SHORT>(HIWORD(c.lParam))); return TRUE;)
// The handler may change the drag rectangle in place; TRUE then tells the system that the message
// was processed.
#define ON_WM_SIZING() \
    LUM_WM_ENTRY(WM_SIZING, self->OnSizing(static_cast<UINT>(c.wParam), reinterpret_cast<LPRECT>(c.lParam)); c.result = TRUE; return TRUE;)
// The casts to SHORT keep the sign, which is needed for windows left of or above the origin:
// 0xFFF6 must arrive as -10, not 65526.
#define ON_WM_MOVE() \
    LUM_WM_ENTRY(WM_MOVE, self->OnMove(static_cast<SHORT>(LOWORD(c.lParam)), static_cast<SHORT>(HIWORD(c.lParam))); return TRUE;)
// No answer is stored, since the handler replies by writing into the structure.
// OnWindowPosChanging works the same way.
#define ON_WM_GETMINMAXINFO() \
    LUM_WM_ENTRY(WM_GETMINMAXINFO, self->OnGetMinMaxInfo(reinterpret_cast<MINMAXINFO*>(c.lParam)); return TRUE;)
#define ON_WM_WINDOWPOSCHANGING() \
    LUM_WM_ENTRY(WM_WINDOWPOSCHANGING, self->OnWindowPosChanging(reinterpret_cast<WINDOWPOS*>(c.lParam)); return TRUE;)
// The system's default handling of this message is what sends WM_SIZE and WM_MOVE, so a handler
// that does not call its base class stops both.
#define ON_WM_WINDOWPOSCHANGED() \
    LUM_WM_ENTRY(WM_WINDOWPOSCHANGED, self->OnWindowPosChanged(reinterpret_cast<WINDOWPOS*>(c.lParam)); return TRUE;)
#define ON_WM_SHOWWINDOW() \
    LUM_WM_ENTRY(WM_SHOWWINDOW, self->OnShowWindow(static_cast<BOOL>(c.wParam), static_cast<UINT>(c.lParam)); return TRUE;)
#define ON_WM_ENABLE() LUM_WM_ENTRY(WM_ENABLE, self->OnEnable(static_cast<BOOL>(c.wParam)); return TRUE;)

// wParam holds the key and button flags, and the point is in client coordinates.
#define LUM_MOUSE_ENTRY(msg, fn) \
    LUM_WM_ENTRY(msg, self->fn(static_cast<UINT>(c.wParam), LUM_PT(c)); return TRUE;)
#define ON_WM_LBUTTONDOWN() LUM_MOUSE_ENTRY(WM_LBUTTONDOWN, OnLButtonDown)
#define ON_WM_LBUTTONUP() LUM_MOUSE_ENTRY(WM_LBUTTONUP, OnLButtonUp)
#define ON_WM_LBUTTONDBLCLK() LUM_MOUSE_ENTRY(WM_LBUTTONDBLCLK, OnLButtonDblClk)
#define ON_WM_RBUTTONDOWN() LUM_MOUSE_ENTRY(WM_RBUTTONDOWN, OnRButtonDown)
#define ON_WM_RBUTTONUP() LUM_MOUSE_ENTRY(WM_RBUTTONUP, OnRButtonUp)
#define ON_WM_RBUTTONDBLCLK() LUM_MOUSE_ENTRY(WM_RBUTTONDBLCLK, OnRButtonDblClk)
#define ON_WM_MBUTTONDOWN() LUM_MOUSE_ENTRY(WM_MBUTTONDOWN, OnMButtonDown)
#define ON_WM_MBUTTONUP() LUM_MOUSE_ENTRY(WM_MBUTTONUP, OnMButtonUp)
#define ON_WM_MOUSEMOVE() LUM_MOUSE_ENTRY(WM_MOUSEMOVE, OnMouseMove)
// Comes only after TrackMouseEvent has asked for it, and once per request.
#define ON_WM_MOUSELEAVE() LUM_WM_ENTRY(WM_MOUSELEAVE, self->OnMouseLeave(); return TRUE;)
// The high word is the signed wheel movement: 0xFF88 is -120, one notch towards the user. The
// point is in screen coordinates, unlike that of the button messages.
#define ON_WM_MOUSEWHEEL()                                                                                 \
    LUM_WM_ENTRY(WM_MOUSEWHEEL, c.result = self->OnMouseWheel(static_cast<UINT>(LOWORD(c.wParam)),         \
                                                              static_cast<short>(HIWORD(c.wParam)), LUM_PT(c)); \
                 return TRUE;)
// The low word of lParam is the hit-test code and the high word the mouse message that caused
// this. The answer decides on activation and on whether the click is passed on.
#define ON_WM_MOUSEACTIVATE()                                                                              \
    LUM_WM_ENTRY(WM_MOUSEACTIVATE, c.result = self->OnMouseActivate(LUM_HWND(c.wParam), LOWORD(c.lParam),  \
                                                                    HIWORD(c.lParam)); return TRUE;)
// A TRUE answer ends the processing, so the cursor set by the handler stays.
#define ON_WM_SETCURSOR()                                                                                  \
    LUM_WM_ENTRY(WM_SETCURSOR, c.result = self->OnSetCursor(LUM_HWND(c.wParam), LOWORD(c.lParam),          \
                                                            HIWORD(c.lParam)); return TRUE;)
// The window gaining the capture comes in lParam, not in wParam as for the focus messages.
#define ON_WM_CAPTURECHANGED() \
    LUM_WM_ENTRY(WM_CAPTURECHANGED, self->OnCaptureChanged(LUM_HWND(c.lParam)); return TRUE;)
// lParam is -1 when the menu was requested from the keyboard, so check for that before using the
// point as a position.
#define ON_WM_CONTEXTMENU() \
    LUM_WM_ENTRY(WM_CONTEXTMENU, self->OnContextMenu(LUM_HWND(c.wParam), LUM_PT(c)); return TRUE;)

// Same body as LUM_MOUSE_ENTRY but a different meaning: wParam is a hit-test code and the point is
// in screen coordinates.
#define LUM_NCMOUSE_ENTRY(msg, fn) \
    LUM_WM_ENTRY(msg, self->fn(static_cast<UINT>(c.wParam), LUM_PT(c)); return TRUE;)
#define ON_WM_NCLBUTTONDOWN() LUM_NCMOUSE_ENTRY(WM_NCLBUTTONDOWN, OnNcLButtonDown)
#define ON_WM_NCLBUTTONUP() LUM_NCMOUSE_ENTRY(WM_NCLBUTTONUP, OnNcLButtonUp)
#define ON_WM_NCLBUTTONDBLCLK() LUM_NCMOUSE_ENTRY(WM_NCLBUTTONDBLCLK, OnNcLButtonDblClk)
#define ON_WM_NCRBUTTONDOWN() LUM_NCMOUSE_ENTRY(WM_NCRBUTTONDOWN, OnNcRButtonDown)
#define ON_WM_NCMOUSEMOVE() LUM_NCMOUSE_ENTRY(WM_NCMOUSEMOVE, OnNcMouseMove)
// The point is in screen coordinates; the answer is the hit-test code that later non-client mouse
// messages carry.
#define ON_WM_NCHITTEST() LUM_WM_ENTRY(WM_NCHITTEST, c.result = self->OnNcHitTest(LUM_PT(c)); return TRUE;)
// When the frame is about to turn inactive, an answer of FALSE prevents the change.
#define ON_WM_NCACTIVATE() \
    LUM_WM_ENTRY(WM_NCACTIVATE, c.result = self->OnNcActivate(static_cast<BOOL>(c.wParam)); return TRUE;)
// The handler replies through the structure, and `result` stays 0. When wParam is FALSE, lParam
// really points to a single RECT, so only rgrc[0] may be touched.
#define ON_WM_NCCALCSIZE() \
    LUM_WM_ENTRY(WM_NCCALCSIZE, self->OnNcCalcSize(static_cast<BOOL>(c.wParam), reinterpret_cast<NCCALCSIZE_PARAMS*>(c.lParam)); return TRUE;)

// Splits lParam into the repeat count (low word) and the key flags (high word): 0x40000003 gives 3
// repeats and flags 0x4000.
#define LUM_KEY_ENTRY(msg, fn)                                                                              \
    LUM_WM_ENTRY(msg, self->fn(static_cast<UINT>(c.wParam), LOWORD(c.lParam), HIWORD(c.lParam)); return TRUE;)
#define ON_WM_KEYDOWN() LUM_KEY_ENTRY(WM_KEYDOWN, OnKeyDown)
#define ON_WM_KEYUP() LUM_KEY_ENTRY(WM_KEYUP, OnKeyUp)
#define ON_WM_SYSKEYDOWN() LUM_KEY_ENTRY(WM_SYSKEYDOWN, OnSysKeyDown)
#define ON_WM_SYSKEYUP() LUM_KEY_ENTRY(WM_SYSKEYUP, OnSysKeyUp)
#define ON_WM_CHAR() LUM_KEY_ENTRY(WM_CHAR, OnChar)
#define ON_WM_SYSCHAR() LUM_KEY_ENTRY(WM_SYSCHAR, OnSysChar)
// The answer tells the dialog code which keys the control wants for itself.
#define ON_WM_GETDLGCODE() LUM_WM_ENTRY(WM_GETDLGCODE, c.result = self->OnGetDlgCode(); return TRUE;)

#define ON_WM_TIMER() LUM_WM_ENTRY(WM_TIMER, self->OnTimer(static_cast<UINT_PTR>(c.wParam)); return TRUE;)
// lParam is 0 when the scroll bar is part of the window, and the handler then gets null. The
// position has just 16 bits, so larger ranges must ask the scroll bar for it.
#define ON_WM_HSCROLL()                                                                             \
    LUM_WM_ENTRY(WM_HSCROLL, self->OnHScroll(LOWORD(c.wParam), static_cast<SHORT>(HIWORD(c.wParam)), \
                                             reinterpret_cast<CScrollBar*>(c.lParam ? LUM_HWND(c.lParam) : nullptr)); return TRUE;)
#define ON_WM_VSCROLL()                                                                             \
    LUM_WM_ENTRY(WM_VSCROLL, self->OnVScroll(LOWORD(c.wParam), static_cast<SHORT>(HIWORD(c.wParam)), \
                                             reinterpret_cast<CScrollBar*>(c.lParam ? LUM_HWND(c.lParam) : nullptr)); return TRUE;)
// The argument is the window that loses the focus; for ON_WM_KILLFOCUS it is the one that gains
// it. Either can be null.
#define ON_WM_SETFOCUS() LUM_WM_ENTRY(WM_SETFOCUS, self->OnSetFocus(LUM_HWND(c.wParam)); return TRUE;)
#define ON_WM_KILLFOCUS() LUM_WM_ENTRY(WM_KILLFOCUS, self->OnKillFocus(LUM_HWND(c.wParam)); return TRUE;)
// The low word of wParam is the activation state and the high word tells whether the window is
// minimised; the other window comes in lParam.
#define ON_WM_ACTIVATE()                                                                                    \
    LUM_WM_ENTRY(WM_ACTIVATE, self->OnActivate(LOWORD(c.wParam), LUM_HWND(c.lParam), static_cast<BOOL>(HIWORD(c.wParam))); return TRUE;)
#define ON_WM_ACTIVATEAPP() \
    LUM_WM_ENTRY(WM_ACTIVATEAPP, self->OnActivateApp(static_cast<BOOL>(c.wParam), static_cast<DWORD>(c.lParam)); return TRUE;)
// FALSE asks for the session to go on. OnEndSession later learns through its argument whether it
// really ends.
#define ON_WM_QUERYENDSESSION() LUM_WM_ENTRY(WM_QUERYENDSESSION, c.result = self->OnQueryEndSession(); return TRUE;)
#define ON_WM_ENDSESSION() LUM_WM_ENTRY(WM_ENDSESSION, self->OnEndSession(static_cast<BOOL>(c.wParam)); return TRUE;)
// The system uses the low four bits of wParam itself, so handlers mask with 0xFFF0 before
// comparing: 0xF012 becomes 0xF010, SC_MOVE.
#define ON_WM_SYSCOMMAND() \
    LUM_WM_ENTRY(WM_SYSCOMMAND, self->OnSysCommand(static_cast<UINT>(c.wParam), c.lParam); return TRUE;)
#define ON_WM_MENUCHAR()                                                                                   \
    LUM_WM_ENTRY(WM_MENUCHAR, c.result = self->OnMenuChar(LOWORD(c.wParam), HIWORD(c.wParam),             \
                                                          CMenu::FromHandle(reinterpret_cast<HMENU>(c.lParam))); return TRUE;)
// The low word of lParam is the position of the submenu in its parent, and the high word tells
// whether it is the window menu.
#define ON_WM_INITMENUPOPUP()                                                                              \
    LUM_WM_ENTRY(WM_INITMENUPOPUP, self->OnInitMenuPopup(CMenu::FromHandle(reinterpret_cast<HMENU>(c.wParam)), \
                                                         LOWORD(c.lParam), static_cast<BOOL>(HIWORD(c.lParam))); return TRUE;)
#define ON_WM_CANCELMODE() LUM_WM_ENTRY(WM_CANCELMODE, self->OnCancelMode(); return TRUE;)
// The section name in lParam may be null.
#define ON_WM_SETTINGCHANGE() \
    LUM_WM_ENTRY(WM_SETTINGCHANGE, self->OnSettingChange(static_cast<UINT>(c.wParam), reinterpret_cast<LPCSTR>(c.lParam)); return TRUE;)
#define ON_WM_SYSCOLORCHANGE() LUM_WM_ENTRY(WM_SYSCOLORCHANGE, self->OnSysColorChange(); return TRUE;)
#define ON_WM_STYLECHANGED() \
    LUM_WM_ENTRY(WM_STYLECHANGED, self->OnStyleChanged(static_cast<int>(c.wParam), reinterpret_cast<LPSTYLESTRUCT>(c.lParam)); return TRUE;)
#define ON_WM_PARENTNOTIFY() \
    LUM_WM_ENTRY(WM_PARENTNOTIFY, self->OnParentNotify(static_cast<UINT>(c.wParam), c.lParam); return TRUE;)
// The handler takes over the HDROP and has to release it with DragFinish.
#define ON_WM_DROPFILES() LUM_WM_ENTRY(WM_DROPFILES, self->OnDropFiles(reinterpret_cast<HDROP>(c.wParam)); return TRUE;)
#define ON_WM_DEVICECHANGE() \
    LUM_WM_ENTRY(WM_DEVICECHANGE, c.result = self->OnDeviceChange(static_cast<UINT>(c.wParam), static_cast<DWORD_PTR>(c.lParam)); return TRUE;)
// The handler returns void, so the thunk itself answers TRUE for "processed"; ON_WM_MEASUREITEM
// does the same.
#define ON_WM_DRAWITEM() \
    LUM_WM_ENTRY(WM_DRAWITEM, self->OnDrawItem(static_cast<int>(c.wParam), reinterpret_cast<LPDRAWITEMSTRUCT>(c.lParam)); c.result = TRUE; return TRUE;)
#define ON_WM_MEASUREITEM() \
    LUM_WM_ENTRY(WM_MEASUREITEM, self->OnMeasureItem(static_cast<int>(c.wParam), reinterpret_cast<LPMEASUREITEMSTRUCT>(c.lParam)); c.result = TRUE; return TRUE;)
// Every WM_CTLCOLOR* message; nCtlColor is CTLCOLOR_MSGBOX (0) .. CTLCOLOR_STATIC (6).
#define ON_WM_CTLCOLOR()                                                                                    \
    LUM_WM_ENTRY(WM_CTLCOLOR, c.result = reinterpret_cast<LRESULT>(self->OnCtlColor(                        \
                                  CDC::FromHandle(reinterpret_cast<HDC>(c.wParam)), LUM_HWND(c.lParam),      \
                                  static_cast<UINT>(c.nCode))); return TRUE;)

// ---- Commands and control notifications (routed through OnCmdMsg) ----
#define ON_COMMAND(id, memberFxn) LUM_MAP_ENTRY(WM_COMMAND, CN_COMMAND, id, id, self->memberFxn(); return TRUE;)
// The handler's BOOL decides: FALSE leaves the command untaken, so that the search for a handler
// can go on. With ON_COMMAND it is taken in any case.
#define ON_COMMAND_EX(id, memberFxn) \
    LUM_MAP_ENTRY(WM_COMMAND, CN_COMMAND, id, id, return self->memberFxn(c.nID);)
// Both ends belong to the range: 100 to 104 sends five commands to one handler, which tells them
// apart by the ID it is given.
#define ON_COMMAND_RANGE(id, idLast, memberFxn) \
    LUM_MAP_ENTRY(WM_COMMAND, CN_COMMAND, id, idLast, self->memberFxn(c.nID); return TRUE;)
#define ON_COMMAND_EX_RANGE(id, idLast, memberFxn) \
    LUM_MAP_ENTRY(WM_COMMAND, CN_COMMAND, id, idLast, return self->memberFxn(c.nID);)
// The flag is cleared first, since the same CCmdUI may have passed through an earlier handler that
// set it. A handler that sets it again makes the thunk return FALSE, and the search for another
// handler continues.
#define ON_UPDATE_COMMAND_UI(id, memberFxn)                                               \
    LUM_MAP_ENTRY(WM_COMMAND, CN_UPDATE_COMMAND_UI, id, id,                               \
                  auto* ui_ = static_cast<CCmdUI*>(c.pExtra); ui_->m_bContinueRouting = FALSE; \
                  self->memberFxn(ui_); return !ui_->m_bContinueRouting;)
// The handler gets only the CCmdUI and not c.nID, so it has to read from that object which ID of
// the range is being updated.
#define ON_UPDATE_COMMAND_UI_RANGE(id, idLast, memberFxn)                                 \
    LUM_MAP_ENTRY(WM_COMMAND, CN_UPDATE_COMMAND_UI, id, idLast,                           \
                  auto* ui_ = static_cast<CCmdUI*>(c.pExtra); ui_->m_bContinueRouting = FALSE; \
                  self->memberFxn(ui_); return !ui_->m_bContinueRouting;)
// The handler gets no arguments. The code counts only together with the ID, because different
// kinds of controls use the same numbers.
#define ON_CONTROL(code, id, memberFxn) LUM_MAP_ENTRY(WM_COMMAND, code, id, id, self->memberFxn(); return TRUE;)
#define ON_CONTROL_RANGE(code, id, idLast, memberFxn) \
    LUM_MAP_ENTRY(WM_COMMAND, code, id, idLast, self->memberFxn(c.nID); return TRUE;)

// Codes repeat between kinds of controls: 1 is a new selection in a list box or combo box but a
// double click on a static. Choose the macro that fits the control, as nothing checks it.
#define ON_BN_CLICKED(id, memberFxn) ON_CONTROL(0, id, memberFxn)
// Buttons send this code and the two focus codes reliably only with the BS_NOTIFY style.
#define ON_BN_DOUBLECLICKED(id, memberFxn) ON_CONTROL(5, id, memberFxn)
#define ON_BN_SETFOCUS(id, memberFxn) ON_CONTROL(6, id, memberFxn)
#define ON_BN_KILLFOCUS(id, memberFxn) ON_CONTROL(7, id, memberFxn)
#define ON_EN_SETFOCUS(id, memberFxn) ON_CONTROL(0x0100, id, memberFxn)
#define ON_EN_KILLFOCUS(id, memberFxn) ON_CONTROL(0x0200, id, memberFxn)
#define ON_EN_CHANGE(id, memberFxn) ON_CONTROL(0x0300, id, memberFxn)
// Sent before the changed text is drawn, while EN_CHANGE follows after it. ON_CBN_EDITUPDATE and
// ON_CBN_EDITCHANGE differ in the same way.
#define ON_EN_UPDATE(id, memberFxn) ON_CONTROL(0x0400, id, memberFxn)
#define ON_EN_MAXTEXT(id, memberFxn) ON_CONTROL(0x0501, id, memberFxn)
#define ON_LBN_SELCHANGE(id, memberFxn) ON_CONTROL(1, id, memberFxn)
#define ON_LBN_DBLCLK(id, memberFxn) ON_CONTROL(2, id, memberFxn)
// Arrives before the edit part of the combo box shows the new choice, so read the selected index
// and not the window text.
#define ON_CBN_SELCHANGE(id, memberFxn) ON_CONTROL(1, id, memberFxn)
#define ON_CBN_DBLCLK(id, memberFxn) ON_CONTROL(2, id, memberFxn)
#define ON_CBN_SETFOCUS(id, memberFxn) ON_CONTROL(3, id, memberFxn)
#define ON_CBN_KILLFOCUS(id, memberFxn) ON_CONTROL(4, id, memberFxn)
#define ON_CBN_EDITCHANGE(id, memberFxn) ON_CONTROL(5, id, memberFxn)
#define ON_CBN_EDITUPDATE(id, memberFxn) ON_CONTROL(6, id, memberFxn)
#define ON_CBN_DROPDOWN(id, memberFxn) ON_CONTROL(7, id, memberFxn)
#define ON_CBN_CLOSEUP(id, memberFxn) ON_CONTROL(8, id, memberFxn)
// Tells that the user accepted a choice, while code 10 tells that the list was left without
// accepting one.
#define ON_CBN_SELENDOK(id, memberFxn) ON_CONTROL(9, id, memberFxn)
#define ON_CBN_SELENDCANCEL(id, memberFxn) ON_CONTROL(10, id, memberFxn)
// A static control sends notifications only with the SS_NOTIFY style.
#define ON_STN_CLICKED(id, memberFxn) ON_CONTROL(0, id, memberFxn)
#define ON_STN_DBLCLK(id, memberFxn) ON_CONTROL(1, id, memberFxn)

// WM_NOTIFY: the entry's code is the notification code's low 16 bits.
#define ON_NOTIFY(code, id, memberFxn)                                                       \
    LUM_MAP_ENTRY(WM_NOTIFY, static_cast<WORD>(code), id, id,                                \
                  auto* n_ = static_cast<AFX_NOTIFY*>(c.pExtra); self->memberFxn(n_->pNMHDR, n_->pResult); return TRUE;)
// Common control codes are negative, and the cast makes -2 into 0xFFFE, so the code searched for
// has to be cut to 16 bits too. The handler also gets the control's ID.
#define ON_NOTIFY_RANGE(code, id, idLast, memberFxn)                                         \
    LUM_MAP_ENTRY(WM_NOTIFY, static_cast<WORD>(code), id, idLast,                            \
                  auto* n_ = static_cast<AFX_NOTIFY*>(c.pExtra); self->memberFxn(c.nID, n_->pNMHDR, n_->pResult); return TRUE;)
// The handler's own BOOL is returned, so FALSE lets the search go on to another handler.
#define ON_NOTIFY_EX(code, id, memberFxn)                                                    \
    LUM_MAP_ENTRY(WM_NOTIFY, static_cast<WORD>(code), id, id,                                \
                  auto* n_ = static_cast<AFX_NOTIFY*>(c.pExtra); return self->memberFxn(c.nID, n_->pNMHDR, n_->pResult);)

// ---- Reflected notifications, handled in the control's own map ----
#define ON_CONTROL_REFLECT(code, memberFxn) \
    LUM_MAP_ENTRY(WM_REFLECT_BASE + WM_COMMAND, code, 0, 0, self->memberFxn(); return TRUE;)
// Reflected entries have ID 0, because the map belongs to the control itself. FALSE from the
// handler reports the notification as not taken, which leaves it open for the parent.
#define ON_CONTROL_REFLECT_EX(code, memberFxn) \
    LUM_MAP_ENTRY(WM_REFLECT_BASE + WM_COMMAND, code, 0, 0, return self->memberFxn();)
// The entry's number is 0xBC00 + 0x004E = 0xBC4E, which keeps it apart from a WM_NOTIFY that this
// control receives from its own children.
#define ON_NOTIFY_REFLECT(code, memberFxn)                                                   \
    LUM_MAP_ENTRY(WM_REFLECT_BASE + WM_NOTIFY, static_cast<WORD>(code), 0, 0,                \
                  auto* n_ = static_cast<AFX_NOTIFY*>(c.pExtra); self->memberFxn(n_->pNMHDR, n_->pResult); return TRUE;)
#define ON_NOTIFY_REFLECT_EX(code, memberFxn)                                                \
    LUM_MAP_ENTRY(WM_REFLECT_BASE + WM_NOTIFY, static_cast<WORD>(code), 0, 0,                \
                  auto* n_ = static_cast<AFX_NOTIFY*>(c.pExtra); return self->memberFxn(n_->pNMHDR, n_->pResult);)
// Taken only if CtlColor answers a brush. With null the thunk returns FALSE, so the colour can
// still be chosen elsewhere.
#define ON_WM_CTLCOLOR_REFLECT()                                                             \
    LUM_WM_ENTRY(WM_REFLECT_BASE + WM_CTLCOLOR,                                              \
                 HBRUSH brush_ = self->CtlColor(CDC::FromHandle(reinterpret_cast<HDC>(c.wParam)), static_cast<UINT>(c.nCode)); \
                 c.result = reinterpret_cast<LRESULT>(brush_); return brush_ != nullptr;)
// Calls HScroll, not OnHScroll, and passes no scroll bar pointer, since the object is the scroll
// bar itself.
#define ON_WM_HSCROLL_REFLECT() \
    LUM_WM_ENTRY(WM_REFLECT_BASE + WM_HSCROLL, self->HScroll(LOWORD(c.wParam), static_cast<SHORT>(HIWORD(c.wParam))); return TRUE;)
#define ON_WM_VSCROLL_REFLECT() \
    LUM_WM_ENTRY(WM_REFLECT_BASE + WM_VSCROLL, self->VScroll(LOWORD(c.wParam), static_cast<SHORT>(HIWORD(c.wParam))); return TRUE;)
// Drops the control ID in wParam, as the control is drawing its own item, and answers TRUE because
// DrawItem returns nothing that is used.
#define ON_WM_DRAWITEM_REFLECT() \
    LUM_WM_ENTRY(WM_REFLECT_BASE + WM_DRAWITEM, self->DrawItem(reinterpret_cast<LPDRAWITEMSTRUCT>(c.lParam)); c.result = TRUE; return TRUE;)
// MeasureItem replies by writing the item's size into the structure; the stored TRUE only says
// that this was done.
#define ON_WM_MEASUREITEM_REFLECT() \
    LUM_WM_ENTRY(WM_REFLECT_BASE + WM_MEASUREITEM, self->MeasureItem(reinterpret_cast<LPMEASUREITEMSTRUCT>(c.lParam)); c.result = TRUE; return TRUE;)
