// Material glyphs drawing their pictures, file parts and stamps onto a canvas,
// their references, hit tests and edit flag; matrix cells with backgrounds
// and edge lines.
#include "MaterialTestSupport.h"
#include "TestGlyphs.h"

#include "editor/GlyphMaterial.h"
#include "editor/GlyphMatrix.h"
#include "editor/PictureMaterial.h"

namespace lum::editor::test {
namespace {

// A glyph over the whole 1000 x 1000 canvas showing material `id`.
std::unique_ptr<GlyphMaterial> GlyphOf(int32_t id, int32_t x = 500, int32_t y = 500, int32_t w = 1000,
    int32_t h = 1000, int32_t angle = 0)
{
    auto glyph = std::make_unique<GlyphMaterial>();
    // The point is the centre of the box, not its corner: 500, 500 with 1000 x 1000 covers 0 to
    // 1000 both ways.
    SetBox(glyph.get(), x, y, w, h);
    glyph->SetInt(tag::PA, angle);
    // With the id the glyph takes over the reference that the stocker's Add handed out, and gives
    // it back when it is destroyed. Tests that build a glyph this way therefore do not release the
    // id themselves.
    glyph->SetInt(tag::MaterialId, id);
    return glyph;
}

// A 32-bit PNG stamp of grey 40, painted up to column `clearFrom` and fully
// transparent from there (its alpha byte 0 where painted, 255 where clear).
std::string WriteGreyStamp(MaterialFiles& files, const char* name, LONG width, LONG height, LONG clearFrom)
{
    TImage stamp;
    stamp.Create(width, height, 32);
    for (LONG y = 0; y < height; ++y)
        for (LONG x = 0; x < width; ++x) {
            BYTE* p = stamp.GetLine(y) + x * 4;
            // The three colour channels are equal, so a check on the blue byte alone settles the
            // colour.
            p[0] = p[1] = p[2] = 40;
            p[3] = x < clearFrom ? 0 : 255;
        }
    std::string path = files.Path(name);
    TImagePNG png;
    // The ASSERT macros return without a value and cannot be used in a function that returns a
    // string. Callers check HasFailure() instead before they rely on the file.
    EXPECT_GE(stamp.SetImage(&png, path.c_str(), 1), 0) << path;
    return path;
}

// Stocks a file as a material and returns its id together with one reference. Adding the same path
// and kind again gives the same id with one more reference, so two glyphs made from one file share
// a material.
int32_t AddSource(const std::string& path, int32_t kind)
{
    Material* material = CreateMaterial(kind);
    // The false says that the file does not belong to the material, which must not delete it when
    // it goes.
    EXPECT_TRUE(material->SetSource(path.c_str(), false));
    return MaterialStocker::Instance().Add(material);
}

TEST_F(StockerTest, PictureFillsItsBoxAndFilePartShowsOnlyItsRectangle)
{
    MaterialFiles files;
    std::string path = files.WritePicture("halves.png", 200, 100, 40, 220, 24, true);
    auto canvas = MakeCanvas(1000, 1000, 0.1f);
    // At 0.1 pixels per unit the canvas is 100 x 100 pixels, and this box covers columns 10 to 90
    // and rows 30 to 70. Columns 20 and 80 thus fall in the left and right halves of the picture,
    // and row 20 lies above the box.
    auto picture = GlyphOf(AddSource(path, PictureMaterial::kKind), 500, 500, 800, 400);
    picture->Draw(canvas.get());
    EXPECT_EQ(WorkingBlue(*canvas, 20, 50), 40);
    EXPECT_EQ(WorkingBlue(*canvas, 80, 50), 220);
    EXPECT_EQ(canvas->GetWorkingImage()->GetLine(50)[20 * 4 + 3], 0) << "shown";
    EXPECT_EQ(canvas->GetWorkingImage()->GetLine(20)[50 * 4 + 3], 255) << "outside the box untouched";

    // Turned half a turn, the halves change sides.
    auto turnedCanvas = MakeCanvas(1000, 1000, 0.1f);
    auto turned = GlyphOf(AddSource(path, PictureMaterial::kKind), 500, 500, 800, 400, 1800);
    turned->Draw(turnedCanvas.get());
    EXPECT_EQ(WorkingBlue(*turnedCanvas, 20, 50), 220);
    EXPECT_EQ(WorkingBlue(*turnedCanvas, 80, 50), 40);

    auto partCanvas = MakeCanvas(1000, 1000, 0.1f);
    auto* part = new FilePartMaterial;
    // The rectangle is the right half of the 200 pixel wide picture. Stretched over the whole
    // canvas it has to show 220 at both ends, where the whole picture would show 40 on the left.
    ASSERT_TRUE(part->SetSourceWithRect(path.c_str(), RECT { 100, 0, 200, 100 }, false));
    // No file part of this path is stocked yet, so Add keeps this very object, and partGlyph holds
    // it. That is what makes the raw pointer usable further down.
    auto partGlyph = GlyphOf(MaterialStocker::Instance().Add(part));
    partGlyph->Draw(partCanvas.get());
    EXPECT_EQ(WorkingBlue(*partCanvas, 10, 50), 220);
    EXPECT_EQ(WorkingBlue(*partCanvas, 90, 50), 220);
    // The width is that of the rectangle, 200 - 100, not that of the file.
    EXPECT_EQ(part->GetWidth(), 100);
    // "PMOR" moves the part to the left half.
    RECT left { 0, 0, 100, 100 };
    partGlyph->SetRect(GlyphTag("PMOR"), &left);
    // The second drawing goes onto the same canvas, so its dirty rectangle is prepared once more
    // before the glyph is drawn over the old pixels.
    partCanvas->PrepareDirtyRect();
    partGlyph->Draw(partCanvas.get());
    EXPECT_EQ(WorkingBlue(*partCanvas, 90, 50), 40);
}

TEST_F(StockerTest, FilePartRefusesAnEmptyRectangle)
{
    MaterialFiles files;
    std::string path = files.WritePicture("p.jpg", 20, 20);
    MaterialRef part(new FilePartMaterial);
    // Left and right are both 5, so the rectangle is 10 high but has no width. A refused call must
    // leave the material without a source, which the empty path shows.
    EXPECT_FALSE(static_cast<FilePartMaterial*>(part.get())->SetSourceWithRect(path.c_str(), RECT { 5, 0, 5, 10 },
        false));
    EXPECT_TRUE(part->GetPath().empty());
}

TEST_F(StockerTest, StampBlendsByItsTransparencyAndKeepsItsSize)
{
    MaterialFiles files;
    // Left half painted (40), right half fully transparent.
    const std::string path = WriteGreyStamp(files, "stamp.png", 600, 100, 300);
    ASSERT_FALSE(HasFailure());
    auto canvas = MakeCanvas(1000, 1000, 0.1f);
    // The box covers columns 20 to 80 of the canvas, with the stamp's edge between paint and clear
    // at column 50. Column 30 is therefore painted and column 70 clear.
    auto glyph = GlyphOf(AddSource(path, StampMaterial::kKind), 500, 500, 600, 100);
    glyph->Draw(canvas.get());
    EXPECT_EQ(WorkingBlue(*canvas, 30, 50), 40);
    EXPECT_EQ(canvas->GetWorkingImage()->GetLine(50)[70 * 4 + 3], 255) << "transparent half leaves the canvas";
    auto* material = static_cast<MaterialImage*>(glyph->GetMaterial());
    // The stamp is 600 wide, so its thumbnail has to be reduced; it keeps 32 bits because the
    // transparency byte is needed for blending.
    EXPECT_EQ(material->GetThumbnail()->GetWidth(), 384) << "thumbnail at most 384";
    EXPECT_EQ(material->GetThumbnail()->GetBitCount(), 32);
    // 900 tenths of a degree, a quarter turn, becomes 1024, a quarter of 4096.
    EXPECT_EQ(StampTurn(900), 1024);

    // A stamp file without transparency shows the white placeholder.
    std::string flat = files.WritePicture("flat.jpg", 20, 20);
    MaterialRef placeholder(CreateMaterial(StampMaterial::kKind));
    // Setting the source succeeds although a JPEG carries no transparency. That is found out only
    // when the thumbnail is made.
    ASSERT_TRUE(placeholder->SetSource(flat.c_str(), false));
    auto* image = static_cast<MaterialImage*>(placeholder.get());
    image->EnsureThumbnail();
    ASSERT_NE(image->GetThumbnail(), nullptr);
    // The file is 20 pixels wide, so a width of 16 can only come from the placeholder.
    EXPECT_EQ(image->GetThumbnail()->GetWidth(), 16);
    EXPECT_EQ(image->GetThumbnail()->GetBits()[0], 0xFF);
}

// A stamp or picture shown on the page whose file was then removed or cut
// short drew in full resolution (saving the decorated photo, printing) as the
// placeholder, a black square or nothing: the saved photo lacked what the page
// showed, and the save said it was saved. It is drawn from the picture it was
// shown with.
TEST_F(StockerTest, AStampOrPictureWhoseFileWentKeepsDrawingWhatItShowed)
{
    MaterialFiles files;
    // The clear part starts at column 200, the full width, so the whole stamp is painted and every
    // sampled point must be 40.
    const std::string stampPath = WriteGreyStamp(files, "shown.png", 200, 100, 200);
    ASSERT_FALSE(HasFailure());
    const std::string picturePath = files.WritePicture("shown24.png", 200, 100, 40, 40, 24, true);
    const struct {
        int32_t kind;
        std::string path;
    } kKinds[] = { { StampMaterial::kKind, stampPath }, { PictureMaterial::kKind, picturePath } };
    for (const auto& kind : kKinds) {
        // The bytes are read before the file is touched, since the second case writes the first
        // half of them back.
        const std::vector<BYTE> whole = ReadAll(kind.path);
        auto glyph = GlyphOf(AddSource(kind.path, kind.kind), 500, 500, 600, 300);
        auto shown = MakeCanvas(1000, 1000, 0.1f);
        // This drawing loads the picture that later drawings must fall back on, so the file has to
        // be intact here. The check below stops the test if it was not shown.
        glyph->Draw(shown.get());
        ASSERT_EQ(WorkingBlue(*shown, 50, 50), 40) << kind.path;
        const struct {
            const char* what;
            std::vector<BYTE> bytes;
            bool removed;
        } kGone[] = { { "removed", {}, true },
                      { "cut short",
                        std::vector<BYTE>(whole.begin(), whole.begin() + std::ptrdiff_t(whole.size() / 2)), false } };
        for (const auto& gone : kGone) {
            // Both cases start by deleting the file; the second then writes a shorter one at the
            // same path. The glyph is kept across both, so its material still has what it showed
            // first.
            std::remove(kind.path.c_str());
            if (!gone.removed)
                std::ofstream(kind.path, std::ios::binary)
                    .write(reinterpret_cast<const char*>(gone.bytes.data()), std::streamsize(gone.bytes.size()));
            // The flag is set only once the file is gone or cut, so full resolution cannot be
            // decoded from it. Clearing it after the drawing lets the next case enter the mode
            // anew.
            glyph->SetEditFlag();
            auto saved = MakeCanvas(1000, 1000, 0.1f);
            glyph->Draw(saved.get());
            glyph->ClearEditFlag();
            EXPECT_EQ(WorkingBlue(*saved, 50, 50), 40) << kind.path << " " << gone.what;
            // A second point away from the centre catches a picture that was drawn only in part.
            EXPECT_EQ(WorkingBlue(*saved, 30, 50), 40) << kind.path << " " << gone.what;
        }
    }
}

TEST_F(StockerTest, MaterialGlyphHoldsAndGivesBackItsReferences)
{
    MaterialFiles files;
    std::string path = files.WritePicture("p.jpg", 20, 20);
    int32_t id = AddSource(path, PictureMaterial::kKind);
    // Get lends the pointer without adding a reference, as the counts below show. It must not be
    // used once the last glyph is gone.
    Material* material = MaterialStocker::Instance().Get(id);
    {
        auto glyph = GlyphOf(id);
        std::unique_ptr<Glyph> clone = glyph->Clone();
        // One reference is the glyph's, taken over from Add, and one was added by cloning.
        EXPECT_EQ(material->GetRefCount(), 2);
        int32_t kind = 0, subKind = 0;
        clone->GetTypeInfo(&kind, &subKind);
        EXPECT_EQ(kind, tag::MaterialGlyph);
        EXPECT_EQ(subKind, PictureMaterial::kKind);
        clone.reset();
        EXPECT_EQ(material->GetRefCount(), 1);
        // "PMCU" is used when "PMAT" is 0 and owns nothing.
        auto current = GlyphOf(0);
        current->SetInt(tag::CurrentMaterialId, id);
        EXPECT_EQ(current->GetMaterial(), material);
        current.reset();
        // Still the first glyph's reference alone: destroying a glyph that only points at the
        // current material must not take one away.
        EXPECT_EQ(material->GetRefCount(), 1);
        // The edit flag holds the full-resolution picture.
        glyph->SetEditFlag();
        EXPECT_NE(material->GetImageHandle(), nullptr);
        glyph->ClearEditFlag();
        EXPECT_EQ(material->GetImageHandle(), nullptr);
    }
    EXPECT_EQ(MaterialStocker::Instance().Get(id), nullptr) << "the last glyph gave back the last reference";
    // A glyph naming nothing draws nothing, answers sub-kind 0 and is never hit.
    auto orphan = GlyphOf(99);
    // Starts at -1 so that the 0 expected below is an answer from the call and not a value left
    // standing. The kind is not asked for, and a null pointer is allowed there.
    int32_t subKind = -1;
    orphan->GetTypeInfo(nullptr, &subKind);
    EXPECT_EQ(subKind, 0);
    POINT centre { 500, 500 };
    EXPECT_EQ(orphan->HitTest(&centre), nullptr);
}

TEST_F(StockerTest, HiddenMaterialGlyphIsNotDrawnButStillHit)
{
    MaterialFiles files;
    std::string path = files.WritePicture("p.jpg", 20, 20, 40, 40);
    auto glyph = GlyphOf(AddSource(path, PictureMaterial::kKind));
    // Hiding affects drawing alone. Hit tests go by the box, so a hidden glyph can still be
    // picked.
    glyph->SetInt(tag::Hidden, 1);
    auto canvas = MakeCanvas(1000, 1000, 0.1f);
    glyph->Draw(canvas.get());
    EXPECT_EQ(canvas->GetWorkingImage()->GetLine(50)[50 * 4 + 3], 255);
    POINT centre { 500, 500 };
    EXPECT_EQ(glyph->HitTest(&centre), glyph.get());
    // Hit tests work in page units, not canvas pixels. This area lies inside the 0 to 1000 box,
    // while the one further down lies wholly beyond it.
    RECT area { 400, 400, 600, 600 };
    EXPECT_EQ(glyph->HitTestRect(&area), glyph.get());
    RECT away { 2000, 2000, 2100, 2100 };
    EXPECT_EQ(glyph->HitTestRect(&away), nullptr);
}

TEST(GlyphMatrixTest, GridSizesAndCellsOutOfRange)
{
    GlyphMatrix matrix;
    matrix.SetSize(3, 7);
    EXPECT_EQ(matrix.GetRowCount(), 3);
    EXPECT_EQ(matrix.GetColumnCount(), 7);
    // A valid place without a glyph answers null, and so does SetCell when there was nothing to
    // replace.
    EXPECT_EQ(matrix.GetCell(2, 6), nullptr);
    Glyph* cell = MakeLeaf("A");
    // Rows run from 0 to 2, so row 3 is refused. The matrix does not take the glyph, which is why
    // it can be placed again below.
    EXPECT_EQ(matrix.SetCell(3, 0, cell), nullptr);
    EXPECT_EQ(matrix.GetChildCount(), 0u);
    EXPECT_EQ(matrix.SetCell(1, 2, cell), nullptr);
    EXPECT_EQ(matrix.GetCell(1, 2), cell);
    EXPECT_EQ(matrix.GetChildCount(), 1u);
    Glyph* second = MakeLeaf("B");
    EXPECT_EQ(matrix.SetCell(1, 2, second), cell) << "the previous glyph stays a child";
    EXPECT_EQ(matrix.GetChildCount(), 2u);
    // The new grid no longer contains row 1, column 2, and the child count falls to 0, yet the
    // parent pointers remain.
    matrix.SetSize(1, 1);
    EXPECT_EQ(matrix.GetChildCount(), 0u);
    EXPECT_EQ(cell->GetParent(), &matrix) << "unlinked cells stay alive";
    EXPECT_EQ(matrix.Clone()->GetType(), tag::Matrix);
}

TEST(GlyphMatrixTest, CellBackgroundsAndEdgeLinesScaleWithTheCanvas)
{
    struct Case {
        const char* name;
        float scale;
        int32_t width;
        // The line's thickness is its width times the scale but at least one pixel: 20 * 0.5 gives
        // 10 rows, while 1 * 0.05 would vanish and is drawn as 1.
        int expectRows;
    };
    const Case cases[] = { { "20 units at half scale", 0.5f, 20, 10 }, { "1 unit at 1/20", 0.05f, 1, 1 } };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GlyphMatrix matrix;
        matrix.SetSize(1, 1);
        Glyph* cell = SetBox(new Glyph, 500, 500, 800, 800);
        // These colours keep red in the low byte, so 0x0000FF is a red background and 0xFF0000 a
        // blue line. In the image the order is reversed: byte 0 is blue and byte 2 red.
        cell->SetInt(tag::CellBackground, 0x0000FF);
        cell->SetInt(tag::CellLineColor, 0xFF0000);
        cell->SetInt(tag::CellLineTop, c.width);
        matrix.SetCell(0, 0, cell);
        auto canvas = MakeCanvas(1000, 1000, c.scale);
        matrix.Draw(canvas.get());
        TImage* image = canvas->GetWorkingImage();
        const LONG x = image->GetWidth() / 2;
        // The cell is centred on 500 and 800 high, so its top edge is at 100 page units: row 50 at
        // half scale, row 5 at 1/20.
        const LONG top = LONG(100 * c.scale + 0.5f);
        // Count the blue rows (the line) through the top edge, then the red fill below.
        int lineRows = 0;
        // Twenty rows on each side hold the thicker line however it sits on the edge. At the small
        // scale 5 - 20 would be negative, so the start is held at 0.
        for (LONG y = std::max<LONG>(0, top - 20); y < top + 20; ++y)
            lineRows += image->GetLine(y)[x * 4] == 0xFF && image->GetLine(y)[x * 4 + 2] == 0;
        EXPECT_EQ(lineRows, c.expectRows);
        EXPECT_EQ(image->GetLine(image->GetHeight() / 2)[x * 4 + 2], 0xFF) << "background filled";
    }
}

} // namespace
} // namespace lum::editor::test
