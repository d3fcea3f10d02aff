// Private to the window system: delivery of messages to windows of other
// processes.
//
// Every process that has windows listens on a socket of its own in the user's
// private runtime folder, named by its pid and start time. A request (post,
// send, show, bring to front) travels as one packet over a fresh connection
// and is answered by one packet. The listener takes only peers of the same
// user and waits for all of them at once, so a peer that connects and stays
// silent delays nobody and is dropped after a short deadline. Posts go
// straight into the target thread's queue, everything that may wait for the
// target thread runs on a short-lived helper thread, so a busy window never
// stalls the listener. Parameters travel as integers: a system message whose
// parameters are pointers is refused, and so is a number above 0xFFFF.
#pragma once

#include "wintypes.h"

#include <cstdint>
#include <string>

namespace lum::user {

struct ForeignWindow;

enum class RemoteRequest : uint32_t {
    Post = 1,
    Send = 2,       // waits for the window procedure's result
    Show = 3,       // ShowWindow with the command in wParam
    Foreground = 4, // SetForegroundWindow
};

// Starts this process's listener once; answers whether it runs.
bool StartProcessChannel();

// Delivers a request to the window of another process and waits for its
// answer up to `timeoutMs`; a thread that waits still handles messages sent
// to it. Answers false with the last error set (ERROR_TIMEOUT, or the error
// the other process reported).
bool CallRemote(const ForeignWindow& target, RemoteRequest request, UINT msg, WPARAM wParam, LPARAM lParam,
                DWORD timeoutMs, LRESULT* result);

// Whether a message may cross to another process (its parameters are plain
// numbers or window handles).
bool MessageMayCrossProcesses(UINT msg);

// The socket of the process with that pid and start time.
std::string ChannelPath(uint32_t pid, uint64_t start);

// Removes the socket left behind by a process that ended.
void RemoveChannelOf(uint32_t pid, uint64_t start);

} // namespace lum::user

namespace lum::user {

enum class Forwarded { NotForeign, Done, Failed };

// How long a request to another process may take unless the caller says:
// a hung peer must never hang us.
constexpr DWORD kRemoteTimeoutMs = 2000;
constexpr DWORD kRemoteSendTimeoutMs = 5000;

// For a handle that is not one of this process's windows: when it names a
// live window of another process, carries the request there. Call only after
// the local look-up failed, so that local windows never touch the shared table.
Forwarded ForwardToOtherProcess(HWND hwnd, RemoteRequest request, UINT msg, WPARAM wParam, LPARAM lParam,
                                DWORD timeoutMs, LRESULT* result);

} // namespace lum::user
