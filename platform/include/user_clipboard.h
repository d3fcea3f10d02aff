// The clipboard: one per user session, shared with other programs through the
// desktop's clipboard. Data is handed over in global memory blocks (the
// clipboard owns a block once SetClipboardData accepted it). Registered formats
// have the same number in every process of the user.
#pragma once

#include "wintypes.h"
#include "kernel_memory.h"

#define CF_TEXT 1
#define CF_BITMAP 2
#define CF_METAFILEPICT 3
#define CF_SYLK 4
#define CF_DIF 5
#define CF_TIFF 6
#define CF_OEMTEXT 7
#define CF_DIB 8
#define CF_PALETTE 9
#define CF_PENDATA 10
#define CF_RIFF 11
#define CF_WAVE 12
#define CF_UNICODETEXT 13
#define CF_ENHMETAFILE 14
#define CF_HDROP 15
#define CF_LOCALE 16
#define CF_DIBV5 17
#define CF_OWNERDISPLAY 0x0080
#define CF_DSPTEXT 0x0081
#define CF_DSPBITMAP 0x0082
#define CF_PRIVATEFIRST 0x0200
#define CF_PRIVATELAST 0x02FF
#define CF_GDIOBJFIRST 0x0300
#define CF_GDIOBJLAST 0x03FF

#define WM_RENDERFORMAT 0x0305
#define WM_RENDERALLFORMATS 0x0306
#define WM_DESTROYCLIPBOARD 0x0307
#define WM_CLIPBOARDUPDATE 0x031D

// Fails (ERROR_ACCESS_DENIED) while another thread has the clipboard open.
BOOL OpenClipboard(HWND newOwner);
BOOL CloseClipboard();
// Frees every format and makes the window that opened the clipboard its owner.
BOOL EmptyClipboard();
// `data` null promises the format: the owner gets WM_RENDERFORMAT when it is
// asked for. The clipboard then owns the block; answers it, or null.
HANDLE SetClipboardData(UINT format, HANDLE data);
// The clipboard's block (not the caller's to free), or null. CF_TEXT and
// CF_UNICODETEXT are made from each other when only one was set.
HANDLE GetClipboardData(UINT format);
BOOL IsClipboardFormatAvailable(UINT format);
int CountClipboardFormats();
// The format after `format` (0 starts), 0 at the end.
UINT EnumClipboardFormats(UINT format);
HWND GetClipboardOwner();
HWND GetOpenClipboardWindow();
DWORD GetClipboardSequenceNumber();
UINT RegisterClipboardFormat(LPCSTR name);
int GetClipboardFormatName(UINT format, LPSTR name, int maxCount);
// The first of the formats (in the caller's order of preference) that the
// clipboard holds; 0 when it is empty, -1 when it holds none of them.
int GetPriorityClipboardFormat(UINT* formats, int count);
