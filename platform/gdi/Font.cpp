/*
 * Turns LOGFONT descriptions into Qt fonts and whole-pixel cell metrics. Creating a font stores
 * just the description behind a handle; the narrow-character functions convert their text and pass
 * it to the wide ones. Resolve builds the Qt font when a thread first needs it, and Metrics
 * resolves before it measures. Both keep their results in a map keyed by thread id, and m_lock
 * covers access to that map but not the slower building and measuring.
 */
#include "gdi/Font.h"

#include "gdi.h"
#include "checked_mutex.h"

#include <QFontMetricsF>
#include <QGuiApplication>

#include <cmath>
#include <cstring>

namespace lum::gdi {

QFont FontObject::Resolve(int dpiY) const
{
    {
        // The subscript creates an empty entry on a thread's first call. The lock is dropped
        // before Build runs, which is sound because a thread fills only its own entry, so no other
        // can store the same one meanwhile.
        lum::MutexLock guard(m_lock);
        Resolved& mine = m_resolved[std::this_thread::get_id()];
        if (mine.font)
            return *mine.font;
    }
    QFont font = Build(dpiY);
    lum::MutexLock guard(m_lock);
    m_resolved[std::this_thread::get_id()].font = font;
    return font;
}

// Maps the fields one by one: face and style first, then the pixel size, and last the stretch,
// which needs the final size to measure the natural width.
QFont FontObject::Build(int dpiY) const
{
    QFont font;
    // The search for the end of the name relies on the terminator that CreateFontIndirectW forces
    // into the last element.
    QString face = QString::fromUtf16(log.lfFaceName, int(std::char_traits<char16_t>::length(log.lfFaceName)));
    if (face.startsWith(u'@')) // vertical faces: Qt lays text out horizontally; the face itself is kept
        face.remove(0, 1);
    // The high four bits hold the family and the low two the pitch. The pitch decides only when
    // the family is none of those listed.
    switch (log.lfPitchAndFamily & 0xf0) {
    case FF_ROMAN: font.setStyleHint(QFont::Serif); break;
    case FF_MODERN: font.setStyleHint(QFont::Monospace); break;
    case FF_SCRIPT: font.setStyleHint(QFont::Cursive); break;
    case FF_DECORATIVE: font.setStyleHint(QFont::Decorative); break;
    default: font.setStyleHint((log.lfPitchAndFamily & 3) == FIXED_PITCH ? QFont::Monospace : QFont::SansSerif); break;
    }
    if (face.isEmpty())
        face = (log.lfPitchAndFamily & 3) == FIXED_PITCH || (log.lfPitchAndFamily & 0xf0) == FF_MODERN
            ? QStringLiteral("DejaVu Sans Mono")
            : QStringLiteral("DejaVu Sans");
    // The second family is a fallback for when the first is not installed.
    font.setFamilies({ face, QStringLiteral("DejaVu Sans") });
    // Weight 0 means no preference and becomes FW_NORMAL; the clamp keeps other values within the
    // range Qt accepts.
    font.setWeight(QFont::Weight(std::clamp<int>(log.lfWeight ? log.lfWeight : FW_NORMAL, 1, 1000)));
    font.setItalic(log.lfItalic);
    font.setUnderline(log.lfUnderline);
    font.setStrikeOut(log.lfStrikeOut);
    // Without kerning, a glyph's advance does not depend on its neighbour.
    font.setKerning(false);
    if (log.lfQuality == NONANTIALIASED_QUALITY)
        font.setStyleStrategy(QFont::NoAntialias);
    font.setHintingPreference(QFont::PreferFullHinting);

    // Negative heights are the em height; positive ones the cell height
    // (ascent + descent), which the face's own proportions turn into an em.
    int height = log.lfHeight;
    // Height 0 asks for a default: 12 points, which at 96 dpi gives an em of 16 pixels.
    if (height == 0)
        height = -MulDivPixels(12, dpiY);
    if (height < 0) {
        font.setPixelSize(std::max(1, -height));
    } else {
        // Measured at 100 pixels, the cell shows how much taller it is than the em. For height 16
        // and a cell of 116.4, 1600 / 116.4 is 13.75, so the search starts at 14.
        QFont probe = font;
        probe.setPixelSize(100);
        QFontMetricsF m(probe);
        double cell = m.ascent() + m.descent();
        int size = std::max(1, int(std::lround(height * 100.0 / (cell > 0 ? cell : 116.4))));
        // Hinting rounds ascent and descent up: the largest size whose whole
        // cell still fits the height asked for.
        auto cellOf = [&](int pixels) {
            QFont f = font;
            f.setPixelSize(pixels);
            QFontMetricsF fm(f);
            return int(std::ceil(fm.ascent() - 0.05) + std::ceil(fm.descent() - 0.05));
        };
        // If 14 pixels measures 13 + 4 = 17 for a height of 16, the size drops to 13 and is
        // measured again. It stops at 1 even if that cell is still too tall.
        while (size > 1 && cellOf(size) > height)
            --size;
        font.setPixelSize(size);
    }
    if (log.lfWidth > 0) {
        // Average character width asked for: stretch the face to it.
        QFontMetricsF m(font);
        // The stretch is a percentage of the natural width: lfWidth 6 against an average of 8
        // gives 75.
        double average = m.averageCharWidth();
        if (average > 0)
            font.setStretch(std::clamp(int(std::lround(log.lfWidth * 100.0 / average)), 1, 4000));
    }
    return font;
}

qreal TextFont::Advance(QStringView text) const
{
    // The extra is added once per UTF-16 unit, after the last one too: 5 units with an extra of 2
    // add 10.
    return metrics.horizontalAdvance(text.toString()) + qreal(charExtra) * text.size();
}

TextFont FontObject::Metrics() const
{
    // Called before the lock is taken here, because Resolve takes m_lock itself.
    QFont font = Resolve();
    {
        lum::MutexLock guard(m_lock);
        Resolved& mine = m_resolved[std::this_thread::get_id()];
        if (mine.metrics)
            return *mine.metrics;
    }
    TextFont t;
    t.font = font;
    t.metrics = QFontMetricsF(font);
    // Whole pixels, as the rows of glyph cells are laid out.
    t.ascent = int(std::ceil(t.metrics.ascent() - 0.05));
    // Rounds up as cellOf in Build does, so height agrees with the cell the size was chosen for.
    // The 0.05 absorbs tiny excesses: 3.03 gives 3, while 3.2 gives 4.
    t.descent = int(std::ceil(t.metrics.descent() - 0.05));
    t.height = t.ascent + t.descent;
    // The part of the cell beyond the em: height 16 at a pixel size of 13 leaves 3.
    t.internalLeading = std::max(0, t.height - font.pixelSize());
    t.externalLeading = std::max(0, qRound(t.metrics.leading()));
    t.aveCharWidth = std::max(1, qRound(t.metrics.averageCharWidth()));
    t.maxCharWidth = std::max(1, qRound(t.metrics.maxWidth()));
    t.escapement = log.lfEscapement;
    lum::MutexLock guard(m_lock);
    m_resolved[std::this_thread::get_id()].metrics = t;
    return t;
}

int MulDivPixels(int points, int dpi)
{
    // Adding 36, half the divisor, rounds positive values to the nearest pixel: 10 points at 96
    // dpi is 13.33 and gives 13.
    return (points * dpi + 36) / 72;
}

} // namespace lum::gdi

using namespace lum::gdi;

HFONT CreateFontIndirectW(const LOGFONTW* font)
{
    if (!font)
        return nullptr;
    auto f = std::make_shared<FontObject>();
    f->log = *font;
    // A caller may fill all the elements without a terminator, and Build reads up to one.
    f->log.lfFaceName[LF_FACESIZE - 1] = 0;
    return static_cast<HFONT>(NewGdiHandle(std::move(f)));
}

HFONT CreateFontIndirectA(const LOGFONTA* font)
{
    if (!font)
        return nullptr;
    LOGFONTW w;
    // The narrow and wide structures share their layout up to the face name, so that part is
    // copied as it is.
    std::memcpy(static_cast<void*>(&w), font, offsetof(LOGFONTA, lfFaceName));
    QString face = QString::fromUtf8(font->lfFaceName, int(strnlen(font->lfFaceName, LF_FACESIZE)));
    // The count is taken after conversion, in UTF-16 units, and leaves room for the terminator: a
    // 40-unit name keeps LF_FACESIZE - 1 of them.
    int n = std::min<int>(int(face.size()), LF_FACESIZE - 1);
    std::memcpy(w.lfFaceName, face.utf16(), size_t(n) * sizeof(char16_t));
    w.lfFaceName[n] = 0;
    return CreateFontIndirectW(&w);
}

HFONT CreateFontW(int height, int width, int escapement, int orientation, int weight, DWORD italic, DWORD underline,
                  DWORD strikeOut, DWORD charSet, DWORD outPrecision, DWORD clipPrecision, DWORD quality,
                  DWORD pitchAndFamily, LPCWSTR face)
{
    LOGFONTW lf;
    lf.lfHeight = height, lf.lfWidth = width, lf.lfEscapement = escapement, lf.lfOrientation = orientation;
    lf.lfWeight = weight, lf.lfItalic = BYTE(italic), lf.lfUnderline = BYTE(underline), lf.lfStrikeOut = BYTE(strikeOut);
    lf.lfCharSet = BYTE(charSet), lf.lfOutPrecision = BYTE(outPrecision), lf.lfClipPrecision = BYTE(clipPrecision);
    lf.lfQuality = BYTE(quality), lf.lfPitchAndFamily = BYTE(pitchAndFamily);
    if (face)
        for (int i = 0; i < LF_FACESIZE - 1 && face[i]; ++i)
            lf.lfFaceName[i] = face[i];
    return CreateFontIndirectW(&lf);
}

HFONT CreateFontA(int height, int width, int escapement, int orientation, int weight, DWORD italic, DWORD underline,
                  DWORD strikeOut, DWORD charSet, DWORD outPrecision, DWORD clipPrecision, DWORD quality,
                  DWORD pitchAndFamily, LPCSTR face)
{
    // Must stay a named variable, since utf16() points into it while CreateFontW reads the name. A
    // null face becomes an empty one.
    QString name = face ? QString::fromUtf8(face) : QString();
    return CreateFontW(height, width, escapement, orientation, weight, italic, underline, strikeOut, charSet,
                       outPrecision, clipPrecision, quality, pitchAndFamily,
                       reinterpret_cast<LPCWSTR>(name.utf16()));
}
