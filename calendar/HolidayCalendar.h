// The process's holiday calendar: the rules of the installation's and the
// user's holiday file merged into one list, the first day of the week that
// calendar displays start with, and the save of edited rules that tells every
// program of the suite to reload.
#pragma once

#include "calendar/HolidayFiles.h"
#include "calendar/RuleList.h"
#include "env/Mutex.h"
#include "wintypes.h"

#include <atomic>
#include <memory>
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
    BOOL Load() EXCLUDES(m_lock);
    BOOL Reload() EXCLUDES(m_lock);
    // The rules holding on the date: the merged list's result list, valid
    // until the next query or reload.
    RuleList* GetRulesForDate(int year, int month, int day) EXCLUDES(m_lock);
    // A number that changes with every load of the rules, of any calendar of
    // the process: a display that read holidays before sees that they may have
    // changed (the files were saved here or by another program).
    unsigned GetRulesGeneration() const { return m_generation.load(std::memory_order_acquire); }
    int GetFirstDayOfWeek() EXCLUDES(m_lock);
    // Stores and persists a changed value; an equal value writes nothing.
    void SetFirstDayOfWeek(int value) EXCLUDES(m_lock);
    // The installation's or the user's rules, without the lock: for the
    // user-interface thread, which is the only one that loads, reloads and saves.
    RuleList* GetRuleList(BOOL installation) NO_THREAD_SAFETY_ANALYSIS { return m_files.GetRules(installation); }
    // Sets the rules, writes the user's file and reloads; on success posts
    // WM_HOLIDAYS_CHANGED, then WM_CALENDAR_OBJECTS_REFRESH, to every window of
    // the shared window registry. FALSE, and no message, at the first failure;
    // after a failed write the rules are read from the files again.
    BOOL SaveRules(const RuleList* installation, const RuleList* user) EXCLUDES(m_lock);

    const std::string& GetInstallationPath() const { return m_installationPath; }
    const std::string& GetUserPath() const { return m_userPath; }

private:
    BOOL LoadLocked() REQUIRES(m_lock);
    BOOL ReloadLocked() REQUIRES(m_lock);

    std::string m_installationPath;
    std::string m_userPath;
    // Taken once by every public operation but GetRuleList.
    lum::Mutex m_lock;
    HolidayFiles m_files GUARDED_BY(m_lock);
    RuleList m_mergedRules GUARDED_BY(m_lock);
    int m_firstDayOfWeek GUARDED_BY(m_lock) { 0 };
    std::atomic<unsigned> m_generation { 0 };
};
