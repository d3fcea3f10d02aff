// The media-server manager: the process-wide singleton that finds the media
// servers of the home network, connects to one, lists a container's folders
// and photos as nodes (MediaNodes.h) and copies a photo into a local file.
// Windows register with it and hear of every change through three posted
// messages:
//   WM_MEDIA_SERVERS_CHANGED (0, 1) a server was added; (0, 0) one vanished,
//     its URI in GetNotifiedURI;
//   WM_MEDIA_SEARCH_STATE (1, 0) connected, the browse starts; (0, 0) no
//     content directory or the browse could not start; (0, 1 or 2) the
//     connection failed;
//   WM_MEDIA_SEARCH_DONE (1, 0) the current node is listed; (0, 0) the
//     listing failed or ended early; (0, kListingUnreadable) the server
//     answered, but its answer could not be read (a fault, a broken answer,
//     a result that is no DIDL-Lite): the node, in GetUnreadableURI, is not
//     listed, which is not an empty folder.
//   WM_MEDIA_SERVER_SILENT (0, 0) a server did not answer a listing or a
//     photo's download (each time); its unique name in GetSilentServer.
//   WM_MEDIA_DISK_FULL (0, 0) a photo's download found the local disk full
//     (each time).
//   WM_MEDIA_NAMES_ALTERED (0, 0) the listing of the current node ended, and
//     some photos' names could not be taken as they were: a title too long
//     for a file name was cut, or characters that XML allows nowhere
//     (control characters) were replaced.
//
// Threads: the media layer reports on its own thread. The server lock guards
// the server list and the window list (windows walk the list holding
// GetLock); the result lock serialises the browse reports.
#pragma once

#include "env/Mutex.h"
#include "online/MediaDownloads.h"
#include "online/MediaNodes.h"

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace lum::media {
struct BrowseEvent;
struct Object;
class Server;
struct ServerRecord;
}

// Cuts a "QV://server\object" URI at its last backslash: the object id after
// it, the server part before it without its first five characters.
void SplitMediaPath(const char* uri, std::string* server, std::string* objectId);

// What a browse of the media servers reports to: each report in turn.
class MediaServerClient {
public:
    virtual ~MediaServerClient() = default;
    virtual void OnBrowseResult(MediaContainerNode* node, const lum::media::BrowseEvent& event) = 0;
};

class VespraManager : public MediaServerClient {
public:
    static constexpr int kBrowsePhotos = 0x10;
    static constexpr int kBrowseContainers = 0x1000;
    static constexpr int kBrowseAll = 0x1010;
    // The lParam of a WM_MEDIA_SEARCH_DONE (0, ...) whose node's listing
    // could not be read.
    static constexpr LPARAM kListingUnreadable = 1;

    // Made on the first call; nothing is registered first (there is no
    // RegisterClient: the discovery needs no client registration).
    static VespraManager* Instance();
    static void DestroyInstance();
    // The network interface searched ("lo" for the tests); null, the default,
    // searches every one. Takes effect at the next enumeration.
    static void UseInterface(const char* name);

    bool AddNotifyWindow(HWND window);
    bool RemoveNotifyWindow(HWND window);

    // The server list, enumerated first when none was or `force` is set.
    // Walk it holding GetLock, through a lum::MutexLock (the checked guard, in
    // place of a CriticalSectionGuard over a lock that might be null).
    const std::vector<std::unique_ptr<MediaServerNode>>* GetServers(bool force);
    lum::Mutex& GetLock() RETURN_CAPABILITY(m_serverLock) { return m_serverLock; }
    bool IsServerListReady() const { return m_listReady; }
    MediaServerNode* FindServer(const char* uri);
    MediaNode* FindNode(const char* uri);
    // The container node of `uri` with a hold taken on it before its server
    // could leave (MediaContainerNode::AddHold), or null; the caller lets go
    // with ReleaseHold once it no longer uses the node.
    MediaContainerNode* HoldContainer(const char* uri);
    // The URI of the current node, empty when there is none.
    std::string GetCurrentNodeURI();
    std::string GetNotifiedURI();
    // The unique name of the server that last did not answer.
    std::string GetSilentServer();
    // The URI of the node whose listing last could not be read.
    std::string GetUnreadableURI();
    // A server's display name by its unique name (kept after it left); the
    // unique name when it was never known.
    std::string GetServerTitle(const std::string& serverName);
    // Whether a server of this unique name was on the network in this run
    // (it may have left since).
    bool KnowsServer(const std::string& serverName);

    bool StartBrowse(MediaContainerNode* node, int flags);
    void ClearCurrentNode();

    // Copies a resource of server `serverName` into `path` (only from that
    // server's own host, over http(s), within a size cap and a time limit;
    // nothing is left at `path` when it fails).
    bool DownloadToFile(const char* url, const char* path, int sizeHint, const char* serverName);
    // The same with its status: kOpDone, kOpGone (the server did not answer,
    // or is no longer known), kOpNoRoom (the local disk is full) or kOpFailed; it gives up as soon as
    // `*cancelled` is set.
    int Download(const char* url, const char* path, int sizeHint, const char* serverName,
                 const std::atomic<bool>* cancelled);
    // Runs `job` on the download thread of server `serverName` of the
    // process's manager (MediaDownloads.h), after the jobs queued before it
    // for that server; false when no manager runs (none is made for it: the
    // render worker asks, and at exit the manager goes before the render
    // manager). The manager stops the downloads first when it ends.
    using DownloadJob = std::function<void(VespraManager& manager, const std::atomic<bool>& stop)>;
    static bool QueueDownload(const std::string& serverName, DownloadJob job);

    // Called by the media layer (and by tests feeding it).
    void OnServerListEvent(int event, const std::string& udn);
    // One report of the browse of `node`; a report of a node no longer
    // current is dropped.
    void OnBrowseResult(MediaContainerNode* node, const lum::media::BrowseEvent& event) override;

    // Builds the node of one listed object under `parent`; false when the
    // object is skipped. The object's properties come parsed as its fields
    // (no MediaPropertyReader reads them one by one).
    bool AddObject(MediaContainerNode* parent, const lum::media::Object& object);

    // The largest resource downloaded; the time limit of one download.
    static constexpr int64_t kMaxDownloadBytes = 256ll << 20;
    static constexpr int kDownloadSeconds = 120;

private:
    VespraManager();
    ~VespraManager() override;
    void Post(UINT message, WPARAM wParam, LPARAM lParam);
    void AddServerNode(const lum::media::ServerRecord& record);
    // The title a newly found server is listed by: its friendly name, told
    // apart from a listed server of the same name.
    std::string TitleForServer(const lum::media::ServerRecord& record) REQUIRES(m_serverLock);
    void RemoveServerNode(const std::string& udn);
    void SetCurrentNode(MediaContainerNode* node);
    bool OpenServer();
    // The connection to the current node's server answered (status 0 with the
    // server, else 1 or 2): the browse starts.
    void OnServerConnected(MediaContainerNode* node, int status, std::shared_ptr<lum::media::Server> server);
    bool BrowseCurrent();
    // Handles one report of the current browse (1 a batch, 2 the browse
    // completed, 3 it was aborted); answers the WM_MEDIA_SEARCH_DONE to post
    // (1 listed, 0 not), -1 for none. `silent` receives the server that did
    // not answer; `unreadable` is set when the server's answer could not be read.
    int OnContentsEvent(MediaContainerNode* node, const lum::media::BrowseEvent& event, std::string* silent,
                        bool* unreadable) REQUIRES(m_resultLock);
    // Appends the batch's containers and photos to the node; answers how many.
    int AddBrowseResults(MediaContainerNode* node, const std::vector<lum::media::Object>& objects)
        REQUIRES(m_resultLock);
    std::string OriginOfServer(const char* serverName);
    MediaNode* FindNodeLocked(const char* uri) REQUIRES(m_serverLock);
    // Tells the windows that a server did not answer.
    void NoteSilent(const std::string& serverName);

    lum::Mutex m_serverLock;
    std::vector<std::unique_ptr<MediaServerNode>> m_servers GUARDED_BY(m_serverLock);
    std::vector<HWND> m_windows GUARDED_BY(m_serverLock);
    std::string m_removedUri GUARDED_BY(m_serverLock);
    // The servers' origins (host and port of their locations), for the download's check.
    std::vector<std::pair<std::string, std::string>> m_locations GUARDED_BY(m_serverLock);
    std::map<std::string, std::string> m_titles GUARDED_BY(m_serverLock);
    std::string m_silentServer GUARDED_BY(m_serverLock);
    bool m_enumerated GUARDED_BY(m_serverLock) { false };
    bool m_discoveryStarted GUARDED_BY(m_serverLock) { false };
    bool m_listReady { false };

    lum::Mutex m_resultLock ACQUIRED_AFTER(m_serverLock);
    MediaContainerNode* m_current GUARDED_BY(m_resultLock) { nullptr };
    bool m_finished GUARDED_BY(m_resultLock) { false };
    int m_lastBatch GUARDED_BY(m_resultLock) { 0 };
    std::string m_unreadableUri GUARDED_BY(m_resultLock);
    // The listing under way altered names (WM_MEDIA_NAMES_ALTERED at its end).
    std::atomic<bool> m_namesAltered { false };
    int m_flags { kBrowseAll };
    MediaDownloads m_downloads;
};
