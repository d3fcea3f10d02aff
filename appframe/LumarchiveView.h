// The program's view: menu 128 (IDR_MAINFRAME), the view the scene manager
// shows its scenes in, and the current scene's window kept below the menu
// bar as the view is resized. The generic view (VLMainView) knows nothing of
// the scenes; this is where the two meet.
#pragma once

#include "appframe/VLMainView.h"

class CLumarchiveView : public VLMainView {
    DECLARE_DYNCREATE(CLumarchiveView)
public:
    CLumarchiveView();
    ~CLumarchiveView() override;

protected:
    afx_msg void OnSize(UINT type, int cx, int cy);
    DECLARE_MESSAGE_MAP()
};
