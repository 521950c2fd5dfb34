/*
 * Keeps a tree of nodes in step with a native Win32 tree-view control, and keeps it working while
 * there is no window. Adding, sorting and deleting change the node structure first and then reach
 * the control as messages through TTreeNodes::Native; notifications come back through WndProc,
 * Dispatch and CNNotify, where the handle map turns an item handle into its node. Deletion has two
 * steps: handlers are told and nodes are detached at once, while FlushDeletes later removes the
 * native items and frees the memory, so running handlers keep valid pointers. WMDestroy saves the
 * selection and top row and drops the item handles before the window goes, and CreateWnd rebuilds
 * the items from the nodes and puts both back.
 */
#include "host/ComCtrls.h"
#include "host/Forms.h"

#include "host/Streaming.h"
#include "host/TypInfo.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <exception>

namespace host {

namespace {

// The timer that delays OnChange by ChangeDelay; far from the ids the native control uses.
constexpr UINT_PTR kChangeTimer = 0x7C6E;

// The initialiser of the static runs once, on the first call, so later trees pay only for the
// guard check. The window class has to be registered before CreateWnd can make a window of it,
// which is why the constructor calls this.
void EnsureTreeClass() {
    static const bool done = [] {
        INITCOMMONCONTROLSEX icc{sizeof(icc), ICC_TREEVIEW_CLASSES};
        return InitCommonControlsEx(&icc) != FALSE;
    }();
    (void)done;
}

// Not in every set of platform headers.
constexpr UINT kTvisFocused = 0x0001;
// Keeps the basic action of an expand notification and drops the flags that may be combined with
// it. For example, TVE_COLLAPSE (1) with TVE_COLLAPSERESET (0x8000) arrives as 0x8001, and 0x8001
// & 3 gives 1 again, so a plain comparison with TVE_COLLAPSE works.
constexpr UINT kTveActionMask = 0x0003;

TRect ToTRect(const RECT& r) { return TRect{r.left, r.top, r.right, r.bottom}; }

// TVM_GETITEMRECT takes the item handle in the first bytes of the rectangle.
RECT ItemRectQuery(HTREEITEM item) {
    // The handle fills left in a 32-bit build and left and top in a 64-bit one; the 16 bytes of
    // the rectangle have room for either. A successful query overwrites the handle with
    // coordinates, so each query needs a fresh rectangle from here.
    RECT r{};
    std::memcpy(&r, &item, sizeof(item));
    return r;
}

// The item record of a notification; NMTREEVIEWA and NMTREEVIEWW agree in every field
// read here (the text pointer is not used).
const NMTREEVIEWW* TreeNotify(const NMHDR* hdr) { return reinterpret_cast<const NMTREEVIEWW*>(hdr); }

// The two parameters are the lParam values that InsertItem stored, which are node pointers. A node
// must therefore outlive its native item, and FlushDeletes keeps to that by deleting the item
// before it frees the node.
int CALLBACK CompareByIndex(LPARAM a, LPARAM b, LPARAM) {
    // The native control sorts by the order the structure already has. Items whose node
    // left the structure (deleted, waiting for their native deletion) come first.
    const int ia = reinterpret_cast<const TTreeNode*>(a)->Index();
    const int ib = reinterpret_cast<const TTreeNode*>(b)->Index();
    return ia < ib ? -1 : (ia > ib ? 1 : 0);
}

}  // namespace

// ---- TTreeNode ------------------------------------------------------------------------------

TTreeNode::TTreeNode(TTreeNodes* AOwner) : TreeNodeCore(NodeTag{}), FOwner(AOwner) {}
TTreeNode::~TTreeNode() = default;

String TTreeNode::ClassName() const { return L"TTreeNode"; }

TCustomTreeView* TTreeNode::TreeView() const { return FOwner->Owner(); }

HWND TTreeNode::Handle() const { return FOwner->Handle(); }

// Copies through the setters, so an existing native item follows and unchanged values cost
// nothing. Only the node's own properties are taken over, not its children or its expansion.
void TTreeNode::Assign(TPersistent* Source) {
    if (auto* node = dynamic_cast<TTreeNode*>(Source)) {
        SetText(node->FText);
        FData = node->FData;
        SetImageIndex(node->FImageIndex);
        SetSelectedIndex(node->FSelectedIndex);
        SetStateIndex(node->FStateIndex);
        // A negative FChildrenForced means that the source has no forced value; the target then
        // keeps whatever it had.
        if (node->FChildrenForced >= 0) SetHasChildren(node->FChildrenForced != 0);
        return;
    }
    TPersistent::Assign(Source);
}

// The new text is stored before anything else, because both the message to the control and the
// comparison during sorting read it from the node. A node that is being deleted changes only its
// own copy.
void TTreeNode::SetText(const String& value) {
    if (value == FText) return;
    FText = value;
    if (FItemId && !FDeleting) {
        TVITEMW item{};
        item.mask = TVIF_TEXT;
        item.hItem = FItemId;
        item.pszText = const_cast<wchar_t*>(FText.c_str());
        FOwner->Native(TVM_SETITEMW, 0, reinterpret_cast<LPARAM>(&item));
    }
    TCustomTreeView* tree = TreeView();
    // Only the orders that depend on text are renewed, and only among the node's siblings. A
    // detached node has no siblings to be sorted with, hence the test of CoreAttached.
    if (!FDeleting && CoreAttached() && (tree->FSortType == stText || tree->FSortType == stBoth))
        FOwner->SortChildren(CoreParent(), [tree](TTreeNode* a, TTreeNode* b) { return tree->CompareNodes(a, b, 0); },
                             false);
}

// The image indexes reach the native control through TVN_GETDISPINFO when it paints, so
// a change only repaints the window.
void TTreeNode::SetImageIndex(int value) {
    if (value == FImageIndex) return;
    FImageIndex = value;
    if (FItemId) TreeView()->InvalidateForNodes();
}

void TTreeNode::SetSelectedIndex(int value) {
    if (value == FSelectedIndex) return;
    FSelectedIndex = value;
    if (FItemId) TreeView()->InvalidateForNodes();
}

void TTreeNode::SetStateIndex(int value) {
    if (value == FStateIndex) return;
    FStateIndex = value;
    if (FItemId) TreeView()->InvalidateForNodes();
}

// FChildrenForced has three meanings: negative follows the structure, 0 claims no children
// whatever the structure says, and 1 claims children even where there are none. The last is useful
// for a node that gets its children only when OnExpanding runs.
bool TTreeNode::HasChildren() const { return FChildrenForced >= 0 ? FChildrenForced != 0 : CoreHasChildren(); }

// Once called, the value stays forced, as nothing here makes it negative again. ChildAdded and
// ChildRemoved later switch it between 0 and 1 as the first child comes or the last one goes.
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

// Although const, this refreshes FExpanded from the control whenever there is a native item. Code
// that reads the field directly sees the state of the last refresh or notification; without an
// item the field itself is the state.
bool TTreeNode::Expanded() const {
    if (FItemId)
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
void TTreeNode::ExpandItem(bool expand, bool recurse) {
    // The order is ask, act, report: CanExpand or CanCollapse may refuse, then the item changes,
    // then Expand or Collapse of the control raises the finished event. A refusal stops only this
    // node; with recurse set its descendants are still visited.
    TCustomTreeView* tree = TreeView();
    if (!FDeleting && (expand ? tree->CanExpand(this) : tree->CanCollapse(this))) {
        if (FItemId) {
            // A node without children has nothing to show or hide: no message for it, since
            // each costs Wine's control a search over all of its items.
            if (HasChildren()) {
                // While the flag is set CNNotify takes over the new state but raises no events, so
                // handlers are not called twice for one change. The earlier value is put back
                // instead of false, since this call may run inside another one that still needs
                // the flag.
                const bool manual = tree->FManualNotify;
                tree->FManualNotify = true;
                FOwner->Native(TVM_EXPAND, expand ? TVE_EXPAND : TVE_COLLAPSE, reinterpret_cast<LPARAM>(FItemId));
                tree->FManualNotify = manual;
                // Called for its side effect: it reads into FExpanded what the control really did,
                // instead of assuming that the request was carried out.
                Expanded();
            }
        } else {
            FExpanded = expand;
        }
        if (expand)
            tree->Expand(this);
        else
            tree->Collapse(this);
    }
    if (!recurse) return;
    // The subtree in depth-first order with a stack of its own, so a deep tree cannot
    // exhaust the thread's stack.
    std::vector<TTreeNode*> stack;
    // Pushing from last to first makes the first child come off the stack first. With children A,
    // B and C the stack holds C, B, A; A is popped and its own children go on top, so A's whole
    // subtree is done before B.
    for (int i = Count() - 1; i >= 0; --i) stack.push_back(Item(i));
    while (!stack.empty()) {
        TTreeNode* node = stack.back();
        stack.pop_back();
        node->ExpandItem(expand, false);
        // The children are read only after the node's own events have run, so nodes that an
        // OnExpanding handler has just added are visited as well.
        for (int i = node->Count() - 1; i >= 0; --i) stack.push_back(node->Item(i));
    }
}

void TTreeNode::Expand(bool Recurse) { ExpandItem(true, Recurse); }

void TTreeNode::Collapse(bool Recurse) { ExpandItem(false, Recurse); }

// Top-level nodes hang under the hidden root of the structure. Callers never see that root: for
// them such a node has a null parent.
TTreeNode* TTreeNode::Parent() const {
    const TreeNodeCore* p = CoreParent();
    return p && !p->CoreIsRoot() ? const_cast<TTreeNode*>(Node(p)) : nullptr;
}

TTreeNode* TTreeNode::Item(int Index) const {
    if (Index < 0 || Index >= Count()) ListIndexError(Index);
    return Node(CoreChild(Index));
}

// Only direct children have an index here. A grandchild, a node of another parent and null all
// give -1, which the sibling functions below use as their membership test.
int TTreeNode::IndexOf(const TTreeNode* Child) const {
    return Child && Child->CoreParent() == Core() ? Child->Index() : -1;
}

// The node counts as its own parent here, so n->HasAsParent(n) is true. Callers that want real
// ancestors only must rule out that case themselves.
bool TTreeNode::HasAsParent(const TTreeNode* Value) const {
    return Value && (Value == this || CoreHasAncestor(Value->Core()));
}

// Value must be a direct child of this node; for any other node, and for null, the answer is null,
// the same as after the last child.
TTreeNode* TTreeNode::GetNextChild(const TTreeNode* Value) const {
    return IndexOf(Value) >= 0 ? Value->getNextSibling() : nullptr;
}

TTreeNode* TTreeNode::GetPrevChild(const TTreeNode* Value) const {
    return IndexOf(Value) >= 0 ? Value->getPrevSibling() : nullptr;
}

// With a native item the control decides what comes next; without one the answer is worked out
// from FExpanded and the structure. A node that is hidden itself has no next visible node.
TTreeNode* TTreeNode::GetNextVisible() const {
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
    // Suppose A is open with the single child A1, and B follows A. From A this gives A1; from A1,
    // which has no next sibling, the loop climbs to A and finds B. From B it climbs past the top
    // and gives null.
    if (FExpanded && CoreHasChildren()) return getFirstChild();
    for (const TTreeNode* n = this; n; n = n->Parent())
        if (TTreeNode* s = n->getNextSibling()) return s;
    return nullptr;
}

TTreeNode* TTreeNode::GetPrevVisible() const {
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
    // The row above is the parent when there is no previous sibling. Otherwise it is the lowest
    // open row inside that sibling: if A is open and its last child A2 is closed, the node after A
    // gets A2, and not A.
    TTreeNode* s = getPrevSibling();
    if (!s) return Parent();
    while (s->FExpanded && s->CoreHasChildren()) s = s->GetLastChild();
    return s;
}

// The control fails the rectangle query for an item under a collapsed parent, and that failure is
// the answer used here. Without an item each ancestor has to be open; whether the node itself is
// open plays no part.
bool TTreeNode::IsVisible() const {
    if (FItemId) {
        RECT r = ItemRectQuery(FItemId);
        return FOwner->Native(TVM_GETITEMRECT, TRUE, reinterpret_cast<LPARAM>(&r)) != 0;
    }
    if (!CoreAttached()) return false;
    for (const TTreeNode* p = Parent(); p; p = p->Parent())
        if (!p->FExpanded) return false;
    return true;
}

// Windows gives the row's bottom as the top of the next row; Wine's control gives the
// last pixel row of the item (one less). Both come out as Windows has it.
TRect TTreeNode::DisplayRect(bool TextOnly) const {
    if (!FItemId) return TRect{};
    RECT r = ItemRectQuery(FItemId);
    if (!FOwner->Native(TVM_GETITEMRECT, TextOnly ? TRUE : FALSE, reinterpret_cast<LPARAM>(&r))) return TRect{};
    const auto itemHeight = static_cast<int>(FOwner->Native(TVM_GETITEMHEIGHT, 0, 0));
    // With a row height of 16 and a top of 32, Windows gives a bottom of 48: 48 - 32 + 1 = 17 is
    // no multiple of 16, so it stays. Wine gives 47: 47 - 32 + 1 = 16 is one, so it becomes 48. A
    // height of 1 is left out because every number is a multiple of it.
    if (itemHeight > 1 && (r.bottom - r.top + 1) % itemHeight == 0) ++r.bottom;
    return ToTRect(r);
}

// A node being deleted is never reported as selected, even though its native item may stay the
// caret item until FlushDeletes removes it.
bool TTreeNode::Selected() const { return !FDeleting && TreeView()->Selected() == this; }

// Setting false clears the selection only if this node holds it, so deselecting one node cannot
// take the selection from another.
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
    if (!FItemId) return false;
    const auto state = FOwner->Native(TVM_GETITEMSTATE, reinterpret_cast<WPARAM>(FItemId), kTvisFocused);
    if (state & kTvisFocused) return true;
    return Selected() && TreeView()->Focused();
}

// Without a native item the request is dropped and not remembered for a later window. The state
// mask limits the change to the focus bit, so selection and expansion stay as they are.
void TTreeNode::SetFocused(bool value) {
    if (!FItemId) return;
    TVITEMW item{};
    item.mask = TVIF_STATE;
    item.hItem = FItemId;
    item.stateMask = kTvisFocused;
    item.state = value ? kTvisFocused : 0;
    FOwner->Native(TVM_SETITEMW, 0, reinterpret_cast<LPARAM>(&item));
}

void TTreeNode::Delete() { FOwner->Delete(this); }

void TTreeNode::DeleteChildren() {
    // This outer scope is needed because last is still read after Delete has returned. The loop
    // takes the count afresh each time round, since deletion handlers may add or remove children,
    // and it stops when this node starts being deleted itself.
    TTreeNodes::Busy busy(FOwner);
    while (Count() > 0 && !FDeleting) {
        TTreeNode* last = GetLastChild();
        FOwner->Delete(last);
        // Delete ignores a node that is already being deleted, which leaves it in place. Without
        // this test the loop would find the same last child again and again.
        if (last->CoreAttached() && last->CoreParent() == Core()) break;  // not deletable: stop
    }
}

// Without a window the ancestors are only marked as open and no expansion events are raised.
// InsertItem passes the marks on when a window is made.
void TTreeNode::MakeVisible() {
    if (FItemId) {
        FOwner->Native(TVM_ENSUREVISIBLE, 0, reinterpret_cast<LPARAM>(FItemId));
        return;
    }
    for (TTreeNode* p = Parent(); p; p = p->Parent()) p->FExpanded = true;
}

void TTreeNode::AlphaSort(bool Recurse) {
    TCustomTreeView* tree = TreeView();
    FOwner->SortChildren(Core(), [tree](TTreeNode* a, TTreeNode* b) { return tree->CompareNodes(a, b, 0); }, Recurse);
}

// An empty SortProc falls back to the control's own comparison. The reference captured below is
// enough because SortChildren has finished with the function when it returns.
void TTreeNode::CustomSort(const TTVCompare& SortProc, int Data, bool Recurse) {
    if (!SortProc) {
        AlphaSort(Recurse);
        return;
    }
    FOwner->SortChildren(Core(), [&SortProc, Data](TTreeNode* a, TTreeNode* b) { return SortProc(a, b, Data); },
                         Recurse);
}

// ---- TTreeNodes ----------------------------------------------------------------------------------

TTreeNodes::TTreeNodes(TCustomTreeView* AOwner) : FOwner(AOwner) {}

TTreeNodes::~TTreeNodes() {
    // Whatever is left goes without telling anyone (the control told them in DestroyAll).
    for (TTreeNode* n : FPending) FreeSubtree(n);
    FPending.clear();
    while (TreeNodeCore* c = FRoot.CoreLastChild()) {
        TTreeNode* n = TTreeNode::Node(c);
        n->CoreDetach();
        FreeSubtree(n);
    }
}

String TTreeNodes::ClassName() const { return L"TTreeNodes"; }

HWND TTreeNodes::Handle() const { return FOwner->WindowHandle(); }

// The native control's procedure, called as a plain function when it is one: a procedure
// that lies in a loaded module is, while the platform's handles for procedures of the other
// character set lie in none and must go through CallWindowProcW. The direct call spares the
// conversion layer (about 0.2 us per call under Wine, a sixth of an insert).
LRESULT TTreeNodes::Native(UINT msg, WPARAM wParam, LPARAM lParam) const {
    // Without a window every message gives 0, which callers read as a null handle or as failure.
    // This lets them ask without testing for a window first.
    HWND h = FOwner->WindowHandle();
    if (!h) return 0;
    // The control may send notifications back while it handles the message, and their handlers may
    // delete nodes. The scope holds off the freeing of those nodes while this call is still
    // running.
    Busy busy(const_cast<TTreeNodes*>(this));
    const WNDPROC proc = FOwner->DefWndProc();
    // The module lookup is repeated only when the procedure has changed, for instance after the
    // control was subclassed. The flag for an unchanged reference count means that the module
    // handle needs no release afterwards.
    if (proc != FProcChecked) {
        HMODULE module = nullptr;
        FProcDirect = proc && GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS |
                                                     GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                                                 reinterpret_cast<LPCWSTR>(proc), &module) != 0;
        FProcChecked = proc;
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
    // Assigning a list to itself has to stop here, because the Clear below would empty the source
    // as well.
    if (source == this) return;
    // A guard object and not a plain pair of calls, so that redrawing comes back on even when
    // adding a node or one of its handlers throws.
    struct UpdateScope {
        TTreeNodes* Nodes;
        explicit UpdateScope(TTreeNodes* n) : Nodes(n) { Nodes->BeginUpdate(); }
        ~UpdateScope() { Nodes->EndUpdate(); }
    } update(this);
    Clear();
    // Copies level by level, keeping each copy next to its original. Each original is
    // remembered with its copy, since a sorted tree may place the copies in another order.
    std::vector<std::pair<TTreeNode*, TTreeNode*>> todo;  // original, copy of its parent
    std::vector<std::pair<TTreeNode*, TTreeNode*>> copies;  // original, its copy
    for (int i = 0; i < source->TopCount(); ++i) todo.emplace_back(source->TopItem(i), nullptr);
    for (std::size_t k = 0; k < todo.size(); ++k) {
        auto [from, parent] = todo[k];
        TTreeNode* to = AddChildObject(parent, from->FText, from->FData);
        // The fields can be written directly: the native item was inserted with image callbacks,
        // so the control asks for these values when it paints.
        to->FImageIndex = from->FImageIndex;
        to->FSelectedIndex = from->FSelectedIndex;
        to->FStateIndex = from->FStateIndex;
        if (from->FChildrenForced >= 0) to->SetHasChildren(from->FChildrenForced != 0);
        copies.emplace_back(from, to);
        for (int i = 0; i < from->Count(); ++i) todo.emplace_back(from->Item(i), to);
    }
    // Expansion comes last, when all children exist, because Expand sends no native message for a
    // node without children. Each Expand also raises OnExpanding and OnExpanded for the copy.
    for (auto [from, to] : copies)
        if (from->FExpanded && to->CoreHasChildren()) to->Expand(false);
}

TTreeNode* TTreeNodes::TopItem(int Index) const {
    if (Index < 0 || Index >= FRoot.CoreCount()) ListIndexError(Index);
    return TTreeNode::Node(FRoot.CoreChild(Index));
}

// The sibling serves only to find the parent; the new node goes to the end of that parent's
// children. A null or detached sibling means the top level.
TTreeNode* TTreeNodes::AddObject(TTreeNode* Sibling, const String& S, void* Ptr) {
    TreeNodeCore* parent = Sibling && Sibling->CoreAttached() ? Sibling->CoreParent() : &FRoot;
    return InternalAdd(parent, TAddMode::Last, nullptr, S, Ptr);
}

TTreeNode* TTreeNodes::AddObjectFirst(TTreeNode* Sibling, const String& S, void* Ptr) {
    TreeNodeCore* parent = Sibling && Sibling->CoreAttached() ? Sibling->CoreParent() : &FRoot;
    return InternalAdd(parent, TAddMode::First, nullptr, S, Ptr);
}

// Unlike AddObject this puts the node directly before the sibling. Without a usable sibling there
// is no such place, and the node goes to the end of the top level.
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

TTreeNode* TTreeNodes::InternalAdd(TreeNodeCore* parent, TAddMode mode, TTreeNode* before, const String& S,
                                   void* Ptr) {
    // All the adding functions end here. The node is linked into the structure first and inserted
    // into the control second; if the second step fails the first is undone, so both sides keep
    // the same nodes in the same order.
    TTreeNode* parentNode = parent->CoreIsRoot() ? nullptr : TTreeNode::Node(parent);
    // Checked before a node is allocated, so a refusal leaves nothing to clean up. Nodes added
    // under a dying parent would never be told of their deletion, because the list of nodes to
    // tell is already made.
    if (parentNode && (parentNode->FDeleting || parentNode->FOwner != this))
        throw EInvalidOperation(L"A node cannot be added to a node that is being deleted");
    auto* node = NewNode();
    node->FText = S;
    node->FData = Ptr;

    // Taken before the insertion, since the choice of the native position below compares pos with
    // the number of earlier siblings.
    const int count = parent->CoreCount();
    int pos = mode == TAddMode::Last ? count : mode == TAddMode::First ? 0 : before->Index();
    const TSortType sort = FOwner->FSortType;
    // A tree sorted by text ignores the requested place. The comparison may call an OnCompare
    // handler that throws; the node is not linked anywhere yet, so freeing it is all the cleaning
    // up that is needed.
    if (sort == stText || sort == stBoth) {
        try {
            pos = SortedPosition(parent, node);
        } catch (...) {
            FreeNode(node);
            throw;
        }
    }
    parent->CoreInsertChild(pos, node);
    ++FCount;
    Changed();
    if (FOwner->WindowHandle()) {
        // The control wants the item to insert after, not an index. With three earlier siblings,
        // pos 3 becomes TVI_LAST, pos 0 becomes TVI_FIRST and pos 1 becomes the handle of child 0.
        // Under an empty parent pos and count are both 0, and TVI_LAST is taken.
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
    // Done only after the native insertion has succeeded, so a failed addition does not leave the
    // parent claiming children.
    if (parentNode) ChildAdded(parentNode);
    return node;
}

// Where a node belongs among sorted siblings: after every sibling that does not sort after it.
int TTreeNodes::SortedPosition(TreeNodeCore* parent, const TTreeNode* node) const {
    // A binary search, which relies on the siblings already being in the order of CompareNodes.
    // Inserting "b" among a, b, b, c: mid is 2, the texts are equal, so lo becomes 3; then mid is
    // 3, "b" sorts before "c", so hi becomes 3. The result 3 lies behind both equal nodes, so
    // equal nodes keep the order in which they were added.
    int lo = 0;
    int hi = parent->CoreCount();
    auto* n = const_cast<TTreeNode*>(node);
    while (lo < hi) {
        const int mid = lo + (hi - lo) / 2;
        if (FOwner->CompareNodes(n, TTreeNode::Node(parent->CoreChild(mid)), 0) < 0)
            hi = mid;
        else
            lo = mid + 1;
    }
    return lo;
}

// Nodes come from the pool of their TTreeNodes and go back to it.
TTreeNode* TTreeNodes::NewNode() { return new (FPool.Allocate()) TTreeNode(this); }

// The counterpart of the placement new in NewNode: the destructor is called by hand and the memory
// goes back to the pool. Plain delete must not be used on a node.
void TTreeNodes::FreeNode(TTreeNode* node) noexcept {
    node->~TTreeNode();
    FPool.Free(node);
}

void TTreeNodes::InsertItem(TTreeNode* node, HTREEITEM insertAfter) {
    // The parent must have its native item before its children are inserted, because its handle
    // goes into hParent and a null there means the top level to the control.
    const TTreeNode* parent = node->Parent();
    TVINSERTSTRUCTW is{};
    is.hParent = parent ? parent->FItemId : TVI_ROOT;
    is.hInsertAfter = insertAfter;
    is.item.mask = TVIF_TEXT | TVIF_PARAM | TVIF_IMAGE | TVIF_SELECTEDIMAGE;
    is.item.pszText = const_cast<wchar_t*>(node->FText.c_str());
    // The node pointer travels with the item. CompareByIndex follows it, and GetNodeFromItem
    // compares it with the handle map.
    is.item.lParam = reinterpret_cast<LPARAM>(node);
    is.item.iImage = I_IMAGECALLBACK;
    is.item.iSelectedImage = I_IMAGECALLBACK;
    // The open state goes in with the item itself, so a rebuilt window shows open branches without
    // an Expand call and its events.
    if (node->FExpanded) {
        is.item.mask |= TVIF_STATE;
        is.item.state = TVIS_EXPANDED;
        is.item.stateMask = TVIS_EXPANDED;
    }
    if (node->FChildrenForced >= 0) {
        is.item.mask |= TVIF_CHILDREN;
        is.item.cChildren = node->FChildrenForced;
    }
    auto h = reinterpret_cast<HTREEITEM>(Native(TVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&is)));
    if (!h) throw EOutOfResources(L"The tree view cannot add an item");
    // The node and the map learn the handle together. Until then a notification about the new item
    // finds no node and is passed over by the handlers that need one.
    node->FItemId = h;
    FHandles.Insert(h, node);
}

// Every node into a new window, level by level: each parent's children in order (TVI_LAST),
// and the parents early among the window's items, which keeps the native control's handle
// checks short.
void TTreeNodes::InsertAllItems() {
    // Handles of an earlier window have to leave the map first; otherwise an equal handle value of
    // the new window could lead to the wrong node.
    ForgetAllItems();
    FHandles.Reserve(static_cast<std::size_t>(FCount));
    std::vector<TTreeNode*> level;
    std::vector<TTreeNode*> next;
    level.reserve(static_cast<std::size_t>(FRoot.CoreCount()));
    for (int i = 0; i < FRoot.CoreCount(); ++i) level.push_back(TTreeNode::Node(FRoot.CoreChild(i)));
    // Each round inserts one level and collects the next. For A with children A1 and A2, A1 with
    // child x, and a second top node B, the rounds are A and B, then A1 and A2, then x, so each
    // parent has its handle in time.
    while (!level.empty()) {
        next.clear();
        for (TTreeNode* n : level) {
            InsertItem(n, TVI_LAST);
            for (int i = 0; i < n->CoreCount(); ++i) next.push_back(TTreeNode::Node(n->CoreChild(i)));
        }
        level.swap(next);
    }
}

// The window is going: no node keeps a native item.
void TTreeNodes::ForgetAllItems() {
    for (TreeNodeCore* c = FRoot.CoreFirstChild(); c; c = c->CoreNext()) TTreeNode::Node(c)->FItemId = nullptr;
    FHandles.Clear();
    // Deleted nodes that still wait hold handles of the old window. The mark keeps FlushDeletes
    // from sending such a handle to a window made later.
    for (TTreeNode* n : FPending) n->FNativeGone = true;
}

// Only a forced "no children" has become wrong by the addition. A negative value follows the
// structure by itself, and a forced "yes" is already right.
void TTreeNodes::ChildAdded(TTreeNode* parent) {
    if (parent->FChildrenForced == 0) parent->SetHasChildren(true);
}

// The last child went: the node has no children and is collapsed. When the native control
// removed the child on its own (and may be removing the parent as well), only the node
// takes note; the native item keeps what the control made of it.
void TTreeNodes::ChildRemoved(TTreeNode* parent, bool tellWindow) {
    if (parent->CoreHasChildren() || parent->FDeleting) return;
    if (!tellWindow) {
        if (parent->FChildrenForced == 1) parent->FChildrenForced = 0;
        parent->FExpanded = false;
        return;
    }
    if (parent->FChildrenForced == 1) parent->SetHasChildren(false);
    // The open mark is taken back by writing the state directly and not through Collapse, so
    // removing the last child raises no OnCollapsing or OnCollapsed.
    if (parent->FExpanded) {
        parent->FExpanded = false;
        if (parent->FItemId) {
            TVITEMW item{};
            item.mask = TVIF_STATE;
            item.hItem = parent->FItemId;
            item.stateMask = TVIS_EXPANDED;
            item.state = 0;
            Native(TVM_SETITEMW, 0, reinterpret_cast<LPARAM>(&item));
        }
    }
}

void TTreeNodes::SortChildren(TreeNodeCore* parent, const std::function<int(TTreeNode*, TTreeNode*)>& compare,
                              bool recurse) {
    // Parents before their children, with a stack of its own so a deep tree cannot exhaust
    // the thread's stack.
    std::vector<TreeNodeCore*> stack{parent};
    while (!stack.empty()) {
        TreeNodeCore* p = stack.back();
        stack.pop_back();
        // Fewer than two children are in order already, which saves a native message for each leaf
        // when a whole tree is sorted.
        if (p->CoreCount() > 1) {
            // The comparison gives a negative, zero or positive number while the structure wants
            // "comes before", so only a negative result counts. The comparison has to be
            // consistent for this: if a comes before b, then b may not come before a.
            p->CoreSortChildren([&compare](TreeNodeCore* a, TreeNodeCore* b) {
                return compare(TTreeNode::Node(a), TTreeNode::Node(b)) < 0;
            });
            Changed();
            SyncNativeOrder(p);
        }
        if (!recurse) break;
        for (int i = p->CoreCount() - 1; i >= 0; --i) stack.push_back(p->CoreChild(i));
    }
}

// The native children take the order of the structure: the native sort compares the
// nodes' indexes, which are all different, so its own method cannot change the outcome.
void TTreeNodes::SyncNativeOrder(TreeNodeCore* parent) {
    // Nothing is lost without a window, because InsertAllItems later inserts the children in the
    // order of the structure.
    if (!FOwner->WindowHandle()) return;
    TVSORTCB sort{};
    sort.hParent = parent->CoreIsRoot() ? TVI_ROOT : TTreeNode::Node(parent)->FItemId;
    if (!sort.hParent) return;
    sort.lpfnCompare = CompareByIndex;
    Native(TVM_SORTCHILDRENCB, 0, reinterpret_cast<LPARAM>(&sort));
}

void TTreeNodes::CollectSubtree(TTreeNode* node, std::vector<TTreeNode*>& out) {
    // Preorder with an explicit stack, so deep trees need no deep recursion.
    std::vector<TreeNodeCore*> stack{node};
    while (!stack.empty()) {
        TreeNodeCore* c = stack.back();
        stack.pop_back();
        out.push_back(TTreeNode::Node(c));
        for (int i = c->CoreCount() - 1; i >= 0; --i) stack.push_back(c->CoreChild(i));
    }
}

// Null, a node of another tree and a node already being deleted are ignored. The last case lets an
// OnDeletion handler call Delete on the same node again without a second round of events.
void TTreeNodes::Delete(TTreeNode* Node) {
    if (!Node || Node->FOwner != this || Node->FDeleting) return;
    Busy busy(this);
    LogicalDelete(Node, false);
}

// Tells the control of every node of the subtree, then takes the subtree out of the
// structure and leaves it for FlushDeletes. The subtree's inner links stay as they are
// until it is freed, so handlers that run in between (and deletions they make, which run
// the same way, nested) never see a node freed or a subtree rearranged under them.
void TTreeNodes::LogicalDelete(TTreeNode* node, bool nativeGone) {
    std::vector<TTreeNode*> nodes;
    CollectSubtree(node, nodes);
    // The whole subtree is marked before the first handler runs. From then on further Delete calls
    // for these nodes do nothing, and InternalAdd refuses to add children to them.
    for (TTreeNode* n : nodes) {
        n->FDeleting = true;
        if (nativeGone) n->FNativeGone = true;
    }
    // A throwing handler must not leave a half-deleted subtree. The first exception is kept, the
    // remaining nodes are still told and detached, and only then is it thrown on; later ones are
    // dropped.
    std::exception_ptr failure;
    for (TTreeNode* n : nodes) {
        try {
            Tell(n);
        } catch (...) {
            if (!failure) failure = std::current_exception();
        }
    }
    for (TTreeNode* n : nodes) Unregister(n);
    Changed();
    // A node whose parent is itself being deleted stays in that subtree and goes with it.
    // A node that a handler's Clear took out already waits with the others.
    TreeNodeCore* parentCore = node->CoreParent();
    TTreeNode* parentNode = parentCore && !parentCore->CoreIsRoot() ? TTreeNode::Node(parentCore) : nullptr;
    if (parentCore && !(parentNode && parentNode->FDeleting)) {
        node->CoreDetach();
        FPending.push_back(node);
        // When the control removed the item on its own, the parent's native item is not written
        // to, since it may be on its way out as well.
        if (parentNode) ChildRemoved(parentNode, !nativeGone);
    }
    if (failure) std::rethrow_exception(failure);
}

void TTreeNodes::Tell(TTreeNode* node) {
    if (node->FTold) return;
    // Set before the handler runs, so a node is announced at most once, even if the handler throws
    // or calls Clear and the node is met again. The saved selection and top row are dropped too,
    // or CreateWnd would later use a freed node.
    node->FTold = true;
    if (FOwner->FSavedSelected == node) FOwner->FSavedSelected = nullptr;
    if (FOwner->FSavedTop == node) FOwner->FSavedTop = nullptr;
    FOwner->Delete(node);
}

// Runs once for each node, so FCount goes down by one only once. FItemId is kept because
// FlushDeletes needs it for the native deletion; with the map entry gone, the deletion
// notification that follows finds no node.
void TTreeNodes::Unregister(TTreeNode* node) {
    if (!node->FRegistered) return;
    node->FRegistered = false;
    if (node->FItemId) FHandles.Erase(node->FItemId);
    --FCount;
}

// Deletes the native items of the detached subtrees (unless they went already) and frees
// the nodes, in the order the deletions were made: a subtree's native item is deleted
// before that of any ancestor deleted later.
void TTreeNodes::FlushDeletes() noexcept {
    // Native opens a Busy scope of its own, and the control's notifications can lead back here, so
    // a nested call has to return at once. The outer loop goes by index and reads the size each
    // time, which picks up subtrees added meanwhile.
    if (FFlushing) return;
    FFlushing = true;
    for (std::size_t k = 0; k < FPending.size(); ++k) {
        TTreeNode* n = FPending[k];
        if (n->FItemId && !n->FNativeGone && FOwner->WindowHandle())
            Native(TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(n->FItemId));
        // Only after the native deletion, since until then the item still carries a pointer to
        // this node.
        FreeSubtree(n);
        FPending[k] = nullptr;
    }
    FPending.clear();
    FFlushing = false;
    // The pending nodes have just been freed, and a count of zero says that no others exist, so
    // nothing lives in the pool any more.
    if (FCount == 0) FPool.Release();
}

void TTreeNodes::FreeSubtree(TTreeNode* node) noexcept {
    if (!node) return;
    std::vector<TreeNodeCore*> stack{node};
    while (!stack.empty()) {
        TreeNodeCore* c = stack.back();
        stack.pop_back();
        // The children go on the stack before the node lets go of them, since they could not be
        // reached afterwards. The stack also keeps deep trees from needing deep recursion.
        for (int i = 0; i < c->CoreCount(); ++i) stack.push_back(c->CoreChild(i));
        c->CoreForgetChildren();
        FreeNode(TTreeNode::Node(c));
    }
}

// Works like LogicalDelete for the whole tree: mark all nodes, tell all, unregister all, then
// detach. The steps are separate loops so that each handler meets a complete tree in which each
// node present at the start is marked.
void TTreeNodes::Clear() {
    if (FRoot.CoreCount() == 0) return;
    Busy busy(this);
    std::vector<TTreeNode*> nodes;
    nodes.reserve(static_cast<std::size_t>(FCount));
    for (TreeNodeCore* c = FRoot.CoreFirstChild(); c; c = c->CoreNext()) nodes.push_back(TTreeNode::Node(c));
    for (TTreeNode* n : nodes) n->FDeleting = true;
    std::exception_ptr failure;
    for (TTreeNode* n : nodes) {
        try {
            Tell(n);
        } catch (...) {
            if (!failure) failure = std::current_exception();
        }
    }
    for (TTreeNode* n : nodes) Unregister(n);
    Changed();
    // Outside of any message of the window all native items go in one step; otherwise the
    // top-level subtrees wait for the message to end, like single deletions.
    const bool now = FBusy == 1 && FOwner->WindowHandle() != nullptr;
    // A count of 1 is the scope opened above, so no other one is active. Deleting TVI_ROOT removes
    // the items of earlier pending nodes too, so those are marked first. The map is already empty
    // by now, and the notifications this causes find no nodes.
    if (now) {
        for (TTreeNode* n : FPending) n->FNativeGone = true;
        Native(TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(TVI_ROOT));
    }
    while (TreeNodeCore* c = FRoot.CoreLastChild()) {
        TTreeNode* n = TTreeNode::Node(c);
        n->CoreDetach();
        // The nodes still go through FlushDeletes to be freed, but the mark keeps it from deleting
        // their native items a second time.
        if (now) n->FNativeGone = true;
        FPending.push_back(n);
    }
    if (failure) std::rethrow_exception(failure);
}

void TTreeNodes::DestroyAll() {
    try {
        // Clear throws on a handler's exception only after its own work is finished, so catching
        // it here leaves no node behind in the structure.
        Clear();
    } catch (...) {
        // The tree is being destroyed; a handler's failure cannot stop that.
    }
    FlushDeletes();
}

TTreeNode* TTreeNodes::Item(int Index) const {
    // Index counts the nodes of all levels in depth-first order, not just the top level.
    if (Index < 0 || Index >= FCount) ListIndexError(Index);
    // Start from the nearest of the first node, the last node and the node returned last.
    TTreeNode* n = GetFirstNode();
    int i = 0;
    // The remembered node counts only while FGeneration is unchanged, so one that has been freed
    // or moved since is not used. With 100 nodes, the last answer at 60 and a request for 62, this
    // start needs 2 steps against 62 from the front and 37 from the end. A loop over rising
    // indexes thus takes one step per call.
    if (FCacheGeneration == FGeneration && FCacheNode && std::abs(Index - FCacheIndex) < Index) {
        n = FCacheNode;
        i = FCacheIndex;
    }
    if (FCount - 1 - Index < std::abs(Index - i)) {
        // The last node in depth-first order is the deepest last descendant of the last top-level
        // node.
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

void TTreeNodes::BeginUpdate() {
    // Calls may be nested, and only the outermost one switches redrawing off. The count also rises
    // without a window; CreateWnd looks at it and switches redrawing off in the new window.
    if (FUpdateCount++ == 0 && FOwner->WindowHandle()) Native(WM_SETREDRAW, FALSE, 0);
}

void TTreeNodes::EndUpdate() {
    // A surplus call is ignored, so the count cannot become negative and spoil the next pair of
    // calls.
    if (FUpdateCount == 0) return;
    if (--FUpdateCount == 0 && FOwner->WindowHandle()) {
        Native(WM_SETREDRAW, TRUE, 0);
        // Switching redrawing on does not by itself paint what changed meanwhile, so the window
        // has to be invalidated.
        FOwner->Invalidate();
    }
}

// ---- TCustomTreeView -------------------------------------------------------------------------------

TCustomTreeView::TCustomTreeView(TComponent* AOwner)
    : TWinControl(AOwner),
      FTreeNodes(std::make_unique<TTreeNodes>(this)),
      FCanvas(std::make_unique<TControlCanvas>()),
      FImageChangeLink(std::make_unique<TChangeLink>()) {
    EnsureTreeClass();
    SetBounds(Left(), Top(), 121, 97);
    SetTabStop(true);
    SetParentColor(false);
    SetColor(clWindow);
    FCanvas->SetControl(this);
    // The link calls back into this object, so the destructor takes it out of the image list
    // before the link and the tree go away.
    FImageChangeLink->OnChange = [this](TObject* Sender) { ImageListChange(Sender); };
}

TCustomTreeView::~TCustomTreeView() {
    // Comes before the window is destroyed, because SaveWindowState tests for csDestroying and has
    // nothing to keep when no further window will follow.
    Destroying();
    // Nothing may leave a destructor: a window that cannot be destroyed is reported.
    try {
        if (WindowHandle()) DestroyHandle();
    } catch (...) {
        if (Application) Application->HandleException(this);
    }
    // Runs after the window is gone, so the remaining nodes still raise OnDeletion but need no
    // native messages.
    FTreeNodes->DestroyAll();
    if (FImages) {
        FImages->UnRegisterChanges(FImageChangeLink.get());
        FImages->RemoveFreeNotification(this);
        FImages = nullptr;
    }
    FCanvas->SetControl(nullptr);
}

String TCustomTreeView::ClassName() const { return L"TCustomTreeView"; }

const TClassInfo& TCustomTreeView::StaticClassInfo() {
    static const TEnumInfo sortTypes{L"stNone", L"stData", L"stText", L"stBoth"};
    static const TEnumInfo borderStyles{L"bsNone", L"bsSingle", L"bsSizeable", L"bsDialog", L"bsToolWindow",
                                        L"bsSizeToolWin"};
    static const TClassInfo info =
        TClassBuilder<TCustomTreeView, TWinControl>(L"TCustomTreeView")
            .Protected()
            .Prop(L"AutoExpand", &TCustomTreeView::AutoExpand, &TCustomTreeView::SetAutoExpand).Default(false)
            .Prop(L"BorderStyle", &TCustomTreeView::BorderStyle, &TCustomTreeView::SetBorderStyle, borderStyles)
            .Default(bsSingle)
            .Prop(L"ChangeDelay", &TCustomTreeView::ChangeDelay, &TCustomTreeView::SetChangeDelay).Default(0)
            .Prop(L"HideSelection", &TCustomTreeView::HideSelection, &TCustomTreeView::SetHideSelection).Default(true)
            .Prop(L"Images", &TCustomTreeView::Images, &TCustomTreeView::SetImages)
            .Prop(L"Indent", &TCustomTreeView::Indent, &TCustomTreeView::SetIndent).Default(19)
            .Custom(L"Items",
                    [](TCustomTreeView* t, const TValue& v, TReadContext& c) { ReadTreeNodes(*t->Items(), v, c); },
                    [](const TCustomTreeView* t) { return WriteTreeNodes(*t->Items()); })
            .Stored([](const TCustomTreeView* t) { return t->Items()->Count() > 0; })
            .Prop(L"ReadOnly", &TCustomTreeView::ReadOnly, &TCustomTreeView::SetReadOnly).Default(false)
            .Prop(L"RowSelect", &TCustomTreeView::RowSelect, &TCustomTreeView::SetRowSelect).Default(false)
            .Prop(L"ShowButtons", &TCustomTreeView::ShowButtons, &TCustomTreeView::SetShowButtons).Default(true)
            .Prop(L"ShowLines", &TCustomTreeView::ShowLines, &TCustomTreeView::SetShowLines).Default(true)
            .Prop(L"ShowRoot", &TCustomTreeView::ShowRoot, &TCustomTreeView::SetShowRoot).Default(true)
            .Prop(L"SortType", &TCustomTreeView::SortType, &TCustomTreeView::SetSortType, sortTypes).Default(stNone)
            .Prop(L"ToolTips", &TCustomTreeView::ToolTips, &TCustomTreeView::SetToolTips).Default(true)
            .Event(L"OnChange", &TCustomTreeView::OnChange)
            .Event(L"OnChanging", &TCustomTreeView::OnChanging)
            .Event(L"OnCollapsed", &TCustomTreeView::OnCollapsed)
            .Event(L"OnCollapsing", &TCustomTreeView::OnCollapsing)
            .Event(L"OnCompare", &TCustomTreeView::OnCompare)
            .Event(L"OnCustomDraw", &TCustomTreeView::OnCustomDraw)
            .Event(L"OnCustomDrawItem", &TCustomTreeView::OnCustomDrawItem)
            .Event(L"OnDeletion", &TCustomTreeView::OnDeletion)
            .Event(L"OnEdited", &TCustomTreeView::OnEdited)
            .Event(L"OnEditing", &TCustomTreeView::OnEditing)
            .Event(L"OnExpanded", &TCustomTreeView::OnExpanded)
            .Event(L"OnExpanding", &TCustomTreeView::OnExpanding)
            .Event(L"OnGetImageIndex", &TCustomTreeView::OnGetImageIndex)
            .Event(L"OnGetSelectedIndex", &TCustomTreeView::OnGetSelectedIndex)
            .Build();
    return info;
}

const TClassInfo* TCustomTreeView::ClassInfo() const { return &StaticClassInfo(); }

void TCustomTreeView::CreateParams(TCreateParams& Params) {
    // Turns the stored settings into window styles. The styles for label editing, a lasting
    // selection and missing tool tips say the opposite of FReadOnly, FHideSelection and FToolTips,
    // hence the negations; the setters further down have to keep to the same directions.
    TWinControl::CreateParams(Params);
    CreateSubClass(Params, WC_TREEVIEWW);
    Params.Style |= TVS_DISABLEDRAGDROP;
    if (FShowLines) Params.Style |= TVS_HASLINES;
    if (FShowRoot) Params.Style |= TVS_LINESATROOT;
    if (FShowButtons) Params.Style |= TVS_HASBUTTONS;
    if (!FReadOnly) Params.Style |= TVS_EDITLABELS;
    if (!FHideSelection) Params.Style |= TVS_SHOWSELALWAYS;
    if (FAutoExpand) Params.Style |= TVS_SINGLEEXPAND;
    if (FRowSelect) Params.Style |= TVS_FULLROWSELECT;
    if (!FToolTips) Params.Style |= TVS_NOTOOLTIPS;
    ApplyBorderStyle(Params, FBorderStyle);
    // With these class styles a change of size would repaint the whole window; the control
    // repaints what it needs on its own.
    Params.WindowClass.style &= ~static_cast<UINT>(CS_HREDRAW | CS_VREDRAW);
}

void TCustomTreeView::CreateWnd() {
    TWinControl::CreateWnd();
    ApplyIndent();
    ApplyImages();
    TTreeNodes::Busy busy(FTreeNodes.get());
    // Putting the selection back makes the control send the same notifications as a user's click.
    // While this is set CNNotify raises no selection or expansion events for them. It has to be
    // reset on the exception path too, or the tree would stay silent.
    FRestoring = true;
    try {
        if (FTreeNodes->Count() > 0) {
            FTreeNodes->Native(WM_SETREDRAW, FALSE, 0);
            FTreeNodes->InsertAllItems();
            // Redrawing goes on first: Wine's control does not take the top row while it is
            // off (its rows are laid out when it comes on again).
            if (FTreeNodes->UpdateCount() == 0) FTreeNodes->Native(WM_SETREDRAW, TRUE, 0);
            if (FSavedSelected && FSavedSelected->FItemId)
                FTreeNodes->Native(TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(FSavedSelected->FItemId));
            if (FSavedTop && FSavedTop->FItemId)
                FTreeNodes->Native(TVM_SELECTITEM, TVGN_FIRSTVISIBLE, reinterpret_cast<LPARAM>(FSavedTop->FItemId));
        } else if (FTreeNodes->UpdateCount() > 0) {
            // An empty tree made in the middle of an update still needs redrawing switched off, to
            // match the EndUpdate that will come.
            FTreeNodes->Native(WM_SETREDRAW, FALSE, 0);
        }
    } catch (...) {
        FRestoring = false;
        throw;
    }
    FRestoring = false;
    // From now on the window itself is asked for the selection and the top row. On a failure above
    // the saved nodes are kept.
    FSavedSelected = nullptr;
    FSavedTop = nullptr;
}

void TCustomTreeView::DestroyWnd() {
    // The window's state is kept by WMDestroy, which runs however the window goes.
    TWinControl::DestroyWnd();
}

void TCustomTreeView::SaveWindowState() {
    if (!WindowHandle() || ComponentState().Contains(csDestroying)) return;
    FSavedSelected = Selected();
    FSavedTop = TopItem();
    // The expansion is kept in the nodes: set by them and reported by TVN_ITEMEXPANDED.
}

void TCustomTreeView::WMDestroy(TMessage& Message) {
    // The order matters: Selected and TopItem turn native handles into nodes, so they must run
    // while the map is still filled. Only then may the handles be forgotten and the message go on.
    SaveWindowState();
    FTreeNodes->ForgetAllItems();
    TWinControl::Dispatch(Message);
}

void TCustomTreeView::WndProc(TMessage& Message) {
    if (!FTreeNodes) {
        TWinControl::WndProc(Message);
        return;
    }
    // Covers the whole message, so a node that a handler deletes keeps its native item and its
    // memory until the control has finished the work that led to the handler.
    TTreeNodes::Busy busy(FTreeNodes.get());
    TWinControl::WndProc(Message);
}

void TCustomTreeView::Dispatch(TMessage& Message) {
    switch (Message.Msg) {
    case CN_NOTIFY:
        CNNotify(Message);
        break;
    case WM_TIMER:
        WMTimer(Message);
        break;
    case WM_PAINT:
        FNodesInvalidated = false;  // this paint shows every change made so far
        TWinControl::Dispatch(Message);
        break;
    case WM_DESTROY:
        WMDestroy(Message);
        break;
    case CM_CTL3DCHANGED:
        // The border is part of the window's style: a bordered tree takes the new look
        // (sunken edge or single line) by making its window again.
        TWinControl::Dispatch(Message);
        if (FBorderStyle == bsSingle && HandleAllocated()) RecreateWnd();
        break;
    default:
        TWinControl::Dispatch(Message);
    }
}

void TCustomTreeView::InvalidateForNodes() {
    // Joins many changes into one request: setting the image index of a thousand nodes invalidates
    // the window once, until the next WM_PAINT resets the flag.
    if (FNodesInvalidated || !HandleAllocated()) return;
    FNodesInvalidated = true;
    Invalidate();
}

void TCustomTreeView::Notification(TComponent* AComponent, TOperation Operation) {
    TWinControl::Notification(AComponent, Operation);
    // The image list is going away on its own, so only the pointer is cleared. ApplyImages then
    // hands the control a null list, which keeps it from using the old handle.
    if (Operation == opRemove && AComponent == FImages) {
        FImages = nullptr;
        ApplyImages();
    }
}

void TCustomTreeView::WMTimer(TMessage& Message) {
    if (Message.WParam != kChangeTimer) {
        TWinControl::Dispatch(Message);
        return;
    }
    // A Windows timer repeats until it is killed, and here it should fire once. The selection is
    // read now and not when it changed: after a quick move over five nodes, each restarting the
    // timer, OnChange comes once, with the fifth.
    KillTimer(WindowHandle(), kChangeTimer);
    FChangeTimerOn = false;
    Change(Selected());
}

TTreeNode* TCustomTreeView::GetNodeFromItem(const TVITEMW& Item) const {
    // Both ways give the answer of the handle map. The pointer in lParam is only compared, never
    // followed, so an outdated value cannot be used as a node.
    if (Item.mask & TVIF_PARAM) {
        auto* node = reinterpret_cast<TTreeNode*>(Item.lParam);
        if (node && FTreeNodes->GetNode(Item.hItem) == node) return node;
    }
    return FTreeNodes->GetNode(Item.hItem);
}

void TCustomTreeView::CNNotify(TMessage& Message) {
    const NMHDR* hdr = Message.NMHdr();
    // For the notifications that ask beforehand, a result of 1 refuses and 0 allows. Both the A
    // and the W codes are listed where the fields read are the same in both records.
    switch (hdr->code) {
    case NM_CUSTOMDRAW: {
        auto* cd = reinterpret_cast<NMTVCUSTOMDRAW*>(Message.LParam);
        Message.Result = CDRF_DODEFAULT;
        const DWORD stage = cd->nmcd.dwDrawStage;
        if (stage == CDDS_PREPAINT) {
            // The device context belongs to the control and is lent to FCanvas only while the
            // handler runs, so it is taken away again on the exception path too.
            if (IsCustomDrawn(dtControl, cdPrePaint)) {
                FCanvas->SetHandle(cd->nmcd.hdc);
                FCanvas->Font()->Assign(Font());
                FCanvas->Brush()->Assign(Brush());
                bool defaultDraw = true;
                try {
                    defaultDraw = CustomDraw(ClientRect(), cdPrePaint);
                } catch (...) {
                    FCanvas->SetHandle(nullptr);
                    throw;
                }
                FCanvas->SetHandle(nullptr);
                if (!defaultDraw) {
                    Message.Result = CDRF_SKIPDEFAULT;
                    break;
                }
            }
            // The control reports single items only when asked to here. Without an
            // OnCustomDrawItem handler it is not asked, which spares a notification for each row.
            if (IsCustomDrawn(dtItem, cdPrePaint)) Message.Result |= CDRF_NOTIFYITEMDRAW;
        } else if (stage == CDDS_ITEMPREPAINT) {
            TTreeNode* node = FTreeNodes->GetNode(reinterpret_cast<HTREEITEM>(cd->nmcd.dwItemSpec));
            if (!node) break;
            FCanvas->SetHandle(cd->nmcd.hdc);
            FCanvas->Font()->Assign(Font());
            FCanvas->Brush()->Assign(Brush());
            // The change watchers are attached after the default font and brush were assigned, so
            // only what the handler itself changes sets the flag. Without a change the control
            // keeps its own colours, for instance those of a selected row.
            FCanvasChanged = false;
            FCanvas->Font()->OnChange = [this](TObject* s) { CanvasChanged(s); };
            FCanvas->Brush()->OnChange = [this](TObject* s) { CanvasChanged(s); };
            const auto state = TCustomDrawState::FromBits(static_cast<Word>(cd->nmcd.uItemState & 0xFFFF));
            bool defaultDraw = true;
            try {
                defaultDraw = CustomDrawItem(node, state, cdPrePaint);
            } catch (...) {
                FCanvas->Font()->OnChange = nullptr;
                FCanvas->Brush()->OnChange = nullptr;
                FCanvas->SetHandle(nullptr);
                throw;
            }
            FCanvas->Font()->OnChange = nullptr;
            FCanvas->Brush()->OnChange = nullptr;
            HFONT font = nullptr;
            if (!defaultDraw) {
                Message.Result |= CDRF_SKIPDEFAULT;
            } else if (FCanvasChanged) {
                FCanvasChanged = false;
                // The control takes the text colours from the record but the font from the device
                // context, which is why CDRF_NEWFONT and the selection of the font go together.
                cd->clrText = static_cast<COLORREF>(ColorToRGB(FCanvas->Font()->Color()));
                cd->clrTextBk = static_cast<COLORREF>(ColorToRGB(FCanvas->Brush()->Color()));
                font = FCanvas->Font()->Handle();
                Message.Result |= CDRF_NEWFONT;
            }
            // Letting go of the context selects its own objects back; the font the native
            // control is to use goes in after that.
            FCanvas->SetHandle(nullptr);
            if (font) SelectObject(cd->nmcd.hdc, font);
        }
        break;
    }
    case TVN_SELCHANGINGW:
    case TVN_SELCHANGINGA: {
        if (FRestoring) break;
        TTreeNode* node = FTreeNodes->GetNode(TreeNotify(hdr)->itemNew.hItem);
        Message.Result = CanChange(node) ? 0 : 1;
        break;
    }
    case TVN_SELCHANGEDW:
    case TVN_SELCHANGEDA: {
        if (FRestoring) break;
        if (FChangeDelay > 0) {
            // Setting a timer with an id that is already running restarts it, so each further
            // change within the delay pushes OnChange back.
            SetTimer(WindowHandle(), kChangeTimer, static_cast<UINT>(FChangeDelay), nullptr);
            FChangeTimerOn = true;
        } else {
            Change(FTreeNodes->GetNode(TreeNotify(hdr)->itemNew.hItem));
        }
        break;
    }
    case TVN_ITEMEXPANDINGW:
    case TVN_ITEMEXPANDINGA: {
        const NMTREEVIEWW* nm = TreeNotify(hdr);
        TTreeNode* node = FTreeNodes->GetNode(nm->itemNew.hItem);
        // Under FManualNotify, ExpandItem has already asked the handlers, and asking again would
        // raise OnExpanding twice.
        if (!node || FRestoring || FManualNotify) break;
        const UINT action = nm->action & kTveActionMask;
        bool allow = true;
        if (action == TVE_EXPAND)
            allow = CanExpand(node);
        else if (action == TVE_COLLAPSE)
            allow = CanCollapse(node);
        Message.Result = allow ? 0 : 1;
        break;
    }
    case TVN_ITEMEXPANDEDW:
    case TVN_ITEMEXPANDEDA: {
        const NMTREEVIEWW* nm = TreeNotify(hdr);
        TTreeNode* node = FTreeNodes->GetNode(nm->itemNew.hItem);
        if (!node) break;
        const UINT action = nm->action & kTveActionMask;
        // The reported state is preferred, and the action is only the fallback when the record has
        // no state. This comes before the test for silence below, so the node stays in step even
        // when no event is raised.
        if (nm->itemNew.mask & TVIF_STATE)
            node->FExpanded = (nm->itemNew.state & TVIS_EXPANDED) != 0;
        else if (action == TVE_EXPAND || action == TVE_COLLAPSE)
            node->FExpanded = action == TVE_EXPAND;
        if (FRestoring || FManualNotify) break;
        if (action == TVE_EXPAND)
            Expand(node);
        else if (action == TVE_COLLAPSE)
            Collapse(node);
        break;
    }
    case TVN_DELETEITEMW:
    case TVN_DELETEITEMA: {
        // Items deleted through the nodes left the handle map first. An item that still
        // has its node was deleted by someone talking to the window directly: its node
        // follows it.
        TTreeNode* node = FTreeNodes->GetNode(TreeNotify(hdr)->itemOld.hItem);
        if (node && !node->FDeleting) {
            TTreeNodes::Busy busy(FTreeNodes.get());
            // Passing true says that the control is removing the item itself, so FlushDeletes will
            // not delete it again. The subtree leaves the map as well, and the later notifications
            // for its children find nothing to do.
            FTreeNodes->LogicalDelete(node, true);
        }
        break;
    }
    case TVN_GETDISPINFOW:
    case TVN_GETDISPINFOA: {
        auto* di = reinterpret_cast<NMTVDISPINFOW*>(Message.LParam);
        TTreeNode* node = FTreeNodes->GetNode(di->item.hItem);
        if (!node) break;
        if (di->item.mask & TVIF_IMAGE) {
            // The handler may set the node's index, so the field is read only after the call.
            GetImageIndex(node);
            di->item.iImage = node->FImageIndex;
        }
        if (di->item.mask & TVIF_SELECTEDIMAGE) {
            GetSelectedIndex(node);
            di->item.iSelectedImage = node->FSelectedIndex;
        }
        break;
    }
    case TVN_BEGINLABELEDITW: {
        auto* di = reinterpret_cast<NMTVDISPINFOW*>(Message.LParam);
        TTreeNode* node = GetNodeFromItem(di->item);
        Message.Result = node && CanEdit(node) ? 0 : 1;
        break;
    }
    case TVN_ENDLABELEDITW: {
        auto* di = reinterpret_cast<NMTVDISPINFOW*>(Message.LParam);
        Edit(di->item);
        Message.Result = 0;  // the node has set the native text itself
        break;
    }
    default:
        TWinControl::Dispatch(Message);
    }
}

bool TCustomTreeView::CanChange(TTreeNode* Node) {
    bool allow = true;
    if (OnChanging) OnChanging(this, Node, allow);
    return allow;
}

void TCustomTreeView::Change(TTreeNode* Node) {
    if (OnChange) OnChange(this, Node);
}

bool TCustomTreeView::CanExpand(TTreeNode* Node) {
    bool allow = true;
    if (OnExpanding) OnExpanding(this, Node, allow);
    return allow;
}

// Despite the name this opens nothing: it only raises the event after the item has opened. The
// same holds for Collapse, and TTreeNode::ExpandItem does the actual work.
void TCustomTreeView::Expand(TTreeNode* Node) {
    if (OnExpanded) OnExpanded(this, Node);
}

bool TCustomTreeView::CanCollapse(TTreeNode* Node) {
    bool allow = true;
    if (OnCollapsing) OnCollapsing(this, Node, allow);
    return allow;
}

void TCustomTreeView::Collapse(TTreeNode* Node) {
    if (OnCollapsed) OnCollapsed(this, Node);
}

bool TCustomTreeView::CanEdit(TTreeNode* Node) {
    // The handler starts from the read-only setting and has the last word in both directions.
    bool allow = !FReadOnly;
    if (OnEditing) OnEditing(this, Node, allow);
    return allow;
}

void TCustomTreeView::Edit(const TVITEMW& Item) {
    TTreeNode* node = GetNodeFromItem(Item);
    // A null text means that the user cancelled the edit, so neither the event nor the change
    // takes place.
    if (!node || !Item.pszText) return;
    String s = Item.pszText;
    if (OnEdited) OnEdited(this, node, s);
    // The handler may have deleted the node. Its memory is still there because freeing waits for
    // the end of the message, so the mark can be read and the text is then left alone.
    if (!node->FDeleting) node->SetText(s);
}

// Only announces the deletion through the event; TTreeNodes removes and frees the node. Tell makes
// sure it is called once for each node.
void TCustomTreeView::Delete(TTreeNode* Node) {
    if (OnDeletion) OnDeletion(this, Node);
}

void TCustomTreeView::GetImageIndex(TTreeNode* Node) {
    if (OnGetImageIndex) OnGetImageIndex(this, Node);
}

void TCustomTreeView::GetSelectedIndex(TTreeNode* Node) {
    if (OnGetSelectedIndex) OnGetSelectedIndex(this, Node);
}

int TCustomTreeView::CompareNodes(TTreeNode* Node1, TTreeNode* Node2, int Data) {
    // A handler replaces the text comparison completely, and one that leaves compare alone
    // declares the nodes equal. Without a handler the texts are compared without regard to case,
    // by the rules of the user's locale.
    if (OnCompare) {
        int compare = 0;
        OnCompare(this, Node1, Node2, Data, compare);
        return compare;
    }
    return lstrcmpiW(Node1->Text().c_str(), Node2->Text().c_str());
}

bool TCustomTreeView::IsCustomDrawn(TCustomDrawTarget Target, TCustomDrawStage Stage) {
    if (Stage != cdPrePaint) return false;
    if (Target == dtControl) return static_cast<bool>(OnCustomDraw);
    if (Target == dtItem) return static_cast<bool>(OnCustomDrawItem);
    return false;
}

bool TCustomTreeView::CustomDraw(const TRect& ARect, TCustomDrawStage Stage) {
    (void)Stage;
    bool defaultDraw = true;
    if (OnCustomDraw) OnCustomDraw(this, ARect, defaultDraw);
    return defaultDraw;
}

bool TCustomTreeView::CustomDrawItem(TTreeNode* Node, TCustomDrawState State, TCustomDrawStage Stage) {
    (void)Stage;
    bool defaultDraw = true;
    if (OnCustomDrawItem) OnCustomDrawItem(this, Node, State, defaultDraw);
    return defaultDraw;
}

void TCustomTreeView::CanvasChanged(TObject*) { FCanvasChanged = true; }

TTreeNode* TCustomTreeView::Selected() const {
    // Without a window the saved node stands for the selection, so it can be set before the window
    // exists and CreateWnd applies it.
    if (!WindowHandle()) return FSavedSelected;
    return FTreeNodes->GetNode(reinterpret_cast<HTREEITEM>(FTreeNodes->Native(TVM_GETNEXTITEM, TVGN_CARET, 0)));
}

void TCustomTreeView::SetSelected(TTreeNode* value) {
    // A node of another tree carries a handle that means nothing to this window, and one being
    // deleted must not become the selection again.
    if (value && (value->FOwner != FTreeNodes.get() || value->FDeleting)) return;
    if (!WindowHandle()) {
        FSavedSelected = value;
        return;
    }
    FTreeNodes->Native(TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(value ? value->FItemId : nullptr));
}

TTreeNode* TCustomTreeView::TopItem() const {
    // A tree without a window and without a saved top row answers with its first node, as an
    // unscrolled window would.
    if (!WindowHandle()) return FSavedTop ? FSavedTop : FTreeNodes->GetFirstNode();
    return FTreeNodes->GetNode(reinterpret_cast<HTREEITEM>(FTreeNodes->Native(TVM_GETNEXTITEM, TVGN_FIRSTVISIBLE, 0)));
}

void TCustomTreeView::SetTopItem(TTreeNode* value) {
    if (!value || value->FOwner != FTreeNodes.get() || value->FDeleting) return;
    if (!WindowHandle()) {
        FSavedTop = value;
        return;
    }
    FTreeNodes->Native(TVM_SELECTITEM, TVGN_FIRSTVISIBLE, reinterpret_cast<LPARAM>(value->FItemId));
}

int TCustomTreeView::Indent() const {
    // The control is asked because it may hold a different value from the one requested; FIndent
    // keeps the request and ApplyIndent uses it for a new window.
    if (WindowHandle()) return static_cast<int>(FTreeNodes->Native(TVM_GETINDENT, 0, 0));
    return FIndent;
}

void TCustomTreeView::SetIndent(int value) {
    if (value == Indent()) return;
    FIndent = value;
    ApplyIndent();
}

void TCustomTreeView::ApplyIndent() {
    if (WindowHandle()) FTreeNodes->Native(TVM_SETINDENT, static_cast<WPARAM>(FIndent), 0);
}

void TCustomTreeView::SetImages(TCustomImageList* value) {
    if (value == FImages) return;
    // The old list is disconnected in both ways before the pointer changes: it must no longer
    // report its changes here, nor its destruction.
    if (FImages) {
        FImages->UnRegisterChanges(FImageChangeLink.get());
        FImages->RemoveFreeNotification(this);
    }
    FImages = value;
    if (FImages) {
        FImages->RegisterChanges(FImageChangeLink.get());
        FImages->FreeNotification(this);
    }
    ApplyImages();
}

void TCustomTreeView::ApplyImages() {
    if (!WindowHandle()) return;
    FTreeNodes->Native(TVM_SETIMAGELIST, TVSIL_NORMAL, reinterpret_cast<LPARAM>(FImages ? FImages->Handle() : nullptr));
}

void TCustomTreeView::ImageListChange(TObject*) {
    ApplyImages();
    Invalidate();
}

void TCustomTreeView::SetStyleBit(DWORD bit, bool on) {
    // Without a window only the caller's field has changed, and CreateParams turns it into a style
    // later. An unchanged style is not written, which spares the window the style messages.
    HWND h = WindowHandle();
    if (!h) return;
    const auto style = static_cast<DWORD>(GetWindowLongW(h, GWL_STYLE));
    const DWORD wanted = on ? (style | bit) : (style & ~bit);
    if (wanted != style) SetWindowLongW(h, GWL_STYLE, static_cast<LONG>(wanted));
}

void TCustomTreeView::SetHideSelection(bool value) {
    if (value == FHideSelection) return;
    FHideSelection = value;
    SetStyleBit(TVS_SHOWSELALWAYS, !value);
}

void TCustomTreeView::SetReadOnly(bool value) {
    if (value == FReadOnly) return;
    FReadOnly = value;
    SetStyleBit(TVS_EDITLABELS, !value);
}

void TCustomTreeView::SetAutoExpand(bool value) {
    if (value == FAutoExpand) return;
    FAutoExpand = value;
    SetStyleBit(TVS_SINGLEEXPAND, value);
}

void TCustomTreeView::SetShowLines(bool value) {
    if (value == FShowLines) return;
    FShowLines = value;
    SetStyleBit(TVS_HASLINES, value);
}

void TCustomTreeView::SetShowButtons(bool value) {
    if (value == FShowButtons) return;
    FShowButtons = value;
    SetStyleBit(TVS_HASBUTTONS, value);
}

void TCustomTreeView::SetShowRoot(bool value) {
    if (value == FShowRoot) return;
    FShowRoot = value;
    SetStyleBit(TVS_LINESATROOT, value);
}

void TCustomTreeView::SetRowSelect(bool value) {
    if (value == FRowSelect) return;
    FRowSelect = value;
    SetStyleBit(TVS_FULLROWSELECT, value);
}

void TCustomTreeView::SetToolTips(bool value) {
    if (value == FToolTips) return;
    FToolTips = value;
    if (WindowHandle()) RecreateWnd();  // the tool tip window is made with the control
}

void TCustomTreeView::SetBorderStyle(TBorderStyle value) {
    if (value == FBorderStyle) return;
    FBorderStyle = value;
    // A new window is made, with the selection, top row and open branches carried over by
    // WMDestroy and CreateWnd.
    if (WindowHandle()) RecreateWnd();
}

void TCustomTreeView::SetSortType(TSortType value) {
    if (value == FSortType) return;
    FSortType = value;
    // Sorts the whole tree at once. Later additions and text changes keep the order only for
    // stText and stBoth; stData orders just what is there now. Going to stNone leaves the present
    // order.
    if (value != stNone) AlphaSort(true);
}

TTreeNode* TCustomTreeView::GetNodeAt(int X, int Y) {
    if (!WindowHandle()) return nullptr;
    TVHITTESTINFO hit{};
    hit.pt = POINT{X, Y};
    FTreeNodes->Native(TVM_HITTEST, 0, reinterpret_cast<LPARAM>(&hit));
    // The hit test gives no item for the empty area below the last row, and the result is then
    // null.
    return hit.hItem ? FTreeNodes->GetNode(hit.hItem) : nullptr;
}

void TCustomTreeView::AlphaSort(bool Recurse) {
    FTreeNodes->SortChildren(&FTreeNodes->FRoot, [this](TTreeNode* a, TTreeNode* b) { return CompareNodes(a, b, 0); },
                             Recurse);
}

void TCustomTreeView::CustomSort(const TTVCompare& SortProc, int Data, bool Recurse) {
    if (!SortProc) {
        AlphaSort(Recurse);
        return;
    }
    FTreeNodes->SortChildren(&FTreeNodes->FRoot,
                             [&SortProc, Data](TTreeNode* a, TTreeNode* b) { return SortProc(a, b, Data); }, Recurse);
}

void TCustomTreeView::FullExpand() {
    // Each top-level branch opens recursively, so the expansion events run for each node and a
    // handler may keep single nodes closed.
    for (TTreeNode* n = FTreeNodes->GetFirstNode(); n; n = n->getNextSibling()) n->Expand(true);
}

void TCustomTreeView::FullCollapse() {
    for (TTreeNode* n = FTreeNodes->GetFirstNode(); n; n = n->getNextSibling()) n->Collapse(true);
}

}  // namespace host
