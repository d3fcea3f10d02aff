// Icon and cursor objects, the system's cursors and icons, and the one cursor
// the program shows.
#include "user/Cursor.h"

#include "user/Metrics.h"
#include "user/Window.h"

#include "gdi.h"
#include "checked_mutex.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <map>

using namespace lum::user;

namespace {

// Holds icons and cursors together, as both share one kind of object and one range of handles. A
// handle is a key into `icons` and not a pointer, so a stale one is simply not found.
struct IconTable {
    lum::Mutex lock;
    std::map<uintptr_t, std::shared_ptr<IconObject>> icons GUARDED_BY(lock);
    // The offset keeps apart ids that mean different things: 32513 is the I-beam as a cursor,
    // while the error icon of the same number is kept under 98049.
    std::map<int, HICON> system GUARDED_BY(lock); // IDC_/IDI_ id (+ 0x10000 for icons)
    uintptr_t next GUARDED_BY(lock) { 0x20000 }; // handles are never reused
    // Null means that no cursor is set. It stays set while the cursor is hidden by the count
    // below.
    HCURSOR current GUARDED_BY(lock) { nullptr };
    // The cursor shows while this is 0 or more, so a single hiding call is enough at the start.
    int showCount GUARDED_BY(lock) { 0 };
    bool clipped GUARDED_BY(lock) { false };
    RECT clip GUARDED_BY(lock) {};
    void (*observer)() GUARDED_BY(lock) { nullptr };
    IconResourceLoader loader GUARDED_BY(lock) { nullptr };
};

IconTable& Cursors()
{
    static IconTable* table = new IconTable; // used until the last thread ends
    return *table;
}

HICON AddIcon(std::shared_ptr<IconObject> icon)
{
    auto& table = Cursors();
    lum::MutexLock guard(table.lock);
    uintptr_t value = table.next;
    // Handles run 0x20000, 0x20004 and so on. They start above 0xFFFF, so none can be taken for an
    // integer resource id.
    table.next += 4;
    table.icons[value] = std::move(icon);
    return reinterpret_cast<HICON>(value);
}

// The pixels of a bitmap as a top-down 32-bit picture, with its fourth byte.
QImage ReadBitmap(HBITMAP bitmap, int* bitsPixel)
{
    BITMAP info {};
    if (!bitmap || !GetObject(bitmap, sizeof(info), &info) || info.bmWidth <= 0 || info.bmHeight <= 0)
        return {};
    BITMAPINFO header = TopDown32Header(info.bmWidth, info.bmHeight);
    // A row of this format is exactly four bytes per pixel without padding, the same as a 32-bit
    // DIB row, so GetDIBits can write straight into the image.
    QImage image(info.bmWidth, info.bmHeight, QImage::Format_ARGB32);
    HDC screen = GetDC(nullptr);
    int lines = GetDIBits(screen, bitmap, 0, static_cast<UINT>(info.bmHeight), image.bits(), &header, DIB_RGB_COLORS);
    ReleaseDC(nullptr, screen);
    // A partial copy counts as a failure, since the remaining rows would hold arbitrary pixels.
    if (lines != info.bmHeight)
        return {};
    *bitsPixel = info.bmBitsPixel;
    return image;
}

// Tells a picture with real transparency from one whose fourth byte was left at zero throughout.
bool AnyAlpha(const QImage& image)
{
    for (int y = 0; y < image.height(); ++y) {
        auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x)
            if (qAlpha(row[x]))
                return true;
    }
    return false;
}

// Keeps only the black-or-white meaning of a mask (white = 1 lets the screen through).
QImage MaskOf(const QImage& image)
{
    QImage mask(image.size(), QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y) {
        auto* in = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        auto* out = reinterpret_cast<QRgb*>(mask.scanLine(y));
        // The threshold lies in the middle of the range: a grey of 127 becomes black, 128 becomes
        // white.
        for (int x = 0; x < image.width(); ++x)
            out[x] = qGray(in[x]) >= 128 ? 0xFFFFFFFFu : 0xFF000000u;
    }
    return mask;
}

// Builds an icon from copies of the pixels, so the caller's bitmaps are neither kept nor freed.
// Null means that a bitmap could not be read or that a monochrome mask is too low to split.
std::shared_ptr<IconObject> MakeIcon(const ICONINFO& info)
{
    int maskBits = 0;
    QImage mask = ReadBitmap(info.hbmMask, &maskBits);
    if (mask.isNull())
        return nullptr;
    auto icon = std::make_shared<IconObject>();
    // A hotspot passed for an icon is ignored; GetIconInfo reports the centre for icons.
    icon->isIcon = info.fIcon != FALSE;
    if (!icon->isIcon)
        icon->hotspot = { static_cast<LONG>(info.xHotspot), static_cast<LONG>(info.yHotspot) };
    if (info.hbmColor) {
        int colorBits = 0;
        QImage color = ReadBitmap(info.hbmColor, &colorBits);
        if (color.isNull())
            return nullptr;
        icon->width = color.width();
        icon->height = color.height();
        // A 32-bit bitmap with a zero fourth byte everywhere would be wholly invisible if that
        // byte were taken as alpha. Such pictures are made opaque below and rely on the mask
        // instead.
        icon->hasAlpha = colorBits == 32 && AnyAlpha(color);
        if (!icon->hasAlpha) {
            for (int y = 0; y < color.height(); ++y) {
                auto* row = reinterpret_cast<QRgb*>(color.scanLine(y));
                for (int x = 0; x < color.width(); ++x)
                    row[x] |= 0xFF000000u;
            }
        }
        icon->color = color;
        // The mask is cut to the size of the colour picture. Where it is smaller, the copy fills
        // with zero, which reads as black and so as opaque.
        icon->mask = MaskOf(mask).copy(0, 0, icon->width, icon->height);
    } else {
        // A monochrome icon: AND mask on top, XOR mask below.
        icon->monochrome = true;
        icon->width = mask.width();
        // A 32 x 64 mask gives a 32 x 32 icon. A mask of a single row gives height 0 and is
        // refused.
        icon->height = mask.height() / 2;
        if (icon->height <= 0)
            return nullptr;
        QImage both = MaskOf(mask);
        icon->mask = both.copy(0, 0, icon->width, icon->height);
        icon->color = both.copy(0, icon->height, icon->width, icon->height).convertToFormat(QImage::Format_ARGB32);
    }
    return icon;
}

// A system cursor or icon drawn with shapes only (no fonts), 32 x 32, with alpha.
QImage SystemPicture(int id, bool icon)
{
    QImage image(32, 32, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(Qt::black, 1));
    p.setBrush(Qt::white);
    if (icon) {
        QColor face = id == 32513 ? QColor(200, 30, 30) : id == 32515 ? QColor(240, 200, 0) : QColor(30, 80, 200);
        if (id == 32512 || id == 32517) { // application: a small window
            p.setBrush(Qt::white);
            p.drawRect(3, 5, 26, 22);
            p.fillRect(4, 6, 25, 5, QColor(30, 80, 200));
        } else if (id == 32515) { // exclamation: a triangle
            QPolygonF triangle({ QPointF(16, 2), QPointF(30, 29), QPointF(2, 29) });
            p.setBrush(face);
            p.drawPolygon(triangle);
            p.fillRect(15, 10, 3, 11, Qt::black);
            p.fillRect(15, 23, 3, 3, Qt::black);
        } else {
            p.setBrush(face);
            p.drawEllipse(2, 2, 28, 28);
            p.setPen(QPen(Qt::white, 3));
            if (id == 32513) { // error: a cross
                p.drawLine(10, 10, 22, 22);
                p.drawLine(22, 10, 10, 22);
            } else if (id == 32514) { // question: a hook and a dot
                // Qt counts angles in sixteenths of a degree, and a negative span runs clockwise.
                // The hook starts at the left, goes over the top and ends at the bottom, where the
                // short line continues it.
                p.drawArc(11, 7, 10, 10, 180 * 16, -270 * 16);
                p.drawLine(16, 17, 16, 20);
                p.drawPoint(16, 24);
            } else { // information: a dot and a bar
                p.drawPoint(16, 9);
                p.drawLine(16, 14, 16, 24);
            }
        }
        return image;
    }
    switch (id) {
    case 32513: // I-beam
        p.drawLine(12, 4, 20, 4);
        p.drawLine(16, 4, 16, 28);
        p.drawLine(12, 28, 20, 28);
        break;
    case 32515: // cross
        p.drawLine(16, 2, 16, 30);
        p.drawLine(2, 16, 30, 16);
        break;
    case 32514: { // wait: an hourglass
        // The centre point is visited twice, so the outline becomes two triangles that meet at
        // (16, 16).
        QPolygonF glass({ QPointF(8, 2), QPointF(24, 2), QPointF(16, 16), QPointF(24, 30), QPointF(8, 30),
                          QPointF(16, 16) });
        p.drawPolygon(glass);
        break;
    }
    case 32648: // no
        p.setPen(QPen(Qt::red, 3));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(5, 5, 22, 22);
        p.drawLine(9, 23, 23, 9);
        break;
    case 32642: case 32643: case 32644: case 32645: case 32646: case 32640: { // sizing arrows
        p.setPen(QPen(Qt::black, 2));
        if (id == 32644 || id == 32646 || id == 32640)
            p.drawLine(4, 16, 28, 16);
        if (id == 32645 || id == 32646 || id == 32640)
            p.drawLine(16, 4, 16, 28);
        if (id == 32642)
            p.drawLine(6, 6, 26, 26);
        if (id == 32643)
            p.drawLine(26, 6, 6, 26);
        break;
    }
    default: { // the arrow, also for the hand, help, up-arrow and starting cursors
        QPainterPath arrow;
        // The tip of the arrow is at (1, 1), which must agree with SystemHotspot, or clicks would
        // land beside the tip.
        arrow.moveTo(1, 1);
        arrow.lineTo(1, 22);
        arrow.lineTo(6, 17);
        arrow.lineTo(10, 26);
        arrow.lineTo(13, 25);
        arrow.lineTo(9, 16);
        arrow.lineTo(16, 16);
        arrow.closeSubpath();
        p.drawPath(arrow);
        break;
    }
    }
    return image;
}

// The listed ids are drawn as the arrow and point with its tip; the others use the centre of the
// 32 x 32 picture.
POINT SystemHotspot(int id)
{
    switch (id) {
    case 32512: case 32516: case 32649: case 32650: case 32651: return { 1, 1 };
    default: return { 16, 16 };
    }
}

bool IsSystemCursorId(int id) { return (id >= 32512 && id <= 32516) || (id >= 32640 && id <= 32651 && id != 32647); }
bool IsSystemIconId(int id) { return id >= 32512 && id <= 32517; }

// Draws a system object on first use and returns the same handle from then on. Only integer names
// in the known range are accepted; anything else sets the error and gives null.
HICON SystemObject(LPCSTR name, bool icon)
{
    if (!IS_INTRESOURCE(name)) {
        SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
        return nullptr;
    }
    int id = static_cast<int>(reinterpret_cast<uintptr_t>(name));
    if (icon ? !IsSystemIconId(id) : !IsSystemCursorId(id)) {
        SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
        return nullptr;
    }
    auto& table = Cursors();
    int key = icon ? id + 0x10000 : id;
    {
        // The lock covers only the lookup. The drawing runs without it, and AddIcon takes it
        // itself.
        lum::MutexLock guard(table.lock);
        auto it = table.system.find(key);
        if (it != table.system.end())
            return it->second;
    }
    auto object = std::make_shared<IconObject>();
    object->isIcon = icon;
    object->systemId = id;
    object->color = SystemPicture(id, icon);
    object->width = object->color.width();
    object->height = object->color.height();
    object->hasAlpha = true;
    object->mask = QImage(object->color.size(), QImage::Format_RGB32);
    // The mask follows from the picture: a pixel with any alpha at all gets black, for opaque, and
    // an untouched one gets white.
    for (int y = 0; y < object->height; ++y)
        for (int x = 0; x < object->width; ++x)
            object->mask.setPixel(x, y, qAlpha(object->color.pixel(x, y)) ? 0xFF000000u : 0xFFFFFFFFu);
    if (!icon)
        object->hotspot = SystemHotspot(id);
    HICON handle = AddIcon(object);
    lum::MutexLock guard(table.lock);
    // Two threads may have made it at once: the first one stays.
    auto [it, added] = table.system.emplace(key, handle);
    // The later thread's icon is dropped again, so both callers return the same handle and no
    // unreachable object stays in the table.
    if (!added)
        table.icons.erase(reinterpret_cast<uintptr_t>(handle));
    return it->second;
}

void NotifyCursorChanged()
{
    void (*observer)() = nullptr;
    {
        auto& table = Cursors();
        lum::MutexLock guard(table.lock);
        // The pointer is copied and called after the lock is released, so the observer can itself
        // call ShownCursor, which takes the same lock. Callers must not hold it either.
        observer = table.observer;
    }
    if (observer)
        observer();
}

// A new bitmap holding `image` (32 bits, or monochrome when `mono`).
HBITMAP BitmapOf(const QImage& image, bool mono)
{
    QImage argb = image.convertToFormat(QImage::Format_ARGB32);
    BITMAPINFO info = TopDown32Header(argb.width(), argb.height());
    HDC screen = GetDC(nullptr);
    HBITMAP bitmap = mono ? CreateBitmap(argb.width(), argb.height(), 1, 1, nullptr)
                          : CreateCompatibleBitmap(screen, argb.width(), argb.height());
    if (bitmap)
        SetDIBits(screen, bitmap, 0, static_cast<UINT>(argb.height()), argb.constBits(), &info, DIB_RGB_COLORS);
    ReleaseDC(nullptr, screen);
    return bitmap;
}

} // namespace

namespace lum::user {

BITMAPINFO TopDown32Header(int width, int height)
{
    BITMAPINFO info {};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = width;
    // A negative height means that the top row comes first, which is the row order of QImage. A
    // positive one would turn the pictures upside down.
    info.bmiHeader.biHeight = -height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    return info;
}

// Flattens mask and colour into one picture with alpha; a picture with its own alpha is returned
// as it is.
QImage IconObject::Composed() const
{
    if (hasAlpha)
        return color;
    QImage out(width, height, QImage::Format_ARGB32);
    for (int y = 0; y < height; ++y) {
        auto* m = reinterpret_cast<const QRgb*>(mask.constScanLine(y));
        auto* c = reinterpret_cast<const QRgb*>(color.constScanLine(y));
        auto* o = reinterpret_cast<QRgb*>(out.scanLine(y));
        for (int x = 0; x < width; ++x) {
            bool through = (m[x] & 0xFFFFFF) != 0;
            bool black = (c[x] & 0xFFFFFF) == 0;
            // A black mask shows the colour, opaque. A white mask with black lets the screen
            // through. A white mask with any other colour would invert the screen, which alpha
            // cannot express, so it becomes solid black.
            o[x] = !through ? (c[x] | 0xFF000000u) : black ? 0u : 0xFF000000u;
        }
    }
    return out;
}

// The shared pointer keeps the object usable even if another thread destroys the handle meanwhile.
// An unknown handle, null included, gives a null pointer.
std::shared_ptr<IconObject> LookupIcon(HICON icon)
{
    auto& table = Cursors();
    lum::MutexLock guard(table.lock);
    auto it = table.icons.find(reinterpret_cast<uintptr_t>(icon));
    return it == table.icons.end() ? nullptr : it->second;
}

// Gives null while the count is negative, unlike GetCursor, which reports the cursor that is set
// even when it is hidden.
HCURSOR ShownCursor()
{
    auto& table = Cursors();
    lum::MutexLock guard(table.lock);
    return table.showCount >= 0 ? table.current : nullptr;
}

void SetCursorObserver(void (*observer)())
{
    auto& table = Cursors();
    lum::MutexLock guard(table.lock);
    table.observer = observer;
}

void SetIconResourceLoader(IconResourceLoader loader)
{
    auto& table = Cursors();
    lum::MutexLock guard(table.lock);
    table.loader = loader;
}

// Returns false and leaves the point alone when no clip is set.
bool ClipCursorPoint(POINT* point)
{
    auto& table = Cursors();
    lum::MutexLock guard(table.lock);
    if (!table.clipped)
        return false;
    // The right edge is exclusive: with a clip from 0 to 100 the largest x is 99. An empty clip at
    // 50 would give an upper bound of 49, below the lower one, which std::clamp does not allow;
    // the inner max raises it to 50 and pins the point there.
    point->x = std::clamp(point->x, table.clip.left, std::max(table.clip.left, table.clip.right - 1));
    point->y = std::clamp(point->y, table.clip.top, std::max(table.clip.top, table.clip.bottom - 1));
    return true;
}

} // namespace lum::user

HICON CreateIconIndirect(PICONINFO info)
{
    if (!info || !info->hbmMask) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    auto icon = MakeIcon(*info);
    if (!icon) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    return AddIcon(std::move(icon));
}

namespace {

// Serves CreateIcon and CreateCursor: makes temporary bitmaps from the raw bits, lets
// CreateIconIndirect copy their pixels and then deletes them whether or not an icon came of it.
HICON FromMonoBits(bool isIcon, int xHot, int yHot, int width, int height, BYTE planes, BYTE bitsPixel,
                   const void* andBits, const void* xorBits)
{
    if (width <= 0 || height <= 0 || !andBits || !xorBits) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    HBITMAP mask = CreateBitmap(width, height, 1, 1, andBits);
    HBITMAP color = (planes == 1 && bitsPixel == 1) ? CreateBitmap(width, height, 1, 1, xorBits)
                                                    : CreateBitmap(width, height, planes, bitsPixel, xorBits);
    ICONINFO info;
    info.fIcon = isIcon;
    info.xHotspot = static_cast<DWORD>(xHot);
    info.yHotspot = static_cast<DWORD>(yHot);
    info.hbmMask = mask;
    info.hbmColor = color;
    HICON icon = (mask && color) ? CreateIconIndirect(&info) : nullptr;
    // MakeIcon marks an icon as monochrome only when there is no colour bitmap. Here the two masks
    // arrive separately, so the mark is added afterwards, and GetIconInfo then returns them
    // stacked in one bitmap.
    if (icon && bitsPixel == 1)
        if (auto object = LookupIcon(icon))
            object->monochrome = true;
    DeleteObject(mask);
    DeleteObject(color);
    return icon;
}

} // namespace

HICON CreateIcon(HINSTANCE, int width, int height, BYTE planes, BYTE bitsPixel, const BYTE* andBits,
                 const BYTE* xorBits)
{
    return FromMonoBits(true, 0, 0, width, height, planes, bitsPixel, andBits, xorBits);
}

HCURSOR CreateCursor(HINSTANCE, int xHotSpot, int yHotSpot, int width, int height, const void* andBits,
                     const void* xorBits)
{
    return FromMonoBits(false, xHotSpot, yHotSpot, width, height, 1, 1, andBits, xorBits);
}

BOOL DestroyIcon(HICON icon)
{
    auto& table = Cursors();
    bool wasCurrent = false;
    {
        lum::MutexLock guard(table.lock);
        auto it = table.icons.find(reinterpret_cast<uintptr_t>(icon));
        if (it == table.icons.end()) {
            SetLastError(ERROR_INVALID_CURSOR_HANDLE);
            return FALSE;
        }
        // System objects are shared by all who loaded them and their handles stay in the cache, so
        // the call succeeds without removing anything.
        if (it->second->systemId)
            return TRUE;
        table.icons.erase(it);
        // The screen never shows a destroyed cursor.
        if (table.current == icon) {
            table.current = nullptr;
            wasCurrent = true;
        }
    }
    // Told after the lock is released, because NotifyCursorChanged takes it again.
    if (wasCurrent)
        NotifyCursorChanged();
    return TRUE;
}

BOOL DestroyCursor(HCURSOR cursor) { return DestroyIcon(cursor); }

HICON CopyIcon(HICON icon)
{
    auto object = LookupIcon(icon);
    if (!object) {
        SetLastError(ERROR_INVALID_CURSOR_HANDLE);
        return nullptr;
    }
    auto copy = std::make_shared<IconObject>(*object);
    // A copy of a system object is an ordinary one: with the id cleared, DestroyIcon really
    // removes it.
    copy->systemId = 0;
    return AddIcon(std::move(copy));
}

// The bitmaps handed out are new ones that the caller has to delete.
BOOL GetIconInfo(HICON icon, PICONINFO info)
{
    auto object = LookupIcon(icon);
    if (!object || !info) {
        SetLastError(object ? ERROR_INVALID_PARAMETER : ERROR_INVALID_CURSOR_HANDLE);
        return FALSE;
    }
    info->fIcon = object->isIcon;
    // An icon reports its centre, so a 32 x 32 icon gives (16, 16); a cursor reports its stored
    // hotspot.
    info->xHotspot = static_cast<DWORD>(object->isIcon ? object->width / 2 : object->hotspot.x);
    info->yHotspot = static_cast<DWORD>(object->isIcon ? object->height / 2 : object->hotspot.y);
    if (object->monochrome) {
        // The reverse of the split in MakeIcon: mask above, colour below, so a 32 x 32 icon
        // becomes one 32 x 64 bitmap and the null colour bitmap marks the layout.
        QImage both(object->width, object->height * 2, QImage::Format_RGB32);
        QPainter p(&both);
        p.drawImage(0, 0, object->mask);
        p.drawImage(0, object->height, object->color);
        p.end();
        info->hbmMask = BitmapOf(both, true);
        info->hbmColor = nullptr;
    } else {
        info->hbmMask = BitmapOf(object->mask, true);
        info->hbmColor = BitmapOf(object->color, false);
    }
    return TRUE;
}

namespace {

// A system object for a null instance, else whatever the resource library loads.
HICON LoadObject(HINSTANCE instance, LPCSTR name, bool cursor)
{
    // SystemObject asks whether an icon is wanted, the opposite of `cursor`, hence the negation.
    if (!instance)
        return SystemObject(name, !cursor);
    IconResourceLoader loader = nullptr;
    {
        auto& table = Cursors();
        lum::MutexLock guard(table.lock);
        // Copied out so that the loader runs without the lock; a loader that creates an icon
        // through the functions above needs to take it.
        loader = table.loader;
    }
    if (!loader) {
        SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
        return nullptr;
    }
    return loader(instance, name, cursor);
}

} // namespace

HCURSOR LoadCursor(HINSTANCE instance, LPCSTR name) { return LoadObject(instance, name, true); }

HICON LoadIcon(HINSTANCE instance, LPCSTR name) { return LoadObject(instance, name, false); }

HCURSOR SetCursor(HCURSOR cursor)
{
    auto& table = Cursors();
    HCURSOR previous = nullptr;
    {
        lum::MutexLock guard(table.lock);
        // An unknown handle changes nothing and returns the cursor that is still set. Null is
        // accepted and means no cursor.
        if (cursor && !table.icons.count(reinterpret_cast<uintptr_t>(cursor))) {
            SetLastError(ERROR_INVALID_CURSOR_HANDLE);
            return table.current;
        }
        previous = table.current;
        table.current = cursor;
    }
    // Setting the same cursor again, as programs do on every mouse move, does not disturb the
    // observer.
    if (previous != cursor)
        NotifyCursorChanged();
    return previous;
}

HCURSOR GetCursor()
{
    auto& table = Cursors();
    lum::MutexLock guard(table.lock);
    return table.current;
}

int ShowCursor(BOOL show)
{
    auto& table = Cursors();
    int count = 0;
    bool changed = false;
    {
        lum::MutexLock guard(table.lock);
        int before = table.showCount;
        table.showCount += show ? 1 : -1;
        count = table.showCount;
        // Only crossing between -1 and 0 changes what is seen. Hiding twice goes 0, -1, -2 and
        // notifies once; showing twice goes -1, 0 and notifies on the second call.
        changed = (before >= 0) != (count >= 0);
    }
    if (changed)
        NotifyCursorChanged();
    return count;
}

BOOL ClipCursor(const RECT* rect)
{
    auto& table = Cursors();
    {
        lum::MutexLock guard(table.lock);
        table.clipped = rect != nullptr;
        if (rect) {
            RECT screen = VirtualScreenRect();
            // A rectangle wholly off the screen becomes an empty one at its own corner, which
            // ClipCursorPoint treats as a single point.
            if (!IntersectRect(&table.clip, rect, &screen))
                table.clip = { rect->left, rect->top, rect->left, rect->top };
        }
    }
    // The position is handled after the lock is released, because ClipCursorPoint, which applies
    // the clip, takes the same lock.
    POINT pt {};
    GetCursorPos(&pt);
    if (rect)
        SetCursorPos(pt.x, pt.y); // moves it inside
    return TRUE;
}

BOOL GetClipCursor(LPRECT rect)
{
    if (!rect)
        return FALSE;
    auto& table = Cursors();
    // Without a clip the whole virtual screen is reported, so the caller gets a usable rectangle
    // either way.
    lum::MutexLock guard(table.lock);
    *rect = table.clipped ? table.clip : VirtualScreenRect();
    return TRUE;
}

BOOL GetCursorInfo(PCURSORINFO info)
{
    // The caller must fill in cbSize beforehand; a structure of another size is refused before
    // anything is written to it.
    if (!info || info->cbSize != sizeof(CURSORINFO)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    auto& table = Cursors();
    {
        lum::MutexLock guard(table.lock);
        // The cursor is reported even while hidden; only the flags tell whether it shows.
        info->hCursor = table.current;
        info->flags = table.showCount >= 0 ? CURSOR_SHOWING : 0;
    }
    GetCursorPos(&info->ptScreenPos);
    return TRUE;
}
