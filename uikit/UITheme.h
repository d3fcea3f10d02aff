// The program's colours: seven theme colours the user may adjust through the
// registry ("Colors"), and the fixed colours every owner-drawn window shares.
#pragma once

#include "wintypes.h"

// Theme colours, at their built-in defaults until LoadThemeColors replaces them.
extern COLORREF Theme;
extern COLORREF ThemeBorder;
extern COLORREF ThemeSelect;
extern COLORREF ThemeGradation1;
extern COLORREF ThemeGradation2;
extern COLORREF MenuBG;
extern COLORREF MenuBorder;

// Fixed colours.
constexpr COLORREF DialogBackgroundColor = RGB(235, 236, 242);
constexpr COLORREF FrameColor = RGB(109, 109, 109);
constexpr COLORREF CaptionTextColor = RGB(80, 74, 109);
constexpr COLORREF DialogTextColor = RGB(0, 0, 0);
constexpr COLORREF HeaderBandColor = RGB(213, 213, 222);
constexpr COLORREF AccentColor = RGB(24, 24, 119);
constexpr COLORREF WhiteColor = RGB(255, 255, 255);
// The editor palettes read this one; it starts as AccentColor.
extern COLORREF PaletteAccentColor;

// Reads the seven theme colours: the per-user program key's "Colors" first, the
// machine's only where the user's value is missing or empty. A value that does
// not parse keeps the colour as it was. Called once while the main frame is made.
void LoadThemeColors();

// "#RRGGBB" (either case; characters after the seventh ignored) as a COLORREF;
// (COLORREF)-1 when the text is not a colour.
COLORREF ParseColorString(const char* text);
