// Per-thread state of the class library: the window being created (bound by
// the creation hook), the message being handled (for CWnd::Default), the
// temporary objects made by FromHandle, and the thread's CWinThread.
#pragma once

#include <map>
#include <unordered_map>
#include <utility>

#include "afxcmn.h"
#include "afxwin.h"

// Binds the window being created to ThreadState::wndInit (a thread's WH_CBT hook).
LRESULT CALLBACK AfxCbtFilterHook(int code, WPARAM wParam, LPARAM lParam);

namespace lum::afx {

struct ThreadState {
    ThreadState() = default;
    ThreadState(const ThreadState&) = delete;
    ThreadState& operator=(const ThreadState&) = delete;
    // A thread that never idled in a CWinThread loop (a worker, or the main
    // thread of a program without one) still frees its temporaries when it ends.
    ~ThreadState();

    CWnd* wndInit { nullptr };
    HHOOK cbtHook { nullptr };
    MSG lastMsg {};
    std::unordered_map<HWND, CWnd*> tempWindows;
    std::unordered_map<HDC, CDC*> tempDCs;
    // By handle and class: CFont::FromHandle answers a CFont even for a handle
    // that an untyped look-up wrapped before (a deleted one has no type left).
    std::map<std::pair<HGDIOBJ, const CRuntimeClass*>, CGdiObject*> tempGdiObjects;
    std::unordered_map<HMENU, CMenu*> tempMenus;
    std::unordered_map<HIMAGELIST, CImageList*> tempImageLists;
    CWinThread* thread { nullptr };
};

ThreadState& GetThreadState();

// Deletes every temporary wrapper FromHandle made on this thread.
void DeleteTempMaps();

// The temporary wrapper under `key` in `temps`, made by `make` on first use.
template <class Map, class Make>
typename Map::mapped_type TemporaryFor(Map& temps, const typename Map::key_type& key, Make make)
{
    auto it = temps.find(key);
    if (it != temps.end())
        return it->second;
    auto* wrapper = make();
    temps.emplace(key, wrapper);
    return wrapper;
}

// Deletes the temporary wrappers after `release` took the handle out of each
// (a wrapper never destroys what it wraps).
template <class Map, class Release>
void DeleteTemporaries(Map& temps, Release release)
{
    for (auto& [key, object] : temps) {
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
