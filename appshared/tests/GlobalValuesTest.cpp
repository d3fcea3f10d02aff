/*
 * Checks the typed bag of settings against a user and a machine registry kept in a temporary
 * folder. Each test builds a GlobalValues, which takes its values from the user key, then the
 * machine key, then its defaults, and compares what the bag returns with the texts found in the
 * registry. A setter of a persisted key writes at once, and the end of the bag fills in only what
 * the settings lack, so the tests end bags in a chosen order. Two tests cover the print photo list
 * and the bag inside SceneManager.
 */
#include "appshared/GlobalValues.h"
#include "appshared/SceneManager.h"

#include "env/RegKey.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

namespace {

// Both registry hives in a folder of the test's own.
class GlobalValuesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // mkdtemp replaces the six X in place, so it needs a writable buffer, and `pattern` holds
        // the real folder name only after the call.
        std::string pattern = (std::filesystem::temp_directory_path() / "globalvalues.XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        m_folder = pattern;
        // Both variables must be set before a test creates its first GlobalValues or RegKey, or
        // the user's real settings would be read and written.
        setenv("XDG_CONFIG_HOME", (m_folder / "config").c_str(), 1);
        setenv("LUM_MACHINE_REGISTRY", (m_folder / "machine.json").c_str(), 1);
    }
    void TearDown() override { std::filesystem::remove_all(m_folder); }

    // Reads through a fresh key and not through a bag, so it shows what is really stored. A value
    // that does not exist leaves the text empty.
    static std::string UserText(const char* name)
    {
        std::string text;
        RegKey(RegKey::UserProgramVersion, GlobalValues::kRegistrySubkey).GetString(name, text);
        return text;
    }

    std::filesystem::path m_folder;
};

} // namespace

TEST_F(GlobalValuesTest, DefaultsAndTypesOfTheTable)
{
    GlobalValues values;
    // Starts at -1 so that the 0 checked below must have been written by the call.
    int day = -1;
    EXPECT_TRUE(values.GetInt32("Calendar First Day of Week", &day));
    EXPECT_EQ(day, 0);
    EXPECT_TRUE(values.GetBool("UI Object Move"));
    EXPECT_FALSE(values.GetBool("Import File Delete"));
    EXPECT_TRUE(values.GetBool("PhotoView Info"));

    int untouched = 7;
    // Failure leaves the caller's variable alone, so a caller can put its own fallback there
    // first.
    EXPECT_FALSE(values.GetInt32("Import Device Type", &untouched)) << "a key without default has no value";
    EXPECT_EQ(untouched, 7);

    // GetKeyType gives type and flags in one number, while the two calls below give each part
    // alone. An unknown key gives 0.
    EXPECT_EQ(values.GetKeyType("Calendar First Day of Week"), GlobalValues::Int32 | GlobalValues::kPersisted);
    EXPECT_EQ(values.GetValueType("Viewer_ImageList"), GlobalValues::StringList);
    EXPECT_EQ(values.GetKeyFlags("UI Object Move"), GlobalValues::kPersisted);
    EXPECT_EQ(values.GetKeyFlags("CurrentFolder"), 0u);
    EXPECT_EQ(values.GetKeyType("calendar first day of week"), 0u) << "keys match exactly";
    EXPECT_EQ(values.GetKeyType(nullptr), 0u);
}

TEST_F(GlobalValuesTest, SettersCheckTheKeyAndItsType)
{
    GlobalValues values;
    // Nothing is converted: "3" would read as a number, but the key holds an Int32 and only
    // SetInt32 may set it.
    EXPECT_FALSE(values.SetString("Calendar First Day of Week", "3"));
    EXPECT_FALSE(values.SetInt32("Unknown key", 3));
    EXPECT_FALSE(values.SetInt32(nullptr, 3));
    int day = -1;
    ASSERT_TRUE(values.GetInt32("Calendar First Day of Week", &day));
    EXPECT_EQ(day, 0) << "a refused setter changes nothing";

    EXPECT_TRUE(values.SetString("CurrentFolder", "/photos/2004"));
    std::string text;
    EXPECT_TRUE(values.GetString("CurrentFolder", text));
    EXPECT_EQ(text, "/photos/2004");
    // The getters are as strict as the setters. GetBool returns the value itself, so a wrong type
    // and a stored false look the same to its caller.
    EXPECT_FALSE(values.GetInt32("CurrentFolder", &day));
    EXPECT_FALSE(values.GetBool("CurrentFolder"));
    EXPECT_EQ(UserText("CurrentFolder"), "") << "keys that are not persisted stay in memory";
}

TEST_F(GlobalValuesTest, PersistedKeysSurviveAsTexts)
{
    {
        GlobalValues values;
        EXPECT_TRUE(values.SetInt32("Calendar First Day of Week", 1));
        // Checked while the bag is still alive, so the text cannot come from its destructor.
        EXPECT_EQ(UserText("Calendar First Day of Week"), "1") << "a setter writes its key at once";
        EXPECT_TRUE(values.SetBool("Import File Delete", TRUE));
        EXPECT_EQ(UserText("Import File Delete"), "true");
    }
    // This key was never set, so its default can only have been written when the bag ended.
    EXPECT_EQ(UserText("UI Object Move"), "true") << "the bag writes every persisted key when it ends";

    GlobalValues again;
    int day = -1;
    EXPECT_TRUE(again.GetInt32("Calendar First Day of Week", &day));
    EXPECT_EQ(day, 1);
    EXPECT_TRUE(again.GetBool("Import File Delete"));
}

TEST_F(GlobalValuesTest, AnEndingBagKeepsWhatAnotherProgramSetMeanwhile)
{
    // Two programs of the user on one settings file: the first started
    // earlier and ends after the second changed the preferences.
    auto first = std::make_unique<GlobalValues>();
    // Written to the settings as "true" right away. From here on the first bag has nothing left to
    // save for this key, although its memory keeps TRUE.
    ASSERT_TRUE(first->SetBool("Import File All Types", TRUE));
    {
        GlobalValues second;
        EXPECT_TRUE(second.SetBool("UI Object Move", FALSE));
        EXPECT_TRUE(second.SetInt32("Calendar First Day of Week", 1));
        EXPECT_TRUE(second.SetBool("Import File All Types", FALSE));
    }
    // The first bag ends last, still holding TRUE for "UI Object Move", 0 for the first day and
    // TRUE for "Import File All Types". Writing any of them would undo what the second bag stored.
    first.reset();
    EXPECT_EQ(UserText("UI Object Move"), "false") << "a value only loaded is not written back";
    EXPECT_EQ(UserText("Calendar First Day of Week"), "1");
    EXPECT_EQ(UserText("Import File All Types"), "false") << "a value already written is not written again";
    EXPECT_EQ(UserText("PhotoView Info"), "true") << "what the settings lack still gets its default";

    GlobalValues again;
    EXPECT_FALSE(again.GetBool("UI Object Move"));
    int day = -1;
    EXPECT_TRUE(again.GetInt32("Calendar First Day of Week", &day));
    EXPECT_EQ(day, 1);
}

TEST_F(GlobalValuesTest, TheMachineKeyIsAReadOnlyFallback)
{
    // The three texts are stored before the bag exists, each for a case of its own: a machine
    // value alone, a machine text that is no number, and a user value.
    ASSERT_TRUE(RegKey(RegKey::MachineProgramVersion, GlobalValues::kRegistrySubkey).SetString("Import File Delete", "TRUE"));
    ASSERT_TRUE(RegKey(RegKey::MachineProgramVersion, GlobalValues::kRegistrySubkey).SetString("Calendar First Day of Week", "x"));
    ASSERT_TRUE(RegKey(RegKey::UserProgramVersion, GlobalValues::kRegistrySubkey).SetString("PhotoView Info", "no"));
    GlobalValues values;
    EXPECT_TRUE(values.GetBool("Import File Delete")) << "\"true\" in any case";
    EXPECT_FALSE(values.GetBool("PhotoView Info")) << "the user value wins, and anything but true is false";
    int day = -1;
    EXPECT_TRUE(values.GetInt32("Calendar First Day of Week", &day));
    EXPECT_EQ(day, 0) << "a text without a number reads as 0";

    EXPECT_TRUE(values.SetBool("Import File Delete", FALSE));
    // The new value goes to the user key, where it hides the machine's "TRUE" from then on.
    EXPECT_EQ(UserText("Import File Delete"), "false");
    std::string machine;
    RegKey(RegKey::MachineProgramVersion, GlobalValues::kRegistrySubkey).GetString("Import File Delete", machine);
    EXPECT_EQ(machine, "TRUE") << "nothing is written to the machine key";
}

TEST_F(GlobalValuesTest, StringListsSkipEmptyItems)
{
    GlobalValues values;
    std::vector<std::string> items { "left over" };
    EXPECT_FALSE(values.GetStringList("Viewer_ImageList", items)) << "no value yet";
    // Compare with the end of this test: without a value the list is left as it was, but once an
    // empty list has been set the call also returns FALSE and clears it.
    EXPECT_EQ(items.size(), 1u) << "untouched without a value";

    EXPECT_TRUE(values.SetStringList("Viewer_ImageList", { "/a.jpg", "", "/c.jpg" }));
    EXPECT_TRUE(values.GetStringList("Viewer_ImageList", items));
    // The empty item is dropped, so the list comes back shorter than it was set and positions may
    // shift: "/c.jpg" moves from 2 to 1.
    EXPECT_EQ(items, (std::vector<std::string> { "/a.jpg", "/c.jpg" }));

    EXPECT_TRUE(values.SetStringList("Viewer_ImageList", {}));
    EXPECT_FALSE(values.GetStringList("Viewer_ImageList", items));
    EXPECT_TRUE(items.empty());
    EXPECT_FALSE(values.SetStringList("CurrentFolder", { "x" }));
}

TEST_F(GlobalValuesTest, TheSceneManagerOwnsTheBag)
{
    SceneManager manager;
    int core = -1;
    // The manager needs no setup: its bag already holds the defaults when it is built.
    EXPECT_TRUE(manager.GetValues().GetInt32("Current core", &core));
    EXPECT_EQ(core, 0);
}

TEST_F(GlobalValuesTest, ThePrintPhotoListIsACopy)
{
    GlobalValues values;
    EXPECT_TRUE(values.GetPrintPhotos().empty());
    PrintPhotoList photos { { "/photos/a.jpg", TRUE }, { "/photos/b.jpg", FALSE } };
    EXPECT_TRUE(values.SetPrintPhotos(photos));
    // Changes the caller's list after the bag has taken it. The bag must still have two entries,
    // the first one selected.
    photos[0].selected = FALSE;
    photos.pop_back();
    ASSERT_EQ(values.GetPrintPhotos().size(), 2u);
    EXPECT_EQ(values.GetPrintPhotos()[0], (PrintPhotoEntry { "/photos/a.jpg", TRUE }));
    EXPECT_EQ(values.GetPrintPhotos()[1].path, "/photos/b.jpg");
    EXPECT_TRUE(values.SetPrintPhotos({}));
    EXPECT_TRUE(values.GetPrintPhotos().empty());
}
