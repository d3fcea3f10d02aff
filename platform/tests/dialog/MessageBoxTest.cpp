// The plain message box: its buttons by type, the default button, Esc, and the
// answers.
#include "user/Harness.h"
#include "user.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::vector<std::pair<UINT, std::u32string>> g_keys;
std::vector<std::string> g_buttons;
bool g_hasIcon = false;

void CALLBACK Drive(HWND, UINT, UINT_PTR id, DWORD)
{
    KillTimer(nullptr, id);
    HWND box = GetActiveWindow();
    g_buttons.clear();
    g_hasIcon = false;
    for (HWND child = GetWindow(box, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
        char cls[32], text[64];
        GetClassName(child, cls, sizeof cls);
        GetWindowText(child, text, sizeof text);
        if (std::string(cls) == "Button")
            g_buttons.push_back(text);
        if (std::string(cls) == "Static" && (GetWindowLong(child, GWL_STYLE) & 0xF) == SS_ICON)
            g_hasIcon = true;
    }
    for (auto& [vk, text] : g_keys) {
        lum::user::InjectKey(vk, true, text);
        lum::user::InjectKey(vk, false);
    }
}

} // namespace

TEST(MessageBoxTest, ButtonsDefaultsAndEscapeFollowTheType)
{
    struct Case {
        UINT type;
        std::vector<std::pair<UINT, std::u32string>> keys;
        int expected;
        std::vector<std::string> buttons;
        bool icon;
    };
    const Case cases[] = {
        { MB_OK, { { VK_RETURN, U"\r" } }, IDOK, { "OK" }, false },
        { MB_OK | MB_ICONHAND, { { VK_ESCAPE, U"\x1b" } }, IDOK, { "OK" }, true },
        { MB_OKCANCEL | MB_ICONASTERISK, { { VK_ESCAPE, U"\x1b" } }, IDCANCEL, { "OK", "Cancel" }, true },
        { MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2, { { VK_RETURN, U"\r" } }, IDNO, { "&Yes", "&No" }, true },
        // Esc does nothing without a Cancel button; the mnemonic answers.
        { MB_YESNO, { { VK_ESCAPE, U"\x1b" }, { 'Y', U"y" } }, IDYES, { "&Yes", "&No" }, false },
        { MB_YESNOCANCEL | MB_ICONEXCLAMATION, { { VK_TAB, U"\t" }, { VK_RETURN, U"\r" } }, IDNO,
          { "&Yes", "&No", "Cancel" }, true },
        { MB_ABORTRETRYIGNORE | MB_DEFBUTTON3, { { VK_RETURN, U"\r" } }, IDIGNORE, { "&Abort", "&Retry", "&Ignore" },
          false },
        { MB_RETRYCANCEL, { { VK_RETURN, U"\r" } }, IDRETRY, { "&Retry", "Cancel" }, false },
        // Typed ahead: the space presses the button the Tab before it moved to.
        { MB_OKCANCEL, { { VK_TAB, U"\t" }, { VK_SPACE, U" " } }, IDCANCEL, { "OK", "Cancel" }, false },
    };
    for (const Case& c : cases) {
        g_keys = c.keys;
        SetTimer(nullptr, 0, 10, Drive);
        int answer = MessageBox(nullptr, "Something happened.\nSecond line of the message.", "Test", c.type);
        EXPECT_EQ(answer, c.expected) << std::hex << c.type;
        EXPECT_EQ(g_buttons, c.buttons) << std::hex << c.type;
        EXPECT_EQ(g_hasIcon, c.icon) << std::hex << c.type;
    }
    lum::user::PumpUntilIdle();
}
