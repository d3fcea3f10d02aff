// The one object through which the program reaches the online album
// service: log in and out, the album list, album creation and deletion, the
// session status, and the queue of photo downloads behind the online-album
// thumbnails.
//
// GlimmerpostService::Instance answers null unless a client core is installed
// (the program installs none, see GPCore.h). The member id and password are
// never stored or logged by the program: they come from the local account
// component each time.
//
// Threads: every operation is called on the user-interface thread; the lock
// keeps the album list and the queue apart from the transfer reports relayed
// there. The idle event is also waited on by the batch dialog's worker.
#pragma once

#include "env/Mutex.h"
#include "online/GlimmerpostCommands.h"
#include "render/UIWrapCoreProgressDlg.h"

#include <atomic>
#include <list>
#include <memory>
#include <string>

// The service's local account component: it hands out the member's id and
// password at run time.
class GlimmerpostAccountComponent {
public:
    virtual ~GlimmerpostAccountComponent() = default;
    // 0 when both were obtained.
    virtual int GetAccount(std::string& memberId, std::string& password, int flag) = 0;
    // Called once after a successful login with them.
    virtual void Confirm() = 0;
};
// Installs the account component (not owned; null removes it).
void GlimmerpostSetAccountComponent(GlimmerpostAccountComponent* component);

class GlimmerpostService : public BatchDownloadQueue {
public:
    ~GlimmerpostService() override;

    static BOOL IsInstalled();
    static GlimmerpostService* Instance();
    static void Shutdown();
    static void AllowRestart();
    static int QueryStoredAccount(HWND owner, std::string& memberId, std::string& password, int flag);

    // 0 when the URL came from the settings, 1 when the default was used.
    virtual int GetServerURL(std::string& out);
    virtual int GetStoredAccount(HWND owner, std::string& memberId, std::string& password, int flag);
    virtual int Login(const char* url, const char* memberId, const char* password, HWND owner, int* albumCount);
    virtual int LoginWithStoredAccount(HWND owner, int* albumCount, int flag);
    virtual int Logout();
    virtual int CancelAll();
    BOOL IsLoggedIn() const { return m_loggedIn; }
    // 0 usable, 1 not.
    virtual int CheckStatus();
    virtual int CreateAlbum(const char* name, HWND owner);
    virtual int GetAlbumCount();
    virtual int RefreshAlbums(int* albumCount, HWND owner);
    // Also called FindAlbum and GetAlbum.
    virtual GlimmerpostAlbum* FindAlbumByID(const char* id);
    virtual GlimmerpostAlbum* GetAlbumAt(int index);
    virtual BOOL IsAvailable();
    virtual int DeleteAlbum(const char* albumId, HWND owner);

    // The download queue.
    virtual int QueueDownload(BOOL thumbnail, GlimmerpostPhoto* photo, const char* path, HWND notify,
                              TransferProgressProc progress, void* context);
    // Also called GetCurrentJobShortId and ClearQueue; GetIdleEvent is also
    // called GetQueueIdleEvent.
    virtual BOOL GetCurrentDownloadID(std::string& out);
    virtual int ClearDownloadQueue();
    virtual int SignalIdle();
    virtual BOOL DownloadNext(int item);
    BOOL IsQueuePaused() const { return m_paused.load() ? TRUE : FALSE; }
    // While paused the queue starts nothing: a job queued meanwhile waits at
    // the head until the queue is resumed (ContinueQueue or WakeQueue).
    void SetQueuePaused(BOOL paused) override;
    HANDLE GetIdleEvent() override { return m_idleEvent; }
    // The batch's resume, after a make-ready batch and after an upload: the
    // queue moves on as at a notice (a head that ended while paused is
    // dropped, a job that waited starts), unless a thumbnail is still in
    // transfer, whose notice moves it on.
    void ContinueQueue(int from) override;
    void WakeQueue() override;

    // The default endpoint when the settings name none.
    static constexpr const char* kDefaultServerURL = "https://albums.lumarchive.invalid/jp/PC/soap/servlet/rpcrouter";

    GlimmerpostCommands* GetCommands() { return m_commands.get(); }

protected:
    explicit GlimmerpostService(std::unique_ptr<GlimmerpostCommands> commands);
    // While set, every operation fails at once (the core's back-end after a
    // shutdown, until a restart is allowed).
    virtual bool IsDisabled() const;
    // Logs out when logged in (the back-ends' destructors).
    void LogoutIfLoggedIn();

private:
    struct Job {
        TransferProgressProc progress { nullptr };
        void* context { nullptr };
        GlimmerpostPhoto* photo { nullptr };
        std::string path;
        bool thumbnail { false };
        HWND notify { nullptr };
        bool started { false };
    };
    int StartJob(const Job& job);
    // Marks the head started (a thumbnail as the one in transfer) and hands
    // a copy of it to be started outside the lock.
    Job TakeHeadLocked() REQUIRES(m_lock);
    // Starts a job taken from the head; the idle event is set again when
    // nothing is left in transfer (a full image has run to its end, or a
    // start failed).
    int Launch(const Job& job);
    // DownloadNext (`transferEnded`: at a notice) and the batch's resume.
    BOOL MoveOn(bool transferEnded);
    void ClearQueueLocked() REQUIRES(m_lock);

    std::unique_ptr<GlimmerpostCommands> m_commands;
    lum::Mutex m_lock;
    std::unique_ptr<AlbumVector> m_albums GUARDED_BY(m_lock);
    bool m_loggedIn { false };
    std::atomic<bool> m_paused { false }; // set by a batch on its own thread, under the lock
    HANDLE m_idleEvent;
    std::list<Job> m_queue GUARDED_BY(m_lock);
    // A started thumbnail whose notice has not come yet. It outlives a
    // clearing of the queue: the transfer is not stopped by it.
    bool m_thumbnailInTransfer GUARDED_BY(m_lock) { false };
};

// The service over the client core (the VEve back-end).
class GlimmerpostServiceVEve : public GlimmerpostService {
public:
    GlimmerpostServiceVEve();
};

// The service over the in-process COM client, where no core is installed
// but the account component is. It deletes no albums and offers no online
// context menu. All its calls come from the user-interface thread.
class GlimmerpostServiceCom : public GlimmerpostService {
public:
    GlimmerpostServiceCom();
    ~GlimmerpostServiceCom() override;
    // From the settings automation object; always 0 (empty when the object
    // cannot be made).
    int GetServerURL(std::string& out) override;
    BOOL IsAvailable() override { return FALSE; }
    int DeleteAlbum(const char*, HWND) override { return E_NOTIMPL; }

protected:
    bool IsDisabled() const override { return false; }
};
