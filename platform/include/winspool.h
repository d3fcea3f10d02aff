// The printers of the machine: the print queues of the system's print
// scheduler (CUPS), listed, opened and described in the spooler's terms.
//
// - A printer's name is its queue's name; its "port" is the queue's device
//   address and its "driver" the queue's make and model.
// - Device modes: DocumentProperties hands out the queue's defaults and, for
//   DM_IN_BUFFER, keeps of the caller's fields only what the queue accepts: a
//   paper the queue lists (or a custom size within the queue's range; a code
//   it does not know, given with a size, becomes its paper of that size), a
//   print quality among the queue's levels (an unknown level becomes the
//   nearest one it has), colour only where it prints colour.
// - Papers: DeviceCapabilities answers the queue's papers with the standard
//   codes where one exists (DMPAPER_QUEUE_FIRST and up otherwise), their
//   names and sizes.
// - Printer data and vendor driver records do not exist here: GetPrinterData
//   answers ERROR_FILE_NOT_FOUND and the driver path is empty, so no printer
//   is taken for a vendor kind.
// Calls reach the scheduler named by $CUPS_SERVER (else the system's).
#pragma once

#include "gdi_print.h"

#define PRINTER_ENUM_DEFAULT 0x00000001
#define PRINTER_ENUM_LOCAL 0x00000002
#define PRINTER_ENUM_CONNECTIONS 0x00000004

struct PRINTER_INFO_2A {
    LPSTR pServerName;
    LPSTR pPrinterName;
    LPSTR pShareName;
    LPSTR pPortName;
    LPSTR pDriverName;
    LPSTR pComment;
    LPSTR pLocation;
    DEVMODEA* pDevMode;
    LPSTR pSepFile;
    LPSTR pPrintProcessor;
    LPSTR pDatatype;
    LPSTR pParameters;
    void* pSecurityDescriptor;
    DWORD Attributes;
    DWORD Priority;
    DWORD DefaultPriority;
    DWORD StartTime;
    DWORD UntilTime;
    DWORD Status;
    DWORD cJobs;
    DWORD AveragePPM;
};
typedef PRINTER_INFO_2A PRINTER_INFO_2;

struct DRIVER_INFO_2A {
    DWORD cVersion;
    LPSTR pName;
    LPSTR pEnvironment;
    LPSTR pDriverPath;
    LPSTR pDataFile;
    LPSTR pConfigFile;
};
typedef DRIVER_INFO_2A DRIVER_INFO_2;

// Level 2 only. With too small a buffer: FALSE, ERROR_INSUFFICIENT_BUFFER and
// the size needed.
BOOL EnumPrintersA(DWORD flags, LPSTR name, DWORD level, LPBYTE buffer, DWORD size, LPDWORD needed, LPDWORD returned);
BOOL OpenPrinterA(LPCSTR name, HANDLE* printer, void* defaults);
BOOL ClosePrinter(HANDLE printer);
BOOL GetPrinterDriverA(HANDLE printer, LPSTR environment, DWORD level, LPBYTE buffer, DWORD size, LPDWORD needed);
DWORD GetPrinterDataA(HANDLE printer, LPCSTR valueName, LPDWORD type, LPBYTE data, DWORD size, LPDWORD needed);
// mode 0: the size of a device mode; DM_OUT_BUFFER: the queue's defaults (or,
// with DM_IN_BUFFER, the merged result). IDOK, or a negative value on failure.
// DM_IN_PROMPT first shows the queue's settings dialog (paper, borderless,
// copies) on that device mode and answers IDCANCEL when it is cancelled.
LONG DocumentPropertiesA(HWND owner, HANDLE printer, LPCSTR deviceName, DEVMODEA* output, const DEVMODEA* input,
    DWORD mode);
// The name of the default queue; FALSE when there is none.
BOOL GetDefaultPrinterA(LPSTR buffer, LPDWORD size);

#define DC_PAPERS 2
#define DC_PAPERSIZE 3
#define DC_PAPERNAMES 16
// Beyond the spooler's own: 1 when the device mode's paper has a borderless
// variant on the queue, else 0.
#define DC_LUM_BORDERLESS 0x4C01

// DC_PAPERS: WORD codes; DC_PAPERNAMES: 64 bytes per name; DC_PAPERSIZE:
// POINT sizes in tenths of a millimetre. Answers the count (with a null
// output too), -1 for an unknown printer or capability.
int DeviceCapabilitiesA(LPCSTR device, LPCSTR port, WORD capability, LPSTR output, const DEVMODEA* devMode);
