// Private to the platform layer: what SHFileOperation shows the user while it
// works, each unless the caller's flags keep it quiet: the question before a
// deletion (FOF_NOCONFIRMATION), the question where an item meets a name that
// exists (FOF_NOCONFIRMATION answers "replace all"), the progress window with
// its Cancel button (FOF_SILENT), and at the end one message naming every
// item that was not done and why (FOF_NOERRORUI).
//
// User-interface thread of the operation's owner window. While the progress
// window is up its owner is disabled and the thread's messages are handled
// between items, as in any modal loop.
#pragma once

#include "shell.h"
#include "user_modal.h"

#include <memory>
#include <string>
#include <vector>

namespace lum::shell {

// The folder a path names its item in ("." for a bare name, "/" for an item
// of the root) and the item's own name: the operation and its texts both
// take paths apart this way.
std::string FolderOf(const std::string& path);
std::string NameOf(const std::string& path);

// An item the operation did not do.
struct FileFailure {
    std::string source;
    std::string target; // the name it was to have; empty for a deletion
    int error { 0 };    // a system error code or a DE_ code
    // The reason in words where the code alone does not say it (a trash
    // folder that may not be used).
    std::string reason;
};

enum class ReplaceAnswer { Replace, ReplaceAll, Skip, Cancel };

class FileOperationUi {
public:
    FileOperationUi(const SHFILEOPSTRUCT& operation, size_t itemCount);
    ~FileOperationUi();
    FileOperationUi(const FileOperationUi&) = delete;
    FileOperationUi& operator=(const FileOperationUi&) = delete;

    // Whether the sources go to the trash (or are deleted for good); true
    // without a question when the caller asked already.
    bool ConfirmDelete(const std::vector<std::string>& sources);
    // Whether `target`, which exists, gives way to `source`. An earlier
    // "replace all" (or FOF_NOCONFIRMATION) answers Replace at once.
    ReplaceAnswer ConfirmReplace(const std::string& source, const std::string& target);
    // The work reaches a new item (`nextItem`) or a file inside the current
    // one; the progress window shows it, appearing once the operation has run
    // a while. False once the user cancelled.
    bool Step(const std::string& source, const std::string& target, bool nextItem);
    bool Cancelled() const { return m_cancelled; }
    // Closes the progress window and tells the user, in one message, which
    // items were not done and why.
    void Finish(const std::vector<FileFailure>& failures);

    // The words of a failure: why the item was not done, for the operation
    // `function` (FO_COPY, ...). Exposed for the report and its tests.
    static std::string Reason(const FileFailure& failure, UINT function);
    // The message telling of the failures (empty when none).
    static std::string Report(const std::vector<FileFailure>& failures, UINT function, bool toTrash, size_t itemCount);

    // How long an operation runs before its progress window appears; tests
    // shorten it.
    static void SetProgressDelay(unsigned milliseconds);

private:
    void ShowProgress();
    void CloseProgress();
    void PumpMessages();
    HWND QuestionOwner() const;

    const SHFILEOPSTRUCT& m_op;
    size_t m_itemCount;
    size_t m_itemsStarted { 0 };
    unsigned long long m_start { 0 };
    bool m_cancelled { false };
    bool m_replaceAll { false };
    HWND m_progress { nullptr };
    std::unique_ptr<lum::ModalOwner> m_modalOwner;
};

} // namespace lum::shell
