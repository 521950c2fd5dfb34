// The control as accessibility clients read it: its accessible object (an outline whose
// children are the nodes, by child ids of their own), the child ids, the events that tell
// clients what changed, and the control's hooks that raise them. See Accessibility.h for
// how ids, the object's life and the events are arranged.
//
// The outline's children are all nodes, in depth-first order (the enumeration and
// accChildCount); nodes inside a collapsed parent are there too, marked invisible.
// Navigation goes through the rows as shown: first and last child are the first and last
// row, next/down and previous/up the row below and above. From a node, first and last
// child name its own first and last child node, so a client can also read the structure.

#include "treeview/Accessibility.h"

#include "treeview/AccessibleRows.h"
#include "treeview/Automation.h"

#include "package/UiaPlatform.h"

#include "package/AccessibleObject.h"

#include "host/Forms.h"

#include <windows.h>
#include <ole2.h>
#include <oleacc.h>
#include <oleauto.h>

#include <new>

namespace varnel {

namespace {

using accessible::SetEmpty;
using accessible::SetId;
using accessible::ToBstr;
using namespace rows;

}  // namespace

// ---- the accessible object ----------------------------------------------------------------

// The client area's accessible object. It reaches the control only through its owner,
// which cuts it off when the window goes; from then on every method answers
// RPC_E_DISCONNECTED. It is its own enumerator of children (with a cursor of its own);
// Clone makes a separate enumerator.
// Nodes a handler deletes during a call stay readable until it is over.
struct TNodesHold {
    explicit TNodesHold(TVarnelView& View) : Busy(View.Items()) {}
    TTreeNodes::Busy Busy;
};

class TAccessibleTree final : public TWindowAccessible<TViewAccessibility, TVarnelView, TNodesHold, IEnumVARIANT> {
public:
    TAccessibleTree(TViewAccessibility* Owner, HWND Window) : TWindowAccessible(Owner, Owner->View(), Window) {}
    TAccessibleTree(const TAccessibleTree&) = delete;
    TAccessibleTree& operator=(const TAccessibleTree&) = delete;

    // Hands the next children from Cursor on: their child ids, in depth-first order.
    HRESULT NextChildren(ULONG& Cursor, ULONG Count, VARIANT* Out, ULONG* Fetched);
    HRESULT SkipChildren(ULONG& Cursor, ULONG Count);

    // ---- IAccessible
    HRESULT STDMETHODCALLTYPE get_accParent(IDispatch** ppdispParent) override;
    HRESULT STDMETHODCALLTYPE get_accChildCount(LONG* pcountChildren) override;
    HRESULT STDMETHODCALLTYPE get_accChild(VARIANT varChild, IDispatch** ppdispChild) override;
    HRESULT STDMETHODCALLTYPE get_accName(VARIANT varChild, BSTR* pszName) override;
    HRESULT STDMETHODCALLTYPE get_accValue(VARIANT varChild, BSTR* pszValue) override;
    HRESULT STDMETHODCALLTYPE get_accDescription(VARIANT varChild, BSTR* pszDescription) override;
    HRESULT STDMETHODCALLTYPE get_accRole(VARIANT varChild, VARIANT* pvarRole) override;
    HRESULT STDMETHODCALLTYPE get_accState(VARIANT varChild, VARIANT* pvarState) override;
    HRESULT STDMETHODCALLTYPE get_accHelp(VARIANT varChild, BSTR* pszHelp) override;
    HRESULT STDMETHODCALLTYPE get_accHelpTopic(BSTR* pszHelpFile, VARIANT varChild, LONG* pidTopic) override;
    HRESULT STDMETHODCALLTYPE get_accKeyboardShortcut(VARIANT varChild, BSTR* pszKeyboardShortcut) override;
    HRESULT STDMETHODCALLTYPE get_accFocus(VARIANT* pvarChild) override;
    HRESULT STDMETHODCALLTYPE get_accSelection(VARIANT* pvarChildren) override;
    HRESULT STDMETHODCALLTYPE get_accDefaultAction(VARIANT varChild, BSTR* pszDefaultAction) override;
    HRESULT STDMETHODCALLTYPE accSelect(LONG flagsSelect, VARIANT varChild) override;
    HRESULT STDMETHODCALLTYPE accLocation(LONG* pxLeft, LONG* pyTop, LONG* pcxWidth, LONG* pcyHeight,
                                          VARIANT varChild) override;
    HRESULT STDMETHODCALLTYPE accNavigate(LONG navDir, VARIANT varStart, VARIANT* pvarEndUpAt) override;
    HRESULT STDMETHODCALLTYPE accHitTest(LONG xLeft, LONG yTop, VARIANT* pvarChild) override;
    HRESULT STDMETHODCALLTYPE accDoDefaultAction(VARIANT varChild) override;
    HRESULT STDMETHODCALLTYPE put_accName(VARIANT, BSTR) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE put_accValue(VARIANT, BSTR) override { return E_NOTIMPL; }

    // ---- IEnumVARIANT
    HRESULT STDMETHODCALLTYPE Next(ULONG celt, VARIANT* rgVar, ULONG* pCeltFetched) override {
        return NextChildren(FCursor, celt, rgVar, pCeltFetched);
    }
    HRESULT STDMETHODCALLTYPE Skip(ULONG celt) override { return SkipChildren(FCursor, celt); }
    HRESULT STDMETHODCALLTYPE Reset() override {
        FCursor = 0;
        return Owner() ? S_OK : RPC_E_DISCONNECTED;
    }
    HRESULT STDMETHODCALLTYPE Clone(IEnumVARIANT** ppEnum) override;

private:
    ~TAccessibleTree() override = default;
    void* Other(REFIID riid) override { return riid == IID_IEnumVARIANT ? static_cast<IEnumVARIANT*>(this) : nullptr; }

    // The node a child id names: S_OK with nullptr for the outline itself, S_OK with the
    // node, or E_INVALIDARG.
    HRESULT Resolve(const VARIANT& v, TTreeNode*& Node) {
        Node = nullptr;
        if (V_VT(&v) != VT_I4) return E_INVALIDARG;
        if (V_I4(&v) == CHILDID_SELF) return S_OK;
        Node = Owner()->NodeOf(V_I4(&v));
        return Node ? S_OK : E_INVALIDARG;
    }
    // The state of the outline or of a row; RPC_E_DISCONNECTED when a handler asked on
    // the way ended the control or its window.
    HRESULT StateOf(TVarnelView& view, TTreeNode* node, LONG& state) const;


    ULONG FCursor = 0;
};

// A separate enumerator of the outline's children, made by Clone.
class TChildEnumerator final : public TComObject<IEnumVARIANT> {
public:
    TChildEnumerator(TAccessibleTree* Tree, ULONG Cursor) : FTree(Tree), FCursor(Cursor) { FTree->AddRef(); }

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override {
        if (!ppv) return E_POINTER;
        if (riid != IID_IUnknown && riid != IID_IEnumVARIANT) {
            *ppv = nullptr;
            return E_NOINTERFACE;
        }
        *ppv = static_cast<IEnumVARIANT*>(this);
        AddRef();
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Next(ULONG celt, VARIANT* rgVar, ULONG* pCeltFetched) override {
        return FTree->NextChildren(FCursor, celt, rgVar, pCeltFetched);
    }
    HRESULT STDMETHODCALLTYPE Skip(ULONG celt) override { return FTree->SkipChildren(FCursor, celt); }
    HRESULT STDMETHODCALLTYPE Reset() override {
        FCursor = 0;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Clone(IEnumVARIANT** ppEnum) override {
        if (!ppEnum) return E_POINTER;
        *ppEnum = new (std::nothrow) TChildEnumerator(FTree, FCursor);
        return *ppEnum ? S_OK : E_OUTOFMEMORY;
    }

private:
    ~TChildEnumerator() override { FTree->Release(); }
    TAccessibleTree* FTree;
    ULONG FCursor;
};

HRESULT TAccessibleTree::NextChildren(ULONG& Cursor, ULONG Count, VARIANT* Out, ULONG* Fetched) {
    if (Fetched) *Fetched = 0;
    if (!Out || (Count > 1 && !Fetched)) return E_INVALIDARG;
    for (ULONG i = 0; i < Count; ++i) VariantInit(&Out[i]);
    ULONG done = 0;
    const HRESULT hr = Guarded([&](TVarnelView& view) {
        TTreeNodes* items = view.Items();
        // Item(i) walks on from the node it returned last: a whole enumeration is linear.
        while (done < Count && Cursor < static_cast<ULONG>(items->Count())) {
            TTreeNode* node = items->Item(static_cast<int>(Cursor++));
            if (const LONG id = Owner()->IdOf(node)) SetId(&Out[done++], id);
        }
        return S_OK;
    });
    if (FAILED(hr)) return hr;
    if (Fetched) *Fetched = done;
    return done == Count ? S_OK : S_FALSE;
}

HRESULT TAccessibleTree::SkipChildren(ULONG& Cursor, ULONG Count) {
    return Guarded([&](TVarnelView& view) {
        const auto total = static_cast<ULONG>(view.Items()->Count());
        const bool all = Cursor <= total && Count <= total - Cursor;
        Cursor = all ? Cursor + Count : total;
        return all ? S_OK : S_FALSE;
    });
}

HRESULT TAccessibleTree::Clone(IEnumVARIANT** ppEnum) {
    if (!ppEnum) return E_POINTER;
    *ppEnum = nullptr;
    if (!Owner()) return RPC_E_DISCONNECTED;
    *ppEnum = new (std::nothrow) TChildEnumerator(this, FCursor);
    return *ppEnum ? S_OK : E_OUTOFMEMORY;
}

HRESULT TAccessibleTree::get_accParent(IDispatch** ppdispParent) {
    if (!ppdispParent) return E_POINTER;
    *ppdispParent = nullptr;
    return Guarded([&](TVarnelView&) {
        IAccessible* standard = Standard();
        return standard ? standard->get_accParent(ppdispParent) : S_FALSE;
    });
}

HRESULT TAccessibleTree::get_accChildCount(LONG* pcountChildren) {
    if (!pcountChildren) return E_POINTER;
    *pcountChildren = 0;
    return Guarded([&](TVarnelView& view) {
        *pcountChildren = view.Items()->Count();
        return S_OK;
    });
}

// The nodes are simple elements: they have no object of their own.
HRESULT TAccessibleTree::get_accChild(VARIANT varChild, IDispatch** ppdispChild) {
    if (!ppdispChild) return E_POINTER;
    *ppdispChild = nullptr;
    return Guarded([&](TVarnelView&) {
        TTreeNode* node;
        if (FAILED(Resolve(varChild, node)) || !node) return E_INVALIDARG;
        return S_FALSE;
    });
}

HRESULT TAccessibleTree::get_accName(VARIANT varChild, BSTR* pszName) {
    if (!pszName) return E_POINTER;
    *pszName = nullptr;
    return Guarded([&](TVarnelView&) {
        TTreeNode* node;
        if (FAILED(Resolve(varChild, node))) return E_INVALIDARG;
        if (!node) {
            IAccessible* standard = Standard();
            return standard ? standard->get_accName(varChild, pszName) : S_FALSE;
        }
        *pszName = ToBstr(node->Text());
        return *pszName ? S_OK : E_OUTOFMEMORY;
    });
}

// The value the row shows; a masked value is not handed out at all (as a password edit
// keeps its text), so nothing of it can be spoken.
HRESULT TAccessibleTree::get_accValue(VARIANT varChild, BSTR* pszValue) {
    if (!pszValue) return E_POINTER;
    *pszValue = nullptr;
    return Guarded([&](TVarnelView& view) {
        TTreeNode* node;
        if (FAILED(Resolve(varChild, node))) return E_INVALIDARG;
        if (!node) return S_FALSE;
        String text;
        const host::TComponentWatch watch(&view);
        const bool masked = Masked(view, node, &text);
        if (Lost(watch)) return RPC_E_DISCONNECTED;
        if (masked) return E_ACCESSDENIED;
        if (text.empty()) return S_FALSE;
        *pszValue = ToBstr(text);
        return *pszValue ? S_OK : E_OUTOFMEMORY;
    });
}

// The outline names its columns by their headers ("Property, Value"); a row with a state
// the kind of its state.
HRESULT TAccessibleTree::get_accDescription(VARIANT varChild, BSTR* pszDescription) {
    if (!pszDescription) return E_POINTER;
    *pszDescription = nullptr;
    return Guarded([&](TVarnelView& view) {
        TTreeNode* node;
        if (FAILED(Resolve(varChild, node))) return E_INVALIDARG;
        if (node) {
            // A row with a state says which kind (an outline item is not a check box to
            // a reader), and that it is clear, which no state of the platform says.
            const wchar_t* kind = StateKind(node);
            if (!kind) return S_FALSE;
            String text = kind;
            const int index = node->StateIndex();
            if (index == NodeState::Unchecked || index == NodeState::OptionClear) text += L", not checked";
            *pszDescription = ToBstr(text);
            return *pszDescription ? S_OK : E_OUTOFMEMORY;
        }
        String text = view.PropText();
        if (!view.ValuesText().empty()) text += (text.empty() ? L"" : L", ") + view.ValuesText();
        if (text.empty()) return S_FALSE;
        *pszDescription = ToBstr(text);
        return *pszDescription ? S_OK : E_OUTOFMEMORY;
    });
}

// A row's help says which header each of its texts stands under ("Property: Size,
// Value: 8"), for a client that asks; a masked value is left out.
HRESULT TAccessibleTree::get_accHelp(VARIANT varChild, BSTR* pszHelp) {
    if (!pszHelp) return E_POINTER;
    *pszHelp = nullptr;
    return Guarded([&](TVarnelView& view) {
        TTreeNode* node;
        if (FAILED(Resolve(varChild, node))) return E_INVALIDARG;
        if (!node || (view.PropText().empty() && view.ValuesText().empty())) return S_FALSE;
        String value;
        bool masked = true;
        if (!view.ValuesText().empty()) {
            const host::TComponentWatch watch(&view);
            masked = Masked(view, node, &value);
            if (Lost(watch)) return RPC_E_DISCONNECTED;
        }
        String text;
        if (!view.PropText().empty()) text = view.PropText() + L": " + node->Text();
        if (!masked && !value.empty()) text += (text.empty() ? L"" : L", ") + view.ValuesText() + L": " + value;
        if (text.empty()) return S_FALSE;
        *pszHelp = ToBstr(text);
        return *pszHelp ? S_OK : E_OUTOFMEMORY;
    });
}

HRESULT TAccessibleTree::get_accRole(VARIANT varChild, VARIANT* pvarRole) {
    if (!pvarRole) return E_POINTER;
    SetEmpty(pvarRole);
    return Guarded([&](TVarnelView&) {
        TTreeNode* node;
        if (FAILED(Resolve(varChild, node))) return E_INVALIDARG;
        SetId(pvarRole, node ? ROLE_SYSTEM_OUTLINEITEM : ROLE_SYSTEM_OUTLINE);
        return S_OK;
    });
}

HRESULT TAccessibleTree::StateOf(TVarnelView& view, TTreeNode* node, LONG& state) const {
    const bool focused = Owner()->Focused();
    state = 0;
    if (!::IsWindowEnabled(Window())) state |= STATE_SYSTEM_UNAVAILABLE;
    if (!node) {
        state |= STATE_SYSTEM_FOCUSABLE;
        if (focused) state |= STATE_SYSTEM_FOCUSED;
        if (!::IsWindowVisible(Window())) state |= STATE_SYSTEM_INVISIBLE;
        return S_OK;
    }
    state |= STATE_SYSTEM_SELECTABLE | STATE_SYSTEM_FOCUSABLE;
    if (Owner()->Selected() == node) {
        state |= STATE_SYSTEM_SELECTED;
        if (focused) state |= STATE_SYSTEM_FOCUSED;
    }
    if (node->HasChildren()) state |= node->KnownExpanded() ? STATE_SYSTEM_EXPANDED : STATE_SYSTEM_COLLAPSED;
    switch (node->StateIndex()) {
    case NodeState::Checked:
    case NodeState::OptionSet: state |= STATE_SYSTEM_CHECKED; break;
    case NodeState::Grayed: state |= STATE_SYSTEM_MIXED; break;
    default: break;
    }
    const host::TComponentWatch watch(&view);
    // Read-only describes the value: a row with a state to toggle is not read-only to a
    // reader, whatever its value (its description names the kind of state instead).
    if (StateKind(node) == nullptr) {
        const bool readOnly = ReadOnly(view, node);
        if (Lost(watch)) return RPC_E_DISCONNECTED;
        if (readOnly) state |= STATE_SYSTEM_READONLY;
    }
    if (!node->Deleting()) {
        const bool masked = Masked(view, node);
        if (Lost(watch)) return RPC_E_DISCONNECTED;
        if (masked) state |= STATE_SYSTEM_PROTECTED;
    }
    // Inside a collapsed parent a row has no place on the screen; scrolled out of the
    // client area it has one, off the screen.
    if (node->Deleting() || Hidden(node)) state |= STATE_SYSTEM_INVISIBLE;
    else if (!InView(view, Window(), node)) state |= STATE_SYSTEM_OFFSCREEN;
    return S_OK;
}

HRESULT TAccessibleTree::get_accState(VARIANT varChild, VARIANT* pvarState) {
    if (!pvarState) return E_POINTER;
    SetEmpty(pvarState);
    return Guarded([&](TVarnelView& view) {
        TTreeNode* node;
        if (FAILED(Resolve(varChild, node))) return E_INVALIDARG;
        LONG state = 0;
        const HRESULT hr = StateOf(view, node, state);
        if (SUCCEEDED(hr)) SetId(pvarState, state);
        return hr;
    });
}

HRESULT TAccessibleTree::get_accHelpTopic(BSTR* pszHelpFile, VARIANT, LONG* pidTopic) {
    if (pszHelpFile) *pszHelpFile = nullptr;
    if (pidTopic) *pidTopic = 0;
    return Owner() ? DISP_E_MEMBERNOTFOUND : RPC_E_DISCONNECTED;
}

HRESULT TAccessibleTree::get_accKeyboardShortcut(VARIANT varChild, BSTR* pszKeyboardShortcut) {
    if (!pszKeyboardShortcut) return E_POINTER;
    *pszKeyboardShortcut = nullptr;
    return Guarded([&](TVarnelView&) {
        TTreeNode* node;
        if (FAILED(Resolve(varChild, node))) return E_INVALIDARG;
        if (node) return S_FALSE;
        IAccessible* standard = Standard();
        return standard ? standard->get_accKeyboardShortcut(varChild, pszKeyboardShortcut) : S_FALSE;
    });
}

// The focused row is the selected one while the control has the focus.
HRESULT TAccessibleTree::get_accFocus(VARIANT* pvarChild) {
    if (!pvarChild) return E_POINTER;
    SetEmpty(pvarChild);
    return Guarded([&](TVarnelView&) {
        if (!Owner()->Focused()) return S_FALSE;
        TTreeNode* node = Owner()->Selected();
        const LONG id = node ? Owner()->IdOf(node) : 0;
        SetId(pvarChild, id ? id : CHILDID_SELF);
        return S_OK;
    });
}

HRESULT TAccessibleTree::get_accSelection(VARIANT* pvarChildren) {
    if (!pvarChildren) return E_POINTER;
    SetEmpty(pvarChildren);
    return Guarded([&](TVarnelView&) {
        TTreeNode* node = Owner()->Selected();
        const LONG id = node ? Owner()->IdOf(node) : 0;
        if (!id) return S_FALSE;
        SetId(pvarChildren, id);
        return S_OK;
    });
}

HRESULT TAccessibleTree::get_accDefaultAction(VARIANT varChild, BSTR* pszDefaultAction) {
    if (!pszDefaultAction) return E_POINTER;
    *pszDefaultAction = nullptr;
    return Guarded([&](TVarnelView&) {
        TTreeNode* node;
        if (FAILED(Resolve(varChild, node))) return E_INVALIDARG;
        if (!node) return S_FALSE;
        const wchar_t* name = nullptr;
        switch (Owner()->DefaultActionOf(node)) {
        case TViewAccessibility::TDefault::Check: name = L"Check"; break;
        case TViewAccessibility::TDefault::Uncheck: name = L"Uncheck"; break;
        case TViewAccessibility::TDefault::Expand: name = L"Expand"; break;
        case TViewAccessibility::TDefault::Collapse: name = L"Collapse"; break;
        case TViewAccessibility::TDefault::None: return S_FALSE;
        }
        *pszDefaultAction = SysAllocString(name);
        return *pszDefaultAction ? S_OK : E_OUTOFMEMORY;
    });
}

// Taking the selection selects the node as a click on its row does; taking the focus
// focuses the control with that node selected (its focused row is the selected one). The
// selection's and the focus's events may end the control.
HRESULT TAccessibleTree::accSelect(LONG flagsSelect, VARIANT varChild) {
    return Guarded([&](TVarnelView& view) {
        TTreeNode* node;
        if (FAILED(Resolve(varChild, node))) return E_INVALIDARG;
        const LONG supported = SELFLAG_TAKEFOCUS | SELFLAG_TAKESELECTION;
        if (flagsSelect == 0 || (flagsSelect & ~supported) != 0) return E_INVALIDARG;
        if (!node && (flagsSelect & SELFLAG_TAKESELECTION)) return E_INVALIDARG;
        const host::TComponentWatch watch(&view);
        if (node) {
            view.SetSelected(node);
            if (Lost(watch)) return RPC_E_DISCONNECTED;
        }
        if (flagsSelect & SELFLAG_TAKEFOCUS) {
            if (!view.CanFocus()) return S_FALSE;
            view.SetFocus();
            if (Lost(watch)) return RPC_E_DISCONNECTED;
        }
        return S_OK;
    });
}

HRESULT TAccessibleTree::accLocation(LONG* pxLeft, LONG* pyTop, LONG* pcxWidth, LONG* pcyHeight, VARIANT varChild) {
    if (!pxLeft || !pyTop || !pcxWidth || !pcyHeight) return E_POINTER;
    *pxLeft = *pyTop = *pcxWidth = *pcyHeight = 0;
    return Guarded([&](TVarnelView&) {
        TTreeNode* node;
        if (FAILED(Resolve(varChild, node))) return E_INVALIDARG;
        RECT r{};
        if (node) {
            const host::TRect row = node->DisplayRect(false);
            if (row.Bottom <= row.Top) return S_FALSE;  // inside a collapsed parent: nowhere
            r = RECT{row.Left, row.Top, row.Right, row.Bottom};
        } else {
            ::GetClientRect(Window(), &r);
        }
        POINT topLeft{r.left, r.top};
        ::ClientToScreen(Window(), &topLeft);
        *pxLeft = topLeft.x;
        *pyTop = topLeft.y;
        *pcxWidth = r.right - r.left;
        *pcyHeight = r.bottom - r.top;
        return S_OK;
    });
}

HRESULT TAccessibleTree::accNavigate(LONG navDir, VARIANT varStart, VARIANT* pvarEndUpAt) {
    if (!pvarEndUpAt) return E_POINTER;
    SetEmpty(pvarEndUpAt);
    return Guarded([&](TVarnelView& view) {
        TTreeNode* node;
        if (FAILED(Resolve(varStart, node))) return E_INVALIDARG;
        TTreeNode* to = nullptr;
        if (!node) {
            switch (navDir) {
            case NAVDIR_FIRSTCHILD: to = view.Items()->GetFirstNode(); break;
            case NAVDIR_LASTCHILD: to = LastRow(view.Items()); break;
            default: {
                // Beside the control: its siblings, as the platform's object finds them.
                IAccessible* standard = Standard();
                return standard ? standard->accNavigate(navDir, varStart, pvarEndUpAt) : S_FALSE;
            }
            }
        } else {
            switch (navDir) {
            case NAVDIR_NEXT:
            case NAVDIR_DOWN: to = Hidden(node) ? nullptr : RowBelow(node); break;
            case NAVDIR_PREVIOUS:
            case NAVDIR_UP: to = Hidden(node) ? nullptr : RowAbove(node); break;
            case NAVDIR_FIRSTCHILD: to = node->getFirstChild(); break;
            case NAVDIR_LASTCHILD: to = node->GetLastChild(); break;
            case NAVDIR_LEFT:
            case NAVDIR_RIGHT: break;
            default: return E_INVALIDARG;
            }
        }
        const LONG id = to ? Owner()->IdOf(to) : 0;
        if (!id) return S_FALSE;
        SetId(pvarEndUpAt, id);
        return S_OK;
    });
}

HRESULT TAccessibleTree::accHitTest(LONG xLeft, LONG yTop, VARIANT* pvarChild) {
    if (!pvarChild) return E_POINTER;
    SetEmpty(pvarChild);
    return Guarded([&](TVarnelView& view) {
        POINT pt{xLeft, yTop};
        RECT window{};
        ::GetWindowRect(Window(), &window);
        if (!::PtInRect(&window, pt)) return S_FALSE;
        ::ScreenToClient(Window(), &pt);
        RECT client{};
        ::GetClientRect(Window(), &client);
        LONG id = CHILDID_SELF;  // the frame and the header band belong to the outline
        if (::PtInRect(&client, pt))
            if (TTreeNode* node = view.GetNodeAt(pt.x, pt.y)) id = Owner()->IdOf(node);
        SetId(pvarChild, id ? id : CHILDID_SELF);
        return S_OK;
    });
}

// The action runs from the message loop, not inside the client's call: a handler of the
// toggle may take its time or show a dialog without holding the client up.
HRESULT TAccessibleTree::accDoDefaultAction(VARIANT varChild) {
    return Guarded([&](TVarnelView&) {
        TTreeNode* node;
        if (FAILED(Resolve(varChild, node))) return E_INVALIDARG;
        if (!node || Owner()->DefaultActionOf(node) == TViewAccessibility::TDefault::None) return DISP_E_MEMBERNOTFOUND;
        return Owner()->PostDefaultAction(Owner()->IdOf(node)) ? S_OK : E_FAIL;
    });
}

// ---- ids, events, actions -------------------------------------------------------------------

TViewAccessibility::TViewAccessibility(TVarnelView* View) : FView(View) {}

TViewAccessibility::~TViewAccessibility() {
    Disconnect();
    FAutomation.reset();  // cuts the items off
}

LRESULT TViewAccessibility::Answer(WPARAM wParam) {
    // An object made for a window that went after its WM_DESTROY is cut off first.
    if (FObject && FObject->Window() != FView->WindowHandle()) Disconnect();
    if (!FObject) FObject = new TAccessibleTree(this, FView->WindowHandle());
    return LresultFromObject(IID_IAccessible, wParam, static_cast<IAccessible*>(FObject));
}

void TViewAccessibility::Disconnect() {
    // A posted end of a burst, or focus, goes with the window.
    FBurstPosted = FReorderWanted = FFocusPending = false;
    FBurstEvents = 0;
    CutOff(FObject);
    if (FAutomation) FAutomation->WindowGone();
}

LRESULT TViewAccessibility::AnswerAutomation(WPARAM wParam, LPARAM lParam) {
    if (!FAutomation) FAutomation = std::make_unique<TViewAutomation>(FView);
    return FAutomation->Answer(wParam, lParam);
}

TTreeNode* TViewAccessibility::TNumbering::NodeOf(LONG Id) const {
    if (Id < Base || Id - Base >= static_cast<LONG>(Nodes.size())) return nullptr;
    return Nodes[static_cast<std::size_t>(Id - Base)];
}

void TViewAccessibility::TNumbering::Drop(const TTreeNode* Node) {
    const auto it = Ids.find(Node);
    if (it == Ids.end()) return;
    Nodes[static_cast<std::size_t>(it->second - Base)] = nullptr;
    Ids.erase(it);
}

// Whether every node has an id of the numbering, rising in depth-first order: true after
// deletions alone.
bool TViewAccessibility::InOrder() const {
    LONG last = 0;
    int count = 0;
    for (TTreeNode* n = FView->Items()->GetFirstNode(); n; n = n->GetNext(), ++count) {
        const auto it = FIds.Ids.find(n);
        if (it == FIds.Ids.end() || it->second <= last) return false;
        last = it->second;
    }
    return count == static_cast<int>(FIds.Ids.size());
}

void TViewAccessibility::Number() {
    TTreeNodes* items = FView->Items();
    if (FNumbered && FNumberedStamp == items->StructureStamp()) return;
    const bool renumbering = FNumbered;
    FNumbered = true;
    FNumberedStamp = items->StructureStamp();
    if (renumbering && InOrder()) return;
    FOldIds = std::move(FIds);
    FIds = TNumbering{};
    const auto count = static_cast<LONG>(items->Count());
    // Ids are never handed out twice; past the top of the range the counter starts again
    // at 1 (the numbering kept from before then lies far above).
    if (FNextId > 0x7FFFFFFF - count - 1) FNextId = 1;
    FIds.Base = FNextId;
    FIds.Nodes.reserve(static_cast<std::size_t>(count));
    FIds.Ids.reserve(static_cast<std::size_t>(count));
    for (TTreeNode* n = items->GetFirstNode(); n; n = n->GetNext()) {
        FIds.Ids.emplace(n, FIds.Base + static_cast<LONG>(FIds.Nodes.size()));
        FIds.Nodes.push_back(n);
    }
    FNextId = FIds.Base + static_cast<LONG>(FIds.Nodes.size());
    // Clients that read the outline before read it again.
    if (renumbering) RequestReorder();
}

LONG TViewAccessibility::IdOf(TTreeNode* Node) {
    if (!Node || Node->Deleting()) return 0;
    Number();
    const auto it = FIds.Ids.find(Node);
    return it == FIds.Ids.end() ? 0 : it->second;
}

TTreeNode* TViewAccessibility::NodeOf(LONG Id) {
    Number();
    TTreeNode* node = FIds.NodeOf(Id);
    if (!node) node = FOldIds.NodeOf(Id);
    return node && !node->Deleting() ? node : nullptr;
}

bool TViewAccessibility::InBracket() const { return FView->Items()->UpdateCount() > 0; }

void TViewAccessibility::Raise(DWORD Event, TTreeNode* Node) {
    const HWND window = FView->WindowHandle();
    if (!window || (Node && Node->Deleting())) return;
    if (InBracket()) {
        FMissed = true;
        return;
    }
    // Where the platform knows that nobody hooks the event, not even an id is given.
    if (!IsWinEventHookInstalled(Event)) return;
    if (Node && Event != EVENT_OBJECT_FOCUS && Event != EVENT_OBJECT_SELECTION && !Spend()) return;
    const LONG id = Node ? IdOf(Node) : CHILDID_SELF;
    NotifyWinEvent(Event, window, OBJID_CLIENT, id);
}

void TViewAccessibility::StartBurst() {
    if (!FBurstPosted && PostMessageW(FView->WindowHandle(), CM_ACCESSIBLEACTION, aaBurstEnd, 0)) FBurstPosted = true;
}

bool TViewAccessibility::Spend() {
    StartBurst();
    if (FBurstEvents < kEventBudget) {
        ++FBurstEvents;
        return true;
    }
    FReorderWanted = true;
    return false;
}

void TViewAccessibility::SelectionChanged(TTreeNode* Node) {
    if (InBracket()) {
        FMissed = FSelectionMissed = true;
        return;
    }
    if (!Node) return;
    if (FView->FHasFocus) {
        FFocusPending = false;
        Raise(EVENT_OBJECT_FOCUS, Node);
        if (FAutomation) FAutomation->FocusChanged(Node);
    }
    Raise(EVENT_OBJECT_SELECTION, Node);
    if (FAutomation) FAutomation->SelectionChanged(Node);
}

// The row's focus is told from the message loop, once the focus change is over: after
// the platform's own focus event of the window (a reader's focus would otherwise end on
// the outline itself), and not at all when the selection moves on meanwhile (a key that
// closes the editor and moves down), whose move tells of the focus itself.
void TViewAccessibility::FocusEntered() {
    if (!FView->FSelectedNode || FFocusPending) return;
    if (PostMessageW(FView->WindowHandle(), CM_ACCESSIBLEACTION, aaFocus, 0)) FFocusPending = true;
}

// Runs for every node that goes, while it is still whole: its id goes with it, a client
// that knew it hears of its end, and the outline's children are announced as changed
// once the deletion is over (one reorder for a whole burst).
void TViewAccessibility::NodeDeleted(TTreeNode* Node) {
    if (FAutomation) FAutomation->NodeDeleted(Node);
    FOldIds.Drop(Node);
    const auto it = FIds.Ids.find(Node);
    if (it != FIds.Ids.end()) {
        const LONG id = it->second;
        FIds.Drop(Node);
        const HWND window = FView->WindowHandle();
        if (window && !InBracket() && IsWinEventHookInstalled(EVENT_OBJECT_DESTROY) && Spend())
            NotifyWinEvent(EVENT_OBJECT_DESTROY, window, OBJID_CLIENT, id);
    }
    RequestReorder();
}

// A shown row came: clients that read the outline read its children again (one reorder
// for a burst of inserts).
void TViewAccessibility::NodeAdded(TTreeNode* Node) {
    if (FAutomation) FAutomation->NodeAdded(Node);
    if (FObject && !rows::Hidden(Node)) RequestReorder();
}

void TViewAccessibility::RequestReorder() {
    if (!FView->WindowHandle()) return;
    if (InBracket()) {
        FMissed = true;
        return;
    }
    FReorderWanted = true;
    StartBurst();
}

void TViewAccessibility::UpdateEnded() {
    if (FAutomation) FAutomation->UpdateEnded();
    if (!FMissed) return;
    FMissed = false;
    Raise(EVENT_OBJECT_REORDER, nullptr);
    if (FSelectionMissed) {
        FSelectionMissed = false;
        SelectionChanged(FView->FSelectedNode);
    }
}

void TViewAccessibility::Action(WPARAM What, LPARAM Id) {
    if (What == aaFocus) {
        if (!FFocusPending) return;
        FFocusPending = false;
        if (FView->FHasFocus && FView->FSelectedNode) {
            Raise(EVENT_OBJECT_FOCUS, FView->FSelectedNode);
            if (FAutomation) FAutomation->FocusChanged(FView->FSelectedNode);
        }
        return;
    }
    if (What == aaBurstEnd) {
        FBurstPosted = false;
        FBurstEvents = 0;
        if (FReorderWanted) {
            FReorderWanted = false;
            Raise(EVENT_OBJECT_REORDER, nullptr);
        }
        if (FAutomation) FAutomation->BurstEnded();
        return;
    }
    if (What != aaDefaultAction) return;
    // The node may have gone (or changed) since the action was asked for.
    TTreeNode* node = NodeOf(static_cast<LONG>(Id));
    if (!node) return;
    switch (DefaultActionOf(node)) {
    case TDefault::Check:
    case TDefault::Uncheck: FView->Toggle(node); break;
    case TDefault::Expand: node->Expand(false); break;
    case TDefault::Collapse: node->Collapse(false); break;
    case TDefault::None: break;
    }
}

// A node with a check or option state toggles it, as a click on its glyph does; any
// other node with children expands or collapses.
TViewAccessibility::TDefault TViewAccessibility::DefaultActionOf(TTreeNode* Node) const {
    switch (Node->StateIndex()) {
    case NodeState::Unchecked:
    case NodeState::Grayed:
    case NodeState::OptionClear: return TDefault::Check;
    case NodeState::Checked:
    case NodeState::OptionSet: return TDefault::Uncheck;
    default: break;
    }
    if (!Node->HasChildren()) return TDefault::None;
    return Node->KnownExpanded() ? TDefault::Collapse : TDefault::Expand;
}

bool TViewAccessibility::PostDefaultAction(LONG Id) {
    const HWND window = FView->WindowHandle();
    return Id != 0 && window && PostMessageW(window, CM_ACCESSIBLEACTION, aaDefaultAction, Id);
}

// ---- the control's side ------------------------------------------------------------------------

void TVarnelView::WMGetObject(host::TMessage& Message) {
    const auto object = static_cast<LONG>(static_cast<DWORD>(Message.LParam));
    if (object == uia::kRootObjectId) {
        if (!FAccessibility) FAccessibility = std::make_unique<TViewAccessibility>(this);
        if (const LRESULT answer = FAccessibility->AnswerAutomation(Message.WParam, Message.LParam)) {
            Message.Result = answer;
            return;
        }
    }
    if (object == OBJID_CLIENT) {
        if (!FAccessibility) FAccessibility = std::make_unique<TViewAccessibility>(this);
        const LRESULT answer = FAccessibility->Answer(Message.WParam);
        if (answer > 0) {
            Message.Result = answer;
            return;
        }
    }
    // Other objects (the window, its scroll bars ...), and the client area where the
    // object cannot be handed out (no COM on this thread): the platform's answer.
    host::TCustomTreeView::Dispatch(Message);
}

void TVarnelView::WMDestroy(host::TMessage& Message) {
    FHasFocus = false;  // a new window gets WM_SETFOCUS when the focus comes back
    if (FAccessibility) FAccessibility->Disconnect();
    host::TCustomTreeView::Dispatch(Message);
}

void TVarnelView::CMAccessibleAction(host::TMessage& Message) {
    if (FAccessibility) FAccessibility->Action(Message.WParam, Message.LParam);
}

void TVarnelView::ValueChanged(TTreeNode* Node) {
    if (!FAccessibility || !Node) return;
    FAccessibility->Raise(EVENT_OBJECT_VALUECHANGE, Node);
    if (TViewAutomation* automation = FAccessibility->Automation()) automation->ValueChanged(Node);
}

void TVarnelView::SelectionChanged(HTREEITEM Item) {
    TTreeNode* node = Items()->GetNode(Item);
    FSelectedNode = node;
    // Without a selected row the focus shows as a rectangle on the first row.
    if (!node && FHasFocus) Invalidate();
    if (FAccessibility) FAccessibility->SelectionChanged(node);
}

// The node's id goes before OnDeletion runs, so that a failing handler cannot leave an
// id behind on memory that a new node may take.
void TVarnelView::AccessibleNodeDeleted(TTreeNode* Node) {
    if (FFocusCue == Node) FFocusCue = nullptr;
    if (FSelectedNode == Node) FSelectedNode = nullptr;
    if (FAccessibility) FAccessibility->NodeDeleted(Node);
}

// OnExpanded and OnCollapsed may destroy the control.
void TVarnelView::Expand(TTreeNode* Node) {
    host::TComponentWatch watch(this);
    host::TCustomTreeView::Expand(Node);
    if (watch.Gone() || !FAccessibility) return;
    FAccessibility->Raise(EVENT_OBJECT_STATECHANGE, Node);
    if (TViewAutomation* automation = FAccessibility->Automation()) automation->ExpansionChanged(Node);
}

// Collapsing a parent of the selected node moves the selection up to it, and Wine's
// control does so without TVN_SELCHANGED: the selection is asked for again then, and
// clients hear of the move.
void TVarnelView::Collapse(TTreeNode* Node) {
    host::TComponentWatch watch(this);
    host::TCustomTreeView::Collapse(Node);
    if (watch.Gone()) return;
    if (FSelectedNode && FSelectedNode != Node && FSelectedNode->HasAsParent(Node)) {
        TTreeNode* selected = Selected();
        if (selected != FSelectedNode) {
            FSelectedNode = selected;
            if (FAccessibility) FAccessibility->SelectionChanged(selected);
            SelectionLeftEditNode(selected);
        }
    }
    if (!FAccessibility) return;
    FAccessibility->Raise(EVENT_OBJECT_STATECHANGE, Node);
    if (TViewAutomation* automation = FAccessibility->Automation()) automation->ExpansionChanged(Node);
}

// Every state write passes here, the propagation steps' and the application's alike,
// every node added and every sort that moved a parent's children.
void TVarnelView::NodeChanged(TTreeNode* Node, host::TNodeChange Change) {
    if (!FAccessibility) return;
    if (Change == host::ncAdded) {
        FAccessibility->NodeAdded(Node);
        return;
    }
    if (Change == host::ncSorted) {
        // Active Accessibility's ids are numbered anew when a client next asks for them.
        if (TViewAutomation* automation = FAccessibility->Automation()) automation->ChildrenReordered(Node);
        return;
    }
    FAccessibility->Raise(Change == host::ncText ? EVENT_OBJECT_NAMECHANGE : EVENT_OBJECT_STATECHANGE, Node);
    if (TViewAutomation* automation = FAccessibility->Automation()) {
        if (Change == host::ncText) automation->NameChanged(Node);
        else automation->StateChanged(Node);
    }
}

void TVarnelView::UpdateEnded() {
    if (FAccessibility) FAccessibility->UpdateEnded();
}

}  // namespace varnel
