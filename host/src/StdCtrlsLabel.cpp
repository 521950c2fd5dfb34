// TLabel: a caption painted with DrawText on the label's own window, fitted to its text
// when AutoSize (also while it has no window).
#include "host/StdCtrls.h"

namespace host {

TLabel::TLabel(TComponent* AOwner) : TCustomControl(AOwner) {
    // It paints every pixel itself, and takes no focus.
    SetControlStyle(ControlStyle() + csOpaque);
    // The classic size of a new label, until it has a caption to fit.
    TCustomControl::SetBounds(Left(), Top(), 65, 17);
}

String TLabel::ClassName() const { return L"TLabel"; }

void TLabel::SetAlignment(TAlignment value) {
    if (FAlignment == value) return;
    FAlignment = value;
    Invalidate();
}

void TLabel::SetAutoSize(bool value) {
    if (FAutoSize == value) return;
    FAutoSize = value;
    AdjustBounds();
}

void TLabel::SetTransparent(bool value) {
    if (FTransparent == value) return;
    FTransparent = value;
    Invalidate();
}

UINT TLabel::TextFlags() const {
    UINT flags = DT_SINGLELINE | DT_EXPANDTABS;
    if (FAlignment == taRightJustify) flags |= DT_RIGHT;
    else if (FAlignment == taCenter) flags |= DT_CENTER;
    return flags;
}

void TLabel::CreateParams(TCreateParams& Params) {
    TCustomControl::CreateParams(Params);
    Params.Style &= ~static_cast<DWORD>(WS_TABSTOP);
}

void TLabel::Loaded() {
    TCustomControl::Loaded();
    AdjustBounds();
}

void TLabel::AdjustBounds() { SetBounds(Left(), Top(), Width(), Height()); }

void TLabel::SetBounds(int ALeft, int ATop, int AWidth, int AHeight) {
    if (FAutoSize && !ComponentState().Contains(csLoading)) {
        // Measured on a context of the screen's kind with the font the painting selects,
        // not on the window's: the size is right before the window exists and stays so.
        gdi::MemoryDC dc;
        gdi::Selection font(dc.Get(), Font()->Handle());
        const String caption = Caption();
        // An empty caption keeps the height of a line.
        const String measured = caption.empty() ? String(L" ") : caption;
        RECT r{0, 0, 0, 0};
        ::DrawTextW(dc.Get(), measured.c_str(), static_cast<int>(measured.size()), &r, TextFlags() | DT_CALCRECT);
        const int width = caption.empty() ? 0 : r.right - r.left;
        // The edge the alignment holds stays where it is.
        if (FAlignment == taRightJustify) ALeft += AWidth - width;
        else if (FAlignment == taCenter) ALeft += (AWidth - width) / 2;
        AWidth = width;
        AHeight = r.bottom - r.top;
    }
    TCustomControl::SetBounds(ALeft, ATop, AWidth, AHeight);
}

void TLabel::Paint() {
    TCanvas* canvas = Canvas();
    HDC dc = canvas->Handle();
    const TRect client = ClientRect();
    RECT r{client.Left, client.Top, client.Right, client.Bottom};
    TWinControl* parent = Parent();
    if (FTransparent && parent && parent->HandleAllocated()) {
        // The parent erases the label's part of it in its own way, into this DC.
        POINT old{};
        ::OffsetViewportOrgEx(dc, -Left(), -Top(), &old);
        parent->Perform(WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc), 0);
        ::SetViewportOrgEx(dc, old.x, old.y, nullptr);
    } else {
        canvas->Brush()->SetColor(Color());
        canvas->FillRect(client);
    }
    const String caption = Caption();
    if (caption.empty()) return;
    canvas->SetFont(Font());
    dc = canvas->Handle();
    ::SetBkMode(dc, TRANSPARENT);
    if (!Enabled()) ::SetTextColor(dc, ::GetSysColor(COLOR_GRAYTEXT));
    ::DrawTextW(dc, caption.c_str(), static_cast<int>(caption.size()), &r, TextFlags());
}

void TLabel::Dispatch(TMessage& Message) {
    switch (Message.Msg) {
    case WM_ERASEBKGND: Message.Result = 1; break;  // Paint covers it all
    case CM_TEXTCHANGED:
    case CM_FONTCHANGED:
        TCustomControl::Dispatch(Message);
        AdjustBounds();
        Invalidate();
        break;
    case CM_ENABLEDCHANGED:
        TCustomControl::Dispatch(Message);
        Invalidate();
        break;
    default: TCustomControl::Dispatch(Message);
    }
}

}  // namespace host
