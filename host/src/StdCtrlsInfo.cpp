// The published tables of the edit, the check box and the label, and the registration of
// the host's published controls with the form reader, so that forms stream them by name.
#include "StdCtrlsInternal.h"
#include "host/ComCtrls.h"
#include "host/ExtCtrls.h"

namespace host {

namespace {

// A static inside a function rather than at namespace scope: the registration below builds the
// class tables during static initialisation, and the names have to exist by then.
const TEnumInfo& CharCaseNames() {
    static const TEnumInfo names{L"ecNormal", L"ecUpperCase", L"ecLowerCase"};
    return names;
}

const TEnumInfo& CheckBoxStateNames() {
    static const TEnumInfo names{L"cbUnchecked", L"cbChecked", L"cbGrayed"};
    return names;
}

// The value itself is of no interest; its initialiser does the registering before any code of this
// file is used by name. It also builds the listed tables at that moment, so they must not depend
// on namespace-scope objects of other source files. TCustomEdit is left out: it only serves as the
// base of TEdit's table.
const bool kControlsRegistered = [] {
    RegisterClasses({&TEdit::StaticClassInfo(), &TListBox::StaticClassInfo(), &TCheckBox::StaticClassInfo(),
                     &TLabel::StaticClassInfo(), &TPanel::StaticClassInfo(), &TTreeView::StaticClassInfo()});
    return true;
}();

}  // namespace

// Everything here is declared protected, and TEdit publishes what it wants by name. A default
// describes the value a new control starts with, so it has to change together with that starting
// value.
const TClassInfo& TCustomEdit::StaticClassInfo() {
    static const TClassInfo info =
        TClassBuilder<TCustomEdit, TWinControl>(L"TCustomEdit")
            .Protected()
            .Prop(L"BorderStyle", &TCustomEdit::BorderStyle, &TCustomEdit::SetBorderStyle, stdctrls::BorderStyleNames())
            .Default(bsSingle)
            .Prop(L"CharCase", &TCustomEdit::CharCase, &TCustomEdit::SetCharCase, CharCaseNames()).Default(ecNormal)
            .Prop(L"HideSelection", &TCustomEdit::HideSelection, &TCustomEdit::SetHideSelection).Default(true)
#if HOST_FLAVOUR >= 40
            .Prop(L"ImeMode", &TCustomEdit::ImeMode, &TCustomEdit::SetImeMode, stdctrls::ImeModeNames())
            .Default(imDontCare)
            .Prop(L"ImeName", &TCustomEdit::ImeName, &TCustomEdit::SetImeName)
            .Stored([](const TCustomEdit* e) { return !e->ImeName().empty(); })
#endif
            .Prop(L"MaxLength", &TCustomEdit::MaxLength, &TCustomEdit::SetMaxLength).Default(0)
            .Prop(L"ReadOnly", &TCustomEdit::ReadOnly, &TCustomEdit::SetReadOnly).Default(false)
            .Event(L"OnChange", &TCustomEdit::OnChange)
            .Build();
    return info;
}

// Gives the same object as the static call, so class info can be compared by address, as the
// palette does.
const TClassInfo* TCustomEdit::ClassInfo() const { return &StaticClassInfo(); }

// Adds no property of its own, it only raises inherited ones. ImeMode and ImeName stand under the
// same condition as in TCustomEdit, because below that flavour there is nothing to republish.
// TabStop is republished by itself so that the default after it applies to it alone.
const TClassInfo& TEdit::StaticClassInfo() {
    static const TClassInfo info =
        TClassBuilder<TEdit, TCustomEdit>(L"TEdit")
            .Republish({L"Anchors", L"BorderStyle", L"CharCase", L"Color", L"Ctl3D", L"DragCursor", L"DragMode",
                        L"Enabled", L"Font", L"HideSelection", L"MaxLength", L"ParentColor", L"ParentCtl3D",
                        L"ParentFont", L"ParentShowHint", L"PopupMenu", L"ReadOnly", L"ShowHint", L"TabOrder",
                        L"Text", L"Visible", L"OnChange", L"OnClick", L"OnDblClick", L"OnDragDrop",
                        L"OnDragOver", L"OnEndDrag", L"OnEnter", L"OnExit", L"OnKeyDown", L"OnKeyPress", L"OnKeyUp",
                        L"OnMouseDown", L"OnMouseMove", L"OnMouseUp", L"OnStartDrag"})
#if HOST_FLAVOUR >= 40
            .Republish({L"ImeMode", L"ImeName"})
#endif
            .Republish(L"TabStop")
            .Default(true)  // an edit starts as a tab stop
            .Build();
    return info;
}

const TClassInfo* TEdit::ClassInfo() const { return &StaticClassInfo(); }

// Traced through the two Stored rules: cbChecked writes Checked = True and no State; cbGrayed
// writes State and no Checked; cbUnchecked writes neither, since State is not stored and Checked
// equals its default. SetState does not look at AllowGrayed, so a grayed state can be read
// whatever that property says. The TabStop default matches the SetTabStop(true) of the
// constructor.
const TClassInfo& TCheckBox::StaticClassInfo() {
    static const TClassInfo info =
        TClassBuilder<TCheckBox, TWinControl>(L"TCheckBox")
            .Prop(L"AllowGrayed", &TCheckBox::AllowGrayed, &TCheckBox::SetAllowGrayed).Default(false)
            // One of the two is written: Checked = True, or State = cbGrayed.
            .Prop(L"Checked", &TCheckBox::Checked, &TCheckBox::SetChecked)
            .Default(false)
            .Stored([](const TCheckBox* c) { return c->State() != cbGrayed; })
            .Prop(L"State", &TCheckBox::State, &TCheckBox::SetState, CheckBoxStateNames())
            .Default(cbUnchecked)
            .Stored([](const TCheckBox* c) { return c->State() == cbGrayed; })
            .Republish({L"Anchors", L"Caption", L"Color", L"Ctl3D", L"DragCursor", L"DragMode", L"Enabled",
                        L"Font", L"ParentColor", L"ParentCtl3D", L"ParentFont", L"ParentShowHint", L"PopupMenu",
                        L"ShowHint", L"TabOrder", L"Visible", L"OnClick", L"OnDragDrop", L"OnDragOver",
                        L"OnEndDrag", L"OnEnter", L"OnExit", L"OnKeyDown", L"OnKeyPress", L"OnKeyUp",
                        L"OnMouseDown", L"OnMouseMove", L"OnMouseUp", L"OnStartDrag"})
            .Republish(L"TabStop")
            .Default(true)  // a check box starts as a tab stop
            .Build();
    return info;
}

const TClassInfo* TCheckBox::ClassInfo() const { return &StaticClassInfo(); }

// TabOrder, TabStop and the focus and key events are absent because a label takes no focus; its
// CreateParams removes WS_TABSTOP as well. With AutoSize on, which is the default, a size read
// from a form is replaced by the measured one in Loaded.
const TClassInfo& TLabel::StaticClassInfo() {
    static const TClassInfo info =
        TClassBuilder<TLabel, TWinControl>(L"TLabel")
            .Prop(L"Alignment", &TLabel::Alignment, &TLabel::SetAlignment, stdctrls::AlignmentNames())
            .Default(taLeftJustify)
            .Prop(L"AutoSize", &TLabel::AutoSize, &TLabel::SetAutoSize).Default(true)
            .Prop(L"Transparent", &TLabel::Transparent, &TLabel::SetTransparent).Default(false)
            .Republish({L"Anchors", L"Caption", L"Color", L"DragCursor", L"DragMode", L"Enabled", L"Font",
                        L"ParentColor", L"ParentFont", L"ParentShowHint", L"PopupMenu", L"ShowHint", L"Visible",
                        L"OnClick", L"OnDblClick", L"OnDragDrop", L"OnDragOver", L"OnEndDrag", L"OnMouseDown",
                        L"OnMouseMove", L"OnMouseUp", L"OnStartDrag"})
            .Build();
    return info;
}

const TClassInfo* TLabel::ClassInfo() const { return &StaticClassInfo(); }

}  // namespace host
