#pragma once
// What the UI Automation provider's objects share (the tree's root and rows, the open
// editor's parts): the guard every call runs in, the cut-off, and the small helpers of
// their answers. Inside the package only.

#include "treeview/Automation.h"
#include "treeview/AccessibleRows.h"

#include "package/AccessibleObject.h"
#include "package/UiaPlatform.h"

#include "host/Forms.h"

#include <functional>
#include <type_traits>

namespace varnel {

namespace automation {

using accessible::ToBstr;

inline constexpr HRESULT kGone = uia::kElementNotAvailable;

inline void SetInt(VARIANT* v, int value) {
    V_VT(v) = VT_I4;
    V_I4(v) = value;
}

inline void SetBool(VARIANT* v, bool value) {
    V_VT(v) = VT_BOOL;
    V_BOOL(v) = value ? VARIANT_TRUE : VARIANT_FALSE;
}

inline void SetText(VARIANT* v, const String& text) {
    V_VT(v) = VT_BSTR;
    V_BSTR(v) = ToBstr(text);
}

// A rectangle of a window's client area in screen coordinates.
inline UiaRect ScreenRect(HWND window, const RECT& r) {
    POINT topLeft{r.left, r.top};
    ::ClientToScreen(window, &topLeft);
    return UiaRect{static_cast<double>(topLeft.x), static_cast<double>(topLeft.y), static_cast<double>(r.right - r.left),
                   static_cast<double>(r.bottom - r.top)};
}

// A selection of one element (or none) as the Selection pattern hands it out.
inline HRESULT SelectionOf(IRawElementProviderSimple* Selected, SAFEARRAY** Out) {
    *Out = SafeArrayCreateVector(VT_UNKNOWN, 0, Selected ? 1 : 0);
    if (!*Out) return E_OUTOFMEMORY;
    LONG at = 0;
    if (Selected) SafeArrayPutElement(*Out, &at, Selected);  // takes its own reference
    return S_OK;
}

// An element's runtime id as a fragment gives it: appended to its fragment root's.
inline HRESULT RuntimeIdArray(int Id, SAFEARRAY** Out) {
    *Out = SafeArrayCreateVector(VT_I4, 0, 2);
    if (!*Out) return E_OUTOFMEMORY;
    const int parts[2] = {uia::kAppendRuntimeId, Id};
    for (LONG at = 0; at < 2; ++at) SafeArrayPutElement(*Out, &at, const_cast<int*>(&parts[at]));
    return S_OK;
}

// The platform's provider of a window, as the element's host (none without the platform).
inline HRESULT HostOfWindow(HWND Window, IRawElementProviderSimple** Out) {
    const uia::TApi& api = uia::Api();
    return api.HostProviderFromHwnd ? api.HostProviderFromHwnd(Window, Out) : S_OK;
}

// Cuts a provider object off, disconnects it from the platform's clients and drops the
// holder's reference.
template <class T>
void CutProvider(T* Object) {
    Object->Cut();
    const uia::TApi& api = uia::Api();
    if (api.DisconnectProvider) api.DisconnectProvider(static_cast<IRawElementProviderSimple*>(Object));
    CoDisconnectObject(static_cast<IRawElementProviderSimple*>(Object), 0);
    Object->Release();
}

// ---- raising events (the callers have checked that a client listens)

inline void RaiseProperty(IRawElementProviderSimple* Provider, PROPERTYID Id, const VARIANT& Now) {
    const uia::TApi& api = uia::Api();
    if (!api.RaiseAutomationPropertyChangedEvent) return;
    VARIANT before;
    VariantInit(&before);
    api.RaiseAutomationPropertyChangedEvent(Provider, Id, before, Now);
}

inline void RaiseInt(IRawElementProviderSimple* Provider, PROPERTYID Id, int Now) {
    VARIANT now;
    VariantInit(&now);
    SetInt(&now, Now);
    RaiseProperty(Provider, Id, now);
}

inline void RaiseBool(IRawElementProviderSimple* Provider, PROPERTYID Id, bool Now) {
    VARIANT now;
    VariantInit(&now);
    SetBool(&now, Now);
    RaiseProperty(Provider, Id, now);
}

inline void RaiseText(IRawElementProviderSimple* Provider, PROPERTYID Id, const String* Now) {
    VARIANT now;
    VariantInit(&now);
    if (Now) SetText(&now, *Now);
    RaiseProperty(Provider, Id, now);
    VariantClear(&now);
}

// Id: the runtime id of the element the change names (the added or removed child, or the
// element whose children changed), as the element itself gives it.
inline void RaiseStructure(IRawElementProviderSimple* Provider, uia::TStructureChangeType Change, int First, int Second) {
    const uia::TApi& api = uia::Api();
    if (!api.RaiseStructureChangedEvent) return;
    int id[2] = {First, Second};
    api.RaiseStructureChangedEvent(Provider, Change, id, 2);
}

inline void RaiseStructure(IRawElementProviderSimple* Provider, uia::TStructureChangeType Change, int RuntimeId) {
    RaiseStructure(Provider, Change, uia::kAppendRuntimeId, RuntimeId);
}

}  // namespace automation

// ---- what the root, the items and the editor's parts share ---------------------------------------

// A provider object that reaches the control only through its holder, which cuts it off;
// from then on every method answers UIA_E_ELEMENTNOTAVAILABLE. Each call runs in the
// guard: the object keeps itself alive, nodes a handler deletes stay readable, and a
// failure goes to the application (the client hears E_FAIL). Every object is a server-side
// fragment; what is its own is the interface of each pattern it is made with (Interface),
// whether it offers it now (Offers), and what it checks before each call (Reach).
template <class... Interfaces>
class TUiaObject : public TComObject<IRawElementProviderSimple, IRawElementProviderFragment, Interfaces...> {
public:
    void Cut() { FOwner = nullptr; }
    IRawElementProviderSimple* Simple() { return static_cast<IRawElementProviderSimple*>(this); }

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override {
        if (!ppv) return E_POINTER;
        *ppv = nullptr;
        if (riid == IID_IUnknown || riid == IID_IRawElementProviderSimple) *ppv = Simple();
        else if (riid == IID_IRawElementProviderFragment) *ppv = static_cast<IRawElementProviderFragment*>(this);
        else if (riid == IID_IRawElementProviderFragmentRoot) *ppv = FragmentRootInterface();
        else if (const PATTERNID pattern = uia::PatternOfInterface(riid)) *ppv = Interface(pattern);
        if (!*ppv) return E_NOINTERFACE;
        this->AddRef();
        return S_OK;
    }

    // ---- IRawElementProviderSimple
    HRESULT STDMETHODCALLTYPE get_ProviderOptions(ProviderOptions* pRetVal) override {
        if (!pRetVal) return E_POINTER;
        *pRetVal = ProviderOptions_ServerSideProvider;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetPatternProvider(PATTERNID id, IUnknown** pRetVal) override {
        if (!pRetVal) return E_POINTER;
        *pRetVal = nullptr;
        return Guarded([&](TVarnelView& view) -> HRESULT {
            IUnknown* pattern = Interface(id);
            if (pattern && Offers(id, view)) {
                pattern->AddRef();
                *pRetVal = pattern;
            }
            return S_OK;
        });
    }

    // ---- IRawElementProviderFragment
    HRESULT STDMETHODCALLTYPE GetEmbeddedFragmentRoots(SAFEARRAY** pRetVal) override {
        if (!pRetVal) return E_POINTER;
        *pRetVal = nullptr;
        return FOwner ? S_OK : automation::kGone;
    }
    HRESULT STDMETHODCALLTYPE get_FragmentRoot(IRawElementProviderFragmentRoot** pRetVal) override {
        if (!pRetVal) return E_POINTER;
        *pRetVal = nullptr;
        if (!FOwner) return automation::kGone;
        IRawElementProviderFragment* tree = FOwner->RowElement(nullptr);
        if (!tree) return S_OK;
        const HRESULT hr = tree->QueryInterface(IID_IRawElementProviderFragmentRoot, reinterpret_cast<void**>(pRetVal));
        tree->Release();
        return hr;
    }

protected:
    explicit TUiaObject(TViewAutomation* Owner) : FOwner(Owner) {}

    TViewAutomation* Owner() const { return FOwner; }

    // The object's interface of a pattern (nullptr: it is made without it), whatever its
    // state; what QueryInterface hands out.
    virtual IUnknown* Interface(PATTERNID Id) = 0;
    // Whether the element offers a pattern it has the interface of now; in the guard.
    virtual bool Offers(PATTERNID, TVarnelView&) { return true; }
    // Checked in the guard before every call (the object's part still there, say).
    virtual HRESULT Reach(TVarnelView&) { return S_OK; }

    template <typename F>
    HRESULT Guarded(F&& Body) noexcept {
        if (!FOwner) return automation::kGone;
        TVarnelView* view = FOwner->View();
        const HWND window = view->WindowHandle();
        if (!window) return automation::kGone;
        if (::GetWindowThreadProcessId(window, nullptr) != ::GetCurrentThreadId()) {
            // Carried to the control's thread; a window that went meanwhile answers 0.
            HRESULT hr = automation::kGone;
            std::function<void()> call = [&] { hr = Guarded(Body); };
            this->AddRef();
            const host::ScopeExit release([this] { this->Release(); });
            if (!::SendMessageW(window, CM_AUTOMATIONCALL, 0, reinterpret_cast<LPARAM>(&call))) return automation::kGone;
            return hr;
        }
        this->AddRef();
        const host::ScopeExit release([this] { this->Release(); });
        TTreeNodes::Busy busy(view->Items());
        try {
            if (const HRESULT hr = Reach(*view); hr != S_OK) return hr;
            return Body(*view);
        } catch (...) {
            if (host::Application) host::Application->HandleException(busy.Gone() ? nullptr : view);
            return E_FAIL;
        }
    }
    // After a call-out into the application: its handler ended the control or this
    // object's node or window.
    bool Lost(const host::TComponentWatch& Watch) const { return Watch.Gone() || !FOwner; }

    // One reference for the caller to an element (nullptr: none).
    template <class T>
    static HRESULT Hand(T* Element, IRawElementProviderFragment** Out) {
        *Out = Element;
        if (Element) Element->AddRef();
        return S_OK;
    }
    template <class T>
    static HRESULT Hand(T* Element, IRawElementProviderSimple** Out) {
        *Out = Element ? Element->Simple() : nullptr;
        if (Element) Element->AddRef();
        return S_OK;
    }

private:
    IRawElementProviderFragmentRoot* FragmentRootInterface() {
        using TSelf = TComObject<IRawElementProviderSimple, IRawElementProviderFragment, Interfaces...>;
        if constexpr (std::is_base_of_v<IRawElementProviderFragmentRoot, TSelf>)
            return static_cast<IRawElementProviderFragmentRoot*>(this);
        else
            return nullptr;
    }

    TViewAutomation* FOwner;
};

}  // namespace varnel
