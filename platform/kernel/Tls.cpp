#include "kernel_handles.h"
#include "kernel_sync.h"
#include "checked_mutex.h"

#include <vector>

namespace {

// Windows offers at least this many slots per process.
constexpr DWORD kSlots = 1088;

// A slot's generation changes when it is freed, so that a value a thread set
// under an earlier owner of the index reads as null, as Windows clears the
// slot in every thread on TlsFree.
struct SlotTable {
    lum::Mutex lock;
    bool used[kSlots] GUARDED_BY(lock) {};
    uint64_t generation[kSlots] GUARDED_BY(lock) {};
};

SlotTable& Slots()
{
    static SlotTable* table = new SlotTable;
    return *table;
}

struct Value {
    uint64_t generation { 0 };
    LPVOID value { nullptr };
};
thread_local std::vector<Value> t_values;

bool CurrentGeneration(DWORD index, uint64_t& generation)
{
    SlotTable& table = Slots();
    lum::MutexLock guard(table.lock);
    if (index >= kSlots || !table.used[index])
        return false;
    generation = table.generation[index];
    return true;
}

} // namespace

DWORD TlsAlloc()
{
    SlotTable& table = Slots();
    lum::MutexLock guard(table.lock);
    for (DWORD i = 0; i < kSlots; ++i) {
        if (!table.used[i]) {
            table.used[i] = true;
            return i;
        }
    }
    SetLastError(ERROR_NO_MORE_ITEMS);
    return TLS_OUT_OF_INDEXES;
}

BOOL TlsFree(DWORD index)
{
    SlotTable& table = Slots();
    lum::MutexLock guard(table.lock);
    if (index >= kSlots || !table.used[index]) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    table.used[index] = false;
    ++table.generation[index];
    return TRUE;
}

LPVOID TlsGetValue(DWORD index)
{
    uint64_t generation;
    if (!CurrentGeneration(index, generation)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    // Callers tell a stored null from a failure by the last error.
    SetLastError(ERROR_SUCCESS);
    if (index >= t_values.size() || t_values[index].generation != generation)
        return nullptr;
    return t_values[index].value;
}

BOOL TlsSetValue(DWORD index, LPVOID value)
{
    uint64_t generation;
    if (!CurrentGeneration(index, generation)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (index >= t_values.size())
        t_values.resize(index + 1);
    t_values[index] = { generation, value };
    return TRUE;
}
