// Deleting nodes: every node of a subtree is told (the control's Delete hook, OnDeletion)
// while it is whole, parent first; then the subtree leaves the structure, and its native
// item and its memory go at once or, inside a message of the tree's own window, when that
// message is done. Clearing and the end of the collection work the same way. The native
// control deletes recursively, so deep subtrees go natively in parts, from the deepest up.
#include "ComCtrlsInternal.h"
#include "host/Forms.h"

#include <algorithm>
#include <exception>
#include <utility>
#include <vector>

namespace host {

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
    for (TTreeNode* n : nodes) {
        n->FDeleting = true;
        if (nativeGone) n->FNativeGone = true;
    }
    std::exception_ptr failure;
    if (!TellAll(nodes, failure)) {
        if (failure) std::rethrow_exception(failure);
        return;
    }
    for (TTreeNode* n : nodes) Unregister(n);
    DropGoneWaiting();
    Changed();
    // A node whose parent is itself being deleted stays in that subtree and goes with it.
    // A node that a handler's Clear took out already waits with the others.
    TreeNodeCore* parentCore = node->CoreParent();
    TTreeNode* parentNode = parentCore && !parentCore->CoreIsRoot() ? TTreeNode::Node(parentCore) : nullptr;
    if (parentCore && !(parentNode && parentNode->FDeleting)) {
        node->CoreDetach();
        FPending.push_back(node);
        if (parentNode) ChildRemoved(parentNode, !nativeGone);
    }
    if (failure) std::rethrow_exception(failure);
}

// Tells the control of every node in order. A handler that fails does not stop the
// others; the first failure is kept for the caller. False when a handler destroyed the
// tree view, and the nodes with it: the caller must not touch either then.
bool TTreeNodes::TellAll(const std::vector<TTreeNode*>& nodes, std::exception_ptr& failure) {
    TComponentWatch watch(FOwner);
    for (TTreeNode* n : nodes) {
        try {
            Tell(n);
        } catch (...) {
            if (!failure) failure = std::current_exception();
        }
        if (watch.Gone()) return false;
    }
    return true;
}

void TTreeNodes::Tell(TTreeNode* node) {
    if (node->FTold) return;
    node->FTold = true;
    if (FOwner->FSavedSelected == node) FOwner->FSavedSelected = nullptr;
    if (FOwner->FSavedTop == node) FOwner->FSavedTop = nullptr;
    FOwner->Delete(node);
}

void TTreeNodes::Unregister(TTreeNode* node) {
    if (!node->FRegistered) return;
    node->FRegistered = false;
    if (node->FSortWaiting) {
        node->FSortWaiting = false;
        FSortWaiting.erase(std::find(FSortWaiting.begin(), FSortWaiting.end(), node));
    }
    if (node->FItemId) FHandles.Erase(node->FItemId);
    if (node->FCollapseWaiting) {
        node->FCollapseWaiting = false;
        FCollapses.erase(std::find(FCollapses.begin(), FCollapses.end(), node));
    }
    if (node->FWaiting) {
        node->FWaiting = false;
        FWaitingGone = true;
    }
    --FCount;
}

// One pass over the waiting nodes for a whole deletion, however many of its nodes waited.
void TTreeNodes::DropGoneWaiting() {
    if (!std::exchange(FWaitingGone, false)) return;
    std::erase_if(FItemsWaiting, [](const TTreeNode* n) { return !n->FWaiting; });
}

// Deletes the native items of the detached subtrees (unless they went already) and frees
// the nodes, in the order the deletions were made: a subtree's native item is deleted
// before that of any ancestor deleted later.
void TTreeNodes::FlushDeletes() noexcept {
    if (FFlushing) return;
    FFlushing = true;
    for (std::size_t k = 0; k < FPending.size(); ++k) {
        TTreeNode* n = FPending[k];
        if (n->FItemId && !n->FNativeGone && FOwner->WindowHandle()) {
            try {
                DeleteDeepParts(n);
            } catch (...) {
                // No memory for the list of parts: the subtree goes in one piece.
            }
            Native(TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(n->FItemId));
        }
        FreeSubtree(n);
        FPending[k] = nullptr;
    }
    FPending.clear();
    FFlushing = false;
    if (FCount == 0) {
        FPool.Release();
        FDeepestLevel = 0;
    }
}

void TTreeNodes::FreeSubtree(TTreeNode* node) noexcept {
    if (!node) return;
    std::vector<TreeNodeCore*> stack{node};
    while (!stack.empty()) {
        TreeNodeCore* c = stack.back();
        stack.pop_back();
        for (int i = 0; i < c->CoreCount(); ++i) stack.push_back(c->CoreChild(i));
        c->CoreForgetChildren();
        FreeNode(TTreeNode::Node(c));
    }
}

void TTreeNodes::Clear() {
    if (FRoot.CoreCount() == 0) return;
    Busy busy(this);
    std::vector<TTreeNode*> nodes;
    nodes.reserve(static_cast<std::size_t>(FCount));
    for (TreeNodeCore* c = FRoot.CoreFirstChild(); c; c = c->CoreNext()) nodes.push_back(TTreeNode::Node(c));
    for (TTreeNode* n : nodes) n->FDeleting = true;
    std::exception_ptr failure;
    if (!TellAll(nodes, failure)) {
        if (failure) std::rethrow_exception(failure);
        return;
    }
    for (TTreeNode* n : nodes) Unregister(n);
    DropGoneWaiting();
    Changed();
    // Outside of any message of the window all native items go in one step; otherwise the
    // top-level subtrees wait for the message to end, like single deletions.
    const bool now = FBusy == 1 && FOwner->WindowHandle() != nullptr;
    if (now) {
        DeleteAllDeepParts();
        for (TTreeNode* n : FPending) n->FNativeGone = true;
        Native(TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(TVI_ROOT));
    }
    while (TreeNodeCore* c = FRoot.CoreLastChild()) {
        TTreeNode* n = TTreeNode::Node(c);
        n->CoreDetach();
        if (now) n->FNativeGone = true;
        FPending.push_back(n);
    }
    if (failure) std::rethrow_exception(failure);
}

// The native control deletes an item's subtree recursively, a level of its own stack for
// every level of the tree: a chain some tens of thousands of levels deep exhausts the
// thread's stack. The nodes returned are deleted natively first, in this order: each is
// the top of a part kNativeDepth levels deep once the parts below it went, so no native
// delete recurses deeper than that, and there is at most one such delete per kNativeDepth
// nodes. The root is not among them.
std::vector<TTreeNode*> TTreeNodes::DeepParts(TTreeNode* root) {
    std::vector<TTreeNode*> cuts;
    // No subtree reaches deeper below its top than the deepest level any node had.
    if (root->CoreCount() == 0 || FDeepestLevel < kNativeDepth) return cuts;
    struct Frame {
        TreeNodeCore* Node;
        int Next;
        int Height;  // levels below the node, counting only what is not cut off
    };
    std::vector<Frame> stack{{root, 0, 0}};
    while (!stack.empty()) {
        Frame& top = stack.back();
        if (top.Next < top.Node->CoreCount()) {
            TreeNodeCore* child = top.Node->CoreChild(top.Next++);
            stack.push_back({child, 0, 0});
            continue;
        }
        const Frame done = top;
        stack.pop_back();
        if (stack.empty()) break;
        int height = done.Height;
        if (height >= kNativeDepth) {
            cuts.push_back(TTreeNode::Node(done.Node));
            height = -1;
        }
        stack.back().Height = std::max(stack.back().Height, height + 1);
    }
    return cuts;
}

void TTreeNodes::DeleteDeepParts(TTreeNode* root) {
    for (TTreeNode* cut : DeepParts(root))
        if (cut->FItemId) Native(TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(cut->FItemId));
}

// The native items to delete before the native control deletes all of its items (when it
// is cleared, or its window goes): the deep parts of the tree and of the subtrees whose
// native deletion waits.
std::vector<HTREEITEM> TTreeNodes::AllDeepParts() {
    std::vector<HTREEITEM> items;
    if (FDeepestLevel < kNativeDepth) return items;
    auto add = [&items, this](TTreeNode* root) {
        for (TTreeNode* cut : DeepParts(root))
            if (cut->FItemId) items.push_back(cut->FItemId);
    };
    for (TreeNodeCore* c = FRoot.CoreFirstChild(); c; c = c->CoreNextSibling()) add(TTreeNode::Node(c));
    for (TTreeNode* n : FPending)
        if (n->FItemId && !n->FNativeGone) add(n);
    return items;
}

void TTreeNodes::DeleteAllDeepParts() {
    if (!FOwner->WindowHandle()) return;
    for (HTREEITEM item : AllDeepParts()) Native(TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(item));
}

void TTreeNodes::DestroyAll() {
    try {
        Clear();
    } catch (...) {
        // The tree is being destroyed, from a destructor: a handler's failure cannot stop
        // that, and goes to the application like the failure of any handler.
        if (Application) Application->HandleException(FOwner);
    }
    FlushDeletes();
}

}  // namespace host
