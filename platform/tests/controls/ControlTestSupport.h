// Helpers of the standard-control tests: a visible top-level parent that
// records what its controls tell it, and shorthands for input.
#pragma once

#include <gtest/gtest.h>

#include "gdi.h"
#include "user.h"

#include <functional>
#include <string>
#include <vector>

namespace controltest {

struct Note {
    UINT msg;
    WPARAM wParam;
    LPARAM lParam;
};

// What the parent window received: WM_COMMAND, WM_HSCROLL, WM_VSCROLL,
// WM_DRAWITEM, WM_MEASUREITEM, WM_CTLCOLOR*, WM_COMPAREITEM, WM_DELETEITEM.
std::vector<Note>& Notes();
// Notification codes of WM_COMMAND from `control`, in order.
std::vector<int> Codes(HWND control);
// Scroll codes (LOWORD of wParam) of WM_HSCROLL / WM_VSCROLL, in order.
std::vector<int> ScrollCodes(UINT msg = WM_VSCROLL);

// A reaction of the parent, run before its default handling; answering true
// with a result skips that.
using Reaction = std::function<bool(HWND, UINT, WPARAM, LPARAM, LRESULT*)>;
void SetParentReaction(Reaction reaction);

// A visible, active top-level window at (100, 100), 400 x 300, client area at (100, 100).
HWND MakeParent(DWORD extraStyle = 0);
// A visible child control, behind the ones made before it (a dialog's order).
HWND MakeControl(HWND parent, const char* cls, const char* text, DWORD style, int x, int y, int w, int h, int id,
                 DWORD exStyle = 0);

// Clicks (press and release) at a point of `hwnd`'s client area.
void Click(HWND hwnd, int x, int y, WPARAM keys = 0);
// A key press and release; `text` is what it types.
void Key(UINT vk, const std::u32string& text = {});
// Ctrl + a letter key.
void CtrlKey(UINT vk);
// Types the characters one key at a time.
void Type(const std::u32string& text);

std::string TextOf(HWND hwnd);

// A test with a fresh parent window, destroyed afterwards with its reaction cleared.
class ControlTest : public ::testing::Test {
protected:
    void SetUp() override { m_parent = MakeParent(); }
    void TearDown() override;
    HWND m_parent { nullptr };
};

} // namespace controltest
