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

namespace {

// What the box showed of a long text, read while it is open.
struct TallBox {
    RECT screen {};
    RECT box {};
    RECT ok {};
    bool textScrolls { false };
    int textLength { 0 };
    int firstLineBefore { -1 };
    int firstLineAfter { -1 };
};
TallBox g_tall;
HWND g_tallBox = nullptr;

void CALLBACK ClickOk(HWND, UINT, UINT_PTR id, DWORD)
{
    KillTimer(nullptr, id);
    HWND text = GetDlgItem(g_tallBox, 0xFFFF);
    g_tall.firstLineAfter = static_cast<int>(SendMessage(text, EM_GETFIRSTVISIBLELINE, 0, 0));
    const POINT middle = { (g_tall.ok.left + g_tall.ok.right) / 2, (g_tall.ok.top + g_tall.ok.bottom) / 2 };
    lum::user::InjectMouse(WM_LBUTTONDOWN, middle);
    lum::user::InjectMouse(WM_LBUTTONUP, middle);
}

void CALLBACK LookAtTallBox(HWND, UINT, UINT_PTR id, DWORD)
{
    KillTimer(nullptr, id);
    g_tallBox = GetActiveWindow();
    SystemParametersInfo(SPI_GETWORKAREA, 0, &g_tall.screen, 0);
    GetWindowRect(g_tallBox, &g_tall.box);
    GetWindowRect(GetDlgItem(g_tallBox, IDOK), &g_tall.ok);
    HWND text = GetDlgItem(g_tallBox, 0xFFFF);
    g_tall.textScrolls = (GetWindowLong(text, GWL_STYLE) & WS_VSCROLL) != 0;
    g_tall.textLength = GetWindowTextLength(text);
    g_tall.firstLineBefore = static_cast<int>(SendMessage(text, EM_GETFIRSTVISIBLELINE, 0, 0));
    // The wheel over the text, whose focus is the OK button.
    RECT shown;
    GetWindowRect(text, &shown);
    lum::user::InjectWheel({ (shown.left + shown.right) / 2, (shown.top + shown.bottom) / 2 }, -3 * WHEEL_DELTA);
    SetTimer(nullptr, 0, 50, ClickOk);
}

} // namespace

// A text taller than the screen (a long list of files that failed) keeps the
// box and its buttons on the screen: the text scrolls instead.
TEST(MessageBoxTest, ATextTallerThanTheScreenScrollsAndTheButtonsStayInReach)
{
    std::string text;
    for (int i = 1; i <= 300; ++i)
        text += "Line " + std::to_string(i) + " of a message that goes on and on.\n";
    text += "The last line.";
    g_tall = {};
    SetTimer(nullptr, 0, 10, LookAtTallBox);
    EXPECT_EQ(MessageBox(nullptr, text.c_str(), "Test", MB_OK | MB_ICONEXCLAMATION), IDOK)
        << "the OK button is clicked where the box shows it";
    EXPECT_GE(g_tall.box.top, g_tall.screen.top);
    EXPECT_LE(g_tall.box.bottom, g_tall.screen.bottom) << "the box is taller than the screen";
    EXPECT_GE(g_tall.ok.top, g_tall.box.top);
    EXPECT_LE(g_tall.ok.bottom, g_tall.box.bottom);
    EXPECT_TRUE(g_tall.textScrolls);
    // The whole text, each line break made "\r\n" by the edit.
    EXPECT_EQ(g_tall.textLength, static_cast<int>(text.size()) + 300);
    EXPECT_EQ(g_tall.firstLineBefore, 0);
    EXPECT_GT(g_tall.firstLineAfter, 0) << "the wheel scrolls the text";
    lum::user::PumpUntilIdle();
}
