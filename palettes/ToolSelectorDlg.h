// The floating tool selector: six buttons (select, pen, text, stamp, shape,
// calendar) that tell the palette host which tool the user chose (through
// the callback it hands over). It keeps
// its place in the values "EditTool_Init_X" and "EditTool_Init_Y" that the
// suite's programs share, and never keeps the keyboard focus.
#pragma once

#include "palettes/FloatingPalette.h"

#include <functional>

class ToolSelectorDlg : public FloatingPalette {
public:
    static constexpr SIZE kSize { 39, 248 };
    // The tool type of each button, in button order.
    static constexpr int kButtonTypes[6] = { 0, 1, 2, 4, 3, 7 };

    // Hears the tool type of each button the user presses.
    using ToolChosen = std::function<void(int type)>;

    // `host` gets the focus back after each press and hears the choice
    // through `chosen`; without a host the buttons choose nothing.
    ToolSelectorDlg(CWnd* host, ToolChosen chosen, POINT position);
    // The button of the type (4 and 5 both the stamp button) gets the on
    // look, the others the off look; other types change nothing.
    void PressToolButton(int type);
    // The button of a tool type, null for none.
    UIBitmapButton* ButtonOf(int type) const;

protected:
    BOOL OnInitDialog() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    HWND FocusTarget() const override;
    afx_msg void OnDestroy();
    DECLARE_MESSAGE_MAP()

private:
    static int ButtonIndex(int type);
    // The thread's mouse hook while the selector exists.
    static int ToolSelectorMouseHook(void* owner, UINT message, MOUSEHOOKSTRUCT* data)
    {
        return OnHookedClick(owner, message, data);
    }

    CWnd* m_host;
    ToolChosen m_chosen;
    RECT m_rect;
};
