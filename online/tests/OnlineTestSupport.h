// What the online tests share: a window whose messages they read, a private
// network for media servers started by the test (real ones, or a stand-in of
// the test's own that answers as the test scripts it), and photos made on the
// spot.
#pragma once

#include "duzo_image.h"
#include "env/Mutex.h"
#include "env/tests/TempDir.h"
#include "kernel.h"
#include "test_wait.h"
#include "user.h"
#include "user_display.h"

#include <arpa/inet.h>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <algorithm>
#include <chrono>
#include <fstream>
#include <memory>
#include <functional>
#include <map>
#include <net/if.h>
#include <netinet/in.h>
#include <poll.h>
#include <sched.h>
#include <string>
#include <sys/ioctl.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <thread>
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
    // Empty when started; otherwise why not. A minidlna lists a folder only
    // once it has scanned it, so it is waited for until it has.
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
        if (kind == "minidlna")
            lum::test::WaitFor([&] { return TempDir::Read(state + "/db/minidlna.log").find("finished") != std::string::npos; },
                               30000, "minidlna's scan");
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
    // Ends the server as a crash would: at once, without a goodbye.
    void Kill()
    {
        if (m_pid <= 0)
            return;
        kill(-m_pid, SIGKILL);
        waitpid(m_pid, nullptr, 0);
        m_pid = -1;
    }
    ~MediaServerProcess() { Stop(); }
    bool Running() { return m_pid > 0 && waitpid(m_pid, nullptr, WNOHANG) == 0; }

private:
    pid_t m_pid { -1 };
};

// A socket that sends to the discovery group on the private network's
// loopback, and the group's address.
inline int SsdpSocket(sockaddr_in* group)
{
    const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    in_addr loopback {};
    loopback.s_addr = htonl(INADDR_LOOPBACK);
    setsockopt(fd, IPPROTO_IP, IP_MULTICAST_IF, &loopback, sizeof loopback);
    *group = {};
    group->sin_family = AF_INET;
    group->sin_port = htons(1900);
    inet_pton(AF_INET, "239.255.255.250", &group->sin_addr);
    return fd;
}

// Announces a media server on the private network's loopback, again and
// again until it is ended, as a server does while it runs.
class Announcer {
public:
    Announcer(const std::string& location, const std::string& udn)
    {
        const std::string type = "urn:schemas-upnp-org:device:MediaServer:1";
        const std::string notify = "NOTIFY * HTTP/1.1\r\nHOST: 239.255.255.250:1900\r\nCACHE-CONTROL: max-age=1800\r\n"
                                   "LOCATION: " + location + "\r\nNT: " + type + "\r\nNTS: ssdp:alive\r\n"
                                   "SERVER: Linux/6 UPnP/1.0 Test/1\r\nUSN: " + udn + "::" + type + "\r\n\r\n";
        m_thread = std::thread([this, notify] {
            sockaddr_in group;
            const int fd = SsdpSocket(&group);
            while (!m_stop) {
                sendto(fd, notify.data(), notify.size(), 0, reinterpret_cast<sockaddr*>(&group), sizeof group);
                for (int i = 0; i < 6 && !m_stop; ++i)
                    std::this_thread::sleep_for(std::chrono::milliseconds(50));
            }
            close(fd);
        });
    }
    ~Announcer()
    {
        m_stop = true;
        m_thread.join();
    }
    Announcer(const Announcer&) = delete;
    Announcer& operator=(const Announcer&) = delete;

private:
    std::atomic<bool> m_stop { false };
    std::thread m_thread;
};

// The description of a media server whose content directory is at /control.
inline std::string MediaServerDescription(const std::string& name, const std::string& udn)
{
    return "<?xml version=\"1.0\"?>\n<root xmlns=\"urn:schemas-upnp-org:device-1-0\">"
           "<specVersion><major>1</major><minor>0</minor></specVersion><device>"
           "<deviceType>urn:schemas-upnp-org:device:MediaServer:1</deviceType><friendlyName>" + name +
           "</friendlyName><manufacturer>Test</manufacturer><modelName>Test</modelName><UDN>" + udn +
           "</UDN><serviceList><service>"
           "<serviceType>urn:schemas-upnp-org:service:ContentDirectory:1</serviceType>"
           "<serviceId>urn:upnp-org:serviceId:ContentDirectory</serviceId><SCPDURL>/cds.xml</SCPDURL>"
           "<controlURL>/control</controlURL><eventSubURL>/events</eventSubURL>"
           "</service></serviceList></device></root>\n";
}

// Sends all of `text`; false once the peer let go (or `stop` was set).
inline bool SendAll(int fd, const std::string& text)
{
    size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = send(fd, text.data() + done, text.size() - done, MSG_NOSIGNAL);
        if (n <= 0)
            return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

inline std::string EscapeXml(const std::string& text)
{
    std::string escaped;
    for (char c : text) {
        switch (c) {
        case '&': escaped += "&amp;"; break;
        case '<': escaped += "&lt;"; break;
        case '>': escaped += "&gt;"; break;
        case '"': escaped += "&quot;"; break;
        default: escaped += c;
        }
    }
    return escaped;
}

// A content directory's HTTP answer to `action` with its out arguments.
inline std::string SoapResponse(const std::string& action,
                                const std::vector<std::pair<std::string, std::string>>& values)
{
    std::string body = "<?xml version=\"1.0\"?><s:Envelope xmlns:s=\"http://schemas.xmlsoap.org/soap/envelope/\">"
                       "<s:Body><u:" + action + "Response xmlns:u=\"urn:schemas-upnp-org:service:ContentDirectory:1\">";
    for (const auto& [name, value] : values)
        body += "<" + name + ">" + EscapeXml(value) + "</" + name + ">";
    body += "</u:" + action + "Response></s:Body></s:Envelope>";
    return "HTTP/1.1 200 OK\r\nContent-Type: text/xml; charset=\"utf-8\"\r\nContent-Length: " +
           std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
}

// DIDL-Lite around `objects`.
inline std::string Didl(const std::string& objects)
{
    return "<DIDL-Lite xmlns=\"urn:schemas-upnp-org:metadata-1-0/DIDL-Lite/\" "
           "xmlns:dc=\"http://purl.org/dc/elements/1.1/\" xmlns:upnp=\"urn:schemas-upnp-org:metadata-1-0/upnp/\">" +
           objects + "</DIDL-Lite>";
}

// A media server of the test's own on 127.0.0.1, announced on the private
// network as `name`: it gives its description itself (unless told to leave
// that to the handler too) and hands every other request to the test's
// handler (method, path, body, the connection), each connection on a thread
// of its own; a handler that sends for long stops when the request's
// `stopping` is set. Enter the private network first.
class StandInServer {
public:
    struct Request {
        std::string method;
        std::string path;
        std::string body;
        int fd;
        const std::atomic<bool>* stopping; // set when the server ends
    };
    using Handler = std::function<void(const Request& request)>;

    // `twin` tells apart two servers of the same name (their unique names differ).
    StandInServer(const std::string& name, Handler handler, bool describesItself = true, int twin = 0)
        : m_udn("uuid:5e1e47a0-0000-4000-8000-" + UdnTail(twin ? name + "#" + std::to_string(twin) : name)),
          m_description(MediaServerDescription(name, m_udn)),
          m_handler(std::move(handler)),
          m_describesItself(describesItself)
    {
        m_fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address {};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (m_fd < 0 || bind(m_fd, reinterpret_cast<sockaddr*>(&address), length) != 0 || listen(m_fd, 16) != 0 ||
            getsockname(m_fd, reinterpret_cast<sockaddr*>(&address), &length) != 0 || pipe2(m_wake, O_CLOEXEC) != 0)
            return;
        m_port = ntohs(address.sin_port);
        m_accepting = std::thread([this] { Accept(); });
        m_announcer = std::make_unique<Announcer>(Url("/description.xml"), m_udn);
    }
    ~StandInServer()
    {
        {
            lum::MutexLock once(m_stopLock);
            m_announcer.reset();
        }
        m_stopping = true;
        StopListening();
        {
            lum::MutexLock hold(m_lock);
            for (int fd : m_open)
                shutdown(fd, SHUT_RDWR);
        }
        for (std::thread& thread : m_connections)
            thread.join();
        for (int fd : { m_wake[0], m_wake[1] }) {
            if (fd >= 0)
                close(fd);
        }
    }
    StandInServer(const StandInServer&) = delete;
    StandInServer& operator=(const StandInServer&) = delete;

    // Stops announcing the server and says goodbye, as a server that ends
    // does. A handler may call it.
    void SayGoodbye()
    {
        {
            lum::MutexLock once(m_stopLock);
            m_announcer.reset();
        }
        const std::string type = "urn:schemas-upnp-org:device:MediaServer:1";
        const std::string bye = "NOTIFY * HTTP/1.1\r\nHOST: 239.255.255.250:1900\r\nNT: " + type +
                                "\r\nNTS: ssdp:byebye\r\nUSN: " + m_udn + "::" + type + "\r\n\r\n";
        sockaddr_in group;
        const int fd = SsdpSocket(&group);
        for (int i = 0; i < 3; ++i)
            sendto(fd, bye.data(), bye.size(), 0, reinterpret_cast<sockaddr*>(&group), sizeof group);
        close(fd);
    }
    // Announces the server again after a goodbye, as a server that starts
    // does after the goodbye that clears what others kept of its last run.
    void AnnounceAgain()
    {
        lum::MutexLock once(m_stopLock);
        m_announcer = std::make_unique<Announcer>(Url("/description.xml"), m_udn);
    }
    // From now on the server refuses every connection (as one whose program
    // was killed: it is still announced); the requests under way go on.
    // A handler may call it.
    void StopListening()
    {
        lum::MutexLock once(m_stopLock);
        if (m_accepting.joinable()) {
            (void)!write(m_wake[1], "x", 1);
            m_accepting.join();
        }
        if (m_fd >= 0)
            close(m_fd);
        m_fd = -1;
    }
    int Port() const { return m_port; }
    const std::string& Udn() const { return m_udn; }
    std::string Url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(m_port) + path; }

private:
    static std::string UdnTail(const std::string& name)
    {
        char tail[16];
        std::snprintf(tail, sizeof tail, "%012zx", std::hash<std::string> {}(name) & std::size_t { 0xFFFFFFFFFFFF });
        return tail;
    }
    void Accept()
    {
        for (;;) {
            pollfd fds[] = { { m_wake[0], POLLIN, 0 }, { m_fd, POLLIN, 0 } };
            if (poll(fds, 2, -1) < 0 && errno != EINTR)
                return;
            if (fds[0].revents)
                return;
            if (!(fds[1].revents & POLLIN))
                continue;
            const int client = accept4(m_fd, nullptr, nullptr, SOCK_CLOEXEC);
            if (client < 0)
                continue;
            lum::MutexLock hold(m_lock);
            m_open.push_back(client);
            m_connections.emplace_back([this, client] { Serve(client); });
        }
    }
    // One request per connection, closed after the answer.
    void Serve(int fd)
    {
        std::string received;
        char buffer[4096];
        size_t head = std::string::npos;
        while ((head = received.find("\r\n\r\n")) == std::string::npos) {
            const ssize_t n = recv(fd, buffer, sizeof buffer, 0);
            if (n <= 0)
                break;
            received.append(buffer, static_cast<size_t>(n));
        }
        if (head != std::string::npos) {
            Request request;
            request.fd = fd;
            request.stopping = &m_stopping;
            const size_t space = received.find(' ');
            const size_t second = received.find(' ', space + 1);
            request.method = received.substr(0, space);
            request.path = received.substr(space + 1, second - space - 1);
            size_t length = 0;
            const size_t field = received.find("Content-Length:");
            if (field != std::string::npos && field < head)
                length = std::strtoul(received.c_str() + field + 15, nullptr, 10);
            request.body = received.substr(head + 4);
            while (request.body.size() < length) {
                const ssize_t n = recv(fd, buffer, sizeof buffer, 0);
                if (n <= 0)
                    break;
                request.body.append(buffer, static_cast<size_t>(n));
            }
            if (m_describesItself && request.method == "GET" && request.path == "/description.xml")
                SendAll(fd, "HTTP/1.1 200 OK\r\nContent-Type: text/xml\r\nContent-Length: " +
                                std::to_string(m_description.size()) + "\r\nConnection: close\r\n\r\n" +
                                m_description);
            else
                m_handler(request);
        }
        lum::MutexLock hold(m_lock);
        m_open.erase(std::find(m_open.begin(), m_open.end(), fd));
        close(fd);
    }

    const std::string m_udn;
    const std::string m_description;
    const Handler m_handler;
    const bool m_describesItself;
    int m_fd { -1 };
    int m_port { 0 };
    int m_wake[2] { -1, -1 };
    std::atomic<bool> m_stopping { false };
    lum::Mutex m_stopLock;
    std::thread m_accepting GUARDED_BY(m_stopLock);
    lum::Mutex m_lock;
    std::vector<int> m_open GUARDED_BY(m_lock);
    std::vector<std::thread> m_connections GUARDED_BY(m_lock);
    std::unique_ptr<Announcer> m_announcer GUARDED_BY(m_stopLock);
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
