// The base window of the wizard scenes (the import and print steps): the
// back, next and top buttons, the step bar in the header and the splitter
// below it that holds the step's panes. The base makes them as the window is
// created, keeps the splitter filling the window and destroys them with it;
// a step supplies what differs through the hooks below.
//
// OnCreate runs, in this order: SceneWnd's OnCreate, ShowHeader, the buttons
// and the step bar (GetStepPlace), the splitter (MakeSplitter), CreatePanes,
// AddPanes (only when there is a splitter), the panes' layout, and the
// splitter put under its siblings. OnDestroy runs SceneWnd's OnDestroy,
// DestroyPanes, then destroys the splitter, the step bar and the buttons.
// A click on a wizard button calls OnBack, OnNext or OnTop.
//
// A step keeps its own destructor that destroys a window still there: only
// while the step is whole do its handlers run.
#pragma once

#include "appframe/SceneParts.h"
#include "appframe/SceneWnd.h"

#include <memory>
#include <span>

class UIWizardStepBar;

class WizardSceneWnd : public SceneWnd {
public:
    // One step of the step bar: its picture and its name.
    struct Step {
        const char* picture;
        UINT name;
    };
    // Where the window stands in its wizard: the wizard's steps, how many of
    // them (from the first) may be entered now, and which one it is. The
    // next button is enabled when the step after it may be entered, and
    // hidden on the last step.
    struct StepPlace {
        std::span<const Step> steps;
        int enabled;
        int current;
    };

    WizardSceneWnd();
    ~WizardSceneWnd() override;

    const sceneparts::WizardButtons& GetButtons() const { return m_buttons; }
    UIWizardStepBar* GetStepBar() const { return m_steps.get(); }

protected:
    // The main window's header picture and title.
    virtual void ShowHeader() = 0;
    virtual StepPlace GetStepPlace() const = 0;
    // The splitter below the header; by default of one region.
    virtual std::unique_ptr<UISplitterWnd> MakeSplitter();
    // The step's own windows, made and then added to the splitter as panes.
    virtual void CreatePanes() = 0;
    virtual void AddPanes(UISplitterWnd& splitter) = 0;
    virtual void DestroyPanes() = 0;

    // The wizard buttons' clicks: by default the previous scene, the next
    // scene and the browser.
    virtual void OnBack();
    virtual void OnNext();
    virtual void OnTop();

    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    afx_msg int OnCreate(LPCREATESTRUCT create);
    afx_msg void OnDestroy();
    afx_msg void OnSize(UINT type, int cx, int cy);
    DECLARE_MESSAGE_MAP()

private:
    sceneparts::WizardButtons m_buttons;
    std::unique_ptr<UIWizardStepBar> m_steps;
    std::unique_ptr<UISplitterWnd> m_splitter;
};
