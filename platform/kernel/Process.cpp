// Processes started with CreateProcess. A detached thread per child waits for
// it to end, records its exit code and signals its handles; the handles keep
// the objects alive, the thread keeps them until the child has ended.
#include "kernel_handles.h"
#include "kernel_process.h"
#include "kernel_sync.h"

#include "kernel/CommandLine.h"
#include "kernel/Spawn.h"
#include "kernel/Waitable.h"
#include "checked_mutex.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <memory>
#include <optional>
#include <spawn.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

// Starts child programs and lets callers wait on them, read their exit codes and kill them through
// handles. CreateProcess and StartProgram settle which program to run and pass it to SpawnProcess,
// which makes one ChildState shared by a process object and a main thread object. Reap, on its own
// thread, fills in that state when the child ends and wakes the waiters of both objects.
// Everything in the state but the pid is read and written under WaitMutex, which is also what
// keeps TerminateProcess from signalling a pid that has been reaped.
extern char** environ;

namespace lum::kernel {
namespace {

struct ChildState {
    // Set before the Reap thread starts and not changed afterwards, so it is read without the
    // lock.
    pid_t pid { 0 }; // constant
    bool ended GUARDED_BY(WaitMutex()) { false };
    // STILL_ACTIVE is what GetExitCodeProcess answers until Reap stores the real code.
    DWORD exitCode GUARDED_BY(WaitMutex()) { STILL_ACTIVE };
    // Set by TerminateProcess; Reap then reports this value in place of the one from the wait
    // status.
    std::optional<UINT> terminateCode GUARDED_BY(WaitMutex());
};

class ChildObject : public Waitable {
public:
    explicit ChildObject(std::shared_ptr<ChildState> state)
        : m_state(std::move(state))
    {
    }
    // Acquiring consumes nothing: once the child has ended the object stays signalled for every
    // later wait, including one that begins after Reap has finished.
    AcquireResult TryAcquire() REQUIRES(WaitMutex()) override { return m_state->ended ? AcquireResult::Acquired : AcquireResult::NotSignalled; }
    const std::shared_ptr<ChildState>& State() const { return m_state; }

private:
    std::shared_ptr<ChildState> m_state;
};

// The process; its main thread is a second object over the same state.
class ProcessObject final : public ChildObject {
    using ChildObject::ChildObject;
};
// A type of its own, so that a lookup for ProcessObject tells a process handle from a thread
// handle.
class MainThreadObject final : public ChildObject {
    using ChildObject::ChildObject;
};

// The regular file test matters because folders usually carry the execute bit too, and X_OK alone
// would let them through.
bool IsRegularExecutable(const std::string& path)
{
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

// "X.exe" is the program "X" when there is no "X.exe".
std::string ProgramPath(std::string path)
{
    if (!IsRegularExecutable(path) && path.size() > 4 && strcasecmp(path.c_str() + path.size() - 4, ".exe") == 0) {
        const std::string bare = path.substr(0, path.size() - 4);
        // A bare name without a slash is accepted untested, since it may be found later through
        // PATH. "view.exe" thus becomes "view", while "/opt/view.exe" becomes "/opt/view" only if
        // that is an executable file.
        if (IsRegularExecutable(bare) || bare.find('/') == std::string::npos)
            return bare;
    }
    return path;
}

// A null block means a copy of this process's environment. Otherwise the block is a run of
// terminated strings closed by an empty one: "A=1\0B=2\0\0" gives two entries.
std::vector<std::string> EnvironmentOf(LPVOID block)
{
    std::vector<std::string> entries;
    if (!block) {
        for (char** e = environ; *e; ++e)
            entries.emplace_back(*e);
        return entries;
    }
    for (const char* at = static_cast<const char*>(block); *at; at += strlen(at) + 1)
        entries.emplace_back(at);
    return entries;
}

void Reap(std::shared_ptr<ProcessObject> process, std::shared_ptr<MainThreadObject> thread)
{
    const std::shared_ptr<ChildState>& state = process->State();
    // Wait without reaping, so the pid keeps naming the child until it is
    // marked ended under the lock that TerminateProcess takes to kill it.
    siginfo_t info {};
    while (waitid(P_PID, id_t(state->pid), &info, WEXITED | WNOWAIT) < 0 && errno == EINTR) { }
    // Held from reaping until the state is complete, so TerminateProcess sees either an unreaped
    // child or ended set. The waitpid below does not block for long, as waitid has already seen
    // the child exit.
    lum::MutexLock guard(WaitMutex());
    int status = 0;
    const pid_t done = waitpid(state->pid, &status, 0);
    state->ended = true;
    if (state->terminateCode)
        state->exitCode = *state->terminateCode;
    else if (done == state->pid && WIFEXITED(status))
        state->exitCode = DWORD(WEXITSTATUS(status));
    else if (done == state->pid && WIFSIGNALED(status))
        state->exitCode = 0xC0000000u | DWORD(WTERMSIG(status)); // ended by a signal: an "exception" code
    else
        state->exitCode = 1;
    // Both objects are woken after ended and exitCode are set, so a woken waiter finds the final
    // code.
    WakeWaitersLocked(process.get());
    WakeWaitersLocked(thread.get());
}

} // namespace

HANDLE SpawnProcess(const std::vector<std::string>& args, const std::string& program, bool searchPath, LPVOID environment,
                    LPCSTR currentDirectory, const STARTUPINFO* startupInfo, HANDLE* threadHandle)
{
    // argv needs writable char pointers, so the strings are copied; argv and envp point into
    // copies and env, which must stay unchanged until the spawn call returns.
    std::vector<std::string> copies = args;
    std::vector<char*> argv;
    for (std::string& arg : copies)
        argv.push_back(arg.data());
    argv.push_back(nullptr);
    std::vector<std::string> env = EnvironmentOf(environment);
    std::vector<char*> envp;
    for (std::string& entry : env)
        envp.push_back(entry.data());
    envp.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (currentDirectory && *currentDirectory)
        posix_spawn_file_actions_addchdir_np(&actions, currentDirectory);
    if (startupInfo && (startupInfo->dwFlags & STARTF_USESTDHANDLES)) {
        const HANDLE handles[3] = { startupInfo->hStdInput, startupInfo->hStdOutput, startupInfo->hStdError };
        for (int fd = 0; fd < 3; ++fd) {
            // A null handle, or one without a file descriptor, adds no action, and the child keeps
            // this process's own descriptor for that stream.
            const std::shared_ptr<KernelObject> object = handles[fd] ? LookupHandle(handles[fd]) : nullptr;
            if (object && object->FileDescriptor() >= 0)
                posix_spawn_file_actions_adddup2(&actions, object->FileDescriptor(), fd);
        }
    }
    pid_t pid = 0;
    // The spawn functions return the error number instead of setting errno.
    const int error = searchPath ? posix_spawnp(&pid, program.c_str(), &actions, nullptr, argv.data(), envp.data())
                             : posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (error) {
        // One error number covers both a bad folder and a bad program, so the folder is tested
        // afterwards to tell them apart.
        const bool badFolder = currentDirectory && *currentDirectory && ::access(currentDirectory, X_OK) != 0;
        SetLastError(badFolder ? ERROR_DIRECTORY : error == ENOENT ? ERROR_FILE_NOT_FOUND : ErrorFromErrno(error));
        return nullptr;
    }

    auto state = std::make_shared<ChildState>();
    state->pid = pid;
    auto process = std::make_shared<ProcessObject>(state);
    auto thread = std::make_shared<MainThreadObject>(state);
    // The thread owns references to both objects, so the child is still reaped when the caller
    // closes its handles at once.
    std::thread(Reap, process, thread).detach();
    if (threadHandle)
        *threadHandle = NewHandle(thread);
    return NewHandle(process);
}

} // namespace lum::kernel

using namespace lum::kernel;

// The program comes from applicationName if given, else from the first word of the command line.
// Only the latter is searched for in PATH, and only without a slash. argv[0] stays as the caller
// wrote it, even when ProgramPath dropped ".exe".
BOOL CreateProcess(LPCSTR applicationName, LPSTR commandLine, LPSECURITY_ATTRIBUTES, LPSECURITY_ATTRIBUTES, BOOL,
                   DWORD creationFlags, LPVOID environment, LPCSTR currentDirectory, LPSTARTUPINFO startupInfo,
                   LPPROCESS_INFORMATION info)
{
    if ((!applicationName && !commandLine) || (creationFlags & (CREATE_SUSPENDED | DEBUG_PROCESS))) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    std::vector<std::string> args = SplitCommandLine(commandLine ? commandLine : "");
    std::string program;
    if (applicationName && *applicationName) {
        program = ProgramPath(applicationName);
        if (args.empty())
            args.push_back(applicationName);
    } else {
        if (args.empty() || args[0].empty()) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return FALSE;
        }
        program = ProgramPath(args[0]);
    }
    const bool search = program.find('/') == std::string::npos && !(applicationName && *applicationName);
    if (!search && !IsRegularExecutable(program)) {
        struct stat st {};
        // Something that exists but is no executable file, such as a folder, gives access denied
        // rather than not found.
        SetLastError(::stat(program.c_str(), &st) == 0 ? ERROR_ACCESS_DENIED : ERROR_FILE_NOT_FOUND);
        return FALSE;
    }

    HANDLE thread = nullptr;
    HANDLE process = SpawnProcess(args, program, search, environment, currentDirectory, startupInfo, &thread);
    if (!process)
        return FALSE;
    if (info) {
        info->hProcess = process;
        info->hThread = thread;
        info->dwProcessId = GetProcessId(process);
        info->dwThreadId = info->dwProcessId; // a process's main thread has the process's id
    } else {
        // With nowhere to return the handles they are closed here; the child runs on.
        CloseHandle(process);
        CloseHandle(thread);
    }
    return TRUE;
}
// Unlike CreateProcess it takes the arguments already split, with args[0] as the child's argv[0],
// and uses the path as given, without the ".exe" fallback. The caller owns the returned process
// handle.
HANDLE lum::StartProgram(const char* path, const std::vector<std::string>& args)
{
    if (!path || !*path || args.empty()) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    const std::string program = path;
    const bool search = program.find('/') == std::string::npos;
    if (!search && !IsRegularExecutable(program)) {
        struct stat st {};
        SetLastError(::stat(program.c_str(), &st) == 0 ? ERROR_ACCESS_DENIED : ERROR_FILE_NOT_FOUND);
        return nullptr;
    }
    HANDLE thread = nullptr;
    HANDLE process = SpawnProcess(args, program, search, nullptr, nullptr, nullptr, &thread);
    if (thread)
        CloseHandle(thread);
    return process;
}

BOOL GetExitCodeProcess(HANDLE process, LPDWORD exitCode)
{
    const auto object = LookupHandleAs<ChildObject>(process);
    if (!object || !exitCode) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    lum::MutexLock guard(WaitMutex());
    *exitCode = object->State()->exitCode;
    return TRUE;
}

// Returns once the signal is sent, not when the child is gone; the handle is signalled later, when
// Reap has recorded the end. A child already marked ended gives access denied.
BOOL TerminateProcess(HANDLE process, UINT exitCode)
{
    const auto object = LookupHandleAs<ProcessObject>(process);
    if (!object) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    lum::MutexLock guard(WaitMutex());
    if (object->State()->ended) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    // Not ended means not reaped, so the pid still names the child.
    object->State()->terminateCode = exitCode;
    return ::kill(object->State()->pid, SIGKILL) == 0;
}

DWORD GetProcessId(HANDLE process)
{
    const auto object = LookupHandleAs<ProcessObject>(process);
    if (!object) {
        SetLastError(ERROR_INVALID_HANDLE);
        return 0;
    }
    return DWORD(object->State()->pid);
}

// Only checks the handle and reports success at once, without waiting for the child.
DWORD WaitForInputIdle(HANDLE process, DWORD)
{
    if (!LookupHandleAs<ProcessObject>(process)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return WAIT_FAILED;
    }
    return 0;
}
