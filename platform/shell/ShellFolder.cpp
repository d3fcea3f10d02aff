// Item ID lists, and IShellFolder over the namespace's model.
#include "shell.h"
#include "kernel.h"

#include "ole/ComObject.h"
#include "shell/Namespace.h"
#include "shell/FolderLocations.h"

#include <atomic>
#include <cstring>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

using lum::shell::Item;
using lum::shell::ItemKind;
using lum::shell::Location;

namespace {

// Size of the first item, its own size field included; 0 for a null list or at the terminator. It
// is copied out with memcpy because items of odd length leave the next one unaligned.
USHORT IdSize(LPCITEMIDLIST items)
{
    USHORT cb = 0;
    if (items)
        memcpy(&cb, items, sizeof cb);
    return cb;
}

std::string Utf8(LPCWSTR text)
{
    if (!text)
        return {};
    // The -1 makes the length count the terminator, so the string is one shorter and the second
    // call's final zero lands on the string's own terminator. A failed conversion gives an empty
    // string.
    const int length = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
    std::string out(size_t(length > 0 ? length - 1 : 0), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text, -1, out.data(), length, nullptr, nullptr);
    return out;
}

// Short text goes inside the STRRET: 259 bytes and the terminator just fill MAX_PATH. Longer text
// is allocated as UTF-16, and whoever reads the result must free it, as StrRetToBuf does.
void SetStrRet(STRRET* out, const std::string& text)
{
    if (text.size() < MAX_PATH) {
        out->uType = STRRET_CSTR;
        memcpy(out->cStr, text.c_str(), text.size() + 1);
        return;
    }
    const int length = MultiByteToWideChar(CP_UTF8, 0, text.c_str(), -1, nullptr, 0);
    out->uType = STRRET_WSTR;
    out->pOleStr = static_cast<LPWSTR>(CoTaskMemAlloc(size_t(length) * sizeof(WCHAR)));
    MultiByteToWideChar(CP_UTF8, 0, text.c_str(), -1, out->pOleStr, length);
}

// Lets the enumerator hand out each child as a list of one item, relative to the folder being
// listed.
LPITEMIDLIST ListOfItem(const Item& item) { return lum::shell::MakeItemList({ item }); }

using IdListEnumerator = lum::ole::ListEnumerator<IEnumIDList, IID_IEnumIDList, Item, LPITEMIDLIST, ListOfItem>;

// Sort rank of a kind for CompareIDs. The enum's own values would not do: they are letters, and
// 'F' for an entry comes before 'L' for a place.
int KindOrder(const Item& item)
{
    switch (item.kind) {
    case ItemKind::Computer:
        return 0;
    case ItemKind::Place:
        return 1;
    case ItemKind::Network:
        return 2;
    case ItemKind::Entry:
        return 3;
    }
    return 4;
}

// A folder is only its Location, fixed at construction. Item lists passed in are relative to it
// and are resolved again on each call, so nothing read from the disk is kept between calls.
class ShellFolder final : public lum::ole::ComObject<IShellFolder, IID_IShellFolder> {
public:
    explicit ShellFolder(Location location)
        : m_location(std::move(location))
    {
    }

    // Absolute paths are understood only by the desktop; the desktop and real folders also take
    // names relative to themselves. The computer and the network refuse names altogether.
    HRESULT ParseDisplayName(HWND, IBindCtx*, LPWSTR name, ULONG* eaten, LPITEMIDLIST* items, ULONG* attributes) override
    {
        if (!name || !items)
            return E_INVALIDARG;
        *items = nullptr;
        const std::string text = Utf8(name);
        // Indexing an empty string at 0 yields '\0', so an empty name falls to the next branch and
        // ends there as not found.
        if (m_location.kind == Location::Desktop && text[0] == '/') {
            *items = lum::shell::ListOfPath(text);
        } else if (m_location.kind == Location::Path || m_location.kind == Location::Desktop) {
            // Names inside this folder, one item per component.
            std::vector<Item> list;
            size_t at = 0;
            while (at < text.size()) {
                // Empty parts and "." are dropped, so "a//b/./c" gives a, b, c. ".." is refused,
                // since a list only leads downwards and has no item for a parent.
                const size_t end = std::min(text.find('/', at), text.size());
                const std::string part = text.substr(at, end - at);
                if (part == "..")
                    return E_INVALIDARG;
                if (!part.empty() && part != ".")
                    list.push_back(Item { ItemKind::Entry, part });
                at = end + 1;
            }
            // One check of the joined path covers all its components, and the list is built only
            // once that path is known to exist.
            std::string path = m_location.path;
            for (const Item& item : list)
                path += "/" + item.text;
            if (list.empty() || ::access(path.c_str(), F_OK) != 0)
                return HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND);
            *items = lum::shell::MakeItemList(list);
        } else {
            return E_INVALIDARG;
        }
        if (!*items)
            return HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND);
        if (eaten)
            *eaten = ULONG(std::char_traits<char16_t>::length(name));
        // On entry the mask holds the bits the caller asks about, on return those the last item
        // has. AttributesOf needs the folder holding the item, hence the clone with its last item
        // cut off; `last` points into *items, so freeing the clone does not touch it.
        if (attributes && *attributes) {
            LPCITEMIDLIST last = ILFindLastID(*items);
            LPITEMIDLIST parent = ILClone(*items);
            ILRemoveLastID(parent);
            const std::optional<Location> where = lum::shell::Resolve(m_location, parent);
            const std::optional<Item> item = lum::shell::ReadItem(last);
            *attributes &= where && item ? lum::shell::AttributesOf(*where, *item) : 0;
            ILFree(parent);
        }
        return S_OK;
    }

    HRESULT EnumObjects(HWND, DWORD flags, IEnumIDList** items) override
    {
        if (!items)
            return E_INVALIDARG;
        // Listing a directory needs read permission, and reaching its entries needs execute
        // permission. Virtual folders have no directory to check.
        if (m_location.kind == Location::Path && ::access(m_location.path.c_str(), R_OK | X_OK) != 0) {
            *items = nullptr;
            return HRESULT_FROM_WIN32(ERROR_ACCESS_DENIED);
        }
        *items = new IdListEnumerator(lum::shell::Children(m_location, flags));
        return S_OK;
    }

    HRESULT BindToObject(LPCITEMIDLIST items, IBindCtx*, REFIID iid, void** object) override
    {
        if (!object)
            return E_POINTER;
        *object = nullptr;
        const std::optional<Location> location = lum::shell::Resolve(m_location, items);
        if (!location)
            return E_INVALIDARG;
        // stat follows symbolic links, so a link to a directory can be opened as a folder, while a
        // plain file is refused.
        if (location->kind == Location::Path) {
            struct stat st {};
            if (::stat(location->path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
                return E_INVALIDARG;
        }
        auto* folder = new ShellFolder(*location);
        const HRESULT result = folder->QueryInterface(iid, object);
        // Drops the creating reference. If QueryInterface succeeded the caller's reference keeps
        // the folder alive, otherwise this deletes it.
        folder->Release();
        return result;
    }

    HRESULT BindToStorage(LPCITEMIDLIST, IBindCtx*, REFIID, void** object) override
    {
        if (object)
            *object = nullptr;
        return E_NOTIMPL;
    }

    // Walks both lists in step, and the first pair of items that differs decides. Within a pair
    // the kind counts first, then the desktop's own order, the display name and last the exact
    // text.
    HRESULT CompareIDs(LPARAM, LPCITEMIDLIST a, LPCITEMIDLIST b) override
    {
        Location location = m_location;
        while (true) {
            const bool endA = IdSize(a) == 0, endB = IdSize(b) == 0;
            // When one list is the start of the other, the shorter sorts first: a parent comes
            // before what it contains.
            if (endA || endB)
                return Result(endA == endB ? 0 : endA ? -1 : 1);
            const std::optional<Item> itemA = lum::shell::ReadItem(a), itemB = lum::shell::ReadItem(b);
            if (!itemA || !itemB)
                return E_INVALIDARG;
            int order = KindOrder(*itemA) - KindOrder(*itemB);
            if (!order && itemA->kind == ItemKind::Place && location.kind == Location::Desktop) {
                // The desktop keeps its own order: home, pictures, documents.
                auto rank = [](const std::string& path) {
                    int r = 0;
                    for (int csidl : lum::shell::kDesktopPlaces) {
                        if (lum::shell::SpecialFolderPath(csidl) == path)
                            return r;
                        ++r;
                    }
                    // Places outside the table all get its length as rank, so they follow the
                    // known ones and are ordered among themselves by name.
                    return r;
                };
                order = rank(itemA->text) - rank(itemB->text);
            }
            if (!order) {
                const std::string nameA = lum::shell::DisplayName(location, *itemA);
                const std::string nameB = lum::shell::DisplayName(location, *itemB);
                order = strcasecmp(nameA.c_str(), nameB.c_str());
                // "Photo" and "photo" tie without case, and two places may share a display name.
                // The exact text separates them, because a result of 0 must mean the same item.
                if (!order)
                    order = itemA->text.compare(itemB->text);
            }
            if (order)
                return Result(order);
            // The pair is equal here, so a's item serves for both lists. The location has to move
            // down with them, since display names and the desktop order depend on the folder.
            LPITEMIDLIST first = ILCloneFirst(a);
            const std::optional<Location> next = lum::shell::Resolve(location, first);
            ILFree(first);
            if (!next)
                return E_INVALIDARG;
            location = *next;
            a = ILGetNext(a);
            b = ILGetNext(b);
        }
    }

    HRESULT CreateViewObject(HWND, REFIID, void** object) override
    {
        if (object)
            *object = nullptr;
        return E_NOTIMPL;
    }

    // Keeps the requested bits that all the items share: items with bits 110 and 011 leave 010.
    // Starting from all ones makes the first item count fully; with no items the result is 0.
    HRESULT GetAttributesOf(UINT count, LPCITEMIDLIST* items, ULONG* attributes) override
    {
        if (!attributes || (count && !items))
            return E_INVALIDARG;
        ULONG all = count ? ~0u : 0;
        for (UINT i = 0; i < count; ++i) {
            // An item may be several levels deep, so its own parent is resolved before its
            // attributes are asked for.
            LPITEMIDLIST parent = ILClone(items[i]);
            ILRemoveLastID(parent);
            const std::optional<Location> where = lum::shell::Resolve(m_location, parent);
            ILFree(parent);
            const std::optional<Item> item = lum::shell::ReadItem(ILFindLastID(items[i]));
            if (!where || !item)
                return E_INVALIDARG;
            all &= lum::shell::AttributesOf(*where, *item);
        }
        *attributes &= all;
        return S_OK;
    }

    HRESULT GetUIObjectOf(HWND, UINT, LPCITEMIDLIST*, REFIID, UINT*, void** object) override
    {
        if (object)
            *object = nullptr;
        return E_NOTIMPL;
    }

    HRESULT GetDisplayNameOf(LPCITEMIDLIST items, DWORD flags, STRRET* name) override
    {
        if (!name)
            return E_INVALIDARG;
        // An empty list names this folder itself: its path for parsing, otherwise its label.
        if (IdSize(items) == 0) {
            SetStrRet(name, flags & SHGDN_FORPARSING ? m_location.path : Name(m_location));
            return S_OK;
        }
        LPITEMIDLIST parent = ILClone(items);
        ILRemoveLastID(parent);
        const std::optional<Location> where = lum::shell::Resolve(m_location, parent);
        ILFree(parent);
        const std::optional<Item> item = lum::shell::ReadItem(ILFindLastID(items));
        const std::optional<Location> target = lum::shell::Resolve(m_location, items);
        if (!where || !item || !target)
            return E_INVALIDARG;
        if (flags & SHGDN_FORPARSING) {
            // Virtual folders have no path, so their parsing name takes the "::{CLSID}" form.
            if (item->kind == ItemKind::Computer)
                SetStrRet(name, "::{20D04FE0-3AEA-1069-A2D8-08002B30309D}");
            else if (item->kind == ItemKind::Network)
                SetStrRet(name, "::{208D2C60-3AEA-1069-A2D7-08002B30309D}");
            else if (flags & SHGDN_INFOLDER)
                SetStrRet(name, item->kind == ItemKind::Entry ? item->text : target->path);
            else
                SetStrRet(name, item->kind == ItemKind::Entry ? where->path + "/" + item->text : item->text);
            return S_OK;
        }
        SetStrRet(name, lum::shell::DisplayName(*where, *item));
        return S_OK;
    }

    HRESULT SetNameOf(HWND, LPCITEMIDLIST, LPCOLESTR, DWORD, LPITEMIDLIST* newItem) override
    {
        if (newItem)
            *newItem = nullptr;
        return E_NOTIMPL;
    }

private:
    // The order travels in the low 16 bits, to be read back as a SHORT. -1 becomes 0x0000FFFF,
    // which is still a success code; a plain negative HRESULT would look like a failure.
    static HRESULT Result(int order) { return HRESULT(USHORT(SHORT(order < 0 ? -1 : order > 0 ? 1 : 0))); }
    static std::string Name(const Location& location)
    {
        switch (location.kind) {
        case Location::Desktop:
            return "Desktop";
        case Location::Computer:
            return "Computer";
        case Location::Network:
            return "Network";
        case Location::Path:
            break;
        }
        // The last component, "u" for "/home/u". The root is returned whole, as nothing follows
        // its slash.
        const size_t slash = location.path.rfind('/');
        return slash == std::string::npos || location.path == "/" ? location.path : location.path.substr(slash + 1);
    }

    Location m_location;
};

} // namespace

// Bytes of the whole list with its two-byte terminator: items of 10 and 14 bytes give 26, an empty
// list 2, null 0. The walk follows the stored sizes with no other bound, so the list must be well
// formed and terminated.
UINT ILGetSize(LPCITEMIDLIST items)
{
    if (!items)
        return 0;
    UINT size = 2;
    for (LPCITEMIDLIST at = items; IdSize(at); at = ILGetNext(at))
        size += IdSize(at);
    return size;
}

// Steps within the same list, so the result must not be freed. After the last item it points at
// the terminator; from there, or from null, it returns null.
LPITEMIDLIST ILGetNext(LPCITEMIDLIST items)
{
    const USHORT cb = IdSize(items);
    if (!cb)
        return nullptr;
    return reinterpret_cast<LPITEMIDLIST>(const_cast<BYTE*>(reinterpret_cast<const BYTE*>(items) + cb));
}

LPITEMIDLIST ILClone(LPCITEMIDLIST items)
{
    if (!items)
        return nullptr;
    const UINT size = ILGetSize(items);
    auto* copy = static_cast<LPITEMIDLIST>(CoTaskMemAlloc(size));
    if (copy)
        memcpy(copy, items, size);
    return copy;
}

// A new list with only the first item, owned by the caller. An empty list gives a bare terminator.
LPITEMIDLIST ILCloneFirst(LPCITEMIDLIST items)
{
    if (!items)
        return nullptr;
    const USHORT cb = IdSize(items);
    auto* copy = static_cast<BYTE*>(CoTaskMemAlloc(size_t(cb) + 2));
    if (!copy)
        return nullptr;
    memcpy(copy, items, cb);
    copy[cb] = copy[cb + 1] = 0;
    return reinterpret_cast<LPITEMIDLIST>(copy);
}

// A null argument counts as an empty list, unless both are null. The result is a new allocation
// and both inputs stay with the caller.
LPITEMIDLIST ILCombine(LPCITEMIDLIST first, LPCITEMIDLIST second)
{
    if (!first && !second)
        return nullptr;
    if (!first)
        return ILClone(second);
    if (!second)
        return ILClone(first);
    // The first list gives up its terminator and the second's closes the result: sizes 12 and 16
    // make 10 + 16 = 26 bytes.
    const UINT a = ILGetSize(first) - 2, b = ILGetSize(second);
    auto* combined = static_cast<BYTE*>(CoTaskMemAlloc(a + b));
    if (!combined)
        return nullptr;
    memcpy(combined, first, a);
    memcpy(combined + a, second, b);
    return reinterpret_cast<LPITEMIDLIST>(combined);
}

void ILFree(LPITEMIDLIST items) { CoTaskMemFree(items); }

// Points into the given list. For an empty list that is the terminator, whose size reads as 0.
LPITEMIDLIST ILFindLastID(LPCITEMIDLIST items)
{
    if (!items)
        return nullptr;
    LPCITEMIDLIST last = items;
    for (LPCITEMIDLIST at = items; IdSize(at); at = ILGetNext(at))
        last = at;
    return const_cast<LPITEMIDLIST>(last);
}

// Cuts the list in place: zeroing the last item's size field turns it into the terminator. A list
// of one item becomes empty, and the block keeps its allocated size.
BOOL ILRemoveLastID(LPITEMIDLIST items)
{
    if (!items || !IdSize(items))
        return FALSE;
    LPITEMIDLIST last = ILFindLastID(items);
    memset(last, 0, 2);
    return TRUE;
}

BOOL ILIsEqual(LPCITEMIDLIST a, LPCITEMIDLIST b)
{
    if (!a || !b)
        return a == b;
    // Equal sizes are required first, so memcmp cannot read past the shorter list.
    const UINT size = ILGetSize(a);
    return size == ILGetSize(b) && memcmp(a, b, size) == 0;
}

LPITEMIDLIST ILCreateFromPath(LPCSTR path) { return path ? lum::shell::ListOfPath(path) : nullptr; }

HRESULT SHILCreateFromPath(LPCWSTR path, LPITEMIDLIST* items, DWORD* attributes)
{
    if (!path || !items)
        return E_INVALIDARG;
    IShellFolder* desktop = nullptr;
    SHGetDesktopFolder(&desktop);
    // ParseDisplayName takes a writable string, so it gets a copy instead of the caller's constant
    // text.
    std::u16string copy(path);
    ULONG wanted = attributes ? *attributes : 0;
    const HRESULT result = desktop->ParseDisplayName(nullptr, nullptr, reinterpret_cast<LPWSTR>(copy.data()), nullptr, items, attributes ? &wanted : nullptr);
    desktop->Release();
    // The mask is narrowed only on success, so after a failed parse the caller gets back the bits
    // it passed in.
    if (attributes)
        *attributes = wanted;
    return result;
}

HRESULT SHParseDisplayName(LPCWSTR name, IBindCtx* bind, LPITEMIDLIST* items, ULONG attributesIn, ULONG* attributesOut)
{
    DWORD attributes = attributesIn;
    const HRESULT result = SHILCreateFromPath(name, items, attributesOut ? &attributes : nullptr);
    (void)bind;
    // Unlike SHILCreateFromPath, a failure reports no attributes instead of echoing the request.
    if (attributesOut)
        *attributesOut = SUCCEEDED(result) ? attributes : 0;
    return result;
}

HRESULT SHGetMalloc(LPMALLOC* allocator) { return CoGetMalloc(1, allocator); }

// Each call makes a new folder object, whose single reference belongs to the caller.
HRESULT SHGetDesktopFolder(LPSHELLFOLDER* desktop)
{
    if (!desktop)
        return E_INVALIDARG;
    *desktop = new ShellFolder(lum::shell::DesktopLocation());
    return S_OK;
}

HRESULT SHGetSpecialFolderLocation(HWND, int folder, LPITEMIDLIST* items)
{
    if (!items)
        return E_INVALIDARG;
    *items = nullptr;
    // Flag bits are masked off only to choose the case; the path lookups below still get the full
    // value.
    switch (folder & ~CSIDL_FLAG_MASK) {
    case CSIDL_DESKTOP:
        *items = lum::shell::MakeItemList({});
        break;
    case CSIDL_DRIVES:
        *items = lum::shell::MakeItemList({ Item { ItemKind::Computer, {} } });
        break;
    case CSIDL_NETWORK:
        *items = lum::shell::MakeItemList({ Item { ItemKind::Network, {} } });
        break;
    case CSIDL_PROFILE:
    case CSIDL_MYPICTURES:
    case CSIDL_PERSONAL: {
        const std::string path = lum::shell::SpecialFolderPath(folder);
        if (path.empty())
            return E_FAIL;
        *items = lum::shell::MakeItemList({ Item { ItemKind::Place, path } }); // as the desktop lists it
        break;
    }
    // Other folders are not items of their own on the desktop, so their list is built from the
    // path.
    default: {
        const std::string path = lum::shell::SpecialFolderPath(folder);
        if (path.empty())
            return E_FAIL;
        *items = lum::shell::ListOfPath(path);
    }
    }
    return *items ? S_OK : E_OUTOFMEMORY;
}

BOOL SHGetPathFromIDList(LPCITEMIDLIST items, LPSTR path)
{
    if (!path)
        return FALSE;
    // Emptied first, so a failure after this point leaves an empty string. The buffer must hold
    // MAX_PATH bytes, as no size is passed.
    path[0] = '\0';
    const std::optional<Location> location = lum::shell::Resolve(lum::shell::DesktopLocation(), items);
    // The desktop passes because it has a folder on disk; the computer and the network have no
    // path to give.
    if (!location || (location->kind != Location::Path && location->kind != Location::Desktop) || location->path.empty()
        || location->path.size() >= MAX_PATH)
        return FALSE;
    memcpy(path, location->path.c_str(), location->path.size() + 1);
    return TRUE;
}

// Copies the text out and uses up the STRRET: an allocated string is freed here and its pointer
// cleared, so it must not be freed again.
HRESULT StrRetToBuf(STRRET* text, LPCITEMIDLIST item, LPSTR buffer, UINT size)
{
    if (!text || !buffer || !size)
        return E_INVALIDARG;
    std::string value;
    switch (text->uType) {
    case STRRET_CSTR:
        // The bounded length keeps the read inside cStr even if it has no terminator.
        value.assign(text->cStr, strnlen(text->cStr, MAX_PATH));
        break;
    case STRRET_OFFSET:
        // The text lies inside the item itself, so this form needs the item the STRRET was made
        // for.
        value = reinterpret_cast<const char*>(item) + text->uOffset;
        break;
    case STRRET_WSTR:
        value = Utf8(text->pOleStr);
        CoTaskMemFree(text->pOleStr);
        text->pOleStr = nullptr;
        break;
    default:
        return E_INVALIDARG;
    }
    // Text that is too long is cut without an error, but not inside a UTF-8 character. "aé" is 61
    // C3 A9; with size 3 the length starts at 2, where A9 is a continuation byte, and drops to 1,
    // leaving "a".
    size_t length = std::min<size_t>(value.size(), size - 1);
    while (length > 0 && length < value.size() && (static_cast<unsigned char>(value[length]) & 0xC0) == 0x80)
        --length;
    memcpy(buffer, value.data(), length);
    buffer[length] = '\0';
    return S_OK;
}
