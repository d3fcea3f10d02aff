// "SHRP DEGREE<d>;" with d in 0..200: an unsharp mask adding d per cent of the
// difference between the picture and a Gaussian blur of it. The blur's radius
// is one pixel of the full-size photo, so a reduced copy (scale below 1) is
// blurred over proportionally fewer of its own pixels.
#include "adjust/filters/FilterKit.h"

#include <vector>

namespace {

using namespace lum::filters;

constexpr double kFullSizeSigma = 1.0;
constexpr int kMaxRadius = 8;

// Integer Gaussian weights for -radius..radius summing to 256.
struct Kernel {
    int radius { 0 };
    uint32_t weights[2 * kMaxRadius + 1] {};

    explicit Kernel(int32_t scale)
    {
        // Scales above full size are clamped: no caller filters an enlargement.
        const double sigma = kFullSizeSigma * std::min(std::max(scale, 1), 4 * kFullScale) / kFullScale;
        radius = std::min(kMaxRadius, std::max(1, static_cast<int>(std::ceil(2.5 * sigma))));
        double exact[2 * kMaxRadius + 1];
        double sum = 0;
        for (int i = -radius; i <= radius; ++i)
            sum += exact[i + radius] = std::exp(-(i * i) / (2.0 * sigma * sigma));
        uint32_t total = 0;
        for (int i = 0; i <= 2 * radius; ++i)
            total += weights[i] = static_cast<uint32_t>(exact[i] / sum * 256.0 + 0.5);
        weights[radius] += 256 - total; // the rounding's remainder goes to the centre
    }
};

class SharpnessFilter {
public:
    static constexpr uint32_t kCode = Code("SHRP");
    static constexpr const char* kDefaultCommand = "SHRP DEGREE0;";

    const char* Parse(const char* entry)
    {
        IntParam params[] = { { "DEGREE", 0, 200, 0 } };
        const char* end = ParseIntEntry(entry, kCode, params);
        if (end)
            m_degree = static_cast<int>(params[0].value);
        return end;
    }

    LUM_FILTER_CLONES bool Apply(const Picture& given, int32_t scale)
    {
        if (m_degree == 0) {
            given.CopySource();
            return true;
        }
        // Rows below the one being written are read again: filtering in place
        // needs the original kept aside.
        std::vector<uint8_t> original;
        Picture picture = given;
        if (given.source == given.destination) {
            original.assign(given.source, given.source + given.stride * static_cast<size_t>(given.height));
            picture.source = original.data();
        }

        const Kernel kernel(scale);
        const int radius = kernel.radius;
        const size_t bytes = picture.RowBytes();
        const size_t margin = static_cast<size_t>(radius) * 3;
        std::vector<uint16_t> column(bytes + 2 * margin); // the vertical pass, widened at both ends
        std::vector<uint32_t> blur(bytes);
        const int32_t amount = m_degree * 256 / 100;
        const uint32_t* weights = kernel.weights;

        for (int32_t row = 0; row < picture.height; ++row) {
            uint16_t* middle = column.data() + margin;
            std::fill(middle, middle + bytes, 0);
            for (int k = -radius; k <= radius; ++k) {
                const int32_t from = std::min(std::max(row + k, 0), picture.height - 1);
                const uint8_t* in = picture.SourceRow(from);
                const uint16_t w = static_cast<uint16_t>(weights[k + radius]);
                for (size_t i = 0; i < bytes; ++i)
                    middle[i] = static_cast<uint16_t>(middle[i] + w * in[i]);
            }
            // The edge pixels repeat into the margins.
            for (size_t i = 0; i < margin; ++i) {
                column[i] = middle[i % 3];
                middle[bytes + i] = middle[bytes - 3 + i % 3];
            }
            std::fill(blur.begin(), blur.end(), 0);
            for (int k = 0; k <= 2 * radius; ++k) {
                const uint16_t* in = column.data() + static_cast<size_t>(k) * 3;
                const uint32_t w = weights[k];
                for (size_t i = 0; i < bytes; ++i)
                    blur[i] += w * in[i];
            }
            const uint8_t* in = picture.SourceRow(row);
            uint8_t* out = picture.DestinationRow(row);
            for (size_t i = 0; i < bytes; ++i) {
                const int32_t value = in[i];
                const int32_t smooth = static_cast<int32_t>((blur[i] + 32768) >> 16);
                const int32_t sharp = value + (((value - smooth) * amount + 128) >> 8);
                out[i] = static_cast<uint8_t>(std::min(std::max(sharp, 0), 255));
            }
        }
        return true;
    }

private:
    int m_degree { 0 };
};

} // namespace

LUM_EXPORT_FILTER(SharpnessFilter)
