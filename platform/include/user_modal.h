// The owner's side of a modal loop, one mechanism for every loop that holds the
// user to one window: the dialog manager's dialog and message boxes (and so the
// file choosers and printer settings built on them), the class library's modal
// dialogs, and the program's own loops that pump messages under a progress window.
#pragma once

#include "wintypes.h"

#include <vector>

namespace lum {

// While it holds, the owner's top-level window, the window that owns it in turn
// (to the top of the chain) and every top-level window of its thread that this
// top owns (palettes, floating tools, the dialog under a message box) are disabled: none of them, nor
// anything in them, takes mouse or keyboard input, a menu they track ends, and
// each hears WM_ENABLE. Windows that were disabled already are left as they are.
// Release enables again what it disabled; a modal window releases its owner
// before it hides, so that the activation can return to the owner.
class ModalOwner {
public:
    // `window`: the window the modal one is opened for (any window of the
    // owner's tree), or null for none.
    explicit ModalOwner(HWND window);
    ~ModalOwner() { Release(); }
    ModalOwner(const ModalOwner&) = delete;
    ModalOwner& operator=(const ModalOwner&) = delete;

    // The top-level window the modal window is to be owned by (null for none).
    HWND Owner() const { return m_owner; }
    // Lets EndDialog on `dialog` release the owner before it hides the dialog.
    void ReleaseAtEndOf(HWND dialog);
    void Release();

private:
    HWND m_owner { nullptr };
    HWND m_dialog { nullptr };
    std::vector<HWND> m_disabled;
};

} // namespace lum
