/*
 * Runs a batch over a list of items on a worker thread, either making each item ready or uploading
 * it to an album, while a dialog shows the progress. OnInitDialog starts the worker, which posts
 * its progress and at the end WM_BATCH_DONE; OnBatchDone then joins it and closes the dialog.
 * Cancelling only sets a flag, which the progress callbacks return to the running transfer and the
 * loops test after each item. The worker reaches the window through m_target, which OnDestroy
 * clears. RunBeside shows the dialog next to its owner with a message loop of its own.
 */
#include "render/UIWrapCoreProgressDlg.h"

#include "render/WrapCoreList.h"

#include "afxmsg.h"
#include "env/PrivateMessages.h"
#include "env/TextFunctions.h"
#include "resources/render_ids.h"
#include "resources/uikit_dialogs_ids.h"
#include "kernel_system.h"
#include "shell.h"

#include <algorithm>
#include <climits>
#include <string>

namespace {

// The worker to the dialog: wParam = the current item's index, lParam = its percent.
constexpr UINT WM_BATCH_ITEM_PROGRESS = WM_USER + 0x191;
// Stop (any thread) to the dialog.
constexpr UINT WM_BATCH_STOP = WM_USER + 0x192;

std::atomic<BatchDownloadQueue*> g_downloadQueue { nullptr };

// Pauses the online service's download queue for the batch and waits until
// it has nothing running; resumes it on leaving. Nothing without a service.
class PausedDownloads {
public:
    // The pause comes before the wait, or the queue could start new work after reporting idle. A
    // signalled event or a failed wait ends the loop; without an event there is no wait.
    explicit PausedDownloads(bool upload) : m_queue(GetBatchDownloadQueue()), m_upload(upload)
    {
        if (!m_queue)
            return;
        m_queue->SetQueuePaused(TRUE);
        HANDLE idle = m_queue->GetIdleEvent();
        while (idle && ::WaitForSingleObject(idle, 100) == WAIT_TIMEOUT) {
        }
    }
    ~PausedDownloads()
    {
        if (!m_queue)
            return;
        m_queue->SetQueuePaused(FALSE);
        if (m_upload)
            m_queue->WakeQueue();
        else
            m_queue->ContinueQueue(0);
    }
    PausedDownloads(const PausedDownloads&) = delete;
    PausedDownloads& operator=(const PausedDownloads&) = delete;

private:
    // Fetched once, so that the destructor resumes the very queue that was paused, even if
    // SetBatchDownloadQueue has changed the global since.
    BatchDownloadQueue* const m_queue;
    const bool m_upload;
};

// The item's name without its extension: the title of an uploaded photo.
std::string TitleOf(const WrapCore& item)
{
    std::string name = item.GetName();
    // Only the last extension goes: "a.b.jpg" gives "a.b". A name whose only dot comes first, such
    // as ".jpg", stays whole instead of becoming empty.
    if (const size_t dot = name.rfind('.'); dot != std::string::npos && dot > 0)
        name.erase(dot);
    return name;
}

} // namespace

// Only the pointer is exchanged atomically. A batch keeps using the queue it fetched until its
// worker leaves the loop, so the queue must outlive that batch.
void SetBatchDownloadQueue(BatchDownloadQueue* queue) { g_downloadQueue.store(queue); }

BatchDownloadQueue* GetBatchDownloadQueue() { return g_downloadQueue.load(); }

BEGIN_MESSAGE_MAP(UIWrapCoreProgressDlg, UIDialog)
    ON_MESSAGE(WM_BATCH_ITEM_PROGRESS, OnItemProgress)
    ON_MESSAGE(WM_BATCH_DONE, OnBatchDone)
    ON_MESSAGE(WM_BATCH_STOP, OnStop)
    ON_WM_DESTROY()
END_MESSAGE_MAP()

UIWrapCoreProgressDlg::UIWrapCoreProgressDlg(WrapCoreList* items, CWnd* parent)
    : UIDialog(IDD_ITEM_BATCH, parent), m_mode(Mode::MakeReady), m_items(items), m_album(nullptr)
{
}

UIWrapCoreProgressDlg::UIWrapCoreProgressDlg(WrapCoreList* items, BatchUploadAlbum* album, CWnd* parent)
    : UIDialog(IDD_ITEM_BATCH, parent), m_mode(Mode::Upload), m_items(items), m_album(album)
{
}

// Destroying a std::thread that is still joinable would terminate the program.
UIWrapCoreProgressDlg::~UIWrapCoreProgressDlg() { JoinWorker(); }

// Scales the elapsed time by the work left over the work done, in hundredths of an item. With 4
// items, index 1, 50 percent and 30 seconds gone, 150 parts are done and 250 left: 50 seconds.
// Returns -1 while nothing is done, which also avoids dividing by zero.
long UIWrapCoreProgressDlg::RemainingSeconds(int count, int index, int percent, DWORD elapsedMs)
{
    const long long doneParts = percent + static_cast<long long>(index) * 100;
    if (doneParts <= 0)
        return -1;
    const long long leftParts = static_cast<long long>(count - index) * 100 - percent;
    const double elapsed = elapsedMs / 1000.0;
    return static_cast<long>(static_cast<double>(leftParts) * elapsed / static_cast<double>(doneParts));
}

// Keeps the shown time from jittering. The first estimate waits until the current item is past 10
// percent; later ones must be lower, or more than 60 seconds higher. After 50 seconds was shown
// (stored as 51), 49 is taken, 50 to 110 are refused and 111 is taken.
bool UIWrapCoreProgressDlg::TakeEstimate(long seconds, int percent, long* shown)
{
    if (seconds < 0)
        return false;
    const long next = seconds + 1;
    if (*shown < 0) {
        if (percent <= 10)
            return false;
    } else if (!(next < *shown || next > *shown + 60)) {
        return false;
    }
    *shown = next;
    return true;
}

void UIWrapCoreProgressDlg::DoDataExchange(CDataExchange* dx)
{
    UIDialog::DoDataExchange(dx);
    DDX_Control(dx, IDC_ITEM_BATCH_MESSAGE, m_text);
    DDX_Control(dx, IDC_ITEM_BATCH_COUNTER, m_counter);
    DDX_Control(dx, IDC_ITEM_BATCH_REMAINING, m_remaining);
    DDX_Control(dx, IDC_ITEM_BATCH_ITEM_BAR, m_itemBar);
    DDX_Control(dx, IDC_ITEM_BATCH_TOTAL_BAR, m_totalBar);
    DDX_Control(dx, IDCANCEL, m_cancel);
}

BOOL UIWrapCoreProgressDlg::OnInitDialog()
{
    UIDialog::OnInitDialog();
    SetWindowText(GetAppTitle().c_str());
    m_start = ::GetTickCount();
    m_shownEstimate = -1;

    if (m_hideCancel)
        m_cancel.ShowWindow(SW_HIDE);
    for (int id : { IDC_ITEM_BATCH_REMAINING_LABEL, IDC_ITEM_BATCH_REMAINING }) {
        if (CWnd* control = GetDlgItem(id))
            control->ShowWindow(SW_SHOW);
    }
    m_remaining.SetWindowText("");

    // The whole batch counts a hundred steps per item: the 32-bit range keeps
    // batches of more than 655 items in range.
    const int count = m_items ? m_items->Count() : 0;
    m_itemBar.SetRange32(0, 100);
    m_itemBar.SetPos(0);
    m_totalBar.SetRange32(0, static_cast<int>(std::min<long long>(count * 100LL, INT_MAX)));
    m_totalBar.SetPos(0);

    CString counter;
    counter.Format(static_cast<UINT>(IDS_PROGRESS_COUNTER), 1u, static_cast<unsigned>(count));
    m_counter.SetWindowText(counter);

    if (m_message.IsEmpty())
        m_message.LoadString(IDS_ITEM_BATCH_MESSAGE);
    m_text.SetWindowText(m_message);

    // Set before the thread starts, so that even a batch that ends at once has a window to post
    // its end to.
    m_target = m_hWnd;
    if (m_mode == Mode::MakeReady)
        m_worker = std::thread([this] { RunMakeReady(); });
    else
        m_worker = std::thread([this] { RunUpload(); });
    // Beside its owner the dialog takes no focus: the keys stay the owner's.
    return m_beside ? FALSE : TRUE;
}

void UIWrapCoreProgressDlg::RunMakeReady()
{
    bool succeeded = true;
    if (!m_cancelled.load() && m_items) {
        // The queue is resumed at the end of this block, before the done message is posted.
        PausedDownloads paused(false);
        for (int i = 0; i < m_items->Count(); ++i) {
            if (m_items->At(i)->MakeReady(&MakeReadyProgress, this) != 0) {
                // A transfer the cancel stopped answers as failed: that is
                // the user's stop, not a failure to report.
                if (!m_cancelled.load())
                    succeeded = false;
                break;
            }
            // Counts finished items and so is also the index of the one in progress, which
            // PostProgress sends along.
            ++m_done;
            if (m_cancelled.load())
                break;
        }
    }
    // Posted rather than sent: the dialog's thread may be waiting in JoinWorker, and a sent
    // message could leave both waiting for each other.
    if (HWND target = m_target.load())
        ::PostMessage(target, WM_BATCH_DONE, m_cancelled.load() ? 1 : 0, succeeded ? 1 : 0);
}

void UIWrapCoreProgressDlg::RunUpload()
{
    // A member, unlike the local in RunMakeReady, because UploadProgress can also clear it from
    // within UploadPhoto.
    m_success = true;
    if (m_items && m_album) {
        PausedDownloads paused(true);
        for (int i = 0; i < m_items->Count(); ++i) {
            WrapCore* item = m_items->At(i);
            const char* path = item->GetPath();
            const std::string title = TitleOf(*item);
            if (m_album->UploadPhoto(path ? path : "", title.c_str(), m_done.load(), &UploadProgress, this) != 0) {
                if (!m_cancelled.load()) // an upload the cancel stopped is no failure
                    m_success = false;
                break;
            }
            ++m_done;
            if (m_cancelled.load())
                break;
        }
    } else {
        // A missing list or album counts as a failure here, while RunMakeReady treats a missing
        // list as an empty batch.
        m_success = false;
    }
    if (HWND target = m_target.load())
        ::PostMessage(target, WM_BATCH_DONE, m_cancelled.load() ? 1 : 0, m_success.load() ? 1 : 0);
}

void UIWrapCoreProgressDlg::PostProgress(int percent)
{
    if (HWND target = m_target.load())
        ::PostMessage(target, WM_BATCH_ITEM_PROGRESS, static_cast<WPARAM>(m_done.load()), percent);
}

int UIWrapCoreProgressDlg::MakeReadyProgress(DWORD done, DWORD total, void* context)
{
    auto* dialog = static_cast<UIWrapCoreProgressDlg*>(context);
    // An unknown total of 0 gives 0 percent, and done is capped at total. The product needs 64
    // bits: 50,000,000 of 200,000,000 bytes passes through 5,000,000,000 on its way to 25.
    const int percent = total ? static_cast<int>(std::min<unsigned long long>(done, total) * 100ULL / total) : 0;
    dialog->PostProgress(percent);
    return dialog->m_cancelled.load() ? 1 : 0;
}

int UIWrapCoreProgressDlg::UploadProgress(int percent, int status, void* context)
{
    auto* dialog = static_cast<UIWrapCoreProgressDlg*>(context);
    // A disabled dialog gets no progress posts, but the failure status and the cancel flag below
    // are still handled.
    if (HWND target = dialog->m_target.load(); target && ::IsWindowEnabled(target))
        dialog->PostProgress(std::clamp(percent, 0, 100));
    if (status == kUploadStatusFailed && !dialog->m_cancelled.load())
        dialog->m_success = false;
    return dialog->m_cancelled.load() ? 1 : 0;
}

LRESULT UIWrapCoreProgressDlg::OnItemProgress(WPARAM index, LPARAM percent)
{
    ShowProgress(static_cast<int>(index), static_cast<int>(percent));
    return 0;
}

// Index 2 at 40 percent puts the total bar at 240 and the counter at 3.
void UIWrapCoreProgressDlg::ShowProgress(int index, int percent)
{
    const int count = m_items ? m_items->Count() : 0;
    m_itemBar.SetPos(percent);
    m_totalBar.SetPos(static_cast<int>(std::min<long long>(percent + index * 100LL, INT_MAX)));
    CString counter;
    counter.Format(static_cast<UINT>(IDS_PROGRESS_COUNTER), static_cast<unsigned>(index + 1),
                   static_cast<unsigned>(count));
    m_counter.SetWindowText(counter);

    // The unsigned difference stays right when the tick count wraps to zero during the batch.
    const long seconds = RemainingSeconds(count, index, percent, ::GetTickCount() - m_start);
    if (TakeEstimate(seconds, percent, &m_shownEstimate)) {
        char text[64] = {};
        ::StrFromTimeIntervalA(text, sizeof text, static_cast<DWORD>(std::min<long long>(seconds * 1000LL, UINT_MAX)),
                               3);
        m_remaining.SetWindowText(text);
    }
}

// Does not close the dialog: the worker first has to notice the flag and post WM_BATCH_DONE. With
// the button hidden, Escape, which also arrives here, is ignored.
void UIWrapCoreProgressDlg::OnCancel()
{
    if (m_hideCancel)
        return;
    m_cancelled = true;
    m_cancel.EnableWindow(FALSE);
}

LRESULT UIWrapCoreProgressDlg::OnBatchDone(WPARAM cancelled, LPARAM succeeded)
{
    // The message is the worker's last act, so this join is short.
    JoinWorker();
    // A batch its runner stopped was not the user's to hear about.
    if (!succeeded && !m_stopped.load())
        AfxMessageBox(IDS_ITEM_BATCH_FAILED, MB_OK);
    m_result = cancelled || !succeeded ? IDCANCEL : IDOK;
    // Ends the loop in RunBeside; set after the message box, so that loop goes on until the user
    // has answered.
    m_ended = true;
    EndDialog(static_cast<int>(m_result));
    return 0;
}

// Takes a window handle instead of the object, so a caller on another thread never touches a
// dialog that may be gone.
void UIWrapCoreProgressDlg::Stop(HWND dialog)
{
    if (dialog)
        ::PostMessage(dialog, WM_BATCH_STOP, 0, 0);
}

LRESULT UIWrapCoreProgressDlg::OnStop(WPARAM, LPARAM)
{
    m_stopped = true;
    m_cancelled = true;
    return 0;
}

INT_PTR UIWrapCoreProgressDlg::RunBeside(HWND owner, const std::function<void(HWND dialog)>& created)
{
    // Must be set before Create, which runs OnInitDialog, where it is read. The worker is
    // therefore already running when the created callback is called.
    m_beside = true;
    m_ended = false;
    m_result = -1;
    HWND top = owner ? ::GetAncestor(owner, GA_ROOT) : nullptr;
    if (!Create(IDD_ITEM_BATCH, CWnd::FromHandle(top)))
        return -1;
    if (created)
        created(m_hWnd);
    // Shown without being made the active window, by the program or by the
    // window manager: the keys stay the owner's.
    ModifyStyleEx(0, WS_EX_NOACTIVATE);
    ShowWindow(SW_SHOWNOACTIVATE);
    MSG msg {};
    while (!m_ended && m_hWnd) {
        const BOOL got = ::GetMessage(&msg, nullptr, 0, 0);
        if (got <= 0) {
            // The thread is asked to quit: the batch stops, and the request
            // is left for the thread's own loop.
            if (got == 0)
                ::PostQuitMessage(static_cast<int>(msg.wParam));
            m_stopped = true;
            m_cancelled = true;
            break;
        }
        if (!::IsDialogMessage(m_hWnd, &msg)) {
            ::TranslateMessage(&msg);
            ::DispatchMessage(&msg);
        }
    }
    // A loop left early lets the worker end its item first (OnDestroy).
    if (m_hWnd)
        DestroyWindow();
    // Still -1 when the loop ended without WM_BATCH_DONE having been handled.
    return m_result;
}

// Reached from OnBatchDone, OnDestroy and the destructor; after the first join the later calls do
// nothing.
void UIWrapCoreProgressDlg::JoinWorker()
{
    if (m_worker.joinable())
        m_worker.join();
}

void UIWrapCoreProgressDlg::OnDestroy()
{
    // A dialog closed another way than by the worker's end (its owner
    // destroyed) lets the worker finish its current item first.
    if (m_worker.joinable())
        m_cancelled = true;
    // Cleared before the join, so that the worker stops posting to a window that is going away.
    m_target = nullptr;
    JoinWorker();
    UIDialog::OnDestroy();
}
