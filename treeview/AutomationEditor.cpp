// The open editor as UI Automation elements, children of the row it edits: the edit
// (an Edit with the Value pattern) or, for the list styles, a ComboBox with Value and
// ExpandCollapse whose child is its list (a pick list with Selection: the chosen item);
// the list's items are ListItems, with SelectionItem in a pick list and Toggle in a check
// list; the ellipsis button is a Button with Invoke (its accelerator key the click key).
// The parts are made when a client reaches them and cut off as soon as the editor is bound
// to another row, changes its style or goes; the list's parts alone when it drops another
// list (or its list first gets a window). The list's changes (its open state, the current
// item, checks) are told on the parts a client has.
// Actions that run the application's handlers or a dialog (the button, choosing or
// checking an item, opening the list) are posted to the editor and run from the message
// loop, as the editor's Active Accessibility objects do.

#include "treeview/Automation.h"

#include "treeview/AutomationObject.h"

#include "inplace/CheckListBox.h"
#include "inplace/EditorAccessibility.h"
#include "inplace/VarnelEdit.h"

#include <new>

namespace varnel {

namespace {

using namespace automation;

bool IsCombo(const TVarnelEdit& e) { return e.EditStyle() == etsPickList || e.EditStyle() == etsCheckList; }

// The editor's list while it has a window: the items a client can read.
host::TCustomListBox* ListOf(const TVarnelEdit& e) {
    host::TCustomListBox* list = e.DropList();
    return list && list->WindowHandle() ? list : nullptr;
}

bool IsListPart(TEditorPartKind Kind) { return Kind == TEditorPartKind::List || Kind == TEditorPartKind::ListItem; }

// A check list item's check as a toggle state.
uia::TToggleState CheckStateOf(const TVarnelEdit& e, int Index) {
    auto* check = dynamic_cast<TCheckListBox*>(ListOf(e));
    if (!check || Index < 0 || Index >= check->Items()->Count()) return uia::ToggleState_Off;
    switch (check->State(Index)) {
    case host::cbChecked: return uia::ToggleState_On;
    case host::cbGrayed: return uia::ToggleState_Indeterminate;
    default: return uia::ToggleState_Off;
    }
}

// A rectangle of a window's client area, on the screen.
UiaRect WindowRect(HWND window) {
    RECT r{};
    ::GetClientRect(window, &r);
    return ScreenRect(window, r);
}

}  // namespace

class TUiaEditorPart final
    : public TUiaObject<uia::IValueProvider, uia::IExpandCollapseProvider, uia::IInvokeProvider,
                        uia::ISelectionItemProvider, uia::IToggleProvider, uia::ISelectionProvider> {
public:
    TUiaEditorPart(TViewAutomation* Owner, TEditorPartKind Kind, int Index, unsigned Stamp, unsigned ListStamp)
        : TUiaObject(Owner), FKind(Kind), FIndex(Index), FStamp(Stamp), FListStamp(ListStamp),
          FRuntimeId(Owner->NewRuntimeId()) {}
    TEditorPartKind Kind() const { return FKind; }
    int Index() const { return FIndex; }
    int RuntimeId() const { return FRuntimeId; }

    // ---- IRawElementProviderSimple
    HRESULT STDMETHODCALLTYPE GetPropertyValue(PROPERTYID id, VARIANT* pRetVal) override;
    // The edit is a window of its own: the platform's provider of that window is its host,
    // so the window is not met a second time beside the element.
    HRESULT STDMETHODCALLTYPE get_HostRawElementProvider(IRawElementProviderSimple** pRetVal) override {
        if (!pRetVal) return E_POINTER;
        *pRetVal = nullptr;
        return Part([&](TVarnelView&, TVarnelEdit& e) -> HRESULT {
            return FKind == TEditorPartKind::Editor ? HostOfWindow(e.Handle(), pRetVal) : S_OK;
        });
    }

    // ---- IRawElementProviderFragment
    HRESULT STDMETHODCALLTYPE Navigate(NavigateDirection direction, IRawElementProviderFragment** pRetVal) override;
    HRESULT STDMETHODCALLTYPE GetRuntimeId(SAFEARRAY** pRetVal) override {
        if (!pRetVal) return E_POINTER;
        *pRetVal = nullptr;
        return Part([&](TVarnelView&, TVarnelEdit&) { return RuntimeIdArray(FRuntimeId, pRetVal); });
    }
    HRESULT STDMETHODCALLTYPE get_BoundingRectangle(UiaRect* pRetVal) override {
        if (!pRetVal) return E_POINTER;
        *pRetVal = UiaRect{};
        return Part([&](TVarnelView&, TVarnelEdit& e) -> HRESULT {
            switch (FKind) {
            case TEditorPartKind::Editor: *pRetVal = WindowRect(e.Handle()); break;
            case TEditorPartKind::Button: {
                const host::TRect b = e.ButtonRect();
                *pRetVal = ScreenRect(e.Handle(), RECT{b.Left, b.Top, b.Right, b.Bottom});
                break;
            }
            case TEditorPartKind::List:
                if (host::TCustomListBox* list = ListOf(e); list && ::IsWindowVisible(list->Handle()))
                    *pRetVal = WindowRect(list->Handle());
                break;
            case TEditorPartKind::ListItem:
                if (host::TCustomListBox* list = ListOf(e); list && ::IsWindowVisible(list->Handle())) {
                    RECT r{};
                    if (::SendMessageW(list->Handle(), LB_GETITEMRECT, static_cast<WPARAM>(FIndex),
                                       reinterpret_cast<LPARAM>(&r)) != LB_ERR)
                        *pRetVal = ScreenRect(list->Handle(), r);
                }
                break;
            }
            return S_OK;
        });
    }
    // The focus stays in the edit, whichever part: the list never has the real focus.
    HRESULT STDMETHODCALLTYPE SetFocus() override {
        return Part([&](TVarnelView&, TVarnelEdit& e) -> HRESULT {
            const host::TComponentWatch watch(&e);
            if (e.CanFocus()) e.SetFocus();
            return Lost(watch) ? kGone : S_OK;
        });
    }
    // ---- IValueProvider (the edit): the text as the editor holds it; a value set goes
    // into the editor as typed text, committed as the editor commits.
    HRESULT STDMETHODCALLTYPE SetValue(LPCWSTR val) override {
        if (!val) return E_INVALIDARG;
        return Part([&](TVarnelView&, TVarnelEdit& e) -> HRESULT {
            if (e.ReadOnly()) return uia::kElementNotEnabled;
            const host::TComponentWatch watch(&e);
            e.SetText(val);  // its change notification reaches the control's handlers
            return Lost(watch) ? kGone : S_OK;
        });
    }
    HRESULT STDMETHODCALLTYPE get_Value(BSTR* pRetVal) override {
        if (!pRetVal) return E_POINTER;
        *pRetVal = nullptr;
        return Part([&](TVarnelView&, TVarnelEdit& e) -> HRESULT {
            if (e.PasswordChar() != 0) return E_ACCESSDENIED;
            *pRetVal = ToBstr(e.Text());
            return *pRetVal ? S_OK : E_OUTOFMEMORY;
        });
    }
    HRESULT STDMETHODCALLTYPE get_IsReadOnly(BOOL* pRetVal) override {
        if (!pRetVal) return E_POINTER;
        *pRetVal = TRUE;
        return Part([&](TVarnelView&, TVarnelEdit& e) -> HRESULT {
            *pRetVal = e.ReadOnly() ? TRUE : FALSE;
            return S_OK;
        });
    }

    // ---- IExpandCollapseProvider (the combo box): the list opens and closes from the
    // message loop (opening it asks the application for its captions).
    HRESULT STDMETHODCALLTYPE Expand() override { return OpenOrClose(true); }
    HRESULT STDMETHODCALLTYPE Collapse() override { return OpenOrClose(false); }
    HRESULT STDMETHODCALLTYPE get_ExpandCollapseState(uia::TExpandCollapseState* pRetVal) override {
        if (!pRetVal) return E_POINTER;
        *pRetVal = uia::ExpandCollapseState_LeafNode;
        return Part([&](TVarnelView&, TVarnelEdit& e) -> HRESULT {
            if (IsCombo(e))
                *pRetVal = e.ListVisible() ? uia::ExpandCollapseState_Expanded : uia::ExpandCollapseState_Collapsed;
            return S_OK;
        });
    }

    // ---- IInvokeProvider (the ellipsis button): pressed from the message loop, since its
    // handler usually shows a dialog.
    HRESULT STDMETHODCALLTYPE Invoke() override {
        return Part([&](TVarnelView&, TVarnelEdit& e) -> HRESULT {
            if (e.EditStyle() != etsEllipsis || !e.Enabled()) return uia::kElementNotEnabled;
            return PostAction(e, eaDefault, 0);
        });
    }

    // ---- ISelectionItemProvider (a pick list's item): selecting it chooses it, as a
    // click on it does.
    HRESULT STDMETHODCALLTYPE Select() override {
        return Part([&](TVarnelView&, TVarnelEdit& e) -> HRESULT {
            if (e.ReadOnly()) return uia::kElementNotEnabled;
            return PostAction(e, eaItemDefault, FIndex);
        });
    }
    HRESULT STDMETHODCALLTYPE AddToSelection() override {
        return Part([&](TVarnelView&, TVarnelEdit& e) -> HRESULT {
            host::TCustomListBox* list = ListOf(e);
            return list && list->ItemIndex() == FIndex ? S_OK : uia::kInvalidOperation;  // one item at a time
        });
    }
    HRESULT STDMETHODCALLTYPE RemoveFromSelection() override {
        return Part([&](TVarnelView&, TVarnelEdit& e) -> HRESULT {
            host::TCustomListBox* list = ListOf(e);
            return list && list->ItemIndex() == FIndex ? uia::kInvalidOperation : S_OK;
        });
    }
    HRESULT STDMETHODCALLTYPE get_IsSelected(BOOL* pRetVal) override {
        if (!pRetVal) return E_POINTER;
        *pRetVal = FALSE;
        return Part([&](TVarnelView&, TVarnelEdit& e) -> HRESULT {
            host::TCustomListBox* list = ListOf(e);
            *pRetVal = list && list->ItemIndex() == FIndex ? TRUE : FALSE;
            return S_OK;
        });
    }
    HRESULT STDMETHODCALLTYPE get_SelectionContainer(IRawElementProviderSimple** pRetVal) override {
        if (!pRetVal) return E_POINTER;
        *pRetVal = nullptr;
        return Part([&](TVarnelView&, TVarnelEdit&) { return Hand(Owner()->EditorPart(TEditorPartKind::List), pRetVal); });
    }

    // ---- IToggleProvider (a check list's item)
    HRESULT STDMETHODCALLTYPE Toggle() override {
        return Part([&](TVarnelView&, TVarnelEdit& e) -> HRESULT {
            if (e.ReadOnly()) return uia::kElementNotEnabled;
            return PostAction(e, eaItemDefault, FIndex);
        });
    }
    HRESULT STDMETHODCALLTYPE get_ToggleState(uia::TToggleState* pRetVal) override {
        if (!pRetVal) return E_POINTER;
        *pRetVal = uia::ToggleState_Off;
        return Part([&](TVarnelView&, TVarnelEdit& e) -> HRESULT {
            *pRetVal = CheckStateOf(e, FIndex);
            return S_OK;
        });
    }

    // ---- ISelectionProvider (a pick list): the item chosen, one at most.
    HRESULT STDMETHODCALLTYPE GetSelection(SAFEARRAY** pRetVal) override {
        if (!pRetVal) return E_POINTER;
        *pRetVal = nullptr;
        return Part([&](TVarnelView&, TVarnelEdit& e) -> HRESULT {
            host::TCustomListBox* list = ListOf(e);
            TUiaEditorPart* item = list ? Owner()->EditorPart(TEditorPartKind::ListItem, list->ItemIndex()) : nullptr;
            return SelectionOf(item ? item->Simple() : nullptr, pRetVal);
        });
    }
    HRESULT STDMETHODCALLTYPE get_CanSelectMultiple(BOOL* pRetVal) override {
        if (!pRetVal) return E_POINTER;
        *pRetVal = FALSE;
        return Part([](TVarnelView&, TVarnelEdit&) { return S_OK; });
    }
    HRESULT STDMETHODCALLTYPE get_IsSelectionRequired(BOOL* pRetVal) override {
        if (!pRetVal) return E_POINTER;
        *pRetVal = FALSE;  // a value not in the list chooses no item
        return Part([](TVarnelView&, TVarnelEdit&) { return S_OK; });
    }

private:
    ~TUiaEditorPart() override = default;

    IUnknown* Interface(PATTERNID id) override {
        switch (FKind) {
        case TEditorPartKind::Editor:
            if (id == UIA_ValuePatternId) return static_cast<uia::IValueProvider*>(this);
            if (id == UIA_ExpandCollapsePatternId) return static_cast<uia::IExpandCollapseProvider*>(this);
            break;
        case TEditorPartKind::Button:
            if (id == UIA_InvokePatternId) return static_cast<uia::IInvokeProvider*>(this);
            break;
        case TEditorPartKind::ListItem:
            if (id == UIA_SelectionItemPatternId) return static_cast<uia::ISelectionItemProvider*>(this);
            if (id == UIA_TogglePatternId) return static_cast<uia::IToggleProvider*>(this);
            break;
        case TEditorPartKind::List:
            if (id == UIA_SelectionPatternId) return static_cast<uia::ISelectionProvider*>(this);
            break;
        }
        return nullptr;
    }
    // The list styles' combo box expands; a pick list chooses one item, a check list's
    // items toggle.
    bool Offers(PATTERNID id, TVarnelView& view) override {
        const TVarnelEdit& e = *view.InplaceEditor();
        switch (id) {
        case UIA_ExpandCollapsePatternId: return IsCombo(e);
        case UIA_TogglePatternId: return e.EditStyle() == etsCheckList;
        case UIA_SelectionItemPatternId:
        case UIA_SelectionPatternId: return e.EditStyle() == etsPickList;
        default: return true;
        }
    }
    // The editor still as it was when the part was made (an item still in its list).
    HRESULT Reach(TVarnelView& view) override {
        TVarnelEdit* e = view.InplaceEditor();
        if (!e || !Owner()->EditorIs(FStamp)) return kGone;
        if (IsListPart(FKind) && !Owner()->ListIs(FListStamp)) return kGone;
        if (FKind == TEditorPartKind::ListItem) {
            host::TCustomListBox* list = ListOf(*e);
            if (!list || FIndex >= list->Items()->Count()) return kGone;
        }
        return S_OK;
    }
    // The guard of every call, with the editor.
    template <typename F>
    HRESULT Part(F&& Body) noexcept {
        return Guarded([&](TVarnelView& view) { return Body(view, *view.InplaceEditor()); });
    }
    HRESULT OpenOrClose(bool open) {
        return Part([&](TVarnelView&, TVarnelEdit& e) -> HRESULT {
            if (!IsCombo(e)) return uia::kInvalidOperation;
            if (e.ListVisible() == open) return S_OK;
            return PostAction(e, eaDefault, 0);
        });
    }
    static HRESULT PostAction(TVarnelEdit& e, TEditorAction What, int Index) {
        return ::PostMessageW(e.Handle(), CM_EDITORACCESSIBLEACTION, What, Index) ? S_OK : E_FAIL;
    }

    TEditorPartKind FKind;
    int FIndex;
    unsigned FStamp;
    unsigned FListStamp;
    int FRuntimeId;
};

HRESULT TUiaEditorPart::GetPropertyValue(PROPERTYID id, VARIANT* pRetVal) {
    if (!pRetVal) return E_POINTER;
    VariantInit(pRetVal);
    return Part([&](TVarnelView&, TVarnelEdit& e) -> HRESULT {
        host::TCustomListBox* list = ListOf(e);
        const bool listShown = list && ::IsWindowVisible(list->Handle());
        switch (id) {
        case UIA_ControlTypePropertyId:
            switch (FKind) {
            case TEditorPartKind::Editor:
                SetInt(pRetVal, IsCombo(e) ? uia::kComboBoxControlTypeId : uia::kEditControlTypeId);
                break;
            case TEditorPartKind::Button: SetInt(pRetVal, uia::kButtonControlTypeId); break;
            case TEditorPartKind::List: SetInt(pRetVal, uia::kListControlTypeId); break;
            case TEditorPartKind::ListItem: SetInt(pRetVal, uia::kListItemControlTypeId); break;
            }
            break;
        case UIA_NamePropertyId:
            switch (FKind) {
            case TEditorPartKind::Editor:
            case TEditorPartKind::List: SetText(pRetVal, e.AccessibleName()); break;
            case TEditorPartKind::Button: SetText(pRetVal, L"Browse"); break;
            case TEditorPartKind::ListItem: SetText(pRetVal, list->Items()->Strings(FIndex)); break;
            }
            break;
        // The keys that do what the part does: the control's click key presses the button
        // (asked of the host, whose handler may end the editor), Alt+Down opens the list.
        case UIA_AcceleratorKeyPropertyId:
            if (FKind == TEditorPartKind::Button) {
                Word key = 0;
                host::TShiftState shift;
                const host::TComponentWatch watch(&e);
                e.GetClickKey(key, shift);
                if (Lost(watch)) return kGone;
                if (const String text = TEditorAccessibility::KeyText(key, shift); !text.empty()) SetText(pRetVal, text);
            } else if (FKind == TEditorPartKind::Editor && IsCombo(e)) {
                SetText(pRetVal, L"Alt+Down");
            }
            break;
        case UIA_IsKeyboardFocusablePropertyId: SetBool(pRetVal, FKind == TEditorPartKind::Editor); break;
        case UIA_HasKeyboardFocusPropertyId:
            SetBool(pRetVal, FKind == TEditorPartKind::Editor && ::GetFocus() == e.Handle());
            break;
        case UIA_IsEnabledPropertyId: SetBool(pRetVal, ::IsWindowEnabled(e.Handle()) != FALSE); break;
        case UIA_IsOffscreenPropertyId:
            SetBool(pRetVal, (FKind == TEditorPartKind::List || FKind == TEditorPartKind::ListItem) && !listShown);
            break;
        case UIA_IsPasswordPropertyId: SetBool(pRetVal, FKind == TEditorPartKind::Editor && e.PasswordChar() != 0); break;
        case UIA_ValueValuePropertyId:
            if (FKind == TEditorPartKind::Editor && e.PasswordChar() == 0) SetText(pRetVal, e.Text());
            break;
        case UIA_ValueIsReadOnlyPropertyId:
            if (FKind == TEditorPartKind::Editor) SetBool(pRetVal, e.ReadOnly());
            break;
        case UIA_ExpandCollapseExpandCollapseStatePropertyId:
            if (FKind == TEditorPartKind::Editor && IsCombo(e))
                SetInt(pRetVal, e.ListVisible() ? uia::ExpandCollapseState_Expanded : uia::ExpandCollapseState_Collapsed);
            break;
        case UIA_ToggleToggleStatePropertyId:
            if (FKind == TEditorPartKind::ListItem && e.EditStyle() == etsCheckList) SetInt(pRetVal, CheckStateOf(e, FIndex));
            break;
        case UIA_SelectionCanSelectMultiplePropertyId:
        case UIA_SelectionIsSelectionRequiredPropertyId:
            if (FKind == TEditorPartKind::List && e.EditStyle() == etsPickList) SetBool(pRetVal, false);
            break;
        case UIA_SelectionItemIsSelectedPropertyId:
            if (FKind == TEditorPartKind::ListItem && e.EditStyle() == etsPickList) SetBool(pRetVal, list->ItemIndex() == FIndex);
            break;
        default: break;
        }
        return S_OK;
    });
}

// The edit hangs from its row, before the row's shown children; the button and the list
// from the edit; the items from the list.
HRESULT TUiaEditorPart::Navigate(NavigateDirection direction, IRawElementProviderFragment** pRetVal) {
    if (!pRetVal) return E_POINTER;
    *pRetVal = nullptr;
    return Part([&](TVarnelView& view, TVarnelEdit& e) -> HRESULT {
        TViewAutomation* owner = Owner();
        const int count = ListOf(e) ? ListOf(e)->Items()->Count() : 0;
        switch (FKind) {
        case TEditorPartKind::Editor:
            switch (direction) {
            case NavigateDirection_Parent: *pRetVal = owner->RowElement(view.EditNode()); return S_OK;
            case NavigateDirection_NextSibling:
                *pRetVal = owner->RowElement(TViewAutomation::FirstShownChild(view.EditNode()));
                return S_OK;
            case NavigateDirection_FirstChild:
            case NavigateDirection_LastChild:
                if (e.EditStyle() == etsEllipsis) return Hand(owner->EditorPart(TEditorPartKind::Button), pRetVal);
                if (IsCombo(e)) return Hand(owner->EditorPart(TEditorPartKind::List), pRetVal);
                return S_OK;
            default: return S_OK;
            }
        case TEditorPartKind::Button:
        case TEditorPartKind::List:
            if (direction == NavigateDirection_Parent) return Hand(owner->EditorPart(TEditorPartKind::Editor), pRetVal);
            if (FKind == TEditorPartKind::List && count > 0) {
                if (direction == NavigateDirection_FirstChild)
                    return Hand(owner->EditorPart(TEditorPartKind::ListItem, 0), pRetVal);
                if (direction == NavigateDirection_LastChild)
                    return Hand(owner->EditorPart(TEditorPartKind::ListItem, count - 1), pRetVal);
            }
            return S_OK;
        case TEditorPartKind::ListItem:
            switch (direction) {
            case NavigateDirection_Parent: return Hand(owner->EditorPart(TEditorPartKind::List), pRetVal);
            case NavigateDirection_NextSibling:
                return FIndex + 1 < count ? Hand(owner->EditorPart(TEditorPartKind::ListItem, FIndex + 1), pRetVal) : S_OK;
            case NavigateDirection_PreviousSibling:
                return FIndex > 0 ? Hand(owner->EditorPart(TEditorPartKind::ListItem, FIndex - 1), pRetVal) : S_OK;
            default: return S_OK;
            }
        }
        return S_OK;
    });
}

// ---- the holder's side ------------------------------------------------------------------------

TTreeNode* TViewAutomation::EditorRow() const {
    TVarnelEdit* e = FView->InplaceEditor();
    TTreeNode* node = FView->EditNode();
    if (!e || !node || node->Deleting() || !e->HandleAllocated() || !::IsWindowVisible(e->Handle())) return nullptr;
    return rows::Hidden(node) ? nullptr : node;
}

unsigned TViewAutomation::CheckEditor() {
    TEditorState now;
    if (TTreeNode* node = EditorRow()) {
        TVarnelEdit* e = FView->InplaceEditor();
        now.Window = e->Handle();
        now.Node = node;
        now.List = e->DropList();
        now.ListWindow = ListOf(*e) ? ListOf(*e)->Handle() : nullptr;
        now.Style = static_cast<int>(e->EditStyle());
    }
    if (!(now == FEditorState)) {
        // Its list dropped with a window of its own for the first time, say: the parts a
        // client holds of the editor itself stay.
        const bool sameEditor = now.Node && now.SameEditor(FEditorState);
        CutEditorParts(sameEditor);
        FEditorState = now;
        if (!sameEditor) ++FEditorStamp;
        ++FListStamp;
    }
    return FEditorState.Node ? FEditorStamp : 0;
}

void TViewAutomation::CutEditorParts(bool ListOnly) {
    std::vector<TUiaEditorPart*> cut;
    auto kept = FEditorParts.begin();
    for (TUiaEditorPart* part : FEditorParts) {
        if (ListOnly && !IsListPart(part->Kind())) *kept++ = part;
        else cut.push_back(part);
    }
    FEditorParts.erase(kept, FEditorParts.end());
    for (TUiaEditorPart* part : cut) CutProvider(part);
}

TUiaEditorPart* TViewAutomation::EditorPart(TEditorPartKind Kind, int Index) {
    const unsigned stamp = CheckEditor();
    if (!stamp) return nullptr;
    TVarnelEdit* e = FView->InplaceEditor();
    switch (Kind) {
    case TEditorPartKind::Editor: break;
    case TEditorPartKind::Button:
        if (e->EditStyle() != etsEllipsis) return nullptr;
        break;
    case TEditorPartKind::List:
        if (!IsCombo(*e) || !ListOf(*e)) return nullptr;
        break;
    case TEditorPartKind::ListItem:
        if (!IsCombo(*e) || !ListOf(*e) || Index < 0 || Index >= ListOf(*e)->Items()->Count()) return nullptr;
        break;
    }
    for (TUiaEditorPart* part : FEditorParts)
        if (part->Kind() == Kind && part->Index() == Index) return part;
    auto* part = new (std::nothrow) TUiaEditorPart(this, Kind, Index, stamp, FListStamp);
    if (part) FEditorParts.push_back(part);
    return part;
}

// A part as a client may hold it: made for the editor as it was when a client last
// reached it (nullptr: none made).
TUiaEditorPart* TViewAutomation::EditorPartMade(TEditorPartKind Kind, int Index) const {
    for (TUiaEditorPart* part : FEditorParts)
        if (part->Kind() == Kind && part->Index() == Index) return part;
    return nullptr;
}

// The element a client could have reached goes from the row it was open on (the row's
// own deletion tells of it otherwise), and the editor open now is added to its row, where
// a client has the row.
void TViewAutomation::EditorChanged() {
    if (!FRoot) return;
    const TEditorState before = FEditorState;
    TUiaEditorPart* was = EditorPartMade(TEditorPartKind::Editor);
    const int wasId = was ? was->RuntimeId() : 0;
    CheckEditor();  // cuts the parts off when the editor is not as it was
    if ((FEditorState.Node && FEditorState.SameEditor(before)) || FEditorState == before || Quiet()) return;
    if (wasId && before.Node && !before.Node->Deleting())
        if (IRawElementProviderSimple* row = KnownRow(before.Node); row && Spend())
            RaiseStructure(row, uia::StructureChangeType_ChildRemoved, wasId);
    if (FEditorState.Node && KnownRow(FEditorState.Node))
        if (TUiaEditorPart* part = EditorPart(TEditorPartKind::Editor); part && Spend())
            RaiseStructure(part->Simple(), uia::StructureChangeType_ChildAdded, part->RuntimeId());
}

// Told only where a client has the edit (no element is made for it): a reader reads what
// the user types in the field it is on.
void TViewAutomation::EditorValueChanged() {
    if (FEditorParts.empty() || Quiet()) return;
    const unsigned stamp = FEditorStamp;
    CheckEditor();  // a new window or row: its element is told of as it comes
    TUiaEditorPart* part = FEditorStamp == stamp ? EditorPartMade(TEditorPartKind::Editor) : nullptr;
    if (!part || !Spend()) return;
    TVarnelEdit* e = FView->InplaceEditor();
    const String text = e->Text();
    RaiseText(part->Simple(), UIA_ValueValuePropertyId, e->PasswordChar() == 0 ? &text : nullptr);
}

// Told where a client has the combo box: its open state, and the item the user moves to
// in the open list (made for the event, as the focused row is); a check changed, where a
// client has the item.
void TViewAutomation::EditorListChanged(int Change, int Index) {
    if (FEditorParts.empty() || Quiet()) return;
    const unsigned stamp = FEditorStamp;
    CheckEditor();  // a new window or row: its element is told of as it comes
    TUiaEditorPart* combo = FEditorStamp == stamp ? EditorPartMade(TEditorPartKind::Editor) : nullptr;
    TVarnelEdit* e = FView->InplaceEditor();
    if (!combo || !IsCombo(*e)) return;
    switch (Change) {
    case elShown:
        if (Spend())
            RaiseInt(combo->Simple(), UIA_ExpandCollapseExpandCollapseStatePropertyId,
                     e->ListVisible() ? uia::ExpandCollapseState_Expanded : uia::ExpandCollapseState_Collapsed);
        break;
    case elCurrent:
        if (!e->ListVisible()) break;
        if (TUiaEditorPart* item = EditorPart(TEditorPartKind::ListItem, Index); item && Spend())
            uia::Api().RaiseAutomationEvent(item->Simple(), uia::kElementSelectedEventId);
        break;
    case elChecked:
        if (TUiaEditorPart* item = EditorPartMade(TEditorPartKind::ListItem, Index); item && Spend())
            RaiseInt(item->Simple(), UIA_ToggleToggleStatePropertyId, CheckStateOf(*e, Index));
        break;
    default: break;
    }
}

IRawElementProviderFragment* TViewAutomation::EditorElementOn(const TTreeNode* Node) {
    if (!Node || EditorRow() != Node) return nullptr;
    TUiaEditorPart* part = EditorPart(TEditorPartKind::Editor);
    if (!part) return nullptr;
    part->AddRef();
    return part;
}

}  // namespace varnel
