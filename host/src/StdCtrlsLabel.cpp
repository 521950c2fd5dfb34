// TLabel: a caption painted with DrawText on the label's own window, fitted to its text
// when AutoSize.
#include "host/StdCtrls.h"

namespace host {

TLabel::TLabel(TComponent* AOwner) : TCustomControl(AOwner) {
    // It paints every pixel itself, and takes no focus.
    SetControlStyle(ControlStyle() + csOpaque);
    SetBounds(Left(), Top(), 65, 17);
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

void TLabel::CreateWnd() {
    TCustomControl::CreateWnd();
    AdjustBounds();
}

void TLabel::Loaded() {
    TCustomControl::Loaded();
    AdjustBounds();
}

void TLabel::AdjustBounds() {
    if (!FAutoSize || !HandleAllocated() || ComponentState().Contains(csLoading)) return;
    TCanvas* canvas = Canvas();
    canvas->SetFont(Font());
    const String caption = Caption();
    // An empty caption keeps the height of a line.
    const String measured = caption.empty() ? String(L" ") : caption;
    RECT r{0, 0, 0, 0};
    ::DrawTextW(canvas->Handle(), measured.c_str(), static_cast<int>(measured.size()), &r, TextFlags() | DT_CALCRECT);
    const int width = caption.empty() ? 0 : r.right - r.left;
    const int height = r.bottom - r.top;
    // The edge the alignment holds stays where it is.
    int left = Left();
    if (FAlignment == taRightJustify) left += Width() - width;
    else if (FAlignment == taCenter) left += (Width() - width) / 2;
    if (left != Left() || width != Width() || height != Height()) SetBounds(left, Top(), width, height);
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
