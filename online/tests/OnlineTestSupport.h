// What the online tests share: a window whose messages they read, a private
// network for media servers started by the test, and photos made on the spot.
#pragma once

#include "duzo_image.h"
#include "env/tests/TempDir.h"
#include "kernel.h"
#include "user.h"
#include "user_display.h"

#include <arpa/inet.h>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <net/if.h>
#include <sched.h>
#include <string>
#include <sys/ioctl.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace onlinetest {

inline void StartDisplayOnce()
{
    static const bool display = [] {
        static int argc = 1;
        static char name[] = "online_tests";
        static char* argv[] = { name, nullptr };
        return lum::user::StartDisplay(argc, argv);
    }();
    (void)display;
}

// A window of this thread; the test reads the messages posted to it.
class Inbox {
public:
    Inbox()
    {
        StartDisplayOnce();
        static const char* className = [] {
            WNDCLASS wc {};
            wc.lpfnWndProc = DefWindowProc;
            wc.lpszClassName = "OnlineTestInbox";
            RegisterClass(&wc);
            return "OnlineTestInbox";
        }();
        m_window = CreateWindowEx(0, className, "inbox", 0, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    }
    ~Inbox() { DestroyWindow(m_window); }
    Inbox(const Inbox&) = delete;
    Inbox& operator=(const Inbox&) = delete;
    HWND Window() const { return m_window; }
    // The next such message, false when none comes within `ms`.
    bool Next(UINT message, MSG* out, DWORD ms = 5000)
    {
        const DWORD start = GetTickCount();
        MSG msg;
        do {
            if (PeekMessage(&msg, m_window, message, message, PM_REMOVE)) {
                if (out)
                    *out = msg;
                return true;
            }
            Sleep(5);
        } while (GetTickCount() - start < ms);
        return false;
    }
    // The wParam of the next such message, -1 when none comes.
    long NextParam(UINT message, DWORD ms = 5000)
    {
        MSG msg;
        return Next(message, &msg, ms) ? static_cast<long>(msg.wParam) : -1;
    }

private:
    HWND m_window { nullptr };
};

// Moves this process's main thread (and every thread and program it starts
// from then on) into a network namespace of its own whose loopback
// interface carries multicast: servers and the search for them meet there
// and nowhere else. Empty when done; otherwise why not.
inline std::string EnterPrivateNetwork()
{
    static const std::string why = []() -> std::string {
        if (unshare(CLONE_NEWNET) != 0)
            return std::string("no network namespace of its own: ") + std::strerror(errno);
        const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        if (fd < 0)
            return std::string("socket: ") + std::strerror(errno);
        ifreq request {};
        std::strncpy(request.ifr_name, "lo", IFNAMSIZ - 1);
        std::string failure;
        if (ioctl(fd, SIOCGIFFLAGS, &request) != 0)
            failure = std::string("loopback flags: ") + std::strerror(errno);
        request.ifr_flags |= IFF_UP | IFF_MULTICAST;
        if (failure.empty() && ioctl(fd, SIOCSIFFLAGS, &request) != 0)
            failure = std::string("loopback up: ") + std::strerror(errno);
        close(fd);
        return failure;
    }();
    return why;
}

inline bool HasProgram(const char* name)
{
    const char* path = std::getenv("PATH");
    std::string dirs = std::string(path ? path : "") + ":/usr/sbin:/sbin";
    size_t start = 0;
    while (start <= dirs.size()) {
        const size_t end = dirs.find(':', start);
        const std::string dir = dirs.substr(start, end - start);
        if (!dir.empty() && access((dir + "/" + name).c_str(), X_OK) == 0)
            return true;
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    return false;
}

// A media server run by scripts/media-server, ended with the object.
class MediaServerProcess {
public:
    // Empty when started; otherwise why not.
    std::string Start(const std::string& kind, const std::string& state, const std::string& media,
                      const std::string& name, int port)
    {
        const char* program = kind == "minidlna" ? "minidlnad" : "rygel";
        if (!HasProgram(program))
            return std::string(program) + " is not installed (scripts/packages.txt)";
        const std::string script = std::string(LUM_SCRIPTS_DIR) + "/media-server";
        const std::string portText = std::to_string(port);
        m_pid = fork();
        if (m_pid == 0) {
            setpgid(0, 0);
            // A test that dies leaves no server behind.
            prctl(PR_SET_PDEATHSIG, SIGTERM);
            execl("/bin/bash", "bash", script.c_str(), kind.c_str(), state.c_str(), media.c_str(), name.c_str(),
                  portText.c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
        if (m_pid < 0)
            return std::string("fork: ") + std::strerror(errno);
        return std::string();
    }
    // Ends the server as a user would: it says goodbye to the network.
    void Stop()
    {
        if (m_pid <= 0)
            return;
        kill(-m_pid, SIGTERM);
        for (int i = 0; i < 100; ++i) {
            if (waitpid(m_pid, nullptr, WNOHANG) == m_pid) {
                m_pid = -1;
                return;
            }
            usleep(50000);
        }
        kill(-m_pid, SIGKILL);
        waitpid(m_pid, nullptr, 0);
        m_pid = -1;
    }
    ~MediaServerProcess() { Stop(); }
    bool Running() { return m_pid > 0 && waitpid(m_pid, nullptr, WNOHANG) == 0; }

private:
    pid_t m_pid { -1 };
};

// A JPEG of `width` x `height` padded after its end to exactly `bytes` bytes
// (0: no padding).
inline bool WriteJpeg(const std::string& path, int width, int height, size_t bytes = 0)
{
    TImage picture;
    if (!picture.Create(width, height, 24))
        return false;
    for (int y = 0; y < height; ++y) {
        BYTE* row = picture.GetLine(y);
        for (int x = 0; x < width; ++x) {
            row[x * 3] = static_cast<BYTE>(x * 7);
            row[x * 3 + 1] = static_cast<BYTE>(y * 5);
            row[x * 3 + 2] = 128;
        }
    }
    TImageJPEG codec;
    std::vector<BYTE> data;
    if (!codec.Encode(picture, data))
        return false;
    if (bytes > data.size())
        data.resize(bytes, 0);
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
    return static_cast<bool>(out);
}

} // namespace onlinetest
