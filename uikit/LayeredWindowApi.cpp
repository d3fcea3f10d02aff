/*
 * Binds one library function at run time, so that a system without it gives FALSE and not a load
 * failure.
 */
#include "uikit/LayeredWindowApi.h"

#include "kernel.h"

LayeredWindowApi::LayeredWindowApi(LPCSTR library)
{
    m_module = ::LoadLibrary(library);
    if (!m_module)
        return;
    m_setAttributes = reinterpret_cast<SetAttributesFn>(::GetProcAddress(m_module, "SetLayeredWindowAttributes"));
    if (!m_setAttributes) {
        ::FreeLibrary(m_module);
        // Null here keeps the destructor from freeing the module twice.
        m_module = nullptr;
    }
}

LayeredWindowApi::~LayeredWindowApi()
{
    if (m_module)
        ::FreeLibrary(m_module);
}

BOOL LayeredWindowApi::SetAttributes(HWND wnd, COLORREF key, BYTE alpha, DWORD flags) const
{
    return m_setAttributes ? m_setAttributes(wnd, key, alpha, flags) : FALSE;
}
