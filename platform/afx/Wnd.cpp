/*
 * Binds C++ window objects to system windows and carries messages from the system to their
 * handlers. CreateEx parks the object in the thread's state, and the creation hook attaches it and
 * installs AfxWndProc, which finds the object by handle for later messages. WindowProc then tries
 * OnWndMsg, which works through the message map, command routing and reflection to child controls,
 * and falls back to the previous procedure. Permanent bindings sit in one locked process-wide map,
 * while wrappers made by FromHandle live per thread until the temporary maps are cleared. Menu
 * wrappers follow the same temporary scheme.
 */
#include <cstdio>
#include <map>
#include <string>

#include "afx/OleDropTargets.h"
#include "afx/ThreadState.h"
#include "afxwin.h"
#include "checked_mutex.h"

IMPLEMENT_DYNCREATE(CWnd, CCmdTarget)

namespace lum::afx {

ThreadState& GetThreadState()
{
    // Built on a thread's first call and destroyed when that thread ends, so no lock is needed for
    // what it holds.
    static thread_local ThreadState state;
    return state;
}

namespace {

lum::Mutex& WindowMapLock()
{
    // A function-local static exists from its first use on, so objects bound during static
    // initialisation find the lock ready.
    static lum::Mutex lock;
    return lock;
}

std::unordered_map<HWND, CWnd*>& WindowMap() REQUIRES(WindowMapLock())
{
    static std::unordered_map<HWND, CWnd*> map;
    return map;
}

} // namespace

// The lock covers the map, not the object found. Once this returns, the caller must know by other
// means that the object stays alive.
CWnd* LookupPermanentWindow(HWND hwnd)
{
    lum::MutexLock guard(WindowMapLock());
    const auto it = WindowMap().find(hwnd);
    return it == WindowMap().end() ? nullptr : it->second;
}

bool AddPermanentWindow(HWND hwnd, CWnd* wnd)
{
    lum::MutexLock guard(WindowMapLock());
    // An existing entry is not replaced: a second object for the same handle gets false, and
    // Attach passes that refusal on.
    return WindowMap().emplace(hwnd, wnd).second;
}

void RemovePermanentWindow(HWND hwnd)
{
    lum::MutexLock guard(WindowMapLock());
    WindowMap().erase(hwnd);
}

} // namespace lum::afx

using lum::afx::GetThreadState;

namespace {

// The notification header's layout (the common controls' header defines it
// for the program); read here only for the control's handle, id and code.
struct NotifyHeader {
    // Order and types of the fields matter, since the lParam of WM_NOTIFY is cast straight to this
    // struct.
    HWND hwndFrom;
    UINT_PTR idFrom;
    UINT code;
};

// A command's enabling as its update handler leaves it, without touching any
// control.
class CTestCmdUI : public CCmdUI {
public:
    // OnCommand reads m_bEnabled after the update handler has run, to decide whether the command
    // goes ahead.
    void Enable(BOOL on) override
    {
        m_bEnabled = on;
        m_bEnableChanged = TRUE;
    }
    // Check marks, radio marks and text have no bearing on whether a command may run, so they are
    // dropped.
    void SetCheck(int) override { }
    void SetRadio(BOOL) override { }
    void SetText(LPCSTR) override { }

    // Starts as TRUE, so a command without an update handler counts as enabled.
    BOOL m_bEnabled { TRUE };
};

// Offers a message to the child's own object before the parent deals with it. A child without a
// permanent object gives FALSE, since a temporary wrapper has no handlers of its own to ask.
// OnChildNotify gets a valid result pointer even when the caller passes null.
BOOL ReflectToChild(HWND child, UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    CWnd* wnd = CWnd::FromHandlePermanent(child);
    if (!wnd)
        return FALSE;
    LRESULT ignored = 0;
    return wnd->OnChildNotify(message, wParam, lParam, result ? result : &ignored);
}

} // namespace

// Runs inside CreateWindowEx, before the new window gets its first message, which lets the object
// see messages as early as WM_NCCREATE.
LRESULT CALLBACK AfxCbtFilterHook(int code, WPARAM wParam, LPARAM lParam)
{
    auto& state = GetThreadState();
    if (code == HCBT_CREATEWND && state.wndInit) {
        CWnd* wnd = state.wndInit;
        // Cleared before anything else, so that further windows created from within this creation
        // are not bound to the same object.
        state.wndInit = nullptr;
        const HWND hwnd = reinterpret_cast<HWND>(wParam);
        // The binding must stand before the procedure is swapped: AfxWndProc looks the object up
        // by handle and would otherwise treat the window as unknown.
        wnd->Attach(hwnd);
        wnd->PreSubclassWindow();
        const auto old = reinterpret_cast<WNDPROC>(
            SetWindowLongPtr(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&AfxWndProc)));
        // Storing AfxWndProc as its own predecessor would make DefWindowProc call back into it
        // without end.
        if (old != &AfxWndProc)
            wnd->m_pfnSuper = old;
    }
    return CallNextHookEx(state.cbtHook, code, wParam, lParam);
}

MSG* AfxGetCurrentMessage()
{
    return &GetThreadState().lastMsg;
}

// Entry point for messages of bound windows. An unbound handle gets the system's default handling.
// The message is recorded in the thread's state for Default and ReflectLastMsg before the object
// sees it.
LRESULT CALLBACK AfxWndProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    CWnd* wnd = CWnd::FromHandlePermanent(hwnd);
    if (!wnd)
        return ::DefWindowProc(hwnd, message, wParam, lParam);
    auto& state = GetThreadState();
    // Handlers can cause nested messages. If a WM_SIZE handler triggers WM_ERASEBKGND, the inner
    // call overwrites lastMsg and restores it on return, so Default in the outer handler still
    // passes on WM_SIZE.
    const MSG saved = state.lastMsg;
    state.lastMsg.hwnd = hwnd;
    state.lastMsg.message = message;
    state.lastMsg.wParam = wParam;
    state.lastMsg.lParam = lParam;
    const LRESULT result = wnd->WindowProc(message, wParam, lParam);
    // The map is asked again because the handler may have unbound or deleted the object. Comparing
    // the pointers does not touch the object itself.
    if (message == WM_NCDESTROY && CWnd::FromHandlePermanent(hwnd) == wnd) {
        // The window is gone: give back its procedure, unbind and let the
        // object end itself (frames and views delete themselves here).
        lum::afx::RevokeDropTargetOf(hwnd);
        // Must come before Detach, which clears m_pfnSuper.
        if (wnd->m_pfnSuper)
            SetWindowLongPtr(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(wnd->m_pfnSuper));
        // The end of the main window ends the thread's message loop.
        if (CWinThread* thread = AfxGetThread(); thread && thread->m_pMainWnd == wnd) {
            thread->m_pMainWnd = nullptr;
            ::PostQuitMessage(0);
        }
        // Detach comes first because PostNcDestroy may delete the object. With m_hWnd already
        // null, the destructor does not try to destroy the window again. After the next call wnd
        // must not be used.
        wnd->Detach();
        wnd->PostNcDestroy();
    }
    GetThreadState().lastMsg = saved;
    return result;
}

namespace {

lum::Mutex g_classNamesLock;

// The class names registered, each with whether its registration took; the
// nodes keep the names alive.
std::map<std::string, bool>& ClassNames() REQUIRES(g_classNamesLock)
{
    static std::map<std::string, bool> names;
    return names;
}

} // namespace

// Builds the class name from the parameters, so equal parameters share one class: with CS_DBLCLKS
// (8) the name starts with "Afx:8:". The returned pointer stays valid because entries are not
// erased. A name is returned even if registration failed; creating a window with it then fails,
// and the next call with the same parameters tries again.
LPCSTR AfxRegisterWndClass(UINT classStyle, HCURSOR cursor, HBRUSH background, HICON icon)
{
    char name[128];
    std::snprintf(name, sizeof name, "Afx:%x:%p:%p:%p", classStyle, static_cast<void*>(cursor),
                  static_cast<void*>(background), static_cast<void*>(icon));
    lum::MutexLock guard(g_classNamesLock);
    std::map<std::string, bool>& names = ClassNames();
    auto [it, added] = names.emplace(name, false);
    if (!it->second) {
        WNDCLASS wc;
        wc.style = classStyle;
        // A plain default procedure is enough here, because the creation hook puts AfxWndProc in
        // front of it for each bound window.
        wc.lpfnWndProc = &::DefWindowProc;
        wc.hInstance = AfxGetInstanceHandle();
        wc.hCursor = cursor;
        wc.hbrBackground = background;
        wc.hIcon = icon;
        wc.lpszClassName = it->first.c_str();
        WNDCLASS existing;
        // Asking first matters because registering a name that already exists fails, although the
        // class is usable.
        it->second = GetClassInfo(wc.hInstance, wc.lpszClassName, &existing) || RegisterClass(&wc) != 0;
    }
    return it->first.c_str();
}

// ---- Binding ----

CWnd::~CWnd()
{
    // The second test spares windows that this object merely wraps: a temporary or stack wrapper
    // is not the permanent object of its handle. By now the derived parts are gone, so messages
    // sent during the destruction reach CWnd's own versions of the virtual methods.
    if (m_hWnd && FromHandlePermanent(m_hWnd) == this) {
        // Destroying the window while the object still exists: it comes
        // back through WM_NCDESTROY, which unbinds it.
        ::DestroyWindow(m_hWnd);
        // Still set if the window could not be destroyed, for example from another thread. The map
        // must not keep a pointer to a dead object.
        if (m_hWnd)
            Detach();
    }
}

CWnd* CWnd::FromHandlePermanent(HWND hwnd)
{
    return hwnd ? lum::afx::LookupPermanentWindow(hwnd) : nullptr;
}

// Prefers the permanent object and otherwise makes or reuses this thread's temporary one. A
// temporary result lasts until DeleteTempMap or until an object is attached to the same window on
// this thread, so callers must not store it.
CWnd* CWnd::FromHandle(HWND hwnd)
{
    if (!hwnd)
        return nullptr;
    if (CWnd* wnd = FromHandlePermanent(hwnd))
        return wnd;
    return lum::afx::TemporaryFor(GetThreadState().tempWindows, hwnd, [hwnd] {
        auto* wnd = new CWnd(hwnd);
        wnd->m_nFlags |= WF_TEMPORARY;
        return wnd;
    });
}

void CWnd::DeleteTempMap()
{
    // The handle is cleared before each delete, so the destructor has no window to consider.
    lum::afx::DeleteTemporaries(GetThreadState().tempWindows, [](CWnd& wnd) { wnd.m_hWnd = nullptr; });
}

// Keeps the pairing one to one: it refuses a null handle, an object that already has a window, and
// a window that already has a permanent object.
BOOL CWnd::Attach(HWND hwnd)
{
    if (!hwnd || m_hWnd)
        return FALSE;
    // The map is tried before m_hWnd is set, so a refusal leaves the object unchanged.
    if (!lum::afx::AddPermanentWindow(hwnd, this))
        return FALSE;
    m_hWnd = hwnd;
    // A temporary wrapper of the same window is no longer the answer of FromHandle.
    auto& temps = GetThreadState().tempWindows;
    // Pointers obtained earlier from FromHandle for this window dangle after this. Temporary
    // wrappers held by other threads are not touched.
    if (auto it = temps.find(hwnd); it != temps.end()) {
        it->second->m_hWnd = nullptr;
        delete it->second;
        temps.erase(it);
    }
    return TRUE;
}

// Unbinds without destroying the window or putting its procedure back. A caller that needs the old
// procedure restored must do so first, as UnsubclassWindow does, because m_pfnSuper is lost here.
HWND CWnd::Detach()
{
    const HWND hwnd = m_hWnd;
    // A wrapper that is not the permanent object must not remove the entry of the one that is.
    if (hwnd && FromHandlePermanent(hwnd) == this)
        lum::afx::RemovePermanentWindow(hwnd);
    m_hWnd = nullptr;
    m_pfnSuper = nullptr;
    return hwnd;
}

// Takes over an existing window in the same order as the creation hook: bind, notify, then swap
// the procedure.
BOOL CWnd::SubclassWindow(HWND hwnd)
{
    if (!Attach(hwnd))
        return FALSE;
    PreSubclassWindow();
    const auto old = reinterpret_cast<WNDPROC>(
        SetWindowLongPtr(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&AfxWndProc)));
    // Zero means the procedure could not be replaced, so the binding is undone and the object is
    // free for another window.
    if (!old) {
        Detach();
        return FALSE;
    }
    if (old != &AfxWndProc)
        m_pfnSuper = old;
    return TRUE;
}

BOOL CWnd::SubclassDlgItem(UINT id, CWnd* parent)
{
    if (!parent)
        return FALSE;
    const HWND control = ::GetDlgItem(parent->m_hWnd, static_cast<int>(id));
    return control ? SubclassWindow(control) : FALSE;
}

// The old procedure goes back while both m_hWnd and m_pfnSuper are still known; Detach clears
// them.
HWND CWnd::UnsubclassWindow()
{
    if (m_pfnSuper)
        SetWindowLongPtr(m_hWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(m_pfnSuper));
    return Detach();
}

// ---- Creation ----

BOOL CWnd::PreCreateWindow(CREATESTRUCT& cs)
{
    // Runs before the window exists, so an override can still change any field. A null class name
    // gets a class without cursor, background or icon settings of its own.
    if (!cs.lpszClass)
        cs.lpszClass = AfxRegisterWndClass(CS_DBLCLKS);
    return TRUE;
}

BOOL CWnd::Create(LPCSTR className, LPCSTR windowName, DWORD style, const RECT& rect, CWnd* parent, UINT id,
                  CCreateContext* context)
{
    // The rectangle becomes position and size: (10, 20, 110, 70) gives x 10, y 20, width 100 and
    // height 50. For a child window the menu parameter carries the control id, hence the cast.
    return CreateEx(0, className, windowName, style | WS_CHILD, rect.left, rect.top, rect.right - rect.left,
                    rect.bottom - rect.top, AfxGetSafeHwnd(parent),
                    reinterpret_cast<HMENU>(static_cast<UINT_PTR>(id)), context);
}

BOOL CWnd::CreateEx(DWORD exStyle, LPCSTR className, LPCSTR windowName, DWORD style, const RECT& rect,
                    CWnd* parent, UINT id, LPVOID param)
{
    return CreateEx(exStyle, className, windowName, style, rect.left, rect.top, rect.right - rect.left,
                    rect.bottom - rect.top, AfxGetSafeHwnd(parent),
                    reinterpret_cast<HMENU>(static_cast<UINT_PTR>(id)), param);
}

// The other overloads end here. The window is bound during the system call, through the hook, and
// not from the handle it returns; otherwise the object would miss the messages sent while the
// window is being created.
BOOL CWnd::CreateEx(DWORD exStyle, LPCSTR className, LPCSTR windowName, DWORD style, int x, int y, int width,
                    int height, HWND parent, HMENU idOrMenu, LPVOID param)
{
    CREATESTRUCT cs;
    cs.dwExStyle = exStyle;
    cs.lpszClass = className;
    cs.lpszName = windowName;
    cs.style = static_cast<LONG>(style);
    cs.x = x;
    cs.y = y;
    cs.cx = width;
    cs.cy = height;
    cs.hwndParent = parent;
    cs.hMenu = idOrMenu;
    cs.hInstance = AfxGetInstanceHandle();
    cs.lpCreateParams = param;
    if (!PreCreateWindow(cs)) {
        // Gives an object that deletes itself the chance to do so although no window ever existed.
        // The caller must therefore not count on the object after a refusal.
        PostNcDestroy();
        return FALSE;
    }
    auto& state = GetThreadState();
    // One hook per thread, installed at the first creation and kept. While wndInit is null it just
    // passes calls on.
    if (!state.cbtHook)
        state.cbtHook = SetWindowsHookEx(WH_CBT, &AfxCbtFilterHook, nullptr, GetCurrentThreadId());
    state.wndInit = this;
    const HWND hwnd = ::CreateWindowEx(cs.dwExStyle, cs.lpszClass, cs.lpszName, static_cast<DWORD>(cs.style), cs.x,
                                       cs.y, cs.cx, cs.cy, cs.hwndParent, cs.hMenu, cs.hInstance, cs.lpCreateParams);
    // Still set if the call failed before the hook ran, for instance with an unknown class name.
    // Left in place, it would bind this object to the next window created on the thread.
    if (GetThreadState().wndInit == this)
        GetThreadState().wndInit = nullptr;
    if (!hwnd) {
        // Freed before any message reached it: unbind from the dead handle.
        if (m_hWnd && !::IsWindow(m_hWnd))
            Detach();
        return FALSE;
    }
    return TRUE;
}

BOOL CWnd::DestroyWindow()
{
    return m_hWnd ? ::DestroyWindow(m_hWnd) : FALSE;
}

// ---- Message handling ----

const AFX_MSGMAP* CWnd::GetThisMessageMap()
{
    // The zero entry ends an empty list; CCmdTarget's map is the base.
    static const AFX_MSGMAP_ENTRY entries[] = { { 0, 0, 0, 0, nullptr, nullptr } };
    static const AFX_MSGMAP map = { &CCmdTarget::GetThisMessageMap, &entries[0] };
    return &map;
}

const AFX_MSGMAP* CWnd::GetMessageMap() const
{
    return GetThisMessageMap();
}

// TRUE from OnWndMsg means the result is final. With FALSE the message goes to the default
// handling and its result counts instead.
LRESULT CWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    LRESULT result = 0;
    if (!OnWndMsg(message, wParam, lParam, &result))
        result = DefWindowProc(message, wParam, lParam);
    return result;
}

// For a subclassed control the earlier procedure gives it its native behaviour; without one the
// system default applies.
LRESULT CWnd::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (m_pfnSuper)
        return ::CallWindowProc(m_pfnSuper, m_hWnd, message, wParam, lParam);
    return ::DefWindowProc(m_hWnd, message, wParam, lParam);
}

// Repeats the message as it arrived, so changes a handler made to its own arguments have no effect
// here. It depends on AfxWndProc having recorded the message and makes sense only while one is
// being handled.
LRESULT CWnd::Default()
{
    const MSG& msg = GetThreadState().lastMsg;
    return DefWindowProc(msg.message, msg.wParam, msg.lParam);
}

// Looks for entryMessage if given, otherwise for the message itself, but the handler receives the
// real message either way. A handler that declines leaves *result untouched, so the caller can go
// on as if there were no entry.
BOOL CWnd::DispatchMapMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result, UINT entryMessage,
                               int code)
{
    const AFX_MSGMAP_ENTRY* entry = FindMessageEntry(entryMessage ? entryMessage : message, 0, 0);
    if (!entry)
        return FALSE;
    AFX_MSGCALL call;
    call.message = message;
    call.wParam = wParam;
    call.lParam = lParam;
    call.nCode = code;
    const BOOL handled = entry->pfn(this, call);
    if (handled)
        *result = call.result;
    return handled;
}

// Commands and notifications take their own routes and do not reach the general map look-up below.
// FALSE sends the message to the default handling.
BOOL CWnd::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    if (message == WM_COMMAND) {
        if (!OnCommand(wParam, lParam))
            return FALSE;
        *result = 1;
        return TRUE;
    }
    if (message == WM_NOTIFY) {
        LRESULT notifyResult = 0;
        if (!OnNotify(wParam, lParam, &notifyResult))
            return FALSE;
        *result = notifyResult;
        return TRUE;
    }
    // The seven colour messages run from 0x132 to 0x138, so the kind is 0 to 6; WM_CTLCOLORSTATIC
    // gives 6.
    if (message >= WM_CTLCOLORMSGBOX && message <= WM_CTLCOLORSTATIC) {
        // One entry for every kind; without it the control colours itself.
        const UINT kind = message - WM_CTLCOLORMSGBOX;
        if (DispatchMapMessage(message, wParam, lParam, result, WM_CTLCOLOR, static_cast<int>(kind)))
            return TRUE;
        // Without a map entry the virtual method is asked, which by default lets the control
        // choose. A null brush counts as unhandled.
        if (HBRUSH brush = OnCtlColor(CDC::FromHandle(reinterpret_cast<HDC>(wParam)),
                                      CWnd::FromHandle(reinterpret_cast<HWND>(lParam)), kind)) {
            *result = reinterpret_cast<LRESULT>(brush);
            return TRUE;
        }
        return FALSE;
    }
    if (DispatchMapMessage(message, wParam, lParam, result))
        return TRUE;
    // Without a handler of the parent, owner-draw and scroll notifications
    // go to the control's own map.
    switch (message) {
    case WM_DRAWITEM:
        // For a menu item hwndItem holds a menu handle, not a window, so there is no control to
        // ask.
        if (lParam && reinterpret_cast<const DRAWITEMSTRUCT*>(lParam)->CtlType != ODT_MENU)
            return ReflectToChild(reinterpret_cast<const DRAWITEMSTRUCT*>(lParam)->hwndItem, message, wParam, lParam,
                                  result);
        return FALSE;
    // This struct carries no window handle, so the control is found by its id among this window's
    // children.
    case WM_MEASUREITEM:
        if (lParam && reinterpret_cast<const MEASUREITEMSTRUCT*>(lParam)->CtlType != ODT_MENU)
            return ReflectToChild(
                ::GetDlgItem(m_hWnd, static_cast<int>(reinterpret_cast<const MEASUREITEMSTRUCT*>(lParam)->CtlID)),
                message, wParam, lParam, result);
        return FALSE;
    case WM_DELETEITEM:
        return lParam ? ReflectToChild(reinterpret_cast<const DELETEITEMSTRUCT*>(lParam)->hwndItem, message, wParam,
                                       lParam, result)
                      : FALSE;
    case WM_COMPAREITEM:
        return lParam ? ReflectToChild(reinterpret_cast<const COMPAREITEMSTRUCT*>(lParam)->hwndItem, message, wParam,
                                       lParam, result)
                      : FALSE;
    case WM_HSCROLL:
    case WM_VSCROLL:
        // A null lParam means the window's own scroll bar, which has no control behind it.
        return lParam ? ReflectToChild(reinterpret_cast<HWND>(lParam), message, wParam, lParam, result) : FALSE;
    default:
        return FALSE;
    }
}

void CWnd::OnNcDestroy()
{
    Default();
}

// Serves a handler that calls its base class: the control may draw itself first, and the default
// handling follows if it does not. OnMeasureItem works the same way.
void CWnd::OnDrawItem(int, LPDRAWITEMSTRUCT item)
{
    const auto* header = reinterpret_cast<const DRAWITEMSTRUCT*>(item);
    LRESULT result = 0;
    if (header && header->CtlType != ODT_MENU
        && ReflectToChild(header->hwndItem, WM_DRAWITEM, 0, reinterpret_cast<LPARAM>(item), &result))
        return;
    Default();
}

void CWnd::OnMeasureItem(int, LPMEASUREITEMSTRUCT item)
{
    const auto* header = reinterpret_cast<const MEASUREITEMSTRUCT*>(item);
    LRESULT result = 0;
    if (header && header->CtlType != ODT_MENU
        && ReflectToChild(::GetDlgItem(m_hWnd, static_cast<int>(header->CtlID)), WM_MEASUREITEM, 0,
                          reinterpret_cast<LPARAM>(item), &result))
        return;
    Default();
}

// Rebuilds the original message from the kind, for example 0x132 + 1 = 0x133 for an edit control,
// and offers it to the control. Null lets the caller use the default colours.
HBRUSH CWnd::OnCtlColor(CDC* dc, CWnd* wnd, UINT ctlColor)
{
    LRESULT result = 0;
    if (wnd && ReflectToChild(wnd->m_hWnd, WM_CTLCOLORMSGBOX + ctlColor, reinterpret_cast<WPARAM>(dc ? dc->m_hDC : nullptr),
                              reinterpret_cast<LPARAM>(wnd->m_hWnd), &result))
        return reinterpret_cast<HBRUSH>(result);
    return nullptr;
}

BOOL CWnd::PreTranslateMessage(MSG*)
{
    return FALSE;
}

// Goes from the message's window up to and including stop, giving each permanent object a chance
// to consume the message. With a null stop it runs until there is no parent. GetParent answers the
// owner for a popup, so the walk can pass from a dialog to its owner.
BOOL CWnd::WalkPreTranslateTree(HWND stop, MSG* msg)
{
    for (HWND hwnd = msg->hwnd; hwnd; hwnd = ::GetParent(hwnd)) {
        if (CWnd* wnd = FromHandlePermanent(hwnd); wnd && wnd->PreTranslateMessage(msg))
            return TRUE;
        if (hwnd == stop)
            break;
    }
    return FALSE;
}

// A null lParam marks a menu or accelerator command; otherwise it is the control that sent the
// notification. TRUE means the command needs no further handling, even if no handler ran because
// it is disabled.
BOOL CWnd::OnCommand(WPARAM wParam, LPARAM lParam)
{
    const UINT id = LOWORD(wParam);
    const HWND control = reinterpret_cast<HWND>(lParam);
    int code = HIWORD(wParam);
    if (!control) {
        if (id == 0)
            return FALSE;
        // A menu or accelerator command its update handler disables is not run.
        CTestCmdUI state;
        state.m_nID = id;
        // Asks along the same route the command would take, so the handler that governs the menu
        // item also governs its shortcut.
        OnCmdMsg(id, static_cast<int>(CN_UPDATE_COMMAND_UI), &state, nullptr);
        if (!state.m_bEnabled)
            return TRUE;
        // The high word tells a menu (0) from an accelerator (1); handlers see one code for both.
        code = CN_COMMAND;
    } else {
        // The control's own object comes first, and the parent's handlers run only if it declines.
        if (ReflectToChild(control, WM_COMMAND, wParam, lParam, nullptr))
            return TRUE;
        if (id == 0)
            return FALSE;
    }
    return OnCmdMsg(id, code, nullptr, nullptr);
}

BOOL CWnd::OnNotify(WPARAM, LPARAM lParam, LRESULT* result)
{
    auto* header = reinterpret_cast<NotifyHeader*>(lParam);
    if (!header)
        return FALSE;
    const HWND control = header->hwndFrom;
    // A direct child is asked for its id. For other senders, or a window that no longer exists,
    // the id in the header has to do.
    const UINT id = control && ::IsWindow(control) && ::GetParent(control) == m_hWnd
        ? static_cast<UINT>(::GetDlgCtrlID(control))
        : static_cast<UINT>(header->idFrom);
    if (control && ReflectToChild(control, WM_NOTIFY, 0, lParam, result))
        return TRUE;
    AFX_NOTIFY notify;
    notify.pResult = result;
    notify.pNMHDR = reinterpret_cast<NMHDR*>(header);
    // The low word holds the notification code and the high word marks it as WM_NOTIFY, which
    // keeps it apart from command codes: NM_CLICK (-2) with WM_NOTIFY (0x4E) becomes 0x004EFFFE.
    return OnCmdMsg(id, static_cast<int>(MAKELONG(header->code, WM_NOTIFY)), &notify, nullptr);
}

BOOL CWnd::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    return ReflectChildNotify(message, wParam, lParam, result);
}

// Looks in the control's own map for entries offset by WM_REFLECT_BASE, so a message reflected
// from the parent is not confused with the same message sent to the control as a window. The
// qualified OnCmdMsg calls bypass overrides that would route the command elsewhere. The id is 0,
// as the control is speaking about itself.
BOOL CWnd::ReflectChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    switch (message) {
    case WM_COMMAND:
        if (CCmdTarget::OnCmdMsg(0, static_cast<int>(MAKELONG(HIWORD(wParam), WM_REFLECT_BASE + WM_COMMAND)), nullptr,
                                 nullptr)) {
            if (result)
                *result = 1;
            return TRUE;
        }
        return FALSE;
    case WM_NOTIFY: {
        auto* header = reinterpret_cast<NotifyHeader*>(lParam);
        LRESULT ignored = 0;
        AFX_NOTIFY notify;
        notify.pResult = result ? result : &ignored;
        notify.pNMHDR = reinterpret_cast<NMHDR*>(header);
        return CCmdTarget::OnCmdMsg(0, static_cast<int>(MAKELONG(header->code, WM_REFLECT_BASE + WM_NOTIFY)), &notify,
                                    nullptr);
    }
    default:
        break;
    }
    LRESULT mapResult = 0;
    // As in the parent, the colour messages share one entry and the kind travels as the code:
    // WM_CTLCOLOREDIT (0x133) looks up WM_REFLECT_BASE + WM_CTLCOLOR with code 1.
    const bool colour = message >= WM_CTLCOLORMSGBOX && message <= WM_CTLCOLORSTATIC;
    if (!DispatchMapMessage(message, wParam, lParam, &mapResult, WM_REFLECT_BASE + (colour ? WM_CTLCOLOR : message),
                            colour ? static_cast<int>(message - WM_CTLCOLORMSGBOX) : 0))
        return FALSE;
    if (result)
        *result = mapResult;
    return TRUE;
}

// Uses the recorded message, so it has to be called while the parent is handling the one to be
// reflected.
BOOL CWnd::ReflectLastMsg(HWND child, LRESULT* result)
{
    const MSG& msg = GetThreadState().lastMsg;
    return ReflectToChild(child, msg.message, msg.wParam, msg.lParam, result);
}

// Lets update handlers set the state of each direct child. This window's own map is tried first,
// and then the target, with optional disabling where nothing answers.
void CWnd::UpdateDialogControls(CCmdTarget* target, BOOL disableIfNoHandler)
{
    CCmdUI state;
    for (HWND child = ::GetTopWindow(m_hWnd); child; child = ::GetWindow(child, GW_HWNDNEXT)) {
        state.m_nID = static_cast<UINT>(::GetDlgCtrlID(child));
        // Ids 0 and 0xFFFF are shared by controls such as static text, so they cannot name a
        // command.
        if (state.m_nID == 0 || state.m_nID == 0xFFFF)
            continue;
        state.m_pOther = CWnd::FromHandle(child);
        // A handler of this window itself comes first, unrouted.
        if (CCmdTarget::OnCmdMsg(state.m_nID, static_cast<int>(CN_UPDATE_COMMAND_UI), &state, nullptr))
            continue;
        BOOL disable = disableIfNoHandler;
        if (disable) {
            // Only push buttons stand for commands; check boxes, radio
            // buttons and group boxes keep their state.
            if (!(::SendMessage(child, WM_GETDLGCODE, 0, 0) & DLGC_BUTTON)) {
                disable = FALSE;
            } else {
                // The low four bits hold the button kind. A style ending in 9, an automatic radio
                // button, is left alone; one ending in 0 or 1 is a push button and may be
                // disabled.
                const UINT kind = static_cast<UINT>(::GetWindowLong(child, GWL_STYLE)) & 0x0F;
                if (kind == 3 || kind == 6 || kind == 7 || kind == 9)
                    disable = FALSE;
            }
        }
        state.DoUpdate(target, disable);
    }
}

// Each child gets the message before its own children do. With permanentOnly, a child without an
// object is skipped but its descendants are still visited.
void CWnd::SendMessageToDescendants(UINT message, WPARAM wParam, LPARAM lParam, BOOL deep, BOOL permanentOnly)
{
    for (HWND child = ::GetTopWindow(m_hWnd); child; child = ::GetWindow(child, GW_HWNDNEXT)) {
        if (permanentOnly) {
            if (CWnd* wnd = FromHandlePermanent(child))
                wnd->SendMessage(message, wParam, lParam);
        } else {
            ::SendMessage(child, message, wParam, lParam);
        }
        // The message may have destroyed the child, so it is checked before going deeper.
        if (deep && ::IsWindow(child) && ::GetTopWindow(child)) {
            // A short-lived wrapper gives the recursion an object to run on without filling the
            // temporary map. Its handle is cleared afterwards, as the window is not its own.
            CWnd wrapper(child);
            wrapper.SendMessageToDescendants(message, wParam, lParam, deep, permanentOnly);
            wrapper.m_hWnd = nullptr;
        }
    }
}

// ---- Wrappers ----

LRESULT CWnd::SendMessage(UINT message, WPARAM wParam, LPARAM lParam) const
{
    return ::SendMessage(m_hWnd, message, wParam, lParam);
}

BOOL CWnd::PostMessage(UINT message, WPARAM wParam, LPARAM lParam) const
{
    return ::PostMessage(m_hWnd, message, wParam, lParam);
}

DWORD CWnd::GetStyle() const
{
    return static_cast<DWORD>(::GetWindowLong(m_hWnd, GWL_STYLE));
}

DWORD CWnd::GetExStyle() const
{
    return static_cast<DWORD>(::GetWindowLong(m_hWnd, GWL_EXSTYLE));
}

namespace {

// Removal comes before addition, so a bit named in both ends up set: 0x5 with 0x1 removed and 0x2
// added gives 0x6. FALSE means there was nothing to change, and then no redraw takes place either.
BOOL ModifyLong(HWND hwnd, int index, DWORD remove, DWORD add, UINT flags)
{
    const DWORD style = static_cast<DWORD>(::GetWindowLong(hwnd, index));
    const DWORD changed = (style & ~remove) | add;
    if (style == changed)
        return FALSE;
    ::SetWindowLong(hwnd, index, static_cast<LONG>(changed));
    // Style changes that affect the frame show after a SetWindowPos call with SWP_FRAMECHANGED,
    // which the caller can ask for through flags. Size, position and order stay as they are.
    if (flags)
        ::SetWindowPos(hwnd, nullptr, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | flags);
    return TRUE;
}

} // namespace

BOOL CWnd::ModifyStyle(DWORD remove, DWORD add, UINT flags)
{
    return ModifyLong(m_hWnd, GWL_STYLE, remove, add, flags);
}

BOOL CWnd::ModifyStyleEx(DWORD remove, DWORD add, UINT flags)
{
    return ModifyLong(m_hWnd, GWL_EXSTYLE, remove, add, flags);
}

// Returns the previous id.
int CWnd::SetDlgCtrlID(int id)
{
    return static_cast<int>(::SetWindowLongPtr(m_hWnd, GWLP_ID, id));
}

// Like the other look-ups here that go through FromHandle, this may answer a temporary wrapper,
// which is not to be kept.
CWnd* CWnd::GetDlgItem(int id) const
{
    return FromHandle(::GetDlgItem(m_hWnd, id));
}

CWnd* CWnd::GetParent() const
{
    return FromHandle(::GetParent(m_hWnd));
}

// Answers the former parent. A null newParent makes the desktop the parent.
CWnd* CWnd::SetParent(CWnd* newParent)
{
    return FromHandle(::SetParent(m_hWnd, AfxGetSafeHwnd(newParent)));
}

CWnd* CWnd::GetOwner() const
{
    // A window without an owner, such as a child control, answers its parent instead.
    if (HWND owner = ::GetWindow(m_hWnd, GW_OWNER))
        return FromHandle(owner);
    return GetParent();
}

void CWnd::SetOwner(CWnd* owner)
{
    ::SetWindowLongPtr(m_hWnd, GWLP_HWNDPARENT, reinterpret_cast<LONG_PTR>(AfxGetSafeHwnd(owner)));
}

CWnd* CWnd::GetTopLevelParent() const
{
    return FromHandle(::GetAncestor(m_hWnd, GA_ROOT));
}

CWnd* CWnd::GetWindow(UINT cmd) const
{
    return FromHandle(::GetWindow(m_hWnd, cmd));
}

CWnd* CWnd::GetTopWindow() const
{
    return FromHandle(::GetTopWindow(m_hWnd));
}

CWnd* CWnd::GetLastActivePopup() const
{
    return FromHandle(::GetLastActivePopup(m_hWnd));
}

BOOL CWnd::IsChild(const CWnd* wnd) const
{
    return wnd && ::IsChild(m_hWnd, wnd->m_hWnd);
}

// Searches depth first: a child, then everything below it, then the next sibling. With
// onlyPermanent, a matching window without an object does not end the search, so a later match
// that has one can still be found.
CWnd* CWnd::GetDescendantWindow(int id, BOOL onlyPermanent) const
{
    for (HWND child = ::GetTopWindow(m_hWnd); child; child = ::GetWindow(child, GW_HWNDNEXT)) {
        if (::GetDlgCtrlID(child) == id) {
            CWnd* wnd = onlyPermanent ? FromHandlePermanent(child) : FromHandle(child);
            if (wnd)
                return wnd;
        }
        CWnd wrapper(child);
        CWnd* found = wrapper.GetDescendantWindow(id, onlyPermanent);
        wrapper.m_hWnd = nullptr;
        if (found)
            return found;
    }
    return nullptr;
}

CWnd* CWnd::GetFocus() { return FromHandle(::GetFocus()); }
// Answers the window that had the focus before, not this one. SetActiveWindow and SetCapture
// likewise answer the previous holder.
CWnd* CWnd::SetFocus() { return FromHandle(::SetFocus(m_hWnd)); }
CWnd* CWnd::GetActiveWindow() { return FromHandle(::GetActiveWindow()); }
CWnd* CWnd::SetActiveWindow() { return FromHandle(::SetActiveWindow(m_hWnd)); }
CWnd* CWnd::GetForegroundWindow() { return FromHandle(::GetForegroundWindow()); }
BOOL CWnd::SetForegroundWindow() { return ::SetForegroundWindow(m_hWnd); }
CWnd* CWnd::GetCapture() { return FromHandle(::GetCapture()); }
CWnd* CWnd::SetCapture() { return FromHandle(::SetCapture(m_hWnd)); }
CWnd* CWnd::WindowFromPoint(POINT point) { return FromHandle(::WindowFromPoint(point)); }
CWnd* CWnd::ChildWindowFromPoint(POINT point) const { return FromHandle(::ChildWindowFromPoint(m_hWnd, point)); }
CWnd* CWnd::GetDesktopWindow() { return FromHandle(::GetDesktopWindow()); }

// A RECT is laid out as two points, so its corners are converted one after the other in place.
void CWnd::ClientToScreen(LPRECT rect) const
{
    ::ClientToScreen(m_hWnd, reinterpret_cast<LPPOINT>(&rect->left));
    ::ClientToScreen(m_hWnd, reinterpret_cast<LPPOINT>(&rect->right));
}

void CWnd::ScreenToClient(LPRECT rect) const
{
    ::ScreenToClient(m_hWnd, reinterpret_cast<LPPOINT>(&rect->left));
    ::ScreenToClient(m_hWnd, reinterpret_cast<LPPOINT>(&rect->right));
}

void CWnd::MapWindowPoints(CWnd* to, LPPOINT points, UINT count) const
{
    ::MapWindowPoints(m_hWnd, AfxGetSafeHwnd(to), points, count);
}

// The rectangle counts as two points. Passing both in one call lets the system keep left and right
// in order for mirrored windows.
void CWnd::MapWindowPoints(CWnd* to, LPRECT rect) const
{
    ::MapWindowPoints(m_hWnd, AfxGetSafeHwnd(to), reinterpret_cast<LPPOINT>(rect), 2);
}

void CWnd::MoveWindow(int x, int y, int width, int height, BOOL repaint)
{
    ::MoveWindow(m_hWnd, x, y, width, height, repaint);
}

void CWnd::MoveWindow(LPCRECT rect, BOOL repaint)
{
    MoveWindow(rect->left, rect->top, rect->right - rect->left, rect->bottom - rect->top, repaint);
}

// The special values are small integers and not objects, so they must be sorted out before a
// handle is read from the pointer. HWND_TOP is null and needs no case of its own.
BOOL CWnd::SetWindowPos(const CWnd* insertAfter, int x, int y, int cx, int cy, UINT flags)
{
    // The special positions (wndTop, wndTopMost ...) travel as their handle values.
    const HWND after = reinterpret_cast<HWND>(const_cast<CWnd*>(insertAfter)) == HWND_TOPMOST
            || reinterpret_cast<HWND>(const_cast<CWnd*>(insertAfter)) == HWND_NOTOPMOST
            || reinterpret_cast<HWND>(const_cast<CWnd*>(insertAfter)) == HWND_BOTTOM
        ? reinterpret_cast<HWND>(const_cast<CWnd*>(insertAfter))
        : AfxGetSafeHwnd(insertAfter);
    return ::SetWindowPos(m_hWnd, after, x, y, cx, cy, flags);
}

// A child is centred in its parent, whatever alternateOwner says. Other windows are centred over
// the given window or their owner if it is visible and not minimised, and otherwise in the work
// area.
void CWnd::CenterWindow(CWnd* alternateOwner)
{
    CRect window;
    GetWindowRect(&window);
    CRect area;
    HWND center = alternateOwner ? alternateOwner->m_hWnd : ::GetWindow(m_hWnd, GW_OWNER);
    const bool child = (GetStyle() & WS_CHILD) != 0;
    if (child) {
        center = ::GetParent(m_hWnd);
        ::GetClientRect(center, &area);
        ::MapWindowPoints(center, ::GetParent(m_hWnd), reinterpret_cast<LPPOINT>(&area), 2);
        // A child is placed in its parent's client coordinates, so its screen rectangle has to be
        // converted as well.
        CRect mine = window;
        ::ScreenToClient(center, reinterpret_cast<LPPOINT>(&mine.left));
        ::ScreenToClient(center, reinterpret_cast<LPPOINT>(&mine.right));
        window = mine;
    } else if (center && ::IsWindowVisible(center) && !::IsIconic(center)) {
        ::GetWindowRect(center, &area);
    } else {
        SystemParametersInfo(SPI_GETWORKAREA, 0, &area, 0);
    }
    // Matches the two midpoints: an area from 0 to 800 and a window 300 wide give 400 - 150 = 250.
    int x = (area.left + area.right) / 2 - window.Width() / 2;
    int y = (area.top + area.bottom) / 2 - window.Height() / 2;
    if (!child) {
        CRect work;
        SystemParametersInfo(SPI_GETWORKAREA, 0, &work, 0);
        // The right and bottom limits come first and the left and top limits last, so a window
        // larger than the work area keeps its top left corner visible. With a work area from 0 to
        // 1000 and a width of 1200, x first becomes -200 and then 0.
        if (x + window.Width() > work.right)
            x = work.right - window.Width();
        if (y + window.Height() > work.bottom)
            y = work.bottom - window.Height();
        if (x < work.left)
            x = work.left;
        if (y < work.top)
            y = work.top;
    }
    ::SetWindowPos(m_hWnd, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void CWnd::GetWindowText(CString& text) const
{
    // The reported length leaves out the terminator, hence the + 1 below, and may exceed the real
    // one. ReleaseBuffer then sets the string to what was actually copied.
    const int length = ::GetWindowTextLength(m_hWnd);
    ::GetWindowText(m_hWnd, text.GetBuffer(length), length + 1);
    text.ReleaseBuffer();
}

int CWnd::GetDlgItemText(int id, CString& text) const
{
    // Emptied first, so a missing control yields an empty text and 0, not the caller's old
    // contents.
    text.Empty();
    if (HWND item = ::GetDlgItem(m_hWnd, id)) {
        const int length = ::GetWindowTextLength(item);
        ::GetWindowText(item, text.GetBuffer(length), length + 1);
        text.ReleaseBuffer();
    }
    return text.GetLength();
}

void CWnd::SetFont(CFont* font, BOOL redraw)
{
    // A null font selects the system font. The control does not take ownership, so the font has to
    // outlive its use there.
    SendMessage(WM_SETFONT, reinterpret_cast<WPARAM>(font ? font->m_hObject : nullptr), redraw);
}

CFont* CWnd::GetFont() const
{
    return CFont::FromHandle(reinterpret_cast<HFONT>(SendMessage(WM_GETFONT)));
}

void CWnd::InvalidateRgn(CRgn* region, BOOL erase)
{
    ::InvalidateRgn(m_hWnd, region ? static_cast<HRGN>(*region) : nullptr, erase);
}

BOOL CWnd::RedrawWindow(LPCRECT rect, CRgn* region, UINT flags)
{
    return ::RedrawWindow(m_hWnd, rect, region ? static_cast<HRGN>(*region) : nullptr, flags);
}

// The context must go back through ReleaseDC on the same window. The wrapper is temporary and must
// not be deleted by the caller.
CDC* CWnd::GetDC()
{
    return CDC::FromHandle(::GetDC(m_hWnd));
}

CDC* CWnd::GetWindowDC()
{
    return CDC::FromHandle(::GetWindowDC(m_hWnd));
}

int CWnd::ReleaseDC(CDC* dc)
{
    // Releases the context only; the wrapper object is left to the temporary map.
    return dc ? ::ReleaseDC(m_hWnd, dc->m_hDC) : 0;
}

CDC* CWnd::BeginPaint(LPPAINTSTRUCT paint)
{
    // Belongs in the handling of WM_PAINT and needs a matching EndPaint with the same struct.
    return CDC::FromHandle(::BeginPaint(m_hWnd, paint));
}

namespace {

constexpr UINT kButtonGetCheck = BM_GETCHECK;
constexpr UINT kWndButtonSetCheck = BM_SETCHECK;

} // namespace

void CWnd::CheckDlgButton(int id, UINT check)
{
    ::SendDlgItemMessage(m_hWnd, id, kWndButtonSetCheck, check, 0);
}

UINT CWnd::IsDlgButtonChecked(int id) const
{
    return static_cast<UINT>(::SendDlgItemMessage(m_hWnd, id, kButtonGetCheck, 0, 0));
}

// Both ends are included: 10 to 12 with check 11 sends 0, 1, 0. A check outside the range clears
// the whole group.
void CWnd::CheckRadioButton(int first, int last, int check)
{
    for (int id = first; id <= last; ++id)
        CheckDlgButton(id, id == check ? 1 : 0);
}

int CWnd::MessageBox(LPCSTR text, LPCSTR caption, UINT type)
{
    (void)caption;
    CWinApp* app = AfxGetApp();
    // Goes through the application object, so an override of DoMessageBox sees these boxes too;
    // the caption is not passed on. Without an application nothing is shown and the answer is 0.
    return app ? app->DoMessageBox(text, type, 0) : 0;
}

// ---- CMenu ----

IMPLEMENT_DYNAMIC(CMenu, CObject)

CMenu::~CMenu()
{
    // An attached menu belongs to the object and ends with it. Whoever needs it longer must call
    // Detach first.
    DestroyMenu();
}

// Menus have no map of permanent objects, so a menu held by a CMenu still gets a separate
// temporary wrapper here, and not that CMenu.
CMenu* CMenu::FromHandle(HMENU menu)
{
    if (!menu)
        return nullptr;
    return lum::afx::TemporaryFor(GetThreadState().tempMenus, menu, [menu] {
        auto* wrapper = new CMenu;
        wrapper->m_hMenu = menu;
        return wrapper;
    });
}

void CMenu::DeleteTempMap()
{
    // Clearing the handle first keeps the destructor from destroying menus that were merely
    // wrapped.
    lum::afx::DeleteTemporaries(GetThreadState().tempMenus, [](CMenu& menu) { menu.m_hMenu = nullptr; });
}

// Success passes ownership of the menu to this object. A null handle, or an object that already
// holds a menu, is refused.
BOOL CMenu::Attach(HMENU menu)
{
    if (!menu || m_hMenu)
        return FALSE;
    m_hMenu = menu;
    return TRUE;
}

HMENU CMenu::Detach()
{
    HMENU menu = m_hMenu;
    m_hMenu = nullptr;
    return menu;
}

BOOL CMenu::LoadMenu(LPCSTR name)
{
    return Attach(::LoadMenu(AfxGetResourceHandle(), name));
}

BOOL CMenu::DestroyMenu()
{
    if (!m_hMenu)
        return FALSE;
    // Detach clears the member before the menu is destroyed, so a second call, or the destructor,
    // finds nothing left to do.
    return ::DestroyMenu(Detach());
}

int CMenu::GetMenuString(UINT item, CString& text, UINT flags) const
{
    // A null buffer asks for the length alone. Zero or less covers a missing item as well as one
    // without text, and both give an empty string.
    const int length = ::GetMenuString(m_hMenu, item, nullptr, 0, flags);
    if (length <= 0) {
        text.Empty();
        return 0;
    }
    ::GetMenuString(m_hMenu, item, text.GetBuffer(length), length + 1, flags);
    text.ReleaseBuffer();
    return text.GetLength();
}
