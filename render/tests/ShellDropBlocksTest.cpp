// The CF_HDROP and "Shell IDList Array" blocks byte for byte, and read back
// the way a receiving program reads them: DragQueryFile, and the item ID
// lists turned back into paths.
#include "render/ShellDropBlocks.h"
#include "render/WrapCoreList.h"

#include "RenderTestSupport.h"
#include "afxcoll.h"
#include "afxfile.h"
#include "kernel_memory.h"
#include "shell.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<BYTE>;

CStringArray Paths(std::initializer_list<const char*> paths)
{
    CStringArray array;
    // The order of the arguments is kept, which the byte and offset checks rely on.
    for (const char* path : paths)
        array.Add(path);
    return array;
}

// What a writer put into a fresh memory file.
template <class Writer>
Bytes Written(Writer write, BOOL* answer = nullptr)
{
    // The writer's own answer and the bytes it wrote are kept apart, so a test can check that a
    // refusal also leaves the file empty.
    CMemFile file;
    const BOOL result = write(file);
    if (answer)
        *answer = result;
    const auto length = static_cast<size_t>(file.GetLength());
    Bytes bytes(length);
    // Writing leaves the position at the end of the file; without the rewind the read would get
    // nothing.
    file.SeekToBegin();
    file.Read(bytes.data(), static_cast<UINT>(length));
    return bytes;
}

uint32_t Uint32At(const Bytes& bytes, size_t at)
{
    // Lowest byte first: 16, 0, 0, 0 gives 16. The top byte is cast before shifting, since a value
    // of 128 or more shifted by 24 would not fit in an int. at() throws when the block is too
    // short, so a truncated block fails the test.
    return bytes.at(at) | bytes.at(at + 1) << 8 | bytes.at(at + 2) << 16 | static_cast<uint32_t>(bytes.at(at + 3)) << 24;
}

// The names of a CF_HDROP block, through the shell's reader.
std::vector<std::string> DroppedNames(const Bytes& block)
{
    // DragQueryFile takes a global memory handle, so the block is copied into one. It can be freed
    // at the end because the names have been copied into strings by then.
    HGLOBAL memory = ::GlobalAlloc(GMEM_MOVEABLE, block.size());
    memcpy(::GlobalLock(memory), block.data(), block.size());
    ::GlobalUnlock(memory);
    auto drop = static_cast<HDROP>(memory);
    std::vector<std::string> names;
    // The index 0xFFFFFFFF asks for the number of files instead of a name.
    const UINT count = ::DragQueryFile(drop, 0xFFFFFFFF, nullptr, 0);
    for (UINT i = 0; i < count; ++i) {
        char name[MAX_PATH] = {};
        ::DragQueryFile(drop, i, name, sizeof name);
        names.push_back(name);
    }
    ::GlobalFree(memory);
    return names;
}

// The paths of a "Shell IDList Array" block: each item's list (checked to lie
// inside the block) under the parent's.
std::vector<std::string> IdListPaths(const Bytes& block)
{
    std::vector<std::string> paths;
    const auto* ida = reinterpret_cast<const CIDA*>(block.data());
    // The offset table has cidl + 1 entries: entry 0 is the parent folder's list and entries 1 to
    // cidl are the items, which is why the loop starts at 1 and includes cidl.
    const auto* parent = reinterpret_cast<LPCITEMIDLIST>(block.data() + ida->aoffset[0]);
    for (UINT i = 1; i <= ida->cidl; ++i) {
        const UINT offset = ida->aoffset[i];
        EXPECT_LT(offset, block.size());
        const auto* item = reinterpret_cast<LPCITEMIDLIST>(block.data() + offset);
        EXPECT_LE(offset + ::ILGetSize(item), block.size()) << "the list lies inside the block";
        // ILCombine allocates a new list, parent first and item after it, that has to be freed on
        // each pass.
        LPITEMIDLIST full = ::ILCombine(parent, item);
        char path[MAX_PATH] = {};
        paths.push_back(::SHGetPathFromIDList(full, path) ? path : "<none>");
        ::ILFree(full);
    }
    return paths;
}

} // namespace

TEST(ShellDropBlocks, HDropIsTheHeaderTheZeroEndedNamesAndOneMoreZero)
{
    BOOL answer = FALSE;
    const Bytes one = Written([](CFile& f) { return WriteHDrop(Paths({ "/p/a.jpg" }), f); }, &answer);
    EXPECT_TRUE(answer);
    // The bytes 0x90, 1 are 0x190, or 400, lowest byte first. The header is a 4-byte offset to the
    // names, two 4-byte coordinates and two 4-byte flags: 20 bytes. The last two zeros end the
    // name and then the list.
    const Bytes expected = { 20, 0, 0, 0, 0x90, 1, 0, 0, 0x90, 1, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0,
                             '/', 'p', '/', 'a', '.', 'j', 'p', 'g', 0, 0 };
    EXPECT_EQ(one, expected) << "20 + 9 + 1 bytes: offset 20, point (400, 400), non-client, not wide";
    EXPECT_EQ(DroppedNames(one), (std::vector<std::string> { "/p/a.jpg" }));

    // A space and a letter outside ASCII must come back unchanged, as must the order of the two
    // names.
    const Bytes two = Written([](CFile& f) { return WriteHDrop(Paths({ "/photos/first photo.jpg", "/photos/été.png" }), f); });
    EXPECT_EQ(DroppedNames(two), (std::vector<std::string> { "/photos/first photo.jpg", "/photos/été.png" }));

    // The first call left the answer TRUE, so the FALSE checked here comes from this call.
    const Bytes none = Written([](CFile& f) { return WriteHDrop(CStringArray(), f); }, &answer);
    EXPECT_FALSE(answer) << "no files, no block";
    EXPECT_TRUE(none.empty());
}

TEST(ShellDropBlocks, IdListArrayIsTheCountTheOffsetsTheDesktopAndEachFilesList)
{
    BOOL answer = FALSE;
    const Bytes empty = Written([](CFile& f) { return WriteShellIdList(CStringArray(), f); }, &answer);
    EXPECT_TRUE(answer);
    // Unlike the drop block, an empty list still gives a block: 4 bytes of count, one 4-byte
    // offset and the 3-byte list, 11 in all.
    EXPECT_EQ(empty, (Bytes { 0, 0, 0, 0, 8, 0, 0, 0, 0, 0, 0 })) << "cidl 0, parent at 8, the desktop's empty list";

    const Bytes two = Written([](CFile& f) { return WriteShellIdList(Paths({ "/photos/a.jpg", "/photos/b c.jpg" }), f); });
    // This has to stop the test if it fails, because the plain indexing and the memcmp below do
    // not check the size.
    ASSERT_GE(two.size(), 19u);
    EXPECT_EQ(Uint32At(two, 0), 2u);
    // Two files need three offsets: 4 + 3 * 4 = 16. The parent's list takes bytes 16 to 18, so the
    // first file's list starts at 19.
    EXPECT_EQ(Uint32At(two, 4), 16u) << "the parent's list right after the table";
    EXPECT_EQ(Uint32At(two, 8), 19u) << "8 + 8 + 3";
    EXPECT_EQ(two[16], 0);
    EXPECT_EQ(two[17], 0);
    EXPECT_EQ(two[18], 0);
    // The expected lists are built from the same paths, so their sizes need not be written out as
    // numbers.
    LPITEMIDLIST first = ::ILCreateFromPath("/photos/a.jpg");
    LPITEMIDLIST second = ::ILCreateFromPath("/photos/b c.jpg");
    EXPECT_EQ(Uint32At(two, 12), 19u + ::ILGetSize(first));
    EXPECT_EQ(two.size(), 19u + ::ILGetSize(first) + ::ILGetSize(second)) << "each list with its terminating zero";
    EXPECT_EQ(memcmp(two.data() + 19, first, ::ILGetSize(first)), 0);
    ::ILFree(first);
    ::ILFree(second);
    EXPECT_EQ(IdListPaths(two), (std::vector<std::string> { "/photos/a.jpg", "/photos/b c.jpg" }));

    // A name that has no list is left out: an offset for it could only name
    // nothing or another place.
    const Bytes gap = Written([](CFile& f) { return WriteShellIdList(Paths({ "/photos/a.jpg", "relative.jpg", "/b.jpg" }), f); });
    EXPECT_EQ(Uint32At(gap, 0), 2u);
    // The table has room only for the names that were kept. With an entry for the relative name
    // the parent would start at 4 + 4 * 4 = 20.
    EXPECT_EQ(Uint32At(gap, 4), 16u);
    EXPECT_EQ(IdListPaths(gap), (std::vector<std::string> { "/photos/a.jpg", "/b.jpg" }));
}

TEST(ShellDropBlocks, ItemsGiveTheirPathsInListOrderAndItemsWithoutAPathAreLeftOut)
{
    WrapCoreList items;
    items.Add(new rendertest::ScriptedItem("no path", nullptr));
    struct PathItem : WrapCore {
        explicit PathItem(const char* path) : WrapCore(path, nullptr, nullptr) { }
        int GetItemType() const override { return ItemType::Image; }
        BOOL CreateThumbnail() override { return FALSE; }
    };
    // The names are added in descending order, so a writer that sorted them would be caught.
    items.Add(new PathItem("/photos/2.jpg"));
    items.Add(new PathItem("/photos/1.jpg"));

    const Bytes drop = Written([&](CFile& f) { return WriteItemsAsHDrop(items, f); });
    EXPECT_EQ(DroppedNames(drop), (std::vector<std::string> { "/photos/2.jpg", "/photos/1.jpg" }))
        << "an empty name would have ended the list early";
    const Bytes ids = Written([&](CFile& f) { return WriteItemsAsShellIdList(items, f); });
    EXPECT_EQ(IdListPaths(ids), (std::vector<std::string> { "/photos/2.jpg", "/photos/1.jpg" }));

    WrapCoreList pathless;
    pathless.Add(new rendertest::ScriptedItem("no path", nullptr));
    // Starting from TRUE shows that the refusal is the writer's own answer. Items that all lack a
    // path count as no files.
    BOOL answer = TRUE;
    EXPECT_TRUE(Written([&](CFile& f) { return WriteItemsAsHDrop(pathless, f); }, &answer).empty());
    EXPECT_FALSE(answer);
}
