#include "duzo/Resample.h"

#include <algorithm>
#include <cstdint>
#include <cmath>
#include <vector>

namespace lum::duzo {

namespace {

constexpr int kShift = 14;
constexpr int kOne = 1 << kShift;

// The source taps of one output position along one axis.
struct Taps {
    LONG first { 0 };
    std::vector<int> weights; // sum kOne
};

double Cubic(double x)
{
    // Catmull-Rom (a = -0.5): sharp without ringing much.
    x = std::fabs(x);
    if (x < 1)
        return (1.5 * x - 2.5) * x * x + 1;
    if (x < 2)
        return ((-0.5 * x + 2.5) * x - 4) * x + 2;
    return 0;
}

std::vector<Taps> MakeTaps(LONG sourceSize, LONG targetSize, Filter filter)
{
    std::vector<Taps> taps(static_cast<size_t>(targetSize));
    const double scale = double(sourceSize) / targetSize;
    for (LONG i = 0; i < targetSize; ++i) {
        std::vector<double> w;
        LONG first = 0;
        if (filter == Filter::Nearest) {
            first = std::min<LONG>(LONG((i + 0.5) * scale), sourceSize - 1);
            w = { 1.0 };
        } else if (scale > 1.0) {
            // Area averaging: each source pixel weighs by how much of it the
            // output pixel covers.
            double lo = i * scale, hi = (i + 1) * scale;
            first = LONG(std::floor(lo));
            LONG last = std::min<LONG>(LONG(std::ceil(hi)) - 1, sourceSize - 1);
            for (LONG j = first; j <= last; ++j)
                w.push_back(std::max(0.0, std::min(hi, j + 1.0) - std::max(lo, double(j))));
        } else {
            double centre = (i + 0.5) * scale - 0.5;
            LONG base = LONG(std::floor(centre));
            double f = centre - base;
            if (filter == Filter::Linear) {
                first = base;
                w = { 1 - f, f };
            } else {
                first = base - 1;
                w = { Cubic(1 + f), Cubic(f), Cubic(1 - f), Cubic(2 - f) };
            }
            // Taps beyond the edges repeat the edge pixel.
            std::vector<double> clamped;
            LONG lo = std::clamp<LONG>(first, 0, sourceSize - 1);
            LONG hi = std::clamp<LONG>(first + LONG(w.size()) - 1, 0, sourceSize - 1);
            clamped.assign(size_t(hi - lo + 1), 0.0);
            for (size_t k = 0; k < w.size(); ++k)
                clamped[size_t(std::clamp<LONG>(first + LONG(k), 0, sourceSize - 1) - lo)] += w[k];
            first = lo;
            w.swap(clamped);
        }
        double sum = 0;
        for (double v : w)
            sum += v;
        Taps& t = taps[size_t(i)];
        t.first = first;
        t.weights.resize(w.size());
        int total = 0;
        size_t biggest = 0;
        for (size_t k = 0; k < w.size(); ++k) {
            t.weights[k] = int(std::lround(w[k] / sum * kOne));
            total += t.weights[k];
            if (t.weights[k] > t.weights[biggest])
                biggest = k;
        }
        t.weights[biggest] += kOne - total; // exact unity: flat areas stay flat
    }
    return taps;
}

// The vertical pass keeps 8 fraction bits in 16 bits; the horizontal pass
// then takes its weights' 14 bits on top.
constexpr int kMiddleShift = kShift - 8;
constexpr int kMiddleHalf = 1 << (kMiddleShift - 1);
constexpr int kFinalShift = kShift + 8;
constexpr int kFinalHalf = 1 << (kFinalShift - 1);

} // namespace

bool Resample(const Plane& src, const Plane& dst, Filter filter)
{
    if (src.channels != dst.channels || src.width <= 0 || src.height <= 0 || dst.width <= 0 || dst.height <= 0)
        return false;
    const int c = src.channels;
    const auto across = MakeTaps(src.width, dst.width, filter);
    const auto down = MakeTaps(src.height, dst.height, filter);

    // One output row at a time: its source rows weighed together first (whole
    // rows, which the compiler vectorises, and each source row is read about
    // once when shrinking, so a photo reduced to a preview costs one pass over
    // its bytes), then that one row scaled across.
    const size_t rowBytes = size_t(src.width) * c;
    std::vector<int32_t> sum(rowBytes);
    std::vector<uint16_t> middle(rowBytes);
    for (LONG y = 0; y < dst.height; ++y) {
        const Taps& t = down[size_t(y)];
        std::fill(sum.begin(), sum.end(), 0);
        for (size_t k = 0; k < t.weights.size(); ++k) {
            const BYTE* in = src.data + size_t(t.first + LONG(k)) * src.stride;
            const int32_t w = t.weights[k];
            int32_t* acc = sum.data();
            for (size_t i = 0; i < rowBytes; ++i)
                acc[i] += in[i] * w;
        }
        for (size_t i = 0; i < rowBytes; ++i)
            middle[i] = static_cast<uint16_t>(std::clamp((sum[i] + kMiddleHalf) >> kMiddleShift, 0, 0xFFFF));
        BYTE* out = dst.data + size_t(y) * dst.stride;
        for (LONG x = 0; x < dst.width; ++x) {
            const Taps& h = across[size_t(x)];
            int32_t acc[4] = { 0, 0, 0, 0 };
            const uint16_t* p = middle.data() + size_t(h.first) * c;
            for (int w : h.weights) {
                for (int k = 0; k < c; ++k)
                    acc[k] += p[k] * w;
                p += c;
            }
            for (int k = 0; k < c; ++k)
                out[size_t(x) * c + k] = static_cast<BYTE>(std::clamp((acc[k] + kFinalHalf) >> kFinalShift, 0, 255));
        }
    }
    return true;
}

} // namespace lum::duzo
