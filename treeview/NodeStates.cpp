// Check and option states of the nodes and their propagation.
//
// The walks visit nodes in the order of a plain recursion over the tree, but keep their
// own stack, so a tree of any depth is walked without exhausting the thread's stack.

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
    if (OnRefreshState) OnRefreshState(Node, Mode, AllowRefresh);
}

int TVarnelView::GetStateIndex(TTreeNode* Node) {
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
    const int oldIndex = Node->StateIndex();
    bool allowChange = true;
    // The handlers may destroy the control: the toggle then ends at once.
    host::TComponentWatch watch(this);
    if (OnStateChanging) OnStateChanging(Node, allowChange);
    if (watch.Gone() || !allowChange) return;
    const int state = Node->StateIndex();  // the handler may have changed it
    if (state == NodeState::None) return;
    int next;
    if (state == NodeState::OptionSet) next = NodeState::OptionClear;
    else if (state == NodeState::OptionClear) next = NodeState::OptionSet;
    else next = state % 2 + 1;  // the remainder keeps the sign: -1 gives 0, -2 gives 1
    Node->SetStateIndex(next);
    NodeStateRefreshSiblings(Node);
    if (watch.Gone()) return;
    NodeStateRefreshChildren(Node);
    if (watch.Gone()) return;
    NodeStateRefreshParent(Node);
    if (watch.Gone()) return;
    if (OnStateChange) OnStateChange(Node, oldIndex);
}

void TVarnelView::NodeStateRefreshSiblings(TTreeNode* Node) {
    if (Node->StateIndex() != NodeState::OptionSet) return;
    host::TComponentWatch watch(this);
    auto clear = [this](TTreeNode* sibling) {
        if (sibling->StateIndex() != NodeState::OptionSet) return;
        sibling->SetStateIndex(NodeState::OptionClear);
        NodeStateRefreshChildren(sibling);
    };
    for (TTreeNode* s = Node->getNextSibling(); s && !watch.Gone(); s = s->getNextSibling()) clear(s);
    if (watch.Gone()) return;
    for (TTreeNode* s = Node->getPrevSibling(); s && !watch.Gone(); s = s->getPrevSibling()) clear(s);
}

void TVarnelView::NodeStateRefreshChildren(TTreeNode* Node) {
    // One frame per node whose children are being visited, as a recursion would hold it.
    struct Frame {
        TTreeNode* Parent;
        Descent Kind;
        int Count;  // the child count taken once on arrival
        int Next;
    };
    Descent kind = DescentOf(Node->StateIndex());
    if (kind == Descent::None) return;
    std::vector<Frame> stack;
    stack.push_back({Node, kind, Node->Count(), 0});
    host::TComponentWatch watch(this);
    while (!stack.empty()) {
        Frame& top = stack.back();
        // A handler that deleted children ends the visit of that parent early.
        if (top.Next >= top.Count || top.Next >= top.Parent->Count()) {
            stack.pop_back();
            continue;
        }
        TTreeNode* child = top.Parent->Item(top.Next++);
        if (top.Kind == Descent::Check) {
            bool allowRefresh = FTreeOptions.Contains(totRefreshChilds);
            RefreshState(child, trmRefreshByParent, allowRefresh);
            if (watch.Gone()) return;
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
    host::TComponentWatch watch(this);
    for (TTreeNode* node = Node; TTreeNode* parent = node->Parent(); node = parent) {
        bool allowRefresh = FTreeOptions.Contains(totRefreshParents);
        RefreshState(parent, trmRefreshByChild, allowRefresh);
        if (watch.Gone()) return;
        if (!allowRefresh) continue;
        const int nodeState = node->StateIndex();
        const int parentState = parent->StateIndex();
        if (nodeState != parentState && IsCheck(parentState)) {
            const int derived = GetStateIndex(parent);
            if (derived != parentState) parent->SetStateIndex(derived);
        } else if (parentState == NodeState::OptionClear && nodeState == NodeState::OptionSet) {
            parent->SetStateIndex(NodeState::OptionSet);
            NodeStateRefreshSiblings(parent);
            if (watch.Gone()) return;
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
    TTreeNode* last = first;
    while (TTreeNode* next = last->GetNext()) last = next;
    host::TComponentWatch watch(this);
    for (TTreeNode* node = last; node; node = node->GetPrev()) {
        NodeStateRefreshSiblings(node);
        if (watch.Gone()) return;
        NodeStateRefreshChildren(node);
        if (watch.Gone()) return;
        NodeStateRefreshParent(node);
        if (watch.Gone()) return;
    }
}

}  // namespace varnel
