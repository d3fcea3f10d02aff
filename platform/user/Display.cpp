// The display: one Qt window per visible top-level window of ours, showing
// its backing image; Qt's input into the window system; Qt's screens as
// monitors; Qt's events pumped while the GUI thread waits for messages.
//
// Everything Qt lives on the GUI thread. Other threads only note which
// windows changed (DisplayWindowChanged) and the GUI thread reads the window
// tree when it gets to it, so no thread ever waits for the display.
#include "user/Display.h"
#include "user_harness.h"

#include "user/Cursor.h"
#include "user/DisplayWindow.h"
#include "user/Ime.h"
#include "user/MessageQueue.h"
#include "user/Window.h"
#include "checked_mutex.h"

#include <QAbstractEventDispatcher>
#include <QCursor>
#include <QGuiApplication>

#include <clocale>
#include <QIcon>
#include <QInputMethod>
#include <QPixmap>
#include <QPropertyAnimation>
#include <QScreen>
#include <QSessionManager>
#include <QThread>
#include <QTimer>

#include <atomic>
#include <cstdlib>
#include <map>
#include <set>

using namespace lum::user;

namespace {

struct DisplayState {
    lum::Mutex lock;
    std::set<HWND> pending GUARDED_BY(lock); // windows to look at again
    bool flushQueued GUARDED_BY(lock) { false };
    bool cursorChanged GUARDED_BY(lock) { false };
    bool moveCursor GUARDED_BY(lock) { false };
    bool imeReset GUARDED_BY(lock) { false };
    POINT cursorTarget GUARDED_BY(lock) {};
    QObject* context GUARDED_BY(lock) { nullptr }; // lives on the GUI thread
    std::vector<ScreenFacts> screens GUARDED_BY(lock); // empty: the fixed screen
    std::map<HWND, DWORD> fades GUARDED_BY(lock); // fade-ins asked for, by duration
};

DisplayState& State()
{
    static DisplayState* state = new DisplayState; // used by threads ending after main
    return *state;
}

std::atomic<bool> g_running { false };

// GUI thread only.
QAbstractEventDispatcher* g_dispatcher = nullptr;
std::map<HWND, DisplayWindow*> g_windows;
std::map<HWND, HICON> g_icons; // the icon each Qt window was given
std::vector<HWND> g_stacking; // our top-levels front to back, as last given to Qt
HWND g_activated = nullptr;   // the foreground window last handed to Qt
QTimer* g_dirtyPoll = nullptr;
bool g_offscreen = false;

void Flush();

void QueueFlush(DisplayState& state) REQUIRES(state.lock)
{
    if (state.flushQueued || !state.context)
        return;
    state.flushQueued = true;
    QMetaObject::invokeMethod(state.context, &Flush, Qt::QueuedConnection);
}

struct Facts {
    bool alive { false };
    bool topLevel { false };
    bool visible { false };
    bool iconic { false };
    bool foreground { false };
    bool dialog { false }; // of the dialog class
    RECT rect {};
    DWORD style { 0 };
    DWORD exStyle { 0 };
    HWND owner { nullptr };
    std::string text;
    HICON icon { nullptr }; // the window's big icon, else its class's
    std::shared_ptr<lum::gdi::Surface> surface;
};

Facts ReadFacts(HWND hwnd)
{
    Facts facts;
    lum::RecursiveMutexLock guard(TreeLock());
    auto window = FindWindowObject(hwnd);
    if (!window || window->state != WindowState::Alive)
        return facts;
    facts.alive = true;
    facts.topLevel = window->parent == DesktopHandle() && !window->isChild() && !window->messageOnly;
    facts.visible = (window->style & WS_VISIBLE) != 0;
    facts.iconic = (window->style & WS_MINIMIZE) != 0;
    facts.rect = window->rect;
    facts.style = window->style;
    facts.exStyle = window->exStyle;
    facts.owner = window->owner ? GetAncestor(window->owner, GA_ROOT) : nullptr;
    facts.dialog = window->cls && window->cls->name == "#32770";
    facts.text = window->text;
    facts.icon = window->bigIcon ? window->bigIcon : window->cls ? window->cls->icon : nullptr;
    facts.surface = window->surface;
    facts.foreground = GetForegroundWindow() == hwnd;
    return facts;
}

Qt::WindowFlags FlagsFor(const Facts& facts)
{
    Qt::WindowFlags flags = Qt::FramelessWindowHint; // our own non-client painting is the frame
    const bool captioned = (facts.style & WS_CAPTION) == WS_CAPTION;
    const bool uncaptionedPopup = (facts.style & WS_POPUP) && !captioned;
    // Menus, drop-down lists, tooltips, balloons and drag images are uncaptioned
    // popups, owned or tool windows, and live for a moment exactly where they
    // are put: the window manager leaves them alone. A dialog without a caption
    // (a floating palette) is a window the user works with for as long as its
    // owner: the window manager stacks it with its owner and moves it when the
    // user drags it.
    if (uncaptionedPopup && !facts.dialog && (facts.owner || (facts.exStyle & WS_EX_TOOLWINDOW)))
        flags |= Qt::ToolTip; // placed exactly, never in a task bar
    else if ((facts.exStyle & WS_EX_TOOLWINDOW) || (uncaptionedPopup && facts.dialog && facts.owner))
        flags |= Qt::Tool;
    else if (facts.owner)
        flags |= Qt::Dialog;
    else
        flags |= Qt::Window;
    if (facts.exStyle & WS_EX_TOPMOST)
        flags |= Qt::WindowStaysOnTopHint;
    if (facts.exStyle & WS_EX_NOACTIVATE)
        flags |= Qt::WindowDoesNotAcceptFocus;
    if ((facts.exStyle & (WS_EX_LAYERED | WS_EX_TRANSPARENT)) == (WS_EX_LAYERED | WS_EX_TRANSPARENT))
        flags |= Qt::WindowTransparentForInput;
    return flags;
}

void DropWindow(HWND hwnd)
{
    auto it = g_windows.find(hwnd);
    if (it == g_windows.end())
        return;
    DisplayWindow* window = it->second;
    g_windows.erase(it);
    g_icons.erase(hwnd);
    window->Detach();
    window->deleteLater();
}

// A window put wholly outside every screen (far to the top left, out of the
// way while it waits) is shown nowhere: a window manager keeps a window it
// is shown on the screen, which would bring a corner of it back into view.
// It stays visible to the program, as it would be on a screen of any size.
bool OnNoScreen(const RECT& rect)
{
    for (const ScreenFacts& screen : DisplayScreens()) {
        RECT common {};
        if (IntersectRect(&common, &screen.rect, &rect))
            return false;
    }
    return true;
}

// The owner a window manager is to keep the window in front of. An owner put
// out of the way beyond every screen (a dialog that waits there while the
// progress it owns shows) is shown nowhere, and a window manager stacks a
// window whose owner it does not show as a window of its own: a click on the
// program's window would then bury the progress, Cancel and all, behind it.
// Such owners are passed over for theirs.
HWND ShownOwner(HWND owner)
{
    for (int depth = 0; owner && depth < 64; ++depth) {
        const Facts facts = ReadFacts(owner);
        if (!facts.alive || !facts.visible || facts.iconic || !facts.owner || !OnNoScreen(facts.rect))
            break;
        owner = facts.owner;
    }
    return owner;
}

void Sync(HWND hwnd)
{
    Facts facts = ReadFacts(hwnd);
    auto it = g_windows.find(hwnd);
    if (!facts.alive || !facts.topLevel) {
        DropWindow(hwnd);
        return;
    }
    const int width = facts.rect.right - facts.rect.left;
    const int height = facts.rect.bottom - facts.rect.top;
    if (!facts.visible || width <= 0 || height <= 0 || (!facts.iconic && OnNoScreen(facts.rect))) {
        if (it != g_windows.end() && it->second->isVisible())
            it->second->hide();
        return;
    }
    DisplayWindow* window = nullptr;
    if (it == g_windows.end()) {
        window = new DisplayWindow(hwnd);
        g_windows[hwnd] = window;
    } else {
        window = it->second;
    }
    window->SetSurface(facts.surface);
    Qt::WindowFlags flags = FlagsFor(facts);
    if (window->flags() != flags)
        window->setFlags(flags);
    QWindow* transient = nullptr;
    if (auto owner = g_windows.find(ShownOwner(facts.owner)); owner != g_windows.end())
        transient = owner->second;
    if (window->transientParent() != transient)
        window->setTransientParent(transient);
    QString title = QString::fromUtf8(facts.text.c_str());
    if (window->title() != title)
        window->setTitle(title);
    if (auto shown = g_icons.find(hwnd); shown == g_icons.end() || shown->second != facts.icon) {
        g_icons[hwnd] = facts.icon;
        auto object = LookupIcon(facts.icon);
        window->setIcon(object ? QIcon(QPixmap::fromImage(object->Composed())) : QIcon());
    }
    window->ApplyGeometry(QRect(facts.rect.left, facts.rect.top, width, height));
    window->ApplyShape();
    if (facts.iconic) {
        if (window->windowState() != Qt::WindowMinimized)
            window->showMinimized();
    } else if (!window->isVisible() || window->windowState() == Qt::WindowMinimized) {
        window->showNormal();
    }
    window->ShowDirty();
    if (facts.foreground && g_activated != hwnd) {
        g_activated = hwnd;
        if (!(flags & Qt::WindowDoesNotAcceptFocus) && QGuiApplication::focusWindow() != window)
            window->requestActivate();
    } else if (!facts.foreground && g_activated == hwnd) {
        g_activated = nullptr;
    }
}

// Gives Qt our z-order of the shown windows when it changed.
void RestackDisplays()
{
    std::vector<HWND> order;
    {
        lum::RecursiveMutexLock guard(TreeLock());
        for (HWND h : Desktop()->children)
            if (g_windows.count(h))
                order.push_back(h);
    }
    if (order == g_stacking || g_offscreen) // the offscreen platform has no stacking
        return;
    g_stacking = order;
    for (auto it = order.rbegin(); it != order.rend(); ++it)
        if (g_windows[*it]->isVisible())
            g_windows[*it]->raise();
}

QCursor QtCursorOf(HCURSOR handle)
{
    auto object = LookupIcon(handle);
    if (!object)
        return QCursor(Qt::BlankCursor);
    switch (object->systemId) {
    case 32512: return QCursor(Qt::ArrowCursor);
    case 32513: return QCursor(Qt::IBeamCursor);
    case 32514: return QCursor(Qt::WaitCursor);
    case 32515: return QCursor(Qt::CrossCursor);
    case 32516: return QCursor(Qt::UpArrowCursor);
    case 32640:
    case 32646: return QCursor(Qt::SizeAllCursor);
    case 32642: return QCursor(Qt::SizeFDiagCursor);
    case 32643: return QCursor(Qt::SizeBDiagCursor);
    case 32644: return QCursor(Qt::SizeHorCursor);
    case 32645: return QCursor(Qt::SizeVerCursor);
    case 32648: return QCursor(Qt::ForbiddenCursor);
    case 32649: return QCursor(Qt::PointingHandCursor);
    case 32650: return QCursor(Qt::BusyCursor);
    case 32651: return QCursor(Qt::WhatsThisCursor);
    default: break;
    }
    return QCursor(QPixmap::fromImage(object->Composed()), object->hotspot.x, object->hotspot.y);
}

void ApplyCursor()
{
    HCURSOR shown = ShownCursor();
    QCursor cursor = shown ? QtCursorOf(shown) : QCursor(Qt::BlankCursor);
    // One cursor for the whole program, as the screen has one.
    if (QGuiApplication::overrideCursor())
        QGuiApplication::changeOverrideCursor(cursor);
    else
        QGuiApplication::setOverrideCursor(cursor);
}

void Flush()
{
    auto& state = State();
    std::set<HWND> pending;
    bool cursorChanged = false;
    bool moveCursor = false;
    POINT target {};
    std::map<HWND, DWORD> fades;
    bool imeReset = false;
    {
        lum::MutexLock guard(state.lock);
        std::swap(imeReset, state.imeReset);
        pending.swap(state.pending);
        fades.swap(state.fades);
        state.flushQueued = false;
        std::swap(cursorChanged, state.cursorChanged);
        std::swap(moveCursor, state.moveCursor);
        target = state.cursorTarget;
    }
    if (!g_running)
        return;
    for (HWND hwnd : pending)
        Sync(hwnd);
    RestackDisplays();
    for (auto& [hwnd, ms] : fades) {
        auto it = g_windows.find(hwnd);
        if (it == g_windows.end() || !it->second->isVisible())
            continue;
        auto* fade = new QPropertyAnimation(it->second, "opacity", it->second);
        fade->setStartValue(0.0);
        fade->setEndValue(it->second->opacity());
        fade->setDuration(static_cast<int>(std::min<DWORD>(ms, 10000)));
        fade->start(QAbstractAnimation::DeleteWhenStopped);
    }
    if (cursorChanged)
        ApplyCursor();
    if (imeReset)
        QGuiApplication::inputMethod()->reset();
    // The caret or composition form may have moved: the input method asks again.
    if (QGuiApplication::focusWindow())
        QGuiApplication::inputMethod()->update(Qt::ImCursorRectangle | Qt::ImEnabled);
    if (moveCursor)
        QCursor::setPos(target.x, target.y);
}

void CursorChanged()
{
    // Set on the display's own thread, the cursor is shown at once: a wait
    // cursor put up before work that keeps this thread busy (a photo being
    // written) would otherwise reach the screen only once the work is over.
    // Qt hands a new cursor to the window system at once (it flushes), so
    // nothing here runs the event loop: a cursor is set from inside mouse
    // messages, and running Qt's events there lost a tap that came with the
    // pointer's arrival on a button.
    if (IsGuiThread()) {
        ApplyCursor();
        return;
    }
    auto& state = State();
    lum::MutexLock guard(state.lock);
    state.cursorChanged = true;
    QueueFlush(state);
}

void ResetInputMethod(bool)
{
    auto& state = State();
    lum::MutexLock guard(state.lock);
    state.imeReset = true;
    QueueFlush(state);
}

void StoreScreens(std::vector<ScreenFacts> screens);
std::vector<HWND> TopLevels();

void ReadScreens()
{
    std::vector<ScreenFacts> screens;
    if (!g_offscreen) {
        QList<QScreen*> all = QGuiApplication::screens();
        QScreen* primary = QGuiApplication::primaryScreen();
        if (primary) {
            all.removeAll(primary);
            all.prepend(primary);
        }
        for (QScreen* screen : all) {
            QRect g = screen->geometry();
            QRect a = screen->availableGeometry();
            ScreenFacts facts;
            facts.rect = { g.left(), g.top(), g.left() + g.width(), g.top() + g.height() };
            facts.work = { a.left(), a.top(), a.left() + a.width(), a.top() + a.height() };
            facts.name = screen->name().toStdString();
            screens.push_back(facts);
        }
    }
    StoreScreens(std::move(screens));
}

// Keeps the screens; when they changed, every top-level window hears of it
// with WM_DISPLAYCHANGE (wParam the bits per pixel, lParam the primary
// screen's width and height), as Windows tells them when the screen changes.
void StoreScreens(std::vector<ScreenFacts> screens)
{
    bool changed = false;
    {
        auto& state = State();
        lum::MutexLock guard(state.lock);
        auto same = [](const RECT& a, const RECT& b) {
            return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
        };
        changed = screens.size() != state.screens.size();
        for (size_t i = 0; !changed && i < screens.size(); ++i)
            changed = !same(screens[i].rect, state.screens[i].rect) || !same(screens[i].work, state.screens[i].work);
        state.screens = std::move(screens);
    }
    if (!changed)
        return;
    const RECT primary = DisplayScreens().front().rect;
    for (HWND top : TopLevels())
        PostMessage(top, WM_DISPLAYCHANGE, 32, MAKELPARAM(primary.right - primary.left, primary.bottom - primary.top));
}


std::vector<HWND> TopLevels()
{
    lum::RecursiveMutexLock guard(TreeLock());
    std::vector<HWND> tops;
    for (HWND h : Desktop()->children)
        if (auto w = FindWindowObject(h); w && !w->messageOnly)
            tops.push_back(h);
    return tops;
}

// The desktop's settings changed: every top-level hears of it, without
// waiting for threads that may be busy.
void Broadcast(UINT message, WPARAM wParam, LPARAM lParam)
{
    for (HWND h : TopLevels())
        SendNotifyMessage(h, message, wParam, lParam);
}

class SettingsWatcher : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == qApp) {
            if (event->type() == QEvent::ApplicationPaletteChange) {
                Broadcast(WM_SYSCOLORCHANGE, 0, 0);
                Broadcast(WM_SETTINGCHANGE, 0, 0);
            } else if (event->type() == QEvent::ApplicationFontChange) {
                Broadcast(WM_FONTCHANGE, 0, 0);
            }
        }
        return false;
    }
};

void EndSession(QSessionManager& manager)
{
    bool agreed = true;
    std::vector<HWND> tops = TopLevels();
    for (HWND h : tops)
        if (IsWindow(h) && !SendMessage(h, WM_QUERYENDSESSION, 0, ENDSESSION_LOGOFF)) {
            agreed = false;
            break;
        }
    if (!agreed && manager.allowsInteraction())
        manager.cancel();
    else
        agreed = true;
    for (HWND h : tops)
        if (IsWindow(h))
            SendMessage(h, WM_ENDSESSION, agreed, ENDSESSION_LOGOFF);
}

void PumpQt(uint64_t deadlineMs)
{
    if (!g_running)
        return;
    QTimer timer;
    if (deadlineMs) {
        uint64_t now = NowMs();
        if (deadlineMs <= now) {
            QCoreApplication::processEvents(QEventLoop::AllEvents);
            return;
        }
        timer.setSingleShot(true);
        timer.start(static_cast<int>(std::min<uint64_t>(deadlineMs - now, 1u << 30)));
    }
    QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
}

void PollQt()
{
    if (g_running)
        QCoreApplication::processEvents(QEventLoop::AllEvents);
}

void WakeQt()
{
    if (auto* dispatcher = g_dispatcher)
        dispatcher->wakeUp();
}

} // namespace

namespace lum::user {

bool StartDisplay(int& argc, char** argv)
{
    if (g_running)
        return true;
    if (!QCoreApplication::instance()) {
        // On a Wayland desktop our popups must place themselves in screen
        // coordinates, which only X (XWayland) allows.
        const char* wayland = std::getenv("WAYLAND_DISPLAY");
        const char* x11 = std::getenv("DISPLAY");
        const char* chosen = std::getenv("QT_QPA_PLATFORM");
        if (wayland && *wayland && x11 && *x11 && !(chosen && *chosen))
            setenv("QT_QPA_PLATFORM", "xcb", 1);
        // Our windows, DCs and messages count device pixels, as the program
        // expects; Qt must not scale its coordinates on a high-density screen.
        setenv("QT_ENABLE_HIGHDPI_SCALING", "0", 0);
        new QGuiApplication(argc, argv);
    }
    // Qt puts the process in the user's locale. The program writes and reads
    // its numbers (settings, documents, filter parameters, number fields)
    // with the C library and a decimal point, whatever the user's language:
    // under a locale with a decimal comma "2.5" would read back as 2.
    std::setlocale(LC_NUMERIC, "C");
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())
        || QThread::currentThread() != QCoreApplication::instance()->thread())
        return false;
    g_offscreen = QGuiApplication::platformName() == QLatin1String("offscreen");
    g_dispatcher = QAbstractEventDispatcher::instance();
    auto* context = new QObject;
    {
        auto& state = State();
        lum::MutexLock guard(state.lock);
        state.context = context;
    }
    ReadScreens();
    auto* app = static_cast<QGuiApplication*>(QCoreApplication::instance());
    QObject::connect(app, &QGuiApplication::screenAdded, context, [] { ReadScreens(); });
    QObject::connect(app, &QGuiApplication::screenRemoved, context, [] { ReadScreens(); });
    QObject::connect(app, &QGuiApplication::primaryScreenChanged, context, [] { ReadScreens(); });
    for (QScreen* screen : QGuiApplication::screens()) {
        QObject::connect(screen, &QScreen::geometryChanged, context, [] { ReadScreens(); });
        QObject::connect(screen, &QScreen::availableGeometryChanged, context, [] { ReadScreens(); });
    }
    QObject::connect(app, &QGuiApplication::commitDataRequest, context, &EndSession);
    app->installEventFilter(new SettingsWatcher(context));
    // Drawing that never ends in EndPaint or ReleaseDC (a DC kept for the
    // window's life) still reaches the screen.
    g_dirtyPoll = new QTimer(context);
    QObject::connect(g_dirtyPoll, &QTimer::timeout, context, [] {
        for (auto& [hwnd, window] : g_windows)
            window->ShowDirty();
    });
    g_dirtyPoll->start(50);
    g_running = true;
    SetGuiThreadPump(&PumpQt, &WakeQt, &PollQt);
    SetCursorObserver(&CursorChanged);
    SetImeActionHandler(&ResetInputMethod);
    for (HWND h : TopLevels())
        DisplayWindowChanged(h);
    CursorChanged();
    return true;
}

void StopDisplay()
{
    if (!g_running)
        return;
    g_running = false;
    SetGuiThreadPump(nullptr, nullptr, nullptr);
    SetCursorObserver(nullptr);
    SetImeActionHandler(nullptr);
    std::vector<HWND> shown;
    for (auto& [hwnd, window] : g_windows)
        shown.push_back(hwnd);
    for (HWND h : shown)
        DropWindow(h);
    g_stacking.clear();
    g_activated = nullptr;
    QObject* context = nullptr;
    {
        auto& state = State();
        lum::MutexLock guard(state.lock);
        std::swap(context, state.context);
        state.pending.clear();
        state.flushQueued = false;
        state.screens.clear();
    }
    if (QGuiApplication::overrideCursor())
        QGuiApplication::restoreOverrideCursor();
    delete context; // its children: the watcher, the poll timer
    g_dirtyPoll = nullptr;
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

bool DisplayRunning() { return g_running; }

void DisplayWindowChanged(HWND hwnd)
{
    if (!g_running || !hwnd)
        return;
    HWND root = GetAncestor(hwnd, GA_ROOT);
    auto& state = State();
    lum::MutexLock guard(state.lock);
    state.pending.insert(root ? root : hwnd);
    QueueFlush(state);
}

void DisplayFadeIn(HWND hwnd, DWORD ms)
{
    if (!g_running || !ms)
        return;
    auto& state = State();
    lum::MutexLock guard(state.lock);
    state.fades[hwnd] = ms;
    state.pending.insert(hwnd);
    QueueFlush(state);
}

bool DisplayStartSystemMove(HWND hwnd, int edge)
{
    if (!g_running || g_offscreen || !QCoreApplication::instance()
        || QThread::currentThread() != QCoreApplication::instance()->thread())
        return false;
    auto it = g_windows.find(hwnd);
    if (it == g_windows.end() || !it->second->isVisible())
        return false;
    if (!(QGuiApplication::mouseButtons() & Qt::LeftButton))
        return false; // let go already: the window manager would not follow
    if (!edge)
        return it->second->startSystemMove();
    Qt::Edges edges;
    if (edge == WMSZ_LEFT || edge == WMSZ_TOPLEFT || edge == WMSZ_BOTTOMLEFT)
        edges |= Qt::LeftEdge;
    if (edge == WMSZ_RIGHT || edge == WMSZ_TOPRIGHT || edge == WMSZ_BOTTOMRIGHT)
        edges |= Qt::RightEdge;
    if (edge == WMSZ_TOP || edge == WMSZ_TOPLEFT || edge == WMSZ_TOPRIGHT)
        edges |= Qt::TopEdge;
    if (edge == WMSZ_BOTTOM || edge == WMSZ_BOTTOMLEFT || edge == WMSZ_BOTTOMRIGHT)
        edges |= Qt::BottomEdge;
    return it->second->startSystemResize(edges);
}

void DisplayMoveCursor(POINT screen)
{
    if (!g_running)
        return;
    auto& state = State();
    lum::MutexLock guard(state.lock);
    state.moveCursor = true;
    state.cursorTarget = screen;
    QueueFlush(state);
}

QWindow* QtWindowOf(HWND hwnd)
{
    auto it = g_windows.find(hwnd);
    return it == g_windows.end() ? nullptr : it->second;
}

HWND WindowOfQtWindow(const QWindow* window)
{
    for (auto& [hwnd, shown] : g_windows)
        if (shown == window)
            return hwnd;
    return nullptr;
}

QImage DisplayedImage(HWND hwnd)
{
    auto it = g_windows.find(hwnd);
    if (it == g_windows.end() || !it->second->isVisible() || !it->second->screen())
        return {};
    return it->second->screen()->grabWindow(it->second->winId()).toImage();
}

int DisplayedFrames(HWND hwnd)
{
    auto it = g_windows.find(hwnd);
    return it == g_windows.end() ? 0 : it->second->Frames();
}

void ProcessDisplayEvents()
{
    for (int round = 0; round < 100; ++round) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        auto& state = State();
        lum::MutexLock guard(state.lock);
        if (!state.flushQueued)
            break;
    }
}

std::vector<ScreenFacts> DisplayScreens()
{
    {
        auto& state = State();
        lum::MutexLock guard(state.lock);
        if (!state.screens.empty())
            return state.screens;
    }
    ScreenFacts fixed;
    fixed.rect = { 0, 0, 1280, 1024 };
    fixed.work = fixed.rect;
    fixed.name = "DISPLAY1";
    return { fixed };
}

} // namespace lum::user

void lum::user::SetTestScreen(const RECT* rect) { SetTestScreens(rect, rect ? 1 : 0); }

void lum::user::SetTestScreens(const RECT* rects, size_t count)
{
    std::vector<ScreenFacts> screens;
    for (size_t i = 0; rects && i < count; ++i) {
        ScreenFacts facts;
        facts.rect = facts.work = rects[i];
        facts.name = "TEST" + std::to_string(i + 1);
        screens.push_back(facts);
    }
    StoreScreens(std::move(screens));
}
