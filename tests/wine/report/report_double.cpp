// reportdouble.dll: a stand-in for one class of the component, for the report's failure paths.
// Registered by the test under the ProgID Fennodyne.cpu, its object answers by name through
// IDispatch alone (no type library):
//   CPUDesc          the text "double"
//   CPUID            fails through an exception whose code is E_ACCESSDENIED
//   nCPUs            shows an information box "load problem" first, then answers 7
//   ClockFrequency   reads address 0 and brings the process down
// and, registered as Fennodyne.disk, one disk with one detail whose name cannot be read:
//   nsCachePath      fails with E_FAIL although it stands outside the consent gate
//   DiskInfo(i)      1 for disk 0, else 0
//   DiskDetail(j)    1 for detail 0, else 0
//   DiskDetailName   fails through an exception whose code is E_ACCESSDENIED
//   DiskDetailValue  the text "value"
// Every other name is unknown (DISP_E_UNKNOWNNAME).
#include <windows.h>
#include <oleauto.h>

namespace {

// {5E1F3C8A-6B2D-4F70-9A41-3C5D7E9B1F26}
const CLSID kClsid = {0x5E1F3C8A, 0x6B2D, 0x4F70, {0x9A, 0x41, 0x3C, 0x5D, 0x7E, 0x9B, 0x1F, 0x26}};

LONG g_locks = 0;

struct Name {
    const wchar_t* name;
    DISPID id;
};
const Name kNames[] = {
    {L"CPUDesc", 1},     {L"CPUID", 2},      {L"nCPUs", 3},          {L"ClockFrequency", 4},  {L"nsCachePath", 5},
    {L"DiskInfo", 6},    {L"DiskDetail", 7}, {L"DiskDetailName", 8}, {L"DiskDetailValue", 9},
};

// The first argument as a number (0 when there is none).
long FirstArg(const DISPPARAMS* params) {
    if (!params || params->cArgs < 1) return 0;
    VARIANT v;
    VariantInit(&v);
    long n = 0;
    if (SUCCEEDED(VariantChangeType(&v, &params->rgvarg[params->cArgs - 1], 0, VT_I4))) n = V_I4(&v);
    VariantClear(&v);
    return n;
}

class Double final : public IDispatch {
public:
    STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override {
        if (!ppv) return E_POINTER;
        if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IDispatch)) {
            *ppv = static_cast<IDispatch*>(this);
            AddRef();
            return S_OK;
        }
        *ppv = nullptr;
        return E_NOINTERFACE;
    }
    STDMETHODIMP_(ULONG) AddRef() override { return InterlockedIncrement(&refs_); }
    STDMETHODIMP_(ULONG) Release() override {
        LONG left = InterlockedDecrement(&refs_);
        if (left == 0) {
            InterlockedDecrement(&g_locks);
            delete this;
        }
        return static_cast<ULONG>(left);
    }
    STDMETHODIMP GetTypeInfoCount(UINT* count) override {
        if (count) *count = 0;
        return S_OK;
    }
    STDMETHODIMP GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    STDMETHODIMP GetIDsOfNames(REFIID, LPOLESTR* names, UINT count, LCID, DISPID* ids) override {
        if (count != 1) return E_INVALIDARG;
        for (const Name& n : kNames) {
            if (lstrcmpiW(names[0], n.name) == 0) {
                ids[0] = n.id;
                return S_OK;
            }
        }
        ids[0] = DISPID_UNKNOWN;
        return DISP_E_UNKNOWNNAME;
    }
    STDMETHODIMP Invoke(DISPID id, REFIID, LCID, WORD, DISPPARAMS* params, VARIANT* result, EXCEPINFO* exception,
                        UINT*) override {
        if (!result) return E_POINTER;
        VariantInit(result);
        switch (id) {
            case 5: return E_FAIL;
            case 6:
            case 7:
                V_VT(result) = VT_I2;
                V_I2(result) = FirstArg(params) == 0 ? 1 : 0;
                return S_OK;
            case 9:
                V_VT(result) = VT_BSTR;
                V_BSTR(result) = SysAllocString(L"value");
                return S_OK;
            case 1:
                V_VT(result) = VT_BSTR;
                V_BSTR(result) = SysAllocString(L"double");
                return S_OK;
            case 2:
            case 8:
                if (exception) {
                    ZeroMemory(exception, sizeof *exception);
                    exception->scode = E_ACCESSDENIED;
                }
                return DISP_E_EXCEPTION;
            case 3:
                MessageBoxA(nullptr, "couldn't load SetupDiGetClassDevsA", "load problem", MB_OK);
                V_VT(result) = VT_I2;
                V_I2(result) = 7;
                return S_OK;
            case 4: {
                volatile int* nowhere = nullptr;
                V_VT(result) = VT_I4;
                V_I4(result) = *nowhere;
                return S_OK;
            }
            default: return DISP_E_MEMBERNOTFOUND;
        }
    }

private:
    LONG refs_ = 1;
};

class Factory : public IClassFactory {
public:
    STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override {
        if (!ppv) return E_POINTER;
        if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IClassFactory)) {
            *ppv = static_cast<IClassFactory*>(this);
            return S_OK;
        }
        *ppv = nullptr;
        return E_NOINTERFACE;
    }
    STDMETHODIMP_(ULONG) AddRef() override { return 2; }
    STDMETHODIMP_(ULONG) Release() override { return 1; }
    STDMETHODIMP CreateInstance(IUnknown* outer, REFIID riid, void** ppv) override {
        if (!ppv) return E_POINTER;
        *ppv = nullptr;
        if (outer) return CLASS_E_NOAGGREGATION;
        Double* object = new Double;
        InterlockedIncrement(&g_locks);
        HRESULT hr = object->QueryInterface(riid, ppv);
        object->Release();
        return hr;
    }
    STDMETHODIMP LockServer(BOOL lock) override {
        if (lock) InterlockedIncrement(&g_locks);
        else InterlockedDecrement(&g_locks);
        return S_OK;
    }
};

Factory g_factory;

}  // namespace

extern "C" HRESULT STDAPICALLTYPE DllGetClassObject(REFCLSID clsid, REFIID riid, void** ppv) {
    if (!ppv) return E_POINTER;
    *ppv = nullptr;
    if (!IsEqualCLSID(clsid, kClsid)) return CLASS_E_CLASSNOTAVAILABLE;
    return g_factory.QueryInterface(riid, ppv);
}

extern "C" HRESULT STDAPICALLTYPE DllCanUnloadNow() { return g_locks == 0 ? S_OK : S_FALSE; }
