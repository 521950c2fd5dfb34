// Painting of TCheckListBox: the item rectangle narrowed by the check strip before the
// base draws the text part, the check box centred in the strip in its flat or 3-D look,
// and the repaint of one item's strip.
#include "inplace/CheckListBox.h"

#include "host/Graphics.h"

namespace varnel {

namespace {

// Selects a clipping region for one scope and selects the one before back (none, when
// the context had none), also when drawing in between fails.
class TClipScope {
public:
    TClipScope(HDC DC, const TRect& Clip) : FDC(DC), FSaved(::CreateRectRgn(0, 0, 0, 0)) {
        FHadClip = FSaved && ::GetClipRgn(FDC, FSaved.Get()) == 1;
        host::gdi::Region clip(::CreateRectRgn(Clip.Left, Clip.Top, Clip.Right, Clip.Bottom));
        ::SelectClipRgn(FDC, clip.Get());  // the context keeps a copy
    }
    ~TClipScope() { ::SelectClipRgn(FDC, FHadClip ? FSaved.Get() : nullptr); }
    TClipScope(const TClipScope&) = delete;
    TClipScope& operator=(const TClipScope&) = delete;

private:
    HDC FDC;
    host::gdi::Region FSaved;
    bool FHadClip = false;
};

// Keeps the canvas's brush style, brush colour and pen colour for one scope.
class TBrushPenScope {
public:
    explicit TBrushPenScope(host::TCanvas* Canvas)
        : FCanvas(Canvas), FBrushStyle(Canvas->Brush()->Style()), FBrushColor(Canvas->Brush()->Color()),
          FPenColor(Canvas->Pen()->Color()) {}
    ~TBrushPenScope() {
        FCanvas->Brush()->SetStyle(FBrushStyle);
        FCanvas->Brush()->SetColor(FBrushColor);
        FCanvas->Pen()->SetColor(FPenColor);
    }
    TBrushPenScope(const TBrushPenScope&) = delete;
    TBrushPenScope& operator=(const TBrushPenScope&) = delete;

private:
    host::TCanvas* FCanvas;
    host::TBrushStyle FBrushStyle;
    host::TColor FBrushColor;
    host::TColor FPenColor;
};

UINT CheckFlags(TCheckBoxState State) {
    switch (State) {
    case host::cbChecked: return DFCS_BUTTONCHECK | DFCS_CHECKED;
    case host::cbGrayed: return DFCS_BUTTON3STATE | DFCS_CHECKED;
    case host::cbUnchecked: break;
    }
    return DFCS_BUTTONCHECK;
}

}  // namespace

void TCheckListBox::CNDrawItem(TMessage& Message) {
    // The strip lies outside the rectangle that the base paints the item into.
    RECT& item = Message.DrawItemStruct()->rcItem;
#if HOST_FLAVOUR >= 40
    if (UseRightToLeftAlignment()) item.right -= GetCheckWidth();
    else
#endif
        item.left += GetCheckWidth();
    host::TCustomListBox::Dispatch(Message);
}

void TCheckListBox::DrawItem(int Index, const TRect& Rect, host::TOwnerDrawState State) {
    if (Index < Items()->Count()) {
        const int width = GetCheckWidth();
#if HOST_FLAVOUR >= 40
        TRect strip{Rect.Left - width, Rect.Top, Rect.Left, Rect.Bottom};
        if (UseRightToLeftAlignment()) strip = TRect{Rect.Right, Rect.Top, Rect.Right + width, Rect.Bottom};
#else
        // The 3.x strip starts at the client area's left edge, in whatever column the item
        // lies (the same place in a list of one column).
        const TRect strip{0, Rect.Top, width, Rect.Bottom};
#endif
        DrawCheck(strip, GetState(Index));
    }
    if (Style() == host::lbStandard && OnDrawItem) {
        // A standard-style list always gets the default text drawing; the handler is
        // put back also when drawing fails.
        struct Detach {
            host::TDrawItemEvent& Event;
            host::TDrawItemEvent Saved;
            explicit Detach(host::TDrawItemEvent& e) : Event(e), Saved(std::move(e)) { Event = nullptr; }
            ~Detach() { Event = std::move(Saved); }
        } detach(OnDrawItem);
        host::TCustomListBox::DrawItem(Index, Rect, State);
    } else {
        host::TCustomListBox::DrawItem(Index, Rect, State);
    }
}

void TCheckListBox::DrawCheck(const TRect& R, TCheckBoxState AState) {
    // The box at the list's DPI. The flat look's inset and frame below stay one and two
    // pixels: they cover the platform's edge of the box, which is that wide at any DPI.
    const int boxWidth = ScaleValue(CheckBoxWidth), boxHeight = ScaleValue(CheckBoxHeight);
    RECT box;
    box.left = R.Left + (R.Width() - boxWidth) / 2;
    box.top = R.Top + (R.Height() - boxHeight) / 2;
    box.right = box.left + boxWidth;
    box.bottom = box.top + boxHeight;
    const UINT flags = CheckFlags(AState);
    host::TCanvas* canvas = Canvas();
    HDC dc = canvas->Handle();
    if (!FFlat) {
        ::DrawFrameControl(dc, &box, DFC_BUTTON, flags);
        return;
    }
    {
        // Only the face and the mark of the 3-D box survive the clipping ...
        TClipScope clip(dc, TRect{box.left + 2, box.top + 2, box.right - 2, box.bottom - 2});
        ::DrawFrameControl(dc, &box, DFC_BUTTON, flags);
    }
    // ... and a one-pixel frame in the button-shadow colour goes around them.
    TBrushPenScope keep(canvas);
    canvas->Brush()->SetStyle(host::bsClear);
    canvas->Pen()->SetColor(host::clBtnShadow);
    canvas->Rectangle(box.left + 1, box.top + 1, box.right - 1, box.bottom - 1);
}

void TCheckListBox::InvalidateCheck(int Index) {
    // A strip that cannot be seen (no window, a hidden one, an item scrolled out of view)
    // has nothing to repaint; skipping it keeps checking many items at once cheap, since
    // every repaint is a round trip to the window system.
    HWND w = WindowHandle();
    if (!w || !::IsWindowVisible(w)) return;
    TRect r = ItemRect(Index);
#if HOST_FLAVOUR >= 40
    if (UseRightToLeftAlignment()) r.Left = r.Right - GetCheckWidth();
    else
#endif
        r.Right = r.Left + GetCheckWidth();
    const RECT rect{r.Left, r.Top, r.Right, r.Bottom};
    RECT client, visible;
    ::GetClientRect(w, &client);
    if (!::IntersectRect(&visible, &rect, &client)) return;
    ::InvalidateRect(w, &rect, !ControlStyle().Contains(host::csOpaque));
    ::UpdateWindow(w);
}

}  // namespace varnel
