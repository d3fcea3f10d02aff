// Step 0 of the print wizard: the photos handed over by the browser in a
// grid where the user chooses them and their numbers of prints. Next hands
// the counts over in the print photo list and moves on; with nothing chosen
// it says so and stays.
#pragma once

#include "print/ui/PrintSceneWnd.h"

#include "appshared/GlobalValues.h"

#include <memory>

class ImageSelectWnd;
class UIBitmapButton;
class UIMessageHeader;

class LumarcScenePrintPhoto : public PrintSceneWnd {
public:
    LumarcScenePrintPhoto();
    ~LumarcScenePrintPhoto() override;

    ImageSelectWnd* GetGrid() const { return m_grid.get(); }
    UIMessageHeader* GetHeader() const { return m_header.get(); }
    UIBitmapButton* GetSelectAllButton() const { return m_selectAll.get(); }
    UIBitmapButton* GetDeselectAllButton() const { return m_deselectAll.get(); }
    UIBitmapButton* GetSecondNextButton() const { return m_next2.get(); }

protected:
    void CreatePanes() override;
    void AddPanes(UISplitterWnd& splitter) override;
    void DestroyPanes() override;
    // The first step's back leads to the browser; next hands the counts over.
    void OnBack() override;
    void OnNext() override;

    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    afx_msg int OnCreate(LPCREATESTRUCT create);
    afx_msg void OnSelectAll();
    afx_msg void OnDeselectAll();
    afx_msg LRESULT OnItemPicked(WPARAM, LPARAM);
    afx_msg LRESULT OnWizardStep(WPARAM step, LPARAM);
    DECLARE_MESSAGE_MAP()

private:
    // Hands the counts over; FALSE (after saying so) when nothing is chosen.
    BOOL HandOver();

    std::unique_ptr<UIBitmapButton> m_selectAll;
    std::unique_ptr<UIBitmapButton> m_deselectAll;
    std::unique_ptr<UIBitmapButton> m_next2;
    std::unique_ptr<ImageSelectWnd> m_grid;
    std::unique_ptr<UIMessageHeader> m_header;
    PrintPhotoList m_photos;
};
