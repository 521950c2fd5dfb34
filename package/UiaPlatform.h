#pragma once
// What the package's UI Automation providers need of the platform beyond mingw-w64's
// headers: the control pattern provider interfaces, the ids and enumerations those headers
// leave out, all declared from their documented definitions, and the functions of
// uiautomationcore.dll, found at run time (there is no import library, and a system
// without the DLL simply gets no provider). Inside the package only.

#include "package/Config.h"

#include <windows.h>
#include <ole2.h>
#include <oleauto.h>
#include <uiautomationclient.h>
#include <uiautomationcore.h>

namespace varnel::uia {

// ---- ids the headers leave out (uiautomationcoreapi.h has them, but does not compile as
// C++: a parameter of its is named "new") ---------------------------------------------------

inline constexpr LONG kRootObjectId = -25;
inline constexpr int kAppendRuntimeId = 3;
inline constexpr int kHwndRuntimeIdPart = 42;  // a window's runtime id: this, then the handle
inline constexpr HRESULT kElementNotEnabled = static_cast<HRESULT>(0x80040200);
inline constexpr HRESULT kElementNotAvailable = static_cast<HRESULT>(0x80040201);
inline constexpr HRESULT kInvalidOperation = static_cast<HRESULT>(0x80131509);

inline constexpr int kTreeControlTypeId = 50023;
inline constexpr int kTreeItemControlTypeId = 50024;
inline constexpr int kEditControlTypeId = 50004;
inline constexpr int kButtonControlTypeId = 50000;
inline constexpr int kComboBoxControlTypeId = 50003;
inline constexpr int kListItemControlTypeId = 50007;
inline constexpr int kListControlTypeId = 50008;
inline constexpr int kStructureChangedEventId = 20002;
inline constexpr int kAutomationFocusChangedEventId = 20005;
inline constexpr int kElementSelectedEventId = 20012;

enum TToggleState : int { ToggleState_Off = 0, ToggleState_On = 1, ToggleState_Indeterminate = 2 };
enum TExpandCollapseState : int {
    ExpandCollapseState_Collapsed = 0,
    ExpandCollapseState_Expanded = 1,
    ExpandCollapseState_PartiallyExpanded = 2,
    ExpandCollapseState_LeafNode = 3
};
enum TStructureChangeType : int {
    StructureChangeType_ChildAdded = 0,
    StructureChangeType_ChildRemoved = 1,
    StructureChangeType_ChildrenInvalidated = 2,
    StructureChangeType_ChildrenBulkAdded = 3,
    StructureChangeType_ChildrenBulkRemoved = 4,
    StructureChangeType_ChildrenReordered = 5
};

// ---- the pattern providers -------------------------------------------------------------------

inline constexpr GUID IID_IValueProvider = {0xc7935180, 0x6fb3, 0x4201, {0xb1, 0x74, 0x7d, 0xf7, 0x3a, 0xdb, 0xf6, 0x4a}};
inline constexpr GUID IID_IToggleProvider = {0x56d00bd0, 0xc4f4, 0x433c, {0xa8, 0x36, 0x1a, 0x52, 0xa5, 0x7e, 0x08, 0x92}};
inline constexpr GUID IID_IExpandCollapseProvider = {
    0xd847d3a5, 0xcab0, 0x4a98, {0x8c, 0x32, 0xec, 0xb4, 0x5c, 0x59, 0xad, 0x24}};
inline constexpr GUID IID_ISelectionItemProvider = {
    0x2acad808, 0xb2d4, 0x452d, {0xa4, 0x07, 0x91, 0xff, 0x1a, 0xd1, 0x67, 0xb2}};
inline constexpr GUID IID_IInvokeProvider = {0x54fcb24b, 0xe18e, 0x47a2, {0xb4, 0xd3, 0xec, 0xcb, 0xe7, 0x75, 0x99, 0xa2}};
inline constexpr GUID IID_ISelectionProvider = {
    0xfb8b03af, 0x3bdf, 0x48d4, {0xbd, 0x36, 0x1a, 0x65, 0x79, 0x3b, 0xe1, 0x68}};
inline constexpr GUID IID_IScrollItemProvider = {0x2360c714, 0x4bf1, 0x4b26, {0xba, 0x65, 0x9b, 0x21, 0x31, 0x61, 0x27, 0xeb}};

struct IValueProvider : IUnknown {
    virtual HRESULT STDMETHODCALLTYPE SetValue(LPCWSTR val) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_Value(BSTR* pRetVal) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_IsReadOnly(BOOL* pRetVal) = 0;
};

struct IToggleProvider : IUnknown {
    virtual HRESULT STDMETHODCALLTYPE Toggle() = 0;
    virtual HRESULT STDMETHODCALLTYPE get_ToggleState(TToggleState* pRetVal) = 0;
};

struct IExpandCollapseProvider : IUnknown {
    virtual HRESULT STDMETHODCALLTYPE Expand() = 0;
    virtual HRESULT STDMETHODCALLTYPE Collapse() = 0;
    virtual HRESULT STDMETHODCALLTYPE get_ExpandCollapseState(TExpandCollapseState* pRetVal) = 0;
};

struct ISelectionItemProvider : IUnknown {
    virtual HRESULT STDMETHODCALLTYPE Select() = 0;
    virtual HRESULT STDMETHODCALLTYPE AddToSelection() = 0;
    virtual HRESULT STDMETHODCALLTYPE RemoveFromSelection() = 0;
    virtual HRESULT STDMETHODCALLTYPE get_IsSelected(BOOL* pRetVal) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_SelectionContainer(IRawElementProviderSimple** pRetVal) = 0;
};

struct ISelectionProvider : IUnknown {
    virtual HRESULT STDMETHODCALLTYPE GetSelection(SAFEARRAY** pRetVal) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_CanSelectMultiple(BOOL* pRetVal) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_IsSelectionRequired(BOOL* pRetVal) = 0;
};

struct IInvokeProvider : IUnknown {
    virtual HRESULT STDMETHODCALLTYPE Invoke() = 0;
};

struct IScrollItemProvider : IUnknown {
    virtual HRESULT STDMETHODCALLTYPE ScrollIntoView() = 0;
};

// The pattern whose provider interface riid is (0: none of the above).
inline PATTERNID PatternOfInterface(REFIID riid) {
    static constexpr struct {
        const GUID* Iid;
        PATTERNID Pattern;
    } patterns[] = {
        {&IID_IValueProvider, UIA_ValuePatternId},
        {&IID_IToggleProvider, UIA_TogglePatternId},
        {&IID_IExpandCollapseProvider, UIA_ExpandCollapsePatternId},
        {&IID_ISelectionItemProvider, UIA_SelectionItemPatternId},
        {&IID_IInvokeProvider, UIA_InvokePatternId},
        {&IID_ISelectionProvider, UIA_SelectionPatternId},
        {&IID_IScrollItemProvider, UIA_ScrollItemPatternId},
    };
    for (const auto& p : patterns)
        if (riid == *p.Iid) return p.Pattern;
    return 0;
}

// ---- uiautomationcore.dll ---------------------------------------------------------------------

struct TApi {
    LRESULT(WINAPI* ReturnRawElementProvider)(HWND, WPARAM, LPARAM, IRawElementProviderSimple*) = nullptr;
    HRESULT(WINAPI* HostProviderFromHwnd)(HWND, IRawElementProviderSimple**) = nullptr;
    HRESULT(WINAPI* RaiseAutomationEvent)(IRawElementProviderSimple*, EVENTID) = nullptr;
    HRESULT(WINAPI* RaiseAutomationPropertyChangedEvent)(IRawElementProviderSimple*, PROPERTYID, VARIANT, VARIANT) = nullptr;
    HRESULT(WINAPI* RaiseStructureChangedEvent)(IRawElementProviderSimple*, int, int*, int) = nullptr;
    BOOL(WINAPI* ClientsAreListening)() = nullptr;
    HRESULT(WINAPI* DisconnectProvider)(IRawElementProviderSimple*) = nullptr;

    // Whether a provider can be handed out at all.
    bool Usable() const { return ReturnRawElementProvider != nullptr; }
    // Whether raising events is worth its cost: someone listens (where the platform tells).
    bool Listening() const { return RaiseAutomationEvent && (!ClientsAreListening || ClientsAreListening()); }
};

// The functions, looked up once (the DLL stays loaded for the process). Platform() is the
// package's one copy, which a test may point at recorders of its own (and back).
VARNEL_API TApi& Platform();
inline const TApi& Api() { return Platform(); }

}  // namespace varnel::uia
