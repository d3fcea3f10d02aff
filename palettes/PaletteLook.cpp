/*
 * Draws the palettes' shared panels and captions, builds their standard buttons and reads their
 * strings, pictures and settings. The drawing helpers build on one another, a picker panel on a
 * panel and a caption bar, the bar on a label, and put back the pens, brushes and fonts they
 * select. The button makers create the window first, then load the picture and set text and
 * colours. The buttons get control id 0, so a parent tells them apart by window handle. A message
 * goes to the installed answerer, if there is one, instead of the modal box.
 */
#include "palettes/PaletteLook.h"
#include "palettes/PaletteMessages.h"

#include "uikit/FontManager.h"
#include "uikit/SkinImage.h"
#include "uikit/FlatPopupMenu.h"
#include "uikit/FlatPopupMenuManager.h"
#include "uikit/UIBitmapButton.h"
#include "uikit/UIMenuButton.h"
#include "uikit/UIMessageBoxDlg.h"

#include "env/AppEnv.h"
#include "env/RegKey.h"
#include "resources/palette_ids.h"

#include "duzo_image.h"

namespace lum::palettes {

// Entry 2 is the grey of a disabled button in all three tables, the state MakeChoiceButton
// recolours for a dimmed label.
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
    // The class gets no background brush, so Windows paints nothing behind the palette before its
    // own WM_PAINT.
    LPCSTR className = AfxRegisterWndClass(0, ::LoadCursor(nullptr, IDC_ARROW), nullptr, nullptr);
    if (!window->Create(className, title, WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN, rect, parent, id))
        return FALSE;
    // WM_CREATE has been handled by now, so child controls made there exist before this font is
    // set and have to be given theirs separately.
    SetInterfaceFont(window);
    return TRUE;
}

void DestroyChild(CWnd* window)
{
    if (window && window->GetSafeHwnd())
        window->DestroyWindow();
}

void DrawPanelExact(CDC* dc, const RECT& rect)
{
    CPen pen(PS_SOLID, 1, kPanelBorder);
    CBrush brush(kPanelFill);
    CPen* oldPen = dc->SelectObject(&pen);
    CBrush* oldBrush = dc->SelectObject(&brush);
    dc->RoundRect(rect.left, rect.top, rect.right, rect.bottom, 2, 2);
    // The old objects go back before pen and brush are destroyed, as GDI objects must not be
    // deleted while selected into a device context.
    dc->SelectObject(oldBrush);
    dc->SelectObject(oldPen);
}

void DrawPanel(CDC* dc, const RECT& rect)
{
    // A rect of (5, 5)-(260, 295) is drawn as (6, 6)-(259, 294).
    DrawPanelExact(dc, RECT { rect.left + 1, rect.top + 1, rect.right - 1, rect.bottom - 1 });
}

void DrawLabel(CDC* dc, const RECT& rect, const std::string& text, UINT format)
{
    HGDIOBJ oldFont = dc->SelectObject(static_cast<HGDIOBJ>(InterfaceFont()));
    const int oldMode = dc->SetBkMode(TRANSPARENT);
    const COLORREF oldColor = dc->SetTextColor(kCaptionText);
    // DrawText takes a writable rectangle, so it works on a copy of the caller's.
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
    // DT_NOPREFIX shows an ampersand in the text as it is instead of underlining the next letter.
    DrawLabel(dc, inner, text, DT_SINGLELINE | DT_VCENTER | DT_LEFT | DT_NOPREFIX);
}

void DrawPickerPanel(CDC* dc, int bottom, const std::string& caption)
{
    DrawPanel(dc, RECT { 5, 5, 260, bottom - 5 });
    DrawCaptionBar(dc, RECT { 11, 12, 253, 29 }, caption);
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
    // Copied over the fill, starting one pixel inside the frame; without a valid picture the box
    // stays plain.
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
    // A null folder counts as empty, because a std::string cannot be built from null; the result
    // is then a slash and the name.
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
    // The fallback is returned on failure whatever the read left in `value`, and `found` lets a
    // caller tell a stored value from an equal fallback.
    return ok ? value : fallback;
}

namespace {
PaletteMessageAnswerer g_answerer = nullptr;
} // namespace

int ShowPaletteMessage(UINT textId, UINT style)
{
    if (g_answerer)
        return g_answerer(textId, style);
    UIMessageBoxDlg box(textId, style);
    return static_cast<int>(box.DoModal());
}

void SetPaletteMessageAnswerer(PaletteMessageAnswerer answerer) { g_answerer = answerer; }

std::unique_ptr<UIMenuButton> MakeCategoryButton(CWnd* parent, UINT menuId)
{
    auto button = std::make_unique<UIMenuButton>();
    const RECT rect { 57, 12, 256, 44 };
    // On failure the caller still gets the object, not null, but without a window; SetCategoryText
    // checks for that before it redraws.
    if (!button->Create(&rect, parent, 0))
        return button;
    LoadButtonPicture(*button, "DecoratePopup.bmp");
    button->SetTextColors(kMenuTextColors);
    if (FlatPopupMenu* popup = FlatPopupMenuManager::Instance()->LoadMenu(menuId, 32)) {
        // The colours are read, changed in two places and set back, which keeps the popup's
        // others.
        FlatPopupMenu::Colors colors = popup->GetColors();
        colors.iconBand = kPanelFill;
        colors.highlight = RGB(163, 163, 204);
        popup->SetColors(colors);
        button->SetMenu(popup, parent->GetSafeHwnd());
    }
    return button;
}

void SetCategoryText(UIMenuButton& button, const std::string& text)
{
    const RECT area { 0, 0, 199, 32 };
    button.SetText(InterfaceFont(), text.c_str(), &area);
    if (button.GetSafeHwnd())
        button.Invalidate(FALSE);
}

std::unique_ptr<UIBitmapButton> MakeDeleteFavouriteButton(CWnd* parent)
{
    auto button = std::make_unique<UIBitmapButton>();
    const RECT rect { 0, 0, 73, 25 };
    if (!button->Create(&rect, parent, 0))
        return button;
    LoadButtonPicture(*button, "favorite_delete.bmp");
    const RECT text { 28, 0, 101, 25 };
    button->SetText(InterfaceFont(), PaletteString(IDS_PALETTE_DELETE_FAVORITE).c_str(), &text);
    // From 28 pixels in, beside the picture: centred in its rectangle, which
    // reaches past the button, the word's end was cut off.
    button->SetTextFormat(DT_SINGLELINE | DT_VCENTER);
    button->SetTextColors(kMenuTextColors);
    button->ShowWindow(SW_HIDE);
    return button;
}

std::unique_ptr<UIBitmapButton> MakeFavouriteButton(CWnd* parent, const RECT& rect)
{
    auto button = std::make_unique<UIBitmapButton>();
    if (!button->Create(&rect, parent, 0))
        return button;
    LoadButtonPicture(*button, "favorite_add.bmp");
    // The text rectangle is relative to the button: a 200 x 30 button gets (52, 0)-(200, 30),
    // leaving the left part to the picture.
    const RECT text { 52, 0, rect.right - rect.left, rect.bottom - rect.top };
    button->SetText(InterfaceFont(), IDS_PALETTE_ADD_FAVORITE, &text);
    button->SetTextColors(kFavouriteTextColors);
    return button;
}

std::unique_ptr<UIBitmapButton> MakeChoiceButton(CWnd* parent, const RECT& rect, const char* picture, UINT text,
    Label label, COLORREF background)
{
    auto button = std::make_unique<UIBitmapButton>();
    button->Create(&rect, parent, 0);
    LoadButtonPicture(*button, picture);
    if (text) {
        button->SetImageText(SharedPicture(picture).c_str(), InterfaceFont(), text, background);
        if (label == Label::kDimmed)
            button->SetTextColor(RGB(144, 144, 153), 2);
    }
    return button;
}

} // namespace lum::palettes
