/*
 * Uploads photos to a media server, or deletes them there, while a modal dialog stays responsive.
 * Each batch dialog starts a worker thread when it opens; the worker makes the blocking container
 * calls one file at a time, posts progress, and sends its questions, waiting until the dialog
 * thread has answered. The two threads share the window handle and the cancel flag. At the end the
 * worker lets go of the container, shows its closing message if there is one and posts
 * WM_BATCH_DONE, whose handler joins the worker before it closes the dialog.
 */
#include "online/MediaTransferDlgs.h"

#include "online/MediaNodes.h"
#include "online/VespraManager.h"
#include "render/WrapCoreList.h"
#include "online/WrapCoreForMediaServerPhoto.h"

#include "afxmsg.h"
#include "env/PrivateMessages.h"
#include "env/TextFunctions.h"
#include "kernel_system.h"
#include "resources/online_ids.h"
#include "resources/uikit_dialogs_ids.h"

#include <algorithm>
#include <climits>
#include <cmath>

namespace {

// The worker to its dialog.
constexpr UINT WM_TRANSFER_PROGRESS = WM_USER + 0x1A1; // wParam file index, lParam percent
constexpr UINT WM_TRANSFER_ASK = WM_USER + 0x1A2;      // wParam kind, lParam the text (a std::string*)
constexpr UINT WM_TRANSFER_DELETED = WM_USER + 0x1A3;  // wParam the count deleted so far

// A message: string `stringId` formatted with `text`, or `text` itself when
// the id is 0.
struct Question {
    UINT stringId;
    std::string text;
    // Needed for kind 2, where the text entry must know which container's server asked.
    MediaContainerNode* container { nullptr };
};

// Built on first use, so that an entry can be set at any point of the program's start. No lock
// guards it, so set it before a batch runs.
MediaTextEntry& TextEntry()
{
    static MediaTextEntry entry;
    return entry;
}

// The names of files a message lists: the first few, one a line, then how
// many more there are.
constexpr size_t kListedNames = 12;

// "/a/b.jpg" gives "b.jpg"; a path without a slash comes back whole.
std::string FileNameOf(const std::string& path)
{
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

CString Counter(int current, int total)
{
    CString text;
    text.Format(static_cast<UINT>(IDS_PROGRESS_COUNTER), static_cast<unsigned>(current), static_cast<unsigned>(total));
    return text;
}

// Shows the question's message (kind 0) or asks to go on (kind 1).
int AskOnDialogThread(CWnd* owner, WPARAM kind, const Question& question)
{
    // Kind 2 hands the container to the installed text entry. Without an entry or a container the
    // answer is a cancel, which ends the caller's retry loop instead of letting it spin.
    if (kind == 2) {
        const MediaTextEntry& entry = TextEntry();
        return entry && question.container && entry(question.container, owner) ? IDOK : IDCANCEL;
    }
    if (kind == 1) {
        TransferContinueDlg dialog(question.text.c_str(), owner);
        return static_cast<int>(dialog.DoModal());
    }
    CString format, text;
    // A finished text bypasses Format, so that a '%' in a file name is not read as a format
    // directive.
    if (question.stringId == 0) {
        text = question.text.c_str();
    } else {
        format.LoadString(question.stringId);
        text.Format(static_cast<const char*>(format), question.text.c_str());
    }
    return AfxMessageBox(text, MB_OK | MB_ICONWARNING);
}

} // namespace

void SetMediaTextEntry(MediaTextEntry entry)
{
    TextEntry() = std::move(entry);
}

// --- TransferContinueDlg ---------------------------------------------------------------

TransferContinueDlg::TransferContinueDlg(const char* fileName, CWnd* parent)
    : UIDialog(IDD_TRANSFER_CONTINUE, parent), m_fileName(fileName ? fileName : "")
{
}

BOOL TransferContinueDlg::OnInitDialog()
{
    UIDialog::OnInitDialog();
    CString caption, format, text;
    caption.LoadString(IDS_MEDIA_CONTINUE_CAPTION);
    format.LoadString(IDS_MEDIA_CONTINUE_TEXT);
    text.Format(static_cast<const char*>(format), m_fileName.c_str());
    SetWindowText(caption);
    SetDlgItemText(IDC_TRANSFER_CONTINUE_TEXT, text);
    return TRUE;
}

void TransferContinueDlg::DoDataExchange(CDataExchange* dx)
{
    UIDialog::DoDataExchange(dx);
    DDX_Control(dx, IDOK, m_continue);
    DDX_Control(dx, IDCANCEL, m_cancel);
}

// --- MediaBatchDlg ---------------------------------------------------------------------

BEGIN_MESSAGE_MAP(MediaBatchDlg, UIDialog)
    ON_MESSAGE(WM_TRANSFER_ASK, OnAsk)
    ON_MESSAGE(WM_BATCH_DONE, OnBatchDone)
    ON_WM_DESTROY()
END_MESSAGE_MAP()

void MediaBatchDlg::StartWorker()
{
    // Set before the thread starts: a worker that found no window would take each question as
    // cancelled and could not report its end.
    m_target = m_hWnd;
    m_worker = std::thread([this] { Run(); });
}

// May be called again after the worker was joined, which both the end of the batch and the
// destructors rely on.
void MediaBatchDlg::JoinWorker()
{
    if (m_worker.joinable())
        m_worker.join();
}

// Posted, not sent: the handler joins this very thread, so a send would leave the two waiting for
// each other.
void MediaBatchDlg::PostBatchDone()
{
    if (HWND target = m_target.load())
        ::PostMessage(target, WM_BATCH_DONE, m_cancelled.load() ? 1 : 0, 0);
}

void MediaBatchDlg::DoDataExchange(CDataExchange* dx)
{
    UIDialog::DoDataExchange(dx);
    DDX_Control(dx, IDCANCEL, m_cancel);
}

// Blocks the worker until the dialog thread has answered. Callers compare the result with IDOK, so
// a missing window (IDCANCEL) or a send that fails (0) both count as no.
int MediaBatchDlg::AskFromWorker(int kind, UINT stringId, const std::string& text, MediaContainerNode* container)
{
    // May live on the worker's stack, because SendMessage returns only after the handler is done
    // with the pointer.
    Question question { stringId, text, container };
    HWND target = m_target.load();
    return target ? static_cast<int>(::SendMessage(target, WM_TRANSFER_ASK, static_cast<WPARAM>(kind),
                                                   reinterpret_cast<LPARAM>(&question)))
                  : IDCANCEL;
}

LRESULT MediaBatchDlg::OnAsk(WPARAM kind, LPARAM text)
{
    return AskOnDialogThread(this, kind, *reinterpret_cast<const Question*>(text));
}

// Leaves the dialog open: the operation under way is not interrupted, and the worker tests the
// flag before it begins the next file. The window closes when WM_BATCH_DONE arrives; the disabled
// button shows that the request was taken.
void MediaBatchDlg::OnCancel()
{
    m_cancelled = true;
    m_cancel.EnableWindow(FALSE);
}

// The result is IDOK even after a cancel or a failure, so a caller learns what was done from the
// dialog's own results, not from DoModal.
LRESULT MediaBatchDlg::OnBatchDone(WPARAM, LPARAM)
{
    JoinWorker();
    EndDialog(IDOK);
    return 0;
}

void MediaBatchDlg::OnDestroy()
{
    // Still joinable here means that the window goes before the batch reported its end. The flag
    // and the handle change before the join, so that the worker begins no further file and a
    // question it asks from then on is answered by IDCANCEL without this thread.
    if (m_worker.joinable()) {
        m_cancelled = true;
        m_target = nullptr;
        m_worker.join();
    }
    m_target = nullptr;
    UIDialog::OnDestroy();
}

// --- MediaServerUploadDlg --------------------------------------------------------------

BEGIN_MESSAGE_MAP(MediaServerUploadDlg, MediaBatchDlg)
    ON_MESSAGE(WM_TRANSFER_PROGRESS, OnFileProgress)
END_MESSAGE_MAP()

MediaServerUploadDlg::MediaServerUploadDlg(const std::vector<std::string>* files, const char* destinationUri,
                                           CWnd* parent)
    : MediaServerUploadDlg(files, static_cast<MediaContainerNode*>(nullptr), parent)
{
    // Held until the worker is done with it: a server that leaves meanwhile
    // deletes its nodes only then.
    m_destination = VespraManager::Instance()->HoldContainer(destinationUri);
    // Records that the hold is this dialog's to release. The constructor that is given a node
    // takes no hold, and its caller must keep the node alive.
    m_holding = m_destination != nullptr;
}

// Keeps the pointer to the file list, not a copy: the list must stay unchanged until the worker
// has ended.
MediaServerUploadDlg::MediaServerUploadDlg(const std::vector<std::string>* files, MediaContainerNode* destination,
                                           CWnd* parent)
    : MediaBatchDlg(IDD_MEDIA_UPLOAD, parent), m_files(files), m_destination(destination)
{
}

// The join comes first, since Run uses this class's members and the destination up to its end.
MediaServerUploadDlg::~MediaServerUploadDlg()
{
    JoinWorker();
    LetGoOfDestination();
}

// The exchange lets one call release the hold, though both the worker and the destructor come
// here.
void MediaServerUploadDlg::LetGoOfDestination()
{
    if (m_holding.exchange(false))
        m_destination->ReleaseHold();
}

// Scales the elapsed time by work left over work done, counting 100 units a file. With 4 files,
// index 1, 50 percent and 30 s elapsed, 150 units are done and 250 left: 30 * 250 / 150 = 50, plus
// 1 gives 51. The added second keeps the result above zero; -1 means nothing has moved yet.
long MediaServerUploadDlg::RemainingSeconds(int count, int index, int percent, DWORD elapsedMs)
{
    const long long done = static_cast<long long>(index) * 100 + percent;
    if (done <= 0)
        return -1;
    const long long left = static_cast<long long>(count) * 100 - done;
    return static_cast<long>(std::floor(elapsedMs * 0.001 * static_cast<double>(left) / static_cast<double>(done))) +
           1;
}

// Keeps the shown time from jumping about. The first estimate waits until the current file is past
// 10 percent; later ones are taken when lower, or when more than 60 s higher. With 50 shown, 49
// and 111 are taken, 50 to 110 are not.
bool MediaServerUploadDlg::TakeEstimate(long seconds, int percent, long* shown)
{
    if (seconds < 0)
        return false;
    if (*shown < 0) {
        if (percent <= 10)
            return false;
    } else if (!(seconds < *shown || seconds > *shown + 60)) {
        return false;
    }
    *shown = seconds;
    return true;
}

void MediaServerUploadDlg::DoDataExchange(CDataExchange* dx)
{
    // The base attaches the cancel button, which OnCancel disables.
    MediaBatchDlg::DoDataExchange(dx);
    DDX_Control(dx, IDC_MEDIA_DEST_TEXT, m_text);
    DDX_Control(dx, IDC_MEDIA_COUNTER, m_counter);
    DDX_Control(dx, IDC_MEDIA_REMAINING, m_remaining);
    DDX_Control(dx, IDC_MEDIA_FILE_BAR, m_fileBar);
    DDX_Control(dx, IDC_MEDIA_BATCH_BAR, m_batchBar);
}

BOOL MediaServerUploadDlg::OnInitDialog()
{
    UIDialog::OnInitDialog();
    SetWindowText(GetAppTitle().c_str());
    if (CWnd* hidden = GetDlgItem(IDC_MEDIA_HIDDEN))
        hidden->ShowWindow(SW_HIDE);
    m_start = ::GetTickCount();
    // Negative means that no estimate has been shown, the state in which TakeEstimate applies its
    // 10 percent rule.
    m_shownEstimate = -1;
    m_remaining.SetWindowText("");
    const int count = m_files ? static_cast<int>(m_files->size()) : 0;
    m_fileBar.SetRange32(0, 100);
    m_fileBar.SetPos(0);
    // 100 steps a file, the same scale OnFileProgress uses; the product is made in 64 bits and
    // capped at what the control's int can hold.
    m_batchBar.SetRange32(0, static_cast<int>(std::min<long long>(count * 100LL, INT_MAX)));
    m_batchBar.SetPos(0);
    m_counter.SetWindowText(Counter(1, count));
    CString text = m_destinationText.c_str();
    if (text.IsEmpty())
        text.LoadString(IDS_MEDIA_UPLOAD_MESSAGE);
    m_text.SetWindowText(text);
    StartWorker();
    return TRUE;
}

// Called while Upload runs, away from the dialog thread, so it touches no control and posts the
// file index and percent without waiting.
void MediaServerUploadDlg::OnProgress(void* context, int percent)
{
    auto* dialog = static_cast<MediaServerUploadDlg*>(context);
    if (HWND target = dialog->m_target.load())
        ::PostMessage(target, WM_TRANSFER_PROGRESS, static_cast<WPARAM>(dialog->m_current.load()), percent);
}

// With 15 names it lists 12 and adds a line for the other 3, so that a large batch still fits a
// message box.
std::string MediaServerUploadDlg::StoppedText(int copied, const std::vector<std::string>& notCopied) const
{
    std::string names;
    for (size_t i = 0; i < notCopied.size() && i < kListedNames; ++i)
        names += (i ? "\n" : "") + notCopied[i];
    if (notCopied.size() > kListedNames) {
        CString more;
        more.Format(static_cast<UINT>(IDS_MEDIA_MORE_FILES), static_cast<int>(notCopied.size() - kListedNames));
        names += "\n" + std::string(static_cast<const char*>(more));
    }
    CString text;
    text.Format(static_cast<UINT>(IDS_MEDIA_UPLOAD_STOPPED), copied,
                m_files ? static_cast<int>(m_files->size()) : 0, names.c_str());
    return static_cast<const char*>(text);
}

// Each file either raises m_uploaded or ends in notCopied, so the closing text can account for the
// whole batch.
void MediaServerUploadDlg::Run()
{
    const int count = m_files ? static_cast<int>(m_files->size()) : 0;
    bool gone = false;
    bool refusedHere = false;
    // The files not copied, in order: those that failed and those never tried.
    std::vector<std::string> notCopied;
    // Raised before the file is tried, so after a stop it marks the first untried one. Stopping at
    // index 2 of 5 leaves it at 3: file 2 is already in notCopied, and 3 and 4 are added after the
    // loop.
    int next = 0;
    while (next < count && m_destination && !m_cancelled.load()) {
        const int i = next++;
        const std::string& path = (*m_files)[static_cast<size_t>(i)];
        bool retry = false, refused = false;
        gone = false;
        if (m_destination->Upload(path.c_str(), &retry, &OnProgress, this, &gone, &refused)) {
            ++m_uploaded;
            ++m_current;
            continue;
        }
        // Entered as failed at once, so that each way out of the loop finds it listed; a later
        // success with the text entered takes it off again.
        notCopied.push_back(FileNameOf(path));
        if (gone)
            break;
        // A folder that refuses the first photo takes none: the others are
        // not tried, and the user is told why once.
        if (refused && m_uploaded.load() == 0) {
            refusedHere = true;
            break;
        }
        // The server asks for a text: the user is asked until the file goes,
        // the server fails otherwise, or the user cancels (which stops here).
        if (retry && !gone) {
            bool uploaded = false, cancelled = false;
            while (retry && !gone) {
                if (AskFromWorker(2, 0, std::string(), m_destination) != IDOK) {
                    cancelled = true;
                    break;
                }
                // Cleared before each new try, so that the loop goes on only if this try asks for
                // the text again. Any other failure leaves the loop and is reported like a first
                // failure below.
                retry = refused = false;
                if (m_destination->Upload(path.c_str(), &retry, &OnProgress, this, &gone, &refused)) {
                    uploaded = true;
                    break;
                }
            }
            if (uploaded) {
                notCopied.pop_back();
                ++m_uploaded;
                ++m_current;
                // A file can arrive and the server still be reported gone: it counts as copied,
                // but no further file is tried.
                if (gone)
                    break;
                continue;
            }
            if (cancelled || gone)
                break;
        }
        // Going on is offered only while files remain; for a single or last file a plain message
        // is enough, and the loop then ends by itself.
        if (count == 1) {
            AskFromWorker(0, IDS_MEDIA_UPLOAD_FAILED, std::string());
        } else if (i == count - 1) {
            AskFromWorker(0, IDS_MEDIA_UPLOAD_LAST_FAILED, FileNameOf(path));
        } else if (AskFromWorker(1, 0, FileNameOf(path)) == IDOK) {
            // A file passed over moves the index too, or the progress of the next ones would be
            // shown one file too low.
            ++m_current;
            continue;
        } else {
            break;
        }
    }
    for (int i = next; i < count; ++i)
        notCopied.push_back(FileNameOf((*m_files)[static_cast<size_t>(i)]));
    const bool found = m_destination != nullptr;
    // Copied while the node is still held: once the hold is released the node may be deleted, and
    // the refusal message needs the title after that.
    const std::string folder = found ? m_destination->GetTitle() : "";
    // The listing is renewed only if a photo arrived and the server still answers. The old
    // children are reset only after Refresh succeeded, and Browse then starts the new listing
    // without waiting for its result.
    if (found && !gone && !refusedHere && m_uploaded.load() > 0 && m_destination->Refresh()) {
        m_destination->ResetAfterChange();
        if (m_relist)
            m_destination->Browse(nullptr);
    }
    // The messages wait for the user: the node is not kept meanwhile.
    LetGoOfDestination();
    if (!found || (gone && count == 1))
        AskFromWorker(0, IDS_MEDIA_UPLOAD_FAILED, std::string());
    else if (gone)
        AskFromWorker(0, 0, StoppedText(m_uploaded.load(), notCopied));
    else if (refusedHere)
        AskFromWorker(0, IDS_MEDIA_FOLDER_TAKES_NO_PHOTOS, folder);
    // Written before the end is posted; the join in OnBatchDone makes it readable once the dialog
    // has closed.
    m_refused = refusedHere;
    PostBatchDone();
}

// With 3 files, index 1 and 40 percent, the file bar stands at 40, the batch bar at 140 and the
// counter at 2 of 3.
LRESULT MediaServerUploadDlg::OnFileProgress(WPARAM index, LPARAM percent)
{
    const int count = m_files ? static_cast<int>(m_files->size()) : 0;
    const int i = static_cast<int>(index);
    const int p = std::clamp(static_cast<int>(percent), 0, 100);
    m_fileBar.SetPos(p);
    m_batchBar.SetPos(static_cast<int>(std::min<long long>(i * 100LL + p, INT_MAX)));
    const CString counter = Counter(std::min(i + 1, count), count);
    CString shown;
    m_counter.GetWindowText(shown);
    // Rewritten only when it changed, since many reports arrive for one file and each rewrite
    // repaints the control.
    if (shown != counter)
        m_counter.SetWindowText(counter);
    // The unsigned subtraction stays right when the tick count wraps round to zero.
    const long seconds = RemainingSeconds(count, i, p, ::GetTickCount() - m_start);
    if (TakeEstimate(seconds, p, &m_shownEstimate)) {
        CString text;
        // 3725 s splits into 1 hour, 2 minutes and 5 seconds.
        const long hours = seconds / 3600, minutes = seconds % 3600 / 60, rest = seconds % 60;
        if (hours > 0)
            text.Format(static_cast<UINT>(IDS_REMAINING_HOURS), static_cast<int>(hours), static_cast<int>(minutes),
                        static_cast<int>(rest));
        else if (minutes > 0)
            text.Format(static_cast<UINT>(IDS_REMAINING_MINUTES), static_cast<int>(minutes), static_cast<int>(rest));
        else
            text.Format(static_cast<UINT>(IDS_REMAINING_SECONDS), static_cast<int>(rest));
        m_remaining.SetWindowText(text);
    }
    return 0;
}


// --- MediaServerDeleteDlg --------------------------------------------------------------

BEGIN_MESSAGE_MAP(MediaServerDeleteDlg, MediaBatchDlg)
    ON_MESSAGE(WM_TRANSFER_DELETED, OnDeleted)
END_MESSAGE_MAP()

MediaServerDeleteDlg::MediaServerDeleteDlg(WrapCoreList* items, MediaContainerNode* container, CWnd* parent)
    : MediaBatchDlg(IDD_MEDIA_DELETE, parent), m_items(items), m_container(container)
{
}

// Joined before the release, because the worker calls the container until it lets go of it itself.
MediaServerDeleteDlg::~MediaServerDeleteDlg()
{
    JoinWorker();
    LetGoOfContainer();
}

void MediaServerDeleteDlg::LetGoOfContainer()
{
    if (m_holding.exchange(false))
        m_container->ReleaseHold();
}

void MediaServerDeleteDlg::DoDataExchange(CDataExchange* dx)
{
    MediaBatchDlg::DoDataExchange(dx);
    // The counter takes the control that shows the destination text in the upload dialog.
    DDX_Control(dx, IDC_MEDIA_DEST_TEXT, m_counter);
    DDX_Control(dx, IDC_MEDIA_FILE_BAR, m_bar);
}

BOOL MediaServerDeleteDlg::OnInitDialog()
{
    UIDialog::OnInitDialog();
    SetWindowText(GetAppTitle().c_str());
    m_total = m_items ? m_items->Count() : 0;
    // A bar for a single photo could only jump from empty to full, so it is hidden; OnDeleted
    // tests the same limit.
    if (m_total < 2) {
        m_bar.ShowWindow(SW_HIDE);
        m_bar.EnableWindow(FALSE);
        m_counter.SetWindowText("");
    } else {
        m_bar.SetRange32(0, m_total);
        m_bar.SetPos(0);
        m_counter.SetWindowText(Counter(0, m_total));
    }
    StartWorker();
    return TRUE;
}

// Deletes the photos in list order and records the path of each one that went. A photo that the
// server would not delete, without asking for a text, is passed over and is simply absent from
// m_deleted.
void MediaServerDeleteDlg::Run()
{
    bool gone = false;
    int done = 0;
    const int count = m_items ? m_items->Count() : 0;
    for (int i = 0; i < count && m_container && !gone; ++i) {
        if (m_cancelled.load())
            break;
        WrapCore* item = m_items->At(i);
        if (!item || !item->GetPath())
            continue;
        // Other kinds of list items carry no object id and are skipped.
        const auto* photo = dynamic_cast<const WrapCoreForMediaServerPhoto*>(item);
        if (!photo)
            continue;
        std::string server, objectId;
        // The delete needs just the object id; m_container already stands for the server.
        SplitMediaPath(photo->GetNodeName(), &server, &objectId);
        bool retry = false;
        bool deleted = m_container->DeleteItem(objectId.c_str(), &retry, &gone);
        // The server asks for a text: the user is asked until the photo goes
        // or the server fails otherwise. Cancel ends the batch after the
        // last photo, and otherwise unless the user goes on.
        bool stop = false;
        while (!deleted && retry && !gone) {
            if (AskFromWorker(2, 0, std::string(), m_container) != IDOK) {
                if (i == count - 1)
                    AskFromWorker(0, IDS_MEDIA_SERVER_GONE, std::string());
                else
                    stop = AskFromWorker(1, 0, FileNameOf(item->GetPath())) != IDOK;
                stop = stop || i == count - 1;
                break;
            }
            // Cleared so that a failure of another kind ends the loop instead of asking for the
            // text once more.
            retry = false;
            deleted = m_container->DeleteItem(objectId.c_str(), &retry, &gone);
        }
        if (deleted) {
            // Recorded only after the server confirmed the delete, so the list holds no photo that
            // is still there.
            m_deleted.push_back(item->GetPath());
            ++done;
            if (HWND target = m_target.load())
                ::PostMessage(target, WM_TRANSFER_DELETED, static_cast<WPARAM>(done), 0);
        }
        if (stop)
            break;
    }
    // The message waits for the user: the container is not kept meanwhile.
    LetGoOfContainer();
    if (gone)
        AskFromWorker(0, IDS_MEDIA_SERVER_GONE, std::string());
    PostBatchDone();
}

// The count travels in the message, so the dialog thread need not read the worker's list while it
// grows.
LRESULT MediaServerDeleteDlg::OnDeleted(WPARAM count, LPARAM)
{
    if (m_total >= 2) {
        m_bar.SetPos(static_cast<int>(count));
        m_counter.SetWindowText(Counter(static_cast<int>(count), m_total));
    }
    return 0;
}

