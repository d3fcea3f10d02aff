/*
 * Runs tests under a private font configuration and checks window pictures against kept PNG files.
 * RunWithPinnedFonts writes the configuration and points the environment at it before the tests
 * run, then removes it. A test captures a window into a 24-bit picture and hands that to
 * ExpectLooksAsKept, which either rewrites the kept file or compares the two. A failure to pin the
 * fonts does not stop the run; it is stored as text that FontProblem returns.
 */
#include "env/tests/golden/GoldenPicture.h"

#include "user_display.h"
#include "user_harness.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>

namespace fs = std::filesystem;

namespace golden {

namespace {

// One string shared by the whole program, empty until pinning fails; FontProblem hands out the
// same object.
std::string& Problem()
{
    static std::string problem;
    return problem;
}

// A font configuration under `folder` that knows only the set's files.
void PinFonts(const fs::path& folder, const FontSet& set)
{
    const fs::path fonts = folder / "fonts";
    std::error_code error;
    fs::create_directories(fonts, error);
    for (const std::string& file : set.files) {
        if (!fs::exists(file)) {
            Problem() = "missing font " + file + " (scripts/setup installs it)";
            // Leaving here means FONTCONFIG_FILE is not set, so the tests still run but with
            // whatever fonts the environment gives.
            return;
        }
        fs::create_symlink(file, fonts / fs::path(file).filename(), error);
    }
    std::ofstream config(folder / "fonts.conf");
    config << "<?xml version=\"1.0\"?>\n<!DOCTYPE fontconfig SYSTEM \"fonts.dtd\">\n<fontconfig>\n"
           << "<dir>" << fonts.string() << "</dir>\n<cachedir>" << (folder / "cache").string() << "</cachedir>\n";
    if (!set.rejectedFaces.empty()) {
        config << "<selectfont><rejectfont>";
        for (const std::string& face : set.rejectedFaces)
            config << "<pattern><patelt name=\"family\"><string>" << face << "</string></patelt></pattern>";
        config << "</rejectfont></selectfont>\n";
    }
    if (!set.preferredFamilies.empty())
        for (const char* generic : { "sans-serif", "serif", "monospace" }) {
            config << "<alias><family>" << generic << "</family><prefer>";
            for (const std::string& family : set.preferredFamilies)
                config << "<family>" << family << "</family>";
            config << "</prefer></alias>\n";
        }
    config << "</fontconfig>\n";
    // The file must be complete on disk before the variable names it to a reader.
    config.close();
    setenv("FONTCONFIG_FILE", (folder / "fonts.conf").c_str(), 1);
}

bool WritePng(TImage& picture, const fs::path& path)
{
    TImagePNG writer;
    return picture.SetImage(&writer, path.c_str(), 1) >= 0;
}

TImage ReadPicture(const fs::path& path)
{
    TImage picture;
    std::unique_ptr<TImage> file(TImageGenerator::CreateInstance(path.c_str(), -1));
    // Only 24-bit pictures are accepted, because DifferentShare steps through three bytes per
    // pixel. Anything else leaves the picture empty, which the caller notices through IsValid.
    if (file && file->Open(path.c_str(), DUZO_OPEN_PATH) >= 0 && file->GetImage(0) >= 0 && file->GetBitCount() == 24)
        picture = *file;
    return picture;
}

// The share of pixels that differ by more than `threshold` in a channel.
double DifferentShare(const TImage& a, const TImage& b, int threshold)
{
    long long different = 0;
    for (LONG y = 0; y < a.GetHeight(); ++y) {
        const BYTE* p = a.GetLine(y);
        const BYTE* q = b.GetLine(y);
        // The largest channel difference decides and must exceed the threshold: with 40, a pixel
        // whose channels differ by 3, 40 and 0 is equal, one with 3, 41 and 0 is different.
        for (LONG i = 0; i < a.GetWidth() * 3; i += 3)
            if (std::max({ std::abs(p[i] - q[i]), std::abs(p[i + 1] - q[i + 1]), std::abs(p[i + 2] - q[i + 2]) })
                > threshold)
                ++different;
    }
    return static_cast<double>(different) / (static_cast<double>(a.GetWidth()) * a.GetHeight());
}

bool UpdateWanted()
{
    // Unset, empty and exactly "0" mean no; any other text, even "no", means yes.
    const char* update = std::getenv("LUM_UPDATE_GOLDEN");
    return update && *update && std::string(update) != "0";
}

} // namespace

const std::string& FontProblem() { return Problem(); }

int RunWithPinnedFonts(int argc, char** argv, const FontSet& fonts)
{
    // mkdtemp replaces the six X characters in place, so the string has to be writable, and
    // afterwards it holds the real folder name.
    std::string folder = (fs::temp_directory_path() / "lum-fonts.XXXXXX").string();
    const bool made = mkdtemp(folder.data()) != nullptr;
    if (made)
        PinFonts(folder, fonts);
    else
        Problem() = "cannot make a folder for the font configuration";
    ::testing::InitGoogleTest(&argc, argv);
    // The folder has to outlive the tests, since the configuration, the font links and the cache
    // all lie in it.
    const int result = RUN_ALL_TESTS();
    std::error_code ignored;
    if (made)
        fs::remove_all(folder, ignored);
    return result;
}

void StartDisplay(const char* program)
{
    // Static storage keeps the argument count and strings alive after this function returns.
    static int argc = 1;
    static std::string name;
    static char* argv[] = { nullptr, nullptr };
    name = program;
    argv[0] = name.data();
    lum::user::StartDisplay(argc, argv);
}

TImage CaptureWindow(HWND window, const std::string& name)
{
    const lum::user::WindowPixels shown = lum::user::GrabWindowPixels(window);
    lum::user::SaveTestPicture(shown, name);
    TImage picture;
    // An empty capture or a failed Create returns a picture without pixels, which
    // ExpectLooksAsKept reports as a window that showed nothing.
    if (shown.width <= 0 || !picture.Create(shown.width, shown.height, 24))
        return picture;
    for (int y = 0; y < shown.height; ++y) {
        BYTE* line = picture.GetLine(y);
        for (int x = 0; x < shown.width; ++x) {
            // The lowest byte goes first: 0x00112233 is stored as 33, 22, 11.
            const uint32_t p = shown.At(x, y);
            line[3 * x] = static_cast<BYTE>(p);
            line[3 * x + 1] = static_cast<BYTE>(p >> 8);
            line[3 * x + 2] = static_cast<BYTE>(p >> 16);
        }
    }
    return picture;
}

void ExpectLooksAsKept(TImage& shown, const fs::path& kept)
{
    // An ASSERT leaves only this function; the calling test carries on after it.
    ASSERT_TRUE(shown.IsValid()) << "the window showed nothing";
    if (UpdateWanted()) {
        ASSERT_TRUE(WritePng(shown, kept));
        std::printf("wrote %s\n", kept.c_str());
        return;
    }
    const TImage expected = ReadPicture(kept);
    ASSERT_TRUE(expected.IsValid()) << "no kept picture " << kept << "; run with LUM_UPDATE_GOLDEN=1 to make it";
    // A kept file toolbar.png gives toolbar.actual.png.
    const fs::path actual = fs::temp_directory_path() / kept.filename().replace_extension(".actual.png");
    // Sizes are settled first because DifferentShare uses one picture's width and height to read
    // both.
    if (expected.GetWidth() != shown.GetWidth() || expected.GetHeight() != shown.GetHeight()) {
        WritePng(shown, actual);
        FAIL() << "size " << shown.GetWidth() << "x" << shown.GetHeight() << " differs from " << kept << " ("
               << expected.GetWidth() << "x" << expected.GetHeight() << "); this run's picture: " << actual;
    }
    const double share = DifferentShare(expected, shown, 40);
    // For a picture of 100 by 50, 20 differing pixels give 0.004 and pass, 21 give 0.0042 and
    // fail.
    if (share > 0.004) {
        WritePng(shown, actual);
        ADD_FAILURE() << share * 100 << "% of the pixels differ from " << kept << "; this run's picture: " << actual;
    }
}

} // namespace golden
