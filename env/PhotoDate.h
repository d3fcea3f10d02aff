// Photo dates as C run-time times (seconds since 1970, UTC; 0 means none).
#pragma once

#include <ctime>

// The local time written in an Exif date text ("2003:07:15 10:20:30"), or 0 for
// a missing, implausible (no date, 1970-01-01, 2038 and later) or malformed text.
time_t ParseExifDateTime(const char* text);

// The photo's Exif date, else its file's creation time; 0 when the file cannot
// be opened.
time_t GetPhotoFileTime(const char* path);

// The time as the user's short date, a blank and the time without seconds (or
// the date alone) into the buffer, which is answered; an empty text when the
// time cannot be converted or the text does not fit.
char* FormatDateTimeText(time_t time, char* buffer, int size);
char* FormatDateText(time_t time, char* buffer, int size);
