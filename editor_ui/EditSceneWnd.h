// The base of a scene that edits a page in a drawing window: it keeps the
// undo, redo, zoom-in and zoom-out buttons in step with what the editor can
// do, turns their clicks into the editor's commands, enables the Edit menu's
// entries, takes the Edit menu's keys (and F2 for typing a text in place)
// for the drawing window, listens to the editor's state notices while its
// window exists and destroys the buttons and the drawing window its subclass
// made.
//
// User-interface thread only.
#pragma once

#include "appframe/SceneWnd.h"

#include <memory>

class UIBitmapButton;

namespace lum::editor {

class DrawWnd;

class EditSceneWnd : public SceneWnd {
public:
    EditSceneWnd();
    ~EditSceneWnd() override;

    // Refreshes the subclass's own controls (RefreshControls), then enables
    // the undo, redo, zoom-in and zoom-out buttons from the edit controller;
    // a missing button is skipped. TRUE.
    virtual BOOL UpdateToolButtons();

    DrawWnd* GetDrawWnd() const { return m_drawWnd.get(); }
    UIBitmapButton* GetUndoButton() const { return m_undoButton.get(); }
    UIBitmapButton* GetRedoButton() const { return m_redoButton.get(); }
    UIBitmapButton* GetZoomInButton() const { return m_zoomInButton.get(); }
    UIBitmapButton* GetZoomOutButton() const { return m_zoomOutButton.get(); }

protected:
    // The subclass's own controls after a change of the editing state.
    virtual void RefreshControls() = 0;

    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    // The scene's keys become the drawing window's commands while the page,
    // or the palettes' column outside a field that takes text, has the focus:
    // a text being typed (in place or in a palette) keeps its own keys.
    BOOL PreTranslateMessage(MSG* msg) override;
    BOOL OnCmdMsg(UINT id, int code, void* extra, AFX_CMDHANDLERINFO* handlerInfo) override;
    afx_msg int OnCreate(LPCREATESTRUCT create);
    afx_msg void OnDestroy();
    afx_msg LRESULT OnEditStateChanged(WPARAM wParam, LPARAM lParam);
    DECLARE_MESSAGE_MAP()

    // Made by the subclass; destroyed with the window.
    std::unique_ptr<UIBitmapButton> m_undoButton;
    std::unique_ptr<UIBitmapButton> m_redoButton;
    std::unique_ptr<UIBitmapButton> m_zoomInButton;
    std::unique_ptr<UIBitmapButton> m_zoomOutButton;
    std::unique_ptr<DrawWnd> m_drawWnd;

private:
    // Undo is offered by the drawing window (history, or a stroke being
    // drawn), by the edit controller before there is one.
    bool CanUndo() const;
    // Whether a key typed into that window is the scene's.
    bool TakesKeysOf(HWND window) const;

    HACCEL m_keys { nullptr };
};

} // namespace lum::editor
