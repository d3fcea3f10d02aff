// A second start finds the first instance's window by its property, brings it
// to the front and hands its arguments over only when the window is enabled.
#include "AppTestSupport.h"

#include "app/SecondStart.h"

#include "env/PrivateMessages.h"
#include "kernel.h"
#include "user_harness.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

// Sender and receiver share one process and thread here: a visible window carries the property,
// and the tests call second_start against it directly. The command line travels in a file whose
// path derives from the sender's thread id, and the window message carries only that id. The
// message is posted, so the tests pump before they look at what arrived.
constexpr const char* kSecondStartProperty = "secondstarttest";

class FirstInstance : public CWnd {
public:
    FirstInstance()
    {
        CreateEx(0, AfxRegisterWndClass(0), "first", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 50, 50, 400, 300, nullptr,
                 nullptr);
        ::SetProp(m_hWnd, kSecondStartProperty, reinterpret_cast<HANDLE>(1));
    }
    ~FirstInstance() override
    {
        ::RemoveProp(m_hWnd, kSecondStartProperty);
        // Destroyed here, while the WindowProc override and its vector still exist for the
        // messages that destruction sends.
        DestroyWindow();
    }
    std::vector<LPARAM> handed;

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message == WM_SECOND_INSTANCE_ARGS)
            handed.push_back(lParam);
        return CWnd::WindowProc(message, wParam, lParam);
    }
};

LumarchiveCommandLineInfo Regist(const char* folder)
{
    LumarchiveCommandLineInfo line;
    line.m_regist = { TRUE, folder };
    return line;
}

TEST(SecondStart, HandsItsArgumentsToTheFirstInstance)
{
    FirstInstance first;
    // Minimised first, so that the later IsIconic check proves the hand-over restored the window.
    first.ShowWindow(SW_MINIMIZE);
    lum::user::PumpUntilIdle();
    ASSERT_EQ(second_start::FindFirstInstance(kSecondStartProperty), first.GetSafeHwnd());
    ASSERT_TRUE(second_start::HandOver(Regist("/photos/summer"), kSecondStartProperty));
    lum::user::PumpUntilIdle();
    EXPECT_FALSE(first.IsIconic()) << "a minimised first instance is restored";
    ASSERT_EQ(first.handed.size(), 1u);
    EXPECT_EQ(static_cast<DWORD>(first.handed[0]), GetCurrentThreadId());
    LumarchiveCommandLineInfo received;
    ASSERT_TRUE(second_start::ReadHandOff(static_cast<DWORD>(first.handed[0]), received));
    EXPECT_STREQ(received.m_regist.value, "/photos/summer");
}

TEST(SecondStart, WithoutArgumentsOrWithADisabledWindowOnlyActivates)
{
    FirstInstance first;
    ASSERT_TRUE(second_start::HandOver(LumarchiveCommandLineInfo(), kSecondStartProperty));
    LumarchiveCommandLineInfo onlyS;
    onlyS.m_s.flag = TRUE; // "-s" last: no value, no arguments
    // TRUE means that a first instance was found, not that arguments were delivered.
    ASSERT_TRUE(second_start::HandOver(onlyS, kSecondStartProperty));
    first.EnableWindow(FALSE); // the first instance shows a modal dialog
    ASSERT_TRUE(second_start::HandOver(Regist("/photos"), kSecondStartProperty));
    lum::user::PumpUntilIdle();
    EXPECT_TRUE(first.handed.empty());
    // No file may stay behind either, as no message would tell the window to read it.
    EXPECT_FALSE(std::filesystem::exists(std::string(second_start::HandOffPath(GetCurrentThreadId()))));
    EXPECT_EQ(::GetForegroundWindow(), first.GetSafeHwnd());
}

TEST(SecondStart, NoFirstInstanceAfterThreeLooks)
{
    const DWORD start = GetTickCount();
    EXPECT_EQ(second_start::FindFirstInstance("no-such-program"), nullptr);
    // The unsigned difference survives a wrap of the tick count: from 0xFFFFFFF0 to 0x120 it gives
    // 304.
    EXPECT_GE(GetTickCount() - start, 290u);
    EXPECT_FALSE(second_start::HandOver(Regist("/photos"), "no-such-program"));
}

} // namespace
