/*
 * Keeps the pixel images behind an editor canvas and redraws the parts of the page that were
 * invalidated. Glyphs draw into a working image, which is then blended over a 24-bit composite
 * holding the page's ground: white, or a picture material that covers the page. Invalidate gathers
 * page rectangles into the dirty queue, and Render, under the edit lock, erases, draws, blends and
 * removes each one. Page and pixel coordinates are converted by the base mapping together with the
 * view origin. Create must succeed before a canvas has images of a useful size; until then they
 * are 1 by 1.
 */
#include "editor/CanvasMapper.h"

#include "editor/EditLock.h"
#include "editor/Glyph.h"
#include "editor/GlyphComposite.h"

#include "duzo_effect.h"
#include "duzo_image.h"
#include "kernel_system.h"
#include "user_rect.h"

#include <algorithm>
#include <atomic>
#include <cstring>

namespace lum::editor {

namespace {

constexpr int32_t kMaterialGlyph = GlyphTag("GMAT");
constexpr int32_t kPictureMaterial = GlyphTag("MPCT");
constexpr int32_t kMaterialId = GlyphTag("PMAT");
constexpr int32_t kCurrentMaterialId = GlyphTag("PMCU");

// Not owned: nothing here deletes the source, so whoever sets it must keep it alive while canvases
// draw.
std::atomic<CanvasMaterialSource*> g_materialSource { nullptr };

// Empty for a null or invalid image, so that clipping against it leaves nothing to draw.
RECT ImageRect(const TImage* image)
{
    RECT rect {};
    if (image && image->IsValid())
        rect.right = image->GetWidth(), rect.bottom = image->GetHeight();
    return rect;
}

// The part of `rect` inside the image; empty when there is none.
RECT ClipToImage(const RECT& rect, const TImage* image)
{
    RECT bounds = ImageRect(image);
    RECT clipped {};
    if (!IntersectRect(&clipped, &rect, &bounds))
        clipped = RECT {};
    return clipped;
}

} // namespace

void SetCanvasMaterialSource(CanvasMaterialSource* source) { g_materialSource = source; }

CanvasMaterialSource* GetCanvasMaterialSource() { return g_materialSource; }

CanvasMapper::CanvasMapper()
{
    // Makes the 1 by 1 images, so that the image pointers are already set before Create is called.
    Reset();
    SetBackgroundColor(RGB(255, 255, 255));
}

CanvasMapper::~CanvasMapper() = default;

void CanvasMapper::LogicalToView(POINT* points, int count) const
{
    // The base scales first and the origin, which is in view pixels, is taken off afterwards.
    // ViewToLogical undoes the two steps in the opposite order; changing one without the other
    // would shift all drawing.
    ViewMapping::LogicalToView(points, count);
    for (int i = 0; points && i < count; ++i) {
        points[i].x -= m_viewOrigin.x;
        points[i].y -= m_viewOrigin.y;
    }
}

void CanvasMapper::ViewToLogical(POINT* points, int count) const
{
    for (int i = 0; points && i < count; ++i) {
        points[i].x += m_viewOrigin.x;
        points[i].y += m_viewOrigin.y;
    }
    ViewMapping::ViewToLogical(points, count);
}

bool CanvasMapper::Create(int32_t logicalWidth, int32_t logicalHeight, float scaleX, float scaleY,
    int32_t imageWidth, int32_t imageHeight, int bitDepth)
{
    // The size must be set first, because an image width or height of -1 stands for the view size
    // that follows from it.
    if (!SetSize(logicalWidth, logicalHeight, scaleX, scaleY))
        return false;
    m_viewOrigin = POINT {};
    if (imageWidth == -1)
        imageWidth = GetViewWidth();
    if (imageHeight == -1)
        imageHeight = GetViewHeight();
    if (!CreateImages(imageWidth, imageHeight, bitDepth))
        return false;
    Invalidate(nullptr);
    return true;
}

void CanvasMapper::Release()
{
    DeleteImages();
    ResetSize();
    // Ends with 1 by 1 images again, not with null ones.
    Reset();
}

void CanvasMapper::Reset()
{
    m_viewOrigin = POINT {};
    CreateImages(1, 1, 32);
    // CreateImages has just queued the whole image, so the queue is emptied after it and not
    // before.
    m_dirty.clear();
    m_backgroundPixel = 0xFFFFFFFF;
    m_backgroundPictureId = -1;
    m_backgroundPicture = nullptr;
}

void CanvasMapper::DeleteImages()
{
    m_working.reset();
    m_composite.reset();
    // The mask has the working image's size and must go with it; GetMaskImage makes a new one when
    // asked.
    m_mask.reset();
}

bool CanvasMapper::CreateImages(int32_t width, int32_t height, int bitDepth)
{
    // Comparing the working image is enough, since the composite is created beside it in the same
    // size. Its depth is fixed at 24 bits, whatever the working image has.
    if (m_working
        && (m_working->GetWidth() != width || m_working->GetHeight() != height
            || m_working->GetBitCount() != bitDepth))
        DeleteImages();
    if (!m_working) {
        m_working = std::make_unique<TImage>();
        m_composite = std::make_unique<TImage>();
    }
    m_working->Create(width, height, bitDepth);
    m_composite->Create(width, height, 24);
    if (!m_working->IsValid() || !m_composite->IsValid())
        return false;
    // Forgotten before erasing, so that the new composite starts white instead of being drawn with
    // a picture chosen for the earlier images. The next Render looks for the picture again.
    m_backgroundPictureId = -1;
    m_backgroundPicture = nullptr;
    EraseRect(RECT { 0, 0, width, height });
    Invalidate(nullptr);
    return true;
}

// COLORREF has red in its low byte, the pixel has blue there, and the alpha is set to opaque:
// RGB(255, 128, 0), which is 0x000080FF, becomes 0xFFFF8000. Answers the previous colour. Pixels
// already drawn keep the old one until they are erased.
COLORREF CanvasMapper::SetBackgroundColor(COLORREF color)
{
    uint32_t old = m_backgroundPixel;
    m_backgroundPixel = 0xFF000000u | (static_cast<uint32_t>(GetRValue(color)) << 16)
        | (static_cast<uint32_t>(GetGValue(color)) << 8) | GetBValue(color);
    return RGB((old >> 16) & 0xFF, (old >> 8) & 0xFF, old & 0xFF);
}

void CanvasMapper::GetImageRect(RECT* rect) const
{
    if (rect)
        *rect = ImageRect(m_working.get());
}

// Queues a page rectangle for the next Render, or the whole image for null. The result is clipped
// to the page area the image shows, and a rectangle wholly outside it queues nothing.
void CanvasMapper::Invalidate(const RECT* pageRect)
{
    RECT image;
    GetImageRect(&image);
    POINT corners[2] = { { image.left, image.top }, { image.right, image.bottom } };
    ViewToLogical(corners, 2);
    RECT area { corners[0].x, corners[0].y, corners[1].x, corners[1].y };

    RECT rect = area;
    if (pageRect) {
        // 3 pixels in all, so that anti-aliased edges and selection marks drawn just
        // outside a glyph's bounds are covered. Widened in 64 bits: the area clips it.
        int64_t dx = MulDiv(3, GetLogicalWidth(), GetViewWidth()) / 2;
        // With a logical height of 1000 on 500 view pixels, MulDiv gives 6 page units and the
        // half, 3, is added at the top and at the bottom.
        int64_t dy = MulDiv(3, GetLogicalHeight(), GetViewHeight()) / 2;
        rect.left = static_cast<LONG>(std::max<int64_t>(pageRect->left - dx, area.left));
        rect.top = static_cast<LONG>(std::max<int64_t>(pageRect->top - dy, area.top));
        rect.right = static_cast<LONG>(std::min<int64_t>(pageRect->right + dx, area.right));
        rect.bottom = static_cast<LONG>(std::min<int64_t>(pageRect->bottom + dy, area.bottom));
    }
    if (rect.left >= rect.right || rect.top >= rect.bottom)
        return;
    // Merged with the waiting rectangle into one that encloses both. Two distant changes therefore
    // redraw everything between them, but in a single pass over the tree.
    if (!m_dirty.empty()) {
        RECT queued = m_dirty.front();
        m_dirty.pop_front();
        UnionRect(&rect, &rect, &queued);
    }
    m_dirty.push_back(rect);
}

bool CanvasMapper::GetDirtyRect(RECT* rect) const
{
    if (!rect || m_dirty.empty())
        return false;
    *rect = m_dirty.front();
    return true;
}

RECT CanvasMapper::PageToPixels(const RECT& pageRect) const
{
    POINT corners[2] = { { pageRect.left, pageRect.top }, { pageRect.right, pageRect.bottom } };
    LogicalToView(corners, 2);
    return RECT { corners[0].x, corners[0].y, corners[1].x, corners[1].y };
}

bool CanvasMapper::PrepareDirtyRect()
{
    if (m_dirty.empty())
        return false;
    // The rectangle stays queued: GetDirtyRect must still answer it while the glyphs draw.
    // PopDirtyRect removes it afterwards.
    EraseRect(PageToPixels(m_dirty.front()));
    return true;
}

bool CanvasMapper::PopDirtyRect()
{
    if (m_dirty.empty())
        return false;
    m_dirty.pop_front();
    return true;
}

// Clears the rectangle in both images, the working one to the background pixel and the composite
// to its ground, so that the next blend starts afresh.
void CanvasMapper::EraseRect(const RECT& pixelRect)
{
    RECT rect = ClipToImage(pixelRect, m_working.get());
    if (IsRectEmpty(&rect))
        return;
    int bytesPerPixel = m_working->GetBitCount() / 8;
    if (bytesPerPixel == 4) {
        for (LONG y = rect.top; y < rect.bottom; ++y) {
            auto* row = reinterpret_cast<uint32_t*>(m_working->GetLine(y));
            std::fill(row + rect.left, row + rect.right, m_backgroundPixel);
        }
    } else if (bytesPerPixel > 0) {
        // Other depths take the pixel's low bytes: blue, green, red.
        BYTE pixel[4];
        std::memcpy(pixel, &m_backgroundPixel, sizeof pixel);
        for (LONG y = rect.top; y < rect.bottom; ++y) {
            BYTE* row = m_working->GetLine(y);
            for (LONG x = rect.left; x < rect.right; ++x)
                std::memcpy(row + x * bytesPerPixel, pixel, bytesPerPixel);
        }
    }
    FillCompositeBackground(rect);
}

void CanvasMapper::FillCompositeBackground(const RECT& pixelRect)
{
    CanvasMaterialSource* source = GetCanvasMaterialSource();
    if (m_backgroundPicture && source) {
        // The material clips itself to the dirty rectangle.
        source->DrawMaterial(m_backgroundPicture, this, m_backgroundBox.left, m_backgroundBox.top,
            m_backgroundBox.right, m_backgroundBox.bottom, 0, true);
        return;
    }
    RECT rect = ClipToImage(pixelRect, m_composite.get());
    // Three bytes of 255 make a white pixel. The background colour is not used here; it reaches
    // the composite through the blend of the working image.
    for (LONG y = rect.top; y < rect.bottom; ++y)
        std::memset(m_composite->GetLine(y) + rect.left * 3, 255, static_cast<size_t>(rect.right - rect.left) * 3);
}

// Both images have the same size, so one pixel rectangle serves as source and as target.
void CanvasMapper::BlendRect(const RECT& pageRect)
{
    RECT rect = ClipToImage(PageToPixels(pageRect), m_working.get());
    if (IsRectEmpty(&rect) || !m_composite->IsValid())
        return;
    TAlphaBlend::BltAlpha(m_composite.get(), rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top,
        m_working.get(), rect.left, rect.top);
}

void CanvasMapper::FindBackgroundPicture(Glyph* root)
{
    Glyph* glyph = root;
    // The bottom-most glyph: the last child, all the way down.
    while (glyph && IsContainerKind(glyph->GetType())) {
        GlyphComposite* container = AsContainer(glyph);
        size_t count = container ? container->GetChildCount() : 0;
        // An empty container ends the search with null, and then there is no background picture.
        glyph = count ? container->GetChild(count - 1) : nullptr;
    }

    int32_t id = 0;
    m_backgroundPicture = nullptr;
    if (glyph && glyph->GetType() == kMaterialGlyph) {
        glyph->Recalc(false);
        int32_t kind = 0, subKind = 0;
        glyph->GetTypeInfo(&kind, &subKind);
        if (subKind == kPictureMaterial) {
            id = glyph->GetInt(kMaterialId);
            if (id == 0)
                id = glyph->GetInt(kCurrentMaterialId);
            // A negative id is treated as none.
            id = std::max(id, 0);
        }
    }
    if (id > 0) {
        // Products shifted by 8 bits: the picture must cover 250/256 of the page.
        bool coversPage = glyph->GetInt(tag::PA) == 0 && glyph->GetInt(tag::PW) >= (GetLogicalWidth() * 250) >> 8
            && glyph->GetInt(tag::PH) >= (GetLogicalHeight() * 250) >> 8;
        CanvasMaterialSource* source = GetCanvasMaterialSource();
        // The picture stays null when the glyph is turned, too small or unknown to the source.
        // With a logical width of 1000 the glyph needs at least 1000 * 250 >> 8 = 976.
        Material* picture = coversPage && source ? source->GetMaterial(id) : nullptr;
        if (picture) {
            // Hidden without a recorder, so that the tree walk skips what the
            // material draws straight into the composite.
            glyph->SetInt(tag::Hidden, 1);
            // The right and bottom fields carry PW and PH as they are, not sums with PX and PY,
            // and are passed on to DrawMaterial in that form.
            m_backgroundBox = RECT { glyph->GetInt(tag::PX), glyph->GetInt(tag::PY), glyph->GetInt(tag::PW),
                glyph->GetInt(tag::PH) };
            m_backgroundPicture = picture;
            // Remembered so that the branch below shows again just the glyph this canvas hid, and
            // not one hidden for another reason.
            m_hiddenBackgroundGlyph = glyph;
        } else if (glyph == m_hiddenBackgroundGlyph) {
            // Turned or shrunk since this canvas hid it: it must draw as an
            // ordinary glyph again, or it would vanish from the page.
            if (glyph->GetInt(tag::Hidden) == 1)
                glyph->SetInt(tag::Hidden, 0);
            m_hiddenBackgroundGlyph = nullptr;
        }
    }
    // Stored even if the picture was not accepted as the background, so an id here does not mean
    // that m_backgroundPicture is set.
    m_backgroundPictureId = id;
}

void CanvasMapper::Render(Glyph* root)
{
    EditLockGuard guard(GetEditLock());
    if (m_dirty.empty())
        return;
    // Must come before the loop: erasing a rectangle already draws the picture into the composite,
    // and the tree walk must find its glyph hidden.
    FindBackgroundPicture(root);
    while (!m_dirty.empty()) {
        PrepareDirtyRect();
        // Without a root the rectangles are still erased and blended, which leaves the bare
        // background.
        if (root)
            root->Draw(this);
        BlendRect(m_dirty.front());
        PopDirtyRect();
    }
}

// Rebuilds a part of the composite from the working image as it stands, without drawing the glyphs
// again.
void CanvasMapper::ComposeRect(const RECT& pageRect)
{
    // Put in front for the duration of the call, because the material clips itself to the dirty
    // rectangle. Taking it off at the end leaves the waiting rectangles untouched.
    m_dirty.push_front(pageRect);
    FillCompositeBackground(ClipToImage(PageToPixels(pageRect), m_composite.get()));
    BlendRect(pageRect);
    m_dirty.pop_front();
}

// Made on the first request, with 8 bits per pixel and the working image's size, and kept until
// the images are deleted. Its content is not cleared between calls. Null when there is no valid
// working image or the mask cannot be created.
TImage* CanvasMapper::GetMaskImage()
{
    if (!m_mask && m_working && m_working->IsValid()) {
        m_mask = std::make_unique<TImage>();
        if (!m_mask->Create(m_working->GetWidth(), m_working->GetHeight(), DUZO_PF_8BIT))
            m_mask.reset();
    }
    return m_mask.get();
}

} // namespace lum::editor
