// The registry: a tree of keys with typed values under the per-user and the
// machine root. Each root is a file-backed hive (see platform/README.md,
// "Registry"): every change is written atomically and serialised between
// processes, so several programs of the suite share one view of it.
//
// Key and value names are UTF-8 ("ANSI") and compared without regard to case;
// '\' separates the keys of a path. Functions answer a Windows error code
// (ERROR_SUCCESS on success) and do not touch the calling thread's last error.
#pragma once

#include "wintypes.h"
#include "winerror.h"

struct SECURITY_ATTRIBUTES;

using LSTATUS = LONG;
using REGSAM = DWORD;

#define HKEY_CURRENT_USER (reinterpret_cast<HKEY>(static_cast<ULONG_PTR>(static_cast<LONG>(0x80000001u))))
#define HKEY_LOCAL_MACHINE (reinterpret_cast<HKEY>(static_cast<ULONG_PTR>(static_cast<LONG>(0x80000002u))))

// Access rights.
#define KEY_QUERY_VALUE 0x0001
#define KEY_SET_VALUE 0x0002
#define KEY_CREATE_SUB_KEY 0x0004
#define KEY_ENUMERATE_SUB_KEYS 0x0008
#define KEY_NOTIFY 0x0010
#define KEY_CREATE_LINK 0x0020
#define KEY_WOW64_64KEY 0x0100
#define KEY_WOW64_32KEY 0x0200
#define KEY_READ 0x20019
#define KEY_WRITE 0x20006
#define KEY_EXECUTE KEY_READ
#define KEY_ALL_ACCESS 0xF003F

// Value types.
#define REG_NONE 0
#define REG_SZ 1
#define REG_EXPAND_SZ 2
#define REG_BINARY 3
#define REG_DWORD 4
#define REG_DWORD_LITTLE_ENDIAN 4
#define REG_DWORD_BIG_ENDIAN 5
#define REG_LINK 6
#define REG_MULTI_SZ 7
#define REG_QWORD 11

// Options and dispositions of RegCreateKeyEx. Every key is kept in the hive
// file; a volatile key is stored like any other.
#define REG_OPTION_NON_VOLATILE 0x0000
#define REG_OPTION_VOLATILE 0x0001
#define REG_CREATED_NEW_KEY 0x0001
#define REG_OPENED_EXISTING_KEY 0x0002

LSTATUS RegOpenKeyEx(HKEY key, LPCSTR subKey, DWORD options, REGSAM access, HKEY* result);
LSTATUS RegCreateKeyEx(HKEY key, LPCSTR subKey, DWORD reserved, LPSTR keyClass, DWORD options, REGSAM access,
                       SECURITY_ATTRIBUTES* security, HKEY* result, LPDWORD disposition);
LSTATUS RegCloseKey(HKEY key);

// A null or empty name is the key's default value. With data null and size
// non-null, answers the size only; with a buffer too small, ERROR_MORE_DATA and
// the size needed.
LSTATUS RegQueryValueEx(HKEY key, LPCSTR name, LPDWORD reserved, LPDWORD type, LPBYTE data, LPDWORD size);
LSTATUS RegSetValueEx(HKEY key, LPCSTR name, DWORD reserved, DWORD type, const BYTE* data, DWORD size);
LSTATUS RegDeleteValue(HKEY key, LPCSTR name);
// Deletes a key without subkeys (ERROR_ACCESS_DENIED when it has some).
LSTATUS RegDeleteKey(HKEY key, LPCSTR subKey);

// Subkeys are listed in name order, values in the order they were first set.
// nameLength: in, the buffer's size in characters; out, the name's length
// without its terminator. ERROR_NO_MORE_ITEMS past the last one.
LSTATUS RegEnumKeyEx(HKEY key, DWORD index, LPSTR name, LPDWORD nameLength, LPDWORD reserved, LPSTR keyClass,
                     LPDWORD classLength, FILETIME* lastWriteTime);
LSTATUS RegEnumValue(HKEY key, DWORD index, LPSTR name, LPDWORD nameLength, LPDWORD reserved, LPDWORD type,
                     LPBYTE data, LPDWORD size);

// A change is in the hive's files when its call returns (it survives the
// process being killed); this also folds the journal of recent changes into
// the hive file and makes both durable on the disk.
LSTATUS RegFlushKey(HKEY key);

// When the hive of `root` was found damaged, it was moved aside to a numbered
// name and the program went on with an empty hive; the call that met the damage
// answered ERROR_REGISTRY_RECOVERED. When the user's settings folder belongs to
// another user or others may write to it, it is not used at all and every call
// on HKEY_CURRENT_USER answers ERROR_ACCESS_DENIED. This reads the hive if
// nothing has yet (so damage is found now), then answers ERROR_SUCCESS and a
// message for the user (UTF-8, naming the files or the folder) about the latest
// such event of this process, or ERROR_FILE_NOT_FOUND when there was none. The
// application shows it once at start-up. messageLength: in, the
// buffer's size in characters; out, the message's length (with ERROR_MORE_DATA,
// the size needed including the terminator).
LSTATUS RegQueryHiveRecovery(HKEY root, LPSTR message, LPDWORD messageLength);
