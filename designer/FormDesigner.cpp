// The design surface: the form in design state, its grab handles, and the gestures of
// dropping, selecting, moving, resizing, nudging and deleting.

#include "FormDesigner.h"

#include "host/TypInfo.h"

#include <windowsx.h>

#include <algorithm>

namespace designer {

using namespace host;

namespace {

constexpr int HandleSize = 6;
const wchar_t* const HandleClass = L"DesignerGrabHandle";

// The designer's address is put in the window's user data only after the window is made, so the
// messages sent during creation take the default path. Exceptions are caught here because they
// must not pass through Windows' own frames.
LRESULT CALLBACK HandleProc(HWND window, UINT msg, WPARAM wParam, LPARAM lParam) {
    auto* designer = reinterpret_cast<TFormDesigner*>(::GetWindowLongPtrW(window, GWLP_USERDATA));
    if (!designer) return ::DefWindowProcW(window, msg, wParam, lParam);
    try {
        return designer->HandleMessage(window, msg, wParam, lParam);
    } catch (...) {
        Application->HandleException(nullptr);
        return 0;
    }
}

void RegisterHandleClass() {
    // The static makes the registration run once per process, on the first call. A class that
    // already exists is accepted. A failure is remembered too, so each later call throws again.
    static const bool registered = [] {
        WNDCLASSW wc{};
        wc.lpfnWndProc = HandleProc;
        wc.hInstance = ::GetModuleHandleW(nullptr);
        wc.lpszClassName = HandleClass;
        wc.hCursor = ::LoadCursorW(nullptr, IDC_ARROW);
        return ::RegisterClassW(&wc) != 0 || ::GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
    }();
    if (!registered) throw EOutOfResources(L"Cannot register the grab handles' window class");
}

// Opposite handles move along the same line and share a cursor: top left and bottom right one
// diagonal, top right and bottom left the other. The default covers the left and right sides.
const wchar_t* HandleCursor(THandleKind kind) {
    switch (kind) {
    case hkTopLeft:
    case hkBottomRight: return IDC_SIZENWSE;
    case hkTopRight:
    case hkBottomLeft: return IDC_SIZENESW;
    case hkTop:
    case hkBottom: return IDC_SIZENS;
    default: return IDC_SIZEWE;
    }
}

// A drag may go in any direction. From (50, 60) to (20, 10) it gives the rectangle (20, 10)-(50,
// 60), so width and height are never negative.
TRect Normalized(TPoint a, TPoint b) {
    return TRect{std::min(a.X, b.X), std::min(a.Y, b.Y), std::max(a.X, b.X), std::max(a.Y, b.Y)};
}

bool Intersects(const TRect& a, const TRect& b) {
    // The comparisons are strict, so rectangles that only share an edge do not meet: a band ending
    // at 40 does not pick a control starting at 40.
    return a.Left < b.Right && b.Left < a.Right && a.Top < b.Bottom && b.Top < a.Bottom;
}

TShiftState KeyShift() {
    TShiftState s;
    // A key message carries no modifiers, so they are read here. GetKeyState is negative while the
    // key is down.
    if (::GetKeyState(VK_SHIFT) < 0) s += ssShift;
    if (::GetKeyState(VK_CONTROL) < 0) s += ssCtrl;
    if (::GetKeyState(VK_MENU) < 0) s += ssAlt;
    return s;
}

}  // namespace

// ---- TDesignForm ------------------------------------------------------------------------------

TDesignForm::TDesignForm(HWND Surface) : TForm(nullptr), FSurface(Surface) {}

void TDesignForm::CreateParams(TCreateParams& Params) {
    TForm::CreateParams(Params);
    // A child of the surface with a caption and a sizing frame, and no system menu: the
    // form is closed with the designer's File commands, not its own button.
    Params.Style &= ~(WS_POPUP | WS_SYSMENU | WS_MINIMIZEBOX | WS_MAXIMIZEBOX);
    // WS_POPUP was taken out above because it cannot go together with WS_CHILD. The sizing frame
    // and caption let the user size and move the form on the surface with the ordinary window
    // handling.
    Params.Style |= WS_CHILD | WS_CAPTION | WS_THICKFRAME | WS_CLIPSIBLINGS | WS_CLIPCHILDREN;
    Params.ExStyle &= ~static_cast<DWORD>(WS_EX_APPWINDOW);
    Params.WndParent = FSurface;
}

// ---- TFormDesigner ----------------------------------------------------------------------------

TFormDesigner::TFormDesigner(HWND Surface) : FSurface(Surface) {
    RegisterHandleClass();
    // The form has no owner, so the destructor deletes it.
    FForm = new TDesignForm(Surface);
    FForm->SetDesigning(true);
    FForm->SetName(L"Form1");
    FForm->SetCaption(L"Form1");
    FForm->SetBounds(8, 8, 480, 360);
    // The form is hooked before it is shown, so the messages that showing it brings already pass
    // through DesignMessage.
    Hook(FForm);
    FForm->SetVisible(true);
}

TFormDesigner::~TFormDesigner() {
    // The handles are children of the form's window and carry this object's address, so they go
    // first.
    DestroyHandles();
    delete FForm;
}

// The lower limit of 2 keeps the divisions in Snap and the Shift+arrow step meaningful.
void TFormDesigner::SetGridSize(int Value) { FGrid = std::clamp(Value, 2, 64); }

int TFormDesigner::Snap(int Value) const {
    if (!FSnap || FGrid <= 1) return Value;
    // This rounds to the nearest grid line, halves away from zero. With a grid of 8, 11 gives (11
    // + 4) / 8 * 8 = 8 and 12 gives 16. Negative values are mirrored, so -12 gives -16, because
    // plain integer division would round them towards zero.
    const int half = FGrid / 2;
    return Value >= 0 ? (Value + half) / FGrid * FGrid : -((-Value + half) / FGrid * FGrid);
}

// ---- hooking the form's controls --------------------------------------------------------------

void TFormDesigner::Hook(TControl* Control) {
    // Each message of the control is offered to DesignMessage first and reaches the control's own
    // WndProc only when that returns false. Hooking a control twice just sets the same handler
    // again.
    Control->WindowProc = [this, Control](TMessage& m) {
        if (!DesignMessage(Control, m)) Control->WndProc(m);
    };
}

void TFormDesigner::Adopt() {
    // This has to run after a form was read from text, since controls made by the reader are not
    // hooked. Drop hooks its own control.
    for (TControl* c : Controls()) Hook(c);
}

std::vector<TControl*> TFormDesigner::Controls() const {
    std::vector<TControl*> out;
    std::function<void(TWinControl*)> walk = [&](TWinControl* parent) {
        for (int i = 0; i < parent->ControlCount(); ++i) {
            TControl* c = parent->Controls(i);
            // Ownership decides what belongs to the design. A control with another owner is
            // skipped together with its children. Parents come before their children in the
            // result.
            if (c->Owner() != FForm) continue;
            out.push_back(c);
            if (auto* w = dynamic_cast<TWinControl*>(c)) walk(w);
        }
    };
    walk(FForm);
    return out;
}

bool TFormDesigner::DesignMessage(TControl* Sender, TMessage& Message) {
    // Returning true means the message is done and the control never sees it. Returning false lets
    // the control handle it as usual.
    const bool isForm = Sender == FForm;
    switch (Message.Msg) {
    case WM_WINDOWPOSCHANGED: {
        // The layout moves selected controls too (an aligned one when the form resizes):
        // the handles follow wherever the move came from.
        if (isForm || std::find(FSelection.begin(), FSelection.end(), Sender) == FSelection.end()) return false;
        host::TComponentWatch watch(Sender);
        // The control handles the message first, so the handles are placed by its new bounds. True
        // is returned because the message has been delivered already and Hook would deliver it a
        // second time. The watch covers a control that is destroyed meanwhile.
        Sender->WndProc(Message);
        if (!watch.Gone()) UpdateHandles();
        return true;
    }
    case WM_NCHITTEST:
        // A control's frame, scroll bars and header are all "the control" here; the form
        // keeps its caption and sizing frame.
        if (isForm) return false;
        Message.Result = HTCLIENT;
        return true;
    case WM_SETCURSOR:
        // Over the form's caption and frame the default handling stays, so the sizing cursors
        // appear there.
        if (isForm && LOWORD(Message.LParam) != HTCLIENT) return false;
        ::SetCursor(::LoadCursorW(nullptr, FDropClass ? IDC_CROSS : IDC_ARROW));
        Message.Result = TRUE;
        return true;
    // Windows sends the second press of a quick pair as a double click. It is handled as a press,
    // so a drag can start with it too.
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
        MouseDown(Sender, ToForm(Sender, TPoint{GET_X_LPARAM(Message.LParam), GET_Y_LPARAM(Message.LParam)}),
                  (Message.WParam & MK_SHIFT) != 0);
        Message.Result = 0;
        return true;
    case WM_MOUSEMOVE:
        MouseMove(ToForm(Sender, TPoint{GET_X_LPARAM(Message.LParam), GET_Y_LPARAM(Message.LParam)}));
        Message.Result = 0;
        return true;
    case WM_LBUTTONUP:
        MouseUp(ToForm(Sender, TPoint{GET_X_LPARAM(Message.LParam), GET_Y_LPARAM(Message.LParam)}),
                (Message.WParam & MK_SHIFT) != 0);
        Message.Result = 0;
        return true;
    case WM_CAPTURECHANGED:
        // LParam is the window that gets the mouse capture. If it is not the form, no further
        // moves or button release can be counted on, so the drag ends here.
        if (FDrag != dgNone && reinterpret_cast<HWND>(Message.LParam) != FForm->WindowHandle()) CancelDrag();
        return false;
    case WM_RBUTTONDOWN:
    case WM_RBUTTONUP:
    case WM_RBUTTONDBLCLK:
    case WM_MBUTTONDOWN:
    case WM_MBUTTONUP:
    case WM_MBUTTONDBLCLK:
    case WM_MOUSEWHEEL:
    case WM_CONTEXTMENU:
    case WM_CHAR:
    case WM_KEYUP:
    case WM_SYSCHAR:
        // These messages are swallowed, so a control being designed neither scrolls, opens its
        // menu nor takes text.
        Message.Result = 0;
        return true;
    case CN_KEYDOWN:
    case CN_KEYUP:
    case CN_CHAR:
    case CN_SYSKEYDOWN:
    case CN_SYSCHAR:
        // Not the control's: the key goes on to the window, where the designer takes it.
        Message.Result = 0;
        return true;
    case WM_KEYDOWN:
        // A key that reached a control goes on to the form: what it does (Delete, Ctrl+Z)
        // may destroy the control, which must not happen inside the control's own message.
        if (!isForm) ::PostMessageW(FForm->WindowHandle(), WM_KEYDOWN, Message.WParam, Message.LParam);
        else KeyDown(static_cast<UINT>(Message.WParam), KeyShift());
        Message.Result = 0;
        return true;
    default: return false;
    }
}

TPoint TFormDesigner::ToForm(TControl* Sender, TPoint P) const {
    auto* w = dynamic_cast<TWinControl*>(Sender);
    // Points of the form itself are already right. A control without a window, or one whose window
    // is not there yet, gets its point back unchanged.
    if (!w || Sender == FForm || !w->WindowHandle() || !FForm->WindowHandle()) return P;
    POINT p{P.X, P.Y};
    ::MapWindowPoints(w->WindowHandle(), FForm->WindowHandle(), &p, 1);
    return TPoint{p.x, p.y};
}

TRect TFormDesigner::FormRect(TControl* Control) const {
    // BoundsRect is relative to the parent. For a button at (10, 10)-(85, 35) on a panel whose
    // client area starts at (100, 50) in the form, the result is (110, 60)-(185, 85). Without both
    // windows the plain bounds are returned.
    TRect r = Control->BoundsRect();
    TWinControl* parent = Control->Parent();
    if (!parent || parent == FForm || !parent->WindowHandle() || !FForm->WindowHandle()) return r;
    POINT pts[2] = {{r.Left, r.Top}, {r.Right, r.Bottom}};
    ::MapWindowPoints(parent->WindowHandle(), FForm->WindowHandle(), pts, 2);
    return TRect{pts[0].x, pts[0].y, pts[1].x, pts[1].y};
}

TWinControl* TFormDesigner::ContainerAt(TControl* Sender) const {
    // The search starts at the control under the mouse and goes up. Over a button on a panel it
    // finds the panel, and if nothing on the way accepts controls the form is used.
    for (TControl* c = Sender; c && c != FForm; c = c->Parent()) {
        auto* w = dynamic_cast<TWinControl*>(c);
        if (w && c->Owner() == FForm && c->ControlStyle().Contains(csAcceptsControls)) return w;
    }
    return FForm;
}

// ---- the mouse ---------------------------------------------------------------------------------

void TFormDesigner::MouseDown(TControl* Sender, TPoint P, bool Shift) {
    // A drag still in progress is ended first, so its move is reported and its state does not mix
    // with the new one.
    CancelDrag();
    // The form takes the focus so that the keys for nudging and deleting arrive at its window.
    if (FForm->WindowHandle() && ::GetFocus() != FForm->WindowHandle()) ::SetFocus(FForm->WindowHandle());
    FStart = FLast = P;
    FMoved = false;
    if (FDropClass) {
        FDrag = dgDrop;
        FDropParent = ContainerAt(Sender);
        // The start is snapped here and the end in MouseUp, so both corners of the new control lie
        // on the grid.
        FStart = FLast = TPoint{Snap(P.X), Snap(P.Y)};
    } else if (Sender == FForm) {
        // A plain press on the form clears the selection at once. With Shift it is kept, and
        // MouseUp adds the controls in the band to it.
        if (!Shift) ClearSelection();
        FDrag = dgRubber;
    } else {
        if (Shift) {
            // Shift+click only adds the control or takes it out. It returns before the capture is
            // set, so no drag begins.
            Select(Sender, true);
            return;
        }
        // A press on a control that is already selected keeps the whole selection, so a group can
        // be dragged by any of its members.
        if (!IsSelected(Sender)) Select(Sender);
        FDrag = dgMove;
        // FOriginal runs parallel to FSelection by index. Moves are computed from these bounds and
        // not from the present ones, so rounding to the grid does not add up during the drag.
        FOriginal.clear();
        for (TControl* c : FSelection) FOriginal.push_back(c->BoundsRect());
    }
    ::SetCapture(FForm->WindowHandle());
}

void TFormDesigner::MouseMove(TPoint P) {
    if (FDrag == dgNone) return;
    FLast = P;
    const int dx = P.X - FStart.X, dy = P.Y - FStart.Y;
    switch (FDrag) {
    case dgDrop:
    case dgRubber:
        DrawBand();
        break;
    case dgMove: {
        // The selection may have changed during the drag. The indexes would then no longer match,
        // so the move is skipped.
        if (FSelection.empty() || FOriginal.size() != FSelection.size()) return;
        // Once FMoved is set this test no longer applies, so a control can be dragged back to
        // exactly where it was.
        if (!FMoved && std::abs(dx) < 2 && std::abs(dy) < 2) return;  // a click, not a drag yet
        FMoved = true;
        // The first control snaps to the grid; the others keep their places to it.
        const int sx = Snap(FOriginal[0].Left + dx) - FOriginal[0].Left;
        // With a grid of 8, a first control at Top 13 and dy 10, Snap(23) is 24 and sy is 11.
        // Another control at Top 50 then goes to 61, which need not lie on the grid.
        const int sy = Snap(FOriginal[0].Top + dy) - FOriginal[0].Top;
        for (size_t i = 0; i < FSelection.size(); ++i) {
            const TRect& o = FOriginal[i];
            FSelection[i]->SetBounds(o.Left + sx, o.Top + sy, o.Width(), o.Height());
        }
        UpdateHandles();
        break;
    }
    case dgResize: {
        if (FSelection.size() != 1 || FOriginal.size() != 1) return;
        TRect r = FOriginal[0];
        // A corner moves two edges and a side moves one. Only the edges that move are snapped, so
        // the opposite ones stay where they were even if they are off the grid.
        const THandleKind k = FResizeKind;
        if (k == hkTopLeft || k == hkLeft || k == hkBottomLeft) r.Left = Snap(r.Left + dx);
        if (k == hkTopRight || k == hkRight || k == hkBottomRight) r.Right = Snap(r.Right + dx);
        if (k == hkTopLeft || k == hkTop || k == hkTopRight) r.Top = Snap(r.Top + dy);
        if (k == hkBottomLeft || k == hkBottom || k == hkBottomRight) r.Bottom = Snap(r.Bottom + dy);
        // Width and height stay at 2 or more. With Left at 40, dragging the right edge to 16 gives
        // a Right of 42.
        if (r.Right - r.Left < 2) r.Right = r.Left + 2;
        if (r.Bottom - r.Top < 2) r.Bottom = r.Top + 2;
        FMoved = true;
        FSelection[0]->SetBounds(r.Left, r.Top, r.Width(), r.Height());
        UpdateHandles();
        break;
    }
    default: break;
    }
}

void TFormDesigner::MouseUp(TPoint P, bool Shift) {
    // A button release without a drag, as after Shift+click, does nothing.
    if (FDrag == dgNone) return;
    const TDrag drag = FDrag;
    if (FBandShown) DrawBand();  // takes the band off
    FBandShown = false;
    // FDrag is cleared before the capture is released. ReleaseCapture sends WM_CAPTURECHANGED at
    // once, and with a drag still set that would run CancelDrag in the middle of this method. The
    // local copy tells what to finish.
    FDrag = dgNone;
    if (::GetCapture() == FForm->WindowHandle()) ::ReleaseCapture();
    switch (drag) {
    case dgDrop: {
        const TPoint end{Snap(P.X), Snap(P.Y)};
        TRect r = Normalized(FStart, end);
        // Less than 4 both ways counts as a click. With a grid of 8, a press at (17, 22) and a
        // release at (18, 23) both snap to (16, 24). The empty rectangle makes Drop keep the
        // control's own size.
        if (r.Width() < 4 && r.Height() < 4) r = TRect{FStart.X, FStart.Y, FStart.X, FStart.Y};
        // Into the container's client coordinates.
        if (FDropParent != FForm && FDropParent->WindowHandle()) {
            POINT pts[2] = {{r.Left, r.Top}, {r.Right, r.Bottom}};
            ::MapWindowPoints(FForm->WindowHandle(), FDropParent->WindowHandle(), pts, 2);
            r = TRect{pts[0].x, pts[0].y, pts[1].x, pts[1].y};
        }
        // The class is copied and cleared before OnDropDone, which makes the owner reset the
        // choice as well. One choice places one component, and the choice is gone even if Drop
        // throws.
        const TClassInfo* cls = FDropClass;
        FDropClass = nullptr;
        if (OnDropDone) OnDropDone();
        Drop(cls, FDropParent, r);
        break;
    }
    case dgRubber: {
        const TRect band = Normalized(FStart, P);
        // A band under 2 pixels both ways was a click. MouseDown has already dealt with the
        // selection for that.
        if (band.Width() < 2 && band.Height() < 2) break;
        std::vector<TControl*> picked = Shift ? FSelection : std::vector<TControl*>{};
        // Only direct children of the form are looked at. Their bounds are in the form's
        // coordinates like the band, so nothing has to be mapped.
        for (int i = 0; i < FForm->ControlCount(); ++i) {
            TControl* c = FForm->Controls(i);
            if (c->Owner() == FForm && Intersects(band, c->BoundsRect()) &&
                std::find(picked.begin(), picked.end(), c) == picked.end())
                picked.push_back(c);
        }
        SetSelection(picked);
        break;
    }
    case dgMove:
    case dgResize:
        // A press and release without movement reports no change.
        if (FMoved) Changed();
        break;
    default: break;
    }
}

// Ending a drag early does not take a move or resize back: the controls keep the bounds they have
// reached, and that is reported as a change. A class chosen for dropping also stays chosen, so the
// next press starts a new drop.
void TFormDesigner::CancelDrag() {
    if (FDrag == dgNone) return;
    if (FBandShown) DrawBand();
    FBandShown = false;
    const TDrag drag = FDrag;
    FDrag = dgNone;
    if (::GetCapture() == FForm->WindowHandle()) ::ReleaseCapture();
    if ((drag == dgMove || drag == dgResize) && FMoved) Changed();
}

void TFormDesigner::DrawBand() {
    HWND form = FForm->WindowHandle();
    if (!form) return;
    // Over the controls: a cache context without clipping to the children.
    HDC dc = ::GetDCEx(form, nullptr, DCX_CACHE);
    if (!dc) return;
    // DrawFocusRect inverts pixels, so drawing the same rectangle a second time removes it. FBand
    // must therefore hold exactly the rectangle that was drawn last.
    if (FBandShown) {
        RECT old{FBand.Left, FBand.Top, FBand.Right, FBand.Bottom};
        ::DrawFocusRect(dc, &old);
        FBandShown = false;
    }
    if (FDrag == dgDrop || FDrag == dgRubber) {
        // For a drop the band follows the grid and shows the bounds the control will get. For
        // selecting it follows the mouse exactly.
        const TPoint end = FDrag == dgDrop ? TPoint{Snap(FLast.X), Snap(FLast.Y)} : FLast;
        FBand = Normalized(FStart, end);
        RECT r{FBand.Left, FBand.Top, FBand.Right, FBand.Bottom};
        ::DrawFocusRect(dc, &r);
        FBandShown = true;
    }
    ::ReleaseDC(form, dc);
}

// ---- dropping ----------------------------------------------------------------------------------

String TFormDesigner::UniqueName(const String& ClassName) const {
    // The leading T is dropped, so the first TButton becomes Button1 and the next Button2. A class
    // name of a single letter is kept whole.
    String base = ClassName.size() > 1 && (ClassName[0] == L'T' || ClassName[0] == L't') ? ClassName.substr(1) : ClassName;
    for (int n = 1;; ++n) {
        const String name = base + IntToStr(n);
        // The form is not one of its own components, so its name is compared separately. Numbers
        // freed by deleted components are used again.
        if (!FForm->FindComponent(name) && !SameText(name, FForm->Name())) return name;
    }
}

TControl* TFormDesigner::Drop(const TClassInfo* Class, TWinControl* Parent, TRect Bounds) {
    if (!Class) return nullptr;
    if (!Parent) Parent = FForm;
    // The form becomes the owner whatever the parent is. The walks over the controls, the
    // selection and the naming all depend on that.
    TComponent* made = Class->Create(FForm);
    auto* control = dynamic_cast<TControl*>(made);
    if (!control) {
        // The class may make a component that is no control. It is deleted before throwing, or it
        // would stay on the form unseen and go into the saved text.
        delete made;
        throw EInvalidOperation(Format(L"A %s is no control and cannot be placed on a form", {Class->Name()}));
    }
    try {
        control->SetName(UniqueName(Class->Name()));
        // Captions start as the name, as the classic designers do.
        if (const TPropInfo* caption = Class->FindProperty(L"Caption"))
            if (caption->GetText(control).empty()) caption->SetText(control, control->Name());
        // Width and height are decided separately: a rectangle of 60 by 0 gives a control 60 wide
        // with its own height.
        const int w = Bounds.Width() > 0 ? Bounds.Width() : control->Width();
        const int h = Bounds.Height() > 0 ? Bounds.Height() : control->Height();
        control->SetBounds(Bounds.Left, Bounds.Top, w, h);
        control->SetParent(Parent);
        // The control is hooked before its window is made, so that window's first messages already
        // pass through the designer. Making the window now, and not later, lets a failure end in
        // the catch below, which removes the control.
        Hook(control);
        if (auto* w2 = dynamic_cast<TWinControl*>(control)) w2->HandleNeeded();
    } catch (...) {
        delete control;
        throw;
    }
    // Changed comes before Select so that the state with the new control is recorded first and the
    // new selection then goes with it. In the other order the entry from before the drop would get
    // the selection.
    Changed();
    Select(control);
    return control;
}

// ---- selection ---------------------------------------------------------------------------------

bool TFormDesigner::IsSelected(TControl* Control) const {
    return std::find(FSelection.begin(), FSelection.end(), Control) != FSelection.end();
}

void TFormDesigner::Select(TControl* Control, bool Add) {
    // The form itself is never part of the selection. Choosing it, or nothing, clears the
    // selection unless controls are being added.
    if (!Control || Control == FForm) {
        if (!Add) ClearSelection();
        return;
    }
    std::vector<TControl*> s = Add ? FSelection : std::vector<TControl*>{};
    auto it = std::find(s.begin(), s.end(), Control);
    if (Add && it != s.end()) s.erase(it);  // Shift+click takes a selected control out
    else if (it == s.end()) s.push_back(Control);
    SetSelection(s);
}

void TFormDesigner::SetSelection(const std::vector<TControl*>& Controls) {
    // The list is filtered down to controls the form owns, without nulls, the form or duplicates,
    // and the order is kept. The order matters: the first control is the one that snaps to the
    // grid in a move.
    std::vector<TControl*> s;
    for (TControl* c : Controls)
        if (c && c != FForm && c->Owner() == FForm && std::find(s.begin(), s.end(), c) == s.end()) s.push_back(c);
    // The same selection in the same order fires no event. The handles are still placed again,
    // which callers use after controls have changed their size.
    if (s == FSelection) {
        UpdateHandles();
        return;
    }
    FSelection = std::move(s);
    SelectionChanged();
}

void TFormDesigner::SelectionChanged() {
    UpdateHandles();
    if (OnSelectionChange) OnSelectionChange();
}

HWND TFormDesigner::GrabHandle(THandleKind Kind) const {
    // Null is returned unless exactly one control is selected, since the handles cannot resize
    // several.
    return FSelection.size() == 1 && FHandlesActive ? FHandles[Kind] : nullptr;
}

void TFormDesigner::DestroyHandles() {
    for (HWND& h : FHandles) {
        // Handles are destroyed by Windows along with the form's window, so a stored handle may
        // already be gone.
        if (h && ::IsWindow(h)) ::DestroyWindow(h);
        h = nullptr;
    }
}

void TFormDesigner::UpdateHandles() {
    HWND form = FForm->WindowHandle();
    if (!form) return;
    if (FSelection.empty()) {
        // The handle windows are only hidden, not destroyed, and are used again for the next
        // selection.
        for (HWND h : FHandles)
            if (h) ::ShowWindow(h, SW_HIDE);
        return;
    }
    // The handles go around the rectangle that encloses all selected controls, in the form's
    // coordinates, since the controls may have different parents.
    TRect r = FormRect(FSelection[0]);
    for (TControl* c : FSelection) {
        const TRect o = FormRect(c);
        r = TRect{std::min(r.Left, o.Left), std::min(r.Top, o.Top), std::max(r.Right, o.Right), std::max(r.Bottom, o.Bottom)};
    }
    // With several controls selected the handles only mark them: they are painted grey and do not
    // start a resize.
    FHandlesActive = FSelection.size() == 1;
    const int cx = (r.Left + r.Right) / 2, cy = (r.Top + r.Bottom) / 2;
    // The places run clockwise from the top left. The index becomes the handle window's id, which
    // HandleMessage casts back to THandleKind, so this order must match that enum.
    const POINT centres[8] = {{r.Left, r.Top},     {cx, r.Top},    {r.Right, r.Top}, {r.Right, cy},
                              {r.Right, r.Bottom}, {cx, r.Bottom}, {r.Left, r.Bottom}, {r.Left, cy}};
    for (int i = 0; i < 8; ++i) {
        HWND& h = FHandles[i];
        // When the form's window was made anew, a handle may still belong to the old one. It is
        // replaced by a new child of the present window.
        if (h && ::GetParent(h) != form) {
            ::DestroyWindow(h);
            h = nullptr;
        }
        if (!h) {
            h = ::CreateWindowExW(0, HandleClass, L"", WS_CHILD | WS_CLIPSIBLINGS, 0, 0, HandleSize, HandleSize, form,
                                  reinterpret_cast<HMENU>(static_cast<INT_PTR>(i)), ::GetModuleHandleW(nullptr), nullptr);
            if (!h) throw EOutOfResources(L"Cannot make a grab handle");
            ::SetWindowLongPtrW(h, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
        }
        ::SetWindowPos(h, HWND_TOP, centres[i].x - HandleSize / 2, centres[i].y - HandleSize / 2, HandleSize, HandleSize,
                       SWP_NOACTIVATE | SWP_SHOWWINDOW);
        ::InvalidateRect(h, nullptr, TRUE);
    }
}

LRESULT TFormDesigner::HandleMessage(HWND Window, UINT Msg, WPARAM WParam, LPARAM LParam) {
    // The id given at creation is the index 0 to 7, and the mask keeps the value in that range.
    const auto kind = static_cast<THandleKind>(::GetDlgCtrlID(Window) & 7);
    switch (Msg) {
    case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC dc = ::BeginPaint(Window, &ps);
        RECT r;
        ::GetClientRect(Window, &r);
        ::FillRect(dc, &r, static_cast<HBRUSH>(::GetStockObject(FHandlesActive ? BLACK_BRUSH : GRAY_BRUSH)));
        ::EndPaint(Window, &ps);
        return 0;
    }
    // WM_PAINT fills the whole handle, so erasing first would only flicker.
    case WM_ERASEBKGND: return 1;
    case WM_SETCURSOR:
        ::SetCursor(::LoadCursorW(nullptr, FHandlesActive ? HandleCursor(kind) : IDC_ARROW));
        return TRUE;
    case WM_LBUTTONDOWN: {
        if (!FHandlesActive || FSelection.size() != 1) return 0;
        CancelDrag();
        // The point is mapped to the form because the capture goes there. The later moves arrive
        // in the form's coordinates and are measured against this start.
        POINT p{GET_X_LPARAM(LParam), GET_Y_LPARAM(LParam)};
        ::MapWindowPoints(Window, FForm->WindowHandle(), &p, 1);
        FDrag = dgResize;
        FResizeKind = kind;
        FStart = FLast = TPoint{p.x, p.y};
        FMoved = false;
        // Resizing works on the one selected control, so FOriginal holds just its bounds, relative
        // to its parent. The mouse only adds differences to them, so they need no mapping.
        FOriginal = {FSelection[0]->BoundsRect()};
        ::SetCapture(FForm->WindowHandle());
        return 0;
    }
    case WM_MOUSEMOVE:
    case WM_LBUTTONUP: {
        // Moves that arrive at the handle itself are mapped and passed on. Without a drag in
        // progress both methods return at once.
        POINT p{GET_X_LPARAM(LParam), GET_Y_LPARAM(LParam)};
        ::MapWindowPoints(Window, FForm->WindowHandle(), &p, 1);
        if (Msg == WM_MOUSEMOVE) MouseMove(TPoint{p.x, p.y});
        else MouseUp(TPoint{p.x, p.y}, (WParam & MK_SHIFT) != 0);
        return 0;
    }
    default: return ::DefWindowProcW(Window, Msg, WParam, LParam);
    }
}

// ---- keys and editing --------------------------------------------------------------------------

bool TFormDesigner::KeyDown(UINT Key, TShiftState Shift) {
    // With Ctrl or Alt down the key belongs to the owner's shortcuts, so Ctrl+Delete does not
    // delete the selection here. Without a handler the key counts as unused.
    if (Shift.Contains(ssCtrl) || Shift.Contains(ssAlt)) return OnShortcut && OnShortcut(Key, Shift);
    // An arrow key moves by one pixel and with Shift by one grid step. The result is not snapped,
    // so a control at 13 with a grid of 8 goes to 21.
    const int step = Shift.Contains(ssShift) ? FGrid : 1;
    switch (Key) {
    case VK_LEFT: Nudge(-step, 0); return true;
    case VK_RIGHT: Nudge(step, 0); return true;
    case VK_UP: Nudge(0, -step); return true;
    case VK_DOWN: Nudge(0, step); return true;
    case VK_DELETE: DeleteSelection(); return true;
    case VK_ESCAPE:
        // Escape goes outwards one step at a time: it ends a drag, then selects the parent of a
        // single nested control, and at last clears the selection.
        if (FDrag != dgNone) CancelDrag();
        else if (FSelection.size() == 1 && FSelection[0]->Parent() != FForm) Select(FSelection[0]->Parent());
        else ClearSelection();
        return true;
    default: return OnShortcut && OnShortcut(Key, Shift);
    }
}

void TFormDesigner::Nudge(int DX, int DY) {
    if (FSelection.empty()) return;
    // All selected controls move by the same amount, each within its own parent. Each key press is
    // reported as one change.
    for (TControl* c : FSelection) c->SetBounds(c->Left() + DX, c->Top() + DY, c->Width(), c->Height());
    UpdateHandles();
    Changed();
}

void TFormDesigner::DeleteSelection() {
    if (FSelection.empty()) return;
    // A control whose parent goes too goes with it.
    std::vector<TControl*> doomed;
    for (TControl* c : FSelection) {
        // With a panel and a button on it both selected, only the panel is collected. The button
        // goes with it and must not be deleted a second time. IsSelected reads FSelection, so this
        // has to be done before it is cleared.
        bool inside = false;
        for (TControl* p = c->Parent(); p && p != FForm; p = p->Parent())
            if (IsSelected(p)) inside = true;
        if (!inside) doomed.push_back(c);
    }
    // The selection is emptied before the deletes, so code that runs during them, such as
    // UpdateHandles, does not reach a control that is gone.
    FSelection.clear();
    for (TControl* c : doomed) delete c;
    // The history's entry before the deletion keeps the selection that was deleted.
    Changed();
    SelectionChanged();
}

void TFormDesigner::ClearForm() {
    // The form object stays, with its window and its hook, and only its components go. The count
    // is read anew before each deletion because one component may take others with it. No change
    // is reported for the deletions, so recording the result is up to the caller.
    CancelDrag();
    FSelection.clear();
    UpdateHandles();
    while (FForm->ComponentCount() > 0) delete FForm->Components(FForm->ComponentCount() - 1);
    SelectionChanged();
}

void TFormDesigner::Changed() {
    if (OnChanged) OnChanged();
}

}  // namespace designer
