// What the scenes' windows share: the wizard-like scenes' (import, printing)
// back, next and top buttons and splitter below the header; the labelled
// buttons of every scene; and the pictures of buttons (the installed
// user-interface folders, else the resource library's plain ones).
#pragma once

#include "uikit/UIBitmapButton.h"
#include "uikit/UIMenuButton.h"

#include "afxwin.h"

#include <initializer_list>
#include <memory>

class UISplitterWnd;
struct UILayoutRecord;

// A button whose label is drawn with a DrawText format of its own (below its
// picture, beside it, ...).
template <class Button>
class Labelled : public Button {
public:
    void SetTextFormat(UINT format) { this->m_textFormat = format; }
};

using LabelledButton = Labelled<UIBitmapButton>;
using LabelledMenuButton = Labelled<UIMenuButton>;

namespace sceneparts {

// The picture of the program's own user-interface folder, else the resource
// library's picture of that name (the suite's shared folder is LoadSkin's).
BOOL LoadProgramPicture(UIBitmapButton& button, const char* name);

// The three wizard buttons: back (180, 33), next (741, 33) and top (77, 33).
struct WizardButtons {
    std::unique_ptr<LabelledButton> back;
    std::unique_ptr<LabelledButton> next;
    std::unique_ptr<LabelledButton> top;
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
