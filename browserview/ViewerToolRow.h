// The view scene's buttons: "Photo List" back to the browser, the row of tools
// in the header (Save, Delete, Zoom, Undo, Rotate, Adjust, Decorate and Trim,
// side by side from (246, 13), 60 x 48 each; Save, Zoom, Rotate and Adjust
// drop a menu) and the panel with the Back and Next buttons. Each button
// carries its caption as its window text too. The buttons tell the scene of
// their clicks as every scene button does (WM_COMMAND with 0 and the button's
// window, or a menu's command and the button's window); CommandOf turns that
// into the scene's command.
//
// User-interface thread.
#pragma once

#include "appframe/SceneParts.h"

#include "afxwin.h"

#include <memory>
#include <vector>

class UILayoutPanel;

class ViewerToolRow {
public:
    // What the scene can do at the moment, which enables the buttons.
    struct State {
        bool photos { false };   // any photo to show
        bool several { false };  // more than one: Back and Next
        bool image { false };    // the photo shown is an image file
        bool shown { false };    // and it decoded (else only Delete stays)
        bool modified { false }; // and it was changed
    };
    static constexpr int kPanelWidth = 104;
    static constexpr int kPanelHeight = 48;

    ViewerToolRow();
    ~ViewerToolRow();
    ViewerToolRow(const ViewerToolRow&) = delete;
    ViewerToolRow& operator=(const ViewerToolRow&) = delete;

    void Create(CWnd* scene);
    void Destroy();
    // The Back and Next panel's top-left corner in the scene.
    void PlacePanel(int left, int top);
    void Update(const State& state);
    // The scene's command of a WM_COMMAND from one of the buttons, 0 for a
    // message from another window.
    UINT CommandOf(WPARAM wParam, LPARAM lParam) const;
    // The button of a command (for a menu button: of any command its menu
    // offers); null when none has it.
    CWnd* ButtonOf(UINT command) const;

private:
    enum class Needs { Photos, Several, File, Image, Modified };
    struct Tool {
        UINT command; // a push button's click
        UINT menu;    // a menu button's menu
        Needs needs;
        std::unique_ptr<UIBitmapButton> button;
    };

    std::vector<Tool> m_tools;
    std::unique_ptr<UILayoutPanel> m_panel;
    sceneparts::WizardButtons m_top;
};
