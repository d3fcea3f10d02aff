// The three layouts of the calendar view, one per level: the year (twelve
// small month grids), the month (a calendar page whose days cycle through
// their photos) and the day (the day's photos in rows, one per hour). A
// layout visits the element tree: for each kind it sets where an element
// belongs, draws it into the back buffer, says which element a point hits
// and which a rectangle collects, and names the element its level is about.
// Elements a layout does not care about keep their targets and are not drawn.
//
// Rectangles are in document coordinates (client plus scroll position); the
// viewport is the client rectangle, so its left and top are 0.
//
// User-interface thread only.
#pragma once

#include "browser/CalendarElements.h"

#include "duzo_font.h"
#include "duzo_image.h"

#include <array>
#include <memory>
#include <string>
#include <vector>

namespace CalendarColors {
// Indexed by weekday, 0 Sunday .. 6 Saturday; index 0 also serves holidays
// in the day-number and day-cell tables.
extern const COLORREF kWeekdayHeaderText[7];
extern const COLORREF kDayNumberText[7];
extern const COLORREF kDayCell[7];
extern const COLORREF kHourBand[24];
constexpr COLORREF kOutsideMonth = 0xF5F5F5;
constexpr COLORREF kHeaderBackground = 0xE1EBED;
constexpr COLORREF kOtherDay = 0xDAD5D2;
constexpr COLORREF kMonthName = 0x665353;
constexpr COLORREF kSelectedPhoto = 0x771818;
} // namespace CalendarColors

class CalendarLayout : public CalendarVisitor {
public:
    enum Kind { kYear = 0, kMonth = 1, kDay = 2 };

    explicit CalendarLayout(TImage* backBuffer) : m_backBuffer(backBuffer) { }
    virtual ~CalendarLayout() = default;
    CalendarLayout(const CalendarLayout&) = delete;
    CalendarLayout& operator=(const CalendarLayout&) = delete;

    virtual int GetKind() const = 0;
    // Called once the whole tree was drawn into the frame.
    virtual void FinishFrame() { }
    // The element the level is about (the year, the shown month, the shown
    // day), reached from any element of the tree; none when it does not exist.
    virtual CalendarElement* CurrentElement(CalendarElement* any) = 0;

    // Viewport and content rectangle become the client rectangle.
    void SetViewport(const RECT& client, POINT scroll);
    const RECT& GetContentRect() const { return m_content; }
    const RECT& GetViewport() const { return m_viewport; }
    void SetDate(int year, int month, int day);
    int GetYear() const { return m_year; }
    int GetMonth() const { return m_month; }
    int GetDay() const { return m_day; }

protected:
    int Width() const { return m_viewport.right - m_viewport.left; }
    int Height() const { return m_viewport.bottom - m_viewport.top; }
    // The grid column of the month's first day.
    static int MonthOffset(const CalendarMonthElement* month);

    TImage* m_backBuffer;
    RECT m_viewport {};
    POINT m_scroll {};
    RECT m_content {};
    int m_year { 0 };
    int m_month { 0 };
    int m_day { 0 };
};

class CalendarYearLayout final : public CalendarLayout {
public:
    // `slide` -1, 0 or 1 places the whole year one viewport height up or down.
    CalendarYearLayout(TImage* backBuffer, int slide);
    int GetKind() const override { return kYear; }
    void LayoutYear(CalendarYearElement* year) override;
    void LayoutMonth(CalendarMonthElement* month) override;
    void LayoutDay(CalendarDayElement* day) override;
    void LayoutPhoto(CalendarPhotoElement* photo) override;
    void DrawMonth(CalendarMonthElement* month) override;
    void DrawPhoto(CalendarPhotoElement* photo) override;
    CalendarElement* FindMonth(CalendarMonthElement* month, POINT point) override;
    CalendarElement* CurrentElement(CalendarElement* any) override;

private:
    int m_slide;
    TFont m_nameFont;
};

class CalendarMonthLayout final : public CalendarLayout {
public:
    static constexpr int kHeaderHeight = 28;

    explicit CalendarMonthLayout(TImage* backBuffer);
    int GetKind() const override { return kMonth; }
    void LayoutYear(CalendarYearElement* year) override;
    void LayoutMonth(CalendarMonthElement* month) override;
    void LayoutDay(CalendarDayElement* day) override;
    void LayoutPhoto(CalendarPhotoElement* photo) override;
    void DrawYear(CalendarYearElement* year) override;
    void DrawMonth(CalendarMonthElement* month) override;
    void DrawDay(CalendarDayElement* day) override;
    void DrawPhoto(CalendarPhotoElement* photo) override;
    // The weekday header, over everything drawn before it.
    void FinishFrame() override;
    CalendarElement* FindDay(CalendarDayElement* day, POINT point) override;
    CalendarElement* CurrentElement(CalendarElement* any) override;

    const std::string& GetWeekdayName(int weekday) const { return m_weekdayNames[static_cast<size_t>(weekday)]; }
    // Seven variants of the number n (1..31), one per weekday colour, each on
    // a white halo, side by side in one 32-bit picture.
    const TImage* GetDayNumberImage(int n) const;

private:
    void BuildDayNumberImages();
    void DrawDayNumber(CalendarDayElement* day);
    // Whether the month lies at most one month from the shown one.
    bool IsNearShownMonth(int month) const;

    std::array<std::string, 7> m_weekdayNames;
    bool m_headerPending { false };
    TFont m_headerFont;
    std::vector<std::unique_ptr<TImage>> m_dayNumbers;
};

class CalendarDayLayout final : public CalendarLayout {
public:
    static constexpr int kLabelWidth = 46;
    static constexpr int kFirstCellOffset = 52;
    static constexpr int kCellGap = 54;
    static constexpr int kRowGap = 8;
    static constexpr int kEmptyHourHeight = 20;

    explicit CalendarDayLayout(TImage* backBuffer);
    int GetKind() const override { return kDay; }
    void SetCellSize(int width, int height);
    SIZE GetCellSize() const { return m_cell; }
    void LayoutYear(CalendarYearElement* year) override;
    void LayoutDay(CalendarDayElement* day) override;
    void LayoutPhoto(CalendarPhotoElement* photo) override;
    void DrawDay(CalendarDayElement* day) override;
    void DrawPhoto(CalendarPhotoElement* photo) override;
    CalendarElement* FindPhoto(CalendarPhotoElement* photo, POINT point) override;
    CalendarElement* CollectPhoto(CalendarPhotoElement* photo, const RECT& rect) override;
    CalendarElement* CurrentElement(CalendarElement* any) override;

    int GetFirstHour() const { return m_firstHour; }
    int GetLastHour() const { return m_lastHour; }
    int GetColumns() const { return m_columns; }
    const RECT& GetHourRow(int hour) const { return m_hourRows[static_cast<size_t>(hour)]; }

private:
    bool IsShownDay(const CalendarDayElement* day) const;
    bool IsNearShownMonth(const CalendarDayElement* day) const;
    void DrawDottedFrame(const RECT& r);

    SIZE m_cell { 72, 72 };
    TFont m_labelFont;
    int m_columns { 1 };
    int m_firstHour { 7 };
    int m_lastHour { 21 };
    std::array<std::vector<int>, 24> m_hourPhotos;
    std::array<RECT, 24> m_hourRows {};
};
