// The user's date and time layout for rule display texts: the short date and
// time pictures that match the locale's defaults, split into ordered parts,
// and the locale's month and weekday names. Read once, on first use.
#pragma once

#include "calendar/PictureParts.h"
#include "veve.h"
#include "wintypes.h"

class LocaleDateFormats {
public:
    // The user's default locale.
    static const LocaleDateFormats& Get();
    // Any locale; tests use English and Japanese.
    explicit LocaleDateFormats(LCID locale);
    LocaleDateFormats(const LocaleDateFormats&) = delete;
    LocaleDateFormats& operator=(const LocaleDateFormats&) = delete;

    const XtsString& GetDatePicture() const { return m_datePicture; }
    const XtsString& GetTimePicture() const { return m_timePicture; }
    const PicturePartList& GetDateParts() const { return m_dateParts; }
    const PicturePartList& GetTimeParts() const { return m_timeParts; }
    const XtsStringList& GetDateFormats() const { return m_dateFormats; }
    const XtsStringList& GetTimeFormats() const { return m_timeFormats; }

    // month 1 to 12; empty outside.
    const XtsString& MonthName(int month, bool full) const;
    // weekday 0 (Sunday) to 6; empty outside.
    const XtsString& WeekdayName(int weekday, bool full) const;

private:
    XtsStringList m_dateFormats;
    XtsStringList m_timeFormats;
    XtsString m_datePicture;
    XtsString m_timePicture;
    PicturePartList m_dateParts;
    PicturePartList m_timeParts;
    XtsString m_months[24]; // 12 abbreviated, then 12 full
    XtsString m_weekdays[14]; // 7 abbreviated from Sunday, then 7 full
};
