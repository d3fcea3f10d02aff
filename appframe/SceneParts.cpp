/*
 * Builds the controls that scenes have in common: the wizard buttons, caption buttons, a step
 * header, the splitter and a tool panel. The functions that return a new control make the object
 * first, then its native window, and answer null when that window cannot be made. The controls are
 * created with id 0, so a wizard click is told apart by window handle. The wizard buttons end at y
 * = 62 (33 + 29), which is where the splitter begins.
 */
#include "appframe/SceneParts.h"

// The wizard buttons' texts are the import wizard's, which the other scenes share.
#include "resources/import_wizard_ids.h"

#include "uikit/FontManager.h"
#include "uikit/UILayoutPanel.h"
#include "uikit/UILayoutRecord.h"
#include "uikit/UIMessageHeader.h"
#include "uikit/UISplitterWnd.h"

#include "appshared/SceneManager.h"
#include "env/AppEnv.h"

#include <algorithm>

namespace sceneparts {

// One colour per button state, indexed in the order of UIBitmapButton's states; a state added
// there without a colour here would get 0, which is black.
const COLORREF kSceneButtonTextColors[UIBitmapButton::StateCount] = {
    RGB(70, 76, 110), RGB(40, 56, 130), RGB(170, 170, 166), RGB(30, 40, 100),
    RGB(30, 40, 100), RGB(40, 56, 130), RGB(40, 56, 130),
};

namespace {

HFONT WizardUiFont() { return static_cast<HFONT>(FontManager::Instance()->GetFont()->GetSafeHandle()); }

void MakeButton(std::unique_ptr<LabelledButton>& button, CWnd* parent, const CRect& rect, const char* image, UINT text,
                UINT format, const CRect& textRect)
{
    button = std::make_unique<LabelledButton>();
    if (!button->Create(&rect, parent, 0)) {
        // An empty pointer marks the failure: Which skips the button, and a later Create or
        // CreateTop tries to make it again.
        button.reset();
        return;
    }
    button->LoadSkin(image);
    button->SetTextFormat(format);
    SetCaption(*button, text, textRect);
}

} // namespace

BOOL LoadProgramPicture(UIBitmapButton& button, const char* name)
{
    return button.LoadSkinFrom(AppEnv::Instance()->GetUIDataPath(), name);
}

// May be called again: buttons that exist are kept as they are, so nextEnabled counts only in the
// call that makes the next button.
void WizardButtons::Create(CWnd* parent, BOOL nextEnabled)
{
    constexpr UINT kRight = DT_RIGHT | DT_VCENTER | DT_SINGLELINE; // 38
    constexpr UINT kLeft = DT_LEFT | DT_VCENTER | DT_SINGLELINE;   // 36
    if (!back)
        MakeButton(back, parent, CRect(CPoint(180, 33), CSize(45, 29)), "GoToBack.bmp", IDS_WIZARD_BACK, kRight,
                   kBackCaption);
    if (!next) {
        MakeButton(next, parent, CRect(CPoint(741, 33), CSize(47, 29)), "GoToNext.bmp", IDS_WIZARD_NEXT, kLeft,
                   kNextCaption);
        if (next)
            next->Enable(nextEnabled);
    }
    CreateTop(parent);
}

// Also works without Create for a scene that wants this button alone, since Which passes over
// missing ones.
void WizardButtons::CreateTop(CWnd* parent)
{
    constexpr UINT kRight = DT_RIGHT | DT_VCENTER | DT_SINGLELINE; // 38
    if (!top)
        MakeButton(top, parent, CRect(CPoint(77, 33), CSize(95, 29)), "GoToTop.bmp", IDS_WIZARD_TOP, kRight,
                   CRect(24, 0, 90, 29));
}

void WizardButtons::Destroy()
{
    DestroyChildWindow(back);
    DestroyChildWindow(next);
    DestroyChildWindow(top);
}

WizardClick WizardButtons::Which(WPARAM wParam, LPARAM lParam) const
{
    // A click arrives with control id 0 and notification code 0 (BN_CLICKED), so the whole wParam
    // is 0. A zero lParam must be turned away here, because a button without a native window has a
    // null handle and would match it.
    if (wParam != 0 || !lParam)
        return WizardClick::None;
    const HWND window = reinterpret_cast<HWND>(lParam);
    if (back && back->GetSafeHwnd() == window)
        return WizardClick::Back;
    if (next && next->GetSafeHwnd() == window)
        return WizardClick::Next;
    if (top && top->GetSafeHwnd() == window)
        return WizardClick::Top;
    return WizardClick::None;
}

void SetCaption(UIBitmapButton& button, UINT text, const CRect& textRect)
{
    button.SetText(WizardUiFont(), text, &textRect);
    button.SetTextColors(kSceneButtonTextColors);
}

std::unique_ptr<UIBitmapButton> MakeCaptionButton(CWnd* parent, const CRect& rect, UINT text)
{
    auto button = std::make_unique<UIBitmapButton>();
    if (!button->Create(&rect, parent, 0))
        return nullptr;
    // The text rectangle is in the button's own coordinates: a button at (300, 40)-(380, 69) gets
    // (0, 0)-(80, 29).
    SetCaption(*button, text, CRect(0, 0, rect.Width(), rect.Height()));
    // The caption buttons share plain faces of one size: a face smaller than
    // the button left the rest of it unpainted, black under the caption.
    button->m_stretchImage = TRUE;
    return button;
}

std::unique_ptr<UIMessageHeader> MakeStepHeader(CWnd* parent, UINT text)
{
    auto header = std::make_unique<UIMessageHeader>();
    if (!header->Create(CRect(0, 0, 20, 21), parent, 0))
        return nullptr;
    CString line;
    line.LoadString(text);
    header->SetText(line, 0);
    header->SetTextMargins(8, 0, 8, 0, 0);
    return header;
}

namespace {

UILayoutRecord SceneLayout(int orientation, int barThickness)
{
    UILayoutRecord layout;
    layout.orientation = orientation;
    layout.leftMargin = 5;
    layout.topMargin = 4;
    layout.bottomMargin = 6;
    layout.rightMargin = 5;
    layout.barThickness = barThickness;
    layout.cornerRadius = 8;
    return layout;
}

} // namespace

UILayoutRecord SingleRegionLayout() { return SceneLayout(-1, 12); }

UILayoutRecord SideBySideLayout(int firstMinimum, int secondMinimum, int barThickness)
{
    UILayoutRecord layout = SceneLayout(1, barThickness);
    layout.firstMinimum = firstMinimum;
    layout.secondMinimum = secondMinimum;
    return layout;
}


std::unique_ptr<UISplitterWnd> MakeSceneSplitter(CWnd* parent, const UILayoutRecord& layout, int split)
{
    auto splitter = std::make_unique<UISplitterWnd>();
    splitter->SetValueName(CurrentSceneValueName());
    if (!splitter->Create(WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS, CRect(1, 62, 2, 63), parent, 0))
        return nullptr;
    // The layout is set before the splitter leaves its 1 by 1 starting size, so the first real
    // sizing already has it.
    splitter->SetLayout(&layout, split);
    PlaceSceneSplitter(parent, splitter.get());
    return splitter;
}

std::unique_ptr<UILayoutPanel> MakeToolPanel(CWnd* scene, const CRect& rect)
{
    constexpr COLORREF kToolPanelColor = RGB(237, 235, 225);
    auto panel = std::make_unique<UILayoutPanel>();
    if (!panel->Create(WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN, rect, scene, 0))
        return nullptr;
    panel->SetWindowText(kToolPanelName);
    panel->SetFrameColor(kToolPanelColor);
    panel->SetBkColor(kToolPanelColor);
    return panel;
}

// Each window goes to the very bottom in turn, so the last one listed ends up lowest. Null
// pointers and objects without a native window are skipped.
void PlaceUnderSiblings(std::initializer_list<CWnd*> windows)
{
    for (CWnd* window : windows)
        if (window && window->GetSafeHwnd())
            ::SetWindowPos(window->GetSafeHwnd(), HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}

void PlaceSceneSplitter(CWnd* scene, UISplitterWnd* splitter)
{
    if (!scene || !splitter || !splitter->GetSafeHwnd())
        return;
    CRect client;
    scene->GetClientRect(&client);
    // Leaves one pixel free at the left, right and bottom: a 1024 by 768 client area gives 1022 by
    // 705 at (1, 62). A client area lower than 63 pixels gives height 0 instead of a negative one.
    splitter->MoveWindow(1, 62, std::max(0, client.Width() - 2), std::max(0, client.Height() - 63), TRUE);
}

} // namespace sceneparts
