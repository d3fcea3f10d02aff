// The media-server nodes and manager: naming rules and cache folders on
// their own, then against real servers (minidlna for listing and download,
// Rygel for upload and deletion) started by the test in a network of its own.
#include "OnlineTestSupport.h"
#include "online/MediaNodes.h"
#include "online/RemoteFinders.h"
#include "render/DataCacheManager.h"
#include "render/WrapCoreFinderFactory.h"
#include "duzo_image.h"
#include "online/VespraManager.h"
#include "online/WrapCoreForMediaServerPhoto.h"
#include "render/WrapCoreForImage.h"

#include "env/PrivateMessages.h"
#include "env/tests/MediaCacheFolder.h"
#include "media_servers.h"
#include "test_wait.h"
#include "env/Mutex.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <arpa/inet.h>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <climits>
#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <netinet/in.h>
#include <poll.h>
#include <csignal>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

using onlinetest::Inbox;
using onlinetest::Announcer;
using onlinetest::MediaServerDescription;
using onlinetest::MediaServerProcess;

namespace {

lum::media::Object MediaPhoto(const std::string& id, const std::string& title, const std::string& mime,
                         const std::string& url = "http://127.0.0.1:1/p.jpg")
{
    lum::media::Object object;
    object.id = id;
    object.title = title;
    object.upnpClass = "object.item.imageItem.photo";
    lum::media::Resource res;
    res.url = url;
    res.size = 100;
    res.protocolInfo = "http-get:*:" + mime + ":*";
    object.resources.push_back(res);
    return object;
}

std::string TempRoot()
{
    char buffer[MAX_PATH] {};
    GetTempPath(sizeof buffer, buffer);
    std::string folder = buffer;
    if (!folder.empty() && folder.back() != '/')
        folder += '/';
    return folder;
}

// The media folders are numbered in a temporary folder of the test's own:
// the test home's is shared with the programs running beside this one, whose
// media folders take numbers of their own.
class PrivateCacheHome {
public:
    PrivateCacheHome() : m_cache("online-cache")
    {
        const char* shared = std::getenv("XDG_CACHE_HOME");
        m_saved = shared ? shared : "";
        setenv("XDG_CACHE_HOME", m_cache.path().c_str(), 1);
    }
    ~PrivateCacheHome() { m_saved.empty() ? unsetenv("XDG_CACHE_HOME") : setenv("XDG_CACHE_HOME", m_saved.c_str(), 1); }
    const std::string& Path() const { return m_cache.path(); }

private:
    TempDir m_cache;
    std::string m_saved;
};

TEST(MediaNodes, CacheFoldersAreNumberedAndFreedWithTheirNode)
{
    PrivateCacheHome home;
    const std::string root = TempRoot() + "VLQVCache/";
    ASSERT_EQ(root.rfind(home.Path(), 0), 0u);
    auto first = std::make_unique<MediaContainerNode>("a", "srv", "1", nullptr, nullptr);
    auto second = std::make_unique<MediaContainerNode>("b", "srv", "2", nullptr, nullptr);
    EXPECT_EQ(first->GetCacheFolder(), root + "00000");
    EXPECT_EQ(second->GetCacheFolder(), root + "00001");
    first.reset();
    struct stat info {};
    EXPECT_NE(stat((root + "00000").c_str(), &info), 0);
    MediaContainerNode third("c", "srv", "3", nullptr, nullptr);
    EXPECT_EQ(third.GetCacheFolder(), root + "00000");
}

TEST(MediaNodes, TwoProgramsMakingCacheFoldersAtOnceNeverShareOne)
{
    PrivateCacheHome home;
    constexpr int kEach = 300;
    int ready[2], results[2];
    ASSERT_EQ(pipe(ready), 0);
    ASSERT_EQ(pipe(results), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        char go = 0;
        close(ready[1]);
        if (read(ready[0], &go, 1) != 1)
            _exit(2);
        for (int i = 0; i < kEach; ++i) {
            const std::string folder = MakeMediaCacheFolder() + "\n";
            if (write(results[1], folder.data(), folder.size()) != static_cast<ssize_t>(folder.size()))
                _exit(3);
        }
        _exit(0);
    }
    close(ready[0]);
    close(results[1]);
    // Both programs start at the same moment.
    ASSERT_EQ(write(ready[1], "x", 1), 1);
    std::vector<std::string> folders;
    for (int i = 0; i < kEach; ++i)
        folders.push_back(MakeMediaCacheFolder());
    std::string theirs;
    char buffer[4096];
    for (ssize_t n; (n = read(results[0], buffer, sizeof buffer)) > 0;)
        theirs.append(buffer, static_cast<size_t>(n));
    int status = -1;
    waitpid(child, &status, 0);
    close(ready[1]);
    close(results[0]);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    for (size_t start = 0, end; (end = theirs.find('\n', start)) != std::string::npos; start = end + 1)
        folders.push_back(theirs.substr(start, end - start));
    ASSERT_EQ(folders.size(), 2u * kEach);
    std::sort(folders.begin(), folders.end());
    EXPECT_EQ(folders.front().rfind(TempRoot() + "VLQVCache/", 0), 0u) << folders.front();
    const auto shared = std::adjacent_find(folders.begin(), folders.end());
    EXPECT_TRUE(shared == folders.end()) << "two programs were given " << *shared;
    EXPECT_EQ(folders.back(), TempRoot() + "VLQVCache/00599");
}

// A program of its own (a child process) that takes its part in the media
// cache and makes a cache folder holding a downloaded photo; it signals
// `ready` and runs until it is killed when `stay` is set, else it ends at
// once, as a killed program does: without removing its folder.
pid_t StartCacheProgram(bool stay, int ready)
{
    const pid_t child = fork();
    if (child != 0)
        return child;
    auto* node = new MediaContainerNode("a", "srv", "1", nullptr, nullptr);
    std::ofstream(node->GetCacheFolder() + "/IMG_0002.jpg") << "photo";
    if (write(ready, "x", 1) != 1)
        _exit(3);
    while (stay)
        pause();
    _exit(0);
}

// A run killed before its nodes went left its cache folders, with their
// photos, and nothing ever removed them: the next run that finds itself
// alone removes them (the cache's own numbered folders only, never through a
// link); while another run holds the cache, nothing of it is removed.
TEST(MediaNodes, CacheFoldersOfAKilledRunAreRemovedByTheNextRunAlone)
{
    PrivateCacheHome home;
    const std::string root = TempRoot() + "VLQVCache";
    ASSERT_TRUE(std::filesystem::create_directories(root + "/notours"));
    std::ofstream(root + "/notours/keep.txt") << "x";
    TempDir elsewhere("online-cache-elsewhere");
    std::ofstream(elsewhere / "precious.jpg") << "photo";
    std::filesystem::create_directory_symlink(elsewhere.path(), root + "/00043");
    const auto exists = [](const std::string& path) {
        struct stat info {};
        return lstat(path.c_str(), &info) == 0;
    };

    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    char go = 0;
    const pid_t running = StartCacheProgram(true, ready[1]);
    ASSERT_GT(running, 0);
    ASSERT_EQ(read(ready[0], &go, 1), 1);
    // A run of the program killed meanwhile (one of two started side by
    // side) left its folder; another run starts while the first runs: what
    // it finds may be the running one's, and stays.
    ASSERT_TRUE(std::filesystem::create_directories(root + "/00042/oP1"));
    std::ofstream(root + "/00042/oP1/IMG_0001.jpg") << "photo";
    const pid_t second = StartCacheProgram(false, ready[1]);
    ASSERT_GT(second, 0);
    ASSERT_EQ(read(ready[0], &go, 1), 1);
    waitpid(second, nullptr, 0);
    EXPECT_TRUE(exists(root + "/00042/oP1/IMG_0001.jpg")) << "removed while another run held the cache";
    EXPECT_TRUE(exists(root + "/00000/IMG_0002.jpg"));
    EXPECT_TRUE(exists(root + "/00001/IMG_0002.jpg"));

    kill(running, SIGKILL);
    waitpid(running, nullptr, 0);
    // The next run is alone: every folder left goes, the others stay.
    const pid_t next = StartCacheProgram(false, ready[1]);
    ASSERT_GT(next, 0);
    ASSERT_EQ(read(ready[0], &go, 1), 1);
    waitpid(next, nullptr, 0);
    close(ready[0]);
    close(ready[1]);
    std::vector<std::string> left;
    for (const auto& entry : std::filesystem::directory_iterator(root))
        left.push_back(entry.path().filename().string());
    std::sort(left.begin(), left.end());
    // Of the cache's folders only the new run's own (the first number) is left.
    EXPECT_EQ(left, std::vector<std::string>({ "00000", "00043", "notours" }));
    EXPECT_FALSE(exists(root + "/00042")) << "the killed run's folder stayed";
    EXPECT_TRUE(exists(root + "/notours/keep.txt"));
    EXPECT_TRUE(exists(elsewhere / "precious.jpg")) << "removed through a link";
}

// A test's own cache folder (the cache a photo of a media server is opened
// from) was removed, photo and all, by a program that another test started
// meanwhile and that found nobody holding the cache: the test then read the
// photo back empty. The folder holds the cache as a running program does.
TEST(MediaNodes, ATestsOwnCacheFolderOutlivesAProgramStartedMeanwhile)
{
    PrivateCacheHome home;
    const MediaCacheFolder folder(TempRoot());
    ASSERT_FALSE(folder.Path().empty());
    const std::string photo = folder.Path() + "/Harbour.jpg";
    std::ofstream(photo) << "photo";
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    char go = 0;
    const pid_t program = StartCacheProgram(false, ready[1]);
    ASSERT_GT(program, 0);
    ASSERT_EQ(read(ready[0], &go, 1), 1);
    waitpid(program, nullptr, 0);
    close(ready[0]);
    close(ready[1]);
    EXPECT_TRUE(std::filesystem::exists(photo)) << "removed by the program started meanwhile";
}

TEST(MediaNodes, TitlesOfPhotosAndTheirCachePathsStayInsideTheCacheFolder)
{
    VespraManager* manager = VespraManager::Instance();
    MediaContainerNode album("album", "srv", "7", nullptr, manager);
    struct Case {
        const char* name;
        lum::media::Object object;
        bool listed;
        const char* file;
    };
    lum::media::Object transformed = MediaPhoto("t", "Two", "image/png");
    transformed.resources.front().transformed = "1";
    lum::media::Resource original;
    original.url = "http://127.0.0.1:1/original.jpg";
    original.size = 5;
    original.protocolInfo = "http-get:*:image/jpeg:*";
    original.transformed = "0";
    transformed.resources.push_back(original);
    lum::media::Object locked = MediaPhoto("l", "Locked", "image/jpeg");
    locked.resources.front().protection = "DTCP";
    lum::media::Object video = MediaPhoto("v", "Clip", "video/mp4");
    video.upnpClass = "object.item.videoItem";
    // 301 bytes, a two-byte character where the cut falls.
    const std::string longTitle = std::string(239, 'a') + "\xC3\xA9" + std::string(60, 'b');
    const Case cases[] = {
        { "jpeg without extension", MediaPhoto("1", "IMG_0001", "image/jpeg"), true, "o1/IMG_0001.jpg" },
        { "ending in a dot", MediaPhoto("2", "IMG_0002.", "image/jpeg"), true, "o2/IMG_0002.jpg" },
        { "extension kept", MediaPhoto("3", "IMG_0003.JPG", "image/jpeg"), true, "o3/IMG_0003.JPG" },
        { "x-bmp", MediaPhoto("4", "Scan", "image/x-bmp"), true, "o4/Scan.bmp" },
        { "hostile title", MediaPhoto("5", "../x", "image/jpeg"), true, "o5/.._x.jpg" },
        { "separators", MediaPhoto("6", "a/b\\c", "image/gif"), true, "o6/a_b_c.gif" },
        { "dot dot", MediaPhoto("../../9", "..", "image/tiff"), true, "o..%2F..%2F9/..tif" },
        { "transformed first", transformed, true, "ot/Two.jpg" },
        { "protected", locked, false, nullptr },
        { "not a photo", video, false, nullptr },
        // Two of one title, and the titles that make the same name: each its own file.
        { "same title", MediaPhoto("10", "Beach", "image/jpeg"), true, "o10/Beach.jpg" },
        { "same title again", MediaPhoto("11", "Beach", "image/jpeg"), true, "o11/Beach.jpg" },
        { "a dot", MediaPhoto("12", ".", "image/jpeg"), true, "o12/.jpg" },
        { "empty", MediaPhoto("13", "", "image/jpeg"), true, "o13/.jpg" },
        { "an id of odd characters", MediaPhoto("a b/\x01", "Odd", "image/jpeg"), true, "oa%20b%2F%01/Odd.jpg" },
        // Cut to fit a file name with its download's temporary suffix, never
        // inside a character, keeping the extension.
        { "long title", MediaPhoto("14", longTitle, "image/jpeg"), true, nullptr },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(manager->AddObject(&album, c.object), c.listed);
    }
    std::vector<MediaItemNode*> items;
    ASSERT_TRUE(album.GetItems(&items));
    std::vector<std::string> files;
    for (MediaItemNode* item : items) {
        const std::string path = item->GetCachePath();
        ASSERT_EQ(path.rfind(album.GetCacheFolder() + "/", 0), 0u) << path;
        files.push_back(path.substr(album.GetCacheFolder().size() + 1));
        const size_t slash = files.back().find('/');
        EXPECT_EQ(files.back().find('/', slash + 1), std::string::npos) << "one item folder, then the file";
        EXPECT_TRUE(std::filesystem::is_directory(path.substr(0, path.rfind('/')))) << "the item's folder is made";
        EXPECT_EQ(item->IsNameShortened(), files.back().size() > 200);
    }
    std::vector<std::string> expected;
    for (const Case& c : cases) {
        if (c.listed)
            expected.push_back(c.file ? c.file : "");
    }
    ASSERT_EQ(files.size(), expected.size());
    const std::string cut = files.back().substr(files.back().find('/') + 1);
    expected.back() = "o14/" + cut;
    EXPECT_EQ(files, expected);
    EXPECT_EQ(cut.size(), NAME_MAX - 11 - 1) << "the character that would straddle the end is left out whole";
    EXPECT_EQ(cut.substr(cut.size() - 4), ".jpg");
    EXPECT_EQ(cut.substr(0, cut.size() - 4), std::string(239, 'a'));
    std::set<std::string> unique(files.begin(), files.end());
    EXPECT_EQ(unique.size(), files.size()) << "no two items share a cached file";
    EXPECT_STREQ(items[7]->GetResourceURL(), "http://127.0.0.1:1/original.jpg");
    EXPECT_EQ(items[7]->GetDownloadChunkSize(), 5);
    VespraManager::DestroyInstance();
}

TEST(MediaNodes, UrisIconsAndLookups)
{
    std::string server, id;
    SplitMediaPath("QV://Server1\\12\\34", &server, &id);
    EXPECT_EQ(server, "Server1\\12");
    EXPECT_EQ(id, "34");
    MediaServerNode node("Friendly", "uuid:1", 2, false, true, nullptr);
    EXPECT_STREQ(node.GetURI(), "QV://uuid:1\\0");
    MediaNode* found = nullptr;
    EXPECT_TRUE(node.FindNode("0", &found));
    EXPECT_EQ(found, &node);
    EXPECT_FALSE(node.FindNode("5", &found));
    EXPECT_EQ(node.GetIconKind(), 1);
    EXPECT_EQ(MediaServerNode("f", "u", 5, false, false, nullptr).GetIconKind(), 4);
    EXPECT_EQ(MediaServerNode("f", "u", 1, false, true, nullptr).GetIconKind(), 3);
    EXPECT_FALSE(node.IsWritable());
    bool retry = true, gone = true;
    EXPECT_FALSE(node.Upload("/nonexistent", &retry, nullptr, nullptr, &gone));
    EXPECT_FALSE(retry);
    EXPECT_FALSE(gone);
}

TEST(MediaDownload, OnlyHttpFromTheServersOwnHostAndPort)
{
    const std::pair<const char*, const char*> origins[] = {
        { "http://192.168.1.5:8200/MediaItems/1.jpg", "192.168.1.5:8200" },
        { "http://NAS.local/p.jpg", "nas.local:80" },
        { "https://nas.local/p.jpg", "nas.local:443" },
        { "file:///etc/passwd", "" },
        { "ftp://h/x", "" },
    };
    for (const auto& [url, origin] : origins)
        EXPECT_EQ(lum::media::UrlOrigin(url), origin) << url;
    TempDir dir("online");
    const std::string path = dir / "x.jpg";
    EXPECT_EQ(lum::media::DownloadResource("file:///etc/passwd", "", path, 1000, 5), lum::media::kOpFailed);
    EXPECT_EQ(lum::media::DownloadResource("http://other.invalid/x.jpg", "127.0.0.1:80", path, 1000, 5),
              lum::media::kOpFailed);
    // The server's machine, another program of it: refused before any
    // connection, so never taken for the server not answering.
    EXPECT_EQ(lum::media::DownloadResource("http://127.0.0.1:9/x.jpg", "127.0.0.1:8200", path, 1000, 5),
              lum::media::kOpFailed);
    struct stat info {};
    EXPECT_NE(stat(path.c_str(), &info), 0);
}

// A server that takes every connection and never answers a request, but for
// a GET when it has a document to give (the description of a media server
// whose machine hung after it announced itself). It counts the requests left
// unanswered and the connections of those that their senders still hold.
class SilentListener {
public:
    explicit SilentListener(std::string document = std::string()) : m_document(std::move(document))
    {
        m_fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address {};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (m_fd >= 0 && bind(m_fd, reinterpret_cast<sockaddr*>(&address), length) == 0 && listen(m_fd, 16) == 0 &&
            getsockname(m_fd, reinterpret_cast<sockaddr*>(&address), &length) == 0 && pipe2(m_stop, O_CLOEXEC) == 0) {
            m_port = ntohs(address.sin_port);
            m_thread = std::thread([this] { Serve(); });
        }
    }
    ~SilentListener()
    {
        if (m_thread.joinable()) {
            (void)!write(m_stop[1], "x", 1);
            m_thread.join();
        }
        for (int fd : { m_fd, m_stop[0], m_stop[1] }) {
            if (fd >= 0)
                close(fd);
        }
    }
    std::string Url() const { return "http://127.0.0.1:" + std::to_string(m_port) + "/import/1"; }
    int Port() const { return m_port; }
    int Requests() const { return m_requests.load(); }
    int HeldConnections() const { return m_held.load(); }

private:
    struct Client {
        std::string received;
        bool held { false };
    };
    void Serve()
    {
        std::map<int, Client> clients;
        for (;;) {
            std::vector<pollfd> fds { { m_stop[0], POLLIN, 0 }, { m_fd, POLLIN, 0 } };
            for (auto& entry : clients)
                fds.push_back({ entry.first, POLLIN, 0 });
            if (poll(fds.data(), fds.size(), -1) < 0 && errno != EINTR)
                break;
            if (fds[0].revents)
                break;
            if (fds[1].revents & POLLIN) {
                const int client = accept4(m_fd, nullptr, nullptr, SOCK_CLOEXEC);
                if (client >= 0)
                    clients[client] = Client {};
            }
            for (size_t i = 2; i < fds.size(); ++i) {
                if (!fds[i].revents)
                    continue;
                Client& client = clients[fds[i].fd];
                char buffer[4096];
                const ssize_t n = recv(fds[i].fd, buffer, sizeof buffer, 0);
                bool ended = n <= 0; // the sender let go
                if (n > 0 && !client.held) {
                    client.received.append(buffer, static_cast<size_t>(n));
                    if (client.received.find("\r\n\r\n") == std::string::npos)
                        continue;
                    if (client.received.rfind("GET ", 0) == 0 && !m_document.empty()) {
                        const std::string answer = "HTTP/1.1 200 OK\r\nContent-Type: text/xml\r\nContent-Length: " +
                                                   std::to_string(m_document.size()) +
                                                   "\r\nConnection: close\r\n\r\n" + m_document;
                        (void)!send(fds[i].fd, answer.data(), answer.size(), MSG_NOSIGNAL);
                        ended = true;
                    } else {
                        client.held = true;
                        ++m_requests;
                        ++m_held;
                    }
                }
                if (!ended)
                    continue;
                if (client.held)
                    --m_held;
                close(fds[i].fd);
                clients.erase(fds[i].fd);
            }
        }
        for (auto& entry : clients)
            close(entry.first);
    }

    const std::string m_document;
    int m_fd { -1 };
    int m_port { 0 };
    int m_stop[2] { -1, -1 };
    std::atomic<int> m_requests { 0 };
    std::atomic<int> m_held { 0 };
    std::thread m_thread;
};

TEST(MediaUpload, APostToAServerThatNeverAnswersEndsAsGoneOrWhenCancelled)
{
    SilentListener server;
    ASSERT_GT(server.Port(), 0);
    TempDir dir("online");
    const std::string photo = dir / "photo.jpg";
    ASSERT_TRUE(onlinetest::WriteJpeg(photo, 16, 16, 3000));
    struct Case {
        const char* what;
        int stallSeconds;
        int cancelAfterMs; // -1: never
        int status;
    } cases[] = {
        { "nothing moves for the stall time", 2, -1, lum::media::kOpGone },
        { "cancelled while waiting for the answer", 600, 500, lum::media::kOpFailed },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::atomic<bool> cancelled { false };
        std::atomic<int> blocks { 0 };
        std::thread canceller;
        if (c.cancelAfterMs >= 0)
            canceller = std::thread([&] {
                std::this_thread::sleep_for(std::chrono::milliseconds(c.cancelAfterMs));
                cancelled = true;
            });
        const auto start = std::chrono::steady_clock::now();
        const int status = lum::media::PostFile(
            server.Url(), photo, [&](int report, const std::string&) { blocks += report == lum::media::kOpBlockSent; },
            &cancelled, c.stallSeconds);
        const auto took = std::chrono::steady_clock::now() - start;
        if (canceller.joinable())
            canceller.join();
        EXPECT_EQ(status, c.status);
        EXPECT_EQ(blocks.load(), 6) << "the whole file went out before the wait";
        EXPECT_LT(took, std::chrono::seconds(c.cancelAfterMs >= 0 ? 5 : c.stallSeconds + 10));
    }
}

// A server that takes the upload and then reports nothing, or one that sends
// a block now and then: only the silence is given up on.
class TrickleServer : public lum::media::Server {
public:
    explicit TrickleServer(int blocks) : m_blocks(blocks) { }
    // From the next upload on, answers with `blocks` blocks (0: silent).
    void AnswerWith(int blocks) { m_blocks = blocks; }
    ~TrickleServer() override
    {
        if (m_thread.joinable())
            m_thread.join();
    }
    const lum::media::ServerRecord& Record() const override { return m_record; }
    uint64_t BrowseChildren(const std::string&, lum::media::BrowseCallback) override { return 0; }
    void CancelBrowse(uint64_t) override { }
    bool ReadObject(const std::string&, lum::media::Object*, int) override { return false; }
    uint64_t CreateContainer(const std::string&, const std::string&, const std::string&,
                             lum::media::OperationCallback) override
    {
        return 0;
    }
    uint64_t UploadFile(const std::string&, const std::string&, const std::string&, const std::string&,
                        const std::string&, lum::media::OperationCallback callback) override
    {
        if (m_thread.joinable())
            m_thread.join();
        m_cancelled = false;
        if (m_blocks > 0)
            m_thread = std::thread([this, callback] {
                for (int i = 0; i < m_blocks && !m_cancelled; ++i) {
                    std::this_thread::sleep_for(std::chrono::milliseconds(150));
                    callback(lum::media::kOpBlockSent, std::string());
                }
                if (!m_cancelled)
                    callback(lum::media::kOpDone, "new");
            });
        return 1;
    }
    uint64_t Destroy(const std::string&, lum::media::OperationCallback) override { return 0; }
    void Cancel(uint64_t) override { m_cancelled = true; }
    std::atomic<bool> m_cancelled { false };

private:
    std::atomic<int> m_blocks;
    lum::media::ServerRecord m_record;
    std::thread m_thread;
};

TEST(MediaNodes, AnUploadGivesUpOnAServerThatStopsAnsweringNotOnASlowOne)
{
    TempDir dir("online");
    const std::string photo = dir / "photo.jpg";
    ASSERT_TRUE(onlinetest::WriteJpeg(photo, 16, 16, 3000));
    struct Case {
        const char* what;
        int blocks; // 0: silent
        bool uploaded;
    } cases[] = { { "silent after the request", 0, false }, { "a block every 150 ms for 1.5 s", 10, true } };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto server = std::make_shared<TrickleServer>(c.blocks);
        MediaContainerNode node("folder", "srv", "7", server, nullptr);
        node.SetHandle("7");
        // Half a second of silence, far less than the whole trickle.
        node.SetUploadStallSlices(5);
        bool retry = false, gone = false;
        const auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(node.Upload(photo.c_str(), &retry, nullptr, nullptr, &gone), c.uploaded);
        EXPECT_EQ(gone, !c.uploaded) << "a server that stopped answering is told gone, never a success";
        EXPECT_EQ(server->m_cancelled.load(), !c.uploaded);
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
    }
}

// A server that stopped answering and came back (a restart that kept its
// identity, so the folder's node stayed): what it takes is reported taken,
// and not as a server gone, which would end a batch of copies after the
// first with a message that the server stopped answering.
TEST(MediaNodes, AServerThatAnswersAgainAfterGoingSilentIsNotToldGone)
{
    TempDir dir("online");
    const std::string photo = dir / "photo.jpg";
    ASSERT_TRUE(onlinetest::WriteJpeg(photo, 16, 16, 3000));
    auto server = std::make_shared<TrickleServer>(0);
    MediaContainerNode node("folder", "srv", "7", server, nullptr);
    node.SetHandle("7");
    node.SetUploadStallSlices(5);
    bool retry = false, gone = false;
    ASSERT_FALSE(node.Upload(photo.c_str(), &retry, nullptr, nullptr, &gone));
    ASSERT_TRUE(gone);
    server->AnswerWith(2);
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        gone = true;
        EXPECT_TRUE(node.Upload(photo.c_str(), &retry, nullptr, nullptr, &gone));
        EXPECT_FALSE(gone);
    }
}

// --- against real servers ----------------------------------------------------------

class LiveServer : public ::testing::Test {
protected:
    void SetUp() override
    {
        const std::string why = onlinetest::EnterPrivateNetwork();
        if (!why.empty())
            GTEST_SKIP() << "media servers need a network of the test's own: " << why;
        VespraManager::UseInterface("lo");
        manager = VespraManager::Instance();
        manager->AddNotifyWindow(inbox.Window());
    }
    void TearDown() override
    {
        if (manager) {
            manager->RemoveNotifyWindow(inbox.Window());
            VespraManager::DestroyInstance();
        }
        server.Stop();
    }
    // The server node named `name`, waiting for it to be announced.
    MediaServerNode* WaitForServer(const std::string& name, DWORD ms = 30000)
    {
        const DWORD start = GetTickCount();
        manager->GetServers(false);
        do {
            {
                const auto* servers = manager->GetServers(false);
                lum::MutexLock hold(manager->GetLock());
                for (auto& node : *servers) {
                    if (name == node->GetTitle())
                        return node.get();
                }
            }
            MSG msg;
            inbox.Next(WM_MEDIA_SERVERS_CHANGED, &msg, 200);
        } while (GetTickCount() - start < ms);
        return nullptr;
    }
    // Lists `node` as a window does: browse, then wait for the end.
    bool List(MediaContainerNode* node)
    {
        if (node->IsBrowsed())
            return true;
        node->Browse(nullptr);
        MSG msg;
        while (inbox.Next(WM_MEDIA_SEARCH_DONE, &msg, 20000)) {
            if (manager->GetCurrentNodeURI() == node->GetURI() || node->IsBrowsed())
                return msg.wParam == 1;
        }
        return false;
    }
    MediaContainerNode* Child(MediaContainerNode* node, const std::string& title)
    {
        std::vector<MediaContainerNode*> children;
        node->GetChildContainers(&children);
        for (MediaContainerNode* child : children) {
            if (title == child->GetTitle())
                return child;
        }
        return nullptr;
    }
    // Rygel named `name` on `port` over the folder `dir`/media, which holds one
    // photo (Existing.jpg). Empty when it runs; otherwise why not.
    std::string StartRygel(const TempDir& dir, const std::string& name, int port)
    {
        const std::string media = dir / "media";
        mkdir(media.c_str(), 0700);
        EXPECT_TRUE(onlinetest::WriteJpeg(media + "/Existing.jpg", 32, 32)) << "the photo could not be written";
        return server.Start("rygel", dir / "state", media, name, port);
    }
    // The folder that Rygel named `name` (started by StartRygel) shows of
    // `dir`/media: "media" under its "Files & Folders", each level listed.
    void FindRygelFolder(const TempDir& dir, const std::string& name, MediaContainerNode** folder)
    {
        // Rygel loads its plug-ins before it announces itself: on a busy
        // machine that takes well over half a minute.
        MediaServerNode* rygel = WaitForServer(name, 90000);
        ASSERT_NE(rygel, nullptr) << "Rygel did not appear (log: " << (dir / "state/rygel.log") << ")";
        ASSERT_TRUE(List(rygel));
        MediaContainerNode* files = Child(rygel, "Files & Folders");
        ASSERT_NE(files, nullptr);
        ASSERT_TRUE(List(files));
        *folder = Child(files, "media");
        ASSERT_NE(*folder, nullptr);
    }

    Inbox inbox;
    VespraManager* manager { nullptr };
    MediaServerProcess server;
};

// The time limit of the media layer's requests while a test runs.
class RequestLimit {
public:
    explicit RequestLimit(int seconds) { Set(seconds); }
    ~RequestLimit() { Set(lum::media::kRequestSeconds); }
    void Set(int seconds) { lum::media::SetRequestSeconds(seconds); }
};

template <class Done> bool WaitUntil(Done done, int ms = 5000, const char* file = __builtin_FILE(),
                                     int line = __builtin_LINE())
{
    return lum::test::WaitFor(done, ms, "the media server", file, line);
}

// A server that announced itself, then took every request and answered none
// (its machine hung): each request gives up by its own time limit, telling
// the server gone, and a cancelled one lets go of its connection at once.
TEST_F(LiveServer, AServerThatTakesRequestsAndNeverAnswersIsToldGone)
{
    RequestLimit limit(1);
    const std::string udn = "uuid:5e1e47a0-0000-4000-8000-00000000c0de";
    SilentListener silent(MediaServerDescription("SilentNAS", udn));
    ASSERT_GT(silent.Port(), 0);
    Announcer announcer("http://127.0.0.1:" + std::to_string(silent.Port()) + "/description.xml", udn);
    MediaServerNode* nas = WaitForServer("SilentNAS");
    ASSERT_NE(nas, nullptr) << "the server was not found";
    using Clock = std::chrono::steady_clock;

    auto start = Clock::now();
    nas->Browse(nullptr);
    EXPECT_EQ(inbox.NextParam(WM_MEDIA_SEARCH_STATE, 10000), 1) << "connected";
    MSG msg {};
    ASSERT_TRUE(inbox.Next(WM_MEDIA_SEARCH_DONE, &msg, 10000)) << "the listing never ended";
    EXPECT_EQ(msg.wParam, 0u);
    EXPECT_LT(Clock::now() - start, std::chrono::seconds(6));
    EXPECT_FALSE(nas->IsBrowsed());
    MediaDevice device = nas->GetDevice();
    ASSERT_NE(device, nullptr);

    // Told gone well before the ten seconds its caller would wait.
    start = Clock::now();
    bool retry = true;
    EXPECT_FALSE(nas->CreateContainer("New", &retry));
    EXPECT_FALSE(retry);
    EXPECT_TRUE(nas->IsGone());
    EXPECT_LT(Clock::now() - start, std::chrono::seconds(6));
    start = Clock::now();
    lum::media::Object object;
    EXPECT_FALSE(device->ReadObject("0", &object, 20000));
    EXPECT_LT(Clock::now() - start, std::chrono::seconds(6));
    EXPECT_TRUE(WaitUntil([&] { return silent.HeldConnections() == 0; }))
        << "requests given up on let go of their connections";
    EXPECT_GE(silent.Requests(), 3);

    // With a limit far off, cancelling is what ends the request.
    limit.Set(600);
    std::atomic<int> reports { 0 };
    const uint64_t ticket = device->Destroy("1", [&](int, const std::string&) { ++reports; });
    ASSERT_NE(ticket, 0u);
    ASSERT_TRUE(WaitUntil([&] { return silent.HeldConnections() == 1; }));
    device->Cancel(ticket);
    EXPECT_TRUE(WaitUntil([&] { return silent.HeldConnections() == 0; }, 3000)) << "the cancelled request kept its connection";
    EXPECT_EQ(reports.load(), 0);

    // The creation of an upload's item waits as long as its transfer may
    // stall, not the requests' limit.
    limit.Set(1);
    TempDir dir("online");
    const std::string photo = dir / "photo.jpg";
    ASSERT_TRUE(onlinetest::WriteJpeg(photo, 16, 16));
    const uint64_t upload = device->UploadFile("0", "photo.jpg", "object.item.imageItem.photo", photo, "image/jpeg",
                                               [&](int, const std::string&) { ++reports; });
    ASSERT_NE(upload, 0u);
    ASSERT_TRUE(WaitUntil([&] { return silent.HeldConnections() == 1; }));
    std::this_thread::sleep_for(std::chrono::milliseconds(2500));
    EXPECT_EQ(reports.load(), 0) << "the upload was given up by the requests' limit";
    device->Cancel(upload);
    EXPECT_TRUE(WaitUntil([&] { return silent.HeldConnections() == 0; }, 3000));
    EXPECT_EQ(reports.load(), 0);
}

// A server that answers a listing with an envelope that never ends: the
// program reads the answer up to its cap and lets go of the server there,
// long before the request's time limit, and the listing ends as failed.
TEST_F(LiveServer, AnAnswerWithoutEndIsCutAtItsCap)
{
    RequestLimit limit(10);
    std::atomic<int64_t> sent { 0 };
    std::atomic<bool> letGo { false };
    // The stand-in gives up itself after this much: before the cap existed,
    // the program took all it was sent until the time limit.
    constexpr int64_t kMostSent = int64_t(256) << 20;
    onlinetest::StandInServer endless("EndlessNAS", [&](const onlinetest::StandInServer::Request& request) {
        if (request.method != "POST")
            return;
        std::string items;
        while (items.size() < 64 * 1024)
            items += "&lt;item id=&quot;1&quot; parentID=&quot;0&quot; restricted=&quot;1&quot;&gt;&lt;dc:title&gt;"
                     "IMG&lt;/dc:title&gt;&lt;upnp:class&gt;object.item.imageItem.photo&lt;/upnp:class&gt;&lt;/item&gt;";
        std::string start = "HTTP/1.1 200 OK\r\nContent-Type: text/xml; charset=\"utf-8\"\r\nConnection: close\r\n\r\n"
                            "<?xml version=\"1.0\"?><s:Envelope xmlns:s=\"http://schemas.xmlsoap.org/soap/envelope/\">"
                            "<s:Body><u:BrowseResponse xmlns:u=\"urn:schemas-upnp-org:service:ContentDirectory:1\">"
                            "<Result>&lt;DIDL-Lite xmlns=&quot;urn:schemas-upnp-org:metadata-1-0/DIDL-Lite/&quot;&gt;";
        if (!onlinetest::SendAll(request.fd, start))
            return;
        while (!request.stopping->load() && sent.load() < kMostSent) {
            if (!onlinetest::SendAll(request.fd, items)) {
                letGo = true;
                return;
            }
            sent += static_cast<int64_t>(items.size());
        }
    });
    ASSERT_GT(endless.Port(), 0);
    MediaServerNode* nas = WaitForServer("EndlessNAS");
    ASSERT_NE(nas, nullptr) << "the stand-in was not found";

    const auto start = std::chrono::steady_clock::now();
    nas->Browse(nullptr);
    MSG msg {};
    ASSERT_TRUE(inbox.Next(WM_MEDIA_SEARCH_DONE, &msg, 20000)) << "the listing never ended";
    const auto took = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(msg.wParam, 0u) << "an answer cut short lists nothing";
    EXPECT_FALSE(nas->IsBrowsed());
    EXPECT_LT(took, std::chrono::seconds(8)) << "ended by the time limit, not by the cap";
    EXPECT_TRUE(WaitUntil([&] { return letGo.load(); })) << "the program kept reading";
    // The cap, and what the connection's buffers held beyond it.
    EXPECT_LT(sent.load(), lum::media::kMaxAnswerBytes + (int64_t(32) << 20)) << "sent " << sent.load();
}

// Devices whose description never ends, or drips in without end: each is
// read up to the description's cap, or until the requests' time limit, and
// let go of there; neither is listed, and a server beside them still is.
// (The description was once left to the UPnP library, which read an endless
// one for as long as it came: gigabytes.)
TEST_F(LiveServer, ADescriptionWithoutEndIsCutAndOneThatDripsIsGivenUp)
{
    RequestLimit limit(2);
    struct Served {
        std::atomic<int64_t> sent { 0 };
        std::atomic<bool> letGo { false };
    };
    // The stand-ins give up themselves after this much.
    constexpr int64_t kMostSent = int64_t(256) << 20;
    auto describe = [](Served& served, bool drip) {
        return [&served, drip](const onlinetest::StandInServer::Request& request) {
            if (request.method != "GET" || request.path != "/description.xml")
                return;
            const std::string head = "HTTP/1.1 200 OK\r\nContent-Type: text/xml\r\nConnection: close\r\n\r\n"
                                     "<?xml version=\"1.0\"?><root xmlns=\"urn:schemas-upnp-org:device-1-0\"><device>";
            std::string chunk = "<friendlyName>x</friendlyName>";
            while (!drip && chunk.size() < 64 * 1024)
                chunk += chunk;
            if (!onlinetest::SendAll(request.fd, head)) {
                served.letGo = true;
                return;
            }
            while (!request.stopping->load() && served.sent.load() < kMostSent) {
                if (!onlinetest::SendAll(request.fd, chunk)) {
                    served.letGo = true;
                    return;
                }
                served.sent += static_cast<int64_t>(chunk.size());
                if (drip)
                    std::this_thread::sleep_for(std::chrono::milliseconds(100));
            }
        };
    };
    Served endless, dripping;
    onlinetest::StandInServer endlessServer("EndlessDescription", describe(endless, false), false);
    onlinetest::StandInServer drippingServer("DrippingDescription", describe(dripping, true), false);
    onlinetest::StandInServer good("GoodNAS", [](const onlinetest::StandInServer::Request&) {});
    ASSERT_GT(endlessServer.Port(), 0);
    ASSERT_NE(WaitForServer("GoodNAS"), nullptr) << "the search goes on beside them";
    EXPECT_TRUE(WaitUntil([&] { return endless.letGo.load(); }, 15000))
        << "the endless description was read on: " << endless.sent.load() << " bytes";
    EXPECT_LT(endless.sent.load(), int64_t(32) << 20) << "the cap, and what the connection's buffers held beyond it";
    EXPECT_TRUE(WaitUntil([&] { return dripping.letGo.load(); }, 15000)) << "the dripping description was waited on";
    EXPECT_EQ(WaitForServer("EndlessDescription", 200), nullptr);
    EXPECT_EQ(WaitForServer("DrippingDescription", 200), nullptr);
}

// A server's items named alike ("Beach" twice, "." and "", which both become
// ".jpg"), named at length (300 bytes), or with a control character, raw or
// as a reference, which XML allows nowhere: every item is listed, each
// downloads into a file of its own, and the user hears once that names were
// altered. (One control character made the whole answer unreadable and the
// folder empty; items of one name shared one cached file, so that one showed
// the other's photo.)
TEST_F(LiveServer, ItemsOfOneNameOfNoNameOfLongNamesAndOfControlCharactersEachGetTheirOwnPhoto)
{
    struct Item {
        const char* id;
        std::string title; // as written into the DIDL text
    };
    const std::vector<Item> items = {
        { "1", "Beach" }, { "2", "Beach" }, { "3", "." }, { "4", "" },
        { "5", std::string(300, 'L') }, { "6", "Raw\x01Control" }, { "7", "Referred&#1;Control" },
    };
    TempDir photos("odd-titles");
    for (const Item& item : items)
        ASSERT_TRUE(onlinetest::WriteJpeg(photos / (std::string(item.id) + ".jpg"), 16 + 8 * std::atoi(item.id), 16));
    std::atomic<int> port { 0 };
    onlinetest::StandInServer server("OddTitlesNAS", [&](const onlinetest::StandInServer::Request& request) {
        if (request.method == "POST") {
            std::string objects;
            for (const Item& item : items)
                objects += std::string("<item id=\"") + item.id + "\" parentID=\"0\" restricted=\"1\"><dc:title>"
                    + item.title + "</dc:title><upnp:class>object.item.imageItem.photo</upnp:class>"
                    + "<res protocolInfo=\"http-get:*:image/jpeg:*\">http://127.0.0.1:" + std::to_string(port.load())
                    + "/" + item.id + ".jpg</res></item>";
            const std::string count = std::to_string(items.size());
            onlinetest::SendAll(request.fd, onlinetest::SoapResponse("Browse", { { "Result", onlinetest::Didl(objects) },
                                                                                { "NumberReturned", count },
                                                                                { "TotalMatches", count },
                                                                                { "UpdateID", "1" } }));
            return;
        }
        const std::string id = request.path.substr(1, request.path.find('.') - 1);
        std::ifstream in(photos / (id + ".jpg"), std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        onlinetest::SendAll(request.fd, "HTTP/1.1 200 OK\r\nContent-Type: image/jpeg\r\nContent-Length: "
                                            + std::to_string(bytes.size()) + "\r\nConnection: close\r\n\r\n" + bytes);
    });
    ASSERT_GT(server.Port(), 0);
    port = server.Port();
    MediaServerNode* nas = WaitForServer("OddTitlesNAS");
    ASSERT_NE(nas, nullptr) << "the stand-in was not found";
    ASSERT_TRUE(List(nas)) << "the listing failed";
    EXPECT_GE(inbox.NextParam(WM_MEDIA_NAMES_ALTERED, 5000), 0) << "the user hears that names were altered";

    std::vector<MediaItemNode*> listed;
    ASSERT_TRUE(nas->GetItems(&listed));
    ASSERT_EQ(listed.size(), items.size()) << "every item is listed";
    std::set<std::string> paths;
    for (size_t i = 0; i < listed.size(); ++i) {
        SCOPED_TRACE(items[i].id);
        MediaItemNode* item = listed[i];
        paths.insert(item->GetCachePath());
        ASSERT_TRUE(manager->DownloadToFile(item->GetResourceURL(), item->GetCachePath(), item->GetDownloadChunkSize(),
                                            item->GetServerName()))
            << item->GetCachePath();
    }
    EXPECT_EQ(paths.size(), items.size()) << "each item has a file of its own";
    // Each file holds its own item's photo, also after all were downloaded.
    for (size_t i = 0; i < listed.size(); ++i) {
        SCOPED_TRACE(items[i].id);
        TImage picture;
        ASSERT_GE(picture.Open(listed[i]->GetCachePath(), DUZO_OPEN_PATH, -1, 0), 0);
        LONG width = 0, height = 0;
        picture.GetDimension(width, height);
        EXPECT_EQ(width, 16 + 8 * std::atoi(items[i].id));
    }
    EXPECT_NE(std::string(listed[5]->GetTitle()).find("\xEF\xBF\xBD"), std::string::npos)
        << "the control character shows as the replacement character";
    EXPECT_TRUE(listed[4]->IsNameShortened());
}

// A photo named on the server's machine but at another port is another
// program's: it is not fetched, and when nothing listens there, the server
// is not taken for one that stopped answering.
TEST_F(LiveServer, APhotoAtAnotherPortOfTheServersMachineIsNotFetched)
{
    std::atomic<int> asked { 0 };
    onlinetest::StandInServer server("PortNAS", [](const onlinetest::StandInServer::Request&) {});
    onlinetest::StandInServer other("OtherProgram", [&](const onlinetest::StandInServer::Request& request) {
        ++asked;
        onlinetest::SendAll(request.fd, "HTTP/1.1 200 OK\r\nContent-Length: 5\r\nConnection: close\r\n\r\nhello");
    });
    ASSERT_GT(other.Port(), 0);
    MediaServerNode* nas = WaitForServer("PortNAS");
    ASSERT_NE(nas, nullptr);
    // A port nothing listens on.
    const int closed = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    ASSERT_EQ(bind(closed, reinterpret_cast<sockaddr*>(&address), length), 0);
    ASSERT_EQ(getsockname(closed, reinterpret_cast<sockaddr*>(&address), &length), 0);
    close(closed);
    TempDir dir("other-port");
    const std::string udn = server.Udn();
    for (const std::string& url : { other.Url("/photo.jpg"),
                                    "http://127.0.0.1:" + std::to_string(ntohs(address.sin_port)) + "/photo.jpg" }) {
        SCOPED_TRACE(url);
        EXPECT_EQ(manager->Download(url.c_str(), (dir / "photo.jpg").c_str(), 0, udn.c_str(), nullptr),
                  lum::media::kOpFailed);
        EXPECT_FALSE(std::filesystem::exists(dir / "photo.jpg"));
    }
    EXPECT_EQ(asked.load(), 0) << "the other program was asked";
    EXPECT_LT(inbox.NextParam(WM_MEDIA_SERVER_SILENT, 500), 0) << "the server was taken for silent";
}

// The render worker makes the thumbnails of local photos and of media-server
// photos once their files are here: a server photo that trickles in at a few
// bytes a second holds up no local photo's thumbnail.
TEST_F(LiveServer, APhotoThatTricklesInHoldsUpNoLocalThumbnail)
{
    std::atomic<bool> trickling { false };
    onlinetest::StandInServer slow("TrickleNAS", [&](const onlinetest::StandInServer::Request& request) {
        if (request.path != "/trickle.jpg" ||
            !onlinetest::SendAll(request.fd, "HTTP/1.1 200 OK\r\nContent-Type: image/jpeg\r\nContent-Length: 100000\r\n\r\n"))
            return;
        trickling = true;
        while (!request.stopping->load() && onlinetest::SendAll(request.fd, "x"))
            std::this_thread::sleep_for(std::chrono::milliseconds(500));
        trickling = false;
    });
    ASSERT_GT(slow.Port(), 0);
    ASSERT_NE(WaitForServer("TrickleNAS"), nullptr) << "the stand-in was not found";
    // Downloads start from the render worker: one made before this test's
    // network would reach no server in it.
    DestroyDataCacheManager();
    DataCacheManager* renderer = GetDataCacheManager();
    TempDir dir("trickle");
    const std::string udn = slow.Udn();
    auto* remote = new WrapCoreForMediaServerPhoto(("QV://" + udn + "\\1").c_str(), (dir / "remote.jpg").c_str(),
                                                   inbox.Window(), renderer, slow.Url("/trickle.jpg").c_str(), 0,
                                                   udn.c_str());
    const int remoteId = renderer->AddItem(remote);
    const WrapCoreRef keepRemote(remote); // as the list that shows it keeps it
    renderer->QueueThumbnail(remoteId);
    ASSERT_TRUE(WaitUntil([&] { return trickling.load(); }, 10000)) << "the download did not start";

    const std::string photo = dir / "local.jpg";
    ASSERT_TRUE(onlinetest::WriteJpeg(photo, 64, 48));
    auto* local = new WrapCoreForImage(photo.c_str(), inbox.Window(), renderer, FALSE);
    const int localId = renderer->AddItem(local);
    const WrapCoreRef keepLocal(local);
    renderer->QueueThumbnail(localId);
    bool made = false;
    MSG msg {};
    while (!made && inbox.Next(WM_THUMBNAIL_READY, &msg, 10000))
        made = static_cast<int>(msg.wParam) == localId;
    EXPECT_TRUE(made) << "the local thumbnail waited for the server";
    EXPECT_TRUE(local->HasThumbnail());
    EXPECT_TRUE(trickling.load()) << "the server photo still trickles in meanwhile";
    EXPECT_FALSE(remote->HasThumbnail());
}

// A photo shown again while its download runs (its folder left and entered
// again makes a new item of the same file; the viewer shows it too) is
// fetched once: the download queued after the first takes its copy.
TEST_F(LiveServer, APhotoShownAgainWhileItDownloadsIsFetchedOnce)
{
    TempDir dir("fetch-once");
    const std::string picture = dir / "source.jpg";
    ASSERT_TRUE(onlinetest::WriteJpeg(picture, 64, 48));
    const std::string bytes = TempDir::Read(picture);
    std::atomic<int> fetched { 0 };
    onlinetest::StandInServer server("OnceNAS", [&](const onlinetest::StandInServer::Request& request) {
        if (request.path != "/photo.jpg")
            return;
        ++fetched;
        // Slow enough for the second item to be asked for meanwhile.
        std::this_thread::sleep_for(std::chrono::milliseconds(600));
        onlinetest::SendAll(request.fd, "HTTP/1.1 200 OK\r\nContent-Type: image/jpeg\r\nContent-Length: " +
                                            std::to_string(bytes.size()) + "\r\nConnection: close\r\n\r\n" + bytes);
    });
    ASSERT_GT(server.Port(), 0);
    ASSERT_NE(WaitForServer("OnceNAS"), nullptr) << "the stand-in was not found";
    DestroyDataCacheManager(); // its worker starts the downloads inside this test's network
    DataCacheManager* renderer = GetDataCacheManager();
    const std::string udn = server.Udn();
    const std::string cached = dir / "photo.jpg";
    std::vector<WrapCoreRef> kept;
    std::set<int> waiting;
    for (int shown = 0; shown < 2; ++shown) {
        auto* item = new WrapCoreForMediaServerPhoto(("QV://" + udn + "\\1").c_str(), cached.c_str(), inbox.Window(),
                                                     renderer, server.Url("/photo.jpg").c_str(), 0, udn.c_str());
        const int id = renderer->AddItem(item);
        kept.emplace_back(item); // as the lists that show it keep it
        waiting.insert(id);
        renderer->QueueThumbnail(id);
        if (shown == 0) {
            ASSERT_TRUE(WaitUntil([&] { return fetched.load() == 1; }, 10000)) << "the download did not start";
        }
    }
    MSG msg {};
    while (!waiting.empty() && inbox.Next(WM_THUMBNAIL_READY, &msg, 15000))
        waiting.erase(static_cast<int>(msg.wParam));
    EXPECT_TRUE(waiting.empty()) << "a thumbnail was not made";
    EXPECT_EQ(fetched.load(), 1) << "the photo was fetched again";
    EXPECT_EQ(TempDir::Read(cached), bytes);
}

// A download that finds the local disk full (here: no file may grow past a
// few bytes) keeps nothing and says so, to the caller and to the windows:
// the thumbnails stayed blank without a word of why.
TEST_F(LiveServer, ADownloadOntoAFullDiskKeepsNothingAndIsTold)
{
    TempDir dir("disk-full");
    const std::string picture = dir / "source.jpg";
    ASSERT_TRUE(onlinetest::WriteJpeg(picture, 64, 48));
    const std::string bytes = TempDir::Read(picture);
    onlinetest::StandInServer server("FullNAS", [&](const onlinetest::StandInServer::Request& request) {
        onlinetest::SendAll(request.fd, "HTTP/1.1 200 OK\r\nContent-Type: image/jpeg\r\nContent-Length: " +
                                            std::to_string(bytes.size()) + "\r\nConnection: close\r\n\r\n" + bytes);
    });
    ASSERT_GT(server.Port(), 0);
    ASSERT_NE(WaitForServer("FullNAS"), nullptr) << "the stand-in was not found";
    const std::string target = dir / "photo.jpg";
    int status;
    {
        // The process's files may not grow past 64 bytes while it downloads
        // (the disk is full for it); the signal that would end it is ignored.
        struct sigaction ignore {}, saved {};
        ignore.sa_handler = SIG_IGN;
        sigaction(SIGXFSZ, &ignore, &saved);
        rlimit limit {}, before {};
        getrlimit(RLIMIT_FSIZE, &before);
        limit = before;
        limit.rlim_cur = 64;
        setrlimit(RLIMIT_FSIZE, &limit);
        status = manager->Download(server.Url("/photo.jpg").c_str(), target.c_str(), 0, server.Udn().c_str(), nullptr);
        setrlimit(RLIMIT_FSIZE, &before);
        sigaction(SIGXFSZ, &saved, nullptr);
    }
    EXPECT_EQ(status, lum::media::kOpNoRoom);
    EXPECT_TRUE(inbox.Next(WM_MEDIA_DISK_FULL, nullptr, 5000)) << "the windows were not told";
    std::vector<std::string> left;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
        left.push_back(entry.path().filename().string());
    EXPECT_EQ(left, std::vector<std::string>({ "source.jpg" })) << "a part of the photo stayed";
    // With room again, the same download brings the photo.
    EXPECT_EQ(manager->Download(server.Url("/photo.jpg").c_str(), target.c_str(), 0, server.Udn().c_str(), nullptr),
              lum::media::kOpDone);
    EXPECT_EQ(TempDir::Read(target), bytes);
}

// A download that fails keeps nothing: no file under the photo's name (which
// would pass for the downloaded photo from then on) and no temporary file.
TEST_F(LiveServer, AFailedDownloadLeavesNothingInTheCache)
{
    onlinetest::StandInServer server("RedirectNAS", [&](const onlinetest::StandInServer::Request& request) {
        std::string answer;
        if (request.path == "/redirect.jpg")
            answer = "HTTP/1.1 302 Found\r\nLocation: /elsewhere.jpg\r\nContent-Length: 0\r\n\r\n";
        else if (request.path == "/empty.jpg")
            answer = "HTTP/1.1 200 OK\r\nContent-Type: image/jpeg\r\nContent-Length: 0\r\n\r\n";
        else
            answer = "HTTP/1.1 404 Not Found\r\nContent-Type: text/html\r\nContent-Length: 17\r\n\r\n<p>not here</p>\r\n";
        onlinetest::SendAll(request.fd, answer);
    });
    ASSERT_GT(server.Port(), 0);
    ASSERT_NE(WaitForServer("RedirectNAS"), nullptr) << "the stand-in was not found";
    DestroyDataCacheManager(); // its worker starts the downloads inside this test's network
    DataCacheManager* renderer = GetDataCacheManager();
    const std::string udn = server.Udn();
    for (const char* path : { "/redirect.jpg", "/empty.jpg", "/missing.jpg" }) {
        SCOPED_TRACE(path);
        TempDir dir("failed-download");
        auto* item = new WrapCoreForMediaServerPhoto(("QV://" + udn + "\\1").c_str(), (dir / "photo.jpg").c_str(),
                                                     inbox.Window(), renderer, server.Url(path).c_str(), 0, udn.c_str());
        const int id = renderer->AddItem(item);
        const WrapCoreRef keep(item);
        renderer->QueueThumbnail(id);
        bool failed = false;
        MSG msg {};
        while (!failed && inbox.Next(WM_THUMBNAIL_FAILED, &msg, 10000))
            failed = static_cast<int>(msg.wParam) == id;
        EXPECT_TRUE(failed) << "the thumbnail was not told failed";
        EXPECT_FALSE(item->IsReady());
        std::vector<std::string> left;
        for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
            left.push_back(entry.path().filename().string());
        EXPECT_EQ(left, std::vector<std::string>()) << "kept in the cache folder";
    }
}

TEST_F(LiveServer, MinidlnaListsItsPhotosWhichDownloadIntoTheCacheAndItsLeavingIsTold)
{
    TempDir dir("minidlna");
    const std::string media = dir / "media";
    mkdir(media.c_str(), 0700);
    ASSERT_TRUE(onlinetest::WriteJpeg(media + "/IMG_0001.jpg", 64, 48));
    ASSERT_TRUE(onlinetest::WriteJpeg(media + "/IMG_0002.jpg", 48, 64));
    const std::string why = server.Start("minidlna", dir / "state", media, "TestNAS", 8201);
    if (!why.empty())
        GTEST_SKIP() << why;
    MediaServerNode* nas = WaitForServer("TestNAS");
    ASSERT_NE(nas, nullptr) << "minidlna did not appear";
    ASSERT_TRUE(List(nas));
    MediaContainerNode* pictures = Child(nas, "Pictures");
    ASSERT_NE(pictures, nullptr);
    ASSERT_TRUE(List(pictures));
    MediaContainerNode* all = Child(pictures, "All Pictures");
    ASSERT_NE(all, nullptr);
    ASSERT_TRUE(List(all));
    std::vector<MediaItemNode*> items;
    ASSERT_TRUE(all->GetItems(&items));
    ASSERT_EQ(items.size(), 2u);
    EXPECT_STREQ(items[0]->GetTitle(), "IMG_0001.jpg");
    EXPECT_EQ(manager->FindNode(all->GetURI()), all);
    // Browsing a listed node again asks the server nothing.
    EXPECT_TRUE(all->Browse(nullptr));

    // Through the browser's finder: the container's photos become items
    // whose thumbnails the render worker makes from the downloaded files.
    RegisterRemoteFinders();
    std::unique_ptr<WrapCoreFinder> finder(WrapCoreFinderFactoryEx().Create(all->GetURI()));
    ASSERT_NE(finder, nullptr);
    EXPECT_EQ(finder->GetFinderType(), FinderType::MediaServer);
    EXPECT_STREQ(finder->GetDisplayName(), "All Pictures");
    DataCacheManager* renderer = GetDataCacheManager();
    ASSERT_EQ(finder->StartToFind(inbox.Window(), renderer), 1);
    EXPECT_EQ(inbox.NextParam(WM_ITEMS_FOUND), 1);
    WrapCoreList found;
    ASSERT_TRUE(finder->TakeFound(&found));
    ASSERT_EQ(found.Count(), 2);
    EXPECT_STREQ(found.At(0)->GetName(), "IMG_0001.jpg");
    for (int i = 0; i < found.Count(); ++i)
        renderer->QueueThumbnail(found.At(i)->GetId());
    for (int i = 0; i < 400 && !(found.At(0)->HasThumbnail() && found.At(1)->HasThumbnail()); ++i)
        inbox.Next(WM_THUMBNAIL_READY, nullptr, 50);
    for (int i = 0; i < found.Count(); ++i) {
        EXPECT_TRUE(found.At(i)->HasThumbnail());
        EXPECT_TRUE(found.At(i)->IsReady());
        std::unique_ptr<TImage> full(found.At(i)->GetFullImage());
        ASSERT_NE(full, nullptr);
        EXPECT_EQ(full->GetWidth(), i == 0 ? 64 : 48);
    }
    found.Clear();
    finder.reset();

    const std::string cache = items[0]->GetCachePath();
    ASSERT_TRUE(manager->DownloadToFile(items[0]->GetResourceURL(), cache.c_str(),
                                        items[0]->GetDownloadChunkSize(), items[0]->GetServerName()));
    struct stat info {};
    ASSERT_EQ(stat(cache.c_str(), &info), 0);
    struct stat original {};
    stat((media + "/IMG_0001.jpg").c_str(), &original);
    EXPECT_EQ(info.st_size, original.st_size);
    // A resource named on another host is not fetched.
    const std::string elsewhere = std::string(items[1]->GetCachePath()) + ".other";
    EXPECT_FALSE(manager->DownloadToFile("http://127.0.0.2:8201/MediaItems/1.jpg", elsewhere.c_str(), 0,
                                         items[1]->GetServerName()));
    EXPECT_NE(stat(elsewhere.c_str(), &info), 0);

    const std::string uri = nas->GetURI();
    server.Stop();
    MSG msg;
    bool removed = false;
    while (!removed && inbox.Next(WM_MEDIA_SERVERS_CHANGED, &msg, 20000))
        removed = msg.lParam == 0;
    ASSERT_TRUE(removed);
    EXPECT_EQ(manager->GetNotifiedURI(), uri);
    EXPECT_EQ(manager->FindServer(uri.c_str()), nullptr);
}

TEST_F(LiveServer, RygelTakesUploadsWithBlockProgressAndDeletesOne)
{
    TempDir dir("rygel");
    const std::string why = StartRygel(dir, "TestRygel", 8301);
    if (!why.empty())
        GTEST_SKIP() << why;
    MediaContainerNode* folder = nullptr;
    ASSERT_NO_FATAL_FAILURE(FindRygelFolder(dir, "TestRygel", &folder));
    EXPECT_TRUE(folder->IsWritable());

    std::vector<std::string> uploads;
    for (const char* name : { "Beach.jpg", "Hut.jpg" }) {
        uploads.push_back(dir / name);
        ASSERT_TRUE(onlinetest::WriteJpeg(uploads.back(), 16, 16, 2048));
    }
    for (const std::string& path : uploads) {
        SCOPED_TRACE(path);
        std::vector<int> percents;
        lum::Mutex lock;
        struct Sink {
            std::vector<int>* percents;
            lum::Mutex* lock;
        } sink { &percents, &lock };
        bool retry = true, gone = true;
        EXPECT_TRUE(folder->Upload(
            path.c_str(), &retry,
            [](void* context, int percent) {
                auto* s = static_cast<Sink*>(context);
                lum::MutexLock hold(*s->lock);
                s->percents->push_back(percent);
            },
            &sink, &gone));
        EXPECT_FALSE(retry);
        EXPECT_FALSE(gone);
        EXPECT_EQ(percents, std::vector<int>({ 25, 50, 75, 100, 100 }));
    }
    ASSERT_TRUE(folder->Refresh());
    folder->ResetAfterChange();
    // The server takes a moment to file what it received.
    std::vector<std::string> titles;
    for (int attempt = 0; attempt < 20; ++attempt) {
        ASSERT_TRUE(List(folder));
        std::vector<MediaItemNode*> items;
        folder->GetItems(&items);
        titles.clear();
        for (MediaItemNode* item : items)
            titles.push_back(item->GetTitle());
        if (titles.size() >= 3)
            break;
        folder->ResetAfterChange();
        Sleep(250);
    }
    std::sort(titles.begin(), titles.end());
    EXPECT_EQ(titles, std::vector<std::string>({ "Beach.jpg", "Existing.jpg", "Hut.jpg" }));

    // Its copy is downloaded into the cache, as its thumbnail does. A photo
    // just uploaded can be listed before the server serves it (on a busy
    // machine): the folder is listed and the download tried again a while.
    std::vector<MediaItemNode*> items;
    std::vector<MediaItemNode*>::iterator hut;
    bool downloaded = false;
    for (int attempt = 0; attempt < 40 && !downloaded; ++attempt) {
        if (attempt > 0) {
            Sleep(250);
            folder->ResetAfterChange();
            ASSERT_TRUE(List(folder));
        }
        ASSERT_TRUE(folder->GetItems(&items));
        hut = std::find_if(items.begin(), items.end(),
                           [](MediaItemNode* item) { return std::string(item->GetTitle()) == "Hut.jpg"; });
        ASSERT_NE(hut, items.end());
        downloaded = manager->DownloadToFile((*hut)->GetResourceURL(), (*hut)->GetCachePath(), 0,
                                             (*hut)->GetServerName());
    }
    ASSERT_TRUE(downloaded) << "the uploaded photo was never served";
    const std::string hutId = (*hut)->GetObjectId();
    EXPECT_EQ((*hut)->GetContent(), hutId) << "a listed photo's object on the server, which a delete targets";
    const std::string copy = (*hut)->GetCachePath();
    bool retry = true, gone = true;
    EXPECT_TRUE(folder->DeleteItem(hutId.c_str(), &retry, &gone));
    EXPECT_FALSE(gone);
    struct stat info {};
    EXPECT_NE(stat(copy.c_str(), &info), 0) << "the deleted photo's copy stayed in the cache";
    EXPECT_NE(stat(copy.substr(0, copy.rfind('/')).c_str(), &info), 0);
    folder->ResetAfterChange();
    ASSERT_TRUE(List(folder));
    folder->GetItems(&items);
    for (MediaItemNode* item : items)
        EXPECT_STRNE(item->GetTitle(), "Hut.jpg");
    EXPECT_EQ(items.size(), 2u);
}

// A new folder on Rygel: its writable folders create plain containers only,
// refusing the album classes (UPnP error 712), so the folder is asked for
// with each class in turn until one is taken. (Asked for as an album alone,
// no folder could ever be made there.) The folder is listed and takes a
// photo; emptied again, it is removed from the server, its files with it.
TEST_F(LiveServer, RygelMakesANewFolderOfAClassItTakesAndRemovesIt)
{
    TempDir dir("rygel-folder");
    const std::string why = StartRygel(dir, "FolderRygel", 8311);
    if (!why.empty())
        GTEST_SKIP() << why;
    MediaContainerNode* folder = nullptr;
    ASSERT_NO_FATAL_FAILURE(FindRygelFolder(dir, "FolderRygel", &folder));
    ASSERT_TRUE(List(folder));

    bool retry = true;
    ASSERT_TRUE(folder->CreateContainer("Trip 2026", &retry)) << "log: " << (dir / "state/rygel.log");
    EXPECT_FALSE(retry);
    // Made, the folder is listed anew.
    EXPECT_FALSE(folder->IsBrowsed());
    ASSERT_TRUE(List(folder));
    EXPECT_TRUE(folder->HasChildNamed("Trip 2026"));
    MediaContainerNode* trip = Child(folder, "Trip 2026");
    ASSERT_NE(trip, nullptr);
    EXPECT_TRUE(trip->IsWritable());
    EXPECT_EQ(manager->FindNode(trip->GetURI()), trip);
    lum::media::Object made;
    ASSERT_TRUE(trip->GetDevice()->ReadObject(trip->GetObjectId(), &made, 5000));
    EXPECT_TRUE(made.container);
    EXPECT_EQ(made.upnpClass.rfind("object.container", 0), 0u) << made.upnpClass;

    // A photo goes into it as into any folder of the server.
    const std::string photo = dir / "Lake.jpg";
    ASSERT_TRUE(onlinetest::WriteJpeg(photo, 16, 16, 2048));
    bool gone = true, refused = true;
    EXPECT_TRUE(trip->Upload(photo.c_str(), &retry, nullptr, nullptr, &gone, &refused));
    EXPECT_FALSE(gone);
    EXPECT_FALSE(refused);
    std::vector<MediaItemNode*> items;
    for (int attempt = 0; attempt < 20 && items.empty(); ++attempt) {
        trip->ResetAfterChange();
        ASSERT_TRUE(List(trip));
        trip->GetItems(&items);
        if (items.empty())
            Sleep(250);
    }
    ASSERT_EQ(items.size(), 1u);
    EXPECT_STREQ(items[0]->GetTitle(), "Lake.jpg");
    const std::string lakeId = items[0]->GetObjectId();
    ASSERT_TRUE(trip->DeleteItem(lakeId.c_str(), &retry, &gone));
    EXPECT_FALSE(trip->GetItems(nullptr)) << "the only photo deleted, no list is left";

    const std::string tripId = trip->GetObjectId();
    ASSERT_TRUE(folder->RemoveChild(trip, &retry));
    EXPECT_FALSE(folder->HasChildNamed("Trip 2026"));
    EXPECT_EQ(manager->GetCurrentNodeURI(), "");
    lum::media::Object left;
    EXPECT_FALSE(folder->GetDevice()->ReadObject(tripId, &left, 5000)) << "the server still has the folder";
    // Nothing of it is left in the shared folder but the photo that was there.
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir / "media"))
        names.push_back(entry.path().filename().string());
    EXPECT_EQ(names, std::vector<std::string>({ "Existing.jpg" }));
}

} // namespace
