// What the standard controls share.
#include "controls/ControlCommon.h"
#include "kernel.h"

#include <QList>
#include <QString>

#include <algorithm>
#include <cstring>

namespace lum::controls {

// Gives the controls their common tools: class registration, messages to the parent, fonts, text
// conversion and measuring, and small drawings. The functions keep no state of their own; what
// belongs to a control comes in as arguments, and each class registered here reserves kStateBytes
// of extra bytes per window. Text passes between UTF-8, UTF-32 with one element per character, and
// the UTF-16 that the measuring calls take. Registering a name that already exists counts as
// success.
bool RegisterControlClass(const char* name, WNDPROC proc, UINT style, HCURSOR cursor)
{
    WNDCLASSEX wc;
    wc.style = style | CS_GLOBALCLASS;
    wc.lpfnWndProc = proc;
    wc.cbWndExtra = kStateBytes;
    wc.hCursor = cursor;
    wc.lpszClassName = name;
    return RegisterClassEx(&wc) != 0 || GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
}

// The message is sent, not posted, so the parent's handler has finished when this returns and may
// have changed or destroyed the control.
void NotifyParent(HWND hwnd, int code)
{
    HWND parent = GetParent(hwnd);
    if (!parent)
        return;
    // The ID goes in the low word and the code in the high word: ID 5 with code 1 gives
    // 0x00010005.
    SendMessage(parent, WM_COMMAND, MAKEWPARAM(static_cast<WORD>(GetDlgCtrlID(hwnd)), static_cast<WORD>(code)),
                reinterpret_cast<LPARAM>(hwnd));
}

// Asks the target, or the parent if none is given, for a background brush; the handler may set the
// colours of the DC as well. Without an answer the default handling supplies the brush.
HBRUSH ParentColor(HWND hwnd, HDC dc, UINT msg, HWND target)
{
    if (!target)
        target = GetParent(hwnd);
    if (target) {
        auto brush = reinterpret_cast<HBRUSH>(
            SendMessage(target, msg, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(hwnd)));
        if (brush)
            return brush;
    }
    return reinterpret_cast<HBRUSH>(
        DefWindowProc(target ? target : hwnd, msg, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(hwnd)));
}

HFONT ControlFont(HFONT set) { return set ? set : static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT)); }

int FontHeight(HWND hwnd, HFONT font)
{
    HDC dc = GetDC(hwnd);
    HGDIOBJ old = SelectObject(dc, ControlFont(font));
    TEXTMETRICA tm {};
    GetTextMetrics(dc, &tm);
    // The old font goes back before the DC is released, so the control's font is not left selected
    // in it.
    SelectObject(dc, old);
    ReleaseDC(hwnd, dc);
    return std::max(1, static_cast<int>(tm.tmHeight));
}

// Returns true if the message was one of the two font messages, with the answer in result;
// otherwise result is left alone.
bool HandleFontMessage(HFONT& font, HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    if (msg == WM_GETFONT) {
        *result = reinterpret_cast<LRESULT>(font);
        return true;
    }
    if (msg == WM_SETFONT) {
        font = reinterpret_cast<HFONT>(wParam);
        if (LOWORD(lParam))
            InvalidateRect(hwnd, nullptr, TRUE);
        *result = 0;
        return true;
    }
    return false;
}

std::string WindowTextOf(HWND hwnd)
{
    int length = GetWindowTextLength(hwnd);
    std::string text(static_cast<size_t>(length) + 1, '\0');
    // Cut to the number of bytes copied, which also drops the terminator.
    text.resize(static_cast<size_t>(GetWindowText(hwnd, text.data(), length + 1)));
    return text;
}

std::u32string FromUtf8(const char* text, int bytes)
{
    if (!text)
        return {};
    // A negative count reads up to the terminating null.
    QString s = QString::fromUtf8(text, bytes < 0 ? qsizetype(-1) : qsizetype(bytes));
    auto ucs4 = s.toUcs4();
    return std::u32string(reinterpret_cast<const char32_t*>(ucs4.data()), static_cast<size_t>(ucs4.size()));
}

std::string ToUtf8(const std::u32string& text)
{
    QByteArray bytes = QString::fromUcs4(text.data(), static_cast<qsizetype>(text.size())).toUtf8();
    return std::string(bytes.constData(), static_cast<size_t>(bytes.size()));
}

std::u16string ToUtf16(const std::u32string& text)
{
    QString s = QString::fromUcs4(text.data(), static_cast<qsizetype>(text.size()));
    return std::u16string(reinterpret_cast<const char16_t*>(s.utf16()), static_cast<size_t>(s.size()));
}

// Entry i is the width of the text up to and including character i.
std::vector<int> PrefixExtents(HDC dc, const std::u32string& text)
{
    std::vector<int> result(text.size(), 0);
    if (text.empty())
        return result;
    std::u16string wide = ToUtf16(text);
    std::vector<int> units(wide.size(), 0);
    SIZE size {};
    // With a null fit count the width limit is ignored, so an extent is filled in for each UTF-16
    // unit.
    GetTextExtentExPointW(dc, wide.data(), static_cast<int>(wide.size()), -1, nullptr, units.data(), &size);
    size_t unit = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        // Characters above 0xFFFF take two units. For one of these followed by "A", the first
        // result comes from units[1] and the second from units[2]. The min below keeps the index
        // inside the array.
        unit += text[i] > 0xFFFF ? 2 : 1;
        result[i] = units[std::min(unit, units.size()) - 1];
    }
    return result;
}

int TextWidth(HDC dc, const std::u32string& text)
{
    if (text.empty())
        return 0;
    std::u16string wide = ToUtf16(text);
    SIZE size {};
    GetTextExtentPoint32W(dc, wide.data(), static_cast<int>(wide.size()), &size);
    return size.cx;
}

void DrawArrowGlyph(HDC dc, const RECT& rect, Arrow arrow, COLORREF color)
{
    int w = rect.right - rect.left;
    int h = rect.bottom - rect.top;
    // A 17 by 18 rectangle gives 4, so an arrow 8 wide at the base and 4 high.
    int size = std::max(2, std::min(w, h) / 4); // half the arrow's base
    int cx = rect.left + w / 2;
    int cy = rect.top + h / 2;
    POINT p[3];
    switch (arrow) {
    case Arrow::Up:
        // Half the arrow's height back from the middle, so that the triangle and not its edge is
        // centred.
        cy -= size / 2;
        p[0] = { cx - size, cy + size };
        p[1] = { cx + size, cy + size };
        p[2] = { cx, cy };
        break;
    case Arrow::Down:
        cy -= size / 2;
        p[0] = { cx - size, cy };
        p[1] = { cx + size, cy };
        p[2] = { cx, cy + size };
        break;
    case Arrow::Left:
        cx -= size / 2;
        p[0] = { cx + size, cy - size };
        p[1] = { cx + size, cy + size };
        p[2] = { cx, cy };
        break;
    case Arrow::Right:
        cx -= size / 2;
        p[0] = { cx, cy - size };
        p[1] = { cx, cy + size };
        p[2] = { cx + size, cy };
        break;
    }
    HBRUSH brush = CreateSolidBrush(color);
    HPEN pen = CreatePen(PS_SOLID, 1, color);
    HGDIOBJ oldBrush = SelectObject(dc, brush);
    HGDIOBJ oldPen = SelectObject(dc, pen);
    Polygon(dc, p, 3);
    // The old objects go back first, because GDI does not delete a brush or pen properly while it
    // is selected.
    SelectObject(dc, oldBrush);
    SelectObject(dc, oldPen);
    DeleteObject(brush);
    DeleteObject(pen);
}

void DrawButtonFace(HDC dc, RECT rect, bool pressed)
{
    FillRect(dc, &rect, GetSysColorBrush(COLOR_BTNFACE));
    if (pressed)
        DrawEdge(dc, &rect, BDR_SUNKENOUTER, BF_RECT | BF_FLAT);
    else
        DrawEdge(dc, &rect, EDGE_RAISED, BF_RECT);
}

// Falls back to the system icon size for a null icon or when its details cannot be read.
SIZE IconSize(HICON icon)
{
    SIZE size { GetSystemMetrics(SM_CXICON), GetSystemMetrics(SM_CYICON) };
    ICONINFO info {};
    if (!icon || !GetIconInfo(icon, &info))
        return size;
    BITMAP bm {};
    if (info.hbmColor && GetObject(info.hbmColor, sizeof(bm), &bm)) {
        size = { bm.bmWidth, bm.bmHeight };
    } else if (info.hbmMask && GetObject(info.hbmMask, sizeof(bm), &bm)) {
        size = { bm.bmWidth, bm.bmHeight / 2 }; // a monochrome icon's mask holds both halves
    }
    // GetIconInfo makes new bitmaps that the caller owns; without these deletions each call would
    // leak them.
    if (info.hbmColor)
        DeleteObject(info.hbmColor);
    if (info.hbmMask)
        DeleteObject(info.hbmMask);
    return size;
}

void DrawControlIcon(HDC dc, HICON icon, const RECT& rect, bool centre)
{
    if (!icon)
        return;
    SIZE size = IconSize(icon);
    // An icon larger than the rectangle gets a negative offset and sticks out on both sides.
    int x = centre ? rect.left + (rect.right - rect.left - size.cx) / 2 : rect.left;
    int y = centre ? rect.top + (rect.bottom - rect.top - size.cy) / 2 : rect.top;
    // Zero width and height without DI_DEFAULTSIZE draw the icon at its own size, which the
    // centring relies on.
    DrawIconEx(dc, x, y, icon, 0, 0, 0, nullptr, DI_NORMAL);
}

// Gives the longest length up to max that ends between characters. In "aé", which is 3 bytes, a
// max of 2 falls inside the é, so the result is 1.
size_t Utf8Prefix(const std::string& text, size_t max)
{
    size_t n = std::min(text.size(), max);
    // Step back over continuation bytes so no character is cut in two.
    while (n > 0 && n < text.size() && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80)
        --n;
    return n;
}

// The size includes the terminator, so a buffer of 5 takes at most 4 bytes of text. The result
// does not count the terminator; with no buffer or no room nothing is written.
int CopyText(const std::string& text, char* buffer, int max)
{
    if (!buffer || max <= 0)
        return 0;
    size_t n = Utf8Prefix(text, static_cast<size_t>(max - 1));
    std::memcpy(buffer, text.data(), n);
    buffer[n] = '\0';
    return static_cast<int>(n);
}

// Removes the mnemonic marks: "&Save && Exit" becomes "Save & Exit".
std::u32string StripPrefix(const std::u32string& text)
{
    std::u32string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == U'&') {
            // The extra step skips the second ampersand of a pair, which would otherwise be read
            // as a new mark. A single one at the end is dropped.
            if (i + 1 < text.size() && text[i + 1] == U'&')
                out += U'&', ++i;
            continue;
        }
        out += text[i];
    }
    return out;
}

} // namespace lum::controls
