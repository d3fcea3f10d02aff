#include "duzo/Resample.h"

#include <algorithm>
#include <cstddef>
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

// The taps of every output position along one axis in flat tables: the
// first source position, where its weights start and how many there are.
struct TapTable {
    std::vector<LONG> first;
    std::vector<int> start;
    std::vector<int> count;
    std::vector<int> weights;
};

// `padTo` > 0: positions with fewer taps get zero weights up to that many
// (a fixed count the compiler unrolls; the zero taps read up to padTo - 1
// pixels past a row's end).
TapTable Flatten(const std::vector<Taps>& taps, int padTo)
{
    TapTable table;
    for (const Taps& t : taps) {
        table.first.push_back(t.first);
        table.start.push_back(static_cast<int>(table.weights.size()));
        table.weights.insert(table.weights.end(), t.weights.begin(), t.weights.end());
        const int padding = std::max(0, padTo - static_cast<int>(t.weights.size()));
        table.weights.insert(table.weights.end(), size_t(padding), 0);
        table.count.push_back(static_cast<int>(t.weights.size()) + padding);
    }
    return table;
}

// The most taps any position has.
int MostTaps(const std::vector<Taps>& taps)
{
    size_t most = 0;
    for (const Taps& t : taps)
        most = std::max(most, t.weights.size());
    return static_cast<int>(most);
}

inline BYTE FinalByte(int32_t acc) { return static_cast<BYTE>(std::clamp((acc + kFinalHalf) >> kFinalShift, 0, 255)); }

// One row of `middle` (C channels a pixel) scaled across into `out` (Out bytes
// a pixel; a fourth byte of a three-channel source is 255). N > 0: every
// position has N taps (padded with zero weights; `middle` is long enough).
template <int C, int Out, int N> void ScaleAcross(const uint16_t* middle, const TapTable& across, LONG width, BYTE* out)
{
    const LONG* first = across.first.data();
    const int* start = across.start.data();
    const int* count = across.count.data();
    const int* weights = across.weights.data();
    for (LONG x = 0; x < width; ++x, out += Out) {
        const uint16_t* p = middle + size_t(first[x]) * C;
        const int* w = weights + start[x];
        const int n = N > 0 ? N : count[x];
        int32_t acc[C] = {};
        for (int k = 0; k < n; ++k, p += C)
            for (int i = 0; i < C; ++i)
                acc[i] += p[i] * w[k];
        for (int i = 0; i < C; ++i)
            out[i] = FinalByte(acc[i]);
        if constexpr (Out > C)
            out[C] = 255;
    }
}

template <int C, int Out>
void ScaleAcrossAny(const uint16_t* middle, const TapTable& across, int taps, LONG width, BYTE* out)
{
    if (taps == 2)
        ScaleAcross<C, Out, 2>(middle, across, width, out);
    else
        ScaleAcross<C, Out, 0>(middle, across, width, out);
}

inline uint16_t MiddleValue(int32_t sum)
{
    return static_cast<uint16_t>(std::clamp((sum + kMiddleHalf) >> kMiddleShift, 0, 0xFFFF));
}

} // namespace

bool Resample(const Plane& src, const Plane& dst, Filter filter)
{
    const bool addFourth = src.channels == 3 && dst.channels == 4;
    if ((src.channels != dst.channels && !addFourth) || src.width <= 0 || src.height <= 0 || dst.width <= 0
        || dst.height <= 0)
        return false;
    const int c = src.channels;
    if (c != 1 && c != 3 && c != 4)
        return false;
    const auto acrossTaps = MakeTaps(src.width, dst.width, filter);
    // Two taps a position (a picture grown): a fixed count, unrolled.
    const int fixedTaps = MostTaps(acrossTaps) == 2 ? 2 : 0;
    const TapTable across = Flatten(acrossTaps, fixedTaps);
    const auto down = MakeTaps(src.height, dst.height, filter);

    // One output row at a time: its source rows weighed together first (whole
    // rows, which the compiler vectorises, and each source row is read about
    // once when shrinking, so a photo reduced to a preview costs one pass over
    // its bytes), then that one row scaled across.
    const size_t rowBytes = size_t(src.width) * c;
    std::vector<int32_t> sum(rowBytes);
    std::vector<uint16_t> middle(rowBytes + size_t(c) * 2); // room for a padded tap
    for (LONG y = 0; y < dst.height; ++y) {
        const Taps& t = down[size_t(y)];
        const auto row = [&](size_t k) { return src.data + std::ptrdiff_t(t.first + LONG(k)) * src.stride; };
        // One or two rows (a picture grown, or kept in height) straight into
        // the middle row; more summed first.
        if (t.weights.size() == 1) {
            const BYTE* in = row(0);
            const int32_t w = t.weights[0];
            for (size_t i = 0; i < rowBytes; ++i)
                middle[i] = MiddleValue(in[i] * w);
        } else if (t.weights.size() == 2) {
            const BYTE* a = row(0);
            const BYTE* b = row(1);
            const int32_t wa = t.weights[0], wb = t.weights[1];
            for (size_t i = 0; i < rowBytes; ++i)
                middle[i] = MiddleValue(a[i] * wa + b[i] * wb);
        } else {
            std::fill(sum.begin(), sum.end(), 0);
            for (size_t k = 0; k < t.weights.size(); ++k) {
                const BYTE* in = row(k);
                const int32_t w = t.weights[k];
                int32_t* acc = sum.data();
                for (size_t i = 0; i < rowBytes; ++i)
                    acc[i] += in[i] * w;
            }
            for (size_t i = 0; i < rowBytes; ++i)
                middle[i] = MiddleValue(sum[i]);
        }
        BYTE* out = dst.data + std::ptrdiff_t(y) * dst.stride;
        if (c == 1)
            ScaleAcrossAny<1, 1>(middle.data(), across, fixedTaps, dst.width, out);
        else if (c == 4)
            ScaleAcrossAny<4, 4>(middle.data(), across, fixedTaps, dst.width, out);
        else if (addFourth)
            ScaleAcrossAny<3, 4>(middle.data(), across, fixedTaps, dst.width, out);
        else
            ScaleAcrossAny<3, 3>(middle.data(), across, fixedTaps, dst.width, out);
    }
    return true;
}

} // namespace lum::duzo
