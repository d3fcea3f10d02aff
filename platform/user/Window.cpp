/*
 * Maps window handles to window objects, and supplies the desktop window, clocks, folded names,
 * procedure calls and screen positions. AllocHandle puts a window into a slot, FindWindowObject
 * checks slot and generation on the way back, and FreeHandle empties the slot. Slot numbers come
 * from the table shared between processes when that is in use, else from this process alone. The
 * helpers call one another with TreeLock held, which its being recursive allows.
 */
#include "user/Window.h"

#include "user/MessageQueue.h"
#include "user/Metrics.h"
#include "user/SharedWindowTable.h"

#include "kernel.h"

#include <time.h>
#include <unistd.h>

#include <deque>

namespace lum::user {

namespace {

struct Slot {
    WORD generation { 0 };
    std::shared_ptr<Window> window;
};

struct HandleTable {
    // Slot 0 never names a window, slot 1 is the desktop.
    std::vector<Slot> entries GUARDED_BY(TreeLock()) { Slot {}, Slot {} };
    std::deque<WORD> freeSlots GUARDED_BY(TreeLock()); // reused oldest first, so a stale handle lives long
};

HandleTable& Table()
{
    static HandleTable table;
    return table;
}

constexpr size_t kMaxSlots = 0xFFFF; // index 0xFFFF with any generation would still be fine; keep it clear

WORD SlotOf(HWND hwnd) { return static_cast<WORD>(reinterpret_cast<uintptr_t>(hwnd) & 0xFFFF); }
WORD GenerationOf(HWND hwnd) { return static_cast<WORD>((reinterpret_cast<uintptr_t>(hwnd) >> 16) & 0xFFFF); }

} // namespace

lum::RecursiveMutex& TreeLock()
{
    static lum::RecursiveMutex lock;
    return lock;
}

HWND AllocHandle(std::shared_ptr<Window> window)
{
    lum::RecursiveMutexLock guard(TreeLock());
    auto& table = Table();
    WORD index = 0;
    WORD generation = 0;
    // The index may lie far past this process's own slots; slots added to reach it stay empty, and
    // FindWindowObject answers null for them.
    if (SharedAllocHandle(window->threadId, &index, &generation)) {
        // Numbered by the table all processes share, so the handle names
        // this window in every process of the user.
        if (table.entries.size() <= index)
            table.entries.resize(static_cast<size_t>(index) + 1);
        Slot& slot = table.entries[index];
        slot.generation = generation;
        slot.window = std::move(window);
        HWND hwnd = reinterpret_cast<HWND>((static_cast<uintptr_t>(generation) << 16) | index);
        slot.window->handle = hwnd;
        PublishWindow(*slot.window);
        return hwnd;
    }
    // A local number here could clash with an index that another process holds in the shared
    // table.
    if (SharedTableInUse())
        return nullptr; // every shared slot is taken
    // The table grows while 64 or fewer slots are free; from 65 on, or when it can't grow, the
    // oldest free slot is reused.
    if (table.freeSlots.size() > 64 || (table.entries.size() >= kMaxSlots && !table.freeSlots.empty())) {
        index = table.freeSlots.front();
        table.freeSlots.pop_front();
    } else if (table.entries.size() < kMaxSlots) {
        index = static_cast<WORD>(table.entries.size());
        table.entries.push_back({});
    } else {
        return nullptr;
    }
    Slot& slot = table.entries[index];
    // Raising the generation makes old handles to a reused slot stop matching. The first local
    // window lands in slot 2 with generation 1, so its handle is 0x00010002.
    slot.generation = static_cast<WORD>(slot.generation + 1);
    if (slot.generation == 0)
        slot.generation = 1;
    slot.window = std::move(window);
    HWND hwnd = reinterpret_cast<HWND>((static_cast<uintptr_t>(slot.generation) << 16) | index);
    slot.window->handle = hwnd;
    return hwnd;
}

void FreeHandle(HWND hwnd)
{
    lum::RecursiveMutexLock guard(TreeLock());
    auto& table = Table();
    WORD index = SlotOf(hwnd);
    // A stale handle must not empty a slot that has since gone to another window.
    if (index == 0 || index >= table.entries.size() || table.entries[index].generation != GenerationOf(hwnd))
        return;
    // Only the table's reference goes; the object lives on while anyone else holds a shared_ptr to
    // it.
    table.entries[index].window.reset();
    if (SharedTableInUse())
        SharedFreeHandle(hwnd);
    else
        table.freeSlots.push_back(index);
}

std::shared_ptr<Window> FindWindowObject(HWND hwnd)
{
    uintptr_t value = reinterpret_cast<uintptr_t>(hwnd);
    // Slot and generation cover only the low 32 bits, so without this test 0x100010002 would pass
    // for 0x00010002.
    if (value == 0 || value > 0xFFFFFFFFu)
        return nullptr;
    lum::RecursiveMutexLock guard(TreeLock());
    auto& table = Table();
    WORD index = SlotOf(hwnd);
    if (index == 0 || index >= table.entries.size())
        return nullptr;
    const Slot& slot = table.entries[index];
    // A window that is still Destroying is found; a Destroyed one is hidden even before FreeHandle
    // empties its slot.
    if (!slot.window || slot.generation != GenerationOf(hwnd) || slot.window->state == WindowState::Destroyed)
        return nullptr;
    return slot.window;
}

std::shared_ptr<Window> CheckWindow(HWND hwnd)
{
    auto window = FindWindowObject(hwnd);
    if (!window)
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return window;
}

std::vector<std::shared_ptr<Window>> AllWindows()
{
    lum::RecursiveMutexLock guard(TreeLock());
    std::vector<std::shared_ptr<Window>> all;
    for (auto& slot : Table().entries)
        if (slot.window && slot.window->state != WindowState::Destroyed)
            all.push_back(slot.window);
    return all;
}

std::shared_ptr<Window> Desktop()
{
    // The first call makes the desktop; until then slot 1 is empty and handle 0x10001 finds
    // nothing.
    lum::RecursiveMutexLock guard(TreeLock());
    static std::shared_ptr<Window> desktop;
    if (!desktop) {
        desktop = std::make_shared<Window>();
        desktop->cls = std::make_shared<WindowClass>();
        desktop->cls->name = "#32769";
        desktop->cls->proc = DefWindowProc;
        desktop->proc = DefWindowProc;
        desktop->style = WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN | WS_CLIPSIBLINGS;
        RECT screen = VirtualScreenRect();
        desktop->rect = screen;
        desktop->client = screen;
        // Slot 1 in every process: the shared table never hands it out.
        auto& table = Table();
        table.entries[1].generation = 1;
        table.entries[1].window = desktop;
        desktop->handle = reinterpret_cast<HWND>(static_cast<uintptr_t>(0x10001));
    }
    return desktop;
}

HWND DesktopHandle() { return Desktop()->handle; }

DWORD CurrentThreadId()
{
    thread_local DWORD id = GetCurrentThreadId();
    return id;
}

DWORD CurrentProcessId() { return static_cast<DWORD>(getpid()); }

// Cut to 32 bits, the count wraps after 2^32 ms, about 49.7 days.
DWORD TickCount() { return static_cast<DWORD>(NowMs()); }

uint64_t NowMs()
{
    timespec ts {};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<uint64_t>(ts.tv_sec) * 1000u + static_cast<uint64_t>(ts.tv_nsec) / 1000000u;
}

std::string NameKey(LPCSTR name)
{
    if (!name)
        return {};
    // An atom is a small integer in the pointer's place and must not be read as a string.
    if (IS_INTRESOURCE(name))
        return "#" + std::to_string(reinterpret_cast<uintptr_t>(name));
    std::string key(name);
    for (char& c : key)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return key;
}

LRESULT CallWindowProcedure(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    WNDPROC proc = nullptr;
    {
        // The procedure is copied under the lock and called after the guard ends. A caller already
        // holding TreeLock would still hold it during the call.
        lum::RecursiveMutexLock guard(TreeLock());
        auto window = FindWindowObject(hwnd);
        if (!window)
            return 0;
        proc = window->proc;
    }
    return proc ? proc(hwnd, msg, wParam, lParam) : 0;
}

namespace {

// A point of the window's own rectangles, which a child keeps relative to its
// parent's client area, in screen coordinates.
POINT OnScreen(const Window& window, POINT pt) REQUIRES(TreeLock())
{
    // Climbs the tree by recursing through ClientOrigin until a window without WS_CHILD. A child
    // at (10, 20) in a parent whose client area starts at (100, 130) on screen gives (110, 150).
    if (window.isChild()) {
        if (auto parent = FindWindowObject(window.parent)) {
            const POINT base = ClientOrigin(*parent);
            pt.x += base.x;
            pt.y += base.y;
        }
    }
    return pt;
}

} // namespace

POINT WindowOrigin(const Window& window)
{
    lum::RecursiveMutexLock guard(TreeLock());
    return OnScreen(window, { window.rect.left, window.rect.top });
}

POINT ClientOrigin(const Window& window)
{
    lum::RecursiveMutexLock guard(TreeLock());
    return OnScreen(window, { window.client.left, window.client.top });
}

RECT ScreenRect(const Window& window)
{
    POINT origin = WindowOrigin(window);
    return { origin.x, origin.y, origin.x + (window.rect.right - window.rect.left),
             origin.y + (window.rect.bottom - window.rect.top) };
}

} // namespace lum::user
