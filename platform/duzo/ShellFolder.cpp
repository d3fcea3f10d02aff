/*
 * Wraps one absolute item ID list and answers questions about the shell item it names: its
 * children, path, name, attributes, order and icon. The object owns the list in m_list; Create and
 * CreateFromIDList free the old one before taking another. FindFirst opens a listing, FindNext
 * hands out one child at a time as an independent object with an absolute list of its own, and
 * FindLast closes it. With a null m_list the path, name and attribute queries fail or return
 * nothing.
 */
#include "duzo_shell.h"

#include "shell.h"
#include "shell_folder.h"

// Both pointers are references this struct owns, so dropping m_listing ends an enumeration, even
// one that failed halfway through FindFirst.
struct TShellFolder::Listing {
    IShellFolder* folder { nullptr };
    IEnumIDList* items { nullptr };
    ~Listing()
    {
        if (items)
            items->Release();
        if (folder)
            folder->Release();
    }
};

namespace {

// The folder interface of an absolute list; the caller releases it.
IShellFolder* BindFolder(const ITEMIDLIST* absolute)
{
    IShellFolder* desktop = nullptr;
    if (FAILED(SHGetDesktopFolder(&desktop)) || !desktop)
        return nullptr;
    // A list no longer than its two-byte terminator is the desktop itself and has no item to bind
    // to, so the desktop interface is handed over as the result. A null list is treated the same
    // way.
    if (!absolute || ILGetSize(absolute) <= sizeof(USHORT))
        return desktop;
    IShellFolder* folder = nullptr;
    desktop->BindToObject(absolute, nullptr, IID_IShellFolder, reinterpret_cast<void**>(&folder));
    desktop->Release();
    return folder;
}

} // namespace

TShellFolder::TShellFolder() = default;

TShellFolder::~TShellFolder() { ILFree(m_list); }

BOOL TShellFolder::Create(const char* path)
{
    ILFree(m_list);
    m_list = path && *path ? ILCreateFromPath(path) : nullptr;
    return m_list ? TRUE : FALSE;
}

BOOL TShellFolder::CreateFromIDList(const ITEMIDLIST* absolute)
{
    ILFree(m_list);
    m_list = absolute ? ILClone(absolute) : nullptr;
    return m_list ? TRUE : FALSE;
}

std::unique_ptr<TShellFolder> TShellFolder::CreateDesktop(HWND owner)
{
    LPITEMIDLIST desktop = nullptr;
    if (FAILED(SHGetSpecialFolderLocation(owner, CSIDL_DESKTOP, &desktop)) || !desktop)
        return nullptr;
    auto folder = std::make_unique<TShellFolder>();
    folder->m_list = desktop;
    return folder;
}

UINT TShellFolder::GetIDListSize() const { return m_list ? ILGetSize(m_list) : 0; }

BOOL TShellFolder::FindFirst(int kind)
{
    m_listing = std::make_unique<Listing>();
    m_listing->folder = BindFolder(m_list);
    const DWORD flags = kind == kFindFolders ? SHCONTF_FOLDERS : SHCONTF_FOLDERS | SHCONTF_NONFOLDERS;
    // EnumObjects can succeed with S_FALSE and give no enumerator, so the pointer is tested
    // besides the result.
    if (!m_listing->folder || FAILED(m_listing->folder->EnumObjects(nullptr, flags, &m_listing->items))
        || !m_listing->items) {
        m_listing.reset();
        return FALSE;
    }
    return TRUE;
}

std::unique_ptr<TShellFolder> TShellFolder::FindNext()
{
    if (!m_listing || !m_listing->items)
        return nullptr;
    LPITEMIDLIST child = nullptr;
    ULONG fetched = 0;
    if (m_listing->items->Next(1, &child, &fetched) != S_OK || fetched != 1 || !child)
        return nullptr;
    auto item = std::make_unique<TShellFolder>();
    // The enumerator yields lists relative to this folder; joining one to m_list makes an absolute
    // list that does not depend on the listing staying open.
    item->m_list = ILCombine(m_list, child);
    ILFree(child);
    return item->m_list ? std::move(item) : nullptr;
}

void TShellFolder::FindLast() { m_listing.reset(); }

BOOL TShellFolder::GetPath(std::string& path) const
{
    char buffer[MAX_PATH] = {};
    if (!m_list || !SHGetPathFromIDList(m_list, buffer))
        return FALSE;
    path = buffer;
    return TRUE;
}

std::string TShellFolder::GetDisplayName() const
{
    SHFILEINFO info {};
    if (!m_list)
        return {};
    SHGetFileInfo(reinterpret_cast<LPCSTR>(m_list), 0, &info, sizeof info, SHGFI_PIDL | SHGFI_DISPLAYNAME);
    if (info.szDisplayName[0] || ILGetSize(m_list) > sizeof(USHORT))
        return info.szDisplayName;
    // The desktop names itself.
    IShellFolder* desktop = nullptr;
    STRRET text {};
    char buffer[MAX_PATH] = {};
    if (SUCCEEDED(SHGetDesktopFolder(&desktop)) && desktop) {
        if (SUCCEEDED(desktop->GetDisplayNameOf(m_list, SHGDN_NORMAL, &text)))
            StrRetToBuf(&text, m_list, buffer, sizeof buffer);
        desktop->Release();
    }
    return buffer;
}

// GetAttributesOf wants the parent folder and a one-level list, so the absolute list is split into
// two copies: the parent without its last item, and that item alone. The desktop has no last item
// to remove and yields 0, as a failure does.
ULONG TShellFolder::Attributes(ULONG asked) const
{
    if (!m_list)
        return 0;
    LPITEMIDLIST parentList = ILClone(m_list);
    LPITEMIDLIST last = ILClone(ILFindLastID(m_list));
    // The same variable carries the wanted bits in and the present ones out. The answer may
    // include bits that were not asked for, so the callers mask it again.
    ULONG attributes = asked;
    if (parentList && last && ILRemoveLastID(parentList)) {
        if (IShellFolder* parent = BindFolder(parentList)) {
            LPCITEMIDLIST one = last;
            if (FAILED(parent->GetAttributesOf(1, &one, &attributes)))
                attributes = 0;
            parent->Release();
        } else {
            attributes = 0;
        }
    } else {
        attributes = 0;
    }
    ILFree(parentList);
    ILFree(last);
    return attributes;
}

BOOL TShellFolder::IsLink() const { return (Attributes(SFGAO_LINK) & SFGAO_LINK) ? TRUE : FALSE; }

BOOL TShellFolder::IsFile() const
{
    return (Attributes(SFGAO_FILESYSTEM | SFGAO_FILESYSANCESTOR) & (SFGAO_FILESYSTEM | SFGAO_FILESYSANCESTOR)) ? TRUE
                                                                                                              : FALSE;
}

BOOL TShellFolder::HasSubFolder() const
{
    return (Attributes(SFGAO_HASSUBFOLDER) & SFGAO_HASSUBFOLDER) ? TRUE : FALSE;
}

DWORD TShellFolder::GetFolderType(int) const
{
    LPITEMIDLIST computer = nullptr;
    if (!m_list || FAILED(SHGetSpecialFolderLocation(nullptr, CSIDL_DRIVES, &computer)) || !computer)
        return 0;
    const bool same = ILIsEqual(m_list, computer) != FALSE;
    ILFree(computer);
    return same ? kComputerFolder : 0;
}

int TShellFolder::Compare(const TShellFolder& other) const
{
    if (!m_list || !other.m_list)
        return m_list == other.m_list ? 0 : (m_list ? 1 : -1);
    IShellFolder* desktop = nullptr;
    if (FAILED(SHGetDesktopFolder(&desktop)) || !desktop)
        return ILIsEqual(m_list, other.m_list) ? 0 : 1;
    const HRESULT order = desktop->CompareIDs(0, m_list, other.m_list);
    desktop->Release();
    // The low 16 bits hold a signed order, and the cast to short restores its sign: 0xFFFF becomes
    // -1. A failed comparison counts as 1, which means unequal.
    return FAILED(order) ? 1 : static_cast<short>(order & 0xFFFF);
}

int TShellFolder::GetIconIndex(BOOL open) const
{
    SHFILEINFO info {};
    if (!m_list)
        return 0;
    SHGetFileInfo(reinterpret_cast<LPCSTR>(m_list), 0, &info, sizeof info,
                  SHGFI_PIDL | SHGFI_SYSICONINDEX | SHGFI_SMALLICON | (open ? SHGFI_OPENICON : 0));
    return info.iIcon;
}
