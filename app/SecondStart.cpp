#include "app/SecondStart.h"

#include "env/AppEnv.h"
#include "env/PrivateMessages.h"
#include "kernel.h"
#include "kernel_files.h"
#include "user.h"

#include <memory>

namespace second_start {

CString HandOffPath(DWORD threadId)
{
    const char* folder = AppEnv::Instance()->GetUserDataPath();
    CString path;
    path.Format("%s/%08x_SharedFile", folder ? folder : ".", static_cast<unsigned>(threadId));
    return path;
}

HWND FindFirstInstance(const char* propertyName, DWORD processId)
{
    for (int attempt = 0; attempt < 3; ++attempt) {
        // A pace: the first instance may still be making its window, and nothing it can wait on
        // across the processes says when the window is there.
        Sleep(100);
        for (HWND window = GetWindow(GetDesktopWindow(), GW_CHILD); window; window = GetWindow(window, GW_HWNDNEXT)) {
            if (!GetProp(window, propertyName))
                continue;
            DWORD owner = 0;
            GetWindowThreadProcessId(window, &owner);
            if (!processId || owner == processId)
                return window;
        }
    }
    return nullptr;
}

BOOL WriteHandOff(const LumarchiveCommandLineInfo& line, const char* path)
{
    // A new file of this user's only, never written through a link left at the name.
    DeleteFile(path);
    HANDLE handle = lum::CreatePrivateFile(path, 0);
    if (handle == INVALID_HANDLE_VALUE)
        return FALSE;
    CFile file(handle);
    BOOL written = TRUE;
    try {
        CArchive archive(&file, CArchive::store);
        const_cast<LumarchiveCommandLineInfo&>(line).Serialize(archive);
        archive.Close();
        file.Close();
    } catch (CException* error) {
        error->Delete();
        file.Abort();
        written = FALSE;
    }
    if (!written)
        DeleteFile(path);
    return written;
}

BOOL ReadHandOff(DWORD threadId, LumarchiveCommandLineInfo& line)
{
    const CString path = HandOffPath(threadId);
    HANDLE handle = CreateFile(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return FALSE;
    CFile file(handle);
    BOOL read = FALSE;
    // Only a file of this user speaks for a start of the program.
    if (lum::IsFileOwnedByCurrentUser(handle)) {
        LumarchiveCommandLineInfo loaded;
        try {
            CArchive archive(&file, CArchive::load);
            loaded.Serialize(archive);
            archive.Close();
            line = loaded;
            read = TRUE;
        } catch (CException* error) {
            error->Delete();
        }
    }
    file.Abort();
    DeleteFile(path);
    return read;
}

BOOL HandOver(const LumarchiveCommandLineInfo& line, const char* propertyName, DWORD processId)
{
    HWND first = FindFirstInstance(propertyName, processId);
    if (!first)
        return FALSE;
    if (IsIconic(first))
        ShowWindow(first, SW_RESTORE);
    const DWORD thread = GetWindowThreadProcessId(first, nullptr);
    if (thread) {
        const DWORD self = GetCurrentThreadId();
        AttachThreadInput(self, thread, TRUE);
        SetForegroundWindow(first);
        if (HWND popup = GetLastActivePopup(first))
            SetForegroundWindow(popup);
        AttachThreadInput(self, thread, FALSE);
    }
    // A first instance showing a modal dialog is only brought to the front.
    if (line.HasArguments() && IsWindowEnabled(first)) {
        const DWORD self = GetCurrentThreadId();
        if (WriteHandOff(line, HandOffPath(self)))
            PostMessage(first, WM_SECOND_INSTANCE_ARGS, 0, static_cast<LPARAM>(self));
    }
    return TRUE;
}

} // namespace second_start
