// The colour-choosing surface of the colour picker: 64 swatches of one of
// seven built-in palettes (chosen in a combo box), a white and a black swatch,
// a preview of the current colour and the 13 most recently chosen colours.
// A press (and drag) over the swatches and a release chooses: the owner gets
// WM_VALUE_CHANGED (sent), and every palette of every program of the suite is
// told through the shared window registry to reload the recent colours, kept
// under the suite-wide per-user key "2.0\ColorMRU".
//
// The shared window registry lives above the toolkit: the program hands it to
// the palettes at start-up (SetSuiteWindows). Without it a palette registers
// nowhere and a choice reaches only its owner.
#pragma once

#include "afxwin.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

class UIComboBox;

class ColorPaletteWnd : public CWnd {
public:
    static constexpr int kPaletteCount = 7;
    static constexpr int kGridCount = 64;
    static constexpr int kWhiteSwatch = 64;
    static constexpr int kBlackSwatch = 65;
    static constexpr int kSwatchCount = 66;
    static constexpr int kRecentCount = 13;
    // The selected recent cell is kept as kRecentBase + index; kNoRecent is none.
    static constexpr int kRecentBase = 66;
    static constexpr int kNoRecent = 65;
    static constexpr int kWidth = 244;
    static constexpr int kHeight = 90;
    static constexpr UINT kPreviewId = 1999;
    static constexpr UINT kComboId = 302;
    static constexpr UINT_PTR kSwatchHoverTimer = 1;
    static constexpr UINT_PTR kRecentHoverTimer = 2;

    // The suite's shared window registry as the palettes use it: each palette
    // registers under the application title while it exists, and a choice is
    // broadcast to every registered window of every program.
    struct SuiteWindows {
        std::function<BOOL(HWND window, const char* name)> registerWindow;
        std::function<BOOL(HWND window)> unregisterWindow;
        std::function<int(UINT message, WPARAM wParam, LPARAM lParam)> broadcast;
    };
    // User-interface thread; an empty member is not called.
    static void SetSuiteWindows(SuiteWindows windows);

    ColorPaletteWnd();
    ~ColorPaletteWnd() override;

    // A child of `owner` (the colour picker, which gets WM_VALUE_CHANGED).
    BOOL Create(const POINT* topLeft, CWnd* owner);
    // Selects the colour in the palette that holds it (0); else no swatch is
    // selected (E_FAIL). The white and black swatches are not searched.
    int SetColor(COLORREF color);
    void SetCurrentColor(COLORREF color);
    // 0 after showing palette `index`; E_FAIL outside 0 to 6.
    int SetPalette(int index);
    void LoadRecentColors();
    void AddRecentColor(const COLORREF* color);
    void ShowRecentColors();
    void LoadPaletteNames();
    int GetPaletteNameLength() const;
    // Copies only into a buffer that already holds a string of the name's length.
    int GetPaletteName(char* buffer) const;

    // Set by the picker before creation: the grid's rows are lower.
    void SetCompact(BOOL compact) { m_compact = compact; }
    void SetBackgroundColor(COLORREF color) { m_background = color; }
    COLORREF GetCurrentColor() const { return m_currentColor; }
    int GetCurrentPalette() const { return m_currentPalette; }
    int GetSelectedSwatch() const { return m_selectedSwatch; }
    int GetSelectedRecent() const { return m_selectedRecent; }
    // Oldest first.
    const std::vector<COLORREF>& GetRecentColors() const { return m_recent; }
    COLORREF GetRecentCellColor(int cell) const { return m_recentCells[cell].color; }
    RECT GetSwatchRect(int swatch) const { return m_swatches[swatch].rect; }
    RECT GetRecentRect(int cell) const { return m_recentCells[cell].rect; }

    static COLORREF PaletteColor(int palette, int cell);

protected:
    struct Cell {
        RECT rect {};
        COLORREF color { 0 };
    };
    class Preview;

    void Layout();
    int SwatchAt(CPoint point) const;
    int RecentAt(CPoint point) const;
    void ClearSelections();
    void Choose(COLORREF color);
    void UpdateHover(CPoint point);
    void DrawCornerMarks(HDC dc, const RECT& frame) const;

    afx_msg int OnCreate(LPCREATESTRUCT create);
    afx_msg void OnDestroy();
    afx_msg void OnPaint();
    afx_msg BOOL OnEraseBkgnd(CDC* dc);
    afx_msg void OnLButtonDown(UINT flags, CPoint point);
    afx_msg void OnLButtonDblClk(UINT flags, CPoint point);
    afx_msg void OnLButtonUp(UINT flags, CPoint point);
    afx_msg void OnMouseMove(UINT flags, CPoint point);
    afx_msg void OnTimer(UINT_PTR id);
    afx_msg BOOL OnSetCursor(CWnd* wnd, UINT hitTest, UINT message);
    afx_msg void OnPaletteChosen();
    afx_msg LRESULT OnColorMruChanged(WPARAM wParam, LPARAM lParam);
    DECLARE_MESSAGE_MAP()

    std::unique_ptr<Preview> m_preview;
    std::unique_ptr<UIComboBox> m_combo;
    Cell m_swatches[kSwatchCount];
    Cell m_recentCells[kRecentCount];
    bool m_pressedSwatch { false };
    bool m_pressedRecent { false };
    std::string m_paletteNames[kPaletteCount];
    COLORREF m_currentColor { 0 };
    COLORREF m_background { RGB(235, 235, 235) };
    int m_currentPalette { 0 };
    int m_selectedSwatch { -1 };
    int m_selectedRecent { kNoRecent };
    int m_hoverSwatch { -1 };
    int m_hoverRecent { -1 };
    CWnd* m_owner { nullptr };
    std::vector<COLORREF> m_recent; // oldest first, at most 13
    UINT_PTR m_hoverTimer { 0 };
    HCURSOR m_dropper { nullptr };
    int m_cursorMode { 0 }; // 0 arrow, 1 dropper
    BOOL m_compact { FALSE };
};
