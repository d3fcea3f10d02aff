// The automatic import of a medium the desktop announced: its new pictures
// (those of its camera folders that the medium's import log does not hold
// unchanged) are copied into a new dated folder of the user's pictures,
// registered in the library, logged on the medium and, when the user wants,
// deleted from it afterwards. Lives on the stack of one handler on the
// user-interface thread.
#pragma once

#include "import/ImportFileItem.h"
#include "import/ImportLog.h"

#include <string>
#include <vector>

class DbManager;

class VLAutoAcquire {
public:
    // allTypes: every file of the camera folders, not only images; onlyNew:
    // leave out what the log holds unchanged.
    VLAutoAcquire(bool allTypes, bool onlyNew);
    virtual ~VLAutoAcquire() = default;

    // The medium (its mount point, or any path on it) when it is an import
    // medium: mounted, with camera pictures under DCIM. False changes nothing.
    bool SetDrive(const char* root);
    // True when at least one file was listed.
    bool MakeFileList();
    // Copies the list into a new dated folder, logs what was copied; true
    // when every listed file was copied (also for an empty list).
    bool ImportFile();
    // Deletes each copied source whose copy is verified; true when all were.
    bool DeleteOriginals();
    std::string GetTargetFolder() const { return m_targetFolder; }

    const std::vector<ImportFileItem>& GetFileList() const { return m_files; }
    // The library to register in; the process's when none is set.
    void SetManager(DbManager* manager) { m_manager = manager; }
    // "<base>/<date>", or "<base>/<date> (n)" for the first n that is free:
    // no file or folder there, and no keyword of that name in the library.
    static std::string MakeTargetFolder(const std::string& base, const std::string& date, DbManager* library);
    // Today in the user's short date format, with '/' made '-'.
    static std::string TodayText();

private:
    std::string m_drive;
    bool m_allTypes;
    bool m_onlyNew;
    std::string m_targetFolder;
    std::vector<ImportFileItem> m_files;
    ImportLog m_log;
    DbManager* m_manager { nullptr };
};
