/*
 * Checks the basic COM and OLE services on one process: initialisation per thread, GUID text, BSTR
 * and VARIANT ownership, streams over global memory, and the OLE clipboard. The tests share no
 * state with each other apart from what the process itself holds, such as the clipboard, which the
 * last test leaves empty. Reference counts and render counts of the test data object show who
 * holds an object and when its data is made. Blocks of global memory are turned into strings so
 * that contents and exact size are compared together.
 */
#include "TestDataObject.h"

#include "kernel.h"
#include "ole.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <thread>

namespace {

// The length comes from GlobalSize and not from a terminator, so a comparison also fails when the
// block is larger than its contents. The bytes are copied before the unlock.
std::string GlobalBytes(HGLOBAL block)
{
    std::string bytes(static_cast<const char*>(GlobalLock(block)), GlobalSize(block));
    GlobalUnlock(block);
    return bytes;
}

TEST(ComTest, InitialisationIsCountedPerThreadAndKeepsItsModel)
{
    // A thread of its own starts with an initialisation count of zero, whatever the thread of the
    // test runner has done before.
    std::thread([] {
        EXPECT_EQ(CoInitialize(nullptr), S_OK);
        // S_FALSE is still a success and counts, so it needs its own OleUninitialize. The refused
        // call below does not count: three attempts are balanced by two calls, and only then can
        // the thread take the other model.
        EXPECT_EQ(OleInitialize(nullptr), S_FALSE);
        EXPECT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), RPC_E_CHANGED_MODE);
        OleUninitialize();
        CoUninitialize();
        EXPECT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), S_OK);
        CoUninitialize();
    }).join();
}

TEST(ComTest, GuidsAreRandomVersionFourAndTheirTextReadsBack)
{
    std::set<std::u16string> seen;
    for (int i = 0; i < 50; ++i) {
        GUID guid;
        ASSERT_EQ(CoCreateGuid(&guid), S_OK);
        // The top four bits of Data3 hold the version and the top two of Data4[0] the variant:
        // 0x4A1B >> 12 is 4 and 0x9C >> 6 is 2.
        EXPECT_EQ(guid.Data3 >> 12, 4);
        EXPECT_EQ(guid.Data4[0] >> 6, 2);
        // 32 hex digits, 4 hyphens and 2 braces make 38 characters, and the terminator makes 39.
        // The returned count includes the terminator.
        OLECHAR text[39];
        ASSERT_EQ(StringFromGUID2(guid, text, 39), 39);
        seen.insert(text);
        GUID back;
        ASSERT_EQ(CLSIDFromString(text, &back), S_OK);
        EXPECT_TRUE(IsEqualGUID(back, guid));
    }
    EXPECT_EQ(seen.size(), 50u);

    OLECHAR text[39];
    StringFromGUID2(IID_IDataObject, text, 39);
    EXPECT_EQ(std::u16string(text), u"{0000010E-0000-0000-C000-000000000046}");
    // One place too few for the terminator gives 0, not a shortened text.
    EXPECT_EQ(StringFromGUID2(IID_IDataObject, text, 38), 0);
    GUID parsed;
    for (const char16_t* bad : { u"", u"0000010E-0000-0000-C000-000000000046", u"{0000010E-0000-0000-C000-00000000004}",
                                 u"{0000010E-0000-0000-C000-000000000046}x", u"{0000010G-0000-0000-C000-000000000046}" })
        EXPECT_EQ(CLSIDFromString(bad, &parsed), CO_E_CLASSSTRING) << std::string(bad, bad + std::char_traits<char16_t>::length(bad));
}

TEST(ComTest, BstrsKeepTheirLengthAndVariantsCopyDeeply)
{
    // The zero in the middle tells a stored length from a scan: a scan would stop at 1, the stored
    // length is 3 characters or 6 bytes.
    const OLECHAR withZero[] = { u'a', 0, u'b' };
    BSTR text = SysAllocStringLen(withZero, 3);
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(SysStringLen(text), 3u);
    EXPECT_EQ(SysStringByteLen(text), 6u);
    EXPECT_EQ(text[3], 0);
    EXPECT_EQ(SysStringLen(nullptr), 0u);

    VARIANT a, b;
    VariantInit(&a);
    VariantInit(&b);
    a.vt = VT_BSTR;
    // The variant now owns the string, so VariantClear frees it and no SysFreeString follows.
    a.bstrVal = text;
    ASSERT_EQ(VariantCopy(&b, &a), S_OK);
    EXPECT_NE(b.bstrVal, a.bstrVal);
    EXPECT_EQ(SysStringLen(b.bstrVal), 3u);
    EXPECT_EQ(b.bstrVal[2], u'b');
    VariantClear(&a);
    EXPECT_EQ(a.vt, VT_EMPTY);
    VariantClear(&b);

    oletest::TestDataObject object;
    VARIANT holder;
    VariantInit(&holder);
    holder.vt = VT_UNKNOWN;
    holder.punkVal = &object;
    // The pointer was put in by hand, so its reference is added by hand too. One for the test, one
    // for holder and one for copy make 3; the two clears bring it back to 1.
    object.AddRef();
    VARIANT copy;
    VariantInit(&copy);
    VariantCopy(&copy, &holder);
    EXPECT_EQ(object.References(), 3u);
    VariantClear(&copy);
    VariantClear(&holder);
    EXPECT_EQ(object.References(), 1u);
}

TEST(ComTest, StreamsOverGlobalMemoryGrowAndSeek)
{
    IStream* stream = nullptr;
    // TRUE makes the stream free its block on the last Release, so the block fetched from it below
    // must not be freed here.
    ASSERT_EQ(CreateStreamOnHGlobal(nullptr, TRUE, &stream), S_OK);
    ULONG written = 0;
    EXPECT_EQ(stream->Write("photo bytes", 11, &written), S_OK);
    EXPECT_EQ(written, 11u);
    LARGE_INTEGER to {};
    // Offset 6 skips "photo ", which leaves 5 of the 11 bytes for a read that asks for 16.
    to.QuadPart = 6;
    ULARGE_INTEGER at;
    EXPECT_EQ(stream->Seek(to, STREAM_SEEK_SET, &at), S_OK);
    char buffer[16] = {};
    ULONG read = 0;
    EXPECT_EQ(stream->Read(buffer, sizeof buffer, &read), S_FALSE); // short read
    EXPECT_EQ(std::string(buffer, read), "bytes");
    STATSTG stat;
    stream->Stat(&stat, STATFLAG_NONAME);
    EXPECT_EQ(stat.cbSize.QuadPart, 11u);
    HGLOBAL block = nullptr;
    ASSERT_EQ(GetHGlobalFromStream(stream, &block), S_OK);
    EXPECT_EQ(GlobalBytes(block), "photo bytes");
    to.QuadPart = -1;
    EXPECT_EQ(stream->Seek(to, STREAM_SEEK_SET, nullptr), STG_E_INVALIDFUNCTION);
    stream->Release();
}

TEST(ComTest, ADataObjectOnTheClipboardRendersEachFormatWhenAskedAndIsLetGoWhenReplaced)
{
    const UINT photoList = RegisterClipboardFormat("Framewright Studio PhotoList");
    oletest::TestDataObject object;
    object.Add(photoList, "list");
    object.Add(CF_TEXT, "text");
    ASSERT_EQ(OleSetClipboard(&object), S_OK);
    EXPECT_EQ(OleIsCurrentClipboard(&object), S_OK);
    EXPECT_GT(object.References(), 1u);
    EXPECT_TRUE(IsClipboardFormatAvailable(photoList));
    EXPECT_TRUE(IsClipboardFormatAvailable(CF_UNICODETEXT)); // made from the text when asked
    // Listing the formats must not make the data; rendering waits for the first GetData.
    EXPECT_EQ(object.Renders(photoList), 0);

    IDataObject* clipboard = nullptr;
    ASSERT_EQ(OleGetClipboard(&clipboard), S_OK);
    FORMATETC format { CLIPFORMAT(photoList), nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL };
    STGMEDIUM medium {};
    ASSERT_EQ(clipboard->GetData(&format, &medium), S_OK);
    EXPECT_EQ(GlobalBytes(medium.hGlobal), "list");
    ReleaseStgMedium(&medium);
    ASSERT_EQ(clipboard->GetData(&format, &medium), S_OK);
    ReleaseStgMedium(&medium);
    EXPECT_EQ(object.Renders(photoList), 1); // kept once rendered
    EXPECT_EQ(object.Renders(CF_TEXT), 0);
    format.cfFormat = CF_DIB;
    EXPECT_EQ(clipboard->GetData(&format, &medium), DV_E_FORMATETC);

    // Flushing renders the rest and lets the object go; the data stays.
    ASSERT_EQ(OleFlushClipboard(), S_OK);
    // Only the test's own reference is left, so the object may end with its scope.
    EXPECT_EQ(object.References(), 1u);
    EXPECT_EQ(object.Renders(CF_TEXT), 1);
    EXPECT_EQ(OleIsCurrentClipboard(&object), S_FALSE);
    format.cfFormat = CF_TEXT;
    ASSERT_EQ(clipboard->GetData(&format, &medium), S_OK);
    EXPECT_EQ(GlobalBytes(medium.hGlobal), "text");
    ReleaseStgMedium(&medium);
    clipboard->Release();

    oletest::TestDataObject replaced;
    replaced.Add(CF_TEXT, "x");
    ASSERT_EQ(OleSetClipboard(&replaced), S_OK);
    ASSERT_EQ(OleSetClipboard(nullptr), S_OK);
    EXPECT_EQ(replaced.References(), 1u);
    EXPECT_FALSE(IsClipboardFormatAvailable(CF_TEXT));
}

} // namespace
