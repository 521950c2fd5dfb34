// The accessible objects of the drop-down edit and of its list (see EditorAccessibility.h):
// a small base with what every object of the editor answers alike (on the package's
// TWindowAccessible: the cut-off, the guard, the platform's own object of the window for
// parent and selection), the edit as a text or a combo box, the list with its items, and
// the posted actions.

#include "inplace/EditorAccessibility.h"

#include "inplace/CheckListBox.h"
#include "inplace/VarnelEdit.h"
#include "package/AccessibleObject.h"

#include "host/Forms.h"

#include <ole2.h>
#include <oleauto.h>

namespace varnel {

namespace {

using accessible::SetId;
using accessible::ToBstr;

// Child id 0 stands for the object itself. A variant of any other type, VT_EMPTY included, is not
// taken as the object, so callers that want only the object answer E_INVALIDARG for it.
bool IsSelf(const VARIANT& v) { return V_VT(&v) == VT_I4 && V_I4(&v) == CHILDID_SELF; }

}  // namespace

// Writes the held modifiers in a fixed order and then names the key in one of three ways: function
// keys by number, digits and letters by their code, the rest by the keyboard layout's own name.
// VK_F4 with Alt gives "Alt+F4", since VK_F4 - VK_F1 + 1 is 4. An empty result means no key or no
// name for it.
host::String TEditorAccessibility::KeyText(host::Word key, host::TShiftState shift) {
    if (key == 0) return {};
    host::String text;
    if (shift.Contains(host::ssCtrl)) text += L"Ctrl+";
    if (shift.Contains(host::ssAlt)) text += L"Alt+";
    if (shift.Contains(host::ssShift)) text += L"Shift+";
    if (key >= VK_F1 && key <= VK_F24) return text + L"F" + std::to_wstring(key - VK_F1 + 1);
    // The virtual-key codes of digits and letters equal their ASCII characters, so the code itself
    // is the name: 0x41 becomes "A".
    if ((key >= '0' && key <= '9') || (key >= 'A' && key <= 'Z')) return text + static_cast<wchar_t>(key);
    wchar_t name[64] = {};
    // GetKeyNameTextW reads its argument like the lParam of a key message: the scan code from bit
    // 16 up and the extended flag in bit 24. This mapping doesn't deliver that flag, so it is
    // added below for the keys that need it.
    LONG scan = static_cast<LONG>(::MapVirtualKeyW(key, MAPVK_VK_TO_VSC)) << 16;
    if (key == VK_INSERT || key == VK_DELETE || key == VK_HOME || key == VK_END || key == VK_PRIOR ||
        key == VK_NEXT || (key >= VK_LEFT && key <= VK_DOWN))
        scan |= 1 << 24;  // the extended keys, not the keypad's
    // The modifiers gathered so far are dropped along with the nameless key, so a caller never
    // gets a bare "Ctrl+".
    if (scan == 0 || ::GetKeyNameTextW(scan, name, 64) <= 0) return {};
    return text + name;
}

// ---- what every object of the editor has -------------------------------------------------------

class TAccessibleBase : public TWindowAccessible<TEditorAccessibility, TVarnelEdit, TNoHold> {
public:
    // An object belongs to the one window it was made for. The holder compares Window() with the
    // control's present handle and makes a new object when the window has been created again.
    TAccessibleBase(TEditorAccessibility* Owner, HWND Window) : TWindowAccessible(Owner, Owner->Editor(), Window) {}

    // ---- what the platform's object of the window answers as well as we could
    HRESULT STDMETHODCALLTYPE get_accParent(IDispatch** ppdispParent) override {
        // Out parameters are cleared before anything can fail, here and in the methods below, so a
        // caller that ignores the result finds null, zero or VT_EMPTY and not an undefined value.
        if (!ppdispParent) return E_POINTER;
        *ppdispParent = nullptr;
        return Guarded([&](TVarnelEdit&) {
            IAccessible* standard = Standard();
            return standard ? standard->get_accParent(ppdispParent) : S_FALSE;
        });
    }
    // The child id is not looked at, so for the list even an id of no item gets "no text" and not
    // an error.
    HRESULT STDMETHODCALLTYPE get_accDescription(VARIANT, BSTR* psz) override { return NoText(psz); }
    HRESULT STDMETHODCALLTYPE get_accHelp(VARIANT, BSTR* psz) override { return NoText(psz); }
    // Both out pointers may be null here, unlike in the other getters, where a null pointer is
    // E_POINTER.
    HRESULT STDMETHODCALLTYPE get_accHelpTopic(BSTR* pszHelpFile, VARIANT, LONG* pidTopic) override {
        if (pszHelpFile) *pszHelpFile = nullptr;
        if (pidTopic) *pidTopic = 0;
        // Nothing of the editor is needed for this answer, so the owner is tested directly.
        // S_FALSE means there is no topic; the error tells the client that the object has been cut
        // off.
        return Owner() ? S_FALSE : RPC_E_DISCONNECTED;
    }
    HRESULT STDMETHODCALLTYPE accSelect(LONG flagsSelect, VARIANT varChild) override {
        return Guarded([&](TVarnelEdit& e) -> HRESULT {
            IAccessible* standard = Standard();
            // The list inherits this method, so a request to select one of its items ends here
            // with E_INVALIDARG; only the object as a whole is passed on to the platform.
            if (!standard || !IsSelf(varChild)) return E_INVALIDARG;
            // The platform's focus change raises the form's focus events, which may end
            // the editor.
            const host::TComponentWatch watch(&e);
            const HRESULT hr = standard->accSelect(flagsSelect, varChild);
            // The platform's result is given up when the editor ended during the call. The watch
            // has to exist before that call, because afterwards e can't be asked whether it is
            // still there.
            return Lost(watch) ? RPC_E_DISCONNECTED : hr;
        });
    }
    HRESULT STDMETHODCALLTYPE put_accName(VARIANT, BSTR) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE put_accValue(VARIANT, BSTR) override { return E_NOTIMPL; }

protected:
    HRESULT NoText(BSTR* psz) const {
        if (!psz) return E_POINTER;
        *psz = nullptr;
        return Owner() ? S_FALSE : RPC_E_DISCONNECTED;
    }
    // The window's place on the screen, for the object itself.
    HRESULT WindowLocation(LONG* x, LONG* y, LONG* cx, LONG* cy) const {
        // A client rectangle starts at 0,0, so its right and bottom are the width and height. Only
        // the origin has to be converted to screen coordinates.
        RECT r{};
        ::GetClientRect(Window(), &r);
        POINT topLeft{0, 0};
        ::ClientToScreen(Window(), &topLeft);
        *x = topLeft.x;
        *y = topLeft.y;
        *cx = r.right;
        *cy = r.bottom;
        return S_OK;
    }
    // A screen point in the window's client coordinates; false outside its client area.
    bool ClientPoint(LONG x, LONG y, POINT& p) const {
        p = {x, y};
        ::ScreenToClient(Window(), &p);
        RECT r{};
        ::GetClientRect(Window(), &r);
        // PtInRect leaves out the right and bottom edges: in a client area 100 pixels wide, x from
        // 0 to 99 is inside and 100 is not.
        return ::PtInRect(&r, p) != 0;
    }
};

// ---- the editor -----------------------------------------------------------------------------------

class TAccessibleEditor final : public TAccessibleBase {
public:
    using TAccessibleBase::TAccessibleBase;

    HRESULT STDMETHODCALLTYPE get_accChildCount(LONG* pcount) override {
        if (!pcount) return E_POINTER;
        *pcount = 0;
        // The count follows the edit style alone. A combo reports one child even while it has no
        // list, and get_accChild then answers S_FALSE for that child.
        return Guarded([&](TVarnelEdit& e) {
            *pcount = IsCombo(e) ? 1 : 0;
            return S_OK;
        });
    }
    HRESULT STDMETHODCALLTYPE get_accChild(VARIANT varChild, IDispatch** ppdisp) override {
        if (!ppdisp) return E_POINTER;
        *ppdisp = nullptr;
        return Guarded([&](TVarnelEdit& e) -> HRESULT {
            // The drop-down list is the only child and has id 1. Id 0, the editor itself, is
            // refused here as well.
            if (V_VT(&varChild) != VT_I4 || V_I4(&varChild) != 1 || !IsCombo(e)) return E_INVALIDARG;
            IAccessible* list = Owner()->ListObject();
            if (!list) return S_FALSE;
            *ppdisp = list;  // the reference ListObject gave
            return S_OK;
        });
    }
    HRESULT STDMETHODCALLTYPE get_accName(VARIANT varChild, BSTR* psz) override {
        if (!psz) return E_POINTER;
        *psz = nullptr;
        return Guarded([&](TVarnelEdit& e) -> HRESULT {
            if (!IsSelf(varChild)) return E_INVALIDARG;
            // An empty name is reported as no name, with the string left null, and not as an empty
            // string.
            if (e.AccessibleName().empty()) return S_FALSE;
            *psz = ToBstr(e.AccessibleName());
            return S_OK;
        });
    }
    // The text; a masked one hands out no character.
    HRESULT STDMETHODCALLTYPE get_accValue(VARIANT varChild, BSTR* psz) override {
        if (!psz) return E_POINTER;
        *psz = nullptr;
        return Guarded([&](TVarnelEdit& e) -> HRESULT {
            if (!IsSelf(varChild)) return E_INVALIDARG;
            if (e.PasswordChar() != 0) return E_ACCESSDENIED;
            *psz = ToBstr(e.Text());
            return S_OK;
        });
    }
    HRESULT STDMETHODCALLTYPE get_accRole(VARIANT varChild, VARIANT* pvarRole) override {
        if (!pvarRole) return E_POINTER;
        VariantInit(pvarRole);
        return Guarded([&](TVarnelEdit& e) -> HRESULT {
            if (!IsSelf(varChild)) return E_INVALIDARG;
            // The role is worked out at each call, so a change of EditStyle shows at once without
            // a new object.
            SetId(pvarRole, IsCombo(e) ? ROLE_SYSTEM_COMBOBOX : ROLE_SYSTEM_TEXT);
            return S_OK;
        });
    }
    HRESULT STDMETHODCALLTYPE get_accState(VARIANT varChild, VARIANT* pvarState) override {
        if (!pvarState) return E_POINTER;
        VariantInit(pvarState);
        return Guarded([&](TVarnelEdit& e) -> HRESULT {
            if (!IsSelf(varChild)) return E_INVALIDARG;
            LONG state = STATE_SYSTEM_FOCUSABLE;
            if (::GetFocus() == Window()) state |= STATE_SYSTEM_FOCUSED;
            if (!::IsWindowVisible(Window())) state |= STATE_SYSTEM_INVISIBLE;
            if (e.ReadOnly()) state |= STATE_SYSTEM_READONLY;
            if (e.PasswordChar() != 0) state |= STATE_SYSTEM_PROTECTED;
            // A combo carries exactly one of expanded and collapsed, from the same ListVisible
            // that picks "Close" or "Open" as the default action. A visible, focused, writable and
            // unmasked combo with its list up reads focusable, focused, has-popup and collapsed.
            if (IsCombo(e)) state |= STATE_SYSTEM_HASPOPUP | (e.ListVisible() ? STATE_SYSTEM_EXPANDED : STATE_SYSTEM_COLLAPSED);
            SetId(pvarState, state);
            return S_OK;
        });
    }
    HRESULT STDMETHODCALLTYPE get_accKeyboardShortcut(VARIANT varChild, BSTR* psz) override {
        if (!psz) return E_POINTER;
        *psz = nullptr;
        return Guarded([&](TVarnelEdit& e) -> HRESULT {
            if (!IsSelf(varChild)) return E_INVALIDARG;
            // Tested before the ellipsis style, so a pick list with an ellipsis button reports the
            // key of its list and never that of its button.
            if (IsCombo(e)) {
                *psz = ToBstr(L"Alt+Down");
                return S_OK;
            }
            if (e.EditStyle() != etsEllipsis) return S_FALSE;
            // The button's key: the host's click key (the handler may end the editor).
            Word key = 0;
            host::TShiftState shift;
            const host::TComponentWatch watch(&e);
            e.GetClickKey(key, shift);
            // Gone() covers an editor that was destroyed, the missing owner an object that was cut
            // off while the handler ran. From here on only the local key and shift are used, and
            // KeyText needs no editor.
            if (watch.Gone() || !Owner()) return RPC_E_DISCONNECTED;
            const String text = TEditorAccessibility::KeyText(key, shift);
            if (text.empty()) return S_FALSE;
            *psz = ToBstr(text);
            return S_OK;
        });
    }
    HRESULT STDMETHODCALLTYPE get_accFocus(VARIANT* pvarChild) override {
        if (!pvarChild) return E_POINTER;
        VariantInit(pvarChild);
        return Guarded([&](TVarnelEdit&) -> HRESULT {
            if (::GetFocus() != Window()) return S_FALSE;
            SetId(pvarChild, CHILDID_SELF);
            return S_OK;
        });
    }
    HRESULT STDMETHODCALLTYPE get_accSelection(VARIANT* pvarChildren) override {
        if (!pvarChildren) return E_POINTER;
        VariantInit(pvarChildren);
        return Owner() ? S_FALSE : RPC_E_DISCONNECTED;
    }
    HRESULT STDMETHODCALLTYPE get_accDefaultAction(VARIANT varChild, BSTR* psz) override {
        if (!psz) return E_POINTER;
        *psz = nullptr;
        return Guarded([&](TVarnelEdit& e) -> HRESULT {
            if (!IsSelf(varChild)) return E_INVALIDARG;
            const wchar_t* action = DefaultAction(e);
            if (!action) return S_FALSE;
            *psz = ToBstr(action);
            return S_OK;
        });
    }
    HRESULT STDMETHODCALLTYPE accDoDefaultAction(VARIANT varChild) override {
        return Guarded([&](TVarnelEdit& e) -> HRESULT {
            if (!IsSelf(varChild)) return E_INVALIDARG;
            // The request is checked now but carried out later: S_OK means only that the message
            // was queued. Posting lets the client's call return before the action runs handlers
            // that may end the editor. Action reads the editor's state afresh when the message
            // arrives.
            if (!DefaultAction(e)) return DISP_E_MEMBERNOTFOUND;
            return ::PostMessageW(Window(), CM_EDITORACCESSIBLEACTION, eaDefault, 0) ? S_OK : E_FAIL;
        });
    }
    HRESULT STDMETHODCALLTYPE accLocation(LONG* x, LONG* y, LONG* cx, LONG* cy, VARIANT varChild) override {
        if (!x || !y || !cx || !cy) return E_POINTER;
        *x = *y = *cx = *cy = 0;
        return Guarded([&](TVarnelEdit&) -> HRESULT {
            if (!IsSelf(varChild)) return E_INVALIDARG;
            return WindowLocation(x, y, cx, cy);
        });
    }
    HRESULT STDMETHODCALLTYPE accNavigate(LONG navDir, VARIANT varStart, VARIANT* pvarEnd) override {
        if (!pvarEnd) return E_POINTER;
        VariantInit(pvarEnd);
        return Guarded([&](TVarnelEdit& e) -> HRESULT {
            if (!IsSelf(varStart)) return E_INVALIDARG;
            // With a single child, first and last are the same object. When there is no list yet,
            // the request falls through to the platform's object like every other direction.
            if ((navDir == NAVDIR_FIRSTCHILD || navDir == NAVDIR_LASTCHILD) && IsCombo(e)) {
                if (IAccessible* list = Owner()->ListObject()) {
                    V_VT(pvarEnd) = VT_DISPATCH;
                    // The reference that ListObject added moves into the variant, and the client
                    // releases it by clearing the variant. Adding or releasing one here would
                    // upset the count.
                    V_DISPATCH(pvarEnd) = list;
                    return S_OK;
                }
            }
            IAccessible* standard = Standard();
            return standard ? standard->accNavigate(navDir, varStart, pvarEnd) : S_FALSE;
        });
    }
    HRESULT STDMETHODCALLTYPE accHitTest(LONG xLeft, LONG yTop, VARIANT* pvarChild) override {
        if (!pvarChild) return E_POINTER;
        VariantInit(pvarChild);
        return Guarded([&](TVarnelEdit&) -> HRESULT {
            POINT p;
            if (!ClientPoint(xLeft, yTop, p)) return S_FALSE;
            SetId(pvarChild, CHILDID_SELF);
            return S_OK;
        });
    }

private:
    // TEditorAccessibility::Action tests the same three styles. The two tests have to stay in
    // step, or an editor would offer "Open" and then do nothing when asked for it.
    static bool IsCombo(const TVarnelEdit& e) {
        return e.EditStyle() == etsPickList || e.EditStyle() == etsCheckList || e.EditStyle() == etsPickListEllipsis;
    }
    // Null means no action: get_accDefaultAction turns it into S_FALSE and accDoDefaultAction into
    // DISP_E_MEMBERNOTFOUND. The text is only a label and isn't sent with the posted action.
    static const wchar_t* DefaultAction(const TVarnelEdit& e) {
        if (IsCombo(e)) return e.ListVisible() ? L"Close" : L"Open";
        if (e.EditStyle() == etsEllipsis) return L"Press";
        return nullptr;
    }
};

// ---- the list ---------------------------------------------------------------------------------------

class TAccessibleDropList final : public TAccessibleBase {
public:
    // The list is borrowed, not owned. FList must not be used once the list is gone, which is why
    // ListGone cuts this object off.
    TAccessibleDropList(TEditorAccessibility* Owner, host::TCustomListBox* List)
        : TAccessibleBase(Owner, List->Handle()), FList(List) {}

    const host::TCustomListBox* List() const { return FList; }

    HRESULT STDMETHODCALLTYPE get_accParent(IDispatch** ppdispParent) override {
        if (!ppdispParent) return E_POINTER;
        *ppdispParent = nullptr;
        return Guarded([&](TVarnelEdit& e) -> HRESULT {
            // The combo box the list belongs to, whatever window the list is parented to.
            return e.HandleAllocated() ? AccessibleObjectFromWindow(e.Handle(), OBJID_CLIENT, IID_IDispatch,
                                                                    reinterpret_cast<void**>(ppdispParent))
                                       : S_FALSE;
        });
    }
    HRESULT STDMETHODCALLTYPE get_accChildCount(LONG* pcount) override {
        if (!pcount) return E_POINTER;
        *pcount = 0;
        return Guarded([&](TVarnelEdit&) {
            *pcount = FList->Items()->Count();
            return S_OK;
        });
    }
    HRESULT STDMETHODCALLTYPE get_accChild(VARIANT varChild, IDispatch** ppdisp) override {
        if (!ppdisp) return E_POINTER;
        *ppdisp = nullptr;
        // The items are plain child ids without objects of their own. S_FALSE with a null pointer
        // tells the client to ask this object about the item; an id of no item, and the list's own
        // id 0, are errors.
        return Guarded([&](TVarnelEdit&) { return Item(varChild) >= 0 ? S_FALSE : E_INVALIDARG; });
    }
    HRESULT STDMETHODCALLTYPE get_accName(VARIANT varChild, BSTR* psz) override {
        if (!psz) return E_POINTER;
        *psz = nullptr;
        return Guarded([&](TVarnelEdit& e) -> HRESULT {
            if (IsSelf(varChild)) {
                // The list has no name of its own and answers with the editor's.
                if (e.AccessibleName().empty()) return S_FALSE;
                *psz = ToBstr(e.AccessibleName());
                return S_OK;
            }
            // An id is only a position in the present list, so each call checks it against the
            // current count. After a refill the same id may name another caption, and a stale one
            // beyond the end is refused before Strings sees it.
            const int index = Item(varChild);
            if (index < 0) return E_INVALIDARG;
            *psz = ToBstr(FList->Items()->Strings(index));
            return S_OK;
        });
    }
    HRESULT STDMETHODCALLTYPE get_accValue(VARIANT varChild, BSTR* psz) override {
        if (!psz) return E_POINTER;
        *psz = nullptr;
        return Guarded([&](TVarnelEdit&) { return IsSelf(varChild) || Item(varChild) >= 0 ? S_FALSE : E_INVALIDARG; });
    }
    HRESULT STDMETHODCALLTYPE get_accRole(VARIANT varChild, VARIANT* pvarRole) override {
        if (!pvarRole) return E_POINTER;
        VariantInit(pvarRole);
        return Guarded([&](TVarnelEdit&) -> HRESULT {
            if (IsSelf(varChild)) SetId(pvarRole, ROLE_SYSTEM_LIST);
            else if (Item(varChild) >= 0) SetId(pvarRole, ROLE_SYSTEM_LISTITEM);
            else return E_INVALIDARG;
            return S_OK;
        });
    }
    HRESULT STDMETHODCALLTYPE get_accState(VARIANT varChild, VARIANT* pvarState) override {
        if (!pvarState) return E_POINTER;
        VariantInit(pvarState);
        return Guarded([&](TVarnelEdit& e) -> HRESULT {
            const bool shown = ::IsWindowVisible(Window()) != FALSE;
            if (IsSelf(varChild)) {
                SetId(pvarState, shown ? 0 : STATE_SYSTEM_INVISIBLE);
                return S_OK;
            }
            const int index = Item(varChild);
            if (index < 0) return E_INVALIDARG;
            LONG state = STATE_SYSTEM_SELECTABLE;
            // Invisible and offscreen exclude each other here: scrolling is looked at only while
            // the window is shown.
            if (!shown) state |= STATE_SYSTEM_INVISIBLE;
            else if (!InView(index)) state |= STATE_SYSTEM_OFFSCREEN;
            if (index == FList->ItemIndex()) {
                state |= STATE_SYSTEM_SELECTED;
                // The keys typed in the editor move through the list while it is down.
                if (shown && ::GetFocus() == e.WindowHandle()) state |= STATE_SYSTEM_FOCUSED;
            }
            // An unchecked item is the absence of both bits. Item has already checked the range,
            // which State needs because it raises EListError for a bad index. Asking for a state
            // makes no record for the item.
            if (auto* check = dynamic_cast<TCheckListBox*>(FList)) {
                switch (check->State(index)) {
                case host::cbChecked: state |= STATE_SYSTEM_CHECKED; break;
                case host::cbGrayed: state |= STATE_SYSTEM_MIXED; break;
                default: break;
                }
                if (e.ReadOnly()) state |= STATE_SYSTEM_READONLY;
            }
            SetId(pvarState, state);
            return S_OK;
        });
    }
    HRESULT STDMETHODCALLTYPE get_accKeyboardShortcut(VARIANT, BSTR* psz) override { return NoText(psz); }
    HRESULT STDMETHODCALLTYPE get_accFocus(VARIANT* pvarChild) override {
        if (!pvarChild) return E_POINTER;
        VariantInit(pvarChild);
        return Guarded([&](TVarnelEdit& e) -> HRESULT {
            const int index = FList->ItemIndex();
            // The focus is looked for in the edit's window, not the list's, because the edit keeps
            // the keyboard while the list is down.
            if (index < 0 || !::IsWindowVisible(Window()) || ::GetFocus() != e.WindowHandle()) return S_FALSE;
            SetId(pvarChild, index + 1);
            return S_OK;
        });
    }
    HRESULT STDMETHODCALLTYPE get_accSelection(VARIANT* pvarChildren) override {
        if (!pvarChildren) return E_POINTER;
        VariantInit(pvarChildren);
        return Guarded([&](TVarnelEdit&) -> HRESULT {
            // Unlike the focus, the selection is reported even while the list is hidden or the
            // editor lacks the keyboard focus.
            const int index = FList->ItemIndex();
            if (index < 0) return S_FALSE;
            // ItemIndex counts from 0 and child ids from 1, since 0 is the list itself: item 0 has
            // id 1.
            SetId(pvarChildren, index + 1);
            return S_OK;
        });
    }
    HRESULT STDMETHODCALLTYPE get_accDefaultAction(VARIANT varChild, BSTR* psz) override {
        if (!psz) return E_POINTER;
        *psz = nullptr;
        return Guarded([&](TVarnelEdit& e) -> HRESULT {
            if (IsSelf(varChild)) return S_FALSE;
            const int index = Item(varChild);
            if (index < 0) return E_INVALIDARG;
            const wchar_t* action = ItemAction(e, index);
            if (!action) return S_FALSE;
            *psz = ToBstr(action);
            return S_OK;
        });
    }
    HRESULT STDMETHODCALLTYPE accDoDefaultAction(VARIANT varChild) override {
        return Guarded([&](TVarnelEdit& e) -> HRESULT {
            const int index = Item(varChild);
            // The list itself is a valid target that has no action, so it gets a different error
            // from an id that names nothing.
            if (index < 0) return IsSelf(varChild) ? DISP_E_MEMBERNOTFOUND : E_INVALIDARG;
            if (!ItemAction(e, index)) return DISP_E_MEMBERNOTFOUND;
            // The message goes to the edit's window, not the list's, with the zero-based index as
            // its lParam. The items may change before it arrives, so Action checks the index
            // again.
            return e.HandleAllocated() && ::PostMessageW(e.Handle(), CM_EDITORACCESSIBLEACTION, eaItemDefault, index)
                       ? S_OK
                       : E_FAIL;
        });
    }
    HRESULT STDMETHODCALLTYPE accLocation(LONG* x, LONG* y, LONG* cx, LONG* cy, VARIANT varChild) override {
        if (!x || !y || !cx || !cy) return E_POINTER;
        *x = *y = *cx = *cy = 0;
        return Guarded([&](TVarnelEdit&) -> HRESULT {
            if (IsSelf(varChild)) return WindowLocation(x, y, cx, cy);
            const int index = Item(varChild);
            if (index < 0) return E_INVALIDARG;
            RECT r{};
            // The rectangle comes in client coordinates. An item scrolled out of view still has
            // one, which then lies outside the window.
            if (::SendMessageW(Window(), LB_GETITEMRECT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&r)) ==
                LB_ERR)
                return S_FALSE;
            POINT topLeft{r.left, r.top};
            ::ClientToScreen(Window(), &topLeft);
            *x = topLeft.x;
            *y = topLeft.y;
            *cx = r.right - r.left;
            *cy = r.bottom - r.top;
            return S_OK;
        });
    }
    HRESULT STDMETHODCALLTYPE accNavigate(LONG navDir, VARIANT varStart, VARIANT* pvarEnd) override {
        if (!pvarEnd) return E_POINTER;
        VariantInit(pvarEnd);
        return Guarded([&](TVarnelEdit&) -> HRESULT {
            const int count = FList->Items()->Count();
            int to = -1;
            if (IsSelf(varStart)) {
                if (navDir == NAVDIR_FIRSTCHILD) to = 0;
                else if (navDir == NAVDIR_LASTCHILD) to = count - 1;
                else return S_FALSE;
            } else {
                const int from = Item(varStart);
                if (from < 0) return E_INVALIDARG;
                if (navDir == NAVDIR_NEXT || navDir == NAVDIR_DOWN) to = from + 1;
                else if (navDir == NAVDIR_PREVIOUS || navDir == NAVDIR_UP) to = from - 1;
                else return S_FALSE;
            }
            // This one test covers both ends and the empty list. With three items, next from id 3
            // gives index 3 and is refused, while previous gives index 1 and so id 2. In an empty
            // list the first child would be 0 and the last -1, and both end here.
            if (to < 0 || to >= count) return S_FALSE;
            SetId(pvarEnd, to + 1);
            return S_OK;
        });
    }
    HRESULT STDMETHODCALLTYPE accHitTest(LONG xLeft, LONG yTop, VARIANT* pvarChild) override {
        if (!pvarChild) return E_POINTER;
        VariantInit(pvarChild);
        return Guarded([&](TVarnelEdit&) -> HRESULT {
            POINT p;
            if (!ClientPoint(xLeft, yTop, p)) return S_FALSE;
            const auto hit = static_cast<DWORD>(
                ::SendMessageW(Window(), LB_ITEMFROMPOINT, 0, MAKELPARAM(static_cast<WORD>(p.x), static_cast<WORD>(p.y))));
            // The low word names the nearest item even for a point below the last one. The high
            // word tells that the point is not on it, and such a point belongs to the list itself.
            const bool outside = HIWORD(hit) != 0;
            SetId(pvarChild, outside ? CHILDID_SELF : static_cast<LONG>(LOWORD(hit)) + 1);
            return S_OK;
        });
    }

private:
    // The item index a child id names; -1 for the list itself or an id of no item.
    int Item(const VARIANT& v) const {
        if (V_VT(&v) != VT_I4) return -1;
        const LONG id = V_I4(&v);
        // With four items, id 4 gives index 3, while ids 0 and 5 give -1.
        return id >= 1 && id <= FList->Items()->Count() ? static_cast<int>(id - 1) : -1;
    }
    bool InView(int index) const {
        RECT client{}, item{};
        ::GetClientRect(Window(), &client);
        if (::SendMessageW(Window(), LB_GETITEMRECT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&item)) ==
            LB_ERR)
            return false;
        // An item that is partly visible counts as in view. One that merely touches an edge
        // doesn't: a bottom of 0 is not greater than a client top of 0.
        return item.bottom > client.top && item.top < client.bottom;
    }
    const wchar_t* ItemAction(const TVarnelEdit& e, int index) const {
        if (e.ReadOnly()) return nullptr;
        // A grayed item reads as not checked and so offers "Check". Action negates the same
        // Checked value, which keeps the label and the effect together.
        if (auto* check = dynamic_cast<TCheckListBox*>(FList)) return check->Checked(index) ? L"Uncheck" : L"Check";
        return L"Choose";
    }

    host::TCustomListBox* FList;
};

// ---- the holder -----------------------------------------------------------------------------------

TEditorAccessibility::~TEditorAccessibility() {
    // Clients may hold references to these objects for longer than the holder lives, so the
    // objects are cut off from it here and not simply forgotten.
    CutOff(FListObject);
    CutOff(FEditorObject);
}

LRESULT TEditorAccessibility::AnswerEditor(WPARAM wParam) {
    // An object for an earlier window is dropped first. The next line relies on CutOff leaving the
    // pointer null, so that a fresh object is made for the present window.
    if (FEditorObject && FEditorObject->Window() != FEditor->WindowHandle()) CutOff(FEditorObject);
    if (!FEditorObject) FEditorObject = new TAccessibleEditor(this, FEditor->WindowHandle());
    const LRESULT answer = LresultFromObject(IID_IAccessible, wParam, static_cast<IAccessible*>(FEditorObject));
    // A failure comes back as a negative value. It is turned into 0, so the error code is not
    // passed on as an answer.
    return answer > 0 ? answer : 0;
}

LRESULT TEditorAccessibility::AnswerList(host::TCustomListBox* List, WPARAM wParam) {
    // Either change makes the cached object stale: another list control, or the same control with
    // its window created again.
    if (FListObject && (FListObject->List() != List || FListObject->Window() != List->WindowHandle()))
        CutOff(FListObject);
    if (!FListObject) FListObject = new TAccessibleDropList(this, List);
    const LRESULT answer = LresultFromObject(IID_IAccessible, wParam, static_cast<IAccessible*>(FListObject));
    return answer > 0 ? answer : 0;
}

void TEditorAccessibility::EditorWindowGone() { CutOff(FEditorObject); }

void TEditorAccessibility::ListGone(const host::TCustomListBox* List) {
    // The comparison keeps the late end of an earlier list from cutting off the object of the list
    // that has taken its place.
    if (FListObject && FListObject->List() == List) CutOff(FListObject);
}

// Returns the list's object with a reference added for the caller, who must release it or hand it
// on, or null when the editor has no list. It repeats the staleness test of AnswerList because a
// client can arrive through the editor before the list's window has been asked for its object.
IAccessible* TEditorAccessibility::ListObject() {
    host::TCustomListBox* list = FEditor->DropList();
    if (!list) return nullptr;
    if (FListObject && (FListObject->List() != list || FListObject->Window() != list->WindowHandle()))
        CutOff(FListObject);
    if (!FListObject) FListObject = new TAccessibleDropList(this, list);
    FListObject->AddRef();
    return FListObject;
}

// Carries out an action that was posted earlier. Style, list, read-only flag and index may all
// have changed in between, so they are read again here, and a request that no longer fits is
// dropped silently.
void TEditorAccessibility::Action(TVarnelEdit* e, WPARAM What, LPARAM Index) {
    if (What == eaDefault) {
        if (e->EditStyle() == etsPickList || e->EditStyle() == etsCheckList || e->EditStyle() == etsPickListEllipsis) {
            // The list's state at this moment decides, not the label the client read when it
            // asked.
            if (e->ListVisible()) e->CloseUp(true);
            else e->DropDown();
        } else if (e->EditStyle() == etsEllipsis) {
            e->PressButton();
        }
        return;
    }
    host::TCustomListBox* list = e->DropList();
    if (What != eaItemDefault || !list || e->ReadOnly()) return;
    const int index = static_cast<int>(Index);
    if (index < 0 || index >= list->Items()->Count()) return;
    if (auto* check = dynamic_cast<TCheckListBox*>(list)) {
        // SetChecked is the plain setter, not the user's toggle that fires OnClickCheck, so the
        // editor is told separately. That call comes last, when the check and the current item are
        // both in place. The list is not closed.
        check->SetChecked(index, !check->Checked(index));
        list->SetItemIndex(index);
        e->ListChecksChanged();
        return;
    }
    // Choosing a caption is what a click on it does: it becomes the value. Dropping the
    // list down asks the host for its captions, whose handler may end the editor.
    const host::TComponentWatch watch(e);
    if (!e->ListVisible()) e->DropDown();
    // Gone() has to be tested first, because e may no longer exist. A list other than the one the
    // index was checked against also ends the action.
    if (watch.Gone() || e->DropList() != list) return;
    // The item must be current before the list closes, since closing with true takes the current
    // item as the value.
    list->SetItemIndex(index);
    e->CloseUp(true);
}

void TEditorAccessibility::Raise(DWORD Event, HWND Window, LONG Child) {
    // Events need a window to be tied to, so without one nothing is raised. Child uses the ids of
    // the objects above: 0 for the object itself, index + 1 for an item.
    if (Window) ::NotifyWinEvent(Event, Window, OBJID_CLIENT, Child);
}

}  // namespace varnel
