#pragma once
// What the package's accessible objects have in common (the control's outline, the editor
// and its list): a COM object of the interfaces it names that deletes itself with its last
// reference, IDispatch without late binding (clients call IAccessible directly, so there is
// no type information), and the answers' small VARIANT and BSTR helpers. Inside the package
// only.

#include "host/SysUtils.h"

#include <windows.h>
#include <oleacc.h>
#include <oleauto.h>

namespace varnel {

template <class... Interfaces>
class TComObject : public Interfaces... {
public:
    TComObject(const TComObject&) = delete;
    TComObject& operator=(const TComObject&) = delete;

    ULONG STDMETHODCALLTYPE AddRef() override { return static_cast<ULONG>(InterlockedIncrement(&FRefs)); }
    ULONG STDMETHODCALLTYPE Release() override {
        const LONG refs = InterlockedDecrement(&FRefs);
        if (refs == 0) delete this;
        return static_cast<ULONG>(refs);
    }

protected:
    TComObject() = default;
    virtual ~TComObject() = default;

private:
    LONG FRefs = 1;  // the maker's reference
};

template <class... More>
class TAccessibleObject : public TComObject<IAccessible, More...> {
public:
    HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* pctinfo) override {
        if (!pctinfo) return E_POINTER;
        *pctinfo = 0;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo** ppTInfo) override {
        if (ppTInfo) *ppTInfo = nullptr;
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override {
        return E_NOTIMPL;
    }
};

namespace accessible {

inline BSTR ToBstr(const host::String& s) { return SysAllocStringLen(s.data(), static_cast<UINT>(s.size())); }

inline void SetEmpty(VARIANT* v) {
    VariantInit(v);
    V_VT(v) = VT_EMPTY;
}

inline void SetId(VARIANT* v, LONG id) {
    VariantInit(v);
    V_VT(v) = VT_I4;
    V_I4(v) = id;
}

}  // namespace accessible

}  // namespace varnel
