/*
 * Carries out service requests with the steps they share: mapping details, showing the wait
 * window, polling the session and retrying photo lists. A VEve request shows the window, usually
 * waits for the session, calls the core, reads the status straight after and reports a failure
 * once the window is closed. Transfers fill m_sink before the core is called; its callbacks take
 * function, context and window out under the sink's lock and report with the lock released. Photo
 * records reach a layer through its link, which puts off the layer's deletion while holds exist.
 */
#include "online/GlimmerpostCommands.h"
#include "online/GlimmerpostWaitDlg.h"

#include "env/PrivateMessages.h"
#include "online/GPCore.h"
#include "online/VLGPCmdSet.h"
#include "resources/online_ids.h"
#include "resources/render_ids.h"

#include "afxstr.h"
#include "afxwin.h"
#include "kernel.h"
#include "user.h"

#include <cstdlib>
#include <unistd.h>

namespace {

// Input and timers are handled here too, so a handler may run, and even sign the user out, before
// this returns.
void DispatchAll()
{
    MSG msg;
    while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessage(&msg);
    }
}

int Percent(int64_t done, int64_t total)
{
    // A total of 0 gives 0 instead of a division by zero. The cast cuts the fraction: 2 of 3 gives
    // 66.
    return total == 0 ? 0 : static_cast<int>(static_cast<double>(done) * 100.0 / static_cast<double>(total));
}


} // namespace

// Apply this once to a raw detail, as GetStatus does. The results overlap the inputs, so a second
// pass changes them: 14024 gives 14023, which would give 14022 and then 14003.
int GlimmerpostMapDetail(int detail)
{
    if (detail == 0 || (detail >= 14000 && detail <= 14002))
        return detail;
    if (detail == 14003 || detail == 14022 || detail == 14025 || detail == 14026)
        return 14003;
    if (detail >= 14004 && detail <= 14021)
        return detail;
    if (detail == 14023)
        return 14022;
    if (detail == 14024)
        return 14023;
    // Values no rule above names, such as -1 or 14027, become 14022, so an unknown failure is not
    // lost as 0.
    return 14022;
}

UINT GlimmerpostMessageForDetail(int detail)
{
    if (detail == 0)
        return 0;
    if (detail == 14003)
        return IDS_ITEM_BATCH_FAILED;
    if (detail == 14004)
        return IDS_ONLINE_NOT_LOGGED_IN;
    if (detail == 14005)
        return IDS_ONLINE_BUSY;
    if (detail >= 14010 && detail <= 14020)
        return IDS_ONLINE_SERVICE_ERROR;
    return IDS_ONLINE_ERROR_CODE;
}

void GlimmerpostCommands::DispatchPaint()
{
    MSG msg;
    // The filter leaves mouse and keyboard messages in the queue, so a click made during a wait
    // does not start a second request in the middle of the running one.
    while (PeekMessage(&msg, nullptr, WM_PAINT, WM_PAINT, PM_REMOVE))
        DispatchMessage(&msg);
}

HWND GlimmerpostCommands::MainWindow()
{
    CWnd* main = AfxGetMainWnd();
    return main ? main->GetSafeHwnd() : nullptr;
}

GlimmerpostCommandsLink::~GlimmerpostCommandsLink() = default;

GlimmerpostCommandsLink::HoldRef GlimmerpostCommandsLink::Hold()
{
    // The test for a live layer and the count belong under one lock with Retire: otherwise the
    // layer could be deleted between the two and the caller would hold a dead pointer.
    lum::MutexLock hold(m_holdLock);
    GlimmerpostCommands* layer = m_layer.load();
    if (!layer)
        return HoldRef();
    ++m_holds;
    return HoldRef(shared_from_this(), layer);
}

void GlimmerpostCommandsLink::Retire(std::unique_ptr<GlimmerpostCommands> layer)
{
    std::unique_ptr<GlimmerpostCommands> now;
    {
        lum::MutexLock hold(m_holdLock);
        // Cleared before the count is looked at: from here on Hold gives empty references, so
        // m_holds can only fall and a parked layer is let go once.
        m_layer.store(nullptr);
        if (m_holds > 0)
            m_retired = std::move(layer);
        else
            now = std::move(layer);
    }
    // The layer owns this link's last reference when no record holds it:
    // nothing of the link is used after this.
    now.reset();
}

void GlimmerpostCommandsLink::Release()
{
    std::unique_ptr<GlimmerpostCommands> last;
    {
        lum::MutexLock hold(m_holdLock);
        // m_retired is empty unless Retire found holds, so for a living layer the last release
        // deletes nothing. The HoldRef still owns the link here, so the link outlives the
        // deletion.
        if (--m_holds == 0)
            last = std::move(m_retired);
    }
    last.reset();
}

// The event resets itself: one SetEvent ends one wait. A leftover signal would end the next wait
// at once, so it has to be reset before an operation that is waited for.
GlimmerpostCommands::GlimmerpostCommands()
    : m_doneEvent(CreateEventA(nullptr, FALSE, FALSE, nullptr))
    , m_link(std::make_shared<GlimmerpostCommandsLink>(this))
{
}

GlimmerpostCommands::~GlimmerpostCommands()
{
    m_link->Clear();
    CloseWaitWindow(IDOK);
    CloseHandle(m_doneEvent);
}

void GlimmerpostCommands::OpenWaitWindow(HWND owner)
{
    // Nested requests share one window: an inner scope opens nothing while one is shown, but its
    // Close still takes the outer window down. This happens when Login calls ListAlbums.
    if (!owner || m_wait)
        return;
    CString text;
    text.LoadString(IDS_ONLINE_WAIT);
    auto wait = std::make_unique<GlimmerpostWaitDlg>();
    if (wait->Open(owner, text))
        m_wait = std::move(wait);
}

void GlimmerpostCommands::CloseWaitWindow(int endCode)
{
    if (!m_wait)
        return;
    m_wait->Close(endCode);
    m_wait.reset();
}

void GlimmerpostCommands::ShowMessage(HWND owner, UINT stringId, int detail)
{
    CString format, text;
    format.LoadString(stringId);
    text.Format(static_cast<const char*>(format), detail);
    MessageBox(owner, text, nullptr, MB_OK | MB_ICONWARNING);
}

int GlimmerpostCommands::WaitForReadySession()
{
    // State 2 is ready and 0 means no session; other values keep the loop asking. A failing status
    // call ends it with that call's own result.
    for (;;) {
        int state = 0, detail = 0;
        const int result = GetStatus(&state, &detail);
        if (result != 0)
            return result;
        if (state == 2)
            return 0;
        if (state == 0)
            return E_FAIL;
        DispatchPaint();
        // The client tells its state only when asked (GetStatus), never by an
        // event: it is asked again after a short pace, the windows painted meanwhile.
        Sleep(10);
    }
}

int GlimmerpostCommands::ListPhotosRetrying(HWND owner, PhotoVector* photos,
                                            const std::function<int(int*, bool*)>& once)
{
    WaitWindowScope wait(this, owner);
    // With kListRetries at 5 the list is asked for up to six times, the first attempt included.
    for (int attempt = 0; attempt <= kListRetries; ++attempt) {
        int detail = 0;
        bool failedStatus = false;
        const int result = once(&detail, &failedStatus);
        if (failedStatus)
            return result;
        if (result == 0)
            return 0;
        if (detail != 14000) {
            wait.Close(IDOK);
            ReportDetail(owner, detail);
            return 0;
        }
        // An attempt may have added photos before it failed; without the clearing, the next one
        // would list them twice.
        photos->clear();
    }
    return 0;
}

void GlimmerpostCommands::ReportDetail(HWND owner, int detail)
{
    const UINT message = GlimmerpostMessageForDetail(detail);
    if (owner && message)
        ShowMessage(owner, message, detail);
}

// --- the VEve layer ------------------------------------------------------------

GlimmerpostCommandsVEve::~GlimmerpostCommandsVEve()
{
    if (!m_core)
        return;
    // A session left open is closed here, while the virtual calls still reach this class; the base
    // destructor could not do it.
    int state = 0, detail = 0;
    if (GetStatus(&state, &detail) == 0 && state != 0)
        Logout();
}

int GlimmerpostCommandsVEve::GetStatus(int* state, int* detail)
{
    GPStatuses status;
    const BOOL ok = m_core ? GPGetStatusSync(m_core, &status) : FALSE;
    const int s = status.sessionState;
    // A state outside 0 to 4 is given as 0, so WaitForReadySession ends with E_FAIL instead of
    // polling on it. Outputs are written even when the call fails.
    if (state)
        *state = ok && s >= 0 && s <= 4 ? s : 0;
    if (detail)
        *detail = ok ? GlimmerpostMapDetail(status.detail) : 0;
    return ok ? 0 : 1;
}

int GlimmerpostCommandsVEve::Login(const char*, const char* memberId, const char* password, HWND owner,
                                   AlbumVector* albums)
{
    if (!m_core)
        m_core = XGPCore::Instance(owner);
    if (!m_core)
        return E_FAIL;
    ResetEvent(m_doneEvent);
    WaitWindowScope wait(this, owner);
    BYTE loginFlag = 0;
    GPOpenSessionSync(m_core, memberId, password, &loginFlag);
    int result;
    const bool opened = loginFlag != 0;
    if (!opened) {
        wait.Close(IDCANCEL);
        if (owner)
            ShowMessage(owner, IDS_ONLINE_LOGIN_FAILED, 0);
        result = 1;
    } else {
        // The null owner keeps ListAlbums from showing its own message. A listing the service
        // refuses still gives 0 there, so the login stands; a status that cannot be read gives an
        // error.
        result = ListAlbums(albums, nullptr);
    }
    int state = 0, detail = 0;
    GetStatus(&state, &detail);
    wait.Close(IDOK);
    if (result != 0)
        ReportDetail(owner, detail);
    return result;
}

int GlimmerpostCommandsVEve::Logout()
{
    if (!m_core)
        return E_FAIL;
    BYTE flag = 0;
    GPCloseSessionSync(m_core, &flag);
    return 0;
}

int GlimmerpostCommandsVEve::Abort()
{
    if (!m_core)
        return 0;
    BYTE flag = 0;
    GPAbortSync(m_core, &flag);
    // Ends UploadPhoto's wait even if no report follows the abort.
    SetEvent(m_doneEvent);
    return flag ? 0 : 1;
}

int GlimmerpostCommandsVEve::ListAlbums(AlbumVector* albums, HWND owner)
{
    if (!m_core)
        return E_FAIL;
    WaitWindowScope wait(this, owner);
    const int waited = WaitForReadySession();
    // No session (E_FAIL) is let through: the list call is made anyway, and the status after it
    // gives the detail to show. A status that cannot be read ends the request here.
    if (waited != 0 && waited != E_FAIL)
        return waited;
    std::vector<GPDirProp> dirs;
    const BOOL listed = GPListAlbumsSync(m_core, nullptr, nullptr, &dirs);
    int state = 0, detail = 0;
    GetStatus(&state, &detail);
    wait.Close(IDOK);
    if (listed && albums) {
        for (const GPDirProp& dir : dirs)
            albums->push_back(std::make_unique<GlimmerpostAlbum>(this, dir.id, dir.name, false));
        AppendInvitationAlbums(this, *albums);
    }
    if (!listed && detail != 0)
        ReportDetail(owner, detail);
    return 0;
}

int GlimmerpostCommandsVEve::ListPhotosOnce(const char* albumId, PhotoVector* photos, int* detail,
                                            bool* failedStatus)
{
    int state = 0;
    int waited = WaitForReadySession();
    if (waited != 0 && waited != E_FAIL) {
        *failedStatus = true;
        return waited;
    }
    // These entries are thrown away; what counts is whether the service answers. A failure ends
    // the attempt before the photos are asked for and leaves the detail for the retry decision.
    std::vector<GPDirProp> unused;
    bool ok = GPListAlbumsSync(m_core, albumId, nullptr, &unused) != FALSE;
    GetStatus(&state, detail);
    if (!ok)
        return 1;
    waited = WaitForReadySession();
    if (waited != 0 && waited != E_FAIL) {
        *failedStatus = true;
        return waited;
    }
    std::vector<GPImageProp> props;
    ok = GPListPhotosSync(m_core, albumId, nullptr, &props) != FALSE;
    GetStatus(&state, detail);
    if (!ok)
        return 1;
    for (const GPImageProp& prop : props) {
        // Entries of another kind, and those without a record, are left out silently, so the list
        // can be shorter than the service's answer.
        if (prop.kind != "image")
            continue;
        if (auto photo = MakePhotoRecord(this, prop))
            photos->push_back(std::move(photo));
    }
    return 0;
}

int GlimmerpostCommandsVEve::ListPhotos(const char* albumId, HWND owner, PhotoVector* photos)
{
    if (!m_core || !photos)
        return E_FAIL;
    return ListPhotosRetrying(owner, photos, [&](int* detail, bool* failedStatus) {
        return ListPhotosOnce(albumId, photos, detail, failedStatus);
    });
}

int GlimmerpostCommandsVEve::CreateAlbum(const char* name, const char* secondName, HWND owner)
{
    if (!m_core)
        return E_FAIL;
    ResetEvent(m_doneEvent);
    WaitWindowScope wait(this, owner);
    WaitForReadySession();
    GPDirProp created;
    const BOOL ok = GPCreateAlbumSync(m_core, name, "", secondName, "", &created);
    int state = 0, detail = 0;
    GetStatus(&state, &detail);
    wait.Close(IDOK);
    const int result = ok ? 0 : E_FAIL;
    if (result != 0)
        ReportDetail(owner, detail);
    return result;
}

int GlimmerpostCommandsVEve::DeleteAlbum(const char* albumId, HWND owner)
{
    if (!m_core)
        return E_FAIL;
    ResetEvent(m_doneEvent);
    WaitWindowScope wait(this, owner);
    BYTE deleted = 0;
    GPDeleteAlbumSync(m_core, albumId, "", &deleted);
    // The flag the core fills decides, not the call's return value. It starts at 0, so an
    // unwritten flag counts as failed.
    const int result = deleted ? 0 : 1;
    int state = 0, detail = 0;
    GetStatus(&state, &detail);
    wait.Close(IDOK);
    if (result != 0)
        ReportDetail(owner, detail);
    return result;
}

void GlimmerpostCommandsVEve::OnTransferProgress(int condition, const GPTransferProgress* data, int status)
{
    TransferProgressProc function = nullptr;
    void* context = nullptr;
    int percent = 0;
    {
        // Values are copied out under the lock and the function is called after it: that function
        // may take long, and other reports need the sink meanwhile.
        lum::MutexLock hold(m_sink.lock);
        if (condition == kGPStarted) {
            // pending marks a transfer that has really begun; the end handlers read it to decide
            // whether the caller's function is told.
            m_sink.done = m_sink.total = 0;
            m_sink.pending = true;
            return;
        }
        if ((condition != kGPProgress && condition != kGPProgressMore) || !data)
            return;
        m_sink.done = data->done;
        m_sink.total = data->total;
        percent = Percent(m_sink.done, m_sink.total);
        function = m_sink.function;
        context = m_sink.context;
    }
    if (function && function(percent, status, context) != 0)
        Abort();
}

GPProgressCallback GlimmerpostCommandsVEve::ProgressTo(int status)
{
    // The callback keeps a bare `this`, so the layer has to outlive the transfer.
    return [this, status](int, int condition, const GPTransferProgress* data) {
        OnTransferProgress(condition, data, status);
    };
}

void GlimmerpostCommandsVEve::OnDownloadDone(bool success, const void* result)
{
    // Read as a list of image entries, borrowed for this call. Null and an empty list both mean no
    // entry, which gives item number 0 and no file to remove.
    const auto* entries = static_cast<const std::vector<GPImageProp>*>(result);
    const GPImageProp* first = entries && !entries->empty() ? &entries->front() : nullptr;
    TransferProgressProc function = nullptr;
    void* context = nullptr;
    int value = 0, status = 0;
    HWND notify = nullptr;
    std::string removePath;
    {
        lum::MutexLock hold(m_sink.lock);
        notify = m_sink.notify;
        if (success) {
            if (m_sink.pending) {
                function = m_sink.function;
                context = m_sink.context;
                value = 100;
                status = kTransferDownloadDone;
                m_sink.function = nullptr;
                m_sink.context = nullptr;
            }
        } else {
            if (m_sink.mode == GlimmerpostEventSink::kThumbnail && notify) {
                if (first)
                    removePath = first->localPath;
            } else if (m_sink.mode == GlimmerpostEventSink::kFull && m_sink.pending) {
                if (first)
                    removePath = first->localPath;
                function = m_sink.function;
                context = m_sink.context;
                value = 0;
                status = kTransferDownloadFailed;
            }
        }
        // The caller's progress and context end with its transfer, failed or
        // not: a later thumbnail's progress must not reach an item gone since.
        m_sink.function = nullptr;
        m_sink.context = nullptr;
        m_sink.mode = GlimmerpostEventSink::kNone;
        m_sink.pending = false;
        m_sink.notify = nullptr;
    }
    if (function)
        function(value, status, context);
    if (notify) {
        const std::string shortId = first ? ShortIDFromPhotoID(first->id.c_str()) : std::string();
        // The windows know the photo by the number in its short id; a text that is no number gives
        // 0.
        const WPARAM number = static_cast<WPARAM>(atoi(shortId.c_str()));
        if (success) {
            PostMessage(notify, WM_ONLINE_ITEM_READY, number, 0);
            if (HWND main = m_mainWindow.load())
                PostMessage(main, WM_ONLINE_ITEM_READY, number, 0);
        } else {
            PostMessage(notify, WM_ONLINE_ITEM_FAILED, number, 0);
            // Nothing else answers a failed thumbnail: the main window's relay
            // of an item-ready message with no photo moves the queue on.
            if (HWND main = m_mainWindow.load())
                PostMessage(main, WM_ONLINE_ITEM_READY, 0, 0);
        }
    }
    if (!removePath.empty())
        unlink(removePath.c_str());
    // Set after the function has returned and the messages are posted, so a waiter that wakes
    // finds the transfer fully reported.
    SetEvent(m_doneEvent);
}

void GlimmerpostCommandsVEve::OnUploadDone(bool success)
{
    TransferProgressProc function = nullptr;
    void* context = nullptr;
    int index = 0;
    bool pending = false;
    {
        lum::MutexLock hold(m_sink.lock);
        function = m_sink.function;
        context = m_sink.context;
        index = m_sink.uploadIndex;
        pending = m_sink.pending;
        m_sink.mode = GlimmerpostEventSink::kNone;
        m_sink.function = nullptr;
        m_sink.context = nullptr;
        m_sink.pending = false;
    }
    // The first argument is the item's index here, not a percentage. An upload without a start
    // report is not told.
    if (pending && function)
        function(index, success ? kTransferUploadDone : kTransferUploadFailed, context);
    SetEvent(m_doneEvent);
}

int GlimmerpostCommandsVEve::GetThumbnail(GlimmerpostPhoto* photo, const char* path, HWND notify)
{
    if (!m_core || !photo)
        return E_FAIL;
    const std::vector<std::string> ids { photo->GetIDString() };
    const std::vector<std::string> urls { photo->GetThumbnailURL() };
    const std::vector<std::string> paths { path ? path : "" };
    WaitForReadySession();
    ResetEvent(m_doneEvent);
    m_mainWindow.store(MainWindow());
    {
        // The sink is filled before the download starts, because the callback may run on another
        // thread before GPDownloadAsync has returned. The function is null: a thumbnail is
        // announced by messages.
        lum::MutexLock hold(m_sink.lock);
        m_sink.notify = notify;
        m_sink.function = nullptr;
        m_sink.context = nullptr;
        m_sink.mode = GlimmerpostEventSink::kThumbnail;
    }
    const BOOL started = GPDownloadAsync(
        m_core, ids, nullptr, urls, paths, true, [this](bool ok, const void* result) { OnDownloadDone(ok, result); },
        ProgressTo(kTransferDownloadProgress));
    return started ? 0 : 1;
}

int GlimmerpostCommandsVEve::GetFullImage(GlimmerpostPhoto* photo, const char* path, TransferProgressProc progress,
                                          void* context)
{
    if (!m_core || !photo)
        return E_FAIL;
    const char* shortId = photo->GetShortID();
    const std::vector<std::string> ids { shortId ? shortId : "" };
    const std::vector<std::string> urls { photo->GetFullURL() };
    const std::vector<std::string> paths { path ? path : "" };
    WaitForReadySession();
    ResetEvent(m_doneEvent);
    {
        lum::MutexLock hold(m_sink.lock);
        m_sink.function = progress;
        m_sink.context = context;
        m_sink.notify = nullptr;
        m_sink.mode = GlimmerpostEventSink::kFull;
    }
    GPDownloadSync(
        m_core, ids, nullptr, urls, paths, false, nullptr,
        [this](bool ok, const void* result) { OnDownloadDone(ok, result); },
        ProgressTo(kTransferDownloadProgress));
    {
        lum::MutexLock hold(m_sink.lock);
        if (m_sink.mode == GlimmerpostEventSink::kNone)
            SetEvent(m_doneEvent);
    }
    int state = 0, detail = 0;
    GetStatus(&state, &detail);
    if (detail != 0) {
        if (progress)
            progress(100, kTransferDownloadDone, context);
        return E_FAIL;
    }
    return 0;
}

int GlimmerpostCommandsVEve::UploadPhoto(const char* albumId, const char* path, const char* title, int index,
                                         TransferProgressProc progress, int* statusOut, void* context)
{
    if (!m_core)
        return E_FAIL;
    WaitForReadySession();
    ResetEvent(m_doneEvent);
    {
        lum::MutexLock hold(m_sink.lock);
        m_sink.function = progress;
        m_sink.context = context;
        m_sink.uploadIndex = index;
        m_sink.mode = GlimmerpostEventSink::kUpload;
    }
    const std::vector<std::string> files { path ? path : "" };
    const std::vector<std::string> titles { title ? title : "" };
    const BOOL ok = GPUploadSync(
        m_core, albumId, nullptr, files, nullptr, titles, nullptr, [this](bool done, const void*) { OnUploadDone(done); },
        ProgressTo(kTransferUploadProgress));
    // A true result is not the end: OnUploadDone or Abort has to set the event, and until then
    // messages are dispatched between waits of 50 ms. The reset above keeps an earlier signal from
    // ending the loop.
    if (ok) {
        while (WaitForSingleObject(m_doneEvent, 50) == WAIT_TIMEOUT)
            DispatchAll();
        return 0;
    }
    // After an accepted upload statusOut stays as the caller left it; the outcome then comes
    // through the progress function.
    if (statusOut) {
        int state = 0;
        GetStatus(&state, statusOut);
    }
    return 1;
}
