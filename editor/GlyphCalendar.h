// The calendar glyph ("gCAL"): a matrix of calendar cells ("GCLE") showing one
// month. The calendar holds the month, formats, colours and text settings; each
// cell holds a template such as "[D]" and an index into the month, and draws the
// template expanded for its date (day, weekday, month, year, the traditional
// six-day name, holiday and event names), coloured by weekday and holiday.
// Cells refer to the calendar's text and colour properties by reference values.
#pragma once

#include "editor/GlyphMatrix.h"
#include "editor/GlyphText.h"

#include <array>

namespace lum::editor {

namespace tag {
inline constexpr int32_t CalendarYear = GlyphTag("PCY ");
inline constexpr int32_t CalendarMonth = GlyphTag("PCM ");
inline constexpr int32_t CalendarLayout = GlyphTag("PCTY");
inline constexpr int32_t CalendarLayoutOptions = GlyphTag("PCLO");
inline constexpr int32_t CalendarFirstDay = GlyphTag("PCFW");
inline constexpr int32_t CalendarOtherMonths = GlyphTag("PCSO");
inline constexpr int32_t CalendarShowEvents = GlyphTag("PCSE");
inline constexpr int32_t CalendarRokuyouMask = GlyphTag("PCSK");
inline constexpr int32_t CalendarYearFormat = GlyphTag("PCYF");
inline constexpr int32_t CalendarMonthFormat = GlyphTag("PCMF");
inline constexpr int32_t CalendarDayFormat = GlyphTag("PCDF");
inline constexpr int32_t CalendarWeekdayFormat = GlyphTag("PCWF");
inline constexpr int32_t CellIndex = GlyphTag("PCD ");
inline constexpr int32_t CellAbsolute = GlyphTag("PCDA");
inline constexpr int32_t CellNoDate = GlyphTag("PCND");
} // namespace tag

// "PCSC" (Sunday) .. "VCSC" (Saturday) for 0..6, "WCSC" holidays, "XCSC" no date.
constexpr int32_t CalendarColorTag(int index) { return GlyphTag("PCSC") + index; }

class GlyphCalendar : public GlyphMatrix {
public:
    GlyphCalendar();
    int32_t GetType() const override;
    std::unique_ptr<Glyph> Clone() const override;
    void Recalc(bool force) override;

    void SetMonth(int32_t year, int32_t month, bool force);

    // The layouts: each sets the month and replaces every cell.
    void BuildMonthGrid(int32_t year, int32_t month, const char* header, const char* day, const char* note);
    void BuildDayRow(int32_t year, int32_t month, int32_t first, int32_t last, const char* weekday, const char* day,
        const char* note);
    void BuildDayColumn(int32_t year, int32_t month, int32_t first, int32_t last, const char* weekday,
        const char* day, const char* note);
    void BuildSingleCell(int32_t year, int32_t month, const char* text);

    int32_t DayOfCell(int32_t index, bool absolute) const;
    int32_t WeekdayOfCell(int32_t index, bool absolute) const;
    bool IsRowInMonth(int32_t index, bool absolute) const;
    bool IsDayInMonth(int32_t index, bool absolute) const;
    // Writes one field of the cell's date; answers the bytes written.
    int32_t FormatField(int32_t index, char letter, bool absolute, char* out, int32_t capacity, bool* holiday) const;
    // The names of the rules of the cell's date, line feed between them.
    int32_t HolidayNames(int32_t index, bool absolute, char* out, int32_t capacity, bool* holiday) const;

    int32_t GetYear() const { return m_year; }
    int32_t GetMonth() const { return m_month; }
    int32_t GetFirstWeekday() const { return m_firstWeekday; }

    static int32_t MonthLength(int32_t year, int32_t month);

private:
    Glyph* CreateCell(int32_t x, int32_t y, int32_t w, int32_t h, int32_t index, bool absolute, const char* text);
    // The date of a cell moved into the neighbouring month when outside the shown one.
    void CellDate(int32_t index, bool absolute, int32_t* year, int32_t* month, int32_t* day) const;

    int32_t m_year { -1 };
    int32_t m_month { -1 };
    int32_t m_firstDayOfWeek { -1 };
    int32_t m_firstWeekday { -1 };
    std::array<int8_t, 96> m_rokuyou {};
};

class GlyphCalendarCell : public GlyphTextEx {
public:
    int32_t GetType() const override;
    void Accept(GlyphVisitor* visitor, int32_t argument) override;
    std::unique_ptr<Glyph> Clone() const override;
    void Recalc(bool force) override;
    bool RebuildFromOutline() override { return RebuildFromOutlineData(false); }
    void SetupFont(CanvasMapper* canvas) override;

    // The template expanded for the cell's date (at most 255 bytes).
    void ExpandTemplate(const char* text, char* out, size_t capacity, bool* holiday) const;

private:
    GlyphCalendar* GetCalendar() const;
};

} // namespace lum::editor
