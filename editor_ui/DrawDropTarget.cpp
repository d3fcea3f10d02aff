/*
 * Takes pictures dragged onto the pages, either as files or as a bitmap. OnDragEnter decides from
 * the data alone whether a drop is welcome and keeps the answer in m_accept, which OnDragOver
 * gives back only while the pointer is over a page. OnDrop turns the point into page coordinates,
 * then passes files to DropFiles or writes a bitmap to a temporary PNG and inserts that. Both ways
 * end in the EditController and need m_layout and m_document to be set.
 */
#include "editor_ui/DrawDropTarget.h"

#include "editor_ui/EditController.h"
#include "editor_ui/PageLayout.h"

#include "editor/EditCommandFactory.h"
#include "editor/EditCommand.h"
#include "editor/GlyphComposite.h"
#include "editor/GlyphFactory.h"
#include "editor/SelectedGlyph.h"
#include "print/PrintCore.h"

#include "env/TempFiles.h"

#include "duzo_effect.h"
#include "duzo_image.h"
#include "kernel_memory.h"
#include "shell.h"
#include "user_clipboard.h"

#include <cstring>
#include <memory>

namespace lum::editor {

namespace {

constexpr size_t kMaxPath = 260;

// Registering the same name again returns the same number, so this can be called for every drag.
UINT PhotoListFormat() { return ::RegisterClipboardFormat(DrawDropTarget::kPhotoListFormat); }

bool IsImageFile(const std::string& path) { return TImageGenerator::GetImageType(path.c_str(), 0xFFFF, 1) != 0; }

// The dropped file list, preferring the browser's format; `fromPhotoList`
// tells which one was read.
std::vector<std::string> ReadFileList(COleDataObject* data, bool* fromPhotoList)
{
    std::vector<std::string> paths;
    CLIPFORMAT format = static_cast<CLIPFORMAT>(PhotoListFormat());
    *fromPhotoList = data->IsDataAvailable(format) != FALSE;
    if (!*fromPhotoList) {
        format = CF_HDROP;
        if (!data->IsDataAvailable(format))
            return paths;
    }
    // The block belongs to the caller, so it is freed below once the names are copied out.
    HGLOBAL global = data->GetGlobalData(format);
    if (!global)
        return paths;
    if (::GlobalLock(global)) {
        // DragQueryFile takes the handle itself, not the locked pointer. The browser's own format
        // is read the same way, so its data must be laid out like CF_HDROP.
        auto drop = static_cast<HDROP>(global);
        const UINT count = ::DragQueryFile(drop, 0xFFFFFFFF, nullptr, 0);
        for (UINT i = 0; i < count; ++i) {
            // One char more than the longest path leaves room for the terminating zero.
            char name[kMaxPath + 1] {};
            if (::DragQueryFile(drop, i, name, sizeof name) > 0)
                paths.emplace_back(name);
        }
        ::GlobalUnlock(global);
    }
    ::GlobalFree(global);
    return paths;
}

// A file dragged from the file manager is a stamp when it carries a colour key
// (turned into an alpha channel and written as a temporary PNG, whose path
// replaces the file's) or 32 bits a pixel.
bool ExamineStamp(std::string* path)
{
    std::unique_ptr<TImage> image(TImageGenerator::CreateInstance(path->c_str(), 0xFFFF));
    if (!image || image->Open(path->c_str(), DUZO_OPEN_PATH, -1, 0) < 0)
        return false;
    // A preview is enough to judge the pixels; the full picture is decoded only when none can be
    // had.
    if (image->GetPreview(128, 128) < 0)
        image->GetImage(0);
    image->Close();
    if (!image->IsValid())
        return false;
    // The path changes only after the PNG is written. If any step fails it stays as it was, and
    // the bit count below decides.
    if (image->ExistsAttr("color_key") && TEffectImage::ConvertIndexToAlpha(image.get(), -1)) {
        std::string temporary;
        std::unique_ptr<TImage> png(TImageGenerator::CreateByType(DUZO_IMAGE_PNG));
        if (png && MakeTempFileName("png", temporary) && image->SetImage(png.get(), temporary.c_str(), 1) >= 0) {
            *path = temporary;
            return true;
        }
    }
    return image->GetBitCount() == 32;
}

} // namespace

DROPEFFECT DrawDropTarget::OnDragEnter(CWnd* wnd, COleDataObject* data, DWORD keyState, CPoint point)
{
    m_accept = DROPEFFECT_NONE;
    if (!data)
        return m_accept;
    if (data->IsDataAvailable(CF_DIB)) {
        m_accept = DROPEFFECT_COPY;
        return m_accept;
    }
    bool fromPhotoList = false;
    // One picture is enough to accept the whole list: a text file dragged with a photo is welcome
    // here, and DropFiles leaves the text file out.
    for (const std::string& path : ReadFileList(data, &fromPhotoList))
        if (IsImageFile(path)) {
            m_accept = DROPEFFECT_COPY;
            break;
        }
    return m_accept;
}

DROPEFFECT DrawDropTarget::OnDragOver(CWnd* wnd, COleDataObject* data, DWORD keyState, CPoint point)
{
    if (!m_layout)
        return DROPEFFECT_NONE;
    PageView* page = m_layout->GetPage(m_layout->PageAtWindowPoint(point.x, point.y));
    if (!page)
        return DROPEFFECT_NONE;
    POINT p { point.x, point.y };
    page->WindowToPage(&p, 1);
    // The far edges are outside: on a page 1000 wide, x = 999 is accepted and x = 1000 is not.
    // m_accept is left alone, so coming back over the page allows the drop again.
    if (p.x < 0 || p.x >= page->GetLogicalWidth() || p.y < 0 || p.y >= page->GetLogicalHeight())
        return DROPEFFECT_NONE;
    return m_accept;
}

void DrawDropTarget::OnDragLeave(CWnd* wnd) { m_accept = DROPEFFECT_NONE; }

// The point is in page coordinates. False means that nothing was added.
bool DrawDropTarget::DropFiles(const std::vector<std::string>& paths, bool fromPhotoList, int32_t pageIndex, POINT point)
{
    if (paths.empty() || !m_layout || !m_document)
        return false;
    std::vector<std::unique_ptr<EditCommand>> commands;
    int32_t offset = 0;
    // Each path is a copy, because ExamineStamp may replace it with that of a temporary PNG.
    for (std::string path : paths) {
        if (path.size() > kMaxPath)
            continue;
        // Files from the browser's list are never opened as stamps; they become fitted pictures.
        const bool stamp = !fromPhotoList && ExamineStamp(&path);
        if (!IsImageFile(path))
            continue;
        std::unique_ptr<Glyph> glyph = stamp
            ? CreateStampGlyph(point.x + offset, point.y + offset, kDropSize, kDropSize, 0, path.c_str())
            : CreateFittedPictureGlyph(point.x + offset, point.y + offset, kDropSize, kDropSize, 0, path.c_str(), 0);
        if (!glyph)
            continue;
        m_layout->SelectPage(pageIndex);
        GlyphComposite* layer = AsContainer(m_layout->GetLayer(pageIndex));
        if (!layer)
            continue;
        commands.push_back(CreateAddCommand(GlyphList { layer }, glyph.release()));
        // Only a placed file moves the next one on: with a text file between two photos, the
        // photos land at offsets 0 and kDropStep.
        offset += kDropStep;
    }
    if (commands.empty())
        return false;
    // The selection is cleared only when there is something to add, so a drop without pictures
    // keeps it.
    SelectedGlyph::Instance().Clear();
    return EditController::Instance().ApplyProperties(std::move(commands), true);
}

BOOL DrawDropTarget::OnDrop(CWnd* wnd, COleDataObject* data, DROPEFFECT effect, CPoint point)
{
    if (!m_layout || !data)
        return FALSE;
    const int32_t pageIndex = m_layout->PageAtWindowPoint(point.x, point.y);
    PageView* page = m_layout->GetPage(pageIndex);
    if (!page)
        return FALSE;
    POINT p { point.x, point.y };
    page->WindowToPage(&p, 1);
    bool fromPhotoList = false;
    const std::vector<std::string> paths = ReadFileList(data, &fromPhotoList);
    // Once file names were read, their result is final and a bitmap offered beside them is not
    // tried.
    if (!paths.empty())
        return DropFiles(paths, fromPhotoList, pageIndex, p) ? TRUE : FALSE;
    if (data->IsDataAvailable(CF_HDROP) || !data->IsDataAvailable(CF_DIB))
        return FALSE;
    HGLOBAL global = data->GetGlobalData(CF_DIB);
    if (!global)
        return FALSE;
    // From here failures fall through to the end instead of returning, so that the block is
    // unlocked and freed.
    bool placed = false;
    const SIZE_T size = ::GlobalSize(global);
    auto* header = static_cast<const BITMAPINFOHEADER*>(::GlobalLock(global));
    // A negative height marks a bitmap stored top-down, so only zero is refused.
    if (header && size >= sizeof(BITMAPINFOHEADER) && header->biWidth > 0 && header->biHeight != 0) {
        size_t colours = 0;
        // A zero biClrUsed means a full table: at 8 bits that is 256 entries of 4 bytes, so the
        // pixels start at 40 + 1024 = 1064.
        if (header->biBitCount <= 8)
            colours = header->biClrUsed ? header->biClrUsed : (size_t(1) << header->biBitCount);
        const size_t offset = sizeof(BITMAPINFOHEADER) + colours * 4;
        TImage image;
        if (offset <= size && image.Create(header)) {
            const size_t bytes = static_cast<size_t>(image.GetWidthBytes()) * image.GetHeight();
            // The pixels must lie wholly inside the block before they are copied.
            if (offset + bytes <= size) {
                std::memcpy(image.GetBits(), reinterpret_cast<const BYTE*>(header) + offset, bytes);
                std::string temporary;
                std::unique_ptr<TImage> png(TImageGenerator::CreateByType(DUZO_IMAGE_PNG));
                TImage rgb;
                if (png && rgb.Create(image.GetWidth(), image.GetHeight(), DUZO_PF_24BIT)
                    && image.Blt(rgb.GetDC(), 0, 0, SRCCOPY) && MakeTempFileName("png", temporary)
                    && rgb.SetImage(png.get(), temporary.c_str(), 1) >= 0 && m_document) {
                    // Multiplying before dividing keeps the precision: 100 pixels give 254000 / 72
                    // = 3527, while 100 / 72 first would give 1 and then 2540.
                    std::unique_ptr<Glyph> glyph
                        = CreatePictureGlyph(p.x, p.y, image.GetWidth() * 2540 / 72, image.GetHeight() * 2540 / 72, 0,
                                             temporary.c_str(), 1);
                    if (glyph) {
                        m_layout->SelectPage(pageIndex);
                        placed = EditController::Instance().InsertGlyph(AsContainer(m_layout->GetLayer(pageIndex)),
                                                                        glyph.release());
                    }
                }
            }
        }
    }
    ::GlobalUnlock(global);
    ::GlobalFree(global);
    return placed ? TRUE : FALSE;
}

} // namespace lum::editor
