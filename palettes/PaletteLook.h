// What every editor palette shares: its colours, the rounded panels and white
// caption bars it paints, the three text-colour tables of its buttons, its
// strings and skin pictures, the user's "EditTool" settings key, and how a
// palette window is made (a plain visible child with the interface font).
#pragma once

#include "afxwin.h"

#include <memory>
#include <string>

class RegKey;
class TImage;
class UIBitmapButton;
class UIMenuButton;

namespace lum::palettes {

inline constexpr COLORREF kBackground = RGB(226, 229, 220);
inline constexpr COLORREF kPanelBorder = RGB(182, 184, 177);
inline constexpr COLORREF kPanelFill = RGB(239, 242, 233);
inline constexpr COLORREF kCaptionText = RGB(39, 43, 64);
inline constexpr COLORREF kMarkColor = RGB(24, 24, 119);

// Text colours of the palettes' buttons, one per button display state 0 to 6.
extern const COLORREF kPlainTextColors[7];
extern const COLORREF kMenuTextColors[7];
extern const COLORREF kFavouriteTextColors[7];

// The window rectangle every palette is created with; the host sizes it.
inline constexpr RECT kPaletteCreateRect { 0, 0, 150, 300 };

// A plain child window of the default class: WS_CHILD | WS_VISIBLE |
// WS_CLIPCHILDREN and the title; the interface font is set on it.
BOOL CreatePaletteWindow(CWnd* window, CWnd* parent, const char* title, const RECT& rect, UINT id);
// Destroys the child window when it has one.
void DestroyChild(CWnd* window);
inline CWnd* ChildWindow(CWnd* window) { return window; }
inline CWnd* ChildWindow(CWnd& window) { return &window; }
template <typename Window> CWnd* ChildWindow(const std::unique_ptr<Window>& window) { return window.get(); }
// DestroyChild of each: window pointers, windows or the unique_ptrs that own them.
template <typename... Children> void DestroyChildren(Children&&... children)
{
    (DestroyChild(ChildWindow(children)), ...);
}
// The interface font of FontManager, handed to the window with WM_SETFONT.
void SetInterfaceFont(CWnd* window);
HFONT InterfaceFont();

// A rounded panel (2 x 2 corners, border and fill) one pixel inside `rect`.
void DrawPanel(CDC* dc, const RECT& rect);
// The same panel over exactly `rect`.
void DrawPanelExact(CDC* dc, const RECT& rect);
// A white bar with the text 5 pixels in, single line, vertically centred.
void DrawCaptionBar(CDC* dc, const RECT& bar, const std::string& text);
// The panel of a picker palette, from (5, 5) to 5 pixels above `bottom`, with its caption bar at the top.
void DrawPickerPanel(CDC* dc, int bottom, const std::string& caption);
// Text in the caption colour on a transparent background, in the interface font.
void DrawLabel(CDC* dc, const RECT& rect, const std::string& text, UINT format);
// The header box of the New palettes: a panel-coloured rectangle divided at x 53,
// with the category picture at (6, 10).
void DrawCategoryBox(CDC* dc, TImage* picture);
// The message shown in an empty favourites category.
void DrawEmptyMessage(CDC* dc, const std::string& text);

// A string of the resource library; empty when it has none.
std::string PaletteString(UINT id);
// The full path of a picture of the suite's shared interface folder.
std::string SharedPicture(const char* name);
// The picture of the shared interface folder, else the resource library's
// bitmap of the same name (the pictures the program ships with).
BOOL LoadSkinPicture(TImage& image, const char* name);
BOOL LoadButtonPicture(UIBitmapButton& button, const char* name);

// The "EditTool" subkey of the user's program key.
RegKey EditToolKey();
// A DWORD of that key, `fallback` when the value is missing.
DWORD ReadEditToolDWORD(const char* name, DWORD fallback, bool* found = nullptr);

// The palettes' questions and messages (the program's message box, modal):
// answers IDOK or IDCANCEL. Tests put an answerer in its place.
int ShowPaletteMessage(UINT textId, UINT style);
using PaletteMessageAnswerer = int (*)(UINT textId, UINT style);
void SetPaletteMessageAnswerer(PaletteMessageAnswerer answerer);

// The category (or mode) button of the New palettes at (57, 12)-(256, 44):
// its popup comes from the menu resource, its commands go to `parent`.
std::unique_ptr<UIMenuButton> MakeCategoryButton(CWnd* parent, UINT menuId);
void SetCategoryText(UIMenuButton& button, const std::string& text);
// The hidden "delete favourite" button of the New palettes (73 x 25).
std::unique_ptr<UIBitmapButton> MakeDeleteFavouriteButton(CWnd* parent);
// The "add to favourites" button of the Change palettes: its text 52 pixels in.
std::unique_ptr<UIBitmapButton> MakeFavouriteButton(CWnd* parent, const RECT& rect);
// A check box or radio button of a skin picture with the string beside it, drawn
// on `background` (no string for 0); a dimmed one greys its string while disabled.
enum class Label { kPlain, kDimmed };
std::unique_ptr<UIBitmapButton> MakeChoiceButton(CWnd* parent, const RECT& rect, const char* picture, UINT text,
    Label label = Label::kPlain, COLORREF background = kPanelFill);

} // namespace lum::palettes
