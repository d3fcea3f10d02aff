#include "editor/EditLock.h"

#include <memory>

namespace lum::editor {

namespace {

// Guards the creation of the edit lock, so that a second thread that asks for it
// first never makes a second one.
std::mutex& CreationMutex()
{
    static std::mutex mutex;
    return mutex;
}

std::unique_ptr<EditLock>& Instance()
{
    static std::unique_ptr<EditLock> lock;
    return lock;
}

} // namespace

EditLock& GetEditLock()
{
    std::lock_guard<std::mutex> guard(CreationMutex());
    auto& lock = Instance();
    if (!lock)
        lock = std::make_unique<EditLock>();
    return *lock;
}

void DestroyEditLock()
{
    std::lock_guard<std::mutex> guard(CreationMutex());
    Instance().reset();
}

} // namespace lum::editor
