// Step 2 of the print wizard: the pages of the layout in the preview with the
// page bar below, the printer settings panel, and the buttons that print all
// pages or the page shown.
#pragma once

#include "print/ui/PrintSceneWnd.h"
#include "print/ui/PrintScenes.h"

#include <memory>
#include <thread>

class UIBitmapButton;
class UIMessageHeader;
class UIPageNavBar;
class UIPrintPreviewWnd;
class UIPrintSettingPanel;

class LumarcScenePrintPhoto3 : public PrintSceneWnd {
public:
    LumarcScenePrintPhoto3();
    ~LumarcScenePrintPhoto3() override;

    UIPrintPreviewWnd* GetPreview() const { return m_preview.get(); }
    UIPageNavBar* GetPageBar() const { return m_pageBar.get(); }
    UIPrintSettingPanel* GetPanel() const { return m_panel.get(); }
    UIBitmapButton* GetPrintAllButton() const { return m_printAll.get(); }
    UIBitmapButton* GetPrintPageButton() const { return m_printPage.get(); }
    int GetShownPage() const { return m_page; }
    // The settings kept between visits, which the window starts from and
    // hands back as it closes; set by the controller before creation.
    void SetSettings(PrintPhotoSceneInterface3::Settings* settings) { m_settings = settings; }
    // Prints every page (-1) or one; what the job answered, 0 when nothing was printed.
    int Print(int page);

protected:
    std::unique_ptr<UISplitterWnd> MakeSplitter() override;
    void CreatePanes() override;
    void AddPanes(UISplitterWnd& splitter) override;
    void DestroyPanes() override;

    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    afx_msg int OnCreate(LPCREATESTRUCT create);
    afx_msg void OnDestroy();
    afx_msg LRESULT OnPageSelected(WPARAM page, LPARAM);
    afx_msg LRESULT OnOptionChanged(WPARAM what, LPARAM value);
    afx_msg LRESULT OnWizardStep(WPARAM step, LPARAM);
    afx_msg LRESULT OnTellUnreadable(WPARAM, LPARAM);
    DECLARE_MESSAGE_MAP()

private:
    struct PhotoCheck;
    // Checks on a worker that the layout's photos decode, and tells the user
    // of those that do not (with those whose files cannot be read) once the
    // check ends, if the step still shows.
    void StartPhotoCheck();
    // One box naming the photos, the names put into the string `format`.
    static void TellPhotos(UINT format, const std::vector<std::string>& photos);
    void StopPhotoCheck();

    std::shared_ptr<PhotoCheck> m_check;
    std::thread m_checker;
    std::unique_ptr<UIBitmapButton> m_printAll;
    std::unique_ptr<UIBitmapButton> m_printPage;
    std::unique_ptr<UIPrintPreviewWnd> m_preview;
    std::unique_ptr<UIPageNavBar> m_pageBar;
    std::unique_ptr<UIPrintSettingPanel> m_panel;
    std::unique_ptr<UIMessageHeader> m_header1;
    std::unique_ptr<UIMessageHeader> m_header2;
    int m_page { 0 };
    PrintPhotoSceneInterface3::Settings* m_settings { nullptr };
};
