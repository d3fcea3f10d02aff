// Private to the platform layer: logical fonts.
#pragma once

#include "gdi/GdiObject.h"
#include "gdi_font.h"

#include <QFont>
#include <QFontMetricsF>
#include <QStringView>

#include <mutex>
#include <optional>

namespace lum::gdi {

// A font as text drawing measures it: whole-pixel cell metrics of the face used.
struct TextFont {
    QFont font;
    QFontMetricsF metrics { QFont() };
    int ascent { 0 };
    int descent { 0 };
    int height { 0 };
    int internalLeading { 0 };
    int externalLeading { 0 };
    int aveCharWidth { 0 };
    int maxCharWidth { 0 };
    int charExtra { 0 };  // the DC's, filled in by CurrentTextFont
    int escapement { 0 }; // tenths of a degree, counterclockwise

    // The advance of a run in logical units, with the DC's character extra.
    qreal Advance(QStringView text) const;
};

class FontObject : public GdiObject {
public:
    DWORD Type() const override { return OBJ_FONT; }

    // The Qt font the LOGFONT maps to (resolved on first use).
    QFont Resolve(int dpiY = 96) const;
    // The font's metrics, measured on first use.
    TextFont Metrics() const;

    LOGFONTW log;


private:
    mutable std::mutex m_lock;
    mutable std::optional<QFont> m_font;        // guarded by m_lock
    mutable std::optional<TextFont> m_metrics; // guarded by m_lock
};

int MulDivPixels(int points, int dpi);

} // namespace lum::gdi
