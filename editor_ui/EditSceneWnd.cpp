/*
 * Connects a page-editing scene to the shared editor state. OnCreate registers the window with the
 * controller, the selection and the history; their notices all end in UpdateToolButtons, and
 * OnDestroy takes the same handle off the three lists. Button clicks and accelerator keys both
 * become WM_COMMAND messages to the drawing window, so the scene itself changes no document. Menu
 * entries are enabled on demand in OnCmdMsg from the same queries the buttons use.
 */
#include "editor_ui/EditSceneWnd.h"

#include "editor/EditHistory.h"
#include "editor/EditorMessages.h"
#include "editor/GlyphList.h"
#include "editor/SelectedGlyph.h"
#include "editor_ui/DrawWnd.h"
#include "editor_ui/EditController.h"
#include "resources/editor_ids.h"
#include "uikit/UIBitmapButton.h"
#include "uikit/UIEditCtrl.h"

namespace lum::editor {

namespace {

// The undo and redo ids serve twice: OnCommand sends them to the drawing window for a button
// click, and OnCmdMsg recognises them when a menu entry is updated.
constexpr UINT kSceneUndo = 0xE12B;
constexpr UINT kSceneRedo = 0xE12C;

} // namespace

BEGIN_MESSAGE_MAP(EditSceneWnd, SceneWnd)
    ON_WM_CREATE()
    ON_WM_DESTROY()
    ON_MESSAGE(WM_EDIT_STATE_CHANGED, OnEditStateChanged)
    ON_MESSAGE(WM_GLYPH_SELECTION_CHANGED, OnEditStateChanged)
    ON_MESSAGE(WM_UNDO_HISTORY_CHANGED, OnEditStateChanged)
END_MESSAGE_MAP()

EditSceneWnd::EditSceneWnd() = default;

// Defaulted here, where UIBitmapButton and DrawWnd are complete types; the header only declares
// them, and unique_ptr needs the full type to delete its object.
EditSceneWnd::~EditSceneWnd() = default;

bool EditSceneWnd::CanUndo() const
{
    return m_drawWnd ? m_drawWnd->CanUndo() : EditController::Instance().CanUndo();
}

BOOL EditSceneWnd::UpdateToolButtons()
{
    RefreshControls();
    EditController& controller = EditController::Instance();
    // Tests the window handle as well as the pointer, because a notice can arrive while a button
    // object exists without a window.
    const auto enable = [](const std::unique_ptr<UIBitmapButton>& button, bool on) {
        if (button && button->GetSafeHwnd())
            button->Enable(on ? TRUE : FALSE);
    };
    enable(m_undoButton, CanUndo());
    enable(m_redoButton, controller.CanRedo());
    enable(m_zoomInButton, controller.CanZoomIn());
    enable(m_zoomOutButton, controller.CanZoomOut());
    return TRUE;
}

int EditSceneWnd::OnCreate(LPCREATESTRUCT create)
{
    // A failed base creation returns before anything is registered, so no list is left holding the
    // handle of a window that never came up.
    if (SceneWnd::OnCreate(create) == -1)
        return -1;
    EditController::Instance().AddListener(m_hWnd);
    SelectedGlyph::Instance().AddListener(m_hWnd);
    EditHistory::Instance().AddListener(m_hWnd);
    m_keys = ::LoadAccelerators(AfxGetResourceHandle(), MAKEINTRESOURCE(IDR_DECOR_KEYS));
    return 0;
}

void EditSceneWnd::OnDestroy()
{
    // m_hWnd is still valid after the base handler, since MFC detaches it only at WM_NCDESTROY;
    // the removals below depend on that.
    SceneWnd::OnDestroy();
    EditController::Instance().RemoveListener(m_hWnd);
    SelectedGlyph::Instance().RemoveListener(m_hWnd);
    EditHistory::Instance().RemoveListener(m_hWnd);
    if (m_keys)
        ::DestroyAcceleratorTable(m_keys);
    m_keys = nullptr;
    // The children go after the listener entries, so state notices raised while they are torn down
    // no longer reach this window through those lists.
    DestroyChildAt(&m_undoButton);
    DestroyChildAt(&m_redoButton);
    DestroyChildAt(&m_zoomInButton);
    DestroyChildAt(&m_zoomOutButton);
    DestroyChildAt(&m_drawWnd);
}

LRESULT EditSceneWnd::OnEditStateChanged(WPARAM, LPARAM)
{
    UpdateToolButtons();
    return 0;
}

BOOL EditSceneWnd::OnCommand(WPARAM wParam, LPARAM lParam)
{
    // A non-zero lParam is the handle of the control that sent the command; menu and accelerator
    // commands carry 0 and go straight to the base class.
    if (lParam != 0) {
        const auto is = [lParam](const std::unique_ptr<UIBitmapButton>& button) {
            return button && reinterpret_cast<LPARAM>(button->GetSafeHwnd()) == lParam;
        };
        UINT command = 0;
        if (is(m_undoButton))
            command = kSceneUndo;
        else if (is(m_redoButton))
            command = kSceneRedo;
        else if (is(m_zoomInButton))
            command = kCmdZoomIn;
        else if (is(m_zoomOutButton))
            command = kCmdZoomOut;
        if (command) {
            // Sent rather than posted, so the command has finished when the buttons are refreshed
            // below. The zero lParam makes it look like a menu command.
            if (m_drawWnd)
                m_drawWnd->SendMessage(WM_COMMAND, command, 0);
            UpdateToolButtons();
            return TRUE;
        }
    }
    return SceneWnd::OnCommand(wParam, lParam);
}

bool EditSceneWnd::TakesKeysOf(HWND window) const
{
    const HWND draw = m_drawWnd ? m_drawWnd->GetSafeHwnd() : nullptr;
    if (!window || !draw)
        return false;
    if (window == draw)
        return true;
    const DrawPaletteHost* host = m_drawWnd->GetPaletteHost();
    const HWND palettes = host ? host->GetHostWindow() : nullptr;
    if (!palettes || (window != palettes && !::IsChild(palettes, window)))
        return false;
    // A field that takes text (a size, a postmark's line) keeps Ctrl+C and
    // the others for its own text.
    return (::SendMessage(window, WM_GETDLGCODE, 0, 0) & DLGC_HASSETSEL) == 0;
}

BOOL EditSceneWnd::PreTranslateMessage(MSG* msg)
{
    // The order of the tests matters: TakesKeysOf is true only when the drawing window has a
    // handle, which is what makes the m_drawWnd dereference valid.
    if (m_keys && msg->message >= WM_KEYFIRST && msg->message <= WM_KEYLAST && TakesKeysOf(msg->hwnd)
        && ::TranslateAccelerator(m_drawWnd->GetSafeHwnd(), m_keys, msg))
        return TRUE;
    return SceneWnd::PreTranslateMessage(msg);
}

BOOL EditSceneWnd::OnCmdMsg(UINT id, int code, void* extra, AFX_CMDHANDLERINFO* handlerInfo)
{
    // MFC passes a CCmdUI in extra for this code; with handlerInfo set it is only looking for a
    // handler, so that case is left to the base class.
    if (code == static_cast<int>(CN_UPDATE_COMMAND_UI) && extra && !handlerInfo) {
        const EditController& controller = EditController::Instance();
        const GlyphList& selection = SelectedGlyph::Instance().GetList();
        // The order commands move the selection among its siblings: several
        // of them can always be reordered, a single one only when it can move.
        const auto canOrder = [&selection](bool canMove) {
            const size_t siblings = CountSiblingsInList(selection);
            return !selection.IsEmpty() && (siblings > 1 || (siblings == 1 && canMove));
        };
        // Stays -1 for an id not listed here, which then goes to the base class. Both 0 and 1 are
        // answers, so a disabled entry also ends the routing.
        int enabled = -1;
        switch (id) {
        case kSceneUndo: enabled = CanUndo(); break;
        case kSceneRedo: enabled = controller.CanRedo(); break;
        case ID_EDIT_CUT: enabled = controller.CanCut(); break;
        case ID_EDIT_COPY: enabled = CanCopySelection(); break;
        case ID_EDIT_PASTE: enabled = controller.CanPaste(); break;
        case kCmdZoomIn: enabled = controller.CanZoomIn(); break;
        case kCmdZoomOut: enabled = controller.CanZoomOut(); break;
        case kCmdClearSelection:
        case kCmdDelete: enabled = !selection.IsEmpty(); break;
        case kCmdToFront:
        case kCmdForward: enabled = canOrder(controller.CanBringForward()); break;
        case kCmdBackward:
        case kCmdToBack: enabled = canOrder(controller.CanSendBackward()); break;
        default: break;
        }
        if (enabled >= 0) {
            static_cast<CCmdUI*>(extra)->Enable(enabled ? TRUE : FALSE);
            return TRUE;
        }
    }
    return SceneWnd::OnCmdMsg(id, code, extra, handlerInfo);
}

} // namespace lum::editor
