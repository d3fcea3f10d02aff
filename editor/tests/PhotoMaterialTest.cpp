// The photo material: quarter turns, trimming in the editor and in print,
// automatic correction and effects, the bytes embedded for each mode and the
// temporary copies they leave, the link to the photo's own file, and that the
// photo file is only ever read.
#include "MaterialTestSupport.h"
#include "TestGlyphs.h"

#include "editor/GlyphMaterial.h"
#include "editor/PhotoMaterial.h"

#include "env/TempFiles.h"

#include "afxfile.h"
#include "test_oriented_photos.h"

#include <functional>

namespace lum::editor::test {
namespace {

// Records which filters ran, in order; the chain copies a into b.
class RecordingFilters : public MaterialFilterHost {
public:
    // The filter code is kept as its four bytes in memory order, so a test can compare it with
    // readable text such as "AUTO".
    int ApplyFilter(uint32_t code, TImage* source, TImage* destination, int32_t) override
    {
        // The length of 4 has to be given, because the bytes of a uint32_t are not followed by a
        // terminating zero.
        calls.push_back(std::string(reinterpret_cast<const char*>(&code), 4));
        *destination = *source;
        return 1;
    }
    // A whole chain is logged as one entry, its text unsplit, so "SEPI;" keeps its semicolon.
    // Returning b tells the caller which of the two images holds the result.
    TImage* ApplyFilterChain(const char* text, TImage* a, TImage* b, int32_t) override
    {
        calls.push_back(text);
        *b = *a;
        return b;
    }
    std::vector<std::string> calls;
};

// Only the kind differs from a plain CanvasMapper. The trim test can therefore read the same
// pixels from either canvas and compare the editor with print.
class PrintCanvas : public CanvasMapper {
public:
    int32_t GetCanvasKind() const override { return kPrintCanvas; }
};

class PhotoTest : public StockerTest {
protected:
    // A test registers a filter host that lives on its own stack, which is gone by the time this
    // runs. Resetting it here rather than at the end of the test also covers a test that a failed
    // ASSERT left early.
    void TearDown() override
    {
        SetMaterialFilterHost(nullptr);
        StockerTest::TearDown();
    }

    // A photo glyph over a 1000 x 1000 page showing `path`.
    std::unique_ptr<GlyphMaterial> PhotoGlyph(const std::string& path, int32_t w = 1000, int32_t h = 1000)
    {
        auto* material = new PhotoMaterial;
        // EXPECT and not ASSERT: a failing ASSERT returns without a value, which does not compile
        // in a function that returns the glyph.
        EXPECT_TRUE(material->SetSource(path.c_str(), false));
        auto glyph = std::make_unique<GlyphMaterial>();
        SetBox(glyph.get(), 500, 500, w, h);
        // The photo is handed to the stocker as a raw pointer and not deleted here. The glyph is
        // tied to it by the id that Add returns.
        glyph->SetInt(tag::MaterialId, MaterialStocker::Instance().Add(material));
        return glyph;
    }

    // The cast is unchecked, so it holds only for glyphs whose material is a PhotoMaterial, as
    // PhotoGlyph makes them.
    static PhotoMaterial* PhotoOf(GlyphMaterial& glyph) { return static_cast<PhotoMaterial*>(glyph.GetMaterial()); }
};

// The picture is dark (40) on its left and light (220) on its right, so one probed pixel tells
// where a turn put the left side. A quarter turn counter-clockwise takes 200 x 100 to 100 x 200
// with the left half at the bottom, hence the probe at row 190; clockwise it lands on top, hence
// row 10. The exact comparison with 40 relies on PNG being lossless.
TEST_F(PhotoTest, QuarterTurnsRotateTheThumbnailAndExchangeTheSides)
{
    MaterialFiles files;
    std::string path = files.WritePicture("p.png", 200, 100, 40, 220, 24, true);
    struct Case {
        const char* name;
        int32_t orientation;
        int32_t width, height;
        // Where the photo's dark left half ends up in the thumbnail.
        LONG darkX, darkY;
    };
    const Case cases[] = {
        { "upright", 0, 200, 100, 10, 50 },
        { "a quarter turn counter-clockwise", 1, 100, 200, 50, 190 },
        { "half a turn", 2, 200, 100, 190, 50 },
        { "a quarter turn clockwise", 3, 100, 200, 50, 10 },
        { "four quarters are none", 4, 200, 100, 10, 50 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto glyph = PhotoGlyph(path);
        glyph->SetInt(GlyphTag("PPOR"), c.orientation);
        // The turn is set on the glyph but read back from the photo, so Recalc has to come between
        // the two.
        glyph->Recalc(true);
        PhotoMaterial* photo = PhotoOf(*glyph);
        EXPECT_EQ(photo->GetWidth(), c.width);
        EXPECT_EQ(photo->GetHeight(), c.height);
        photo->EnsureThumbnail();
        const TImage* thumbnail = photo->GetThumbnail();
        ASSERT_NE(thumbnail, nullptr);
        // The probe points are chosen for the expected size, so a wrong width ends the test before
        // a pixel is read.
        ASSERT_EQ(thumbnail->GetWidth(), c.width);
        // The thumbnail has three bytes per pixel: column 190 starts at byte 570.
        EXPECT_EQ(thumbnail->GetLine(c.darkY)[c.darkX * 3], 40);
    }
    EXPECT_EQ(PhotoMaterial::RotationCode(1), 8);
    EXPECT_EQ(PhotoMaterial::RotationCode(3), 6);
}

// Two turns add up here: the one stored in the photo file and the glyph's own. The test runs every
// format with every listed orientation, once without a turn of the glyph and once with three
// quarters, which is one to the right.
TEST_F(PhotoTest, APhotoStoredTurnedOrMirroredStandsAsTakenAndIsTurnedOnFromThere)
{
    MaterialFiles files;
    for (lum::test::PhotoFormat format : lum::test::kPhotoFormats)
        for (int orientation : { 1, 2, 5, 6, 8 }) {
            SCOPED_TRACE(std::string(NameOf(format)) + ", orientation " + std::to_string(orientation));
            // Orientation and format both go into the name, so that each combination gets a file
            // of its own within the one folder.
            const std::string name = "oriented" + std::to_string(orientation) + "-"
                + std::to_string(static_cast<int>(format)) + lum::test::ExtensionOf(format);
            const std::string path = files.Path(name.c_str());
            ASSERT_TRUE(lum::test::WriteOrientedPhoto(path, format, orientation, 240, 120));
            for (int32_t turns : { 0, 3 }) {
                auto glyph = PhotoGlyph(path);
                glyph->SetInt(GlyphTag("PPOR"), turns);
                glyph->Recalc(true);
                PhotoMaterial* photo = PhotoOf(*glyph);
                // Each of the two turns exchanges the sides, and both together cancel out. The 240
                // x 120 photo is 120 wide when just one of them applies and 240 wide when neither
                // or both do.
                const bool tall = lum::test::ShownUpright(orientation) != (turns == 3);
                EXPECT_EQ(photo->GetWidth(), tall ? 120 : 240) << "the shape a layout sees";
                photo->EnsureThumbnail();
                ASSERT_NE(photo->GetThumbnail(), nullptr);
                const lum::test::SeenPhoto seen = lum::test::SeePhoto(*photo->GetThumbnail());
                const lum::test::Corners shown = lum::test::ShownCorners(orientation);
                // The order matters for mirrored photos: the stored orientation is applied first
                // and the glyph's turn on top of it. Mirroring and then turning right gives other
                // corners than turning first.
                EXPECT_EQ(seen.corners, turns ? lum::test::TurnedRight(shown) : shown) << seen.Text();
            }
        }
}

TEST_F(PhotoTest, TrimShowsTheLeftHalfInTheEditorAndInPrint)
{
    MaterialFiles files;
    std::string path = files.WritePicture("p.png", 200, 100, 40, 220, 24, true);
    // Trim edges are fractions of the picture's sides in units of 1/65536: 32768 is the middle and
    // 65536 the far edge. They do not depend on the pixel size.
    RECT left { 0, 0, 32768, 65536 };
    for (bool print : { false, true }) {
        SCOPED_TRACE(print ? "print" : "editor");
        auto glyph = PhotoGlyph(path);
        glyph->SetRect(GlyphTag("PMOR"), &left);
        std::unique_ptr<CanvasMapper> canvas = print ? std::make_unique<PrintCanvas>() : std::make_unique<CanvasMapper>();
        ASSERT_TRUE(canvas->Create(1000, 1000, 0.1f, 0.1f));
        canvas->PrepareDirtyRect();
        // Printing holds the photo before it is drawn, and the hold lasts until ClearEditFlag
        // below. The image handle checked after the drawing belongs to that hold.
        if (print)
            glyph->SetEditFlag();
        glyph->Draw(canvas.get());
        // With a trim set, the width comes back in the trim's units, 32768 - 0, and not as the 100
        // pixels that half of the photo measures.
        EXPECT_EQ(PhotoOf(*glyph)->GetWidth(), 32768);
        // At 0.1 pixels per unit the 1000 x 1000 page covers 100 x 100 pixels. The limit of 9000
        // out of 10000 leaves room for softened edges.
        int dark = 0, light = 0;
        for (LONG y = 0; y < 100; ++y)
            for (LONG x = 0; x < 100; ++x) {
                BYTE b = WorkingBlue(*canvas, x, y);
                dark += b < 60;
                // A fourth byte of zero marks a pixel that was drawn. Without that condition,
                // light pixels the photo never touched would count as its untrimmed right half.
                light += b > 200 && canvas->GetWorkingImage()->GetLine(y)[x * 4 + 3] == 0;
            }
        EXPECT_GT(dark, 9000) << "the square left half fills the square box";
        EXPECT_EQ(light, 0);
        if (print) {
            EXPECT_NE(PhotoOf(*glyph)->GetImageHandle(), nullptr);
            glyph->ClearEditFlag();
        }
    }
}

// The picture is decoded at a half, a quarter or in full, at the smallest of these that still
// covers the need on both sides. For 210 x 100 out of 800 x 600 the height would be content with a
// quarter (150 rows), but a quarter is only 200 wide, so the half, 400 x 300, is taken. A trim
// raises the need: 100 pixels for the left half mean 200 for the whole width.
TEST_F(PhotoTest, AJpegHeldForADrawingSizeDecodesOnlyAsLargeAsItNeeds)
{
    MaterialFiles files;
    const std::string jpeg = files.WritePicture("p.jpg", 800, 600);
    const std::string png = files.WritePicture("p.png", 800, 600, 40, 220, 24, true);
    const RECT leftHalf { 0, 0, 32768, 65536 };
    struct Case {
        const char* name;
        const std::string* path;
        int32_t orientation;
        const RECT* trim;
        int32_t drawWidth, drawHeight;
        // The held picture, as it stands after its turns.
        LONG width, height;
    };
    const Case cases[] = {
        { "the whole picture without a drawing size", &jpeg, 0, nullptr, 0, 0, 800, 600 },
        { "a quarter of each side covers 200 x 150", &jpeg, 0, nullptr, 200, 150, 200, 150 },
        { "the wider need decides", &jpeg, 0, nullptr, 210, 100, 400, 300 },
        { "a turned photo measures its sides turned", &jpeg, 1, nullptr, 150, 200, 150, 200 },
        { "half the picture shown needs twice the width", &jpeg, 0, &leftHalf, 100, 150, 200, 150 },
        { "larger than the picture decodes it whole", &jpeg, 0, nullptr, 1600, 1200, 800, 600 },
        { "formats without scaled decoding decode whole", &png, 0, nullptr, 200, 150, 800, 600 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto glyph = PhotoGlyph(*c.path);
        glyph->SetInt(GlyphTag("PPOR"), c.orientation);
        if (c.trim)
            glyph->SetRect(GlyphTag("PMOR"), c.trim);
        glyph->Recalc(true);
        PhotoMaterial* photo = PhotoOf(*glyph);
        // The size has to be set before the picture is asked for, because the decoding below goes
        // by it.
        photo->SetDrawingSize(c.drawWidth, c.drawHeight);
        glyph->SetEditFlag();
        const TImage* held = photo->GetImageHandle();
        ASSERT_NE(held, nullptr);
        // The held picture is reduced but not trimmed: the case that shows the left half still
        // expects the full 200 x 150.
        EXPECT_EQ(held->GetWidth(), c.width);
        EXPECT_EQ(held->GetHeight(), c.height);
        // The dark left half of the picture is where the turns put it.
        const LONG x = c.orientation == 1 ? c.width / 2 : 2, y = c.orientation == 1 ? c.height - 3 : c.height / 2;
        // A limit and not the exact 40, since JPEG and scaled decoding shift the values a little.
        // For the turned case the probe is (75, 197), near the bottom edge, where the left side
        // lies after a counter-clockwise turn.
        EXPECT_LT(held->GetLine(y)[x * 3], 60);
        glyph->ClearEditFlag();
    }
}

// Comparing addresses shows that the photo takes over the very picture it is given, neither
// copying it nor decoding again.
TEST_F(PhotoTest, APictureDecodedElsewhereIsTakenOnlyByAPhotoNotYetHeld)
{
    MaterialFiles files;
    auto glyph = PhotoGlyph(files.WritePicture("p.jpg", 80, 60));
    PhotoMaterial* photo = PhotoOf(*glyph);
    std::unique_ptr<TImage> first = photo->LoadFullImage();
    // The address is noted before the move, which leaves the unique_ptr empty.
    const TImage* decoded = first.get();
    EXPECT_TRUE(photo->BeginFullResolution(std::move(first)));
    EXPECT_EQ(photo->GetImageHandle(), decoded);
    // The refused second picture is not kept by the photo and is freed with the temporary that
    // carries it.
    EXPECT_FALSE(photo->BeginFullResolution(photo->LoadFullImage())) << "already held";
    EXPECT_EQ(photo->GetImageHandle(), decoded);
    glyph->SetEditFlag();
    EXPECT_EQ(photo->GetImageHandle(), decoded) << "holding it for printing keeps the picture";
    // One ClearEditFlag ends the hold, although both BeginFullResolution and SetEditFlag came
    // before it.
    glyph->ClearEditFlag();
    EXPECT_EQ(photo->GetImageHandle(), nullptr);
}

// A photo held for the editor is decoded at the scale the screen shows it and
// whole when its handle is asked for; a print's drawing size alone decides how
// large a printed photo is decoded, and a picture the print decoded beforehand
// is neither decoded again when drawn larger nor taken as a reduced one.
TEST_F(PhotoTest, TheScreensScaleDecidesOnlyWithoutAPrintsDrawingSize)
{
    MaterialFiles files;
    const std::string path = files.WritePicture("p.jpg", 800, 600);
    struct Case {
        const char* name;
        int32_t drawWidth, drawHeight;
        bool madeBeforehand;
        float scale; // pixels per unit of the 1000 x 1000 page
        LONG heldWidth;
        bool handleIsHeld;
        LONG handleWidth;
    };
    // In the first case the page is 100 pixels high on screen, a sixth of the photo's 600 rows. An
    // eighth would give just 75 rows, so a quarter, 200 x 150, is held. The second case has the
    // same screen, but its drawing size asks for half, 400 x 300. The third draws 1000 pixels wide
    // and still keeps the 200 it was given.
    const Case cases[] = {
        { "the screen at a sixth: a quarter, whole for the handle", 0, 0, false, 0.1f, 200, false, 800 },
        { "a drawing size decides over the screen", 400, 300, false, 0.1f, 400, true, 400 },
        { "a picture decoded beforehand stays", 200, 150, true, 1.0f, 200, true, 200 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto glyph = PhotoGlyph(path);
        PhotoMaterial* photo = PhotoOf(*glyph);
        // A drawing size of 0 x 0 stands for none. It comes before LoadFullImage, which decodes
        // for the size set here.
        photo->SetDrawingSize(c.drawWidth, c.drawHeight);
        if (c.madeBeforehand) {
            ASSERT_TRUE(photo->BeginFullResolution(photo->LoadFullImage()));
        }
        glyph->SetEditFlag();
        auto canvas = MakeCanvas(1000, 1000, c.scale);
        glyph->Draw(canvas.get());
        // Read before GetImageHandle, which can decode the picture anew at full size. After that
        // call `held` is used only as an address to compare.
        const TImage* held = photo->GetHeldPicture();
        ASSERT_NE(held, nullptr);
        EXPECT_EQ(held->GetWidth(), c.heldWidth);
        const TImage* handle = photo->GetImageHandle();
        ASSERT_NE(handle, nullptr);
        EXPECT_EQ(handle == held, c.handleIsHeld);
        EXPECT_EQ(handle->GetWidth(), c.handleWidth);
        glyph->ClearEditFlag();
    }
}

// The correction arrives through ApplyFilter and the effects through ApplyFilterChain, and both
// write to one log, so the order of its entries is the order of the work.
TEST_F(PhotoTest, AutomaticCorrectionRunsBeforeTheEffects)
{
    MaterialFiles files;
    std::string path = files.WritePicture("p.jpg", 60, 40);
    RecordingFilters filters;
    SetMaterialFilterHost(&filters);
    auto glyph = PhotoGlyph(path);
    glyph->SetInt(GlyphTag("PPAC"), 1);
    glyph->Recalc(true);
    PhotoOf(*glyph)->EnsureThumbnail();
    EXPECT_EQ(filters.calls, std::vector<std::string>({ "AUTO" }));
    filters.calls.clear();
    glyph->SetString(GlyphTag("PIEF"), "SEPI;");
    // The new thumbnail runs "AUTO" again instead of adding the effect to the corrected one: a
    // change rebuilds it from the photo.
    glyph->Recalc(true);
    PhotoOf(*glyph)->EnsureThumbnail();
    EXPECT_EQ(filters.calls, std::vector<std::string>({ "AUTO", "SEPI;" }));
    filters.calls.clear();
    glyph->SetEditFlag();
    EXPECT_TRUE(filters.calls.empty()) << "the full picture is decoded when drawn or asked for";
    ASSERT_NE(PhotoOf(*glyph)->GetImageHandle(), nullptr);
    EXPECT_EQ(filters.calls, std::vector<std::string>({ "AUTO", "SEPI;" })) << "the full picture too";
    glyph->ClearEditFlag();
}

TEST_F(PhotoTest, EmbeddedCopiesAreTemporaryAndThePhotoFileIsOnlyRead)
{
    MaterialFiles files;
    std::string path = files.WritePicture("big.jpg", 3000, 2000);
    const std::vector<BYTE> before = ReadAll(path);
    auto glyph = PhotoGlyph(path);
    glyph->SetInt(GlyphTag("PPOR"), 1);
    glyph->SetString(GlyphTag("PPFP"), path.c_str());
    glyph->Recalc(true);
    PhotoMaterial* photo = PhotoOf(*glyph);
    // These modes embed a smaller copy made for the purpose. Mode 2 is left out because it opens a
    // file of the photo's full length, as checked after the loop.
    for (int32_t mode : { 0, 1, 3 }) {
        SCOPED_TRACE(mode);
        CFile* file = photo->OpenSource(mode);
        ASSERT_NE(file, nullptr);
        // Held in a string of the test's own, as the path is still needed after CloseSource to see
        // that the file is gone.
        std::string copy = photo->GetExportCopy();
        ASSERT_FALSE(copy.empty());
        EXPECT_EQ(copy.substr(copy.size() - 4), ".jpg");
        EXPECT_EQ(std::string(file->GetFilePath()), copy);
        EXPECT_LT(file->GetLength(), before.size());
        photo->CloseSource();
        EXPECT_FALSE(Exists(copy)) << "CloseSource deletes the copy";
    }
    CFile* whole = photo->OpenSource(2);
    ASSERT_NE(whole, nullptr);
    EXPECT_EQ(whole->GetLength(), before.size());
    photo->CloseSource();
    // Holding and releasing the photo is included, so that the byte comparison at the end covers
    // this path as well as the embedding.
    glyph->SetEditFlag();
    glyph->ClearEditFlag();
    EXPECT_EQ(ReadAll(path), before) << "the photo file is never changed";
}

// Passing true to SetSource hands the file over to the photo. Unlike the user's own photo above,
// it is then embedded at its full length in modes 0, 1 and 3 too, and it is deleted together with
// the material.
TEST_F(PhotoTest, OwnedTemporarySourceIsEmbeddedUnchangedInEveryMode)
{
    std::string temporary;
    ASSERT_TRUE(MakeTempFileName("jpg", temporary));
    {
        TImage image;
        image.Create(800, 600, 24);
        TImageJPEG writer;
        ASSERT_GE(image.SetImage(&writer, temporary.c_str(), 1), 0);
    }
    const std::vector<BYTE> bytes = ReadAll(temporary);
    MaterialRef photo(new PhotoMaterial);
    ASSERT_TRUE(photo->SetSource(temporary.c_str(), true));
    for (int32_t mode : { 0, 1, 2, 3 }) {
        CFile* file = photo->OpenSource(mode);
        ASSERT_NE(file, nullptr);
        EXPECT_EQ(file->GetLength(), bytes.size()) << mode;
        photo->CloseSource();
    }
    // This drops the test's reference, the only one it made, and the temporary file goes with the
    // photo.
    photo.reset();
    EXPECT_FALSE(Exists(temporary));
}

TEST_F(PhotoTest, PrintsFromThePhotoFileOnlyWhileItShowsTheSamePicture)
{
    MaterialFiles files;
    std::string original = files.WritePicture("photo.jpg", 400, 300, 40, 220);
    // The embedded copy: the same picture, reduced.
    std::string copy = files.WritePicture("copy.jpg", 200, 150, 40, 220);
    auto glyph = PhotoGlyph(copy);
    glyph->SetString(GlyphTag("PPFP"), original.c_str());
    glyph->Recalc(true);
    // The comparison looks at the picture and not at the size: 400 x 300 is accepted for an
    // embedded copy of 200 x 150.
    EXPECT_EQ(PhotoOf(*glyph)->GetExportSource(true), original);
    // Edited since: no longer the same picture.
    files.WritePicture("photo.jpg", 400, 300, 220, 40);
    // The file has the same name and size as before, but its dark and light halves have changed
    // places, so the embedded copy is used instead.
    EXPECT_EQ(PhotoOf(*glyph)->GetExportSource(true), copy);
    EXPECT_EQ(PhotoOf(*glyph)->GetExportSource(false), original) << "without comparing, the orientation decides";
}

TEST_F(PhotoTest, MissingPhotoDrawsAndPrintsThePlaceholder)
{
    MaterialFiles files;
    std::string path = files.WritePicture("gone.jpg", 40, 30);
    auto glyph = PhotoGlyph(path);
    // Removed only after the glyph is made, because SetSource is expected to succeed on a file
    // that exists.
    std::remove(path.c_str());
    auto canvas = MakeCanvas(1000, 1000, 0.1f);
    glyph->Draw(canvas.get());
    EXPECT_EQ(PhotoOf(*glyph)->GetWidth(), 16);
    glyph->SetEditFlag();
    ASSERT_NE(PhotoOf(*glyph)->GetImageHandle(), nullptr);
    EXPECT_EQ(PhotoOf(*glyph)->GetImageHandle()->GetWidth(), 16);
    glyph->ClearEditFlag();
    EXPECT_EQ(canvas->GetWorkingImage()->GetLine(50)[50 * 4 + 3], 0) << "drawn, not left out";
}

// A photo takes on its glyph's turn and trim, so with a shared material an edit to one glyph would
// show in the other, even though both start from the same file.
TEST_F(PhotoTest, PhotosAreNeverShared)
{
    MaterialFiles files;
    std::string path = files.WritePicture("p.jpg", 20, 20);
    auto a = PhotoGlyph(path);
    auto b = PhotoGlyph(path);
    EXPECT_NE(a->GetInt(tag::MaterialId), b->GetInt(tag::MaterialId));
}

} // namespace
} // namespace lum::editor::test
