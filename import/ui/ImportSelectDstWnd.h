// The destination step of the import: a new folder named after today's date
// (or a name the user types) or the folder of an earlier import, both right
// below the user's picture folder. The start button checks the name, makes
// the folder and its keyword under the import keyword, then copies the
// chosen card files through the copy dialog or lets the chosen camera or
// scanner transfer into the folder. The card files copied go into the card's
// import log as soon as the copy ends, also when it stopped part way. When
// the photos are in place it posts WM_DESTINATION_CHOSEN to its parent, which
// reads the results.
//
// User-interface thread only.
#pragma once

#include "import/ImportFileItem.h"

#include "afxwin.h"
#include "kernel_system.h"

#include <memory>
#include <string>
#include <vector>

class DbManager;
class ImportFiling;
class ScanProgressWnd;
class SourceManager;
class UIBitmapButton;
class UIComboBox;

class ImportSelectDstWnd : public CWnd {
public:
    static constexpr int kNameLimit = 30;

    // deviceType 1: a camera or scanner named by `deviceIndex` (in this
    // window's own device list); 0: the card files of `photoFolder` (not owned).
    ImportSelectDstWnd(int deviceType, int deviceIndex, FilePathList* photoFolder);
    ~ImportSelectDstWnd() override;

    BOOL Create(const RECT& rect, CWnd* parent, UINT id);

    // The date the folder names are made of (today unless set before Create).
    void SetDate(const SYSTEMTIME& date) { m_date = date; m_dateSet = true; }
    // The library to register in (the process's unless set).
    void SetManager(DbManager* manager) { m_db = manager; }
    // The device list of this window, for tests that give their own sources.
    SourceManager* GetSourceManager() const { return m_sources.get(); }
    void SetDeviceIndex(int index) { m_deviceIndex = index; }
    // The camera's pictures to transfer ("<folder>/<name>"); none: every picture.
    void SetChosenPictures(std::vector<std::string> pictures) { m_chosenPictures = std::move(pictures); }
    int GetDeviceIndex() const { return m_deviceIndex; }

    // The start button: TRUE when the folder was made and the copy or the
    // transfer started.
    BOOL StartImport();
    void FillFolderNames();
    // The name with '/' replaced by '-', made free in the picture folder and
    // among the library's keywords by " (1)", " (2)" ...
    std::string MakeUniqueFolderName(const std::string& name) const;
    void UpdateModeControls();
    BOOL ReleaseSourceManager();
    // From the start of a camera's or scanner's transfer until the window has
    // heard of its end and filed what came in: the window, its device list
    // and the transfer under way must stay until then.
    bool IsTransferring() const { return m_transferring; }
    // Asks a scan under way to stop (a close of the window, or the scan's
    // progress window's Cancel); the pages scanned before it are filed as
    // ever. A camera's transfer stops through its progress window's Cancel.
    void StopScan();
    // The window that shows a scan under way (its pages and Cancel); none
    // while no scan runs.
    CWnd* GetScanProgress() const;

    // Results, read by the scene on WM_DESTINATION_CHOSEN.
    FilePathList* GetPhotoFolderData() const { return m_photoFolder; }
    const FilePathList& GetResult() const { return m_result; }
    int GetMode() const { return m_mode; }

    UIComboBox* GetFolderCombo() const { return m_folderCombo.get(); }
    UIComboBox* GetKeywordCombo() const { return m_keywordCombo.get(); }
    UIBitmapButton* GetStartButton() const { return m_start.get(); }
    UIBitmapButton* GetNewFolderRadio() const { return m_newFolder.get(); }
    UIBitmapButton* GetKeywordRadio() const { return m_keywordRadio.get(); }

protected:
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    afx_msg int OnCreate(LPCREATESTRUCT create);
    afx_msg void OnDestroy();
    afx_msg void OnPaint();
    afx_msg BOOL OnEraseBkgnd(CDC* dc);
    afx_msg LRESULT OnTransferFailed(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnTransferDone(WPARAM wParam, LPARAM lParam);
    DECLARE_MESSAGE_MAP()

private:
    DbManager* Db() const;
    void FillKeywords();
    // The destination for the mode's name, "" (after telling the user where
    // the mode asks for it) when the import cannot go on.
    std::string PrepareNewFolder();
    std::string PrepareKeywordFolder();
    // The card folder of the files to copy is there; the user is told when
    // it is not (the card taken out).
    bool CardFolderPresent() const;
    BOOL StartDeviceImport(const std::string& destination);
    BOOL StartDriveImport(const std::string& destination);
    void EnableParentAndSelf(BOOL enable);
    void CloseScanProgress();
    static std::string PictureFolder();

    int m_mode { 1 };
    int m_deviceType { 0 };
    int m_deviceIndex { -1 };
    std::vector<std::string> m_chosenPictures;
    FilePathList* m_photoFolder { nullptr };
    std::unique_ptr<SourceManager> m_sources;
    FilePathList m_result;
    bool m_transferEnded { false };
    bool m_transferring { false };
    // Files a camera's or scanner's transfer in the library, from its start.
    std::unique_ptr<ImportFiling> m_filing;
    std::unique_ptr<ScanProgressWnd> m_scanProgress;
    // The user stopped the scan: that nothing came is no news to them.
    bool m_scanStopped { false };
    DbManager* m_db { nullptr };
    SYSTEMTIME m_date {};
    bool m_dateSet { false };

    std::unique_ptr<UIBitmapButton> m_start;
    std::unique_ptr<UIBitmapButton> m_newFolder;
    std::unique_ptr<UIBitmapButton> m_keywordRadio;
    std::unique_ptr<UIComboBox> m_folderCombo;
    std::unique_ptr<UIComboBox> m_keywordCombo;
};
