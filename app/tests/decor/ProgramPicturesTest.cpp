// The pictures the program's windows ask for by name are in the resource
// library, which stands in for the suite's picture folders when they are
// missing: the header's pictures with their sizes, and every name any source
// file asks for.
#include "uikit/SkinImage.h"

#include "duzo_image.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>

namespace {

TEST(ProgramPicturesTest, EveryHeaderPictureIsInTheResourceLibraryWithAlpha)
{
    const struct {
        const char* name;
        int width;
        int height;
    } pictures[] = {
        // The scenes' badges, at the header's left edge over both its bands.
        { "AppImage_Photo.png", 56, 56 },
        { "AppImage_Input.png", 56, 56 },
        { "AppImage_Print.png", 56, 56 },
        // Titles: in the upper band, between the badge and the tool row.
        { "ApplicationName.png", 145, 21 },
        { "green_title_taking.png", 86, 21 },
        { "green_title_copy.png", 67, 21 },
        // The upper band's texture: tiles, and the piece at x 233.
        { "ToolBarBasePattern.png", 4, 8 },
        { "ToolBarBaseImage.png", 13, 20 },
        // The launcher's six states, top to bottom.
        { "Foyer.png", 42, 6 * 32 },
    };
    for (const auto& picture : pictures) {
        SCOPED_TRACE(picture.name);
        TImage image;
        ASSERT_TRUE(LoadAlphaSkinImage(image, nullptr, picture.name)) << picture.name << " is missing";
        EXPECT_EQ(image.GetWidth(), picture.width);
        EXPECT_EQ(image.GetHeight(), picture.height);
    }
}

// Every quoted "Name.bmp" or "Name.png" of the program's sources (tests, the
// build's tools, which write the pictures they name, and comment lines left
// out) is a picture of the library, but for the files the program writes or
// reads as data rather than as pictures of its windows.
TEST(ProgramPicturesTest, EveryPictureNameTheSourcesAskForIsInTheResourceLibrary)
{
    const std::set<std::string> notWindowPictures = {
        "FramewrightStudio.bmp", // the wallpaper the hand-over writes
        "Paper3.bmp",            // a pen's paper texture, of the decoration materials
    };
    const std::filesystem::path root(LUM_SOURCE_DIR);
    const std::regex quoted(R"re("[\\/]?([A-Za-z0-9_]+\.(bmp|png))")re");
    std::set<std::string> asked;
    for (const char* folder : { "uikit", "render", "app", "browser", "import", "editor", "palettes", "adjust",
                                "print", "online", "calendar", "photodb", "env" }) {
        for (const auto& entry : std::filesystem::recursive_directory_iterator(root / folder)) {
            const std::string path = entry.path().string();
            const std::string extension = entry.path().extension().string();
            if (!entry.is_regular_file() || (extension != ".cpp" && extension != ".h")
                || path.find("/tests/") != std::string::npos || path.find("/tools/") != std::string::npos)
                continue;
            std::ifstream in(entry.path());
            std::string line;
            while (std::getline(in, line)) {
                const size_t first = line.find_first_not_of(" \t");
                if (first != std::string::npos && line.compare(first, 2, "//") == 0)
                    continue;
                for (std::sregex_iterator it(line.begin(), line.end(), quoted), end; it != end; ++it)
                    asked.insert((*it)[1].str());
            }
        }
    }
    ASSERT_GT(asked.size(), 100u) << "the sources were not found under " << root;
    std::ostringstream missing;
    for (const std::string& name : asked) {
        TImage image;
        if (!notWindowPictures.contains(name) && !LoadBitmapResourceImage(image, name.c_str())
            && !LoadPngResourceImage(image, name.c_str()))
            missing << ' ' << name;
    }
    EXPECT_EQ(missing.str(), "") << "asked for but not in the resource library";
}

} // namespace
