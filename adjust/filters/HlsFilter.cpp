// "HLS  HVAL<h> SVAL<s> LVAL<l>;": h -180..180 turns every hue back by h
// degrees (red becomes the hue 360 - h), s -100..100 scales the HSL
// saturation (to grey at -100, doubled at 100), l -100..100 moves the
// lightness toward black or white (black or white at the ends).
#include "adjust/filters/FilterKit.h"

#include <vector>

namespace {

using namespace lum::filters;

// Recolours a picture in HSL, one row at a time. Parse stores the three settings, and Apply either
// copies the picture when all are zero or sets up a single row of float planes and hands it to
// Rows. For each row, Rows splits the bytes into the planes, Adjust rewrites the planes in place,
// and Join packs them back. The planes are overwritten by the next row, and a row is read whole
// before it is written, so source and destination may be one buffer.
class HlsFilter {
public:
    static constexpr uint32_t kCode = Code("HLS ");
    // The first blank belongs to the four-character code; the second only separates it from HVAL.
    static constexpr const char* kDefaultCommand = "HLS  HVAL0 SVAL0 LVAL0;";

    const char* Parse(const char* entry)
    {
        // The order here must match the indexes read below. A name left out gives 0, not the value
        // of an earlier entry.
        IntParam params[] = { { "HVAL", -180, 180, 0 }, { "SVAL", -100, 100, 0 }, { "LVAL", -100, 100, 0 } };
        const char* end = ParseIntEntry(entry, kCode, params);
        if (end) {
            m_hue = static_cast<int>(params[0].value);
            m_saturation = static_cast<int>(params[1].value);
            m_lightness = static_cast<int>(params[2].value);
        }
        return end;
    }

    bool Apply(const Picture& picture, int32_t)
    {
        if (m_hue == 0 && m_saturation == 0 && m_lightness == 0) {
            picture.CopySource();
            return true;
        }
        const size_t width = static_cast<size_t>(picture.width);
        std::vector<float> buffer(width * 3);
        // Three planes share one allocation, so these pointers hold only until Apply returns.
        Channels channels { buffer.data(), buffer.data() + width, buffer.data() + 2 * width };
        Rows(picture, channels);
        return true;
    }

private:
    struct Channels {
        float* red;
        float* green;
        float* blue;
    };

    // The helpers are not cloned themselves, so they gain the wider instructions only where they
    // are inlined here.
    LUM_FILTER_CLONES void Rows(const Picture& picture, const Channels& channels) const
    {
        const size_t width = static_cast<size_t>(picture.width);
        for (int32_t row = 0; row < picture.height; ++row) {
            Split(picture.SourceRow(row), channels, width);
            Adjust(channels, width);
            Join(channels, picture.DestinationRow(row), width);
        }
    }

    static void Split(const uint8_t* in, const Channels& c, size_t width)
    {
        for (size_t x = 0; x < width; ++x) {
            c.blue[x] = in[3 * x];
            c.green[x] = in[3 * x + 1];
            c.red[x] = in[3 * x + 2];
        }
    }

    static void Join(const Channels& c, uint8_t* out, size_t width)
    {
        for (size_t x = 0; x < width; ++x) {
            // Adjust has already added the rounding half and clamped to 0..255, so truncating here
            // rounds to nearest.
            out[3 * x] = static_cast<uint8_t>(static_cast<int>(c.blue[x]));
            out[3 * x + 1] = static_cast<uint8_t>(static_cast<int>(c.green[x]));
            out[3 * x + 2] = static_cast<uint8_t>(static_cast<int>(c.red[x]));
        }
    }

    // RGB to HSL, the change, and back, written without branches so that the
    // loop runs on vectors. Hue is kept in sixths of the circle (0..6).
    void Adjust(const Channels& c, size_t width) const
    {
        const float hueShift = static_cast<float>(-m_hue) / 60.0f;
        const float saturation = 1.0f + static_cast<float>(m_saturation) / 100.0f;
        // The lightness moves toward white (l >= 0) or black: l * scale + lift.
        const float lightness = static_cast<float>(m_lightness) / 100.0f;
        // At 50 a lightness of 0.4 becomes 0.4 * 0.5 + 0.5 = 0.7; at -50 it becomes 0.2.
        const float lightScale = 1.0f - std::fabs(lightness);
        const float lightLift = std::max(lightness, 0.0f);
        const float toUnit = 1.0f / 255.0f;
        for (size_t x = 0; x < width; ++x) {
            const float r = c.red[x] * toUnit;
            const float g = c.green[x] * toUnit;
            const float b = c.blue[x] * toUnit;
            const float high = std::max(r, std::max(g, b));
            const float low = std::min(r, std::min(g, b));
            const float chroma = high - low;
            const float l = (high + low) * 0.5f;
            // A grey pixel has no chroma; the floor avoids dividing by zero, and its saturation of
            // 0 keeps it grey.
            const float inverse = 1.0f / std::max(chroma, 1e-6f);
            // Every candidate is computed and one selected: selects vectorise, branches do not.
            const float fromRed = (g - b) * inverse;
            const float fromGreen = (b - r) * inverse + 2.0f;
            const float fromBlue = (r - g) * inverse + 4.0f;
            // The sum lies within -4..8 before wrapping. Red with HVAL120 gives 0 - 2 = -2, which
            // wraps to 4, pure blue.
            float h = (high == r ? fromRed : (high == g ? fromGreen : fromBlue)) + hueShift;
            h += h < 0.0f ? 6.0f : 0.0f;
            h += h < 0.0f ? 6.0f : 0.0f;
            h -= h >= 6.0f ? 6.0f : 0.0f;
            // The largest chroma this lightness allows, zero at black and white. Doubling a
            // saturation of 0.7 stops at 1.
            const float spread = 1.0f - std::fabs(2.0f * l - 1.0f);
            const float s = std::min(chroma / std::max(spread, 1e-6f) * saturation, 1.0f);
            const float l2 = l * lightScale + lightLift;
            const float chroma2 = s * (1.0f - std::fabs(2.0f * l2 - 1.0f));
            const float base = l2 - chroma2 * 0.5f;
            // Each ramp is 1 within one sixth of its channel's hue and 0 from two sixths on; red
            // sits at both 0 and 6, so it is measured from the opposite point, 3.
            const float fr = std::min(std::max(std::fabs(h - 3.0f) - 1.0f, 0.0f), 1.0f);
            const float fg = std::min(std::max(2.0f - std::fabs(h - 2.0f), 0.0f), 1.0f);
            const float fb = std::min(std::max(2.0f - std::fabs(h - 4.0f), 0.0f), 1.0f);
            c.red[x] = std::min(std::max((base + chroma2 * fr) * 255.0f + 0.5f, 0.0f), 255.0f);
            c.green[x] = std::min(std::max((base + chroma2 * fg) * 255.0f + 0.5f, 0.0f), 255.0f);
            c.blue[x] = std::min(std::max((base + chroma2 * fb) * 255.0f + 0.5f, 0.0f), 255.0f);
        }
    }

    int m_hue { 0 };
    int m_saturation { 0 };
    int m_lightness { 0 };
};

} // namespace

LUM_EXPORT_FILTER(HlsFilter)
