// Opening documents, folders and URLs with the desktop's opener, and running
// programs, always from argument lists.
#include "shell.h"
#include "kernel.h"

#include "kernel/CommandLine.h"
#include "kernel/Spawn.h"

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// "http://...", "mailto:..." but not a path.
bool IsUrl(const std::string& text)
{
    // A scheme needs at least two characters, so "c:/x", with its colon at index 1, stays a path.
    const size_t colon = text.find(':');
    if (colon == std::string::npos || colon < 2 || !std::isalpha(static_cast<unsigned char>(text[0])))
        return false;
    // A '/' before the colon rules a URL out: "notes/a:b" fails at index 5, before its colon at 7.
    for (size_t i = 1; i < colon; ++i) {
        const char c = text[i];
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '+' && c != '-' && c != '.')
            return false;
    }
    // A bare scheme such as "mailto:" has nothing to open: 6 + 1 is not below its size of 7.
    return colon + 1 < text.size();
}

// The first executable match in PATH order, or an empty string when there is none. The default
// list replaces an unset PATH, not an empty one.
std::string FindOnPath(const char* name)
{
    const char* path = std::getenv("PATH");
    std::string list = path ? path : "/usr/local/bin:/usr/bin:/bin";
    size_t start = 0;
    // After a trailing ':' start equals the size; substr then gives an empty string, and the next
    // start lies past the end, which stops the loop.
    while (start <= list.size()) {
        const size_t end = std::min(list.find(':', start), list.size());
        const std::string folder = list.substr(start, end - start);
        // An empty element would conventionally mean the working directory; skipping it keeps the
        // opener from being picked up there.
        if (!folder.empty()) {
            const std::string candidate = folder + "/" + name;
            if (::access(candidate.c_str(), X_OK) == 0)
                return candidate;
        }
        start = end + 1;
    }
    return {};
}

// A program we may run: an executable regular file that is a binary or a
// script. Photos on a memory card often carry the execute bit; they are
// opened, never run.
bool IsProgram(const std::string& path)
{
    if (::access(path.c_str(), X_OK) != 0)
        return false;
    const int fd = lum::OpenRegularFile(path.c_str());
    if (fd < 0)
        return false;
    char magic[4] = {};
    const ssize_t got = ::read(fd, magic, sizeof magic);
    ::close(fd);
    // The literal is split because "\x7fE" would be read as one hex escape. Checking got first
    // keeps short files and failed reads out: two bytes "#!" suffice for a script, ELF needs four.
    return (got == 4 && memcmp(magic, "\x7f" "ELF", 4) == 0) || (got >= 2 && magic[0] == '#' && magic[1] == '!');
}

// Turns a spawn result into ShellExecute's code, where anything above 32 is success. It reads
// GetLastError, so no other call may come between a failed spawn and this one. With keep the
// caller owns the handle, otherwise it is closed here.
int Started(HANDLE process, HANDLE* keep)
{
    if (!process)
        return GetLastError() == ERROR_ACCESS_DENIED ? SE_ERR_ACCESSDENIED : SE_ERR_FNF;
    if (keep)
        *keep = process;
    else
        CloseHandle(process);
    return 42;
}

int OpenWithDesktop(const std::string& target, LPCSTR directory, HANDLE* process)
{
    std::vector<std::string> args;
    std::string program = FindOnPath("xdg-open");
    if (!program.empty()) {
        // The target is one argument of its own, so spaces and quotes in it need no escaping.
        args = { "xdg-open", target };
    } else if (!(program = FindOnPath("gio")).empty()) {
        args = { "gio", "open", target };
    } else {
        return SE_ERR_NOASSOC;
    }
    HANDLE thread = nullptr;
    HANDLE started = lum::kernel::SpawnProcess(args, program, false, nullptr, directory, nullptr, &thread);
    if (thread)
        CloseHandle(thread);
    return Started(started, process);
}

int Execute(LPCSTR verb, LPCSTR file, LPCSTR parameters, LPCSTR directory, HANDLE* process)
{
    // A null or empty verb means the default action. Others, such as "print", are refused before
    // the file is looked at.
    if (verb && *verb && strcasecmp(verb, "open") != 0 && strcasecmp(verb, "explore") != 0)
        return SE_ERR_NOASSOC;
    if (!file || !*file)
        return SE_ERR_FNF;
    // URLs must be recognised before the path steps, which would join them to the directory and
    // then fail in stat.
    const std::string text = file;
    if (IsUrl(text))
        return OpenWithDesktop(text, directory, process);

    // A relative name is taken from the given folder. The opener gets an
    // absolute path, so a name starting with '-' cannot pass for an option.
    std::string path = text[0] == '/' || !directory || !*directory ? text : std::string(directory) + "/" + text;
    char full[4096];
    if (GetFullPathName(path.c_str(), sizeof full, full, nullptr))
        path = full;
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) {
        // Tells a missing file from a missing folder: for "/a/b.txt" the folder "/a" is tested,
        // for "/b.txt" the empty prefix stands for "/".
        const std::string folder = path.substr(0, path.rfind('/'));
        return ::stat(folder.empty() ? "/" : folder.c_str(), &st) == 0 ? SE_ERR_FNF : SE_ERR_PNF;
    }
    if (IsProgram(path)) {
        // The "x" holds the program's slot while the parameters are split, then gives way to the
        // path. "-v a" becomes path, "-v", "a", and a path with spaces is never split.
        std::vector<std::string> args = lum::kernel::SplitCommandLine("x " + std::string(parameters ? parameters : ""));
        args[0] = path;
        HANDLE thread = nullptr;
        HANDLE started = lum::kernel::SpawnProcess(args, path, false, nullptr, directory, nullptr, &thread);
        if (thread)
            CloseHandle(thread);
        return Started(started, process);
    }
    return OpenWithDesktop(path, directory, process);
}

} // namespace

HINSTANCE ShellExecute(HWND, LPCSTR verb, LPCSTR file, LPCSTR parameters, LPCSTR directory, INT)
{
    return reinterpret_cast<HINSTANCE>(static_cast<intptr_t>(Execute(verb, file, parameters, directory, nullptr)));
}

BOOL ShellExecuteEx(LPSHELLEXECUTEINFO info)
{
    if (!info || info->cbSize != sizeof(SHELLEXECUTEINFO)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // Cleared first, so a caller sees a null handle after a failure or when it did not ask for
    // one.
    info->hProcess = nullptr;
    const bool keep = info->fMask & SEE_MASK_NOCLOSEPROCESS;
    const int result = Execute(info->lpVerb, info->lpFile, info->lpParameters, info->lpDirectory, keep ? &info->hProcess : nullptr);
    info->hInstApp = reinterpret_cast<HINSTANCE>(static_cast<intptr_t>(result));
    if (result <= 32) {
        // The other SE_ERR codes used here equal their Win32 errors (2, 3 and 5); only the missing
        // association has a different number.
        SetLastError(result == SE_ERR_NOASSOC ? ERROR_NO_ASSOCIATION : DWORD(result));
        return FALSE;
    }
    return TRUE;
}
