#include "calendar/HolidayFiles.h"

HolidayFiles::~HolidayFiles()
{
    Reload();
    Close();
}

BOOL HolidayFiles::Open(const char* installationPath, const char* userPath)
{
    if (m_open || (!installationPath && !userPath))
        return FALSE;
    if (installationPath) {
        m_installationPath = installationPath;
        if (!m_installationSet.Load(installationPath))
            return FALSE;
    }
    if (userPath) {
        m_userPath = userPath;
        if (!m_userSet.Load(userPath)) {
            m_installationSet.Clear();
            return FALSE;
        }
    }
    m_open = TRUE;
    return TRUE;
}

BOOL HolidayFiles::Close()
{
    if (!m_open)
        return FALSE;
    m_installationSet.Clear();
    m_userSet.Clear();
    m_installationPath.clear();
    m_userPath.clear();
    m_open = FALSE;
    return TRUE;
}

BOOL HolidayFiles::CollectRules()
{
    if (!m_open)
        return FALSE;
    m_installationRules.Assign(m_installationSet.GetRules());
    m_userRules.Assign(m_userSet.GetRules());
    return TRUE;
}

BOOL HolidayFiles::SetRules(const RuleList* installation, const RuleList* user)
{
    if (!m_open)
        return FALSE;
    // The installation list never reaches a set: copying it into the user set
    // would write the installation's rules over the user's file whenever no
    // user list came with it.
    if (installation)
        m_installationRules.Assign(installation);
    if (user) {
        m_userRules.Assign(user);
        m_userSet.SetRules(&m_userRules);
    }
    m_modified = TRUE;
    return TRUE;
}

BOOL HolidayFiles::Save()
{
    if (!m_open || !m_modified)
        return FALSE;
    // The installation set never changes, so its file is not written: it may
    // lie in a folder the user cannot write, which would fail every save.
    if (!m_userSet.Save())
        return FALSE;
    m_modified = FALSE;
    return TRUE;
}

BOOL HolidayFiles::Reload()
{
    if (!m_open || !m_modified)
        return FALSE;
    m_installationSet.Reload();
    m_userSet.Reload();
    m_modified = FALSE;
    return TRUE;
}

BOOL HolidayFiles::ClearRules()
{
    m_installationSet.ClearRules();
    m_userSet.ClearRules();
    m_modified = FALSE;
    return TRUE;
}
