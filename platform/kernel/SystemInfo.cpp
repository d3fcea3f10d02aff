// Environment variables, the command line, the computer name, memory and the
// version the system answers.
#include "kernel/KernelObject.h"
#include "kernel/TextResult.h"

#include "kernel_handles.h"
#include "kernel_processors.h"
#include "kernel_system.h"
#include "checked_mutex.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sched.h>
#include <string>
#include <sys/sysinfo.h>
#include <unistd.h>

using namespace lum::kernel;

namespace {
// getenv hands out pointers that setenv may free; reading and writing under
// one lock keeps our own calls safe with each other.
lum::Mutex g_environmentLock;
} // namespace

// For a value of three characters a buffer of 4 gives 3, and a buffer of 3 gives 4, the size to
// ask for. An answer of 0 can also mean a variable that is set but empty; only an unset one sets
// ERROR_ENVVAR_NOT_FOUND.
DWORD GetEnvironmentVariable(LPCSTR name, LPSTR buffer, DWORD size)
{
    std::string value;
    {
        lum::MutexLock guard(g_environmentLock);
        const char* found = name && *name ? getenv(name) : nullptr;
        if (!found) {
            SetLastError(ERROR_ENVVAR_NOT_FOUND);
            return 0;
        }
        value = found;
    }
    return CopyTextOrNeededSize(value, buffer, size);
}

BOOL SetEnvironmentVariable(LPCSTR name, LPCSTR value)
{
    if (!name || !*name || std::strchr(name, '=')) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    lum::MutexLock guard(g_environmentLock);
    // A null value deletes the variable, and deleting one that is not set counts as success; an
    // empty string sets it to empty.
    int rc = value ? setenv(name, value, 1) : unsetenv(name);
    if (rc != 0) {
        SetLastErrorFromErrno(errno);
        return FALSE;
    }
    return TRUE;
}

DWORD ExpandEnvironmentStrings(LPCSTR source, LPSTR destination, DWORD size)
{
    if (!source) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    std::string out;
    for (const char* p = source; *p;) {
        const char* close = *p == '%' ? std::strchr(p + 1, '%') : nullptr;
        // A name needs at least one character between its percent signs. In %%HOME% the first sign
        // is therefore copied as text and the second one opens HOME.
        if (close && close > p + 1) {
            std::string name(p + 1, close);
            lum::MutexLock guard(g_environmentLock);
            if (const char* value = getenv(name.c_str())) {
                out += value;
                p = close + 1;
                continue;
            }
            // Unset: the text stays as written.
            out.append(p, close + 1);
            // The closing sign is used up with the text and cannot open another name: in
            // %NO%HOME%, with NO unset, HOME is not expanded either.
            p = close + 1;
            continue;
        }
        out += *p++;
    }
    // The answer is the size needed, zero included, whether or not it fitted.
    if (destination && out.size() + 1 <= size)
        std::memcpy(destination, out.c_str(), out.size() + 1);
    else if (destination && size > 0)
        destination[0] = '\0';
    return static_cast<DWORD>(out.size() + 1);
}

LPSTR GetCommandLine()
{
    // Built once, on the first call, and never freed, so the pointer handed out stays valid until
    // the process ends. All callers share this one buffer.
    static std::string* commandLine = [] {
        auto* text = new std::string;
        std::ifstream in("/proc/self/cmdline", std::ios::binary);
        std::string argument;
        // The kernel ends each argument with a zero byte, which getline takes as the separator, so
        // spaces inside an argument survive.
        while (std::getline(in, argument, '\0')) {
            if (!text->empty())
                *text += ' ';
            // Without quotes an empty argument would vanish from the line and one with a blank
            // would read as two.
            bool quote = argument.empty() || argument.find_first_of(" \t") != std::string::npos;
            *text += quote ? "\"" + argument + "\"" : argument;
        }
        return text;
    }();
    return commandLine->data();
}

BOOL GetComputerName(LPSTR buffer, LPDWORD size)
{
    if (!size) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    char host[256] = {};
    // The last byte is held back and stays zero, so the name is terminated even if gethostname
    // cuts it short.
    if (gethostname(host, sizeof host - 1) != 0)
        std::strcpy(host, "localhost");
    std::string name = host;
    // Only the part before the first dot is kept, pc.local becoming pc; with no dot, find answers
    // npos and the whole name stays.
    name = name.substr(0, name.find('.'));
    // The size counts the terminating zero on the way in and on failure, but not on success: pc
    // needs room for 3 and reports 2.
    if (!buffer || name.size() + 1 > *size) {
        *size = static_cast<DWORD>(name.size() + 1);
        SetLastError(ERROR_BUFFER_OVERFLOW);
        return FALSE;
    }
    std::memcpy(buffer, name.c_str(), name.size() + 1);
    *size = static_cast<DWORD>(name.size());
    return TRUE;
}

BOOL GlobalMemoryStatusEx(LPMEMORYSTATUSEX buffer)
{
    if (!buffer || buffer->dwLength != sizeof(MEMORYSTATUSEX)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    struct sysinfo si {};
    if (sysinfo(&si) != 0) {
        SetLastErrorFromErrno(errno);
        return FALSE;
    }
    // sysinfo gives its amounts in blocks of mem_unit bytes; a unit of 0 is taken as plain bytes.
    // Being 64 bits wide, it also widens the products below.
    const ULONGLONG unit = si.mem_unit ? si.mem_unit : 1;
    buffer->ullTotalPhys = static_cast<ULONGLONG>(si.totalram) * unit;
    buffer->ullAvailPhys = static_cast<ULONGLONG>(si.freeram + si.bufferram) * unit;
    // The page file figures include physical memory, as they do on Windows, where they describe
    // what can be committed in all.
    buffer->ullTotalPageFile = static_cast<ULONGLONG>(si.totalram + si.totalswap) * unit;
    buffer->ullAvailPageFile = static_cast<ULONGLONG>(si.freeram + si.bufferram + si.freeswap) * unit;
    // The address space of a 64-bit process: 128 TB of user space.
    buffer->ullTotalVirtual = 0x800000000000ULL;
    buffer->ullAvailVirtual = buffer->ullTotalVirtual;
    buffer->ullAvailExtendedVirtual = 0;
    // With 8000 bytes in total and 2000 available this is 100 - 25 = 75. The division rounds the
    // available share down, so the load is rounded up.
    buffer->dwMemoryLoad = buffer->ullTotalPhys
        ? static_cast<DWORD>(100 - buffer->ullAvailPhys * 100 / buffer->ullTotalPhys)
        : 0;
    return TRUE;
}

int GetUsableProcessorCount()
{
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    // The affinity mask comes first, so a process confined to some processors counts only those.
    // If it cannot be read, the online processors are counted, and max turns an error answer of -1
    // into 1.
    if (sched_getaffinity(0, sizeof allowed, &allowed) == 0 && CPU_COUNT(&allowed) > 0)
        return CPU_COUNT(&allowed);
    return static_cast<int>(std::max(1L, sysconf(_SC_NPROCESSORS_ONLN)));
}

void GlobalMemoryStatus(LPMEMORYSTATUS buffer)
{
    if (!buffer)
        return;
    MEMORYSTATUSEX ex;
    if (!GlobalMemoryStatusEx(&ex))
        return;
    buffer->dwLength = sizeof(MEMORYSTATUS);
    buffer->dwMemoryLoad = ex.dwMemoryLoad;
    buffer->dwTotalPhys = static_cast<SIZE_T>(ex.ullTotalPhys);
    buffer->dwAvailPhys = static_cast<SIZE_T>(ex.ullAvailPhys);
    buffer->dwTotalPageFile = static_cast<SIZE_T>(ex.ullTotalPageFile);
    buffer->dwAvailPageFile = static_cast<SIZE_T>(ex.ullAvailPageFile);
    buffer->dwTotalVirtual = static_cast<SIZE_T>(ex.ullTotalVirtual);
    buffer->dwAvailVirtual = static_cast<SIZE_T>(ex.ullAvailVirtual);
}

BOOL GetVersionEx(LPOSVERSIONINFO info)
{
    // The caller's size field tells which of the two structures it passed; the extended fields are
    // written only for the larger one.
    if (!info || (info->dwOSVersionInfoSize != sizeof(OSVERSIONINFO) && info->dwOSVersionInfoSize != sizeof(OSVERSIONINFOEX))) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return FALSE;
    }
    info->dwMajorVersion = 5;
    info->dwMinorVersion = 1;
    info->dwBuildNumber = 2600;
    info->dwPlatformId = VER_PLATFORM_WIN32_NT;
    std::memset(info->szCSDVersion, 0, sizeof info->szCSDVersion);
    if (info->dwOSVersionInfoSize == sizeof(OSVERSIONINFOEX)) {
        auto* ex = reinterpret_cast<LPOSVERSIONINFOEX>(info);
        ex->wServicePackMajor = 0;
        ex->wServicePackMinor = 0;
        ex->wSuiteMask = 0;
        ex->wProductType = VER_NT_WORKSTATION;
        ex->wReserved = 0;
    }
    return TRUE;
}

// Major version in the low byte, minor in the next, build in the high word: 0x0A280105. These must
// stay equal to the numbers GetVersionEx reports.
DWORD GetVersion() { return 5u | (1u << 8) | (2600u << 16); }

HLOCAL LocalAlloc(UINT flags, SIZE_T bytes)
{
    // malloc(0) may answer null, which would look like a failure, so a request for 0 bytes gets 1.
    void* memory = (flags & LMEM_ZEROINIT) ? std::calloc(1, bytes ? bytes : 1) : std::malloc(bytes ? bytes : 1);
    if (!memory)
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return memory;
}

HLOCAL LocalFree(HLOCAL memory)
{
    // Pairs with the malloc and calloc in LocalAlloc; null is accepted, and a null answer means
    // success.
    std::free(memory);
    return nullptr;
}
