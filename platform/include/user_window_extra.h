// More of the window system (part of user.h): mouse tracking, window shapes
// and transparency, animated showing and hiding, sends with a callback and
// property enumeration.
#pragma once

#include "wintypes.h"

#ifndef WM_NCMOUSEHOVER
#define WM_NCMOUSEHOVER 0x02A0
#define WM_NCMOUSELEAVE 0x02A2
#endif
#ifndef VK_PACKET
#define VK_PACKET 0xE7
#endif

// ---- Mouse tracking ----
#define TME_HOVER 0x00000001
#define TME_LEAVE 0x00000002
#define TME_NONCLIENT 0x00000010
#define TME_QUERY 0x40000000
#define TME_CANCEL 0x80000000
#define HOVER_DEFAULT 0xFFFFFFFF
struct TRACKMOUSEEVENT {
    DWORD cbSize { sizeof(TRACKMOUSEEVENT) };
    DWORD dwFlags { 0 };
    HWND hwndTrack { nullptr };
    DWORD dwHoverTime { HOVER_DEFAULT };
};
using LPTRACKMOUSEEVENT = TRACKMOUSEEVENT*;
// WM_MOUSELEAVE when the pointer leaves the window (TME_NONCLIENT: its
// non-client area, WM_NCMOUSELEAVE), WM_MOUSEHOVER when it rests there for the
// hover time; each is sent once, then tracking ends.
BOOL TrackMouseEvent(LPTRACKMOUSEEVENT track);
#define _TrackMouseEvent TrackMouseEvent

// ---- Moving and sizing ----
// WM_SIZING's wParam: the edge being dragged.
#define WMSZ_LEFT 1
#define WMSZ_RIGHT 2
#define WMSZ_TOP 3
#define WMSZ_TOPLEFT 4
#define WMSZ_TOPRIGHT 5
#define WMSZ_BOTTOM 6
#define WMSZ_BOTTOMLEFT 7
#define WMSZ_BOTTOMRIGHT 8

// ---- Window shapes and transparency ----
// The window shows and is hit only inside `region` (window coordinates); the
// system owns the region afterwards. Null removes the shape.
int SetWindowRgn(HWND hwnd, HRGN region, BOOL redraw);
// Copies the shape into `region`; answers its kind (ERROR without a shape).
int GetWindowRgn(HWND hwnd, HRGN region);
#define LWA_COLORKEY 0x00000001
#define LWA_ALPHA 0x00000002
// For WS_EX_LAYERED windows: pixels of `key` show what is behind (LWA_COLORKEY)
// and the whole window shows with `alpha` (LWA_ALPHA).
BOOL SetLayeredWindowAttributes(HWND hwnd, COLORREF key, BYTE alpha, DWORD flags);
BOOL GetLayeredWindowAttributes(HWND hwnd, COLORREF* key, BYTE* alpha, DWORD* flags);

// ---- Animated showing and hiding ----
// SystemParametersInfo: menus neither slide nor fade here (both answer FALSE).
#define SPI_GETMENUANIMATION 0x1002
#define SPI_GETMENUFADE 0x1012
#define AW_HOR_POSITIVE 0x00000001
#define AW_HOR_NEGATIVE 0x00000002
#define AW_VER_POSITIVE 0x00000004
#define AW_VER_NEGATIVE 0x00000008
#define AW_CENTER 0x00000010
#define AW_HIDE 0x00010000
#define AW_ACTIVATE 0x00020000
#define AW_SLIDE 0x00040000
#define AW_BLEND 0x00080000
// Shows (or with AW_HIDE hides) the window; the picture it shows comes from
// WM_PRINTCLIENT. Fails for a window already in the wanted state and for
// AW_BLEND with AW_CENTER or AW_SLIDE.
BOOL AnimateWindow(HWND hwnd, DWORD timeMs, DWORD flags);

// ---- Focus kept per window ----
// The descendant of the top-level window `top` that last had the keyboard
// focus, while it still exists inside `top`; null otherwise. A window given
// back its activation (after a message box, say) can return the focus there.
HWND GetLastFocusWithin(HWND top);

// ---- Sends with a callback ----
// The callback runs on the calling thread with the receiver's result: at once
// for a window of this thread, else when this thread next looks at its queue.
BOOL SendMessageCallback(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam,
                         void(CALLBACK* callback)(HWND, UINT, ULONG_PTR, LRESULT), ULONG_PTR data);

// ---- Property enumeration ----
// Names come as given to SetProp (atoms as MAKEINTATOM); answers the last
// callback's answer, -1 when the window has no properties.
using PROPENUMPROC = BOOL(CALLBACK*)(HWND, LPCSTR, HANDLE);
using PROPENUMPROCEX = BOOL(CALLBACK*)(HWND, LPSTR, HANDLE, ULONG_PTR);
int EnumProps(HWND hwnd, PROPENUMPROC proc);
int EnumPropsEx(HWND hwnd, PROPENUMPROCEX proc, LPARAM param);
