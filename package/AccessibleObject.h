#pragma once
// What the package's accessible objects have in common (the control's outline, the editor
// and its list): a COM object of the interfaces it names that deletes itself with its last
// reference, IDispatch without late binding (clients call IAccessible directly, so there is
// no type information), the plumbing of an object of one window (its owner and the cut-off,
// the guard every call runs in, the platform's own object of the window), and the answers'
// small VARIANT and BSTR helpers. Inside the package only.

#include "host/Classes.h"
#include "host/Forms.h"
#include "host/SysUtils.h"

#include <windows.h>
#include <ole2.h>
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

// The accessible object of one window of the package: it reaches the component it shows
// (Target) only while its owner (the component's holder of its objects) has not cut it off;
// once cut off, when the window or the component goes, every call answers
// RPC_E_DISCONNECTED without touching either. THold is held over each call (the tree's
// nodes kept readable, say); it is made from the target.
template <class TOwner, class TTarget, class THold, class... More>
class TWindowAccessible : public TAccessibleObject<More...> {
public:
    HWND Window() const { return FWindow; }

    // IAccessible (and IDispatch); the further interfaces an object has come from Other.
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override {
        if (!ppv) return E_POINTER;
        if (riid == IID_IUnknown || riid == IID_IDispatch || riid == IID_IAccessible) *ppv = static_cast<IAccessible*>(this);
        else *ppv = Other(riid);
        if (!*ppv) return E_NOINTERFACE;
        this->AddRef();
        return S_OK;
    }

    // From now on the object touches neither its owner nor its target.
    void Cut() {
        FOwner = nullptr;
        FTarget = nullptr;
        DropStandard();
    }

protected:
    TWindowAccessible(TOwner* Owner, TTarget* Target, HWND Window) : FOwner(Owner), FTarget(Target), FWindow(Window) {}
    ~TWindowAccessible() override { DropStandard(); }

    TOwner* Owner() const { return FOwner; }
    virtual void* Other(REFIID) { return nullptr; }

    // Runs Body(target) while the object is not cut off; whatever it throws goes to the
    // application and the client hears E_FAIL. The object keeps itself alive for the
    // call: a handler that ends the component cuts it off, which drops the other
    // references its owner and the platform hold.
    template <typename F>
    HRESULT Guarded(F&& Body) noexcept {
        if (!FOwner) return RPC_E_DISCONNECTED;
        TTarget* target = FTarget;
        this->AddRef();
        const host::ScopeExit release([this] { this->Release(); });
        const host::TComponentWatch watch(target);
        THold hold(*target);
        try {
            return Body(*target);
        } catch (...) {
            if (host::Application) host::Application->HandleException(watch.Gone() ? nullptr : target);
            return E_FAIL;
        }
    }
    // After a call-out (a handler of the application, the platform's object, a focus or
    // selection change): its handler ended the component or made its window again, either
    // of which cut this object off. The call then reads nothing more and answers
    // RPC_E_DISCONNECTED, as every later call does.
    bool Lost(const host::TComponentWatch& Watch) const { return Watch.Gone() || !FOwner; }

    // The platform's object for the window's client area; nullptr when there is none.
    IAccessible* Standard() {
        if (!FStandard && FAILED(CreateStdAccessibleObject(FWindow, OBJID_CLIENT, IID_IAccessible,
                                                           reinterpret_cast<void**>(&FStandard))))
            FStandard = nullptr;
        return FStandard;
    }

private:
    void DropStandard() {
        if (FStandard) FStandard->Release();
        FStandard = nullptr;
    }

    TOwner* FOwner;
    TTarget* FTarget;
    HWND FWindow;
    IAccessible* FStandard = nullptr;
};

// A THold that holds nothing.
struct TNoHold {
    template <class T>
    explicit TNoHold(T&) {}
};

// Cuts an object off for its owner and drops the owner's reference: what clients elsewhere
// hold through the platform's marshalling goes (CoDisconnectObject); a copy held directly
// keeps the cut-off object alive until its last Release.
template <class T>
void CutOff(T*& Object) {
    if (!Object) return;
    T* object = Object;
    Object = nullptr;
    object->Cut();
    CoDisconnectObject(static_cast<IAccessible*>(object), 0);
    object->Release();
}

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
