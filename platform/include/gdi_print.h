// Printing through the drawing layer (part of gdi.h): device modes, printer
// DCs and their documents.
//
// A printer DC ("CreateDC" with a printer's name) reports the page of the
// printer's current paper at the queue's resolution through GetDeviceCaps:
// PHYSICALWIDTH/HEIGHT the whole sheet, HORZRES/VERTRES the printable part,
// PHYSICALOFFSETX/Y its top-left corner; device (0, 0) is that corner, as on
// paper. Pictures reach it through StretchDIBits and SetDIBitsToDevice
// (clipped to the printable part); other drawing calls draw nothing on it.
// Each document (StartDoc .. EndDoc) becomes one print job of the queue with
// the document's name as the job's name; its pages are sent as a PDF of the
// page pictures when the document ends. AbortDoc, or deleting the DC while a
// document is open, cancels the job.
#pragma once

#include "gdi_types.h"

#define CCHDEVICENAME 32
#define CCHFORMNAME 32

#pragma pack(push, 2)
struct DEVMODEA {
    BYTE dmDeviceName[CCHDEVICENAME];
    WORD dmSpecVersion;
    WORD dmDriverVersion;
    WORD dmSize;
    WORD dmDriverExtra;
    DWORD dmFields;
    short dmOrientation;
    short dmPaperSize;
    short dmPaperLength; // tenths of a millimetre
    short dmPaperWidth;  // tenths of a millimetre
    short dmScale;
    short dmCopies;
    short dmDefaultSource;
    short dmPrintQuality;
    short dmColor;
    short dmDuplex;
    short dmYResolution;
    short dmTTOption;
    short dmCollate;
    BYTE dmFormName[CCHFORMNAME];
    WORD dmLogPixels;
    DWORD dmBitsPerPel;
    DWORD dmPelsWidth;
    DWORD dmPelsHeight;
    DWORD dmDisplayFlags;
    DWORD dmDisplayFrequency;
    DWORD dmICMMethod;
    DWORD dmICMIntent;
    DWORD dmMediaType;
    DWORD dmDitherType;
    DWORD dmReserved1;
    DWORD dmReserved2;
    DWORD dmPanningWidth;
    DWORD dmPanningHeight;
};
#pragma pack(pop)
typedef DEVMODEA DEVMODE;
typedef DEVMODEA* LPDEVMODEA;
typedef DEVMODEA* LPDEVMODE;

// The driver-private bytes that follow dmSize bytes of every device mode the
// queues hand out (dmDriverExtra of them).
struct LUMDEVMODEEXTRA {
    DWORD signature; // LUM_DEVMODE_SIGNATURE
    DWORD borderless; // 1: the paper's borderless variant, where the queue has one
};
#define LUM_DEVMODE_SIGNATURE 0x4C554D31u

#define DM_ORIENTATION 0x00000001
#define DM_PAPERSIZE 0x00000002
#define DM_PAPERLENGTH 0x00000004
#define DM_PAPERWIDTH 0x00000008
#define DM_SCALE 0x00000010
#define DM_COPIES 0x00000100
#define DM_DEFAULTSOURCE 0x00000200
#define DM_PRINTQUALITY 0x00000400
#define DM_COLOR 0x00000800
#define DM_DUPLEX 0x00001000
#define DM_YRESOLUTION 0x00002000
#define DM_COLLATE 0x00008000
#define DM_FORMNAME 0x00010000
#define DM_MEDIATYPE 0x02000000

#define DMORIENT_PORTRAIT 1
#define DMORIENT_LANDSCAPE 2
#define DMCOLOR_MONOCHROME 1
#define DMCOLOR_COLOR 2
#define DMRES_DRAFT (-1)
#define DMRES_LOW (-2)
#define DMRES_MEDIUM (-3)
#define DMRES_HIGH (-4)

#define DMPAPER_LETTER 1
#define DMPAPER_LEGAL 5
#define DMPAPER_A3 8
#define DMPAPER_A4 9
#define DMPAPER_A5 11
#define DMPAPER_B4 12
#define DMPAPER_B5 13
#define DMPAPER_JAPANESE_POSTCARD 43
#define DMPAPER_A6 70
#define DMPAPER_B6_JIS 88
#define DMPAPER_USER 256
// Papers of a queue that have no standard code get codes from here on.
#define DMPAPER_QUEUE_FIRST 0x200

// DocumentProperties modes.
#define DM_UPDATE 1
#define DM_COPY 2
#define DM_PROMPT 4
#define DM_MODIFY 8
#define DM_OUT_BUFFER DM_COPY
#define DM_IN_PROMPT DM_PROMPT
#define DM_IN_BUFFER DM_MODIFY

struct DOCINFOA {
    int cbSize;
    LPCSTR lpszDocName;
    LPCSTR lpszOutput;
    LPCSTR lpszDatatype;
    DWORD fwType;
};
typedef DOCINFOA DOCINFO;

typedef BOOL (*ABORTPROC)(HDC dc, int error);

#define SP_ERROR (-1)
#define SP_APPABORT (-2)
#define SP_USERABORT (-3)

// Escapes.
#define QUERYESCSUPPORT 8
#define CHECKJPEGFORMAT 4119
#define CHECKPNGFORMAT 4120

// Answers a job id (above 0), or SP_ERROR when the queue refuses the job.
int StartDocA(HDC dc, const DOCINFOA* info);
inline int StartDoc(HDC dc, const DOCINFOA* info)
{
    return StartDocA(dc, info);
}
int StartPage(HDC dc);
int EndPage(HDC dc);
// Sends the document; SP_ERROR when the queue refuses it.
int EndDoc(HDC dc);
// Cancels the job.
int AbortDoc(HDC dc);
// Kept and called by EndPage while a page is sent; a FALSE answer aborts.
int SetAbortProc(HDC dc, ABORTPROC proc);
// Takes a new device mode for the pages to come.
HDC ResetDCA(HDC dc, const DEVMODEA* devMode);
inline HDC ResetDC(HDC dc, const DEVMODEA* devMode)
{
    return ResetDCA(dc, devMode);
}
// Printer DCs support no escape: QUERYESCSUPPORT answers 0 for every one.
int ExtEscape(HDC dc, int escape, int inputSize, LPCSTR input, int outputSize, LPSTR output);
// The queue job of the DC's open document, 0 when none (for tests and logs).
int GetPrinterDCJobId(HDC dc);
