// TPanel: a container painting its bevels and caption; its published table.
#include "StdCtrlsInternal.h"
#include "host/ExtCtrls.h"

#include <algorithm>

namespace host {

namespace {

const TEnumInfo& BevelCutNames() {
    static const TEnumInfo names{L"bvNone", L"bvLowered", L"bvRaised", L"bvSpace"};
    return names;
}

// One bevel, Width pixels deep, drawn inwards from the edge of r; r shrinks by it.
void DrawBevel(HDC dc, RECT& r, TBevelCut cut, int width) {
    if (cut == bvNone) return;
    for (int i = 0; i < width && r.right - r.left > 1 && r.bottom - r.top > 1; ++i) {
        if (cut != bvSpace) ::DrawEdge(dc, &r, cut == bvRaised ? BDR_RAISEDINNER : BDR_SUNKENOUTER, BF_RECT);
        ::InflateRect(&r, -1, -1);
    }
}

}  // namespace

TPanel::TPanel(TComponent* AOwner) : TCustomControl(AOwner) {
    SetControlStyle(ControlStyle() + csAcceptsControls + csOpaque);
    SetBounds(Left(), Top(), 185, 41);
}

String TPanel::ClassName() const { return L"TPanel"; }

void TPanel::SetBevelOuter(TBevelCut value) {
    if (FBevelOuter == value) return;
    FBevelOuter = value;
    Invalidate();
    Realign();
}

void TPanel::SetBevelInner(TBevelCut value) {
    if (FBevelInner == value) return;
    FBevelInner = value;
    Invalidate();
    Realign();
}

void TPanel::SetBevelWidth(int value) {
    value = std::max(value, 1);
    if (FBevelWidth == value) return;
    FBevelWidth = value;
    Invalidate();
    Realign();
}

void TPanel::SetAlignment(TAlignment value) {
    if (FAlignment == value) return;
    FAlignment = value;
    Invalidate();
}

// Aligned children share what the bevels leave.
void TPanel::AdjustClientRect(TRect& Rect) const {
    const int inset = ((FBevelOuter != bvNone) + (FBevelInner != bvNone)) * FBevelWidth;
    Rect = host::Rect(Rect.Left + inset, Rect.Top + inset, Rect.Right - inset, Rect.Bottom - inset);
}

void TPanel::Paint() {
    TCanvas* canvas = Canvas();
    const TRect client = ClientRect();
    canvas->Brush()->SetColor(Color());
    canvas->FillRect(client);
    HDC dc = canvas->Handle();
    RECT r{client.Left, client.Top, client.Right, client.Bottom};
    DrawBevel(dc, r, FBevelOuter, FBevelWidth);
    DrawBevel(dc, r, FBevelInner, FBevelWidth);
    const String caption = Caption();
    if (caption.empty()) return;
    canvas->SetFont(Font());
    dc = canvas->Handle();
    ::SetBkMode(dc, TRANSPARENT);
    if (!Enabled()) ::SetTextColor(dc, ::GetSysColor(COLOR_GRAYTEXT));
    UINT flags = DT_SINGLELINE | DT_VCENTER | DT_EXPANDTABS;
    if (FAlignment == taRightJustify) flags |= DT_RIGHT;
    else if (FAlignment == taCenter) flags |= DT_CENTER;
    ::DrawTextW(dc, caption.c_str(), static_cast<int>(caption.size()), &r, flags);
}

void TPanel::Dispatch(TMessage& Message) {
    switch (Message.Msg) {
    case WM_ERASEBKGND: Message.Result = 1; break;  // Paint covers it all
    case CM_TEXTCHANGED:
    case CM_ENABLEDCHANGED:
        TCustomControl::Dispatch(Message);
        Invalidate();
        break;
    default: TCustomControl::Dispatch(Message);
    }
}

const TClassInfo& TPanel::StaticClassInfo() {
    static const TClassInfo info =
        TClassBuilder<TPanel, TWinControl>(L"TPanel")
            .Prop(L"Alignment", &TPanel::Alignment, &TPanel::SetAlignment, stdctrls::AlignmentNames())
            .Default(taCenter)
            .Prop(L"BevelInner", &TPanel::BevelInner, &TPanel::SetBevelInner, BevelCutNames()).Default(bvNone)
            .Prop(L"BevelOuter", &TPanel::BevelOuter, &TPanel::SetBevelOuter, BevelCutNames()).Default(bvRaised)
            .Prop(L"BevelWidth", &TPanel::BevelWidth, &TPanel::SetBevelWidth).Default(1)
            .Republish({L"Align", L"Anchors", L"Caption", L"Color", L"Constraints", L"Ctl3D", L"DragCursor",
                        L"DragMode", L"Enabled", L"Font", L"ParentColor", L"ParentCtl3D", L"ParentFont",
                        L"ParentShowHint", L"PopupMenu", L"ShowHint", L"TabOrder", L"TabStop", L"Visible",
                        L"OnClick", L"OnDblClick", L"OnDragDrop", L"OnDragOver", L"OnEndDrag", L"OnEnter",
                        L"OnExit", L"OnMouseDown", L"OnMouseMove", L"OnMouseUp", L"OnResize", L"OnStartDrag"})
            .Build();
    return info;
}

const TClassInfo* TPanel::ClassInfo() const { return &StaticClassInfo(); }

}  // namespace host
