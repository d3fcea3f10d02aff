// The dialog manager: templates to windows in dialog units of the dialog font,
// the dialog keys, default buttons, the modal loop and the dialog procedure's
// results.
#include "TestControls.h"

#include "gdi.h"
#include "user/Harness.h"
#include "user_dialog_template.h"

#include <gtest/gtest.h>

using namespace dialogtest;

namespace {

// Starting at 100 keeps these ids clear of IDOK (1) and IDCANCEL (2), which share the dialog with
// them.
enum : int { kLabel = 100, kEdit, kRadio1, kRadio2, kCheck, kDisabled, kCombo };

// A label, an edit, two radio buttons, a check box, a disabled button, OK and
// Cancel, in that template order.
lum::DialogTemplateWriter FormTemplate(WORD points = 9, DWORD extraStyle = 0)
{
    // The 200 by 120 units here, and the edit's place below, are repeated as plain numbers in the
    // font size test; change them together.
    lum::DialogTemplateWriter t(WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | extraStyle, 0, 10, 10, 200, 120,
                                "Form");
    t.SetFont(points, "DejaVu Sans");
    t.AddItem(kLabel, "TestStatic", "&Name:", WS_CHILD | WS_VISIBLE, 5, 5, 40, 10);
    t.AddItem(kEdit, "TestEdit", "", WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_BORDER, 50, 5, 100, 12);
    // WS_GROUP opens a group that runs until the check box's own WS_GROUP, so the two radio
    // buttons form one. The second has no WS_TABSTOP: Tab passes it and the arrow keys reach it.
    t.AddItem(kRadio1, "TestButton", "&First", WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_GROUP | BS_AUTORADIOBUTTON_, 5,
              25, 60, 10);
    t.AddItem(kRadio2, "TestButton", "&Second", WS_CHILD | WS_VISIBLE | BS_AUTORADIOBUTTON_, 5, 37, 60, 10);
    t.AddItem(kCheck, "TestButton", "&Check", WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_GROUP | BS_AUTOCHECKBOX_, 5, 50,
              60, 10);
    // A tab stop that is disabled, so that Tab passing it can be due to nothing but its state.
    // Without WS_GROUP it belongs to the check box's group.
    t.AddItem(kDisabled, "TestButton", "Off", WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_DISABLED, 5, 65, 60, 14);
    t.AddItem(IDOK, "TestButton", "OK", WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_GROUP | BS_DEFPUSHBUTTON_, 90, 100,
              50, 14);
    t.AddItem(IDCANCEL, "TestButton", "Cancel", WS_CHILD | WS_VISIBLE | WS_TABSTOP, 145, 100, 50, 14);
    return t;
}

// What the dialog procedure saw, and how it is to answer. A fresh one comes with each test's
// fixture.
struct Recorder {
    std::vector<WORD> commands;
    std::vector<UINT> seen;
    // Off, OK and Cancel are merely recorded and the dialog stays open, which lets one test press
    // several buttons. A modal test must turn it on, or its loop would not end.
    bool endOnCommand { false };
    // TRUE leaves the first focus to the dialog manager; FALSE would tell it that the procedure
    // has placed the focus itself.
    INT_PTR initResult { TRUE };
};
// A dialog procedure is a plain callback with no way to the fixture, so SetUp points this at the
// running test's recorder.
Recorder* g_recorder = nullptr;

INT_PTR CALLBACK RecordingDialogProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (!g_recorder)
        return FALSE;
    // Recorded ahead of the switch, so messages answered with FALSE, such as WM_SETFONT, are in
    // the list too.
    g_recorder->seen.push_back(msg);
    switch (msg) {
    case WM_INITDIALOG: return g_recorder->initResult;
    case WM_COMMAND:
        g_recorder->commands.push_back(LOWORD(wParam));
        // The button's id becomes the dialog's result, which is what the modal test compares.
        if (g_recorder->endOnCommand && (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL))
            EndDialog(dialog, LOWORD(wParam));
        return TRUE;
    default: return FALSE;
    }
}

// Gives each test an empty recorder and empty focus and select lists, and destroys the dialog left
// in `dialog`. Tests that make windows outside that field destroy them themselves.
class DialogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        RegisterTestControls();
        g_recorder = &recorder;
        FocusOrder().clear();
        EditSelects().clear();
        lum::user::PumpUntilIdle();
    }
    void TearDown() override
    {
        // The order matters: the dialog is destroyed and its last messages pumped while the
        // recorder is still set, then the pointer is cleared before the fixture it points into
        // goes away.
        if (dialog && IsWindow(dialog))
            DestroyWindow(dialog);
        lum::user::PumpUntilIdle();
        g_recorder = nullptr;
    }
    // Makes a modeless dialog, shows it and pumps its messages, so that tests begin with the first
    // focus settled. Answers null when creation fails, hence the ASSERT_TRUE around the calls.
    HWND Open(lum::DialogTemplateWriter& t)
    {
        dialog = CreateDialogIndirectParam(nullptr, t.Template(), nullptr, RecordingDialogProc, 0);
        if (dialog) {
            ShowWindow(dialog, SW_SHOW);
            PumpDialog(dialog);
        }
        return dialog;
    }
    int FocusId() { return GetDlgCtrlID(GetFocus()); }
    // Reads the button's own style, whose low four bits hold its type, and so checks the look
    // rather than the id that DM_GETDEFID reports.
    bool IsDefault(int id) { return (GetWindowLong(GetDlgItem(dialog, id), GWL_STYLE) & 0xF) == BS_DEFPUSHBUTTON_; }

    Recorder recorder;
    HWND dialog { nullptr };
};

} // namespace

TEST_F(DialogTest, SizesAndPositionsFollowTheDialogFont)
{
    auto small = FormTemplate(8);
    auto large = FormTemplate(16);
    HWND a = CreateDialogIndirectParam(nullptr, small.Template(), nullptr, RecordingDialogProc, 0);
    HWND b = CreateDialogIndirectParam(nullptr, large.Template(), nullptr, RecordingDialogProc, 0);
    ASSERT_TRUE(a && b);
    for (HWND d : { a, b }) {
        RECT units = { 0, 0, 200, 120 };
        MapDialogRect(d, &units);
        RECT client;
        GetClientRect(d, &client);
        EXPECT_EQ(client.right, units.right);
        EXPECT_EQ(client.bottom, units.bottom);
        // A control's rectangle is its template rectangle in the same units.
        RECT edit = { 50, 5, 150, 17 };
        // The template's 50, 5, 100, 12 is position and size; as corners that is 50, 5, 150, 17.
        MapDialogRect(d, &edit);
        RECT placed;
        GetWindowRect(GetDlgItem(d, kEdit), &placed);
        // GetWindowRect answers in screen coordinates, so both corners are brought into the
        // dialog's client area before comparing.
        MapWindowPoints(nullptr, d, reinterpret_cast<POINT*>(&placed), 2);
        EXPECT_EQ(placed.left, edit.left);
        EXPECT_EQ(placed.top, edit.top);
        EXPECT_EQ(placed.right - placed.left, edit.right - edit.left);
        // The font the template names is the dialog's and its controls'.
        HFONT font = reinterpret_cast<HFONT>(SendMessage(d, WM_GETFONT, 0, 0));
        ASSERT_NE(font, nullptr);
        LOGFONT lf {};
        GetObject(font, sizeof lf, &lf);
        EXPECT_STREQ(lf.lfFaceName, "DejaVu Sans");
    }
    RECT ra, rb;
    GetClientRect(a, &ra);
    GetClientRect(b, &rb);
    // Twice the point size should give about twice the pixels. Asking for more than one and a half
    // times leaves room for rounding in the font's metrics: 300 pixels at 8 points would need over
    // 450 at 16.
    EXPECT_GT(rb.right, ra.right * 3 / 2);
    EXPECT_GT(rb.bottom, ra.bottom * 3 / 2);
    DestroyWindow(a);
    DestroyWindow(b);
}

TEST_F(DialogTest, ControlsKeepTemplateOrderAndTheFocusStartsAtTheFirstTabStop)
{
    auto t = FormTemplate();
    ASSERT_TRUE(Open(t));
    std::vector<int> order;
    for (HWND h = GetWindow(dialog, GW_CHILD); h; h = GetWindow(h, GW_HWNDNEXT))
        order.push_back(GetDlgCtrlID(h));
    EXPECT_EQ(order, (std::vector<int> { kLabel, kEdit, kRadio1, kRadio2, kCheck, kDisabled, IDOK, IDCANCEL }));
    EXPECT_EQ(FocusId(), kEdit);
    EXPECT_EQ(EditSelects(), std::vector<int> { kEdit });
    ASSERT_GE(recorder.seen.size(), 2u);
    // The dialog procedure hears of its font before WM_INITDIALOG.
    auto init = std::find(recorder.seen.begin(), recorder.seen.end(), static_cast<UINT>(WM_INITDIALOG));
    auto font = std::find(recorder.seen.begin(), recorder.seen.end(), static_cast<UINT>(WM_SETFONT));
    EXPECT_LT(font, init);
    EXPECT_EQ(SendMessage(dialog, DM_GETDEFID, 0, 0), MAKELONG(IDOK, DC_HASDEFID));
}

TEST_F(DialogTest, TabVisitsTabStopsInTemplateOrderSkippingDisabledOnesAndWraps)
{
    auto t = FormTemplate();
    ASSERT_TRUE(Open(t));
    // Drops the focus the edit got on opening, leaving just the moves made by Tab.
    FocusOrder().clear();
    for (int i = 0; i < 5; ++i)
        PressKey(dialog, VK_TAB, U"\t");
    // From the edit, Tab passes the second radio button (no tab stop) and the disabled button, and
    // the fifth press wraps round to the edit.
    EXPECT_EQ(FocusOrder(), (std::vector<int> { kRadio1, kCheck, IDOK, IDCANCEL, kEdit }));
    PressWithModifier(dialog, VK_SHIFT, VK_TAB, U"\t");
    EXPECT_EQ(FocusId(), IDCANCEL);
    EXPECT_TRUE(recorder.commands.empty());
    // Tab typed no character into the edit.
    char text[32];
    GetDlgItemText(dialog, kEdit, text, sizeof text);
    EXPECT_STREQ(text, "");
}

TEST_F(DialogTest, ArrowKeysMoveWithinAGroupAndCheckRadioButtons)
{
    auto t = FormTemplate();
    ASSERT_TRUE(Open(t));
    // A last argument of TRUE means that wParam holds the control's handle, not a direction to
    // move in.
    SendMessage(dialog, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(GetDlgItem(dialog, kRadio1)), TRUE);
    EXPECT_EQ(FocusId(), kRadio1);
    PressKey(dialog, VK_DOWN);
    EXPECT_EQ(FocusId(), kRadio2);
    EXPECT_EQ(IsDlgButtonChecked(dialog, kRadio2), static_cast<UINT>(BST_CHECKED));
    EXPECT_EQ(IsDlgButtonChecked(dialog, kRadio1), static_cast<UINT>(BST_UNCHECKED));
    PressKey(dialog, VK_DOWN); // the group wraps, the check box is another group
    EXPECT_EQ(FocusId(), kRadio1);
    PressKey(dialog, VK_UP);
    EXPECT_EQ(FocusId(), kRadio2);
    // The one other member of the check box's group is disabled, so the search comes back to where
    // it began.
    EXPECT_EQ(GetNextDlgGroupItem(dialog, GetDlgItem(dialog, kCheck), FALSE), GetDlgItem(dialog, kCheck));
}

TEST_F(DialogTest, EnterPressesTheDefaultOrFocusedButtonAndTheDefaultLookFollowsTheFocus)
{
    auto t = FormTemplate();
    ASSERT_TRUE(Open(t));
    // The focus is in the edit, which is no push button, so Enter goes to the default one, OK.
    PressKey(dialog, VK_RETURN, U"\r");
    SendMessage(dialog, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(GetDlgItem(dialog, IDCANCEL)), TRUE);
    EXPECT_TRUE(IsDefault(IDCANCEL));
    EXPECT_FALSE(IsDefault(IDOK));
    PressKey(dialog, VK_RETURN, U"\r");
    // With the focus off the push buttons, the default look returns to OK, the dialog's default
    // id.
    SendMessage(dialog, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(GetDlgItem(dialog, kEdit)), TRUE);
    EXPECT_TRUE(IsDefault(IDOK));
    EXPECT_FALSE(IsDefault(IDCANCEL));
    SendMessage(dialog, DM_SETDEFID, kDisabled, 0);
    EXPECT_EQ(SendMessage(dialog, DM_GETDEFID, 0, 0), MAKELONG(kDisabled, DC_HASDEFID));
    PressKey(dialog, VK_RETURN, U"\r"); // a disabled default button is not pressed
    SendMessage(dialog, DM_SETDEFID, IDCANCEL, 0);
    EXPECT_TRUE(IsDefault(IDCANCEL));
    PressKey(dialog, VK_RETURN, U"\r");
    // OK from the edit, Cancel from its own focus, nothing from the disabled default, then Cancel
    // again as the new default id.
    EXPECT_EQ(recorder.commands, (std::vector<WORD> { IDOK, IDCANCEL, IDCANCEL }));
}

TEST_F(DialogTest, EscapeAndCloseSendCancelUnlessCancelIsDisabled)
{
    auto t = FormTemplate();
    ASSERT_TRUE(Open(t));
    PressKey(dialog, VK_ESCAPE, U"\x1b");
    SendMessage(dialog, WM_SYSCOMMAND, SC_CLOSE, 0);
    PumpDialog(dialog);
    EnableWindow(GetDlgItem(dialog, IDCANCEL), FALSE);
    PressKey(dialog, VK_ESCAPE, U"\x1b");
    SendMessage(dialog, WM_CLOSE, 0, 0);
    PumpDialog(dialog);
    // Two entries from Esc and the system menu's close; the later Esc and WM_CLOSE add none. The
    // dialog outlives the first two because the recorder does not end it.
    EXPECT_EQ(recorder.commands, (std::vector<WORD> { IDCANCEL, IDCANCEL }));
    EXPECT_TRUE(IsWindow(dialog));
}

TEST_F(DialogTest, MnemonicsFocusOrPressTheirControl)
{
    auto t = FormTemplate();
    ASSERT_TRUE(Open(t));
    // Moves the focus out of the edit, which would take the letter as text.
    SendMessage(dialog, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(GetDlgItem(dialog, IDOK)), TRUE);
    // A plain letter outside an edit acts as a mnemonic: the check box toggles.
    PressKey(dialog, 'C', U"c");
    EXPECT_EQ(FocusId(), kCheck);
    EXPECT_EQ(IsDlgButtonChecked(dialog, kCheck), static_cast<UINT>(BST_CHECKED));
    // A label's mnemonic moves to the control after it.
    PressWithModifier(dialog, VK_MENU, 'N', U"n");
    EXPECT_EQ(FocusId(), kEdit);
    // In an edit the letter is typed; with Alt it is a mnemonic.
    PressKey(dialog, 'S', U"s");
    EXPECT_EQ(FocusId(), kEdit);
    char text[32];
    GetDlgItemText(dialog, kEdit, text, sizeof text);
    EXPECT_STREQ(text, "s");
    PressWithModifier(dialog, VK_MENU, 'S', U"s");
    // The mnemonic reaches the second radio button although Tab does not, and checks it as well.
    EXPECT_EQ(FocusId(), kRadio2);
    EXPECT_EQ(IsDlgButtonChecked(dialog, kRadio2), static_cast<UINT>(BST_CHECKED));
}

TEST_F(DialogTest, ButtonHelpersCheckAndReadButtons)
{
    auto t = FormTemplate();
    ASSERT_TRUE(Open(t));
    CheckRadioButton(dialog, kRadio1, kRadio2, kRadio2);
    EXPECT_EQ(IsDlgButtonChecked(dialog, kRadio1), 0u);
    EXPECT_EQ(IsDlgButtonChecked(dialog, kRadio2), 1u);
    CheckRadioButton(dialog, kRadio1, kRadio2, kRadio1);
    EXPECT_EQ(IsDlgButtonChecked(dialog, kRadio1), 1u);
    EXPECT_EQ(IsDlgButtonChecked(dialog, kRadio2), 0u);
    CheckDlgButton(dialog, kCheck, BST_CHECKED);
    EXPECT_EQ(IsDlgButtonChecked(dialog, kCheck), 1u);
    EXPECT_FALSE(CheckDlgButton(dialog, 999, BST_CHECKED));
    // The value travels as unsigned; the TRUE here and in the read below makes both sides treat it
    // as signed, so -42 comes back whole.
    SetDlgItemInt(dialog, kEdit, static_cast<UINT>(-42), TRUE);
    BOOL ok = FALSE;
    EXPECT_EQ(static_cast<int>(GetDlgItemInt(dialog, kEdit, &ok, TRUE)), -42);
    EXPECT_TRUE(ok);
}

TEST_F(DialogTest, TheDialogProcedureAnswersThroughMsgResult)
{
    auto t = FormTemplate();
    ASSERT_TRUE(Open(t));
    SetWindowLongPtr(dialog, DWLP_USER, 1234);
    EXPECT_EQ(GetWindowLongPtr(dialog, DWLP_USER), 1234);
    // A handled message answers DWLP_MSGRESULT; WM_COMMAND handled -> its set value.
    SetWindowLongPtr(dialog, DWLP_MSGRESULT, 77);
    // The procedure returns TRUE for WM_COMMAND without touching the result slot, so the 77 stored
    // beforehand must come through. No control has the id 555.
    EXPECT_EQ(SendMessage(dialog, WM_COMMAND, MAKEWPARAM(555, 0), 0), 77);
    EXPECT_EQ(GetWindowLongPtr(dialog, DWLP_DLGPROC), reinterpret_cast<LONG_PTR>(&RecordingDialogProc));
    char name[16];
    GetClassName(dialog, name, sizeof name);
    EXPECT_STREQ(name, "#32770");
}

TEST_F(DialogTest, AMissingControlClassFailsTheDialogUnlessNoFailCreate)
{
    lum::DialogTemplateWriter t(WS_POPUP, 0, 0, 0, 100, 50, "");
    t.AddItem(1, "NoSuchClass", "", WS_CHILD, 0, 0, 10, 10);
    t.AddItem(2, "TestButton", "", WS_CHILD, 0, 0, 10, 10);
    // The first control's class is unknown, and that alone fails the whole dialog although the
    // second could be made.
    EXPECT_EQ(CreateDialogIndirectParam(nullptr, t.Template(), nullptr, RecordingDialogProc, 0), nullptr);
    lum::DialogTemplateWriter lenient(WS_POPUP | DS_NOFAILCREATE, 0, 0, 0, 100, 50, "");
    lenient.AddItem(1, "NoSuchClass", "", WS_CHILD, 0, 0, 10, 10);
    lenient.AddItem(2, "TestButton", "", WS_CHILD, 0, 0, 10, 10);
    // Kept in the fixture's field so that TearDown destroys it.
    dialog = CreateDialogIndirectParam(nullptr, lenient.Template(), nullptr, RecordingDialogProc, 0);
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(GetDlgItem(dialog, 1), nullptr);
    EXPECT_NE(GetDlgItem(dialog, 2), nullptr);
}

namespace {

// Types into the modal dialog once it runs: Tab, Tab, then the key `last`.
UINT g_lastKey = VK_RETURN;
HWND g_owner = nullptr;
bool g_ownerDisabledInside = false;

// Plays the user inside a modal dialog. WM_INITDIALOG comes before the modal loop runs, so it
// posts WM_APP to itself and types when the loop delivers that. Other messages go to
// RecordingDialogProc, which ends the dialog on OK or Cancel.
INT_PTR CALLBACK ScriptedProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (msg == WM_INITDIALOG) {
        PostMessage(dialog, WM_APP, 0, 0);
        return TRUE;
    }
    if (msg == WM_APP) {
        // Sampled here because the owner is disabled just while the dialog is up; after the call
        // returns there is nothing left to see.
        g_ownerDisabledInside = !IsWindowEnabled(g_owner);
        lum::user::InjectKey(VK_TAB, true, U"\t");
        lum::user::InjectKey(VK_TAB, false);
        // Any key but Enter is given the Escape character, so a third key in the test's list would
        // need its own text here.
        lum::user::InjectKey(g_lastKey, true, g_lastKey == VK_RETURN ? U"\r" : U"\x1b");
        lum::user::InjectKey(g_lastKey, false);
        return TRUE;
    }
    return RecordingDialogProc(dialog, msg, wParam, lParam);
}

} // namespace

TEST_F(DialogTest, AModalDialogDisablesItsOwnerAndAnswersEndDialogsResult)
{
    recorder.endOnCommand = true;
    g_owner = CreateWindowEx(0, "TestStatic", "Owner", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 300, 200, nullptr,
                             nullptr, nullptr, nullptr);
    auto t = FormTemplate();
    for (UINT key : { VK_RETURN, VK_ESCAPE }) {
        g_lastKey = key;
        g_ownerDisabledInside = false;
        FocusOrder().clear();
        INT_PTR result = DialogBoxIndirectParam(nullptr, t.Template(), g_owner, ScriptedProc, 0);
        // After Tab the focus is on a radio button, so Enter falls to the default OK, while Esc
        // answers Cancel.
        EXPECT_EQ(result, key == VK_RETURN ? IDOK : IDCANCEL);
        EXPECT_TRUE(g_ownerDisabledInside);
        EXPECT_TRUE(IsWindowEnabled(g_owner));
        // Tab went from the edit to the first radio button before the last key.
        EXPECT_EQ(FocusOrder().back(), kRadio1);
    }
    DestroyWindow(g_owner);
}

namespace {

// Posts the quit message during creation, so it is already waiting when the modal loop starts.
INT_PTR CALLBACK QuitProc(HWND dialog, UINT msg, WPARAM, LPARAM)
{
    if (msg == WM_INITDIALOG)
        PostQuitMessage(7);
    return FALSE;
}

// Ends the dialog before its loop has begun. The creation parameter arrives as WM_INITDIALOG's
// lParam and is handed back as the result, so 42 in gives 42 out.
INT_PTR CALLBACK EndAtOnceProc(HWND dialog, UINT msg, WPARAM, LPARAM lParam)
{
    if (msg == WM_INITDIALOG)
        EndDialog(dialog, lParam);
    return FALSE;
}

} // namespace

TEST_F(DialogTest, TheModalLoopEndsOnQuitAndPassesItOnAndMayEndBeforeItRuns)
{
    auto t = FormTemplate();
    EXPECT_EQ(DialogBoxIndirectParam(nullptr, t.Template(), nullptr, QuitProc, 0), 0);
    MSG msg;
    // The quit ended the dialog with 0 and must still be there for the caller's own loop, its code
    // 7 intact. Taking it off the queue also keeps it from ending later loops on this thread.
    ASSERT_TRUE(PeekMessage(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
    EXPECT_EQ(msg.wParam, 7u);
    EXPECT_EQ(DialogBoxIndirectParam(nullptr, t.Template(), nullptr, EndAtOnceProc, 42), 42);
}
