/*
 * Routes the print screens' messages through one replaceable object; g_prompts is never null.
 */
#include "print/ui/PrintPrompts.h"

#include "uikit/UIMessageBoxDlg.h"

#include "afxstr.h"

namespace {
PrintPrompts g_messageBox;
// Not owned: whoever sets other prompts must keep them alive until SetPrintPrompts(nullptr) brings
// the built-in ones back.
PrintPrompts* g_prompts = &g_messageBox;
} // namespace

int PrintPrompts::Show(const std::string& text, UINT style)
{
    UIMessageBoxDlg box(text.c_str(), style);
    return static_cast<int>(box.DoModal());
}

PrintPrompts& GetPrintPrompts() { return *g_prompts; }

void SetPrintPrompts(PrintPrompts* prompts) { g_prompts = prompts ? prompts : &g_messageBox; }

std::string LoadPrintString(UINT id)
{
    CString text;
    if (!text.LoadString(id))
        return {};
    return std::string(static_cast<LPCSTR>(text));
}

int ShowPrintMessage(UINT id, UINT style) { return GetPrintPrompts().Show(LoadPrintString(id), style); }
