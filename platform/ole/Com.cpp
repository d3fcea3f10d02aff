// COM initialisation, classes registered in the process, GUIDs and the task
// allocator.
#include "checked_mutex.h"
#include "ole.h"
#include "shell_folder.h"

#include "shell/ShellLink.h"
#include "kernel_handles.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <malloc.h>
#include <map>
#include <random>
#include <sys/random.h>

namespace {

// Provides the process-wide basics of COM: initialisation counted per thread, a locked table of
// class factories, GUID creation and text conversion, and task memory on the C heap. Registering a
// factory stores a reference under a cookie, creating an object searches the table by class before
// trying the built-in shell link, and revoking gives the reference back. Initialisation only keeps
// count; the other functions don't check for it.
struct ThreadCom {
    int count { 0 };
    DWORD model { COINIT_APARTMENTTHREADED };
};
thread_local ThreadCom t_com;

struct ClassEntry {
    CLSID clsid;
    IUnknown* factory { nullptr }; // holds one reference
};

struct ClassTable {
    lum::Mutex lock;
    // Ordered by cookie, so when a class is registered twice the earlier registration is tried
    // first.
    std::map<DWORD, ClassEntry> classes GUARDED_BY(lock);
    DWORD nextCookie GUARDED_BY(lock) { 1 };
};

ClassTable& Classes()
{
    static ClassTable* table = new ClassTable;
    return *table;
}

int HexValue(OLECHAR c)
{
    if (c >= u'0' && c <= u'9')
        return c - u'0';
    if (c >= u'a' && c <= u'f')
        return c - u'a' + 10;
    if (c >= u'A' && c <= u'F')
        return c - u'A' + 10;
    return -1;
}

// Moves `text` on only if all digits are valid. A terminating zero isn't a digit, so a short
// string ends the loop before anything past it is read. "1F" gives 1, then 1 * 16 + 15 = 31.
bool ReadHex(LPCOLESTR& text, int digits, uint64_t& value)
{
    value = 0;
    for (int i = 0; i < digits; ++i) {
        const int digit = HexValue(text[i]);
        if (digit < 0)
            return false;
        value = value * 16 + uint64_t(digit);
    }
    text += digits;
    return true;
}

bool Expect(LPCOLESTR& text, OLECHAR c)
{
    if (*text != c)
        return false;
    ++text;
    return true;
}

// Lives as long as the process, so its reference counts are constant and QueryInterface needn't
// add to them.
class TaskAllocator final : public IMalloc {
public:
    HRESULT QueryInterface(REFIID iid, void** object) override
    {
        if (!object)
            return E_POINTER;
        if (iid == IID_IUnknown || iid == IID_IMalloc) {
            *object = static_cast<IMalloc*>(this);
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    ULONG AddRef() override { return 1; } // one object for the process
    ULONG Release() override { return 1; }
    void* Alloc(SIZE_T bytes) override { return CoTaskMemAlloc(bytes); }
    void* Realloc(void* block, SIZE_T bytes) override { return CoTaskMemRealloc(block, bytes); }
    void Free(void* block) override { CoTaskMemFree(block); }
    // The usable size may be larger than the size that was asked for.
    SIZE_T GetSize(void* block) override { return block ? malloc_usable_size(block) : SIZE_T(-1); }
    // -1 means that it can't be told whether the block came from this allocator.
    int DidAlloc(void* block) override { return block ? -1 : 0; }
    void HeapMinimize() override { }
};

} // namespace

HRESULT CoInitializeEx(LPVOID, DWORD coInit)
{
    // Only the apartment bit counts; other flags neither matter nor cause a mismatch.
    const DWORD model = coInit & COINIT_APARTMENTTHREADED;
    if (t_com.count > 0) {
        if (t_com.model != model)
            return RPC_E_CHANGED_MODE;
        // S_FALSE is a success and is counted, so it needs its own CoUninitialize;
        // RPC_E_CHANGED_MODE isn't and must not have one.
        ++t_com.count;
        return S_FALSE;
    }
    t_com.model = model;
    t_com.count = 1;
    return S_OK;
}

HRESULT CoInitialize(LPVOID reserved) { return CoInitializeEx(reserved, COINIT_APARTMENTTHREADED); }

void CoUninitialize()
{
    // Surplus calls do nothing. Once the count is back to 0, the thread may choose another model.
    if (t_com.count > 0)
        --t_com.count;
}

HRESULT OleInitialize(LPVOID reserved)
{
    return CoInitializeEx(reserved, COINIT_APARTMENTTHREADED);
}

void OleUninitialize() { CoUninitialize(); }

HRESULT CoRegisterClassObject(REFCLSID clsid, IUnknown* factory, DWORD, DWORD, LPDWORD cookie)
{
    if (!factory || !cookie)
        return E_INVALIDARG;
    ClassTable& table = Classes();
    lum::MutexLock guard(table.lock);
    factory->AddRef();
    *cookie = table.nextCookie++;
    table.classes[*cookie] = ClassEntry { clsid, factory };
    return S_OK;
}

HRESULT CoRevokeClassObject(DWORD cookie)
{
    IUnknown* factory = nullptr;
    {
        ClassTable& table = Classes();
        lum::MutexLock guard(table.lock);
        const auto it = table.classes.find(cookie);
        if (it == table.classes.end())
            return E_INVALIDARG;
        factory = it->second.factory;
        table.classes.erase(it);
    }
    // Released outside the lock, because the last release may run the factory's own code, which
    // could come back to this table.
    factory->Release();
    return S_OK;
}

HRESULT CoCreateInstance(REFCLSID clsid, IUnknown* outer, DWORD, REFIID iid, LPVOID* object)
{
    if (!object)
        return E_POINTER;
    *object = nullptr;
    IClassFactory* factory = nullptr;
    {
        ClassTable& table = Classes();
        lum::MutexLock guard(table.lock);
        for (auto& [cookie, entry] : table.classes) {
            if (entry.clsid == clsid) {
                // Takes a reference of its own, so the factory outlives a revocation by another
                // thread while CreateInstance runs without the lock. An entry that isn't a class
                // factory is passed over and the search goes on.
                if (SUCCEEDED(entry.factory->QueryInterface(IID_IClassFactory, reinterpret_cast<void**>(&factory))))
                    break;
            }
        }
    }
    if (!factory) {
        // Reached only when no registered factory was found, so a registration for this class
        // takes precedence.
        if (clsid == CLSID_ShellLink)
            return outer ? CLASS_E_NOAGGREGATION : lum::shell::CreateShellLink(iid, object);
        return REGDB_E_CLASSNOTREG;
    }
    const HRESULT result = factory->CreateInstance(outer, iid, object);
    factory->Release();
    return result;
}

HRESULT CoCreateGuid(GUID* guid)
{
    if (!guid)
        return E_INVALIDARG;
    BYTE bytes[16];
    // A failed or short read falls back to the standard library's random source for all 16 bytes.
    if (getrandom(bytes, sizeof bytes, 0) != sizeof bytes) {
        std::random_device device;
        for (BYTE& b : bytes)
            b = BYTE(device());
    }
    // The low four bits stay random: 0xAB becomes 0x4B, so the third group of the text form starts
    // with 4.
    bytes[6] = BYTE((bytes[6] & 0x0F) | 0x40); // version 4
    bytes[8] = BYTE((bytes[8] & 0x3F) | 0x80); // the standard variant
    guid->Data1 = DWORD(bytes[0]) << 24 | DWORD(bytes[1]) << 16 | DWORD(bytes[2]) << 8 | bytes[3];
    guid->Data2 = WORD(bytes[4] << 8 | bytes[5]);
    guid->Data3 = WORD(bytes[6] << 8 | bytes[7]);
    memcpy(guid->Data4, bytes + 8, 8);
    return S_OK;
}

int StringFromGUID2(REFGUID guid, LPOLESTR text, int size)
{
    // The text takes 38 characters, braces and hyphens included, and the terminating zero makes
    // 39. The returned count includes that zero.
    if (!text || size < 39)
        return 0;
    char ascii[40];
    snprintf(ascii, sizeof ascii, "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}", unsigned(guid.Data1),
             unsigned(guid.Data2), unsigned(guid.Data3), guid.Data4[0], guid.Data4[1], guid.Data4[2], guid.Data4[3],
             guid.Data4[4], guid.Data4[5], guid.Data4[6], guid.Data4[7]);
    for (int i = 0; i < 39; ++i)
        text[i] = OLECHAR(ascii[i]);
    return 39;
}

// The caller frees the text with CoTaskMemFree.
HRESULT StringFromCLSID(REFCLSID clsid, LPOLESTR* text)
{
    if (!text)
        return E_INVALIDARG;
    *text = static_cast<LPOLESTR>(CoTaskMemAlloc(39 * sizeof(OLECHAR)));
    if (!*text)
        return E_OUTOFMEMORY;
    StringFromGUID2(clsid, *text, 39);
    return S_OK;
}

HRESULT StringFromIID(REFIID iid, LPOLESTR* text) { return StringFromCLSID(iid, text); }

HRESULT CLSIDFromString(LPCOLESTR text, LPCLSID clsid)
{
    if (!text || !clsid)
        return E_INVALIDARG;
    // Parsed into a local, so malformed text leaves the caller's value unchanged.
    GUID guid;
    uint64_t value = 0;
    LPCOLESTR at = text;
    if (!Expect(at, u'{') || !ReadHex(at, 8, value))
        return CO_E_CLASSSTRING;
    guid.Data1 = DWORD(value);
    if (!Expect(at, u'-') || !ReadHex(at, 4, value))
        return CO_E_CLASSSTRING;
    guid.Data2 = WORD(value);
    if (!Expect(at, u'-') || !ReadHex(at, 4, value))
        return CO_E_CLASSSTRING;
    guid.Data3 = WORD(value);
    if (!Expect(at, u'-'))
        return CO_E_CLASSSTRING;
    for (int i = 0; i < 8; ++i) {
        // The fourth group holds only the first two bytes of Data4, so a hyphen comes before the
        // third.
        if (i == 2 && !Expect(at, u'-'))
            return CO_E_CLASSSTRING;
        if (!ReadHex(at, 2, value))
            return CO_E_CLASSSTRING;
        guid.Data4[i] = BYTE(value);
    }
    // Nothing may follow the closing brace, not even a space.
    if (!Expect(at, u'}') || *at)
        return CO_E_CLASSSTRING;
    *clsid = guid;
    return S_OK;
}

HRESULT IIDFromString(LPCOLESTR text, IID* iid)
{
    const HRESULT result = CLSIDFromString(text, iid);
    // The same parser serves both; only the error for malformed text differs.
    return result == CO_E_CLASSSTRING ? E_INVALIDARG : result;
}

// Asks for at least one byte, so a null result means failure even for a size of 0.
LPVOID CoTaskMemAlloc(SIZE_T bytes) { return malloc(bytes ? bytes : 1); }

// Size 0 becomes 1 because realloc with 0 may free the block. A null block is allocated anew, and
// on failure the old block stays valid.
LPVOID CoTaskMemRealloc(LPVOID block, SIZE_T bytes) { return realloc(block, bytes ? bytes : 1); }

void CoTaskMemFree(LPVOID block) { free(block); }

HRESULT CoGetMalloc(DWORD, LPMALLOC* allocator)
{
    static TaskAllocator task;
    if (!allocator)
        return E_INVALIDARG;
    *allocator = &task;
    return S_OK;
}
