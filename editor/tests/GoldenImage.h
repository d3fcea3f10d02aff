// Kept pictures of what the editor draws: a test compares its picture with the
// PNG kept under editor/tests/golden. LUM_UPDATE_GOLDEN=1 writes them afresh
// (look at them before they are committed). Every run also writes its
// picture into the test's temporary folder for a look.
#pragma once

#include "duzo.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace lum::editor::test {

inline bool WritePng(const TImage& image, const std::filesystem::path& path)
{
    TImagePNG writer;
    return const_cast<TImage&>(image).SetImage(&writer, path.c_str(), 1) >= 0;
}

// The share of pixels whose colour differs by more than `tolerance` in a channel.
inline double DifferentShare(const TImage& a, const TImage& b, int tolerance)
{
    const int na = a.GetBitCount() / 8, nb = b.GetBitCount() / 8;
    long differing = 0;
    for (LONG y = 0; y < a.GetHeight(); ++y)
        for (LONG x = 0; x < a.GetWidth(); ++x)
            for (int k = 0; k < 3; ++k)
                if (std::abs(a.GetLine(y)[x * na + k] - b.GetLine(y)[x * nb + k]) > tolerance) {
                    ++differing;
                    break;
                }
    return double(differing) / double(a.GetWidth() * a.GetHeight());
}

inline void ExpectLooksAsKept(const TImage& shown, const std::string& name)
{
    namespace fs = std::filesystem;
    const fs::path kept = fs::path(LUM_EDITOR_GOLDEN_DIR) / (name + ".png");
    const fs::path actual = fs::temp_directory_path() / (name + ".actual.png");
    WritePng(shown, actual);
    const char* update = std::getenv("LUM_UPDATE_GOLDEN");
    if (update && *update && std::string(update) != "0") {
        ASSERT_TRUE(WritePng(shown, kept));
        std::printf("wrote %s\n", kept.c_str());
        return;
    }
    TImage expected;
    ASSERT_GE(expected.Open(kept.c_str(), DUZO_OPEN_PATH), 0) << "no kept picture " << kept
                                                             << "; run with LUM_UPDATE_GOLDEN=1 to make it";
    ASSERT_GE(expected.GetImage(0), 0);
    ASSERT_EQ(expected.GetWidth(), shown.GetWidth()) << "this run's picture: " << actual;
    ASSERT_EQ(expected.GetHeight(), shown.GetHeight()) << "this run's picture: " << actual;
    const double share = DifferentShare(expected, shown, 40);
    EXPECT_LE(share, 0.004) << share * 100 << "% of the pixels differ from " << kept << "; this run's picture: "
                            << actual;
}

} // namespace lum::editor::test
