// The decoration scene (group "DECOR", scene "DECOR"): the photo named by the
// global value "Decor image Fileanme" opens in the decor document and shows in
// the drawing window with the tool palettes and a toolbar (save, undo, redo,
// zoom in, zoom out, order); leaving asks whether and how to save, writes the
// decorated photo and returns to the viewer.
//
// User-interface thread only.
#pragma once

#include "appframe/SceneInterface.h"
#include "editor_ui/EditSceneWnd.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

class UIBitmapButton;
class UILayoutPanel;
class UIMenuButton;
class UISplitterWnd;
class WrapCoreList;

namespace lum::editor {

class DecorCore;
class DrawPaletteHost;
class DrawWnd;

// How the scene speaks to the person at the screen; tests answer instead.
class DecorPrompts {
public:
    virtual ~DecorPrompts() = default;
    // The save question's answer: 1 save, 4 save as, 7 do not save, 2 cancel.
    virtual int AskSaveChanges(CWnd* owner);
    // The file to save as, offered first in the folder of `initialPath`
    // under its name; false when the user cancelled.
    virtual bool ChooseSavePath(CWnd* owner, const std::string& initialPath, const std::string& filter,
                                std::string& chosen);
    // A message box's answer.
    virtual int Show(CWnd* owner, const std::string& text, UINT style);
};
// None restores the program's dialogs.
void SetDecorPrompts(DecorPrompts* prompts);
// A message box of the decoration editor (through the prompts above); its answer.
int ShowDecorMessage(CWnd* owner, const std::string& text, UINT style);

class LumarcSceneDecor : public EditSceneWnd {
public:
    static constexpr const char* kImagePathKey = "Decor image Fileanme";
    // The palette host the scene shows beside the drawing window (none until
    // one is installed): made for the scene window and its drawing window.
    using PaletteHostFactory = std::function<std::unique_ptr<DrawPaletteHost>(CWnd* scene, DrawWnd* draw)>;
    static void SetPaletteHostFactory(PaletteHostFactory factory);

    LumarcSceneDecor();
    ~LumarcSceneDecor() override;

    BOOL CanLeaveGroup() override;
    // The dialog result: 7 nothing to save (or not saved), 1 saved, 2 cancelled.
    int AskSave(bool inPlace, bool saveAs);
    void GoBack();

    DrawPaletteHost* GetPaletteHost() const { return m_paletteHost.get(); }
    UIBitmapButton* GetBackButton() const { return m_back.get(); }
    UIMenuButton* GetSaveButton() const;
    UIMenuButton* GetOrderButton() const;

protected:
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    // File > Save (33784): a text being typed or a stroke being drawn is
    // ended first, so that it counts; enabled while the photo has changes.
    BOOL OnCmdMsg(UINT id, int code, void* extra, AFX_CMDHANDLERINFO* handlerInfo) override;
    // The save menu and the order button.
    void RefreshControls() override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    enum ToolButton { kSave, kUndo, kRedo, kZoomIn, kZoomOut, kOrder, kToolButtonCount };
    // The decor document's refresh after it is opened or emptied: the
    // drawing window of the scene, when there is one, lets the old page go
    // (which the document deleted) and takes the new one.
    static void FollowDocument();
    // The drawing window takes the document's page at its size, fitted.
    void ShowDocument();
    // The page fitted into the drawing window as it is now; remembered, so
    // that a new size of the window fits it again while the user keeps that
    // zoom (the frame settles the scene's size after showing it).
    void FitPage();
    void CreateChildren();
    void Layout(int cx, int cy);
    void ListSavedCopies(WrapCoreList& items, int photo);
    // The member that holds a toolbar button: the edit buttons are the base's.
    std::unique_ptr<UIBitmapButton>& ToolButtonSlot(int button);

    std::unique_ptr<UIBitmapButton> m_back;
    std::unique_ptr<UIBitmapButton> m_saveButton;
    std::unique_ptr<UIBitmapButton> m_orderButton;
    std::unique_ptr<UILayoutPanel> m_toolbar;
    std::unique_ptr<UISplitterWnd> m_splitter;
    std::unique_ptr<DrawPaletteHost> m_paletteHost;
    // The document the drawing window was made for (its page source).
    DecorCore* m_document { nullptr };
    // The zoom FitPage chose, 0 before the page was shown.
    int32_t m_fittedZoom { 0 };
    // The copies saved with Save As since the scene opened: going back, the
    // view lists those beside the photo.
    std::vector<std::string> m_savedCopies;
};

class DecorSceneInterface : public SceneInterface {
public:
    SceneWnd* Create(CWnd** parent) override;
    BOOL OnDeactivate() override;
};

} // namespace lum::editor
