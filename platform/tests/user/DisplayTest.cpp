// The Qt display: Qt windows that follow our top-level windows and show
// their pixels, Qt's input arriving as our messages, Qt pumped while the GUI
// thread waits, and windows of worker threads shown by the GUI thread.
#include "UserTestSupport.h"

#include "gdi.h"
#include "user/Display.h"
#include "user/Harness.h"
#include "user/Window.h"
#include "gdi/Surface.h"

#include <QCursor>
#include <QGuiApplication>
#include <QIcon>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>
#include <QWindow>

#include <gtest/gtest.h>

#include <atomic>
#include <clocale>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>
#include <tuple>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

using namespace usertest;
using namespace lum::user;

namespace {

class DisplayTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        static int argc = 1;
        static char name[] = "platform_tests";
        static char* argv[] = { name, nullptr };
        ASSERT_TRUE(StartDisplay(argc, argv));
        SetReaction(nullptr);
        PumpUntilIdle();
        Log().Clear();
    }
    void TearDown() override
    {
        SetReaction(nullptr);
        PumpUntilIdle();
        StopDisplay();
    }
    // Handles our queue and the display's until both are quiet.
    static void Settle()
    {
        for (int i = 0; i < 5; ++i) {
            PumpUntilIdle();
            ProcessDisplayEvents();
        }
    }
};

// Paints its client area in the colour kept in its user data.
LRESULT CALLBACK SolidProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (msg == WM_PAINT) {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(hwnd, &ps);
        HBRUSH brush = CreateSolidBrush(static_cast<COLORREF>(GetWindowLongPtr(hwnd, GWLP_USERDATA)));
        RECT client {};
        GetClientRect(hwnd, &client);
        FillRect(dc, &client, brush);
        DeleteObject(brush);
        EndPaint(hwnd, &ps);
        return 0;
    }
    return DefWindowProc(hwnd, msg, wParam, lParam);
}

const char* SolidClass()
{
    static const char* name = [] {
        WNDCLASS wc;
        wc.lpfnWndProc = SolidProc;
        wc.lpszClassName = "DisplayTestSolid";
        RegisterClass(&wc);
        return "DisplayTestSolid";
    }();
    return name;
}

// Paints its client area's left half magenta and its right half green.
LRESULT CALLBACK HalfMagentaProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (msg == WM_PAINT) {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(hwnd, &ps);
        RECT client {};
        GetClientRect(hwnd, &client);
        RECT left = client, right = client;
        left.right = right.left = client.right / 2;
        HBRUSH magenta = CreateSolidBrush(RGB(255, 0, 255)), green = CreateSolidBrush(RGB(0, 160, 0));
        FillRect(dc, &left, magenta);
        FillRect(dc, &right, green);
        DeleteObject(magenta);
        DeleteObject(green);
        EndPaint(hwnd, &ps);
        return 0;
    }
    return DefWindowProc(hwnd, msg, wParam, lParam);
}

HWND MakeSolid(COLORREF color, int x, int y, int w, int h, DWORD exStyle = 0)
{
    HWND hwnd = CreateWindowEx(exStyle, SolidClass(), "solid", WS_POPUP, x, y, w, h, nullptr, nullptr, nullptr,
                               nullptr);
    SetWindowLongPtr(hwnd, GWLP_USERDATA, static_cast<LONG_PTR>(color));
    ShowWindow(hwnd, SW_SHOW);
    return hwnd;
}


} // namespace

// Started in a language whose numbers have a decimal comma, the program
// still writes and reads its numbers with a point (dates and text stay in
// the user's language).
TEST_F(DisplayTest, NumbersKeepTheirDecimalPointInALanguageWithADecimalComma)
{
    if (const char* role = std::getenv("LUM_LOCALE_CHILD")) {
        char written[16];
        std::snprintf(written, sizeof written, "%.1f", 2.5);
        std::ofstream(role) << written << ' ' << std::strtod("2.5", nullptr) << ' '
                            << std::setlocale(LC_CTYPE, nullptr);
        return;
    }
    const std::filesystem::path folder = std::filesystem::temp_directory_path()
        / ("locale-" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    const std::string make = "localedef -i de_DE -f UTF-8 " + (folder / "de_DE.UTF-8").string() + " >/dev/null 2>&1";
    if (std::system(make.c_str()) != 0) {
        std::filesystem::remove_all(folder);
        GTEST_SKIP() << "no locale with a decimal comma can be built here";
    }
    const std::string out = (folder / "seen").string();
    const pid_t pid = fork();
    if (pid == 0) {
        setenv("LOCPATH", folder.c_str(), 1);
        setenv("LC_ALL", "de_DE.UTF-8", 1);
        setenv("LUM_LOCALE_CHILD", out.c_str(), 1);
        execl("/proc/self/exe", "platform_user_tests",
              "--gtest_filter=DisplayTest.NumbersKeepTheirDecimalPointInALanguageWithADecimalComma", nullptr);
        _exit(127);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    std::string written, read, ctype;
    std::ifstream(out) >> written >> read >> ctype;
    std::filesystem::remove_all(folder);
    EXPECT_EQ(written, "2.5");
    EXPECT_EQ(read, "2.5") << "strtod read \"2.5\" as " << read;
    EXPECT_EQ(ctype, "de_DE.UTF-8") << "the user's language stays for text";
}

TEST_F(DisplayTest, AQtWindowFollowsAndShowsEachTopLevelWindow)
{
    HWND hwnd = MakeSolid(RGB(255, 0, 0), 100, 120, 200, 150);
    Settle();
    QWindow* shown = QtWindowOf(hwnd);
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(WindowOfQtWindow(shown), hwnd);
    EXPECT_TRUE(shown->isVisible());
    EXPECT_EQ(shown->geometry(), QRect(100, 120, 200, 150));
    EXPECT_GT(DisplayedFrames(hwnd), 0);
    QImage image = DisplayedImage(hwnd);
    ASSERT_FALSE(image.isNull());
    EXPECT_EQ(image.pixelColor(100, 75), QColor(255, 0, 0));

    // Drawing outside WM_PAINT shows too.
    HDC dc = GetDC(hwnd);
    RECT spot { 10, 10, 20, 20 };
    HBRUSH blue = CreateSolidBrush(RGB(0, 0, 255));
    FillRect(dc, &spot, blue);
    DeleteObject(blue);
    ReleaseDC(hwnd, dc);
    Settle();
    EXPECT_EQ(DisplayedImage(hwnd).pixelColor(15, 15), QColor(0, 0, 255));

    MoveWindow(hwnd, 300, 310, 120, 90, TRUE);
    Settle();
    EXPECT_EQ(shown->geometry(), QRect(300, 310, 120, 90));
    // Put out of the way beyond every screen, it is shown nowhere (a window
    // manager would keep a shown window on the screen), though the program
    // still sees it visible; moved back, it shows again.
    SetWindowPos(hwnd, nullptr, -10000, -10000, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    Settle();
    EXPECT_FALSE(shown->isVisible());
    EXPECT_TRUE(IsWindowVisible(hwnd));
    SetWindowPos(hwnd, nullptr, -100, -60, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    Settle();
    EXPECT_TRUE(shown->isVisible()) << "a corner on the screen is shown";
    SetWindowPos(hwnd, nullptr, 300, 310, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    Settle();
    EXPECT_TRUE(shown->isVisible());
    EXPECT_EQ(shown->geometry(), QRect(300, 310, 120, 90));
    ShowWindow(hwnd, SW_HIDE);
    Settle();
    EXPECT_FALSE(shown->isVisible());
    DestroyWindow(hwnd);
    Settle();
    EXPECT_EQ(QtWindowOf(hwnd), nullptr);

    // Child windows have no Qt window of their own.
    HWND top = MakeSolid(RGB(0, 255, 0), 0, 0, 100, 100);
    HWND child = CreateWindowEx(0, SolidClass(), "", WS_CHILD | WS_VISIBLE, 5, 5, 20, 20, top, nullptr, nullptr,
                                nullptr);
    Settle();
    EXPECT_NE(QtWindowOf(top), nullptr);
    EXPECT_EQ(QtWindowOf(child), nullptr);
    DestroyWindow(top);
}

// A window stands in front of its owner as the window manager sees it. An
// owner waiting beyond every screen (a dialog out of the way while the
// progress it owns shows) is shown nowhere: the window stands in front of that
// owner's owner instead, else a click on the program's window buries it.
TEST_F(DisplayTest, AWindowWhoseOwnerWaitsBeyondTheScreensStandsInFrontOfThatOwnersOwner)
{
    HWND main = MakeSolid(RGB(200, 200, 200), 0, 0, 500, 400);
    const auto ownedBy = [](HWND owner, int x, int y) {
        HWND hwnd = CreateWindowEx(0, SolidClass(), "owned", WS_POPUP | WS_CAPTION, x, y, 200, 150, owner, nullptr,
                                   nullptr, nullptr);
        ShowWindow(hwnd, SW_SHOW);
        return hwnd;
    };
    HWND dialog = ownedBy(main, 50, 50);
    Settle();
    struct Case {
        const char* what;
        bool ownerAway;
    };
    for (const Case& c : { Case { "its owner on the screen", false }, Case { "its owner beyond the screens", true } }) {
        SCOPED_TRACE(c.what);
        // Shown and its owner moved away at once, as the converter's progress is.
        HWND progress = ownedBy(dialog, 80, 80);
        if (c.ownerAway)
            SetWindowPos(dialog, nullptr, -10000, -10000, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        Settle();
        ASSERT_NE(QtWindowOf(progress), nullptr);
        ASSERT_NE(QtWindowOf(main), nullptr);
        EXPECT_EQ(QtWindowOf(progress)->transientParent(), QtWindowOf(c.ownerAway ? main : dialog));
        DestroyWindow(progress);
        SetWindowPos(dialog, nullptr, 50, 50, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        Settle();
    }
    DestroyWindow(dialog);
    DestroyWindow(main);
}

// The display copied the rectangle around each drawing's clip to the screen:
// two cells changed at opposite corners of a view were copied with the whole
// view between them. Now it copies the rectangles themselves when that costs
// less, and the rectangle around them when they fill most of it. The pixels
// of the backing image between the two are changed behind the display's
// back (no drawing marks them): they reach the screen only when copied.
TEST_F(DisplayTest, TheScreenGetsThePaintedRectanglesAndNotTheAreaBetweenThem)
{
    HWND hwnd = MakeSolid(RGB(255, 0, 0), 40, 40, 400, 300);
    Settle();
    ASSERT_EQ(DisplayedImage(hwnd).pixelColor(200, 150), QColor(255, 0, 0));
    auto behindTheDisplaysBack = [&](const QRect& area, Qt::GlobalColor color) {
        std::shared_ptr<lum::gdi::Surface> surface;
        {
            lum::RecursiveMutexLock guard(TreeLock());
            surface = FindWindowObject(hwnd)->surface;
        }
        ASSERT_NE(surface, nullptr);
        lum::MutexLock guard(surface->lock);
        QPainter(&surface->image).fillRect(area, color);
    };
    auto paint = [&](COLORREF color, const std::vector<RECT>& places) {
        SetWindowLongPtr(hwnd, GWLP_USERDATA, static_cast<LONG_PTR>(color));
        for (const RECT& place : places)
            InvalidateRect(hwnd, &place, FALSE);
        UpdateWindow(hwnd);
        Settle();
    };

    // Two cells far apart: each reaches the screen, the area between does not.
    behindTheDisplaysBack(QRect(100, 100, 200, 100), Qt::white);
    paint(RGB(0, 0, 255), { RECT { 10, 10, 50, 50 }, RECT { 350, 250, 390, 290 } });
    QImage shown = DisplayedImage(hwnd);
    ASSERT_FALSE(shown.isNull());
    EXPECT_EQ(shown.pixelColor(10, 10), QColor(0, 0, 255));
    EXPECT_EQ(shown.pixelColor(49, 49), QColor(0, 0, 255));
    EXPECT_EQ(shown.pixelColor(350, 250), QColor(0, 0, 255));
    EXPECT_EQ(shown.pixelColor(389, 289), QColor(0, 0, 255));
    EXPECT_EQ(shown.pixelColor(50, 50), QColor(255, 0, 0));
    EXPECT_EQ(shown.pixelColor(200, 150), QColor(255, 0, 0)) << "the area between the two was copied";

    // A row of cells side by side, gaps of a pixel between them: copied as
    // one rectangle, and every cell shows.
    std::vector<RECT> row;
    for (int left = 0; left + 40 <= 400; left += 41)
        row.push_back(RECT { left, 120, left + 40, 160 });
    behindTheDisplaysBack(QRect(0, 120, 400, 40), Qt::white);
    paint(RGB(0, 255, 0), row);
    shown = DisplayedImage(hwnd);
    for (const RECT& cell : row)
        EXPECT_EQ(shown.pixelColor(cell.left + 20, 140), QColor(0, 255, 0)) << "the cell at " << cell.left;
    EXPECT_EQ(shown.pixelColor(40, 140), QColor(255, 255, 255)) << "a gap within the rectangle around the row";

    // What the window shows is what it painted, wherever it painted it.
    behindTheDisplaysBack(QRect(0, 0, 400, 300), Qt::black);
    InvalidateRect(hwnd, nullptr, FALSE);
    UpdateWindow(hwnd);
    Settle();
    shown = DisplayedImage(hwnd);
    EXPECT_EQ(shown.pixelColor(200, 150), QColor(0, 255, 0));
    EXPECT_EQ(shown.pixelColor(0, 0), QColor(0, 255, 0));
    DestroyWindow(hwnd);
}

TEST_F(DisplayTest, ShapesTransparencyAndTheWindowManagersRequestsReachTheQtWindow)
{
    HWND hwnd = MakeSolid(RGB(0, 128, 0), 50, 50, 100, 80, WS_EX_LAYERED);
    SetLayeredWindowAttributes(hwnd, 0, 128, LWA_ALPHA);
    HRGN round = CreateRoundRectRgn(0, 0, 100, 80, 20, 20);
    SetWindowRgn(hwnd, round, TRUE);
    Settle();
    QWindow* shown = QtWindowOf(hwnd);
    ASSERT_NE(shown, nullptr);
    EXPECT_NEAR(shown->opacity(), 128 / 255.0, 0.01);
    EXPECT_FALSE(shown->mask().contains(QPoint(0, 0)));
    EXPECT_TRUE(shown->mask().contains(QPoint(50, 40)));
    // The shape also decides where the window is hit.
    EXPECT_EQ(WindowFromPoint({ 51, 51 }), nullptr);
    EXPECT_EQ(WindowFromPoint({ 100, 90 }), hwnd);

    // The window manager moves the window: our window hears of it as a move.
    shown->setGeometry(QRect(70, 60, 100, 80));
    RECT rect {};
    // A real X server confirms the move a little later.
    for (int i = 0; i < 100 && (GetWindowRect(hwnd, &rect), rect.left != 70); ++i) {
        Settle();
        Sleep(5);
    }
    EXPECT_EQ(rect.left, 70);
    EXPECT_EQ(rect.top, 60);
    DestroyWindow(hwnd);
}

// A layered window with a key colour (a drag image) shows every pixel but
// those of the key colour, also after it moves: it showed the key's pixels
// alone, and a move showed them all.
TEST_F(DisplayTest, ALayeredWindowShowsAllButItsKeyColourWhereverItMoves)
{
    WNDCLASS wc {};
    wc.lpfnWndProc = HalfMagentaProc;
    wc.lpszClassName = "DisplayTestHalfMagenta";
    RegisterClass(&wc);
    HWND hwnd = CreateWindowEx(WS_EX_LAYERED | WS_EX_TRANSPARENT, "DisplayTestHalfMagenta", "", WS_POPUP, 60, 40,
                               100, 80, nullptr, nullptr, nullptr, nullptr);
    SetLayeredWindowAttributes(hwnd, RGB(255, 0, 255), 128, LWA_ALPHA | LWA_COLORKEY);
    ShowWindow(hwnd, SW_SHOWNA);
    UpdateWindow(hwnd);
    Settle();
    QWindow* shown = QtWindowOf(hwnd);
    ASSERT_NE(shown, nullptr);
    for (const char* step : { "shown", "moved" }) {
        SCOPED_TRACE(step);
        EXPECT_FALSE(shown->mask().isEmpty()) << "the whole window shows, key colour and all";
        EXPECT_FALSE(shown->mask().contains(QPoint(10, 40))) << "the key colour shows";
        EXPECT_FALSE(shown->mask().contains(QPoint(49, 0)));
        EXPECT_TRUE(shown->mask().contains(QPoint(50, 0))) << "the picture is left out";
        EXPECT_TRUE(shown->mask().contains(QPoint(99, 79)));
        SetWindowPos(hwnd, nullptr, 90, 70, 0, 0, SWP_NOACTIVATE | SWP_NOZORDER | SWP_NOSIZE);
        Settle();
    }
    DestroyWindow(hwnd);
}

// A window that takes no activation, shown beside the active one (a
// progress window over its owner), is not made active when Qt or the window
// manager gives it the focus: the keys stay the active window's.
TEST_F(DisplayTest, AWindowThatTakesNoActivationStaysInactiveWhenShown)
{
    HWND active = MakeSolid(RGB(0, 0, 128), 40, 40, 300, 200);
    SetActiveWindow(active);
    HWND beside = CreateWindowEx(WS_EX_NOACTIVATE, SolidClass(), "beside", WS_POPUP | WS_CAPTION, 80, 80, 160, 100,
                                 active, nullptr, nullptr, nullptr);
    ShowWindow(beside, SW_SHOWNOACTIVATE);
    for (int i = 0; i < 20; ++i) {
        Settle();
        Sleep(5);
    }
    QWindow* shown = QtWindowOf(beside);
    ASSERT_NE(shown, nullptr);
    EXPECT_TRUE(shown->isVisible());
    EXPECT_EQ(GetForegroundWindow(), active);
    EXPECT_EQ(GetActiveWindow(), active);
    DestroyWindow(beside);
    DestroyWindow(active);
}

// A key held down: the window system sends a release before each repeat;
// the window gets key downs alone, the repeats marked, and one key up.
TEST_F(DisplayTest, AKeyHeldDownRepeatsAsMarkedKeyDowns)
{
    HWND hwnd = CreateWindowEx(0, RecordingClass(), "", WS_POPUP | WS_VISIBLE, 200, 200, 100, 100, nullptr, nullptr,
                               nullptr, nullptr);
    Settle();
    QWindow* shown = QtWindowOf(hwnd);
    ASSERT_NE(shown, nullptr);
    Log().Clear();
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Right, Qt::NoModifier);
    QGuiApplication::sendEvent(shown, &press);
    for (int repeat = 0; repeat < 2; ++repeat) {
        QKeyEvent up(QEvent::KeyRelease, Qt::Key_Right, Qt::NoModifier, QString(), true);
        QGuiApplication::sendEvent(shown, &up);
        QKeyEvent again(QEvent::KeyPress, Qt::Key_Right, Qt::NoModifier, QString(), true);
        QGuiApplication::sendEvent(shown, &again);
    }
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_Right, Qt::NoModifier);
    QGuiApplication::sendEvent(shown, &release);
    Settle();
    auto downs = Received(hwnd, { WM_KEYDOWN });
    ASSERT_EQ(downs.size(), 3u);
    EXPECT_EQ(downs[0].lParam & (1 << 30), 0) << "the first press is no repeat";
    EXPECT_NE(downs[1].lParam & (1 << 30), 0);
    EXPECT_NE(downs[2].lParam & (1 << 30), 0);
    EXPECT_EQ(Received(hwnd, { WM_KEYUP }).size(), 1u);
    DestroyWindow(hwnd);
}

TEST_F(DisplayTest, QtInputArrivesAsOurMessages)
{
    HWND hwnd = CreateWindowEx(0, RecordingClass(), "", WS_POPUP | WS_VISIBLE, 200, 200, 100, 100, nullptr, nullptr,
                               nullptr, nullptr);
    Settle();
    QWindow* shown = QtWindowOf(hwnd);
    ASSERT_NE(shown, nullptr);
    Log().Clear();
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(30, 40), QPointF(230, 240), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QGuiApplication::sendEvent(shown, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(30, 40), QPointF(230, 240), Qt::LeftButton,
                        Qt::NoButton, Qt::NoModifier);
    QGuiApplication::sendEvent(shown, &release);
    QKeyEvent key(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, "a");
    QGuiApplication::sendEvent(shown, &key);
    QKeyEvent keyUp(QEvent::KeyRelease, Qt::Key_A, Qt::NoModifier, "a");
    QGuiApplication::sendEvent(shown, &keyUp);
    Settle();
    auto down = Received(hwnd, { WM_LBUTTONDOWN });
    ASSERT_EQ(down.size(), 1u);
    EXPECT_EQ(GET_X_LPARAM(down[0].lParam), 30);
    EXPECT_EQ(GET_Y_LPARAM(down[0].lParam), 40);
    EXPECT_EQ(Received(hwnd, { WM_LBUTTONUP }).size(), 1u);
    auto keys = Received(hwnd, { WM_KEYDOWN });
    ASSERT_EQ(keys.size(), 1u);
    EXPECT_EQ(keys[0].wParam, static_cast<WPARAM>('A'));
    auto chars = Received(hwnd, { WM_CHAR });
    ASSERT_EQ(chars.size(), 1u);
    EXPECT_EQ(chars[0].wParam, static_cast<WPARAM>('a'));

    // The input method: a composition shows in the context, then its result types.
    Log().Clear();
    std::u32string seen;
    SetReaction([&](HWND h, UINT msg, WPARAM, LPARAM lParam, LRESULT*) {
        if (h == hwnd && msg == WM_IME_COMPOSITION && (lParam & GCS_COMPSTR)) {
            HIMC context = ImmGetContext(h);
            char buffer[32] {};
            LONG n = ImmGetCompositionString(context, GCS_COMPSTR, buffer, sizeof(buffer));
            seen = U"";
            for (LONG i = 0; i < n; ++i)
                seen.push_back(static_cast<unsigned char>(buffer[i]));
            ImmReleaseContext(h, context);
        }
        return false;
    });
    QInputMethodEvent preedit(QString::fromUtf8("ni"), {});
    QGuiApplication::sendEvent(shown, &preedit);
    QInputMethodEvent commit;
    commit.setCommitString(QString::fromUtf8("\xe6\x97\xa5"));
    QGuiApplication::sendEvent(shown, &commit);
    Settle();
    EXPECT_EQ(seen, U"ni");
    EXPECT_EQ(Log().Only({ WM_IME_STARTCOMPOSITION, WM_IME_ENDCOMPOSITION }, hwnd),
              (std::vector<UINT> { WM_IME_STARTCOMPOSITION, WM_IME_ENDCOMPOSITION }));
    chars = Received(hwnd, { WM_CHAR });
    ASSERT_EQ(chars.size(), 1u);
    EXPECT_EQ(chars[0].wParam, static_cast<WPARAM>(0x65E5));

    // Closing from the window manager asks the window, as its close box would.
    Log().Clear();
    QCloseEvent close;
    QGuiApplication::sendEvent(shown, &close);
    Settle();
    EXPECT_FALSE(IsWindow(hwnd));
    EXPECT_EQ(Log().Only({ WM_SYSCOMMAND, WM_CLOSE }, hwnd), (std::vector<UINT> { WM_SYSCOMMAND, WM_CLOSE }));
}

// Alt pressed for Alt+F4 that the window manager keeps: the window it closed
// never hears Alt let go. The next key the display sends without Alt types
// as a plain key (not a menu key, which an edit drops), and Alt's release
// does not open the menu bar.
TEST_F(DisplayTest, AModifierLetGoElsewhereIsLetGoByTheNextInput)
{
    HWND hwnd = CreateWindowEx(0, RecordingClass(), "", WS_POPUP | WS_VISIBLE, 200, 200, 100, 100, nullptr, nullptr,
                               nullptr, nullptr);
    Settle();
    QWindow* shown = QtWindowOf(hwnd);
    ASSERT_NE(shown, nullptr);
    for (const auto& [key, modifier, vk] : { std::tuple { Qt::Key_Alt, Qt::AltModifier, VK_MENU },
                                             std::tuple { Qt::Key_Control, Qt::ControlModifier, VK_CONTROL } }) {
        SCOPED_TRACE(vk);
        Log().Clear();
        QKeyEvent held(QEvent::KeyPress, key, modifier);
        QGuiApplication::sendEvent(shown, &held);
        Settle();
        ASSERT_LT(GetKeyState(static_cast<int>(vk)), 0);
        QKeyEvent typed(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, "a");
        QGuiApplication::sendEvent(shown, &typed);
        QKeyEvent typedUp(QEvent::KeyRelease, Qt::Key_A, Qt::NoModifier, "a");
        QGuiApplication::sendEvent(shown, &typedUp);
        Settle();
        EXPECT_GE(GetKeyState(static_cast<int>(vk)), 0) << "the modifier is up";
        EXPECT_EQ(GetAsyncKeyState(static_cast<int>(vk)), 0);
        auto chars = Received(hwnd, { WM_CHAR });
        ASSERT_EQ(chars.size(), 1u);
        EXPECT_EQ(chars[0].wParam, static_cast<WPARAM>('a'));
        EXPECT_TRUE(Received(hwnd, { WM_SYSCHAR }).empty());
        EXPECT_TRUE(Received(hwnd, { WM_SYSKEYUP }).empty()) << "no lone Alt to open the menu bar";
    }
    DestroyWindow(hwnd);
}

TEST_F(DisplayTest, AQtDoubleClickIsOneDoubleClickMessage)
{
    // Qt hands a window the second press of a double click and then a
    // double-click event for that same press: the window sees one press, one
    // double click and the two releases, as a person clicked twice.
    HWND hwnd = CreateWindowEx(0, RecordingClass(), "", WS_POPUP | WS_VISIBLE, 200, 200, 100, 100, nullptr, nullptr,
                               nullptr, nullptr);
    Settle();
    QWindow* shown = QtWindowOf(hwnd);
    ASSERT_NE(shown, nullptr);
    Log().Clear();
    const auto send = [shown](QEvent::Type type, Qt::MouseButtons buttons) {
        QMouseEvent event(type, QPointF(30, 40), QPointF(230, 240), Qt::LeftButton, buttons, Qt::NoModifier);
        QGuiApplication::sendEvent(shown, &event);
    };
    send(QEvent::MouseButtonPress, Qt::LeftButton);
    send(QEvent::MouseButtonRelease, Qt::NoButton);
    send(QEvent::MouseButtonPress, Qt::LeftButton);
    send(QEvent::MouseButtonDblClick, Qt::LeftButton);
    send(QEvent::MouseButtonRelease, Qt::NoButton);
    Settle();
    EXPECT_EQ(Log().Only({ WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDBLCLK }, hwnd),
              (std::vector<UINT> { WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDBLCLK, WM_LBUTTONUP }));
    DestroyWindow(hwnd);
}

TEST_F(DisplayTest, TheGuiThreadRunsQtWhileWaitingForMessagesAndTheCursorShows)
{
    HWND hwnd = MakeSolid(RGB(1, 2, 3), 10, 10, 50, 50);
    Settle();
    // Only Qt can deliver this post: GetMessage must let Qt run while it waits.
    QTimer::singleShot(20, [hwnd] { PostMessage(hwnd, WM_APP + 5, 7, 0); });
    MSG msg;
    do {
        ASSERT_GT(GetMessage(&msg, nullptr, 0, 0), 0);
        DispatchMessage(&msg);
    } while (msg.message != WM_APP + 5);
    EXPECT_EQ(msg.wParam, 7u);
    QTimer::singleShot(20, [hwnd] { PostMessage(hwnd, WM_APP + 6, 0, 0); });
    EXPECT_EQ(MsgWaitForMultipleObjects(0, nullptr, FALSE, 5000, QS_POSTMESSAGE), WAIT_OBJECT_0);

    HCURSOR before = SetCursor(LoadCursor(nullptr, IDC_WAIT));
    Settle();
    ASSERT_NE(QGuiApplication::overrideCursor(), nullptr);
    EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::WaitCursor);
    ShowCursor(FALSE);
    Settle();
    EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::BlankCursor);
    ShowCursor(TRUE);
    SetCursor(before);
    EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 1280);
    EXPECT_EQ(GetSystemMetrics(SM_CMONITORS), 1);
    DestroyWindow(hwnd);
}

// A wait cursor put up right before work that keeps the thread busy (no
// message loop runs until the work is over) is on the screen at once.
TEST_F(DisplayTest, ACursorSetOnTheGuiThreadShowsBeforeTheLoopRunsAgain)
{
    HWND hwnd = MakeSolid(RGB(1, 2, 3), 10, 10, 50, 50);
    HCURSOR before = SetCursor(LoadCursor(nullptr, IDC_ARROW));
    Settle();
    SetCursor(LoadCursor(nullptr, IDC_WAIT));
    ASSERT_NE(QGuiApplication::overrideCursor(), nullptr);
    EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::WaitCursor);
    SetCursor(LoadCursor(nullptr, IDC_ARROW));
    EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::ArrowCursor);
    SetCursor(before);
    DestroyWindow(hwnd);
}

TEST_F(DisplayTest, AWorkersModalLoopRunsWhileTheGuiThreadKeepsPainting)
{
    std::atomic<HWND> dialog { nullptr };
    std::atomic<bool> loopEnded { false };
    std::thread worker([&] {
        HWND hwnd = MakeSolid(RGB(0, 0, 200), 400, 400, 120, 80);
        dialog = hwnd;
        // A modal loop of the worker's own: it ends when the dialog is clicked.
        bool done = false;
        MSG msg;
        while (!done && GetMessage(&msg, nullptr, 0, 0) > 0) {
            if (msg.hwnd == hwnd && msg.message == WM_LBUTTONDOWN)
                done = true;
            TranslateMessage(&msg);
            DispatchMessage(&msg);
        }
        loopEnded = true;
        DestroyWindow(hwnd);
    });
    HWND mine = MakeSolid(RGB(200, 0, 0), 10, 10, 60, 60);
    int paints = 0;
    SetReaction(nullptr);
    for (int i = 0; i < 200 && (!dialog || !QtWindowOf(dialog) || DisplayedFrames(dialog) == 0); ++i) {
        // The GUI thread keeps painting its own window meanwhile.
        SetWindowLongPtr(mine, GWLP_USERDATA, RGB(200, i % 200, 0));
        InvalidateRect(mine, nullptr, FALSE);
        UpdateWindow(mine);
        ++paints;
        ProcessDisplayEvents();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ASSERT_NE(QtWindowOf(dialog), nullptr);
    Settle();
    EXPECT_EQ(DisplayedImage(dialog).pixelColor(60, 40), QColor(0, 0, 200));
    EXPECT_EQ(DisplayedImage(mine).pixelColor(30, 30).red(), 200);
    EXPECT_GT(paints, 0);

    // A click on the worker's dialog, through its Qt window, ends its loop.
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(5, 5), QPointF(405, 405), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QGuiApplication::sendEvent(QtWindowOf(dialog), &press);
    for (int i = 0; i < 400 && !loopEnded; ++i) {
        Settle();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_TRUE(loopEnded);
    worker.join();
    Settle();
    EXPECT_EQ(QtWindowOf(dialog), nullptr);
    DestroyWindow(mine);
}

namespace {

// An opaque 8 x 8 icon of one colour.
HICON OneColourIcon(COLORREF color)
{
    const BYTE maskBits[16] = {}; // all 0: opaque
    HBITMAP mask = CreateBitmap(8, 8, 1, 1, maskBits);
    const DWORD pixel = (GetRValue(color) << 16) | (GetGValue(color) << 8) | GetBValue(color);
    std::vector<DWORD> colors(64, pixel);
    HBITMAP picture = CreateBitmap(8, 8, 1, 32, colors.data());
    ICONINFO info {};
    info.fIcon = TRUE;
    info.hbmMask = mask;
    info.hbmColor = picture;
    HICON icon = CreateIconIndirect(&info);
    DeleteObject(mask);
    DeleteObject(picture);
    return icon;
}

// The colour in the middle of the Qt window's icon; black without one.
QColor ShownIconColour(QWindow* window)
{
    const QIcon icon = window->icon();
    if (icon.isNull())
        return Qt::black;
    const QImage picture = icon.pixmap(QSize(8, 8)).toImage();
    return picture.pixelColor(picture.width() / 2, picture.height() / 2);
}

} // namespace

TEST_F(DisplayTest, TheBigIconOfAWindowElseOfItsClassIsTheQtWindowsIcon)
{
    HICON red = OneColourIcon(RGB(255, 0, 0));
    HICON blue = OneColourIcon(RGB(0, 0, 255));
    HICON green = OneColourIcon(RGB(0, 255, 0));
    WNDCLASS wc {};
    wc.lpfnWndProc = DefWindowProc;
    wc.lpszClassName = "DisplayTestIconClass";
    wc.hIcon = red;
    ASSERT_NE(RegisterClass(&wc), 0);
    HWND hwnd = CreateWindowEx(0, "DisplayTestIconClass", "icon", WS_POPUP | WS_VISIBLE, 20, 20, 80, 60, nullptr,
                               nullptr, nullptr, nullptr);
    Settle();
    QWindow* shown = QtWindowOf(hwnd);
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(ShownIconColour(shown), QColor(255, 0, 0)) << "the class's icon";
    EXPECT_EQ(SendMessage(hwnd, WM_GETICON, ICON_BIG, 0), 0) << "the window has none of its own";

    EXPECT_EQ(SendMessage(hwnd, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(blue)), 0);
    EXPECT_EQ(SendMessage(hwnd, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(green)), 0);
    Settle();
    EXPECT_EQ(ShownIconColour(shown), QColor(0, 0, 255)) << "the big icon, never the small one";
    EXPECT_EQ(reinterpret_cast<HICON>(SendMessage(hwnd, WM_GETICON, ICON_BIG, 0)), blue);
    EXPECT_EQ(reinterpret_cast<HICON>(SendMessage(hwnd, WM_GETICON, ICON_SMALL, 0)), green);
    // Each kind answers the one it replaces.
    EXPECT_EQ(reinterpret_cast<HICON>(SendMessage(hwnd, WM_SETICON, ICON_SMALL, 0)), green);
    EXPECT_EQ(reinterpret_cast<HICON>(SendMessage(hwnd, WM_GETICON, ICON_SMALL2, 0)), blue)
        << "the big icon stands in for a small one the window lacks";
    EXPECT_EQ(reinterpret_cast<HICON>(SendMessage(hwnd, WM_SETICON, ICON_BIG, 0)), blue);
    Settle();
    EXPECT_EQ(ShownIconColour(shown), QColor(255, 0, 0)) << "the class's again";
    DestroyWindow(hwnd);
    UnregisterClass("DisplayTestIconClass", nullptr);
    for (HICON icon : { red, blue, green })
        DestroyIcon(icon);
}

TEST_F(DisplayTest, DestroyedWindowsLeaveNoQtWindowsBehind)
{
    const auto before = QGuiApplication::allWindows().size();
    for (int i = 0; i < 5; ++i) {
        HWND hwnd = MakeSolid(RGB(9, 9, 9), 10 * i, 10, 50, 50);
        Settle();
        ASSERT_NE(QtWindowOf(hwnd), nullptr);
        DestroyWindow(hwnd);
        Settle();
    }
    EXPECT_EQ(QGuiApplication::allWindows().size(), before);
}

TEST_F(DisplayTest, TheInputMethodIsToldWhereTheCaretOrCompositionIs)
{
    HWND top = CreateWindowEx(0, RecordingClass(), "", WS_POPUP | WS_VISIBLE, 300, 300, 200, 100, nullptr, nullptr,
                              nullptr, nullptr);
    HWND edit = CreateWindowEx(0, RecordingClass(), "", WS_CHILD | WS_VISIBLE, 20, 10, 100, 30, top, nullptr,
                               nullptr, nullptr);
    SetFocus(edit);
    CreateCaret(edit, nullptr, 2, 14);
    SetCaretPos(7, 3);
    Settle();
    QWindow* shown = QtWindowOf(top);
    ASSERT_NE(shown, nullptr);
    auto ask = [&] {
        QInputMethodQueryEvent query(Qt::ImEnabled | Qt::ImCursorRectangle);
        QGuiApplication::sendEvent(shown, &query);
        EXPECT_TRUE(query.value(Qt::ImEnabled).toBool());
        return query.value(Qt::ImCursorRectangle).toRect();
    };
    EXPECT_EQ(ask(), QRect(27, 13, 2, 14)); // the caret, in the Qt window's coordinates
    HIMC context = ImmGetContext(edit);
    COMPOSITIONFORM form;
    form.dwStyle = CFS_POINT;
    form.ptCurrentPos = { 50, 5 };
    ImmSetCompositionWindow(context, &form);
    EXPECT_EQ(ask(), QRect(70, 15, 1, 14)); // the composition form wins
    form.dwStyle = CFS_DEFAULT;
    ImmSetCompositionWindow(context, &form);
    ImmReleaseContext(edit, context);
    DestroyCaret();
    DestroyWindow(top);
}
