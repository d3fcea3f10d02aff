#include "adjust/FilterPlugInManager.h"

#include "duzo_effect.h"
#include "duzo_image.h"
#include "env/RegKey.h"
#include "kernel_files.h"
#include "kernel_system.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>
#include <utility>

namespace lum::adjust {

namespace {

constexpr const char kUnknownName[] = "Unknown Filter";
// Display positions run from 1 to 255; the name library is asked with a
// buffer of this size while ordering.
constexpr int kLastPosition = 255;
constexpr int kNameScratch = 128;

bool EndsWith(const std::string& text, const char* tail)
{
    const size_t n = std::strlen(tail);
    return text.size() >= n && text.compare(text.size() - n, n, tail) == 0;
}

// Plug-ins are code run inside the program: a folder or file that anyone but
// its owner and root may write to would let them run theirs, so such a place is
// refused, as the dynamic loader refuses it in its secure mode.
bool OnlyOwnerMayWrite(const std::string& path, bool folder)
{
    struct stat st {};
    if (stat(path.c_str(), &st) != 0 || !(folder ? S_ISDIR(st.st_mode) : S_ISREG(st.st_mode)))
        return false;
    return (st.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

std::string RealPath(const std::string& path)
{
    char resolved[PATH_MAX];
    return realpath(path.c_str(), resolved) ? std::string(resolved) : std::string();
}

bool IsSafePlugInFolder(const std::string& folder)
{
    const std::string real = RealPath(folder);
    return !real.empty() && OnlyOwnerMayWrite(real, true);
}

// A plug-in reached through a symbolic link is judged where it really lies,
// together with the folder it lies in.
bool IsSafePlugInFile(const std::string& path)
{
    const std::string real = RealPath(path);
    if (real.empty() || !OnlyOwnerMayWrite(real, false))
        return false;
    const size_t slash = real.rfind('/');
    return IsSafePlugInFolder(slash == 0 ? "/" : real.substr(0, slash));
}

} // namespace

FilterPlugInManager::FilterPlugInManager(const std::string& folder)
{
    // A relative folder would be looked up from wherever the process happens
    // to stand: plug-ins are code, so they come from a named place or not at all.
    if (folder.empty() || folder.front() != '/' || !IsSafePlugInFolder(folder))
        return;
    const std::string dir = folder.back() == '/' ? folder : folder + "/";
    LoadFilters(dir);
    LoadNameLibrary(dir);
    if (m_getFilterName)
        OrderForDisplay();
}

FilterPlugInManager::~FilterPlugInManager()
{
    Unload(m_filters);
    Unload(m_unplaced);
    if (m_nameModule)
        FreeLibrary(m_nameModule);
}

void FilterPlugInManager::Unload(std::vector<Loaded>& filters)
{
    for (Loaded& loaded : filters) {
        loaded.filter.reset(); // the object's code lives in the module: free it first
        FreeLibrary(loaded.module);
    }
    filters.clear();
}

std::string FilterPlugInManager::ConfiguredFolder()
{
    std::string folder;
    RegKey(RegKey::MachineSuite, nullptr).GetString("RootPath", folder);
    if (folder.empty() || folder.front() != '/')
        return {};
    return folder;
}

void FilterPlugInManager::LoadFilters(const std::string& dir)
{
    std::vector<std::string> names;
    WIN32_FIND_DATA found {};
    HANDLE find = FindFirstFile((dir + "IF*.so").c_str(), &found);
    if (find != INVALID_HANDLE_VALUE) {
        do {
            const std::string name = found.cFileName;
            if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) && EndsWith(name, ".so"))
                names.push_back(name);
        } while (FindNextFile(find, &found));
        FindClose(find);
    }
    // The folder's listing order is whatever the file system keeps; name
    // order makes "the first found" the same on every machine.
    std::sort(names.begin(), names.end());

    for (const std::string& name : names) {
        if (!IsSafePlugInFile(dir + name))
            continue;
        HMODULE module = LoadLibraryEx((dir + name).c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
        if (!module)
            continue;
        auto create = reinterpret_cast<LumCreateInstanceProc>(GetProcAddress(module, "CreateInstance"));
        LumFilter* object = create ? create() : nullptr;
        if (!ImageFilter::IsUsable(object)) {
            // Another interface version: nothing of the object may be called,
            // not even its destroy; the few bytes stay allocated.
            FreeLibrary(module);
            continue;
        }
        m_filters.push_back(Loaded { module, std::make_unique<ImageFilter>(object) });
    }
}

void FilterPlugInManager::LoadNameLibrary(const std::string& dir)
{
    if (!IsSafePlugInFile(dir + "FResource.so"))
        return;
    HMODULE module = LoadLibraryEx((dir + "FResource.so").c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
    if (!module)
        return;
    auto getName = reinterpret_cast<LumGetFilterNameProc>(GetProcAddress(module, "GetFilterName"));
    if (!getName) {
        FreeLibrary(module);
        return;
    }
    m_nameModule = module;
    m_getFilterName = getName;
}

void FilterPlugInManager::OrderForDisplay()
{
    std::vector<Loaded> ordered;
    std::vector<bool> placed(m_filters.size(), false);
    for (int position = 1; position <= kLastPosition && ordered.size() < m_filters.size(); ++position) {
        for (size_t i = 0; i < m_filters.size(); ++i) {
            if (placed[i])
                continue;
            char scratch[kNameScratch] = {};
            if (m_getFilterName(m_filters[i].filter->GetId(), scratch, kNameScratch) == position) {
                placed[i] = true;
                ordered.push_back(std::move(m_filters[i]));
                break;
            }
        }
    }
    for (size_t i = 0; i < m_filters.size(); ++i)
        if (!placed[i])
            m_unplaced.push_back(std::move(m_filters[i]));
    m_filters = std::move(ordered);
}

ImageFilter* FilterPlugInManager::FindFilter(uint32_t key) const
{
    for (const Loaded& loaded : m_filters)
        if (loaded.filter->GetId() == key)
            return loaded.filter.get();
    if (key < m_filters.size())
        return m_filters[key].filter.get();
    return nullptr;
}

int FilterPlugInManager::GetFilterDisplayName(uint32_t key, char* buffer, int bufferSize) const
{
    char scratch[kNameScratch];
    if (!buffer || bufferSize <= 0) {
        buffer = scratch;
        bufferSize = kNameScratch;
    }
    if (!m_getFilterName) {
        const size_t n = std::min(sizeof kUnknownName - 1, static_cast<size_t>(bufferSize - 1));
        std::memcpy(buffer, kUnknownName, n);
        buffer[n] = 0;
        return 0;
    }
    const ImageFilter* filter = FindFilter(key);
    return m_getFilterName(filter ? filter->GetId() : key, buffer, bufferSize);
}

const char* FilterPlugInManager::GetFilterText(uint32_t key) const
{
    const ImageFilter* filter = FindFilter(key);
    return filter ? filter->GetDefaultCommand() : nullptr;
}

int FilterPlugInManager::ApplyFilter(uint32_t code, TImage* source, TImage* destination, int32_t scale) const
{
    if (!source || !destination)
        return 0;
    TImage original;
    if (source == destination && source->GetBitCount() != 24) {
        // The destination is about to be remade at 24 bits; a failure must
        // still leave it as it was.
        original = *source;
        source = &original;
    }
    ImageFilter* filter = source->IsValid() ? FindFilter(code) : nullptr;
    if (filter) {
        // The plug-ins read and write 24-bit rows of the source's size and
        // cannot see the buffers' real sizes: make both so before handing them over.
        const TImage* input = source;
        TImage converted;
        if (source->GetBitCount() != 24) {
            converted = *source;
            if (!TEffectImage::ConvertDepth(&converted, 24))
                filter = nullptr;
            input = &converted;
        }
        if (filter && input != destination
            && (destination->GetBitCount() != 24 || destination->GetWidth() != input->GetWidth()
                || destination->GetHeight() != input->GetHeight()))
            filter = destination->Create(input->GetWidth(), input->GetHeight(), 24) ? filter : nullptr;
        if (filter) {
            const int result = filter->Apply(input->GetWidth(), input->GetHeight(), input->GetBits(),
                                             destination->GetBits(), scale);
            if (result)
                return result;
        }
    }
    if (destination != source)
        *destination = *source;
    return 0;
}

TImage* FilterPlugInManager::ApplyFilterChain(const char* text, TImage* a, TImage* b, int32_t scale) const
{
    TImage* result = a;
    if (!text || !a || !b)
        return result;
    const char* const end = text + std::strlen(text);
    const char* p = text;
    while (p && p < end) {
        if (end - p < 4)
            break;
        const uint32_t code = FilterCodeOf(p);
        ImageFilter* filter = FindFilter(code);
        if (!filter) {
            const char* semicolon = std::strchr(p, ';');
            p = semicolon ? semicolon + 1 : end;
            continue;
        }
        const char* next = filter->ParseParams(p);
        // A refused entry ends the walk like a failing filter; a plug-in that
        // answers a position outside the text would make the walk unsafe.
        if (!next || next <= p || next > end)
            break;
        p = next;
        if (!ApplyFilter(code, a, b, scale))
            break;
        result = b;
        std::swap(a, b);
    }
    return result;
}

FilterPlugInManager* GetFilterPlugInManager()
{
    static FilterPlugInManager host(FilterPlugInManager::ConfiguredFolder());
    return &host;
}

int GetFilterCount() { return GetFilterPlugInManager()->GetFilterCount(); }
ImageFilter* FindFilter(uint32_t key) { return GetFilterPlugInManager()->FindFilter(key); }

int GetFilterDisplayName(uint32_t key, char* buffer, int bufferSize)
{
    return GetFilterPlugInManager()->GetFilterDisplayName(key, buffer, bufferSize);
}

const char* GetFilterText(uint32_t key) { return GetFilterPlugInManager()->GetFilterText(key); }

int ApplyFilter(uint32_t code, TImage* source, TImage* destination, int32_t scale)
{
    return GetFilterPlugInManager()->ApplyFilter(code, source, destination, scale);
}

TImage* ApplyFilterChain(const char* text, TImage* a, TImage* b, int32_t scale)
{
    return GetFilterPlugInManager()->ApplyFilterChain(text, a, b, scale);
}

} // namespace lum::adjust
