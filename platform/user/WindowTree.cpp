// Walking the window tree: parents, owners, siblings in z-order, enumeration and search.
#include "user/SharedWindowTable.h"
#include "user/SharedWindowTable.h"
#include "user/Window.h"

#include <algorithm>

using namespace lum::user;

namespace {

// Returns a copy of the parent's child list, the window itself included. A parent that no longer
// resolves gives an empty list, which Step turns into null.
std::vector<HWND> Siblings(const Window& window) REQUIRES(TreeLock())
{
    if (auto parent = FindWindowObject(window.parent))
        return parent->children;
    return {};
}

// Goes depth first, so each child is directly followed by its own descendants: with children A and
// B, and A1 below A, the result is A, A1, B. A handle that no longer resolves stays in the list
// but adds nothing beneath it.
void CollectDescendants(HWND parent, std::vector<HWND>& out) REQUIRES(TreeLock())
{
    auto window = FindWindowObject(parent);
    if (!window)
        return;
    for (HWND child : window->children) {
        out.push_back(child);
        CollectDescendants(child, out);
    }
}

// The top-level windows of this process (in z-order) followed by those of
// other processes (front first): the desktop's children as every process sees them.
std::vector<HWND> AllTopLevels() REQUIRES(TreeLock())
{
    // A copy, because the foreign handles appended below must not end up in the desktop's own
    // child list.
    std::vector<HWND> all = Desktop()->children;
    for (auto& foreign : ForeignTopLevels())
        all.push_back(foreign.handle);
    return all;
}

// The desktop's own child list holds no foreign windows, so top-level windows step through the
// combined list. With Siblings alone, GW_HWNDNEXT would stop at this process's last window instead
// of going on to the first foreign one.
std::vector<HWND> SiblingsOf(const Window& window) REQUIRES(TreeLock())
{
    return window.parent == DesktopHandle() ? AllTopLevels() : Siblings(window);
}

// Walks a list of siblings the way GetWindow does.
HWND Step(const std::vector<HWND>& siblings, HWND hwnd, UINT cmd)
{
    if (siblings.empty())
        return nullptr;
    if (cmd == GW_HWNDFIRST)
        return siblings.front();
    if (cmd == GW_HWNDLAST)
        return siblings.back();
    auto it = std::find(siblings.begin(), siblings.end(), hwnd);
    if (it == siblings.end())
        return nullptr;
    // The iterator moves first and is compared afterwards, so the last sibling has no next one.
    if (cmd == GW_HWNDNEXT)
        return ++it == siblings.end() ? nullptr : *it;
    // The test for the first sibling comes before the decrement, since stepping back from begin()
    // is undefined.
    return it == siblings.begin() ? nullptr : *--it;
}

// GetWindow for a top-level window of another process.
HWND ForeignGetWindow(const ForeignWindow& facts, UINT cmd) REQUIRES(TreeLock())
{
    switch (cmd) {
    case GW_OWNER: return facts.owner;
    case GW_HWNDFIRST:
    case GW_HWNDLAST:
    case GW_HWNDNEXT:
    // A window without a record has no place in the combined list, so it gets no z-order answer,
    // though its owner is still reported.
    case GW_HWNDPREV: return facts.hasRecord ? Step(AllTopLevels(), facts.handle, cmd) : nullptr;
    default: return nullptr; // its children and popups are its own business
    }
}

// A null name matches anything. Otherwise both sides go through NameKey, so two names match when
// their keys do.
bool NameMatches(const std::string& actual, LPCSTR wanted)
{
    return !wanted || NameKey(actual.c_str()) == NameKey(wanted);
}

bool ClassMatches(const Window& window, LPCSTR wanted) REQUIRES(TreeLock())
{
    if (!wanted)
        return true;
    // The pointer may carry a class atom instead of text. This has to be decided before
    // NameMatches reads it as a string, because an atom is no readable address.
    if (IS_INTRESOURCE(wanted))
        return window.cls->atom == static_cast<ATOM>(reinterpret_cast<uintptr_t>(wanted));
    return NameMatches(window.cls->name, wanted);
}

} // namespace

HWND GetDesktopWindow() { return DesktopHandle(); }

HWND GetWindow(HWND hwnd, UINT cmd)
{
    lum::RecursiveMutexLock guard(TreeLock());
    auto window = FindWindowObject(hwnd);
    // This process's windows are tried first and foreign ones only on a miss; the handle counts as
    // invalid when both lookups fail.
    if (!window) {
        ForeignWindow facts;
        if (LookUpForeignWindow(hwnd, &facts))
            return ForeignGetWindow(facts, cmd);
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return nullptr;
    }
    switch (cmd) {
    case GW_CHILD: {
        // The desktop needs the combined list here too: if this process has no top-level window,
        // the first foreign one is still found.
        if (hwnd == DesktopHandle()) {
            auto tops = AllTopLevels();
            return tops.empty() ? nullptr : tops.front();
        }
        return window->children.empty() ? nullptr : window->children.front();
    }
    case GW_OWNER: return window->owner;
    case GW_HWNDFIRST:
    case GW_HWNDLAST:
    case GW_HWNDNEXT:
    case GW_HWNDPREV: return Step(SiblingsOf(*window), hwnd, cmd);
    case GW_ENABLEDPOPUP: {
        // Only this process's top-level windows are looked at, in z-order, so the frontmost
        // visible and enabled window owned directly by hwnd wins. Without one the answer is null,
        // not hwnd itself.
        for (HWND h : Desktop()->children) {
            auto w = FindWindowObject(h);
            if (w && w->owner == hwnd && (w->style & WS_VISIBLE) && !(w->style & WS_DISABLED))
                return h;
        }
        return nullptr;
    }
    default: SetLastError(ERROR_INVALID_PARAMETER); return nullptr;
    }
}

HWND GetTopWindow(HWND hwnd) { return GetWindow(hwnd ? hwnd : DesktopHandle(), GW_CHILD); }

HWND GetParent(HWND hwnd)
{
    lum::RecursiveMutexLock guard(TreeLock());
    auto window = FindWindowObject(hwnd);
    if (!window) {
        ForeignWindow facts;
        if (LookUpForeignWindow(hwnd, &facts))
            return (facts.style & WS_POPUP) ? facts.owner : nullptr;
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return nullptr;
    }
    if (window->isChild())
        return window->parent;
    // An owned window that lacks WS_POPUP reports null here, although GW_OWNER would name its
    // owner.
    return (window->style & WS_POPUP) ? window->owner : nullptr;
}

HWND GetAncestor(HWND hwnd, UINT flags)
{
    lum::RecursiveMutexLock guard(TreeLock());
    auto window = CheckWindow(hwnd);
    // The desktop has no ancestor, so it gets null even for GA_ROOT instead of itself.
    if (!window || hwnd == DesktopHandle())
        return nullptr;
    HWND desktop = DesktopHandle();
    switch (flags) {
    // This is the link in the tree and never the owner, unlike GetParent, which answers with the
    // owner for a popup.
    case GA_PARENT: return window->parent;
    case GA_ROOT:
    case GA_ROOTOWNER: {
        // Climbs until the next step would be the desktop, so the result is the top-level window.
        // For a button in a dialog that a main window owns, GA_ROOT gives the dialog and
        // GA_ROOTOWNER goes on to the main window.
        while (window->isChild()) {
            auto parent = FindWindowObject(window->parent);
            if (!parent || parent->handle == desktop)
                break;
            window = parent;
        }
        if (flags == GA_ROOTOWNER)
            while (auto owner = FindWindowObject(window->owner))
                window = owner;
        return window->handle;
    }
    default: SetLastError(ERROR_INVALID_PARAMETER); return nullptr;
    }
}

BOOL IsChild(HWND parent, HWND hwnd)
{
    lum::RecursiveMutexLock guard(TreeLock());
    auto window = FindWindowObject(hwnd);
    // The climb ends at the first window that is not a child, so an owned popup does not count as
    // a child of its owner. The test looks at parents only, so a window is not its own child.
    while (window && window->isChild()) {
        if (window->parent == parent)
            return TRUE;
        window = FindWindowObject(window->parent);
    }
    return FALSE;
}

HWND GetLastActivePopup(HWND hwnd)
{
    lum::RecursiveMutexLock guard(TreeLock());
    auto window = FindWindowObject(hwnd);
    if (!window) {
        ForeignWindow facts;
        ForeignWindow popup;
        if (!LookUpForeignWindow(hwnd, &facts)) {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return nullptr;
        }
        // For a foreign window the popup must be owned by hwnd directly; the longer owner chain is
        // followed only for this process's windows below.
        if (LookUpForeignWindow(facts.lastActivePopup, &popup) && (popup.style & WS_VISIBLE)
            && !(popup.style & WS_DISABLED) && popup.owner == hwnd)
            return popup.handle;
        return hwnd;
    }
    // A message box over a dialog is owned by the dialog, which the window owns.
    auto popup = FindWindowObject(window->lastActivePopup);
    if (!popup || !(popup->style & WS_VISIBLE) || (popup->style & WS_DISABLED))
        return hwnd;
    // Starts at the popup's owner and climbs. For a message box over a dialog, the first step
    // meets the dialog and the second meets hwnd, so the message box is returned. If the chain
    // ends without meeting hwnd, the answer is hwnd itself.
    for (auto owner = FindWindowObject(popup->owner); owner; owner = FindWindowObject(owner->owner))
        if (owner->handle == hwnd)
            return popup->handle;
    return hwnd;
}

HWND SetParent(HWND child, HWND newParent)
{
    lum::RecursiveMutexLock guard(TreeLock());
    auto window = CheckWindow(child);
    auto parent = newParent ? CheckWindow(newParent) : Desktop();
    if (!window || !parent)
        return nullptr;
    // Climbs from the new parent to refuse a loop, including a window made its own parent. With a
    // loop in the tree, IsChild might never stop climbing and CollectDescendants would recurse
    // without end.
    for (auto p = parent; p; p = FindWindowObject(p->parent))
        if (p->handle == child) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return nullptr;
        }
    HWND old = window->parent;
    // Taken out of the old list before being inserted again, so the window is listed once even
    // when old and new parent are the same; it then just moves to the front.
    if (auto oldParent = FindWindowObject(old)) {
        auto& siblings = oldParent->children;
        siblings.erase(std::remove(siblings.begin(), siblings.end(), child), siblings.end());
    }
    // Keep the window where it is on screen.
    RECT screen = ScreenRect(*window);
    // All four client edges are kept relative to the window's top-left corner, and must be taken
    // before rect changes. With rect.left 100 and a client area from 104 to 296 the offsets are 4
    // and 196; if rect.left becomes 30, the client area runs from 34 to 226.
    RECT clientOffset = { window->client.left - window->rect.left, window->client.top - window->rect.top,
                          window->client.right - window->rect.left, window->client.bottom - window->rect.top };
    // A child's rectangle is relative to its parent's client origin, a top-level one to the
    // screen. A window at screen (300, 200) under a parent whose client origin is (250, 150) gets
    // a rect starting at (50, 50).
    POINT base { 0, 0 };
    if (parent->handle != DesktopHandle())
        base = ClientOrigin(*parent);
    window->parent = parent->handle;
    // The style has to follow the move: WS_CHILD goes when the window becomes top-level and is set
    // under any other parent, except on a popup, which keeps its kind.
    if (parent->handle == DesktopHandle())
        window->style &= ~WS_CHILD;
    else if (!(window->style & WS_POPUP))
        window->style |= WS_CHILD;
    window->rect = { screen.left - base.x, screen.top - base.y, screen.right - base.x, screen.bottom - base.y };
    window->client = { window->rect.left + clientOffset.left, window->rect.top + clientOffset.top,
                       window->rect.left + clientOffset.right, window->rect.top + clientOffset.bottom };
    // The front of the list is the top of the z-order, so the window arrives above its new
    // siblings.
    parent->children.insert(parent->children.begin(), child);
    // Published last, when parent, style, rectangles and the child list agree with each other.
    PublishWindow(*window);
    // Null is also the result of a refused call, so null alone does not tell a caller that the
    // move failed.
    return old == DesktopHandle() ? nullptr : old;
}

BOOL EnumChildWindows(HWND parent, WNDENUMPROC proc, LPARAM param)
{
    if (!proc)
        return FALSE;
    // The handles are gathered under the lock and the callbacks run after this function has
    // released it, so a callback may create, move or destroy windows without disturbing the walk.
    std::vector<HWND> all;
    {
        lum::RecursiveMutexLock guard(TreeLock());
        CollectDescendants(parent ? parent : DesktopHandle(), all);
    }
    // IsWindow skips windows that an earlier callback destroyed. A callback that returns false
    // ends the walk, yet the result stays TRUE, unlike in EnumWindows.
    for (HWND h : all)
        if (IsWindow(h) && !proc(h, param))
            break;
    return TRUE;
}

BOOL EnumWindows(WNDENUMPROC proc, LPARAM param)
{
    if (!proc)
        return FALSE;
    std::vector<HWND> tops;
    {
        lum::RecursiveMutexLock guard(TreeLock());
        // Message-only windows sit in the desktop's child list as well and have to be filtered out
        // here.
        for (HWND h : Desktop()->children) {
            auto w = FindWindowObject(h);
            if (w && !w->messageOnly)
                tops.push_back(h);
        }
        for (auto& foreign : ForeignTopLevels())
            tops.push_back(foreign.handle);
    }
    for (HWND h : tops)
        if (IsWindow(h) && !proc(h, param))
            return FALSE;
    return TRUE;
}

BOOL EnumThreadWindows(DWORD threadId, WNDENUMPROC proc, LPARAM param)
{
    if (!proc)
        return FALSE;
    std::vector<HWND> tops;
    {
        lum::RecursiveMutexLock guard(TreeLock());
        // Foreign windows are not consulted, so a thread of another process enumerates nothing and
        // the call returns TRUE.
        for (HWND h : Desktop()->children) {
            auto w = FindWindowObject(h);
            if (w && w->threadId == threadId && !w->messageOnly)
                tops.push_back(h);
        }
    }
    for (HWND h : tops)
        if (IsWindow(h) && !proc(h, param))
            return FALSE;
    return TRUE;
}

HWND FindWindowEx(HWND parent, HWND childAfter, LPCSTR className, LPCSTR windowName)
{
    lum::RecursiveMutexLock guard(TreeLock());
    bool messageOnly = parent == HWND_MESSAGE;
    // HWND_MESSAGE is a marker and no real window. Like null it searches the desktop's children,
    // and messageOnly then picks which kind of window may match.
    auto parentWindow = (parent && !messageOnly) ? CheckWindow(parent) : Desktop();
    if (!parentWindow)
        return nullptr;
    const bool topLevels = parentWindow->handle == DesktopHandle();
    const auto& children = parentWindow->children;
    auto it = children.begin();
    bool afterForeign = false; // childAfter is another process's window: ours come before it
    if (childAfter) {
        it = std::find(children.begin(), children.end(), childAfter);
        // A childAfter missing from an ordinary parent's list ends the search; under the desktop
        // it may still be a foreign window, which is looked up further down.
        if (it == children.end() && !topLevels)
            return nullptr;
        afterForeign = it == children.end();
        if (!afterForeign)
            ++it;
    }
    for (; !afterForeign && it != children.end(); ++it) {
        auto w = FindWindowObject(*it);
        // Works both ways: an ordinary search passes over message-only windows, and a HWND_MESSAGE
        // search passes over all others.
        if (!w || w->messageOnly != messageOnly)
            continue;
        if (ClassMatches(*w, className) && NameMatches(w->text, windowName))
            return w->handle;
    }
    if (topLevels) {
        auto foreign = ForeignTopLevels(messageOnly);
        auto f = foreign.begin();
        if (afterForeign) {
            f = std::find_if(foreign.begin(), foreign.end(), [&](const ForeignWindow& w) { return w.handle == childAfter; });
            // By now childAfter is neither one of ours nor a foreign top-level window, so there is
            // no place to go on from.
            if (f == foreign.end())
                return nullptr;
            ++f;
        }
        // A class atom is this process's: compare by the name it stands for.
        std::string wantedClass;
        if (className && IS_INTRESOURCE(className)) {
            auto cls = FindClass(className);
            if (!cls)
                return nullptr;
            wantedClass = cls->name;
        } else if (className) {
            wantedClass = className;
        }
        for (; f != foreign.end(); ++f)
            if (NameMatches(f->className, className ? wantedClass.c_str() : nullptr) && NameMatches(f->title, windowName))
                return f->handle;
    }
    SetLastError(ERROR_FILE_NOT_FOUND);
    return nullptr;
}

HWND FindWindow(LPCSTR className, LPCSTR windowName)
{
    // A null parent makes this a search of the top-level windows from the front.
    return FindWindowEx(nullptr, nullptr, className, windowName);
}
