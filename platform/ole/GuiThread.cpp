/*
 * Hands work to the thread of the Qt application object, either waiting for it with a time limit
 * or just queuing it. Both ways fail when there is no GUI application and run the work directly
 * when already on that thread.
 */
#include "ole/GuiThread.h"

#include "checked_condvar.h"

#include <QGuiApplication>
#include <QThread>

#include <chrono>
#include <memory>

namespace lum::ole {

bool HaveGuiApplication() { return qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr; }

bool RunOnGuiThread(std::function<void()> work, int timeoutMs)
{
    QCoreApplication* app = QCoreApplication::instance();
    if (!HaveGuiApplication())
        return false;
    // Queuing here and then waiting would block the very event loop that has to run the work.
    if (QThread::currentThread() == app->thread()) {
        work();
        return true;
    }
    struct State {
        lum::Mutex lock;
        lum::CondVar done;
        bool finished GUARDED_BY(lock) { false };
    };
    // Shared with the queued call, which may run after the wait has timed out and this frame is
    // gone.
    auto state = std::make_shared<State>();
    QMetaObject::invokeMethod(app, [state, work = std::move(work)] {
        work();
        lum::MutexLock guard(state->lock);
        state->finished = true;
        state->done.NotifyAll();
    }, Qt::QueuedConnection);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    lum::MutexLock guard(state->lock);
    while (!state->finished && state->done.WaitUntil(state->lock, deadline)) {
    }
    return state->finished;
}

bool PostToGuiThread(std::function<void()> work)
{
    QCoreApplication* app = QCoreApplication::instance();
    if (!HaveGuiApplication())
        return false;
    if (QThread::currentThread() == app->thread())
        work();
    else
        QMetaObject::invokeMethod(app, std::move(work), Qt::QueuedConnection);
    return true;
}

} // namespace lum::ole
