// The base window of every scene: a child of the main view that fills it below
// the menu bar, paints the main window's skin, carries the launcher button at
// its top-right corner, takes menu commands before the frame's own routing
// (the command-window list), answers whether its scene may be left, and
// handles the commands every scene offers: back to the browser (900), the
// launcher (901) and the help program (800).
//
// Subclasses that handle WM_CREATE, WM_DESTROY, WM_SIZE or WM_COMMAND
// themselves call the base's OnCreate, OnDestroy, OnSize and OnCommand.
#pragma once

#include "afxwin.h"
#include "duzo_image.h"

#include <memory>

class SceneInterface;
class UIBitmapButton;

class SceneWnd : public CWnd {
    DECLARE_DYNAMIC(SceneWnd)
public:
    static constexpr int kLauncherWidth = 42;
    static constexpr int kLauncherHeight = 32;
    static constexpr UINT kGoToTopCommand = 900;
    static constexpr UINT kLauncherCommand = 901;
    static constexpr UINT kHelpProgramCommand = 800;

    SceneWnd();
    ~SceneWnd() override;

    // Remembers the owner and makes the native window ("Scene Window", a
    // visible child clipping its children) over the parent's client area.
    virtual BOOL CreateScene(SceneInterface* owner, CWnd* parent, UINT id);
    // May the scene be left for another scene of its group?
    virtual BOOL CanLeave() { return TRUE; }
    // May the scene be left for another group, or the program close?
    virtual BOOL CanLeaveGroup() { return TRUE; }

    SceneInterface* GetOwner() const { return m_owner; }
    UIBitmapButton* GetLauncherButton() const { return m_launcher.get(); }

    // The main window's skin: the header picture (shared skin folder) and the
    // title picture with its text (string `stringId`).
    static void SetHeaderImage(const char* fileName);
    static void SetHeaderTitle(const char* imageFileName, UINT stringId);

    // Destroys a child window member, deletes it and clears the member; FALSE
    // when it was null.
    template <typename Child>
    static BOOL DestroyChild(Child*& member)
    {
        if (!member)
            return FALSE;
        if (member->GetSafeHwnd())
            member->DestroyWindow();
        delete member;
        member = nullptr;
        return TRUE;
    }
    // The same for a member owned through a unique pointer, given by its address.
    template <typename Child>
    static BOOL DestroyChildAt(std::unique_ptr<Child>* member)
    {
        if (!member || !*member)
            return FALSE;
        if ((*member)->GetSafeHwnd())
            (*member)->DestroyWindow();
        member->reset();
        return TRUE;
    }

protected:
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

    afx_msg int OnCreate(LPCREATESTRUCT create);
    afx_msg void OnDestroy();
    afx_msg void OnPaint();
    afx_msg void OnSize(UINT type, int cx, int cy);
    afx_msg LRESULT OnFrameActivate(WPARAM wParam, LPARAM lParam);
    afx_msg void OnGoToTop();
    afx_msg void OnLaunchFoyer();
    afx_msg void OnHelpProgram();
    afx_msg void OnUpdateAlwaysEnabled(CCmdUI* ui);
    afx_msg void OnUpdateHelpProgram(CCmdUI* ui);
    DECLARE_MESSAGE_MAP()

private:
    // The six states of the launcher over the header background behind the button.
    void RebuildLauncherImage();

    SceneInterface* m_owner { nullptr };
    std::unique_ptr<UIBitmapButton> m_launcher;
    TImage m_launcherStates;
};
