// Hands the selected photos to the desktop's mail program (xdg-email, one
// attachment per photo): the files as they are, or JPEG copies reduced to a
// box of 160 x step by 120 x step pixels at ten times the quality position.
// While the user moves the sliders, a worker at idle priority encodes the
// photos in memory to show the expected total size.
//
// Reduced copies go into a folder of their own under the temporary folder,
// under distinct names (two photos named "a.jpg" give "a.jpg" and
// "a_01.jpg"). Copies handed to the mail program stay while the program runs,
// because the mail program reads them after the hand-over, and go at the
// program's end (or, left by a run that did not end cleanly, at the next
// run's first send); copies no mail program took go at once.
//
// Threads: the dialog on the user-interface thread; the estimate worker
// shares only the atomics and events below and reports by posted messages,
// so neither ever waits for the other while the other waits.
#pragma once

#include "afxcmn.h"
#include "uikit/UIDialog.h"
#include "uikit/UIFlatButton.h"
#include "uikit/UIGroupBox.h"
#include "uikit/UIProgressCtrl.h"

#include <atomic>
#include <string>
#include <vector>

class WrapCoreList;

class SendMailDlg : public UIDialog {
public:
    static constexpr const char* kSettingsKey = "Settings\\SendMail";
    static constexpr UINT kSliderTimer = 100;

    explicit SendMailDlg(CWnd* parent = nullptr);
    ~SendMailDlg() override;

    // Before DoModal; the list stays the caller's.
    void SetItems(WrapCoreList* items) { m_items = items; }
    DWORD GetEstimatedSize() const { return m_estimatedSize; }

    // "<folder>/<base name>.jpg" for each path, a number added to a base name
    // already taken ("a_01.jpg").
    static std::vector<std::string> ReducedCopyNames(const std::string& folder,
                                                     const std::vector<std::string>& paths);
    // A fresh folder for one send's copies; empty when none can be made.
    static std::string MakeCopyFolder();
    // Hands the files to the desktop's mail program; TRUE when it took them.
    static BOOL SendToMailProgram(const std::vector<std::string>& attachments);

protected:
    BOOL OnInitDialog() override;
    void OnOK() override;
    void DoDataExchange(CDataExchange* dx) override;

    afx_msg void OnDestroy();
    afx_msg void OnHScroll(UINT code, UINT position, CScrollBar* bar);
    afx_msg void OnTimer(UINT_PTR id);
    afx_msg void OnModeClicked();
    afx_msg LRESULT OnWorkerReport(WPARAM what, LPARAM value);
    DECLARE_MESSAGE_MAP()

private:
    enum Report : WPARAM { Range = 1, Position, ShowBar, Measuring, Measured };
    static DWORD WINAPI WorkerMain(LPVOID self);
    void RunWorker();
    static int MeasureProgress(int percent, int index, int count, void* self);
    static int SendProgress(int percent, int index, int count, void* self);
    void Recompute();
    void UpdateControls();
    void EnableAll(BOOL enable);
    BOOL IsReducedMode() const;
    int SizeStep() const;
    int QualityStep() const;

    WrapCoreList* m_items { nullptr };
    DWORD m_estimatedSize { 0 };
    HANDLE m_worker { nullptr };
    HANDLE m_stopEvent { nullptr };
    HANDLE m_recomputeEvent { nullptr };
    UINT_PTR m_timer { 0 };
    // Shared with the worker: set by the dialog, read (and the abort flag
    // cleared) by the worker.
    std::atomic<bool> m_abort { false };
    std::atomic<int> m_sizeStep { 4 };
    std::atomic<int> m_qualityStep { 7 };
    HWND m_window { nullptr }; // for the worker's reports; stays valid to post to

    CSliderCtrl m_sizeSlider;
    CSliderCtrl m_qualitySlider;
    UIGroupBox m_group;
    UIProgressCtrl m_progress;
    UIFlatButton m_ok;
    UIFlatButton m_cancel;
};
