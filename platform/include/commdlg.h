// The common dialogs: choosing a file to open or save. Text is UTF-8; paths
// are native paths.
#pragma once

#include "wintypes.h"
#include "comctl.h"

using LPOFNHOOKPROC = UINT_PTR(CALLBACK*)(HWND, UINT, WPARAM, LPARAM);

struct OPENFILENAME {
    DWORD lStructSize { sizeof(OPENFILENAME) };
    HWND hwndOwner { nullptr };
    HINSTANCE hInstance { nullptr };
    // Pairs of NUL-ended texts (display name, patterns separated by ';'), ended by an empty text.
    LPCSTR lpstrFilter { nullptr };
    LPSTR lpstrCustomFilter { nullptr };
    DWORD nMaxCustFilter { 0 };
    DWORD nFilterIndex { 0 }; // 1-based
    LPSTR lpstrFile { nullptr };
    DWORD nMaxFile { 0 };
    LPSTR lpstrFileTitle { nullptr };
    DWORD nMaxFileTitle { 0 };
    LPCSTR lpstrInitialDir { nullptr };
    LPCSTR lpstrTitle { nullptr };
    DWORD Flags { 0 };
    WORD nFileOffset { 0 };
    WORD nFileExtension { 0 };
    LPCSTR lpstrDefExt { nullptr };
    LPARAM lCustData { 0 };
    LPOFNHOOKPROC lpfnHook { nullptr };
    LPCSTR lpTemplateName { nullptr };
    void* pvReserved { nullptr };
    DWORD dwReserved { 0 };
    DWORD FlagsEx { 0 };
};
using OPENFILENAMEA = OPENFILENAME;
using LPOPENFILENAME = OPENFILENAME*;
using LPOPENFILENAMEA = OPENFILENAME*;

#define OFN_READONLY 0x00000001
#define OFN_OVERWRITEPROMPT 0x00000002
#define OFN_HIDEREADONLY 0x00000004
#define OFN_NOCHANGEDIR 0x00000008
#define OFN_SHOWHELP 0x00000010
#define OFN_ENABLEHOOK 0x00000020
#define OFN_ENABLETEMPLATE 0x00000040
#define OFN_ENABLETEMPLATEHANDLE 0x00000080
#define OFN_NOVALIDATE 0x00000100
#define OFN_ALLOWMULTISELECT 0x00000200
#define OFN_EXTENSIONDIFFERENT 0x00000400
#define OFN_PATHMUSTEXIST 0x00000800
#define OFN_FILEMUSTEXIST 0x00001000
#define OFN_CREATEPROMPT 0x00002000
#define OFN_SHAREAWARE 0x00004000
#define OFN_NOREADONLYRETURN 0x00008000
#define OFN_NOTESTFILECREATE 0x00010000
#define OFN_NONETWORKBUTTON 0x00020000
#define OFN_NOLONGNAMES 0x00040000
#define OFN_EXPLORER 0x00080000
#define OFN_NODEREFERENCELINKS 0x00100000
#define OFN_LONGNAMES 0x00200000
#define OFN_ENABLEINCLUDENOTIFY 0x00400000
#define OFN_ENABLESIZING 0x00800000
#define OFN_DONTADDTORECENT 0x02000000
#define OFN_FORCESHOWHIDDEN 0x10000000

// Notifications to an explorer-style hook (WM_NOTIFY, lParam an OFNOTIFY).
#define CDN_INITDONE (CDN_FIRST - 0)
#define CDN_SELCHANGE (CDN_FIRST - 1)
#define CDN_FOLDERCHANGE (CDN_FIRST - 2)
#define CDN_SHAREVIOLATION (CDN_FIRST - 3)
#define CDN_HELP (CDN_FIRST - 4)
#define CDN_FILEOK (CDN_FIRST - 5)
#define CDN_TYPECHANGE (CDN_FIRST - 6)
#define CDN_INCLUDEITEM (CDN_FIRST - 7)

struct OFNOTIFY {
    NMHDR hdr;
    LPOPENFILENAME lpOFN { nullptr };
    LPSTR pszFile { nullptr };
};
using OFNOTIFYA = OFNOTIFY;
using LPOFNOTIFY = OFNOTIFY*;

// Messages a hook sends to the dialog (the hook dialog's parent).
#define CDM_FIRST (WM_USER + 100)
#define CDM_GETSPEC (CDM_FIRST + 0)
#define CDM_GETFILEPATH (CDM_FIRST + 1)
#define CDM_GETFOLDERPATH (CDM_FIRST + 2)
#define CDM_SETCONTROLTEXT (CDM_FIRST + 4)
#define CDM_HIDECONTROL (CDM_FIRST + 5)
#define CDM_SETDEFEXT (CDM_FIRST + 6)

// CommDlgExtendedError codes.
#define CDERR_DIALOGFAILURE 0xFFFF
#define CDERR_GENERALCODES 0x0000
#define CDERR_STRUCTSIZE 0x0001
#define CDERR_INITIALIZATION 0x0002
#define CDERR_NOTEMPLATE 0x0003
#define CDERR_NOHINSTANCE 0x0004
#define CDERR_LOADSTRFAILURE 0x0005
#define CDERR_FINDRESFAILURE 0x0006
#define CDERR_LOADRESFAILURE 0x0007
#define CDERR_LOCKRESFAILURE 0x0008
#define CDERR_MEMALLOCFAILURE 0x0009
#define CDERR_MEMLOCKFAILURE 0x000A
#define CDERR_NOHOOK 0x000B
#define CDERR_REGISTERMSGFAIL 0x000C
#define FNERR_FILENAMECODES 0x3000
#define FNERR_SUBCLASSFAILURE 0x3001
#define FNERR_INVALIDFILENAME 0x3002
#define FNERR_BUFFERTOOSMALL 0x3003

// Runs the dialog modally. TRUE when the user chose; FALSE on cancel (extended
// error 0) or failure (CommDlgExtendedError tells which). With
// OFN_ALLOWMULTISELECT | OFN_EXPLORER and several files chosen, lpstrFile holds
// the folder, NUL, each name, NUL, and one more NUL.
BOOL GetOpenFileName(LPOPENFILENAME ofn);
BOOL GetSaveFileName(LPOPENFILENAME ofn);
inline BOOL GetOpenFileNameA(LPOPENFILENAME ofn) { return GetOpenFileName(ofn); }
inline BOOL GetSaveFileNameA(LPOPENFILENAME ofn) { return GetSaveFileName(ofn); }
DWORD CommDlgExtendedError();
