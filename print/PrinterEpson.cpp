/*
 * Drives a printer whose settings sit in a library loaded at run time rather than in the Windows
 * device mode. EpsetLibrary resolves the library's functions into a table, and PrinterEpson talks
 * to them through one session handle that Open creates. Settings travel two ways: RefreshDevMode
 * copies the library's state into the base class's device mode block, while CommitDevMode closes
 * the session and opens it again on that block. Setters here therefore write an item first and
 * refresh afterwards. CreateDC and DeleteDC form a pair, the second putting back what the first
 * changed for the job.
 */
#include "print/PrinterEpson.h"

#include "print/LabelTemplate.h"

#include "kernel_system.h"
#include "winspool.h"

#include <algorithm>
#include <cstring>

namespace lum::print {
namespace {

// The values index both kEpsonEntryNames and m_entries, so the order here and the order of the
// names must stay the same. kOpen is 0 and kClose is 10, the last of the 11 slots.
enum Entry {
    kOpen, kGetDriverInfo, kGetCommandLevel, kGetRange, kGetData, kSetData, kCreateDC, kResetDC, kDeleteDC, kGetDevMode,
    kClose,
};
// The length 11 is repeated in the constructor's loop and in the size of m_entries; a new entry
// has to change all three together with the enum.
const char* const kEpsonEntryNames[11] = { "EPDM_Open", "EPDM_GetDriverInfo", "EPDM_GetCommandLevel", "EPDM_GetRange",
    "EPDM_GetData", "EPDM_SetData", "EPDM_CreateDC", "EPDM_ResetDC", "EPDM_DeleteDC", "EPDM_GetDevMode", "EPDM_Close" };

using OpenFn = int (*)(const char*, const char*, int, DEVMODEA*, intptr_t*);
using HandleRecordFn = int (*)(intptr_t, void*);
using ItemFn = int (*)(intptr_t, int, void*);
using SetItemFn = int (*)(intptr_t, int, const void*);
using CreateDCFn = HDC (*)(intptr_t);
using HandleDCFn = int (*)(intptr_t, HDC);
using DevModeFn = int (*)(intptr_t, DEVMODEA*);
using CloseFn = int (*)(intptr_t);

} // namespace

// An empty folder or a failed load leaves m_module and all slots null. The object can still be
// called: each wrapper tests its slot and answers a fixed value when it is null.
EpsetLibrary::EpsetLibrary(const std::string& printerName, const std::string& folder)
    : m_printerName(printerName)
{
    if (folder.empty())
        return;
    // The flag makes Windows look for the DLL's own dependencies starting from the DLL's folder
    // instead of the program's.
    m_module = LoadLibraryEx((folder + "/EPSET32.dll").c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
    if (!m_module)
        return;
    // GetProcAddress gives null for a name the library does not export, so one absent function
    // disables its own wrapper and leaves the others working.
    for (int i = 0; i < 11; ++i)
        m_entries[i] = reinterpret_cast<void*>(GetProcAddress(m_module, kEpsonEntryNames[i]));
}

EpsetLibrary::~EpsetLibrary()
{
    if (m_module)
        FreeLibrary(m_module);
}

// Cuts the driver's path at its last slash: "/a/b/driver.dll" gives "/a/b". A printer that cannot
// be opened gives an empty path, hence an empty folder, hence no library.
std::string EpsetLibrary::DriverFolder(const std::string& printerName)
{
    const std::string path = PrinterInfo::DriverRecordFile(printerName, false);
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

// kMissingEntry is -7 and Succeeded accepts only 0, so an absent entry looks to callers like any
// other failed call.
int EpsetLibrary::Open(const char* printer, const char* port, int mode, DEVMODEA* devMode, intptr_t* handle)
{
    auto fn = reinterpret_cast<OpenFn>(m_entries[kOpen]);
    return fn ? fn(printer, port, mode, devMode, handle) : kMissingEntry;
}

int EpsetLibrary::GetDriverInfo(intptr_t handle, void* record)
{
    auto fn = reinterpret_cast<HandleRecordFn>(m_entries[kGetDriverInfo]);
    return fn ? fn(handle, record) : 0;
}

int EpsetLibrary::GetRange(intptr_t handle, int item, EpsonRange* range)
{
    auto fn = reinterpret_cast<ItemFn>(m_entries[kGetRange]);
    return fn ? fn(handle, item, range) : kMissingEntry;
}

int EpsetLibrary::GetData(intptr_t handle, int item, void* value)
{
    auto fn = reinterpret_cast<ItemFn>(m_entries[kGetData]);
    return fn ? fn(handle, item, value) : kMissingEntry;
}

int EpsetLibrary::SetData(intptr_t handle, int item, const void* value)
{
    auto fn = reinterpret_cast<SetItemFn>(m_entries[kSetData]);
    return fn ? fn(handle, item, value) : kMissingEntry;
}

HDC EpsetLibrary::CreateDC(intptr_t handle)
{
    auto fn = reinterpret_cast<CreateDCFn>(m_entries[kCreateDC]);
    return fn ? fn(handle) : nullptr;
}

int EpsetLibrary::ResetDC(intptr_t handle, HDC dc)
{
    auto fn = reinterpret_cast<HandleDCFn>(m_entries[kResetDC]);
    return fn ? fn(handle, dc) : 0;
}

int EpsetLibrary::DeleteDC(intptr_t handle, HDC dc)
{
    auto fn = reinterpret_cast<HandleDCFn>(m_entries[kDeleteDC]);
    return fn ? fn(handle, dc) : 0;
}

// A null buffer asks for the size needed, which is how LoadDevMode starts. An absent entry answers
// 0, which LoadDevMode rejects as too small for a DEVMODEA.
int EpsetLibrary::GetDevMode(intptr_t handle, DEVMODEA* buffer)
{
    auto fn = reinterpret_cast<DevModeFn>(m_entries[kGetDevMode]);
    return fn ? fn(handle, buffer) : 0;
}

int EpsetLibrary::Close(intptr_t handle)
{
    auto fn = reinterpret_cast<CloseFn>(m_entries[kClose]);
    return fn ? fn(handle) : 0;
}

// The session has to be closed while the library is still loaded. That holds here because
// m_library is destroyed only after this body has run. A handle of 0 means that no session is
// open.
PrinterEpson::~PrinterEpson()
{
    if (m_library && m_handle)
        m_library->Close(m_handle);
}

// An explicitly given folder takes precedence over the driver's own. The session starts with mode
// 0 and no device mode, unlike the reopening in CommitDevMode. m_library is set even if the call
// fails, so only the return value tells whether a session exists.
bool PrinterEpson::Open()
{
    const std::string folder = m_libraryFolder.empty() ? EpsetLibrary::DriverFolder(m_name) : m_libraryFolder;
    m_library = std::make_unique<EpsetLibrary>(m_name, folder);
    return EpsetLibrary::Succeeded(m_library->Open(m_name.c_str(), m_portName.c_str(), 0, nullptr, &m_handle));
}

std::vector<uint16_t> PrinterEpson::ReadRange(int item)
{
    std::vector<uint16_t> values;
    if (!m_library)
        return values;
    // The buffer is still null in this first call, so the library reports only count and element
    // size. Other element sizes are refused because the values are stored as uint16_t.
    EpsonRange range;
    if (!EpsetLibrary::Succeeded(m_library->GetRange(m_handle, item, &range)) || range.count == 0
        || range.elementSize != sizeof(uint16_t))
        return values;
    // Room for the whole range must exist before the pointer is handed over: a count of 5 means 10
    // bytes.
    values.resize(range.count);
    range.buffer = values.data();
    // On failure the vector is emptied, since its zero-filled elements would otherwise pass for
    // codes offered by the driver.
    if (!EpsetLibrary::Succeeded(m_library->GetRange(m_handle, item, &range)))
        values.clear();
    return values;
}

// True also proves that m_library exists, which is why callers use it without another test after a
// successful read.
bool PrinterEpson::ReadSettings(EpsonPrintSettings* settings)
{
    return m_library && EpsetLibrary::Succeeded(m_library->GetData(m_handle, EpsetLibrary::kPrintSettings, settings));
}

// Overwrites the block with the library's state, so edits made only in the block are lost unless
// CommitDevMode ran first. Before LoadDevMode has created a block there is nothing to fill and the
// call does nothing.
void PrinterEpson::RefreshDevMode()
{
    if (m_library && GetDevMode())
        m_library->GetDevMode(m_handle, GetDevMode());
}

void PrinterEpson::BuildMediaList()
{
    m_media.clear();
    // Without a library ReadRange returns nothing, so the loop body can use m_library unchecked.
    for (uint16_t code : ReadRange(EpsetLibrary::kMediaType)) {
        char name[256] = {};
        // The request's default bufferSize of 256 has to match the size of the name array. Codes
        // whose name cannot be read or is empty are left out of the list.
        EpsonMediaName request;
        request.media = code;
        request.buffer = name;
        if (!EpsetLibrary::Succeeded(m_library->GetData(m_handle, EpsetLibrary::kMediaName, &request)) || !name[0])
            continue;
        // strnlen stops at 256 in case the library fills the array without a terminator.
        m_media.push_back({ code, std::string(name, strnlen(name, sizeof name)) });
    }
}

// An empty list is not remembered as a result: if the driver offered nothing, the next call asks
// again.
int PrinterEpson::PrepareMediaList()
{
    if (m_media.empty())
        BuildMediaList();
    return 1;
}

int PrinterEpson::ReloadMediaList()
{
    BuildMediaList();
    return 1;
}

// The copy count is sent in any case, the media only if the settings record is in mode 1 and a
// media list has been built. The answer is 1 whichever of these applied.
int PrinterEpson::SetCopiesAndMedia(int copies, int media)
{
    if (!m_library)
        return PrinterInfo::SetCopiesAndMedia(copies, media);
    const uint16_t count = uint16_t(copies);
    m_library->SetData(m_handle, EpsetLibrary::kCopies, &count);
    EpsonPrintSettings settings;
    if (!ReadSettings(&settings) || settings.mode != 1)
        return 1;
    if (!m_media.empty()) {
        settings.media = uint16_t(media);
        m_library->SetData(m_handle, EpsetLibrary::kPrintSettings, &settings);
    }
    RefreshDevMode();
    return 1;
}

// Asks for the size, then for the content. A size below sizeof(DEVMODEA) fails before the old
// block is touched.
int PrinterEpson::LoadDevMode()
{
    if (!m_library)
        return 0;
    const int size = m_library->GetDevMode(m_handle, nullptr);
    if (size < int(sizeof(DEVMODEA)))
        return 0;
    // Replacing the content may move the block, so pointers obtained from GetDevMode before this
    // call must be fetched again.
    m_devMode.assign(size_t(size), 0);
    m_library->GetDevMode(m_handle, GetDevMode());
    return 1;
}

int PrinterEpson::CommitDevMode()
{
    if (!m_library)
        return 0;
    m_library->Close(m_handle);
    // Cleared before reopening so that the destructor does not close the old handle a second time
    // if the new session fails.
    m_handle = 0;
    return EpsetLibrary::Succeeded(m_library->Open(m_name.c_str(), m_portName.c_str(), 2, GetDevMode(), &m_handle)) ? 1 : 0;
}

// The session is reopened whatever the dialog answered, cancelling included, and the caller gets
// the dialog's result, not that of the reopening.
int PrinterEpson::ShowPropertiesDialog(HWND owner)
{
    const int result = PrinterInfo::ShowPropertiesDialog(owner);
    CommitDevMode();
    return result;
}

// The caller's device mode is ignored: the library holds the settings, so the block is filled from
// there instead.
int PrinterEpson::SetDevMode(const DEVMODEA*)
{
    RefreshDevMode();
    return 1;
}

// The driver, device and device mode arguments are not used, because the library builds the DC
// from the session. All settings for the job must therefore be written before its CreateDC is
// called.
HDC PrinterEpson::CreateDC(const char*, const char*, const char*, const DEVMODEA*, int copies, int media)
{
    if (!m_library)
        return nullptr;
    uint16_t before = 0;
    m_library->GetData(m_handle, EpsetLibrary::kBeforeDC, &before);
    const uint16_t count = uint16_t(copies);
    m_library->SetData(m_handle, EpsetLibrary::kCopies, &count);
    EpsonPrintSettings settings;
    if (!m_media.empty() && ReadSettings(&settings) && settings.mode == 1) {
        settings.media = uint16_t(media);
        m_library->SetData(m_handle, EpsetLibrary::kPrintSettings, &settings);
        RefreshDevMode();
    }
    // Taken after copies and media are written but before the EXIF mode changes, so DeleteDC
    // returns to this job's media, not to the one before it.
    ReadSettings(&m_savedSettings);
    // -1 tells DeleteDC that there is nothing to restore. It cannot clash with a real mode, since
    // a 16-bit value widened to int lies between 0 and 65535.
    m_savedExifMode = -1;
    if (IsExifPrintOn() && IsExifPrintSupported()) {
        uint16_t mode = 0;
        m_library->GetData(m_handle, EpsetLibrary::kExifPrintMode, &mode);
        m_savedExifMode = mode;
        const uint16_t on = kExifPrintOn;
        m_library->SetData(m_handle, EpsetLibrary::kExifPrintMode, &on);
    }
    HDC dc = m_library->CreateDC(m_handle);
    if (dc)
        m_library->ResetDC(m_handle, dc);
    return dc;
}

// The saved mode and settings are written back while the session is open, and only if CreateDC
// switched EXIF printing on. Setting the marker to -1 keeps a further DeleteDC from writing them
// again.
BOOL PrinterEpson::DeleteDC(HDC dc)
{
    if (!m_library)
        return ::DeleteDC(dc);
    if (m_savedExifMode >= 0) {
        const uint16_t mode = uint16_t(m_savedExifMode);
        m_library->SetData(m_handle, EpsetLibrary::kExifPrintMode, &mode);
        m_library->SetData(m_handle, EpsetLibrary::kPrintSettings, &m_savedSettings);
        m_savedExifMode = -1;
    }
    return m_library->DeleteDC(m_handle, dc) != 0;
}

// The base class clears the whole structure, so the data type has to be set after it. "RAW" tells
// the spooler to pass the job on without converting it.
int PrinterEpson::InitDocInfo(DOCINFOA* info)
{
    if (!PrinterInfo::InitDocInfo(info))
        return 0;
    info->lpszDatatype = "RAW";
    return 1;
}

// Sides are in hundredths of a millimetre and become tenths at the end: code 1 is 8900 by 12700,
// passed on as 890 by 1270, or 89 by 127 mm. Codes outside the switch change nothing and give 0.
int PrinterEpson::SetPaperByLayoutCode(int, int code)
{
    int paper = 0, shortSide = 0, longSide = 0;
    switch (code) {
    case 1: paper = 281, shortSide = 8900, longSide = 12700; break;
    case 2: paper = 284, shortSide = 12700, longSide = 17800; break;
    case 3: paper = 263, shortSide = 10000, longSide = 14800; break;
    case 6: paper = 9, shortSide = 21000, longSide = 29700; break;
    default: return 0;
    }
    DEVMODEA* dm = GetDevMode();
    if (!dm)
        return 0;
    DWORD fields = dm->dmFields;
    if (IsPaperSupported(paper)) {
        fields |= 2;
    } else {
        // A paper the driver does not list is sent as DMPAPER_USER, so its width and length have
        // to describe the sheet.
        fields |= 14;
        paper = DMPAPER_USER;
    }
    return SetPaperFields(dm, fields, 1, paper, shortSide / 10, longSide / 10);
}

// The device mode and field flags are ignored: size, code and orientation go to the library as
// items. Code 43, the Windows postcard, becomes 263, the code this class uses for it. An
// orientation other than 1 is sent as 2.
int PrinterEpson::SetPaperFields(DEVMODEA*, DWORD, int orientation, int paperSize, int width, int length)
{
    if (!m_library)
        return 0;
    EpsonPaper paper { uint16_t(width), uint16_t(length), uint16_t(paperSize == 43 ? 263 : paperSize), 0 };
    m_library->SetData(m_handle, EpsetLibrary::kPaper, &paper);
    const uint16_t turn = orientation == 1 ? 1 : 2;
    m_library->SetData(m_handle, EpsetLibrary::kOrientation, &turn);
    // The order matters: the new paper must reach the block before CommitDevMode reopens the
    // session on it, or the session would start again with the old paper.
    RefreshDevMode();
    CommitDevMode();
    return 1;
}

// The return value says whether borderless printing is offered, *on whether it is active. *on is
// zeroed first so that each early return leaves a defined value; a null pointer asks about the
// offer alone.
int PrinterEpson::GetBorderless(int* on)
{
    if (on)
        *on = 0;
    EpsonPrintSettings settings;
    if (!ReadSettings(&settings) || settings.mode != 1)
        return 0;
    std::vector<uint16_t> modes = ReadRange(EpsetLibrary::kMarginMode);
    if (std::find(modes.begin(), modes.end(), kBorderlessMode) == modes.end())
        return 0;
    uint16_t current = 0;
    if (on && EpsetLibrary::Succeeded(m_library->GetData(m_handle, EpsetLibrary::kMarginMode, &current)))
        *on = current == kBorderlessMode ? 1 : 0;
    return 1;
}

int PrinterEpson::ReservedQueryA()
{
    // The flag, not the vector, records that the modes were read, so an empty answer is not asked
    // for again. Without a library it stays false and a later call can still read them.
    if (!m_marginModesRead && m_library) {
        m_marginModes = ReadRange(EpsetLibrary::kMarginMode);
        m_marginModesRead = true;
    }
    return 0;
}

void PrinterEpson::SetBorderless(int on)
{
    if (!m_library)
        return;
    RefreshDevMode();
    const uint16_t mode = on ? kBorderlessMode : kMarginsMode;
    m_library->SetData(m_handle, EpsetLibrary::kMarginMode, &mode);
    RefreshDevMode();
}

// Two conditions must hold: the present settings allow the mode, and the driver offers it.
// exifMode starts at 0 so that a failed read does not match kExifPrintOn.
int PrinterEpson::IsExifPrintSupported()
{
    EpsonPrintSettings settings;
    uint16_t exifMode = 0;
    if (!ReadSettings(&settings))
        return 0;
    m_library->GetData(m_handle, EpsetLibrary::kExifPrintMode, &exifMode);
    if (!(exifMode == kExifPrintOn || (settings.mode == 1 && settings.fourth == 2)))
        return 0;
    // Asked directly because ReadRange returns an empty vector both for a failed call and for a
    // count of 0. Here a failure means no, while a successful answer with no values counts as
    // support.
    EpsonRange range;
    if (!EpsetLibrary::Succeeded(m_library->GetRange(m_handle, EpsetLibrary::kExifPrintMode, &range)))
        return 0;
    if (range.count == 0)
        return 1;
    std::vector<uint16_t> modes = ReadRange(EpsetLibrary::kExifPrintMode);
    return std::find(modes.begin(), modes.end(), kExifPrintOn) != modes.end() ? 1 : 0;
}

int PrinterEpson::GetQualityCount()
{
    return int(ReadRange(EpsetLibrary::kPrintSettings).size());
}

int PrinterEpson::IsQualitySupported()
{
    EpsonPrintSettings settings;
    return ReadSettings(&settings) && settings.mode == 1 && GetQualityCount() > 1 ? 1 : 0;
}

// The inverse of SetQuality. With 5 steps, index 2 is stored as step 5 - 2 + 1 = 4 and read back
// as 5 - 4 + 1 = 2.
int PrinterEpson::GetQuality()
{
    EpsonPrintSettings settings;
    if (!ReadSettings(&settings))
        return 0;
    return GetQualityCount() - settings.qualityStep + 1;
}

int PrinterEpson::SetQuality(int index)
{
    const int n = GetQualityCount();
    EpsonPrintSettings settings;
    if (!ReadSettings(&settings) || settings.mode != 1 || index < 1 || index > n)
        return 0;
    // Index 1 is the lowest of the driver's steps and n the best (step 1),
    // however many steps the driver has.
    settings.qualityStep = uint16_t(n - index + 1);
    const int ok = EpsetLibrary::Succeeded(m_library->SetData(m_handle, EpsetLibrary::kPrintSettings, &settings)) ? 1 : 0;
    // Done even if the write failed, so the block shows what the library really holds.
    RefreshDevMode();
    return ok;
}

int PrinterEpson::QueryMediaType(int* out)
{
    uint16_t media = 0;
    if (!m_library || !EpsetLibrary::Succeeded(m_library->GetData(m_handle, EpsetLibrary::kMediaType, &media)))
        return 0;
    if (out)
        *out = media;
    return 1;
}

// QueryMediaType leaves its output alone on failure, so the initial 0 is the answer then.
int PrinterEpson::GetMediaType()
{
    int media = 0;
    QueryMediaType(&media);
    return media;
}

// Reads the settings item directly because ReadSettings is not const. Outside mode 1 the media
// field does not apply, so the count is 0 even if a list was built.
int PrinterEpson::GetMediaCount() const
{
    EpsonPrintSettings settings;
    if (!m_library || !EpsetLibrary::Succeeded(m_library->GetData(m_handle, EpsetLibrary::kPrintSettings, &settings))
        || settings.mode != 1)
        return 0;
    return int(m_media.size());
}

// Reads the whole record and changes one field, which keeps quality and the rest. Outside mode 1
// nothing is written and the answer is still 1; 0 means that a read or write failed.
int PrinterEpson::SetMediaType(int code)
{
    if (!m_library)
        return 1;
    EpsonPrintSettings settings;
    if (!ReadSettings(&settings))
        return 0;
    if (settings.mode == 1) {
        settings.media = uint16_t(code);
        if (!EpsetLibrary::Succeeded(m_library->SetData(m_handle, EpsetLibrary::kPrintSettings, &settings)))
            return 0;
        RefreshDevMode();
    }
    return 1;
}

// Codes below 256 are the standard Windows paper numbers; the larger ones lie in the range Windows
// leaves to drivers. Unlisted template codes become 9, A4.
int PrinterEpson::MapPaperSizeCode(int templateCode)
{
    switch (templateCode) {
    case kPaperLetter: return 1;
    case kPaperLegal: return 5;
    case kPaperA3: return 8;
    case kPaperA5: return 11;
    case kPaperA6: return 260;
    case kPaperB3: return 259;
    case kPaperB4: return 12;
    case kPaperB5: return 13;
    case kPaperJapanesePostcard: return 263;
    case kPaperL: return 281;
    case kPaper2L: return 284;
    default: return 9;
    }
}

// More than a lookup: each candidate is tried by actually setting it, in order of preference, so
// the printer's media changes. For kTypeGlossy, if 317 is refused and 258 accepted, 258 stays set
// and is returned.
int PrinterEpson::MapPaperTypeCode(int templateType)
{
    std::vector<int> candidates;
    switch (templateType) {
    case kTypeOthers:
    case kTypeStandard: candidates = { 1 }; break;
    case kTypeInkjet: candidates = { 318, 264, 260, 257, 1 }; break;
    case kTypeInkjetPostcard: candidates = { 319, 318, 264, 260, 257, 1 }; break;
    case kTypeGlossy: candidates = { 317, 258, 273, 1 }; break;
    case kTypePhoto:
    case kTypeProPhoto: candidates = { 272, 325, 275, 1 }; break;
    case kTypeMat: candidates = { 271 }; break;
    case kTypeGlossyFilm: candidates = { 259 }; break;
    case kTypeTransparency: candidates = { 2 }; break;
    case kTypeDiskTray: candidates = { 283 }; break;
    case kTypeTransfer: candidates = { 266 }; break;
    default: candidates = { 1 }; break;
    }
    // Each branch fills the list, so back() is valid. The last candidate is the fallback, tried
    // once more below; if that fails too, the answer is 1.
    int chosen = candidates.back();
    for (int code : candidates)
        if (SetMediaType(code)) {
            chosen = code;
            break;
        }
    return SetMediaType(chosen) ? chosen : 1;
}

int PrinterEpson::AdjustPrintableRect(HDC dc, RECT* rect)
{
    if (!rect)
        return BalanceMargins(dc, nullptr);
    // Balanced where the sheet has margins; a borderless direction keeps the
    // driver's fixed inset instead.
    const RECT margins = PrinterMargins(dc);
    // Balancing works on a copy because the two directions are decided separately: one may take
    // the balanced edges while the other takes the fixed inset.
    RECT balanced = *rect;
    const int difference = BalanceMargins(dc, &balanced);
    // With no margins above and below, a rectangle from 0 to 2000 becomes 40 to 1950.
    if (margins.top == 0 && margins.bottom == 0) {
        rect->bottom -= 50;
        rect->top = 40;
    } else {
        rect->top = balanced.top;
        rect->bottom = balanced.bottom;
    }
    if (margins.left == 0 && margins.right == 0) {
        rect->right -= 30;
        rect->left = 20;
    } else {
        rect->left = balanced.left;
        rect->right = balanced.right;
    }
    return difference;
}

} // namespace lum::print
