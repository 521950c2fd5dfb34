// Placement of the in-place edit over its host's cell: moving, showing and hiding the
// window, the repaint of exactly the area it covers in both windows, the text area inside
// it, and a new window of its own (masking switched) that comes back where the old one
// was.
//
// The editor's visibility is its own: the showing logic of the class library never shows
// or hides its window (CMShowingChanged), only InternalMove and Hide do. Both move the
// window with SWP_NOREDRAW and repaint by validating and then invalidating the editor's
// rectangle: the host repaints that area without erasing it, so neither window flashes.
#include "inplace/InplaceEdit.h"

namespace varnel {

void TCustomInplaceEdit::InternalMove(const TRect& R, bool Redraw) {
    if (host::IsRectEmpty(R)) {
        Hide();
        return;
    }
    HWND w = Handle();
    if (!Visible()) Redraw = true;
    Invalidate();
    ::SetWindowPos(w, HWND_TOP, R.Left, R.Top, R.Width(), R.Height(), SWP_SHOWWINDOW | SWP_NOREDRAW);
    BoundsChanged();
    if (Redraw) Invalidate();
    // The window-level call: the form keeps the host as its active control (WndProc).
    if (FParentControl && FParentControl->Focused()) ::SetFocus(w);
}

void TCustomInplaceEdit::Hide() {
    if (!Visible()) return;
    HWND w = WindowHandle();
    const bool hadFocus = Focused();
    Invalidate();
    ::SetWindowPos(w, nullptr, 0, 0, 0, 0, SWP_HIDEWINDOW | SWP_NOZORDER | SWP_NOREDRAW);
    // Asked before the hide: the platform may already have moved the focus to the parent.
    if (hadFocus && FParentControl) ::SetFocus(FParentControl->Handle());
}

void TCustomInplaceEdit::Invalidate() {
    if (!HandleAllocated()) return;
    HWND w = WindowHandle();
    ::ValidateRect(w, nullptr);
    ::InvalidateRect(w, nullptr, TRUE);
    // A hidden editor covers nothing of its host.
    if (!FParentControl || !FParentControl->HandleAllocated() || !Visible()) return;
    HWND hostWindow = FParentControl->WindowHandle();
    RECT r;
    ::GetClientRect(w, &r);
    ::MapWindowPoints(w, hostWindow, reinterpret_cast<POINT*>(&r), 2);
    ::ValidateRect(hostWindow, &r);
    ::InvalidateRect(hostWindow, &r, FALSE);
}

void TCustomInplaceEdit::BoundsChanged() {
    if (!HandleAllocated()) return;
    const int margin = ScaleValue(2);  // 2 pixels at 96 DPI
    RECT r{margin, margin, Width() - margin, Height()};
    ::SendMessageW(WindowHandle(), EM_SETRECTNP, 0, reinterpret_cast<LPARAM>(&r));
    ::SendMessageW(WindowHandle(), EM_SCROLLCARET, 0, 0);
}

bool TCustomInplaceEdit::PosEqual(const TRect& R) const {
    if (!HandleAllocated() || !FParentControl || !FParentControl->HandleAllocated()) return false;
    RECT r;
    ::GetWindowRect(WindowHandle(), &r);
    ::MapWindowPoints(HWND_DESKTOP, FParentControl->WindowHandle(), reinterpret_cast<POINT*>(&r), 2);
    return TRect{r.left, r.top, r.right, r.bottom} == R;
}

bool TCustomInplaceEdit::Visible() const { return HandleAllocated() && ::IsWindowVisible(WindowHandle()); }

void TCustomInplaceEdit::SetFocus() {
    if (Visible()) ::SetFocus(WindowHandle());
}

void TCustomInplaceEdit::Deselect() {
    ::SendMessageW(Handle(), EM_SETSEL, 0x7FFFFFFF, -1);
}

void TCustomInplaceEdit::CMShowingChanged(TMessage&) {}

void TCustomInplaceEdit::CMRecreateWnd(TMessage&) {
    const bool shown = Visible();
    const bool focused = Focused();
    DWORD start = 0, end = 0;
    if (HandleAllocated()) {
        HWND old = WindowHandle();
        ::SendMessageW(old, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
        // Gone without the host repainting the area: the new window covers it again.
        if (shown)
            ::SetWindowPos(old, nullptr, 0, 0, 0, 0,
                           SWP_HIDEWINDOW | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOREDRAW);
    }
    DestroyHandle();
    UpdateControlState();
    if (!HandleAllocated()) return;
    HWND w = WindowHandle();
    ::SendMessageW(w, EM_SETSEL, start, static_cast<LPARAM>(end));
    if (shown) {
        ::SetWindowPos(w, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_SHOWWINDOW | SWP_NOREDRAW);
        BoundsChanged();
        Invalidate();
    }
    if (focused) ::SetFocus(w);
}

}  // namespace varnel
