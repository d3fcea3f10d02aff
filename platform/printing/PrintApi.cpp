// The document calls of printer DCs.
#include "printing/PrinterDc.h"

#include "gdi.h"
#include "kernel_handles.h"
#include "winerror.h"

using lum::printing::AsPrinter;
using lum::printing::PrinterDeviceContext;

namespace {

// The result is a plain pointer that does not keep the DC alive, so callers use it only within
// their own call.
PrinterDeviceContext* PrinterOrError(HDC dc)
{
    PrinterDeviceContext* printer = AsPrinter(lum::gdi::LookupDC(dc));
    if (!printer)
        SetLastError(ERROR_INVALID_HANDLE);
    return printer;
}

} // namespace

// Returns the CUPS job number on success. A null info also gives SP_ERROR, but without setting the
// last error.
int StartDocA(HDC dc, const DOCINFOA* info)
{
    PrinterDeviceContext* printer = PrinterOrError(dc);
    return printer && info ? printer->StartDocument(*info) : SP_ERROR;
}

int StartPage(HDC dc)
{
    PrinterDeviceContext* printer = PrinterOrError(dc);
    return printer ? printer->StartPage() : SP_ERROR;
}

int EndPage(HDC dc)
{
    PrinterDeviceContext* printer = PrinterOrError(dc);
    return printer ? printer->EndPage() : SP_ERROR;
}

int EndDoc(HDC dc)
{
    PrinterDeviceContext* printer = PrinterOrError(dc);
    return printer ? printer->EndDocument() : SP_ERROR;
}

int AbortDoc(HDC dc)
{
    PrinterDeviceContext* printer = PrinterOrError(dc);
    return printer ? printer->AbortDocument() : SP_ERROR;
}

int SetAbortProc(HDC dc, ABORTPROC proc)
{
    PrinterDeviceContext* printer = PrinterOrError(dc);
    if (!printer)
        return SP_ERROR;
    printer->SetAbortProc(dc, proc);
    return 1;
}

// Merges into the DC's current settings, not the queue's defaults, so fields not named in devMode
// stay. A null devMode only recomputes the geometry.
HDC ResetDCA(HDC dc, const DEVMODEA* devMode)
{
    PrinterDeviceContext* printer = PrinterOrError(dc);
    if (!printer)
        return nullptr;
    printer->ApplyDevMode(devMode);
    return dc;
}

// Only an unknown handle gives -1; a DC of another kind gets 0 like a printer.
int ExtEscape(HDC dc, int escape, int inputSize, LPCSTR input, int, LPSTR)
{
    if (!lum::gdi::LookupDC(dc))
        return -1;
    // QUERYESCSUPPORT: no escape is supported; any other escape is unknown.
    (void)escape, (void)inputSize, (void)input;
    return 0;
}

// Goes round PrinterOrError so that asking about another kind of DC gives 0 and leaves the last
// error alone.
int GetPrinterDCJobId(HDC dc)
{
    PrinterDeviceContext* printer = AsPrinter(lum::gdi::LookupDC(dc));
    return printer ? printer->GetJobId() : 0;
}
