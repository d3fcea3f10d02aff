// Locales and code pages: the user's locale (taken from the environment's
// LC_ALL, LC_TIME or LANG), locale facts, date and time formatting with
// pictures, collation, and conversion between multibyte and UTF-16 text.
// Multibyte ("ANSI") text is UTF-8; see platform/README.md, "Locale".
#pragma once

#include "wintypes.h"
#include "winerror.h"

using LCTYPE = DWORD;
using CALTYPE = DWORD;
using LPCH = char*;

// Locale identifiers: a language id (primary language in the low 10 bits,
// sublanguage in the high 6) and a sort id above it.
#define MAKELANGID(p, s) (static_cast<WORD>((static_cast<WORD>(s) << 10) | static_cast<WORD>(p)))
#define PRIMARYLANGID(lgid) (static_cast<WORD>(lgid) & 0x3ff)
#define SUBLANGID(lgid) (static_cast<WORD>(lgid) >> 10)
#define MAKELCID(lgid, srtid) (static_cast<DWORD>((static_cast<DWORD>(static_cast<WORD>(srtid)) << 16) | static_cast<DWORD>(static_cast<WORD>(lgid))))
#define LANGIDFROMLCID(lcid) (static_cast<WORD>(lcid))

#define LANG_NEUTRAL 0x00
#define LANG_INVARIANT 0x7f
#define LANG_ENGLISH 0x09
#define LANG_JAPANESE 0x11
#define SUBLANG_NEUTRAL 0x00
#define SUBLANG_DEFAULT 0x01
#define SUBLANG_SYS_DEFAULT 0x02
#define SUBLANG_ENGLISH_US 0x01
#define SUBLANG_JAPANESE_JAPAN 0x01
#define SORT_DEFAULT 0x0

#define LOCALE_NEUTRAL 0x0000
#define LOCALE_INVARIANT 0x007f
#define LOCALE_USER_DEFAULT 0x0400
#define LOCALE_SYSTEM_DEFAULT 0x0800

LCID GetUserDefaultLCID();
LCID GetSystemDefaultLCID();
LANGID GetUserDefaultLangID();
LANGID GetSystemDefaultLangID();

// Flags that may accompany an LCTYPE or the formatting flags.
#define LOCALE_NOUSEROVERRIDE 0x80000000
#define LOCALE_USE_CP_ACP 0x40000000
#define LOCALE_RETURN_NUMBER 0x20000000

// Locale items (GetLocaleInfo).
#define LOCALE_ILANGUAGE 0x0001
#define LOCALE_SLANGUAGE 0x0002
#define LOCALE_SABBREVLANGNAME 0x0003
#define LOCALE_SNATIVELANGNAME 0x0004
#define LOCALE_ICOUNTRY 0x0005
#define LOCALE_SCOUNTRY 0x0006
#define LOCALE_SABBREVCTRYNAME 0x0007
#define LOCALE_SNATIVECTRYNAME 0x0008
#define LOCALE_IDEFAULTLANGUAGE 0x0009
#define LOCALE_IDEFAULTCOUNTRY 0x000A
#define LOCALE_IDEFAULTCODEPAGE 0x000B
#define LOCALE_SLIST 0x000C
#define LOCALE_IMEASURE 0x000D
#define LOCALE_SDECIMAL 0x000E
#define LOCALE_STHOUSAND 0x000F
#define LOCALE_SGROUPING 0x0010
#define LOCALE_IDIGITS 0x0011
#define LOCALE_ILZERO 0x0012
#define LOCALE_SNATIVEDIGITS 0x0013
#define LOCALE_SDATE 0x001D
#define LOCALE_STIME 0x001E
#define LOCALE_SSHORTDATE 0x001F
#define LOCALE_SLONGDATE 0x0020
#define LOCALE_IDATE 0x0021
#define LOCALE_ILDATE 0x0022
#define LOCALE_ITIME 0x0023
#define LOCALE_ICENTURY 0x0024
#define LOCALE_ITLZERO 0x0025
#define LOCALE_IDAYLZERO 0x0026
#define LOCALE_IMONLZERO 0x0027
#define LOCALE_S1159 0x0028
#define LOCALE_S2359 0x0029
#define LOCALE_SDAYNAME1 0x002A // Monday; SDAYNAME7 (0x0030) is Sunday
#define LOCALE_SDAYNAME2 0x002B
#define LOCALE_SDAYNAME3 0x002C
#define LOCALE_SDAYNAME4 0x002D
#define LOCALE_SDAYNAME5 0x002E
#define LOCALE_SDAYNAME6 0x002F
#define LOCALE_SDAYNAME7 0x0030
#define LOCALE_SABBREVDAYNAME1 0x0031
#define LOCALE_SABBREVDAYNAME2 0x0032
#define LOCALE_SABBREVDAYNAME3 0x0033
#define LOCALE_SABBREVDAYNAME4 0x0034
#define LOCALE_SABBREVDAYNAME5 0x0035
#define LOCALE_SABBREVDAYNAME6 0x0036
#define LOCALE_SABBREVDAYNAME7 0x0037
#define LOCALE_SMONTHNAME1 0x0038
#define LOCALE_SMONTHNAME2 0x0039
#define LOCALE_SMONTHNAME3 0x003A
#define LOCALE_SMONTHNAME4 0x003B
#define LOCALE_SMONTHNAME5 0x003C
#define LOCALE_SMONTHNAME6 0x003D
#define LOCALE_SMONTHNAME7 0x003E
#define LOCALE_SMONTHNAME8 0x003F
#define LOCALE_SMONTHNAME9 0x0040
#define LOCALE_SMONTHNAME10 0x0041
#define LOCALE_SMONTHNAME11 0x0042
#define LOCALE_SMONTHNAME12 0x0043
#define LOCALE_SMONTHNAME13 0x100E
#define LOCALE_SABBREVMONTHNAME1 0x0044
#define LOCALE_SABBREVMONTHNAME2 0x0045
#define LOCALE_SABBREVMONTHNAME3 0x0046
#define LOCALE_SABBREVMONTHNAME4 0x0047
#define LOCALE_SABBREVMONTHNAME5 0x0048
#define LOCALE_SABBREVMONTHNAME6 0x0049
#define LOCALE_SABBREVMONTHNAME7 0x004A
#define LOCALE_SABBREVMONTHNAME8 0x004B
#define LOCALE_SABBREVMONTHNAME9 0x004C
#define LOCALE_SABBREVMONTHNAME10 0x004D
#define LOCALE_SABBREVMONTHNAME11 0x004E
#define LOCALE_SABBREVMONTHNAME12 0x004F
#define LOCALE_SABBREVMONTHNAME13 0x100F
#define LOCALE_SPOSITIVESIGN 0x0050
#define LOCALE_SNEGATIVESIGN 0x0051
#define LOCALE_SISO639LANGNAME 0x0059
#define LOCALE_SISO3166CTRYNAME 0x005A
#define LOCALE_SNAME 0x005C
#define LOCALE_SSHORTTIME 0x0079
#define LOCALE_SENGLANGUAGE 0x1001
#define LOCALE_SENGCOUNTRY 0x1002
#define LOCALE_STIMEFORMAT 0x1003
#define LOCALE_IDEFAULTANSICODEPAGE 0x1004
#define LOCALE_ITIMEMARKPOSN 0x1005
#define LOCALE_SYEARMONTH 0x1006
#define LOCALE_ICALENDARTYPE 0x1009
#define LOCALE_IFIRSTDAYOFWEEK 0x100C // 0 Monday .. 6 Sunday
#define LOCALE_IFIRSTWEEKOFYEAR 0x100D
#define LOCALE_IDEFAULTMACCODEPAGE 0x1011

// Answers the item's text and its length with the terminator (the size needed
// when size is 0); with LOCALE_RETURN_NUMBER, a DWORD in the buffer and
// sizeof(DWORD). 0 on failure (ERROR_INSUFFICIENT_BUFFER, ERROR_INVALID_FLAGS,
// ERROR_INVALID_PARAMETER for an unknown locale).
int GetLocaleInfo(LCID locale, LCTYPE type, LPSTR data, int size);
inline int GetLocaleInfoA(LCID locale, LCTYPE type, LPSTR data, int size) { return GetLocaleInfo(locale, type, data, size); }

// Date formatting flags.
#define DATE_SHORTDATE 0x00000001
#define DATE_LONGDATE 0x00000002
#define DATE_USE_ALT_CALENDAR 0x00000004
#define DATE_YEARMONTH 0x00000008
#define DATE_LTRREADING 0x00000010
#define DATE_RTLREADING 0x00000020
#define DATE_AUTOLAYOUT 0x00000040

// Time formatting flags.
#define TIME_NOMINUTESORSECONDS 0x00000001
#define TIME_NOSECONDS 0x00000002
#define TIME_NOTIMEMARKER 0x00000004
#define TIME_FORCE24HOURFORMAT 0x00000008

// Formats a date (the local date when date is null; its day of the week is
// worked out, not read) by the picture, or by the locale's format the flags
// choose (the short date without either). Pictures: d dd ddd dddd, M MM MMM
// MMMM, y yy yyyy, g gg (era), 'quoted text', '' for a quote. Answers the
// length with the terminator (the size needed when size is 0), 0 on failure.
int GetDateFormat(LCID locale, DWORD flags, const SYSTEMTIME* date, LPCSTR picture, LPSTR buffer, int size);
inline int GetDateFormatA(LCID locale, DWORD flags, const SYSTEMTIME* date, LPCSTR picture, LPSTR buffer, int size)
{
    return GetDateFormat(locale, flags, date, picture, buffer, size);
}
// Pictures: h hh (12-hour), H HH, m mm, s ss, t tt (time marker), quotes.
int GetTimeFormat(LCID locale, DWORD flags, const SYSTEMTIME* time, LPCSTR picture, LPSTR buffer, int size);
inline int GetTimeFormatA(LCID locale, DWORD flags, const SYSTEMTIME* time, LPCSTR picture, LPSTR buffer, int size)
{
    return GetTimeFormat(locale, flags, time, picture, buffer, size);
}

// The locale's pictures, its default first; the callback answers FALSE to stop.
using DATEFMT_ENUMPROC = BOOL (*)(LPSTR picture);
using TIMEFMT_ENUMPROC = BOOL (*)(LPSTR picture);
BOOL EnumDateFormats(DATEFMT_ENUMPROC callback, LCID locale, DWORD flags); // DATE_SHORTDATE, DATE_LONGDATE, DATE_YEARMONTH
BOOL EnumTimeFormats(TIMEFMT_ENUMPROC callback, LCID locale, DWORD flags); // 0, or TIME_NOSECONDS for short times

// Collation.
#define NORM_IGNORECASE 0x00000001
#define NORM_IGNORENONSPACE 0x00000002
#define NORM_IGNORESYMBOLS 0x00000004
#define NORM_IGNOREKANATYPE 0x00010000
#define NORM_IGNOREWIDTH 0x00020000
#define LINGUISTIC_IGNORECASE 0x00000010
#define SORT_STRINGSORT 0x00001000
#define SORT_DIGITSASNUMBERS 0x00000008
#define CSTR_LESS_THAN 1
#define CSTR_EQUAL 2
#define CSTR_GREATER_THAN 3

// Compares two strings (length -1: up to their terminator) by the locale's
// collation. Answers CSTR_LESS_THAN, CSTR_EQUAL or CSTR_GREATER_THAN, 0 on failure.
int CompareString(LCID locale, DWORD flags, LPCSTR string1, int length1, LPCSTR string2, int length2);
inline int CompareStringA(LCID locale, DWORD flags, LPCSTR string1, int length1, LPCSTR string2, int length2)
{
    return CompareString(locale, flags, string1, length1, string2, length2);
}
// The C run time's byte-wise comparisons: ASCII letters compare without regard
// to case, every other byte by its value (so UTF-8 text orders by code point).
int _stricmp(const char* string1, const char* string2);
int _mbsicmp(const unsigned char* string1, const unsigned char* string2);
int _mbscmp(const unsigned char* string1, const unsigned char* string2);
inline int _mbsicmp(const char* string1, const char* string2)
{
    return _mbsicmp(reinterpret_cast<const unsigned char*>(string1), reinterpret_cast<const unsigned char*>(string2));
}
inline int _mbscmp(const char* string1, const char* string2)
{
    return _mbscmp(reinterpret_cast<const unsigned char*>(string1), reinterpret_cast<const unsigned char*>(string2));
}

// Code pages. The ANSI, OEM and thread code pages of every conversion are
// UTF-8; GetACP answers CP_UTF8, GetOEMCP the user locale's OEM code page
// (932 for Japanese, 437 for English).
#define CP_ACP 0
#define CP_OEMCP 1
#define CP_MACCP 2
#define CP_THREAD_ACP 3
#define CP_UTF8 65001

#define MB_PRECOMPOSED 0x00000001
#define MB_COMPOSITE 0x00000002
#define MB_USEGLYPHCHARS 0x00000004
#define MB_ERR_INVALID_CHARS 0x00000008
#define WC_DEFAULTCHAR 0x00000040
#define WC_ERR_INVALID_CHARS 0x00000080
#define WC_COMPOSITECHECK 0x00000200
#define WC_NO_BEST_FIT_CHARS 0x00000400

UINT GetACP();
UINT GetOEMCP();

// Length -1: up to and with the terminator. Answers the number of units
// written (the number needed when the output size is 0), 0 on failure.
// Invalid input becomes U+FFFD (EF BF BD), or fails with
// ERROR_NO_UNICODE_TRANSLATION under MB_ERR_INVALID_CHARS / WC_ERR_INVALID_CHARS.
int MultiByteToWideChar(UINT codePage, DWORD flags, LPCSTR input, int inputLength, LPWSTR output, int outputSize);
int WideCharToMultiByte(UINT codePage, DWORD flags, LPCWSTR input, int inputLength, LPSTR output, int outputSize,
                        LPCSTR defaultChar, LPBOOL usedDefaultChar);

// Lead bytes of a double-byte code page: none in UTF-8; the Shift-JIS ranges for 932.
BOOL IsDBCSLeadByte(BYTE byte);
BOOL IsDBCSLeadByteEx(UINT codePage, BYTE byte);

// Character stepping over UTF-8 text: CharNext stays on the terminator,
// CharPrev stays on start.
LPSTR CharNext(LPCSTR current);
LPSTR CharPrev(LPCSTR start, LPCSTR current);
inline LPSTR CharNextA(LPCSTR current) { return CharNext(current); }
inline LPSTR CharPrevA(LPCSTR start, LPCSTR current) { return CharPrev(start, current); }
// Converts a string in place, or, when the pointer's value is below 0x10000, the
// single character it holds (answered in the same form). A character whose
// other case takes a different number of bytes is left as it is.
LPSTR CharUpper(LPSTR text);
LPSTR CharLower(LPSTR text);
inline LPSTR CharUpperA(LPSTR text) { return CharUpper(text); }
inline LPSTR CharLowerA(LPSTR text) { return CharLower(text); }
