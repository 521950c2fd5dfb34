// The DPI a windowed control lays itself out for, and how a change of it reaches the
// control and its children: WM_DPICHANGED_AFTERPARENT, which the platform sends to every
// child window once its top-level window handled WM_DPICHANGED, and ChangeDpi, through
// which the form hands its new DPI down itself (so the children are laid out before the
// form takes its new size, and also where the platform sends no such message).
#include "host/Controls.h"

namespace host {

int TWinControl::CurrentDpi() const {
    if (FCurrentDpi) return FCurrentDpi;
    if (FHandle) return WindowDpi(FHandle);
    if (const TWinControl* parent = Parent()) return parent->CurrentDpi();
    return SystemDpi();
}

int TWinControl::ScaleValue(int Value) const { return ScaleToDpi(Value, CurrentDpi()); }

void TWinControl::ChangeDpi(int NewDpi) {
    if (NewDpi <= 0) return;
    const int old = CurrentDpi();
    FCurrentDpi = NewDpi;
    TComponentWatch watch(this);
    if (old != NewDpi) DpiChanged(old, NewDpi);
    if (watch.Gone()) return;
    // A child's handler may add or remove children: the list is copied, and a child
    // that went meanwhile is passed over.
    std::vector<TControl*> children = FControls;
    for (TControl* child : children) {
        if (watch.Gone()) return;
        if (!ContainsControl(child)) continue;
        if (auto* windowed = dynamic_cast<TWinControl*>(child)) windowed->ChangeDpi(NewDpi);
    }
}

void TWinControl::DpiChanged(int, int) {}

void TWinControl::WMDpiChangedAfterParent(TMessage& Message) {
    // The children of this window hear their own message after this one: only this
    // control changes here.
    const int dpi = WindowDpi(FHandle);
    const int old = CurrentDpi();
    FCurrentDpi = dpi;
    if (old != dpi) DpiChanged(old, dpi);
    Message.Result = 0;
}

}  // namespace host
