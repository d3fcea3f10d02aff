// Update regions: invalidation, validation, and WM_PAINT generation order.
#include "user/Paint.h"

#include "user/MessageQueue.h"
#include "user/Window.h"

#include <functional>

using namespace lum::user;

namespace {

QRect ClientBounds(const Window& window) REQUIRES(TreeLock())
{
    return QRect(0, 0, window.client.right - window.client.left, window.client.bottom - window.client.top);
}

// Asks IsWindowVisible rather than the window's own WS_VISIBLE bit, which is all that
// FindWindowToPaint tests at each step of its walk down the tree.
bool Visible(const Window& window)
{
    return IsWindowVisible(window.handle) != FALSE;
}

// Call with TreeLock held. Answers the threads whose queues must look again.
void Change(Window& window, const QRegion* area, UINT flags, std::vector<DWORD>& touched) REQUIRES(TreeLock())
{
    const bool visible = Visible(window);
    // Clipping here bounds the whole recursion: a child receives only what lies inside its
    // parent's client area, then cuts it again to its own.
    QRegion region = area ? (*area & ClientBounds(window)) : QRegion(ClientBounds(window));
    if (flags & RDW_INVALIDATE) {
        // A hidden window, or an area wholly outside the client rectangle, gathers nothing and
        // wakes no thread.
        if (visible && !region.isEmpty()) {
            window.update |= region;
            if (flags & RDW_ERASE)
                window.eraseNeeded = true;
            touched.push_back(window.threadId);
        }
        // Assigned rather than set, so a frame request on a hidden window also drops one still
        // pending.
        if (flags & RDW_FRAME)
            window.ncPaintNeeded = visible;
    } else if (flags & RDW_VALIDATE) {
        window.update -= region;
        // The erase request belongs to the region as a whole: it survives a partial validation and
        // goes once nothing is left to paint.
        if (window.update.isEmpty())
            window.eraseNeeded = false;
        if (flags & RDW_NOFRAME)
            window.ncPaintNeeded = false;
        if (flags & RDW_NOERASE)
            window.eraseNeeded = false;
    }
    // Works without any update region; NeedsPaint accepts the flag alone.
    if (flags & RDW_INTERNALPAINT) {
        window.internalPaint = visible;
        touched.push_back(window.threadId);
    }
    if (flags & RDW_NOINTERNALPAINT)
        window.internalPaint = false;

    // RDW_ALLCHILDREN wins over RDW_NOCHILDREN. With neither, the children follow unless the
    // window has WS_CLIPCHILDREN.
    bool children = (flags & RDW_ALLCHILDREN) || (!(flags & RDW_NOCHILDREN) && !(window.style & WS_CLIPCHILDREN));
    if (!children)
        return;
    for (HWND h : window.children) {
        auto child = FindWindowObject(h);
        if (!child)
            continue;
        // The child's client area in the parent's client coordinates.
        QPoint offset(child->client.left, child->client.top);
        // For a child at (10, 20), a parent area starting at (15, 25) becomes one starting at (5,
        // 5).
        QRegion childArea = region.translated(-offset);
        // An internal paint is meant for the named window alone, so the flag is taken out before
        // descending; the other flags pass on unchanged.
        Change(*child, &childArea, flags & ~RDW_INTERNALPAINT, touched);
    }
}

void NotifyAll(std::vector<DWORD>& threads)
{
    // std::unique drops only neighbouring duplicates, hence the sort. A thread owning several
    // touched windows is notified once.
    std::sort(threads.begin(), threads.end());
    threads.erase(std::unique(threads.begin(), threads.end()), threads.end());
    for (DWORD tid : threads)
        if (tid)
            NotifyPaint(tid);
}

bool NeedsPaint(const Window& window) REQUIRES(TreeLock())
{
    // While redrawOff is set the window is passed over, but its region and flags stay and count
    // again afterwards.
    return !window.redrawOff && (!window.update.isEmpty() || window.internalPaint || window.ncPaintNeeded);
}

} // namespace

namespace lum::user {

HWND FindWindowToPaint(DWORD threadId, HWND filter)
{
    lum::RecursiveMutexLock guard(TreeLock());
    // A std::function because the lambda has to call itself.
    std::function<HWND(const Window&, bool)> walk = [&](const Window& window, bool inFilter) REQUIRES(TreeLock()) -> HWND {
        // Returning here skips the whole subtree, so children of a hidden window are not reached.
        if (!(window.style & WS_VISIBLE))
            return nullptr;
        inFilter = inFilter || window.handle == filter;
        // The thread is tested per window and not used to prune: children are searched even when
        // their parent belongs to another thread.
        if (inFilter && window.threadId == threadId && NeedsPaint(window))
            return window.handle;
        for (HWND h : window.children)
            if (auto child = FindWindowObject(h))
                if (HWND found = walk(*child, inFilter))
                    return found;
        return nullptr;
    };
    auto desktop = Desktop();
    for (HWND h : desktop->children)
        if (auto top = FindWindowObject(h))
            if (HWND found = walk(*top, filter == nullptr))
                return found;
    return nullptr;
}

void ChangeUpdateRegion(HWND hwnd, const QRegion* area, UINT flags)
{
    std::vector<DWORD> touched;
    {
        lum::RecursiveMutexLock guard(TreeLock());
        auto window = FindWindowObject(hwnd);
        if (!window)
            return;
        Change(*window, area, flags, touched);
    }
    // Runs after this function's hold on the tree lock has ended; the thread ids were copied out
    // under it.
    NotifyAll(touched);
}

QRegion TakeUpdateRegion(HWND hwnd, bool* eraseNeeded)
{
    lum::RecursiveMutexLock guard(TreeLock());
    auto window = FindWindowObject(hwnd);
    if (!window)
        return {};
    QRegion region = window->update;
    if (eraseNeeded)
        *eraseNeeded = window->eraseNeeded;
    // Region, erase flag and internal paint go together under one lock, so an invalidation
    // arriving later starts a fresh region. ncPaintNeeded is left set, and alone still makes
    // NeedsPaint true.
    window->update = QRegion();
    window->eraseNeeded = false;
    window->internalPaint = false;
    return region;
}

} // namespace lum::user

namespace {

QRegion FromRect(const RECT& r) { return QRegion(QRect(r.left, r.top, r.right - r.left, r.bottom - r.top)); }

} // namespace

BOOL RedrawWindow(HWND hwnd, const RECT* rect, HRGN, UINT flags)
{
    if (!hwnd)
        hwnd = DesktopHandle();
    if (!CheckWindow(hwnd))
        return FALSE;
    if (flags & (RDW_INVALIDATE | RDW_VALIDATE | RDW_INTERNALPAINT | RDW_NOINTERNALPAINT)) {
        if (rect) {
            QRegion area = FromRect(*rect);
            ChangeUpdateRegion(hwnd, &area, flags);
        } else {
            ChangeUpdateRegion(hwnd, nullptr, flags);
        }
    }
    if (flags & RDW_UPDATENOW) {
        // Paint the window and then its descendants now, through their procedures.
        std::vector<HWND> order { hwnd };
        if (!(flags & RDW_NOCHILDREN)) {
            lum::RecursiveMutexLock guard(TreeLock());
            // The list grows while it is walked, giving parents before their children, level by
            // level. It is indexed because insert may move the storage.
            for (size_t i = 0; i < order.size(); ++i)
                if (auto w = FindWindowObject(order[i]))
                    order.insert(order.end(), w->children.begin(), w->children.end());
        }
        for (HWND h : order) {
            bool paint = false;
            {
                lum::RecursiveMutexLock guard(TreeLock());
                auto w = FindWindowObject(h);
                // Looked up afresh for each window, since an earlier window's WM_PAINT may have
                // destroyed or validated this one. The lock is let go before the message is sent.
                paint = w && w->threadId == CurrentThreadId() && NeedsPaint(*w) && IsWindowVisible(h);
            }
            if (paint)
                SendMessage(h, WM_PAINT, 0, 0);
        }
    }
    return TRUE;
}

BOOL InvalidateRect(HWND hwnd, const RECT* rect, BOOL erase)
{
    // Without a window, everything from the desktop down is invalidated, and both rect and erase
    // are ignored.
    if (!hwnd)
        return RedrawWindow(nullptr, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN);
    return RedrawWindow(hwnd, rect, nullptr, RDW_INVALIDATE | (erase ? RDW_ERASE : 0));
}

BOOL ValidateRect(HWND hwnd, const RECT* rect)
{
    return RedrawWindow(hwnd, rect, nullptr, RDW_VALIDATE | RDW_NOCHILDREN);
}

BOOL GetUpdateRect(HWND hwnd, LPRECT rect, BOOL)
{
    lum::RecursiveMutexLock guard(TreeLock());
    auto window = CheckWindow(hwnd);
    if (!window)
        return FALSE;
    QRect bounds = window->update.boundingRect();
    // QRect's right() and bottom() name the last pixel inside, RECT's the first one outside: a
    // region 10 wide from x = 10 has right() 19 and gives 20.
    if (rect)
        *rect = bounds.isEmpty() ? RECT {} : RECT { bounds.left(), bounds.top(), bounds.right() + 1, bounds.bottom() + 1 };
    return bounds.isEmpty() ? FALSE : TRUE;
}

BOOL UpdateWindow(HWND hwnd)
{
    if (!CheckWindow(hwnd))
        return FALSE;
    // Carries no invalidate flag, so only windows that already need painting get a WM_PAINT.
    return RedrawWindow(hwnd, nullptr, nullptr, RDW_UPDATENOW | RDW_ALLCHILDREN);
}
