// Step 1 of the import wizard: the destination window under the wizard's
// header. When the photos are in place it turns the destination window's
// results into the review's item list, writes the copied card files into
// the card's import log and moves on to the review.
#pragma once

#include "import/ui/WizardParts.h"

#include "app/frame/SceneWnd.h"

#include <memory>

class ImportSelectDstWnd;
class UIMessageHeader;
class UISplitterWnd;
class UIWizardStepBar;

class LumarcSceneAcquisition2 : public SceneWnd {
public:
    LumarcSceneAcquisition2();
    ~LumarcSceneAcquisition2() override;

    BOOL CanLeave() override;
    ImportSelectDstWnd* GetDestinationWindow() const { return m_destination.get(); }
    const importui::WizardButtons& GetButtons() const { return m_buttons; }
    UIWizardStepBar* GetStepBar() const { return m_steps.get(); }

protected:
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    afx_msg int OnCreate(LPCREATESTRUCT create);
    afx_msg void OnDestroy();
    afx_msg void OnSize(UINT type, int cx, int cy);
    afx_msg void OnImportOptions();
    afx_msg LRESULT OnWizardStep(WPARAM step, LPARAM);
    afx_msg LRESULT OnDestinationChosen(WPARAM, LPARAM);
    DECLARE_MESSAGE_MAP()

private:
    void BuildItemList();

    importui::WizardButtons m_buttons;
    std::unique_ptr<UIMessageHeader> m_header;
    std::unique_ptr<UISplitterWnd> m_splitter;
    std::unique_ptr<UIWizardStepBar> m_steps;
    std::unique_ptr<ImportSelectDstWnd> m_destination;
    int m_done { 0 };
};
