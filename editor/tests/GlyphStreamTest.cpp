// The glyph stream: exact bytes, shared materials and brushes, damaged input.
#include "editor/BrushTable.h"
#include "editor/GlyphFactory.h"
#include "editor/GlyphMaterial.h"
#include "editor/GlyphStream.h"
#include "editor/MaterialStocker.h"
#include "editor/PenStroke.h"

#include "afxfile.h"
#include "duzo_brush.h"

#include "MaterialTestSupport.h"
#include "TestGlyphs.h"

#include <gtest/gtest.h>

#include <cstdio>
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
