// The media servers of the home network (UPnP AV / DLNA ContentDirectory
// servers): discovery, connection, browsing of a container's children in
// batches, creation of containers, upload of files, deletion, and the
// download of a resource into a local file.
//
// Every callback runs on one of the layer's own threads (discovery's loop, or
// the thread of the request that reports). Calls are made from any thread;
// those that start work return at once and report through their callback.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace lum::media {

struct ServerRecord {
    std::string udn;          // the server's unique name
    std::string friendlyName; // its display name
    std::string location;     // its description URL
    int type { 0 };
    bool flag1 { false };
    bool flag2 { false };
};

struct Resource {
    std::string url;
    std::string protocolInfo;
    std::string protection; // empty: not protected
    std::string importUri;
    int64_t size { -1 };    // -1 unknown
    std::string transformed; // the "av:transformed" mark, empty when absent
};

struct Object {
    bool container { false };
    std::string id;
    std::string parentId;
    std::string title;
    std::string upnpClass;
    std::string date;
    int childCount { -1 };
    bool restricted { true };
    std::vector<Resource> resources;
};

// Browse reports: kind 1 a batch of children (in order), 2 the listing is
// complete, 3 the listing ended early, with the status of the request that
// ended it (kOpGone: the server did not answer; kOpRefused: it answered with
// a fault; kOpFailed: its answer could not be read, a page's result being no
// DIDL-Lite among them).
struct BrowseEvent {
    int kind { 0 };
    std::vector<Object> objects;
    int deliveredSoFar { 0 };
    int status { 0 };
    // A batch whose answer held characters that XML allows nowhere (control
    // characters in a title): each was replaced by U+FFFD, and the batch read.
    bool charactersReplaced { false };
};
using BrowseCallback = std::function<void(const BrowseEvent& event)>;

// Operation reports: 0 done (with the new object's id for a creation), 19 one
// more block of kUploadBlock bytes sent (uploads only), 4 the server is gone,
// 712 the server takes no object of that class there, 2 the server refused
// the request (it answered with a fault: for a creation, the container takes
// no new object), any other value failed.
enum : int {
    kOpDone = 0,
    kOpRetry = 3,
    kOpGone = 4,
    kOpBlockSent = 19,
    kOpFailed = 1,
    kOpRefused = 2,
    kOpClassRefused = 712,
    // A download found no room for the file on the local disk.
    kOpNoRoom = 28
};
constexpr int kUploadBlock = 512;
using OperationCallback = std::function<void(int status, const std::string& newId)>;

// A server's content directory once connected.
class Server {
public:
    virtual ~Server() = default;
    virtual const ServerRecord& Record() const = 0;
    // Starts listing the children of `objectId` in batches of up to 100;
    // 0 when it could not start, else a ticket for CancelBrowse.
    virtual uint64_t BrowseChildren(const std::string& objectId, BrowseCallback callback) = 0;
    // After it returns, the listing reports nothing more.
    virtual void CancelBrowse(uint64_t ticket) = 0;
    // The object itself (blocking, up to `timeoutMs`); false when it cannot be read.
    virtual bool ReadObject(const std::string& objectId, Object* out, int timeoutMs) = 0;
    // 0 when it could not start, else a ticket for Cancel.
    virtual uint64_t CreateContainer(const std::string& parentId, const std::string& title,
                                     const std::string& upnpClass, OperationCallback callback) = 0;
    // The file goes to the import address the server gives the new item.
    virtual uint64_t UploadFile(const std::string& parentId, const std::string& title, const std::string& upnpClass,
                                const std::string& path, const std::string& mimeType,
                                OperationCallback callback) = 0;
    virtual uint64_t Destroy(const std::string& objectId, OperationCallback callback) = 0;
    // After it returns, the operation reports nothing more (it may be called
    // from inside the operation's own report).
    virtual void Cancel(uint64_t ticket) = 0;
};

class Discovery {
public:
    // The process's discovery, made on first use.
    static Discovery& Instance();
    virtual ~Discovery() = default;

    // Starts searching on one network interface ("lo"), or on every one for
    // null. False when nothing could be started.
    virtual bool Start(const char* interfaceName) = 0;
    // Stops searching and forgets every server.
    virtual void Stop() = 0;
    // Events: 0 a server appeared, 2 a server vanished, with its unique name.
    // A server vanishes kGoodbyeGraceMs after its goodbye (or at once when its
    // network goes); announced again from the same place before then, as a
    // server that starts does, it stays listed and nothing is reported.
    virtual void SetServerCallback(std::function<void(int event, const std::string& udn)> callback) = 0;
    virtual std::vector<ServerRecord> Servers() = 0;
    // Connects: the callback gets 0 and the server, or another status and null.
    virtual bool Connect(const std::string& udn,
                         std::function<void(int status, std::shared_ptr<Server> server)> callback) = 0;
};

// How long a server that said goodbye stays listed, waiting for it to be
// announced again.
constexpr int kGoodbyeGraceMs = 5000;

// Downloads `url` into `path`: only over http or https from `origin` (the
// server's own host and port, as UrlOrigin gives them), at most `maxBytes`, giving up after `timeoutSeconds`, after
// kDownloadStallSeconds without a byte, or as soon as `*cancelled` is set.
// Only a successful answer with a body is the resource (a redirection, an
// error or an empty answer is not). The file is written under a temporary
// name and renamed when complete, so a failure leaves no file. The status:
// kOpDone, kOpGone (the server did not answer), kOpNoRoom (the local disk is
// full) or kOpFailed.
int DownloadResource(const std::string& url, const std::string& origin, const std::string& path, int64_t maxBytes,
                     int timeoutSeconds, const std::atomic<bool>* cancelled = nullptr);
constexpr int kDownloadStallSeconds = 15;
// The most of a server's answer to a request that is read: a server that
// sends more (or without end) has its request failed there.
constexpr int64_t kMaxAnswerBytes = 4 << 20;
// How long one request to a server (a page of a listing, a creation, a
// deletion, an object's description) may go unanswered before the server is
// taken for gone: the request is then dropped and reports kOpGone, or ends
// its listing early. Cancel drops a request under way at once. Below the
// ten seconds for which callers wait on a creation or deletion, so that they
// hear the server is gone before they give up on it. The creation of an
// upload's item has kUploadStallSeconds, as the transfer that follows has.
constexpr int kRequestSeconds = 9;
// Changes that limit for the requests started from then on (tests shorten it).
void SetRequestSeconds(int seconds);
// How long an upload waits while nothing moves (no byte sent, no answer)
// before it takes the server for gone.
constexpr int kUploadStallSeconds = 60;
// Posts the file at `path` to a server's import address, reporting a
// kOpBlockSent per block read; gives up as soon as `*cancelled` is set, or as
// kOpGone when nothing moved for `stallSeconds` (a server that took the
// connection and never answers) or the whole took longer than the stall time
// and a second for every 8 KB of the file (one that drips its answer). The status: kOpDone, kOpGone or kOpFailed.
int PostFile(const std::string& importUri, const std::string& path, const OperationCallback& report,
             std::atomic<bool>* cancelled, int stallSeconds = kUploadStallSeconds);
// "host:port" of an http(s) URL, in lower case, the port the scheme's own
// when the URL names none; empty for anything else.
std::string UrlOrigin(const std::string& url);

} // namespace lum::media
