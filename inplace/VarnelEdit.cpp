// TVarnelEdit: construction, the style chosen for each cell and the list it makes for
// it (and when that list is freed), the message map, losing the focus (with the
// input-method steps of a Far-East system) and the cancel mode that a control of the form
// asks for. The button lives in VarnelButton.cpp, dropping down and the keys in
// VarnelDropDown.cpp.
#include "inplace/VarnelEdit.h"

#include "inplace/EditorAccessibility.h"

#include "inplace/PopupLists.h"

#include "host/Forms.h"

#include <imm.h>

#include <utility>

namespace varnel {

TVarnelEdit::TVarnelEdit(host::TComponent* AOwner) : TCustomInplaceEdit(AOwner) {
    FButtonWidth = ::GetSystemMetrics(SM_CXVSCROLL);
    FEditStyle = etsSimple;
}

TVarnelEdit::~TVarnelEdit() {
    FAccessibility.reset();  // cuts off what clients hold, while the editor is whole
    // Before the base lets its children go, which would leave these pointers dangling.
    std::vector<host::TCustomListBox*> lists = std::exchange(FRetiredLists, {});
    if (FDropList) lists.push_back(std::exchange(FDropList, nullptr));
    FActiveList = nullptr;
    for (host::TCustomListBox* list : lists) {
        auto life = FListLives.find(list);
        if (life == FListLives.end() || life->second->Depth == 0) {
            delete list;
            continue;
        }
        // The editor goes inside one of this list's messages (a host's handler reached
        // from a click in it closed the page): the list is cut off and hidden, and frees
        // itself when its messages are done.
        life->second->Orphaned = true;
        if (list->HandleAllocated())
            ::SetWindowPos(list->WindowHandle(), nullptr, 0, 0, 0, 0,
                           SWP_NOZORDER | SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE | SWP_HIDEWINDOW);
        list->OnMouseUp = nullptr;
        RemoveComponent(list);
        RemoveControl(list);
    }
}

String TVarnelEdit::ClassName() const { return L"TVarnelEdit"; }

// ---- style ------------------------------------------------------------------------------

void TVarnelEdit::UpdateContents() {
    TEditStyle style = etsSimple;
    // Each answer of the host may end the editor (a handler closing the page).
    host::TComponentWatch watch(this);
    GetEditstyle(style);
    if (watch.Gone()) return;
    SetEditStyle(style);
    if (watch.Gone()) return;
    TCustomInplaceEdit::UpdateContents();
}

void TVarnelEdit::SetEditStyle(TEditStyle Value) {
    if (Value == etsAuto) Value = etsSimple;
    ReleaseDropList();
    FEditStyle = Value;
    CreateDropList(Value);
    bool readOnly = false;
    host::TComponentWatch watch(this);
    GetReadOnly(readOnly);
    if (watch.Gone()) return;
    SetReadOnly(readOnly);
    // The text area follows the button at once, not only at the next move.
    BoundsChanged();
    Repaint();
}

// ---- the list's life ------------------------------------------------------------------------

namespace {

// Counts the messages of the editor's lists under way, for as long as one runs; an
// editor that went meanwhile (Orphaned) is not touched again.
class ListMessage {
public:
    // Depth: the editor's count, nullptr when the editor went already.
    ListMessage(int* Depth, const bool& Orphaned) noexcept : FDepth(Depth), FOrphaned(Orphaned) {
        if (FDepth) ++*FDepth;
    }
    ListMessage(const ListMessage&) = delete;
    ListMessage& operator=(const ListMessage&) = delete;
    ~ListMessage() {
        if (FDepth && !FOrphaned) --*FDepth;
    }

private:
    int* FDepth;
    const bool& FOrphaned;
};

}  // namespace

void TVarnelEdit::CreateDropList(TEditStyle Style) {
    host::TCustomListBox* list = nullptr;
    if (Style == etsPickList || Style == etsPickListEllipsis) {
        list = new TPopupListbox(this);
    } else if (Style == etsCheckList) {
        auto* check = new TPopupCheckListbox(this);
        check->SetFlat(false);
        list = check;
    } else {
        return;
    }
    FDropList = list;
    list->SetVisible(false);
    list->SetParent(this);
    list->OnMouseUp = [this](TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y) {
        ListMouseUp(Sender, Button, Shift, X, Y);
    };
    list->SetIntegralHeight(true);
    list->SetItemHeight(ScaleValue(11));  // 11 pixels at 96 DPI
    if (auto* check = dynamic_cast<TPopupCheckListbox*>(list)) check->SetAllowGrayed(false);
    // Every message of the list is counted, so that the list is never freed inside one.
    // The closure goes with the list, so what it needs after the list's own handling is
    // copied first: the list's life, which tells whether the editor went meanwhile.
    auto life = std::make_shared<ListLife>();
    FListLives[list] = life;
    list->WindowProc = [this, list, life](TMessage& Message) {
        TVarnelEdit* const editor = this;
        host::TCustomListBox* const self = list;
        const std::shared_ptr<ListLife> keep = life;
        ++keep->Depth;
        if (keep->Orphaned) {
            self->WndProc(Message);
        } else {
            ListMessage running(&editor->FListDepth, keep->Orphaned);
            if (Message.Msg == WM_DESTROY && editor->FAccessibility) editor->FAccessibility->ListGone(self);
            if (Message.Msg != WM_GETOBJECT || !editor->AnswerListObject(self, Message)) self->WndProc(Message);
        }
        --keep->Depth;
        if (keep->Orphaned) {
            if (keep->Depth == 0) delete self;
            return;
        }
        if (editor->FListDepth == 0 && !editor->FRetiredLists.empty() && editor->HandleAllocated())
            ::PostMessageW(editor->WindowHandle(), host::CM_RELEASE, 0, 0);
    };
    FActiveList = list;
}

// The list goes with its style. Inside one of its own messages it is only hidden and cut
// off from the editor (no longer its owner, no mouse handler): whatever that message does
// next reaches nobody, and the list is freed once its messages are done.
void TVarnelEdit::ReleaseDropList() {
    host::TCustomListBox* list = std::exchange(FDropList, nullptr);
    FActiveList = nullptr;
    FListVisible = false;
    if (!list) return;
    if (FListDepth == 0) {
        DeleteList(list);
        return;
    }
    if (list->HandleAllocated())
        ::SetWindowPos(list->WindowHandle(), nullptr, 0, 0, 0, 0,
                       SWP_NOZORDER | SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE | SWP_HIDEWINDOW);
    list->OnMouseUp = nullptr;
    RemoveComponent(list);
    if (FAccessibility) FAccessibility->ListGone(list);
    FRetiredLists.push_back(list);
}

void TVarnelEdit::FreeRetiredLists() {
    if (FListDepth != 0) return;
    std::vector<host::TCustomListBox*> lists = std::move(FRetiredLists);
    FRetiredLists.clear();
    for (host::TCustomListBox* list : lists) DeleteList(list);
}

void TVarnelEdit::DeleteList(host::TCustomListBox* List) {
    if (FAccessibility) FAccessibility->ListGone(List);
    FListLives.erase(List);
    delete List;
}

void TVarnelEdit::CMRelease(TMessage&) { FreeRetiredLists(); }

// ---- message map ----------------------------------------------------------------------------

void TVarnelEdit::Dispatch(TMessage& Message) {
    switch (Message.Msg) {
    case host::CM_CANCELMODE: CMCancelMode(Message); break;
    case WM_CANCELMODE: WMCancelMode(Message); break;
    case WM_KILLFOCUS: WMKillFocus(Message); break;
    case WM_LBUTTONDBLCLK: WMLButtonDblClk(Message); break;
    case WM_PAINT: WMPaint(Message); break;
    case WM_SETCURSOR: WMSetCursor(Message); break;
    case host::CM_RELEASE: CMRelease(Message); break;
    case WM_GETOBJECT: WMGetObject(Message); break;
    case WM_DESTROY: WMDestroy(Message); break;
    case CM_EDITORACCESSIBLEACTION: CMEditorAccessibleAction(Message); break;
    default: TCustomInplaceEdit::Dispatch(Message); break;
    }
}

// ---- focus ------------------------------------------------------------------------------------

void TVarnelEdit::WMKillFocus(TMessage& Message) {
    HWND next = Message.FocusedWnd();
    HWND hostWindow = ParentControl() ? ParentControl()->WindowHandle() : nullptr;
#if HOST_FLAVOUR >= 40
    if (host::SysLocale.FarEast) {
        SetImeName(host::Screen->DefaultIme());
        SetImeMode(host::imDontCare);
        TCustomInplaceEdit::Dispatch(Message);
        if (next != hostWindow || !hostWindow) ::ActivateKeyboardLayout(host::Screen->DefaultKbLayout(), KLF_ACTIVATE);
    } else
#endif
        TCustomInplaceEdit::Dispatch(Message);
    CloseUp(false);
    if (hostWindow && next == hostWindow) {
        if (Options().Contains(eosAlwaysShowEditor)) {
            host::TComponentWatch watch(this);
            UpdateEdit();
            if (!watch.Gone()) UpdateData();
        }
    } else {
        HideEditor();
    }
}

void TVarnelEdit::PlaceComposition(const RECT& Area) {
    HWND w = WindowHandle();
    HIMC context = ::ImmGetContext(w);
    if (!context) return;
    COMPOSITIONFORM form{};
    form.dwStyle = CFS_POINT;
    form.ptCurrentPos = POINT{Area.left, Area.top};
    ::ImmSetCompositionWindow(context, &form);
    LOGFONTW font{};
    if (::GetObjectW(Font()->Handle(), sizeof font, &font)) ::ImmSetCompositionFontW(context, &font);
    ::ImmReleaseContext(w, context);
}

void TVarnelEdit::DestroyHandle() {
    if (FListVisible) {
        host::TComponentWatch watch(this);
        CloseUp(false);
        if (watch.Gone()) return;
    }
    TCustomInplaceEdit::DestroyHandle();
}

// ---- cancel mode ----------------------------------------------------------------------------------

void TVarnelEdit::CMCancelMode(TMessage& Message) {
    CancelMode(reinterpret_cast<TObject*>(Message.LParam));
}

// A plain editor commits its text whoever asks; an ellipsis editor lets go of a press it
// tracks. A list is closed by the focus moving away or by the keys and clicks that choose.
void TVarnelEdit::CancelMode(TObject* Sender) {
    if (FEditStyle == etsSimple) {
        CloseUp(true);
        return;
    }
    if (Sender != this && Sender != FActiveList && !FActiveList) CloseUp(false);
}

void TVarnelEdit::WMCancelMode(TMessage& Message) {
    StopTracking();
    TCustomInplaceEdit::Dispatch(Message);
}

// ---- accessibility ------------------------------------------------------------------------------

void TVarnelEdit::WMGetObject(TMessage& Message) {
    if (static_cast<LONG>(static_cast<DWORD>(Message.LParam)) == OBJID_CLIENT) {
        if (!FAccessibility) FAccessibility = std::make_unique<TEditorAccessibility>(this);
        if (const LRESULT answer = FAccessibility->AnswerEditor(Message.WParam)) {
            Message.Result = answer;
            return;
        }
    }
    // Other objects, and the client area where the object cannot be handed out (no COM on
    // this thread): the platform's answer.
    TCustomInplaceEdit::Dispatch(Message);
}

bool TVarnelEdit::AnswerListObject(host::TCustomListBox* List, TMessage& Message) {
    if (static_cast<LONG>(static_cast<DWORD>(Message.LParam)) != OBJID_CLIENT) return false;
    if (!FAccessibility) FAccessibility = std::make_unique<TEditorAccessibility>(this);
    Message.Result = FAccessibility->AnswerList(List, Message.WParam);
    return Message.Result != 0;
}

void TVarnelEdit::WMDestroy(TMessage& Message) {
    if (FAccessibility) FAccessibility->EditorWindowGone();
    TCustomInplaceEdit::Dispatch(Message);
}

void TVarnelEdit::CMEditorAccessibleAction(TMessage& Message) {
    TEditorAccessibility::Action(this, Message.WParam, Message.LParam);
}

void TVarnelEdit::SetAccessibleName(const String& Name) {
    if (Name == FAccessibleName) return;
    FAccessibleName = Name;
    if (FAccessibility && HandleAllocated())
        TEditorAccessibility::Raise(EVENT_OBJECT_NAMECHANGE, WindowHandle(), CHILDID_SELF);
}

void TVarnelEdit::SetEditText(const String& Value) {
    SetText(Value);
    if (FEditStyle != etsCheckList) return;
    RaiseListItem(EVENT_OBJECT_STATECHANGE);
    TellListChange(elChecked);
}

void TVarnelEdit::ListChecksChanged() {
    auto* check = dynamic_cast<TPopupCheckListbox*>(FDropList);
    if (check && !ReadOnly()) SetEditText(check->GetStrValue());
}

void TVarnelEdit::TellListChange(TEditorListChange What, int Index) {
    if (!HandleAllocated()) return;
    if (Index < 0) Index = FDropList ? FDropList->ItemIndex() : -1;
    if (const HWND parent = ::GetParent(WindowHandle())) ::SendMessageW(parent, CM_EDITORLISTCHANGE, What, Index);
}

void TVarnelEdit::RaiseListItem(DWORD Event) {
    if (!FAccessibility || !FDropList || !FDropList->HandleAllocated()) return;
    const int index = FDropList->ItemIndex();
    if (index >= 0) TEditorAccessibility::Raise(Event, FDropList->WindowHandle(), index + 1);
}

}  // namespace varnel
