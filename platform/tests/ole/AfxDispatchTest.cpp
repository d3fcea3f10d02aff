// Automation objects through the class library's dispatch driver: made from
// a class registered in this process, a member invoked by number, answers
// converted or refused.
#include "afxole.h"

#include "ole/ComObject.h"

#include <gtest/gtest.h>

#include <atomic>

namespace {

const CLSID kSettingsClass { 0x5A1E0001, 0x1111, 0x4222, { 0x83, 0x33, 0x44, 0x44, 0x55, 0x55, 0x66, 0x66 } };

// Counts the Settings objects that exist, so the test can see whether the driver released the one
// it made.
std::atomic<int> g_liveObjects { 0 };

// Member 3 answers a text, member 4 a number; anything else is unknown.
class Settings final : public lum::ole::ComObject<IDispatch, IID_IDispatch> {
public:
    Settings() { ++g_liveObjects; }
    ~Settings() { --g_liveObjects; }
    HRESULT GetTypeInfoCount(UINT* count) override
    {
        *count = 0;
        return S_OK;
    }
    HRESULT GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    // Names are refused, so the members can be reached by number alone.
    HRESULT GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return DISP_E_UNKNOWNNAME; }
    HRESULT Invoke(DISPID member, REFIID, LCID, WORD flags, DISPPARAMS* parameters, VARIANT* result, EXCEPINFO*,
                   UINT*) override
    {
        // The flag is tested as a bit, so a call may combine it with others. Arguments are refused
        // before the member is looked at: an unknown member with arguments gets this error too.
        if (!(flags & DISPATCH_METHOD) || !parameters || parameters->cArgs != 0)
            return DISP_E_BADPARAMCOUNT;
        if (member == 3 && result) {
            // The string is allocated for the caller, who has to free it along with the VARIANT.
            result->vt = VT_BSTR;
            result->bstrVal = SysAllocString(u"https://albums.example/rpc");
            return S_OK;
        }
        if (member == 4 && result) {
            result->vt = VT_I4;
            result->lVal = 42;
            return S_OK;
        }
        // Members 3 and 4 also end here when the caller passes no place for the result.
        return DISP_E_MEMBERNOTFOUND;
    }
};

class SettingsFactory final : public IClassFactory {
public:
    HRESULT QueryInterface(REFIID iid, void** object) override
    {
        if (iid == IID_IUnknown || iid == IID_IClassFactory) {
            *object = static_cast<IClassFactory*>(this);
            AddRef();
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    // The factory lives on the test's stack, so its counts are fixed and releasing it does not
    // destroy it.
    ULONG AddRef() override { return 2; }
    ULONG Release() override { return 1; }
    HRESULT CreateInstance(IUnknown* outer, REFIID iid, void** object) override
    {
        if (outer)
            return CLASS_E_NOAGGREGATION;
        auto* settings = new Settings;
        const HRESULT result = settings->QueryInterface(iid, object);
        // Drops the creating reference. After a successful query the caller's reference keeps the
        // object alive; after a failed one the object ends here.
        settings->Release();
        return result;
    }
    HRESULT LockServer(BOOL) override { return S_OK; }
};

TEST(AfxDispatch, AMemberIsInvokedByNumberAndItsAnswerConverted)
{
    COleDispatchDriver missing;
    EXPECT_FALSE(missing.CreateDispatch(kSettingsClass)) << "nothing registered yet";
    EXPECT_EQ(missing.InvokeHelper(3, DISPATCH_METHOD, VT_BSTR, nullptr), E_POINTER);

    SettingsFactory factory;
    DWORD cookie = 0;
    ASSERT_EQ(CoRegisterClassObject(kSettingsClass, &factory, CLSCTX_INPROC_SERVER, REGCLS_MULTIPLEUSE, &cookie), S_OK);
    {
        // The inner scope destroys the driver before the live count is checked for 0.
        COleDispatchDriver driver;
        ASSERT_TRUE(driver.CreateDispatch(kSettingsClass));
        CString text;
        EXPECT_EQ(driver.InvokeHelper(3, DISPATCH_METHOD, VT_BSTR, &text), S_OK);
        EXPECT_STREQ(text, "https://albums.example/rpc");
        long number = 0;
        EXPECT_EQ(driver.InvokeHelper(4, DISPATCH_METHOD, VT_I4, &number), S_OK);
        EXPECT_EQ(number, 42);
        CString untouched("kept");
        // A number is not turned into text: the call fails and the caller's string keeps its old
        // value.
        EXPECT_EQ(driver.InvokeHelper(4, DISPATCH_METHOD, VT_BSTR, &untouched), DISP_E_TYPEMISMATCH);
        EXPECT_STREQ(untouched, "kept");
        EXPECT_EQ(driver.InvokeHelper(9, DISPATCH_METHOD, VT_BSTR, &text), DISP_E_MEMBERNOTFOUND);
        EXPECT_EQ(g_liveObjects, 1);
    }
    EXPECT_EQ(g_liveObjects, 0) << "the driver lets its object go";
    // The registration has to go before the factory leaves the stack.
    CoRevokeClassObject(cookie);
}

} // namespace
