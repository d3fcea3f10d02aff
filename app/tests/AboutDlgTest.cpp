// The about box shows the suite's version from version.txt in the suite's root.
#include "AppTestSupport.h"

#include "appframe/tests/WindowShot.h"
#include "uikit/tests/DialogsTestUtil.h"
#include "uikit/tests/UiTest.h"

#include "app/AboutDlg.h"
#include "resources/app_ids.h"

#include "env/RegKey.h"

#include <fstream>

namespace {

TEST(AboutBox, ReadsTheFirstVersionLine)
{
    const std::string root = apptest::NewFolder("root");
    EXPECT_STREQ(AboutDlg::ReadVersion(root.c_str()), "") << "no version.txt";
    EXPECT_STREQ(AboutDlg::ReadVersion(nullptr), "");
    // The temporary stream closes at the end of the statement, so the text is on disk before it is
    // read. Expecting 2.0.5 shows that "Version=" also counts inside a longer key, that the first
    // match wins over the later 9, and that the carriage return is dropped.
    std::ofstream(root + "/version.txt") << "Suite\r\nProduct Version=2.0.5\r\nVersion=9\r\n";
    EXPECT_STREQ(AboutDlg::ReadVersion(root.c_str()), "2.0.5");
    std::ofstream(root + "/version.txt") << "Nothing here\n";
    EXPECT_STREQ(AboutDlg::ReadVersion(root.c_str()), "");
}

TEST(AboutBox, ShowsTheVersionInItsLine)
{
    uitest::PrivateRegistry registry;
    const std::string root = apptest::NewFolder("root");
    std::ofstream(root + "/version.txt") << "Version=3.1\n";
    // Set before the box is made, so the root is in place whenever the box looks for it.
    ASSERT_TRUE(RegKey(RegKey::MachineProduct, nullptr).SetString("RootPath", root.c_str()));
    AboutDlg about;
    CString line;
    HICON icon = nullptr;
    // The controls are read while the box is up; the queued OK click then ends the modal loop.
    dialogs_test::RunModal(about, [&](CDialog& dialog) {
        dialog.GetDlgItemText(IDC_ABOUT_VERSION, line);
        icon = reinterpret_cast<HICON>(dialog.SendDlgItemMessage(IDC_ABOUT_ICON, STM_GETICON));
        shelltest::SaveWindowShot(dialog.GetSafeHwnd(), apptest::OutputFolder() + "/about_box.png");
        dialogs_test::QueueClick(dialog.GetDlgItem(IDOK)->GetSafeHwnd());
    });
    EXPECT_STREQ(line, "Version 3.1");
    EXPECT_NE(icon, nullptr) << "the program's icon";
}

} // namespace
