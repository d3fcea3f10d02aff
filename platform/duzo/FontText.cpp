// The text engine on Qt's font machinery: texts are laid out as outlines
// (QPainterPath::addText, faces through fontconfig), turned, rasterised into an
// 8-bit coverage and blended with the paint of a colour or a brush.
#include "duzo_fonttext.h"

#include "duzo_brush.h"

#include <QFont>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPainterPathStroker>
#include <QRawFont>
#include <QString>
#include <QStringList>
#include <QTransform>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// The stores write these tags first and the loads compare them, so a text outline cannot be loaded
// as a character outline or the reverse.
constexpr uint32_t kTextOutlineMagic = 0x31544F46; // "FOT1"
constexpr uint32_t kCharOutlineMagic = 0x31434F46; // "FOC1"
// Upper limit for a count read from a stream; at 12 bytes each that is 48 MiB of stored elements.
constexpr int32_t kMaxStoredElements = 4 * 1024 * 1024;

QString FaceName(const std::string& face) { return QString::fromUtf8(face.data(), qsizetype(face.size())); }

bool IsVertical(const std::string& face) { return !face.empty() && face[0] == '@'; }

// The leading '@' only marks vertical writing and is not part of the family name, so it has to go
// before the font lookup.
QString PlainFace(const std::string& face)
{
    return IsVertical(face) ? FaceName(face.substr(1)) : FaceName(face);
}

// The order of the families matters: face1 is asked first, and characters it lacks fall back to
// face0. The size is raised to at least 1 because Qt rejects a pixel size of zero or less.
QFont MakeFont(const std::string& face0, const std::string& face1, int size, bool bold, bool italic)
{
    QFont font;
    QStringList families;
    if (!face1.empty())
        families << PlainFace(face1);
    if (!face0.empty())
        families << PlainFace(face0);
    if (!families.isEmpty())
        font.setFamilies(families);
    font.setPixelSize(std::max(1, size));
    font.setBold(bold);
    font.setItalic(italic);
    font.setStyleStrategy(QFont::PreferAntialias);
    return font;
}

// Rebuilds a path from the flat list AppendPath makes. Types are Qt's own element numbers: 0
// moves, 1 draws a line, 2 starts a cubic curve whose other two points are in the next two
// elements. A curve cut short at the end of the list is dropped, and a stray type 3 is skipped.
// Winding fill keeps overlapping contours solid.
QPainterPath ToPath(const std::vector<TOutlineElement>& elements)
{
    QPainterPath path;
    path.setFillRule(Qt::WindingFill);
    for (size_t i = 0; i < elements.size(); ++i) {
        const TOutlineElement& e = elements[i];
        if (e.type == 0) {
            path.moveTo(e.x, e.y);
        } else if (e.type == 1) {
            path.lineTo(e.x, e.y);
        } else if (e.type == 2 && i + 2 < elements.size()) {
            path.cubicTo(e.x, e.y, elements[i + 1].x, elements[i + 1].y, elements[i + 2].x, elements[i + 2].y);
            i += 2;
        }
    }
    return path;
}

void AppendPath(const QPainterPath& path, std::vector<TOutlineElement>& out)
{
    for (int i = 0; i < path.elementCount(); ++i) {
        const QPainterPath::Element& e = path.elementAt(i);
        out.push_back({ int32_t(e.type), float(e.x), float(e.y) });
    }
}

QStringList SplitLines(const std::string& text)
{
    QString all = QString::fromUtf8(text.data(), qsizetype(text.size()));
    // Pairs must go first, or each "\r\n" would become two breaks. "a\r\nb\rc" gives three lines,
    // and a trailing break gives a last, empty line that still counts in the height.
    all.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    all.replace(QChar('\r'), QChar('\n'));
    return all.split(QChar('\n'));
}

bool IsWide(char32_t c) { return c >= 0x2E80; }

// One line as outlines with its left end of the baseline at (x, y); wide
// characters of a vertical face turn upright for text turned by 270 degrees.
void AddLine(QPainterPath& path, const QFont& font, const QString& line, qreal x, qreal y, bool vertical)
{
    // The whole line goes to Qt in one call, which keeps its kerning and shaping; the vertical
    // case below places the characters one by one.
    if (!vertical) {
        path.addText(x, y, font, line);
        return;
    }
    QFontMetricsF metrics(font);
    qreal pen = x;
    for (qsizetype i = 0; i < line.size();) {
        const qsizetype start = i;
        char32_t c = line.at(i).unicode();
        // Keeps both halves of a surrogate pair in one piece, so a character beyond U+FFFF is
        // measured and drawn as a whole.
        if (QChar::isHighSurrogate(c) && i + 1 < line.size())
            c = QChar::surrogateToUcs4(line.at(i), line.at(i + 1)), ++i;
        ++i;
        const QString piece = line.mid(start, i - start);
        const qreal advance = metrics.horizontalAdvance(piece);
        QPainterPath glyph;
        glyph.addText(0, 0, font, piece);
        if (IsWide(c)) {
            // Turn about the character cell's centre, a quarter turn against the text.
            const qreal mid = (metrics.ascent() - metrics.descent()) / 2;
            QTransform turn;
            // The steps apply to the glyph from last to first: its cell centre moves to the
            // origin, it turns there, and then it goes to its place on the line. The pen still
            // moves on by the unturned advance.
            turn.translate(pen + advance / 2, y - mid);
            turn.rotate(-90);
            turn.translate(-advance / 2, mid);
            path.addPath(turn.map(glyph));
        } else {
            path.addPath(QTransform::fromTranslate(pen, y).map(glyph));
        }
        pen += advance;
    }
}

struct Extent {
    qreal width { 0 };
    qreal lineHeight { 0 };
    int lines { 0 };
};

// Gives the widest line and the height of one line; a fixed line height above zero replaces the
// font's own spacing. AutoSize, CalcBorder and BuildOutline share it, so they agree on the size of
// the block.
Extent Measure(const QFont& font, const QStringList& lines, int fixedLineHeight)
{
    QFontMetricsF metrics(font);
    Extent e;
    e.lineHeight = fixedLineHeight > 0 ? fixedLineHeight : metrics.lineSpacing();
    e.lines = int(lines.size());
    for (const QString& line : lines)
        e.width = std::max(e.width, metrics.horizontalAdvance(line));
    return e;
}

// Rectangles that do not meet come out with right <= left or bottom <= top, which PaintShape tests
// before it allocates its mask.
void ClipTo(RECT& rect, const RECT& clip)
{
    rect.left = std::max(rect.left, clip.left), rect.top = std::max(rect.top, clip.top);
    rect.right = std::min(rect.right, clip.right), rect.bottom = std::min(rect.bottom, clip.bottom);
}

// A colour without alpha counts as opaque: 0x00FF0000 becomes 0xFFFF0000, while 0x80FF0000 stays
// half transparent. Full transparency can therefore not be asked for through this value.
DWORD Opaque(DWORD color) { return (color >> 24) == 0 ? color | 0xFF000000 : color; }

// A short read counts as a failure. The bytes are taken in the machine's own order, as WriteValue
// puts them out.
template <typename T> bool ReadValue(TStream* stream, T* value)
{
    return stream->Read(value, sizeof(T)) == LONGLONG(sizeof(T));
}

template <typename T> bool WriteValue(TStream* stream, T value)
{
    return stream->Write(&value, sizeof(T)) == LONGLONG(sizeof(T));
}

// Writes the count, then type, x and y of each element as 32-bit integers. Coordinates are in 1/64
// pixel, so 1.5 is stored as 96 and ReadElements divides it back.
bool WriteElements(TStream* stream, const std::vector<TOutlineElement>& elements)
{
    if (!WriteValue<int32_t>(stream, int32_t(elements.size())))
        return false;
    for (const TOutlineElement& e : elements) {
        if (!WriteValue<int32_t>(stream, e.type) || !WriteValue<int32_t>(stream, int32_t(std::lround(e.x * 64)))
            || !WriteValue<int32_t>(stream, int32_t(std::lround(e.y * 64))))
            return false;
    }
    return true;
}

// On failure the vector may hold part of the elements, so callers read into a local one and take
// it over only on success.
bool ReadElements(TStream* stream, std::vector<TOutlineElement>& elements)
{
    int32_t count = 0;
    if (!ReadValue(stream, &count) || count < 0 || count > kMaxStoredElements)
        return false;
    // Each element is 12 bytes: refuse a count the stream cannot hold before allocating.
    if (LONGLONG(count) * 12 > stream->GetLength() - stream->GetPosition())
        return false;
    elements.clear();
    elements.reserve(size_t(count));
    for (int32_t i = 0; i < count; ++i) {
        int32_t type = 0, x = 0, y = 0;
        if (!ReadValue(stream, &type) || !ReadValue(stream, &x) || !ReadValue(stream, &y) || type < 0 || type > 3)
            return false;
        elements.push_back({ type, x / 64.0f, y / 64.0f });
    }
    return true;
}

} // namespace

// --- TFontMulti

TFontMulti::TFontMulti() = default;
TFontMulti::~TFontMulti() = default;

// (cx, cy) is the centre of the box in the image and the point the text turns about; the angle is
// in tenths of a degree.
void TFontMulti::SetBorder(int cx, int cy, int width, int height, int angle)
{
    m_cx = cx, m_cy = cy, m_width = width, m_height = height, m_angle = angle;
}

void TFontMulti::SetString(const char* text) { m_text = text ? text : ""; }

void TFontMulti::SetFontFace(int index, const char* face)
{
    if (index == 0 || index == 1)
        m_faces[index] = face ? face : "";
}

void TFontMulti::SetFontColor(DWORD color) { m_color = color; }
void TFontMulti::SetStyle(BOOL bold, BOOL italic) { m_bold = bold, m_italic = italic; }
void TFontMulti::SetAlign(int flags) { m_align = flags; }
void TFontMulti::SetFontLineHeight(int pixels) { m_lineHeight = pixels; }
void TFontMulti::SetFontSize(int pixels) { m_size = std::clamp(pixels, 1, 32767); }

// The shadow reuses the edge fields: width holds the x offset and type the y offset, both in
// thousandths of the font size. Dropping the brush makes the colour take effect.
void TFontMulti::SetShadowRatio(BOOL on, int x, int y, DWORD color)
{
    m_shadow.on = on, m_shadow.width = x, m_shadow.type = y;
    m_shadow.brush.reset();
    m_shadowColor = color;
}

// Keeps its own copy, so the caller's brush may go away afterwards. Without a brush the shadow is
// off.
void TFontMulti::SetShadowRatio(BOOL on, int x, int y, const TBrush* brush)
{
    m_shadow.on = on && brush, m_shadow.width = x, m_shadow.type = y;
    m_shadow.brush.reset(brush ? brush->Clone() : nullptr);
}

int TFontMulti::GetTextLineCount() const { return m_text.empty() ? 0 : int(SplitLines(m_text).size()); }

// Finds the largest size whose text fits the box by halving the range from 1 to the box height. It
// relies on a larger size never fitting where a smaller one does not. If even size 1 is too big,
// it is used all the same and the result is TRUE.
BOOL TFontMulti::AutoSize()
{
    if (m_text.empty() || m_width <= 0 || m_height <= 0)
        return FALSE;
    const QStringList lines = SplitLines(m_text);
    auto fits = [&](int size) {
        QFont font = MakeFont(m_faces[0], m_faces[1], size, m_bold, m_italic);
        Extent e = Measure(font, lines, m_lineHeight);
        return e.width <= m_width && e.lineHeight * e.lines <= m_height;
    };
    int low = 1, high = std::max(1, m_height);
    if (!fits(low)) {
        m_size = 1;
        return TRUE;
    }
    while (low < high) {
        // Rounding up is needed for the loop to end: with low 7 and high 8 a mid of 7 would set
        // low to 7 again forever.
        const int mid = (low + high + 1) / 2;
        if (fits(mid))
            low = mid;
        else
            high = mid - 1;
    }
    m_size = low;
    return TRUE;
}

// Positions are relative to the top left corner of the box, unlike the centred coordinates of
// BuildOutline, and ignore the angle. They turn negative when the text is larger than the box and
// is centred, or aligned right or bottom. Empty text gives zeros and FALSE.
BOOL TFontMulti::CalcBorder(int* left, int* top, int* width, int* height)
{
    int l = 0, t = 0, w = 0, h = 0;
    if (!m_text.empty()) {
        const QStringList lines = SplitLines(m_text);
        Extent e = Measure(MakeFont(m_faces[0], m_faces[1], m_size, m_bold, m_italic), lines, m_lineHeight);
        w = int(std::ceil(e.width));
        h = int(std::ceil(e.lineHeight * e.lines));
        const int ha = m_align & 7;
        // Right wins over left, and neither means centred: text 50 wide in a box of 200 starts at
        // 150, 0 or 75.
        l = (ha & kAlignRight) ? m_width - w : (ha & kAlignLeft) ? 0 : (m_width - w) / 2;
        t = (m_align & kAlignMiddle) ? (m_height - h) / 2 : (m_align & kAlignBottom) ? m_height - h : 0;
    }
    if (left)
        *left = l;
    if (top)
        *top = t;
    if (width)
        *width = w;
    if (height)
        *height = h;
    return !m_text.empty();
}

// Lays the lines out around (0, 0) as the centre of the box, without any turn; PaintShape later
// turns the result and moves it to its place in the image.
std::vector<TOutlineElement> TFontMulti::BuildOutline() const
{
    std::vector<TOutlineElement> out;
    if (m_text.empty())
        return out;
    const QStringList lines = SplitLines(m_text);
    QFont font = MakeFont(m_faces[0], m_faces[1], m_size, m_bold, m_italic);
    QFontMetricsF metrics(font);
    Extent e = Measure(font, lines, m_lineHeight);
    const qreal blockHeight = e.lineHeight * e.lines;
    qreal top = -m_height / 2.0;
    if (m_align & kAlignMiddle)
        top = -blockHeight / 2;
    else if (m_align & kAlignBottom)
        top = m_height / 2.0 - blockHeight;
    const bool vertical = IsVertical(m_faces[0]) || IsVertical(m_faces[1]);
    QPainterPath path;
    for (int i = 0; i < e.lines; ++i) {
        // Each line is aligned by its own width, not by that of the widest line.
        const qreal advance = metrics.horizontalAdvance(lines[i]);
        qreal x = -advance / 2;
        if ((m_align & 7) & kAlignRight)
            x = m_width / 2.0 - advance;
        else if ((m_align & 7) & kAlignLeft)
            x = -m_width / 2.0;
        // Centres the font's height within the line: with line height 30, font height 20 and
        // ascent 16 the first baseline lies 5 + 16 = 21 below the top.
        const qreal baseline = top + i * e.lineHeight + (e.lineHeight - metrics.height()) / 2 + metrics.ascent();
        AddLine(path, font, lines[i], x, baseline, vertical);
    }
    AppendPath(path, out);
    return out;
}

// Paints one layer. The outline is shifted, widened to a stroke if asked, turned and placed, then
// rasterised into a coverage mask that FillCoverage blends into the image. A null brush means the
// plain colour.
void TFontMulti::PaintShape(TImage* image, const RECT& clip, const std::vector<TOutlineElement>& outline, int offsetX,
    int offsetY, int strokeWidth, bool fill, const TBrush* brush, DWORD color) const
{
    // The shift comes before the turn, so a shadow turns along with its text.
    QPainterPath local = ToPath(outline).translated(offsetX, offsetY);
    // A filled edge is the band along the outline and the shape inside it.
    // Both are filled into one coverage mask rather than united first: the
    // union of a band with the many curves of a complex character costs
    // seconds for a page of such texts, and the band covers every edge pixel
    // of the shape, so the mask is the same.
    QPainterPath inside;
    if (strokeWidth > 0) {
        QPainterPathStroker stroker;
        stroker.setWidth(strokeWidth);
        stroker.setJoinStyle(Qt::RoundJoin);
        stroker.setCapStyle(Qt::RoundCap);
        QPainterPath stroke = stroker.createStroke(local);
        stroke.setFillRule(Qt::WindingFill);
        if (fill)
            inside = local;
        local = stroke;
    }
    QTransform place;
    place.translate(m_cx, m_cy);
    // Points are turned first and moved afterwards, which makes the centre the pivot. Qt's
    // positive angles run clockwise on screen, so the minus makes 900 a quarter turn
    // counter-clockwise.
    place.rotate(-m_angle / 10.0);
    const QPainterPath path = place.map(local);
    const QPainterPath insidePath = place.map(inside);
    const QRectF bounds = inside.isEmpty() ? path.boundingRect() : path.boundingRect().united(insidePath.boundingRect());
    // One pixel more on each side leaves room for antialiased borders.
    RECT area { LONG(std::floor(bounds.left())) - 1, LONG(std::floor(bounds.top())) - 1,
        LONG(std::ceil(bounds.right())) + 1, LONG(std::ceil(bounds.bottom())) + 1 };
    // Taken before clipping, so FillCoverage gets the full extent of the shape beside the part to
    // paint; passing the clipped area would tie the brush's box to the clip.
    const RECT paintBox = area;
    ClipTo(area, clip);
    ClipTo(area, RECT { 0, 0, image->GetWidth(), image->GetHeight() });
    if (area.right <= area.left || area.bottom <= area.top)
        return;
    QImage coverage(int(area.right - area.left), int(area.bottom - area.top), QImage::Format_Alpha8);
    coverage.fill(0);
    {
        // The painter must end before the mask's bits are read, hence the scope of its own. Its
        // translation puts the corner of the area at the mask's first pixel.
        QPainter painter(&coverage);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.translate(-area.left, -area.top);
        painter.fillPath(path, QColor(0, 0, 0, 255));
        if (!insidePath.isEmpty())
            painter.fillPath(insidePath, QColor(0, 0, 0, 255));
    }
    if (brush) {
        FillCoverage(*brush, image, area, coverage.constBits(), int(coverage.bytesPerLine()), paintBox);
    } else {
        TBrushSolid solid(Opaque(color));
        FillCoverage(solid, image, area, coverage.constBits(), int(coverage.bytesPerLine()), paintBox);
    }
}

// Later layers cover earlier ones, so the shadow goes first. Its offset is cut to whole pixels:
// size 40 with ratio 30 gives 1.
void TFontMulti::PaintLayers(TImage* image, const RECT& clip, const std::vector<TOutlineElement>& outline)
{
    if (m_shadow.on) {
        PaintShape(image, clip, outline, m_size * m_shadow.width / 1000, m_size * m_shadow.type / 1000, 0, true,
            nullptr, m_shadowColor);
    }
    PaintShape(image, clip, outline, 0, 0, 0, true, nullptr, m_color);
}

// FALSE stands for an unusable image only. Having no outline, or nothing inside the clip, is a
// success without painting. TFontPath has its own version of both steps, the outline and the
// layers.
BOOL TFontMulti::Draw(TImage* image, const RECT* clip)
{
    if (!image || !image->IsValid() || (image->GetBitCount() != 24 && image->GetBitCount() != 32))
        return FALSE;
    const std::vector<TOutlineElement> outline = BuildOutline();
    if (outline.empty())
        return TRUE;
    RECT area { 0, 0, image->GetWidth(), image->GetHeight() };
    if (clip)
        ClipTo(area, *clip);
    if (area.right <= area.left || area.bottom <= area.top)
        return TRUE;
    PaintLayers(image, area, outline);
    return TRUE;
}

BOOL TFontMulti::FaceExists(const char* face)
{
    if (!face || !*face)
        return FALSE;
    const std::string name = face;
    QFont font(PlainFace(name));
    font.setPixelSize(100);
    // Qt silently substitutes another family for a missing one, so the face exists only if the
    // family really chosen has the same name.
    return QFontInfo(font).family().compare(PlainFace(name), Qt::CaseInsensitive) == 0;
}

// --- TFontPath

void TFontPath::SetEdgeRatio1(int width, int type, const TBrush* brush)
{
    // The width is in thousandths of the font size. An edge needs both a brush and a positive
    // width to be painted.
    m_edge1.on = brush && width > 0, m_edge1.width = width, m_edge1.type = type;
    m_edge1.brush.reset(brush ? brush->Clone() : nullptr);
}

void TFontPath::SetEdgeRatio2(int width, int type, const TBrush* brush)
{
    m_edge2.on = brush && width > 0, m_edge2.width = width, m_edge2.type = type;
    m_edge2.brush.reset(brush ? brush->Clone() : nullptr);
}

void TFontPath::SetGradation(int kind, const TBrush* brush)
{
    // Without a brush the fill is off and the text colour is used for the inside.
    m_fill.on = brush != nullptr, m_fill.type = kind;
    m_fill.brush.reset(brush ? brush->Clone() : nullptr);
}

// A loaded outline is stretched from the box it was stored with to the present one: stored for
// width 100 and shown in 200, x doubles. As the coordinates are centred on zero, the text stays
// centred. A stored size of zero or less leaves its axis unscaled.
std::vector<TOutlineElement> TFontPath::BuildOutline() const
{
    if (!m_useLoaded)
        return TFontMulti::BuildOutline();
    std::vector<TOutlineElement> out = m_loaded;
    const float sx = m_loadedWidth > 0 ? float(m_width) / float(m_loadedWidth) : 1.0f;
    const float sy = m_loadedHeight > 0 ? float(m_height) / float(m_loadedHeight) : 1.0f;
    for (TOutlineElement& e : out)
        e.x *= sx, e.y *= sy;
    return out;
}

void TFontPath::PaintLayers(TImage* image, const RECT& clip, const std::vector<TOutlineElement>& outline)
{
    // Size 40 with ratio 50 gives 2 pixels, and an edge that is on never falls below 1. The font
    // size counts here even for a loaded outline, which scales with the box instead.
    const int edge1 = m_edge1.on ? std::max(1, m_size * m_edge1.width / 1000) : 0;
    const int edge2 = m_edge2.on ? std::max(1, m_size * m_edge2.width / 1000) : 0;
    if (m_shadow.on) {
        // The shadow is widened by both edges, so it has the silhouette of the finished text.
        PaintShape(image, clip, outline, m_size * m_shadow.width / 1000, m_size * m_shadow.type / 1000,
            2 * (edge1 + edge2), true, m_shadow.brush.get(), m_shadowColor);
    }
    // Edges are centred on the outline: the outer one is painted first, wider.
    if (edge2 > 0)
        PaintShape(image, clip, outline, 0, 0, 2 * (edge1 + edge2), true, m_edge2.brush.get(), m_color);
    if (edge1 > 0)
        PaintShape(image, clip, outline, 0, 0, 2 * edge1, true, m_edge1.brush.get(), m_color);
    PaintShape(image, clip, outline, 0, 0, 0, true, m_fill.on ? m_fill.brush.get() : nullptr, m_color);
}

// Writes the tag, box width, box height, line count and elements. Edges, brushes and colours are
// not stored, and a failed write can leave the stream partly written.
BOOL TFontPath::Store(TStream* stream) const
{
    if (!stream)
        return FALSE;
    const std::vector<TOutlineElement> outline = BuildOutline();
    if (outline.empty())
        return FALSE;
    const int lines = GetTextLineCount();
    return WriteValue<uint32_t>(stream, kTextOutlineMagic) && WriteValue<int32_t>(stream, m_width)
        && WriteValue<int32_t>(stream, m_height) && WriteValue<int32_t>(stream, lines)
        && WriteElements(stream, outline);
}

BOOL TFontPath::Load(TStream* stream)
{
    // The old outline goes first, so after a failed load there is none. Load leaves m_useLoaded
    // alone, and that flag decides whether BuildOutline takes the loaded elements.
    m_loaded.clear();
    m_loadedLines = 0;
    if (!stream)
        return FALSE;
    uint32_t magic = 0;
    int32_t width = 0, height = 0, lines = 0;
    std::vector<TOutlineElement> elements;
    if (!ReadValue(stream, &magic) || magic != kTextOutlineMagic || !ReadValue(stream, &width)
        || !ReadValue(stream, &height) || !ReadValue(stream, &lines) || lines < 0 || !ReadElements(stream, elements))
        return FALSE;
    m_loaded = std::move(elements);
    m_loadedWidth = width, m_loadedHeight = height, m_loadedLines = lines;
    return TRUE;
}

// --- TOutlineData

BOOL TOutlineData::CreatePath(const char* face, BOOL bold, BOOL italic, const char* text, int length, int size,
    SIZE* advance)
{
    // Cleared before the checks, so a failed call leaves base size 0, which Fill refuses.
    m_elements.clear();
    m_baseSize = 0;
    if (!text || length <= 0 || size <= 0)
        return FALSE;
    const std::string name = face ? face : "";
    QFont font = MakeFont(name, std::string(), size, bold, italic);
    const QString piece = QString::fromUtf8(text, length);
    QFontMetricsF metrics(font);
    QPainterPath path;
    // The baseline lies one ascent down, so the origin is the top left of the character cell and
    // not the centre as for whole texts. The length counts UTF-8 bytes.
    path.addText(0, metrics.ascent(), font, piece);
    AppendPath(path, m_elements);
    m_baseSize = size;
    if (advance)
        *advance = SIZE { LONG(std::lround(metrics.horizontalAdvance(piece))), LONG(std::lround(metrics.height())) };
    return TRUE;
}

// Returns the bytes written, or 0 on failure: a 12-byte head and 12 for each element, so 10
// elements make 132.
LONGLONG TOutlineData::Store(TStream* stream) const
{
    if (!stream)
        return 0;
    const LONGLONG start = stream->GetPosition();
    if (!WriteValue<uint32_t>(stream, kCharOutlineMagic) || !WriteValue<int32_t>(stream, m_baseSize)
        || !WriteElements(stream, m_elements))
        return 0;
    return stream->GetPosition() - start;
}

// Returns the bytes consumed, so outlines stored back to back can be read in turn. A failure
// returns 0 and does not move the stream back.
LONGLONG TOutlineData::Load(TStream* stream)
{
    m_elements.clear();
    m_baseSize = 0;
    if (!stream)
        return 0;
    const LONGLONG start = stream->GetPosition();
    uint32_t magic = 0;
    int32_t base = 0;
    std::vector<TOutlineElement> elements;
    if (!ReadValue(stream, &magic) || magic != kCharOutlineMagic || !ReadValue(stream, &base) || base <= 0
        || !ReadElements(stream, elements))
        return 0;
    m_elements = std::move(elements);
    m_baseSize = base;
    return stream->GetPosition() - start;
}

// Must come before Fill, which needs a size above zero. The point is where the cell's top left
// corner goes, and the character turns about it.
void TOutlineData::SetDrawInfo(int size, int x, int y, int angle)
{
    m_drawSize = size, m_drawX = x, m_drawY = y, m_drawAngle = angle;
}

BOOL TOutlineData::Fill(TImage* image, const RECT* clip, DWORD color) const
{
    if (!image || !image->IsValid() || m_baseSize <= 0 || m_drawSize <= 0)
        return FALSE;
    // A character such as a space has no contours; drawing nothing is a success.
    if (m_elements.empty())
        return TRUE;
    RECT area { 0, 0, image->GetWidth(), image->GetHeight() };
    if (clip)
        ClipTo(area, *clip);
    std::vector<TOutlineElement> scaled = m_elements;
    // Scales from the size the outline was made at: base 64 drawn at 32 halves all coordinates.
    const float k = float(m_drawSize) / float(m_baseSize);
    for (TOutlineElement& e : scaled)
        e.x *= k, e.y *= k;
    // A short-lived TFontMulti lends its PaintShape; SetBorder gives it the position and the
    // angle, and its box size plays no part here. The alpha is forced to 255 whatever the colour
    // carried.
    struct Painter : TFontMulti {
        void Paint(TImage* image, const RECT& area, const std::vector<TOutlineElement>& outline, DWORD color,
            int x, int y, int angle)
        {
            SetBorder(x, y, 0, 0, angle);
            PaintShape(image, area, outline, 0, 0, 0, true, nullptr, color | 0xFF000000);
        }
    } fill;
    fill.Paint(image, area, scaled, color, m_drawX, m_drawY, m_drawAngle);
    return TRUE;
}

BOOL TOutlineData::GetFaceMetrics(const char* face, BOOL bold, BOOL italic, int size, int* cellHeight,
    int* lineHeight)
{
    if (size <= 0)
        return FALSE;
    QFontMetricsF metrics(MakeFont(face ? face : "", std::string(), size, bold, italic));
    if (cellHeight)
        *cellHeight = int(std::lround(metrics.height()));
    if (lineHeight)
        *lineHeight = int(std::lround(metrics.height() + metrics.leading()));
    return TRUE;
}

BOOL TOutlineData::MeasureChar(const char* face, BOOL bold, BOOL italic, int size, const char* text, int length,
    SIZE* advance)
{
    if (!text || length <= 0 || size <= 0 || !advance)
        return FALSE;
    // Uses the same font and rounding as CreatePath, so both report the same advance, but builds
    // no outline.
    QFontMetricsF metrics(MakeFont(face ? face : "", std::string(), size, bold, italic));
    const QString piece = QString::fromUtf8(text, length);
    *advance = SIZE { LONG(std::lround(metrics.horizontalAdvance(piece))), LONG(std::lround(metrics.height())) };
    return TRUE;
}
