/*
 * Sends photo-album commands to an XGPCore and turns its reports into blocking calls with a
 * timeout, offered as sync and async entry points. An entry point builds a GPCallPackage; its
 * worker thread attaches the core and the package to a fresh VLGPCmdSet, fills in the inputs, runs
 * the command and hands the result to the completion callback. Inside the set, Issue waits on a
 * Pending that OnReport signals. Set and package own each other while attached, so an operation
 * has to end with Detach, and a set accepts only one attach.
 */
#include "online/VLGPCmdSet.h"

#include "kernel.h"
#include "user.h"

#include <cstdio>
#include <system_error>
#include <thread>

namespace {

// The real length of one wait in WaitForCompletion, shared by all sets of the process. It is
// atomic because worker threads read it while another thread may store a new value. WaitPumping
// does not use it.
std::atomic<DWORD> g_sliceLength { VLGPCmdSet::kSliceMs };

// Milliseconds of silence allowed, not total running time: a report puts the count back to zero,
// so a long upload may run far past kTimeoutNormal as long as reports keep coming.
constexpr int kTimeoutLong = 90000;
constexpr int kTimeoutShort = 30000;
constexpr int kTimeoutNormal = 60000;

void DispatchWaiting(UINT first, UINT last)
{
    MSG msg;
    while (PeekMessage(&msg, nullptr, first, last, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessage(&msg);
    }
}

} // namespace

// One command in flight and its wait: the core's reports restart its clock;
// once the waiter gave up (closed), late reports change nothing.
struct VLGPCmdSet::Pending {
    // The event resets itself when a wait takes it, and it remembers a signal given before the
    // wait starts. A final report that arrives while Execute is still running is therefore not
    // lost.
    explicit Pending(int number) : number(number), event(CreateEventA(nullptr, FALSE, FALSE, nullptr)) { }
    // Runs when the last shared owner lets go. The command's callback holds a pointer of its own,
    // so a late report cannot signal a handle that is already closed.
    ~Pending() { CloseHandle(event); }
    const int number;
    HANDLE event;
    lum::Mutex lock;
    bool result GUARDED_BY(lock) { false };
    // Silence counted since the last report, in steps of kSliceMs; the wait gives up when it
    // reaches timeout.
    int elapsed GUARDED_BY(lock) { 0 };
    int timeout GUARDED_BY(lock) { 0 };
    bool closed GUARDED_BY(lock) { false };
    // Copies the answer from the command into the set. It captures the set as a plain pointer, so
    // it runs only under the lock while closed is false, and Issue clears it before returning.
    std::function<void(GPCommand&)> take GUARDED_BY(lock);

    // The result is written before the event is signalled, and the waiter takes the same lock to
    // read it, so it sees the new value even if it wakes at once.
    void Complete(bool ok) REQUIRES(lock)
    {
        result = ok;
        SetEvent(event);
        if (!ok) {
            // A failure lets a following report come in before the wait ends.
            elapsed = 0;
            timeout = 250;
        }
    }
};

VLGPCmdSet::VLGPCmdSet() = default;
VLGPCmdSet::~VLGPCmdSet() = default;

// Zero brings back kSliceMs. Shorter slices make a timeout run out sooner without changing its
// figure, because WaitForCompletion still counts kSliceMs for each slice.
void VLGPCmdSet::SetSliceLengthForTesting(DWORD milliseconds)
{
    g_sliceLength.store(milliseconds ? milliseconds : kSliceMs);
}

// The first attach wins. Detach clears m_core but not the flag, so a set that has served one
// operation refuses a second one.
bool VLGPCmdSet::AttachCore(XGPCore* core)
{
    lum::MutexLock hold(m_lock);
    if (!core || m_coreAttached)
        return false;
    m_core = core;
    m_coreAttached = true;
    return true;
}

// From here on the set owns the package while the package owns the set. Detach breaks this circle;
// without it neither would be freed.
bool VLGPCmdSet::AttachContext(std::shared_ptr<GPCallPackage> context)
{
    lum::MutexLock hold(m_lock);
    if (!context || m_contextAttached)
        return false;
    m_context = std::move(context);
    m_contextAttached = true;
    return true;
}

// Afterwards Issue answers false at once and the callbacks are no longer reached through the set.
// A command already under way keeps the core pointer it copied. Calling this twice does no harm,
// and an async operation does so.
void VLGPCmdSet::Detach()
{
    lum::MutexLock hold(m_lock);
    m_core = nullptr;
    m_context.reset();
}

// Month and day get no leading zero: 7 March 2024 gives 2024/3/7. The three values have 16 bits
// each, so the longest text is 17 characters plus the end mark, which fits the 32 bytes.
std::string VLGPCmdSet::TodayText()
{
    SYSTEMTIME now {};
    GetLocalTime(&now);
    char text[32];
    snprintf(text, sizeof text, "%d/%d/%d", now.wYear, now.wMonth, now.wDay);
    return text;
}

// Copies the context under m_lock and calls out after releasing it, so the callback may use
// SetTimeout, RestartClock or Abort, which take m_lock themselves. The copy also keeps the package
// alive if Detach runs in the meantime.
void VLGPCmdSet::NotifyProgress(int number, int condition, const GPTransferProgress* data)
{
    std::shared_ptr<GPCallPackage> context;
    {
        lum::MutexLock hold(m_lock);
        context = m_context;
    }
    if (context && context->progress)
        context->progress(number, condition, data);
}

// Gives the command now waiting a new limit, counted from this moment; false when none is waiting.
// The two locks are taken one after the other and not nested, so they need no fixed order.
bool VLGPCmdSet::SetTimeout(int milliseconds)
{
    std::shared_ptr<Pending> pending;
    {
        lum::MutexLock hold(m_lock);
        pending = m_current;
    }
    if (!pending)
        return false;
    lum::MutexLock hold(pending->lock);
    pending->elapsed = 0;
    pending->timeout = milliseconds;
    return true;
}

// Drops the silence counted so far but keeps the limit, where SetTimeout replaces both. With 50000
// of 60000 ms gone, the command gets the full 60000 again.
bool VLGPCmdSet::RestartClock()
{
    std::shared_ptr<Pending> pending;
    {
        lum::MutexLock hold(m_lock);
        pending = m_current;
    }
    if (!pending)
        return false;
    lum::MutexLock hold(pending->lock);
    pending->elapsed = 0;
    return true;
}

// Does nothing once the set is detached, which is why StandardProcedure calls it before Detach.
// The result is a borrowed pointer, so a callback has to copy what it wants to keep.
void VLGPCmdSet::NotifyCompletion(bool success, const void* result)
{
    std::shared_ptr<GPCallPackage> context;
    {
        lum::MutexLock hold(m_lock);
        context = m_context;
    }
    if (context && context->completion)
        context->completion(success, result);
}

// Takes one report from the core: it restarts the clock, passes the report to the progress
// callback and, on a final condition, stores the answer and wakes the waiter in Issue. The pending
// lock is held for all of this except the progress call.
void VLGPCmdSet::OnReport(const std::weak_ptr<VLGPCmdSet>& weak, const std::shared_ptr<Pending>& pending,
                          GPCommand& command, int condition, bool cancelled)
{
    lum::MutexLock hold(pending->lock);
    if (pending->closed)
        return;
    // A cancelled command ends as a failure without a progress call, whatever its condition says.
    if (cancelled) {
        pending->Complete(false);
        return;
    }
    pending->elapsed = 0;
    // The command refers to the set only weakly and so does not keep it alive. The pointer gained
    // here holds the set until this report is dealt with.
    auto set = weak.lock();
    if (!set)
        return;
    int reported = condition;
    // Only the progress callback sees a failed status command as done. The checks further down use
    // the unchanged condition, so the wait still ends with false.
    if (command.type == kGPCmdStatus && (condition == kGPFailed || condition == kGPError))
        reported = kGPDone;
    const bool transfer = command.type == kGPCmdUpload || command.type == kGPCmdDownload;
    // The progress callback may issue a command of its own (an abort):
    // the pending lock is not held while it runs.
    hold.Unlock();
    set->NotifyProgress(pending->number, reported, transfer ? &command.progress : nullptr);
    hold.Lock();
    // The waiter may have timed out while the lock was open for the callback. Issue has then
    // closed the wait, and take must no longer write into the set.
    if (pending->closed)
        return;
    if (condition == kGPDone) {
        // take runs before Complete and under the same lock, so the set's fields are filled by the
        // time Issue returns true.
        if (pending->take)
            pending->take(command);
        pending->Complete(true);
    } else if (condition == kGPFailed || condition == kGPError) {
        pending->Complete(false);
    }
}

// Waits in slices instead of once for the full time, because reports and SetTimeout change elapsed
// and timeout during the wait. Only a signalled success gives true; a timeout or a failed wait
// gives false.
bool VLGPCmdSet::WaitForCompletion(Pending& pending)
{
    {
        lum::MutexLock hold(pending.lock);
        // A limit of zero means no wait at all, even though the core has accepted the command.
        if (pending.timeout == 0)
            return false;
    }
    for (;;) {
        const DWORD wait = WaitForSingleObject(pending.event, g_sliceLength.load());
        if (wait == WAIT_OBJECT_0) {
            lum::MutexLock hold(pending.lock);
            return pending.result;
        }
        if (wait != WAIT_TIMEOUT)
            return false;
        lum::MutexLock hold(pending.lock);
        // Adds the nominal slice, not measured time. With kTimeoutShort the wait ends after 30000
        // / kSliceMs silent slices, rounded up; a report in between sets elapsed to 0 and the
        // count starts again.
        pending.elapsed += kSliceMs;
        if (pending.elapsed >= pending.timeout)
            return false;
    }
}

// Runs one command from start to end and blocks the calling thread until it is done, refused or
// timed out. fill writes the inputs before the core gets the command; take reads the answer only
// after kGPDone. Without an attached core it answers false and leaves m_lastResult as it was.
bool VLGPCmdSet::Issue(int number, uint32_t type, int timeoutMs, const std::function<void(GPCommand&)>& fill,
                       const std::function<void(GPCommand&)>& take)
{
    XGPCore* core;
    {
        lum::MutexLock hold(m_lock);
        // Copied so that Execute can run without m_lock: a report made during that call needs the
        // same lock in NotifyProgress.
        core = m_core;
    }
    if (!core)
        return false;
    auto command = std::make_shared<GPCommand>(type);
    if (fill)
        fill(*command);
    auto pending = std::make_shared<Pending>(number);
    {
        lum::MutexLock hold(pending->lock);
        pending->timeout = timeoutMs;
        pending->take = take;
    }
    // The set has to be owned by a shared_ptr. Otherwise weak is empty, and OnReport returns
    // before it can store an answer or wake the waiter with success.
    std::weak_ptr<VLGPCmdSet> weak = weak_from_this();
    command->SetCallback([weak, pending](GPCommand& cmd, int condition, bool cancelled) {
        OnReport(weak, pending, cmd, condition, cancelled);
    });
    bool accepted = false;
    try {
        accepted = core->Execute(command);
    } catch (...) {
        // An exception from the core counts as a refusal, so the clean-up below still runs and the
        // caller gets false.
        accepted = false;
    }
    bool ok = false;
    if (accepted) {
        {
            lum::MutexLock hold(m_lock);
            // Makes this wait reachable for SetTimeout and RestartClock. It is done only for an
            // accepted command and undone as soon as the wait is over.
            m_current = pending;
        }
        ok = WaitForCompletion(*pending);
        lum::MutexLock hold(m_lock);
        m_current.reset();
    }
    {
        lum::MutexLock hold(pending->lock);
        // Taking the lock lets a report that is just storing its answer finish, and the flag turns
        // later ones away. Issue may return only after this, because its caller is then free to
        // release the set that take points into.
        pending->closed = true;
        pending->take = nullptr;
    }
    command->SetCallback(nullptr);
    m_lastResult.store(ok);
    return ok;
}

// An empty appName or appVersion is replaced by a fixed text, while member id and password go out
// as they are. loginFlag changes only when the core reports done; a failed login leaves it alone.
bool VLGPCmdSet::OpenSession()
{
    return Issue(
        kGPNumOpenSession, kGPCmdOpenSession, kTimeoutLong,
        [this](GPCommand& c) {
            c.texts = { memberId, password, appName.empty() ? "Vorlune" : appName,
                        appVersion.empty() ? "2.0" : appVersion };
        },
        [this](GPCommand&) { loginFlag = true; });
}

bool VLGPCmdSet::CloseSession()
{
    return Issue(kGPNumCloseSession, kGPCmdCloseSession, kTimeoutShort, nullptr,
                 [this](GPCommand&) { logoutFlag = true; });
}

// An ordinary command with a Pending of its own, so it can run while another command of the same
// set is still waiting. Its success tells that the abort was answered, not that the other command
// has already ended.
bool VLGPCmdSet::Abort()
{
    return Issue(kGPNumAbort, kGPCmdAbort, kTimeoutShort, nullptr, [this](GPCommand&) { abortFlag = true; });
}

bool VLGPCmdSet::GetAccountInfo()
{
    return Issue(kGPNumAccountInfo, kGPCmdAccountInfo, kTimeoutNormal, nullptr, [this](GPCommand& c) {
        account = c.account;
        // Has to follow the copy of the whole account, which would overwrite it. A first value
        // with all bits set is passed on unchanged; otherwise the second is taken off: 1000 and
        // 300 give 700 available and 300 used.
        account.available = c.accountFirst == ~0ull ? ~0ull : c.accountFirst - c.accountSecond;
        account.used = c.accountSecond;
    });
}

bool VLGPCmdSet::GetStatus()
{
    return Issue(kGPNumStatus, kGPCmdStatus, kTimeoutNormal, nullptr, [this](GPCommand& c) { status = c.status; });
}

// Sends five texts. An empty name becomes today's date, an empty third text a fixed name and an
// empty fourth a single blank; the second goes out as given and the fifth is constant.
bool VLGPCmdSet::CreateAlbum()
{
    return Issue(
        kGPNumCreateAlbum, kGPCmdCreateAlbum, kTimeoutNormal,
        [this](GPCommand& c) {
            c.texts = { createTexts[0].empty() ? TodayText() : createTexts[0], createTexts[1],
                        createTexts[2].empty() ? "Framewright Studio" : createTexts[2],
                        createTexts[3].empty() ? " " : createTexts[3], "1" };
        },
        [this](GPCommand& c) {
            createdDir = c.dir;
            // Tells whether the answer held an album at all. ShareProcedure looks at it before it
            // uses the id in createdDir.
            hasCreatedDir = c.hasDir;
        });
}

bool VLGPCmdSet::DeleteAlbum()
{
    return Issue(
        kGPNumDeleteAlbum, kGPCmdDeleteAlbum, kTimeoutNormal,
        [this](GPCommand& c) { c.texts = { deleteAlbumId, deleteSecond }; },
        [this](GPCommand& c) { deleteResult = c.deleteResult; });
}

bool VLGPCmdSet::ListAlbums()
{
    return Issue(
        kGPNumListAlbums, kGPCmdListAlbums, kTimeoutNormal,
        [this](GPCommand& c) { c.texts = { listAlbumId, listSecond }; },
        [this](GPCommand& c) { albums = c.dirs; });
}

// Serves both ways of asking: by album with empty lists, or by entries with empty texts. Pairs are
// built up to the end of the shorter list, so 3 and 2 items give 2 entries.
bool VLGPCmdSet::ListPhotos()
{
    return Issue(
        kGPNumListPhotos, kGPCmdListPhotos, kTimeoutNormal,
        [this](GPCommand& c) {
            c.texts = { photoAlbumId, photoSecond };
            for (size_t i = 0; i < photoList1.size() && i < photoList2.size(); ++i) {
                GPImageProp entry;
                entry.id = photoList1[i];
                entry.second = photoList2[i];
                c.entries.push_back(entry);
            }
        },
        [this](GPCommand& c) { photos = c.images; });
}

// The files alone decide the number of entries. A missing title or second text is sent empty, so 3
// files with 1 title still make 3 entries, and surplus titles are ignored.
bool VLGPCmdSet::Upload()
{
    return Issue(
        kGPNumUpload, kGPCmdUpload, kTimeoutNormal,
        [this](GPCommand& c) {
            c.texts = { uploadAlbumId, uploadSecond };
            for (size_t i = 0; i < uploadFiles.size(); ++i) {
                GPImageProp entry;
                entry.localPath = uploadFiles[i];
                entry.title = i < uploadTitles.size() ? uploadTitles[i] : std::string();
                entry.second = i < uploadSecondList.size() ? uploadSecondList[i] : std::string();
                entry.marked = true;
                c.entries.push_back(entry);
            }
        },
        [this](GPCommand& c) { uploaded = c.images; });
}

// An entry needs both a source and a path, so 4 sources with 3 paths give 3 entries. The caller's
// ids are not sent; DownloadPackage puts them into the results afterwards.
bool VLGPCmdSet::Download()
{
    return Issue(
        kGPNumDownload, kGPCmdDownload, kTimeoutNormal,
        [this](GPCommand& c) {
            c.texts.clear();
            for (size_t i = 0; i < downloadUrls.size() && i < downloadPaths.size(); ++i) {
                GPImageProp entry;
                entry.sourceUrl = downloadUrls[i];
                entry.localPath = downloadPaths[i];
                entry.marked = true;
                c.entries.push_back(entry);
            }
        },
        [this](GPCommand& c) { downloaded = c.images; });
}

bool VLGPCmdSet::GetOneTimeBackUrl()
{
    return Issue(
        kGPNumOneTimeUrl, kGPCmdOneTimeUrl, kTimeoutNormal,
        [this](GPCommand& c) {
            c.site = std::to_string(site);
            // A single urlId takes precedence over the list. ShareProcedure sets urlId, while
            // OneTimeBackUrlPackage fills urlIds.
            if (!urlId.empty())
                c.ids = { urlId };
            else
                c.ids = urlIds;
        },
        [this](GPCommand& c) { oneTimeUrl = c.url; });
}

// --- operations -----------------------------------------------------------

namespace {

using Package = std::shared_ptr<GPCallPackage>;

// The worker's path for a package with a single command: attach, fill, run, report, detach. The
// return value becomes the package's exit code, 0 for success.
DWORD StandardProcedure(const Package& package)
{
    GPCallPackage& context = *package;
    auto set = context.set;
    bool attached = set && set->AttachCore(context.core);
    if (attached)
        attached = set->AttachContext(package);
    if (context.fill && set)
        context.fill(*set);
    if (!attached) {
        if (set)
            set->Detach();
        // Calls the package's own callback directly, because NotifyCompletion finds no context in
        // a detached set.
        if (context.completion)
            context.completion(false, nullptr);
        context.result = false;
        context.done = true;
        return context.attachFailedCode;
    }
    const bool ok = context.run(*set);
    const void* result = context.result_of ? context.result_of(*set) : nullptr;
    // The pointer leads into the set, so the callback runs before the set is let go. After a
    // failure it still gets that pointer, unless nullResultOnFailure asks for null.
    set->NotifyCompletion(ok, ok || !context.nullResultOnFailure ? result : nullptr);
    set->Detach();
    context.result = ok && set->LastResult();
    context.done = true;
    return ok ? 0 : context.commandFailedCode;
}

// A package with a procedure of its own, such as sharing, bypasses StandardProcedure and with it
// the fill, run and result_of steps.
void RunOperation(const Package& context)
{
    const DWORD code = context->procedure ? context->procedure(context) : StandardProcedure(context);
    context->exitCode = code;
    // Nobody reads the set through an async package afterwards, so it is given up here. A sync
    // package keeps it, because RunSyncInto and RunSyncFlag read the results from it once the
    // thread has ended.
    if (!context->synchronous) {
        if (context->set)
            context->set->Detach();
        context->set.reset();
    }
}

// Waits for the operation while the caller's windows stay painted and private
// and registered messages get through; input stays queued.
void WaitPumping(HANDLE done)
{
    // Messages are handled only when a slice ends without the signal. WM_USER to 0x7FFF are
    // private messages and 0xC000 to 0xFFFF registered ones. Keys, mouse and timers lie below
    // WM_USER and so stay queued, as does the range from 0x8000 to 0xBFFF.
    while (WaitForSingleObject(done, VLGPCmdSet::kSliceMs) == WAIT_TIMEOUT) {
        DispatchWaiting(WM_PAINT, WM_PAINT);
        DispatchWaiting(WM_USER, 0x7FFF);
        DispatchWaiting(0xC000, 0xFFFF);
    }
}

// Makes a new set for each package, since a used one would refuse the attach. Builders add run,
// fill and result_of, or a procedure, before the package is started.
Package MakePackage(XGPCore* core, bool synchronous, GPCompletionCallback completion, GPProgressCallback progress)
{
    auto context = std::make_shared<GPCallPackage>();
    context->callerThread = GetCurrentThreadId();
    context->core = core;
    context->set = std::make_shared<VLGPCmdSet>();
    context->synchronous = synchronous;
    context->completion = std::move(completion);
    context->progress = std::move(progress);
    return context;
}

// Runs the package on a thread of its own and waits for the thread's very
// end, so that nothing of it outlives the call; answers the result flag, the
// set stays readable in the package afterwards.
BOOL RunSync(const Package& context)
{
    HANDLE done = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    if (!done)
        return FALSE;
    std::thread worker;
    try {
        worker = std::thread([context, done] {
            RunOperation(context);
            SetEvent(done);
        });
    } catch (const std::system_error&) { // no thread to be had
        // The completion callback is not called on this path; the caller learns of it from FALSE
        // alone.
        CloseHandle(done);
        return FALSE;
    }
    WaitPumping(done);
    // The signal is given from inside the thread, shortly before its end. join waits for the rest,
    // so that the handle can be closed and the package read while no worker uses them.
    worker.join();
    CloseHandle(done);
    return context->result.load() ? TRUE : FALSE;
}

// TRUE means only that the thread has started; the outcome arrives through the completion
// callback, on that thread. The lambda's copy of the pointer keeps the package alive after the
// caller has returned.
BOOL RunAsync(const Package& context)
{
    try {
        std::thread([context] { RunOperation(context); }).detach();
    } catch (const std::system_error&) { // no thread to be had
        return FALSE;
    }
    return TRUE;
}

void Codes(GPCallPackage& p, DWORD attachFailed, DWORD failed)
{
    p.attachFailedCode = attachFailed;
    p.commandFailedCode = failed;
}

// A package that runs one command of the set; `attachFailed` and `failed`
// are its thread's exit codes for the two failures.
Package CommandPackage(XGPCore* core, bool synchronous, GPCompletionCallback completion, GPProgressCallback progress,
                       DWORD attachFailed, DWORD failed, bool (VLGPCmdSet::*command)())
{
    auto p = MakePackage(core, synchronous, std::move(completion), std::move(progress));
    Codes(*p, attachFailed, failed);
    // Binds the command but no set; the procedure passes in the package's own set when it runs.
    p->run = [command](VLGPCmdSet& s) { return (s.*command)(); };
    return p;
}

// The completion callback receives the set's `result`.
template <class Result>
void HandOver(GPCallPackage& p, Result VLGPCmdSet::*result)
{
    // The address is taken when the command has ended, not now. It points into the set and is not
    // a copy.
    p.result_of = [result](VLGPCmdSet& s) -> const void* { return &(s.*result); };
}

// Runs the package, handing the set's `result` to the completion callback,
// and copies it to `out` when the command succeeded.
template <class Result>
BOOL RunSyncInto(const Package& p, Result VLGPCmdSet::*result, Result* out)
{
    HandOver(*p, result);
    const BOOL ok = RunSync(p);
    // The worker has been joined, so the set is read without a lock. A failure leaves out
    // untouched, whereas RunSyncFlag writes 0 in that case.
    if (ok && out)
        *out = (*p->set).*result;
    return ok;
}

// Runs the package; `out` is 1 when the command succeeded and set its `flag`.
template <class Flag>
BOOL RunSyncFlag(const Package& p, Flag VLGPCmdSet::*flag, BYTE* out)
{
    const BOOL ok = RunSync(p);
    if (out)
        *out = ok && (*p->set).*flag ? 1 : 0;
    return ok;
}

// Fills an album command's id and second text.
void FillAlbum(GPCallPackage& p, std::string VLGPCmdSet::*idField, std::string VLGPCmdSet::*secondField,
               const char* albumId, const char* second)
{
    // The texts are copied now because the lambda runs on the worker thread, when the caller's
    // buffers may be gone. Null becomes an empty text.
    std::string id = albumId ? albumId : "", two = second ? second : "";
    p.fill = [=](VLGPCmdSet& s) {
        s.*idField = id;
        s.*secondField = two;
    };
}

Package OpenSessionPackage(XGPCore* core, bool synchronous, const char* memberId, const char* password,
                           GPCompletionCallback completion, GPProgressCallback progress)
{
    auto p = CommandPackage(core, synchronous, std::move(completion), std::move(progress), 128, 129,
                            &VLGPCmdSet::OpenSession);
    std::string id = memberId ? memberId : "", pw = password ? password : "";
    p->fill = [id, pw](VLGPCmdSet& s) {
        s.memberId = id;
        s.password = pw;
    };
    return p;
}

} // namespace

BOOL GPHasSystem()
{
    XGPCore* core = XGPCore::Instance(nullptr);
    return core && core->HasSystem() ? TRUE : FALSE;
}

BOOL GPOpenSessionSync(XGPCore* core, const char* memberId, const char* password, BYTE* loginFlag,
                       GPCompletionCallback completion, GPProgressCallback progress)
{
    if (!core)
        return FALSE;
    auto p = OpenSessionPackage(core, true, memberId, password, std::move(completion), std::move(progress));
    // Gives the completion callback a pointer to the flag. The async variant hands nothing over,
    // so its callback gets a null result.
    HandOver(*p, &VLGPCmdSet::loginFlag);
    return RunSyncFlag(p, &VLGPCmdSet::loginFlag, loginFlag);
}

BOOL GPOpenSessionAsync(XGPCore* core, const char* memberId, const char* password, GPCompletionCallback completion,
                        GPProgressCallback progress)
{
    if (!core)
        return FALSE;
    return RunAsync(OpenSessionPackage(core, false, memberId, password, std::move(completion), std::move(progress)));
}

namespace {

Package CloseSessionPackage(XGPCore* core, bool synchronous, GPCompletionCallback completion,
                            GPProgressCallback progress)
{
    auto p = CommandPackage(core, synchronous, std::move(completion), std::move(progress), 136, 137,
                            &VLGPCmdSet::CloseSession);
    HandOver(*p, &VLGPCmdSet::logoutFlag);
    return p;
}

Package AbortPackage(XGPCore* core, bool synchronous, GPCompletionCallback completion, GPProgressCallback progress)
{
    auto p = CommandPackage(core, synchronous, std::move(completion), std::move(progress), 144, 145,
                            &VLGPCmdSet::Abort);
    HandOver(*p, &VLGPCmdSet::abortFlag);
    return p;
}

Package AccountInfoPackage(XGPCore* core, bool synchronous, GPCompletionCallback completion,
                           GPProgressCallback progress)
{
    auto p = CommandPackage(core, synchronous, std::move(completion), std::move(progress), 160, 161,
                            &VLGPCmdSet::GetAccountInfo);
    // After a failed query the set holds no figures from the core, so the callback gets null
    // instead of a pointer to them.
    p->nullResultOnFailure = true;
    HandOver(*p, &VLGPCmdSet::account);
    return p;
}

Package StatusPackage(XGPCore* core, bool synchronous, GPCompletionCallback completion, GPProgressCallback progress)
{
    auto p = CommandPackage(core, synchronous, std::move(completion), std::move(progress), 168, 169,
                            &VLGPCmdSet::GetStatus);
    p->nullResultOnFailure = true;
    HandOver(*p, &VLGPCmdSet::status);
    return p;
}

Package CreateAlbumPackage(XGPCore* core, bool synchronous, const char* name, const char* second, const char* third,
                           const char* fourth, GPCompletionCallback completion, GPProgressCallback progress)
{
    auto p = CommandPackage(core, synchronous, std::move(completion), std::move(progress), 176, 177,
                            &VLGPCmdSet::CreateAlbum);
    // Empty texts stay empty here. CreateAlbum puts in the defaults when it builds the command, so
    // the date is that of the moment it runs.
    std::string texts[4] = { name ? name : "", second ? second : "", third ? third : "", fourth ? fourth : "" };
    p->fill = [texts](VLGPCmdSet& s) {
        for (int i = 0; i < 4; ++i)
            s.createTexts[i] = texts[i];
    };
    HandOver(*p, &VLGPCmdSet::createdDir);
    return p;
}

Package DeleteAlbumPackage(XGPCore* core, bool synchronous, const char* albumId, const char* second,
                           GPCompletionCallback completion, GPProgressCallback progress)
{
    auto p = CommandPackage(core, synchronous, std::move(completion), std::move(progress), 184, 185,
                            &VLGPCmdSet::DeleteAlbum);
    FillAlbum(*p, &VLGPCmdSet::deleteAlbumId, &VLGPCmdSet::deleteSecond, albumId, second);
    HandOver(*p, &VLGPCmdSet::deleteResult);
    return p;
}

Package ListAlbumsPackage(XGPCore* core, bool synchronous, const char* albumId, const char* second,
                          GPCompletionCallback completion, GPProgressCallback progress)
{
    auto p = CommandPackage(core, synchronous, std::move(completion), std::move(progress), 192, 193,
                            &VLGPCmdSet::ListAlbums);
    FillAlbum(*p, &VLGPCmdSet::listAlbumId, &VLGPCmdSet::listSecond, albumId, second);
    HandOver(*p, &VLGPCmdSet::albums);
    return p;
}

// A photo list by album (the lists empty) or by the pairs of two lists (the
// texts empty).
Package ListPhotosPackage(XGPCore* core, bool synchronous, const char* albumId, const char* second,
                          const std::vector<std::string>* list1, const std::vector<std::string>* list2,
                          GPCompletionCallback completion, GPProgressCallback progress)
{
    auto p = CommandPackage(core, synchronous, std::move(completion), std::move(progress), 208, 209,
                            &VLGPCmdSet::ListPhotos);
    std::string id = albumId ? albumId : "", two = second ? second : "";
    // A null list and an empty one mean the same: no entries, a request by album.
    std::vector<std::string> first = list1 ? *list1 : std::vector<std::string>();
    std::vector<std::string> paired = list2 ? *list2 : std::vector<std::string>();
    p->fill = [=](VLGPCmdSet& s) {
        s.photoAlbumId = id;
        s.photoSecond = two;
        s.photoList1 = first;
        s.photoList2 = paired;
    };
    HandOver(*p, &VLGPCmdSet::photos);
    return p;
}

Package UploadPackage(XGPCore* core, bool synchronous, const char* albumId, const char* second,
                      const std::vector<std::string>& files, const std::vector<std::string>* secondList,
                      const std::vector<std::string>& titles, GPCompletionCallback completion,
                      GPProgressCallback progress)
{
    auto p = CommandPackage(core, synchronous, std::move(completion), std::move(progress), 216, 217,
                            &VLGPCmdSet::Upload);
    std::string id = albumId ? albumId : "", two = second ? second : "";
    std::vector<std::string> list2 = secondList ? *secondList : std::vector<std::string>();
    // Capture by value copies the vectors behind the references, so an async call may return
    // before the worker has read them.
    p->fill = [=](VLGPCmdSet& s) {
        s.uploadAlbumId = id;
        s.uploadSecond = two;
        s.uploadFiles = files;
        s.uploadSecondList = list2;
        s.uploadTitles = titles;
    };
    HandOver(*p, &VLGPCmdSet::uploaded);
    return p;
}

Package DownloadPackage(XGPCore* core, bool synchronous, const std::vector<std::string>& ids,
                        const std::vector<std::string>* secondList, const std::vector<std::string>& urls,
                        const std::vector<std::string>& paths, GPCompletionCallback completion,
                        GPProgressCallback progress)
{
    // Does not use CommandPackage, because run has a second step after the command itself.
    auto p = MakePackage(core, synchronous, std::move(completion), std::move(progress));
    Codes(*p, 224, 225);
    std::vector<std::string> list2 = secondList ? *secondList : std::vector<std::string>();
    p->fill = [urls, paths](VLGPCmdSet& s) {
        s.downloadUrls = urls;
        s.downloadPaths = paths;
    };
    // Each result entry carries the caller's id and second-list text back.
    p->run = [ids, list2](VLGPCmdSet& s) {
        if (!s.Download())
            return false;
        // Matches by position, so it relies on the core returning the entries in the order they
        // were sent. It runs before the result is handed over, so the callback and the caller's
        // copy both carry the ids. Entries beyond the end of ids get an empty one.
        for (size_t i = 0; i < s.downloaded.size(); ++i) {
            s.downloaded[i].id = i < ids.size() ? ids[i] : std::string();
            s.downloaded[i].second = i < list2.size() ? list2[i] : std::string();
        }
        return true;
    };
    HandOver(*p, &VLGPCmdSet::downloaded);
    return p;
}

// The exit codes are 232 for a failed attach and 235 for a failed command, not neighbours as in
// the other packages.
Package OneTimeBackUrlPackage(XGPCore* core, bool synchronous, const std::vector<std::string>& ids,
                              const std::vector<std::string>* secondList, int site, GPCompletionCallback completion,
                              GPProgressCallback progress)
{
    auto p = CommandPackage(core, synchronous, std::move(completion), std::move(progress), 232, 235,
                            &VLGPCmdSet::GetOneTimeBackUrl);
    std::vector<std::string> list2 = secondList ? *secondList : std::vector<std::string>();
    p->fill = [ids, list2, site](VLGPCmdSet& s) {
        s.urlIds = ids;
        s.urlIds2 = list2;
        s.site = site;
    };
    HandOver(*p, &VLGPCmdSet::oneTimeUrl);
    return p;
}

// Starts the package's thread and returns at once: the thread lets go of
// the set and the context when it ends.
BOOL StartAsync(XGPCore* core, const std::function<Package()>& make)
{
    // make is called before this returns, which is why the callers' lambdas may capture by
    // reference. Without a core it is not called, and no callback runs.
    return core ? RunAsync(make()) : FALSE;
}

} // namespace

BOOL GPCloseSessionSync(XGPCore* core, BYTE* logoutFlag, GPCompletionCallback completion,
                        GPProgressCallback progress)
{
    // Without a core the call ends before a package exists: FALSE, no callback, and the out value
    // is not written. The other sync calls follow the same rule.
    if (!core)
        return FALSE;
    return RunSyncFlag(CloseSessionPackage(core, true, std::move(completion), std::move(progress)),
                       &VLGPCmdSet::logoutFlag, logoutFlag);
}

BOOL GPCloseSessionAsync(XGPCore* core, GPCompletionCallback completion, GPProgressCallback progress)
{
    return StartAsync(core, [&] { return CloseSessionPackage(core, false, std::move(completion), std::move(progress)); });
}

BOOL GPAbortSync(XGPCore* core, BYTE* abortFlag, GPCompletionCallback completion, GPProgressCallback progress)
{
    if (!core)
        return FALSE;
    return RunSyncFlag(AbortPackage(core, true, std::move(completion), std::move(progress)), &VLGPCmdSet::abortFlag,
                       abortFlag);
}

BOOL GPAbortAsync(XGPCore* core, GPCompletionCallback completion, GPProgressCallback progress)
{
    return StartAsync(core, [&] { return AbortPackage(core, false, std::move(completion), std::move(progress)); });
}

BOOL GPGetAccountInfoSync(XGPCore* core, GPAccountInfo* out, GPCompletionCallback completion,
                          GPProgressCallback progress)
{
    if (!core)
        return FALSE;
    return RunSyncInto(AccountInfoPackage(core, true, std::move(completion), std::move(progress)),
                       &VLGPCmdSet::account, out);
}

BOOL GPGetAccountInfoAsync(XGPCore* core, GPCompletionCallback completion, GPProgressCallback progress)
{
    return StartAsync(core, [&] { return AccountInfoPackage(core, false, std::move(completion), std::move(progress)); });
}

BOOL GPGetStatusSync(XGPCore* core, GPStatuses* out, GPCompletionCallback completion, GPProgressCallback progress)
{
    if (!core)
        return FALSE;
    return RunSyncInto(StatusPackage(core, true, std::move(completion), std::move(progress)), &VLGPCmdSet::status,
                       out);
}

BOOL GPGetStatusAsync(XGPCore* core, GPCompletionCallback completion, GPProgressCallback progress)
{
    return StartAsync(core, [&] { return StatusPackage(core, false, std::move(completion), std::move(progress)); });
}

BOOL GPCreateAlbumSync(XGPCore* core, const char* name, const char* second, const char* third, const char* fourth,
                       GPDirProp* out, GPCompletionCallback completion, GPProgressCallback progress)
{
    if (!core)
        return FALSE;
    return RunSyncInto(
        CreateAlbumPackage(core, true, name, second, third, fourth, std::move(completion), std::move(progress)),
        &VLGPCmdSet::createdDir, out);
}

BOOL GPCreateAlbumAsync(XGPCore* core, const char* name, const char* second, const char* third, const char* fourth,
                        GPCompletionCallback completion, GPProgressCallback progress)
{
    return StartAsync(core, [&] {
        return CreateAlbumPackage(core, false, name, second, third, fourth, std::move(completion),
                                  std::move(progress));
    });
}

// deleteResult becomes 1 only when the command succeeded and the core's own delete answer is set,
// so TRUE together with 0 is possible.
BOOL GPDeleteAlbumSync(XGPCore* core, const char* albumId, const char* second, BYTE* deleteResult,
                       GPCompletionCallback completion, GPProgressCallback progress)
{
    if (!core)
        return FALSE;
    return RunSyncFlag(DeleteAlbumPackage(core, true, albumId, second, std::move(completion), std::move(progress)),
                       &VLGPCmdSet::deleteResult, deleteResult);
}

BOOL GPDeleteAlbumAsync(XGPCore* core, const char* albumId, const char* second, GPCompletionCallback completion,
                        GPProgressCallback progress)
{
    return StartAsync(core, [&] {
        return DeleteAlbumPackage(core, false, albumId, second, std::move(completion), std::move(progress));
    });
}

BOOL GPListAlbumsSync(XGPCore* core, const char* albumId, const char* second, std::vector<GPDirProp>* out,
                      GPCompletionCallback completion, GPProgressCallback progress)
{
    if (!core)
        return FALSE;
    return RunSyncInto(ListAlbumsPackage(core, true, albumId, second, std::move(completion), std::move(progress)),
                       &VLGPCmdSet::albums, out);
}

BOOL GPListAlbumsAsync(XGPCore* core, const char* albumId, const char* second, GPCompletionCallback completion,
                       GPProgressCallback progress)
{
    return StartAsync(core, [&] {
        return ListAlbumsPackage(core, false, albumId, second, std::move(completion), std::move(progress));
    });
}

BOOL GPListPhotosSync(XGPCore* core, const char* albumId, const char* second, std::vector<GPImageProp>* out,
                      GPCompletionCallback completion, GPProgressCallback progress)
{
    if (!core)
        return FALSE;
    // Null lists make this a request by album; GPListPhotosByListSync does the reverse and passes
    // null texts.
    return RunSyncInto(ListPhotosPackage(core, true, albumId, second, nullptr, nullptr, std::move(completion),
                                         std::move(progress)),
                       &VLGPCmdSet::photos, out);
}

BOOL GPListPhotosAsync(XGPCore* core, const char* albumId, const char* second, GPCompletionCallback completion,
                       GPProgressCallback progress)
{
    return StartAsync(core, [&] {
        return ListPhotosPackage(core, false, albumId, second, nullptr, nullptr, std::move(completion),
                                 std::move(progress));
    });
}

BOOL GPListPhotosByListSync(XGPCore* core, const std::vector<std::string>& list1,
                            const std::vector<std::string>& list2, std::vector<GPImageProp>* out,
                            GPCompletionCallback completion, GPProgressCallback progress)
{
    if (!core)
        return FALSE;
    return RunSyncInto(
        ListPhotosPackage(core, true, nullptr, nullptr, &list1, &list2, std::move(completion), std::move(progress)),
        &VLGPCmdSet::photos, out);
}

BOOL GPListPhotosByListAsync(XGPCore* core, const std::vector<std::string>& list1,
                             const std::vector<std::string>& list2, GPCompletionCallback completion,
                             GPProgressCallback progress)
{
    return StartAsync(core, [&] {
        return ListPhotosPackage(core, false, nullptr, nullptr, &list1, &list2, std::move(completion),
                                 std::move(progress));
    });
}

BOOL GPUploadSync(XGPCore* core, const char* albumId, const char* second, const std::vector<std::string>& files,
                  const std::vector<std::string>* secondList, const std::vector<std::string>& titles,
                  std::vector<GPImageProp>* out, GPCompletionCallback completion, GPProgressCallback progress)
{
    if (!core)
        return FALSE;
    return RunSyncInto(UploadPackage(core, true, albumId, second, files, secondList, titles, std::move(completion),
                                     std::move(progress)),
                       &VLGPCmdSet::uploaded, out);
}

BOOL GPUploadAsync(XGPCore* core, const char* albumId, const char* second, const std::vector<std::string>& files,
                   const std::vector<std::string>* secondList, const std::vector<std::string>& titles,
                   GPCompletionCallback completion, GPProgressCallback progress)
{
    return StartAsync(core, [&] {
        return UploadPackage(core, false, albumId, second, files, secondList, titles, std::move(completion),
                             std::move(progress));
    });
}

BOOL GPDownloadSync(XGPCore* core, const std::vector<std::string>& ids, const std::vector<std::string>* secondList,
                    const std::vector<std::string>& urls, const std::vector<std::string>& paths, bool,
                    std::vector<GPImageProp>* out, GPCompletionCallback completion, GPProgressCallback progress)
{
    if (!core)
        return FALSE;
    auto p = DownloadPackage(core, true, ids, secondList, urls, paths, std::move(completion), std::move(progress));
    return RunSyncInto(p, &VLGPCmdSet::downloaded, out);
}

BOOL GPDownloadAsync(XGPCore* core, const std::vector<std::string>& ids, const std::vector<std::string>* secondList,
                     const std::vector<std::string>& urls, const std::vector<std::string>& paths, bool,
                     GPCompletionCallback completion, GPProgressCallback progress)
{
    return StartAsync(core, [&] {
        return DownloadPackage(core, false, ids, secondList, urls, paths, std::move(completion), std::move(progress));
    });
}

BOOL GPGetOneTimeBackUrlSync(XGPCore* core, const std::vector<std::string>& ids,
                             const std::vector<std::string>* secondList, int site, std::string* out,
                             GPCompletionCallback completion, GPProgressCallback progress)
{
    if (!core)
        return FALSE;
    return RunSyncInto(
        OneTimeBackUrlPackage(core, true, ids, secondList, site, std::move(completion), std::move(progress)),
        &VLGPCmdSet::oneTimeUrl, out);
}

BOOL GPGetOneTimeBackUrlAsync(XGPCore* core, const std::vector<std::string>& ids,
                              const std::vector<std::string>* secondList, int site, GPCompletionCallback completion,
                              GPProgressCallback progress)
{
    return StartAsync(core, [&] {
        return OneTimeBackUrlPackage(core, false, ids, secondList, site, std::move(completion), std::move(progress));
    });
}

// Gives one title per path in the same order, as Upload pairs titles with files by position. Both
// kinds of slash end a folder, and a path that ends in one gives an empty title.
std::vector<std::string> GPTitlesFromPaths(const std::vector<std::string>& paths)
{
    std::vector<std::string> titles;
    for (const std::string& path : paths) {
        const size_t slash = path.find_last_of("/\\");
        std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
        const size_t dot = name.rfind('.');
        // Only the last ending goes: beach.day.jpg becomes beach.day. A name that starts with its
        // only dot, such as .cover, is kept whole instead of becoming empty.
        if (dot != std::string::npos && dot > 0)
            name.erase(dot);
        titles.push_back(name);
    }
    return titles;
}

namespace {

// The inputs and the answer of one share operation. The package's procedure and the starting call
// both hold it, so GPUploadAndShareSync can read url after the thread has ended.
struct ShareParameters {
    std::string memberId, password;
    std::string album, second, third, fourth;
    std::vector<std::string> files, titles;
    int site { 11000 };
    std::string url;
};

// Runs a chain of commands on one attached set: status, login if needed, new album, upload,
// one-time address. From the login on, a step that fails ends the chain with a code of its own.
// Earlier steps are not undone, so the new album stays when the upload into it fails.
DWORD ShareProcedure(const Package& package, ShareParameters& share)
{
    GPCallPackage& context = *package;
    auto set = context.set;
    // The common way out for failures. It detaches before it calls the completion callback, so a
    // command issued on the set from there is refused. The callback gets the address of share.url,
    // not a pointer into the set.
    auto fail = [&](DWORD code) {
        const std::string empty = set ? set->oneTimeUrl : std::string();
        share.url = empty;
        if (set)
            set->Detach();
        if (context.completion)
            context.completion(false, &share.url);
        context.result = false;
        context.done = true;
        return code;
    };
    bool attached = set && set->AttachCore(context.core);
    if (attached)
        attached = set->AttachContext(package);
    if (set) {
        set->memberId = share.memberId;
        set->password = share.password;
        set->createTexts[0] = share.album;
        set->createTexts[1] = share.second;
        set->createTexts[2] = share.third;
        set->createTexts[3] = share.fourth;
    }
    if (!attached)
        return fail(240);
    set->GetStatus();
    // State 0 opens a session and then needs the account info to succeed; states 2 and 3 go
    // straight on. States 1, 4 and the rest end with 244, 245 and 246, so a caller can tell them
    // apart by the exit code.
    switch (set->status.sessionState) {
    case 0:
        if (!set->OpenSession())
            return fail(242);
        if (!set->GetAccountInfo())
            return fail(243);
        break;
    case 2:
    case 3:
        break;
    case 1:
        return fail(244);
    case 4:
        return fail(245);
    default:
        return fail(246);
    }
    if (!set->CreateAlbum())
        return fail(247);
    // The command can succeed without an album in its answer. Upload and address both need the id,
    // so the chain stops here with 248 if there is none.
    if (!set->hasCreatedDir || set->createdDir.id.empty())
        return fail(248);
    set->uploadAlbumId = set->createdDir.id;
    set->uploadSecond = share.second;
    set->uploadFiles = share.files;
    set->uploadSecondList.clear();
    set->uploadTitles = share.titles;
    if (!set->Upload())
        return fail(249);
    // The same album id that received the upload now selects the address; once urlId is set,
    // GetOneTimeBackUrl ignores the list.
    set->urlId = set->createdDir.id;
    set->site = share.site;
    if (!set->GetOneTimeBackUrl())
        return fail(250);
    // Copied to share, which the package's procedure keeps alive, so the callback and the sync
    // caller read the address there and not from the detached set.
    share.url = set->oneTimeUrl;
    set->Detach();
    if (context.completion)
        context.completion(true, &share.url);
    context.result = set->LastResult();
    context.done = true;
    return 0;
}

Package SharePackage(XGPCore* core, bool synchronous, const char* memberId, const char* password,
                     const std::vector<std::string>& files, const std::vector<std::string>* titles,
                     const char* albumName, const char* second, const char* third, const char* fourth, int site,
                     GPCompletionCallback completion, GPProgressCallback progress,
                     std::shared_ptr<ShareParameters>& share)
{
    auto p = MakePackage(core, synchronous, std::move(completion), std::move(progress));
    share = std::make_shared<ShareParameters>();
    share->memberId = memberId ? memberId : "";
    share->password = password ? password : "";
    share->album = albumName ? albumName : "";
    share->second = second ? second : "";
    share->third = third ? third : "";
    share->fourth = fourth ? fourth : "";
    share->files = files;
    // Null asks for titles made from the file names. A list that is present but empty is used as
    // it is, and Upload then sends empty titles.
    share->titles = titles ? *titles : GPTitlesFromPaths(files);
    share->site = site;
    // share refers to the caller's variable, so the lambda needs a pointer of its own, which lasts
    // as long as the package.
    auto keep = share;
    p->procedure = [keep](const Package& context) { return ShareProcedure(context, *keep); };
    return p;
}

} // namespace

// Returns the working set so that the caller can pass it to GPAbortOnSet or GPLogoutOnSet while
// the operation runs. Once that has ended the set is detached, and both answer FALSE. A null
// return means that nothing was started.
std::shared_ptr<VLGPCmdSet> GPUploadAndShareAsync(XGPCore* core, const char* memberId, const char* password,
                                                  const std::vector<std::string>& files,
                                                  const std::vector<std::string>* titles, const char* albumName,
                                                  const char* second, const char* third, const char* fourth,
                                                  int site, GPCompletionCallback completion,
                                                  GPProgressCallback progress)
{
    if (!core)
        return nullptr;
    std::shared_ptr<ShareParameters> share;
    auto p = SharePackage(core, false, memberId, password, files, titles, albumName, second, third, fourth, site,
                          std::move(completion), std::move(progress), share);
    // Taken before the start, because RunOperation clears the package's pointer on the worker
    // thread, possibly before this function goes on.
    std::shared_ptr<VLGPCmdSet> set = p->set;
    if (!RunAsync(p))
        return nullptr;
    return set;
}

BOOL GPUploadAndShareSync(XGPCore* core, const char* memberId, const char* password,
                          const std::vector<std::string>& files, const std::vector<std::string>* titles,
                          const char* albumName, const char* second, const char* third, const char* fourth,
                          int site, std::string* url, GPCompletionCallback completion, GPProgressCallback progress,
                          DWORD* exitCode)
{
    if (!core)
        return FALSE;
    std::shared_ptr<ShareParameters> share;
    auto p = SharePackage(core, true, memberId, password, files, titles, albumName, second, third, fourth, site,
                          std::move(completion), std::move(progress), share);
    const BOOL ok = RunSync(p);
    // Written after a failure too, as it tells which step ended the chain; url is written only on
    // success.
    if (exitCode)
        *exitCode = p->exitCode;
    if (ok && url)
        *url = share->url;
    return ok;
}

namespace {

// Issues a command on a set whose operation may be running on another thread. It blocks the caller
// until the answer or the timeout, without the message handling of WaitPumping. core is only
// tested for null; the command goes to the core attached to the set.
BOOL RunOnSet(XGPCore* core, const std::shared_ptr<VLGPCmdSet>& set, bool abort, BYTE* out)
{
    if (!core || !set)
        return FALSE;
    bool ok = false;
    try {
        ok = abort ? set->Abort() : set->CloseSession();
    } catch (...) {
        ok = false;
    }
    // Not reached when core or set is null, so out then keeps its old value.
    if (out)
        *out = ok ? 1 : 0;
    return ok ? TRUE : FALSE;
}

} // namespace

BOOL GPAbortOnSet(XGPCore* core, const std::shared_ptr<VLGPCmdSet>& set, BYTE* out)
{
    return RunOnSet(core, set, true, out);
}

BOOL GPLogoutOnSet(XGPCore* core, const std::shared_ptr<VLGPCmdSet>& set, BYTE* out)
{
    return RunOnSet(core, set, false, out);
}
