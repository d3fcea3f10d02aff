/*
 * Replaces a placeholder control of a dialog with a new child window of the same place and size.
 */
#include "adjust/ChildOver.h"

namespace lum::adjust {

BOOL CreateChildOver(CWnd& child, LPCSTR text, DWORD exStyle, UINT placeholderId, CWnd* parent, UINT id)
{
    if (!parent || !parent->GetSafeHwnd())
        return FALSE;
    HWND placeholder = ::GetDlgItem(parent->GetSafeHwnd(), static_cast<int>(placeholderId));
    if (!placeholder)
        return FALSE;
    // The area must be read before the placeholder is destroyed, and in the parent's coordinates,
    // which a child window is created in.
    RECT rect {};
    ::GetClientRect(placeholder, &rect);
    ::MapWindowPoints(placeholder, parent->GetSafeHwnd(), reinterpret_cast<POINT*>(&rect), 2);
    ::DestroyWindow(placeholder);
    return child.CreateEx(exStyle, AfxRegisterWndClass(CS_HREDRAW | CS_VREDRAW, ::LoadCursor(nullptr, IDC_ARROW)), text,
                          WS_CHILD | WS_VISIBLE, rect, parent, id);
}

} // namespace lum::adjust
