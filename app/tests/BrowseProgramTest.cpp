// The browser as a person first meets it: a new library over a Pictures
// folder holding three photos; the program starts on the browse scene and
// shows them as thumbnails.
#include "AppTestSupport.h"
#include "browser/tests/BrowserTestSupport.h"

#include "photodb/DbManager.h"

#include "duzo_image.h"
#include "kernel.h"
#include "user.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

namespace {

using apptest::FindMainWindow;
using apptest::WaitFor;

// How many of the three photos' blue shades (60, 130, 200) the screenshot
// shows, each in a block of the screen.
int ThumbnailShadesOnScreen(const std::string& shot)
{
    TImage screen;
    if (screen.Open(shot.c_str(), DUZO_OPEN_PATH) < 0 || screen.GetImage(0) < 0)
        return 0;
    int found = 0;
    for (int shade : { 60, 130, 200 }) {
        bool seen = false;
        for (LONG y = 0; y < screen.GetHeight() && !seen; y += 2) {
            const BYTE* line = screen.GetLine(y);
            const int step = screen.GetBitCount() / 8;
            for (LONG x = 0; x < screen.GetWidth() && !seen; x += 2) {
                const BYTE* pixel = line + x * step;
                // Blue is the first byte; the photo's left edge is dark green-free red-free.
                seen = std::abs(pixel[0] - shade) <= 6 && pixel[1] < 12 && pixel[2] < 12;
            }
        }
        found += seen;
    }
    return found;
}

TEST(BrowseProgram, ANewLibraryShowsThePhotosOfThePicturesFolder)
{
    apptest::XServer x;
    if (!x.Running())
        GTEST_FAIL() << "the private X server (Xvfb) did not start; the program cannot be shown";
    FindMainWindow();
    const std::string home = apptest::NewFolder("home");
    const std::string pictures = home + "/pictures";
    std::filesystem::create_directories(pictures);
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(browsertest::WriteJpeg(pictures + "/photo" + std::to_string(i + 1) + ".jpg", 640, 480,
                                           static_cast<BYTE>(60 + 70 * i)));
    apptest::Program program(x.Display(), home, {});
    ASSERT_TRUE(program.Started());
    HWND main = nullptr;
    ASSERT_TRUE(WaitFor([&] { return (main = FindMainWindow()) != nullptr; }, 60000)) << "no main window";
    // The first run enters the photos; the browser lists them and the render
    // worker makes their thumbnails: the screen shows them once it has.
    const std::string shot = apptest::OutputFolder() + "/browse_three_photos.png";
    int found = 0;
    WaitFor([&] { return x.Screenshot(shot) && (found = ThumbnailShadesOnScreen(shot)) == 3; }, 60000);
    EXPECT_EQ(found, 3) << "the three thumbnails on the screen";
    ASSERT_TRUE(PostMessage(main, WM_CLOSE, 0, 0));
    EXPECT_EQ(program.Wait(30000), 0);
}

} // namespace
