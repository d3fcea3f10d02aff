/*
 * Runs the application and its threads, and keeps its settings. AfxWinMain takes the application
 * object that the constructor registered, fills in names and arguments, starts the display, and
 * calls InitApplication and InitInstance, then Run, or ExitInstance if either fails. Other threads
 * enter through ThreadEntry, which calls a plain procedure or follows the same path from
 * InitInstance on. The current thread object is kept in ThreadState, on which AfxGetThread and the
 * clean-up at thread end depend. Settings live in the registry, and SetRegistryKey must come
 * before the first profile call.
 */
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "afx/ThreadState.h"
#include "afxdoc.h"
#include "afxwin.h"
#include "kernel_handles.h"
#include "kernel_locale.h"
#include "kernel_sync.h"
#include "kernel_system.h"
#include "registry.h"
#include "user_display.h"
#include "user_resource.h"

IMPLEMENT_DYNAMIC(CWinThread, CCmdTarget)
IMPLEMENT_DYNAMIC(CWinApp, CWinThread)

using lum::afx::DeleteTempMaps;
using lum::afx::GetThreadState;

namespace {

CWinApp* g_app = nullptr;               // set once by the application object's constructor
HINSTANCE g_resourceHandle = nullptr;   // set at start-up, before other threads run

} // namespace

// Temporary wrappers last only until the next call of this, which comes at the end of an idle
// round or of the thread. A pointer to one must not be kept across a return to the message loop.
void lum::afx::DeleteTempMaps()
{
    CWnd::DeleteTempMap();
    CDC::DeleteTempMap();
    CGdiObject::DeleteTempMap();
    CImageList::DeleteTempMap();
    CMenu::DeleteTempMap();
}

lum::afx::ThreadState::~ThreadState()
{
    DeleteTempMaps();
}

// ---- Application-wide services ----

CWinApp* AfxGetApp()
{
    return g_app;
}

// A thread without a CWinThread of its own gets the application object; before that is
// constructed, the answer is null.
CWinThread* AfxGetThread()
{
    CWinThread* thread = GetThreadState().thread;
    return thread ? thread : g_app;
}

CWnd* AfxGetMainWnd()
{
    CWinThread* thread = AfxGetThread();
    return thread ? thread->GetMainWnd() : nullptr;
}

HINSTANCE AfxGetInstanceHandle()
{
    return g_app && g_app->m_hInstance ? g_app->m_hInstance : GetModuleHandle(nullptr);
}

HINSTANCE AfxGetResourceHandle()
{
    // Null stands for the resource source of the resource library.
    return g_resourceHandle;
}

void AfxSetResourceHandle(HINSTANCE resource)
{
    g_resourceHandle = resource;
    lum::SetResourceSource(resource);
}

LPCSTR AfxGetAppName()
{
    return g_app ? g_app->m_pszAppName : "";
}

int AfxMessageBox(LPCSTR text, UINT type, UINT helpId)
{
    CWinApp* app = AfxGetApp();
    return app ? app->DoMessageBox(text, type, helpId) : CWinApp::ShowSystemMessageBox(text, type);
}

int AfxMessageBox(UINT textId, UINT type, UINT helpId)
{
    CString text;
    text.LoadString(textId);
    return AfxMessageBox(text, type, helpId == static_cast<UINT>(-1) ? textId : helpId);
}

BOOL AfxEnableControlContainer()
{
    return TRUE;
}

BOOL AfxOleInit()
{
    return TRUE;
}

// ---- CWinThread ----

CWinThread::CWinThread() = default;

CWinThread::CWinThread(AFX_THREADPROC proc, LPVOID parameter) : m_pThreadParams(parameter), m_pfnThreadProc(proc) { }

CWinThread::~CWinThread()
{
    // A thread object that ends while its thread still runs (an application object
    // that AfxWinMain ran, then destroyed) must not stay that thread's current one.
    if (GetThreadState().thread == this)
        GetThreadState().thread = nullptr;
    if (m_hThread)
        CloseHandle(m_hThread);
}

// Runs in the new thread. A procedure, if given, replaces the whole message loop. Otherwise a
// FALSE from InitInstance leads straight to ExitInstance, while Run calls ExitInstance itself when
// the loop ends.
DWORD CWinThread::ThreadEntry(LPVOID parameter)
{
    auto* thread = static_cast<CWinThread*>(parameter);
    GetThreadState().thread = thread;
    DWORD exitCode = 0;
    if (thread->m_pfnThreadProc) {
        exitCode = thread->m_pfnThreadProc(thread->m_pThreadParams);
    } else if (!thread->InitInstance()) {
        exitCode = static_cast<DWORD>(thread->ExitInstance());
    } else {
        exitCode = static_cast<DWORD>(thread->Run());
    }
    // The wrappers and the current-thread pointer go before the object is deleted, so that
    // AfxGetThread no longer finds it on this thread. The exit code sits in a local because the
    // object may be gone when it is returned.
    DeleteTempMaps();
    GetThreadState().thread = nullptr;
    if (thread->m_bAutoDelete)
        delete thread;
    return exitCode;
}

BOOL CWinThread::CreateThread(DWORD createFlags, UINT stackSize, LPSECURITY_ATTRIBUTES security)
{
    DWORD id = 0;
    // Started held, so that m_hThread and m_nThreadID are set before the
    // thread can end (and delete this object).
    m_hThread = ::CreateThread(security, stackSize, &CWinThread::ThreadEntry, this, CREATE_SUSPENDED, &id);
    if (!m_hThread)
        return FALSE;
    m_nThreadID = id;
    // Once the thread runs it may finish and delete this object, so no member is touched after
    // this.
    if (!(createFlags & CREATE_SUSPENDED))
        ::ResumeThread(m_hThread);
    return TRUE;
}

DWORD CWinThread::ResumeThread()
{
    return ::ResumeThread(m_hThread);
}

int CWinThread::GetThreadPriority()
{
    return ::GetThreadPriority(m_hThread);
}

BOOL CWinThread::SetThreadPriority(int priority)
{
    return ::SetThreadPriority(m_hThread, priority);
}

// A thread class that does not override this ends at once, through ExitInstance.
BOOL CWinThread::InitInstance()
{
    return FALSE;
}

int CWinThread::ExitInstance()
{
    // After WM_QUIT, m_msgCur still holds that message, and its wParam is the code given to
    // PostQuitMessage.
    return static_cast<int>(m_msgCur.wParam);
}

CWnd* CWinThread::GetMainWnd()
{
    if (m_pActiveWnd)
        return m_pActiveWnd;
    return m_pMainWnd;
}

// TRUE means the message is used up, and PumpMessage then does not dispatch it.
BOOL CWinThread::PreTranslateMessage(MSG* msg)
{
    // Thread messages (no window) go to the thread's own map.
    if (!msg->hwnd) {
        if (const AFX_MSGMAP_ENTRY* entry = FindMessageEntry(msg->message, 0, 0)) {
            AFX_MSGCALL call;
            call.message = msg->message;
            call.wParam = msg->wParam;
            call.lParam = msg->lParam;
            entry->pfn(this, call);
            return TRUE;
        }
    }
    CWnd* main = GetMainWnd();
    if (CWnd::WalkPreTranslateTree(main ? main->m_hWnd : nullptr, msg))
        return TRUE;
    // A message for a window outside the main window (a modeless popup) still
    // meets the main window's translation (its accelerators).
    if (main && msg->hwnd && !::IsChild(main->m_hWnd, msg->hwnd) && main->m_hWnd != msg->hwnd)
        return main->PreTranslateMessage(msg);
    return FALSE;
}

BOOL CWinThread::PumpMessage()
{
    if (!::GetMessage(&m_msgCur, nullptr, 0, 0))
        return FALSE;
    if (!PreTranslateMessage(&m_msgCur)) {
        ::TranslateMessage(&m_msgCur);
        ::DispatchMessage(&m_msgCur);
    }
    return TRUE;
}

BOOL CWinThread::IsIdleMessage(MSG* msg)
{
    // A mouse move to where the cursor already was, and the caret's blink,
    // do not restart idle processing.
    if (msg->message == WM_MOUSEMOVE || msg->message == WM_NCMOUSEMOVE) {
        // Only a repeat of the same message at the same point is ignored: a move to (10, 5)
        // counts, a second one there does not.
        if (m_nMsgLast == msg->message && m_ptCursorLast.x == msg->pt.x && m_ptCursorLast.y == msg->pt.y)
            return FALSE;
        m_ptCursorLast = msg->pt;
        m_nMsgLast = msg->message;
        return TRUE;
    }
    // Painting does not count either, since idle work that makes a window repaint would otherwise
    // start the next idle round itself.
    return msg->message != WM_PAINT && msg->message != 0x0118; // WM_SYSTIMER
}

// The first pass, count 0, updates the command state of a visible main window and its descendants
// and asks for another pass. The second drops the temporary wrappers and reports that nothing is
// left.
BOOL CWinThread::OnIdle(LONG count)
{
    if (count <= 0) {
        CWnd* main = GetMainWnd();
        if (main && main->m_hWnd && ::IsWindowVisible(main->m_hWnd)) {
            main->SendMessage(WM_IDLEUPDATECMDUI, TRUE);
            main->SendMessageToDescendants(WM_IDLEUPDATECMDUI, TRUE, 0, TRUE, TRUE);
        }
        return TRUE;
    }
    DeleteTempMaps();
    return FALSE;
}

int CWinThread::Run()
{
    BOOL idle = TRUE;
    LONG idleCount = 0;
    for (;;) {
        MSG peek;
        // With an empty queue the base OnIdle returns TRUE for 0 and FALSE for 1, after which
        // PumpMessage blocks in GetMessage. A message that arrives between two passes is handled
        // before the idle work goes on.
        while (idle && !::PeekMessage(&peek, nullptr, 0, 0, PM_NOREMOVE)) {
            if (!OnIdle(idleCount++))
                idle = FALSE;
        }
        do {
            if (!PumpMessage())
                return ExitInstance();
            if (IsIdleMessage(&m_msgCur)) {
                idle = TRUE;
                idleCount = 0;
            }
        } while (::PeekMessage(&peek, nullptr, 0, 0, PM_NOREMOVE));
    }
}

namespace {

// Starts `thread` held, sets its priority, and lets it run unless the caller
// asked for it held; deletes it when it cannot start.
CWinThread* StartThread(CWinThread* thread, int priority, UINT stackSize, DWORD createFlags,
                        LPSECURITY_ATTRIBUTES security)
{
    // Held even if the caller did not ask for it, so that the priority is set before the thread
    // can run, end and delete its object.
    if (!thread->CreateThread(createFlags | CREATE_SUSPENDED, stackSize, security)) {
        delete thread;
        return nullptr;
    }
    thread->SetThreadPriority(priority);
    if (!(createFlags & CREATE_SUSPENDED))
        thread->ResumeThread();
    // If the thread is already running and m_bAutoDelete is set, the object may be gone by now. A
    // caller that wants to use the pointer asks for CREATE_SUSPENDED and resumes the thread
    // itself.
    return thread;
}

} // namespace

CWinThread* AfxBeginThread(AFX_THREADPROC proc, LPVOID parameter, int priority, UINT stackSize, DWORD createFlags,
                           LPSECURITY_ATTRIBUTES security)
{
    return StartThread(new CWinThread(proc, parameter), priority, stackSize, createFlags, security);
}

CWinThread* AfxBeginThread(CRuntimeClass* threadClass, int priority, UINT stackSize, DWORD createFlags,
                           LPSECURITY_ATTRIBUTES security)
{
    CObject* object = threadClass ? threadClass->CreateObjectOfKind(RUNTIME_CLASS(CWinThread)) : nullptr;
    if (!object)
        return nullptr;
    return StartThread(static_cast<CWinThread*>(object), priority, stackSize, createFlags, security);
}

// Control does not come back to ThreadEntry from here, so the same clean-up is done first:
// wrappers, current-thread pointer, then the object. ExitInstance is not called.
void AfxEndThread(UINT exitCode, BOOL deleteThread)
{
    CWinThread* thread = GetThreadState().thread;
    DeleteTempMaps();
    GetThreadState().thread = nullptr;
    if (thread && deleteThread && thread->m_bAutoDelete)
        delete thread;
    ::ExitThread(exitCode);
}

// ---- CCommandLineInfo ----

void CCommandLineInfo::ParseParam(LPCSTR param, BOOL flag, BOOL last)
{
    if (flag)
        ParseParamFlag(param);
    else
        ParseParamNotFlag(param);
    ParseLast(last);
}

// Whole words are compared without regard to case, and unknown switches are ignored.
void CCommandLineInfo::ParseParamFlag(LPCSTR param)
{
    if (_stricmp(param, "pt") == 0)
        m_nShellCommand = FilePrintTo;
    else if (_stricmp(param, "p") == 0)
        m_nShellCommand = FilePrint;
    else if (_stricmp(param, "Unregister") == 0 || _stricmp(param, "Unregserver") == 0)
        m_nShellCommand = AppUnregister;
    else if (_stricmp(param, "dde") == 0)
        m_nShellCommand = FileDDE;
    else if (_stricmp(param, "Embedding") == 0)
        m_bRunEmbedded = TRUE;
    else if (_stricmp(param, "Automation") == 0)
        m_bRunAutomated = TRUE;
    if (m_bRunEmbedded || m_bRunAutomated)
        m_bShowSplash = FALSE;
}

// The first plain argument is the file. Three more count only if the pt switch came before them:
// "/pt a.txt lp drv port" fills file, printer, driver and port in that order. Anything further is
// dropped.
void CCommandLineInfo::ParseParamNotFlag(LPCSTR param)
{
    if (m_strFileName.IsEmpty())
        m_strFileName = param;
    else if (m_nShellCommand == FilePrintTo && m_strPrinterName.IsEmpty())
        m_strPrinterName = param;
    else if (m_nShellCommand == FilePrintTo && m_strDriverName.IsEmpty())
        m_strDriverName = param;
    else if (m_nShellCommand == FilePrintTo && m_strPortName.IsEmpty())
        m_strPortName = param;
}

void CCommandLineInfo::ParseLast(BOOL last)
{
    // Only the default command turns into FileOpen; "/p a.txt" keeps FilePrint.
    if (last && m_nShellCommand == FileNew && !m_strFileName.IsEmpty())
        m_nShellCommand = FileOpen;
}

// ---- CWinApp ----

BEGIN_MESSAGE_MAP(CWinApp, CWinThread)
END_MESSAGE_MAP()

CWinApp::CWinApp(LPCSTR appName)
{
    g_app = this;
    if (appName) {
        m_appName = appName;
        m_pszAppName = m_appName;
    }
}

CWinApp::~CWinApp()
{
    delete m_pDocManager;
    if (g_app == this)
        g_app = nullptr;
    // The application object is not a thread that ends by itself.
    m_bAutoDelete = FALSE;
}

BOOL CWinApp::InitApplication()
{
    return TRUE;
}

// Unlike a plain thread, an application goes on to Run by default, and Run returns at once when
// there is no main window.
BOOL CWinApp::InitInstance()
{
    return TRUE;
}

int CWinApp::ExitInstance()
{
    delete m_pDocManager;
    // Set to null because the destructor deletes it too.
    m_pDocManager = nullptr;
    return static_cast<int>(m_msgCur.wParam);
}

int CWinApp::Run()
{
    if (!m_pMainWnd && !GetMainWnd()) {
        // Nothing to run a loop for.
        return ExitInstance();
    }
    return CWinThread::Run();
}

BOOL CWinApp::OnIdle(LONG count)
{
    if (count <= 0) {
        CWinThread::OnIdle(count);
        return TRUE;
    }
    CWinThread::OnIdle(count);
    return FALSE;
}

void CWinApp::SetRegistryKey(LPCSTR key)
{
    m_registryKey = key;
    m_pszRegistryKey = m_registryKey;
    // The profile name is a copy of the application name at this moment. Until a registry key is
    // set, GetAppRegistryKey gives null, so profile reads return their defaults and writes fail.
    m_profileName = m_appName;
    m_pszProfileName = m_profileName;
}

void CWinApp::SetRegistryKey(UINT keyId)
{
    CString key;
    key.LoadString(keyId);
    SetRegistryKey(static_cast<LPCSTR>(key));
}

// Creates the key if it is not there, so even a read leaves it behind. With registry key "Vendor"
// and profile name "Viewer" the path is Software\Vendor\Viewer. The caller closes the handle.
HKEY CWinApp::GetAppRegistryKey()
{
    if (m_registryKey.IsEmpty())
        return nullptr;
    CString path;
    path.Format("Software\\%s\\%s", static_cast<LPCSTR>(m_registryKey), static_cast<LPCSTR>(m_profileName));
    HKEY key = nullptr;
    if (RegCreateKeyEx(HKEY_CURRENT_USER, path, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_READ | KEY_WRITE, nullptr,
                       &key, nullptr)
        != ERROR_SUCCESS)
        return nullptr;
    return key;
}

HKEY CWinApp::GetSectionKey(LPCSTR section)
{
    HKEY app = GetAppRegistryKey();
    // Without a section the application key itself is handed out, still open; with one it is
    // closed here and the section key returned. Either way the caller has one handle to close.
    if (!app || !section)
        return app;
    HKEY key = nullptr;
    const LSTATUS status = RegCreateKeyEx(app, section, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_READ | KEY_WRITE,
                                          nullptr, &key, nullptr);
    RegCloseKey(app);
    return status == ERROR_SUCCESS ? key : nullptr;
}

UINT CWinApp::GetProfileInt(LPCSTR section, LPCSTR entry, int defaultValue)
{
    HKEY key = GetSectionKey(section);
    if (!key)
        return static_cast<UINT>(defaultValue);
    DWORD value = 0;
    DWORD type = 0;
    DWORD size = sizeof value;
    const LSTATUS status = RegQueryValueEx(key, entry, nullptr, &type, reinterpret_cast<BYTE*>(&value), &size);
    RegCloseKey(key);
    return status == ERROR_SUCCESS && type == REG_DWORD && size == sizeof value ? value
                                                                                : static_cast<UINT>(defaultValue);
}

BOOL CWinApp::WriteProfileInt(LPCSTR section, LPCSTR entry, int value)
{
    HKEY key = GetSectionKey(section);
    if (!key)
        return FALSE;
    // A negative number survives the trip: -1 is stored as 0xFFFFFFFF, and GetProfileInt returns
    // the same bits.
    const DWORD data = static_cast<DWORD>(value);
    const LSTATUS status = RegSetValueEx(key, entry, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&data), sizeof data);
    RegCloseKey(key);
    return status == ERROR_SUCCESS;
}

CString CWinApp::GetProfileString(LPCSTR section, LPCSTR entry, LPCSTR defaultValue)
{
    HKEY key = GetSectionKey(section);
    if (!key)
        return CString(defaultValue);
    DWORD type = 0;
    DWORD size = 0;
    CString value(defaultValue);
    // The first query asks only for type and length, the second fetches the data. c_str() cuts at
    // the first null, so the stored terminator does not end up in the result. If either query
    // fails, the default stays.
    if (RegQueryValueEx(key, entry, nullptr, &type, nullptr, &size) == ERROR_SUCCESS
        && (type == REG_SZ || type == REG_EXPAND_SZ)) {
        std::string data(size, '\0');
        if (RegQueryValueEx(key, entry, nullptr, &type, reinterpret_cast<BYTE*>(data.data()), &size) == ERROR_SUCCESS)
            value = CString(data.c_str());
    }
    RegCloseKey(key);
    return value;
}

// A null entry removes the whole section, and a null value removes the entry. Removing what is not
// there counts as success.
BOOL CWinApp::WriteProfileString(LPCSTR section, LPCSTR entry, LPCSTR value)
{
    if (!section)
        return FALSE;
    if (!entry) {
        HKEY app = GetAppRegistryKey();
        if (!app)
            return FALSE;
        const LSTATUS status = RegDeleteKey(app, section);
        RegCloseKey(app);
        return status == ERROR_SUCCESS || status == ERROR_FILE_NOT_FOUND;
    }
    HKEY key = GetSectionKey(section);
    if (!key)
        return FALSE;
    LSTATUS status = ERROR_SUCCESS;
    if (!value) {
        status = RegDeleteValue(key, entry);
        if (status == ERROR_FILE_NOT_FOUND)
            status = ERROR_SUCCESS;
    } else {
        status = RegSetValueEx(key, entry, 0, REG_SZ, reinterpret_cast<const BYTE*>(value),
                               static_cast<DWORD>(std::strlen(value) + 1));
    }
    RegCloseKey(key);
    return status == ERROR_SUCCESS;
}

// Both outputs are cleared first and filled only on success. The caller then owns the buffer and
// releases it with delete[].
BOOL CWinApp::GetProfileBinary(LPCSTR section, LPCSTR entry, BYTE** data, UINT* bytes)
{
    if (!data || !bytes)
        return FALSE;
    *data = nullptr;
    *bytes = 0;
    HKEY key = GetSectionKey(section);
    if (!key)
        return FALSE;
    DWORD type = 0;
    DWORD size = 0;
    BOOL ok = FALSE;
    if (RegQueryValueEx(key, entry, nullptr, &type, nullptr, &size) == ERROR_SUCCESS && type == REG_BINARY) {
        auto* buffer = new BYTE[size ? size : 1];
        if (RegQueryValueEx(key, entry, nullptr, &type, buffer, &size) == ERROR_SUCCESS) {
            *data = buffer;
            *bytes = size;
            ok = TRUE;
        } else {
            delete[] buffer;
        }
    }
    RegCloseKey(key);
    return ok;
}

BOOL CWinApp::WriteProfileBinary(LPCSTR section, LPCSTR entry, const BYTE* data, UINT bytes)
{
    HKEY key = GetSectionKey(section);
    if (!key)
        return FALSE;
    const LSTATUS status = RegSetValueEx(key, entry, 0, REG_BINARY, data, bytes);
    RegCloseKey(key);
    return status == ERROR_SUCCESS;
}

void CWinApp::LoadStdProfileSettings(UINT) { }

void CWinApp::BeginWaitCursor()
{
    HCURSOR previous = ::SetCursor(::LoadCursor(nullptr, IDC_WAIT));
    // Calls nest, and only the outermost saves the cursor: after two begins and two ends, the one
    // from before the first begin is back. An end without a begin does nothing.
    if (m_nWaitCursorCount++ == 0)
        m_hcurWaitCursorRestore = previous;
}

void CWinApp::EndWaitCursor()
{
    if (m_nWaitCursorCount == 0)
        return;
    if (--m_nWaitCursorCount == 0)
        ::SetCursor(m_hcurWaitCursorRestore);
}

namespace {

// Paths begin with '/' here: an argument is a "/switch" only when it is one
// word (no further '/') that names nothing in the root folder.
bool IsPathArgument(LPCSTR argument)
{
    // "/p" is a switch unless the root folder has an entry of that name, "/tmp" is a path where
    // that folder exists, and "/tmp/a.txt" is one whether it exists or not.
    return std::strchr(argument + 1, '/') != nullptr || ::access(argument, F_OK) == 0;
}

} // namespace

void CWinApp::ParseCommandLine(CCommandLineInfo& info)
{
    // Arguments that AfxWinMain stored are used as they are. If the program was started without
    // any, the read below finds only its name and adds nothing.
    if (m_arguments.IsEmpty()) {
        // The process's own arguments, as the kernel keeps them.
        const int fd = ::open("/proc/self/cmdline", O_RDONLY | O_CLOEXEC);
        if (fd >= 0) {
            std::string all;
            char buffer[4096];
            ssize_t n = 0;
            while ((n = ::read(fd, buffer, sizeof buffer)) > 0)
                all.append(buffer, static_cast<size_t>(n));
            ::close(fd);
            // Each argument ends in a null, and the first is the program name, which is skipped.
            // For "app", "/p" and "a.txt" the nulls are at 3, 6 and 12 of 13 bytes: the loop takes
            // "/p" and "a.txt" and stops at 12, where nothing follows.
            size_t start = all.find('\0');
            while (start != std::string::npos && start + 1 < all.size()) {
                const size_t end = all.find('\0', start + 1);
                m_arguments.Add(CString(all.substr(start + 1, end - start - 1)));
                start = end;
            }
        }
    }
    for (INT_PTR i = 0; i < m_arguments.GetSize(); ++i) {
        LPCSTR param = m_arguments[i];
        BOOL flag = FALSE;
        if (param[0] == '-' || (param[0] == '/' && !IsPathArgument(param))) {
            flag = TRUE;
            ++param;
        }
        info.ParseParam(param, flag, i + 1 == m_arguments.GetSize());
    }
}

// Returns -1 when there is no application object or the display does not start; InitInstance is
// not reached in either case.
int AfxWinMain(int argc, char** argv, int cmdShow)
{
    CWinApp* app = AfxGetApp();
    if (!app)
        return -1;
    for (int i = 1; i < argc; ++i)
        app->m_arguments.Add(CString(argv[i]));
    app->m_nCmdShow = cmdShow;
    if (argc > 0 && argv[0]) {
        // The executable's base name without its extension names the application by default.
        CString exe(argv[0]);
        // ReverseFind gives -1 without a slash, so the whole name is kept. "/opt/viewer.bin"
        // becomes "viewer", and a name whose only dot comes first stays whole.
        exe = exe.Mid(exe.ReverseFind('/') + 1);
        if (const int dot = exe.ReverseFind('.'); dot > 0)
            exe = exe.Left(dot);
        app->SetExeName(exe);
    }
    app->m_hInstance = GetModuleHandle(nullptr);
    // The main thread does not pass through ThreadEntry, so its current object is set here, before
    // InitInstance can ask for it.
    GetThreadState().thread = app;
    app->m_nThreadID = GetCurrentThreadId();
    // The main thread becomes the display's thread before any window exists, so
    // that every window the application shows is on screen.
    if (!lum::user::StartDisplay(argc, argv)) {
        std::fprintf(stderr, "%s: no display to show windows on\n", argc > 0 && argv[0] ? argv[0] : "lumarchive");
        return -1;
    }
    int result;
    if (!app->InitApplication() || !app->InitInstance()) {
        if (app->m_pMainWnd)
            app->m_pMainWnd->DestroyWindow();
        result = app->ExitInstance();
    } else {
        result = app->Run();
    }
    lum::user::StopDisplay();
    return result;
}

void CWinApp::SetExeName(LPCSTR name)
{
    m_exeName = name;
    m_pszExeName = m_exeName;
    // A name from the constructor wins, then the title string in the resources, then the
    // executable's name.
    if (!m_pszAppName) {
        if (!m_appName.LoadString(AFX_IDS_APP_TITLE))
            m_appName = m_exeName;
        m_pszAppName = m_appName;
    }
}
