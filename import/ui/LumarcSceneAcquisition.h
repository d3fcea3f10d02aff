// Step 0 of the import wizard: the device chooser under the wizard's header,
// with the refresh button and a line that tells what to do. A pick in the
// chooser stores the device or the folder's file list for the next step and
// moves on.
#pragma once

#include "import/ui/WizardParts.h"

#include "app/frame/SceneWnd.h"

#include <memory>

class SelectCameraWnd;
class UIMessageHeader;
class UISplitterWnd;
class UIWizardStepBar;

class LumarcSceneAcquisition : public SceneWnd {
public:
    LumarcSceneAcquisition();
    ~LumarcSceneAcquisition() override;

    BOOL CanLeave() override;
    SelectCameraWnd* GetChooser() const { return m_chooser.get(); }
    LabelledButton* GetRefreshButton() const { return m_refresh.get(); }
    const importui::WizardButtons& GetButtons() const { return m_buttons; }

protected:
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    afx_msg int OnCreate(LPCREATESTRUCT create);
    afx_msg void OnDestroy();
    afx_msg void OnSize(UINT type, int cx, int cy);
    afx_msg void OnRefresh();
    afx_msg void OnImportOptions();
    afx_msg LRESULT OnScanState(WPARAM done, LPARAM);
    afx_msg LRESULT OnItemPicked(WPARAM kind, LPARAM value);
    afx_msg LRESULT OnWizardStep(WPARAM, LPARAM);
    DECLARE_MESSAGE_MAP()

private:
    importui::WizardButtons m_buttons;
    std::unique_ptr<LabelledButton> m_refresh;
    std::unique_ptr<UIMessageHeader> m_header;
    std::unique_ptr<UISplitterWnd> m_splitter;
    std::unique_ptr<UIWizardStepBar> m_steps;
    std::unique_ptr<SelectCameraWnd> m_chooser;
    int m_done { 0 };
};
