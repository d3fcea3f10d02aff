/*
 * Shows the photos of one year as a tree of year, month, day and photo elements, at one of three
 * levels with a layout each. A request for a new year builds an empty tree and submits a database
 * search, whose answer comes back as a message and fills the days. Each tick lays the tree out,
 * moves its elements and, if needed, draws a frame into a back buffer that OnPaint copies to the
 * window; m_dirty asks for a frame and m_framePending marks one not yet painted. Mouse input
 * changes level and selection, and messages tell the parent. The selection points into the tree,
 * so it is cleared before the tree goes.
 */
#include "browser/CalendarViewWnd.h"

#include "appshared/ApplicationStack.h"
#include "appshared/ClipboardFormats.h"
#include "browser/CalendarLayouts.h"
#include "browser/ContextMenuBuilder.h"
#include "env/AppEnv.h"
#include "env/PathUtil.h"
#include "env/PrivateMessages.h"
#include "photodb/DateRecords.h"
#include "photodb/DbManager.h"
#include "photodb/RecordRef.h"
#include "render/DataCacheManager.h"
#include "render/ShellDropBlocks.h"
#include "render/VLOleDataSourceForDelayRendering.h"
#include "render/WrapCoreFinder.h"
#include "render/WrapCoreForImage.h"
#include "render/WrapCoreList.h"
#include "resources/browser_ids.h"
#include "uikit/UIScrollBarAdapter.h"

#include "afxfile.h"
#include "afxmsg.h"
#include "duzo_image.h"
#include "gdi.h"
#include "kernel.h"
#include "shell.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>
#include <utility>

// A date search in flight and the year it asks for.
struct CalendarViewWnd::Request {
    // The completion notice carries this record's address, and OnDbCommandDone finds the request
    // by it.
    RecordRef<SearchWithPhotoDate> record;
    int year { 0 };
    // A newer search of the same year was submitted: this one's answer is
    // dropped. It stays listed until the answer comes, so that its address is
    // not taken by a new record while its notice is on the way.
    bool superseded { false };
};

namespace {

// Names the single tooltip tool that covers the client area; OnSize uses the same id to change its
// rectangle.
constexpr UINT_PTR kTipTool = 1;
constexpr COLORREF kCalendarBandColor = 0x808080;

// A band may be dragged up or to the left, so the corners are sorted: (30, 50) and (10, 80) give
// left 10, top 50, right 30, bottom 80.
RECT NormalisedSpan(POINT a, POINT b)
{
    return RECT { std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y) };
}

// Gives midnight at the start of 1 January, as the hour and smaller fields stay zero. SubmitYear
// uses it for both ends of its range.
FILETIME NewYear(int year)
{
    SYSTEMTIME time {};
    time.wYear = static_cast<WORD>(year);
    time.wMonth = 1;
    time.wDay = 1;
    FILETIME out {};
    SystemTimeToFileTime(&time, &out);
    return out;
}

} // namespace

// Copy, cut and paste are handled here because OnRButtonUp posts those three commands to this
// window; it posts its other menu commands to the parent.
BEGIN_MESSAGE_MAP(CalendarViewWnd, CScrollWnd)
    ON_WM_CREATE()
    ON_WM_DESTROY()
    ON_WM_SIZE()
    ON_WM_ERASEBKGND()
    ON_WM_PAINT()
    ON_WM_LBUTTONDOWN()
    ON_WM_LBUTTONUP()
    ON_WM_LBUTTONDBLCLK()
    ON_WM_RBUTTONDOWN()
    ON_WM_RBUTTONUP()
    ON_WM_MOUSEMOVE()
    ON_COMMAND(ID_BROWSE_COPY, OnEditCopy)
    ON_COMMAND(ID_BROWSE_CUT, OnEditCut)
    ON_COMMAND(ID_BROWSE_PASTE, OnEditPaste)
    ON_MESSAGE(WM_PHOTO_INDEX_CHANGED, OnPhotoIndexChanged)
    ON_MESSAGE(WM_THUMBNAIL_READY, OnThumbnailReady)
    ON_MESSAGE(WM_DB_COMMAND_DONE, OnDbCommandDone)
    ON_MESSAGE(WM_TICK, OnTick)
END_MESSAGE_MAP()

CalendarViewWnd::CalendarViewWnd()
{
    SetScrollNotify(TRUE);
    // Every frame draws the whole client area again, a scroll's included:
    // the window's old pixels need not be moved first.
    SetRedrawOnScroll(TRUE);
}

// The ticker stops first, so that no tick works on a tree being taken down. The selection is
// emptied before DeleteYear because its elements belong to that tree; their flags no longer
// matter, so they are not reset.
CalendarViewWnd::~CalendarViewWnd()
{
    m_ticker.Stop();
    m_selection.Clear();
    DeleteYear();
    m_pending.clear();
}

BOOL CalendarViewWnd::Create(const RECT& rect, CWnd* parent, UINT id)
{
    return CWnd::Create(nullptr, "Calender View Window", WS_CHILD | WS_VISIBLE, rect, parent, id);
}

void CalendarViewWnd::SetContextMenuBuilder(std::unique_ptr<ContextMenuBuilder> builder)
{
    m_menuBuilder = std::move(builder);
}

void CalendarViewWnd::CreateScrollBars() { SetScrollBars(new UIScrollBarAdapter, nullptr, 13, 13); }

int CalendarViewWnd::OnScrolled(int x, int y, int dx, int dy)
{
    if ((dx != 0 || dy != 0) && m_year && m_current && IsWindowVisible() && GetWhiteCanvasImage().IsValid()) {
        // The new picture at once: the paint that follows the scroll shows it
        // rather than the old one until the next tick. The layout places the
        // elements in the content's coordinates, so only the viewport's
        // position changes (the next tick lays out again). A frame still
        // waiting for its paint is out of date now.
        CRect client;
        GetClientRect(&client);
        m_current->SetViewport(client, CPoint(x, y));
        m_framePending = FALSE;
        DrawFrame();
    } else {
        // Either nothing moved or no frame can be drawn now, so the next tick does the work.
        m_dirty = TRUE;
    }
    Invalidate(FALSE);
    return 1;
}

// ---- creation and destruction

int CalendarViewWnd::OnCreate(LPCREATESTRUCT create)
{
    if (CScrollWnd::OnCreate(create) == -1)
        return -1;
    // The screen-sized back buffer is made when the calendar is first shown
    // (EnsureCanvas): the browser starts with it hidden.
    TImage* canvas = &GetWhiteCanvasImage();
    // The three layouts share one image object. It is passed by address before it has any pixels;
    // EnsureCanvas later fills that same object, so the layouts need not be told.
    m_yearLayout = std::make_unique<CalendarYearLayout>(canvas, 0);
    m_monthLayout = std::make_unique<CalendarMonthLayout>(canvas);
    m_dayLayout = std::make_unique<CalendarDayLayout>(canvas);
    m_autoScroller.Start(this);
    // TTS_NOPREFIX keeps an ampersand in a holiday's name from being taken as a prefix mark, and
    // TTS_ALWAYSTIP shows tips even while the window is inactive.
    DWORD style = TTS_ALWAYSTIP | TTS_NOPREFIX;
    if (AppEnv::Instance()->HasComCtl580())
        style |= TTS_BALLOON;
    if (m_tooltip.Create(this, style)) {
        m_tooltip.SetMaxTipWidth(600);
        // Only a starting size: OnSize stretches the tool over the whole client area.
        const RECT tool { 0, 0, 10, 10 };
        // LPSTR_TEXTCALLBACK stores no text; the control asks for it with TTN_NEEDTEXT each time,
        // and OnNotify passes that on to OnToolTipNeedText.
        m_tooltip.AddTool(this, LPSTR_TEXTCALLBACK, &tool, kTipTool);
    }
    m_ticker.Start(m_hWnd);
    if (ApplicationStack* stack = ApplicationStack::GetInstance())
        stack->RegisterMain(m_hWnd);
    return 0;
}

// What was given this window or its handle in OnCreate is unhooked while the handle is still
// valid, before the base class handles the destruction.
void CalendarViewWnd::OnDestroy()
{
    m_autoScroller.Stop();
    if (ApplicationStack* stack = ApplicationStack::GetInstance())
        stack->Unregister(m_hWnd);
    m_ticker.Stop();
    if (m_tooltip.m_hWnd && ::IsWindow(m_tooltip.m_hWnd))
        m_tooltip.DestroyWindow();
    CScrollWnd::OnDestroy();
}

void CalendarViewWnd::OnSize(UINT type, int cx, int cy)
{
    if (m_tooltip.m_hWnd) {
        CRect client;
        GetClientRect(&client);
        m_tooltip.SetToolRect(this, kTipTool, &client);
    }
    CScrollWnd::OnSize(type, cx, cy);
    m_dirty = TRUE;
}

// TRUE tells Windows that the background is done. A frame covers the whole client area, so erasing
// first would only make it flicker.
BOOL CalendarViewWnd::OnEraseBkgnd(CDC*) { return TRUE; }

// ---- levels and dates

CalendarLayout* CalendarViewWnd::LayoutAt(int level) const
{
    // 0 is the year, 1 the month and 2 the day; another value would also give the day.
    switch (level) {
    case 0: return m_yearLayout.get();
    case 1: return m_monthLayout.get();
    default: return m_dayLayout.get();
    }
}

// m_level and m_current have to agree: the mouse code tests the one, while layout and drawing use
// the other. Change the level through here, so that both follow. A level of -1 becomes 0, and 3
// becomes 2.
void CalendarViewWnd::SetLevel(int level)
{
    m_level = std::clamp(level, 0, 2);
    m_current = LayoutAt(m_level);
}

// Elements are placed in the content's coordinates. With the view scrolled to (0, 300), the client
// point (10, 20) becomes (10, 320).
CPoint CalendarViewWnd::ToDocument(CPoint client) const { return client + GetScrollPosition(); }

// Gives null unless the day level is shown and its element really is a day; the kind test is what
// makes the cast valid. Callers take null to mean that there are no photos to work on.
CalendarDayElement* CalendarViewWnd::ShownDay() const
{
    if (!m_year || m_level != 2 || !m_current)
        return nullptr;
    CalendarElement* e = m_current->CurrentElement(m_year);
    return e && e->GetKind() == CalendarKind::Day ? static_cast<CalendarDayElement*>(e) : nullptr;
}

// The anchor and the photo to reveal point into the tree, so they are forgotten with it. The
// selection is not touched here: callers must clear it first, while its elements still exist.
void CalendarViewWnd::DeleteYear()
{
    m_anchor = nullptr;
    m_reveal = nullptr;
    if (m_year) {
        m_year->Destroy();
        m_year = nullptr;
    }
}

// SendMessage returns only when the parent has handled the message, so the parent can call back
// into this window meanwhile. Callers bring their own state up to date first; TellChosenLater
// posts instead.
void CalendarViewWnd::TellParent(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (CWnd* parent = GetParent())
        parent->SendMessage(message, wParam, lParam);
}

void CalendarViewWnd::TellChosenLater()
{
    // The scene posts its empty choice when it changes the location, and the
    // library may answer before that notice is handled: sent now, this one
    // would be undone by it, leaving chosen photos that the link bar and the
    // buttons ignore. A calendar put aside for the thumbnail list, reading
    // its year again after the library changed, keeps quiet: the bar and the
    // buttons show the list's choice.
    if (!IsWindowVisible())
        return;
    if (CWnd* parent = GetParent())
        parent->PostMessage(WM_ITEM_PICKED, m_selection.Count(), m_selection.Count());
}

// Within the year already loaded only the date and level change, and the tree keeps its photos.
// For another year ShowDate must come before SubmitYear: it makes the tree that the answer is
// checked against and added to.
int CalendarViewWnd::Navigate(int year, int month, int day)
{
    if (m_year && m_current && m_year->GetYear() == year) {
        ShowDate(year, month, day);
        return 0;
    }
    ShowDate(year, month, day);
    SubmitYear(year);
    return 0;
}

void CalendarViewWnd::SubmitYear(int year)
{
    // The range for 2004 runs from 1 January 2004 to 1 January 2005. AddPhotos then asks day by
    // day within the year, so a photo taken at the very end of the range is not shown in the wrong
    // year.
    const FILETIME from = NewYear(year);
    const FILETIME to = NewYear(year + 1);
    RecordRef<SearchWithPhotoDate> record(new SearchWithPhotoDate(&from, &to));
    // Only the newest search of a year is answered: an older one still on its
    // way would add the same photos a second time.
    for (const std::unique_ptr<Request>& request : m_pending)
        if (request->year == year)
            request->superseded = true;
    auto request = std::make_unique<Request>();
    request->record = record;
    request->year = year;
    m_pending.push_back(std::move(request));
    // Counts attempts, including a submit that fails below.
    ++m_submitted;
    // The request was listed before being submitted, so that its notice can be matched. After a
    // failure it is still the last entry, and that one is taken off.
    if (!DbManager::Instance()->Submit(record.Get(), m_hWnd, FALSE))
        m_pending.pop_back();
}

int CalendarViewWnd::ShowDate(int year, int month, int day)
{
    if (!m_year || !m_current || m_year->GetYear() != year) {
        // Read before the old tree is deleted; 0 stands for no year shown so far.
        const int oldYear = m_year ? m_year->GetYear() : 0;
        // The chosen photos stand in the old tree, so they are let go before it is destroyed.
        ClearSelectionAlways();
        DeleteYear();
        // The new tree has no photos yet; they come with the answer to the search that Navigate
        // submits after this call.
        m_year = new CalendarYearElement(year);
        m_year->AddRef();
        if (!m_current || m_current == m_yearLayout.get()) {
            // The new year slides in: from below when it is earlier than the
            // one it replaces, from above when later (or the first).
            const int slide = (oldYear > year) - (oldYear < year);
            // Going from 2005 to 2004 makes slide 1, from 2004 to 2005 it is -1, and with no year
            // before (0) it is -1 too. This temporary layout and the jump only set where the
            // elements start; the next tick lays them out with m_yearLayout, and they move from
            // here to their real places.
            CalendarYearLayout placement(&GetWhiteCanvasImage(), slide);
            CRect client;
            GetClientRect(&client);
            placement.SetViewport(client, GetScrollPosition());
            m_year->Layout(&placement);
            MoveStrategyNone jump;
            m_year->Animate(&jump);
        }
    }
    // All three layouts get the date, not just the one shown, so that going up a level with the
    // right button finds the month and the year already set.
    m_yearLayout->SetDate(year, 0, 0);
    m_monthLayout->SetDate(year, month, 0);
    m_dayLayout->SetDate(year, month, day);
    // Zero means not given: (2005, 0, 0) shows the year, (2005, 3, 0) the month of March, and
    // (2005, 3, 14) that day.
    SetLevel(month == 0 ? 0 : day == 0 ? 1 : 2);
    // Display mode 0 gives cells of 72 pixels, mode 1 gives 108 and mode 2 gives 144.
    // SetDisplayMode works out the same sizes and must stay in step.
    if (m_level == 2)
        m_dayLayout->SetCellSize((m_displayMode + 2) * 36, (m_displayMode + 2) * 36);
    // Needed for a date in the same year, where the branch above did not run. ClearSelection would
    // not do, as it acts only at the day level.
    ClearSelectionAlways();
    m_dirty = TRUE;
    Invalidate(TRUE);
    return 1;
}

// ---- the database

LRESULT CalendarViewWnd::OnDbCommandDone(WPARAM wParam, LPARAM lParam)
{
    // wParam holds the name of the finished command and lParam the address of its record. Notices
    // of other commands are left alone.
    const char* name = reinterpret_cast<const char*>(wParam);
    if (!name || std::strcmp(name, "SearchWithPhotoDate") != 0)
        return 0;
    // lParam is only compared with the listed records, not followed, so a notice that matches none
    // of them is ignored without touching its record.
    auto at = std::find_if(m_pending.begin(), m_pending.end(), [&](const std::unique_ptr<Request>& request) {
        return reinterpret_cast<LPARAM>(request->record.Get()) == lParam;
    });
    if (at == m_pending.end())
        return 0;
    // Taken out of the list before its entry is erased: the request keeps its reference to the
    // record, which AddPhotos still has to read.
    std::unique_ptr<Request> request = std::move(*at);
    m_pending.erase(at);
    // The user may have gone on to another year while the search ran. Its photos belong to no day
    // of the present tree, so such an answer is dropped.
    if (!request->superseded && m_year && m_year->GetYear() == request->year) {
        AddPhotos(*request->record);
        // The scene told its buttons about the location before its photos were
        // read (none then): tell it again now that they are here, with those
        // the location asked to choose.
        TellChosenLater();
    }
    return 0;
}

// Expects m_year to be set and its days to be empty. It only appends, so a second run over the
// same tree would show each photo twice.
void CalendarViewWnd::AddPhotos(const SearchWithPhotoDate& search)
{
    const int year = m_year->GetYear();
    const std::vector<std::string>* selectPaths = m_finder ? m_finder->GetSelectPaths() : nullptr;
    DataCacheManager* manager = GetDataCacheManager();
    std::vector<PhotoData*> photos;
    for (int m = 1; m <= 12; ++m) {
        CalendarMonthElement* month = m_year->GetMonth(m);
        for (int d = 1; d <= month->GetDays(); ++d) {
            photos.clear();
            search.GetIndex().GetPhotosOfDay(photos, year, m, d);
            if (photos.empty())
                continue;
            CalendarDayElement* day = month->GetDay(d);
            int j = 0;
            for (PhotoData* data : photos) {
                ++j;
                const std::string path(data->GetFullPath());
                auto* item = new WrapCoreForImage(path.c_str(), m_hWnd, manager, TRUE);
                manager->AddItem(item);
                // A file that cannot be found still gets its element; only its size and times are
                // left unset.
                WIN32_FIND_DATA found {};
                HANDLE find = FindFirstFile(path.c_str(), &found);
                if (find != INVALID_HANDLE_VALUE) {
                    FindClose(find);
                    // The high part is widened before the shift, since shifting a 32-bit value by
                    // 32 is undefined. A high part of 1 and a low part of 0 give 4294967296 bytes.
                    item->SetFileSize((static_cast<ULONGLONG>(found.nFileSizeHigh) << 32) | found.nFileSizeLow);
                    item->SetFileTimes(found.ftCreationTime, found.ftLastWriteTime);
                }
                // The child count is read before the photo is added, so the indices within a day
                // are 0, 1, 2 and so on. DragFileName adds one to this index.
                auto* photo = new CalendarPhotoElement(day, item, day->ChildCount(), data->GetDate());
                // The photo starts as an empty rectangle at the day's top left corner, so it grows
                // out of its day when it is animated to its target.
                photo->m_current = RECT { day->m_current.left, day->m_current.top, day->m_current.left,
                                          day->m_current.top };
                day->AddChild(photo);
                if (selectPaths)
                    for (const std::string& selected : *selectPaths)
                        if (strcasecmp(selected.c_str(), path.c_str()) == 0) {
                            Select(photo);
                            // The new photo has not been laid out yet, so scrolling is left to the
                            // next tick. If several photos match, the last one added is revealed.
                            m_reveal = photo;
                            break;
                        }
                // Only the first two photos of a day are passed on here. OnLButtonUp does the same
                // for all photos of a day when it is opened.
                if (j <= 2)
                    item->DrawIntoImage(nullptr, photo->m_current, nullptr);
            }
        }
    }
    m_dirty = TRUE;
}

// wParam names the window that made the change, and this window's own changes are ignored. For
// others the whole year is read again at the same date and level, as photos may have come, gone or
// moved to other days.
LRESULT CalendarViewWnd::OnPhotoIndexChanged(WPARAM wParam, LPARAM)
{
    if (reinterpret_cast<HWND>(wParam) == m_hWnd)
        return 0;
    if (m_year && m_current) {
        const int year = m_current->GetYear();
        const int month = m_current->GetMonth();
        const int day = m_current->GetDay();
        // Noted before the selection is cleared, to decide below whether the parent has to be
        // told.
        const bool hadSelection = m_selection.Count() > 0;
        ClearSelectionAlways();
        // With the tree gone, Navigate cannot take its path for the year already loaded, so it
        // builds a new one and submits the search.
        DeleteYear();
        Navigate(year, month, day);
        // The photos chosen are let go with the tree they stood in (a date
        // change may have taken them to another month or year): the scene's
        // link bar and buttons, which showed them, show the date again.
        if (hadSelection && IsWindowVisible())
            TellParent(WM_ITEM_PICKED, 0, 0);
    }
    return 0;
}

// Only asks for a frame. However many thumbnails arrive between two ticks, they are drawn together
// in one.
LRESULT CalendarViewWnd::OnThumbnailReady(WPARAM, LPARAM)
{
    m_dirty = TRUE;
    return 0;
}

// ---- ticking and painting

LRESULT CalendarViewWnd::OnTick(WPARAM, LPARAM)
{
    TickNow();
    m_ticker.TickHandled();
    return 0;
}

// The buffer has the size of the screen, so resizing the window needs no new one. A hidden window
// with no buffer yet gets none, and its ticks do nothing until it is shown.
BOOL CalendarViewWnd::EnsureCanvas()
{
    if (!GetWhiteCanvasImage().IsValid()) {
        if (!IsWindowVisible())
            return FALSE;
        PrepareWhiteCanvasImage(GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN));
    }
    return GetWhiteCanvasImage().IsValid();
}

// One step of the animation: lay out, adjust the scroll range, reveal a chosen photo, move the
// elements, then draw if something changed. Returns TRUE only when a frame was drawn.
BOOL CalendarViewWnd::TickNow()
{
    if (!m_year || !m_current || !EnsureCanvas())
        return FALSE;
    // Holidays saved in the holiday list, here or by another program, show
    // without waiting for another year to be opened.
    if (m_year->RefreshHolidays())
        m_dirty = TRUE;
    CRect client;
    GetClientRect(&client);
    const CPoint scroll = GetScrollPosition();
    m_current->SetViewport(client, scroll);
    m_year->Layout(m_current);
    const RECT& content = m_current->GetContentRect();
    const SIZE size { content.right - content.left, content.bottom - content.top };
    if (size.cx != m_contentSize.cx || size.cy != m_contentSize.cy) {
        m_contentSize = size;
        SetScrollSizes(MM_TEXT, size);
        // The present position is applied again, as it may lie beyond the end of content that has
        // become shorter.
        ScrollToPosition(GetScrollPosition().x, GetScrollPosition().y);
    }
    if (m_reveal) {
        const RECT& target = m_reveal->m_target;
        const CPoint now = GetScrollPosition();
        // Targets are in the content's coordinates. Scrolled to 300 with a client height of 400,
        // the view covers 300 to 700; a photo from 650 to 760 is cut off, so its top, 650, becomes
        // the new position.
        if (target.top < now.y + client.top || target.bottom > now.y + client.bottom)
            ScrollToPosition(0, target.top);
        // Dropped even if the photo was in view already: kept, it would pull the view back after
        // the user scrolls away.
        m_reveal = nullptr;
    }
    MoveStrategy* mover = GetMoveStrategy();
    const BOOL moved = m_year->Animate(mover);
    if (mover && mover->Tag() == MoveStrategyNone::kTag)
        m_year->Layout(m_current);
    if (!moved) {
        if (m_level == 1) {
            // While the month is at rest, the days' pictures can change on one tick in 16. Ticks
            // on which elements still move are not counted.
            m_tickCounter = (m_tickCounter + 1) % 16;
            if (m_tickCounter == 0) {
                CalendarElement* hovered = nullptr;
                CPoint pointer;
                GetCursorPos(&pointer);
                ScreenToClient(&pointer);
                if (client.PtInRect(pointer))
                    hovered = m_year->Find(m_current, pointer);
                if (CalendarElement* month = m_current->CurrentElement(m_year)) {
                    // At the month level the current element is a month and its children are days,
                    // which both casts rely on.
                    auto* group = static_cast<CalendarElementGroup*>(month);
                    for (int i = 0; i < group->ChildCount(); ++i) {
                        auto* day = static_cast<CalendarDayElement*>(group->GetChild(i));
                        // The day under the pointer goes to its next photo each time; another day
                        // has a chance of 1 in 16, so they do not all change together.
                        if ((day == hovered || (std::rand() & 15) == 0) && day->ChildCount() > 0) {
                            day->SetCurrentPhoto(day->GetCurrentPhoto() + 1);
                            m_dirty = TRUE;
                        }
                    }
                }
            }
        }
        // Nothing moved and nothing else changed: the frame in the buffer is still right.
        if (!m_dirty)
            return FALSE;
    }
    // The last frame has not been painted yet, so drawing another would be wasted. The elements
    // may have moved already; m_dirty makes sure that a later tick draws them even if they have
    // come to rest by then.
    if (m_framePending) {
        m_dirty = TRUE;
        return FALSE;
    }
    DrawFrame();
    Invalidate(TRUE);
    return TRUE;
}

void CalendarViewWnd::DrawFrame()
{
    // The buffer has the screen's size; only the client area's part is shown.
    TImage& canvas = GetWhiteCanvasImage();
    CRect client;
    GetClientRect(&client);
    // The client area can be larger than the buffer, for example on a window stretched over two
    // monitors. Without the clamp the loop below would write past the buffer's lines.
    const LONG width = std::clamp<LONG>(client.right, 0, canvas.GetWidth());
    const LONG height = std::clamp<LONG>(client.bottom, 0, canvas.GetHeight());
    // A line of 800 pixels at 24 bits takes 2400 bytes. Setting them all to 0xFF makes the
    // background white.
    const size_t bytes = static_cast<size_t>(width) * (canvas.GetBitCount() / 8);
    for (LONG y = 0; y < height; ++y)
        std::memset(canvas.GetLine(y), 0xFF, bytes);
    RenderFrame();
    m_dirty = FALSE;
}

// Expects a year, a layout and a valid buffer, which OnScrolled and TickNow check before they get
// here. The frame counts as waiting until OnPaint has copied it.
void CalendarViewWnd::RenderFrame()
{
    m_year->Draw(m_current);
    m_current->FinishFrame();
    m_framePending = TRUE;
}

void CalendarViewWnd::OnPaint()
{
    CPaintDC dc(this);
    if (m_buttonDown && m_band) {
        CPoint pointer;
        GetCursorPos(&pointer);
        ScreenToClient(&pointer);
        // The press point is kept in the content's coordinates, so the band's first corner stays
        // with the photos while the view scrolls. The shift below turns it back: content y 500 at
        // scroll 300 is drawn at 200.
        RECT band = NormalisedSpan(m_pressPoint, ToDocument(pointer));
        const CPoint scroll = GetScrollPosition();
        OffsetRect(&band, -scroll.x, -scroll.y);
        const RECT edges[4] = { { band.left, band.top, band.right, band.top + 1 },
                                { band.left, band.bottom - 1, band.right, band.bottom },
                                { band.left, band.top, band.left + 1, band.bottom },
                                { band.right - 1, band.top, band.right, band.bottom } };
        // The edges go straight to the window and are then cut out of the clip region, so the copy
        // of the buffer below leaves them alone. The band therefore needs no new frame and does
        // not flicker.
        for (const RECT& edge : edges) {
            dc.FillSolidRect(&edge, kCalendarBandColor);
            dc.ExcludeClipRect(&edge);
        }
    }
    TImage& canvas = GetWhiteCanvasImage();
    if (canvas.IsValid()) {
        canvas.Blt(dc.GetSafeHdc(), 0, 0, SRCCOPY);
        // Cleared only after a real copy; from now on a tick may draw the next frame.
        m_framePending = FALSE;
    }
}

// ---- mouse

void CalendarViewWnd::OnLButtonDown(UINT flags, CPoint point)
{
    // A new press forgets what an earlier click or double click left behind.
    m_clickMoved = m_ignoreRelease = FALSE;
    if (m_year && m_current) {
        const CPoint p = ToDocument(point);
        // At the year and month levels a press only takes the capture; OnLButtonUp acts on what
        // lies under the pointer then.
        if (m_level == 2) {
            CalendarElement* e = m_year->Find(m_current, p);
            // A hit on something other than a photo, such as the day itself, counts as empty
            // ground and starts a band.
            if (e && e->GetKind() != CalendarKind::Photo)
                e = nullptr;
            if (!e) {
                ClearSelection();
                m_pressPoint = p;
                m_buttonDown = TRUE;
                m_band = TRUE;
                // With no anchor, releasing the button with Ctrl held toggles nothing and leaves
                // the band's choice as it is.
                m_anchor = nullptr;
            } else if (m_anchor && m_anchor->IsSelected() && (flags & MK_SHIFT)) {
                // The anchor stays where it is, so another Shift click measures a new range from
                // the same photo. No drag is prepared either, as m_buttonDown is not set.
                ClearSelection();
                // The range runs in the day's order (shooting time), both ends included.
                bool inRange = false;
                if (CalendarDayElement* day = ShownDay()) {
                    for (int i = 0; i < day->ChildCount(); ++i) {
                        CalendarElement* photo = day->GetChild(i);
                        // Whichever end comes first opens the range and the other closes it. With
                        // the anchor at 5 and a click on 2, photo 2 opens it, 3 and 4 are added,
                        // and 5 is added and ends it.
                        if (inRange) {
                            Select(photo);
                            if (photo == m_anchor || photo == e)
                                inRange = false;
                            continue;
                        }
                        if (photo == m_anchor || photo == e) {
                            // A Shift click on the anchor itself chooses that photo alone and
                            // opens no range.
                            inRange = m_anchor != e;
                            Select(photo);
                        }
                    }
                }
            } else {
                // A press on a chosen photo keeps the whole selection, since it may begin a drag
                // of all of them; only the release narrows it to one. An unchosen photo is chosen
                // at once, unless Ctrl is held: then the release toggles it, and moving does not
                // start a drag.
                m_pendingClick = e->IsSelected();
                if (!m_pendingClick && !(flags & MK_CONTROL)) {
                    ClearSelection();
                    Select(e);
                    m_pendingClick = TRUE;
                }
                m_buttonDown = TRUE;
                m_pressPoint = p;
                m_anchor = e;
            }
        }
        // With the capture the release arrives here even if the pointer has left the window.
        SetCapture();
    }
    SetFocus();
}

void CalendarViewWnd::OnMouseMove(UINT flags, CPoint point)
{
    if (m_buttonDown && !(flags & MK_LBUTTON)) {
        // The release never came here (another loop took it): the press is
        // over, and a move without the button drags nothing.
        m_buttonDown = m_band = m_pendingClick = FALSE;
        if (GetCapture() == this)
            ReleaseCapture();
    }
    if (!m_buttonDown || !m_year || !m_current)
        return;
    const CPoint p = ToDocument(point);
    if (m_band) {
        const RECT band = NormalisedSpan(m_pressPoint, p);
        // Collected afresh on each move, so that photos the band no longer touches can be told
        // from those it still covers.
        CalendarElementList found;
        if (CalendarElement* current = m_current->CurrentElement(m_year))
            current->Collect(m_current, band, found);
        for (CalendarElement* e : found)
            if (e->GetKind() == CalendarKind::Photo && !m_selection.Contains(e)) {
                // The third argument flips the flag: the same call marks a photo entering the band
                // and, below, unmarks one leaving it. Each flip therefore goes with exactly one
                // change to m_selection, or the flag and the list would disagree.
                e->ChangeFlags(0, 0, CalendarElement::kSelected);
                m_selection.Add(e);
            }
        // Gathered first and erased afterwards, because erasing from m_selection while walking it
        // would upset the loop.
        std::vector<CalendarElement*> leaving;
        for (CalendarElement* e : m_selection)
            if (!found.Contains(e))
                leaving.push_back(e);
        for (CalendarElement* e : leaving) {
            e->ChangeFlags(0, 0, CalendarElement::kSelected);
            m_selection.Erase(e);
        }
        m_dirty = TRUE;
        m_autoScroller.OnDragPoint(point);
        // The paint draws the band at the new pointer position straight away; the photos' new look
        // waits for the next tick, which m_dirty asks for.
        Invalidate(FALSE);
    } else if (m_pendingClick && (std::abs(p.x - m_pressPoint.x) > kDragDistance
                                  || std::abs(p.y - m_pressPoint.y) > kDragDistance)) {
        // The drag runs its own message loop and returns when it is over. Clearing m_pendingClick
        // afterwards keeps a later release from narrowing the selection to the anchor.
        StartFileDrag();
        m_pendingClick = FALSE;
    }
}

void CalendarViewWnd::OnLButtonUp(UINT flags, CPoint point)
{
    if (std::exchange(m_ignoreRelease, FALSE)) {
        // The second half of a double click whose first half went to a month
        // or a day: what lies under the pointer now was not what the user
        // clicked (a day of the month before, a photo of the day).
        ReleaseCapture();
        m_pendingClick = m_buttonDown = m_band = FALSE;
        return;
    }
    m_clickMoved = FALSE;
    if (m_year && m_current) {
        ReleaseCapture();
        // Ctrl is tested first, so a Ctrl click on a chosen photo takes just that one out instead
        // of narrowing the selection to it. After a Shift click neither branch applies, and the
        // range stays.
        if (flags & MK_CONTROL) {
            if (m_anchor)
                ToggleSelection(m_anchor);
        } else if (m_pendingClick) {
            ClearSelection();
            if (m_anchor)
                Select(m_anchor);
        }
        m_pendingClick = FALSE;
        if (m_buttonDown) {
            m_buttonDown = FALSE;
            m_band = FALSE;
        }
        CalendarElement* e = m_year->Find(m_current, ToDocument(point));
        // Remembered because SetLevel below may change m_current.
        const int oldKind = m_current->GetKind();
        if (e) {
            if (m_level == 0 && e->GetKind() == CalendarKind::Month) {
                auto* month = static_cast<CalendarMonthElement*>(e);
                m_monthLayout->SetDate(month->GetYear(), month->GetMonth(), 0);
                SetLevel(1);
                m_clickMoved = TRUE;
                ClearSelectionAlways();
                TellParent(WM_CALENDAR_DAY_CHOSEN, month->GetYear(), month->GetMonth());
            } else if (m_level == 1 && e->GetKind() == CalendarKind::Day) {
                auto* day = static_cast<CalendarDayElement*>(e);
                const int year = m_monthLayout->GetYear();
                const int month = m_monthLayout->GetMonth();
                // The month's page can also show days of a neighbouring month. A click on one of
                // those turns to that month and stays at the month level.
                if (day->GetMonth() == month) {
                    m_dayLayout->SetDate(year, month, day->GetDay());
                    m_dayLayout->SetCellSize((m_displayMode + 2) * 36, (m_displayMode + 2) * 36);
                    SetLevel(2);
                    m_clickMoved = TRUE;
                    // AddPhotos did this for the first two photos only; the day now shows all of
                    // them.
                    for (int i = 0; i < day->ChildCount(); ++i)
                        if (WrapCore* item = static_cast<CalendarPhotoElement*>(day->GetChild(i))->GetItem())
                            item->DrawIntoImage(nullptr, day->m_current, nullptr);
                    // The month goes into the low 16 bits and the day above them: 14 March is 3 |
                    // (14 << 16), which is 917507. A day of 0 means the month as a whole.
                    TellParent(WM_CALENDAR_DAY_CHOSEN, year, month | (day->GetDay() << 16));
                } else {
                    m_monthLayout->SetDate(year, day->GetMonth(), 0);
                    m_clickMoved = TRUE;
                    TellParent(WM_CALENDAR_DAY_CHOSEN, m_year ? m_year->GetYear() : year, day->GetMonth());
                }
            }
        }
        if (m_current && m_current->GetKind() != oldKind)
            m_dirty = TRUE;
        m_dirty = TRUE;
        // wParam is 1 or 0 here but the count itself in SelectAll and TellChosenLater, so only
        // zero or not zero means the same in all of them; lParam holds the count.
        TellParent(WM_ITEM_PICKED, m_selection.Count() > 0 ? 1 : 0, m_selection.Count());
    }
    Invalidate(FALSE);
}

void CalendarViewWnd::OnLButtonDblClk(UINT, CPoint point)
{
    if (std::exchange(m_clickMoved, FALSE)) {
        // Its first half went to a month or a day: nothing the user clicked
        // lies under the pointer (see OnLButtonUp).
        m_ignoreRelease = TRUE;
        // Takes the capture so that the second release comes here too and is swallowed by
        // OnLButtonUp.
        SetCapture();
        return;
    }
    if (!m_year || !m_current || m_level != 2)
        return;
    CalendarElement* e = m_year->Find(m_current, ToDocument(point));
    // The message is posted, so the parent opens the item after this handler has returned. It
    // carries the item's bare address.
    if (e && e->GetKind() == CalendarKind::Photo)
        if (WrapCore* item = static_cast<CalendarPhotoElement*>(e)->GetItem())
            if (CWnd* parent = GetParent())
                parent->PostMessage(WM_OPEN_ITEM, reinterpret_cast<WPARAM>(item), 0);
}

void CalendarViewWnd::OnRButtonDown(UINT, CPoint point)
{
    if (!m_year || !m_current || m_level != 2)
        return;
    CalendarElement* e = m_year->Find(m_current, ToDocument(point));
    // A right press on a photo already chosen leaves the selection alone, so that the menu applies
    // to all chosen photos.
    if (e && e->GetKind() == CalendarKind::Photo && !e->IsSelected()) {
        ClearSelection();
        Select(e);
        Invalidate(FALSE);
        // Chosen by the right button, for its menu: the link bar and the
        // buttons follow it as they follow a left click.
        TellParent(WM_ITEM_PICKED, 1, m_selection.Count());
    }
}

// On a photo of the shown day this opens the menu for the selection; elsewhere it goes up one
// level, from day to month or from month to year. At the year level nothing happens.
void CalendarViewWnd::OnRButtonUp(UINT, CPoint point)
{
    if (!m_year || !m_current)
        return;
    if (m_level == 2) {
        CalendarElement* e = m_year->Find(m_current, ToDocument(point));
        if (e && e->GetKind() == CalendarKind::Photo) {
            // The press may have been made elsewhere, so the photo under the release is chosen
            // here if it is not yet.
            if (!e->IsSelected()) {
                ClearSelection();
                Select(e);
            }
            if (m_menuBuilder) {
                std::unique_ptr<WrapCoreList> items = MakeList();
                GetSelectedAll(items.get());
                CPoint screen = point;
                ClientToScreen(&screen);
                UINT command = 0;
                // A command of 0 means that there is nothing to carry out. The others are posted,
                // so they run after the menu's list has been let go.
                if (m_menuBuilder->Build(m_hWnd, screen.x, screen.y, m_finder.get(), items.get(), &command)
                    && command) {
                    if (command == ID_BROWSE_COPY || command == ID_BROWSE_CUT || command == ID_BROWSE_PASTE)
                        PostMessage(WM_COMMAND, command, 0);
                    else if (CWnd* parent = GetParent())
                        parent->PostMessage(WM_COMMAND, command, 0);
                }
            }
            return;
        }
    }
    if (m_current != m_yearLayout.get()) {
        // Must come before SetLevel: ClearSelection does nothing once the day layout is no longer
        // the current one.
        ClearSelection();
        SetLevel(m_level - 1);
        m_dirty = TRUE;
        // m_current is already the layout of the level above, so the parent is given the date now
        // shown.
        TellParent(WM_CALENDAR_DAY_CHOSEN, m_current->GetYear(), m_current->GetMonth() | (m_current->GetDay() << 16));
        TellParent(WM_ITEM_PICKED, 0, 0);
    }
}

// ---- selection

BOOL CalendarViewWnd::Select(CalendarElement* e)
{
    // An element in m_selection carries kSelected, and the two are changed together. Choosing one
    // twice is refused, so the list holds no duplicates and Count can be trusted.
    if (!e || m_selection.Contains(e))
        return FALSE;
    e->ChangeFlags(CalendarElement::kSelected, 0, 0);
    m_selection.Add(e);
    m_dirty = TRUE;
    return TRUE;
}

BOOL CalendarViewWnd::Deselect(CalendarElement* e)
{
    if (!e || !m_selection.Contains(e))
        return FALSE;
    e->ChangeFlags(0, CalendarElement::kSelected, 0);
    m_selection.Erase(e);
    m_dirty = TRUE;
    return TRUE;
}

BOOL CalendarViewWnd::ToggleSelection(CalendarElement* e)
{
    // A null element falls through to Select, which refuses it.
    return e && e->IsSelected() ? Deselect(e) : Select(e);
}

// Acts only at the day level, where photos are chosen by hand. At the other levels photos chosen
// by AddPhotos stay chosen.
void CalendarViewWnd::ClearSelection()
{
    if (m_current == m_dayLayout.get())
        ClearSelectionAlways();
}

// Works at any level. The flags are reset while the list is still whole, and the list is emptied
// in one go afterwards.
void CalendarViewWnd::ClearSelectionAlways()
{
    for (CalendarElement* e : m_selection)
        e->ChangeFlags(0, CalendarElement::kSelected, 0);
    m_selection.Clear();
    m_dirty = TRUE;
}

BOOL CalendarViewWnd::SelectAll()
{
    // Away from the day level nothing is chosen, but the parent is still told the present count.
    if (CalendarDayElement* day = ShownDay()) {
        ClearSelectionAlways();
        for (int i = 0; i < day->ChildCount(); ++i)
            Select(day->GetChild(i));
        m_dirty = TRUE;
    }
    TellParent(WM_ITEM_PICKED, m_selection.Count(), m_selection.Count());
    return TRUE;
}

BOOL CalendarViewWnd::SelectNone()
{
    ClearSelection();
    TellParent(WM_ITEM_PICKED, 0, m_selection.Count());
    return TRUE;
}

// ---- lists

BOOL CalendarViewWnd::GetSelectedItems(WrapCoreList* list)
{
    if (!list)
        return FALSE;
    // Leaves out photos whose file is gone, since the clipboard and the drag hand these paths to
    // other programs. The result is TRUE even when nothing was added; FALSE means only that no
    // list was given.
    for (CalendarElement* e : m_selection)
        if (e->GetKind() == CalendarKind::Photo)
            if (WrapCore* item = static_cast<CalendarPhotoElement*>(e)->GetItem())
                if (item->GetPath() && GetFileAttributes(item->GetPath()) != INVALID_FILE_ATTRIBUTES)
                    list->Add(item);
    return TRUE;
}

BOOL CalendarViewWnd::GetSelectedAll(WrapCoreList* list)
{
    if (!list)
        return FALSE;
    // Does not look at the disk, so the context menu also gets photos whose file is missing.
    for (CalendarElement* e : m_selection)
        if (e->GetKind() == CalendarKind::Photo)
            if (WrapCore* item = static_cast<CalendarPhotoElement*>(e)->GetItem())
                list->Add(item);
    return TRUE;
}

BOOL CalendarViewWnd::GetAllItems(WrapCoreList* list)
{
    if (!list)
        return FALSE;
    if (!m_year || !m_current)
        return TRUE;
    // The element shown decides the extent: the photos of the year, of the month or of the day.
    CalendarElement* current = m_current->CurrentElement(m_year);
    if (!current || !current->IsContainer())
        return TRUE;
    CalendarElementList all;
    static_cast<CalendarElementGroup*>(current)->CollectChildren(all, true);
    for (CalendarElement* e : all)
        if (e->GetKind() == CalendarKind::Photo)
            if (WrapCore* item = static_cast<CalendarPhotoElement*>(e)->GetItem())
                if (IsAvailable(item))
                    list->Add(item);
    return TRUE;
}

// Counts only at the day level; the year and month levels give 0 even when they hold photos.
int CalendarViewWnd::Count()
{
    CalendarDayElement* day = ShownDay();
    return day ? day->ChildCount() : 0;
}

// ---- options

int CalendarViewWnd::SetWrapCoreFinder(WrapCoreFinder* finder)
{
    // Takes ownership and deletes the finder held before, together with any path list obtained
    // from it.
    m_finder.reset(finder);
    const std::vector<std::string>* paths = m_finder ? m_finder->GetSelectPaths() : nullptr;
    // This handles photos already in the shown day. When the year is still being read there are
    // none yet, and AddPhotos chooses them from the same finder later.
    CalendarDayElement* day = ShownDay();
    if (paths && day) {
        CalendarElement* last = nullptr;
        for (int i = 0; i < day->ChildCount(); ++i) {
            auto* photo = static_cast<CalendarPhotoElement*>(day->GetChild(i));
            const char* path = photo->GetItem() ? photo->GetItem()->GetPath() : nullptr;
            if (!path)
                continue;
            for (const std::string& selected : *paths)
                if (strcasecmp(selected.c_str(), path) == 0) {
                    Select(photo);
                    last = photo;
                    break;
                }
        }
        // Brings the last match into view if it is cut off at the top or bottom. These photos are
        // already in the tree, so the scroll is done here instead of through m_reveal.
        if (last) {
            CRect client;
            GetClientRect(&client);
            const CPoint scroll = GetScrollPosition();
            if (last->m_target.top < scroll.y + client.top || last->m_target.bottom > scroll.y + client.bottom)
                ScrollToPosition(0, last->m_target.top);
            TellChosenLater();
        }
        m_dirty = TRUE;
    }
    return 0;
}

BOOL CalendarViewWnd::OnOptionsChanged(BOOL resetThumbnails)
{
    PhotoListView::OnOptionsChanged(resetThumbnails);
    if (m_current)
        m_dirty = TRUE;
    // Reaches the photos below the element now shown, at whichever level that is.
    if (resetThumbnails && m_year && m_current)
        if (CalendarElement* current = m_current->CurrentElement(m_year); current && current->IsContainer()) {
            CalendarElementList all;
            static_cast<CalendarElementGroup*>(current)->CollectChildren(all, true);
            for (CalendarElement* e : all)
                if (e->GetKind() == CalendarKind::Photo)
                    if (WrapCore* item = static_cast<CalendarPhotoElement*>(e)->GetItem())
                        item->ResetThumbnail();
        }
    return TRUE;
}

int CalendarViewWnd::SetDisplayMode(int mode)
{
    const int old = m_displayMode;
    if (mode == old)
        return old;
    m_displayMode = mode;
    if (m_current == m_dayLayout.get()) {
        // The same size as in ShowDate, written differently: mode 1 gives (72 + 144) / 2 = 108,
        // and (1 + 2) * 36 is 108 too. At another level only the mode is kept, and the size is set
        // when a day is opened.
        const int size = (mode * 72 + 144) / 2;
        m_dayLayout->SetCellSize(size, size);
        m_dirty = TRUE;
        Invalidate(FALSE);
    }
    return old;
}

// ---- clipboard and drag

BOOL CalendarViewWnd::CopyToClipboard(BOOL cut)
{
    std::unique_ptr<WrapCoreList> items = MakeList();
    GetSelectedItems(items.get());
    return PlaceItemsOnClipboard(m_hWnd, *items, cut);
}

void CalendarViewWnd::OnEditCopy() { CopyToClipboard(FALSE); }

void CalendarViewWnd::OnEditCut()
{
    // Without a finder, or with a remote one, a cut does nothing at all; it does not turn into a
    // copy.
    if (m_finder && !m_finder->IsRemote())
        CopyToClipboard(TRUE);
}

void CalendarViewWnd::OnEditPaste()
{
    if (!m_finder || !m_finder->CanPaste())
        return;
    // Starts at 0, so a finder that leaves it alone counts as not having handled the paste. The
    // parent is then asked to refresh, provided the location is a container.
    int handled = 0;
    m_finder->Paste(&handled);
    if (!handled && (m_finder->GetFinderType() & FinderType::ContainerBit))
        if (CWnd* parent = GetParent())
            parent->PostMessage(WM_REFRESH_LOCATION, 0, 0);
}

// Builds the name from the date, the time, the place within the day and the old extension. The
// first photo of 14 March 2005, taken at 09:07 from IMG.JPG, becomes 20050314-0907-001.JPG.
std::string CalendarViewWnd::DragFileName(const CalendarPhotoElement* photo)
{
    const CalendarDayElement* day = photo->GetDayElement();
    const char* path = photo->GetItem() ? photo->GetItem()->GetPath() : nullptr;
    const char* dot = path ? std::strrchr(path, '.') : nullptr;
    const char* slash = path ? std::strrchr(path, '/') : nullptr;
    // A dot before the last slash belongs to a folder: /my.photos/img has no extension.
    if (dot && slash && dot < slash)
        dot = nullptr;
    char name[MAX_PATH];
    std::snprintf(name, sizeof name, "%04d%02d%02d-%02d%02d-%03d%s", day->GetYear(), day->GetMonth(), day->GetDay(),
                  photo->GetDate().wHour, photo->GetDate().wMinute, photo->GetIndex() + 1, dot ? dot : "");
    return name;
}

// Offers the chosen photos in two forms: as a list of descriptors under new names, with contents
// delivered on demand, and as plain paths for targets that take only files.
void CalendarViewWnd::StartFileDrag()
{
    auto* source = new VLOleDataSourceForDelayRendering(MakeList().release());
    CSharedFile block(GMEM_MOVEABLE | GMEM_SHARE, 4096);
    std::vector<FILEDESCRIPTOR> descriptors;
    for (CalendarElement* e : m_selection) {
        if (e->GetKind() != CalendarKind::Photo)
            continue;
        auto* photo = static_cast<CalendarPhotoElement*>(e);
        WrapCore* item = photo->GetItem();
        if (!item || !item->GetPath())
            continue;
        // Opening the file shows that it can be read and gives its times and size. A photo that
        // fails here is skipped before it gets a descriptor, so the numbering has no gaps.
        HANDLE file = CreateFile(item->GetPath(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
        if (file == INVALID_HANDLE_VALUE)
            continue;
        BY_HANDLE_FILE_INFORMATION info {};
        const BOOL known = GetFileInformationByHandle(file, &info);
        CloseHandle(file);
        if (!known)
            continue;
        FILEDESCRIPTOR descriptor {};
        descriptor.dwFlags = FD_CREATETIME | FD_ACCESSTIME | FD_WRITESTIME | FD_FILESIZE;
        descriptor.ftCreationTime = info.ftCreationTime;
        descriptor.ftLastAccessTime = info.ftLastAccessTime;
        descriptor.ftLastWriteTime = info.ftLastWriteTime;
        descriptor.nFileSizeHigh = info.nFileSizeHigh;
        descriptor.nFileSizeLow = info.nFileSizeLow;
        // The descriptor was zeroed and the last byte is never written, so even a name that fills
        // the field stays terminated.
        std::strncpy(descriptor.cFileName, DragFileName(photo).c_str(), sizeof descriptor.cFileName - 1);
        // The lindex must equal the descriptor's position in the group, as the target asks for
        // contents by that number. It is therefore read before the push: the third usable photo
        // gets 2.
        FORMATETC contents { ClipFormat::FileContents(), nullptr, DVASPECT_CONTENT,
                             static_cast<LONG>(descriptors.size()), TYMED_ISTREAM };
        descriptors.push_back(descriptor);
        source->AddItem(item);
        source->DelayRenderFileData(ClipFormat::FileContents(), &contents);
    }
    // The block has the shape of a FILEGROUPDESCRIPTOR: the count first, then the descriptors one
    // after another.
    const UINT count = static_cast<UINT>(descriptors.size());
    block.Write(&count, sizeof count);
    for (const FILEDESCRIPTOR& descriptor : descriptors)
        block.Write(&descriptor, sizeof descriptor);
    // Detach hands the memory over to the data source, so the shared file does not free it on
    // leaving.
    source->CacheGlobalData(ClipFormat::FileGroupDescriptor(), block.Detach());
    WrapCoreList existing;
    GetSelectedItems(&existing);
    if (existing.Count() > 0) {
        CSharedFile drop(GMEM_MOVEABLE | GMEM_SHARE, 4096);
        if (WriteItemsAsHDrop(existing, drop))
            source->CacheGlobalData(CF_HDROP, drop.Detach());
    }
    // Cleared before the drag, because its loop takes the release and OnLButtonUp may not see it.
    m_buttonDown = FALSE;
    source->DoDragDrop(DROPEFFECT_COPY, nullptr);
    // Gives up this method's own reference instead of deleting the object, as a drop target may
    // still hold one.
    source->InternalRelease();
}

// ---- tooltip

BOOL CalendarViewWnd::PreTranslateMessage(MSG* msg)
{
    if (m_tooltip.m_hWnd && msg->message >= WM_MOUSEFIRST && msg->message <= 0x209) {
        // Off the day the tip last asked about (a day without holidays and
        // a place between days included), or moved after a press, the tip
        // is reset so that it asks again for the day the pointer rests on.
        if (m_tipSpent) {
            CPoint pointer;
            GetCursorPos(&pointer);
            ScreenToClient(&pointer);
            // An empty rectangle means that the last request found no day, or that a button was
            // pressed; the tip is then reset on any mouse message. Otherwise it waits until the
            // pointer leaves the day.
            if (IsRectEmpty(&m_tipRect) || !PtInRect(&m_tipRect, ToDocument(pointer))) {
                m_tipSpent = false;
                SetRectEmpty(&m_tipRect);
                m_tooltip.Activate(FALSE);
                m_tooltip.Activate(TRUE);
            }
        }
        m_tooltip.RelayEvent(msg);
        // A press or another mouse message ends the present tip. Marking it spent with no
        // rectangle lets the next message start it afresh.
        if (msg->message != WM_MOUSEMOVE) {
            m_tipSpent = true;
            SetRectEmpty(&m_tipRect);
        }
    }
    return CScrollWnd::PreTranslateMessage(msg);
}

BOOL CalendarViewWnd::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    auto* header = reinterpret_cast<NMHDR*>(lParam);
    if (header && m_tooltip.m_hWnd && header->hwndFrom == m_tooltip.m_hWnd && header->code == TTN_NEEDTEXT)
        return OnToolTipNeedText(header, result);
    return CScrollWnd::OnNotify(wParam, lParam, result);
}

BOOL CalendarViewWnd::OnToolTipNeedText(NMHDR* header, LRESULT* result)
{
    // Set before the checks, so that each early return leaves an empty rectangle and the tip asks
    // again once the mouse moves.
    SetRectEmpty(&m_tipRect);
    m_tipSpent = true;
    *result = 0;
    if (!m_year || !m_current || m_level == 2 || !header)
        return FALSE;
    CPoint pointer;
    GetCursorPos(&pointer);
    ScreenToClient(&pointer);
    CRect client;
    GetClientRect(&client);
    if (!client.PtInRect(pointer))
        return FALSE;
    CalendarElement* e = m_year->Find(m_monthLayout.get(), pointer);
    if (!e || e->GetKind() != CalendarKind::Day)
        return FALSE;
    auto* day = static_cast<CalendarDayElement*>(e);
    // Noted even for a day without holidays, so the tip does not keep asking while the pointer
    // rests on that day.
    m_tipRect = day->m_current;
    if (day->GetHolidayText().empty())
        return FALSE;
    // Kept in a member because the tooltip reads the text through the pointer after this method
    // has returned; a local string would be gone by then.
    m_tipText = day->GetHolidayText();
    auto* info = reinterpret_cast<NMTTDISPINFO*>(header);
    info->lpszText = const_cast<char*>(m_tipText.c_str());
    *result = 1;
    return TRUE;
}
