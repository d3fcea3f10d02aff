// Helpers of the common control tests: a top-level parent window that records
// the notifications and scroll messages its controls send, and answers
// WM_NOTIFY as a test says.
#pragma once

#include "comctl.h"
#include "gdi.h"
#include "gdi_colors.h"
#include "user.h"
#include "user/Harness.h"

#include <functional>
#include <initializer_list>
#include <utility>
#include <string>
#include <vector>

namespace comctltest {

struct Received {
    UINT msg { 0 };
    WPARAM wParam { 0 };
    LPARAM lParam { 0 };
    UINT code { 0 };       // WM_NOTIFY code
    HWND from { nullptr }; // WM_NOTIFY sender
    // Copies of the notification structures the tests look at.
    NMTREEVIEW tree {};
    NMLISTVIEW list {};
    NMUPDOWN updown {};
    NMITEMACTIVATE activate {}; // list views' clicks and activation
    std::string text;
};

// A visible top-level window at (0, 0) holding the controls of one test.
class Parent {
public:
    explicit Parent(int width = 400, int height = 300);
    ~Parent();
    HWND hwnd() const { return m_hwnd; }

    // A child control of the given class.
    HWND Child(const char* className, DWORD style, int x, int y, int w, int h, int id = 100, const char* text = "");

    std::vector<Received>& Log() { return m_log; }
    std::vector<Received> Only(UINT msg, UINT code = 0) const;
    // Called for every WM_NOTIFY; a non-empty answer is the result.
    std::function<LRESULT(NMHDR*)> onNotify;

private:
    static LRESULT CALLBACK Proc(HWND, UINT, WPARAM, LPARAM);
    HWND m_hwnd { nullptr };
    std::vector<Received> m_log;
};

// List view rows and columns: (header, width) pairs, and a row of texts (item, then sub-items).
void AddColumns(HWND list, std::initializer_list<std::pair<const char*, int>> columns);
int AddRow(HWND list, std::initializer_list<std::string> texts, LPARAM param = 0, int image = -1);

// Screen point of a client point of `hwnd`.
POINT ScreenPoint(HWND hwnd, int x, int y);
void Click(HWND hwnd, int x, int y, UINT down = WM_LBUTTONDOWN);
void Key(UINT vk);

} // namespace comctltest
