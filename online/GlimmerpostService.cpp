#include "online/GlimmerpostService.h"

#include "online/GlimmerpostCommandsCom.h"
#include "online/GlimmerpostComClient.h"
#include "online/RemoteFinders.h"
#include "online/VLGPCmdSet.h"
#include "afxole.h"
#include "ole.h"
#include "registry.h"

#include "kernel.h"

#include <atomic>
#include <algorithm>
#include <strings.h>

namespace {

lum::Mutex g_instanceLock;
GlimmerpostService* g_instance GUARDED_BY(g_instanceLock) = nullptr;
std::atomic<bool> g_hasClient { false };
std::atomic<bool> g_hasAccount { false };
std::atomic<bool> g_disabled { false };
std::atomic<bool> g_restartAllowed { false };
std::atomic<GlimmerpostAccountComponent*> g_account { nullptr };

} // namespace

void GlimmerpostSetAccountComponent(GlimmerpostAccountComponent* component)
{
    g_account.store(component);
}

BOOL GlimmerpostService::IsInstalled()
{
    g_hasClient = GPHasSystem() != FALSE;
    g_hasAccount = g_account.load() != nullptr;
    return g_hasClient || g_hasAccount ? TRUE : FALSE;
}

GlimmerpostService* GlimmerpostService::Instance()
{
    lum::MutexLock hold(g_instanceLock);
    if (g_instance)
        return g_instance;
    IsInstalled();
    // Without either component there is no service, and a later call
    // probes again.
    if (g_hasClient)
        g_instance = new GlimmerpostServiceVEve;
    else if (g_hasAccount)
        g_instance = new GlimmerpostServiceCom;
    return g_instance;
}

void GlimmerpostService::Shutdown()
{
    g_disabled = true;
    GlimmerpostService* instance;
    {
        lum::MutexLock hold(g_instanceLock);
        instance = g_instance;
        g_instance = nullptr;
    }
    delete instance;
    g_hasClient = false;
    g_hasAccount = false;
}

void GlimmerpostService::AllowRestart()
{
    g_restartAllowed = true;
}

int GlimmerpostService::QueryStoredAccount(HWND, std::string& memberId, std::string& password, int flag)
{
    GlimmerpostAccountComponent* account = g_account.load();
    if (!account)
        return REGDB_E_CLASSNOTREG;
    const int result = account->GetAccount(memberId, password, flag);
    if (result == 0)
        account->Confirm();
    return result;
}

GlimmerpostService::GlimmerpostService(std::unique_ptr<GlimmerpostCommands> commands)
    : m_commands(std::move(commands)), m_idleEvent(CreateEventA(nullptr, FALSE, TRUE, nullptr))
{
    if (g_restartAllowed.exchange(false))
        g_disabled = false;
    RegisterRemoteFinders();
    SetBatchDownloadQueue(this);
}

GlimmerpostService::~GlimmerpostService()
{
    if (GetBatchDownloadQueue() == this)
        SetBatchDownloadQueue(nullptr);
    LogoutIfLoggedIn();
    {
        lum::MutexLock hold(m_lock);
        ClearQueueLocked();
        m_albums.reset();
    }
    // A fetch still in the layer (the view scene's, a batch's) keeps it
    // until it ends; its reports from now on ask it to stop.
    if (m_commands) {
        const std::shared_ptr<GlimmerpostCommandsLink> link = m_commands->GetLink();
        link->Retire(std::move(m_commands));
    }
    CloseHandle(m_idleEvent);
}

bool GlimmerpostService::IsDisabled() const
{
    return g_disabled.load();
}

void GlimmerpostService::LogoutIfLoggedIn()
{
    // From a destructor this asks the back-end being destroyed.
    if (m_loggedIn && m_commands && !IsDisabled())
        Logout();
}

int GlimmerpostService::GetServerURL(std::string& out)
{
    if (IsDisabled())
        return E_FAIL;
    out = kDefaultServerURL;
    HKEY key = nullptr;
    if (RegOpenKeyEx(HKEY_LOCAL_MACHINE, "SOFTWARE\\Velk\\Glimmerpost\\Orla", 0, KEY_QUERY_VALUE, &key) !=
        ERROR_SUCCESS)
        return 1;
    char buffer[512] {};
    DWORD type = 0, size = sizeof buffer - 1;
    const LONG read = RegQueryValueEx(key, "ServerURL", nullptr, &type, reinterpret_cast<BYTE*>(buffer), &size);
    RegCloseKey(key);
    if (read != ERROR_SUCCESS || type != REG_SZ || size == 0 || buffer[0] == 0)
        return 1;
    out = buffer;
    return 0;
}

int GlimmerpostService::GetStoredAccount(HWND owner, std::string& memberId, std::string& password, int flag)
{
    if (IsDisabled())
        return E_FAIL;
    return QueryStoredAccount(owner, memberId, password, flag);
}

int GlimmerpostService::Login(const char* url, const char* memberId, const char* password, HWND owner,
                              int* albumCount)
{
    if (IsDisabled())
        return E_FAIL;
    auto albums = std::make_unique<AlbumVector>();
    AlbumVector* list = albums.get();
    {
        lum::MutexLock hold(m_lock);
        m_albums = std::move(albums);
    }
    const int result = m_commands->Login(url, memberId, password, owner, list);
    if (result == 0) {
        m_loggedIn = true;
        if (albumCount)
            *albumCount = GetAlbumCount();
    }
    return result;
}

int GlimmerpostService::LoginWithStoredAccount(HWND owner, int* albumCount, int flag)
{
    if (IsDisabled())
        return E_FAIL;
    GlimmerpostAccountComponent* account = g_account.load();
    if (!account)
        return REGDB_E_CLASSNOTREG;
    std::string memberId, password;
    const int obtained = account->GetAccount(memberId, password, flag);
    if (obtained != 0)
        return obtained;
    std::string url;
    GetServerURL(url);
    const int result = Login(url.c_str(), memberId.c_str(), password.c_str(), owner, albumCount);
    // The texts are not kept beyond the call.
    std::fill(memberId.begin(), memberId.end(), '\0');
    std::fill(password.begin(), password.end(), '\0');
    if (result == 0)
        account->Confirm();
    return result;
}

int GlimmerpostService::Logout()
{
    if (IsDisabled())
        return E_FAIL;
    {
        lum::MutexLock hold(m_lock);
        m_albums.reset();
    }
    const int result = m_commands->Logout();
    if (result == 0)
        m_loggedIn = false;
    return result;
}

int GlimmerpostService::CancelAll()
{
    if (IsDisabled())
        return E_FAIL;
    {
        lum::MutexLock hold(m_lock);
        ClearQueueLocked();
    }
    return m_commands->Abort();
}

int GlimmerpostService::CheckStatus()
{
    if (IsDisabled())
        return E_FAIL;
    int state = 0, detail = 0;
    if (m_commands->GetStatus(&state, &detail) != 0 || state == 0)
        return 1;
    switch (detail) {
    case 0:
    case 14000:
    case 14001:
    case 14002:
    case 14006:
    case 14007:
    case 14008:
    case 14009:
    case 14021:
    case 14022:
    case 14023:
        return 0;
    default:
        return 1;
    }
}

int GlimmerpostService::CreateAlbum(const char* name, HWND owner)
{
    if (IsDisabled())
        return E_FAIL;
    return m_commands->CreateAlbum(name, name, owner);
}

int GlimmerpostService::GetAlbumCount()
{
    if (IsDisabled())
        return 0;
    lum::MutexLock hold(m_lock);
    return m_albums ? static_cast<int>(m_albums->size()) : 0;
}

int GlimmerpostService::RefreshAlbums(int* albumCount, HWND owner)
{
    if (IsDisabled())
        return E_FAIL;
    AlbumVector* list;
    {
        lum::MutexLock hold(m_lock);
        if (albumCount)
            *albumCount = 0;
        m_albums = std::make_unique<AlbumVector>();
        list = m_albums.get();
        // The queued jobs name photos of the list just deleted: they go too,
        // on either back-end.
        ClearQueueLocked();
    }
    const int result = m_commands->ListAlbums(list, owner);
    if (albumCount)
        *albumCount = GetAlbumCount();
    return result;
}

GlimmerpostAlbum* GlimmerpostService::FindAlbumByID(const char* id)
{
    if (IsDisabled() || !id)
        return nullptr;
    lum::MutexLock hold(m_lock);
    if (!m_albums)
        return nullptr;
    for (auto& album : *m_albums) {
        if (strcasecmp(album->GetID(), id) == 0)
            return album.get();
    }
    return nullptr;
}

GlimmerpostAlbum* GlimmerpostService::GetAlbumAt(int index)
{
    if (IsDisabled())
        return nullptr;
    lum::MutexLock hold(m_lock);
    if (!m_albums || index < 0 || index >= static_cast<int>(m_albums->size()))
        return nullptr;
    return (*m_albums)[static_cast<size_t>(index)].get();
}

BOOL GlimmerpostService::IsAvailable()
{
    return !IsDisabled() && IsInstalled() ? TRUE : FALSE;
}

int GlimmerpostService::DeleteAlbum(const char* albumId, HWND owner)
{
    if (IsDisabled())
        return E_FAIL;
    return m_commands->DeleteAlbum(albumId, owner);
}

// --- the download queue ----------------------------------------------------------

int GlimmerpostService::StartJob(const Job& job)
{
    if (!job.photo)
        return E_FAIL;
    if (job.thumbnail)
        return job.photo->RequestThumbnail(job.path.c_str(), job.notify);
    return job.photo->Download(job.path.c_str(), job.progress, job.context);
}

GlimmerpostService::Job GlimmerpostService::TakeHeadLocked()
{
    m_lock.AssertHeld();
    Job& head = m_queue.front();
    head.started = true;
    // A started thumbnail is in transfer until its ready notice: a batch
    // that pauses the queue meanwhile waits for it, or the batch's own
    // transfer would take over the commands' single transfer and the
    // thumbnail's notice would be lost.
    if (head.thumbnail)
        m_thumbnailInTransfer = true;
    ResetEvent(m_idleEvent);
    return head;
}

int GlimmerpostService::Launch(const Job& job)
{
    // Outside the lock: a full image runs to its end here while this
    // thread's messages are dispatched.
    const int result = StartJob(job);
    if (!job.thumbnail || result != 0) {
        lum::MutexLock hold(m_lock);
        if (job.thumbnail)
            m_thumbnailInTransfer = false;
        SetEvent(m_idleEvent);
    }
    return result;
}

void GlimmerpostService::ClearQueueLocked()
{
    m_queue.clear();
}

void GlimmerpostService::SetQueuePaused(BOOL paused)
{
    // Under the lock: a job being queued either sees the pause and waits, or
    // has reset the idle event before the batch looks at it.
    lum::MutexLock hold(m_lock);
    m_paused = paused != FALSE;
}

int GlimmerpostService::QueueDownload(BOOL thumbnail, GlimmerpostPhoto* photo, const char* path, HWND notify,
                                      TransferProgressProc progress, void* context)
{
    if (IsDisabled())
        return E_FAIL;
    Job job;
    job.progress = progress;
    job.context = context;
    job.photo = photo;
    job.path = path ? path : "";
    job.thumbnail = thumbnail != FALSE;
    job.notify = notify;
    {
        lum::MutexLock hold(m_lock);
        if (!m_queue.empty()) {
            // A full image goes right behind the job in transfer, ahead of the
            // waiting thumbnails.
            if (job.thumbnail)
                m_queue.push_back(job);
            else
                m_queue.insert(std::next(m_queue.begin()), job);
            return 0;
        }
        m_queue.push_back(job);
        // A paused queue starts nothing (the batch that paused it has the
        // transfer), and neither does one whose last thumbnail is still in
        // transfer after a clearing: the job waits at the head for the
        // resume or for that thumbnail's notice.
        if (m_paused || m_thumbnailInTransfer)
            return 0;
        job = TakeHeadLocked();
    }
    return Launch(job);
}

BOOL GlimmerpostService::GetCurrentDownloadID(std::string& out)
{
    if (IsDisabled())
        return FALSE;
    lum::MutexLock hold(m_lock);
    if (m_queue.empty())
        return FALSE;
    const char* shortId = m_queue.front().photo ? m_queue.front().photo->GetShortID() : nullptr;
    out = shortId ? shortId : "";
    return TRUE;
}

int GlimmerpostService::ClearDownloadQueue()
{
    if (IsDisabled())
        return 0;
    lum::MutexLock hold(m_lock);
    ClearQueueLocked();
    // A thumbnail still in transfer runs on: the queue is idle at its notice.
    if (!m_thumbnailInTransfer)
        SetEvent(m_idleEvent);
    return 1;
}

int GlimmerpostService::SignalIdle()
{
    if (IsDisabled())
        return 0;
    SetEvent(m_idleEvent);
    return 1;
}

void GlimmerpostService::ContinueQueue(int)
{
    MoveOn(false);
}

void GlimmerpostService::WakeQueue()
{
    MoveOn(false);
}

BOOL GlimmerpostService::DownloadNext(int)
{
    return MoveOn(true);
}

BOOL GlimmerpostService::MoveOn(bool transferEnded)
{
    if (IsDisabled())
        return FALSE;
    Job next;
    {
        lum::MutexLock hold(m_lock);
        if (transferEnded)
            m_thumbnailInTransfer = false;
        else if (m_thumbnailInTransfer)
            return FALSE; // its notice moves the queue on
        // Nothing runs until the next job starts.
        if (m_paused || m_queue.empty()) {
            SetEvent(m_idleEvent);
            return FALSE;
        }
        // A head that waited (queued while paused, or behind a thumbnail
        // cleared away in transfer) is started rather than dropped.
        if (m_queue.front().started)
            m_queue.pop_front();
        if (m_queue.empty()) {
            SetEvent(m_idleEvent);
            return TRUE;
        }
        next = TakeHeadLocked();
    }
    Launch(next);
    return TRUE;
}

GlimmerpostServiceVEve::GlimmerpostServiceVEve()
    : GlimmerpostService(std::make_unique<GlimmerpostCommandsVEve>())
{
}

GlimmerpostServiceCom::GlimmerpostServiceCom() : GlimmerpostService(std::make_unique<GlimmerpostCommandsCom>())
{
}

GlimmerpostServiceCom::~GlimmerpostServiceCom()
{
    LogoutIfLoggedIn();
}

int GlimmerpostServiceCom::GetServerURL(std::string& out)
{
    out.clear();
    COleDispatchDriver settings;
    if (!settings.CreateDispatch(CLSID_GlimmerpostSettings))
        return 0;
    CString url;
    if (SUCCEEDED(settings.InvokeHelper(kGlimmerpostSettingsServerURL, DISPATCH_METHOD, VT_BSTR, &url)))
        out = static_cast<LPCSTR>(url);
    return 0;
}
