// Reading the resource file: every count, offset and name is checked against
// the file before anything is handed out.
#include "res/ResourceFile.h"

#include "user_resource.h"
#include "checked_mutex.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <set>
#include <sys/stat.h>
#include <unistd.h>

namespace lum::res {

void RegisterIconLoader(); // Images.cpp

namespace {

// LoadIcon and LoadCursor with a module reach the resource library through the
// window system's loader hook; this file is linked wherever modules load.
const bool g_iconLoaderRegistered = (RegisterIconLoader(), true);

// The low ten bits of a LANGID are its primary language: 0x0407 and 0x0807 both give 0x007.
constexpr WORD kPrimaryLanguageMask = 0x3FF;
constexpr WORD kEnglishPrimary = 0x09;

// Changes a to z alone, so the bytes of multi-byte UTF-8 characters pass through and the locale
// plays no part. Names in the file are stored in this form, so a plain comparison ignores ASCII
// case.
std::string Upper(std::string s)
{
    for (char& c : s)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return s;
}

// A type or name as the API gives it: a number, or a text ("#123" is a number).
struct Key {
    bool isNumber { false };
    DWORD number { 0 };
    std::string text;
};

Key KeyOf(LPCSTR value)
{
    Key key;
    // Must come before value[0] is read: a number passed as a pointer is not an address that can
    // be read.
    if (IS_INTRESOURCE(value)) {
        key.isNumber = true;
        key.number = static_cast<DWORD>(reinterpret_cast<ULONG_PTR>(value));
        return key;
    }
    if (value[0] == '#' && value[1]) {
        char* end = nullptr;
        unsigned long n = std::strtoul(value + 1, &end, 10);
        // The digits must run to the end of the text: "#123" becomes 123, while "#12a" and
        // "#70000" (over 16 bits) stay texts.
        if (end && !*end && n < 0x10000) {
            key.isNumber = true;
            key.number = static_cast<DWORD>(n);
            return key;
        }
    }
    key.text = Upper(value);
    return key;
}

bool Matches(const Key& key, DWORD number, const std::string& text)
{
    // The flag bit decides the kind first, so a numeric key cannot match the pool offset of a
    // named entry.
    if (key.isNumber)
        return !(number & kNameFlag) && number == key.number;
    return (number & kNameFlag) && text == key.text;
}

lum::Mutex& LiveLock()
{
    // Built on the first call, so files parsed during static initialisation already find a working
    // lock.
    static lum::Mutex lock;
    return lock;
}

// The resource files alive now.
std::set<const ResourceFile*>& LiveFiles() REQUIRES(LiveLock())
{
    static std::set<const ResourceFile*> files;
    return files;
}

} // namespace

ResourceFile::~ResourceFile()
{
    // The address leaves the set before the members are destroyed, so BytesAvailableAt, walking
    // the set under the same lock, cannot meet a half-destroyed file. Erasing a file that failed
    // in Parse and was not inserted does nothing.
    lum::MutexLock guard(LiveLock());
    LiveFiles().erase(this);
}

size_t BytesAvailableAt(const void* data)
{
    // Ranges are half-open: 30 bytes into a 100-byte resource gives 70, and the address just past
    // its end does not belong to it.
    auto* p = static_cast<const BYTE*>(data);
    lum::MutexLock guard(LiveLock());
    for (const ResourceFile* file : LiveFiles())
        for (const auto& entry : file->Entries())
            if (p >= entry.data && p < entry.data + entry.size)
                return static_cast<size_t>(entry.data + entry.size - p);
    return SIZE_MAX;
}

std::shared_ptr<ResourceFile> ResourceFile::Parse(std::vector<BYTE> bytes, std::string& error)
{
    auto file = std::shared_ptr<ResourceFile>(new ResourceFile);
    // The bytes take their final place first, because the entries will point into them; m_bytes
    // must not be resized or replaced afterwards.
    file->m_bytes = std::move(bytes);
    const auto& b = file->m_bytes;
    const size_t size = b.size();
    if (size < kHeaderSize || std::memcmp(b.data(), kMagic, sizeof kMagic) != 0) {
        error = "not a resource file";
        return nullptr;
    }
    const DWORD count = ReadU32(&b[8]);
    const DWORD poolOffset = ReadU32(&b[12]);
    const DWORD poolSize = ReadU32(&b[16]);
    // Dividing avoids a product that could overflow: a 100-byte file has room for (100 - 24) / 20
    // = 3 entries.
    if (count > (size - kHeaderSize) / kEntrySize) {
        error = "entry table reaches past the end of the file";
        return nullptr;
    }
    // The offset is tested first so that the subtraction cannot wrap. With a zero as the pool's
    // last byte, a name starting anywhere in the pool also ends in it.
    if (poolOffset > size || poolSize > size - poolOffset || (poolSize && b[poolOffset + poolSize - 1] != 0)) {
        error = "name table reaches past the end of the file";
        return nullptr;
    }
    // A number leaves `out` empty and an empty pool name is refused, so an empty typeName or
    // nameName reliably means a number. EnumResourceNames depends on that.
    auto nameAt = [&](DWORD value, std::string& out) {
        if (!(value & kNameFlag))
            return value < 0x10000;
        DWORD offset = value & ~kNameFlag;
        if (offset >= poolSize)
            return false;
        out = reinterpret_cast<const char*>(&b[poolOffset + offset]);
        return !out.empty();
    };
    file->m_entries.reserve(count);
    for (DWORD i = 0; i < count; ++i) {
        const BYTE* e = &b[kHeaderSize + i * kEntrySize];
        ResourceEntry entry;
        entry.type = ReadU32(e);
        entry.name = ReadU32(e + 4);
        entry.language = ReadU16(e + 8);
        DWORD offset = ReadU32(e + 12);
        entry.size = ReadU32(e + 16);
        if (!nameAt(entry.type, entry.typeName) || !nameAt(entry.name, entry.nameName)) {
            error = "resource " + std::to_string(i) + " has a bad type or name";
            return nullptr;
        }
        if (offset > size || entry.size > size - offset) {
            error = "resource " + std::to_string(i) + " reaches past the end of the file";
            return nullptr;
        }
        // Not a copy: the pointer is good for as long as this ResourceFile lives.
        entry.data = b.data() + offset;
        file->m_entries.push_back(std::move(entry));
    }
    // Registered last, when the entries are complete. The set holds plain pointers and keeps no
    // file alive.
    lum::MutexLock guard(LiveLock());
    LiveFiles().insert(file.get());
    return file;
}

bool ReadWholeFile(const std::string& path, std::vector<BYTE>& out)
{
    out.clear();
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat info {};
    // The size is only a first guess: a file that grows or shrinks meanwhile
    // is read to its end all the same.
    const size_t expected = fstat(fd, &info) == 0 && info.st_size > 0 ? static_cast<size_t>(info.st_size) : 0;
    // The spare byte leaves room for the read that reports the end: a 10000-byte file gets a
    // 10001-byte buffer and needs no growth.
    out.resize(std::max<size_t>(expected + 1, 4096));
    size_t got = 0;
    for (;;) {
        // A read into zero bytes of room would return 0 and pass for the end of the file.
        if (got == out.size())
            out.resize(out.size() * 2);
        const ssize_t n = read(fd, out.data() + got, out.size() - got);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            // close may overwrite errno, which the caller needs.
            const int why = errno;
            close(fd);
            out.clear();
            errno = why;
            return false;
        }
        if (n == 0)
            break;
        got += static_cast<size_t>(n);
    }
    close(fd);
    out.resize(got);
    return true;
}

std::shared_ptr<ResourceFile> ResourceFile::Load(const std::string& path, std::string& error)
{
    std::vector<BYTE> bytes;
    if (!ReadWholeFile(path, bytes)) {
        error = "cannot open " + path;
        return nullptr;
    }
    auto file = Parse(std::move(bytes), error);
    if (!file)
        error = path + ": " + error;
    return file;
}

std::vector<const ResourceEntry*> ResourceFile::FindAll(LPCSTR type, LPCSTR name, LANGID language) const
{
    // The pointers lead into m_entries, so they are valid only while the file is alive.
    std::vector<const ResourceEntry*> found;
    if (!type || !name)
        return found;
    Key typeKey = KeyOf(type);
    Key nameKey = KeyOf(name);
    for (const auto& entry : m_entries)
        if (Matches(typeKey, entry.type, entry.typeName) && Matches(nameKey, entry.name, entry.nameName))
            found.push_back(&entry);
    // For language 0x0407, an entry in 0x0407 ranks 0, 0x0807 ranks 1, 0x0409 ranks 2 and 0x040C
    // ranks 3.
    auto rank = [language](const ResourceEntry* entry) {
        if (entry->language == language)
            return 0;
        if ((entry->language & kPrimaryLanguageMask) == (language & kPrimaryLanguageMask))
            return 1;
        return (entry->language & kPrimaryLanguageMask) == kEnglishPrimary ? 2 : 3;
    };
    // The sort must be stable, since entries of equal rank are promised in file order.
    std::stable_sort(found.begin(), found.end(),
                     [&](const ResourceEntry* a, const ResourceEntry* b) { return rank(a) < rank(b); });
    return found;
}

const ResourceEntry* ResourceFile::Find(LPCSTR type, LPCSTR name, LANGID language) const
{
    const auto found = FindAll(type, name, language);
    return found.empty() ? nullptr : found.front();
}

bool ResourceFile::Owns(const ResourceEntry* entry) const
{
    // Compares addresses without reading through `entry`, so a stale or foreign pointer can be
    // asked about.
    return !m_entries.empty() && entry >= m_entries.data() && entry < m_entries.data() + m_entries.size();
}

bool IsResourceFile(const std::string& path)
{
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f)
        return false;
    char magic[sizeof kMagic] {};
    size_t n = std::fread(magic, 1, sizeof magic, f);
    std::fclose(f);
    // A file shorter than the magic fails on the count. Only the magic is compared, so a damaged
    // file can pass here and still be refused by Parse.
    return n == sizeof magic && std::memcmp(magic, kMagic, sizeof kMagic) == 0;
}

} // namespace lum::res
