#include "ole/GuiThread.h"

#include <QGuiApplication>
#include <QThread>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>

namespace lum::ole {

bool HaveGuiApplication() { return qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr; }

bool RunOnGuiThread(std::function<void()> work, int timeoutMs)
{
    QCoreApplication* app = QCoreApplication::instance();
    if (!HaveGuiApplication())
        return false;
    if (QThread::currentThread() == app->thread()) {
        work();
        return true;
    }
    struct State {
        std::mutex lock;
        std::condition_variable done;
        bool finished { false }; // guarded by lock
    };
    auto state = std::make_shared<State>();
    QMetaObject::invokeMethod(app, [state, work = std::move(work)] {
        work();
        std::lock_guard guard(state->lock);
        state->finished = true;
        state->done.notify_all();
    }, Qt::QueuedConnection);
    std::unique_lock guard(state->lock);
    return state->done.wait_for(guard, std::chrono::milliseconds(timeoutMs), [&] { return state->finished; });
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
