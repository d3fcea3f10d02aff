// The command layer below the online service: each service request becomes a
// sequence of core operations (on worker threads, waited for while this
// thread's messages are dispatched), failures are shown to the user when the
// request has an owner window, and transfer reports become calls of a
// progress function and the WM_ONLINE_ITEM_READY messages that drive the
// download queue.
//
// Threads: requests start on the user-interface thread; the event sink's
// callbacks run on the operations' threads and only post messages, set the
// done event and call the caller's progress function. At most one transfer
// runs at a time (the download queue and the batch dialog's pause see to
// that); the sink's state is guarded by its own lock.
#pragma once

#include "env/Mutex.h"
#include "online/GlimmerpostRecords.h"

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class GlimmerpostWaitDlg;
class XGPCore;
struct GPImageProp;
struct GPTransferProgress;

using AlbumVector = std::vector<std::unique_ptr<GlimmerpostAlbum>>;
using PhotoVector = std::vector<std::shared_ptr<GlimmerpostPhoto>>;

constexpr UINT WM_ONLINE_ITEM_FAILED = 33787;

// How a photo record reaches the layer that listed it. A record may outlive
// its layer (an item the viewer or a batch dialog still holds when the user
// logs out from the tree, which ends the service): once the layer is gone the
// link answers null, and the record's fetches fail as failed downloads.
//
// A fetch may still be in the layer when the service ends (on another thread,
// or further down the user-interface thread's stack, whose wait dispatched
// the sign-out or the program's close): it holds the layer (Hold), and a
// layer ended while held (Retire) is deleted when the last hold goes.
class GlimmerpostCommandsLink : public std::enable_shared_from_this<GlimmerpostCommandsLink> {
public:
    explicit GlimmerpostCommandsLink(GlimmerpostCommands* layer) : m_layer(layer) { }
    ~GlimmerpostCommandsLink();
    GlimmerpostCommands* Get() const { return m_layer.load(); }
    void Clear() { m_layer.store(nullptr); }
    // Whether the layer was ended (a fetch under way is then to stop).
    bool IsCleared() const { return m_layer.load() == nullptr; }

    class HoldRef {
    public:
        HoldRef() = default;
        explicit HoldRef(std::shared_ptr<GlimmerpostCommandsLink> link, GlimmerpostCommands* layer)
            : m_link(std::move(link)), m_layer(layer)
        {
        }
        HoldRef(HoldRef&& other) noexcept
            : m_link(std::move(other.m_link)), m_layer(std::exchange(other.m_layer, nullptr))
        {
        }
        HoldRef& operator=(HoldRef&&) = delete;
        HoldRef(const HoldRef&) = delete;
        ~HoldRef()
        {
            if (m_link)
                m_link->Release();
        }
        GlimmerpostCommands* get() const { return m_layer; }

    private:
        std::shared_ptr<GlimmerpostCommandsLink> m_link;
        GlimmerpostCommands* m_layer { nullptr };
    };
    // The layer, kept until the hold goes; empty once it was ended.
    HoldRef Hold() EXCLUDES(m_holdLock);
    // Ends the layer: at once when nobody holds it, else when the last hold
    // goes. New holds find none from now on.
    void Retire(std::unique_ptr<GlimmerpostCommands> layer) EXCLUDES(m_holdLock);

private:
    void Release() EXCLUDES(m_holdLock);

    std::atomic<GlimmerpostCommands*> m_layer;
    lum::Mutex m_holdLock;
    int m_holds GUARDED_BY(m_holdLock) { 0 };
    std::unique_ptr<GlimmerpostCommands> m_retired GUARDED_BY(m_holdLock);
};

// A message number from a status detail: 0 nothing, else a string id.
UINT GlimmerpostMessageForDetail(int detail);
// The core's status detail as the layers report it.
int GlimmerpostMapDetail(int detail);

class GlimmerpostCommands {
public:
    GlimmerpostCommands();
    virtual ~GlimmerpostCommands();
    GlimmerpostCommands(const GlimmerpostCommands&) = delete;
    GlimmerpostCommands& operator=(const GlimmerpostCommands&) = delete;

    virtual BOOL HasClient() const = 0;
    virtual int Login(const char* url, const char* memberId, const char* password, HWND owner,
                      AlbumVector* albums) = 0;
    virtual int Logout() = 0;
    virtual int Abort() = 0;
    virtual int CreateAlbum(const char* name, const char* secondName, HWND owner) = 0;
    virtual int DeleteAlbum(const char* albumId, HWND owner) = 0;
    virtual int ListAlbums(AlbumVector* albums, HWND owner) = 0;
    virtual int ListPhotos(const char* albumId, HWND owner, PhotoVector* photos) = 0;
    virtual int GetThumbnail(GlimmerpostPhoto* photo, const char* path, HWND notify) = 0;
    virtual int GetFullImage(GlimmerpostPhoto* photo, const char* path, TransferProgressProc progress,
                             void* context) = 0;
    virtual int UploadPhoto(const char* albumId, const char* path, const char* title, int index,
                            TransferProgressProc progress, int* statusOut, void* context) = 0;
    HANDLE GetDoneEvent() const { return m_doneEvent; }
    // What the layer's photo records hold instead of the layer itself.
    const std::shared_ptr<GlimmerpostCommandsLink>& GetLink() const { return m_link; }
    // 0 when the status could be read: the session state (0-4) and the detail.
    virtual int GetStatus(int* state, int* detail) = 0;

    // A photo list answered with detail 14000 is asked again this many times.
    static constexpr int kListRetries = 5;

    // Where failures are shown (message boxes); tests replace it.
    virtual void ShowMessage(HWND owner, UINT stringId, int detail);

    // The window shown over the owner of the running request, or null.
    GlimmerpostWaitDlg* GetWaitWindow() const { return m_wait.get(); }
    // Shows the wait window over `owner` (nothing without an owner or while
    // one is shown); closes it with an end code (nothing when none is shown).
    void OpenWaitWindow(HWND owner);
    void CloseWaitWindow(int endCode);

protected:
    // The wait window of one request: shown over the owner for the request's
    // length, closed (IDOK) at its end unless closed before.
    class WaitWindowScope {
    public:
        WaitWindowScope(GlimmerpostCommands* layer, HWND owner) : m_layer(layer) { layer->OpenWaitWindow(owner); }
        ~WaitWindowScope() { m_layer->CloseWaitWindow(IDOK); }
        WaitWindowScope(const WaitWindowScope&) = delete;
        WaitWindowScope& operator=(const WaitWindowScope&) = delete;
        void Close(int endCode) { m_layer->CloseWaitWindow(endCode); }

    private:
        GlimmerpostCommands* m_layer;
    };
    // Removes and dispatches the thread's waiting paint messages only.
    static void DispatchPaint();
    // 0 once the session is ready; E_FAIL for no session; the status call's
    // failure otherwise. Paint messages are dispatched meanwhile.
    int WaitForReadySession();
    // A photo list asked with `once` (0 listed; else the detail, and whether
    // the status call itself failed, which ends the request with `once`'s
    // answer). A service answering 14000 ("try again") is asked again at
    // most kListRetries times; another detail is shown to the owner.
    int ListPhotosRetrying(HWND owner, PhotoVector* photos,
                           const std::function<int(int* detail, bool* failedStatus)>& once);
    // Where a finished thumbnail is announced besides its window.
    static HWND MainWindow();

    // The transfer state of at most one transfer.
    struct GlimmerpostEventSink {
        enum Mode { kNone = 0, kThumbnail = 3, kFull = 4, kUpload = 5 };
        lum::Mutex lock;
        HWND notify GUARDED_BY(lock) { nullptr };
        int mode GUARDED_BY(lock) { kNone };
        int uploadIndex GUARDED_BY(lock) { 0 };
        int64_t done GUARDED_BY(lock) { 0 };
        int64_t total GUARDED_BY(lock) { 0 };
        TransferProgressProc function GUARDED_BY(lock) { nullptr };
        void* context GUARDED_BY(lock) { nullptr };
        bool pending GUARDED_BY(lock) { false };
    };

    // Shows the detail's message when the request had an owner window.
    void ReportDetail(HWND owner, int detail);

    HANDLE m_doneEvent;
    const std::shared_ptr<GlimmerpostCommandsLink> m_link;
    GlimmerpostEventSink m_sink;
    std::unique_ptr<GlimmerpostWaitDlg> m_wait;
};

class GlimmerpostCommandsVEve : public GlimmerpostCommands {
public:
    GlimmerpostCommandsVEve() = default;
    ~GlimmerpostCommandsVEve() override;

    BOOL HasClient() const override { return m_core != nullptr; }
    int Login(const char* url, const char* memberId, const char* password, HWND owner,
              AlbumVector* albums) override;
    int Logout() override;
    int Abort() override;
    int CreateAlbum(const char* name, const char* secondName, HWND owner) override;
    int DeleteAlbum(const char* albumId, HWND owner) override;
    int ListAlbums(AlbumVector* albums, HWND owner) override;
    int ListPhotos(const char* albumId, HWND owner, PhotoVector* photos) override;
    int GetThumbnail(GlimmerpostPhoto* photo, const char* path, HWND notify) override;
    int GetFullImage(GlimmerpostPhoto* photo, const char* path, TransferProgressProc progress,
                     void* context) override;
    int UploadPhoto(const char* albumId, const char* path, const char* title, int index,
                    TransferProgressProc progress, int* statusOut, void* context) override;
    int GetStatus(int* state, int* detail) override;

private:
    int ListPhotosOnce(const char* albumId, PhotoVector* photos, int* detail, bool* failedStatus);
    // A transfer's progress to the sink's function, which hears `status`
    // (kTransferDownloadProgress or kTransferUploadProgress) with the percent.
    void OnTransferProgress(int condition, const GPTransferProgress* data, int status);
    // OnTransferProgress with `status`, as the starters take a progress callback.
    std::function<void(int, int, const GPTransferProgress*)> ProgressTo(int status);
    void OnDownloadDone(bool success, const void* result);
    void OnUploadDone(bool success);

    XGPCore* m_core { nullptr };
    // Where a finished thumbnail is announced besides its window.
    std::atomic<HWND> m_mainWindow { nullptr };
};
