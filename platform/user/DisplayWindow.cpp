// The Qt window of one top-level window: shows the backing image and turns
// Qt's input into the window system's input (the Inject entry points).
#include "user/DisplayWindow.h"

#include "user_tablet.h"

#include "user/Harness.h"
#include "user/Ime.h"
#include "user/MessageQueue.h"
#include "user/QtKeys.h"
#include "user/Window.h"

#include <QInputMethodQueryEvent>
#include <QPainter>
#include <QRegion>
#include <QWindowStateChangeEvent>

#include <vector>

namespace lum::user {

namespace {

WPARAM KeysOf(Qt::KeyboardModifiers modifiers)
{
    WPARAM keys = 0;
    if (modifiers & Qt::ShiftModifier)
        keys |= MK_SHIFT;
    if (modifiers & Qt::ControlModifier)
        keys |= MK_CONTROL;
    return keys;
}

POINT ScreenPoint(const QPointF& global)
{
    QPoint p = global.toPoint();
    return { p.x(), p.y() };
}

std::u32string Utf32(const QString& text)
{
    std::u32string out;
    for (char32_t c : text.toUcs4())
        out.push_back(c);
    return out;
}

} // namespace

DisplayWindow::DisplayWindow(HWND hwnd)
    : m_hwnd(hwnd)
    , m_store(this)
{
    setSurfaceType(QSurface::RasterSurface);
}

void DisplayWindow::ApplyGeometry(const QRect& rect)
{
    if (m_applied == rect && geometry() == rect)
        return;
    m_applied = rect;
    m_applying = true;
    setGeometry(rect);
    m_applying = false;
}

namespace {

// The pixels of `image` that are not of the colour `key`, one rectangle per
// run along each row (in the order QRegion::setRects asks for).
QRegion AllButColour(const QImage& image, QRgb key)
{
    const QImage rows = image.format() == QImage::Format_RGB32 ? image : image.convertToFormat(QImage::Format_RGB32);
    key &= 0xFFFFFF;
    std::vector<QRect> runs;
    for (int y = 0; y < rows.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(rows.constScanLine(y));
        for (int x = 0; x < rows.width();) {
            while (x < rows.width() && (line[x] & 0xFFFFFF) == key)
                ++x;
            const int start = x;
            while (x < rows.width() && (line[x] & 0xFFFFFF) != key)
                ++x;
            if (x > start)
                runs.emplace_back(start, y, x - start, 1);
        }
    }
    QRegion region;
    region.setRects(runs.data(), int(runs.size()));
    return region;
}

} // namespace

void DisplayWindow::ApplyShape()
{
    BYTE alpha = 255;
    bool layered = false;
    {
        lum::RecursiveMutexLock guard(TreeLock());
        auto window = FindWindowObject(m_hwnd);
        if (!window)
            return;
        layered = (window->exStyle & WS_EX_LAYERED) && (window->layeredFlags & LWA_ALPHA);
        alpha = window->layeredAlpha;
    }
    SetShownMask();
    qreal opacity = layered ? alpha / 255.0 : 1.0;
    if (!qFuzzyCompare(this->opacity(), opacity))
        setOpacity(opacity);
}

void DisplayWindow::SetShownMask()
{
    QRegion region;
    bool hasRegion = false;
    {
        lum::RecursiveMutexLock guard(TreeLock());
        auto window = FindWindowObject(m_hwnd);
        if (!window)
            return;
        hasRegion = window->hasWindowRegion;
        region = window->windowRegion;
        m_keyed = (window->exStyle & WS_EX_LAYERED) && (window->layeredFlags & LWA_COLORKEY);
    }
    QRegion mask = hasRegion ? region : QRegion();
    if (m_keyed) {
        mask = hasRegion ? mask & m_keyShape : m_keyShape;
        // An empty mask would show the whole window: nothing shows instead.
        if (mask.isEmpty())
            mask = QRegion(-1, -1, 1, 1);
    }
    if (this->mask() != mask)
        setMask(mask);
}

void DisplayWindow::SetSurface(std::shared_ptr<lum::gdi::Surface> surface)
{
    if (surface == m_surface)
        return;
    m_surface = std::move(surface);
    Render(QRegion(QRect(QPoint(0, 0), geometry().size())));
}

void DisplayWindow::ShowDirty()
{
    if (!m_surface || !isExposed())
        return;
    QRegion dirty;
    {
        lum::MutexLock guard(m_surface->lock);
        dirty.swap(m_surface->dirty);
    }
    // Each drawing marked its own area; together they may cost less as one.
    if (!dirty.isEmpty())
        Render(lum::gdi::AreaToShow(dirty));
}

void DisplayWindow::Render(const QRegion& area)
{
    if (!isExposed())
        return;
    const QSize size = geometry().size();
    if (m_store.size() != size)
        m_store.resize(size);
    QRegion region = area & QRect(QPoint(0, 0), size);
    if (region.isEmpty())
        return;
    COLORREF key = CLR_INVALID;
    {
        lum::RecursiveMutexLock guard(TreeLock());
        if (auto window = FindWindowObject(m_hwnd); window && (window->exStyle & WS_EX_LAYERED)
            && (window->layeredFlags & LWA_COLORKEY))
            key = window->layeredKey;
    }
    QRegion keep;
    m_store.beginPaint(region);
    {
        QPainter painter(m_store.paintDevice());
        if (!m_surface) {
            painter.fillRect(region.boundingRect(), Qt::white);
        } else {
            lum::gdi::Surface& surface = *m_surface;
            lum::MutexLock guard(surface.lock);
            surface.dirty -= region; // shown now
            for (const QRect& rect : region)
                painter.drawImage(rect, surface.image, rect);
            if (key != CLR_INVALID && !surface.image.isNull()) {
                // Pixels of the key colour let what is behind show through.
                keep = AllButColour(surface.image, qRgb(GetRValue(key), GetGValue(key), GetBValue(key)));
            }
        }
    }
    m_store.endPaint();
    m_store.flush(region);
    if (key != CLR_INVALID) {
        m_keyShape = keep;
        SetShownMask();
    }
    ++m_frames;
}

void DisplayWindow::exposeEvent(QExposeEvent*)
{
    if (isExposed())
        Render(QRegion(QRect(QPoint(0, 0), geometry().size())));
}

bool DisplayWindow::event(QEvent* event)
{

    switch (event->type()) {
    case QEvent::InputMethodQuery: {
        auto* query = static_cast<QInputMethodQueryEvent*>(event);
        query->setValue(Qt::ImEnabled, m_hwnd != nullptr);
        if (query->queries() & Qt::ImCursorRectangle) {
            RECT caret = CompositionCaretRect(m_hwnd);
            query->setValue(Qt::ImCursorRectangle, QRect(caret.left, caret.top, caret.right - caret.left,
                                                         caret.bottom - caret.top));
        }
        query->accept();
        return true;
    }
    case QEvent::InputMethod:
        InputMethod(static_cast<QInputMethodEvent*>(event));
        return true;
    case QEvent::Close:
        // The window manager asks; the window decides, as with its close box.
        event->ignore();
        if (m_hwnd)
            PostMessage(m_hwnd, WM_SYSCOMMAND, SC_CLOSE, 0);
        return true;
    case QEvent::Leave:
        if (m_hwnd)
            InjectMouseLeave();
        break;
    case QEvent::WindowStateChange: {
        HWND hwnd = m_hwnd;
        if (!hwnd)
            break;
        const bool minimized = windowState() == Qt::WindowMinimized;
        if (minimized != (IsIconic(hwnd) != FALSE))
            RunOnWindowThread(hwnd, [hwnd, minimized] { ShowWindow(hwnd, minimized ? SW_MINIMIZE : SW_RESTORE); });
        break;
    }
    default: break;
    }
    return QWindow::event(event);
}

void DisplayWindow::Mouse(QMouseEvent* event, bool down)
{
    if (!m_hwnd)
        return;
    UINT message = 0;
    switch (event->button()) {
    case Qt::LeftButton: message = down ? WM_LBUTTONDOWN : WM_LBUTTONUP; break;
    case Qt::RightButton: message = down ? WM_RBUTTONDOWN : WM_RBUTTONUP; break;
    case Qt::MiddleButton: message = down ? WM_MBUTTONDOWN : WM_MBUTTONUP; break;
    default: return;
    }
    if (down)
        ReleaseStale(event->modifiers(), 0);
    InjectMouse(message, ScreenPoint(event->globalPosition()), KeysOf(event->modifiers()));
}

void DisplayWindow::ReleaseStale(Qt::KeyboardModifiers modifiers, UINT vk)
{
    // Modifier keys name themselves differently on their own press and release.
    if (vk == VK_SHIFT || vk == VK_CONTROL || vk == VK_MENU)
        return;
    ReleaseStaleModifiers(modifiers & Qt::ShiftModifier, modifiers & Qt::ControlModifier, modifiers & Qt::AltModifier,
                          vk);
}

void DisplayWindow::mousePressEvent(QMouseEvent* event) { Mouse(event, true); }
void DisplayWindow::mouseReleaseEvent(QMouseEvent* event) { Mouse(event, false); }
// Qt delivers the second press of a double click as a press and then once
// more as this event; our own detection has already made that press a double
// click, so this one adds nothing (another press here would be a third click).
void DisplayWindow::mouseDoubleClickEvent(QMouseEvent* event) { event->accept(); }

void DisplayWindow::mouseMoveEvent(QMouseEvent* event)
{
    if (m_hwnd)
        InjectMouse(WM_MOUSEMOVE, ScreenPoint(event->globalPosition()), KeysOf(event->modifiers()));
}

// A pen's packet goes to the window that asked for packets; the event is left
// unaccepted, so that the same movement still comes as a mouse message, after it.
void DisplayWindow::tabletEvent(QTabletEvent* event)
{
    InjectTabletPacket(ScreenPoint(event->globalPosition()), event->pressure());
    event->ignore();
}

void DisplayWindow::wheelEvent(QWheelEvent* event)
{
    if (!m_hwnd)
        return;
    int delta = event->angleDelta().y(); // eighths of a degree: 120 a notch, as WHEEL_DELTA
    if (delta)
        InjectWheel(ScreenPoint(event->globalPosition()), delta, KeysOf(event->modifiers()));
}

void DisplayWindow::keyPressEvent(QKeyEvent* event)
{
    if (!m_hwnd)
        return;
    UINT vk = VirtualKeyOfQtKey(event->key());
    std::u32string text = Utf32(event->text());
    if (!vk && text.empty())
        return;
    if (!vk)
        vk = VK_PACKET; // a character without a key of its own
    ReleaseStale(event->modifiers(), vk);
    InjectKey(vk, true, text);
}

void DisplayWindow::keyReleaseEvent(QKeyEvent* event)
{
    if (!m_hwnd)
        return;
    // A key held down repeats as key downs alone, each one after the first
    // marked as a repeat: the window system's release before each repeat
    // would make every repeat a press of its own.
    if (event->isAutoRepeat())
        return;
    UINT vk = VirtualKeyOfQtKey(event->key());
    if (!vk && event->text().isEmpty())
        return;
    InjectKey(vk ? vk : VK_PACKET, false);
}

void DisplayWindow::InputMethod(QInputMethodEvent* event)
{
    if (!m_hwnd)
        return;
    if (!event->preeditString().isEmpty() || (event->commitString().isEmpty() && ImeComposing()))
        InjectComposition(Utf32(event->preeditString()));
    if (!event->commitString().isEmpty())
        InjectCommittedText(Utf32(event->commitString()));
}

void DisplayWindow::GeometryFromWindowManager()
{
    if (m_applying || !m_hwnd || !isVisible())
        return;
    QRect now = geometry();
    if (now == m_applied)
        return;
    m_applied = now;
    HWND hwnd = m_hwnd;
    RunOnWindowThread(hwnd, [hwnd, now] {
        SetWindowPos(hwnd, nullptr, now.x(), now.y(), now.width(), now.height(), SWP_NOZORDER | SWP_NOACTIVATE);
    });
}

void DisplayWindow::moveEvent(QMoveEvent*) { GeometryFromWindowManager(); }
void DisplayWindow::resizeEvent(QResizeEvent*) { GeometryFromWindowManager(); }

void DisplayWindow::focusInEvent(QFocusEvent*)
{
    // The window manager activated the window (a click on its frame, a task
    // switcher, or its showing). A window that takes no activation stays
    // inactive, as it does when the program shows it.
    if (m_hwnd && GetForegroundWindow() != m_hwnd && IsWindowEnabled(m_hwnd)
        && !(GetWindowLong(m_hwnd, GWL_EXSTYLE) & WS_EX_NOACTIVATE))
        SetForegroundWindow(m_hwnd);
}

} // namespace lum::user
