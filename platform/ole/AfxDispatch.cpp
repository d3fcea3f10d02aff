/*
 * Wraps one IDispatch pointer so that callers can reach an Automation object's members by number.
 * The pointer comes from CreateDispatch or AttachDispatch, InvokeHelper calls through it, and
 * ReleaseDispatch or the destructor lets it go. The auto-release flag decides whether letting go
 * also gives up a COM reference.
 */
#include "afxole.h"

COleDispatchDriver::COleDispatchDriver(LPDISPATCH dispatch, BOOL autoRelease)
    : m_lpDispatch(dispatch), m_bAutoRelease(autoRelease)
{
}

COleDispatchDriver::~COleDispatchDriver() { ReleaseDispatch(); }

BOOL COleDispatchDriver::CreateDispatch(REFCLSID clsid)
{
    // The old object goes first, so a failed creation leaves the driver empty.
    ReleaseDispatch();
    IUnknown* object = nullptr;
    if (FAILED(CoCreateInstance(clsid, nullptr, CLSCTX_ALL, IID_IUnknown, reinterpret_cast<void**>(&object))) ||
        !object)
        return FALSE;
    LPDISPATCH dispatch = nullptr;
    const HRESULT asked = object->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&dispatch));
    // The dispatch pointer carries its own reference from QueryInterface, so this one is no longer
    // needed.
    object->Release();
    if (FAILED(asked) || !dispatch)
        return FALSE;
    AttachDispatch(dispatch, TRUE);
    return TRUE;
}

// Adds no reference: TRUE hands the caller's over, FALSE only borrows the pointer.
void COleDispatchDriver::AttachDispatch(LPDISPATCH dispatch, BOOL autoRelease)
{
    ReleaseDispatch();
    m_lpDispatch = dispatch;
    m_bAutoRelease = autoRelease;
}

LPDISPATCH COleDispatchDriver::DetachDispatch()
{
    // With auto-release on, the reference passes to the caller.
    LPDISPATCH dispatch = m_lpDispatch;
    m_lpDispatch = nullptr;
    return dispatch;
}

void COleDispatchDriver::ReleaseDispatch()
{
    if (m_lpDispatch && m_bAutoRelease)
        m_lpDispatch->Release();
    m_lpDispatch = nullptr;
}

HRESULT COleDispatchDriver::InvokeHelper(DISPID member, WORD flags, VARTYPE returnType, void* result)
{
    if (!m_lpDispatch)
        return E_POINTER;
    DISPPARAMS none { nullptr, nullptr, 0, 0 };
    VARIANT answer;
    VariantInit(&answer);
    EXCEPINFO exception {};
    UINT argumentError = 0;
    HRESULT outcome = m_lpDispatch->Invoke(member, IID_NULL, 0, flags, &none,
                                           returnType == VT_EMPTY ? nullptr : &answer, &exception, &argumentError);
    SysFreeString(exception.bstrSource);
    SysFreeString(exception.bstrDescription);
    SysFreeString(exception.bstrHelpFile);
    if (SUCCEEDED(outcome) && returnType != VT_EMPTY && result) {
        // No conversion is tried: a VT_I2 answer to a VT_I4 request is a type mismatch.
        if (answer.vt != returnType) {
            outcome = DISP_E_TYPEMISMATCH;
        } else if (returnType == VT_BSTR) {
            *static_cast<CString*>(result) = CString(static_cast<LPCWSTR>(answer.bstrVal));
        } else if (returnType == VT_I4) {
            *static_cast<long*>(result) = answer.lVal;
        } else if (returnType == VT_BOOL) {
            *static_cast<BOOL*>(result) = answer.boolVal != VARIANT_FALSE;
        } else {
            outcome = DISP_E_TYPEMISMATCH;
        }
    }
    // Frees a BSTR answer, which the CString has copied by now.
    VariantClear(&answer);
    return outcome;
}
