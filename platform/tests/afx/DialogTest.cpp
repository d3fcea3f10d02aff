/*
 * Runs CDialog on templates built in memory, modally with injected keys and modelessly with direct
 * calls. The modal test is driven from inside: the first idle notification starts a timer, and
 * each tick records the focus and types one scripted key until Enter or Escape closes the dialog.
 * Members travel to the controls at initialisation and back on OK or UpdateData(TRUE), where a
 * failed check leaves the dialog open and reports through the application's message box.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "afxdlg.h"
#include "user/Harness.h"
#include "user_dialog_template.h"

namespace {

constexpr int kEdit = 100;
constexpr int kRadio1 = 101;
constexpr int kRadio2 = 102;
constexpr int kCheck = 103;
constexpr int kCombo = 104;

// Tab order is the order of the AddItem calls. WS_GROUP on the first radio button and again on the
// check box bounds the radio group, so kRadio2 must stay between them without that style.
lum::DialogTemplateWriter FormTemplate(WORD pointSize = 8)
{
    lum::DialogTemplateWriter t(DS_SETFONT | DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU, 0, 10, 10, 200, 120,
                                "Form");
    t.SetFont(pointSize, "MS Shell Dlg");
    t.AddItem(kEdit, 0x81, "", WS_CHILD | WS_VISIBLE | WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL, 10, 10, 100, 14);
    t.AddItem(kRadio1, 0x80, "One", WS_CHILD | WS_VISIBLE | WS_GROUP | WS_TABSTOP | BS_AUTORADIOBUTTON, 10, 30, 60, 10);
    t.AddItem(kRadio2, 0x80, "Two", WS_CHILD | WS_VISIBLE | BS_AUTORADIOBUTTON, 10, 42, 60, 10);
    t.AddItem(kCheck, 0x80, "Keep", WS_CHILD | WS_VISIBLE | WS_GROUP | WS_TABSTOP | BS_AUTOCHECKBOX, 10, 58, 60, 10);
    t.AddItem(kCombo, 0x85, "", WS_CHILD | WS_VISIBLE | WS_GROUP | WS_TABSTOP | CBS_DROPDOWNLIST, 10, 72, 80, 60);
    t.AddItem(IDOK, 0x80, "OK", WS_CHILD | WS_VISIBLE | WS_GROUP | WS_TABSTOP | BS_DEFPUSHBUTTON, 80, 95, 50, 14);
    t.AddItem(IDCANCEL, 0x80, "Cancel", WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, 140, 95, 50, 14);
    return t;
}

struct Step {
    UINT key;
    const char32_t* text;
};

// Plays the user for itself: m_script goes in before DoModal, and the recorded members are read
// after it returns.
class FormDialog : public CDialog {
public:
    CString m_name;
    // Zero-based position of the checked button in the group, so 1 means kRadio2.
    int m_choice { 1 };
    int m_keep { 0 };
    CString m_size { "Medium" };
    std::vector<int> m_focusOrder;
    std::vector<Step> m_script;
    bool m_ownerDisabled { false };
    bool m_okEnabledAtStart { true };
    bool m_typing { false };
    // May stay null; m_ownerDisabled then stays false.
    CWnd* m_owner { nullptr };

protected:
    // Serves both directions, with dx deciding which. DDV_MaxChars comes straight after the
    // DDX_Text of its control because a failed check returns the focus to the control exchanged
    // last.
    void DoDataExchange(CDataExchange* dx) override
    {
        DDX_Text(dx, kEdit, m_name);
        DDV_MaxChars(dx, m_name, 20);
        DDX_Radio(dx, kRadio1, m_choice);
        DDX_Check(dx, kCheck, m_keep);
        DDX_CBString(dx, kCombo, m_size);
    }
    BOOL OnInitDialog() override
    {
        // The list must be filled before the base call, which moves m_size into the combo box;
        // "Medium" can only be selected once it is there.
        for (const char* size : { "Small", "Medium", "Large" })
            SendDlgItemMessage(kCombo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(size));
        CDialog::OnInitDialog();
        // TRUE leaves the initial focus to the dialog manager, which gives it to the edit, the
        // first tab stop.
        return TRUE;
    }
    // Records where the focus is, then types the next key of the script.
    afx_msg void OnTimer(UINT_PTR)
    {
        // The focus is recorded before the key is sent, so entry n shows where key n was typed.
        m_focusOrder.push_back(::GetDlgCtrlID(::GetFocus()));
        // With every key sent, one more tick records the final focus and stops the timer. A script
        // that closes the dialog with its last key never gets this far.
        if (m_focusOrder.size() > m_script.size()) {
            KillTimer(1);
            return;
        }
        const Step& step = m_script[m_focusOrder.size() - 1];
        lum::user::InjectKey(step.key, true, step.text ? step.text : U"");
        lum::user::InjectKey(step.key, false);
    }
    afx_msg LRESULT OnKickIdle(WPARAM, LPARAM)
    {
        // FALSE leaves controls without an update handler as they are instead of disabling them.
        UpdateDialogControls(this, FALSE);
        // The script starts typing only after the first idle, so what the idle
        // update did is seen before any key changes the edit (a busy machine
        // could otherwise fire the timer first).
        if (!m_typing) {
            m_typing = true;
            // Has to be read while the modal loop runs, since DoModal enables the owner again
            // before it returns.
            m_ownerDisabled = m_owner && !m_owner->IsWindowEnabled();
            m_okEnabledAtStart = GetDlgItem(IDOK)->IsWindowEnabled();
            SetTimer(1, 20);
        }
        return 0;
    }
    // The edit starts empty because m_name does, so the first idle update disables OK.
    afx_msg void OnUpdateOK(CCmdUI* ui) { ui->Enable(::GetWindowTextLength(::GetDlgItem(m_hWnd, kEdit)) > 0); }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(FormDialog, CDialog)
    ON_WM_TIMER()
    ON_MESSAGE(WM_KICKIDLE, OnKickIdle)
    ON_UPDATE_COMMAND_UI(IDOK, OnUpdateOK)
END_MESSAGE_MAP()

} // namespace

TEST(CDialog, ModalFormWithKeyboardAndDataExchange)
{
    CWnd owner;
    ASSERT_TRUE(owner.CreateEx(0, nullptr, "Owner", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 400, 300, nullptr, nullptr));
    auto t = FormTemplate();

    FormDialog form;
    form.InitModalIndirect(t.Template(), &owner);
    form.m_owner = &owner;
    // Types "Hi", tabs to the radio group and on to the check box, ticks it with Space, tabs to
    // the list, moves from Medium to Large with Down, tabs over OK and Cancel back to the edit,
    // and presses the default button with Enter.
    form.m_script = { { 'H', U"H" }, { 'I', U"i" }, { VK_TAB, U"\t" }, { VK_TAB, U"\t" }, { VK_SPACE, U" " },
                      { VK_TAB, U"\t" }, { VK_DOWN, nullptr }, { VK_TAB, U"\t" }, { VK_TAB, U"\t" },
                      { VK_TAB, U"\t" }, { VK_RETURN, U"\r" } };
    EXPECT_EQ(form.DoModal(), IDOK);
    // Tab follows the template's order, entering the radio group at its checked button.
    EXPECT_EQ(form.m_focusOrder,
              (std::vector<int> { kEdit, kEdit, kEdit, kRadio2, kCheck, kCheck, kCombo, kCombo, IDOK, IDCANCEL,
                                  kEdit }));
    EXPECT_TRUE(form.m_ownerDisabled);
    EXPECT_FALSE(form.m_okEnabledAtStart); // the update handler ran at idle
    EXPECT_TRUE(owner.IsWindowEnabled());
    EXPECT_EQ(form.m_hWnd, nullptr);
    EXPECT_STREQ(form.m_name, "Hi");
    EXPECT_EQ(form.m_choice, 1);
    EXPECT_EQ(form.m_keep, 1);
    EXPECT_STREQ(form.m_size, "Large"); // Down in the closed list chose the next item

    FormDialog cancelled;
    cancelled.InitModalIndirect(t.Template(), &owner);
    cancelled.m_name = "kept";
    // The typed x reaches only the edit: Escape ends the dialog without exchanging data, so the
    // members keep their values.
    cancelled.m_script = { { 'X', U"x" }, { VK_ESCAPE, U"\x1b" } };
    EXPECT_EQ(cancelled.DoModal(), IDCANCEL);
    EXPECT_STREQ(cancelled.m_name, "kept");
    EXPECT_STREQ(cancelled.m_size, "Medium");
    EXPECT_TRUE(owner.IsWindowEnabled());
}

TEST(CDialog, SizeFollowsTheDialogFont)
{
    CRect small;
    CRect large;
    for (WORD points : { 8, 16 }) {
        auto t = FormTemplate(points);
        CDialog dialog;
        ASSERT_TRUE(dialog.CreateIndirect(t.Template(), nullptr));
        CRect client;
        dialog.GetClientRect(&client);
        // The template's own size in dialog units; MapDialogRect turns it into pixels for the
        // dialog's font, which must equal the client area without caption and frame.
        CRect units(0, 0, 200, 120);
        dialog.MapDialogRect(&units);
        EXPECT_EQ(client.Size(), units.Size());
        CRect edit;
        dialog.GetDlgItem(kEdit)->GetWindowRect(&edit);
        CRect editUnits(0, 0, 100, 14);
        dialog.MapDialogRect(&editUnits);
        EXPECT_EQ(edit.Size(), editUnits.Size());
        (points == 8 ? small : large) = client;
        dialog.DestroyWindow();
    }
    // Twice the point size need not give exactly twice the pixels, so anything above one and a
    // half times passes.
    EXPECT_GT(large.Width(), small.Width() * 3 / 2);
    EXPECT_GT(large.Height(), small.Height() * 3 / 2);
}

namespace {

// Answers message boxes at once, as the program's own message box would be answered by the user.
class QuietApp : public CWinApp {
public:
    // Returning without showing a window keeps a failed validation from blocking the test.
    int DoMessageBox(LPCSTR prompt, UINT, UINT) override
    {
        m_messages.push_back(prompt);
        return IDOK;
    }
    std::vector<std::string> m_messages;
};

} // namespace

TEST(CDialog, ValidationFailureKeepsTheDialogOpen)
{
    // Has to exist before any validation fails, so that the prompt is routed to its DoMessageBox.
    QuietApp app;
    auto t = FormTemplate();
    FormDialog dialog;
    ASSERT_TRUE(dialog.CreateIndirect(t.Template(), nullptr));
    dialog.KillTimer(1);
    // Forty characters, twice what DDV_MaxChars allows.
    dialog.SetDlgItemText(kEdit, "a name far longer than twenty characters");
    EXPECT_FALSE(dialog.UpdateData(TRUE)); // DDV_MaxChars refused it
    ASSERT_EQ(app.m_messages.size(), 1u);
    EXPECT_NE(app.m_messages[0].find("20"), std::string::npos);
    EXPECT_EQ(::GetFocus(), dialog.GetDlgItem(kEdit)->m_hWnd);
    dialog.SetDlgItemText(kEdit, "short");
    EXPECT_TRUE(dialog.UpdateData(TRUE));
    EXPECT_STREQ(dialog.m_name, "short");
    dialog.DestroyWindow();
}

namespace {

class NumberDialog : public CDialog {
public:
    int m_count { 7 };

protected:
    // Two separate refusals: "4x" already fails to parse in DDX_Text, while "0" parses and is then
    // stopped by the range check.
    void DoDataExchange(CDataExchange* dx) override
    {
        DDX_Text(dx, kEdit, m_count);
        DDV_MinMaxInt(dx, m_count, 1, 99);
    }
};

lum::DialogTemplateWriter NumberTemplate()
{
    lum::DialogTemplateWriter t(DS_SETFONT | WS_POPUP | WS_CAPTION, 0, 0, 0, 100, 40, "Numbers");
    t.SetFont(8, "MS Shell Dlg");
    t.AddItem(kEdit, 0x81, "", WS_CHILD | WS_VISIBLE | WS_TABSTOP, 5, 5, 60, 14);
    return t;
}

} // namespace

TEST(CDialog, NumbersInEditsAreParsedAndChecked)
{
    QuietApp app;
    auto t = NumberTemplate();
    NumberDialog dialog;
    ASSERT_TRUE(dialog.CreateIndirect(t.Template(), nullptr));
    CString shown;
    dialog.GetDlgItemText(kEdit, shown);
    EXPECT_STREQ(shown, "7"); // OnInitDialog moved the member in
    // The value column counts only for accepted texts; after a refusal the member is not examined.
    struct Case {
        const char* text;
        bool accepted;
        int value;
    } cases[] = { { " 42 ", true, 42 }, { "0", false, 7 }, { "100", false, 7 }, { "4x", false, 7 },
                  { "", false, 7 },     { "99999999999", false, 7 }, { "-3", false, 7 }, { "99", true, 99 } };
    for (const Case& c : cases) {
        // Reset each round so that an accepted value cannot be a leftover from the case before.
        dialog.m_count = 7;
        dialog.SetDlgItemText(kEdit, c.text);
        EXPECT_EQ(dialog.UpdateData(TRUE), c.accepted ? TRUE : FALSE) << c.text;
        if (c.accepted) {
            EXPECT_EQ(dialog.m_count, c.value) << c.text;
        }
    }
    EXPECT_EQ(app.m_messages.size(), 6u); // one message per refused text
    dialog.DestroyWindow();
}
