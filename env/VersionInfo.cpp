/*
 * Reads a library's version by calling its DllGetVersion, and answers a description and product
 * version for the running executable alone, recognised by its path.
 */
#include "env/VersionInfo.h"

#include "env/PathFunctions.h"
#include "kernel_system.h"

#ifndef LUM_PRODUCT_VERSION
#define LUM_PRODUCT_VERSION "0"
#endif

namespace {

bool IsOwnExecutable(const char* path)
{
    char self[MAX_PATH * 4];
    // A returned length equal to the buffer's size means the path was cut short, so it is not
    // compared.
    const DWORD length = GetModuleFileName(nullptr, self, sizeof self);
    return path && length > 0 && length < sizeof self && IsSameShortPath(path, self);
}

}

DWORD GetDllVersion(const char* dllName)
{
    HMODULE module = LoadLibrary(dllName);
    if (!module)
        return 0;
    DWORD version = 0;
    if (auto proc = reinterpret_cast<DLLGETVERSIONPROC>(GetProcAddress(module, "DllGetVersion"))) {
        DLLVERSIONINFO info;
        // DllGetVersion tells by cbSize which form of the structure it is to fill.
        info.cbSize = sizeof info;
        // Version 5.80 becomes 0x00050050.
        if (SUCCEEDED(proc(&info)))
            version = ((info.dwMajorVersion & 0xFFFF) << 16) | (info.dwMinorVersion & 0xFFFF);
    }
    FreeLibrary(module);
    return version;
}

std::string GetFileDescription(const char* path)
{
    return IsOwnExecutable(path) ? "Lumarchive" : std::string();
}

std::string GetProductVersion(const char* path)
{
    return IsOwnExecutable(path) ? LUM_PRODUCT_VERSION : std::string();
}
