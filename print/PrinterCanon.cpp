/*
 * Drives a printer through the one function its driver's configuration library exports, naming
 * settings by command and item. BJDeviceModeAccess owns the library, the printer handle and the
 * driver's default device mode. VLCanonPrinterInfo keeps the working device mode and lends it to
 * each driver call, so what a call changes in it is there for the next one. Open has to succeed
 * before LoadDevMode can copy the default, and until Open has created the access object every call
 * fails.
 */
#include "print/PrinterCanon.h"

#include "print/LabelTemplate.h"

#include "kernel_system.h"
#include "winspool.h"

#include <algorithm>
#include <cstring>

namespace lum::print {
namespace {

// A driver quality code as a level: code 1 is the best.
int LevelOf(int code)
{
    // Codes 1 and 2 become levels 3 and 2, and any other code level 1, so a higher level is
    // better.
    return code == 1 ? 3 : code == 2 ? 2 : 1;
}

int CodeOf(int level)
{
    // Undoes LevelOf for codes 1 to 3: level 3 is code 1, level 2 is code 2 and level 1 is code 3.
    return level == 3 ? 1 : level == 2 ? 2 : 3;
}

} // namespace

BJDeviceModeAccess::BJDeviceModeAccess(const std::string& printerName, const std::string& library) : m_name(printerName)
{
    // A failed lookup, load or export search leaves m_entry null; the constructor reports nothing,
    // and Open and Call then answer kFailed.
    const std::string path = library.empty() ? PrinterInfo::DriverRecordFile(printerName, true) : library;
    if (path.empty())
        return;
    // With this flag and a full path, Windows looks for the library's own dependencies in the
    // library's directory instead of the program's.
    m_module = LoadLibraryEx(path.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
    if (m_module)
        m_entry = reinterpret_cast<Entry>(GetProcAddress(m_module, "BJDeviceMode"));
}

BJDeviceModeAccess::~BJDeviceModeAccess()
{
    if (m_printer)
        ClosePrinter(m_printer);
    if (m_module)
        FreeLibrary(m_module);
}

int BJDeviceModeAccess::Open(const std::string& portName)
{
    if (!m_entry || m_name.empty())
        return kFailed;
    // Stored before the first query, because Call passes the port on and fails while it is empty.
    m_port = portName;
    // A repeated Open keeps the printer handle it already has.
    if (!m_printer && !OpenPrinterA(m_name.c_str(), &m_printer, nullptr)) {
        m_printer = nullptr;
        return kFailed;
    }
    int32_t version = 0;
    // The high word must be 1 and the low word may be anything: 0x1FFFF passes, 0x20000 does not.
    if (Call(kGet, kVersion, &version, nullptr) != kOk || version < 0x10000 || version > 0x1FFFF)
        return kFailed;
    int32_t size = 0;
    // This size becomes the buffer the driver fills next, so it must cover a whole DEVMODEA and
    // may not exceed 1 MiB.
    if (Call(kSize, kDevMode, &size, nullptr) != kOk || size < int32_t(sizeof(DEVMODEA)) || size > (1 << 20))
        return kFailed;
    std::vector<BYTE> block(size_t(size), 0);
    if (Call(kDefault, kDevMode, block.data(), nullptr) != kOk)
        return kFailed;
    const auto* dm = reinterpret_cast<const DEVMODEA*>(block.data());
    if (size_t(dm->dmSize) + dm->dmDriverExtra > block.size())
        return kFailed; // a block that claims more than it holds
    // Replaced only after all checks have passed, so a failed Open leaves the earlier default as
    // it was.
    m_default = std::move(block);
    return kOk;
}

// The device mode goes in and comes out: the queue merges it, then the driver gets a pointer into
// the caller's own vector. A null or empty vector reaches the driver as a null pointer, which is
// how Open makes its queries.
int BJDeviceModeAccess::Call(int command, int item, void* value, std::vector<BYTE>* devMode)
{
    if (!m_entry || !m_printer || m_name.empty() || m_port.empty())
        return kFailed;
    DEVMODEA* dm = nullptr;
    if (devMode && !devMode->empty()) {
        // The queue writes a whole device mode of its size back.
        const LONG size = DocumentPropertiesA(nullptr, m_printer, m_name.c_str(), nullptr, nullptr, 0);
        if (size <= 0)
            return kFailed;
        if (devMode->size() < size_t(size))
            devMode->resize(size_t(size), 0);
        // Taken after the resize, which may move the vector's storage.
        dm = reinterpret_cast<DEVMODEA*>(devMode->data());
        // The queue reads from this copy, because its output overwrites the caller's vector.
        std::vector<BYTE> input = *devMode;
        if (DocumentPropertiesA(nullptr, m_printer, m_name.c_str(), dm, reinterpret_cast<DEVMODEA*>(input.data()),
                DM_IN_BUFFER | DM_OUT_BUFFER)
            <= 0)
            return kFailed;
    }
    return m_entry(m_printer, m_name.c_str(), m_port.c_str(), command, item, dm, value);
}

VLCanonPrinterInfo::~VLCanonPrinterInfo() = default;

bool VLCanonPrinterInfo::Open()
{
    // On a repeated Open the assignment destroys the former access object, which closes its
    // printer and frees its library.
    m_access = std::make_unique<BJDeviceModeAccess>(m_name, m_library);
    return m_access->Open(m_portName) == BJDeviceModeAccess::kOk;
}

int VLCanonPrinterInfo::Call(int command, int item, void* value)
{
    return m_access ? m_access->Call(command, item, value, &m_devMode) : BJDeviceModeAccess::kFailed;
}

std::vector<int32_t> VLCanonPrinterInfo::ReadCodes(int item)
{
    // The count sizes the buffer the driver fills, so zero, negative values and values above 4096
    // give an empty list.
    int32_t count = 0;
    if (Call(BJDeviceModeAccess::kCount, item, &count) != BJDeviceModeAccess::kOk || count <= 0 || count > 4096)
        return {};
    // Quality entries are 8 bytes: the code and a value of the driver's own.
    const size_t stride = item == BJDeviceModeAccess::kQuality ? 2 : 1;
    // Three quality entries need 3 * 2 = 6 values, of which the loop keeps those at 0, 2 and 4.
    std::vector<int32_t> raw(size_t(count) * stride, 0);
    if (Call(BJDeviceModeAccess::kCodes, item, raw.data()) != BJDeviceModeAccess::kOk)
        return {};
    std::vector<int32_t> codes;
    for (size_t i = 0; i < raw.size(); i += stride)
        codes.push_back(raw[i]);
    return codes;
}

// Appends without clearing, so callers start with an empty list. If no codes can be read the list
// stays empty, and PrepareMediaList tries again on its next call.
void VLCanonPrinterInfo::BuildMediaList()
{
    const std::vector<int32_t> codes = ReadCodes(BJDeviceModeAccess::kMediaType);
    if (codes.empty())
        return;
    std::vector<char> names(codes.size() * BJDeviceModeAccess::kNameBytes, 0);
    // If the names cannot be read, the media are still listed by code, with empty names.
    const bool named = Call(BJDeviceModeAccess::kNames, BJDeviceModeAccess::kMediaType, names.data())
        == BJDeviceModeAccess::kOk;
    for (size_t i = 0; i < codes.size(); ++i) {
        // The length is bounded because a name may fill its 128 bytes without a terminator.
        const char* name = names.data() + i * BJDeviceModeAccess::kNameBytes;
        m_media.push_back(
            { codes[i], named ? std::string(name, strnlen(name, BJDeviceModeAccess::kNameBytes)) : std::string() });
    }
}

int VLCanonPrinterInfo::PrepareMediaList()
{
    if (m_media.empty())
        BuildMediaList();
    return 1;
}

int VLCanonPrinterInfo::ReloadMediaList()
{
    m_media.clear();
    BuildMediaList();
    return 1;
}

int VLCanonPrinterInfo::ConvertPaperId(int id)
{
    // The driver replaces the value in place; if it fails, the identifier is returned unconverted.
    int32_t value = id;
    return Call(BJDeviceModeAccess::kConvert, BJDeviceModeAccess::kPaperId, &value) == BJDeviceModeAccess::kOk
        ? value
        : id;
}

// The result is 1 only if the disc tray switch reads 1, the media is in the driver's disc tray
// list and the converted disc paper is supported. A media list that is still empty skips this
// check altogether.
int VLCanonPrinterInfo::SetCopiesAndMedia(int copies, int media)
{
    using A = BJDeviceModeAccess;
    int matched = 0;
    if (!m_media.empty() && SetMediaType(media)) {
        int32_t tray = 0;
        if (Call(A::kGet, A::kDiscTraySwitch, &tray) == A::kOk && tray == 1) {
            const std::vector<int32_t> discMedia = ReadCodes(A::kDiscTrayMedia);
            if (std::find(discMedia.begin(), discMedia.end(), media) != discMedia.end()) {
                SetMediaType(media);
                // The same identifier that MapPaperSizeCode uses for kPaperDiskTray.
                const int paper = ConvertPaperId(53);
                if (IsPaperSupported(paper)) {
                    if (DEVMODEA* dm = GetDevMode())
                        dm->dmPaperSize = short(paper);
                    matched = 1;
                }
            }
        }
    }
    // Runs whether or not a disc paper matched, and its own result is not passed on.
    PrinterInfo::SetCopiesAndMedia(copies, media);
    return matched;
}

int VLCanonPrinterInfo::LoadDevMode()
{
    if (!m_access || m_access->GetDefaultDevMode().empty())
        return 0;
    m_devMode = m_access->GetDefaultDevMode();
    // Indexes run from the lowest level to the best, so the count is also the index of the best.
    // This must follow the copy above, since the driver writes the quality into m_devMode. Without
    // any levels the index is 0, which SetQuality refuses.
    SetQuality(GetQualityCount());
    return 1;
}

int VLCanonPrinterInfo::InitDocInfo(DOCINFOA* info)
{
    if (!PrinterInfo::InitDocInfo(info))
        return 0;
    info->lpszDatatype = "RAW";
    return 1;
}

int VLCanonPrinterInfo::SetPaperByLayoutCode(int, int code)
{
    // Sides are in tenths of a millimetre: 2100 by 2970 is 210 by 297 mm.
    struct Paper {
        int code, id, shortSide, longSide;
    };
    static constexpr Paper kPapers[] = {
        { 1, 50, 890, 1270 }, { 2, 51, 1270, 1780 }, { 3, 20, 1000, 1480 }, { 6, 3, 2100, 2970 },
    };
    const auto* paper = std::find_if(std::begin(kPapers), std::end(kPapers), [&](const Paper& p) { return p.code == code; });
    DEVMODEA* dm = GetDevMode();
    if (paper == std::end(kPapers) || !dm)
        return 0;
    const int converted = ConvertPaperId(paper->id);
    // A paper the driver does not support is stored as user-defined and described by its sides
    // alone: code 3 becomes 100 by 148 mm.
    const int size = IsPaperSupported(converted) ? converted : DMPAPER_USER;
    return SetPaperFields(dm, dm->dmFields, DMORIENT_PORTRAIT, size, paper->shortSide, paper->longSide);
}

int VLCanonPrinterInfo::SetPaperFields(DEVMODEA*, DWORD fields, int orientation, int paperSize, int width, int length)
{
    // Kept in the device mode; the next driver call hands it over.
    return StorePaperFields(fields, orientation, paperSize, width, length);
}

// The result tells whether the current media can be printed borderless, while *on tells whether
// the switch is on; one can be 1 while the other is 0. If the driver offers no borderless
// printing, both are 0.
int VLCanonPrinterInfo::GetBorderless(int* on)
{
    using A = BJDeviceModeAccess;
    if (on)
        *on = 0;
    int32_t offered = 0;
    if (Call(A::kCount, A::kBorderless, &offered) != A::kOk || offered == 0)
        return 0;
    const std::vector<int32_t> media = ReadCodes(A::kBorderlessMedia);
    const int current = GetMediaType();
    const bool supported = std::find(media.begin(), media.end(), current) != media.end();
    int32_t state = 0;
    if (on && Call(A::kGet, A::kBorderless, &state) == A::kOk && state == 1)
        *on = 1;
    return supported ? 1 : 0;
}

void VLCanonPrinterInfo::SetBorderless(int on)
{
    using A = BJDeviceModeAccess;
    int32_t value = on ? 1 : 0;
    if (Call(A::kSet, A::kBorderless, &value) != A::kOk || !on)
        return;
    // The companion is written back as 0 or 1: 0 stays 0, any other value becomes 1, and one that
    // cannot be read counts as 1.
    int32_t companion = 1;
    if (Call(A::kGet, A::kBorderlessCompanion, &companion) != A::kOk)
        companion = 1;
    int32_t write = companion != 0 ? 1 : 0;
    if (Call(A::kSet, A::kBorderlessCompanion, &write) == A::kOk)
        m_borderlessOn = 1;
}

std::vector<int> VLCanonPrinterInfo::OfferedLevels()
{
    std::vector<int> levels;
    for (int32_t code : ReadCodes(BJDeviceModeAccess::kQuality))
        levels.push_back(LevelOf(code));
    // Sorting brings equal levels together, as unique needs: codes 1, 3 and 4 give levels 3, 1, 1
    // and end as 1, 3.
    std::sort(levels.begin(), levels.end());
    levels.erase(std::unique(levels.begin(), levels.end()), levels.end());
    return levels;
}

int VLCanonPrinterInfo::GetQualityCount()
{
    return int(OfferedLevels().size());
}

int VLCanonPrinterInfo::GetTopQualityLevel()
{
    const std::vector<int> levels = OfferedLevels();
    return levels.empty() ? 0 : levels.back();
}

int VLCanonPrinterInfo::GetQuality()
{
    // The index counts the levels the driver offers, lowest first, so that
    // every index names a level the driver keeps.
    int32_t code = 0;
    if (Call(BJDeviceModeAccess::kGet, BJDeviceModeAccess::kQuality, &code) != BJDeviceModeAccess::kOk)
        return 0;
    const std::vector<int> levels = OfferedLevels();
    const auto found = std::find(levels.begin(), levels.end(), LevelOf(code));
    // With levels 1 and 3 offered, code 1 is level 3 and so index 2. A level that is not offered
    // gives 0, just as a failed read does.
    return found == levels.end() ? 0 : int(found - levels.begin()) + 1;
}

int VLCanonPrinterInfo::SetQuality(int index)
{
    const std::vector<int> levels = OfferedLevels();
    if (index < 1 || index > int(levels.size()))
        return 0;
    // The way back from GetQuality: with levels 1 and 3, index 2 picks level 3 and sends code 1.
    int32_t code = CodeOf(levels[size_t(index - 1)]);
    return Call(BJDeviceModeAccess::kSet, BJDeviceModeAccess::kQuality, &code) == BJDeviceModeAccess::kOk ? 1 : 0;
}

int VLCanonPrinterInfo::QueryMediaType(int* out)
{
    int32_t code = 0;
    if (Call(BJDeviceModeAccess::kGet, BJDeviceModeAccess::kMediaType, &code) != BJDeviceModeAccess::kOk)
        return 0;
    if (out)
        *out = code;
    return 1;
}

int VLCanonPrinterInfo::GetMediaType()
{
    int code = 0;
    // A 0 can be a failed read or media code 0; QueryMediaType tells them apart.
    return QueryMediaType(&code) ? code : 0;
}

int VLCanonPrinterInfo::SetMediaType(int code)
{
    int32_t value = code & 0xFFFF;
    return Call(BJDeviceModeAccess::kSet, BJDeviceModeAccess::kMediaType, &value) == BJDeviceModeAccess::kOk ? 1 : 0;
}

int VLCanonPrinterInfo::MapPaperSizeCode(int templateCode)
{
    // Template codes without a case below keep this identifier.
    int id = 9;
    switch (templateCode) {
    case kPaperOthers:
    case kPaperA4: id = 3; break;
    case kPaperLetter: id = 13; break;
    case kPaperLegal: id = 15; break;
    case kPaperA3: id = 5; break;
    case kPaperA5: id = 1; break;
    case kPaperB3: id = 12; break;
    case kPaperB4: id = 10; break;
    case kPaperB5: id = 8; break;
    case kPaperJapanesePostcard: id = 20; break;
    case kPaperL: id = 50; break;
    case kPaper2L: id = 51; break;
    case kPaperDiskTray: id = 53; break;
    default: break;
    }
    return ConvertPaperId(id) & 0xFFFF;
}

int VLCanonPrinterInfo::MapPaperTypeCode(int templateType)
{
    // Listed in order of preference, with the first one the driver accepts winning.
    std::vector<int> candidates;
    switch (templateType) {
    case kTypeInkjet: candidates = { 16 }; break;
    case kTypeGlossy: candidates = { 22 }; break;
    case kTypePhoto: candidates = { 29, 26, 22, 0 }; break;
    case kTypeMat: candidates = { 28 }; break;
    case kTypeGlossyFilm: candidates = { 21, 22, 0 }; break;
    case kTypeTransparency: candidates = { 1 }; break;
    case kTypeDiskTray: candidates = { 31, 0 }; break;
    case kTypeInkjetPostcard: candidates = { 27 }; break;
    case kTypeTransfer: candidates = { 18 }; break;
    case kTypeProPhoto: candidates = { 26 }; break;
    default: candidates = { 0 }; break;
    }
    // Only the answer is wanted: the driver's media is set back afterwards.
    int before = 0;
    // The success flag matters, because a 0 from a failed read must not be written back as the
    // former media.
    const bool known = QueryMediaType(&before) != 0;
    int chosen = 0;
    // Setting is the test: if the driver refuses 29 and 26 for kTypePhoto but takes 22, the answer
    // is 22 and 0 is not tried.
    for (int candidate : candidates)
        if (SetMediaType(candidate)) {
            chosen = candidate;
            break;
        }
    if (!SetMediaType(chosen))
        chosen = 0;
    if (known)
        SetMediaType(before);
    return chosen;
}

int VLCanonPrinterInfo::BalanceMargins(HDC dc, RECT* rect)
{
    const int result = PrinterInfo::BalanceMargins(dc, rect);
    int32_t extension[4] = {};
    if (!rect
        || Call(BJDeviceModeAccess::kGet, BJDeviceModeAccess::kExtension, extension) != BJDeviceModeAccess::kOk)
        return result;
    const int dpiX = GetDeviceCaps(dc, LOGPIXELSX), dpiY = GetDeviceCaps(dc, LOGPIXELSY);
    // Both resolutions are divisors below; without them the base class's margins stand.
    if (dpiX <= 0 || dpiY <= 0)
        return result;
    // Pixels become hundredths of a millimetre, the unit the extension is compared in: 2480 pixels
    // at 300 dpi give 20997.
    const int width = int(double(GetDeviceCaps(dc, PHYSICALWIDTH)) * 2540 / dpiX + 0.5);
    const int height = int(double(GetDeviceCaps(dc, PHYSICALHEIGHT)) * 2540 / dpiY + 0.5);
    const bool landscape = width > height;
    // The extension is read as portrait values, so landscape swaps both pairs. Only an extended
    // size larger than the physical one moves the edge: an excess of 503 with an offset of 50
    // takes (503 + 100) * 300 / 2540, rounded to 71 pixels, off the right side.
    const int ex = (landscape ? extension[3] : extension[2]) - width;
    if (ex > 0)
        rect->right -= int(double(ex + 2 * (landscape ? extension[1] : extension[0])) * dpiX / 2540 + 0.5);
    const int ey = (landscape ? extension[2] : extension[3]) - height;
    if (ey > 0)
        rect->bottom -= int(double(ey + 2 * (landscape ? extension[0] : extension[1])) * dpiY / 2540 + 0.5);
    return result;
}

} // namespace lum::print
