/*
 * Logs the messages that reach windows of one shared class and lets a test answer them itself.
 * Each message is logged first, then offered to the current reaction, and goes on to DefWindowProc
 * when there is no reaction or it returns false. Log and reaction are shared by the whole process,
 * so the fixture resets both, draining the queue before it clears the log so that leftovers are
 * not counted.
 */
#include "UserTestSupport.h"

#include "user/Harness.h"
#include "checked_mutex.h"

namespace usertest {

namespace {

lum::Mutex g_reactionLock;
Reaction g_reaction GUARDED_BY(g_reactionLock);

LRESULT CALLBACK RecordingProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    Log().Add({ hwnd, msg, wParam, lParam });
    // The reaction is copied under the lock and called after its release, so it can send messages
    // that come back into this procedure.
    Reaction reaction;
    {
        lum::MutexLock guard(g_reactionLock);
        reaction = g_reaction;
    }
    LRESULT result = 0;
    if (reaction && reaction(hwnd, msg, wParam, lParam, &result))
        return result;
    return DefWindowProc(hwnd, msg, wParam, lParam);
}

} // namespace

MessageLog& Log()
{
    static MessageLog log;
    return log;
}

void WindowSystemTest::SetUp()
{
    SetReaction(nullptr);
    lum::user::PumpUntilIdle();
    Log().Clear();
}

void WindowSystemTest::TearDown()
{
    SetReaction(nullptr);
    ReleaseCapture();
    lum::user::PumpUntilIdle();
}

std::vector<Logged> Received(HWND hwnd, std::initializer_list<UINT> wanted)
{
    std::vector<Logged> out;
    for (auto& e : Log().Entries())
        if (e.hwnd == hwnd)
            for (UINT w : wanted)
                if (e.msg == w)
                    out.push_back(e);
    return out;
}

void SetReaction(Reaction reaction)
{
    lum::MutexLock guard(g_reactionLock);
    g_reaction = std::move(reaction);
}

const char* RecordingClass()
{
    static const char* name = [] {
        WNDCLASSEX wc;
        wc.style = CS_DBLCLKS;
        wc.lpfnWndProc = RecordingProc;
        wc.cbWndExtra = 16;
        wc.cbClsExtra = 8;
        wc.lpszClassName = "LumRecording";
        RegisterClassEx(&wc);
        return "LumRecording";
    }();
    return name;
}

int PumpPending()
{
    int count = 0;
    MSG msg;
    while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessage(&msg);
        ++count;
    }
    return count;
}

} // namespace usertest
