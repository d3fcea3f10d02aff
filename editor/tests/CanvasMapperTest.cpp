#include "TestGlyphs.h"

#include "editor/CanvasMapper.h"
#include "editor/GlyphComposite.h"

#include "duzo_image.h"
#include "user_rect.h"

#include <gtest/gtest.h>

#include <cstring>

namespace lum::editor {
namespace {

using test::MakeLeaf;

// Joins the edges into one string, so a single comparison covers all four and a failure prints
// them.
std::string RectText(const RECT& r)
{
    return std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) + ","
        + std::to_string(r.bottom);
}

// Copies the four bytes as they lie in memory; read as a number, blue is the lowest byte and the
// fourth byte the highest, 0xFF on erased background and 0 where PaintGlyph painted.
uint32_t WorkingPixel(CanvasMapper& canvas, int x, int y)
{
    uint32_t pixel;
    std::memcpy(&pixel, canvas.GetWorkingImage()->GetLine(y) + x * 4, 4);
    return pixel;
}

// The composite pixel as 0xRRGGBB.
uint32_t CompositePixel(CanvasMapper& canvas, int x, int y)
{
    // The composite has 24 bits per pixel, stored blue, green, red, hence three bytes a step and
    // the reversed order below.
    const BYTE* p = canvas.GetCompositeImage()->GetLine(y) + x * 3;
    return (uint32_t(p[2]) << 16) | (uint32_t(p[1]) << 8) | p[0];
}

// Paints its frame in a solid opaque colour (fourth byte 0), clipped to the
// rectangle being drawn, and counts how often it was drawn.
class PaintGlyph : public Glyph {
public:
    int32_t GetType() const override { return GlyphTag("TPNT"); }
    void Draw(CanvasMapper* canvas) override
    {
        Glyph::Draw(canvas);
        // Counted before the Hidden test, so a hidden glyph that is still visited counts as drawn.
        ++draws;
        if (GetInt(tag::Hidden) == 1)
            return;
        RECT dirty;
        // ASSERT_TRUE leaves only this Draw when it fails; the calling test runs on with the
        // failure recorded.
        ASSERT_TRUE(canvas->GetDirtyRect(&dirty));
        RECT page = GetFrame(), clip;
        if (!IntersectRect(&clip, &page, &dirty))
            return;
        // Right and bottom stay exclusive after the mapping: a frame of 400 to 600 at scale 0.1
        // fills pixels 40 to 59.
        POINT c[2] = { { clip.left, clip.top }, { clip.right, clip.bottom } };
        canvas->LogicalToView(c, 2);
        TImage* image = canvas->GetWorkingImage();
        // The clip is in page units and may map outside the image, so rows and columns are cut to
        // its bounds before GetLine is used.
        for (LONG y = std::max<LONG>(c[0].y, 0); y < std::min<LONG>(c[1].y, image->GetHeight()); ++y)
            for (LONG x = std::max<LONG>(c[0].x, 0); x < std::min<LONG>(c[1].x, image->GetWidth()); ++x)
                std::memcpy(image->GetLine(y) + x * 4, &color, 4);
    }
    uint32_t color { 0x00FF0000 }; // red, shown
    int draws { 0 };
};

// The position is the centre, not the corner: 500, 500, 200, 200 covers 400 to 600 both ways.
PaintGlyph* MakePaint(int32_t x, int32_t y, int32_t w, int32_t h) { return test::SetBox(new PaintGlyph, x, y, w, h); }

// A material glyph whose material kind is a picture.
class PictureGlyph : public PaintGlyph {
public:
    int32_t GetType() const override { return GlyphTag("GMAT"); }
    void GetTypeInfo(int32_t* kind, int32_t* subKind) const override
    {
        *kind = GetType();
        *subKind = subKindTag;
    }
    // Can be changed per test, so that the same glyph can pose as a material that is not a
    // picture.
    int32_t subKindTag { GlyphTag("MPCT") };
};

// Answers material 7 only and paints the composite blue over the dirty rectangle.
class FakeMaterials : public CanvasMaterialSource {
public:
    // Registers itself for as long as it lives, so it has to be declared ahead of the rendering
    // that should find it; the destructor takes the registration back and leaves none for later
    // tests.
    FakeMaterials() { SetCanvasMaterialSource(this); }
    ~FakeMaterials() override { SetCanvasMaterialSource(nullptr); }
    // The pointer is only a non-null token and must not be used as a Material; DrawMaterial below
    // ignores it.
    Material* GetMaterial(int32_t id) override { return id == 7 ? reinterpret_cast<Material*>(this) : nullptr; }
    void DrawMaterial(Material*, CanvasMapper* canvas, int32_t cx, int32_t cy, int32_t w, int32_t h, int32_t angle,
        bool toComposite) override
    {
        ++draws;
        // Holds centre and size in the fields of a RECT, not four edges, so it is compared with {
        // 500, 500, width, height }.
        box = RECT { cx, cy, w, h };
        EXPECT_TRUE(toComposite);
        // The turned picture in the cases below must not come this way, so a call with another
        // angle is a failure.
        EXPECT_EQ(angle, 0);
        RECT dirty;
        ASSERT_TRUE(canvas->GetDirtyRect(&dirty));
        POINT c[2] = { { dirty.left, dirty.top }, { dirty.right, dirty.bottom } };
        canvas->LogicalToView(c, 2);
        TImage* image = canvas->GetCompositeImage();
        for (LONG y = std::max<LONG>(c[0].y, 0); y < std::min<LONG>(c[1].y, image->GetHeight()); ++y)
            for (LONG x = std::max<LONG>(c[0].x, 0); x < std::min<LONG>(c[1].x, image->GetWidth()); ++x) {
                BYTE* p = image->GetLine(y) + x * 3;
                // Blue comes first in memory, so CompositePixel reads this as 0x0000FF.
                p[0] = 255, p[1] = 0, p[2] = 0;
            }
    }
    int draws { 0 };
    RECT box {};
};

TEST(ViewMapping, SetSizeRoundsTheScaleAndRefusesSizesOutOfRange)
{
    // Covers both ends of the allowed range and the rounding around them: 0.49 + 0.5 stays below 1
    // and is refused, while 0.5 + 0.5 just reaches it. The NaN case passes only because the range
    // test is written so that a failed comparison refuses.
    struct {
        int32_t lw, lh;
        float sx, sy;
        bool ok;
        int32_t vw, vh;
    } cases[] = {
        { 29700, 21000, 0.03f, 0.03f, true, 891, 630 },
        { 100, 100, 1.0f, 2.5f, true, 100, 250 },
        { 3, 3, 0.5f, 0.5f, true, 2, 2 },           // 1.5 + 0.5 truncates to 2
        { 1, 1, 0.5f, 0.5f, true, 1, 1 },           // 0.5 + 0.5 = 1
        { 1, 1, 0.49f, 1.0f, false, 0, 0 },         // view width 0
        { 100001, 10, 0.01f, 1.0f, false, 0, 0 },   // logical size too large
        { 0, 10, 1.0f, 1.0f, false, 0, 0 },
        { 10, -5, 1.0f, 1.0f, false, 0, 0 },
        { 100000, 100000, 1.0f, 1.0f, true, 100000, 100000 },
        { 100000, 10, 1.00001f, 1.0f, false, 0, 0 }, // view width above the limit
        { 10, 10, 1e30f, 1.0f, false, 0, 0 },        // would overflow the conversion
        { 10, 10, -1.0f, 1.0f, false, 0, 0 },
        { 10, 10, std::numeric_limits<float>::quiet_NaN(), 1.0f, false, 0, 0 },
    };
    for (auto& c : cases) {
        ViewMapping m;
        // Starts from a valid mapping of 50 x 60 onto 100 x 120, so that a refused call which
        // changed even one of the four sizes would show.
        ASSERT_TRUE(m.SetSize(50, 60, 2.0f, 2.0f));
        EXPECT_EQ(m.SetSize(c.lw, c.lh, c.sx, c.sy), c.ok) << c.lw << "x" << c.lh << " @" << c.sx;
        if (c.ok) {
            EXPECT_EQ(m.GetViewWidth(), c.vw) << c.lw;
            EXPECT_EQ(m.GetViewHeight(), c.vh) << c.lh;
            EXPECT_EQ(m.GetLogicalWidth(), c.lw);
        } else {
            // Refused: unchanged.
            EXPECT_EQ(RectText({ m.GetLogicalWidth(), m.GetLogicalHeight(), m.GetViewWidth(), m.GetViewHeight() }),
                "50,60,100,120");
        }
    }
}

TEST(CanvasMapper, MapsPointsBothWaysWithZoomAndViewOrigin)
{
    // The view origin is subtracted after scaling and rounding. In the tile case 14850 maps to
    // 445.5, rounds to 446 and less 400 gives 46; 10500 maps to 315 and less 300 gives 15.
    struct {
        int32_t lw, lh;
        float scale;
        POINT origin;
        POINT page, view;
    } cases[] = {
        { 29700, 21000, 0.03f, { 0, 0 }, { 29700, 21000 }, { 891, 630 } },
        { 29700, 21000, 0.03f, { 0, 0 }, { 100, 50 }, { 3, 2 } },        // 3.0, 1.5 rounds up
        { 29700, 21000, 0.03f, { 0, 0 }, { -100, -50 }, { -3, -2 } },    // halves away from zero
        { 29700, 21000, 0.03f, { 400, 300 }, { 14850, 10500 }, { 46, 15 } }, // a tile further on
        { 1000, 1000, 2.0f, { 0, 0 }, { 333, 1 }, { 666, 2 } },
        { 1000, 1000, 2.0f, { -10, 5 }, { 0, 0 }, { 10, -5 } },
    };
    for (auto& c : cases) {
        CanvasMapper canvas;
        // The images are only 4 x 4, yet the mapping still follows the whole view size, so large
        // pages can be tested cheaply.
        ASSERT_TRUE(canvas.Create(c.lw, c.lh, c.scale, c.scale, 4, 4));
        canvas.SetViewOrigin(c.origin);
        POINT p = c.page;
        canvas.LogicalToView(&p, 1);
        EXPECT_EQ(p.x, c.view.x) << c.page.x << " at " << c.scale;
        EXPECT_EQ(p.y, c.view.y) << c.page.y << " at " << c.scale;
        // Back to page units within one pixel's worth.
        canvas.ViewToLogical(&p, 1);
        // Page units per pixel, truncated: 29700 / 891 gives 33, while at scale 2 it gives 0 and
        // the round trip must be exact.
        int32_t slack = c.lw / canvas.GetViewWidth();
        EXPECT_LE(std::abs(p.x - c.page.x), slack) << c.page.x;
        EXPECT_LE(std::abs(p.y - c.page.y), slack) << c.page.y;
    }

    // Page units survive a round trip through pixels exactly when zoomed in.
    CanvasMapper zoomed;
    // Four pixels per page unit, so rounding loses nothing: 3 becomes 12, less 17 is -5, and the
    // way back adds 17 and divides to 3 again.
    ASSERT_TRUE(zoomed.Create(500, 500, 4.0f, 4.0f, 8, 8));
    zoomed.SetViewOrigin({ 17, -3 });
    for (LONG v : { -9, 0, 1, 2, 3, 1999 }) {
        POINT p { v, v };
        zoomed.LogicalToView(&p, 1);
        zoomed.ViewToLogical(&p, 1);
        EXPECT_EQ(p.x, v);
        EXPECT_EQ(p.y, v);
    }
}

TEST(CanvasMapper, CreateSizesImagesAndKeepsThemWhenRefused)
{
    CanvasMapper canvas;
    RECT r;
    // Before any Create the canvas already has a 1 x 1 image, but nothing is queued.
    canvas.GetImageRect(&r);
    EXPECT_EQ(RectText(r), "0,0,1,1");
    EXPECT_FALSE(canvas.HasDirtyRect());
    // -1 means no render has looked for a background picture yet; a render that finds none sets 0.
    EXPECT_EQ(canvas.GetBackgroundPictureId(), -1);

    ASSERT_TRUE(canvas.Create(29700, 21000, 0.03f, 0.03f));
    canvas.GetImageRect(&r);
    EXPECT_EQ(RectText(r), "0,0,891,630");
    EXPECT_EQ(canvas.GetWorkingImage()->GetBitCount(), 32);
    EXPECT_EQ(canvas.GetCompositeImage()->GetBitCount(), 24);
    EXPECT_EQ(canvas.GetWorkingImage()->GetWidth(), canvas.GetCompositeImage()->GetWidth());
    // New images are erased: background pixel in the working image, white composite.
    EXPECT_EQ(WorkingPixel(canvas, 890, 629), 0xFFFFFFFFu);
    EXPECT_EQ(CompositePixel(canvas, 0, 0), 0xFFFFFFu);
    // Create queues the whole page by itself, in page units, so no Invalidate is needed before the
    // first Render.
    ASSERT_TRUE(canvas.GetDirtyRect(&r));
    EXPECT_EQ(RectText(r), "0,0,29700,21000");

    // The pointers are kept to show that a refused Create leaves the very same images in place,
    // not just equal ones.
    TImage* working = canvas.GetWorkingImage();
    TImage* mask = canvas.GetMaskImage();
    ASSERT_NE(mask, nullptr);
    EXPECT_EQ(mask->GetBitCount(), 8);
    EXPECT_EQ(mask->GetWidth(), 891);
    // Asking again returns the same mask instead of making another.
    EXPECT_EQ(canvas.GetMaskImage(), mask);

    // Refused sizes leave mapping and images as they were.
    EXPECT_FALSE(canvas.Create(100001, 21000, 0.03f, 0.03f));
    // 29700 x 0.00001 + 0.5 is about 0.8, a view width below 1.
    EXPECT_FALSE(canvas.Create(29700, 21000, 0.00001f, 0.03f));
    EXPECT_EQ(canvas.GetViewWidth(), 891);
    EXPECT_EQ(canvas.GetWorkingImage(), working);
    EXPECT_EQ(canvas.GetMaskImage(), mask);

    // A tile smaller than the view, and a new size that replaces the mask.
    ASSERT_TRUE(canvas.Create(29700, 21000, 0.03f, 0.03f, 100, 50));
    canvas.GetImageRect(&r);
    EXPECT_EQ(RectText(r), "0,0,100,50");
    // The view size still describes the whole page; only the images, the mask included, shrink to
    // the tile.
    EXPECT_EQ(canvas.GetViewWidth(), 891);
    EXPECT_EQ(canvas.GetMaskImage()->GetWidth(), 100);

    // Images the library cannot make: false, and nothing is queued or drawn.
    EXPECT_FALSE(canvas.Create(100000, 100000, 1.0f, 1.0f));
    // Unlike the refusals above, these sizes are within the mapping's range and only the images
    // fail. The earlier images are gone then, which shows as an empty image rectangle and no mask.
    canvas.GetImageRect(&r);
    EXPECT_EQ(RectText(r), "0,0,0,0");
    EXPECT_EQ(canvas.GetMaskImage(), nullptr);
    // Both calls must cope with a canvas that has no images.
    canvas.Invalidate(nullptr);
    canvas.Render(nullptr);

    // Release goes back to the state after construction: sizes of 1, a 1 x 1 image and nothing
    // queued.
    canvas.Release();
    EXPECT_EQ(canvas.GetLogicalWidth(), 1);
    EXPECT_EQ(canvas.GetViewWidth(), 1);
    canvas.GetImageRect(&r);
    EXPECT_EQ(RectText(r), "0,0,1,1");
    EXPECT_FALSE(canvas.HasDirtyRect());
}

TEST(CanvasMapper, InvalidateWidensClipsAndMergesIntoOneRectangle)
{
    // Each rectangle is widened first and clipped to the page second. A bottom edge of -51 widens
    // to -1 and still misses the page, so nothing is queued; 20990 widens to 21040 and is cut to
    // 21000. A rectangle that falls outside must not stretch the union with a later one.
    struct {
        const char* name;
        std::vector<RECT> rects; // each invalidated in turn
        const char* expected;    // the one queued rectangle, "" for none
    } cases[] = {
        // MulDiv(3, 29700, 891) / 2 = 50 page units on each side.
        { "widened", { { 1000, 2000, 3000, 4000 } }, "950,1950,3050,4050" },
        { "clipped at the edges", { { -500, 10, 100, 20990 } }, "0,0,150,21000" },
        { "outside", { { 30000, 0, 31000, 100 } }, "" },
        { "outside above", { { 100, -900, 200, -51 } }, "" },
        { "union of disjoint", { { 1000, 1000, 2000, 2000 }, { 5000, 6000, 5100, 6100 } }, "950,950,5150,6150" },
        { "outside then inside", { { -900, -900, -800, -800 }, { 100, 100, 200, 200 } }, "50,50,250,250" },
    };
    for (auto& c : cases) {
        CanvasMapper canvas;
        ASSERT_TRUE(canvas.Create(29700, 21000, 0.03f, 0.03f));
        // Drops the whole page that Create queued; otherwise each union would be the full page.
        canvas.PopDirtyRect();
        for (const RECT& r : c.rects)
            canvas.Invalidate(&r);
        RECT queued;
        bool has = canvas.GetDirtyRect(&queued);
        EXPECT_EQ(has ? RectText(queued) : "", c.expected) << c.name;
        // One pop must empty the queue, which shows that several rectangles were merged into one
        // and not stacked.
        canvas.PopDirtyRect();
        EXPECT_FALSE(canvas.HasDirtyRect()) << c.name;
    }

    // On a tile the canvas area is the tile's part of the page.
    CanvasMapper tile;
    // At scale 1 page units equal pixels, so a 500 x 500 tile with its origin at 500, 1000 covers
    // 500 to 1000 across and 1000 to 1500 down.
    ASSERT_TRUE(tile.Create(2000, 2000, 1.0f, 1.0f, 500, 500));
    tile.SetViewOrigin({ 500, 1000 });
    tile.PopDirtyRect();
    tile.Invalidate(nullptr);
    RECT r;
    ASSERT_TRUE(tile.GetDirtyRect(&r));
    EXPECT_EQ(RectText(r), "500,1000,1000,1500");
    tile.PopDirtyRect();
    // On the page but outside the tile, so nothing is queued.
    RECT far { 0, 0, 100, 100 };
    tile.Invalidate(&far);
    EXPECT_FALSE(tile.HasDirtyRect());

    // With an empty queue these calls return false, and GetDirtyRect can be given a null pointer.
    EXPECT_FALSE(tile.GetDirtyRect(nullptr));
    EXPECT_FALSE(tile.PopDirtyRect());
    EXPECT_FALSE(tile.PrepareDirtyRect());
}

TEST(CanvasMapper, BackgroundColourIsStoredAsOpaqueBgrPixel)
{
    CanvasMapper canvas;
    // The setter returns the former colour, white at first. RGB keeps red in its lowest byte,
    // while the stored pixel has red above green and blue, so the bytes are swapped.
    EXPECT_EQ(canvas.SetBackgroundColor(RGB(0x12, 0x34, 0x56)), RGB(255, 255, 255));
    EXPECT_EQ(canvas.GetBackgroundPixel(), 0xFF123456u);
    EXPECT_EQ(canvas.SetBackgroundColor(RGB(0, 0, 0)), RGB(0x12, 0x34, 0x56));

    // Create erases with the colour set at that moment, here black.
    ASSERT_TRUE(canvas.Create(100, 100, 1.0f, 1.0f));
    canvas.SetBackgroundColor(RGB(1, 2, 3));
    canvas.EraseRect(RECT { 90, 90, 200, 200 }); // clipped to the image
    EXPECT_EQ(WorkingPixel(canvas, 99, 99), 0xFF010203u);
    // Still the black from Create: setting a colour repaints nothing until a rectangle is erased.
    EXPECT_EQ(WorkingPixel(canvas, 89, 89), 0xFF000000u);
    canvas.Reset();
    EXPECT_EQ(canvas.GetBackgroundPixel(), 0xFFFFFFFFu);
}

TEST(CanvasMapper, RenderDrawsOnlyTheQueuedRectangleOntoWhite)
{
    CanvasMapper canvas;
    ASSERT_TRUE(canvas.Create(1000, 1000, 0.1f, 0.1f)); // 100 x 100 pixels
    GlyphComposite page;
    // The frame ends at pixel 60 exclusively, so 39 and 60 are checked as the nearest untouched
    // ones.
    PaintGlyph* glyph = MakePaint(500, 500, 200, 200); // pixels 40..60
    page.AddChild(glyph);

    canvas.Render(&page);
    EXPECT_EQ(glyph->draws, 1);
    EXPECT_FALSE(canvas.HasDirtyRect());
    EXPECT_EQ(CompositePixel(canvas, 50, 50), 0xFF0000u);
    EXPECT_EQ(CompositePixel(canvas, 39, 50), 0xFFFFFFu);
    EXPECT_EQ(CompositePixel(canvas, 60, 60), 0xFFFFFFu);
    // Rendered, but the tree holds no picture, so the id moves from -1 to 0.
    EXPECT_EQ(canvas.GetBackgroundPictureId(), 0);

    // Nothing queued: nothing drawn.
    canvas.Render(&page);
    EXPECT_EQ(glyph->draws, 1);

    // Recolour and invalidate a part: only that part (widened 3 pixels) changes.
    glyph->color = 0x0000FF00;
    // Three pixels are 30 page units here, half of them on each side, so the queued left edge is
    // 485, which rounds to pixel 49.
    RECT part { 500, 500, 600, 600 };
    canvas.Invalidate(&part);
    canvas.Render(&page);
    EXPECT_EQ(glyph->draws, 2);
    EXPECT_EQ(CompositePixel(canvas, 55, 55), 0x00FF00u);
    EXPECT_EQ(CompositePixel(canvas, 49, 49), 0x00FF00u); // inside the widening
    // Outside the queued part, so it keeps the red of the first render although the glyph is green
    // by now.
    EXPECT_EQ(CompositePixel(canvas, 41, 41), 0xFF0000u);

    // The live-stroke composition: working pixels as they stand, over white.
    canvas.ComposeRect(RECT { 0, 0, 1000, 1000 });
    EXPECT_EQ(CompositePixel(canvas, 41, 41), 0xFF0000u);
    EXPECT_EQ(CompositePixel(canvas, 55, 55), 0x00FF00u);
    EXPECT_EQ(CompositePixel(canvas, 10, 10), 0xFFFFFFu);
    EXPECT_FALSE(canvas.HasDirtyRect());
    canvas.ComposeRect(RECT { -5000, -5000, 90000, 90000 }); // far outside: clipped, no harm
}

TEST(CanvasMapper, BottomFullPagePictureBecomesTheBackground)
{
    constexpr int32_t kPMAT = GlyphTag("PMAT");
    constexpr int32_t kPMCU = GlyphTag("PMCU");
    // The id and the background flag are separate results. A picture that is turned, too small or
    // of an unknown material still reports its id but is drawn as a glyph; one without a positive
    // id, or of another material kind, reports 0. For the size limit, 1000 x 250 / 256 is 976.56,
    // and 976 is accepted where 975 is not.
    struct {
        const char* name;
        int32_t pmat, pmcu, angle, width, height, subKind;
        bool container;      // the picture sits below a group
        int32_t expectedId;
        bool background;
    } cases[] = {
        { "full page", 7, 0, 0, 1000, 1000, 0, false, 7, true },
        { "in a group", 7, 0, 0, 1000, 1000, 0, true, 7, true },
        { "current id", 0, 7, 0, 1000, 1000, 0, false, 7, true },
        { "250/256 of the page", 7, 0, 0, 976, 976, 0, false, 7, true },
        { "just under 250/256", 7, 0, 0, 975, 1000, 0, false, 7, false },
        { "turned", 7, 0, 1, 1000, 1000, 0, false, 7, false },
        { "unknown material", 8, 0, 0, 1000, 1000, 0, false, 8, false },
        { "no id", 0, 0, 0, 1000, 1000, 0, false, 0, false },
        { "negative id", -3, 0, 0, 1000, 1000, 0, false, 0, false },
        { "a stamp", 7, 0, 0, 1000, 1000, GlyphTag("MSTP"), false, 0, false },
    };
    FakeMaterials materials;
    for (auto& c : cases) {
        CanvasMapper canvas;
        ASSERT_TRUE(canvas.Create(1000, 1000, 0.1f, 0.1f));
        GlyphComposite page;
        // The first child added is the topmost and the last is the bottom one, where the
        // background picture is looked for.
        PaintGlyph* top = MakePaint(500, 500, 200, 200);
        page.AddChild(top);
        auto* picture = new PictureGlyph;
        // 0 in the table keeps the glyph's default picture kind.
        if (c.subKind)
            picture->subKindTag = c.subKind;
        picture->color = 0x0000FF00; // green when drawn as a glyph
        for (auto [t, v] : { std::pair { tag::PX, 500 }, { tag::PY, 500 }, { tag::PW, c.width },
                 { tag::PH, c.height }, { tag::PA, c.angle }, { kPMAT, c.pmat }, { kPMCU, c.pmcu } })
            picture->SetInt(t, v);
        // With the picture inside the bottom group, the search has to go down into containers to
        // find it.
        if (c.container) {
            auto* group = new GlyphGroup;
            group->AddChild(picture);
            page.AddChild(group);
        } else {
            page.AddChild(picture);
        }
        // The source is shared by the cases, so its count starts again for each.
        materials.draws = 0;

        canvas.Render(&page);
        EXPECT_EQ(canvas.GetBackgroundPictureId(), c.expectedId) << c.name;
        EXPECT_EQ(canvas.GetBackgroundPicture() != nullptr, c.background) << c.name;
        // A picture used as background is hidden, so that it is not painted a second time as a
        // glyph over its own material.
        EXPECT_EQ(picture->GetInt(tag::Hidden), c.background ? 1 : 0) << c.name;
        EXPECT_EQ(CompositePixel(canvas, 50, 50), 0xFF0000u) << c.name; // the top glyph
        // Where no glyph drew: the material's blue, the picture glyph's green, or white.
        uint32_t corner = CompositePixel(canvas, 2, 2);
        // For a picture smaller than the page that did not become the background, the corner is
        // compared with itself and so is left untested.
        EXPECT_EQ(corner, c.background ? 0x0000FFu : c.height >= 1000 && c.width >= 1000 ? 0x00FF00u : corner)
            << c.name;
        if (c.background) {
            EXPECT_EQ(materials.draws, 1) << c.name;
            // The material gets the picture's own centre and size, not the page's: the 976 case
            // must arrive as 976.
            EXPECT_EQ(RectText(materials.box), RectText({ 500, 500, c.width, c.height })) << c.name;
        }
    }
}

TEST(CanvasMapper, WhiteUnderTheTreeWithoutAPictureAtTheBottom)
{
    FakeMaterials materials;
    // Neither bottom glyph gives a picture: the group has no children to search, and the leaf
    // fills the page but is no material glyph.
    struct {
        const char* name;
        Glyph* bottom;
    } cases[] = {
        { "empty container", new GlyphGroup },
        { "a leaf", MakeLeaf("T", 500, 500, 1000, 1000) },
    };
    for (auto& c : cases) {
        CanvasMapper canvas;
        ASSERT_TRUE(canvas.Create(1000, 1000, 0.1f, 0.1f));
        GlyphComposite page;
        // Covers 50 to 150, pixels 5 to 14, so pixel 10 is red and pixel 80 shows what lies
        // beneath the tree.
        page.AddChild(MakePaint(100, 100, 100, 100));
        page.AddChild(c.bottom);
        canvas.Render(&page);
        EXPECT_EQ(canvas.GetBackgroundPictureId(), 0) << c.name;
        EXPECT_EQ(CompositePixel(canvas, 10, 10), 0xFF0000u) << c.name;
        EXPECT_EQ(CompositePixel(canvas, 80, 80), 0xFFFFFFu) << c.name;
        // A registered source alone must not cause any material to be drawn.
        EXPECT_EQ(materials.draws, 0) << c.name;
    }
    CanvasMapper canvas;
    // A null tree is accepted. With nothing queued Render leaves the id at -1; once the 1 x 1
    // canvas is invalidated it runs fully and sets 0.
    canvas.Render(nullptr);
    EXPECT_EQ(canvas.GetBackgroundPictureId(), -1); // nothing queued after construction
    canvas.Invalidate(nullptr);
    canvas.Render(nullptr);
    EXPECT_EQ(canvas.GetBackgroundPictureId(), 0);
}

TEST(CanvasMapper, TurnedBackgroundPictureDrawsAsAGlyphAgain)
{
    FakeMaterials materials;
    CanvasMapper canvas;
    ASSERT_TRUE(canvas.Create(1000, 1000, 0.1f, 0.1f));
    GlyphComposite page;
    auto* picture = new PictureGlyph;
    for (auto [t, v] : { std::pair { tag::PX, 500 }, { tag::PY, 500 }, { tag::PW, 1000 }, { tag::PH, 1000 },
             { tag::PA, 0 }, { GlyphTag("PMAT"), 7 } })
        picture->SetInt(t, v);
    // Green can only come from the glyph itself, blue only from the material source, so the centre
    // pixel tells the two apart.
    picture->color = 0x0000FF00;
    page.AddChild(picture);
    canvas.Render(&page);
    ASSERT_EQ(picture->GetInt(tag::Hidden), 1);
    EXPECT_EQ(CompositePixel(canvas, 50, 50), 0x0000FFu);

    // Any angle but 0 rules the picture out as background. The render must then undo the Hidden it
    // set earlier, or the picture would vanish from both paths.
    picture->SetInt(tag::PA, 900);
    canvas.Invalidate(nullptr);
    canvas.Render(&page);
    // The id is still found and reported; only the background picture is dropped.
    EXPECT_EQ(canvas.GetBackgroundPictureId(), 7);
    EXPECT_EQ(canvas.GetBackgroundPicture(), nullptr);
    EXPECT_EQ(picture->GetInt(tag::Hidden), 0);
    EXPECT_EQ(CompositePixel(canvas, 50, 50), 0x00FF00u);

    // A picture some user action hid is left hidden.
    PictureGlyph other;
    // Turned and hidden like a former background, but this canvas never used it as one, so the
    // Hidden flag is not the canvas's to clear.
    other.SetInt(tag::PA, 900);
    other.SetInt(GlyphTag("PMAT"), 7);
    other.SetInt(tag::Hidden, 1);
    canvas.Invalidate(nullptr);
    canvas.Render(&other);
    EXPECT_EQ(other.GetInt(tag::Hidden), 1);
}

} // namespace
} // namespace lum::editor
