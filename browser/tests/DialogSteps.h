// Driving a modal dialog step by step: each step runs from a timer of the
// dialog's own loop once the input the step before queued has been handled.
#pragma once

#include "afxcmn.h"
#include "afxdlg.h"
#include "duzo_shell.h"
#include "uikit/tests/DialogsTestUtil.h"
#include "user_controls.h"
#include "user_harness.h"

#include <functional>
#include <string>
#include <vector>

namespace dialogsteps {

using Step = std::function<void(CDialog&)>;

// Runs the dialog modally and its steps one after the other (a step queues
// input; it does not pump). A dialog still open 10 s after it showed ends
// with -2.
inline INT_PTR RunSteps(CDialog& dialog, std::vector<Step> steps)
{
    static CDialog* running = nullptr;
    static std::vector<Step> pending;
    static size_t next = 0;
    static DWORD started = 0;
    running = &dialog;
    pending = std::move(steps);
    next = 0;
    started = 0;
    UINT_PTR timer = ::SetTimer(nullptr, 0, 150, [](HWND, UINT, UINT_PTR, DWORD) {
        if (!running || !running->m_hWnd || !::IsWindowVisible(running->m_hWnd))
            return;
        if (!started)
            started = ::GetTickCount();
        if (::GetTickCount() - started > 10000) {
            running->EndDialog(-2);
            return;
        }
        if (next < pending.size() && ::GetActiveWindow() == running->m_hWnd) {
            Step step = pending[next++];
            step(*running);
        }
    });
    const INT_PTR result = dialog.DoModal();
    ::KillTimer(nullptr, timer);
    running = nullptr;
    pending.clear();
    return result;
}

inline void TypeText(const std::string& text)
{
    lum::user::InjectCommittedText(std::u32string(text.begin(), text.end()));
}

inline std::string Text(CDialog& dialog, int id)
{
    CString text;
    dialog.GetDlgItemText(id, text);
    return static_cast<LPCSTR>(text);
}

inline bool IsEnabled(CDialog& dialog, int id)
{
    CWnd* control = dialog.GetDlgItem(id);
    return control && control->IsWindowEnabled();
}

// Queues a click in the middle of a control.
inline void ClickControl(CDialog& dialog, int id)
{
    CWnd* control = dialog.GetDlgItem(id);
    if (!control)
        return;
    CRect rect;
    control->GetClientRect(&rect);
    dialogs_test::QueueClick(control->m_hWnd, rect.Width() / 2, rect.Height() / 2);
}

// Queues a Tab, which moves the focus on and so ends an edit.
inline void PressTab()
{
    lum::user::InjectKey(VK_TAB, true);
    lum::user::InjectKey(VK_TAB, false);
}

// Focuses a control with all of its text selected and queues typing over it.
// The combo boxes here answer typed keys by choosing list entries, so their
// text is set as a pasted entry would set it.
inline void Retype(CDialog& dialog, int id, const std::string& text)
{
    CWnd* control = dialog.GetDlgItem(id);
    if (!control)
        return;
    control->SetFocus();
    char name[32] = {};
    ::GetClassName(control->m_hWnd, name, sizeof name);
    if (std::string(name) == "ComboBox") {
        control->SetWindowText(text.c_str());
        return;
    }
    control->SendMessage(EM_SETSEL, 0, -1);
    TypeText(text);
}

// Queues a click on a tree item's label.
inline void ClickTreeItem(CTreeCtrl& tree, HTREEITEM item)
{
    CRect rect;
    if (tree.GetItemRect(item, &rect, TRUE))
        dialogs_test::QueueClick(tree.m_hWnd, rect.left + 4, (rect.top + rect.bottom) / 2);
}

// Opens a folder tree of the shell namespace down to the folder (each item
// listed as the user opens it) and makes its item visible; null when the
// tree does not lead there.
inline HTREEITEM RevealFolder(CTreeCtrl& tree, const std::string& path)
{
    tree.Expand(tree.GetRootItem(), TVE_EXPAND);
    HTREEITEM item = tree.GetChildItem(tree.GetRootItem());
    while (item) {
        auto* folder = reinterpret_cast<TShellFolder*>(tree.GetItemData(item));
        std::string here;
        const bool hasPath = folder && folder->GetPath(here);
        if (hasPath && here == path) {
            tree.EnsureVisible(item);
            return item;
        }
        const bool leads = !hasPath ? folder && folder->GetFolderType(0) == TShellFolder::kComputerFolder
                                    : (here == "/" || path.compare(0, here.size() + 1, here + "/") == 0);
        if (leads) {
            tree.Expand(item, TVE_EXPAND);
            item = tree.GetChildItem(item);
        } else {
            item = tree.GetNextSiblingItem(item);
        }
    }
    return nullptr;
}

} // namespace dialogsteps
