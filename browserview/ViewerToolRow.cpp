/*
 * Builds the viewer's buttons from two tables and keeps a list that pairs each button with its
 * command or menu and the condition under which it is enabled. Create fills that list, and Update,
 * CommandOf and ButtonOf then walk it, so a button that could not be created is simply absent from
 * all three. Update turns the scene's state into enabled or disabled buttons, CommandOf maps a
 * window message to a scene command, and ButtonOf goes the other way. Destroy empties the list,
 * which must happen before another Create because Create only appends.
 */
#include "browserview/ViewerToolRow.h"

#include "appshared/LayoutConstants.h"
#include "resources/browser_ids.h"
#include "resources/import_wizard_ids.h"
#include "resources/viewer_ids.h"
#include "uikit/FlatPopupMenu.h"
#include "uikit/FlatPopupMenuManager.h"
#include "uikit/FontManager.h"
#include "uikit/UILayoutPanel.h"

namespace {

// Text under the picture, on one line.
constexpr UINT kToolText = DT_CENTER | DT_BOTTOM | DT_SINGLELINE;
constexpr int kMenuIconSize = 32;

// Each row sets either `command` or `menu` and leaves the other 0; a non-zero `menu` makes Create
// build a menu button. A row's position is also its index for SceneLayout::ViewerToolRect.
struct ToolRow {
    const char* picture;
    UINT text;
    UINT tip;
    UINT command; // a push button's click
    UINT menu;    // a menu button's menu
};

// Left to right as the layout places them.
const ToolRow kTools[SceneLayout::kViewerToolCount] = {
    { "Save.bmp", IDS_VIEW_SAVE, IDS_VIEW_TIP_SAVE, 0, IDR_IMPORT_SAVE_POPUP },
    { "Delete.bmp", IDS_VIEW_DELETE, IDS_VIEW_TIP_DELETE, ID_VIEW_DELETE, 0 },
    { "ZoomIn.bmp", IDS_VIEW_ZOOM, IDS_VIEW_TIP_ZOOM, 0, IDR_VIEW_ZOOM_MENU },
    { "Undo.bmp", IDS_VIEW_UNDO, IDS_VIEW_TIP_UNDO, ID_VIEW_REVERT, 0 },
    { "Rotation.bmp", IDS_VIEW_ROTATE, IDS_VIEW_TIP_ROTATE, 0, IDR_ROTATE_MENU },
    { "Revise.bmp", IDS_VIEW_REVISE, IDS_VIEW_TIP_REVISE, 0, IDR_VIEW_REVISE_MENU },
    { "Picture_Edit.bmp", IDS_VIEW_EDIT, IDS_VIEW_TIP_EDIT, ID_VIEW_EDIT_DECOR, 0 },
    { "Trim.bmp", IDS_VIEW_TRIM, IDS_VIEW_TIP_TRIM, ID_VIEW_TRIM, 0 },
};

CString Text(UINT id)
{
    CString text;
    text.LoadString(id);
    return text;
}

// The interface font, or its small size for a caption that would otherwise
// touch the button's edges.
HFONT CaptionFont(CWnd& button, const CString& text, int room)
{
    // Measures the caption in the normal font and keeps 4 pixels free on each side: with a room of
    // 60, a caption 52 wide keeps the normal font, while one of 53 needs 61 and gets the small
    // one.
    HFONT font = static_cast<HFONT>(FontManager::Instance()->GetFont()->GetSafeHandle());
    CClientDC dc(&button);
    // The old font goes back into the DC after measuring, as a DC must not be released with the
    // shared interface font still selected.
    HGDIOBJ old = ::SelectObject(dc.GetSafeHdc(), font);
    SIZE size {};
    ::GetTextExtentPoint32(dc.GetSafeHdc(), text, text.GetLength(), &size);
    ::SelectObject(dc.GetSafeHdc(), old);
    constexpr int kMargin = 4;
    return size.cx + 2 * kMargin > room ? static_cast<HFONT>(FontManager::Instance()->GetSmallFont()->GetSafeHandle())
                                        : font;
}

// A tool button with its picture, caption under it and tip; the caption is its
// window text too.
template <class Button>
std::unique_ptr<Button> MakeTool(CWnd* parent, const RECT& rect, UINT textId, UINT tip)
{
    auto button = std::make_unique<Button>();
    // The window must exist before the caption is set, since CaptionFont measures on its DC.
    // Callers skip a null result.
    if (!button->Create(&rect, parent, 0))
        return nullptr;
    const CString text = Text(textId);
    // Relative to the button and 2 pixels short of its height, so the bottom-aligned caption stays
    // off the lower edge.
    const RECT area { 0, 0, rect.right - rect.left, rect.bottom - rect.top - 2 };
    sceneparts::SetCaption(*button, textId, area);
    button->SetText(CaptionFont(*button, text, area.right), text, &area);
    button->SetTextFormat(kToolText);
    button->SetWindowText(text);
    if (tip)
        button->SetToolTip(tip);
    return button;
}

} // namespace

// Constructor and destructor are defined here because the header only forward-declares
// UILayoutPanel, and unique_ptr needs the complete type to delete it.
ViewerToolRow::ViewerToolRow() = default;

ViewerToolRow::~ViewerToolRow() = default;

void ViewerToolRow::Create(CWnd* scene)
{
    m_top.CreateTop(scene);
    if (m_top.top)
        m_top.top->SetWindowText(Text(IDS_VIEW_GO_TO_TOP));
    for (int i = 0; i < SceneLayout::kViewerToolCount; ++i) {
        const ToolRow& row = kTools[i];
        const RECT rect = SceneLayout::ViewerToolRect(i);
        std::unique_ptr<UIBitmapButton> button;
        if (row.menu) {
            auto menuButton = MakeTool<LabelledMenuButton>(scene, rect, row.text, row.tip);
            if (menuButton)
                menuButton->SetMenu(FlatPopupMenuManager::Instance()->LoadMenu(row.menu, kMenuIconSize),
                                    scene->GetSafeHwnd());
            // A menu button that failed arrives here as null and is caught by the check below,
            // like a failed push button.
            button = std::move(menuButton);
        } else {
            button = MakeTool<LabelledButton>(scene, rect, row.text, row.tip);
        }
        if (!button)
            continue;
        button->LoadSkin(row.picture);
        // A picture made for a wider button (the browser's Rotate) is fitted.
        button->m_stretchImage = TRUE;
        // Delete asks only for an image file, so a photo that did not decode can still be deleted;
        // tools without a case of their own need a decoded image.
        Needs needs = Needs::Image;
        if (row.command == ID_VIEW_REVERT)
            needs = Needs::Modified;
        else if (row.command == ID_VIEW_DELETE)
            needs = Needs::File;
        else if (row.menu == IDR_IMPORT_SAVE_POPUP || row.menu == IDR_VIEW_ZOOM_MENU)
            needs = Needs::Photos;
        m_tools.push_back({ row.command, row.menu, needs, std::move(button) });
    }

    // Back and Next on their panel, the program's own pictures.
    m_panel = sceneparts::MakeToolPanel(scene, CRect(0, 0, kPanelWidth, kPanelHeight));
    if (!m_panel)
        return;
    const struct {
        RECT rect;
        const char* picture;
        UINT text;
        UINT command;
    } kSteps[] = {
        { SceneLayout::kToolBackImage, "Tool_BackImage.bmp", IDS_VIEW_BACK, ID_VIEW_PREVIOUS },
        { SceneLayout::kToolNextImage, "Tool_NextImage.bmp", IDS_VIEW_NEXT, ID_VIEW_NEXT },
    };
    for (const auto& step : kSteps) {
        auto button = MakeTool<LabelledButton>(scene, step.rect, step.text, 0);
        if (!button)
            continue;
        sceneparts::LoadProgramPicture(*button, step.picture);
        // The panel gets the raw pointer first, at a position relative to the panel; the move
        // below hands ownership to m_tools and leaves `button` null.
        m_panel->AddChild(button.get(), step.rect.left, step.rect.top);
        m_tools.push_back({ step.command, 0, Needs::Several, std::move(button) });
    }
    // The buttons lie over their panel.
    sceneparts::PlaceUnderSiblings({ m_panel.get() });
}

void ViewerToolRow::Destroy()
{
    // The buttons go before the panel they were added to.
    for (Tool& tool : m_tools)
        sceneparts::DestroyChildWindow(tool.button);
    m_tools.clear();
    sceneparts::DestroyChildWindow(m_panel);
    m_top.Destroy();
}

void ViewerToolRow::PlacePanel(int left, int top)
{
    if (!m_panel || !m_panel->GetSafeHwnd())
        return;
    m_panel->MoveWindow(left, top, kPanelWidth, kPanelHeight);
    m_panel->LayoutChildren();
}

void ViewerToolRow::Update(const State& state)
{
    for (Tool& tool : m_tools) {
        if (!tool.button || !tool.button->GetSafeHwnd())
            continue;
        // For a photo file that did not decode (`image` true, `shown` false) only Delete is
        // enabled among the tools; Back and Next follow `several` alone.
        bool enabled = false;
        switch (tool.needs) {
        case Needs::Photos: enabled = state.photos && state.shown; break;
        case Needs::Several: enabled = state.several; break;
        case Needs::File: enabled = state.image; break;
        case Needs::Image: enabled = state.image && state.shown; break;
        case Needs::Modified: enabled = state.image && state.shown && state.modified; break;
        }
        // Buttons already in the right state are left alone, which spares them the immediate
        // repaint below at every step.
        if (tool.button->IsEnabled() == (enabled ? TRUE : FALSE))
            continue;
        tool.button->Enable(enabled ? TRUE : FALSE);
        // Painted now: a paint waits for the queue to empty, which a key
        // held down keeps filled, and the buttons would show what an earlier
        // photo allowed long after the step.
        tool.button->UpdateWindow();
    }
}

UINT ViewerToolRow::CommandOf(WPARAM wParam, LPARAM lParam) const
{
    const HWND from = reinterpret_cast<HWND>(lParam);
    // Commands from a menu or an accelerator carry no window handle and are not the row's to
    // translate.
    if (!from)
        return 0;
    if (wParam == 0 && m_top.Which(wParam, lParam) == sceneparts::WizardClick::Top)
        return ID_VIEW_BACK_TO_BROWSER;
    // A menu button's message carries the chosen command in the low word of wParam, so its plain
    // click (0) yields 0. A push button counts only with wParam 0; any other notification from it
    // gives 0.
    for (const Tool& tool : m_tools)
        if (tool.button && tool.button->GetSafeHwnd() == from)
            return tool.menu ? LOWORD(wParam) : (wParam == 0 ? tool.command : 0);
    return 0;
}

CWnd* ViewerToolRow::ButtonOf(UINT command) const
{
    if (command == ID_VIEW_BACK_TO_BROWSER)
        return m_top.top.get();
    for (const Tool& tool : m_tools) {
        // Menu buttons store command 0, so the first test keeps a search for 0 from matching them.
        if (tool.command && tool.command == command)
            return tool.button.get();
        // The cast relies on Create storing a non-zero `menu` only with a LabelledMenuButton. A
        // button without a loaded menu is passed over.
        if (tool.menu)
            if (FlatPopupMenu* menu = static_cast<UIMenuButton*>(tool.button.get())->GetMenu();
                menu && menu->FindItem(command) >= 0)
                return tool.button.get();
    }
    return nullptr;
}
