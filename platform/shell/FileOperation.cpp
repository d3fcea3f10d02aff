// SHFileOperation on the filesystem: copy, move, rename and delete (to the
// desktop's trash with FOF_ALLOWUNDO). The whole operation is planned before
// any item is touched, the same plan lum::ListShellFileItems tells; then each
// item is done in turn. The question before a deletion, the question where an
// item meets a name that exists, the progress window and the one report of
// what was not done are FileOperationUi's, each unless the flags keep quiet.
#include "shell.h"
#include "kernel.h"

#include "kernel/FileObject.h"
#include "kernel/KernelObject.h"
#include "shell/FileOperationUi.h"
#include "shell/Trash.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <set>
#include <unistd.h>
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

using lum::shell::FolderOf;
using lum::shell::NameOf;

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

int ErrorOf(int err) { return static_cast<int>(lum::kernel::ErrorFromErrno(err)); }

// Told before each file inside a folder being copied; false stops the copy
// (the user cancelled).
using FileStep = std::function<bool(const std::string& file)>;

// Copies a file or a folder with everything in it; with `replace` existing
// files inside are replaced (folders merge).
int CopyItem(const std::string& from, const std::string& to, bool replace, const FileStep& step)
{
    struct stat st {};
    if (::lstat(from.c_str(), &st) != 0)
        return ERROR_FILE_NOT_FOUND;
    if (S_ISLNK(st.st_mode)) {
        if (replace && Exists(to))
            ::unlink(to.c_str());
        std::error_code ec;
        fs::copy_symlink(from, to, ec);
        return ec ? ErrorOf(ec.value()) : 0;
    }
    if (!S_ISDIR(st.st_mode))
        return CopyFile(from.c_str(), to.c_str(), !replace) ? 0 : LastErrorOr(ERROR_ACCESS_DENIED);
    if (!IsFolder(to) && !CreateDirectory(to.c_str(), nullptr))
        return LastErrorOr(ERROR_ACCESS_DENIED);
    std::error_code ec;
    int result = 0;
    for (const fs::directory_entry& entry : fs::directory_iterator(from, ec)) {
        const std::string name = entry.path().filename().string();
        if (!step(Join(from, name)))
            return ERROR_CANCELLED;
        const int error = CopyItem(Join(from, name), Join(to, name), replace, step);
        if (error == ERROR_CANCELLED)
            return error;
        if (error && !result)
            result = error;
    }
    return ec ? ErrorOf(ec.value()) : result;
}

int MoveItem(const std::string& from, const std::string& to, bool replace, const FileStep& step)
{
    if (replace && IsFolder(to) && IsFolder(from)) {
        // Merging into an existing folder: move what is inside, then the empty source.
        if (const int error = CopyItem(from, to, true, step))
            return error;
        std::error_code ec;
        fs::remove_all(from, ec);
        return ec ? ErrorOf(ec.value()) : 0;
    }
    // A name taken since the plan (by another program) is never replaced unasked.
    const bool taken = Exists(to);
    if (!replace && taken)
        return ERROR_ALREADY_EXISTS;
    // A file put over a file is never removed first: rename replaces it in
    // one step, and a copy from another volume replaces it only once it is
    // whole, so a move that fails (a full disk) leaves the old one in place.
    const bool fileOverFile = taken && !IsFolder(from) && !IsFolder(to);
    if (taken && !fileOverFile) {
        std::error_code ec;
        fs::remove_all(to, ec);
    }
    if (::rename(from.c_str(), to.c_str()) == 0)
        return 0;
    if (errno != EXDEV)
        return ErrorOf(errno);
    // Another volume: copy, then remove the source only when all of it arrived.
    if (const int error = CopyItem(from, to, fileOverFile, step)) {
        if (!fileOverFile) {
            std::error_code ec;
            fs::remove_all(to, ec);
        }
        return error;
    }
    std::error_code ec;
    fs::remove_all(from, ec);
    return ec ? ErrorOf(ec.value()) : 0;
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

// What becomes of one source of a move, copy or rename.
struct Plan {
    std::string source;
    std::string wanted; // the name before a collision gave it another
    std::string target;
    bool collides { false }; // the name is taken: replaced only when the user (or the flags) says so
    bool skip { false };     // nothing to do, and nothing wrong
    int error { 0 };
};

// The items of a move, copy or rename and the name each is to have, planned
// in order: a later item sees the names the earlier ones take.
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
    bool IntoFolder() const { return m_intoFolder; }
    const std::string& FirstTarget() const { return m_first; }

    std::vector<Plan> PlanAll() const
    {
        std::vector<Plan> plans;
        std::set<std::string> planned;
        for (size_t i = 0; i < m_sources.size(); ++i) {
            plans.push_back(Decide(i, planned));
            if (!plans.back().error && !plans.back().skip)
                planned.insert(plans.back().target);
        }
        return plans;
    }

private:
    Plan Decide(size_t i, const std::set<std::string>& planned) const
    {
        auto exists = [&](const std::string& path) { return Exists(path) || planned.count(path); };
        Plan plan;
        plan.source = m_sources[i];
        const std::string& source = plan.source;
        if (!Exists(source)) {
            plan.error = ERROR_FILE_NOT_FOUND;
            return plan;
        }
        // A file the program holds open (its library), or a folder above one,
        // stays where it is, as a file open without delete sharing does.
        if (m_op.wFunc != FO_COPY && !lum::kernel::PathInUseAtOrBelow(source).empty()) {
            plan.error = ERROR_SHARING_VIOLATION;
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
        else if (m_op.wFunc == FO_RENAME)
            plan.error = ERROR_ALREADY_EXISTS; // a rename never takes another item's place
        else if (Exists(target) && IsFolder(source) != IsFolder(target))
            // Nor does a file a folder's, or a folder a file's: the one there
            // would be deleted, a folder with everything in it, for the other.
            plan.error = ERROR_ALREADY_EXISTS;
        else
            plan.collides = true;
        return plan;
    }

    const SHFILEOPSTRUCT& m_op;
    std::vector<std::string> m_sources;
    std::vector<std::string> m_targets;
    std::string m_first;
    bool m_multiple { false };
    bool m_intoFolder { false };
    bool m_valid { false };
};

// One run of an operation: its items done in turn, the user asked and told
// through the operation's user interface, the failures gathered for one report.
class Run {
public:
    Run(SHFILEOPSTRUCT& op, void (*itemDone)(void*), void* context)
        : m_op(op), m_itemDone(itemDone), m_context(context)
    {
    }

    int Delete(const std::vector<std::string>& sources)
    {
        lum::shell::FileOperationUi ui(m_op, sources.size());
        if (!ui.ConfirmDelete(sources)) {
            m_op.fAnyOperationsAborted = TRUE;
            return ERROR_CANCELLED;
        }
        for (const std::string& source : sources) {
            if (!ui.Step(source, {}, true))
                break;
            DeleteOne(source);
            ItemDone();
        }
        return Finish(ui);
    }

    int Transfer(const Items& items)
    {
        const std::vector<Plan> plans = items.PlanAll();
        lum::shell::FileOperationUi ui(m_op, plans.size());
        std::unique_ptr<NameMappings> mappings;
        for (const Plan& plan : plans) {
            if (!ui.Step(plan.source, plan.target, true))
                break;
            if (!TransferOne(plan, ui, mappings))
                break;
            ItemDone();
        }
        if (mappings)
            m_op.hNameMappings = mappings.release();
        return Finish(ui);
    }

private:
    void Fail(const std::string& source, const std::string& target, int error, std::string reason = {})
    {
        m_op.fAnyOperationsAborted = TRUE;
        if (!m_result)
            m_result = error;
        m_failures.push_back({ source, target, error, std::move(reason) });
    }

    void ItemDone()
    {
        if (m_itemDone)
            m_itemDone(m_context);
    }

    int Finish(lum::shell::FileOperationUi& ui)
    {
        if (ui.Cancelled()) {
            m_op.fAnyOperationsAborted = TRUE;
            if (!m_result)
                m_result = ERROR_CANCELLED;
        }
        ui.Finish(m_failures);
        return m_result;
    }

    void DeleteOne(const std::string& source)
    {
        if (!Exists(source)) {
            // Gone already, as the caller wanted it: the result says so, the
            // user is not told of it.
            m_op.fAnyOperationsAborted = TRUE;
            if (!m_result)
                m_result = ERROR_FILE_NOT_FOUND;
            return;
        }
        if (source == "/") {
            Fail(source, {}, ERROR_ACCESS_DENIED);
            return;
        }
        if (!lum::kernel::PathInUseAtOrBelow(source).empty()) {
            Fail(source, {}, ERROR_SHARING_VIOLATION);
            return;
        }
        if (m_op.fFlags & FOF_ALLOWUNDO) {
            // What the trash cannot take stays where it is, never deleted for good instead.
            std::string problem;
            int err = 0;
            if (!lum::shell::MoveToTrash(source, &problem, &err))
                Fail(source, {}, err == EXDEV || err == 0 ? ERROR_ACCESS_DENIED : ErrorOf(err), problem);
            return;
        }
        std::error_code ec;
        fs::remove_all(source, ec);
        if (ec)
            Fail(source, {}, ErrorOf(ec.value()));
    }

    // False when the user cancelled: nothing more is done.
    bool TransferOne(const Plan& plan, lum::shell::FileOperationUi& ui, std::unique_ptr<NameMappings>& mappings)
    {
        if (plan.error) {
            Fail(plan.source, plan.target, plan.error);
            return true;
        }
        if (plan.skip)
            return true;
        const std::string& source = plan.source;
        const std::string& target = plan.target;
        bool replace = false;
        if (plan.collides && Exists(target)) {
            switch (ui.ConfirmReplace(source, target)) {
            case lum::shell::ReplaceAnswer::Cancel: return false;
            case lum::shell::ReplaceAnswer::Skip: m_op.fAnyOperationsAborted = TRUE; return true;
            default: replace = true; break;
            }
        }
        if ((m_op.fFlags & FOF_WANTMAPPINGHANDLE) && target != plan.wanted) {
            if (!mappings)
                mappings = std::make_unique<NameMappings>();
            mappings->Add(plan.wanted, target);
        }
        if (!IsFolder(FolderOf(target))) {
            std::error_code ec;
            fs::create_directories(FolderOf(target), ec);
        }
        const FileStep step = [&](const std::string& file) { return ui.Step(file, target, false); };
        const int error = m_op.wFunc == FO_COPY ? CopyItem(source, target, replace, step)
                                                : MoveItem(source, target, replace, step);
        if (error == ERROR_CANCELLED)
            return false;
        if (error)
            Fail(source, target, error);
        return true;
    }

    SHFILEOPSTRUCT& m_op;
    void (*m_itemDone)(void*);
    void* m_context;
    int m_result { 0 };
    std::vector<lum::shell::FileFailure> m_failures;
};

} // namespace

int SHFileOperation(LPSHFILEOPSTRUCT op) { return lum::RunShellFileOperation(op, nullptr, nullptr); }

int lum::RunShellFileOperation(LPSHFILEOPSTRUCT op, void (*itemDone)(void* context), void* context)
{
    if (!op)
        return ERROR_INVALID_PARAMETER;
    op->fAnyOperationsAborted = FALSE;
    op->hNameMappings = nullptr;
    const std::vector<std::string> sources = ExpandSources(SplitList(op->pFrom), op->fFlags & FOF_FILESONLY);
    if (sources.empty())
        return SplitList(op->pFrom).empty() ? ERROR_INVALID_PARAMETER : ERROR_FILE_NOT_FOUND;
    Run run(*op, itemDone, context);
    if (op->wFunc == FO_DELETE)
        return run.Delete(sources);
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
    return run.Transfer(items);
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
    if (!items.Valid())
        return FALSE;
    const std::vector<Plan> plans = items.PlanAll();
    if (plans.empty())
        return FALSE;
    for (const Plan& plan : plans)
        if (!plan.error && !plan.skip)
            item(plan.source.c_str(), plan.target.c_str(), context);
    return TRUE;
}

void SHFreeNameMappings(HANDLE mappings) { delete static_cast<NameMappings*>(mappings); }

// The desktop's file managers watch the folders they show (inotify): a change
// needs no announcing.
void SHChangeNotify(LONG, UINT, LPCVOID, LPCVOID) { }
