// Items that are not local files are dragged as virtual files: a
// "FileGroupDescriptor" block naming each item, and each "FileContents"
// stream rendered from the item only when the drop target asks.
#include "render/VLOleDataSourceForDelayRendering.h"
#include "render/WrapCoreFinderCalendar.h"
#include "render/WrapCoreForImage.h"
#include "render/WrapCoreList.h"

#include "afxfile.h"
#include "appshared/ClipboardFormats.h"
#include "shell.h"

#include "RenderTestDir.h"
#include "RenderTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

namespace {

// An album photo: no file, only its name.
class AlbumPhoto : public WrapCore {
public:
    explicit AlbumPhoto(const char* name) : WrapCore(nullptr, nullptr, nullptr) { SetName(name); }
    int GetItemType() const override { return ItemType::OnlinePhoto; }
    BOOL CreateThumbnail() override { return FALSE; }
};

// Keeps the count the block states apart from the descriptors read out of it, so that a test can
// see when the two disagree.
struct Descriptors {
    UINT count { 0 };
    std::vector<FILEDESCRIPTOR> entries;
};

// Drags the items (nobody takes them) and reads back what the source offers.
Descriptors DragAndRead(WrapCoreList& items, VLOleDataSourceForDelayRendering* source, DROPEFFECT* effect)
{
    WrapCoreFinderCalendar finder(nullptr);
    *effect = finder.DragAsVirtualFiles(&items, source);
    // The source is read the way a drop target would read it, through its data object, not through
    // its own members.
    COleDataObject data;
    data.Attach(source->GetDataObject());
    Descriptors read;
    HGLOBAL block = data.GetGlobalData(ClipFormat::FileGroupDescriptor());
    if (!block)
        return read;
    const auto* bytes = static_cast<const BYTE*>(GlobalLock(block));
    const size_t size = GlobalSize(block);
    // The count takes the first 4 bytes and the descriptors follow without a gap: the first fills
    // bytes 4 to 335, the second 336 to 667. Copying with memcpy asks nothing of the alignment at
    // those offsets.
    std::memcpy(&read.count, bytes, sizeof read.count);
    // The block may be larger than what was written: the count says how much is.
    for (size_t at = sizeof(UINT); read.entries.size() < read.count && at + sizeof(FILEDESCRIPTOR) <= size;
         at += sizeof(FILEDESCRIPTOR)) {
        FILEDESCRIPTOR entry;
        std::memcpy(&entry, bytes + at, sizeof entry);
        read.entries.push_back(entry);
    }
    // The entries are copies, so the block can be unlocked and freed here without touching what is
    // returned.
    GlobalUnlock(block);
    GlobalFree(block);
    return read;
}

// Runs one drag with a photo on disk and an item without a file, then a drag of an empty list,
// then one of no list at all.
TEST(VirtualFiles, EachItemIsDescribedAndItsContentsRenderedOnDemand)
{
    rendertest::StartDisplayOnce();
    // 332 is the size with a cFileName of 260 one-byte characters; with wide characters the
    // offsets in DragAndRead would still follow sizeof, but the string checks below would not fit.
    static_assert(sizeof(FILEDESCRIPTOR) == 332, "the shell's descriptor");
    RenderTestDir dir;
    RenderTestDir::Write(dir / "album/Beach.jpg", std::string(5000, 'j'));
    auto* photo = new WrapCoreForImage((dir / "album/Beach.jpg").c_str(), nullptr, nullptr, FALSE);
    photo->SetFileSize(5000);
    // The four numbers differ, so the 3 expected below can come only from the low half of the
    // second time.
    photo->SetFileTimes(FILETIME { 1, 2 }, FILETIME { 3, 4 });
    WrapCoreList items;
    items.Add(photo);
    items.Add(new AlbumPhoto("Album photo"));

    auto* source = new VLOleDataSourceForDelayRendering;
    // 99 is no result the test expects, so DROPEFFECT_NONE has to come from the drag itself.
    DROPEFFECT effect = 99;
    const Descriptors read = DragAndRead(items, source, &effect);
    EXPECT_EQ(effect, static_cast<DROPEFFECT>(DROPEFFECT_NONE)) << "nobody took the drag";
    ASSERT_EQ(read.count, 2u);
    ASSERT_EQ(read.entries.size(), 2u);
    EXPECT_EQ(read.entries[0].dwFlags, static_cast<DWORD>(FD_WRITESTIME | FD_FILESIZE));
    EXPECT_STREQ(read.entries[0].cFileName, "Beach.jpg");
    EXPECT_EQ(read.entries[0].nFileSizeLow, 5000u);
    EXPECT_EQ(read.entries[0].ftLastWriteTime.dwLowDateTime, 3u);
    // The item was given a first time of 1 and 2, yet the field stays zero, because dwFlags
    // announces the write time and the size alone.
    EXPECT_EQ(read.entries[0].ftCreationTime.dwLowDateTime, 0u) << "only the flagged fields are set";
    EXPECT_STREQ(read.entries[1].cFileName, "Album photo") << "an item without a path is named by its name";
    ASSERT_NE(source->GetItems(), nullptr);
    EXPECT_EQ(source->GetItems()->Count(), 2);

    COleDataObject data;
    data.Attach(source->GetDataObject());
    // The fourth value, lindex, picks the item: 0 is the first descriptor in the block and 1 the
    // second. A wrong index would ask for another item's contents.
    FORMATETC first { ClipFormat::FileContents(), nullptr, DVASPECT_CONTENT, 0, TYMED_ISTREAM };
    // GetFileData hands over a new CFile that the caller must delete, hence the unique_ptr.
    std::unique_ptr<CFile> contents(data.GetFileData(ClipFormat::FileContents(), &first));
    ASSERT_TRUE(contents);
    std::string bytes(static_cast<size_t>(contents->GetLength()), '\0');
    contents->Read(bytes.data(), static_cast<UINT>(bytes.size()));
    EXPECT_EQ(bytes, std::string(5000, 'j'));
    FORMATETC second { ClipFormat::FileContents(), nullptr, DVASPECT_CONTENT, 1, TYMED_ISTREAM };
    EXPECT_FALSE(std::unique_ptr<CFile>(data.GetFileData(ClipFormat::FileContents(), &second)))
        << "an item without a file has no contents to give";
    // The source is reference counted: it is given up by releasing the reference that came with
    // new, not by delete.
    source->InternalRelease();

    WrapCoreList none;
    auto* empty = new VLOleDataSourceForDelayRendering;
    const Descriptors nothing = DragAndRead(none, empty, &effect);
    EXPECT_EQ(nothing.count, 0u) << "an empty drag still names its count";
    EXPECT_TRUE(nothing.entries.empty());
    empty->InternalRelease();

    WrapCoreFinderCalendar finder(nullptr);
    // A missing list ends the call with 0, the value of DROPEFFECT_NONE, before a source is
    // needed.
    EXPECT_EQ(finder.DragAsVirtualFiles(nullptr, nullptr), 0u);
}

} // namespace
