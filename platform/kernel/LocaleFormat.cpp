// Locale facts and date and time formatting by pictures.

#include "kernel_locale.h"

#include "kernel_handles.h"
#include "kernel/LocaleData.h"

#include <cstring>
#include <ctime>
#include <string>
#include <vector>

using lum::kernel::FindLocale;
using lum::kernel::LocaleData;

namespace {

// Sets the thread's last error and gives back 0, so a caller can fail in one return statement. The
// 0 also serves as FALSE in the BOOL functions. It can't be mistaken for a result, because a
// successful answer counts at least the terminator.
int FormatFail(DWORD error)
{
    SetLastError(error);
    return 0;
}

// Copies text with its terminator into a caller's buffer of size characters;
// size 0 asks for the size needed.
int Answer(const std::string& text, LPSTR buffer, int size)
{
    if (size < 0 || (size > 0 && !buffer))
        return FormatFail(ERROR_INVALID_PARAMETER);
    // The terminator is counted, so an empty text needs 1 and "PM" needs 3. The size query and the
    // successful copy return this same number.
    const int needed = static_cast<int>(text.size()) + 1;
    if (size == 0)
        return needed;
    // A short buffer fails before anything is written; the text is never cut to fit.
    if (size < needed)
        return FormatFail(ERROR_INSUFFICIENT_BUFFER);
    std::memcpy(buffer, text.c_str(), static_cast<size_t>(needed));
    return needed;
}

// One piece of a picture: a run of a field letter, or literal text.
struct Piece {
    char letter { 0 }; // 0 for literal text
    int count { 0 };
    std::string text;
};

// Splits a picture into field runs and literal text. Quoted text is literal; a
// doubled quote is a quote, inside quotes or out.
std::vector<Piece> SplitPicture(const std::string& picture, const char* fieldLetters)
{
    std::vector<Piece> pieces;
    // Joins neighbouring literal text into one piece, so two literals never stand side by side.
    // DropField relies on this when it treats a single piece as the whole separator.
    auto literal = [&](const std::string& text) {
        if (pieces.empty() || pieces.back().letter != 0)
            pieces.push_back(Piece {});
        pieces.back().text += text;
    };
    size_t i = 0;
    while (i < picture.size()) {
        const char c = picture[i];
        if (c == '\'') {
            // This test must come before the quoted run below, or two quotes would open and close
            // an empty quotation instead of giving a quote mark.
            if (i + 1 < picture.size() && picture[i + 1] == '\'') {
                literal("'");
                i += 2;
                continue;
            }
            ++i;
            std::string text;
            // Reads up to the closing quote, so h'o''clock' becomes the field h and the literal
            // o'clock. With no closing quote, the rest of the picture is taken as literal text.
            while (i < picture.size()) {
                if (picture[i] == '\'') {
                    if (i + 1 < picture.size() && picture[i + 1] == '\'') {
                        text += '\'';
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                text += picture[i++];
            }
            literal(text);
            continue;
        }
        // strchr also matches the terminator of fieldLetters, so a zero character needs its own
        // test to stay literal. Field letters are case-sensitive: M is the month in a date
        // picture, m the minute in a time picture.
        if (std::strchr(fieldLetters, c) && c != 0) {
            Piece piece;
            piece.letter = c;
            while (i < picture.size() && picture[i] == c) {
                ++piece.count;
                ++i;
            }
            pieces.push_back(piece);
            continue;
        }
        literal(std::string(1, c));
        ++i;
    }
    return pieces;
}

// Pads with leading zeros up to width and never shortens: 5 at width 2 gives "05", 12 at width 1
// gives "12".
std::string Number(int value, int width)
{
    std::string text = std::to_string(value);
    while (static_cast<int>(text.size()) < width)
        text.insert(text.begin(), '0');
    return text;
}

bool IsLeapYear(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

// The month must already be 1 to 12, since it indexes the table directly. February has 29 days in
// 2000 and 2024, but 28 in 1900.
int MonthDays(int year, int month)
{
    static const int days[12] = { 31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31 };
    return month == 2 && IsLeapYear(year) ? 29 : days[month - 1];
}

// 0 Sunday .. 6 Saturday, for the proleptic Gregorian calendar.
int DayOfWeek(int year, int month, int day)
{
    static const int offsets[12] = { 0, 3, 2, 5, 0, 3, 5, 1, 4, 6, 2, 4 };
    // January and February count as part of the year before, so a leap day at the end of February
    // affects the dates after it but not those before. For 1 January 2000 the year becomes 1999,
    // and 1999 + 499 - 19 + 4 + 0 + 1 = 2484, which leaves 6, a Saturday.
    if (month < 3)
        --year;
    return (year + year / 4 - year / 100 + year / 400 + offsets[month - 1] + day) % 7;
}

// The current local time. Seconds and milliseconds come from one clock reading, so they belong to
// the same instant. tm counts years from 1900 and months from 0, hence the two corrections.
SYSTEMTIME Now()
{
    timespec now {};
    clock_gettime(CLOCK_REALTIME, &now);
    tm local {};
    localtime_r(&now.tv_sec, &local);
    SYSTEMTIME t;
    t.wYear = static_cast<WORD>(local.tm_year + 1900);
    t.wMonth = static_cast<WORD>(local.tm_mon + 1);
    t.wDay = static_cast<WORD>(local.tm_mday);
    t.wDayOfWeek = static_cast<WORD>(local.tm_wday);
    t.wHour = static_cast<WORD>(local.tm_hour);
    t.wMinute = static_cast<WORD>(local.tm_min);
    t.wSecond = static_cast<WORD>(local.tm_sec);
    t.wMilliseconds = static_cast<WORD>(now.tv_nsec / 1000000);
    return t;
}

// Expects a date that GetDateFormat has already checked, since the month and weekday index the
// name tables without a test here.
std::string FormatDate(const LocaleData& locale, const std::string& picture, const SYSTEMTIME& date)
{
    const std::vector<Piece> pieces = SplitPicture(picture, "dMyg");
    // A month name beside a day number takes the form that reads with it
    // (the genitive in some languages).
    bool hasDayNumber = false;
    // This needs a pass of its own because the day may follow the month, as in "MMMM d". Runs of
    // three or more d are weekday names and don't count as a day number.
    for (const Piece& piece : pieces)
        if (piece.letter == 'd' && piece.count <= 2)
            hasDayNumber = true;
    // The weekday is worked out from the date itself; the caller's wDayOfWeek is not read, so a
    // wrong or unset value there does no harm.
    const int weekday = DayOfWeek(date.wYear, date.wMonth, date.wDay);
    std::string out;
    for (const Piece& piece : pieces) {
        switch (piece.letter) {
        case 0:
            out += piece.text;
            break;
        case 'd':
            out += piece.count <= 2 ? Number(date.wDay, piece.count)
                : piece.count == 3  ? locale.abbrevDayNames[weekday]
                                    : locale.dayNames[weekday];
            break;
        case 'M':
            out += piece.count <= 2 ? Number(date.wMonth, piece.count)
                : piece.count == 3  ? locale.abbrevMonthNames[date.wMonth - 1]
                : hasDayNumber      ? locale.genitiveMonthNames[date.wMonth - 1]
                                    : locale.monthNames[date.wMonth - 1];
            break;
        case 'y':
            // For 2005, y gives "5", yy gives "05", and three or more give "2005".
            out += piece.count == 1 ? std::to_string(date.wYear % 100)
                : piece.count == 2  ? Number(date.wYear % 100, 2)
                                    : std::to_string(date.wYear);
            break;
        case 'g':
            // A run of g gives the era text once, whatever its length.
            out += locale.era;
            break;
        }
    }
    return out;
}

// Drops the field at index and the separator that belongs to it: the text
// before it when a field precedes, else the text after it.
void DropField(std::vector<Piece>& pieces, size_t index)
{
    // An index of at least 2 means the text before this field has another field in front of it.
    // Text at index 0 is a lead-in to the whole picture rather than a separator, so it is kept.
    const bool fieldBefore = index >= 2 && pieces[index - 1].letter == 0;
    if (fieldBefore) {
        // Dropping ss from "h:mm:ss tt" takes the second colon with it and leaves "h:mm tt".
        pieces.erase(pieces.begin() + static_cast<ptrdiff_t>(index - 1), pieces.begin() + static_cast<ptrdiff_t>(index + 1));
    } else if (index + 1 < pieces.size() && pieces[index + 1].letter == 0) {
        // With no field in front, the text after goes instead: dropping tt from "tt h:mm" leaves
        // "h:mm" without a leading space.
        pieces.erase(pieces.begin() + static_cast<ptrdiff_t>(index), pieces.begin() + static_cast<ptrdiff_t>(index + 2));
    } else {
        pieces.erase(pieces.begin() + static_cast<ptrdiff_t>(index));
    }
}

std::string FormatTime(const LocaleData& locale, const std::string& picture, DWORD flags, const SYSTEMTIME& time)
{
    std::vector<Piece> pieces = SplitPicture(picture, "hHmst");
    // Tells which fields the flags remove. Forcing the 24-hour clock also removes the marker, and
    // removing minutes removes seconds too.
    auto dropped = [&](char letter) {
        if (letter == 't')
            return (flags & (TIME_NOTIMEMARKER | TIME_FORCE24HOURFORMAT)) != 0;
        if (letter == 'm')
            return (flags & TIME_NOMINUTESORSECONDS) != 0;
        if (letter == 's')
            return (flags & (TIME_NOMINUTESORSECONDS | TIME_NOSECONDS)) != 0;
        return false;
    };
    for (size_t i = 0; i < pieces.size();) {
        if (pieces[i].letter && dropped(pieces[i].letter)) {
            DropField(pieces, i);
            // DropField may have removed the piece before i as well, so old positions no longer
            // hold and the scan starts again. With TIME_NOMINUTESORSECONDS, "h:mm:ss tt" first
            // becomes "h:ss tt", then "h tt". The loop ends because each restart follows the
            // removal of a piece.
            i = 0;
            continue;
        }
        ++i;
    }
    const bool force24 = (flags & TIME_FORCE24HOURFORMAT) != 0;
    const std::string& marker = time.wHour < 12 ? locale.am : locale.pm;
    std::string out;
    for (const Piece& piece : pieces) {
        const int width = piece.count >= 2 ? 2 : 1;
        switch (piece.letter) {
        case 0:
            out += piece.text;
            break;
        case 'h':
            // The flag turns h into a 24-hour field. Otherwise hours 0 and 12 both show as 12, and
            // 13 shows as 1.
            if (force24)
                out += Number(time.wHour, width);
            else
                out += Number(time.wHour % 12 == 0 ? 12 : time.wHour % 12, width);
            break;
        case 'H':
            out += Number(time.wHour, width);
            break;
        case 'm':
            out += Number(time.wMinute, width);
            break;
        case 's':
            out += Number(time.wSecond, width);
            break;
        case 't':
            if (piece.count == 1) {
                // The marker's first character (which may be several bytes).
                size_t length = marker.empty() ? 0 : 1;
                // Bytes of the form 10xxxxxx continue a UTF-8 character. Taking them along keeps a
                // Japanese marker's first character whole instead of cutting it after one byte.
                while (length < marker.size() && (static_cast<unsigned char>(marker[length]) & 0xC0) == 0x80)
                    ++length;
                out += marker.substr(0, length);
            } else {
                out += marker;
            }
            break;
        }
    }
    return out;
}

// Modifier bits that the functions below accept beside a format choice or an item id. They are
// masked off before the choice or item is compared.
constexpr DWORD kLocaleFlags = LOCALE_NOUSEROVERRIDE | LOCALE_USE_CP_ACP;

std::string Digit(int value) { return std::to_string(value); }

// The order of the day, month and year fields of a picture: 0 month-day-year,
// 1 day-month-year, 2 year-month-day.
std::string DateOrder(const std::string& picture)
{
    const size_t d = picture.find('d');
    const size_t m = picture.find('M');
    const size_t y = picture.find('y');
    // A field missing from the picture gives npos, which is greater than any position, so it
    // counts as coming last. "yyyy/MM/dd" gives "2", "dd/MM/yyyy" gives "1" and "M/d/yyyy" gives
    // "0".
    if (y < m && y < d)
        return "2";
    if (d < m)
        return "1";
    return "0";
}

// Puts one item's answer in text, numbers included, and returns false for an item it does not
// know. The type must arrive without modifier bits, because it is compared with bare ids.
bool LocaleText(const LocaleData& l, LCTYPE type, std::string& text)
{
    if (type >= LOCALE_SDAYNAME1 && type <= LOCALE_SDAYNAME7) {
        // Windows numbers day names from Monday but the table starts at Sunday. LOCALE_SDAYNAME1
        // therefore reads index 1, and LOCALE_SDAYNAME7 wraps round to index 0.
        text = l.dayNames[(type - LOCALE_SDAYNAME1 + 1) % 7];
        return true;
    }
    if (type >= LOCALE_SABBREVDAYNAME1 && type <= LOCALE_SABBREVDAYNAME7) {
        text = l.abbrevDayNames[(type - LOCALE_SABBREVDAYNAME1 + 1) % 7];
        return true;
    }
    if (type >= LOCALE_SMONTHNAME1 && type <= LOCALE_SMONTHNAME12) {
        text = l.monthNames[type - LOCALE_SMONTHNAME1];
        return true;
    }
    if (type >= LOCALE_SABBREVMONTHNAME1 && type <= LOCALE_SABBREVMONTHNAME12) {
        text = l.abbrevMonthNames[type - LOCALE_SABBREVMONTHNAME1];
        return true;
    }
    char hex[8];
    switch (type) {
    case LOCALE_ILANGUAGE:
        // This item is hexadecimal text, unlike the other numbers: 1033 gives "0409".
        // GetLocaleInfo has to parse it back in base 16.
        std::snprintf(hex, sizeof hex, "%04x", static_cast<unsigned>(LANGIDFROMLCID(l.lcid)));
        text = hex;
        return true;
    case LOCALE_SLANGUAGE:
        text = l.englishLanguage + " (" + l.englishCountry + ")";
        return true;
    case LOCALE_SENGLANGUAGE: text = l.englishLanguage; return true;
    case LOCALE_SENGCOUNTRY: text = l.englishCountry; return true;
    case LOCALE_SISO639LANGNAME: text = l.iso639; return true;
    case LOCALE_SISO3166CTRYNAME: text = l.iso3166; return true;
    case LOCALE_SNAME: text = l.name; return true;
    case LOCALE_IDEFAULTCODEPAGE: text = std::to_string(l.oemCodePage); return true;
    case LOCALE_IDEFAULTANSICODEPAGE: text = std::to_string(l.ansiCodePage); return true;
    case LOCALE_IDEFAULTMACCODEPAGE: text = std::to_string(l.macCodePage); return true;
    case LOCALE_SLIST: text = l.list; return true;
    case LOCALE_IMEASURE: text = l.iso3166 == "US" ? "1" : "0"; return true;
    case LOCALE_SDECIMAL: text = l.decimal; return true;
    case LOCALE_STHOUSAND: text = l.thousand; return true;
    case LOCALE_SGROUPING: text = l.grouping; return true;
    case LOCALE_IDIGITS: text = "2"; return true;
    case LOCALE_ILZERO: text = "1"; return true;
    case LOCALE_SPOSITIVESIGN: text = ""; return true;
    case LOCALE_SNEGATIVESIGN: text = "-"; return true;
    case LOCALE_SDATE: text = l.dateSeparator; return true;
    case LOCALE_STIME: text = l.timeSeparator; return true;
    case LOCALE_SSHORTDATE: text = l.shortDate; return true;
    case LOCALE_SLONGDATE: text = l.longDate; return true;
    case LOCALE_SYEARMONTH: text = l.yearMonth; return true;
    case LOCALE_STIMEFORMAT: text = l.timeFormat; return true;
    case LOCALE_SSHORTTIME: text = l.shortTime; return true;
    case LOCALE_IDATE: text = DateOrder(l.shortDate); return true;
    case LOCALE_ILDATE: text = DateOrder(l.longDate); return true;
    case LOCALE_ITIME: text = l.timeFormat.find('H') != std::string::npos ? "1" : "0"; return true;
    case LOCALE_ICENTURY: text = l.shortDate.find("yyyy") != std::string::npos ? "1" : "0"; return true;
    case LOCALE_IDAYLZERO: text = l.shortDate.find("dd") != std::string::npos ? "1" : "0"; return true;
    case LOCALE_IMONLZERO: text = l.shortDate.find("MM") != std::string::npos ? "1" : "0"; return true;
    case LOCALE_ITLZERO:
        text = l.timeFormat.find("HH") != std::string::npos || l.timeFormat.find("hh") != std::string::npos ? "1" : "0";
        return true;
    case LOCALE_ITIMEMARKPOSN:
        // A picture without a marker gives npos for t, which is never less than the hour's
        // position, so the answer is "0". "tt h:mm:ss" gives "1".
        text = l.timeFormat.find('t') < l.timeFormat.find_first_of("hH") ? "1" : "0";
        return true;
    case LOCALE_S1159: text = l.am; return true;
    case LOCALE_S2359: text = l.pm; return true;
    case LOCALE_ICALENDARTYPE: text = "1"; return true;
    case LOCALE_IFIRSTDAYOFWEEK: text = Digit(l.firstDayOfWeek); return true;
    case LOCALE_IFIRSTWEEKOFYEAR: text = "0"; return true;
    // The Gregorian calendar has no thirteenth month, so the request succeeds with an empty text
    // rather than failing.
    case LOCALE_SMONTHNAME13:
    case LOCALE_SABBREVMONTHNAME13: text = ""; return true;
    default: return false;
    }
}

// The items that may be asked for with LOCALE_RETURN_NUMBER. LocaleText must answer each one with
// digits, since GetLocaleInfo passes the text to std::stoul, which throws when it finds no number.
bool IsNumberItem(LCTYPE type)
{
    switch (type) {
    case LOCALE_ILANGUAGE: case LOCALE_IDEFAULTCODEPAGE: case LOCALE_IDEFAULTANSICODEPAGE:
    case LOCALE_IDEFAULTMACCODEPAGE: case LOCALE_IMEASURE: case LOCALE_IDIGITS: case LOCALE_ILZERO:
    case LOCALE_IDATE: case LOCALE_ILDATE: case LOCALE_ITIME: case LOCALE_ICENTURY: case LOCALE_IDAYLZERO:
    case LOCALE_IMONLZERO: case LOCALE_ITLZERO: case LOCALE_ITIMEMARKPOSN: case LOCALE_ICALENDARTYPE:
    case LOCALE_IFIRSTDAYOFWEEK: case LOCALE_IFIRSTWEEKOFYEAR:
        return true;
    default:
        return false;
    }
}

} // namespace

LCID GetUserDefaultLCID() { return lum::kernel::LcidFromEnvironment(); }
LCID GetSystemDefaultLCID() { return lum::kernel::LcidFromEnvironment(); }
LANGID GetUserDefaultLangID() { return LANGIDFROMLCID(GetUserDefaultLCID()); }
LANGID GetSystemDefaultLangID() { return LANGIDFROMLCID(GetSystemDefaultLCID()); }

// UTF-8 whatever the locale. The locale's own ANSI code page is a separate fact, answered by
// GetLocaleInfo for LOCALE_IDEFAULTANSICODEPAGE.
UINT GetACP() { return CP_UTF8; }

UINT GetOEMCP()
{
    const LocaleData* locale = FindLocale(LOCALE_USER_DEFAULT);
    return locale ? locale->oemCodePage : 437;
}

int GetLocaleInfo(LCID lcid, LCTYPE type, LPSTR data, int size)
{
    const LocaleData* locale = FindLocale(lcid);
    if (!locale)
        return FormatFail(ERROR_INVALID_PARAMETER);
    const bool number = (type & LOCALE_RETURN_NUMBER) != 0;
    const LCTYPE item = type & ~(kLocaleFlags | LOCALE_RETURN_NUMBER);
    std::string text;
    if (!LocaleText(*locale, item, text) || (number && !IsNumberItem(item)))
        return FormatFail(ERROR_INVALID_FLAGS);
    if (!number)
        return Answer(text, data, size);
    // Read as decimal, the language id "0409" would become 409 instead of 1033.
    const DWORD value = item == LOCALE_ILANGUAGE ? static_cast<DWORD>(std::stoul(text, nullptr, 16))
                                                 : static_cast<DWORD>(std::stoul(text));
    constexpr int needed = static_cast<int>(sizeof(DWORD));
    if (size == 0)
        return needed;
    if (size < needed || !data)
        return FormatFail(size < needed ? ERROR_INSUFFICIENT_BUFFER : ERROR_INVALID_PARAMETER);
    // data is a char buffer that may not be aligned for a DWORD, so the value is copied as bytes.
    std::memcpy(data, &value, sizeof value);
    return needed;
}

int GetDateFormat(LCID lcid, DWORD flags, const SYSTEMTIME* date, LPCSTR picture, LPSTR buffer, int size)
{
    const LocaleData* locale = FindLocale(lcid);
    if (!locale || size < 0 || (size > 0 && !buffer))
        return FormatFail(ERROR_INVALID_PARAMETER);
    constexpr DWORD kChoices = DATE_SHORTDATE | DATE_LONGDATE | DATE_YEARMONTH;
    constexpr DWORD kKnown = kChoices | DATE_USE_ALT_CALENDAR | DATE_LTRREADING | DATE_RTLREADING | DATE_AUTOLAYOUT
        | kLocaleFlags;
    const DWORD choice = flags & kChoices;
    // choice & (choice - 1) is nonzero when more than one format bit is set; with no bit set it is
    // 0, which passes. A caller's own picture can't be combined with a format choice or
    // LOCALE_NOUSEROVERRIDE, as both concern the locale's pictures.
    if ((flags & ~kKnown) || (choice & (choice - 1)) || (picture && (choice || (flags & LOCALE_NOUSEROVERRIDE))))
        return FormatFail(ERROR_INVALID_FLAGS);

    const SYSTEMTIME when = date ? *date : Now();
    // The month is tested before MonthDays uses it as an index, so the order of these conditions
    // matters. 29 February passes in 2024 and fails in 2023.
    if (when.wYear < 1601 || when.wYear > 30827 || when.wMonth < 1 || when.wMonth > 12 || when.wDay < 1
        || when.wDay > MonthDays(when.wYear, when.wMonth))
        return FormatFail(ERROR_INVALID_PARAMETER);

    std::string chosen;
    if (picture)
        chosen = picture;
    else if (choice == DATE_LONGDATE)
        chosen = locale->longDate;
    else if (choice == DATE_YEARMONTH)
        chosen = locale->yearMonth;
    else
        chosen = locale->shortDate;
    return Answer(FormatDate(*locale, chosen, when), buffer, size);
}

int GetTimeFormat(LCID lcid, DWORD flags, const SYSTEMTIME* time, LPCSTR picture, LPSTR buffer, int size)
{
    const LocaleData* locale = FindLocale(lcid);
    if (!locale || size < 0 || (size > 0 && !buffer))
        return FormatFail(ERROR_INVALID_PARAMETER);
    constexpr DWORD kKnown = TIME_NOMINUTESORSECONDS | TIME_NOSECONDS | TIME_NOTIMEMARKER | TIME_FORCE24HOURFORMAT
        | kLocaleFlags;
    if ((flags & ~kKnown) || (picture && (flags & LOCALE_NOUSEROVERRIDE)))
        return FormatFail(ERROR_INVALID_FLAGS);
    const SYSTEMTIME when = time ? *time : Now();
    // The fields are unsigned WORDs, so upper limits are enough. The date part is not checked,
    // because time pictures don't use it.
    if (when.wHour > 23 || when.wMinute > 59 || when.wSecond > 59 || when.wMilliseconds > 999)
        return FormatFail(ERROR_INVALID_PARAMETER);
    return Answer(FormatTime(*locale, picture ? std::string(picture) : locale->timeFormat, flags, when), buffer, size);
}

BOOL EnumDateFormats(DATEFMT_ENUMPROC callback, LCID lcid, DWORD flags)
{
    const LocaleData* locale = FindLocale(lcid);
    if (!callback || !locale)
        return FormatFail(ERROR_INVALID_PARAMETER);
    const DWORD choice = flags & ~kLocaleFlags;
    // Exactly one format must be chosen: no choice, or two combined, matches none of the cases and
    // is refused below.
    const std::vector<std::string>* list = choice == DATE_SHORTDATE ? &locale->shortDates
        : choice == DATE_LONGDATE                                 ? &locale->longDates
        : choice == DATE_YEARMONTH                                ? &locale->yearMonths
                                                                  : nullptr;
    if (!list)
        return FormatFail(ERROR_INVALID_FLAGS);
    // The callback takes a writable pointer, so it gets a copy and can't alter the locale's shared
    // tables. That copy lasts for one call, so a callback that keeps the text must copy it.
    // Returning zero ends the enumeration early, which still counts as success.
    for (std::string picture : *list)
        if (!callback(picture.data()))
            break;
    return TRUE;
}

BOOL EnumTimeFormats(TIMEFMT_ENUMPROC callback, LCID lcid, DWORD flags)
{
    const LocaleData* locale = FindLocale(lcid);
    if (!callback || !locale)
        return FormatFail(ERROR_INVALID_PARAMETER);
    const DWORD choice = flags & ~kLocaleFlags;
    // Zero asks for the full time pictures and TIME_NOSECONDS for the short ones; other flags that
    // GetTimeFormat accepts, such as TIME_FORCE24HOURFORMAT, are refused here.
    if (choice != 0 && choice != TIME_NOSECONDS)
        return FormatFail(ERROR_INVALID_FLAGS);
    for (std::string picture : choice == TIME_NOSECONDS ? locale->shortTimes : locale->times)
        if (!callback(picture.data()))
            break;
    return TRUE;
}
