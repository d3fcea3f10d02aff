// Threads and the application object of the class library: CWinThread (a
// worker running a function, or a user-interface thread with a message loop
// and idle processing), CWinApp (the one application object: start-up,
// message loop, profile settings in the registry, message boxes, documents)
// and CCommandLineInfo. Included by afxwin.h.
#pragma once

#include "afxwin.h"
#include "kernel_sync.h"

class CDocTemplate;
class CDocManager;
class CDocument;

using AFX_THREADPROC = UINT (*)(LPVOID parameter);

class CWinThread : public CCmdTarget {
    DECLARE_DYNAMIC(CWinThread)
public:
    CWinThread();
    CWinThread(AFX_THREADPROC proc, LPVOID parameter);
    ~CWinThread() override;

    // Starts the thread (held when flags has CREATE_SUSPENDED).
    BOOL CreateThread(DWORD createFlags = 0, UINT stackSize = 0, LPSECURITY_ATTRIBUTES security = nullptr);
    DWORD ResumeThread();
    int GetThreadPriority();
    BOOL SetThreadPriority(int priority);
    operator HANDLE() const { return m_hThread; }

    virtual BOOL InitInstance();
    virtual int ExitInstance();
    // The message loop: PumpMessage until WM_QUIT, OnIdle while the queue is empty.
    virtual int Run();
    virtual BOOL PreTranslateMessage(MSG* msg);
    // Answers whether more idle processing is wanted. Count 0 updates the
    // commands of the main window's controls (WM_IDLEUPDATECMDUI); count 1
    // deletes the temporary objects of FromHandle.
    virtual BOOL OnIdle(LONG count);
    virtual BOOL PumpMessage();
    virtual BOOL IsIdleMessage(MSG* msg);
    virtual CWnd* GetMainWnd();

    CWnd* m_pMainWnd { nullptr };
    CWnd* m_pActiveWnd { nullptr };
    BOOL m_bAutoDelete { TRUE };
    HANDLE m_hThread { nullptr };
    DWORD m_nThreadID { 0 };
    MSG m_msgCur {};
    LPVOID m_pThreadParams { nullptr };
    AFX_THREADPROC m_pfnThreadProc { nullptr };

private:
    static DWORD ThreadEntry(LPVOID self);
    POINT m_ptCursorLast {};
    UINT m_nMsgLast { 0 };
};

// Worker threads run `proc` and end with its result; user-interface threads
// are made from a class (DECLARE_DYNCREATE) and run its InitInstance and Run.
// Both delete their CWinThread when they end unless m_bAutoDelete is cleared.
CWinThread* AfxBeginThread(AFX_THREADPROC proc, LPVOID parameter, int priority = THREAD_PRIORITY_NORMAL,
                           UINT stackSize = 0, DWORD createFlags = 0, LPSECURITY_ATTRIBUTES security = nullptr);
CWinThread* AfxBeginThread(CRuntimeClass* threadClass, int priority = THREAD_PRIORITY_NORMAL, UINT stackSize = 0,
                           DWORD createFlags = 0, LPSECURITY_ATTRIBUTES security = nullptr);
[[noreturn]] void AfxEndThread(UINT exitCode, BOOL deleteThread = TRUE);

class CCommandLineInfo : public CObject {
public:
    enum { FileNew, FileOpen, FilePrint, FilePrintTo, FileDDE, AppUnregister, FileNothing = -1 };

    CCommandLineInfo() = default;
    // One argument; `flag` when it began with '-' or '/' (removed).
    virtual void ParseParam(LPCSTR param, BOOL flag, BOOL last);

    BOOL m_bShowSplash { TRUE };
    BOOL m_bRunEmbedded { FALSE };
    BOOL m_bRunAutomated { FALSE };
    int m_nShellCommand { FileNew };
    CString m_strFileName;
    CString m_strPrinterName;
    CString m_strDriverName;
    CString m_strPortName;

protected:
    void ParseParamFlag(LPCSTR param);
    void ParseParamNotFlag(LPCSTR param);
    void ParseLast(BOOL last);
};

class CWinApp : public CWinThread {
    DECLARE_DYNAMIC(CWinApp)
public:
    // The one application object of the process; it registers itself.
    explicit CWinApp(LPCSTR appName = nullptr);
    ~CWinApp() override;

    virtual BOOL InitApplication();
    BOOL InitInstance() override;
    int ExitInstance() override;
    int Run() override;
    BOOL OnIdle(LONG count) override;
    // Shows a message box; the program overrides it to show its own dialog.
    virtual int DoMessageBox(LPCSTR prompt, UINT type, UINT helpId);
    // The platform's plain message box, owned by the active window; used
    // before the application object exists.
    static int ShowSystemMessageBox(LPCSTR text, UINT type);

    // Settings go to HKEY_CURRENT_USER\Software\<key>\<profile name>\<section>
    // once SetRegistryKey has named the key; before that they are not kept
    // (reads answer the default).
    void SetRegistryKey(LPCSTR key);
    void SetRegistryKey(UINT keyId);
    UINT GetProfileInt(LPCSTR section, LPCSTR entry, int defaultValue);
    BOOL WriteProfileInt(LPCSTR section, LPCSTR entry, int value);
    CString GetProfileString(LPCSTR section, LPCSTR entry, LPCSTR defaultValue = nullptr);
    // A null entry deletes the section; a null value deletes the entry.
    BOOL WriteProfileString(LPCSTR section, LPCSTR entry, LPCSTR value);
    // *data is allocated with new[]; the caller deletes it.
    BOOL GetProfileBinary(LPCSTR section, LPCSTR entry, BYTE** data, UINT* bytes);
    BOOL WriteProfileBinary(LPCSTR section, LPCSTR entry, const BYTE* data, UINT bytes);
    // Opens (creating) the application's key or a section of it; the caller closes it.
    HKEY GetAppRegistryKey();
    HKEY GetSectionKey(LPCSTR section);
    void LoadStdProfileSettings(UINT maxMru = 4);
    void Enable3dControls() { }

    void BeginWaitCursor();
    void EndWaitCursor();
    void RestoreWaitCursor();

    // Splits the process's command line and hands each argument to `info`.
    // "-x" is a switch; so is "/x" unless it is a path (it holds another '/'
    // or names something that exists).
    void ParseCommandLine(CCommandLineInfo& info);
    // FileNew makes the first document with its frame and view; FALSE when that failed.
    BOOL ProcessShellCommand(CCommandLineInfo& info);
    void AddDocTemplate(CDocTemplate* docTemplate);
    void CloseAllDocuments(BOOL endSession);
    virtual CDocument* OpenDocumentFile(LPCSTR fileName);
    afx_msg void OnFileNew();
    afx_msg void OnFileOpen();
    afx_msg void OnFilePrintSetup();
    afx_msg void OnAppExit();

    LPCSTR m_pszAppName { nullptr };
    LPCSTR m_pszExeName { nullptr };
    LPCSTR m_pszRegistryKey { nullptr };
    LPCSTR m_pszProfileName { nullptr };
    LPCSTR m_pszHelpFilePath { nullptr };
    HINSTANCE m_hInstance { nullptr };
    LPSTR m_lpCmdLine { nullptr };
    int m_nCmdShow { SW_SHOWNORMAL };
    int m_nWaitCursorCount { 0 };
    HCURSOR m_hcurWaitCursorRestore { nullptr };
    CDocManager* m_pDocManager { nullptr };

    // Command-line arguments without the program (set by AfxWinMain; read
    // from the process when not set).
    CStringArray m_arguments;

    // Sets m_pszExeName, and m_pszAppName when the application has no name yet
    // (the string AFX_IDS_APP_TITLE, else the executable's name).
    void SetExeName(LPCSTR name);

    DECLARE_MESSAGE_MAP()

private:
    CString m_appName;
    CString m_exeName;
    CString m_registryKey;
    CString m_profileName;
};

// The class library's main: InitApplication, InitInstance, then Run (or
// ExitInstance when InitInstance fails). Answers the exit code.
int AfxWinMain(int argc, char** argv, int cmdShow = SW_SHOWNORMAL);

// The standard command ids the class library handles.
#define ID_FILE_NEW 0xE100
#define ID_FILE_OPEN 0xE101
#define ID_FILE_CLOSE 0xE102
#define ID_FILE_SAVE 0xE103
#define ID_FILE_SAVE_AS 0xE104
#define ID_FILE_PAGE_SETUP 0xE105
#define ID_FILE_PRINT_SETUP 0xE106
#define ID_FILE_PRINT 0xE107
#define ID_FILE_PRINT_DIRECT 0xE108
#define ID_FILE_PRINT_PREVIEW 0xE109
#define ID_APP_ABOUT 0xE140
#define ID_APP_EXIT 0xE141
#define ID_HELP_INDEX 0xE142
#define ID_HELP_FINDER 0xE143
#define ID_HELP_USING 0xE144
#define ID_CONTEXT_HELP 0xE145
#define ID_HELP 0xE146
#define ID_DEFAULT_HELP 0xE147
#define AFX_IDS_APP_TITLE 0xE000
#define AFX_IDS_IDLEMESSAGE 0xE001
#define AFX_IDW_PANE_FIRST 0xE900
