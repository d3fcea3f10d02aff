// The container of a scene's panes: one rounded frame, optionally divided by a
// draggable bar into two regions (left and right, or top and bottom). Panes
// are sibling windows placed over the splitter's area, or rectangles the owner
// paints, each anchored in its region with margins. The bar's position is
// kept in the registry under a value name its owner gives (a scene's splitter
// is named after the scene).
#pragma once

#include "afxwin.h"
#include "uikit/AnchorLayout.h"
#include "uikit/UILayoutRecord.h"

#include <memory>
#include <string>
#include <vector>

class TImage;

struct UISplitterPane {
    CWnd* window { nullptr }; // null: a rectangle pane
    AnchorMargins margins;
    BOOL frame { FALSE };
    COLORREF frameColor { 0 };
    UINT anchor { 0 };
    int region { 0 };
    BOOL wasHidden { FALSE };
    RECT rect {}; // a rectangle pane's place, in splitter client coordinates
};

class UISplitterWnd : public CWnd {
    DECLARE_DYNAMIC(UISplitterWnd)
public:
    // The six pane values: left, top, right and bottom margins, frame flag and
    // frame colour, in this order.
    static constexpr int kPaneValueCount = 6;
    // The registry location of the saved bar positions (per-user program key).
    static constexpr const char* kRegistrySubkey = "Settings\\Splitter";

    UISplitterWnd();
    ~UISplitterWnd() override;

    // A child window of the toolkit's plain class.
    BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id);

    BOOL SetLayout(const UILayoutRecord* record, int defaultPosition);
    int AddPane(CWnd* window, UINT anchor, int region, const int* values = nullptr);
    int AddPaneWithMargins(CWnd* window, UINT anchor, int region, int left, int top, int right, int bottom,
                           BOOL frame, COLORREF frameColor);
    int AddRectPane(const RECT& rect, UINT anchor, int region, const int* values = nullptr);
    int AddRectPaneWithMargins(const RECT& rect, UINT anchor, int region, int left, int top, int right, int bottom,
                               COLORREF frameColor);
    void SetRectPaneFrame(int index, BOOL frame);
    BOOL GetPaneMargins(int index, int* values) const;
    BOOL SetPaneMargins(int index, const int* values);
    const UISplitterPane* GetPane(int index) const;
    int GetPaneCount() const { return static_cast<int>(m_panes.size()); }

    BOOL GetRegionRect(int region, RECT* rect) const;
    void MaximizeRegion(int region);
    void RestoreRegions();
    int GetMaximizedRegion() const { return m_maximizedRegion; }

    const UILayoutRecord& GetLayout() const { return m_layout; }
    int GetBarPosition() const { return m_barPosition; }
    BOOL IsDragging() const { return m_dragging; }
    // The registry value (under kRegistrySubkey) the bar position is read from
    // at creation and saved to when the splitter goes; set by the owner before
    // Create. Empty (the default): the position is neither read nor saved.
    void SetValueName(std::string name) { m_valueName = std::move(name); }
    const std::string& GetValueName() const { return m_valueName; }

    // The cursor over a vertical or a horizontal bar.
    static HCURSOR BarCursor(bool verticalBar);

    // Places every pane in its region and repaints.
    void LayoutPanes();

protected:
    afx_msg int OnCreate(LPCREATESTRUCT create);
    afx_msg void OnDestroy();
    afx_msg void OnPaint();
    afx_msg BOOL OnEraseBkgnd(CDC* dc);
    afx_msg void OnLButtonDown(UINT flags, CPoint point);
    afx_msg void OnMouseMove(UINT flags, CPoint point);
    afx_msg void OnLButtonUp(UINT flags, CPoint point);
    afx_msg void OnCaptureChanged(CWnd* wnd);
    afx_msg void OnSize(UINT type, int cx, int cy);
    DECLARE_MESSAGE_MAP()

private:
    bool HasBar() const { return m_layout.orientation >= 0; }
    bool IsVertical() const { return m_layout.orientation > 0; }
    bool CanDrag() const { return !m_layout.fixed && HasBar() && m_maximizedRegion < 0; }
    RECT GetBarRect() const;
    int ClampBarPosition(int position) const;
    void SetBarCursor() const;
    void BuildJunctionImages();
    void DrawQuarter(CDC* dc, TImage& image, int corner, int x, int y) const;
    void Paint(CDC* dc);
    void PaintPaneFrame(CDC* dc, const UISplitterPane& pane);

    UILayoutRecord m_layout;
    int m_barPosition { 0 };
    // Where the user last put the bar (or where it started): a window made
    // too small for it squeezes the bar, and the bar comes back here when the
    // window grows again.
    int m_wantedPosition { 0 };
    std::vector<UISplitterPane> m_panes;
    BOOL m_dragging { FALSE };
    int m_maximizedRegion { -1 };
    int m_savedPosition { -1 };
    std::string m_valueName;
    std::unique_ptr<TImage> m_junctions[3];
    bool m_junctionsBuilt { false };
};
