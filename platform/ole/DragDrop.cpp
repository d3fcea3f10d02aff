// OLE drag and drop within the process: drop targets registered per window,
// and the drag loop, which holds the mouse in a hidden window of the dragging
// thread, asks the source whether to go on and tells the target under the
// pointer what happens, again and again while the pointer rests on it.
#include "ole.h"
#include "checked_mutex.h"
#include "user.h"

#include "ole/DropTargets.h"

#include <map>

namespace lum::ole {
namespace {

struct TargetTable {
    lum::Mutex lock;
    std::map<HWND, IDropTarget*> targets GUARDED_BY(lock); // each holds a reference
};

TargetTable& Targets()
{
    static TargetTable* table = new TargetTable;
    return *table;
}

const char kTrackerClass[] = "LumarchiveDragTracker";
// While the pointer rests over a target it is asked again at this interval,
// so that it can scroll its window when the pointer is near an edge.
constexpr UINT kRestTimerId = 1;
constexpr UINT kRestIntervalMs = 50;

void RegisterTrackerClass()
{
    static const bool registered = [] {
        WNDCLASS wc {};
        wc.lpfnWndProc = DefWindowProc;
        wc.lpszClassName = kTrackerClass;
        return RegisterClass(&wc) != 0;
    }();
    (void)registered;
}

DWORD KeyStateNow()
{
    DWORD state = 0;
    const struct {
        int key;
        DWORD flag;
    } keys[] = { { VK_LBUTTON, MK_LBUTTON }, { VK_RBUTTON, MK_RBUTTON }, { VK_MBUTTON, MK_MBUTTON },
                 { VK_SHIFT, MK_SHIFT }, { VK_CONTROL, MK_CONTROL }, { VK_MENU, MK_ALT } };
    for (const auto& k : keys)
        if (GetKeyState(k.key) & 0x8000)
            state |= k.flag;
    return state;
}

bool IsMouseMessage(UINT message) { return message >= WM_MOUSEFIRST && message <= WM_MOUSELAST; }
bool IsKeyMessage(UINT message) { return message >= WM_KEYFIRST && message <= WM_KEYLAST; }

// The target under the pointer and whom it belongs to, with a reference.
IDropTarget* TargetAt(POINT point, HWND* window)
{
    *window = nullptr;
    HWND hwnd = WindowFromPoint(point);
    TargetTable& table = Targets();
    lum::MutexLock guard(table.lock);
    for (; hwnd; hwnd = GetAncestor(hwnd, GA_PARENT)) {
        const auto it = table.targets.find(hwnd);
        if (it != table.targets.end()) {
            it->second->AddRef();
            *window = hwnd;
            return it->second;
        }
    }
    return nullptr;
}

} // namespace

IDropTarget* RegisteredDropTarget(HWND hwnd)
{
    TargetTable& table = Targets();
    lum::MutexLock guard(table.lock);
    const auto it = table.targets.find(hwnd);
    if (it == table.targets.end())
        return nullptr;
    it->second->AddRef();
    return it->second;
}

HRESULT RunLocalDrag(IDataObject* data, IDropSource* source, DWORD okEffects, DWORD* effect)
{
    RegisterTrackerClass();
    HWND tracker = CreateWindowEx(WS_EX_TOOLWINDOW, kTrackerClass, "", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
    if (!tracker)
        return E_OUTOFMEMORY;
    SetCapture(tracker);
    SetTimer(tracker, kRestTimerId, kRestIntervalMs, nullptr);

    DWORD keyState = KeyStateNow();
    POINT point {};
    GetCursorPos(&point);
    bool escape = false;
    IDropTarget* target = nullptr;
    HWND targetWindow = nullptr;
    DWORD current = DROPEFFECT_NONE;
    HRESULT result = DRAGDROP_S_CANCEL;
    bool moved = true;
    DWORD feedback = DROPEFFECT_NONE; // what the source was last told

    while (true) {
        const HRESULT go = source->QueryContinueDrag(escape, keyState);
        if (go == DRAGDROP_S_DROP || go == DRAGDROP_S_CANCEL || FAILED(go)) {
            if (target) {
                if (go == DRAGDROP_S_DROP && current != DROPEFFECT_NONE) {
                    DWORD dropped = okEffects;
                    if (SUCCEEDED(target->Drop(data, keyState, POINTL { point.x, point.y }, &dropped))) {
                        current = dropped & okEffects;
                        result = current != DROPEFFECT_NONE ? DRAGDROP_S_DROP : DRAGDROP_S_CANCEL;
                    } else {
                        current = DROPEFFECT_NONE;
                    }
                } else {
                    target->DragLeave();
                    current = DROPEFFECT_NONE;
                }
                target->Release();
            } else {
                current = DROPEFFECT_NONE;
            }
            if (FAILED(go))
                result = go;
            break;
        }
        if (moved) {
            moved = false;
            HWND window = nullptr;
            IDropTarget* now = TargetAt(point, &window);
            DWORD offered = okEffects;
            if (now != target || window != targetWindow) {
                if (target) {
                    target->DragLeave();
                    target->Release();
                }
                target = now;
                targetWindow = window;
                if (target && FAILED(target->DragEnter(data, keyState, POINTL { point.x, point.y }, &offered)))
                    offered = DROPEFFECT_NONE;
            } else {
                if (now)
                    now->Release();
                if (target && FAILED(target->DragOver(keyState, POINTL { point.x, point.y }, &offered)))
                    offered = DROPEFFECT_NONE;
            }
            current = target ? offered & (okEffects | DROPEFFECT_SCROLL) : DROPEFFECT_NONE;
            feedback = current & ~DROPEFFECT_SCROLL;
            source->GiveFeedback(feedback);
            current &= ~DROPEFFECT_SCROLL;
        }

        MSG msg;
        const BOOL got = GetMessage(&msg, nullptr, 0, 0);
        if (got <= 0) {
            PostQuitMessage(int(msg.wParam));
            escape = true;
            continue;
        }
        if (IsMouseMessage(msg.message)) {
            POINT at { GET_X_LPARAM(msg.lParam), GET_Y_LPARAM(msg.lParam) };
            ClientToScreen(msg.hwnd, &at);
            moved = moved || at.x != point.x || at.y != point.y || msg.message != WM_MOUSEMOVE;
            point = at;
            keyState = DWORD(LOWORD(msg.wParam)) & (MK_LBUTTON | MK_RBUTTON | MK_MBUTTON | MK_SHIFT | MK_CONTROL);
            if (GetKeyState(VK_MENU) & 0x8000)
                keyState |= MK_ALT;
            continue;
        }
        if (msg.message == WM_TIMER && msg.hwnd == tracker) {
            if (target && !moved) {
                DWORD offered = okEffects;
                if (FAILED(target->DragOver(keyState, POINTL { point.x, point.y }, &offered)))
                    offered = DROPEFFECT_NONE;
                current = offered & okEffects;
                if (current != feedback) {
                    feedback = current;
                    source->GiveFeedback(feedback);
                }
            }
            continue;
        }
        if (IsKeyMessage(msg.message)) {
            if ((msg.message == WM_KEYDOWN || msg.message == WM_SYSKEYDOWN) && msg.wParam == VK_ESCAPE)
                escape = true;
            const DWORD buttons = keyState & (MK_LBUTTON | MK_RBUTTON | MK_MBUTTON);
            keyState = buttons | (KeyStateNow() & (MK_SHIFT | MK_CONTROL | MK_ALT));
            moved = true; // the target may change its effect with the keys
            continue;
        }
        TranslateMessage(&msg);
        DispatchMessage(&msg);
    }

    KillTimer(tracker, kRestTimerId);
    ReleaseCapture();
    DestroyWindow(tracker);
    *effect = result == DRAGDROP_S_DROP ? current : DROPEFFECT_NONE;
    return result;
}

} // namespace lum::ole

using namespace lum::ole;

HRESULT RegisterDragDrop(HWND hwnd, LPDROPTARGET target)
{
    if (!target)
        return E_INVALIDARG;
    if (!IsWindow(hwnd))
        return DRAGDROP_E_INVALIDHWND;
    TargetTable& table = Targets();
    {
        lum::MutexLock guard(table.lock);
        if (table.targets.count(hwnd))
            return DRAGDROP_E_ALREADYREGISTERED;
        target->AddRef();
        table.targets[hwnd] = target;
    }
    WatchDropsOnDesktop(hwnd);
    return S_OK;
}

HRESULT RevokeDragDrop(HWND hwnd)
{
    IDropTarget* target = nullptr;
    {
        TargetTable& table = Targets();
        lum::MutexLock guard(table.lock);
        const auto it = table.targets.find(hwnd);
        if (it == table.targets.end())
            return IsWindow(hwnd) ? DRAGDROP_E_NOTREGISTERED : DRAGDROP_E_INVALIDHWND;
        target = it->second;
        table.targets.erase(it);
    }
    target->Release();
    return S_OK;
}

HRESULT DoDragDrop(LPDATAOBJECT data, LPDROPSOURCE source, DWORD okEffects, LPDWORD effect)
{
    if (!data || !source || !effect)
        return E_INVALIDARG;
    *effect = DROPEFFECT_NONE;
    if (DesktopDragAvailable()) {
        // A drag is carried by a held button. The desktop's drag follows the
        // pointer as it is now: begun with every button up (its release taken
        // by another loop, a menu's), it would drop at the next click,
        // wherever that lands. The drag ends before it begins. (Our own loop
        // replays the input queued since, release included.)
        if (GetAsyncKeyState(VK_LBUTTON) >= 0 && GetAsyncKeyState(VK_RBUTTON) >= 0
            && GetAsyncKeyState(VK_MBUTTON) >= 0)
            return DRAGDROP_S_CANCEL;
        return RunDesktopDrag(data, source, okEffects, effect);
    }
    return RunLocalDrag(data, source, okEffects, effect);
}
