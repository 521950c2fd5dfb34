#pragma once
// What accessibility clients (screen readers, magnifiers, UI Automation through its bridge)
// see of a TVarnelView: the control's own accessible object for its client area, the
// child ids of the nodes, and the events that tell clients what changed. Inside the
// package only; the control holds one TViewAccessibility from the first client's question
// to its own end.
//
// Child ids
//   Clients take a larger child id for a row further down (a reader's "next object" must
//   have a larger id than the one it comes from), so the ids follow the nodes' depth-first
//   order, which holds the shown rows in their order: the nodes are numbered all at once,
//   from a counter that never hands out the same id twice, when a client first asks for
//   an id, and again when nodes were added or sorted since (deletions alone keep the
//   order, and the numbers). A vector takes an id to its node, a hash map a node to its
//   id, in O(1); nothing is allocated before a client reads the tree. The ids belong to
//   the control, not to the window: they survive RecreateWnd and expansion. The ids of
//   the numbering before the last one still name their nodes, so that what a client
//   holds from before an insert stays readable; a new numbering ends in a reorder of the
//   outline. A deleted node's id is dropped with it (the deletion hook) and never comes
//   back; asked for it, the object answers E_INVALIDARG.
//
// The accessible object
//   Made on the first WM_GETOBJECT for the client area and handed out through
//   LresultFromObject; it lives no longer than the window. When the window goes
//   (RecreateWnd included) or the control is destroyed, the object is cut off: its
//   external connections are dropped (CoDisconnectObject) and every method of a copy
//   still held answers RPC_E_DISCONNECTED without touching the control. The next
//   question makes a new object for the new window.
//
// Events
//   Raised only after a client asked for the object (so a control no client reads pays
//   nothing, not even an id) and only for event kinds someone hooks (where the platform
//   can tell). Inside an update bracket nothing is raised; its end raises one reorder of
//   the whole outline, and focus and selection when the selection moved meanwhile.
//   Deletions, and bursts of more node events than kEventBudget, end in one reorder when
//   the burst is over (a message posted to the window at its first event).

#include "treeview/VarnelView.h"

#include <windows.h>

#include <memory>
#include <unordered_map>
#include <vector>

namespace varnel {

// Posted by the accessible object to the control's window: WParam the action, LParam a
// child id. Actions run from the message loop, never inside a client's call.
inline constexpr UINT CM_ACCESSIBLEACTION = host::CM_BASE + 0x0A00;
enum TAccessibleAction : WPARAM {
    aaDefaultAction,  // the default action of node LParam
    aaBurstEnd,       // the changes made since it was posted are over
    aaFocus           // the focus came to the control: which row has it
};

// Node events (state, name, value, destroy) raised one by one in a burst of changes (up to
// the return to the message loop); past that, the burst ends in one reorder of the
// outline instead, so that a propagation over a large tree neither floods the clients
// nor costs a platform call per node.
inline constexpr int kEventBudget = 128;

class TAccessibleTree;
class TViewAutomation;

class TViewAccessibility {
public:
    explicit TViewAccessibility(TVarnelView* View);
    ~TViewAccessibility();
    TViewAccessibility(const TViewAccessibility&) = delete;
    TViewAccessibility& operator=(const TViewAccessibility&) = delete;

    TVarnelView* View() const { return FView; }
    // The selected node and the focus as the control last heard of them.
    TTreeNode* Selected() const { return FView->FSelectedNode; }
    bool Focused() const { return FView->FHasFocus; }

    // The answer to WM_GETOBJECT for the client area; a negative result when the object
    // cannot be handed out (then the inherited answer is given).
    LRESULT Answer(WPARAM wParam);
    // The answer to WM_GETOBJECT for UiaRootObjectId (the UI Automation provider); 0 when
    // none can be handed out.
    LRESULT AnswerAutomation(WPARAM wParam, LPARAM lParam);
    // The UI Automation provider's holder, once a client asked for it.
    TViewAutomation* Automation() const { return FAutomation.get(); }
    // The window goes: cuts the accessible object and the provider's root off.
    void Disconnect();

    // The child id of a node, given now if it has none (nodes being deleted get none: 0).
    LONG IdOf(TTreeNode* Node);
    // The node of a child id; nullptr for an id that is not a node's, or whose node is
    // being deleted.
    TTreeNode* NodeOf(LONG Id);

    // Raises an event for a node (nullptr: the outline itself).
    void Raise(DWORD Event, TTreeNode* Node);
    void SelectionChanged(TTreeNode* Node);
    void FocusEntered();
    void NodeAdded(TTreeNode* Node);
    void NodeDeleted(TTreeNode* Node);
    void UpdateEnded();
    void Action(WPARAM What, LPARAM Id);
    // Posts the end of the burst of changes (once until it arrives).
    void StartBurst();

    // What the node's default action does: toggle its state, expand, collapse, or none.
    enum class TDefault : unsigned char { None, Check, Uncheck, Expand, Collapse };
    TDefault DefaultActionOf(TTreeNode* Node) const;
    // Posts the default action of a node to the window.
    bool PostDefaultAction(LONG Id);

private:
    bool InBracket() const;
    // Counts a node event against the burst's budget; false when it is spent.
    bool Spend();
    void RequestReorder();
    // Numbers the nodes when nodes were added or sorted since the last numbering.
    void Number();
    bool InOrder() const;

    // One numbering: the node of id Base + i is Nodes[i] (nullptr once deleted).
    struct TNumbering {
        std::unordered_map<const TTreeNode*, LONG> Ids;
        std::vector<TTreeNode*> Nodes;
        LONG Base = 0;
        TTreeNode* NodeOf(LONG Id) const;
        void Drop(const TTreeNode* Node);
    };

    TVarnelView* FView;
    TAccessibleTree* FObject = nullptr;  // the window's object, one reference held
    std::unique_ptr<TViewAutomation> FAutomation;
    TNumbering FIds;        // the current numbering
    TNumbering FOldIds;     // the one before it
    bool FNumbered = false;
    unsigned FNumberedStamp = 0;  // the nodes' structure stamp the numbering stands for
    LONG FNextId = 1;
    bool FFocusPending = false;     // the focus came; its row is told from the message loop
    bool FMissed = false;           // an event fell into an update bracket
    bool FSelectionMissed = false;  // ... a selection event among them
    bool FBurstPosted = false;      // the end of the burst is on its way
    bool FReorderWanted = false;    // ... and ends in a reorder
    int FBurstEvents = 0;           // node events raised in the burst
};

}  // namespace varnel
