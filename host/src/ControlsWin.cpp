// TWinControl (a control with a window of its own), TControlCanvas and TCustomControl.

#include "ControlsInternal.h"
#include "host/Forms.h"
#include "host/SyncObjs.h"

#include <algorithm>
#include <iterator>

namespace host {

using namespace detail;

namespace {

// Asking for Handle() makes the window on demand, and CreateWnd throws for a child-style window
// that has nothing to be put on. GetClientRect and GetClientOrigin test this first and fall back
// on TControl's answer, so that measuring a control with no parent does not raise an error.
bool CanHaveWindow(const TWinControl* c) {
    return c->HandleAllocated() || c->Parent() || c->ParentWindow() || dynamic_cast<const TCustomForm*>(c);
}

}  // namespace

// ---- TWinControl: life and children ----------------------------------------------------------

TWinControl::TWinControl(TComponent* AOwner) : TControl(AOwner), FBrush(std::make_unique<TBrush>()) {
    FBrush->SetColor(Color());
}

// Order matters: the focus is given up while FParent still leads to the form, and the canvases
// return their contexts before the window goes. An exception must not leave a destructor, so a
// failure to destroy the window is handed to the application's handler and the children are still
// deleted.
TWinControl::~TWinControl() {
    Destroying();
    if (FParent) RemoveFocus(true);
    if (FHandle) {
        try {
            FreeDeviceContexts();
            DestroyWindowHandle();
        } catch (...) {
            if (Application) Application->HandleException(this);
        }
    }
    // Children go with their parent, last inserted first; each leaves its owner's list.
    while (!FControls.empty()) {
        TControl* child = FControls.back();
        // Unlinking first clears the child's FParent, so its own destructor does not come back to
        // this list, and it shortens FControls, which is what ends the loop.
        RemoveControl(child);
        delete child;
    }
    if (FParent) FParent->RemoveControl(this);
}

String TWinControl::ClassName() const { return L"TWinControl"; }

TControl* TWinControl::Controls(int index) const {
    if (index < 0 || index >= ControlCount()) ListIndexError(index);
    return FControls[static_cast<std::size_t>(index)];
}

// Climbs from Control through its parents. The control counts as containing itself, and nullptr
// gives false. ChangeDpi relies on this to pass over children that left during a handler.
bool TWinControl::ContainsControl(TControl* Control) const {
    while (Control && Control != this) Control = Control->Parent();
    return Control != nullptr;
}

// Links the child, then lets it take over the parent's colour, font and hint settings, shows it if
// its surroundings are showing, and lays it out last. Nothing here takes the control off the list
// of a former parent; that has to be done before the call.
void TWinControl::InsertControl(TControl* AControl) {
    if (!AControl || AControl->FParent == this) return;
    AControl->FParent = this;
    FControls.push_back(AControl);
    auto* win = dynamic_cast<TWinControl*>(AControl);
    if (win) FTabList.push_back(win);
    // While the child is being read it is linked and nothing more: no notifications, no window, no
    // alignment.
    if (AControl->ComponentState().Contains(csReading)) return;
    AControl->Perform(CM_PARENTCOLORCHANGED);
    AControl->Perform(CM_PARENTFONTCHANGED);
    AControl->Perform(CM_PARENTSHOWHINTCHANGED);
#if HOST_FLAVOUR >= 40
    AControl->Perform(CM_PARENTBIDIMODECHANGED);
#endif
    if (win) {
        win->Perform(CM_PARENTCTL3DCHANGED);
        UpdateControlState();
    } else if (HandleAllocated()) {
        AControl->Invalidate();
    }
    // The notifications above run handlers, and one of them may have moved the child to another
    // parent. Its layout is then no business of this one.
    if (AControl->FParent != this) return;
    if (AControl->Align() != alNone) AlignControl(AControl);
    else if (AControl->Anchors() != TAnchors{akLeft, akTop}) RememberAnchors(AControl);
}

// The focus and the window are dealt with while FParent is still set, because the form is reached
// through the chain of parents. Only then is the child taken off both lists and unlinked.
void TWinControl::RemoveControl(TControl* AControl) {
    if (!AControl || AControl->FParent != this) return;
    if (auto* win = dynamic_cast<TWinControl*>(AControl)) {
        win->RemoveFocus(true);
        win->DestroyHandle();
    } else if (HandleAllocated()) {
        AControl->Invalidate();
    }
    // From the back: a parent destroys its children last inserted first, so each removal
    // costs O(1), not a shift of the rest.
    const auto control = std::find(FControls.rbegin(), FControls.rend(), AControl);
    // base() of a reverse iterator points one element past the one it denotes, hence the step with
    // next. In {a, b, c} with b found, control.base() is at c and next(control).base() is at b,
    // the one to erase.
    if (control != FControls.rend()) FControls.erase(std::next(control).base());
    const auto tab = std::find_if(FTabList.rbegin(), FTabList.rend(),
                                  [AControl](TWinControl* w) { return static_cast<TControl*>(w) == AControl; });
    if (tab != FTabList.rend()) FTabList.erase(std::next(tab).base());
    AControl->FParent = nullptr;
    // The remembered distances were measured against this parent. Marking them pending makes the
    // next parent measure afresh instead of applying them to its own size.
    AControl->FAnchorPending = true;
    // An aligned child leaves room that its siblings can take. A parent being destroyed skips
    // this, since its remaining children are about to go as well.
    if (AControl->Align() != alNone && !ComponentState().Contains(csDestroying)) AlignControl(nullptr);
}

// Offers the message to the children in list order and stops at the first that leaves a non-zero
// Result. Result should be 0 on entry, as in NotifyControls; a value left over from before would
// end the round after the first child. The copied list keeps the loop valid when a handler inserts
// or removes children.
void TWinControl::Broadcast(TMessage& Message) {
    const std::vector<TControl*> children = FControls;
    for (TControl* child : children) {
        Deliver(child, Message);
        if (Message.Result != 0) return;
    }
}

void TWinControl::NotifyControls(UINT Msg) {
    TMessage message{Msg, 0, 0, 0};
    Broadcast(message);
}

// Passes on the children owned by Root, in list order. The loop runs over the live list, so Proc
// must not insert or remove children.
void TWinControl::GetChildren(const std::function<void(TComponent*)>& Proc, TComponent* Root) {
    for (TControl* child : FControls)
        if (child->Owner() == Root) Proc(child);
}

int TWinControl::ChildOrder(const TComponent* Child) const {
    auto* control = dynamic_cast<const TControl*>(Child);
    if (!control || control->FParent != this) return TComponent::ChildOrder(Child);
    return static_cast<int>(std::find(FControls.begin(), FControls.end(), control) - FControls.begin());
}

// Moves the child to index Order and returns its former index, or -1 when Order is out of range.
// The list order is also the stacking order, last on top, so the window is restacked to match, or
// a windowless child repainted.
int TWinControl::SetChildOrder(TComponent* Child, int Order) {
    auto* control = dynamic_cast<TControl*>(Child);
    if (!control || control->FParent != this) return TComponent::SetChildOrder(Child, Order);
    if (Order < 0 || static_cast<size_t>(Order) >= FControls.size()) return -1;
    const auto at = std::find(FControls.begin(), FControls.end(), control);
    const int old = static_cast<int>(at - FControls.begin());
    FControls.erase(at);
    // Order was checked against the full size, so after the erase it is at most the end position.
    // In {a, b, c}, moving a to 2 leaves {b, c} and inserts at the end: {b, c, a}.
    FControls.insert(FControls.begin() + Order, control);
    if (auto* win = dynamic_cast<TWinControl*>(control); win && win->FHandle)
        ::SetWindowPos(win->FHandle, PrecedingWindow(win), 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    else if (HandleAllocated())
        control->Invalidate();
    if (control->Align() != alNone) AlignControl(control);
    return old;
}

// ---- TWinControl: the window ------------------------------------------------------------------

HWND TWinControl::Handle() {
    HandleNeeded();
    return FHandle;
}

// The parent's window comes first, because a child window is created on it. CreateHandle tests
// FHandle once more, so a window made for this control in the meantime is kept.
void TWinControl::HandleNeeded() {
    if (FHandle) return;
    if (FParent) FParent->HandleNeeded();
    CreateHandle();
}

// Ignored while the control has a parent control, which then decides where the window lives. A
// move from one foreign window to another keeps the window; a change from or to none destroys it,
// and UpdateControlState makes a new one if the control is to show.
void TWinControl::SetParentWindow(HWND value) {
    if (FParent || FParentWindow == value) return;
    if (FHandle && FParentWindow && value) {
        FParentWindow = value;
        ::SetParent(FHandle, value);
    } else {
        DestroyHandle();
        FParentWindow = value;
    }
    UpdateControlState();
}

void TWinControl::CreateParams(TCreateParams& Params) {
    Params = TCreateParams{};
    // FText holds what DestroyWnd saved from the last window, so a window made again starts with
    // the same text.
    Params.Caption = FText;
    Params.Style = WS_CHILD | WS_CLIPSIBLINGS;
#if HOST_FLAVOUR >= 40
    if (UseRightToLeftReading()) Params.ExStyle |= WS_EX_RTLREADING;
    if (UseRightToLeftAlignment()) Params.ExStyle |= WS_EX_RIGHT;
    if (UseRightToLeftScrollBar()) Params.ExStyle |= WS_EX_LEFTSCROLLBAR;
#endif
    if (ControlStyle().Contains(csAcceptsControls)) {
        Params.Style |= WS_CLIPCHILDREN;
        Params.ExStyle |= WS_EX_CONTROLPARENT;
    }
    if (!ComponentState().Contains(csDesigning) && !Enabled()) Params.Style |= WS_DISABLED;
    if (FTabStop) Params.Style |= WS_TABSTOP;
    Params.X = Left();
    Params.Y = Top();
    Params.Width = Width();
    Params.Height = Height();
    // Asking the parent for its Handle creates the parent's window if it has none yet.
    Params.WndParent = FParent ? FParent->Handle() : FParentWindow;
    Params.WindowClass.style = CS_VREDRAW | CS_HREDRAW | CS_DBLCLKS;
    // This is the procedure DefaultHandler ends in, not the one the class is registered with:
    // CreateWnd keeps it as the base and registers StdWndProc in its place.
    Params.WindowClass.lpfnWndProc = ::DefWindowProcW;
    Params.WindowClass.hCursor = ::LoadCursorW(nullptr, IDC_ARROW);
    // Without a class brush the platform erases nothing by itself; WMEraseBkgnd fills the client
    // area with FBrush.
    Params.WindowClass.hbrBackground = nullptr;
    Params.WindowClass.hInstance = HostInstance();
    Params.WinClassName = ClassName();
}

// Builds the control's class on an existing one, looked up in the library's module, then among the
// system classes, then in the executable. The whole WindowClass is replaced, so anything set in it
// before this call is lost. The found procedure stays in it and becomes the base that CreateWnd
// records.
void TWinControl::CreateSubClass(TCreateParams& Params, const wchar_t* ControlClassName) {
    if (!ControlClassName) return;
    WNDCLASSW wc{};
    if (!::GetClassInfoW(HostInstance(), ControlClassName, &wc) && !::GetClassInfoW(nullptr, ControlClassName, &wc) &&
        !::GetClassInfoW(::GetModuleHandleW(nullptr), ControlClassName, &wc))
        throw EInvalidOperation(Format(L"Window class '%s' is not registered", {String(ControlClassName)}));
    wc.hInstance = HostInstance();
    // Own, class and parent device contexts are dropped so that a context fetched for a canvas is
    // an ordinary one from the cache, with no state shared or kept between uses. The global flag
    // goes because the new class is registered for the library's module. Redraw on resize is
    // added.
    wc.style = (wc.style & ~(CS_OWNDC | CS_CLASSDC | CS_PARENTDC | CS_GLOBALCLASS)) | CS_VREDRAW | CS_HREDRAW;
    wc.lpszClassName = nullptr;
    Params.WindowClass = wc;
}

// Collects the parameters, registers a window class for them if needed, creates the window and
// gives it its font. On failure it throws EInvalidOperation for a missing parent and
// EOutOfResources when the class or the window cannot be made.
void TWinControl::CreateWnd() {
    TCreateParams params;
    CreateParams(params);
    // A child-style window needs a parent. While the owner is still being read, the owner's window
    // stands in for a parent that has not been set yet.
    if (!params.WndParent && (params.Style & WS_CHILD)) {
        auto* owner = dynamic_cast<TWinControl*>(Owner());
        if (owner && owner->ComponentState().Contains(csReading)) params.WndParent = owner->Handle();
        else throw EInvalidOperation(Format(L"Control '%s' has no parent window", {Name()}));
    }
    WNDPROC base = params.WindowClass.lpfnWndProc ? params.WindowClass.lpfnWndProc : ::DefWindowProcW;
    {
        ClassRegistry& registry = Registry();
        // Held from the lookup to the entry, so two threads making the first control of a class do
        // not both find it missing and register it.
        std::lock_guard<std::mutex> guard(registry.Lock);
        auto it = registry.Classes.find(params.WinClassName);
        if (it != registry.Classes.end() && it->second != base) {
            // Another class of the same name is built on another procedure: keep them apart.
            params.WinClassName += L"." + IntToHex(reinterpret_cast<std::uintptr_t>(base), 8);
            it = registry.Classes.find(params.WinClassName);
        }
        if (it == registry.Classes.end()) {
            WNDCLASSW wc = params.WindowClass;
            wc.lpfnWndProc = StdWndProc;
            wc.hInstance = HostInstance();
            // The two slots go after whatever extra bytes the base class already uses, so a
            // superclassed system class keeps its own data at the offsets it expects.
            wc.cbWndExtra += kExtraBytes;
            wc.lpszClassName = params.WinClassName.c_str();
            if (!::RegisterClassW(&wc) && ::GetLastError() != ERROR_CLASS_ALREADY_EXISTS)
                throw EOutOfResources(ErrorText(L"Cannot register the window class"));
            registry.Classes.emplace(params.WinClassName, base);
        }
    }
    // Set before the window is created, because messages arrive during the creation and
    // DefaultHandler passes them to this procedure.
    FDefWndProc = base;
    CreateWindowHandle(params);
    if (!FHandle) throw EOutOfResources(ErrorText(L"Error creating window"));
    FCurrentDpi = WindowDpi(FHandle);
    Perform(WM_SETFONT, reinterpret_cast<WPARAM>(Font()->Handle()), 1);
}

void TWinControl::CreateWindowHandle(const TCreateParams& Params) {
    // Saved and restored, since a handler running during the creation may itself make another
    // control's window on this thread.
    TWinControl* saved = tCreationControl;
    tCreationControl = this;
    // For a child window this argument is its id, which WMMeasureItem later uses to find the
    // sender. For other windows it would be a menu, so it stays null.
    HMENU id = (Params.Style & WS_CHILD) ? reinterpret_cast<HMENU>(static_cast<UINT_PTR>(NextControlId())) : nullptr;
    HWND h = ::CreateWindowExW(Params.ExStyle, Params.WinClassName.c_str(), Params.Caption.c_str(), Params.Style,
                               Params.X, Params.Y, Params.Width, Params.Height, Params.WndParent, id,
                               HostInstance(), Params.Param);
    tCreationControl = saved;
    // Normally the first message has bound the window already. This covers a window that is still
    // unbound, and leaves alone one that a handler destroyed during its creation.
    if (h && !FHandle && ::IsWindow(h)) BindWindow(this, h);
}

void TWinControl::CreateHandle() {
    if (FHandle) return;
    CreateWnd();
    // The platform chooses a place among the siblings by itself; this puts the window where the
    // control stands in the parent's list.
    if (FParent && FHandle)
        ::SetWindowPos(FHandle, FParent->PrecedingWindow(this), 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    // The client area has its size now: what waited for it is laid out.
    if (FHandle) AlignControl(nullptr);
}

// Finds the window this control belongs directly behind: that of the next control in the list that
// has one. With {a, b, c} and no window for b, a goes behind c, while c has nothing after it and
// goes to the top.
HWND TWinControl::PrecedingWindow(TWinControl* Control) const {
    auto it = std::find(FControls.begin(), FControls.end(), static_cast<TControl*>(Control));
    if (it != FControls.end()) {
        for (++it; it != FControls.end(); ++it)
            if (auto* w = dynamic_cast<TWinControl*>(*it); w && w->FHandle) return w->FHandle;
    }
    return HWND_TOP;
}

// The text is read while the window can still answer and is kept for the next window. The contexts
// go back before the window they belong to.
void TWinControl::DestroyWnd() {
    FText = Text();
    FreeDeviceContexts();
    DestroyWindowHandle();
}

void TWinControl::DestroyWindowHandle() {
    if (!FHandle) return;
    if (BusyWindow::Holds(FHandle)) {
        RetireWindow();
        return;
    }
    // While this is set, WMWindowPosChanged leaves the bounds alone, so position messages sent
    // during the destruction do not overwrite the size and place kept for a later window.
    SetControlState(ControlState() + csDestroyingHandle);
    const BOOL ok = ::DestroyWindow(FHandle);
    SetControlState(ControlState() - csDestroyingHandle);
    if (!ok) throw EOutOfResources(ErrorText(L"Cannot destroy the window"));
    FHandle = nullptr;
}

// A handler destroyed the control, or made its window again, from inside one of the
// window's own messages (or of a window inside it): the window's code is still running
// below and goes on using the window when the handler returns. So the window is not
// destroyed now. The control takes its leave of it as if it had been destroyed (its
// WM_DESTROY and WM_NCDESTROY handling, with nothing passed to the window), and the window,
// hidden and out of its parent, goes on alone with its class's own procedure; it is
// destroyed from the message loop once its code has returned.
void TWinControl::RetireWindow() {
    // Kept in a local, because the WM_NCDESTROY handling below sets FHandle to nullptr while the
    // window itself lives on.
    const HWND h = FHandle;
    const WNDPROC native = FDefWndProc ? FDefWndProc : ::DefWindowProcW;
    // While the flag is up, DefaultHandler drops messages instead of passing them to the window,
    // and SendBeforeDestroy stores its messages as farewells. The guard lowers it even when a
    // handler throws.
    struct Retiring {
        bool& Flag;
        explicit Retiring(bool& f) : Flag(f) { Flag = true; }
        ~Retiring() { Flag = false; }
    } retiring(FRetiring);
    Perform(WM_DESTROY);
    Perform(WM_NCDESTROY);
    // Has to follow WM_NCDESTROY: WMNCDestroy zeroes the window's two slots, and this writes the
    // retired window's procedure into them.
    MarkRetired(h, native);
    ::ShowWindow(h, SW_HIDE);
    ::SetParent(h, HWND_MESSAGE);
}

// Works between the start of a retirement and the moment WMNCDestroy clears FHandle, thus from a
// control's WM_DESTROY handling. At other times the call does nothing.
void TWinControl::SendBeforeDestroy(UINT Msg, WPARAM WParam, LPARAM LParam) {
    if (FRetiring && FHandle) AddFarewell(FHandle, Msg, WParam, LParam);
}

// Goes depth first. Destroying a parent window makes the platform destroy the windows inside it,
// and by then each child control has to have saved its text and given back its contexts in its own
// DestroyWnd.
void TWinControl::DestroyHandle() {
    if (!FHandle) return;
    const std::vector<TControl*> children = FControls;
    for (TControl* child : children)
        if (auto* w = dynamic_cast<TWinControl*>(child)) w->DestroyHandle();
    DestroyWnd();
}

// Without a window there is nothing to replace: the one made later reads the current settings in
// CreateParams anyway.
void TWinControl::RecreateWnd() {
    if (FHandle) Perform(CM_RECREATEWND);
}

void TWinControl::ApplyBorderStyle(TCreateParams& Params, TBorderStyle Style) const {
    if (Style != bsSingle) return;
    if (FCtl3D) {
        Params.Style &= ~WS_BORDER;
        Params.ExStyle |= WS_EX_CLIENTEDGE;
    } else {
        Params.Style |= WS_BORDER;
    }
}

// Brings the window and FShowing in line with whether the control should show, then does the same
// for the children. When a hidden parent appears, its children's windows are first made unseen,
// then the parent is shown, then each child is shown in turn, since their own test reads the
// parent's FShowing.
void TWinControl::UpdateShowing() {
    // Shown when visible (or being designed) and on a parent that is shown.
    const bool show = (Visible() || (ComponentState().Contains(csDesigning) && !ControlStyle().Contains(csNoDesignVisible))) &&
                      !ControlState().Contains(csReadingState) && (!FParent || FParent->FShowing);
    if (show) {
        if (!FHandle) CreateHandle();
        const std::vector<TControl*> children = FControls;
        for (TControl* child : children) {
            auto* w = dynamic_cast<TWinControl*>(child);
            if (!w) continue;
            if (FShowing) w->UpdateShowing();
            else w->CreateVisibleHandles();  // ready before this window appears
        }
    }
    if (FHandle && FShowing != show) {
        // Set before the message, because CMShowingChanged reads it to choose between showing and
        // hiding. If a handler throws, the old value comes back, so the next call tries the change
        // again.
        FShowing = show;
        try {
            Perform(CM_SHOWINGCHANGED);
        } catch (...) {
            FShowing = !show;
            throw;
        }
        // A fresh copy: the handlers of the message above may have changed the list. With this
        // parent now hidden, the children compute false here and hide as well.
        const std::vector<TControl*> children = FControls;
        for (TControl* child : children)
            if (auto* w = dynamic_cast<TWinControl*>(child)) w->UpdateShowing();
    }
}

// Makes the windows of a branch without showing them. An invisible control ends its branch; the
// windows below it are made once it is shown itself.
void TWinControl::CreateVisibleHandles() {
    if (!Visible() || ControlState().Contains(csReadingState)) return;
    if (!FHandle) CreateHandle();
    const std::vector<TControl*> children = FControls;
    for (TControl* child : children)
        if (auto* w = dynamic_cast<TWinControl*>(child)) w->CreateVisibleHandles();
}

// Climbs to the topmost parent. An ancestor that is not showing ends the matter, since its own
// UpdateShowing will reach this control when it appears. The top must be a form or sit on a
// foreign window; otherwise the tree is not on screen yet and no windows are made for it.
void TWinControl::UpdateControlState() {
    TWinControl* top = this;
    while (top->FParent) {
        top = top->FParent;
        if (!top->FShowing) return;
    }
    if (dynamic_cast<TCustomForm*>(top) || top->FParentWindow) UpdateShowing();
}

void TWinControl::UpdateBounds() {
    if (!FHandle) return;
    RECT r;
    ::GetWindowRect(FHandle, &r);
    // A child's bounds count from its parent's client area, so the screen rectangle is converted.
    // Other windows keep screen coordinates.
    if (::GetWindowLongW(FHandle, GWL_STYLE) & WS_CHILD) {
        HWND parent = ::GetParent(FHandle);
        if (parent) ::MapWindowPoints(HWND_DESKTOP, parent, reinterpret_cast<POINT*>(&r), 2);
    }
    SetBoundsFields(r.left, r.top, r.right - r.left, r.bottom - r.top);
}

void TWinControl::SetBounds(int ALeft, int ATop, int AWidth, int AHeight) {
    ConstrainSize(AWidth, AHeight);
    // Compared after the clamping, so a request that the limits reduce to the present size does
    // nothing. This also ends a chain of layout calls once the bounds have settled.
    if (ALeft == Left() && ATop == Top() && AWidth == Width() && AHeight == Height()) return;
    TComponentWatch watch(this);  // OnResize runs inside the move
    if (FHandle) {
        ::SetWindowPos(FHandle, nullptr, ALeft, ATop, AWidth, AHeight, SWP_NOZORDER | SWP_NOACTIVATE);
        // The bounds are read back from the window rather than taken from the arguments, because
        // handlers of the position messages may have altered them.
        if (!watch.Gone() && FHandle) UpdateBounds();
    } else {
        const bool sized = AWidth != Width() || AHeight != Height();
        SetBoundsFields(ALeft, ATop, AWidth, AHeight);
        // With a window, WMSize calls Resize. Without one no message comes, so it is called here,
        // and only when the size really changed.
        if (sized) Resize();
    }
    // Lets the parent align again or measure the anchors anew. Moves made by the parent's own
    // layout are ignored there, so this does not start a second round.
    if (!watch.Gone() && FParent) FParent->ChildBoundsChanged(this);
}

TRect TWinControl::GetClientRect() const {
    if (!CanHaveWindow(this)) return TControl::GetClientRect();
    RECT r{};
    ::GetClientRect(const_cast<TWinControl*>(this)->Handle(), &r);
    return Rect(r.left, r.top, r.right, r.bottom);
}

TPoint TWinControl::GetClientOrigin() const {
    if (!CanHaveWindow(this)) return TControl::GetClientOrigin();
    POINT p{0, 0};
    ::ClientToScreen(const_cast<TWinControl*>(this)->Handle(), &p);
    return Point(p.x, p.y);
}

void TWinControl::Invalidate() {
    if (FHandle) ::InvalidateRect(FHandle, nullptr, !ControlStyle().Contains(csOpaque));
}

void TWinControl::Update() {
    if (FHandle) ::UpdateWindow(FHandle);
}

// ---- TWinControl: focus and Tab order ---------------------------------------------------------

bool TWinControl::Focused() const { return FHandle && ::GetFocus() == FHandle; }

// Needs a parent form, and this control and its ancestors below the form must be visible and
// enabled. The form itself is not tested.
bool TWinControl::CanFocus() const {
    TCustomForm* form = GetParentForm(const_cast<TWinControl*>(this));
    if (!form) return false;
    for (const TWinControl* c = this; c && c != form; c = c->FParent)
        if (!(c->Visible() && c->Enabled())) return false;
    return true;
}

void TWinControl::SetFocus() {
    if (TCustomForm* form = GetParentForm(this)) form->FocusControl(this);
    else if (FParentWindow) ::SetFocus(Handle());
    else ValidParentForm(this);
}

void TWinControl::RemoveFocus(bool Removing) {
    if (TCustomForm* form = GetParentForm(this)) form->DefocusControl(this, Removing);
}

void TWinControl::SetTabStop(bool value) {
    if (FTabStop == value) return;
    FTabStop = value;
    if (FHandle) {
        LONG style = ::GetWindowLongW(FHandle, GWL_STYLE);
        style = value ? (style | WS_TABSTOP) : (style & ~WS_TABSTOP);
        ::SetWindowLongW(FHandle, GWL_STYLE, style);
    }
    Perform(CM_TABSTOPCHANGED);
}

int TWinControl::TabOrder() const {
    if (!FParent) return -1;
    const auto& list = FParent->FTabList;
    auto it = std::find(list.begin(), list.end(), this);
    return it == list.end() ? -1 : static_cast<int>(it - list.begin());
}

void TWinControl::SetTabOrder(int value) {
    if (!FParent) return;
    auto& list = FParent->FTabList;
    auto it = std::find(list.begin(), list.end(), this);
    if (it == list.end()) return;
    const int count = static_cast<int>(list.size());
    // A value outside the list means last. With {a, b, c}, giving a the order -1 or 7 makes it 2,
    // and the result is {b, c, a}. The clamped value is also a valid insert position in the list
    // shortened by the erase.
    if (value < 0 || value >= count) value = count - 1;
    const int current = static_cast<int>(it - list.begin());
    if (value == current) return;
    list.erase(it);
    list.insert(list.begin() + value, this);
}

// Flattens the tree in Tab order: a control comes directly before the controls inside it, and
// those before its next sibling.
void TWinControl::GetTabOrderList(std::vector<TWinControl*>& List) const {
    for (TWinControl* w : FTabList) {
        List.push_back(w);
        w->GetTabOrderList(List);
    }
}

TWinControl* TWinControl::FindNextControl(TWinControl* CurControl, bool GoForward, bool CheckTabStop,
                                          bool CheckParent) const {
    std::vector<TWinControl*> list;
    GetTabOrderList(list);
    if (list.empty()) return nullptr;
    const int count = static_cast<int>(list.size());
    auto it = std::find(list.begin(), list.end(), CurControl);
    // For a CurControl outside the list the start is chosen so that the first step lands on the
    // natural end. With three entries, forward starts at 2 and steps to 0; backward starts at 0
    // and steps to 2.
    int start = it == list.end() ? (GoForward ? count - 1 : 0) : static_cast<int>(it - list.begin());
    int i = start;
    do {
        if (GoForward) {
            if (++i == count) i = 0;
        } else {
            if (i == 0) i = count;
            --i;
        }
        TWinControl* c = list[static_cast<std::size_t>(i)];
        // The start is examined last, after one full circle, so CurControl itself is returned when
        // it is the sole candidate.
        if (c->CanFocus() && (!CheckTabStop || c->TabStop()) && (!CheckParent || c->Parent() == this)) return c;
    } while (i != start);
    return nullptr;
}

void TWinControl::SelectNext(TWinControl* CurControl, bool GoForward, bool CheckTabStop) {
    // When tab stops count, the search goes through nested controls too. When they do not, it
    // stays among the direct children.
    if (TWinControl* c = FindNextControl(CurControl, GoForward, CheckTabStop, !CheckTabStop)) c->SetFocus();
}

void TWinControl::SetCtl3D(bool value) {
    if (FCtl3D == value) return;
    FCtl3D = value;
    // A value set directly ends the following of the parent. CMParentCtl3DChanged uses this same
    // setter and raises the flag again afterwards.
    FParentCtl3D = false;
    Perform(CM_CTL3DCHANGED);
}

void TWinControl::SetParentCtl3D(bool value) {
    if (FParentCtl3D == value) return;
    FParentCtl3D = value;
    if (FParent && value) Perform(CM_PARENTCTL3DCHANGED);
}

// ---- TWinControl: messages ---------------------------------------------------------------------

void TWinControl::TrackMouse(TMessage& Message) {
    if (!FHandle) return;
    const DWORD want = TME_LEAVE | (Message.Msg == WM_NCMOUSEMOVE ? TME_NONCLIENT : 0);
    // Asks what is being tracked now, so that a request already in force is not made again on each
    // mouse move.
    TRACKMOUSEEVENT query{sizeof(TRACKMOUSEEVENT), TME_QUERY, nullptr, 0};
    ::TrackMouseEvent(&query);
    const bool ours = query.hwndTrack == FHandle;
    if (!ours || (query.dwFlags & (TME_LEAVE | TME_NONCLIENT)) != want) {
        // Keep a hover request someone else (the system class) made for this window.
        TRACKMOUSEEVENT track{sizeof(TRACKMOUSEEVENT), want | (ours ? (query.dwFlags & TME_HOVER) : 0), FHandle,
                              ours ? query.dwHoverTime : HOVER_DEFAULT};
        ::TrackMouseEvent(&track);
    }
    // Raised once per visit: the flag stays up until MouseLeft or the end of the window lowers it.
    if (!FMouseInControl) {
        FMouseInControl = true;
        Perform(CM_MOUSEENTER, 0, reinterpret_cast<LPARAM>(this));
    }
}

void TWinControl::MouseLeft(TMessage&) {
    if (!FMouseInControl) return;
    POINT p;
    // The platform also reports leaving when the mouse passes from the client area to a border or
    // scroll bar of the same window. That is not leaving the control, so no event is raised and
    // tracking is requested for the other area.
    if (FHandle && ::GetCursorPos(&p) && ::WindowFromPoint(p) == FHandle) {
        // Only moved between the client and the non-client area: follow it there.
        RECT client;
        ::GetClientRect(FHandle, &client);
        POINT c = p;
        ::ScreenToClient(FHandle, &c);
        const bool inClient = ::PtInRect(&client, c) != 0;
        TRACKMOUSEEVENT track{sizeof(TRACKMOUSEEVENT), TME_LEAVE | (inClient ? 0u : TME_NONCLIENT), FHandle, HOVER_DEFAULT};
        ::TrackMouseEvent(&track);
        return;
    }
    FMouseInControl = false;
    Perform(CM_MOUSELEAVE, 0, reinterpret_cast<LPARAM>(this));
}

void TWinControl::WndProc(TMessage& Message) {
    // The focus change and the mouse entering or leaving raise events before the message
    // reaches the handlers; one of them may destroy the control.
    TComponentWatch watch(this);
    switch (Message.Msg) {
    case WM_SETFOCUS: {
        TCustomForm* form = GetParentForm(this);
        // The form has refused the focus change, or a handler upset it; the message goes no
        // further.
        if (form && !form->SetFocusedControl(this)) return;
        break;
    }
    case WM_KILLFOCUS:
        if (ControlState().Contains(csFocusing)) return;
        break;
    case WM_MOUSEMOVE:
    case WM_NCMOUSEMOVE: TrackMouse(Message); break;
    case WM_MOUSELEAVE:
    case WM_NCMOUSELEAVE: MouseLeft(Message); break;
    default: break;
    }
    if (watch.Gone()) return;
    TControl::WndProc(Message);
}

// Sorts messages to their handlers. A handler that wants the inherited treatment calls
// TControl::Dispatch by its class name; the plain virtual call would come back here and recurse.
void TWinControl::Dispatch(TMessage& Message) {
    switch (Message.Msg) {
    case WM_PAINT: WMPaint(Message); break;
    case WM_ERASEBKGND: WMEraseBkgnd(Message); break;
    case WM_COMMAND: WMCommand(Message); break;
    case WM_NOTIFY: WMNotify(Message); break;
    case WM_DRAWITEM: WMDrawItem(Message); break;
    case WM_MEASUREITEM: WMMeasureItem(Message); break;
    case WM_COMPAREITEM: WMCompareItem(Message); break;
    case WM_DELETEITEM: WMDeleteItem(Message); break;
    case WM_HSCROLL:
    case WM_VSCROLL: WMScroll(Message); break;
    case WM_CTLCOLORMSGBOX:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORDLG:
    case WM_CTLCOLORSCROLLBAR:
    case WM_CTLCOLORSTATIC: WMCtlColor(Message); break;
    case WM_SETFOCUS: WMSetFocus(Message); break;
    case WM_KILLFOCUS: WMKillFocus(Message); break;
    case WM_KEYDOWN: WMKeyDown(Message); break;
    case WM_KEYUP: WMKeyUp(Message); break;
    case WM_CHAR: WMChar(Message); break;
    case WM_SYSKEYDOWN: WMSysKeyDown(Message); break;
    case WM_SYSKEYUP: WMSysKeyUp(Message); break;
    case WM_SIZE: WMSize(Message); break;
    case WM_WINDOWPOSCHANGED: WMWindowPosChanged(Message); break;
    case WM_WINDOWPOSCHANGING: WMWindowPosChanging(Message); break;
    case WM_GETMINMAXINFO: WMGetMinMaxInfo(Message); break;
    case WM_SETCURSOR: WMSetCursor(Message); break;
    case WM_NCDESTROY: WMNCDestroy(Message); break;
    case WM_DPICHANGED_AFTERPARENT: WMDpiChangedAfterParent(Message); break;
    case CN_KEYDOWN: CNKeyDown(Message); break;
    case CN_CHAR: CNChar(Message); break;
    case CN_SYSKEYDOWN: CNSysKeyDown(Message); break;
    case CN_SYSCHAR: CNSysChar(Message); break;
    case CN_CTLCOLORMSGBOX:
    case CN_CTLCOLOREDIT:
    case CN_CTLCOLORLISTBOX:
    case CN_CTLCOLORBTN:
    case CN_CTLCOLORDLG:
    case CN_CTLCOLORSCROLLBAR:
    case CN_CTLCOLORSTATIC: CNCtlColor(Message); break;
    case CM_ENTER: CMEnter(Message); break;
    case CM_EXIT: CMExit(Message); break;
    case CM_CHILDKEY: CMChildKey(Message); break;
    case CM_DIALOGKEY: CMDialogKey(Message); break;
    case CM_DIALOGCHAR: CMDialogChar(Message); break;
    case CM_FOCUSCHANGED: CMFocusChanged(Message); break;
    case CM_SHOWINGCHANGED: CMShowingChanged(Message); break;
    case CM_VISIBLECHANGED: CMVisibleChanged(Message); break;
    case CM_ENABLEDCHANGED: CMEnabledChanged(Message); break;
    case CM_FONTCHANGED: CMFontChanged(Message); break;
    case CM_COLORCHANGED: CMColorChanged(Message); break;
    case CM_CTL3DCHANGED: CMCtl3DChanged(Message); break;
    case CM_PARENTCTL3DCHANGED: CMParentCtl3DChanged(Message); break;
    case CM_RECREATEWND: CMRecreateWnd(Message); break;
    case CM_INVALIDATE: CMInvalidate(Message); break;
    default: TControl::Dispatch(Message); break;
    }
}

// The end of the line for a message nobody answered. It goes to the procedure the window class was
// built on, which is how a superclassed system control does its own work.
void TWinControl::DefaultHandler(TMessage& Message) {
    if (FRetiring) return;
    if (!FHandle) {
        TControl::DefaultHandler(Message);
        return;
    }
    // The library's own numbers mean nothing to a platform window procedure.
    if (IsComponentMessage(Message.Msg)) return;
    Message.Result = ::CallWindowProcW(FDefWndProc ? FDefWndProc : ::DefWindowProcW, FHandle, Message.Msg,
                                       Message.WParam, Message.LParam);
}

// Sends a notification back to the child it came from: WM_COMMAND, 0x0111, reaches the child as
// CN_BASE + 0x0111. The child's answer becomes the parent's Result. False means the window belongs
// to no control here, and the caller goes on with the ordinary handling.
bool TWinControl::DoControlMsg(HWND ControlHandle, TMessage& Message) {
    TWinControl* control = FindControl(ControlHandle);
    if (!control) return false;
    BusyWindow busy(ControlHandle);  // the child's code waits for the answer
    Message.Result = control->Perform(CN_BASE + Message.Msg, Message.WParam, Message.LParam);
    return true;
}

void TWinControl::WMCommand(TMessage& Message) {
    if (!DoControlMsg(Message.Ctl(), Message)) TControl::Dispatch(Message);
}

void TWinControl::WMNotify(TMessage& Message) {
    NMHDR* header = Message.NMHdr();
    if (!header || !DoControlMsg(header->hwndFrom, Message)) TControl::Dispatch(Message);
}

void TWinControl::WMDrawItem(TMessage& Message) {
    DRAWITEMSTRUCT* item = Message.DrawItemStruct();
    // For a menu item hwndItem holds a menu handle, not a window, so there is no child to ask.
    if (!item || item->CtlType == ODT_MENU || !DoControlMsg(item->hwndItem, Message)) TControl::Dispatch(Message);
}

void TWinControl::WMMeasureItem(TMessage& Message) {
    MEASUREITEMSTRUCT* item = Message.MeasureItemStruct();
    if (!item || item->CtlType == ODT_MENU || !FHandle ||
        !DoControlMsg(::GetDlgItem(FHandle, static_cast<int>(item->CtlID)), Message))
        TControl::Dispatch(Message);
}

void TWinControl::WMCompareItem(TMessage& Message) {
    auto* item = reinterpret_cast<COMPAREITEMSTRUCT*>(Message.LParam);
    if (!item || !DoControlMsg(item->hwndItem, Message)) TControl::Dispatch(Message);
}

void TWinControl::WMDeleteItem(TMessage& Message) {
    auto* item = reinterpret_cast<DELETEITEMSTRUCT*>(Message.LParam);
    if (!item || !DoControlMsg(item->hwndItem, Message)) TControl::Dispatch(Message);
}

void TWinControl::WMScroll(TMessage& Message) {
    // LParam is zero when the message comes from the window's own scroll bar rather than from a
    // scroll bar control.
    if (!Message.LParam || !DoControlMsg(reinterpret_cast<HWND>(Message.LParam), Message)) TControl::Dispatch(Message);
}

void TWinControl::WMCtlColor(TMessage& Message) {
    if (!DoControlMsg(reinterpret_cast<HWND>(Message.LParam), Message)) TControl::Dispatch(Message);
}

// The child itself chooses the colours its window is drawn with. The brush returned stays the
// property of FBrush, and the platform does not delete it.
void TWinControl::CNCtlColor(TMessage& Message) {
    HDC dc = Message.DC();
    ::SetTextColor(dc, static_cast<COLORREF>(ColorToRGB(Font()->Color())));
    ::SetBkColor(dc, static_cast<COLORREF>(ColorToRGB(FBrush->Color())));
    Message.Result = reinterpret_cast<LRESULT>(FBrush->Handle());
}

// A context in the message is somebody else's to draw into and is used as it is. Otherwise the
// update region is fetched and validated through a paint context of this window.
void TWinControl::PaintHandler(TMessage& Message) {
    HDC dc = Message.DC();
    if (dc) {
        PaintWindow(dc);
        return;
    }
    gdi::PaintDC paint(FHandle);
    if (paint.Get()) PaintWindow(paint.Get());
}

// Leaves the drawing to the window class's own procedure, with the context in WParam.
// TCustomControl overrides this to draw through its canvas.
void TWinControl::PaintWindow(HDC DC) {
    TMessage message{WM_PAINT, reinterpret_cast<WPARAM>(DC), 0, 0};
    DefaultHandler(message);
}

void TWinControl::WMPaint(TMessage& Message) {
    if (ControlState().Contains(csCustomPaint)) PaintHandler(Message);
    else TControl::Dispatch(Message);
}

void TWinControl::WMEraseBkgnd(TMessage& Message) {
    RECT r;
    ::GetClientRect(FHandle, &r);
    ::FillRect(Message.DC(), &r, FBrush->Handle());
    // Non-zero tells the platform that the background is done.
    Message.Result = 1;
}

void TWinControl::WMSetFocus(TMessage& Message) { TControl::Dispatch(Message); }
void TWinControl::WMKillFocus(TMessage& Message) { TControl::Dispatch(Message); }

// A key counts as handled when a handler destroyed the control (the form's preview
// included): nothing may pass it on to the control's window then.
bool TWinControl::DoKeyDown(TMessage& Message) {
    TComponentWatch watch(this);
    TCustomForm* form = GetParentForm(this);
    // A previewing form sees the key first and can consume it. The test against this keeps a form
    // from previewing its own keys and calling itself without end.
    if (form && form != this && form->KeyPreview() && form->DoKeyDown(Message)) return true;
    if (watch.Gone()) return true;
    if (!ControlStyle().Contains(csNoStdEvents)) {
        Word key = Message.CharCode();
        KeyDown(key, KeyDataToShiftState(Message.KeyData()));
        // The handler gets the key by reference: setting it to 0 consumes it, and any other change
        // travels on with the message.
        Message.SetCharCode(key);
        if (key == 0 || watch.Gone()) return true;
    }
    return false;
}

bool TWinControl::DoKeyUp(TMessage& Message) {
    TComponentWatch watch(this);
    TCustomForm* form = GetParentForm(this);
    if (form && form != this && form->KeyPreview() && form->DoKeyUp(Message)) return true;
    if (watch.Gone()) return true;
    if (!ControlStyle().Contains(csNoStdEvents)) {
        Word key = Message.CharCode();
        KeyUp(key, KeyDataToShiftState(Message.KeyData()));
        Message.SetCharCode(key);
        if (key == 0 || watch.Gone()) return true;
    }
    return false;
}

bool TWinControl::DoKeyPress(TMessage& Message) {
    TComponentWatch watch(this);
    TCustomForm* form = GetParentForm(this);
    if (form && form != this && form->KeyPreview() && form->DoKeyPress(Message)) return true;
    if (watch.Gone()) return true;
    if (!ControlStyle().Contains(csNoStdEvents)) {
        Char key = static_cast<Char>(Message.CharCode());
        KeyPress(key);
        Message.SetCharCode(static_cast<Word>(key));
        if (key == 0 || watch.Gone()) return true;
    }
    return false;
}

void TWinControl::WMKeyDown(TMessage& Message) {
    if (!DoKeyDown(Message)) TControl::Dispatch(Message);
}
void TWinControl::WMKeyUp(TMessage& Message) {
    if (!DoKeyUp(Message)) TControl::Dispatch(Message);
}
void TWinControl::WMChar(TMessage& Message) {
    if (!DoKeyPress(Message)) TControl::Dispatch(Message);
}
void TWinControl::WMSysKeyDown(TMessage& Message) {
    if (!DoKeyDown(Message)) TControl::Dispatch(Message);
}
void TWinControl::WMSysKeyUp(TMessage& Message) {
    if (!DoKeyUp(Message)) TControl::Dispatch(Message);
}

void TWinControl::KeyDown(Word& Key, TShiftState Shift) {
    if (OnKeyDown) OnKeyDown(this, Key, Shift);
}
void TWinControl::KeyUp(Word& Key, TShiftState Shift) {
    if (OnKeyUp) OnKeyUp(this, Key, Shift);
}
void TWinControl::KeyPress(Char& Key) {
    if (OnKeyPress) OnKeyPress(this, Key);
}
void TWinControl::DoEnter() {
    if (OnEnter) OnEnter(this);
}
void TWinControl::DoExit() {
    if (OnExit) OnExit(this);
}

// Offers a key to the parents and the form before the control gets it. Result 1 means consumed; it
// is set first so that the early returns leave it standing, and it goes back to 0 when nobody
// wanted the key.
void TWinControl::CNKeyDown(TMessage& Message) {
    Message.Result = 1;
    if (!ComponentState().Contains(csDesigning)) {
        const Word key = Message.CharCode();
        if (Perform(CM_CHILDKEY, key, reinterpret_cast<LPARAM>(this)) != 0) return;
        LRESULT mask = 0;
        switch (key) {
        case VK_TAB: mask = DLGC_WANTTAB; break;
        case VK_LEFT:
        case VK_RIGHT:
        case VK_UP:
        case VK_DOWN: mask = DLGC_WANTARROWS; break;
        case VK_RETURN:
        case VK_EXECUTE:
        case VK_ESCAPE:
        case VK_CANCEL: mask = DLGC_WANTALLKEYS; break;
        default: break;
        }
        // The form gets a navigation key only if the control does not claim it. A control
        // answering WM_GETDLGCODE with DLGC_WANTTAB keeps Tab for itself, while a letter has mask
        // 0 and skips the form altogether.
        if (mask != 0 && Perform(CM_WANTSPECIALKEY, key, 0) == 0 && (Perform(WM_GETDLGCODE) & mask) == 0) {
            TCustomForm* form = GetParentForm(this);
            if (form && form->Perform(CM_DIALOGKEY, key, Message.KeyData()) != 0) return;
        }
    }
    Message.Result = 0;
}

void TWinControl::CNChar(TMessage& Message) {
    Message.Result = 0;
    if (ComponentState().Contains(csDesigning)) return;
    // A control that takes characters, such as an edit, keeps them; for others the character may
    // be an accelerator, which the form offers round.
    if ((Perform(WM_GETDLGCODE) & DLGC_WANTCHARS) != 0) return;
    TCustomForm* form = GetParentForm(this);
    if (form && form->Perform(CM_DIALOGCHAR, Message.CharCode(), Message.KeyData()) != 0) Message.Result = 1;
}

void TWinControl::CNSysKeyDown(TMessage& Message) { Message.Result = 0; }

void TWinControl::CNSysChar(TMessage& Message) {
    Message.Result = 0;
    // Alt+Space is left alone, since the platform opens the window's system menu with it.
    if (ComponentState().Contains(csDesigning) || Message.CharCode() == VK_SPACE) return;
    if (TCustomForm* form = GetParentForm(this))
        Message.Result = form->Perform(CM_DIALOGCHAR, Message.CharCode(), Message.KeyData());
}

// Passes the key up from parent to parent until one of them handles it differently. At the top
// nothing happens and Result stays as it was.
void TWinControl::CMChildKey(TMessage& Message) {
    if (FParent) Deliver(FParent, Message);
}

// These go down the tree: each windowed child that does not answer broadcasts to its own children
// in turn, until somebody sets a non-zero Result.
void TWinControl::CMDialogKey(TMessage& Message) { Broadcast(Message); }
void TWinControl::CMDialogChar(TMessage& Message) { Broadcast(Message); }
void TWinControl::CMFocusChanged(TMessage& Message) { Broadcast(Message); }
void TWinControl::CMEnter(TMessage&) { DoEnter(); }
void TWinControl::CMExit(TMessage&) { DoExit(); }

// The bounds come first and the children are laid out next, so that Resize and its event find the
// new size and the finished layout. While the control is loading, Resize is not called.
void TWinControl::WMSize(TMessage& Message) {
    UpdateBounds();
    TComponentWatch watch(this);  // the children's OnResize runs inside the layout
    AlignControl(nullptr);
    if (watch.Gone()) return;
    TControl::Dispatch(Message);
    if (!ComponentState().Contains(csLoading)) Resize();
}

void TWinControl::WMWindowPosChanged(TMessage& Message) {
    if (!ControlState().Contains(csDestroyingHandle)) UpdateBounds();
    TControl::Dispatch(Message);
}

// A cursor set for the whole screen goes before the control's own. If both are crDefault, or the
// mouse is outside the client area or over another window, the platform chooses, which keeps the
// sizing arrows on the borders.
void TWinControl::WMSetCursor(TMessage& Message) {
    if (Message.CursorWnd() == FHandle && Message.CursorHitTest() == HTCLIENT) {
        TCursor cursor = Screen ? Screen->Cursor() : crDefault;
        if (cursor == crDefault) cursor = Cursor();
        if (cursor != crDefault && Screen) {
            ::SetCursor(Screen->Cursors(cursor));
            Message.Result = 1;
            return;
        }
    }
    TControl::Dispatch(Message);
}

void TWinControl::WMNCDestroy(TMessage& Message) {
    // Passed on first, while FHandle is still set and the window's own procedure can clean up
    // after itself.
    TControl::Dispatch(Message);
    FreeDeviceContexts();
    if (FHandle) {
        // The slots are the last two of the extra bytes. With 8-byte slots and a base class using
        // 8 bytes, extra is 24: the cookie lies at 8 and the control at 16. Zeroing both cuts the
        // window's link to the control.
        const int extra = ExtraOffset(FHandle);
        if (extra >= kExtraBytes) {
            ::SetWindowLongPtrW(FHandle, extra - kExtraBytes, 0);
            ::SetWindowLongPtrW(FHandle, extra - kSlotSize, 0);
        }
    }
    FHandle = nullptr;
    FShowing = false;
    FMouseInControl = false;
}

void TWinControl::CMShowingChanged(TMessage&) {
    constexpr UINT flags = SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE;
    ::SetWindowPos(FHandle, nullptr, 0, 0, 0, 0, flags | (FShowing ? SWP_SHOWWINDOW : SWP_HIDEWINDOW));
}

void TWinControl::CMVisibleChanged(TMessage&) {
    // The focus must not stay on a control that is about to disappear.
    if (!Visible() && FParent) RemoveFocus(false);
    if (!ComponentState().Contains(csDesigning) || ControlStyle().Contains(csNoDesignVisible)) UpdateControlState();
}

void TWinControl::CMEnabledChanged(TMessage& Message) {
    if (!Enabled() && FParent) RemoveFocus(false);
    // A control being designed keeps its window enabled whatever the property says, matching
    // CreateParams.
    if (FHandle && !ComponentState().Contains(csDesigning)) ::EnableWindow(FHandle, Enabled());
    TControl::Dispatch(Message);
}

void TWinControl::CMFontChanged(TMessage& Message) {
    TControl::Dispatch(Message);
    if (FHandle) Perform(WM_SETFONT, reinterpret_cast<WPARAM>(Font()->Handle()), 0);
    NotifyControls(CM_PARENTFONTCHANGED);
}

void TWinControl::CMColorChanged(TMessage& Message) {
    TControl::Dispatch(Message);
    // The brush follows before the children are told, so anything they repaint in answer finds the
    // new colour.
    FBrush->SetColor(Color());
    NotifyControls(CM_PARENTCOLORCHANGED);
}

void TWinControl::CMCtl3DChanged(TMessage&) { NotifyControls(CM_PARENTCTL3DCHANGED); }

// A non-zero WParam means LParam carries the new value; otherwise the parent is asked, as after
// NotifyControls, which sends zeros. SetCtl3D clears FParentCtl3D, so it is set again at the end
// to go on following the parent.
void TWinControl::CMParentCtl3DChanged(TMessage& Message) {
    if (!FParentCtl3D) return;
    if (Message.WParam != 0) SetCtl3D(Message.LParam != 0);
    else if (FParent) SetCtl3D(FParent->Ctl3D());
    FParentCtl3D = true;
}

// The focus is noted before the window goes, as it is lost with it. UpdateControlState makes the
// new windows, for the children too, provided the control is to show; without a new window there
// is nothing to focus.
void TWinControl::CMRecreateWnd(TMessage&) {
    const bool wasFocused = Focused();
    DestroyHandle();
    UpdateControlState();
    if (wasFocused && FHandle) ::SetFocus(FHandle);
}

void TWinControl::CMInvalidate(TMessage&) { Invalidate(); }

// ---- TControlCanvas ----------------------------------------------------------------------------

namespace {

// Guards which canvas holds a context of which window: the window lists of the controls
// and the contexts of their canvases. Taken after a canvas lock and before the lock of a
// subclass's cache; its holder never waits for a canvas lock (TryLock only).
CRITICAL_SECTION& CanvasRegistryLock() {
    static CriticalSection lock;
    return lock.Get();
}

// The control whose window a canvas of Control draws on: the control itself, or its
// parent for a control without a window of its own (nullptr without a parent).
TWinControl* WindowControlOf(TControl* Control) {
    if (auto* window = dynamic_cast<TWinControl*>(Control)) return window;
    return Control->Parent();
}

}  // namespace

TControlCanvas::~TControlCanvas() { FreeHandle(); }

String TControlCanvas::ClassName() const { return L"TControlCanvas"; }

void TControlCanvas::SetControl(TControl* value) {
    if (FControl == value) return;
    // The context belongs to the old control's window and has to go back before the canvas turns
    // to another.
    FreeHandle();
    FControl = value;
}

// A windowless control borrows its parent's context, shifted and clipped to its own rectangle: at
// Left 10 and Top 20, its point 0,0 is the parent's 10,20. WindowHandle receives the window the
// context came from, which is needed to give it back.
HDC TControlCanvas::GetDeviceContext(TControl* Control, HWND& WindowHandle) {
    if (auto* window = dynamic_cast<TWinControl*>(Control)) {
        HWND h = window->Handle();
        // This form of the call does not exclude child windows, so a control being designed can be
        // drawn over its children.
        HDC dc = window->ComponentState().Contains(csDesigning) ? ::GetDCEx(h, nullptr, DCX_CACHE | DCX_CLIPSIBLINGS)
                                                                : ::GetDC(h);
        if (!dc) throw EOutOfResources(L"Error creating window device context");
        WindowHandle = h;
        return dc;
    }
    TWinControl* parent = Control->Parent();
    if (!parent) throw EInvalidOperation(Format(L"Control '%s' has no parent window", {Control->Name()}));
    HDC dc = GetDeviceContext(parent, WindowHandle);
    ::SetViewportOrgEx(dc, Control->Left(), Control->Top(), nullptr);
    ::IntersectClipRect(dc, 0, 0, Control->Width(), Control->Height());
    return dc;
}

void TControlCanvas::CreateHandle() {
    if (!FControl) {
        TCanvas::CreateHandle();
        return;
    }
    if (!FContext) {
        // The window is made outside the registry lock: making it sends messages.
        TWinControl* owner = WindowControlOf(FControl);
        if (owner) owner->HandleNeeded();
        CriticalSectionGuard guard(CanvasRegistryLock());
        // Tested again under the lock, since making the window may have run handlers that already
        // gave the canvas its context.
        if (!FContext) {
            ContextWanted();
            HWND window = nullptr;
            HDC raw = GetDeviceContext(FControl, window);
            gdi::WindowDC dc(window, raw);  // given back if the window cannot list the canvas
            // The owner is not null here: for a windowless control without a parent,
            // GetDeviceContext has already thrown. Listing the canvas lets the window call the
            // context back before it goes.
            owner->FCanvases.push_back(this);
            FBoundControl = owner;
            FContext = std::move(dc);
            try {
                ContextTaken();
            } catch (...) {
                // The subclass refused the context, so the canvas leaves the window's list and the
                // context is given back before the error goes on.
                Unbind();
                FContext.Reset();
                throw;
            }
        }
    }
    SetHandle(FContext.Get());
}

// Gives the context back and takes the canvas off the window's list. WindowGoing calls this with
// the registry lock already held, which works because a critical section can be entered again by
// the same thread.
void TControlCanvas::FreeHandle() {
    CriticalSectionGuard guard(CanvasRegistryLock());
    if (!FContext) return;
    ContextReleasing();
    Unbind();
    if (FOrphaned.exchange(false) && !::IsWindow(FContext.Window())) {
        // The window went while the canvas was held, and the system took the context
        // back with it: nothing of it is ours to touch any more.
        if (CurrentHandle() == FContext.Get()) ForgetHandle();
        else SetHandle(nullptr);
        FContext.Abandon();
        return;
    }
    // The canvas lets go of the context before it is released, so it is not left holding a handle
    // that is no longer its own.
    SetHandle(nullptr);
    FContext.Reset();
}

void TControlCanvas::Unbind() noexcept {
    if (!FBoundControl) return;
    auto& list = FBoundControl->FCanvases;
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
    FBoundControl = nullptr;
}

// The window of the bound control goes. A canvas that somebody holds keeps its context
// until its last Unlock; every other one gives it back now.
void TControlCanvas::WindowGoing() {
    // Tries instead of waiting: the canvas's holder may itself be waiting for the registry lock,
    // which is held here, and the two would block each other for good.
    if (TryLock()) {
        ScopeExit unlock([this] { Unlock(); });
        FreeHandle();
        return;
    }
    // Unlisting it even though the context stays is what lets the loop in FreeDeviceContexts come
    // to its end.
    Unbind();
    FOrphaned = true;
}

void TControlCanvas::LockReleased() {
    // A cheap test without the registry lock, for the usual case of a canvas whose window is still
    // there.
    if (!FOrphaned.load()) return;
    CriticalSectionGuard guard(CanvasRegistryLock());
    // Another thread may have cleaned up since the first test, or taken the canvas again; in the
    // latter case the context stays until that holder lets go.
    if (!FOrphaned.load() || !TryLock()) return;
    ScopeExit unlock([this] { Unlock(); });
    FreeHandle();
}

// Takes the last canvas again and again instead of iterating, because WindowGoing removes it from
// this very list.
void TWinControl::FreeDeviceContexts() {
    CriticalSectionGuard guard(CanvasRegistryLock());
    while (!FCanvases.empty()) FCanvases.back()->WindowGoing();
}

// ---- TCustomControl ----------------------------------------------------------------------------

TCustomControl::TCustomControl(TComponent* AOwner)
    : TWinControl(AOwner), FCanvas(std::make_unique<TControlCanvas>()) {
    FCanvas->SetControl(this);
}

// The canvas goes before the base destructor runs, while the window and the list it has to leave
// still exist.
TCustomControl::~TCustomControl() { FCanvas.reset(); }

String TCustomControl::ClassName() const { return L"TCustomControl"; }

TCanvas* TCustomControl::Canvas() const { return FCanvas.get(); }

void TCustomControl::Dispatch(TMessage& Message) {
    switch (Message.Msg) {
    case WM_PAINT: WMPaint(Message); break;
    default: TWinControl::Dispatch(Message); break;
    }
}

// Painting runs from here through TWinControl's WMPaint, which sees the flag and calls
// PaintHandler, and on to the overridden PaintWindow and Paint. The flag is lowered even when
// Paint throws.
void TCustomControl::WMPaint(TMessage& Message) {
    SetControlState(ControlState() + csCustomPaint);
    ScopeExit painting([this] { SetControlState(ControlState() - csCustomPaint); });
    TWinControl::Dispatch(Message);
}

// Lends the caller's context to the canvas for one Paint. The lock keeps other threads off the
// canvas meanwhile, and the handle is cleared before unlocking, because the context is the
// caller's and must not be used after the return.
void TCustomControl::PaintWindow(HDC DC) {
    FCanvas->Lock();
    FCanvas->SetHandle(DC);
    ScopeExit bound([this] {
        FCanvas->SetHandle(nullptr);
        FCanvas->Unlock();
    });
    Paint();
}

void TCustomControl::Paint() {}

}  // namespace host
