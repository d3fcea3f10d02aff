// Small windows of the adjustment dialogs take the place of placeholder
// controls of the dialog templates, so the templates alone lay them out.
#pragma once

#include "afxwin.h"

namespace lum::adjust {

// Creates `child` as a visible plain child of `parent` (window text `text`,
// extended style `exStyle`) over the client area of the parent's control
// `placeholderId`, which is destroyed. FALSE when the parent has no such control.
BOOL CreateChildOver(CWnd& child, LPCSTR text, DWORD exStyle, UINT placeholderId, CWnd* parent, UINT id);

} // namespace lum::adjust
