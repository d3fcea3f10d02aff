/*
 * Draws a postmark as an outline filled with a brush. ApplyProperties takes the design, up to
 * three lines of text, the face and the brush from the glyph, and rebuilds the outline when one of
 * the first three changes. The outline, figures first and then the letters' contours, is kept as
 * parallel lists of points and GDI path types, in design units about the postmark's centre. Draw
 * scales, turns and rasterises it into a coverage mask, which then thins the brush's colour. Until
 * properties have supplied both an outline and a brush, Draw leaves the canvas alone.
 */
#include "editor/PostmarkMaterial.h"

#include "editor/BrushTable.h"
#include "editor/CanvasMapper.h"
#include "editor/Glyph.h"
#include "editor/GlyphTag.h"
#include "editor/MaterialImage.h"
#include "editor/VArededorLib.h"

#include "env/RatioFit.h"
#include "env/Rotation.h"

#include "afxfile.h"
#include "duzo_brush.h"
#include "duzo_effect.h"
#include "duzo_region.h"
#include "gdi.h"
#include "kernel_locale.h"
#include "kernel_system.h"

#include <algorithm>
#include <cmath>

namespace lum::editor {

namespace {

constexpr int32_t kDesignTag = GlyphTag("PPMT");
constexpr int32_t kLineTags[3] = { GlyphTag("PPMA"), GlyphTag("PPMB"), GlyphTag("PPMC") };
constexpr int32_t kFaceTag = GlyphTag("FF2 ");
constexpr int32_t kFallbackFaceTag = GlyphTag("FF1 ");
constexpr int32_t kPostmarkBrushTag = GlyphTag("bPM ");
constexpr char kDefaultFace[] = "ＭＳ Ｐゴシック";
constexpr float kHalfPi = 1.57079632695f;
constexpr float kThreeHalvesPi = 4.71238898085f;
constexpr float kInversePi = 0.31830988615236017f;

// The length -1 makes the count include the terminating NUL, which the last resize takes off
// again: "AB" gives n = 3 and a string of 2. A failed conversion gives an empty string.
std::u16string Wide(const std::string& text)
{
    int n = MultiByteToWideChar(CP_ACP, 0, text.c_str(), -1, nullptr, 0);
    std::u16string out(n > 0 ? n : 1, u'\0');
    if (n > 0)
        MultiByteToWideChar(CP_ACP, 0, text.c_str(), -1, out.data(), n);
    out.resize(out.empty() ? 0 : out.size() - 1);
    return out;
}

// Escapement is in tenths of a degree, and the orientation equals it so that the letters turn
// together with their baseline. The caller deletes the font.
HFONT MakeFont(int height, int escapement, const std::string& face)
{
    LOGFONTW font;
    font.lfHeight = height;
    font.lfEscapement = escapement;
    font.lfOrientation = escapement;
    font.lfCharSet = DEFAULT_CHARSET;
    font.lfClipPrecision = CLIP_LH_ANGLES;
    std::u16string wide = Wide(face);
    // A longer face name is cut to 31 units, the most that fits beside the terminating NUL.
    wide.resize(std::min<size_t>(wide.size(), LF_FACESIZE - 1));
    std::copy(wide.begin(), wide.end(), font.lfFaceName);
    return CreateFontIndirectW(&font);
}

// The UTF-16 units of the character at `at`: two for a surrogate pair (an
// emoji, a rare ideograph), whose halves alone are no characters at all.
int CharUnits(const std::u16string& text, size_t at)
{
    const bool pair = at + 1 < text.size() && text[at] >= 0xD800 && text[at] <= 0xDBFF && text[at + 1] >= 0xDC00
        && text[at + 1] <= 0xDFFF;
    return pair ? 2 : 1;
}

// Measures with the font selected in `dc`; `at` must lie inside the text, at the start of a
// character.
int CharWidth(HDC dc, const std::u16string& text, size_t at)
{
    SIZE size {};
    GetTextExtentPoint32W(dc, &text[at], CharUnits(text, at), &size);
    return size.cx;
}

} // namespace

PostmarkMaterial::PostmarkMaterial() : m_face(kDefaultFace) { }

// Counts up to the first layout of -1, so a line described after a gap is not counted. An unknown
// design has none.
int GetPostmarkLineCount(int32_t kind)
{
    const BYTE* record = VArededorLib::Instance().GetPostmarkState(kind);
    if (!record)
        return 0;
    int lines = 0;
    while (lines < 3 && RecordInt(record, 20 + 12 * lines) != -1)
        ++lines;
    return lines;
}

// The smaller side decides: 200 x 60 pixels gives 3, 200 x 100 gives 2, 200 x 128 gives 1.
int PostmarkMaterial::Oversampling(LONG width, LONG height)
{
    if (width >= 128 && height >= 128)
        return 1;
    return width >= 64 && height >= 64 ? 2 : 3;
}

void PostmarkMaterial::ApplyProperties(const Glyph* glyph)
{
    if (!glyph)
        return;
    const int32_t kind = glyph->GetInt(kDesignTag);
    std::string lines[3];
    for (int i = 0; i < 3; ++i) {
        const char* text = glyph->GetString(kLineTags[i]);
        lines[i] = text ? text : "";
    }
    const char* face = glyph->GetString(kFaceTag);
    if (!face)
        face = glyph->GetString(kFallbackFaceTag);
    // A glyph that names no face does not count as the same: the current face stays, but the
    // outline is built again.
    const bool same = kind == m_kind && lines[0] == m_lines[0] && lines[1] == m_lines[1] && lines[2] == m_lines[2]
        && face && m_face == face;
    if (!same) {
        m_kind = kind;
        for (int i = 0; i < 3; ++i)
            m_lines[i] = lines[i];
        if (face)
            m_face = face;
        RebuildOutline();
    }
    // An index of 0 or less, or one the table has no brush for, keeps the brush already held.
    const int32_t index = glyph->GetInt(kPostmarkBrushTag);
    if (index > 0) {
        TBrush* brush = BrushTable::Instance().GetBrush(index);
        if (brush && !(m_brush && m_brush->IsEqualBrush(brush)))
            m_brush = brush;
    }
}

// A missing record, or one with sizes or a figure count out of range, returns before the lists are
// cleared, so the former outline stays.
void PostmarkMaterial::RebuildOutline()
{
    const BYTE* record = VArededorLib::Instance().GetPostmarkState(m_kind);
    if (!record)
        return;
    const int32_t width = RecordInt(record, 4), height = RecordInt(record, 8);
    const int32_t figures = RecordInt(record, 56);
    if (width <= 0 || height <= 0 || figures < 0 || figures > kMaxFigures)
        return;
    m_designWidth = width;
    m_designHeight = height;
    m_points.clear();
    m_types.clear();
    // The offsets at 60, 64 and 68 count from the start of the record.
    const BYTE* counts = record + RecordInt(record, 60);
    const BYTE* kinds = record + RecordInt(record, 64);
    const BYTE* points = record + RecordInt(record, 68);
    static constexpr BYTE kFigureTypes[3] = { 0, PT_BEZIERTO, PT_LINETO };
    // Runs on through all figures, because their points lie one after another in a single array.
    size_t at = 0;
    for (int32_t f = 0; f < figures; ++f) {
        const int32_t n = RecordInt(counts, 4 * f);
        const int32_t typeIndex = RecordInt(kinds, 4 * f);
        // A bad count ends the figures here, since the start of the next one would be unknown;
        // those already read are kept and the text still follows.
        if (n <= 0 || n > kMaxPoints || at + n > size_t(kMaxPoints))
            break;
        const BYTE type = typeIndex >= 0 && typeIndex <= 2 ? kFigureTypes[typeIndex] : 0;
        for (int32_t k = 0; k < n; ++k, ++at) {
            // Coordinates are in 1/10000 of the design's sides, measured from its centre: x =
            // -5000 in a width of 3000 gives -1500. The 64-bit product cannot overflow.
            const int64_t x = RecordInt(points, 8 * at), y = RecordInt(points, 8 * at + 4);
            m_points.push_back({ LONG(x * width / 10000), LONG(y * height / 10000) });
            // The first point starts the figure whatever its type, and the last carries the flag
            // that closes it. Type 0 is drawn as a line by Draw.
            m_types.push_back(k == 0 ? PT_MOVETO : BYTE(k == n - 1 ? type | PT_CLOSEFIGURE : type));
        }
    }
    AddTextLines(record);
}

void PostmarkMaterial::AddTextLines(const BYTE* record)
{
    HDC dc = CreateCompatibleDC(nullptr);
    if (!dc)
        return;
    // With an opaque background the path would take in the box behind the letters as well as their
    // contours.
    SetBkMode(dc, TRANSPARENT);
    const int32_t centreX = RecordInt(record, 12), centreY = RecordInt(record, 16);
    for (int i = 0; i < 3; ++i) {
        const int32_t layout = RecordInt(record, 20 + 12 * i);
        const float radius = float(RecordInt(record, 24 + 12 * i));
        // Stored in 1/256 of 1000 units: 64 gives 250.
        const int fontHeight = (RecordInt(record, 28 + 12 * i) * 1000) >> 8;
        // A layout of -1 marks a line the design does not have.
        if (m_lines[i].empty() || layout < 0 || layout > 2)
            continue;
        std::u16string text = Wide(m_lines[i]);
        BeginPath(dc);
        if (layout == 0) {
            HFONT font = MakeFont(fontHeight, 0, m_face);
            HGDIOBJ old = SelectObject(dc, font);
            SetTextAlign(dc, TA_CENTER);
            // For straight text the radius is a vertical offset: the middle of the line lies that
            // far below the centre.
            TextOutW(dc, centreX, centreY + int(radius) - fontHeight / 2, text.c_str(), int(text.size()));
            SelectObject(dc, old);
            DeleteObject(font);
        } else if (radius != 0 && !text.empty()) {
            HFONT upright = MakeFont(fontHeight, 0, m_face);
            HGDIOBJ old = SelectObject(dc, upright);
            SIZE extent {};
            // The terminating NUL counts in the extent.
            GetTextExtentPoint32W(dc, text.c_str(), int(text.size()) + 1, &extent);
            const float S = float(std::max<LONG>(1, extent.cx));
            // The angle the whole text spans, in radians, so T / S is 1 / radius: a width of 400
            // on a radius of 400 spans 1.
            const float T = S / radius;
            float acc = float(CharWidth(dc, text, 0)) / 2;
            float theta = acc * T / S;
            // Over the top the cells' bottoms sit on the circle, along the bottom their tops do,
            // so with a positive radius both texts lie outside it.
            SetTextAlign(dc, layout == 1 ? TA_BOTTOM : 0);
            int previous = CharWidth(dc, text, 0);
            // Character by character along the arc, each turned to its place.
            for (size_t c = 0; c < text.size(); c += CharUnits(text, c)) {
                // The turn is taken about half a character past the place where it starts, using
                // the preceding character's width (its own for the first).
                const float m = acc + float(previous) / 2;
                float escapement, a;
                if (layout == 1) {
                    // Radians to tenths of a degree, anticlockwise positive. With S and radius 400
                    // and a first character 40 wide, m is 40 and the turn (0.1 - 0.5) * -573 =
                    // 229, or 22.9 degrees; in the middle of the text it is 0.
                    escapement = (m * T / S - T / 2) * (-1800 * kInversePi);
                    a = kHalfPi - (theta - T / 2);
                } else {
                    escapement = (T / 2 - m * T / S) * (-1800 * kInversePi);
                    a = kThreeHalvesPi - (T / 2 - theta);
                }
                HFONT turned = MakeFont(fontHeight, int(escapement), m_face);
                HGDIOBJ before = SelectObject(dc, turned);
                TextOutW(dc, int(radius * std::cos(a) + centreX), int(centreY - radius * std::sin(a)), &text[c],
                    CharUnits(text, c));
                // The upright font must be back before the next width is measured, and a font
                // still selected cannot be deleted.
                SelectObject(dc, before);
                DeleteObject(turned);
                previous = CharWidth(dc, text, c);
                acc += float(previous);
                theta = acc * T / S;
            }
            SelectObject(dc, old);
            DeleteObject(upright);
        }
        EndPath(dc);
        // The first call only counts the points. The path has to be copied out now, as the next
        // BeginPath discards it; a line that would pass the limit is left out whole.
        int n = ::GetPath(dc, nullptr, nullptr, 0);
        if (n > 0 && m_points.size() + n <= size_t(kMaxPoints)) {
            std::vector<POINT> points(n);
            std::vector<BYTE> types(n);
            if (::GetPath(dc, points.data(), types.data(), n) == n) {
                m_points.insert(m_points.end(), points.begin(), points.end());
                m_types.insert(m_types.end(), types.begin(), types.end());
            }
        }
    }
    DeleteDC(dc);
}

// The last parameter is ignored: a postmark goes into the working image in either case.
void PostmarkMaterial::Draw(CanvasMapper* canvas, int32_t cx, int32_t cy, int32_t w, int32_t h, int32_t angle, bool)
{
    TImage* working = canvas ? canvas->GetWorkingImage() : nullptr;
    RECT dirty;
    if (m_points.empty() || !m_brush || !working || !GetDirtyPixels(canvas, &dirty) || w <= 0 || h <= 0)
        return;
    RECT box { cx - w / 2, cy - h / 2, cx + w / 2, cy + h / 2 };
    POINT corners[4];
    GetRectCorners(box, cx, cy, angle, corners);
    canvas->LogicalToView(corners, 4);
    TRegion area;
    area.CreatePolygon(corners, 4);
    TRegion dirtyArea(dirty);
    TRegion imageArea(RECT { 0, 0, working->GetWidth(), working->GetHeight() });
    if (!area.GetHandle())
        return;
    CombineRgn(area.GetHandle(), area.GetHandle(), dirtyArea.GetHandle(), RGN_AND);
    CombineRgn(area.GetHandle(), area.GetHandle(), imageArea.GetHandle(), RGN_AND);
    // Only the box around the visible, dirty part of the turned glyph is rasterised, which bounds
    // the size of both pictures below.
    const RECT clip = area.GetBox();
    const LONG clipW = clip.right - clip.left, clipH = clip.bottom - clip.top;
    if (clipW <= 0 || clipH <= 0)
        return;
    const int32_t viewW = canvas->GetViewWidth(), logicalW = canvas->GetLogicalWidth();
    const int32_t viewH = canvas->GetViewHeight(), logicalH = canvas->GetLogicalHeight();
    const int o = Oversampling(MulDiv(w, viewW, logicalW), MulDiv(h, viewH, logicalH));
    int fw = 0, fh = 0;
    FitSize(m_designWidth, m_designHeight, w, h, &fw, &fh);

    // The outline at o times its pixel position.
    std::vector<POINT> points(m_points.size());
    const POINT origin = canvas->GetViewOrigin();
    for (size_t i = 0; i < m_points.size(); ++i) {
        // Multiplying by o before dividing keeps fractions of a pixel: at one pixel per 10 units
        // and o = 2, position 1005 becomes 201, which is pixel 100.5.
        POINT p { LONG(int64_t(m_points[i].x) * fw * o / m_designWidth + int64_t(cx) * o),
            LONG(int64_t(m_points[i].y) * fh * o / m_designHeight + int64_t(cy) * o) };
        RotatePoint(&p, cx * o, cy * o, angle);
        points[i] = { LONG(int64_t(p.x) * viewW / logicalW - int64_t(origin.x) * o),
            LONG(int64_t(p.y) * viewH / logicalH - int64_t(origin.y) * o) };
    }
    if (m_brush->GetType() == TBrush::kTexture) {
        auto* texture = static_cast<TBrushTexture*>(m_brush);
        POINT centre { cx, cy };
        canvas->LogicalToView(&centre, 1);
        // The colour picture starts at the clip's corner, so the texture is anchored to the
        // glyph's centre from there; otherwise its pattern would shift with the dirty rectangle.
        texture->SetOrigin(POINT { centre.x - clip.left, centre.y - clip.top });
        texture->SetAngle(angle);
        const float ratio = float(double(viewW) / logicalW * 33);
        texture->SetTextureRatio(ratio, ratio);
    }

    // Coverage: the outline filled white on black, o times larger than the clip.
    TImage mask;
    if (!mask.Create(clipW * o, clipH * o, 24))
        return;
    if (HDC dc = mask.GetDC()) {
        // The points are in view pixels times o; this brings the clip's corner to the mask's 0, 0.
        SetViewportOrgEx(dc, -o * clip.left, -o * clip.top, nullptr);
        HGDIOBJ oldPen = SelectObject(dc, GetStockObject(WHITE_PEN));
        HGDIOBJ oldBrush = SelectObject(dc, GetStockObject(WHITE_BRUSH));
        BeginPath(dc);
        for (size_t i = 0; i < points.size(); ++i) {
            const BYTE type = m_types[i] & ~PT_CLOSEFIGURE;
            if (type == PT_MOVETO) {
                MoveToEx(dc, points[i].x, points[i].y, nullptr);
            } else if (type == PT_BEZIERTO && i + 2 < points.size()) {
                PolyBezierTo(dc, &points[i], 3);
                i += 2;
            } else {
                LineTo(dc, points[i].x, points[i].y);
            }
            if (m_types[i] & PT_CLOSEFIGURE)
                CloseFigure(dc);
        }
        CloseFigure(dc);
        EndPath(dc);
        StrokeAndFillPath(dc);
        SelectObject(dc, oldBrush);
        SelectObject(dc, oldPen);
        mask.ReleaseDC();
    }
    // The loop below reads mask and colour at the same x and y, so both must have the clip's size.
    if (o > 1 && !TEffectImage::Resize(&mask, clipW, clipH))
        return;

    TImage colour;
    if (!colour.Create(clipW, clipH, 32))
        return;
    TRegion whole(RECT { 0, 0, clipW, clipH });
    m_brush->Fill(&colour, whole, 0);
    for (LONG y = 0; y < clipH; ++y) {
        BYTE* c = colour.GetLine(y);
        const BYTE* m = mask.GetLine(y);
        for (LONG x = 0; x < clipW; ++x) {
            const int coverage = m[x * 3];
            BYTE& a = c[x * 4 + 3];
            // Alpha here is inverted, 255 being fully transparent. At o = 1 the mask is pure black
            // or white and a bitwise AND is enough; a reduced mask has greys and needs the
            // product: alpha 55 under coverage 128 gives 255 - (200 * 128 >> 8) = 155.
            a = o == 1 ? BYTE(((255 - a) & coverage) ^ 255) : BYTE(255 - (((255 - a) * coverage) >> 8));
        }
    }
    TAlphaBlend::BltAlpha(working, clip.left, clip.top, clipW, clipH, &colour, 0, 0);
}

// A postmark has no file of its own, being drawn from the glyph's properties, so every mode gives
// an empty file in memory.
CFile* PostmarkMaterial::OpenSource(int32_t)
{
    CloseSource();
    return HoldOpenFile(std::make_unique<CMemFile>(1024));
}

} // namespace lum::editor
