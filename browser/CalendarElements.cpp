/*
 * Builds the tree of one year down to its days, working out weekdays, week rows and holiday texts
 * on the way, and carries out the walks over it. A layout, draw, find or collect call enters at an
 * element, which passes itself to the visitor call for its kind; a container also hands the
 * request to its children. Between layouts, Animate moves the drawn state toward the targets in
 * steps. AddChild and list entries count references, while the link from child to parent does not.
 * Construction order matters, since a day reads its weekday and date from its month and year.
 */
#include "browser/CalendarElements.h"

#include "calendar/HolidayCalendar.h"
#include "render/RenderCell.h"
#include "render/WrapCore.h"

#include "user_rect.h"
#include "kernel.h"

#include <algorithm>
#include <cstdlib>

// Counted here for every year: the date class knows only the years 100 to
// 9999 and answers an error for the others, which the colour and name tables
// indexed by the weekday cannot take.
int WeekdayOf(int year, int month, int day)
{
    static constexpr int kMonthShift[12] = { 0, 3, 2, 5, 0, 3, 5, 1, 4, 6, 2, 4 };
    // Keeps the table index in range; a month of 0 counts as January and 13 as December.
    month = std::clamp(month, 1, 12);
    // The Gregorian calendar repeats every 400 years (146097 days, whole weeks).
    long long y = static_cast<long long>(year) % 400 + 400;
    // January and February belong to the previous year here, so a leap day comes last in its
    // counting year and shifts only the dates after it.
    if (month < 3)
        y -= 1;
    // For 1 March 2024 the year reduces to 424, and 424 + 106 - 4 + 1 + 2 + 1 = 530 leaves 5, a
    // Friday.
    const long long days = y + y / 4 - y / 100 + y / 400 + kMonthShift[month - 1] + day;
    // The day is not clamped, so the sum can be negative; adding 7 before the second remainder
    // still gives 0 to 6.
    return static_cast<int>((days % 7 + 7) % 7);
}

// Counts the blank cells before the first day plus the days, rounded up to whole weeks. With weeks
// starting on Sunday, 31 days from a Saturday give (6 + 31 + 6) / 7 = 6 rows, and 28 days from a
// Sunday give 4. Adding 7 keeps the offset from going negative when the month starts on a weekday
// numbered below the week's first.
int WeekRows(int weekdayOfFirst, int days, int firstDayOfWeek)
{
    return ((weekdayOfFirst - firstDayOfWeek + 7) % 7 + days + 6) / 7;
}

// ---- the element

void CalendarElement::Release()
{
    // The count starts at 0, so an element nobody has referenced is deleted by its first Release;
    // a year's Destroy works this way. The caller must not use the pointer afterwards unless it
    // holds another reference.
    if (--m_refs <= 0)
        delete this;
}

BOOL CalendarElement::Animate(CellMover* mover)
{
    // Without a mover the rectangle stays where it is, but the level below still fades.
    BOOL changed = mover && mover->Step(m_target, m_current) ? TRUE : FALSE;
    int diff = static_cast<int>(m_targetLevel) - static_cast<int>(m_currentLevel);
    if (diff != 0) {
        // The last step is cut to what remains, so the level lands exactly on its target: from 255
        // to 0 it takes fifteen steps of 16 and one of 15.
        diff = std::clamp(diff, -16, 16);
        m_currentLevel = static_cast<BYTE>(m_currentLevel + diff);
        changed = TRUE;
    }
    return changed;
}

// Tests the rectangle as drawn now, not the target, so a hit matches the screen during an
// animation. The right and bottom edges lie outside.
CalendarElement* CalendarElement::HitTest(POINT point) { return PtInRect(&m_current, point) ? this : nullptr; }

CalendarElement* CalendarElement::HitTestRect(const RECT& rect)
{
    RECT meet;
    return IntersectRect(&meet, &m_current, &rect) ? this : nullptr;
}

namespace {

CalendarElement* CollectOf(CalendarVisitor* visitor, CalendarElement* e, const RECT& rect)
{
    switch (e->GetKind()) {
    case CalendarKind::Year: return visitor->CollectYear(static_cast<CalendarYearElement*>(e), rect);
    case CalendarKind::Month: return visitor->CollectMonth(static_cast<CalendarMonthElement*>(e), rect);
    case CalendarKind::Day: return visitor->CollectDay(static_cast<CalendarDayElement*>(e), rect);
    default: return visitor->CollectPhoto(static_cast<CalendarPhotoElement*>(e), rect);
    }
}

CalendarElement* FindOf(CalendarVisitor* visitor, CalendarElement* e, POINT point)
{
    switch (e->GetKind()) {
    case CalendarKind::Year: return visitor->FindYear(static_cast<CalendarYearElement*>(e), point);
    case CalendarKind::Month: return visitor->FindMonth(static_cast<CalendarMonthElement*>(e), point);
    case CalendarKind::Day: return visitor->FindDay(static_cast<CalendarDayElement*>(e), point);
    default: return visitor->FindPhoto(static_cast<CalendarPhotoElement*>(e), point);
    }
}

} // namespace

BOOL CalendarElement::Collect(CalendarVisitor* visitor, const RECT& rect, CalendarElementList& list)
{
    if (visitor)
        if (CalendarElement* found = CollectOf(visitor, this, rect))
            list.Add(found);
    // Tells whether the list holds anything at all, including entries it had before this call.
    return list.Count() > 0;
}

CalendarElement* CalendarElement::Find(CalendarVisitor* visitor, POINT point)
{
    return visitor ? FindOf(visitor, this, point) : nullptr;
}

// The cast holds because containers override this and Draw; a new childless kind would need its
// own overrides.
void CalendarElement::Layout(CalendarVisitor* visitor)
{
    if (visitor)
        visitor->LayoutPhoto(static_cast<CalendarPhotoElement*>(this));
}

void CalendarElement::Draw(CalendarVisitor* visitor)
{
    if (visitor)
        visitor->DrawPhoto(static_cast<CalendarPhotoElement*>(this));
}

DWORD CalendarElement::ChangeFlags(DWORD set, DWORD clear, DWORD toggle)
{
    // Clear wins over set for the same bit, and toggle acts last: clearing and toggling a bit
    // together leaves it set whatever it was.
    m_flags = ((m_flags | set) & ~clear) ^ toggle;
    return m_flags;
}

// ---- the list

void CalendarElementList::Add(CalendarElement* element)
{
    // Null is skipped, but duplicates are not: an element added twice is listed twice and holds
    // two references.
    if (!element)
        return;
    element->AddRef();
    m_items.push_back(element);
}

BOOL CalendarElementList::Erase(CalendarElement* element)
{
    auto at = std::find(m_items.begin(), m_items.end(), element);
    if (at == m_items.end())
        return FALSE;
    m_items.erase(at);
    // Removes one entry with its one reference. This may delete the element, so the entry leaves
    // the list first.
    element->Release();
    return TRUE;
}

void CalendarElementList::Clear()
{
    std::vector<CalendarElement*> items;
    // The list is emptied before the releases, so nothing run by a deletion can meet a dying
    // element in it.
    items.swap(m_items);
    for (CalendarElement* element : items)
        element->Release();
}

bool CalendarElementList::Contains(const CalendarElement* element) const
{
    return std::find(m_items.begin(), m_items.end(), element) != m_items.end();
}

// ---- containers

CalendarElementGroup::~CalendarElementGroup()
{
    // A child that a list still holds lives on, but its parent pointer then leads to a deleted
    // group and must not be followed.
    for (CalendarElement* child : m_children)
        child->Release();
}

int CalendarElementGroup::AddChild(CalendarElement* child)
{
    // The child must not be null, and its parent is the one given to its constructor; adding it
    // here does not change that.
    child->AddRef();
    m_children.push_back(child);
    return static_cast<int>(m_children.size()) - 1;
}

CalendarElement* CalendarElementGroup::GetChild(int index) const
{
    // GetMonth and GetDay rely on this null for dates that do not exist, such as 30 February.
    if (index < 0 || index >= ChildCount())
        return nullptr;
    return m_children[static_cast<size_t>(index)];
}

void CalendarElementGroup::CollectChildren(CalendarElementList& list, bool recursive) const
{
    for (CalendarElement* child : m_children) {
        list.Add(child);
        if (recursive && child->IsContainer())
            static_cast<CalendarElementGroup*>(child)->CollectChildren(list, true);
    }
}

BOOL CalendarElementGroup::Animate(CellMover* mover)
{
    BOOL changed = CalendarElement::Animate(mover);
    // Each child steps even after a change is known; stopping early would freeze the later ones
    // for this step.
    for (CalendarElement* child : m_children)
        if (child->Animate(mover))
            changed = TRUE;
    return changed;
}

BOOL CalendarElementGroup::Collect(CalendarVisitor* visitor, const RECT& rect, CalendarElementList& list)
{
    CalendarElement::Collect(visitor, rect, list);
    for (CalendarElement* child : m_children)
        child->Collect(visitor, rect, list);
    return list.Count() > 0;
}

CalendarElement* CalendarElementGroup::Find(CalendarVisitor* visitor, POINT point)
{
    // The container answers before its children, so a visitor that finds a month hides the days in
    // it. Days reverse this order.
    if (CalendarElement* self = CalendarElement::Find(visitor, point))
        return self;
    for (CalendarElement* child : m_children)
        if (CalendarElement* found = child->Find(visitor, point))
            return found;
    return nullptr;
}

void CalendarElementGroup::Layout(CalendarVisitor* visitor)
{
    if (!visitor)
        return;
    // The container is placed before its children, so their placement can build on its new target.
    switch (GetKind()) {
    case CalendarKind::Year: visitor->LayoutYear(static_cast<CalendarYearElement*>(this)); break;
    case CalendarKind::Month: visitor->LayoutMonth(static_cast<CalendarMonthElement*>(this)); break;
    default: visitor->LayoutDay(static_cast<CalendarDayElement*>(this)); break;
    }
    for (CalendarElement* child : m_children)
        child->Layout(visitor);
}

void CalendarElementGroup::Draw(CalendarVisitor* visitor)
{
    if (!visitor)
        return;
    switch (GetKind()) {
    case CalendarKind::Year: visitor->DrawYear(static_cast<CalendarYearElement*>(this)); break;
    case CalendarKind::Month: visitor->DrawMonth(static_cast<CalendarMonthElement*>(this)); break;
    default: visitor->DrawDay(static_cast<CalendarDayElement*>(this)); break;
    }
    // Children are drawn after their container and so appear on top of it.
    for (CalendarElement* child : m_children)
        child->Draw(visitor);
}

DWORD CalendarElementGroup::ChangeFlags(DWORD set, DWORD clear, DWORD toggle)
{
    const DWORD flags = CalendarElement::ChangeFlags(set, clear, toggle);
    for (CalendarElement* child : m_children)
        child->ChangeFlags(set, clear, toggle);
    return flags;
}

// ---- the kinds

CalendarYearElement::CalendarYearElement(int year)
    : CalendarElementGroup(nullptr), m_year(year),
      m_holidayGeneration(HolidayCalendar::GetInstance().GetRulesGeneration())
{
    // The months ask this year for its number while it is still being constructed, which works
    // because the initializers have already set it.
    for (int month = 1; month <= 12; ++month)
        AddChild(new CalendarMonthElement(this, month));
}

bool CalendarYearElement::RefreshHolidays()
{
    const unsigned generation = HolidayCalendar::GetInstance().GetRulesGeneration();
    if (generation == m_holidayGeneration)
        return false;
    m_holidayGeneration = generation;
    for (int month = 1; month <= 12; ++month)
        if (CalendarMonthElement* element = GetMonth(month))
            for (int day = 1; day <= element->GetDays(); ++day)
                if (CalendarDayElement* dayElement = element->GetDay(day))
                    dayElement->ReadHolidays();
    return true;
}

CalendarMonthElement* CalendarYearElement::GetMonth(int month) const
{
    return static_cast<CalendarMonthElement*>(GetChild(month - 1));
}

CalendarDayElement* CalendarYearElement::GetDay(int month, int day) const
{
    CalendarMonthElement* element = GetMonth(month);
    return element ? element->GetDay(day) : nullptr;
}

CalendarMonthElement::CalendarMonthElement(CalendarYearElement* year, int month)
    : CalendarElementGroup(year), m_month(month)
{
    const int y = year->GetYear();
    m_firstWeekday = WeekdayOf(y, month, 1);
    m_days = DaysInMonth(y, month);
    m_weekRows = WeekRows(m_firstWeekday, m_days, HolidayCalendar::GetInstance().GetFirstDayOfWeek());
    SYSTEMTIME first {};
    // Only the month's name is wanted, so a fixed year serves, including for years the date
    // formatting would refuse. If formatting fails the name stays empty.
    first.wYear = 2000;
    first.wMonth = static_cast<WORD>(month);
    first.wDay = 1;
    char name[256] = {};
    if (GetDateFormat(LOCALE_USER_DEFAULT, 0, &first, "MMMM", name, sizeof name) > 0)
        m_name = name;
    int dayOfYear = 0;
    for (int m = 1; m < month; ++m)
        dayOfYear += DaysInMonth(y, m);
    // The first weekday must be set before this loop, as each day derives its own from it. The day
    // of the year counts from 0: 1 March of a leap year gets 31 + 29 = 60.
    for (int day = 1; day <= m_days; ++day)
        AddChild(new CalendarDayElement(this, day, dayOfYear + day - 1));
}

int CalendarMonthElement::GetYear() const { return static_cast<CalendarYearElement*>(m_parent)->GetYear(); }

CalendarDayElement* CalendarMonthElement::GetDay(int day) const
{
    return static_cast<CalendarDayElement*>(GetChild(day - 1));
}

CalendarDayElement::CalendarDayElement(CalendarMonthElement* month, int day, int dayOfYear)
    : CalendarElementGroup(month), m_day(day), m_dayOfYear(dayOfYear)
{
    m_weekday = (month->GetFirstWeekday() + day - 1) % 7;
    ReadHolidays();
}

void CalendarDayElement::ReadHolidays()
{
    // Starts from nothing because RefreshHolidays calls this again on days already filled.
    m_holiday = false;
    m_holidayText.clear();
    const CalendarMonthElement* month = GetMonthElement();
    if (RuleList* rules = HolidayCalendar::GetInstance().GetRulesForDate(month->GetYear(), month->GetMonth(), m_day)) {
        for (int i = 0; i < rules->GetCount(); ++i) {
            const DateRule* rule = rules->GetAt(i);
            if (!rule)
                continue;
            if (rule->IsHoliday())
                m_holiday = true;
            const char* name = rule->GetName();
            // Names are kept for rules that are not holidays too, one per line, so a day can have
            // text without the holiday flag.
            if (name && *name) {
                if (!m_holidayText.empty())
                    m_holidayText += "\n";
                m_holidayText += name;
            }
        }
    }
}

int CalendarDayElement::GetYear() const { return GetMonthElement()->GetYear(); }

int CalendarDayElement::GetMonth() const { return GetMonthElement()->GetMonth(); }

void CalendarDayElement::SetCurrentPhoto(int index)
{
    const int count = ChildCount();
    // The remainder of a negative index is negative in C++, hence the second one: with 3 photos,
    // -1 gives 2 and 3 gives 0.
    m_currentPhoto = count > 0 ? ((index % count) + count) % count : 0;
}

CalendarElement* CalendarDayElement::Find(CalendarVisitor* visitor, POINT point)
{
    // A photo under the point wins over its day.
    CalendarElement* self = CalendarElement::Find(visitor, point);
    for (CalendarElement* child : m_children)
        if (CalendarElement* found = child->Find(visitor, point))
            return found;
    return self;
}

CalendarPhotoElement::CalendarPhotoElement(CalendarDayElement* day, WrapCore* item, int index, const SYSTEMTIME& date)
    : CalendarElement(day), m_item(item), m_index(index), m_date(date)
{
    // The item may be null; otherwise this reference keeps it alive until the element is
    // destroyed.
    if (m_item)
        m_item->AddRef();
}

CalendarPhotoElement::~CalendarPhotoElement()
{
    if (m_item)
        m_item->Release();
}
