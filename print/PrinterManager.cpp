/*
 * Lists the machine's printers, works out which vendor extension drives one, and passes
 * per-printer calls on to its object. Enumerate fills m_listed with plain strings, AddPrinterSlot
 * then adds empty slots, and EnsurePrinter turns a slot into a loaded PrinterInfo of the detected
 * kind. Calls made by index fall back to 0 or an empty string while the slot is still empty. The
 * copies and the paper type belong to the manager, not to a slot, so its printers share them.
 */
#include "print/PrinterManager.h"

#include "print/PrinterCanon.h"
#include "print/PrinterDme.h"
#include "print/PrinterEpson.h"
#include "print/PrinterPrivateDevmode.h"

#include "winspool.h"

namespace lum::print {

// Clearing the slots destroys the printer objects, so pointers taken from GetPrinter earlier are
// dead afterwards. No slots are made here; until the caller adds them, EnsurePrinter refuses every
// index.
int PrinterManager::Enumerate()
{
    m_listed.clear();
    m_slots.clear();
    m_enumerated = true;
    DWORD needed = 0, returned = 0;
    // Without a buffer this call only reports in `needed` how many bytes the records and their
    // strings take.
    EnumPrintersA(PRINTER_ENUM_LOCAL | PRINTER_ENUM_CONNECTIONS, nullptr, 2, nullptr, 0, &needed, &returned);
    if (needed == 0)
        return 0;
    std::vector<BYTE> buffer(needed);
    if (!EnumPrintersA(PRINTER_ENUM_LOCAL | PRINTER_ENUM_CONNECTIONS, nullptr, 2, buffer.data(), needed, &needed, &returned))
        return 0;
    const auto* records = reinterpret_cast<const PRINTER_INFO_2A*>(buffer.data());
    auto text = [](const char* s) { return std::string(s ? s : ""); };
    // The records point at strings inside `buffer`, which goes away on return, so each is copied;
    // a null pointer becomes an empty string.
    for (DWORD i = 0; i < returned; ++i)
        m_listed.push_back({ text(records[i].pPrinterName), text(records[i].pPortName), text(records[i].pDriverName) });
    return int(m_listed.size());
}

int PrinterManager::AddPrinterSlot()
{
    m_slots.emplace_back();
    return 1;
}

std::string PrinterManager::GetDefaultPrinterName()
{
    char name[256];
    // The size goes in as the buffer's capacity; a name that does not fit with its terminator
    // makes the call fail and gives an empty string.
    DWORD size = sizeof name;
    return GetDefaultPrinterA(name, &size) ? std::string(name) : std::string();
}

bool PrinterManager::IsEpsonPrinter(const char* printerName, const char* portName, const std::string& folder)
{
    if (!printerName)
        return false;
    EpsetLibrary library(printerName, folder);
    intptr_t handle = 0;
    if (!EpsetLibrary::Succeeded(library.Open(printerName, portName ? portName : "", 0, nullptr, &handle)))
        return false;
    BYTE record[48] = {};
    // The first two bytes, low byte first, must give 0x30, which is 48, the record's size: 30 00
    // passes, while 00 30 would give 0x3000 and fail.
    const bool ok = library.GetDriverInfo(handle, record) != 0 && (record[0] | record[1] << 8) == 0x30;
    library.Close(handle);
    return ok;
}

bool PrinterManager::IsCanonBJPrinter(const char* printerName, const char* portName, const std::string& library)
{
    BJDeviceModeAccess access(printerName ? printerName : "", library);
    // The entry is checked first, so Open runs only on a library that has it.
    return access.HasEntry() && access.Open(portName ? portName : "") == BJDeviceModeAccess::kOk;
}

// The first matching test wins, so a printer that would pass two of them gets the earlier kind. A
// null name skips them all and gives the generic kind.
int PrinterManager::DetectPrinterKind(const char* printerName, const char* portName, const char* driverName)
{
    // The vendor kinds are found through driver libraries, printer data and
    // escapes that the print queues here do not have.
    if (printerName && IsEpsonPrinter(printerName, portName, EpsetLibrary::DriverFolder(printerName)))
        return PrinterKindEpson;
    if (printerName && IsCanonBJPrinter(printerName, portName))
        return PrinterKindCanonBJ;
    if (printerName) {
        if (TestDmeLibrary(printerName, portName))
            return PrinterKindDme;
        // A driver that publishes a command block in its device mode: the
        // maker's own, else any other (one look at the driver tells both).
        return PrivateDevmodePrinter::DetectKind(printerName, driverName ? driverName : "");
    }
    return PrinterKindGeneric;
}

bool PrinterManager::TestDmeLibrary(const char* printerName, const char* portName)
{
    if (!printerName)
        return false;
    // Opening a temporary printer is the test itself, so detection and EnsurePrinter judge by the
    // same Open. The probe is destroyed on return and EnsurePrinter opens its own object.
    DmePrinter probe;
    probe.SetIdentity(0, printerName, portName ? portName : "", "", PrinterKindDme);
    return probe.Open();
}

bool PrinterManager::IsVelkDriverPrinter(const char* printerName, const char* driverName, const std::string& driverLibrary)
{
    return printerName
        && PrivateDevmodePrinter::DetectKind(printerName, driverName ? driverName : "", driverLibrary) == PrinterKindVelk;
}

// The slot is filled only after Open succeeds, so a failure leaves it empty and the next call
// detects the kind again. The index must lie in both lists: with three listed printers and two
// slots, index 2 is refused.
int PrinterManager::EnsurePrinter(int index)
{
    if (index < 0 || index >= int(m_slots.size()) || index >= int(m_listed.size()))
        return 0;
    if (m_slots[size_t(index)])
        return 1;
    const Listed& listed = m_listed[size_t(index)];
    const int kind = DetectPrinterKind(listed.name.c_str(), listed.port.c_str(), listed.driver.c_str());
    std::unique_ptr<PrinterInfo> printer;
    if (kind == PrinterKindEpson)
        printer = std::make_unique<PrinterEpson>();
    else if (kind == PrinterKindCanonBJ)
        printer = std::make_unique<VLCanonPrinterInfo>();
    else if (kind == PrinterKindDme)
        printer = std::make_unique<DmePrinter>();
    else if (kind == PrinterKindPrivateDevmode)
        printer = std::make_unique<PrivateDevmodePrinter>();
    else if (kind == PrinterKindVelk)
        printer = std::make_unique<PrinterVelk>();
    else
        printer = std::make_unique<PrinterInfo>();
    // The identity comes before Open and the loading steps because they work from it:
    // PrivateDevmodePrinter, for one, looks up its command block by m_name.
    printer->SetIdentity(index, listed.name, listed.port, listed.driver, kind);
    if (!printer->Open())
        return 0;
    // The device mode must come before the paper types, since PrivateDevmodePrinter asks for them
    // through a block that LoadDevMode locates. Both answers are ignored, so a printer lacking
    // either still takes its slot.
    LoadDevModeOf(printer.get());
    PrepareMediaListOf(printer.get());
    m_slots[size_t(index)] = std::move(printer);
    return 1;
}

// The slot keeps ownership. The answer is null for an index out of range and for a slot
// EnsurePrinter has not filled; nothing is created here.
PrinterInfo* PrinterManager::GetPrinter(int index) const
{
    return index >= 0 && index < int(m_slots.size()) ? m_slots[size_t(index)].get() : nullptr;
}

std::string PrinterManager::GetPrinterName(int index) const
{
    PrinterInfo* printer = GetPrinter(index);
    return printer ? printer->GetName() : std::string();
}

int PrinterManager::GetPrinterKind(int index) const
{
    PrinterInfo* printer = GetPrinter(index);
    return printer ? printer->GetKind() : 0;
}

int PrinterManager::ApplyCopiesAndMedia(int index)
{
    if (PrinterInfo* printer = GetPrinter(index))
        printer->SetCopiesAndMedia(m_copies, m_mediaType);
    return 1;
}

int PrinterManager::SetMediaType(int index, int code)
{
    // Stored before the lookup, so the code is kept even for an empty slot and a later
    // ApplyCopiesAndMedia uses it, whatever the index.
    m_mediaType = code;
    PrinterInfo* printer = GetPrinter(index);
    return printer ? printer->SetMediaType(code) : 0;
}

int PrinterManager::GetPaperCount(int index) const
{
    return Forward(index, 0, [](PrinterInfo& p) { return p.GetPaperCount(); });
}

int PrinterManager::BuildPaperList(int index)
{
    return Forward(index, 0, [](PrinterInfo& p) { return p.BuildPaperList(); });
}

int PrinterManager::GetPaperCodeAt(int index, int i) const
{
    return Forward(index, 0, [i](PrinterInfo& p) { return p.GetPaperCodeAt(i); });
}

std::string PrinterManager::GetPaperNameAt(int index, int i) const
{
    return Forward(index, std::string(), [i](PrinterInfo& p) { return p.GetPaperNameAt(i); });
}

std::string PrinterManager::GetPaperNameByCode(int index, int code) const
{
    return Forward(index, std::string(), [code](PrinterInfo& p) { return p.GetPaperNameByCode(code); });
}

int PrinterManager::GetPaperSize(int index)
{
    return Forward(index, 0, [](PrinterInfo& p) { return p.GetPaperSize(); });
}

int PrinterManager::GetPaperSizeOut(int index, int* out)
{
    return out ? Forward(index, 0, [out](PrinterInfo& p) { return p.QueryPaperSize(out); }) : 0;
}

int PrinterManager::SetPaperSize(int index, int code)
{
    // The printer's own answer is dropped, so the 1 does not show that the paper was accepted.
    Forward(index, 0, [code](PrinterInfo& p) { return p.SetPaperSize(code); });
    return 1;
}

int PrinterManager::GetMediaCount(int index) const
{
    return Forward(index, 0, [](PrinterInfo& p) { return p.GetMediaCount(); });
}

int PrinterManager::GetMediaCodeAt(int index, int i) const
{
    return Forward(index, 0, [i](PrinterInfo& p) { return p.GetMediaCodeAt(i); });
}

std::string PrinterManager::GetMediaNameAt(int index, int i) const
{
    return Forward(index, std::string(), [i](PrinterInfo& p) { return p.GetMediaNameAt(i); });
}

std::string PrinterManager::GetMediaNameByCode(int index, int code) const
{
    return Forward(index, std::string(), [code](PrinterInfo& p) { return p.GetMediaNameByCode(code); });
}

int PrinterManager::GetMediaType(int index)
{
    return Forward(index, 0, [](PrinterInfo& p) { return p.GetMediaType(); });
}

int PrinterManager::GetMediaTypeOut(int index, int* out)
{
    // The base QueryMediaType answers 0 and leaves `*out` untouched, so the value counts only
    // after a nonzero answer.
    return out ? Forward(index, 0, [out](PrinterInfo& p) { return p.QueryMediaType(out); }) : 0;
}

int PrinterManager::GetBorderless(int index, int* on)
{
    // With a PrinterVelk this query can switch borderless printing off and rebuild the paper list,
    // so paper positions read earlier may no longer hold.
    return Forward(index, 0, [on](PrinterInfo& p) { return p.GetBorderless(on); });
}

void PrinterManager::SetBorderless(int index, int on)
{
    Forward(index, 0, [on](PrinterInfo& p) {
        p.SetBorderless(on);
        // Forward needs a result of the fallback's type, so the void call is followed by a 0 that
        // nobody reads.
        return 0;
    });
}

int PrinterManager::IsExifPrintSupported(int index)
{
    return Forward(index, 0, [](PrinterInfo& p) { return p.IsExifPrintSupported(); });
}

void PrinterManager::SetExifPrint(int index, int on)
{
    Forward(index, 0, [on](PrinterInfo& p) {
        p.SetExifPrint(on);
        return 0;
    });
}

int PrinterManager::IsExifPrintOn(int index)
{
    return Forward(index, 0, [](PrinterInfo& p) { return p.IsExifPrintOn(); });
}

int PrinterManager::ShowPrinterProperties(int index, HWND owner)
{
    return Forward(index, 0, [this, owner](PrinterInfo& p) {
        // The paper type sent is the printer's current one, not m_mediaType, so the dialog opens
        // on what this printer really has.
        p.SetCopiesAndMedia(m_copies, p.GetMediaType());
        const int answer = p.ShowPropertiesDialog(owner);
        // The copies chosen in the printer's dialog are the ones to print.
        const DEVMODEA* dm = p.GetDevMode();
        // dmCopies means something only when its field bit is set. With 3 copies remembered,
        // choosing 5 and confirming stores 5; cancelling keeps 3.
        if (answer == IDOK && dm && (dm->dmFields & DM_COPIES) && dm->dmCopies > 0)
            m_copies = dm->dmCopies;
        return answer;
    });
}

int PrinterManager::IsQualitySupported(int index)
{
    PrinterInfo* printer = GetPrinter(index);
    return printer ? printer->IsQualitySupported() : 0;
}

int PrinterManager::GetQuality(int index)
{
    PrinterInfo* printer = GetPrinter(index);
    // Quality indexes start at 1, so the 0 given without a printer cannot be mistaken for a level.
    return printer ? printer->GetQuality() : 0;
}

int PrinterManager::GetQualityCount(int index)
{
    PrinterInfo* printer = GetPrinter(index);
    return printer ? printer->GetQualityCount() : 0;
}

int PrinterManager::SetQuality(int index, int quality)
{
    PrinterInfo* printer = GetPrinter(index);
    return printer ? printer->SetQuality(quality) : 0;
}

} // namespace lum::print
