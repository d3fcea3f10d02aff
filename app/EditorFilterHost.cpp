/*
 * Routes filter requests from the editor and the effect preview to the functions in lum::adjust.
 * The editor goes through a host object, while the preview takes a plain function pointer, so
 * installing and removing handle the two separately.
 */
#include "app/EditorFilterHost.h"

#include "adjust/FilterPlugInManager.h"
#include "editor/MaterialImage.h"
#include "render/WrapCoreForEffectPreview.h"

namespace {

// The filter host loads its plug-ins on first use, so installing costs the
// start-up nothing.
class ProgramFilters : public lum::editor::MaterialFilterHost {
public:
    int ApplyFilter(uint32_t code, TImage* source, TImage* destination, int32_t scale) override
    {
        return lum::adjust::ApplyFilter(code, source, destination, scale);
    }
    TImage* ApplyFilterChain(const char* text, TImage* a, TImage* b, int32_t scale) override
    {
        return lum::adjust::ApplyFilterChain(text, a, b, scale);
    }
};

ProgramFilters g_filters;

} // namespace

void InstallFilterHosts()
{
    lum::editor::SetMaterialFilterHost(&g_filters);
    WrapCoreForEffectPreview::SetFilterProc(&lum::adjust::ApplyFilter);
}

void RemoveFilterHosts()
{
    WrapCoreForEffectPreview::SetFilterProc(nullptr);
    // A host that someone else has set meanwhile is left alone; the preview's pointer is cleared
    // without such a check.
    if (lum::editor::GetMaterialFilterHost() == &g_filters)
        lum::editor::SetMaterialFilterHost(nullptr);
}
