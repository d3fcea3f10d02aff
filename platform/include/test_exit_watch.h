// For tests of threads that must stop before static destruction reaches what
// they use. Made at program start, a watch is destroyed after every static made
// later (the window table among them) and after every exit handler registered
// later: once armed, its destruction marks the moment the statics made before a
// manager are going, and a thread still at work can check for it and fail.
#pragma once

#include <atomic>
#include <chrono>
#include <thread>

namespace lum::test {

class StaticsExitWatch {
public:
    ~StaticsExitWatch()
    {
        if (!s_armed)
            return;
        s_going = true;
        // Time for a thread still running to take its next piece of work.
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
    }
    static void Arm() { s_armed = true; }
    static void MarkGoing() { s_going = true; }
    static bool Going() { return s_going; }

private:
    // Outside the watch's lifetime: threads may still read them after it went.
    static inline std::atomic<bool> s_armed { false };
    static inline std::atomic<bool> s_going { false };
};

} // namespace lum::test
