// The import options dialog driven by clicks: what it shows, what OK stores,
// that Cancel stores nothing, and the show-again choice in the settings.
#include "WizardTestSupport.h"

#include "import/ui/ImportSettingsDlg.h"
#include "resources/import_wizard_ids.h"

#include "env/RegKey.h"

using shelltest::QueueClickAtMiddle;
using shelltest::ShownWindow;
using shelltest::WhenReady;

namespace {

// Runs the real options dialog modally while a step queued beforehand clicks its controls. Run
// notes how the boxes stood, clicks the given ones, then the closing button, and returns what
// DoModal gave. The tests compare that snapshot with the defaults, and afterwards the wizard's
// stored values and the suppress value in the registry with the clicks. MakeWizardWindow comes
// before Run, which builds the dialog on Frame().
class ImportSettings : public wiztest::WizardTest {
protected:
    struct Shown {
        bool automatic, wizard, difference, imagesOnly, deletes, showAgain;
    };
    // Runs the dialog; `clicks` are the controls clicked before `finish`.
    int Run(const std::vector<int>& clicks, int finish, Shown* shown = nullptr, const char* picture = nullptr)
    {
        // DoModal blocks until the dialog closes, so this step has to be waiting before it is
        // called. The step holds its own copy of `clicks`, while `shown` points at the caller's
        // struct, which outlives the modal loop.
        WhenReady([] { return ShownWindow("Import Options") != nullptr; }, [=] {
            HWND dialog = ShownWindow("Import Options");
            auto on = [dialog](int id) { return ::IsDlgButtonChecked(dialog, id) == BST_CHECKED; };
            // Read before the first click is queued, so it tells how the dialog opened and not
            // what the clicks made of it.
            if (shown)
                *shown = { on(IDC_IMPORT_SETTINGS_AUTO), on(IDC_IMPORT_SETTINGS_WIZARD), on(IDC_IMPORT_SETTINGS_DIFFERENCE),
                           on(IDC_IMPORT_SETTINGS_IMAGES_ONLY), on(IDC_IMPORT_SETTINGS_DELETE),
                           on(IDC_IMPORT_SETTINGS_SHOW_AGAIN) };
            if (picture)
                SavePicture(dialog, picture);
            for (int id : clicks)
                QueueClickAtMiddle(::GetDlgItem(dialog, id));
            QueueClickAtMiddle(::GetDlgItem(dialog, finish));
        });
        ImportSettingsDlg dialog(Frame());
        return static_cast<int>(dialog.DoModal());
    }
    static DWORD Suppress()
    {
        // 99 is neither 0 nor 1, the two values the tests expect from the dialog, so reading 99
        // back means that no value was stored.
        DWORD value = 99;
        RegKey(RegKey::UserProgramVersion, ImportSettingsDlg::kSettingsKey).GetDWORD(ImportSettingsDlg::kSuppressValue, &value);
        return value;
    }
};

TEST_F(ImportSettings, ShowsTheValuesAndOkStoresEveryChangedChoice)
{
    MakeWizardWindow();
    // This value is the reverse of the pictures-only box: TRUE opens it clear, and the click that
    // ticks it stores FALSE.
    Values().SetBool("Import File All Types", TRUE);
    Shown shown {};
    EXPECT_EQ(Run({ IDC_IMPORT_SETTINGS_WIZARD, IDC_IMPORT_SETTINGS_IMAGES_ONLY, IDC_IMPORT_SETTINGS_DELETE,
                    IDC_IMPORT_SETTINGS_DIFFERENCE, IDC_IMPORT_SETTINGS_SHOW_AGAIN },
                  IDOK, &shown, "options"),
              IDOK);
    // Defaults: automatic, only new files, nothing deleted, shown again; all types as set above.
    EXPECT_TRUE(shown.automatic);
    EXPECT_FALSE(shown.wizard);
    EXPECT_TRUE(shown.difference);
    EXPECT_FALSE(shown.imagesOnly) << "every type wanted: the pictures-only box starts clear";
    EXPECT_FALSE(shown.deletes);
    EXPECT_TRUE(shown.showAgain) << "no value in the settings counts as not suppressed";

    EXPECT_FALSE(Values().GetBool("Import Mode Auto"));
    EXPECT_FALSE(Values().GetBool("Import File All Types"));
    EXPECT_FALSE(Values().GetBool("Import File Difference"));
    EXPECT_TRUE(Values().GetBool("Import File Delete"));
    EXPECT_EQ(Suppress(), 1u);
    EXPECT_TRUE(ImportSettingsDlg::IsSuppressed());

    // Opened again from the menus, the box shows the choice; ticking it stores 0.
    EXPECT_EQ(Run({ IDC_IMPORT_SETTINGS_SHOW_AGAIN }, IDOK, &shown), IDOK);
    EXPECT_FALSE(shown.showAgain);
    EXPECT_TRUE(shown.wizard);
    EXPECT_TRUE(shown.imagesOnly);
    EXPECT_EQ(Suppress(), 0u);
    EXPECT_FALSE(ImportSettingsDlg::IsSuppressed());
}

TEST_F(ImportSettings, CancelAfterChangingEveryControlStoresNothing)
{
    MakeWizardWindow();
    EXPECT_EQ(Run({ IDC_IMPORT_SETTINGS_WIZARD, IDC_IMPORT_SETTINGS_IMAGES_ONLY, IDC_IMPORT_SETTINGS_DELETE,
                    IDC_IMPORT_SETTINGS_DIFFERENCE, IDC_IMPORT_SETTINGS_SHOW_AGAIN },
                  IDCANCEL),
              IDCANCEL);
    // Nothing was set before the dialog ran, so these are the defaults, and each one is the
    // opposite of what the clicks would have stored.
    EXPECT_TRUE(Values().GetBool("Import Mode Auto"));
    EXPECT_FALSE(Values().GetBool("Import File All Types"));
    EXPECT_TRUE(Values().GetBool("Import File Difference"));
    EXPECT_FALSE(Values().GetBool("Import File Delete"));
    EXPECT_EQ(Suppress(), 99u) << "nothing written";
}

} // namespace
