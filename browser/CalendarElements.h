// The tree the calendar view shows: one year, its twelve months, their days
// and the photos of each day. Every element knows where it is drawn now
// (current rectangle) and where the view's layout wants it (target
// rectangle), and a fade level for the month level's cross-fades; the
// layouts (CalendarLayouts.h) place, draw, hit and collect the elements by
// kind, visiting the tree through CalendarVisitor. Elements are counted: containers and lists hold one reference on
// each element they keep, so a selected photo outlives a replaced year.
//
// User-interface thread only.
#pragma once

#include "calendar/CalendarMath.h"
#include "wintypes.h"

#include <string>
#include <vector>

class CellMover;
class WrapCore;

namespace CalendarKind {
constexpr DWORD Container = 0x80000000;
constexpr DWORD Year = 0x80000002;
constexpr DWORD Month = 0x80000003;
constexpr DWORD Day = 0x80000004;
constexpr DWORD Photo = 5;
} // namespace CalendarKind

// 0 Sunday .. 6 Saturday.
int WeekdayOf(int year, int month, int day);
// The rows of a month's calendar page when weeks start on `firstDayOfWeek`.
int WeekRows(int weekdayOfFirst, int days, int firstDayOfWeek);

class CalendarElement;
class CalendarElementList;
class CalendarYearElement;
class CalendarMonthElement;
class CalendarDayElement;
class CalendarPhotoElement;

// What walks the tree by kind: an element hands itself to the call for its
// kind, a container then hands on each child. The view's layouts
// (CalendarLayout) are the visitors; what a visitor leaves alone keeps its
// target, is not drawn and is neither found nor collected.
class CalendarVisitor {
public:
    virtual void LayoutYear(CalendarYearElement*) { }
    virtual void LayoutMonth(CalendarMonthElement*) { }
    virtual void LayoutDay(CalendarDayElement*) { }
    virtual void LayoutPhoto(CalendarPhotoElement*) { }
    virtual void DrawYear(CalendarYearElement*) { }
    virtual void DrawMonth(CalendarMonthElement*) { }
    virtual void DrawDay(CalendarDayElement*) { }
    virtual void DrawPhoto(CalendarPhotoElement*) { }
    virtual CalendarElement* CollectYear(CalendarYearElement*, const RECT&) { return nullptr; }
    virtual CalendarElement* FindYear(CalendarYearElement*, POINT) { return nullptr; }
    virtual CalendarElement* CollectMonth(CalendarMonthElement*, const RECT&) { return nullptr; }
    virtual CalendarElement* FindMonth(CalendarMonthElement*, POINT) { return nullptr; }
    virtual CalendarElement* CollectDay(CalendarDayElement*, const RECT&) { return nullptr; }
    virtual CalendarElement* FindDay(CalendarDayElement*, POINT) { return nullptr; }
    virtual CalendarElement* CollectPhoto(CalendarPhotoElement*, const RECT&) { return nullptr; }
    virtual CalendarElement* FindPhoto(CalendarPhotoElement*, POINT) { return nullptr; }

protected:
    CalendarVisitor() = default;
    ~CalendarVisitor() = default;
};

class CalendarElement {
public:
    static constexpr DWORD kSelected = 0x1;

    explicit CalendarElement(CalendarElement* parent) : m_parent(parent) { }
    CalendarElement(const CalendarElement&) = delete;
    CalendarElement& operator=(const CalendarElement&) = delete;

    virtual DWORD GetKind() const = 0;
    bool IsContainer() const { return (GetKind() & CalendarKind::Container) != 0; }
    // One step of the rectangle toward its target and of the level toward its
    // target level (16 per step); containers step their children too. TRUE
    // when anything changed.
    virtual BOOL Animate(CellMover* mover);
    virtual CalendarElement* HitTest(POINT point);
    virtual CalendarElement* HitTestRect(const RECT& rect);
    virtual BOOL Collect(CalendarVisitor* visitor, const RECT& rect, CalendarElementList& list);
    virtual CalendarElement* Find(CalendarVisitor* visitor, POINT point);
    virtual void Layout(CalendarVisitor* visitor);
    virtual void Draw(CalendarVisitor* visitor);
    // flags = ((flags | set) & ~clear) ^ toggle, for this element and every child.
    virtual DWORD ChangeFlags(DWORD set, DWORD clear, DWORD toggle);

    void AddRef() { ++m_refs; }
    void Release();

    CalendarElement* GetParent() const { return m_parent; }
    RECT m_current {};
    RECT m_target {};
    BYTE m_currentLevel { 255 };
    BYTE m_targetLevel { 255 };
    DWORD m_flags { 0 };
    bool IsSelected() const { return (m_flags & kSelected) != 0; }

protected:
    virtual ~CalendarElement() = default;
    CalendarElement* m_parent;

private:
    int m_refs { 0 };
};

// An ordered list holding one reference on each element.
class CalendarElementList {
public:
    CalendarElementList() = default;
    CalendarElementList(const CalendarElementList&) = delete;
    CalendarElementList& operator=(const CalendarElementList&) = delete;
    ~CalendarElementList() { Clear(); }

    void Add(CalendarElement* element);
    // FALSE when the element is not listed.
    BOOL Erase(CalendarElement* element);
    void Clear();
    bool Contains(const CalendarElement* element) const;
    int Count() const { return static_cast<int>(m_items.size()); }
    CalendarElement* At(int index) const { return m_items[static_cast<size_t>(index)]; }
    std::vector<CalendarElement*>::const_iterator begin() const { return m_items.begin(); }
    std::vector<CalendarElement*>::const_iterator end() const { return m_items.end(); }

private:
    std::vector<CalendarElement*> m_items;
};

class CalendarElementGroup : public CalendarElement {
public:
    using CalendarElement::CalendarElement;
    BOOL Animate(CellMover* mover) override;
    BOOL Collect(CalendarVisitor* visitor, const RECT& rect, CalendarElementList& list) override;
    CalendarElement* Find(CalendarVisitor* visitor, POINT point) override;
    void Layout(CalendarVisitor* visitor) override;
    void Draw(CalendarVisitor* visitor) override;
    DWORD ChangeFlags(DWORD set, DWORD clear, DWORD toggle) override;

    // Takes a reference; answers the child's index.
    int AddChild(CalendarElement* child);
    CalendarElement* GetChild(int index) const;
    int ChildCount() const { return static_cast<int>(m_children.size()); }
    // Appends each child and, with `recursive`, each container child's
    // children right after it.
    void CollectChildren(CalendarElementList& list, bool recursive) const;

protected:
    ~CalendarElementGroup() override;
    std::vector<CalendarElement*> m_children;
};

class CalendarYearElement final : public CalendarElementGroup {
public:
    // Twelve months with their days and holiday data; no photos yet.
    explicit CalendarYearElement(int year);
    DWORD GetKind() const override { return CalendarKind::Year; }
    int GetYear() const { return m_year; }
    CalendarMonthElement* GetMonth(int month) const; // 1..12
    CalendarDayElement* GetDay(int month, int day) const;
    // The view owns the year and deletes it directly.
    void Destroy() { Release(); }
    // Reads every day's holidays again when the holiday rules were loaded anew
    // since they were read; TRUE when it did.
    bool RefreshHolidays();

private:
    int m_year;
    unsigned m_holidayGeneration;
};

class CalendarMonthElement final : public CalendarElementGroup {
public:
    CalendarMonthElement(CalendarYearElement* year, int month);
    DWORD GetKind() const override { return CalendarKind::Month; }
    int GetYear() const;
    int GetMonth() const { return m_month; }
    int GetFirstWeekday() const { return m_firstWeekday; }
    int GetDays() const { return m_days; }
    int GetWeekRows() const { return m_weekRows; }
    const std::string& GetName() const { return m_name; }
    CalendarDayElement* GetDay(int day) const;

private:
    int m_month;
    int m_firstWeekday;
    int m_days;
    int m_weekRows;
    std::string m_name;
};

class CalendarDayElement final : public CalendarElementGroup {
public:
    CalendarDayElement(CalendarMonthElement* month, int day, int dayOfYear);
    DWORD GetKind() const override { return CalendarKind::Day; }
    CalendarElement* Find(CalendarVisitor* visitor, POINT point) override;
    int GetYear() const;
    int GetMonth() const;
    int GetDay() const { return m_day; }
    int GetDayOfYear() const { return m_dayOfYear; }
    int GetWeekday() const { return m_weekday; }
    bool IsHoliday() const { return m_holiday; }
    const std::string& GetHolidayText() const { return m_holidayText; }
    int GetCurrentPhoto() const { return m_currentPhoto; }
    // Wraps into 0 .. photos - 1; 0 without photos.
    void SetCurrentPhoto(int index);
    CalendarMonthElement* GetMonthElement() const { return static_cast<CalendarMonthElement*>(m_parent); }
    // The holiday flag and names of the day, from the holiday rules as they are.
    void ReadHolidays();

private:
    int m_day;
    int m_dayOfYear;
    int m_weekday;
    int m_currentPhoto { 0 };
    bool m_holiday { false };
    std::string m_holidayText;
};

class CalendarPhotoElement final : public CalendarElement {
public:
    // Holds one reference on the item.
    CalendarPhotoElement(CalendarDayElement* day, WrapCore* item, int index, const SYSTEMTIME& date);
    DWORD GetKind() const override { return CalendarKind::Photo; }
    WrapCore* GetItem() const { return m_item; }
    int GetIndex() const { return m_index; }
    const SYSTEMTIME& GetDate() const { return m_date; }
    CalendarDayElement* GetDayElement() const { return static_cast<CalendarDayElement*>(m_parent); }

protected:
    ~CalendarPhotoElement() override;

private:
    WrapCore* m_item;
    int m_index;
    SYSTEMTIME m_date;
};
