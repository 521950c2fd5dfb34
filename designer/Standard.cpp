// The controls of the "Standard" palette page: their published tables and their native
// windows.

#include "Standard.h"

#include "host/Packages.h"

namespace designer {

using namespace host;

const TClassInfo& TLabel::StaticClassInfo() {
    static const TClassInfo info = TClassBuilder<TLabel, TWinControl>(L"TLabel")
        .Republish({L"Anchors", L"Caption", L"Color", L"Enabled", L"Font", L"ParentColor", L"ParentFont",
                    L"ShowHint", L"Visible", L"OnClick"})
        .Build();
    return info;
}

void TLabel::CreateParams(TCreateParams& Params) {
    TWinControl::CreateParams(Params);
    CreateSubClass(Params, L"STATIC");
    Params.Style |= SS_NOTIFY;
}

const TClassInfo& TEdit::StaticClassInfo() {
    static const TClassInfo info = TClassBuilder<TEdit, TWinControl>(L"TEdit")
        .Prop(L"MaxLength", &TEdit::MaxLength, &TEdit::SetMaxLength).Default(0)
        .Prop(L"ReadOnly", &TEdit::ReadOnly, &TEdit::SetReadOnly).Default(false)
        .Republish({L"Anchors", L"Color", L"Enabled", L"Font", L"ParentColor", L"ParentFont", L"TabOrder",
                    L"TabStop", L"Text", L"Visible", L"OnEnter", L"OnExit"})
        .Event(L"OnChange", &TEdit::OnChange)
        .Build();
    return info;
}

const TClassInfo& TCheckBox::StaticClassInfo() {
    static const TClassInfo info = TClassBuilder<TCheckBox, TWinControl>(L"TCheckBox")
        .Prop(L"Checked", &TCheckBox::Checked, &TCheckBox::SetChecked).Default(false)
        .Republish({L"Anchors", L"Caption", L"Color", L"Enabled", L"Font", L"ParentColor", L"ParentFont",
                    L"TabOrder", L"TabStop", L"Visible", L"OnClick"})
        .Build();
    return info;
}

bool TCheckBox::Checked() const {
    return WindowHandle() ? ::SendMessageW(WindowHandle(), BM_GETCHECK, 0, 0) == BST_CHECKED : FChecked;
}

void TCheckBox::SetChecked(bool Value) {
    FChecked = Value;
    if (WindowHandle()) ::SendMessageW(WindowHandle(), BM_SETCHECK, Value ? BST_CHECKED : BST_UNCHECKED, 0);
}

void TCheckBox::CreateParams(TCreateParams& Params) {
    TWinControl::CreateParams(Params);
    CreateSubClass(Params, L"BUTTON");
    Params.Style |= BS_AUTOCHECKBOX | WS_TABSTOP;
}

void TCheckBox::CreateWnd() {
    TWinControl::CreateWnd();
    ::SendMessageW(WindowHandle(), BM_SETCHECK, FChecked ? BST_CHECKED : BST_UNCHECKED, 0);
}

const TClassInfo& TListBox::StaticClassInfo() {
    static const TClassInfo info = TClassBuilder<TListBox, TCustomListBox>(L"TListBox")
        .Republish({L"Anchors", L"BorderStyle", L"Color", L"Columns", L"Enabled", L"Font", L"ItemHeight", L"Items",
                    L"MultiSelect", L"ParentColor", L"ParentFont", L"Sorted", L"TabOrder", L"TabStop", L"Visible",
                    L"OnClick"})
        .Build();
    return info;
}

const TClassInfo& TTreeView::StaticClassInfo() {
    static const TClassInfo info = TClassBuilder<TTreeView, TCustomTreeView>(L"TTreeView")
        .Republish({L"Anchors", L"AutoExpand", L"BorderStyle", L"Color", L"Enabled", L"Font", L"HideSelection",
                    L"Indent", L"Items", L"ParentColor", L"ParentFont", L"ReadOnly", L"RowSelect", L"ShowButtons",
                    L"ShowLines", L"ShowRoot", L"SortType", L"TabOrder", L"Visible", L"OnChange", L"OnExpanded"})
        .Build();
    return info;
}

TPanel::TPanel(TComponent* AOwner) : TCustomControl(AOwner) {
    SetControlStyle(ControlStyle() + csAcceptsControls + csOpaque);
    SetBounds(0, 0, 185, 41);
}

const TClassInfo& TPanel::StaticClassInfo() {
    static const TClassInfo info = TClassBuilder<TPanel, TWinControl>(L"TPanel")
        .Republish({L"Anchors", L"Caption", L"Color", L"Enabled", L"Font", L"ParentColor", L"ParentFont",
                    L"TabOrder", L"Visible", L"OnClick"})
        .Build();
    return info;
}

void TPanel::Paint() {
    TCanvas* canvas = Canvas();
    TRect r = ClientRect();
    canvas->Brush()->SetColor(Color());
    canvas->FillRect(r);
    RECT edge{r.Left, r.Top, r.Right, r.Bottom};
    ::DrawEdge(canvas->Handle(), &edge, BDR_RAISEDINNER, BF_RECT);
    const String caption = Caption();
    if (!caption.empty()) {
        canvas->SetFont(Font());
        ::SetBkMode(canvas->Handle(), TRANSPARENT);
        ::DrawTextW(canvas->Handle(), caption.c_str(), static_cast<int>(caption.size()), &edge,
                    DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    }
}

void RegisterStandardPage() {
    RegisterComponents(L"Standard", {&TLabel::StaticClassInfo(), &TEdit::StaticClassInfo(),
                                     &TCheckBox::StaticClassInfo(), &TListBox::StaticClassInfo(),
                                     &TTreeView::StaticClassInfo(), &TPanel::StaticClassInfo()});
}

}  // namespace designer
