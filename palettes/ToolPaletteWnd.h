// The palette host: the column beside the drawing window that holds the
// property palette of the moment, and owns the floating tool selector and
// select palette. It turns the user's tool choice into a tool mode for the
// drawing window (WM_SET_EDIT_TOOL) and every selection change into the
// Change palette that fits the selected glyphs.
#pragma once

#include "palettes/PaletteWnd.h"

#include <memory>

class SelectToolPalette;
class ToolSelectorDlg;

class ToolPaletteWnd : public CWnd, public PaletteHost {
public:
    // Where the tool selector first opens, from the parent's top-left corner,
    // until the user moved it somewhere else.
    static constexpr POINT kSelectorOffset { 8, 140 };

    ToolPaletteWnd();
    ~ToolPaletteWnd() override;

    // A child of `parent` titled "Tool Palette Window"; the drawing window is
    // told the tool modes and takes the focus back.
    BOOL Create(const RECT& rect, CWnd* drawingWindow, CWnd* parent, UINT id);

    // The user chose a tool (0 select, 1 pen, 2 text, 3 shape, 4 stamp,
    // 5 postmark, 7 calendar).
    void SelectTool(int type);
    // What the property palettes ask of it (PaletteHost).
    void SetToolMode(int mode, int buttonType) override;
    int CancelTool() override;
    void SuspendPenTool() override;
    void PressToolButton(int type) override;
    void FocusDrawingWindow() override;
    // The drawing window switched its tool.
    void OnEditModeChanged(int mode);
    void ShowPropertyPalette(int type, bool isNew);

    int GetToolMode() const { return m_toolMode; }
    int GetChangeType() const { return m_changeType; }
    int GetPaletteType() const { return m_paletteType; }
    PaletteWnd* GetPropertyPalette() const { return m_palette.get(); }
    ToolSelectorDlg* GetToolSelector() const { return m_selector.get(); }
    SelectToolPalette* GetSelectPalette() const { return m_selectPalette.get(); }
    CWnd* GetDrawingWindow() const { return m_drawingWindow; }

protected:
    afx_msg int OnCreate(LPCREATESTRUCT cs);
    afx_msg void OnDestroy();
    afx_msg void OnPaint();
    afx_msg BOOL OnEraseBkgnd(CDC* dc);
    afx_msg void OnSize(UINT type, int cx, int cy);
    afx_msg LRESULT OnSelectionChanged(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnEditTextRequest(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnUndoRedo(WPARAM wParam, LPARAM lParam);
    DECLARE_MESSAGE_MAP()

private:
    void LayoutPalettes();
    void ShowSelectPalette();
    void RedrawAll();
    // The Change palette of one selected glyph; answers the change type.
    int ChangePaletteForOne(lum::editor::Glyph* glyph);

    std::unique_ptr<ToolSelectorDlg> m_selector;
    std::unique_ptr<SelectToolPalette> m_selectPalette;
    CWnd* m_drawingWindow { nullptr };
    CWnd* m_parent { nullptr };
    int m_changeType { 0 };
    int m_toolMode { 3 };
    int m_paletteType { 0 };
    std::unique_ptr<PaletteWnd> m_palette;
};
