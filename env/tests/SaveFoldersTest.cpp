// The program's own folders are never where a save starts or lands, however
// the path is spelled; the start folder falls back to the user's last save
// folder, then the pictures folder.
#include "env/AppEnv.h"
#include "env/SaveFolders.h"
#include "kernel_files.h"

#include "MediaCacheFolder.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace {

// The tests append folder names straight to this text, so they rely on it ending in a separator.
std::string ProgramTempFolder()
{
    char path[MAX_PATH] = "";
    GetTempPath(sizeof path, path);
    return path;
}

TEST(SaveFolders, TheProgramsOwnFoldersAreScratchHoweverTheyAreSpelled)
{
    TempDir mine("savefolders");
    const std::string temp = ProgramTempFolder();
    const MediaCacheFolder folder(temp);
    ASSERT_FALSE(folder.Path().empty());
    // The last part of the cache folder's path is kept so that the cases can spell the same folder
    // in other ways.
    const std::string number = std::filesystem::path(folder.Path()).filename().string();
    const std::string cache = "VLQVCache/" + number;
    std::filesystem::create_directories(mine / "moved-cache");
    // The link lies outside the temporary folder but leads into it, so comparing the path's text
    // alone would miss it.
    std::filesystem::create_directory_symlink(temp + "VLQVCache", mine / "link-into-cache");
    // This folder is outside the temporary folder too, and counts as scratch only because it is
    // registered here.
    lum::AddProgramScratchFolder(mine / "moved-cache");
    struct Case {
        const char* name;
        std::string path;
        bool scratch;
    } cases[] = {
        { "a server photo's copy", temp + cache + "/IMG_0001.jpg", true },
        { "the temporary folder itself", temp, true },
        { "a file not written yet", temp + cache + "/new name.png", true },
        { "through ..", temp + "VLQVCache/../" + cache + "/IMG_0001.jpg", true },
        { "out of it through ..", temp + "VLQVCache/../../elsewhere/a.jpg", false },
        { "through a link", mine / ("link-into-cache/" + number + "/IMG_0001.jpg"), true },
        { "a cache root of the user's choice", mine / "moved-cache/a.jpg", true },
        { "a folder of the user's", mine / "photos/a.jpg", false },
        { "a name beginning like the temporary folder", temp.substr(0, temp.size() - 1) + "-other/a.jpg", false },
        { "nothing", "", false },
    };
    // The false cases guard the edges: ".." may lead back out of the temporary folder, and a
    // sibling whose name merely begins with the folder's name must not match, so whole path
    // components have to be compared.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(lum::IsInProgramScratch(c.path), c.scratch) << c.path;
    }
}

// The order of the steps matters: the remembered folder persists between calls, so the pictures
// fallback is checked before anything is remembered.
TEST(SaveFolders, ADialogStartsInTheSourceFolderElseTheLastSaveFolderElsePictures)
{
    TempDir mine("savestart");
    const MediaCacheFolder folder(ProgramTempFolder());
    ASSERT_FALSE(folder.Path().empty());
    const std::string& cache = folder.Path();
    std::filesystem::create_directories(mine / "photos");
    std::filesystem::create_directories(mine / "saved");
    const char* pictures = AppEnv::Instance()->GetMyPicturesPath();
    // The expectations below build a std::string from this pointer, which must not be null.
    ASSERT_TRUE(pictures && *pictures);

    // The trailing separator is dropped from the answer.
    EXPECT_EQ(lum::SaveStartFolder(mine / "photos/"), mine / "photos") << "a folder of the user's, as it is";
    EXPECT_EQ(lum::SaveStartFolder(cache), std::string(pictures)) << "nothing saved yet: the pictures folder";
    EXPECT_EQ(lum::SaveStartFolder(mine / "gone"), std::string(pictures));
    // Remembering a scratch folder has no effect, so the next answer is still the pictures folder.
    lum::RememberSaveFolder(cache);
    EXPECT_EQ(lum::SaveStartFolder(cache), std::string(pictures)) << "the cache is never remembered";
    lum::RememberSaveFolder(mine / "saved/");
    EXPECT_EQ(lum::SaveStartFolder(cache), mine / "saved");
    EXPECT_EQ(lum::SaveStartFolder(""), mine / "saved");
    // Whether the remembered folder exists is judged when a start folder is asked for, not only
    // when it is stored.
    std::filesystem::remove(mine / "saved");
    EXPECT_EQ(lum::SaveStartFolder(cache), std::string(pictures)) << "a remembered folder that is gone";
}

} // namespace
