/*
 * Keeps window handles in a vector with the newest in front and offers a command to each in turn
 * until one answers nonzero. The list is created on demand in a static holder that Instance and
 * DestroyInstance share.
 */
#include "uikit/CommandWindowList.h"

#include <algorithm>
#include <memory>

namespace {
std::unique_ptr<CommandWindowList>& Holder()
{
    static std::unique_ptr<CommandWindowList> list;
    return list;
}
} // namespace

CommandWindowList* CommandWindowList::Instance()
{
    auto& list = Holder();
    if (!list)
        list.reset(new CommandWindowList);
    return list.get();
}

void CommandWindowList::DestroyInstance() { Holder().reset(); }

void CommandWindowList::Add(HWND hwnd)
{
    if (std::find(m_windows.begin(), m_windows.end(), hwnd) == m_windows.end())
        m_windows.insert(m_windows.begin(), hwnd);
}

void CommandWindowList::Remove(HWND hwnd) { std::erase(m_windows, hwnd); }

int CommandWindowList::RouteCommand(WPARAM wParam, LPARAM lParam)
{
    // A window that handles the command may add or remove windows (a scene
    // switch), so walk a copy.
    const std::vector<HWND> windows = m_windows;
    for (HWND hwnd : windows) {
        // Tested just before each send, because a handler earlier in the walk may have destroyed
        // or hidden this window while the copy still holds its handle.
        if (!IsWindow(hwnd) || !IsWindowVisible(hwnd))
            continue;
        if (SendMessage(hwnd, WM_COMMAND, wParam, lParam) != 0)
            return 1;
    }
    return 0;
}
