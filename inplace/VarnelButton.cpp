// The button strip of TVarnelEdit: where it lies, the text area it leaves, how it is
// painted (a raised button with three dots for the ellipsis style, a combo-box arrow for
// the list styles) around the edit's own painting of its text, and the mouse on it: a
// press tracked with the mouse captured, drawn pressed while the pointer stays on it, a
// drag from the arrow into the open list handed over to the list, the arrow cursor over
// the button and no double clicks there.
#include "inplace/VarnelEdit.h"

#include "host/Forms.h"

#include <windowsx.h>

namespace varnel {

namespace {

// Keeps a device context's state (its clipping above all) for one scope.
class SavedDC {
public:
    explicit SavedDC(HDC dc) noexcept : FDC(dc), FState(::SaveDC(dc)) {}
    SavedDC(const SavedDC&) = delete;
    SavedDC& operator=(const SavedDC&) = delete;
    ~SavedDC() {
        if (FState) ::RestoreDC(FDC, FState);
    }

private:
    HDC FDC;
    int FState;
};

RECT ToRECT(const TRect& r) { return RECT{r.Left, r.Top, r.Right, r.Bottom}; }

}  // namespace

// ---- geometry ---------------------------------------------------------------------------------

TRect TVarnelEdit::ButtonRect() const { return TRect{Width() - FButtonWidth, 0, Width(), Height()}; }

bool TVarnelEdit::OverButton(TPoint P) const { return host::PtInRect(ButtonRect(), P) || OverEllipsis(P); }

TRect TVarnelEdit::EllipsisRect() const {
    if (FEditStyle != etsPickListEllipsis) return TRect{};
    return TRect{Width() - 2 * FButtonWidth, 0, Width() - FButtonWidth, Height()};
}

bool TVarnelEdit::OverEllipsis(TPoint P) const { return host::PtInRect(EllipsisRect(), P); }

TRect TVarnelEdit::TextArea() const {
    const int margin = ScaleValue(2);  // 2 pixels at 96 DPI
    TRect r{margin, margin, Width() - margin, Height()};
    if (FEditStyle != etsSimple) r.Right -= FButtonWidth;
    if (FEditStyle == etsPickListEllipsis) r.Right -= FButtonWidth;
    return r;
}

void TVarnelEdit::BoundsChanged() {
    UpdateButtonWidth();
    if (!HandleAllocated()) return;
    RECT r = ToRECT(TextArea());
    ::SendMessageW(WindowHandle(), EM_SETRECTNP, 0, reinterpret_cast<LPARAM>(&r));
    ::SendMessageW(WindowHandle(), EM_SCROLLCARET, 0, 0);
#if HOST_FLAVOUR >= 40
    if (host::SysLocale.FarEast) PlaceComposition(r);
#endif
}

// The scroll bar's width at the editor's DPI, as the system has it for that DPI.
void TVarnelEdit::UpdateButtonWidth() { FButtonWidth = host::SystemMetricForDpi(SM_CXVSCROLL, CurrentDpi()); }

void TVarnelEdit::DpiChanged(int OldDpi, int NewDpi) {
    TCustomInplaceEdit::DpiChanged(OldDpi, NewDpi);
    BoundsChanged();
    if (HandleAllocated()) ::InvalidateRect(WindowHandle(), nullptr, TRUE);
}

// ---- painting ---------------------------------------------------------------------------------

// The edit paints only what the paint handler hands it: the button first, then the text
// with the button's strip clipped away.
void TVarnelEdit::WMPaint(TMessage& Message) { PaintHandler(Message); }

void TVarnelEdit::PaintWindow(HDC DC) {
    if (FEditStyle == etsSimple) {
        TCustomInplaceEdit::PaintWindow(DC);
        return;
    }
    SavedDC saved(DC);
    RECT r = ToRECT(ButtonRect());
    if (HasList()) {
        UINT flags = 0;
        if (!FActiveList) flags = DFCS_INACTIVE;
        else if (FPressed && !FEllipsisTracked) flags = DFCS_FLAT | DFCS_PUSHED;
        ::DrawFrameControl(DC, &r, DFC_SCROLL, DFCS_SCROLLCOMBOBOX | flags);
    } else {
        PaintEllipsis(DC, r, FPressed);
    }
    ::ExcludeClipRect(DC, r.left, r.top, r.right, r.bottom);
    if (FEditStyle == etsPickListEllipsis) {
        RECT e = ToRECT(EllipsisRect());
        PaintEllipsis(DC, e, FPressed && FEllipsisTracked);
        ::ExcludeClipRect(DC, e.left, e.top, e.right, e.bottom);
    }
    TCustomInplaceEdit::PaintWindow(DC);
}

// A raised button (flat while pressed) with three black squares in its middle, moved one
// pixel down and right while pressed.
void TVarnelEdit::PaintEllipsis(HDC DC, const RECT& R, bool Pressed) const {
    RECT edge = R;
    ::DrawEdge(DC, &edge, EDGE_RAISED, BF_RECT | BF_MIDDLE | (Pressed ? BF_FLAT : 0));
    const int w = std::max(FButtonWidth >> 3, 1);
    const int p = Pressed ? 1 : 0;
    const int x = R.left + ((R.right - R.left) >> 1) - 1 + p;
    const int y = R.top + ((R.bottom - R.top) >> 1) - 1 + p;
    ::PatBlt(DC, x, y, w, w, BLACKNESS);
    ::PatBlt(DC, x - 2 * w, y, w, w, BLACKNESS);
    ::PatBlt(DC, x + 2 * w, y, w, w, BLACKNESS);
}

// ---- tracking a press ---------------------------------------------------------------------------

void TVarnelEdit::TrackButton(int X, int Y) {
    const TPoint p{X, Y};
    const bool pressed = FEllipsisTracked ? OverEllipsis(p) : host::PtInRect(ButtonRect(), p) || OverEllipsis(p);
    if (pressed == FPressed) return;
    FPressed = pressed;
    if (!HandleAllocated()) return;
    // Only the button changes: no erasing, nothing else repainted.
    RECT r = ToRECT(FEllipsisTracked ? EllipsisRect() : ButtonRect());
    ::InvalidateRect(WindowHandle(), &r, FALSE);
}

void TVarnelEdit::StopTracking() {
    if (!FTracking) return;
    TrackButton(-1, -1);
    FTracking = false;
    FEllipsisTracked = false;
    SetMouseCapture(false);
}

// A press on the button is the button's: the edit's own handling (caret, selection,
// dragging a selection) never sees it. The edit would have taken the focus; so does the
// editor.
void TVarnelEdit::DefaultHandler(TMessage& Message) {
    if (Message.Msg == WM_LBUTTONDOWN && FEditStyle != etsSimple && OverButton(Message.Pos())) {
        if (::GetFocus() != WindowHandle()) ::SetFocus(WindowHandle());
        return;
    }
    TCustomInplaceEdit::DefaultHandler(Message);
}

void TVarnelEdit::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
    if (Button == host::mbLeft && OverEllipsis(TPoint{X, Y})) {
        // The ellipsis beside an arrow: the list closes without a choice, the press is tracked.
        if (FListVisible) {
            host::TComponentWatch watch(this);
            CloseUp(false);
            if (watch.Gone()) return;
        }
        SetMouseCapture(true);
        FTracking = true;
        FEllipsisTracked = true;
        TrackButton(X, Y);
    } else if (Button == host::mbLeft && FEditStyle != etsSimple && OverButton(TPoint{X, Y})) {
        if (FListVisible) {
            CloseUp(true);
        } else {
            SetMouseCapture(true);
            FTracking = true;
            TrackButton(X, Y);
            if (HasList()) DropDown();
        }
    }
    TCustomInplaceEdit::MouseDown(Button, Shift, X, Y);
}

void TVarnelEdit::MouseMove(TShiftState Shift, int X, int Y) {
    if (FTracking) TrackButton(X, Y);
    if (FListVisible && FActiveList && FActiveList->HandleAllocated()) {
        HWND list = FActiveList->WindowHandle();
        POINT p{X, Y};
        ::MapWindowPoints(WindowHandle(), list, &p, 1);
        RECT client;
        ::GetClientRect(list, &client);
        if (::PtInRect(&client, p)) {
            // The list takes the drag over: it tracks the pointer from here on.
            StopTracking();
            ::SendMessageW(list, WM_LBUTTONDOWN, 0, MAKELPARAM(static_cast<WORD>(p.x), static_cast<WORD>(p.y)));
            return;
        }
    }
    TCustomInplaceEdit::MouseMove(Shift, X, Y);
}

void TVarnelEdit::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) {
    const bool wasPressed = FPressed;
    const bool onEllipsis = FEditStyle == etsEllipsis || FEllipsisTracked;
    StopTracking();
    if (Button == host::mbLeft && onEllipsis && wasPressed) {
        host::TComponentWatch watch(this);
        EditButtonClick();
        if (watch.Gone()) return;
    }
    TCustomInplaceEdit::MouseUp(Button, Shift, X, Y);
}

// ---- the pointer over the button ------------------------------------------------------------------

// The second press of a double click on the button is dropped: the button is no part of
// the text, so no double click reaches the host from there.
void TVarnelEdit::WMLButtonDblClk(TMessage& Message) {
    if (FEditStyle != etsSimple && OverButton(TPoint{GET_X_LPARAM(Message.LParam), GET_Y_LPARAM(Message.LParam)})) return;
    TCustomInplaceEdit::Dispatch(Message);
}

// The arrow over the button, the edit's own cursor over the text.
void TVarnelEdit::WMSetCursor(TMessage& Message) {
    if (FEditStyle != etsSimple && HandleAllocated()) {
        POINT p;
        ::GetCursorPos(&p);
        ::ScreenToClient(WindowHandle(), &p);
        if (OverButton(TPoint{p.x, p.y})) {
            ::SetCursor(::LoadCursorW(nullptr, IDC_ARROW));
            Message.Result = 1;
            return;
        }
    }
    TCustomInplaceEdit::Dispatch(Message);
}

}  // namespace varnel
