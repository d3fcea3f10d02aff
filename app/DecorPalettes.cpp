/*
 * Connects the decoration editor and the palettes in both directions. InstallDecorPalettes
 * registers a factory that builds a DecorPaletteHost for a scene, and one shared editing object
 * for the palettes. Mode and tool calls from the editor pass through the host to its
 * ToolPaletteWnd. Changes made in the palettes come back through ControllerPaletteEditing, which
 * holds no state and looks up the EditController and SelectedGlyph singletons on each call.
 */
#include "app/DecorPalettes.h"

#include "editor/SelectedGlyph.h"
#include "editor_ui/DecorScene.h"
#include "editor_ui/EditController.h"
#include "editor_ui/ObjectTracker.h"
#include "palettes/ToolPaletteWnd.h"
#include "palettes/ToolSelectorDlg.h"

namespace lum::app {

using editor::EditController;
using editor::SelectedGlyph;
using palettes::Arrangement;

DecorPaletteHost::DecorPaletteHost() : m_palettes(std::make_unique<ToolPaletteWnd>()) { }

// Defined here because the header only declares ToolPaletteWnd, and unique_ptr needs the complete
// type to delete it.
DecorPaletteHost::~DecorPaletteHost() = default;

std::unique_ptr<DecorPaletteHost> DecorPaletteHost::Create(CWnd* scene, editor::DrawWnd* draw)
{
    if (!scene || !draw)
        return nullptr;
    // The private constructor is out of reach for make_unique, hence the plain new. If the window
    // cannot be created, the host is released on return.
    std::unique_ptr<DecorPaletteHost> host(new DecorPaletteHost());
    if (!host->m_palettes->Create(RECT { 0, 0, kWidth, 200 }, draw, scene, 0))
        return nullptr;
    return host;
}

HWND DecorPaletteHost::GetHostWindow() const { return m_palettes->GetSafeHwnd(); }

void DecorPaletteHost::OnEditModeChanged(int32_t mode) { m_palettes->OnEditModeChanged(mode); }

void DecorPaletteHost::CancelTool() { m_palettes->CancelTool(); }

void DecorPaletteHost::SetToolMode(int32_t mode, int32_t flags) { m_palettes->SetToolMode(mode, flags); }

void DecorPaletteHost::SelectTool(int32_t index) { m_palettes->SelectTool(index); }

int DecorPaletteHost::GetLeftReserve() const
{
    return ToolPaletteWnd::kSelectorOffset.x * 2 + ToolSelectorDlg::kSize.cx;
}

void DecorPaletteHost::ShowPalettes()
{
    if (m_palettes->GetSafeHwnd())
        m_palettes->ShowWindow(SW_SHOW);
}

void ControllerPaletteEditing::ApplyProperties(palettes::PropertyList list, bool refreshLayout)
{
    // An empty step would still be an undo step of its own.
    if (list.empty() || SelectedGlyph::Instance().GetList().IsEmpty())
        return;
    EditController::Instance().ApplyProperties(std::move(list), refreshLayout);
}

// Grouping and ungrouping send a selection notice only when the controller reports success; the
// alignments just run their command.
void ControllerPaletteEditing::Arrange(Arrangement arrangement)
{
    EditController& controller = EditController::Instance();
    switch (arrangement) {
    case Arrangement::Group:
    case Arrangement::Ungroup:
        if (arrangement == Arrangement::Group ? controller.MakeGroup() : controller.BreakGroup())
            SelectedGlyph::Instance().Notify(); // the palettes follow the new selection
        return;
    case Arrangement::AlignLeft: controller.AlignLeft(); return;
    case Arrangement::AlignRight: controller.AlignRight(); return;
    case Arrangement::AlignTop: controller.AlignTop(); return;
    case Arrangement::AlignBottom: controller.AlignBottom(); return;
    case Arrangement::AlignHCenter: controller.AlignHCenter(); return;
    case Arrangement::AlignVCenter: controller.AlignVCenter(); return;
    case Arrangement::AlignHEqual: controller.AlignHEqual(); return;
    case Arrangement::AlignVEqual: controller.AlignVEqual(); return;
    }
}

void ControllerPaletteEditing::UpdateTracker()
{
    // There may be no tracker, and then nothing needs updating.
    if (editor::ObjectTracker* tracker = EditController::Instance().GetTracker())
        tracker->UpdateFromSelection();
}

namespace {
// Has static storage because SetEditing is given its bare address, which must stay valid until
// RemoveDecorPalettes.
ControllerPaletteEditing g_editing;
} // namespace

void InstallDecorPalettes()
{
    palettes::SetEditing(&g_editing);
    editor::LumarcSceneDecor::SetPaletteHostFactory(
        [](CWnd* scene, editor::DrawWnd* draw) -> std::unique_ptr<editor::DrawPaletteHost> {
            return DecorPaletteHost::Create(scene, draw);
        });
}

void RemoveDecorPalettes()
{
    editor::LumarcSceneDecor::SetPaletteHostFactory(nullptr);
    // Clears the editing object only if it is still this one, so that one installed later by other
    // code stays in place.
    if (&palettes::Editing() == &g_editing)
        palettes::SetEditing(nullptr);
}

} // namespace lum::app
