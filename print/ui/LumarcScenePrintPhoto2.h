// Step 1 of the print wizard: the layout templates by category (the recently
// used ones first) beside the template grid. Choosing a template moves on to
// the PRINT step.
#pragma once

#include "print/ui/PrintSceneWnd.h"

#include <memory>
#include <string>
#include <vector>

class TemplateRenderWnd;
class UIBitmapButton;
class UIButtonListWnd;
class UIMessageHeader;

class LumarcScenePrintPhoto2 : public PrintSceneWnd {
public:
    LumarcScenePrintPhoto2();
    ~LumarcScenePrintPhoto2() override;

    TemplateRenderWnd* GetGrid() const { return m_grid.get(); }
    UIBitmapButton* GetRecentButton() const { return m_recent.get(); }
    // The category buttons in the list, in the order of the names.
    const std::vector<UIBitmapButton*>& GetCategoryButtons() const { return m_categoryButtons; }
    const std::vector<std::string>& GetCategoryNames() const { return m_names; }
    // Shows the category of that button (the recent button included).
    void ShowCategory(UIBitmapButton* button, const std::string& name);

protected:
    std::unique_ptr<UISplitterWnd> MakeSplitter() override;
    void CreatePanes() override;
    void AddPanes(UISplitterWnd& splitter) override;
    void DestroyPanes() override;
    // Next goes on only once a layout is chosen.
    void OnNext() override;

    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    afx_msg int OnCreate(LPCREATESTRUCT create);
    afx_msg LRESULT OnTemplateChosen(WPARAM file, LPARAM);
    afx_msg LRESULT OnWizardStep(WPARAM step, LPARAM);
    DECLARE_MESSAGE_MAP()

private:
    std::unique_ptr<UIBitmapButton> m_recent;
    std::unique_ptr<UIButtonListWnd> m_list;
    std::vector<UIBitmapButton*> m_categoryButtons;
    std::unique_ptr<TemplateRenderWnd> m_grid;
    std::unique_ptr<UIMessageHeader> m_header;
    std::vector<std::string> m_names;
};
