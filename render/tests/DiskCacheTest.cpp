/*
 * Exercises the disk cache that gives a source folder a number, records it in FWDIR.MAP and keeps
 * the folder's cache files under that number. A path becomes a key (volume identifier plus the
 * path below the mount point), the key finds or adds a record in the map, and the record's number
 * names the cache folder. The fixture supplies volumes that the tests mount and unmount at will,
 * so cards can be swapped without hardware. Tests look behind the cache by reading, wiping or
 * damaging the map file, and open a second cache on the same root to see what another program
 * would find. The last test uses the real volume layer.
 */
#include "render/DiskCache.h"

#include "env/VolumeId.h"
#include "kernel_files.h"

#include "FakeVolumeCache.h"
#include "RenderTestDir.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <set>
#include <thread>
#include <vector>

namespace {

// A cache under <dir>/cache with one fixed volume <dir>/disk ("1234-ABCD").
struct CacheFixture : ::testing::Test {
    // Declared first because the paths below are built from it, and members are initialised in the
    // order of their declaration. The cache, declared last, is destroyed before the folder it
    // works in.
    RenderTestDir dir;
    std::string root = dir / "cache";
    std::string disk = dir / "disk";
    FakeVolumeCache cache;

    // Each test gets a new fixture, so numbering starts at 1 on an empty map unless the test
    // itself opens another root or rewrites the map.
    void SetUp() override
    {
        std::filesystem::create_directories(disk);
        cache.Mount(disk, "1234-ABCD");
        ASSERT_TRUE(cache.SetRoot(root.c_str()));
    }
    std::string Map() const { return root + "/FWDIR.MAP"; }
    std::string Folder(const char* name) const { return root + "/" + name; }
    // A source photo and, when asked, a valid cache file for it.
    std::string Photo(const std::string& path, bool cached = false)
    {
        RenderTestDir::Write(path, "photo bytes of " + path);
        // Asking for the name with TRUE also records the folder, so a cached photo in a new folder
        // uses up a number. The copied times are what makes the file valid: a file just written
        // carries its own.
        if (cached) {
            std::string name;
            EXPECT_TRUE(cache.GetCacheName(&name, path.c_str(), TRUE));
            RenderTestDir::Write(name, "cached");
            EXPECT_TRUE(RenderTestDir::CopyTimes(path, name));
        }
        return path;
    }
    // Builds one map record as it lies on disk: the key from offset 0, zeros up to the end of the
    // key field, then the four bytes of the number in the machine's byte order. The key must fit
    // its field, as nothing here checks its length; the number is copied last and would overwrite
    // a longer key.
    static std::string Record(const std::string& key, DWORD number)
    {
        std::string record(DiskCache::kRecordSize, '\0');
        std::memcpy(record.data(), key.data(), key.size());
        std::memcpy(record.data() + DiskCache::kKeyFieldSize, &number, 4);
        return record;
    }
};

using DiskCacheTest = CacheFixture;

TEST_F(DiskCacheTest, FirstCacheFileCreatesRootMapAndFolderOne)
{
    EXPECT_TRUE(std::filesystem::is_directory(root));
    EXPECT_EQ(RenderTestDir::Size(Map()), 0) << "an empty map is created with the root";

    std::string name;
    // TRUE lets the lookup add what is missing: the record in the map and the numbered folder on
    // disk. The cache file itself is not written, only named.
    ASSERT_TRUE(cache.GetCacheName(&name, (disk + "/Photos/2003/a.jpg").c_str(), TRUE));
    EXPECT_EQ(name, root + "/00000001/a.jpg.fwc");
    EXPECT_TRUE(std::filesystem::is_directory(Folder("00000001")));
    EXPECT_EQ(RenderTestDir::Read(Map()), Record("1234-ABCD/Photos/2003/", 1))
        << "the key is the volume identifier and the path below the mount point";

    ASSERT_TRUE(cache.GetCacheName(&name, (disk + "/Photos/2003/b.JPG").c_str(), TRUE));
    EXPECT_EQ(name, root + "/00000001/b.JPG.fwc") << "a second photo of the folder shares its cache folder";
    ASSERT_TRUE(cache.GetCacheName(&name, (disk + "/Photos/2004/c.jpg").c_str(), TRUE));
    EXPECT_EQ(name, root + "/00000002/c.jpg.fwc");
    // Three photos in two folders make two records, 648 bytes: the map grows by source folder, not
    // by photo.
    EXPECT_EQ(RenderTestDir::Size(Map()), 2 * 324);

    // The folder of this photo is already recorded, so the refusal comes from the missing output
    // string alone and the size check below is not affected.
    EXPECT_FALSE(cache.GetCacheName(nullptr, (disk + "/Photos/2003/a.jpg").c_str(), TRUE))
        << "creation answers TRUE only with somewhere to put the name";
    EXPECT_FALSE(cache.GetCacheName(&name, (disk + "/Photos/2003/").c_str(), TRUE)) << "a folder is no source file";
    EXPECT_FALSE(cache.GetCacheName(&name, "a.jpg", TRUE));
    EXPECT_EQ(cache.GetFolderNumber((disk + "/Photos/2005/").c_str(), FALSE), 0) << "lookups do not add folders";
    EXPECT_EQ(RenderTestDir::Size(Map()), 2 * 324);
}

// Eight recent slots stand before the map. Nine folders fill them and push out the first, so
// folders 2 to 9 can answer without the map while folder 1 cannot.
TEST_F(DiskCacheTest, RecentFoldersAnswerUntilANinthFolderPushesTheOldestOut)
{
    std::vector<std::string> folders;
    for (int i = 1; i <= 9; ++i) {
        folders.push_back(disk + "/f" + std::to_string(i) + "/");
        ASSERT_EQ(cache.GetFolderNumber(folders.back().c_str(), TRUE), i);
        ASSERT_EQ(cache.GetFolderNumber(folders.back().c_str(), FALSE), i) << "this lookup fills a recent slot";
    }
    // Wipe the map behind the cache's back: only the recent slots still know
    // folders 2 to 9; folder 1's slot went to folder 9.
    RenderTestDir::Write(Map(), std::string(9 * 324, '\0'));
    for (int i = 2; i <= 9; ++i)
        EXPECT_EQ(cache.GetFolderNumber(folders[i - 1].c_str(), FALSE), i);
    // Folder 1 is asked last, so its miss cannot disturb the eight answers checked before it.
    EXPECT_EQ(cache.GetFolderNumber(folders[0].c_str(), FALSE), 0) << "the replaced folder is read from the map";
}

// A key names the medium, not the place where it is mounted. The numbers trace this: 1 for the
// photos folder in either spelling, 2 for the first card at E and later at F, 3 for the second
// card at E.
TEST_F(DiskCacheTest, KeysIgnoreCaseAndFollowAMediumAcrossMountPoints)
{
    EXPECT_EQ(cache.GetFolderNumber((disk + "/photos/").c_str(), TRUE), 1);
    EXPECT_EQ(cache.GetFolderNumber((disk + "/PHOTOS/").c_str(), TRUE), 1);

    const std::string e = dir / "media/E", f = dir / "media/F";
    cache.Mount(e, "CARD-0001", DRIVE_REMOVABLE);
    EXPECT_EQ(cache.GetFolderNumber((e + "/DCIM/100/").c_str(), TRUE), 2);
    cache.Unmount(e);
    cache.Mount(f, "CARD-0001", DRIVE_REMOVABLE);
    // FALSE matters here: the lookup may not add a record, so the answer 2 can only come from the
    // one made under the other mount point.
    EXPECT_EQ(cache.GetFolderNumber((f + "/DCIM/100/").c_str(), FALSE), 2) << "same card, other mount point";
    cache.Unmount(f);
    cache.Mount(e, "CARD-0002", DRIVE_REMOVABLE);
    EXPECT_EQ(cache.GetFolderNumber((e + "/DCIM/100/").c_str(), TRUE), 3) << "another card under the old mount point";

    // Fixed volumes are asked once, removable ones at every lookup.
    char id[kVolumeIdSize];
    // The fixed volume was already asked by the lookups above, so it adds nothing to the count.
    // Three rounds with one removable query each give 3; asking both volumes each time would give
    // 6.
    cache.idQueries = 0;
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(cache.GetVolumeKey((disk + "/x").c_str(), id));
        EXPECT_STREQ(id, "1234-ABCD");
        ASSERT_TRUE(cache.GetVolumeKey((e + "/x").c_str(), id));
        EXPECT_STREQ(id, "CARD-0002");
    }
    EXPECT_EQ(cache.idQueries, 3);

    std::string key;
    // No volume takes part in this key: the path comes back unchanged, with no identifier in
    // front.
    EXPECT_TRUE(cache.MakeFolderKey(key, "vf://Album/One/"));
    EXPECT_EQ(key, "vf://Album/One/") << "virtual folders are their own key";
}

// Fixed volumes are remembered by their mount point and device, so that the
// mount table is not read at every lookup; a volume mounted inside a fixed one,
// or another volume mounted in place of it, is still told apart.
TEST_F(DiskCacheTest, RememberedFixedVolumesDoNotHideOtherVolumes)
{
    // The folders must exist on disk for this test, because a missing folder is judged by its
    // mount point alone, as the last lookup shows.
    std::filesystem::create_directories(disk + "/photos");
    std::filesystem::create_directories(disk + "/card/DCIM");
    std::string key;
    ASSERT_TRUE(cache.MakeFolderKey(key, (disk + "/photos/").c_str()));
    EXPECT_EQ(key, "1234-ABCD/photos/");

    // The card's mount point lies inside the fixed volume's, so both match the path. The inner one
    // must win, and the key then starts below it: /DCIM/ instead of /card/DCIM/.
    cache.Mount(disk + "/card", "CARD-0001", DRIVE_REMOVABLE);
    ASSERT_TRUE(cache.MakeFolderKey(key, (disk + "/card/DCIM/").c_str()));
    EXPECT_EQ(key, "CARD-0001/DCIM/");
    cache.Unmount(disk + "/card");
    ASSERT_TRUE(cache.MakeFolderKey(key, (disk + "/card/DCIM/").c_str()));
    EXPECT_EQ(key, "1234-ABCD/card/DCIM/") << "the card is gone: the folder lies on the fixed volume again";

    cache.Mount(disk, "FEED-0002"); // another fixed volume at the same mount point
    ASSERT_TRUE(cache.MakeFolderKey(key, (disk + "/photos/").c_str()));
    EXPECT_EQ(key, "FEED-0002/photos/");
    // The lookup just above has learned the new identifier, so counting from here shows that two
    // further folders of the volume, one present and one missing, cost no query.
    cache.idQueries = 0;
    ASSERT_TRUE(cache.MakeFolderKey(key, (disk + "/card/DCIM/").c_str()));
    ASSERT_TRUE(cache.MakeFolderKey(key, (disk + "/missing/").c_str()));
    EXPECT_EQ(key, "FEED-0002/missing/") << "a folder that does not exist goes by its mount point";
    EXPECT_EQ(cache.idQueries, 0) << "both answered from what was remembered";
}

TEST_F(DiskCacheTest, FoldersWithoutAKeyGetNoCache)
{
    const std::string noId = dir / "noid";
    cache.Mount(noId, "");
    std::string name;
    EXPECT_FALSE(cache.GetCacheName(&name, (dir / "elsewhere/a.jpg").c_str(), TRUE)) << "on no volume";
    EXPECT_FALSE(cache.GetCacheName(&name, (noId + "/a.jpg").c_str(), TRUE)) << "a volume without identifier";

    // The key field holds 319 characters and its terminator.
    const std::string prefix = disk + "/";
    // Worked out from the limit: 319 less the 10 characters of "1234-ABCD/" and the closing slash
    // leaves 308. The longest key is then 10 + 308 + 1 = 319, and one more x would take the
    // terminator's place.
    const size_t room = DiskCache::kMaxKeyLength - std::strlen("1234-ABCD/") - 1;
    const std::string longest = prefix + std::string(room, 'x') + "/";
    const std::string tooLong = prefix + std::string(room + 1, 'x') + "/";
    std::string key;
    ASSERT_TRUE(cache.MakeFolderKey(key, longest.c_str()));
    EXPECT_EQ(key.size(), DiskCache::kMaxKeyLength);
    EXPECT_FALSE(cache.MakeFolderKey(key, tooLong.c_str()));
    EXPECT_FALSE(cache.GetCacheName(&name, (tooLong + "a.jpg").c_str(), TRUE));
    // The calls above asked for creation, so an empty map shows that a folder without a usable key
    // is refused before a record is written.
    EXPECT_EQ(RenderTestDir::Size(Map()), 0) << "nothing was recorded";
    EXPECT_EQ(cache.GetFolderNumber(longest.c_str(), TRUE), 1);
    EXPECT_EQ(cache.GetFolderNumber(longest.c_str(), FALSE), 1) << "the longest key reads back from the map";

    // A plain cache that was given no root: names and validity are both refused, although the path
    // itself is a full one.
    DiskCache unrooted;
    EXPECT_FALSE(unrooted.GetCacheName(&name, (disk + "/a.jpg").c_str(), TRUE));
    EXPECT_FALSE(unrooted.HasValidCache((disk + "/a.jpg").c_str()));
    EXPECT_FALSE(unrooted.SetRoot(""));
}

// Validity means equal times on source and cache file, not merely a cache file that is no older.
// The check also has a side effect: a cache file found stale is deleted, so asking is not a
// read-only act.
TEST_F(DiskCacheTest, CacheFilesAreValidOnlyWhileTheirTimesMatchTheSource)
{
    const std::string a = Photo(disk + "/p/a.jpg", true);
    std::string name;
    // The name is fetched before the validity checks, since the test needs the path afterwards to
    // see whether the file is still there.
    ASSERT_TRUE(cache.GetCacheName(&name, a.c_str(), FALSE));
    EXPECT_TRUE(cache.HasValidCache(a.c_str()));

    ASSERT_TRUE(RenderTestDir::ShiftLastWrite(a, 5));
    EXPECT_FALSE(cache.HasValidCache(a.c_str())) << "the source was touched";
    EXPECT_FALSE(RenderTestDir::Exists(name)) << "a stale file is deleted when looked up";

    const std::string b = Photo(disk + "/p/b.jpg");
    EXPECT_FALSE(cache.HasValidCache(b.c_str())) << "no cache file";
    std::string bName;
    ASSERT_TRUE(cache.GetCacheName(&bName, b.c_str(), TRUE));
    RenderTestDir::Write(bName, "cached");
    // Photo and cache file were written moments apart and might carry the same time, which would
    // make the file valid by chance. The shift makes the times differ for certain.
    ASSERT_TRUE(RenderTestDir::ShiftLastWrite(bName, -10));
    EXPECT_FALSE(cache.HasValidCache(b.c_str())) << "a file with its own times is stale";
    EXPECT_FALSE(RenderTestDir::Exists(bName));
    std::filesystem::create_directories(bName);
    EXPECT_FALSE(cache.HasValidCache(b.c_str())) << "a folder under the name is no cache file";
    std::filesystem::remove(bName);

    const std::string c = Photo(disk + "/p/c.jpg", true);
    ASSERT_TRUE(cache.GetCacheName(&name, c.c_str(), FALSE));
    // With the source gone there are no times to compare with. The leftover counts as stale, and
    // the lookup deletes it like the others.
    std::filesystem::remove(c);
    EXPECT_FALSE(cache.HasValidCache(c.c_str())) << "the source is gone";
    EXPECT_FALSE(RenderTestDir::Exists(name));
}

// The answer tells whether a valid file was deleted, not whether a file was. FALSE therefore
// covers three cases here: the file is already gone, it was stale and has been deleted, or there
// was none.
TEST_F(DiskCacheTest, RemoveCacheFileReportsWhetherAValidFileWasDeleted)
{
    const std::string a = Photo(disk + "/p/a.jpg", true), b = Photo(disk + "/p/b.jpg", true);
    const std::string none = Photo(disk + "/p/none.jpg");
    std::string aName, bName;
    ASSERT_TRUE(cache.GetCacheName(&aName, a.c_str(), FALSE));
    ASSERT_TRUE(cache.GetCacheName(&bName, b.c_str(), FALSE));

    EXPECT_TRUE(cache.RemoveCacheFile(a.c_str()));
    EXPECT_FALSE(RenderTestDir::Exists(aName));
    EXPECT_FALSE(cache.RemoveCacheFile(a.c_str())) << "already gone";

    ASSERT_TRUE(RenderTestDir::ShiftLastWrite(b, -7));
    EXPECT_FALSE(cache.RemoveCacheFile(b.c_str())) << "a stale file is deleted but was not valid";
    EXPECT_FALSE(RenderTestDir::Exists(bName));
    EXPECT_FALSE(cache.RemoveCacheFile(none.c_str()));
}

// A new number must be free both among the folders on disk and among the records of the map.
// Either source alone would hand out a number still in use by the other.
TEST_F(DiskCacheTest, NumbersComeFromTheFoldersThatExistAndTheMap)
{
    EXPECT_EQ(cache.GetFolderNumber((disk + "/one/").c_str(), TRUE), 1);
    EXPECT_EQ(cache.GetFolderNumber((disk + "/two/").c_str(), TRUE), 2);
    EXPECT_EQ(cache.GetFolderNumber((disk + "/three/").c_str(), TRUE), 3);
    // A folder that is no cache folder of the map takes its number too.
    std::filesystem::create_directories(Folder("00000004"));

    // The user deleted folder 2: its number stays folder "two"'s, so a new
    // folder's photo of the same name and times never reads "two"'s cache
    // file as its own.
    std::filesystem::remove_all(Folder("00000002"));
    // Folders 1, 3 and 4 exist and the map holds 1, 2 and 3, so 5 is the first number found in
    // neither. Looking at the disk only would give 2.
    EXPECT_EQ(cache.FirstFreeFolderNumber(), 5);
    const std::string two = Photo(disk + "/two/IMG_0001.JPG");
    const std::string four = Photo(disk + "/four/IMG_0001.JPG");
    // Same file name and same times: from here on only the folder number keeps the two photos'
    // cache files apart.
    ASSERT_TRUE(RenderTestDir::CopyTimes(two, four));
    std::string name;
    // This call also makes folder 2 again under its old number, so that the cached file has a
    // place to go.
    ASSERT_TRUE(cache.GetCacheName(&name, two.c_str(), TRUE));
    RenderTestDir::Write(name, "cached");
    ASSERT_TRUE(RenderTestDir::CopyTimes(two, name));
    EXPECT_EQ(cache.GetFolderNumber((disk + "/four/").c_str(), TRUE), 5);
    EXPECT_FALSE(cache.HasValidCache(four.c_str())) << "another folder's cache file was taken";
    EXPECT_TRUE(cache.HasValidCache(two.c_str()));
    EXPECT_EQ(cache.GetFolderNumber((disk + "/two/").c_str(), FALSE), 2);
    // One, two, three and four have records, 1296 bytes. The folder 00000004 made by hand blocks
    // its number but has no record.
    EXPECT_EQ(RenderTestDir::Size(Map()), 4 * 324);

    // A numbered folder whose record exists is made again by the next lookup.
    std::filesystem::remove_all(Folder("00000003"));
    // FALSE forbids a new record, not a new directory: the record is there, so its folder is
    // restored.
    EXPECT_EQ(cache.GetFolderNumber((disk + "/three/").c_str(), FALSE), 3);
    EXPECT_TRUE(std::filesystem::is_directory(Folder("00000003")));
}

// The user cleared the cache, or one folder of it, while the program runs:
// the folders the program has just used are still known to it, and the next
// cache file of each is written all the same, findable by the next program.
TEST_F(DiskCacheTest, ACacheClearedWhileTheProgramRunsIsMadeAgain)
{
    const std::string one = Photo(disk + "/one/a.jpg", true);
    const std::string two = Photo(disk + "/two/b.jpg", true);
    // Besides checking the file, this lookup uses folder one, so the cache knows it when the disk
    // is cleared below.
    ASSERT_TRUE(cache.HasValidCache(one.c_str()));

    std::filesystem::remove_all(Folder("00000002"));
    std::string name;
    ASSERT_TRUE(cache.GetCacheName(&name, two.c_str(), TRUE));
    EXPECT_EQ(name, Folder("00000002") + "/b.jpg.fwc");
    EXPECT_TRUE(std::filesystem::is_directory(Folder("00000002")));

    // This takes the map away too. What the cache remembers of folder one is no longer backed by a
    // record, and the next creation must write one again.
    std::filesystem::remove_all(root);
    EXPECT_FALSE(cache.HasValidCache(one.c_str()));
    ASSERT_TRUE(cache.GetCacheName(&name, one.c_str(), TRUE));
    EXPECT_TRUE(std::filesystem::is_directory(std::filesystem::path(name).parent_path())) << name;
    // One record only: folder two was not asked for since the clearing, so it has none.
    EXPECT_EQ(RenderTestDir::Size(Map()), 324);
    // The photo is made without a cache file on purpose, as naming one would have made the folder
    // known to the cache.
    const std::string three = Photo(disk + "/three/c.jpg"); // a folder the program never saw
    std::filesystem::remove_all(root);
    ASSERT_TRUE(cache.GetCacheName(&name, three.c_str(), TRUE));
    EXPECT_TRUE(std::filesystem::is_directory(std::filesystem::path(name).parent_path())) << name;
    ASSERT_TRUE(cache.GetCacheName(&name, one.c_str(), TRUE));
    const std::string folder = std::filesystem::path(name).parent_path().string();
    EXPECT_TRUE(std::filesystem::is_directory(folder)) << name;
    EXPECT_EQ(RenderTestDir::Size(Map()), 2 * 324);

    // A new cache remembers nothing, so its answer comes from the map. Folder one's number is
    // compared with the name handed out above rather than with a fixed value, since folder three
    // was recorded first after the clearing.
    FakeVolumeCache again;
    again.Mount(disk, "1234-ABCD");
    ASSERT_TRUE(again.SetRoot(root.c_str()));
    const int number = again.GetFolderNumber((disk + "/one/").c_str(), FALSE);
    EXPECT_GT(number, 0);
    char expected[16];
    // Cache folders are named by eight lowercase hexadecimal digits, so number 10 would be
    // 0000000a.
    std::snprintf(expected, sizeof expected, "%08x", static_cast<unsigned>(number));
    EXPECT_EQ(folder, Folder(expected));
}

TEST_F(DiskCacheTest, DamagedMapRecordsArePassedOverAndATornAppendIsOverwritten)
{
    // The map is replaced while no root is open; the SetRoot below then starts on the damaged
    // file.
    cache.Close();
    const std::string good = Record("1234-ABCD/good/", 7);
    // All 320 bytes of the key field are filled, so the key has no end within its field and must
    // not be read as a string.
    std::string noTerminator = Record("", 5);
    std::memset(noTerminator.data(), 'k', DiskCache::kKeyFieldSize);
    // Damaged records for folder "bad": number 0, a number above 2^31, then a
    // record cut short by a crash.
    RenderTestDir::Write(Map(), good + Record("1234-ABCD/bad/", 0) + noTerminator + Record("1234-ABCD/bad/", 0x80000001)
                                    + Record("1234-ABCD/bad/", 9).substr(0, 100));
    ASSERT_TRUE(cache.SetRoot(root.c_str()));

    EXPECT_EQ(cache.GetFolderNumber((disk + "/good/").c_str(), FALSE), 7);
    EXPECT_EQ(cache.GetFolderNumber((disk + "/bad/").c_str(), FALSE), 0);
    const int bad = cache.GetFolderNumber((disk + "/bad/").c_str(), TRUE);
    // The lowest free number is taken, not the one after the highest: 7 is in use by the good
    // folder, yet the new folder gets 1.
    EXPECT_EQ(bad, 1);
    EXPECT_EQ(RenderTestDir::Size(Map()), 5 * 324) << "the new record replaced the torn one";
    // The record must start at offset 1296, where the torn one began. Appending at the end of the
    // file would leave it at 1396, and readers that step by 324 bytes would miss it. The damaged
    // whole records stay where they are.
    EXPECT_EQ(RenderTestDir::Read(Map()).substr(4 * 324), Record("1234-ABCD/bad/", 1));

    FakeVolumeCache again; // reads everything from the map
    again.Mount(disk, "1234-ABCD");
    ASSERT_TRUE(again.SetRoot(root.c_str()));
    EXPECT_EQ(again.GetFolderNumber((disk + "/bad/").c_str(), FALSE), 1);
    EXPECT_EQ(again.GetFolderNumber((disk + "/good/").c_str(), FALSE), 7);
}

// Each cache has to notice what the other appended after both were opened. Otherwise the second
// would also give out number 1, or record a folder twice.
TEST_F(DiskCacheTest, TwoProgramsSharingTheRootKeepEachOthersRecords)
{
    FakeVolumeCache other; // mapped the map before this cache appended to it
    other.Mount(disk, "1234-ABCD");
    ASSERT_TRUE(other.SetRoot(root.c_str()));
    EXPECT_EQ(cache.GetFolderNumber((disk + "/mine/").c_str(), TRUE), 1);
    EXPECT_EQ(other.GetFolderNumber((disk + "/theirs/").c_str(), TRUE), 2);
    EXPECT_EQ(other.GetFolderNumber((disk + "/mine/").c_str(), TRUE), 1) << "seen, not added twice";
    // TRUE would allow a new record, so the answer 2 and the unchanged size below show that the
    // other cache's record was found.
    EXPECT_EQ(cache.GetFolderNumber((disk + "/theirs/").c_str(), TRUE), 2);
    EXPECT_EQ(RenderTestDir::Size(Map()), 2 * 324);
}

// Programs of one user share the cache root (two started side by side, the
// suite's other programs): folders they add at the same moment each get a
// number and a record of their own. Two programs that took one number would
// share a cache folder, where one folder's IMG_0001.JPG reads the other's
// cache file as its own when the two were written in the same second.
TEST_F(DiskCacheTest, ProgramsAddingFoldersAtOnceGiveEachFolderANumberOfItsOwn)
{
    constexpr int kPrograms = 6;
    constexpr int kFolders = 6;
    for (int round = 0; round < 10; ++round) {
        // A root of its own for each round, so the race begins with an empty map ten times.
        const std::string shared = root + "/shared" + std::to_string(round);
        // A starting gate: each thread opens its cache, counts down and spins until the last one
        // is ready, so that the additions really collide.
        std::atomic<int> waiting { kPrograms };
        // Sized before the threads start. Each thread writes only to its own row, so the numbers
        // need no lock and are read after the joins.
        std::vector<std::vector<int>> numbers(kPrograms, std::vector<int>(kFolders));
        std::vector<std::thread> programs;
        for (int p = 0; p < kPrograms; ++p) {
            // The index is captured by value, because the loop goes on changing it while the
            // thread runs.
            programs.emplace_back([&, p] {
                FakeVolumeCache program; // a cache of its own, as in another process
                program.Mount(disk, "1234-ABCD");
                program.SetRoot(shared.c_str());
                --waiting;
                while (waiting.load() > 0)
                    std::this_thread::yield();
                for (int i = 0; i < kFolders; ++i) {
                    const std::string folder = disk + "/p" + std::to_string(p) + "-" + std::to_string(i) + "/";
                    numbers[p][i] = program.GetFolderNumber(folder.c_str(), TRUE);
                }
            });
        }
        for (std::thread& program : programs)
            program.join();

        // 6 programs with 6 folders give 36 different numbers; a single number taken twice would
        // leave 35.
        std::set<int> distinct;
        for (const std::vector<int>& mine : numbers)
            distinct.insert(mine.begin(), mine.end());
        EXPECT_EQ(distinct.size(), size_t(kPrograms * kFolders)) << "round " << round << ": a number was taken twice";
        // 36 records, 11664 bytes. A smaller map means that two programs wrote to the same place,
        // even if their numbers differed.
        EXPECT_EQ(RenderTestDir::Size(shared + "/FWDIR.MAP"), kPrograms * kFolders * 324)
            << "round " << round << ": a record was written over";
        FakeVolumeCache later; // reads every folder from the map
        later.Mount(disk, "1234-ABCD");
        ASSERT_TRUE(later.SetRoot(shared.c_str()));
        for (int p = 0; p < kPrograms; ++p) {
            for (int i = 0; i < kFolders; ++i) {
                const std::string folder = disk + "/p" + std::to_string(p) + "-" + std::to_string(i) + "/";
                EXPECT_EQ(later.GetFolderNumber(folder.c_str(), FALSE), numbers[p][i]) << "round " << round << ", " << folder;
            }
        }
        // One failing round is enough to report; the remaining ones would only repeat the
        // messages.
        if (HasFailure())
            break;
    }
}

// Here the threads share one cache object, unlike the test above. Twelve folders are more than the
// eight recent slots hold, so the threads keep replacing each other's slots and going back to the
// map.
TEST_F(DiskCacheTest, ThreadsSeeOneNumberPerFolder)
{
    constexpr int kFolders = 12;
    std::vector<std::thread> threads;
    std::vector<std::vector<int>> seen(4, std::vector<int>(kFolders));
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&, t] {
            for (int round = 0; round < 5; ++round) {
                for (int i = 0; i < kFolders; ++i) {
                    // Each thread starts one folder further on than the one before, thread 3 at
                    // f3, so different folders are looked up at the same time.
                    const std::string photo = disk + "/f" + std::to_string((i + t) % kFolders) + "/a.jpg";
                    std::string name;
                    // The number is read back from the name: after the root and its slash come the
                    // eight hexadecimal digits. A refused lookup leaves the entry as it was.
                    if (cache.GetCacheName(&name, photo.c_str(), TRUE))
                        seen[t][(i + t) % kFolders] = std::stoi(name.substr(root.size() + 1, 8), nullptr, 16);
                    // No cache file was written, so there is nothing to delete; the call adds a
                    // second kind of lookup to the contest.
                    cache.RemoveCacheFile(photo.c_str());
                }
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    // Which thread records a folder first is a matter of timing, so no fixed numbers are expected,
    // only the same ones in all four threads.
    for (int t = 1; t < 4; ++t)
        EXPECT_EQ(seen[t], seen[0]);
    EXPECT_EQ(RenderTestDir::Size(Map()), kFolders * 324);
}

// The real volume layer: the folder's volume identifier and its path below
// the mount point.
TEST(DiskCacheVolumes, KeysOfRealFolders)
{
    // Uses the cache class itself instead of the one with mounted test volumes, so the identifier
    // and mount point come from the system.
    RenderTestDir dir;
    DiskCache cache;
    ASSERT_TRUE(cache.SetRoot((dir / "cache").c_str()));
    const std::string folder = dir.path() + "/photos/";
    char id[kVolumeIdSize];
    if (!GetVolumeId(folder.c_str(), id))
        GTEST_SKIP() << "the test folder's volume has no identifier";
    std::string key;
    ASSERT_TRUE(cache.MakeFolderKey(key, folder.c_str()));
    // The expected key is put together independently: the volume's identifier, then what follows
    // the mount point in the path. The drive length is the number of characters to skip.
    EXPECT_EQ(key, std::string(id) + (folder.c_str() + GetPathDriveLength(folder.c_str())));
    EXPECT_FALSE(cache.MakeFolderKey(key, "photos/")) << "a relative path lies on no volume";
    EXPECT_EQ(cache.GetFolderNumber(folder.c_str(), TRUE), 1);
}

}
