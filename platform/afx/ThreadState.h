// Per-thread state of the class library: the window being created (bound by
// the creation hook), the message being handled (for CWnd::Default), the
// temporary objects made by FromHandle, and the thread's CWinThread.
#pragma once

#include <unordered_map>

#include "afxcmn.h"
#include "afxwin.h"

// Binds the window being created to ThreadState::wndInit (a thread's WH_CBT hook).
LRESULT CALLBACK AfxCbtFilterHook(int code, WPARAM wParam, LPARAM lParam);

namespace lum::afx {

struct ThreadState {
    CWnd* wndInit { nullptr };
    HHOOK cbtHook { nullptr };
    MSG lastMsg {};
    std::unordered_map<HWND, CWnd*> tempWindows;
    std::unordered_map<HDC, CDC*> tempDCs;
    std::unordered_map<HGDIOBJ, CGdiObject*> tempGdiObjects;
    std::unordered_map<HMENU, CMenu*> tempMenus;
    std::unordered_map<HIMAGELIST, CImageList*> tempImageLists;
    CWinThread* thread { nullptr };
};

ThreadState& GetThreadState();

// The temporary wrapper of `handle` in `temps`, made by `make` on first use.
template <class Handle, class Object, class Make>
Object* TemporaryFor(std::unordered_map<Handle, Object*>& temps, Handle handle, Make make)
{
    auto it = temps.find(handle);
    if (it != temps.end())
        return it->second;
    Object* wrapper = make();
    temps.emplace(handle, wrapper);
    return wrapper;
}

// Deletes the temporary wrappers after `release` took the handle out of each
// (a wrapper never destroys what it wraps).
template <class Handle, class Object, class Release>
void DeleteTemporaries(std::unordered_map<Handle, Object*>& temps, Release release)
{
    for (auto& [handle, object] : temps) {
        release(*object);
        delete object;
    }
    temps.clear();
}

// Process-wide maps of permanent objects (bound with Attach). Guarded by a
// mutex each, since a handle may be looked up from any thread.
CWnd* LookupPermanentWindow(HWND hwnd);
bool AddPermanentWindow(HWND hwnd, CWnd* wnd);
void RemovePermanentWindow(HWND hwnd);

} // namespace lum::afx
