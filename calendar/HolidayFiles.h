// The two holiday files, the installation's and the user's, as HolidaySets
// with copies of their rules. The installation file is only ever read: edited
// rules reach the user's file alone.
#pragma once

#include "calendar/HolidaySet.h"
#include "calendar/RuleList.h"
#include "wintypes.h"

#include <string>

class HolidayFiles {
public:
    HolidayFiles() = default;
    // Drops unsaved rule changes, then closes.
    virtual ~HolidayFiles();
    HolidayFiles(const HolidayFiles&) = delete;
    HolidayFiles& operator=(const HolidayFiles&) = delete;

    // Loads the files that are named (null: none); FALSE when already open or
    // neither is named. A missing file loads as an empty set.
    BOOL Open(const char* installationPath, const char* userPath);
    // Forgets both sets and paths; the rule copies stay.
    BOOL Close();
    // The rule copies take the sets' rules.
    BOOL CollectRules();
    // The installation rules take `installation` (in memory only); the user
    // set and its copy take `user`. Either may be null.
    BOOL SetRules(const RuleList* installation, const RuleList* user);
    // Writes the user file; FALSE unless open and modified.
    BOOL Save();
    // Reads both files again; FALSE unless open and modified.
    BOOL Reload();
    BOOL ClearRules();

    BOOL IsOpen() const { return m_open; }
    BOOL IsModified() const { return m_modified; }
    RuleList* GetRules(BOOL installation) { return installation ? &m_installationRules : &m_userRules; }
    HolidaySet& GetInstallationSet() { return m_installationSet; }
    HolidaySet& GetUserSet() { return m_userSet; }

private:
    std::string m_installationPath;
    std::string m_userPath;
    BOOL m_open { FALSE };
    BOOL m_modified { FALSE };
    HolidaySet m_installationSet;
    HolidaySet m_userSet;
    RuleList m_installationRules;
    RuleList m_userRules;
};
