#include "browser/CalendarBarWnd.h"

#include "env/AppEnv.h"
#include "env/PrivateMessages.h"
#include "photodb/DateRecords.h"
#include "photodb/DbManager.h"
#include "resources/browser_dates_ids.h"
#include "resources/render_grid_ids.h"
#include "uikit/FontManager.h"
#include "uikit/UIImageStrip.h"

#include "afxmsg.h"
#include "afxstr.h"
#include "gdi.h"
#include "kernel.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

// The vertical offsets in CountArea, BarRect and DrawLabel are worked out from this height, so
// check those sums when changing it.
constexpr int kYearMonthRow = 35;
constexpr int kDayRow = 25;
// A COLORREF is laid out as 0xBBGGRR, so this is red 0x54, green 0x55, blue 0x95.
constexpr COLORREF kSelectedBackground = 0x955554;
constexpr COLORREF kHotBackground = 0xCCA3A3;
constexpr COLORREF kBackground = 0xE1EAEC;
constexpr UINT kLabelFormat = DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX;
// The counts keep off the item's right frame.
constexpr int kCountPadding = 6;
// Between a month's bar and a count that needs more than the usual room.
constexpr int kCountGap = 2;
const int kStripMap[7] = { 1, 3, 0, 0, 0, 2, 0 };

// Either flags or picture may be given, not both: GetDateFormat wants flags that name no format
// when it gets a picture. A date it refuses gives an empty text, which DrawLabel then leaves
// undrawn.
std::string DateText(int year, int month, int day, DWORD flags, const char* picture)
{
    SYSTEMTIME date {};
    date.wYear = static_cast<WORD>(year);
    date.wMonth = static_cast<WORD>(month);
    date.wDay = static_cast<WORD>(day);
    char text[1000] = {};
    if (GetDateFormat(LOCALE_USER_DEFAULT, flags, &date, picture, text, sizeof text) <= 0)
        return {};
    return text;
}

// The wording comes from the resources and must hold one integer placeholder; without the string
// the bare number is shown.
std::string YearLabel(int year)
{
    CString format;
    format.LoadString(IDS_CALENDAR_YEAR);
    CString text;
    text.Format(format.IsEmpty() ? "%d" : static_cast<LPCSTR>(format), year);
    return static_cast<LPCSTR>(text);
}

CString CountText(int count)
{
    CString format;
    format.LoadString(IDS_CALENDAR_COUNT);
    CString text;
    text.Format(format.IsEmpty() ? "%d" : static_cast<LPCSTR>(format), count);
    return text;
}

} // namespace

// The three numbers are frame indexes within the strip. A strip that is null or not loaded is
// skipped, leaving the item's images as they were; day rows pass no expander because they have no
// children.
void TakeItemImages(TreeWndItem* item, UIImageStrip* strip, int normal, int selected, int hot, UIImageStrip* expander)
{
    if (strip && strip->IsLoaded()) {
        auto* header = const_cast<BITMAPINFOHEADER*>(&strip->GetBitmapInfo()->bmiHeader);
        item->SetStateImage(0, header, const_cast<BYTE*>(strip->GetFrameBits(normal)));
        item->SetStateImage(1, header, const_cast<BYTE*>(strip->GetFrameBits(selected)));
        item->SetStateImage(2, header, const_cast<BYTE*>(strip->GetFrameBits(hot)));
    }
    if (expander && expander->IsLoaded()) {
        auto* header = const_cast<BITMAPINFOHEADER*>(&expander->GetBitmapInfo()->bmiHeader);
        item->SetExpandGlyph(0, header, const_cast<BYTE*>(expander->GetFrameBits(0)));
        item->SetExpandGlyph(1, header, const_cast<BYTE*>(expander->GetFrameBits(1)));
    }
}

// ---- items

CalendarBarItem::CalendarBarItem(int year, int month, int day, int rowHeight, const std::string& label)
    : m_year(year), m_month(month), m_day(day)
{
    // The item's main text is its location, the key that FindItem, Reload and SelectDate work
    // with. The label the user reads goes into the second text, so a change of language or date
    // format does not affect lookups.
    const CString text(Location(year, month, day).c_str());
    SetText(&text);
    SetText2(CString(label.c_str()));
    SetRowHeight(rowHeight);
}

// Zero stands for a part that is not given: 2006, 0, 0 is the whole year, 2006, 8, 0 is August,
// and 2006, 8, 2 is a single day. The numbers are not padded, and lookups depend on both sides
// using this one format.
std::string CalendarBarItem::Location(int year, int month, int day)
{
    char text[64];
    std::snprintf(text, sizeof text, "CAL://%d/%d/%d", year, month, day);
    return text;
}

void CalendarBarItem::SetSelected(BOOL selected) { m_selected = selected; }

// Counts are drawn before the label, and DrawCounts takes its own area out of the clip region.
// DrawLabel can then fill the whole row without painting over them; in the opposite order its fill
// would wipe the counts out.
void CalendarBarItem::DrawBackground(CDC* dc, const RECT* label)
{
    if (!label)
        return;
    if (!HasCounts()) {
        TreeWndItem::DrawBackground(dc, label);
        return;
    }
    const COLORREF oldText = dc->SetTextColor(m_selected ? RGB(255, 255, 255) : RGB(0, 0, 0));
    const int oldMode = dc->SetBkMode(TRANSPARENT);
    CFont* oldFont = dc->SelectObject(FontManager::Instance()->GetFont());
    // CountArea and BarRect divide by m_largest, so zero must not reach them. BuildTree sets it
    // only after all rows exist.
    if (m_count != 0 && m_largest != 0) {
        dc->FillSolidRect(label, BackgroundColour());
        DrawCounts(dc, *label);
    }
    DrawLabel(dc, *label);
    if (oldFont)
        dc->SelectObject(oldFont);
    dc->SetBkMode(oldMode);
    dc->SetTextColor(oldText);
}

COLORREF CalendarBarItem::BackgroundColour() const
{
    return m_selected ? kSelectedBackground : m_hot ? kHotBackground : kBackground;
}

void CalendarBarItem::DrawLabel(CDC* dc, const RECT& r)
{
    dc->FillSolidRect(&r, BackgroundColour());
    if (m_text2.IsEmpty())
        return;
    // Text starts 35 pixels in and is centred in the row height less 8: 27 pixels for a year or
    // month, 17 for a day.
    RECT text { r.left + 35, r.top, r.right, r.top + m_rowHeight - 8 };
    dc->DrawText(m_text2, &text, kLabelFormat);
}

CalendarBarYearItem::CalendarBarYearItem(int year) : CalendarBarItem(year, 0, 0, kYearMonthRow, YearLabel(year)) { }

// Example: a row 300 wide and 35 high, count 50 of a largest 100, count text 20 wide. The share is
// 190 * 50 / 100 = 95, so the area starts at 165, well before the limit of 300 - 6 - 20 = 274.
// Vertically it runs from 1 to 26. The caller must pass a largest that is not zero.
RECT CalendarBarYearItem::CountArea(const RECT& r, int rowHeight, int count, int largest, int countWidth)
{
    // The product is taken in 64 bits because width times count can exceed an int. The minimum of
    // 1 also covers rows narrower than 110 pixels, where the share would be negative.
    const int w = std::max(1, static_cast<int>(static_cast<long long>(r.right - r.left - 110) * count / largest));
    // The busiest year's area is only 40 pixels wide: a wider count (five
    // digits and more) pushes its start to the left rather than losing its
    // first digits to the clip.
    const int left = std::min(r.left + 70 + w, static_cast<int>(r.right) - kCountPadding - countWidth);
    return RECT { left, r.top + (rowHeight - 33) / 2, r.right, r.top + rowHeight - (rowHeight - 33) / 2 - 8 };
}

void CalendarBarYearItem::DrawCounts(CDC* dc, const RECT& label)
{
    const CString count = CountText(m_count);
    const SIZE size = dc->GetTextExtent(count, count.GetLength());
    RECT area = CountArea(label, m_rowHeight, m_count, m_largest, size.cx);
    area.right -= kCountPadding;
    dc->DrawText(count, &area, DT_RIGHT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    // Only the count itself is kept from the label: a long year label may
    // reach into the count's area.
    dc->ExcludeClipRect(std::max(area.left, area.right - size.cx), area.top, area.right, area.bottom);
}

// The first of the month serves only to make a valid date for the month's name.
CalendarBarMonthItem::CalendarBarMonthItem(int year, int month)
    : CalendarBarItem(year, month, 0, kYearMonthRow,
                      DateText(year, month, 1, 0, AppEnv::Instance()->IsJapanese() ? "MMMM" : "MMM"))
{
}

// Example: a row 300 wide and 35 high, count 50 of a largest 100, count text 30 wide. The room is
// 38, the share 202 * 50 / 100 = 101, so the bar runs from 60 to 161 across and from 6 to 21 down.
// A text of 20 would need only 28, so the room stays at 35.
RECT CalendarBarMonthItem::BarRect(const RECT& r, int rowHeight, int count, int largest, int countWidth)
{
    const int room = std::max(35, countWidth + kCountPadding + kCountGap);
    const int w = std::max(1, static_cast<int>(static_cast<long long>(r.right - r.left - 60 - room) * count / largest));
    const int top = r.top + (rowHeight - 23) / 2;
    return RECT { r.left + 60, top, r.left + 60 + w, top + 15 };
}

void CalendarBarMonthItem::DrawCounts(CDC* dc, const RECT& label)
{
    // Every month of the level leaves the room the busiest month's count
    // needs, so that the bars keep their proportions and that count (the
    // widest, as a rule) is not cut.
    const CString count = CountText(m_count);
    const CString largest = CountText(m_largest);
    const int countWidth = std::max(dc->GetTextExtent(count, count.GetLength()).cx,
                                    dc->GetTextExtent(largest, largest.GetLength()).cx);
    const RECT bar = BarRect(label, m_rowHeight, m_count, m_largest, countWidth);
    HBITMAP pattern = LoadBitmap(AfxGetResourceHandle(), MAKEINTRESOURCE(IDB_CALENDAR_COUNT_BAR));
    // A plain colour stands in when the pattern bitmap cannot be loaded.
    HBRUSH brush = pattern ? CreatePatternBrush(pattern) : CreateSolidBrush(RGB(100, 130, 190));
    HDC hdc = dc->GetSafeHdc();
    HGDIOBJ oldBrush = SelectObject(hdc, brush);
    HGDIOBJ oldPen = SelectObject(hdc, GetStockObject(NULL_PEN));
    // With a null pen GDI draws the rectangle one pixel smaller in each direction; the added pixel
    // makes the fill cover the bar exactly.
    Rectangle(hdc, bar.left, bar.top, bar.right + 1, bar.bottom + 1);
    // The brush has to be out of the device context before it is deleted. Deleting a pattern brush
    // does not delete its bitmap, so that is freed separately.
    SelectObject(hdc, oldPen);
    SelectObject(hdc, oldBrush);
    DeleteObject(brush);
    if (pattern)
        DeleteObject(pattern);
    dc->ExcludeClipRect(&bar);
    RECT area { bar.right, bar.top, label.right - kCountPadding, bar.bottom };
    dc->DrawText(count, &area, DT_RIGHT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    // The whole stretch right of the bar is excluded, not just the digits, so a long month name is
    // cut there. DrawBackground has already filled it with the row's colour.
    dc->ExcludeClipRect(&area);
}

// The user's own short date format is used, hence the null picture.
CalendarBarDayItem::CalendarBarDayItem(int year, int month, int day)
    : CalendarBarItem(year, month, day, kDayRow, DateText(year, month, day, DATE_SHORTDATE, nullptr))
{
}

// ---- the bar

BEGIN_MESSAGE_MAP(CalendarBarWnd, LocationBarWnd)
    ON_WM_CREATE()
    ON_MESSAGE(WM_CALENDAR_BAR_CREATED, OnCreated)
    ON_WM_SHOWWINDOW()
    ON_MESSAGE(WM_IDLEUPDATECMDUI, OnIdleUpdateCmdUI)
    ON_MESSAGE(WM_DB_COMMAND_DONE, OnDbCommandDone)
END_MESSAGE_MAP()

CalendarBarWnd::CalendarBarWnd() = default;

CalendarBarWnd::~CalendarBarWnd() = default;

BOOL CalendarBarWnd::Create(const RECT& rect, CWnd* parent, UINT id)
{
    return CWnd::Create(nullptr, "Calender Bar Window", WS_CHILD | WS_VISIBLE, rect, parent, id);
}

// The indexes returned for the skin images are kept for BuildTree, which fetches the strips
// through them.
int CalendarBarWnd::OnCreate(LPCREATESTRUCT create)
{
    if (TreeWndBase::OnCreate(create) == -1)
        return -1;
    m_yearImage = AddSkinImage("CalenderTree_Year_22x22.bmp", kStripMap);
    m_monthImage = AddSkinImage("CalenderTree_Month_22x22.bmp", kStripMap);
    m_dayImage = AddSkinImage("CalenderTree_Day_15x15.bmp", kStripMap);
    StartListening();
    // The scene hides the panes it does not start on after making them all:
    // only then can the bar tell whether it is shown.
    m_firstLoad = FirstLoad::Undecided;
    PostMessage(WM_CALENDAR_BAR_CREATED);
    return 0;
}

LRESULT CalendarBarWnd::OnCreated(WPARAM, LPARAM)
{
    // A Reload that ran before this message has already set Done, and the data must not be asked
    // for a second time.
    if (m_firstLoad != FirstLoad::Undecided)
        return 0;
    m_firstLoad = FirstLoad::Waiting;
    // This tests the bar's own visible style, which is what hiding the pane changes, regardless of
    // whether its parents are shown.
    if (GetStyle() & WS_VISIBLE)
        LoadIfWaiting();
    return 0;
}

void CalendarBarWnd::OnShowWindow(BOOL show, UINT status)
{
    // While m_firstLoad is still Undecided, being shown does not start a load; OnCreated decides
    // that.
    LocationBarWnd::OnShowWindow(show, status);
    if (show)
        LoadIfWaiting();
}

LRESULT CalendarBarWnd::OnIdleUpdateCmdUI(WPARAM, LPARAM)
{
    // The start (or the scene's entry) is painted: the hidden bar gets ready
    // for its tab.
    LoadIfWaiting();
    return 0;
}

// Reload moves the state on to Done at once, so of the show, idle and creation paths only the
// first to arrive here loads.
void CalendarBarWnd::LoadIfWaiting()
{
    if (m_firstLoad == FirstLoad::Waiting)
        Reload();
}

// An accepted record is answered later by WM_DB_COMMAND_DONE, with its address in LPARAM. Holding
// it in m_pending keeps that address valid and unique until then; a refused record is not kept.
void CalendarBarWnd::Submit(ADODBAccessor* record)
{
    RecordRef<ADODBAccessor> held(record);
    if (DbManager::Instance()->Submit(record, m_hWnd, FALSE))
        m_pending.push_back(std::move(held));
}

// Compares addresses only, so a done message for a record this bar did not submit, or has already
// taken, gives false and is ignored by the caller.
bool CalendarBarWnd::TakePending(LPARAM record)
{
    auto at = std::find_if(m_pending.begin(), m_pending.end(),
                           [&](const RecordRef<ADODBAccessor>& held) { return reinterpret_cast<LPARAM>(held.Get()) == record; });
    if (at == m_pending.end())
        return false;
    m_pending.erase(at);
    return true;
}

void CalendarBarWnd::Reload()
{
    m_firstLoad = FirstLoad::Done;
    // The location must be read before DeleteItems destroys the selected item. With nothing
    // selected, the earlier m_remembered stays, including a date SelectDate could not find.
    if (TreeWndItem* selected = GetSelectedItem())
        m_remembered = selected->GetText().GetString();
    DeleteItems();
    RecalcLayout();
    Submit(new SearchMinMaxDate);
    // Tells BuildTree, at the end of the second query, to restore the item with ShowItem rather
    // than SelectItem.
    m_skipReselect = TRUE;
}

// The years saved here are the bounds of BuildTree's loop, so they must belong to the query
// submitted below. The result is 1 even if the library refuses the query.
int CalendarBarWnd::RequestPhotoDates(const FILETIME& from, const FILETIME& to)
{
    DeleteItems();
    SYSTEMTIME first {};
    SYSTEMTIME end {};
    FileTimeToSystemTime(&from, &first);
    FileTimeToSystemTime(&to, &end);
    m_firstYear = first.wYear;
    m_firstMonth = first.wMonth;
    m_endYear = end.wYear;
    m_endMonth = end.wMonth;
    Submit(new SearchWithPhotoDate(&from, &to));
    return 1;
}

LRESULT CalendarBarWnd::OnDbCommandDone(WPARAM wParam, LPARAM lParam)
{
    const char* name = reinterpret_cast<const char*>(wParam);
    if (!name)
        return 0;
    auto* record = reinterpret_cast<ADODBAccessor*>(lParam);
    if (std::strcmp(name, "SearchMinMaxDate") == 0) {
        // Held until the range is read: the pending list let go of it.
        RecordRef<ADODBAccessor> held(record);
        if (!TakePending(lParam))
            return 0;
        auto* range = static_cast<SearchMinMaxDate*>(record);
        const FILETIME* min = range->GetMinDate();
        // Without both dates no second query is made and the tree stays empty.
        const FILETIME* max = range->GetMaxDate();
        if (min && max) {
            // The range ends at 1 January after the latest photo, so that it
            // is included.
            SYSTEMTIME end {};
            // Example: with photos from May 2003 to August 2006 the end becomes January 2007.
            // BuildTree then also tries 2007, finds no photos and adds no row for it. The weekday
            // left over from the old date is ignored in the conversion back.
            FileTimeToSystemTime(max, &end);
            end.wYear = static_cast<WORD>(end.wYear + 1);
            end.wMonth = 1;
            end.wDay = 1;
            FILETIME to {};
            SystemTimeToFileTime(&end, &to);
            const FILETIME from = *min;
            RequestPhotoDates(from, to);
        }
        return 0;
    }
    if (std::strcmp(name, "SearchWithPhotoDate") == 0) {
        // BuildTree works on an index that it gets from the record by reference, so the record
        // must outlive the call even though TakePending drops the list's hold.
        RecordRef<ADODBAccessor> held(record);
        if (!TakePending(lParam))
            return 0;
        BuildTree(record);
    }
    return 0;
}

// Runs from the newest year down and adds only dates with photos. Counts add up from below: 3
// photos on 2 August and 5 on 10 August give the month 8, which goes into its year, while the
// largest day is 5.
void CalendarBarWnd::BuildTree(ADODBAccessor* record)
{
    const PhotoDateIndex& index = static_cast<SearchWithPhotoDate*>(record)->GetIndex();
    UIImageStrip* yearStrip = GetImage(m_yearImage);
    UIImageStrip* monthStrip = GetImage(m_monthImage);
    UIImageStrip* dayStrip = GetImage(m_dayImage);
    UIImageStrip* expander = GetImage(m_expanderImage);
    DeleteItems();
    // These plain pointers own nothing. They stay valid when the items move into their parents,
    // because only the owning pointer moves, and serve to set the largest counts afterwards.
    std::vector<CalendarBarItem*> years, months, days;
    int largestYear = 0;
    int largestMonth = 0;
    int largestDay = 0;
    CRect client;
    GetClientRect(&client);
    int top = 0;
    std::vector<PhotoData*> photos;
    for (int y = m_endYear; y >= m_firstYear && y > 0; --y) {
        std::vector<std::unique_ptr<CalendarBarMonthItem>> monthList;
        int yearCount = 0;
        for (int m = 12; m >= 1; --m) {
            std::vector<std::unique_ptr<CalendarBarDayItem>> dayList;
            int monthCount = 0;
            // Days up to 31 are asked for in short months too; this relies on the index having no
            // photos for such dates.
            for (int d = 31; d >= 1; --d) {
                photos.clear();
                index.GetPhotosOfDay(photos, y, m, d);
                const int n = static_cast<int>(photos.size());
                if (n == 0)
                    continue;
                auto day = std::make_unique<CalendarBarDayItem>(y, m, d);
                day->m_count = n;
                TakeItemImages(day.get(), dayStrip, 0, 1, 5, nullptr);
                days.push_back(day.get());
                dayList.push_back(std::move(day));
                monthCount += n;
                largestDay = std::max(largestDay, n);
            }
            if (monthCount == 0)
                continue;
            auto month = std::make_unique<CalendarBarMonthItem>(y, m);
            for (auto& day : dayList)
                month->AddChild(std::move(day), FALSE);
            TakeItemImages(month.get(), monthStrip, 0, 1, 5, expander);
            month->m_count = monthCount;
            months.push_back(month.get());
            monthList.push_back(std::move(month));
            yearCount += monthCount;
            largestMonth = std::max(largestMonth, monthCount);
        }
        if (yearCount == 0)
            continue;
        auto year = std::make_unique<CalendarBarYearItem>(y);
        for (auto& month : monthList)
            year->AddChild(std::move(month), FALSE);
        TakeItemImages(year.get(), yearStrip, 0, 1, 5, expander);
        year->m_count = yearCount;
        // Place returns where the next year's row starts, so the years must be placed in display
        // order.
        top = year->Place(client.left, client.right, top);
        years.push_back(year.get());
        m_items.push_back(std::move(year));
        largestYear = std::max(largestYear, yearCount);
    }
    // The largest counts are known only after the whole pass. Rows are compared within their own
    // level: years with years, months with months, days with days.
    for (CalendarBarItem* item : years)
        item->m_largest = largestYear;
    for (CalendarBarItem* item : months)
        item->m_largest = largestMonth;
    for (CalendarBarItem* item : days)
        item->m_largest = largestDay;
    RecalcLayout();
    // This is null when the remembered date no longer has photos; nothing is selected then, and
    // m_remembered is kept for a later build.
    TreeWndItem* remembered = m_remembered.empty() ? nullptr : FindItem(m_remembered);
    if (m_skipReselect) {
        // A rebuild the bar started itself (at creation, or when the library
        // changed): the browser still shows the remembered date, so its item
        // is shown open and selected again without navigating to it.
        m_skipReselect = FALSE;
        if (remembered)
            ShowItem(remembered);
        return;
    }
    if (remembered)
        SelectItem(remembered);
}

// The parents must be opened and the layout redone before the item's rectangle is read. An empty
// rectangle is not scrolled to.
void CalendarBarWnd::ShowItem(TreeWndItem* item)
{
    ExpandToItem(item);
    RecalcLayout();
    if (!::IsRectEmpty(&item->Rect()))
        EnsureRectVisible(&item->Rect());
    Invalidate();
}

TreeWndItem* CalendarBarWnd::FindItem(const std::string& text) const
{
    for (const auto& top : m_items)
        if (TreeWndItem* found = top->FindByText(text.c_str()))
            return found;
    return nullptr;
}

// Returns 1 only when a different item gets shown, and 0 when the date is already selected or has
// no row. For example, 2006, 8, 0 looks for the August row.
int CalendarBarWnd::SelectDate(int year, int month, int day)
{
    const std::string text = CalendarBarItem::Location(year, month, day);
    TreeWndItem* item = FindItem(text);
    int result = 0;
    if (!item) {
        if (TreeWndItem* selected = GetSelectedItem())
            selected->SetSelected(FALSE);
        // The mark is cleared along with the item's own flag, so that GetSelectedItem does not go
        // on reporting the old date. The wanted location is remembered, and a later BuildTree
        // picks it up if its row appears.
        m_marks[Mark::Selected] = nullptr;
        m_remembered = text;
    } else if (item != GetSelectedItem()) {
        ShowItem(item);
        result = 1;
    }
    Invalidate();
    return result;
}
