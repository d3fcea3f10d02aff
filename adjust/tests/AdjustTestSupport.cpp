/*
 * Supplies the adjustment tests with throwaway folders, generated pictures and a pixel comparison,
 * and prepares the registry for the whole test process. Pictures are filled through SetPixel or
 * raw lines at three bytes a pixel, without bounds checks, so coordinates must lie inside the
 * image. Linking this code in also registers a global environment that sets up the hive before the
 * first test runs.
 */
#include "AdjustTestSupport.h"

#include "env/RegKey.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <random>

namespace fs = std::filesystem;

namespace lum::adjust::test {

TempFolder::TempFolder()
{
    std::string pattern = (fs::temp_directory_path() / "adjust-test-XXXXXX").string();
    // mkdtemp writes the final name over the X's in place. On failure the path stays empty and the
    // destructor removes nothing.
    if (mkdtemp(pattern.data()))
        m_path = pattern;
}

TempFolder::~TempFolder()
{
    std::error_code ignored;
    if (!m_path.empty())
        fs::remove_all(m_path, ignored);
}

void CopyTestPlugIns(const TempFolder& folder, const std::vector<std::string>& names)
{
    for (const std::string& name : names)
        fs::copy_file(fs::path(LUM_TEST_FILTER_DIR) / name, folder.Path() / name);
}

TImage SolidImage(int width, int height, uint8_t blue, uint8_t green, uint8_t red)
{
    TImage image;
    image.Create(width, height, 24);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            SetPixel(image, x, y, blue, green, red);
    return image;
}

TImage NoiseImage(int width, int height, uint32_t seed)
{
    TImage image;
    image.Create(width, height, 24);
    std::mt19937 random(seed);
    for (int y = 0; y < height; ++y) {
        uint8_t* line = image.GetLine(y);
        for (int i = 0; i < width * 3; ++i)
            line[i] = static_cast<uint8_t>(random());
    }
    return image;
}

// The circle is not clipped: cx and cy must be at least 20 and leave 20 more pixels to the right
// and below.
TImage RedEyePhoto(int width, int height, int cx, int cy)
{
    TImage photo = SolidImage(width, height, 150, 170, 200);
    for (int y = cy - 20; y <= cy + 20; ++y)
        for (int x = cx - 20; x <= cx + 20; ++x)
            if ((x - cx) * (x - cx) + (y - cy) * (y - cy) <= 400)
                SetPixel(photo, x, y, 30, 20, 220);
    return photo;
}

const uint8_t* PixelAt(const TImage& image, int x, int y) { return image.GetLine(y) + x * 3; }
uint8_t* PixelAt(TImage& image, int x, int y) { return image.GetLine(y) + x * 3; }

void SetPixel(TImage& image, int x, int y, uint8_t blue, uint8_t green, uint8_t red)
{
    uint8_t* pixel = PixelAt(image, x, y);
    pixel[0] = blue;
    pixel[1] = green;
    pixel[2] = red;
}

bool SamePixels(const TImage& a, const TImage& b)
{
    if (a.GetWidth() != b.GetWidth() || a.GetHeight() != b.GetHeight() || a.GetBitCount() != b.GetBitCount())
        return false;
    // Only the bytes that hold pixels count, e.g. 300 pixels of 24 bits make 900 bytes a line.
    const size_t bytes = static_cast<size_t>(a.GetWidth()) * a.GetBitCount() / 8;
    for (int y = 0; y < a.GetHeight(); ++y)
        if (std::memcmp(a.GetLine(y), b.GetLine(y), bytes) != 0)
            return false;
    return true;
}

namespace {

// The program's filter host reads the machine hive once, at its first use:
// every test process gets its own hive naming the built filters.
class MachineHive : public ::testing::Environment {
public:
    void SetUp() override
    {
        setenv("LUM_MACHINE_REGISTRY", (m_folder.Path() / "machine.json").c_str(), 1);
        ASSERT_TRUE(RegKey(RegKey::MachineSuite, nullptr).SetString("RootPath", LUM_FILTER_DIR));
    }

private:
    // Lives as long as the environment, so the hive's folder stays until googletest deletes that
    // object after the tests.
    TempFolder m_folder;
};

[[maybe_unused]] ::testing::Environment* const g_hive = ::testing::AddGlobalTestEnvironment(new MachineHive);

} // namespace

} // namespace lum::adjust::test
