// What the tests that drive the thumbnail list on a private X server share:
// the child test programs they start (their folder, their display) and the
// window each child shows, a thumbnail list over a folder.
#pragma once

#include "BrowserTestSupport.h"

#include "browser/UIThumbnailListWnd.h"
#include "render/RenderCell.h"
#include "render/RenderCellFactory.h"
#include "render/WrapCoreFinderFactory.h"

#include "user.h"
#include "user_display.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

namespace browsertest {

// The folder a child test program works in, as its parent test names it.
inline std::string ChildTestDir()
{
    const char* dir = std::getenv("LUM_CHILD_DIR");
    return dir ? dir : "";
}

// A child's windows go onto the X server's screen, where the other program
// and the pointer are.
inline bool ShowOnTheServer()
{
    static int argc = 1;
    static char name[] = "browser_tests";
    static char* argv[] = { name, nullptr };
    return lum::user::StartDisplay(argc, argv);
}

// The names in a folder, sorted, each followed by `separator`.
inline std::string SortedNamesIn(const std::string& folder, const std::string& separator)
{
    std::vector<std::string> names;
    std::error_code error;
    for (std::filesystem::directory_iterator at(folder, error), end; !error && at != end; at.increment(error))
        names.push_back(at->path().filename().string());
    std::sort(names.begin(), names.end());
    std::string text;
    for (const std::string& name : names)
        text += name + separator;
    return text;
}

// A window of its own (a program's window) with a thumbnail list that fills
// it, over a folder.
class ListWindowOnServer {
public:
    ListWindowOnServer(const char* title, int x, const std::string& folder)
    {
        EXPECT_TRUE(m_frame.CreateEx(0, nullptr, title, WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN, x, 100, 320, 300,
                                     nullptr, nullptr));
        m_list.SetCellFactory(std::make_unique<RenderCellFactory>());
        EXPECT_TRUE(m_list.Create(CRect(0, 0, 320, 300), &m_frame, 1, FALSE));
        m_list.SetWrapCoreFinder(WrapCoreFinderFactoryEx().Create(folder.c_str()));
    }
    ~ListWindowOnServer()
    {
        if (m_list.GetSafeHwnd())
            m_list.DestroyWindow();
        lum::user::PumpUntilIdle();
    }
    UIThumbnailListWnd& List() { return m_list; }
    HWND Frame() const { return m_frame.m_hWnd; }
    CWnd& FrameWnd() { return m_frame; }
    // The middle of a cell in screen coordinates.
    POINT OnCell(int index)
    {
        const RECT& rect = *m_list.GetCells()[static_cast<size_t>(index)]->GetHitRect();
        POINT point { (rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2 };
        ClientToScreen(m_list.m_hWnd, &point);
        return point;
    }

private:
    RecordingFrame m_frame { 0, 0 };
    UIThumbnailListWnd m_list { RGB(255, 255, 255), FALSE, TRUE };
};

} // namespace browsertest
