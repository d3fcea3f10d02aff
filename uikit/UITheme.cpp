#include "uikit/UITheme.h"

#include "env/RegKey.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

COLORREF Theme = RGB(231, 250, 175);
COLORREF ThemeBorder = RGB(76, 120, 0);
COLORREF ThemeSelect = RGB(124, 196, 28);
COLORREF ThemeGradation1 = RGB(251, 253, 243);
COLORREF ThemeGradation2 = RGB(208, 242, 121);
COLORREF MenuBG = RGB(247, 247, 250);
COLORREF MenuBorder = RGB(183, 183, 194);
COLORREF PaletteAccentColor = AccentColor;

namespace {

constexpr const char* kColorsKey = "Colors";

// A missing or empty value counts as absent (nullptr); the caller frees the rest.
char* ReadColorValue(int kind, const char* name)
{
    char* text = nullptr;
    if (!RegKey(kind, kColorsKey).GetString(name, &text) || !text)
        return nullptr;
    if (!*text) {
        free(text);
        return nullptr;
    }
    return text;
}

} // namespace

COLORREF ParseColorString(const char* text)
{
    constexpr COLORREF invalid = static_cast<COLORREF>(-1);
    if (!text || text[0] != '#' || strnlen(text, 7) < 7)
        return invalid;
    // Only the six characters after '#' count; a field stops at the first
    // character that is not a hexadecimal digit.
    char digits[7] {};
    memcpy(digits, text + 1, 6);
    unsigned red = 0;
    unsigned green = 0;
    unsigned blue = 0;
    if (sscanf(digits, "%02x%02x%02x", &red, &green, &blue) != 3)
        return invalid;
    return RGB(red, green, blue);
}

void LoadThemeColors()
{
    struct Entry {
        const char* name;
        COLORREF* color;
    };
    const Entry entries[] = {
        { "Theme", &Theme },
        { "ThemeBorder", &ThemeBorder },
        { "ThemeSelect", &ThemeSelect },
        { "ThemeGradation1", &ThemeGradation1 },
        { "ThemeGradation2", &ThemeGradation2 },
        { "MenuBG", &MenuBG },
        { "MenuBorder", &MenuBorder },
    };
    for (const Entry& entry : entries) {
        char* text = ReadColorValue(RegKey::UserProgramVersion, entry.name);
        // A user value that exists but does not parse still hides the machine's.
        if (!text)
            text = ReadColorValue(RegKey::MachineProgramVersion, entry.name);
        if (!text)
            continue;
        const COLORREF color = ParseColorString(text);
        if (color != static_cast<COLORREF>(-1))
            *entry.color = color;
        free(text);
    }
}
