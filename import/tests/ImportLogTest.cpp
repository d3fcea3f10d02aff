/*
 * Checks the log an import keeps on the card: its bytes, how it is read, added to and refused, and
 * where its name comes from. Most tests let one ImportLog save and a second one load, so that what
 * is compared came from the card and not from memory. An entry counts only while the picture's
 * size and times match, so an edited picture is offered again. Load and Save take a quiet flag;
 * with false a failure is told to the user, which the fixture's recorded prompts count.
 */
#include "import/ImportLog.h"

#include "ImportTestSupport.h"
#include "env/RegKey.h"

#include <gtest/gtest.h>

namespace {

void SetLogName(const char* name)
{
    RegKey(RegKey::UserProgramVersion, "Acquire").SetString("LogFileName", name);
}

// Gives an existing file both times the log records, leaving the last access time alone. The
// ASSERT macros need a void function; a failure here is reported but does not stop the calling
// test.
void SetTimes(const std::string& path, FILETIME creation, FILETIME lastWrite)
{
    HANDLE file = CreateFile(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    ASSERT_TRUE(SetFileTime(file, &creation, nullptr, &lastWrite));
    CloseHandle(file);
}

std::string Bytes(std::initializer_list<int> values)
{
    std::string out;
    for (int v : values)
        out.push_back(static_cast<char>(v));
    return out;
}

// "text" as UTF-16LE with its NUL.
std::string Utf16(const std::string& text)
{
    // Each character becomes itself and a zero byte, which holds for ASCII only. "tester.fws"
    // gives (10 + 1) * 2 = 22 bytes.
    std::string out;
    for (char c : text)
        out += Bytes({ c, 0 });
    return out + Bytes({ 0, 0 });
}

class ImportLogTest : public ::testing::Test {
protected:
    void SetUp() override { SetLogName("tester.fws"); }
    // dir stands before card because members are made in the order of declaration and the card
    // needs its path.
    ImportTempDir dir;
    TestCard card { dir.path() };
    RecordingPrompts prompts;
};

TEST_F(ImportLogTest, SavesTheKnownBytesFoldersInOrderAndNamesInOrderWithinThem)
{
    // Fixed times make the records predictable. The low half comes first, least significant byte
    // first, so 0x11223344 is written as 44 33 22 11.
    const FILETIME created { 0x11223344, 0x01D80000 }, written { 0x55667788, 0x01D90000 };
    std::string b = card.Put("DCIM/101CANON/IMG_0002.JPG", "bb");
    std::string a = card.Put("DCIM/101CANON/img_0001.jpg", "a");
    std::string c = card.Put("DCIM/100CANON/IMG_0009.JPG", "ccc");
    for (const std::string& path : { a, b, c })
        SetTimes(path, created, written);

    ImportLog log;
    log.SetDrive(card.root().c_str());
    EXPECT_EQ(log.GetLogPath(), card.root() + "/tester.fws");
    // The adding order differs from the order expected in the file. Comparing plain bytes would
    // put IMG_0002 before img_0001, as 'I' is 0x49 and 'i' 0x69, so the names are ordered without
    // regard to case.
    for (const std::string& path : { b, a, c })
        log.AddFile(path.c_str());
    ASSERT_TRUE(log.Save(false));

    // A file record is 28 fixed bytes and the name: tag, size, creation time, last write time,
    // then the name's length in bytes. For IMG_0009.JPG that length is 13 * 2 = 26. Size and
    // length are put in one byte here, so the helper serves values up to 255 only.
    auto fileRecord = [&](int size, const std::string& name) {
        std::string text = Utf16(name);
        return Bytes({ 0xE2, 0, 0, 0, size, 0, 0, 0, 0x44, 0x33, 0x22, 0x11, 0, 0, 0xD8, 0x01, 0x88, 0x77, 0x66, 0x55,
                       0, 0, 0xD9, 0x01, static_cast<int>(text.size()), 0, 0, 0 })
               + text;
    };
    // A folder record stands before the files it holds, with its path from the card's root.
    // /DCIM/100CANON/ has 15 characters, so its length is 16 * 2 = 32.
    auto folderRecord = [&](const std::string& folder) {
        std::string text = Utf16(folder);
        return Bytes({ 0xC3, 0, static_cast<int>(text.size()), 0 }) + text;
    };
    std::string expected = Bytes({ 0xF7, 2, 22, 0 }) + Utf16("tester.fws") + folderRecord("/DCIM/100CANON/")
                           + fileRecord(3, "IMG_0009.JPG") + folderRecord("/DCIM/101CANON/") + fileRecord(1, "img_0001.jpg")
                           + fileRecord(2, "IMG_0002.JPG");
    EXPECT_EQ(ImportTempDir::Read(log.GetLogPath()), expected);
    EXPECT_FALSE(fs::exists(log.GetTempPath()));
    EXPECT_TRUE(prompts.texts.empty());

    // A picture's path serves as well as the root: SetDrive finds the card it lies on.
    ImportLog again;
    again.SetDrive(a.c_str());
    ASSERT_TRUE(again.Load(false));
    EXPECT_EQ(again.GetEntries().size(), 3u);
    EXPECT_TRUE(again.Contains(a.c_str()));
}

TEST_F(ImportLogTest, AnEmptyLogIsTheHeaderAlone)
{
    ImportLog log;
    log.SetDrive(card.root().c_str());
    ASSERT_TRUE(log.Save(true));
    EXPECT_EQ(ImportTempDir::Read(log.GetLogPath()), Bytes({ 0xF7, 2, 22, 0 }) + Utf16("tester.fws"));
}

TEST_F(ImportLogTest, AChangedSizeOrTimeDropsTheEntrySoThePictureIsOfferedAgain)
{
    std::string one = card.Put("DCIM/100CANON/IMG_0001.JPG", "one");
    std::string two = card.Put("DCIM/100CANON/IMG_0002.JPG", "two");
    std::string three = card.Put("DCIM/100CANON/IMG_0003.JPG", "three");
    ImportLog log;
    log.SetDrive(card.root().c_str());
    for (const std::string& path : { one, two, three })
        log.AddFile(path.c_str());
    ASSERT_TRUE(log.Save(false));

    ImportTempDir::Write(one, "edited, longer"); // size changed
    SetTimes(two, { 1, 1 }, { 2, 2 });            // times changed
    ImportLog again;
    again.SetDrive(card.root().c_str());
    ASSERT_TRUE(again.Load(false));
    EXPECT_FALSE(again.Contains(one.c_str()));
    EXPECT_FALSE(again.Contains(two.c_str()));
    EXPECT_TRUE(again.Contains(three.c_str()));
    std::string before = ImportTempDir::Read(again.GetLogPath());
    ImportLog looked;
    looked.SetDrive(card.root().c_str());
    ASSERT_TRUE(looked.Load(true));
    EXPECT_EQ(ImportTempDir::Read(again.GetLogPath()), before) << "looking at a card writes nothing to it";
    // After Prune only the unchanged third picture has an entry, and the save carries that to the
    // card.
    EXPECT_TRUE(again.Prune());
    EXPECT_EQ(again.GetEntries().size(), 1u);
    ASSERT_TRUE(again.Save(false));

    ImportLog reread;
    reread.SetDrive(card.root().c_str());
    ASSERT_TRUE(reread.Load(true));
    EXPECT_EQ(reread.GetEntries().size(), 1u) << "the save dropped the changed files";
    // The listing's own data answers as the file does.
    WIN32_FIND_DATA listed {};
    HANDLE find = FindFirstFile(three.c_str(), &listed);
    ASSERT_NE(find, INVALID_HANDLE_VALUE);
    FindClose(find);
    EXPECT_TRUE(reread.Contains(three.c_str(), listed));
    // This form of Contains judges by the directory data handed to it, so a size raised by one
    // fails although the file itself still matches.
    listed.nFileSizeLow += 1;
    EXPECT_FALSE(reread.Contains(three.c_str(), listed));
}

// An import logs each picture as it is copied: the records added at the end
// of a saved log read back as a saved log's, and the import's save at its end
// writes them in order, as one save of them all would.
TEST_F(ImportLogTest, PicturesAppendedOneByOneReadBackAndASavePutsThemInOrder)
{
    std::string c = card.Put("DCIM/101CANON/IMG_0009.JPG", "ccc");
    std::string b = card.Put("DCIM/101CANON/IMG_0002.JPG", "bb");
    std::string a = card.Put("DCIM/100CANON/IMG_0001.JPG", "a");
    {
        ImportLog earlier;
        earlier.SetDrive(card.root().c_str());
        earlier.AddFile(c.c_str());
        ASSERT_TRUE(earlier.Save(false));
    }
    ImportLog log;
    log.SetDrive(card.root().c_str());
    ASSERT_TRUE(log.Load(false));
    // b sorts before c in the same folder, and a belongs to an earlier folder, so both are
    // appended out of order. A new ImportLog reads the card each time, because the appending one
    // could know the picture from memory.
    for (const std::string& path : { b, a }) {
        ASSERT_TRUE(log.Append(path.c_str()));
        ImportLog seen;
        seen.SetDrive(card.root().c_str());
        ASSERT_TRUE(seen.Load(false));
        EXPECT_TRUE(seen.Contains(path.c_str())) << path << " is on the card at once";
        EXPECT_TRUE(seen.Contains(c.c_str()));
    }
    ASSERT_TRUE(log.Save(false));
    // Read now, since the save of the second log below replaces the same file.
    const std::string appended = ImportTempDir::Read(log.GetLogPath());

    ImportLog whole;
    whole.SetDrive(card.root().c_str());
    for (const std::string& path : { a, b, c })
        whole.AddFile(path.c_str());
    ASSERT_TRUE(whole.Save(false));
    EXPECT_EQ(appended, ImportTempDir::Read(whole.GetLogPath()));
    EXPECT_FALSE(fs::exists(log.GetTempPath()));
    EXPECT_TRUE(prompts.texts.empty());
}

struct DamageCase {
    const char* what;
    std::string bytes;
};

TEST_F(ImportLogTest, ADamagedForeignOrOtherVersionLogIsRefusedWarnedAndSetAside)
{
    std::string good = Bytes({ 0xF7, 2, 22, 0 }) + Utf16("tester.fws");
    // Lengths count bytes. The header claims 200 where 22 follow, the folder 0x40 = 64 where 2
    // follow, the file 0x80 = 128 where 2 follow; the 16 zero bytes there fill the two times. The
    // short record ends after 6 of its 28 fixed bytes.
    const DamageCase cases[] = {
        { "version 1", Bytes({ 0xF7, 1, 22, 0 }) + Utf16("tester.fws") },
        { "another user's", Bytes({ 0xF7, 2, 20, 0 }) + Utf16("other.fws") },
        { "unknown tag", good + Bytes({ 0x99, 0, 0, 0 }) },
        { "header length past the end", Bytes({ 0xF7, 2, 200, 0 }) + Utf16("tester.fws") },
        { "folder length past the end", good + Bytes({ 0xC3, 0, 0x40, 0, 'a', 0 }) },
        { "file length past the end", good + Bytes({ 0xE2, 0, 0, 0, 1, 0, 0, 0 }) + std::string(16, '\0') + Bytes({ 0x80, 0, 0, 0, 'a', 0 }) },
        { "file record cut short", good + Bytes({ 0xE2, 0, 0, 0, 1, 0 }) },
        { "one byte", Bytes({ 0xF7 }) },
    };
    for (const DamageCase& c : cases) {
        SCOPED_TRACE(c.what);
        // Emptying the card removes what the case before set aside, so .damaged-1 is free again.
        fs::remove_all(card.root());
        fs::create_directories(card.root());
        prompts.texts.clear();
        ImportLog log;
        log.SetDrive(card.root().c_str());
        ImportTempDir::Write(log.GetLogPath(), c.bytes);

        EXPECT_FALSE(log.Load(true));
        EXPECT_TRUE(prompts.texts.empty()) << "quiet";
        EXPECT_EQ(ImportTempDir::Read(log.GetLogPath()), c.bytes) << "quiet keeps the file";

        EXPECT_FALSE(log.Load(false));
        EXPECT_EQ(prompts.texts.size(), 1u);
        EXPECT_TRUE(log.GetEntries().empty());
        EXPECT_FALSE(fs::exists(log.GetLogPath()));
        EXPECT_EQ(ImportTempDir::Read(log.GetLogPath() + ".damaged-1"), c.bytes) << "set aside, not deleted";
        // With the file moved away there is no log, and that loads as an empty one instead of
        // failing.
        EXPECT_TRUE(log.Load(false)) << "a fresh start";
    }
}

TEST_F(ImportLogTest, ASaveAfterAQuietRefusalKeepsTheRefusedLogBesideTheNewOne)
{
    ImportLog log;
    log.SetDrive(card.root().c_str());
    std::string damaged = Bytes({ 0xF7, 9, 0, 0 });
    ImportTempDir::Write(log.GetLogPath(), damaged);
    EXPECT_FALSE(log.Load(true));
    log.AddFile(card.Put("DCIM/100CANON/IMG_0001.JPG").c_str());
    // The quiet load left the damaged file under the log's name, so the save has to move it aside
    // before writing there.
    ASSERT_TRUE(log.Save(true));
    EXPECT_EQ(ImportTempDir::Read(log.GetLogPath() + ".damaged-1"), damaged);
    ImportLog again;
    again.SetDrive(card.root().c_str());
    EXPECT_TRUE(again.Load(false));
    EXPECT_EQ(again.GetEntries().size(), 1u);
}

TEST_F(ImportLogTest, ADifferentMediumEmptiesTheEntries)
{
    ImportLog log;
    log.SetDrive(card.root().c_str());
    log.AddFile(card.Put("DCIM/100CANON/IMG_0001.JPG").c_str());
    // A folder below the mount point leads to the same card, so the entries stay.
    log.SetDrive((card.root() + "/DCIM").c_str());
    EXPECT_EQ(log.GetEntries().size(), 1u) << "the same medium";
    log.SetDrive("");
    EXPECT_EQ(log.GetEntries().size(), 1u);
    EXPECT_EQ(log.GetDrive(), "");
    log.SetDrive(card.root().c_str());
    EXPECT_TRUE(log.GetEntries().empty()) << "the drive text was emptied: another medium";
}

// A card taken out while its pictures were copied leaves its mount point
// behind when that folder is fixed (a line of the file-system table, a rule
// of the desktop): the log then belongs to the card, never to that empty
// folder on the main disk, or the card's pictures would be offered again as
// new when it comes back. The save says it failed, as for a locked card.
TEST_F(ImportLogTest, ACardTakenOutBeforeTheSaveGetsNoLogInItsLeftoverFolder)
{
    const std::string foreign = card.Put("DCIM/100CANON/IMG_0001.JPG");
    {
        SCOPED_TRACE("the desktop's mount");
        ImportLog log;
        log.SetDrive(card.root().c_str());
        log.AddFile(foreign.c_str());
        // Only the mount is gone: the folder and its picture still exist, so the save has to ask
        // for the mount and not merely for the path.
        lum::kernel::SetTestMounts({}); // taken out; the folder stays
        EXPECT_FALSE(log.Save(false));
        ASSERT_EQ(prompts.texts.size(), 1u);
        EXPECT_EQ(prompts.texts[0], LoadImportString(IDS_IMPORT_LOG_FAILED));
        EXPECT_FALSE(fs::exists(log.GetLogPath()));
        EXPECT_FALSE(fs::exists(log.GetTempPath()));
        EXPECT_FALSE(log.Save(true));
        EXPECT_EQ(prompts.texts.size(), 1u) << "quiet";
        EXPECT_FALSE(fs::exists(log.GetLogPath()));
    }
    {
        SCOPED_TRACE("a real mount");
        prompts.texts.clear();
        const std::string fixed = dir.path() + "/fixed";
        auto disk = std::make_unique<SmallDisk>(fixed, 1 << 20);
        if (!disk->Why().empty())
            GTEST_SKIP() << "no mount of its own: " << disk->Why();
        const std::string picture = fixed + "/DCIM/100CANON/IMG_0001.JPG";
        ImportTempDir::Write(picture, "picture");
        ImportLog log;
        log.SetDrive(fixed.c_str());
        ASSERT_EQ(log.GetDrive(), fixed);
        log.AddFile(picture.c_str());
        disk.reset(); // taken out; the folder stays
        ASSERT_TRUE(fs::is_directory(fixed));
        EXPECT_FALSE(log.Save(false));
        EXPECT_EQ(prompts.texts.size(), 1u);
        // The picture went with the disk, so whatever lay in the folder now would have been
        // written by the save.
        EXPECT_TRUE(fs::is_empty(fixed)) << "nothing written on the main disk";
    }
}

TEST(ImportLogNameTest, TheLogNameComesFromTheSettingsTheIdentityOrANewUuid)
{
    RegKey acquire(RegKey::UserProgramVersion, "Acquire");
    RegKey identities(HKEY_CURRENT_USER, "Identities");

    acquire.SetString("LogFileName", "kept-as-is");
    EXPECT_EQ(ImportLog::GetLogFileName(), "kept-as-is") << "a stored name gets no extension";

    acquire.SetString("LogFileName", "");
    // With no stored name the user's identity serves, braces included, with .fws added, and the
    // result is stored as the log's name.
    identities.SetString("Default User ID", "{8A1B2C3D-1111-2222-3333-444455556666}");
    EXPECT_EQ(ImportLog::GetLogFileName(), "{8A1B2C3D-1111-2222-3333-444455556666}.fws");
    std::string stored;
    acquire.GetString("LogFileName", stored);
    EXPECT_EQ(stored, "{8A1B2C3D-1111-2222-3333-444455556666}.fws");

    acquire.SetString("LogFileName", "");
    identities.SetString("Default User ID", "{00000000-0000-0000-0000-000000000000}");
    std::string made = ImportLog::GetLogFileName();
    // A UUID is 36 characters without braces, and .fws adds 4: 40 in all.
    EXPECT_EQ(made.size(), 36u + 4u);
    EXPECT_TRUE(made.ends_with(".fws"));
    EXPECT_EQ(made.find("0000-0000"), std::string::npos);
    acquire.GetString("LogFileName", stored);
    EXPECT_EQ(stored, made);
    EXPECT_EQ(ImportLog::GetLogFileName(), made) << "settled once";
    identities.DeleteValue("Default User ID");
}

// The name lives in the versioned "Acquire" key, beside the import's other
// settings; a name an earlier build kept in the unversioned key is carried
// over, so that the logs already on the user's cards stay theirs.
TEST(ImportLogNameTest, TheNameIsKeptInTheVersionedKeyAndAnEarlierBuildsNameCarriedOver)
{
    // Hives of the test's own, with a program version (the shared test hive has none).
    struct OwnHives {
        ImportTempDir home;
        // These initializers run before the constructor's body, so they hold the old values. The
        // destructor's body puts them back before home is destroyed.
        std::string config = Saved("XDG_CONFIG_HOME"), machine = Saved("LUM_MACHINE_REGISTRY");
        OwnHives()
        {
            setenv("XDG_CONFIG_HOME", (home.path() + "/config").c_str(), 1);
            setenv("LUM_MACHINE_REGISTRY", (home.path() + "/machine.json").c_str(), 1);
        }
        ~OwnHives()
        {
            setenv("XDG_CONFIG_HOME", config.c_str(), 1);
            setenv("LUM_MACHINE_REGISTRY", machine.c_str(), 1);
        }
        static std::string Saved(const char* name) { return getenv(name) ? getenv(name) : ""; }
    } hives;
    ASSERT_TRUE(RegKey(RegKey::MachineProgram, nullptr).SetString("CurrentVersion", "2.0"));
    const RegKey versioned(RegKey::UserProgramVersion, "Acquire");
    const RegKey unversioned(RegKey::UserProgram, "Acquire");
    // The program version written above sets the two keys apart; with one path for both, the
    // checks below could not tell which key was used.
    ASSERT_NE(versioned.GetPath(), unversioned.GetPath());

    // A fresh home: a new name, stored in the versioned key; the unversioned
    // key is not even made.
    const std::string made = ImportLog::GetLogFileName();
    EXPECT_TRUE(made.ends_with(".fws"));
    std::string stored;
    EXPECT_TRUE(versioned.GetString("LogFileName", stored));
    EXPECT_EQ(stored, made);
    HKEY probe = nullptr;
    // RegOpenKeyEx opens without creating, so the probe does not itself make the key it looks for.
    EXPECT_NE(RegOpenKeyEx(unversioned.GetRoot(), unversioned.GetPath().c_str(), 0, KEY_QUERY_VALUE, &probe),
              ERROR_SUCCESS);

    versioned.DeleteValue("LogFileName");
    unversioned.SetString("LogFileName", "earlier.fws");
    EXPECT_EQ(ImportLog::GetLogFileName(), "earlier.fws");
    stored.clear();
    EXPECT_TRUE(versioned.GetString("LogFileName", stored));
    EXPECT_EQ(stored, "earlier.fws");

    versioned.SetString("LogFileName", "current.fws");
    EXPECT_EQ(ImportLog::GetLogFileName(), "current.fws") << "the versioned name wins";
}

} // namespace
