// Carets, mouse tracking, dragging windows, the Alt key, input method
// contexts, window shapes, update locks, animated showing, sends with a
// callback and property enumeration.
#include "UserTestSupport.h"

#include "gdi.h"
#include "test_wait.h"
#include "user/Harness.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using namespace usertest;
using namespace lum::user;

namespace {

// Exercises how windows respond to a person and to each other: caret, pointer, drags, keys, input
// methods, painting limits, activation and calls between threads. A typical test makes a window
// with MakeTop, injects input or calls the interface, pumps the queue, and then checks the message
// log, the window's state or its pixels. Results that depend on time or on another thread are
// awaited with PumpUntil, since one pass over the queue may come too early. Where a second thread
// takes part, the test's own thread has to keep pumping until that thread's work is done, and
// joins it afterwards.
class InteractionTest : public WindowSystemTest { };

// Pumps after creation so that the messages of showing and activating are handled before the
// caller acts. They remain in the log, so a test that counts messages clears it afterwards. The
// default style has no frame, which makes client and window coordinates the same.
HWND MakeTop(DWORD style = WS_POPUP | WS_VISIBLE, int x = 100, int y = 100, int w = 200, int h = 150)
{
    HWND hwnd = CreateWindowEx(0, RecordingClass(), "top", style, x, y, w, h, nullptr, nullptr, nullptr, nullptr);
    PumpUntilIdle();
    return hwnd;
}

// The mask drops the alpha byte and leaves 0xRRGGBB. A COLORREF has red in the lowest byte
// instead, so a fill with RGB(0, 0, 255) reads back here as 0x0000FF.
QRgb Pixel(HWND hwnd, int x, int y) { return GrabWindow(hwnd).pixel(x, y) & 0xFFFFFF; }

// Paints at once through a window DC instead of waiting for WM_PAINT, so a window shape or an
// update lock acts on it directly. The brush is not selected into the DC and can be deleted right
// after use.
void Fill(HWND hwnd, COLORREF color)
{
    HDC dc = GetDC(hwnd);
    RECT client {};
    GetClientRect(hwnd, &client);
    HBRUSH brush = CreateSolidBrush(color);
    FillRect(dc, &client, brush);
    DeleteObject(brush);
    ReleaseDC(hwnd, dc);
}

using lum::test::PumpUntil;

} // namespace

TEST_F(InteractionTest, TheCaretInvertsItsPixelsBlinksAndStepsAsideForPainting)
{
    HWND hwnd = MakeTop();
    Fill(hwnd, RGB(255, 255, 255));
    // Two pixels wide: at x = 20 it covers columns 20 and 21, so column 22 must keep the
    // background.
    ASSERT_TRUE(CreateCaret(hwnd, nullptr, 2, 10));
    ASSERT_TRUE(SetCaretPos(20, 30));
    EXPECT_EQ(Pixel(hwnd, 20, 30), 0xFFFFFFu); // a new caret is hidden
    ASSERT_TRUE(ShowCaret(hwnd));
    EXPECT_EQ(Pixel(hwnd, 20, 30), 0x000000u);
    EXPECT_EQ(Pixel(hwnd, 22, 30), 0xFFFFFFu);
    POINT pos {};
    GetCaretPos(&pos);
    EXPECT_EQ(pos.x, 20);

    // Hide and show nest; moving redraws it at its new place.
    HideCaret(hwnd);
    HideCaret(hwnd);
    ShowCaret(hwnd);
    // Two hides need two shows. After the first show one hide is still outstanding, and the pixels
    // stay as they were.
    EXPECT_EQ(Pixel(hwnd, 20, 30), 0xFFFFFFu);
    ShowCaret(hwnd);
    SetCaretPos(50, 30);
    EXPECT_EQ(Pixel(hwnd, 20, 30), 0xFFFFFFu);
    EXPECT_EQ(Pixel(hwnd, 50, 30), 0x000000u);

    // A paint over it does not leave inverted pixels behind.
    InvalidateRect(hwnd, nullptr, TRUE);
    UpdateWindow(hwnd);
    Fill(hwnd, RGB(255, 255, 255));
    // Without erasing, so the white at the caret comes from the paint handler below and not from
    // the background.
    InvalidateRect(hwnd, nullptr, FALSE);
    SetReaction([](HWND h, UINT msg, WPARAM, LPARAM, LRESULT* result) {
        if (msg != WM_PAINT)
            return false;
        // BeginPaint and EndPaint bracket the drawing: the caret has to be off the screen between
        // them. If it stayed, the white fill would cover it and the next inversion would be out of
        // step. BeginPaint also validates the area, without which WM_PAINT would keep coming.
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(h, &ps);
        FillRect(dc, &ps.rcPaint, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
        EndPaint(h, &ps);
        *result = 0;
        return true;
    });
    UpdateWindow(hwnd);
    EXPECT_EQ(Pixel(hwnd, 50, 30), 0x000000u); // shown again after the paint
    EXPECT_EQ(Pixel(hwnd, 20, 30), 0xFFFFFFu);

    // It blinks on its own.
    SetCaretBlinkTime(20);
    SetCaretPos(50, 30);
    // Both phases are awaited, as either may be showing when the wait begins.
    EXPECT_TRUE(PumpUntil([&] { return Pixel(hwnd, 50, 30) == 0xFFFFFFu; }));
    EXPECT_TRUE(PumpUntil([&] { return Pixel(hwnd, 50, 30) == 0x000000u; }));
    // The blink time is not tied to this window or caret, so the short one must not be left
    // behind.
    SetCaretBlinkTime(530);
    EXPECT_TRUE(DestroyCaret());
    // Destroying the caret has to restore the pixels whichever phase of the blink it was in.
    EXPECT_EQ(Pixel(hwnd, 50, 30), 0xFFFFFFu);
    EXPECT_FALSE(ShowCaret(hwnd));
    DestroyWindow(hwnd);
}

TEST_F(InteractionTest, TrackedWindowsHearWhenThePointerLeavesOrRests)
{
    HWND a = MakeTop(WS_POPUP | WS_VISIBLE, 100, 100, 100, 100);
    HWND b = MakeTop(WS_POPUP | WS_VISIBLE, 300, 100, 100, 100);
    // A tracking request is used up once it is answered, so each move asks again for the window it
    // reached. That is how the second window comes to be tracked without a call of its own.
    SetReaction([](HWND h, UINT msg, WPARAM, LPARAM, LRESULT*) {
        if (msg == WM_MOUSEMOVE) {
            TRACKMOUSEEVENT track;
            track.dwFlags = TME_LEAVE | TME_HOVER;
            track.hwndTrack = h;
            track.dwHoverTime = 30;
            TrackMouseEvent(&track);
        }
        return false;
    });
    InjectMouse(WM_MOUSEMOVE, { 150, 150 });
    PumpUntilIdle();
    EXPECT_TRUE(PumpUntil([&] { return !Log().Only({ WM_MOUSEHOVER }, a).empty(); }));
    auto hover = Log().Only({ WM_MOUSEHOVER }, a);
    // One rest gives one hover: without a further move nothing renews the request.
    EXPECT_EQ(hover.size(), 1u);
    InjectMouse(WM_MOUSEMOVE, { 350, 150 });
    PumpUntilIdle();
    EXPECT_EQ(Log().Only({ WM_MOUSELEAVE }, a).size(), 1u);
    EXPECT_TRUE(Log().Only({ WM_MOUSELEAVE }, b).empty());
    // The pointer leaves every window of the program.
    InjectMouseLeave();
    PumpUntilIdle();
    EXPECT_EQ(Log().Only({ WM_MOUSELEAVE }, b).size(), 1u);

    // Tracking a window the pointer is not over answers at once.
    SetReaction(nullptr);
    Log().Clear();
    TRACKMOUSEEVENT track;
    track.dwFlags = TME_LEAVE;
    track.hwndTrack = a;
    // The call itself succeeds although the pointer is elsewhere. The answer is the leave message,
    // found after pumping.
    EXPECT_TRUE(TrackMouseEvent(&track));
    PumpUntilIdle();
    EXPECT_EQ(Log().Only({ WM_MOUSELEAVE }, a).size(), 1u);
    TRACKMOUSEEVENT bad;
    // A structure size that does not fit is refused.
    bad.cbSize = 4;
    EXPECT_FALSE(TrackMouseEvent(&bad));
    DestroyWindow(a);
    DestroyWindow(b);

    // Non-client tracking ends when the pointer moves from the caption into the client area.
    HWND frame = MakeTop(WS_OVERLAPPEDWINDOW | WS_VISIBLE, 100, 100, 300, 200);
    // The caption spans 104 to 123 vertically, so y = 110 lies on it and y = 200 further down is
    // in the client area.
    InjectMouse(WM_MOUSEMOVE, { 200, 110 });
    PumpUntilIdle();
    Log().Clear();
    TRACKMOUSEEVENT nc;
    nc.dwFlags = TME_LEAVE | TME_NONCLIENT;
    nc.hwndTrack = frame;
    ASSERT_TRUE(TrackMouseEvent(&nc));
    TRACKMOUSEEVENT query;
    // A query starts no tracking. It fills the structure with the request in force, so the flags
    // come back without TME_QUERY.
    query.dwFlags = TME_QUERY | TME_NONCLIENT;
    ASSERT_TRUE(TrackMouseEvent(&query));
    EXPECT_EQ(query.hwndTrack, frame);
    EXPECT_EQ(query.dwFlags, static_cast<DWORD>(TME_LEAVE | TME_NONCLIENT));
    InjectMouse(WM_MOUSEMOVE, { 200, 200 });
    PumpUntilIdle();
    EXPECT_EQ(Log().Only({ WM_NCMOUSELEAVE, WM_MOUSELEAVE }, frame), (std::vector<UINT> { WM_NCMOUSELEAVE }));
    DestroyWindow(frame);
}

TEST_F(InteractionTest, DraggingTheCaptionOrABorderMovesAndSizesTheWindow)
{
    HWND hwnd = MakeTop(WS_OVERLAPPEDWINDOW | WS_VISIBLE, 100, 100, 300, 200);
    std::vector<UINT> loop;
    SetReaction([&](HWND h, UINT msg, WPARAM, LPARAM lParam, LRESULT*) {
        if (h == hwnd && (msg == WM_ENTERSIZEMOVE || msg == WM_EXITSIZEMOVE))
            loop.push_back(msg);
        if (h == hwnd && msg == WM_SIZING) {
            // The window keeps its width a multiple of ten.
            auto* r = reinterpret_cast<RECT*>(lParam);
            // The rectangle is changed in place. Integer division rounds the width down, and only
            // the right edge moves, so the left one stays put while the right border is dragged.
            r->right = r->left + (r->right - r->left) / 10 * 10;
        }
        return false;
    });
    // The move loop runs on this thread; the pointer moves from another, as a person's would.
    // Injecting asks this thread's windows where the pointer is: this thread pumps until
    // the hand is done, however slowly a busy machine runs it, and only then waits for it.
    auto drag = [](POINT from, POINT to) {
        std::atomic<bool> done { false };
        // The points are copied into the thread, while the flag is shared by reference. That is
        // sound because the thread is joined before the flag goes out of scope.
        std::thread hand([=, &done] {
            InjectMouse(WM_LBUTTONDOWN, from);
            // Gives the window's thread time to take up the press before the moves arrive.
            Sleep(20);
            InjectMouse(WM_MOUSEMOVE, { (from.x + to.x) / 2, (from.y + to.y) / 2 });
            InjectMouse(WM_MOUSEMOVE, to);
            InjectMouse(WM_LBUTTONUP, to);
            done = true;
        });
        EXPECT_TRUE(PumpUntil([&] { return done.load(); }, 10000, "the injected drag"));
        hand.join();
        PumpUntilIdle();
    };
    // The pointer travels 50 right and 30 down, and the window must follow by the same amount from
    // 100, 100 without changing its size.
    drag({ 200, 110 }, { 250, 140 }); // the caption
    RECT rect {};
    GetWindowRect(hwnd, &rect);
    EXPECT_EQ(rect.left, 150);
    EXPECT_EQ(rect.top, 130);
    EXPECT_EQ(rect.right - rect.left, 300);
    EXPECT_EQ(loop, (std::vector<UINT> { WM_ENTERSIZEMOVE, WM_EXITSIZEMOVE }));
    EXPECT_EQ(GetCapture(), nullptr);

    // Pressed 2 pixels inside the right edge and halfway down, away from the corners, so that only
    // the width changes.
    drag({ rect.right - 2, 230 }, { rect.right + 57, 230 }); // the right border
    RECT sized {};
    GetWindowRect(hwnd, &sized);
    EXPECT_EQ(sized.left, rect.left);
    EXPECT_EQ(sized.right - sized.left, 350); // 357 kept to a multiple of ten
    EXPECT_EQ(sized.bottom - sized.top, 200);
    DestroyWindow(hwnd);
}

// A busy program may take up a press on a border only after the pointer has
// moved off the window and let go: that release reached no window of ours.
TEST_F(InteractionTest, ADragWhoseButtonWentUpBeforeItStartedEndsWhereThePointerIs)
{
    HWND hwnd = MakeTop(WS_OVERLAPPEDWINDOW | WS_VISIBLE, 100, 100, 300, 200);
    RECT rect {};
    GetWindowRect(hwnd, &rect);
    // All three events are queued before this thread pumps, so the button is already up when the
    // press is handled.
    InjectMouse(WM_LBUTTONDOWN, { rect.right - 2, 230 });
    InjectMouse(WM_MOUSEMOVE, { rect.right + 40, 230 });
    InjectMouse(WM_LBUTTONUP, { rect.right + 40, 230 });
    // Should the drag wait for a release that never comes, a second hand ends it
    // after a while so that the test fails instead of hanging.
    std::atomic<bool> finished { false };
    // Looks every 50 milliseconds, up to 100 times, which gives the drag about five seconds before
    // it steps in.
    std::thread rescue([&] {
        for (int i = 0; i < 100 && !finished; ++i)
            Sleep(50);
        if (!finished) {
            InjectMouse(WM_LBUTTONDOWN, { rect.right + 40, 230 });
            InjectMouse(WM_LBUTTONUP, { rect.right - 2, 230 });
        }
    });
    // The sizing loop runs inside this call, which returns only when the drag has ended.
    PumpUntilIdle();
    // Set before the join, so that the helper stops without injecting anything. It refers to
    // locals of this test and must be finished before they go.
    finished = true;
    rescue.join();
    RECT sized {};
    GetWindowRect(hwnd, &sized);
    EXPECT_EQ(sized.right - sized.left, 342); // followed the pointer 42 pixels
    EXPECT_EQ(GetCapture(), nullptr);
    DestroyWindow(hwnd);
}

TEST_F(InteractionTest, AltAloneAndAltWithALetterOpenTheMenuBar)
{
    HWND hwnd = MakeTop(WS_OVERLAPPEDWINDOW | WS_VISIBLE);
    SetFocus(hwnd);
    Log().Clear();
    InjectKey(VK_MENU, true);
    InjectKey(VK_MENU, false);
    PumpUntilIdle();
    // The letter uses up the Alt press: releasing Alt afterwards must not open the menu bar a
    // second time, which would add a third entry below.
    InjectKey(VK_MENU, true);
    InjectKey('F', true);
    InjectKey('F', false);
    InjectKey(VK_MENU, false);
    PumpUntilIdle();
    std::vector<LPARAM> menus;
    // The low four bits of wParam in WM_SYSCOMMAND belong to the system and are masked off before
    // comparing. lParam holds the letter in lower case, or 0 for Alt alone.
    for (auto& e : Log().Entries())
        if (e.hwnd == hwnd && e.msg == WM_SYSCOMMAND && (e.wParam & 0xFFF0) == SC_KEYMENU)
            menus.push_back(e.lParam);
    EXPECT_EQ(menus, (std::vector<LPARAM> { 0, 'f' }));
    DestroyWindow(hwnd);
}

TEST_F(InteractionTest, InputMethodContextsFollowTheirWindows)
{
    HWND top = MakeTop();
    HWND edit = CreateWindowEx(0, RecordingClass(), "", WS_CHILD | WS_VISIBLE, 0, 0, 50, 20, top, nullptr, nullptr,
                               nullptr);
    Log().Clear();
    SetFocus(edit);
    // The window hears about its input context before it hears that it has the focus.
    EXPECT_EQ(Log().Only({ WM_IME_SETCONTEXT, WM_SETFOCUS }, edit), (std::vector<UINT> { WM_IME_SETCONTEXT, WM_SETFOCUS }));
    HIMC context = ImmGetContext(edit);
    ASSERT_NE(context, nullptr);
    EXPECT_EQ(ImmGetContext(top), context); // the thread's default context
    EXPECT_TRUE(ImmGetOpenStatus(context));
    COMPOSITIONFORM form;
    form.dwStyle = CFS_POINT;
    form.ptCurrentPos = { 5, 6 };
    EXPECT_TRUE(ImmSetCompositionWindow(context, &form));
    COMPOSITIONFORM back;
    ImmGetCompositionWindow(context, &back);
    EXPECT_EQ(back.ptCurrentPos.y, 6);
    // Both start at values other than the expected ones, so the checks show that the call wrote
    // them.
    DWORD conversion = 0, sentence = 1;
    EXPECT_TRUE(ImmSetConversionStatus(context, IME_CMODE_NOCONVERSION, IME_SMODE_NONE));
    EXPECT_TRUE(ImmGetConversionStatus(context, &conversion, &sentence));
    EXPECT_EQ(conversion, static_cast<DWORD>(IME_CMODE_NOCONVERSION));
    EXPECT_EQ(sentence, static_cast<DWORD>(IME_SMODE_NONE));
    EXPECT_FALSE(ImmSetConversionStatus(nullptr, 0, 0));

    // A composition, then the program commits it itself.
    Log().Clear();
    InjectComposition(U"\U0001F600a");
    PumpUntilIdle();
    char16_t wide[8] {};
    // The result is in bytes: the first character takes two UTF-16 units and the letter one, so 3
    // units make 6 bytes.
    EXPECT_EQ(ImmGetCompositionStringW(context, GCS_COMPSTR, wide, sizeof(wide)), 6);
    EXPECT_EQ(wide[2], u'a');
    // A null buffer asks for the length. The narrow form is UTF-8 here, with 4 bytes for the first
    // character and 1 for the letter.
    EXPECT_EQ(ImmGetCompositionString(context, GCS_COMPSTR, nullptr, 0), 5);
    // Three bytes cannot hold the first character's four, so nothing is copied.
    char narrow[3] {};
    EXPECT_EQ(ImmGetCompositionString(context, GCS_COMPSTR, narrow, sizeof(narrow)), 0); // never half a character
    EXPECT_TRUE(ImmNotifyIME(context, NI_COMPOSITIONSTR, CPS_COMPLETE, 0));
    PumpUntilIdle();
    std::vector<WPARAM> chars;
    for (auto& e : Log().Entries())
        if (e.hwnd == edit && e.msg == WM_CHAR)
            chars.push_back(e.wParam);
    // A character beyond 16 bits arrives as one WM_CHAR with its whole code point, not as two
    // halves.
    EXPECT_EQ(chars, (std::vector<WPARAM> { 0x1F600, 'a' }));
    EXPECT_EQ(Log().Only({ WM_IME_STARTCOMPOSITION, WM_IME_ENDCOMPOSITION }, edit),
              (std::vector<UINT> { WM_IME_STARTCOMPOSITION, WM_IME_ENDCOMPOSITION }));

    // Without a context the input method is off: committed text types plainly.
    Log().Clear();
    // The call hands back the context it replaces, which is kept to be associated again below.
    EXPECT_EQ(ImmAssociateContext(edit, nullptr), context);
    EXPECT_EQ(ImmGetContext(edit), nullptr);
    InjectComposition(U"x");
    InjectCommittedText(U"yz");
    PumpUntilIdle();
    EXPECT_TRUE(Log().Only({ WM_IME_STARTCOMPOSITION, WM_IME_COMPOSITION }, edit).empty());
    // The two characters are y and z. The composed x leaves no trace without a context.
    EXPECT_EQ(Log().Only({ WM_CHAR }, edit).size(), 2u);
    ImmAssociateContext(edit, context);
    ImmReleaseContext(edit, context);
    Log().Clear();
    // Moving the focus away sends the same context message, this time with FALSE in wParam.
    SetFocus(top);
    auto lost = Received(edit, { WM_IME_SETCONTEXT });
    ASSERT_EQ(lost.size(), 1u);
    EXPECT_EQ(lost[0].wParam, static_cast<WPARAM>(FALSE));
    DestroyWindow(top);
}

TEST_F(InteractionTest, AWindowShapeClipsPaintingAndHitTesting)
{
    HWND hwnd = MakeTop(WS_POPUP | WS_VISIBLE, 100, 100, 100, 100);
    // Black goes on before the shape is set, so that what the later white fill misses can be told
    // from what it reaches.
    Fill(hwnd, RGB(0, 0, 0));
    HRGN shape = CreateEllipticRgn(0, 0, 100, 100);
    // After success the window owns the region, so this test does not delete it. No redraw is
    // asked for, which leaves the black corners alone.
    EXPECT_TRUE(SetWindowRgn(hwnd, shape, FALSE));
    Fill(hwnd, RGB(255, 255, 255));
    EXPECT_EQ(Pixel(hwnd, 50, 50), 0xFFFFFFu);
    EXPECT_EQ(Pixel(hwnd, 1, 1), 0x000000u); // outside the shape nothing was painted
    EXPECT_EQ(WindowFromPoint({ 101, 101 }), nullptr);
    EXPECT_EQ(WindowFromPoint({ 150, 150 }), hwnd);
    // GetWindowRgn copies into a region that already exists, so an empty one is made first. This
    // copy stays with the test and is deleted here.
    HRGN copy = CreateRectRgn(0, 0, 0, 0);
    EXPECT_EQ(GetWindowRgn(hwnd, copy), COMPLEXREGION);
    EXPECT_TRUE(PtInRegion(copy, 50, 50));
    DeleteObject(copy);
    SetWindowRgn(hwnd, nullptr, FALSE);
    EXPECT_EQ(WindowFromPoint({ 101, 101 }), hwnd);
    DestroyWindow(hwnd);
}

TEST_F(InteractionTest, ALockedWindowDrawsNothingUntilUnlockedThenRepaints)
{
    HWND hwnd = MakeTop();
    Fill(hwnd, RGB(0, 0, 0));
    ASSERT_TRUE(LockWindowUpdate(hwnd));
    HWND other = MakeTop();
    EXPECT_FALSE(LockWindowUpdate(other)); // one at a time
    // Drawn through an ordinary DC, the red is dropped while the lock holds, and the pixel stays
    // black.
    Fill(hwnd, RGB(255, 0, 0));
    EXPECT_EQ(Pixel(hwnd, 10, 10), 0x000000u);
    // This flag lets a DC draw in spite of the lock, as needed for feedback while a window is
    // dragged.
    HDC dc = GetDCEx(hwnd, nullptr, DCX_LOCKWINDOWUPDATE);
    SetPixel(dc, 3, 3, RGB(0, 255, 0));
    ReleaseDC(hwnd, dc);
    EXPECT_EQ(Pixel(hwnd, 3, 3), 0x00FF00u);
    // Cleared just before unlocking, so that a WM_PAINT found afterwards comes from the unlock.
    Log().Clear();
    ASSERT_TRUE(LockWindowUpdate(nullptr));
    PumpUntilIdle();
    EXPECT_FALSE(Log().Only({ WM_PAINT }, hwnd).empty());
    DestroyWindow(other);
    DestroyWindow(hwnd);
}

TEST_F(InteractionTest, AnimateWindowShowsThroughPrintClientAndRefusesWhatItCannotDo)
{
    HWND hwnd = MakeTop(WS_POPUP);
    SetReaction([](HWND h, UINT msg, WPARAM wParam, LPARAM, LRESULT* result) {
        // wParam carries the DC to draw into. It belongs to the sender, so only the brush is
        // deleted here.
        if (msg == WM_PRINTCLIENT) {
            RECT client {};
            GetClientRect(h, &client);
            HBRUSH brush = CreateSolidBrush(RGB(0, 0, 255));
            FillRect(reinterpret_cast<HDC>(wParam), &client, brush);
            DeleteObject(brush);
            *result = 0;
            return true;
        }
        return false;
    });
    // Blending and sliding exclude each other, so the call is refused and the window stays hidden.
    EXPECT_FALSE(AnimateWindow(hwnd, 100, AW_BLEND | AW_SLIDE));
    EXPECT_FALSE(AnimateWindow(hwnd, 100, AW_HIDE | AW_BLEND)); // already hidden
    Log().Clear();
    ASSERT_TRUE(AnimateWindow(hwnd, 100, AW_SLIDE | AW_HOR_POSITIVE));
    EXPECT_TRUE(IsWindowVisible(hwnd));
    EXPECT_NE(GetForegroundWindow(), hwnd); // shown without activation
    // Blue is drawn only by the WM_PRINTCLIENT handler, so finding it shows that the picture came
    // from there.
    EXPECT_EQ(Pixel(hwnd, 10, 10), 0x0000FFu);
    // Refused because the window is already visible, the counterpart of hiding a hidden one above.
    EXPECT_FALSE(AnimateWindow(hwnd, 100, AW_BLEND));
    EXPECT_TRUE(AnimateWindow(hwnd, 100, AW_BLEND | AW_HIDE));
    EXPECT_FALSE(IsWindowVisible(hwnd));
    // Programs animate from their own WM_SHOWWINDOW: that must not come back to them.
    EXPECT_TRUE(Log().Only({ WM_SHOWWINDOW }, hwnd).empty());
    DestroyWindow(hwnd);
}

namespace {

std::atomic<int> g_callbacks { 0 };
std::atomic<LRESULT> g_callbackResult { 0 };
std::atomic<DWORD> g_callbackThread { 0 };

// Adds the caller's data to the result so that one number proves both arrived. The counter is
// raised last: whoever sees it change can rely on the result and the thread id being stored.
void CALLBACK Answered(HWND, UINT, ULONG_PTR data, LRESULT result)
{
    g_callbackResult = result + static_cast<LRESULT>(data);
    g_callbackThread = GetCurrentThreadId();
    ++g_callbacks;
}

// Appends each property name to the vector passed in param. A name may be an atom instead of a
// string, so that is tested before it is read as text, and atom 77 becomes "#77". The value 99
// ends the enumeration after its own name has been added.
BOOL CALLBACK CollectProp(HWND, LPSTR name, HANDLE data, ULONG_PTR param)
{
    auto* names = reinterpret_cast<std::vector<std::string>*>(param);
    names->push_back(IS_INTRESOURCE(name) ? "#" + std::to_string(reinterpret_cast<uintptr_t>(name)) : name);
    return reinterpret_cast<uintptr_t>(data) != 99;
}

} // namespace

TEST_F(InteractionTest, SendMessageCallbackAnswersOnTheSendersThread)
{
    SetReaction([](HWND, UINT msg, WPARAM wParam, LPARAM, LRESULT* result) {
        if (msg != WM_APP)
            return false;
        *result = static_cast<LRESULT>(wParam) * 2;
        return true;
    });
    HWND mine = MakeTop();
    // The counters are global, so the count starts from zero here.
    g_callbacks = 0;
    // The reaction doubles 5 to 10, and the callback adds its data of 1.
    ASSERT_TRUE(SendMessageCallback(mine, WM_APP, 5, 0, Answered, 1));
    EXPECT_EQ(g_callbacks, 1); // a window of this thread: at once
    EXPECT_EQ(g_callbackResult, 11);

    std::atomic<HWND> theirs { nullptr };
    std::atomic<bool> stop { false };
    std::thread worker([&] {
        // A window belongs to the thread that creates it. The worker must therefore keep pumping
        // to answer the message, and must destroy the window itself.
        theirs = CreateWindowEx(0, RecordingClass(), "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
        while (!stop) {
            PumpUntilIdle();
            Sleep(2);
        }
        DestroyWindow(theirs);
    });
    while (!theirs)
        Sleep(1);
    ASSERT_TRUE(SendMessageCallback(theirs, WM_APP, 20, 0, Answered, 2));
    // The answer is delivered while this thread pumps, so merely sleeping would not do. The result
    // is 20 * 2 + 2 = 42.
    EXPECT_TRUE(PumpUntil([] { return g_callbacks == 2; }));
    EXPECT_EQ(g_callbackResult, 42);
    EXPECT_EQ(g_callbackThread, GetCurrentThreadId());
    stop = true;
    worker.join();

    // Properties enumerate until a callback says stop.
    SetProp(mine, "First", reinterpret_cast<HANDLE>(1));
    SetProp(mine, MAKEINTATOM(77), reinterpret_cast<HANDLE>(99));
    SetProp(mine, "Third", reinterpret_cast<HANDLE>(3));
    std::vector<std::string> names;
    // False because the callback stopped at the second property, so "Third" is not collected.
    EXPECT_FALSE(EnumPropsEx(mine, CollectProp, reinterpret_cast<LPARAM>(&names)));
    ASSERT_EQ(names.size(), 2u);
    EXPECT_EQ(names[1], "#77");
    HWND bare = MakeTop();
    // With no properties the callback is not called, and -1 tells this apart from a callback that
    // said stop.
    EXPECT_EQ(EnumPropsEx(bare, CollectProp, reinterpret_cast<LPARAM>(&names)), -1);
    DestroyWindow(bare);
    DestroyWindow(mine);
}

TEST_F(InteractionTest, ACaptionButtonActsOnlyWhenReleasedWhereItWasPressed)
{
    HWND hwnd = MakeTop(WS_OVERLAPPEDWINDOW | WS_VISIBLE, 100, 100, 300, 200);
    RECT rect {};
    GetWindowRect(hwnd, &rect);
    const POINT close { rect.right - 8, rect.top + 12 };
    // One button width to the left of the close button. The two hit tests below make sure that
    // both points lie where the test assumes.
    const POINT maximize { rect.right - 8 - GetSystemMetrics(SM_CXSIZE), rect.top + 12 };
    ASSERT_EQ(SendMessage(hwnd, WM_NCHITTEST, 0, MAKELPARAM(close.x, close.y)), HTCLOSE);
    ASSERT_EQ(SendMessage(hwnd, WM_NCHITTEST, 0, MAKELPARAM(maximize.x, maximize.y)), HTMAXBUTTON);
    // Pressed on maximize, released on close: nothing happens.
    InjectMouse(WM_LBUTTONDOWN, maximize);
    InjectMouse(WM_LBUTTONUP, close);
    PumpUntilIdle();
    EXPECT_TRUE(IsWindow(hwnd));
    EXPECT_FALSE(IsZoomed(hwnd));
    // Pressed and released on the same button, the click closes the window. The test therefore has
    // nothing left to destroy.
    InjectMouse(WM_LBUTTONDOWN, close);
    InjectMouse(WM_LBUTTONUP, close);
    PumpUntilIdle();
    EXPECT_FALSE(IsWindow(hwnd));
}

TEST_F(InteractionTest, ScrollingLeavesNoCaretPixelsBehind)
{
    HWND hwnd = MakeTop();
    Fill(hwnd, RGB(255, 255, 255));
    CreateCaret(hwnd, nullptr, 2, 10);
    SetCaretPos(20, 30);
    ShowCaret(hwnd);
    ASSERT_EQ(Pixel(hwnd, 20, 30), 0x000000u);
    // Moves the whole client area down by 20. Had the caret been left on the screen, its black
    // pixels would be copied from y = 30 to y = 50.
    ScrollWindowEx(hwnd, 0, 20, nullptr, nullptr, nullptr, nullptr, 0);
    EXPECT_EQ(Pixel(hwnd, 20, 50), 0xFFFFFFu); // the caret did not move with the pixels
    EXPECT_EQ(Pixel(hwnd, 20, 30), 0x000000u); // and is back where it was
    DestroyCaret();
    DestroyWindow(hwnd);
}

TEST_F(InteractionTest, ActivationBringsTheWindowAndWhatItOwnsToTheFront)
{
    HWND back = MakeTop(WS_POPUP | WS_VISIBLE, 100, 100, 100, 100);
    HWND owned = CreateWindowEx(0, RecordingClass(), "", WS_POPUP | WS_VISIBLE, 150, 150, 40, 40, back, nullptr,
                                nullptr, nullptr);
    HWND front = MakeTop(WS_POPUP | WS_VISIBLE, 120, 120, 100, 100);
    SetForegroundWindow(front);
    PumpUntilIdle();
    // This point lies in both large windows. The point 105, 105 clicked below is in the back one
    // only, as the front one starts at 120.
    EXPECT_EQ(WindowFromPoint({ 130, 130 }), front);
    // A click on the window behind activates it: it and its owned popup now cover the other.
    InjectMouse(WM_LBUTTONDOWN, { 105, 105 });
    InjectMouse(WM_LBUTTONUP, { 105, 105 });
    PumpUntilIdle();
    EXPECT_EQ(GetForegroundWindow(), back);
    EXPECT_EQ(WindowFromPoint({ 130, 130 }), back);
    // All three windows overlap here, so the owned popup must be above its owner as well as above
    // the other window.
    EXPECT_EQ(WindowFromPoint({ 160, 160 }), owned);
    DestroyWindow(front);
    // Takes the owned popup with it.
    DestroyWindow(back);
}

TEST_F(InteractionTest, TheProgramFindsTheOptionalEntryPointsInUser32)
{
    HMODULE user32 = LoadLibrary("user32.dll");
    ASSERT_NE(user32, nullptr);
    using SetLayered = BOOL (*)(HWND, COLORREF, BYTE, DWORD);
    // The entry point is called through the pointer to show that the lookup gives a working
    // function and not just an address.
    auto setLayered = reinterpret_cast<SetLayered>(GetProcAddress(user32, "SetLayeredWindowAttributes"));
    ASSERT_NE(setLayered, nullptr);
    HWND hwnd = CreateWindowEx(WS_EX_LAYERED, RecordingClass(), "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr,
                               nullptr, nullptr);
    // With LWA_ALPHA alone the alpha of 64 counts and the colour key does not.
    EXPECT_TRUE(setLayered(hwnd, 0, 64, LWA_ALPHA));
    BYTE alpha = 0;
    DWORD flags = 0;
    EXPECT_TRUE(GetLayeredWindowAttributes(hwnd, nullptr, &alpha, &flags));
    EXPECT_EQ(alpha, 64);
    EXPECT_NE(GetProcAddress(user32, "MonitorFromPoint"), nullptr);
    EXPECT_NE(GetProcAddress(user32, "GetMonitorInfoA"), nullptr);
    DestroyWindow(hwnd);
    FreeLibrary(user32);
}
