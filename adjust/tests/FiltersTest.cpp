#include "AdjustTestSupport.h"

#include "adjust/FilterPlugInManager.h"
#include "adjust/filters/FilterKit.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <random>
#include <vector>

using namespace lum::adjust;
using namespace lum::adjust::test;

namespace {

constexpr int32_t kFull = 0x10000;

// The built filters, loaded once for this file's tests.
FilterPlugInManager& Filters()
{
    static FilterPlugInManager host(LUM_FILTER_DIR);
    return host;
}

// Parses `command` from an exact-size copy (a read past its end is caught by
// the sanitizers) and applies it from `source`; the result, or an invalid
// image when the command was refused or the filter failed.
TImage RunFilter(const char* command, TImage& source, int32_t scale = kFull)
{
    ImageFilter* filter = Filters().FindFilter(FilterCodeOf(command));
    EXPECT_NE(filter, nullptr) << command;
    if (!filter)
        return {};
    const size_t length = std::strlen(command);
    auto text = std::make_unique<char[]>(length + 1);
    std::memcpy(text.get(), command, length + 1);
    if (!filter->ParseParams(text.get()))
        return {};
    TImage result;
    if (!Filters().ApplyFilter(FilterCodeOf(command), &source, &result, scale))
        return {};
    return result;
}

TEST(Filters, NeutralCommandsLeaveEveryPixelAsItWas)
{
    // An odd width, so that rows carry padding.
    TImage source = NoiseImage(37, 23, 7);
    for (const char* command : { "YBAL BRIGHTNESS0 CONTRAST0;", "GMMA GAMMA1.000000;", "HLS  HVAL0 SVAL0 LVAL0;",
                                 "SHRP DEGREE0;", "REDE NUM0;" }) {
        TImage result = RunFilter(command, source);
        ASSERT_TRUE(result.IsValid()) << command;
        EXPECT_TRUE(SamePixels(source, result)) << command;
    }
}

struct ToneCase {
    const char* command;
    uint8_t in;
    int direction; // the sign of out - in, on every channel
};

TEST(Filters, ToneCurvesMoveGreyTheWayTheirParametersSay)
{
    const ToneCase cases[] = {
        { "YBAL BRIGHTNESS20 CONTRAST0;", 128, +1 },
        { "YBAL BRIGHTNESS-20 CONTRAST0;", 128, -1 },
        { "YBAL BRIGHTNESS0 CONTRAST50;", 60, -1 },  // contrast spreads away from the middle
        { "YBAL BRIGHTNESS0 CONTRAST50;", 200, +1 },
        { "YBAL BRIGHTNESS0 CONTRAST-50;", 60, +1 },
        { "GMMA GAMMA2.000000;", 100, +1 },
        { "GMMA GAMMA0.500000;", 100, -1 },
        { "HLS  HVAL0 SVAL0 LVAL50;", 100, +1 },
        { "HLS  HVAL0 SVAL0 LVAL-50;", 100, -1 },
    };
    for (const ToneCase& c : cases) {
        TImage source = SolidImage(9, 4, c.in, c.in, c.in);
        TImage result = RunFilter(c.command, source);
        ASSERT_TRUE(result.IsValid()) << c.command;
        for (int channel = 0; channel < 3; ++channel) {
            const int out = PixelAt(result, 8, 3)[channel];
            EXPECT_EQ((out > c.in) - (out < c.in), c.direction) << c.command << " channel " << channel;
            EXPECT_EQ(out, PixelAt(result, 0, 0)[channel]) << c.command;
        }
    }
}

struct ColourCase {
    const char* command;
    uint8_t in[3];  // B, G, R
    uint8_t out[3];
};

TEST(Filters, TheProcessorsTableLookUpMatchesThePlainOneAtEveryLengthAndTouchesNothingPast)
{
    const lum::filters::TableRunner chosen = lum::filters::ChooseTableRun();
    if (chosen == lum::filters::TableRun)
        GTEST_SKIP() << "this processor has no wider table look-up than the plain one";
    std::mt19937 random(5);
    uint8_t table[256];
    for (uint8_t& entry : table)
        entry = static_cast<uint8_t>(random());
    std::vector<uint8_t> input(300);
    for (uint8_t& byte : input)
        byte = static_cast<uint8_t>(random());
    for (size_t start : { 0u, 1u, 3u }) {
        for (size_t count = 0; count + start <= input.size(); ++count) {
            std::vector<uint8_t> plain(input.size() + 8, 0xA5);
            std::vector<uint8_t> wide(plain);
            lum::filters::TableRun(input.data() + start, plain.data() + start, count, table);
            chosen(input.data() + start, wide.data() + start, count, table);
            ASSERT_EQ(plain, wide) << "from " << start << ", " << count << " bytes";
        }
    }
}

TEST(Filters, HueSaturationAndLightnessWorkInHsl)
{
    const ColourCase cases[] = {
        { "HLS  HVAL120 SVAL0 LVAL0;", { 0, 0, 255 }, { 255, 0, 0 } },   // red turned back by 120 degrees: blue
        { "HLS  HVAL-120 SVAL0 LVAL0;", { 0, 0, 255 }, { 0, 255, 0 } },  // and forward: green
        { "HLS  HVAL180 SVAL0 LVAL0;", { 40, 200, 120 }, { 200, 40, 120 } },
        { "HLS  HVAL0 SVAL-100 LVAL0;", { 40, 200, 120 }, { 120, 120, 120 } },
        { "HLS  HVAL0 SVAL0 LVAL100;", { 40, 200, 120 }, { 255, 255, 255 } },
        { "HLS  HVAL0 SVAL0 LVAL-100;", { 40, 200, 120 }, { 0, 0, 0 } },
        { "HLS  HVAL0 SVAL100 LVAL0;", { 100, 100, 150 }, { 75, 75, 175 } },
    };
    for (const ColourCase& c : cases) {
        TImage source = SolidImage(5, 2, c.in[0], c.in[1], c.in[2]);
        TImage result = RunFilter(c.command, source);
        ASSERT_TRUE(result.IsValid()) << c.command;
        for (int channel = 0; channel < 3; ++channel)
            EXPECT_NEAR(PixelAt(result, 4, 1)[channel], c.out[channel], 1) << c.command << " channel " << channel;
    }
}

TEST(Filters, SharpnessSteepensEdgesLessOnReducedCopiesAndWorksInPlace)
{
    // A vertical edge from 80 to 160 in the middle of a flat picture.
    TImage source = SolidImage(40, 10, 80, 80, 80);
    for (int y = 0; y < 10; ++y)
        for (int x = 20; x < 40; ++x)
            SetPixel(source, x, y, 160, 160, 160);

    TImage full = RunFilter("SHRP DEGREE200;", source);
    ASSERT_TRUE(full.IsValid());
    EXPECT_LT(PixelAt(full, 19, 5)[0], 80);   // undershoot before the edge
    EXPECT_GT(PixelAt(full, 20, 5)[2], 160);  // overshoot after it
    EXPECT_EQ(PixelAt(full, 5, 5)[1], 80);    // flat areas stay
    EXPECT_EQ(PixelAt(full, 35, 0)[1], 160);

    // A half-size copy is blurred over fewer of its pixels: a weaker halo.
    TImage reduced = RunFilter("SHRP DEGREE200;", source, kFull / 2);
    ASSERT_TRUE(reduced.IsValid());
    EXPECT_GT(PixelAt(reduced, 20, 5)[2], 160);
    EXPECT_LT(PixelAt(reduced, 20, 5)[2], PixelAt(full, 20, 5)[2]);

    // The same buffer as source and destination gives the same picture.
    TImage noise = NoiseImage(31, 17, 3);
    TImage apart = RunFilter("SHRP DEGREE120;", noise);
    ImageFilter* filter = Filters().FindFilter(FilterCodeOf("SHRP"));
    ASSERT_TRUE(filter->ParseParams("SHRP DEGREE120;"));
    ASSERT_NE(filter->Apply(noise.GetWidth(), noise.GetHeight(), noise.GetBits(), noise.GetBits(), kFull), 0);
    EXPECT_TRUE(SamePixels(apart, noise));
}

TEST(Filters, RedEyeChangesOnlyRedPixelsNearThePoint)
{
    // 400 x 200: the correction reaches 10 pixels from a point.
    TImage source = SolidImage(400, 200, 90, 90, 90);
    const auto patch = [&](int cx, int cy, uint8_t b, uint8_t g, uint8_t r) {
        for (int y = cy - 3; y <= cy + 3; ++y)
            for (int x = cx - 3; x <= cx + 3; ++x)
                SetPixel(source, x, y, b, g, r);
    };
    patch(200, 100, 30, 30, 220); // a red pupil at the centre
    patch(210, 100, 60, 160, 80); // green next to it
    patch(300, 100, 30, 30, 220); // red far away
    patch(200, 50, 30, 30, 220);  // red a quarter from the top

    TImage result = RunFilter("REDE NUM1 PT0.500,0.500;", source);
    ASSERT_TRUE(result.IsValid());
    EXPECT_LT(PixelAt(result, 200, 100)[2], 60);
    EXPECT_EQ(PixelAt(result, 200, 100)[1], 30);
    EXPECT_EQ(PixelAt(result, 210, 100)[2], 80);
    EXPECT_EQ(PixelAt(result, 300, 100)[2], 220);
    EXPECT_EQ(PixelAt(result, 200, 50)[2], 220);
    EXPECT_EQ(PixelAt(result, 190, 100)[2], 90);
    // Y counts from the top; two points in one command.
    TImage both = RunFilter("REDE NUM2 PT0.500,0.250 PT0.750,0.500;", source);
    ASSERT_TRUE(both.IsValid());
    EXPECT_LT(PixelAt(both, 200, 50)[2], 60);
    EXPECT_LT(PixelAt(both, 300, 100)[2], 60);
    EXPECT_EQ(PixelAt(both, 200, 100)[2], 220);
}

TEST(Filters, AutomaticCorrectionStretchesLevelsAndTakesOutACast)
{
    // A dull picture with a blue cast: grey ramp 60..190, blue raised by 40.
    TImage dull;
    dull.Create(131, 20, 24);
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 131; ++x)
            SetPixel(dull, x, y, static_cast<uint8_t>(100 + x * 100 / 130), static_cast<uint8_t>(60 + x),
                     static_cast<uint8_t>(60 + x));
    TImage result = RunFilter("AUTO;", dull);
    ASSERT_TRUE(result.IsValid());
    for (int channel = 0; channel < 3; ++channel) {
        EXPECT_LE(PixelAt(result, 0, 0)[channel], 3);
        EXPECT_GE(PixelAt(result, 130, 0)[channel], 252);
        EXPECT_NEAR(PixelAt(result, 65, 0)[channel], 128, 4); // neutral grey again
    }

    // A picture already spanning the range stays as it is.
    TImage full = NoiseImage(64, 64, 11);
    for (int x = 0; x < 64; ++x)
        for (int y : { 0, 1, 62, 63 })
            SetPixel(full, x, y, y < 2 ? 0 : 255, y < 2 ? 0 : 255, y < 2 ? 0 : 255);
    TImage same = RunFilter("AUTO;", full);
    EXPECT_TRUE(SamePixels(full, same));

    // A flat picture is not blown up into noise.
    TImage flat = SolidImage(16, 16, 120, 121, 122);
    SetPixel(flat, 3, 3, 124, 124, 124);
    TImage calm = RunFilter("AUTO;", flat);
    ASSERT_TRUE(calm.IsValid());
    EXPECT_LE(std::abs(PixelAt(calm, 3, 3)[0] - PixelAt(calm, 0, 0)[0]), 4 * 3);
}

TEST(Filters, MalformedCommandsAreRefused)
{
    TImage source = SolidImage(4, 4, 50, 50, 50);
    for (const char* command : {
             "YBAL BRIGHTNESS101 CONTRAST0;", "YBAL BRIGHTNESS CONTRAST0;", "YBAL BRIGHTNESS1 BRIGHTNESS2;",
             "YBAL LOUDNESS1;", "YBAL BRIGHTNESS1x;", "YBAL BRIGHTNESS99999999999999999999;", "YBALBRIGHTNESS",
             "GMMA GAMMA0.05;", "GMMA GAMMA5.5;", "GMMA GAMMA1,5;", "GMMA GAMMAnan;", "GMMA GAMMA1e3;", "GMMA GAMMA",
             "GMMA GAMMA-;", "GMMA GAMMA.;", "HLS  HVAL181 SVAL0 LVAL0;", "HLS  HVAL0 SVAL-101 LVAL0;",
             "SHRP DEGREE201;", "SHRP DEGREE-1;", "REDE NUM2 PT0.500,0.500;", "REDE NUM1 PT0.500,0.500 PT0.1,0.1;",
             "REDE NUM1 PT1.500,0.500;", "REDE NUM1 PT0.500;", "REDE NUM-1;", "REDE NUM99999;", "REDE NUM1 PT0.5,",
             "REDE", "AUTO X1;", "AUTO BRIGHT", }) {
        ImageFilter* filter = Filters().FindFilter(FilterCodeOf(command));
        ASSERT_NE(filter, nullptr) << command;
        const size_t length = std::strlen(command);
        auto text = std::make_unique<char[]>(length + 1);
        std::memcpy(text.get(), command, length + 1);
        EXPECT_EQ(filter->ParseParams(text.get()), nullptr) << command;
        // Nothing of the refused entry, nor of an older one, is applied.
        TImage destination;
        EXPECT_EQ(Filters().ApplyFilter(filter->GetId(), &source, &destination, kFull), 0) << command;
    }
}

TEST(Filters, EveryCutOfAGoodCommandIsReadWithinTheText)
{
    // Cut at every length, each from an exact-size copy: a parser reading past
    // the terminator shows under the sanitizers, a wrong end position here.
    for (const char* command : { "YBAL BRIGHTNESS-20 CONTRAST35;", "GMMA GAMMA1.250000;", "HLS  HVAL-30 SVAL5 LVAL9;",
                                 "SHRP DEGREE74;", "REDE NUM2 PT0.500,0.250 PT0.125,1.000;", "AUTO;" }) {
        ImageFilter* filter = Filters().FindFilter(FilterCodeOf(command));
        ASSERT_NE(filter, nullptr) << command;
        const size_t full = std::strlen(command);
        for (size_t length = 0; length <= full; ++length) {
            auto text = std::make_unique<char[]>(length + 1);
            std::memcpy(text.get(), command, length);
            text[length] = 0;
            const char* end = filter->ParseParams(text.get());
            if (end) {
                EXPECT_GT(end, text.get()) << command << " cut at " << length;
                EXPECT_LE(end, text.get() + length) << command << " cut at " << length;
            }
        }
        EXPECT_EQ(filter->ParseParams(command), command + full) << command;
    }
}

TEST(Filters, ParsingStopsAtTheEntrysEndAndIgnoresTheUsersLocale)
{
    ImageFilter* gamma = Filters().FindFilter(FilterCodeOf("GMMA"));
    const char* chain = "GMMA GAMMA2.500000;YBAL BRIGHTNESS1 CONTRAST0;";
    EXPECT_EQ(gamma->ParseParams(chain), chain + std::strlen("GMMA GAMMA2.500000;"));
    const char* last = "GMMA  GAMMA2.5";
    EXPECT_EQ(gamma->ParseParams(last), last + std::strlen(last));
    TImage source = NoiseImage(20, 5, 5);
    TImage inC = RunFilter("GMMA GAMMA2.500000;", source);

    // A locale whose decimal separator is a comma, made for this test.
    TempFolder locales;
    const std::string make = "localedef -i de_DE -f UTF-8 " + (locales.Path() / "de_DE.UTF-8").string()
        + " >/dev/null 2>&1";
    [[maybe_unused]] const int made = std::system(make.c_str());
    setenv("LOCPATH", locales.String().c_str(), 1);
    const char* german = std::setlocale(LC_NUMERIC, "de_DE.UTF-8");
    if (!german || std::strcmp(std::localeconv()->decimal_point, ",") != 0) {
        std::setlocale(LC_NUMERIC, "C");
        GTEST_SKIP() << "no German locale could be made";
    }
    TImage inGerman = RunFilter("GMMA GAMMA2.500000;", source);
    TImage commaRefused = RunFilter("GMMA GAMMA2,500000;", source);
    TImage redEye = RunFilter("REDE NUM1 PT0.500,0.500;", source);
    std::setlocale(LC_NUMERIC, "C");
    unsetenv("LOCPATH");
    ASSERT_TRUE(inGerman.IsValid());
    EXPECT_TRUE(SamePixels(inC, inGerman));
    EXPECT_FALSE(commaRefused.IsValid());
    EXPECT_TRUE(redEye.IsValid());
}

} // namespace
