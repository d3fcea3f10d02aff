/*
 * Turns picture strips into 24-bit pixel blocks with one image per visual state, and paints a
 * chosen state into a rectangle. A strip holds its images one above the other; it is copied into
 * one buffer, and the state pointers lead into that buffer. A transparent colour adds a mask of
 * the same layout, which painting applies before the picture. List entries pair a collapsed with
 * an expanded set, and when just one is supplied it serves for both. A plain plus and minus button
 * can also be generated without any picture.
 */
#include "uikit/UITreeImageList.h"

#include "uikit/GdiObjectSelector.h"
#include "uikit/ScopedGdiObject.h"

#include "duzo_image.h"
#include "gdi.h"

#include <cstring>

namespace {

// A mask byte of 0xFF clears the destination and a byte of 0 keeps it.
constexpr DWORD kRopAndNotSource = 0x00220326; // destination AND NOT source

// DIB rows are padded to a multiple of four bytes: 9 pixels need 27 bytes and occupy 28.
int RowBytes(int width) { return (width * 3 + 3) & ~3; }

// Image i counted from the top of a bottom-up strip starts (count - i - 1)
// image heights above the strip's first stored row.
void PointAtStates(UITreeImageSet* set, int count, int imageHeight, int stride)
{
    // With 3 images of height 10 and a stride of 28, image 0 starts at byte 560 and image 2 at
    // byte 0. States beyond count become null, which DrawStateImage skips.
    for (int i = 0; i < UITreeImageSet::kStates; ++i)
        set->states[i] = i < count ? set->pixels->data() + static_cast<size_t>(count - i - 1) * imageHeight * stride : nullptr;
}

} // namespace

// The checks and allocations that can return FALSE come before the first change to the output, so
// such a failure leaves both sets as they were. The mask is written just when a transparent colour
// is given.
BOOL SplitStateImages(const TImage& image, UITreeImageSet* set, int count, COLORREF transparent, UITreeImageSet* mask)
{
    if (!set || count <= 0 || count > UITreeImageSet::kStates || !image.IsValid())
        return FALSE;
    const int width = image.GetWidth();
    const int height = image.GetHeight();
    // Fewer rows than images would make the height of one image zero.
    if (width <= 0 || height < count)
        return FALSE;

    // Any picture depth becomes 24-bit pixels by drawing it into a 24-bit DIB.
    BITMAPINFO info {};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = width;
    // A positive height makes the DIB bottom-up, the row order PointAtStates relies on.
    info.bmiHeader.biHeight = height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 24;
    info.bmiHeader.biCompression = BI_RGB;
    ScopedGdiObject<HDC> dc(::CreateCompatibleDC(nullptr));
    void* bits = nullptr;
    ScopedGdiObject<HBITMAP> dib(dc ? ::CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0) : nullptr);
    if (!dib || !bits)
        return FALSE;
    GdiObjectSelector selected(dc, dib);
    image.Blt(dc, 0, 0, SRCCOPY);

    const int stride = RowBytes(width);
    const size_t size = static_cast<size_t>(stride) * height;
    // The DIB section's memory goes away with the bitmap, so the pixels are copied into a buffer
    // the set can keep.
    auto pixels = std::make_shared<std::vector<BYTE>>(static_cast<const BYTE*>(bits), static_cast<const BYTE*>(bits) + size);
    selected.Restore();

    std::shared_ptr<std::vector<BYTE>> maskPixels;
    // The value -1 means that no colour is transparent.
    if (transparent != static_cast<COLORREF>(-1) && mask) {
        maskPixels = std::make_shared<std::vector<BYTE>>(size, 0);
        for (int y = 0; y < height; ++y) {
            BYTE* row = pixels->data() + static_cast<size_t>(y) * stride;
            BYTE* maskRow = maskPixels->data() + static_cast<size_t>(y) * stride;
            for (int x = 0; x < width; ++x) {
                BYTE* p = row + x * 3;
                // The bytes are stored blue, green, red. A transparent pixel turns black and keeps
                // mask 0, so the later OR adds nothing there; other pixels get mask 0xFF, which
                // clears the background beneath them.
                if (RGB(p[2], p[1], p[0]) == transparent)
                    p[0] = p[1] = p[2] = 0;
                else
                    std::memset(maskRow + x * 3, 0xFF, 3);
            }
        }
    }

    const int imageHeight = height / count;
    set->Clear();
    set->header = info.bmiHeader;
    // The header describes a single image, not the strip, because drawing passes it together with
    // a pointer to one state's first row.
    set->header.biHeight = imageHeight;
    set->header.biSizeImage = static_cast<DWORD>(stride * imageHeight);
    set->pixels = std::move(pixels);
    PointAtStates(set, count, imageHeight, stride);
    if (maskPixels) {
        mask->Clear();
        mask->header = set->header;
        mask->pixels = std::move(maskPixels);
        PointAtStates(mask, count, imageHeight, stride);
    }
    return TRUE;
}

BOOL LoadStateImages(const char* file, UITreeImageSet* set, int count, COLORREF transparent, UITreeImageSet* mask)
{
    // A set that already holds pixels is refused instead of being overwritten.
    if (!file || !set || set->HasPixels())
        return FALSE;
    TImageBMP image;
    if (image.Open(file, DUZO_OPEN_PATH) < 0)
        return FALSE;
    const int read = image.GetImage(0);
    // Closed before the result is examined, so the file is released on the failing path too.
    image.Close();
    if (read < 0)
        return FALSE;
    return SplitStateImages(image, set, count, transparent, mask);
}

// Builds a vertical strip of 9-pixel squares, white with a grey frame, in the same layout that
// SplitStateImages produces. No mask is made, so the white is painted as well.
void MakeDefaultButtonImage(UITreeImageSet* set)
{
    constexpr int kSide = 9;
    constexpr int kHeight = kSide * UITreeImageSet::kStates;
    constexpr COLORREF kFrame = 0x808080;
    const int stride = RowBytes(kSide);
    auto pixels = std::make_shared<std::vector<BYTE>>(static_cast<size_t>(stride) * kHeight, 0xFF);
    // y counts from the top; the buffer is stored bottom-up.
    auto put = [&](int x, int y, COLORREF c) {
        // Row 0 from the top is the last stored row, hence the flip.
        BYTE* p = pixels->data() + static_cast<size_t>(kHeight - 1 - y) * stride + x * 3;
        p[0] = GetBValue(c);
        p[1] = GetGValue(c);
        p[2] = GetRValue(c);
    };
    for (int square = 0; square < UITreeImageSet::kStates; ++square) {
        const int top = square * kSide;
        for (int i = 0; i < kSide; ++i) {
            put(i, top, kFrame);
            put(i, top + kSide - 1, kFrame);
            put(0, top + i, kFrame);
            put(kSide - 1, top + i, kFrame);
        }
        // Runs from 2 to 6 around the centre 4, giving strokes five pixels long with a one-pixel
        // gap to the frame at 0 and 8.
        for (int i = 2; i <= kSide - 3; ++i) {
            put(i, top + 4, 0); // minus
            if (square == 0 || square == 2)
                put(4, top + i, 0); // plus: collapsed images
        }
    }
    set->Clear();
    set->header.biSize = sizeof(BITMAPINFOHEADER);
    set->header.biWidth = kSide;
    set->header.biHeight = kSide;
    set->header.biPlanes = 1;
    set->header.biBitCount = 24;
    set->header.biCompression = BI_RGB;
    set->header.biSizeImage = static_cast<DWORD>(stride * kSide);
    set->pixels = std::move(pixels);
    PointAtStates(set, UITreeImageSet::kStates, kSide, stride);
}

// Stretches the state's image to the destination size. An empty set, a state out of range or a
// state without an image draws nothing.
void DrawStateImage(HDC dc, const RECT& dest, const UITreeImageSet& set, const UITreeImageSet* mask, int state)
{
    if (!set.HasPixels() || state < 0 || state >= UITreeImageSet::kStates || !set.states[state])
        return;
    const int width = dest.right - dest.left;
    const int height = dest.bottom - dest.top;
    // The header alone will do as a BITMAPINFO, because 24-bit uncompressed pixels have no colour
    // table.
    const BITMAPINFO* info = reinterpret_cast<const BITMAPINFO*>(&set.header);
    // Two passes. Over a background byte 0x80, an opaque pixel 0x20 with mask 0xFF first gives 0
    // and then 0x20; a transparent pixel with mask 0 keeps 0x80 through both.
    if (mask && mask->HasPixels() && mask->states[state]) {
        ::StretchDIBits(dc, dest.left, dest.top, width, height, 0, 0, set.Width(), set.Height(), mask->states[state],
                        reinterpret_cast<const BITMAPINFO*>(&mask->header), DIB_RGB_COLORS, kRopAndNotSource);
        ::StretchDIBits(dc, dest.left, dest.top, width, height, 0, 0, set.Width(), set.Height(), set.states[state], info,
                        DIB_RGB_COLORS, SRCPAINT);
    } else {
        ::StretchDIBits(dc, dest.left, dest.top, width, height, 0, 0, set.Width(), set.Height(), set.states[state], info,
                        DIB_RGB_COLORS, SRCCOPY);
    }
}

// Null tells DrawStateImage to copy the picture opaquely.
const UITreeImageSet* UITreeImageEntry::Mask(bool isExpanded) const
{
    const UITreeImageSet& mask = isExpanded ? expandedMask : collapsedMask;
    return mask.HasPixels() ? &mask : nullptr;
}

// The rectangles and text format survive, which lets UITreeImageList::Set replace the pictures of
// an entry alone.
void UITreeImageEntry::ClearImages()
{
    collapsed.Clear();
    expanded.Clear();
    collapsedMask.Clear();
    expandedMask.Clear();
}

// Returns the new entry's index, or -1 if a named file cannot be loaded. The entry joins the list
// as the last step, so a failure leaves the list unchanged. Passing no file at all is accepted and
// adds an entry without pictures.
int UITreeImageList::Add(const char* normalFile, const char* expandedFile, const RECT& imageRect, const RECT& textRect,
                         UINT textFormat, COLORREF transparent)
{
    auto entry = std::make_unique<UITreeImageEntry>();
    entry->imageRect = imageRect;
    entry->textRect = textRect;
    entry->textFormat = textFormat;
    if (normalFile && !LoadStateImages(normalFile, &entry->collapsed, UITreeImageSet::kStates, transparent, &entry->collapsedMask))
        return -1;
    // The same file is read once and its result copied. The names are compared exactly, so two
    // spellings of one path are loaded separately.
    if (expandedFile && normalFile && std::strcmp(expandedFile, normalFile) == 0) {
        entry->expanded = entry->collapsed;
        entry->expandedMask = entry->collapsedMask;
    } else if (expandedFile) {
        if (!LoadStateImages(expandedFile, &entry->expanded, UITreeImageSet::kStates, transparent, &entry->expandedMask))
            return -1;
        if (!normalFile) {
            entry->collapsed = entry->expanded;
            entry->collapsedMask = entry->expandedMask;
        }
    } else {
        entry->expanded = entry->collapsed;
        entry->expandedMask = entry->collapsedMask;
    }
    m_entries.push_back(std::move(entry));
    return static_cast<int>(m_entries.size()) - 1;
}

// The old pictures are dropped before the new ones are split, so a failure leaves the entry empty
// instead of restoring it. Two null images clear the entry and count as success.
BOOL UITreeImageList::Set(int index, const TImage* normal, const TImage* expanded, COLORREF transparent)
{
    if (index < 0 || index >= GetCount())
        return FALSE;
    UITreeImageEntry& entry = *m_entries[static_cast<size_t>(index)];
    entry.ClearImages();
    BOOL ok = TRUE;
    if (normal)
        ok = SplitStateImages(*normal, &entry.collapsed, UITreeImageSet::kStates, transparent, &entry.collapsedMask);
    // Passing the same image twice is treated like passing no expanded image, which saves
    // splitting it again.
    if (ok && expanded && expanded != normal) {
        ok = SplitStateImages(*expanded, &entry.expanded, UITreeImageSet::kStates, transparent, &entry.expandedMask);
        if (ok && !normal) {
            entry.collapsed = entry.expanded;
            entry.collapsedMask = entry.expandedMask;
        }
    } else if (ok) {
        entry.expanded = entry.collapsed;
        entry.expandedMask = entry.collapsedMask;
    }
    // A failure on the expanded side must not leave the collapsed side filled on its own.
    if (!ok)
        entry.ClearImages();
    return ok;
}

// The list keeps ownership. Entries are allocated one by one, so the pointer stays valid when Add
// makes the vector grow.
const UITreeImageEntry* UITreeImageList::Get(int index) const
{
    if (index < 0 || index >= GetCount())
        return nullptr;
    return m_entries[static_cast<size_t>(index)].get();
}
