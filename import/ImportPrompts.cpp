/*
 * Gives the import its message texts and the one object that shows them. Texts come from string
 * resources, with a file name, a list of names or the system's own error words worked in; callers
 * then pass the result to the prompts in force. Those prompts are a file-wide pointer that is
 * never null, since setting none falls back to the built-in message box.
 */
#include "import/ImportPrompts.h"

#include "resources/import_ids.h"

#include "env/TextFunctions.h"

#include "uikit/UIMessageBoxDlg.h"

#include "afxstr.h"
#include "kernel.h"
#include "winerror.h"

namespace {
ImportPrompts g_messageBox;
ImportPrompts* g_prompts = &g_messageBox;
} // namespace

int ImportPrompts::Show(const std::string& text, UINT style)
{
    UIMessageBoxDlg box(text.c_str(), style);
    return static_cast<int>(box.DoModal());
}

ImportPrompts& GetImportPrompts() { return *g_prompts; }

// The pointer is kept without ownership, so the caller's object must outlive its use here.
void SetImportPrompts(ImportPrompts* prompts) { g_prompts = prompts ? prompts : &g_messageBox; }

std::string LoadImportString(UINT id)
{
    CString text;
    if (!text.LoadString(id))
        return {};
    return std::string(static_cast<LPCSTR>(text));
}

std::string FormatImportString(UINT id, const std::string& text)
{
    std::string format = LoadImportString(id);
    size_t at = format.find("%s");
    // One replacement and no printf, so a percent sign inside the inserted name stays plain text.
    if (at != std::string::npos)
        format.replace(at, 2, text);
    return format;
}

std::string KeptOnMediumText(const std::vector<std::string>& files, UINT why)
{
    std::string text = LoadImportString(why) + "\n";
    if (!files.empty())
        text += "\n" + NameLines(files, 10, LoadImportString(IDS_IMPORT_MORE_REFUSED));
    return text;
}

std::string SystemWords(DWORD error)
{
    if (!error)
        return {};
    std::string words;
    LPSTR cause = nullptr;
    // The system allocates the buffer and writes its address into cause, hence the cast and the
    // LocalFree below. Inserts are ignored because no arguments are supplied for them.
    if (FormatMessage(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS | FORMAT_MESSAGE_ALLOCATE_BUFFER,
                      nullptr, error, 0, reinterpret_cast<LPSTR>(&cause), 0, nullptr)
        && cause) {
        words = cause;
        while (!words.empty() && (words.back() == '\n' || words.back() == '\r' || words.back() == ' '))
            words.pop_back();
    }
    if (cause)
        LocalFree(cause);
    return words;
}

std::string CopyFailedText(const std::string& file, DWORD error)
{
    const bool full = error == ERROR_DISK_FULL || error == ERROR_HANDLE_DISK_FULL;
    std::string text = FormatImportString(full ? IDS_IMPORT_DISK_FULL : IDS_IMPORT_COPY_FAILED, file);
    // A full disk is already explained by its own text, and error 0 has no words to add.
    if (full || !error)
        return text;
    // Any other cause (a folder that refuses writing, a card file gone) in
    // the system's words, so that the user knows what to mend.
    const std::string words = SystemWords(error);
    if (!words.empty())
        text += "\n\n" + words;
    return text;
}
