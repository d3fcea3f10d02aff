#include "online/MediaNodes.h"

#include "duzo_image.h"
#include "env/PathUtil.h"
#include "media_servers.h"
#include "online/VespraManager.h"

#include "kernel.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <map>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The classes of new objects by the server's kind (0, 1, 2).
const char* const kContainerClasses[] = { "object.container.album.photoAlbum.avPhotoAlbum",
                                          "object.container.album.photoAlbum.velkPhotoAlbum",
                                          "object.container.album.photoAlbum.avPhotoAlbum" };
const char* const kPhotoClasses[] = { "object.item.imageItem.photo.avPhoto", "object.item.imageItem.photo.velkPhoto",
                                      "object.item.imageItem.photo.avPhoto" };

// Servers here are all of kind 0.
constexpr int kServerKind = 0;
// What a server that refuses a class (UPnP error 712) is asked for next, in
// turn: the standard classes, then their base, which a writable folder that
// creates only plain containers or images takes.
const char* const kContainerClassesAfter[] = { "object.container.album.photoAlbum", "object.container" };
const char* const kPhotoClassesAfter[] = { "object.item.imageItem.photo", "object.item.imageItem" };

std::string TempFolder()
{
    char buffer[MAX_PATH] {};
    GetTempPath(sizeof buffer, buffer);
    std::string folder = buffer;
    if (!folder.empty() && folder.back() != '/')
        folder += '/';
    return folder;
}

const char* MimeOfFile(const char* path)
{
    switch (TImageGenerator::GetImageType(path)) {
    case DUZO_IMAGE_JPEG: return "image/jpeg";
    case DUZO_IMAGE_GIF: return "image/gif";
    case DUZO_IMAGE_PNG: return "image/png";
    case DUZO_IMAGE_BMP: return "image/bmp";
    case DUZO_IMAGE_TIFF: return "image/tiff";
    default: return "application/octet-stream";
    }
}

} // namespace

std::string SafeFileName(const std::string& title, const std::string& fallback, bool* shortened)
{
    if (shortened)
        *shortened = false;
    std::string name;
    for (unsigned char c : title)
        name += (c < 0x20 || c == '/' || c == '\\' || c == 0x7F) ? '_' : static_cast<char>(c);
    if (name.empty() || name == "." || name == "..")
        return fallback.empty() ? std::string("item") : SafeFileName(fallback, "item", shortened);
    // Room for the temporary name a download writes first ("<name>.partXXXXXX").
    constexpr size_t kLongest = NAME_MAX - 11;
    if (name.size() > kLongest) {
        const size_t dot = name.rfind('.');
        const std::string extension = dot != std::string::npos && dot > 0 && name.size() - dot <= 16 ? name.substr(dot) : "";
        size_t cut = kLongest - extension.size();
        while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80)
            --cut; // never inside a character
        name = name.substr(0, cut) + extension;
        if (shortened)
            *shortened = true;
    }
    return name;
}

std::string ItemCacheFolderName(const std::string& objectId)
{
    static const char hex[] = "0123456789ABCDEF";
    std::string name = "o"; // never "." or ".."
    for (unsigned char c : objectId) {
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '_' || c == '-') {
            name += static_cast<char>(c);
        } else {
            name += '%';
            name += hex[c >> 4];
            name += hex[c & 15];
        }
    }
    constexpr size_t kLongest = 120;
    if (name.size() > kLongest) {
        uint64_t hash = 14695981039346656037ull; // FNV-1a of the whole id
        for (unsigned char c : objectId)
            hash = (hash ^ c) * 1099511628211ull;
        char suffix[24];
        std::snprintf(suffix, sizeof suffix, "~%016llx", static_cast<unsigned long long>(hash));
        name = name.substr(0, kLongest - 17) + suffix;
    }
    return name;
}

namespace {

// Every process that makes media cache folders holds a shared lock on a mark
// beside them ("VLQVCache.running") for as long as it runs. A program killed
// (or crashed) before its nodes went left its folders, each with the photos
// downloaded into it, and nothing else ever removed them: the first process
// that finds itself alone on the mark removes them. While another process of
// the program runs, they may be its own: they stay.
lum::Mutex g_cacheMarkLock;
// The marks held, by the cache folder they stand beside (one, unless the
// temporary folder changes, as between tests).
std::map<std::string, int> g_cacheMarks GUARDED_BY(g_cacheMarkLock);

// A folder name the cache gives ("%05d"), and no other.
bool IsCacheFolderName(const char* name)
{
    if (std::strlen(name) != 5)
        return false;
    for (const char* c = name; *c; ++c)
        if (*c < '0' || *c > '9')
            return false;
    return true;
}

void RemoveStaleCacheFolders(const std::string& root)
{
    DIR* dir = opendir(root.c_str());
    if (!dir)
        return;
    std::vector<std::string> stale;
    while (dirent* entry = readdir(dir)) {
        if (!IsCacheFolderName(entry->d_name))
            continue;
        const std::string path = root + "/" + entry->d_name;
        struct stat info {};
        // A link is never followed, nor removed as a folder.
        if (lstat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode))
            stale.push_back(path);
    }
    closedir(dir);
    for (const std::string& path : stale) {
        std::error_code error;
        std::filesystem::remove_all(path, error);
    }
}

} // namespace

void ClaimMediaCache()
{
    const std::string root = TempFolder() + "VLQVCache";
    lum::MutexLock hold(g_cacheMarkLock);
    if (g_cacheMarks.count(root))
        return;
    const std::string mark = root + ".running";
    const int fd = ::open(mark.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0)
        return; // without a mark nothing is removed
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0)
        RemoveStaleCacheFolders(root);
    // From exclusive, or from none: another process holds it exclusively
    // only while it removes, so this waits no longer than that.
    while (::flock(fd, LOCK_SH) != 0 && errno == EINTR) { }
    g_cacheMarks[root] = fd; // held until the process ends
}

std::string MakeMediaCacheFolder()
{
    ClaimMediaCache();
    const std::string root = TempFolder() + "VLQVCache";
    PathUtil().CreateDirectories(root.c_str());
    // The number is the one whose folder this call made: another program (or
    // node) looking for a free number at the same moment makes a different
    // one, where a look before making let both take the same.
    for (int n = 0; n < 100000; ++n) {
        char name[16];
        snprintf(name, sizeof name, "/%05d", n);
        const std::string folder = root + name;
        if (mkdir(folder.c_str(), 0700) == 0)
            return folder;
        if (errno != EEXIST)
            return std::string();
    }
    return std::string();
}

// --- MediaNode ---------------------------------------------------------------------

MediaNode::MediaNode(std::string title, std::string serverName, std::string objectId, MediaDevice device,
                     VespraManager* manager)
    : m_title(std::move(title)),
      m_serverName(std::move(serverName)),
      m_objectId(std::move(objectId)),
      m_manager(manager),
      m_device(std::move(device))
{
    if (!m_serverName.empty() && !m_objectId.empty())
        m_uri = "QV://" + m_serverName + "\\" + m_objectId;
}

MediaNode::~MediaNode() = default;

MediaDevice MediaNode::GetDevice() const
{
    lum::MutexLock hold(m_deviceLock);
    return m_device;
}

void MediaNode::SetDevice(MediaDevice device)
{
    lum::MutexLock hold(m_deviceLock);
    m_device = std::move(device);
}

bool MediaNode::IsWritable()
{
    MediaDevice device = GetDevice();
    if (!device || kServerKind == 1)
        return false;
    // The container's own "restricted" mark answers whether it takes new objects.
    lum::media::Object object;
    if (!device->ReadObject(m_objectId, &object, 5000))
        return false;
    return !object.restricted;
}

// --- items -------------------------------------------------------------------------

MediaItemNode::MediaItemNode(std::string title, std::string serverName, std::string objectId, MediaDevice device,
                             std::string resourceUrl, VespraManager* manager)
    : MediaNode(std::move(title), std::move(serverName), std::move(objectId), std::move(device), manager),
      m_resourceUrl(std::move(resourceUrl))
{
}

void MediaItemNode::SetCachePath(const std::string& folder)
{
    // A folder of the item's own, by its id: two items of the same title (or
    // of titles that make the same file name) never share a file, and the
    // file keeps the title's name, which the browser shows.
    const std::string itemFolder = folder + "/" + ItemCacheFolderName(m_objectId);
    m_cachePath = itemFolder + "/" + SafeFileName(m_title, m_objectId, &m_nameShortened);
    if (!folder.empty())
        mkdir(itemFolder.c_str(), 0700);
}

// --- containers --------------------------------------------------------------------

struct MediaContainerNode::Pending {
    Pending() : event(CreateEventA(nullptr, FALSE, FALSE, nullptr)) { }
    ~Pending() { CloseHandle(event); }
    HANDLE event;
    std::atomic<bool> succeeded { false };
    std::atomic<bool> noRetry { true };
    std::atomic<bool> classRefused { false };
    std::atomic<bool> refused { false };
    std::atomic<int64_t> sent { 0 };
};

MediaContainerNode::MediaContainerNode(std::string title, std::string serverName, std::string objectId,
                                       MediaDevice device, VespraManager* manager)
    : MediaNode(std::move(title), std::move(serverName), std::move(objectId), std::move(device), manager),
      m_cacheFolder(MakeMediaCacheFolder())
{
}

MediaContainerNode::~MediaContainerNode()
{
    ClearChildren();
    if (!m_cacheFolder.empty() && PathUtil().Exists(m_cacheFolder.c_str()))
        PathUtil().DeletePath(m_cacheFolder.c_str(), FALSE, TRUE);
}

bool MediaContainerNode::FindNode(const char* objectId, MediaNode** out)
{
    if (!objectId || !out)
        return false;
    lum::MutexLock hold(m_lock);
    if (!m_children)
        return false;
    for (auto& child : *m_children) {
        if (child->m_objectId == objectId) {
            *out = child.get();
            return true;
        }
        if (child->FindNode(objectId, out))
            return true;
    }
    return false;
}

bool MediaContainerNode::Browse(std::vector<MediaContainerNode*>* out)
{
    {
        lum::MutexLock hold(m_lock);
        if (m_children) {
            if (out) {
                out->clear();
                for (auto& child : *m_children)
                    out->push_back(child.get());
            }
            return true;
        }
        m_children = std::make_unique<std::vector<std::unique_ptr<MediaContainerNode>>>();
        m_items = std::make_unique<std::vector<std::unique_ptr<MediaItemNode>>>();
    }
    if (out)
        out->clear();
    return m_manager && m_manager->StartBrowse(this, VespraManager::kBrowseAll);
}

bool MediaContainerNode::ForgetEmptyListing()
{
    {
        lum::MutexLock hold(m_lock);
        if (!m_browsed.load() || !m_children || !m_children->empty() || (m_items && !m_items->empty()))
            return false;
        m_children.reset();
        m_items.reset();
    }
    m_browsed = false;
    return true;
}

bool MediaContainerNode::GetItems(std::vector<MediaItemNode*>* out) const
{
    lum::MutexLock hold(m_lock);
    return GetItemsLocked(out);
}

bool MediaContainerNode::GetItemsLocked(std::vector<MediaItemNode*>* out) const
{
    if (!m_items)
        return false;
    if (out) {
        out->clear();
        for (auto& item : *m_items)
            out->push_back(item.get());
    }
    return true;
}

bool MediaContainerNode::GetChildContainers(std::vector<MediaContainerNode*>* out) const
{
    lum::MutexLock hold(m_lock);
    if (!m_children)
        return false;
    if (out) {
        out->clear();
        for (auto& child : *m_children)
            out->push_back(child.get());
    }
    return true;
}

bool MediaContainerNode::HasChildren() const
{
    lum::MutexLock hold(m_lock);
    return (m_children && !m_children->empty()) || (m_items && !m_items->empty());
}

bool MediaContainerNode::HasChildNamed(const char* title) const
{
    lum::MutexLock hold(m_lock);
    if (!m_children || !title)
        return false;
    for (auto& child : *m_children) {
        if (child->m_title == title)
            return true;
    }
    return false;
}

void MediaContainerNode::AddChildContainer(std::unique_ptr<MediaContainerNode> node)
{
    lum::MutexLock hold(m_lock);
    if (!m_children)
        m_children = std::make_unique<std::vector<std::unique_ptr<MediaContainerNode>>>();
    m_children->push_back(std::move(node));
}

void MediaContainerNode::AddItem(std::unique_ptr<MediaItemNode> node)
{
    node->SetCachePath(m_cacheFolder);
    lum::MutexLock hold(m_lock);
    if (!m_items)
        m_items = std::make_unique<std::vector<std::unique_ptr<MediaItemNode>>>();
    m_items->push_back(std::move(node));
}

void MediaContainerNode::ClearChildren()
{
    std::unique_ptr<std::vector<std::unique_ptr<MediaContainerNode>>> children;
    std::unique_ptr<std::vector<std::unique_ptr<MediaItemNode>>> items;
    {
        lum::MutexLock hold(m_lock);
        children = std::move(m_children);
        items = std::move(m_items);
    }
    m_browsed = false;
}

void MediaContainerNode::Settle(Pending& pending, int status)
{
    if (status == lum::media::kOpDone)
        pending.succeeded = true;
    else if (status == lum::media::kOpRetry)
        pending.noRetry = false;
    else if (status == lum::media::kOpGone)
        m_gone = true;
    else if (status == lum::media::kOpClassRefused)
        pending.classRefused = true;
    else if (status == lum::media::kOpRefused)
        pending.refused = true;
    SetEvent(pending.event);
}

bool MediaContainerNode::Wait(Pending& pending, int slices)
{
    for (int i = 0; i < slices; ++i) {
        if (WaitForSingleObject(pending.event, 100) == WAIT_OBJECT_0)
            return true;
    }
    return false;
}

bool MediaContainerNode::WaitWhileMoving(Pending& pending, int slices)
{
    int64_t seen = pending.sent.load();
    for (int still = 0; still < slices; ++still) {
        if (WaitForSingleObject(pending.event, 100) == WAIT_OBJECT_0)
            return true;
        if (const int64_t sent = pending.sent.load(); sent != seen) {
            seen = sent;
            still = 0;
        }
    }
    return false;
}

static_assert(MediaContainerNode::kShortSlices > lum::media::kRequestSeconds * 10,
              "a request the server does not answer ends by its own limit first, telling the server gone");
static_assert(MediaContainerNode::kUploadStallSlices > lum::media::kUploadStallSeconds * 10,
              "the transfer gives up on a silent server first, telling it gone");

bool MediaContainerNode::CreateContainer(const char* name, bool* retry)
{
    if (retry)
        *retry = false;
    MediaDevice device = GetDevice();
    if (!name || !*name || !device || m_handle.empty())
        return false;
    std::shared_ptr<Pending> pending;
    BeginOperation();
    bool created = false;
    for (const char* upnpClass :
         { kContainerClasses[kServerKind], kContainerClassesAfter[0], kContainerClassesAfter[1] }) {
        pending = std::make_shared<Pending>();
        const uint64_t ticket =
            device->CreateContainer(m_handle, name, upnpClass, [this, pending](int status, const std::string&) {
                Settle(*pending, status);
            });
        if (ticket == 0)
            break;
        if (!Wait(*pending, kShortSlices))
            device->Cancel(ticket);
        created = pending->succeeded;
        if (!pending->classRefused)
            break;
    }
    EndOperation();
    if (created) {
        if (Refresh())
            ResetAfterChange();
        return true;
    }
    if (retry && !pending->noRetry)
        *retry = true;
    return false;
}

bool MediaContainerNode::Upload(const char* path, bool* retry, MediaUploadProgress progress, void* context,
                                bool* gone, bool* refused)
{
    if (retry)
        *retry = false;
    if (refused)
        *refused = false;
    MediaDevice device = GetDevice();
    if (!path || !*path || !device || m_handle.empty()) {
        if (gone)
            *gone = m_gone;
        return false;
    }
    struct stat info {};
    const int64_t size = stat(path, &info) == 0 ? info.st_size : 0;
    const char* slash = strrchr(path, '/');
    const std::string name = slash ? slash + 1 : path;
    auto pending = std::make_shared<Pending>();
    BeginOperation();
    auto report = [this, pending, progress, context, size](int status, const std::string&) {
        if (status == lum::media::kOpBlockSent) {
            const int64_t sent = pending->sent += lum::media::kUploadBlock;
            const int percent = size == 0 ? 100 : static_cast<int>(std::min<int64_t>(100, sent * 100 / size));
            if (progress)
                progress(context, percent);
            return;
        }
        if (status == lum::media::kOpDone && progress)
            progress(context, 100);
        Settle(*pending, status);
    };
    bool uploaded = false;
    bool classRefused = false;
    for (const char* upnpClass : { kPhotoClasses[kServerKind], kPhotoClassesAfter[0], kPhotoClassesAfter[1] }) {
        uint64_t ticket = 0;
        for (int attempt = 0; attempt < 3 && ticket == 0; ++attempt) {
            if (attempt > 0)
                Sleep(10);
            ticket = device->UploadFile(m_handle, name, upnpClass, path, MimeOfFile(path), report);
        }
        if (ticket == 0)
            break;
        // A server that stops answering (before the transfer, or in it) is
        // given up as gone once nothing moved for the stall time.
        if (!WaitWhileMoving(*pending, m_uploadStallSlices)) {
            device->Cancel(ticket);
            m_gone = true;
        }
        uploaded = pending->succeeded;
        // A refused class is refused before anything was sent: the next is
        // asked for.
        classRefused = pending->classRefused.exchange(false);
        if (!classRefused)
            break;
        ResetEvent(pending->event);
    }
    if (!uploaded && retry && !pending->noRetry)
        *retry = true;
    // A server that took the file answers: one that went silent before and
    // came back under its own name (the node stayed) is not gone.
    if (uploaded)
        m_gone = false;
    if (gone)
        *gone = m_gone;
    if (refused)
        *refused = !uploaded && (pending->refused || classRefused);
    // Last: a server that left deletes the node once nothing runs on it.
    EndOperation();
    return uploaded;
}

bool MediaContainerNode::DeleteObject(const char* objectId, bool container, bool* retry)
{
    if (retry)
        *retry = false;
    MediaDevice device = GetDevice();
    if (!objectId || !*objectId || !device || m_handle.empty())
        return false;
    std::string target;
    {
        lum::MutexLock hold(m_lock);
        if (container && m_children) {
            for (auto& child : *m_children) {
                if (child->GetObjectId() == std::string(objectId)) {
                    target = child->GetHandle();
                    break;
                }
            }
        } else if (!container && m_items) {
            for (auto& item : *m_items) {
                if (item->GetObjectId() == std::string(objectId)) {
                    target = item->GetContent();
                    break;
                }
            }
        }
    }
    if (target.empty())
        return false;
    auto pending = std::make_shared<Pending>();
    BeginOperation();
    const uint64_t ticket =
        device->Destroy(target, [this, pending](int status, const std::string&) { Settle(*pending, status); });
    bool deleted = false;
    if (ticket != 0) {
        if (!Wait(*pending, kShortSlices))
            device->Cancel(ticket);
        deleted = pending->succeeded;
    }
    EndOperation();
    if (!deleted && retry && !pending->noRetry)
        *retry = true;
    return deleted;
}

bool MediaContainerNode::DeleteItem(const char* objectId, bool* retry, bool* gone)
{
    const bool deleted = DeleteObject(objectId, false, retry);
    if (deleted) {
        std::unique_ptr<MediaItemNode> removed;
        lum::MutexLock hold(m_lock);
        if (m_items) {
            for (auto it = m_items->begin(); it != m_items->end(); ++it) {
                if ((*it)->GetObjectId() == std::string(objectId)) {
                    removed = std::move(*it);
                    m_items->erase(it);
                    break;
                }
            }
            if (m_items->empty())
                m_items.reset();
        }
        m_gone = false;
        // The photo is no more: its copy downloaded here goes too, rather
        // than fill the cache until the folder's node goes.
        if (removed && *removed->GetCachePath()) {
            const std::string file = removed->GetCachePath();
            unlink(file.c_str());
            rmdir(file.substr(0, file.rfind('/')).c_str());
        }
    }
    if (gone)
        *gone = m_gone;
    return deleted;
}

bool MediaContainerNode::RemoveChild(MediaContainerNode* child, bool* retry)
{
    if (!child)
        return false;
    const std::string id = child->GetObjectId();
    if (!DeleteObject(id.c_str(), true, retry))
        return false;
    std::unique_ptr<MediaContainerNode> removed;
    {
        lum::MutexLock hold(m_lock);
        if (m_children) {
            for (auto it = m_children->begin(); it != m_children->end(); ++it) {
                if ((*it)->GetObjectId() == id) {
                    removed = std::move(*it);
                    m_children->erase(it);
                    break;
                }
            }
            if (m_children->empty())
                m_children.reset();
        }
    }
    if (m_manager)
        m_manager->ClearCurrentNode();
    return true;
}

bool MediaContainerNode::Refresh()
{
    MediaDevice device = GetDevice();
    if (!device || m_handle.empty())
        return false;
    auto pending = std::make_shared<Pending>();
    BeginOperation();
    // A re-listing follows a change this program made (an upload, a
    // deletion, a new folder): the pause before lets the server take the
    // change into its listing, the one after keeps the next request from
    // following the cancelled browse at once.
    Sleep(100);
    const uint64_t ticket = device->BrowseChildren(m_handle, [pending](const lum::media::BrowseEvent& event) {
        if (event.kind == 2) {
            pending->succeeded = true;
            SetEvent(pending->event);
        } else if (event.kind == 3) {
            SetEvent(pending->event);
        }
    });
    if (ticket != 0)
        Wait(*pending, kShortSlices);
    if (ticket != 0)
        device->CancelBrowse(ticket);
    EndOperation();
    Sleep(100);
    return pending->succeeded;
}

void MediaContainerNode::ResetAfterChange()
{
    if (m_manager)
        m_manager->ClearCurrentNode();
    ClearChildren();
}

bool MediaContainerNode::SubmitText(const char* text)
{
    // The servers here ask the user for no text: nothing accepts one.
    return false;
}

void MediaContainerNode::WaitIdle()
{
    std::vector<MediaContainerNode*> children;
    GetChildContainers(&children);
    for (MediaContainerNode* child : children)
        child->WaitIdle();
    m_gone = true;
    lum::MutexLock hold(m_pendingLock);
    while (m_pendingCount > 0)
        m_pendingEnded.Wait(m_pendingLock);
}

void MediaContainerNode::BeginOperation()
{
    lum::MutexLock hold(m_pendingLock);
    ++m_pendingCount;
}

void MediaContainerNode::EndOperation()
{
    lum::MutexLock hold(m_pendingLock);
    if (--m_pendingCount == 0)
        m_pendingEnded.NotifyAll();
}

void MediaContainerNode::DetachTree()
{
    MediaDevice device = GetDevice();
    const uint64_t ticket = browseTicket.exchange(0);
    if (device && ticket)
        device->CancelBrowse(ticket);
    std::vector<MediaContainerNode*> children;
    GetChildContainers(&children);
    for (MediaContainerNode* child : children)
        child->DetachTree();
}

// --- servers -------------------------------------------------------------------------

MediaServerNode::MediaServerNode(std::string friendlyName, std::string uniqueName, int type, bool flag1, bool flag2,
                                 VespraManager* manager)
    : MediaContainerNode(friendlyName, uniqueName, "0", nullptr, manager), m_type(type), m_flag1(flag1), m_flag2(flag2)
{
    m_isServer = true;
    SetNames(friendlyName, uniqueName);
}

void MediaServerNode::SetNames(const std::string& friendlyName, const std::string& uniqueName)
{
    m_title = friendlyName;
    m_serverName = uniqueName;
    m_uri = "QV://" + uniqueName + "\\0";
}

bool MediaServerNode::FindNode(const char* objectId, MediaNode** out)
{
    if (!objectId || !out)
        return false;
    if (m_objectId == objectId) {
        *out = this;
        return true;
    }
    return MediaContainerNode::FindNode(objectId, out);
}

int MediaServerNode::GetIconKind() const
{
    if (m_flag2)
        return m_type == 2 ? 1 : m_type == 1 ? 3 : 0;
    return m_type == 2 ? 2 : 4;
}
