/*
 * Fetches the text of a resource or a dialog control as a std::string, selects an edit's text and
 * formats printf-style into a string sized to fit.
 */
#include "browser/DialogText.h"

#include "afxstr.h"
#include "afxwin.h"
#include "user_controls.h"

#include <cstdarg>
#include <cstdio>

namespace browserdlg {

std::string LoadText(UINT id)
{
    CString text;
    text.LoadString(id);
    return static_cast<LPCSTR>(text);
}

std::string ItemText(CWnd* dialog, int id)
{
    CString text;
    dialog->GetDlgItemText(id, text);
    return static_cast<LPCSTR>(text);
}

void FocusAndSelectAll(CWnd* dialog, int id)
{
    if (CWnd* edit = dialog->GetDlgItem(id)) {
        edit->SetFocus();
        edit->SendMessage(EM_SETSEL, 0, -1);
        edit->SendMessage(EM_SCROLLCARET, 0, 0);
    }
}

std::string Format(const char* format, ...)
{
    if (!format)
        return {};
    va_list args;
    va_start(args, format);
    va_list copy;
    va_copy(copy, args);
    // This pass only measures, and uses up its argument list, hence the copy. The size leaves out
    // the terminating null: "abc" gives 3, so the buffer takes 4 bytes and is then cut to 3.
    const int size = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    std::string text;
    if (size > 0) {
        text.resize(static_cast<size_t>(size) + 1);
        std::vsnprintf(text.data(), text.size(), format, args);
        text.resize(static_cast<size_t>(size));
    }
    va_end(args);
    return text;
}

} // namespace browserdlg
