// The published-property tables of the controls, forms and menus units.
//
// TControl publishes what every control streams (its bounds, Cursor, Hint) and declares
// the rest unpublished, as the classic library does: a concrete control publishes again
// (Republish) the ones it shows in the designer.

#include "host/Controls.h"
#include "host/Forms.h"
#include "host/Menus.h"
#include "host/Streaming.h"
#include "host/TypInfo.h"

namespace host {

namespace {

// Ties the published names of controls, forms and popup menus to the member functions behind them,
// so that a property can be read, written and streamed by its name. The helpers in the unnamed
// namespace supply the identifiers for cursor, enumeration and set values. Each StaticClassInfo
// then chains its properties and events onto a TClassBuilder that names the parent class, so the
// tables follow the inheritance from TControl down to TForm, and ClassInfo hands out the table for
// an object. The tables are function-local statics: each is built on the first call and shared
// from then on.
struct CursorName {
    TCursor Value;
    const Char* Name;
};

// Both lambdas of CursorIdents search this list from the front, so if two rows had the same value,
// the earlier name would be the one written. The name crSize has no row on purpose: it is accepted
// when read but is not produced when a value is turned into a name.
constexpr CursorName kCursorNames[] = {
    {crDefault, L"crDefault"},     {crNone, L"crNone"},         {crArrow, L"crArrow"},
    {crCross, L"crCross"},         {crIBeam, L"crIBeam"},       {crSizeNESW, L"crSizeNESW"},
    {crSizeNS, L"crSizeNS"},       {crSizeNWSE, L"crSizeNWSE"}, {crSizeWE, L"crSizeWE"},
    {crUpArrow, L"crUpArrow"},     {crHourGlass, L"crHourGlass"}, {crDrag, L"crDrag"},
    {crNoDrop, L"crNoDrop"},       {crHSplit, L"crHSplit"},     {crVSplit, L"crVSplit"},
    {crMultiDrag, L"crMultiDrag"}, {crSQLWait, L"crSQLWait"},   {crNo, L"crNo"},
    {crAppStart, L"crAppStart"},   {crHelp, L"crHelp"},         {crHandPoint, L"crHandPoint"},
    {crSizeAll, L"crSizeAll"},
};

// Cursors by their constant names (crSizeWE), else as numbers; "crSize" is read as crSizeAll.
const TIdentMapping& CursorIdents() {
    // The first lambda turns a value into a name, the second a name into a value. Neither captures
    // anything, so the one shared mapping holds no state and serves both Cursor and DragCursor.
    static const TIdentMapping mapping{
        [](std::int64_t value, String& ident) {
            for (const CursorName& c : kCursorNames)
                if (c.Value == value) {
                    ident = c.Name;
                    return true;
                }
            // False means that the value has no name here, and ident is left as it was. The caller
            // then has to fall back on the number.
            return false;
        },
        [](const String& ident, std::int64_t& value) {
            for (const CursorName& c : kCursorNames)
                if (SameText(ident, c.Name)) {
                    value = c.Value;
                    return true;
                }
            // Tried after the whole table, so a row of that name would win over this alias.
            if (SameText(ident, L"crSize")) {
                value = crSize;
                return true;
            }
            // An unknown identifier leaves value untouched; the caller must look at the result
            // before using it.
            return false;
        }};
    return mapping;
}

// The list holds names without values, so a name's position ties it to its enumerator: alNone is
// 0, alTop is 1 and alClient is 5. An enumerator that is added or moved needs the same change
// here, or streamed names would stand for other alignments.
const TEnumInfo& AlignNames() {
    static const TEnumInfo names{L"alNone", L"alTop", L"alBottom", L"alLeft", L"alRight", L"alClient"};
    return names;
}
// Anchors is a set, so these name its single elements: the default of akLeft and akTop is made of
// entries 0 and 1.
const TEnumInfo& AnchorNames() {
    static const TEnumInfo names{L"akLeft", L"akTop", L"akRight", L"akBottom"};
    return names;
}
const TEnumInfo& DragKindNames() {
    static const TEnumInfo names{L"dkDrag", L"dkDock"};
    return names;
}
const TEnumInfo& DragModeNames() {
    static const TEnumInfo names{L"dmManual", L"dmAutomatic"};
    return names;
}
#if HOST_FLAVOUR >= 40
// Compiled under the same condition as the BiDiMode property in TControl's table, its one user.
// Change both conditions together.
const TEnumInfo& BiDiModeNames() {
    static const TEnumInfo names{L"bdLeftToRight", L"bdRightToLeft", L"bdRightToLeftNoAlign",
                                 L"bdRightToLeftReadingOnly"};
    return names;
}
#endif
// The position rule of AlignNames holds here too: bsSizeable, the default in TCustomForm's table,
// is entry 2.
const TEnumInfo& FormBorderStyleNames() {
    static const TEnumInfo names{L"bsNone", L"bsSingle", L"bsSizeable", L"bsDialog", L"bsToolWindow", L"bsSizeToolWin"};
    return names;
}
const TEnumInfo& PositionNames() {
    static const TEnumInfo names{L"poDesigned",       L"poDefault",      L"poDefaultPosOnly",
                                 L"poDefaultSizeOnly", L"poScreenCenter", L"poDesktopCenter"};
    return names;
}
const TEnumInfo& WindowStateNames() {
    static const TEnumInfo names{L"wsNormal", L"wsMinimized", L"wsMaximized"};
    return names;
}

}  // namespace

// Each limit has a default of 0, so a constraint that was left alone equals its default and need
// not be written to the stream.
const TClassInfo& TSizeConstraints::StaticClassInfo() {
    static const TClassInfo info = TClassBuilder<TSizeConstraints, TPersistent>(L"TSizeConstraints")
        .Prop(L"MaxHeight", &TSizeConstraints::MaxHeight, &TSizeConstraints::SetMaxHeight).Default(0)
        .Prop(L"MaxWidth", &TSizeConstraints::MaxWidth, &TSizeConstraints::SetMaxWidth).Default(0)
        .Prop(L"MinHeight", &TSizeConstraints::MinHeight, &TSizeConstraints::SetMinHeight).Default(0)
        .Prop(L"MinWidth", &TSizeConstraints::MinWidth, &TSizeConstraints::SetMinWidth).Default(0)
        .Build();
    return info;
}
const TClassInfo* TSizeConstraints::ClassInfo() const { return &StaticClassInfo(); }

const TClassInfo& TControl::StaticClassInfo() {
    // Bounds carry NoDefault, because no position or size can be taken for granted. Color, Font,
    // ShowHint and BiDiMode are stored while the matching Parent flag is off; an inherited value
    // is left out and comes from the parent again after loading. ClientWidth and ClientHeight are
    // Stored(false), since they follow from Width and Height and would set the size a second time.
    // What comes after Protected stays hidden from the designer until a descendant republishes it
    // by name.
    static const TClassInfo info = TClassBuilder<TControl, TComponent>(L"TControl")
        .Published()
        .Prop(L"Left", &TControl::Left, &TControl::SetLeft).NoDefault()
        .Prop(L"Top", &TControl::Top, &TControl::SetTop).NoDefault()
        .Prop(L"Width", &TControl::Width, &TControl::SetWidth).NoDefault()
        .Prop(L"Height", &TControl::Height, &TControl::SetHeight).NoDefault()
        .Prop(L"Cursor", &TControl::Cursor, &TControl::SetCursor, CursorIdents()).Default(crDefault)
        .Prop(L"Hint", &TControl::Hint, &TControl::SetHint).Stored([](const TControl* c) { return !c->Hint().empty(); })
        .Protected()
        .Prop(L"Align", &TControl::Align, &TControl::SetAlign, AlignNames()).Default(alNone)
        .Prop(L"Anchors", &TControl::Anchors, &TControl::SetAnchors, AnchorNames()).Default(TAnchors{akLeft, akTop})
#if HOST_FLAVOUR >= 40
        .Prop(L"BiDiMode", &TControl::BiDiMode, &TControl::SetBiDiMode, BiDiModeNames())
        .Stored([](const TControl* c) { return !c->ParentBiDiMode(); })
#endif
        .Prop(L"Caption", &TControl::Caption, &TControl::SetCaption)
        .Stored([](const TControl* c) { return !c->Caption().empty(); })
        .Prop(L"ClientHeight", &TControl::ClientHeight, &TControl::SetClientHeight).NoDefault().Stored(false)
        .Prop(L"ClientWidth", &TControl::ClientWidth, &TControl::SetClientWidth).NoDefault().Stored(false)
        .Prop(L"Color", &TControl::Color, &TControl::SetColor, ColorIdents())
        .NoDefault()
        .Stored([](const TControl* c) { return !c->ParentColor(); })
        .Prop(L"Constraints", &TControl::Constraints, &TControl::SetConstraints)
        .Prop(L"DragCursor", &TControl::DragCursor, &TControl::SetDragCursor, CursorIdents()).Default(crDrag)
        .Prop(L"DragKind", &TControl::DragKind, &TControl::SetDragKind, DragKindNames()).Default(dkDrag)
        .Prop(L"DragMode", &TControl::DragMode, &TControl::SetDragMode, DragModeNames()).Default(dmManual)
        .Prop(L"Enabled", &TControl::Enabled, &TControl::SetEnabled).Default(true)
        .Prop(L"Font", &TControl::Font, &TControl::SetFont).Stored([](const TControl* c) { return !c->ParentFont(); })
#if HOST_FLAVOUR >= 40
        .Prop(L"ParentBiDiMode", &TControl::ParentBiDiMode, &TControl::SetParentBiDiMode).Default(true)
#endif
        .Prop(L"ParentColor", &TControl::ParentColor, &TControl::SetParentColor).Default(true)
        .Prop(L"ParentFont", &TControl::ParentFont, &TControl::SetParentFont).Default(true)
        .Prop(L"ParentShowHint", &TControl::ParentShowHint, &TControl::SetParentShowHint).Default(true)
        .Prop(L"PopupMenu", &TControl::PopupMenu, &TControl::SetPopupMenu)
        .Prop(L"ShowHint", &TControl::ShowHint, &TControl::SetShowHint)
        .Stored([](const TControl* c) { return !c->ParentShowHint(); })
        .Prop(L"Text", &TControl::Text, &TControl::SetText).Stored([](const TControl* c) { return !c->Text().empty(); })
        .Prop(L"Visible", &TControl::Visible, &TControl::SetVisible).Default(true)
        .Event(L"OnClick", &TControl::OnClick)
        .Event(L"OnDblClick", &TControl::OnDblClick)
        .Event(L"OnDragDrop", &TControl::OnDragDrop)
        .Event(L"OnDragOver", &TControl::OnDragOver)
        .Event(L"OnEndDock", &TControl::OnEndDock)
        .Event(L"OnEndDrag", &TControl::OnEndDrag)
        .Event(L"OnMouseDown", &TControl::OnMouseDown)
        .Event(L"OnMouseMove", &TControl::OnMouseMove)
        .Event(L"OnMouseUp", &TControl::OnMouseUp)
        .Event(L"OnResize", &TControl::OnResize)
        .Event(L"OnStartDock", &TControl::OnStartDock)
        .Event(L"OnStartDrag", &TControl::OnStartDrag)
        .Build();
    return info;
}
const TClassInfo* TControl::ClassInfo() const { return &StaticClassInfo(); }

const TClassInfo& TWinControl::StaticClassInfo() {
    // Ctl3D is stored while ParentCtl3D is off. SetCtl3D clears the parent flag when it changes
    // the value, so streaming an inherited value could cut the control off from its parent. The
    // TabOrder default of -1 is what TabOrder returns without a parent; a control in its parent's
    // tab list has 0 or more, which differs from the default and is therefore written.
    static const TClassInfo info = TClassBuilder<TWinControl, TControl>(L"TWinControl")
        .Protected()
        .Prop(L"Ctl3D", &TWinControl::Ctl3D, &TWinControl::SetCtl3D)
        .Stored([](const TWinControl* c) { return !c->ParentCtl3D(); })
        .Prop(L"ParentCtl3D", &TWinControl::ParentCtl3D, &TWinControl::SetParentCtl3D).Default(true)
        .Prop(L"TabOrder", &TWinControl::TabOrder, &TWinControl::SetTabOrder).Default(-1)
        .Prop(L"TabStop", &TWinControl::TabStop, &TWinControl::SetTabStop).Default(false)
        .Event(L"OnEnter", &TWinControl::OnEnter)
        .Event(L"OnExit", &TWinControl::OnExit)
        .Event(L"OnKeyDown", &TWinControl::OnKeyDown)
        .Event(L"OnKeyPress", &TWinControl::OnKeyPress)
        .Event(L"OnKeyUp", &TWinControl::OnKeyUp)
        .Build();
    return info;
}
const TClassInfo* TWinControl::ClassInfo() const { return &StaticClassInfo(); }

const TClassInfo& TCustomForm::StaticClassInfo() {
    // Everything here is protected, so each concrete form class chooses what it shows. The
    // defaults stay with the properties when TForm republishes them: a sizeable, normal form at
    // its designed position needs none of the three written.
    static const TClassInfo info = TClassBuilder<TCustomForm, TWinControl>(L"TCustomForm")
        .Protected()
        .Prop(L"ActiveControl", &TCustomForm::ActiveControl, &TCustomForm::SetActiveControl)
        .Prop(L"BorderStyle", &TCustomForm::BorderStyle, &TCustomForm::SetBorderStyle, FormBorderStyleNames())
        .Default(bsSizeable)
        .Prop(L"KeyPreview", &TCustomForm::KeyPreview, &TCustomForm::SetKeyPreview).Default(false)
        .Prop(L"Position", &TCustomForm::Position, &TCustomForm::SetPosition, PositionNames()).Default(poDesigned)
        .Prop(L"WindowState", &TCustomForm::WindowState, &TCustomForm::SetWindowState, WindowStateNames())
        .Default(wsNormal)
        .Event(L"OnActivate", &TCustomForm::OnActivate)
        .Event(L"OnClose", &TCustomForm::OnClose)
        .Event(L"OnCloseQuery", &TCustomForm::OnCloseQuery)
        .Event(L"OnDeactivate", &TCustomForm::OnDeactivate)
        .Event(L"OnHide", &TCustomForm::OnHide)
        .Event(L"OnShow", &TCustomForm::OnShow)
        .Build();
    return info;
}
const TClassInfo* TCustomForm::ClassInfo() const { return &StaticClassInfo(); }

const TClassInfo& TForm::StaticClassInfo() {
    // Republish finds properties by string, so each name must match one declared by an ancestor's
    // table. Names missing from the list, such as Align, Anchors and TabOrder, stay protected for
    // forms. Visible has a call of its own because the Default after it must apply to Visible
    // alone: TControl declares true, and with that default a shown form would be left out of the
    // stream and come back hidden.
    static const TClassInfo info =
        TClassBuilder<TForm, TCustomForm>(L"TForm")
            .Republish({L"ActiveControl", L"BorderStyle", L"Caption", L"Color", L"Ctl3D", L"Font", L"KeyPreview",
                        L"ParentFont", L"Position", L"ShowHint", L"WindowState", L"OnActivate",
                        L"OnClick", L"OnClose", L"OnCloseQuery", L"OnDblClick", L"OnDeactivate", L"OnHide",
                        L"OnKeyDown", L"OnKeyPress", L"OnKeyUp", L"OnMouseDown", L"OnMouseMove", L"OnMouseUp",
                        L"OnResize", L"OnShow"})
            .Republish(L"Visible")
            .Default(false)  // a form starts hidden
            .Build();
    return info;
}
const TClassInfo* TForm::ClassInfo() const { return &StaticClassInfo(); }

const TClassInfo& TPopupMenu::StaticClassInfo() {
    // Derives from TComponent rather than TControl, so a popup menu has no bounds or
    // parent-related properties. With AutoPopup defaulting to true, it is written for menus that
    // switched it off.
    static const TClassInfo info = TClassBuilder<TPopupMenu, TComponent>(L"TPopupMenu")
        .Prop(L"AutoPopup", &TPopupMenu::AutoPopup, &TPopupMenu::SetAutoPopup).Default(true)
        .Event(L"OnPopup", &TPopupMenu::OnPopup)
        .Build();
    return info;
}
const TClassInfo* TPopupMenu::ClassInfo() const { return &StaticClassInfo(); }

}  // namespace host
