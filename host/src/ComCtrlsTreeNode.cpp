// TTreeNode: a node's own properties (text, data, image and state indexes, the button),
// its expansion with the events, its place in the structure and in the visible order,
// selection and focus. Structure questions are answered by the node structure without a
// message to the window; visible-order questions ask the native control.
#include "ComCtrlsInternal.h"
#include "host/Forms.h"

#include <algorithm>
#include <vector>

namespace host {

using namespace treeview_detail;

TTreeNode::TTreeNode(TTreeNodes* AOwner) : TreeNodeCore(NodeTag{}), FOwner(AOwner) {}
TTreeNode::~TTreeNode() = default;

String TTreeNode::ClassName() const { return L"TTreeNode"; }

TCustomTreeView* TTreeNode::TreeView() const { return FOwner->Owner(); }

HWND TTreeNode::Handle() const { return FOwner->Handle(); }

HTREEITEM TTreeNode::ItemId() const { return NativeItem(); }

HTREEITEM TTreeNode::NativeItem() const {
    FOwner->Materialize();
    if (!FItemId) FOwner->OpenPath(this);
    return FItemId;
}

bool TTreeNode::HasOrAwaitsItem() const { return FItemId != nullptr || FWaiting || FOwner->Handle(); }

void TTreeNode::Assign(TPersistent* Source) {
    if (auto* node = dynamic_cast<TTreeNode*>(Source)) {
        SetText(node->Text());
        FData = node->FData;
        SetImageIndex(node->FImageIndex);
        SetSelectedIndex(node->FSelectedIndex);
        SetStateIndex(node->FStateIndex);
        if (node->FChildrenForced >= 0) SetHasChildren(node->FChildrenForced != 0);
        return;
    }
    TPersistent::Assign(Source);
}

void TTreeNode::SetText(const String& value) {
    if (FText.Equals(value.data(), value.size())) return;
    FText.Assign(value.data(), value.size());
    if (FItemId && !FDeleting) {
        TVITEMW item{};
        item.mask = TVIF_TEXT;
        item.hItem = FItemId;
        item.pszText = const_cast<wchar_t*>(value.c_str());
        FOwner->Native(TVM_SETITEMW, 0, reinterpret_cast<LPARAM>(&item));
    }
    TCustomTreeView* tree = TreeView();
    const TSortType sort = tree->FSortType;
    if (!FDeleting && CoreAttached() && (sort == stText || sort == stBoth)) {
        // The sort's OnCompare may destroy the tree view (a handler closing the page).
        TComponentWatch watch(tree);
        FOwner->SortRenamed(CoreParent());
        if (watch.Gone()) return;
    }
    if (HasOrAwaitsItem() && !FDeleting) tree->NodeChanged(this, ncText);
}

// The image indexes reach the native control through TVN_GETDISPINFO when it paints, so
// a change only repaints the window.
void TTreeNode::SetImageIndex(int value) {
    if (value == FImageIndex) return;
    FImageIndex = value;
    if (HasOrAwaitsItem()) TreeView()->InvalidateForNodes();
}

void TTreeNode::SetSelectedIndex(int value) {
    if (value == FSelectedIndex) return;
    FSelectedIndex = value;
    if (HasOrAwaitsItem()) TreeView()->InvalidateForNodes();
}

void TTreeNode::SetStateIndex(int value) {
    if (value == FStateIndex) return;
    FStateIndex = value;
    ++FOwner->FStateStamp;
    if (HasOrAwaitsItem()) {
        TCustomTreeView* tree = TreeView();
        tree->InvalidateForNodes();
        if (!FDeleting) tree->NodeChanged(this, ncState);
    }
}

bool TTreeNode::HasChildren() const { return FChildrenForced >= 0 ? FChildrenForced != 0 : CoreHasChildren(); }

void TTreeNode::SetHasChildren(bool value) {
    FChildrenForced = value ? 1 : 0;
    if (FItemId) {
        TVITEMW item{};
        item.mask = TVIF_CHILDREN;
        item.hItem = FItemId;
        item.cChildren = value ? 1 : 0;
        FOwner->Native(TVM_SETITEMW, 0, reinterpret_cast<LPARAM>(&item));
    }
}

bool TTreeNode::Expanded() const {
    if (FItemId && !FCollapseWaiting)
        FExpanded = (FOwner->Native(TVM_GETITEMSTATE, reinterpret_cast<WPARAM>(FItemId), TVIS_EXPANDED) &
                     TVIS_EXPANDED) != 0;
    return FExpanded;
}

void TTreeNode::SetExpanded(bool value) {
    if (value)
        Expand(false);
    else
        Collapse(false);
}

// Expanding and collapsing from code raise OnExpanding / OnExpanded (OnCollapsing /
// OnCollapsed) themselves, every time: the native control tells of TVM_EXPAND only the
// first time an item expands, so its notifications are not passed on meanwhile.
//
// Handlers may delete the node, others of a walk, or the whole control. A node that a
// handler deleted takes no further step (OnExpanding deleting its node means no
// OnExpanded for it), and a control that went ends the operation at once.
bool TTreeNode::ExpandStep(bool expand, const TComponentWatch& tree, bool walk) {
    if (FDeleting) return true;
    TCustomTreeView* view = TreeView();
    const bool allow = expand ? view->CanExpand(this) : view->CanCollapse(this);
    if (tree.Gone()) return false;
    if (!allow || FDeleting) return true;
    if (walk && !expand) {
        if (!FOwner->FItemsWaiting.empty()) FOwner->MakeWaitingItems();
        if (!FOwner->FOpens.empty()) FOwner->OpenWaiting();  // of an expanding walk around this one
        if (FItemId && CoreHasChildren() && !FCollapseWaiting && !FClosed) {
            FOwner->FCollapses.push_back(this);
            FCollapseWaiting = true;
            FExpanded = false;
        } else if (!FItemId) {
            FExpanded = false;
        }
    } else if (walk && expand && !FItemId && view->WindowHandle()) {
        // Below a parent whose children get their items at the walk's end (or waiting for
        // its item): the item, when it is made, carries the expanded state.
        if (CoreHasChildren()) FExpanded = true;
    } else if (walk && expand && FItemId && !HasChildren()) {
        // Nothing to show: no message, and no native question, which would make the
        // waiting children's items before the walk's end.
    } else if (walk && expand && CoreHasChildren()) {
        // A step of a walk, always inside an update bracket: the expanded state goes on
        // the item directly, and the native control lays out its rows once, when the
        // bracket closes (or a row is asked for), instead of once per parent. It sets what
        // the native expansion sets: expanded, and expanded once, so that a later
        // TVM_EXPAND is told of as a repeated one. (A collapse goes through the native
        // control: it must mark the rows below hidden.) Children without items get them
        // when the walk ends, so that this change goes over few shown rows.
        TVITEMW item{};
        item.mask = TVIF_STATE;
        item.hItem = FItemId;
        item.stateMask = TVIS_EXPANDED | TVIS_EXPANDEDONCE;
        item.state = TVIS_EXPANDED | TVIS_EXPANDEDONCE;
        FOwner->Native(TVM_SETITEMW, 0, reinterpret_cast<LPARAM>(&item));
        FExpanded = true;
        if (FClosed) FOwner->FOpens.push_back(this);
    } else if (NativeItem()) {
        if (expand) FOwner->Open(this);
        // A node without children has nothing to show or hide: no message for it in a
        // walk, since each costs Wine's control a search over all of its items.
        if (HasChildren()) {
            const bool manual = view->FManualNotify;
            view->FManualNotify = true;
            FOwner->Native(TVM_EXPAND, expand ? TVE_EXPAND : TVE_COLLAPSE, reinterpret_cast<LPARAM>(FItemId));
            view->FManualNotify = manual;
            Expanded();
        }
    } else {
        FExpanded = expand;
    }
    if (!expand) view->SelectionOutOf(this, true);
    if (expand)
        view->Expand(this);
    else
        view->Collapse(this);
    return !tree.Gone();
}

// Each root with its subtree in depth-first order, with a stack of its own so a deep tree
// cannot exhaust the thread's stack. Deleted nodes stay in memory until the walk ends
// (Busy) and are stepped over with their subtrees. The walk runs inside one update
// bracket: the native control then lays out its rows and scroll bars once, not once per
// node (for a deep chain, redrawing the scroll bars at each step took most of the time).
void TTreeNode::ExpandWalk(TTreeNodes* nodes, std::vector<TTreeNode*> stack, bool expand) {
    if (stack.empty()) return;
    TTreeNodes::Busy busy(nodes);
    TTreeNodes::UpdateScope update(nodes);
    // The children's items of the parents it expanded, and the native collapses, at the
    // walk's end, also when a handler failed.
    struct Finish {
        TTreeNodes* Nodes;
        const TTreeNodes::Busy& Guard;
        ~Finish() {
            if (Guard.Gone()) return;
            try {
                if (!Nodes->FOpens.empty()) Nodes->OpenWaiting();
            } catch (...) {
                if (Application) Application->HandleException(Nodes->Owner());
            }
            if (!Guard.Gone()) Nodes->CollapseWaiting();
        }
    } finish{nodes, busy};
    std::reverse(stack.begin(), stack.end());
    while (!stack.empty()) {
        TTreeNode* node = stack.back();
        stack.pop_back();
        if (!node->ExpandStep(expand, busy.Watch(), true)) return;
        if (node->FDeleting) continue;
        for (int i = node->Count() - 1; i >= 0; --i) stack.push_back(node->Item(i));
    }
}

void TTreeNode::ExpandItem(bool expand, bool recurse) {
    if (recurse) {
        ExpandWalk(FOwner, {this}, expand);
        return;
    }
    TTreeNodes::Busy busy(FOwner);  // the node stays in memory while its handlers run
    ExpandStep(expand, busy.Watch(), false);
}

void TTreeNode::Expand(bool Recurse) { ExpandItem(true, Recurse); }

void TTreeNode::Collapse(bool Recurse) { ExpandItem(false, Recurse); }

TTreeNode* TTreeNode::Parent() const {
    const TreeNodeCore* p = CoreParent();
    return p && !p->CoreIsRoot() ? const_cast<TTreeNode*>(Node(p)) : nullptr;
}

TTreeNode* TTreeNode::Item(int Index) const {
    if (Index < 0 || Index >= Count()) ListIndexError(Index);
    return Node(CoreChild(Index));
}

int TTreeNode::IndexOf(const TTreeNode* Child) const {
    return Child && Child->CoreParent() == Core() ? Child->Index() : -1;
}

bool TTreeNode::HasAsParent(const TTreeNode* Value) const {
    return Value && (Value == this || CoreHasAncestor(Value->Core()));
}

TTreeNode* TTreeNode::GetNextChild(const TTreeNode* Value) const {
    return IndexOf(Value) >= 0 ? Value->getNextSibling() : nullptr;
}

TTreeNode* TTreeNode::GetPrevChild(const TTreeNode* Value) const {
    return IndexOf(Value) >= 0 ? Value->getPrevSibling() : nullptr;
}

TTreeNode* TTreeNode::GetNextVisible() const {
    FOwner->Layout();
    if (!IsVisible()) return nullptr;
    if (FItemId) {
        // Items whose node was deleted but whose native deletion waits are stepped over.
        auto h = reinterpret_cast<HTREEITEM>(FOwner->Native(TVM_GETNEXTITEM, TVGN_NEXTVISIBLE,
                                                            reinterpret_cast<LPARAM>(FItemId)));
        while (h) {
            if (TTreeNode* n = FOwner->GetNode(h)) return n;
            h = reinterpret_cast<HTREEITEM>(FOwner->Native(TVM_GETNEXTITEM, TVGN_NEXTVISIBLE, reinterpret_cast<LPARAM>(h)));
        }
        return nullptr;
    }
    if (FExpanded && CoreHasChildren()) return getFirstChild();
    for (const TTreeNode* n = this; n; n = n->Parent())
        if (TTreeNode* s = n->getNextSibling()) return s;
    return nullptr;
}

TTreeNode* TTreeNode::GetPrevVisible() const {
    FOwner->Layout();
    if (!IsVisible()) return nullptr;
    if (FItemId) {
        auto h = reinterpret_cast<HTREEITEM>(FOwner->Native(TVM_GETNEXTITEM, TVGN_PREVIOUSVISIBLE,
                                                            reinterpret_cast<LPARAM>(FItemId)));
        while (h) {
            if (TTreeNode* n = FOwner->GetNode(h)) return n;
            h = reinterpret_cast<HTREEITEM>(
                FOwner->Native(TVM_GETNEXTITEM, TVGN_PREVIOUSVISIBLE, reinterpret_cast<LPARAM>(h)));
        }
        return nullptr;
    }
    TTreeNode* s = getPrevSibling();
    if (!s) return Parent();
    while (s->FExpanded && s->CoreHasChildren()) s = s->GetLastChild();
    return s;
}

bool TTreeNode::IsVisible() const {
    FOwner->Layout();
    if (FItemId) {
        RECT r = ItemRectQuery(FItemId);
        return FOwner->Native(TVM_GETITEMRECT, TRUE, reinterpret_cast<LPARAM>(&r)) != 0;
    }
    if (FOwner->Handle()) return false;  // no item yet: below a parent never expanded
    if (!CoreAttached()) return false;
    for (const TTreeNode* p = Parent(); p; p = p->Parent())
        if (!p->FExpanded) return false;
    return true;
}

// Windows gives the row's bottom as the top of the next row; Wine's control gives the
// last pixel row of the item (one less). Both come out as Windows has it.
TRect TTreeNode::DisplayRect(bool TextOnly) const {
    FOwner->Layout();
    if (!FItemId) return TRect{};
    RECT r = ItemRectQuery(FItemId);
    if (!FOwner->Native(TVM_GETITEMRECT, TextOnly ? TRUE : FALSE, reinterpret_cast<LPARAM>(&r))) return TRect{};
    const auto itemHeight = static_cast<int>(FOwner->Native(TVM_GETITEMHEIGHT, 0, 0));
    if (itemHeight > 1 && (r.bottom - r.top + 1) % itemHeight == 0) ++r.bottom;
    return ToTRect(r);
}

bool TTreeNode::Selected() const { return !FDeleting && TreeView()->Selected() == this; }

void TTreeNode::SetSelected(bool value) {
    if (value)
        TreeView()->SetSelected(this);
    else if (Selected())
        TreeView()->SetSelected(nullptr);
}

// The native control keeps the focus mark of the caret item in kTvisFocused on Windows;
// Wine's control keeps no such state bit, so there the caret item of a focused control
// counts as the focused node.
bool TTreeNode::Focused() const {
    FOwner->Materialize();
    if (!FItemId) return false;
    const auto state = FOwner->Native(TVM_GETITEMSTATE, reinterpret_cast<WPARAM>(FItemId), kTvisFocused);
    if (state & kTvisFocused) return true;
    return Selected() && TreeView()->Focused();
}

void TTreeNode::SetFocused(bool value) {
    if (!NativeItem()) return;
    TVITEMW item{};
    item.mask = TVIF_STATE;
    item.hItem = FItemId;
    item.stateMask = kTvisFocused;
    item.state = value ? kTvisFocused : 0;
    FOwner->Native(TVM_SETITEMW, 0, reinterpret_cast<LPARAM>(&item));
}

void TTreeNode::Delete() { FOwner->Delete(this); }

void TTreeNode::DeleteChildren() {
    TTreeNodes::Busy busy(FOwner);
    while (Count() > 0 && !FDeleting) {
        TTreeNode* last = GetLastChild();
        FOwner->Delete(last);
        if (busy.Gone()) return;  // a handler destroyed the control
        if (last->CoreAttached() && last->CoreParent() == Core()) break;  // not deletable: stop
    }
}

void TTreeNode::MakeVisible() {
    if (NativeItem()) {
        FOwner->Native(TVM_ENSUREVISIBLE, 0, reinterpret_cast<LPARAM>(FItemId));
        return;
    }
    for (TTreeNode* p = Parent(); p; p = p->Parent()) p->FExpanded = true;
}

void TTreeNode::AlphaSort(bool Recurse) {
    TCustomTreeView* tree = TreeView();
    FOwner->SortChildren(Core(), [tree](TTreeNode* a, TTreeNode* b) { return tree->CompareNodes(a, b, 0); }, Recurse);
}

void TTreeNode::CustomSort(const TTVCompare& SortProc, int Data, bool Recurse) {
    if (!SortProc) {
        AlphaSort(Recurse);
        return;
    }
    FOwner->SortChildren(Core(), [&SortProc, Data](TTreeNode* a, TTreeNode* b) { return SortProc(a, b, Data); },
                         Recurse);
}

}  // namespace host
