/*
 * Checks how brushes compare, how gradations step between colours, and how brushes survive being
 * stored, read and cloned. EveryKind supplies the samples, Stored turns a brush into bytes, and
 * Read hands bytes to TBrushFactory, whose answer for refused input is nullptr. A stored block
 * begins with a four-byte kind and a four-byte count of the bytes that follow. The damage test
 * leans on that layout, cutting and altering real blocks and spelling out small bad ones word by
 * word.
 */
#include "duzo_brush.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <utility>

namespace {

// Fills each row with a byte pattern that wraps at 256: with seed 3, byte 2 of row 1 is 3 + 14 +
// 13 = 30. Another seed changes every byte, so two seeds give pictures of the same shape with no
// byte in common at the same place. The row length is width * bits / 8, which suits depths of
// whole bytes.
TImage Texture(LONG width, LONG height, int bits, BYTE seed, const char* path = "/textures/paper.bmp")
{
    TImage image;
    image.Create(width, height, bits);
    for (LONG y = 0; y < height; ++y)
        for (LONG x = 0; x < width * bits / 8; ++x)
            image.GetLine(y)[x] = static_cast<BYTE>(seed + x * 7 + y * 13);
    image.SetFileName(path);
    return image;
}

// Callers pass temporaries that are gone before the brush is used, so the brush must not depend on
// the argument living on.
std::unique_ptr<TBrush> MakeTexture(const TImage& image)
{
    auto brush = std::make_unique<TBrushTexture>();
    EXPECT_TRUE(brush->SetTextureImage(&image));
    return brush;
}

std::vector<BYTE> Stored(const TBrush& brush)
{
    TStreamMemory stream;
    EXPECT_TRUE(brush.Store(&stream));
    // Copied out because the stream and its buffer end with this function.
    return std::vector<BYTE>(stream.GetBuffer(), stream.GetBuffer() + stream.GetLength());
}

// Takes ownership of the brush the factory returns; a refusal becomes an empty pointer.
std::unique_ptr<TBrush> Read(const std::vector<BYTE>& bytes)
{
    TStreamMemory stream(bytes.data(), static_cast<LONGLONG>(bytes.size()));
    return std::unique_ptr<TBrush>(TBrushFactory::Create(&stream));
}

// One brush of every kind, each with something distinctive.
std::vector<std::unique_ptr<TBrush>> EveryKind()
{
    // The ends differ in opacity as well as colour, so the steps carry a changing alpha through
    // the round trip.
    TColorGradation gradation(TColor(0xFF0000FF), TColor(0x80FF0000), 32);
    std::vector<std::unique_ptr<TBrush>> brushes;
    // Four different bytes, so a swapped channel would show.
    brushes.push_back(std::make_unique<TBrushSolid>(0x7F123456));
    brushes.push_back(std::make_unique<TBrushCircularGradation>(gradation));
    brushes.push_back(std::make_unique<TBrushTopDownGradation>(gradation));
    brushes.push_back(std::make_unique<TBrushLeftRightGradation>(gradation));
    brushes.push_back(MakeTexture(Texture(5, 3, 24, 1)));
    brushes.push_back(MakeTexture(Texture(2, 2, 32, 9, "")));
    // A paper's grain: one byte a pixel under a palette that is no grey ramp.
    TImage grain = Texture(4, 3, 8, 5);
    RGBQUAD palette[256];
    for (int i = 0; i < 256; ++i)
        palette[i] = RGBQUAD { BYTE(255 - i), BYTE(i / 2), BYTE(i), 0 };
    grain.SetPalette(palette, 256);
    brushes.push_back(MakeTexture(grain));
    brushes.push_back(std::make_unique<TBrushTexture>()); // no picture yet
    // The only sample given an extra value, so the round trip also covers that value on a texture
    // without a picture.
    brushes.back()->SetExtraType(0x00200010);
    return brushes;
}

} // namespace

TEST(BrushTest, EqualityComparesKindPaintAndExtraValue)
{
    TColorGradation redToBlue(TColor(0xFF0000FF), TColor(0xFFFF0000), 32);
    TColorGradation redToGreen(TColor(0xFF0000FF), TColor(0xFF00FF00), 32);
    TImage paper = Texture(4, 4, 24, 3);
    // Same size and path as the paper, only the pixels differ; the next one has the same pixels
    // and differs only in its path.
    TImage otherPixels = Texture(4, 4, 24, 4);
    TImage otherPath = Texture(4, 4, 24, 3, "/textures/cloth.bmp");
    struct {
        const char* name;
        std::unique_ptr<TBrush> a, b;
        bool equal;
    } cases[] = {
        { "same solid", std::make_unique<TBrushSolid>(0xFF0000FF), std::make_unique<TBrushSolid>(0xFF0000FF), true },
        { "opacity differs", std::make_unique<TBrushSolid>(0xFF0000FF), std::make_unique<TBrushSolid>(0x800000FF),
            false },
        { "solid against gradation", std::make_unique<TBrushSolid>(0xFF0000FF),
            std::make_unique<TBrushTopDownGradation>(redToBlue), false },
        { "same gradation", std::make_unique<TBrushTopDownGradation>(redToBlue),
            std::make_unique<TBrushTopDownGradation>(redToBlue), true },
        { "gradation direction", std::make_unique<TBrushTopDownGradation>(redToBlue),
            std::make_unique<TBrushLeftRightGradation>(redToBlue), false },
        { "gradation colours", std::make_unique<TBrushCircularGradation>(redToBlue),
            std::make_unique<TBrushCircularGradation>(redToGreen), false },
        { "same texture", MakeTexture(paper), MakeTexture(Texture(4, 4, 24, 3)), true },
        { "texture pixels", MakeTexture(paper), MakeTexture(otherPixels), false },
        { "texture path", MakeTexture(paper), MakeTexture(otherPath), false },
        { "texture against none", MakeTexture(paper), std::make_unique<TBrushTexture>(), false },
    };
    for (auto& c : cases) {
        // Asked both ways round, since each brush answers with its own kind's comparison and the
        // two must agree.
        EXPECT_EQ(c.a->IsEqualBrush(c.b.get()), c.equal) << c.name;
        EXPECT_EQ(c.b->IsEqualBrush(c.a.get()), c.equal) << c.name;
    }

    // Where a texture is drawn is not what it is; the extra value is.
    auto placed = MakeTexture(paper);
    // The cast holds because MakeTexture always builds a TBrushTexture.
    auto* texture = static_cast<TBrushTexture*>(placed.get());
    texture->SetOrigin({ 30, 40 });
    texture->SetAngle(450);
    texture->SetTextureRatio(0.5f, 0.5f);
    EXPECT_TRUE(placed->IsEqualBrush(MakeTexture(paper).get()));
    placed->SetExtraType(5);
    // The placement still differs too, but the check above showed that it does not count, so the
    // extra value alone makes the difference.
    EXPECT_FALSE(placed->IsEqualBrush(MakeTexture(paper).get()));
    EXPECT_FALSE(placed->IsEqualBrush(nullptr));
}

TEST(BrushTest, GradationStepsRunBetweenTheirColours)
{
    // Out to white in 32 steps and back in 32 more.
    TColorGradation g(TColor(0xFFE0ECEE), TColor(0xFFFFFFFF), 32);
    // Each leg includes both its ends: steps 0 to 31 run to white, 32 to 63 run back.
    g.Append(TColor(0xFFE0ECEE), 32);
    EXPECT_EQ(g.GetStepCount(), 64);
    EXPECT_EQ(g.GetColor(0).GetRGBA(), 0xFFE0ECEEu);
    EXPECT_EQ(g.GetColor(31).GetRGBA(), 0xFFFFFFFFu);
    EXPECT_EQ(g.GetColor(63).GetRGBA(), 0xFFE0ECEEu);
    // An index past the last step gives the last colour.
    EXPECT_EQ(g.GetColor(99).GetRGBA(), 0xFFE0ECEEu);
    // The middle of three steps is halfway, 255 / 2 = 127.5, cut down to 0x7F.
    EXPECT_EQ(TColorGradation(TColor(0xFF000000), TColor(0xFF0000FF), 3).GetColor(1).GetRGBA(), 0xFF00007Fu);
    // A gradation without steps answers opaque black.
    EXPECT_EQ(TColorGradation().GetColor(0).GetRGBA(), 0xFF000000u);
}

TEST(BrushTest, StoredBrushesReadBackEqualAndCloneEqual)
{
    for (auto& brush : EveryKind()) {
        std::vector<BYTE> bytes = Stored(*brush);
        // Guards the two reads of the header below, and asks for at least one more word after it.
        ASSERT_GE(bytes.size(), 12u);
        DWORD kind, count;
        std::memcpy(&kind, bytes.data(), 4);
        std::memcpy(&count, bytes.data() + 4, 4);
        EXPECT_EQ(static_cast<int>(kind), brush->GetType());
        // The count leaves out the kind and itself: a solid brush of 16 bytes says 8.
        EXPECT_EQ(count + 8, bytes.size()) << brush->GetType();

        // Read from the middle of a longer stream: the block alone is consumed.
        std::vector<BYTE> framed = { 1, 2, 3 };
        framed.insert(framed.end(), bytes.begin(), bytes.end());
        framed.push_back(0xEE);
        TStreamMemory stream(framed.data(), static_cast<LONGLONG>(framed.size()));
        // Skips the three leading bytes. For a 16-byte block the frame is 3 + 16 + 1 = 20 bytes,
        // and reading must stop at 19, just before the trailing 0xEE.
        stream.SeekFromBegin(3);
        std::unique_ptr<TBrush> read(TBrushFactory::Create(&stream));
        ASSERT_NE(read, nullptr) << brush->GetType();
        EXPECT_EQ(stream.GetPosition(), static_cast<LONGLONG>(framed.size() - 1));
        EXPECT_EQ(read->GetType(), brush->GetType());
        EXPECT_TRUE(read->IsEqualBrush(brush.get())) << brush->GetType();
        EXPECT_EQ(read->GetExtraType(), brush->GetExtraType());

        std::unique_ptr<TBrush> copy(brush->Clone());
        EXPECT_TRUE(copy->IsEqualBrush(brush.get())) << brush->GetType();
    }

    // An 8-bit picture keeps its bytes (the paper pens read them); pictures
    // of other depths are stored as 24 bits.
    for (auto [format, bits] : { std::pair { DUZO_PF_GREY8, 8 }, { DUZO_PF_4BIT, 24 }, { DUZO_PF_1BIT, 24 } }) {
        TImage picture;
        picture.Create(3, 2, format);
        // Compared only at 8 bits, where the byte is one pixel; at 4 bits it holds two pixels and
        // at 1 bit eight, so for those just the new depth is checked.
        picture.GetLine(1)[0] = 0x20;
        auto brush = MakeTexture(picture);
        auto read = Read(Stored(*brush));
        ASSERT_NE(read, nullptr) << format;
        const TImage* texture = static_cast<TBrushTexture*>(read.get())->GetTextureImage();
        EXPECT_EQ(texture->GetBitCount(), bits) << format;
        if (bits == 8) {
            EXPECT_EQ(texture->GetLine(1)[0], 0x20);
        }
    }
}

TEST(BrushTest, DamagedStoredBrushesAreRefusedCleanly)
{
    auto brushes = EveryKind();
    for (auto& brush : brushes) {
        std::vector<BYTE> bytes = Stored(*brush);
        // Every truncation is refused.
        for (size_t length = 0; length < bytes.size(); ++length)
            EXPECT_EQ(Read(std::vector<BYTE>(bytes.begin(), bytes.begin() + length)), nullptr)
                << brush->GetType() << " cut at " << length;
        // Every single damaged byte gives a brush or nothing, never a crash.
        for (size_t i = 0; i < bytes.size(); ++i)
            for (BYTE value : { 0x00, 0x01, 0x7F, 0xFF }) {
                // A fresh copy each time, so one byte at most differs. The value may equal the
                // byte already there, leaving the block intact, which is why no particular answer
                // is expected. Any brush that is read is also destroyed at once.
                std::vector<BYTE> damaged = bytes;
                damaged[i] = value;
                Read(damaged);
            }
    }

    // Each row is kind, count, then that many bytes. For the textures, kind 4, the fourth word is
    // the path's length, followed by width, height and depth. The big numbers are picked for
    // 32-bit arithmetic: 0x40000000 steps of four bytes, and 0x10000 * 0x10000 pixels, both come
    // to 2^32, which would wrap to 0 and slip past a careless size check. The 100 x 100 picture
    // needs 30000 bytes and brings none.
    struct {
        const char* name;
        std::vector<DWORD> words;
    } cases[] = {
        { "unknown kind", { 2, 8, 0, 0xFF000000 } },
        { "size beyond the stream", { 1, 0xFFFFFFF0, 0, 0xFF000000 } },
        { "bytes left over", { 1, 12, 0, 0xFF000000, 0 } },
        { "too many steps", { 3, 12, 0, 0x40000000, 0xFF000000 } },
        { "path beyond the body", { 4, 20, 0, 1000, 1, 1, 24 } },
        { "texture depth", { 4, 20, 0, 0, 1, 1, 16 } },
        { "8-bit texture without its palette", { 4, 24, 0, 0, 1, 2, 8, 0x0101 } },
        { "texture of no width", { 4, 20, 0, 0, 0, 1, 24 } },
        { "pixels missing", { 4, 20, 0, 0, 100, 100, 24 } },
        { "huge texture", { 4, 20, 0, 0, 0x10000, 0x10000, 32 } },
    };
    for (auto& c : cases) {
        std::vector<BYTE> bytes(c.words.size() * 4);
        std::memcpy(bytes.data(), c.words.data(), bytes.size());
        EXPECT_EQ(Read(bytes), nullptr) << c.name;
    }
    EXPECT_EQ(TBrushFactory::Create(nullptr), nullptr);
}
