// The vector image material that other programs put on pages: read from a
// glyph stream, blended like a stamp on screen, drawn from its metafile at full
// resolution, and written back as it came.
#include "MaterialTestSupport.h"

#include "editor/GlyphComposite.h"
#include "editor/GlyphMaterial.h"
#include "editor/GlyphStream.h"
#include "editor/VectorImageMaterial.h"

#include "afxfile.h"
#include "duzo_image.h"
#include "test_png_chunk.h"

namespace lum::editor::test {
namespace {

void PutBigEndian(std::vector<BYTE>& out, uint32_t value)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(BYTE(value >> shift));
}

// A 40 x 40 picture of opaque blue at `bits`, as PNG, carrying `vector` (when
// not empty) in the chunk that holds a picture's vector form.
std::vector<BYTE> VectorPicture(int bits, const std::vector<BYTE>& vector)
{
    TImage picture;
    EXPECT_TRUE(picture.Create(40, 40, bits));
    for (LONG y = 0; y < 40; ++y)
        for (LONG x = 0; x < 40; ++x) {
            BYTE* p = picture.GetLine(y) + x * (bits / 8);
            p[0] = 255, p[1] = 0, p[2] = 0;
        }
    TImagePNG writer;
    TStreamMemory stream;
    EXPECT_GE(picture.SetImage(&writer, &stream, 1), 0);
    const BYTE* png = static_cast<const BYTE*>(stream.GetBuffer());
    std::vector<BYTE> bytes(png, png + stream.GetLength());
    if (vector.empty())
        return bytes;
    std::vector<BYTE> chunk;
    PutBigEndian(chunk, uint32_t(vector.size()));
    chunk.insert(chunk.end(), { 'e', 'm', 'F', 'v' });
    chunk.insert(chunk.end(), vector.begin(), vector.end());
    PutBigEndian(chunk, lum::test::PngChunkCrc(chunk.data() + 4, chunk.size() - 4));
    bytes.insert(bytes.begin() + 33, chunk.begin(), chunk.end()); // after the header chunk
    return bytes;
}

void PutLe(std::vector<BYTE>& out, std::initializer_list<uint32_t> words)
{
    for (uint32_t w : words)
        for (int shift = 0; shift < 32; shift += 8)
            out.push_back(BYTE(w >> shift));
}

// A page of one material glyph at (500, 500), 400 x 400, whose material record
// is a vector image with the picture's bytes.
std::vector<BYTE> VectorPage(const std::vector<BYTE>& picture)
{
    std::vector<BYTE> s;
    PutLe(s, { 12, uint32_t(GlyphTag("GHED")), 0, 12, uint32_t(GlyphTag("GMAT")), 0 });
    for (const auto& [tag, value] : { std::pair { GlyphTag("PX  "), 500u }, std::pair { GlyphTag("PY  "), 500u },
             std::pair { GlyphTag("PW  "), 400u }, std::pair { GlyphTag("PH  "), 400u } })
        PutLe(s, { 24, uint32_t(tag), 0, 2, 4, value });
    PutLe(s, { uint32_t(28 + picture.size()), uint32_t(GlyphTag("PMAT")), 7 });
    s.insert(s.end(), { 'p', 'n', 'g', 0, 0, 0, 0, 0 });
    PutLe(s, { uint32_t(VectorImageMaterial::kKind), uint32_t(picture.size()) });
    s.insert(s.end(), picture.begin(), picture.end());
    PutLe(s, { 12, uint32_t(GlyphTag("PEND")), 0, 12, uint32_t(GlyphTag("GEND")), 0 });
    return s;
}

Material* ReadVectorPage(const std::vector<BYTE>& page, GlyphComposite& root)
{
    std::vector<BYTE> copy = page;
    CMemFile file(copy.data(), UINT(copy.size()));
    if (ReadGlyphStream(&file, &root) != S_OK || root.GetChildCount() != 1)
        return nullptr;
    return MaterialStocker::Instance().Get(root.GetChild(0)->GetInt(tag::MaterialId));
}

// B, G, R of a shown pixel of the working image; 0xFFFFFFFF where nothing was drawn.
uint32_t Shown(const CanvasMapper& canvas, LONG x, LONG y)
{
    const BYTE* p = canvas.GetWorkingImage()->GetLine(y) + x * 4;
    return p[3] == 255 ? 0xFFFFFFFFu : uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2];
}

constexpr uint32_t kBlue = 0xFF0000, kGreen = 0x00FF00;

class VectorImageTest : public StockerTest { };

TEST_F(VectorImageTest, AStreamsVectorImageShowsLikeAStampAndPrintsItsMetafile)
{
    // A rectangle (10, 10)-(90, 90) of a 100-pixel frame, outlined red, filled green.
    const std::vector<BYTE> metafile = MetafileBytes(RECT { 0, 0, 1000, 1000 }, u"", 0x0000FF, 1, BS_SOLID).Bytes();
    GlyphComposite root;
    Material* material = ReadVectorPage(VectorPage(VectorPicture(32, metafile)), root);
    ASSERT_NE(material, nullptr);
    ASSERT_EQ(material->GetType(), VectorImageMaterial::kKind);
    auto* vector = static_cast<VectorImageMaterial*>(material);

    // On screen: the picture, blended into the glyph's box (30..70 at 0.1 pixel a unit).
    auto screen = MakeCanvas(1000, 1000, 0.1f);
    material->Draw(screen.get(), 500, 500, 400, 400, 0, false);
    EXPECT_EQ(Shown(*screen, 50, 50), kBlue);
    EXPECT_EQ(Shown(*screen, 32, 50), kBlue);
    EXPECT_EQ(Shown(*screen, 20, 50), 0xFFFFFFFFu) << "outside the box";
    EXPECT_EQ(vector->GetVectorForm(), metafile) << "the thumbnail kept the vector form";

    // Printed: the metafile fitted into the box, the rectangle at 34..66.
    EXPECT_TRUE(material->BeginFullResolution());
    auto print = MakeCanvas(1000, 1000, 0.1f);
    material->Draw(print.get(), 500, 500, 400, 400, 0, false);
    EXPECT_EQ(Shown(*print, 50, 50), kGreen) << "the metafile's fill";
    EXPECT_EQ(Shown(*print, 32, 50), 0xFFFFFFFFu) << "the picture is not drawn";
    int red = 0;
    for (LONG x = 30; x < 40; ++x)
        red += Shown(*print, x, 50) == 0x0000FFu;
    EXPECT_GT(red, 0) << "the outline in its own colour";
    material->EndFullResolution();

    // Saved again, the page keeps the material as it came.
    CMemFile out;
    ASSERT_EQ(WriteGlyphDocument(&out, &root), S_OK);
    std::vector<BYTE> written(size_t(out.GetLength()));
    out.SeekToBegin();
    out.Read(written.data(), UINT(written.size()));
    GlyphComposite again;
    Material* reread = ReadVectorPage(written, again);
    ASSERT_NE(reread, nullptr);
    EXPECT_EQ(reread->GetType(), VectorImageMaterial::kKind);
    reread->EnsureThumbnail();
    EXPECT_EQ(static_cast<VectorImageMaterial*>(reread)->GetVectorForm(), metafile);
}

TEST_F(VectorImageTest, WithoutAVectorFormOrAlphaItFallsBack)
{
    struct Case {
        const char* name;
        int bits;
        bool withVector;
        uint32_t printedCentre;
    } cases[] = {
        { "no vector form: the picture prints", 32, false, kBlue },
        { "not 32-bit: no thumbnail, nothing on screen", 24, false, 0xFFFFFFFFu },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GlyphComposite root;
        Material* material = ReadVectorPage(VectorPage(VectorPicture(c.bits, {})), root);
        ASSERT_NE(material, nullptr);
        material->BeginFullResolution();
        auto print = MakeCanvas(1000, 1000, 0.1f);
        material->Draw(print.get(), 500, 500, 400, 400, 0, false);
        EXPECT_EQ(Shown(*print, 50, 50), c.printedCentre);
        EXPECT_TRUE(static_cast<VectorImageMaterial*>(material)->GetVectorForm().empty());
        material->EndFullResolution();
    }
    EXPECT_EQ(CreateMaterial(VectorImageMaterial::kKind), nullptr) << "the editor makes none itself";
}

} // namespace
} // namespace lum::editor::test
