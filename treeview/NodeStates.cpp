// Check and option states of the nodes and their propagation.
//
// The walks visit nodes in the order of a plain recursion over the tree, but keep their
// own stack, so a tree of any depth is walked without exhausting the thread's stack.
//
// Handlers run in the middle of the walks and may delete nodes, the one they are called
// for among them, or destroy the control itself. Each operation holds the node collection
// busy, so a deleted node stays readable (Deleting() true) until the operation ends; the
// walk stops where a node it stands on went away and hands no deleted node to a later
// event. The guard also watches the control: once a handler destroyed it (Gone()), the
// walk ends without touching anything.
//
// A null node is ignored by every operation here, as by every call of the control that
// takes a node: nothing changes, no event fires, GetStateIndex answers 0.

#include "treeview/VarnelView.h"

#include <vector>

namespace varnel {

namespace {

bool IsCheck(int state) { return state >= NodeState::Unchecked && state <= NodeState::Grayed; }

// What the downward walk does below a node, decided by the node's state on arrival.
enum class Descent : unsigned char { None, Check, ClearOptions };

Descent DescentOf(int state) {
    if (state == NodeState::Unchecked || state == NodeState::Checked) return Descent::Check;
    if (state == NodeState::OptionClear) return Descent::ClearOptions;
    return Descent::None;
}

}  // namespace

void TVarnelView::RefreshState(TTreeNode* Node, TRefreshMode Mode, bool& AllowRefresh) {
    if (Node && OnRefreshState) OnRefreshState(Node, Mode, AllowRefresh);
}

// The upward walk derives a parent again for every child it comes from; the answer is kept
// until any state or the tree changes, so a group of n children costs O(n) to walk, not
// O(n^2) when the mix that decides it lies at the end.
int TVarnelView::GetStateIndex(TTreeNode* Node) {
    if (!Node) return NodeState::None;
    const unsigned stamp = Items()->StateStamp();
    if (FDerived.Node == Node && FDerived.Stamp == stamp) return FDerived.State;
    const int derived = DeriveStateIndex(Node);
    FDerived = {Node, stamp, derived};
    return derived;
}

int TVarnelView::DeriveStateIndex(TTreeNode* Node) {
    bool unchecked = false, checked = false, grayed = false, optionSet = false;
    for (int i = 0, n = Node->Count(); i < n; ++i) {
        switch (Node->Item(i)->StateIndex()) {
        case NodeState::Unchecked: unchecked = true; break;
        case NodeState::Checked: checked = true; break;
        case NodeState::Grayed: grayed = true; break;
        case NodeState::OptionSet: optionSet = true; break;
        default: break;
        }
        if (grayed || (checked && unchecked)) break;
    }
    const int state = Node->StateIndex();
    if (IsCheck(state)) {
        if (grayed || (checked && unchecked)) return NodeState::Grayed;
        if (unchecked) return NodeState::Unchecked;
        if (checked) return NodeState::Checked;
        return NodeState::Unchecked;
    }
    if (state == NodeState::OptionSet || state == NodeState::OptionClear)
        return optionSet ? NodeState::OptionSet : NodeState::OptionClear;
    return NodeState::Unchecked;
}

void TVarnelView::Toggle(TTreeNode* Node) {
    if (!Node) return;
    TTreeNodes::Busy busy(Items());
    const int oldIndex = Node->StateIndex();
    bool allowChange = true;
    if (OnStateChanging) OnStateChanging(Node, allowChange);
    if (busy.Gone() || !allowChange || Node->Deleting()) return;
    const int state = Node->StateIndex();  // the handler may have changed it
    if (state == NodeState::None) return;
    int next;
    if (state == NodeState::OptionSet) next = NodeState::OptionClear;
    else if (state == NodeState::OptionClear) next = NodeState::OptionSet;
    else next = state % 2 + 1;  // the remainder keeps the sign: -1 gives 0, -2 gives 1
    Node->SetStateIndex(next);
    NodeStateRefreshSiblings(Node);
    if (busy.Gone() || Node->Deleting()) return;
    NodeStateRefreshChildren(Node);
    if (busy.Gone() || Node->Deleting()) return;
    NodeStateRefreshParent(Node);
    if (busy.Gone() || Node->Deleting()) return;
    if (OnStateChange) OnStateChange(Node, oldIndex);
}

void TVarnelView::NodeStateRefreshSiblings(TTreeNode* Node) {
    if (!Node || Node->StateIndex() != NodeState::OptionSet) return;
    TTreeNodes::Busy busy(Items());
    // False when the walk has to stop: the node or the sibling it stands on went away.
    auto clear = [this, Node, &busy](TTreeNode* sibling) {
        if (sibling->StateIndex() == NodeState::OptionSet) {
            sibling->SetStateIndex(NodeState::OptionClear);
            NodeStateRefreshChildren(sibling);
        }
        return !busy.Gone() && !Node->Deleting() && !sibling->Deleting();
    };
    for (TTreeNode* s = Node->getNextSibling(); s; s = s->getNextSibling())
        if (!clear(s)) return;
    for (TTreeNode* s = Node->getPrevSibling(); s; s = s->getPrevSibling())
        if (!clear(s)) return;
}

void TVarnelView::NodeStateRefreshChildren(TTreeNode* Node) {
    // One frame per node whose children are being visited, as a recursion would hold it.
    struct Frame {
        TTreeNode* Parent;
        Descent Kind;
        int Count;  // the child count taken once on arrival
        int Next;
    };
    if (!Node) return;
    Descent kind = DescentOf(Node->StateIndex());
    if (kind == Descent::None) return;
    TTreeNodes::Busy busy(Items());
    std::vector<Frame> stack;
    stack.push_back({Node, kind, Node->Count(), 0});
    while (!stack.empty()) {
        Frame& top = stack.back();
        // A handler that deleted children ends the visit of that parent early; one that
        // deleted the parent itself (or an ancestor, which takes the parent along) ends it
        // at once.
        if (top.Parent->Deleting() || top.Next >= top.Count || top.Next >= top.Parent->Count()) {
            stack.pop_back();
            continue;
        }
        TTreeNode* child = top.Parent->Item(top.Next++);
        if (top.Kind == Descent::Check) {
            bool allowRefresh = FTreeOptions.Contains(totRefreshChilds);
            RefreshState(child, trmRefreshByParent, allowRefresh);
            if (busy.Gone()) return;
            if (child->Deleting()) {
                // The next child has moved up into the deleted one's place.
                --top.Next;
                --top.Count;
                continue;
            }
            if (allowRefresh && child->StateIndex() < NodeState::OptionSet)
                child->SetStateIndex(top.Parent->StateIndex());
        } else if (child->StateIndex() == NodeState::OptionSet) {
            child->SetStateIndex(NodeState::OptionClear);
        }
        // The child hands on its own state, changed or not.
        kind = DescentOf(child->StateIndex());
        if (kind != Descent::None) stack.push_back({child, kind, child->Count(), 0});
    }
}

void TVarnelView::NodeStateRefreshParent(TTreeNode* Node) {
    if (!Node) return;
    TTreeNodes::Busy busy(Items());
    for (TTreeNode* node = Node; TTreeNode* parent = node->Parent(); node = parent) {
        bool allowRefresh = FTreeOptions.Contains(totRefreshParents);
        RefreshState(parent, trmRefreshByChild, allowRefresh);
        // Deleting the node deletes nothing above it, but the walk stands on the node:
        // it stops there, as it stops when the parent went.
        if (busy.Gone() || node->Deleting() || parent->Deleting()) return;
        if (!allowRefresh) continue;
        const int nodeState = node->StateIndex();
        const int parentState = parent->StateIndex();
        if (nodeState != parentState && IsCheck(parentState)) {
            const int derived = GetStateIndex(parent);
            if (derived != parentState) parent->SetStateIndex(derived);
        } else if (parentState == NodeState::OptionClear && nodeState == NodeState::OptionSet) {
            parent->SetStateIndex(NodeState::OptionSet);
            NodeStateRefreshSiblings(parent);
            if (busy.Gone() || parent->Deleting()) return;
        }
    }
}

void TVarnelView::NodeStateRefresh(TTreeNode* Node) {
    for (TTreeNode* node = Node; node; node = node->Parent()) {
        const int derived = GetStateIndex(node);
        const int state = node->StateIndex();
        if ((state != NodeState::OptionSet && state != NodeState::OptionClear) || state == derived) return;
        node->SetStateIndex(derived);
    }
}

void TVarnelView::RefreshTreeStates() {
    TTreeNode* first = Items()->GetFirstNode();
    if (!first) return;
    TTreeNodes::Busy busy(Items());
    TTreeNode* last = first;
    while (TTreeNode* next = last->GetNext()) last = next;
    // A node that a handler deleted has no place in the order any more: the pass ends
    // there.
    for (TTreeNode* node = last; node; node = node->GetPrev()) {
        NodeStateRefreshSiblings(node);
        if (busy.Gone() || node->Deleting()) return;
        NodeStateRefreshChildren(node);
        if (busy.Gone() || node->Deleting()) return;
        NodeStateRefreshParent(node);
        if (busy.Gone() || node->Deleting()) return;
    }
}

}  // namespace varnel
