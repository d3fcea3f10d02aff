#include "user/SharedWindowTable.h"

#include "user/ProcessChannel.h"
#include "user/Window.h"

#include "kernel/FileSpace.h"
#include "kernel/NamedFile.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <pthread.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace lum::user {

namespace {

constexpr uint32_t kTableKind = 0x57494e44u; // "WIND": no kernel object kind uses it
constexpr uint32_t kVersion = 1;
constexpr uint32_t kFirstSlot = 2;       // 0 never names a window, 1 is every process's desktop
constexpr uint32_t kLastSlot = 0xFFFE;   // a handle's low word; 0xFFFF kept clear as before
constexpr uint32_t kSlotCount = 0x10000;
constexpr uint32_t kRecordCount = 2048;  // top-level windows of all processes together
constexpr size_t kClassBytes = 128;
constexpr size_t kTitleBytes = 256;
constexpr size_t kPropNameBytes = 56;
constexpr size_t kPropCount = 16;
constexpr size_t kPage = 4096;

struct TableHeader {
    lum::kernel::NamedHeader named;
    uint32_t version;
    uint32_t recordCount;
    pthread_mutex_t lock;   // robust: guards everything in the file
    uint32_t slotCursor;    // where the next slot search starts, so freed handleSlots are reused late
    uint32_t recordsInUse;  // records at or above this index are all free
    uint64_t zCounter;      // the last z stamp handed out
};

struct SharedSlot {
    uint32_t pid;     // 0: free
    uint32_t tid;
    uint64_t start;   // the owner's start time
    uint16_t generation;
    uint16_t reserved;
    uint32_t record;  // index + 1 of the top-level record, 0: none
};

struct Prop {
    char name[kPropNameBytes];
    int64_t value;
};

struct Record {
    uint32_t slot; // 0: free
    uint32_t handle;
    uint32_t style;
    uint32_t exStyle;
    uint32_t owner;
    uint32_t lastActivePopup;
    uint32_t messageOnly;
    uint32_t propCount;
    uint64_t z;
    char className[kClassBytes];
    char title[kTitleBytes];
    Prop props[kPropCount];
};

constexpr size_t kSlotsOffset = kPage;
constexpr size_t kRecordsOffset = kSlotsOffset + ((sizeof(SharedSlot) * kSlotCount + kPage - 1) / kPage) * kPage;
constexpr size_t kTableBytes = kRecordsOffset + ((sizeof(Record) * kRecordCount + kPage - 1) / kPage) * kPage;
static_assert(sizeof(TableHeader) <= kPage);

// LUM_DESKTOP names the desktop whose windows a process sees (default: the
// user's one). "per-process" gives the first process that reads it a desktop
// of its own, which the processes it starts inherit: the tests run side by
// side without seeing each other's windows.
std::string DesktopName()
{
    const char* name = std::getenv("LUM_DESKTOP");
    if (!name || !*name)
        return "default";
    return name;
}

[[maybe_unused]] const bool g_desktopChosen = [] {
    // Before main, while the process has one thread, so setenv is safe.
    const char* name = std::getenv("LUM_DESKTOP");
    if (name && std::strcmp(name, "per-process") == 0)
        setenv("LUM_DESKTOP", ("p" + std::to_string(getpid())).c_str(), 1);
    return true;
}();

// Reads the start time (clock ticks since boot) and state of a process; false
// when it cannot be read.
bool ReadProcessStat(pid_t pid, uint64_t* start, char* state)
{
    char path[64];
    std::snprintf(path, sizeof path, "/proc/%d/stat", static_cast<int>(pid));
    int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    char buffer[1024];
    ssize_t n = read(fd, buffer, sizeof buffer - 1);
    close(fd);
    if (n <= 0)
        return false;
    buffer[n] = '\0';
    // The command name may hold spaces and parentheses: fields resume after the last ')'.
    char* p = std::strrchr(buffer, ')');
    if (!p)
        return false;
    ++p;
    int field = 2;
    char* save = nullptr;
    for (char* token = strtok_r(p, " ", &save); token; token = strtok_r(nullptr, " ", &save)) {
        ++field;
        if (field == 3)
            *state = token[0];
        if (field == 22) {
            *start = std::strtoull(token, nullptr, 10);
            return true;
        }
    }
    return false;
}

struct Table {
    bool inUse { false };
    TableHeader* header { nullptr };
    SharedSlot* handleSlots { nullptr };
    Record* records { nullptr };
    uint32_t selfPid { 0 };
    uint64_t selfStart { 0 };
};

bool InitialiseFile(int fd)
{
    // The table is written through mappings: its blocks are had now, so that
    // a full runtime folder leaves the table unused rather than kill the
    // process at a write.
    if (!lum::kernel::ReserveFileSpace(fd, static_cast<off_t>(kTableBytes))) {
        lum::kernel::SetLastErrorFromErrno(errno);
        return false;
    }
    void* base = mmap(nullptr, kPage, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (base == MAP_FAILED) {
        lum::kernel::SetLastErrorFromErrno(errno);
        return false;
    }
    auto* header = static_cast<TableHeader*>(base);
    header->named.magic = lum::kernel::kNamedMagic;
    header->named.kind = kTableKind;
    header->version = kVersion;
    header->recordCount = kRecordCount;
    header->slotCursor = kFirstSlot;
    pthread_mutexattr_t attributes;
    pthread_mutexattr_init(&attributes);
    pthread_mutexattr_setpshared(&attributes, PTHREAD_PROCESS_SHARED);
    pthread_mutexattr_setrobust(&attributes, PTHREAD_MUTEX_ROBUST);
    int error = pthread_mutex_init(&header->lock, &attributes);
    pthread_mutexattr_destroy(&attributes);
    munmap(base, kPage);
    if (error != 0)
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return error == 0;
}

Table& TheTable()
{
    // Never destroyed: the listener thread and late window destructions may
    // use it while the process exits, and a robust lock must stay mapped.
    static Table* table = [] {
        auto* t = new Table;
        t->selfPid = static_cast<uint32_t>(getpid());
        char state = 0;
        if (!ReadProcessStat(getpid(), &t->selfStart, &state))
            return t;
        lum::kernel::NamedFile file;
        {
            lum::MutexLock guard(lum::kernel::NamedRegistryMutex());
            std::string name = "lum.user.windows." + DesktopName();
            if (!lum::kernel::OpenNamedFile(name.c_str(), true, InitialiseFile, file))
                return t;
        }
        // The fd stays open for the life of the process: its shared flock
        // keeps the table alive for the others. A file shorter than the table
        // is not ours to map (reading past its end would fault).
        struct stat st {};
        if (fstat(file.fd, &st) != 0 || st.st_size < static_cast<off_t>(kTableBytes))
            return t;
        void* base = mmap(nullptr, kTableBytes, PROT_READ | PROT_WRITE, MAP_SHARED, file.fd, 0);
        if (base == MAP_FAILED)
            return t;
        auto* header = static_cast<TableHeader*>(base);
        if (header->named.magic != lum::kernel::kNamedMagic || header->named.kind != kTableKind
            || header->version != kVersion || header->recordCount != kRecordCount) {
            munmap(base, kTableBytes);
            return t;
        }
        t->header = header;
        t->handleSlots = reinterpret_cast<SharedSlot*>(static_cast<char*>(base) + kSlotsOffset);
        t->records = reinterpret_cast<Record*>(static_cast<char*>(base) + kRecordsOffset);
        t->inUse = true;
        return t;
    }();
    return *table;
}

// Holds the table's lock. A holder that died mid-update left plain integers
// and texts behind; the table is used as it is.
class TableLock {
public:
    explicit TableLock(Table& table) : m_table(table)
    {
        if (pthread_mutex_lock(&m_table.header->lock) == EOWNERDEAD)
            pthread_mutex_consistent(&m_table.header->lock);
    }
    ~TableLock() { pthread_mutex_unlock(&m_table.header->lock); }
    TableLock(const TableLock&) = delete;
    TableLock& operator=(const TableLock&) = delete;

private:
    Table& m_table;
};

// Answers whether a slot's owner still runs, remembering the answer per pid
// for the rest of one locked walk.
class Liveness {
public:
    explicit Liveness(const Table& table) : m_table(table) { }
    bool Alive(uint32_t pid, uint64_t start)
    {
        if (pid == m_table.selfPid)
            return start == m_table.selfStart;
        for (auto& [p, s, alive] : m_known)
            if (p == pid && s == start)
                return alive;
        bool alive = Check(pid, start);
        m_known.push_back({ pid, start, alive });
        return alive;
    }

private:
    static bool Check(uint32_t pid, uint64_t start)
    {
        if (kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH)
            return false;
        uint64_t actual = 0;
        char state = 0;
        if (!ReadProcessStat(static_cast<pid_t>(pid), &actual, &state))
            return false;
        // A killed process that its parent has not reaped yet is gone all the same.
        return actual == start && state != 'Z' && state != 'X';
    }
    struct Known {
        uint32_t pid;
        uint64_t start;
        bool alive;
    };
    const Table& m_table;
    std::vector<Known> m_known;
};

void FreeRecord(Table& table, uint32_t recordPlusOne)
{
    if (recordPlusOne == 0 || recordPlusOne > kRecordCount)
        return;
    std::memset(&table.records[recordPlusOne - 1], 0, sizeof(Record));
}

// Frees a slot whose owner ended without freeing it (call with the lock held).
void Reclaim(Table& table, SharedSlot& slot)
{
    RemoveChannelOf(slot.pid, slot.start);
    FreeRecord(table, slot.record);
    slot.pid = 0;
    slot.tid = 0;
    slot.start = 0;
    slot.record = 0;
}

void CopyText(char* to, size_t size, const std::string& from)
{
    size_t n = std::min(from.size(), size - 1);
    // Never end inside a UTF-8 sequence.
    while (n > 0 && n < from.size() && (static_cast<unsigned char>(from[n]) & 0xC0) == 0x80)
        --n;
    std::memcpy(to, from.data(), n);
    std::memset(to + n, 0, size - n);
}

std::string ReadText(const char* from, size_t size) { return std::string(from, strnlen(from, size)); }

WORD SharedSlotOf(HWND hwnd) { return static_cast<WORD>(reinterpret_cast<uintptr_t>(hwnd) & 0xFFFF); }
WORD SharedGenerationOf(HWND hwnd) { return static_cast<WORD>((reinterpret_cast<uintptr_t>(hwnd) >> 16) & 0xFFFF); }
HWND HandleOf(uint32_t value) { return reinterpret_cast<HWND>(static_cast<uintptr_t>(value)); }

void Describe(const Table& table, const SharedSlot& slot, uint32_t index, ForeignWindow* facts)
{
    facts->handle = reinterpret_cast<HWND>((static_cast<uintptr_t>(slot.generation) << 16) | index);
    facts->processId = slot.pid;
    facts->processStart = slot.start;
    facts->threadId = slot.tid;
    facts->hasRecord = slot.record != 0 && slot.record <= kRecordCount;
    if (!facts->hasRecord)
        return;
    const Record& record = table.records[slot.record - 1];
    facts->messageOnly = record.messageOnly != 0;
    facts->style = record.style;
    facts->exStyle = record.exStyle;
    facts->owner = HandleOf(record.owner);
    facts->lastActivePopup = HandleOf(record.lastActivePopup);
    facts->className = ReadText(record.className, kClassBytes);
    facts->title = ReadText(record.title, kTitleBytes);
    facts->props.clear();
    for (uint32_t i = 0; i < std::min<uint32_t>(record.propCount, kPropCount); ++i)
        facts->props.emplace_back(ReadText(record.props[i].name, kPropNameBytes), record.props[i].value);
}

} // namespace

bool SharedTableInUse() { return TheTable().inUse; }

uint64_t ProcessStartTime() { return TheTable().selfStart; }

std::string SharedWindowFolder() { return lum::kernel::NamedObjectFolder(); }

bool SharedAllocHandle(DWORD threadId, WORD* index, WORD* generation)
{
    Table& table = TheTable();
    if (!table.inUse)
        return false;
    StartProcessChannel();
    TableLock lock(table);
    Liveness liveness(table);
    const uint32_t span = kLastSlot - kFirstSlot + 1;
    uint32_t at = table.header->slotCursor;
    for (uint32_t step = 0; step < span; ++step, ++at) {
        if (at < kFirstSlot || at > kLastSlot)
            at = kFirstSlot;
        SharedSlot& slot = table.handleSlots[at];
        if (slot.pid != 0) {
            if (liveness.Alive(slot.pid, slot.start))
                continue;
            Reclaim(table, slot);
        }
        slot.pid = table.selfPid;
        slot.start = table.selfStart;
        slot.tid = threadId;
        slot.record = 0;
        slot.generation = static_cast<uint16_t>(slot.generation + 1);
        if (slot.generation == 0)
            slot.generation = 1;
        table.header->slotCursor = at + 1;
        *index = static_cast<WORD>(at);
        *generation = slot.generation;
        return true;
    }
    return false;
}

void SharedFreeHandle(HWND hwnd)
{
    Table& table = TheTable();
    if (!table.inUse)
        return;
    WORD index = SharedSlotOf(hwnd);
    if (index < kFirstSlot || index > kLastSlot)
        return;
    TableLock lock(table);
    SharedSlot& slot = table.handleSlots[index];
    if (slot.pid != table.selfPid || slot.start != table.selfStart || slot.generation != SharedGenerationOf(hwnd))
        return;
    FreeRecord(table, slot.record);
    slot.pid = 0;
    slot.tid = 0;
    slot.start = 0;
    slot.record = 0;
}

void PublishWindow(const Window& window, bool raise)
{
    Table& table = TheTable();
    if (!table.inUse || !window.cls)
        return;
    WORD index = SharedSlotOf(window.handle);
    if (index < kFirstSlot || index > kLastSlot)
        return;
    // Only this process changes its own slots' records while it lives, so a
    // child without one (the common case, moved and shown often) needs no lock.
    if (window.isChild() && __atomic_load_n(&table.handleSlots[index].record, __ATOMIC_RELAXED) == 0)
        return;
    TableLock lock(table);
    SharedSlot& slot = table.handleSlots[index];
    if (slot.pid != table.selfPid || slot.start != table.selfStart || slot.generation != SharedGenerationOf(window.handle))
        return;
    if (window.isChild()) {
        // Made a child since: no longer a top-level window for the others.
        FreeRecord(table, slot.record);
        slot.record = 0;
        return;
    }
    if (slot.record > kRecordCount)
        slot.record = 0; // damaged: make a new record
    if (slot.record == 0) {
        uint32_t free = 0;
        while (free < kRecordCount && table.records[free].slot != 0)
            ++free;
        if (free == kRecordCount)
            return; // the window works, but other processes cannot see it
        slot.record = free + 1;
        table.header->recordsInUse = std::max(table.header->recordsInUse, free + 1);
        raise = true;
    }
    Record& record = table.records[slot.record - 1];
    record.slot = index;
    record.handle = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(window.handle));
    record.style = window.style;
    record.exStyle = window.exStyle;
    record.owner = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(window.owner));
    record.lastActivePopup = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(window.lastActivePopup));
    record.messageOnly = window.messageOnly ? 1 : 0;
    if (raise)
        record.z = ++table.header->zCounter;
    CopyText(record.className, kClassBytes, window.cls->name);
    CopyText(record.title, kTitleBytes, window.text);
    // Properties whose names do not fit are not shown to other processes.
    uint32_t count = 0;
    for (const auto& [name, value] : window.props) {
        if (count == kPropCount)
            break;
        if (name.size() >= kPropNameBytes)
            continue;
        CopyText(record.props[count].name, kPropNameBytes, name);
        record.props[count].value = static_cast<int64_t>(reinterpret_cast<intptr_t>(value));
        ++count;
    }
    record.propCount = count;
}

bool LookUpForeignWindow(HWND hwnd, ForeignWindow* facts)
{
    uintptr_t value = reinterpret_cast<uintptr_t>(hwnd);
    if (value == 0 || value > 0xFFFFFFFFu)
        return false;
    Table& table = TheTable();
    WORD index = SharedSlotOf(hwnd);
    if (!table.inUse || index < kFirstSlot || index > kLastSlot)
        return false;
    TableLock lock(table);
    SharedSlot& slot = table.handleSlots[index];
    if (slot.pid == 0 || slot.generation != SharedGenerationOf(hwnd))
        return false;
    if (slot.pid == table.selfPid && slot.start == table.selfStart)
        return false; // ours: the local table is the one that knows
    Liveness liveness(table);
    if (!liveness.Alive(slot.pid, slot.start)) {
        Reclaim(table, slot);
        return false;
    }
    if (facts)
        Describe(table, slot, index, facts);
    return true;
}

std::vector<ForeignWindow> ForeignTopLevels(bool messageOnly)
{
    std::vector<ForeignWindow> found;
    Table& table = TheTable();
    if (!table.inUse)
        return found;
    std::vector<uint64_t> z;
    {
        TableLock lock(table);
        Liveness liveness(table);
        const uint32_t end = std::min(table.header->recordsInUse, kRecordCount);
        for (uint32_t i = 0; i < end; ++i) {
            const Record& record = table.records[i];
            if (record.slot < kFirstSlot || record.slot > kLastSlot)
                continue;
            SharedSlot& slot = table.handleSlots[record.slot];
            if (slot.record != i + 1 || slot.pid == 0) {
                FreeRecord(table, i + 1); // left by a holder that died mid-update
                continue;
            }
            if (slot.pid == table.selfPid && slot.start == table.selfStart)
                continue;
            if (!liveness.Alive(slot.pid, slot.start)) {
                Reclaim(table, slot);
                continue;
            }
            if ((record.messageOnly != 0) != messageOnly)
                continue;
            ForeignWindow facts;
            Describe(table, slot, record.slot, &facts);
            found.push_back(std::move(facts));
            z.push_back(record.z);
        }
    }
    std::vector<size_t> order(found.size());
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return z[a] > z[b]; });
    std::vector<ForeignWindow> sorted;
    sorted.reserve(found.size());
    for (size_t i : order)
        sorted.push_back(std::move(found[i]));
    return sorted;
}

} // namespace lum::user
