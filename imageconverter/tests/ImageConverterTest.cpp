// The batch converter: sizes, formats, the progress points, and that a
// cancelled or failed photo never touches a destination.
#include "imageconverter/ImageConverter.h"

#include "render/WrapCoreForImage.h"
#include "render/WrapCoreList.h"

#include "duzo_image.h"
#include "winerror.h"
#include "env/Leftovers.h"
#include "env/tests/StepKill.h"
#include "env/tests/TempDir.h"
#include "test_oriented_photos.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <sys/stat.h>

namespace {

// The ASSERT checks return from this helper alone, not from the test that called it, so a photo
// that could not be written shows up again in the caller's later checks. The gradient runs across
// in the first byte of a pixel and down in the second, so the picture has detail in both
// directions.
void WritePhoto(const std::string& path, int width, int height, TImage* codec)
{
    TImage picture;
    ASSERT_TRUE(picture.Create(width, height, DUZO_PF_24BIT));
    for (int y = 0; y < height; ++y) {
        BYTE* line = picture.GetLine(y);
        for (int x = 0; x < width; ++x) {
            // Dividing by the width keeps the value within a byte: at width 320 the last column
            // gives 319 * 255 / 320 = 254.
            line[x * 3] = static_cast<BYTE>(x * 255 / width);
            line[x * 3 + 1] = static_cast<BYTE>(y * 255 / height);
            line[x * 3 + 2] = 128;
        }
    }
    ASSERT_GE(picture.SetImage(codec, path.c_str()), 0);
}

void WriteJpeg(const std::string& path, int width, int height)
{
    TImageJPEG jpeg(90);
    WritePhoto(path, width, height, &jpeg);
}

// Answers 0 x 0 when no codec is found or the file does not open, so a missing or broken output
// fails the caller's size comparison instead of crashing the test.
SIZE SizeOfFile(const std::string& path)
{
    std::unique_ptr<TImage> picture(TImageGenerator::CreateInstance(path.c_str(), -1));
    LONG width = 0, height = 0;
    if (!picture || picture->Open(path.c_str(), DUZO_OPEN_PATH, -1, 0) < 0)
        return { 0, 0 };
    picture->GetDimension(width, height);
    return { width, height };
}

int TypeOfFile(const std::string& path) { return TImageGenerator::GetImageType(path.c_str(), -1, 1); }

// Directory iteration has no defined order; sorting lets callers compare the result with a literal
// list. Subfolders would be listed too, and names come without their path, so a stray file of any
// kind makes such a comparison fail.
std::vector<std::string> Listing(const std::string& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// Handed to the converter as the callback's data pointer, so it must outlive the call that reports
// into it. Record is static to fit a plain function pointer and finds its object again through
// that pointer.
struct Progress {
    std::vector<std::pair<int, int>> calls; // (percent, index)
    // Photo indexes start at 0, so the default of -1 matches none and the batch runs to its end.
    int stopAtIndex { -1 };
    static int Record(int percent, int index, int, void* data)
    {
        auto* self = static_cast<Progress*>(data);
        self->calls.emplace_back(percent, index);
        // Zero asks the converter to stop. That happens just at a photo's 0 percent report, so
        // with stopAtIndex 2 the call (0, 2) is recorded first and then answered with 0, while
        // (25, 1) is answered with 1.
        return percent == 0 && index == self->stopAtIndex ? 0 : 1;
    }
};

// Googletest builds a new fixture for each test, so every test starts with its own folder and
// empty "in" and "out" subfolders. Sources and destinations are kept apart so that a listing of
// "out" shows what the converter left there and nothing else.
class Converter : public ::testing::Test {
protected:
    TempDir m_dir { "convtest" };
    std::string In(const std::string& name) const { return m_dir / ("in/" + name); }
    std::string Out(const std::string& name) const { return m_dir / ("out/" + name); }
    void SetUp() override
    {
        std::filesystem::create_directories(m_dir / "in");
        std::filesystem::create_directories(m_dir / "out");
    }
};

TEST(ConverterSize, ScaleAndBoxGiveTheTargetSize)
{
    struct Case {
        const char* name;
        int scale;  // 0: not set
        // A boxWidth of 0 means no box is set, in the same way as a scale of 0.
        int boxWidth, boxHeight, fitAll;
        int width, height;
        SIZE expected;
    } cases[] = {
        { "a smaller picture stays when only larger ones are fitted", 0, 640, 480, 0, 320, 240, { 320, 240 } },
        { "a picture as wide as the box is fitted, to itself", 0, 640, 480, 0, 640, 100, { 640, 100 } },
        { "a larger picture is fitted", 0, 640, 480, 0, 800, 600, { 640, 480 } },
        { "fit-all enlarges a smaller picture", 0, 640, 480, 1, 320, 240, { 640, 480 } },
        { "a portrait fits by its height", 0, 1600, 1200, 1, 3000, 4000, { 900, 1200 } },
        { "a scale set after the box clears the box", 50, 640, 480, 1, 800, 600, { 400, 300 } },
        { "a tiny scale keeps one pixel", 1, 0, 0, 1, 50, 30, { 1, 1 } },
    };
    // Fitting takes the smaller of the two side ratios. For 3000 x 4000 in 1600 x 1200 these are
    // 0.53 and 0.3, so 0.3 gives 900 x 1200. One percent of 50 x 30 would be less than a pixel on
    // both sides, hence the expected 1 x 1.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ImageConverter converter;
        // The box has to be set before the scale: the case with both expects the later call to
        // win, 50 percent of 800 x 600 being 400 x 300, where the box would have given 640 x 480.
        if (c.boxWidth)
            converter.SetTargetSize(c.boxWidth, c.boxHeight, c.fitAll);
        if (c.scale)
            converter.SetScale(c.scale);
        const SIZE size = converter.TargetSizeFor(c.width, c.height);
        EXPECT_EQ(size.cx, c.expected.cx);
        EXPECT_EQ(size.cy, c.expected.cy);
    }
}

TEST_F(Converter, FilesAreResizedIntoTheFormatTheirNamesAsk)
{
    WriteJpeg(In("big.jpg"), 800, 600);
    WriteJpeg(In("small.jpg"), 320, 240);
    TImagePNG png;
    WritePhoto(In("graphic.png"), 1000, 500, &png);
    ImageConverter converter;
    // Without fit-all, the 320 x 240 photo keeps its size, while 1000 x 500 shrinks by 640 / 1000
    // = 0.64 to 640 x 320.
    converter.SetTargetSize(640, 480, 0);
    Progress progress;
    const int answer = converter.ConvertFiles({ In("big.jpg"), In("small.jpg"), In("graphic.png") },
                                              { Out("big.jpg"), Out("small.tif"), Out("graphic.bmp") },
                                              &Progress::Record, &progress);
    EXPECT_EQ(answer, 1);
    EXPECT_EQ(SizeOfFile(Out("big.jpg")).cx, 640);
    EXPECT_EQ(SizeOfFile(Out("big.jpg")).cy, 480);
    EXPECT_EQ(SizeOfFile(Out("small.tif")).cx, 320);
    EXPECT_EQ(SizeOfFile(Out("graphic.bmp")).cx, 640);
    EXPECT_EQ(SizeOfFile(Out("graphic.bmp")).cy, 320);
    // The type is read back from the written file, since a JPEG stored under a .tif name would
    // still pass the size checks.
    EXPECT_EQ(TypeOfFile(Out("small.tif")), DUZO_IMAGE_TIFF);
    EXPECT_EQ(TypeOfFile(Out("graphic.bmp")), DUZO_IMAGE_BMP);
    EXPECT_EQ(Listing(m_dir / "out"), (std::vector<std::string> { "big.jpg", "graphic.bmp", "small.tif" }))
        << "no temporary is left beside the destinations";
    const std::vector<std::pair<int, int>> expected { { 0, 0 }, { 25, 0 }, { 50, 0 }, { 75, 0 }, { 100, 0 },
                                                      { 0, 1 }, { 25, 1 }, { 50, 1 }, { 75, 1 }, { 100, 1 },
                                                      { 0, 2 }, { 25, 2 }, { 50, 2 }, { 75, 2 }, { 100, 2 } };
    // A photo still being made is reported again at its start meanwhile.
    std::vector<std::pair<int, int>> heard = progress.calls;
    // std::unique drops just neighbouring repeats, so (0, 1), (0, 1) folds into one, but a point
    // heard again later or out of turn stays in the list and fails the comparison.
    heard.erase(std::unique(heard.begin(), heard.end()), heard.end());
    EXPECT_EQ(heard, expected) << "the caller hears of every photo in order";
}

TEST_F(Converter, PhotosStoredTurnedOrMirroredAreConvertedStandingAsTaken)
{
    // Into a JPEG and into their own format, fitted into a box of the shown
    // shape: the copies stand upright without saying an orientation.
    std::vector<std::string> sources, targets;
    std::vector<int> orientations;
    for (lum::test::PhotoFormat format : lum::test::kPhotoFormats)
        for (int orientation : { 3, 5, 6, 8 }) {
            // The format's number goes into the name so that sources of equal orientation but
            // different format don't overwrite each other.
            const std::string name = "o" + std::to_string(orientation) + "-" + std::to_string(static_cast<int>(format));
            ASSERT_TRUE(lum::test::WriteOrientedPhoto(In(name + lum::test::ExtensionOf(format)), format, orientation,
                                                      240, 120));
            // Where a format's own extension is .jpg, both rounds name the same target. The checks
            // still hold, because both entries convert the same source.
            for (const char* extension : { ".jpg", lum::test::ExtensionOf(format) }) {
                sources.push_back(In(name + lum::test::ExtensionOf(format)));
                targets.push_back(Out(name + "-to" + extension));
                orientations.push_back(orientation);
            }
        }
    ImageConverter converter;
    // The box is square so that one setting serves both shapes: 240 x 120 halves to 120 x 60, and
    // a photo shown standing, 120 x 240, halves to 60 x 120.
    converter.SetTargetSize(120, 120, 0);
    Progress progress;
    ASSERT_EQ(converter.ConvertFiles(sources, targets, &Progress::Record, &progress), 1);
    for (size_t i = 0; i < targets.size(); ++i) {
        SCOPED_TRACE(targets[i]);
        TImage copy;
        ASSERT_GE(copy.Open(targets[i].c_str(), DUZO_OPEN_PATH), 0);
        // The pixels are needed here, not just the dimensions: a copy of the right size could
        // still be turned by 180 degrees or mirrored, which the corner check below tells apart.
        ASSERT_GE(copy.GetImage(0), 0);
        const bool upright = lum::test::ShownUpright(orientations[i]);
        EXPECT_EQ(copy.GetWidth(), upright ? 60 : 120);
        EXPECT_EQ(copy.GetHeight(), upright ? 120 : 60);
        EXPECT_EQ(lum::test::SeePhoto(copy).corners, lum::test::ShownCorners(orientations[i]))
            << lum::test::SeePhoto(copy).Text();
    }
}

TEST_F(Converter, CancelAtTheThirdOfFivePhotosLeavesEveryDestinationUntouched)
{
    std::vector<std::string> sources, names;
    for (int i = 0; i < 5; ++i) {
        sources.push_back(In("p" + std::to_string(i) + ".jpg"));
        names.push_back(Out("p" + std::to_string(i) + ".jpg"));
        WriteJpeg(sources.back(), 400, 300);
    }
    // One destination exists beforehand, so the test sees both an overwritten file and a newly
    // created one.
    TempDir::Write(names[0], "the user's own file");
    ImageConverter converter;
    converter.SetScale(50);
    Progress progress;
    // Photos 0 and 1 are reported before the stop, yet they must not appear either: destinations
    // may be touched only once the batch can no longer be cancelled.
    progress.stopAtIndex = 2;
    EXPECT_EQ(converter.ConvertFiles(sources, names, &Progress::Record, &progress), 0);
    EXPECT_EQ(TempDir::Read(names[0]), "the user's own file");
    EXPECT_EQ(Listing(m_dir / "out"), (std::vector<std::string> { "p0.jpg" }))
        << "nothing written, no temporary left, though the workers ran ahead";
    // The refused report must be the last one; the converter may not call back again after it was
    // answered with 0.
    EXPECT_EQ(progress.calls.back(), (std::pair<int, int> { 0, 2 }));
}

TEST_F(Converter, AFailedPhotoIsSkippedAndTheOthersGoOn)
{
    WriteJpeg(In("good.jpg"), 64, 48);
    // The space after \xE0 is needed: a hex escape takes in all hex digits that follow it, so a
    // letter such as "a" right there would become part of the number.
    TempDir::Write(In("broken.jpg"), "\xFF\xD8\xFF\xE0 not really a photo");
    WriteJpeg(In("second.jpg"), 64, 48);
    TempDir::Write(Out("broken.jpg"), "kept");
    ImageConverter converter;
    Progress progress;
    // good.jpg is given twice, as items 0 and 3, so its path alone could not say which of the two
    // failed. GetNotConverted therefore answers positions in the source list.
    converter.ConvertFiles({ In("good.jpg"), In("broken.jpg"), In("second.jpg"), In("good.jpg") },
                           { Out("good.jpg"), Out("broken.jpg"), Out("second.jpg"), Out("good.xyz") },
                           &Progress::Record, &progress);
    EXPECT_EQ(TempDir::Read(Out("broken.jpg")), "kept");
    EXPECT_EQ(SizeOfFile(Out("good.jpg")).cx, 64);
    EXPECT_EQ(SizeOfFile(Out("second.jpg")).cx, 64);
    EXPECT_FALSE(std::filesystem::exists(Out("good.xyz"))) << "no codec claims the extension";
    EXPECT_EQ(converter.GetNotConverted(), (std::vector<int> { 1, 3 })) << "the caller can tell the user which";
    // The broken photo reports only its start and end; the unknown extension stops before the encoder.
    EXPECT_EQ(std::count(progress.calls.begin(), progress.calls.end(), std::pair<int, int> { 25, 1 }), 0);
    // A failed photo still reports 100, so a caller's progress display can move past it.
    EXPECT_EQ(std::count(progress.calls.begin(), progress.calls.end(), std::pair<int, int> { 100, 1 }), 1);
    EXPECT_EQ(std::count(progress.calls.begin(), progress.calls.end(), std::pair<int, int> { 75, 3 }), 0);
    EXPECT_EQ(std::count(progress.calls.begin(), progress.calls.end(), std::pair<int, int> { 50, 3 }), 1);
}

// A photo whose file ends part-way through its picture (a card pulled during
// a copy) decodes grey below the break: no copy of it is made, the caller
// hears it is damaged, and neither the photo nor a file at its destination
// changes.
TEST_F(Converter, APhotoCutShortIsNotConvertedButNamedDamaged)
{
    WriteJpeg(In("good.jpg"), 320, 240);
    WriteJpeg(In("cut.jpg"), 320, 240);
    std::string bytes = TempDir::Read(In("cut.jpg"));
    // Keeps the first 60 percent, so the start of the file survives and the break falls later on.
    // The multiplication must come first, as 6 / 10 in integers is 0.
    bytes.resize(bytes.size() * 6 / 10);
    TempDir::Write(In("cut.jpg"), bytes);
    // Just the .png destination exists beforehand: the two rounds cover a file that must stay as
    // it was and a name that must not come into being.
    TempDir::Write(Out("cut.png"), "kept");
    for (const char* extension : { ".jpg", ".png" }) {
        SCOPED_TRACE(extension);
        // A new converter for each round keeps the first batch's lists out of the second round's
        // checks.
        ImageConverter converter;
        converter.ConvertFiles({ In("good.jpg"), In("cut.jpg") },
                               { Out(std::string("good") + extension), Out(std::string("cut") + extension) }, nullptr,
                               nullptr);
        EXPECT_EQ(SizeOfFile(Out(std::string("good") + extension)).cx, 320);
        EXPECT_EQ(converter.GetNotConverted(), (std::vector<int> { 1 }));
        // A damaged photo is in both lists: GetDamaged gives the reason for an entry that
        // GetNotConverted also holds.
        EXPECT_EQ(converter.GetDamaged(), (std::vector<int> { 1 }));
        EXPECT_EQ(TempDir::Read(In("cut.jpg")), bytes);
    }
    EXPECT_FALSE(std::filesystem::exists(Out("cut.jpg")));
    EXPECT_EQ(TempDir::Read(Out("cut.png")), "kept");
}

// The user is told why photos got no new file when it is something to mend
// (a file or folder that cannot be written), not for a photo that cannot be
// read; the first such cause of the batch is the one told.
TEST_F(Converter, AWriteFailureKeepsItsCauseForTheUser)
{
    WriteJpeg(In("good.jpg"), 64, 48);
    TempDir::Write(In("broken.jpg"), "\xFF\xD8\xFF\xE0 not really a photo");
    TempDir::Write(Out("locked.jpg"), "kept");
    // Only the file is made read-only, its folder stays writable. POSIX would allow renaming a new
    // file over it, so the converter has to heed the file's own permissions for "kept" to survive.
    // Owner read stays set because the test reads the file back.
    std::filesystem::permissions(Out("locked.jpg"), std::filesystem::perms::owner_read);
    struct Case {
        const char* what;
        std::vector<std::string> sources, names;
        // The expected GetWriteFailure. ERROR_SUCCESS in the first case means the batch had no
        // write failure, though its photo was not converted.
        DWORD cause;
    } cases[] = {
        { "a photo that cannot be read", { In("broken.jpg") }, { Out("broken.jpg") }, ERROR_SUCCESS },
        { "a read-only destination", { In("good.jpg") }, { Out("locked.jpg") }, ERROR_ACCESS_DENIED },
        { "a folder that is gone", { In("good.jpg") }, { m_dir / "gone/good.jpg" }, ERROR_PATH_NOT_FOUND },
        { "an unreadable photo, then a read-only destination",
          { In("broken.jpg"), In("good.jpg"), In("good.jpg") },
          { Out("b.jpg"), Out("locked.jpg"), Out("fine.jpg") }, ERROR_ACCESS_DENIED },
    };
    for (const Case& c : cases) {
        ImageConverter converter;
        converter.ConvertFiles(c.sources, c.names, nullptr, nullptr);
        // Every case has at least one photo that fails; this makes sure the cause below is judged
        // on a batch that really went wrong.
        EXPECT_FALSE(converter.GetNotConverted().empty()) << c.what;
        EXPECT_EQ(converter.GetWriteFailure(), c.cause) << c.what;
    }
    EXPECT_EQ(TempDir::Read(Out("locked.jpg")), "kept");
    // fine.jpg comes after the unreadable photo and the locked destination, so its presence shows
    // that neither ended the batch.
    EXPECT_EQ(SizeOfFile(Out("fine.jpg")).cx, 64);
    ImageConverter clean;
    clean.ConvertFiles({ In("good.jpg") }, { Out("again.jpg") }, nullptr, nullptr);
    EXPECT_EQ(clean.GetWriteFailure(), static_cast<DWORD>(ERROR_SUCCESS)) << "nothing failed";
}

// A pipe named like a photo (a hostile card or share) has no end: it is
// skipped as a photo that cannot be read, and the batch goes on.
TEST_F(Converter, APipeNamedLikeAPhotoIsSkippedNotWaitedFor)
{
    WriteJpeg(In("good.jpg"), 64, 48);
    // Opening a pipe for reading normally blocks until someone opens it for writing, and nobody
    // does here, so a converter that simply opened it would hang the test. It comes first in the
    // batch so that good.jpg depends on getting past it.
    ASSERT_EQ(::mkfifo(In("pipe.jpg").c_str(), 0600), 0);
    ImageConverter converter;
    converter.ConvertFiles({ In("pipe.jpg"), In("good.jpg") }, { Out("pipe.jpg"), Out("good.jpg") }, nullptr,
                           nullptr);
    EXPECT_EQ(converter.GetNotConverted(), (std::vector<int> { 0 }));
    EXPECT_EQ(SizeOfFile(Out("good.jpg")).cx, 64);
}

TEST_F(Converter, OfTwoPhotosBoundForOneNameTheLaterWins)
{
    // The widths differ, and no target size is set, so the width of a.jpg tells which source it
    // came from: 100 for the first, 30 for the second.
    WriteJpeg(In("a.bmp.jpg"), 100, 50);
    WriteJpeg(In("a.png.jpg"), 30, 60);
    ImageConverter converter;
    converter.ConvertFiles({ In("a.bmp.jpg"), In("a.png.jpg") }, { Out("a.jpg"), Out("a.jpg") }, nullptr, nullptr);
    EXPECT_EQ(SizeOfFile(Out("a.jpg")).cx, 30);
    EXPECT_EQ(Listing(m_dir / "out"), (std::vector<std::string> { "a.jpg" }));
}

TEST_F(Converter, ItemsAreConvertedAndMeasuredAlike)
{
    WrapCoreList items;
    std::vector<std::string> names;
    for (int i = 0; i < 3; ++i) {
        const std::string path = In("i" + std::to_string(i) + ".jpg");
        // The widths are 300, 400 and 500 at height 200, so the last one fits the box by 160 / 500
        // = 0.32, giving the 160 x 64 checked below.
        WriteJpeg(path, 300 + i * 100, 200);
        items.Add(new WrapCoreForImage(path.c_str(), nullptr, nullptr, FALSE));
        names.push_back(Out("i" + std::to_string(i) + ".jpg"));
    }
    ImageConverter converter;
    converter.SetTargetSize(160, 120, 1);
    converter.SetJpegQuality(3);
    // Measuring takes the destination names as well, since their extensions choose the format. The
    // same converter then does the conversion, so size and quality settings are equal and the
    // totals can be compared to the byte.
    const ULONGLONG measured = converter.MeasureItems(items, names, nullptr, nullptr);
    EXPECT_TRUE(Listing(m_dir / "out").empty()) << "measuring writes nothing";
    EXPECT_EQ(converter.ConvertItems(items, names, nullptr, nullptr), 1);
    ULONGLONG written = 0;
    for (const std::string& name : names)
        written += std::filesystem::file_size(name);
    // Rules out a match of 0 with 0 in the comparison that follows.
    EXPECT_GT(measured, 0u);
    EXPECT_EQ(measured, written);
    EXPECT_EQ(SizeOfFile(names[2]).cx, 160);
    EXPECT_EQ(SizeOfFile(names[2]).cy, 64);

    Progress progress;
    // The stop comes at the start of photo 1, so just photo 0 has been counted. Its size is known
    // from the file ConvertItems wrote above.
    progress.stopAtIndex = 1;
    EXPECT_EQ(converter.MeasureItems(items, names, &Progress::Record, &progress),
              std::filesystem::file_size(names[0]))
        << "a stop answers the total so far";
}

// The child of the kill test: a batch of four photos, one of them over a
// file of the user's, stopped at the chosen step.
TEST(ConverterKill, ChildRole)
{
    const char* folder = std::getenv("LUM_TEST_CONVERTER_FOLDER");
    // In an ordinary run of the whole test program neither condition is set up, and the test steps
    // aside.
    if (!steptest::KillPointChosen() || !folder)
        GTEST_SKIP() << "runs only as the child of ABatchKilledAtAnyStepLeavesOnlyWholePhotos";
    std::vector<std::string> sources, names;
    for (int i = 0; i < 4; ++i) {
        sources.push_back(std::string(folder) + "/in/p" + std::to_string(i) + ".jpg");
        names.push_back(std::string(folder) + "/out/p" + std::to_string(i) + ".jpg");
    }
    ImageConverter converter;
    converter.SetScale(50);
    // Reached just when no kill point strikes, as with "nowhere"; a killed child ends inside the
    // call.
    EXPECT_EQ(converter.ConvertFiles(sources, names, nullptr, nullptr), 1);
}

// A batch killed at any step leaves full-size temporaries at most, which the
// next start removes: the folder then holds the user's file or whole
// converted photos under their own names, nothing else.
TEST_F(Converter, ABatchKilledAtAnyStepLeavesOnlyWholePhotos)
{
    for (int i = 0; i < 4; ++i)
        WriteJpeg(In("p" + std::to_string(i) + ".jpg"), 400, 300);
    // Must be set before the child starts, since the child finds its sources and destinations
    // through this variable alone.
    setenv("LUM_TEST_CONVERTER_FOLDER", m_dir.path().c_str(), 1);
    // Every photo encoded, then before each takes its name; then no kill.
    const std::vector<std::string> points = { "convert.encoded", "replace.complete#1", "replace.complete#2",
                                              "replace.complete#3", "replace.complete#4", "nowhere" };
    for (size_t i = 0; i < points.size(); ++i) {
        SCOPED_TRACE("killed at " + points[i]);
        // The sources stay, but "out" is built anew for each kill point, so photos finished in one
        // round can't hide a loss in the next.
        std::filesystem::remove_all(m_dir / "out");
        std::filesystem::create_directories(m_dir / "out");
        TempDir::Write(Out("p1.jpg"), "the user's own file");
        const steptest::ChildEnd end =
            steptest::RunChildKilledAt("imageconverter_tests", "ConverterKill.ChildRole", points[i]);
        if (i + 1 < points.size()) {
            // Without this, a misspelt or no longer reached kill point would let the child finish
            // and the round would prove nothing.
            ASSERT_TRUE(end.killed);
            bool leftovers = false;
            // Even at the last point, "replace.complete#4", one photo has not yet taken its name,
            // so a temporary is expected after every kill.
            for (const std::string& name : Listing(m_dir / "out"))
                leftovers |= lum::IsLeftoverTemporaryName(name);
            EXPECT_TRUE(leftovers) << "the kill left temporaries for the start to remove";
            lum::RemoveLeftoverTemporaries({ m_dir / "out" }, 0); // the next start
        } else {
            ASSERT_TRUE(end.finished);
        }
        for (const std::string& name : Listing(m_dir / "out")) {
            ASSERT_TRUE(name == "p0.jpg" || name == "p1.jpg" || name == "p2.jpg" || name == "p3.jpg") << name;
            // p1.jpg may hold either the old text or the converted photo, depending on how far the
            // batch got. The text is no picture, so the size check has to be skipped for it.
            if (name == "p1.jpg" && TempDir::Read(Out(name)) == "the user's own file")
                continue;
            // Half of the 400 pixel source; a file that did not open would give 0.
            EXPECT_EQ(SizeOfFile(Out(name)).cx, 200) << name << " is a whole converted photo";
        }
    }
    unsetenv("LUM_TEST_CONVERTER_FOLDER");
    // Looks at what the last round left, the one without a kill, where all four photos must have
    // arrived.
    EXPECT_EQ(Listing(m_dir / "out"), (std::vector<std::string> { "p0.jpg", "p1.jpg", "p2.jpg", "p3.jpg" }));
}

} // namespace
