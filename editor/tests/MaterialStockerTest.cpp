// The material base, the factory, the stocker's ids and sharing, the blob
// store, the bytes each source offers for embedding, and the reduction rules
// of the image kinds.
#include "MaterialTestSupport.h"

#include "editor/PictureMaterial.h"

#include "env/TempFiles.h"

#include "afxfile.h"

namespace lum::editor::test {
namespace {

// The caller receives the material's first reference and must hand it on, either to the stocker or
// to a MaterialRef. The null check covers an unknown kind, for which CreateMaterial gives null.
Material* Picture(const std::string& path, int32_t kind = PictureMaterial::kKind)
{
    Material* material = CreateMaterial(kind);
    EXPECT_TRUE(material && material->SetSource(path.c_str(), false));
    return material;
}

// Returns the bytes a material offers for embedding. No file and an empty file both give an empty
// vector; the name is filled in only when a file was opened.
std::vector<BYTE> ReadOpenSource(Material* material, int32_t mode, std::string* name = nullptr)
{
    CFile* file = material->OpenSource(mode);
    std::vector<BYTE> bytes;
    if (!file)
        return bytes;
    bytes.resize(static_cast<size_t>(file->GetLength()));
    // The position is reset because the length says nothing about where the file pointer stands,
    // and the read must cover the whole file.
    file->SeekToBegin();
    if (!bytes.empty())
        file->Read(bytes.data(), static_cast<UINT>(bytes.size()));
    if (name)
        *name = static_cast<const char*>(file->GetFilePath());
    return bytes;
}

TEST_F(StockerTest, IdsStartAtOneAndOnlyPicturesFilePartsAndStampsShare)
{
    MaterialFiles files;
    std::string jpeg = files.WritePicture("a.jpg", 8, 8);
    MaterialStocker& stocker = MaterialStocker::Instance();
    EXPECT_EQ(stocker.Get(0), nullptr);
    int32_t first = stocker.Add(Picture(jpeg));
    EXPECT_EQ(first, 1);
    // Add keeps the material already stocked and counts one more reference for it, so the id is
    // the same and the count becomes 2.
    EXPECT_EQ(stocker.Add(Picture(jpeg)), first) << "two pictures of one path share";
    EXPECT_EQ(stocker.Get(first)->GetRefCount(), 2);
    // The kind belongs to what is compared, not the path alone: one file gives three ids here, as
    // a picture, a file part and a stamp.
    int32_t part = stocker.Add(Picture(jpeg, FilePartMaterial::kKind));
    EXPECT_NE(part, first) << "a file part is another kind";
    EXPECT_EQ(stocker.Add(Picture(jpeg, FilePartMaterial::kKind)), part);
    int32_t stamp = stocker.Add(Picture(jpeg, StampMaterial::kKind));
    EXPECT_EQ(stocker.Add(Picture(jpeg, StampMaterial::kKind)), stamp);
    EXPECT_EQ(CreateMaterial(0), nullptr) << "an unknown tag";
    // Each second add holds a reference of its own, as a second glyph would.
    for (int32_t id : { first, part, stamp })
        stocker.ReleaseId(id);
}

TEST_F(StockerTest, ReleasedIdsAreNotReusedUntilTheStockerIsReleased)
{
    MaterialFiles files;
    std::string jpeg = files.WritePicture("a.jpg", 8, 8);
    MaterialStocker& stocker = MaterialStocker::Instance();
    int32_t id = stocker.Add(Picture(jpeg));
    EXPECT_EQ(stocker.Add(Picture(jpeg)), id);
    // ReleaseId answers with the id as long as it names a stocked material, even when this was its
    // last reference. An id that is gone or negative gives 0.
    EXPECT_EQ(stocker.ReleaseId(id), id);
    EXPECT_NE(stocker.Get(id), nullptr) << "one reference left";
    EXPECT_EQ(stocker.ReleaseId(id), id);
    EXPECT_EQ(stocker.Get(id), nullptr);
    EXPECT_EQ(stocker.ReleaseId(id), 0);
    EXPECT_EQ(stocker.ReleaseId(-3), 0);
    // The path is the same, but its old material is gone, so a new one is stocked under the next
    // number: 2 after 1. An old id therefore cannot come to mean another material.
    EXPECT_EQ(stocker.Add(Picture(jpeg)), id + 1);
    // Numbering starts over only with a new stocker. The reference held above is stale from here
    // on, so the next line asks for the instance again.
    MaterialStocker::Release();
    EXPECT_EQ(MaterialStocker::Instance().Add(Picture(jpeg)), 1);
}

TEST_F(StockerTest, SourceSettersRefuseMissingFilesAndZeroIds)
{
    MaterialFiles files;
    MaterialRef material(CreateMaterial(PictureMaterial::kKind));
    EXPECT_FALSE(material->SetSource((files.Folder() + "/missing.jpg").c_str(), false));
    EXPECT_FALSE(material->SetBlobId(0));
    EXPECT_FALSE(material->SetFileRange((files.Folder() + "/missing.jpg").c_str(), 0, 10));
    // None of the three refused calls may leave part of a source behind.
    EXPECT_TRUE(material->GetPath().empty());
    // The "path,offset,length" form names a byte range of the real file.
    std::string container = files.WriteBytes("c.bin", std::vector<BYTE>(100, 7));
    // Offset 10 and length 20 are split off the end of the string, and the path that remains is
    // the container's own.
    std::string ranged = container + ",10,20";
    ASSERT_TRUE(material->SetSource(ranged.c_str(), false));
    EXPECT_EQ(material->GetPath(), container);
    EXPECT_EQ(material->GetOffset(), 10);
    EXPECT_EQ(material->GetLength(), 20);
}

TEST_F(StockerTest, OpenSourceYieldsTheEmbeddedBytesOfEachSourceKind)
{
    MaterialFiles files;
    // A JPEG inside a container, 37 bytes in.
    std::string jpeg = files.WritePicture("inner.jpg", 16, 16);
    std::vector<BYTE> inner = ReadAll(jpeg);
    // The filler is 0xAB before the JPEG and 0xCD after it, so an offset or length that is wrong
    // by a byte changes the result: the range is bytes 37 to 37 + size, with 50 more behind it.
    std::vector<BYTE> container(37 + inner.size() + 50, 0xCD);
    std::fill_n(container.begin(), 37, BYTE(0xAB));
    std::copy(inner.begin(), inner.end(), container.begin() + 37);
    std::string containerPath = files.WriteBytes("photos.pack", container);

    MaterialRef range(CreateMaterial(PictureMaterial::kKind));
    ASSERT_TRUE(range->SetFileRange(containerPath.c_str(), 37, static_cast<int32_t>(inner.size())));
    std::string name;
    EXPECT_EQ(ReadOpenSource(range.get(), 0, &name), inner);
    // The range has no file of its own, so it gets a made-up name with the picture's extension. A
    // whole file, further down, gives its real path.
    EXPECT_EQ(name.substr(name.size() - 4), ".jpg");
    EXPECT_FALSE(Exists(name)) << "the name is only a name";

    MaterialRef blob(CreateMaterial(PictureMaterial::kKind));
    ASSERT_TRUE(blob->SetBlobId(0x1234));
    // For a blob only a reference is embedded, not the picture: the letters IMID, a 4, and the id.
    // Both numbers are 32 bits with the low byte first, so 0x1234 is stored as 34 12 00 00.
    const std::vector<BYTE> expected { 'I', 'M', 'I', 'D', 4, 0, 0, 0, 0x34, 0x12, 0, 0 };
    EXPECT_EQ(ReadOpenSource(blob.get(), 0), expected);

    MaterialRef whole(Picture(jpeg));
    EXPECT_EQ(ReadOpenSource(whole.get(), 0, &name), inner);
    EXPECT_EQ(name, jpeg);

    // A range cut short by the file's end yields what is there.
    MaterialRef cut(CreateMaterial(PictureMaterial::kKind));
    // The range starts 10 bytes before the end and asks for 1000, so 10 are left to read.
    ASSERT_TRUE(cut->SetFileRange(containerPath.c_str(), static_cast<int32_t>(container.size()) - 10, 1000));
    EXPECT_EQ(ReadOpenSource(cut.get(), 0).size(), 10u);

    MaterialRef empty(CreateMaterial(PictureMaterial::kKind));
    EXPECT_EQ(ReadOpenSource(empty.get(), 0).size(), 0u) << "nothing to embed";
}

TEST_F(StockerTest, PictureExportModeThreeIsAReducedJpeg)
{
    MaterialFiles files;
    std::string big = files.WritePicture("big.png", 1800, 600, 40, 220, 24, true);
    MaterialRef picture(Picture(big));
    std::string name;
    // Mode 3 turns the PNG into a JPEG and limits the longer side to 1500: 1800 x 600 shrinks by
    // 5/6 to 1500 x 500 and keeps its proportions.
    std::vector<BYTE> bytes = ReadOpenSource(picture.get(), 3, &name);
    ASSERT_FALSE(bytes.empty());
    EXPECT_EQ(name.substr(name.size() - 4), ".jpg");
    TImage decoded;
    // The image is opened straight from the vector's memory. The vector is declared first and so
    // outlives it.
    ASSERT_GE(decoded.Open(bytes.data(), DUZO_OPEN_MEMORY, static_cast<LONGLONG>(bytes.size())), 0);
    LONG w = 0, h = 0;
    ASSERT_GE(decoded.GetDimension(w, h), 0);
    EXPECT_EQ(w, 1500);
    EXPECT_EQ(h, 500);
}

TEST_F(StockerTest, OwnedTemporarySourceGoesWithTheMaterialOnlyInsideTheTemporaryFolder)
{
    MaterialFiles files;
    std::string temporary;
    ASSERT_TRUE(MakeTempFileName("jpg", temporary));
    std::string outside = files.WriteBytes("outside.jpg", { 1, 2, 3 });
    Material* owned = CreateMaterial(PictureMaterial::kKind);
    // The true gives the file to the material, to be deleted with it. Both materials ask for this,
    // but it is honoured only for a file in the temporary folder, so a user's own file survives
    // the mistake.
    ASSERT_TRUE(owned->SetSource(temporary.c_str(), true));
    Material* foreign = CreateMaterial(PictureMaterial::kKind);
    ASSERT_TRUE(foreign->SetSource(outside.c_str(), true));
    // Raw pointers are used so that the last reference goes at this point, before the files are
    // looked for.
    owned->Release();
    foreign->Release();
    EXPECT_FALSE(Exists(temporary));
    EXPECT_TRUE(Exists(outside));
}

TEST_F(StockerTest, LargePicturesAreReducedOnSmallMachinesExceptStamps)
{
    MaterialFiles files;
    struct Case {
        const char* name;
        LONG width, height;
        uint64_t memory;
        int32_t kind;
        LONG expectWidth, expectHeight;
    };
    // The ull suffix matters: 4096 shifted by 20 is 2 to the power of 32, too large for a 32-bit
    // int.
    const uint64_t small = 96ull << 20, large = 4096ull << 20;
    std::string wide = files.WritePicture("wide.png", 9000, 100, 40, 220, 24, true);
    std::string photo = files.WritePicture("photo.jpg", 2400, 1800);
    std::string stamp = files.WritePicture("stamp.png", 2400, 1800, 40, 220, 32);
    // On the small machine the reduction goes by powers of two: 2400 x 1800 is halved to 1200 x
    // 900, and 9000 x 100 is cut to an eighth, 1125 x 12, the half row being dropped. Stamps keep
    // their size whatever the memory.
    const Case cases[] = {
        { "2400x1800 on 96 MiB", 2400, 1800, small, PictureMaterial::kKind, 1200, 900 },
        { "9000x100 on 96 MiB", 9000, 100, small, PictureMaterial::kKind, 1125, 12 },
        { "2400x1800 with more memory", 2400, 1800, large, PictureMaterial::kKind, 2400, 1800 },
        { "a stamp is never reduced", 2400, 1800, small, StampMaterial::kKind, 2400, 1800 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Set before the material enters full resolution, because the memory size decides how far
        // the picture is reduced.
        SetMaterialPhysicalMemoryForTest(c.memory);
        const std::string& path = c.kind == StampMaterial::kKind ? stamp : (c.width == 9000 ? wide : photo);
        MaterialRef material(Picture(path, c.kind));
        auto* image = static_cast<MaterialImage*>(material.get());
        ASSERT_TRUE(image->BeginFullResolution());
        const TImage* full = image->GetImageHandle();
        ASSERT_NE(full, nullptr);
        EXPECT_EQ(full->GetWidth(), c.expectWidth);
        EXPECT_EQ(full->GetHeight(), c.expectHeight);
        EXPECT_EQ(image->GetWidth(), c.width) << "the size stays the source's";
        // A second begin is refused and not counted, so the single end below leaves the mode and
        // lets go of the picture.
        EXPECT_FALSE(image->BeginFullResolution()) << "already in full-resolution mode";
        EXPECT_TRUE(image->EndFullResolution());
        EXPECT_EQ(image->GetImageHandle(), nullptr);
    }
}

// In full-resolution mode a picture is decoded at the scale its drawing needs:
// a JPEG shown at a quarter of its size is decoded at a quarter, a larger
// drawing decodes it again larger (never smaller), a format without a reduced
// decode is held whole, and the handle always gives the whole picture.
TEST_F(StockerTest, FullResolutionDecodesAtTheScaleTheDrawingNeeds)
{
    MaterialFiles files;
    const std::string jpeg = files.WritePicture("photo.jpg", 2400, 1800);
    const std::string png = files.WritePicture("photo.png", 2400, 1800, 40, 220, 24, true);
    struct Case {
        const char* name;
        // A reference into the two strings above, which outlive the table.
        const std::string& path;
        uint64_t memory;
        float firstScale, secondScale; // pixels per page unit of a 24000 x 18000 page
        LONG firstWidth, secondWidth, handleWidth;
    };
    const uint64_t small = 96ull << 20, large = 4096ull << 20;
    // The pixels needed are 24000 times the scale, and the decode takes the next size up among
    // whole, half, quarter and eighth. 0.025 needs 600, exactly a quarter; 0.026 needs 624, so a
    // quarter is too small and 1200 is decoded. 0.02 needs only 480, but the 1200 already held is
    // kept.
    const Case cases[] = {
        { "JPEG at a quarter, then whole", jpeg, large, 0.025f, 0.1f, 600, 2400, 2400 },
        { "JPEG at a half, then smaller", jpeg, large, 0.05f, 0.02f, 1200, 1200, 2400 },
        { "JPEG needing a little more than a quarter", jpeg, large, 0.026f, 0.026f, 1200, 1200, 2400 },
        { "PNG is held whole", png, large, 0.025f, 0.1f, 2400, 2400, 2400 },
        { "a small machine caps the whole picture", jpeg, small, 0.0125f, 0.1f, 300, 1200, 1200 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetMaterialPhysicalMemoryForTest(c.memory);
        MaterialRef material(Picture(c.path, PictureMaterial::kKind));
        auto* picture = static_cast<MaterialImage*>(material.get());
        ASSERT_TRUE(picture->BeginFullResolution());
        EXPECT_EQ(picture->GetHeldPicture(), nullptr) << "nothing decoded before the first drawing";
        // Both scales are drawn with one material, in this order, since the second width depends
        // on what the first drawing left behind.
        for (auto [scale, width] : { std::pair { c.firstScale, c.firstWidth }, std::pair { c.secondScale, c.secondWidth } }) {
            auto canvas = MakeCanvas(24000, 18000, scale);
            picture->Draw(canvas.get(), 12000, 9000, 24000, 18000, 0, false);
            ASSERT_NE(picture->GetHeldPicture(), nullptr);
            EXPECT_EQ(picture->GetHeldPicture()->GetWidth(), width) << "drawn at " << scale;
            // Dark left half, light right half, whatever the decode's scale.
            const LONG w = canvas->GetWorkingImage()->GetWidth(), y = canvas->GetWorkingImage()->GetHeight() / 2;
            // The PNG's halves are 40 and 220. The wide limits leave room for JPEG loss and
            // scaling, and the quarter points keep clear of the border between the halves.
            EXPECT_LT(WorkingBlue(*canvas, w / 4, y), 80);
            EXPECT_GT(WorkingBlue(*canvas, w * 3 / 4, y), 180);
        }
        // Asking for the handle needs the whole picture even if the drawings got by with less: the
        // second case holds 1200 and gives 2400. On the small machine whole means the reduced
        // 1200.
        const TImage* whole = picture->GetImageHandle();
        ASSERT_NE(whole, nullptr);
        EXPECT_EQ(whole->GetWidth(), c.handleWidth);
        EXPECT_EQ(picture->GetImageHandle(), whole) << "decoded whole once";
        EXPECT_EQ(picture->GetWidth(), 2400) << "the size stays the source's";
        EXPECT_TRUE(picture->EndFullResolution());
        EXPECT_EQ(picture->GetImageHandle(), nullptr);
    }
}

TEST_F(StockerTest, MissingAndBlobSourcesShowThePlaceholder)
{
    MaterialFiles files;
    std::string gone = files.WritePicture("gone.jpg", 40, 30);
    MaterialRef picture(Picture(gone));
    // The file exists when the source is set and is gone before the first question about its size.
    // The size is read only then, so the placeholder's 16 x 16 is reported instead of 40 x 30.
    std::remove(gone.c_str());
    auto* image = static_cast<MaterialImage*>(picture.get());
    EXPECT_EQ(image->GetWidth(), 16);
    EXPECT_EQ(image->GetHeight(), 16);

    // A blob the store holds is read from it.
    std::vector<BYTE> bytes = ReadAll(files.WritePicture("blob.jpg", 40, 30));
    ASSERT_TRUE(BlobStore::Instance().Add(77, static_cast<DWORD>(bytes.size()), bytes.data()));
    MaterialRef blob(CreateMaterial(PictureMaterial::kKind));
    ASSERT_TRUE(blob->SetBlobId(77));
    EXPECT_EQ(blob->GetWidth(), 40);
    MaterialRef unknown(CreateMaterial(PictureMaterial::kKind));
    // Unlike a missing file, an id the store does not hold is accepted as a source; only reading
    // it leads to the placeholder.
    ASSERT_TRUE(unknown->SetBlobId(78));
    EXPECT_EQ(unknown->GetWidth(), 16);
    // The store is shared by the whole process, so the blob is removed for the tests that follow.
    BlobStore::Instance().Clear();
}

TEST(BlobStoreTest, AddSharedFindsEqualBytesAndMovesPastTakenIds)
{
    BlobStore& store = BlobStore::Instance();
    // Blobs left by an earlier test would change which ids are free.
    store.Clear();
    const BYTE a[] = { 1, 2, 3 }, b[] = { 4, 5, 6 }, c[] = { 7, 8, 9 };
    EXPECT_FALSE(store.Add(0, 3, a));
    // The id is 5 and 0x10000 is a flag above it. Lookups go by the id alone, so plain 5 is taken
    // and IsFlagged(5) finds the flag.
    EXPECT_TRUE(store.Add(0x10005, 3, a));
    EXPECT_FALSE(store.Add(5, 3, b)) << "id taken";
    EXPECT_TRUE(store.IsFlagged(5));
    // The bytes are compared before the wanted id is considered: 9 is free, yet the answer is the
    // value the equal blob was stored under, flag included.
    EXPECT_EQ(store.AddShared(9, 3, a), 0x10005u) << "equal bytes under another id";
    // These bytes are new and id 5 is taken, so the search moves up to 6 and stores them without
    // the flag.
    EXPECT_EQ(store.AddShared(0x10005, 3, b), 6u) << "first free id above, flags dropped";
    EXPECT_FALSE(store.IsFlagged(6));
    // Id 0 is no id and gives 0, but 0x10000 carries a flag, so its id part of 0 is treated as
    // taken and the search goes on to 1.
    EXPECT_EQ(store.AddShared(0, 3, c), 0u);
    EXPECT_EQ(store.AddShared(0x10000, 3, c), 1u) << "id 0 counts as taken";
    DWORD size = 0;
    const BYTE* data = nullptr;
    ASSERT_TRUE(store.Get(6, &size, &data));
    EXPECT_EQ(size, 3u);
    // The first byte 4 shows that id 6 holds the second array and not the first.
    EXPECT_EQ(data[0], 4);
    store.Clear();
    EXPECT_FALSE(store.Get(6, &size, &data));
}

} // namespace
} // namespace lum::editor::test
