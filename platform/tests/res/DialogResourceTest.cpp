// Dialog templates as the compiler writes them: the statements' default
// styles, fonts and ordinals, and dialogs made from a resource module.
#include "dialog/DialogTemplate.h"
#include "kernel.h"
#include "user.h"
#include "user/Harness.h"

#include "fixtures/fixture.h"

#include <gtest/gtest.h>

#include <vector>

using lum::dialog::DialogItem;
using lum::dialog::ParseDialogTemplate;

namespace {

// Backs the window class "ResTestControl". The templates name that class for a custom control, and
// a dialog is not created when the class of one of its controls is unknown.
LRESULT CALLBACK PlainProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    return DefWindowProc(hwnd, msg, wParam, lParam);
}

// Ends the dialog as soon as it is set up. Its result is the caller's parameter plus one, so 41
// coming back as 42 shows that the parameter reached the procedure and the result reached the
// caller.
INT_PTR CALLBACK EndAtOnce(HWND dialog, UINT msg, WPARAM, LPARAM lParam)
{
    if (msg == WM_INITDIALOG)
        EndDialog(dialog, lParam + 1);
    return FALSE;
}

// Loads the resource library and registers the custom control's class before each test. The class
// is not unregistered, so later tests in the same process repeat the call and its result is left
// unchecked.
class DialogResourceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        module = LoadLibrary(LUM_TEST_RES_FILE);
        ASSERT_NE(module, nullptr);
        WNDCLASS wc;
        wc.lpfnWndProc = PlainProc;
        wc.lpszClassName = "ResTestControl";
        RegisterClass(&wc);
    }
    void TearDown() override { FreeLibrary(module); }
    HMODULE module { nullptr };
};

} // namespace

TEST_F(DialogResourceTest, TheCompilerWritesStatementsWithTheirDefaultStyles)
{
    HRSRC found = FindResource(module, MAKEINTRESOURCE(IDD_FORM), RT_DIALOG);
    ASSERT_NE(found, nullptr);
    // Parses the template from the module's memory, with the resource's size as the limit. No
    // window is created here, so this test sees what the compiler wrote and not what the dialog
    // code makes of it.
    auto t = ParseDialogTemplate(LockResource(LoadResource(module, found)), SizeofResource(module, found));
    ASSERT_TRUE(t);
    EXPECT_TRUE(t->extended);
    EXPECT_EQ(t->style, static_cast<DWORD>(DS_MODALFRAME | DS_SETFONT | WS_POPUP | WS_CAPTION | WS_SYSMENU));
    EXPECT_EQ(t->exStyle, static_cast<DWORD>(WS_EX_TOOLWINDOW));
    EXPECT_EQ(t->title, "Form");
    EXPECT_EQ(t->x, 10);
    EXPECT_EQ(t->cy, 100);
    EXPECT_TRUE(t->hasFont);
    EXPECT_EQ(t->pointSize, 9);
    EXPECT_EQ(t->face, "DejaVu Sans");
    EXPECT_EQ(t->weight, 700);
    EXPECT_EQ(t->italic, 1);
    EXPECT_EQ(t->charSet, 128);
    // Fatal on purpose: the loop below uses the item's index in a table of ten.
    ASSERT_EQ(t->items.size(), 10u);
    const DWORD child = WS_CHILD | WS_VISIBLE;
    struct Expected {
        DWORD id;
        const char* cls;
        DWORD style;
    };
    // In template order. SS_LEFT, ES_LEFT and BS_PUSHBUTTON are zero and only name the kind. The
    // second radio button has no WS_GROUP and so stays in the group of the first. The icon's id is
    // -1, which fills all 32 bits in an extended template.
    const Expected expected[] = {
        { IDC_LABEL, "Static", child | SS_LEFT | WS_GROUP },
        { IDC_NAME, "Edit", child | ES_LEFT | WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL },
        { IDC_FIRST, "Button", child | BS_AUTORADIOBUTTON | WS_GROUP | WS_TABSTOP },
        { IDC_SECOND, "Button", child | BS_AUTORADIOBUTTON },
        { IDC_AGREE, "Button", child | BS_AUTOCHECKBOX },
        { IDC_KIND, "ComboBox", child | CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP },
        { IDC_CUSTOM, "ResTestControl", child | WS_BORDER },
        { 0xFFFFFFFF, "Static", child | SS_ICON },
        { IDOK, "Button", child | BS_DEFPUSHBUTTON | WS_TABSTOP },
        { IDCANCEL, "Button", child | BS_PUSHBUTTON | WS_TABSTOP },
    };
    for (size_t i = 0; i < t->items.size(); ++i) {
        const DialogItem& item = t->items[i];
        EXPECT_EQ(item.id, expected[i].id) << i;
        EXPECT_EQ(item.className.name, expected[i].cls) << i;
        EXPECT_EQ(item.style, expected[i].style) << i;
    }
    EXPECT_EQ(t->items[0].text.name, "&Name:");
    EXPECT_EQ(t->items[6].exStyle, static_cast<DWORD>(WS_EX_CLIENTEDGE));
    // The text of an icon control is the number of an icon resource, not a string.
    EXPECT_TRUE(t->items[7].text.isOrdinal);
    EXPECT_EQ(t->items[7].text.ordinal, IDI_SQUARE);
    EXPECT_EQ(t->items[8].x, 90);
    EXPECT_EQ(t->items[8].cy, 14);
}

// A drop-down combo box of a script edits its text: its kind is the one the
// script names, never that kind added to the statement's default (simple,
// which would turn a drop-down into a drop-down list).
TEST_F(DialogResourceTest, AComboBoxStatementKeepsTheKindItNames)
{
    HRSRC found = FindResource(module, MAKEINTRESOURCE(IDD_COMBOS), RT_DIALOG);
    ASSERT_NE(found, nullptr);
    auto t = ParseDialogTemplate(LockResource(LoadResource(module, found)), SizeofResource(module, found));
    ASSERT_TRUE(t);
    ASSERT_EQ(t->items.size(), 3u);
    const DWORD child = WS_CHILD | WS_VISIBLE | WS_TABSTOP;
    // With CBS_SIMPLE as 1 and CBS_DROPDOWN as 2, adding the default to the named kind would give
    // 3, which is CBS_DROPDOWNLIST.
    EXPECT_EQ(t->items[0].style, child | CBS_DROPDOWN | CBS_AUTOHSCROLL | WS_VSCROLL);
    EXPECT_EQ(t->items[1].style, child | CBS_DROPDOWNLIST);
    EXPECT_EQ(t->items[2].style, child | CBS_SIMPLE) << "the default when the script names no kind";

    HWND dialog = CreateDialogParam(module, MAKEINTRESOURCE(IDD_COMBOS), nullptr, nullptr, 0);
    ASSERT_NE(dialog, nullptr);
    // The first member is the structure's size, which GetComboBoxInfo needs to have set before the
    // call.
    COMBOBOXINFO typed { sizeof typed }, list { sizeof list };
    ASSERT_TRUE(GetComboBoxInfo(GetDlgItem(dialog, IDC_COMBO_TYPED), &typed));
    ASSERT_TRUE(GetComboBoxInfo(GetDlgItem(dialog, IDC_COMBO_LIST), &list));
    EXPECT_NE(typed.hwndItem, typed.hwndCombo) << "the drop-down has its edit";
    EXPECT_EQ(list.hwndItem, list.hwndCombo) << "the drop-down list has none";
    DestroyWindow(dialog);
}

TEST_F(DialogResourceTest, DialogsComeFromAResourceModuleByNumber)
{
    HWND dialog = CreateDialogParam(module, MAKEINTRESOURCE(IDD_CUSTOM), nullptr, nullptr, 0);
    ASSERT_NE(dialog, nullptr);
    char text[32];
    GetWindowText(dialog, text, sizeof text);
    EXPECT_STREQ(text, "Custom");
    EXPECT_EQ(GetMenuItemCount(GetMenu(dialog)), 2); // the template's menu bar
    // A search from no control gives the first tab stop, the custom control; a search from there
    // gives the edit field.
    EXPECT_EQ(GetDlgItem(dialog, IDC_CUSTOM), GetNextDlgTabItem(dialog, nullptr, FALSE));
    EXPECT_EQ(GetDlgItem(dialog, IDC_NAME), GetNextDlgTabItem(dialog, GetDlgItem(dialog, IDC_CUSTOM), FALSE));
    GetDlgItemText(dialog, IDC_NAME, text, sizeof text);
    EXPECT_STREQ(text, "two");
    DestroyWindow(dialog);
    EXPECT_EQ(DialogBoxParam(module, MAKEINTRESOURCE(IDD_CUSTOM), nullptr, EndAtOnce, 41), 42);
    // A missing template gives -1 from the modal call and null from the modeless one, before any
    // dialog procedure runs.
    EXPECT_EQ(DialogBoxParam(module, MAKEINTRESOURCE(999), nullptr, EndAtOnce, 0), -1);
    EXPECT_EQ(CreateDialogParam(module, "NoSuchDialog", nullptr, nullptr, 0), nullptr);
}

namespace {

// Shared by the test and the two callbacks below. DialogBoxParam runs its own message loop and
// returns only when the dialog has ended, so the test sets these before the call and reads them
// after it.
std::vector<int> g_focusSeen;
int g_step = 0;
UINT g_finalKey = VK_RETURN;
SIZE g_clientSize {};
RECT g_expectedClient {};

// Timer callback that plays the user, one action a tick. It notes the focused control first and
// then presses a key, which the dialog's loop handles before a later tick looks again. Ticks 1 to
// 5 press Tab; tick 6 presses the final key, so six controls are recorded.
void CALLBACK Step(HWND, UINT, UINT_PTR, DWORD)
{
    g_focusSeen.push_back(GetDlgCtrlID(GetFocus()));
    if (++g_step < 6) {
        lum::user::InjectKey(VK_TAB, true, U"\t");
        lum::user::InjectKey(VK_TAB, false);
    } else {
        lum::user::InjectKey(g_finalKey, true, g_finalKey == VK_RETURN ? U"\r" : U"\x1b");
        lum::user::InjectKey(g_finalKey, false);
    }
}

// Measures the client area, starts the timer, and ends the dialog with the id of the button that
// was chosen.
INT_PTR CALLBACK FormProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM)
{
    if (msg == WM_INITDIALOG) {
        RECT client;
        GetClientRect(dialog, &client);
        g_clientSize = { client.right, client.bottom };
        g_expectedClient = { 0, 0, 200, 100 };
        // Converts 200 by 100 dialog units to pixels with this dialog's own font, so the expected
        // size holds whatever font is in use.
        MapDialogRect(dialog, &g_expectedClient);
        SetTimer(dialog, 1, 10, Step);
        // TRUE lets the dialog put the focus on its first tab stop, which is why the recorded list
        // starts with IDC_NAME.
        return TRUE;
    }
    if (msg == WM_COMMAND && (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL)) {
        // Stops the timer first, so that no further tick adds to the list or presses a key.
        KillTimer(dialog, 1);
        EndDialog(dialog, LOWORD(wParam));
        return TRUE;
    }
    return FALSE;
}

} // namespace

TEST_F(DialogResourceTest, AFormOfStandardControlsRunsModallyWithTheDialogKeys)
{
    for (UINT key : { VK_RETURN, VK_ESCAPE }) {
        // Both are reset for each key: with g_step left at 6, the first tick of the second run
        // would press Esc at once and no Tab.
        g_focusSeen.clear();
        g_step = 0;
        g_finalKey = key;
        INT_PTR result = DialogBoxParam(module, MAKEINTRESOURCE(IDD_FORM), nullptr, FormProc, 0);
        EXPECT_EQ(result, key == VK_RETURN ? IDOK : IDCANCEL);
        // Tab visits the tab stops in template order and wraps; Enter then
        // presses the default OK button, Esc cancels.
        EXPECT_EQ(g_focusSeen, (std::vector<int> { IDC_NAME, IDC_FIRST, IDC_KIND, IDOK, IDCANCEL, IDC_NAME }));
        // The template's size is that of the client area; caption and frame must come on top of
        // it.
        EXPECT_EQ(g_clientSize.cx, g_expectedClient.right);
        EXPECT_EQ(g_clientSize.cy, g_expectedClient.bottom);
    }
}
