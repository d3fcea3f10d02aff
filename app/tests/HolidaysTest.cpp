// The installation's holiday rules (the national holidays of Japan) read by
// the holiday calendar as the program reads them.
#include "calendar/HolidayCalendar.h"
#include "calendar/SubstituteHolidays.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Looks up single dates in a HolidayCalendar built from the installed rule file and compares the
// holiday's name with a table. The helper turns a date into the name of its first rule, or into an
// empty string, so holidays and ordinary days go through the same comparison. The substitute mode
// is set outside the calendar object, so the test switches it off first and sets it to follow the
// locale at the end.
std::string HolidayOn(HolidayCalendar& calendar, int year, int month, int day)
{
    RuleList* rules = calendar.GetRulesForDate(year, month, day);
    // A null list and an empty one both count as no holiday.
    if (!rules || rules->GetCount() == 0)
        return std::string();
    return rules->Items().front()->GetName().GetText();
}

TEST(InstallationHolidays, NameTheNationalHolidaysOfRecentAndEarlierYears)
{
    // With substitutes off, a day is named by the rules of the file alone and not because a nearby
    // holiday fell on a Sunday.
    SetSubstituteHolidayMode(SUBSTITUTE_OFF);
    HolidayCalendar calendar(LUM_SOURCE_DIR "/app/install/holidays.txt", LUM_SOURCE_DIR "/app/install/no-user-file.txt");
    struct Case {
        int year, month, day;
        const char* name; // empty: no holiday
    };
    // Rows come in groups that check both sides of a rule change. 15 January is Coming of Age Day
    // in 1990 but nothing in 2024, when the day falls on the 8th; 20 July 2020 is a third Monday
    // yet empty, as Marine Day was on the 23rd that year.
    const Case cases[] = {
        { 2024, 1, 1, "New Year's Day" },
        { 2024, 1, 8, "Coming of Age Day" },
        { 2024, 1, 15, "" },
        { 1990, 1, 15, "Coming of Age Day" },
        { 2024, 2, 11, "National Foundation Day" },
        { 2024, 2, 23, "Emperor's Birthday" },
        { 2018, 12, 23, "Emperor's Birthday" },
        { 2019, 12, 23, "" },
        { 2024, 3, 20, "Vernal Equinox Day" },
        { 2024, 4, 29, "Showa Day" },
        { 2000, 4, 29, "Greenery Day" },
        { 2019, 5, 1, "Enthronement Day" },
        { 2024, 5, 3, "Constitution Memorial Day" },
        { 2024, 5, 4, "Greenery Day" },
        { 2024, 5, 5, "Children's Day" },
        { 2024, 7, 15, "Marine Day" },
        { 2020, 7, 20, "" },
        { 2020, 7, 23, "Marine Day" },
        { 2020, 7, 24, "Sports Day" },
        { 2024, 8, 11, "Mountain Day" },
        { 2021, 8, 8, "Mountain Day" },
        { 2021, 8, 11, "" },
        { 2024, 9, 16, "Respect for the Aged Day" },
        { 2024, 9, 22, "Autumnal Equinox Day" },
        { 2024, 10, 14, "Sports Day" },
        { 2021, 10, 11, "" },
        { 1995, 10, 10, "Health and Sports Day" },
        { 2024, 11, 3, "Culture Day" },
        { 2024, 11, 23, "Labour Thanksgiving Day" },
        { 2024, 6, 12, "" },
    };
    // EXPECT_EQ lets the loop go on after a mismatch, so the mode is still set back below.
    for (const Case& c : cases)
        EXPECT_EQ(HolidayOn(calendar, c.year, c.month, c.day), c.name) << c.year << "/" << c.month << "/" << c.day;
    SetSubstituteHolidayMode(SUBSTITUTE_FROM_LOCALE);
}

} // namespace
