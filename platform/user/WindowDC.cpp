// Window DCs, BeginPaint/EndPaint and scrolling: every DC of a window paints
// into its top-level's backing image, clipped to the window's visible region.
#include "user/Caret.h"
#include "user/Display.h"
#include "user/Paint.h"
#include "user/Window.h"

#include "gdi.h"

#include <QPainter>

#include <algorithm>
#include <cstring>
#include <utility>
#include <vector>

using namespace lum::user;

namespace {

std::shared_ptr<Window> TopLevel(std::shared_ptr<Window> window) REQUIRES(TreeLock())
{
    while (window && window->isChild()) {
        auto parent = FindWindowObject(window->parent);
        if (!parent || parent->handle == DesktopHandle())
            break;
        window = parent;
    }
    return window;
}

QRect ImageRect(const Window& window, bool client, QPoint base)
{
    POINT o = client ? ClientOrigin(window) : WindowOrigin(window);
    const RECT& r = client ? window.client : window.rect;
    return QRect(o.x - base.x(), o.y - base.y(), r.right - r.left, r.bottom - r.top);
}

QRegion ToQRegion(const RECT& r) { return QRegion(QRect(r.left, r.top, r.right - r.left, r.bottom - r.top)); }

// A window DC on the window's surface with `clip` (image coordinates) as its visible region.
HDC MakeDC(HWND hwnd, bool client, const QRegion& clip)
{
    auto surface = SurfaceOf(hwnd);
    if (!surface)
        return nullptr;
    return lum::gdi::CreateSurfaceDC(surface, ImageOrigin(hwnd, client), clip, hwnd);
}

int RegionKind(const QRegion& region)
{
    if (region.isEmpty())
        return NULLREGION;
    return region.rectCount() == 1 ? SIMPLEREGION : COMPLEXREGION;
}

} // namespace

namespace lum::user {

std::shared_ptr<lum::gdi::Surface> SurfaceOf(HWND hwnd)
{
    lum::RecursiveMutexLock guard(TreeLock());
    auto top = TopLevel(FindWindowObject(hwnd));
    if (!top)
        return nullptr;
    QSize size(std::max(0, top->rect.right - top->rect.left), std::max(0, top->rect.bottom - top->rect.top));
    if (!top->surface)
        top->surface = std::make_shared<lum::gdi::Surface>();
    auto surface = top->surface;
    lum::MutexLock imageGuard(surface->lock);
    if (surface->image.size() != size) {
        // Keep what was painted where it still fits; the rest is painted anew.
        QImage image(size, QImage::Format_RGB32);
        image.fill(Qt::white);
        if (!surface->image.isNull() && !size.isEmpty()) {
            QPainter painter(&image);
            painter.drawImage(0, 0, surface->image);
        }
        surface->image = image;
        surface->dirty = QRegion(image.rect());
    }
    return surface;
}

QPoint ImageOrigin(HWND hwnd, bool client)
{
    lum::RecursiveMutexLock guard(TreeLock());
    auto window = FindWindowObject(hwnd);
    auto top = TopLevel(window);
    if (!window || !top)
        return {};
    POINT base = WindowOrigin(*top);
    POINT o = client ? ClientOrigin(*window) : WindowOrigin(*window);
    return QPoint(o.x - base.x, o.y - base.y);
}

namespace {
HWND g_locked GUARDED_BY(TreeLock()) = nullptr; // LockWindowUpdate's window
thread_local bool t_ignoreLock = false; // GetDCEx with DCX_LOCKWINDOWUPDATE
} // namespace

QRegion VisibleRegion(HWND hwnd, bool client, bool clipChildren, bool clipSiblings)
{
    lum::RecursiveMutexLock guard(TreeLock());
    auto window = FindWindowObject(hwnd);
    auto top = TopLevel(window);
    if (!window || !top || !IsWindowVisible(hwnd))
        return {};
    POINT b = WindowOrigin(*top);
    QPoint base(b.x, b.y);
    QRegion visible = ImageRect(*window, client, base);
    // Nothing draws into a window while LockWindowUpdate holds it or an ancestor.
    if (g_locked && !t_ignoreLock)
        for (auto w = window; w; w = FindWindowObject(w->parent))
            if (w->handle == g_locked)
                return {};
    // The window's own shape and its ancestors' shapes clip what it shows.
    for (auto w = window; w && w != Desktop(); w = FindWindowObject(w->parent))
        if (w->hasWindowRegion)
            visible &= w->windowRegion.translated(ImageRect(*w, false, base).topLeft());
    if (clipChildren || (window->style & WS_CLIPCHILDREN))
        for (HWND h : window->children)
            if (auto child = FindWindowObject(h); child && (child->style & WS_VISIBLE))
                visible -= ImageRect(*child, false, base);
    auto current = window;
    while (current != top) {
        auto parent = FindWindowObject(current->parent);
        if (!parent)
            break;
        if ((current->style & WS_CLIPSIBLINGS) || (clipSiblings && current == window))
            for (HWND h : parent->children) {
                if (h == current->handle)
                    break; // the siblings in front come first
                if (auto sibling = FindWindowObject(h); sibling && (sibling->style & WS_VISIBLE))
                    visible -= ImageRect(*sibling, false, base);
            }
        visible &= ImageRect(*parent, true, base);
        current = parent;
    }
    return visible;
}

} // namespace lum::user

HDC GetDCEx(HWND hwnd, HRGN clip, DWORD flags)
{
    if (!hwnd) {
        // The screen: drawing there is kept in the desktop's image and not shown.
        auto desktop = Desktop();
        std::shared_ptr<lum::gdi::Surface> surface;
        {
            lum::RecursiveMutexLock guard(TreeLock());
            if (!desktop->surface) {
                QImage image(desktop->rect.right - desktop->rect.left, desktop->rect.bottom - desktop->rect.top,
                             QImage::Format_RGB32);
                image.fill(Qt::white);
                auto made = std::make_shared<lum::gdi::Surface>();
                lum::MutexLock imageGuard(made->lock);
                made->image = std::move(image);
                desktop->surface = made;
            }
            surface = desktop->surface;
        }
        QRect bounds;
        {
            lum::MutexLock guard(surface->lock);
            bounds = surface->image.rect();
        }
        return lum::gdi::CreateSurfaceDC(surface, QPoint(0, 0), QRegion(bounds), DesktopHandle());
    }
    if (!CheckWindow(hwnd))
        return nullptr;
    const bool client = !(flags & DCX_WINDOW);
    t_ignoreLock = (flags & DCX_LOCKWINDOWUPDATE) != 0;
    QRegion visible = VisibleRegion(hwnd, client, (flags & DCX_CLIPCHILDREN) != 0, (flags & DCX_CLIPSIBLINGS) != 0);
    t_ignoreLock = false;
    if (flags & (DCX_INTERSECTRGN | DCX_EXCLUDERGN)) {
        // The region is in screen coordinates.
        QRegion extra;
        if (clip && clip != reinterpret_cast<HRGN>(1)) {
            if (QRegion* r = lum::gdi::RegionFromHandle(clip))
                extra = *r;
        } else {
            RECT screen {};
            GetWindowRect(hwnd, &screen);
            extra = ToQRegion(screen);
        }
        HWND top = GetAncestor(hwnd, GA_ROOT);
        RECT topRect {};
        GetWindowRect(top, &topRect);
        extra.translate(-topRect.left, -topRect.top);
        visible = (flags & DCX_INTERSECTRGN) ? (visible & extra) : (visible - extra);
    }
    if (flags & (DCX_INTERSECTUPDATE | DCX_EXCLUDEUPDATE)) {
        QRegion update;
        {
            lum::RecursiveMutexLock guard(TreeLock());
            if (auto w = FindWindowObject(hwnd))
                update = w->update.translated(ImageOrigin(hwnd, true));
        }
        visible = (flags & DCX_INTERSECTUPDATE) ? (visible & update) : (visible - update);
    }
    return MakeDC(hwnd, client, visible);
}

HDC GetDC(HWND hwnd) { return GetDCEx(hwnd, nullptr, 0); }

HDC GetWindowDC(HWND hwnd) { return GetDCEx(hwnd, nullptr, DCX_WINDOW); }

int ReleaseDC(HWND, HDC dc)
{
    HWND owner = lum::gdi::SurfaceDCOwner(dc);
    if (!lum::gdi::ReleaseSurfaceDC(dc))
        return 0;
    if (owner && owner != DesktopHandle())
        DisplayWindowChanged(owner); // what it drew is shown now
    return 1;
}

HWND WindowFromDC(HDC dc)
{
    HWND owner = lum::gdi::SurfaceDCOwner(dc);
    return owner == DesktopHandle() ? nullptr : owner;
}

BOOL LockWindowUpdate(HWND hwnd)
{
    HWND unlocked = nullptr;
    {
        lum::RecursiveMutexLock guard(TreeLock());
        if (hwnd) {
            // One window at a time, for the whole program.
            if (!FindWindowObject(hwnd) || (g_locked && FindWindowObject(g_locked)))
                return FALSE;
            g_locked = hwnd;
            return TRUE;
        }
        std::swap(unlocked, g_locked);
    }
    // What was drawn meanwhile never showed: the window paints itself again.
    if (unlocked && IsWindow(unlocked))
        RedrawWindow(unlocked, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN);
    return TRUE;
}

HDC BeginPaint(HWND hwnd, LPPAINTSTRUCT paint)
{
    if (!paint || !CheckWindow(hwnd))
        return nullptr;
    HideCaretForPaint(hwnd);
    bool ncPaint = false;
    {
        lum::RecursiveMutexLock guard(TreeLock());
        auto window = FindWindowObject(hwnd);
        ncPaint = window->ncPaintNeeded;
        window->ncPaintNeeded = false;
    }
    if (ncPaint)
        SendMessage(hwnd, WM_NCPAINT, 1, 0);
    bool erase = false;
    QRegion update = TakeUpdateRegion(hwnd, &erase);
    RECT client {};
    GetClientRect(hwnd, &client);
    update &= ToQRegion(client);
    QRegion clip = VisibleRegion(hwnd, true) & update.translated(ImageOrigin(hwnd, true));
    *paint = PAINTSTRUCT {};
    paint->hdc = MakeDC(hwnd, true, clip);
    QRect bounds = update.boundingRect();
    if (!bounds.isEmpty())
        paint->rcPaint = { bounds.left(), bounds.top(), bounds.right() + 1, bounds.bottom() + 1 };
    if (erase)
        paint->fErase = SendMessage(hwnd, WM_ERASEBKGND, reinterpret_cast<WPARAM>(paint->hdc), 0) ? FALSE : TRUE;
    return paint->hdc;
}

BOOL EndPaint(HWND hwnd, const PAINTSTRUCT* paint)
{
    if (paint && paint->hdc)
        lum::gdi::ReleaseSurfaceDC(paint->hdc);
    ShowCaretAfterPaint(hwnd);
    DisplayWindowChanged(hwnd);
    return TRUE;
}

BOOL InvalidateRgn(HWND hwnd, HRGN region, BOOL erase)
{
    if (!region)
        return InvalidateRect(hwnd, nullptr, erase);
    QRegion* area = lum::gdi::RegionFromHandle(region);
    if (!area || !CheckWindow(hwnd))
        return FALSE;
    ChangeUpdateRegion(hwnd, area, RDW_INVALIDATE | (erase ? RDW_ERASE : 0));
    return TRUE;
}

BOOL ValidateRgn(HWND hwnd, HRGN region)
{
    if (!region)
        return ValidateRect(hwnd, nullptr);
    QRegion* area = lum::gdi::RegionFromHandle(region);
    if (!area || !CheckWindow(hwnd))
        return FALSE;
    ChangeUpdateRegion(hwnd, area, RDW_VALIDATE | RDW_NOCHILDREN);
    return TRUE;
}

int GetUpdateRgn(HWND hwnd, HRGN region, BOOL)
{
    QRegion* out = lum::gdi::RegionFromHandle(region);
    if (!out)
        return ERROR;
    lum::RecursiveMutexLock guard(TreeLock());
    auto window = CheckWindow(hwnd);
    if (!window)
        return ERROR;
    *out = window->update;
    return RegionKind(*out);
}

namespace {

// Moves the pixels of `target` (image coordinates) from `shift` away into
// place, within the image: no copy of the image is made. Rectangles are taken
// so that none is written before the pixels another one still has to read
// (a region's rectangles lie in bands of equal rows), and each one's rows in
// the direction of the move.
void MovePixels(QImage& image, const QRegion& target, QPoint shift)
{
    const int bytes = image.depth() / 8;
    const qsizetype stride = image.bytesPerLine();
    uchar* bits = image.bits(); // detaches once if shared, not per row
    const QRegion inside = target & image.rect() & image.rect().translated(shift);
    std::vector<QRect> rects(inside.begin(), inside.end());
    std::sort(rects.begin(), rects.end(), [shift](const QRect& a, const QRect& b) {
        if (a.top() != b.top())
            return shift.y() > 0 ? a.top() > b.top() : a.top() < b.top();
        return shift.x() > 0 ? a.left() > b.left() : a.left() < b.left();
    });
    for (const QRect& r : rects) {
        const size_t length = static_cast<size_t>(r.width()) * bytes;
        for (int i = 0; i < r.height(); ++i) {
            const int y = shift.y() > 0 ? r.bottom() - i : r.top() + i;
            uchar* to = bits + y * stride + static_cast<qsizetype>(r.left()) * bytes;
            const uchar* from = bits + (y - shift.y()) * stride + static_cast<qsizetype>(r.left() - shift.x()) * bytes;
            std::memmove(to, from, length);
        }
    }
}

std::vector<HWND> ChildrenOf(HWND hwnd)
{
    lum::RecursiveMutexLock guard(TreeLock());
    auto window = FindWindowObject(hwnd);
    return window ? window->children : std::vector<HWND> {};
}

// What a window and its descendants show, in image coordinates.
QRegion VisibleWithDescendants(HWND hwnd)
{
    QRegion shown = VisibleRegion(hwnd, false);
    for (HWND child : ChildrenOf(hwnd))
        shown |= VisibleWithDescendants(child);
    return shown;
}

} // namespace

int ScrollWindowEx(HWND hwnd, int dx, int dy, const RECT* scroll, const RECT* clip, HRGN update, LPRECT updateRect,
                   UINT flags)
{
    if (!CheckWindow(hwnd))
        return ERROR;
    // The caret's inverted pixels must not travel with the scrolled ones.
    HideCaretForPaint(hwnd);
    struct CaretBack {
        HWND hwnd;
        ~CaretBack() { ShowCaretAfterPaint(hwnd); }
    } caretBack { hwnd };
    RECT client {};
    GetClientRect(hwnd, &client);
    QRect all = QRect(client.left, client.top, client.right - client.left, client.bottom - client.top);
    QRect source = scroll ? all & QRect(scroll->left, scroll->top, scroll->right - scroll->left, scroll->bottom - scroll->top) : all;
    QRect limit = clip ? all & QRect(clip->left, clip->top, clip->right - clip->left, clip->bottom - clip->top) : all;
    const QPoint shift(dx, dy);
    const QPoint origin = ImageOrigin(hwnd, true);
    QRegion visible = VisibleRegion(hwnd, true); // image coordinates until translated below
    // Children that move along take their pixels with them, even where the
    // window's own drawing leaves them out.
    std::vector<std::pair<HWND, POINT>> movingChildren; // and where each is now
    if (flags & SW_SCROLLCHILDREN) {
        for (HWND child : ChildrenOf(hwnd)) {
            RECT r {};
            GetWindowRect(child, &r);
            POINT pt { r.left, r.top };
            ScreenToClient(hwnd, &pt);
            if (!scroll || source.contains(QPoint(pt.x, pt.y))) {
                movingChildren.emplace_back(child, pt);
                visible |= VisibleWithDescendants(child);
            }
        }
    }
    visible.translate(-origin); // client coordinates
    // Pixels that move: visible source pixels landing inside the clip.
    QRegion moved = (QRegion(source & limit) & visible).translated(shift) & QRegion(limit) & visible;
    if (auto surface = SurfaceOf(hwnd); surface && !moved.isEmpty()) {
        lum::MutexLock guard(surface->lock);
        const QRegion target = moved.translated(origin);
        MovePixels(surface->image, target, shift);
        surface->dirty += target.boundingRect();
    }
    // What the move uncovered needs painting; so does what moved in from an
    // invisible or pending-update part.
    QRegion invalid = (QRegion(source & limit) & visible) - moved;
    {
        lum::RecursiveMutexLock guard(TreeLock());
        if (auto window = FindWindowObject(hwnd)) {
            QRegion inSource = window->update & QRegion(source);
            window->update = (window->update - inSource) | (inSource.translated(shift) & QRegion(limit));
        }
    }
    for (const auto& [child, pt] : movingChildren)
        SetWindowPos(child, nullptr, pt.x + dx, pt.y + dy, 0, 0,
                     SWP_NOZORDER | SWP_NOSIZE | SWP_NOACTIVATE | SWP_NOREDRAW);
    // Once the children are in their new places, those the uncovered part
    // reaches paint their share of it.
    if (flags & SW_INVALIDATE)
        ChangeUpdateRegion(hwnd, &invalid,
                           RDW_INVALIDATE | ((flags & SW_ERASE) ? RDW_ERASE : 0)
                               | ((flags & SW_SCROLLCHILDREN) ? RDW_ALLCHILDREN : RDW_NOCHILDREN));
    if (update)
        if (QRegion* out = lum::gdi::RegionFromHandle(update))
            *out = invalid;
    if (updateRect) {
        QRect b = invalid.boundingRect();
        *updateRect = b.isEmpty() ? RECT {} : RECT { b.left(), b.top(), b.right() + 1, b.bottom() + 1 };
    }
    DisplayWindowChanged(hwnd);
    return RegionKind(invalid);
}

BOOL ScrollWindow(HWND hwnd, int dx, int dy, const RECT* scroll, const RECT* clip)
{
    UINT flags = SW_INVALIDATE | SW_ERASE | (scroll ? 0 : SW_SCROLLCHILDREN);
    return ScrollWindowEx(hwnd, dx, dy, scroll, clip, nullptr, nullptr, flags) != ERROR;
}
