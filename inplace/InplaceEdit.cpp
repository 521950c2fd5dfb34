// TCustomInplaceEdit: construction, the window it asks for, its message map, and the data
// operations through which it asks its host about the cell and loads the cell's value.
// Placement lives in InplacePlacement.cpp, keys and characters in InplaceKeys.cpp.
#include "inplace/InplaceEdit.h"

#include "host/Forms.h"

namespace varnel {

TCustomInplaceEdit::TCustomInplaceEdit(host::TComponent* AOwner) : TCustomEdit(AOwner) {
    SetParentCtl3D(false);
    SetCtl3D(false);
    SetTabStop(false);
    SetBorderStyle(host::bsNone);
#if HOST_FLAVOUR >= 40
    SetDoubleBuffered(false);
#endif
}

TCustomInplaceEdit::~TCustomInplaceEdit() = default;

String TCustomInplaceEdit::ClassName() const { return L"TCustomInplaceEdit"; }

void TCustomInplaceEdit::SetParentControl(TWinControl* value) {
    if (FParentControl == value) return;
    if (FParentControl) FParentControl->RemoveFreeNotification(this);
    FParentControl = value;
    if (value) value->FreeNotification(this);
}

void TCustomInplaceEdit::Notification(host::TComponent* AComponent, host::TOperation Operation) {
    TCustomEdit::Notification(AComponent, Operation);
    if (Operation == host::opRemove && AComponent == FParentControl) FParentControl = nullptr;
}

void TCustomInplaceEdit::CreateParams(host::TCreateParams& Params) {
    TCustomEdit::CreateParams(Params);
    // A multi-line edit keeps its text inside the formatting rectangle (BoundsChanged)
    // but ignores the password character; a masked value needs a single-line window.
    Params.Style |= PasswordChar() != 0 ? ES_PASSWORD : ES_MULTILINE;
}

// ---- message map ------------------------------------------------------------------------

void TCustomInplaceEdit::WndProc(TMessage& Message) {
    switch (Message.Msg) {
    case WM_SETFOCUS:
        // The host stays its form's active control while the editor holds the Windows
        // focus, so the form sees no focus change. An editor without a host is focused
        // as any other control.
        if (!FParentControl) break;
        if (host::TCustomForm* form = host::GetParentForm(this); form && !form->SetFocusedControl(FParentControl))
            return;
        Dispatch(Message);
        return;
    case WM_LBUTTONDOWN: {
        // The host stamped its own last press: one in the editor soon after it completes
        // a double click that began on the host. The difference is unsigned, so a wrapped
        // tick count still compares right.
        const DWORD elapsed = static_cast<DWORD>(::GetMessageTime()) - static_cast<DWORD>(FClickTime);
        if (elapsed < ::GetDoubleClickTime()) Message.Msg = WM_LBUTTONDBLCLK;
        FClickTime = 0;
        break;
    }
    default: break;
    }
    TCustomEdit::WndProc(Message);
}

void TCustomInplaceEdit::Dispatch(TMessage& Message) {
    switch (Message.Msg) {
    case WM_CHAR: WMChar(Message); break;
    case WM_PASTE: WMPaste(Message); break;
    case WM_CUT: WMCut(Message); break;
    case WM_CLEAR: WMClear(Message); break;
    case host::CM_SHOWINGCHANGED: CMShowingChanged(Message); break;
    case host::CM_RECREATEWND: CMRecreateWnd(Message); break;
    // WM_GETDLGCODE: the edit's own answer; the editor asks for no keys of its own.
    default: TCustomEdit::Dispatch(Message); break;
    }
}

void TCustomInplaceEdit::DefaultHandler(TMessage& Message) {
    // Which character reached the edit window decides the fate of a surrogate pair's
    // second half (WMChar).
    if (Message.Msg == WM_CHAR) FDeliveredChar = static_cast<Char>(Message.CharCode());
    TCustomEdit::DefaultHandler(Message);
}

// ---- data -------------------------------------------------------------------------------

void TCustomInplaceEdit::GetEditData(String& AData, bool& Pwd) {
    if (OnGetEditData) OnGetEditData(this, AData, Pwd);
}

void TCustomInplaceEdit::ValidateData(const String& AData, bool& aCancel) {
    if (OnValidateData) OnValidateData(this, AData, aCancel);
}

void TCustomInplaceEdit::GetEditstyle(TEditStyle& aEditstyle) {
    if (OnGetEditstyle) OnGetEditstyle(this, aEditstyle);
}

void TCustomInplaceEdit::GetPickList(TStrings*& aPickList) {
    if (OnGetPickList) OnGetPickList(this, aPickList);
}

void TCustomInplaceEdit::GetReadOnly(bool& aReadOnly) {
    if (OnGetReadOnly) OnGetReadOnly(this, aReadOnly);
}

void TCustomInplaceEdit::GetClickKey(Word& aKey, TShiftState& aShift) {
    if (OnGetClickKey) OnGetClickKey(this, aKey, aShift);
}

void TCustomInplaceEdit::EditButtonClick() {
    if (OnEditButtonClick) OnEditButtonClick(this);
}

void TCustomInplaceEdit::HideEditor() {
    if (OnHideEditor) OnHideEditor(this);
}

void TCustomInplaceEdit::UpdateData() {
    if (OnUpdateData) OnUpdateData(this);
}

void TCustomInplaceEdit::UpdateEdit() {
    if (OnUpdateEdit) OnUpdateEdit(this);
}

void TCustomInplaceEdit::KeyUpParent(Word& Key, TShiftState Shift) {
    if (OnKeyUpParent) OnKeyUpParent(this, Key, Shift);
}

void TCustomInplaceEdit::KeydownParent(Word& Key, TShiftState Shift) {
    if (OnKeyDownParent) OnKeyDownParent(this, Key, Shift);
}

void TCustomInplaceEdit::KeyPressParent(Char& Key) {
    if (OnKeyPressParent) OnKeyPressParent(this, Key);
}

void TCustomInplaceEdit::DblClickParent() {
    if (OnDblClickParent) OnDblClickParent(this);
}

void TCustomInplaceEdit::UpdateContents() {
    String data;
    bool pwd = false;
    host::TComponentWatch watch(this);
    GetEditData(data, pwd);
    if (watch.Gone()) return;  // the host's handler destroyed the editor
    // On a window made for the other kind of value this makes a new window (CMRecreateWnd).
    SetPasswordChar(pwd ? L'*' : 0);
    SetText(data);
    Invalidate();
}

}  // namespace varnel
