// Menu objects: items with their types, states, ids, texts and submenus; the
// classic and extended menu templates; and a window's menu bar.
#include "res/Menus.h"

#include "dialog/DialogTemplate.h"
#include "kernel_handles.h"
#include "res/ResourceFile.h"
#include "res/Resources.h"
#include "user/Window.h"

#include <cstring>
#include <map>

namespace lum::res {
namespace {

// Holds every menu in one table from handle to shared Menu object, guarded by a single recursive
// lock. Items name their submenus by handle, so walking a menu tree means looking up each level in
// the table again. Most calls take the lock, find an item with FindItem and then read or change it
// in place; the lock must be held throughout, because an ItemRef is just a menu and an index.
// Template loading builds menus through the same insert calls that programs use. A window's bar is
// stored in the window itself, under the separate tree lock.
struct MenuTable {
    // Recursive because calls nest while holding it: ModifyMenu, for one, calls FindItem and
    // DestroyMenu, and both lock again.
    lum::RecursiveMutex lock; // MenuLock()
    // Shared ownership lets a caller that has looked a menu up go on using the object after
    // another thread destroys the handle.
    std::map<uintptr_t, std::shared_ptr<Menu>> menus GUARDED_BY(MenuLock());
    // Handles count up from above the 16-bit command ids, so a submenu's handle
    // used as an item id never meets a command.
    uintptr_t next GUARDED_BY(MenuLock()) { 0x10000 };
};

MenuTable& Table()
{
    // Not deleted, so menus can still be reached during static destruction.
    static MenuTable* table = new MenuTable;
    return *table;
}

// ApplyItemInfo keeps only these state bits, and the type bits below, from what a caller passes;
// others are dropped silently.
constexpr UINT kStateBits = MFS_GRAYED | MFS_CHECKED | MFS_HILITE | MFS_DEFAULT;
constexpr UINT kTypeBits = MFT_BITMAP | MFT_MENUBARBREAK | MFT_MENUBREAK | MFT_OWNERDRAW | MFT_RADIOCHECK
    | MFT_SEPARATOR | MFT_RIGHTORDER | MFT_RIGHTJUSTIFY;

HMENU Create(bool popup)
{
    auto& table = Table();
    lum::RecursiveMutexLock guard(MenuLock());
    auto menu = std::make_shared<Menu>();
    menu->popup = popup;
    // Stepped before use, so the first handle is 0x10004, and handles of destroyed menus aren't
    // given out again.
    table.next += 4;
    table.menus[table.next] = menu;
    return reinterpret_cast<HMENU>(table.next);
}

// An item from the flags of the classic calls.
MenuItem FromFlags(UINT flags, UINT_PTR item, LPCSTR text)
{
    MenuItem m;
    m.state = flags & (MF_GRAYED | MF_DISABLED | MF_CHECKED | MF_HILITE | MF_DEFAULT);
    m.type = flags & (MF_MENUBARBREAK | MF_MENUBREAK | MF_RIGHTJUSTIFY | MFT_RADIOCHECK);
    // The meaning of text depends on the flags, tested in this order: a separator ignores it,
    // owner draw keeps the pointer as data, a bitmap item takes it as a handle, and otherwise it
    // is copied as a string.
    if (flags & MF_SEPARATOR) {
        m.type |= MFT_SEPARATOR;
    } else if (flags & MF_OWNERDRAW) {
        m.type |= MFT_OWNERDRAW;
        m.data = reinterpret_cast<ULONG_PTR>(text);
    } else if (flags & MF_BITMAP) {
        m.type |= MFT_BITMAP;
        m.bitmap = reinterpret_cast<HBITMAP>(const_cast<char*>(text));
    } else if (text) {
        m.text = text;
    }
    // For a popup, item carries the submenu's handle and the id keeps its default. FindItem relies
    // on this split and tells the two kinds apart by submenu.
    if (flags & MF_POPUP)
        m.submenu = reinterpret_cast<HMENU>(item);
    else if (!(flags & MF_SEPARATOR))
        m.id = static_cast<UINT>(item);
    return m;
}

// Destroys a menu and the submenus below it. Items in other menus that still name these handles
// are left as they are, and looking up such a handle finds nothing.
bool DestroyLocked(MenuTable& table, HMENU handle, int depth) REQUIRES(MenuLock())
{
    auto it = table.menus.find(reinterpret_cast<uintptr_t>(handle));
    if (it == table.menus.end() || depth > 64)
        return false;
    // This copy keeps the menu alive for the loop after its table entry is gone. Erasing before
    // descending also ends a cycle: a menu that contains itself is no longer found the second
    // time.
    auto menu = it->second;
    table.menus.erase(it);
    for (const auto& item : menu->items)
        if (item.submenu)
            DestroyLocked(table, item.submenu, depth + 1);
    return true;
}

// A template read into a new menu, every read checked against `end`.
class TemplateReader {
public:
    // The start is kept beside the moving position because Align4 counts from the beginning of the
    // template.
    TemplateReader(const BYTE* p, const BYTE* end)
        : m_p(p)
        , m_start(p)
        , m_end(end)
    {
    }
    // Once false it stays false, and each later Read returns zero, so callers can do several reads
    // and test once.
    bool ok { true };
    template <typename T> T Read()
    {
        T v {};
        // Compares the bytes left with the size needed, so the position is not moved past the end
        // even to test it.
        if (!ok || static_cast<size_t>(m_end - m_p) < sizeof(T)) {
            ok = false;
            return v;
        }
        std::memcpy(&v, m_p, sizeof(T));
        m_p += sizeof(T);
        return v;
    }
    // Reads up to a zero character. Text that runs into the end of the data clears ok and isn't
    // taken as complete.
    std::string Text()
    {
        std::u16string s;
        for (;;) {
            char16_t c = Read<char16_t>();
            if (!ok || !c)
                break;
            s.push_back(c);
        }
        return lum::dialog::Utf16ToUtf8(s);
    }
    void Align4()
    {
        size_t offset = static_cast<size_t>(m_p - m_start);
        // Padding is counted from the template's start, not from the memory address: offset 6
        // skips 2 bytes, offset 8 none. Too little room moves to the end without failing, since
        // the last item may lack its padding.
        size_t pad = (4 - offset % 4) % 4;
        m_p = static_cast<size_t>(m_end - m_p) < pad ? m_end : m_p + pad;
    }
    void Skip(size_t n)
    {
        if (static_cast<size_t>(m_end - m_p) < n)
            ok = false;
        else
            m_p += n;
    }

    bool Classic(HMENU menu, int depth)
    {
        // Bounds the recursion, as nesting depth is set by the template's data.
        if (depth > 16)
            return ok = false;
        for (;;) {
            WORD flags = Read<WORD>();
            // A popup item has no id word; its text follows the flags directly. Reading one would
            // shift everything after it.
            WORD id = (flags & MF_POPUP) ? 0 : Read<WORD>();
            std::string text = Text();
            if (!ok)
                return false;
            // Remembered before the bit is cleared, since it ends this level only after the item
            // and its submenu are added. It must be cleared because MF_END has the same value as
            // MF_HILITE and would be stored as a highlight.
            const bool last = flags & MF_END;
            flags &= static_cast<WORD>(~MF_END);
            if (flags & MF_POPUP) {
                HMENU sub = Create(true);
                // The submenu is attached while still empty. If reading its items fails,
                // destroying the top menu then removes it as well.
                AppendMenu(menu, flags, reinterpret_cast<UINT_PTR>(sub), text.c_str());
                if (!Classic(sub, depth + 1))
                    return false;
            } else if (flags == 0 && id == 0 && text.empty()) {
                // An item with no flags, id or text is how the classic template writes a
                // separator.
                AppendMenu(menu, MF_SEPARATOR, 0, nullptr);
            } else {
                AppendMenu(menu, flags, id, text.c_str());
            }
            if (last)
                return true;
        }
    }

    bool Extended(HMENU menu, int depth)
    {
        if (depth > 16)
            return ok = false;
        for (;;) {
            // Each extended item starts on a 4-byte boundary, and so does what follows its text.
            Align4();
            MENUITEMINFO info;
            info.fMask = MIIM_FTYPE | MIIM_STATE | MIIM_ID;
            info.fType = Read<DWORD>();
            info.fState = Read<DWORD>();
            info.wID = Read<DWORD>();
            WORD flags = Read<WORD>();
            std::string text = Text();
            Align4();
            if (!ok)
                return false;
            if (!(info.fType & (MFT_SEPARATOR | MFT_BITMAP | MFT_OWNERDRAW))) {
                // Other types get no string here, since for them the text is not a label.
                info.fMask |= MIIM_STRING;
                // Points into the local string, which is enough because InsertMenuItem copies the
                // text before returning.
                info.dwTypeData = text.data();
            }
            if (flags & 0x01) {
                // Present only on items with a submenu. It is read to reach the first child item
                // and then dropped.
                Read<DWORD>(); // help id
                info.fMask |= MIIM_SUBMENU;
                info.hSubMenu = Create(true);
                // As in the classic reader, attached before it is filled so that a failed load can
                // release the whole tree.
                InsertMenuItem(menu, static_cast<UINT>(-1), TRUE, &info);
                if (!Extended(info.hSubMenu, depth + 1))
                    return false;
            } else {
                InsertMenuItem(menu, static_cast<UINT>(-1), TRUE, &info);
            }
            if (flags & 0x80)
                return true;
        }
    }

private:
    const BYTE* m_p;
    const BYTE* m_start;
    const BYTE* m_end;
};

void CopyText(const std::string& text, LPSTR buffer, int size, int* copied)
{
    // With no usable buffer the full length in bytes is reported, without the terminator.
    if (!buffer || size <= 0) {
        *copied = static_cast<int>(text.size());
        return;
    }
    // One byte is kept for the terminator. The loop below then backs up so that no UTF-8 character
    // is cut: "aé" is 3 bytes, and a buffer of 3 leaves n = 2, where the second byte of é stands,
    // so n drops to 1 and only "a" is copied.
    int n = std::min(static_cast<int>(text.size()), size - 1);
    while (n > 0 && n < static_cast<int>(text.size()) && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80)
        --n;
    std::memcpy(buffer, text.data(), static_cast<size_t>(n));
    buffer[n] = '\0';
    *copied = n;
}

} // namespace

// The result keeps the object alive after the lock is released, but its items may be read or
// changed only with MenuLock held.
std::shared_ptr<Menu> FindMenu(HMENU handle)
{
    auto& table = Table();
    lum::RecursiveMutexLock guard(MenuLock());
    auto it = table.menus.find(reinterpret_cast<uintptr_t>(handle));
    return it == table.menus.end() ? nullptr : it->second;
}

lum::RecursiveMutex& MenuLock() { return Table().lock; }

// By position, only the given menu's own items count. By command, the whole tree is searched depth
// first and the first match wins, so the result may lie in a submenu; use the returned menu, not
// the handle passed in. The index holds only until items are inserted or erased.
ItemRef FindItem(HMENU handle, UINT item, UINT flags, int depth)
{
    auto menu = FindMenu(handle);
    // The depth limit ends the search when menus contain each other in a circle.
    if (!menu || depth > 64)
        return {};
    if (flags & MF_BYPOSITION) {
        if (item >= menu->items.size())
            return {};
        return { menu, handle, static_cast<size_t>(item) };
    }
    for (size_t i = 0; i < menu->items.size(); ++i) {
        const MenuItem& m = menu->items[i];
        // Separators are skipped because one inserted through the classic calls has no id of its
        // own and could match by chance.
        if (!m.submenu && m.id == item && !(m.type & MFT_SEPARATOR))
            return { menu, handle, i };
        if (m.submenu) {
            // A popup item answers to its submenu's handle as its id, the same value that
            // GetMenuItemInfo reports for it.
            if (reinterpret_cast<uintptr_t>(m.submenu) == item)
                return { menu, handle, i };
            ItemRef inner = FindItem(m.submenu, item, flags, depth + 1);
            if (inner.menu)
                return inner;
        }
    }
    return {};
}

HMENU LoadMenuFromBytes(const void* data, size_t size)
{
    if (!data || size < 4) {
        SetLastError(ERROR_RESOURCE_DATA_NOT_FOUND);
        return nullptr;
    }
    const BYTE* p = static_cast<const BYTE*>(data);
    // SIZE_MAX means that no length is known. Adding it to p would wrap, so the highest address
    // becomes the end, and then only the template's own end marks stop the reading.
    TemplateReader reader(p, size == SIZE_MAX ? reinterpret_cast<const BYTE*>(UINTPTR_MAX) : p + size);
    WORD version = reader.Read<WORD>();
    WORD offset = reader.Read<WORD>();
    HMENU menu = Create(false);
    bool ok;
    if (version == 1) {
        // The second header word says how many bytes lie between the 4-byte header and the first
        // item.
        reader.Skip(offset);
        ok = reader.ok && reader.Extended(menu, 0);
    } else if (version == 0) {
        reader.Skip(offset);
        ok = reader.ok && reader.Classic(menu, 0);
    } else {
        ok = false;
    }
    if (!ok) {
        // Takes every submenu attached so far with it. The error is set afterwards so that
        // DestroyMenu can't replace it.
        DestroyMenu(menu);
        SetLastError(ERROR_RESOURCE_DATA_NOT_FOUND);
        return nullptr;
    }
    return menu;
}

} // namespace lum::res

using namespace lum::res;

HMENU CreateMenu() { return Create(false); }
HMENU CreatePopupMenu() { return Create(true); }

BOOL DestroyMenu(HMENU menu)
{
    auto& table = Table();
    lum::RecursiveMutexLock guard(MenuLock());
    if (!DestroyLocked(table, menu, 0)) {
        SetLastError(ERROR_INVALID_MENU_HANDLE);
        return FALSE;
    }
    return TRUE;
}

BOOL IsMenu(HMENU menu) { return FindMenu(menu) ? TRUE : FALSE; }

BOOL InsertMenu(HMENU handle, UINT position, UINT flags, UINT_PTR item, LPCSTR text)
{
    // Held from lookup to insertion, as another thread could otherwise shift the index in between.
    lum::RecursiveMutexLock guard(MenuLock());
    auto menu = FindMenu(handle);
    if (!menu) {
        SetLastError(ERROR_INVALID_MENU_HANDLE);
        return FALSE;
    }
    // A popup item must name a live menu, so the submenu has to be created first.
    if ((flags & MF_POPUP) && !FindMenu(reinterpret_cast<HMENU>(item))) {
        SetLastError(ERROR_INVALID_MENU_HANDLE);
        return FALSE;
    }
    MenuItem m = FromFlags(flags, item, text);
    std::shared_ptr<Menu> target = menu;
    size_t at = menu->items.size();
    if (flags & MF_BYPOSITION) {
        // A position at or past the end appends.
        if (position < menu->items.size())
            at = position;
    } else if (position != static_cast<UINT>(-1)) {
        // The item with this id may be in a submenu. The new item then goes into that submenu,
        // just before it. If nothing is found, the item is added at the end of the menu given.
        ItemRef found = FindItem(handle, position, MF_BYCOMMAND);
        if (found.menu) {
            target = found.menu;
            at = found.index;
        }
    }
    target->items.insert(target->items.begin() + static_cast<std::ptrdiff_t>(at), std::move(m));
    return TRUE;
}

BOOL AppendMenu(HMENU menu, UINT flags, UINT_PTR item, LPCSTR text)
{
    // As a position, the largest UINT lies past the last item, so InsertMenu appends.
    return InsertMenu(menu, static_cast<UINT>(-1), (flags & ~MF_BYCOMMAND) | MF_BYPOSITION, item, text);
}

BOOL ModifyMenu(HMENU handle, UINT position, UINT flags, UINT_PTR item, LPCSTR text)
{
    lum::RecursiveMutexLock guard(MenuLock());
    ItemRef found = FindItem(handle, position, flags & MF_BYPOSITION);
    if (!found.menu) {
        SetLastError(ERROR_MENU_ITEM_NOT_FOUND);
        return FALSE;
    }
    MenuItem& slot = found.menu->items[found.index];
    // Saved first because the next statement replaces the whole item, including fields the flags
    // don't mention.
    HMENU oldSub = slot.submenu;
    slot = FromFlags(flags, item, text);
    // The old submenu is destroyed with its item, unless the caller passed the same handle again
    // to keep it.
    if (oldSub && oldSub != slot.submenu)
        DestroyMenu(oldSub);
    return TRUE;
}

static BOOL Remove(HMENU handle, UINT position, UINT flags, bool destroy)
{
    lum::RecursiveMutexLock guard(MenuLock());
    ItemRef found = FindItem(handle, position, flags & MF_BYPOSITION);
    if (!found.menu) {
        SetLastError(ERROR_MENU_ITEM_NOT_FOUND);
        return FALSE;
    }
    // Read before the erase, which destroys the item. RemoveMenu leaves the submenu alive for the
    // caller to reuse or destroy; DeleteMenu destroys it.
    HMENU sub = found.menu->items[found.index].submenu;
    found.menu->items.erase(found.menu->items.begin() + static_cast<std::ptrdiff_t>(found.index));
    if (destroy && sub)
        DestroyMenu(sub);
    return TRUE;
}

BOOL RemoveMenu(HMENU menu, UINT position, UINT flags) { return Remove(menu, position, flags, false); }
BOOL DeleteMenu(HMENU menu, UINT position, UINT flags) { return Remove(menu, position, flags, true); }

BOOL InsertMenuItem(HMENU handle, UINT item, BOOL byPosition, LPCMENUITEMINFO info)
{
    if (!info) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    lum::RecursiveMutexLock guard(MenuLock());
    auto menu = FindMenu(handle);
    if (!menu) {
        SetLastError(ERROR_INVALID_MENU_HANDLE);
        return FALSE;
    }
    std::shared_ptr<Menu> target = menu;
    size_t at = menu->items.size();
    if (byPosition) {
        if (item < menu->items.size())
            at = item;
    } else {
        // Unlike InsertMenu, an id of -1 is searched for like any other before falling back to the
        // end.
        ItemRef found = FindItem(handle, item, MF_BYCOMMAND);
        if (found.menu) {
            target = found.menu;
            at = found.index;
        }
    }
    // A blank item goes in first and is then filled in place, so fields outside fMask keep their
    // defaults.
    target->items.insert(target->items.begin() + static_cast<std::ptrdiff_t>(at), MenuItem {});
    ApplyItemInfo(target->items[at], *info);
    return TRUE;
}

namespace lum::res {

void ApplyItemInfo(MenuItem& m, const MENUITEMINFO& info)
{
    // MIIM_TYPE packs type and content together, with dwTypeData read as a bitmap or a string
    // according to the type. The separate masks come after it and win if both are given.
    if (info.fMask & MIIM_TYPE) {
        m.type = info.fType & kTypeBits;
        if (m.type & MFT_BITMAP)
            m.bitmap = reinterpret_cast<HBITMAP>(info.dwTypeData);
        else if (!(m.type & (MFT_SEPARATOR | MFT_OWNERDRAW)))
            m.text = info.dwTypeData ? info.dwTypeData : "";
    }
    if (info.fMask & MIIM_FTYPE)
        m.type = info.fType & kTypeBits;
    if (info.fMask & MIIM_STRING)
        m.text = info.dwTypeData ? info.dwTypeData : "";
    if (info.fMask & MIIM_STATE)
        m.state = info.fState & kStateBits;
    if (info.fMask & MIIM_ID)
        m.id = info.wID;
    if (info.fMask & MIIM_SUBMENU)
        m.submenu = info.hSubMenu;
    if (info.fMask & MIIM_DATA)
        m.data = info.dwItemData;
    if (info.fMask & MIIM_CHECKMARKS) {
        m.checked = info.hbmpChecked;
        m.unchecked = info.hbmpUnchecked;
    }
    if (info.fMask & MIIM_BITMAP)
        m.bitmap = info.hbmpItem;
}

} // namespace lum::res

// The item an item-information call names, or none with the last error set.
static ItemRef InfoTarget(HMENU handle, UINT item, BOOL byPosition, const void* info) REQUIRES(MenuLock())
{
    // Checked before the lookup so that callers may use info freely once an item is returned.
    if (!info) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return {};
    }
    ItemRef found = FindItem(handle, item, byPosition ? MF_BYPOSITION : MF_BYCOMMAND);
    if (!found.menu)
        SetLastError(ERROR_MENU_ITEM_NOT_FOUND);
    return found;
}

BOOL GetMenuItemInfo(HMENU handle, UINT item, BOOL byPosition, LPMENUITEMINFO info)
{
    lum::RecursiveMutexLock guard(MenuLock());
    ItemRef found = InfoTarget(handle, item, byPosition, info);
    if (!found.menu)
        return FALSE;
    const MenuItem& m = found.menu->items[found.index];
    if (info->fMask & (MIIM_TYPE | MIIM_FTYPE))
        info->fType = m.type;
    if (info->fMask & MIIM_STATE)
        info->fState = m.state;
    // Narrowed to 32 bits; for a popup this is the number by which FindItem finds it again.
    if (info->fMask & MIIM_ID)
        info->wID = m.submenu ? static_cast<UINT>(reinterpret_cast<uintptr_t>(m.submenu)) : m.id;
    if (info->fMask & MIIM_SUBMENU)
        info->hSubMenu = m.submenu;
    if (info->fMask & MIIM_DATA)
        info->dwItemData = m.data;
    if (info->fMask & MIIM_CHECKMARKS) {
        info->hbmpChecked = m.checked;
        info->hbmpUnchecked = m.unchecked;
    }
    if (info->fMask & MIIM_BITMAP)
        info->hbmpItem = m.bitmap;
    const bool wantsText = (info->fMask & MIIM_STRING)
        || ((info->fMask & MIIM_TYPE) && !(m.type & (MFT_SEPARATOR | MFT_BITMAP | MFT_OWNERDRAW)));
    // On entry cch is the buffer size, on return the bytes of text without the terminator. A
    // caller can ask with a null buffer, get 5 for "Open.", and call again with 6.
    if (wantsText) {
        int copied = 0;
        if (info->dwTypeData && info->cch > 0)
            CopyText(m.text, info->dwTypeData, static_cast<int>(info->cch), &copied);
        else
            copied = static_cast<int>(m.text.size());
        info->cch = static_cast<UINT>(copied);
    } else if ((info->fMask & MIIM_TYPE) && (m.type & MFT_BITMAP)) {
        info->dwTypeData = reinterpret_cast<LPSTR>(m.bitmap);
    } else if ((info->fMask & MIIM_TYPE) && (m.type & MFT_OWNERDRAW)) {
        info->dwTypeData = reinterpret_cast<LPSTR>(m.data);
    }
    return TRUE;
}

BOOL SetMenuItemInfo(HMENU handle, UINT item, BOOL byPosition, LPCMENUITEMINFO info)
{
    lum::RecursiveMutexLock guard(MenuLock());
    ItemRef found = InfoTarget(handle, item, byPosition, info);
    if (!found.menu)
        return FALSE;
    ApplyItemInfo(found.menu->items[found.index], *info);
    return TRUE;
}

BOOL EnableMenuItem(HMENU handle, UINT item, UINT enable)
{
    lum::RecursiveMutexLock guard(MenuLock());
    ItemRef found = FindItem(handle, item, enable & MF_BYPOSITION);
    if (!found.menu)
        return -1;
    MenuItem& m = found.menu->items[found.index];
    UINT previous = m.state & (MF_GRAYED | MF_DISABLED);
    // Both bits are replaced together, so passing neither enables the item again.
    m.state = (m.state & ~(MF_GRAYED | MF_DISABLED)) | (enable & (MF_GRAYED | MF_DISABLED));
    return static_cast<BOOL>(previous);
}

DWORD CheckMenuItem(HMENU handle, UINT item, UINT check)
{
    lum::RecursiveMutexLock guard(MenuLock());
    ItemRef found = FindItem(handle, item, check & MF_BYPOSITION);
    if (!found.menu)
        return static_cast<DWORD>(-1);
    MenuItem& m = found.menu->items[found.index];
    DWORD previous = m.state & MF_CHECKED;
    // Only the check bit changes. The returned bit is the one from before, so a caller can restore
    // it.
    m.state = (m.state & ~MF_CHECKED) | (check & MF_CHECKED);
    return previous;
}

BOOL CheckMenuRadioItem(HMENU handle, UINT first, UINT last, UINT check, UINT flags)
{
    lum::RecursiveMutexLock guard(MenuLock());
    std::shared_ptr<Menu> menu;
    if (flags & MF_BYPOSITION) {
        menu = FindMenu(handle);
    } else {
        // By command, the group is sought in the menu that holds check, which may be a submenu.
        // The range is then applied to that menu alone.
        ItemRef found = FindItem(handle, check, MF_BYCOMMAND);
        menu = found.menu;
    }
    if (!menu || first > last) {
        SetLastError(ERROR_MENU_ITEM_NOT_FOUND);
        return FALSE;
    }
    bool checked = false;
    for (size_t i = 0; i < menu->items.size(); ++i) {
        MenuItem& m = menu->items[i];
        UINT key = (flags & MF_BYPOSITION) ? static_cast<UINT>(i) : m.id;
        // With first 10, last 12 and check 11, items 10 and 12 lose their check and 11 gains it.
        // Ids outside the range, popups and separators are left alone.
        if (key < first || key > last || m.submenu || (m.type & MFT_SEPARATOR))
            continue;
        if (key == check) {
            m.state |= MF_CHECKED;
            m.type |= MFT_RADIOCHECK;
            checked = true;
        } else {
            m.state &= ~MF_CHECKED;
        }
    }
    // FALSE means check was not among the items in range; the others in the range have been
    // unchecked by then.
    return checked ? TRUE : FALSE;
}

BOOL HiliteMenuItem(HWND, HMENU handle, UINT item, UINT hilite)
{
    lum::RecursiveMutexLock guard(MenuLock());
    ItemRef found = FindItem(handle, item, hilite & MF_BYPOSITION);
    if (!found.menu)
        return FALSE;
    MenuItem& m = found.menu->items[found.index];
    m.state = (m.state & ~MF_HILITE) | (hilite & MF_HILITE);
    return TRUE;
}

int GetMenuItemCount(HMENU handle)
{
    // Looked up before locking here; the shared pointer keeps the menu alive in the gap.
    auto menu = FindMenu(handle);
    if (!menu) {
        SetLastError(ERROR_INVALID_MENU_HANDLE);
        return -1;
    }
    lum::RecursiveMutexLock guard(MenuLock());
    return static_cast<int>(menu->items.size());
}

UINT GetMenuItemID(HMENU handle, int position)
{
    lum::RecursiveMutexLock guard(MenuLock());
    // A negative position becomes a very large UINT and so finds nothing.
    ItemRef found = FindItem(handle, static_cast<UINT>(position), MF_BYPOSITION);
    if (!found.menu || found.menu->items[found.index].submenu)
        return static_cast<UINT>(-1);
    return found.menu->items[found.index].id;
}

int GetMenuString(HMENU handle, UINT item, LPSTR text, int maxCount, UINT flags)
{
    lum::RecursiveMutexLock guard(MenuLock());
    ItemRef found = FindItem(handle, item, flags & MF_BYPOSITION);
    if (!found.menu) {
        // The buffer is made an empty string, so a caller that ignores the result doesn't read old
        // contents.
        if (text && maxCount > 0)
            text[0] = '\0';
        return 0;
    }
    int copied = 0;
    // A null buffer is given size 0, which makes CopyText return the length needed.
    CopyText(found.menu->items[found.index].text, text, text ? maxCount : 0, &copied);
    return copied;
}

UINT GetMenuState(HMENU handle, UINT item, UINT flags)
{
    lum::RecursiveMutexLock guard(MenuLock());
    ItemRef found = FindItem(handle, item, flags & MF_BYPOSITION);
    if (!found.menu)
        return static_cast<UINT>(-1);
    const MenuItem& m = found.menu->items[found.index];
    UINT state = m.state | m.type;
    if (m.submenu) {
        auto sub = FindMenu(m.submenu);
        UINT count = sub ? static_cast<UINT>(sub->items.size()) : 0;
        // A popup's answer has the item count in the second byte and flags in the first: 3 items
        // with no other bits give 0x310. The count stops at 255 so that it can't spill into higher
        // bits.
        return (std::min(count, 0xFFu) << 8) | MF_POPUP | (state & 0xFF);
    }
    return state;
}

HMENU GetSubMenu(HMENU handle, int position)
{
    lum::RecursiveMutexLock guard(MenuLock());
    ItemRef found = FindItem(handle, static_cast<UINT>(position), MF_BYPOSITION);
    return found.menu ? found.menu->items[found.index].submenu : nullptr;
}

UINT GetMenuDefaultItem(HMENU handle, UINT byPosition, UINT)
{
    lum::RecursiveMutexLock guard(MenuLock());
    auto menu = FindMenu(handle);
    if (!menu)
        return static_cast<UINT>(-1);
    for (size_t i = 0; i < menu->items.size(); ++i)
        if (menu->items[i].state & MFS_DEFAULT)
            return byPosition ? static_cast<UINT>(i) : menu->items[i].id;
    return static_cast<UINT>(-1);
}

BOOL SetMenuDefaultItem(HMENU handle, UINT item, UINT byPosition)
{
    lum::RecursiveMutexLock guard(MenuLock());
    auto menu = FindMenu(handle);
    if (!menu)
        return FALSE;
    // Starting as found makes -1 match no item, so the loop clears every default and the call
    // succeeds.
    bool found = item == static_cast<UINT>(-1);
    for (size_t i = 0; i < menu->items.size(); ++i) {
        MenuItem& m = menu->items[i];
        bool match = byPosition ? i == item : (m.id == item && !m.submenu);
        // Only the first match becomes the default, which keeps it to one per menu. An id that
        // matches nothing still clears the old default and returns FALSE.
        if (match && !found) {
            m.state |= MFS_DEFAULT;
            found = true;
        } else {
            m.state &= ~MFS_DEFAULT;
        }
    }
    return found ? TRUE : FALSE;
}

HMENU LoadMenuIndirect(const void* menuTemplate)
{
    // A template doesn't record its own length, so the bound is taken from the memory it lies in.
    return LoadMenuFromBytes(menuTemplate, BytesAvailableAt(menuTemplate));
}

HMENU LoadMenu(HINSTANCE instance, LPCSTR name)
{
    std::shared_ptr<ResourceFile> keep;
    const ResourceEntry* entry = FindEntry(instance, RT_MENU, name, &keep);
    return entry ? LoadMenuFromBytes(entry->data, entry->size) : nullptr;
}

HMENU GetMenu(HWND hwnd)
{
    lum::RecursiveMutexLock guard(lum::user::TreeLock());
    auto window = lum::user::FindWindowObject(hwnd);
    // A child window reports no menu, in line with SetMenu, which refuses to give it one.
    return window && !window->isChild() ? window->menu : nullptr;
}

BOOL SetMenu(HWND hwnd, HMENU menu)
{
    if (menu && !IsMenu(menu)) {
        SetLastError(ERROR_INVALID_MENU_HANDLE);
        return FALSE;
    }
    {
        // This block ends before MenuLock is taken below, so the two locks are not held together
        // here and no lock order arises between them.
        lum::RecursiveMutexLock guard(lum::user::TreeLock());
        auto window = lum::user::CheckWindow(hwnd);
        if (!window)
            return FALSE;
        if (window->isChild()) {
            SetLastError(ERROR_CHILD_WINDOW_MENU);
            return FALSE;
        }
        // The previous menu is only detached, not destroyed; it stays in the table until someone
        // destroys it.
        window->menu = menu;
    }
    // A null menu removes the bar. It isn't in the table, so this step is skipped.
    if (auto m = FindMenu(menu)) {
        lum::RecursiveMutexLock guard(MenuLock());
        m->barOwner = hwnd;
    }
    // The non-client area grows or shrinks by the bar's row.
    SetWindowPos(hwnd, nullptr, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
    return TRUE;
}

BOOL DrawMenuBar(HWND hwnd)
{
    if (!GetMenu(hwnd))
        return FALSE;
    // Only the frame is marked for redrawing, since the bar lies outside the client area.
    return RedrawWindow(hwnd, nullptr, nullptr, RDW_FRAME | RDW_INVALIDATE);
}

HMENU GetSystemMenu(HWND, BOOL) { return nullptr; }

BOOL GetMenuItemRect(HWND, HMENU, UINT, LPRECT) { return FALSE; }
