// "REDE NUM<n> PT<x>,<y> ...;": n points given as fractions of the picture's
// width and height (y from the top). Around each point, within a radius of a
// fortieth of the picture's longer side, strongly red pixels lose their red
// down to the level of their green and blue, fading out toward the circle's
// edge; other pixels are left alone. Points are fractions and the radius a
// share of the picture, so a reduced copy is corrected in the same places.
#include "adjust/filters/FilterKit.h"

#include <vector>

namespace {

using namespace lum::filters;

constexpr long kMaxPoints = 4096;
constexpr double kRadiusShare = 1.0 / 40.0;
constexpr int kMinRadius = 4;
// Inside this share of the radius the correction is whole.
constexpr double kSolidShare = 0.6;

struct Point {
    double x;
    double y;
};

class RedEyeFilter {
public:
    static constexpr uint32_t kCode = Code("REDE");
    static constexpr const char* kDefaultCommand = "REDE NUM0;";

    const char* Parse(const char* entry)
    {
        EntryReader reader(entry);
        if (!reader.Code(kCode))
            return nullptr;
        const char* word = nullptr;
        size_t length = 0;
        long count = 0;
        if (!reader.Word(word, length) || !WordIs(word, length, "NUM") || !reader.Int(count) || count < 0
            || count > kMaxPoints)
            return nullptr;
        std::vector<Point> points;
        points.reserve(static_cast<size_t>(count));
        for (long i = 0; i < count; ++i) {
            Point point {};
            if (!reader.Word(word, length) || !WordIs(word, length, "PT") || !reader.Double(point.x)
                || !reader.Char(',') || !reader.Double(point.y) || !InUnit(point.x) || !InUnit(point.y))
                return nullptr;
            points.push_back(point);
        }
        if (!reader.AtEnd())
            return nullptr;
        m_points = std::move(points);
        return reader.End();
    }

    bool Apply(const Picture& picture, int32_t)
    {
        picture.CopySource();
        const double radius = std::max<double>(kMinRadius, kRadiusShare * std::max(picture.width, picture.height));
        for (const Point& point : m_points)
            Correct(picture, point.x * picture.width, point.y * picture.height, radius);
        return true;
    }

private:
    // The points are written with three decimals; a click on the last pixel
    // may round a hair past 1.
    static bool InUnit(double value) { return value >= 0.0 && value <= 1.0005; }

    static void Correct(const Picture& picture, double cx, double cy, double radius)
    {
        const int32_t top = std::max(0, static_cast<int32_t>(std::floor(cy - radius)));
        const int32_t bottom = std::min(picture.height - 1, static_cast<int32_t>(std::ceil(cy + radius)));
        const int32_t left = std::max(0, static_cast<int32_t>(std::floor(cx - radius)));
        const int32_t right = std::min(picture.width - 1, static_cast<int32_t>(std::ceil(cx + radius)));
        const double solid = radius * kSolidShare;
        for (int32_t y = top; y <= bottom; ++y) {
            // Rows are stored bottom line first.
            uint8_t* line = picture.DestinationRow(picture.height - 1 - y);
            const double dy = y + 0.5 - cy;
            for (int32_t x = left; x <= right; ++x) {
                const double dx = x + 0.5 - cx;
                const double distance = std::sqrt(dx * dx + dy * dy);
                if (distance >= radius)
                    continue;
                uint8_t* pixel = line + static_cast<size_t>(x) * 3;
                const int blue = pixel[0];
                const int green = pixel[1];
                const int red = pixel[2];
                const int rest = (green + blue) / 2;
                if (red < 60 || red * 10 < rest * 16 + 100)
                    continue; // not red enough to be a lit pupil
                const double weight = distance <= solid ? 1.0 : (radius - distance) / (radius - solid);
                pixel[2] = ClampToByte(red + (rest - red) * weight);
            }
        }
    }

    std::vector<Point> m_points;
};

} // namespace

LUM_EXPORT_FILTER(RedEyeFilter)
