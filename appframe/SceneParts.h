// What the scenes' windows share: the wizard scenes' (import, printing) back,
// next and top buttons, their headers and splitter below the header; the
// labelled buttons of every scene; and the pictures of buttons (the installed
// user-interface folders, else the resource library's plain ones).
#pragma once

#include "uikit/UIBitmapButton.h"
#include "uikit/UIMenuButton.h"

#include "afxwin.h"

#include <initializer_list>
#include <memory>

class UILayoutPanel;
class UIMessageHeader;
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

// Which wizard button sent a click.
enum class WizardClick { None, Back, Next, Top };

// Where the back and next buttons' words go: beside their picture's arrow,
// with a gap between arrow and word.
inline constexpr RECT kBackCaption { 11, 0, 43, 29 };
inline constexpr RECT kNextCaption { 3, 0, 37, 29 };

// The three wizard buttons: back (180, 33), next (741, 33) and top (77, 33).
struct WizardButtons {
    std::unique_ptr<LabelledButton> back;
    std::unique_ptr<LabelledButton> next;
    std::unique_ptr<LabelledButton> top;
    void Create(CWnd* parent, BOOL nextEnabled);
    // The top button alone, for a scene that is no wizard's step.
    void CreateTop(CWnd* parent);
    void Destroy();
    // The button whose click a WM_COMMAND with wParam 0 tells of.
    WizardClick Which(WPARAM wParam, LPARAM lParam) const;
};

// Gives a scene button its caption, in the interface font and the scene
// buttons' colours, drawn in `textRect` of the button.
void SetCaption(UIBitmapButton& button, UINT text, const CRect& textRect);
// A button at `rect` with a caption filling it and no picture yet, whose
// picture will be stretched over the whole button; null when it cannot be made.
std::unique_ptr<UIBitmapButton> MakeCaptionButton(CWnd* parent, const CRect& rect, UINT text);

// A header over a step's pane with one line of text (line 0).
std::unique_ptr<UIMessageHeader> MakeStepHeader(CWnd* parent, UINT text);

// The splitter's layouts of the wizard scenes, within margins of 5, 4, 5 and
// 6 and rounded by 8: one region, or two side by side at least
// `firstMinimum` and `secondMinimum` wide with a bar between.
UILayoutRecord SingleRegionLayout();
UILayoutRecord SideBySideLayout(int firstMinimum, int secondMinimum, int barThickness);
// A splitter below the header with the layout record's values and split.
std::unique_ptr<UISplitterWnd> MakeSceneSplitter(CWnd* parent, const UILayoutRecord& layout, int split);
// Puts the windows, in order, at the bottom of their siblings: the panes and
// buttons placed over a splitter or panel lie above it and take the clicks.
void PlaceUnderSiblings(std::initializer_list<CWnd*> windows);
// Moves the splitter to (1, 62), client width - 2 and height - 63.
void PlaceSceneSplitter(CWnd* scene, UISplitterWnd* splitter);

// The window name of the panels behind a scene's tool buttons, by which they
// are found.
inline constexpr const char kToolPanelName[] = "Sub Tool Wnd";
// A tool panel at `rect` of the scene (the light frame and background of the
// tool rows); null when it cannot be made.
std::unique_ptr<UILayoutPanel> MakeToolPanel(CWnd* scene, const CRect& rect);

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
