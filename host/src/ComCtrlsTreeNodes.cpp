// TTreeNodes: the node collection. Its own structure of the nodes kept in step with the
// native items, the item messages sent straight to the native window procedure, adding
// (sorted or in place), copying another collection, sorting, the depth-first index and
// the update bracket. Deleting lives in ComCtrlsDelete.cpp.
#include "ComCtrlsInternal.h"
#include "host/Forms.h"

#include <algorithm>
#include <cstdlib>
#include <utility>
#include <vector>

namespace host {

namespace {

int CALLBACK CompareByIndex(LPARAM a, LPARAM b, LPARAM) {
    // The native control sorts by the order the structure already has. Items whose node
    // left the structure (deleted, waiting for their native deletion) come first.
    const int ia = reinterpret_cast<const TTreeNode*>(a)->Index();
    const int ib = reinterpret_cast<const TTreeNode*>(b)->Index();
    return ia < ib ? -1 : (ia > ib ? 1 : 0);
}

}  // namespace

TTreeNodes::TTreeNodes(TCustomTreeView* AOwner) : FOwner(AOwner) {}

String TTreeNodes::ClassName() const { return L"TTreeNodes"; }

HWND TTreeNodes::Handle() const { return FOwner->WindowHandle(); }

// The native control's procedure, called as a plain function when it is one: a procedure
// that lies in a loaded module is, while the platform's handles for procedures of the other
// character set lie in none and must go through CallWindowProcW. The direct call spares the
// conversion layer (about 0.2 us per call under Wine, a sixth of an insert).
LRESULT TTreeNodes::Native(UINT msg, WPARAM wParam, LPARAM lParam) const {
    HWND h = FOwner->WindowHandle();
    if (!h) return 0;
    Busy busy(const_cast<TTreeNodes*>(this));
    const WNDPROC proc = FOwner->DefWndProc();
    if (proc != FProcChecked) {
        HMODULE module = nullptr;
        FProcDirect = proc && GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS |
                                                     GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                                                 reinterpret_cast<LPCWSTR>(proc), &module) != 0;
        FProcChecked = proc;
    }
    switch (msg) {
    case TVM_GETITEMRECT:
    case TVM_GETNEXTITEM:
    case TVM_HITTEST:
    case TVM_GETITEMSTATE:
    case TVM_GETITEMHEIGHT:
    case TVM_GETINDENT:
    case TVM_GETCOUNT:
    case WM_SETREDRAW:
        break;
    default:
        FLayoutStale = true;
    }
    if (FProcDirect) return proc(h, msg, wParam, lParam);
    return CallWindowProcW(proc, h, msg, wParam, lParam);
}

void TTreeNodes::Assign(TPersistent* Source) {
    auto* source = dynamic_cast<TTreeNodes*>(Source);
    if (!source) {
        TPersistent::Assign(Source);
        return;
    }
    if (source == this) return;
    // Handlers (OnDeletion, OnCompare, OnExpanding ...) may delete copies or the control:
    // the copies stay in memory until the end, and a control that went ends the copy.
    Busy busy(this);
    UpdateScope update(this);
    Clear();
    if (busy.Gone()) return;
    // Copies level by level, keeping each copy next to its original. Each original is
    // remembered with its copy, since a sorted tree may place the copies in another order.
    std::vector<std::pair<TTreeNode*, TTreeNode*>> todo;  // original, copy of its parent
    std::vector<std::pair<TTreeNode*, TTreeNode*>> copies;  // original, its copy
    for (int i = 0; i < source->TopCount(); ++i) todo.emplace_back(source->TopItem(i), nullptr);
    for (std::size_t k = 0; k < todo.size(); ++k) {
        auto [from, parent] = todo[k];
        TTreeNode* to = AddChildObject(parent, from->Text(), from->FData);
        if (busy.Gone()) return;
        to->FImageIndex = from->FImageIndex;
        to->FSelectedIndex = from->FSelectedIndex;
        to->FStateIndex = from->FStateIndex;
        if (from->FChildrenForced >= 0) to->SetHasChildren(from->FChildrenForced != 0);
        copies.emplace_back(from, to);
        for (int i = 0; i < from->Count(); ++i) todo.emplace_back(from->Item(i), to);
    }
    for (auto [from, to] : copies) {
        if (from->FExpanded && to->CoreHasChildren()) to->Expand(false);
        if (busy.Gone()) return;
    }
}

TTreeNode* TTreeNodes::TopItem(int Index) const {
    if (Index < 0 || Index >= FRoot.CoreCount()) ListIndexError(Index);
    return TTreeNode::Node(FRoot.CoreChild(Index));
}

TTreeNode* TTreeNodes::AddObject(TTreeNode* Sibling, const String& S, void* Ptr) {
    TreeNodeCore* parent = Sibling && Sibling->CoreAttached() ? Sibling->CoreParent() : &FRoot;
    return InternalAdd(parent, TAddMode::Last, nullptr, S, Ptr);
}

TTreeNode* TTreeNodes::AddObjectFirst(TTreeNode* Sibling, const String& S, void* Ptr) {
    TreeNodeCore* parent = Sibling && Sibling->CoreAttached() ? Sibling->CoreParent() : &FRoot;
    return InternalAdd(parent, TAddMode::First, nullptr, S, Ptr);
}

TTreeNode* TTreeNodes::InsertObject(TTreeNode* Sibling, const String& S, void* Ptr) {
    if (!Sibling || !Sibling->CoreAttached()) return InternalAdd(&FRoot, TAddMode::Last, nullptr, S, Ptr);
    return InternalAdd(Sibling->CoreParent(), TAddMode::Before, Sibling, S, Ptr);
}

TTreeNode* TTreeNodes::AddChildObject(TTreeNode* Parent, const String& S, void* Ptr) {
    return InternalAdd(Parent ? Parent->Core() : &FRoot, TAddMode::Last, nullptr, S, Ptr);
}

TTreeNode* TTreeNodes::AddChildObjectFirst(TTreeNode* Parent, const String& S, void* Ptr) {
    return InternalAdd(Parent ? Parent->Core() : &FRoot, TAddMode::First, nullptr, S, Ptr);
}

// In a sorted tree the comparisons run the application's OnCompare, whose handler may
// change the tree or destroy the control: the nodes stay in memory while it runs (Busy),
// a parent deleted meanwhile takes no child, and a control that went ends the add (there
// is no node to return then).
TTreeNode* TTreeNodes::InternalAdd(TreeNodeCore* parent, TAddMode mode, TTreeNode* before, const String& S,
                                   void* Ptr) {
    TTreeNode* parentNode = parent->CoreIsRoot() ? nullptr : TTreeNode::Node(parent);
    auto refuse = [] { throw EInvalidOperation(L"A node cannot be added to a node that is being deleted"); };
    if (parentNode && (parentNode->FDeleting || parentNode->FOwner != this)) refuse();
    Busy busy(this);
    auto* node = NewNode();
    try {
        node->FText.Assign(S.data(), S.size());
    } catch (...) {
        FreeNode(node);
        throw;
    }
    node->FData = Ptr;

    int pos = mode == TAddMode::Last ? parent->CoreCount() : mode == TAddMode::First ? 0 : before->Index();
    const TSortType sort = FOwner->FSortType;
    if (sort == stText || sort == stBoth) {
        try {
            pos = SortedPosition(parent, node, busy);
        } catch (...) {
            if (busy.Gone()) return nullptr;
            FreeNode(node);
            throw;
        }
        if (parentNode && parentNode->FDeleting) {
            FreeNode(node);
            refuse();
        }
    }
    const int count = parent->CoreCount();
    parent->CoreInsertChild(pos, node);
    ++FCount;
    FDeepestLevel = std::max(FDeepestLevel, node->Level());
    Changed();
    if (FOwner->WindowHandle() && parentNode && (parentNode->FClosed || !parentNode->FItemId)) {
        // Below a parent whose children have no items yet (or that waits for its own):
        // this one gets its item with its siblings, when the parent opens.
    } else if (FOwner->WindowHandle() && FUpdateCount > 0) {
        try {
            AwaitItem(node);
        } catch (...) {
            node->CoreDetach();
            --FCount;
            FreeNode(node);
            throw;
        }
    } else if (FOwner->WindowHandle()) {
        Materialize();
        HTREEITEM after = pos == count ? TVI_LAST
                          : pos == 0   ? TVI_FIRST
                                       : TTreeNode::Node(parent->CoreChild(pos - 1))->FItemId;
        try {
            InsertItem(node, after);
        } catch (...) {
            node->CoreDetach();
            --FCount;
            FreeNode(node);
            throw;
        }
    }
    if (parentNode) ChildAdded(parentNode);
    if (FOwner->WindowHandle()) {
        FOwner->NodeChanged(node, ncAdded);
        if (busy.Gone()) return nullptr;
    }
    return node;
}

namespace {

// Thrown through a sort or a search when its comparison destroyed the control or changed
// the structure it works on.
struct ComparisonInterrupted {};

}  // namespace

// Where a node belongs among sorted siblings: after every sibling that does not sort after
// it. A comparison that changed the siblings ends the search where it stands.
int TTreeNodes::SortedPosition(TreeNodeCore* parent, const TTreeNode* node, const Busy& busy) {
    int lo = 0;
    int hi = parent->CoreCount();
    auto* n = const_cast<TTreeNode*>(node);
    const unsigned generation = FGeneration;
    while (lo < hi) {
        const int mid = lo + (hi - lo) / 2;
        const bool before = FOwner->CompareNodes(n, TTreeNode::Node(parent->CoreChild(mid)), 0) < 0;
        if (busy.Gone()) throw ComparisonInterrupted{};
        if (FGeneration != generation) return std::min(lo, parent->CoreCount());
        if (before)
            hi = mid;
        else
            lo = mid + 1;
    }
    return lo;
}

// Nodes come from the pool of their TTreeNodes and go back to it.
TTreeNode* TTreeNodes::NewNode() { return new (FPool.Allocate()) TTreeNode(this); }

void TTreeNodes::FreeNode(TTreeNode* node) noexcept {
    node->~TTreeNode();
    FPool.Free(node);
}

void TTreeNodes::InsertItem(TTreeNode* node, HTREEITEM insertAfter, bool closed) {
    const TTreeNode* parent = node->Parent();
    TVINSERTSTRUCTW is{};
    is.hParent = parent ? parent->FItemId : TVI_ROOT;
    is.hInsertAfter = insertAfter;
    is.item.mask = TVIF_TEXT | TVIF_PARAM | TVIF_IMAGE | TVIF_SELECTEDIMAGE;
    TreeCaption::Scratch scratch;
    is.item.pszText = const_cast<wchar_t*>(node->FText.Chars(scratch));
    is.item.lParam = reinterpret_cast<LPARAM>(node);
    is.item.iImage = I_IMAGECALLBACK;
    is.item.iSelectedImage = I_IMAGECALLBACK;
    if (node->FExpanded) {
        is.item.mask |= TVIF_STATE;
        is.item.state = TVIS_EXPANDED;
        is.item.stateMask = TVIS_EXPANDED;
    }
    if (node->FChildrenForced >= 0) {
        is.item.mask |= TVIF_CHILDREN;
        is.item.cChildren = node->FChildrenForced;
    } else if (closed) {
        // The button for children the native control does not have yet.
        is.item.mask |= TVIF_CHILDREN;
        is.item.cChildren = 1;
        node->FButtonSet = true;
    }
    node->FClosed = closed;
    auto h = reinterpret_cast<HTREEITEM>(Native(TVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&is)));
    if (!h) throw EOutOfResources(L"The tree view cannot add an item");
    node->FItemId = h;
    FHandles.Insert(h, node);
}

// Every node into a new window, level by level: each parent's children in order (TVI_LAST),
// and the parents early among the window's items, which keeps the native control's handle
// checks short. The children of collapsed parents wait for their items.
void TTreeNodes::InsertAllItems() {
    ForgetAllItems();
    std::vector<TTreeNode*> level;
    level.reserve(static_cast<std::size_t>(FRoot.CoreCount()));
    for (int i = 0; i < FRoot.CoreCount(); ++i) level.push_back(TTreeNode::Node(FRoot.CoreChild(i)));
    MakeItems(std::move(level));
}

// The window is going: no node keeps a native item, or waits for one.
// Only nodes whose parents have open items can have items themselves, so the walk goes no
// deeper than the open part of the tree.
void TTreeNodes::ForgetAllItems() {
    ForgetWaiting();
    std::vector<TreeNodeCore*> stack{&FRoot};
    while (!stack.empty()) {
        TreeNodeCore* p = stack.back();
        stack.pop_back();
        for (int i = 0; i < p->CoreCount(); ++i) {
            TTreeNode* n = TTreeNode::Node(p->CoreChild(i));
            if (!n->FItemId) continue;
            if (!n->FClosed && n->CoreHasChildren()) stack.push_back(n);
            n->FItemId = nullptr;
            n->FClosed = false;
            n->FButtonSet = false;
        }
    }
    FHandles.Clear();
    for (TTreeNode* n : FPending) n->FNativeGone = true;
}

// Inside an update bracket a new node only joins the nodes waiting for their items: the
// native control would check its parent's handle with a search over all of its items
// for every insert, which made filling a tree parent by parent quadratic.
void TTreeNodes::AwaitItem(TTreeNode* node) {
    FItemsWaiting.push_back(node);
    node->FWaiting = true;
}

void TTreeNodes::ForgetWaiting() noexcept {
    for (TTreeNode* n : FItemsWaiting) n->FWaiting = false;
    FItemsWaiting.clear();
}

// The waiting nodes get their items level by level from the tops of the waiting
// subtrees (whose parents have items already): every parent before its children, the
// children of a parent in order (MakeSiblingItems). That is the order the native control
// handles in linear time: its parents lie early among its items, and it checks no
// sibling handle made late.
void TTreeNodes::MakeWaitingItems() {
    if (FMakingItems) return;
    std::vector<TTreeNode*> waiting;
    waiting.swap(FItemsWaiting);
    for (TTreeNode* n : waiting) n->FWaiting = false;
    if (!FOwner->WindowHandle()) return;
    std::vector<TTreeNode*> level;
    for (TTreeNode* n : waiting) {
        if (n->FItemId || n->FDeleting || !n->CoreAttached()) continue;
        TreeNodeCore* p = n->CoreParent();
        if (p->CoreIsRoot() || (TTreeNode::Node(p)->FItemId && !TTreeNode::Node(p)->FClosed)) level.push_back(n);
    }
    waiting = std::vector<TTreeNode*>();
    std::stable_sort(level.begin(), level.end(), [](const TTreeNode* a, const TTreeNode* b) {
        if (a->CoreParent() != b->CoreParent()) return a->CoreParent() < b->CoreParent();
        return a->Index() < b->Index();
    });
    FMakingItems = true;
    struct Done {
        bool& Flag;
        ~Done() { Flag = false; }
    } done{FMakingItems};
    MakeItems(std::move(level));
}

// Items for the nodes of level (each parent's children side by side, in order) and their
// subtrees, level by level.
void TTreeNodes::MakeItems(std::vector<TTreeNode*> level) {
    std::vector<TTreeNode*> next;
    while (!level.empty()) {
        next.clear();
        for (std::size_t from = 0; from < level.size();) {
            std::size_t to = from + 1;
            while (to < level.size() && level[to]->CoreParent() == level[from]->CoreParent()) ++to;
            MakeSiblingItems(level.data() + from, to - from, next);
            from = to;
        }
        level.swap(next);
    }
}

// Items for siblings without any (in order), a run at a time: a run is siblings with no
// native item between them. A run that no native sibling follows is appended in order
// (TVI_LAST). A run in front of a native sibling goes in from its last node back, each
// right after the native sibling before the run, or first (TVI_FIRST) at the front of its
// parent. So nothing walks the sibling chain per node, and the inserts of a run name no
// item or the same one, made before them: Wine's control finds a handle by a search from
// its oldest item. It also goes over all the rows shown at every insert in front of a
// first child that is the top row: there the run's first node goes first and the others
// after it. Placing n nodes costs O(n) however they lie. The children of the new items
// follow in next; a collapsed parent keeps a button instead.
void TTreeNodes::MakeSiblingItems(TTreeNode* const* nodes, std::size_t count, std::vector<TTreeNode*>& next) {
    TreeNodeCore* parent = nodes[0]->CoreParent();
    const int siblings = parent->CoreCount();
    auto native = [parent](int i) { return TTreeNode::Node(parent->CoreChild(i))->FItemId != nullptr; };
    auto make = [this](TTreeNode* n, HTREEITEM after) {
        InsertItem(n, after, n->CoreHasChildren() && !n->FExpanded);
    };
    for (std::size_t begin = 0; begin < count;) {
        // The run grows while no sibling between its last node and the next one has an
        // item. Siblings without items that are not being made (being deleted) are passed
        // over, each at most once forward and once back.
        std::size_t end = begin + 1;
        int last = nodes[begin]->Index();
        HTREEITEM nativeAfter = nullptr;
        for (;;) {
            const int stop = end < count ? nodes[end]->Index() : siblings;
            int i = last + 1;
            while (i < stop && !native(i)) ++i;
            if (i < stop) {
                nativeAfter = TTreeNode::Node(parent->CoreChild(i))->FItemId;
                break;
            }
            if (end == count) break;
            last = stop;
            ++end;
        }
        std::size_t first = begin;
        HTREEITEM after = TVI_LAST;
        if (nativeAfter) {
            int i = nodes[begin]->Index() - 1;
            while (i >= 0 && !native(i)) --i;
            if (i >= 0) {
                after = TTreeNode::Node(parent->CoreChild(i))->FItemId;
            } else if (reinterpret_cast<HTREEITEM>(Native(TVM_GETNEXTITEM, TVGN_FIRSTVISIBLE, 0)) == nativeAfter) {
                make(nodes[first++], TVI_FIRST);
                after = nodes[begin]->FItemId;
            } else {
                after = TVI_FIRST;
            }
        }
        if (after == TVI_LAST) {
            for (std::size_t k = begin; k < end; ++k) make(nodes[k], TVI_LAST);
        } else {
            for (std::size_t k = end; k-- > first;) make(nodes[k], after);
        }
        begin = end;
    }
    for (std::size_t k = 0; k < count; ++k) {
        TTreeNode* n = nodes[k];
        if (n->FClosed) continue;
        for (int i = 0; i < n->CoreCount(); ++i) next.push_back(TTreeNode::Node(n->CoreChild(i)));
    }
}

// The children of a parent whose children have no items yet get them, and so on below
// its expanded children.
void TTreeNodes::Open(TTreeNode* node) {
    if (!node->FClosed || !node->FItemId || !FOwner->WindowHandle()) return;
    Materialize();
    FOpens.push_back(node);
    OpenWaiting();
}

// The parents an expanding walk marked (or the one Open names): their children go into
// one level, so the native items are made level by level across all of them. The parents
// stay in memory until the walk that marked them ends (its Busy guard), and the walk opens
// them before that, so a parent deleted meanwhile is still there to be stepped over.
void TTreeNodes::OpenWaiting() {
    std::vector<TTreeNode*> parents;
    parents.swap(FOpens);
    if (!FOwner->WindowHandle()) return;
    if (!FItemsWaiting.empty()) MakeWaitingItems();
    std::vector<TTreeNode*> level;
    for (TTreeNode* node : parents) {
        if (!node->FClosed || !node->FItemId || node->FDeleting) continue;
        node->FClosed = false;
        for (int i = 0; i < node->CoreCount(); ++i) {
            TTreeNode* c = TTreeNode::Node(node->CoreChild(i));
            if (!c->FItemId && !c->FDeleting) level.push_back(c);
        }
    }
    MakeItems(std::move(level));
}

// The item of a node below parents whose children have none yet: they are opened from
// the top down.
void TTreeNodes::OpenPath(const TTreeNode* node) {
    if (node->FItemId || node->FDeleting || !node->CoreAttached() || !FOwner->WindowHandle()) return;
    std::vector<TTreeNode*> path;
    for (TreeNodeCore* p = node->CoreParent(); p && !p->CoreIsRoot(); p = p->CoreParent()) {
        TTreeNode* n = TTreeNode::Node(p);
        if (n->FDeleting) return;
        path.push_back(n);
        if (n->FItemId) break;
    }
    for (auto it = path.rbegin(); it != path.rend(); ++it) Open(*it);
}

// The button of an item whose button the nodes set (its children had no items when it
// was made): on or off as children come and go.
void TTreeNodes::SetButton(TTreeNode* node, bool on) {
    if (!node->FButtonSet || node->FChildrenForced >= 0 || !node->FItemId) return;
    TVITEMW item{};
    item.mask = TVIF_CHILDREN;
    item.hItem = node->FItemId;
    item.cChildren = on ? 1 : 0;
    Native(TVM_SETITEMW, 0, reinterpret_cast<LPARAM>(&item));
}

void TTreeNodes::CollapseWaiting() noexcept {
    std::vector<TTreeNode*> nodes;
    nodes.swap(FCollapses);
    for (TTreeNode* n : nodes) n->FCollapseWaiting = false;
    if (!FOwner->WindowHandle()) return;
    TComponentWatch watch(FOwner);
    const bool manual = FOwner->FManualNotify;
    FOwner->FManualNotify = true;
    for (auto it = nodes.rbegin(); it != nodes.rend(); ++it) {
        TTreeNode* n = *it;
        if (n->FDeleting || !n->FItemId || n->FExpanded) continue;
        try {
            Native(TVM_EXPAND, TVE_COLLAPSE, reinterpret_cast<LPARAM>(n->FItemId));
        } catch (...) {
            if (!watch.Gone() && Application) Application->HandleException(FOwner);
        }
        if (watch.Gone()) return;
        n->Expanded();
    }
    FOwner->FManualNotify = manual;
}

// Redrawing on and off again makes the native control lay out its rows; the window's own
// redrawing stays off, so nothing is painted meanwhile.
void TTreeNodes::Layout() const {
    Materialize();
    if (FUpdateCount == 0 || !FLayoutStale || !FOwner->WindowHandle()) return;
    FLayoutStale = false;
    Native(WM_SETREDRAW, TRUE, 0);
    Native(WM_SETREDRAW, FALSE, 0);
}

void TTreeNodes::ChildAdded(TTreeNode* parent) {
    if (parent->FChildrenForced == 0) parent->SetHasChildren(true);
    if (parent->CoreCount() == 1) SetButton(parent, true);
}

// The last child went: the node has no children and is collapsed. When the native control
// removed the child on its own (and may be removing the parent as well), only the node
// takes note; the native item keeps what the control made of it.
void TTreeNodes::ChildRemoved(TTreeNode* parent, bool tellWindow) {
    if (parent->CoreHasChildren() || parent->FDeleting) return;
    if (!tellWindow) {
        parent->FClosed = false;
        if (parent->FChildrenForced == 1) parent->FChildrenForced = 0;
        parent->FExpanded = false;
        return;
    }
    if (parent->FChildrenForced == 1) parent->SetHasChildren(false);
    parent->FClosed = false;
    SetButton(parent, false);
    if (parent->FExpanded) {
        parent->FExpanded = false;
        if (parent->FItemId) {
            // The collapse is set on the item directly, which the native control does not
            // take as a reason to move the selection: a selection on an item of the
            // removed subtree (still there while its deletion waits) moves to the parent
            // first, with its events, or it would rest on a hidden row.
            TComponentWatch watch(FOwner);
            const bool clear = FOwner->CaretOutOf(parent);
            if (watch.Gone() || parent->FDeleting) return;
            if (!clear) {
                parent->FExpanded = true;  // refused: the rows stay shown
                return;
            }
            TVITEMW item{};
            item.mask = TVIF_STATE;
            item.hItem = parent->FItemId;
            item.stateMask = TVIS_EXPANDED;
            item.state = 0;
            Native(TVM_SETITEMW, 0, reinterpret_cast<LPARAM>(&item));
        }
    }
}

// Parents before their children, with a stack of its own so a deep tree cannot exhaust
// the thread's stack. The comparisons may run the application's handlers: the nodes stay
// in memory meanwhile (Busy), a level whose structure a handler changed keeps the order
// it had, and a control that went ends the sort.
void TTreeNodes::SortChildren(TreeNodeCore* parent, const std::function<int(TTreeNode*, TTreeNode*)>& compare,
                              bool recurse) {
    Busy busy(this);
    std::vector<TreeNodeCore*> stack{parent};
    while (!stack.empty()) {
        TreeNodeCore* p = stack.back();
        stack.pop_back();
        if (!p->CoreIsRoot() && TTreeNode::Node(p)->FDeleting) continue;
        if (p->CoreCount() > 1) {
            const unsigned generation = FGeneration;
            bool moved = false;
            try {
                moved = p->CoreSortChildren([&](TreeNodeCore* a, TreeNodeCore* b) {
                    const bool less = compare(TTreeNode::Node(a), TTreeNode::Node(b)) < 0;
                    if (busy.Gone() || FGeneration != generation) throw ComparisonInterrupted{};
                    return less;
                });
                Changed();
                SyncNativeOrder(p);
            } catch (const ComparisonInterrupted&) {
                if (busy.Gone()) return;
            }
            if (busy.Gone()) return;
            if (moved) {
                FOwner->NodeChanged(p->CoreIsRoot() ? nullptr : TTreeNode::Node(p), ncSorted);
                if (busy.Gone()) return;
            }
        }
        if (!recurse) break;
        for (int i = p->CoreCount() - 1; i >= 0; --i) stack.push_back(p->CoreChild(i));
    }
}

// A rename in a sorted tree sorts the node's siblings again. Inside an update bracket the
// sort waits for the bracket's end, so renaming many siblings sorts them once.
void TTreeNodes::SortRenamed(TreeNodeCore* parent) {
    if (FUpdateCount == 0) {
        SortChildren(parent, TreeOrder(), false);
        return;
    }
    if (parent->CoreIsRoot()) {
        FRootSortWaiting = true;
        return;
    }
    TTreeNode* node = TTreeNode::Node(parent);
    if (node->FSortWaiting) return;
    node->FSortWaiting = true;
    FSortWaiting.push_back(node);
}

std::function<int(TTreeNode*, TTreeNode*)> TTreeNodes::TreeOrder() const {
    TCustomTreeView* tree = FOwner;
    return [tree](TTreeNode* a, TTreeNode* b) { return tree->CompareNodes(a, b, 0); };
}

// The sorts that renames asked for while the bracket was open, one per parent. Nothing
// calls this but the bracket's end, so a comparison that fails is reported as a handler's
// failure in a window message is.
void TTreeNodes::SortWaiting() {
    Busy busy(this);
    std::vector<TTreeNode*> waiting;
    waiting.swap(FSortWaiting);
    for (TTreeNode* p : waiting) p->FSortWaiting = false;
    const auto order = TreeOrder();
    auto sort = [&](TreeNodeCore* parent) {
        try {
            SortChildren(parent, order, false);
        } catch (...) {
            if (!busy.Gone() && Application) Application->HandleException(FOwner);
        }
        return !busy.Gone();
    };
    if (std::exchange(FRootSortWaiting, false) && !sort(&FRoot)) return;
    for (TTreeNode* p : waiting)
        if (!p->FDeleting && !sort(p)) return;
}

// The native children take the order of the structure: the native sort compares the
// nodes' indexes, which are all different, so its own method cannot change the outcome.
void TTreeNodes::SyncNativeOrder(TreeNodeCore* parent) {
    if (!FOwner->WindowHandle()) return;
    TVSORTCB sort{};
    sort.hParent = parent->CoreIsRoot() ? TVI_ROOT : TTreeNode::Node(parent)->FItemId;
    if (!sort.hParent) return;
    sort.lpfnCompare = CompareByIndex;
    Native(TVM_SORTCHILDRENCB, 0, reinterpret_cast<LPARAM>(&sort));
}

TTreeNode* TTreeNodes::Item(int Index) const {
    if (Index < 0 || Index >= FCount) ListIndexError(Index);
    // Start from the nearest of the first node, the last node and the node returned last.
    TTreeNode* n = GetFirstNode();
    int i = 0;
    if (FCacheGeneration == FGeneration && FCacheNode && std::abs(Index - FCacheIndex) < Index) {
        n = FCacheNode;
        i = FCacheIndex;
    }
    if (FCount - 1 - Index < std::abs(Index - i)) {
        n = TTreeNode::Node(const_cast<TreeNodeCore&>(FRoot).CoreLastChild()->CoreDeepestLast());
        i = FCount - 1;
    }
    while (i < Index) {
        n = n->GetNext();
        ++i;
    }
    while (i > Index) {
        n = n->GetPrev();
        --i;
    }
    FCacheGeneration = FGeneration;
    FCacheIndex = Index;
    FCacheNode = n;
    return n;
}

// The native control takes WM_SETREDRAW for itself and stops painting its rows, but goes
// on updating its scroll bars at every change (under Wine that made a full expansion of a
// chain 4,000 deep take a minute). The window's own redraw switch, which the default
// procedure keeps in the visible style bit, stops those too for the bracket's span.
void TTreeNodes::BeginUpdate() {
    if (FUpdateCount++ != 0) return;
    HWND h = FOwner->WindowHandle();
    if (!h) return;
    Native(WM_SETREDRAW, FALSE, 0);
    FRedrawOff = (::GetWindowLongW(h, GWL_STYLE) & WS_VISIBLE) != 0;
    if (FRedrawOff) ::DefWindowProcW(h, WM_SETREDRAW, FALSE, 0);
}

void TTreeNodes::EndUpdate() {
    if (FUpdateCount == 0) return;
    if (--FUpdateCount > 0) return;
    if (FRootSortWaiting || !FSortWaiting.empty()) {
        TComponentWatch watch(FOwner);
        SortWaiting();
        if (watch.Gone()) return;
    }
    const bool redrawOff = std::exchange(FRedrawOff, false);
    HWND h = FOwner->WindowHandle();
    if (!h) return;
    MakeWaitingItems();
    // The visible bit comes back only where the control is still shown and no one showed
    // the window meanwhile (a window hidden or made again keeps its own visibility).
    if (redrawOff && FOwner->Showing() && !(::GetWindowLongW(h, GWL_STYLE) & WS_VISIBLE))
        ::DefWindowProcW(h, WM_SETREDRAW, TRUE, 0);
    Native(WM_SETREDRAW, TRUE, 0);
    ::RedrawWindow(h, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN);
    FOwner->UpdateEnded();
}

}  // namespace host
