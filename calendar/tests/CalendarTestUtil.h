// A private world for the holiday calendar's tests: both holiday files in a
// fresh folder, registry hives and a shared window registry of the test's own,
// and a window registered there that keeps the messages broadcast to it.
#pragma once

#include "appshared/ApplicationStack.h"
#include "calendar/HolidayCalendar.h"
#include "calendar/SubstituteHolidays.h"
#include "afxdlg.h"
#include "user.h"
#include "user_harness.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace caltest {

struct Received {
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
};

// The static inside an inline function is one list for the whole program, so the window procedure
// and the tests see the same messages.
inline std::vector<Received>& ReceivedMessages()
{
    static std::vector<Received> received;
    return received;
}

inline LRESULT CALLBACK RecordingProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    // Messages below WM_USER are the system's own, such as those of window creation; recording
    // them would mix them into the broadcasts a test compares.
    if (message >= WM_USER)
        ReceivedMessages().push_back({ message, wParam, lParam });
    return DefWindowProc(hwnd, message, wParam, lParam);
}

inline void PumpPosted()
{
    MSG msg;
    // Takes messages for each window of this thread and returns once the queue is empty, without
    // waiting.
    while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessage(&msg);
    }
}

// A rule of every year on one day, as the rule editor makes it.
inline DateRule YearlyRule(int month, int day, const char* name, BOOL holiday)
{
    DateRule rule;
    // Components 0, 1 and 2 are the year, the month and the day.
    rule.SetEvery(0);
    rule.SetSingle(1, month);
    rule.SetSingle(2, day);
    rule.SetName(name);
    rule.SetHoliday(holiday);
    return rule;
}

// Makes a dialog of the resource library modeless, shown and active.
inline bool OpenModeless(CDialog& dialog, UINT templateId)
{
    if (!dialog.Create(templateId))
        return false;
    // The pump comes last, so that the messages from showing and activating are handled before the
    // caller looks at the dialog.
    dialog.ShowWindow(SW_SHOW);
    dialog.SetActiveWindow();
    lum::user::PumpUntilIdle();
    return true;
}

class CalendarWorld : public ::testing::Test {
protected:
    void SetUp() override
    {
        // mkdtemp writes the unique name over the six X's, so it needs a buffer of its own.
        std::string pattern = (std::filesystem::temp_directory_path() / "lum-calendar.XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        m_dir = pattern;
        std::filesystem::create_directories(m_dir / "install");
        std::filesystem::create_directories(m_dir / "user");
        // The environment is set before the stack and the calendar are made, so neither starts
        // from the user's settings.
        setenv("XDG_CONFIG_HOME", (m_dir / "config").c_str(), 1);
        setenv("LUM_MACHINE_REGISTRY", (m_dir / "machine.json").c_str(), 1);
        // Off, so that the rules found for a date do not depend on the machine's code page.
        SetSubstituteHolidayMode(SUBSTITUTE_OFF);
        // The process id in the name keeps test programs that run at the same time apart.
        ApplicationStack::ReplaceInstance(std::make_unique<ApplicationStack>(
            (m_dir / "application_stack").string(), "lum_calendar_test_" + std::to_string(getpid())));

        // SetUp runs for each test, but a class name can be registered once per process; the
        // static's initializer does it the first time.
        static const char* className = [] {
            WNDCLASSEX wc {};
            wc.cbSize = sizeof wc;
            wc.lpfnWndProc = RecordingProc;
            wc.lpszClassName = "CalendarTestListener";
            RegisterClassEx(&wc);
            return "CalendarTestListener";
        }();
        m_listener = CreateWindowEx(0, className, "listener", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
        ASSERT_NE(m_listener, nullptr);
        ASSERT_TRUE(ApplicationStack::GetInstance()->Register(m_listener, "Lumarchive"));
        // Cleared last, so that messages of an earlier test or of this setup are not counted.
        ReceivedMessages().clear();
    }
    void TearDown() override
    {
        // The calendar goes first, and the listener leaves the stack before its window is
        // destroyed and before the stack itself is replaced. The folder goes last, since the
        // others were given paths in it.
        HolidayCalendar::ReplaceInstance(nullptr);
        ApplicationStack::GetInstance()->Unregister(m_listener);
        DestroyWindow(m_listener);
        ApplicationStack::ReplaceInstance(nullptr);
        SetSubstituteHolidayMode(SUBSTITUTE_FROM_LOCALE);
        std::filesystem::remove_all(m_dir);
    }

    std::string InstallPath() const { return (m_dir / "install" / "holidays.txt").string(); }
    std::string UserPath() const { return (m_dir / "user" / "holidays.txt").string(); }
    // Binary mode keeps "\r\n" as given. The temporary stream closes at the end of the statement,
    // so the file is complete on return.
    static void Write(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }
    static std::string Read(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    // The process's calendar over the test's two files.
    HolidayCalendar& MakeCalendar()
    {
        HolidayCalendar::ReplaceInstance(std::make_unique<HolidayCalendar>(InstallPath(), UserPath()));
        return HolidayCalendar::GetInstance();
    }
    // The broadcast messages that reached the listener so far.
    static std::vector<UINT> Broadcasts()
    {
        // Posted messages reach the recording procedure when they are dispatched, hence the pump
        // first. The list is not cleared here, so a second call returns the earlier messages
        // again.
        PumpPosted();
        std::vector<UINT> messages;
        for (const Received& r : ReceivedMessages())
            messages.push_back(r.message);
        return messages;
    }

    std::filesystem::path m_dir;
    HWND m_listener { nullptr };
};

} // namespace caltest
