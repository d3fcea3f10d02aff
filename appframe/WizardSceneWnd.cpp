/*
 * Builds the frame that wizard steps share and takes it apart again. While the window is being
 * created, the derived step is asked for its place and its panes through virtual calls, and the
 * answers shape the buttons, the step bar and the splitter. Later clicks are sorted by the button
 * set and passed to overridable handlers that move the scene manager.
 */
#include "appframe/WizardSceneWnd.h"

#include "appframe/LumarchiveSceneManager.h"

#include "uikit/UILayoutRecord.h"
#include "uikit/UISplitterWnd.h"
#include "uikit/UIWizardStepBar.h"

namespace {

std::unique_ptr<UIWizardStepBar> MakeStepBar(CWnd* parent, const WizardSceneWnd::StepPlace& place)
{
    // Answers null when the bar's window cannot be made; the scene's creation does not check for
    // this and goes on.
    auto bar = std::make_unique<UIWizardStepBar>();
    const CRect rect(236, 15, 740, 64);
    if (!bar->Create(AfxRegisterWndClass(0, nullptr, nullptr, nullptr), "",
                     WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN, rect, parent, 0))
        return nullptr;
    // Steps are enabled by index: with `enabled` 2, steps 0 and 1 can be entered and later ones
    // cannot.
    for (size_t i = 0; i < place.steps.size(); ++i)
        bar->AddStepById(place.steps[i].picture, place.steps[i].name, static_cast<int>(i) < place.enabled);
    bar->SetCurrentStep(place.current);
    return bar;
}

} // namespace

BEGIN_MESSAGE_MAP(WizardSceneWnd, SceneWnd)
    ON_WM_CREATE()
    ON_WM_DESTROY()
    ON_WM_SIZE()
END_MESSAGE_MAP()

WizardSceneWnd::WizardSceneWnd() = default;

WizardSceneWnd::~WizardSceneWnd() = default;

int WizardSceneWnd::OnCreate(LPCREATESTRUCT create)
{
    if (SceneWnd::OnCreate(create) == -1)
        return -1;
    ShowHeader();
    const StepPlace place = GetStepPlace();
    // With four steps, three enabled and `current` 2, `next` is 3: the button is disabled but
    // visible. With `current` 3, `next` is 4, past the end, and the button is hidden.
    const int next = place.current + 1;
    m_buttons.Create(this, next < place.enabled);
    if (m_buttons.next && next >= static_cast<int>(place.steps.size()))
        m_buttons.next->ShowWindow(SW_HIDE);
    m_steps = MakeStepBar(this, place);
    m_splitter = MakeSplitter();
    CreatePanes();
    if (m_splitter) {
        AddPanes(*m_splitter);
        m_splitter->LayoutPanes();
        sceneparts::PlaceUnderSiblings({ m_splitter.get() });
    }
    return 0;
}

std::unique_ptr<UISplitterWnd> WizardSceneWnd::MakeSplitter()
{
    return sceneparts::MakeSceneSplitter(this, sceneparts::SingleRegionLayout(), 200);
}

void WizardSceneWnd::OnDestroy()
{
    SceneWnd::OnDestroy();
    // The panes go first, while the splitter they were added to still exists.
    DestroyPanes();
    sceneparts::DestroyChildWindow(m_splitter);
    sceneparts::DestroyChildWindow(m_steps);
    m_buttons.Destroy();
}

void WizardSceneWnd::OnSize(UINT type, int cx, int cy)
{
    SceneWnd::OnSize(type, cx, cy);
    // The pointer is null when MakeSplitter gave none.
    sceneparts::PlaceSceneSplitter(this, m_splitter.get());
}

BOOL WizardSceneWnd::OnCommand(WPARAM wParam, LPARAM lParam)
{
    switch (m_buttons.Which(wParam, lParam)) {
    case sceneparts::WizardClick::Back:
        OnBack();
        return TRUE;
    case sceneparts::WizardClick::Next:
        OnNext();
        return TRUE;
    case sceneparts::WizardClick::Top:
        OnTop();
        return TRUE;
    case sceneparts::WizardClick::None:
        break;
    }
    // Anything that is not a wizard button's click keeps its normal routing.
    return SceneWnd::OnCommand(wParam, lParam);
}

void WizardSceneWnd::OnBack() { CLumarchiveSceneManager::GetInstance()->PreviousScene(); }

void WizardSceneWnd::OnNext() { CLumarchiveSceneManager::GetInstance()->NextScene(); }

void WizardSceneWnd::OnTop() { OnGoToTop(); }
