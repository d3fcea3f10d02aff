#include "palettes/PaletteLook.h"

#include "uikit/FontManager.h"
#include "uikit/SkinImage.h"
#include "uikit/UIBitmapButton.h"

#include "env/AppEnv.h"
#include "env/RegKey.h"

#include "duzo_image.h"

namespace lum::palettes {

const COLORREF kPlainTextColors[7] = { RGB(83, 83, 102), RGB(83, 83, 102), RGB(204, 204, 204), RGB(83, 83, 102),
    RGB(83, 83, 102), RGB(83, 83, 102), RGB(83, 83, 102) };
const COLORREF kMenuTextColors[7] = { RGB(83, 83, 102), RGB(255, 255, 255), RGB(204, 204, 204), RGB(255, 255, 255),
    RGB(255, 255, 255), RGB(255, 255, 255), RGB(255, 255, 255) };
const COLORREF kFavouriteTextColors[7] = { RGB(0, 0, 0), RGB(83, 83, 102), RGB(204, 204, 204), RGB(83, 83, 102),
    RGB(83, 83, 102), RGB(83, 83, 102), RGB(83, 83, 102) };

HFONT InterfaceFont()
{
    CFont* font = FontManager::Instance()->GetFont();
    return font ? static_cast<HFONT>(font->GetSafeHandle()) : nullptr;
}

void SetInterfaceFont(CWnd* window)
{
    if (window && window->GetSafeHwnd())
        window->SendMessage(WM_SETFONT, reinterpret_cast<WPARAM>(InterfaceFont()), FALSE);
}

BOOL CreatePaletteWindow(CWnd* window, CWnd* parent, const char* title, const RECT& rect, UINT id)
{
    LPCSTR className = AfxRegisterWndClass(0, ::LoadCursor(nullptr, IDC_ARROW), nullptr, nullptr);
    if (!window->Create(className, title, WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN, rect, parent, id))
        return FALSE;
    SetInterfaceFont(window);
    return TRUE;
}

void DrawPanelExact(CDC* dc, const RECT& rect)
{
    CPen pen(PS_SOLID, 1, kPanelBorder);
    CBrush brush(kPanelFill);
    CPen* oldPen = dc->SelectObject(&pen);
    CBrush* oldBrush = dc->SelectObject(&brush);
    dc->RoundRect(rect.left, rect.top, rect.right, rect.bottom, 2, 2);
    dc->SelectObject(oldBrush);
    dc->SelectObject(oldPen);
}

void DrawPanel(CDC* dc, const RECT& rect)
{
    DrawPanelExact(dc, RECT { rect.left + 1, rect.top + 1, rect.right - 1, rect.bottom - 1 });
}

void DrawLabel(CDC* dc, const RECT& rect, const std::string& text, UINT format)
{
    HGDIOBJ oldFont = dc->SelectObject(static_cast<HGDIOBJ>(InterfaceFont()));
    const int oldMode = dc->SetBkMode(TRANSPARENT);
    const COLORREF oldColor = dc->SetTextColor(kCaptionText);
    RECT r = rect;
    ::DrawText(dc->GetSafeHdc(), text.c_str(), -1, &r, format);
    dc->SetTextColor(oldColor);
    dc->SetBkMode(oldMode);
    dc->SelectObject(oldFont);
}

void DrawCaptionBar(CDC* dc, const RECT& bar, const std::string& text)
{
    dc->FillSolidRect(&bar, RGB(255, 255, 255));
    const RECT inner { bar.left + 5, bar.top, bar.right, bar.bottom };
    DrawLabel(dc, inner, text, DT_SINGLELINE | DT_VCENTER | DT_LEFT | DT_NOPREFIX);
}

void DrawCategoryBox(CDC* dc, TImage* picture)
{
    CPen pen(PS_SOLID, 1, kPanelBorder);
    CBrush brush(kPanelFill);
    CPen* oldPen = dc->SelectObject(&pen);
    CBrush* oldBrush = dc->SelectObject(&brush);
    dc->Rectangle(5, 9, 260, 47);
    dc->MoveTo(53, 9);
    dc->LineTo(53, 47);
    dc->SelectObject(oldBrush);
    dc->SelectObject(oldPen);
    if (picture && picture->IsValid())
        picture->Blt(dc->GetSafeHdc(), 6, 10, SRCCOPY);
}

void DrawEmptyMessage(CDC* dc, const std::string& text)
{
    const RECT box { 30, 100, 230, 300 };
    DrawLabel(dc, box, text, DT_CENTER | DT_WORDBREAK | DT_PATH_ELLIPSIS | DT_NOPREFIX);
}

std::string PaletteString(UINT id)
{
    CString text;
    if (!text.LoadString(id))
        return {};
    return text.GetString();
}

std::string SharedPicture(const char* name)
{
    const char* folder = AppEnv::Instance()->GetSharedUIDataPath();
    return std::string(folder ? folder : "") + "/" + name;
}

BOOL LoadSkinPicture(TImage& image, const char* name)
{
    // The suite's shared folder first (an installation may bring its own
    // pictures), then the pictures built into the resource library.
    return LoadSkinImage(image, name);
}

BOOL LoadButtonPicture(UIBitmapButton& button, const char* name)
{
    TImageBMP image;
    if (!LoadSkinPicture(image, name))
        return FALSE;
    return button.SetImage(&image);
}

RegKey EditToolKey() { return RegKey(RegKey::UserProgramVersion, "EditTool"); }

DWORD ReadEditToolDWORD(const char* name, DWORD fallback, bool* found)
{
    DWORD value = fallback;
    const bool ok = EditToolKey().GetDWORD(name, &value);
    if (found)
        *found = ok;
    return ok ? value : fallback;
}

} // namespace lum::palettes
