/*
 * Reads and changes printer settings through functions of an extension library that the driver
 * names in answer to an escape. Open loads the device mode first, because it serves both to create
 * the DC for that escape and as the last argument of every library call. It then resolves the
 * functions and reads the printer type, whose family selects the paper tables. Quality lists
 * belong to the current paper type, so a quality index holds only for the media it was read with.
 */
#include "print/PrinterDme.h"

#include "print/LabelTemplate.h"

#include "kernel_system.h"

#include <cstring>
#include <vector>

namespace lum::print {
namespace {

// In the order of the Entry enum, whose values index both this table and m_entries:
// "vDMEQualityGet" stands at 20, as kQualityGet does. A change to one list must be made in the
// other.
constexpr const char* kEntryNames[] = {
    "vDMEPrinterType", "vDMEPaperTypeCount", "vDMEPaperTypeGet", "vDMEPaperTypeSet", "vDMEPaperTypeList",
    "vDMEPaperTypeNameList", "vDMEBorderlessPType", "vDMEBorderlessPSize", "vDMEBorderlessPTypeAndPSize",
    "vDMEBorderlessPaperTypeCount", "vDMEBorderlessPaperTypeList", "vDMEBorderlessPaperSizeCount",
    "vDMEBorderlessPaperSizeList", "vDMEBorderlessGet", "vDMEBorderlessSet", "vDMEExifPrint", "vDMEExifPrintGet",
    "vDMEExifPrintSet", "vDMEQualityCount", "vDMEQualityList", "vDMEQualityGet", "vDMEQualitySet",
    "vDMEPaperSizeIDGet", "vDMEPaperSizeGet", "vDMEPaperSizeSet",
};

constexpr int kNameBytes = 64;

using Entry0 = uint16_t (*)(DEVMODEA*);
using Entry1 = uint16_t (*)(intptr_t, DEVMODEA*);
using Entry2 = uint16_t (*)(intptr_t, intptr_t, DEVMODEA*);

} // namespace

DmePrinter::~DmePrinter() { Unload(); }

void DmePrinter::Unload()
{
    if (m_module)
        FreeLibrary(m_module);
    m_module = nullptr;
    // The addresses are invalid once the library is freed; with null entries Call answers -1
    // instead of jumping to them.
    std::memset(m_entries, 0, sizeof m_entries);
}

bool DmePrinter::ResolveEntryPoints(const std::string& library)
{
    Unload();
    m_module = LoadLibrary(library.c_str());
    if (!m_module)
        return false;
    for (int i = 0; i < kEntryCount; ++i) {
        m_entries[i] = reinterpret_cast<void*>(GetProcAddress(m_module, kEntryNames[i]));
        if (!m_entries[i]) {
            // All or nothing: one absent name drops the whole library, so Open fails and no partly
            // filled table remains.
            Unload();
            return false;
        }
    }
    return true;
}

int DmePrinter::Call(Entry entry)
{
    // Entries answer 0 to 65535, so -1 cannot be confused with an answer and fails each comparison
    // with an expected value.
    return m_entries[entry] ? reinterpret_cast<Entry0>(m_entries[entry])(GetDevMode()) : -1;
}

int DmePrinter::Call(Entry entry, intptr_t first)
{
    return m_entries[entry] ? reinterpret_cast<Entry1>(m_entries[entry])(first, GetDevMode()) : -1;
}

int DmePrinter::Call(Entry entry, intptr_t first, intptr_t second)
{
    return m_entries[entry] ? reinterpret_cast<Entry2>(m_entries[entry])(first, second, GetDevMode()) : -1;
}

std::string DmePrinter::LibraryFromDriver()
{
    HDC dc = PrinterInfo::CreateDC("WINSPOOL", m_name.c_str(), nullptr, GetDevMode(), 1, 0);
    if (!dc)
        return std::string();
    const char input[128] = {};
    char output[MAX_PATH + 1] = {};
    // The escape answers 0 when it is not supported and a negative value on error; both give an
    // empty path, on which Open fails.
    const int answer = ExtEscape(dc, kEscapeLibraryPath, sizeof input, input, MAX_PATH, output);
    PrinterInfo::DeleteDC(dc);
    return answer > 0 ? std::string(output, strnlen(output, MAX_PATH)) : std::string();
}

bool DmePrinter::Open()
{
    LoadDevMode();
    const std::string library = m_libraryPath.empty() ? LibraryFromDriver() : m_libraryPath;
    if (library.empty() || !ResolveEntryPoints(library))
        return false;
    m_printerType = Call(kPrinterType);
    return true;
}

int DmePrinter::PrepareMediaList()
{
    return m_media.empty() ? ReloadMediaList() : 1;
}

int DmePrinter::ReloadMediaList()
{
    m_media.clear();
    const int count = Call(kPaperTypeCount);
    // Covers the -1 of an unloaded library too; the list then stays empty, and the result is still
    // 1.
    if (count <= 0 || count > 1024)
        return 1;
    // Zeroed, so names the library does not fill in read as empty strings.
    std::vector<uint16_t> codes(size_t(count), 0);
    std::vector<char> names(size_t(count) * kNameBytes, 0);
    // The buffer's address travels as an integer, since Entry1 takes plain codes and pointers in
    // the same intptr_t argument.
    Call(kPaperTypeList, reinterpret_cast<intptr_t>(codes.data()));
    Call(kPaperTypeNameList, reinterpret_cast<intptr_t>(names.data()));
    for (size_t i = 0; i < codes.size(); ++i) {
        const char* name = names.data() + i * kNameBytes;
        m_media.push_back({ codes[i], std::string(name, strnlen(name, kNameBytes)) });
    }
    return 1;
}

int DmePrinter::GetBorderless(int* on)
{
    // Each question has its own value for yes: 4 here, 2 for the type and size pair below, 6 for
    // Exif support and 8 for Exif being on.
    if (on)
        *on = Call(kBorderlessGet) == 4 ? 1 : 0;
    return Call(kBorderlessPTypeAndPSize, Call(kPaperTypeGet), Call(kPaperSizeGet)) == 2 ? 1 : 0;
}

void DmePrinter::SetBorderless(int on)
{
    Call(kBorderlessSet, on ? 1 : 0);
}

int DmePrinter::IsExifPrintSupported()
{
    return Call(kExifPrint) == 6 ? 1 : 0;
}

void DmePrinter::SetExifPrint(int on)
{
    m_exifPrint = on;
    Call(kExifPrintSet, on ? 1 : 0);
}

int DmePrinter::IsExifPrintOn()
{
    const int on = Call(kExifPrintGet) == 8 ? 1 : 0;
    // For kFamilyOne the library's answer wins over m_exifPrint: on a difference SetExifPrint
    // stores it and writes it back to the library.
    if (GetPrinterFamily() == kFamilyOne && (m_exifPrint != 0) != (on != 0))
        SetExifPrint(on);
    return on;
}

int DmePrinter::IsQualitySupported()
{
    return GetQualityCount() > 0 ? 1 : 0;
}

int DmePrinter::GetQualityCount()
{
    const int count = Call(kQualityCount, Call(kPaperTypeGet));
    // Failure, zero and counts above 64 all become 0, so GetQuality and SetQuality stop before
    // they size a list.
    return count > 0 && count <= 64 ? count : 0;
}

int DmePrinter::GetQuality()
{
    const int count = GetQualityCount();
    if (count <= 0)
        return 0;
    std::vector<uint16_t> list(size_t(count), 0);
    if (Call(kQualityList, Call(kPaperTypeGet), reinterpret_cast<intptr_t>(list.data())) != 0)
        return 0;
    const int current = Call(kQualityGet);
    // With the list 4, 2, 1 and a current value of 2, the index is 2.
    for (int i = 0; i < count; ++i)
        if (list[size_t(i)] == current)
            return i + 1;
    // A current value that is not in the list counts as the last index.
    return count;
}

int DmePrinter::SetQuality(int index)
{
    const int count = GetQualityCount();
    if (index < 1 || index > count)
        return 0;
    std::vector<uint16_t> list(size_t(count), 0);
    if (Call(kQualityList, Call(kPaperTypeGet), reinterpret_cast<intptr_t>(list.data())) != 0)
        return 0;
    // Indexes start at 1 and the list at 0; the library's 0 for success becomes 1 here.
    return Call(kQualitySet, list[size_t(index - 1)]) == 0 ? 1 : 0;
}

int DmePrinter::QueryPaperSize(int* out)
{
    if (out)
        *out = Call(kPaperSizeGet);
    return 1;
}

int DmePrinter::StorePaperSize(int code)
{
    return Call(kPaperSizeSet, code) == 0 ? 1 : 0;
}

int DmePrinter::SetPaperSize(int code)
{
    return StorePaperSize(code);
}

int DmePrinter::QueryMediaType(int* out)
{
    if (out)
        *out = Call(kPaperTypeGet);
    return 1;
}

int DmePrinter::GetMediaType()
{
    return Call(kPaperTypeGet);
}

int DmePrinter::SetMediaType(int code)
{
    return Call(kPaperTypeSet, code) == 0 ? 1 : 0;
}

int DmePrinter::MapPaperSizeCode(int templateCode)
{
    // The family is the type's high byte: 0x0234 gives 0x200, kFamilyTwo. Before Open the type is
    // 0, which leads to the base class's table.
    switch (GetPrinterFamily()) {
    case kFamilyOne: {
        // Any template code other than the two named here asks for identifier 126.
        const int id = templateCode == kPaperVelk1Small ? 127 : templateCode == kPaperVelk1Postcard ? 125 : 126;
        return Call(kPaperSizeIdGet, id);
    }
    case kFamilyTwo:
        switch (templateCode) {
        case kPaperLetter: return 1;
        case kPaperLegal: return 5;
        case kPaperA3: return 8;
        case kPaperA5: return 11;
        case kPaperA6: return 70;
        case kPaperB4: return 12;
        case kPaperB5: return 13;
        case kPaperB6: return 88;
        case kPaperJapanesePostcard: return 43;
        // Unlike the fixed codes above, the codes of these two sizes are asked of the library, so
        // they need it loaded.
        case kPaperL: return Call(kPaperSizeIdGet, 300);
        case kPaper2L: return Call(kPaperSizeIdGet, 301);
        default: return 9;
        }
    default: return PrinterInfo::MapPaperSizeCode(templateCode);
    }
}

int DmePrinter::MapPaperTypeCode(int templateType)
{
    switch (GetPrinterFamily()) {
    case kFamilyOne:
        // Types not named give 1 in both families, kTypePhoto among them.
        return templateType == kTypeGlossy ? 3 : templateType == kTypeTransparency ? 2 : 1;
    case kFamilyTwo:
        switch (templateType) {
        case kTypeInkjet:
        case kTypeTransparency: return 2;
        case kTypeGlossy:
        case kTypeMat: return 5;
        case kTypeInkjetPostcard: return 8;
        default: return 1;
        }
    default: return PrinterInfo::MapPaperTypeCode(templateType);
    }
}

} // namespace lum::print
