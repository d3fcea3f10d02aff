/*
 * Starts a virtual X server and a window manager as child processes for tests, and ends them when
 * their objects are destroyed. The server reports its display number through a pipe, and that
 * gives the display name. A window manager needs such a display already running: it is started
 * with DISPLAY set to it, and the constructor then waits until the manager announces itself on the
 * root window. Neither constructor throws for a failed start; the outcome is left in the members.
 */
#include "test_xserver.h"

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <thread>
#include <vector>

#include <dlfcn.h>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace lum::test {

// Xvfb picks a free display itself and writes its number to descriptor 3. m_display is set only
// when a number arrived.
XvfbServer::XvfbServer()
{
    if (access("/usr/bin/Xvfb", X_OK) != 0)
        return;
    int fds[2];
    // Close-on-exec keeps both original ends out of the server; it gets only the copy made as
    // descriptor 3.
    if (pipe2(fds, O_CLOEXEC) != 0)
        return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 3); // dup2 clears close-on-exec
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    const char* argv[] = { "Xvfb", "-displayfd", "3", "-screen", "0", "1280x1024x24", "-nolisten", "tcp", nullptr };
    if (posix_spawn(&m_pid, "/usr/bin/Xvfb", &actions, nullptr, const_cast<char**>(argv), environ) != 0)
        m_pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    // The parent must drop its write end: otherwise a server that dies at start would never give
    // end of file, and the loop below would wait out its whole deadline.
    close(fds[1]);
    std::string number;
    pollfd poller { fds[0], POLLIN, 0 };
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30); // a loaded machine starts it slowly
    while (m_pid > 0 && std::chrono::steady_clock::now() < deadline) {
        // The short wait lets the loop look at the deadline again ten times a second while the
        // server is silent.
        if (poll(&poller, 1, 100) <= 0)
            continue;
        char c;
        // Reads up to the newline, so "99" and a newline give ":99". End of file or a read error
        // ends the loop too.
        if (read(fds[0], &c, 1) != 1 || c == '\n')
            break;
        number += c;
    }
    close(fds[0]);
    if (!number.empty())
        m_display = ":" + number;
}

XvfbServer::~XvfbServer()
{
    if (m_pid > 0) {
        kill(m_pid, SIGTERM);
        // Reaps the child so that no zombie stays, and blocks until the server has really ended.
        waitpid(m_pid, nullptr, 0);
    }
}

bool XvfbServer::Screenshot(const std::string& path) const
{
    if (!Running())
        return false;
    // Runs ImageMagick's import through the shell, where the quotes keep a path with spaces in one
    // piece. Success needs both a zero exit status and a file at the path.
    const std::string command = "import -display " + m_display + " -window root '" + path + "' 2>/dev/null";
    return std::system(command.c_str()) == 0 && std::filesystem::exists(path);
}

namespace {

// Whether a window manager has announced itself on the display: the root
// window's _NET_SUPPORTING_WM_CHECK names its check window. Read through the
// X library loaded at run time, as the tests' fake pointer is.
class RootProbe {
public:
    explicit RootProbe(const std::string& display)
    {
        // The handle is not closed, so the library stays loaded after the probe is gone and the
        // function pointers remain valid for its lifetime.
        void* x11 = dlopen("libX11.so.6", RTLD_NOW | RTLD_GLOBAL);
        if (!x11)
            return;
        auto open = reinterpret_cast<void* (*)(const char*)>(dlsym(x11, "XOpenDisplay"));
        m_close = reinterpret_cast<int (*)(void*)>(dlsym(x11, "XCloseDisplay"));
        m_root = reinterpret_cast<unsigned long (*)(void*)>(dlsym(x11, "XDefaultRootWindow"));
        m_atom = reinterpret_cast<unsigned long (*)(void*, const char*, int)>(dlsym(x11, "XInternAtom"));
        m_property = reinterpret_cast<int (*)(void*, unsigned long, unsigned long, long, long, int, unsigned long,
                                              unsigned long*, int*, unsigned long*, unsigned long*, unsigned char**)>(
            dlsym(x11, "XGetWindowProperty"));
        m_free = reinterpret_cast<int (*)(void*)>(dlsym(x11, "XFree"));
        // The display is opened only when every function was found. A non-null m_display therefore
        // means that all the pointers can be called, which is what Usable reports.
        if (open && m_close && m_root && m_atom && m_property && m_free)
            m_display = open(display.c_str());
    }
    ~RootProbe()
    {
        if (m_display)
            m_close(m_display);
    }
    // A copy would close the same display connection a second time.
    RootProbe(const RootProbe&) = delete;
    RootProbe& operator=(const RootProbe&) = delete;

    bool Usable() const { return m_display != nullptr; }
    // Call only when Usable is true, since the pointers are not checked here.
    bool ManagerAnnounced() const
    {
        const unsigned long check = m_atom(m_display, "_NET_SUPPORTING_WM_CHECK", 0);
        unsigned long type = 0, count = 0, after = 0;
        int format = 0;
        unsigned char* data = nullptr;
        // Asks for one item of whatever type. A missing property still returns status 0 but with
        // type 0, so the type and the count must be tested as well.
        const int status = m_property(m_display, m_root(m_display), check, 0, 1, 0, 0 /* AnyPropertyType */, &type,
                                      &format, &count, &after, &data);
        if (data)
            m_free(data);
        return status == 0 && type != 0 && count == 1;
    }

private:
    void* m_display { nullptr };
    // Signatures written by hand because no X header is included: void* stands for the display,
    // unsigned long for windows and atoms. They must match the library's own, as the casts from
    // dlsym hide any difference.
    int (*m_close)(void*) { nullptr };
    unsigned long (*m_root)(void*) { nullptr };
    unsigned long (*m_atom)(void*, const char*, int) { nullptr };
    int (*m_property)(void*, unsigned long, unsigned long, long, long, int, unsigned long, unsigned long*, int*,
                      unsigned long*, unsigned long*, unsigned char**) { nullptr };
    int (*m_free)(void*) { nullptr };
};

} // namespace

// The display, the program and the X library are checked before anything is started, so each cause
// gets its own message in m_failure. m_running becomes true only once the manager has announced
// itself.
WindowManager::WindowManager(const std::string& display)
{
    const char* program = "/usr/bin/openbox";
    if (display.empty()) {
        m_failure = "no X server to run the window manager on";
        return;
    }
    if (access(program, X_OK) != 0) {
        m_failure = std::string("the window manager ") + program + " is not installed (Debian package openbox)";
        return;
    }
    RootProbe probe(display);
    if (!probe.Usable()) {
        m_failure = "the X library (libX11.so.6) cannot reach the display " + display;
        return;
    }
    std::vector<std::string> env;
    // The inherited DISPLAY is left out so that the child's environment holds just the one added
    // below.
    for (char** e = environ; *e; ++e)
        if (strncmp(*e, "DISPLAY=", 8) != 0)
            env.emplace_back(*e);
    env.push_back("DISPLAY=" + display);
    std::vector<char*> envp;
    // The pointers refer to the strings in env, so env must be complete before this loop and stay
    // unchanged until the spawn.
    for (std::string& e : env)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    const char* argv[] = { "openbox", "--sm-disable", nullptr };
    if (posix_spawn(&m_pid, program, &actions, nullptr, const_cast<char**>(argv), envp.data()) != 0)
        m_pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    if (m_pid <= 0) {
        m_failure = std::string("the window manager ") + program + " could not be started";
        return;
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(15);
    while (std::chrono::steady_clock::now() < deadline) {
        if (probe.ManagerAnnounced()) {
            m_running = true;
            return;
        }
        int status = 0;
        // The child ended and this call has reaped it. Its number may be reused by another
        // process, so m_pid is reset to keep the destructor from signalling it.
        if (waitpid(m_pid, &status, WNOHANG) == m_pid) {
            m_pid = -1;
            m_failure = "the window manager (openbox) ended at start on " + display;
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    // After a timeout the process may still be running; m_pid is kept so that the destructor ends
    // it.
    m_failure = "the window manager (openbox) did not take the display " + display + " within 15 seconds";
}

WindowManager::~WindowManager()
{
    if (m_pid > 0) {
        kill(m_pid, SIGTERM);
        waitpid(m_pid, nullptr, 0);
    }
}

} // namespace lum::test
