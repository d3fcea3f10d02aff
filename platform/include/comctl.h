// The common controls: image lists, progress bar, trackbar, up-down, tooltip,
// tree view and list view, with the message numbers, styles, structures and
// notifications programs written against this API expect. Text is UTF-8; the
// "A" forms of messages are the plain names.
#pragma once

#include "wintypes.h"
#include "user_messages.h"
#include "user_rect.h"

// ---- Initialisation ------------------------------------------------------

struct INITCOMMONCONTROLSEX {
    // Defaults to the structure's own size, so a caller that declares one and sets dwICC need not
    // fill it in.
    DWORD dwSize { sizeof(INITCOMMONCONTROLSEX) };
    // The ICC_ flags of the wanted classes, OR-ed together: a tree view and a progress bar are
    // 0x02 | 0x20 = 0x22.
    DWORD dwICC { 0 };
};
using LPINITCOMMONCONTROLSEX = INITCOMMONCONTROLSEX*;

#define ICC_LISTVIEW_CLASSES 0x00000001
#define ICC_TREEVIEW_CLASSES 0x00000002
#define ICC_BAR_CLASSES 0x00000004
#define ICC_TAB_CLASSES 0x00000008
#define ICC_UPDOWN_CLASS 0x00000010
#define ICC_PROGRESS_CLASS 0x00000020
#define ICC_HOTKEY_CLASS 0x00000040
#define ICC_ANIMATE_CLASS 0x00000080
// The eight flags above in one: 0x01 to 0x80 OR together to 0xFF. The classes from
// ICC_DATE_CLASSES on lie outside it and have to be named separately.
#define ICC_WIN95_CLASSES 0x000000FF
#define ICC_DATE_CLASSES 0x00000100
#define ICC_USEREX_CLASSES 0x00000200
#define ICC_COOL_CLASSES 0x00000400
#define ICC_INTERNET_CLASSES 0x00000800
#define ICC_PAGESCROLLER_CLASS 0x00001000
#define ICC_NATIVEFNTCTL_CLASS 0x00002000
#define ICC_STANDARD_CLASSES 0x00004000
#define ICC_LINK_CLASS 0x00008000

// Registers the common control classes (they are also registered on first use
// of their class name, so calling these is optional).
void InitCommonControls();
BOOL InitCommonControlsEx(const INITCOMMONCONTROLSEX* init);

// The version of these controls, as DllGetVersion of "comctl32.dll" answers
// it: they do what version 6.0 of the system's controls does for the program
// (balloon tooltips and the other features of 5.80 and later included).
#define LUM_COMCTL_MAJOR_VERSION 6
#define LUM_COMCTL_MINOR_VERSION 0

// Class names.
#define PROGRESS_CLASS "msctls_progress32"
// The "A" name expands to the same string, so a window created under either name gets the same
// class.
#define PROGRESS_CLASSA PROGRESS_CLASS
#define TRACKBAR_CLASS "msctls_trackbar32"
#define TRACKBAR_CLASSA TRACKBAR_CLASS
#define UPDOWN_CLASS "msctls_updown32"
#define UPDOWN_CLASSA UPDOWN_CLASS
#define TOOLTIPS_CLASS "tooltips_class32"
#define TOOLTIPS_CLASSA TOOLTIPS_CLASS
#define WC_TREEVIEW "SysTreeView32"
#define WC_TREEVIEWA WC_TREEVIEW
#define WC_LISTVIEW "SysListView32"
#define WC_LISTVIEWA WC_LISTVIEW
#define WC_HEADER "SysHeader32"
#define WC_HEADERA WC_HEADER
#define TOOLBARCLASSNAME "ToolbarWindow32"

// ---- Notifications -------------------------------------------------------

struct NMHDR {
    // Each notification structure in this header begins with an NMHDR, directly or through
    // NMCUSTOMDRAW. A WM_NOTIFY handler can therefore read any of them as NMHDR first, look at
    // `code`, and only then cast to the larger type. A new notification structure has to keep this
    // header at offset 0.
    HWND hwndFrom { nullptr };
    // The sending control's identifier. Identifiers are unique only among the children of one
    // parent, so hwndFrom is the surer way to tell controls apart.
    UINT_PTR idFrom { 0 };
    // Unsigned, so a code has to be compared with the macros below and not tested with `< 0`,
    // which is false for every value.
    UINT code { 0 };
};
using LPNMHDR = NMHDR*;

// Codes are negative numbers carried in the UINT `code`.
#define NM_FIRST (0U - 0U)
// Unsigned subtraction wraps by definition: 0U - 1 is 0xFFFFFFFF, the bit pattern of -1 in 32
// bits. The 0U in NM_FIRST keeps the whole expression unsigned, so it matches NMHDR::code without
// a sign conversion.
#define NM_OUTOFMEMORY (NM_FIRST - 1)
#define NM_CLICK (NM_FIRST - 2)
#define NM_DBLCLK (NM_FIRST - 3)
#define NM_RETURN (NM_FIRST - 4)
#define NM_RCLICK (NM_FIRST - 5)
#define NM_RDBLCLK (NM_FIRST - 6)
#define NM_SETFOCUS (NM_FIRST - 7)
#define NM_KILLFOCUS (NM_FIRST - 8)
#define NM_CUSTOMDRAW (NM_FIRST - 12)
#define NM_HOVER (NM_FIRST - 13)
#define NM_NCHITTEST (NM_FIRST - 14)
#define NM_KEYDOWN (NM_FIRST - 15)
#define NM_RELEASEDCAPTURE (NM_FIRST - 16)
#define NM_SETCURSOR (NM_FIRST - 17)
#define NM_CHAR (NM_FIRST - 18)
#define NM_TOOLTIPSCREATED (NM_FIRST - 19)

// Each control counts down from a base of its own, which keeps the codes of different controls
// apart. TVN_SELCHANGED is -400 - 2 = -402, or 0xFFFFFE6E. A new code has to stay above the next
// base: tooltip codes, for example, have -520 to -549 before TCN_FIRST begins.
#define LVN_FIRST (0U - 100U)
#define HDN_FIRST (0U - 300U)
#define TVN_FIRST (0U - 400U)
#define TTN_FIRST (0U - 520U)
#define TCN_FIRST (0U - 550U)
#define CDN_FIRST (0U - 601U)
#define TBN_FIRST (0U - 700U)
#define UDN_FIRST (0U - 721U)
#define TRBN_FIRST (0U - 1501U)

// Messages every common control answers.
#define CCM_FIRST 0x2000
// The shared messages start at 0x2000, clear of the WM_USER + n numbers that each class uses for
// itself, so one of these numbers means the same whichever control receives it.
#define CCM_SETBKCOLOR (CCM_FIRST + 1)
#define CCM_SETUNICODEFORMAT (CCM_FIRST + 5)
#define CCM_GETUNICODEFORMAT (CCM_FIRST + 6)
#define CCM_SETVERSION (CCM_FIRST + 7)
#define CCM_GETVERSION (CCM_FIRST + 8)

// Common control styles.
#define CCS_TOP 0x00000001
#define CCS_NOMOVEY 0x00000002
// The value is CCS_TOP and CCS_NOMOVEY together (1 | 2 = 3). These are settings of a two-bit
// field, so compare (style & 3) with the wanted value; testing one bit would also match
// CCS_BOTTOM.
#define CCS_BOTTOM 0x00000003
#define CCS_NORESIZE 0x00000004
#define CCS_NOPARENTALIGN 0x00000008
#define CCS_ADJUSTABLE 0x00000020
#define CCS_NODIVIDER 0x00000040
#define CCS_VERT 0x00000080

// ---- Custom draw ---------------------------------------------------------

#define CDDS_PREPAINT 0x00000001
#define CDDS_POSTPAINT 0x00000002
// The four stages are numbers and not bits: 3 contains the bits of both PREPAINT and POSTPAINT.
// Compare dwDrawStage for equality or switch on it.
#define CDDS_PREERASE 0x00000003
#define CDDS_POSTERASE 0x00000004
#define CDDS_ITEM 0x00010000
// Adding CDDS_ITEM turns a stage of the whole control into the same stage of one item, 0x00010001
// here, so a switch can hold both as separate cases.
#define CDDS_ITEMPREPAINT (CDDS_ITEM | CDDS_PREPAINT)
#define CDDS_ITEMPOSTPAINT (CDDS_ITEM | CDDS_POSTPAINT)
#define CDDS_ITEMPREERASE (CDDS_ITEM | CDDS_PREERASE)
#define CDDS_ITEMPOSTERASE (CDDS_ITEM | CDDS_POSTERASE)
// OR-ed to an item stage for one column of a list view row: CDDS_ITEMPREPAINT | CDDS_SUBITEM is
// 0x00030001.
#define CDDS_SUBITEM 0x00020000

// The CDRF_ values are what a handler returns from NM_CUSTOMDRAW. Zero asks for ordinary drawing
// and no further notices, so a handler that wants the item stages has to ask for them in its
// answer to CDDS_PREPAINT.
#define CDRF_DODEFAULT 0x00000000
// Tells the control that the handler selected another font into the device context, so the text
// has to be laid out with that font.
#define CDRF_NEWFONT 0x00000002
#define CDRF_SKIPDEFAULT 0x00000004
#define CDRF_DOERASE 0x00000008
#define CDRF_NOTIFYPOSTPAINT 0x00000010
#define CDRF_NOTIFYITEMDRAW 0x00000020
// Shares 0x20 with CDRF_NOTIFYITEMDRAW; the stage being answered tells them apart. Returned at
// CDDS_PREPAINT it asks for items, returned at CDDS_ITEMPREPAINT it asks for the columns of that
// item.
#define CDRF_NOTIFYSUBITEMDRAW 0x00000020
#define CDRF_NOTIFYPOSTERASE 0x00000040
#define CDRF_SKIPPOSTPAINT 0x00000100

#define CDIS_SELECTED 0x0001
#define CDIS_GRAYED 0x0002
#define CDIS_DISABLED 0x0004
#define CDIS_CHECKED 0x0008
#define CDIS_FOCUS 0x0010
#define CDIS_DEFAULT 0x0020
#define CDIS_HOT 0x0040
#define CDIS_MARKED 0x0080
#define CDIS_INDETERMINATE 0x0100
#define CDIS_SHOWKEYBOARDCUES 0x0200

// Common part of the custom draw notices. The tree view, list view and tooltip forms put it first
// and append their own fields, so code that needs just the stage and the device context can treat
// them alike.
struct NMCUSTOMDRAW {
    NMHDR hdr;
    DWORD dwDrawStage { 0 };
    HDC hdc { nullptr };
    RECT rc {};
    // Which part is being drawn, read according to the sender: an item index for a list view, an
    // HTREEITEM for a tree view, a TBCD_ part for a trackbar. It is pointer-sized because it may
    // carry a handle.
    DWORD_PTR dwItemSpec { 0 };
    UINT uItemState { 0 };
    // The lParam the program stored with the item, so a handler can reach its own data without
    // asking the control for the item.
    LPARAM lItemlParam { 0 };
};
using LPNMCUSTOMDRAW = NMCUSTOMDRAW*;

// ---- Image lists ---------------------------------------------------------

#define CLR_NONE 0xFFFFFFFFu
// The top byte is 0xFF, which no colour made with RGB() has, so the special values cannot be
// mistaken for a real colour.
#define CLR_DEFAULT 0xFF000000u
#define CLR_HILIGHT CLR_DEFAULT
// The same number as CLR_NONE. Which of the two is meant follows from the call that gives or takes
// the value, not from the value itself.
#define CLR_INVALID 0xFFFFFFFFu

#define ILC_MASK 0x00000001
#define ILC_COLOR 0x00000000
// Also serves as the mask of the colour depth field: it covers bits 1 to 7 and leaves out bit 0,
// which is ILC_MASK. With flags 0x21, (0x21 & 0xFE) = 0x20, a 32-bit list, while 0x21 & ILC_MASK
// says that it has a mask.
#define ILC_COLORDDB 0x000000FE
#define ILC_COLOR4 0x00000004
#define ILC_COLOR8 0x00000008
#define ILC_COLOR16 0x00000010
// The depth constants are the bits per pixel themselves, 0x18 being 24. That value also contains
// the bits of ILC_COLOR8 and ILC_COLOR16, so extract the depth field and compare it whole.
#define ILC_COLOR24 0x00000018
#define ILC_COLOR32 0x00000020
#define ILC_PALETTE 0x00000800
#define ILC_MIRROR 0x00002000
#define ILC_PERITEMMIRROR 0x00008000

// Zero, so it cannot be tested with `&`; normal drawing is the absence of the other style bits.
#define ILD_NORMAL 0x00000000
#define ILD_TRANSPARENT 0x00000001
#define ILD_BLEND25 0x00000002
#define ILD_FOCUS ILD_BLEND25
#define ILD_BLEND50 0x00000004
#define ILD_SELECTED ILD_BLEND50
#define ILD_BLEND ILD_BLEND50
#define ILD_MASK 0x00000010
#define ILD_IMAGE 0x00000020
#define ILD_ROP 0x00000040
// Four bits in the drawing style that hold an overlay number, not four separate flags.
#define ILD_OVERLAYMASK 0x00000F00
#define ILD_PRESERVEALPHA 0x00001000
#define ILD_SCALE 0x00002000
#define ILD_DPISCALE 0x00004000
// Moves an overlay number into the ILD_OVERLAYMASK bits: 3 becomes 0x0300. The number must stay
// within 0 to 15, because 16 would give 0x1000, which is ILD_PRESERVEALPHA. The result also fits
// TVIS_OVERLAYMASK and LVIS_OVERLAYMASK, which use the same bits.
#define INDEXTOOVERLAYMASK(i) ((i) << 8)

struct IMAGEINFO {
    HBITMAP hbmImage { nullptr };
    HBITMAP hbmMask { nullptr };
    // The two unused fields belong to the layout of this API's structure; removing them would move
    // rcImage.
    int Unused1 { 0 };
    int Unused2 { 0 };
    // Where the image lies within hbmImage, since a list keeps many images in one bitmap.
    RECT rcImage {};
};

// cx and cy are the size of one image in pixels, while `initial` and `grow` count images. The
// caller owns the list and ends it with ImageList_Destroy.
HIMAGELIST ImageList_Create(int cx, int cy, UINT flags, int initial, int grow);
BOOL ImageList_Destroy(HIMAGELIST list);
int ImageList_GetImageCount(HIMAGELIST list);
BOOL ImageList_SetImageCount(HIMAGELIST list, UINT count);
// Adds every image of the strip (its width divided by the image width); answers the first index or -1.
int ImageList_Add(HIMAGELIST list, HBITMAP image, HBITMAP mask);
// As Add, the mask made from the pixels of `maskColor` (which become the background colour's).
int ImageList_AddMasked(HIMAGELIST list, HBITMAP image, COLORREF maskColor);
BOOL ImageList_Replace(HIMAGELIST list, int index, HBITMAP image, HBITMAP mask);
// Index -1 appends; answers the index or -1.
int ImageList_ReplaceIcon(HIMAGELIST list, int index, HICON icon);
// Passes -1 to take the append path of ImageList_ReplaceIcon, so the answer is the new image's
// index, or -1 on failure.
inline int ImageList_AddIcon(HIMAGELIST list, HICON icon) { return ImageList_ReplaceIcon(list, -1, icon); }
// Index -1 removes every image.
BOOL ImageList_Remove(HIMAGELIST list, int index);
// Relies on the rule that index -1 means every image. For the same reason a failed lookup that
// yields -1 must not be passed on to ImageList_Remove.
inline BOOL ImageList_RemoveAll(HIMAGELIST list) { return ImageList_Remove(list, -1); }
// CLR_NONE as the colour means no background, so images are drawn transparently through their
// mask.
COLORREF ImageList_SetBkColor(HIMAGELIST list, COLORREF color);
COLORREF ImageList_GetBkColor(HIMAGELIST list);
// Gives the image at index `image` the overlay number `overlay`. Drawing then names it by that
// number through INDEXTOOVERLAYMASK, not by its image index.
BOOL ImageList_SetOverlayImage(HIMAGELIST list, int image, int overlay);
BOOL ImageList_Draw(HIMAGELIST list, int index, HDC dc, int x, int y, UINT style);
BOOL ImageList_DrawEx(HIMAGELIST list, int index, HDC dc, int x, int y, int dx, int dy, COLORREF background,
                      COLORREF foreground, UINT style);
BOOL ImageList_GetIconSize(HIMAGELIST list, int* cx, int* cy);
BOOL ImageList_SetIconSize(HIMAGELIST list, int cx, int cy);
BOOL ImageList_GetImageInfo(HIMAGELIST list, int index, IMAGEINFO* info);
// The copy is a list of its own, so it needs its own ImageList_Destroy.
HIMAGELIST ImageList_Duplicate(HIMAGELIST list);
// Drag images: a topmost window showing the image follows DragMove.
BOOL ImageList_BeginDrag(HIMAGELIST list, int track, int hotspotX, int hotspotY);
// Takes no list because a drag is state shared by these functions: there is one drag image at a
// time. The usual order is BeginDrag, DragEnter, DragMove for each mouse move, DragLeave, EndDrag.
void ImageList_EndDrag();
// The position here and in ImageList_DragMove is measured from the corner of the `lock` window,
// not of its client area, so client coordinates from a mouse message need the border and caption
// added.
BOOL ImageList_DragEnter(HWND lock, int x, int y);
BOOL ImageList_DragLeave(HWND lock);
BOOL ImageList_DragMove(int x, int y);
// Hides or shows the image while the drag goes on, for a window that has to repaint beneath it.
BOOL ImageList_DragShowNolock(BOOL show);

// ---- Progress bar --------------------------------------------------------

#define PBS_SMOOTH 0x01
#define PBS_VERTICAL 0x04
#define PBS_MARQUEE 0x08

// Packs both limits into lParam as 16-bit halves; PBM_SETRANGE32 passes each limit in a parameter
// of its own. WM_USER numbers belong to one class: WM_USER + 1 is also TBM_GETRANGEMIN and
// TTM_ACTIVATE, so a message sent to the wrong kind of window is taken for something else.
#define PBM_SETRANGE (WM_USER + 1)
#define PBM_SETPOS (WM_USER + 2)
#define PBM_DELTAPOS (WM_USER + 3)
#define PBM_SETSTEP (WM_USER + 4)
#define PBM_STEPIT (WM_USER + 5)
#define PBM_SETRANGE32 (WM_USER + 6)
#define PBM_GETRANGE (WM_USER + 7)
#define PBM_GETPOS (WM_USER + 8)
#define PBM_SETBARCOLOR (WM_USER + 9)
#define PBM_SETMARQUEE (WM_USER + 10)
#define PBM_SETBKCOLOR CCM_SETBKCOLOR

// Lets PBM_GETRANGE hand back both limits through lParam, since its return value holds just one of
// them, chosen by wParam.
struct PBRANGE {
    int iLow { 0 };
    int iHigh { 0 };
};
using PPBRANGE = PBRANGE*;

// ---- Trackbar ------------------------------------------------------------

#define TBS_AUTOTICKS 0x0001
#define TBS_VERT 0x0002
// Horizontal is the absence of TBS_VERT. The zero styles of this group document the default and
// cannot be tested with `&`.
#define TBS_HORZ 0x0000
#define TBS_TOP 0x0004
#define TBS_BOTTOM 0x0000
// The same bit as TBS_TOP. It puts the ticks above a horizontal bar or to the left of a vertical
// one, so it is read together with TBS_VERT.
#define TBS_LEFT 0x0004
#define TBS_RIGHT 0x0000
#define TBS_BOTH 0x0008
#define TBS_NOTICKS 0x0010
#define TBS_ENABLESELRANGE 0x0020
#define TBS_FIXEDLENGTH 0x0040
#define TBS_NOTHUMB 0x0080
#define TBS_TOOLTIPS 0x0100
#define TBS_REVERSED 0x0200
#define TBS_DOWNISLEFT 0x0400
#define TBS_NOTIFYBEFOREMOVE 0x0800
#define TBS_TRANSPARENTBKGND 0x1000

#define TBM_GETPOS (WM_USER)
#define TBM_GETRANGEMIN (WM_USER + 1)
#define TBM_GETRANGEMAX (WM_USER + 2)
#define TBM_GETTIC (WM_USER + 3)
#define TBM_SETTIC (WM_USER + 4)
#define TBM_SETPOS (WM_USER + 5)
// Both limits travel as 16-bit halves of lParam. For wider values send TBM_SETRANGEMIN and
// TBM_SETRANGEMAX, which take one full value each.
#define TBM_SETRANGE (WM_USER + 6)
#define TBM_SETRANGEMIN (WM_USER + 7)
#define TBM_SETRANGEMAX (WM_USER + 8)
#define TBM_CLEARTICS (WM_USER + 9)
#define TBM_SETSEL (WM_USER + 10)
#define TBM_SETSELSTART (WM_USER + 11)
#define TBM_SETSELEND (WM_USER + 12)
#define TBM_GETPTICS (WM_USER + 14)
#define TBM_GETTICPOS (WM_USER + 15)
#define TBM_GETNUMTICS (WM_USER + 16)
#define TBM_GETSELSTART (WM_USER + 17)
#define TBM_GETSELEND (WM_USER + 18)
#define TBM_CLEARSEL (WM_USER + 19)
#define TBM_SETTICFREQ (WM_USER + 20)
#define TBM_SETPAGESIZE (WM_USER + 21)
#define TBM_GETPAGESIZE (WM_USER + 22)
#define TBM_SETLINESIZE (WM_USER + 23)
#define TBM_GETLINESIZE (WM_USER + 24)
#define TBM_GETTHUMBRECT (WM_USER + 25)
#define TBM_GETCHANNELRECT (WM_USER + 26)
#define TBM_SETTHUMBLENGTH (WM_USER + 27)
#define TBM_GETTHUMBLENGTH (WM_USER + 28)
#define TBM_SETTOOLTIPS (WM_USER + 29)
#define TBM_GETTOOLTIPS (WM_USER + 30)
#define TBM_SETBUDDY (WM_USER + 32)
#define TBM_GETBUDDY (WM_USER + 33)

// Scroll codes a trackbar sends in WM_HSCROLL / WM_VSCROLL.
#define TB_LINEUP 0
// These codes have the values of the SB_ scroll bar codes, so one WM_HSCROLL or WM_VSCROLL handler
// can serve both kinds of control.
#define TB_LINEDOWN 1
#define TB_PAGEUP 2
#define TB_PAGEDOWN 3
// With this code and TB_THUMBTRACK the high word of wParam carries the position, in 16 bits. For
// the other codes the handler asks with TBM_GETPOS.
#define TB_THUMBPOSITION 4
#define TB_THUMBTRACK 5
#define TB_TOP 6
#define TB_BOTTOM 7
#define TB_ENDTRACK 8

// Parts named in a trackbar's NM_CUSTOMDRAW item stage.
#define TBCD_TICS 0x0001
#define TBCD_THUMB 0x0002
// The parts are numbers and not bits (3 = 1 | 2), so compare dwItemSpec for equality.
#define TBCD_CHANNEL 0x0003

// Toolbar messages other code sends to toolbars it finds.
#define TB_BUTTONCOUNT (WM_USER + 24)
// Despite the shared TB_ prefix, these are messages, not the trackbar scroll codes above. Their
// numbers also overlap the trackbar's: TB_BUTTONCOUNT is WM_USER + 24, as is TBM_GETLINESIZE.
#define TB_HITTEST (WM_USER + 69)
#define TB_GETHOTITEM (WM_USER + 71)
#define TB_SETHOTITEM (WM_USER + 72)

// ---- Up-down -------------------------------------------------------------

#define UD_MAXVAL 0x7fff
// -32767, not -32768: the limits are symmetric, and both fit the 16-bit halves of UDM_SETRANGE.
#define UD_MINVAL (-UD_MAXVAL)

#define UDS_WRAP 0x0001
#define UDS_SETBUDDYINT 0x0002
#define UDS_ALIGNRIGHT 0x0004
#define UDS_ALIGNLEFT 0x0008
#define UDS_AUTOBUDDY 0x0010
#define UDS_ARROWKEYS 0x0020
#define UDS_HORZ 0x0040
#define UDS_NOTHOUSANDS 0x0080
#define UDS_HOTTRACK 0x0100

// The upper limit goes in the low word of lParam and the lower limit in the high word, the reverse
// of the order in UDM_SETRANGE32, where wParam is the lower and lParam the upper.
#define UDM_SETRANGE (WM_USER + 101)
#define UDM_GETRANGE (WM_USER + 102)
#define UDM_SETPOS (WM_USER + 103)
#define UDM_GETPOS (WM_USER + 104)
#define UDM_SETBUDDY (WM_USER + 105)
#define UDM_GETBUDDY (WM_USER + 106)
#define UDM_SETACCEL (WM_USER + 107)
#define UDM_GETACCEL (WM_USER + 108)
#define UDM_SETBASE (WM_USER + 109)
#define UDM_GETBASE (WM_USER + 110)
#define UDM_SETRANGE32 (WM_USER + 111)
#define UDM_GETRANGE32 (WM_USER + 112)
#define UDM_SETPOS32 (WM_USER + 113)
#define UDM_GETPOS32 (WM_USER + 114)

// One step of an acceleration table: once the button has been held for nSec seconds, the position
// moves by nInc at a time. UDM_SETACCEL takes an array of these, in ascending order of nSec.
struct UDACCEL {
    UINT nSec { 0 };
    UINT nInc { 0 };
};
using LPUDACCEL = UDACCEL*;

#define UDN_DELTAPOS (UDN_FIRST - 1)

// Sent before the position changes: iPos is still the old value and iDelta the proposed step. The
// handler may alter iDelta, or return nonzero to refuse the change.
struct NMUPDOWN {
    NMHDR hdr;
    int iPos { 0 };
    int iDelta { 0 };
};
using LPNMUPDOWN = NMUPDOWN*;
using NM_UPDOWN = NMUPDOWN;

// ---- Tooltip -------------------------------------------------------------

#define TTS_ALWAYSTIP 0x01
#define TTS_NOPREFIX 0x02
#define TTS_NOANIMATE 0x10
#define TTS_NOFADE 0x20
#define TTS_BALLOON 0x40
#define TTS_CLOSE 0x80

// Says that TTTOOLINFO::uId is a window handle and not a number. The tool is then that whole
// window, and `rect` is not used.
#define TTF_IDISHWND 0x0001
#define TTF_CENTERTIP 0x0002
#define TTF_RTLREADING 0x0004
#define TTF_SUBCLASS 0x0010
#define TTF_TRACK 0x0020
// Has an effect only together with TTF_TRACK: the tip is placed exactly at the coordinates given
// by TTM_TRACKPOSITION.
#define TTF_ABSOLUTE 0x0080
#define TTF_TRANSPARENT 0x0100
#define TTF_PARSELINKS 0x1000
#define TTF_DI_SETITEM 0x8000

#define TTDT_AUTOMATIC 0
#define TTDT_RESHOW 1
#define TTDT_AUTOPOP 2
#define TTDT_INITIAL 3

#define TTM_ACTIVATE (WM_USER + 1)
// wParam takes one of the TTDT_ values above to choose which delay is set.
#define TTM_SETDELAYTIME (WM_USER + 3)
#define TTM_ADDTOOL (WM_USER + 4)
#define TTM_DELTOOL (WM_USER + 5)
#define TTM_NEWTOOLRECT (WM_USER + 6)
#define TTM_RELAYEVENT (WM_USER + 7)
#define TTM_GETTOOLINFO (WM_USER + 8)
#define TTM_SETTOOLINFO (WM_USER + 9)
#define TTM_HITTEST (WM_USER + 10)
#define TTM_GETTEXT (WM_USER + 11)
#define TTM_UPDATETIPTEXT (WM_USER + 12)
#define TTM_GETTOOLCOUNT (WM_USER + 13)
#define TTM_ENUMTOOLS (WM_USER + 14)
#define TTM_GETCURRENTTOOL (WM_USER + 15)
#define TTM_WINDOWFROMPOINT (WM_USER + 16)
#define TTM_TRACKACTIVATE (WM_USER + 17)
#define TTM_TRACKPOSITION (WM_USER + 18)
#define TTM_SETTIPBKCOLOR (WM_USER + 19)
#define TTM_SETTIPTEXTCOLOR (WM_USER + 20)
#define TTM_GETDELAYTIME (WM_USER + 21)
#define TTM_GETTIPBKCOLOR (WM_USER + 22)
#define TTM_GETTIPTEXTCOLOR (WM_USER + 23)
#define TTM_SETMAXTIPWIDTH (WM_USER + 24)
#define TTM_GETMAXTIPWIDTH (WM_USER + 25)
#define TTM_SETMARGIN (WM_USER + 26)
#define TTM_GETMARGIN (WM_USER + 27)
#define TTM_POP (WM_USER + 28)
#define TTM_UPDATE (WM_USER + 29)
#define TTM_GETBUBBLESIZE (WM_USER + 30)
#define TTM_ADJUSTRECT (WM_USER + 31)
#define TTM_SETTITLE (WM_USER + 32)
#define TTM_POPUP (WM_USER + 34)
// The "A" messages are the same numbers under a second name, so a switch cannot have a case for
// both spellings.
#define TTM_ADDTOOLA TTM_ADDTOOL
#define TTM_DELTOOLA TTM_DELTOOL
#define TTM_NEWTOOLRECTA TTM_NEWTOOLRECT
#define TTM_GETTOOLINFOA TTM_GETTOOLINFO
#define TTM_SETTOOLINFOA TTM_SETTOOLINFO
#define TTM_UPDATETIPTEXTA TTM_UPDATETIPTEXT
#define TTM_GETTEXTA TTM_GETTEXT
#define TTM_HITTESTA TTM_HITTEST

// A marker to compare against, not a string: reading through it would be invalid. Widening -1 to
// intptr_t first sets every bit of the pointer. As the text of a tool or an item it means that the
// control asks for the text by notification when it needs it.
#define LPSTR_TEXTCALLBACK (reinterpret_cast<LPSTR>(static_cast<intptr_t>(-1)))

struct TTTOOLINFO {
    // Starts as the size of the full structure. The receiver learns from it which fields exist, so
    // a caller that uses a shorter layout has to set it to one of the _SIZE values below.
    UINT cbSize { sizeof(TTTOOLINFO) };
    UINT uFlags { 0 };
    HWND hwnd { nullptr };
    // Together with hwnd this identifies the tool, so later messages about the same tool have to
    // repeat both.
    UINT_PTR uId { 0 };
    RECT rect {};
    HINSTANCE hinst { nullptr };
    LPSTR lpszText { nullptr };
    LPARAM lParam { 0 };
    void* lpReserved { nullptr };
};
using TTTOOLINFOA = TTTOOLINFO;
using TOOLINFO = TTTOOLINFO;
using TOOLINFOA = TTTOOLINFO;
using LPTOOLINFO = TTTOOLINFO*;
using LPTTTOOLINFO = TTTOOLINFO*;
// Older callers pass a smaller structure: without lParam and the reserved field.
#define TTTOOLINFO_V1_SIZE (offsetof(TTTOOLINFO, lParam))
#define TTTOOLINFOA_V1_SIZE TTTOOLINFO_V1_SIZE
// offsetof gives the bytes before the named field, so this layout has lParam but no lpReserved,
// and V1 ends before lParam. Code given a TTTOOLINFO has to compare cbSize with these before it
// touches either field, as the memory behind a shorter structure belongs to something else.
#define TTTOOLINFO_V2_SIZE (offsetof(TTTOOLINFO, lpReserved))
#define TTTOOLINFOA_V2_SIZE TTTOOLINFO_V2_SIZE

// The caller sets hwnd and pt, in client coordinates of that window, and `ti` receives the tool
// found there. Its cbSize is already filled in by TTTOOLINFO's default.
struct TTHITTESTINFO {
    HWND hwnd { nullptr };
    POINT pt {};
    TTTOOLINFO ti;
};
using LPTTHITTESTINFO = TTHITTESTINFO*;

#define TTN_GETDISPINFO (TTN_FIRST - 0)
#define TTN_SHOW (TTN_FIRST - 1)
#define TTN_POP (TTN_FIRST - 2)
#define TTN_LINKCLICK (TTN_FIRST - 3)
#define TTN_GETDISPINFOA TTN_GETDISPINFO
// The older name of the same code; having both as cases of one switch is a compile error.
#define TTN_NEEDTEXT TTN_GETDISPINFO
#define TTN_NEEDTEXTA TTN_GETDISPINFO
// The UTF-16 forms: never sent (the controls speak UTF-8), named so handlers compile.
#define TTN_GETDISPINFOW (TTN_FIRST - 10)
// Has its own value, -530 against -520 for the plain form, so a switch may hold both cases without
// a duplicate.
#define TTN_NEEDTEXTW TTN_GETDISPINFOW

struct NMTTDISPINFO {
    NMHDR hdr;
    // The handler answers by pointing lpszText at its own string, by copying into szText, or by
    // giving a string resource with hinst. A string pointed to has to outlive the handler, so it
    // cannot be a local buffer.
    LPSTR lpszText { nullptr };
    // 80 bytes including the terminating zero. In UTF-8 a character may take several bytes, so
    // fewer than 79 characters may fit; longer text goes through lpszText.
    char szText[80] {};
    HINSTANCE hinst { nullptr };
    UINT uFlags { 0 };
    LPARAM lParam { 0 };
};
using NMTTDISPINFOA = NMTTDISPINFO;
using LPNMTTDISPINFO = NMTTDISPINFO*;
using TOOLTIPTEXT = NMTTDISPINFO;
using TOOLTIPTEXTA = NMTTDISPINFO;
using LPTOOLTIPTEXT = NMTTDISPINFO*;

struct NMTTCUSTOMDRAW {
    NMCUSTOMDRAW nmcd;
    UINT uDrawFlags { 0 };
};

// ---- Tree view -----------------------------------------------------------

#define TVS_HASBUTTONS 0x0001
#define TVS_HASLINES 0x0002
#define TVS_LINESATROOT 0x0004
#define TVS_EDITLABELS 0x0008
#define TVS_DISABLEDRAGDROP 0x0010
#define TVS_SHOWSELALWAYS 0x0020
#define TVS_RTLREADING 0x0040
#define TVS_NOTOOLTIPS 0x0080
#define TVS_CHECKBOXES 0x0100
#define TVS_TRACKSELECT 0x0200
#define TVS_SINGLEEXPAND 0x0400
#define TVS_INFOTIP 0x0800
#define TVS_FULLROWSELECT 0x1000
#define TVS_NOSCROLL 0x2000
#define TVS_NONEVENHEIGHT 0x4000
#define TVS_NOHSCROLL 0x8000

#define TVIF_TEXT 0x0001
#define TVIF_IMAGE 0x0002
#define TVIF_PARAM 0x0004
#define TVIF_STATE 0x0008
#define TVIF_HANDLE 0x0010
#define TVIF_SELECTEDIMAGE 0x0020
#define TVIF_CHILDREN 0x0040
#define TVIF_INTEGRAL 0x0080
// Set by the handler of TVN_GETDISPINFO in the item's mask to have the control store the answer
// and not ask again for it.
#define TVIF_DI_SETITEM 0x1000

#define TVIS_SELECTED 0x0002
#define TVIS_CUT 0x0004
#define TVIS_DROPHILITED 0x0008
#define TVIS_BOLD 0x0010
#define TVIS_EXPANDED 0x0020
#define TVIS_EXPANDEDONCE 0x0040
#define TVIS_EXPANDPARTIAL 0x0080
#define TVIS_OVERLAYMASK 0x0F00
// Bits 12 to 15 hold a state image number; they are a small field, not four flags. Bits 8 to 11
// below them hold the overlay number.
#define TVIS_STATEIMAGEMASK 0xF000
#define TVIS_USERMASK 0xF000

// Goes in cChildren. The callback values are negative so that they cannot collide with a real
// child count or image index.
#define I_CHILDRENCALLBACK (-1)
#define I_IMAGECALLBACK (-1)
#define I_IMAGENONE (-2)
// Moves a state image number into bits 12 to 15: 2 becomes 0x2000. The highest number that fits is
// 15 (0xF000), and 0 means no state image. With check boxes, 1 is the unchecked and 2 the checked
// image.
#define INDEXTOSTATEIMAGEMASK(i) ((i) << 12)

struct TVITEM {
    // The TVIF_ bits that say which other fields are meaningful. A field whose bit is missing is
    // ignored when setting and not filled when getting.
    UINT mask { 0 };
    HTREEITEM hItem { nullptr };
    UINT state { 0 };
    // Which bits of `state` count; the others keep their value: new = (old & ~stateMask) | (state
    // & stateMask). With old 0x0022, state 0x0010 and stateMask 0x0012, the item loses
    // TVIS_SELECTED, gains TVIS_BOLD and stays expanded: 0x0030.
    UINT stateMask { 0 };
    LPSTR pszText { nullptr };
    // The size of the caller's buffer at pszText when text is read; it is not used when text is
    // set.
    int cchTextMax { 0 };
    int iImage { 0 };
    int iSelectedImage { 0 };
    int cChildren { 0 };
    LPARAM lParam { 0 };
};
using TVITEMA = TVITEM;
using TV_ITEM = TVITEM;
using LPTVITEM = TVITEM*;

// Repeats the fields of TVITEM in the same order and adds iIntegral at the end. Code that receives
// either through the same pointer depends on this, so the shared fields have to stay identical;
// TVIF_INTEGRAL in the mask says that the last one is there.
struct TVITEMEX {
    UINT mask { 0 };
    HTREEITEM hItem { nullptr };
    UINT state { 0 };
    UINT stateMask { 0 };
    LPSTR pszText { nullptr };
    int cchTextMax { 0 };
    int iImage { 0 };
    int iSelectedImage { 0 };
    int cChildren { 0 };
    LPARAM lParam { 0 };
    // The item's height as a multiple of the normal item height.
    int iIntegral { 0 };
};
using TVITEMEXA = TVITEMEX;
using LPTVITEMEX = TVITEMEX*;

// The special insertion places and the invisible root, as sign-extended pointer values.
#define TVI_ROOT (reinterpret_cast<HTREEITEM>(static_cast<intptr_t>(-0x10000)))
// These are values to compare, not addresses. The negative constant is sign-extended to pointer
// width: with 64-bit pointers TVI_ROOT is 0xFFFFFFFFFFFF0000, and FIRST, LAST and SORT end in
// 0001, 0002 and 0003.
#define TVI_FIRST (reinterpret_cast<HTREEITEM>(static_cast<intptr_t>(-0x0FFFF)))
#define TVI_LAST (reinterpret_cast<HTREEITEM>(static_cast<intptr_t>(-0x0FFFE)))
#define TVI_SORT (reinterpret_cast<HTREEITEM>(static_cast<intptr_t>(-0x0FFFD)))

struct TVINSERTSTRUCT {
    HTREEITEM hParent { nullptr };
    // Either an existing sibling under hParent or one of TVI_FIRST, TVI_LAST and TVI_SORT.
    HTREEITEM hInsertAfter { nullptr };
    union {
        // Shares its storage with `item`, so a caller may fill either name. Because the common
        // fields match, what is written through `item` can be read through `itemex`.
        TVITEMEX itemex;
        TVITEM item;
    };
    // Needed because the default member values give the union's members non-trivial constructors,
    // which would delete the implicit default constructor. Starting the larger member sets all
    // fields, iIntegral included, to their defaults.
    TVINSERTSTRUCT() : itemex() {}
};
using TVINSERTSTRUCTA = TVINSERTSTRUCT;
using TV_INSERTSTRUCT = TVINSERTSTRUCT;
using LPTVINSERTSTRUCT = TVINSERTSTRUCT*;

#define TV_FIRST 0x1100
// Tree view messages have a range of their own from 0x1100. The list view's start at 0x1000 and go
// up to 0x1051 (LVM_SORTITEMSEX), so the two do not overlap.
#define TVM_INSERTITEM (TV_FIRST + 0)
#define TVM_DELETEITEM (TV_FIRST + 1)
#define TVM_EXPAND (TV_FIRST + 2)
#define TVM_GETITEMRECT (TV_FIRST + 4)
#define TVM_GETCOUNT (TV_FIRST + 5)
#define TVM_GETINDENT (TV_FIRST + 6)
#define TVM_SETINDENT (TV_FIRST + 7)
#define TVM_GETIMAGELIST (TV_FIRST + 8)
#define TVM_SETIMAGELIST (TV_FIRST + 9)
#define TVM_GETNEXTITEM (TV_FIRST + 10)
#define TVM_SELECTITEM (TV_FIRST + 11)
#define TVM_GETITEM (TV_FIRST + 12)
#define TVM_SETITEM (TV_FIRST + 13)
#define TVM_EDITLABEL (TV_FIRST + 14)
#define TVM_GETEDITCONTROL (TV_FIRST + 15)
#define TVM_GETVISIBLECOUNT (TV_FIRST + 16)
#define TVM_HITTEST (TV_FIRST + 17)
#define TVM_CREATEDRAGIMAGE (TV_FIRST + 18)
#define TVM_SORTCHILDREN (TV_FIRST + 19)
#define TVM_ENSUREVISIBLE (TV_FIRST + 20)
#define TVM_SORTCHILDRENCB (TV_FIRST + 21)
#define TVM_ENDEDITLABELNOW (TV_FIRST + 22)
#define TVM_SETTOOLTIPS (TV_FIRST + 24)
#define TVM_GETTOOLTIPS (TV_FIRST + 25)
#define TVM_SETINSERTMARK (TV_FIRST + 26)
#define TVM_SETITEMHEIGHT (TV_FIRST + 27)
#define TVM_GETITEMHEIGHT (TV_FIRST + 28)
#define TVM_SETBKCOLOR (TV_FIRST + 29)
#define TVM_SETTEXTCOLOR (TV_FIRST + 30)
#define TVM_GETBKCOLOR (TV_FIRST + 31)
#define TVM_GETTEXTCOLOR (TV_FIRST + 32)
#define TVM_GETITEMSTATE (TV_FIRST + 39)
#define TVM_SETLINECOLOR (TV_FIRST + 40)
#define TVM_GETLINECOLOR (TV_FIRST + 41)
#define TVM_INSERTITEMA TVM_INSERTITEM
#define TVM_GETITEMA TVM_GETITEM
#define TVM_SETITEMA TVM_SETITEM
#define TVM_EDITLABELA TVM_EDITLABEL

#define TVE_COLLAPSE 0x0001
#define TVE_EXPAND 0x0002
// Collapse, expand and toggle are values of a two-bit field (1 | 2 = 3), so a test for TVE_EXPAND
// alone would also match a toggle.
#define TVE_TOGGLE 0x0003
#define TVE_EXPANDPARTIAL 0x4000
// Combined with TVE_COLLAPSE, as 0x8001, to remove the child items as well; a program that fills
// branches on demand then inserts them afresh.
#define TVE_COLLAPSERESET 0x8000

#define TVSIL_NORMAL 0
#define TVSIL_STATE 2

#define TVGN_ROOT 0x0000
#define TVGN_NEXT 0x0001
#define TVGN_PREVIOUS 0x0002
#define TVGN_PARENT 0x0003
#define TVGN_CHILD 0x0004
#define TVGN_FIRSTVISIBLE 0x0005
#define TVGN_NEXTVISIBLE 0x0006
#define TVGN_PREVIOUSVISIBLE 0x0007
#define TVGN_DROPHILITE 0x0008
// The caret is the selected item. TVM_GETNEXTITEM reads it with this value and TVM_SELECTITEM sets
// it with the same one.
#define TVGN_CARET 0x0009
#define TVGN_LASTVISIBLE 0x000A
// An extra bit for TVM_SELECTITEM, used as TVGN_CARET | TVSI_NOSINGLEEXPAND = 0x8009.
#define TVSI_NOSINGLEEXPAND 0x8000

// The caller sets pt in client coordinates; the control fills in flags and hItem.
struct TVHITTESTINFO {
    POINT pt {};
    UINT flags { 0 };
    HTREEITEM hItem { nullptr };
};
using LPTVHITTESTINFO = TVHITTESTINFO*;
using TV_HITTESTINFO = TVHITTESTINFO;

#define TVHT_NOWHERE 0x0001
#define TVHT_ONITEMICON 0x0002
#define TVHT_ONITEMLABEL 0x0004
#define TVHT_ONITEMINDENT 0x0008
#define TVHT_ONITEMBUTTON 0x0010
#define TVHT_ONITEMRIGHT 0x0020
#define TVHT_ONITEMSTATEICON 0x0040
// 0x0046: icon, label or state icon. Indent, button and the space right of the label are left out,
// so a click there names an item in hItem without counting as being on it.
#define TVHT_ONITEM (TVHT_ONITEMICON | TVHT_ONITEMLABEL | TVHT_ONITEMSTATEICON)
#define TVHT_ABOVE 0x0100
#define TVHT_BELOW 0x0200
#define TVHT_TORIGHT 0x0400
#define TVHT_TOLEFT 0x0800

using PFNTVCOMPARE = int(CALLBACK*)(LPARAM, LPARAM, LPARAM);
// The children of hParent are ordered by lpfnCompare, which gets the lParam values of two items
// and then this structure's lParam. Items therefore need an lParam the function can compare by. A
// negative result puts the first item before the second.
struct TVSORTCB {
    HTREEITEM hParent { nullptr };
    PFNTVCOMPARE lpfnCompare { nullptr };
    LPARAM lParam { 0 };
};
using LPTVSORTCB = TVSORTCB*;

// Sent before the change, and a TRUE answer refuses it; TVN_SELCHANGED comes after, when it can no
// longer be refused.
#define TVN_SELCHANGING (TVN_FIRST - 1)
#define TVN_SELCHANGED (TVN_FIRST - 2)
#define TVN_GETDISPINFO (TVN_FIRST - 3)
#define TVN_SETDISPINFO (TVN_FIRST - 4)
#define TVN_ITEMEXPANDING (TVN_FIRST - 5)
#define TVN_ITEMEXPANDED (TVN_FIRST - 6)
#define TVN_BEGINDRAG (TVN_FIRST - 7)
#define TVN_BEGINRDRAG (TVN_FIRST - 8)
#define TVN_DELETEITEM (TVN_FIRST - 9)
#define TVN_BEGINLABELEDIT (TVN_FIRST - 10)
// item.pszText is null when the user cancelled the edit, so check it before use. Otherwise the new
// label is kept only if the handler answers TRUE.
#define TVN_ENDLABELEDIT (TVN_FIRST - 11)
#define TVN_KEYDOWN (TVN_FIRST - 12)
#define TVN_GETINFOTIP (TVN_FIRST - 13)
#define TVN_SINGLEEXPAND (TVN_FIRST - 15)
#define TVN_SELCHANGINGA TVN_SELCHANGING
#define TVN_SELCHANGEDA TVN_SELCHANGED
#define TVN_GETDISPINFOA TVN_GETDISPINFO
#define TVN_SETDISPINFOA TVN_SETDISPINFO
#define TVN_ITEMEXPANDINGA TVN_ITEMEXPANDING
#define TVN_ITEMEXPANDEDA TVN_ITEMEXPANDED
#define TVN_BEGINDRAGA TVN_BEGINDRAG
#define TVN_BEGINRDRAGA TVN_BEGINRDRAG
#define TVN_DELETEITEMA TVN_DELETEITEM
#define TVN_BEGINLABELEDITA TVN_BEGINLABELEDIT
#define TVN_ENDLABELEDITA TVN_ENDLABELEDIT

// How a selection change came about (NMTREEVIEW action).
#define TVC_UNKNOWN 0x0000
#define TVC_BYMOUSE 0x0001
#define TVC_BYKEYBOARD 0x0002

struct NMTREEVIEW {
    NMHDR hdr;
    UINT action { 0 };
    // Which parts of itemOld and itemNew carry data depends on the notification, so go by the code
    // and the item's mask before reading them.
    TVITEM itemOld;
    TVITEM itemNew;
    POINT ptDrag {};
};
using NMTREEVIEWA = NMTREEVIEW;
using NM_TREEVIEW = NMTREEVIEW;
using LPNMTREEVIEW = NMTREEVIEW*;

// For TVN_GETDISPINFO, item.mask says what the control wants, and the handler writes its answer
// into the same `item`.
struct NMTVDISPINFO {
    NMHDR hdr;
    TVITEM item;
};
using NMTVDISPINFOA = NMTVDISPINFO;
using TV_DISPINFO = NMTVDISPINFO;
using LPNMTVDISPINFO = NMTVDISPINFO*;

#pragma pack(push, 1)
// Packed to one byte, so `flags` follows the two-byte key directly, without padding. That leaves
// `flags` unaligned: read it through the structure and do not take a pointer to it.
struct NMTVKEYDOWN {
    NMHDR hdr;
    WORD wVKey { 0 };
    UINT flags { 0 };
};
#pragma pack(pop)
using TV_KEYDOWN = NMTVKEYDOWN;
using LPNMTVKEYDOWN = NMTVKEYDOWN*;

struct NMTVCUSTOMDRAW {
    NMCUSTOMDRAW nmcd;
    // Filled in with the control's own colours; a handler changes them at CDDS_ITEMPREPAINT to
    // colour one item and leaves the drawing to the control.
    COLORREF clrText { 0 };
    COLORREF clrTextBk { 0 };
    int iLevel { 0 };
};
using LPNMTVCUSTOMDRAW = NMTVCUSTOMDRAW*;

// ---- List view -----------------------------------------------------------

#define LVS_ICON 0x0000
#define LVS_REPORT 0x0001
#define LVS_SMALLICON 0x0002
#define LVS_LIST 0x0003
// The view is a two-bit number, and LVS_LIST (3) contains the bits of both REPORT and SMALLICON.
// Test (style & LVS_TYPEMASK) == LVS_REPORT, not style & LVS_REPORT.
#define LVS_TYPEMASK 0x0003
#define LVS_SINGLESEL 0x0004
#define LVS_SHOWSELALWAYS 0x0008
#define LVS_SORTASCENDING 0x0010
#define LVS_SORTDESCENDING 0x0020
#define LVS_SHAREIMAGELISTS 0x0040
#define LVS_NOLABELWRAP 0x0080
#define LVS_AUTOARRANGE 0x0100
#define LVS_EDITLABELS 0x0200
#define LVS_OWNERDRAWFIXED 0x0400
#define LVS_ALIGNTOP 0x0000
#define LVS_ALIGNLEFT 0x0800
// The control keeps a count but no item contents: the program sets the number with
// LVM_SETITEMCOUNT and supplies each item as LVN_GETDISPINFO asks for it.
#define LVS_OWNERDATA 0x1000
#define LVS_NOSCROLL 0x2000
#define LVS_NOCOLUMNHEADER 0x4000
#define LVS_NOSORTHEADER 0x8000

// The LVS_EX_ bits are not window styles and must not be put in the style word, where 0x4 is
// LVS_SINGLESEL and not check boxes. They go through LVM_SETEXTENDEDLISTVIEWSTYLE, whose wParam is
// a mask of the bits to change; a zero mask means all of them.
#define LVS_EX_GRIDLINES 0x00000001
#define LVS_EX_SUBITEMIMAGES 0x00000002
#define LVS_EX_CHECKBOXES 0x00000004
#define LVS_EX_TRACKSELECT 0x00000008
#define LVS_EX_HEADERDRAGDROP 0x00000010
#define LVS_EX_FULLROWSELECT 0x00000020
#define LVS_EX_ONECLICKACTIVATE 0x00000040
#define LVS_EX_TWOCLICKACTIVATE 0x00000080
#define LVS_EX_FLATSB 0x00000100
#define LVS_EX_REGIONAL 0x00000200
#define LVS_EX_INFOTIP 0x00000400
#define LVS_EX_UNDERLINEHOT 0x00000800
#define LVS_EX_UNDERLINECOLD 0x00001000
#define LVS_EX_MULTIWORKAREAS 0x00002000
#define LVS_EX_LABELTIP 0x00004000
#define LVS_EX_BORDERSELECT 0x00008000
#define LVS_EX_DOUBLEBUFFER 0x00010000

#define LVSIL_NORMAL 0
#define LVSIL_SMALL 1
#define LVSIL_STATE 2

#define LVIF_TEXT 0x0001
#define LVIF_IMAGE 0x0002
#define LVIF_PARAM 0x0004
#define LVIF_STATE 0x0008
#define LVIF_INDENT 0x0010
#define LVIF_GROUPID 0x0100
#define LVIF_COLUMNS 0x0200
#define LVIF_NORECOMPUTE 0x0800
#define LVIF_DI_SETITEM 0x1000

#define LVIS_FOCUSED 0x0001
#define LVIS_SELECTED 0x0002
#define LVIS_CUT 0x0004
#define LVIS_DROPHILITED 0x0008
#define LVIS_GLOW 0x0010
#define LVIS_ACTIVATING 0x0020
#define LVIS_OVERLAYMASK 0x0F00
// Same position as in the tree view, so INDEXTOSTATEIMAGEMASK serves both controls.
#define LVIS_STATEIMAGEMASK 0xF000

struct LVITEM {
    UINT mask { 0 };
    int iItem { 0 };
    // 0 is the item itself, and 1 and up are its further columns.
    int iSubItem { 0 };
    UINT state { 0 };
    // Works as TVITEM::stateMask does: bits outside it keep their present value.
    UINT stateMask { 0 };
    LPSTR pszText { nullptr };
    int cchTextMax { 0 };
    int iImage { 0 };
    LPARAM lParam { 0 };
    int iIndent { 0 };
    int iGroupId { 0 };
    UINT cColumns { 0 };
    // Points to an array of cColumns column indexes, so the two fields have to be set together.
    UINT* puColumns { nullptr };
};
using LVITEMA = LVITEM;
using LV_ITEM = LVITEM;
using LPLVITEM = LVITEM*;

#define LVCF_FMT 0x0001
#define LVCF_WIDTH 0x0002
#define LVCF_TEXT 0x0004
#define LVCF_SUBITEM 0x0008
#define LVCF_IMAGE 0x0010
#define LVCF_ORDER 0x0020

#define LVCFMT_LEFT 0x0000
#define LVCFMT_RIGHT 0x0001
#define LVCFMT_CENTER 0x0002
// Alignment is a two-bit number within fmt; mask it out before comparing, as the image flags share
// the same word.
#define LVCFMT_JUSTIFYMASK 0x0003
#define LVCFMT_IMAGE 0x0800
#define LVCFMT_BITMAP_ON_RIGHT 0x1000
#define LVCFMT_COL_HAS_IMAGES 0x8000

struct LVCOLUMN {
    UINT mask { 0 };
    int fmt { 0 };
    int cx { 0 };
    LPSTR pszText { nullptr };
    int cchTextMax { 0 };
    int iSubItem { 0 };
    int iImage { 0 };
    // The column's place on screen from left to right, which can differ from its index once
    // columns are reordered.
    int iOrder { 0 };
};
using LVCOLUMNA = LVCOLUMN;
using LV_COLUMN = LVCOLUMN;
using LPLVCOLUMN = LVCOLUMN*;

// Stands in place of a pixel width in LVM_SETCOLUMNWIDTH; being negative, it cannot be mistaken
// for a real one.
#define LVSCW_AUTOSIZE (-1)
#define LVSCW_AUTOSIZE_USEHEADER (-2)

#define LVNI_ALL 0x0000
#define LVNI_FOCUSED 0x0001
#define LVNI_SELECTED 0x0002
#define LVNI_CUT 0x0004
#define LVNI_DROPHILITED 0x0008
#define LVNI_ABOVE 0x0100
#define LVNI_BELOW 0x0200
#define LVNI_TOLEFT 0x0400
#define LVNI_TORIGHT 0x0800

// The caller writes one of the LVIR_ codes into rect.left before sending LVM_GETITEMRECT; the
// answer then overwrites it, so the code has to be set again for each call.
#define LVIR_BOUNDS 0
#define LVIR_ICON 1
#define LVIR_LABEL 2
#define LVIR_SELECTBOUNDS 3

#define LVHT_NOWHERE 0x0001
#define LVHT_ONITEMICON 0x0002
#define LVHT_ONITEMLABEL 0x0004
#define LVHT_ONITEMSTATEICON 0x0008
#define LVHT_ONITEM (LVHT_ONITEMICON | LVHT_ONITEMLABEL | LVHT_ONITEMSTATEICON)
// Has the same value as LVHT_ONITEMSTATEICON, so a point above the items also passes a test
// against LVHT_ONITEM (0x000E). Check iItem as well: it is -1 when no item was hit.
#define LVHT_ABOVE 0x0008
#define LVHT_BELOW 0x0010
#define LVHT_TORIGHT 0x0020
#define LVHT_TOLEFT 0x0040

struct LVHITTESTINFO {
    POINT pt {};
    UINT flags { 0 };
    int iItem { 0 };
    // Filled by LVM_SUBITEMHITTEST; LVM_HITTEST finds the item alone.
    int iSubItem { 0 };
    int iGroup { 0 };
};
using LPLVHITTESTINFO = LVHITTESTINFO*;
using LV_HITTESTINFO = LVHITTESTINFO;

#define LVFI_PARAM 0x0001
#define LVFI_STRING 0x0002
#define LVFI_PARTIAL 0x0008
#define LVFI_WRAP 0x0020
#define LVFI_NEARESTXY 0x0040

struct LVFINDINFO {
    // Chooses which field is the search key: LVFI_PARAM reads lParam, LVFI_STRING and LVFI_PARTIAL
    // read psz, and LVFI_NEARESTXY reads pt and vkDirection.
    UINT flags { 0 };
    LPCSTR psz { nullptr };
    LPARAM lParam { 0 };
    POINT pt {};
    UINT vkDirection { 0 };
};
using LVFINDINFOA = LVFINDINFO;
using LPLVFINDINFO = LVFINDINFO*;

using PFNLVCOMPARE = int(CALLBACK*)(LPARAM, LPARAM, LPARAM);

#define LVM_FIRST 0x1000
#define LVM_GETBKCOLOR (LVM_FIRST + 0)
#define LVM_SETBKCOLOR (LVM_FIRST + 1)
#define LVM_GETIMAGELIST (LVM_FIRST + 2)
#define LVM_SETIMAGELIST (LVM_FIRST + 3)
#define LVM_GETITEMCOUNT (LVM_FIRST + 4)
#define LVM_GETITEM (LVM_FIRST + 5)
#define LVM_SETITEM (LVM_FIRST + 6)
#define LVM_INSERTITEM (LVM_FIRST + 7)
#define LVM_DELETEITEM (LVM_FIRST + 8)
#define LVM_DELETEALLITEMS (LVM_FIRST + 9)
#define LVM_GETCALLBACKMASK (LVM_FIRST + 10)
#define LVM_SETCALLBACKMASK (LVM_FIRST + 11)
// Searches after the index in wParam, which is itself left out; start with -1 to include the first
// item, and pass each answer back in to walk all the matches.
#define LVM_GETNEXTITEM (LVM_FIRST + 12)
#define LVM_FINDITEM (LVM_FIRST + 13)
#define LVM_GETITEMRECT (LVM_FIRST + 14)
#define LVM_GETSTRINGWIDTH (LVM_FIRST + 17)
#define LVM_HITTEST (LVM_FIRST + 18)
#define LVM_ENSUREVISIBLE (LVM_FIRST + 19)
#define LVM_SCROLL (LVM_FIRST + 20)
#define LVM_REDRAWITEMS (LVM_FIRST + 21)
#define LVM_ARRANGE (LVM_FIRST + 22)
#define LVM_EDITLABEL (LVM_FIRST + 23)
#define LVM_GETEDITCONTROL (LVM_FIRST + 24)
#define LVM_GETCOLUMN (LVM_FIRST + 25)
#define LVM_SETCOLUMN (LVM_FIRST + 26)
#define LVM_INSERTCOLUMN (LVM_FIRST + 27)
#define LVM_DELETECOLUMN (LVM_FIRST + 28)
#define LVM_GETCOLUMNWIDTH (LVM_FIRST + 29)
#define LVM_SETCOLUMNWIDTH (LVM_FIRST + 30)
#define LVM_GETHEADER (LVM_FIRST + 31)
#define LVM_GETVIEWRECT (LVM_FIRST + 34)
#define LVM_GETTEXTCOLOR (LVM_FIRST + 35)
#define LVM_SETTEXTCOLOR (LVM_FIRST + 36)
#define LVM_GETTEXTBKCOLOR (LVM_FIRST + 37)
#define LVM_SETTEXTBKCOLOR (LVM_FIRST + 38)
#define LVM_GETTOPINDEX (LVM_FIRST + 39)
#define LVM_GETCOUNTPERPAGE (LVM_FIRST + 40)
#define LVM_GETORIGIN (LVM_FIRST + 41)
#define LVM_UPDATE (LVM_FIRST + 42)
// An index of -1 applies the change to every item, so the result of a failed search must not be
// passed on unchecked.
#define LVM_SETITEMSTATE (LVM_FIRST + 43)
#define LVM_GETITEMSTATE (LVM_FIRST + 44)
#define LVM_GETITEMTEXT (LVM_FIRST + 45)
#define LVM_SETITEMTEXT (LVM_FIRST + 46)
#define LVM_SETITEMCOUNT (LVM_FIRST + 47)
// The comparison function gets the lParam values of the two items, so they have to be set and tell
// the items apart.
#define LVM_SORTITEMS (LVM_FIRST + 48)
#define LVM_GETSELECTEDCOUNT (LVM_FIRST + 50)
#define LVM_SETEXTENDEDLISTVIEWSTYLE (LVM_FIRST + 54)
#define LVM_GETEXTENDEDLISTVIEWSTYLE (LVM_FIRST + 55)
#define LVM_GETSUBITEMRECT (LVM_FIRST + 56)
#define LVM_SUBITEMHITTEST (LVM_FIRST + 57)
#define LVM_SETHOTITEM (LVM_FIRST + 60)
#define LVM_GETHOTITEM (LVM_FIRST + 61)
#define LVM_GETSELECTIONMARK (LVM_FIRST + 66)
#define LVM_SETSELECTIONMARK (LVM_FIRST + 67)
#define LVM_GETTOOLTIPS (LVM_FIRST + 78)
// As LVM_SORTITEMS, but the comparison function gets the two item indexes in place of the lParam
// values.
#define LVM_SORTITEMSEX (LVM_FIRST + 81)
#define LVM_GETITEMA LVM_GETITEM
#define LVM_SETITEMA LVM_SETITEM
#define LVM_INSERTITEMA LVM_INSERTITEM
#define LVM_FINDITEMA LVM_FINDITEM
#define LVM_GETCOLUMNA LVM_GETCOLUMN
#define LVM_SETCOLUMNA LVM_SETCOLUMN
#define LVM_INSERTCOLUMNA LVM_INSERTCOLUMN
#define LVM_GETITEMTEXTA LVM_GETITEMTEXT
#define LVM_SETITEMTEXTA LVM_SETITEMTEXT
#define LVM_GETSTRINGWIDTHA LVM_GETSTRINGWIDTH

// Sent before a change, and a TRUE answer refuses it; LVN_ITEMCHANGED reports it once made. With
// an offset of 0 its value is LVN_FIRST itself, -100.
#define LVN_ITEMCHANGING (LVN_FIRST - 0)
#define LVN_ITEMCHANGED (LVN_FIRST - 1)
#define LVN_INSERTITEM (LVN_FIRST - 2)
#define LVN_DELETEITEM (LVN_FIRST - 3)
#define LVN_DELETEALLITEMS (LVN_FIRST - 4)
#define LVN_BEGINLABELEDIT (LVN_FIRST - 5)
#define LVN_ENDLABELEDIT (LVN_FIRST - 6)
#define LVN_COLUMNCLICK (LVN_FIRST - 8)
#define LVN_BEGINDRAG (LVN_FIRST - 9)
#define LVN_BEGINRDRAG (LVN_FIRST - 11)
#define LVN_ITEMACTIVATE (LVN_FIRST - 14)
#define LVN_HOTTRACK (LVN_FIRST - 21)
#define LVN_GETDISPINFO (LVN_FIRST - 50)
#define LVN_SETDISPINFO (LVN_FIRST - 51)
#define LVN_KEYDOWN (LVN_FIRST - 55)
#define LVN_GETINFOTIP (LVN_FIRST - 57)
#define LVN_BEGINLABELEDITA LVN_BEGINLABELEDIT
#define LVN_ENDLABELEDITA LVN_ENDLABELEDIT
#define LVN_GETDISPINFOA LVN_GETDISPINFO
#define LVN_SETDISPINFOA LVN_SETDISPINFO
#define LVN_GETINFOTIPA LVN_GETINFOTIP

// To find a change of selection, see that uChanged has LVIF_STATE and compare the two states: old
// 0x0001 and new 0x0003 differ by 0x0002, so the focused item has just become selected. An iItem
// of -1 means that the change applies to all items.
struct NMLISTVIEW {
    NMHDR hdr;
    int iItem { 0 };
    int iSubItem { 0 };
    UINT uNewState { 0 };
    UINT uOldState { 0 };
    UINT uChanged { 0 };
    POINT ptAction {};
    LPARAM lParam { 0 };
};
using NM_LISTVIEW = NMLISTVIEW;
using LPNMLISTVIEW = NMLISTVIEW*;

// Repeats NMLISTVIEW field by field and adds uKeyFlags, so a handler that does not need the keys
// can read it as an NMLISTVIEW. Keep the shared fields in step.
struct NMITEMACTIVATE {
    NMHDR hdr;
    int iItem { 0 };
    int iSubItem { 0 };
    UINT uNewState { 0 };
    UINT uOldState { 0 };
    UINT uChanged { 0 };
    POINT ptAction {};
    LPARAM lParam { 0 };
    UINT uKeyFlags { 0 };
};
using LPNMITEMACTIVATE = NMITEMACTIVATE*;

// Key flags of NMITEMACTIVATE.
#define LVKF_ALT 0x0001
#define LVKF_CONTROL 0x0002
#define LVKF_SHIFT 0x0004

#pragma pack(push, 1)
// Packed like NMTVKEYDOWN, with the same unaligned `flags`.
struct NMLVKEYDOWN {
    NMHDR hdr;
    WORD wVKey { 0 };
    UINT flags { 0 };
};
#pragma pack(pop)
using LV_KEYDOWN = NMLVKEYDOWN;
using LPNMLVKEYDOWN = NMLVKEYDOWN*;

// item.iItem and item.iSubItem name the cell and item.mask the wanted fields; the handler fills in
// just those.
struct NMLVDISPINFO {
    NMHDR hdr;
    LVITEM item;
};
using NMLVDISPINFOA = NMLVDISPINFO;
using LV_DISPINFO = NMLVDISPINFO;

// Appears in NMLVGETINFOTIP::dwFlags when the item's whole label is already visible, so a tip need
// not repeat it.
#define LVGIT_UNFOLDED 0x0001

struct NMLVGETINFOTIP {
    NMHDR hdr;
    DWORD dwFlags { 0 };
    // The control's buffer, which the handler writes into, up to cchTextMax with the terminating
    // zero included.
    LPSTR pszText { nullptr };
    int cchTextMax { 0 };
    int iItem { 0 };
    int iSubItem { 0 };
    LPARAM lParam { 0 };
};
using NMLVGETINFOTIPA = NMLVGETINFOTIP;
using LPNMLVGETINFOTIP = NMLVGETINFOTIP*;

struct NMLVCUSTOMDRAW {
    NMCUSTOMDRAW nmcd;
    COLORREF clrText { 0 };
    COLORREF clrTextBk { 0 };
    // Meaningful when the stage includes CDDS_SUBITEM; a handler that colours single columns has
    // to ask for that stage first with CDRF_NOTIFYSUBITEMDRAW.
    int iSubItem { 0 };
    DWORD dwItemType { 0 };
    COLORREF clrFace { 0 };
    int iIconEffect { 0 };
    int iIconPhase { 0 };
    int iPartId { 0 };
    int iStateId { 0 };
    RECT rcText {};
    UINT uAlign { 0 };
};
using LPNMLVCUSTOMDRAW = NMLVCUSTOMDRAW*;
