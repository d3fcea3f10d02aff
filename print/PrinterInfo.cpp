/*
 * Provides the general printer behaviour on top of the Windows spooler calls, working on one
 * device mode block kept in m_devMode. SetIdentity supplies the names those calls need, and
 * LoadDevMode then fetches the block from the driver. Setters change fields, mark them in dmFields
 * and pass the block through CommitDevMode, where the driver may correct it, so a value read
 * afterwards is what the driver settled on. Lists of papers are asked of the driver by capability
 * queries, usually once for the count and again for the data. Derived printer kinds override these
 * steps, so calls such as CommitDevMode may run their versions.
 */
#include "print/PrinterInfo.h"

#include "print/LabelTemplate.h"

#include "winspool.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace lum::print {
namespace {

// Owns a spooler handle for the length of a scope, so the early returns in the methods below
// cannot leak it.
class PrinterHandle {
public:
    // The result of the call is not kept: a null Get() is the sign that the printer could not be
    // opened.
    explicit PrinterHandle(const std::string& name) { OpenPrinterA(name.c_str(), &m_handle, nullptr); }
    ~PrinterHandle()
    {
        if (m_handle)
            ClosePrinter(m_handle);
    }
    // Copies are forbidden because two owners would close the same handle twice.
    PrinterHandle(const PrinterHandle&) = delete;
    PrinterHandle& operator=(const PrinterHandle&) = delete;
    HANDLE Get() const { return m_handle; }

private:
    HANDLE m_handle { nullptr };
};

// Accepts both kinds of separator and cuts after whichever comes last: "C:\drv/x.dll" gives
// "x.dll", and a name without separators comes back whole. The result points into the argument and
// must not outlive it.
const char* BaseName(const char* path)
{
    const char* slash = std::strrchr(path, '/');
    const char* back = std::strrchr(path, '\\');
    const char* last = std::max(slash ? slash : path - 1, back ? back : path - 1);
    return last + 1;
}

} // namespace

// Negative indexes become 0. The device mode block is not touched, so after a change of printer it
// still describes the earlier one until LoadDevMode runs.
void PrinterInfo::SetIdentity(int index, const std::string& name, const std::string& port, const std::string& driver, int kind)
{
    m_index = std::max(0, index);
    m_name = name;
    m_portName = port;
    m_driverName = driver;
    m_kind = kind;
}

std::string PrinterInfo::DriverRecordFile(const std::string& printerName, bool configuration)
{
    PrinterHandle printer(printerName);
    if (!printer.Get())
        return std::string();
    DWORD needed = 0;
    // This call has no buffer and serves only to learn the size needed; its failure is expected.
    GetPrinterDriverA(printer.Get(), nullptr, 2, nullptr, 0, &needed);
    // At least one full record is allocated, so the cast below has a whole structure behind it
    // even if the reported size was 0.
    std::vector<BYTE> buffer(std::max<DWORD>(needed, sizeof(DRIVER_INFO_2A)));
    if (!GetPrinterDriverA(printer.Get(), nullptr, 2, buffer.data(), DWORD(buffer.size()), &needed))
        return std::string();
    const auto* record = reinterpret_cast<const DRIVER_INFO_2A*>(buffer.data());
    const char* path = configuration ? record->pConfigFile : record->pDriverPath;
    // The record's strings lie inside the local buffer, so the path has to be copied into a string
    // before returning.
    return path ? path : std::string();
}

LONG PrinterInfo::DriverDocumentProperties(
    HWND owner, HANDLE printer, DEVMODEA* output, const DEVMODEA* input, DWORD mode)
{
    return DocumentPropertiesA(owner, printer, m_name.c_str(), output, input, mode);
}

// With a null output the driver answers the number of entries, and -1 signals failure. Callers
// must size their buffers from that count before asking for the data.
int PrinterInfo::DriverCapabilities(WORD capability, LPSTR output, const DEVMODEA* devMode)
{
    return DeviceCapabilitiesA(m_name.c_str(), m_portName.c_str(), capability, output, devMode);
}

// The caller owns the handle and has to close it with ClosePrinter; null means that the printer
// could not be opened.
HANDLE PrinterInfo::OpenHandle() const
{
    HANDLE handle = nullptr;
    return OpenPrinterA(m_name.c_str(), &handle, nullptr) ? handle : nullptr;
}

// A driver's private data starts dmSize bytes into the block. It is returned only if the driver
// declares enough of it, the block really reaches that far and the signature matches; the size
// tests must come first, since reading the signature depends on them. The pointer lies inside
// m_devMode and is valid only as long as that block stays in place.
LUMDEVMODEEXTRA* PrinterInfo::Extra()
{
    DEVMODEA* dm = GetDevMode();
    if (!dm || dm->dmDriverExtra < sizeof(LUMDEVMODEEXTRA) || m_devMode.size() < dm->dmSize + sizeof(LUMDEVMODEEXTRA))
        return nullptr;
    auto* extra = reinterpret_cast<LUMDEVMODEEXTRA*>(m_devMode.data() + dm->dmSize);
    return extra->signature == LUM_DEVMODE_SIGNATURE ? extra : nullptr;
}

std::string PrinterInfo::GetDriverFileName() const
{
    const std::string path = DriverRecordFile(m_name, false);
    return path.empty() ? std::string() : BaseName(path.c_str());
}

// The media argument is ignored here. The count is only placed in the block, so it reaches the
// driver with the next commit or when the block is used for a DC.
int PrinterInfo::SetCopiesAndMedia(int copies, int)
{
    if (DEVMODEA* dm = GetDevMode()) {
        dm->dmCopies = short(copies);
        // Drivers go by dmFields to see which members are set, so a value without its flag may be
        // ignored.
        dm->dmFields |= DM_COPIES;
    }
    return 1;
}

// 0 means only that the printer could not be opened. The answer is 1 even if the driver gave no
// block, so users of GetDevMode still have to test for null.
int PrinterInfo::LoadDevMode()
{
    PrinterHandle printer(m_name);
    if (!printer.Get())
        return 0;
    LONG size = DriverDocumentProperties(nullptr, printer.Get(), nullptr, nullptr, 0);
    if (size <= 0)
        return 1;
    // Filled separately and moved in only on success, so a failed query keeps the block loaded
    // before.
    std::vector<BYTE> block(static_cast<size_t>(size));
    if (DriverDocumentProperties(nullptr, printer.Get(), reinterpret_cast<DEVMODEA*>(block.data()), nullptr,
            DM_OUT_BUFFER) > 0)
        m_devMode = std::move(block);
    return 1;
}

int PrinterInfo::CommitDevMode()
{
    DEVMODEA* dm = GetDevMode();
    if (!dm)
        return 0;
    PrinterHandle printer(m_name);
    if (!printer.Get())
        return 0;
    // The driver reads from this copy while it writes the merged result into m_devMode, which
    // keeps input and output from overlapping.
    std::vector<BYTE> input = m_devMode;
    return DriverDocumentProperties(nullptr, printer.Get(), dm, reinterpret_cast<DEVMODEA*>(input.data()),
               DM_IN_BUFFER | DM_OUT_BUFFER)
            > 0
        ? 1
        : 0;
}

// Copies no more than the present block holds: with 300 bytes here and a source of 156 + 200, 300
// are copied. The source may be the block itself, in which case there is nothing to do and memcpy
// on overlapping memory is avoided.
int PrinterInfo::SetDevMode(const DEVMODEA* source)
{
    DEVMODEA* dm = GetDevMode();
    if (source && dm && source != dm)
        std::memcpy(dm, source, std::min<size_t>(m_devMode.size(), size_t(source->dmSize) + source->dmDriverExtra));
    return 1;
}

// The printer is opened only to find out whether it can be reached; the DC itself comes from the
// names and device mode passed in.
HDC PrinterInfo::CreateDC(const char* driver, const char* device, const char*, const DEVMODEA* devMode, int, int)
{
    PrinterHandle printer(m_name);
    if (!printer.Get())
        return nullptr;
    HDC dc = ::CreateDC(driver, device, nullptr, devMode);
    if (dc)
        ::ResetDC(dc, devMode);
    return dc;
}

BOOL PrinterInfo::DeleteDC(HDC dc)
{
    return ::DeleteDC(dc);
}

// Clears the whole structure, so document name and data type must be filled in after this call.
// cbSize is needed by Windows to recognise the structure.
int PrinterInfo::InitDocInfo(DOCINFOA* info)
{
    if (!info)
        return 0;
    *info = DOCINFOA {};
    info->cbSize = sizeof(DOCINFOA);
    return 1;
}

// An unlisted code is taken as the length of both sides in hundredths of a millimetre: 10000 gives
// a square of 1000 by 1000 tenths. For listed codes the long side is passed as the width, so code
// 1 stores 1270 by 890.
int PrinterInfo::SetPaperByLayoutCode(int, int code)
{
    int longSide = code, shortSide = code;
    switch (code) {
    case 1: longSide = 12700, shortSide = 8900; break;
    case 2: longSide = 17800, shortSide = 12700; break;
    case 3: longSide = 14800, shortSide = 10000; break;
    case 6: longSide = 29700, shortSide = 21000; break;
    default: break;
    }
    DEVMODEA* dm = GetDevMode();
    if (!dm)
        return 0;
    // The flags 0x0E mark paper size, length and width as set. Paper size 0 names no standard
    // paper and leaves the sheet to be described by its two sides.
    return SetPaperFields(dm, dm->dmFields | 0x0E, 1, 0, longSide / 10, shortSide / 10);
}

// The answer 1 means that the fields were stored; whether the driver accepted them is not
// reported.
int PrinterInfo::SetPaperFields(DEVMODEA*, DWORD fields, int orientation, int paperSize, int width, int length)
{
    if (!StorePaperFields(fields, orientation, paperSize, width, length))
        return 0;
    CommitDevMode();
    return 1;
}

int PrinterInfo::StorePaperFields(DWORD fields, int orientation, int paperSize, int width, int length)
{
    DEVMODEA* dm = GetDevMode();
    if (!dm)
        return 0;
    // Replaces the flags as a whole, so callers start from the current dmFields and add to it;
    // otherwise settings such as copies would lose their mark.
    dm->dmFields = fields;
    dm->dmOrientation = short(orientation);
    dm->dmPaperSize = short(paperSize);
    dm->dmPaperWidth = short(width);
    dm->dmPaperLength = short(length);
    return 1;
}

// The dialog starts from a copy of the block and writes the user's choice back into it. The result
// is the driver's own answer, IDOK or IDCANCEL; 0 means that no block was loaded.
int PrinterInfo::ShowPropertiesDialog(HWND owner)
{
    DEVMODEA* dm = GetDevMode();
    if (!dm)
        return 0;
    PrinterHandle printer(m_name);
    std::vector<BYTE> input = m_devMode;
    return int(DriverDocumentProperties(owner, printer.Get(), dm, reinterpret_cast<DEVMODEA*>(input.data()),
        DM_IN_BUFFER | DM_IN_PROMPT | DM_OUT_BUFFER));
}

// Being offered and being on are separate answers: the driver's capability decides the first, the
// private record the second. *on is 1 only if both agree.
int PrinterInfo::GetBorderless(int* on)
{
    LUMDEVMODEEXTRA* extra = Extra();
    const int offered = GetDevMode()
        ? DriverCapabilities(DC_LUM_BORDERLESS, nullptr, GetDevMode())
        : 0;
    if (on)
        *on = offered > 0 && extra && extra->borderless ? 1 : 0;
    return offered > 0 ? 1 : 0;
}

void PrinterInfo::SetBorderless(int on)
{
    if (LUMDEVMODEEXTRA* extra = Extra()) {
        extra->borderless = on ? 1 : 0;
        CommitDevMode();
    }
}

// Finds the supported levels by trial: each one is set and committed, and it counts only if the
// driver left it unchanged. The order runs from draft to high, which gives the 1-based quality
// index its meaning. One call costs five commits, so avoid repeating it needlessly.
std::vector<int> PrinterInfo::AcceptedQualities()
{
    std::vector<int> accepted;
    DEVMODEA* dm = GetDevMode();
    if (!dm)
        return accepted;
    const short kept = dm->dmPrintQuality;
    const DWORD fields = dm->dmFields;
    for (int level : { DMRES_DRAFT, DMRES_LOW, DMRES_MEDIUM, DMRES_HIGH }) {
        // Fetched again around each commit, so the loop does not rely on the block staying where
        // it was.
        dm = GetDevMode();
        dm->dmPrintQuality = short(level);
        dm->dmFields |= DM_PRINTQUALITY;
        CommitDevMode();
        dm = GetDevMode();
        if (dm->dmPrintQuality == level)
            accepted.push_back(level);
    }
    // The trials have overwritten the user's quality, so it is put back and committed. The quality
    // flag stays set even if it was clear before.
    dm = GetDevMode();
    dm->dmPrintQuality = kept;
    dm->dmFields = fields | DM_PRINTQUALITY;
    CommitDevMode();
    return accepted;
}

int PrinterInfo::GetQualityCount()
{
    return int(AcceptedQualities().size());
}

int PrinterInfo::IsQualitySupported()
{
    return GetQualityCount() > 1 ? 1 : 0;
}

int PrinterInfo::GetQuality()
{
    DEVMODEA* dm = GetDevMode();
    if (!dm)
        return 0;
    // Remembered before the trials start, because they rewrite this field. If the driver accepts
    // draft, medium and high, a current value of medium gives 2; a quality given as dots per inch
    // is not in the list and gives 0.
    const int current = dm->dmPrintQuality;
    std::vector<int> accepted = AcceptedQualities();
    auto found = std::find(accepted.begin(), accepted.end(), current);
    return found == accepted.end() ? 0 : int(found - accepted.begin()) + 1;
}

int PrinterInfo::SetQuality(int index)
{
    std::vector<int> accepted = AcceptedQualities();
    DEVMODEA* dm = GetDevMode();
    if (!dm || index < 1 || index > int(accepted.size()))
        return 0;
    dm->dmPrintQuality = short(accepted[size_t(index - 1)]);
    dm->dmFields |= DM_PRINTQUALITY;
    CommitDevMode();
    dm = GetDevMode();
    // The named levels are negative, while positive values mean dots per inch. A negative value
    // after the commit therefore shows that the driver kept to a named level.
    return dm->dmPrintQuality < 0 ? 1 : 0;
}

// Call with null first to learn the count, then with room for that many WORDs. The buffer is
// filled only if the driver reports as many names as codes, so that both lists can be paired by
// position.
int PrinterInfo::GetPaperCodes(WORD* buffer)
{
    const DEVMODEA* dm = GetDevMode();
    int codes = DriverCapabilities(DC_PAPERS, nullptr, dm);
    int names = DriverCapabilities(DC_PAPERNAMES, nullptr, dm);
    if (buffer && names != -1 && names == codes)
        DriverCapabilities(DC_PAPERS, reinterpret_cast<LPSTR>(buffer), dm);
    return codes;
}

// Each name takes 64 bytes, so 10 names need a buffer of 640.
int PrinterInfo::GetPaperNames(char* buffer)
{
    const DEVMODEA* dm = GetDevMode();
    int codes = DriverCapabilities(DC_PAPERS, nullptr, dm);
    int names = DriverCapabilities(DC_PAPERNAMES, nullptr, dm);
    if (buffer && names != -1 && names == codes)
        DriverCapabilities(DC_PAPERNAMES, buffer, dm);
    return names;
}

// Returns the paper code itself, not a success flag, so a block holding code 0 cannot be told from
// a missing block.
int PrinterInfo::QueryPaperSize(int* out)
{
    DEVMODEA* dm = GetDevMode();
    if (!dm)
        return 0;
    if (out)
        *out = dm->dmPaperSize;
    return dm->dmPaperSize;
}

// Changes only the block; SetPaperSize adds the commit.
int PrinterInfo::StorePaperSize(int code)
{
    DEVMODEA* dm = GetDevMode();
    if (!dm)
        return 0;
    dm->dmPaperSize = short(code);
    dm->dmFields |= DM_PAPERSIZE;
    // The paper's own size replaces a size set for an earlier paper.
    dm->dmFields &= ~DWORD(DM_PAPERWIDTH | DM_PAPERLENGTH);
    return 1;
}

int PrinterInfo::BuildPaperList()
{
    const DEVMODEA* dm = GetDevMode();
    int names = DriverCapabilities(DC_PAPERNAMES, nullptr, dm);
    int codes = DriverCapabilities(DC_PAPERS, nullptr, dm);
    if (names == -1 || codes == -1)
        return 0;
    // Names come in fields of 64 bytes, the third starting at offset 128. The spare element in
    // both buffers keeps them non-empty when the driver reports 0 papers.
    std::vector<char> nameBuffer(size_t(std::max(names, 0)) * 64 + 1, 0);
    std::vector<WORD> codeBuffer(size_t(std::max(codes, 0)) + 1, 0);
    DriverCapabilities(DC_PAPERNAMES, nameBuffer.data(), dm);
    DriverCapabilities(DC_PAPERS, reinterpret_cast<LPSTR>(codeBuffer.data()), dm);
    // If the counts differ, only positions present in both lists are used. The old list is cleared
    // only here, so a failed query above leaves it intact.
    const int count = std::min(names, codes);
    m_papers.clear();
    for (int i = 0; i < count; ++i)
        m_papers.push_back({ codeBuffer[size_t(i)], std::string(nameBuffer.data() + 64 * i, strnlen(nameBuffer.data() + 64 * i, 64)) });
    return count;
}

int PrinterInfo::GetPaperCodeAt(int i) const
{
    return i >= 0 && i < int(m_papers.size()) ? m_papers[size_t(i)].code : 0;
}

std::string PrinterInfo::GetPaperNameAt(int i) const
{
    return i >= 0 && i < int(m_papers.size()) ? m_papers[size_t(i)].name : std::string();
}

int PrinterInfo::GetPaperSize()
{
    int size = 0;
    return QueryPaperSize(&size) ? size : 0;
}

int PrinterInfo::SetPaperSize(int code)
{
    int stored = StorePaperSize(code);
    CommitDevMode();
    return stored;
}

// Only the low 16 bits are compared because the device mode stores the code in a signed short:
// 40000 reads back as -25536, yet both have the same low 16 bits.
std::string PrinterInfo::GetPaperNameByCode(int code) const
{
    for (const PaperEntry& paper : m_papers)
        if ((paper.code & 0xFFFF) == (code & 0xFFFF))
            return paper.name;
    return std::string();
}

// Takes sides in hundredths of a millimetre and prefers a paper the driver knows; only without a
// match does it set a free size.
int PrinterInfo::TakeSheetSize(int width, int height)
{
    DEVMODEA* dm = GetDevMode();
    if (!dm || width <= 0 || height <= 0)
        return 0;
    // Paper sizes come in tenths of a millimetre.
    auto isSheet = [&](POINT size) {
        // The tolerance is 10 tenths, or 1 mm, and the sheet may lie either way: 29700 by 21000
        // matches a paper of 2100 by 2970.
        auto near = [](LONG a, int b) { return std::abs(a - b / 10) <= 10; };
        return (near(size.x, width) && near(size.y, height)) || (near(size.x, height) && near(size.y, width));
    };
    const int count = DriverCapabilities(DC_PAPERS, nullptr, dm);
    if (count > 0) {
        std::vector<WORD> codes(static_cast<size_t>(count));
        std::vector<POINT> sizes(static_cast<size_t>(count));
        // Codes and sizes are paired by position, so both queries must deliver exactly the
        // expected count before the arrays are used.
        if (DriverCapabilities(DC_PAPERS, reinterpret_cast<LPSTR>(codes.data()), dm)
                == count
            && DriverCapabilities(DC_PAPERSIZE, reinterpret_cast<LPSTR>(sizes.data()), dm)
                == count) {
            // The current paper first: of two papers of one size (a queue's
            // own twins) the one chosen stays.
            int chosen = -1;
            // The first match is taken, and a later one replaces it only if it is the current
            // paper.
            for (size_t i = 0; i < codes.size(); ++i)
                if (isSheet(sizes[i]) && (chosen < 0 || codes[i] == WORD(dm->dmPaperSize)))
                    chosen = codes[i];
            if (chosen >= 0)
                return SetPaperSize(chosen);
        }
    }
    return SetPaperFields(dm, dm->dmFields | DM_PAPERSIZE | DM_PAPERWIDTH | DM_PAPERLENGTH, dm->dmOrientation,
        dm->dmPaperSize, width / 10, height / 10);
}

// False also if the driver cannot list its papers. Only the low 16 bits of the code are compared,
// as the list holds WORDs.
bool PrinterInfo::IsPaperSupported(int code)
{
    int count = DriverCapabilities(DC_PAPERS, nullptr, GetDevMode());
    if (count <= 0)
        return false;
    std::vector<WORD> codes(static_cast<size_t>(count));
    DriverCapabilities(DC_PAPERS, reinterpret_cast<LPSTR>(codes.data()), GetDevMode());
    return std::find(codes.begin(), codes.end(), WORD(code)) != codes.end();
}

int PrinterInfo::GetMediaCodeAt(int i) const
{
    return i >= 0 && i < int(m_media.size()) ? m_media[size_t(i)].code : 0;
}

std::string PrinterInfo::GetMediaNameAt(int i) const
{
    return i >= 0 && i < int(m_media.size()) ? m_media[size_t(i)].name : std::string();
}

// Answers 1 once the value is stored and a commit attempted; GetMediaType shows what the block
// holds afterwards.
int PrinterInfo::SetMediaType(int code)
{
    DEVMODEA* dm = GetDevMode();
    if (!dm)
        return 0;
    dm->dmMediaType = DWORD(code);
    dm->dmFields |= DM_MEDIATYPE;
    CommitDevMode();
    return 1;
}

int PrinterInfo::GetMediaType()
{
    DEVMODEA* dm = GetDevMode();
    return dm ? int(dm->dmMediaType) : 0;
}

std::string PrinterInfo::GetMediaNameByCode(int code) const
{
    for (const MediaEntry& media : m_media)
        if (media.code == code)
            return media.name;
    return std::string();
}

// Template sizes not listed here fall back to A4.
int PrinterInfo::MapPaperSizeCode(int templateCode)
{
    switch (templateCode) {
    case kPaperLetter: return DMPAPER_LETTER;
    case kPaperLegal: return DMPAPER_LEGAL;
    case kPaperA3: return DMPAPER_A3;
    case kPaperA5: return DMPAPER_A5;
    case kPaperA6: return DMPAPER_A6;
    case kPaperB4: return DMPAPER_B4;
    case kPaperB5: return DMPAPER_B5;
    case kPaperB6: return DMPAPER_B6_JIS;
    case kPaperJapanesePostcard: return DMPAPER_JAPANESE_POSTCARD;
    default: return DMPAPER_A4;
    }
}

// A plain lookup of the standard Windows media numbers that leaves the block alone, with 1, the
// standard medium, for other types.
int PrinterInfo::MapPaperTypeCode(int templateType)
{
    switch (templateType) {
    case kTypeGlossy: return 3;
    case kTypeTransparency: return 2;
    default: return 1;
    }
}

// Windows reports only the left and top offsets, so the other two are what remains of the sheet in
// device pixels: 5100 wide with 4900 printable and 90 on the left leaves 110 on the right.
RECT PrinterInfo::PrinterMargins(HDC dc)
{
    const int top = GetDeviceCaps(dc, PHYSICALOFFSETY);
    const int left = GetDeviceCaps(dc, PHYSICALOFFSETX);
    return RECT { left, top, GetDeviceCaps(dc, PHYSICALWIDTH) - GetDeviceCaps(dc, HORZRES) - left,
        GetDeviceCaps(dc, PHYSICALHEIGHT) - GetDeviceCaps(dc, VERTRES) - top };
}

// Trims the side with the smaller margin until both are equal. With 50 above and 120 below, top
// becomes 70, so printing starts 120 from the edge. With the values swapped, bottom shrinks by 70
// instead. Top and left are assigned, not added to, so the rectangle is expected to start at 0.
// The right margin minus the left is returned, even for a null rectangle.
int PrinterInfo::BalanceMargins(HDC dc, RECT* rect)
{
    const RECT margins = PrinterMargins(dc);
    const int top = margins.top, bottom = margins.bottom, left = margins.left, right = margins.right;
    if (!rect)
        return right - left;
    if (top > 0 || bottom > 0) {
        if (bottom < top)
            rect->bottom -= top - bottom;
        else
            rect->top = bottom - top;
    }
    if (left > 0 || right > 0) {
        if (left < right)
            rect->left = right - left;
        else
            rect->right -= left - right;
    }
    return right - left;
}

} // namespace lum::print
