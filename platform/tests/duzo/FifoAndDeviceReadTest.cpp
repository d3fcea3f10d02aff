// A FIFO or a device named like a photo is no picture: every reader of the
// imaging library answers at once, without waiting for a writer.
#include "TestPictures.h"
#include "duzo_preview.h"
#include "test_fifo_watch.h"

#include <fcntl.h>
#include <filesystem>
#include <gtest/gtest.h>
#include <memory>
#include <unistd.h>

using namespace duzotest;

TEST(FifoAndDeviceReadTest, FifosAndDevicesNamedLikePhotosAreNoPictures)
{
    Folder dir;
    const std::string fifo = dir.File("fifo.jpg");
    ASSERT_TRUE(lum::test::MakeFifo(fifo));
    const std::string zero = dir.File("zero.jpg");
    // Reading /dev/zero never comes to an end, so a reader that tried to load the whole file would
    // hang here.
    std::filesystem::create_symlink("/dev/zero", zero);

    // Set up before the first reader runs and asked after the last, so one answer covers every
    // call in the loop.
    lum::test::FifoWatch watch({ fifo });
    for (const std::string& path : { fifo, zero }) {
        SCOPED_TRACE(path);
        EXPECT_EQ(TImageGenerator::GetImageType(path.c_str(), -1, 1), 0) << "not typed by its name either";
        EXPECT_EQ(std::unique_ptr<TImage>(TImageGenerator::CreateInstance(path.c_str(), -1)), nullptr);
        TImage picture;
        EXPECT_LT(picture.Open(path.c_str(), DUZO_OPEN_PATH), 0);
        EXPECT_EQ(TImageJPEG::GetJPEGType(path.c_str()), 0);
        EXPECT_FALSE(DecodeEmbeddedPreview(path.c_str(), 72, 72, &picture));
        EXPECT_FALSE(TExifFile(path.c_str()).isExifFile());
        // O_NONBLOCK keeps the test itself from waiting on the FIFO. If the open fails, -1 is
        // passed on, and SetOrientation must refuse that as well.
        const int fd = open(path.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
        EXPECT_FALSE(TExifFile::SetOrientation(fd, 6));
        if (fd >= 0)
            close(fd);
    }
    EXPECT_FALSE(watch.Waited());
}
