/*
 * Checks two dialogs that show the progress of work done on another thread. Values set by a worker
 * reach the controls only through messages that the window's own thread handles, so the tests pump
 * messages before they read a control. The first dialog also holds its values itself: they can be
 * set and read with no window, and a posted message refreshes the controls. The second ends when a
 * message tells it that the work is done. Both are tried open beside the test and in a modal loop.
 */
#include "uikit/UIDualProgressDlg.h"
#include "uikit/UIProgressDlg.h"

#include "DialogsTestUtil.h"
#include "UiTest.h"
#include "test_wait.h"
#include "env/PrivateMessages.h"
#include "env/TextFunctions.h"
#include "resources/uikit_dialogs_ids.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <thread>

using namespace dialogs_test;
using lum::user::PumpUntilIdle;

namespace {

CString ControlText(const CWnd& dialog, int id)
{
    CString text;
    dialog.GetDlgItemText(id, text);
    return text;
}

// Expected texts come from the same string resources as the dialog's, so the tests do not depend
// on their wording.
CString ProgressResourceText(UINT id)
{
    CString text;
    text.LoadString(id);
    return text;
}

// Runs `work` on a worker thread while this thread handles what the worker
// sends to its windows.
void OnWorker(const std::function<void()>& work)
{
    std::atomic<bool> finished { false };
    std::thread worker([&] {
        work();
        // Set last, so the wait below cannot end while the work is still running.
        finished = true;
    });
    // Joining straight away could hang: a worker that sends a message to a window waits until this
    // thread handles it.
    EXPECT_TRUE(lum::test::PumpUntil([&] { return finished.load(); }, 60000, "the work to finish"));
    worker.join();
    // Messages the worker posted just before it ended may still be queued.
    PumpUntilIdle();
}

// With FALSE, PBM_GETRANGE returns the upper limit of the range; TRUE would return the lower one.
int BarUpper(const CWnd& dialog, int id)
{
    return static_cast<int>(::SendDlgItemMessage(dialog.m_hWnd, id, PBM_GETRANGE, FALSE, 0));
}

int BarPosition(const CWnd& dialog, int id)
{
    return static_cast<int>(::SendDlgItemMessage(dialog.m_hWnd, id, PBM_GETPOS, 0, 0));
}

} // namespace

TEST(ProgressDlg, LargeTotalsAreShownAsPartsOfAHundredThousand)
{
    struct Case {
        uint64_t total, position;
        int upper, shown;
    };
    // Totals up to 100000 pass unchanged. A larger one becomes 100000 and the position keeps its
    // share: 0x140000000 is a quarter of 0x500000000, so it shows as 25000. Unscaled, 3000000000
    // would not fit the int that holds the upper limit. A total of 0 gives 0 and 0.
    const Case cases[] = {
        { 50000, 12345, 50000, 12345 },
        { 3000000000ull, 1500000000ull, 100000, 50000 },
        { 99999, 99999, 99999, 99999 },
        { 100000, 1, 100000, 1 },
        { 0x500000000ull, 0x140000000ull, 100000, 25000 }, // beyond 32 bits
        { 0, 0, 0, 0 },
    };
    for (const Case& c : cases) {
        UIProgressDlg::BarSetting setting = UIProgressDlg::ScaleBar(c.total, c.position);
        EXPECT_EQ(setting.upper, c.upper) << c.total;
        EXPECT_EQ(setting.position, c.shown) << c.total;
    }
}

TEST(ProgressDlg, CountersAndPositionsStopAtTheirLimits)
{
    // No window is created in this test; the dialog object alone keeps the values.
    UIProgressDlg dialog;
    dialog.SetDone(0, 0xFFFFFFFFu);
    dialog.IncrementDone(0);
    EXPECT_EQ(dialog.GetDone(0), 0xFFFFFFFFu);
    dialog.SetDone(1, 0);
    dialog.DecrementDone(1);
    EXPECT_EQ(dialog.GetDone(1), 0u);
    dialog.IncrementDone(1);
    EXPECT_EQ(dialog.GetDone(1), 1u);

    // The low half of a position comes before the high half. Adding 0x20 here would wrap round to
    // 0x10, which would look like a job that had just begun.
    dialog.SetPosition(0, 0xFFFFFFF0u, 0xFFFFFFFFu);
    dialog.AddPosition(0, 0x20, 0);
    EXPECT_EQ(dialog.GetPosition(0), UINT64_MAX) << "a sum that wraps becomes all ones";
    dialog.SetPosition(0, 5, 1);
    dialog.AddPosition(0, 0, 0);
    EXPECT_EQ(dialog.GetPosition(0), 0x100000005ull);
    // 0x100000005 + 0xFFFFFFFF is 0x200000004. The next call takes away exactly that, given as low
    // 4 and high 2.
    dialog.AddPosition(0, 0xFFFFFFFFu, 0);
    EXPECT_EQ(dialog.GetPosition(0), 0x200000004ull) << "the low half carries into the high";
    dialog.SubtractPosition(0, 4, 2);
    EXPECT_EQ(dialog.GetPosition(0), 0u);
    dialog.SetPosition(0, 10, 0);
    dialog.SubtractPosition(0, 11, 0);
    EXPECT_EQ(dialog.GetPosition(0), 0u) << "more than the position leaves 0";

    EXPECT_EQ(dialog.GetFormat(0), CString("%3u / %3u"));
    dialog.SetFormats("%u of %u", nullptr, "%u s left");
    EXPECT_EQ(dialog.GetFormat(0), CString("%u of %u"));
    EXPECT_EQ(dialog.GetFormat(1), CString("")) << "none is the empty text";
    EXPECT_EQ(dialog.GetFormat(2), CString("%u s left"));
    dialog.SetCount(2, 9); // no third bar
    // The value for the missing bar must not land on its neighbour, which still has its initial 0.
    EXPECT_EQ(dialog.GetCount(1), 0u);
}

TEST(ProgressDlg, AWorkerThreadsValuesReachTheDialog)
{
    HostWindow host;
    UIProgressDlg dialog(&host);
    dialog.SetMessage("Starting");
    ASSERT_TRUE(dialog.Create(IDD_UI_PROGRESS, &host));
    dialog.ShowWindow(SW_SHOW);
    EXPECT_EQ(ControlText(dialog, IDC_PROGRESS_TEXT), CString("Starting")) << "the message until the first refresh";
    EXPECT_EQ(ControlText(dialog, IDC_PROGRESS_LINE2), CString(""));
    EXPECT_FALSE(::IsWindowVisible(::GetDlgItem(dialog.m_hWnd, IDC_PROGRESS_LINE2)));

    std::thread worker([&] {
        dialog.SetCount(0, 8);
        dialog.SetDone(0, 3);
        dialog.SetTotal(0, 50000, 0);
        dialog.SetPosition(0, 12345, 0);
        dialog.SetTotal(1, 3000000000u, 0);
        dialog.SetPosition(1, 1500000000u, 0);
        dialog.SetStatusText("photo.jpg");
        dialog.SetBarVisible(1, FALSE);
        dialog.SetLine2Visible(TRUE);
        dialog.EnableCancel(2); // only 1 enables
    });
    // This thread handles no messages while it joins, so the setters must return without waiting
    // for it. The controls change only in the pump that follows.
    worker.join();
    PumpUntilIdle();

    CString counter;
    counter.Format(static_cast<UINT>(IDS_PROGRESS_COUNTER), 3u, 8u);
    EXPECT_EQ(ControlText(dialog, IDC_PROGRESS_TEXT), counter);
    EXPECT_EQ(BarUpper(dialog, IDC_PROGRESS_BAR1), 50000);
    EXPECT_EQ(BarPosition(dialog, IDC_PROGRESS_BAR1), 12345);
    // The 3000000000 set by the worker arrives scaled as by ScaleBar, with the position at half.
    EXPECT_EQ(BarUpper(dialog, IDC_PROGRESS_BAR2), 100000);
    EXPECT_EQ(BarPosition(dialog, IDC_PROGRESS_BAR2), 50000);
    EXPECT_EQ(ControlText(dialog, IDC_PROGRESS_STATUS), CString("photo.jpg"));
    // A hidden bar still takes its values: the range and position checked above belong to this
    // one.
    EXPECT_FALSE(::IsWindowVisible(::GetDlgItem(dialog.m_hWnd, IDC_PROGRESS_BAR2)));
    EXPECT_TRUE(::IsWindowVisible(::GetDlgItem(dialog.m_hWnd, IDC_PROGRESS_LINE2)));
    EXPECT_FALSE(::IsWindowEnabled(::GetDlgItem(dialog.m_hWnd, IDCANCEL)));

    // Once the window is gone the values are kept and nothing is posted.
    dialog.DestroyWindow();
    PumpUntilIdle();
    dialog.SetCount(0, 9);
    EXPECT_EQ(dialog.GetCount(0), 9u);
    MSG msg {};
    // With no window given, the search covers all of this thread's messages, also one posted to a
    // null window handle. The pump before SetCount has already removed earlier refreshes.
    EXPECT_FALSE(::PeekMessage(&msg, nullptr, UIProgressDlg::GetRefreshMessage(), UIProgressDlg::GetRefreshMessage(),
                               PM_NOREMOVE));
}

namespace {

// Keeps the dialog it is told about; the pointer stays null if the call never comes.
class ReadyListener : public UIDualProgressDlg::Listener {
public:
    void OnProgressDialogReady(UIDualProgressDlg* dialog) override { m_dialog = dialog; }
    UIDualProgressDlg* m_dialog { nullptr };
};

} // namespace

TEST(DualProgressDlg, ItsBarsTakeThePlaceholdersAndOneCanBeHidden)
{
    HostWindow host;
    ReadyListener listener;
    UIDualProgressDlg dialog;
    dialog.SetListener(&listener);
    // Set before Create. The second bar is still created, but it stays hidden.
    dialog.SetSingleBar(TRUE);
    ASSERT_TRUE(dialog.Create(&host));
    // Nothing was pumped since Create, so the listener must have been called before Create
    // returned.
    EXPECT_EQ(listener.m_dialog, &dialog);
    EXPECT_EQ(::GetDlgItem(dialog.m_hWnd, IDC_DUAL_PROGRESS_BAR1), nullptr) << "the placeholder is gone";
    ASSERT_NE(dialog.GetBar(0), nullptr);
    ASSERT_NE(dialog.GetBar(1), nullptr);
    EXPECT_TRUE(dialog.GetBar(0)->IsWindowVisible());
    EXPECT_FALSE(dialog.GetBar(1)->IsWindowVisible());
    EXPECT_EQ(ControlText(dialog, IDC_DUAL_PROGRESS_TEXT2), CString(""));
    EXPECT_EQ(ControlText(dialog, IDC_DUAL_PROGRESS_TEXT), ProgressResourceText(IDS_DUAL_PROGRESS_WORKING))
        << "the work is named before its first step";

    // Placed across the parent's middle and raised above it.
    RECT own {}, parent {};
    dialog.GetWindowRect(&own);
    host.GetWindowRect(&parent);
    EXPECT_EQ(own.left, (parent.left + parent.right) / 2 - (own.right - own.left) / 2);
    // Twice the dialog's height is taken off the middle, not half. With the parent from 0 to 400
    // and a height of 50, the top is at 100 and the bottom at 150, one height above the middle.
    EXPECT_EQ(own.top, (parent.top + parent.bottom) / 2 - 2 * (own.bottom - own.top));
    EXPECT_TRUE(dialog.IsWindowVisible());
}

TEST(DualProgressDlg, CancellingWaitsForTheWorkerAndSaysSoOnEveryUpdate)
{
    HostWindow host;
    UIDualProgressDlg dialog;
    ASSERT_TRUE(dialog.Create(&host));
    OnWorker([&] {
        dialog.SetRange(0, 10);
        dialog.SetPos(4);
    });
    EXPECT_EQ(ControlText(dialog, IDC_DUAL_PROGRESS_TEXT), ProgressResourceText(IDS_DUAL_PROGRESS_WORKING));
    EXPECT_EQ(dialog.GetBar(0)->GetPos(), 4);

    // Sent, not posted, so the click has been handled when the checks below run.
    dialog.SendMessage(WM_COMMAND, MAKEWPARAM(IDC_DUAL_PROGRESS_CANCEL, BN_CLICKED),
                       reinterpret_cast<LPARAM>(::GetDlgItem(dialog.m_hWnd, IDC_DUAL_PROGRESS_CANCEL)));
    EXPECT_TRUE(dialog.IsCancelled());
    EXPECT_TRUE(dialog.IsWindowVisible()) << "the dialog stays until the worker ends it";
    EXPECT_FALSE(::IsWindowEnabled(::GetDlgItem(dialog.m_hWnd, IDC_DUAL_PROGRESS_CANCEL)));
    // An update that arrives after the cancel must not bring the working text back.
    OnWorker([&] { dialog.SetPos(5); });
    EXPECT_EQ(ControlText(dialog, IDC_DUAL_PROGRESS_TEXT), ProgressResourceText(IDS_DUAL_PROGRESS_CANCELLING));

    dialog.DestroyWindow();

    // The worker ends the dialog; its answer says whether the job was cancelled.
    for (WPARAM cancelled : { 1, 0 }) {
        // A new dialog each time, with its cancel button untouched, so the answer depends only on
        // the wParam of the message: 1 gives IDCANCEL and 0 gives IDOK.
        UIDualProgressDlg running;
        const INT_PTR answer = RunModal(running, [cancelled](CDialog& box) { box.PostMessage(WM_WORK_DONE, cancelled, 0); });
        EXPECT_EQ(answer, cancelled ? IDCANCEL : IDOK);
    }
}

TEST(ProgressDlg, RunsModallyUntilTheUserCancels)
{
    HostWindow host;
    UIProgressDlg dialog(&host);
    // Set before there is a window, and expected in the control once the dialog runs.
    dialog.SetStatusText("first.jpg");
    std::thread worker;
    const INT_PTR answer = RunModal(dialog, [&](CDialog& box) {
        EXPECT_EQ(ControlText(box, IDC_PROGRESS_STATUS), CString("first.jpg"));
        CString title;
        box.GetWindowText(title);
        EXPECT_EQ(title, CString(GetAppTitle().c_str()));
        worker = std::thread([&] {
            dialog.SetCount(0, 2);
            dialog.IncrementDone(0);
        });
        // The join blocks the thread that runs the dialog, which works only because SetCount and
        // IncrementDone do not wait for it.
        worker.join();
        QueueClick(::GetDlgItem(box.m_hWnd, IDCANCEL));
    });
    EXPECT_EQ(answer, IDCANCEL);
    // The count outlives the modal run, since it belongs to the object and not to the window.
    EXPECT_EQ(dialog.GetDone(0), 1u);
}
