// The process's holiday calendar: the rules of the installation's and the
// user's holiday file merged into one list, the first day of the week that
// calendar displays start with, and the save of edited rules that tells every
// program of the suite to reload.
#pragma once

#include "calendar/HolidayFiles.h"
#include "calendar/RuleList.h"
#include "wintypes.h"

#include <memory>
#include <mutex>
#include <string>

class HolidayCalendar {
public:
    static constexpr const char* kFirstDayOfWeekKey = "Calendar First Day of Week";
    static constexpr const char* kFileName = "holidays.txt";

    // The calendar over "holidays.txt" in the suite's root folder and in the
    // user's data folder, made on first use and kept until exit.
    static HolidayCalendar& GetInstance();
    // For tests: the process's calendar becomes `calendar` (null: made again
    // from the usual files at the next use).
    static void ReplaceInstance(std::unique_ptr<HolidayCalendar> calendar);

    // Loads both files and reads the first day of the week from the scene
    // manager's values when a manager exists.
    HolidayCalendar(std::string installationPath, std::string userPath);
    virtual ~HolidayCalendar();
    HolidayCalendar(const HolidayCalendar&) = delete;
    HolidayCalendar& operator=(const HolidayCalendar&) = delete;

    // Opens both files and merges their rules; FALSE when the open or the
    // collection fails (the merged rules then keep what they held).
    BOOL Load();
    BOOL Reload();
    // The rules holding on the date: the merged list's result list, valid
    // until the next query or reload.
    RuleList* GetRulesForDate(int year, int month, int day);
    int GetFirstDayOfWeek();
    // Stores and persists a changed value; an equal value writes nothing.
    void SetFirstDayOfWeek(int value);
    // The installation's or the user's rules, without the lock.
    RuleList* GetRuleList(BOOL installation) { return m_files.GetRules(installation); }
    // Sets the rules, writes the user's file and reloads; on success posts
    // WM_HOLIDAYS_CHANGED, then WM_CALENDAR_OBJECTS_REFRESH, to every window of
    // the shared window registry. FALSE, and no message, at the first failure.
    BOOL SaveRules(const RuleList* installation, const RuleList* user);

    const std::string& GetInstallationPath() const { return m_installationPath; }
    const std::string& GetUserPath() const { return m_userPath; }

private:
    std::string m_installationPath;
    std::string m_userPath;
    // Taken by every public operation but GetRuleList; SaveRules holds it
    // through Reload and Load, which take it again.
    std::recursive_mutex m_lock;
    HolidayFiles m_files; // guarded by m_lock
    RuleList m_mergedRules; // guarded by m_lock
    int m_firstDayOfWeek { 0 }; // guarded by m_lock
};
