/*
 * Turns the library's messages, questions, folder confirmations and first-run jobs into modal
 * windows, so each call returns only when its window has closed.
 */
#include "photodb/ui/DbDialogs.h"

#include "photodb/DbStrings.h"
#include "photodb/ui/UIFolderChecklistDlg.h"
#include "photodb/ui/UIVLADOProgressDlg.h"

#include "resources/photodb_ids.h"

#include "user.h"

void DbDialogs::ShowMessage(const std::string& text)
{
    MessageBox(nullptr, text.c_str(), LoadDbString(IDS_PROGRAM_TITLE).c_str(), MB_OK);
}

BOOL DbDialogs::AskYesNo(const std::string& text)
{
    return MessageBox(nullptr, text.c_str(), LoadDbString(IDS_PROGRAM_TITLE).c_str(), MB_YESNO | MB_ICONQUESTION) ==
           IDYES;
}

BOOL DbDialogs::ConfirmFolders(std::vector<RegisteredFolderRow>& rows)
{
    UIFolderChecklistDlg checklist(rows);
    return checklist.DoModal() == IDOK;
}

void DbDialogs::RunFirstRunJob(DbManager& library, const DbFirstRunJob& job)
{
    UIVLADOProgressDlg dialog;
    dialog.SetManager(&library);
    dialog.SetJobMode(job.mode);
    dialog.SetCaptionId(job.captionId);
    dialog.SetInitialKeywords(job.initialKeywords);
    // Without rows or a tree the dialog keeps its own empty ones.
    if (job.rows)
        dialog.SetFolderRows(*job.rows);
    if (job.tree)
        dialog.SetNameTree(*job.tree);
    dialog.DoModal();
}

void InstallDbDialogs()
{
    // Static because the library keeps using the pointer after this function has returned.
    static DbDialogs dialogs;
    SetDbUserInterface(&dialogs);
}
