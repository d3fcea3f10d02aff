/*
 * Places and paints the calendar's tree of year, months, days and photos at three zoom levels.
 * Layout methods write m_target from the viewport and the date, while draw methods read m_current,
 * so a frame shows elements wherever they are at the moment. Layout must go from parent to child,
 * because days are placed from their month's target and photos from their day's target or hour
 * rows. SetViewport and SetDate have to come before layout. At month level a frame also needs
 * FinishFrame at its end, and the day level keeps hour lists and rows that its later steps read.
 */
#include "browser/CalendarLayouts.h"

#include "calendar/HolidayCalendar.h"
#include "render/WrapCore.h"

#include "duzo_effect.h"
#include "env/RatioFit.h"
#include "gdi.h"
#include "kernel.h"
#include "user_rect.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace CalendarColors {
const COLORREF kWeekdayHeaderText[7] = { 0x9789B8, 0x969A9E, 0x969A9E, 0x969A9E, 0x969A9E, 0x969A9E, 0xCD9081 };
// COLORREF holds blue, green, red from high byte to low: 0x8E4CFF is red 255, green 76, blue 142.
const COLORREF kDayNumberText[7] = { 0x8E4CFF, 0x665353, 0x665353, 0x665353, 0x665353, 0x665353, 0xE57030 };
const COLORREF kDayCell[7] = { 0xD7D3E7, 0xDAD5D2, 0xDAD5D2, 0xDAD5D2, 0xDAD5D2, 0xDAD5D2, 0xE5CFC3 };
const COLORREF kHourBand[24] = { 0xD9D9D9, 0xDDD8D6, 0xE1D8D3, 0xE5D7D0, 0xE3D3D3, 0xE0CED7, 0xDECADA, 0xDAD1E4,
                                 0xD6D8ED, 0xD2DFF7, 0xCFE7F8, 0xCDF0F9, 0xCAF8FA, 0xCAF5FA, 0xCAF1FA, 0xCAEEFA,
                                 0xCBE7F5, 0xCDE0F0, 0xCED9EB, 0xD2D9E5, 0xD5D9DF, 0xD9D9D9, 0xD9D9D9, 0xD9D9D9 };
} // namespace CalendarColors

using namespace CalendarColors;

namespace {

constexpr const char* kFace = "Tahoma";

// The frame is drawn into the back buffer's bytes alone: going through its
// device context between byte writes converts the whole screen-sized picture
// at every switch.
void Fill(TImage* image, const RECT& rect, COLORREF colour)
{
    // Clipping here lets callers pass rectangles that lie partly or wholly outside the picture,
    // which happens whenever elements are scrolled or still moving. Without it the byte writes
    // below would leave the buffer.
    const LONG left = std::max<LONG>(rect.left, 0);
    const LONG right = std::min<LONG>(rect.right, image->GetWidth());
    const LONG top = std::max<LONG>(rect.top, 0);
    const LONG bottom = std::min<LONG>(rect.bottom, image->GetHeight());
    if (left >= right || top >= bottom)
        return;
    const BYTE b = GetBValue(colour), g = GetGValue(colour), r = GetRValue(colour);
    for (LONG y = top; y < bottom; ++y) {
        // Three bytes per pixel in the order blue, green, red: the back buffer has to be a 24-bit
        // picture. The offset uses the clipped left edge, so it is not negative.
        BYTE* pixel = image->GetLine(y) + left * 3;
        for (LONG x = left; x < right; ++x, pixel += 3) {
            pixel[0] = b;
            pixel[1] = g;
            pixel[2] = r;
        }
    }
}

void Dot(TImage* image, LONG x, LONG y, COLORREF colour) { Fill(image, RECT { x, y, x + 1, y + 1 }, colour); }

RECT Deflated(RECT r, int left, int top, int right, int bottom)
{
    r.left += left;
    r.top += top;
    r.right -= right;
    r.bottom -= bottom;
    return r;
}

// Turns document coordinates into client coordinates by taking the scroll position off: with a
// scroll of 100, a top of 130 becomes 30.
RECT Moved(RECT r, POINT by)
{
    OffsetRect(&r, -by.x, -by.y);
    return r;
}

// Rectangles that merely share an edge do not meet, as IntersectRect counts only a non-empty
// overlap.
bool Meets(const RECT& a, const RECT& b)
{
    RECT meet;
    return IntersectRect(&meet, &a, &b) != FALSE;
}

// Holidays share index 0 with Sunday, so a holiday takes the Sunday colours whatever its weekday.
int DayColourIndex(const CalendarDayElement* day) { return day->IsHoliday() ? 0 : day->GetWeekday(); }

// Climbs the parents from any element, the year itself included. The cast holds because the loop
// stops only at a year or at null; null in gives null out.
CalendarYearElement* YearOf(CalendarElement* e)
{
    while (e && e->GetKind() != CalendarKind::Year)
        e = e->GetParent();
    return static_cast<CalendarYearElement*>(e);
}

// The grid place of a day: column and row of position offset + day - 1.
POINT GridPlace(const CalendarDayElement* day, int offset)
{
    // With offset 3, day 15 has position 3 + 15 - 1 = 17, which is column 3 of row 2.
    const int p = offset + day->GetDay() - 1;
    return { p % 7, p / 7 };
}

} // namespace

// ---- the base

void CalendarLayout::SetViewport(const RECT& client, POINT scroll)
{
    m_viewport = client;
    // The content starts again at the client size, so the height the day level computed for an
    // earlier date or window size does not linger.
    m_content = client;
    m_scroll = scroll;
}

void CalendarLayout::SetDate(int year, int month, int day)
{
    m_year = year;
    m_month = month;
    m_day = day;
}

int CalendarLayout::MonthOffset(const CalendarMonthElement* month)
{
    const int first = HolidayCalendar::GetInstance().GetFirstDayOfWeek();
    // Adding 7 keeps the remainder from going negative: a month starting on Sunday (0) in a week
    // starting on Monday (1) gives (0 - 1 + 7) % 7 = 6, the last column.
    return (month->GetFirstWeekday() - first + 7) % 7;
}

// ---- year level

CalendarYearLayout::CalendarYearLayout(TImage* backBuffer, int slide) : CalendarLayout(backBuffer), m_slide(slide)
{
    m_nameFont.CreateAbsolute(kFace, 24, 0, 0, 0, 1, 0);
}

void CalendarYearLayout::LayoutYear(CalendarYearElement* year) { year->m_target = m_viewport; }

void CalendarYearLayout::LayoutMonth(CalendarMonthElement* month)
{
    const int W = Width();
    const int H = Height();
    const int col = (month->GetMonth() - 1) % 4;
    const int row = (month->GetMonth() - 1) / 4;
    const int d = m_slide;
    // Multiplying before dividing spreads the rounding over the grid, so the four columns end
    // exactly at W. June is column 1, row 1: at a width of 1000 it runs from 256 to 494. The slide
    // shifts by whole viewport heights, which puts a year with slide 1 just below the visible one.
    month->m_target = RECT { col * W / 4 + 6, row * H / 3 + d * H + 6, (col + 1) * W / 4 - 6,
                             (row + 1) * H / 3 + d * H - 6 };
}

// Reads the month's target, so LayoutMonth must have run for this month. The one-pixel inset on
// every side leaves a two-pixel gap between neighbouring days.
void CalendarYearLayout::LayoutDay(CalendarDayElement* day)
{
    const RECT& m = day->GetMonthElement()->m_target;
    const int cw = (m.right - m.left) / 7;
    const int rh = (m.bottom - m.top) / 6;
    const POINT place = GridPlace(day, MonthOffset(day->GetMonthElement()));
    day->m_target = RECT { m.left + place.x * cw + 1, m.top + place.y * rh + 1, m.left + (place.x + 1) * cw - 1,
                           m.top + (place.y + 1) * rh - 1 };
}

void CalendarYearLayout::LayoutPhoto(CalendarPhotoElement* photo)
{
    photo->m_target = Deflated(photo->GetDayElement()->m_target, 3, 3, 3, 3);
    const BYTE level = photo->GetIndex() == photo->GetDayElement()->GetCurrentPhoto() ? 255 : 0;
    // Current and target level are set together, so photos do not fade at this level: the day's
    // current photo is fully visible at once and the others are hidden at once.
    photo->m_currentLevel = level;
    photo->m_targetLevel = level;
}

// Paints the day cells of the whole month from the month's own rectangle; this layout has no
// DrawDay. The photos go on top of these cells, so the month has to be drawn before them.
void CalendarYearLayout::DrawMonth(CalendarMonthElement* month)
{
    const RECT& r = month->m_current;
    const int w = r.right - r.left;
    const int h = r.bottom - r.top;
    const int offset = MonthOffset(month);
    for (int row = 0; row < 6; ++row) {
        for (int col = 0; col < 7; ++col) {
            const RECT cell { r.left + col * w / 7 + 1, r.top + row * h / 6 + 1, r.left + (col + 1) * w / 7 - 1,
                              r.top + (row + 1) * h / 6 - 1 };
            const int p = row * 7 + col;
            const int day = p - offset + 1;
            // Positions are turned back into day numbers, the reverse of GridPlace: with offset 3,
            // position 3 is day 1.
            if (day >= 1 && day <= month->GetDays())
                Fill(m_backBuffer, cell, kDayCell[DayColourIndex(month->GetDay(day))]);
            else if (p < 37)
                Fill(m_backBuffer, cell, kOutsideMonth);
        }
    }
    SIZE size {};
    const char* name = month->GetName().c_str();
    // The measured size is needed to align the name to the lower right corner; if measuring fails
    // the name is left out.
    if (*name && m_nameFont.GetTextSize(nullptr, name, &size))
        m_nameFont.Blt(m_backBuffer, r.right - size.cx - 1, r.bottom - size.cy, name, kMonthName);
}

void CalendarYearLayout::DrawPhoto(CalendarPhotoElement* photo)
{
    WrapCore* item = photo->GetItem();
    if (!item || photo->GetIndex() != photo->GetDayElement()->GetCurrentPhoto())
        return;
    if (item->HasThumbnail()) {
        item->DrawIntoImage(m_backBuffer, photo->m_current, nullptr);
    } else {
        // Without a thumbnail no target picture is passed, so the day cell painted by DrawMonth
        // stays visible while the item is moved up in priority.
        item->DrawIntoImage(nullptr, photo->m_current, nullptr);
        item->RaisePriority();
    }
}

CalendarElement* CalendarYearLayout::FindMonth(CalendarMonthElement* month, POINT point)
{
    return month->HitTest(point);
}

CalendarElement* CalendarYearLayout::CurrentElement(CalendarElement* any) { return YearOf(any); }

// ---- month level

CalendarMonthLayout::CalendarMonthLayout(TImage* backBuffer) : CalendarLayout(backBuffer)
{
    m_headerFont.CreateAbsolute(kFace, 24, 0, 0, 0, 1, 0);
    // 1 June 2003 was a Sunday: the names run Sunday to Saturday.
    const LCID locale = GetACP() == 932 ? 0x409 : LOCALE_USER_DEFAULT;
    for (int i = 0; i < 7; ++i) {
        SYSTEMTIME date {};
        date.wYear = 2003;
        date.wMonth = 6;
        date.wDay = static_cast<WORD>(i + 1);
        char name[256] = {};
        // A failed call leaves the name empty, and FinishFrame then draws that column's background
        // without text. Index i is the weekday, matching the colour tables.
        if (GetDateFormat(locale, 0, &date, "ddd", name, sizeof name) > 0)
            m_weekdayNames[static_cast<size_t>(i)] = name;
    }
    BuildDayNumberImages();
}

bool CalendarMonthLayout::IsNearShownMonth(int month) const { return std::abs(month - m_month) <= 1; }

void CalendarMonthLayout::LayoutYear(CalendarYearElement* year) { year->m_target = m_viewport; }

// Places months as stretches of one continuous page of week rows, with the shown month's first row
// right under the header. Months before it get a negative distance and lie above. If January or
// the shown month is missing, the old target stays.
void CalendarMonthLayout::LayoutMonth(CalendarMonthElement* month)
{
    auto* year = static_cast<CalendarYearElement*>(month->GetParent());
    CalendarMonthElement* january = year->GetMonth(1);
    CalendarMonthElement* shown = year->GetMonth(m_month);
    if (!january || !shown)
        return;
    const int W = Width();
    const int rh = (Height() - kHeaderHeight) / 6;
    const int first = HolidayCalendar::GetInstance().GetFirstDayOfWeek();
    const int o = (january->GetFirstWeekday() - first + 7) % 7;
    // Counts week rows from the start of the year, with January's grid offset included so that
    // rows break at the first day of the week.
    auto week = [&](const CalendarMonthElement* m) { return (o + m->GetDay(1)->GetDayOfYear()) / 7; };
    // The shown month is at distance 0 and starts at 28. With rows 100 pixels high, a month four
    // week rows later starts at 4 * 100 + 28 = 428.
    const int top = (week(month) - week(shown)) * rh + kHeaderHeight;
    month->m_target = RECT { 0, top, W, top + month->GetWeekRows() * rh };
}

void CalendarMonthLayout::LayoutDay(CalendarDayElement* day)
{
    CalendarMonthElement* month = day->GetMonthElement();
    const RECT& m = month->m_target;
    // At least one row, so that the division below cannot be by zero.
    const int rows = std::max(1, month->GetWeekRows());
    const int rh = (m.bottom - m.top) / rows;
    const POINT place = GridPlace(day, MonthOffset(month));
    const int w = m.right - m.left;
    // Neighbouring columns compute their common edge by the same formula, so they join without
    // gaps whatever the width; DrawDay makes the visible gaps by insetting.
    day->m_target = RECT { m.left + w * place.x / 7, m.top + place.y * rh, m.left + w * (place.x + 1) / 7,
                           m.top + (place.y + 1) * rh };
}

void CalendarMonthLayout::LayoutPhoto(CalendarPhotoElement* photo)
{
    photo->m_target = photo->GetDayElement()->m_target;
    // The photos of a day lie on top of each other in the same rectangle and differ by level
    // alone. Only the target level is set: the level being drawn is left as it is, so a change of
    // photo can be a gradual blend.
    photo->m_targetLevel = photo->GetIndex() == photo->GetDayElement()->GetCurrentPhoto() ? 255 : 0;
}

// Clears a flag left from a frame that was not finished. The year must be drawn before its months,
// as DrawMonth sets the flag again.
void CalendarMonthLayout::DrawYear(CalendarYearElement*) { m_headerPending = false; }

void CalendarMonthLayout::DrawMonth(CalendarMonthElement* month)
{
    // The weekday header goes over everything else of the frame, at its end.
    if (month->GetMonth() == m_month && month->GetYear() == m_year)
        m_headerPending = true;
}

void CalendarMonthLayout::FinishFrame()
{
    if (!m_headerPending)
        return;
    m_headerPending = false;
    const int W = Width();
    const int first = HolidayCalendar::GetInstance().GetFirstDayOfWeek();
    Fill(m_backBuffer, RECT { 0, 0, W, kHeaderHeight }, RGB(255, 255, 255));
    for (int i = 0; i < 7; ++i) {
        // The column is turned into a weekday for names and colours: with Monday first, column 0
        // is weekday 1 and column 6 is weekday 0.
        const int w = (i + first) % 7;
        // The inset lets the white strip show through as separating lines, two pixels deep at the
        // bottom.
        const RECT cell = Deflated(RECT { i * W / 7, 0, (i + 1) * W / 7, kHeaderHeight }, 1, 1, 1, 2);
        Fill(m_backBuffer, cell, kHeaderBackground);
        const std::string& name = m_weekdayNames[static_cast<size_t>(w)];
        SIZE size {};
        if (!name.empty() && m_headerFont.GetTextSize(nullptr, name.c_str(), &size))
            m_headerFont.Blt(m_backBuffer, (cell.left + cell.right - size.cx) / 2, (cell.top + cell.bottom - size.cy) / 2,
                             name.c_str(), kWeekdayHeaderText[w]);
    }
}

void CalendarMonthLayout::DrawDay(CalendarDayElement* day)
{
    if (!IsNearShownMonth(day->GetMonth()) || !Meets(day->m_current, m_viewport))
        return;
    const bool shown = day->GetMonth() == m_month;
    Fill(m_backBuffer, Deflated(day->m_current, 1, 1, 1, 1), shown ? kDayCell[DayColourIndex(day)] : kOutsideMonth);
    // A day with photos gets its number from DrawPhoto instead, since a number drawn here would be
    // covered by them.
    if (shown && day->ChildCount() == 0)
        DrawDayNumber(day);
}

void CalendarMonthLayout::DrawPhoto(CalendarPhotoElement* photo)
{
    CalendarDayElement* day = photo->GetDayElement();
    if (day->GetMonth() != m_month)
        return;
    WrapCore* item = photo->GetItem();
    if (photo->m_currentLevel != 0 && item) {
        // The shared pointer keeps the thumbnail alive until the blend is done, as source may
        // point straight at it.
        if (std::shared_ptr<const TImage> thumbnail = item->GetThumbnail()) {
            const RECT box = Deflated(photo->m_current, 4, 4, 4, 4);
            int w = 0;
            int h = 0;
            if (FitSize(thumbnail->GetWidth(), thumbnail->GetHeight(), box.right - box.left, box.bottom - box.top, &w, &h)
                && w > 0 && h > 0) {
                const TImage* source = thumbnail.get();
                TImage scaled;
                if (w != thumbnail->GetWidth() || h != thumbnail->GetHeight()) {
                    // The blend copies pixels one to one: the thumbnail is
                    // scaled to the fitted size first.
                    if (scaled.Create(w, h, thumbnail->GetBitCount()) && TEffectImage::Resize(&scaled, thumbnail.get()))
                        source = &scaled;
                    else
                        source = nullptr;
                }
                if (source)
                    TAlphaBlend::BltAlpha(m_backBuffer, (box.left + box.right - w) / 2, (box.top + box.bottom - h) / 2, w,
                                          h, source, 0, 0, photo->m_currentLevel);
            }
        } else {
            item->DrawIntoImage(nullptr, photo->m_current, nullptr);
            item->RaisePriority();
        }
    }
    // The number goes on after the day's last photo, which relies on photos being drawn in index
    // order. This test must be reached even when the last photo has no item, no thumbnail or level
    // 0, or the day would lose its number.
    if (photo->GetIndex() == day->ChildCount() - 1)
        DrawDayNumber(day);
}

CalendarElement* CalendarMonthLayout::FindDay(CalendarDayElement* day, POINT point) { return day->HitTest(point); }

// A day or month answers with its own month, even if that is not the shown one. A year or photo
// leads to the shown month by way of the year.
CalendarElement* CalendarMonthLayout::CurrentElement(CalendarElement* any)
{
    if (any && any->GetKind() == CalendarKind::Day)
        return any->GetParent();
    if (any && any->GetKind() == CalendarKind::Month)
        return any;
    CalendarYearElement* year = YearOf(any);
    return year ? year->GetMonth(m_month) : nullptr;
}

const TImage* CalendarMonthLayout::GetDayNumberImage(int n) const
{
    if (n < 1 || n > static_cast<int>(m_dayNumbers.size()))
        return nullptr;
    const TImage* image = m_dayNumbers[static_cast<size_t>(n - 1)].get();
    // A number whose picture could not be made is present but invalid; callers get null for it, as
    // for a number out of range.
    return image && image->IsValid() ? image : nullptr;
}

void CalendarMonthLayout::BuildDayNumberImages()
{
    // Each number is drawn once in white, its coverage widened by two pixels
    // every way into a halo; the picture keeps 255 minus the halo in its
    // fourth byte, so that the blend shows the halo and the number on it.
    constexpr int kHalo = 2;
    TFont font;
    font.CreateAbsolute(kFace, 30, 0, 0, 0, 1, 0);
    m_dayNumbers.clear();
    for (int n = 1; n <= 31; ++n) {
        auto image = std::make_unique<TImage>();
        char text[8];
        std::snprintf(text, sizeof text, "%d", n);
        SIZE size {};
        if (!font.GetTextSize(nullptr, text, &size)) {
            // An empty picture still takes its place in the list, so that number n stays at index
            // n - 1.
            m_dayNumbers.push_back(std::move(image));
            continue;
        }
        // Two pixels of margin on each side give the halo room around the text.
        const int w = size.cx + 4;
        const int h = size.cy + 4;
        TImage coverage;
        if (!coverage.Create(w, h, DUZO_PF_24BIT)) {
            m_dayNumbers.push_back(std::move(image));
            continue;
        }
        // Must be black before the text is drawn: any leftover byte would count as coverage and
        // grow into the halo.
        std::memset(coverage.GetBits(), 0, coverage.GetSize());
        font.Blt(&coverage, 2, 2, text, RGB(255, 255, 255));
        std::vector<BYTE> halo(static_cast<size_t>(w * h), 0);
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                BYTE most = 0;
                for (int dy = -kHalo; dy <= kHalo; ++dy) {
                    const int yy = y + dy;
                    if (yy < 0 || yy >= h)
                        continue;
                    const BYTE* line = coverage.GetLine(yy);
                    for (int dx = -kHalo; dx <= kHalo; ++dx) {
                        const int xx = x + dx;
                        // One byte of three is enough, since white text on black has the same
                        // value in all channels. The greatest value in a square of five by five
                        // wins, so one fully covered pixel makes every pixel within two of it
                        // full.
                        if (xx >= 0 && xx < w)
                            most = std::max(most, line[xx * 3]);
                    }
                }
                halo[static_cast<size_t>(y * w + x)] = most;
            }
        }
        image->SetNoHandleMode(1);
        if (!image->Create(7 * w, h, DUZO_PF_32BIT)) {
            m_dayNumbers.push_back(std::move(image));
            continue;
        }
        for (int y = 0; y < h; ++y) {
            BYTE* line = image->GetLine(y);
            for (int x = 0; x < 7 * w; ++x) {
                BYTE* pixel = line + x * 4;
                pixel[0] = pixel[1] = pixel[2] = 255;
                // x % w repeats the same halo under each of the seven copies. Full coverage gives
                // 0 and none gives 255.
                pixel[3] = static_cast<BYTE>(255 - halo[static_cast<size_t>(y * w + x % w)]);
            }
        }
        for (int k = 0; k < 7; ++k)
            font.Blt(image.get(), 2 + k * w, 2, text, kDayNumberText[k]);
        m_dayNumbers.push_back(std::move(image));
    }
}

void CalendarMonthLayout::DrawDayNumber(CalendarDayElement* day)
{
    const TImage* image = GetDayNumberImage(day->GetDay());
    if (!image)
        return;
    // Cuts the variant for the day's colour out of the strip: in a strip 210 pixels wide each
    // variant is 30, and Saturday (6) starts at 180. It is placed two pixels in from the day's
    // lower right corner.
    const int vw = image->GetWidth() / 7;
    const int vh = image->GetHeight();
    const int variant = DayColourIndex(day);
    TAlphaBlend::BltAlpha(m_backBuffer, day->m_current.right - vw - 2, day->m_current.bottom - vh - 2, vw, vh, image,
                          variant * vw, 0);
}

// ---- day level

CalendarDayLayout::CalendarDayLayout(TImage* backBuffer) : CalendarLayout(backBuffer)
{
    m_labelFont.CreateAbsolute(kFace, 16, 0, 0, 0, 1, 0);
}

void CalendarDayLayout::SetCellSize(int width, int height) { m_cell = SIZE { width, height }; }

bool CalendarDayLayout::IsShownDay(const CalendarDayElement* day) const
{
    return day->GetYear() == m_year && day->GetMonth() == m_month && day->GetDay() == m_day;
}

bool CalendarDayLayout::IsNearShownMonth(const CalendarDayElement* day) const
{
    return day->GetYear() == m_year && std::abs(day->GetMonth() - m_month) <= 1;
}

void CalendarDayLayout::LayoutYear(CalendarYearElement* year) { year->m_target = m_viewport; }

// Days other than the shown one become pages one viewport high, stacked above or below it. The
// shown day is split into hour rows, whose lists and rectangles LayoutPhoto and DrawDay read
// afterwards, so it must be laid out before either runs.
void CalendarDayLayout::LayoutDay(CalendarDayElement* day)
{
    if (!IsNearShownMonth(day))
        return;
    const int W = Width();
    const int H = Height();
    if (!IsShownDay(day)) {
        // Counting 31 days to every month keeps pages in date order without overlap, though short
        // months leave gaps. From 10 March, 9 March is page -1 and 2 April is 31 + (2 - 10) = 23.
        const int k = (day->GetMonth() - m_month) * 31 + (day->GetDay() - m_day);
        day->m_target = RECT { 2, k * H, W - 2, k * H + H };
        return;
    }
    for (std::vector<int>& hour : m_hourPhotos)
        hour.clear();
    // These start values lie outside the hours of a day, so without photos the limits below fall
    // back to 7 and 21.
    int smallest = 24;
    int largest = -1;
    for (int i = 0; i < day->ChildCount(); ++i) {
        const auto* photo = static_cast<CalendarPhotoElement*>(day->GetChild(i));
        const int hour = std::clamp(static_cast<int>(photo->GetDate().wHour), 0, 23);
        m_hourPhotos[static_cast<size_t>(hour)].push_back(i);
        smallest = std::min(smallest, hour);
        largest = std::max(largest, hour);
    }
    // At least one column even in a very narrow window, as the count is a divisor here and in
    // LayoutPhoto. With cells 72 wide and a width of 800, (800 - 52) / 126 gives 5.
    m_columns = std::max(1, (W - kFirstCellOffset) / (m_cell.cx + kCellGap));
    // Hours 7 to 21 are always shown, and earlier or later photos widen the range: one taken at 5
    // makes the rows start at 5.
    m_firstHour = std::min(smallest, 7);
    m_lastHour = std::max(largest, 21);
    const RECT& D = day->m_current;
    int y = 0;
    for (int h = m_firstHour; h <= m_lastHour; ++h) {
        const int n = static_cast<int>(m_hourPhotos[static_cast<size_t>(h)].size());
        // Rounds up to whole lines: 7 photos in 5 columns need 2 lines, which at a cell height of
        // 72 makes 2 * 80 = 160 pixels.
        const int height = n > 0 ? (n + m_columns - 1) / m_columns * (m_cell.cy + kRowGap) : kEmptyHourHeight;
        m_hourRows[static_cast<size_t>(h)]
            = RECT { D.left + 2, D.top + y + 2, (D.right - D.left) - 2, D.top + y + height + 2 };
        y += height + 2;
    }
    // The content takes the height of the rows, which may be more or less than the client height.
    m_content.bottom = y;
    day->m_target = RECT { 2, 2, W - 2, y + 2 };
}

void CalendarDayLayout::LayoutPhoto(CalendarPhotoElement* photo)
{
    CalendarDayElement* day = photo->GetDayElement();
    if (!IsNearShownMonth(day))
        return;
    if (!IsShownDay(day)) {
        // Photos of other days share their day's whole rectangle, so they travel with its page.
        photo->m_target = day->m_target;
        return;
    }
    // The same clamping as in LayoutDay, so the photo is looked up in the list it was put into.
    const int hour = std::clamp(static_cast<int>(photo->GetDate().wHour), 0, 23);
    const std::vector<int>& list = m_hourPhotos[static_cast<size_t>(hour)];
    const int i = static_cast<int>(std::find(list.begin(), list.end(), photo->GetIndex()) - list.begin());
    const RECT& row = m_hourRows[static_cast<size_t>(hour)];
    const int x = (i % m_columns) * (m_cell.cx + kCellGap) + row.left + kFirstCellOffset;
    const int y = (i / m_columns) * (m_cell.cy + kRowGap) + row.top + 4;
    // The rectangle takes in the time label to the right of the picture. With a cell of 72 it is
    // 118 wide at a step of 126, leaving 8 pixels to the next photo.
    photo->m_target = RECT { x, y, x + m_cell.cx + kLabelWidth, y + m_cell.cy + 4 };
}

void CalendarDayLayout::DrawDay(CalendarDayElement* day)
{
    if (!IsNearShownMonth(day))
        return;
    if (!IsShownDay(day)) {
        RECT meet;
        if (IntersectRect(&meet, &day->m_current, &m_viewport))
            Fill(m_backBuffer, meet, kOtherDay);
        return;
    }
    for (int h = m_firstHour; h <= m_lastHour; ++h) {
        // Hour rows are kept in document coordinates, so scrolling needs no new layout; Fill cuts
        // off what lies outside the picture.
        const RECT r = Moved(m_hourRows[static_cast<size_t>(h)], m_scroll);
        const RECT label { r.left, r.top, r.left + kLabelWidth, r.bottom };
        char text[16];
        std::snprintf(text, sizeof text, "%2d:00", h);
        Fill(m_backBuffer, label, kHeaderBackground);
        m_labelFont.Blt(m_backBuffer, label.left, label.top, text, 0);
        Fill(m_backBuffer, RECT { r.left + kLabelWidth + 2, r.top, r.right, r.bottom }, kHourBand[h]);
    }
}

void CalendarDayLayout::DrawPhoto(CalendarPhotoElement* photo)
{
    if (!IsShownDay(photo->GetDayElement()))
        return;
    WrapCore* item = photo->GetItem();
    const RECT r = Moved(photo->m_current, m_scroll);
    const RECT image { r.left + 2, r.top + 2, r.left + 2 + m_cell.cx, r.top + 2 + m_cell.cy };
    if (!item || !Meets(image, m_viewport))
        return;
    COLORREF textColour = 0;
    if (photo->IsSelected()) {
        // The highlight covers the label as well and has to come before the picture, which is
        // drawn over it.
        Fill(m_backBuffer, r, kSelectedPhoto);
        textColour = 0xFFFFFF;
    }
    RECT filled {};
    // A false result means there was no picture to draw, so the item is moved up in priority; the
    // frame and time are drawn all the same.
    if (!item->DrawIntoImage(m_backBuffer, image, &filled)) {
        item->RaisePriority();
    } else if (EqualRect(&photo->m_current, &photo->m_target)) {
        // Arrived: a thumbnail smaller than its place asks for a larger picture.
        if (std::shared_ptr<const TImage> thumbnail = item->GetThumbnail())
            if (thumbnail->GetWidth() < filled.right - filled.left || thumbnail->GetHeight() < filled.bottom - filled.top)
                item->SetCellSize(filled.right - filled.left, filled.bottom - filled.top);
    }
    DrawDottedFrame(r);
    char text[16];
    std::snprintf(text, sizeof text, "%2d:%02d", photo->GetDate().wHour, photo->GetDate().wMinute);
    m_labelFont.Blt(m_backBuffer, r.left + m_cell.cx + 4, r.bottom - 20, text, textColour);
}

// Sets a dot every fifth pixel, running clockwise: each side starts at its own corner and goes
// towards the next. The loop limits keep dots inside the rectangle: at a width of 118 the last one
// on top is at 115.
void CalendarDayLayout::DrawDottedFrame(const RECT& r)
{
    const int w = r.right - r.left;
    const int h = r.bottom - r.top;
    for (int k = 0; k * 5 < w; ++k) {
        Dot(m_backBuffer, r.left + k * 5, r.top, kMonthName);
        Dot(m_backBuffer, r.right - 1 - k * 5, r.bottom - 1, kMonthName);
    }
    for (int k = 0; k * 5 < h; ++k) {
        Dot(m_backBuffer, r.right - 1, r.top + k * 5, kMonthName);
        Dot(m_backBuffer, r.left, r.bottom - 1 - k * 5, kMonthName);
    }
}

CalendarElement* CalendarDayLayout::FindPhoto(CalendarPhotoElement* photo, POINT point)
{
    // Photos of other days lie stacked on their pages, so they are not offered as hits.
    return IsShownDay(photo->GetDayElement()) ? photo->HitTest(point) : nullptr;
}

CalendarElement* CalendarDayLayout::CollectPhoto(CalendarPhotoElement* photo, const RECT& rect)
{
    return photo->HitTestRect(rect);
}

// Goes by the set month and day, whichever element it starts from, unlike the month level.
CalendarElement* CalendarDayLayout::CurrentElement(CalendarElement* any)
{
    CalendarYearElement* year = YearOf(any);
    return year ? year->GetDay(m_month, m_day) : nullptr;
}
