// The media-server transfer dialogs: upload a list of local files into a
// container, or delete chosen photos of a container, one by one on a worker
// thread with a counter and progress bars; and the question whether to go on
// after a file failed.
//
// Threads: the worker blocks in the container's operations and never shows
// a window: its questions and messages are sent to the dialog, which asks on
// its own thread and answers. Progress reports (the media layer's thread)
// are posted to the dialog. Cancel (button or Escape) asks the worker to stop
// before the next file; the dialog closes when the worker ends.
#pragma once

#include "afxctrl.h"
#include "afxstr.h"
#include "uikit/UIDialog.h"
#include "uikit/UIFlatButton.h"
#include "uikit/UIProgressCtrl.h"

#include <atomic>
#include <functional>
#include <string>
#include <thread>
#include <vector>

class MediaContainerNode;
class WrapCoreList;

class TransferContinueDlg : public UIDialog {
public:
    TransferContinueDlg(const char* fileName, CWnd* parent);

protected:
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* dx) override;

private:
    std::string m_fileName;
    // The template's buttons are owner-drawn: these draw them.
    UIFlatButton m_continue;
    UIFlatButton m_cancel;
};

// What the upload and delete dialogs share: the worker thread that runs the
// batch (Run), the cancel button that asks it to stop, its questions answered
// on the dialog's thread, and the dialog's end when the worker ends.
class MediaBatchDlg : public UIDialog {
protected:
    MediaBatchDlg(UINT templateId, CWnd* parent) : UIDialog(templateId, parent) { }

    // The batch, on the worker thread; it ends by PostBatchDone.
    virtual void Run() = 0;
    // The worker starts once the dialog's window exists.
    void StartWorker();
    // Waits for the worker: each dialog's destructor calls it, before its own
    // members that the worker reads go away.
    void JoinWorker();
    void PostBatchDone();
    // From the worker, answered on the dialog's thread: kind 0 shows string
    // `stringId` formatted with `text` (or `text` itself for id 0), kind 1
    // asks whether to go on after file `text` failed (IDOK or IDCANCEL),
    // kind 2 asks for the text the server wants for `container` (IDOK or
    // IDCANCEL).
    int AskFromWorker(int kind, UINT stringId, const std::string& text, MediaContainerNode* container = nullptr);

    void DoDataExchange(CDataExchange* dx) override;
    void OnCancel() override;
    afx_msg LRESULT OnAsk(WPARAM kind, LPARAM text);
    afx_msg LRESULT OnBatchDone(WPARAM cancelled, LPARAM);
    afx_msg void OnDestroy();
    DECLARE_MESSAGE_MAP()

    std::atomic<bool> m_cancelled { false };
    std::atomic<HWND> m_target { nullptr };
    UIFlatButton m_cancel;

private:
    std::thread m_worker;
};

// The text a server asks for before an operation on `container` is tried
// again (the browser's name-entry dialog, which hands the text to the
// container), shown over `owner` on the dialog's thread: true when the user
// gave one, false for Cancel. Without one installed every such question is
// answered with Cancel.
using MediaTextEntry = std::function<bool(MediaContainerNode* container, CWnd* owner)>;
void SetMediaTextEntry(MediaTextEntry entry);

class MediaServerUploadDlg : public MediaBatchDlg {
public:
    MediaServerUploadDlg(const std::vector<std::string>* files, const char* destinationUri, CWnd* parent);
    MediaServerUploadDlg(const std::vector<std::string>* files, MediaContainerNode* destination, CWnd* parent);
    ~MediaServerUploadDlg() override;

    void SetRelistAfterUpload(BOOL relist) { m_relist = relist != FALSE; }
    // The text above the bars; empty shows string 13102.
    void SetDestinationText(const char* text) { m_destinationText = text ? text : ""; }
    int GetUploadedCount() const { return m_uploaded.load(); }
    // The destination took no photo because it takes none (a folder of a
    // server that refuses uploads): another one is to be chosen.
    bool WasRefused() const { return m_refused.load(); }

    // Remaining whole seconds at file `index` (from 0) of `count` at
    // `percent`, after `elapsedMs`; -1 before any progress.
    static long RemainingSeconds(int count, int index, int percent, DWORD elapsedMs);
    // Whether to show a new estimate: the first only past 10 percent of the
    // current file; later only when lower, or more than 60 s higher.
    static bool TakeEstimate(long seconds, int percent, long* shown);

protected:
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* dx) override;
    afx_msg LRESULT OnFileProgress(WPARAM index, LPARAM percent);
    DECLARE_MESSAGE_MAP()

private:
    void Run() override;
    static void OnProgress(void* context, int percent);
    // The message after the server stopped answering: how many of the files
    // were copied, and the names of those that were not.
    std::string StoppedText(int copied, const std::vector<std::string>& notCopied) const;
    // Lets go of the hold on the destination taken by the constructor of a URI.
    void LetGoOfDestination();

    const std::vector<std::string>* m_files;
    MediaContainerNode* m_destination;
    std::atomic<bool> m_holding { false };
    std::string m_destinationText;
    bool m_relist { true };
    std::atomic<int> m_current { 0 };
    std::atomic<int> m_uploaded { 0 };
    std::atomic<bool> m_refused { false };
    DWORD m_start { 0 };
    long m_shownEstimate { -1 };

    CStatic m_text;
    CStatic m_counter;
    CStatic m_remaining;
    UIProgressCtrl m_fileBar;
    UIProgressCtrl m_batchBar;
};

// Deletes photos on a server as a transfer (also called MediaServerCopyDlg).
class MediaServerDeleteDlg : public MediaBatchDlg {
public:
    MediaServerDeleteDlg(WrapCoreList* items, MediaContainerNode* container, CWnd* parent);
    ~MediaServerDeleteDlg() override;

    // The paths of the photos that were deleted.
    const std::vector<std::string>& GetDeletedPaths() const { return m_deleted; }
    // The container was held for the dialog (VespraManager::HoldContainer):
    // the dialog lets go of it once its worker is done with it, before the
    // user is told anything, so that a server leaving meanwhile waits for
    // no answer of the user's.
    void TakeOverHold() { m_holding = m_container != nullptr; }

protected:
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* dx) override;
    afx_msg LRESULT OnDeleted(WPARAM count, LPARAM);
    DECLARE_MESSAGE_MAP()

private:
    void Run() override;
    void LetGoOfContainer();

    WrapCoreList* m_items;
    MediaContainerNode* m_container;
    std::atomic<bool> m_holding { false };
    std::vector<std::string> m_deleted; // written by the worker, read after it ended
    int m_total { 0 };

    CStatic m_counter;
    UIProgressCtrl m_bar;
};
