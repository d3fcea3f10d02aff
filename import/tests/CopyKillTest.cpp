// A copy killed in the middle leaves no file under the photo's name and the
// source as it was; the next start removes its temporary and the next import
// copies it.
#include "import/ImportFileItem.h"

#include "ImportTestSupport.h"
#include "env/Leftovers.h"
#include "kernel/CopyHook.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

constexpr long long kHalf = 256 * 1024;
int g_halfDone = -1; // the child tells its parent through this pipe

// The size of the first file in the folder whose name is not `except`, -1 when none.
long long PartialSize(const std::string& folder)
{
    for (const auto& entry : fs::directory_iterator(folder))
        if (entry.is_regular_file())
            return static_cast<long long>(entry.file_size());
    return -1;
}

// Holds the copy for good once half of the picture is written, and says so.
void HoldAtHalf(const char*, long long copied)
{
    if (copied < kHalf)
        return;
    (void)!::write(g_halfDone, "h", 1);
    for (;;)
        ::pause();
}

TEST(CopyKillTest, AKilledCopyLeavesNoFileUnderThePhotosNameAndTheNextCopyTakesIt)
{
    ImportTempDir dir;
    std::string source = dir / "card/DCIM/100CANON/IMG_0001.JPG";
    std::string destination = dir / "Pictures/today";
    fs::create_directories(fs::path(source).parent_path());
    fs::create_directories(destination);
    const std::string picture(2 * kHalf, 'x');
    ImportTempDir::Write(source, picture);
    int halfDone[2];
    ASSERT_EQ(pipe2(halfDone, O_CLOEXEC), 0);

    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The copy is certainly under way when it is killed: held half done.
        g_halfDone = halfDone[1];
        lum::kernel::SetCopyHook(HoldAtHalf);
        ImportFileItem item(source);
        _exit(item.CopyTo(destination.c_str()) ? 0 : 1);
    }
    ::close(halfDone[1]);
    pollfd told { halfDone[0], POLLIN, 0 };
    ASSERT_EQ(poll(&told, 1, 20000), 1) << "the copy got half way";
    ::close(halfDone[0]);
    ASSERT_EQ(PartialSize(destination), kHalf) << "the copy is half done";
    kill(child, SIGKILL);
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status));

    EXPECT_FALSE(fs::exists(destination + "/IMG_0001.JPG")) << "no cut-off photo under its name";
    EXPECT_EQ(ImportTempDir::Read(source), picture) << "the source is as it was";
    // What the kill left is the copy's own temporary: never listed as a photo,
    // and removed by the next start's sweep.
    std::vector<std::string> left;
    for (const auto& entry : fs::directory_iterator(destination))
        left.push_back(entry.path().filename().string());
    ASSERT_EQ(left.size(), 1u);
    EXPECT_TRUE(lum::IsLeftoverTemporaryName(left[0])) << left[0];
    EXPECT_EQ(lum::RemoveLeftoverTemporaries({ destination }, 0), 1);
    EXPECT_TRUE(fs::is_empty(destination));

    // The next import copies it whole under its own name.
    ImportFileItem again(source);
    ASSERT_TRUE(again.CopyTo(destination.c_str()));
    EXPECT_EQ(again.GetTarget(), destination + "/IMG_0001.JPG");
    EXPECT_EQ(ImportTempDir::Read(again.GetTarget()), picture);
}

} // namespace
