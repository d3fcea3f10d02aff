// The library's user interface as dialogs: plain message boxes, the checklist
// of new picture folders and the job dialog. The application installs it at
// start-up, before the first run (DbManager::InitDB) and before any thread
// uses the library.
#pragma once

#include "photodb/DbUserInterface.h"

class DbDialogs : public DbUserInterface {
public:
    void ShowMessage(const std::string& text) override;
    BOOL AskYesNo(const std::string& text) override;
    BOOL ConfirmFolders(std::vector<RegisteredFolderRow>& rows) override;
    void RunFirstRunJob(DbManager& library, const DbFirstRunJob& job) override;
};

// Sets the process's dialogs as the library's user interface.
void InstallDbDialogs();
