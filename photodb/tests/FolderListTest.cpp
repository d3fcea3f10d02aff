/*
 * Feeds folder lists built in memory to the parser and checks which groups and folders reach the
 * name tree. One sample list serves most tests: it is parsed whole, with a header field changed,
 * with single bytes changed, and through a file. Whether a folder exists on disk decides whether
 * it is kept, so the sample makes its folders under the test's own directory first. The last test
 * works on the name tree alone.
 */
#include "DbTestSupport.h"

#include "photodb/FolderListParser.h"
#include "photodb/NameTree.h"

#include "FolderListBytes.h"

#include <fstream>
#include <sys/stat.h>

namespace {

// Overwrites four bytes in place, lowest first as the list stores them. The caller must leave room
// for all four behind the position.
void Put(std::vector<BYTE>& bytes, size_t at, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        bytes[at + i] = BYTE(v >> (8 * i));
}

class FolderList : public LibraryTest {
protected:
    std::string Folder(const std::string& name)
    {
        std::string path = m_dir + "/" + name;
        // The result is ignored, so asking again for a folder that already exists just gives its
        // path.
        mkdir(path.c_str(), 0700);
        return path;
    }
    // Four top-level records, of which only "Family" and "Trips" are usable. "gone" is the one
    // folder never created, while "x" exists but sits below a record of unknown kind.
    std::vector<BYTE> Sample()
    {
        return List({ Record(2, "Family", "", { Record(1, "home", Folder("home")), Record(1, "gone", m_dir + "/gone"),
                                                Record(1, "garden", Folder("garden")) }),
                      Record(7, "odd kind", "", { Record(1, "x", Folder("x")) }),
                      Record(2, "", "", {}),
                      Record(2, "Trips", "", { Record(1, "alps", Folder("alps")) }) });
    }
};

TEST_F(FolderList, GroupsKeepTheirUsableFoldersAndDropTheRest)
{
    std::vector<BYTE> bytes = Sample();
    NameTree tree;
    ASSERT_TRUE(ParseFolderList(bytes.data(), bytes.size(), tree));
    ASSERT_EQ(tree.GetCount(), 2) << "the odd kind and the nameless group are dropped";
    EXPECT_STREQ(tree.GetAt(0)->GetName(), "Family");
    EXPECT_EQ(tree.GetAt(0)->GetPath(), nullptr);
    NameTree* family = tree.GetAt(0)->GetChildren();
    ASSERT_NE(family, nullptr);
    ASSERT_EQ(family->GetCount(), 2) << "the folder that no longer exists is dropped";
    EXPECT_STREQ(family->GetAt(0)->GetName(), "home");
    EXPECT_EQ(std::string(family->GetAt(1)->GetPath()), m_dir + "/garden");
    EXPECT_STREQ(tree.GetAt(1)->GetName(), "Trips");
    // Only folders are counted, not groups: home, garden and alps.
    EXPECT_EQ(tree.CountItems(), 3);
}

TEST_F(FolderList, ADamagedHeaderParsesNothing)
{
    const std::vector<BYTE> good = Sample();
    // Each case overwrites one header field of a good list. The tag's value, for example, turns
    // the stored PATH into QATH, and the limit of 20 leaves only 4 bytes for the chunk that starts
    // at 16.
    struct Case {
        const char* what;
        size_t at;
        uint32_t value;
    } cases[] = {
        { "tag", 0, 0x48544150 + 1 },
        { "stored size", 4, uint32_t(good.size() + 1) },
        { "chunk offset zero", 8, 0 },
        { "chunk offset past the end", 8, 0xFFFFFFF0 },
        { "chunk tag", 16, 0 },
        { "chunk longer than the limit allows", 12, 20 },
    };
    for (const Case& c : cases) {
        std::vector<BYTE> bytes = good;
        Put(bytes, c.at, c.value);
        NameTree tree;
        EXPECT_FALSE(ParseFolderList(bytes.data(), bytes.size(), tree)) << c.what;
        EXPECT_EQ(tree.GetCount(), 0) << c.what;
    }
    NameTree tree;
    // One byte short of the 16-byte file header.
    EXPECT_FALSE(ParseFolderList(good.data(), 15, tree));
}

TEST_F(FolderList, EveryCorruptByteIsReadSafely)
{
    // Each byte in turn set to values that make lengths and counts absurd; the
    // parse must stay inside the bytes (the sanitizer build checks it).
    const std::vector<BYTE> good = Sample();
    for (size_t i = 0; i < good.size(); ++i)
        for (BYTE v : { BYTE(0), BYTE(0x7F), BYTE(0xFF) }) {
            std::vector<BYTE> bytes = good;
            bytes[i] = v;
            NameTree tree;
            ParseFolderList(bytes.data(), bytes.size(), tree);
            // The folder "x" may appear as well, since a changed byte can alter how its parent
            // record is read; "gone" never can, as it is not on disk.
            EXPECT_LE(tree.CountItems(), 4) << "only the four folders that exist";
        }
    // Records nested far deeper than groups and folders ever are.
    std::vector<BYTE> deep = Record(1, "leaf", Folder("leaf"));
    // Each turn wraps the whole list so far in another group and adds 26 bytes, so the input stays
    // small while the nesting grows to 5000.
    for (int i = 0; i < 5000; ++i)
        deep = Record(2, "g", "", { deep });
    std::vector<BYTE> bytes = List({ deep });
    NameTree tree;
    ParseFolderList(bytes.data(), bytes.size(), tree);
    // The outermost group goes too: nesting beyond the limit leaves nothing behind, not a tree cut
    // off at some depth.
    EXPECT_EQ(tree.GetCount(), 0);
}

TEST_F(FolderList, ReadsTheFileWholeAndRefusesAnEmptyOne)
{
    std::string path = m_dir + "/PhotoFolders.lst";
    std::vector<BYTE> bytes = Sample();
    // The temporary stream is closed at the end of the statement, so the file is complete before
    // it is read.
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    std::vector<BYTE> buffer;
    NameTree tree;
    ASSERT_TRUE(DbManager::ReadFolderList(path.c_str(), buffer, tree));
    EXPECT_EQ(buffer, bytes);
    EXPECT_EQ(tree.CountItems(), 3);

    std::ofstream(path, std::ios::trunc).close();
    NameTree none;
    // The buffer still holds the bytes of the first read, and they must not be parsed in place of
    // the empty file.
    EXPECT_FALSE(DbManager::ReadFolderList(path.c_str(), buffer, none));
    EXPECT_FALSE(DbManager::ReadFolderList((m_dir + "/missing.lst").c_str(), buffer, none));
    EXPECT_EQ(none.GetCount(), 0);
}

TEST(NameTree, GroupsAreUniqueAndFoldersNamedByTheirLastComponent)
{
    NameTree tree;
    EXPECT_TRUE(tree.AddGroup("Family"));
    EXPECT_FALSE(tree.AddGroup("Family"));
    EXPECT_EQ(tree.GetCount(), 1);
    // The slash at the end is skipped when the name is taken, giving "summer", but stays in the
    // stored path.
    EXPECT_TRUE(tree.AddItem("Family", "/photos/2004/summer/"));
    EXPECT_TRUE(tree.AddItem("Family", "/photos/winter"));
    // An unknown group is refused and not created on the way.
    EXPECT_FALSE(tree.AddItem("Nobody", "/photos/x"));
    EXPECT_FALSE(tree.AddItem("Family", nullptr));
    NameTree* items = tree.GetAt(0)->GetChildren();
    ASSERT_NE(items, nullptr);
    EXPECT_STREQ(items->GetAt(0)->GetName(), "summer");
    EXPECT_STREQ(items->GetAt(0)->GetPath(), "/photos/2004/summer/");
    EXPECT_EQ(tree.CountItems(), 2);

    NameTreeItem copy(std::string("copy"), std::nullopt);
    copy.SetChildren(*items);
    ASSERT_EQ(copy.GetChildren()->GetCount(), 2);
    EXPECT_STREQ(copy.GetChildren()->GetAt(1)->GetName(), "winter");
    // Different pointers show that the two trees do not share items, so a change to one does not
    // reach the other.
    EXPECT_NE(copy.GetChildren()->GetAt(1), items->GetAt(1)) << "copies, not the same items";
}

} // namespace
