// Step 0 of the print wizard: the photos handed over by the browser in a
// grid where the user chooses them and their numbers of prints. Next hands
// the counts over in the print photo list and moves on; with nothing chosen
// it says so and stays.
#pragma once

#include "app/frame/SceneParts.h"

#include "app/frame/SceneWnd.h"
#include "app/shared/GlobalValues.h"

#include <memory>

class ImageSelectWnd;
class UIBitmapButton;
class UIMessageHeader;
class UISplitterWnd;
class UIWizardStepBar;

class LumarcScenePrintPhoto : public SceneWnd {
public:
    LumarcScenePrintPhoto();
    ~LumarcScenePrintPhoto() override;

    ImageSelectWnd* GetGrid() const { return m_grid.get(); }
    UIMessageHeader* GetHeader() const { return m_header.get(); }
    UIWizardStepBar* GetStepBar() const { return m_steps.get(); }
    const sceneparts::WizardButtons& GetButtons() const { return m_buttons; }
    UIBitmapButton* GetSelectAllButton() const { return m_selectAll.get(); }
    UIBitmapButton* GetDeselectAllButton() const { return m_deselectAll.get(); }
    UIBitmapButton* GetSecondNextButton() const { return m_next2.get(); }

protected:
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    afx_msg int OnCreate(LPCREATESTRUCT create);
    afx_msg void OnDestroy();
    afx_msg void OnSize(UINT type, int cx, int cy);
    afx_msg void OnSelectAll();
    afx_msg void OnDeselectAll();
    afx_msg LRESULT OnItemPicked(WPARAM, LPARAM);
    afx_msg LRESULT OnWizardStep(WPARAM step, LPARAM);
    DECLARE_MESSAGE_MAP()

private:
    // Hands the counts over; FALSE (after saying so) when nothing is chosen.
    BOOL HandOver();

    sceneparts::WizardButtons m_buttons;
    std::unique_ptr<UIBitmapButton> m_selectAll;
    std::unique_ptr<UIBitmapButton> m_deselectAll;
    std::unique_ptr<UIBitmapButton> m_next2;
    std::unique_ptr<ImageSelectWnd> m_grid;
    std::unique_ptr<UIMessageHeader> m_header;
    std::unique_ptr<UIWizardStepBar> m_steps;
    std::unique_ptr<UISplitterWnd> m_splitter;
    PrintPhotoList m_photos;
};
