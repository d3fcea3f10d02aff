// Registration of the common control classes, on first use of a class name or
// through InitCommonControls(Ex).
#include "comctl/CommonClasses.h"
#include "comctl/ControlSupport.h"
#include "kernel/BuiltinModules.h"
#include "user/SystemClasses.h"

#include <cstring>

namespace {

// "comctl32.dll"'s DllGetVersion, through which the program asks what the
// controls can do. Registered here because the window system finds the
// common classes in this file, so it is linked with any use of windows.
HRESULT DllGetVersionOfControls(DLLVERSIONINFO* info)
{
    if (!info || info->cbSize != sizeof(DLLVERSIONINFO))
        return E_INVALIDARG;
    info->dwMajorVersion = LUM_COMCTL_MAJOR_VERSION;
    info->dwMinorVersion = LUM_COMCTL_MINOR_VERSION;
    info->dwBuildNumber = 0;
    info->dwPlatformID = 2; // DLLVER_PLATFORM_NT
    return S_OK;
}

const lum::kernel::BuiltinProcRegistration kVersionExport { "comctl32.dll", "DllGetVersion",
                                                            reinterpret_cast<void*>(&DllGetVersionOfControls) };

struct CommonClass {
    const char* key; // case-folded name
    const char* name;
    WNDPROC proc;
    DWORD family; // ICC_ bit
};

const CommonClass kClasses[] = {
    { "msctls_progress32", PROGRESS_CLASS, lum::comctl::ProgressProc, ICC_PROGRESS_CLASS },
    { "msctls_trackbar32", TRACKBAR_CLASS, lum::comctl::TrackbarProc, ICC_BAR_CLASSES },
    { "msctls_updown32", UPDOWN_CLASS, lum::comctl::UpDownProc, ICC_UPDOWN_CLASS },
    { "tooltips_class32", TOOLTIPS_CLASS, lum::comctl::ToolTipProc, ICC_BAR_CLASSES | ICC_TREEVIEW_CLASSES | ICC_LISTVIEW_CLASSES },
    { "systreeview32", WC_TREEVIEW, lum::comctl::TreeViewProc, ICC_TREEVIEW_CLASSES },
    { "syslistview32", WC_LISTVIEW, lum::comctl::ListViewProc, ICC_LISTVIEW_CLASSES },
};

bool RegisterOne(const CommonClass& cls)
{
    // Tooltips save the bits under them and sit above everything: no double clicks.
    UINT style = CS_GLOBALCLASS | (std::strcmp(cls.key, "tooltips_class32") == 0 ? 0 : CS_DBLCLKS);
    return lum::comctl::RegisterControlClass(cls.name, cls.proc, style);
}

} // namespace

namespace lum::comctl {

bool RegisterCommonClass(const std::string& key)
{
    for (const auto& cls : kClasses)
        if (key == cls.key)
            return RegisterOne(cls);
    return false;
}

} // namespace lum::comctl

void InitCommonControls()
{
    INITCOMMONCONTROLSEX init;
    init.dwICC = ICC_WIN95_CLASSES;
    InitCommonControlsEx(&init);
}

BOOL InitCommonControlsEx(const INITCOMMONCONTROLSEX* init)
{
    if (!init || init->dwSize != sizeof(INITCOMMONCONTROLSEX))
        return FALSE;
    BOOL ok = TRUE;
    for (const auto& cls : kClasses)
        if ((cls.family & init->dwICC) && !RegisterOne(cls))
            ok = FALSE;
    return ok;
}
