// Time, clocks, run-time libraries, environment variables, memory and system
// facts, and system error texts.
#pragma once

#include "wintypes.h"
#include "winerror.h"

#include <cstdarg>

// (a * b) / c with a 64-bit intermediate, rounded half away from zero; -1 when c is 0
// or the result does not fit in 32 bits.
int MulDiv(int number, int numerator, int denominator);

// Time. FILETIME counts 100 ns from 1601-01-01 UTC; SYSTEMTIME fields are
// checked (years 1601 to 30827). Local time is the process's time zone (TZ
// honoured) with the offset in force at the instant converted, so a summer
// photo keeps its summer offset in winter.
void GetSystemTime(LPSYSTEMTIME systemTime);
void GetSystemTimeAsFileTime(LPFILETIME fileTime);
void GetLocalTime(LPSYSTEMTIME systemTime);
BOOL SystemTimeToFileTime(const SYSTEMTIME* systemTime, LPFILETIME fileTime);
BOOL FileTimeToSystemTime(const FILETIME* fileTime, LPSYSTEMTIME systemTime);
BOOL FileTimeToLocalFileTime(const FILETIME* fileTime, LPFILETIME localFileTime);
// A local time that falls twice (the hour after clocks go back) is taken as the
// earlier instant; one that never happens moves forward by the gap.
BOOL LocalFileTimeToFileTime(const FILETIME* localFileTime, LPFILETIME fileTime);
// -1, 0 or 1.
LONG CompareFileTime(const FILETIME* a, const FILETIME* b);

// Milliseconds of a monotonic clock (wraps after 49.7 days).
DWORD GetTickCount();
ULONGLONG GetTickCount64();
// 10 MHz counter of the monotonic clock.
BOOL QueryPerformanceCounter(LARGE_INTEGER* count);
BOOL QueryPerformanceFrequency(LARGE_INTEGER* frequency);

// Run-time libraries. "X.dll" loads "X.so" (then "X.dll") from the program's
// folder, then from the library path; a name with a '/' is loaded from there
// only. The system's own library names ("user32.dll", "msimg32.dll", ...)
// answer the platform layer's implementations without loading anything.
// void (*)() so that a cast to the entry point's real type draws no warning.
using FARPROC = void (*)();
#define LOAD_WITH_ALTERED_SEARCH_PATH 0x00000008
#define LOAD_LIBRARY_AS_DATAFILE 0x00000002
#define DONT_RESOLVE_DLL_REFERENCES 0x00000001
HMODULE LoadLibrary(LPCSTR fileName);
HMODULE LoadLibraryEx(LPCSTR fileName, HANDLE reserved, DWORD flags);
BOOL FreeLibrary(HMODULE module);
// ERROR_PROC_NOT_FOUND for a missing entry point.
FARPROC GetProcAddress(HMODULE module, LPCSTR procName);
// A null name answers the program's own module.
HMODULE GetModuleHandle(LPCSTR moduleName);
DWORD GetModuleFileName(HMODULE module, LPSTR fileName, DWORD size);

// Environment variables. %NAME% of an unset variable stays as written.
DWORD GetEnvironmentVariable(LPCSTR name, LPSTR buffer, DWORD size);
BOOL SetEnvironmentVariable(LPCSTR name, LPCSTR value);
DWORD ExpandEnvironmentStrings(LPCSTR source, LPSTR destination, DWORD size);
// The command line as one text: the arguments, each quoted when it holds a blank.
LPSTR GetCommandLine();

#define MAX_COMPUTERNAME_LENGTH 15
// The host name up to its first dot.
BOOL GetComputerName(LPSTR buffer, LPDWORD size);

struct MEMORYSTATUS {
    DWORD dwLength { 0 };
    DWORD dwMemoryLoad { 0 };
    SIZE_T dwTotalPhys { 0 };
    SIZE_T dwAvailPhys { 0 };
    SIZE_T dwTotalPageFile { 0 };
    SIZE_T dwAvailPageFile { 0 };
    SIZE_T dwTotalVirtual { 0 };
    SIZE_T dwAvailVirtual { 0 };
};
using LPMEMORYSTATUS = MEMORYSTATUS*;
struct MEMORYSTATUSEX {
    DWORD dwLength { sizeof(MEMORYSTATUSEX) };
    DWORD dwMemoryLoad { 0 };
    DWORDLONG ullTotalPhys { 0 };
    DWORDLONG ullAvailPhys { 0 };
    DWORDLONG ullTotalPageFile { 0 };
    DWORDLONG ullAvailPageFile { 0 };
    DWORDLONG ullTotalVirtual { 0 };
    DWORDLONG ullAvailVirtual { 0 };
    DWORDLONG ullAvailExtendedVirtual { 0 };
};
using LPMEMORYSTATUSEX = MEMORYSTATUSEX*;
// Physical memory and swap from sysinfo.
void GlobalMemoryStatus(LPMEMORYSTATUS buffer);
BOOL GlobalMemoryStatusEx(LPMEMORYSTATUSEX buffer);

// The system answers as the NT family, version 5.1 build 2600, so that the
// program takes its modern paths.
#define VER_PLATFORM_WIN32s 0
#define VER_PLATFORM_WIN32_WINDOWS 1
#define VER_PLATFORM_WIN32_NT 2
#define VER_NT_WORKSTATION 1
struct OSVERSIONINFO {
    DWORD dwOSVersionInfoSize { sizeof(OSVERSIONINFO) };
    DWORD dwMajorVersion { 0 };
    DWORD dwMinorVersion { 0 };
    DWORD dwBuildNumber { 0 };
    DWORD dwPlatformId { 0 };
    CHAR szCSDVersion[128] {};
};
using LPOSVERSIONINFO = OSVERSIONINFO*;
struct OSVERSIONINFOEX {
    DWORD dwOSVersionInfoSize { sizeof(OSVERSIONINFOEX) };
    DWORD dwMajorVersion { 0 };
    DWORD dwMinorVersion { 0 };
    DWORD dwBuildNumber { 0 };
    DWORD dwPlatformId { 0 };
    CHAR szCSDVersion[128] {};
    WORD wServicePackMajor { 0 };
    WORD wServicePackMinor { 0 };
    WORD wSuiteMask { 0 };
    BYTE wProductType { 0 };
    BYTE wReserved { 0 };
};
using LPOSVERSIONINFOEX = OSVERSIONINFOEX*;
// dwOSVersionInfoSize must be the size of OSVERSIONINFO or OSVERSIONINFOEX.
BOOL GetVersionEx(LPOSVERSIONINFO info);
// Major version in the low byte, minor in the next, build in the high word
// (high bit clear: the NT family).
DWORD GetVersion();

// Local memory, as FORMAT_MESSAGE_ALLOCATE_BUFFER hands it out.
#define LMEM_FIXED 0x0000
#define LMEM_ZEROINIT 0x0040
#define LPTR (LMEM_FIXED | LMEM_ZEROINIT)
HLOCAL LocalAlloc(UINT flags, SIZE_T bytes);
HLOCAL LocalFree(HLOCAL memory);

// System error texts in English. FROM_STRING formats the source text with the
// inserts %1 to %99, each optionally with a printf format "%1!d!"; "%%", "%n"
// (a line break), "%0" (end, no line break) and "%." are understood. With
// ARGUMENT_ARRAY the arguments are a DWORD_PTR array, else a va_list*.
#define FORMAT_MESSAGE_ALLOCATE_BUFFER 0x00000100
#define FORMAT_MESSAGE_IGNORE_INSERTS 0x00000200
#define FORMAT_MESSAGE_FROM_STRING 0x00000400
#define FORMAT_MESSAGE_FROM_HMODULE 0x00000800
#define FORMAT_MESSAGE_FROM_SYSTEM 0x00001000
#define FORMAT_MESSAGE_ARGUMENT_ARRAY 0x00002000
#define FORMAT_MESSAGE_MAX_WIDTH_MASK 0x000000FF
// The language is ignored: texts are English. With ALLOCATE_BUFFER, buffer is an LPSTR* that receives a LocalAlloc block.
DWORD FormatMessage(DWORD flags, LPCVOID source, DWORD messageId, DWORD languageId, LPSTR buffer, DWORD size,
                    va_list* arguments);
