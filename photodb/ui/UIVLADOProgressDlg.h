// The modal progress dialog of the first run's jobs. A worker thread fills the
// library (the initial keywords, the sample photos, the older version's folder
// groups or the folders the user confirmed, each registered, given a keyword
// of its own and imported), the dialog counts the job's notifications on its
// bar and closes itself at the worker's last message, storing
// the place the browser shows first.
#pragma once

#include "photodb/DbUserInterface.h"
#include "photodb/FolderRecords.h"
#include "photodb/NameTree.h"

#include "uikit/UIDialog.h"

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

class DbManager;
class UIProgressCtrl;

class UIVLADOProgressDlg : public UIDialog {
public:
    // Job modes; any other mode ends the dialog at once.
    enum {
        ModeLegacyList = DbFirstRunJob::LegacyList,
        ModeDefaults = DbFirstRunJob::Defaults,
        ModeFolders = DbFirstRunJob::Folders
    };

    explicit UIVLADOProgressDlg(CWnd* parent = nullptr);
    UIVLADOProgressDlg(UINT templateId, CWnd* parent);
    ~UIVLADOProgressDlg() override;

    // The library the job fills; the process's manager when none is set.
    void SetManager(DbManager* manager) { m_manager = manager; }
    void SetCaptionId(int id) { m_captionId = id; }
    void SetCaptionText(const char* text) { m_captionText = text ? text : ""; }
    void SetJobMode(int mode) { m_jobMode = mode; }
    void SetInitialKeywords(BOOL on) { m_initialKeywords = on; }
    // Keeps copies of the rows, or a two-level copy of the tree's groups and folders.
    void SetFolderRows(const std::vector<RegisteredFolderRow>& rows);
    void SetNameTree(const NameTree& tree);

    virtual void SetRange(int low, int high);
    virtual void SetPos(int position);

    int GetTotal() const { return m_total; }
    int GetStepCount() const { return m_stepCount; }
    // The text of the step counter.
    CString GetCounterText() const;
    UIProgressCtrl* GetProgressBar() const { return m_progress.get(); }
    BOOL HasWorker() const { return m_worker.joinable(); }

    BOOL OnInitDialog() override;

protected:
    afx_msg LRESULT OnVLAdoProcessing(WPARAM wParam, LPARAM lParam);
    afx_msg void OnDestroy();
    // The job cannot be stopped halfway: Enter and Esc do not end the dialog.
    void OnOK() override { }
    void OnCancel() override { }
    DECLARE_MESSAGE_MAP()

private:
    // ---- The worker's steps (UIVLADOProgressJob.cpp) ----
    void RunJob();
    void RunLegacyJob();
    void RunFolderJob();
    void RunDefaultJob();
    void CreateInitialKeywords(BOOL withOldFolders);
    void ImportSamples();
    void RegisterFolder(const char* path);
    void PostStep(const char* name);
    void Finish();
    void JoinWorker();

    DbManager* m_manager { nullptr };
    std::thread m_worker;
    int m_total { 100 };
    int m_jobMode { 0 };
    int m_stepCount { 0 };
    // Written by the worker before it posts its last message; read by the dialog.
    std::atomic<bool> m_done { false };
    BOOL m_initialKeywords { FALSE };
    int m_captionId { -1 };
    std::string m_captionText;
    // Written by the worker before m_done is set; read by the dialog after it saw m_done.
    std::string m_selectedLocation;
    std::unique_ptr<NameTree> m_tree;
    std::vector<RegisteredFolderRow> m_rows;
    std::unique_ptr<UIProgressCtrl> m_progress;
    HWND m_notifyWnd { nullptr }; // this dialog's window, as the worker posts to it
};
