/*
 * Checks that a kernel object hears of its last handle closing exactly once, however many
 * duplicates there were, and that closed handles are refused. A second test checks that threads
 * don't share a last error.
 */
#include "kernel.h"
#include "kernel/KernelObject.h"

#include <gtest/gtest.h>
#include <thread>

namespace {
// The count lives outside the object, so the test can still read it once the object is gone.
struct Probe : lum::kernel::KernelObject {
    explicit Probe(int* closed) : m_closed(closed) { }
    void OnLastHandleClosed() override { ++*m_closed; }
    int* m_closed;
};
} // namespace

TEST(KernelHandles, LastCloseNotifiesOnceAndStaleHandlesFail)
{
    int closed = 0;
    HANDLE h = lum::kernel::NewHandle(std::make_shared<Probe>(&closed));
    ASSERT_NE(h, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);

    HANDLE copy = nullptr;
    ASSERT_TRUE(DuplicateHandle(GetCurrentProcess(), h, GetCurrentProcess(), &copy, 0, FALSE, DUPLICATE_SAME_ACCESS));
    EXPECT_NE(copy, h);
    EXPECT_TRUE(CloseHandle(h));
    EXPECT_EQ(closed, 0) << "a duplicate keeps the object open";
    EXPECT_TRUE(CloseHandle(copy));
    EXPECT_EQ(closed, 1);

    SetLastError(0);
    EXPECT_FALSE(CloseHandle(copy));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
    EXPECT_FALSE(CloseHandle(nullptr));
    EXPECT_EQ(lum::kernel::LookupHandle(INVALID_HANDLE_VALUE), nullptr);
}

TEST(KernelHandles, LastErrorIsPerThread)
{
    SetLastError(ERROR_ACCESS_DENIED);
    // Starts at 1 so that the 0 expected below can only come from the new thread's own read.
    DWORD seen = 1;
    std::thread other([&] { seen = GetLastError(); });
    other.join();
    EXPECT_EQ(seen, 0u);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
}
