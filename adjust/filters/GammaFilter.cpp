// "GMMA GAMMA<g>;" with g in 0.1..5.0: every channel follows the curve
// y = x^(1/g), so a gamma above 1 brightens the middle tones.
#include "adjust/filters/FilterKit.h"

namespace {

using namespace lum::filters;

class GammaFilter {
public:
    static constexpr uint32_t kCode = Code("GMMA");
    static constexpr const char* kDefaultCommand = "GMMA GAMMA1.000000;";

    const char* Parse(const char* entry)
    {
        EntryReader reader(entry);
        if (!reader.Code(kCode))
            return nullptr;
        double gamma = 1.0;
        bool seen = false;
        while (!reader.AtEnd()) {
            const char* word = nullptr;
            size_t length = 0;
            // The dialog writes six decimals; a little slack keeps 0.1 and 5.0 in.
            if (seen || !reader.Word(word, length) || !WordIs(word, length, "GAMMA") || !reader.Double(gamma)
                || gamma < 0.1 - 1e-9 || gamma > 5.0 + 1e-9)
                return nullptr;
            seen = true;
        }
        m_gamma = gamma;
        return reader.End();
    }

    bool Apply(const Picture& picture, int32_t)
    {
        if (m_gamma == 1.0) {
            picture.CopySource();
            return true;
        }
        uint8_t table[256];
        for (int v = 0; v < 256; ++v)
            table[v] = ClampToByte(255.0 * std::pow(v / 255.0, 1.0 / m_gamma));
        ApplyTable(picture, table);
        return true;
    }

private:
    double m_gamma { 1.0 };
};

} // namespace

LUM_EXPORT_FILTER(GammaFilter)
