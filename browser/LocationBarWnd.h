// The base of the browser's date and keyword bars: a self-drawn tree whose
// items' texts are locations ("CAL://...", "KEY://..."). Choosing an item
// remembers its location and sends it to the parent as WM_NAVIGATE_URI. The
// bar listens to the photo library and is known to the suite's windows; a
// change of the library that another window reports makes it reload.
//
// User-interface thread only.
#pragma once

#include "uikit/TreeWndBase.h"

#include <string>

class LocationBarWnd : public TreeWndBase {
public:
    const std::string& GetRememberedLocation() const { return m_remembered; }
    // The selected item's location, empty without one.
    std::string GetCurrentUri() const;

protected:
    LocationBarWnd();

    // From the derived bar's OnCreate, once its window exists; OnDestroy stops it.
    void StartListening();

    afx_msg void OnDestroy();
    afx_msg LRESULT OnPhotoIndexChanged(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnItemActivated(WPARAM wParam, LPARAM lParam);
    DECLARE_MESSAGE_MAP()

    // The location to select again after a reload.
    std::string m_remembered;
};
