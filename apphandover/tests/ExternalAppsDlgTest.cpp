// The dialogs of the registered applications, driven through their windows:
// the list's buttons and the ten-entry limit, and names kept unique.
#include "apphandover/ExternalAppsDlg.h"

#include "resources/handover_ids.h"

#include "commdlg.h"
#include "desktop_apps.h"
#include "duzo_image.h"
#include "uikit/tests/ModalDialogRun.h"
#include "uikit/tests/UiTest.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>
#include <unistd.h>

namespace {

// The entry dialog once it shows (clicks before that would go past it).
HWND EntryDialog()
{
    // FindWindow compares the whole title, so the list dialog, "External Applications", is not
    // mistaken for the entry dialog.
    HWND dialog = FindWindow(nullptr, "External Application");
    return dialog && IsWindowVisible(dialog) ? dialog : nullptr;
}

HWND MessageBoxShown()
{
    // Whatever is active and is neither of the two dialogs is taken for a message box. Where no
    // list dialog is open, FindWindow gives null, which cannot equal `active` as that was checked
    // first.
    HWND active = GetActiveWindow();
    return active && active != EntryDialog() && FindWindow(nullptr, "External Applications") != active ? active : nullptr;
}

// No window is named here, so a step must make sure that the right one is in front before it
// presses a key.
void Press(UINT key)
{
    lum::user::InjectKey(key, true);
    lum::user::InjectKey(key, false);
}

// A step: the message that refuses the entry noted and closed.
std::function<bool()> AcknowledgeRefusal(bool& refused)
{
    // The step gives false until the message is there, and is then tried again. `refused` is held
    // by reference and must outlive the run.
    return [&refused] {
        if (!MessageBoxShown())
            return false;
        refused = true;
        Press(VK_RETURN);
        return true;
    };
}

// Once the refusal is answered: `name` typed into the entry dialog's name
// field and Return pressed (a second click on OK this soon would be a
// double-click).
std::function<bool()> RenameAndPressReturn(CDialog& dialog, const char* name)
{
    return [&dialog, name] {
        // While the message is still up, Return would answer it and not the entry dialog, so the
        // step waits for it to go.
        if (MessageBoxShown())
            return false;
        uitest::TypeInto(dialog.GetSafeHwnd(), IDC_EXTAPP_NAME, name);
        Press(VK_RETURN);
        return true;
    };
}

// The names run from "App 0" to one below `count`, so an entry's first position can be read from
// its name after it has been moved.
ExternalApps AppsNamed(int count)
{
    ExternalApps apps;
    for (int i = 0; i < count; ++i)
        apps.Add(ExternalApp("/bin/true", "App " + std::to_string(i), "", "", 0xFFFFFFFF, 0));
    return apps;
}

// The control must exist in the dialog, as the pointer is used unchecked.
bool Enabled(CDialog& dialog, int id) { return dialog.GetDlgItem(id)->IsWindowEnabled(); }

void Select(CDialog& dialog, int index)
{
    // A click on the row, as a person picks it.
    HWND list = dialog.GetDlgItem(IDC_EXTAPPS_LIST)->GetSafeHwnd();
    // The row's rectangle is in the list's own coordinates, so its middle is turned into a screen
    // point for the injected mouse. The row has to be in view, or the point lies outside the list.
    // The tests read LB_GETCURSEL in a following step before they rely on the selection.
    RECT row {};
    ::SendMessage(list, LB_GETITEMRECT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&row));
    POINT p { (row.left + row.right) / 2, (row.top + row.bottom) / 2 };
    ::ClientToScreen(list, &p);
    lum::user::InjectMouse(WM_LBUTTONDOWN, p, MK_LBUTTON);
    lum::user::InjectMouse(WM_LBUTTONUP, p);
}

TEST(ExternalAppsDialog, TheButtonsFollowTheSelectionAndTheTenEntryLimit)
{
    uitest::PrivateRegistry registry;
    ExternalAppsDlg dialog;
    // Nine entries are one short of the limit, so a single Add reaches it.
    dialog.SetApps(AppsNamed(9));
    // The buttons' states are noted while the dialog runs and checked after it has closed. All
    // start as false, so the EXPECT_FALSE checks mean something only because the IDOK result shows
    // that the last step was reached.
    struct Seen {
        bool addWithNine, upOnFirst, downOnFirst, downOnLast, editWithout;
        bool addWithTen, addAfterDelete;
    } seen {};
    std::string picture;
    const INT_PTR result = uitest::RunModal(dialog, {
        [&] {
            seen.addWithNine = Enabled(dialog, IDC_EXTAPPS_ADD);
            // Nothing has been selected yet, so there is no entry to edit.
            seen.editWithout = Enabled(dialog, IDC_EXTAPPS_EDIT);
            Select(dialog, 0);
            return true;
        },
        [&] {
            if (dialog.SendDlgItemMessage(IDC_EXTAPPS_LIST, LB_GETCURSEL, 0, 0) != 0)
                return false;
            seen.upOnFirst = Enabled(dialog, IDC_EXTAPPS_UP);
            seen.downOnFirst = Enabled(dialog, IDC_EXTAPPS_DOWN);
            uitest::ClickItem(dialog, IDC_EXTAPPS_DOWN); // App 0 below App 1
            return true;
        },
        [&] {
            if (dialog.SendDlgItemMessage(IDC_EXTAPPS_LIST, LB_GETCURSEL, 0, 0) != 1)
                return false; // App 0 has moved down
            // Add opens a second modal dialog, and the following steps run while that one is open
            // over the list.
            uitest::ClickItem(dialog, IDC_EXTAPPS_ADD);
            return true;
        },
        [&] {
            // The entry dialog, once it shows and paints.
            if (!EntryDialog() || lum::user::GrabWindowPixels(EntryDialog()).pixels.empty())
                return false;
            uitest::TypeInto(EntryDialog(), IDC_EXTAPP_PATH, "/bin/echo");
            uitest::TypeInto(EntryDialog(), IDC_EXTAPP_NAME, "Echo");
            uitest::TypeInto(EntryDialog(), IDC_EXTAPP_PARAMETERS, "-n 'two words'");
            // OK has to be enabled before the next step clicks it. While it is not, this step
            // gives false and the fields are filled in again.
            return ::IsWindowEnabled(::GetDlgItem(EntryDialog(), IDOK)) != FALSE;
        },
        [&] {
            picture = lum::user::SaveTestPicture(lum::user::GrabWindowPixels(EntryDialog()), "external-app-entry");
            uitest::ClickMiddle(::GetDlgItem(EntryDialog(), IDOK));
            return true;
        },
        [&] {
            // The window must be gone, not just hidden, so FindWindow is asked directly here;
            // EntryDialog() would also give null for a hidden one.
            if (FindWindow(nullptr, "External Application"))
                return false;
            seen.addWithTen = Enabled(dialog, IDC_EXTAPPS_ADD);
            // Index 9 is the tenth and last row, the "Echo" entry just added.
            Select(dialog, 9);
            return true;
        },
        [&] {
            if (dialog.SendDlgItemMessage(IDC_EXTAPPS_LIST, LB_GETCURSEL, 0, 0) != 9)
                return false;
            seen.downOnLast = Enabled(dialog, IDC_EXTAPPS_DOWN);
            // Deleting the tenth entry brings the list back to nine, which must enable Add again.
            uitest::ClickItem(dialog, IDC_EXTAPPS_DELETE);
            return true;
        },
        [&] {
            seen.addAfterDelete = Enabled(dialog, IDC_EXTAPPS_ADD);
            uitest::SaveDialogPicture(dialog, "external-apps");
            uitest::ClickItem(dialog, IDOK);
            return true;
        },
    });
    ASSERT_EQ(result, IDOK);
    EXPECT_TRUE(seen.addWithNine);
    EXPECT_FALSE(seen.editWithout);
    EXPECT_FALSE(seen.upOnFirst);
    EXPECT_TRUE(seen.downOnFirst);
    EXPECT_FALSE(seen.addWithTen);
    EXPECT_FALSE(seen.downOnLast);
    EXPECT_TRUE(seen.addAfterDelete);
    EXPECT_FALSE(picture.empty());
    ExternalApps apps;
    dialog.GetApps(apps);
    ASSERT_EQ(apps.GetCount(), 9) << "the added entry was deleted again";
    // "App 1" before "App 0" shows that Down changed the order of the entries handed back, not
    // only the rows on the screen.
    EXPECT_EQ(apps.GetAt(0).GetName(), "App 1");
    EXPECT_EQ(apps.GetAt(1).GetName(), "App 0");
}

TEST(ExternalAppsDialog, ANameAnotherEntryHasIsRefusedWhetherNewOrRenamed)
{
    uitest::PrivateRegistry registry;
    ExternalApps apps;
    apps.Add(ExternalApp("/bin/true", "Viewer", "", "", 0xFFFFFFFF, 0));
    apps.Add(ExternalApp("/bin/echo", "Editor", "--x", "", DUZO_IMAGE_JPEG, DUZO_IMAGE_PNG));

    // A new entry named like another: the message, the dialog stays; another name passes.
    ExternalAppEntryDlg add(apps);
    bool refused = false;
    EXPECT_EQ(uitest::RunModal(add, {
                  [&] {
                      uitest::TypeInto(add.GetSafeHwnd(), IDC_EXTAPP_PATH, "/bin/true");
                      // This equals "Viewer" only when the spaces around it and the letter case
                      // are ignored, so both are tested at once.
                      uitest::TypeInto(add.GetSafeHwnd(), IDC_EXTAPP_NAME, "  VIEWER ");
                      uitest::ClickItem(add, IDOK);
                      return true;
                  },
                  AcknowledgeRefusal(refused),
                  RenameAndPressReturn(add, "Third"),
              }),
              IDOK);
    EXPECT_TRUE(refused);
    ExternalApp made;
    add.GetEntry(made);
    // GetEntry must give the name that was accepted and nothing of the refused one.
    EXPECT_EQ(made.GetName(), "Third");

    // Editing "Editor": renamed to another entry's name, refused; its own name in other letters, taken.
    ExternalAppEntryDlg edit(apps);
    // The entry being edited is also in `apps`, so the search for a name already taken has to pass
    // over it; otherwise "EDITOR" would be refused as a duplicate of "Editor".
    edit.SetEntry(apps.GetAt(1));
    bool convertShown = false, pngChosen = false;
    // The flag is still true from the first run and would hide a missing refusal in this one.
    refused = false;
    EXPECT_EQ(uitest::RunModal(edit, {
                  [&] {
                      // The controls must show what was set: "Editor" reads JPEG only and has PNG
                      // as its conversion format, so the conversion and JPEG boxes are checked and
                      // the PNG box is not.
                      convertShown = edit.IsDlgButtonChecked(IDC_EXTAPP_CONVERT) == BST_CHECKED
                          && edit.IsDlgButtonChecked(IDC_EXTAPP_TYPE_JPEG) == BST_CHECKED
                          && edit.IsDlgButtonChecked(IDC_EXTAPP_TYPE_PNG) == BST_UNCHECKED;
                      pngChosen = edit.SendDlgItemMessage(IDC_EXTAPP_CONVERT_FORMAT, CB_GETCURSEL, 0, 0) == 2;
                      uitest::TypeInto(edit.GetSafeHwnd(), IDC_EXTAPP_NAME, "viewer");
                      uitest::ClickItem(edit, IDOK);
                      return true;
                  },
                  AcknowledgeRefusal(refused),
                  RenameAndPressReturn(edit, "EDITOR"),
              }),
              IDOK);
    EXPECT_TRUE(refused);
    EXPECT_TRUE(convertShown);
    EXPECT_TRUE(pngChosen);
    edit.GetEntry(made);
    EXPECT_EQ(made.GetName(), "EDITOR");
    EXPECT_EQ(made.GetConvertFormat(), static_cast<DWORD>(DUZO_IMAGE_PNG));
    // No step touched the parameters, so they must come through the edit unchanged.
    EXPECT_EQ(made.GetArguments(), std::vector<std::string> { "--x" });
}

// An entry is kept under a registry key named by its name: a backslash there
// would make a key below another, which the next load does not find, and the
// application would be gone after a restart. Such a name is refused.
TEST(ExternalAppsDialog, ANameWithABackslashIsRefused)
{
    uitest::PrivateRegistry registry;
    // The list is empty, so the refusal below cannot come from a name already taken.
    ExternalApps apps;
    ExternalAppEntryDlg add(apps);
    bool refused = false;
    EXPECT_EQ(uitest::RunModal(add, {
                  [&] {
                      uitest::TypeInto(add.GetSafeHwnd(), IDC_EXTAPP_PATH, "/bin/true");
                      // The C++ escape makes this a single backslash in the typed name.
                      uitest::TypeInto(add.GetSafeHwnd(), IDC_EXTAPP_NAME, "Tools\\Viewer");
                      uitest::ClickItem(add, IDOK);
                      return true;
                  },
                  AcknowledgeRefusal(refused),
                  RenameAndPressReturn(add, "Tools Viewer"),
              }),
              IDOK);
    EXPECT_TRUE(refused);
    ExternalApp made;
    add.GetEntry(made);
    EXPECT_EQ(made.GetName(), "Tools Viewer");

    // The name it was given is what the next load finds.
    apps.Add(made);
    ASSERT_TRUE(apps.SaveToRegistry());
    // A second object is loaded, so the name found must have come from the registry and not from
    // memory.
    ExternalApps loaded;
    ASSERT_EQ(loaded.LoadFromRegistry(), 1);
    EXPECT_EQ(loaded.GetAt(0).GetName(), "Tools Viewer");
}

// Choose offers a program file: at once where the desktop lists no image
// application (a desktop that lists some offers it after them, in a menu).
TEST(ExternalAppsDialog, ChooseTakesAProgramFileWhereTheDesktopListsNoImageApplication)
{
    // With applications listed, the click on Choose would open a menu and the steps below would
    // wait for a file dialog that does not come.
    if (!lum::desktop::ImageApplications().empty())
        GTEST_SKIP() << "the desktop lists image applications: Choose opens their menu first";
    uitest::PrivateRegistry registry;
    // The process id in the name keeps test runs going on at the same time from sharing, and
    // removing, one file.
    const std::string program = std::string(std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp")
        + "/lum-extapp-viewer-" + std::to_string(getpid());
    { std::ofstream(program) << "#!/bin/sh\n"; }
    ExternalApps apps;
    ExternalAppEntryDlg add(apps);
    constexpr int kFileNameEdit = 0x480;
    // The file dialog is known by its file name field, not by its title. The same lambda later
    // tells that it has closed.
    const auto fileDialog = [] {
        HWND active = GetActiveWindow();
        return active && ::GetDlgItem(active, kFileNameEdit) ? active : nullptr;
    };
    const auto itemText = [&](int id) {
        // A text longer than 1023 characters would be cut to fit, with its terminating null.
        char text[1024] = {};
        ::GetDlgItemText(add.GetSafeHwnd(), id, text, sizeof text);
        return std::string(text);
    };
    std::string chosenPath, chosenName;
    EXPECT_EQ(uitest::RunModal(add, {
                  [&] {
                      uitest::ClickItem(add, IDC_EXTAPP_BROWSE);
                      return true;
                  },
                  [&] {
                      // The name is set by a sent message, so it is in place before OK is handled.
                      // OK itself is posted, which lets this step return before the file dialog
                      // closes.
                      HWND files = fileDialog();
                      if (!files)
                          return false;
                      ::SendMessage(files, CDM_SETCONTROLTEXT, kFileNameEdit, reinterpret_cast<LPARAM>(program.c_str()));
                      ::PostMessage(files, WM_COMMAND, IDOK, 0);
                      return true;
                  },
                  [&] {
                      // The path and name are read only when the file dialog has gone, as its
                      // result is not in the fields before.
                      if (fileDialog())
                          return false;
                      chosenPath = itemText(IDC_EXTAPP_PATH);
                      chosenName = itemText(IDC_EXTAPP_NAME);
                      // OK is clicked with nothing typed, so the path and the name offered must be
                      // enough for a valid entry.
                      uitest::ClickItem(add, IDOK);
                      return true;
                  },
              }),
              IDOK);
    // The file is removed ahead of the checks, so it goes whatever they find.
    std::remove(program.c_str());
    EXPECT_EQ(chosenPath, program);
    EXPECT_FALSE(chosenName.empty()) << "the program's name offered";
    ExternalApp made;
    add.GetEntry(made);
    EXPECT_EQ(made.GetPath(), program);
}

} // namespace
