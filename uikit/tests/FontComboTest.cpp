/*
 * Checks a font list that shows every face in its own type. InitItems makes one record per list
 * entry, a worker thread renders a normal and a selected preview into each, and DrawItem copies a
 * finished preview or falls back to plain text. The records are shared between the threads, so
 * their contents are read under each record's lock. The order is fixed: fill the list, call
 * InitItems, start the worker, wait for it, then pump messages to receive the posted idle notice.
 * A hint window that names the entry under the pointer is tested as well.
 */
#include "uikit/UIBalloonWnd.h"
#include "uikit/UIHotFontCombo.h"

#include "SelfTreeTestUtil.h"
#include "UiTest.h"
#include "test_wait.h"
#include "env/PrivateMessages.h"

#include <chrono>
#include <future>
#include <thread>
#include <memory>
#include <string>
#include <vector>

namespace {

using selftreetest::RecordingWnd;

// The box is created without CBS_SORT, so a face's index here is also its index in the list and in
// the records.
const char* const kFaces[] = { "DejaVu Sans", "DejaVu Serif", "DejaVu Sans Mono" };

class FontCombo : public uitest::UiTest {
protected:
    void SetUp() override
    {
        UiTest::SetUp();
        ASSERT_TRUE(m_host.CreateIn(Frame(), CRect(0, 0, 400, 300)));
    }
    // Adds the three faces as often as asked: 100 copies make 300 entries, enough to keep the
    // worker busy. Creation is checked with EXPECT because ASSERT cannot be used in a function
    // that returns a value.
    std::unique_ptr<UIHotFontCombo> MakeBox(int copies = 1)
    {
        auto box = std::make_unique<UIHotFontCombo>();
        EXPECT_TRUE(box->Create(WS_CHILD | WS_VISIBLE | WS_VSCROLL | CBS_HASSTRINGS | CBS_AUTOHSCROLL |
                                    CBS_OWNERDRAWFIXED | CBS_DROPDOWNLIST,
                                CRect(10, 10, 200, 200), &m_host, 31));
        for (int i = 0; i < copies; ++i)
            for (const char* face : kFaces)
                box->AddString(face);
        return box;
    }
    RecordingWnd m_host;
};

using uitest::Canvas;

// Calls DrawItem directly with a hand-made request, so an entry can be painted into a memory
// canvas in a chosen state without waiting for the list to repaint.
void Draw(UIHotFontCombo& box, HDC dc, int index, UINT state, int height)
{
    DRAWITEMSTRUCT item {};
    item.CtlType = ODT_COMBOBOX;
    item.itemID = static_cast<UINT>(index);
    item.itemState = state;
    item.hDC = dc;
    item.rcItem = { 0, 0, UIHotFontCombo::kListWidth, height };
    box.DrawItem(&item);
}

// A preview pixel at (x, y) counted from the top of the entry.
COLORREF PreviewPixel(const std::vector<BYTE>& block, int x, int y)
{
    const auto* header = reinterpret_cast<const BITMAPINFOHEADER*>(block.data());
    // Rows are padded to a multiple of four bytes: a width of 10 has 30 bytes of colour and a
    // stride of 33 & ~3 = 32.
    const int stride = (header->biWidth * 3 + 3) & ~3;
    // The picture is stored with its bottom row first, so y 0 is the last row of the block. Pixels
    // are stored blue, green, red, hence the reversed order in the next line.
    const BYTE* row = block.data() + sizeof(BITMAPINFOHEADER) + static_cast<size_t>(header->biHeight - 1 - y) * stride;
    return RGB(row[3 * x + 2], row[3 * x + 1], row[3 * x]);
}

// A record's previews, copied under its lock.
struct Previews {
    bool rendered;
    std::vector<BYTE> normal;
    std::vector<BYTE> selected;
};

// The copies are made before the lock is released, so the caller can examine them at leisure while
// the worker goes on.
Previews Read(FontPreviewRecord* record)
{
    lum::MutexLock lock(record->lock);
    return { record->rendered, record->normalPreview, record->selectedPreview };
}

TEST_F(FontCombo, RecordsFollowTheListAndTheWorkerRendersThemAll)
{
    auto box = MakeBox();
    // Taken before InitItems, which changes the row height. An entry height of 16, for example,
    // would give previews of 18 and rows of 21.
    const int entryHeight = box->GetItemHeight(0);
    box->InitItems("DejaVu Sans");
    ASSERT_EQ(box->GetRecordCount(), 3);
    const int h = box->GetPreviewHeight();
    EXPECT_EQ(h, entryHeight + 2);
    EXPECT_EQ(box->GetItemHeight(0), h + 3) << "rows are three pixels taller than the previews";
    EXPECT_EQ(box->GetRecord(1)->faceName, "DejaVu Serif");
    EXPECT_FALSE(Read(box->GetRecord(0)).rendered);
    EXPECT_EQ(box->GetRecord(3), nullptr);

    {
        // Held up at the first record, the worker is surely still running.
        lum::MutexLock holdUp(box->GetRecord(0)->lock);
        ASSERT_TRUE(box->StartRenderThread());
        EXPECT_FALSE(box->StartRenderThread()) << "one worker at a time";
        EXPECT_TRUE(box->IsRunning());
    }
    // The lock is released at the end of the block above. Waiting while still holding it would
    // block the worker and run into the timeout.
    ASSERT_TRUE(box->WaitForRenderThread(30000));
    EXPECT_FALSE(box->IsRunning());
    // The idle notice is posted, so it reaches the host only when messages are pumped.
    uitest::Pump();
    auto idle = m_host.Of(WM_FONT_PREVIEW_IDLE);
    ASSERT_EQ(idle.size(), 1u);
    EXPECT_EQ(idle[0].wParam, reinterpret_cast<WPARAM>(box->GetSafeHwnd()));
    for (int i = 0; i < 3; ++i) {
        const Previews record = Read(box->GetRecord(i));
        ASSERT_TRUE(record.rendered) << box->GetRecord(i)->faceName;
        const auto* header = reinterpret_cast<const BITMAPINFOHEADER*>(record.normal.data());
        EXPECT_EQ(header->biWidth, UIHotFontCombo::kListWidth);
        // A bitmap height may be negative for rows stored from the top, so the size is compared
        // without its sign.
        EXPECT_EQ(header->biHeight < 0 ? -header->biHeight : header->biHeight, h);
        EXPECT_EQ(header->biBitCount, 24);
        EXPECT_EQ(record.selected.size(), record.normal.size());
        // The top left corner carries no ink and shows the ground each preview was painted on.
        EXPECT_EQ(PreviewPixel(record.selected, 0, 0), ::GetSysColor(COLOR_HIGHLIGHT));
        EXPECT_EQ(PreviewPixel(record.normal, 0, 0), ::GetSysColor(COLOR_WINDOW));
    }

    // A second run finds nothing left to do and reports idle again.
    ASSERT_TRUE(box->StartRenderThread());
    ASSERT_TRUE(box->WaitForRenderThread(30000));
    uitest::Pump();
    EXPECT_EQ(m_host.Count(WM_FONT_PREVIEW_IDLE), 2);
}

TEST_F(FontCombo, EntriesAreImagesOnlyInTheOpenListAndWhenNotBusy)
{
    auto box = MakeBox();
    box->InitItems("DejaVu Sans");
    ASSERT_TRUE(box->StartRenderThread());
    ASSERT_TRUE(box->WaitForRenderThread(30000));
    const int h = box->GetPreviewHeight();
    FontPreviewRecord* record = box->GetRecord(0);
    const Previews previews = Read(record);
    ASSERT_TRUE(previews.rendered);

    // Where the preview has ink, the copy must show it exactly.
    int inkX = -1;
    // Looks for a pixel that differs from the ground. Without ink a blank entry would match a
    // blank preview, and the comparisons below would prove nothing.
    for (int y = 0; y < h && inkX < 0; ++y)
        for (int x = 0; x < UIHotFontCombo::kListWidth && inkX < 0; ++x)
            if (PreviewPixel(previews.normal, x, y) != ::GetSysColor(COLOR_WINDOW))
                inkX = x;
    ASSERT_GE(inkX, 0) << "the preview shows the face name";

    // Compares the preview's h rows, not the three extra rows of the entry, and samples every
    // third column to save time.
    auto drawnMatches = [&](Canvas& canvas) {
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < UIHotFontCombo::kListWidth; x += 3)
                if (canvas.At(x, y) != PreviewPixel(previews.normal, x, y))
                    return false;
        return true;
    };

    Canvas closed(UIHotFontCombo::kListWidth, h + 3);
    Draw(*box, closed.Handle(), 0, 0, h + 3);
    EXPECT_FALSE(drawnMatches(closed)) << "a closed list draws plain text";

    box->ShowDropDown(TRUE);
    uitest::Pump();
    ASSERT_TRUE(box->GetDroppedState());
    Canvas open(UIHotFontCombo::kListWidth, h + 3);
    Draw(*box, open.Handle(), 0, 0, h + 3);
    EXPECT_TRUE(drawnMatches(open)) << "a rendered entry is copied 1:1";
    EXPECT_FALSE(record->busy);

    // Set by hand to stand for a worker in the middle of this record. The preview is finished and
    // the list is open, so the flag alone causes the fallback to text.
    record->busy = true; // the worker at it
    Canvas busy(UIHotFontCombo::kListWidth, h + 3);
    Draw(*box, busy.Handle(), 0, 0, h + 3);
    EXPECT_FALSE(drawnMatches(busy)) << "a busy record is drawn as text, not waited for";
    EXPECT_EQ(busy.At(1, 1), ::GetSysColor(COLOR_WINDOW));
    record->busy = false;

    Canvas selected(UIHotFontCombo::kListWidth, h + 3);
    Draw(*box, selected.Handle(), 0, ODS_SELECTED, h + 3);
    EXPECT_EQ(selected.At(1, 1), PreviewPixel(previews.selected, 1, 1));
    Draw(*box, selected.Handle(), 7, 0, h + 3); // no such entry: nothing drawn, nothing broken
    box->ShowDropDown(FALSE);
    uitest::Pump();
}

TEST_F(FontCombo, ChoosingAFacePostsOneNoticeAndKeepsTheName)
{
    auto box = MakeBox();
    box->InitItems("DejaVu Sans");
    box->SetCurSel(2);
    // SetCurSel sends no notification of its own, so the test sends the parent the message that a
    // choice by the user would cause.
    m_host.SendMessage(WM_COMMAND, MAKEWPARAM(31, CBN_SELCHANGE), reinterpret_cast<LPARAM>(box->GetSafeHwnd()));
    uitest::Pump();
    EXPECT_EQ(m_host.Count(WM_FONT_CHOSEN), 1);
    EXPECT_EQ(m_host.Last(WM_FONT_CHOSEN).wParam, 0u);
    EXPECT_EQ(box->GetCurrentFaceName(), "DejaVu Sans Mono");

    // A new list selects the current face again.
    box->ResetContent();
    for (const char* face : kFaces)
        box->AddString(face);
    // The argument names index 0, but the face chosen earlier takes precedence, so index 2 is
    // selected.
    box->InitItems("DejaVu Sans");
    EXPECT_EQ(box->GetCurSel(), 2);
}

TEST_F(FontCombo, TheWheelElsewhereLeavesTheFocusedFaceAlone)
{
    auto box = MakeBox();
    box->InitItems("DejaVu Sans");
    box->SetCurSel(1);
    box->SetFocus();
    uitest::Pump();
    CRect rect;
    box->GetWindowRect(&rect);
    // Below the box, over the palette: the wheel that nothing there takes
    // reaches the focused box, which must not change the face.
    lum::user::InjectWheel(POINT { rect.CenterPoint().x, rect.bottom + 40 }, -WHEEL_DELTA);
    uitest::Pump();
    EXPECT_EQ(box->GetCurSel(), 1);
    EXPECT_EQ(m_host.Count(WM_FONT_CHOSEN), 0);
}

TEST_F(FontCombo, DestroyedWhileRenderingStopsTheWorkerQuietly)
{
    auto box = MakeBox(100);
    box->InitItems("DejaVu Sans");
    // The worker is held up at its second record until the box is going.
    FontPreviewRecord* second = box->GetRecord(1);
    // Tells the test that the holder has the lock. Starting the worker earlier would let it pass
    // the second record before it is held.
    std::promise<void> held;
    std::thread holder([second, &held] {
        lum::MutexLock holdUp(second->lock);
        held.set_value();
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    });
    held.get_future().wait();
    ASSERT_TRUE(box->StartRenderThread());
    // The box goes only once the worker has claimed the held record: the
    // worker then keeps the records alive until the holder lets go (had the
    // box gone earlier, the worker would stop at once and free the record
    // whose lock the holder still holds).
    ASSERT_TRUE(lum::test::WaitFor([&] { return second->busy.load(); }, 5000, "the worker at the held record")) << "the worker never reached the held record";
    const auto start = std::chrono::steady_clock::now();
    // The holder may still have the lock for up to 200 ms at this point, so the box is destroyed
    // while its worker is stuck with nearly 300 records left.
    box.reset();
    holder.join();
    // Rendering must break off early: the time limit covers the destruction and the join together.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
    uitest::Pump();
    EXPECT_EQ(m_host.Count(WM_FONT_PREVIEW_IDLE), 0) << "nobody is told about a box that is gone";
}

TEST(BalloonPlace, KeepsTwoPixelsLeftOfTheListsRightEdge)
{
    const RECT list { 0, 0, 220, 300 };
    // Ten pixels right of the cursor the hint would span 210 to 270. That passes 220 - 2 = 218, so
    // it is moved left to span 158 to 218.
    const CRect nearEdge = UIBalloonWnd::Place(CPoint(200, 50), list, CSize(60, 20));
    EXPECT_EQ(nearEdge.right, 218);
    EXPECT_EQ(nearEdge.top, 60);
    EXPECT_EQ(nearEdge.Width(), 60);
    const CRect roomy = UIBalloonWnd::Place(CPoint(20, 50), list, CSize(60, 20));
    EXPECT_EQ(roomy.left, 30) << "ten pixels right of and below the cursor";
    EXPECT_EQ(roomy.top, 60);
}

TEST_F(FontCombo, HintShowsTheNameInAYellowBox)
{
    auto box = MakeBox();
    UIBalloonWnd& hint = box->GetHint();
    ASSERT_NE(hint.GetSafeHwnd(), nullptr);
    EXPECT_FALSE(hint.IsWindowVisible());
    EXPECT_TRUE(hint.GetExStyle() & WS_EX_TOPMOST);
    hint.SetText("DejaVu Serif");
    // Null leaves the previous text in place.
    hint.SetText(nullptr);
    EXPECT_EQ(hint.GetText(), "DejaVu Serif");
    hint.Show(CPoint(100, 100), CRect(0, 0, 1000, 1000));
    uitest::Pump();
    EXPECT_TRUE(hint.IsWindowVisible());
    CRect rect;
    hint.GetWindowRect(&rect);
    EXPECT_EQ(rect.TopLeft(), CPoint(110, 110));
    EXPECT_GT(rect.Width(), 10);
    uitest::Shot shot(hint.GetSafeHwnd());
    ASSERT_FALSE(shot.Empty());
    // Just inside the outline near the right edge, where no letter reaches, so the plain fill is
    // read.
    EXPECT_EQ(shot.Window(rect.Width() - 3, 1), RGB(255, 255, 225));
    EXPECT_EQ(shot.Window(0, 0), RGB(0, 0, 0)) << "a black outline";
    hint.Hide();
    EXPECT_FALSE(hint.IsWindowVisible());
}

} // namespace

namespace {

TEST_F(FontCombo, RestingOnAnOpenEntryShowsItsNameAndLeavingTheListHidesIt)
{
    auto box = MakeBox();
    box->InitItems("DejaVu Sans");
    box->SetCurSel(0);
    box->ShowDropDown(TRUE);
    uitest::Pump();
    ASSERT_TRUE(box->GetDroppedState());
    CRect list;
    box->GetDroppedControlRect(&list);
    EXPECT_EQ(list.Width(), UIHotFontCombo::kListWidth) << "the open list is as wide as the previews";
    EXPECT_TRUE(box->IsDropListAttached());
    const int row = box->GetItemHeight(0);
    // One and a half rows down is the middle of the second entry, and the extra pixel allows for
    // the list's border.
    const POINT onSecond { list.left + 20, list.top + row + row / 2 + 1 };
    lum::user::InjectMouse(WM_MOUSEMOVE, onSecond);
    // The hint appears after the pointer has rested for a while, so messages are pumped for 1.4
    // seconds and not just until the queue is empty.
    selftreetest::PumpFor(1400);
    UIBalloonWnd& hint = box->GetHint();
    ASSERT_TRUE(hint.IsWindowVisible());
    EXPECT_EQ(hint.GetText(), "DejaVu Serif");
    CRect shown;
    hint.GetWindowRect(&shown);
    EXPECT_LE(shown.right, list.right - 2);
    // Shown over the open list, not behind it.
    ASSERT_TRUE(CRect().IntersectRect(&shown, &list));
    EXPECT_EQ(::WindowFromPoint(shown.CenterPoint()), hint.GetSafeHwnd());
    CRect both;
    both.UnionRect(&shown, &list);
    // Reads the screen itself and not one window, so a hint hidden behind the list would show the
    // list's pixels. Positions in the picture count from the corner of the joined rectangle.
    const auto screen = lum::user::GrabScreenPixels(both);
    lum::user::SaveTestPicture(screen, "FontCombo-hint-over-open-list");
    EXPECT_EQ(screen.ColorAt(shown.left + 3 - both.left, shown.top + 2 - both.top), RGB(255, 255, 225))
        << "the hint's yellow shows where it overlaps the list";

    lum::user::InjectMouse(WM_MOUSEMOVE, POINT { list.right + 50, list.bottom + 50 });
    selftreetest::PumpFor(1400);
    EXPECT_FALSE(hint.IsWindowVisible());
    box->ShowDropDown(FALSE);
    uitest::Pump();
}

// The list is widened for the previews from its left edge; a box beside the
// screen's right edge opens it leftwards, under the box's right edge, so that
// no preview is cut off. In the middle of the screen it opens as before.
TEST_F(FontCombo, TheWidenedListStaysOnTheScreenBesideItsRightEdge)
{
    MONITORINFO monitor {};
    monitor.cbSize = sizeof monitor;
    ASSERT_TRUE(::GetMonitorInfo(::MonitorFromWindow(Frame(), MONITOR_DEFAULTTONEAREST), &monitor));
    const CRect work(monitor.rcWork);
    auto box = MakeBox();
    box->InitItems("DejaVu Sans");
    struct Place {
        const char* name;
        int boxRight; // where the box's right edge goes on the screen
    };
    const Place places[] = { { "beside the right edge", work.right - 4 }, { "in the middle", work.CenterPoint().x } };
    for (const Place& place : places) {
        SCOPED_TRACE(place.name);
        CRect shown;
        box->GetWindowRect(&shown);
        CRect frame;
        ::GetWindowRect(Frame(), &frame);
        ::SetWindowPos(Frame(), nullptr, frame.left + place.boxRight - shown.right, frame.top, 0, 0,
                       SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        uitest::Pump();
        box->GetWindowRect(&shown);
        // The check below means something only if the box really arrived at the wanted place.
        ASSERT_EQ(shown.right, place.boxRight);
        box->ShowDropDown(TRUE);
        uitest::Pump();
        ASSERT_TRUE(box->GetDroppedState());
        CRect list;
        box->GetDroppedControlRect(&list);
        EXPECT_EQ(list.Width(), UIHotFontCombo::kListWidth);
        EXPECT_LE(list.right, work.right);
        EXPECT_GE(list.left, work.left);
        // The same condition decides the expected side: a list that would cross the work area's
        // right edge from the box's left edge must line up with the box's right edge instead.
        if (shown.left + UIHotFontCombo::kListWidth > work.right)
            EXPECT_EQ(list.right, shown.right) << "opens leftwards under the box";
        else
            EXPECT_EQ(list.left, shown.left) << "opens rightwards from the box";
        // The list is closed before the next place, so that it opens afresh at the new position.
        box->ShowDropDown(FALSE);
        uitest::Pump();
    }
}

} // namespace
