// Private to the platform layer: logical fonts.
#pragma once

#include "gdi/GdiObject.h"
#include "gdi_font.h"

#include <QFont>

#include <mutex>
#include <optional>

namespace lum::gdi {

class FontObject : public GdiObject {
public:
    DWORD Type() const override { return OBJ_FONT; }

    // The Qt font the LOGFONT maps to (resolved on first use).
    QFont Resolve(int dpiY = 96) const;

    LOGFONTW log;


private:
    mutable std::mutex m_lock;
    mutable std::optional<QFont> m_font; // guarded by m_lock
};

int MulDivPixels(int points, int dpi);

} // namespace lum::gdi
