// Starting other programs: processes with waitable handles and exit codes.
#pragma once

#include "wintypes.h"
#include "kernel_files.h"
#include "kernel_sync.h" // CREATE_SUSPENDED and SYNCHRONIZE, shared with threads

#include <string>
#include <vector>

#define DEBUG_PROCESS 0x00000001
#define DETACHED_PROCESS 0x00000008
#define CREATE_NEW_CONSOLE 0x00000010
#define NORMAL_PRIORITY_CLASS 0x00000020
#define IDLE_PRIORITY_CLASS 0x00000040
#define HIGH_PRIORITY_CLASS 0x00000080
#define CREATE_NEW_PROCESS_GROUP 0x00000200
#define CREATE_UNICODE_ENVIRONMENT 0x00000400
#define CREATE_NO_WINDOW 0x08000000

#define STARTF_USESHOWWINDOW 0x00000001
#define STARTF_USESTDHANDLES 0x00000100

#define PROCESS_TERMINATE 0x0001
#define PROCESS_QUERY_INFORMATION 0x0400
#define PROCESS_ALL_ACCESS 0x001F0FFF

struct STARTUPINFO {
    DWORD cb;
    LPSTR lpReserved;
    LPSTR lpDesktop;
    LPSTR lpTitle;
    DWORD dwX;
    DWORD dwY;
    DWORD dwXSize;
    DWORD dwYSize;
    DWORD dwXCountChars;
    DWORD dwYCountChars;
    DWORD dwFillAttribute;
    DWORD dwFlags;
    WORD wShowWindow;
    WORD cbReserved2;
    LPBYTE lpReserved2;
    HANDLE hStdInput;
    HANDLE hStdOutput;
    HANDLE hStdError;
};
using LPSTARTUPINFO = STARTUPINFO*;
using STARTUPINFOA = STARTUPINFO;

struct PROCESS_INFORMATION {
    HANDLE hProcess;
    HANDLE hThread;
    DWORD dwProcessId;
    DWORD dwThreadId;
};
using LPPROCESS_INFORMATION = PROCESS_INFORMATION*;

// Runs a program directly, never through a shell. The command line is split
// into arguments as Windows programs split theirs (spaces separate, double
// quotes group, backslashes escape only before a quote); its first argument
// is the program's name. Without an application name that first argument is
// the program, looked for on PATH when it has no '/'. A name ending in ".exe"
// that does not exist is tried without it. The process and its main thread
// are waitable handles that signal when the program ends.
BOOL CreateProcess(LPCSTR applicationName, LPSTR commandLine, LPSECURITY_ATTRIBUTES processAttributes,
                   LPSECURITY_ATTRIBUTES threadAttributes, BOOL inheritHandles, DWORD creationFlags,
                   LPVOID environment, LPCSTR currentDirectory, LPSTARTUPINFO startupInfo,
                   LPPROCESS_INFORMATION processInformation);
// STILL_ACTIVE while it runs.
BOOL GetExitCodeProcess(HANDLE process, LPDWORD exitCode);
BOOL TerminateProcess(HANDLE process, UINT exitCode);
DWORD GetProcessId(HANDLE process);
// A started program is taken as ready at once: 0, or WAIT_FAILED for a
// handle that is not a process.
DWORD WaitForInputIdle(HANDLE process, DWORD milliseconds);

namespace lum {

// Starts the program at `path` (an absolute path, or a name looked for on PATH
// when it has no '/') with `args` as its argument vector exactly as given
// (args[0] is the name the program sees; nothing is split, quoted or
// expanded, and no shell runs). The program's environment and folder are the
// caller's. Answers the process handle (the caller closes it), or null with
// the last error set when the program could not start.
HANDLE StartProgram(const char* path, const std::vector<std::string>& args);

} // namespace lum
