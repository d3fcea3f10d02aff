// The controller of one scene: it owns the scene's window object, makes it on
// the first activation and lets the scene manager create, show and destroy its
// native window as the user switches scenes. Every scene of the program (browse,
// view, the import and print steps, decorate) derives from it; the scene manager
// owns the controllers.
//
// A scene's Create typically reads
//     SceneWnd* Create(CWnd** parent) override { return MakeWindow<MySceneWnd>(parent, IDR_MY_MENU); }
//
// User-interface thread only.
#pragma once

#include "appframe/SceneWnd.h"

#include <memory>

class SceneInterface {
public:
    SceneInterface() = default;
    // Destroys the native window when there is one, then the window object.
    virtual ~SceneInterface();
    SceneInterface(const SceneInterface&) = delete;
    SceneInterface& operator=(const SceneInterface&) = delete;

    // Called on the scene being left before the switch goes on; the answer is
    // not used.
    virtual BOOL BeforeLeave() { return 1; }
    // Sets `*parent` to the main view, shows the scene's menu and answers the
    // window object, made on the first call and the same one afterwards.
    virtual SceneWnd* Create(CWnd** parent) = 0;
    // After the window is shown.
    virtual BOOL OnActivated() { return 1; }
    // Nonzero when the native window is to be destroyed as the scene is left.
    virtual BOOL OnDeactivate() { return 1; }
    // The result of the switch that left this scene.
    virtual BOOL AfterDeactivate() { return 1; }
    // On the new scene at the end of a switch, whether or not its window could be made.
    virtual BOOL AfterSwitch() { return 1; }

    // Makes (when it has none) and shows the native window as child 125 of the
    // view, lets the view place it, then OnActivated. 0 when no window results.
    BOOL Activate(CWnd** parent);
    // Destroys the native window when OnDeactivate asks for it (else hides it),
    // then answers AfterDeactivate.
    BOOL Deactivate();

    // The window object; null before the first Create.
    SceneWnd* GetWindow() const { return m_window.get(); }

    static constexpr UINT kSceneWindowId = 125;

protected:
    // What Create does for most scenes: the window object of class `Window`
    // made once, the parent set to the main view and the menu `menuId` shown.
    template <typename Window>
    SceneWnd* MakeWindow(CWnd** parent, UINT menuId)
    {
        if (!m_window)
            m_window = std::make_unique<Window>();
        return Prepare(parent, menuId);
    }
    // Sets the parent to the main view and shows the menu; answers the window.
    SceneWnd* Prepare(CWnd** parent, UINT menuId);

    std::unique_ptr<SceneWnd> m_window;
};
