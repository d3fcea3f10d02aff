// Tests: waiting for what another thread, a timer or another process brings
// about, bounded, the one way every test program does it. On a time-out the
// wait says on the error stream what it waited for, where and how long, and
// answers false for the test's assertion:
//
//     ASSERT_TRUE(lum::test::WaitFor([&] { return queue.Empty(); }, 5000, "the queue to drain"));
//     EXPECT_TRUE(lum::test::PumpUntil([&] { return IsWindowVisible(popup); }, 3000, "the popup"));
#pragma once

#include "user_harness.h"

#include <chrono>
#include <cstdio>
#include <thread>

namespace lum::test {

// How often a wait looks again: short beside the tests' time-outs, long
// enough to leave the processor to what is awaited.
constexpr int kWaitStepMs = 5;

// Looks at `condition` until it holds, at most `timeoutMs`; sleeps between
// looks. Answers whether it held (looked at once more at the deadline).
// (The caller's file and line come from the compilers' builtins: clang 14
// with this standard library has no std::source_location.)
template <class Condition>
bool WaitFor(const Condition& condition, int timeoutMs = 10000, const char* what = "the condition",
             const char* file = __builtin_FILE(), int line = __builtin_LINE())
{
    const auto start = std::chrono::steady_clock::now();
    const auto deadline = start + std::chrono::milliseconds(timeoutMs);
    while (!condition()) {
        if (std::chrono::steady_clock::now() >= deadline) {
            if (condition())
                return true;
            std::fprintf(stderr, "%s:%d: waited %d ms for %s, in vain\n", file, line, timeoutMs, what);
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(kWaitStepMs));
    }
    return true;
}

// As WaitFor, handling the calling thread's messages before each look (the
// windows under test, their timers and what other threads send them).
template <class Condition>
bool PumpUntil(const Condition& condition, int timeoutMs = 10000, const char* what = "the condition",
               const char* file = __builtin_FILE(), int line = __builtin_LINE())
{
    return WaitFor(
        [&] {
            lum::user::PumpUntilIdle();
            return condition();
        },
        timeoutMs, what, file, line);
}

} // namespace lum::test
