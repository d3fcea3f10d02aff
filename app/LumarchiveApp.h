// The application object: the program's start-up in its fixed order (resource
// library, the suite's start-up guards, single instance, the photo library,
// the main window, the first scene), its orderly exit, and every message box
// of the process shown in the program's own message-box dialog.
#pragma once

#include "app/CommandLine.h"
#include "app/InstanceLock.h"

#include "afxapp.h"

class CLumarchiveApp : public CWinApp {
public:
    static constexpr const char* kInstanceMutex = "FWS2-Lumarchive";
    static constexpr const char* kInitToolMutex = "FWS2-InitTool";

    CLumarchiveApp();
    ~CLumarchiveApp() override;

    BOOL InitInstance() override;
    // Tears down the scene manager, the library and the resource library; the
    // exit code is 1 when the start was refused, else the message loop's.
    int ExitInstance() override;
    // Adds the information icon when the style has none and shows the
    // program's message box; before the resource library is loaded, the
    // system's plain one.
    int DoMessageBox(LPCSTR prompt, UINT type, UINT helpId) override;

    // The parsed command line of this start.
    const LumarchiveCommandLineInfo& GetCommandLine() const { return m_commandLine; }

protected:
    // The steps of the start-up that tests replace: the photo library with its
    // first run, and the controllers of the scene table.
    virtual BOOL OpenLibrary();
    virtual void InstallScenes();
    // Shows each recovery the settings, the resource file or the library
    // reported (each once per process).
    void ShowRecoveryNotices();
    // The suite's named objects cannot be had (their folder is not the
    // user's own): tells the user, naming the folder.
    void TellSharedObjectsUnavailable();

    afx_msg void OnAppAbout();
    DECLARE_MESSAGE_MAP()

private:
    enum class Start { NotYet, Refused, HandedOver, Running };
    BOOL Refuse(const CString& message);
    // Takes the library's instance lock; FALSE ends the start: handed over to
    // the instance that runs the library, or refused, telling the user, when
    // that instance cannot be reached.
    BOOL ClaimLibrary(bool instanceInSession);
    BOOL LoadResourceLibrary();
    void ReadCalendarSettings();
    void FinishInterruptedWrites();

    LumarchiveCommandLineInfo m_commandLine;
    HMODULE m_resources { nullptr };
    HANDLE m_instanceMutex { nullptr };
    InstanceLock m_libraryLock;
    Start m_start { Start::NotYet };
    CString m_helpFilePath;
};
