// A copy killed in the middle leaves no file under the photo's name and the
// source as it was; the next import copies it.
#include "import/ImportFileItem.h"

#include "ImportTestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

// The size of the first file in the folder whose name is not `except`, -1 when none.
long long PartialSize(const std::string& folder)
{
    for (const auto& entry : fs::directory_iterator(folder))
        if (entry.is_regular_file())
            return static_cast<long long>(entry.file_size());
    return -1;
}

TEST(CopyKillTest, AKilledCopyLeavesNoFileUnderThePhotosNameAndTheNextCopyTakesIt)
{
    ImportTempDir dir;
    std::string source = dir / "card/DCIM/100CANON/IMG_0001.JPG";
    std::string destination = dir / "Pictures/today";
    fs::create_directories(fs::path(source).parent_path());
    fs::create_directories(destination);
    // The source is a pipe, so the copy is certainly under way when it is killed.
    ASSERT_EQ(mkfifo(source.c_str(), 0600), 0);

    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ImportFileItem item(source);
        _exit(item.CopyTo(destination.c_str()) ? 0 : 1);
    }
    int pipe = open(source.c_str(), O_WRONLY);
    ASSERT_GE(pipe, 0);
    std::string half(256 * 1024, 'x');
    ASSERT_EQ(write(pipe, half.data(), half.size()), static_cast<ssize_t>(half.size()));
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (PartialSize(destination) < static_cast<long long>(half.size()) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_EQ(PartialSize(destination), static_cast<long long>(half.size())) << "the copy is half done";
    kill(child, SIGKILL);
    int status = 0;
    waitpid(child, &status, 0);
    close(pipe);
    ASSERT_TRUE(WIFSIGNALED(status));

    EXPECT_FALSE(fs::exists(destination + "/IMG_0001.JPG")) << "no cut-off photo under its name";
    EXPECT_TRUE(fs::is_fifo(source)) << "the source is as it was";

    // The card's real picture: the next import copies it under its own name.
    fs::remove(source);
    ImportTempDir::Write(source, "the whole picture");
    ImportFileItem again(source);
    ASSERT_TRUE(again.CopyTo(destination.c_str()));
    EXPECT_EQ(again.GetTarget(), destination + "/IMG_0001.JPG");
    EXPECT_EQ(ImportTempDir::Read(again.GetTarget()), "the whole picture");
}

} // namespace
