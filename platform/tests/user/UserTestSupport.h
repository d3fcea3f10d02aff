// Helpers shared by the window-system tests: a class whose procedure records
// every message, and a pump that handles what is queued.
#pragma once

#include "kernel.h"
#include "user.h"
#include "checked_mutex.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace usertest {

struct Logged {
    HWND hwnd;
    UINT msg;
    WPARAM wParam;
    LPARAM lParam;
};

// Messages seen by windows of the recording class, in order (all threads).
class MessageLog {
public:
    void Add(const Logged& entry)
    {
        lum::MutexLock guard(m_lock);
        m_entries.push_back(entry);
    }
    std::vector<Logged> Entries()
    {
        lum::MutexLock guard(m_lock);
        return m_entries;
    }
    void Clear()
    {
        lum::MutexLock guard(m_lock);
        m_entries.clear();
    }
    // The messages (numbers) among `wanted` that `hwnd` (null: any window) received.
    std::vector<UINT> Only(std::initializer_list<UINT> wanted, HWND hwnd = nullptr)
    {
        std::vector<UINT> out;
        for (auto& e : Entries())
            if (!hwnd || e.hwnd == hwnd)
                for (UINT w : wanted)
                    if (e.msg == w)
                        out.push_back(e.msg);
        return out;
    }

private:
    lum::Mutex m_lock;
    std::vector<Logged> m_entries GUARDED_BY(m_lock);
};

MessageLog& Log();

// A test of the window system: no reaction and an empty queue and log at the
// start; capture released and the queue emptied at the end.
class WindowSystemTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
};

// The entries of Log() for `hwnd` whose message is among `wanted`, in order.
std::vector<Logged> Received(HWND hwnd, std::initializer_list<UINT> wanted);

// Per-window reactions of the recording class: called before DefWindowProc;
// answering true with a result skips DefWindowProc.
using Reaction = std::function<bool(HWND, UINT, WPARAM, LPARAM, LRESULT*)>;
void SetReaction(Reaction reaction);

// The name of a registered class whose procedure logs into Log() and then
// applies the reaction, else DefWindowProc.
const char* RecordingClass();

// Handles every queued message of the calling thread (WM_PAINT included, which
// the recording class validates); answers how many it dispatched.
int PumpPending();

} // namespace usertest
