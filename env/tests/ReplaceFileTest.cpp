#include "env/ReplaceFile.h"

#include "TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace {

namespace fs = std::filesystem;

TEST(ReplaceFile, TheTemporaryLiesBesideTheTargetAndKeepsItsExtension)
{
    const std::string temporary = lum::TemporaryBeside("/photos/2024/beach.jpg");
    EXPECT_EQ(fs::path(temporary).parent_path(), "/photos/2024");
    EXPECT_EQ(fs::path(temporary).extension(), ".jpg");
    EXPECT_EQ(fs::path(temporary).filename().string().rfind(".~", 0), 0u) << "hidden";
    EXPECT_NE(temporary, "/photos/2024/beach.jpg");
}

// A complete temporary replaces the target; a failed rename (the target is a
// folder that is not empty) or a missing temporary leaves the target as it was
// and no temporary behind.
TEST(ReplaceFile, ReplacesOnlyWithACompleteTemporaryAndCleansUpOnFailure)
{
    TempDir dir;
    const std::string target = dir / "photo.jpg";
    TempDir::Write(target, "old");
    std::string temporary = lum::TemporaryBeside(target);
    TempDir::Write(temporary, "new");
    ASSERT_TRUE(lum::ReplaceWithTemporary(temporary, target));
    EXPECT_EQ(TempDir::Read(target), "new");
    EXPECT_FALSE(fs::exists(temporary));

    const std::string folder = dir / "folder.jpg";
    fs::create_directory(folder);
    TempDir::Write(folder + "/inside", "x");
    temporary = lum::TemporaryBeside(folder);
    TempDir::Write(temporary, "new");
    EXPECT_FALSE(lum::ReplaceWithTemporary(temporary, folder));
    EXPECT_TRUE(fs::is_directory(folder));
    EXPECT_FALSE(fs::exists(temporary));

    EXPECT_FALSE(lum::ReplaceWithTemporary(dir / "never-written.jpg", target));
    EXPECT_EQ(TempDir::Read(target), "new");
}

} // namespace
