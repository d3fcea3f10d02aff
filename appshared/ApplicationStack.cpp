#include "ApplicationStack.h"

#include "env/AppEnv.h"
#include "env/PrivateMessages.h"

#include "kernel.h"
#include "user.h"
#include "user_process_messages.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <strings.h>

struct ApplicationStack::Slot {
    int32_t inUse;
    uint32_t window;
    BYTE zero[56];
    char name[kNameSize];
};

namespace {

// A name is kept to 63 characters in the table; a longer one given to any
// operation stands for its first 63, so a window registered under a long name
// can still be found and removed by that same name.
constexpr size_t kNameLength = ApplicationStack::kNameSize - 1;

// The stored name may come from another program: never read past its 64 bytes.
bool SameName(const char* stored, const char* name)
{
    return strncasecmp(stored, name, kNameLength) == 0;
}

// Another program holding the lock for this long has hung or is stuck; the
// table is then used without it, as the suite's older programs always did.
constexpr DWORD kLockWait = 2000;

std::unique_ptr<ApplicationStack>& Holder()
{
    static std::unique_ptr<ApplicationStack> instance;
    return instance;
}

} // namespace

ApplicationStack* ApplicationStack::GetInstance()
{
    std::unique_ptr<ApplicationStack>& instance = Holder();
    if (!instance) {
        const char* folder = AppEnv::Instance()->GetUserDataPath();
        std::string path = folder ? std::string(folder) + "/" + kFileName : std::string();
        instance = std::make_unique<ApplicationStack>(std::move(path), kMappingName);
    }
    return instance.get();
}

void ApplicationStack::ReplaceInstance(std::unique_ptr<ApplicationStack> stack) { Holder() = std::move(stack); }

ApplicationStack::ApplicationStack(std::string filePath, std::string mappingName)
    : m_filePath(std::move(filePath)), m_mappingName(std::move(mappingName))
{
    static_assert(sizeof(Slot) == kSlotSize, "a slot is 128 bytes in every program");
    static_assert(offsetof(Slot, name) == 64, "the name starts at byte 64 of its slot");
    // The suite's notifications reach registered windows from the other
    // programs; each carries a window handle and a number at most.
    for (UINT message : { WM_HOLIDAYS_CHANGED, WM_CALENDAR_OBJECTS_REFRESH, WM_PHOTO_INDEX_CHANGED,
                          WM_PEN_FAVORITES_CHANGED, WM_TEXT_FAVORITES_CHANGED, WM_SHAPE_FAVORITES_CHANGED,
                          WM_COLOR_MRU_CHANGED })
        AllowMessageFromOtherProcesses(message);
    m_mutex = CreateMutex(nullptr, FALSE, (m_mappingName + ".lock").c_str());
    const bool locked = Lock();
    if (!Open()) {
        if (m_view)
            UnmapViewOfFile(m_view);
        if (m_mapping)
            CloseHandle(m_mapping);
        m_view = nullptr;
        m_mapping = nullptr;
    }
    if (locked)
        Unlock();
}

ApplicationStack::~ApplicationStack()
{
    if (m_view)
        UnmapViewOfFile(m_view);
    if (m_mapping)
        CloseHandle(m_mapping);
    if (m_mutex)
        CloseHandle(m_mutex);
}

bool ApplicationStack::Open()
{
    // Another program of the suite has the table: share it as it stands.
    m_mapping = OpenFileMapping(FILE_MAP_ALL_ACCESS, FALSE, m_mappingName.c_str());
    if (m_mapping) {
        m_view = static_cast<BYTE*>(MapViewOfFile(m_mapping, FILE_MAP_ALL_ACCESS, 0, 0, kTableSize));
        if (m_view)
            return true;
        CloseHandle(m_mapping);
        m_mapping = nullptr;
    }
    if (m_filePath.empty())
        return false;
    // Nobody has it open: start a fresh table (under the lock, so no other
    // program can have mapped the file in between and see it cut short). The
    // table is a new file only the user may read: whatever had its name, the
    // table of programs that ended or a link planted there, is removed, never
    // written through.
    DeleteFile(m_filePath.c_str());
    HANDLE file = lum::CreatePrivateFile(m_filePath.c_str(), FILE_SHARE_READ | FILE_SHARE_WRITE);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    m_mapping = CreateFileMapping(file, nullptr, PAGE_READWRITE, 0, kTableSize, m_mappingName.c_str());
    const bool existed = m_mapping && GetLastError() == ERROR_ALREADY_EXISTS;
    CloseHandle(file); // the mapping keeps the file
    if (!m_mapping)
        return false;
    m_view = static_cast<BYTE*>(MapViewOfFile(m_mapping, FILE_MAP_ALL_ACCESS, 0, 0, kTableSize));
    if (!m_view)
        return false;
    // A program that made the mapping while our lock was not to be had keeps
    // its registrations.
    if (!existed)
        std::memset(m_view, 0, kTableSize);
    return true;
}

bool ApplicationStack::Lock()
{
    if (!m_mutex)
        return false;
    const DWORD result = WaitForSingleObject(m_mutex, kLockWait);
    return result == WAIT_OBJECT_0 || result == WAIT_ABANDONED_0;
}

void ApplicationStack::Unlock() { ReleaseMutex(m_mutex); }

ApplicationStack::Slot* ApplicationStack::SlotAt(int index) const
{
    return reinterpret_cast<Slot*>(m_view + static_cast<size_t>(index) * kSlotSize);
}

BOOL ApplicationStack::RegisterMain(HWND window)
{
    char title[kNameSize] = {};
    if (LoadString(nullptr, 0xE000, title, sizeof title) <= 0)
        return FALSE;
    return Register(window, title);
}

BOOL ApplicationStack::Register(HWND window, const char* name)
{
    if (!m_view || !window || !name)
        return FALSE;
    const uint32_t handle = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(window));
    const bool locked = Lock();
    int free = -1;
    bool known = false;
    for (int i = 0; i < kSlotCount && !known; ++i) {
        const Slot* slot = SlotAt(i);
        if (slot->inUse)
            known = slot->window == handle;
        else if (free < 0)
            free = i;
    }
    BOOL result = FALSE;
    if (!known && free >= 0) {
        Slot* slot = SlotAt(free);
        std::memset(slot, 0, kSlotSize);
        slot->window = handle;
        std::strncpy(slot->name, name, kNameLength);
        slot->inUse = 1;
        result = TRUE;
    }
    if (locked)
        Unlock();
    return result;
}

template <typename Matches>
BOOL ApplicationStack::FreeSlots(Matches matches)
{
    const bool locked = Lock();
    BOOL found = FALSE;
    for (int i = 0; i < kSlotCount; ++i) {
        Slot* slot = SlotAt(i);
        if (slot->inUse && matches(*slot)) {
            std::memset(slot, 0, kSlotSize);
            found = TRUE;
        }
    }
    if (locked)
        Unlock();
    return found;
}

BOOL ApplicationStack::Unregister(HWND window)
{
    if (!m_view || !window)
        return FALSE;
    const uint32_t handle = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(window));
    return FreeSlots([handle](const Slot& slot) { return slot.window == handle; });
}

BOOL ApplicationStack::UnregisterByName(const char* name)
{
    if (!m_view || !name)
        return FALSE;
    return FreeSlots([name](const Slot& slot) { return SameName(slot.name, name); });
}

BOOL ApplicationStack::IsRegistered(const char* name)
{
    if (!m_view || !name)
        return FALSE;
    for (int i = 0; i < kSlotCount; ++i) {
        const Slot* slot = SlotAt(i);
        if (slot->inUse && SameName(slot->name, name))
            return TRUE;
    }
    return FALSE;
}

int ApplicationStack::Broadcast(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (!m_view)
        return 0;
    // Read every slot first: a window that gets the message may (un)register.
    uint32_t windows[kSlotCount];
    int count = 0;
    for (int i = 0; i < kSlotCount; ++i) {
        const Slot* slot = SlotAt(i);
        if (slot->inUse)
            windows[count++] = slot->window;
    }
    for (int i = 0; i < count; ++i) {
        HWND window = reinterpret_cast<HWND>(static_cast<uintptr_t>(windows[i]));
        if (IsWindow(window))
            PostMessage(window, message, wParam, lParam);
    }
    return 0;
}
