// Joins the decoration editor and its palettes, which know nothing of each
// other: the palettes' host column stands beside the drawing window of each
// decoration scene, and the palettes' changes run through the scene's edit
// controller. The application installs both at start-up and removes them at
// exit.
#pragma once

#include "editor_ui/DrawWnd.h"
#include "palettes/PaletteEditing.h"

#include <memory>

class CWnd;
class ToolPaletteWnd;

namespace lum::app {

// The drawing window's palette host: a ToolPaletteWnd column in the scene.
class DecorPaletteHost final : public editor::DrawPaletteHost {
public:
    // The column's width in the scene.
    static constexpr int kWidth = 265;

    // The column as a child of `scene`, driving `draw`; null when the window
    // cannot be made.
    static std::unique_ptr<DecorPaletteHost> Create(CWnd* scene, editor::DrawWnd* draw);
    ~DecorPaletteHost() override;

    HWND GetHostWindow() const override;
    void OnEditModeChanged(int32_t mode) override;
    void CancelTool() override;
    void SetToolMode(int32_t mode, int32_t flags) override;
    void SelectTool(int32_t index) override;
    void ShowPalettes() override;
    // The tool selector's first place and as much room again after it.
    int GetLeftReserve() const override;

    ToolPaletteWnd& GetPalettes() const { return *m_palettes; }

private:
    DecorPaletteHost();
    std::unique_ptr<ToolPaletteWnd> m_palettes;
};

// The palettes' property changes, grouping and alignment as the edit
// controller's commands, so that they take part in its undo and redo with the
// selection restored, and refresh the drawing window's pages and tracker.
class ControllerPaletteEditing final : public palettes::PaletteEditing {
public:
    void ApplyProperties(palettes::PropertyList list, bool refreshLayout) override;
    void Arrange(palettes::Arrangement arrangement) override;
    void UpdateTracker() override;
};

void InstallDecorPalettes();
void RemoveDecorPalettes();

} // namespace lum::app
