// The modal batch dialog over a list of items: a worker thread either makes
// every item ready (online photos whose file is not downloaded yet) or
// uploads every item into an album of the online photo service, while the
// dialog shows the current item's progress, the whole batch's progress, the
// counter and an estimate of the remaining time. The first item that fails
// ends the batch (message 415); the following ones are left untouched.
//
// Threads: the dialog lives on the user-interface thread; its worker only
// reads the cancelled flag and posts its progress and its end to the dialog
// (the controls are changed on the dialog's thread alone). The worker has
// ended before the dialog closes.
#pragma once

#include "afxctrl.h"
#include "afxstr.h"
#include "uikit/UIDialog.h"
#include "uikit/UIFlatButton.h"
#include "uikit/UIProgressCtrl.h"

#include <atomic>
#include <functional>
#include <thread>

class WrapCoreList;

// The online service's download queue, which a batch pauses so that its own
// transfers do not compete with queued thumbnail downloads. The service
// registers it while it runs (SetBatchDownloadQueue); without one a batch
// skips the pause.
class BatchDownloadQueue {
public:
    virtual ~BatchDownloadQueue() = default;
    virtual void SetQueuePaused(BOOL paused) = 0;
    // Signalled while the queue has nothing running.
    virtual HANDLE GetIdleEvent() = 0;
    // After a make-ready batch.
    virtual void ContinueQueue(int from) = 0;
    // After an upload batch.
    virtual void WakeQueue() = 0;
};
void SetBatchDownloadQueue(BatchDownloadQueue* queue);
BatchDownloadQueue* GetBatchDownloadQueue();

// Progress of one upload: (percent, status, context); answers nonzero to stop.
using UploadProgressProc = int (*)(int percent, int status, void* context);
// An upload status that fails the batch although the photo's call went on.
constexpr int kUploadStatusFailed = 6;

// An album of the online photo service that photos are uploaded into.
class BatchUploadAlbum {
public:
    virtual ~BatchUploadAlbum() = default;
    // 0 when the photo was uploaded, another code otherwise.
    virtual int UploadPhoto(const char* path, const char* title, int index, UploadProgressProc progress,
                            void* context) = 0;
};

class UIWrapCoreProgressDlg : public UIDialog {
public:
    // Make-ready mode. The caller keeps `items` alive while the dialog runs.
    UIWrapCoreProgressDlg(WrapCoreList* items, CWnd* parent);
    // Upload mode into `album`.
    UIWrapCoreProgressDlg(WrapCoreList* items, BatchUploadAlbum* album, CWnd* parent);
    ~UIWrapCoreProgressDlg() override;

    // Before the dialog runs. An empty message shows string 10039.
    void SetMessageText(const char* text) { m_message = text ? text : ""; }
    // Make-ready mode: no Cancel button, and Escape does nothing.
    void SetHideCancel(BOOL hide) { m_hideCancel = hide != FALSE; }

    // Runs the batch on this thread, the dialog shown over `owner` (any
    // window of its tree) without taking its input: the owner stays enabled
    // and keeps the focus, so that its user may go on meanwhile. IDOK when
    // the batch ended well, IDCANCEL when it failed or was stopped, -1 when
    // the dialog could not be made. `created` hears the dialog's window
    // before the batch runs.
    INT_PTR RunBeside(HWND owner, const std::function<void(HWND dialog)>& created = {});
    // Asks the dialog `dialog` runs as to stop its batch (from any thread):
    // the item in hand is given up at its next progress, none follows, and
    // no failure is told.
    static void Stop(HWND dialog);

    // After the run.
    int GetDoneCount() const { return m_done.load(); }
    bool IsCancelled() const { return m_cancelled.load(); }

    // The remaining time in whole seconds for item `index` (from 0) of
    // `count` at `percent` of it after `elapsedMs`; -1 before any progress.
    static long RemainingSeconds(int count, int index, int percent, DWORD elapsedMs);
    // Whether an estimate of `seconds` replaces what is shown: nothing is
    // shown (`shown` -1) until more than 10 percent of the current item is
    // done; later a new estimate shows only when seconds + 1 is below the
    // remembered value or more than 60 above it, so that the time shown never
    // creeps upward by small steps. `shown` becomes the remembered value.
    static bool TakeEstimate(long seconds, int percent, long* shown);

protected:
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* dx) override;
    void OnCancel() override;
    afx_msg LRESULT OnItemProgress(WPARAM index, LPARAM percent);
    afx_msg LRESULT OnBatchDone(WPARAM cancelled, LPARAM succeeded);
    afx_msg LRESULT OnStop(WPARAM, LPARAM);
    afx_msg void OnDestroy();
    DECLARE_MESSAGE_MAP()

private:
    enum class Mode { MakeReady, Upload };

    void RunMakeReady();
    void RunUpload();
    void ShowProgress(int index, int percent);
    void JoinWorker();
    // Posts the current item's progress to the dialog.
    void PostProgress(int percent);
    static int MakeReadyProgress(DWORD done, DWORD total, void* context);
    static int UploadProgress(int percent, int status, void* context);

    const Mode m_mode;
    WrapCoreList* const m_items;
    BatchUploadAlbum* const m_album;
    CString m_message;
    bool m_hideCancel { false };
    // Stopped by its runner: the end tells no failure.
    std::atomic<bool> m_stopped { false };
    // Run by RunBeside; its loop ends at the batch's end, with the result.
    bool m_beside { false };
    bool m_ended { false };
    INT_PTR m_result { -1 };

    // Written by the user-interface thread, read by the worker and the
    // progress callbacks.
    std::atomic<bool> m_cancelled { false };
    // Written by the worker, read when the dialog ends.
    std::atomic<int> m_done { 0 };
    std::atomic<bool> m_success { true };
    // Set while the window exists: where the worker posts.
    std::atomic<HWND> m_target { nullptr };

    // The dialog's thread alone.
    DWORD m_start { 0 };
    long m_shownEstimate { -1 };
    std::thread m_worker;

    CStatic m_text;
    CStatic m_counter;
    CStatic m_remaining;
    UIProgressCtrl m_itemBar;
    UIProgressCtrl m_totalBar;
    UIFlatButton m_cancel;
};
