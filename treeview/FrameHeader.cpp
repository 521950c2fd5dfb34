// The header band and the flat frame in the non-client area, hot tracking and the hit test.
//
// The band (two raised header cells with the column captions) sits above the client area;
// WMNCCalcSize reserves it. The flat frame replaces the platform's 3D edge when Flat is set:
// four one-pixel rings drawn by RedrawBorder, sunken ("hot") while the control has the
// focus or the mouse, flat otherwise. Both are plain paint into the window's DC.
#include "treeview/VarnelView.h"

#include <optional>

namespace varnel {

namespace {

// DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS, left-aligned.
constexpr UINT kCaptionFormat = DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS;

// One header cell: button face, a raised edge, and the caption Margin pixels in from the
// left (2 at 96 DPI).
void PaintHeaderCell(HDC dc, RECT cell, HBRUSH face, String& caption, int Margin) {
    ::FillRect(dc, &cell, face);
    ::DrawEdge(dc, &cell, EDGE_RAISED, BF_RECT);
    ::OffsetRect(&cell, Margin, 0);
    // Without DT_MODIFYSTRING the text is only read.
    ::DrawTextExW(dc, caption.data(), static_cast<int>(caption.size()), &cell, kCaptionFormat, nullptr);
}

// Ring k: the one-pixel frame k pixels inside the window's outer edge.
RECT Ring(int k, int width, int height) { return RECT{k, k, width - k, height - k}; }

}  // namespace

// ---- component messages -----------------------------------------------------------------

void TVarnelView::CMEnabledChanged(host::TMessage& Message) {
    host::TCustomTreeView::Dispatch(Message);
    SetColor(Enabled() ? host::clWindow : host::clBtnFace);
}

void TVarnelView::CMMouseEnter(host::TMessage& Message) {
    host::TCustomTreeView::Dispatch(Message);
    if (FFlat) {
        FMouseInControl = true;
        RedrawBorder(nullptr);
    }
    if (OnMouseEnter) OnMouseEnter(this);
}

void TVarnelView::CMMouseLeave(host::TMessage& Message) {
    if (FFlat) {
        FMouseInControl = false;
        RedrawBorder(nullptr);
    }
    host::TCustomTreeView::Dispatch(Message);
    if (OnMouseLeave) OnMouseLeave(this);
}

// ---- non-client geometry and painting ---------------------------------------------------------

void TVarnelView::WMNCCalcSize(host::TMessage& Message) {
    host::TCustomTreeView::Dispatch(Message);
    // The first rectangle is the client rectangle in both forms of the message (a RECT,
    // or the first of NCCALCSIZE_PARAMS).
    RECT& client = *reinterpret_cast<RECT*>(Message.LParam);
    if (FFlat) {
        // The platform's one-pixel line plus three rings of our own make the 4-pixel frame.
        ::InflateRect(&client, -3, -3);
        if (FShowHeaders) client.top += HeadersHeightAtDpi() - 2;
    }
    // The band is HeadersHeight at the DPI; the platform's border it overlaps is not scaled.
    if (Ctl3D() && FShowHeaders) client.top += HeadersHeightAtDpi() - 1;
}

void TVarnelView::WMNCPaint(host::TMessage& Message) {
    host::TCustomTreeView::Dispatch(Message);
    RedrawBorder(reinterpret_cast<HRGN>(Message.WParam));
}

void TVarnelView::WMSize(host::TMessage& Message) {
    host::TCustomTreeView::Dispatch(Message);
    RedrawBorder(nullptr);
}

void TVarnelView::RedrawBorder(HRGN Rgn) {
    HWND window = WindowHandle();
    // The control's own canvas (3.x hosts) goes in its destructor before the window does.
    if (!window || !Canvas()) return;
    const host::gdi::WindowDC windowDC = host::gdi::WindowDC::Whole(window);
    HDC dc = windowDC.Get();
    if (!dc) return;
    // The system's cached colour brushes: neither created nor deleted here.
    HBRUSH face = ::GetSysColorBrush(COLOR_BTNFACE);
    HBRUSH windowBrush = ::GetSysColorBrush(COLOR_WINDOW);

    RECT bounds{};
    ::GetWindowRect(window, &bounds);
    const int width = bounds.right - bounds.left;
    const int height = bounds.bottom - bounds.top;

    // Clip to the update region of a WM_NCPAINT, which comes in screen coordinates (1:
    // the whole window, which SelectClipRgn refuses as no region). The clip goes again at
    // the end, so the cached window DC goes back unclipped.
    const bool clipped = FFlat && Rgn;
    host::ScopeExit unclip([dc, clipped] {
        if (clipped) ::SelectClipRgn(dc, nullptr);
    });
    if (clipped) {
        if (::SelectClipRgn(dc, Rgn) == ERROR) {
            host::gdi::Region whole(::CreateRectRgnIndirect(&bounds));
            ::SelectClipRgn(dc, whole.Get());
        }
        ::OffsetClipRgn(dc, -bounds.left, -bounds.top);
    }

    if (FShowHeaders) {
        const int oldMode = ::SetBkMode(dc, TRANSPARENT);
        host::ScopeExit bkMode([dc, oldMode] {
            if (oldMode) ::SetBkMode(dc, oldMode);
        });
        std::optional<host::gdi::Selection> font;
        if (HFONT handle = Canvas()->Font()->Handle()) font.emplace(dc, handle);
        // One cell over the outline column and one over the value column, or a single
        // cell across the whole width when there is no outline column.
        // The cells start inside the border (2 pixels at any DPI); their height, the split
        // and the caption's margin are lengths at the DPI.
        const int top = 2;
        const int bottom = 2 + HeadersHeightAtDpi();
        const int outline = WidthOutlineAtDpi();
        const int margin = ScaleValue(2);
        if (FWidthOutline > 0) {
            PaintHeaderCell(dc, RECT{2, top, 2 + outline, bottom}, face, FPropText, margin);
            PaintHeaderCell(dc, RECT{2 + outline, top, width, bottom}, face, FValuesText, margin);
        } else {
            PaintHeaderCell(dc, RECT{2, top, width, bottom}, face, FPropText, margin);
        }
    }

    if (FFlat) {
        const bool hot = ComponentState().Contains(host::csDesigning) ? Enabled() : (Focused() || FMouseInControl);
        if (hot) {
            RECT r = Ring(0, width, height);
            ::DrawEdge(dc, &r, BDR_SUNKENOUTER, BF_RECT | BF_ADJUST);
            RECT left{1, 1, 2, height - 2};
            ::FillRect(dc, &left, face);
            RECT top{1, 1, width - 2, 2};
            ::FillRect(dc, &top, face);
            RECT inner = Ring(1, width, height);
            ::DrawEdge(dc, &inner, BDR_SUNKENINNER, BF_BOTTOMRIGHT);
            for (int k : {2, 3}) {
                RECT ring = Ring(k, width, height);
                ::FrameRect(dc, &ring, windowBrush);
            }
        } else {
            for (int k : {1, 2, 3}) {
                RECT ring = Ring(k, width, height);
                ::FrameRect(dc, &ring, windowBrush);
            }
            for (int k : {1, 0}) {
                RECT ring = Ring(k, width, height);
                ::FrameRect(dc, &ring, face);
            }
        }
    }
}

// ---- hit test and focus ----------------------------------------------------------------------

void TVarnelView::WMNCHitTest(host::TMessage& Message) {
    host::TCustomTreeView::Dispatch(Message);
    // Above the client area (the band or the top border), and anywhere while the split
    // line is shown, the mouse goes to the non-client handlers of the split drag.
    const host::TPoint p = ScreenToClient(Message.Pos());
    if (p.Y < 0 || FLineVisible) Message.Result = HTSIZE;
}

void TVarnelView::aWMSetFocus(host::TMessage&) {
    if (FFlat && !ComponentState().Contains(host::csDesigning)) RedrawBorder(nullptr);
}

void TVarnelView::aWMKillFocus(host::TMessage&) {
    if (FFlat && !ComponentState().Contains(host::csDesigning)) RedrawBorder(nullptr);
}

}  // namespace varnel
