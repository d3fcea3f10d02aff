// Edits a short text where it is shown (a file name under a thumbnail, a text
// object on the canvas): a multi-line edit inside a small frame window laid
// over the owner. The frame grows with the text up to 85 % of the owner, the
// owner learns every change, the commit and the cancel through a callback, and
// a click anywhere outside the edit commits.
#pragma once

#include "uikit/EditIMEHook.h"
#include "uikit/UIEditCtrl.h"

class UIInPlaceWnd : public UIEditCtrl {
public:
    enum Code {
        kChanged = 0,
        kCommit = 1,
        kCancel = 2,
    };
    // (user data, the edit's window, code). The owner reads the text from the
    // edit; it stays there until the next BeginEdit.
    using Callback = void (*)(void* userData, HWND edit, int code);

    UIInPlaceWnd() = default;
    ~UIInPlaceWnd() override;

    BOOL Create(CWnd* owner);
    // Starts editing `text` with the frame's top-left corner at (x, y) in the
    // owner's client coordinates. A new edit while one runs replaces it
    // without telling the old callback.
    void BeginEdit(int x, int y, const char* text, Callback callback, void* userData);
    void EndEdit();
    void CancelEdit();
    BOOL IsEditing() const;

    CWnd* GetFrame() { return &m_frame; }

protected:
    // The frame window: a dialog frame painted as a double focus rectangle.
    class Frame : public CWnd {
    protected:
        afx_msg void OnNcPaint();
        DECLARE_MESSAGE_MAP()
    };

    void Finish(int code);
    SIZE MeasureText(const char* text);
    // The frame's rectangle in the owner's client area for a corner and a text size.
    CRect PlaceFrame(int x, int y, SIZE text) const;
    static int MouseFilter(void* owner, UINT message, MOUSEHOOKSTRUCT* data);

    afx_msg void OnKeyDown(UINT key, UINT repeat, UINT flags);
    afx_msg void OnChar(UINT ch, UINT repeat, UINT flags);
    afx_msg void OnKillFocus(CWnd* next);
    afx_msg BOOL OnSetCursor(CWnd* wnd, UINT hitTest, UINT message);
    afx_msg BOOL OnReflectUpdate();
    DECLARE_MESSAGE_MAP()

    Callback m_callback { nullptr };
    void* m_userData { nullptr };
    Frame m_frame;
    EditIMEHook m_imeHook;
};
