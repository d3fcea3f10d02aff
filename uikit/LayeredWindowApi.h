// The layered-window entry point of the system library, looked up when a
// translucent window is constructed; where it is missing the window falls
// back to a plain (shaped) child window.
#pragma once

#include "wintypes.h"

class LayeredWindowApi {
public:
    using SetAttributesFn = BOOL (*)(HWND, COLORREF, BYTE, DWORD);

    // `library` names the module to look in (the system's user library);
    // the module is released at once when the entry is missing.
    explicit LayeredWindowApi(LPCSTR library = "user32.dll");
    ~LayeredWindowApi();
    LayeredWindowApi(const LayeredWindowApi&) = delete;
    LayeredWindowApi& operator=(const LayeredWindowApi&) = delete;

    BOOL Available() const { return m_setAttributes != nullptr; }
    BOOL SetAttributes(HWND wnd, COLORREF key, BYTE alpha, DWORD flags) const;

private:
    HMODULE m_module { nullptr };
    SetAttributesFn m_setAttributes { nullptr };
};
