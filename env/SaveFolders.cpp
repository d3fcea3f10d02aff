/*
 * Picks the folder a save dialog opens in and tells whether a path lies in folders the program
 * clears by itself. Both answers rest on one test, which resolves a path and compares it component
 * by component with the temporary folder and the registered ones. The registered folders and the
 * last save folder are shared between threads under one lock.
 */
#include "env/SaveFolders.h"

#include "env/AppEnv.h"
#include "env/FolderFunctions.h"
#include "env/Mutex.h"

#include "kernel_files.h"

#include <cstdlib>
#include <filesystem>
#include <system_error>
#include <vector>

namespace lum {
namespace {

// IsInProgramScratch takes this lock itself, so the functions here call it, directly or through
// IsUsableFolder, only while not holding the lock.
Mutex g_lock;
std::vector<std::filesystem::path> g_scratch GUARDED_BY(g_lock);
std::string g_lastSaveFolder GUARDED_BY(g_lock);

// The path as the file system reaches it: links followed as far as they
// exist, "." and ".." taken out, no trailing separator.
std::filesystem::path Resolved(const std::string& path)
{
    std::error_code error;
    std::filesystem::path resolved = std::filesystem::weakly_canonical(std::filesystem::path(path), error);
    if (error)
        resolved = std::filesystem::path(path).lexically_normal();
    // A trailing separator would leave an empty last component, which matches no real name in
    // IsInside. The root has no parent to fall back to and stays.
    if (!resolved.has_filename() && resolved.has_parent_path() && resolved != resolved.root_path())
        resolved = resolved.parent_path();
    return resolved;
}

bool IsInside(const std::filesystem::path& path, const std::filesystem::path& folder)
{
    // With no components to compare, the loop would end at once and count every path as inside.
    if (folder.empty())
        return false;
    auto at = path.begin();
    for (const auto& part : folder) {
        // Whole components are compared, so /tmp/apple is not inside /tmp/app, while /tmp/app
        // itself is.
        if (at == path.end() || *at != part)
            return false;
        ++at;
    }
    return true;
}

std::filesystem::path TemporaryFolder()
{
    char folder[MAX_PATH] = "";
    const DWORD length = GetTempPath(sizeof folder, folder);
    // A length that does not fit the buffer means the path was not delivered; the empty result
    // then matches nothing in IsInside.
    return length > 0 && length < sizeof folder ? Resolved(folder) : std::filesystem::path();
}

std::string WithoutTrailingSlash(std::string folder)
{
    while (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    return folder;
}

bool IsUsableFolder(const std::string& folder)
{
    return !folder.empty() && DirectoryExists(folder.c_str()) && !IsInProgramScratch(folder);
}

} // namespace

bool IsInProgramScratch(const std::string& path)
{
    if (path.empty())
        return false;
    const std::filesystem::path resolved = Resolved(path);
    if (IsInside(resolved, TemporaryFolder()))
        return true;
    MutexLock hold(g_lock);
    for (const std::filesystem::path& folder : g_scratch)
        if (IsInside(resolved, folder))
            return true;
    return false;
}

void AddProgramScratchFolder(const std::string& folder)
{
    if (folder.empty())
        return;
    // Resolved once, before the lock is taken, so that no file system access happens under it.
    const std::filesystem::path resolved = Resolved(folder);
    MutexLock hold(g_lock);
    for (const std::filesystem::path& known : g_scratch)
        if (known == resolved)
            return;
    g_scratch.push_back(resolved);
}

std::string SaveStartFolder(const std::string& sourceFolder)
{
    if (IsUsableFolder(sourceFolder))
        return WithoutTrailingSlash(sourceFolder);
    // The value is copied out so that the lock is free again when IsUsableFolder needs it.
    std::string last;
    {
        MutexLock hold(g_lock);
        last = g_lastSaveFolder;
    }
    // Tested again because the folder may have been deleted, or registered as scratch, since it
    // was remembered.
    if (IsUsableFolder(last))
        return last;
    const char* pictures = AppEnv::Instance()->GetMyPicturesPath();
    if (pictures && IsUsableFolder(pictures))
        return WithoutTrailingSlash(pictures);
    const char* home = std::getenv("HOME");
    // The last resort is not tested for existence; an unset or empty HOME gives the root.
    return home && *home ? WithoutTrailingSlash(home) : std::string("/");
}

void RememberSaveFolder(const std::string& folder)
{
    if (folder.empty() || IsInProgramScratch(folder))
        return;
    MutexLock hold(g_lock);
    // Kept in the caller's spelling, links included, and already without the slash, so
    // SaveStartFolder returns it as it is.
    g_lastSaveFolder = WithoutTrailingSlash(folder);
}

} // namespace lum
