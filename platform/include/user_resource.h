// The resource library (part of user.h): resources by type and name from a
// resource module (the file "LumarchiveRes" built from the resources/*.rc
// scripts), strings, bitmaps, icons, cursors and accelerator tables.
//
// A resource module is loaded with LoadLibrary("LumarchiveRes.dll") (found as
// "LumarchiveRes" beside the executable) or LoadLibrary of the file's path, and
// freed with FreeLibrary. Functions that take a module treat null as the
// resource source: the module given to lum::SetResourceSource, else the
// resource library beside the executable (or the file named by the
// environment variable LUM_RESOURCE_FILE), loaded on first use.
#pragma once

#include "wintypes.h"
#include "user.h" // MSG, RECT; user.h includes this header at its end

#ifndef MAKEINTRESOURCE
#define MAKEINTRESOURCEA(i) (reinterpret_cast<LPSTR>(static_cast<ULONG_PTR>(static_cast<WORD>(i))))
#define MAKEINTRESOURCE(i) MAKEINTRESOURCEA(i)
#endif
#ifndef IS_INTRESOURCE
#define IS_INTRESOURCE(p) ((reinterpret_cast<ULONG_PTR>(p) >> 16) == 0)
#endif

// ---- Resource types ----
#define RT_CURSOR MAKEINTRESOURCE(1)
#define RT_BITMAP MAKEINTRESOURCE(2)
#define RT_ICON MAKEINTRESOURCE(3)
#define RT_MENU MAKEINTRESOURCE(4)
#define RT_DIALOG MAKEINTRESOURCE(5)
#define RT_STRING MAKEINTRESOURCE(6)
#define RT_FONTDIR MAKEINTRESOURCE(7)
#define RT_FONT MAKEINTRESOURCE(8)
#define RT_ACCELERATOR MAKEINTRESOURCE(9)
#define RT_RCDATA MAKEINTRESOURCE(10)
#define RT_MESSAGETABLE MAKEINTRESOURCE(11)
#define RT_GROUP_CURSOR MAKEINTRESOURCE(12)
#define RT_GROUP_ICON MAKEINTRESOURCE(14)
#define RT_VERSION MAKEINTRESOURCE(16)
#define RT_HTML MAKEINTRESOURCE(23)
#define RT_MANIFEST MAKEINTRESOURCE(24)

// ---- Finding and reading resources ----
// Names and types are MAKEINTRESOURCE numbers or texts; "#123" means number 123;
// texts compare without regard to ASCII case.
//
// A resource may exist in several languages. The program speaks one: the
// user's language (GetUserDefaultUILanguage), taken from the first of
// LC_ALL, LC_MESSAGES and LANG that is set: Japanese for "ja...", English for
// anything else. Each resource is found in that language, else in English,
// else in whatever language it has; a string missing from its block in the
// user's language comes from the English block.
LANGID GetUserDefaultUILanguage();
HRSRC FindResource(HMODULE module, LPCSTR name, LPCSTR type);
// `language` 0 (neutral): as FindResource; any other: that language only.
HRSRC FindResourceEx(HMODULE module, LPCSTR type, LPCSTR name, WORD language);
HGLOBAL LoadResource(HMODULE module, HRSRC resource);
// The resource's bytes; they stay valid while the module is loaded.
LPVOID LockResource(HGLOBAL data);
DWORD SizeofResource(HMODULE module, HRSRC resource);
BOOL FreeResource(HGLOBAL data);
// Calls `proc` once for each name of `type` in the module (a number as
// MAKEINTRESOURCE, a text as itself), in the file's order, each name once
// whatever its languages, until it answers FALSE. FALSE with the last error set
// when the module has no resources or none of that type.
using ENUMRESNAMEPROC = BOOL (*)(HMODULE module, LPCSTR type, LPSTR name, LONG_PTR param);
BOOL EnumResourceNames(HMODULE module, LPCSTR type, ENUMRESNAMEPROC proc, LONG_PTR param);

// Copies string `id` (UTF-8, as written in the script: "\n"-separated lists and
// printf formats kept) into `buffer`, cut at a character boundary to fit and
// terminated; answers its length in bytes, 0 when there is no such string.
// `maxCount` 0 stores a pointer to the read-only string in *buffer (as a
// `const char**`) and answers its length.
int LoadString(HINSTANCE instance, UINT id, LPSTR buffer, int maxCount);

// ---- Images ----
#define IMAGE_BITMAP 0
#define IMAGE_ICON 1
#define IMAGE_CURSOR 2
#define IMAGE_ENHMETAFILE 3
#define LR_DEFAULTCOLOR 0x00000000
#define LR_MONOCHROME 0x00000001
#define LR_COLOR 0x00000002
#define LR_COPYRETURNORG 0x00000004
#define LR_COPYDELETEORG 0x00000008
#define LR_LOADFROMFILE 0x00000010
#define LR_LOADTRANSPARENT 0x00000020
#define LR_DEFAULTSIZE 0x00000040
#define LR_VGACOLOR 0x00000080
#define LR_LOADMAP3DCOLORS 0x00001000
#define LR_CREATEDIBSECTION 0x00002000
#define LR_COPYFROMRESOURCE 0x00004000
#define LR_SHARED 0x00008000
// A bitmap resource as a device-dependent bitmap of the screen's depth.
HBITMAP LoadBitmap(HINSTANCE instance, LPCSTR name);
// IMAGE_BITMAP from a resource or (LR_LOADFROMFILE) a .bmp file; with
// LR_CREATEDIBSECTION a DIB section keeping the file's depth. IMAGE_ICON and
// IMAGE_CURSOR from resources or .ico/.cur files.
HANDLE LoadImage(HINSTANCE instance, LPCSTR name, UINT type, int cx, int cy, UINT flags);

// ---- Accelerators ----
#define FVIRTKEY 0x01
#define FNOINVERT 0x02
#define FSHIFT 0x04
#define FCONTROL 0x08
#define FALT 0x10
struct ACCEL {
    BYTE fVirt { 0 };
    WORD key { 0 };
    WORD cmd { 0 };
};
using LPACCEL = ACCEL*;
HACCEL LoadAccelerators(HINSTANCE instance, LPCSTR tableName);
HACCEL CreateAcceleratorTable(LPACCEL entries, int count);
BOOL DestroyAcceleratorTable(HACCEL table);
// Copies up to `count` entries (all when `entries` is null: answers the count).
int CopyAcceleratorTable(HACCEL table, LPACCEL entries, int count);
// A key message (WM_KEYDOWN/WM_SYSKEYDOWN, or WM_CHAR/WM_SYSCHAR for character
// entries) that matches an entry becomes WM_COMMAND (or WM_SYSCOMMAND for a
// system-menu id) sent to `window` with HIWORD(wParam) 1; answers TRUE then.
BOOL TranslateAccelerator(HWND window, HACCEL table, LPMSG msg);

namespace lum {

// The module that null stands for in the functions above. Setting it does not
// load or free anything; null goes back to the resource library loaded on
// first use.
void SetResourceSource(HMODULE module);
HMODULE ResourceSource();

// The language the resources are found in from now on, in place of the one
// the environment gives (tests); 0 goes back to the environment's. Texts the
// program already read keep their language.
void SetUILanguage(LANGID language);
// The language the environment asks for (read afresh on each call).
LANGID UILanguageFromEnvironment();

// Null when the resources are there: the resource source set, or the resource
// library beside the executable loaded (now, if nothing has asked for it yet).
// Otherwise a message for the user (UTF-8) naming the resource file and saying
// whether it is missing, cannot be read or is damaged. The message is built in,
// since the library's own texts are then unavailable; the program cannot start
// without its resources and stops with it. The same text at every call.
const char* ResourceLibraryProblem();

} // namespace lum
