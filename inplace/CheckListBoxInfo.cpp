// The published properties and events of TCheckListBox, as the designer and the form
// streams see them. The class is not registered on the palette.
#include "inplace/CheckListBox.h"

#include "host/Streaming.h"
#include "host/TypInfo.h"

namespace varnel {

// Builds the run-time type record of TCheckListBox on the first call and hands out that same
// record from then on. Three members are its own, each bound to the class's accessors or event
// field, and Republish names the inherited ones. At host flavours below 40 the names inside the
// conditional block are left out.
const host::TClassInfo& TCheckListBox::StaticClassInfo() {
    // A function-local static is initialised once, when control first gets here, so its setup does
    // not depend on the order in which source files are initialised.
    static const host::TClassInfo info =
        host::TClassBuilder<TCheckListBox, host::TCustomListBox>(L"TCheckListBox")
            .Prop(L"AllowGrayed", &TCheckListBox::AllowGrayed, &TCheckListBox::SetAllowGrayed).Default(false)
            .Prop(L"Flat", &TCheckListBox::Flat, &TCheckListBox::SetFlat).Default(true)
            .Event(L"OnClickCheck", &TCheckListBox::OnClickCheck)
            .Republish({L"Align",
#if HOST_FLAVOUR >= 40
                        L"Anchors", L"BiDiMode", L"Constraints", L"BorderStyle", L"DragKind", L"DragMode",
                        L"ImeMode", L"ImeName", L"ParentBiDiMode", L"OnEndDock", L"OnEndDrag", L"OnStartDock",
                        L"OnStartDrag",
#endif
                        L"Color", L"Columns", L"Ctl3D", L"DragCursor", L"Enabled", L"Font", L"IntegralHeight",
                        L"ItemHeight", L"Items", L"ParentColor", L"ParentCtl3D", L"ParentFont", L"ParentShowHint",
                        L"PopupMenu", L"ShowHint", L"Sorted", L"Style", L"TabOrder", L"TabStop", L"TabWidth",
                        L"Visible", L"OnClick", L"OnDblClick", L"OnDragDrop", L"OnDragOver", L"OnDrawItem",
                        L"OnEnter", L"OnExit", L"OnKeyDown", L"OnKeyPress", L"OnKeyUp", L"OnMeasureItem",
                        L"OnMouseDown", L"OnMouseMove", L"OnMouseUp"})
            .Build();
    return info;
}

// The address stays valid for the rest of the program, as the record is static.
const host::TClassInfo* TCheckListBox::ClassInfo() const { return &StaticClassInfo(); }

}  // namespace varnel
