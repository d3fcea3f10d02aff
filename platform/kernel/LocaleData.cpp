/*
 * Supplies the date and time pictures, names, separators and code pages of each supported locale.
 * FindLocale first lets ResolveLcid replace default and country-less identifiers, which may
 * consult the environment, and then answers one of three hand-written tables or one made from Qt's
 * data. The tables made from Qt are built on first request and kept under a lock. Callers get
 * pointers to shared constant data, which they must not free.
 */
#include "kernel/LocaleData.h"

#include "kernel_locale.h"
#include "checked_mutex.h"

#include <QLocale>
#include <QString>

#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>

namespace lum::kernel {
namespace {

// Day arrays start with Sunday at index 0, here and in the tables made from Qt.
const char* const kEnglishDays[7] = { "Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday" };
const char* const kEnglishAbbrevDays[7] = { "Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat" };
const char* const kEnglishMonths[12] = { "January", "February", "March",     "April",   "May",      "June",
                                         "July",    "August",   "September", "October", "November", "December" };
const char* const kEnglishAbbrevMonths[12]
    = { "Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec" };

void SetEnglishNames(LocaleData& data)
{
    for (int i = 0; i < 7; ++i) {
        data.dayNames[i] = kEnglishDays[i];
        data.abbrevDayNames[i] = kEnglishAbbrevDays[i];
    }
    for (int i = 0; i < 12; ++i) {
        // English has no separate month form for use beside a day, so both arrays get the same
        // name.
        data.monthNames[i] = data.genitiveMonthNames[i] = kEnglishMonths[i];
        data.abbrevMonthNames[i] = kEnglishAbbrevMonths[i];
    }
}

// For a locale without alternatives: each enumeration offers just its main picture.
void OfferMainPicturesOnly(LocaleData& d)
{
    // Copies the main pictures, so the caller must have set all five before this call.
    d.shortDates = { d.shortDate };
    d.longDates = { d.longDate };
    d.yearMonths = { d.yearMonth };
    d.times = { d.timeFormat };
    d.shortTimes = { d.shortTime };
}

LocaleData MakeEnglishUS()
{
    LocaleData d;
    d.lcid = 0x0409;
    d.name = "en-US";
    d.englishLanguage = "English";
    d.englishCountry = "United States";
    d.iso639 = "en";
    d.iso3166 = "US";
    d.shortDate = "M/d/yyyy";
    d.longDate = "dddd, MMMM d, yyyy";
    d.yearMonth = "MMMM yyyy";
    d.timeFormat = "h:mm:ss tt";
    d.shortTime = "h:mm tt";
    // In each of these lists the main picture set above comes first, followed by the alternatives.
    d.shortDates = { "M/d/yyyy", "M/d/yy", "MM/dd/yy", "MM/dd/yyyy", "yy/MM/dd", "yyyy-MM-dd", "dd-MMM-yy" };
    d.longDates = { "dddd, MMMM d, yyyy", "MMMM d, yyyy", "dddd, d MMMM, yyyy", "d MMMM, yyyy" };
    d.yearMonths = { "MMMM yyyy" };
    d.times = { "h:mm:ss tt", "hh:mm:ss tt", "H:mm:ss", "HH:mm:ss" };
    d.shortTimes = { "h:mm tt", "hh:mm tt", "H:mm", "HH:mm" };
    d.dateSeparator = "/";
    d.timeSeparator = ":";
    d.am = "AM";
    d.pm = "PM";
    d.decimal = ".";
    d.thousand = ",";
    d.era = "A.D.";
    // Days are counted from Monday as 0 here, so 6 is Sunday. This differs from the name arrays,
    // which begin with Sunday.
    d.firstDayOfWeek = 6;
    SetEnglishNames(d);
    return d;
}

LocaleData MakeJapanese()
{
    LocaleData d;
    d.lcid = 0x0411;
    d.name = "ja-JP";
    d.englishLanguage = "Japanese";
    d.englishCountry = "Japan";
    d.iso639 = "ja";
    d.iso3166 = "JP";
    d.ansiCodePage = 932;
    d.oemCodePage = 932;
    d.macCodePage = 10001;
    d.shortDate = "yyyy/MM/dd";
    // The escaped bytes are UTF-8 text. They stand between quotes so that they count as literal
    // text and not as field letters.
    d.longDate = "yyyy'\xe5\xb9\xb4'M'\xe6\x9c\x88'd'\xe6\x97\xa5'";
    d.yearMonth = "yyyy'\xe5\xb9\xb4'M'\xe6\x9c\x88'";
    d.timeFormat = "H:mm:ss";
    d.shortTime = "H:mm";
    d.shortDates = { "yyyy/MM/dd", "yyyy/M/d", "yy/MM/dd", "yy/M/d", "yyyy-MM-dd" };
    // Takes its first entry from d.longDate, which therefore has to be assigned earlier.
    d.longDates = { d.longDate, "yyyy'\xe5\xb9\xb4'MM'\xe6\x9c\x88'dd'\xe6\x97\xa5'",
                    "yyyy'\xe5\xb9\xb4'M'\xe6\x9c\x88'd'\xe6\x97\xa5' dddd",
                    "yyyy'\xe5\xb9\xb4'MM'\xe6\x9c\x88'dd'\xe6\x97\xa5' dddd" };
    d.yearMonths = { d.yearMonth };
    d.times = { "H:mm:ss", "HH:mm:ss", "tt h:mm:ss", "tt hh:mm:ss" };
    d.shortTimes = { "H:mm", "HH:mm", "tt h:mm", "tt hh:mm" };
    d.dateSeparator = "/";
    d.timeSeparator = ":";
    d.am = "\xe5\x8d\x88\xe5\x89\x8d"; // 午前
    d.pm = "\xe5\x8d\x88\xe5\xbe\x8c"; // 午後
    d.decimal = ".";
    d.thousand = ",";
    d.era = "\xe8\xa5\xbf\xe6\x9a\xa6"; // 西暦
    d.firstDayOfWeek = 6;
    const char* const days[7] = { "\xe6\x97\xa5", "\xe6\x9c\x88", "\xe7\x81\xab", "\xe6\xb0\xb4",
                                  "\xe6\x9c\xa8", "\xe9\x87\x91", "\xe5\x9c\x9f" };
    for (int i = 0; i < 7; ++i) {
        d.abbrevDayNames[i] = days[i];
        // The full name is the short one with a common ending, so only the short names are listed.
        d.dayNames[i] = std::string(days[i]) + "\xe6\x9b\x9c\xe6\x97\xa5"; // 曜日
    }
    for (int i = 0; i < 12; ++i)
        d.monthNames[i] = d.genitiveMonthNames[i] = d.abbrevMonthNames[i] = std::to_string(i + 1) + "\xe6\x9c\x88"; // 月
    return d;
}

LocaleData MakeInvariant()
{
    LocaleData d;
    d.lcid = LOCALE_INVARIANT;
    d.name = "";
    d.englishLanguage = "Invariant Language";
    d.englishCountry = "Invariant Country";
    d.iso639 = "iv";
    d.iso3166 = "IV";
    d.shortDate = "MM/dd/yyyy";
    d.longDate = "dddd, dd MMMM yyyy";
    d.yearMonth = "yyyy MMMM";
    d.timeFormat = "HH:mm:ss";
    d.shortTime = "HH:mm";
    // Has to come after the pictures above, which it copies into the lists.
    OfferMainPicturesOnly(d);
    d.dateSeparator = "/";
    d.timeSeparator = ":";
    d.am = "AM";
    d.pm = "PM";
    d.decimal = ".";
    d.thousand = ",";
    d.era = "A.D.";
    d.firstDayOfWeek = 6;
    SetEnglishNames(d);
    return d;
}

// Locales filled from Qt: their identifier, Qt's name and code pages.
struct KnownLocale {
    LCID lcid;
    // Must be a two-letter language, an underscore and the country: MakeFromQt and
    // LcidFromEnvironment cut it at fixed positions.
    const char* qtName;
    UINT ansi;
    UINT oem;
};
// The order matters: searches by language alone take the first match, so the main country of a
// language stands before the others, as de_DE does before de_AT and de_CH.
constexpr KnownLocale kKnown[] = {
    { 0x0407, "de_DE", 1252, 850 }, { 0x0c07, "de_AT", 1252, 850 }, { 0x0807, "de_CH", 1252, 850 },
    { 0x040c, "fr_FR", 1252, 850 }, { 0x080c, "fr_BE", 1252, 850 }, { 0x0c0c, "fr_CA", 1252, 850 },
    { 0x100c, "fr_CH", 1252, 850 }, { 0x0c0a, "es_ES", 1252, 850 }, { 0x080a, "es_MX", 1252, 850 },
    { 0x0410, "it_IT", 1252, 850 }, { 0x0413, "nl_NL", 1252, 850 }, { 0x0813, "nl_BE", 1252, 850 },
    { 0x0416, "pt_BR", 1252, 850 }, { 0x0816, "pt_PT", 1252, 850 }, { 0x041d, "sv_SE", 1252, 850 },
    { 0x0406, "da_DK", 1252, 850 }, { 0x0414, "nb_NO", 1252, 850 }, { 0x040b, "fi_FI", 1252, 850 },
    { 0x0415, "pl_PL", 1250, 852 }, { 0x0405, "cs_CZ", 1250, 852 }, { 0x040e, "hu_HU", 1250, 852 },
    { 0x041b, "sk_SK", 1250, 852 }, { 0x0424, "sl_SI", 1250, 852 }, { 0x041a, "hr_HR", 1250, 852 },
    { 0x0419, "ru_RU", 1251, 866 }, { 0x0422, "uk_UA", 1251, 866 }, { 0x0408, "el_GR", 1253, 737 },
    { 0x041f, "tr_TR", 1254, 857 }, { 0x0412, "ko_KR", 949, 949 },  { 0x0804, "zh_CN", 936, 936 },
    { 0x0404, "zh_TW", 950, 950 },  { 0x0c04, "zh_HK", 950, 950 },  { 0x041e, "th_TH", 874, 874 },
};

std::string ToStd(const QString& text)
{
    const QByteArray utf8 = text.toUtf8();
    return std::string(utf8.constData(), static_cast<size_t>(utf8.size()));
}

// Qt's pictures differ from the Windows ones in the time marker ("AP", "ap",
// "A", "a" for "tt"), in 'h' (12-hour only beside a marker), in time zones
// ('t') and milliseconds ('z'), which Windows pictures cannot show.
std::string FromQtPicture(const QString& qt)
{
    // The marker may follow the hour, so the whole picture is searched before converting: "h:mm
    // AP" becomes "h:mm tt", while "h:mm" without a marker becomes "H:mm".
    const bool hasMarker = qt.contains(QLatin1Char('A'), Qt::CaseInsensitive);
    std::string out;
    bool quoted = false;
    for (qsizetype i = 0; i < qt.size(); ++i) {
        const QChar c = qt[i];
        if (c == u'\'') {
            // Text in quotes is copied untouched, so a letter such as 'h' or 't' inside it is not
            // taken for a field. A doubled quote flips the state twice and comes out as it went
            // in.
            quoted = !quoted;
            out += '\'';
            continue;
        }
        if (quoted) {
            out += ToStd(QString(c));
            continue;
        }
        if (c == u'A' || c == u'a') {
            // Takes both letters of "AP" as one marker; otherwise the 'P' would be copied into the
            // result.
            if (i + 1 < qt.size() && (qt[i + 1] == u'P' || qt[i + 1] == u'p'))
                ++i;
            out += "tt";
        } else if (c == u'h') {
            out += hasMarker ? 'h' : 'H';
        } else if (c == u't' || c == u'z') {
            // Dropped, with a blank before it.
            if (!out.empty() && out.back() == ' ')
                out.pop_back();
        } else {
            out += ToStd(QString(c));
        }
    }
    // Dropping a field can leave blanks at the end, which would show up in formatted text.
    while (!out.empty() && out.back() == ' ')
        out.pop_back();
    return out;
}

// The first run of characters between two fields of a picture: its separator.
std::string SeparatorOf(const std::string& picture, const char* fieldLetters)
{
    // With the letters "dMyg", "dd.MM.yyyy" has its first field at 0, the first other character at
    // 2 and the next field at 3, which gives ".".
    size_t i = picture.find_first_of(fieldLetters);
    if (i == std::string::npos)
        return {};
    i = picture.find_first_not_of(fieldLetters, i);
    // A picture with a single field has no separator, and the answer is empty.
    if (i == std::string::npos)
        return {};
    const size_t end = picture.find_first_of(fieldLetters, i);
    std::string separator = picture.substr(i, end == std::string::npos ? std::string::npos : end - i);
    // Quoted words between two fields are literal text rather than a separator, so the answer is
    // empty for them too.
    if (separator.find('\'') != std::string::npos)
        return {};
    return separator;
}

LocaleData MakeFromQt(const KnownLocale& known)
{
    const QLocale qt(QString::fromLatin1(known.qtName));
    LocaleData d;
    d.lcid = known.lcid;
    d.name = known.qtName;
    // Turns "de_DE" into "de-DE"; the two codes below are then cut out as "de" and "DE".
    d.name[2] = '-';
    d.englishLanguage = ToStd(QLocale::languageToString(qt.language()));
    d.englishCountry = ToStd(QLocale::territoryToString(qt.territory()));
    d.iso639 = d.name.substr(0, 2);
    d.iso3166 = d.name.substr(3);
    d.ansiCodePage = known.ansi;
    d.oemCodePage = known.oem;
    d.shortDate = FromQtPicture(qt.dateFormat(QLocale::ShortFormat));
    d.longDate = FromQtPicture(qt.dateFormat(QLocale::LongFormat));
    d.yearMonth = "MMMM yyyy";
    // Qt's long time format can carry a time zone, which FromQtPicture removes.
    d.timeFormat = FromQtPicture(qt.timeFormat(QLocale::LongFormat));
    d.shortTime = FromQtPicture(qt.timeFormat(QLocale::ShortFormat));
    OfferMainPicturesOnly(d);
    // Read from the converted pictures, so both separators must be set after them.
    d.dateSeparator = SeparatorOf(d.shortDate, "dMyg");
    d.timeSeparator = SeparatorOf(d.timeFormat, "hHms");
    d.am = ToStd(qt.amText());
    d.pm = ToStd(qt.pmText());
    d.decimal = ToStd(qt.decimalPoint());
    d.thousand = ToStd(qt.groupSeparator());
    d.era = "A.D.";
    // Qt counts Monday as 1 and Sunday as 7; taking one off gives Monday 0 to Sunday 6, the same
    // count as in the hand-written tables.
    d.firstDayOfWeek = static_cast<int>(qt.firstDayOfWeek()) - 1;
    for (int i = 0; i < 7; ++i) {
        const int qtDay = i == 0 ? 7 : i; // Qt counts Monday 1 .. Sunday 7
        d.dayNames[i] = ToStd(qt.standaloneDayName(qtDay, QLocale::LongFormat));
        d.abbrevDayNames[i] = ToStd(qt.standaloneDayName(qtDay, QLocale::ShortFormat));
    }
    for (int i = 0; i < 12; ++i) {
        // Some languages, Polish and Russian among them, change a month's name beside a day
        // number. Qt's standalone name is the form used alone, and monthName is the one used
        // within a date.
        d.monthNames[i] = ToStd(qt.standaloneMonthName(i + 1, QLocale::LongFormat));
        d.genitiveMonthNames[i] = ToStd(qt.monthName(i + 1, QLocale::LongFormat));
        d.abbrevMonthNames[i] = ToStd(qt.standaloneMonthName(i + 1, QLocale::ShortFormat));
    }
    return d;
}

} // namespace

LCID LcidFromEnvironment()
{
    const char* value = nullptr;
    // The first variable that is set and not empty decides, with LC_ALL overriding the others as
    // in POSIX.
    for (const char* name : { "LC_ALL", "LC_TIME", "LANG" }) {
        value = getenv(name);
        if (value && *value)
            break;
    }
    // The loop may also end with the value of LANG, which can be unset or empty, so both cases are
    // checked again.
    if (!value || !*value)
        return 0x0409;
    std::string locale(value);
    // Removes encoding and modifier: "de_DE.UTF-8" becomes "de_DE", and the language is then "de".
    // Without such a suffix the find answers npos and the whole name is kept.
    locale = locale.substr(0, locale.find_first_of(".@"));
    const std::string language = locale.substr(0, locale.find('_'));
    // Japanese and English have hand-written tables and no entry in kKnown, so they are settled
    // before the search.
    if (language == "ja")
        return 0x0411;
    if (language == "en")
        return 0x0409;
    // The full name is tried over the whole table before the language alone. In a single pass
    // "de_AT" would stop at de_DE, which stands first; "de_LU" has no entry and does end there.
    for (const KnownLocale& known : kKnown)
        if (locale == known.qtName)
            return known.lcid;
    for (const KnownLocale& known : kKnown)
        if (language == std::string(known.qtName, 2))
            return known.lcid;
    // Names that match nothing, such as "C" or "POSIX", mean United States English.
    return 0x0409;
}

LCID ResolveLcid(LCID lcid)
{
    // Drops the sort order above the low 16 bits, so 0x00010407 is treated as 0x0407.
    lcid = LANGIDFROMLCID(lcid);
    if (lcid == LOCALE_NEUTRAL || lcid == LOCALE_USER_DEFAULT || lcid == LOCALE_SYSTEM_DEFAULT
        || lcid == MAKELANGID(LANG_NEUTRAL, SUBLANG_SYS_DEFAULT))
        return LcidFromEnvironment();
    // Every English locale formats as United States English, as the user's does.
    if (PRIMARYLANGID(lcid) == LANG_ENGLISH)
        return 0x0409;
    if (PRIMARYLANGID(lcid) == LANG_JAPANESE)
        return 0x0411;
    // For example 0x0007 names German only and becomes 0x0407. The invariant identifier has a
    // neutral sublanguage too, but it must stay as it is for FindLocale to recognise it.
    if (SUBLANGID(lcid) == SUBLANG_NEUTRAL && PRIMARYLANGID(lcid) != LANG_INVARIANT) {
        // A language without a country: its first locale.
        for (const KnownLocale& known : kKnown)
            if (PRIMARYLANGID(known.lcid) == PRIMARYLANGID(lcid))
                return known.lcid;
    }
    // An identifier that is not known passes through unchanged, and FindLocale then answers
    // nullptr for it.
    return lcid;
}

const LocaleData* FindLocale(LCID lcid)
{
    static const LocaleData english = MakeEnglishUS();
    static const LocaleData japanese = MakeJapanese();
    static const LocaleData invariant = MakeInvariant();
    // Done before the comparisons, so defaults and regional variants of English and Japanese reach
    // the tables above.
    lcid = ResolveLcid(lcid);
    if (lcid == 0x0409)
        return &english;
    if (lcid == 0x0411)
        return &japanese;
    if (lcid == LOCALE_INVARIANT)
        return &invariant;

    struct Made {
        lum::Mutex lock;
        // Entries are never removed or replaced, so a pointer answered earlier stays valid after
        // the lock is released.
        std::map<LCID, std::unique_ptr<LocaleData>> locales GUARDED_BY(lock);
    };
    // Never deleted, so these tables can still be used while static objects are being destroyed.
    static auto* made = new Made;
    lum::MutexLock guard(made->lock);
    if (auto it = made->locales.find(lcid); it != made->locales.end())
        return it->second.get();
    for (const KnownLocale& known : kKnown) {
        if (known.lcid == lcid) {
            // Built while the lock is held, so two threads asking for the same locale at once
            // cannot both create it.
            auto data = std::make_unique<LocaleData>(MakeFromQt(known));
            return made->locales.emplace(lcid, std::move(data)).first->second.get();
        }
    }
    return nullptr;
}

} // namespace lum::kernel
