// What the media servers of the home network hold, as the program sees it:
// one MediaServerNode per server found, MediaContainerNode for its folders and
// albums, MediaPhotoNode for its photos. The manager (VespraManager.h) makes
// them from what a browse lists and owns the server nodes; each container
// owns its children and a local cache folder that its photos download into.
//
// A container also carries out the writing operations on its server (create a
// child container, upload a file, delete a photo or a child container,
// re-list itself), each blocking its caller until the server answered or the
// time limit passed.
//
// Threads: browses append children on the media layer's thread while windows
// read them on the user-interface thread: every walk of either child list
// holds the node's lock (GetLock). The operations' reports arrive on the
// media layer's threads and only set flags and signal the operation's event.
#pragma once

#include "env/CondVar.h"
#include "env/Mutex.h"
#include "wintypes.h"

#include <atomic>
#include <memory>
#include <string>
#include <vector>

namespace lum::media {
class Server;
}

class VespraManager;
class MediaContainerNode;

using MediaDevice = std::shared_ptr<lum::media::Server>;

class MediaNode {
public:
    MediaNode(std::string title, std::string serverName, std::string objectId, MediaDevice device,
              VespraManager* manager);
    virtual ~MediaNode();
    MediaNode(const MediaNode&) = delete;
    MediaNode& operator=(const MediaNode&) = delete;

    const char* GetTitle() const { return m_title.c_str(); }
    const char* GetServerName() const { return m_serverName.c_str(); }
    const char* GetObjectId() const { return m_objectId.c_str(); }
    const char* GetURI() const { return m_uri.c_str(); }
    MediaDevice GetDevice() const;
    void SetDevice(MediaDevice device);
    virtual bool IsContainer() const { return false; }
    // Searches for the node of an object id (a container looks at itself
    // only when it is a server, then through its child containers).
    virtual bool FindNode(const char* objectId, MediaNode** out) = 0;
    // Whether files may be written into this container on its server.
    bool IsWritable();

protected:
    std::string m_title;
    std::string m_serverName;
    std::string m_objectId;
    std::string m_uri;
    VespraManager* m_manager;
    mutable lum::Mutex m_deviceLock;
    MediaDevice m_device GUARDED_BY(m_deviceLock);
};

class MediaItemNode : public MediaNode {
public:
    MediaItemNode(std::string title, std::string serverName, std::string objectId, MediaDevice device,
                  std::string resourceUrl, VespraManager* manager);

    const char* GetResourceURL() const { return m_resourceUrl.c_str(); }
    const char* GetCachePath() const { return m_cachePath.c_str(); }
    int GetDownloadChunkSize() const { return m_size; }
    bool IsDownloadable() const { return m_downloadable; }
    bool GetCopyAllowed() const { return m_downloadable; }
    bool IsUsable() const { return m_usable; }
    void SetFlags(bool usable, bool downloadable)
    {
        m_usable = usable;
        m_downloadable = downloadable;
    }
    void SetSize(int size) { m_size = size; }
    // The item's object on its server, the target of a delete; none until set.
    const std::string& GetContent() const { return m_content; }
    void SetContent(std::string content) { m_content = std::move(content); }
    // The cache path in `folder`: "<ItemCacheFolderName of the id>/<the
    // title made safe as a file name>", its item folder made.
    void SetCachePath(const std::string& folder);
    // The title was too long for a file name and the name shown is cut.
    bool IsNameShortened() const { return m_nameShortened; }

private:
    int m_size { 0 };
    std::string m_content;
    std::string m_cachePath;
    std::string m_resourceUrl;
    bool m_usable { true };
    bool m_downloadable { true };
    bool m_nameShortened { false };
};

class MediaPhotoNode : public MediaItemNode {
public:
    using MediaItemNode::MediaItemNode;
    // A photo holds no nodes below it.
    bool FindNode(const char*, MediaNode**) override { return false; }
};

// Progress of an upload into a container: (context, percent).
using MediaUploadProgress = void (*)(void* context, int percent);

class MediaContainerNode : public MediaNode {
public:
    MediaContainerNode(std::string title, std::string serverName, std::string objectId, MediaDevice device,
                       VespraManager* manager);
    ~MediaContainerNode() override;

    bool IsContainer() const override { return true; }
    bool FindNode(const char* objectId, MediaNode** out) override;
    lum::Mutex& GetLock() const RETURN_CAPABILITY(m_lock) { return m_lock; }

    // The server-side handle of the container: its object id.
    const std::string& GetHandle() const { return m_handle; }
    void SetHandle(std::string handle) { m_handle = std::move(handle); }
    bool IsServer() const { return m_isServer; }
    bool IsBrowsed() const { return m_browsed.load(); }
    void MarkBrowsed() { m_browsed = true; }
    const std::string& GetCacheFolder() const { return m_cacheFolder; }

    // The child containers (empty until listed); true when the node has a
    // list, else starts listing it.
    bool Browse(std::vector<MediaContainerNode*>* out);
    // A complete listing that found nothing is dropped, so that the next
    // Browse asks the server again (one still indexing its files answers an
    // empty folder until it has them, and the program subscribes to no news
    // of changes); true when dropped. For the user's own entry into the
    // folder only: a listing's end must not list again.
    bool ForgetEmptyListing();
    // The photos; false when the node has no list yet. Copies of the list:
    // hold GetLock while using the nodes.
    bool GetItems(std::vector<MediaItemNode*>* out) const;
    // The same for a caller that holds GetLock (and keeps it while it uses them).
    bool GetItemsLocked(std::vector<MediaItemNode*>* out) const REQUIRES(m_lock);
    bool GetChildContainers(std::vector<MediaContainerNode*>* out) const;
    bool HasChildren() const;
    bool HasChildNamed(const char* title) const;
    void AddChildContainer(std::unique_ptr<MediaContainerNode> node);
    void AddItem(std::unique_ptr<MediaItemNode> node);
    void ClearChildren();

    bool CreateContainer(const char* name, bool* retry);
    // `*gone`: the server stopped answering; `*refused`: the server refused
    // to make the photo's item here (the container takes no new photo).
    bool Upload(const char* path, bool* retry, MediaUploadProgress progress, void* context, bool* gone,
                bool* refused = nullptr);
    bool DeleteItem(const char* objectId, bool* retry, bool* gone);
    bool RemoveChild(MediaContainerNode* child, bool* retry);
    bool Refresh();
    void ResetAfterChange();
    // The text a server asked for before an operation is tried again (also
    // called SetEnteredName).
    bool SubmitText(const char* text);
    // Waits until no operation runs on the node or below it, and no hold is
    // kept on them; the server is taken for gone from then on.
    void WaitIdle();
    void DetachTree();
    // A hold keeps the node from being deleted while a caller uses it across
    // many operations (a server that leaves waits for it in WaitIdle); take
    // it through VespraManager::HoldContainer.
    void AddHold() EXCLUDES(m_pendingLock) { BeginOperation(); }
    void ReleaseHold() EXCLUDES(m_pendingLock) { EndOperation(); }
    bool IsGone() const { return m_gone.load(); }

    // The ticket of the running browse of this node (0 none).
    std::atomic<uint64_t> browseTicket { 0 };

    // Time limits, in slices of 100 ms: creation, deletion, re-listing; and
    // how long an upload waits while nothing moves (no block sent, no answer)
    // before it takes the server for gone: longer than the transfer's own
    // limit, so that a post the server stopped answering ends by that one.
    static constexpr int kShortSlices = 101;
    static constexpr int kUploadStallSlices = 900;
    void SetUploadStallSlices(int slices) { m_uploadStallSlices = slices; }

protected:
    bool m_isServer { false };

private:
    struct Pending;
    bool DeleteObject(const char* objectId, bool container, bool* retry);
    bool Wait(Pending& pending, int slices);
    // Waits while the upload moves; false once nothing moved for `slices`.
    bool WaitWhileMoving(Pending& pending, int slices);
    // A report that ends an operation: its flags, then its event.
    void Settle(Pending& pending, int status);
    // An operation or hold on the node begins or ends (WaitIdle waits for the last).
    void BeginOperation() EXCLUDES(m_pendingLock);
    void EndOperation() EXCLUDES(m_pendingLock);

    std::string m_handle;
    std::string m_cacheFolder;
    std::atomic<bool> m_browsed { false };
    std::atomic<bool> m_gone { false };
    int m_uploadStallSlices { kUploadStallSlices };
    lum::Mutex m_pendingLock;
    lum::CondVar m_pendingEnded;
    int m_pendingCount GUARDED_BY(m_pendingLock) { 0 };
    mutable lum::Mutex m_lock;
    std::unique_ptr<std::vector<std::unique_ptr<MediaContainerNode>>> m_children GUARDED_BY(m_lock);
    std::unique_ptr<std::vector<std::unique_ptr<MediaItemNode>>> m_items GUARDED_BY(m_lock);
};

class MediaServerNode : public MediaContainerNode {
public:
    MediaServerNode(std::string friendlyName, std::string uniqueName, int type, bool flag1, bool flag2,
                    VespraManager* manager);
    bool FindNode(const char* objectId, MediaNode** out) override;
    // 0-4 from the type and the second flag.
    int GetIconKind() const;

private:
    // The friendly name is the title; the unique name the server name, and
    // the URI "QV://<unique name>\0".
    void SetNames(const std::string& friendlyName, const std::string& uniqueName);

    int m_type;
    bool m_flag1;
    bool m_flag2;
};

// A title as a file name: separators and control characters become '_',
// and "." or ".." or an empty name become the fallback. A name too long for a
// file (with the room a download's temporary name needs) is cut, never inside
// a character, keeping its extension; `shortened`, when given, says so.
std::string SafeFileName(const std::string& title, const std::string& fallback, bool* shortened = nullptr);
// The name of an item's folder in its container's cache folder: the item's
// object id (unique on its server) with every byte but letters, digits, '.',
// '_' and '-' written as %XX after an "o"; a long one is cut and ends in a
// hash of the whole id.
std::string ItemCacheFolderName(const std::string& objectId);
// The cache folder of the next container: the first "VLQVCache/%05d" in the
// temporary folder that this call could make (never one that another
// program or node made); empty when none could be made.
std::string MakeMediaCacheFolder();
// Takes the process's part in the media cache (once; MakeMediaCacheFolder
// does it first): when no other process of the program holds the cache, the
// folders of earlier runs that ended without removing theirs (killed, crashed)
// are removed, with the photos downloaded into them; only "VLQVCache/%05d"
// folders, no link followed. The program calls it at its start.
void ClaimMediaCache();
