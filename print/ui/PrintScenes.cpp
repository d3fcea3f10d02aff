#include "print/ui/PrintScenes.h"

#include "print/PrintCore.h"
#include "print/ui/LumarcScenePrintPhoto.h"
#include "print/ui/LumarcScenePrintPhoto2.h"
#include "print/ui/LumarcScenePrintPhoto3.h"
#include "print/ui/PrintSceneParts.h"
#include "resources/print_ids.h"

#include "env/RegKey.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

using lum::print::PrintCore;

namespace {

constexpr const char* kPrintKey = "Print";

// The layout keeps its "Current core" in the scene manager's values.
void InstallValues()
{
    if (GlobalValues* values = printui::Values())
        PrintCore::SetGlobalValues(values);
}

} // namespace

SceneWnd* PrintPhotoSceneInterface::Create(CWnd** parent)
{
    InstallValues();
    return MakeWindow<LumarcScenePrintPhoto>(parent, IDR_PRINT_PHOTOS_MENU);
}

SceneWnd* PrintPhotoSceneInterface2::Create(CWnd** parent)
{
    InstallValues();
    return MakeWindow<LumarcScenePrintPhoto2>(parent, IDR_PRINT_STEPS_MENU);
}

float PrintPhotoSceneInterface3::OffsetOfStored(DWORD value)
{
    // A damaged value far outside means no shift; one just outside what the
    // panel's spins reach (0: -10 mm) is kept at the nearest shift they show.
    if (value >= 200)
        return 0.0f;
    return float(std::clamp<int>(int(value), 1, 199) - 100) / 10.0f;
}

DWORD PrintPhotoSceneInterface3::StoredOfOffset(float offset)
{
    return DWORD(std::lround((double(offset) + 10.0) * 10.0));
}

PrintPhotoSceneInterface3::PrintPhotoSceneInterface3()
{
    // Earlier builds kept the shift in the unversioned key: a value found
    // only there still counts, and is stored in its place on leaving. That
    // key is only enumerated (a read would make it in every fresh home).
    const RegKey earlier(RegKey::UserProgram, kPrintKey);
    std::vector<std::string> earlierValues;
    earlier.EnumDWORDValues(earlierValues);
    const auto fromEarlier = [&](const char* name, DWORD* value) {
        if (std::find(earlierValues.begin(), earlierValues.end(), name) != earlierValues.end())
            earlier.GetDWORD(name, value);
    };
    const RegKey key(RegKey::UserProgramVersion, kPrintKey);
    DWORD top = 100, left = 100;
    if (!key.GetDWORD("topmargin", &top))
        fromEarlier("topmargin", &top);
    if (!key.GetDWORD("leftmargin", &left))
        fromEarlier("leftmargin", &left);
    m_settings.topOffset = OffsetOfStored(top);
    m_settings.leftOffset = OffsetOfStored(left);
}

PrintPhotoSceneInterface3::~PrintPhotoSceneInterface3()
{
    // The window goes first: it hands its last settings over as it closes
    // (into this object, which the scene manager is destroying: the window
    // reaches it through its own pointer, not through the manager).
    if (m_window && m_window->GetSafeHwnd())
        m_window->DestroyWindow();
    const RegKey key(RegKey::UserProgramVersion, kPrintKey);
    key.SetDWORD("topmargin", StoredOfOffset(m_settings.topOffset));
    key.SetDWORD("leftmargin", StoredOfOffset(m_settings.leftOffset));
    // The scene manager's teardown ends the layout with its values.
    PrintCore::DestroyInstance();
    PrintCore::SetGlobalValues(nullptr);
}

SceneWnd* PrintPhotoSceneInterface3::Create(CWnd** parent)
{
    InstallValues();
    PrintCore* core = PrintCore::Instance();
    core->Reset();
    PrintPhotoList photos;
    if (GlobalValues* values = printui::Values())
        photos = values->GetPrintPhotos();
    const std::string layout = printui::PaperLayout();
    core->LoadTemplate(layout.c_str(), photos);
    SceneWnd* window = MakeWindow<LumarcScenePrintPhoto3>(parent, IDR_PRINT_STEPS_MENU);
    static_cast<LumarcScenePrintPhoto3*>(window)->SetSettings(&m_settings);
    return window;
}
