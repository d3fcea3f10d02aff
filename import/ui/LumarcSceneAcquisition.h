// Step 0 of the import wizard: the device chooser under the wizard's header,
// with the refresh button and a line that tells what to do. A pick in the
// chooser stores the device or the folder's file list for the next step and
// moves on.
#pragma once

#include "import/ui/ImportSceneWnd.h"

#include <memory>

class SelectCameraWnd;
class UIBitmapButton;
class UIMessageHeader;

class LumarcSceneAcquisition : public ImportSceneWnd {
public:
    LumarcSceneAcquisition();
    ~LumarcSceneAcquisition() override;

    BOOL CanLeave() override;
    SelectCameraWnd* GetChooser() const { return m_chooser.get(); }
    UIBitmapButton* GetRefreshButton() const { return m_refresh.get(); }

protected:
    void CreatePanes() override;
    void AddPanes(UISplitterWnd& splitter) override;
    void DestroyPanes() override;
    // The first step's back leads to the browser.
    void OnBack() override;

    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    afx_msg int OnCreate(LPCREATESTRUCT create);
    afx_msg void OnRefresh();
    afx_msg void OnImportOptions();
    afx_msg LRESULT OnScanState(WPARAM done, LPARAM);
    afx_msg LRESULT OnItemPicked(WPARAM kind, LPARAM value);
    afx_msg LRESULT OnWizardStep(WPARAM, LPARAM);
    DECLARE_MESSAGE_MAP()

private:
    std::unique_ptr<UIBitmapButton> m_refresh;
    std::unique_ptr<UIMessageHeader> m_header;
    std::unique_ptr<SelectCameraWnd> m_chooser;
};
