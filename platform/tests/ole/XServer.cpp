/*
 * Runs single tests of this executable as child processes on a given X display, waits for their
 * results or signal files, and drives that display's pointer. A test usually starts a child, waits
 * for the file it writes, either blocking or while serving Qt events, and then collects its exit
 * status. All waits poll against a steady clock, so changes to the system time do not stretch or
 * cut them.
 */
#include "XServer.h"

#include <QCoreApplication>
#include <QEventLoop>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <thread>

#include <dlfcn.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace oletest {

pid_t StartChildTest(const std::string& display, const std::string& test, const std::vector<std::string>& environment)
{
    std::vector<std::string> env;
    // Inherited values of these two are dropped because a duplicate name would leave it open which
    // one the child sees.
    for (char** e = environ; *e; ++e)
        if (strncmp(*e, "DISPLAY=", 8) != 0 && strncmp(*e, "QT_QPA_PLATFORM=", 16) != 0)
            env.emplace_back(*e);
    env.push_back("DISPLAY=" + display);
    env.push_back("QT_QPA_PLATFORM=xcb");
    env.insert(env.end(), environment.begin(), environment.end());
    // These pointers refer into the strings of env, so they are collected only once env is
    // complete: growing it later could move the strings.
    std::vector<char*> envp;
    for (std::string& e : env)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    const std::string self = std::filesystem::read_symlink("/proc/self/exe");
    std::string filter = "--gtest_filter=" + test;
    // Lets the child run a test marked as disabled, which an ordinary run passes over.
    std::string runDisabled = "--gtest_also_run_disabled_tests";
    char* argv[] = { const_cast<char*>(self.c_str()), filter.data(), runDisabled.data(), nullptr };
    pid_t pid = -1;
    if (posix_spawn(&pid, self.c_str(), nullptr, nullptr, argv, envp.data()) != 0)
        return -1;
    return pid;
}

bool WaitChild(pid_t pid, int timeoutMs)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    int status = 0;
    while (true) {
        // WNOHANG answers 0 while the child is still running. A child ended by a signal counts as
        // failed, whatever its status bits.
        const pid_t done = waitpid(pid, &status, WNOHANG);
        if (done == pid)
            return WIFEXITED(status) && WEXITSTATUS(status) == 0;
        if (done < 0 || std::chrono::steady_clock::now() > deadline) {
            kill(pid, SIGKILL);
            // This blocking wait reaps the killed child, so it does not stay behind as a zombie.
            waitpid(pid, nullptr, 0);
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

bool WaitForFile(const std::string& path, int timeoutMs)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!std::filesystem::exists(path)) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

bool PumpUntilFile(const std::string& path, int timeoutMs)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!std::filesystem::exists(path)) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        // Events must keep flowing here because the child may need an answer from this process,
        // such as clipboard data, before it can write the file.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

FakePointer::FakePointer()
{
    // The libraries stay loaded because the members keep pointers into them. If a library, a
    // function or the display is missing, m_display stays null and Usable() answers false, which
    // callers must check before moving or pressing.
    void* x11 = dlopen("libX11.so.6", RTLD_NOW | RTLD_GLOBAL);
    void* xtst = dlopen("libXtst.so.6", RTLD_NOW);
    if (!x11 || !xtst)
        return;
    auto open = reinterpret_cast<void* (*)(const char*)>(dlsym(x11, "XOpenDisplay"));
    m_flush = reinterpret_cast<int (*)(void*)>(dlsym(x11, "XFlush"));
    m_motion = reinterpret_cast<int (*)(void*, int, int, int, unsigned long)>(dlsym(xtst, "XTestFakeMotionEvent"));
    m_button = reinterpret_cast<int (*)(void*, unsigned, int, unsigned long)>(dlsym(xtst, "XTestFakeButtonEvent"));
    if (open && m_flush && m_motion && m_button)
        m_display = open(nullptr);
}

void FakePointer::Move(int x, int y)
{
    // Screen -1 means the screen the pointer is already on, and the last 0 asks for no delay. Xlib
    // buffers requests, so without the flush the move could wait unsent.
    m_motion(m_display, -1, x, y, 0);
    m_flush(m_display);
}

void FakePointer::Button(bool down)
{
    m_button(m_display, 1, down, 0);
    m_flush(m_display);
}

} // namespace oletest
