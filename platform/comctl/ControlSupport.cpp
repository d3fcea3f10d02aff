#include "comctl/ControlSupport.h"
#include "kernel.h"

#include <algorithm>
#include <cstring>

namespace lum::comctl {

bool RegisterControlClass(const char* name, WNDPROC proc, UINT style)
{
    WNDCLASSEX wc;
    wc.style = style;
    wc.lpfnWndProc = proc;
    wc.cbWndExtra = sizeof(void*);
    wc.lpszClassName = name;
    return RegisterClassEx(&wc) != 0 || GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
}

LRESULT SendNotify(HWND control, UINT code, NMHDR* header)
{
    header->hwndFrom = control;
    header->idFrom = static_cast<UINT_PTR>(GetDlgCtrlID(control));
    header->code = code;
    HWND parent = GetParent(control);
    if (!parent)
        return 0;
    return SendMessage(parent, WM_NOTIFY, header->idFrom, reinterpret_cast<LPARAM>(header));
}

LRESULT SendSimpleNotify(HWND control, UINT code)
{
    NMHDR header;
    return SendNotify(control, code, &header);
}

HFONT ControlFont(HFONT given)
{
    return given ? given : static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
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
    SelectObject(dc, old);
    DeleteObject(pen);
}

void DrawArrow(HDC dc, const RECT& rect, Arrow direction, COLORREF color)
{
    int w = rect.right - rect.left;
    int h = rect.bottom - rect.top;
    int size = std::max(2, std::min(w, h) / 3);
    int cx = rect.left + w / 2;
    int cy = rect.top + h / 2;
    POINT points[3];
    switch (direction) {
    case Arrow::Up:
        points[0] = { cx - size, cy + size / 2 };
        points[1] = { cx + size, cy + size / 2 };
        points[2] = { cx, cy - size / 2 - 1 };
        break;
    case Arrow::Down:
        points[0] = { cx - size, cy - size / 2 };
        points[1] = { cx + size, cy - size / 2 };
        points[2] = { cx, cy + size / 2 + 1 };
        break;
    case Arrow::Left:
        points[0] = { cx + size / 2, cy - size };
        points[1] = { cx + size / 2, cy + size };
        points[2] = { cx - size / 2 - 1, cy };
        break;
    case Arrow::Right:
        points[0] = { cx - size / 2, cy - size };
        points[1] = { cx - size / 2, cy + size };
        points[2] = { cx + size / 2 + 1, cy };
        break;
    }
    HBRUSH brush = CreateSolidBrush(color);
    HPEN pen = CreatePen(PS_SOLID, 1, color);
    HGDIOBJ oldBrush = SelectObject(dc, brush);
    HGDIOBJ oldPen = SelectObject(dc, pen);
    Polygon(dc, points, 3);
    SelectObject(dc, oldBrush);
    SelectObject(dc, oldPen);
    DeleteObject(brush);
    DeleteObject(pen);
}

void CopyText(const std::string& text, char* buffer, int max)
{
    if (!buffer || max <= 0)
        return;
    size_t n = std::min(text.size(), static_cast<size_t>(max - 1));
    // Step back over UTF-8 continuation bytes so no character is cut in two.
    if (n < text.size())
        while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80)
            --n;
    std::memcpy(buffer, text.data(), n);
    buffer[n] = '\0';
}

} // namespace lum::comctl
