// Writes the illustrations and textures the program ships into the shared
// root: "lum_shipped_stamps <shared root>". The stamp palette's categories go
// to "Illust" (a category file per category naming its folder, the pictures in
// that folder, drawn here with clear backgrounds), the pen and text textures to
// "Texture" (tiles, and "Paper3.bmp" that the paper pens draw with: one grey
// byte a pixel, the paper's grain, which the pen reads as the strength of its
// ink). The pictures are the program's own, drawn by the code below; a file the
// user added beside them is left alone.
#include "duzo_image.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

struct Rgba {
    BYTE r, g, b, a;
};
constexpr Rgba kClear { 0, 0, 0, 0 };

// The colour of a point of the picture (-1..1 on both axes, y down).
using Shape = std::function<Rgba(double x, double y)>;

constexpr int kStampSide = 128;
constexpr int kTextureSide = 128;
constexpr double kPi = 3.14159265358979323846;

// Four samples a pixel, so the edges are smooth.
bool WriteStamp(const fs::path& path, const Shape& shape)
{
    TImage picture;
    if (!picture.Create(kStampSide, kStampSide, DUZO_PF_32BIT))
        return false;
    for (LONG y = 0; y < kStampSide; ++y) {
        BYTE* line = picture.GetLine(y);
        for (LONG x = 0; x < kStampSide; ++x) {
            double r = 0, g = 0, b = 0, a = 0;
            for (int s = 0; s < 4; ++s) {
                const double px = (x + 0.25 + 0.5 * (s % 2)) * 2.0 / kStampSide - 1.0;
                const double py = (y + 0.25 + 0.5 * (s / 2)) * 2.0 / kStampSide - 1.0;
                const Rgba c = shape(px, py);
                r += c.r * c.a, g += c.g * c.a, b += c.b * c.a, a += c.a;
            }
            BYTE* p = line + x * 4;
            p[0] = a ? static_cast<BYTE>(b / a) : 0;
            p[1] = a ? static_cast<BYTE>(g / a) : 0;
            p[2] = a ? static_cast<BYTE>(r / a) : 0;
            // The fourth byte holds the transparency: 0 is opaque.
            p[3] = static_cast<BYTE>(255 - a / 4);
        }
    }
    TImagePNG writer;
    return picture.SetImage(&writer, path.string().c_str()) >= 0;
}

// A tile whose right edge meets its left and bottom its top.
bool WriteTexture(const fs::path& path, const std::function<Rgba(int x, int y)>& tile)
{
    TImage picture;
    if (!picture.Create(kTextureSide, kTextureSide, DUZO_PF_24BIT))
        return false;
    for (LONG y = 0; y < kTextureSide; ++y) {
        BYTE* line = picture.GetLine(y);
        for (LONG x = 0; x < kTextureSide; ++x) {
            const Rgba c = tile(x, y);
            line[x * 3 + 0] = c.b, line[x * 3 + 1] = c.g, line[x * 3 + 2] = c.r;
        }
    }
    TImagePNG writer;
    return picture.SetImage(&writer, path.string().c_str()) >= 0;
}

// A repeatable noise of the tile: the same every run.
double Noise(int x, int y, uint32_t seed)
{
    uint32_t h = static_cast<uint32_t>(x & (kTextureSide - 1)) * 374761393u
                 + static_cast<uint32_t>(y & (kTextureSide - 1)) * 668265263u + seed * 2246822519u;
    h = (h ^ (h >> 13)) * 1274126177u;
    return ((h ^ (h >> 16)) & 0xffff) / 65535.0;
}

Rgba Shade(Rgba c, double factor)
{
    auto f = [factor](BYTE v) { return static_cast<BYTE>(std::clamp(v * factor, 0.0, 255.0)); };
    return { f(c.r), f(c.g), f(c.b), c.a };
}

// Shapes, each with a dark outline.
Rgba Outlined(double inside, Rgba fill)
{
    // `inside` is a signed distance: positive within the shape.
    if (inside < 0)
        return kClear;
    return inside < 0.045 ? Rgba { 60, 50, 50, 255 } : fill;
}

double Circle(double x, double y, double cx, double cy, double r) { return r - std::hypot(x - cx, y - cy); }

Rgba Flower(double x, double y, Rgba petal, int petals)
{
    const double centre = Circle(x, y, 0, 0, 0.25);
    if (centre >= 0)
        return Outlined(centre, { 250, 205, 60, 255 });
    const double angle = std::atan2(y, x);
    const double radius = std::hypot(x, y);
    const double edge = 0.55 + 0.35 * std::fabs(std::cos(angle * petals / 2.0));
    return Outlined(edge - radius, petal);
}

Rgba Leaf(double x, double y)
{
    // Two arcs meeting at the tips, turned by 45 degrees, and its stalk.
    const double u = (x + y) / std::sqrt(2.0), v = (y - x) / std::sqrt(2.0);
    if (u > 0.75 && u < 0.95 && std::fabs(v) < 0.04)
        return { 90, 120, 40, 255 };
    const double inside = std::min(Circle(u, v, 0, -0.55, 0.95), Circle(u, v, 0, 0.55, 0.95));
    if (inside >= 0.045 && std::fabs(v) < 0.03 && u > -0.7)
        return { 70, 130, 50, 255 };
    return Outlined(inside, { 110, 180, 70, 255 });
}

// Signed distance inside the half plane left of the line from a to b.
double LeftOf(double x, double y, double ax, double ay, double bx, double by)
{
    const double dx = bx - ax, dy = by - ay;
    return ((x - ax) * dy - (y - ay) * dx) / std::hypot(dx, dy);
}

double HeartInside(double x, double y)
{
    // Two round lobes over a point.
    const double lobes = std::max(Circle(x, y, -0.42, -0.3, 0.5), Circle(x, y, 0.42, -0.3, 0.5));
    const double point = std::min({ LeftOf(x, y, -0.88, -0.08, 0.0, 0.92), LeftOf(x, y, 0.0, 0.92, 0.88, -0.08),
                                    LeftOf(x, y, 0.88, -0.08, -0.88, -0.08) });
    // Where the lobes and the point meet, filled.
    const double middle = Circle(x, y, 0, -0.1, 0.3);
    return std::max({ lobes, point, middle });
}

double StarInside(double x, double y, int points, double outer, double inner)
{
    const double angle = std::atan2(y, x) + kPi / 2;
    const double sector = 2 * kPi / points;
    double a = std::fmod(angle + 10 * kPi, sector) / sector; // 0..1 across a point
    a = std::fabs(a - 0.5) * 2;                              // 0 between points, 1 at a point
    return (inner + (outer - inner) * a) - std::hypot(x, y);
}

Rgba Sun(double x, double y)
{
    const double disc = Circle(x, y, 0, 0, 0.45);
    if (disc >= 0)
        return Outlined(disc, { 255, 200, 40, 255 });
    const double angle = std::atan2(y, x);
    const double ray = std::fabs(std::sin(angle * 6));
    const double r = std::hypot(x, y);
    return r > 0.55 && r < 0.92 && ray < 0.22 ? Rgba { 250, 150, 30, 255 } : kClear;
}

Rgba Snowflake(double x, double y)
{
    const double r = std::hypot(x, y);
    if (r > 0.92)
        return kClear;
    const double angle = std::atan2(y, x);
    // Distance to the nearest of six arms, and to the twigs on them.
    const double arm = r * std::fabs(std::sin(angle - std::round(angle / (kPi / 3)) * (kPi / 3)));
    if (arm < 0.05)
        return { 90, 150, 220, 255 };
    const double along = r * std::cos(angle - std::round(angle / (kPi / 3)) * (kPi / 3));
    for (double at : { 0.45, 0.7 })
        if (std::fabs(std::fabs(arm) - (along - at)) < 0.05 && along > at && along < at + 0.2)
            return { 90, 150, 220, 255 };
    return kClear;
}

Rgba Balloon(double x, double y)
{
    if (y > 0.55 && std::fabs(x - 0.05 * std::sin(y * 12)) < 0.025)
        return { 80, 80, 80, 255 };
    const double body = 0.55 - std::hypot(x / 0.85, (y + 0.2) / 1.0);
    if (body >= 0.045 && Circle(x, y, -0.18, -0.42, 0.1) > 0)
        return { 255, 230, 230, 255 };
    return Outlined(body, { 230, 70, 90, 255 });
}

Rgba Cake(double x, double y)
{
    if (std::fabs(x) < 0.04 && y > -0.8 && y < -0.45)
        return { 120, 160, 220, 255 };
    if (Circle(x, y, 0, -0.85, 0.09) > 0)
        return { 255, 170, 40, 255 };
    if (std::fabs(x) < 0.75 && y > -0.45 && y < 0.75) {
        const double edge = std::min({ 0.75 - std::fabs(x), y + 0.45, 0.75 - y });
        const Rgba fill = (y > 0.05 && y < 0.2) ? Rgba { 230, 90, 120, 255 } : Rgba { 250, 235, 200, 255 };
        return Outlined(edge, fill);
    }
    return kClear;
}

struct Category {
    const char* file;   // its category file
    const char* folder; // its pictures' folder
    const char* name;   // as the palette lists it
    std::vector<std::pair<const char*, Shape>> pictures;
};

std::vector<Category> Categories()
{
    return {
        { "10_flowers.xml",
          "Flowers",
          "Flowers",
          {
              { "Daisy.png", [](double x, double y) { return Flower(x, y, { 255, 255, 255, 255 }, 8); } },
              { "Rose.png", [](double x, double y) { return Flower(x, y, { 235, 80, 110, 255 }, 5); } },
              { "Violet.png", [](double x, double y) { return Flower(x, y, { 150, 110, 220, 255 }, 6); } },
              { "Leaf.png", Leaf },
          } },
        { "20_hearts_stars.xml",
          "HeartsAndStars",
          "Hearts and Stars",
          {
              { "Heart.png", [](double x, double y) { return Outlined(HeartInside(x, y), { 230, 50, 80, 255 }); } },
              { "Star.png",
                [](double x, double y) { return Outlined(StarInside(x, y, 5, 0.95, 0.42), { 255, 210, 40, 255 }); } },
              { "Sparkle.png",
                [](double x, double y) { return Outlined(StarInside(x, y, 4, 0.95, 0.22), { 120, 200, 255, 255 }); } },
          } },
        { "30_seasons.xml",
          "Seasons",
          "Seasons and Parties",
          {
              { "Sun.png", Sun },
              { "Snowflake.png", Snowflake },
              { "Balloon.png", Balloon },
              { "Cake.png", Cake },
          } },
    };
}

bool WriteCategoryFile(const fs::path& path, const Category& category)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        << "<illust_stamp_category version=\"2.0\">\n"
        << "  <category path=\"" << category.folder << "\"/>\n"
        << "  <name>" << category.name << "</name>\n"
        << "</illust_stamp_category>\n";
    return static_cast<bool>(out);
}

struct Texture {
    const char* file;
    std::function<Rgba(int x, int y)> tile;
};

std::vector<Texture> Textures()
{
    return {
        { "Canvas.png",
          [](int x, int y) {
              const bool warp = ((x / 4) + (y / 4)) % 2 == 0;
              const double ridge = std::fabs(std::sin((warp ? x : y) * kPi / 4));
              return Shade({ 232, 222, 200, 255 }, 0.86 + 0.1 * ridge + 0.05 * Noise(x, y, 1));
          } },
        { "Denim.png",
          [](int x, int y) {
              const bool twill = ((x + y) / 3) % 2 == 0;
              return Shade(twill ? Rgba { 70, 100, 160, 255 } : Rgba { 95, 125, 185, 255 },
                           0.9 + 0.15 * Noise(x, y, 2));
          } },
        { "Wood.png",
          [](int x, int y) {
              // Rings of a period that divides the tile, wavering with the grain.
              const double ring = std::sin((y + 3 * std::sin(x * 2 * kPi / kTextureSide)) * 2 * kPi / 16);
              return Shade({ 190, 140, 90, 255 }, 0.85 + 0.12 * ring + 0.06 * Noise(x, y, 3));
          } },
        { "Dots.png",
          [](int x, int y) {
              const int dx = x % 16 - 8, dy = y % 16 - 8;
              return dx * dx + dy * dy < 16 ? Rgba { 240, 140, 160, 255 } : Rgba { 255, 245, 235, 255 };
          } },
        { "Stripes.png",
          [](int x, int y) {
              return ((x + y) / 8) % 2 ? Rgba { 150, 210, 190, 255 } : Rgba { 250, 250, 240, 255 };
          } },
    };
}

// The paper of the paper pens: how much ink each point of the paper takes,
// fibres over a fine grain; never 0, so a stroke has no holes.
BYTE PaperGrain(int x, int y)
{
    const double fibre = 0.5 * Noise(x / 2, y, 7) + 0.5 * Noise(x, y / 3, 8);
    const double grain = Noise(x, y, 9);
    return static_cast<BYTE>(std::clamp(70.0 + 120.0 * fibre + 65.0 * grain, 0.0, 255.0));
}

// The paper pens read the grain as one byte a pixel (a grey ramp palette).
bool WritePaper(const fs::path& path)
{
    TImage picture;
    if (!picture.Create(kTextureSide, kTextureSide, DUZO_PF_8BIT))
        return false;
    for (LONG y = 0; y < kTextureSide; ++y) {
        BYTE* line = picture.GetLine(y);
        for (LONG x = 0; x < kTextureSide; ++x)
            line[x] = PaperGrain(x, y);
    }
    TImageBMP writer;
    return picture.SetImage(&writer, path.string().c_str()) >= 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <shared root>\n", argv[0]);
        return 2;
    }
    const fs::path root = argv[1];
    std::error_code error;
    bool ok = true;
    const fs::path illust = root / "Illust";
    for (const Category& category : Categories()) {
        fs::create_directories(illust / category.folder, error);
        ok = WriteCategoryFile(illust / category.file, category) && ok;
        for (const auto& [file, shape] : category.pictures)
            ok = WriteStamp(illust / category.folder / file, shape) && ok;
    }
    const fs::path textures = root / "Texture";
    fs::create_directories(textures, error);
    for (const Texture& texture : Textures())
        ok = WriteTexture(textures / texture.file, texture.tile) && ok;
    ok = WritePaper(textures / "Paper3.bmp") && ok;
    if (!ok) {
        std::fprintf(stderr, "%s: the illustrations and textures could not all be written into %s\n", argv[0],
                     root.string().c_str());
        return 1;
    }
    return 0;
}
