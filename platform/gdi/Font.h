// Private to the platform layer: logical fonts.
#pragma once

#include "gdi/GdiObject.h"
#include "gdi_font.h"
#include "checked_mutex.h"

#include <QFont>
#include <QFontMetricsF>
#include <QStringView>

#include <map>
#include <optional>
#include <thread>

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
    // Qt fonts are not thread-safe: copies share one private part whose font
    // engines are cached on first use, so two threads drawing with copies of
    // one QFont at once corrupt the heap. Each thread that uses the handle
    // resolves and measures its own.
    struct Resolved {
        std::optional<QFont> font;
        std::optional<TextFont> metrics;
    };
    QFont Build(int dpiY) const;

    mutable lum::Mutex m_lock;
    mutable std::map<std::thread::id, Resolved> m_resolved GUARDED_BY(m_lock);
};

int MulDivPixels(int points, int dpi);

} // namespace lum::gdi
