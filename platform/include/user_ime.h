// Input method contexts (part of user.h): what an edit control asks of the
// input method while the user composes text. The composition comes from the
// display's input method as WM_IME_STARTCOMPOSITION, WM_IME_COMPOSITION and
// WM_IME_ENDCOMPOSITION; DefWindowProc turns a result string into WM_IME_CHAR
// and so WM_CHAR. Every window of a thread shares the thread's default
// context unless ImmAssociateContext gave it another, or none (input method
// off for that window: committed text then arrives as WM_CHAR).
#pragma once

#include "wintypes.h"

// ImmGetCompositionString indexes; also WM_IME_COMPOSITION's lParam flags.
#define GCS_COMPREADSTR 0x0001
#define GCS_COMPREADATTR 0x0002
#define GCS_COMPREADCLAUSE 0x0004
#define GCS_COMPSTR 0x0008
#define GCS_COMPATTR 0x0010
#define GCS_COMPCLAUSE 0x0020
#define GCS_CURSORPOS 0x0080
#define GCS_DELTASTART 0x0100
#define GCS_RESULTREADSTR 0x0200
#define GCS_RESULTREADCLAUSE 0x0400
#define GCS_RESULTSTR 0x0800
#define GCS_RESULTCLAUSE 0x1000
#define IMM_ERROR_NODATA (-1)
#define IMM_ERROR_GENERAL (-2)

// WM_IME_SETCONTEXT's lParam.
#define ISC_SHOWUICOMPOSITIONWINDOW 0x80000000u
#define ISC_SHOWUIALLCANDIDATEWINDOW 0x0000000Fu
#define ISC_SHOWUIALL 0xC000000Fu

#define CFS_DEFAULT 0x0000
#define CFS_RECT 0x0001
#define CFS_POINT 0x0002
#define CFS_FORCE_POSITION 0x0020
#define CFS_CANDIDATEPOS 0x0040
#define CFS_EXCLUDE 0x0080
struct COMPOSITIONFORM {
    DWORD dwStyle { CFS_DEFAULT };
    POINT ptCurrentPos {};
    RECT rcArea {};
};
using LPCOMPOSITIONFORM = COMPOSITIONFORM*;

// ImmNotifyIME
#define NI_COMPOSITIONSTR 0x0015
#define CPS_COMPLETE 0x0001
#define CPS_CONVERT 0x0002
#define CPS_REVERT 0x0003
#define CPS_CANCEL 0x0004
// WM_IME_NOTIFY
#define IMN_SETOPENSTATUS 0x0008

// The context of the window (null when the window has none); release it with ImmReleaseContext.
HIMC ImmGetContext(HWND hwnd);
BOOL ImmReleaseContext(HWND hwnd, HIMC context);
HIMC ImmCreateContext();
BOOL ImmDestroyContext(HIMC context);
// Gives the window another context (null: none); answers the previous one.
HIMC ImmAssociateContext(HWND hwnd, HIMC context);
// The composition or result string: UTF-8 bytes (A) or UTF-16 bytes (W),
// without a terminator; with GCS_CURSORPOS the cursor's character index. A
// zero buffer length answers the size needed.
LONG ImmGetCompositionString(HIMC context, DWORD index, LPVOID buffer, DWORD bufferLength);
LONG ImmGetCompositionStringW(HIMC context, DWORD index, LPVOID buffer, DWORD bufferLength);
// Where the composition shows (client coordinates of the focus window): the
// display places the input method's window there.
BOOL ImmSetCompositionWindow(HIMC context, LPCOMPOSITIONFORM form);
BOOL ImmGetCompositionWindow(HIMC context, LPCOMPOSITIONFORM form);
BOOL ImmGetOpenStatus(HIMC context);
BOOL ImmSetOpenStatus(HIMC context, BOOL open);
// Conversion and sentence modes of a context. They are kept for the program
// to read back; the desktop's input method converts by its own settings.
#define IME_CMODE_ALPHANUMERIC 0x0000
#define IME_CMODE_NATIVE 0x0001
#define IME_CMODE_NOCONVERSION 0x0100
#define IME_SMODE_NONE 0x0000
BOOL ImmGetConversionStatus(HIMC context, LPDWORD conversion, LPDWORD sentence);
BOOL ImmSetConversionStatus(HIMC context, DWORD conversion, DWORD sentence);
// NI_COMPOSITIONSTR with CPS_COMPLETE commits the composition, CPS_CANCEL drops it.
BOOL ImmNotifyIME(HIMC context, DWORD action, DWORD index, DWORD value);
