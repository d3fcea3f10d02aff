// The program's open and save dialog: its filter text, the default extension
// that follows the chosen type, and the chosen paths, one or many, driven
// through the real dialog.
#include "appshared/UIFileDialog.h"

#include "afxwin.h"
#include "comctl.h"
#include "user.h"
#include "user_harness.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

namespace fs = std::filesystem;

namespace {

// Ids of controls inside the dialog, through which the tests operate it as a user would.
constexpr int kTypeCombo = 0x470;
constexpr int kNameEdit = 0x480;

// What the test does once the dialog is up: run from a timer of the thread.
std::function<void(HWND)> g_onDialog;

// DoModal does not return while the dialog is open, so the test acts from this timer, which the
// dialog's own message loop dispatches. It fires again until the dialog and its name field exist.
void CALLBACK ActOnDialog(HWND, UINT, UINT_PTR timer, DWORD)
{
    HWND dialog = GetActiveWindow();
    if (!dialog || !GetDlgItem(dialog, kNameEdit))
        return; // not up yet
    // Stopped before the action runs, since the action may handle messages itself and a second
    // tick would repeat it.
    KillTimer(nullptr, timer);
    if (g_onDialog)
        g_onDialog(dialog);
}

// The text is sent, so it is in place at once, while OK is only posted: the timer callback returns
// before the dialog starts to close.
void TypeAndOk(HWND dialog, const char* text)
{
    SendMessage(dialog, CDM_SETCONTROLTEXT, kNameEdit, reinterpret_cast<LPARAM>(text));
    PostMessage(dialog, WM_COMMAND, IDOK, 0);
}

class FileDialog : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_dir = fs::temp_directory_path() / ("lum-uifiledialog-" + std::to_string(getpid()));
        fs::create_directories(m_dir);
        for (const char* name : { "a.jpg", "b.jpg", "c.jpg", "d.png" })
            std::ofstream(m_dir / name) << "x";
        m_dirText = m_dir.string();
    }
    void TearDown() override
    {
        g_onDialog = nullptr;
        fs::remove_all(m_dir);
    }
    // The record keeps only a pointer to the folder text, so the text lives in the fixture and not
    // in a temporary. The timer has to be set before DoModal, which blocks. Without a window,
    // SetTimer picks the timer's id itself, and ActOnDialog gets it as an argument.
    int Run(UIFileDialog& dialog, std::function<void(HWND)> act)
    {
        dialog.GetRecord().lpstrInitialDir = m_dirText.c_str();
        g_onDialog = std::move(act);
        SetTimer(nullptr, 0, 20, ActOnDialog);
        return dialog.DoModal();
    }

    fs::path m_dir;
    std::string m_dirText;
};

TEST_F(FileDialog, EachFilterHasTheDefaultExtensionOfItsFirstPattern)
{
    UIFileDialog dialog(nullptr, TRUE, FALSE, nullptr, "JPEG files|*.jpg;*.jpeg|All files|*.*");
    EXPECT_EQ(dialog.GetDefaultExtensions(), (std::vector<std::string> { "jpg", "*" }));
    EXPECT_STREQ(dialog.GetRecord().lpstrDefExt, "jpg");
    // The system's filter text separates its parts with zeros, so both strings are built with a
    // length: 10 + 1, 12 + 1 and 9 + 1 characters make 34. Without it the comparison would end
    // after "JPEG files".
    EXPECT_EQ(std::string(dialog.GetRecord().lpstrFilter, 34),
              std::string("JPEG files\0*.jpg;*.jpeg\0All files\0", 34));
    EXPECT_EQ(dialog.GetRecord().nMaxFile, UIFileDialog::kSingleBufferSize);
    UIFileDialog many(nullptr, TRUE, TRUE, nullptr, "");
    EXPECT_EQ(many.GetRecord().nMaxFile, UIFileDialog::kMultiBufferSize);
    EXPECT_TRUE(many.GetRecord().Flags & OFN_ALLOWMULTISELECT);
}

TEST_F(FileDialog, AMultiSelectionGivesAFullPathPerFile)
{
    UIFileDialog dialog(nullptr, TRUE, TRUE, nullptr, "JPEG files|*.jpg");
    // Several names are typed in quotes with spaces between, the form the dialog itself uses for a
    // multiple selection.
    ASSERT_EQ(Run(dialog, [](HWND d) { TypeAndOk(d, "\"a.jpg\" \"b.jpg\" \"c.jpg\""); }), IDOK);
    ASSERT_EQ(dialog.GetPathCount(), 3);
    std::string path;
    ASSERT_TRUE(dialog.GetPathName(path, 2));
    EXPECT_EQ(path, (m_dir / "c.jpg").string());
    EXPECT_FALSE(dialog.GetPathName(path, 3));

    // With a single file the system returns one full path, not a folder followed by names, even
    // where many are allowed. Both forms must give the same kind of result.
    UIFileDialog one(nullptr, TRUE, TRUE, nullptr, "JPEG files|*.jpg");
    ASSERT_EQ(Run(one, [](HWND d) { TypeAndOk(d, "b.jpg"); }), IDOK);
    ASSERT_EQ(one.GetPathCount(), 1);
    one.GetPathName(path, 0);
    EXPECT_EQ(path, (m_dir / "b.jpg").string());
}

TEST_F(FileDialog, ChoosingAnotherTypeChangesTheExtensionOfTheSavedName)
{
    UIFileDialog dialog(nullptr, FALSE, FALSE, "new", "JPEG files|*.jpg|PNG files|*.png");
    ASSERT_EQ(Run(dialog,
                  [](HWND d) {
                      // CB_SETCURSEL does not notify the parent window, so the selection message a
                      // user's choice would cause is sent by hand. Index 1 is the PNG filter.
                      SendDlgItemMessage(d, kTypeCombo, CB_SETCURSEL, 1, 0);
                      SendMessage(d, WM_COMMAND, MAKEWPARAM(kTypeCombo, CBN_SELCHANGE),
                                  reinterpret_cast<LPARAM>(GetDlgItem(d, kTypeCombo)));
                      TypeAndOk(d, "new");
                  }),
              IDOK);
    std::string path;
    ASSERT_TRUE(dialog.GetPathName(path, 0));
    // The typed name had no extension. It would have become "new.jpg" under the first filter, so
    // "png" shows that the default followed the choice.
    EXPECT_EQ(path, (m_dir / "new.png").string());

    UIFileDialog cancelled(nullptr, TRUE, FALSE, nullptr, "JPEG files|*.jpg");
    EXPECT_EQ(Run(cancelled, [](HWND d) { PostMessage(d, WM_COMMAND, IDCANCEL, 0); }), IDCANCEL);
    EXPECT_EQ(cancelled.GetPathCount(), 0);
}

} // namespace
