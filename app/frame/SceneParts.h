// What the wizard-like scenes (import, printing) share: the back, next and top
// buttons, the splitter below the header, and the pictures of buttons (the
// installed user-interface folders, else the resource library's plain ones).
#pragma once

#include "uikit/UIBitmapButton.h"
#include "uikit/UIMenuButton.h"

#include "afxwin.h"

#include <initializer_list>
#include <memory>

class UISplitterWnd;
struct UILayoutRecord;

// A bitmap button whose caption is drawn with a DrawText format of its own.
class WizardButton : public UIBitmapButton {
public:
    void SetTextFormat(UINT format) { m_textFormat = format; }
};

// The same for a button that drops a menu.
class WizardMenuButton : public UIMenuButton {
public:
    void SetTextFormat(UINT format) { m_textFormat = format; }
};

namespace sceneparts {

// The picture of the program's own user-interface folder, else the resource
// library's picture of that name (the suite's shared folder is LoadSkin's).
BOOL LoadProgramPicture(UIBitmapButton& button, const char* name);

// The three wizard buttons: back (180, 33), next (741, 33) and top (77, 33).
struct WizardButtons {
    std::unique_ptr<WizardButton> back;
    std::unique_ptr<WizardButton> next;
    std::unique_ptr<WizardButton> top;
    void Create(CWnd* parent, BOOL nextEnabled);
    void Destroy();
    // Which of the three sent a click (WM_COMMAND with wParam 0): 1 back,
    // 2 next, 3 top, 0 none.
    int Which(WPARAM wParam, LPARAM lParam) const;
};

// A splitter below the header with the layout record's values and split.
std::unique_ptr<UISplitterWnd> MakeSceneSplitter(CWnd* parent, const UILayoutRecord& layout, int split);
// Puts the windows, in order, at the bottom of their siblings: the panes and
// buttons placed over a splitter or panel lie above it and take the clicks.
void PlaceUnderSiblings(std::initializer_list<CWnd*> windows);
// Moves the splitter to (1, 62), client width - 2 and height - 63.
void PlaceSceneSplitter(CWnd* scene, UISplitterWnd* splitter);

// The scene buttons' text colours, one per display state.
extern const COLORREF kSceneButtonTextColors[UIBitmapButton::StateCount];

// Destroys a child window held by a unique_ptr and forgets it.
template <typename Child>
void DestroyChildWindow(std::unique_ptr<Child>& child)
{
    if (child && child->GetSafeHwnd())
        child->DestroyWindow();
    child.reset();
}

} // namespace sceneparts
