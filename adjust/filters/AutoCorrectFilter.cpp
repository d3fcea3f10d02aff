// "AUTO;": automatic levels and colour balance. Each channel's darkest and
// lightest half per cent are clipped and the rest stretched over the full
// range, which spreads a dull picture's tones and, channel by channel, takes
// out an even colour cast. A channel that would be stretched more than
// kMaxGain times (a nearly flat picture, a single-colour subject) is stretched
// only that far about its middle, so noise is not blown up.
#include "adjust/filters/FilterKit.h"

namespace {

using namespace lum::filters;

constexpr double kClipShare = 0.005;
constexpr double kMaxGain = 3.0;

class AutoCorrectFilter {
public:
    static constexpr uint32_t kCode = Code("AUTO");
    static constexpr const char* kDefaultCommand = "AUTO;";

    const char* Parse(const char* entry)
    {
        EntryReader reader(entry);
        if (!reader.Code(kCode) || !reader.AtEnd())
            return nullptr;
        return reader.End();
    }

    bool Apply(const Picture& picture, int32_t)
    {
        uint64_t counts[3][256] = {};
        // Every other row is plenty for the end points and halves the pass.
        const int32_t step = picture.height >= 64 ? 2 : 1;
        uint64_t total = 0;
        for (int32_t row = 0; row < picture.height; row += step) {
            const uint8_t* in = picture.SourceRow(row);
            for (int32_t x = 0; x < picture.width; ++x, in += 3) {
                ++counts[0][in[0]];
                ++counts[1][in[1]];
                ++counts[2][in[2]];
            }
            total += static_cast<uint64_t>(picture.width);
        }
        ChannelTables tables {};
        uint8_t* channel[3] = { tables.blue, tables.green, tables.red };
        for (int c = 0; c < 3; ++c)
            MakeTable(counts[c], total, channel[c]);
        ApplyTables(picture, tables);
        return true;
    }

private:
    static void MakeTable(const uint64_t (&counts)[256], uint64_t total, uint8_t* table)
    {
        const uint64_t clip = static_cast<uint64_t>(static_cast<double>(total) * kClipShare);
        int low = 0;
        for (uint64_t seen = 0; low < 255 && (seen += counts[low]) <= clip;)
            ++low;
        int high = 255;
        for (uint64_t seen = 0; high > 0 && (seen += counts[high]) <= clip;)
            --high;
        double from = low;
        double to = high;
        if (to - from < 255.0 / kMaxGain) {
            const double middle = (from + to) / 2;
            from = middle - 127.5 / kMaxGain;
            to = middle + 127.5 / kMaxGain;
        }
        const double gain = 255.0 / (to - from);
        for (int v = 0; v < 256; ++v)
            table[v] = ClampToByte((v - from) * gain);
    }
};

} // namespace

LUM_EXPORT_FILTER(AutoCorrectFilter)
