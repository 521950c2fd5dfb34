// The published tables of TCustomListBox (what its subclasses publish again) and of
// TListBox, and the table of its Items, whose strings stream as one list:
// Items.Strings = ('one' 'two').
#include "StdCtrlsInternal.h"
#include "host/Streaming.h"

namespace host {

namespace {

using stdctrls::BorderStyleNames;
#if HOST_FLAVOUR >= 40
using stdctrls::ImeModeNames;
#endif

// Function-local static, so the names are built on the first call and the returned reference stays
// valid for the property table that is given it.
const TEnumInfo& ListBoxStyleNames() {
    static const TEnumInfo names{L"lbStandard", L"lbOwnerDrawFixed", L"lbOwnerDrawVariable"};
    return names;
}

// Replaces the whole content of strings with the list in v. The pointer is used without a null
// test, so callers must pass a live object.
void ReadStrings(TStrings* strings, const TValue& v) {
    // Both checks come before Clear, so a value of the wrong kind is reported while the old items
    // are still in place. With ('one' 2), the 2 is reported before 'one' is added.
    if (v.Kind != TValue::vkList) ReadError(v, Format(L"invalid value %s for property 'Strings'", {DescribeValue(v)}));
    for (const TValue& item : v.Items)
        if (item.Kind != TValue::vkString) ReadError(item, Format(L"string expected, not %s", {DescribeValue(item)}));
    // One redraw for the whole list, also when adding fails half-way.
    struct Update {
        TStrings* S;
        // If BeginUpdate throws here, the destructor does not run, so EndUpdate is not called for
        // an update that never began.
        explicit Update(TStrings* s) : S(s) { S->BeginUpdate(); }
        ~Update() { S->EndUpdate(); }
    } update(strings);
    // The value read replaces the items instead of adding to them: ('one' 'two') read into a list
    // that holds 'x' leaves two items, not three.
    strings->Clear();
    for (const TValue& item : v.Items) strings->Add(item.Text);
}

// The counterpart of ReadStrings: each item becomes a vkString value, the one kind ReadStrings
// accepts, in index order. No items give an empty list value.
TValue WriteStrings(const TStrings* strings) {
    TValue v = TValue::List();
    const int n = strings->Count();
    v.Items.reserve(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) v.Items.push_back(TValue::Str(strings->Strings(i)));
    return v;
}

// The strings are one custom property with its own read and write functions. Stored makes the
// writer's CollectProps skip it when Count is 0, so an empty list box gets no Items.Strings entry.
const TClassInfo& ListBoxStringsInfo() {
    static const TClassInfo info = TClassBuilder<TListBoxStrings, TPersistent>(L"TListBoxStrings")
        .Custom(L"Strings", [](TListBoxStrings* s, const TValue& v, TReadContext&) { ReadStrings(s, v); },
                [](const TListBoxStrings* s) { return WriteStrings(s); })
        .Stored([](const TListBoxStrings* s) { return s->Count() > 0; })
        .Build();
    return info;
}

// The constant exists for its initialiser, which registers the table during static initialisation.
// Fetching the table through a function builds it at that moment, whatever order other statics are
// initialised in.
const bool kTablesRegistered = [] {
    RegisterClass(ListBoxStringsInfo());
    return true;
}();

}  // namespace

// Default and Stored qualify the property named just before them, so a new Prop must not be put
// between. Items has no setter: the writer goes into the object and prefixes its properties with
// "Items.", which gives Items.Strings. With Stored on ItemHeight, a height of 20 is left out while
// Style is lbStandard.
const TClassInfo& TCustomListBox::StaticClassInfo() {
    static const TClassInfo info =
        TClassBuilder<TCustomListBox, TWinControl>(L"TCustomListBox")
            .Protected()
            .Prop(L"BorderStyle", &TCustomListBox::BorderStyle, &TCustomListBox::SetBorderStyle, BorderStyleNames())
            .Default(bsSingle)
            .Prop(L"Columns", &TCustomListBox::Columns, &TCustomListBox::SetColumns).Default(0)
            .Prop(L"ExtendedSelect", &TCustomListBox::ExtendedSelect, &TCustomListBox::SetExtendedSelect).Default(true)
#if HOST_FLAVOUR >= 40
            .Prop(L"ImeMode", &TCustomListBox::ImeMode, &TCustomListBox::SetImeMode, ImeModeNames()).Default(imDontCare)
            .Prop(L"ImeName", &TCustomListBox::ImeName, &TCustomListBox::SetImeName)
            .Stored([](const TCustomListBox* l) { return !l->ImeName().empty(); })
#endif
            .Prop(L"IntegralHeight", &TCustomListBox::IntegralHeight, &TCustomListBox::SetIntegralHeight).Default(false)
            // A standard list's rows follow its font; only the owner-draw styles keep a height.
            .Prop(L"ItemHeight", &TCustomListBox::ItemHeight, &TCustomListBox::SetItemHeight)
            .Default(16)
            .Stored([](const TCustomListBox* l) { return l->Style() != lbStandard; })
            .Prop(L"Items", &TCustomListBox::Items)
            .Prop(L"MultiSelect", &TCustomListBox::MultiSelect, &TCustomListBox::SetMultiSelect).Default(false)
            .Prop(L"Sorted", &TCustomListBox::Sorted, &TCustomListBox::SetSorted).Default(false)
            .Prop(L"Style", &TCustomListBox::Style, &TCustomListBox::SetStyle, ListBoxStyleNames()).Default(lbStandard)
            .Prop(L"TabWidth", &TCustomListBox::TabWidth, &TCustomListBox::SetTabWidth).Default(0)
            .Event(L"OnDrawItem", &TCustomListBox::OnDrawItem)
            .Event(L"OnMeasureItem", &TCustomListBox::OnMeasureItem)
            .Build();
    return info;
}

const TClassInfo* TCustomListBox::ClassInfo() const { return &StaticClassInfo(); }

// Republish lists names only; the accessors come from the ancestors' tables, so a name here must
// exist there. The guard around ImeMode and ImeName therefore has to match the one in
// TCustomListBox. TabStop is republished by itself because the Default after it is meant for that
// property alone.
const TClassInfo& TListBox::StaticClassInfo() {
    static const TClassInfo info = TClassBuilder<TListBox, TCustomListBox>(L"TListBox")
        .Republish({L"Align", L"Anchors", L"BorderStyle", L"Color", L"Columns", L"Constraints", L"Ctl3D",
                    L"DragCursor", L"DragMode", L"Enabled", L"ExtendedSelect", L"Font", L"IntegralHeight",
                    L"ItemHeight", L"Items", L"MultiSelect", L"ParentColor", L"ParentCtl3D", L"ParentFont",
                    L"ParentShowHint", L"PopupMenu", L"ShowHint", L"Sorted", L"Style", L"TabOrder",
                    L"TabWidth", L"Visible", L"OnClick", L"OnDblClick", L"OnDragDrop", L"OnDragOver",
                    L"OnDrawItem", L"OnEndDrag", L"OnEnter", L"OnExit", L"OnKeyDown", L"OnKeyPress", L"OnKeyUp",
                    L"OnMeasureItem", L"OnMouseDown", L"OnMouseMove", L"OnMouseUp", L"OnStartDrag"})
#if HOST_FLAVOUR >= 40
        .Republish({L"ImeMode", L"ImeName"})
#endif
        .Republish(L"TabStop")
        .Default(true)  // a list box starts as a tab stop
        .Build();
    return info;
}

const TClassInfo* TListBox::ClassInfo() const { return &StaticClassInfo(); }

}  // namespace host
