/*
 * Carries the shared behaviour of items: counting, the life of the thumbnail, fitted drawing and
 * display texts. Drawing without a picture queues a request with the manager; RequestThumbnail
 * later takes the picture from the cache file or from CreateThumbnail and posts to the windows,
 * whose next draw finds it. The queued and tried flags stop repeated requests until ResetThumbnail
 * clears them. Pictures are shared pointers copied or replaced under m_lock, so scaling and file
 * reading happen outside it. Without a manager an item draws what it has but queues nothing.
 */
#include "render/WrapCore.h"

#include "render/DataCacheManager.h"
#include "render/PhotoDateText.h"
#include "render/ThumbnailCacheFile.h"

#include "duzo_effect.h"
#include "duzo_image.h"
#include "env/PathFunctions.h"
#include "env/PrivateMessages.h"
#include "gdi.h"
#include "kernel_files.h"
#include "kernel_locale.h"
#include "kernel_sync.h"
#include "user.h"

#include <algorithm>

namespace {

// A zero time stands for "not known" here, both for the photo date and for the last-write time.
bool IsZeroTime(const FILETIME& time) { return time.dwLowDateTime == 0 && time.dwHighDateTime == 0; }

LONG Width(const RECT& rect) { return rect.right - rect.left; }
LONG Height(const RECT& rect) { return rect.bottom - rect.top; }

}

// Compares w/h with W/H by cross-multiplying, in 64 bits so that the products do not overflow. A
// 400 x 300 picture in a 100 x 100 cell: 40000 is not below 30000, so the width stays 100, the
// height becomes 75 and dy is 12, giving rows 12 to 87. Nothing is written to out on FALSE.
BOOL FitIntoCell(LONG w, LONG h, const RECT& cell, RECT* out)
{
    if (w <= 0 || h <= 0 || !out)
        return FALSE;
    const long long W = Width(cell), H = Height(cell);
    long long width = W, height = H, dx = 0, dy = 0;
    if (static_cast<long long>(w) * H < static_cast<long long>(h) * W) {
        width = static_cast<long long>(w) * H / h;
        dx = (W - width) / 2;
    } else {
        height = static_cast<long long>(h) * W / w;
        dy = (H - height) / 2;
    }
    out->left = static_cast<LONG>(cell.left + dx);
    out->top = static_cast<LONG>(cell.top + dy);
    out->right = static_cast<LONG>(out->left + width);
    out->bottom = static_cast<LONG>(out->top + height);
    return TRUE;
}

std::string MakeSizeText(ULONGLONG size)
{
    // The remainder test rounds up without the overflow that adding 1023 could cause: 1500000
    // bytes are 1464 whole kilobytes and a rest, so 1465.
    const ULONGLONG kilobytes = size / 1024 + (size % 1024 ? 1 : 0);
    const std::string digits = std::to_string(kilobytes);
    char separator[8] = "";
    if (GetLocaleInfo(LOCALE_USER_DEFAULT, LOCALE_STHOUSAND, separator, sizeof separator) <= 0)
        separator[0] = '\0';
    std::string grouped;
    for (size_t i = 0; i < digits.size(); ++i) {
        // A separator goes in wherever the digits still to come are a multiple of three: for 1465
        // that is before the 4. If the locale gives none, the digits stay ungrouped.
        if (i > 0 && (digits.size() - i) % 3 == 0)
            grouped += separator;
        grouped += digits[i];
    }
    return grouped + " KB";
}

// A null path and an empty one both leave m_path empty; m_hasPath tells them apart, so GetPath
// answers null only for the former.
WrapCore::WrapCore(const char* path, HWND owner, DataCacheManager* manager)
    : m_owner(owner)
    , m_path(path ? path : "")
    , m_hasPath(path != nullptr)
    , m_name(path ? GetFileNamePtr(path) : "")
    , m_manager(manager)
{
}

WrapCore::~WrapCore() = default;

// ---- counting ----------------------------------------------------------------

LONG WrapCore::AddRef() { return m_refs.fetch_add(1) + 1; }

LONG WrapCore::Release()
{
    // Read first: once the count has fallen, another thread may end the item.
    DataCacheManager* const manager = m_manager;
    const int id = m_id.load();
    const LONG count = m_refs.fetch_sub(1) - 1;
    // A count of 1 means "only the table is left" just for an item that has an id and a manager;
    // otherwise the last keeper simply goes on holding it. The answer comes from the local count
    // because the item may be gone by then.
    if (count == 0)
        delete this;
    else if (count == 1 && id >= 0 && manager)
        manager->DropItem(id); // nothing when the table no longer holds it
    return count;
}

// ---- render requests ---------------------------------------------------------

bool WrapCore::IsRegistered() const { return m_manager && m_manager->HoldsItem(GetId(), this); }

void WrapCore::QueueCacheWrite()
{
    if (m_manager)
        m_manager->QueueCacheWrite(GetId());
}

void WrapCore::RaisePriority()
{
    if (m_manager)
        m_manager->RaisePriority(GetId());
}

// The second image's size is cleared with the pictures; otherwise SetCellSize would find the old
// size unchanged and queue nothing. The flags are lowered so that the next draw can ask again. The
// lock is let go before the manager is called.
void WrapCore::ResetThumbnail()
{
    {
        lum::MutexLock guard(m_lock);
        m_thumbnail.reset();
        m_secondImage.reset();
        m_secondImageSize = {};
    }
    m_tried.store(false);
    m_queued.store(false);
    if (m_manager)
        m_manager->CancelItemCommands(GetId());
    lum::MutexLock guard(m_lock);
    m_dateText.clear();
    m_photoDate = {};
}

void WrapCore::RequestThumbnail()
{
    const char* path = GetPath();
    // A thumbnail read from a valid cache file is announced without the
    // registration check: the window that asked is still showing it.
    if (path && m_diskCache && m_manager && LoadThumbnailCache()) {
        Notify(WM_THUMBNAIL_READY, true);
    } else if (CreateThumbnail()) {
        // Making the picture can take long enough for the item to leave the table meanwhile; its
        // result is then neither announced nor written to the cache.
        if (IsRegistered()) {
            Notify(WM_THUMBNAIL_READY, true);
            QueueCacheWrite();
        }
    } else if (IsRegistered()) {
        Notify(WM_THUMBNAIL_FAILED, true);
    }
}

void WrapCore::Notify(UINT message, bool listenersToo, LPARAM lParam)
{
    const WPARAM id = static_cast<WPARAM>(GetId());
    // The lock keeps the listener list steady during the loop. PostMessage only queues the
    // message, so no window's handler runs while the lock is held.
    lum::MutexLock guard(m_lock);
    if (m_owner)
        PostMessage(m_owner, message, id, lParam);
    if (!listenersToo)
        return;
    for (HWND window : m_listeners)
        PostMessage(window, message, id, lParam);
}

BOOL WrapCore::AddListener(HWND window)
{
    lum::MutexLock guard(m_lock);
    // A window is kept once, so a single RemoveListener ends its messages however often it was
    // added.
    if (std::find(m_listeners.begin(), m_listeners.end(), window) != m_listeners.end())
        return FALSE;
    m_listeners.push_back(window);
    return TRUE;
}

BOOL WrapCore::RemoveListener(HWND window)
{
    lum::MutexLock guard(m_lock);
    const auto found = std::find(m_listeners.begin(), m_listeners.end(), window);
    if (found == m_listeners.end())
        return FALSE;
    m_listeners.erase(found);
    return TRUE;
}

// ---- pictures ----------------------------------------------------------------

std::shared_ptr<const TImage> WrapCore::GetThumbnail() const
{
    // The copy taken under the lock keeps the picture alive for the caller even if another thread
    // replaces or resets it.
    lum::MutexLock guard(m_lock);
    return m_thumbnail;
}

std::shared_ptr<const TImage> WrapCore::GetSecondImage() const
{
    lum::MutexLock guard(m_lock);
    return m_secondImage;
}

bool WrapCore::HasThumbnail() const
{
    lum::MutexLock guard(m_lock);
    return m_thumbnail != nullptr;
}

void WrapCore::SetThumbnail(std::shared_ptr<const TImage> picture)
{
    lum::MutexLock guard(m_lock);
    m_thumbnail = std::move(picture);
}

void WrapCore::SetSecondImage(std::shared_ptr<const TImage> picture)
{
    lum::MutexLock guard(m_lock);
    m_secondImage = std::move(picture);
}

SIZE WrapCore::GetSecondImageSize() const
{
    lum::MutexLock guard(m_lock);
    return m_secondImageSize;
}

const BITMAPINFOHEADER* WrapCore::GetBitmapInfoHeader() const
{
    // This local reference ends on return, so the raw pointer lasts only as long as something
    // else, normally the item, keeps the picture.
    const std::shared_ptr<const TImage> thumbnail = GetThumbnail();
    return thumbnail ? thumbnail->GetBITMAPINFOHEADER() : nullptr;
}

const BYTE* WrapCore::GetThumbnailBits() const
{
    const std::shared_ptr<const TImage> thumbnail = GetThumbnail();
    return thumbnail ? thumbnail->GetBits() : nullptr;
}

bool WrapCore::BeginCreate()
{
    // Testing and marking are one atomic step, so of two threads arriving together only one goes
    // on. The mark stays even when a thumbnail already exists.
    if (m_tried.exchange(true))
        return false;
    return !HasThumbnail();
}

void WrapCore::AskForThumbnail()
{
    // Once: until ResetThumbnail, a queued or tried thumbnail is not asked again.
    if (m_queued.load() || m_tried.load() || !m_manager)
        return;
    m_queued.store(true);
    m_manager->QueueThumbnail(GetId());
}

// The second image is preferred whatever the cell's size, unlike in DrawIntoImage. The out
// rectangle is emptied first, so every FALSE leaves it empty.
BOOL WrapCore::DrawIntoDC(HDC dc, const RECT& cell, RECT* out)
{
    if (out)
        SetRectEmpty(out);
    std::shared_ptr<const TImage> source;
    {
        lum::MutexLock guard(m_lock);
        source = m_secondImage ? m_secondImage : m_thumbnail;
    }
    if (!source) {
        AskForThumbnail();
        return FALSE;
    }
    RECT fit;
    if (!dc || !FitIntoCell(source->GetWidth(), source->GetHeight(), cell, &fit))
        return FALSE;
    // The device context belongs to the caller, so its stretch mode is put back after drawing.
    const int previous = SetStretchBltMode(dc, HALFTONE);
    source->Stretch(dc, fit.left, fit.top, Width(fit), Height(fit), SRCCOPY);
    SetStretchBltMode(dc, previous);
    if (out)
        *out = fit;
    return TRUE;
}

BOOL WrapCore::DrawIntoImage(TImage* target, const RECT& cell, RECT* out)
{
    if (out)
        SetRectEmpty(out);
    std::shared_ptr<const TImage> thumbnail, second;
    {
        lum::MutexLock guard(m_lock);
        thumbnail = m_thumbnail;
        second = m_secondImage;
    }
    if (!thumbnail) {
        AskForThumbnail();
        return FALSE;
    }
    if (!target || !target->IsValid())
        return FALSE;
    // The thumbnail serves cells up to half again its size; larger ones get
    // the second image when there is one.
    const bool small = Width(cell) < thumbnail->GetWidth() * 3 / 2 && Height(cell) < thumbnail->GetHeight() * 3 / 2;
    // With a 160 x 120 thumbnail the limits are 240 and 180: a 239 x 179 cell uses the thumbnail,
    // a 240 x 179 cell the second image. Without a second image the thumbnail is enlarged.
    const std::shared_ptr<const TImage>& source = second && !small ? second : thumbnail;
    RECT fit;
    if (!FitIntoCell(source->GetWidth(), source->GetHeight(), cell, &fit))
        return FALSE;
    // The target's rows run bottom-up: its region starts at its height less
    // the rectangle's bottom, clamped at 0.
    LONG y = target->GetHeight() - fit.bottom;
    LONG height = Height(fit);
    // A 90-row rectangle reaching 10 rows below the target gives y = -10, which becomes 80 rows
    // from row 0. A rectangle wholly below it leaves no rows and answers FALSE.
    if (y < 0) {
        height += y;
        y = 0;
    }
    if (height <= 0)
        return FALSE;
    TIplImage to(target);
    to.SetROI(fit.left, y, Width(fit), height);
    // Unscaled when the sizes agree (nearest at 1:1 copies the pixels).
    if (!TIplImage::Resize(TIplImage(const_cast<TImage*>(source.get())), to, TIplImage::kNearest))
        return FALSE;
    // The caller gets the fitted rectangle as computed, without the clamping at the target's
    // bottom.
    if (out)
        *out = fit;
    return TRUE;
}

// Measures the thumbnail only, and does not queue one when it is missing. A null out answers FALSE
// through FitIntoCell.
BOOL WrapCore::CalcFitRect(const RECT& cell, RECT* out)
{
    if (out)
        SetRectEmpty(out);
    const std::shared_ptr<const TImage> thumbnail = GetThumbnail();
    return thumbnail && FitIntoCell(thumbnail->GetWidth(), thumbnail->GetHeight(), cell, out);
}

BOOL WrapCore::SetCellSize(int width, int height)
{
    {
        lum::MutexLock guard(m_lock);
        if (m_secondImageSize.cx == width && m_secondImageSize.cy == height)
            return TRUE;
        // Stored before the command is queued, so the worker finds the new size. Further calls
        // with the same size answer TRUE even while the image is still being made, and queue
        // nothing more.
        m_secondImageSize = { width, height };
    }
    if (m_manager)
        m_manager->QueueSecondImage(GetId());
    return FALSE;
}

// Only the kinds that have a second image (a photo file's preview) make one.
void WrapCore::MakeSecondImage() { }

void WrapCore::DeliverSecondImage(std::shared_ptr<const TImage> picture)
{
    // Noted before the move, which leaves the pointer null. On failure an earlier second image
    // stays in place.
    const bool made = picture != nullptr;
    if (made)
        SetSecondImage(std::move(picture));
    if (!IsRegistered())
        return;
    Notify(made ? WM_THUMBNAIL_READY : WM_THUMBNAIL_FAILED, false);
    if (made)
        QueueCacheWrite();
}

// ---- the thumbnail cache file ------------------------------------------------

BOOL WrapCore::LoadThumbnailCache()
{
    const char* path = GetPath();
    // FALSE here or from the reader leaves the tried flag as it was, so CreateThumbnail can still
    // do its part in the same request.
    if (m_tried.load() || HasThumbnail() || !path || !m_manager)
        return FALSE;
    auto picture = std::make_shared<TImage>();
    ThumbnailCacheFile::Content content;
    // A damaged file is deleted by the reader and counts as none: the
    // thumbnail is then made from the source in the same request.
    if (!ThumbnailCacheFile::Load(m_manager->GetDiskCache(), path, *picture, content))
        return FALSE;
    // Marks the thumbnail as dealt with, so that BeginCreate and later draws do not start it
    // again.
    m_tried.store(true);
    lum::MutexLock guard(m_lock);
    m_thumbnail = std::move(picture);
    // A cache file without a date leaves the date and text the item already has.
    if (!IsZeroTime(content.photoDate)) {
        m_photoDate = content.photoDate;
        m_dateText = std::move(content.dateText);
    }
    return TRUE;
}

BOOL WrapCore::SaveThumbnailCache()
{
    const char* path = GetPath();
    const std::shared_ptr<const TImage> thumbnail = GetThumbnail();
    if (!m_diskCache || !path || !thumbnail || !m_manager || m_manager->GetDiskCache().HasValidCache(path))
        return FALSE;
    // The stored date is used first because a kind's GetPhotoDate may have to ask the source. A
    // date that is still zero is passed on to Save as it is.
    FILETIME date = GetStoredPhotoDate();
    if (IsZeroTime(date))
        date = GetPhotoDate();
    return ThumbnailCacheFile::Save(m_manager->GetDiskCache(), path, *thumbnail, date);
}

// ---- texts -------------------------------------------------------------------

void WrapCore::SetFileSize(ULONGLONG size)
{
    m_fileSize.store(size);
    std::string text = MakeSizeText(size);
    lum::MutexLock guard(m_lock);
    m_sizeText = std::move(text);
}

std::string WrapCore::GetSizeText() const
{
    lum::MutexLock guard(m_lock);
    return m_sizeText;
}

FILETIME WrapCore::GetStoredPhotoDate() const
{
    lum::MutexLock guard(m_lock);
    return m_photoDate;
}

void WrapCore::SetPhotoDate(const FILETIME& date)
{
    lum::MutexLock guard(m_lock);
    m_photoDate = date;
}

FILETIME WrapCore::GetPhotoDate() { return GetStoredPhotoDate(); }

// Without a date the present text is left alone. A date obtained from GetPhotoDate is used for the
// text but not stored here.
void WrapCore::BuildDateText()
{
    FILETIME date = GetStoredPhotoDate();
    if (IsZeroTime(date))
        date = GetPhotoDate();
    if (!IsZeroTime(date))
        SetDateText(MakePhotoDateText(date));
}

void WrapCore::SetDateText(std::string text)
{
    lum::MutexLock guard(m_lock);
    m_dateText = std::move(text);
}

std::string WrapCore::GetDateText() const
{
    lum::MutexLock guard(m_lock);
    return m_dateText;
}

void WrapCore::SetFileTimes(const FILETIME& creation, const FILETIME& lastWrite)
{
    m_creationTime = creation;
    m_lastWriteTime = lastWrite;
}

bool WrapCore::ForgetIfFileChanged()
{
    WIN32_FILE_ATTRIBUTE_DATA now {};
    const char* path = GetPath();
    // A missing file or a directory changes nothing, so the item keeps its thumbnail and its known
    // times.
    if (!path || !GetFileAttributesEx(path, GetFileExInfoStandard, &now)
        || (now.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
        return false;
    // The high half is widened before the shift, since shifting a 32-bit value by 32 is undefined.
    // High 1 and low 0 give 4294967296.
    const ULONGLONG size = (static_cast<ULONGLONG>(now.nFileSizeHigh) << 32) | now.nFileSizeLow;
    const bool known = !IsZeroTime(m_lastWriteTime);
    const bool changed = known
        && (size != GetFileSize() || now.ftLastWriteTime.dwLowDateTime != m_lastWriteTime.dwLowDateTime
            || now.ftLastWriteTime.dwHighDateTime != m_lastWriteTime.dwHighDateTime);
    if (known && !changed)
        return false;
    // Reached when the file differs or when no time was known. The second case only records the
    // facts and keeps the thumbnail, as there was nothing to compare with.
    SetFileSize(size);
    SetFileTimes(now.ftCreationTime, now.ftLastWriteTime);
    if (!changed)
        return false;
    // The worker may be making the old picture's thumbnail meanwhile.
    RenderThreadSuspender suspended(m_manager);
    // The cache file goes before the reset: it holds the old picture, which the next request would
    // otherwise be able to load.
    if (m_manager)
        m_manager->GetDiskCache().RemoveCacheFile(path);
    ResetThumbnail();
    return true;
}

void WrapCore::SetUserValue(LPARAM value) { m_userValue.store(value); }

TImage* WrapCore::GetFullImage(ItemProgressProc, void*) { return nullptr; }

// The base has no way to fetch anything: it counts as ready from the start, and a direct call
// answers a code other than 0, meaning not done.
int WrapCore::MakeReady(ItemProgressProc, void*) { return 1; }

BOOL WrapCore::IsReady() { return TRUE; }
