#include "calendar/HolidayCalendar.h"

#include "appshared/ApplicationStack.h"
#include "appshared/GlobalValues.h"
#include "appshared/SceneManager.h"
#include "env/AppEnv.h"
#include "env/PathFunctions.h"
#include "env/PrivateMessages.h"

namespace {

lum::Mutex g_instanceLock;
std::unique_ptr<HolidayCalendar> g_instance GUARDED_BY(g_instanceLock);

// The scene manager's values; none before the main view made the manager.
GlobalValues* SceneValues()
{
    SceneManager* manager = GetSceneManager();
    return manager ? &manager->GetValues() : nullptr;
}

} // namespace

HolidayCalendar& HolidayCalendar::GetInstance()
{
    lum::MutexLock guard(g_instanceLock);
    if (!g_instance) {
        AppEnv* env = AppEnv::Instance();
        const char* root = env->GetRootPath();
        const char* user = env->GetUserDataPath();
        g_instance = std::make_unique<HolidayCalendar>(AddBackslash(root ? root : "") + kFileName,
                                                       AddBackslash(user ? user : "") + kFileName);
    }
    return *g_instance;
}

void HolidayCalendar::ReplaceInstance(std::unique_ptr<HolidayCalendar> calendar)
{
    lum::MutexLock guard(g_instanceLock);
    g_instance = std::move(calendar);
}

HolidayCalendar::HolidayCalendar(std::string installationPath, std::string userPath)
    : m_installationPath(std::move(installationPath)), m_userPath(std::move(userPath))
{
    Load();
    // Without a scene manager the first day stays Sunday; the calendar is
    // normally made only after the main view made the manager.
    // The stored value is outside input (the settings file, the machine's
    // defaults, another program of the suite), and the calendar displays index
    // their weekday tables with it: anything but a weekday number stays Sunday.
    if (GlobalValues* values = SceneValues()) {
        int day = 0;
        if (values->GetInt32(kFirstDayOfWeekKey, &day) && day >= 0 && day <= 6)
            m_firstDayOfWeek = day;
    }
}

HolidayCalendar::~HolidayCalendar() { m_files.Close(); }

BOOL HolidayCalendar::Load()
{
    lum::MutexLock guard(m_lock);
    return LoadLocked();
}

BOOL HolidayCalendar::LoadLocked()
{
    if (!m_files.Open(m_installationPath.c_str(), m_userPath.c_str()) || !m_files.CollectRules())
        return FALSE;
    m_mergedRules.Clear();
    m_mergedRules.AppendAll(m_files.GetRules(TRUE));
    m_mergedRules.AppendAll(m_files.GetRules(FALSE));
    // Numbered across the process, so that a calendar put in another's place
    // never repeats a number a display has seen.
    static std::atomic<unsigned> loads { 0 };
    m_generation.store(++loads, std::memory_order_release);
    return TRUE;
}

BOOL HolidayCalendar::Reload()
{
    lum::MutexLock guard(m_lock);
    return ReloadLocked();
}

BOOL HolidayCalendar::ReloadLocked()
{
    m_files.Close();
    return LoadLocked();
}

RuleList* HolidayCalendar::GetRulesForDate(int year, int month, int day)
{
    lum::MutexLock guard(m_lock);
    return m_mergedRules.Match(year, month, day);
}

int HolidayCalendar::GetFirstDayOfWeek()
{
    lum::MutexLock guard(m_lock);
    return m_firstDayOfWeek;
}

void HolidayCalendar::SetFirstDayOfWeek(int value)
{
    lum::MutexLock guard(m_lock);
    if (value == m_firstDayOfWeek)
        return;
    m_firstDayOfWeek = value;
    if (GlobalValues* values = SceneValues())
        values->SetInt32(kFirstDayOfWeekKey, value);
}

BOOL HolidayCalendar::SaveRules(const RuleList* installation, const RuleList* user)
{
    {
        lum::MutexLock guard(m_lock);
        if (!m_files.SetRules(installation, user))
            return FALSE;
        if (!m_files.Save()) {
            // Rules that never reached the file are not kept as the user's:
            // the holiday list would show them again after its Cancel.
            ReloadLocked();
            return FALSE;
        }
        if (!ReloadLocked())
            return FALSE;
    }
    ApplicationStack* stack = ApplicationStack::GetInstance();
    stack->Broadcast(WM_HOLIDAYS_CHANGED, 0, 0);
    stack->Broadcast(WM_CALENDAR_OBJECTS_REFRESH, 0, 0);
    return TRUE;
}
