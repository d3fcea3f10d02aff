// The off-screen surface a glyph tree is drawn on. It maps page units to pixels
// (ViewMapping, shifted by a view origin so that a tiled canvas can render one
// tile at a time), owns the images that receive the drawing, and keeps the page
// rectangles that must be drawn again.
//
// Glyphs draw into the 32-bit working image; Render then blends each drawn
// rectangle onto the 24-bit composite image, which is what windows show and
// files receive. Erased working pixels hold the background pixel, whose fourth
// byte 255 leaves the composite untouched, so that a full-page picture at the
// bottom of the tree can be drawn by its material straight into the composite
// instead of being blended through the working image.
//
// A canvas is used by one thread at a time. Render holds the edit lock while it
// walks the tree; Invalidate, ComposeRect and the queue operations take no lock.
#pragma once

#include "editor/EditLock.h"
#include "editor/ViewMapping.h"

#include "wintypes.h"

#include <cstdint>
#include <deque>
#include <memory>

class TImage;

namespace lum::editor {

class CanvasMapper;
class Glyph;
class Material;

// How a canvas reaches shared materials for its background picture: the
// material stocker answers ids and the material draws itself. Until one is
// installed no background picture is ever found, and every picture glyph
// draws as an ordinary glyph.
class CanvasMaterialSource {
public:
    virtual ~CanvasMaterialSource() = default;
    // The material of an id, none for an unknown or stale one; no reference added.
    virtual Material* GetMaterial(int32_t id) = 0;
    // Draws the material into a box of page units, angle in tenths of a degree;
    // `toComposite` sends the pixels to the canvas's composite image.
    virtual void DrawMaterial(Material* material, CanvasMapper* canvas, int32_t centerX, int32_t centerY,
        int32_t width, int32_t height, int32_t angle, bool toComposite) = 0;
};

// The source every canvas uses; null removes it. The caller keeps ownership.
void SetCanvasMaterialSource(CanvasMaterialSource* source);
CanvasMaterialSource* GetCanvasMaterialSource();

class CanvasMapper : public ViewMapping {
public:
    // Canvas kinds: glyphs draw differently on the drawing window's page and on print.
    static constexpr int32_t kPlainCanvas = 0;
    static constexpr int32_t kPageCanvas = 1;
    static constexpr int32_t kPrintCanvas = 2;

    CanvasMapper();
    ~CanvasMapper() override;
    CanvasMapper(const CanvasMapper&) = delete;
    CanvasMapper& operator=(const CanvasMapper&) = delete;

    // ViewMapping's mapping, then minus the view origin (and the reverse).
    void LogicalToView(POINT* points, int count) const override;
    void ViewToLogical(POINT* points, int count) const override;
    virtual int32_t GetCanvasKind() const { return kPlainCanvas; }
    // Queues a page rectangle, widened by 3 pixels in all and clipped to the
    // canvas, merged with the rectangle already queued; null queues the whole canvas.
    virtual void Invalidate(const RECT* pageRect);

    // Sizes the mapping and the images (-1 for the view's width or height; smaller
    // images render a tile of the view) and queues the whole canvas. A size out of
    // range is refused with mapping and images unchanged.
    bool Create(int32_t logicalWidth, int32_t logicalHeight, float scaleX, float scaleY,
        int32_t imageWidth = -1, int32_t imageHeight = -1, int bitDepth = 32);
    // Back to the constructed state: 1 x 1 mapping and images, white, nothing queued.
    void Release();
    void Reset();
    // Makes (or reuses, when size and depth match) the working and composite
    // images, erased to the background. False when either cannot be made; they
    // then stay invalid until the next successful call.
    bool CreateImages(int32_t width, int32_t height, int bitDepth);

    // Takes effect at the next erase; answers the previous colour.
    COLORREF SetBackgroundColor(COLORREF color);
    uint32_t GetBackgroundPixel() const { return m_backgroundPixel; }

    // {0, 0, working image size}; all zero without a valid working image.
    void GetImageRect(RECT* rect) const;

    bool HasDirtyRect() const { return !m_dirty.empty(); }
    // The page rectangle being drawn (the front of the queue); glyphs clip to it.
    bool GetDirtyRect(RECT* rect) const;
    // Erases the pixels of the front rectangle; it stays queued.
    bool PrepareDirtyRect();
    bool PopDirtyRect();
    // Fills the pixel rectangle (clipped to the images) of the working image with
    // the background pixel and of the composite with the background picture or white.
    void EraseRect(const RECT& pixelRect);

    // Draws every queued rectangle of the tree and blends it onto the composite.
    void Render(Glyph* root);
    // Blends one page rectangle of the working image, as it stands, onto a fresh
    // background in the composite (the live pen stroke).
    void ComposeRect(const RECT& pageRect);

    // The 8-bit mask, made at the working image's size on the first call and kept
    // until the images are replaced; null without a valid working image.
    TImage* GetMaskImage();

    TImage* GetWorkingImage() const { return m_working.get(); }
    TImage* GetCompositeImage() const { return m_composite.get(); }

    POINT GetViewOrigin() const { return m_viewOrigin; }
    void SetViewOrigin(POINT origin) { m_viewOrigin = origin; }

    int32_t GetBackgroundPictureId() const { return m_backgroundPictureId; }
    Material* GetBackgroundPicture() const { return m_backgroundPicture; }
    // Centre x, centre y, width, height in page units.
    const RECT& GetBackgroundPictureBox() const { return m_backgroundBox; }

    // A closed polygon of page points drawn as a glyph's outline; a canvas that
    // shows no outlines (print, pictures) draws nothing.
    virtual void DrawOutlinePolygon(const POINT* pagePoints, int count) { }

    // Drawing options the metafile material reads.
    bool GetDrawOutline() const { return m_drawOutline; }
    bool GetDrawFill() const { return m_drawFill; }
    void SetDrawOutline(bool on) { m_drawOutline = on; }
    void SetDrawFill(bool on) { m_drawFill = on; }

private:
    void DeleteImages();
    // The pixel rectangle of a page rectangle, not clipped.
    RECT PageToPixels(const RECT& pageRect) const;
    // The background picture into the composite, else white, over a pixel rectangle.
    void FillCompositeBackground(const RECT& pixelRect);
    void BlendRect(const RECT& pageRect);
    void FindBackgroundPicture(Glyph* root) REQUIRES(GetEditLock());

    POINT m_viewOrigin {};
    std::unique_ptr<TImage> m_working;
    std::unique_ptr<TImage> m_composite;
    std::unique_ptr<TImage> m_mask;
    int32_t m_backgroundPictureId { -1 };
    RECT m_backgroundBox {}; // centre x, centre y, width, height
    Material* m_backgroundPicture { nullptr };
    // The bottom glyph this canvas hid because its material draws it as the
    // background; compared by address only, never followed.
    const Glyph* m_hiddenBackgroundGlyph { nullptr };
    uint32_t m_backgroundPixel { 0xFFFFFFFF };
    bool m_drawOutline { true };
    bool m_drawFill { true };
    std::deque<RECT> m_dirty;
};

} // namespace lum::editor
