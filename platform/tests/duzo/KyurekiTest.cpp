// Lunar dates and six-day cycle names against dates of the traditional
// calendar known from printed almanacs.
#include "duzo_kyureki.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(KyurekiTest, LunarDatesOfKnownDays)
{
    const struct {
        const char* name;
        int y, m, d;
        int lunarMonth, lunarDay, leap;
    } cases[] = {
        { "new year 2000", 2000, 2, 5, 1, 1, 0 },
        { "new year 2023", 2023, 1, 22, 1, 1, 0 },
        { "second month 2023", 2023, 2, 20, 2, 1, 0 },
        { "leap second month 2023", 2023, 3, 22, 2, 1, 1 },
        { "third month 2023", 2023, 4, 20, 3, 1, 0 },
        { "new year's day 2024", 2024, 1, 1, 11, 20, 0 },
        { "new year 2024", 2024, 2, 10, 1, 1, 0 },
        { "new year 2025", 2025, 1, 29, 1, 1, 0 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The leap flag starts at -1, neither of its two expected values, so a call that left it
        // unset fails even for an ordinary month.
        int month = 0, day = 0, leap = -1;
        ASSERT_TRUE(TKyureki::GetLunarDate(c.y, c.m, c.d, &month, &day, &leap));
        EXPECT_EQ(month, c.lunarMonth);
        EXPECT_EQ(day, c.lunarDay);
        EXPECT_EQ(leap, c.leap);
    }
}

TEST(KyurekiTest, SixDayCycleNames)
{
    // By the traditional rule the name follows lunar month plus day, modulo 6: 10 February 2024 is
    // 1/1, sum 2, and 1 January 2024 is 11/20, sum 31, remainder 1.
    EXPECT_STREQ(TKyureki::GetRokuyouString(TKyureki::GetRokuyou(2024, 2, 10)), "先勝");
    EXPECT_STREQ(TKyureki::GetRokuyouString(TKyureki::GetRokuyou(2024, 2, 11)), "友引");
    EXPECT_STREQ(TKyureki::GetRokuyouString(TKyureki::GetRokuyou(2024, 1, 1)), "赤口");
    EXPECT_EQ(TKyureki::GetRokuyou(2023, 3, 22), TKyureki::GetRokuyou(2023, 2, 20)) << "a leap month counts as its number";
    // The cycle runs on by one a day within a month.
    for (int d = 11; d < 18; ++d)
        EXPECT_EQ(TKyureki::GetRokuyou(2024, 2, d), (TKyureki::GetRokuyou(2024, 2, 10) + d - 10) % 6);
    // -1 lies outside the cycle's 0 to 5, so a date without an answer cannot pass for a name.
    EXPECT_EQ(TKyureki::GetRokuyou(1850, 1, 1), -1);
    // The first number past the cycle gives an empty string rather than null, which EXPECT_STREQ
    // would tell apart.
    EXPECT_STREQ(TKyureki::GetRokuyouString(6), "");
}

} // namespace
