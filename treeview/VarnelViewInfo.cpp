// The published properties and events of TVarnelView, as the designer and the form
// streams see them, and its registration on the palette.
#include "treeview/VarnelView.h"

#include "host/Packages.h"
#include "host/Streaming.h"
#include "host/TypInfo.h"

namespace varnel {

namespace {

// The table is built on the first call and then shared, so a caller in another source file gets a
// complete table even during static initialisation.
const host::TEnumInfo& TreeOptionNames() {
    // Names are listed without ordinals, so position alone ties a name to its option: totShowLines
    // is at index 0, totEditing at 6 and totDrawImages at 11. Keep this order in step with the
    // option enum, because inserting a name in the middle shifts the ones after it.
    static const host::TEnumInfo names{L"totShowLines",   L"totShowLogic",        L"totShowButtons",
                                       L"totNopaintNoChilds", L"totDrawGrid",     L"totResizeCols",
                                       L"totEditing",     L"totAlwaysShowEditor", L"totPopupOnclick",
                                       L"totRefreshChilds", L"totRefreshParents", L"totDrawImages"};
    return names;
}

}  // namespace

// Needs no instance, so registration can use it before a tree view exists. ClassInfo() and
// Register() both take the address of this one object, which is why it must be returned by
// reference and not as a copy.
const host::TClassInfo& TVarnelView::StaticClassInfo() {
    using host::ColorIdents;
    // Default and NoDefault qualify the Prop just before them, so keep each pair together when
    // reordering. Default(113) describes ClickKey; nothing in this chain assigns it. The quoted
    // strings are the published names, independent of the C++ spelling: ShowHeaders is written
    // through SetShowheaders. Renaming a string breaks forms saved with the old one. The Button
    // properties are given a getter and no setter. Republish names inherited members by string, so
    // the compiler can't catch a misspelling. With HOST_FLAVOUR below 40, the ten names from
    // Anchors to OnStartDock drop out, while Align and those from DragMode on remain.
    static const host::TClassInfo info =
        host::TClassBuilder<TVarnelView, host::TCustomTreeView>(L"TVarnelView")
            .Prop(L"ClickKey", &TVarnelView::ClickKey, &TVarnelView::SetClickKey).Default(113)
            .Prop(L"TreeOptions", &TVarnelView::TreeOptions, &TVarnelView::SetTreeOptions, TreeOptionNames())
            .NoDefault()
            .Event(L"OnMouseEnter", &TVarnelView::OnMouseEnter)
            .Event(L"OnMouseLeave", &TVarnelView::OnMouseLeave)
            .Prop(L"Flat", &TVarnelView::Flat, &TVarnelView::SetFlat).NoDefault()
            .Prop(L"WidthOutline", &TVarnelView::WidthOutline, &TVarnelView::SetWidthOutline).NoDefault()
            .Prop(L"ShowHeaders", &TVarnelView::ShowHeaders, &TVarnelView::SetShowheaders).NoDefault()
            .Prop(L"HeadersHeight", &TVarnelView::HeadersHeight, &TVarnelView::SetHeadersHeight).NoDefault()
            .Prop(L"ValuesText", &TVarnelView::ValuesText, &TVarnelView::SetValuesText)
            .Prop(L"PropText", &TVarnelView::PropText, &TVarnelView::SetPropText)
            .Event(L"OnStateChanging", &TVarnelView::OnStateChanging)
            .Event(L"OnStateChange", &TVarnelView::OnStateChange)
            .Event(L"OnRefreshState", &TVarnelView::OnRefreshState)
            .Event(L"OnGetNodeData", &TVarnelView::OnGetNodeData)
            .Event(L"OnValidateNodeData", &TVarnelView::OnValidateNodeData)
            .Event(L"OnEditButtonClick", &TVarnelView::OnEditButtonClick)
            .Event(L"OnIsReadOnlyNode", &TVarnelView::OnIsReadOnlyNode)
            .Event(L"OnGetPicklist", &TVarnelView::OnGetPicklist)
            .Event(L"OnGetEditStyle", &TVarnelView::OnGetEditStyle)
            .Prop(L"ButtonChecked", &TVarnelView::ButtonChecked)
            .Prop(L"ButtonUnChecked", &TVarnelView::ButtonUnChecked)
            .Prop(L"ButtonGrayed", &TVarnelView::ButtonGrayed)
            .Prop(L"ButtonOptioned", &TVarnelView::ButtonOptioned)
            .Prop(L"ButtonUnOptioned", &TVarnelView::ButtonUnOptioned)
            .Prop(L"ButtonCollapsed", &TVarnelView::ButtonCollapsed)
            .Prop(L"ButtonExpanded", &TVarnelView::ButtonExpanded)
            .Prop(L"ButtonNonChild", &TVarnelView::ButtonNonChild)
            .Prop(L"BackgroundColor", &TVarnelView::BackgroundColor, &TVarnelView::SetBackgroundColor, ColorIdents())
            .NoDefault()
            .Prop(L"SelectedBackgroundColor", &TVarnelView::SelectedBackgroundColor,
                  &TVarnelView::SetSelBackgroundColor, ColorIdents())
            .NoDefault()
            .Event(L"OnOutCustomDraw", &TVarnelView::OnOutCustomDraw)
            .Event(L"OnOutCustomDrawItem", &TVarnelView::OnOutCustomDrawItem)
            .Republish({L"Align",
#if HOST_FLAVOUR >= 40
                        L"Anchors", L"AutoExpand", L"BiDiMode", L"Constraints", L"DragKind", L"DragCursor",
                        L"ParentBiDiMode", L"OnEndDock", L"ChangeDelay", L"OnStartDock",
#endif
                        L"DragMode", L"Enabled", L"Font", L"Images", L"Indent", L"Items", L"OnStartDrag",
                        L"ParentColor", L"ParentFont", L"ParentShowHint", L"PopupMenu", L"ShowHint", L"SortType",
                        L"TabOrder", L"TabStop", L"Visible", L"OnChange", L"OnChanging", L"OnClick",
                        L"OnCollapsing", L"OnCollapsed", L"OnCompare", L"OnDblClick", L"OnDeletion", L"OnDragDrop",
                        L"OnDragOver", L"OnEndDrag", L"OnEnter", L"OnExit", L"OnExpanding", L"OnExpanded",
                        L"OnKeyDown", L"OnKeyPress", L"OnKeyUp", L"OnMouseDown", L"OnMouseMove", L"OnMouseUp"})
            .Build();
    // The static outlives the call, so the reference and pointers taken from it stay valid while
    // the program runs.
    return info;
}

// Reaches the shared description from an instance. The result is never null, and the caller must
// not delete it.
const host::TClassInfo* TVarnelView::ClassInfo() const { return &StaticClassInfo(); }

// C linkage keeps the exported name free of C++ mangling and of the varnel namespace, so a second
// extern "C" Register() linked into the same module would clash with it. If nothing has asked for
// the class description yet, this call builds it.
extern "C" void Register() { host::RegisterComponents(L"HALVORNE", {&TVarnelView::StaticClassInfo()}); }

}  // namespace varnel
