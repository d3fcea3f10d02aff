// The help command's files of optional parts: kept in the program folder while
// their part is installed, else in its "Backup" subfolder.
#include "app/MainFrame.h"

#include "env/tests/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace {

// Runs CMainFrame::MoveHelpFiles on real files in a temporary program folder and compares where
// each help file stands before and after. A row writes the files its letters name, makes one call,
// then reads both folders back as letters. The online flag governs ManageGP.chm and the media flag
// ZMServer.chm, independently of each other. The second test blocks the Backup folder and expects
// the help file to stay put.
TEST(HelpFiles, EachPartsHelpFileStandsInTheProgramFolderOnlyWhileItsPartIsInstalled)
{
    struct Case {
        const char* name;
        BOOL online, media;
        const char* inFolder;  // files in the program folder before: "G" ManageGP.chm, "Z" ZMServer.chm
        const char* inBackup;
        const char* folderAfter;
        const char* backupAfter;
    } cases[] = {
        { "neither part installed: both go to Backup", FALSE, FALSE, "GZ", "", "", "GZ" },
        { "both installed: both come back", TRUE, TRUE, "", "GZ", "GZ", "" },
        { "online service only", TRUE, FALSE, "Z", "G", "G", "Z" },
        { "media servers only", FALSE, TRUE, "G", "Z", "Z", "G" },
        { "installed and present: nothing moves", TRUE, TRUE, "GZ", "", "GZ", "" },
        { "a missing file is not moved", FALSE, TRUE, "", "", "", "" },
        { "a file in both places stays in both", FALSE, FALSE, "G", "G", "G", "G" },
    };
    const auto names = [](const char* letters) {
        std::vector<std::string> out;
        for (const char* c = letters; *c; ++c)
            out.push_back(*c == 'G' ? "ManageGP.chm" : "ZMServer.chm");
        // Every letter other than 'G' yields ZMServer.chm, so a new letter in the table needs a
        // branch here.
        return out;
    };
    // Letters come out in the fixed order G, Z, so a table row must say "GZ"; "ZG" would not
    // match.
    const auto present = [](const std::string& folder) {
        std::string letters;
        if (std::filesystem::exists(folder + "/ManageGP.chm"))
            letters += 'G';
        if (std::filesystem::exists(folder + "/ZMServer.chm"))
            letters += 'Z';
        return letters;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir { "help-files" };
        const std::string folder = dir.path(), backup = folder + "/Backup";
        // Backup is made beforehand only for rows that put a file in it; in the others the call
        // itself has to create it, which the directory check below relies on.
        if (*c.inBackup)
            std::filesystem::create_directories(backup);
        for (const std::string& name : names(c.inFolder))
            TempDir::Write(folder + "/" + name, "folder's " + name);
        for (const std::string& name : names(c.inBackup))
            TempDir::Write(backup + "/" + name, "backup's " + name);
        CMainFrame::MoveHelpFiles(folder.c_str(), c.online, c.media);
        EXPECT_EQ(present(folder), c.folderAfter);
        EXPECT_EQ(present(backup), c.backupAfter);
        EXPECT_TRUE(std::filesystem::is_directory(backup)) << "Backup is made when missing";
        // Holds only for a row that starts with files in the folder alone and ends with the folder
        // empty, as "GZ" to "" does. The text written above names its place of origin, so reading
        // it back shows the file was moved unchanged.
        if (*c.inFolder && !*c.inBackup && !*c.folderAfter) {
            for (const std::string& name : names(c.inFolder)) {
                EXPECT_EQ(TempDir::Read(backup + "/" + name), "folder's " + name) << "moved as it was";
            }
        }
    }
}

TEST(HelpFiles, NothingMovesWhenBackupCannotBeAFolder)
{
    TempDir dir { "help-files" };
    const std::string folder = dir.path();
    // A plain file takes the name Backup, so no directory can be created there. Both parts are
    // passed as not installed, which would otherwise send ManageGP.chm away.
    TempDir::Write(folder + "/Backup", "a file in the way");
    TempDir::Write(folder + "/ManageGP.chm", "help");
    CMainFrame::MoveHelpFiles(folder.c_str(), FALSE, FALSE);
    EXPECT_TRUE(std::filesystem::exists(folder + "/ManageGP.chm"));
    EXPECT_EQ(TempDir::Read(folder + "/Backup"), "a file in the way");
}

} // namespace
