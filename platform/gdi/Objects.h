// Private to the platform layer: pens, brushes and regions.
#pragma once

#include "gdi/GdiObject.h"
#include "gdi_types.h"

#include <QColor>
#include <QImage>
#include <QRegion>

#include <vector>

namespace lum::gdi {

// COLORREF (0x00BBGGRR; the top byte's palette flags are ignored) to QColor.
inline QColor ToQColor(COLORREF c)
{
    return QColor(GetRValue(c), GetGValue(c), GetBValue(c));
}
inline QRgb ToQRgb(COLORREF c)
{
    return qRgb(GetRValue(c), GetGValue(c), GetBValue(c));
}
inline COLORREF FromQRgb(QRgb c)
{
    return RGB(qRed(c), qGreen(c), qBlue(c));
}

class PenObject : public GdiObject {
public:
    DWORD Type() const override { return extended ? OBJ_EXTPEN : OBJ_PEN; }
    int Style() const { return static_cast<int>(style & PS_STYLE_MASK); }
    bool IsGeometric() const { return (style & PS_TYPE_MASK) == PS_GEOMETRIC || width > 1; }

    DWORD style { PS_SOLID };
    int width { 0 }; // logical units; 0 and 1 draw one pixel wide
    COLORREF color { 0 };
    bool extended { false };
    bool dcPen { false }; // the DC_PEN stock object: draws in the DC's pen colour
    LOGBRUSH brush;       // extended pens
    std::vector<DWORD> userStyle;
};

class BrushObject : public GdiObject {
public:
    DWORD Type() const override { return OBJ_BRUSH; }

    LOGBRUSH log;
    bool dcBrush { false }; // the DC_BRUSH stock object
    // BS_PATTERN / BS_DIBPATTERN: the pattern's pixels; a monochrome pattern
    // keeps its bits (true = set) and draws in the DC's colours.
    QImage pattern;
    bool monoPattern { false };
    std::vector<bool> monoBits; // row-major, pattern.width() x pattern.height()
};

class RegionObject : public GdiObject {
public:
    DWORD Type() const override { return OBJ_REGION; }
    QRegion region;
};

int RegionType(const QRegion& region);

} // namespace lum::gdi
