/*
 * Checks how a data source hands its data to a reader, through the clipboard or straight from its
 * data object. Blocks cached up front are given out as they are, while delayed formats call back
 * into the source, which counts its renders so that a test can tell when and how often that
 * happened. The source's destructor sets a flag owned by the test, which shows when the last
 * reference went. The global blocks a reader receives here belong to it and are freed once read.
 */
#include <cstring>
#include <memory>
#include <set>
#include <string>

#include <gtest/gtest.h>

#include "afxole.h"
#include "shell.h"

namespace {

HGLOBAL BlockWith(const std::string& bytes)
{
    // The block is exactly as long as the string, with no terminator added, so text that needs one
    // must bring it along.
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, bytes.size());
    std::memcpy(GlobalLock(block), bytes.data(), bytes.size());
    GlobalUnlock(block);
    return block;
}

// Frees the block it reads.
std::string TakeBytes(HGLOBAL block)
{
    if (!block)
        return "<none>";
    // GlobalSize gives the length, so zero bytes in the block, a terminator included, end up in
    // the string.
    std::string bytes(static_cast<const char*>(GlobalLock(block)), GlobalSize(block));
    GlobalUnlock(block);
    GlobalFree(block);
    return bytes;
}

std::string ReadAll(CFile& file)
{
    std::string bytes(size_t(file.GetLength()), '\0');
    // The position may stand at the end after a render has written the file, so reading starts
    // over from the beginning.
    file.SeekToBegin();
    bytes.resize(file.Read(bytes.data(), UINT(bytes.size())));
    return bytes;
}

const CLIPFORMAT kCaption = CLIPFORMAT(RegisterClipboardFormat("OleDataTest Caption"));
const CLIPFORMAT kContents = CLIPFORMAT(RegisterClipboardFormat(CFSTR_FILECONTENTS));

// A source that renders a caption on request and virtual files by index, and
// tells when it is gone.
class PhotoSource : public COleDataSource {
public:
    explicit PhotoSource(bool* gone) : m_gone(gone) { }
    ~PhotoSource() override
    {
        if (m_gone)
            *m_gone = true;
    }

    int captionRenders { 0 };
    int fileRenders { 0 };

    BOOL OnRenderGlobalData(LPFORMATETC format, HGLOBAL* block) override
    {
        // Refusing before the count goes up keeps captionRenders to the requests that were
        // answered.
        if (format->cfFormat != kCaption)
            return FALSE;
        ++captionRenders;
        *block = BlockWith("Harbour at dusk");
        return TRUE;
    }
    BOOL OnRenderFileData(LPFORMATETC format, CFile* file) override
    {
        // Indexes 0 and 1 exist; -1 and 2 are refused and not counted.
        if (format->cfFormat != kContents || format->lindex < 0 || format->lindex > 1)
            return FALSE;
        ++fileRenders;
        const std::string bytes = "photo " + std::to_string(format->lindex);
        file->Write(bytes.data(), UINT(bytes.size()));
        return TRUE;
    }

private:
    bool* m_gone { nullptr };
};

class OleDataTest : public ::testing::Test {
protected:
    void TearDown() override
    {
        // Nothing of one test stays on the clipboard for the next.
        OpenClipboard(nullptr);
        EmptyClipboard();
        CloseClipboard();
    }
};

TEST_F(OleDataTest, ClipboardHoldsTheSourceAndRendersTheDelayedFormatOnlyWhenRead)
{
    bool gone = false;
    auto* source = new PhotoSource(&gone);
    // Length 6 takes the five letters and the terminator that CF_TEXT calls for.
    source->CacheGlobalData(CF_TEXT, BlockWith(std::string("stale", 6)));
    source->CacheGlobalData(CF_TEXT, BlockWith(std::string("kept", 5))); // replaces the first
    source->DelayRenderData(kCaption);
    source->SetClipboard(); // the clipboard has the only reference now
    EXPECT_FALSE(gone);
    EXPECT_EQ(source->captionRenders, 0);

    COleDataObject reader;
    ASSERT_TRUE(reader.AttachClipboard());
    EXPECT_TRUE(reader.IsDataAvailable(CF_TEXT));
    EXPECT_TRUE(reader.IsDataAvailable(kCaption));
    EXPECT_FALSE(reader.IsDataAvailable(CF_DIB));
    EXPECT_EQ(source->captionRenders, 0) << "asking what is there renders nothing";

    // A set, since neither the order of the formats nor a repeated one matters here.
    std::set<CLIPFORMAT> listed;
    reader.BeginEnumFormats();
    FORMATETC format;
    while (reader.GetNextFormat(&format))
        listed.insert(format.cfFormat);
    EXPECT_TRUE(listed.count(CF_TEXT) && listed.count(kCaption));

    EXPECT_EQ(TakeBytes(reader.GetGlobalData(kCaption)), "Harbour at dusk");
    EXPECT_EQ(source->captionRenders, 1);
    // The first block was already freed by TakeBytes, so this read must get a block of its own,
    // though without a second render.
    EXPECT_EQ(TakeBytes(reader.GetGlobalData(kCaption)), "Harbour at dusk");
    EXPECT_EQ(source->captionRenders, 1) << "the clipboard keeps what it was given";
    // The string holds five bytes, the terminator among them; comparing as C strings stops at it.
    EXPECT_STREQ(TakeBytes(reader.GetGlobalData(CF_TEXT)).c_str(), "kept");
    EXPECT_EQ(reader.GetGlobalData(CF_DIB), nullptr);
    // The reader lets go first, so that emptying the clipboard can end the source.
    reader.Release();

    // Other contents replace ours: the clipboard lets go and the source ends.
    ASSERT_TRUE(OpenClipboard(nullptr));
    EmptyClipboard();
    CloseClipboard();
    EXPECT_TRUE(gone);
}

TEST_F(OleDataTest, VirtualFilesRenderByIndexOncePerRequest)
{
    bool gone = false;
    auto* source = new PhotoSource(&gone);
    for (LONG index = 0; index < 2; ++index) {
        FORMATETC contents { kContents, nullptr, DVASPECT_CONTENT, index, TYMED_ISTREAM };
        // Both entries share one clipboard format and differ by index alone.
        source->DelayRenderFileData(kContents, &contents);
    }
    COleDataObject reader;
    reader.Attach(source->GetDataObject());

    struct Case {
        LONG index;
        // Index 1 is asked for twice to show that files are rendered anew: after 1, 0, 1 the
        // source has counted three renders, and index 2 adds none.
        const char* expected; // null: nothing
    } cases[] = { { 1, "photo 1" }, { 0, "photo 0" }, { 1, "photo 1" }, { 2, nullptr } };
    int requests = 0;
    for (const Case& c : cases) {
        FORMATETC wanted { kContents, nullptr, DVASPECT_CONTENT, c.index, TYMED_ISTREAM | TYMED_HGLOBAL };
        std::unique_ptr<CFile> file(reader.GetFileData(kContents, &wanted));
        if (!c.expected) {
            EXPECT_EQ(file, nullptr) << "index " << c.index;
            continue;
        }
        ++requests;
        ASSERT_NE(file, nullptr) << "index " << c.index;
        EXPECT_EQ(ReadAll(*file), c.expected) << "only what was written, not the file's spare room";
        EXPECT_EQ(source->fileRenders, requests);
    }

    // A reader that wants a stream gets one, from its start.
    FORMATETC asStream { kContents, nullptr, DVASPECT_CONTENT, 0, TYMED_ISTREAM };
    STGMEDIUM medium {};
    ASSERT_TRUE(reader.GetData(kContents, &medium, &asStream));
    ASSERT_EQ(medium.tymed, DWORD(TYMED_ISTREAM));
    char bytes[32] {};
    ULONG read = 0;
    medium.pstm->Read(bytes, sizeof bytes, &read);
    // Built from the count read, so stray bytes after the seven of "photo 0" would show.
    EXPECT_EQ(std::string(bytes, read), "photo 0");
    ReleaseStgMedium(&medium);

    // The creator lets go while a reader still holds the object.
    IDataObject* held = reader.m_lpDataObject;
    // Taken before the reader releases, so the object outlives both the reader's hold and the
    // creator's; the last Release then ends the source.
    held->AddRef();
    reader.Release();
    source->InternalRelease();
    EXPECT_FALSE(gone);
    held->Release();
    EXPECT_TRUE(gone);
}

TEST_F(OleDataTest, ASourceDeletedWhileOnTheClipboardLeavesItsKeptDataThere)
{
    {
        PhotoSource source(nullptr);
        source.CacheGlobalData(CF_TEXT, BlockWith(std::string("kept", 5)));
        source.InternalAddRef(); // lives on the stack: SetClipboard must not end it
        source.SetClipboard();
    }
    ASSERT_TRUE(OpenClipboard(nullptr));
    // The handle stays the clipboard's, so it is unlocked below but not freed.
    const HANDLE text = GetClipboardData(CF_TEXT);
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(std::string(static_cast<const char*>(GlobalLock(text))), "kept");
    GlobalUnlock(text);
    CloseClipboard();
}

} // namespace
