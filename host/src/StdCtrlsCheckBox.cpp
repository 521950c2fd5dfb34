// TCheckBox: the BUTTON window class of the platform in its three-state kind, showing the
// state the object keeps; a click on it is the object's Toggle.
#include "host/StdCtrls.h"

namespace host {

namespace {

WPARAM CheckOf(TCheckBoxState state) {
    switch (state) {
    case cbChecked: return BST_CHECKED;
    case cbGrayed: return BST_INDETERMINATE;
    default: return BST_UNCHECKED;
    }
}

}  // namespace

TCheckBox::TCheckBox(TComponent* AOwner) : TWinControl(AOwner) {
    // The native button captures the mouse itself and reports its click (BN_CLICKED).
    SetControlStyle(TControlStyle{csSetCaption, csDoubleClicks});
    SetBounds(Left(), Top(), 97, 17);
    SetTabStop(true);
}

String TCheckBox::ClassName() const { return L"TCheckBox"; }

void TCheckBox::SetState(TCheckBoxState value) {
    if (FState == value) return;
    FState = value;
    if (HandleAllocated()) ::SendMessageW(WindowHandle(), BM_SETCHECK, CheckOf(value), 0);
    // A form being read sets the state it was saved with: no click of anybody's.
    if (!ComponentState().Contains(csLoading) && !ComponentState().Contains(csReading)) Click();
}

void TCheckBox::SetAllowGrayed(bool value) {
    FAllowGrayed = value;
}

void TCheckBox::Toggle() {
    switch (FState) {
    case cbUnchecked: SetState(cbChecked); break;
    case cbChecked: SetState(FAllowGrayed ? cbGrayed : cbUnchecked); break;
    default: SetState(cbUnchecked); break;
    }
}

void TCheckBox::CreateParams(TCreateParams& Params) {
    TWinControl::CreateParams(Params);
    CreateSubClass(Params, L"BUTTON");
    // Not an automatic kind: the window would change its state behind the object's back.
    // The three-state kind shows cbGrayed also when a click cannot lead there.
    Params.Style |= BS_3STATE;
}

void TCheckBox::CreateWnd() {
    TWinControl::CreateWnd();
    ::SendMessageW(WindowHandle(), BM_SETCHECK, CheckOf(FState), 0);
}

void TCheckBox::CNCommand(TMessage& Message) {
    if (Message.NotifyCode() == BN_CLICKED) Toggle();
}

void TCheckBox::Dispatch(TMessage& Message) {
    switch (Message.Msg) {
    case CN_COMMAND: CNCommand(Message); break;
    default: TWinControl::Dispatch(Message);
    }
}

}  // namespace host
