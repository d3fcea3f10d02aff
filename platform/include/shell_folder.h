// The shell namespace: item ID lists, shell folders over the desktop, the
// computer's volumes, the network's shares and the filesystem, file
// information for display, and shell links.
//
// The desktop lists the computer, the home folder, "Pictures", "Documents",
// the network and the desktop folder's own items; the computer lists each
// mounted volume (removable media and cameras the desktop mounted included)
// by its label; the network lists the mounted shares.
#pragma once

#include "wintypes.h"
#include "ole.h"
#include "kernel_files.h"

#pragma pack(push, 1)
struct SHITEMID {
    USHORT cb; // size of this id, cb included; 0 ends the list
    BYTE abID[1];
};
struct ITEMIDLIST {
    SHITEMID mkid;
};
#pragma pack(pop)
using LPITEMIDLIST = ITEMIDLIST*;
using LPCITEMIDLIST = const ITEMIDLIST*;
using PIDLIST_ABSOLUTE = ITEMIDLIST*;
using PCIDLIST_ABSOLUTE = const ITEMIDLIST*;
using PCUITEMID_CHILD = const ITEMIDLIST*;

#define STRRET_WSTR 0x0000
#define STRRET_OFFSET 0x0001
#define STRRET_CSTR 0x0002

struct STRRET {
    UINT uType;
    union {
        LPWSTR pOleStr; // freed with CoTaskMemFree
        UINT uOffset;
        char cStr[MAX_PATH];
    };
};
using LPSTRRET = STRRET*;

#define SHCONTF_FOLDERS 0x0020
#define SHCONTF_NONFOLDERS 0x0040
#define SHCONTF_INCLUDEHIDDEN 0x0080
#define SHCONTF_SHAREABLE 0x0400
#define SHCONTF_STORAGE 0x0800

#define SHGDN_NORMAL 0x0000
#define SHGDN_INFOLDER 0x0001
#define SHGDN_FOREDITING 0x1000
#define SHGDN_FORADDRESSBAR 0x4000
#define SHGDN_FORPARSING 0x8000

#define SFGAO_CANCOPY 0x00000001L
#define SFGAO_CANMOVE 0x00000002L
#define SFGAO_CANLINK 0x00000004L
#define SFGAO_CANRENAME 0x00000010L
#define SFGAO_CANDELETE 0x00000020L
#define SFGAO_HASPROPSHEET 0x00000040L
#define SFGAO_DROPTARGET 0x00000100L
#define SFGAO_CAPABILITYMASK 0x00000177L
#define SFGAO_GHOSTED 0x00008000L
#define SFGAO_LINK 0x00010000L
#define SFGAO_SHARE 0x00020000L
#define SFGAO_READONLY 0x00040000L
#define SFGAO_HIDDEN 0x00080000L
#define SFGAO_DISPLAYATTRMASK 0x000FC000L
#define SFGAO_NONENUMERATED 0x00100000L
#define SFGAO_NEWCONTENT 0x00200000L
#define SFGAO_STREAM 0x00400000L
#define SFGAO_VALIDATE 0x01000000L
#define SFGAO_REMOVABLE 0x02000000L
#define SFGAO_COMPRESSED 0x04000000L
#define SFGAO_BROWSABLE 0x08000000L
#define SFGAO_FILESYSANCESTOR 0x10000000L
#define SFGAO_FOLDER 0x20000000L
#define SFGAO_FILESYSTEM 0x40000000L
#define SFGAO_HASSUBFOLDER 0x80000000L
#define SFGAO_CONTENTSMASK 0x80000000L

inline constexpr IID IID_IShellFolder { 0x000214E6, 0x0000, 0x0000, { 0xC0, 0, 0, 0, 0, 0, 0, 0x46 } };
inline constexpr IID IID_IEnumIDList { 0x000214F2, 0x0000, 0x0000, { 0xC0, 0, 0, 0, 0, 0, 0, 0x46 } };
inline constexpr IID IID_IShellLinkA { 0x000214EE, 0x0000, 0x0000, { 0xC0, 0, 0, 0, 0, 0, 0, 0x46 } };
inline constexpr IID IID_IPersistFile { 0x0000010B, 0x0000, 0x0000, { 0xC0, 0, 0, 0, 0, 0, 0, 0x46 } };
inline constexpr CLSID CLSID_ShellLink { 0x00021401, 0x0000, 0x0000, { 0xC0, 0, 0, 0, 0, 0, 0, 0x46 } };

struct IBindCtx; // not offered: pass null

struct IEnumIDList : IUnknown {
    virtual HRESULT Next(ULONG count, LPITEMIDLIST* items, ULONG* fetched) = 0;
    virtual HRESULT Skip(ULONG count) = 0;
    virtual HRESULT Reset() = 0;
    virtual HRESULT Clone(IEnumIDList** copy) = 0;
};
using LPENUMIDLIST = IEnumIDList*;

struct IShellFolder : IUnknown {
    // A path (or a name within this folder) to an item ID list relative to
    // this folder.
    virtual HRESULT ParseDisplayName(HWND owner, IBindCtx* bind, LPWSTR name, ULONG* eaten, LPITEMIDLIST* items, ULONG* attributes) = 0;
    virtual HRESULT EnumObjects(HWND owner, DWORD flags, IEnumIDList** items) = 0;
    virtual HRESULT BindToObject(LPCITEMIDLIST items, IBindCtx* bind, REFIID iid, void** object) = 0;
    virtual HRESULT BindToStorage(LPCITEMIDLIST items, IBindCtx* bind, REFIID iid, void** object) = 0;
    // The order of two lists in the code of the result: negative, 0, positive.
    virtual HRESULT CompareIDs(LPARAM how, LPCITEMIDLIST a, LPCITEMIDLIST b) = 0;
    virtual HRESULT CreateViewObject(HWND owner, REFIID iid, void** object) = 0;
    // Keeps, in *attributes, the asked attributes all the items have.
    virtual HRESULT GetAttributesOf(UINT count, LPCITEMIDLIST* items, ULONG* attributes) = 0;
    virtual HRESULT GetUIObjectOf(HWND owner, UINT count, LPCITEMIDLIST* items, REFIID iid, UINT* reserved, void** object) = 0;
    virtual HRESULT GetDisplayNameOf(LPCITEMIDLIST item, DWORD flags, STRRET* name) = 0;
    virtual HRESULT SetNameOf(HWND owner, LPCITEMIDLIST item, LPCOLESTR name, DWORD flags, LPITEMIDLIST* newItem) = 0;
};
using LPSHELLFOLDER = IShellFolder*;

struct IPersist : IUnknown {
    virtual HRESULT GetClassID(CLSID* clsid) = 0;
};
struct IPersistFile : IPersist {
    virtual HRESULT IsDirty() = 0;
    virtual HRESULT Load(LPCOLESTR fileName, DWORD mode) = 0;
    virtual HRESULT Save(LPCOLESTR fileName, BOOL remember) = 0;
    virtual HRESULT SaveCompleted(LPCOLESTR fileName) = 0;
    virtual HRESULT GetCurFile(LPOLESTR* fileName) = 0;
};

#define SLR_NO_UI 0x0001
#define SLR_ANY_MATCH 0x0002
#define SLR_UPDATE 0x0004
#define SLR_NOUPDATE 0x0008
#define SLGP_SHORTPATH 0x0001
#define SLGP_UNCPRIORITY 0x0002
#define SLGP_RAWPATH 0x0004

// Links here are symbolic links and desktop entries ("Type=Link" with a
// file URL, or "Type=Application"): only their targets can be read.
struct IShellLinkA : IUnknown {
    virtual HRESULT GetPath(LPSTR file, int size, WIN32_FIND_DATA* data, DWORD flags) = 0;
    virtual HRESULT GetIDList(LPITEMIDLIST* items) = 0;
    virtual HRESULT SetIDList(LPCITEMIDLIST items) = 0;
    virtual HRESULT GetDescription(LPSTR name, int size) = 0;
    virtual HRESULT SetDescription(LPCSTR name) = 0;
    virtual HRESULT GetWorkingDirectory(LPSTR dir, int size) = 0;
    virtual HRESULT SetWorkingDirectory(LPCSTR dir) = 0;
    virtual HRESULT GetArguments(LPSTR args, int size) = 0;
    virtual HRESULT SetArguments(LPCSTR args) = 0;
    virtual HRESULT GetHotkey(WORD* hotkey) = 0;
    virtual HRESULT SetHotkey(WORD hotkey) = 0;
    virtual HRESULT GetShowCmd(int* show) = 0;
    virtual HRESULT SetShowCmd(int show) = 0;
    virtual HRESULT GetIconLocation(LPSTR path, int size, int* icon) = 0;
    virtual HRESULT SetIconLocation(LPCSTR path, int icon) = 0;
    virtual HRESULT SetRelativePath(LPCSTR path, DWORD reserved) = 0;
    virtual HRESULT Resolve(HWND owner, DWORD flags) = 0;
    virtual HRESULT SetPath(LPCSTR file) = 0;
};
using IShellLink = IShellLinkA;

// ---- Item ID lists (allocated with the task allocator) ----
UINT ILGetSize(LPCITEMIDLIST items); // the bytes, the final zero included
LPITEMIDLIST ILClone(LPCITEMIDLIST items);
LPITEMIDLIST ILCloneFirst(LPCITEMIDLIST items);
LPITEMIDLIST ILCombine(LPCITEMIDLIST first, LPCITEMIDLIST second);
void ILFree(LPITEMIDLIST items);
LPITEMIDLIST ILGetNext(LPCITEMIDLIST items);
LPITEMIDLIST ILFindLastID(LPCITEMIDLIST items);
BOOL ILRemoveLastID(LPITEMIDLIST items);
BOOL ILIsEqual(LPCITEMIDLIST a, LPCITEMIDLIST b);
LPITEMIDLIST ILCreateFromPath(LPCSTR path);
HRESULT SHILCreateFromPath(LPCWSTR path, LPITEMIDLIST* items, DWORD* attributes);
HRESULT SHParseDisplayName(LPCWSTR name, IBindCtx* bind, LPITEMIDLIST* items, ULONG attributesIn, ULONG* attributesOut);

HRESULT SHGetMalloc(LPMALLOC* allocator);
HRESULT SHGetDesktopFolder(LPSHELLFOLDER* desktop);
HRESULT SHGetSpecialFolderLocation(HWND owner, int folder, LPITEMIDLIST* items);
// FALSE for items that are not in the filesystem (the computer, the network).
BOOL SHGetPathFromIDList(LPCITEMIDLIST items, LPSTR path);
HRESULT StrRetToBuf(STRRET* text, LPCITEMIDLIST item, LPSTR buffer, UINT size);

// ---- File information ----
#define SHGFI_LARGEICON 0x000000000
#define SHGFI_SMALLICON 0x000000001
#define SHGFI_OPENICON 0x000000002
#define SHGFI_SHELLICONSIZE 0x000000004
#define SHGFI_PIDL 0x000000008
#define SHGFI_USEFILEATTRIBUTES 0x000000010
#define SHGFI_ICON 0x000000100
#define SHGFI_DISPLAYNAME 0x000000200
#define SHGFI_TYPENAME 0x000000400
#define SHGFI_ATTRIBUTES 0x000000800
#define SHGFI_ICONLOCATION 0x000001000
#define SHGFI_EXETYPE 0x000002000
#define SHGFI_SYSICONINDEX 0x000004000
#define SHGFI_LINKOVERLAY 0x000008000
#define SHGFI_SELECTED 0x000010000
#define SHGFI_ATTR_SPECIFIED 0x000020000

struct SHFILEINFO {
    HICON hIcon; // the caller destroys it
    int iIcon;
    DWORD dwAttributes;
    CHAR szDisplayName[MAX_PATH];
    CHAR szTypeName[80];
};
using SHFILEINFOA = SHFILEINFO;

// `path` is a path, or with SHGFI_PIDL an absolute item ID list. With
// SHGFI_SYSICONINDEX answers the process's system image list (small or
// large) and sets iIcon; otherwise nonzero on success.
DWORD_PTR SHGetFileInfo(LPCSTR path, DWORD fileAttributes, SHFILEINFO* info, UINT infoSize, UINT flags);
