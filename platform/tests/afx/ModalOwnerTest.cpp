// Every kind of modal loop holds the user to its window: while a dialog box, a
// message box, a class-library dialog, a file chooser or a message box over a
// dialog runs, presses and keys on its owner, and on the palette the owner
// owns, change nothing (a click the user made while the question was being
// opened included); once it ends, the owner and its palette take input again
// and the owner is the active window.
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "afxdlg.h"
#include "commdlg.h"
#include "user/Harness.h"
#include "user_dialog_template.h"
#include "test_wait.h"

namespace {

constexpr UINT kOpenModal = WM_APP + 1;
constexpr int kOwnerButton = 200;
constexpr int kOwnerEdit = 201;
constexpr int kPaletteButton = 300;
constexpr int kDialogButton = 400;

// A top-level window that keeps the commands its controls send it.
class CommandKeeper : public CWnd {
public:
    std::vector<UINT> m_commands;
    std::function<void()> m_onOpen;

protected:
    // Presses of its buttons; a field's focus and change notices are not the user's commands.
    BOOL OnCommand(WPARAM wParam, LPARAM) override
    {
        if (HIWORD(wParam) == BN_CLICKED)
            m_commands.push_back(LOWORD(wParam));
        return TRUE;
    }
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message == kOpenModal && m_onOpen) {
            m_onOpen();
            return 0;
        }
        return CWnd::WindowProc(message, wParam, lParam);
    }
};

HWND MakeChild(CWnd& parent, const char* cls, const char* text, DWORD style, int id, RECT r)
{
    return ::CreateWindowEx(0, cls, text, WS_CHILD | WS_VISIBLE | style, r.left, r.top, r.right - r.left,
                            r.bottom - r.top, parent.m_hWnd, reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)),
                            nullptr, nullptr);
}

POINT CentreOf(HWND control)
{
    RECT r {};
    ::GetWindowRect(control, &r);
    return { (r.left + r.right) / 2, (r.top + r.bottom) / 2 };
}

void Click(POINT at)
{
    lum::user::InjectMouse(WM_LBUTTONDOWN, at);
    lum::user::InjectMouse(WM_LBUTTONUP, at);
}

void Type(UINT key, const char32_t* text)
{
    lum::user::InjectKey(key, true, text);
    lum::user::InjectKey(key, false);
}

// A question centred over its owner, else at `x`, `y` (dialog units from the owner's corner).
lum::DialogTemplateWriter QuestionTemplate(bool centred = true, short x = 0, short y = 0)
{
    lum::DialogTemplateWriter t(DS_SETFONT | DS_MODALFRAME | (centred ? DS_CENTER : 0) | WS_POPUP | WS_CAPTION
                                    | WS_SYSMENU,
                                0, x, y, 160, 60, "Question");
    t.SetFont(8, "DejaVu Sans");
    t.AddItem(kDialogButton, 0x80, "More", WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, 10, 35, 50, 14);
    t.AddItem(IDCANCEL, 0x80, "Cancel", WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, 100, 35, 50, 14);
    return t;
}

INT_PTR CALLBACK QuestionProc(HWND dialog, UINT message, WPARAM wParam, LPARAM)
{
    if (message == WM_INITDIALOG)
        return TRUE;
    if (message == WM_COMMAND && LOWORD(wParam) == IDCANCEL) {
        EndDialog(dialog, IDCANCEL);
        return TRUE;
    }
    return FALSE;
}

// A dialog of the class library that keeps the commands it is sent.
class QuestionDialog : public CDialog {
public:
    std::vector<UINT> m_commands;

protected:
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override
    {
        if (LOWORD(wParam) != IDCANCEL)
            m_commands.push_back(LOWORD(wParam));
        return CDialog::OnCommand(wParam, lParam);
    }
};

// The program's way: its own message box is a dialog opened without a parent.
class OwnBoxApp : public CWinApp {
public:
    OwnBoxApp() : CWinApp("ModalOwnerTest") { }
    int DoMessageBox(LPCSTR, UINT, UINT) override
    {
        // Beside the dialog it asks over, not on its buttons.
        auto t = QuestionTemplate(false, 330, 180);
        QuestionDialog box;
        box.InitModalIndirect(t.Template(), nullptr);
        return static_cast<int>(box.DoModal());
    }
};

// Steps run in turn from a timer of whatever loop runs; a step answering
// false is tried again at the next tick.
std::vector<std::function<bool()>>& Steps()
{
    static std::vector<std::function<bool()>> steps;
    return steps;
}

// The modal windows the steps met, which a step waiting too long cancels.
std::vector<HWND>& MetModals()
{
    static std::vector<HWND> met;
    return met;
}

void CALLBACK RunStep(HWND, UINT, UINT_PTR, DWORD)
{
    static bool inStep = false;
    static int waited = 0;
    if (inStep || Steps().empty()) {
        waited = 0;
        return;
    }
    if (++waited > 150) {
        // The step never came true (input reached the owner and moved the
        // activation): the test has failed; close what is open so that it ends.
        for (auto it = MetModals().rbegin(); it != MetModals().rend(); ++it)
            if (::IsWindow(*it))
                ::PostMessage(*it, WM_COMMAND, IDCANCEL, 0);
        ADD_FAILURE() << "a step waited in vain";
        Steps().clear();
        waited = 0;
        return;
    }
    inStep = true;
    if (Steps().front()()) {
        Steps().erase(Steps().begin());
        waited = 0;
    }
    inStep = false;
}

// The active window when it is a shown modal window.
HWND ShownModal(HWND owner)
{
    HWND active = ::GetActiveWindow();
    if (!active || active == owner || !::IsWindowVisible(active))
        return nullptr;
    MetModals().push_back(active);
    return active;
}

class ModalOwnerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_owner.CreateEx(0, nullptr, "Owner", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 20, 20, 800, 600, nullptr,
                                     nullptr));
        m_button = MakeChild(m_owner, "Button", "Delete", BS_PUSHBUTTON, kOwnerButton, { 10, 10, 90, 34 });
        m_edit = MakeChild(m_owner, "Edit", "", WS_BORDER, kOwnerEdit, { 100, 10, 260, 34 });
        ASSERT_TRUE(m_palette.CreateEx(0, nullptr, "Palette", WS_POPUP | WS_CAPTION | WS_VISIBLE, 900, 20, 160, 100,
                                       m_owner.m_hWnd, nullptr));
        m_paletteButton = MakeChild(m_palette, "Button", "Pen", BS_PUSHBUTTON, kPaletteButton, { 10, 10, 90, 34 });
        m_timer = ::SetTimer(nullptr, 0, 30, RunStep);
        m_owner.SetActiveWindow();
        ::SetFocus(m_edit);
        lum::user::PumpUntilIdle();
        m_owner.m_commands.clear();
    }
    void TearDown() override
    {
        ::KillTimer(nullptr, m_timer);
        Steps().clear();
        MetModals().clear();
        m_palette.DestroyWindow();
        m_owner.DestroyWindow();
        lum::user::PumpUntilIdle();
    }

    // The user's presses and keys on the owner and its palette while `modal`
    // (the window that holds them) is up.
    void Probe(HWND modal)
    {
        for (HWND target : { m_button, m_edit, m_paletteButton })
            EXPECT_NE(::GetAncestor(::WindowFromPoint(CentreOf(target)), GA_ROOT), modal) << "the modal covers it";
        m_disabledMeanwhile = !m_owner.IsWindowEnabled() && !m_palette.IsWindowEnabled();
        Click(CentreOf(m_button));
        Click(CentreOf(m_paletteButton));
        Click(CentreOf(m_edit));
        Type('X', U"x");
        Type(VK_DELETE, U"");
    }

    // The steps that probe the modal window once it is up, then cancel it.
    void ProbeThenCancel()
    {
        Steps().push_back([this] {
            HWND modal = ShownModal(m_owner.m_hWnd);
            if (!modal)
                return false;
            Probe(modal);
            return true;
        });
        Steps().push_back(CancelActive());
    }

    // A step that cancels the active modal window.
    std::function<bool()> CancelActive()
    {
        return [this] {
            HWND modal = ShownModal(m_owner.m_hWnd);
            if (!modal)
                return false;
            ::PostMessage(modal, WM_COMMAND, IDCANCEL, 0);
            return true;
        };
    }

    // Opens the modal as a command of the owner would, with a click on the
    // owner's button made before the modal took the screen, and takes the
    // steps while it runs.
    void Run(std::function<void()> open)
    {
        m_owner.m_onOpen = std::move(open);
        // Last, every modal window has gone.
        Steps().push_back([this] { return ShownModal(m_owner.m_hWnd) == nullptr; });
        m_owner.PostMessage(kOpenModal);
        Click(CentreOf(m_button));
        lum::user::PumpUntilIdle();
        EXPECT_TRUE(lum::test::PumpUntil([&] { return Steps().empty(); }, 3000, "the modal window's steps"))
            << "the modal window did not come up or go";
        lum::user::PumpUntilIdle();
    }

    void ExpectNothingReachedTheOwner()
    {
        EXPECT_TRUE(m_disabledMeanwhile) << "the owner and its palette stayed enabled under the modal window";
        EXPECT_TRUE(m_owner.m_commands.empty()) << "the owner's button was pressed " << m_owner.m_commands.size();
        EXPECT_TRUE(m_palette.m_commands.empty()) << "the palette's button was pressed";
        EXPECT_EQ(::GetWindowTextLength(m_edit), 0) << "keys reached the owner's field";
        EXPECT_TRUE(m_owner.IsWindowEnabled());
        EXPECT_TRUE(m_palette.IsWindowEnabled());
        EXPECT_EQ(::GetActiveWindow(), m_owner.m_hWnd) << "the activation went back to the owner";
    }

    CommandKeeper m_owner;
    CommandKeeper m_palette;
    HWND m_button { nullptr };
    HWND m_edit { nullptr };
    HWND m_paletteButton { nullptr };
    UINT_PTR m_timer { 0 };
    bool m_disabledMeanwhile { false };
};

TEST_F(ModalOwnerTest, ADialogBoxHoldsItsOwner)
{
    auto t = QuestionTemplate();
    ProbeThenCancel();
    Run([&] { DialogBoxIndirectParam(nullptr, t.Template(), m_button, QuestionProc, 0); });
    ExpectNothingReachedTheOwner();
}

TEST_F(ModalOwnerTest, AMessageBoxHoldsItsOwner)
{
    ProbeThenCancel();
    Run([&] { ::MessageBox(m_owner.m_hWnd, "Save the changes over the file?", "Question", MB_YESNOCANCEL); });
    ExpectNothingReachedTheOwner();
}

TEST_F(ModalOwnerTest, AClassLibraryDialogHoldsItsOwner)
{
    auto t = QuestionTemplate();
    ProbeThenCancel();
    Run([&] {
        QuestionDialog dialog;
        dialog.InitModalIndirect(t.Template(), CWnd::FromHandle(m_button));
        dialog.DoModal();
    });
    ExpectNothingReachedTheOwner();
}

TEST_F(ModalOwnerTest, AFileChooserHoldsItsOwner)
{
    ProbeThenCancel();
    Run([&] {
        char file[512] = {};
        OPENFILENAME ofn;
        ofn.hwndOwner = m_owner.m_hWnd;
        ofn.lpstrFile = file;
        ofn.nMaxFile = sizeof file;
        GetOpenFileName(&ofn);
    });
    ExpectNothingReachedTheOwner();
}

// The program's message box, asked for while one of its dialogs runs, is
// owned by that dialog and holds it too: the dialog's own button is not
// pressed under the box.
TEST_F(ModalOwnerTest, AMessageBoxOverADialogHoldsTheDialogAndItsOwner)
{
    OwnBoxApp app;
    app.m_pMainWnd = &m_owner;
    auto t = QuestionTemplate();
    HWND dialog = nullptr;
    Steps().push_back([&] {
        dialog = ShownModal(m_owner.m_hWnd);
        if (!dialog)
            return false;
        ::PostMessage(dialog, WM_APP, 0, 0);
        return true;
    });
    Steps().push_back([&] {
        HWND box = ShownModal(m_owner.m_hWnd);
        if (!box || box == dialog)
            return false;
        EXPECT_EQ(::GetWindow(box, GW_OWNER), dialog);
        EXPECT_FALSE(::IsWindowEnabled(dialog));
        Probe(box);
        const POINT more = CentreOf(::GetDlgItem(dialog, kDialogButton));
        EXPECT_EQ(::GetAncestor(::WindowFromPoint(more), GA_ROOT), dialog) << "the box covers the dialog's button";
        Click(more);
        return true;
    });
    Steps().push_back(CancelActive());
    Steps().push_back(CancelActive());
    class AskingDialog : public QuestionDialog {
    protected:
        LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
        {
            if (message == WM_APP) {
                AfxMessageBox("The photo was changed. Save the changes over the file?", MB_YESNOCANCEL);
                return 0;
            }
            return QuestionDialog::WindowProc(message, wParam, lParam);
        }
    };
    AskingDialog asking;
    Run([&] {
        asking.InitModalIndirect(t.Template(), &m_owner);
        asking.DoModal();
    });
    EXPECT_TRUE(asking.m_commands.empty()) << "the dialog's button was pressed under the message box";
    ExpectNothingReachedTheOwner();
    app.m_pMainWnd = nullptr;
}

} // namespace
