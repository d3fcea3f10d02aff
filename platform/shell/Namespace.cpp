/*
 * Translates between item lists, the byte form in which the shell names things, and places in the
 * file system. ListOfPath cuts a path into items and MakeItemList packs them; ReadItem unpacks and
 * checks one item, and Resolve walks a list from a base location to the one it names. Children
 * lists a location, and DisplayName and AttributesOf describe an item in it. Desktop entries that
 * link to a folder are treated as that folder throughout, by way of DesktopLinkTarget. Nothing is
 * cached: the disk is asked anew on each call.
 */
#include "shell/Namespace.h"

#include "kernel.h"
#include "kernel_files.h"
#include "kernel_read.h"
#include "shell/FolderLocations.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

namespace lum::shell {

std::string ReadDesktopEntry(const std::string& path)
{
    // Any name ending in .desktop is read while a folder is listed: a FIFO
    // named so would hold the listing for ever, a link to a device would
    // never end, and no entry is anywhere near this long.
    constexpr size_t kLongestEntry = 64 * 1024;
    const int fd = lum::OpenRegularFile(path.c_str());
    if (fd < 0)
        return {};
    std::string text;
    // One byte more than allowed is asked for, so that a file of exactly 65536 bytes, which is
    // accepted, can be told from a longer one, which gives an empty text like one that cannot be
    // read.
    const bool read = lum::ReadFileToEnd(fd, text, 0, kLongestEntry + 1);
    ::close(fd);
    return read && text.size() <= kLongestEntry ? text : std::string();
}

namespace {

bool IsNamespaceFolder(const std::string& path)
{
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode); // links followed
}

// The root already ends in a slash; without the special case its items would begin with "//".
std::string JoinNamespacePath(const std::string& folder, const std::string& name) { return folder == "/" ? "/" + name : folder + "/" + name; }

std::string BaseName(const std::string& path)
{
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The value of a key of a desktop entry's [Desktop Entry] group.
std::string DesktopEntryValue(const std::string& path, const std::string& key)
{
    // The file is read again for each key. The first match in the group wins, and the key must be
    // followed directly by "=", so "Name" does not pick up a translated "Name[de]=" line.
    std::istringstream in(ReadDesktopEntry(path));
    std::string line;
    bool inGroup = false;
    while (std::getline(in, line)) {
        if (!line.empty() && line[0] == '[') {
            inGroup = line == "[Desktop Entry]";
            continue;
        }
        if (inGroup && line.compare(0, key.size() + 1, key + "=") == 0)
            return line.substr(key.size() + 1);
    }
    return {};
}

// The gvfs mounts of the desktop (cameras, phones, shares) as (path, kind).
std::vector<std::string> GvfsMounts(bool network)
{
    // Holds paths of one sort: the remote ones when `network` is true, otherwise the rest. It
    // stays empty when the session has no absolute runtime folder.
    std::vector<std::string> found;
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (!runtime || *runtime != '/')
        return found;
    const std::string folder = std::string(runtime) + "/gvfs";
    DIR* dir = opendir(folder.c_str());
    if (!dir)
        return found;
    static const char* const remote[] = { "smb-share:", "sftp:", "ftp:", "ftps:", "dav:", "davs:", "afp-volume:", "nfs:" };
    while (const dirent* entry = readdir(dir)) {
        const std::string name = entry->d_name;
        if (name == "." || name == "..")
            continue;
        // The sort is told from the scheme in front of the mount's name. A scheme not in the
        // table, such as "gphoto2:", counts as local.
        const bool isRemote = std::any_of(std::begin(remote), std::end(remote), [&](const char* p) { return name.rfind(p, 0) == 0; });
        if (isRemote == network)
            found.push_back(folder + "/" + name);
    }
    closedir(dir);
    // readdir gives no set order; sorting keeps the list the same from one call to the next.
    std::sort(found.begin(), found.end());
    return found;
}

// "smb-share:server=nas,share=photos" -> "photos on nas"; "gphoto2:host=Canon_EOS" -> "Canon EOS".
std::string GvfsDisplayName(const std::string& name)
{
    const size_t colon = name.find(':');
    std::string share, host;
    // Starts behind the colon and takes one "key=value" per round. In
    // "smb-share:server=nas,share=photos" the rounds see "server=nas" and "share=photos"; keys
    // other than share, host and server are passed over.
    size_t at = colon == std::string::npos ? name.size() : colon + 1;
    while (at < name.size()) {
        const size_t end = std::min(name.find(',', at), name.size());
        const std::string pair = name.substr(at, end - at);
        const size_t equals = pair.find('=');
        if (equals != std::string::npos) {
            const std::string key = pair.substr(0, equals);
            std::string value = pair.substr(equals + 1);
            std::string decoded;
            for (size_t i = 0; i < value.size(); ++i) {
                // "%20" becomes a space. An escape cut off at the end stays as written, and an
                // underscore that came from "%5F" is kept, since just a literal one turns into a
                // space.
                if (value[i] == '%' && i + 2 < value.size()) {
                    decoded += char(std::strtol(value.substr(i + 1, 2).c_str(), nullptr, 16));
                    i += 2;
                } else {
                    decoded += value[i] == '_' ? ' ' : value[i];
                }
            }
            if (key == "share")
                share = decoded;
            else if (key == "host" || key == "server")
                host = decoded;
        }
        at = end + 1;
    }
    if (!share.empty())
        return host.empty() ? share : share + " on " + host;
    return host.empty() ? name : host;
}

std::vector<std::string> Volumes(bool network)
{
    std::vector<std::string> volumes;
    // The first call asks for the length, the second fills the buffer. The result is a row of
    // strings, each with its own NUL, closed by an empty one; the two spare zero bytes make sure
    // that end is there.
    const DWORD needed = GetLogicalDriveStrings(0, nullptr);
    std::vector<char> list(needed + 2, 0);
    if (needed && GetLogicalDriveStrings(DWORD(list.size()), list.data())) {
        for (const char* root = list.data(); *root; root += strlen(root) + 1) {
            std::string point = root;
            // Volumes are kept without the final slash, except "/" itself; ListOfPath and
            // DisplayName add it where they need it. GetDriveType still gets the root as listed.
            if (point.size() > 1 && point.back() == '/')
                point.pop_back();
            if ((GetDriveType(root) == DRIVE_REMOTE) == network)
                volumes.push_back(point);
        }
    }
    for (const std::string& gvfs : GvfsMounts(network))
        volumes.push_back(gvfs);
    return volumes;
}

bool HasSubfolder(const std::string& folder)
{
    DIR* dir = opendir(folder.c_str());
    if (!dir)
        return false;
    bool found = false;
    while (const dirent* entry = readdir(dir)) {
        if (entry->d_name[0] == '.')
            continue;
        // The type in the entry saves a stat for most names. A link has to be followed to know,
        // and some file systems report DT_UNKNOWN.
        if (entry->d_type == DT_DIR || ((entry->d_type == DT_LNK || entry->d_type == DT_UNKNOWN) && IsNamespaceFolder(JoinNamespacePath(folder, entry->d_name)))) {
            found = true;
            break;
        }
    }
    closedir(dir);
    return found;
}

std::string PathOfItem(const Location& location, const Item& item)
{
    // A place carries its full path, an entry just a name that needs its folder. The computer and
    // the network have no path and give an empty text.
    if (item.kind == ItemKind::Place)
        return item.text;
    if (item.kind == ItemKind::Entry && (location.kind == Location::Path || location.kind == Location::Desktop))
        return JoinNamespacePath(location.path, item.text);
    return {};
}

// A desktop entry that links to a folder: its target.
std::string DesktopLinkTarget(const std::string& path)
{
    // The name is tested first, so that ordinary files are not opened while a folder is listed.
    if (path.size() < 8 || path.compare(path.size() - 8, 8, ".desktop") != 0)
        return {};
    if (DesktopEntryValue(path, "Type") != "Link")
        return {};
    const std::string url = DesktopEntryValue(path, "URL");
    if (url.rfind("file://", 0) != 0)
        return {};
    std::string target;
    for (size_t i = 7; i < url.size(); ++i) {
        if (url[i] == '%' && i + 2 < url.size()) {
            target += char(std::strtol(url.substr(i + 1, 2).c_str(), nullptr, 16));
            i += 2;
        } else {
            target += url[i];
        }
    }
    return target;
}

} // namespace

std::optional<Item> ReadItem(LPCITEMIDLIST items)
{
    if (!items)
        return std::nullopt;
    // An item is a 16-bit size, a kind byte, the text and a closing NUL, so "abc" takes 4 + 3 = 7
    // bytes. The size is copied out because items follow each other unpadded and may start at an
    // odd address.
    USHORT cb;
    memcpy(&cb, items, sizeof cb);
    // Less than 4 cannot hold the fixed bytes; this also catches the size 0 that ends a list.
    if (cb < 4)
        return std::nullopt;
    const auto* bytes = reinterpret_cast<const BYTE*>(items);
    if (bytes[cb - 1] != 0)
        return std::nullopt;
    Item item;
    item.kind = ItemKind(bytes[2]);
    item.text.assign(reinterpret_cast<const char*>(bytes + 3), cb - 4);
    // A NUL inside would make the C calls further on see a shorter path than the one checked here.
    if (item.text.find('\0') != std::string::npos)
        return std::nullopt;
    switch (item.kind) {
    case ItemKind::Computer:
    case ItemKind::Network:
        return item;
    case ItemKind::Place:
        return !item.text.empty() && item.text[0] == '/' && item.text.find("/../") == std::string::npos ? std::optional(item) : std::nullopt;
    case ItemKind::Entry:
        // An entry has to be a single name, so that joining it to a folder gives something
        // directly in that folder.
        return !item.text.empty() && item.text != "." && item.text != ".." && item.text.find('/') == std::string::npos
            ? std::optional(item)
            : std::nullopt;
    }
    // Reached by a kind byte that is none of the four, as it is taken from the list unchecked.
    return std::nullopt;
}

LPITEMIDLIST MakeItemList(const std::vector<Item>& items)
{
    // The 2 bytes are the closing size of 0; an empty vector gives a list of just that. The caller
    // owns the result and frees it with CoTaskMemFree; null means there was no memory.
    size_t size = 2;
    for (const Item& item : items)
        size += 4 + item.text.size();
    auto* bytes = static_cast<BYTE*>(CoTaskMemAlloc(size));
    if (!bytes)
        return nullptr;
    BYTE* at = bytes;
    for (const Item& item : items) {
        const USHORT cb = USHORT(4 + item.text.size());
        memcpy(at, &cb, 2);
        at[2] = BYTE(item.kind);
        memcpy(at + 3, item.text.data(), item.text.size());
        at[cb - 1] = 0;
        at += cb;
    }
    at[0] = at[1] = 0;
    return reinterpret_cast<LPITEMIDLIST>(bytes);
}

Location DesktopLocation() { return Location { Location::Desktop, SpecialFolderPath(CSIDL_DESKTOPDIRECTORY) }; }

std::optional<Location> Resolve(const Location& base, LPCITEMIDLIST relative)
{
    Location location = base;
    // A null or empty list names the base itself. ReadItem must approve an item before ILGetNext
    // uses its size to step on.
    for (LPCITEMIDLIST at = relative; at && reinterpret_cast<const SHITEMID*>(at)->cb; at = ILGetNext(at)) {
        const std::optional<Item> item = ReadItem(at);
        if (!item)
            return std::nullopt;
        switch (item->kind) {
        case ItemKind::Computer:
            location = Location { Location::Computer, {} };
            break;
        case ItemKind::Network:
            location = Location { Location::Network, {} };
            break;
        case ItemKind::Place:
            location = Location { Location::Path, item->text };
            break;
        case ItemKind::Entry: {
            // An entry extends the path so far, so it needs a location that has one. The other
            // kinds replace the location whatever came before.
            if (location.kind != Location::Path && location.kind != Location::Desktop)
                return std::nullopt;
            std::string path = JoinNamespacePath(location.path, item->text);
            if (const std::string target = DesktopLinkTarget(path); !target.empty() && IsNamespaceFolder(target))
                path = target; // a desktop entry linking to a folder opens the folder
            location = Location { Location::Path, path };
            break;
        }
        }
    }
    return location;
}

std::vector<Item> Children(const Location& folder, DWORD flags)
{
    std::vector<Item> items;
    const bool folders = flags & SHCONTF_FOLDERS;
    const bool files = flags & SHCONTF_NONFOLDERS;
    // These stand before the desktop's files and stay there, because the sort further down covers
    // the directory entries alone.
    if (folder.kind == Location::Desktop && folders) {
        items.push_back(Item { ItemKind::Computer, {} });
        for (int csidl : kDesktopPlaces) {
            const std::string path = SpecialFolderPath(csidl);
            if (!path.empty() && IsNamespaceFolder(path))
                items.push_back(Item { ItemKind::Place, path });
        }
        items.push_back(Item { ItemKind::Network, {} });
    }
    if (folder.kind == Location::Computer || folder.kind == Location::Network) {
        if (folders)
            for (const std::string& volume : Volumes(folder.kind == Location::Network))
                items.push_back(Item { ItemKind::Place, volume });
        return items;
    }
    DIR* dir = opendir(folder.path.c_str());
    // A folder that cannot be opened adds nothing; on the desktop the fixed items above are still
    // returned.
    if (!dir)
        return items;
    std::vector<Item> entries;
    while (const dirent* entry = readdir(dir)) {
        const std::string name = entry->d_name;
        if (name == "." || name == "..")
            continue;
        if (name[0] == '.' && !(flags & SHCONTF_INCLUDEHIDDEN))
            continue;
        const std::string path = JoinNamespacePath(folder.path, name);
        const std::string linked = DesktopLinkTarget(path);
        const bool isFolder = IsNamespaceFolder(path) || (!linked.empty() && IsNamespaceFolder(linked));
        // An item is wanted by what it opens: a desktop entry linking to a folder is listed with
        // the folders and not with the files.
        if (isFolder ? folders : files)
            entries.push_back(Item { ItemKind::Entry, name });
    }
    closedir(dir);
    std::sort(entries.begin(), entries.end(), [](const Item& a, const Item& b) {
        const int order = strcasecmp(a.text.c_str(), b.text.c_str());
        // Names equal but for case are ordered by their bytes, "A" before "a", so that the order
        // does not depend on readdir.
        return order ? order < 0 : a.text < b.text;
    });
    items.insert(items.end(), entries.begin(), entries.end());
    return items;
}

std::string DisplayName(const Location& location, const Item& item)
{
    switch (item.kind) {
    case ItemKind::Computer:
        return "Computer";
    case ItemKind::Network:
        return "Network";
    case ItemKind::Entry: {
        const std::string path = PathOfItem(location, item);
        if (!DesktopLinkTarget(path).empty()) {
            const std::string name = DesktopEntryValue(path, "Name");
            // Without a name of its own the entry shows its file name less the 8 bytes of
            // ".desktop".
            return name.empty() ? item.text.substr(0, item.text.size() - 8) : name;
        }
        return item.text;
    }
    case ItemKind::Place:
        break;
    }
    const std::string& path = item.text;
    if (path == SpecialFolderPath(CSIDL_PROFILE))
        return "Home";
    if (path.find("/gvfs/") != std::string::npos)
        return GvfsDisplayName(BaseName(path));
    if (location.kind == Location::Computer || location.kind == Location::Network) {
        char label[MAX_PATH] = {};
        const std::string root = path == "/" ? "/" : path + "/";
        // The volume is asked for with a final slash, as a root. Without a label the last part of
        // the path serves, but "/" has none and needs the fixed name below.
        if (GetVolumeInformation(root.c_str(), label, sizeof label, nullptr, nullptr, nullptr, nullptr, 0) && label[0])
            return label;
        if (path == "/")
            return "File System";
    }
    return BaseName(path);
}

ULONG AttributesOf(const Location& location, const Item& item)
{
    if (item.kind == ItemKind::Computer || item.kind == ItemKind::Network)
        return SFGAO_FOLDER | SFGAO_HASSUBFOLDER | SFGAO_FILESYSANCESTOR | SFGAO_HASPROPSHEET;
    const std::string path = PathOfItem(location, item);
    struct stat link {};
    // lstat does not follow links, so a link whose target is gone still gets attributes; 0 means
    // that there is no such item.
    if (path.empty() || ::lstat(path.c_str(), &link) != 0)
        return 0;
    ULONG attributes = SFGAO_FILESYSTEM | SFGAO_HASPROPSHEET;
    const std::string linked = DesktopLinkTarget(path);
    const bool isFolder = IsNamespaceFolder(path) || (!linked.empty() && IsNamespaceFolder(linked));
    if (!linked.empty())
        attributes |= SFGAO_LINK;
    if (isFolder) {
        attributes |= SFGAO_FOLDER | SFGAO_FILESYSANCESTOR | SFGAO_DROPTARGET;
        // For a desktop entry the subfolders are those of its target, since the entry itself is a
        // file.
        if (HasSubfolder(linked.empty() ? path : linked))
            attributes |= SFGAO_HASSUBFOLDER;
    } else {
        attributes |= SFGAO_STREAM;
    }
    // Places are fixed points such as volumes and cannot be moved, renamed or deleted here;
    // entries are offered all of it.
    if (item.kind == ItemKind::Entry)
        attributes |= SFGAO_CANCOPY | SFGAO_CANMOVE | SFGAO_CANRENAME | SFGAO_CANDELETE | SFGAO_CANLINK;
    if (item.text.size() && BaseName(item.text)[0] == '.')
        attributes |= SFGAO_HIDDEN;
    if (::access(path.c_str(), W_OK) != 0)
        attributes |= SFGAO_READONLY;
    if (item.kind == ItemKind::Place && (location.kind == Location::Computer || location.kind == Location::Network)) {
        const UINT type = GetDriveType((path == "/" ? path : path + "/").c_str());
        // Mounts under gvfs count as removable whatever the drive type says.
        if (type == DRIVE_REMOVABLE || type == DRIVE_CDROM || path.find("/gvfs/") != std::string::npos)
            attributes |= SFGAO_REMOVABLE;
        if (type == DRIVE_REMOTE)
            attributes |= SFGAO_SHARE;
    }
    return attributes;
}

LPITEMIDLIST ListOfPath(const std::string& given)
{
    if (given.empty() || given[0] != '/')
        return nullptr;
    char full[4096];
    std::string path = GetFullPathName(given.c_str(), sizeof full, full, nullptr) ? full : given;
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    // The volume holding the path: the longest listed root that prefixes it.
    std::string best;
    bool network = false;
    for (bool remote : { false, true })
        for (const std::string& volume : Volumes(remote)) {
            // The added slash keeps "/media/usb" from claiming "/media/usb2"; "/" holds every path
            // and needs its own test.
            const bool under = volume == "/" || path == volume || path.rfind(volume + "/", 0) == 0;
            // With equal lengths the first one found stays, so a local volume comes before a
            // network one.
            if (under && (best.empty() || volume.size() > best.size())) {
                best = volume;
                network = remote;
            }
        }
    std::vector<Item> items;
    if (best.empty()) {
        items.push_back(Item { ItemKind::Place, path }); // on no listed volume: the place itself
        return MakeItemList(items);
    }
    items.push_back(Item { network ? ItemKind::Network : ItemKind::Computer, {} });
    items.push_back(Item { ItemKind::Place, best });
    // The first byte behind the volume and its slash. For "/media/usb/photos/a.jpg" on
    // "/media/usb" this is 11, and the entries "photos" and "a.jpg" follow. When the path is the
    // volume itself, the start lies at or past the end and no entry is added.
    size_t at = best == "/" ? 1 : best.size() + 1;
    while (at < path.size()) {
        const size_t end = std::min(path.find('/', at), path.size());
        items.push_back(Item { ItemKind::Entry, path.substr(at, end - at) });
        at = end + 1;
    }
    return MakeItemList(items);
}

} // namespace lum::shell
