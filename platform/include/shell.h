// The shell: dropped-file lists, file operations, special folders, the shell
// namespace, opening documents, and formatting helpers. Text is UTF-8.
#pragma once

#include "wintypes.h"
#include "winerror.h"
#include "kernel_memory.h"

// ---- Dropped-file lists (CF_HDROP) ----
// The block behind CF_HDROP: this header, then the names (UTF-8, or UTF-16
// when fWide), each ending in a zero, the list ending in one more zero.
struct DROPFILES {
    DWORD pFiles; // offset of the first name from the start of the block
    POINT pt;
    BOOL fNC;
    BOOL fWide;
};
using LPDROPFILES = DROPFILES*;

// With index 0xFFFFFFFF the number of names; else copies the name (cut to
// the buffer) and answers its length, or with a null buffer the length alone.
UINT DragQueryFile(HDROP drop, UINT index, LPSTR file, UINT size);
UINT DragQueryFileW(HDROP drop, UINT index, LPWSTR file, UINT size);
// The drop point; TRUE when it was in the client area.
BOOL DragQueryPoint(HDROP drop, LPPOINT point);
void DragFinish(HDROP drop);

// ---- File operations ----
#define FO_MOVE 0x0001
#define FO_COPY 0x0002
#define FO_DELETE 0x0003
#define FO_RENAME 0x0004

#define FOF_MULTIDESTFILES 0x0001
#define FOF_CONFIRMMOUSE 0x0002
#define FOF_SILENT 0x0004
#define FOF_RENAMEONCOLLISION 0x0008
#define FOF_NOCONFIRMATION 0x0010
#define FOF_WANTMAPPINGHANDLE 0x0020
#define FOF_ALLOWUNDO 0x0040
#define FOF_FILESONLY 0x0080
#define FOF_SIMPLEPROGRESS 0x0100
#define FOF_NOCONFIRMMKDIR 0x0200
#define FOF_NOERRORUI 0x0400
#define FOF_NOCOPYSECURITYATTRIBS 0x0800
#define FOF_NORECURSION 0x1000

// Results of SHFileOperation besides the system's error codes.
#define DE_SAMEFILE 0x71
#define DE_DESTSUBTREE 0x76
#define DE_INVALIDFILES 0x7C

using FILEOP_FLAGS = WORD;

struct SHFILEOPSTRUCT {
    HWND hwnd;
    UINT wFunc;
    LPCSTR pFrom; // names, each ending in a zero, the list in one more
    LPCSTR pTo; // a folder, a new name, or with FOF_MULTIDESTFILES one name per source
    FILEOP_FLAGS fFlags;
    BOOL fAnyOperationsAborted; // set when any item was skipped or failed
    LPVOID hNameMappings; // with FOF_WANTMAPPINGHANDLE: the renames made on collision
    LPCSTR lpszProgressTitle;
};
using LPSHFILEOPSTRUCT = SHFILEOPSTRUCT*;
using SHFILEOPSTRUCTA = SHFILEOPSTRUCT;

struct SHNAMEMAPPING {
    LPSTR pszOldPath;
    LPSTR pszNewPath;
    int cchOldPath;
    int cchNewPath;
};
using LPSHNAMEMAPPING = SHNAMEMAPPING*;
// What hNameMappings points to.
struct SHNAMEMAPPINGHANDLE {
    UINT uNumberOfMappings;
    LPSHNAMEMAPPING lpSHNameMapping;
};

// Copies, moves, deletes or renames every source, with the shell's dialogs
// owned by `hwnd`: a deletion is asked first unless FOF_NOCONFIRMATION; a name
// that already exists at the target is replaced only when the user answers so
// (FOF_NOCONFIRMATION answers "replace all"; FOF_RENAMEONCOLLISION gives a new
// name instead; a rename never replaces); a progress window with Cancel
// appears when the work takes a while, unless FOF_SILENT; at the end one
// message names the items not done and why, unless FOF_NOERRORUI. An item
// skipped, failed or left by a cancel sets fAnyOperationsAborted; the result
// is the first failure's code, ERROR_CANCELLED after a cancel, 0 when every
// item was done. FOF_ALLOWUNDO deletes to the desktop's trash.
int SHFileOperation(LPSHFILEOPSTRUCT operation);
void SHFreeNameMappings(HANDLE mappings);

namespace lum {
// SHFileOperation, telling `itemDone` after each source it has done, skipped
// or failed on (a caller keeping its own record of the work).
int RunShellFileOperation(LPSHFILEOPSTRUCT operation, void (*itemDone)(void* context), void* context);
// The items SHFileOperation would do for the operation, told in order
// without doing anything: each source with the name it would have (the new
// name FOF_RENAMEONCOLLISION gives it; the name it meets when that is taken,
// as the user may let it replace; no name for a deletion). Items it would
// refuse or skip are not told. FALSE when the operation names nothing to do.
BOOL ListShellFileItems(const SHFILEOPSTRUCT* operation, void (*item)(const char* from, const char* to, void* context),
                        void* context);
}

// ---- Change notification to the shell ----
#define SHCNE_RENAMEITEM 0x00000001L
#define SHCNE_CREATE 0x00000002L
#define SHCNE_DELETE 0x00000004L
#define SHCNE_MKDIR 0x00000008L
#define SHCNE_RMDIR 0x00000010L
#define SHCNE_MEDIAINSERTED 0x00000020L
#define SHCNE_MEDIAREMOVED 0x00000040L
#define SHCNE_DRIVEREMOVED 0x00000080L
#define SHCNE_DRIVEADD 0x00000100L
#define SHCNE_ATTRIBUTES 0x00000800L
#define SHCNE_UPDATEDIR 0x00001000L
#define SHCNE_UPDATEITEM 0x00002000L
#define SHCNE_RENAMEFOLDER 0x00020000L
#define SHCNE_ASSOCCHANGED 0x08000000L
#define SHCNE_ALLEVENTS 0x7FFFFFFFL
#define SHCNF_IDLIST 0x0000
#define SHCNF_PATH 0x0001
#define SHCNF_PATHA 0x0001
#define SHCNF_FLUSH 0x1000
#define SHCNF_FLUSHNOWAIT 0x2000
// Nothing to tell: file managers and our own watchers see changes through
// the kernel's notifications.
void SHChangeNotify(LONG eventId, UINT flags, LPCVOID item1, LPCVOID item2);

// ---- Special folders ----
#define CSIDL_DESKTOP 0x0000
#define CSIDL_PROGRAMS 0x0002
#define CSIDL_PERSONAL 0x0005
#define CSIDL_MYDOCUMENTS CSIDL_PERSONAL
#define CSIDL_MYMUSIC 0x000D
#define CSIDL_MYVIDEO 0x000E
#define CSIDL_DESKTOPDIRECTORY 0x0010
#define CSIDL_DRIVES 0x0011
#define CSIDL_NETWORK 0x0012
#define CSIDL_TEMPLATES 0x0015
#define CSIDL_APPDATA 0x001A
#define CSIDL_LOCAL_APPDATA 0x001C
#define CSIDL_COMMON_APPDATA 0x0023
#define CSIDL_PROGRAM_FILES 0x0026
#define CSIDL_MYPICTURES 0x0027
#define CSIDL_PROFILE 0x0028
#define CSIDL_COMMON_DOCUMENTS 0x002E
#define CSIDL_COMMON_PICTURES 0x0036
#define CSIDL_FLAG_CREATE 0x8000
#define CSIDL_FLAG_DONT_VERIFY 0x4000
#define CSIDL_FLAG_MASK 0xFF00
#define SHGFP_TYPE_CURRENT 0
#define SHGFP_TYPE_DEFAULT 1

namespace lum::shell {
// The places the desktop lists after the computer, in its order, each when
// its folder exists: the home folder, Pictures, Documents.
inline constexpr int kDesktopPlaces[] = { CSIDL_PROFILE, CSIDL_MYPICTURES, CSIDL_PERSONAL };
}

// The folder's path (MAX_PATH buffer): S_OK; S_FALSE when it does not exist
// (CSIDL_FLAG_CREATE makes it); E_FAIL for folders that are not paths
// (CSIDL_DRIVES, CSIDL_NETWORK) or that the desktop does not have
// (CSIDL_COMMON_PICTURES, CSIDL_COMMON_DOCUMENTS).
HRESULT SHGetFolderPath(HWND owner, int folder, HANDLE token, DWORD flags, LPSTR path);
BOOL SHGetSpecialFolderPath(HWND owner, LPSTR path, int folder, BOOL create);

// ---- Text helpers ----
// "532 bytes", "1.45 KB", "12.3 MB", "123 GB": three significant digits.
LPSTR StrFormatByteSize64(LONGLONG size, LPSTR buffer, UINT bufferSize);
LPSTR StrFormatByteSizeA(DWORD size, LPSTR buffer, UINT bufferSize);
// " 1 min 14 sec": hours, minutes and seconds with `digits` significant
// digits (the rest dropped); answers the characters written.
int StrFromTimeInterval(LPSTR buffer, UINT bufferSize, DWORD milliseconds, int digits);
#define StrFromTimeIntervalA StrFromTimeInterval

// ---- Opening documents and programs ----
#define SE_ERR_FNF 2
#define SE_ERR_PNF 3
#define SE_ERR_ACCESSDENIED 5
#define SE_ERR_OOM 8
#define SE_ERR_SHARE 26
#define SE_ERR_ASSOCINCOMPLETE 27
#define SE_ERR_DDETIMEOUT 28
#define SE_ERR_DDEFAIL 29
#define SE_ERR_DDEBUSY 30
#define SE_ERR_NOASSOC 31
#define SE_ERR_DLLNOTFOUND 32

#define SEE_MASK_CLASSNAME 0x00000001
#define SEE_MASK_IDLIST 0x00000004
#define SEE_MASK_NOCLOSEPROCESS 0x00000040
#define SEE_MASK_FLAG_DDEWAIT 0x00000100
#define SEE_MASK_FLAG_NO_UI 0x00000400
#define SEE_MASK_NOASYNC 0x00000100

struct SHELLEXECUTEINFO {
    DWORD cbSize;
    ULONG fMask;
    HWND hwnd;
    LPCSTR lpVerb;
    LPCSTR lpFile;
    LPCSTR lpParameters;
    LPCSTR lpDirectory;
    int nShow;
    HINSTANCE hInstApp; // > 32 on success, else an SE_ERR_ code
    LPVOID lpIDList;
    LPCSTR lpClass;
    HKEY hkeyClass;
    DWORD dwHotKey;
    HANDLE hIcon;
    HANDLE hProcess; // with SEE_MASK_NOCLOSEPROCESS: the started program, when one was
};
using LPSHELLEXECUTEINFO = SHELLEXECUTEINFO*;
using SHELLEXECUTEINFOA = SHELLEXECUTEINFO;

// "open" (or no verb) and "explore": a program (an executable file that is a
// binary or a script) runs with the parameters split as its command line;
// anything else, a file, a folder or a URL, goes to the desktop's opener
// (xdg-open) as one argument, never through a shell. Answers a value above 32
// on success, else an SE_ERR_ code.
HINSTANCE ShellExecute(HWND owner, LPCSTR verb, LPCSTR file, LPCSTR parameters, LPCSTR directory, INT showCommand);
BOOL ShellExecuteEx(LPSHELLEXECUTEINFO info);
#include "shell_folder.h"

// ---- Virtual files in drag data ("FileGroupDescriptor", "FileContents") ----
#define FD_CLSID 0x00000001
#define FD_SIZEPOINT 0x00000002
#define FD_ATTRIBUTES 0x00000004
#define FD_CREATETIME 0x00000008
#define FD_ACCESSTIME 0x00000010
#define FD_WRITESTIME 0x00000020
#define FD_FILESIZE 0x00000040
#define FD_PROGRESSUI 0x00004000
#define FD_LINKUI 0x00008000

struct FILEDESCRIPTOR {
    DWORD dwFlags;
    CLSID clsid;
    SIZE sizel;
    POINT pointl;
    DWORD dwFileAttributes;
    FILETIME ftCreationTime;
    FILETIME ftLastAccessTime;
    FILETIME ftLastWriteTime;
    DWORD nFileSizeHigh;
    DWORD nFileSizeLow;
    CHAR cFileName[MAX_PATH];
};
using FILEDESCRIPTORA = FILEDESCRIPTOR;
struct FILEGROUPDESCRIPTOR {
    UINT cItems;
    FILEDESCRIPTOR fgd[1];
};
using FILEGROUPDESCRIPTORA = FILEGROUPDESCRIPTOR;
using LPFILEGROUPDESCRIPTOR = FILEGROUPDESCRIPTOR*;

#define CFSTR_SHELLIDLIST "Shell IDList Array"
// The block behind CFSTR_SHELLIDLIST: the number of items, then that many + 1
// offsets from the block's start: the parent folder's absolute item ID list
// first, then each item's list (relative to the parent).
struct CIDA {
    UINT cidl;
    UINT aoffset[1];
};
using LPIDA = CIDA*;
#define CFSTR_FILEDESCRIPTOR "FileGroupDescriptor"
#define CFSTR_FILEDESCRIPTORA "FileGroupDescriptor"
#define CFSTR_FILECONTENTS "FileContents"
#define CFSTR_FILENAME "FileName"
#define CFSTR_FILENAMEMAP "FileNameMap"
#define CFSTR_FILENAMEMAPW "FileNameMapW"
#define CFSTR_PREFERREDDROPEFFECT "Preferred DropEffect"
#define CFSTR_PERFORMEDDROPEFFECT "Performed DropEffect"
