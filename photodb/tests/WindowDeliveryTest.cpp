// Completions reach real windows through their thread's message queue.
#include "DbTestSupport.h"

#include "photodb/DbMessages.h"
#include "photodb/KeywordRecords.h"

#include "kernel.h"
#include "user.h"
#include "test_wait.h"

#include <atomic>
#include <cstring>
#include <thread>

namespace {

// The initial values tell silence from delivery: requestId stays -2 unless the handler has read a
// table record, and count stays 0 unless a completion arrived.
struct Heard {
    std::string name;
    LONG requestId { -2 };
    int count { 0 };
};
// Set by the thread that owns the window, since a window procedure runs on that thread. While it
// is null, completions fall through to DefWindowProc.
thread_local Heard* t_heard = nullptr;

// Handles WM_DB_COMMAND_DONE as a keyword window does: compares the name, then
// reads the table record, which the requester holds.
LRESULT CALLBACK ListenerProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (msg == WM_DB_COMMAND_DONE && t_heard) {
        ++t_heard->count;
        t_heard->name = reinterpret_cast<const char*>(wParam);
        if (t_heard->name == "GetKeywordTableAll") {
            // The name decides the type behind lParam, so the cast is made only after the name has
            // matched.
            auto* record = reinterpret_cast<ADODBAccessor*>(lParam);
            t_heard->requestId = record->GetRequestId();
        }
        // Makes GetMessage return 0, which ends the first test's message loop after one
        // completion.
        PostQuitMessage(0);
        return 0;
    }
    return DefWindowProc(hwnd, msg, wParam, lParam);
}

const char* ListenerClass()
{
    // The static's initialiser runs once per process, even with several threads, so the class is
    // registered a single time.
    static const char* name = [] {
        WNDCLASS wc {};
        wc.lpfnWndProc = ListenerProc;
        wc.lpszClassName = "PhotoDbListener";
        RegisterClass(&wc);
        return "PhotoDbListener";
    }();
    return name;
}

class WindowDelivery : public LibraryTest { };

TEST_F(WindowDelivery, AWindowOnItsOwnThreadHearsTheNameAndTheRecord)
{
    Db().CreateKeyword(0, "Trips");
    Heard heard;
    // A window's messages arrive only on the thread that created it, so creation, message loop and
    // destruction all stay inside this thread.
    std::thread ui([&] {
        t_heard = &heard;
        HWND hwnd = CreateWindowEx(0, ListenerClass(), "listener", 0, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
        ASSERT_NE(hwnd, nullptr);
        Db().AddListener(hwnd);
        // The reference lasts to the end of the lambda, so the record named by lParam is still
        // alive when the loop dispatches the message.
        const RecordRef<ADODBAccessor> table = Db().RequestKeywordTable();
        ASSERT_TRUE(table);
        const LONG first = table->GetRequestId();
        MSG msg;
        while (GetMessage(&msg, nullptr, 0, 0) > 0)
            DispatchMessage(&msg);
        Db().RemoveListener(hwnd);
        DestroyWindow(hwnd);
        t_heard = nullptr;
        EXPECT_EQ(heard.requestId, first);
    });
    ui.join();
    EXPECT_EQ(heard.count, 1);
    EXPECT_EQ(heard.name, "GetKeywordTableAll");
}

TEST_F(WindowDelivery, AWindowDestroyedBeforeCompletionGetsNothing)
{
    Heard heard;
    // Both events are manual-reset and stay signalled, so it does not matter whether SetEvent or
    // the wait comes first.
    HANDLE hold = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    HANDLE started = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    // Keeps the database thread busy until the window is gone.
    struct Blocker : ADODBAccessor {
        HANDLE hold, started;
        Blocker(HANDLE h, HANDLE s) : hold(h), started(s) { }
        const char* GetName() const override { return "Blocker"; }
        BOOL OnResult(Recordset* rs) override
        {
            // Runs on the database thread: it reports that the thread is occupied, then holds it
            // there until the test sets the other event.
            SetEvent(started);
            WaitForSingleObject(hold, INFINITE);
            if (rs)
                rs->Release();
            return 1;
        }
    };
    std::atomic<int> destroyedRecords { 0 };
    // Counts its own destruction in the test's variable, which outlives the record because the
    // test waits for the queue before it returns.
    struct Counted : CreateKeywordRecord {
        std::atomic<int>* counter;
        Counted(const ListenerList* l, std::atomic<int>* c) : CreateKeywordRecord(l, 0, "late", -1), counter(c) { }
        ~Counted() override { ++*counter; }
    };
    std::thread ui([&] {
        t_heard = &heard;
        HWND hwnd = CreateWindowEx(0, ListenerClass(), "gone", 0, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
        ASSERT_NE(hwnd, nullptr);
        ASSERT_TRUE(Db().Submit(new Blocker(hold, started), nullptr, FALSE));
        // Once the blocker is known to be running, the next record can only wait behind it.
        ASSERT_EQ(WaitForSingleObject(started, 30000), WAIT_OBJECT_0);
        ListenerList listeners { hwnd };
        ASSERT_TRUE(Db().Submit(new Counted(&listeners, &destroyedRecords), nullptr, FALSE));
        // The order is the point of the test: the window goes while the record that names it is
        // still queued, and only then is the database thread let go.
        DestroyWindow(hwnd);
        SetEvent(hold);
        // Once the queue is empty and a synchronous lookup has run after the
        // record that was taken last, every earlier record has completed.
        ASSERT_TRUE(
            lum::test::WaitFor([&] { return !Db().GetThread()->HasEntries(); }, 30000, "the queue to drain"));
        // The keyword exists although nobody was left to be told of it.
        EXPECT_GT(Db().GetKeywordID("late", TRUE), 0);
        MSG msg;
        // PeekMessage returns at once on an empty queue, where GetMessage would wait for a message
        // that is not expected.
        while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE))
            DispatchMessage(&msg);
        t_heard = nullptr;
    });
    ui.join();
    EXPECT_EQ(heard.count, 0);
    EXPECT_EQ(destroyedRecords.load(), 1) << "the record was freed by its queue entry";
    CloseHandle(hold);
    CloseHandle(started);
}

} // namespace
