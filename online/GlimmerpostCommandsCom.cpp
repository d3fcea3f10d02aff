/*
 * Speaks to the online service through a COM client that answers by events. A request runs
 * OpenRequest, the client's call, WaitForDone and CloseRequest; a transfer runs TakeSink, the
 * client's call and, except for thumbnails, WaitForTransferEnd. OnEvent sorts the reports: a
 * transfer's advance or end what m_sink holds, the others set m_doneEvent. A watch thread gives up
 * transfers that fall silent or do not end after an abort. Answers and ends still owed are
 * counted, so that a late one is not taken for the next request's or transfer's.
 */
#include "online/GlimmerpostCommandsCom.h"

#include "env/PrivateMessages.h"
#include "online/GPCore.h"
#include "online/GlimmerpostComClient.h"
#include "online/GlimmerpostWaitDlg.h"
#include "resources/online_ids.h"
#include "resources/render_ids.h"

#include "afxstr.h"
#include "afxwin.h"
#include "kernel.h"
#include "user.h"

#include <algorithm>
#include <cstdlib>

namespace {

std::atomic<DWORD> g_albumListLimit { GlimmerpostCommandsCom::kAlbumListLimitMs };
std::atomic<DWORD> g_silentTransferLimit { GlimmerpostCommandsCom::kSilentTransferLimitMs };
std::atomic<DWORD> g_stoppedTransferLimit { GlimmerpostCommandsCom::kStoppedTransferLimitMs };
std::atomic<DWORD> g_lateAnswerLimit { GlimmerpostCommandsCom::kLateAnswerLimitMs };

constexpr DWORD kSliceMs = 50;
// How often the watch looks at the transfer holding the sink.
constexpr DWORD kWatchMs = 50;
constexpr int kKindDownload = 6;
constexpr int kKindUpload = 7;

// A text handed to the client as a BSTR, freed after the call.
class ComText {
public:
    explicit ComText(const char* text)
    {
        const char* utf8 = text ? text : "";
        // With -1 the length counts the terminator: "abc" gives 4. A failed conversion gives 0,
        // and the buffer of one null character then makes an empty BSTR instead of none.
        const int length = MultiByteToWideChar(CP_UTF8, 0, utf8, -1, nullptr, 0);
        std::u16string wide(static_cast<size_t>(length > 0 ? length : 1), u'\0');
        if (length > 0)
            MultiByteToWideChar(CP_UTF8, 0, utf8, -1, reinterpret_cast<LPWSTR>(wide.data()), length);
        m_text = SysAllocString(reinterpret_cast<const OLECHAR*>(wide.c_str()));
    }
    ~ComText() { SysFreeString(m_text); }
    ComText(const ComText&) = delete;
    ComText& operator=(const ComText&) = delete;
    // The BSTR belongs to this object. As a temporary argument it lives until the full expression
    // with the call ends, so the pointer must not be stored anywhere.
    operator BSTR() const { return m_text; }

private:
    BSTR m_text;
};

std::string FromBstr(BSTR text)
{
    return text ? std::string(static_cast<LPCSTR>(CString(static_cast<LPCWSTR>(text)))) : std::string();
}

std::string ItemProperty(IGlimmerpostItem* item, const char* name)
{
    // Starts as null, since SysFreeString below runs whether or not the call filled it. A failed
    // call gives an empty text, which the numeric fields in ListPhotosOnce turn into 0.
    BSTR value = nullptr;
    std::string text;
    if (SUCCEEDED(item->GetProperty(ComText(name), &value)))
        text = FromBstr(value);
    SysFreeString(value);
    return text;
}

// Each item of the enumerator that answers the item interface, in order.
void ForEachItem(IEnumUnknown* items, const std::function<void(IGlimmerpostItem*)>& take)
{
    if (!items)
        return;
    items->Reset();
    for (;;) {
        IUnknown* item = nullptr;
        ULONG fetched = 0;
        if (items->Next(1, &item, &fetched) != S_OK || !item)
            break;
        // Two references are held per item, the enumerator's and the query's, and both are
        // released in the loop. `take` gets a borrowed pointer and must not keep it.
        IGlimmerpostItem* record = nullptr;
        if (SUCCEEDED(item->QueryInterface(IID_IGlimmerpostItem, reinterpret_cast<void**>(&record))) && record) {
            take(record);
            record->Release();
        }
        item->Release();
    }
}

// The client counts in whole numbers.
int IntegerPercent(int64_t done, int64_t total)
{
    // The product is made before the division, in 64 bits; the other way round, 1 of 3 would give
    // 0 instead of 33.
    return total == 0 ? 0 : static_cast<int>(done * 100 / total);
}

std::string Text(UINT id, int number = 0)
{
    CString format, text;
    format.LoadString(id);
    text.Format(static_cast<const char*>(format), number);
    return static_cast<LPCSTR>(text);
}

} // namespace

// The event interface the client calls; it lives as long as its layer,
// whatever the client's references say.
class GlimmerpostCommandsCom::ComEventSink final : public IGlimmerpostEvents {
public:
    explicit ComEventSink(GlimmerpostCommandsCom* owner) : m_owner(owner) { }
    HRESULT QueryInterface(REFIID iid, void** object) override
    {
        if (!object)
            return E_POINTER;
        if (iid == IID_IUnknown || iid == IID_IGlimmerpostEvents) {
            *object = static_cast<IGlimmerpostEvents*>(this);
            AddRef();
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    ULONG AddRef() override { return ++m_references; }
    // Reaching 0 deletes nothing, as the layer deletes the sink itself. The count starts at 1 for
    // the layer's own reference.
    ULONG Release() override { return --m_references; }
    HRESULT OnEvent(LONG code, LONG number, LONG kind, BSTR text) override
    {
        m_owner->OnEvent(code, number, kind, FromBstr(text).c_str());
        return S_OK;
    }

private:
    GlimmerpostCommandsCom* m_owner;
    std::atomic<ULONG> m_references { 1 };
};

void GlimmerpostCommandsCom::SetAlbumListLimitForTesting(DWORD milliseconds)
{
    g_albumListLimit = milliseconds ? milliseconds : kAlbumListLimitMs;
}

void GlimmerpostCommandsCom::SetSilentTransferLimitForTesting(DWORD milliseconds)
{
    g_silentTransferLimit = milliseconds ? milliseconds : kSilentTransferLimitMs;
}

void GlimmerpostCommandsCom::SetStoppedTransferLimitForTesting(DWORD milliseconds)
{
    g_stoppedTransferLimit = milliseconds ? milliseconds : kStoppedTransferLimitMs;
}

void GlimmerpostCommandsCom::SetLateAnswerLimitForTesting(DWORD milliseconds)
{
    g_lateAnswerLimit = milliseconds ? milliseconds : kLateAnswerLimitMs;
}

// m_transferEnded resets itself and wakes one waiter per signal; m_watchStop stays set, so the
// watch sees the stop even when it was busy at that moment.
GlimmerpostCommandsCom::GlimmerpostCommandsCom()
    : m_eventSink(new ComEventSink(this))
    , m_transferEnded(CreateEventA(nullptr, FALSE, FALSE, nullptr))
    , m_watchStop(CreateEventA(nullptr, TRUE, FALSE, nullptr))
{
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    void* client = nullptr;
    // If this fails, m_client stays null: requests such as Login then return E_FAIL at once, and
    // no watch thread is started.
    if (SUCCEEDED(CoCreateInstance(CLSID_GlimmerpostClient, nullptr, CLSCTX_INPROC_SERVER, IID_IGlimmerpostClient,
                                   &client)))
        m_client = static_cast<IGlimmerpostClient*>(client);
    if (m_client)
        m_watch = std::thread([this] { WatchTransfers(); });
}

GlimmerpostCommandsCom::~GlimmerpostCommandsCom()
{
    // Signing out comes first, as Logout needs the client and may still have to fail a running
    // transfer. StopEvents is called here as well, for a layer without a session to close.
    if (m_client) {
        int state = 0, detail = 0;
        if (GetStatus(&state, &detail) == 0 && state != 0)
            Logout();
        m_client->StopEvents();
    }
    SetEvent(m_watchStop);
    // The watch thread uses the sink and the stop event, so it has to be gone before the members
    // and handles are.
    if (m_watch.joinable())
        m_watch.join();
    if (m_client) {
        m_client->Release();
        m_client = nullptr;
    }
    CloseWaitWindow(IDOK);
    // Deleted after the client's release, because Advise gave the client this pointer.
    // CoUninitialize comes last, when the layer has let go of its COM client.
    delete m_eventSink;
    CloseHandle(m_transferEnded);
    CloseHandle(m_watchStop);
    CoUninitialize();
}

int GlimmerpostCommandsCom::GetStatus(int* state, int* detail)
{
    if (!m_client)
        return E_FAIL;
    LONG s = 0, d = 0;
    const HRESULT result = m_client->GetStatus(&s, &d);
    // On a failed call the outputs keep their old values, so callers set them to 0 beforehand.
    // Unlike in the VEve layer, the detail is passed on unmapped.
    if (FAILED(result))
        return result;
    if (state)
        *state = s;
    if (detail)
        *detail = d;
    return 0;
}

bool GlimmerpostCommandsCom::StatusIs(int wanted)
{
    int state = 0, detail = 0;
    return GetStatus(&state, &detail) == 0 && state == wanted;
}

void GlimmerpostCommandsCom::OpenRequest()
{
    for (;;) {
        {
            lum::MutexLock hold(m_requestLock);
            // The unsigned difference also holds when the tick count wraps: from 0xFFFFFFF0 to
            // 0x10 it gives 32 ms.
            if (m_owedAnswers == 0 || GetTickCount() - m_owedSince >= g_lateAnswerLimit.load()) {
                // An answer later than the limit is taken for none.
                m_owedAnswers = 0;
                // Opened and reset under the lock that OnEvent answers under, so no old signal is
                // left and no answer can slip in between these steps.
                m_requestOpen = true;
                m_requestAnswered = false;
                ResetEvent(m_doneEvent);
                return;
            }
        }
        DispatchPaint();
        DispatchWaitWindow();
        Sleep(10);
    }
}

void GlimmerpostCommandsCom::CloseRequest(bool sent)
{
    lum::MutexLock hold(m_requestLock);
    // A login cancelled in the wait window has been sent but not answered, so one answer is owed;
    // its later report with code 7 lowers the count again and does not wake the next request. A
    // call the client refused owes nothing.
    if (m_requestOpen && sent && !m_requestAnswered) {
        ++m_owedAnswers;
        m_owedSince = GetTickCount();
    }
    m_requestOpen = false;
}

void GlimmerpostCommandsCom::ForgetRequests()
{
    lum::MutexLock hold(m_requestLock);
    m_owedAnswers = 0;
    m_requestOpen = false;
}

bool GlimmerpostCommandsCom::WaitForSettledSession()
{
    // A client whose status cannot be read is not waited for forever.
    const DWORD start = GetTickCount();
    for (;;) {
        int state = 0, detail = 0;
        // Both a ready session (2) and none (0) count as settled. A failing status call is
        // repeated until the limit, where WaitForReadySession would return at once.
        if (GetStatus(&state, &detail) == 0 && (state == 2 || state == 0))
            return true;
        if (GetTickCount() - start >= g_albumListLimit.load())
            return false;
        DispatchPaint();
        DispatchWaitWindow();
        // The client tells its state only when asked (GetStatus), never by an
        // event: it is asked again after a short pace, the windows served meanwhile.
        Sleep(10);
    }
}

void GlimmerpostCommandsCom::DispatchWaitWindow()
{
    HWND wait = m_wait ? m_wait->GetSafeHwnd() : nullptr;
    if (!wait)
        return;
    MSG msg;
    // The filter takes messages of the wait window and its child controls, so its cancel button
    // works while the owner's input stays queued. IsDialogMessage sees them first for the dialog's
    // keys; what it handled must not be dispatched again.
    while (PeekMessage(&msg, wait, 0, 0, PM_REMOVE)) {
        if (!IsDialogMessage(wait, &msg)) {
            TranslateMessage(&msg);
            DispatchMessage(&msg);
        }
    }
}

void GlimmerpostCommandsCom::ShowEventText()
{
    std::string text;
    {
        // OnEvent leaves the text here and the waiting thread shows it, so the reporting thread
        // does not touch the window. Of several texts between two looks, the last one is shown.
        lum::MutexLock hold(m_textLock);
        if (!m_eventTextPending)
            return;
        m_eventTextPending = false;
        text = m_eventText;
    }
    if (!m_wait)
        return;
    m_wait->SetText(text.c_str());
    if (m_wait->IsCancelPressed())
        Abort();
}

GlimmerpostCommandsCom::Waited GlimmerpostCommandsCom::WaitForDone(const std::function<bool()>& stop,
                                                                   bool stopOnCancel, DWORD limitMs)
{
    const DWORD start = GetTickCount();
    for (;;) {
        const DWORD waited = WaitForSingleObject(m_doneEvent, kSliceMs);
        ShowEventText();
        if (waited != WAIT_TIMEOUT)
            return Waited::Done;
        DispatchPaint();
        DispatchWaitWindow();
        // The order of the tests decides: an answer beats a cancel, a cancel beats the limit, the
        // limit beats `stop`. A limit of 0 means none; it is looked at once per slice, so it can
        // be overrun a little.
        if (stopOnCancel && m_wait && m_wait->IsCancelPressed())
            return Waited::Cancelled;
        if (limitMs && GetTickCount() - start >= limitMs)
            return Waited::TimedOut;
        if (stop && stop())
            return Waited::Stopped;
    }
}

void GlimmerpostCommandsCom::OnEvent(int code, int number, int kind, const char* text)
{
    UINT textId = 0;
    // Codes 11 to 13 carry no text but go on to the part below; unknown codes are dropped before
    // they touch a request or a transfer.
    switch (code) {
    case 0: textId = IDS_ONLINE_WAIT; break;
    case 1: textId = IDS_ONLINE_CONNECTING; break;
    case 2:
    case 3: textId = IDS_ONLINE_SENDING; break;
    case 4:
    case 5: textId = IDS_ONLINE_RECEIVING; break;
    case 6: textId = IDS_ONLINE_TRANSFERRING; break;
    case 7: textId = IDS_ONLINE_FINISHED; break;
    case 8: textId = IDS_ITEM_BATCH_FAILED; break;
    case 9: textId = IDS_ONLINE_NOT_LOGGED_IN; break;
    case 10: textId = IDS_ONLINE_SERVICE_ERROR; break;
    case 11:
    case 12:
    case 13: break;
    default: return;
    }
    if (textId) {
        lum::MutexLock hold(m_textLock);
        m_eventText = Text(textId, number);
        m_eventTextPending = true;
    }

    const bool transferKind = kind == kKindDownload || kind == kKindUpload;
    bool requestDone = false, ending = false, abort = false;
    TransferEnd end;
    TransferProgressProc function = nullptr;
    void* context = nullptr;
    int percent = 0, status = 0;
    {
        lum::MutexLock hold(m_sink.lock);
        // A report of the other kind than the sink's transfer is a late one
        // of a transfer that has ended: it moves nothing. A report without a
        // kind is taken for the transfer running.
        const int sinkKind = m_sink.mode == GlimmerpostEventSink::kUpload ? kKindUpload : kKindDownload;
        bool ours = m_sink.mode != GlimmerpostEventSink::kNone && (!transferKind || kind == sinkKind);
        const DWORD now = GetTickCount();
        if (m_owedEnds > 0 && now - m_owedEndsSince >= g_lateAnswerLimit.load())
            m_owedEnds = 0; // taken for none
        const bool endReport = code == 5 || (transferKind && (code == 8 || code == 9 || code == 10 || code == 13));
        const bool owedKind = !transferKind || kind == m_owedKind;
        // Say one download was given up and a second holds the sink. A code 13 of kind 6 that
        // comes before the second's code 11 belongs to the first: the count goes from 1 to 0 and
        // the second stays untouched. After its code 11, a 13 ends the second.
        if (m_owedEnds > 0 && endReport && owedKind && (!ours || !m_sink.pending)) {
            // The end of a transfer given up before it came: the client reports
            // in order, so it comes before anything of the next transfer's.
            --m_owedEnds;
            ours = false;
        } else if (ours && code == 11) {
            m_owedEnds = 0; // the next transfer has begun: no earlier end follows
        }
        // A report that moves nothing (no bytes) does not keep a stalled
        // transfer alive.
        if (ours && !(code == 12 && number <= 0))
            m_lastReportTick = now;
        switch (code) {
        case 5: // the transfer ended as failed
            if (ours) {
                end = EndTransferLocked(false);
                ending = true;
            }
            break;
        case 7: requestDone = true; break;
        case 8:
        case 9:
        case 10:
            // A failure of a transfer's kind is that transfer's alone; one
            // without a kind ends the request waiting as well.
            requestDone = !transferKind;
            if (ours) {
                end = EndTransferLocked(false);
                ending = true;
            }
            break;
        case 11:
            if (ours) {
                m_sink.pending = true;
                m_sink.done = 0;
                // Code 11 brings the total, code 12 an increment: a total of 2000 and two reports
                // of 500 give 50 percent.
                m_sink.total = number;
            }
            break;
        case 12:
            if (ours) {
                m_sink.done += number;
                if (transferKind) {
                    function = m_sink.function;
                    context = m_sink.context;
                    percent = IntegerPercent(m_sink.done, m_sink.total);
                    status = kind == kKindDownload ? kTransferDownloadProgress : kTransferUploadProgress;
                    abort = true;
                }
            }
            break;
        case 13:
            if (ours && transferKind) {
                end = EndTransferLocked(true);
                ending = true;
            } else if (!transferKind) {
                requestDone = true;
            }
            break;
        default: break;
        }
    }
    // The sink's lock is released by now: the function may call back into the layer, and Abort and
    // FinishTransfer take that lock themselves.
    if (function && function(percent, status, context) != 0 && abort)
        Abort();
    if (ending)
        FinishTransfer(end, static_cast<WPARAM>(atoi(text ? text : "")));
    if (requestDone) {
        lum::MutexLock hold(m_requestLock);
        if (m_owedAnswers > 0) {
            // The late answer of a request that has ended.
            --m_owedAnswers;
        } else if (m_requestOpen && !m_requestAnswered) {
            m_requestAnswered = true;
            SetEvent(m_doneEvent);
        }
    }
}

// Empties the sink and returns what is to be told, so that the telling can happen without the
// lock. Callers that pass the result on check the mode first: with none set, the record would
// still carry the last transfer's number.
GlimmerpostCommandsCom::TransferEnd GlimmerpostCommandsCom::EndTransferLocked(bool succeeded)
{
    m_sink.lock.AssertHeld();
    TransferEnd end;
    switch (m_sink.mode) {
    case GlimmerpostEventSink::kThumbnail:
        (succeeded ? end.ready : end.failed) = m_sink.notify;
        break;
    case GlimmerpostEventSink::kFull:
        end.function = m_sink.function;
        end.context = m_sink.context;
        end.value = succeeded ? 100 : 0;
        end.status = succeeded ? kTransferDownloadDone : kTransferDownloadFailed;
        break;
    case GlimmerpostEventSink::kUpload:
        // An upload that failed, before its start or after, is never
        // reported as sent.
        end.function = m_sink.function;
        end.context = m_sink.context;
        // Success gives one past the index, failure the index itself: index 4 becomes 5 when sent
        // and stays 4 when not.
        end.value = succeeded ? m_sink.uploadIndex + 1 : m_sink.uploadIndex;
        end.status = succeeded ? kTransferUploadDone : kTransferUploadFailed;
        break;
    default: break;
    }
    m_sink.mode = GlimmerpostEventSink::kNone;
    m_sink.notify = nullptr;
    m_sink.function = nullptr;
    m_sink.context = nullptr;
    m_sink.uploadIndex = 0;
    m_sink.pending = false;
    m_stopped = false;
    end.number = m_lastTransfer;
    return end;
}

bool GlimmerpostCommandsCom::GiveUpStalledLocked(TransferEnd* end)
{
    m_sink.lock.AssertHeld();
    if (m_sink.mode == GlimmerpostEventSink::kNone)
        return false;
    const DWORD now = GetTickCount();
    // There are two clocks: the time since the last report that moved something, and the time
    // since this transfer was first aborted. Either limit ends it.
    const bool silent = now - m_lastReportTick >= g_silentTransferLimit.load();
    const bool stopped = m_stopped && now - m_stoppedTick >= g_stoppedTransferLimit.load();
    if (!silent && !stopped)
        return false;
    // Read before EndTransferLocked, which sets the mode to none.
    m_owedKind = m_sink.mode == GlimmerpostEventSink::kUpload ? kKindUpload : kKindDownload;
    *end = EndTransferLocked(false);
    m_lastGivenUp = end->number;
    // The client may still report this end later; OnEvent uses the count to swallow it.
    ++m_owedEnds;
    m_owedEndsSince = now;
    return true;
}

void GlimmerpostCommandsCom::WatchTransfers()
{
    // The wait is both the pace and the way out: a timeout means look again, the stop event ends
    // the thread.
    while (WaitForSingleObject(m_watchStop, kWatchMs) == WAIT_TIMEOUT) {
        TransferEnd end;
        bool givenUp = false;
        {
            lum::MutexLock hold(m_sink.lock);
            givenUp = GiveUpStalledLocked(&end);
        }
        // Told as a failure is: a thumbnail's window hears it failed and the
        // download queue moves on, a waiting caller's function hears 3 or 6.
        if (givenUp)
            FinishTransfer(end, 0);
    }
}

void GlimmerpostCommandsCom::FinishTransfer(const TransferEnd& end, WPARAM item)
{
    // Told before it is marked as ended: WaitForTransferEnd returns once the mark is set, and its
    // caller may then drop the context that the function would still be using.
    Tell(end, item);
    if (!end.number)
        return;
    {
        lum::MutexLock hold(m_sink.lock);
        m_lastEnded = std::max(m_lastEnded, end.number);
    }
    SetEvent(m_transferEnded);
}

void GlimmerpostCommandsCom::Tell(const TransferEnd& end, WPARAM item)
{
    if (end.function)
        end.function(end.value, end.status, end.context);
    if (end.ready) {
        PostMessage(end.ready, WM_ONLINE_ITEM_READY, item, 0);
        if (HWND main = m_mainWindow.load())
            PostMessage(main, WM_ONLINE_ITEM_READY, item, 0);
    }
    if (end.failed) {
        PostMessage(end.failed, WM_ONLINE_ITEM_FAILED, item, 0);
        // Nothing else answers a failed thumbnail: the main window's relay
        // of an item-ready message with no photo moves the queue on.
        if (HWND main = m_mainWindow.load())
            PostMessage(main, WM_ONLINE_ITEM_READY, 0, 0);
    }
}

uint64_t GlimmerpostCommandsCom::TakeSink(int mode, HWND notify, TransferProgressProc function, void* context,
                                          int uploadIndex)
{
    for (;;) {
        uint64_t number = 0;
        {
            // A free sink is not enough: the last transfer must also be marked as ended, or a new
            // one could start while the old one's function still runs.
            lum::MutexLock hold(m_sink.lock);
            // A transfer that stalls is given up by the watch.
            if (m_sink.mode == GlimmerpostEventSink::kNone && m_lastEnded == m_lastTransfer) {
                m_sink.mode = mode;
                m_sink.notify = notify;
                m_sink.function = function;
                m_sink.context = context;
                m_sink.uploadIndex = uploadIndex;
                m_sink.pending = false;
                m_sink.done = m_sink.total = 0;
                // Silence is measured from here, so a transfer for which no report ever comes
                // still reaches the limit.
                m_lastReportTick = GetTickCount();
                number = ++m_lastTransfer;
            }
        }
        if (number)
            return number;
        WaitForSingleObject(m_transferEnded, kSliceMs);
        DispatchPaint();
    }
}

void GlimmerpostCommandsCom::ReleaseSink(uint64_t number)
{
    {
        lum::MutexLock hold(m_sink.lock);
        // The watch or an event may have ended the transfer already, and another may have taken
        // the sink since; then there is nothing to free.
        if (m_lastTransfer != number || m_lastEnded == number)
            return;
        // The record is dropped: the caller returns an error itself, so neither the function nor
        // the window is told.
        EndTransferLocked(false);
        m_lastEnded = number;
    }
    SetEvent(m_transferEnded);
}

bool GlimmerpostCommandsCom::WaitForTransferEnd(uint64_t number)
{
    for (;;) {
        {
            lum::MutexLock hold(m_sink.lock);
            // A later number counts as well, as the mark may have moved past this one. False is
            // kept for a transfer the watch gave up; one the client reported as failed gives true,
            // its function having been told.
            if (m_lastEnded >= number)
                return m_lastGivenUp != number;
        }
        WaitForSingleObject(m_transferEnded, kSliceMs);
        DispatchPaint();
    }
}

int GlimmerpostCommandsCom::Login(const char* url, const char* memberId, const char* password, HWND owner,
                                  AlbumVector* albums)
{
    if (!m_client)
        return E_FAIL;
    IGlimmerpostEvents* events = nullptr;
    if (SUCCEEDED(m_eventSink->QueryInterface(IID_IGlimmerpostEvents, reinterpret_cast<void**>(&events)))) {
        m_client->Advise(events);
        events->Release();
    }
    WaitWindowScope wait(this, owner);
    OpenRequest();
    const HRESULT called = m_client->Login(ComText(url), ComText(memberId), ComText(password),
                                           ComText("Velk.Framewright.6.0"), ComText("1"));
    int state = 0, detail = 0;
    GetStatus(&state, &detail);
    int result = called;
    bool cancelled = false;
    if (SUCCEEDED(called))
        cancelled = WaitForDone(nullptr, true, 0) == Waited::Cancelled;
    CloseRequest(SUCCEEDED(called));
    if (SUCCEEDED(called)) {
        if (!cancelled) {
            GetStatus(&state, &detail);
            if (detail != 0) {
                result = E_FAIL;
            } else if (state == 2) {
                // The null owner leaves the message to Login. A list that timed out makes the
                // login fail; one that ended with a bad detail still gives 0.
                result = ListAlbums(albums, nullptr);
                GetStatus(&state, &detail);
            } else {
                result = 1;
            }
        }
    }
    wait.Close(IDOK);
    if (cancelled)
        return E_FAIL;
    if (result != 0)
        ReportDetail(owner, detail);
    return result;
}

int GlimmerpostCommandsCom::Logout()
{
    if (!m_client)
        return E_FAIL;
    ResetEvent(m_doneEvent);
    // Comes before the bookkeeping below: with the reports stopped, owed answers will not come,
    // and OpenRequest must not wait for them.
    m_client->StopEvents();
    ForgetRequests();
    // No report comes after this: a transfer still running has failed.
    TransferEnd end;
    {
        lum::MutexLock hold(m_sink.lock);
        if (m_sink.mode != GlimmerpostEventSink::kNone)
            end = EndTransferLocked(false);
    }
    FinishTransfer(end, 0);
    const HRESULT called = m_client->Logout();
    int state = 0, detail = 0;
    GetStatus(&state, &detail);
    if (FAILED(called))
        return called;
    // The events were stopped: the status answering is the end of it.
    WaitForDone([this] {
        int s = 0, d = 0;
        return GetStatus(&s, &d) == 0;
    }, false, 0);
    GetStatus(&state, &detail);
    return detail != 0 ? E_FAIL : 0;
}

int GlimmerpostCommandsCom::Abort()
{
    if (!m_client)
        return 0;
    {
        // The transfer running has its limit from here on: a client that
        // never reports its end does not hold its caller for ever.
        lum::MutexLock hold(m_sink.lock);
        // The first abort starts the clock. ShowEventText can call Abort again for each new text,
        // which would otherwise keep pushing the limit away.
        if (m_sink.mode != GlimmerpostEventSink::kNone && !m_stopped) {
            m_stopped = true;
            m_stoppedTick = GetTickCount();
        }
    }
    return m_client->Abort();
}

// The COM client offers no deletion of albums.
int GlimmerpostCommandsCom::DeleteAlbum(const char*, HWND)
{
    return E_NOTIMPL;
}

int GlimmerpostCommandsCom::ListAlbums(AlbumVector* albums, HWND owner)
{
    if (!m_client)
        return E_FAIL;
    WaitWindowScope wait(this, owner);
    WaitForSettledSession();
    OpenRequest();
    const HRESULT requested = m_client->RequestAlbumList();
    int state = 0, detail = 0;
    // The wait ends on the client's report or when the status shows 2, whichever is seen first; in
    // the second case CloseRequest notes the answer as owed.
    const bool timedOut = SUCCEEDED(requested) && WaitForDone([this] { return StatusIs(2); }, false,
                                                              g_albumListLimit.load()) == Waited::TimedOut;
    // A list the client has not answered within the limit is given up for
    // good: no answer is waited for by the next request.
    CloseRequest(SUCCEEDED(requested) && !timedOut);
    if (timedOut) {
        wait.Close(IDOK);
        if (owner)
            ShowMessage(owner, IDS_ONLINE_ALBUMS_TIMEOUT, 0);
        return E_FAIL;
    }
    bool ok = SUCCEEDED(requested) && GetStatus(&state, &detail) == 0;
    if (ok) {
        // A fixed album "0" goes in first, then the client's albums, then the invitation albums.
        if (albums)
            albums->push_back(std::make_unique<GlimmerpostAlbum>(this, "0", "inbox", false));
        WaitForSettledSession();
        IEnumUnknown* items = nullptr;
        m_client->GetAlbumEnumerator(&items);
        ok = GetStatus(&state, &detail) == 0 && detail == 0;
        ForEachItem(items, [&](IGlimmerpostItem* item) {
            if (albums)
                albums->push_back(
                    std::make_unique<GlimmerpostAlbum>(this, ItemProperty(item, "ID"), ItemProperty(item, "NAME"), false));
        });
        if (items)
            items->Release();
        if (albums)
            AppendInvitationAlbums(this, *albums);
    }
    wait.Close(IDOK);
    if (!ok)
        ReportDetail(owner, detail);
    return 0;
}

int GlimmerpostCommandsCom::ListPhotosOnce(const char* albumId, PhotoVector* photos, int* detail)
{
    int state = 0;
    WaitForSettledSession();
    OpenRequest();
    const ComText album(albumId);
    if (FAILED(m_client->RequestPhotoList(album))) {
        CloseRequest(false);
        GetStatus(&state, detail);
        return 1;
    }
    WaitForDone([this] { return StatusIs(2); }, false, 0);
    CloseRequest(true);
    GetStatus(&state, detail);
    WaitForSettledSession();
    IEnumUnknown* items = nullptr;
    m_client->GetPhotoEnumerator(album, &items);
    // The status has to be readable and the detail 0. Otherwise 1 is returned although photos may
    // have been added, which ListPhotosRetrying clears before another attempt.
    const bool ok = GetStatus(&state, detail) == 0 && *detail == 0;
    ForEachItem(items, [&](IGlimmerpostItem* item) {
        GPImageProp props;
        props.id = ItemProperty(item, "ID");
        props.fileSize = atoll(ItemProperty(item, "FILESIZE").c_str());
        props.width = atoi(ItemProperty(item, "IMAGE_WIDTH").c_str());
        props.height = atoi(ItemProperty(item, "IMAGE_HEIGHT").c_str());
        props.caption = ItemProperty(item, "CAPTION");
        props.urlScreen = ItemProperty(item, "URL_SCREEN");
        props.urlThumb = ItemProperty(item, "URL_THUMB");
        props.urlFull = ItemProperty(item, "URL_FULL");
        if (auto photo = MakePhotoRecord(this, props))
            photos->push_back(std::move(photo));
    });
    if (items)
        items->Release();
    return ok ? 0 : 1;
}

int GlimmerpostCommandsCom::ListPhotos(const char* albumId, HWND owner, PhotoVector* photos)
{
    if (!m_client || !photos)
        return E_FAIL;
    // ListPhotosOnce has no failed-status flag to set, so a failure is judged by its detail: 14000
    // is tried again, another value ends the request.
    return ListPhotosRetrying(owner, photos, [&](int* detail, bool*) { return ListPhotosOnce(albumId, photos, detail); });
}

int GlimmerpostCommandsCom::CreateAlbum(const char* name, const char* secondName, HWND owner)
{
    if (!m_client)
        return E_FAIL;
    WaitForReadySession();
    WaitWindowScope wait(this, owner);
    OpenRequest();
    const HRESULT called = m_client->CreateAlbum(ComText(name), ComText(secondName));
    int state = 0, detail = 0;
    GetStatus(&state, &detail);
    int result = called;
    if (SUCCEEDED(called)) {
        // There is no stop function here: a state of 2 would not tell whether the album has been
        // made, so the client's report is waited for.
        WaitForDone(nullptr, false, 0);
        CloseRequest(true);
        GetStatus(&state, &detail);
        result = detail != 0 ? E_FAIL : 0;
    } else {
        CloseRequest(false);
    }
    wait.Close(IDOK);
    if (result != 0)
        ReportDetail(owner, detail);
    return result;
}

int GlimmerpostCommandsCom::GetThumbnail(GlimmerpostPhoto* photo, const char* path, HWND notify)
{
    if (!m_client || !photo)
        return E_FAIL;
    // The sink is taken before the session is waited for, so two fetches cannot both pass that
    // wait and start together. The ways out without a download free it, or the next TakeSink would
    // be held up until the watch stepped in.
    const uint64_t transfer = TakeSink(GlimmerpostEventSink::kThumbnail, notify, nullptr, nullptr, 0);
    if (WaitForReadySession() != 0) {
        ReleaseSink(transfer);
        return E_FAIL;
    }
    m_mainWindow.store(MainWindow());
    const HRESULT called = m_client->Download(ComText(photo->GetIDString()), 0, ComText(path));
    if (FAILED(called))
        ReleaseSink(transfer);
    // Success means the download has started. The sink stays taken until the client reports the
    // end or the watch gives up, and the next TakeSink waits for that.
    return called;
}

int GlimmerpostCommandsCom::GetFullImage(GlimmerpostPhoto* photo, const char* path, TransferProgressProc progress,
                                         void* context)
{
    if (!m_client || !photo)
        return E_FAIL;
    const uint64_t transfer = TakeSink(GlimmerpostEventSink::kFull, nullptr, progress, context, 0);
    WaitForReadySession();
    const HRESULT called = m_client->Download(ComText(photo->GetIDString()), 2, ComText(path));
    bool givenUp = false;
    if (SUCCEEDED(called))
        givenUp = !WaitForTransferEnd(transfer);
    else
        ReleaseSink(transfer);
    // Its function has heard that it failed.
    if (givenUp)
        return E_FAIL;
    int state = 0, detail = 0;
    GetStatus(&state, &detail);
    if (detail != 0) {
        if (progress)
            progress(100, kTransferDownloadDone, context);
        return E_FAIL;
    }
    // A download the client refused did not happen.
    return FAILED(called) ? called : 0;
}

int GlimmerpostCommandsCom::UploadPhoto(const char* albumId, const char* path, const char* title, int index,
                                        TransferProgressProc progress, int* statusOut, void* context)
{
    if (!m_client)
        return E_FAIL;
    const uint64_t transfer = TakeSink(GlimmerpostEventSink::kUpload, nullptr, progress, context, index);
    if (WaitForReadySession() != 0) {
        ReleaseSink(transfer);
        return E_FAIL;
    }
    const HRESULT called = m_client->Upload(ComText(albumId), ComText(path), ComText(title), 0);
    if (SUCCEEDED(called)) {
        // Given up: its function has heard that it failed.
        if (!WaitForTransferEnd(transfer))
            return E_FAIL;
    } else {
        ReleaseSink(transfer);
        if (statusOut) {
            int state = 0;
            GetStatus(&state, statusOut);
        }
    }
    // An upload the client accepted but later reported as failed still returns the call's success
    // code; callers learn of the failure from the progress function, which hears
    // kTransferUploadFailed.
    return called;
}
