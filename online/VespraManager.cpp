/*
 * Keeps the list of media servers on the network, lists the contents of one container at a time
 * and fetches photos to files. Discovery events and GetServers feed the server list, which
 * m_serverLock guards. A listing runs from StartBrowse, through a connection when the node is a
 * server, to BrowseCurrent, and its results come back through OnBrowseResult, which checks them
 * against the current node under m_resultLock. Windows learn of changes through posted messages
 * that carry no text, and then ask the getters for the URI or name concerned. Messages are posted
 * after the locks are released, because Post takes m_serverLock itself.
 */
#include "online/VespraManager.h"

#include "env/PrivateMessages.h"
#include "media_servers.h"
#include "online/RemoteFinders.h"
#include "user.h"

#include <algorithm>
#include <cstdio>
#include <strings.h>

namespace {

// Guards the instance pointer and the interface choice. QueueDownload also holds it while queuing,
// so that the manager can't be taken down in between.
lum::Mutex g_managerLock;
VespraManager* g_manager GUARDED_BY(g_managerLock) = nullptr;
std::string g_interface GUARDED_BY(g_managerLock);
// Tells a null name from an empty one: only a null name makes GetServers start discovery without
// an interface.
bool g_interfaceChosen GUARDED_BY(g_managerLock) = false;

// The photo formats listed, and the extension a title without one gets.
struct PhotoFormat {
    const char* mime;
    const char* extension;
};
const PhotoFormat kFormats[] = { { "image/jpeg", "jpg" }, { "image/gif", "gif" }, { "image/png", "png" },
                                 { "image/x-bmp", "bmp" }, { "image/bmp", "bmp" }, { "image/tiff", "tif" } };

// The MIME type of a protocol info ("http-get:*:image/jpeg:...").
std::string MimeOf(const std::string& protocolInfo)
{
    size_t start = 0;
    for (int field = 0; field < 2; ++field) {
        start = protocolInfo.find(':', start);
        if (start == std::string::npos)
            return std::string();
        ++start;
    }
    const size_t end = protocolInfo.find(':', start);
    return protocolInfo.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

// Any text after the last dot counts, whether or not it names a photo format. "scan." has no
// extension, and neither has "v1.2/scan", where a slash follows the dot.
bool HasExtension(const std::string& title)
{
    const size_t dot = title.rfind('.');
    return dot != std::string::npos && dot + 1 < title.size() && title.find('/', dot) == std::string::npos;
}

} // namespace

// Cuts at the last backslash and drops the first five characters of what stands before it:
// "12345srv\7" gives the server "srv" and the object id "7". Without a backslash the object id is
// empty; with five characters or fewer in front, the server is. A null URI reads as empty text,
// and either output may be null.
void SplitMediaPath(const char* uri, std::string* server, std::string* objectId)
{
    const std::string text = uri ? uri : "";
    const size_t cut = text.rfind('\\');
    const std::string before = cut == std::string::npos ? text : text.substr(0, cut);
    if (objectId)
        *objectId = cut == std::string::npos ? std::string() : text.substr(cut + 1);
    if (server)
        *server = before.size() > 5 ? before.substr(5) : std::string();
}

// Creates the manager on the first call, and again on the first call after DestroyInstance. The
// constructor runs with g_managerLock held.
VespraManager* VespraManager::Instance()
{
    lum::MutexLock hold(g_managerLock);
    if (!g_manager)
        g_manager = new VespraManager;
    return g_manager;
}

void VespraManager::DestroyInstance()
{
    // The pointer is taken out under the lock but deleted outside it: the destructor ends the
    // download jobs, and a job that needed g_managerLock in the meantime would otherwise block it.
    VespraManager* instance;
    {
        lum::MutexLock hold(g_managerLock);
        instance = g_manager;
        g_manager = nullptr;
    }
    delete instance;
}

// The name is used when discovery starts, which a manager does once, so it must be chosen before
// the first GetServers call.
void VespraManager::UseInterface(const char* name)
{
    lum::MutexLock hold(g_managerLock);
    g_interface = name ? name : "";
    g_interfaceChosen = name != nullptr;
}

VespraManager::VespraManager()
{
    RegisterRemoteFinders();
    // The callback captures the bare manager pointer, so the destructor has to unset it.
    lum::media::Discovery::Instance().SetServerCallback(
        [this](int event, const std::string& udn) { OnServerListEvent(event, udn); });
}

VespraManager::~VespraManager()
{
    // The downloads' jobs use the manager: they end first.
    m_downloads.Stop();
    lum::media::Discovery& discovery = lum::media::Discovery::Instance();
    // No server may be added once the teardown of the list begins.
    discovery.SetServerCallback(nullptr);
    // Must come while the nodes are alive: it cancels the running browse through the current
    // node's device and may clear its children.
    ClearCurrentNode();
    std::vector<std::unique_ptr<MediaServerNode>> servers;
    {
        lum::MutexLock hold(m_serverLock);
        for (auto& server : m_servers)
            server->DetachTree();
        // The nodes are moved out and freed only after Discovery has been stopped, since
        // connection callbacks carry bare node pointers.
        servers.swap(m_servers);
        m_windows.clear();
    }
    discovery.Stop();
    servers.clear();
}

bool VespraManager::AddNotifyWindow(HWND window)
{
    lum::MutexLock hold(m_serverLock);
    // A window is entered once, so it gets each message once and a single removal is enough.
    if (std::find(m_windows.begin(), m_windows.end(), window) != m_windows.end())
        return false;
    m_windows.push_back(window);
    return true;
}

bool VespraManager::RemoveNotifyWindow(HWND window)
{
    lum::MutexLock hold(m_serverLock);
    auto found = std::find(m_windows.begin(), m_windows.end(), window);
    if (found == m_windows.end())
        return false;
    m_windows.erase(found);
    return true;
}

// Works on a copy of the window list so that nothing is posted under the lock. Callers must not
// hold m_serverLock. Windows destroyed without being removed from the list are skipped.
void VespraManager::Post(UINT message, WPARAM wParam, LPARAM lParam)
{
    std::vector<HWND> windows;
    {
        lum::MutexLock hold(m_serverLock);
        windows = m_windows;
    }
    for (HWND window : windows) {
        if (IsWindow(window))
            PostMessage(window, message, wParam, lParam);
    }
}

// Returns the kept list unless forced to enumerate again. The result is never null: when discovery
// can't start, the caller gets the list as it stands.
const std::vector<std::unique_ptr<MediaServerNode>>* VespraManager::GetServers(bool force)
{
    std::string name;
    bool chosen;
    {
        lum::MutexLock hold(g_managerLock);
        name = g_interface;
        chosen = g_interfaceChosen;
    }
    {
        lum::MutexLock hold(m_serverLock);
        if (m_enumerated && !force)
            return &m_servers;
    }
    // Nothing is being listed across an enumeration: windows keep URIs and
    // look nodes up again.
    ClearCurrentNode();
    std::vector<std::unique_ptr<MediaServerNode>> dropped;
    bool started;
    {
        lum::MutexLock hold(m_serverLock);
        dropped.swap(m_servers);
        // m_titles is left alone, so GetServerTitle can still name servers that have gone.
        m_locations.clear();
        m_enumerated = true;
        m_listReady = true;
        // Read and set under one lock, so that of two concurrent callers only one starts
        // discovery.
        started = m_discoveryStarted;
        m_discoveryStarted = true;
    }
    for (auto& server : dropped)
        server->DetachTree();
    dropped.clear();
    lum::media::Discovery& discovery = lum::media::Discovery::Instance();
    // Servers found later are announced one by one (OnServerListEvent).
    if (!started && !discovery.Start(chosen ? name.c_str() : nullptr))
        return &m_servers;
    // On a forced enumeration discovery is already running, and the list is rebuilt from the
    // records it holds. A server announced by an event at the same moment is not entered twice, as
    // AddServerNode checks the UDN.
    for (const auto& record : discovery.Servers()) {
        AddServerNode(record);
        Post(WM_MEDIA_SERVERS_CHANGED, 0, 1);
    }
    return &m_servers;
}

// Call with m_serverLock held. For origins written as host:port, a second "NAS" at hostA:8200
// becomes "NAS (hostA)" when the first is on another host, and "NAS (hostA:8200)" when the first
// is at hostA:9000. Names are compared without regard to case; without an origin the name stays as
// it is.
std::string VespraManager::TitleForServer(const lum::media::ServerRecord& record)
{
    // Two servers of one name (two of the same make, left as they came) read
    // alike in every list: the one added later is told apart by its host, or
    // by its host and port when both run on one computer.
    const std::string origin = lum::media::UrlOrigin(record.location);
    const size_t colon = origin.rfind(':');
    const std::string host = colon == std::string::npos ? origin : origin.substr(0, colon);
    bool taken = false, sameHost = false;
    for (auto& server : m_servers) {
        if (strcasecmp(server->GetTitle(), record.friendlyName.c_str()) != 0)
            continue;
        taken = true;
        for (auto& [udn, place] : m_locations)
            if (udn == server->GetServerName() && place.substr(0, place.rfind(':')) == host)
                sameHost = true;
    }
    if (!taken || origin.empty())
        return record.friendlyName;
    return record.friendlyName + " (" + (sameHost ? origin : host) + ")";
}

void VespraManager::AddServerNode(const lum::media::ServerRecord& record)
{
    std::string title;
    {
        lum::MutexLock hold(m_serverLock);
        title = TitleForServer(record);
    }
    // Built outside the lock and declared before it, so a node that turns out to be a duplicate is
    // destroyed after the lock is released.
    auto node = std::make_unique<MediaServerNode>(title, record.udn, record.type, record.flag1, record.flag2, this);
    lum::MutexLock hold(m_serverLock);
    // The check and the insertion share one lock, which keeps each UDN in the list once.
    for (auto& server : m_servers) {
        if (server->GetServerName() == record.udn)
            return;
    }
    // The server is back, so GetNotifiedURI must stop naming it as removed.
    if (m_removedUri == node->GetURI())
        m_removedUri.clear();
    m_locations.emplace_back(record.udn, lum::media::UrlOrigin(record.location));
    m_titles[record.udn] = title;
    m_servers.push_back(std::move(node));
}

// Events 0 and 1 add the server if discovery still has its record, and 2 removes it; other values
// do nothing. A server already listed keeps its present node. The message's lParam is 1 after an
// addition and 0 after a removal.
void VespraManager::OnServerListEvent(int event, const std::string& udn)
{
    if (event < 0)
        return;
    if (event == 0 || event == 1) {
        for (const auto& record : lum::media::Discovery::Instance().Servers()) {
            if (record.udn != udn)
                continue;
            AddServerNode(record);
            Post(WM_MEDIA_SERVERS_CHANGED, 0, 1);
            break;
        }
    } else if (event == 2) {
        RemoveServerNode(udn);
        Post(WM_MEDIA_SERVERS_CHANGED, 0, 0);
    }
}

// The order matters: the node leaves the list first, so that no lookup can find or hold it any
// more, then it stops being current, and only then are its holds waited for. It is freed on
// return.
void VespraManager::RemoveServerNode(const std::string& udn)
{
    std::unique_ptr<MediaServerNode> removed;
    {
        lum::MutexLock hold(m_serverLock);
        auto found = std::find_if(m_servers.begin(), m_servers.end(),
                                  [&](auto& server) { return udn == server->GetServerName(); });
        if (found == m_servers.end())
            return;
        // Noted before the node is moved away, for windows that ask GetNotifiedURI which server
        // left.
        m_removedUri = (*found)->GetURI();
        removed = std::move(*found);
        m_servers.erase(found);
        m_locations.erase(std::remove_if(m_locations.begin(), m_locations.end(),
                                         [&](auto& entry) { return entry.first == udn; }),
                          m_locations.end());
    }
    {
        lum::MutexLock hold(m_resultLock);
        // Matches by server name, so any container of this server stops being current. Browse
        // events that arrive later fail the comparison in OnBrowseResult.
        if (m_current && udn == m_current->GetServerName())
            m_current = nullptr;
    }
    removed->DetachTree();
    // Waits with no lock held, so that whoever holds a container can still take the locks while
    // finishing.
    removed->WaitIdle();
}

// Looks at the server part of the URI alone, so the URI of any object on a server finds that
// server. The node is not held; HoldContainer is the lookup that pins one.
MediaServerNode* VespraManager::FindServer(const char* uri)
{
    if (!uri)
        return nullptr;
    std::string server;
    SplitMediaPath(uri, &server, nullptr);
    lum::MutexLock hold(m_serverLock);
    for (auto& node : m_servers) {
        if (strcasecmp(node->GetServerName(), server.c_str()) == 0)
            return node.get();
    }
    return nullptr;
}

MediaNode* VespraManager::FindNode(const char* uri)
{
    lum::MutexLock hold(m_serverLock);
    return FindNodeLocked(uri);
}

// Null for an unknown URI or one that names a photo. The caller owes the release of the hold, as
// the removal of the server waits for it.
MediaContainerNode* VespraManager::HoldContainer(const char* uri)
{
    // Under the server lock, which a leaving server's removal takes before
    // it waits for the holds.
    lum::MutexLock hold(m_serverLock);
    MediaNode* node = FindNodeLocked(uri);
    if (!node || !node->IsContainer())
        return nullptr;
    auto* container = static_cast<MediaContainerNode*>(node);
    container->AddHold();
    return container;
}

// Call with m_serverLock held.
MediaNode* VespraManager::FindNodeLocked(const char* uri)
{
    if (!uri)
        return nullptr;
    std::string server, objectId;
    SplitMediaPath(uri, &server, &objectId);
    MediaNode* found = nullptr;
    for (auto& node : m_servers) {
        if (strcasecmp(node->GetServerName(), server.c_str()) != 0)
            continue;
        MediaNode* match = nullptr;
        if (node->FindNode(objectId.c_str(), &match))
            found = match;
    }
    return found;
}

// Empty when nothing is being listed, which includes the time after a listing has failed.
std::string VespraManager::GetCurrentNodeURI()
{
    lum::MutexLock hold(m_resultLock);
    return m_current ? m_current->GetURI() : std::string();
}

std::string VespraManager::GetNotifiedURI()
{
    lum::MutexLock hold(m_serverLock);
    return m_removedUri;
}

std::string VespraManager::GetSilentServer()
{
    lum::MutexLock hold(m_serverLock);
    return m_silentServer;
}

// Meaningful after a WM_MEDIA_SEARCH_DONE that carries kListingUnreadable; a later successful
// listing leaves it unchanged.
std::string VespraManager::GetUnreadableURI()
{
    lum::MutexLock hold(m_resultLock);
    return m_unreadableUri;
}

// Falls back to the server name itself when no title was recorded or the title is empty.
std::string VespraManager::GetServerTitle(const std::string& serverName)
{
    lum::MutexLock hold(m_serverLock);
    auto found = m_titles.find(serverName);
    return found != m_titles.end() && !found->second.empty() ? found->second : serverName;
}

// Also true for a server that has been listed and has left since.
bool VespraManager::KnowsServer(const std::string& serverName)
{
    lum::MutexLock hold(m_serverLock);
    return m_titles.count(serverName) != 0;
}

void VespraManager::NoteSilent(const std::string& serverName)
{
    {
        lum::MutexLock hold(m_serverLock);
        // Stored before the message is posted, so a window that handles it finds the name through
        // GetSilentServer.
        m_silentServer = serverName;
    }
    Post(WM_MEDIA_SERVER_SILENT, 0, 0);
}

// Makes node current and winds up the one before it. The swap comes first: from then on
// OnBrowseResult turns away events of the old node, and its browse can be cancelled and its
// children cleared without new ones arriving. Choosing the same node again just resets the batch
// state.
void VespraManager::SetCurrentNode(MediaContainerNode* node)
{
    MediaContainerNode* old;
    {
        lum::MutexLock hold(m_resultLock);
        old = m_current;
        m_current = node;
        m_finished = false;
        m_lastBatch = 0;
    }
    if (!old || old == node)
        return;
    // The exchange hands the ticket to one caller, so a browse is cancelled at most once; 0 means
    // none is running.
    const uint64_t ticket = old->browseTicket.exchange(0);
    if (MediaDevice device = old->GetDevice(); device && ticket)
        device->CancelBrowse(ticket);
    // A node left before its listing completed loses its partial children;
    // a node below it that is about to be listed is kept.
    if (!old->IsBrowsed()) {
        MediaNode* inside = nullptr;
        if (!(node && old->FindNode(node->GetObjectId(), &inside)))
            old->ClearChildren();
    }
}

void VespraManager::ClearCurrentNode()
{
    SetCurrentNode(nullptr);
}

// True means that the request is under way; the outcome arrives as messages. A server node has no
// device to browse until it is connected, so it takes the way through OpenServer, and
// OnServerConnected then starts the listing.
bool VespraManager::StartBrowse(MediaContainerNode* node, int flags)
{
    if (!node)
        return false;
    // Set before any result can arrive, since AddObject filters by these flags.
    m_flags = flags;
    SetCurrentNode(node);
    return node->IsServer() ? OpenServer() : BrowseCurrent();
}

bool VespraManager::OpenServer()
{
    MediaContainerNode* node;
    {
        lum::MutexLock hold(m_resultLock);
        node = m_current;
    }
    if (!node || !*node->GetServerName())
        return false;
    // The node travels as a bare pointer and may have been left by the time the answer comes;
    // OnServerConnected compares it with m_current before using it.
    return lum::media::Discovery::Instance().Connect(
        node->GetServerName(), [this, node](int status, std::shared_ptr<lum::media::Server> server) {
            OnServerConnected(node, status, std::move(server));
        });
}

void VespraManager::OnServerConnected(MediaContainerNode* node, int status, std::shared_ptr<lum::media::Server> server)
{
    if (status != 0) {
        // Failure states 1 and 2 are passed on and every other one is reported as 2, so a status
        // of 7 arrives as 2. An lParam of 0 means that the connection succeeded but brought no
        // server.
        Post(WM_MEDIA_SEARCH_STATE, 0, status == 1 || status == 2 ? status : 2);
        return;
    }
    if (!server) {
        Post(WM_MEDIA_SEARCH_STATE, 0, 0);
        return;
    }
    {
        lum::MutexLock hold(m_resultLock);
        // The comparison and the changes to the node share one lock, so a node that was left
        // during the connection is not touched.
        if (m_current != node)
            return;
        node->SetDevice(server);
        // "0" is the object id of the root container in the UPnP ContentDirectory service.
        node->SetHandle("0");
    }
    Post(WM_MEDIA_SEARCH_STATE, 1, 0);
    BrowseCurrent();
}

// Needs a current node with a device and a handle, and fails without a message when one is
// lacking. A browse the device refuses (ticket 0) is also announced to the windows.
bool VespraManager::BrowseCurrent()
{
    MediaContainerNode* node;
    {
        lum::MutexLock hold(m_resultLock);
        node = m_current;
        m_finished = false;
        m_lastBatch = 0;
    }
    // The flag gathers altered names over one whole listing, so it starts clear.
    m_namesAltered = false;
    MediaDevice device = node ? node->GetDevice() : nullptr;
    if (!node || !device || node->GetHandle().empty())
        return false;
    const uint64_t ticket = device->BrowseChildren(
        node->GetHandle(), [this, node](const lum::media::BrowseEvent& event) { OnBrowseResult(node, event); });
    if (ticket == 0) {
        Post(WM_MEDIA_SEARCH_STATE, 0, 0);
        return false;
    }
    node->browseTicket = ticket;
    return true;
}

void VespraManager::OnBrowseResult(MediaContainerNode* node, const lum::media::BrowseEvent& event)
{
    int done = -1;
    std::string silent;
    bool unreadable = false;
    {
        lum::MutexLock hold(m_resultLock);
        // Compares addresses before anything is read through node, because an event can come after
        // its node was left or removed.
        if (node != m_current)
            return;
        if (event.charactersReplaced)
            m_namesAltered = true;
        done = OnContentsEvent(node, event, &silent, &unreadable);
    }
    if (done >= 0)
        Post(WM_MEDIA_SEARCH_DONE, WPARAM(done), unreadable ? kListingUnreadable : 0);
    // The exchange clears the flag as it reads it, so a listing announces altered names once,
    // after its end.
    if (done >= 0 && m_namesAltered.exchange(false))
        Post(WM_MEDIA_NAMES_ALTERED, 0, 0);
    if (!silent.empty())
        NoteSilent(silent);
}

// Call with m_resultLock held. Returns 1 when the listing is complete, 0 when it failed and -1
// while there is nothing to announce. What must be posted is handed back through the outputs, as
// the caller posts after unlocking.
int VespraManager::OnContentsEvent(MediaContainerNode* node, const lum::media::BrowseEvent& event, std::string* silent,
                                   bool* unreadable)
{
    switch (event.kind) {
    case 1:
        if (!m_finished) {
            AddBrowseResults(node, event.objects);
            // Set for a batch without objects too, which lets the listing of an empty folder
            // complete.
            m_lastBatch = 1;
        }
        return -1;
    case 2:
        // A completion before any batch is not one.
        if ((m_lastBatch == 1 || m_lastBatch == 4) && !m_finished) {
            m_finished = true;
            node->MarkBrowsed();
            node->browseTicket = 0;
            return 1;
        }
        return -1;
    case 3:
        // With no current node, further events of this browse are ignored.
        m_current = nullptr;
        node->browseTicket = 0;
        // A partial listing is dropped, while a node that was once listed in full keeps its
        // children.
        if (!node->IsBrowsed())
            node->ClearChildren();
        if (event.status == lum::media::kOpGone) {
            *silent = node->GetServerName();
        } else {
            // The server answered, with nothing that could be read: the
            // folder is not known to be empty.
            m_unreadableUri = node->GetURI();
            *unreadable = true;
        }
        return 0;
    default:
        return -1;
    }
}

int VespraManager::AddBrowseResults(MediaContainerNode* node, const std::vector<lum::media::Object>& objects)
{
    int added = 0;
    for (const auto& object : objects)
        added += AddObject(node, object);
    return added;
}

// Adds a container or photo the flags ask for and answers whether it did. A protected photo is
// left out. An unprotected one is listed when it has a URL and a size that isn't negative, or when
// its MIME type is in kFormats; only the latter makes it downloadable.
bool VespraManager::AddObject(MediaContainerNode* parent, const lum::media::Object& object)
{
    MediaDevice device = parent->GetDevice();
    if (object.container) {
        if (!(m_flags & kBrowseContainers))
            return false;
        auto child = std::make_unique<MediaContainerNode>(object.title, parent->GetServerName(), object.id, device,
                                                          this);
        // The handle is what BrowseCurrent sends to the device when this child is opened.
        child->SetHandle(object.id);
        parent->AddChildContainer(std::move(child));
        return true;
    }
    // rfind from position 0 is a prefix test, so subclasses such as "object.item.imageItem.photo"
    // pass as well.
    if (!(m_flags & kBrowsePhotos) || object.upnpClass.rfind("object.item.imageItem", 0) != 0 ||
        object.resources.empty())
        return false;
    // The original, not a resized or converted copy.
    size_t index = 0;
    // Resources marked "1", "0" give index 1; when all are marked as transformed, the first one is
    // used.
    for (size_t i = 0; i < object.resources.size(); ++i) {
        if (object.resources[i].transformed.empty() || object.resources[i].transformed == "0") {
            index = i;
            break;
        }
    }
    const lum::media::Resource& res = object.resources[index];
    const bool isProtected = !res.protection.empty();
    bool usable = !isProtected && !res.url.empty() && res.size >= 0;
    bool downloadable = false;
    std::string title = object.title;
    const std::string mime = MimeOf(res.protocolInfo);
    for (const PhotoFormat& format : kFormats) {
        if (strcasecmp(mime.c_str(), format.mime) != 0)
            continue;
        // For a JPEG, "IMG." and "IMG" both become "IMG.jpg", while "IMG.png" stays as it is.
        if (!title.empty() && title.back() == '.')
            title += format.extension;
        else if (!HasExtension(title))
            title = title + "." + format.extension;
        downloadable = !isProtected;
        usable = usable || downloadable;
        break;
    }
    if (!usable)
        return false;
    auto photo = std::make_unique<MediaPhotoNode>(title, parent->GetServerName(), object.id, device, res.url, this);
    photo->SetFlags(usable, downloadable);
    // The node keeps the size as an int; an unknown size, or one of INT32_MAX and above, is stored
    // as 0.
    photo->SetSize(res.size > 0 && res.size < INT32_MAX ? static_cast<int>(res.size) : 0);
    photo->SetContent(object.id);
    // Taken before ownership moves to the parent. Whether the name was shortened is read after
    // AddItem, which assigns the cache path.
    const MediaPhotoNode* added = photo.get();
    parent->AddItem(std::move(photo)); // gives it its cache path
    if (added->IsNameShortened())
        m_namesAltered = true;
    return true;
}

// Empty for a null name and for a server that is no longer listed; Download treats both as gone.
std::string VespraManager::OriginOfServer(const char* serverName)
{
    lum::MutexLock hold(m_serverLock);
    for (auto& entry : m_locations) {
        if (serverName && strcasecmp(entry.first.c_str(), serverName) == 0)
            return entry.second;
    }
    return std::string();
}

bool VespraManager::DownloadToFile(const char* url, const char* path, int sizeHint, const char* serverName)
{
    return Download(url, path, sizeHint, serverName, nullptr) == lum::media::kOpDone;
}

// Returns the kOp status and tells the windows when the server was silent or the disk full.
// Missing arguments fail without a message.
int VespraManager::Download(const char* url, const char* path, int sizeHint, const char* serverName,
                            const std::atomic<bool>* cancelled)
{
    if (!url || !*url || !path || !*path)
        return lum::media::kOpFailed;
    const std::string origin = OriginOfServer(serverName);
    // Twice the expected size leaves room for a wrong hint, and a hint of 0 leaves
    // kMaxDownloadBytes. The cast comes before the doubling: a hint of 1,500,000,000 gives
    // 3,000,000,000, which an int can't hold.
    const int64_t cap = std::max<int64_t>(kMaxDownloadBytes, int64_t(sizeHint) * 2);
    // A server no longer known has left the network.
    const int status = origin.empty() ? lum::media::kOpGone
                                      : lum::media::DownloadResource(url, origin, path, cap, kDownloadSeconds, cancelled);
    // A download the caller cancelled says nothing about the server, so it isn't reported as
    // silent.
    if (status == lum::media::kOpGone && !(cancelled && cancelled->load()))
        NoteSilent(serverName ? serverName : "");
    if (status == lum::media::kOpNoRoom)
        Post(WM_MEDIA_DISK_FULL, 0, 0);
    return status;
}

// True means queued, not finished; false means there is no manager. The job receives the queue's
// stop flag, which has the type Download takes for cancelling, so a long transfer can end when the
// queue stops.
bool VespraManager::QueueDownload(const std::string& serverName, DownloadJob job)
{
    // Under the instance lock: a manager being destroyed is no longer the
    // instance, and one queued to before stops this job in its destructor.
    lum::MutexLock hold(g_managerLock);
    VespraManager* manager = g_manager;
    if (!manager)
        return false;
    manager->m_downloads.Queue(serverName, [manager, job = std::move(job)](const std::atomic<bool>& stop) {
        job(*manager, stop);
    });
    return true;
}
