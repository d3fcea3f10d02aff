#include "render/WrapCoreForImage.h"

#include "render/DataCacheManager.h"
#include "render/ItemPictures.h"
#include "render/PhotoDateText.h"
#include "resources/render_grid_ids.h"
#include "afxstr.h"

#include "duzo_exif.h"
#include "duzo_image.h"
#include "duzo_preview.h"
#include "env/PrivateMessages.h"
#include "gdi.h"
#include "kernel_files.h"
#include "kernel_read.h"
#include "shell.h"
#include "shell_folder.h"
#include "user.h"

#include <algorithm>
#include <cstring>
#include <unistd.h>

namespace {

int TypeOf(const char* path)
{
    return path && TImageGenerator::GetImageType(path, -1, 1) != 0 ? ItemType::Image : ItemType::FileIcon;
}

}

// ---- WrapCoreForImage --------------------------------------------------------

WrapCoreForImage::WrapCoreForImage(const char* path, HWND owner, DataCacheManager* manager, BOOL diskCache)
    : WrapCore(path, owner, manager)
{
    SetDiskCacheFlag(diskCache);
}

void WrapCoreForImage::SetThumbnailBox(int width, int height)
{
    if (width > 0 && height > 0)
        m_box = { width, height };
}

FILETIME WrapCoreForImage::GetPhotoDate()
{
    if (GetDateText().empty() && GetPath()) {
        // The same order of dates as the photo library keeps.
        const TExifFile exif(GetPath());
        FILETIME date {};
        if (exif.isExifFile()
            && (exif.GetDateTime(&date) || exif.GetDateTimeOriginal(&date) || exif.GetDateTimeDigitized(&date))) {
            SetPhotoDate(date);
            std::string text = MakePhotoDateText(date);
            if (!text.empty())
                SetDateText(std::move(text));
        }
    }
    return GetStoredPhotoDate();
}

BOOL WrapCoreForImage::CreateThumbnail()
{
    const BOOL decoded = DecodeThumbnail();
    m_showsMissing.store(false);
    // A photo found by a re-read, or rewritten since its listing, lost or
    // never had its date: it is read here, off the interface thread, so the
    // cell shows it with the new thumbnail.
    if (decoded && GetDateText().empty())
        BuildDateText();
    if (decoded || HasThumbnail())
        return decoded;
    // A library location lists its photos whose files are gone: such a cell
    // says so, rather than standing empty among the others.
    if (!IsExistingFile()) {
        const BOOL drawn = GetPath() && GetFileAttributes(GetPath()) == INVALID_FILE_ATTRIBUTES && DrawMissingPlate();
        m_showsMissing.store(drawn != FALSE);
        return drawn;
    }
    // A file that cannot be read as a picture (cut short, empty, damaged)
    // shows the desktop's picture of its type, by its name (its content says
    // nothing), rather than an empty cell.
    return DrawFileIcon(true);
}

bool WrapCoreForImage::NeedsMadeAhead() const
{
    const char* path = GetPath();
    if (!path || IsTried() || HasThumbnail())
        return false;
    {
        lum::MutexLock guard(m_lock);
        if (m_prepared.picture && m_prepared.box.cx == m_box.cx && m_prepared.box.cy == m_box.cy)
            return false;
    }
    // A valid cache file is read by the command itself, in a fraction of a decode.
    return !(GetDiskCacheFlag() && GetManager() && GetManager()->GetDiskCache().HasValidCache(path));
}

bool WrapCoreForImage::ReadAheadThumbnail()
{
    if (!NeedsMadeAhead())
        return false;
    const char* path = GetPath();
    Prepared made;
    made.box = m_box;
    if (!GetFileVersion(path, &made.version))
        return false;
    const int fd = lum::OpenRegularFile(path);
    if (fd < 0)
        return false;
    std::string head;
    lum::ReadFileHead(fd, head, kEmbeddedPreviewBytes);
    made.picture = ItemPictures::MakeFittedFromEmbedded(path, head, m_box.cx, m_box.cy);
    if (!made.picture)
        lum::ReadIntoFileCache(fd, LONGLONG(head.size()));
    ::close(fd);
    if (!made.picture)
        return false;
    lum::MutexLock guard(m_lock);
    m_prepared = std::move(made);
    return true;
}

void WrapCoreForImage::PrepareThumbnail()
{
    if (!NeedsMadeAhead())
        return;
    const char* path = GetPath();
    Prepared made;
    made.box = m_box;
    if (!GetFileVersion(path, &made.version))
        return;
    made.picture = ItemPictures::MakeFitted(path, m_box.cx, m_box.cy);
    if (!made.picture)
        return; // the command tries again, and falls back to the file's icon
    lum::MutexLock guard(m_lock);
    m_prepared = std::move(made);
}

std::shared_ptr<const TImage> WrapCoreForImage::TakePrepared()
{
    Prepared made;
    {
        lum::MutexLock guard(m_lock);
        made = std::move(m_prepared);
        m_prepared = {};
    }
    FileVersion now;
    if (!made.picture || made.box.cx != m_box.cx || made.box.cy != m_box.cy || !GetFileVersion(GetPath(), &now)
        || now != made.version)
        return nullptr;
    return made.picture;
}

BOOL WrapCoreForImage::DecodeThumbnail()
{
    if (!BeginCreate())
        return FALSE;
    std::shared_ptr<const TImage> thumbnail = TakePrepared();
    if (!thumbnail)
        thumbnail = ItemPictures::MakeFitted(GetPath(), m_box.cx, m_box.cy);
    if (!thumbnail)
        return FALSE;
    SetThumbnail(std::move(thumbnail));
    return TRUE;
}

bool WrapCoreForImage::IsExistingFile() const
{
    const DWORD attributes = GetPath() ? GetFileAttributes(GetPath()) : INVALID_FILE_ATTRIBUTES;
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE));
}

BOOL WrapCoreForImage::DrawFileIcon(bool byName)
{
    if (!GetPath())
        return FALSE;
    SHFILEINFO info {};
    {
        // Theme icons are made on the GUI thread: the worker must not keep the
        // source mutex while it waits for that thread.
        RenderScheduler::SourceMutexPause pause(GetManager() ? &GetManager()->GetScheduler() : nullptr);
        const UINT flags = SHGFI_ICON | (byName ? SHGFI_USEFILEATTRIBUTES : 0);
        if (!SHGetFileInfo(GetPath(), FILE_ATTRIBUTE_NORMAL, &info, sizeof info, flags))
            info.hIcon = nullptr;
    }
    if (!info.hIcon)
        return FALSE;
    const SIZE box = GetThumbnailBox();
    const int size = WrapCoreForFileIcon::IconSize(box);
    auto picture = std::make_shared<TImage>();
    BOOL drawn = picture->Create(box.cx, box.cy, 24);
    if (drawn) {
        // White to the last row and column.
        std::memset(picture->GetBits(), 0xFF, picture->GetSize());
        HDC dc = picture->GetDC();
        drawn = dc && DrawIconEx(dc, (box.cx - size) / 2, (box.cy - size) / 2, info.hIcon, size, size, 0, nullptr, DI_NORMAL);
        picture->ReleaseDC();
    }
    DestroyIcon(info.hIcon);
    if (!drawn)
        return FALSE;
    picture->SetNoHandleMode(1);
    SetThumbnail(std::move(picture));
    return TRUE;
}

BOOL WrapCoreForImage::DrawMissingPlate()
{
    // Loaded once: the worker threads draw it.
    static const std::string words = [] {
        CString text;
        text.LoadString(IDS_PHOTO_NOT_FOUND);
        return std::string(text.GetString());
    }();
    const SIZE box = GetThumbnailBox();
    auto picture = std::make_shared<TImage>();
    if (box.cx <= 0 || box.cy <= 0 || !picture->Create(box.cx, box.cy, 24))
        return FALSE;
    constexpr BYTE kPlate = 0xE0;
    std::memset(picture->GetBits(), kPlate, picture->GetSize());
    HDC dc = picture->GetDC();
    if (!dc)
        return FALSE;
    RECT plate { 0, 0, box.cx, box.cy };
    HBRUSH edge = CreateSolidBrush(RGB(0xA0, 0xA0, 0xA0));
    FrameRect(dc, &plate, edge);
    DeleteObject(edge);
    HGDIOBJ oldFont = SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
    const int oldMode = SetBkMode(dc, TRANSPARENT);
    const COLORREF oldColour = SetTextColor(dc, RGB(0x40, 0x40, 0x40));
    // Centred, on as many lines as the box's width needs.
    constexpr UINT kFlags = DT_CENTER | DT_WORDBREAK | DT_NOPREFIX;
    RECT text { 4, 0, box.cx - 4, 0 };
    DrawText(dc, words.c_str(), static_cast<int>(words.size()), &text, kFlags | DT_CALCRECT);
    const LONG height = text.bottom - text.top;
    text = { 4, std::max<LONG>(2, (box.cy - height) / 2), box.cx - 4, box.cy - 2 };
    DrawText(dc, words.c_str(), static_cast<int>(words.size()), &text, kFlags);
    SetTextColor(dc, oldColour);
    SetBkMode(dc, oldMode);
    SelectObject(dc, oldFont);
    picture->ReleaseDC();
    picture->SetNoHandleMode(1);
    SetThumbnail(std::move(picture));
    return TRUE;
}

BOOL WrapCoreForImage::SaveThumbnailCache()
{
    return m_showsMissing.load() ? FALSE : WrapCore::SaveThumbnailCache();
}

void WrapCoreForImage::MakeSecondImage()
{
    const SIZE cell = GetSecondImageSize();
    if (cell.cy != 0)
        DeliverSecondImage(ItemPictures::MakeFitted(GetPath(), cell.cx, cell.cy));
}

TImage* WrapCoreForImage::GetFullImage(ItemProgressProc, void*) { return ItemPictures::DecodeWhole(GetPath()); }

// ---- WrapCoreForFileIcon -----------------------------------------------------

WrapCoreForFileIcon::WrapCoreForFileIcon(const char* path, HWND owner, DataCacheManager* manager, BOOL diskCache)
    : WrapCoreForImage(path, owner, manager, diskCache)
    , m_type(TypeOf(path))
{
}

int WrapCoreForFileIcon::IconSize(SIZE box)
{
    int size = std::min<int>(box.cx / 16, box.cy) * 16;
    if (size > 32 && size != 48)
        size = 48;
    return size;
}

BOOL WrapCoreForFileIcon::CreateThumbnail()
{
    const BOOL decoded = DecodeThumbnail();
    if (HasThumbnail() || !DrawFileIcon(false))
        return decoded;
    m_type.store(ItemType::FileIcon);
    return TRUE;
}

// ---- WrapCoreForImportFile ---------------------------------------------------

WrapCoreForImportFile::WrapCoreForImportFile(const char* path, HWND owner, DataCacheManager* manager, BOOL diskCache)
    : WrapCoreForFileIcon(path, owner, manager, diskCache)
    , m_fixedType(m_type.load())
{
}
