// Step 1 of the import wizard: the destination window under the wizard's
// header. When the photos are in place it turns the destination window's
// results into the review's item list, writes the copied card files into
// the card's import log and moves on to the review.
#pragma once

#include "import/ui/ImportSceneWnd.h"

#include <memory>

class ImportSelectDstWnd;
class UIMessageHeader;

class LumarcSceneAcquisition2 : public ImportSceneWnd {
public:
    LumarcSceneAcquisition2();
    ~LumarcSceneAcquisition2() override;

    // Neither while a camera's or scanner's transfer runs: its pictures are
    // filed, and its source let go, only once it has ended.
    BOOL CanLeave() override;
    BOOL CanLeaveGroup() override;
    ImportSelectDstWnd* GetDestinationWindow() const { return m_destination.get(); }

protected:
    void CreatePanes() override;
    void AddPanes(UISplitterWnd& splitter) override;
    void DestroyPanes() override;

    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    afx_msg void OnImportOptions();
    afx_msg LRESULT OnWizardStep(WPARAM step, LPARAM);
    afx_msg LRESULT OnDestinationChosen(WPARAM, LPARAM);
    DECLARE_MESSAGE_MAP()

private:
    void BuildItemList();

    std::unique_ptr<UIMessageHeader> m_header;
    std::unique_ptr<ImportSelectDstWnd> m_destination;
};
