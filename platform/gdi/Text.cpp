// Drawing and measuring text.
#include "gdi/Font.h"
#include "gdi/TextLayout.h"

#include "gdi.h"
#include "winerror.h"
#include "kernel_handles.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QPainterPath>

#include <cmath>
#include <cstring>

namespace lum::gdi {
namespace {

// Decodes narrow and wide text into QString, then draws or measures it with the DC's current font.
// Plain output goes through TextAt, tabbed output through Tabbed and text in a rectangle through
// DrawTextImpl; each works out the area it touches, passes it to the DC's Paint with a lambda, and
// leaves the glyphs to DrawRun. The narrow forms treat text as UTF-8 and map results back to bytes
// where callers index by byte. EnumFaces lists Qt's font families as wide records. A negative
// count means terminated text, so entry points that forbid it must reject it before converting.
QString FromUtf8(LPCSTR text, int count)
{
    if (!text)
        return QString();
    return QString::fromUtf8(text, count < 0 ? qsizetype(std::strlen(text)) : qsizetype(count));
}

// Follows the UTF-8 form: a negative count reads up to the terminator, and null text gives an
// empty string whatever the count.
QString FromUtf16(LPCWSTR text, int count)
{
    if (!text)
        return QString();
    return QString::fromUtf16(text, count < 0 ? qsizetype(std::char_traits<char16_t>::length(text)) : qsizetype(count));
}

// For each UTF-16 unit of the decoded text, the byte of the UTF-8 text its
// character starts at (and one more entry: the byte count).
QList<int> ByteStarts(LPCSTR text, int count)
{
    QList<int> starts;
    for (int i = 0; i < count;) {
        auto c = static_cast<unsigned char>(text[i]);
        // The lead byte alone decides the length: 0x61 gives 1, 0xC3 gives 2, 0xE2 gives 3 and
        // 0xF0 gives 4. A stray continuation byte counts as one character, so the loop always
        // moves on. The bytes 61 C3 A9 produce 0, 1, 3.
        int length = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 1;
        // A sequence cut off by the count is shortened to the bytes that are left, so no entry
        // points past the end.
        length = std::min(length, count - i);
        starts.append(i);
        if (length == 4)
            starts.append(i); // a surrogate pair
        i += length;
    }
    // The closing entry lets callers take starts[i] up to starts[i + 1] as the bytes of unit i,
    // the last unit included. In a surrogate pair the first unit's range is empty and the second
    // holds all four bytes.
    starts.append(count);
    return starts;
}

// Draws `text` with its top-left at `origin` (logical units; the painter is
// already turned for escapement), prefix underlines included.
void DrawRun(QPainter& p, const DeviceContext& d, const TextFont& f, QPointF origin, const QString& text,
             const QList<int>& underlined = {}, const QList<qreal>& advances = {})
{
    p.setCompositionMode(QPainter::CompositionMode_SourceOver);
    QFont font = f.font;
    if (f.charExtra)
        font.setLetterSpacing(QFont::AbsoluteSpacing, f.charExtra);
    p.setFont(font);
    p.setPen(ToQColor(d.state.textColor));
    p.setBackgroundMode(Qt::TransparentMode);
    // Qt places text by its baseline, while the origin is the top of the text cell.
    qreal baseline = origin.y() + f.ascent;
    if (advances.isEmpty()) {
        p.drawText(QPointF(origin.x(), baseline), text);
    } else {
        qreal x = origin.x();
        // With explicit advances each character is drawn on its own, so the caller's widths and
        // not the font's set the positions. A surrogate pair must be drawn as one piece, since
        // neither half is a character, and it moves x by both of its entries. Units beyond the end
        // of the list add nothing.
        for (qsizetype i = 0; i < text.size(); ++i) {
            qsizetype n = text[i].isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
            p.drawText(QPointF(x, baseline), text.mid(i, n));
            for (qsizetype k = 0; k < n && i + k < advances.size(); ++k)
                x += advances[i + k];
            i += n - 1;
        }
    }
    // Entries are unit indexes into the text. The line starts after the advance of the units
    // before it, and is at least one logical unit wide and thick so that it does not vanish with
    // small fonts.
    for (int u : underlined) {
        if (u >= text.size())
            continue;
        qreal x0 = origin.x() + f.Advance(QStringView(text).left(u));
        qreal w = f.Advance(QStringView(text).mid(u, 1));
        qreal y = baseline + std::max<qreal>(1, f.metrics.underlinePos());
        p.fillRect(QRectF(x0, std::floor(y), std::max<qreal>(1, w), std::max<qreal>(1, f.metrics.lineWidth())),
                   ToQColor(d.state.textColor));
    }
}

QRectF LogicalText(const RECT& r)
{
    return LogicalRect(r).normalized();
}

// TextOut and ExtTextOut: text at a reference point with the DC's alignment.
BOOL TextAt(HDC dc, int x, int y, UINT options, const RECT* rect, const QString& text, const QList<qreal>& advances)
{
    auto d = LookupDC(dc);
    if (!d)
        return FALSE;
    TextFont f = CurrentTextFont(*d);
    UINT align = d->state.textAlign;
    // Shaping the run to measure it costs as much as drawing it: left-aligned
    // transparent text on a DC whose pixels are painted in place only needs a
    // bound, and the widest glyph gives one.
    bool exact = (align & (TA_RIGHT | TA_CENTER | TA_UPDATECP)) || d->state.bkMode == OPAQUE || d->state.pathOpen
        || !(d->kind == DcKind::Surface || (d->state.bitmap && d->state.bitmap->IsDirect()));
    // Advances of 5, 6 and 7 give a width of 18. Without advances, ten units at a maxCharWidth of
    // 12 and no extra spacing give a bound of 120. Such a bound is good enough for the area to
    // paint but not for placing anything, so a new use of width below must also be added to the
    // conditions of `exact`.
    qreal width = 0;
    if (!advances.isEmpty())
        for (qreal a : advances)
            width += a;
    else if (exact)
        width = f.Advance(text);
    else
        width = qreal(f.maxCharWidth + std::abs(f.charExtra)) * text.size();
    // With TA_UPDATECP the x and y arguments are ignored and the text starts at the current
    // position.
    QPointF reference(x, y);
    if (align & TA_UPDATECP)
        reference = QPointF(d->state.currentPos);
    // These are offsets from the reference point, not absolute positions: the transform below
    // moves the origin to that point, so turned text pivots around it.
    qreal left = 0, top = 0;
    // TA_CENTER includes the bit of TA_RIGHT, and TA_BASELINE that of TA_BOTTOM. The whole field
    // is therefore masked and compared; testing single bits would mistake centred text for
    // right-aligned text.
    switch (align & (TA_LEFT | TA_RIGHT | TA_CENTER)) {
    case TA_RIGHT: left = -width; break;
    case TA_CENTER: left = -width / 2; break;
    default: break;
    }
    switch (align & (TA_TOP | TA_BOTTOM | TA_BASELINE)) {
    case TA_BASELINE: top = -f.ascent; break;
    case TA_BOTTOM: top = -f.height; break;
    default: break;
    }
    if (align & TA_UPDATECP) {
        // The current position moves past the text (back for right alignment).
        qreal dx = (align & (TA_LEFT | TA_RIGHT | TA_CENTER)) == TA_RIGHT ? -width
            : (align & (TA_LEFT | TA_RIGHT | TA_CENTER)) == TA_CENTER ? 0 : width;
        // The sum is formed in 64 bits before clamping, so it cannot wrap near the integer limits.
        // The reference point was copied earlier, so this run is still drawn from the old
        // position.
        d->state.currentPos.setX(ClampCoordinate(qint64(d->state.currentPos.x()) + ClampPixel(dx)));
    }
    QTransform turn;
    turn.translate(reference.x(), reference.y());
    // Escapement is in tenths of a degree counterclockwise, while Qt turns clockwise when y points
    // down. A value of 900 becomes a rotation by -90, and the text runs upwards.
    if (f.escapement)
        turn.rotate(-f.escapement / 10.0);
    QRectF box(left, top, width, f.height);

    if (d->state.pathOpen) {
        QPainterPath glyphs;
        QFont font = f.font;
        if (f.charExtra)
            font.setLetterSpacing(QFont::AbsoluteSpacing, f.charExtra);
        glyphs.addText(QPointF(left, top + f.ascent), font, text);
        // An open path collects the outlines and nothing is painted. The order of the product
        // matters: the text is turned around its reference point first and then mapped by the DC.
        d->state.path.addPath((turn * d->LogicalToDevice()).map(glyphs));
        return TRUE;
    }

    // Glyphs may reach outside their advance box, as slanted ones do, so the area is widened by
    // one text height at either end before the paint bounds are taken from it.
    QRectF area = turn.mapRect(box.adjusted(-f.height, -2, f.height, 2));
    if ((options & ETO_OPAQUE) && rect)
        area |= LogicalText(*rect);
    QRect bounds = d->BoundsOf(area, 2);
    if ((options & ETO_CLIPPED) && rect)
        bounds &= d->BoundsOf(LogicalText(*rect), 0);
    return d->Paint(bounds, [&](QPainter& p) {
        // The clip and the opaque rectangle are plain logical rectangles. They have to be applied
        // before the turn is combined into the painter, or they would rotate with the text.
        if ((options & ETO_CLIPPED) && rect)
            p.setClipRect(LogicalText(*rect), Qt::IntersectClip);
        if ((options & ETO_OPAQUE) && rect) {
            p.setCompositionMode(QPainter::CompositionMode_SourceOver);
            p.fillRect(LogicalText(*rect), ToQColor(d->state.bkColor));
        }
        p.setTransform(turn, true);
        // This background box is filled after the turn, so it follows the text. ETO_OPAQUE
        // switches it off.
        if (d->state.bkMode == OPAQUE && !(options & ETO_OPAQUE)) {
            p.setCompositionMode(QPainter::CompositionMode_SourceOver);
            p.fillRect(box, ToQColor(d->state.bkColor));
        }
        DrawRun(p, *d, f, box.topLeft(), text, {}, advances);
    });
}

// Text with tab stops: explicit positions (the last repeats), or every eight
// average characters when there are none.
QList<qreal> TabStops(const TextFont& f, int tabCount, const INT* tabStops)
{
    QList<qreal> stops;
    // The sign of a stop is dropped: -40 and 40 set the same position.
    if (tabCount > 0 && tabStops)
        for (int i = 0; i < tabCount; ++i)
            stops.append(std::abs(tabStops[i]));
    return stops;
}

// Returns the first stop strictly beyond x, so a tab always moves forward. With no stops and an
// average width of 7 the columns are 56 apart: x = 60 goes to 112, and x = 56 also goes to 112. A
// single stop repeats as an interval, held to at least 1 to avoid dividing by zero. Past the last
// of several stops, a tab is as wide as a space.
qreal NextTab(const TextFont& f, const QList<qreal>& stops, qreal x)
{
    if (stops.isEmpty()) {
        qreal w = 8.0 * f.aveCharWidth;
        return (std::floor(x / w) + 1) * w;
    }
    if (stops.size() == 1) {
        qreal w = std::max<qreal>(1, stops[0]);
        return (std::floor(x / w) + 1) * w;
    }
    for (qreal s : stops)
        if (s > x)
            return s;
    return x + f.Advance(u" ");
}

// Splits the text at its tabs, places each piece, and paints them only if `draw` is set, so output
// and measurement share one calculation. The result packs the width into the low word and the text
// height into the high word.
LONG Tabbed(HDC dc, int x, int y, const QString& text, int tabCount, const INT* tabStops, int tabOrigin, bool draw)
{
    auto d = LookupDC(dc);
    if (!d)
        return 0;
    TextFont f = CurrentTextFont(*d);
    QList<qreal> stops = TabStops(f, tabCount, tabStops);
    struct Piece { QString text; qreal x; };
    QList<Piece> pieces;
    // Positions are kept relative to tabOrigin because the stops are measured from there. With x =
    // 100, tabOrigin = 90 and a single stop of 50, a leading tab moves pos from 10 to 50, and the
    // next piece is drawn at 140.
    qreal pos = x - tabOrigin;
    qsizetype start = 0;
    // The loop runs one step past the last character so that the piece after the final tab is
    // added too.
    for (qsizetype i = 0; i <= text.size(); ++i) {
        if (i == text.size() || text[i] == u'\t') {
            QString piece = text.mid(start, i - start);
            pieces.append({ piece, pos + tabOrigin });
            pos += f.Advance(piece);
            if (i < text.size())
                pos = NextTab(f, stops, pos);
            start = i + 1;
        }
    }
    qreal width = pos + tabOrigin - x;
    if (draw) {
        QRectF box(x, y, width, f.height);
        d->Paint(d->BoundsOf(box.adjusted(-f.height, 0, f.height, 0), 2), [&](QPainter& p) {
            if (d->state.bkMode == OPAQUE) {
                p.setCompositionMode(QPainter::CompositionMode_SourceOver);
                p.fillRect(box, ToQColor(d->state.bkColor));
            }
            for (const Piece& piece : pieces)
                DrawRun(p, *d, f, QPointF(piece.x, y), piece.text);
        });
    }
    // The width is held to 0..65535, since a larger value would spill out of its 16 bits.
    return MAKELONG(std::min(0xffff, std::max(0, qRound(width))), f.height);
}

// Lays the text out into lines first, then either reports the size (DT_CALCRECT) or paints the
// lines one below the other. Returns 0 for an unknown DC or a null rectangle.
int DrawTextImpl(HDC dc, const QString& text, LPRECT rect, UINT format)
{
    auto d = LookupDC(dc);
    if (!d || !rect)
        return 0;
    TextFont f = CurrentTextFont(*d);
    int lineHeight = f.height + ((format & DT_EXTERNALLEADING) ? f.externalLeading : 0);
    int width = ClampCoordinate(qint64(rect->right) - rect->left);
    QList<TextLine> lines = LayoutText(f, text, width, format);
    int total = lineHeight * int(lines.size());

    if (format & DT_CALCRECT) {
        qreal widest = 0;
        for (const TextLine& line : lines)
            widest = std::max(widest, line.width);
        // Only the right and bottom edges change, and nothing is painted. The 0.01 absorbs
        // rounding noise in the fractional widths: 40.003 gives 40 instead of 41, while 40.2 still
        // gives 41.
        rect->right = rect->left + int(std::ceil(widest - 0.01));
        rect->bottom = rect->top + total;
        return total;
    }

    int top = rect->top;
    if (format & DT_SINGLELINE) {
        if (format & DT_VCENTER)
            top = int((qint64(rect->top) + rect->bottom - lineHeight) / 2);
        else if (format & DT_BOTTOM)
            top = ClampCoordinate(qint64(rect->bottom) - lineHeight);
    }
    qreal tab = TabWidth(f, format);
    QRectF clip = LogicalText(*rect);
    QRectF area(rect->left, top, std::max(width, 1), total);
    // A centred or right-aligned line wider than the rectangle sticks out to the left, and a
    // left-aligned one to the right. One line width before the left edge and two after it cover
    // these cases, so DT_NOCLIP text stays within the paint bounds.
    for (const TextLine& line : lines)
        area |= QRectF(rect->left - line.width, top, 3 * line.width + 1, total);
    QRect bounds = d->BoundsOf(area, f.height);
    if (!(format & DT_NOCLIP))
        bounds &= d->BoundsOf(clip, 0);
    d->Paint(bounds, [&](QPainter& p) {
        if (!(format & DT_NOCLIP))
            p.setClipRect(clip, Qt::IntersectClip);
        qreal y = top;
        for (const TextLine& line : lines) {
            qreal x = rect->left;
            // Rounding down keeps centred lines on whole units: a line of 33.5 in a width of 100
            // starts 33 from the left edge.
            if (format & DT_CENTER)
                x = rect->left + std::floor((width - line.width) / 2);
            else if (format & DT_RIGHT)
                x = rect->right - line.width;
            if (d->state.bkMode == OPAQUE) {
                p.setCompositionMode(QPainter::CompositionMode_SourceOver);
                p.fillRect(QRectF(x, y, line.width, lineHeight), ToQColor(d->state.bkColor));
            }
            // Tab columns count from the start of the line, not from the rectangle's edge, so an
            // aligned line keeps its inner spacing. With a tab width of 56, a piece ending at 60
            // is followed by one at 112.
            if ((format & DT_EXPANDTABS) && line.text.contains(u'\t')) {
                qreal pos = 0;
                qsizetype start = 0;
                for (qsizetype i = 0; i <= line.text.size(); ++i) {
                    if (i == line.text.size() || line.text[i] == u'\t') {
                        QString piece = line.text.mid(start, i - start);
                        DrawRun(p, *d, f, QPointF(x + pos, y), piece);
                        pos += f.Advance(piece);
                        if (i < line.text.size())
                            pos = (std::floor(pos / tab) + 1) * tab;
                        start = i + 1;
                    }
                }
            } else if (!(format & DT_PREFIXONLY)) {
                DrawRun(p, *d, f, QPointF(x, y), line.text, line.underlined);
            } else {
                DrawRun(p, *d, f, QPointF(x, y), QString(), {});
            }
            y += lineHeight;
        }
    });
    // The height is measured from the top of the rectangle to the bottom of the last line. The
    // centred line above, at 7 and 16 high, returns 23.
    return (top - rect->top) + total;
}

BOOL Extent(HDC dc, const QString& text, LPSIZE size)
{
    auto d = LookupDC(dc);
    if (!d || !size)
        return FALSE;
    TextFont f = CurrentTextFont(*d);
    // Rounds up with the same 0.01 tolerance as DT_CALCRECT, so both report the same width for the
    // same advance.
    size->cx = int(std::ceil(f.Advance(text) - 0.01));
    size->cy = f.height;
    return TRUE;
}

// Prefix extents of each UTF-16 unit; fit = units whose prefix fits maxExtent.
QList<int> PrefixExtents(const TextFont& f, const QString& text)
{
    QList<int> extents;
    // Each prefix is measured from the start of the text instead of adding up single characters,
    // so that kerning and ligatures are counted. The work grows with the square of the length.
    for (qsizetype i = 1; i <= text.size(); ++i) {
        // A prefix ending between the halves of a surrogate pair has no width of its own, so the
        // first half repeats the previous extent, or 0 at the start. The list still has one entry
        // per unit.
        if (i < text.size() && text[i - 1].isHighSurrogate()) {
            extents.append(extents.isEmpty() ? 0 : extents.back());
            continue;
        }
        extents.append(int(std::ceil(f.Advance(QStringView(text).left(i)) - 0.01)));
    }
    return extents;
}

// Serves both the narrow and the wide structure; where they differ, the size of the character
// fields selects the value.
template <class TM>
void FillMetrics(const DeviceContext& d, TM* tm)
{
    TextFont f = CurrentTextFont(d);
    auto object = std::dynamic_pointer_cast<FontObject>(d.state.font);
    QFontInfo info(f.font);
    *tm = TM {};
    tm->tmHeight = f.height;
    tm->tmAscent = f.ascent;
    tm->tmDescent = f.descent;
    tm->tmInternalLeading = f.internalLeading;
    tm->tmExternalLeading = f.externalLeading;
    tm->tmAveCharWidth = f.aveCharWidth;
    tm->tmMaxCharWidth = f.maxCharWidth;
    // A weight of 0 in the font means "don't care" and is reported as normal.
    tm->tmWeight = object && object->log.lfWeight ? object->log.lfWeight : FW_NORMAL;
    tm->tmDigitizedAspectX = tm->tmDigitizedAspectY = 96;
    tm->tmFirstChar = 0x20;
    tm->tmLastChar = sizeof(tm->tmLastChar) == 1 ? 0xff : 0xfffc;
    tm->tmDefaultChar = sizeof(tm->tmDefaultChar) == 1 ? 0x1f : 0x1f;
    tm->tmBreakChar = 0x20;
    tm->tmItalic = f.font.italic();
    tm->tmUnderlined = f.font.underline();
    tm->tmStruckOut = f.font.strikeOut();
    BYTE family = object ? BYTE(object->log.lfPitchAndFamily & 0xf0) : BYTE(FF_SWISS);
    // Despite its name, TMPF_FIXED_PITCH is set for fonts of variable pitch, hence the reversed
    // test. The family comes from the high four bits of the requested font's lfPitchAndFamily.
    tm->tmPitchAndFamily = BYTE((info.fixedPitch() ? 0 : TMPF_FIXED_PITCH) | TMPF_VECTOR | TMPF_TRUETYPE | family);
    tm->tmCharSet = object ? object->log.lfCharSet : ANSI_CHARSET;
}

template <class TM>
BOOL GetMetrics(HDC dc, TM* tm)
{
    auto d = LookupDC(dc);
    if (!d || !tm)
        return FALSE;
    FillMetrics(*d, tm);
    return TRUE;
}

// Character sets a face can show, from the writing systems Qt reports.
QList<BYTE> CharSets(const QString& family)
{
    QList<BYTE> sets;
    for (QFontDatabase::WritingSystem ws : QFontDatabase::writingSystems(family)) {
        switch (ws) {
        // Latin stands for four character sets, so a face with Latin alone is enumerated four
        // times when no set is asked for.
        case QFontDatabase::Latin: sets << ANSI_CHARSET << EASTEUROPE_CHARSET << TURKISH_CHARSET << BALTIC_CHARSET; break;
        case QFontDatabase::Greek: sets << GREEK_CHARSET; break;
        case QFontDatabase::Cyrillic: sets << RUSSIAN_CHARSET; break;
        case QFontDatabase::Hebrew: sets << HEBREW_CHARSET; break;
        case QFontDatabase::Arabic: sets << ARABIC_CHARSET; break;
        case QFontDatabase::Thai: sets << THAI_CHARSET; break;
        case QFontDatabase::Vietnamese: sets << VIETNAMESE_CHARSET; break;
        case QFontDatabase::SimplifiedChinese: sets << GB2312_CHARSET; break;
        case QFontDatabase::TraditionalChinese: sets << CHINESEBIG5_CHARSET; break;
        case QFontDatabase::Japanese: sets << SHIFTJIS_CHARSET; break;
        case QFontDatabase::Korean: sets << HANGUL_CHARSET; break;
        case QFontDatabase::Symbol: sets << SYMBOL_CHARSET; break;
        default: break;
        }
    }
    // A family without a recognised writing system still gets one set; otherwise it would never be
    // enumerated.
    if (sets.isEmpty())
        sets << ANSI_CHARSET;
    // unique removes only neighbouring duplicates, so the list has to be sorted first.
    std::sort(sets.begin(), sets.end());
    sets.erase(std::unique(sets.begin(), sets.end()), sets.end());
    return sets;
}

const char16_t* ScriptName(BYTE set)
{
    switch (set) {
    case ANSI_CHARSET: return u"Western";
    case EASTEUROPE_CHARSET: return u"Central European";
    case RUSSIAN_CHARSET: return u"Cyrillic";
    case GREEK_CHARSET: return u"Greek";
    case TURKISH_CHARSET: return u"Turkish";
    case HEBREW_CHARSET: return u"Hebrew";
    case ARABIC_CHARSET: return u"Arabic";
    case BALTIC_CHARSET: return u"Baltic";
    case VIETNAMESE_CHARSET: return u"Vietnamese";
    case THAI_CHARSET: return u"Thai";
    case SHIFTJIS_CHARSET: return u"Japanese";
    case HANGUL_CHARSET: return u"Hangul";
    case GB2312_CHARSET: return u"CHINESE_GB2312";
    case CHINESEBIG5_CHARSET: return u"CHINESE_BIG5";
    case SYMBOL_CHARSET: return u"Symbol";
    default: return u"";
    }
}

template <size_t N>
void CopyName(WCHAR (&out)[N], const QString& name)
{
    // Longer names are cut to N - 1 units, which leaves room for the terminator.
    size_t n = std::min<size_t>(size_t(name.size()), N - 1);
    std::memcpy(out, name.utf16(), n * sizeof(WCHAR));
    out[n] = 0;
}

// Enumerates in the wide form; the narrow one converts each entry.
template <class Visit>
int EnumFaces(HDC dc, const QString& faceFilter, BYTE charSet, Visit&& visit)
{
    // Calls visit once for each matching pair of family and character set. A zero from visit ends
    // the enumeration and is returned; otherwise the result is the last value visit gave, or 1 if
    // nothing matched. An unknown DC also returns 0.
    if (!LookupDC(dc))
        return 0;
    int last = 1;
    for (const QString& family : QFontDatabase::families()) {
        // An empty filter accepts all families; otherwise the whole name must match, ignoring
        // case.
        if (!faceFilter.isEmpty() && family.compare(faceFilter, Qt::CaseInsensitive) != 0)
            continue;
        if (QFontDatabase::isPrivateFamily(family))
            continue;
        for (BYTE set : CharSets(family)) {
            // DEFAULT_CHARSET asks for all sets of the face.
            if (charSet != DEFAULT_CHARSET && set != charSet)
                continue;
            ENUMLOGFONTEXW elf;
            CopyName(elf.elfLogFont.lfFaceName, family);
            elf.elfLogFont.lfCharSet = set;
            elf.elfLogFont.lfWeight = FW_NORMAL;
            elf.elfLogFont.lfHeight = 16;
            bool fixed = QFontDatabase::isFixedPitch(family);
            elf.elfLogFont.lfPitchAndFamily = BYTE((fixed ? FIXED_PITCH | FF_MODERN : VARIABLE_PITCH | FF_SWISS));
            elf.elfLogFont.lfOutPrecision = OUT_STROKE_PRECIS;
            elf.elfLogFont.lfClipPrecision = CLIP_STROKE_PRECIS;
            elf.elfLogFont.lfQuality = DRAFT_QUALITY;
            CopyName(elf.elfFullName, family);
            CopyName(elf.elfStyle, QStringLiteral("Regular"));
            CopyName(elf.elfScript, QString::fromUtf16(ScriptName(set)));
            NEWTEXTMETRICEXW ntm;
            QFont font(family);
            font.setPixelSize(16);
            QFontMetricsF m(font);
            // Ascent and descent are rounded up separately so that the height is exactly their
            // sum: 14.3 and 3.3 give 15 + 4 = 19, where rounding the total would give 18.
            ntm.ntmTm.tmHeight = int(std::ceil(m.ascent()) + std::ceil(m.descent()));
            ntm.ntmTm.tmAscent = int(std::ceil(m.ascent()));
            ntm.ntmTm.tmDescent = int(std::ceil(m.descent()));
            ntm.ntmTm.tmAveCharWidth = qRound(m.averageCharWidth());
            ntm.ntmTm.tmMaxCharWidth = qRound(m.maxWidth());
            ntm.ntmTm.tmWeight = FW_NORMAL;
            ntm.ntmTm.tmCharSet = set;
            ntm.ntmTm.tmPitchAndFamily = BYTE((fixed ? 0 : TMPF_FIXED_PITCH) | TMPF_VECTOR | TMPF_TRUETYPE);
            ntm.ntmTm.ntmSizeEM = 2048;
            last = visit(elf, ntm);
            if (!last)
                return 0;
        }
    }
    return last;
}

} // namespace
} // namespace lum::gdi

using namespace lum::gdi;

// A negative count is refused here because the conversion would take it as terminated text. Null
// text is accepted with a count of 0.
BOOL TextOutW(HDC dc, int x, int y, LPCWSTR text, int count)
{
    if (count < 0 || (!text && count))
        return FALSE;
    return TextAt(dc, x, y, 0, nullptr, FromUtf16(text, count), {});
}

BOOL TextOutA(HDC dc, int x, int y, LPCSTR text, int count)
{
    if (count < 0 || (!text && count))
        return FALSE;
    return TextAt(dc, x, y, 0, nullptr, FromUtf8(text, count), {});
}

BOOL ExtTextOutW(HDC dc, int x, int y, UINT options, const RECT* rect, LPCWSTR text, UINT count, const INT* dx)
{
    // The upper limit keeps the later cast to int from going negative, which would turn the count
    // into a search for the terminator.
    if ((!text && count) || count > 0x7fffffff)
        return FALSE;
    if (options & ETO_GLYPH_INDEX) {
        // Glyph indexes name glyphs of the face, not characters; only the
        // opaque rectangle is drawn for them.
        text = nullptr, count = 0;
    }
    QList<qreal> advances;
    // With ETO_PDY the array holds pairs of x and y distances. Only the x values at 0, 2, 4 and so
    // on are used.
    if (dx)
        for (UINT i = 0; i < count; ++i)
            advances.append(dx[(options & ETO_PDY) ? 2 * i : i]);
    return TextAt(dc, x, y, options, rect, FromUtf16(text, int(count)), advances);
}

BOOL ExtTextOutA(HDC dc, int x, int y, UINT options, const RECT* rect, LPCSTR text, UINT count, const INT* dx)
{
    if ((!text && count) || count > 0x7fffffff)
        return FALSE;
    if (options & ETO_GLYPH_INDEX)
        text = nullptr, count = 0;
    QString s = FromUtf8(text, int(count));
    QList<qreal> advances;
    if (dx && count) {
        // One advance per byte: a character advances by the sum of its bytes'.
        QList<int> starts = ByteStarts(text, int(count));
        // For a four-byte character the starts are 0, 0, 4: the first unit gets 0 and the second
        // the sum of dx[0] to dx[3]. DrawRun adds both, so the pair advances by the full amount.
        for (qsizetype i = 0; i + 1 < starts.size() && i < s.size(); ++i) {
            qreal a = 0;
            if (i + 1 < starts.size() && starts[i + 1] != starts[i] - 0)
                for (int b = starts[i]; b < starts[i + 1]; ++b)
                    a += dx[(options & ETO_PDY) ? 2 * b : b];
            advances.append(a);
        }
        // Malformed UTF-8 can decode to more units than its lead bytes suggest. The extra ones get
        // a zero advance, so the list is as long as the text.
        while (advances.size() < s.size())
            advances.append(0);
    }
    return TextAt(dc, x, y, options, rect, s, advances);
}

LONG TabbedTextOutA(HDC dc, int x, int y, LPCSTR text, int count, int tabCount, const INT* tabStops, int tabOrigin)
{
    return Tabbed(dc, x, y, FromUtf8(text, count), tabCount, tabStops, tabOrigin, true);
}

LONG TabbedTextOutW(HDC dc, int x, int y, LPCWSTR text, int count, int tabCount, const INT* tabStops, int tabOrigin)
{
    return Tabbed(dc, x, y, FromUtf16(text, count), tabCount, tabStops, tabOrigin, true);
}

// Measures from x = 0 with the tab origin at 0, so stops count from the start of the text. Nothing
// is painted.
DWORD GetTabbedTextExtentA(HDC dc, LPCSTR text, int count, int tabCount, const INT* tabStops)
{
    return DWORD(Tabbed(dc, 0, 0, FromUtf8(text, count), tabCount, tabStops, 0, false));
}

DWORD GetTabbedTextExtentW(HDC dc, LPCWSTR text, int count, int tabCount, const INT* tabStops)
{
    return DWORD(Tabbed(dc, 0, 0, FromUtf16(text, count), tabCount, tabStops, 0, false));
}

// Unlike TextOut, a negative count is allowed here and means terminated text.
int DrawTextA(HDC dc, LPCSTR text, int count, LPRECT rect, UINT format)
{
    return DrawTextImpl(dc, FromUtf8(text, count), rect, format);
}

int DrawTextW(HDC dc, LPCWSTR text, int count, LPRECT rect, UINT format)
{
    return DrawTextImpl(dc, FromUtf16(text, count), rect, format);
}

BOOL GetTextExtentPoint32A(HDC dc, LPCSTR text, int count, LPSIZE size)
{
    return count >= 0 && (text || !count) && Extent(dc, FromUtf8(text, count), size);
}

BOOL GetTextExtentPoint32W(HDC dc, LPCWSTR text, int count, LPSIZE size)
{
    return count >= 0 && (text || !count) && Extent(dc, FromUtf16(text, count), size);
}

BOOL GetTextExtentPointA(HDC dc, LPCSTR text, int count, LPSIZE size)
{
    return GetTextExtentPoint32A(dc, text, count, size);
}

BOOL GetTextExtentPointW(HDC dc, LPCWSTR text, int count, LPSIZE size)
{
    return GetTextExtentPoint32W(dc, text, count, size);
}

// Reports how many units fit into maxExtent and the running extent after each one. The dx array is
// filled for the whole text, not just the part that fits.
BOOL GetTextExtentExPointW(HDC dc, LPCWSTR text, int count, int maxExtent, LPINT fit, LPINT dx, LPSIZE size)
{
    auto d = LookupDC(dc);
    if (!d || count < 0 || (!text && count))
        return FALSE;
    TextFont f = CurrentTextFont(*d);
    QString s = FromUtf16(text, count);
    QList<int> extents = PrefixExtents(f, s);
    int fits = 0;
    // Extents of 7, 14 and 21 with a maxExtent of 15 give 2. A negative maxExtent means no limit.
    while (fits < extents.size() && (maxExtent < 0 || extents[fits] <= maxExtent))
        ++fits;
    if (fit)
        *fit = fits;
    if (dx)
        for (qsizetype i = 0; i < extents.size(); ++i)
            dx[i] = extents[i];
    if (size) {
        size->cx = extents.isEmpty() ? 0 : extents.back();
        size->cy = f.height;
    }
    return TRUE;
}

// Counts and indexes in bytes of the UTF-8 text, while the extents are computed per UTF-16 unit;
// ByteStarts links the two.
BOOL GetTextExtentExPointA(HDC dc, LPCSTR text, int count, int maxExtent, LPINT fit, LPINT dx, LPSIZE size)
{
    auto d = LookupDC(dc);
    if (!d || count < 0 || (!text && count))
        return FALSE;
    TextFont f = CurrentTextFont(*d);
    QString s = FromUtf8(text, count);
    QList<int> extents = PrefixExtents(f, s);
    QList<int> starts = ByteStarts(text, count);
    // Each byte gets the extent through the end of its character.
    int fits = 0;
    for (qsizetype i = 0; i < extents.size() && i + 1 < starts.size(); ++i) {
        for (int b = starts[i]; b < starts[i + 1]; ++b) {
            if (dx)
                dx[b] = extents[i];
            // The bytes of a character share one extent, so they fit together or not at all, and
            // the count ends on a character boundary.
            if (maxExtent < 0 || extents[i] <= maxExtent)
                fits = b + 1;
        }
    }
    if (fit)
        *fit = fits;
    if (size) {
        size->cx = extents.isEmpty() ? 0 : extents.back();
        size->cy = f.height;
    }
    return TRUE;
}

BOOL GetTextMetricsA(HDC dc, LPTEXTMETRICA metrics)
{
    return GetMetrics(dc, metrics);
}

BOOL GetTextMetricsW(HDC dc, LPTEXTMETRICW metrics)
{
    return GetMetrics(dc, metrics);
}

int GetTextFaceW(HDC dc, int count, LPWSTR face)
{
    auto d = LookupDC(dc);
    if (!d)
        return 0;
    // QFontInfo names the family Qt really uses, which may differ from the one requested.
    QString family = QFontInfo(CurrentTextFont(*d).font).family();
    // Without a buffer the result is the size needed, terminator included. With one, the name is
    // cut to fit: "DejaVu Sans" with a count of 8 stores seven characters and returns 8.
    if (!face)
        return int(family.size()) + 1;
    if (count <= 0)
        return 0;
    int n = std::min<int>(int(family.size()), count - 1);
    std::memcpy(face, family.utf16(), size_t(n) * sizeof(WCHAR));
    face[n] = 0;
    return n + 1;
}

int GetTextFaceA(HDC dc, int count, LPSTR face)
{
    auto d = LookupDC(dc);
    if (!d)
        return 0;
    // Sizes and the cut are in UTF-8 bytes here, so a name outside ASCII needs a larger buffer
    // than in the wide form.
    QByteArray family = QFontInfo(CurrentTextFont(*d).font).family().toUtf8();
    if (!face)
        return int(family.size()) + 1;
    if (count <= 0)
        return 0;
    int n = std::min<int>(int(family.size()), count - 1);
    std::memcpy(face, family.constData(), size_t(n));
    face[n] = 0;
    return n + 1;
}

// The range includes `last`, so widths needs last - first + 1 entries. Characters are measured one
// at a time, without kerning, and rounded to the nearest integer.
BOOL GetCharWidth32W(HDC dc, UINT first, UINT last, LPINT widths)
{
    auto d = LookupDC(dc);
    if (!d || !widths || last < first || last - first > 0x10ffff)
        return FALSE;
    TextFont f = CurrentTextFont(*d);
    for (UINT c = first; c <= last; ++c) {
        char32_t ch = c;
        widths[c - first] = qRound(f.metrics.horizontalAdvance(QString::fromUcs4(&ch, 1)));
    }
    return TRUE;
}

BOOL GetCharWidth32A(HDC dc, UINT first, UINT last, LPINT widths)
{
    return GetCharWidth32W(dc, first, last, widths);
}

BOOL GetCharWidthA(HDC dc, UINT first, UINT last, LPINT widths)
{
    return GetCharWidth32W(dc, first, last, widths);
}

BOOL GetCharWidthW(HDC dc, UINT first, UINT last, LPINT widths)
{
    return GetCharWidth32W(dc, first, last, widths);
}

int EnumFontFamiliesExW(HDC dc, LPLOGFONTW font, FONTENUMPROCW proc, LPARAM param, DWORD flags)
{
    if (!font || !proc)
        return 0;
    QString filter = QString::fromUtf16(font->lfFaceName);
    return EnumFaces(dc, filter, font->lfCharSet, [&](const ENUMLOGFONTEXW& elf, const NEWTEXTMETRICEXW& ntm) {
        // The LOGFONT is the first member of the larger record, so a callback may cast the pointer
        // back to reach the full name, style and script.
        return proc(reinterpret_cast<const LOGFONTW*>(&elf), reinterpret_cast<const TEXTMETRICW*>(&ntm), TRUETYPE_FONTTYPE, param);
    });
}

int EnumFontFamiliesExA(HDC dc, LPLOGFONTA font, FONTENUMPROCA proc, LPARAM param, DWORD flags)
{
    if (!font || !proc)
        return 0;
    // The length is bounded by the field, so a name that fills it without a terminator is still
    // read correctly.
    QString filter = QString::fromUtf8(font->lfFaceName, qsizetype(strnlen(font->lfFaceName, LF_FACESIZE)));
    return EnumFaces(dc, filter, font->lfCharSet, [&](const ENUMLOGFONTEXW& w, const NEWTEXTMETRICEXW& ntmw) {
        ENUMLOGFONTEXA a;
        // Up to lfFaceName the narrow and wide structures have the same layout, so that part is
        // copied as a block. The names after it differ in character size and are converted one by
        // one.
        std::memcpy(static_cast<void*>(&a.elfLogFont), &w.elfLogFont, offsetof(LOGFONTW, lfFaceName));
        auto narrow = [](auto& out, const WCHAR* in) {
            QByteArray bytes = QString::fromUtf16(in).toUtf8().left(int(sizeof out) - 1);
            std::memcpy(out, bytes.constData(), size_t(bytes.size()));
            out[bytes.size()] = 0;
        };
        narrow(a.elfLogFont.lfFaceName, w.elfLogFont.lfFaceName);
        narrow(a.elfFullName, w.elfFullName);
        narrow(a.elfStyle, w.elfStyle);
        narrow(a.elfScript, w.elfScript);
        NEWTEXTMETRICEXA ntm;
        const NEWTEXTMETRICW& t = ntmw.ntmTm;
        // Copied field by field, because the character fields in the middle have different sizes
        // in the two forms and shift those behind them.
        ntm.ntmTm.tmHeight = t.tmHeight, ntm.ntmTm.tmAscent = t.tmAscent, ntm.ntmTm.tmDescent = t.tmDescent;
        ntm.ntmTm.tmAveCharWidth = t.tmAveCharWidth, ntm.ntmTm.tmMaxCharWidth = t.tmMaxCharWidth;
        ntm.ntmTm.tmWeight = t.tmWeight, ntm.ntmTm.tmCharSet = t.tmCharSet, ntm.ntmTm.tmPitchAndFamily = t.tmPitchAndFamily;
        ntm.ntmTm.ntmSizeEM = t.ntmSizeEM;
        return proc(reinterpret_cast<const LOGFONTA*>(&a), reinterpret_cast<const TEXTMETRICA*>(&ntm), TRUETYPE_FONTTYPE, param);
    });
}
