// Looking at a popup menu as a person does: its entries' texts (no empty
// entry, no number or id's name where a word belongs, no placeholder left
// unfilled), a picture of it open and one with its first enabled submenu open,
// then closing it with Escape. The steps run from a timer of the menu's own
// loop (modalsteps::WhileModal).
#pragma once

#include "uikit/FlatPopupMenu.h"
#include "uikit/tests/ModalSteps.h"
#include "user.h"
#include "user_harness.h"

#include <algorithm>
#include <cctype>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace menuwalk {

// What a person reads of a label: the mnemonic markers gone, "&&" one "&".
inline std::string Readable(const std::string& label)
{
    std::string shown;
    for (size_t i = 0; i < label.size(); ++i) {
        if (label[i] == '&' && i + 1 < label.size())
            ++i;
        else if (label[i] == '&')
            continue;
        shown += label[i];
    }
    return shown;
}

// A resource's text may hold a pattern the program fills in before the menu shows.
constexpr bool kPatternsAllowed = true;

// What is wrong with one entry's text, empty when nothing is.
inline std::string TextProblem(const std::string& label, const std::string& accelerator, bool patternsAllowed = false)
{
    const std::string shown = Readable(label);
    if (std::all_of(shown.begin(), shown.end(), [](unsigned char c) { return std::isspace(c); }))
        return "has no text";
    if (std::all_of(shown.begin(), shown.end(), [](unsigned char c) { return std::isdigit(c); }))
        return "shows a number";
    for (const char* prefix : { "IDS_", "IDC_", "IDM_", "IDR_", "ID_" })
        if (shown.rfind(prefix, 0) == 0)
            return "shows an id's name";
    for (const char* placeholder : { "%s", "%d", "%u", "%1" })
        if (!patternsAllowed && (shown.find(placeholder) != std::string::npos || accelerator.find(placeholder) != std::string::npos))
            return "shows a placeholder";
    if (!accelerator.empty() && std::all_of(accelerator.begin(), accelerator.end(), [](unsigned char c) {
            return std::isdigit(c);
        }))
        return "shows a number as its key";
    return {};
}

// The faults of every entry of `menu` and of its submenus, each named by its
// path ("View > Sort By > entry 3").
inline void CollectTextProblems(const FlatPopupMenu& menu, const std::string& path, std::vector<std::string>& problems,
                                bool patternsAllowed = false)
{
    const int count = menu.GetItemCount();
    for (int i = 0; i < count; ++i) {
        if (menu.GetItemFlags(i) & FlatPopupMenu::kSeparator) {
            // A separator stands between two groups of entries.
            if (i == 0 || i == count - 1 || (menu.GetItemFlags(i - 1) & FlatPopupMenu::kSeparator))
                problems.push_back(path + " > entry " + std::to_string(i + 1) + ": a separator out of place");
            continue;
        }
        const std::string label = menu.GetItemLabel(i);
        const std::string problem = TextProblem(label, menu.GetItemAccelerator(i), patternsAllowed);
        const std::string where = path + " > " + (problem.empty() ? Readable(label) : "entry " + std::to_string(i + 1));
        if (!problem.empty())
            problems.push_back(where + " (\"" + label + "\", id " + std::to_string(menu.GetItemId(i)) + "): " + problem);
        if (const FlatPopupMenu* sub = menu.GetSubmenu(i))
            CollectTextProblems(*sub, where, problems, patternsAllowed);
    }
}

// The popup menus that show, the first opened first.
inline std::vector<FlatPopupMenu*> OpenPopups()
{
    std::vector<FlatPopupMenu*> open;
    EnumThreadWindows(
        GetCurrentThreadId(),
        [](HWND window, LPARAM param) -> BOOL {
            char name[32] = {};
            GetClassName(window, name, sizeof name);
            if (std::string(name) == "fpmMenuClass" && IsWindowVisible(window))
                if (auto* menu = reinterpret_cast<FlatPopupMenu*>(GetWindowLongPtr(window, GWLP_USERDATA)))
                    reinterpret_cast<std::vector<FlatPopupMenu*>*>(param)->push_back(menu);
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&open));
    // A submenu comes after the menu it opened from.
    std::stable_sort(open.begin(), open.end(), [](FlatPopupMenu* a, FlatPopupMenu* b) {
        for (FlatPopupMenu* up = b->GetParentMenu(); up; up = up->GetParentMenu())
            if (up == a)
                return true;
        return false;
    });
    return open;
}

// What the look at one open menu found.
struct Look {
    std::string name;
    bool opened { false };
    int entries { 0 };
    std::vector<std::pair<std::string, UINT>> items; // the readable label and the flags of each entry
    std::vector<std::string> problems;
    std::vector<std::string> shots;
    std::string submenu; // the submenu opened, empty when none could be
};

// The screen around the open popups and `around` (a window the menu belongs to, or empty).
inline RECT AreaOf(const std::vector<FlatPopupMenu*>& popups, RECT around)
{
    RECT area = around;
    for (FlatPopupMenu* popup : popups) {
        RECT r {};
        GetWindowRect(popup->GetWindow(), &r);
        if (IsRectEmpty(&area))
            area = r;
        else
            UnionRect(&area, &area, &r);
    }
    InflateRect(&area, 4, 4);
    return area;
}

inline void PressKey(UINT key, const std::u32string& text = {})
{
    lum::user::InjectKey(key, true, text);
    lum::user::InjectKey(key, false);
}

// Steps for modalsteps::WhileModal that look at the menu about to open (its
// texts, its picture "<shot>.png", its first enabled submenu opened by its
// letter and pictured as "<shot>-sub.png"), then close every popup with Escape.
// `look` must outlive the steps.
inline std::vector<std::function<bool()>> LookAtNextMenu(Look& look, const std::string& shot, RECT around = {})
{
    auto sub = std::make_shared<int>(-1);
    return {
        [&look, shot, around, sub] {
            const std::vector<FlatPopupMenu*> open = OpenPopups();
            if (open.empty())
                return false;
            FlatPopupMenu* menu = open.front();
            look.opened = true;
            look.entries = menu->GetItemCount();
            for (int i = 0; i < menu->GetItemCount(); ++i)
                look.items.emplace_back(Readable(menu->GetItemLabel(i)), menu->GetItemFlags(i));
            CollectTextProblems(*menu, look.name, look.problems);
            look.shots.push_back(lum::user::SaveTestPicture(lum::user::GrabScreenPixels(AreaOf(open, around)), shot));
            for (int i = 0; i < menu->GetItemCount() && *sub < 0; ++i) {
                const std::string label = menu->GetItemLabel(i);
                const size_t amp = label.find('&');
                if (menu->GetSubmenu(i) && !(menu->GetItemFlags(i) & FlatPopupMenu::kGrayed) && amp != std::string::npos &&
                    amp + 1 < label.size()) {
                    *sub = i;
                    look.submenu = Readable(label);
                    const char letter = static_cast<char>(std::toupper(static_cast<unsigned char>(label[amp + 1])));
                    PressKey(static_cast<UINT>(letter), std::u32string(1, static_cast<char32_t>(std::tolower(letter))));
                }
            }
            return true;
        },
        [&look, shot, around, sub, waited = 0]() mutable {
            if (*sub < 0)
                return true;
            const std::vector<FlatPopupMenu*> open = OpenPopups();
            if (open.size() < 2) {
                // About two seconds of the step timer.
                if (++waited < 70)
                    return false;
                look.problems.push_back(look.name + " > " + look.submenu + ": the submenu did not open");
                return true;
            }
            look.shots.push_back(
                lum::user::SaveTestPicture(lum::user::GrabScreenPixels(AreaOf(open, around)), shot + "-sub"));
            return true;
        },
        [] {
            if (OpenPopups().empty())
                return true;
            PressKey(VK_ESCAPE);
            return false;
        },
    };
}

} // namespace menuwalk
