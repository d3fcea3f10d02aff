/*
 * Forwards calls to two optional imaging DLLs by entry name. Each wrapper goes through Call, which
 * asks one process-wide registry for the entry's address and then calls it with the arguments
 * unchanged. The registry loads a library on first use and remembers its entries until they are
 * unloaded. A missing library or entry comes back as a failure code through the same int that
 * otherwise carries the DLL's own result.
 */
#include "print/EpsonImaging.h"

#include "env/Mutex.h"

#include "kernel_system.h"

#include <map>
#include <string>

namespace lum::print {
namespace {

constexpr const char* kExifUtil = "EpExifUtil.dll";
constexpr const char* kPim = "EPPIM2.DLL";

class ImagingLibraries {
public:
    static ImagingLibraries& Instance()
    {
        // Built on the first call, which the language makes safe when several threads arrive at
        // once.
        static ImagingLibraries libraries;
        return libraries;
    }

    // The entry, or null with the failure code in `failure`.
    FARPROC Resolve(const char* library, const char* entry, int* failure) EXCLUDES(m_lock)
    {
        MutexLock lock(m_lock);
        Library& lib = m_libraries[library];
        if (!lib.module && !lib.tried) {
            lib.module = LoadLibrary(library);
            lib.tried = !lib.module; // a missing library is looked for once
        }
        if (!lib.module) {
            *failure = kLibraryMissing;
            return nullptr;
        }
        auto found = lib.entries.find(entry);
        // A null address is stored too, so a missing entry is looked up only once.
        FARPROC proc = found != lib.entries.end() ? found->second : (lib.entries[entry] = GetProcAddress(lib.module, entry));
        if (!proc)
            *failure = kEntryMissing;
        return proc;
    }

    int LoadBoth() EXCLUDES(m_lock)
    {
        MutexLock lock(m_lock);
        for (const char* name : { kExifUtil, kPim }) {
            Library& lib = m_libraries[name];
            // Does not look at the tried mark, so an explicit load gets another chance at a
            // library that Resolve has given up on.
            if (!lib.module)
                lib.module = LoadLibrary(name);
            if (!lib.module) {
                // All or nothing: if the second library is missing, the first is freed again, even
                // if an earlier call to Resolve had loaded it.
                UnloadLocked();
                return kLibraryMissing;
            }
        }
        return 0;
    }

    void Unload() EXCLUDES(m_lock)
    {
        MutexLock lock(m_lock);
        UnloadLocked();
    }

private:
    struct Library {
        HMODULE module { nullptr };
        bool tried { false };
        std::map<std::string, FARPROC> entries;
    };

    void UnloadLocked() REQUIRES(m_lock)
    {
        for (auto& [name, lib] : m_libraries)
            if (lib.module)
                FreeLibrary(lib.module);
        // Cached addresses point into the modules just freed, so they must go as well. Clearing
        // also drops the tried marks, and the next Resolve looks for each library afresh.
        m_libraries.clear();
    }

    lum::Mutex m_lock;
    std::map<std::string, Library> m_libraries GUARDED_BY(m_lock);
};

template <typename... Args> int Call(const char* library, const char* entry, Args... args)
{
    int failure = 0;
    FARPROC proc = ImagingLibraries::Instance().Resolve(library, entry, &failure);
    if (!proc)
        return failure;
    // The function type is built from the argument types passed in, so each wrapper's parameters
    // must agree with the real entry in number and size; nothing checks this. The registry's lock
    // is already released here, so the libraries must not be unloaded while a call is running.
    return reinterpret_cast<int (*)(Args...)>(proc)(args...);
}

} // namespace

int BeginYccDecode(EpsonArg path, EpsonArg width, EpsonArg height) { return Call(kExifUtil, "BeginYccDecode", path, width, height); }
int GetYccLine(EpsonArg row, EpsonArg status) { return Call(kExifUtil, "GetYccLine", row, status); }
int EndYccDecode() { return Call(kExifUtil, "EndYccDecode"); }
int BeginYccEncode(EpsonArg a, EpsonArg b, EpsonArg c, EpsonArg d, EpsonArg e) { return Call(kExifUtil, "BeginYccEncode", a, b, c, d, e); }
int SetYccLine(EpsonArg row, EpsonArg status) { return Call(kExifUtil, "SetYccLine", row, status); }
int EndYccEncode(EpsonArg a) { return Call(kExifUtil, "EndYccEncode", a); }

int EP_CreatePimHandle(EpsonArg path, EpsonArg handle) { return Call(kPim, "EP_CreatePimHandle", path, handle); }
int EP_DeletePimHandle(EpsonArg handle) { return Call(kPim, "EP_DeletePimHandle", handle); }
int EP_SetInputDataType(EpsonArg handle, EpsonArg type) { return Call(kPim, "EP_SetInputDataType", handle, type); }
int EP_StartApfSampling(EpsonArg handle, EpsonArg size, EpsonArg mode) { return Call(kPim, "EP_StartApfSampling", handle, size, mode); }
int EP_DoLineApfSampling(EpsonArg handle, EpsonArg row) { return Call(kPim, "EP_DoLineApfSampling", handle, row); }
int EP_EndApfSampling(EpsonArg handle) { return Call(kPim, "EP_EndApfSampling", handle); }
int EP_StartEnhance(EpsonArg handle, EpsonArg size, EpsonArg mode) { return Call(kPim, "EP_StartEnhance", handle, size, mode); }
int EP_SetLineEnhance(EpsonArg handle, EpsonArg row) { return Call(kPim, "EP_SetLineEnhance", handle, row); }
int EP_GetLineEnhance(EpsonArg handle, EpsonArg row) { return Call(kPim, "EP_GetLineEnhance", handle, row); }
int EP_EndEnhance(EpsonArg handle) { return Call(kPim, "EP_EndEnhance", handle); }
int EP_ConvertYCCtoRGB(EpsonArg a, EpsonArg b, EpsonArg c, EpsonArg d, EpsonArg e) { return Call(kPim, "EP_ConvertYCCtoRGB", a, b, c, d, e); }
int EP_ConvertRGBtoYCC(EpsonArg a, EpsonArg b, EpsonArg c, EpsonArg d, EpsonArg e) { return Call(kPim, "EP_ConvertRGBtoYCC", a, b, c, d, e); }
int EP_NotifyPIMMode(EpsonArg handle, EpsonArg flags) { return Call(kPim, "EP_NotifyPIMMode", handle, flags); }
int EP_GetCurrentPIMMode(EpsonArg handle, EpsonArg mode) { return Call(kPim, "EP_GetCurrentPIMMode", handle, mode); }
int EP_SetCurrentPIMMode(EpsonArg handle, EpsonArg mode) { return Call(kPim, "EP_SetCurrentPIMMode", handle, mode); }

// Not required before the wrappers, which load on demand. It tells up front whether both libraries
// are there, with 0 for success.
int LoadEpsonImagingLibraries()
{
    return ImagingLibraries::Instance().LoadBoth();
}

// A wrapper called after this loads its library again.
void UnloadEpsonImagingLibraries()
{
    ImagingLibraries::Instance().Unload();
}

} // namespace lum::print
