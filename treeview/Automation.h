#pragma once
// The control's native UI Automation provider, beside its Active Accessibility object: the
// control is a Tree fragment root (with the Selection pattern: one row at a time, or none)
// whose children are the top rows, and a row's children
// are its shown children (none while collapsed), nested as the tree shows them, each with
// its Level, PositionInSet and SizeOfSet; each row is a TreeItem fragment with
// the caption as Name and the patterns its row has: Value (read-only where the node is,
// set through the control's commit protocol), Toggle for a check or option state,
// ExpandCollapse for a row with children, SelectionItem and ScrollItem. Inside the package
// only; TViewAccessibility holds one from the first UI Automation client's question on.
//
// Objects and ids
//   The root is made on the first WM_GETOBJECT for UiaRootObjectId and lives no longer
//   than the window. An item is made when a client first reaches its node and kept (one
//   element per node) until the node goes; its runtime id comes from a counter that never
//   repeats, so it survives inserts, deletes, sorting and RecreateWnd. Cut off (its node
//   or the control gone, or the root's window), an object answers
//   UIA_E_ELEMENTNOTAVAILABLE without touching the control.
//
// Threads
//   A client may call a provider on any thread (the platform's client does, where the
//   provider does not ask for COM's threading, which needs marshalling the platform may
//   not have): a call on another thread is carried to the control's thread
//   (CM_AUTOMATIONCALL, sent) and runs there.
//
// Events
//   Raised only once a client asked for the root, where a client listens
//   (UiaClientsAreListening), and never inside an update bracket (its end raises one
//   invalidation of the whole tree): focus changes and the row selected, the toggle and
//   expand/collapse states, names and values of the rows a client reached, as they
//   change; a row added under an
//   element a client has (ChildAdded), a shown row deleted (ChildRemoved from its parent,
//   once for its subtree), a row expanded or collapsed (its children invalidated), a sort
//   that moved a row's shown children or the top rows (ChildrenReordered), the editor
//   opened or closed on a row (its element added or removed), its text changed (the
//   edit's value, where a client has the edit), and where a client has the combo box of
//   a list style: the list dropped or closed (its expand state), the item the keys move
//   to in the open list (selected), a check list item checked or unchecked. A burst
//   (up to the return to the message loop) tells kEventBudget events one by one; past
//   that it ends in one invalidation of the whole tree.

#include "treeview/VarnelView.h"

#include <windows.h>

#include <unordered_map>
#include <vector>

struct IRawElementProviderSimple;
struct IRawElementProviderFragment;

namespace varnel {

// Sent by a provider object called on another thread to the control's window: LParam a
// std::function<void()> to run on the control's thread; the answer is 1 once it ran.
inline constexpr UINT CM_AUTOMATIONCALL = host::CM_BASE + 0x0A01;

class TUiaRoot;
class TUiaItem;
class TUiaEditorPart;

// The parts of the open editor as elements: the edit (or combo box), its ellipsis button,
// its list and the list's items.
enum class TEditorPartKind : unsigned char { Editor, Button, List, ListItem };

class TViewAutomation {
public:
    explicit TViewAutomation(TVarnelView* View) : FView(View) {}
    ~TViewAutomation();
    TViewAutomation(const TViewAutomation&) = delete;
    TViewAutomation& operator=(const TViewAutomation&) = delete;

    TVarnelView* View() const { return FView; }
    // The selected node and the focus as the control last heard of them.
    TTreeNode* Selected() const;
    bool Focused() const;
    // A client's value for a node, through the control's commit.
    void Commit(TTreeNode* Node, const String& Data);

    // The answer to WM_GETOBJECT for UiaRootObjectId; 0 when no provider can be handed out.
    LRESULT Answer(WPARAM wParam, LPARAM lParam);
    // The window goes: the root is cut off (the items stay with their nodes).
    void WindowGone();

    // The root for the current window; nullptr when there is none.
    TUiaRoot* Root() const { return FRoot; }
    // The item of a node, made on first use; borrowed (the holder keeps one reference).
    TUiaItem* ItemOf(TTreeNode* Node);
    int RuntimeIdOf(const TTreeNode* Node);

    // The open editor's parts (AutomationEditor.cpp). The node whose row the editor is
    // open on (nullptr when it is not open, or hidden).
    TTreeNode* EditorRow() const;
    // A part of the editor as it is now, made on first use and kept until the editor is
    // bound to another row, changes its style, drops another list or goes; borrowed.
    // nullptr where the part is not there (no list, no button, an index past the items).
    TUiaEditorPart* EditorPart(TEditorPartKind Kind, int Index = 0);
    // Whether the editor is still as it was when a part was made (its stamp); for a part
    // of the list, whether the list is too (the list's stamp, asked after EditorIs).
    bool EditorIs(unsigned Stamp) { return CheckEditor() == Stamp; }
    bool ListIs(unsigned Stamp) const { return FListStamp == Stamp; }
    // One reference for the caller to a node's row element / to the editor element open
    // on a node (nullptr: none).
    IRawElementProviderFragment* RowElement(TTreeNode* Node);
    IRawElementProviderFragment* EditorElementOn(const TTreeNode* Node);
    // The first shown child of a row (nullptr: none).
    static TTreeNode* FirstShownChild(const TTreeNode* Node);
    int NewRuntimeId();

    // The control's changes, told to listening clients.
    void FocusChanged(TTreeNode* Node);
    // The selection moved to Node (after its focus event, where the control has the focus).
    void SelectionChanged(TTreeNode* Node);
    void StateChanged(TTreeNode* Node);
    void ExpansionChanged(TTreeNode* Node);
    void NameChanged(TTreeNode* Node);
    void ValueChanged(TTreeNode* Node);
    void NodeAdded(TTreeNode* Node);
    void NodeDeleted(TTreeNode* Node);
    // A sort moved the children of Parent (nullptr: the top rows).
    void ChildrenReordered(TTreeNode* Parent);
    // The editor was shown, hidden, bound to another row or given a new window
    // (AutomationEditor.cpp); its text changed.
    void EditorChanged();
    void EditorValueChanged();
    // The editor's list changed (a TEditorListChange) at item Index.
    void EditorListChanged(int Change, int Index);
    void StructureChanged();
    // The last update bracket closed (the selection's move inside it is told by
    // SelectionChanged, as it comes after it).
    void UpdateEnded();
    // The burst the control's accessibility posted an end for is over.
    void BurstEnded();

private:
    bool Quiet();
    // A structure change (a uia::TStructureChangeType) of the whole tree.
    void RaiseOnRoot(int Change);
    // Counts an event against the burst's budget; false when it is spent.
    bool Spend();
    // The element of the node's parent (the root for a top node) when a client has it.
    IRawElementProviderSimple* KnownParent(const TTreeNode* Node) const;
    // The item of a node when one was made (nullptr otherwise): events for nodes no
    // client reached make nothing.
    TUiaItem* Known(const TTreeNode* Node) const;
    IRawElementProviderSimple* KnownRow(const TTreeNode* Node) const;

    // The editor's stamp: a new one whenever it is bound elsewhere, restyled or goes; its
    // parts are cut off then. Its list's parts alone go (a new list stamp) when it drops
    // another list or its list gets a window.
    unsigned CheckEditor();
    void CutEditorParts(bool ListOnly = false);
    // A part made for the editor as it is (nullptr: none made, no client reached it).
    TUiaEditorPart* EditorPartMade(TEditorPartKind Kind, int Index = 0) const;

    TVarnelView* FView;
    TUiaRoot* FRoot = nullptr;  // one reference held
    struct TEditorState {
        HWND Window = nullptr;
        const TTreeNode* Node = nullptr;
        const void* List = nullptr;
        HWND ListWindow = nullptr;
        int Style = -1;
        bool operator==(const TEditorState&) const = default;
        bool SameEditor(const TEditorState& o) const { return Window == o.Window && Node == o.Node && Style == o.Style; }
    };
    TEditorState FEditorState;
    unsigned FEditorStamp = 1;
    unsigned FListStamp = 1;
    std::vector<TUiaEditorPart*> FEditorParts;  // one reference each
    std::unordered_map<const TTreeNode*, TUiaItem*> FItems;  // one reference each
    std::unordered_map<const TTreeNode*, int> FRuntimeIds;
    int FNextRuntimeId = 1;
    bool FMissed = false;       // a change fell into an update bracket
    int FBurstEvents = 0;       // events raised in the burst
    bool FInvalidated = false;  // ... and some left out: the burst ends in one invalidation
};

}  // namespace varnel
