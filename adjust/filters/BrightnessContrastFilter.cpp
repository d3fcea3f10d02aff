// "YBAL BRIGHTNESS<b> CONTRAST<c>;", both -100..100. Contrast turns the tone
// curve about mid-grey (a slope from flat at -100 to a threshold at 100),
// brightness then shifts it by up to half the range either way.
#include "adjust/filters/FilterKit.h"

#include <numbers>

namespace {

using namespace lum::filters;

class BrightnessContrastFilter {
public:
    static constexpr uint32_t kCode = Code("YBAL");
    static constexpr const char* kDefaultCommand = "YBAL BRIGHTNESS0 CONTRAST0;";

    const char* Parse(const char* entry)
    {
        IntParam params[] = { { "BRIGHTNESS", -100, 100, 0 }, { "CONTRAST", -100, 100, 0 } };
        const char* end = ParseIntEntry(entry, kCode, params);
        if (end) {
            m_brightness = static_cast<int>(params[0].value);
            m_contrast = static_cast<int>(params[1].value);
        }
        return end;
    }

    bool Apply(const Picture& picture, int32_t)
    {
        if (m_brightness == 0 && m_contrast == 0) {
            picture.CopySource();
            return true;
        }
        const double slope = m_contrast == 0 ? 1.0 : std::tan((m_contrast + 100) * std::numbers::pi / 400.0);
        const double shift = m_brightness * 127.5 / 100.0;
        uint8_t table[256];
        for (int v = 0; v < 256; ++v)
            table[v] = ClampToByte((v - 127.5) * slope + 127.5 + shift);
        ApplyTable(picture, table);
        return true;
    }

private:
    int m_brightness { 0 };
    int m_contrast { 0 };
};

} // namespace

LUM_EXPORT_FILTER(BrightnessContrastFilter)
