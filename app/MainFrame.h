// The program's main frame: what the frame base does, plus acting on a command
// line (the first start's, or one a second start handed over), the relay of
// online-album notices.
#pragma once

#include "app/CommandLine.h"
#include "appframe/VLMainFrm.h"

#include <vector>

class CMainFrame : public VLMainFrm {
    DECLARE_DYNCREATE(CMainFrame)
public:
    CMainFrame();
    ~CMainFrame() override;

    // Chooses and opens the first scene, or acts on a handed-over line:
    // automatic import from a drive, registering a folder, the import scenes,
    // an online-album invitation file, else the browser. FALSE never happens
    // for a well-formed line (a folder that cannot be registered is reported
    // and the browser opens).
    BOOL ProcessCommandLine(const LumarchiveCommandLineInfo& line);

    // Keeps the help files of optional parts where the help viewer looks only
    // while their part is installed: "ManageGP.chm" (the online service) and
    // "ZMServer.chm" (media servers) go from `programFolder` into its
    // "Backup" subfolder while their part is missing and come back once it
    // is there. Moves that fail are ignored.
    static void MoveHelpFiles(const char* programFolder, BOOL onlineService, BOOL mediaServers);

protected:
    afx_msg void OnDestroy();
    afx_msg void OnHelpCommand();
    afx_msg LRESULT OnSecondInstance(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnOnlineItemReady(WPARAM wParam, LPARAM lParam);
    DECLARE_MESSAGE_MAP()

private:
    BOOL StartAutoPlay(const LumarchiveCommandLineInfo& line);
    BOOL RegisterFolder(const char* folder);
    void AcceptInvitation(const char* path);
};
