// Run-time libraries: shared objects opened with dlopen, and the system's own
// library names answered from the table of built-in entry points.
#include "kernel/BuiltinModules.h"
#include "kernel/DataModules.h"
#include "res/ResourceFile.h"

#include "kernel_handles.h"
#include "kernel_system.h"
#include "checked_mutex.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <dlfcn.h>
#include <elf.h>
#include <fcntl.h>
#include <link.h>
#include <map>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace lum::kernel {
namespace {

struct Module {
    std::string name;                   // lower-case file name, as the program spells it
    std::string path;                   // what GetModuleFileName answers
    void* dl { nullptr };               // null for a built-in module
    bool builtin { false };
    int loads { 0 };                    // LoadLibrary calls not yet freed
    std::map<std::string, void*> procs; // built-in entry points
    std::shared_ptr<void> data;         // a resource file's contents (no dl then)
};

struct ModuleTable {
    lum::Mutex lock;
    std::vector<std::unique_ptr<Module>> modules GUARDED_BY(lock);
    std::unique_ptr<Module> main GUARDED_BY(lock);
};

ModuleTable& Modules()
{
    static ModuleTable* table = new ModuleTable; // built-ins register from static initialisers
    return *table;
}

// The system libraries the program asks for; they load even before any area
// registered an entry point in them, so only the entry point can be missing.
const char* const kSystemLibraries[] = { "kernel32.dll", "user32.dll", "gdi32.dll", "msimg32.dll", "comctl32.dll",
    "shell32.dll", "uxtheme.dll", "advapi32.dll", "ole32.dll", "oleaut32.dll", "shlwapi.dll", "version.dll" };

std::string Lower(std::string s)
{
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}

std::string BaseName(const std::string& path)
{
    size_t cut = path.find_last_of("/\\");
    return cut == std::string::npos ? path : path.substr(cut + 1);
}

// "user32" -> "user32.dll": Windows adds the extension a name lacks.
std::string ModuleKey(const std::string& name)
{
    std::string key = Lower(BaseName(name));
    if (key.find('.') == std::string::npos)
        key += ".dll";
    return key;
}

bool EndsWithDll(const std::string& name)
{
    return name.size() >= 4 && Lower(name.substr(name.size() - 4)) == ".dll";
}

// "X.dll" -> "X.so"; a name without an extension gets ".so".
std::string SharedObjectName(const std::string& name)
{
    if (EndsWithDll(name))
        return name.substr(0, name.size() - 4) + ".so";
    if (BaseName(name).find('.') == std::string::npos)
        return name + ".so";
    return name;
}

std::string ExecutablePath()
{
    char buffer[4096];
    ssize_t n = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    if (n <= 0)
        return {};
    buffer[n] = '\0';
    return buffer;
}

Module& MainModule(ModuleTable& table) REQUIRES(table.lock)
{
    if (!table.main) {
        table.main = std::make_unique<Module>();
        table.main->path = ExecutablePath();
        table.main->name = Lower(BaseName(table.main->path));
        table.main->dl = dlopen(nullptr, RTLD_NOW);
    }
    return *table.main;
}

bool IsSystemLibrary(const std::string& key)
{
    return std::any_of(std::begin(kSystemLibraries), std::end(kSystemLibraries), [&](const char* n) { return key == n; });
}

Module* FindBuiltin(ModuleTable& table, const std::string& key, bool create) REQUIRES(table.lock)
{
    for (auto& module : table.modules)
        if (module->builtin && module->name == key)
            return module.get();
    if (!create)
        return nullptr;
    auto module = std::make_unique<Module>();
    module->name = key;
    module->builtin = true;
    std::string exe = ExecutablePath();
    module->path = exe.substr(0, exe.rfind('/') + 1) + key;
    table.modules.push_back(std::move(module));
    return table.modules.back().get();
}

Module* FromHandle(ModuleTable& table, HMODULE handle) REQUIRES(table.lock)
{
    auto* wanted = reinterpret_cast<Module*>(handle);
    if (wanted && wanted == table.main.get())
        return wanted;
    for (auto& module : table.modules)
        if (module.get() == wanted)
            return wanted;
    return nullptr;
}

bool FileExists(const std::string& path)
{
    struct stat st {};
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// Whether every part of a 64-bit ELF file that the dynamic linker maps
// (its program headers and loadable segments) lies inside the file. The
// linker maps a segment whether or not the file holds it, and touching the
// missing part ends the process with SIGBUS: a plug-in cut short (a copy or
// an update broken off) must be refused, not crash the program that loads
// it. Anything but a 64-bit ELF file is left to the linker, which refuses it.
bool ElfFitsItsFile(const std::string& path)
{
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return true;
    struct stat st {};
    Elf64_Ehdr header {};
    bool fits = fstat(fd, &st) == 0;
    const auto size = static_cast<uint64_t>(st.st_size);
    if (fits && pread(fd, &header, sizeof header, 0) == static_cast<ssize_t>(sizeof header)
        && std::memcmp(header.e_ident, ELFMAG, SELFMAG) == 0 && header.e_ident[EI_CLASS] == ELFCLASS64) {
        const uint64_t table = static_cast<uint64_t>(header.e_phnum) * header.e_phentsize;
        fits = header.e_phentsize == sizeof(Elf64_Phdr) && header.e_phoff <= size && table <= size - header.e_phoff;
        for (uint16_t i = 0; fits && i < header.e_phnum; ++i) {
            Elf64_Phdr segment {};
            fits = pread(fd, &segment, sizeof segment, static_cast<off_t>(header.e_phoff + i * sizeof segment))
                == static_cast<ssize_t>(sizeof segment);
            if (fits && segment.p_type == PT_LOAD)
                fits = segment.p_offset <= size && segment.p_filesz <= size - segment.p_offset;
        }
    }
    close(fd);
    return fits;
}

} // namespace

std::shared_ptr<void> ModuleData(HMODULE handle)
{
    auto& table = Modules();
    lum::MutexLock guard(table.lock);
    Module* module = FromHandle(table, handle);
    return module ? module->data : nullptr;
}

void RegisterBuiltinProc(const char* module, const char* name, void* proc)
{
    if (!module || !name)
        return;
    auto& table = Modules();
    lum::MutexLock guard(table.lock);
    FindBuiltin(table, ModuleKey(module), true)->procs[name] = proc;
}

} // namespace lum::kernel

using namespace lum::kernel;

HMODULE LoadLibrary(LPCSTR fileName) { return LoadLibraryEx(fileName, nullptr, 0); }

HMODULE LoadLibraryEx(LPCSTR fileName, HANDLE /*reserved*/, DWORD flags)
{
    if (!fileName || !*fileName) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    std::string name = fileName;
    auto& table = Modules();
    lum::MutexLock guard(table.lock);

    bool hasFolder = name.find('/') != std::string::npos;
    if (!hasFolder) {
        std::string key = ModuleKey(name);
        Module* builtin = FindBuiltin(table, key, false);
        if (builtin || IsSystemLibrary(key))
            return reinterpret_cast<HMODULE>(builtin ? builtin : FindBuiltin(table, key, true));
    }

    // Candidate files in search order; a bare name last goes to the dynamic
    // linker's own search of the library path.
    std::vector<std::string> files;
    std::vector<std::string> bareNames;
    std::string shared = SharedObjectName(name);
    if (hasFolder) {
        files = { shared, name };
    } else {
        std::string exe = MainModule(table).path;
        std::string folder = exe.substr(0, exe.rfind('/') + 1);
        files = { folder + shared, folder + name };
        bareNames = { shared, name };
        // The resource library "X.dll" is the resource file "X" beside the executable.
        if (EndsWithDll(name))
            files.push_back(folder + name.substr(0, name.size() - 4));
    }
    for (const auto& file : files) {
        if (!FileExists(file) || !lum::res::IsResourceFile(file))
            continue;
        char resolved[PATH_MAX];
        std::string path = realpath(file.c_str(), resolved) ? resolved : file;
        for (auto& module : table.modules) {
            if (module->data && module->path == path) {
                ++module->loads;
                return reinterpret_cast<HMODULE>(module.get());
            }
        }
        std::string reason;
        auto resources = lum::res::ResourceFile::Load(path, reason);
        if (!resources) {
            std::fprintf(stderr, "%s\n", reason.c_str());
            SetLastError(ERROR_BAD_FORMAT);
            return nullptr;
        }
        auto module = std::make_unique<Module>();
        module->name = Lower(BaseName(name));
        module->path = path;
        module->data = std::move(resources);
        module->loads = 1;
        table.modules.push_back(std::move(module));
        return reinterpret_cast<HMODULE>(table.modules.back().get());
    }
    int mode = (flags & (DONT_RESOLVE_DLL_REFERENCES | LOAD_LIBRARY_AS_DATAFILE)) ? RTLD_LAZY : RTLD_NOW;
    mode |= RTLD_LOCAL;
    void* dl = nullptr;
    std::string loadedPath;
    DWORD error = ERROR_MOD_NOT_FOUND;
    for (const auto& file : files) {
        if (!FileExists(file))
            continue;
        if (!ElfFitsItsFile(file)) {
            error = ERROR_BAD_EXE_FORMAT;
            continue;
        }
        dl = dlopen(file.c_str(), mode);
        if (dl) {
            char resolved[PATH_MAX];
            loadedPath = realpath(file.c_str(), resolved) ? resolved : file;
            break;
        }
        error = ERROR_BAD_EXE_FORMAT; // there, but not a library we can load
    }
    for (size_t i = 0; !dl && error == ERROR_MOD_NOT_FOUND && i < bareNames.size(); ++i) {
        dl = dlopen(bareNames[i].c_str(), mode);
        if (dl) {
            link_map* map = nullptr;
            if (dlinfo(dl, RTLD_DI_LINKMAP, &map) == 0 && map && map->l_name)
                loadedPath = map->l_name;
        }
    }
    if (!dl) {
        SetLastError(error);
        return nullptr;
    }
    for (auto& module : table.modules) {
        if (module->dl == dl) {
            ++module->loads; // dlopen counted this load as well; FreeLibrary undoes one
            return reinterpret_cast<HMODULE>(module.get());
        }
    }
    auto module = std::make_unique<Module>();
    module->name = Lower(BaseName(name));
    module->path = loadedPath.empty() ? name : loadedPath;
    module->dl = dl;
    module->loads = 1;
    table.modules.push_back(std::move(module));
    return reinterpret_cast<HMODULE>(table.modules.back().get());
}

BOOL FreeLibrary(HMODULE handle)
{
    auto& table = Modules();
    lum::MutexLock guard(table.lock);
    Module* module = FromHandle(table, handle);
    if (!module) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    if (module->builtin || module == table.main.get())
        return TRUE;
    if (module->dl)
        dlclose(module->dl);
    if (--module->loads == 0)
        std::erase_if(table.modules, [&](const auto& m) { return m.get() == module; });
    return TRUE;
}

FARPROC GetProcAddress(HMODULE handle, LPCSTR procName)
{
    auto& table = Modules();
    lum::MutexLock guard(table.lock);
    if (!handle)
        handle = reinterpret_cast<HMODULE>(&MainModule(table));
    Module* module = FromHandle(table, handle);
    if (!module) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    // An ordinal (a "name" below 0x10000) names nothing here.
    if (!procName || reinterpret_cast<uintptr_t>(procName) < 0x10000) {
        SetLastError(ERROR_PROC_NOT_FOUND);
        return nullptr;
    }
    void* proc = nullptr;
    if (module->builtin) {
        auto it = module->procs.find(procName);
        proc = it == module->procs.end() ? nullptr : it->second;
    } else if (module->data) {
        proc = nullptr; // a resource file has no code
    } else {
        proc = dlsym(module->dl, procName);
    }
    if (!proc) {
        SetLastError(ERROR_PROC_NOT_FOUND);
        return nullptr;
    }
    return reinterpret_cast<FARPROC>(proc);
}

HMODULE GetModuleHandle(LPCSTR moduleName)
{
    auto& table = Modules();
    lum::MutexLock guard(table.lock);
    if (!moduleName)
        return reinterpret_cast<HMODULE>(&MainModule(table));
    std::string name = moduleName;
    std::string key = ModuleKey(name);
    if (name.find('/') == std::string::npos) {
        if (Module* builtin = FindBuiltin(table, key, IsSystemLibrary(key)))
            return reinterpret_cast<HMODULE>(builtin);
    }
    std::string shared = Lower(BaseName(SharedObjectName(name)));
    for (auto& module : table.modules) {
        if (module->builtin)
            continue;
        std::string loaded = Lower(BaseName(module->path));
        if (module->name == key || module->name == Lower(BaseName(name)) || loaded == shared)
            return reinterpret_cast<HMODULE>(module.get());
    }
    SetLastError(ERROR_MOD_NOT_FOUND);
    return nullptr;
}

DWORD GetModuleFileName(HMODULE handle, LPSTR fileName, DWORD size)
{
    std::string path;
    {
        auto& table = Modules();
        lum::MutexLock guard(table.lock);
        Module* module = handle ? FromHandle(table, handle) : &MainModule(table);
        if (!module) {
            SetLastError(ERROR_MOD_NOT_FOUND);
            return 0;
        }
        path = module->path;
    }
    if (!fileName || size == 0) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    if (path.size() + 1 > size) {
        // Truncated and terminated; the full size is not reported.
        std::memcpy(fileName, path.data(), size - 1);
        fileName[size - 1] = '\0';
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return size;
    }
    std::memcpy(fileName, path.c_str(), path.size() + 1);
    SetLastError(ERROR_SUCCESS);
    return static_cast<DWORD>(path.size());
}
