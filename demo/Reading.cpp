/*
 * Reads a window the way an assistive client does, through IAccessible calls, and turns the
 * answers into plain text. One part walks an accessible object's children once and writes a line
 * for each; the other gathers focus and value events in a buffer between calls. Both pass each
 * returned BSTR through Take, which frees it, so the pointer is set to null again before the next
 * call fills it. The listener is reached through one file-wide pointer, and its events arrive only
 * while its thread pumps messages.
 */
#include "Reading.h"

#include "host/SysUtils.h"

#include <ole2.h>
#include <oleacc.h>

#include <utility>

namespace demo {
namespace {

// Wraps a child id as the VT_I4 variant that IAccessible methods expect; CHILDID_SELF (0)
// addresses the object itself. It owns no memory, so it needs no VariantClear.
VARIANT Child(LONG id) {
    VARIANT v;
    VariantInit(&v);
    V_VT(&v) = VT_I4;
    V_I4(&v) = id;
    return v;
}

// A BSTR answer as text; "" for none. (Called with the result of the call in a
// statement of its own: the order in which arguments are evaluated is open.)
std::wstring Take(HRESULT hr, BSTR b) {
    // The length comes from the BSTR, not from a terminator, so embedded nulls survive.
    std::wstring s = SUCCEEDED(hr) && b ? std::wstring(b, SysStringLen(b)) : std::wstring();
    // Runs on failure too; SysFreeString accepts null.
    SysFreeString(b);
    return s;
}

// The states a listener hears for a row (focus and position on the screen left out:
// they depend on the desktop, not on the inspector).
std::wstring States(LONG state) {
    static const std::pair<LONG, const wchar_t*> names[] = {
        {STATE_SYSTEM_SELECTED, L"selected"}, {STATE_SYSTEM_CHECKED, L"checked"},   {STATE_SYSTEM_MIXED, L"mixed"},
        {STATE_SYSTEM_EXPANDED, L"expanded"}, {STATE_SYSTEM_COLLAPSED, L"collapsed"}, {STATE_SYSTEM_READONLY, L"read-only"},
        {STATE_SYSTEM_PROTECTED, L"protected"}, {STATE_SYSTEM_INVISIBLE, L"invisible"},
    };
    std::wstring out;
    // Words follow the table's order, not the bit order: SELECTED | EXPANDED gives "selected
    // expanded".
    for (const auto& [bit, name] : names)
        if (state & bit) out += (out.empty() ? L"" : L" ") + std::wstring(name);
    return out;
}

}  // namespace

std::wstring ReadAsAScreenReader(HWND window) {
    IAccessible* acc = nullptr;
    const HRESULT hr = AccessibleObjectFromWindow(window, OBJID_CLIENT, IID_IAccessible, reinterpret_cast<void**>(&acc));
    if (FAILED(hr) || !acc) throw host::Exception(L"The window has no accessible object");
    std::wstring out;
    VARIANT role;
    VariantInit(&role);
    acc->get_accRole(Child(CHILDID_SELF), &role);
    BSTR b = nullptr;
    const HRESULT described = acc->get_accDescription(Child(CHILDID_SELF), &b);
    out += (V_VT(&role) == VT_I4 && V_I4(&role) == ROLE_SYSTEM_OUTLINE ? L"outline: " : L"(not an outline): ") +
           Take(described, b) + L"\n";

    VARIANT at;
    VariantInit(&at);
    // Ends at the first answer other than S_OK, or at a child that is not a plain id. Each step
    // starts from the id the previous one returned.
    for (HRESULT step = acc->accNavigate(NAVDIR_FIRSTCHILD, Child(CHILDID_SELF), &at); step == S_OK && V_VT(&at) == VT_I4;
         step = acc->accNavigate(NAVDIR_NEXT, Child(V_I4(&at)), &at)) {
        const VARIANT row = Child(V_I4(&at));
        b = nullptr;
        const HRESULT named = acc->get_accName(row, &b);
        std::wstring line = Take(named, b);
        b = nullptr;
        const HRESULT valued = acc->get_accValue(row, &b);
        const std::wstring value = Take(valued, b);
        // A refused value is told apart from an empty one, which adds nothing to the line.
        if (valued == E_ACCESSDENIED) line += L" = (protected)";
        else if (!value.empty()) line += L" = " + value;
        VARIANT state;
        VariantInit(&state);
        acc->get_accState(row, &state);
        const std::wstring states = V_VT(&state) == VT_I4 ? States(V_I4(&state)) : L"";
        if (!states.empty()) line += L" [" + states + L"]";
        b = nullptr;
        const HRESULT described = acc->get_accDescription(row, &b);
        const std::wstring kind = Take(described, b);
        if (!kind.empty()) line += L" (" + kind + L")";
        b = nullptr;
        const HRESULT acted = acc->get_accDefaultAction(row, &b);
        const std::wstring action = Take(acted, b);
        if (!action.empty()) line += L" {" + action + L"}";
        out += line + L"\n";
    }
    acc->Release();
    return out;
}

namespace {
// The hook callback carries no user data, so it finds the listener here.
TListener* Listening = nullptr;
}  // namespace

TListener::TListener() {
    Listening = this;
    // The event range also covers events between the two ends; Hook drops those.
    FHook = SetWinEventHook(EVENT_OBJECT_FOCUS, EVENT_OBJECT_VALUECHANGE, nullptr, &TListener::Hook,
                            GetCurrentProcessId(), 0, WINEVENT_OUTOFCONTEXT);
}

TListener::~TListener() {
    if (FHook) UnhookWinEvent(FHook);
    Listening = nullptr;
}

std::wstring TListener::Heard() {
    MSG msg;
    // Out-of-context events come as the queue is pumped; a few rounds let posted work
    // (the control tells its row's focus from the message loop) come too.
    for (int round = 0; round < 5; ++round) {
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
        // Waits at most 10 ms for new input, so a quiet queue costs about 50 ms over the five
        // rounds.
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
    }
    std::wstring out;
    // The swap empties the buffer, so the next call reports only newer events.
    out.swap(FHeard);
    return out + L"\n";
}

void CALLBACK TListener::Hook(HWINEVENTHOOK, DWORD Event, HWND Window, LONG Object, LONG Child, DWORD, DWORD) {
    if (!Listening || (Event != EVENT_OBJECT_FOCUS && Event != EVENT_OBJECT_VALUECHANGE)) return;
    IAccessible* acc = nullptr;
    VARIANT child;
    VariantInit(&child);
    if (FAILED(AccessibleObjectFromEvent(Window, static_cast<DWORD>(Object), static_cast<DWORD>(Child), &acc, &child)) ||
        !acc)
        return;
    BSTR b = nullptr;
    const HRESULT named = acc->get_accName(child, &b);
    std::wstring line = (Event == EVENT_OBJECT_FOCUS ? L"focus " : L"value ") + Take(named, b);
    if (Event == EVENT_OBJECT_VALUECHANGE) {
        b = nullptr;
        const HRESULT valued = acc->get_accValue(child, &b);
        line += L" = " + Take(valued, b);
    }
    acc->Release();
    VariantClear(&child);
    std::wstring& heard = Listening->FHeard;
    heard += (heard.empty() ? L"" : L", ") + line;
}

}  // namespace demo
