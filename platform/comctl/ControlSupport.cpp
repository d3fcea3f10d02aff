/*
 * Helpers that pass control notifications to the parent window and draw solid shapes. Each drawing
 * helper creates its own pen or brush and deletes it before returning, so callers own no drawing
 * object.
 */
#include "comctl/ControlSupport.h"
#include "kernel.h"

#include <algorithm>
#include <cstring>

namespace lum::comctl {

LRESULT SendNotify(HWND control, UINT code, NMHDR* header)
{
    header->hwndFrom = control;
    header->idFrom = static_cast<UINT_PTR>(GetDlgCtrlID(control));
    header->code = code;
    HWND parent = GetParent(control);
    // The header is already filled here, so a control without a parent still leaves it complete
    // and just gets 0.
    if (!parent)
        return 0;
    return SendMessage(parent, WM_NOTIFY, header->idFrom, reinterpret_cast<LPARAM>(header));
}

LRESULT SendSimpleNotify(HWND control, UINT code)
{
    NMHDR header;
    return SendNotify(control, code, &header);
}

POINT PointFromLParam(LPARAM lParam)
{
    return { GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam) };
}

COLORREF SysColor(int index)
{
    return GetSysColor(index);
}

void FillSolid(HDC dc, const RECT& rect, COLORREF color)
{
    HBRUSH brush = CreateSolidBrush(color);
    FillRect(dc, &rect, brush);
    DeleteObject(brush);
}

void FrameSolid(HDC dc, const RECT& rect, COLORREF color)
{
    HBRUSH brush = CreateSolidBrush(color);
    FrameRect(dc, &rect, brush);
    DeleteObject(brush);
}

void DrawLine(HDC dc, int x1, int y1, int x2, int y2, COLORREF color)
{
    HPEN pen = CreatePen(PS_SOLID, 1, color);
    HGDIOBJ old = SelectObject(dc, pen);
    MoveToEx(dc, x1, y1, nullptr);
    LineTo(dc, x2, y2);
    // A pen must not be deleted while selected, so the old one goes back first.
    SelectObject(dc, old);
    DeleteObject(pen);
}

} // namespace lum::comctl
