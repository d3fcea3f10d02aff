// What the library asks of the person at the screen: a message, a yes-or-no
// question, the choice among new picture folders, and the first run's jobs,
// which fill the library under a progress window. The library shows no window
// of its own: the application sets the dialogs (photodb/ui, InstallDbDialogs)
// once at start-up, before any thread uses the library.
#pragma once

#include "photodb/FolderRecords.h"

#include "wintypes.h"

#include <string>
#include <vector>

class DbManager;
class NameTree;

// A first-run job and its input, which stays the caller's until the job ended.
struct DbFirstRunJob {
    // Any other mode ends the job at once.
    enum Mode { LegacyList = 1, Defaults = 3, Folders = 5 };
    int mode { Defaults };
    // The caption's string id, -1 for the window's own text.
    int captionId { -1 };
    // Folders: create the initial keywords and import the samples first.
    BOOL initialKeywords { FALSE };
    // Folders: the confirmed rows; the excluded ones are skipped.
    const std::vector<RegisteredFolderRow>* rows { nullptr };
    // LegacyList: the older version's folder groups.
    const NameTree* tree { nullptr };
};

class DbUserInterface {
public:
    virtual ~DbUserInterface() = default;
    // Shows a refusal; the user can only acknowledge it.
    virtual void ShowMessage(const std::string& text) = 0;
    // 1 when the user answered yes.
    virtual BOOL AskYesNo(const std::string& text) = 0;
    // Offers the new picture folders; 1 when the user confirmed, with the
    // folders the user declined marked excluded.
    virtual BOOL ConfirmFolders(std::vector<RegisteredFolderRow>& rows) = 0;
    // Runs the job over the library to its end while showing its progress.
    virtual void RunFirstRunJob(DbManager& library, const DbFirstRunJob& job) = 0;
};

// The interface in use; none until the application sets one.
void SetDbUserInterface(DbUserInterface* ui);
DbUserInterface* GetDbUserInterface();
