// The base of dialogs the user may resize: anchored controls move, stretch
// or stay centred as the dialog changes size; the template's size is the
// smallest allowed; the placement (maximised, or position and size) is kept
// per dialog in the registry and restored, within the work area of the
// monitor it opens on. The bottom-right corner works as a size grip.
#pragma once

#include "afxstr.h"
#include "uikit/UIDialog.h"

#include <vector>

class UIResizableDlg : public UIDialog {
public:
    // The registry location of the placements (per-user program key).
    static constexpr const char* kRegistrySubkey = "WindowPlacement";

    UIResizableDlg(UINT templateId, CWnd* parent = nullptr);
    ~UIResizableDlg() override;

    // Anchor flags as the layout containers use them (AnchorLayout.h); flags
    // whose low 16 bits are 0 are ignored. Derived dialogs add their anchors
    // in their constructors.
    void AddAnchor(UINT controlId, UINT flags);
    // What the registry value names begin with: "%04x_" of the template id.
    virtual void GetPlacementPrefix(CString& prefix) const;

    BOOL OnInitDialog() override;

    SIZE GetMinTrackSize() const { return SIZE { m_minTrackWidth, m_minTrackHeight }; }

protected:
    afx_msg int OnCreate(LPCREATESTRUCT create);
    afx_msg void OnGetMinMaxInfo(MINMAXINFO* info);
    afx_msg void OnSize(UINT type, int cx, int cy);
    afx_msg LRESULT OnNcHitTest(CPoint point);
    afx_msg void OnDestroy();
    DECLARE_MESSAGE_MAP()

private:
    void RestorePlacement();
    void SavePlacement();
    void MoveAnchoredControls(int dx, int dy);
    RECT GetGripRect() const;

    BOOL m_savePlacement { TRUE };
    BOOL m_sizeGrip { TRUE };
    int m_minTrackWidth { 0 };
    int m_minTrackHeight { 0 };
    int m_lastWidth { 0 };
    int m_lastHeight { 0 };
    BOOL m_laidOut { FALSE };
    // Control id in the low 16 bits, anchor flags in the high 16 bits.
    std::vector<DWORD> m_anchors;
    UINT m_templateId { 0 };
};
