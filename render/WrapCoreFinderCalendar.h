// A calendar location ("CAL://year/month/day", month and day optional): it
// lists nothing itself; the calendar view reads the period and asks the photo
// library for it.
#pragma once

#include "render/WrapCoreFinder.h"

class WrapCoreFinderCalendar : public WrapCoreFinder {
public:
    // Null leaves everything empty. A missing or non-numeric part is 0.
    explicit WrapCoreFinderCalendar(const char* uri);

    int StartToFind(HWND, DataCacheManager*) override { return 0; }
    BOOL IsRemote() override { return FALSE; }
    BOOL CanAcceptDrop() override { return FALSE; }
    int GetFinderType() override { return FinderType::Calendar; }

    int GetYear() const { return m_year; }
    int GetMonth() const { return m_month; }
    int GetDay() const { return m_day; }

    // The period for the user: the long date of a day, the year and month of
    // a month, string 10200 with the year for a whole year.
    static std::string PeriodName(int year, int month, int day);

private:
    int m_year { 0 };
    int m_month { 0 };
    int m_day { 0 };
};
