// The inspector's rows: made from the class tables of the selected objects, one per shared
// published property (nested objects and set members a level deeper, made on first
// expansion), and the control's per-node events answered from them: the value at paint,
// the editor's style and list, read-only rows, commits through the properties' text API,
// refused values shown again in the editor, and the selection watched for components
// that go away.
#include "inspector/PropertyInspector.h"

#include "inplace/VarnelEdit.h"

#include "host/Forms.h"
#include "host/Graphics.h"
#include "host/Messages.h"

#include <windowsx.h>

#include <algorithm>

namespace varnel {

using host::TPersistent;
using host::TPropInfo;

namespace {

// Posted to itself: the editor opens again with a refused value (the control closes the
// editor once the commit returns).
constexpr UINT CM_REOPENREFUSED = host::CM_BASE + 0x180;
// Posted to itself: the search box that was closed from its own key handler is freed.
constexpr UINT CM_RELEASESEARCH = host::CM_BASE + 0x181;
// Posted to itself: rows went dead with an object they showed; the rows are made again.
constexpr UINT CM_RESTRUCTURE = host::CM_BASE + 0x182;

const wchar_t* const kNone = L"(none)";

bool IsColor(const TPropInfo& p) {
    std::int64_t v = 0;
    return p.Kind() == host::tkInteger && p.Idents() && p.Idents()->FromIdent &&
           p.Idents()->FromIdent(L"clBtnFace", v);
}

// A set's text without its brackets: the check-list editor's comma text.
String BareSet(const String& text) {
    if (text.size() >= 2 && text.front() == L'[' && text.back() == L']') return text.substr(1, text.size() - 2);
    return text;
}

}  // namespace

// One row: the property of every selected object (or of their nested objects) it stands for.
struct TPropertyInspector::TRow {
    struct Target {
        TPersistent* Object;
        const TPropInfo* Prop;
    };
    String Path;
    std::vector<Target> Targets;
    int Member = -1;  // a set's member row: the member's ordinal
    // A collection item's row (Targets are the collection's): its place, and the item of
    // each target's collection; its children are the item's own properties.
    int Item = -1;
    std::vector<TPersistent*> Items;
    TTreeNode* Node = nullptr;
    bool ChildrenMade = false;
    // An object the row shows (or one it is nested in) is gone: nothing reads the row.
    bool Dead = false;

    const TPropInfo& Prop() const { return *Targets.front().Prop; }
    TPersistent* Nested(size_t i) const {
        return Item >= 0 ? Items[i] : Targets[i].Prop->NestedObject(Targets[i].Object);
    }
    host::TFont* Font() const { return Item >= 0 ? nullptr : dynamic_cast<host::TFont*>(Nested(0)); }
    host::TStrings* Strings() const { return Item >= 0 ? nullptr : dynamic_cast<host::TStrings*>(Nested(0)); }
    host::TCollection* Collection(size_t i) const {
        return Item >= 0 || Member >= 0 ? nullptr : dynamic_cast<host::TCollection*>(Nested(i));
    }
    // The collections of every target hold the same number of items: -1 when they differ.
    int ItemCount() const {
        int count = -1;
        for (size_t i = 0; i < Targets.size(); ++i) {
            host::TCollection* c = Collection(i);
            if (!c || (count >= 0 && c->Count() != count)) return -1;
            count = c->Count();
        }
        return count;
    }
    bool HasChildRows() const {
        if (Member >= 0) return false;
        if (Item >= 0) return true;
        if (Prop().Kind() == host::tkSet) return Prop().EnumInfo() && Prop().EnumInfo()->Count() > 0;
        if (Prop().Kind() != host::tkClass || !Nested(0) || Strings()) return false;
        return Collection(0) ? ItemCount() > 0 : true;
    }
    bool Shows(const TPersistent* Object) const {
        for (const auto& t : Targets)
            if (t.Object == Object) return true;
        return std::find(Items.begin(), Items.end(), Object) != Items.end();
    }
    // What the row stands for across a rebuild: its object, property and member or item.
    struct TKey {
        const void* Object = nullptr;
        const TPropInfo* Prop = nullptr;
        int Member = -1;
        bool operator==(const TKey&) const = default;
    };
    TKey Key() const {
        if (Item >= 0) return {Items.front(), nullptr, -1};
        return {Targets.front().Object, Targets.front().Prop, Member};
    }
};

TPropertyInspector::TPropertyInspector(TComponent* AOwner) : TVarnelView(AOwner) {
    SetPropText(L"Property");
    SetValuesText(L"Value");
    OnGetNodeData = [this](TTreeNode* n, String& d, bool&, int&) { GetNodeData(n, d); };
    OnValidateNodeData = [this](TTreeNode* n, const String& d) { ValidateNodeData(n, d); };
    OnGetEditStyle = [this](TTreeNode* n, TEditStyle& s) { GetEditStyle(n, s); };
    OnGetPicklist = [this](TTreeNode* n, TStrings*& l) { GetPicklist(n, l); };
    OnIsReadOnlyNode = [this](TTreeNode* n, bool& r) { IsReadOnlyNode(n, r); };
    OnEditButtonClick = [this](TTreeNode* n) { EditButtonClick(n); };
    OnStateChange = [this](TTreeNode* n, int) { StateChange(n); };
    OnGetValueStyle = [this](TTreeNode* n, host::TFontStyles& s) { GetValueStyle(n, s); };
    // A member row's check is its own: no parent or child takes it over.
    OnRefreshState = [](TTreeNode*, TRefreshMode, bool& allow) { allow = false; };
    FToolTip = std::make_unique<host::TToolTip>(this);
    FBalloon = std::make_unique<host::TToolTip>(this, host::ttsBalloon);
}

TPropertyInspector::~TPropertyInspector() {
    FToolTip.reset();
    FBalloon.reset();
    for (TPersistent* o : FSelection) Watch(o, false);
    UnwatchNested();
}

String TPropertyInspector::ClassName() const { return L"TPropertyInspector"; }

// ---- the selection ------------------------------------------------------------------------

// Components by their free notification (it comes before their parts go), every other
// object by a free watcher.
void TPropertyInspector::Watch(TPersistent* Object, bool On) {
    if (auto* c = dynamic_cast<TComponent*>(Object)) {
        if (On) c->FreeNotification(this);
        else c->RemoveFreeNotification(this);
    } else if (On) {
        Object->AddFreeWatcher(&FFreeWatch);
    } else {
        Object->RemoveFreeWatcher(&FFreeWatch);
    }
}

// The objects nested rows show (a font, a collection and its items) are watched too: one
// that goes while its owner stays (an item deleted) takes its rows with it.
void TPropertyInspector::WatchNested(TPersistent* Object) {
    if (!Object || dynamic_cast<TComponent*>(Object) || !FNested.insert(Object).second) return;
    Object->AddFreeWatcher(&FFreeWatch);
}

void TPropertyInspector::UnwatchNested() {
    for (TPersistent* o : FNested) o->RemoveFreeWatcher(&FFreeWatch);
    FNested.clear();
}

void TPropertyInspector::TFreeWatch::PersistentFreed(TPersistent* Object) { Inspector->ObjectFreed(Object); }

void TPropertyInspector::ObjectFreed(TPersistent* Object) {
    FNested.erase(Object);
    auto it = std::find(FSelection.begin(), FSelection.end(), Object);
    if (it != FSelection.end()) {
        FSelection.erase(it);
        if (!ComponentState().Contains(host::csDestroying)) Rebuild();
        return;
    }
    // Its rows and every row inside them go dead now; they are made again once the
    // destruction it is part of is over (its collection may be half cleared).
    bool any = false;
    for (size_t i = 0; i < FRows.size(); ++i)
        if (!FRows[i]->Dead && FRows[i]->Shows(Object)) {
            KillRows(FRows[i]->Node);
            any = true;
        }
    if (!any || ComponentState().Contains(host::csDestroying)) return;
    // The editor of a row that went dead lets go of it; what it held reaches nothing.
    if (auto* edited = EditNode() ? static_cast<TRow*>(EditNode()->Data()) : nullptr; edited && edited->Dead) {
        host::TComponentWatch watch(this);
        aHideEditor();
        if (watch.Gone()) return;
    }
    if (!FRestructurePending && HandleAllocated()) ::PostMessageW(Handle(), CM_RESTRUCTURE, 0, 0);
    FRestructurePending = true;
    Invalidate();
}

void TPropertyInspector::KillRows(TTreeNode* Node) {
    if (!Node) return;
    if (auto* row = static_cast<TRow*>(Node->Data())) row->Dead = true;
    for (TTreeNode* child = Node->getFirstChild(); child; child = child->getNextSibling()) KillRows(child);
}

void TPropertyInspector::SetSelection(TPersistent* Object) {
    SetSelection(Object ? std::vector<TPersistent*>{Object} : std::vector<TPersistent*>{});
}

void TPropertyInspector::SetSelection(const std::vector<TPersistent*>& Objects) {
    std::vector<TPersistent*> unique;
    for (TPersistent* o : Objects)
        if (o && std::find(unique.begin(), unique.end(), o) == unique.end()) unique.push_back(o);
    for (TPersistent* o : FSelection) Watch(o, false);
    FSelection = std::move(unique);
    for (TPersistent* o : FSelection) Watch(o, true);
    SetStatus(String());
    Rebuild();
}

void TPropertyInspector::Notification(TComponent* AComponent, host::TOperation Operation) {
    TVarnelView::Notification(AComponent, Operation);
    if (Operation != host::opRemove) return;
    auto it = std::find(FSelection.begin(), FSelection.end(), static_cast<TPersistent*>(AComponent));
    if (it == FSelection.end()) return;
    // Its rows go now: nothing may read or write the object once its destructor runs.
    FSelection.erase(it);
    if (!ComponentState().Contains(host::csDestroying)) Rebuild();
}

void TPropertyInspector::SetSortByName(bool Value) {
    if (Value == FSortByName) return;
    FSortByName = Value;
    Refresh();
}

// Rows are found again by what they stand for (object, property, member), not by their
// path: an item deleted before them moves them up.
void TPropertyInspector::Refresh() {
    FRestructurePending = false;
    std::vector<TRow::TKey> expanded;
    for (const auto& r : FRows)
        if (!r->Dead && r->Node && r->Node->Expanded()) expanded.push_back(r->Key());
    TRow* selected = RowOf(Selected());
    const TRow::TKey selectedKey = selected ? selected->Key() : TRow::TKey{};
    // What the user is typing stays in the editor, on the row of the same property. An
    // editor with nothing typed opens there again on the value as it is now: the old one
    // put back would be committed over a change the program made.
    TRow* edited = InplaceEditor() && InplaceEditor()->Visible() ? RowOf(EditNode()) : nullptr;
    const TRow::TKey editedKey = edited ? edited->Key() : TRow::TKey{};
    const bool keepTyped = edited && EditorModified();
    String typed;
    int selStart = 0, selLength = 0;
    bool editorFocused = false;
    if (edited) editorFocused = InplaceEditor()->Focused();
    if (keepTyped) {
        typed = InplaceEditor()->Text();
        selStart = InplaceEditor()->SelStart();
        selLength = InplaceEditor()->SelLength();
    }
    Rebuild();
    auto find = [this](const TRow::TKey& key) -> TTreeNode* {
        for (const auto& r : FRows)
            if (r->Key() == key) return r->Node;
        return nullptr;
    };
    // One pass over the rows as expanding adds more: a parent before its children.
    for (size_t i = 0; i < FRows.size() && !expanded.empty(); ++i) {
        TRow* r = FRows[i].get();
        if (std::find(expanded.begin(), expanded.end(), r->Key()) != expanded.end()) r->Node->Expand(false);
    }
    if (TTreeNode* n = selected ? find(selectedKey) : nullptr) SetSelected(n);
    TTreeNode* n = edited ? find(editedKey) : nullptr;
    if (!n) return;
    host::TComponentWatch watch(this);
    SetSelected(n);
    if (watch.Gone() || Selected() != n) return;
    ShowEditor();
    if (watch.Gone() || EditNode() != n || !InplaceEditor()) return;
    if (keepTyped) {
        InplaceEditor()->SetText(typed);
        InplaceEditor()->SetSelStart(selStart);
        InplaceEditor()->SetSelLength(selLength);
    }
    if (editorFocused && InplaceEditor()->CanFocus()) InplaceEditor()->SetFocus();
}

void TPropertyInspector::SetStatus(const String& Text) {
    if (Text.empty()) FBalloon->Hide();
    if (Text == FStatusText) return;
    FStatusText = Text;
    if (OnStatusChange) OnStatusChange(this);
}

// ---- rows -----------------------------------------------------------------------------------

void TPropertyInspector::Rebuild() {
    FToolTip->Hide();
    FBalloon->Hide();
    FRefusedNode = nullptr;
    FRebuilding = true;
    Items()->BeginUpdate();
    Items()->Clear();  // an editor bound to a row lets go of it, with nothing committed
    FRows.clear();
    UnwatchNested();
    if (!FSelection.empty()) AddRows(nullptr, FSelection, String());
    Items()->EndUpdate();
    FRebuilding = false;
}

bool TPropertyInspector::Matches(const String& Name) const {
    return FFilterUpper.empty() || host::UpperCase(Name).find(FFilterUpper) != String::npos;
}

bool TPropertyInspector::AddRows(TTreeNode* Parent, const std::vector<TPersistent*>& Objects, const String& Prefix,
                                 int Depth) {
    constexpr int kMaxDepth = 8;  // nested objects that nest themselves end here
    std::vector<const host::TClassInfo*> tables;
    for (TPersistent* o : Objects) {
        const host::TClassInfo* info = host::ClassInfoOf(o);
        if (!info) return false;
        tables.push_back(info);
    }
    bool any = false;
    if (Parent)
        for (TPersistent* o : Objects) WatchNested(o);
    std::vector<std::unique_ptr<TRow>> rows;
    for (const TPropInfo* p : tables.front()->Properties()) {
        auto row = std::make_unique<TRow>();
        row->Targets.push_back({Objects.front(), p});
        for (size_t i = 1; i < Objects.size(); ++i) {
            const TPropInfo* q = tables[i]->FindProperty(p->Name());
            if (!q || q->Kind() != p->Kind()) {
                row.reset();
                break;
            }
            row->Targets.push_back({Objects[i], q});
        }
        if (!row) continue;
        row->Path = Prefix + p->Name();
        rows.push_back(std::move(row));
    }
    if (FSortByName)
        std::stable_sort(rows.begin(), rows.end(), [](const auto& a, const auto& b) {
            return host::CompareText(a->Prop().Name(), b->Prop().Name()) < 0;
        });
    for (auto& row : rows) {
        if (FFilterUpper.empty() || Matches(row->Prop().Name())) {
            row->Node = Items()->AddChildObject(Parent, row->Prop().Name(), row.get());
            row->Node->SetStateIndex(NodeState::None);  // no state cell: only members have checks
            if (row->HasChildRows()) row->Node->SetHasChildren(true);
            FRows.push_back(std::move(row));
            any = true;
            continue;
        }
        // Not matching itself: shown when a row inside it matches, with those rows only.
        if (row->Prop().Kind() != host::tkClass || !row->HasChildRows() || Depth >= kMaxDepth) continue;
        std::vector<TPersistent*> nested;
        for (size_t i = 0; i < row->Targets.size(); ++i)
            if (TPersistent* n = row->Nested(i)) nested.push_back(n);
        if (nested.size() != row->Targets.size()) continue;
        TRow* kept = row.get();
        kept->Node = Items()->AddChildObject(Parent, kept->Prop().Name(), kept);
        kept->Node->SetStateIndex(NodeState::None);
        kept->ChildrenMade = true;
        FRows.push_back(std::move(row));
        if (AddRows(kept->Node, nested, kept->Path + L".", Depth + 1)) {
            kept->Node->Expand(false);
            any = true;
        } else {
            TTreeNode* node = kept->Node;
            FRows.pop_back();
            node->Delete();
        }
    }
    return any;
}

// ---- the filter ----------------------------------------------------------------------------------

void TPropertyInspector::SetFilter(const String& Text) {
    if (Text == FFilter) return;
    FFilter = Text;
    FFilterUpper = host::UpperCase(Text);
    Rebuild();
    if (FSearchBox && FSearchBox->Text() != Text) FSearchBox->SetText(Text);
}

// The box lies in a band of the non-client area between the headers and the rows, so the
// rows start below it and none scrolls under it. A window shows only in its parent's client
// area, so the box is a sibling of the inspector, kept over the band as the inspector moves.
int TPropertyInspector::SearchBandHeight() const { return FSearchBox ? ScaleValue(21) : 0; }

void TPropertyInspector::PlaceSearchBox() {
    if (!FSearchBox || !HandleAllocated() || !Parent() || !Parent()->HandleAllocated()) return;
    FSearchBox->SetVisible(::IsWindowVisible(Handle()) != FALSE);
    POINT origin{0, 0};
    ::ClientToScreen(Handle(), &origin);
    RECT band{origin.x, origin.y - SearchBandHeight(), origin.x + ClientWidth(), origin.y};
    ::MapWindowPoints(nullptr, Parent()->Handle(), reinterpret_cast<POINT*>(&band), 2);
    FSearchBox->SetBounds(band.left, band.top, band.right - band.left, band.bottom - band.top);
    ::SetWindowPos(FSearchBox->Handle(), HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}

void TPropertyInspector::FrameChanged() {
    if (HandleAllocated())
        ::SetWindowPos(Handle(), nullptr, 0, 0, 0, 0,
                       SWP_FRAMECHANGED | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void TPropertyInspector::ShowSearchBox() {
    if (!Parent()) return;
    if (!FSearchBox) {
        FSearchBox = new host::TEdit(this);
        FSearchBox->SetTabStop(false);
        FSearchBox->SetParent(Parent());
        FSearchBox->SetText(FFilter);
        FSearchBox->OnChange = [this](host::TObject*) {
            if (FSearchBox) SetFilter(FSearchBox->Text());
        };
        FSearchBox->OnKeyDown = [this](host::TObject*, host::Word& Key, host::TShiftState) {
            if (Key == VK_ESCAPE) {
                Key = 0;
                HideSearchBox(true);
            } else if (Key == VK_RETURN || Key == VK_DOWN) {
                Key = 0;
                HideSearchBox(false);
            }
        };
        FrameChanged();  // the band opens
    }
    PlaceSearchBox();
    FSearchBox->SetFocus();
    FSearchBox->SelectAll();
}

// Back to the rows; the filter stays unless Clear. The box goes once its key is handled.
void TPropertyInspector::HideSearchBox(bool Clear) {
    if (!FSearchBox) return;
    host::TEdit* box = FSearchBox;
    FSearchBox = nullptr;
    box->OnChange = nullptr;
    box->Hide();
    FrameChanged();  // the band closes
    if (Clear) {
        FFilter.clear();
        FFilterUpper.clear();
    }
    Rebuild();
    SetFocus();
    if (TTreeNode* first = Items()->GetFirstNode()) SetSelected(first);
    if (HandleAllocated()) ::PostMessageW(Handle(), CM_RELEASESEARCH, 0, reinterpret_cast<LPARAM>(box));
}

TPropertyInspector::TRow* TPropertyInspector::RowOf(TTreeNode* Node) const {
    auto* row = Node ? static_cast<TRow*>(Node->Data()) : nullptr;
    return row && !row->Dead ? row : nullptr;
}

bool TPropertyInspector::CanExpand(TTreeNode* Node) {
    if (TRow* row = RowOf(Node); row && !row->ChildrenMade) MakeChildren(Node);
    return TVarnelView::CanExpand(Node);
}

void TPropertyInspector::MakeChildren(TTreeNode* Node) {
    TRow* row = RowOf(Node);
    if (!row || row->ChildrenMade) return;
    row->ChildrenMade = true;
    if (!row->HasChildRows()) return;
    const TPropInfo& p = row->Prop();
    if (p.Kind() == host::tkSet) {
        const host::TEnumInfo& names = *p.EnumInfo();
        for (int i = 0; i < names.Count(); ++i) {
            auto member = std::make_unique<TRow>();
            member->Targets = row->Targets;
            member->Member = i;
            member->Path = row->Path + L"." + names.Name(i);
            member->Node = Items()->AddChildObject(Node, names.Name(i), member.get());
            member->Node->SetStateIndex(NodeState::Unchecked);
            FRows.push_back(std::move(member));
        }
        return;
    }
    if (row->Collection(0)) {
        // One row per item, each a parent of the item's own properties.
        const int count = row->ItemCount();
        for (size_t t = 0; t < row->Targets.size(); ++t) WatchNested(row->Collection(t));
        for (int i = 0; i < count; ++i) {
            auto item = std::make_unique<TRow>();
            item->Targets = row->Targets;
            item->Item = i;
            for (size_t t = 0; t < row->Targets.size(); ++t) {
                item->Items.push_back(row->Collection(t)->Items(i));
                WatchNested(item->Items.back());
            }
            const String name = L"[" + host::IntToStr(i) + L"]";
            item->Path = row->Path + L"." + name;
            item->Node = Items()->AddChildObject(Node, name, item.get());
            item->Node->SetStateIndex(NodeState::None);
            item->Node->SetHasChildren(true);
            FRows.push_back(std::move(item));
        }
        return;
    }
    std::vector<TPersistent*> nested;
    for (size_t i = 0; i < row->Targets.size(); ++i) {
        TPersistent* n = row->Nested(i);
        if (!n) return;
        nested.push_back(n);
    }
    AddRows(Node, nested, row->Path + L".");
}

TTreeNode* TPropertyInspector::FindRow(const String& Path) {
    TTreeNode* parent = nullptr;
    size_t start = 0;
    while (start <= Path.size()) {
        size_t dot = Path.find(L'.', start);
        if (dot == String::npos) dot = Path.size();
        const String part = Path.substr(start, dot - start);
        start = dot + 1;
        if (parent) MakeChildren(parent);
        TTreeNode* found = nullptr;
        for (TTreeNode* n = parent ? parent->getFirstChild() : Items()->GetFirstNode(); n; n = n->getNextSibling())
            if (host::SameText(n->Text(), part)) {
                found = n;
                break;
            }
        if (!found) return nullptr;
        parent = found;
        if (dot == Path.size()) break;
    }
    return parent;
}

String TPropertyInspector::RowPath(TTreeNode* Node) const {
    TRow* row = RowOf(Node);
    return row ? row->Path : String();
}

String TPropertyInspector::RowValue(TTreeNode* Node) const {
    TRow* row = RowOf(Node);
    if (!row) return {};
    if (row->Member >= 0) {
        std::int64_t bits = 0;
        bool first = true, same = true, on = false;
        for (const auto& t : row->Targets) {
            t.Prop->GetOrdinal(t.Object, bits);
            const bool has = (static_cast<std::uint64_t>(bits) >> row->Member) & 1;
            if (!first && has != on) same = false;
            on = has;
            first = false;
        }
        return same ? String(on ? L"True" : L"False") : String();
    }
    if (row->Item >= 0) {
        auto* first = static_cast<host::TCollectionItem*>(row->Items.front());
        const String name = first->DisplayName();
        for (size_t i = 1; i < row->Items.size(); ++i)
            if (static_cast<host::TCollectionItem*>(row->Items[i])->DisplayName() != name) return {};
        return name;
    }
    const TPropInfo& p = row->Prop();
    if (p.Kind() == host::tkClass) {
        if (host::TStrings* lines = row->Strings())
            return L"(" + host::IntToStr(lines->Count()) + (lines->Count() == 1 ? L" line)" : L" lines)");
        if (row->Collection(0)) {
            const int count = row->ItemCount();
            if (count < 0) return {};
            return L"(" + host::IntToStr(count) + (count == 1 ? L" item)" : L" items)");
        }
    }
    String text = p.GetText(row->Targets.front().Object);
    for (size_t i = 1; i < row->Targets.size(); ++i)
        if (row->Targets[i].Prop->GetText(row->Targets[i].Object) != text) return {};
    return text;
}

// ---- the control's events --------------------------------------------------------------------

void TPropertyInspector::GetNodeData(TTreeNode* Node, String& aData) {
    TRow* row = RowOf(Node);
    if (!row) return;
    aData = RowValue(Node);
    if (row->Member >= 0) {
        // The check follows the value as the row paints.
        const int state = aData == L"True" ? NodeState::Checked : aData == L"False" ? NodeState::Unchecked
                                                                                    : NodeState::Grayed;
        if (Node->StateIndex() != state) Node->SetStateIndex(state);
    } else if (row->Prop().Kind() == host::tkSet && Node == EditNode()) {
        aData = BareSet(aData);  // what the check-list editor reads its checks from
    }
}

void TPropertyInspector::GetEditStyle(TTreeNode* Node, TEditStyle& aEditStyle) {
    TRow* row = RowOf(Node);
    if (!row || row->Member >= 0) return;
    const TPropInfo& p = row->Prop();
    switch (p.Kind()) {
    case host::tkEnumeration:
    case host::tkComponent: aEditStyle = etsPickList; break;
    case host::tkSet: aEditStyle = etsCheckList; break;
    case host::tkInteger:
        if (IsColor(p)) aEditStyle = etsPickListEllipsis;  // the names, and the dialog for any other
        break;
    case host::tkClass:
        if (row->Font() || row->Strings()) aEditStyle = etsEllipsis;
        break;
    default: break;
    }
}

void TPropertyInspector::GetPicklist(TTreeNode* Node, TStrings*& aPickList) {
    TRow* row = RowOf(Node);
    if (!row || !aPickList) return;
    const TPropInfo& p = row->Prop();
    switch (p.Kind()) {
    case host::tkEnumeration:
    case host::tkSet:
        if (const host::TEnumInfo* names = p.EnumInfo())
            for (int i = 0; i < names->Count(); ++i) aPickList->Add(names->Name(i));
        break;
    case host::tkInteger:
        if (IsColor(p)) host::GetColorValues([&](const String& name) { aPickList->Add(name); });
        break;
    case host::tkComponent: {
        aPickList->Add(kNone);
        TComponent* root = host::PropertyRoot(row->Targets.front().Object);
        if (!root) break;
        // Compatible with the property of every selected object.
        auto fits = [&](TComponent* c) {
            if (c->Name().empty()) return false;
            for (const auto& t : row->Targets)
                if (!t.Prop->Accepts(c) || t.Object == c) return false;
            return true;
        };
        if (fits(root)) aPickList->Add(root->Name());
        for (int i = 0; i < root->ComponentCount(); ++i)
            if (fits(root->Components(i))) aPickList->Add(root->Components(i)->Name());
        break;
    }
    default: break;
    }
}

void TPropertyInspector::IsReadOnlyNode(TTreeNode* Node, bool& aReadOnly) {
    TRow* row = RowOf(Node);
    if (!row || row->Member >= 0) {
        aReadOnly = true;  // a member changes by its check
        return;
    }
    const TPropInfo& p = row->Prop();
    switch (p.Kind()) {
    case host::tkMethod:
    case host::tkBinary:
    case host::tkCustom: aReadOnly = true; break;
    case host::tkClass: aReadOnly = !(row->Font() || row->Strings()); break;
    default:
        for (const auto& t : row->Targets)
            if (!t.Prop->Writable()) aReadOnly = true;
        break;
    }
}

void TPropertyInspector::ValidateNodeData(TTreeNode* Node, const String& aData) {
    TRow* row = RowOf(Node);
    if (!row || row->Member >= 0) return;
    Commit(*row, aData);
}

bool TPropertyInspector::Commit(TRow& Row, const String& Text) {
    TTreeNode* node = Row.Node;
    // Checked on every object first: a value one of them refuses is written to none.
    for (const auto& t : Row.Targets) {
        const String reason = t.Prop->CheckText(t.Object, Text);
        if (!reason.empty()) {
            Refused(node, Text, host::EPropertyError(t.Prop->Name(), Text, reason).Message());
            return false;
        }
    }
    host::TComponentWatch watch(this);
    try {
        for (const auto& t : Row.Targets) t.Prop->SetText(t.Object, Text);
    } catch (const host::Exception& e) {
        if (!watch.Gone()) Refused(node, Text, e.Message());
        return false;
    }
    if (watch.Gone()) return true;
    SetStatus(String());
    Invalidate();  // other rows may follow the value (ParentFont, Anchors' members)
    return true;
}

void TPropertyInspector::Refused(TTreeNode* Node, const String& Typed, const String& Reason) {
    FRefusedNode = Node;
    FRefusedText = Typed;
    SetStatus(Reason);
    if (HandleAllocated()) ::PostMessageW(Handle(), CM_REOPENREFUSED, 0, 0);
}

// The refused value goes back into the editor on its row, so the user can mend it, as long
// as the row is still the selected one (a click elsewhere leaves it).
void TPropertyInspector::ReopenRefused() {
    TTreeNode* node = FRefusedNode;
    FRefusedNode = nullptr;
    if (!node || node != Selected() || !RowOf(node) || (!Focused() && !(InplaceEditor() && InplaceEditor()->Focused())))
        return;
    host::TComponentWatch watch(this);
    if (EditNode() == node) HideEdit();  // fetches the stored value again on the next bind
    if (watch.Gone() || Selected() != node) return;
    ShowEditor();
    if (watch.Gone() || EditNode() != node || !InplaceEditor()) return;
    InplaceEditor()->SetText(FRefusedText);
    InplaceEditor()->SelectAll();
    // Why, in a balloon pointing at the editor, until the user types or leaves it.
    TRow* row = RowOf(node);
    if (!row || FStatusText.empty() || !InplaceEditor()->HandleAllocated()) return;
    RECT r;
    ::GetWindowRect(InplaceEditor()->Handle(), &r);
    FBalloon->SetTitle(row->Prop().Name(), host::ttiError);
    FBalloon->Show(FStatusText, r.left + std::min<int>(ScaleValue(16), (r.right - r.left) / 2), r.bottom - 2);
}

void TPropertyInspector::StateChange(TTreeNode* Node) {
    TRow* row = RowOf(Node);
    if (!row || row->Member < 0) return;
    const bool on = Node->StateIndex() == NodeState::Checked;
    const host::TEnumInfo* names = row->Prop().EnumInfo();
    if (!names) return;
    // Each object keeps its other members; only this one changes.
    std::vector<String> texts;
    for (const auto& t : row->Targets) {
        std::int64_t bits = 0;
        t.Prop->GetOrdinal(t.Object, bits);
        auto b = static_cast<std::uint64_t>(bits);
        if (on) b |= std::uint64_t(1) << row->Member;
        else b &= ~(std::uint64_t(1) << row->Member);
        String text = L"[";
        for (int i = 0; i < names->Count() && i < 64; ++i)
            if (b & (std::uint64_t(1) << i)) text += (text.size() > 1 ? L", " : L"") + names->Name(i);
        texts.push_back(text + L"]");
    }
    for (size_t i = 0; i < row->Targets.size(); ++i) {
        const String reason = row->Targets[i].Prop->CheckText(row->Targets[i].Object, texts[i]);
        if (!reason.empty()) {
            SetStatus(host::EPropertyError(row->Prop().Name(), texts[i], reason).Message());
            Invalidate();
            return;
        }
    }
    host::TComponentWatch watch(this);
    try {
        for (size_t i = 0; i < row->Targets.size(); ++i) row->Targets[i].Prop->SetText(row->Targets[i].Object, texts[i]);
    } catch (const host::Exception& e) {
        if (!watch.Gone()) SetStatus(e.Message());
    }
    if (!watch.Gone()) Invalidate();  // the check and the set's row show what was written
}

void TPropertyInspector::EditButtonClick(TTreeNode* Node) {
    TRow* row = RowOf(Node);
    if (!row) return;
    host::TComponentWatch watch(this);
    if (row->Member < 0 && IsColor(row->Prop())) {
        // The dialog starts from the stored colour; its choice is committed like a typed one
        // and the editor shows it.
        host::TColor color = 0;
        std::int64_t v = 0;
        if (row->Prop().GetOrdinal(row->Targets.front().Object, v)) color = static_cast<host::TColor>(v);
        const bool chosen = ExecuteColorDialog(color);
        if (watch.Gone() || !chosen || RowOf(Node) != row) return;
        if (!Commit(*row, host::ColorToString(color)) || watch.Gone()) return;
        if (EditNode() == Node && InplaceEditor()) InplaceEditor()->UpdateContents();
        return;
    }
    if (host::TFont* font = row->Font()) {
        host::TFont chosen;
        chosen.Assign(font);
        if (!ExecuteFontDialog(chosen) || watch.Gone() || RowOf(Node) != row) return;
        for (size_t i = 0; i < row->Targets.size(); ++i)
            if (auto* f = dynamic_cast<host::TFont*>(row->Nested(i))) f->Assign(&chosen);
    } else if (host::TStrings* lines = row->Strings()) {
        host::TStringList edited;
        edited.Assign(lines);
        if (!ExecuteStringsDialog(row->Path, edited) || watch.Gone() || RowOf(Node) != row) return;
        for (size_t i = 0; i < row->Targets.size(); ++i)
            if (auto* s = dynamic_cast<host::TStrings*>(row->Nested(i))) s->Assign(&edited);
    } else {
        return;
    }
    if (watch.Gone()) return;
    SetStatus(String());
    // Readers hear of what the dialog changed: the row and the rows of its own properties.
    ValueChanged(Node);
    for (TTreeNode* child = Node->getFirstChild(); child; child = child->getNextSibling()) ValueChanged(child);
    Invalidate();
}

// ---- defaults ----------------------------------------------------------------------------------

// The text of the row's default: the declared one, else the empty value of the kinds that
// have one; empty (with nothing to reset) otherwise.
String TPropertyInspector::DefaultText(const TRow& Row) const {
    const TPropInfo& p = Row.Prop();
    if (Row.Member >= 0) return {};
    if (p.HasDefault()) {
        const std::int64_t d = p.DefaultValue();
        switch (p.Kind()) {
        case host::tkEnumeration: return p.EnumInfo() ? p.EnumInfo()->Name(static_cast<int>(d)) : String();
        case host::tkSet: {
            String text = L"[";
            for (int i = 0; p.EnumInfo() && i < p.EnumInfo()->Count() && i < 64; ++i)
                if (static_cast<std::uint64_t>(d) & (std::uint64_t(1) << i))
                    text += (text.size() > 1 ? L", " : L"") + p.EnumInfo()->Name(i);
            return text + L"]";
        }
        default: return host::IntToStr(d);
        }
    }
    switch (p.Kind()) {
    case host::tkString: return L"";
    case host::tkComponent: return kNone;
    default: return {};
    }
}

bool TPropertyInspector::CanReset(TTreeNode* Node) const {
    TRow* row = RowOf(Node);
    if (!row || row->Member >= 0) return false;
    const TPropInfo& p = row->Prop();
    for (const auto& t : row->Targets)
        if (!t.Prop->Writable()) return false;
    return p.HasDefault() || p.Kind() == host::tkString || p.Kind() == host::tkComponent;
}

bool TPropertyInspector::IsNonDefault(TTreeNode* Node) const {
    TRow* row = RowOf(Node);
    if (!row || row->Member >= 0 || row->Prop().Kind() == host::tkClass) return false;
    for (const auto& t : row->Targets) {
        const TPropInfo& p = *t.Prop;
        if (p.HasDefault() ? !p.IsDefault(t.Object) : p.IsStored(t.Object) && p.GetValue(t.Object).has_value()) {
            // A string without a default or a rule of its own differs from the empty one.
            if (!p.HasDefault() && p.Kind() == host::tkString && p.GetText(t.Object).empty()) continue;
            return true;
        }
    }
    return false;
}

bool TPropertyInspector::ResetToDefault(TTreeNode* Node) {
    TRow* row = RowOf(Node);
    if (!row || !CanReset(Node)) return false;
    host::TComponentWatch watch(this);
    if (EditNode() == Node) HideEdit();  // what is pending goes first, then the default
    if (watch.Gone() || RowOf(Node) != row) return false;
    return Commit(*row, DefaultText(*row));
}

void TPropertyInspector::GetValueStyle(TTreeNode* Node, host::TFontStyles& aStyle) {
    if (IsNonDefault(Node)) aStyle += host::fsBold;
}

void TPropertyInspector::KeyDown(host::Word& Key, host::TShiftState Shift) {
    if (Key == 'F' && Shift == host::TShiftState{host::ssCtrl}) {
        Key = 0;
        ShowSearchBox();
        return;
    }
    if (Key == VK_DELETE && Shift == host::TShiftState{host::ssCtrl}) {
        Key = 0;
        if (TTreeNode* n = Selected()) ResetToDefault(n);
        return;
    }
    TVarnelView::KeyDown(Key, Shift);
}

namespace {
constexpr UINT kResetCommand = 1;
}

int TPropertyInspector::TrackRowMenu(HMENU Menu, int X, int Y) {
    return static_cast<int>(::TrackPopupMenu(Menu, TPM_RETURNCMD | TPM_RIGHTBUTTON, X, Y, 0, Handle(), nullptr));
}

void TPropertyInspector::WMContextMenu(host::TMessage& Message) {
    POINT p{GET_X_LPARAM(Message.LParam), GET_Y_LPARAM(Message.LParam)};
    TTreeNode* node = Selected();
    if (p.x == -1 && p.y == -1) {  // from the keyboard: at the selected row
        if (node) {
            const host::TRect r = node->DisplayRect(false);
            p = POINT{WidthOutline(), r.Bottom};
        }
        ::ClientToScreen(Handle(), &p);
    } else {
        POINT client = p;
        ::ScreenToClient(Handle(), &client);
        if (TTreeNode* hit = GetNodeAt(client.x, client.y)) {
            node = hit;
            SetSelected(hit);
        }
    }
    if (!node) return;
    struct Menu {
        HMENU Handle = ::CreatePopupMenu();
        ~Menu() {
            if (Handle) ::DestroyMenu(Handle);
        }
    } menu;
    if (!menu.Handle) return;
    ::AppendMenuW(menu.Handle, MF_STRING | (CanReset(node) ? 0 : MF_GRAYED), kResetCommand, L"Reset to default\tCtrl+Del");
    host::TComponentWatch watch(this);
    const int command = TrackRowMenu(menu.Handle, p.x, p.y);
    if (watch.Gone() || command != static_cast<int>(kResetCommand) || !RowOf(node)) return;
    ResetToDefault(node);
}

// ---- tooltips for cut-off text --------------------------------------------------------------------

bool TPropertyInspector::CutOffText(int X, int Y, String& Text, host::TRect& Cell) {
    TTreeNode* node = GetNodeAt(X, Y);
    if (!node) return false;
    const host::TRect row = node->DisplayRect(false);
    const int outline = ScaleValue(WidthOutline());
    const int indent = ScaleValue(Indent());
    const int margin = ScaleValue(2);
    host::TFont font;
    font.Assign(Font());
    if (X < outline) {
        // The caption starts after the level's indent, the button cell and the state cell,
        // as the row paints it.
        int left = row.Left;
        if (TreeOptions().Contains(totShowLines) || TreeOptions().Contains(totShowButtons))
            left += (node->Level() + 1) * indent;
        if (TreeOptions().Contains(totShowLogic) && node->StateIndex() != NodeState::None) left += indent;
        Text = node->Text();
        Cell = host::TRect{left, row.Top, outline, row.Bottom};
    } else {
        if (node == EditNode() && InplaceEditor() && InplaceEditor()->Visible()) return false;
        String value;
        bool pwd = false;
        int maxLength = 0;
        GetEditText(node, value, pwd, maxLength);
        if (pwd) return false;
        host::TFontStyles style = font.Style();
        if (OnGetValueStyle) OnGetValueStyle(node, style);
        font.SetStyle(style);
        Text = value;
        Cell = host::TRect{outline + margin, row.Top, row.Right - margin, row.Bottom};
    }
    if (Text.empty() || Cell.Right <= Cell.Left) return false;
    HDC dc = ::GetDC(nullptr);
    if (!dc) return false;
    HGDIOBJ old = ::SelectObject(dc, font.Handle());
    SIZE size{};
    ::GetTextExtentPoint32W(dc, Text.c_str(), static_cast<int>(Text.size()), &size);
    ::SelectObject(dc, old);
    ::ReleaseDC(nullptr, dc);
    return size.cx > Cell.Right - Cell.Left;
}

void TPropertyInspector::MouseMove(host::TShiftState Shift, int X, int Y) {
    TVarnelView::MouseMove(Shift, X, Y);
    String text;
    host::TRect cell;
    if (!HandleAllocated() || !CutOffText(X, Y, text, cell)) {
        FToolTip->Hide();
        return;
    }
    // Over the cell itself, so the whole text reads on from where the cut-off one starts.
    POINT p{cell.Left - ScaleValue(3), cell.Top - 1};
    ::ClientToScreen(Handle(), &p);
    FToolTip->Show(text, p.x, p.y);
}

void TPropertyInspector::Dispatch(host::TMessage& Message) {
    switch (Message.Msg) {
    case host::CM_MOUSELEAVE:
        FToolTip->Hide();
        TVarnelView::Dispatch(Message);
        break;
    case WM_KEYDOWN:
    case WM_MOUSEWHEEL:
    case WM_VSCROLL:
        FToolTip->Hide();
        FBalloon->Hide();
        TVarnelView::Dispatch(Message);
        break;
    case WM_COMMAND:
        // The refused value's balloon goes once the user types or leaves the editor.
        if (InplaceEditor() && InplaceEditor()->HandleAllocated() &&
            reinterpret_cast<HWND>(Message.LParam) == InplaceEditor()->Handle() &&
            (HIWORD(Message.WParam) == EN_CHANGE || HIWORD(Message.WParam) == EN_KILLFOCUS))
            FBalloon->Hide();
        TVarnelView::Dispatch(Message);
        break;
    case WM_NCCALCSIZE:
        TVarnelView::Dispatch(Message);
        // Below the headers: the search band (the first rectangle in both forms of the message).
        if (FSearchBox) reinterpret_cast<RECT*>(Message.LParam)->top += SearchBandHeight();
        break;
    case WM_WINDOWPOSCHANGED:
        TVarnelView::Dispatch(Message);
        PlaceSearchBox();
        break;
    case CM_REOPENREFUSED: ReopenRefused(); break;
    case CM_RESTRUCTURE:
        if (FRestructurePending) Refresh();
        break;
    case WM_CONTEXTMENU: WMContextMenu(Message); break;
    case CM_RELEASESEARCH:
        delete reinterpret_cast<host::TEdit*>(Message.LParam);
        break;
    default: TVarnelView::Dispatch(Message); break;
    }
}

}  // namespace varnel
