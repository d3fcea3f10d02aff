// The glyph stream: exact bytes, shared materials and brushes, damaged input.
#include "editor/BrushTable.h"
#include "editor/GlyphFactory.h"
#include "editor/GlyphMaterial.h"
#include "editor/GlyphStream.h"
#include "editor/GlyphWordArt.h"
#include "editor/MaterialImage.h"
#include "editor/MaterialStocker.h"
#include "editor/PenStroke.h"
#include "editor/PictureMaterial.h"

#include "afxfile.h"
#include "duzo_brush.h"

#include "MaterialTestSupport.h"
#include "TestGlyphs.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <random>

namespace lum::editor {
namespace {

std::vector<uint8_t> Bytes(CMemFile& file)
{
    std::vector<uint8_t> out(size_t(file.GetLength()));
    file.SeekToBegin();
    file.Read(out.data(), UINT(out.size()));
    return out;
}

uint32_t Word(const std::vector<uint8_t>& bytes, size_t index)
{
    uint32_t v = 0;
    std::memcpy(&v, bytes.data() + 4 * index, 4);
    return v;
}

HRESULT ReadBytes(const std::vector<uint8_t>& bytes, GlyphComposite* target)
{
    std::vector<uint8_t> copy = bytes;
    CMemFile file(copy.data(), UINT(copy.size()));
    GlyphStreamOptions options;
    options.flags = 1;
    return ReadGlyphStream(&file, target, &options);
}

// A group at x 100, alone in a selection, as the stream writes it: the
// smallest stream there is, 84 bytes.
std::vector<uint8_t> OneGroupStream()
{
    GlyphComposite root;
    auto* group = root.AddChild(new GlyphGroup);
    group->SetInt(tag::PX, 100);
    CMemFile file;
    EXPECT_EQ(WriteGlyphSelection(&file, GlyphList { group }), S_OK);
    return Bytes(file);
}

// The material of `glyph` as it arrives when the glyph is copied alone and
// pasted into `target` (null when none arrives).
Material* CopiedAndPastedMaterial(Glyph* glyph, GlyphComposite& target)
{
    CMemFile file;
    EXPECT_EQ(WriteGlyphSelection(&file, GlyphList { glyph }), S_OK);
    EXPECT_EQ(ReadBytes(Bytes(file), &target), S_OK);
    if (target.GetChildCount() != 1u) {
        ADD_FAILURE() << "pasted " << target.GetChildCount() << " glyphs";
        return nullptr;
    }
    return MaterialStocker::Instance().Get(target.GetChild(0)->GetInt(tag::MaterialId));
}

bool IsMaterialTagForTest(int32_t t)
{
    const uint32_t u = uint32_t(t);
    return t == GlyphTag("PMAT") || ((u & 'P') == 'P' && ((u >> 8) & 'M') == 'M' && ((u >> 16) & 'T') == 'T');
}

// Every property of two trees equal, kind for kind, child for child.
void ExpectSameTree(Glyph* a, Glyph* b, const std::string& where = "root")
{
    ASSERT_EQ(a->GetType(), b->GetType()) << where;
    a->RestartPropertyWalk();
    b->RestartPropertyWalk();
    for (;;) {
        const int32_t ta = a->NextPropertyTag(), tb = b->NextPropertyTag();
        ASSERT_EQ(ta, tb) << where;
        if (!ta)
            break;
        if (IsMaterialTagForTest(ta) || (ta & 0xFF) == 'b')
            continue; // renumbered
        const PropertyValue* va = a->FindOwnProperty(ta);
        const PropertyValue* vb = b->FindOwnProperty(tb);
        EXPECT_TRUE(va->SameBytes(*vb)) << where << " tag " << std::string(reinterpret_cast<const char*>(&ta), 4);
    }
    GlyphComposite* ca = a->AsComposite();
    GlyphComposite* cb = b->AsComposite();
    ASSERT_EQ(ca != nullptr, cb != nullptr);
    if (ca) {
        ASSERT_EQ(ca->GetChildCount(), cb->GetChildCount()) << where;
        for (size_t i = 0; i < ca->GetChildCount(); ++i)
            ExpectSameTree(ca->GetChild(i), cb->GetChild(i), where + "/" + std::to_string(i));
    }
}

class GlyphStreamTest : public ::testing::Test {
protected:
    void TearDown() override
    {
        MaterialStocker::Release();
        BrushTable::Destroy();
    }
};

TEST_F(GlyphStreamTest, EmptyGroupIsEightyFourBytes)
{
    const std::vector<uint8_t> bytes = OneGroupStream();
    ASSERT_EQ(bytes.size(), 84u);
    const uint32_t expected[] = { 12, uint32_t(GlyphTag("GHED")), 0, 12, uint32_t(GlyphTag("gGRP")), 0, 24,
        uint32_t(GlyphTag("PX  ")), 0, 2, 4, 100, 12, uint32_t(GlyphTag("PEND")), 0, 12, uint32_t(GlyphTag("GEND")), 0,
        12, uint32_t(GlyphTag("GEND")), 0 };
    for (size_t i = 0; i < std::size(expected); ++i)
        EXPECT_EQ(Word(bytes, i), expected[i]) << "word " << i;

    GlyphComposite target;
    ASSERT_EQ(ReadBytes(bytes, &target), S_OK);
    ASSERT_EQ(target.GetChildCount(), 1u);
    EXPECT_EQ(target.GetChild(0)->GetType(), GlyphTag("gGRP"));
    EXPECT_EQ(target.GetChild(0)->GetInt(tag::PX), 100);
}

TEST_F(GlyphStreamTest, SharedPhotoIsEmbeddedOnceAndSharedAfterReading)
{
    test::MaterialFiles files;
    const std::string path = files.WritePicture("photo.jpg", 64, 48);
    const std::vector<BYTE> fileBytes = test::ReadAll(path);
    GlyphComposite root;
    auto photo = CreatePhotoGlyph(1000, 1000, 2000, 1500, 0, false, path.c_str(), false, 0, 0, 0, 0);
    ASSERT_TRUE(photo);
    const int32_t id = photo->GetInt(tag::MaterialId);
    auto second = photo->Clone();
    Glyph* a = root.AddChild(photo.release());
    Glyph* b = root.AddChild(second.release());
    EXPECT_EQ(b->GetInt(tag::MaterialId), id);

    CMemFile file;
    GlyphStreamOptions options;
    options.sourceMode = 2; // the file itself
    ASSERT_EQ(WriteGlyphSelection(&file, GlyphList { a, b }, &options), S_OK);
    const std::vector<uint8_t> bytes = Bytes(file);
    // Find the two material records by tag.
    std::vector<size_t> records;
    for (size_t at = 0; at + 8 <= bytes.size(); ++at)
        if (std::memcmp(bytes.data() + at + 4, "PMAT", 4) == 0)
            records.push_back(at);
    ASSERT_EQ(records.size(), 2u);
    uint32_t firstSize, secondSize, firstLength, secondLength;
    std::memcpy(&firstSize, bytes.data() + records[0], 4);
    std::memcpy(&firstLength, bytes.data() + records[0] + 24, 4);
    std::memcpy(&secondSize, bytes.data() + records[1], 4);
    std::memcpy(&secondLength, bytes.data() + records[1] + 24, 4);
    EXPECT_EQ(firstLength, fileBytes.size());
    EXPECT_EQ(firstSize, 28 + fileBytes.size());
    EXPECT_EQ(0, std::memcmp(bytes.data() + records[0] + 12, "jpg\0\0\0\0\0", 8));
    EXPECT_EQ(secondSize, 28u);
    EXPECT_EQ(secondLength, 0u);

    GlyphComposite target;
    ASSERT_EQ(ReadBytes(bytes, &target), S_OK);
    ASSERT_EQ(target.GetChildCount(), 2u);
    const int32_t newId = target.GetChild(0)->GetInt(tag::MaterialId);
    EXPECT_GT(newId, 0);
    EXPECT_NE(newId, id);
    EXPECT_EQ(target.GetChild(1)->GetInt(tag::MaterialId), newId);
    EXPECT_EQ(MaterialStocker::Instance().Get(newId)->GetRefCount(), 2);
}

// A picture on the page whose file was then removed (or its card taken out)
// is still shown; copied, it went as an empty material and pasted as the
// placeholder. The copy now carries the picture it is shown with.
TEST_F(GlyphStreamTest, APictureWhoseFileIsGoneIsCopiedAsItIsShown)
{
    test::MaterialFiles files;
    const std::string path = files.WritePicture("gone.jpg", 64, 48, 30, 220);
    GlyphComposite root;
    Glyph* picture = root.AddChild(CreatePictureGlyph(2000, 2000, 6400, 4800, 0, path.c_str(), 0).release());
    ASSERT_NE(picture, nullptr);
    Material* shown = MaterialStocker::Instance().Get(picture->GetInt(tag::MaterialId));
    ASSERT_NE(shown, nullptr);
    shown->EnsureThumbnail();
    ASSERT_EQ(std::remove(path.c_str()), 0);

    GlyphComposite target;
    Material* pasted = CopiedAndPastedMaterial(picture, target);
    ASSERT_NE(pasted, nullptr);
    EXPECT_EQ(pasted->GetWidth(), 64) << "the picture, not the placeholder";
    EXPECT_EQ(pasted->GetHeight(), 48);

    // A picture never shown, its file gone, has nothing to carry: an empty
    // material as before, never a picture made up.
    const std::string never = files.WritePicture("never.jpg", 64, 48);
    Glyph* unseen = root.AddChild(CreatePictureGlyph(2000, 2000, 6400, 4800, 0, never.c_str(), 0).release());
    ASSERT_NE(unseen, nullptr);
    MaterialStocker::Instance().Get(unseen->GetInt(tag::MaterialId))->DropThumbnail();
    ASSERT_EQ(std::remove(never.c_str()), 0);
    GlyphComposite again;
    Material* empty = CopiedAndPastedMaterial(unseen, again);
    EXPECT_TRUE(empty == nullptr || empty->GetWidth() != 64);
}

// Effects that turn every byte over (255 - b), as a negative does.
class NegativeFiltersForStream : public MaterialFilterHost {
public:
    NegativeFiltersForStream() { SetMaterialFilterHost(this); }
    ~NegativeFiltersForStream() override { SetMaterialFilterHost(nullptr); }
    int ApplyFilter(uint32_t, TImage* source, TImage* destination, int32_t) override
    {
        Negate(source, destination);
        return 1;
    }
    TImage* ApplyFilterChain(const char*, TImage* a, TImage* b, int32_t) override
    {
        Negate(a, b);
        return b;
    }

private:
    static void Negate(TImage* source, TImage* destination)
    {
        *destination = *source;
        BYTE* bits = destination->GetBits();
        for (size_t i = 0; i < size_t(destination->GetSize()); ++i)
            bits[i] = BYTE(255 - bits[i]);
    }
};

// A picture with effects whose file is gone was copied as it is shown, its
// effects already in it, and the paste ran them again: a negative pasted as
// the positive. The copy carries the picture before its effects.
TEST_F(GlyphStreamTest, APictureWithEffectsWhoseFileIsGoneIsPastedWithThemOnce)
{
    NegativeFiltersForStream filters;
    test::MaterialFiles files;
    const std::string path = files.WritePicture("negative.jpg", 64, 48, 30, 30);
    GlyphComposite root;
    Glyph* picture = root.AddChild(CreatePictureGlyph(500, 500, 1000, 1000, 0, path.c_str(), 0).release());
    ASSERT_NE(picture, nullptr);
    SetGlyphGeometry(picture, 500, 500, 1000, 1000, 0);
    picture->SetString(GlyphTag("PIEF"), "NEGA;");
    auto shown = test::MakeCanvas(1000, 1000, 0.1f);
    picture->Draw(shown.get());
    ASSERT_NEAR(test::WorkingBlue(*shown, 50, 50), 225, 20) << "shown as the negative";
    ASSERT_EQ(std::remove(path.c_str()), 0);

    CMemFile file;
    ASSERT_EQ(WriteGlyphSelection(&file, GlyphList { picture }), S_OK);
    GlyphComposite target;
    ASSERT_EQ(ReadBytes(Bytes(file), &target), S_OK);
    ASSERT_EQ(target.GetChildCount(), 1u);
    auto pasted = test::MakeCanvas(1000, 1000, 0.1f);
    target.GetChild(0)->Draw(pasted.get());
    EXPECT_NEAR(test::WorkingBlue(*pasted, 50, 50), 225, 20) << "the negative, its effect run once";
}

// A part of a picture whose file is gone was copied as an empty material and
// pasted as the placeholder. It is copied as shown: the paste shows the same
// part of the picture (the right half here, not the left).
TEST_F(GlyphStreamTest, APartOfAPictureWhoseFileIsGoneIsCopiedAsItIsShown)
{
    test::MaterialFiles files;
    const std::string path = files.WritePicture("part.jpg", 64, 48, 30, 150);
    auto* part = new FilePartMaterial;
    ASSERT_TRUE(part->SetSourceWithRect(path.c_str(), RECT { 32, 0, 64, 48 }, false));
    GlyphComposite root;
    auto* glyph = root.AddChild(new GlyphMaterial);
    SetGlyphGeometry(glyph, 500, 500, 1000, 1000, 0);
    glyph->SetInt(tag::MaterialId, MaterialStocker::Instance().Add(part));
    const RECT rightHalf { 32, 0, 64, 48 };
    glyph->SetRect(GlyphTag("PMOR"), &rightHalf);
    auto shown = test::MakeCanvas(1000, 1000, 0.1f);
    glyph->Draw(shown.get());
    ASSERT_NEAR(test::WorkingBlue(*shown, 50, 50), 150, 20);
    ASSERT_EQ(std::remove(path.c_str()), 0);

    CMemFile file;
    ASSERT_EQ(WriteGlyphSelection(&file, GlyphList { glyph }), S_OK);
    GlyphComposite target;
    ASSERT_EQ(ReadBytes(Bytes(file), &target), S_OK);
    ASSERT_EQ(target.GetChildCount(), 1u);
    auto* pasted = dynamic_cast<FilePartMaterial*>(
        MaterialStocker::Instance().Get(target.GetChild(0)->GetInt(tag::MaterialId)));
    ASSERT_NE(pasted, nullptr);
    auto canvas = test::MakeCanvas(1000, 1000, 0.1f);
    target.GetChild(0)->Draw(canvas.get());
    EXPECT_EQ(pasted->GetImageWidth(), 64) << "the picture, not the placeholder";
    EXPECT_NEAR(test::WorkingBlue(*canvas, 10, 50), 150, 20) << "the same part";
    EXPECT_NEAR(test::WorkingBlue(*canvas, 90, 50), 150, 20);
}

// A stamp is blended by its picture's transparency: one whose picture has
// none (a JPEG, a 24-bit PNG) pasted as an invisible object. It pastes as the
// ordinary picture it is, as placing such a file as a stamp makes it.
TEST_F(GlyphStreamTest, AStampWithoutTransparencyPastesAsAVisiblePicture)
{
    for (const bool png : { false, true }) {
        SCOPED_TRACE(png ? "24-bit PNG" : "JPEG");
        test::MaterialFiles files;
        const std::string path = files.WritePicture(png ? "opaque.png" : "opaque.jpg", 64, 48, 40, 220, 24, png);
        auto* stamp = new StampMaterial;
        ASSERT_TRUE(stamp->SetSource(path.c_str(), false));
        GlyphComposite root;
        auto* glyph = root.AddChild(new GlyphMaterial);
        SetGlyphGeometry(glyph, 500, 500, 1000, 1000, 0);
        glyph->SetInt(tag::MaterialId, MaterialStocker::Instance().Add(stamp));

        CMemFile file;
        ASSERT_EQ(WriteGlyphSelection(&file, GlyphList { glyph }), S_OK);
        std::vector<uint8_t> bytes = Bytes(file);
        CMemFile pasteFile(bytes.data(), UINT(bytes.size()));
        int32_t leftOut = 0;
        GlyphStreamOptions paste;
        paste.flags = 1;
        paste.unreadablePictures = &leftOut;
        GlyphComposite target;
        ASSERT_EQ(ReadGlyphStream(&pasteFile, &target, &paste), S_OK);
        EXPECT_EQ(leftOut, 0);
        ASSERT_EQ(target.GetChildCount(), 1u);
        Material* pasted = MaterialStocker::Instance().Get(target.GetChild(0)->GetInt(tag::MaterialId));
        ASSERT_NE(pasted, nullptr);
        EXPECT_EQ(pasted->GetType(), PictureMaterial::kKind);
        auto canvas = test::MakeCanvas(1000, 1000, 0.1f);
        target.GetChild(0)->Draw(canvas.get());
        EXPECT_NEAR(test::WorkingBlue(*canvas, 10, 50), 40, 20) << "the picture shows";
        EXPECT_NEAR(test::WorkingBlue(*canvas, 90, 50), 220, 20);
    }
}

// A stamp whose file is gone is copied as it is shown, and with its
// transparency: a JPEG would paste it as an opaque box, an empty record as
// the invisible placeholder. Shown whole (held) or as its thumbnail, and the
// file removed or cut short.
TEST_F(GlyphStreamTest, AStampWhoseFileIsGoneIsCopiedWithItsTransparency)
{
    const struct {
        const char* name;
        bool held;
        bool cutShort;
    } kCases[] = { { "thumbnail, removed", false, false }, { "held, removed", true, false },
        { "thumbnail, cut short", false, true } };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        test::MaterialFiles files;
        // Painted grey on the left half (alpha 0), clear on the right (alpha 255).
        TImage stamp;
        ASSERT_TRUE(stamp.Create(80, 40, 32));
        for (LONG y = 0; y < 40; ++y)
            for (LONG x = 0; x < 80; ++x) {
                BYTE* p = stamp.GetLine(y) + x * 4;
                p[0] = p[1] = p[2] = 40;
                p[3] = x < 40 ? 0 : 255;
            }
        const std::string path = files.Path("stamp.png");
        TImagePNG png;
        ASSERT_GE(stamp.SetImage(&png, path.c_str(), 1), 0);
        GlyphComposite root;
        Glyph* glyph = root.AddChild(CreateStampGlyph(2000, 2000, 8000, 4000, 0, path.c_str()).release());
        ASSERT_NE(glyph, nullptr);
        auto* shown = static_cast<MaterialImage*>(MaterialStocker::Instance().Get(glyph->GetInt(tag::MaterialId)));
        ASSERT_NE(shown, nullptr);
        shown->EnsureThumbnail();
        if (c.held) {
            ASSERT_TRUE(shown->BeginFullResolution());
            ASSERT_NE(shown->GetImageHandle(), nullptr);
        }
        const std::vector<BYTE> whole = test::ReadAll(path);
        ASSERT_EQ(std::remove(path.c_str()), 0);
        if (c.cutShort)
            files.WriteBytes("stamp.png", std::vector<BYTE>(whole.begin(), whole.begin() + 60));

        CMemFile file;
        ASSERT_EQ(WriteGlyphSelection(&file, GlyphList { glyph }), S_OK);
        if (c.held)
            shown->EndFullResolution();
        GlyphComposite target;
        ASSERT_EQ(ReadBytes(Bytes(file), &target), S_OK);
        ASSERT_EQ(target.GetChildCount(), 1u);
        auto* pasted =
            dynamic_cast<MaterialImage*>(MaterialStocker::Instance().Get(target.GetChild(0)->GetInt(tag::MaterialId)));
        ASSERT_NE(pasted, nullptr);
        EXPECT_EQ(pasted->GetType(), StampMaterial::kKind);
        EXPECT_EQ(pasted->GetWidth(), 80) << "the stamp, not the placeholder";
        EXPECT_EQ(pasted->GetHeight(), 40);
        pasted->EnsureThumbnail();
        const TImage* image = pasted->GetThumbnail();
        ASSERT_NE(image, nullptr);
        ASSERT_EQ(image->GetBitCount(), 32) << "a stamp keeps its transparency";
        const BYTE* row = image->GetBits() + size_t(image->GetHeight() / 2) * image->GetWidthBytes();
        EXPECT_EQ(row[4 * 10], 40) << "painted half";
        EXPECT_EQ(row[4 * 10 + 3], 0) << "painted half opaque";
        EXPECT_EQ(row[4 * (image->GetWidth() - 10) + 3], 255) << "clear half stays clear";
    }
}

// Pixels painted by the glyph on a canvas of its own.
int PaintedByGlyphForStream(Glyph* glyph)
{
    auto canvas = test::MakeCanvas(5000, 2000, 0.1f);
    glyph->Draw(canvas.get());
    const TImage* image = canvas->GetWorkingImage();
    int painted = 0;
    for (LONG y = 0; y < image->GetHeight(); ++y)
        for (LONG x = 0; x < image->GetWidth(); ++x)
            painted += image->GetLine(y)[x * 4 + 3] < 128;
    return painted;
}

// A word art whose face this machine lacks is drawn from the outlines stored
// with it. They were dropped once loaded, so its copy (and a copy of that
// copy) had nothing to draw the text with and showed it in a fallback face.
TEST_F(GlyphStreamTest, AWordArtDrawnFromStoredOutlinesTakesThemAlongWhenCopied)
{
    GlyphComposite root;
    auto* original = static_cast<GlyphWordArt*>(root.AddChild(new GlyphWordArt));
    SetGlyphGeometry(original, 2500, 1000, 4800, 1800, 0);
    original->SetString(tag::Text, "Word art");
    original->SetString(tag::Face1, "DejaVu Sans");
    original->SetInt(tag::FontSize, 600);
    original->SetInt(tag::Color, 0xFF0000FF);
    ASSERT_TRUE(original->MakeOutlineData());
    original->SetString(tag::Face1, "No Such Face Anywhere");
    original->Recalc(true);
    ASSERT_EQ(original->GetGlyphSet()->GetKind(), WordArtGlyphSet::kOutline);
    const int shown = PaintedByGlyphForStream(original);
    ASSERT_GT(shown, 100);

    Glyph* source = original;
    for (const char* generation : { "copy", "copy of the copy" }) {
        SCOPED_TRACE(generation);
        CMemFile file;
        ASSERT_EQ(WriteGlyphSelection(&file, GlyphList { source }), S_OK);
        auto* target = new GlyphComposite;
        root.AddChild(target);
        ASSERT_EQ(ReadBytes(Bytes(file), target), S_OK);
        ASSERT_EQ(target->GetChildCount(), 1u);
        auto* pasted = static_cast<GlyphWordArt*>(target->GetChild(0));
        pasted->Recalc(true);
        ASSERT_NE(pasted->GetGlyphSet(), nullptr);
        EXPECT_EQ(pasted->GetGlyphSet()->GetKind(), WordArtGlyphSet::kOutline) << "the stored outlines came along";
        EXPECT_EQ(PaintedByGlyphForStream(pasted), shown);
        source = pasted;
    }

    // Another face chosen, one that is installed: the text is drawn with it,
    // no longer with the outlines of the face it had.
    original->SetString(tag::Face1, "DejaVu Sans");
    original->Recalc(true);
    EXPECT_EQ(original->GetGlyphSet()->GetKind(), WordArtGlyphSet::kBitmap);
    EXPECT_FALSE(original->HasProperty(tag::Outline));
}

// Pasted picture bytes that do not decode (a damaged copy from another
// program) were pasted as the placeholder, a black box that the save then put
// into the photo. A paste leaves such a glyph out, and every glyph sharing its
// material, and counts them; a document read keeps them as they were.
TEST_F(GlyphStreamTest, APastedPictureThatDoesNotDecodeIsLeftOutAndCounted)
{
    test::MaterialFiles files;
    TImage stampImage;
    ASSERT_TRUE(stampImage.Create(40, 40, 32));
    std::memset(stampImage.GetBits(), 0x40, stampImage.GetSize());
    const std::string stampPath = files.Path("star.png");
    TImagePNG png;
    ASSERT_GE(stampImage.SetImage(&png, stampPath.c_str(), 1), 0);
    const std::string picturePath = files.WritePicture("pasted.jpg", 64, 48);
    const struct {
        const char* name;
        bool stamp;
        std::vector<uint8_t> magic;
    } kCases[] = { { "picture", false, { 0xFF, 0xD8, 0xFF } }, { "stamp", true, { 0x89, 'P', 'N', 'G' } } };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        GlyphComposite root;
        for (int i = 0; i < 2; ++i) {
            std::unique_ptr<Glyph> glyph = c.stamp
                ? CreateStampGlyph(2000 + 3000 * i, 2000, 2000, 2000, 0, stampPath.c_str())
                : CreatePictureGlyph(2000 + 3000 * i, 2000, 6400, 4800, 0, picturePath.c_str(), 0);
            ASSERT_NE(glyph, nullptr);
            root.AddChild(glyph.release());
        }
        root.AddChild(CreateShapeGlyph(GlyphTag("STRC"), 9000, 9000, 1000, 1000, 0, 0, 40, 0xFF000000, 2,
            0xFF3060E0).release());
        GlyphList all;
        root.CollectChildren(all, true);
        CMemFile file;
        ASSERT_EQ(WriteGlyphSelection(&file, all), S_OK);
        std::vector<uint8_t> bytes = Bytes(file);
        auto at = std::search(bytes.begin(), bytes.end(), c.magic.begin(), c.magic.end());
        ASSERT_NE(at, bytes.end());
        ASSERT_GT(bytes.end() - at, 48);
        std::fill(at + std::ptrdiff_t(c.magic.size()), at + 48, uint8_t('Z'));

        int32_t leftOut = 0;
        std::vector<uint8_t> copy = bytes;
        CMemFile pasteFile(copy.data(), UINT(copy.size()));
        GlyphStreamOptions paste;
        paste.flags = 1;
        paste.unreadablePictures = &leftOut;
        GlyphComposite pasted;
        ASSERT_EQ(ReadGlyphStream(&pasteFile, &pasted, &paste), S_OK);
        EXPECT_EQ(leftOut, 2);
        EXPECT_EQ(pasted.GetChildCount(), 1u) << "only the shape";

        GlyphComposite document;
        ASSERT_EQ(ReadBytes(bytes, &document), S_OK);
        EXPECT_EQ(document.GetChildCount(), 3u);
    }
}

TEST_F(GlyphStreamTest, DocumentOfMixedGlyphsReadsBackEqual)
{
    GlyphComposite root;
    root.SetInt(GlyphTag("PPTY"), 3);
    root.AddChild(CreateLineGlyph(1000, 1000, 3000, 2000, 0, 50, 0xFF0000FF).release());
    auto* group = root.AddChild(new GlyphGroup)->AsComposite();
    TextStyle style;
    style.text = "Hello";
    style.face1 = "DejaVu Sans";
    style.fillKind = 5;
    style.shadowColor = 0x80808080;
    group->AddChild(CreateTextExGlyph(500, 500, 4000, 1000, 300, style, nullptr).release());
    auto stroke = CreatePenStroke(GlyphTag("PNCR"));
    const POINT points[] = { { 0, 0 }, { 500, 200 }, { 900, -100 } };
    const int32_t values[] = { 0, 300, 300 };
    stroke->AppendPoints(points, values, 3);
    group->AddChild(CreatePenPathGlyph(2000, 2000, 1000, 1000, 0, *stroke).release());
    Glyph* ref = group->AddChild(new Glyph);
    ref->SetReference(GlyphTag("PHD "), GlyphTag("PHID"));

    CMemFile file;
    GlyphStreamOptions options;
    options.flags = 1;
    ASSERT_EQ(WriteGlyphDocument(&file, &root, &options), S_OK);
    const std::vector<uint8_t> bytes = Bytes(file);
    GlyphComposite target;
    ASSERT_EQ(ReadBytes(bytes, &target), S_OK);
    ExpectSameTree(&root, &target);
    // Brushes arrive as equal brushes, materials as materials of the same kind.
    Glyph* text = target.GetChild(1)->AsComposite()->GetChild(0);
    const TBrush* fill = BrushTable::Instance().GetBrush(text->GetInt(GlyphTag("bFG ")));
    ASSERT_TRUE(fill);
    EXPECT_EQ(fill->GetType(), TBrush::kTopDownGradation);
    Glyph* pen = target.GetChild(1)->AsComposite()->GetChild(1);
    Material* material = MaterialStocker::Instance().Get(pen->GetInt(tag::MaterialId));
    ASSERT_TRUE(material);
    EXPECT_EQ(material->GetType(), GlyphTag("MPTH"));
}

TEST_F(GlyphStreamTest, MalformedStreamsAreRefused)
{
    const std::vector<uint8_t> good = OneGroupStream();
    ASSERT_FALSE(good.empty());
    auto patched = [&](size_t word, uint32_t value) {
        std::vector<uint8_t> b = good;
        std::memcpy(b.data() + 4 * word, &value, 4);
        return b;
    };
    const struct {
        const char* what;
        std::vector<uint8_t> bytes;
    } cases[] = {
        { "short header", std::vector<uint8_t>(good.begin(), good.begin() + 8) },
        { "wrong header tag", patched(1, GlyphTag("XHED")) },
        { "header size below 12", patched(0, 8) },
        { "object record of 2048", patched(3, 2048) },
        { "object record below 8", patched(3, 4) },
        { "property below 20", patched(6, 16) },
        { "property length past its record", patched(10, 5) },
        { "record longer than the stream", patched(6, 4000) },
        { "no GEND", std::vector<uint8_t>(good.begin(), good.end() - 12) },
    };
    for (const auto& c : cases) {
        GlyphComposite target;
        EXPECT_EQ(ReadBytes(c.bytes, &target), E_ACCESSDENIED) << c.what;
    }
}

// The clipboard is outside input: a stream naming more glyphs than a page
// holds is refused whole by a paste, not read into a drawing window it would
// freeze; a document read without the limit still takes them all.
TEST_F(GlyphStreamTest, APasteOfMoreGlyphsThanAPageHoldsIsRefused)
{
    const struct {
        const char* what;
        int32_t flat;
        int32_t nested;
        HRESULT expected;
    } cases[] = {
        { "as many as a paste takes", kMostPastedGlyphs, 0, S_OK },
        { "one more", kMostPastedGlyphs + 1, 0, E_ACCESSDENIED },
        { "one more, inside a group", 0, kMostPastedGlyphs, E_ACCESSDENIED },
    };
    for (const auto& c : cases) {
        GlyphComposite root;
        GlyphList list;
        for (int32_t i = 0; i < c.flat; ++i)
            list.Add(root.AddChild(new GlyphGroup));
        if (c.nested > 0) {
            GlyphComposite* group = root.AddChild(new GlyphGroup)->AsComposite();
            for (int32_t i = 0; i < c.nested; ++i)
                group->AddChild(new GlyphGroup);
            list.Add(group);
        }
        ASSERT_TRUE(CopyGlyphsToClipboard(nullptr, list)) << c.what;
        GlyphComposite pasted;
        EXPECT_EQ(PasteGlyphsFromClipboard(nullptr, &pasted), c.expected) << c.what;
        if (c.expected == S_OK) {
            EXPECT_EQ(pasted.GetChildCount(), size_t(c.flat)) << c.what;
        }

        CMemFile file;
        ASSERT_EQ(WriteGlyphSelection(&file, list), S_OK);
        GlyphComposite document;
        EXPECT_EQ(ReadBytes(Bytes(file), &document), S_OK) << c.what;
        EXPECT_EQ(document.GetChildCount(), list.GetCount()) << c.what;
    }
}

TEST_F(GlyphStreamTest, DamagedMaterialAndBrushDataIsRefusedOrSkipped)
{
    GlyphComposite root;
    root.AddChild(CreateShapeGlyph(GlyphTag("STRC"), 0, 0, 1000, 1000, 0, 0, 10, 0, 2, 0xFF00FF00).release());
    CMemFile file;
    ASSERT_EQ(WriteGlyphSelection(&file, GlyphList { root.GetChild(0) }), S_OK);
    const std::vector<uint8_t> good = Bytes(file);
    size_t material = 0, brush = 0;
    for (size_t at = 0; at + 8 <= good.size(); ++at) {
        if (!material && std::memcmp(good.data() + at + 4, "PMAT", 4) == 0)
            material = at;
        if (!brush && std::memcmp(good.data() + at + 4, "bSH ", 4) == 0)
            brush = at;
    }
    ASSERT_TRUE(material && brush);
    auto set = [&](size_t at, uint32_t value) {
        std::vector<uint8_t> b = good;
        std::memcpy(b.data() + at, &value, 4);
        return b;
    };
    // Material data length past the record.
    GlyphComposite t1;
    EXPECT_EQ(ReadBytes(set(material + 24, 100000), &t1), E_ACCESSDENIED);
    // A point count the data cannot hold: the material is dropped, the glyph kept.
    GlyphComposite t2;
    EXPECT_EQ(ReadBytes(set(material + 28, 100000), &t2), S_OK);
    ASSERT_EQ(t2.GetChildCount(), 1u);
    EXPECT_FALSE(t2.GetChild(0)->HasProperty(tag::MaterialId));
    // A brush block claiming more than the stream holds.
    GlyphComposite t3;
    EXPECT_EQ(ReadBytes(set(brush + 24 + 4, 0x7FFFFFF0), &t3), E_ACCESSDENIED);
}

TEST_F(GlyphStreamTest, TextsOfOtherSystemsArriveAsUtf8)
{
    GlyphComposite root;
    Glyph* text = root.AddChild(CreateGlyphOfType(GlyphTag("GETX")).release());
    text->SetString(tag::Text, "AB");
    CMemFile file;
    ASSERT_EQ(WriteGlyphSelection(&file, GlyphList { text }), S_OK);
    std::vector<uint8_t> bytes = Bytes(file);
    // Replace the UTF-8 "AB" by the Shift-JIS bytes of the same length for 日本.
    auto at = std::search(bytes.begin(), bytes.end(), "PTXT", "PTXT" + 4);
    ASSERT_NE(at, bytes.end());
    const uint8_t sjis[2] = { 0x93, 0xFA };
    const uint8_t sjis2[2] = { 0x96, 0x7B };
    const size_t value = size_t(at - bytes.begin()) + 16;
    ASSERT_EQ(bytes[value - 4], 3); // "AB" and its terminator
    bytes.insert(bytes.begin() + long(value) + 2, 2, 0);
    std::memcpy(bytes.data() + value, sjis, 2);
    std::memcpy(bytes.data() + value + 2, sjis2, 2);
    bytes[value - 4] = 5;
    bytes[value - 20] = uint8_t(bytes[value - 20] + 2);
    GlyphComposite target;
    ASSERT_EQ(ReadBytes(bytes, &target), S_OK);
    EXPECT_STREQ(target.GetChild(0)->GetString(tag::Text), "\xE6\x97\xA5\xE6\x9C\xAC");
}

size_t LiveMaterials()
{
    size_t live = 0;
    for (size_t id = 1; id < MaterialStocker::Instance().GetSize(); ++id)
        live += MaterialStocker::Instance().Get(int32_t(id)) != nullptr;
    return live;
}

// Only a material glyph owns the materials its ids name and gives them back
// when it goes. A stream that puts a material on another glyph, under an id
// tag the glyph does not own, or twice on one glyph, kept that material (a
// decoded photo, say) alive until the program ended.
TEST_F(GlyphStreamTest, MaterialsNoGlyphWillGiveBackAreNotKept)
{
    GlyphComposite root;
    Glyph* shape =
        root.AddChild(CreateShapeGlyph(GlyphTag("STRC"), 0, 0, 1000, 1000, 0, 0, 10, 0, 2, 0xFF00FF00).release());
    const int32_t id = shape->GetInt(tag::MaterialId);
    ASSERT_GT(id, 0);
    Glyph* plain = root.AddChild(new Glyph);
    plain->SetInt(tag::MaterialIdA, id);
    MaterialStocker::Instance().Get(id)->AddRef();
    CMemFile both;
    ASSERT_EQ(WriteGlyphSelection(&both, GlyphList { shape, plain }), S_OK);
    CMemFile alone;
    ASSERT_EQ(WriteGlyphSelection(&alone, GlyphList { shape }), S_OK);
    const std::vector<uint8_t> shared = Bytes(both), good = Bytes(alone);

    size_t record = 0;
    while (record + 8 <= good.size() && std::memcmp(good.data() + record + 4, "PMAT", 4) != 0)
        ++record;
    ASSERT_LT(record + 8, good.size());
    uint32_t recordSize;
    std::memcpy(&recordSize, good.data() + record, 4);
    std::vector<uint8_t> twice = good;
    twice.insert(twice.begin() + long(record + recordSize), good.begin() + long(record),
                 good.begin() + long(record + recordSize));
    std::vector<uint8_t> unowned = good;
    std::memcpy(unowned.data() + record + 4, "PMTZ", 4);

    const struct {
        const char* what;
        std::vector<uint8_t> bytes;
    } cases[] = {
        { "a material on a glyph that is not a material glyph", shared },
        { "one material record twice on a material glyph", twice },
        { "a material under an id tag a material glyph does not own", unowned },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const size_t before = LiveMaterials();
        {
            GlyphComposite target;
            ASSERT_EQ(ReadBytes(c.bytes, &target), S_OK);
            ASSERT_GE(target.GetChildCount(), 1u);
            EXPECT_EQ(target.GetChild(0)->GetType(), tag::MaterialGlyph);
        }
        EXPECT_EQ(LiveMaterials(), before);
    }
}

TEST_F(GlyphStreamTest, RandomAndTruncatedInputNeverCrashes)
{
    GlyphComposite root;
    root.AddChild(CreateLineGlyph(0, 0, 100, 100, 0, 10, 0xFF).release());
    TextStyle style;
    style.text = "x";
    root.AddChild(CreateTextExGlyph(0, 0, 100, 100, 0, style, nullptr).release());
    CMemFile file;
    ASSERT_EQ(WriteGlyphDocument(&file, &root), S_OK);
    const std::vector<uint8_t> good = Bytes(file);
    std::mt19937 random(20020711);
    for (size_t cut = 0; cut < good.size(); cut += 7) {
        GlyphComposite target;
        ReadBytes(std::vector<uint8_t>(good.begin(), good.begin() + long(cut)), &target);
    }
    for (int round = 0; round < 300; ++round) {
        std::vector<uint8_t> bytes = good;
        for (int k = 0; k < 1 + round % 8; ++k)
            bytes[random() % bytes.size()] = uint8_t(random());
        GlyphComposite target;
        ReadBytes(bytes, &target);
        std::vector<uint8_t> noise(random() % 512);
        for (auto& b : noise)
            b = uint8_t(random());
        if (noise.size() >= 12)
            std::memcpy(noise.data() + 4, "GHED", 4);
        GlyphComposite other;
        ReadBytes(noise, &other);
    }
}

} // namespace
} // namespace lum::editor
