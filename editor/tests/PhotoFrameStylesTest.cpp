// Photo frame styles: the codes, the stamp and zigzag outlines, and what the
// framed warp leaves on the canvas.
#include "editor/CanvasMapper.h"
#include "editor/PhotoFrameStyles.h"

#include "duzo.h"

#include "MaterialTestSupport.h"

#include <gtest/gtest.h>

#include <vector>

namespace lum::editor {
namespace {

TImage Photo()
{
    TImage photo;
    photo.Create(80, 60, 24);
    for (LONG y = 0; y < 60; ++y)
        for (LONG x = 0; x < 80; ++x) {
            BYTE* p = photo.GetLine(y) + x * 3;
            p[0] = 200, p[1] = 40, p[2] = 40; // blue
        }
    return photo;
}

TEST(PhotoFrameStylesTest, CodesMakeTheirStyles)
{
    for (const char* code : { "PFST", "PFS2", "PFS3", "PFCC", "PFHT", "PFSD", "PFNO" }) {
        auto frame = PhotoFrame::Create(GlyphTagAt(code));
        ASSERT_TRUE(frame) << code;
        EXPECT_EQ(frame->GetType(), GlyphTagAt(code));
    }
    EXPECT_EQ(PhotoFrame::Create(0)->GetType(), 0);
    EXPECT_FALSE(PhotoFrame::Create(-1));
    EXPECT_FALSE(PhotoFrame::Create(GlyphTag("PFXX")));
}

TEST(PhotoFrameStylesTest, StampOfOuterWidth4040HasElevenTopTeeth)
{
    const RECT outer { 1000, 1000, 1000 + 4040, 1000 + 3040 };
    const std::vector<POINT> path = StampFramePath(outer);
    ASSERT_EQ((path.size() - 1) % 3, 0u);
    // Each top tooth reaches the top edge twice (its two ends of the flat top).
    int topPoints = 0;
    for (size_t i = 3; i < path.size(); i += 3)
        topPoints += path[i].y == outer.top;
    EXPECT_EQ(topPoints, 2 * 11);
    // qx = 90: the first tooth's top runs from l + 90 to l + 270.
    EXPECT_EQ(path[3].x, outer.left + 90);
    EXPECT_EQ(path[6].x, outer.left + 270);
}

TEST(PhotoFrameStylesTest, ZigzagPeaksAndValleys)
{
    const RECT outer { 0, 0, 1240, 1240 }; // W' = 1200
    const std::vector<POINT> p = ZigzagFramePolygon(outer, 40);
    ASSERT_GE(p.size(), 7u);
    EXPECT_EQ(p[0].x, 150);
    const LONG peaks[3] = { 300, 600, 900 }, valleys[3] = { 450, 750, 1050 };
    for (int k = 0; k < 3; ++k) {
        EXPECT_EQ(p[1 + 2 * k].x, peaks[k]);
        EXPECT_EQ(p[1 + 2 * k].y, 0);
        EXPECT_EQ(p[2 + 2 * k].x, valleys[k]);
        EXPECT_EQ(p[2 + 2 * k].y, 150);
    }
}

TEST(PhotoFrameStylesTest, StampPaperSurroundsThePhotoAndOvalLeavesTheCorners)
{
    const TImage photo = Photo();
    auto stampCanvas = test::MakeCanvas(4000, 4000, 0.05f);
    PhotoFrame::Create(GlyphTag("PFST"))->Draw(stampCanvas.get(), 2000, 2000, 3000, 3000, 0, &photo, nullptr, false);
    const TImage* s = stampCanvas->GetWorkingImage();
    // Centre: the photo (blue); inside the margin: white paper; far outside: untouched.
    EXPECT_GT(s->GetLine(100)[100 * 4], 150);
    EXPECT_LT(s->GetLine(100)[100 * 4 + 2], 100);
    const BYTE* paper = s->GetLine(100) + 45 * 4; // between the frame's left edge and the photo
    EXPECT_GT(paper[2], 240);
    EXPECT_EQ(paper[3], 0);
    EXPECT_EQ(s->GetLine(5)[5 * 4 + 3], 255);

    auto ovalCanvas = test::MakeCanvas(4000, 4000, 0.05f);
    PhotoFrame::Create(GlyphTag("PFCC"))->Draw(ovalCanvas.get(), 2000, 2000, 3000, 3000, 0, &photo, nullptr, true);
    const TImage* o = ovalCanvas->GetWorkingImage();
    EXPECT_LT(o->GetLine(100)[100 * 4 + 3], 40);     // centre shows the photo
    EXPECT_EQ(o->GetLine(27)[27 * 4 + 3], 255);      // the box's corner stays untouched
}

// Whether the canvas shows the photo at a pixel (x, y from the top).
bool ShowsPhoto(const CanvasMapper& canvas, LONG x, LONG y)
{
    const BYTE* p = canvas.GetWorkingImage()->GetLine(y) + x * 4;
    return p[0] > 150 && p[2] < 100 && p[3] < 128;
}

// The shaping styles cut the photo filling a 150-pixel box at (25, 25): the
// heart stands upright with its tip at the bottom edge and its notch at the
// top, the oval leaves the corners, the zigzag cut bites into the edges.
TEST(PhotoFrameStylesTest, ShapingStylesCutThePhotoToTheirShape)
{
    const TImage photo = Photo();
    const struct {
        const char* what;
        int32_t code;
        POINT at;
        bool photo;
    } kPoints[] = {
        { "heart tip", GlyphTag("PFHT"), { 100, 172 }, true },
        { "heart left lobe", GlyphTag("PFHT"), { 62, 60 }, true },
        { "heart right lobe", GlyphTag("PFHT"), { 138, 60 }, true },
        { "above the heart's notch", GlyphTag("PFHT"), { 100, 40 }, false },
        { "beside the heart's tip", GlyphTag("PFHT"), { 35, 170 }, false },
        { "oval centre", GlyphTag("PFCC"), { 100, 100 }, true },
        { "oval corner", GlyphTag("PFCC"), { 30, 170 }, false },
        { "zigzag middle", GlyphTag("PFS3"), { 100, 100 }, true },
        { "zigzag corner", GlyphTag("PFS3"), { 26, 26 }, false },
    };
    for (const auto& point : kPoints) {
        auto canvas = test::MakeCanvas(4000, 4000, 0.05f);
        PhotoFrame::Create(point.code)->Draw(canvas.get(), 2000, 2000, 3000, 3000, 0, &photo, nullptr, true);
        EXPECT_EQ(ShowsPhoto(*canvas, point.at.x, point.at.y), point.photo) << point.what;
    }

    // The shadow falls right of and below the photo in the frame's colour; the
    // mat lays white paper around it.
    auto shadowCanvas = test::MakeCanvas(4000, 4000, 0.05f);
    auto shadow = PhotoFrame::Create(GlyphTag("PFSD"));
    shadow->SetColor(RGB(220, 0, 0));
    shadow->Draw(shadowCanvas.get(), 2000, 2000, 3000, 3000, 0, &photo, nullptr, true);
    const BYTE* right = shadowCanvas->GetWorkingImage()->GetLine(100) + 170 * 4;
    EXPECT_GT(right[2], 100) << "red";
    EXPECT_LT(right[0], 60);
    EXPECT_LT(right[3], 255) << "the shadow covers the canvas";
    EXPECT_EQ(shadowCanvas->GetWorkingImage()->GetLine(100)[20 * 4 + 3], 255) << "no shadow on the left";
    auto matCanvas = test::MakeCanvas(4000, 4000, 0.05f);
    PhotoFrame::Create(GlyphTag("PFNO"))->Draw(matCanvas.get(), 2000, 2000, 3000, 3000, 0, &photo, nullptr, true);
    const BYTE* mat = matCanvas->GetWorkingImage()->GetLine(100) + 32 * 4;
    EXPECT_GT(mat[0], 240);
    EXPECT_GT(mat[2], 240);
    EXPECT_EQ(mat[3], 0) << "opaque paper";
}

// The photo's pixels on the canvas: its blue, where nothing else covers it.
int PhotoPixels(const CanvasMapper& canvas)
{
    const TImage* image = canvas.GetWorkingImage();
    int count = 0;
    for (LONG y = 0; y < image->GetHeight(); ++y)
        for (LONG x = 0; x < image->GetWidth(); ++x) {
            const BYTE* p = image->GetLine(y) + x * 4;
            count += p[0] > 150 && p[2] < 100 && p[3] < 128;
        }
    return count;
}

// A style whose margins are not the same on every side (the shadow's are on
// the right and bottom) has its photo area off the glyph's centre. Turned, the
// photo was warped about its own centre while its shape and decoration turned
// about the glyph's: a strip of the photo was cut off on one side and a strip
// of the canvas showed through on the other. The whole photo shows at any turn.
TEST(PhotoFrameStylesTest, APhotoOffTheCentreOfItsFrameTurnsWithTheFrame)
{
    const TImage photo = Photo();
    for (const int32_t code : { GlyphTag("PFSD"), GlyphTag("PFST") }) {
        std::vector<int> shown;
        for (int32_t angle : { 0, 900, 1800, 2700 }) {
            auto canvas = test::MakeCanvas(4000, 4000, 0.05f);
            auto frame = PhotoFrame::Create(code);
            frame->SetColor(0);
            frame->Draw(canvas.get(), 2000, 2000, 2000, 2000, angle, &photo, nullptr, true);
            shown.push_back(PhotoPixels(*canvas));
        }
        ASSERT_GT(shown[0], 1000) << code;
        for (size_t i = 1; i < shown.size(); ++i)
            EXPECT_NEAR(shown[i], shown[0], shown[0] / 50) << code << " turned " << i * 90;
    }
}

} // namespace
} // namespace lum::editor
