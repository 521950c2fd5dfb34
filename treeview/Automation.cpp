// The control's UI Automation provider (see Automation.h): the root fragment of the tree,
// the items of its rows with their patterns, the holder that makes and cuts them off, and
// the events it raises for the control's changes.

#include "treeview/Automation.h"

#include "treeview/Accessibility.h"
#include "treeview/AutomationObject.h"

#include <new>

namespace varnel {

namespace {

using namespace rows;
using namespace automation;

}  // namespace

// ---- the root --------------------------------------------------------------------------------

class TUiaRoot final : public TUiaObject<IRawElementProviderFragmentRoot, uia::ISelectionProvider> {
public:
    TUiaRoot(TViewAutomation* Owner, HWND Window) : TUiaObject(Owner), FWindow(Window) {}
    HWND Window() const { return FWindow; }

    // ---- IRawElementProviderSimple
    // The name, class and window's place come from the platform's provider of the window.
    HRESULT STDMETHODCALLTYPE GetPropertyValue(PROPERTYID id, VARIANT* pRetVal) override {
        if (!pRetVal) return E_POINTER;
        VariantInit(pRetVal);
        return Guarded([&](TVarnelView& view) -> HRESULT {
            switch (id) {
            case UIA_ControlTypePropertyId: SetInt(pRetVal, uia::kTreeControlTypeId); break;
            case UIA_IsKeyboardFocusablePropertyId: SetBool(pRetVal, true); break;
            case UIA_HasKeyboardFocusPropertyId: SetBool(pRetVal, Owner()->Focused() && !Owner()->Selected()); break;
            case UIA_SelectionCanSelectMultiplePropertyId:
            case UIA_SelectionIsSelectionRequiredPropertyId: SetBool(pRetVal, false); break;
            case UIA_HelpTextPropertyId: {
                String text = view.PropText();
                if (!view.ValuesText().empty()) text += (text.empty() ? L"" : L", ") + view.ValuesText();
                if (!text.empty()) SetText(pRetVal, text);
                break;
            }
            default: break;
            }
            return S_OK;
        });
    }
    HRESULT STDMETHODCALLTYPE get_HostRawElementProvider(IRawElementProviderSimple** pRetVal) override {
        if (!pRetVal) return E_POINTER;
        *pRetVal = nullptr;
        return Owner() ? HostOfWindow(FWindow, pRetVal) : kGone;
    }

    // ---- IRawElementProviderFragment
    HRESULT STDMETHODCALLTYPE Navigate(NavigateDirection direction, IRawElementProviderFragment** pRetVal) override;
    HRESULT STDMETHODCALLTYPE GetRuntimeId(SAFEARRAY** pRetVal) override {
        if (!pRetVal) return E_POINTER;
        *pRetVal = nullptr;  // the window's provider gives the root's
        return Owner() ? S_OK : kGone;
    }
    HRESULT STDMETHODCALLTYPE get_BoundingRectangle(UiaRect* pRetVal) override {
        if (!pRetVal) return E_POINTER;
        *pRetVal = UiaRect{};
        return Owner() ? S_OK : kGone;  // the window's provider gives the root's
    }
    HRESULT STDMETHODCALLTYPE SetFocus() override {
        return Guarded([&](TVarnelView& view) -> HRESULT {
            if (view.CanFocus()) view.SetFocus();
            return S_OK;
        });
    }

    // ---- IRawElementProviderFragmentRoot
    HRESULT STDMETHODCALLTYPE ElementProviderFromPoint(double x, double y, IRawElementProviderFragment** pRetVal) override;
    HRESULT STDMETHODCALLTYPE GetFocus(IRawElementProviderFragment** pRetVal) override;

    // ---- ISelectionProvider
    HRESULT STDMETHODCALLTYPE GetSelection(SAFEARRAY** pRetVal) override;
    HRESULT STDMETHODCALLTYPE get_CanSelectMultiple(BOOL* pRetVal) override {
        if (!pRetVal) return E_POINTER;
        *pRetVal = FALSE;
        return Owner() ? S_OK : kGone;
    }
    HRESULT STDMETHODCALLTYPE get_IsSelectionRequired(BOOL* pRetVal) override {
        if (!pRetVal) return E_POINTER;
        *pRetVal = FALSE;  // the selection may be empty (an empty tree, or none chosen yet)
        return Owner() ? S_OK : kGone;
    }

private:
    ~TUiaRoot() override = default;
    // The tree's selection: one row at a time, or none.
    IUnknown* Interface(PATTERNID id) override {
        return id == UIA_SelectionPatternId ? static_cast<uia::ISelectionProvider*>(this) : nullptr;
    }
    HWND FWindow;
};

// ---- the items -------------------------------------------------------------------------------

class TUiaItem final : public TUiaObject<uia::IValueProvider, uia::IToggleProvider, uia::IExpandCollapseProvider,
                                          uia::ISelectionItemProvider, uia::IScrollItemProvider> {
public:
    TUiaItem(TViewAutomation* Owner, TTreeNode* Node) : TUiaObject(Owner), FNode(Node) {}

    // ---- IRawElementProviderSimple
    HRESULT STDMETHODCALLTYPE GetPropertyValue(PROPERTYID id, VARIANT* pRetVal) override;
    HRESULT STDMETHODCALLTYPE get_HostRawElementProvider(IRawElementProviderSimple** pRetVal) override {
        if (!pRetVal) return E_POINTER;
        *pRetVal = nullptr;
        return Owner() ? S_OK : kGone;
    }

    // ---- IRawElementProviderFragment
    HRESULT STDMETHODCALLTYPE Navigate(NavigateDirection direction, IRawElementProviderFragment** pRetVal) override;
    HRESULT STDMETHODCALLTYPE GetRuntimeId(SAFEARRAY** pRetVal) override;
    HRESULT STDMETHODCALLTYPE get_BoundingRectangle(UiaRect* pRetVal) override {
        if (!pRetVal) return E_POINTER;
        *pRetVal = UiaRect{};
        return Guarded([&](TVarnelView& view) -> HRESULT {
            if (!view.HandleAllocated() || Hidden(FNode)) return S_OK;
            const host::TRect row = FNode->DisplayRect(false);
            if (row.Bottom <= row.Top) return S_OK;
            *pRetVal = ScreenRect(view.Handle(), RECT{row.Left, row.Top, row.Right, row.Bottom});
            return S_OK;
        });
    }
    // The focus goes to the control with this row selected (its focused row is the
    // selected one). The selection's and the focus's events may end the control.
    HRESULT STDMETHODCALLTYPE SetFocus() override {
        return Guarded([&](TVarnelView& view) -> HRESULT {
            const host::TComponentWatch watch(&view);
            view.SetSelected(FNode);
            if (Lost(watch)) return kGone;
            if (view.CanFocus()) view.SetFocus();
            return Lost(watch) ? kGone : S_OK;
        });
    }

    // ---- IValueProvider: the value the row shows; a masked one is never handed out.
    HRESULT STDMETHODCALLTYPE SetValue(LPCWSTR val) override;
    HRESULT STDMETHODCALLTYPE get_Value(BSTR* pRetVal) override {
        if (!pRetVal) return E_POINTER;
        *pRetVal = nullptr;
        return Guarded([&](TVarnelView& view) -> HRESULT {
            String text;
            const host::TComponentWatch watch(&view);
            const bool masked = Masked(view, FNode, &text);
            if (Lost(watch)) return kGone;
            if (masked) return E_ACCESSDENIED;
            *pRetVal = ToBstr(text);
            return *pRetVal ? S_OK : E_OUTOFMEMORY;
        });
    }
    HRESULT STDMETHODCALLTYPE get_IsReadOnly(BOOL* pRetVal) override {
        if (!pRetVal) return E_POINTER;
        *pRetVal = TRUE;
        return Guarded([&](TVarnelView& view) -> HRESULT {
            const host::TComponentWatch watch(&view);
            const bool readOnly = ReadOnly(view, FNode);
            if (Lost(watch)) return kGone;
            *pRetVal = readOnly ? TRUE : FALSE;
            return S_OK;
        });
    }

    // ---- IToggleProvider: as a click on the glyph (OnStateChanging may refuse).
    HRESULT STDMETHODCALLTYPE Toggle() override {
        return Guarded([&](TVarnelView& view) -> HRESULT {
            if (!StateKind(FNode)) return uia::kInvalidOperation;
            const host::TComponentWatch watch(&view);
            view.Toggle(FNode);
            return Lost(watch) ? kGone : S_OK;
        });
    }
    HRESULT STDMETHODCALLTYPE get_ToggleState(uia::TToggleState* pRetVal) override {
        if (!pRetVal) return E_POINTER;
        *pRetVal = uia::ToggleState_Off;
        return Guarded([&](TVarnelView&) -> HRESULT {
            *pRetVal = ToggleStateOf(FNode);
            return S_OK;
        });
    }

    // ---- IExpandCollapseProvider (OnExpanding and OnCollapsing may refuse)
    HRESULT STDMETHODCALLTYPE Expand() override { return ExpandOrCollapse(true); }
    HRESULT STDMETHODCALLTYPE Collapse() override { return ExpandOrCollapse(false); }
    HRESULT STDMETHODCALLTYPE get_ExpandCollapseState(uia::TExpandCollapseState* pRetVal) override {
        if (!pRetVal) return E_POINTER;
        *pRetVal = uia::ExpandCollapseState_LeafNode;
        return Guarded([&](TVarnelView&) -> HRESULT {
            *pRetVal = ExpandStateOf(FNode);
            return S_OK;
        });
    }

    // ---- ISelectionItemProvider: the tree's own selection (OnChanging may refuse).
    HRESULT STDMETHODCALLTYPE Select() override {
        return Guarded([&](TVarnelView& view) -> HRESULT {
            const host::TComponentWatch watch(&view);
            view.SetSelected(FNode);
            return Lost(watch) ? kGone : S_OK;
        });
    }
    HRESULT STDMETHODCALLTYPE AddToSelection() override {
        return Guarded([&](TVarnelView&) -> HRESULT {
            if (Owner()->Selected() == FNode) return S_OK;
            return uia::kInvalidOperation;  // one row at a time
        });
    }
    HRESULT STDMETHODCALLTYPE RemoveFromSelection() override {
        return Guarded([&](TVarnelView&) -> HRESULT {
            return Owner()->Selected() == FNode ? uia::kInvalidOperation : S_OK;
        });
    }
    HRESULT STDMETHODCALLTYPE get_IsSelected(BOOL* pRetVal) override {
        if (!pRetVal) return E_POINTER;
        *pRetVal = FALSE;
        return Guarded([&](TVarnelView&) -> HRESULT {
            *pRetVal = Owner()->Selected() == FNode ? TRUE : FALSE;
            return S_OK;
        });
    }
    HRESULT STDMETHODCALLTYPE get_SelectionContainer(IRawElementProviderSimple** pRetVal) override {
        if (!pRetVal) return E_POINTER;
        *pRetVal = nullptr;
        return Owner() ? Hand(Owner()->Root(), pRetVal) : kGone;
    }

    // ---- IScrollItemProvider
    HRESULT STDMETHODCALLTYPE ScrollIntoView() override {
        return Guarded([&](TVarnelView& view) -> HRESULT {
            const host::TComponentWatch watch(&view);
            FNode->MakeVisible();  // expands the parents, whose events may end the control
            return Lost(watch) ? kGone : S_OK;
        });
    }

    static uia::TToggleState ToggleStateOf(const TTreeNode* Node) {
        switch (Node->StateIndex()) {
        case NodeState::Checked:
        case NodeState::OptionSet: return uia::ToggleState_On;
        case NodeState::Grayed: return uia::ToggleState_Indeterminate;
        default: return uia::ToggleState_Off;
        }
    }
    static uia::TExpandCollapseState ExpandStateOf(const TTreeNode* Node) {
        if (!Node->HasChildren()) return uia::ExpandCollapseState_LeafNode;
        return Node->KnownExpanded() ? uia::ExpandCollapseState_Expanded : uia::ExpandCollapseState_Collapsed;
    }

private:
    ~TUiaItem() override = default;
    IUnknown* Interface(PATTERNID id) override {
        switch (id) {
        case UIA_ValuePatternId: return static_cast<uia::IValueProvider*>(this);
        case UIA_SelectionItemPatternId: return static_cast<uia::ISelectionItemProvider*>(this);
        case UIA_ScrollItemPatternId: return static_cast<uia::IScrollItemProvider*>(this);
        case UIA_TogglePatternId: return static_cast<uia::IToggleProvider*>(this);
        case UIA_ExpandCollapsePatternId: return static_cast<uia::IExpandCollapseProvider*>(this);
        default: return nullptr;
        }
    }
    // Value, SelectionItem and ScrollItem always, Toggle with a check or option state,
    // ExpandCollapse with children.
    bool Offers(PATTERNID id, TVarnelView&) override {
        if (id == UIA_TogglePatternId) return StateKind(FNode) != nullptr;
        if (id == UIA_ExpandCollapsePatternId) return FNode->HasChildren();
        return true;
    }
    HRESULT ExpandOrCollapse(bool expand) {
        return Guarded([&](TVarnelView& view) -> HRESULT {
            if (!FNode->HasChildren()) return uia::kInvalidOperation;
            const host::TComponentWatch watch(&view);
            if (expand) FNode->Expand(false);
            else FNode->Collapse(false);
            return Lost(watch) ? kGone : S_OK;
        });
    }
    // Whether a node's children are rows of the tree now: it is shown and expanded.
    static bool ShownChildren(const TTreeNode* Node) {
        return Node->Count() > 0 && Node->KnownExpanded() && !Hidden(Node);
    }
    // The fragment of a node's item, one reference for the caller.
    HRESULT HandRow(TTreeNode* Node, IRawElementProviderFragment** Out) { return Hand(Owner()->ItemOf(Node), Out); }
    friend class TUiaRoot;

    TTreeNode* FNode;
};

// ---- the items' answers -------------------------------------------------------------------------

HRESULT TUiaItem::GetPropertyValue(PROPERTYID id, VARIANT* pRetVal) {
    if (!pRetVal) return E_POINTER;
    VariantInit(pRetVal);
    return Guarded([&](TVarnelView& view) -> HRESULT {
        const host::TComponentWatch watch(&view);
        switch (id) {
        case UIA_ControlTypePropertyId: SetInt(pRetVal, uia::kTreeItemControlTypeId); break;
        case UIA_NamePropertyId: SetText(pRetVal, FNode->Text()); break;
        case UIA_IsKeyboardFocusablePropertyId: SetBool(pRetVal, true); break;
        case UIA_HasKeyboardFocusPropertyId: SetBool(pRetVal, Owner()->Focused() && Owner()->Selected() == FNode); break;
        case UIA_IsEnabledPropertyId: SetBool(pRetVal, view.HandleAllocated() && ::IsWindowEnabled(view.Handle())); break;
        case UIA_IsOffscreenPropertyId:
            SetBool(pRetVal, Hidden(FNode) || !view.HandleAllocated() || !InView(view, view.Handle(), FNode));
            break;
        // The kind of state: a reader says it with the toggle state.
        case UIA_HelpTextPropertyId:
        case UIA_ItemStatusPropertyId:
            if (const wchar_t* kind = StateKind(FNode)) SetText(pRetVal, kind);
            break;
        case UIA_IsPasswordPropertyId: {
            const bool masked = Masked(view, FNode);
            if (Lost(watch)) return kGone;
            SetBool(pRetVal, masked);
            break;
        }
        case UIA_LevelPropertyId: SetInt(pRetVal, FNode->Level() + 1); break;
        case UIA_PositionInSetPropertyId: SetInt(pRetVal, FNode->Index() + 1); break;
        case UIA_SizeOfSetPropertyId:
            SetInt(pRetVal, FNode->Parent() ? FNode->Parent()->Count() : view.Items()->TopCount());
            break;
        case UIA_ToggleToggleStatePropertyId:
            if (StateKind(FNode)) SetInt(pRetVal, ToggleStateOf(FNode));
            break;
        case UIA_ExpandCollapseExpandCollapseStatePropertyId: SetInt(pRetVal, ExpandStateOf(FNode)); break;
        case UIA_ValueValuePropertyId: {
            String text;
            const bool masked = Masked(view, FNode, &text);
            if (Lost(watch)) return kGone;
            if (!masked) SetText(pRetVal, text);
            break;
        }
        case UIA_ValueIsReadOnlyPropertyId: {
            const bool readOnly = ReadOnly(view, FNode);
            if (Lost(watch)) return kGone;
            SetBool(pRetVal, readOnly);
            break;
        }
        case UIA_SelectionItemIsSelectedPropertyId: SetBool(pRetVal, Owner()->Selected() == FNode); break;
        default: break;
        }
        return S_OK;
    });
}

// The rows nested as the tree shows them: a row's children are its shown children (none
// while it is collapsed), after the editor where it is open on the row; its siblings the
// rows beside it under the same parent (the root for a top row). A row inside a collapsed parent is not in the tree: no neighbours, and
// its parent is still its node's (so a client holding it finds its way back).
HRESULT TUiaItem::Navigate(NavigateDirection direction, IRawElementProviderFragment** pRetVal) {
    if (!pRetVal) return E_POINTER;
    *pRetVal = nullptr;
    return Guarded([&](TVarnelView&) -> HRESULT {
        switch (direction) {
        case NavigateDirection_Parent:
            if (TTreeNode* parent = FNode->Parent()) return HandRow(parent, pRetVal);
            return Hand(Owner()->Root(), pRetVal);
        case NavigateDirection_FirstChild:
            if ((*pRetVal = Owner()->EditorElementOn(FNode))) return S_OK;
            return HandRow(ShownChildren(FNode) ? FNode->getFirstChild() : nullptr, pRetVal);
        case NavigateDirection_LastChild:
            if (ShownChildren(FNode)) return HandRow(FNode->GetLastChild(), pRetVal);
            *pRetVal = Owner()->EditorElementOn(FNode);
            return S_OK;
        case NavigateDirection_NextSibling: return HandRow(Hidden(FNode) ? nullptr : FNode->getNextSibling(), pRetVal);
        case NavigateDirection_PreviousSibling:
            if (Hidden(FNode)) return S_OK;
            if (FNode->getPrevSibling()) return HandRow(FNode->getPrevSibling(), pRetVal);
            *pRetVal = Owner()->EditorElementOn(FNode->Parent());  // the editor open on the parent's row
            return S_OK;
        default: return S_OK;
        }
    });
}

HRESULT TUiaItem::GetRuntimeId(SAFEARRAY** pRetVal) {
    if (!pRetVal) return E_POINTER;
    *pRetVal = nullptr;
    return Guarded([&](TVarnelView&) { return RuntimeIdArray(Owner()->RuntimeIdOf(FNode), pRetVal); });
}

// A value set by a client goes through the control's commit, as one typed in the editor:
// OnValidateNodeData sees it once (not at all when it is the value already there).
HRESULT TUiaItem::SetValue(LPCWSTR val) {
    if (!val) return E_INVALIDARG;
    return Guarded([&](TVarnelView& view) -> HRESULT {
        const host::TComponentWatch watch(&view);
        const bool readOnly = ReadOnly(view, FNode);
        if (Lost(watch)) return kGone;
        if (readOnly) return uia::kElementNotEnabled;
        Owner()->Commit(FNode, val);
        return Lost(watch) ? kGone : S_OK;
    });
}

// ---- the root's answers ----------------------------------------------------------------------------

HRESULT TUiaRoot::Navigate(NavigateDirection direction, IRawElementProviderFragment** pRetVal) {
    if (!pRetVal) return E_POINTER;
    *pRetVal = nullptr;
    return Guarded([&](TVarnelView& view) -> HRESULT {
        TTreeNode* to = nullptr;
        switch (direction) {
        case NavigateDirection_FirstChild: to = view.Items()->GetFirstNode(); break;
        case NavigateDirection_LastChild: {
            TTreeNodes* items = view.Items();
            if (items->TopCount() > 0) to = items->TopItem(items->TopCount() - 1);
            break;
        }
        default: return S_OK;  // parent and siblings: the window's provider
        }
        return Hand(Owner()->ItemOf(to), pRetVal);
    });
}

HRESULT TUiaRoot::ElementProviderFromPoint(double x, double y, IRawElementProviderFragment** pRetVal) {
    if (!pRetVal) return E_POINTER;
    *pRetVal = nullptr;
    return Guarded([&](TVarnelView& view) -> HRESULT {
        POINT pt{static_cast<LONG>(x), static_cast<LONG>(y)};
        ::ScreenToClient(FWindow, &pt);
        RECT client{};
        ::GetClientRect(FWindow, &client);
        if (!::PtInRect(&client, pt)) return S_OK;
        return Hand(Owner()->ItemOf(view.GetNodeAt(pt.x, pt.y)), pRetVal);
    });
}

HRESULT TUiaRoot::GetFocus(IRawElementProviderFragment** pRetVal) {
    if (!pRetVal) return E_POINTER;
    *pRetVal = nullptr;
    return Guarded([&](TVarnelView&) -> HRESULT {
        return Owner()->Focused() ? Hand(Owner()->ItemOf(Owner()->Selected()), pRetVal) : S_OK;
    });
}

HRESULT TUiaRoot::GetSelection(SAFEARRAY** pRetVal) {
    if (!pRetVal) return E_POINTER;
    *pRetVal = nullptr;
    return Guarded([&](TVarnelView&) -> HRESULT {
        TUiaItem* item = Owner()->ItemOf(Owner()->Selected());
        return SelectionOf(item ? item->Simple() : nullptr, pRetVal);
    });
}

// ---- the platform ----------------------------------------------------------------------------

uia::TApi& uia::Platform() {
    static TApi api = [] {
        TApi a;
        HMODULE dll = ::LoadLibraryW(L"uiautomationcore.dll");
        if (!dll) return a;
        auto find = [dll](auto& fn, const char* name) {
            fn = reinterpret_cast<std::remove_reference_t<decltype(fn)>>(
                reinterpret_cast<void*>(::GetProcAddress(dll, name)));
        };
        find(a.ReturnRawElementProvider, "UiaReturnRawElementProvider");
        find(a.HostProviderFromHwnd, "UiaHostProviderFromHwnd");
        find(a.RaiseAutomationEvent, "UiaRaiseAutomationEvent");
        find(a.RaiseAutomationPropertyChangedEvent, "UiaRaiseAutomationPropertyChangedEvent");
        find(a.RaiseStructureChangedEvent, "UiaRaiseStructureChangedEvent");
        find(a.ClientsAreListening, "UiaClientsAreListening");
        find(a.DisconnectProvider, "UiaDisconnectProvider");
        return a;
    }();
    return api;
}

// ---- the control's side ----------------------------------------------------------------------

void TVarnelView::CMAutomationCall(host::TMessage& Message) {
    if (!Message.LParam) return;
    (*reinterpret_cast<std::function<void()>*>(Message.LParam))();
    Message.Result = 1;
}

// ---- the holder ---------------------------------------------------------------------------------------

TViewAutomation::~TViewAutomation() {
    WindowGone();
    CutEditorParts();
    for (auto& [node, item] : FItems) CutProvider(item);
    FItems.clear();
}

LRESULT TViewAutomation::Answer(WPARAM wParam, LPARAM lParam) {
    const uia::TApi& api = uia::Api();
    if (!api.Usable()) return 0;
    if (FRoot && FRoot->Window() != FView->WindowHandle()) WindowGone();
    if (!FRoot) FRoot = new (std::nothrow) TUiaRoot(this, FView->WindowHandle());
    if (!FRoot) return 0;
    return api.ReturnRawElementProvider(FView->WindowHandle(), wParam, lParam,
                                        static_cast<IRawElementProviderSimple*>(FRoot));
}

void TViewAutomation::WindowGone() {
    FBurstEvents = 0;  // the burst's end went with the window
    FInvalidated = false;
    CutEditorParts();
    FEditorState = TEditorState{};
    if (!FRoot) return;
    TUiaRoot* root = FRoot;
    FRoot = nullptr;
    CutProvider(root);
}

TUiaItem* TViewAutomation::ItemOf(TTreeNode* Node) {
    if (!Node || Node->Deleting()) return nullptr;
    auto [it, added] = FItems.try_emplace(Node, nullptr);
    if (added) it->second = new TUiaItem(this, Node);
    return it->second;
}

IRawElementProviderFragment* TViewAutomation::RowElement(TTreeNode* Node) {
    IRawElementProviderFragment* element = nullptr;
    if (!Node) element = FRoot;
    else element = ItemOf(Node);
    if (element) element->AddRef();
    return element;
}

TTreeNode* TViewAutomation::FirstShownChild(const TTreeNode* Node) {
    return Node && Node->Count() > 0 && Node->KnownExpanded() && !Hidden(Node) ? Node->getFirstChild() : nullptr;
}

int TViewAutomation::NewRuntimeId() {
    const int id = FNextRuntimeId;
    FNextRuntimeId = FNextRuntimeId == 0x7FFFFFFF ? 1 : FNextRuntimeId + 1;
    return id;
}

TUiaItem* TViewAutomation::Known(const TTreeNode* Node) const {
    const auto it = FItems.find(Node);
    return it == FItems.end() ? nullptr : it->second;
}

IRawElementProviderSimple* TViewAutomation::KnownRow(const TTreeNode* Node) const {
    TUiaItem* item = Known(Node);
    return item ? item->Simple() : nullptr;
}

int TViewAutomation::RuntimeIdOf(const TTreeNode* Node) {
    auto [it, added] = FRuntimeIds.try_emplace(Node, FNextRuntimeId);
    if (added) FNextRuntimeId = FNextRuntimeId == 0x7FFFFFFF ? 1 : FNextRuntimeId + 1;
    return it->second;
}

TTreeNode* TViewAutomation::Selected() const { return FView->FSelectedNode; }
bool TViewAutomation::Focused() const { return FView->FHasFocus; }
void TViewAutomation::Commit(TTreeNode* Node, const String& Data) { FView->CommitNodeValue(Node, Data); }

// Nothing is raised before a client asked for the root, without a window, inside an
// update bracket (its end tells of it), or where nobody listens.
bool TViewAutomation::Quiet() {
    if (!FRoot || !FView->WindowHandle()) return true;
    if (FView->Items()->UpdateCount() > 0) {
        FMissed = true;
        return true;
    }
    return !uia::Api().Listening();
}

// One event of a burst (up to the return to the message loop); past the budget the burst
// ends in one invalidation of the whole tree instead: a client cannot use ten thousand
// toggle events, and each costs a call into the platform.
bool TViewAutomation::Spend() {
    if (FBurstEvents == 0) FView->FAccessibility->StartBurst();
    if (FBurstEvents < kEventBudget) {
        ++FBurstEvents;
        return true;
    }
    FInvalidated = true;
    return false;
}

void TViewAutomation::BurstEnded() {
    FBurstEvents = 0;
    if (!FInvalidated) return;
    FInvalidated = false;
    StructureChanged();
}


// The element a node's row hangs from, when a client has it: the root for a top row.
IRawElementProviderSimple* TViewAutomation::KnownParent(const TTreeNode* Node) const {
    if (!Node->Parent()) return static_cast<IRawElementProviderSimple*>(FRoot);
    TUiaItem* item = Known(Node->Parent());
    return item ? item->Simple() : nullptr;
}

void TViewAutomation::FocusChanged(TTreeNode* Node) {
    if (!Node || Quiet()) return;
    if (TUiaItem* item = ItemOf(Node)) uia::Api().RaiseAutomationEvent(item->Simple(), uia::kAutomationFocusChangedEventId);
}

// The row selected: told after the focus event of the row (raised first where the control
// has the focus), as the platform's own lists and trees order them. A reader speaks the row
// as the focus arrives and takes the selection event that follows as a state change of
// its focus, already said; the other way round the selection names a row that is not yet
// the reader's focus, and readers that speak a selected item (some lists' handlers do)
// would say the row twice.
void TViewAutomation::SelectionChanged(TTreeNode* Node) {
    if (!Node || Quiet() || !Spend()) return;
    if (TUiaItem* item = ItemOf(Node)) uia::Api().RaiseAutomationEvent(item->Simple(), uia::kElementSelectedEventId);
}

void TViewAutomation::StateChanged(TTreeNode* Node) {
    if (Quiet()) return;
    TUiaItem* item = Known(Node);
    if (item && Spend()) RaiseInt(item->Simple(), UIA_ToggleToggleStatePropertyId, TUiaItem::ToggleStateOf(Node));
}

// The row's children came or went with it.
void TViewAutomation::ExpansionChanged(TTreeNode* Node) {
    if (Quiet()) return;
    TUiaItem* item = Known(Node);
    if (!item || !Spend()) return;
    RaiseInt(item->Simple(), UIA_ExpandCollapseExpandCollapseStatePropertyId, TUiaItem::ExpandStateOf(Node));
    if (!Hidden(Node)) RaiseStructure(item->Simple(), uia::StructureChangeType_ChildrenInvalidated, RuntimeIdOf(Node));
}

void TViewAutomation::NameChanged(TTreeNode* Node) {
    if (Quiet()) return;
    TUiaItem* item = Known(Node);
    if (!item || !Spend()) return;
    const String name = Node->Text();
    RaiseText(item->Simple(), UIA_NamePropertyId, &name);
}

// The new value is left for the client to ask: reading it calls the application.
void TViewAutomation::ValueChanged(TTreeNode* Node) {
    if (Quiet()) return;
    TUiaItem* item = Known(Node);
    if (!item || !Spend()) return;
    RaiseText(item->Simple(), UIA_ValueValuePropertyId, nullptr);
}

// A shown row came under an element a client has: the row is added; a parent's first
// child gives it an expand state (a collapsed parent's children are no rows yet).
void TViewAutomation::NodeAdded(TTreeNode* Node) {
    if (Quiet()) return;
    if (TTreeNode* parent = Node->Parent(); parent && parent->Count() == 1)
        if (TUiaItem* item = Known(parent); item && Spend())
            RaiseInt(item->Simple(), UIA_ExpandCollapseExpandCollapseStatePropertyId, TUiaItem::ExpandStateOf(parent));
    if (Hidden(Node) || !KnownParent(Node) || !Spend()) return;
    if (TUiaItem* item = ItemOf(Node)) RaiseStructure(item->Simple(), uia::StructureChangeType_ChildAdded, RuntimeIdOf(Node));
}

// Runs for every node that goes, parents first, while it is still whole: the top of the
// deleted subtree is removed from its parent's element (told once, not per node), and the
// items of all of them are cut off.
void TViewAutomation::NodeDeleted(TTreeNode* Node) {
    TTreeNode* parent = Node->Parent();
    if ((!parent || !parent->Deleting()) && !Quiet()) {
        IRawElementProviderSimple* from = KnownParent(Node);
        if (from && !Hidden(Node) && Spend()) RaiseStructure(from, uia::StructureChangeType_ChildRemoved, RuntimeIdOf(Node));
        if (from && parent && parent->Count() == 1 && Spend())
            RaiseInt(from, UIA_ExpandCollapseExpandCollapseStatePropertyId, uia::ExpandCollapseState_LeafNode);
    }
    FRuntimeIds.erase(Node);
    if (FEditorState.Node == Node) {  // its editor's parts go with it, told by the row's removal
        CutEditorParts();
        FEditorState = TEditorState{};
        ++FEditorStamp;
    }
    const auto it = FItems.find(Node);
    if (it == FItems.end()) return;
    TUiaItem* item = it->second;
    FItems.erase(it);
    CutProvider(item);
}

// A sort moved a parent's children: told where a client can see them (the top rows, or a
// shown and expanded row's a client has). The sorts a bracket's end runs are told by the
// invalidation that follows them.
void TViewAutomation::ChildrenReordered(TTreeNode* Parent) {
    if (FMissed || Quiet()) return;
    if (!Parent) {
        if (Spend()) RaiseOnRoot(uia::StructureChangeType_ChildrenReordered);
        return;
    }
    TUiaItem* item = Known(Parent);
    if (!item || !FirstShownChild(Parent) || !Spend()) return;
    RaiseStructure(item->Simple(), uia::StructureChangeType_ChildrenReordered, RuntimeIdOf(Parent));
}

// The whole tree changed (an update bracket closed, a burst too large to tell).
void TViewAutomation::StructureChanged() {
    if (Quiet()) return;
    RaiseOnRoot(uia::StructureChangeType_ChildrenInvalidated);
}

// The root's runtime id is its window's, as the platform's provider of the window gives it.
void TViewAutomation::RaiseOnRoot(int Change) {
    RaiseStructure(static_cast<IRawElementProviderSimple*>(FRoot), static_cast<uia::TStructureChangeType>(Change),
                   uia::kHwndRuntimeIdPart, static_cast<int>(reinterpret_cast<INT_PTR>(FRoot->Window())));
}

void TViewAutomation::UpdateEnded() {
    if (!FMissed) return;
    FMissed = false;
    StructureChanged();
}

}  // namespace varnel
