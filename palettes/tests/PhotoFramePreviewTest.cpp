// The frame picker's item: the sample drawn in its frame, an empty success
// without a sample, and a new picture after the sample changes.
#include "palettes/WrapCoreForPhotoFrame.h"

#include "editor/EditDataStore.h"
#include "editor/GlyphTag.h"

#include "duzo_image.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// Makes a 60 x 40 picture of one colour, so that two samples differ in every pixel. Create is
// checked with EXPECT_TRUE because the ASSERT macros return without a value and cannot be used in
// a function that returns a picture.
TImage FrameSample(BYTE blue, BYTE green, BYTE red)
{
    TImage sample;
    EXPECT_TRUE(sample.Create(60, 40, DUZO_PF_24BIT));
    for (LONG y = 0; y < 40; ++y) {
        // Each row is fetched through GetLine, so the loop relies on neither the row order nor the
        // row length of the buffer. Within a pixel the bytes run blue, green, red.
        BYTE* line = sample.GetLine(y);
        for (LONG x = 0; x < 60; ++x) {
            line[x * 3] = blue;
            line[x * 3 + 1] = green;
            line[x * 3 + 2] = red;
        }
    }
    return sample;
}

bool SamePixels(const TImage& a, const TImage& b)
{
    // The order matters: memcmp runs only once dimensions, depth and buffer size agree, so it
    // never reads past the smaller of two buffers.
    return a.GetWidth() == b.GetWidth() && a.GetHeight() == b.GetHeight() && a.GetBitCount() == b.GetBitCount()
        && a.GetSize() == b.GetSize() && std::memcmp(a.GetBits(), b.GetBits(), a.GetSize()) == 0;
}

TEST(PhotoFramePreview, ShowsTheSampleInItsFrameAndSucceedsEmptyWithoutOne)
{
    const int32_t stamp = lum::editor::GlyphTag("PFST");
    using DataStore = lum::editor::EditDataStore;
    WrapCoreForPhotoFrame item(stamp, 0, nullptr, nullptr);
    EXPECT_EQ(item.GetItemType(), 0x1001);
    EXPECT_FALSE(item.GetDiskCacheFlag());

    EXPECT_TRUE(item.CreateThumbnail()) << "no sample: success without a picture";
    EXPECT_FALSE(item.HasThumbnail());
    // The first call counts as the item's one attempt even though it made no picture. Until
    // something clears that mark, a further call returns false.
    EXPECT_FALSE(item.CreateThumbnail()) << "tried already";

    const TImage red = FrameSample(0, 0, 255);
    item.SetSourceImage(&red);
    EXPECT_FALSE(item.IsTried()) << "a new sample asks for a new picture";
    ASSERT_TRUE(item.CreateThumbnail());
    // Held through a shared pointer, so the picture stays valid for all the comparisons below.
    std::shared_ptr<const TImage> shown = item.GetThumbnail();
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->GetWidth(), 67);
    EXPECT_EQ(shown->GetHeight(), 67);
    EXPECT_TRUE(SamePixels(*shown, *DataStore::RenderFramePreview(stamp, 0, &red))) << "the frame of the item's kind";
    // The same sample with kind 0 must look different; otherwise the match above would also pass
    // if the item ignored its own stamp.
    EXPECT_FALSE(SamePixels(*shown, *DataStore::RenderFramePreview(0, 0, &red)));

    // The palette changes the sample and resets the item.
    const TImage blue = FrameSample(255, 0, 0);
    item.SetSourceImage(&blue);
    item.ResetThumbnail();
    ASSERT_TRUE(item.CreateThumbnail());
    ASSERT_TRUE(item.GetThumbnail());
    // Compared with a fresh rendering of the blue sample, so a picture left over from the red one
    // would fail here.
    EXPECT_TRUE(SamePixels(*item.GetThumbnail(), *DataStore::RenderFramePreview(stamp, 0, &blue)));

    // Passing null takes the sample away, and after the reset the item is back at the case tested
    // first: success, but no picture.
    item.SetSourceImage(nullptr);
    item.ResetThumbnail();
    EXPECT_TRUE(item.CreateThumbnail());
    EXPECT_FALSE(item.HasThumbnail()) << "a cleared sample shows nothing";
}

} // namespace
