// The shell's texts from the resource library.
#pragma once

#include "afxstr.h"
#include "wintypes.h"

// String `id`; empty when the resource library has none.
CString LoadShellText(UINT id);
// String `id` with its "%s" replaced by `argument`. The text is never a printf
// format, so a translated text with other % signs cannot misread memory.
CString FormatShellText(UINT id, const char* argument);
// The program's title (string 0xE000).
CString ProgramTitle();
