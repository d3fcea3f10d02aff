// The strip below the print preview for choosing the page: a row of small
// numbered cells (UIPageSelector), one per page, between buttons for the
// previous and next page and for scrolling the row. A click on a cell or a
// page button selects that page; the bar passes the choice on to its parent
// with WM_PRINT_PAGE_SELECTED.
//
// User-interface thread only.
#pragma once

#include "afxwin.h"

#include <memory>
#include <utility>
#include <vector>

class UIBitmapButton;
class UIPageNavBar;

class UIPageSelector : public CWnd {
public:
    static constexpr COLORREF kBackground = RGB(237, 235, 225);
    static constexpr COLORREF kTextColor = RGB(50, 90, 57);
    static constexpr UINT_PTR kHoverTimer = 100;

    BOOL Create(const RECT& rect, UIPageNavBar* bar, UINT id);

    // A page: the number shown and a second number, or -1 for one number.
    void AddEntry(int number, int second);
    int GetEntryCount() const { return int(m_entries.size()); }
    // Clamped to the entries; the current page posts nothing.
    void SelectPage(int index);
    void NextPage() { SelectPage(m_current + 1); }
    void PreviousPage() { SelectPage(m_current - 1); }
    void ScrollForward();
    void ScrollBack();

    BOOL CanGoNext() const { return m_current < GetEntryCount() - 1; }
    BOOL CanGoPrevious() const { return m_current > 0; }
    BOOL HasOverflow() const { return m_overflow; }
    BOOL CanScrollBack() const { return m_firstVisible > 0; }
    int GetCurrentPage() const { return m_current; }
    int GetFirstVisible() const { return m_firstVisible; }
    int GetPressed() const { return m_pressed; }
    int GetHover() const { return m_hover; }
    // The laid-out cells, one per visible entry, from the first visible.
    const std::vector<CRect>& GetCellRects() const { return m_cells; }
    // The first visible entries the last SelectPage went through, in order.
    const std::vector<int>& GetScrollTrail() const { return m_trail; }
    // The entry whose cell holds the point (client coordinates), or -1.
    int EntryAt(CPoint point) const;

protected:
    afx_msg void OnPaint();
    afx_msg BOOL OnEraseBkgnd(CDC* dc);
    afx_msg void OnSize(UINT type, int cx, int cy);
    afx_msg void OnMouseMove(UINT flags, CPoint point);
    afx_msg void OnLButtonDown(UINT flags, CPoint point);
    afx_msg void OnLButtonUp(UINT flags, CPoint point);
    afx_msg void OnTimer(UINT_PTR id);
    afx_msg void OnShowWindow(BOOL show, UINT status);
    DECLARE_MESSAGE_MAP()

private:
    void LayoutCells();
    // Scrolls by the steps of SelectPage until the current page is in view.
    void KeepCurrentInView();
    void UpdateHover(CPoint point);
    void DrawCell(CDC& dc, int entry, const CRect& cell);
    void Changed();

    UIPageNavBar* m_bar { nullptr };
    int m_current { 0 };
    int m_firstVisible { 0 };
    BOOL m_overflow { FALSE };
    int m_pressed { -1 };
    int m_hover { -1 };
    std::vector<CRect> m_cells;
    std::vector<std::pair<int, int>> m_entries;
    std::vector<int> m_trail;
};

class UIPageNavBar : public CWnd {
public:
    UIPageNavBar();
    ~UIPageNavBar() override;

    BOOL Create(const RECT& rect, CWnd* parent, UINT id);
    void AddPage(int number, int second);
    // Enables each button by what the selector can do now.
    void UpdateButtons();

    UIPageSelector& GetSelector() { return m_selector; }
    // 0 previous page, 1 next page, 2 scroll back, 3 scroll forward.
    UIBitmapButton* GetButton(int which) const { return m_buttons[which].get(); }

protected:
    afx_msg int OnCreate(LPCREATESTRUCT create);
    afx_msg void OnDestroy();
    afx_msg void OnSize(UINT type, int cx, int cy);
    afx_msg void OnPaint();
    afx_msg BOOL OnEraseBkgnd(CDC* dc);
    afx_msg LRESULT OnPageSelected(WPARAM page, LPARAM sender);
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    DECLARE_MESSAGE_MAP()

private:
    std::unique_ptr<UIBitmapButton> m_buttons[4];
    UIPageSelector m_selector;
};
