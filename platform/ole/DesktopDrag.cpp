// Drags through Qt, so that they reach other programs, and drops from other
// programs onto our windows' registered targets. Everything here runs on the
// GUI thread.
#include "ole/DropTargets.h"

#include "ole/DragMimeData.h"
#include "ole/GuiThread.h"
#include "user/Display.h"
#include "user.h"

#include <QDrag>
#include <QDropEvent>
#include <QGuiApplication>
#include <QThread>
#include <QTimer>
#include <QWindow>

namespace lum::ole {
namespace {

Qt::DropActions ActionsOf(DWORD effects)
{
    Qt::DropActions actions;
    if (effects & DROPEFFECT_COPY)
        actions |= Qt::CopyAction;
    if (effects & DROPEFFECT_MOVE)
        actions |= Qt::MoveAction;
    if (effects & DROPEFFECT_LINK)
        actions |= Qt::LinkAction;
    return actions;
}

DWORD EffectOf(Qt::DropAction action)
{
    switch (action) {
    case Qt::CopyAction:
        return DROPEFFECT_COPY;
    case Qt::MoveAction:
    case Qt::TargetMoveAction:
        return DROPEFFECT_MOVE;
    case Qt::LinkAction:
        return DROPEFFECT_LINK;
    default:
        return DROPEFFECT_NONE;
    }
}

DWORD EffectsOf(Qt::DropActions actions)
{
    DWORD effects = DROPEFFECT_NONE;
    for (Qt::DropAction action : { Qt::CopyAction, Qt::MoveAction, Qt::LinkAction })
        if (actions & action)
            effects |= EffectOf(action);
    return effects;
}

DWORD KeyStateOf(Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers)
{
    DWORD state = 0;
    if (buttons & Qt::LeftButton)
        state |= MK_LBUTTON;
    if (buttons & Qt::RightButton)
        state |= MK_RBUTTON;
    if (buttons & Qt::MiddleButton)
        state |= MK_MBUTTON;
    if (modifiers & Qt::ShiftModifier)
        state |= MK_SHIFT;
    if (modifiers & Qt::ControlModifier)
        state |= MK_CONTROL;
    if (modifiers & Qt::AltModifier)
        state |= MK_ALT;
    return state;
}

// The registered target under a screen point, with a reference.
IDropTarget* TargetAtPoint(POINT point, HWND* window)
{
    for (HWND hwnd = WindowFromPoint(point); hwnd; hwnd = GetAncestor(hwnd, GA_PARENT)) {
        if (IDropTarget* target = RegisteredDropTarget(hwnd)) {
            *window = hwnd;
            return target;
        }
    }
    *window = nullptr;
    return nullptr;
}

// Turns Qt's drag events on our Qt windows into the targets' calls. Qt sends
// a move only when the pointer moves, so while it rests the target is asked
// again at a steady interval (to scroll near an edge); Qt keeps the effect of
// the last move until the next one.
class DropFilter final : public QObject {
public:
    DropFilter()
    {
        m_rest.setInterval(50);
        connect(&m_rest, &QTimer::timeout, this, [this] {
            DWORD effect = m_offered;
            if (m_target)
                m_target->DragOver(m_keys, m_point, &effect);
        });
    }

    bool eventFilter(QObject* object, QEvent* event) override
    {
        const QEvent::Type type = event->type();
        if (type != QEvent::DragEnter && type != QEvent::DragMove && type != QEvent::DragLeave && type != QEvent::Drop)
            return false;
        auto* window = qobject_cast<QWindow*>(object);
        if (!window || !lum::user::WindowOfQtWindow(window))
            return false;
        if (type == QEvent::DragLeave) {
            Leave();
            return true;
        }
        auto* drag = static_cast<QDropEvent*>(event);
        const QPoint global = window->mapToGlobal(drag->position().toPoint());
        const POINTL point { global.x(), global.y() };
        const DWORD keys = KeyStateOf(drag->buttons(), drag->modifiers());
        DWORD effect = EffectsOf(drag->possibleActions());
        if (type == QEvent::DragEnter || !m_data) {
            Leave();
            m_data = NewMimeDataObject(drag->mimeData());
            m_mime = drag->mimeData();
        } else if (drag->mimeData() != m_mime) {
            // Qt may hand the drop its own MIME data: read from that one.
            m_data->Release();
            m_data = NewMimeDataObject(drag->mimeData());
            m_mime = drag->mimeData();
        }
        HWND hwnd = nullptr;
        IDropTarget* target = TargetAtPoint(POINT { point.x, point.y }, &hwnd);
        if (target != m_target || hwnd != m_window) {
            if (m_target) {
                m_target->DragLeave();
                m_target->Release();
            }
            m_target = target;
            m_window = hwnd;
            if (m_target && FAILED(m_target->DragEnter(m_data, keys, point, &effect)))
                effect = DROPEFFECT_NONE;
        } else {
            if (target)
                target->Release();
            if (m_target && type != QEvent::Drop && FAILED(m_target->DragOver(keys, point, &effect)))
                effect = DROPEFFECT_NONE;
        }
        if (!m_target)
            effect = DROPEFFECT_NONE;
        if (type == QEvent::Drop && m_target && effect != DROPEFFECT_NONE) {
            DWORD dropped = EffectsOf(drag->possibleActions());
            if (FAILED(m_target->Drop(m_data, keys, point, &dropped)))
                dropped = DROPEFFECT_NONE;
            m_target->Release();
            m_target = nullptr;
            effect = dropped;
            Finish();
        } else if (type == QEvent::Drop) {
            Leave();
        } else if (m_target) {
            m_keys = keys;
            m_point = point;
            m_offered = EffectsOf(drag->possibleActions());
            m_rest.start(); // from now, while the pointer rests
        } else {
            m_rest.stop();
        }
        effect &= EffectsOf(drag->possibleActions());
        if (effect == DROPEFFECT_NONE) {
            drag->ignore();
        } else {
            drag->setDropAction(effect & DROPEFFECT_MOVE && !(effect & DROPEFFECT_COPY) ? Qt::MoveAction
                                : effect & DROPEFFECT_COPY                              ? Qt::CopyAction
                                                                                        : Qt::LinkAction);
            drag->accept();
        }
        return true;
    }

private:
    void Leave()
    {
        if (m_target) {
            m_target->DragLeave();
            m_target->Release();
            m_target = nullptr;
        }
        Finish();
    }
    void Finish()
    {
        m_rest.stop();
        m_window = nullptr;
        if (m_data) {
            m_data->Release();
            m_data = nullptr;
        }
    }

    IDataObject* m_data { nullptr };
    const QMimeData* m_mime { nullptr }; // what m_data reads; compared only
    IDropTarget* m_target { nullptr };
    HWND m_window { nullptr };
    QTimer m_rest;
    DWORD m_keys { 0 };      // of the last move, for the rest timer
    POINTL m_point {};
    DWORD m_offered { DROPEFFECT_NONE };
};

// What our own loop does between the pointer's moves, done while Qt runs the
// loop of a drag we started: windows repaint (a drop target's highlighted
// item), timers fire (a tree that opens a folder held over) and posted
// messages arrive. The pointer and the keys belong to the drag meanwhile.
void DispatchAllButInput()
{
    static bool busy = false;
    if (busy)
        return;
    busy = true;
    const UINT ranges[][2] = { { 0, WM_KEYFIRST - 1 }, { WM_KEYLAST + 1, WM_MOUSEFIRST - 1 },
                               { WM_MOUSELAST + 1, 0xFFFFFFFFu } };
    // A bounded round: a window that asks to be painted again at once must
    // not keep the drag from its next move.
    for (int round = 0; round < 256; ++round) {
        bool any = false;
        for (const auto& range : ranges) {
            MSG msg;
            if (PeekMessage(&msg, nullptr, range[0], range[1], PM_REMOVE)) {
                any = true;
                TranslateMessage(&msg);
                DispatchMessage(&msg);
            }
        }
        if (!any)
            break;
    }
    busy = false;
}

} // namespace

bool DesktopDragAvailable()
{
    if (!HaveGuiApplication() || QThread::currentThread() != QCoreApplication::instance()->thread())
        return false;
    const QString platform = QGuiApplication::platformName();
    return platform != QLatin1String("offscreen") && platform != QLatin1String("minimal") && lum::user::DisplayRunning();
}

HRESULT RunDesktopDrag(IDataObject* data, IDropSource* source, DWORD okEffects, DWORD* effect)
{
    auto* mime = new DragMimeData(data);
    // Qt owns the drag from here: another program may fetch the data after
    // exec returns, and Qt deletes the drag (and its data) when it is done.
    auto* drag = new QDrag(QGuiApplication::focusWindow() ? static_cast<QObject*>(QGuiApplication::focusWindow()) : QCoreApplication::instance());
    drag->setMimeData(mime);
    const QMetaObject::Connection feedback =
        QObject::connect(drag, &QDrag::actionChanged, [source](Qt::DropAction action) { source->GiveFeedback(EffectOf(action)); });
    const Qt::DropActions actions = ActionsOf(okEffects);
    QTimer ourLoop;
    ourLoop.setInterval(15);
    QObject::connect(&ourLoop, &QTimer::timeout, [] { DispatchAllButInput(); });
    ourLoop.start();
    const Qt::DropAction done = drag->exec(actions, actions & Qt::CopyAction ? Qt::CopyAction : Qt::MoveAction);
    ourLoop.stop();
    QObject::disconnect(feedback);
    *effect = EffectOf(done) & okEffects;
    return *effect != DROPEFFECT_NONE ? DRAGDROP_S_DROP : DRAGDROP_S_CANCEL;
}

void WatchDropsOnDesktop(HWND)
{
    // One filter on the application sees the drag events of every Qt window.
    static bool installed = false;
    PostToGuiThread([] {
        if (installed)
            return;
        installed = true;
        QCoreApplication::instance()->installEventFilter(new DropFilter);
    });
}

} // namespace lum::ole
