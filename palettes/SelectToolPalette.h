// The floating panel of the select tool: group, ungroup, six alignments and
// two equal-spacing buttons. The host shows it for a selection of several
// glyphs (or one without a property palette) and tells it of every
// selection change; it enables only the buttons that make sense. Each click
// is one undoable command, after which the drawing window has the focus.
#pragma once

#include "palettes/FloatingPalette.h"
#include "palettes/PaletteEditing.h"

#include <string>

class ToolPaletteWnd;

class SelectToolPalette : public FloatingPalette {
public:
    static constexpr SIZE kSize { 128, 200 };
    enum Button { kGroup, kUngroup, kAlignLeft, kAlignHCenter, kAlignRight, kAlignTop, kAlignVCenter, kAlignBottom,
        kEqualH, kEqualV, kButtonCount };

    SelectToolPalette(ToolPaletteWnd* host, CWnd* drawingWindow);
    // `count` the selected glyphs, `siblings` the selection notice's lParam.
    void OnSelectionChanged(int count, LPARAM siblings);
    void ShowPalette(BOOL show);
    BOOL IsPaletteVisible() const { return m_visible; }
    UIBitmapButton* GetButton(Button button) const;

protected:
    BOOL OnInitDialog() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    HWND FocusTarget() const override;
    void PaintExtras(CDC* dc) override;
    afx_msg int OnCreate(LPCREATESTRUCT cs);
    afx_msg void OnDestroy();
    DECLARE_MESSAGE_MAP()

private:
    // The thread's mouse hook while the palette exists.
    static int SelectToolMouseHook(void* owner, UINT message, MOUSEHOOKSTRUCT* data)
    {
        return OnHookedClick(owner, message, data);
    }

    LPARAM m_siblings { 0 };
    ToolPaletteWnd* m_host;
    CWnd* m_drawingWindow;
    BOOL m_visible { FALSE };
    std::string m_captions[3];
};
