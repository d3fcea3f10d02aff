// Finding resources in resource modules, the resource source that null
// stands for, and strings.
#include "res/Resources.h"

#include "kernel/DataModules.h"
#include "kernel_handles.h"
#include "kernel_system.h"
#include "user.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <strings.h>
#include <vector>

namespace lum::res {
namespace {

// Null means that no source was set, and the default library answers instead.
std::atomic<HMODULE> g_source { nullptr };

// The resource library LoadLibrary is asked for: "X.dll" is the file "X"
// beside the executable.
std::string DefaultLibraryName()
{
    // A variable that is set but empty counts as not set.
    const char* override = std::getenv("LUM_RESOURCE_FILE");
    return override && *override ? override : "LumarchiveRes.dll";
}

HMODULE DefaultLibrary()
{
    // Loaded on the first call and kept for the life of the process. A failure is kept too, so
    // later calls return null without trying again.
    static HMODULE library = LoadLibrary(DefaultLibraryName().c_str());
    return library;
}

// Why the default library did not load, in words, naming its file.
std::string DescribeLoadFailure()
{
    // Repeats the steps of loading, finding the path, reading and parsing, to learn which of them
    // fails.
    std::string path = DefaultLibraryName();
    // A name with a slash is used as it stands. Otherwise, with the executable at /opt/app/run,
    // "LumarchiveRes.dll" becomes "/opt/app/LumarchiveRes".
    if (path.find('/') == std::string::npos) {
        char exe[4096];
        const DWORD length = GetModuleFileName(nullptr, exe, sizeof exe);
        // A length that fills the buffer means the path was cut; the folder is then left empty and
        // the message names the file alone.
        const std::string folder(exe, length < sizeof exe ? length : 0);
        path = folder.substr(0, folder.rfind('/') + 1) + path.substr(0, path.size() - (path.ends_with(".dll") ? 4 : 0));
    }
    std::string what;
    std::vector<BYTE> bytes;
    if (!ReadWholeFile(path, bytes)) {
        // Saved at once, before the string work below can change errno.
        const int readError = errno;
        what = readError == ENOENT ? "is missing" : std::string("cannot be read (") + std::strerror(readError) + ")";
    } else {
        std::string reason;
        // If the file parses, its contents are not the cause, so the message says no more than
        // that loading failed.
        what = ResourceFile::Parse(std::move(bytes), reason) ? "could not be loaded" : "is damaged (" + reason + ")";
    }
    return "Lumarchive cannot start: its resource file \"" + path + "\" " + what
        + ". Without it the program has no texts, menus or dialogs. Please install the program again.";
}

// One string of a block of sixteen: its UTF-8 bytes, or none.
bool StringInBlock(const ResourceEntry& block, UINT index, const char** text, int* length)
{
    // Each string is a 16-bit byte count followed by that many bytes with no terminator, so
    // reaching `index` means stepping over the ones before it. Both the count and the bytes are
    // checked against the block's end.
    const BYTE* p = block.data;
    const BYTE* end = block.data + block.size;
    for (UINT i = 0; i < 16; ++i) {
        if (end - p < 2)
            return false;
        WORD n;
        // Copied rather than read in place, as a string of odd length leaves the next count
        // unaligned.
        std::memcpy(&n, p, 2);
        p += 2;
        if (end - p < n)
            return false;
        if (i == index) {
            *text = reinterpret_cast<const char*>(p);
            *length = n;
            // An empty slot counts as not found, which lets FindString go on to another language.
            return n > 0;
        }
        p += n;
    }
    return false;
}

// String `id` in the user's language, else from another language's block.
bool FindString(HINSTANCE instance, UINT id, const char** text, int* length)
{
    auto file = FileOf(instance);
    if (!file)
        return false;
    // Sixteen ids share a block and blocks count from 1: id 37 is in block (37 >> 4) + 1 = 3, at
    // index 37 & 15 = 5.
    const auto blocks = file->FindAll(RT_STRING, MAKEINTRESOURCE((id >> 4) + 1), GetUserDefaultUILanguage());
    for (const ResourceEntry* block : blocks)
        if (StringInBlock(*block, id & 15, text, length))
            return true;
    return false;
}

// The longest prefix of at most `limit` bytes that does not cut a UTF-8 character.
int CutAtCharacter(const char* text, int length, int limit)
{
    if (length <= limit)
        return length;
    // text[n] is the first byte left out; if it continues a character, the cut moves back. For the
    // bytes 61 C3 A9 and limit 2, A9 is a continuation, so n becomes 1 and the whole character is
    // dropped.
    int n = limit;
    while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80)
        --n;
    return n;
}

} // namespace

HMODULE ResolveModule(HMODULE module)
{
    // A given module wins, then the source set by SetResourceSource, then the default library,
    // which is not loaded until it is needed here.
    if (module)
        return module;
    if (HMODULE source = g_source.load())
        return source;
    return DefaultLibrary();
}

std::shared_ptr<ResourceFile> FileOf(HMODULE module)
{
    auto data = lum::kernel::ModuleData(ResolveModule(module));
    // The executable and the program's libraries carry no resources of their
    // own: asked for theirs, the resource source answers.
    if (!data && module)
        data = lum::kernel::ModuleData(ResolveModule(nullptr));
    // The cast is unchecked: it relies on ModuleData handing out ResourceFile objects. Null stays
    // null.
    return std::static_pointer_cast<ResourceFile>(data);
}

const ResourceEntry* FindEntry(HMODULE module, LPCSTR type, LPCSTR name, std::shared_ptr<ResourceFile>* keep)
{
    auto file = FileOf(module);
    if (!file) {
        SetLastError(ERROR_RESOURCE_DATA_NOT_FOUND);
        return nullptr;
    }
    const ResourceEntry* entry = file->Find(type, name, GetUserDefaultUILanguage());
    if (!entry) {
        SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
        return nullptr;
    }
    // The entry lives inside the file, so a caller that goes on using it should pass `keep` unless
    // something else holds the file.
    if (keep)
        *keep = file;
    return entry;
}

} // namespace lum::res

using namespace lum::res;

namespace lum {

void SetResourceSource(HMODULE module) { g_source.store(module); }

HMODULE ResourceSource() { return lum::res::ResolveModule(nullptr); }

const char* ResourceLibraryProblem()
{
    // A source that was set counts as working, and the default library is then not even tried.
    if (g_source.load() || DefaultLibrary())
        return nullptr;
    // Static, so the returned pointer stays valid; the text is composed once, at the first failing
    // call.
    static const std::string problem = DescribeLoadFailure();
    return problem.c_str();
}

} // namespace lum

HRSRC FindResource(HMODULE module, LPCSTR name, LPCSTR type)
{
    // The handle is the address of the ResourceEntry, which LoadResource and SizeofResource cast
    // back. Note the order: this function takes the name first, FindEntry the type.
    return reinterpret_cast<HRSRC>(const_cast<ResourceEntry*>(FindEntry(module, type, name, nullptr)));
}

HRSRC FindResourceEx(HMODULE module, LPCSTR type, LPCSTR name, WORD language)
{
    // Language 0 asks for no particular language, so the user's is preferred as in FindResource.
    if (language == 0)
        return FindResource(module, name, type);
    auto file = FileOf(module);
    const ResourceEntry* entry = file ? file->Find(type, name, language) : nullptr;
    // Find falls back to other languages, but this call wants an exact match. An exact match ranks
    // first, so checking the one entry is enough.
    if (!entry || entry->language != language) {
        SetLastError(file ? ERROR_RESOURCE_LANG_NOT_FOUND : ERROR_RESOURCE_DATA_NOT_FOUND);
        return nullptr;
    }
    return reinterpret_cast<HRSRC>(const_cast<ResourceEntry*>(entry));
}

HGLOBAL LoadResource(HMODULE module, HRSRC resource)
{
    auto file = FileOf(module);
    auto* entry = reinterpret_cast<const ResourceEntry*>(resource);
    // Owns comes before the entry is read, so a handle from another module's file is refused
    // without being followed.
    if (!file || !entry || !file->Owns(entry)) {
        SetLastError(ERROR_RESOURCE_DATA_NOT_FOUND);
        return nullptr;
    }
    // The address of the bytes inside the loaded file, not a copy. That is why LockResource
    // returns it unchanged and FreeResource has nothing to release.
    return const_cast<BYTE*>(entry->data);
}

LPVOID LockResource(HGLOBAL data) { return data; }

BOOL EnumResourceNames(HMODULE module, LPCSTR type, ENUMRESNAMEPROC proc, LONG_PTR param)
{
    auto file = FileOf(module);
    if (!file || !proc) {
        SetLastError(ERROR_RESOURCE_DATA_NOT_FOUND);
        return FALSE;
    }
    const bool numberedType = IS_INTRESOURCE(type);
    const DWORD typeNumber = numberedType ? static_cast<DWORD>(reinterpret_cast<ULONG_PTR>(type)) : 0;
    std::vector<const ResourceEntry*> seen;
    for (const ResourceEntry& entry : file->Entries()) {
        const bool sameType = numberedType ? entry.typeName.empty() && entry.type == typeNumber
                                           : !entry.typeName.empty() && strcasecmp(entry.typeName.c_str(), type) == 0;
        if (!sameType)
            continue;
        // A name present in several languages has several entries but is reported once, at its
        // first place in the file.
        const bool again = std::any_of(seen.begin(), seen.end(), [&](const ResourceEntry* other) {
            return other->name == entry.name && other->nameName == entry.nameName;
        });
        if (again)
            continue;
        seen.push_back(&entry);
        LPSTR name = entry.nameName.empty() ? MAKEINTRESOURCE(entry.name) : const_cast<LPSTR>(entry.nameName.c_str());
        // The callback ends the enumeration by returning FALSE, which still counts as success.
        if (!proc(module, type, name, param))
            return TRUE;
    }
    if (seen.empty()) {
        SetLastError(ERROR_RESOURCE_TYPE_NOT_FOUND);
        return FALSE;
    }
    return TRUE;
}

DWORD SizeofResource(HMODULE module, HRSRC resource)
{
    auto file = FileOf(module);
    auto* entry = reinterpret_cast<const ResourceEntry*>(resource);
    if (!file || !entry || !file->Owns(entry)) {
        SetLastError(ERROR_RESOURCE_DATA_NOT_FOUND);
        return 0;
    }
    return entry->size;
}

// For this call FALSE means success, as in the Windows API.
BOOL FreeResource(HGLOBAL) { return FALSE; }

int LoadString(HINSTANCE instance, UINT id, LPSTR buffer, int maxCount)
{
    if (!buffer || maxCount < 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    const char* text = nullptr;
    int length = 0;
    const bool found = FindString(instance, id, &text, &length);
    // With maxCount 0, `buffer` is really the address of a pointer, which receives the text in
    // place. That text has no terminator, so the caller must use the returned length.
    if (maxCount == 0) {
        *reinterpret_cast<const char**>(buffer) = found ? text : nullptr;
        return found ? length : 0;
    }
    if (!found) {
        // Emptied so that a caller ignoring the result still has a valid string.
        buffer[0] = '\0';
        SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
        return 0;
    }
    // One byte is kept for the terminator.
    int n = CutAtCharacter(text, length, maxCount - 1);
    std::memcpy(buffer, text, static_cast<size_t>(n));
    buffer[n] = '\0';
    return n;
}
