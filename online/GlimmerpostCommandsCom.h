// The command layer over the service's in-process COM client, used where the
// client core is not installed but the account component is: each request
// is one call on the client followed by a wait for the client's events,
// which arrive at this layer's event sink. Same wait window, messages and
// progress function as the core's layer; album deletion is not offered.
//
// Threads: requests run on the user-interface thread and wait there in
// 50 ms slices, dispatching only paint messages and the wait window's own
// (so that its Cancel can be pressed); the client's events arrive on any
// thread and only touch the sink's state under its lock, call the caller's
// progress function, post messages, set the done event and leave a text for
// the wait window, which the waiting thread shows.
//
// Transfers may be asked for from several threads (thumbnails by the
// download queue, full images and uploads by the batch dialog's worker), and
// a thumbnail runs on after its start returns. The client's reports name a
// transfer only by its kind (download or upload), so one transfer at a time
// holds the sink: the next waits until the one before has ended. A
// transfer's end ends only its own wait, never a request's. A transfer that
// makes no progress for a minute, or does not end within its limit once it
// was asked to stop, is given up as failed by a watch of the layer's own, so
// that neither a waiting caller nor the download queue waits for ever; its
// end, should it still come before the next transfer's start, is dropped.
//
// Nor does the client name the request an answer (its "finished" or a
// failure without a transfer kind) belongs to. The client answers its
// requests in order, one answer each, but a request may stop waiting before
// its answer has come (a list on the ready status, a sign-in on Cancel):
// that answer is still owed, and it is dropped when it comes (an album list
// given up after its limit owes none). The next request is sent only once the owed answers have
// come, or after a limit, so that an answer that comes while it waits is
// its own.
#pragma once

#include "online/GlimmerpostCommands.h"

#include <thread>

struct IGlimmerpostClient;
struct IGlimmerpostEvents;

class GlimmerpostCommandsCom : public GlimmerpostCommands {
public:
    // Creates the client (null when its class is not registered).
    GlimmerpostCommandsCom();
    ~GlimmerpostCommandsCom() override;

    BOOL HasClient() const override { return m_client != nullptr; }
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

    // One event of the client (what the sink hands on).
    void OnEvent(int code, int number, int kind, const char* text);

    // How long an album list may take before it is given up (120 s); tests
    // shorten it.
    static constexpr DWORD kAlbumListLimitMs = 120000;
    static void SetAlbumListLimitForTesting(DWORD milliseconds);
    // How long a transfer may go without progress (a report that moves it
    // on) before it is given up as failed, whether anybody waits for it (a
    // full image, an upload) or not (a thumbnail, whose failure moves the
    // download queue on); tests shorten it.
    static constexpr DWORD kSilentTransferLimitMs = 60000;
    static void SetSilentTransferLimitForTesting(DWORD milliseconds);
    // How long a transfer asked to stop (Abort) may take to report its end
    // before it is given up as failed; tests shorten it.
    static constexpr DWORD kStoppedTransferLimitMs = 10000;
    static void SetStoppedTransferLimitForTesting(DWORD milliseconds);
    // How long a request waits, before it is sent, for the answer still to
    // come to one that stopped waiting for it (10 s); tests shorten it.
    static constexpr DWORD kLateAnswerLimitMs = 10000;
    static void SetLateAnswerLimitForTesting(DWORD milliseconds);

private:
    class ComEventSink;
    enum class Waited { Done, Stopped, Cancelled, TimedOut };

    // Until the status can be read with state 2 or 0 (false when that did
    // not happen within the album-list limit).
    bool WaitForSettledSession();
    // Waits for the done event in slices; between slices shows the events'
    // texts, and stops when `stop` answers true, on Cancel (when asked) or
    // after `limitMs` (0: none).
    Waited WaitForDone(const std::function<bool()>& stop, bool stopOnCancel, DWORD limitMs);
    void DispatchWaitWindow();
    void ShowEventText();
    bool StatusIs(int wanted);
    // Before a request is sent: waits (in slices, windows served) for the
    // answers still owed to requests that stopped waiting, up to the late
    // answer limit, then forgets them; resets the done event and takes the
    // answers from then on as this request's.
    void OpenRequest();
    // After its wait: a request the client took (`sent`) whose answer has
    // not come still owes it.
    void CloseRequest(bool sent);
    // Logout: the events are stopped, no answer comes any more.
    void ForgetRequests();
    int ListPhotosOnce(const char* albumId, PhotoVector* photos, int* detail);

    // What the end of a transfer tells its progress function and windows,
    // told outside the sink's lock.
    struct TransferEnd {
        TransferProgressProc function { nullptr };
        void* context { nullptr };
        int value { 0 };
        int status { 0 };
        HWND ready { nullptr };
        HWND failed { nullptr };
        uint64_t number { 0 }; // the transfer's, 0 for none
    };
    // Waits until the sink holds no transfer, then makes it this one's;
    // answers the transfer's number, by which its end is told apart.
    uint64_t TakeSink(int mode, HWND notify, TransferProgressProc function, void* context, int uploadIndex);
    // Lets the sink go when the client refused to start transfer `number`.
    void ReleaseSink(uint64_t number);
    // Until transfer `number` has ended, dispatching paint messages; false
    // when it was given up without its end.
    bool WaitForTransferEnd(uint64_t number);
    // Ends the transfer holding the sink as failed when it has gone silent,
    // or has not ended within its limit after it was asked to stop. Its end
    // is then owed: one that comes before the next transfer's start is that
    // transfer's, and is dropped.
    bool GiveUpStalledLocked(TransferEnd* end) REQUIRES(m_sink.lock);
    // Gives up stalled transfers while the layer lives: a thumbnail has
    // nobody waiting for it.
    void WatchTransfers();
    // Empties the sink; the transfer still holds it until its end is told.
    TransferEnd EndTransferLocked(bool succeeded) REQUIRES(m_sink.lock);
    // Tells the end, then lets the sink go and the transfer's wait end: a
    // caller's wait never ends before its last report.
    void FinishTransfer(const TransferEnd& end, WPARAM item);
    void Tell(const TransferEnd& end, WPARAM item);

    IGlimmerpostClient* m_client { nullptr };
    ComEventSink* m_eventSink;
    std::atomic<HWND> m_mainWindow { nullptr };
    lum::Mutex m_textLock;
    std::string m_eventText GUARDED_BY(m_textLock);
    bool m_eventTextPending GUARDED_BY(m_textLock) { false };
    // Set whenever a transfer has ended and been told (auto-reset: waiters
    // look again at the numbers below after each slice). The sink is free
    // when the last transfer to take it has ended.
    HANDLE m_transferEnded;
    uint64_t m_lastTransfer GUARDED_BY(m_sink.lock) { 0 };
    uint64_t m_lastEnded GUARDED_BY(m_sink.lock) { 0 };
    DWORD m_lastReportTick GUARDED_BY(m_sink.lock) { 0 };
    // When the transfer holding the sink was asked to stop (0: it was not).
    DWORD m_stoppedTick GUARDED_BY(m_sink.lock) { 0 };
    bool m_stopped GUARDED_BY(m_sink.lock) { false };
    // The last transfer given up without its end, and how many such ends
    // are still owed (since when).
    uint64_t m_lastGivenUp GUARDED_BY(m_sink.lock) { 0 };
    int m_owedEnds GUARDED_BY(m_sink.lock) { 0 };
    int m_owedKind GUARDED_BY(m_sink.lock) { 0 }; // the client's transfer kind
    DWORD m_owedEndsSince GUARDED_BY(m_sink.lock) { 0 };
    HANDLE m_watchStop;
    std::thread m_watch;
    // The answers to requests: whether one is waiting and has had its
    // answer, and how many answers ended requests still owe.
    lum::Mutex m_requestLock;
    bool m_requestOpen GUARDED_BY(m_requestLock) { false };
    bool m_requestAnswered GUARDED_BY(m_requestLock) { false };
    int m_owedAnswers GUARDED_BY(m_requestLock) { 0 };
    DWORD m_owedSince GUARDED_BY(m_requestLock) { 0 };
};
