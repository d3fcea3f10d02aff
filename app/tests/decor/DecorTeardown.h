// What the decoration scene and the program's palettes leave in the process,
// ended after a test so that the next one starts without it.
#pragma once

#include "app/DecorPalettes.h"
#include "editor/EditHistory.h"
#include "editor/MaterialStocker.h"
#include "editor/SelectedGlyph.h"
#include "editor/ToolSettings.h"
#include "editor_ui/DecorCore.h"

namespace decortest {

// After the main window is gone: the palettes' factory, the tool mode they
// chose, and the document's singletons.
inline void EndDecorPalettesAndScene()
{
    using namespace lum::editor;
    lum::app::RemoveDecorPalettes();
    ToolSettings::Instance().TakeMode();
    DecorCore::DestroyInstance();
    SelectedGlyph::DestroyInstance();
    EditHistory::DestroyInstance();
    MaterialStocker::Release();
}

} // namespace decortest
