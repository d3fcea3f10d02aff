// Private to the platform layer: the shell namespace's model. An item ID is
// {cb, kind byte, UTF-8 text, 0}: the computer and the network (virtual
// folders), a place (an absolute path shown as one item: the home folder,
// "Pictures", a volume, a share) or an entry (one name inside a folder).
#pragma once

#include "shell.h"

#include <optional>
#include <string>
#include <vector>

namespace lum::shell {

enum class ItemKind : BYTE { Computer = 'C', Network = 'N', Place = 'L', Entry = 'F' };

struct Item {
    ItemKind kind { ItemKind::Entry };
    std::string text;
};

// Where a folder (or item) of the namespace is.
struct Location {
    enum Kind { Desktop, Computer, Network, Path } kind { Desktop };
    std::string path; // for Path; the desktop folder for Desktop
};

// The first item of a list, checked: a damaged or foreign id (bad size, no
// terminator, a name with '/' or a place that is not absolute) is refused.
std::optional<Item> ReadItem(LPCITEMIDLIST items);
LPITEMIDLIST MakeItemList(const std::vector<Item>& items);

Location DesktopLocation();
// The location of `relative` below `base`; nothing for a damaged list.
std::optional<Location> Resolve(const Location& base, LPCITEMIDLIST relative);
// The items a folder lists, in the shell's order.
std::vector<Item> Children(const Location& folder, DWORD contentFlags);
std::string DisplayName(const Location& location, const Item& item);
ULONG AttributesOf(const Location& location, const Item& item);
// The text of a desktop entry (a link's file): empty for anything that is not
// a regular file of an entry's size.
std::string ReadDesktopEntry(const std::string& path);
// The item list of a path from the desktop: through the computer and the
// volume holding it. Null for a relative path.
LPITEMIDLIST ListOfPath(const std::string& path);

} // namespace lum::shell
