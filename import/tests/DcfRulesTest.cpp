/*
 * Checks which folder names, file names and volumes count as a camera's. Two tables hold names
 * against a lenient rule, enough for listing, and a strict DCF rule, needed for an import medium.
 * The other two tests build a card in a temporary folder and put the same questions to it as its
 * content grows.
 */
#include "import/DcfRules.h"

#include "ImportTestSupport.h"

#include <gtest/gtest.h>

namespace {

// One name with the answer expected of each rule. Neither rule includes the other: 100_ABCD passes
// only the strict one, 100xyzab only the lenient one.
struct NameCase {
    const char* name;
    bool lenient;
    bool strict;
};

TEST(DcfRulesTest, FolderNamesPassTheLenientAndTheStrictRule)
{
    const NameCase cases[] = {
        { "100ABCDE", true, true },
        { "100xyzab", true, false }, // lower case: the lenient rule only
        { "099XYZAB", true, false }, // a first 0 fails the strict rule
        { "000XYZAB", true, false },
        { "100_ABCD", false, true }, // '_' is strict DCF, not a letter or digit
        { "10ABCDEF", false, false },
        { "100ABCD", false, false },
        { "100ABCDEF", false, false },
        { "", false, false },
    };
    for (const NameCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(IsCameraFolderName(c.name), c.lenient);
        EXPECT_EQ(IsDcfFolderName(c.name), c.strict);
    }
    EXPECT_FALSE(IsCameraFolderName(nullptr));
    EXPECT_FALSE(IsDcfFolderName(nullptr));
}

TEST(DcfRulesTest, FileNamesPassTheLenientAndTheStrictRule)
{
    // The four characters before the dot are the number: DSC01234 splits into DSC0 and 1234. The
    // strict rule refuses 0000, so DSC00000.JPG passes the lenient one alone.
    const NameCase cases[] = {
        { "IMG_0001.JPG", false, true }, // '_' is no letter or digit for the lenient rule
        { "IMG_0000.JPG", false, false },
        { "DSC01234.JPG", true, true },
        { "dsc01234.x", true, false },
        { "ABCD1234.X", true, false },
        { "ABCD1234", false, false },
        { "DSC_0001.JPEG", false, false },
        { "dsc_0001.jpg", false, false },
        { "DSC00000.JPG", true, false },
        { "DSC0X001.JPG", false, false },
    };
    for (const NameCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(IsCameraFileName(c.name), c.lenient);
        EXPECT_EQ(IsDcfFileName(c.name), c.strict);
    }
}

TEST(DcfRulesTest, AMediumWithOnlyALowerCaseFolderIsListedButIsNoImportMedium)
{
    ImportTempDir dir;
    TestCard card(dir.path());
    card.Put("DCIM/100xyzab/DSC00001.JPG");
    EXPECT_TRUE(IsCameraDrive(card.root().c_str(), DRIVE_REMOVABLE));
    const DcfFileList files = ListCameraFiles(card.root().c_str());
    EXPECT_EQ(files.GetRoot(), card.root());
    // Read moves the position on for a path it returns and leaves it alone at the end, hence 1
    // after two calls.
    size_t position = 0;
    EXPECT_EQ(files.Read(position), card.root() + "/DCIM/100xyzab/DSC00001.JPG");
    EXPECT_EQ(files.Read(position), nullptr) << "the end";
    EXPECT_EQ(position, 1u);
    EXPECT_FALSE(HasDcfImages(card.root().c_str()));
    EXPECT_FALSE(IsImportMedium(card.root().c_str()));

    // 102CANON has a valid name but no picture, so it is missing from the folders collected below;
    // 100xyzab stays out by its name.
    card.Put("DCIM/101CANON/IMG_0001.JPG");
    card.Put("DCIM/102CANON/notes.txt");
    card.Put("DCIM/103CANON/IMG_0002.JPG");
    EXPECT_TRUE(IsImportMedium(card.root().c_str()));
    std::vector<std::string> folders;
    CollectDcfFolders(card.root().c_str(), folders);
    EXPECT_EQ(folders, (std::vector<std::string> { card.root() + "/DCIM/101CANON", card.root() + "/DCIM/103CANON" }));
}

TEST(DcfRulesTest, DrivesAreJudgedByTheirVolume)
{
    ImportTempDir dir;
    EXPECT_FALSE(IsImportMedium((dir / "nothing-here").c_str()));
    EXPECT_FALSE(IsVolumeMounted((dir / "nothing-here").c_str()));
    TestCard card(dir.path());
    EXPECT_TRUE(IsVolumeMounted(card.root().c_str()));
    EXPECT_EQ(GetMediaClass(card.root().c_str()), kMediaRemovable);
    // The drive type comes from the caller: for this same card, unknown still counts as removable,
    // while fixed and CD-ROM do not.
    EXPECT_TRUE(IsRemovableCameraDrive(card.root().c_str(), DRIVE_REMOVABLE));
    EXPECT_TRUE(IsRemovableCameraDrive(card.root().c_str(), DRIVE_UNKNOWN));
    EXPECT_FALSE(IsRemovableCameraDrive(card.root().c_str(), DRIVE_FIXED));
    EXPECT_FALSE(IsRemovableCameraDrive(card.root().c_str(), DRIVE_CDROM));
    EXPECT_FALSE(IsCameraDrive(card.root().c_str(), DRIVE_REMOVABLE)) << "no DCIM yet";
}

} // namespace
