// SHFileOperation on the filesystem. There is no progress or confirmation
// dialog: the flags that would answer a dialog decide instead, and anything
// that would need a person's answer is skipped and reported.
#include "shell.h"
#include "kernel.h"
#include "user_dialog.h"

#include "shell/Trash.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

std::vector<std::string> SplitList(LPCSTR list)
{
    std::vector<std::string> items;
    if (!list)
        return items;
    while (*list) {
        items.emplace_back(list);
        list += items.back().size() + 1;
    }
    return items;
}

std::string WithoutFinalSlash(std::string path)
{
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    return path;
}

std::string Absolute(const std::string& path)
{
    char full[4096];
    if (GetFullPathName(path.c_str(), sizeof full, full, nullptr) == 0)
        return WithoutFinalSlash(path);
    return WithoutFinalSlash(full);
}

std::string FolderOf(const std::string& path)
{
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string NameOf(const std::string& path) { return path.substr(path.rfind('/') + 1); }

std::string Join(const std::string& folder, const std::string& name) { return folder == "/" ? "/" + name : folder + "/" + name; }

bool Exists(const std::string& path)
{
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0;
}

bool IsFolder(const std::string& path)
{
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool HasWildcard(const std::string& path)
{
    const std::string name = NameOf(path);
    return name.find_first_of("*?") != std::string::npos;
}

// The sources with wildcards in their last component expanded.
std::vector<std::string> ExpandSources(const std::vector<std::string>& sources, bool filesOnly)
{
    std::vector<std::string> expanded;
    for (const std::string& source : sources) {
        if (!HasWildcard(source)) {
            expanded.push_back(Absolute(source));
            continue;
        }
        const std::string folder = Absolute(FolderOf(source));
        WIN32_FIND_DATA data;
        HANDLE find = FindFirstFile(source.c_str(), &data);
        if (find == INVALID_HANDLE_VALUE)
            continue;
        do {
            const std::string name = data.cFileName;
            if (name == "." || name == "..")
                continue;
            if (filesOnly && (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
                continue;
            expanded.push_back(Join(folder, name));
        } while (FindNextFile(find, &data));
        FindClose(find);
    }
    return expanded;
}

// "photo (2).jpg", "photo (3).jpg", ...: the first free name beside `path`.
std::string FreeName(const std::string& path, const std::function<bool(const std::string&)>& exists)
{
    const std::string folder = FolderOf(path);
    const std::string name = NameOf(path);
    const size_t dot = IsFolder(path) ? std::string::npos : name.rfind('.');
    const std::string stem = dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
    const std::string extension = dot == std::string::npos || dot == 0 ? "" : name.substr(dot);
    for (int n = 2; n < 100000; ++n) {
        const std::string candidate = Join(folder, stem + " (" + std::to_string(n) + ")" + extension);
        if (!exists(candidate))
            return candidate;
    }
    return {};
}

bool IsInside(const std::string& path, const std::string& folder)
{
    return path.size() > folder.size() && path.compare(0, folder.size(), folder) == 0
        && (folder == "/" || path[folder.size()] == '/');
}

int LastErrorOr(int fallback)
{
    const DWORD error = GetLastError();
    return error ? int(error) : fallback;
}

// Copies a file or a folder with everything in it; with `replace` existing
// files inside are replaced (folders merge).
int CopyItem(const std::string& from, const std::string& to, bool replace)
{
    struct stat st {};
    if (::lstat(from.c_str(), &st) != 0)
        return ERROR_FILE_NOT_FOUND;
    if (S_ISLNK(st.st_mode)) {
        std::error_code ec;
        if (replace && Exists(to))
            fs::remove(to, ec);
        fs::copy_symlink(from, to, ec);
        return ec ? ERROR_ACCESS_DENIED : 0;
    }
    if (!S_ISDIR(st.st_mode))
        return CopyFile(from.c_str(), to.c_str(), !replace) ? 0 : LastErrorOr(ERROR_ACCESS_DENIED);
    if (!IsFolder(to) && !CreateDirectory(to.c_str(), nullptr))
        return LastErrorOr(ERROR_ACCESS_DENIED);
    std::error_code ec;
    int result = 0;
    for (const fs::directory_entry& entry : fs::directory_iterator(from, ec)) {
        const std::string name = entry.path().filename().string();
        if (const int error = CopyItem(Join(from, name), Join(to, name), replace); error && !result)
            result = error;
    }
    return ec ? ERROR_ACCESS_DENIED : result;
}

int MoveItem(const std::string& from, const std::string& to, bool replace)
{
    if (replace && IsFolder(to) && IsFolder(from)) {
        // Merging into an existing folder: move what is inside, then the empty source.
        if (const int error = CopyItem(from, to, true))
            return error;
        std::error_code ec;
        fs::remove_all(from, ec);
        return ec ? ERROR_ACCESS_DENIED : 0;
    }
    if (replace && Exists(to)) {
        std::error_code ec;
        fs::remove_all(to, ec);
    }
    if (::rename(from.c_str(), to.c_str()) == 0)
        return 0;
    if (errno != EXDEV)
        return int(errno == ENOENT ? ERROR_FILE_NOT_FOUND : ERROR_ACCESS_DENIED);
    // Another volume: copy, then remove the source only when all of it arrived.
    if (const int error = CopyItem(from, to, false)) {
        std::error_code ec;
        fs::remove_all(to, ec);
        return error;
    }
    std::error_code ec;
    fs::remove_all(from, ec);
    return ec ? ERROR_ACCESS_DENIED : 0;
}

// Tells the user why items were not moved to the trash: they stay, never
// deleted for good in its place.
void ReportKept(HWND owner, const std::string& refusal, const std::vector<std::string>& kept)
{
    const std::string what = kept.size() == 1 ? "\"" + NameOf(kept[0]) + "\" was"
                                              : std::to_string(kept.size()) + " items were";
    const std::string text = refusal + "\n\n" + what + " not moved to the trash and " + (kept.size() == 1 ? "stays" : "stay")
        + " where " + (kept.size() == 1 ? "it is." : "they are.");
    MessageBox(owner, text.c_str(), "Delete", MB_OK | MB_ICONEXCLAMATION);
}

struct NameMappings {
    SHNAMEMAPPINGHANDLE header {}; // first, so the handle points at it
    std::vector<SHNAMEMAPPING> items;
    std::vector<std::unique_ptr<char[]>> texts;

    void Add(const std::string& from, const std::string& to)
    {
        auto copy = [&](const std::string& text) {
            texts.push_back(std::make_unique<char[]>(text.size() + 1));
            memcpy(texts.back().get(), text.c_str(), text.size() + 1);
            return texts.back().get();
        };
        items.push_back(SHNAMEMAPPING { copy(from), copy(to), int(from.size()), int(to.size()) });
        header.uNumberOfMappings = UINT(items.size());
        header.lpSHNameMapping = items.data();
    }
};

} // namespace

namespace {

// The items of a move, copy or rename and the name each is to have, decided
// one after the other as the operation goes.
class Items {
public:
    explicit Items(const SHFILEOPSTRUCT& op)
        : m_op(op), m_sources(ExpandSources(SplitList(op.pFrom), op.fFlags & FOF_FILESONLY)),
          m_targets(SplitList(op.pTo))
    {
        m_multiple = (op.fFlags & FOF_MULTIDESTFILES) && op.wFunc != FO_RENAME;
        if (m_targets.empty() || (m_multiple && m_targets.size() != m_sources.size()))
            return;
        m_first = Absolute(m_targets[0]);
        // Several sources, or a pattern that may match several, go into a folder.
        bool pattern = false;
        for (const std::string& source : SplitList(op.pFrom))
            pattern = pattern || HasWildcard(source);
        m_intoFolder = op.wFunc != FO_RENAME && !m_multiple && (IsFolder(m_first) || m_sources.size() > 1 || pattern);
        m_valid = true;
    }
    bool Valid() const { return m_valid; }
    const std::vector<std::string>& Sources() const { return m_sources; }
    bool IntoFolder() const { return m_intoFolder; }
    const std::string& FirstTarget() const { return m_first; }

    struct Plan {
        std::string wanted; // the name before a collision gave it another
        std::string target;
        bool replace { false };
        bool skip { false }; // nothing to do, and nothing wrong
        int error { 0 };
    };
    // What becomes of the source: its name at the target, or why it is not
    // done. `planned` holds the names earlier items take when they are not
    // on disk yet.
    Plan Decide(size_t i, const std::set<std::string>* planned) const
    {
        auto exists = [&](const std::string& path) { return Exists(path) || (planned && planned->count(path)); };
        Plan plan;
        const std::string& source = m_sources[i];
        if (!Exists(source)) {
            plan.error = ERROR_FILE_NOT_FOUND;
            return plan;
        }
        if (m_multiple)
            plan.target = Absolute(m_targets[i]);
        else if (m_intoFolder)
            plan.target = Join(m_first, NameOf(source));
        else if (m_op.wFunc == FO_RENAME && m_targets[0].find('/') == std::string::npos)
            plan.target = Join(FolderOf(source), m_targets[0]); // a bare new name stays in the folder
        else
            plan.target = m_first;
        plan.wanted = plan.target;
        const std::string& target = plan.wanted;
        if (IsFolder(source) && (target == source || IsInside(target, source)) && m_op.wFunc != FO_RENAME
            && !(target == source && (m_op.fFlags & FOF_RENAMEONCOLLISION) && m_op.wFunc == FO_COPY)) {
            plan.error = target == source ? DE_SAMEFILE : DE_DESTSUBTREE;
            return plan;
        }
        if (!exists(target))
            return plan;
        if (m_op.wFunc == FO_RENAME && target == source)
            plan.skip = true;
        else if ((m_op.fFlags & FOF_RENAMEONCOLLISION) && m_op.wFunc != FO_RENAME) {
            plan.target = FreeName(target, exists);
            if (plan.target.empty())
                plan.error = ERROR_ALREADY_EXISTS;
        } else if (target == source)
            plan.error = DE_SAMEFILE;
        else if ((m_op.fFlags & FOF_NOCONFIRMATION) && m_op.wFunc != FO_RENAME)
            plan.replace = true; // the caller answered "yes to all" beforehand
        else
            plan.error = ERROR_ALREADY_EXISTS;
        return plan;
    }

private:
    const SHFILEOPSTRUCT& m_op;
    std::vector<std::string> m_sources;
    std::vector<std::string> m_targets;
    std::string m_first;
    bool m_multiple { false };
    bool m_intoFolder { false };
    bool m_valid { false };
};

} // namespace

int SHFileOperation(LPSHFILEOPSTRUCT op)
{
    if (!op)
        return ERROR_INVALID_PARAMETER;
    op->fAnyOperationsAborted = FALSE;
    op->hNameMappings = nullptr;
    const WORD flags = op->fFlags;
    const std::vector<std::string> sources = ExpandSources(SplitList(op->pFrom), flags & FOF_FILESONLY);
    if (sources.empty())
        return SplitList(op->pFrom).empty() ? ERROR_INVALID_PARAMETER : ERROR_FILE_NOT_FOUND;

    int result = 0;
    auto fail = [&](int error) {
        op->fAnyOperationsAborted = TRUE;
        if (!result)
            result = error;
    };

    if (op->wFunc == FO_DELETE) {
        std::vector<std::string> kept; // by a trash folder that may not be used
        std::string refusal;
        for (const std::string& source : sources) {
            if (source == "/" || !Exists(source)) {
                fail(source == "/" ? ERROR_ACCESS_DENIED : ERROR_FILE_NOT_FOUND);
                continue;
            }
            if (flags & FOF_ALLOWUNDO) {
                std::string problem;
                if (!lum::shell::MoveToTrash(source, &problem)) {
                    fail(ERROR_ACCESS_DENIED);
                    if (!problem.empty()) {
                        kept.push_back(source);
                        refusal = problem;
                    }
                }
            } else {
                std::error_code ec;
                fs::remove_all(source, ec);
                if (ec)
                    fail(ERROR_ACCESS_DENIED);
            }
        }
        if (!kept.empty() && !(flags & FOF_NOERRORUI))
            ReportKept(op->hwnd, refusal, kept);
        return result;
    }

    if (op->wFunc != FO_COPY && op->wFunc != FO_MOVE && op->wFunc != FO_RENAME)
        return ERROR_INVALID_PARAMETER;
    const Items items(*op);
    if (!items.Valid())
        return ERROR_INVALID_PARAMETER;
    if (items.IntoFolder() && !IsFolder(items.FirstTarget())) {
        // Several items go into a folder that is made for them.
        std::error_code ec;
        fs::create_directories(items.FirstTarget(), ec);
        if (ec)
            return ERROR_PATH_NOT_FOUND;
    }

    std::unique_ptr<NameMappings> mappings;
    for (size_t i = 0; i < items.Sources().size(); ++i) {
        const std::string& source = items.Sources()[i];
        const Items::Plan plan = items.Decide(i, nullptr);
        if (plan.error) {
            fail(plan.error);
            continue;
        }
        if (plan.skip)
            continue;
        const std::string& target = plan.target;
        if ((flags & FOF_WANTMAPPINGHANDLE) && target != plan.wanted) {
            if (!mappings)
                mappings = std::make_unique<NameMappings>();
            mappings->Add(plan.wanted, target);
        }
        if (!IsFolder(FolderOf(target))) {
            std::error_code ec;
            fs::create_directories(FolderOf(target), ec);
        }
        const int error = op->wFunc == FO_COPY ? CopyItem(source, target, plan.replace) : MoveItem(source, target, plan.replace);
        if (error)
            fail(error);
    }
    if (mappings)
        op->hNameMappings = mappings.release();
    return result;
}

BOOL lum::ListShellFileItems(const SHFILEOPSTRUCT* op, void (*item)(const char* from, const char* to, void* context),
                             void* context)
{
    if (!op || !item)
        return FALSE;
    if (op->wFunc == FO_DELETE) {
        const std::vector<std::string> sources = ExpandSources(SplitList(op->pFrom), op->fFlags & FOF_FILESONLY);
        for (const std::string& source : sources)
            item(source.c_str(), nullptr, context);
        return sources.empty() ? FALSE : TRUE;
    }
    if (op->wFunc != FO_COPY && op->wFunc != FO_MOVE && op->wFunc != FO_RENAME)
        return FALSE;
    const Items items(*op);
    if (!items.Valid() || items.Sources().empty())
        return FALSE;
    std::set<std::string> planned;
    for (size_t i = 0; i < items.Sources().size(); ++i) {
        const Items::Plan plan = items.Decide(i, &planned);
        if (plan.error || plan.skip)
            continue;
        planned.insert(plan.target);
        item(items.Sources()[i].c_str(), plan.target.c_str(), context);
    }
    return TRUE;
}

void SHFreeNameMappings(HANDLE mappings) { delete static_cast<NameMappings*>(mappings); }

// The desktop's file managers watch the folders they show (inotify): a change
// needs no announcing.
void SHChangeNotify(LONG, UINT, LPCVOID, LPCVOID) { }
