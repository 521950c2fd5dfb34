// The column split's drag in the header band: the sizing cursor over the split zone, the
// band press that starts the drag, the dotted inverted line that follows the pointer across
// the control, and the release that stores WidthOutline.
//
// The drag holds the mouse capture from the press to the release, so the moves and the
// release reach the control wherever the pointer goes; Esc, or the capture going to
// another window, ends it without changing the split. The band answers HTSIZE to the hit
// test, which the default window procedure takes as the size box of the control: none of
// the band's presses, moves or cursor requests may reach it.

#include "treeview/VarnelView.h"

#include <windowsx.h>

#include <algorithm>

namespace varnel {

namespace {

constexpr int kSplitZone = 3;  // pixels on either side of the split that grab it, at 96 DPI

host::TPoint MessagePoint(const host::TMessage& Message) {
    return host::TPoint{GET_X_LPARAM(Message.LParam), GET_Y_LPARAM(Message.LParam)};
}

}  // namespace

bool TVarnelView::InSplitZone(const host::TPoint& P) const {
    const int split = WidthOutlineAtDpi(), zone = ScaleValue(kSplitZone);
    return P.Y <= 0 && P.X >= split - zone && P.X <= split + zone;
}

int TVarnelView::SplitLimit(int X) const { return std::clamp(X, 0, std::max(0, ClientWidth())); }

void TVarnelView::WMSetCursor(host::TMessage& Message) {
    if (FTreeOptions.Contains(totResizeCols)) {
        POINT cursor{};
        ::GetCursorPos(&cursor);
        const host::TPoint P = ScreenToClient(host::TPoint{cursor.x, cursor.y});
        if (FLineVisible || InSplitZone(P)) {
            FSizeCursor = ::SetCursor(::LoadCursorW(nullptr, IDC_SIZEWE));
            // SetCursor answers the cursor before; what matters is that one was set.
            if (!FSizeCursor) FSizeCursor = ::GetCursor();
            Message.Result = TRUE;
            return;
        }
        FSizeCursor = nullptr;
    }
    if (LOWORD(Message.LParam) == HTSIZE) {
        // The rest of the band: the plain arrow, not the size box's diagonal cursor.
        ::SetCursor(::LoadCursorW(nullptr, IDC_ARROW));
        Message.Result = TRUE;
        return;
    }
    host::TCustomTreeView::Dispatch(Message);
}

void TVarnelView::WMNClButtonDown(host::TMessage& Message) {
    const bool band = Message.WParam == HTSIZE;
    if (FTreeOptions.Contains(totResizeCols) && band) {
        const host::TPoint P = ScreenToClient(MessagePoint(Message));
        // A press while a drag is open (its release was lost) takes no second line.
        if (P.Y <= 0 && FSizeCursor && !FSizing) {
            FSizing = true;
            FSplitPos = SplitLimit(P.X);
            ::SetCapture(Handle());
            AllocateLineDC();
            DrawLine();
        }
        Message.Result = 0;
        return;
    }
    if (band) {
        Message.Result = 0;  // never the size box
        return;
    }
    host::TCustomTreeView::Dispatch(Message);
}

void TVarnelView::WMNCMouseMove(host::TMessage& Message) {
    if (FTreeOptions.Contains(totResizeCols) && FSizing) {
        const host::TPoint P = ScreenToClient(MessagePoint(Message));
        if ((Message.WParam == HTSIZE && P.Y <= 0) || FLineVisible) MoveLine(P.X);
    }
    Message.Result = 0;
}

void TVarnelView::WMNClButtonUp(host::TMessage& Message) {
    if (FTreeOptions.Contains(totResizeCols) && FSizing) {
        if (FLineVisible) EndSizing(ScreenToClient(MessagePoint(Message)).X);
        Message.Result = 0;
        return;
    }
    if (!FTreeOptions.Contains(totResizeCols) || Message.WParam == HTSIZE) {
        Message.Result = 0;
        return;
    }
    DefaultHandler(Message);
}

void TVarnelView::WMCaptureChanged(host::TMessage& Message) {
    // Another window took the mouse: the drag ends where it began.
    if (FSizing && reinterpret_cast<HWND>(Message.LParam) != Handle()) CancelSizing();
    host::TCustomTreeView::Dispatch(Message);
}

void TVarnelView::MouseMove(host::TShiftState Shift, int X, int Y) {
    if (FTreeOptions.Contains(totResizeCols) && FSizing && FLineVisible) MoveLine(X);
    host::TCustomTreeView::MouseMove(Shift, X, Y);
}

// The release ends the drag before the native control sees it: the native control lets go
// of the capture on a release, which would otherwise cancel the drag first.
void TVarnelView::WMLButtonUp(host::TMessage& Message) {
    if (FTreeOptions.Contains(totResizeCols) && FSizing && FLineVisible) {
        FSizeCursor = nullptr;
        host::TComponentWatch watch(this);  // the editor's handlers may end the control
        EndSizing(GET_X_LPARAM(Message.LParam));
        if (watch.Gone()) return;
    }
    host::TCustomTreeView::Dispatch(Message);  // fires OnMouseUp
}

void TVarnelView::MoveLine(int X) {
    const int to = SplitLimit(X);
    if (to == FSplitPos && FLineVisible) return;
    DrawLine();
    FSplitPos = to;
    DrawLine();
}

void TVarnelView::EndSizing(int X) {
    FSizing = false;
    if (::GetCapture() == Handle()) ::ReleaseCapture();
    DrawLine();
    StopSizing();
    // The property keeps the width at 96 DPI.
    FWidthOutline = host::ScaleFromDpi(SplitLimit(X), CurrentDpi());
    FSplitPos = 0;
    RedrawBorder(nullptr);
    // An open editor moves over the new value column.
    if (FEditorMode && FEditNode) {
        host::TComponentWatch watch(this);
        aUpdateEdit();
        if (watch.Gone()) return;
    }
    SetCursor(host::crDefault);
    Invalidate();
}

// Esc during a drag (Keyboard.cpp sends it here first).
bool TVarnelView::SizingKey(host::Word& Key) {
    if (!FSizing || Key != VK_ESCAPE) return false;
    CancelSizing();
    Key = 0;
    return true;
}

void TVarnelView::CancelSizing() {
    FSizing = false;
    StopSizing();
    FSplitPos = 0;
    FSizeCursor = nullptr;
    if (::GetCapture() == Handle()) ::ReleaseCapture();
}

// ---- the line ------------------------------------------------------------------------------

HWND TVarnelView::LineWindow() const {
    return Parent() ? Parent()->Handle() : ::GetParent(WindowHandle());
}

void TVarnelView::AllocateLineDC() {
    if (FLineDC) return;
    const HWND window = LineWindow();
    FLineContext = host::gdi::WindowDC(
        window, ::GetDCEx(window, nullptr, DCX_CACHE | DCX_CLIPSIBLINGS | DCX_LOCKWINDOWUPDATE));
    FLineDC = FLineContext.Get();
}

void TVarnelView::ReleaseLineDC() {
    FLineDC = nullptr;
    FLineContext.Reset();
}

void TVarnelView::StopSizing() {
    if (FLineVisible) DrawLine();
    ReleaseLineDC();
}

// An inverted dotted line over the control's whole height in its parent, at the client x
// FSplitPos: under the pointer, where the split will land (the client area starts one
// border width inside the control). Two draws at one place leave the screen as it was.
void TVarnelView::DrawLine() {
    FLineVisible = !FLineVisible;
    if (!FLineDC) return;
    POINT origin{0, 0};
    const HWND lineWindow = FLineContext.Window();
    ::MapWindowPoints(Handle(), lineWindow, &origin, 1);
    RECT bounds{};
    ::GetWindowRect(Handle(), &bounds);
    POINT top{bounds.left, bounds.top};
    ::ScreenToClient(lineWindow, &top);
    const int x = origin.x + FSplitPos;

    // The canvas refers to the line's context only while it draws: the context goes back
    // to the system at the end of the drag.
    host::TCanvas* canvas = Canvas();
    struct Binding {
        host::TCanvas* Canvas;
        ~Binding() { Canvas->SetHandle(nullptr); }
    } binding{canvas};
    canvas->SetHandle(FLineDC);
    host::TPen saved;
    saved.Assign(canvas->Pen());
    struct PenBack {
        host::TCanvas* Canvas;
        host::TPen& Saved;
        ~PenBack() { Canvas->Pen()->Assign(&Saved); }
    } penBack{canvas, saved};
    canvas->Pen()->SetStyle(host::psDot);
    canvas->Pen()->SetColor(host::clBlack);
    canvas->Pen()->SetMode(host::pmNot);
    canvas->Pen()->SetWidth(1);
    canvas->MoveTo(x, top.y);
    canvas->LineTo(x, top.y + Height());
}

}  // namespace varnel
