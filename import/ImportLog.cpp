#include "import/ImportLog.h"

#include "import/ImportPrompts.h"
#include "env/RegKey.h"

#include "kernel_files.h"
#include "kernel_handles.h"
#include "kernel_locale.h"
#include "ole.h"
#include "user_dialog.h"
#include "resources/import_ids.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr size_t kFileRecordHead = 28;
constexpr size_t kTextRecordHead = 4;

std::string Folded(const std::string& text)
{
    std::string out = text;
    for (char& c : out)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return out;
}

bool EndsWithFws(const std::string& name)
{
    return name.size() >= 4 && Folded(name.substr(name.size() - 4)) == ".fws";
}

// The text as UTF-16LE bytes with its terminating NUL.
std::vector<BYTE> ToUtf16(const std::string& text)
{
    std::vector<char16_t> wide(text.size() + 1);
    int n = text.empty() ? 0
                         : MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), wide.data(),
                                               static_cast<int>(wide.size()));
    std::vector<BYTE> bytes;
    bytes.reserve((n + 1) * 2);
    for (int i = 0; i <= n; ++i) {
        char16_t unit = i < n ? wide[i] : u'\0';
        bytes.push_back(static_cast<BYTE>(unit & 0xFF));
        bytes.push_back(static_cast<BYTE>(unit >> 8));
    }
    return bytes;
}

// The UTF-16LE text of `size` bytes at `data`, up to its NUL.
std::string FromUtf16(const BYTE* data, size_t size)
{
    std::u16string wide;
    for (size_t i = 0; i + 1 < size; i += 2) {
        char16_t unit = static_cast<char16_t>(data[i] | (data[i + 1] << 8));
        if (!unit)
            break;
        wide.push_back(unit);
    }
    if (wide.empty())
        return {};
    int n = WideCharToMultiByte(CP_ACP, 0, wide.data(), static_cast<int>(wide.size()), nullptr, 0, nullptr, nullptr);
    std::string text(n > 0 ? n : 0, '\0');
    if (n > 0)
        WideCharToMultiByte(CP_ACP, 0, wide.data(), static_cast<int>(wide.size()), text.data(), n, nullptr, nullptr);
    return text;
}

uint32_t ReadU32(const BYTE* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24); }
uint16_t ReadU16(const BYTE* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }

void PutU16(std::vector<BYTE>& out, uint16_t v)
{
    out.push_back(static_cast<BYTE>(v & 0xFF));
    out.push_back(static_cast<BYTE>(v >> 8));
}
void PutU32(std::vector<BYTE>& out, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<BYTE>(v >> (8 * i)));
}

void PutText(std::vector<BYTE>& out, const std::vector<BYTE>& utf16)
{
    PutU16(out, static_cast<uint16_t>(utf16.size()));
    out.insert(out.end(), utf16.begin(), utf16.end());
}

std::string NewUuidText()
{
    GUID guid {};
    CoCreateGuid(&guid);
    char text[40];
    std::snprintf(text, sizeof text, "%08x-%04x-%04x-%02x%02x-%02x%02x%02x%02x%02x%02x",
                  static_cast<unsigned>(guid.Data1), guid.Data2, guid.Data3, guid.Data4[0], guid.Data4[1],
                  guid.Data4[2], guid.Data4[3], guid.Data4[4], guid.Data4[5], guid.Data4[6], guid.Data4[7]);
    return text;
}

bool SameTime(const FILETIME& a, const FILETIME& b)
{
    return a.dwLowDateTime == b.dwLowDateTime && a.dwHighDateTime == b.dwHighDateTime;
}

// The medium's root for a path on it: its mount point without a final '/'.
std::string DrivePart(const char* path)
{
    int length = GetPathDriveLength(path);
    return length > 0 ? std::string(path, static_cast<size_t>(length)) : std::string();
}

// The log's temporary file, made anew and hidden, never through a link: what
// a medium holds under its name (a file a cut-off save left, or a link planted
// to a file of the user's) is removed first, never written.
HANDLE CreateTemporary(const std::string& path)
{
    for (int attempt = 0; attempt < 2; ++attempt) {
        HANDLE file = CreateFile(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                 FILE_ATTRIBUTE_HIDDEN | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
        if (file != INVALID_HANDLE_VALUE || GetLastError() != ERROR_FILE_EXISTS || !DeleteFile(path.c_str()))
            return file;
    }
    return INVALID_HANDLE_VALUE;
}

// The drive is still the root of a mounted volume: a medium's mount point
// with the medium in it, not a folder it left behind nor the main disk's root.
bool IsMediumRoot(const std::string& drive)
{
    return !drive.empty() && GetPathDriveLength(drive.c_str()) == static_cast<int>(drive.size());
}

} // namespace

ImportLog::ImportLog(const char* path) : m_drive(path ? path : ""), m_logName(GetLogFileName()) { }

std::string ImportLog::GetLogFileName()
{
    RegKey acquire(RegKey::UserProgramVersion, "Acquire");
    std::string name;
    if (acquire.GetString("LogFileName", name) && !name.empty())
        return name;
    // Earlier builds kept the name in the unversioned key: it is carried
    // over, or every log on the user's cards would read as another user's.
    // That key is only enumerated first: a read would make it in every home.
    const RegKey earlier(RegKey::UserProgram, "Acquire");
    std::vector<std::string> earlierValues;
    earlier.EnumStringValues(earlierValues);
    if (std::find(earlierValues.begin(), earlierValues.end(), "LogFileName") != earlierValues.end()
        && earlier.GetString("LogFileName", name) && !name.empty()) {
        acquire.SetString("LogFileName", name.c_str());
        return name;
    }
    std::string identity;
    RegKey identities(HKEY_CURRENT_USER, "Identities");
    char buffer[100] = {};
    if (identities.GetStringBuf("Default User ID", sizeof buffer, buffer))
        identity = buffer;
    if (identity.find("0000") != std::string::npos)
        identity.clear();
    name = identity.empty() ? NewUuidText() : identity;
    if (!EndsWithFws(name))
        name += ".fws";
    acquire.SetString("LogFileName", name.c_str());
    return name;
}

void ImportLog::SetDrive(const char* path)
{
    if (!path || !*path) {
        m_drive.clear();
        return;
    }
    std::string drive = DrivePart(path);
    if (drive != m_drive)
        Clear();
    m_drive = drive;
}

std::string ImportLog::GetLogPath() const { return m_drive + "/" + m_logName; }

std::string ImportLog::GetTempPath() const { return m_drive + "/~tmp.fws"; }

void ImportLog::Clear()
{
    m_entries.clear();
    m_index.clear();
    m_appendable = false;
    m_appendTried = false;
}

void ImportLog::Index()
{
    m_index.clear();
    m_index.reserve(m_entries.size());
    for (size_t i = 0; i < m_entries.size(); ++i)
        m_index.emplace(Folded(m_entries[i].FullPath()), i);
}

bool ImportLog::Load(bool quiet)
{
    Clear();
    m_refusedOnDisk = false;
    HANDLE file = CreateFile(GetLogPath().c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return true;
    LARGE_INTEGER size {};
    std::vector<BYTE> bytes;
    bool read = GetFileSizeEx(file, &size) && size.QuadPart >= 0 && size.QuadPart < (1LL << 31);
    if (read) {
        bytes.resize(static_cast<size_t>(size.QuadPart));
        DWORD got = 0;
        read = bytes.empty() || (ReadFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &got, nullptr)
                                 && got == bytes.size());
    }
    CloseHandle(file);
    if (!read)
        return false;
    if (!Parse(bytes)) {
        Refuse(quiet);
        return false;
    }
    // Entries of files gone or changed are dropped by the next save, not
    // here: a card that is only looked at is not written to, and a check of
    // a large card costs no question to the disk per entry. Contains
    // answers no for them meanwhile.
    Index();
    return true;
}

bool ImportLog::Parse(const std::vector<BYTE>& bytes)
{
    // Every length is checked against the bytes read: a record that claims to
    // run past the end refuses the whole log.
    const size_t size = bytes.size();
    if (size < kTextRecordHead || bytes[0] != kHeaderTag || bytes[1] != kVersion)
        return false;
    size_t nameLength = ReadU16(&bytes[2]);
    if (kTextRecordHead + nameLength > size)
        return false;
    if (_stricmp(FromUtf16(&bytes[4], nameLength).c_str(), m_logName.c_str()) != 0)
        return false;
    std::string folder;
    for (size_t at = kTextRecordHead + nameLength; at < size;) {
        if (bytes[at] == kFolderTag) {
            if (at + kTextRecordHead > size)
                return false;
            size_t n = ReadU16(&bytes[at + 2]);
            if (at + kTextRecordHead + n > size)
                return false;
            folder = FromUtf16(&bytes[at + kTextRecordHead], n);
            at += kTextRecordHead + n;
        } else if (bytes[at] == kFileTag) {
            if (at + kFileRecordHead > size)
                return false;
            const BYTE* p = &bytes[at];
            size_t n = ReadU16(p + 24);
            if (at + kFileRecordHead + n > size)
                return false;
            ImportLogEntry entry;
            entry.drive = m_drive;
            entry.folder = folder;
            entry.size = ReadU32(p + 4);
            entry.creation = { ReadU32(p + 8), ReadU32(p + 12) };
            entry.lastWrite = { ReadU32(p + 16), ReadU32(p + 20) };
            entry.name = FromUtf16(p + kFileRecordHead, n);
            m_entries.push_back(std::move(entry));
            at += kFileRecordHead + n;
        } else {
            return false;
        }
    }
    return true;
}

void ImportLog::Refuse(bool quiet)
{
    Clear();
    if (quiet) {
        m_refusedOnDisk = true;
        return;
    }
    Warn();
    // Set aside, not deleted: the pictures it lists may be worth a look, and
    // the next save starts a fresh log under the name.
    m_refusedOnDisk = !SetAside(GetLogPath());
}

bool ImportLog::SetAside(const std::string& log)
{
    if (GetFileAttributes(log.c_str()) == INVALID_FILE_ATTRIBUTES)
        return true;
    for (int n = 1; n < 1000; ++n) {
        if (MoveFileEx(log.c_str(), (log + ".damaged-" + std::to_string(n)).c_str(), 0))
            return true;
        if (GetLastError() != ERROR_ALREADY_EXISTS && GetLastError() != ERROR_FILE_EXISTS)
            return false;
    }
    return false;
}

void ImportLog::Warn() const { GetImportPrompts().Show(LoadImportString(IDS_IMPORT_LOG_FAILED), MB_OK | MB_ICONWARNING); }

bool ImportLog::Save(bool quiet)
{
    switch (Write()) {
    case WriteResult::kWritten: return true;
    case WriteResult::kNoTemporary:
        if (quiet)
            return true;
        Warn();
        return false;
    case WriteResult::kNotReplaced: Warn(); return false;
    default:
        if (!quiet)
            Warn();
        return false;
    }
}

ImportLog::WriteResult ImportLog::Write()
{
    m_appendable = false;
    // A card taken out may leave its mount point behind, a fixed folder on
    // the main disk: a log written there would be lost to the card, whose
    // pictures would then be offered again as new. So the drive must still
    // be the root of a mounted volume, and its entries stay untouched (the
    // prune would drop every one of a card that is gone).
    if (!IsMediumRoot(m_drive))
        return WriteResult::kNotMedium;
    Prune();
    std::stable_sort(m_entries.begin(), m_entries.end(), [](const ImportLogEntry& a, const ImportLogEntry& b) {
        int folder = _stricmp(a.folder.c_str(), b.folder.c_str());
        return folder ? folder < 0 : _stricmp(a.name.c_str(), b.name.c_str()) < 0;
    });
    Index();
    std::string temp = GetTempPath();
    HANDLE file = CreateTemporary(temp);
    if (file == INVALID_HANDLE_VALUE)
        return WriteResult::kNoTemporary;
    std::vector<BYTE> bytes { kHeaderTag, kVersion };
    PutText(bytes, ToUtf16(m_logName));
    std::string folder;
    for (const ImportLogEntry& entry : m_entries)
        PutEntry(bytes, entry, folder);
    DWORD written = 0;
    bool ok = WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) && written == bytes.size()
              && FlushFileBuffers(file);
    CloseHandle(file);
    if (!ok)
        return WriteResult::kNotWritten;
    std::string log = GetLogPath();
    // A refused log is kept beside the new one, never replaced unseen.
    if (m_refusedOnDisk && !SetAside(log))
        return WriteResult::kNotWritten;
    m_refusedOnDisk = false;
    // One rename replaces the log, so a cut-off save leaves the old log whole.
    if (!MoveFileEx(temp.c_str(), log.c_str(), MOVEFILE_REPLACE_EXISTING))
        return WriteResult::kNotReplaced;
    m_appendable = true;
    m_lastFolder = folder;
    return WriteResult::kWritten;
}

void ImportLog::PutEntry(std::vector<BYTE>& bytes, const ImportLogEntry& entry, std::string& folder)
{
    if (entry.folder != folder) {
        bytes.insert(bytes.end(), { kFolderTag, 0 });
        PutText(bytes, ToUtf16(entry.folder));
        folder = entry.folder;
    }
    bytes.insert(bytes.end(), { kFileTag, 0, 0, 0 });
    PutU32(bytes, entry.size);
    PutU32(bytes, entry.creation.dwLowDateTime);
    PutU32(bytes, entry.creation.dwHighDateTime);
    PutU32(bytes, entry.lastWrite.dwLowDateTime);
    PutU32(bytes, entry.lastWrite.dwHighDateTime);
    std::vector<BYTE> name = ToUtf16(entry.name);
    PutU16(bytes, static_cast<uint16_t>(name.size()));
    PutU16(bytes, 0);
    bytes.insert(bytes.end(), name.begin(), name.end());
}

bool ImportLog::Append(const char* path)
{
    // Nothing to log: the records written at the end would be another file's.
    if (!path)
        return false;
    AddFile(path);
    // The first file of an import writes the whole log (pruned, and a refused
    // one set aside); each later one only adds its records at the end, which
    // the log's reader takes as it takes a saved log. So a log written as the
    // pictures come off the card costs one small write each, however large
    // the card, and a kill in the middle of an import leaves what was copied
    // logged.
    // A medium that took no save (write-protected, full) is not asked again
    // for every picture: the import's save at its end tells the user.
    if (!m_appendable) {
        if (m_appendTried)
            return false;
        m_appendTried = true;
        return Write() == WriteResult::kWritten;
    }
    std::vector<BYTE> bytes;
    std::string folder = m_lastFolder;
    PutEntry(bytes, m_entries.back(), folder);
    // The log itself, never through a link, and only while it is a file on
    // the medium still: a card pulled meanwhile leaves a folder behind.
    HANDLE file = IsMediumRoot(m_drive) ? CreateFile(GetLogPath().c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                                                     FILE_FLAG_OPEN_REPARSE_POINT, nullptr)
                                        : INVALID_HANDLE_VALUE;
    LARGE_INTEGER end {};
    DWORD written = 0;
    // One write of the records: a kill cuts none of them in two.
    const bool ok = file != INVALID_HANDLE_VALUE && SetFilePointerEx(file, LARGE_INTEGER {}, &end, FILE_END)
                    && WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr)
                    && written == bytes.size();
    if (file != INVALID_HANDLE_VALUE)
        CloseHandle(file);
    if (!ok) {
        // The next file tries a whole save; the import's own save at its end
        // tells the user of a log that cannot be written.
        m_appendable = false;
        return false;
    }
    m_lastFolder = folder;
    return true;
}

bool ImportLog::AddFile(const char* path)
{
    if (!path)
        return true;
    ImportLogEntry entry;
    entry.drive = DrivePart(path);
    std::string rest = std::string(path).substr(entry.drive.size());
    size_t slash = rest.rfind('/');
    entry.folder = slash == std::string::npos ? std::string() : rest.substr(0, slash + 1);
    entry.name = slash == std::string::npos ? rest : rest.substr(slash + 1);
    WIN32_FILE_ATTRIBUTE_DATA data {};
    if (GetFileAttributesEx(path, GetFileExInfoStandard, &data)) {
        entry.size = data.nFileSizeLow;
        entry.creation = data.ftCreationTime;
        entry.lastWrite = data.ftLastWriteTime;
    }
    m_index.emplace(Folded(entry.FullPath()), m_entries.size());
    m_entries.push_back(std::move(entry));
    return true;
}

void ImportLog::Forget(const char* path)
{
    if (!path || !m_index.count(Folded(path)))
        return;
    const std::string folded = Folded(path);
    std::erase_if(m_entries, [&](const ImportLogEntry& entry) { return Folded(entry.FullPath()) == folded; });
    Index();
    // The log on the medium still has it: only a whole save leaves it out.
    m_appendable = false;
}

bool ImportLog::Matches(const std::string& path, const ImportLogEntry& entry)
{
    WIN32_FILE_ATTRIBUTE_DATA data {};
    return GetFileAttributesEx(path.c_str(), GetFileExInfoStandard, &data) && Matches(data, entry);
}

bool ImportLog::Matches(const WIN32_FILE_ATTRIBUTE_DATA& data, const ImportLogEntry& entry)
{
    return !(data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) && data.nFileSizeLow == entry.size
           && SameTime(data.ftCreationTime, entry.creation) && SameTime(data.ftLastWriteTime, entry.lastWrite);
}

bool ImportLog::Contains(const char* path) const
{
    if (!path)
        return false;
    auto [first, last] = m_index.equal_range(Folded(path));
    for (auto it = first; it != last; ++it)
        if (Matches(path, m_entries[it->second]))
            return true;
    return false;
}

bool ImportLog::Contains(const char* path, const WIN32_FIND_DATA& listed) const
{
    if (!path)
        return false;
    WIN32_FILE_ATTRIBUTE_DATA data {};
    data.dwFileAttributes = listed.dwFileAttributes;
    data.ftCreationTime = listed.ftCreationTime;
    data.ftLastWriteTime = listed.ftLastWriteTime;
    data.nFileSizeLow = listed.nFileSizeLow;
    auto [first, last] = m_index.equal_range(Folded(path));
    for (auto it = first; it != last; ++it)
        if (Matches(data, m_entries[it->second]))
            return true;
    return false;
}

bool ImportLog::Prune()
{
    size_t before = m_entries.size();
    std::erase_if(m_entries, [&](const ImportLogEntry& entry) { return !Matches(entry.FullPath(), entry); });
    if (m_entries.size() == before)
        return false;
    Index();
    return true;
}
