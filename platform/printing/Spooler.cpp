// The spooler's printer calls over the print scheduler's queues.
#include "printing/CupsQueue.h"

#include "checked_mutex.h"
#include "kernel_handles.h"
#include "user_dialog.h"
#include "winerror.h"
#include "winspool.h"

#include <cstring>
#include <set>
#include <string>

// Answers a program's printer queries from the print queues, read through lum::printing when a
// call needs them instead of being cached here. The one state kept between calls is the set of
// open handles, each holding a queue name; a handle works from OpenPrinterA until ClosePrinter.
// Calls that fill a buffer can be made twice: a first one with too little room fails but reports
// the size, a second one with that size succeeds. Device modes are built from the queue's
// defaults, then the caller's input, then the dialog.
#define ERROR_INVALID_PRINTER_NAME 1801L

namespace {

using lum::printing::QueueInfo;

struct PrinterHandle {
    std::string name;
};

// Printer handles are the addresses of these records, checked against the set.
lum::Mutex g_handlesLock;
// Guarded by g_handlesLock. A record is owned by this set from its insertion in OpenPrinterA until
// ClosePrinter erases and deletes it.
std::set<PrinterHandle*> g_handles GUARDED_BY(g_handlesLock);

// Null for a handle that is not in the set. The address is only compared, never dereferenced, so a
// stray value from the caller does no harm here.
PrinterHandle* Lookup(HANDLE printer)
{
    lum::MutexLock lock(g_handlesLock);
    auto* handle = static_cast<PrinterHandle*>(printer);
    return g_handles.count(handle) ? handle : nullptr;
}

// Strings packed after the fixed records of a spooler buffer.
class Packer {
public:
    Packer(LPBYTE buffer, DWORD size, size_t fixed) : m_buffer(buffer), m_size(size), m_next(fixed), m_needed(fixed) { }
    LPSTR Add(const std::string& text)
    {
        // The terminating zero is counted too, so an empty string still takes one byte.
        size_t length = text.size() + 1;
        // Counted even when the string is not stored, so that one pass over all strings gives the
        // full size. With 80 fixed bytes and a buffer of 100, a string of 11 characters ends at
        // 92; one of 15 would end at 108, so it gets null and Needed() answers 108.
        m_needed += length;
        if (!m_buffer || m_next + length > m_size)
            return nullptr;
        char* at = reinterpret_cast<char*>(m_buffer + m_next);
        std::memcpy(at, text.c_str(), length);
        m_next += length;
        return at;
    }
    // Decides by the total, not by the last Add: a short string may still find room after a longer
    // one was refused.
    bool Fits() const { return m_buffer && m_needed <= m_size; }
    DWORD Needed() const { return DWORD(m_needed); }

private:
    LPBYTE m_buffer;
    size_t m_size;
    size_t m_next;
    size_t m_needed;
};

} // namespace

BOOL EnumPrintersA(DWORD, LPSTR, DWORD level, LPBYTE buffer, DWORD size, LPDWORD needed, LPDWORD returned)
{
    if (level != 2 || !needed || !returned) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    std::vector<QueueInfo> queues = lum::printing::ListQueues();
    const size_t fixed = queues.size() * sizeof(PRINTER_INFO_2A);
    // The strings start behind the whole array of records, so the number of queues must be known
    // before the first Add.
    Packer packer(size >= fixed ? buffer : nullptr, size, fixed);
    // The records are built apart from the buffer, but their string pointers already point into
    // it; they are copied to its front only once everything fits.
    std::vector<PRINTER_INFO_2A> records(queues.size());
    for (size_t i = 0; i < queues.size(); ++i) {
        PRINTER_INFO_2A& r = records[i];
        r.pPrinterName = packer.Add(queues[i].name);
        r.pShareName = packer.Add("");
        r.pPortName = packer.Add(queues[i].deviceUri);
        r.pDriverName = packer.Add(queues[i].makeModel);
        r.pComment = packer.Add(queues[i].info);
        r.pLocation = packer.Add("");
        r.pDatatype = packer.Add("RAW");
        r.Attributes = queues[i].isDefault ? 0x4 : 0; // PRINTER_ATTRIBUTE_DEFAULT
    }
    *needed = packer.Needed();
    *returned = 0;
    if (!packer.Fits()) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return FALSE;
    }
    if (!records.empty())
        std::memcpy(buffer, records.data(), fixed);
    *returned = DWORD(records.size());
    return TRUE;
}

BOOL OpenPrinterA(LPCSTR name, HANDLE* printer, void*)
{
    if (!printer)
        return FALSE;
    *printer = nullptr;
    QueueInfo queue;
    if (!name || !lum::printing::LoadQueue(name, queue)) {
        SetLastError(ERROR_INVALID_PRINTER_NAME);
        return FALSE;
    }
    // Keeps the name the queue reports, not the caller's pointer, which need not outlive this
    // call.
    auto* handle = new PrinterHandle { queue.name };
    lum::MutexLock lock(g_handlesLock);
    g_handles.insert(handle);
    *printer = handle;
    return TRUE;
}

BOOL ClosePrinter(HANDLE printer)
{
    lum::MutexLock lock(g_handlesLock);
    auto* handle = static_cast<PrinterHandle*>(printer);
    // Erasing comes before the delete and tells whether the address was a live handle; an unknown
    // one is refused untouched.
    if (!g_handles.erase(handle)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    delete handle;
    return TRUE;
}

BOOL GetPrinterDriverA(HANDLE printer, LPSTR, DWORD level, LPBYTE buffer, DWORD size, LPDWORD needed)
{
    PrinterHandle* handle = Lookup(printer);
    if (!handle || level != 2 || !needed) {
        // A bad handle is reported ahead of a bad level or a null `needed`.
        SetLastError(handle ? ERROR_INVALID_PARAMETER : ERROR_INVALID_HANDLE);
        return FALSE;
    }
    QueueInfo queue;
    lum::printing::LoadQueue(handle->name.c_str(), queue);
    Packer packer(size >= sizeof(DRIVER_INFO_2A) ? buffer : nullptr, size, sizeof(DRIVER_INFO_2A));
    DRIVER_INFO_2A record {};
    record.cVersion = 3;
    record.pName = packer.Add(queue.makeModel);
    record.pEnvironment = packer.Add("");
    // No driver library exists for a queue: vendor extensions are never found.
    record.pDriverPath = packer.Add("");
    record.pDataFile = packer.Add("");
    record.pConfigFile = packer.Add("");
    *needed = packer.Needed();
    if (!packer.Fits()) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return FALSE;
    }
    std::memcpy(buffer, &record, sizeof record);
    return TRUE;
}

DWORD GetPrinterDataA(HANDLE printer, LPCSTR, LPDWORD, LPBYTE, DWORD, LPDWORD needed)
{
    if (needed)
        *needed = 0;
    // The error code is the return value itself and the last error stays as it was. No value name
    // is ever found, whatever is asked for.
    return Lookup(printer) ? DWORD(ERROR_FILE_NOT_FOUND) : DWORD(ERROR_INVALID_HANDLE);
}

LONG DocumentPropertiesA(HWND owner, HANDLE printer, LPCSTR deviceName, DEVMODEA* output, const DEVMODEA* input, DWORD mode)
{
    // An open handle's name wins over `deviceName`, which serves when the handle is null or
    // unknown.
    PrinterHandle* handle = printer ? Lookup(printer) : nullptr;
    std::string name = handle ? handle->name : (deviceName ? deviceName : "");
    QueueInfo queue;
    if (!lum::printing::LoadQueue(name.c_str(), queue)) {
        SetLastError(ERROR_INVALID_PRINTER_NAME);
        return -1;
    }
    // The caller's buffer must hold both structures back to back. The size is given only after the
    // queue has loaded, so an unknown queue answers -1 even to a size query.
    const LONG total = LONG(sizeof(DEVMODEA) + sizeof(LUMDEVMODEEXTRA));
    if (mode == 0)
        return total;
    DEVMODEA result;
    LUMDEVMODEEXTRA extra;
    // The defaults fill both structures first, so the merge and the dialog start from complete
    // values even without an input.
    lum::printing::DefaultDevMode(queue, result, extra);
    if ((mode & DM_IN_BUFFER) && input)
        lum::printing::MergeDevMode(queue, *input, result, extra);
    // The printer's dialog edits the merged device mode; a cancel leaves the
    // caller's buffer as it was.
    if ((mode & DM_IN_PROMPT) && lum::printing::ShowPropertiesDialog(owner, queue, result, extra) != IDOK)
        return IDCANCEL;
    if ((mode & DM_OUT_BUFFER) && output) {
        std::memcpy(output, &result, sizeof result);
        // The extra part follows the DEVMODEA without a gap, matching the size answered for mode
        // 0.
        std::memcpy(reinterpret_cast<BYTE*>(output) + sizeof result, &extra, sizeof extra);
    }
    return 1; // IDOK
}

BOOL GetDefaultPrinterA(LPSTR buffer, LPDWORD size)
{
    if (!size)
        return FALSE;
    std::string name = lum::printing::DefaultQueueName();
    if (name.empty()) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return FALSE;
    }
    // Sizes include the terminating zero: a name of 5 characters needs 6 bytes, and `*size` is set
    // to 6 on success as well as when the buffer is short.
    if (!buffer || *size < name.size() + 1) {
        *size = DWORD(name.size() + 1);
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return FALSE;
    }
    std::memcpy(buffer, name.c_str(), name.size() + 1);
    *size = DWORD(name.size() + 1);
    return TRUE;
}

// The three paper lists share one order, so entry i of each describes the same paper. A null
// `output` just asks for the count; otherwise it must have room for that many entries. An unknown
// queue and an unknown capability both answer -1.
int DeviceCapabilitiesA(LPCSTR device, LPCSTR, WORD capability, LPSTR output, const DEVMODEA* devMode)
{
    QueueInfo queue;
    if (!lum::printing::LoadQueue(device, queue))
        return -1;
    const int count = int(queue.papers.size());
    switch (capability) {
    case DC_PAPERS:
        if (output)
            for (int i = 0; i < count; ++i)
                reinterpret_cast<WORD*>(output)[i] = WORD(queue.papers[size_t(i)].code);
        return count;
    case DC_PAPERNAMES:
        if (output)
            for (int i = 0; i < count; ++i) {
                char* name = output + 64 * i;
                std::memset(name, 0, 64);
                // Names occupy slots of 64 bytes. At most 63 are copied over the zeroed slot, so a
                // longer name is cut but still ends in a zero.
                std::strncpy(name, queue.papers[size_t(i)].displayName.c_str(), 63);
            }
        return count;
    case DC_PAPERSIZE:
        if (output)
            for (int i = 0; i < count; ++i)
                reinterpret_cast<POINT*>(output)[i] = POINT { queue.papers[size_t(i)].width / 10, queue.papers[size_t(i)].length / 10 };
        return count;
    // Answers for the paper that the caller's device mode selects once merged over the defaults,
    // or for the default paper when none is passed; no paper counts as 0.
    case DC_LUM_BORDERLESS: {
        DEVMODEA current;
        LUMDEVMODEEXTRA extra;
        lum::printing::DefaultDevMode(queue, current, extra);
        if (devMode)
            lum::printing::MergeDevMode(queue, *devMode, current, extra);
        const lum::printing::QueuePaper* paper = lum::printing::PaperOf(queue, current);
        return paper && paper->hasBorderless ? 1 : 0;
    }
    default:
        return -1;
    }
}
