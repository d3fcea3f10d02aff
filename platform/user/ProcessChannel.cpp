#include "user/ProcessChannel.h"
#include "user_process_messages.h"

#include "user/MessageQueue.h"
#include "user/SharedWindowTable.h"
#include "user/Window.h"
#include "checked_mutex.h"

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <set>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace lum::user {

namespace {

constexpr uint32_t kRequestMagic = 0x4c554d52u; // "LUMR"
constexpr uint32_t kReplyMagic = 0x4c554d41u;   // "LUMA"
constexpr int kMostHelpers = 16;                // requests that may wait for a window at once
// A waiting sender handles its own sent messages this often: they arrive by a
// condition variable, which poll() cannot wait on beside the reply's socket.
constexpr DWORD kPollSliceMs = 10;
constexpr uint64_t kRequestDeadlineMs = 500;    // a peer's time to send its request once connected
constexpr size_t kMostWaitingPeers = 64;        // connected peers that have not spoken yet

struct Request {
    uint32_t magic;
    uint32_t kind;
    uint32_t hwnd;
    uint32_t message;
    uint64_t wParam;
    int64_t lParam;
    uint32_t timeoutMs;
    uint32_t reserved;
};

struct Reply {
    uint32_t magic;
    uint32_t ok;
    uint32_t error;
    uint32_t reserved;
    int64_t result;
};

} // namespace

std::string ChannelPath(uint32_t pid, uint64_t start)
{
    std::string folder = SharedWindowFolder();
    if (folder.empty())
        return {};
    return folder + "/w-" + std::to_string(pid) + "-" + std::to_string(start);
}

namespace {

bool FillAddress(const std::string& path, sockaddr_un* address)
{
    if (path.empty() || path.size() >= sizeof address->sun_path)
        return false;
    std::memset(address, 0, sizeof *address);
    address->sun_family = AF_UNIX;
    std::memcpy(address->sun_path, path.c_str(), path.size() + 1);
    return true;
}

// The listener's state; never destroyed, as the listener outlives static destruction.
struct Channel {
    std::once_flag started;
    bool running { false };             // set once under `started`
    lum::Mutex handling;                // held while the listener touches windows
    bool closing GUARDED_BY(handling) { false }; // the process is exiting
    std::atomic<int> helpers { 0 };     // helper threads running now
};

Channel& TheChannel()
{
    static Channel* channel = new Channel;
    return *channel;
}

void SendReply(int fd, bool ok, DWORD error, LRESULT result)
{
    Reply reply {};
    reply.magic = kReplyMagic;
    reply.ok = ok ? 1 : 0;
    reply.error = ok ? 0 : error;
    reply.result = static_cast<int64_t>(result);
    // The peer may have given up waiting; nothing to do about that.
    (void)send(fd, &reply, sizeof reply, MSG_NOSIGNAL);
}

// Runs a request that may wait for the window's thread, then answers.
void RunWaitingRequest(int fd, Request request)
{
    HWND hwnd = reinterpret_cast<HWND>(static_cast<uintptr_t>(request.hwnd));
    bool ok = false;
    DWORD error = 0;
    LRESULT result = 0;
    switch (static_cast<RemoteRequest>(request.kind)) {
    case RemoteRequest::Send: {
        bool timedOut = false;
        result = SendToWindow(hwnd, request.message, static_cast<WPARAM>(request.wParam),
                              static_cast<LPARAM>(request.lParam), request.timeoutMs, &timedOut);
        ok = !timedOut;
        error = timedOut ? ERROR_TIMEOUT : 0;
        break;
    }
    case RemoteRequest::Show:
        result = ShowWindow(hwnd, static_cast<int>(request.wParam));
        ok = true;
        break;
    case RemoteRequest::Foreground:
        ok = SetForegroundWindow(hwnd) != FALSE;
        result = ok;
        error = ok ? 0 : GetLastError();
        break;
    default: error = ERROR_INVALID_PARAMETER; break;
    }
    SendReply(fd, ok, error, result);
    close(fd);
}

// Whether the peer runs as this user; only such peers may ask anything.
bool IsOurUser(int fd)
{
    ucred peer {};
    socklen_t length = sizeof peer;
    return getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &length) == 0 && peer.uid == getuid();
}

// Serves the request of a peer whose socket is readable, and closes it.
void Serve(int fd)
{
    Request request {};
    if (recv(fd, &request, sizeof request, MSG_DONTWAIT) != static_cast<ssize_t>(sizeof request)
        || request.magic != kRequestMagic) {
        close(fd);
        return;
    }
    HWND hwnd = reinterpret_cast<HWND>(static_cast<uintptr_t>(request.hwnd));
    auto kind = static_cast<RemoteRequest>(request.kind);
    Channel& channel = TheChannel();
    lum::MutexLock guard(channel.handling);
    if (channel.closing) {
        close(fd);
        return;
    }
    if (!FindWindowObject(hwnd)) {
        SendReply(fd, false, ERROR_INVALID_WINDOW_HANDLE, 0);
        close(fd);
        return;
    }
    if ((kind == RemoteRequest::Post || kind == RemoteRequest::Send) && !MessageMayCrossProcesses(request.message)) {
        SendReply(fd, false, ERROR_ACCESS_DENIED, 0);
        close(fd);
        return;
    }
    if (kind == RemoteRequest::Post) {
        bool ok = PostToWindow(hwnd, request.message, static_cast<WPARAM>(request.wParam),
                               static_cast<LPARAM>(request.lParam), false);
        SendReply(fd, ok, ok ? 0 : GetLastError(), 0);
        close(fd);
        return;
    }
    if (channel.helpers.fetch_add(1) >= kMostHelpers) {
        channel.helpers.fetch_sub(1);
        SendReply(fd, false, ERROR_BUSY, 0);
        close(fd);
        return;
    }
    std::thread([fd, request] {
        RunWaitingRequest(fd, request);
        TheChannel().helpers.fetch_sub(1);
    }).detach();
}

// A connected peer that has not sent its request yet.
struct Waiting {
    int fd;
    uint64_t deadline;
};

// Takes every connection the backlog holds. When too many peers are silent at
// once, the oldest is dropped for the newcomer: a crowd of silent peers then
// costs each real request at most one turn of the loop.
void AcceptAll(int listenFd, std::vector<Waiting>& waiting)
{
    for (;;) {
        int fd = accept4(listenFd, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) {
            if (errno == EINTR || errno == ECONNABORTED)
                continue;
            if (errno != EAGAIN && errno != EWOULDBLOCK)
                usleep(10 * 1000); // out of descriptors: let the process free some
            return;
        }
        if (!IsOurUser(fd)) {
            close(fd);
            continue;
        }
        if (waiting.size() >= kMostWaitingPeers) {
            close(waiting.front().fd);
            waiting.erase(waiting.begin());
        }
        waiting.push_back({ fd, NowMs() + kRequestDeadlineMs });
    }
}

// One thread serves every connection: it waits for all of them at once, so a
// peer that connects and says nothing holds up nobody but itself, and is
// dropped once its deadline passes.
void Listen(int listenFd)
{
    std::vector<Waiting> waiting; // in order of arrival, so of deadline
    std::vector<pollfd> polled;
    for (;;) {
        polled.assign(1, pollfd { listenFd, POLLIN, 0 });
        for (const Waiting& peer : waiting)
            polled.push_back(pollfd { peer.fd, POLLIN, 0 });
        int timeout = -1;
        if (!waiting.empty()) {
            const uint64_t now = NowMs(), first = waiting.front().deadline;
            timeout = first > now ? static_cast<int>(first - now) : 0;
        }
        if (poll(polled.data(), polled.size(), timeout) < 0) {
            if (errno != EINTR)
                usleep(10 * 1000);
            continue;
        }
        const uint64_t now = NowMs();
        std::vector<Waiting> still;
        for (size_t i = 0; i < waiting.size(); ++i) {
            if (polled[i + 1].revents != 0)
                Serve(waiting[i].fd); // a request, or a hang-up that Serve closes
            else if (now >= waiting[i].deadline)
                close(waiting[i].fd);
            else
                still.push_back(waiting[i]);
        }
        waiting.swap(still);
        if (polled[0].revents != 0)
            AcceptAll(listenFd, waiting);
    }
}

void StopHandling()
{
    Channel& channel = TheChannel();
    {
        lum::MutexLock guard(channel.handling);
        channel.closing = true;
        RemoveChannelOf(static_cast<uint32_t>(getpid()), ProcessStartTime());
    }
    // Helpers waiting for windows of an ending thread are released at once;
    // give them a moment to finish before the window tree goes away.
    for (int i = 0; i < 20 && channel.helpers.load() > 0; ++i)
        usleep(5 * 1000);
}

// Answers whether the wait should go on.
bool WaitForReply(int fd, uint64_t deadline, Reply* reply)
{
    auto queue = CurrentQueue();
    for (;;) {
        uint64_t now = NowMs();
        if (now >= deadline) {
            SetLastError(ERROR_TIMEOUT);
            return false;
        }
        pollfd entry { fd, POLLIN, 0 };
        int slice = static_cast<int>(std::min<uint64_t>(deadline - now, kPollSliceMs));
        int ready = poll(&entry, 1, slice);
        if (ready > 0) {
            ssize_t n = recv(fd, reply, sizeof *reply, 0);
            if (n == static_cast<ssize_t>(sizeof *reply) && reply->magic == kReplyMagic)
                return true;
            if (n < 0 && (errno == EAGAIN || errno == EINTR))
                continue;
            SetLastError(ERROR_BROKEN_PIPE); // the other process ended meanwhile
            return false;
        }
        // Whoever we wait for may be sending to us: answer it meanwhile.
        HandleSentMessages(*queue);
    }
}

} // namespace

lum::Mutex g_allowedLock;
std::set<UINT> g_allowedProgramMessages GUARDED_BY(g_allowedLock);

} // namespace lum::user

void AllowMessageFromOtherProcesses(UINT msg)
{
    lum::MutexLock guard(lum::user::g_allowedLock);
    lum::user::g_allowedProgramMessages.insert(msg);
}

namespace lum::user {

bool MessageMayCrossProcesses(UINT msg)
{
    // No message number is above 0xFFFF.
    if (msg > 0xFFFF)
        return false;
    // Registered messages carry what their senders agreed on; the program's
    // own only when it said they hold plain numbers.
    if (msg >= 0xC000)
        return true;
    if (msg >= WM_USER) {
        lum::MutexLock guard(g_allowedLock);
        return g_allowedProgramMessages.count(msg) != 0;
    }
    if ((msg >= WM_KEYFIRST && msg <= WM_KEYLAST) || (msg >= WM_MOUSEFIRST && msg <= WM_MOUSELAST))
        return true;
    switch (msg) {
    case WM_NULL:
    case WM_CLOSE:
    case WM_QUIT:
    case WM_COMMAND:
    case WM_SYSCOMMAND:
    case WM_SHOWWINDOW:
    case WM_ENABLE:
    case WM_ACTIVATEAPP:
    case WM_QUERYENDSESSION:
    case WM_ENDSESSION:
    case WM_SYSCOLORCHANGE:
    case WM_FONTCHANGE:
    case WM_CANCELMODE:
    case WM_POWERBROADCAST:
    case WM_SETREDRAW:
    case WM_HSCROLL:
    case WM_VSCROLL:
    case WM_CONTEXTMENU:
        return true;
    default:
        // Every other system message may carry a pointer into the sender's memory.
        return false;
    }
}

bool StartProcessChannel()
{
    Channel& channel = TheChannel();
    std::call_once(channel.started, [&] {
        sockaddr_un address;
        std::string path = ChannelPath(static_cast<uint32_t>(getpid()), ProcessStartTime());
        if (!FillAddress(path, &address))
            return;
        int fd = socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        if (fd < 0)
            return;
        unlink(path.c_str()); // a leftover of an earlier process with our pid and start cannot be live
        mode_t old = umask(0077);
        int bound = bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
        umask(old);
        if (bound != 0 || listen(fd, 64) != 0) {
            close(fd);
            return;
        }
        // Before static destruction takes the window tree away from the listener.
        std::atexit(StopHandling);
        std::thread(Listen, fd).detach();
        channel.running = true;
    });
    return channel.running;
}

void RemoveChannelOf(uint32_t pid, uint64_t start)
{
    std::string path = ChannelPath(pid, start);
    if (!path.empty())
        unlink(path.c_str());
}

bool CallRemote(const ForeignWindow& target, RemoteRequest request, UINT msg, WPARAM wParam, LPARAM lParam,
                DWORD timeoutMs, LRESULT* result)
{
    if (result)
        *result = 0;
    sockaddr_un address;
    if (!FillAddress(ChannelPath(target.processId, target.processStart), &address)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return false;
    }
    int fd = socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return false;
    }
    const uint64_t deadline = NowMs() + timeoutMs;
    bool ok = false;
    for (;;) {
        if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
            ok = true;
            break;
        }
        // A full backlog: the listener is catching up.
        if (errno != EAGAIN || NowMs() >= deadline)
            break;
        usleep(kPollSliceMs * 1000);
    }
    if (!ok) {
        SetLastError(errno == EAGAIN ? ERROR_TIMEOUT : ERROR_INVALID_WINDOW_HANDLE);
        close(fd);
        return false;
    }
    // The socket must be the target process's own, run by this user.
    ucred peer {};
    socklen_t length = sizeof peer;
    if (getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &length) != 0 || peer.uid != getuid()
        || static_cast<uint32_t>(peer.pid) != target.processId) {
        SetLastError(ERROR_ACCESS_DENIED);
        close(fd);
        return false;
    }
    Request packet {};
    packet.magic = kRequestMagic;
    packet.kind = static_cast<uint32_t>(request);
    packet.hwnd = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(target.handle));
    packet.message = msg;
    packet.wParam = static_cast<uint64_t>(wParam);
    packet.lParam = static_cast<int64_t>(lParam);
    packet.timeoutMs = timeoutMs;
    if (send(fd, &packet, sizeof packet, MSG_NOSIGNAL) != static_cast<ssize_t>(sizeof packet)) {
        SetLastError(ERROR_BROKEN_PIPE);
        close(fd);
        return false;
    }
    Reply reply {};
    ok = WaitForReply(fd, deadline, &reply);
    close(fd);
    if (!ok)
        return false;
    if (result)
        *result = static_cast<LRESULT>(reply.result);
    if (!reply.ok) {
        SetLastError(reply.error ? reply.error : ERROR_INVALID_PARAMETER);
        return false;
    }
    return true;
}

} // namespace lum::user

namespace lum::user {

Forwarded ForwardToOtherProcess(HWND hwnd, RemoteRequest request, UINT msg, WPARAM wParam, LPARAM lParam,
                                DWORD timeoutMs, LRESULT* result)
{
    ForeignWindow target;
    if (!LookUpForeignWindow(hwnd, &target))
        return Forwarded::NotForeign;
    return CallRemote(target, request, msg, wParam, lParam, timeoutMs, result) ? Forwarded::Done : Forwarded::Failed;
}

} // namespace lum::user
