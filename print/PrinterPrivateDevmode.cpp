/*
 * Drives printers whose driver answers commands through a block inside its private part of the
 * device mode. LoadDevMode finds the block and keeps its offset in m_block; Run then writes a
 * command there, sends the whole device mode through the driver and reads the reply from the same
 * place. Paper types and the private value go through Run, while paper records are measured by
 * opening a device context for each paper. PrinterVelk builds on those records to switch between
 * bordered and borderless papers. Open and LoadDevMode must come first, since Run fails while
 * m_block is 0.
 */
#include "print/PrinterPrivateDevmode.h"

#include "print/LabelTemplate.h"

#include "kernel_locale.h"
#include "kernel_system.h"
#include "winerror.h"
#include "winspool.h"

#include <algorithm>
#include <cctype>
#include <cstring>

namespace lum::print {

// The calls that reach the driver: the spooler's, or a driver library's.
struct PrivateDevmodePrinter::Driver {
    using GetData = DWORD (*)(HANDLE, LPCSTR, LPDWORD, LPBYTE, DWORD, LPDWORD);
    using Properties = LONG (*)(HWND, HANDLE, LPCSTR, DEVMODEA*, const DEVMODEA*, DWORD);
    using Capabilities = int (*)(LPCSTR, LPCSTR, WORD, LPSTR, const DEVMODEA*);

    Driver() = default;
    // A copy would free the same module twice.
    Driver(const Driver&) = delete;
    Driver& operator=(const Driver&) = delete;
    ~Driver()
    {
        if (module)
            FreeLibrary(module);
    }
    // All three entries are required.
    bool Load(const std::string& library)
    {
        // The module is kept even when an entry turns out to be absent; the destructor then frees
        // it.
        module = LoadLibrary(library.c_str());
        if (!module)
            return false;
        auto* data = reinterpret_cast<GetData>(GetProcAddress(module, "GetPrinterDataA"));
        auto* properties = reinterpret_cast<Properties>(GetProcAddress(module, "DocumentPropertiesA"));
        auto* capabilities = reinterpret_cast<Capabilities>(GetProcAddress(module, "DeviceCapabilitiesA"));
        if (!data || !properties || !capabilities)
            return false;
        // The pointers change together and only once all three entries are found, so a failed load
        // leaves the spooler's calls in place and never a mixture.
        getData = data, documentProperties = properties, deviceCapabilities = capabilities;
        return true;
    }

    HMODULE module { nullptr };
    GetData getData { &GetPrinterDataA };
    Properties documentProperties { &DocumentPropertiesA };
    Capabilities deviceCapabilities { &DeviceCapabilitiesA };
};

namespace {

// A driver that claims more paper types than this is not believed.
constexpr uint32_t kMostMediaTypes = 1024;

// Values are copied bytewise because the driver chooses the block's offset, which need not be
// aligned for T.
template <typename T> void Put(BYTE* block, size_t at, T value) { std::memcpy(block + at, &value, sizeof value); }
template <typename T> T Take(const BYTE* block, size_t at)
{
    T value;
    std::memcpy(&value, block + at, sizeof value);
    return value;
}

} // namespace

PrivateDevmodePrinter::PrivateDevmodePrinter(std::string driverLibrary) : m_driverLibrary(std::move(driverLibrary)) { }

// Defined here because Driver is complete only in this file, and destroying m_driver needs the
// complete type.
PrivateDevmodePrinter::~PrivateDevmodePrinter() = default;

// Answers 0 for every failure, which callers treat as having no block.
int PrivateDevmodePrinter::ReadCommandBlockOffset(const Driver& driver, const std::string& printerName)
{
    HANDLE printer = nullptr;
    if (!OpenPrinterA(printerName.c_str(), &printer, nullptr))
        return 0;
    DWORD type = 0, value = 0, needed = 0;
    const DWORD result
        = driver.getData(printer, "CmdBufOffset", &type, reinterpret_cast<LPBYTE>(&value), sizeof value, &needed);
    ClosePrinter(printer);
    // The value must be exactly four bytes long and lie in 1 to 0xFFFF; dmDriverExtra is a WORD,
    // so a larger offset could not fall within the driver's bytes.
    return result == ERROR_SUCCESS && needed == sizeof value && value > 0 && value < 0x10000 ? int(value) : 0;
}

int PrivateDevmodePrinter::DetectKind(
    const std::string& printerName, const std::string& driverName, const std::string& driverLibrary)
{
    Driver driver;
    // A given library that does not load makes the printer generic; the spooler is not asked in
    // its place.
    if (!driverLibrary.empty() && !driver.Load(driverLibrary))
        return PrinterKindGeneric;
    if (ReadCommandBlockOffset(driver, printerName) <= 0)
        return PrinterKindGeneric;
    std::string maker = driverName.substr(0, 4);
    // The comparison ignores case, so "Velk X" matches, and a name shorter than four characters
    // cannot. The unsigned char parameter keeps toupper defined for bytes above 127.
    std::transform(maker.begin(), maker.end(), maker.begin(), [](unsigned char c) { return char(std::toupper(c)); });
    return maker == "VELK" ? PrinterKindVelk : PrinterKindPrivateDevmode;
}

bool PrivateDevmodePrinter::Open()
{
    m_driver = std::make_unique<Driver>();
    // With no library named, the new Driver keeps the spooler's functions and opening succeeds at
    // once.
    return m_driverLibrary.empty() || m_driver->Load(m_driverLibrary);
}

LONG PrivateDevmodePrinter::DriverDocumentProperties(
    HWND owner, HANDLE printer, DEVMODEA* output, const DEVMODEA* input, DWORD mode)
{
    // Before Open there is no Driver, so the base class's route is used.
    if (!m_driver)
        return PrinterInfo::DriverDocumentProperties(owner, printer, output, input, mode);
    return m_driver->documentProperties(owner, printer, m_name.c_str(), output, input, mode);
}

int PrivateDevmodePrinter::DriverCapabilities(WORD capability, LPSTR output, const DEVMODEA* devMode)
{
    if (!m_driver)
        return PrinterInfo::DriverCapabilities(capability, output, devMode);
    return m_driver->deviceCapabilities(m_name.c_str(), m_portName.c_str(), capability, output, devMode);
}

int PrivateDevmodePrinter::LoadDevMode()
{
    // Reset first, so a reload that fails below leaves Run disabled instead of using an old
    // offset. The device mode loaded by the base class stays usable even when this answers 0.
    m_block = 0;
    if (!PrinterInfo::LoadDevMode() || !m_driver)
        return 0;
    const DEVMODEA* dm = GetDevMode();
    if (!dm)
        return 0;
    // The block must lie inside the driver's own bytes of the device mode it gave.
    const size_t offset = size_t(ReadCommandBlockOffset(*m_driver, m_name));
    // The driver's part is limited both by its declared length and by the bytes really held. With
    // 1000 bytes, dmSize 156 and dmDriverExtra 900, it is min(900, 844) = 844. The inner min keeps
    // the unsigned subtraction from wrapping when dmSize exceeds the buffer.
    const size_t extra = std::min<size_t>(dm->dmDriverExtra, m_devMode.size() - std::min<size_t>(m_devMode.size(), dm->dmSize));
    if (offset == 0 || offset + kBlockHeader > extra)
        return 0;
    const uint32_t signature = Take<DeviceModeMediaCommand>(m_devMode.data() + dm->dmSize + offset, 0).signature;
    if (signature < kSignatureFirst || signature > kSignatureLast)
        return 0;
    // Kept as an offset from the start of the device mode, not as a pointer, so it survives a
    // reallocation of m_devMode.
    m_block = dm->dmSize + offset;
    return 1;
}

// `value` is both sent and received; null sends 0. The outputs are filled from the block even when
// the driver reports failure, so callers must check the answer before using them.
bool PrivateDevmodePrinter::Run(
    uint8_t command, uint32_t item, uint16_t index, uint32_t* value, uint8_t* status, std::string* name)
{
    // Checked again on each call, because m_devMode may have changed size since the offset was
    // found.
    if (m_block == 0 || m_block + kBlockHeader > m_devMode.size())
        return false;
    HANDLE printer = OpenHandle();
    if (!printer)
        return false;
    DeviceModeMediaCommand head = Take<DeviceModeMediaCommand>(m_devMode.data() + m_block, 0);
    head.command = command;
    head.status = 0;
    head.index = index;
    head.item = item;
    head.value = value ? *value : 0;
    Put(m_devMode.data() + m_block, 0, head);
    // The driver reads from this copy while writing its reply into m_devMode, so input and output
    // never overlap. The command must be in the block before the copy is made.
    std::vector<BYTE> input = m_devMode;
    const LONG result = DriverDocumentProperties(
        nullptr, printer, GetDevMode(), reinterpret_cast<DEVMODEA*>(input.data()), DM_IN_BUFFER | DM_OUT_BUFFER);
    BYTE* block = m_devMode.data() + m_block;
    head = Take<DeviceModeMediaCommand>(block, 0);
    if (status)
        *status = head.status;
    if (value)
        *value = head.value;
    if (name) {
        // The name runs to its terminator, within the device mode.
        const size_t room = std::min(kNameBytes, m_devMode.size() - m_block - kBlockHeader) / 2;
        std::u16string text;
        for (size_t i = 0; i < room; ++i) {
            const char16_t c = Take<char16_t>(block, kBlockHeader + 2 * i);
            if (!c)
                break;
            text.push_back(c);
        }
        name->clear();
        if (!text.empty()) {
            // The first conversion only measures and the second writes. The length is passed
            // explicitly, so no terminator is counted: a name of one "é" gives 2 bytes.
            const int bytes = WideCharToMultiByte(CP_UTF8, 0, text.c_str(), int(text.size()), nullptr, 0, nullptr, nullptr);
            name->resize(size_t(std::max(bytes, 0)));
            if (bytes > 0)
                WideCharToMultiByte(CP_UTF8, 0, text.c_str(), int(text.size()), name->data(), bytes, nullptr, nullptr);
        }
    }
    // The command is cleared after the reply is read, so later exchanges of this device mode do
    // not carry it to the driver again.
    head.command = kIdle;
    Put(block, 0, head);
    ClosePrinter(printer);
    return result > 0;
}

int PrivateDevmodePrinter::SetPrivateValue(int value)
{
    uint32_t v = uint32_t(value);
    return Run(kSetValue, kItemPrivateValue, 0, &v, nullptr, nullptr) ? 1 : 0;
}

int PrivateDevmodePrinter::GetPrivateValue()
{
    uint32_t v = 0;
    // -1 means the command failed; a stored value of 0xFFFFFFFF would look the same.
    return Run(kGetValue, kItemPrivateValue, 0, &v, nullptr, nullptr) ? int(v) : -1;
}

// Index 0 asks for the number of types, and indexes from 1 ask for one each. If the count is 3 and
// index 2 answers a nonzero status, the list ends up with two entries. The answer is 1 even when
// the list stays empty.
int PrivateDevmodePrinter::EnumerateMediaTypes()
{
    m_media.clear();
    uint32_t count = 0;
    if (!Run(kEnumerate, kItemMediaTypes, 0, &count, nullptr, nullptr))
        return 1;
    // The limit also keeps `i` within the 16 bits of the command's index.
    count = std::min(count, kMostMediaTypes);
    for (uint32_t i = 1; i <= count; ++i) {
        uint32_t code = 0;
        uint8_t status = 1;
        std::string name;
        if (Run(kEnumerate, kItemMediaTypes, uint16_t(i), &code, &status, &name) && status == 0)
            m_media.push_back({ int(code), name });
    }
    return 1;
}

int PrivateDevmodePrinter::PrepareMediaList()
{
    // A filled list is reused; an empty one is asked for again on the next call.
    return m_media.empty() ? EnumerateMediaTypes() : 1;
}

int PrivateDevmodePrinter::ShowPropertiesDialog(HWND owner)
{
    const int result = PrinterInfo::ShowPropertiesDialog(owner);
    if (result == 1)
        m_confirmed = true;
    return result;
}

// The records are measured once and then reused. Measuring selects each paper in turn, so the
// current paper is saved before the loop and restored after it.
int PrivateDevmodePrinter::BuildPaperRecords()
{
    if (!m_records.empty() || !GetDevMode())
        return int(m_records.size());
    const int count = GetPaperCodes(nullptr);
    if (count <= 0 || GetPaperNames(nullptr) != count)
        return 0;
    std::vector<WORD> codes(size_t(count), 0);
    std::vector<char> names(size_t(count) * 64 + 1, 0);
    GetPaperCodes(codes.data());
    GetPaperNames(names.data());
    const int current = GetPaperSize();
    for (int i = 0; i < count; ++i) {
        PaperRecord record;
        record.code = codes[size_t(i)];
        // A name that fills all 64 bytes has no terminator, so its length is bounded by the field.
        record.name = std::string(names.data() + 64 * i, strnlen(names.data() + 64 * i, 64));
        // The paper is selected before the device context is made, because the context takes its
        // sheet and margins from the device mode. If none can be made, the record keeps its
        // default measures and is still listed among the records.
        SetPaperSize(record.code);
        if (HDC dc = CreateDC("WINSPOOL", m_name.c_str(), nullptr, GetDevMode(), 1, 0)) {
            record.offsetX = GetDeviceCaps(dc, PHYSICALOFFSETX);
            record.offsetY = GetDeviceCaps(dc, PHYSICALOFFSETY);
            record.width = GetDeviceCaps(dc, PHYSICALWIDTH);
            record.height = GetDeviceCaps(dc, PHYSICALHEIGHT);
            DeleteDC(dc);
        }
        m_records.push_back(record);
    }
    SetPaperSize(current);
    // A paper with borders and one without, of equal size, are each other's twin.
    for (PaperRecord& record : m_records) {
        if (!record.Bordered() && !record.Borderless())
            continue;
        for (const PaperRecord& other : m_records)
            if (other.width == record.width && other.height == record.height
                && (record.Bordered() ? other.Borderless() : other.Bordered())) {
                // The first match in list order wins. If papers 20 (bordered) and 21 (borderless)
                // share a size, 20 gets twin 21 and 21 gets twin 20.
                record.twin = other.code;
                break;
            }
    }
    return int(m_records.size());
}

// The pointer leads into m_records and holds only while that vector is unchanged.
const PrivateDevmodePrinter::PaperRecord* PrivateDevmodePrinter::RecordOf(int code) const
{
    for (const PaperRecord& record : m_records)
        if (record.code == code)
            return &record;
    return nullptr;
}

void PrivateDevmodePrinter::ListRecord(const PaperRecord& record)
{
    m_papers.push_back({ record.code, record.name });
}

void PrivateDevmodePrinter::ListRecords(bool borderless)
{
    // A record that is neither bordered nor borderless appears in neither list.
    for (const PaperRecord& record : m_records)
        if (borderless ? record.Borderless() : record.Bordered())
            ListRecord(record);
}

int PrivateDevmodePrinter::BuildPaperList()
{
    if (m_records.empty())
        BuildPaperRecords();
    m_papers.clear();
    const int current = GetPaperSize();
    for (const PaperRecord& record : m_records)
        if (record.Bordered() || (m_confirmed && record.code == current))
            ListRecord(record);
    m_confirmed = false;
    return int(m_papers.size());
}

int PrivateDevmodePrinter::QueryMediaType(int* out)
{
    const DEVMODEA* dm = GetDevMode();
    if (out)
        *out = dm ? int(dm->dmMediaType) : 0;
    return 1;
}

int PrivateDevmodePrinter::MapPaperSizeCode(int templateCode)
{
    switch (templateCode) {
    case kPaperL: return 282;
    case kPaper2L: return 318;
    default: return PrinterInfo::MapPaperSizeCode(templateCode);
    }
}

int PrivateDevmodePrinter::MapPaperTypeCode(int templateType)
{
    // Mapping also sends the private value to the driver, so it is more than a lookup: a transfer
    // template sets 1 and maps to 0, and any other type sets 0.
    SetPrivateValue(templateType == kTypeTransfer ? 1 : 0);
    return templateType == kTypePhoto || templateType == kTypeProPhoto ? 1011 : 0;
}

int PrinterVelk::ShowPropertiesDialog(HWND owner)
{
    const int result = PrivateDevmodePrinter::ShowPropertiesDialog(owner);
    if (result == 1) {
        // The records must exist before the lookup. A paper without a record counts as bordered.
        BuildPaperRecords();
        const PaperRecord* record = RecordOf(GetPaperSize());
        m_borderless = record && record->Borderless() ? 1 : 0;
    }
    return result;
}

// Borderless printing depends on the paper type. For the listed types the stored choice is dropped
// and the list rebuilt with bordered papers; for others the choice is reported unchanged.
int PrinterVelk::GetBorderless(int* on)
{
    switch (GetMediaType()) {
    case 1:
    case 2:
    case 1005:
    case 1007:
    case 1030:
    case 1039:
    case 1041:
        if (on)
            *on = 0;
        m_borderless = 0;
        BuildPaperList();
        return 0;
    default:
        if (on)
            *on = m_borderless;
        return 1;
    }
}

void PrinterVelk::SetBorderless(int on)
{
    m_borderless = on ? 1 : 0;
    // Rebuilding first also makes sure that the records exist for the lookup below.
    BuildPaperList();
    // The chosen paper moves to its twin only when it lies the other way:
    // asking twice for borderless printing keeps the borderless paper.
    const PaperRecord* record = RecordOf(GetPaperSize());
    // With bordered 20 and borderless 21 as twins, switching on moves 20 to 21, and a second call
    // finds 21 already borderless and leaves it. A twin of 0 means there is no counterpart, so the
    // paper stays.
    if (record && record->twin && record->Borderless() != (m_borderless != 0))
        SetPaperSize(record->twin);
}

int PrinterVelk::IsExifPrintSupported()
{
    // The answer follows the current paper type, so it must be asked again after the type changes.
    switch (GetMediaType()) {
    case 1005:
    case 1007:
    case 1011:
    case 1012:
    case 1013:
    case 1044:
    case 1056:
    case 1057: return 1;
    default: return 0;
    }
}

int PrinterVelk::BuildPaperList()
{
    if (m_records.empty())
        BuildPaperRecords();
    m_papers.clear();
    // Only one side is listed, so the current paper may be absent from it until SetBorderless
    // moves it to its twin.
    ListRecords(m_borderless != 0);
    m_confirmed = false;
    return int(m_papers.size());
}

int PrinterVelk::MapPaperTypeCode(int templateType)
{
    SetPrivateValue(templateType == kTypeTransfer ? 1 : 0);
    // The codes returned here decide what the other switches allow: 1, 2 and 1005 rule out
    // borderless printing, while 1005, 1011, 1013, 1044 and 1056 support Exif printing. A transfer
    // template falls to the default, 0, and is told apart by the private value alone.
    switch (templateType) {
    case kTypeOthers:
    case kTypeStandard: return 1;
    case kTypeInkjet: return 1005;
    case kTypeGlossy:
    case kTypeMat: return 1013;
    case kTypePhoto:
    case kTypeProPhoto: return 1011;
    case kTypeGlossyFilm: return 1044;
    case kTypeTransparency: return 2;
    case kTypeInkjetPostcard: return 1056;
    default: return 0;
    }
}

} // namespace lum::print
