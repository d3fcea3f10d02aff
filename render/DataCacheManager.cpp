#include "render/DataCacheManager.h"

#include "env/RegKey.h"
#include "env/SaveFolders.h"
#include "kernel_files.h"
#include "kernel_sync.h"
#include "user.h"

#include <atomic>
#include <cstdlib>

namespace {

// The process's manager: readers take the published pointer without a lock;
// building and ending it are serialised by the lock, and only
// ReplaceManagerLocked changes it.
std::atomic<DataCacheManager*> g_manager { nullptr };
lum::Mutex g_managerLock;

DataCacheManager* ReplaceManagerLocked(DataCacheManager* manager) REQUIRES(g_managerLock)
{
    return g_manager.exchange(manager, std::memory_order_acq_rel);
}

// exit() destroys static objects while other threads still run: a worker
// left busy with a folder's thumbnails would go on posting through the
// window table after it was freed. Exit handlers run before the destruction
// of every static made before their registration, so the process's manager,
// once built, stops its worker there. The items stay, as the statics that
// hold them may still release them.
void StopWorkerAtExit()
{
    lum::MutexLock guard(g_managerLock);
    if (DataCacheManager* manager = g_manager.load())
        manager->GetScheduler().Stop();
}

// The statics the worker makes itself, after the manager (the toolkit's file
// type database, first asked for a file's icon), would still go before that
// handler. The thread that calls exit() destroys its thread_local objects
// before any static, so the main thread keeps one that stops the worker
// first; the handler covers an exit from another thread.
struct StopWorkerAtMainThreadExit {
    ~StopWorkerAtMainThreadExit() { StopWorkerAtExit(); }
};
thread_local StopWorkerAtMainThreadExit t_stopWorkerAtExit;
// Made before main, so on the main thread only.
const bool g_stopWorkerAtExitMade = (static_cast<void>(&t_stopWorkerAtExit), true);

}

std::string DataCacheManager::ReadCachePath()
{
    // Asking for the temporary-files folder makes it again when the user
    // cleared the cache folders: the stored default root lies in it, and the
    // disk cache makes its root one level deep only (a root on a medium that
    // is not there is not made on the disk below its mount point).
    char temporary[MAX_PATH] = "";
    const DWORD length = GetTempPath(sizeof temporary, temporary);
    const RegKey key(RegKey::UserSuite, nullptr);
    std::string path;
    key.GetString(kCachePathValue, path); // left empty when missing or empty
    if (!path.empty())
        return path;
    if (length == 0 || length >= sizeof temporary)
        return {};
    path = std::string(temporary) + kDefaultCacheFolder;
    key.SetString(kCachePathValue, path.c_str());
    return path;
}

DataCacheManager::DataCacheManager(const char* cacheRoot)
{
    const std::string root = cacheRoot ? std::string(cacheRoot) : ReadCachePath();
    if (!root.empty()) {
        m_diskCache.SetRoot(root.c_str());
        // The cache may live outside the temporary folder (a root the user
        // chose): its files are the program's to delete all the same.
        lum::AddProgramScratchFolder(root);
    }
}

DataCacheManager::~DataCacheManager()
{
    m_scheduler.Stop();
    std::deque<WrapCore*> left;
    {
        lum::MutexLock guard(m_tableLock);
        left.swap(m_table);
    }
    // Whatever the counts: nothing is left to release them at exit.
    for (auto item = left.rbegin(); item != left.rend(); ++item)
        delete *item;
    m_diskCache.Close();
}

int DataCacheManager::AddItem(WrapCore* item, HWND window)
{
    if (!item)
        return -1;
    item->AddRef();
    int id = -1;
    {
        lum::MutexLock guard(m_tableLock);
        id = static_cast<int>(m_table.size());
        item->SetId(id);
        m_table.push_back(item);
    }
    if (window)
        item->AddListener(window);
    return id;
}

WrapCoreRef DataCacheManager::GetItem(int id) const
{
    lum::MutexLock guard(m_tableLock);
    // Compared as unsigned: -1 is outside. The slot's reference keeps the item
    // alive while the caller's is taken.
    if (static_cast<size_t>(static_cast<unsigned>(id)) >= m_table.size())
        return WrapCoreRef();
    return WrapCoreRef(m_table[static_cast<size_t>(id)]);
}

void DataCacheManager::DropItem(int id)
{
    WrapCore* item = nullptr;
    {
        lum::MutexLock guard(m_tableLock);
        if (static_cast<size_t>(static_cast<unsigned>(id)) >= m_table.size())
            return;
        item = m_table[static_cast<size_t>(id)];
        m_table[static_cast<size_t>(id)] = nullptr;
    }
    // Outside the lock: the release may delete the item, and a deleted folder
    // item drops its previews.
    if (item)
        item->Release();
}

bool DataCacheManager::HoldsItem(int id, const WrapCore* item) const
{
    lum::MutexLock guard(m_tableLock);
    return static_cast<size_t>(static_cast<unsigned>(id)) < m_table.size() && item
        && m_table[static_cast<size_t>(id)] == item;
}

int DataCacheManager::GetTableSize() const
{
    lum::MutexLock guard(m_tableLock);
    return static_cast<int>(m_table.size());
}

void DataCacheManager::QueueThumbnail(int id)
{
    if (WrapCoreRef item = GetItem(id))
        m_scheduler.PushMain(std::make_unique<RenderCmdRecMkDIB>(item.Get()), false);
}

void DataCacheManager::QueueSecondImage(int id)
{
    if (WrapCoreRef item = GetItem(id))
        m_scheduler.PushMain(std::make_unique<RenderCmdRecMkSecondDIB>(item.Get()), true);
}

void DataCacheManager::QueueCacheWrite(int id)
{
    WrapCoreRef item = GetItem(id);
    m_scheduler.PushDisk(std::make_unique<RenderCmdRecWrtDskCas>(item.Get()));
}

void DataCacheManager::CancelItemCommands(int id)
{
    if (WrapCoreRef item = GetItem(id))
        m_scheduler.CancelMatching(item.Get());
}

BOOL DataCacheManager::RaisePriority(int id)
{
    WrapCoreRef item = GetItem(id);
    if (!item)
        return FALSE;
    m_scheduler.RaiseMatching(item.Get());
    return TRUE;
}

void DataCacheManager::RaisePriorities(const std::vector<const WrapCore*>& items)
{
    m_scheduler.RaiseMatching(items);
}

BOOL DataCacheManager::WaitIdle(DWORD milliseconds)
{
    return m_scheduler.WaitUntilDrained(milliseconds) ? TRUE : FALSE;
}

void DataCacheManager::DrawItem(int id, HDC dc, const RECT& cell, RECT* out)
{
    if (IsRectEmpty(&cell))
        return;
    if (WrapCoreRef item = GetItem(id))
        item->DrawIntoDC(dc, cell, out);
}

void DataCacheManager::DrawItemIntoImage(int id, TImage* target, const RECT& cell, RECT* out)
{
    if (IsRectEmpty(&cell))
        return;
    if (WrapCoreRef item = GetItem(id))
        item->DrawIntoImage(target, cell, out);
}

DataCacheManager* GetDataCacheManager()
{
    if (DataCacheManager* manager = g_manager.load(std::memory_order_acquire))
        return manager;
    lum::MutexLock guard(g_managerLock);
    if (!g_manager.load()) {
        ReplaceManagerLocked(new DataCacheManager);
        // Registered anew with each manager: the later, the earlier it runs.
        std::atexit(StopWorkerAtExit);
    }
    return g_manager.load();
}

void DestroyDataCacheManager()
{
    lum::MutexLock guard(g_managerLock);
    delete ReplaceManagerLocked(nullptr);
}

RenderThreadSuspender::RenderThreadSuspender(DataCacheManager* manager) : m_manager(manager)
{
    if (!m_manager)
        return;
    m_manager->LockSourceMutex(TRUE);
    if (m_manager->GetScheduler().IsWorkerThread())
        return; // its own command is what keeps it busy
    m_manager->GetScheduler().WaitWhileBusy(kBusyWaitMs);
}

RenderThreadSuspender::~RenderThreadSuspender()
{
    if (m_manager)
        m_manager->LockSourceMutex(FALSE);
}
