/*
 * Builds calendars as matrices of text cells and turns each cell's template into dates, holiday
 * names and rokuyou. The Build methods set the month first, then the matrix size, then create and
 * place the cells, because a new cell asks at once whether its row belongs to the month. A cell
 * refers most of its style to the calendar through references. When its font is set up, it expands
 * the template by asking the calendar for each field, and picks its colour from the holiday flag
 * and the weekday that come out of that.
 */
#include "editor/GlyphCalendar.h"

#include "editor/CanvasMapper.h"
#include "editor/GlyphFactory.h"
#include "editor/GlyphVisitor.h"

#include "calendar/HolidayCalendar.h"
#include "calendar/RuleList.h"
#include "env/RatioFit.h"

#include "duzo_fonttext.h"
#include "duzo_kyureki.h"
#include "kernel.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace lum::editor {

namespace {

constexpr LCID kEnglishUs = 1033;

// 0 Sunday .. 6 Saturday.
int32_t DayOfWeek(int32_t year, int32_t month, int32_t day)
{
    // January and February count with the year before, so the leap day falls at the end of the
    // counted year. For 1 March 2024: 2024 + 506 - 20 + 5 + 2 + 1 = 2518, which leaves 5, a
    // Friday.
    static const int offsets[] = { 0, 3, 2, 5, 0, 3, 5, 1, 4, 6, 2, 4 };
    if (month < 3)
        year -= 1;
    return (year + year / 4 - year / 100 + year / 400 + offsets[(month - 1) % 12] + day) % 7;
}

void PreviousMonth(int32_t* year, int32_t* month)
{
    // From January this goes to December of the year before; NextMonth does the reverse.
    if (--*month < 1)
        *month = 12, --*year;
}

void NextMonth(int32_t* year, int32_t* month)
{
    if (++*month > 12)
        *month = 1, ++*year;
}

// The cell tags that refer to the calendar, in the order they are set.
constexpr int32_t kReferencedTags[] = { tag::Face1, tag::Face2, tag::Bold, tag::Italic, tag::Align,
    tag::ShadowBrush, tag::Shadow, tag::ShadowX, tag::ShadowY, tag::AutoSize, tag::FontSize, tag::Edge1Width,
    tag::Edge1Brush, tag::Edge1Type, tag::Edge2Width, tag::Edge2Brush, tag::Edge2Type };

} // namespace

int32_t GlyphCalendar::MonthLength(int32_t year, int32_t month)
{
    static const int32_t lengths[] = { 31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31 };
    // A month out of range answers 30 and does not reach the table.
    if (month < 1 || month > 12)
        return 30;
    // Century years are leap only when divisible by 400: February has 28 days in 1900 and 29 in
    // 2000.
    if (month == 2 && ((year % 4 == 0 && year % 100 != 0) || year % 400 == 0))
        return 29;
    return lengths[month - 1];
}

// -1 marks a day without a value, which FormatField shows as nothing.
GlyphCalendar::GlyphCalendar() { m_rokuyou.fill(-1); }

int32_t GlyphCalendar::GetType() const { return tag::Calendar; }

std::unique_ptr<Glyph> GlyphCalendar::Clone() const
{
    auto copy = std::make_unique<GlyphCalendar>();
    CopyInto(copy.get());
    return copy;
}

void GlyphCalendar::Recalc(bool force)
{
    // The month comes before the matrix, because a cell's Recalc asks IsRowInMonth, which needs
    // the first weekday computed here.
    if (IsDirty() || force)
        SetMonth(GetInt(tag::CalendarYear), GetInt(tag::CalendarMonth), force);
    GlyphMatrix::Recalc(force);
}

void GlyphCalendar::SetMonth(int32_t year, int32_t month, bool force)
{
    // Read before the early return, so a new first day of the week takes effect even when the
    // month stays the same.
    m_firstDayOfWeek = GetInt(tag::CalendarFirstDay);
    if (!force && year == m_year && month == m_month)
        return;
    // The month is stored as given, while the tables below use the clamped one; CellDate clamps it
    // again for itself.
    m_year = year, m_month = month;
    // A month outside 1..12 shows nothing sensible but must not reach the tables.
    const int32_t shown = std::clamp(month, 1, 12);
    int32_t py = year, pm = shown, ny = year, nm = shown;
    PreviousMonth(&py, &pm);
    NextMonth(&ny, &nm);
    m_rokuyou.fill(-1);
    // Three months share the array, interleaved by day: day d of the shown month is at 3d, of the
    // month before at 3d - 1 and of the month after at 3d + 1. The highest index used is 94, for
    // day 31 of the next month.
    for (int32_t d = 1; d <= 31; ++d) {
        if (d <= MonthLength(py, pm))
            m_rokuyou[size_t(3 * d - 1)] = int8_t(TKyureki::GetRokuyou(py, pm, d));
        if (d <= MonthLength(year, shown))
            m_rokuyou[size_t(3 * d)] = int8_t(TKyureki::GetRokuyou(year, shown, d));
        if (d <= MonthLength(ny, nm))
            m_rokuyou[size_t(3 * d + 1)] = int8_t(TKyureki::GetRokuyou(ny, nm, d));
    }
    // Must follow every change of the month, as the cell positions are all counted from this
    // weekday.
    m_firstWeekday = DayOfWeek(year, shown, 1);
}

int32_t GlyphCalendar::DayOfCell(int32_t index, bool absolute) const
{
    // Absolute cells count days from 0, so index 0 is the first of the month.
    if (absolute)
        return index + 1;
    const int32_t f = m_firstDayOfWeek, w1 = m_firstWeekday;
    // With the week starting on Sunday (0) and the month on Friday (5), index 5 gives 0 + 5 - 5 +
    // 1 = 1. Index 0 gives -4, which lies in the month before.
    int32_t day = f + index - w1 + 1;
    // When the month starts on a weekday before the first column's, its first day belongs at the
    // end of the first row. For weeks from Monday (1) and a month from Sunday (0), index 6 gives
    // 8, less 7 is day 1.
    if (w1 < f)
        day -= 7;
    return day;
}

int32_t GlyphCalendar::WeekdayOfCell(int32_t index, bool absolute) const
{
    const int32_t w = absolute ? m_firstWeekday : m_firstDayOfWeek;
    // The second modulo keeps the answer in 0..6 even when the sum is negative.
    return ((index + w) % 7 + 7) % 7;
}

bool GlyphCalendar::IsRowInMonth(int32_t index, bool absolute) const
{
    if (absolute)
        return true;
    const int32_t w1 = m_firstWeekday, f = m_firstDayOfWeek, days = MonthLength(m_year, m_month);
    // The right side is the number of week rows the month needs, rounded up. With 31 days from
    // Friday and weeks from Sunday it is (5 + 31 + 6) / 7 = 6; with 28 days from the first column
    // it is 4.
    return index / 7 < (w1 + days - f + 6) / 7 + (w1 < f ? 1 : 0);
}

bool GlyphCalendar::IsDayInMonth(int32_t index, bool absolute) const
{
    const int32_t d = DayOfCell(index, absolute);
    return d >= 1 && d <= MonthLength(m_year, m_month);
}

void GlyphCalendar::CellDate(int32_t index, bool absolute, int32_t* year, int32_t* month, int32_t* day) const
{
    int32_t y = m_year, m = std::clamp(m_month, 1, 12), d = DayOfCell(index, absolute);
    // Going back, the month changes first and then its length is added: day 0 of March 2024
    // becomes 29 February. Going forward, the current length is taken off before the change: day
    // 31 of April becomes 1 May. One step each way is enough for a grid of six weeks.
    if (d < 1) {
        PreviousMonth(&y, &m);
        d += MonthLength(y, m);
    } else if (d > MonthLength(y, m)) {
        d -= MonthLength(y, m);
        NextMonth(&y, &m);
    }
    *year = y, *month = m, *day = d;
}

int32_t GlyphCalendar::HolidayNames(int32_t index, bool absolute, char* out, int32_t capacity, bool* holiday) const
{
    int32_t y, m, d;
    CellDate(index, absolute, &y, &m, &d);
    RuleList* rules = HolidayCalendar::GetInstance().GetRulesForDate(y, m, d);
    if (!rules || rules->GetCount() == 0)
        return 0;
    int32_t written = 0;
    // Names are joined with line feeds. The loop goes on after the buffer is full, or without a
    // buffer, because later rules may still set the holiday flag.
    for (int i = 0; i < rules->GetCount(); ++i) {
        const DateRule* rule = rules->GetAt(i);
        if (out && capacity > 0) {
            std::string name = (written > 0 ? "\n" : "") + std::string(rule->GetName().GetText());
            // One byte is kept for the terminator, and the count returned leaves it out.
            const int32_t room = capacity - 1 - written;
            const int32_t n = std::min<int32_t>(room, int32_t(name.size()));
            if (n > 0) {
                std::memcpy(out + written, name.data(), size_t(n));
                written += n;
                out[written] = 0;
            }
        }
        // The flag is only ever raised here, so the caller has to start it at false.
        if (rule->IsHoliday() && holiday)
            *holiday = true;
    }
    return written;
}

int32_t GlyphCalendar::FormatField(int32_t index, char letter, bool absolute, char* out, int32_t capacity,
    bool* holiday) const
{
    if (!out || capacity <= 0 || !IsRowInMonth(index, absolute))
        return 0;
    const int32_t length = MonthLength(m_year, m_month);
    const int32_t d0 = DayOfCell(index, absolute);
    // Days of the neighbouring months appear only in a week grid, and only when the calendar asks
    // for them; absolute cells past the end of the month stay empty.
    if ((d0 < 1 || d0 > length) && !(GetBool(tag::CalendarOtherMonths) && !absolute))
        return 0;
    int32_t y, m, d;
    CellDate(index, absolute, &y, &m, &d);
    SYSTEMTIME date;
    date.wYear = WORD(y), date.wMonth = WORD(m), date.wDay = WORD(d);
    date.wDayOfWeek = WORD(WeekdayOfCell(index, absolute));
    std::string picture;
    int32_t flags = 0;
    switch (letter) {
    case 'D':
        flags = GetInt(tag::CalendarDayFormat);
        // Day 7 becomes "07" with 0x20, " 7" with 0x10 and "7" with neither; 0x20 wins when both
        // are set. The quotes make the space literal text of the picture.
        picture = (flags & 0x20) ? "dd" : ((flags & 0x10) && d < 10) ? "' 'd" : "d";
        // A null buffer asks HolidayNames for the flag alone.
        if (holiday)
            HolidayNames(index, absolute, nullptr, 0, holiday);
        break;
    case 'E':
        if (!GetBool(tag::CalendarShowEvents))
            return 0;
        return HolidayNames(index, absolute, out, capacity, holiday);
    case 'K': {
        const int32_t mask = GetInt(tag::CalendarRokuyouMask);
        // Picks the slot SetMonth filled: the middle one for the shown month, the one before it
        // when the cell lies before day 1, otherwise the one after.
        const size_t slot = size_t(3 * d + (m == m_month ? 0 : (d0 < 1 ? -1 : 1)));
        const int v = slot < m_rokuyou.size() ? m_rokuyou[slot] : -1;
        // Each value has its own bit in the mask, so a calendar can show some of them and leave
        // out the rest.
        if (capacity <= 4 || v < 0 || !(mask & (1 << v)))
            return 0;
        const char* name = TKyureki::GetRokuyouString(v);
        // The answer is what was written: the caller goes on writing after it.
        // A name that does not fit whole ends before the character it would
        // have to cut.
        int32_t n = std::min<int32_t>(capacity - 1, int32_t(std::strlen(name)));
        // When the whole name fits, name[n] is its terminator and nothing is trimmed.
        while (n > 0 && (static_cast<unsigned char>(name[n]) & 0xC0) == 0x80)
            --n;
        std::memcpy(out, name, size_t(n));
        out[n] = 0;
        if (holiday)
            HolidayNames(index, absolute, nullptr, 0, holiday);
        return n;
    }
    case 'M': {
        flags = GetInt(tag::CalendarMonthFormat);
        const std::string name = (flags & 1) ? "MMMM" : "MMM";
        picture = name;
        // For months 1 to 9 a literal space or zero goes before the name; here 0x10 is tested
        // first, unlike in the day and month number pictures.
        if (m <= 9 && (flags & 0x10))
            picture = "' '" + name;
        else if (m <= 9 && (flags & 0x20))
            picture = "'0'" + name;
        break;
    }
    case 'W':
        flags = GetInt(tag::CalendarWeekdayFormat);
        picture = (flags & 1) ? "dddd" : "ddd";
        break;
    case 'Y':
        flags = GetInt(tag::CalendarYearFormat);
        picture = (flags & 1) ? "yyyy" : "yy";
        break;
    case 'm':
        flags = GetInt(tag::CalendarMonthFormat);
        picture = (flags & 0x20) ? "MM" : ((flags & 0x10) && m <= 9) ? "' 'M" : "M";
        break;
    default:
        return 0;
    }
    // The month, weekday and year fields clear the flag, so their order in a template matters: a
    // weekday after a day removes the holiday the day found.
    if (letter != 'D' && holiday)
        *holiday = false;
    const LCID locale = (flags & 0x100) ? kEnglishUs : GetUserDefaultLCID();
    const int n = GetDateFormatA(locale, 0, &date, picture.c_str(), out, capacity);
    // GetDateFormatA counts the terminator and answers 0 on failure; the caller wants only the
    // characters it can write after.
    return n > 0 ? n - 1 : 0;
}

Glyph* GlyphCalendar::CreateCell(int32_t x, int32_t y, int32_t w, int32_t h, int32_t index, bool absolute,
    const char* text)
{
    // The bare pointer goes to the caller, and each Build method hands it on with SetCell.
    auto* cell = new GlyphCalendarCell;
    SetGlyphGeometry(cell, x, y, w, h, 0);
    cell->SetInt(tag::CellIndex, index);
    cell->SetBool(tag::CellAbsolute, absolute);
    cell->SetString(tag::Text, text);
    // Each of these reads the same tag from the calendar, so a change of its font or shadow
    // reaches the cells without touching them. A Build method overrides one by setting a value
    // after this call.
    for (int32_t t : kReferencedTags)
        cell->SetReference(t, -1);
    // Colours 0 to 6 belong to the weekdays, 7 to holidays and 8 to cells without a date, as
    // SetupFont uses them.
    for (int i = 0; i <= 8; ++i)
        cell->SetReference(CalendarColorTag(i), -1);
    cell->SetInt(tag::Hidden, IsRowInMonth(index, absolute) ? 0 : 1);
    return cell;
}

void GlyphCalendar::BuildMonthGrid(int32_t year, int32_t month, const char* header, const char* day,
    const char* note)
{
    SetMonth(year, month, false);
    // One header row and two rows, day and note, for each of six weeks; weeks the month does not
    // need are hidden by CreateCell.
    SetSize(13, 7);
    const int32_t W = GetInt(tag::PW), H = GetInt(tag::PH), X = GetInt(tag::PX), Y = GetInt(tag::PY);
    const int32_t r = H / 13, c = W / 7;
    const int32_t ruling = GetInt(tag::CalendarLayoutOptions);
    for (int32_t i = 0; i < 7; ++i) {
        // Multiplying before dividing spreads the rounding: at width 100 the last column starts at
        // 85, where six times the column width would give 84.
        const int32_t x = X - W / 2 + i * W / 7 + c / 2;
        // Header cells take their weekday from the second week, whose days are all inside the
        // month, so the field is not suppressed and its colour not dimmed.
        Glyph* head = CreateCell(x, Y - H / 2 + r / 2, c, r, i + 7, false, header);
        head->SetInt(tag::Align, 33);
        if (ruling == 1) {
            head->SetInt(tag::CellLineTop, 20), head->SetInt(tag::CellLineBottom, 20);
        } else if (ruling == 2) {
            head->SetInt(tag::CellBackground, 0xEEEEEE);
            head->SetInt(tag::CellLineLeft, 20), head->SetInt(tag::CellLineTop, 20);
            head->SetInt(tag::CellLineBottom, 20);
            // Each cell draws its left line, which closes the cell before it; only the last column
            // needs a right one.
            if (i == 6)
                head->SetInt(tag::CellLineRight, 20);
        }
        SetCell(0, i, head);
        for (int32_t w = 0; w < 6; ++w) {
            // Of the three units a week has, less the header's one, the day takes one and a half
            // and the note half of one. At height 1300 the first day spans 100 to 250 and its note
            // 250 to 300, measured from the top.
            Glyph* dayCell = CreateCell(x, Y - H / 2 + (2 * w + 1) * H / 13 + (3 * r) / 4, c, (3 * r) / 2, 7 * w + i,
                false, day);
            dayCell->SetInt(tag::Align, 33);
            Glyph* noteCell
                = CreateCell(x, Y - H / 2 + (2 * w + 2) * H / 13 + (3 * r) / 4, c, r / 2, 7 * w + i, false, note);
            noteCell->SetBool(tag::AutoSize, false);
            if (ruling == 1) {
                noteCell->SetInt(tag::CellLineBottom, 20);
            } else if (ruling == 2) {
                dayCell->SetInt(tag::CellLineLeft, 20);
                noteCell->SetInt(tag::CellLineLeft, 20), noteCell->SetInt(tag::CellLineBottom, 20);
                if (i == 6)
                    dayCell->SetInt(tag::CellLineRight, 20), noteCell->SetInt(tag::CellLineRight, 20);
            }
            SetCell(2 * w + 1, i, dayCell);
            SetCell(2 * w + 2, i, noteCell);
        }
    }
}

void GlyphCalendar::BuildDayRow(int32_t year, int32_t month, int32_t first, int32_t last, const char* weekday,
    const char* day, const char* note)
{
    SetMonth(year, month, false);
    // At least one column, so a reversed range does not lead to a division by zero.
    const int32_t n = std::max(1, last - first + 1);
    SetSize(3, n);
    const int32_t W = GetInt(tag::PW), H = GetInt(tag::PH), X = GetInt(tag::PX), Y = GetInt(tag::PY);
    const int32_t c = int32_t(uint32_t(W) / uint32_t(n)), r = H / 3;
    for (int32_t i = 0; i < n; ++i) {
        const int32_t x = i * W / n - W / 2 + c / 2 + X;
        // The indexes are absolute and start at 0: first 0 and last 30 cover the days 1 to 31.
        Glyph* w = CreateCell(x, r / 2 - H / 2 + Y, c, r / 2, first + i, true, weekday);
        Glyph* d = CreateCell(x, r / 2 - H / 2 + r + Y, c, r, first + i, true, day);
        Glyph* k = CreateCell(x, r / 2 - H / 2 + 2 * r + Y, c, r, first + i, true, note);
        w->SetInt(tag::Align, 33), d->SetInt(tag::Align, 33);
        k->SetBool(tag::AutoSize, false);
        SetCell(0, i, w), SetCell(1, i, d), SetCell(2, i, k);
    }
}

void GlyphCalendar::BuildDayColumn(int32_t year, int32_t month, int32_t first, int32_t last, const char* weekday,
    const char* day, const char* note)
{
    SetMonth(year, month, false);
    const int32_t n = std::max(1, last - first + 1);
    // The extra row holds the cells that carry the line above the first day.
    SetSize(n + 1, 3);
    const int32_t W = GetInt(tag::PW), H = GetInt(tag::PH), X = GetInt(tag::PX), Y = GetInt(tag::PY);
    const int32_t u = W / 4, r = H / (n + 1);
    const bool ruled = GetInt(tag::CalendarLayoutOptions) == 1;
    for (int32_t i = 0; i < n; ++i) {
        // Offset of the day's top edge from the centre of the calendar.
        const int32_t t = i * H / n - H / 2;
        Glyph* w = CreateCell(u / 2 - W / 2 + X, t + (5 * r) / 8 + Y, u, (3 * r) / 4, first + i, true, weekday);
        Glyph* d = CreateCell(u / 2 - W / 2 + u + X, t + r / 2 + Y, u, r, first + i, true, day);
        Glyph* k = CreateCell((5 * u) / 2 - W / 2 + X, t + r / 2 + Y, u, r, first + i, true, note);
        w->SetInt(tag::Align, 33), d->SetInt(tag::Align, 33);
        k->SetBool(tag::AutoSize, false);
        if (ruled)
            w->SetInt(tag::CellLineBottom, 20), d->SetInt(tag::CellLineBottom, 20), k->SetInt(tag::CellLineBottom, 20);
        SetCell(i, 0, w), SetCell(i, 1, d), SetCell(i, 2, k);
    }
    const int32_t xs[3] = { u / 2 - W / 2 + X, u / 2 - W / 2 + u + X, (5 * u) / 2 - W / 2 + X };
    for (int32_t j = 0; j < 3; ++j) {
        // These empty cells lie over the first day's place although they are stored in the last
        // matrix row; the days themselves draw only bottom lines.
        Glyph* top = CreateCell(xs[j], r / 2 - H / 2 + Y, u, r, 0, true, "");
        if (ruled)
            top->SetInt(tag::CellLineTop, 20);
        SetCell(n, j, top);
    }
}

void GlyphCalendar::BuildSingleCell(int32_t year, int32_t month, const char* text)
{
    SetMonth(year, month, false);
    SetSize(1, 1);
    // Absolute index 0 is the first of the month, so month and year fields work and the colour is
    // not dimmed.
    Glyph* cell = CreateCell(GetInt(tag::PX), GetInt(tag::PY), GetInt(tag::PW), GetInt(tag::PH), 0, true, text);
    // Makes SetupFont take colour 8, whatever weekday or holiday the first of the month is.
    cell->SetBool(tag::CellNoDate, true);
    SetCell(0, 0, cell);
}

// --- GlyphCalendarCell

int32_t GlyphCalendarCell::GetType() const { return tag::CalendarCell; }

GlyphCalendar* GlyphCalendarCell::GetCalendar() const
{
    Glyph* parent = GetParent();
    // The kind is checked before the cast, so a cell under another parent has no calendar and its
    // fields expand to nothing.
    return parent && parent->GetType() == tag::Calendar ? static_cast<GlyphCalendar*>(parent) : nullptr;
}

void GlyphCalendarCell::Accept(GlyphVisitor* visitor, int32_t argument)
{
    // Recalc refreshes the Hidden property, so it has to run before the test below.
    Recalc(false);
    if (GetInt(tag::Hidden) == 1 || !m_font || !visitor)
        return;
    visitor->VisitCalendarCell(this, argument);
}

std::unique_ptr<Glyph> GlyphCalendarCell::Clone() const
{
    auto copy = std::make_unique<GlyphCalendarCell>();
    CopyInto(copy.get());
    return copy;
}

void GlyphCalendarCell::Recalc(bool force)
{
    if (GlyphCalendar* calendar = GetCalendar()) {
        // Done on every call, dirty or not, because the calendar can change its month without
        // changing the cell.
        SetInt(tag::Hidden, calendar->IsRowInMonth(GetInt(tag::CellIndex), GetBool(tag::CellAbsolute)) ? 0 : 1);
    }
    if (IsDirty() || force)
        Glyph::Recalc(force);
}

void GlyphCalendarCell::ExpandTemplate(const char* text, char* out, size_t capacity, bool* holiday) const
{
    if (!out || capacity == 0)
        return;
    // At most 255 bytes are produced, however large the buffer, with one more for the terminator.
    const size_t limit = std::min<size_t>(capacity, 256) - 1;
    size_t at = 0;
    bool inField = false, lineFeed = false;
    char letter = 0;
    const GlyphCalendar* calendar = GetCalendar();
    const int32_t index = GetInt(tag::CellIndex);
    const bool absolute = GetBool(tag::CellAbsolute);
    // Text outside brackets is copied and a bracketed field is replaced: with no format flags,
    // "[Y]-[m]" in March 2024 gives "24-3". The last known letter inside the brackets counts and
    // other characters there are ignored.
    for (const char* p = text ? text : ""; *p && at < limit; ++p) {
        const char c = *p;
        if (!inField) {
            if (c == '[')
                inField = true, lineFeed = false;
            else
                out[at++] = c;
            continue;
        }
        if (c == ']') {
            inField = false;
            if (calendar) {
                // The room passed includes the terminator, so a field can fill up to the limit;
                // the next output overwrites that terminator.
                const int32_t n = calendar->FormatField(index, letter, absolute, out + at, int32_t(limit - at + 1), holiday);
                at += size_t(std::max(0, n));
                // A line feed written inside the brackets comes out after the field only when the
                // field gave text, so an empty one leaves no blank line.
                if (n > 0 && lineFeed && at < limit)
                    out[at++] = '\n';
            }
        } else if (std::strchr("DEKMWYm", c)) {
            letter = c;
        } else if (c == '\n') {
            lineFeed = true;
        }
    }
    out[at] = 0;
}

void GlyphCalendarCell::SetupFont(CanvasMapper* canvas)
{
    GlyphCalendar* calendar = GetCalendar();
    if (!m_font || !calendar)
        return;
    int cx, cy, w, h;
    BoxInPixels(this, canvas, &cx, &cy, &w, &h);
    m_font->SetBorder(cx, cy, w, h, GetInt(tag::PA));
    char expanded[256];
    bool holiday = false;
    // Has to come before the choice of colour, since the expansion finds out whether the day is a
    // holiday.
    ExpandTemplate(ShownText(), expanded, sizeof expanded, &holiday);
    m_font->SetString(expanded);
    m_font->SetFontFace(0, GetString(tag::Face1));
    m_font->SetFontFace(1, GetString(tag::Face2));
    m_font->SetStyle(GetBool(tag::Bold), GetBool(tag::Italic));
    m_font->SetAlign(GetInt(tag::Align));
    ApplyBrushes(m_font.get(), false);
    m_font->SetGradation(0, nullptr);

    const int32_t index = GetInt(tag::CellIndex);
    const bool absolute = GetBool(tag::CellAbsolute);
    uint32_t color;
    if (GetBool(tag::CellNoDate))
        color = uint32_t(GetInt(CalendarColorTag(8)));
    else if (holiday)
        color = uint32_t(GetInt(CalendarColorTag(7)));
    else
        color = uint32_t(GetInt(CalendarColorTag(calendar->WeekdayOfCell(index, absolute))));
    // Halves each colour channel for days of other months. The mask removes the bits shifted in
    // from the neighbouring channel: 0xFF8040 becomes 0x7F4020.
    if (!calendar->IsDayInMonth(index, absolute))
        color = (color >> 1) & 0x7F7F7F7F;
    m_font->SetFontColor(color);

    // With the tag off, sizing is left to the font object and the FontSize property stays as it
    // is.
    if (!GetBool(tag::AutoSize)) {
        m_font->AutoSize();
        return;
    }
    // Counts bytes for each line: "12\nab" gives 2 lines and a longest of 3. There is at least one
    // line, so the division below is valid.
    int32_t lines = 0, longest = 0, current = 0;
    for (const char* p = expanded;; ++p) {
        if (*p == '\n' || *p == 0) {
            ++lines;
            longest = std::max(longest, current);
            if (*p == 0)
                break;
            current = 1; // the line feed counts with the next line
        } else {
            ++current;
        }
    }
    int fw = 0, fh = 0;
    FitSize((longest + 1) / 2, lines, GetInt(tag::PW), GetInt(tag::PH), &fw, &fh);
    // Limits the size to about four fifths of a line's share of the height: height 1000 with 2
    // lines allows 402.
    const int32_t size = std::min<int32_t>(fh, (GetInt(tag::PH) * 206 / lines) / 256);
    // This replaces the cell's reference to the calendar's font size with a value of its own.
    SetInt(tag::FontSize, size);
    m_font->SetFontSize(HeightToPixels(canvas, size));
    // The estimate takes two characters to an em; wider words (weekday names in
    // Latin letters) are brought inside the cell by what the face measures.
    int width = 0;
    m_font->CalcBorder(nullptr, nullptr, &width, nullptr);
    // Shrinks in proportion: size 20 measuring 80 pixels in a cell of 60 becomes 15, and at least
    // 1 is kept for very narrow cells.
    if (width > w && width > 0)
        m_font->SetFontSize(std::max(1, m_font->GetFontSize() * w / width));
}

} // namespace lum::editor
