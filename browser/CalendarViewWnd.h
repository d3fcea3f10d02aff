// The calendar view: the browser's second list view (kind "CAL "), shown
// instead of the thumbnail list while the location is a calendar date. It
// shows one year's photos by shooting date at three levels (the year's
// twelve month grids, a month page whose days cycle through their photos,
// and a day's photos in hour rows), fetched with one date search per year.
// A 33 ms ticker glides every element toward its layout place, cross-fades
// the month level's photos and draws the whole picture into the shared back
// buffer of the photo lists. A left click goes one level down, a right click
// on empty space one level up; each change is reported to the parent with
// WM_CALENDAR_DAY_CHOSEN. The day level selects like the thumbnail list
// (click, Shift range in shooting order, Ctrl toggle, rubber band), opens,
// copies and drags photos out as files named after their shooting time.
//
// User-interface thread only, apart from the ticker thread, which only posts
// WM_TICK.
#pragma once

#include "browser/CalendarElements.h"
#include "browser/PhotoListView.h"
#include "browser/WindowTicker.h"
#include "uikit/CScrollWnd.h"
#include "uikit/DragAutoScroller.h"

#include "afxcmn.h"

#include <memory>
#include <vector>

class ADODBAccessor;
class CalendarDayLayout;
class CalendarLayout;
class CalendarMonthLayout;
class CalendarYearLayout;
class ContextMenuBuilder;
class SearchWithPhotoDate;

class CalendarViewWnd : public CScrollWnd, public PhotoListView {
public:
    static constexpr int kDragDistance = 5;

    CalendarViewWnd();
    ~CalendarViewWnd() override;

    // A child titled "Calender View Window".
    BOOL Create(const RECT& rect, CWnd* parent, UINT id);
    void SetContextMenuBuilder(std::unique_ptr<ContextMenuBuilder> builder);

    // Shows the date (month 0: the year level, day 0: the month level) and
    // fetches the year's photos when another year was shown. 0.
    int Navigate(int year, int month, int day);
    // The display part of Navigate, without fetching. 1.
    int ShowDate(int year, int month, int day);
    CalendarLayout* GetCurrentLayout() const { return m_current; }
    // 0 year, 1 month, 2 day.
    int GetLevel() const { return m_level; }

    // PhotoListView
    DWORD ViewKind() const override { return kCalendarViewKind; }
    int SetWrapCoreFinder(WrapCoreFinder* finder) override;
    WrapCoreFinder* GetFinder() const override { return m_finder.get(); }
    BOOL GetSelectedItems(WrapCoreList* list) override;
    BOOL GetSelectedFiles(WrapCoreList* list) override { return GetSelectedItems(list); }
    BOOL GetSelectedAll(WrapCoreList* list) override;
    BOOL GetAllItems(WrapCoreList* list) override;
    BOOL GetAllFiles(WrapCoreList* list) override { return GetAllItems(list); }
    BOOL Clear() override { return FALSE; }
    int Count() override;
    BOOL SelectAll() override;
    BOOL SelectNone() override;
    BOOL OnOptionsChanged(BOOL resetThumbnails) override;
    int GetDisplayMode() override { return m_displayMode; }
    int SetDisplayMode(int mode) override;
    BOOL CopyToClipboard(BOOL cut) override;

    BOOL PreTranslateMessage(MSG* msg) override;
    void CreateScrollBars() override;
    int OnScrolled(int x, int y, int dx, int dy) override;

    // For tests and the benchmark.
    CalendarYearElement* GetYearElement() const { return m_year; }
    CalendarYearLayout* GetYearLayout() const { return m_yearLayout.get(); }
    CalendarMonthLayout* GetMonthLayout() const { return m_monthLayout.get(); }
    CalendarDayLayout* GetDayLayout() const { return m_dayLayout.get(); }
    const CalendarElementList& GetSelection() const { return m_selection; }
    HWND GetToolTipWindow() const { return m_tooltip.m_hWnd; }
    int GetPendingRequestCount() const { return static_cast<int>(m_pending.size()); }
    // The number of date searches submitted since creation.
    int GetSubmittedRequestCount() const { return m_submitted; }
    // Runs one tick's work now; TRUE when a frame was drawn.
    BOOL TickNow();
    // The name a dragged photo gets: "yyyymmdd-hhmm-NNN" and the extension.
    static std::string DragFileName(const CalendarPhotoElement* photo);

protected:
    afx_msg int OnCreate(LPCREATESTRUCT create);
    afx_msg void OnDestroy();
    afx_msg void OnSize(UINT type, int cx, int cy);
    afx_msg BOOL OnEraseBkgnd(CDC* dc);
    afx_msg void OnPaint();
    afx_msg void OnLButtonDown(UINT flags, CPoint point);
    afx_msg void OnLButtonUp(UINT flags, CPoint point);
    afx_msg void OnLButtonDblClk(UINT flags, CPoint point);
    afx_msg void OnRButtonDown(UINT flags, CPoint point);
    afx_msg void OnRButtonUp(UINT flags, CPoint point);
    afx_msg void OnMouseMove(UINT flags, CPoint point);
    BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) override;
    // The holidays and events of the day under the pointer (year and month levels).
    BOOL OnToolTipNeedText(NMHDR* header, LRESULT* result);
    afx_msg void OnEditCopy();
    afx_msg void OnEditCut();
    afx_msg void OnEditPaste();
    afx_msg LRESULT OnPhotoIndexChanged(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnThumbnailReady(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnDbCommandDone(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnTick(WPARAM wParam, LPARAM lParam);
    DECLARE_MESSAGE_MAP()

private:
    struct Request;

    CalendarLayout* LayoutAt(int level) const;
    void SetLevel(int level);
    void DeleteYear();
    void SubmitYear(int year);
    void AddPhotos(const SearchWithPhotoDate& search);
    BOOL Select(CalendarElement* e);
    BOOL Deselect(CalendarElement* e);
    BOOL ToggleSelection(CalendarElement* e);
    void ClearSelection();
    void ClearSelectionAlways();
    // Clears the client area's part of the back buffer and draws the frame into it.
    // The shared back buffer, made at the first tick that finds the view
    // shown; FALSE while the view is hidden and it is not made yet.
    BOOL EnsureCanvas();
    void DrawFrame();
    void RenderFrame();
    void StartFileDrag();
    CPoint ToDocument(CPoint client) const;
    CalendarDayElement* ShownDay() const;
    void TellParent(UINT message, WPARAM wParam, LPARAM lParam);
    // Tells the parent of the photos a location asked to choose, behind the
    // empty choice it told its panes of when the location changed.
    void TellChosenLater();

    std::unique_ptr<CalendarYearLayout> m_yearLayout;
    std::unique_ptr<CalendarMonthLayout> m_monthLayout;
    std::unique_ptr<CalendarDayLayout> m_dayLayout;
    CalendarLayout* m_current { nullptr };
    int m_level { 0 };
    int m_tickCounter { 0 };
    CalendarYearElement* m_year { nullptr };
    CalendarElement* m_anchor { nullptr };
    CalendarElementList m_selection;
    BOOL m_dirty { FALSE };
    BOOL m_framePending { FALSE };
    SIZE m_contentSize {};
    int m_displayMode { 0 };
    std::vector<std::unique_ptr<Request>> m_pending;
    int m_submitted { 0 };
    std::unique_ptr<WrapCoreFinder> m_finder;
    std::unique_ptr<ContextMenuBuilder> m_menuBuilder;
    CalendarElement* m_reveal { nullptr };
    BOOL m_buttonDown { FALSE };
    BOOL m_band { FALSE };
    BOOL m_pendingClick { FALSE };
    // The last release went to another month or day: the second half of a
    // double click whose first half did so lands on what it put there, and
    // is not taken as a choice of its own.
    BOOL m_clickMoved { FALSE };
    BOOL m_ignoreRelease { FALSE };
    CPoint m_pressPoint;
    DragAutoScroller m_autoScroller;
    CToolTipCtrl m_tooltip;
    // The tool covers the whole view, so the tip asks for its text once per
    // entry into it, and after a press hides it only when the pointer
    // enters another tool: the day it was last asked about (empty when it
    // was asked off every day), and whether it has to be reset before it
    // asks again (it asked, or a press hid it).
    RECT m_tipRect {};
    bool m_tipSpent { false };
    std::string m_tipText;
    CalendarViewTicker m_ticker;
};
