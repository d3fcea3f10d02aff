// The calendar bar: the browser's date tree under the "CALENDER" tab, one
// item per year, month and day that holds photos, newest first. Year and
// month items show their photo count as text and as a bar proportional to
// the busiest item of their level. The tree is built from the photo library
// in two asynchronous steps (the range of shooting dates, then the photos of
// that range by day); choosing an item sends WM_NAVIGATE_URI with its
// "CAL://year/month/day" location to the parent, and SelectDate follows the
// location the browser shows.
//
// User-interface thread only.
#pragma once

#include "browser/LocationBarWnd.h"
#include "photodb/RecordRef.h"

#include <memory>
#include <string>
#include <vector>

class ADODBAccessor;
class UIImageStrip;

// An item of the bar; its text is its location, its second text the label.
class CalendarBarItem : public TreeWndItem {
public:
    CalendarBarItem(int year, int month, int day, int rowHeight, const std::string& label);
    void SetSelected(BOOL selected) override;
    // Years and months: the counts, then the label on the item's colours;
    // days keep the toolkit's look.
    void DrawBackground(CDC* dc, const RECT* label) override;

    int GetYear() const { return m_year; }
    int GetMonth() const { return m_month; }
    int GetDay() const { return m_day; }
    int m_count { 0 };
    int m_largest { 0 };

    // "CAL://%d/%d/%d".
    static std::string Location(int year, int month, int day);

protected:
    virtual bool HasCounts() const { return false; }
    // Draws the count (and bar) and keeps it out of the clip region.
    virtual void DrawCounts(CDC*, const RECT&) { }
    COLORREF BackgroundColour() const;
    void DrawLabel(CDC* dc, const RECT& r);

    int m_year;
    int m_month;
    int m_day;
};

class CalendarBarYearItem final : public CalendarBarItem {
public:
    explicit CalendarBarYearItem(int year);
    // Where the count text goes: right of a bar of the count's share, and
    // never narrower than the count's text (`countWidth` pixels) needs.
    static RECT CountArea(const RECT& r, int rowHeight, int count, int largest, int countWidth = 0);

protected:
    bool HasCounts() const override { return true; }
    void DrawCounts(CDC* dc, const RECT& label) override;
};

class CalendarBarMonthItem final : public CalendarBarItem {
public:
    CalendarBarMonthItem(int year, int month);
    // The count bar: (R.width - 95) x count / largest pixels long, at least
    // 1; when the level's widest count text (`countWidth` pixels) needs more
    // than the 35 pixels right of the longest bar, every bar of the level
    // leaves it that room.
    static RECT BarRect(const RECT& r, int rowHeight, int count, int largest, int countWidth = 0);

protected:
    bool HasCounts() const override { return true; }
    void DrawCounts(CDC* dc, const RECT& label) override;
};

class CalendarBarDayItem final : public CalendarBarItem {
public:
    CalendarBarDayItem(int year, int month, int day);
};

// The bar to itself, once its creation's messages are handled: whether the
// first rebuild starts now (the bar is shown) or waits (below).
constexpr UINT WM_CALENDAR_BAR_CREATED = 0x83F5;

class CalendarBarWnd : public LocationBarWnd {
public:
    CalendarBarWnd();
    ~CalendarBarWnd() override;

    // A child titled "Calender Bar Window".
    BOOL Create(const RECT& rect, CWnd* parent, UINT id);
    // Selects the item of the date (no navigation follows); 1 when an item
    // was found that was not selected already.
    int SelectDate(int year, int month, int day);
    // Builds the tree of the photos with from <= PhotoDate < to. 1.
    int RequestPhotoDates(const FILETIME& from, const FILETIME& to);
    void Reload() override;
    // Whether the first rebuild waits for the bar to be shown or the program
    // to be idle.
    bool IsFirstLoadWaiting() const { return m_firstLoad != FirstLoad::Done; }

protected:
    afx_msg int OnCreate(LPCREATESTRUCT create);
    afx_msg LRESULT OnCreated(WPARAM wParam, LPARAM lParam);
    afx_msg void OnShowWindow(BOOL show, UINT status);
    afx_msg LRESULT OnIdleUpdateCmdUI(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnDbCommandDone(WPARAM wParam, LPARAM lParam);
    DECLARE_MESSAGE_MAP()

private:
    bool TakePending(LPARAM record);
    void Submit(ADODBAccessor* record);
    void BuildTree(ADODBAccessor* search);
    TreeWndItem* FindItem(const std::string& text) const;
    // Selects the item and opens it and its ancestors, scrolled into view;
    // no navigation follows.
    void ShowItem(TreeWndItem* item);
    // Starts the first rebuild if it still waits.
    void LoadIfWaiting();

    int m_yearImage { 0 };
    int m_monthImage { 0 };
    int m_dayImage { 0 };
    int m_firstYear { 0 };
    int m_firstMonth { 0 };
    int m_endYear { 0 };
    int m_endMonth { 0 };
    std::vector<RecordRef<ADODBAccessor>> m_pending;
    BOOL m_skipReselect { FALSE };
    // The date search reads every photo of the library: a bar made hidden
    // (the browse scene starts on another pane) leaves it until it is shown
    // or the program has nothing else to do, so that a start with a large
    // library paints its window without waiting for it.
    enum class FirstLoad { Undecided, Waiting, Done };
    FirstLoad m_firstLoad { FirstLoad::Done };
};

// Gives the item the state images (normal, selected, hot) from the strip's
// frames, and the expander glyphs from frames 0 and 1 of `expander` when
// given. A strip that did not load gives nothing.
void TakeItemImages(TreeWndItem* item, UIImageStrip* strip, int normal, int selected, int hot, UIImageStrip* expander);
