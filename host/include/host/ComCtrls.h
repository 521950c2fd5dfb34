#pragma once
// The tree view (SysTreeView32) with its nodes.
//
// Node structure
//   TTreeNodes keeps its own structure of the nodes (ComCtrlsNodes.h) in step with the
//   native items: parent, children in order, level, index, siblings and the depth-first
//   steps are O(1) (amortised) and send no message to the window. GetNode(HTREEITEM) is
//   an O(1) lookup. The native item's lParam holds the node. The native control checks
//   each item handle it is given with a linear search over all of its items, so every
//   per-node message costs O(items) there; the node keeps what the native layout does
//   not need (Data, StateIndex, the image indexes, handed out through
//   TVN_GETDISPINFO) and a change of those only invalidates the window. Visible-order
//   navigation, DisplayRect, IsVisible and GetNodeAt ask the native control.
//
//   The nodes live without a window too: nodes added before the window exists, and all
//   nodes across RecreateWnd, with their texts, states, selection, expansion and the top
//   row, are inserted into each new window (breadth first, so the native control's
//   handle checks stay short).
//
//   Native items are made late where the native control is quadratic: a node has its
//   item once every one of its ancestors has been expanded (the children of a collapsed
//   parent get theirs when it is first expanded or one of them is asked for, also in a
//   new window), whatever the tree's size; nodes added inside an update bracket get
//   theirs when it closes or a native answer is needed, in the breadth-first order.
//   ItemId, DisplayRect, the visible order, selection and expansion answer as if every
//   node had its item.
//
// Deleting
//   Deleting a node (or clearing) first tells the control about every node of the
//   subtree, parent before children: the virtual Delete(Node) hook, whose base raises
//   OnDeletion, runs while the node is still whole. The subtree then leaves the
//   structure (GetNode finds none of it any more). The native item and the node
//   objects go at once, unless this happens inside a message of the tree's own window
//   (an event raised from a native notification, for example): then they go when that
//   message is finished, so the native control never continues its work on an item that
//   was pulled away under it. Deleting a node that is already being deleted does nothing.
//
// Speed
//   BeginUpdate / EndUpdate switch the window's redrawing off and on (WM_SETREDRAW).
//   Item messages of TTreeNodes go straight to the native window procedure, past the
//   control's own dispatch (they are no business of message handlers).
//
// Notifications
//   The tree's WM_NOTIFY comes back from the parent as CN_NOTIFY. CNNotify raises the
//   events (OnChanging, OnChange, OnExpanding ...) through the virtual methods named like
//   them (CanChange, Change, CanExpand ...), answers TVN_GETDISPINFO from the node and runs
//   the custom-draw protocol of OnCustomDraw / OnCustomDrawItem. A subclass that answers
//   NM_CUSTOMDRAW itself overrides Dispatch, handles CN_NOTIFY and gives every other
//   notification to TCustomTreeView::CNNotify.
//
// Flavours
//   The 3.x tree view has no custom drawing: no custom-draw types, no OnCustomDraw /
//   OnCustomDrawItem, no canvas, and NM_CUSTOMDRAW gets the platform's default answer.

#include "host/Classes.h"
#include "host/ComCtrlsNodes.h"
#include "host/Config.h"
#include "host/Controls.h"
#include "host/Graphics.h"
#include "host/ImgList.h"
#include "host/Messages.h"

#include <windows.h>
#include <commctrl.h>

#include <exception>
#include <functional>
#include <memory>
#include <vector>

namespace host {

class TCustomTreeView;
class TTreeNodes;
class TTreeNode;

// ---- custom draw ------------------------------------------------------------------------

#if HOST_FLAVOUR >= 40
enum TCustomDrawTarget : unsigned char { dtControl, dtItem, dtSubItem };
enum TCustomDrawStage : unsigned char { cdPrePaint, cdPostPaint, cdPreErase, cdPostErase };
// Bit n is the item-state flag 2^n of the notification (CDIS_SELECTED 1 ... CDIS_INDETERMINATE
// 256), so the state converts by taking the low 16 bits of uItemState.
enum TCustomDrawStateFlag : unsigned char {
    cdsSelected, cdsGrayed, cdsDisabled, cdsChecked, cdsFocused, cdsDefault, cdsHot, cdsMarked,
    cdsIndeterminate
};
using TCustomDrawState = Set<TCustomDrawStateFlag, 16>;

using TTVCustomDrawEvent = std::function<void(TCustomTreeView* Sender, const TRect& ARect, bool& DefaultDraw)>;
using TTVCustomDrawItemEvent =
    std::function<void(TCustomTreeView* Sender, TTreeNode* Node, TCustomDrawState State, bool& DefaultDraw)>;
#endif

// The font HandBack put into a row's context and the context's font it replaced there,
// kept from the row's pre-paint stage to its post-paint stage.
struct THandedBackFont {
    HGDIOBJ Ours = nullptr;
    HGDIOBJ Previous = nullptr;
};

// One stage of the custom-draw protocol (NM_CUSTOMDRAW) on a control's canvas: the stage's
// device context sits in the canvas, with the control's font and brush, from the start of
// the stage to Release (at the latest its end, also when painting fails), so the canvas
// never keeps a context that the native control releases after the paint. For a row the
// native control draws itself, HandBack gives it what the application left on the canvas.
// Handlers raised during the stage may destroy the control, the canvas with it: Gone()
// tells, and the stage then touches neither. Callers keep their own policy: when changes
// count, and what the stage answers.
class HOST_API TCustomDrawContext {
public:
    TCustomDrawContext(TWinControl* Control, TCanvas* Canvas, HDC DC);
    TCustomDrawContext(const TCustomDrawContext&) = delete;
    TCustomDrawContext& operator=(const TCustomDrawContext&) = delete;
    ~TCustomDrawContext() { Release(); }

    bool Gone() const { return FWatch.Gone(); }
    // From here on the change notifications of the canvas font and brush go to Handler;
    // they stay routed after the stage unless UnrouteChanges takes them off.
    void RouteChanges(const TNotifyEvent& Handler);
    void UnrouteChanges() noexcept;
    // Lets go of the context, then hands the canvas over to the native drawing of the row:
    // its font and brush colours (as RGB values) into the record, its font selected into
    // the context. Returns CDRF_NEWFONT, the answer that makes the native control use them,
    // and CDRF_NOTIFYPOSTPAINT: at the row's post-paint stage the context's own font, kept
    // in Font, goes back in (RestoreFont), so the native control never lets go of its
    // context with our font in it.
    LRESULT HandBack(NMTVCUSTOMDRAW& Record, THandedBackFont& Font);
    // At a row's post-paint stage: while our font is still in the context, the font
    // HandBack kept goes back in. Wine's control selects its own font back before it
    // asks for the post-paint stage; putting the kept font in again then would leave
    // the row's font (the control's) in the context when the native control gives it back.
    static void RestoreFont(HDC DC, THandedBackFont& Font) noexcept;
    // Lets go of the context now: the canvas selects the context's own objects back.
    void Release() noexcept;

private:
    TCanvas* FCanvas;
    TComponentWatch FWatch;
    bool FHeld = true;
};

// ---- events -------------------------------------------------------------------------------

using TTVChangingEvent = std::function<void(TObject* Sender, TTreeNode* Node, bool& AllowChange)>;
using TTVChangedEvent = std::function<void(TObject* Sender, TTreeNode* Node)>;
using TTVExpandingEvent = std::function<void(TObject* Sender, TTreeNode* Node, bool& AllowExpansion)>;
using TTVCollapsingEvent = std::function<void(TObject* Sender, TTreeNode* Node, bool& AllowCollapse)>;
using TTVExpandedEvent = std::function<void(TObject* Sender, TTreeNode* Node)>;
using TTVEditingEvent = std::function<void(TObject* Sender, TTreeNode* Node, bool& AllowEdit)>;
using TTVEditedEvent = std::function<void(TObject* Sender, TTreeNode* Node, String& S)>;
// Compare: negative, 0 or positive as Node1 sorts before, with or after Node2.
using TTVCompareEvent =
    std::function<void(TObject* Sender, TTreeNode* Node1, TTreeNode* Node2, int Data, int& Compare)>;
// A sort function of CustomSort: the same answer as TTVCompareEvent's Compare.
using TTVCompare = std::function<int(TTreeNode* Node1, TTreeNode* Node2, int Data)>;

enum TSortType : unsigned char { stNone, stData, stText, stBoth };

// What NodeChanged reports: a node's text or its state index changed, the node was added,
// or its children changed order (the node nullptr for the top level).
enum TNodeChange : unsigned char { ncText, ncState, ncAdded, ncSorted };

// ---- TTreeNode --------------------------------------------------------------------------------

class HOST_API TTreeNode : public TPersistent, private TreeNodeCore {
public:
    String ClassName() const override;
    // Copies text, data, image, selected and state indexes and HasChildren of a node.
    void Assign(TPersistent* Source) override;

    TTreeNodes* Owner() const { return FOwner; }
    TCustomTreeView* TreeView() const;
    // The tree's window, or 0 while it has none.
    HWND Handle() const;
    // The native item, or 0 while the tree has no window. Inside an update bracket the
    // items of new nodes are made when first needed (this call makes them).
    HTREEITEM ItemId() const;

    // The caption is kept compact (see TreeCaption): Text makes a string of it, TextChars
    // lends it without one (for painting and comparing).
    String Text() const { return FText.Str(); }
    const Char* TextChars(TreeCaption::Scratch& scratch) const { return FText.Chars(scratch); }
    void SetText(const String& value);
    void* Data() const { return FData; }
    void SetData(void* value) { FData = value; }
    int ImageIndex() const { return FImageIndex; }
    void SetImageIndex(int value);
    int SelectedIndex() const { return FSelectedIndex; }
    void SetSelectedIndex(int value);
    // Any signed 32-bit value is kept as it is (a new node has -1); a change repaints the
    // control. Kept in the node only: the native state-image bits are not used.
    int StateIndex() const { return FStateIndex; }
    void SetStateIndex(int value);

    // 0 for a top-level node.
    int Level() const { return CoreLevel(); }
    // Whether the node shows an expand button: by default whether it has children.
    // SetHasChildren decides it (a button for children still to come, or none); adding a
    // child turns a decided button on again, deleting the last child turns it off.
    bool HasChildren() const;
    void SetHasChildren(bool value);
    bool Expanded() const;
    // The expansion as last set or reported by the window (TVN_ITEMEXPANDED), without a
    // message to it: for painting rows, where every item message would cost Wine's control
    // a search over all of its items.
    bool KnownExpanded() const { return FExpanded; }
    void SetExpanded(bool value);
    // Both raise the tree's events (OnExpanding and OnExpanded, or OnCollapsing and
    // OnCollapsed) each time they are called; a handler may refuse.
    void Expand(bool Recurse);
    void Collapse(bool Recurse);

    // The structure: O(1) (Index and the sibling steps amortised), no message to the
    // window. Parent is nullptr for a top-level node.
    TTreeNode* Parent() const;
    int Count() const { return CoreCount(); }
    // Child Index; raises EListError "List index out of bounds (%d)" outside 0..Count-1.
    TTreeNode* Item(int Index) const;
    int Index() const { return CoreIndex(); }
    int IndexOf(const TTreeNode* Child) const;
    bool HasAsParent(const TTreeNode* Value) const;
    TTreeNode* getFirstChild() const { return Node(CoreFirstChild()); }
    TTreeNode* GetLastChild() const { return Node(CoreLastChild()); }
    TTreeNode* getNextSibling() const { return Node(CoreNextSibling()); }
    TTreeNode* getPrevSibling() const { return Node(CorePrevSibling()); }
    TTreeNode* GetNextChild(const TTreeNode* Value) const;
    TTreeNode* GetPrevChild(const TTreeNode* Value) const;
    // Depth-first order over the whole tree.
    TTreeNode* GetNext() const { return Node(CoreNext()); }
    TTreeNode* GetPrev() const { return Node(CorePrev()); }
    // The next / previous node in the order the rows are shown (children of collapsed
    // nodes skipped); nullptr when this node is not visible itself.
    TTreeNode* GetNextVisible() const;
    TTreeNode* GetPrevVisible() const;
    // Whether every ancestor is expanded (the row may still be scrolled out of view).
    bool IsVisible() const;
    // The row's rectangle in client coordinates, the whole line or only the text; empty
    // when the node is not visible or the tree has no window.
    TRect DisplayRect(bool TextOnly) const;

    bool Selected() const;
    void SetSelected(bool value);
    bool Focused() const;
    void SetFocused(bool value);
    bool Deleting() const { return FDeleting; }

    void Delete();
    void DeleteChildren();
    void MakeVisible();
    // Sorts the children (and with Recurse their subtrees): by OnCompare when the tree
    // has it, else by text, ignoring case. Equal nodes keep their order.
    void AlphaSort(bool Recurse = false);
    void CustomSort(const TTVCompare& SortProc, int Data, bool Recurse = false);

protected:
    // Nodes are made and destroyed by their TTreeNodes only (Add..., Delete, Clear).
    explicit TTreeNode(TTreeNodes* AOwner);
    ~TTreeNode() override;

private:
    friend class TTreeNodes;
    friend class TCustomTreeView;
    void ExpandItem(bool expand, bool recurse);
    bool ExpandStep(bool expand, const TComponentWatch& tree, bool walk);
    static void ExpandWalk(TTreeNodes* nodes, std::vector<TTreeNode*> roots, bool expand);
    static TTreeNode* Node(TreeNodeCore* c) { return static_cast<TTreeNode*>(c); }
    static const TTreeNode* Node(const TreeNodeCore* c) { return static_cast<const TTreeNode*>(c); }
    TreeNodeCore* Core() { return this; }
    const TreeNodeCore* Core() const { return this; }
    // The native item, after the items waiting for the bracket's end were made.
    HTREEITEM NativeItem() const;
    // Has a native item, or gets one when it is needed (the tree has a window).
    bool HasOrAwaitsItem() const;

    // The small fields first: in the 64-bit build they fill what the structure's part
    // leaves free before the next pointer.
    int FImageIndex = 0;
    int FSelectedIndex = 0;
    int FStateIndex = -1;
    signed char FChildrenForced = -1;  // -1 follows the children, 0 no button, 1 button
    // Flags of a bit each: a node is one of many, so they share a word.
    mutable bool FExpanded : 1 = false;  // as last set or reported by the window
    bool FDeleting : 1 = false;          // its subtree's deletion has begun
    bool FTold : 1 = false;              // the control was told (Delete hook)
    bool FRegistered : 1 = true;         // counted, and its handle in the map
    bool FNativeGone : 1 = false;        // the native item went already (with its window or a parent)
    bool FSortWaiting : 1 = false;       // its children are sorted at the end of the update bracket
    bool FCollapseWaiting : 1 = false;   // collapsed by a walk; its native item follows at the walk's end
    bool FClosed : 1 = false;            // has its item, its children have none yet
    bool FButtonSet : 1 = false;         // the button of its item is set by the nodes (TVIF_CHILDREN)
    bool FWaiting : 1 = false;           // among the nodes waiting for the bracket's end for an item
    TTreeNodes* FOwner;
    TreeCaption FText;
    void* FData = nullptr;
    HTREEITEM FItemId = nullptr;
};

// ---- TTreeNodes ---------------------------------------------------------------------------------

class HOST_API TTreeNodes : public TPersistent {
public:
    explicit TTreeNodes(TCustomTreeView* AOwner);
    ~TTreeNodes() override;
    String ClassName() const override;
    // Copies the nodes (structure, texts, data, indexes, expansion) of another TTreeNodes.
    void Assign(TPersistent* Source) override;

    TCustomTreeView* Owner() const { return FOwner; }
    HWND Handle() const;

    // Sibling-based adding: the new node becomes the last (Add) or first (AddFirst)
    // sibling of Sibling; Sibling nullptr means the top level. Insert puts the node
    // right before Sibling (nullptr: last top-level node).
    TTreeNode* Add(TTreeNode* Sibling, const String& S) { return AddObject(Sibling, S, nullptr); }
    TTreeNode* AddObject(TTreeNode* Sibling, const String& S, void* Ptr);
    TTreeNode* AddFirst(TTreeNode* Sibling, const String& S) { return AddObjectFirst(Sibling, S, nullptr); }
    TTreeNode* AddObjectFirst(TTreeNode* Sibling, const String& S, void* Ptr);
    TTreeNode* Insert(TTreeNode* Sibling, const String& S) { return InsertObject(Sibling, S, nullptr); }
    TTreeNode* InsertObject(TTreeNode* Sibling, const String& S, void* Ptr);
    // Child-based adding: the new node becomes the last (AddChild) or first child of
    // Parent; Parent nullptr means the top level.
    TTreeNode* AddChild(TTreeNode* Parent, const String& S) { return AddChildObject(Parent, S, nullptr); }
    TTreeNode* AddChildObject(TTreeNode* Parent, const String& S, void* Ptr);
    TTreeNode* AddChildFirst(TTreeNode* Parent, const String& S) { return AddChildObjectFirst(Parent, S, nullptr); }
    TTreeNode* AddChildObjectFirst(TTreeNode* Parent, const String& S, void* Ptr);

    void Delete(TTreeNode* Node);
    void Clear();

    // All nodes of the tree.
    int Count() const { return FCount; }
    TTreeNode* GetFirstNode() const { return TTreeNode::Node(FRoot.CoreFirstChild()); }
    // Node Index in depth-first order; raises EListError "List index out of bounds (%d)"
    // outside 0..Count-1. Walking the indexes in order costs O(1) per step.
    TTreeNode* Item(int Index) const;
    // The node of a native item; nullptr for a handle that belongs to no node.
    TTreeNode* GetNode(HTREEITEM ItemId) const { return FHandles.Find(ItemId); }

    // The top-level nodes, as a node's children are reached.
    int TopCount() const { return FRoot.CoreCount(); }
    TTreeNode* TopItem(int Index) const;

    // Nested; the first BeginUpdate turns the window's redrawing off, the last EndUpdate
    // turns it on again and repaints.
    void BeginUpdate();
    void EndUpdate();
    int UpdateCount() const { return FUpdateCount; }

    // Moves on whenever a node's state index changes or nodes are added, deleted or
    // sorted: what is derived from the states stays valid while the stamp stands still.
    unsigned StateStamp() const { return FStateStamp; }
    // Moves on whenever nodes are added, deleted or sorted: the depth-first order of the
    // nodes stays as it was while the stamp stands still.
    unsigned StructureStamp() const { return FGeneration; }

    // Every message of the window and every native call of the nodes runs inside one of
    // these; when the outermost ends, the deletions waiting for it are carried out. It
    // watches the tree view: when a handler destroyed the control (and the nodes with it)
    // during the call, the guard ends without touching either. Code that raises events
    // while it walks the tree holds one too: a node that a handler deletes then stays
    // readable, with Deleting() true, until the walk is over.
    class Busy {
    public:
        explicit Busy(TTreeNodes* nodes);
        Busy(const Busy&) = delete;
        Busy& operator=(const Busy&) = delete;
        ~Busy() {
            if (FWatch.Gone()) return;
            if (--FNodes->FBusy == 0 && !FNodes->FPending.empty()) FNodes->FlushDeletes();
        }
        // The tree view was destroyed since the guard began.
        bool Gone() const { return FWatch.Gone(); }
        const TComponentWatch& Watch() const { return FWatch; }

    private:
        TTreeNodes* FNodes;
        TComponentWatch FWatch;
    };
    // BeginUpdate for a scope; the EndUpdate is left out when the tree view went meanwhile.
    class UpdateScope {
    public:
        explicit UpdateScope(TTreeNodes* nodes);
        UpdateScope(const UpdateScope&) = delete;
        UpdateScope& operator=(const UpdateScope&) = delete;
        ~UpdateScope() {
            if (!FWatch.Gone()) FNodes->EndUpdate();
        }

    private:
        TTreeNodes* FNodes;
        TComponentWatch FWatch;
    };

private:
    friend class TTreeNode;
    friend class TCustomTreeView;
    enum class TAddMode : unsigned char { Last, First, Before };

    TTreeNode* InternalAdd(TreeNodeCore* parent, TAddMode mode, TTreeNode* before, const String& S, void* Ptr);
    TTreeNode* NewNode();
    void FreeNode(TTreeNode* node) noexcept;
    void InsertItem(TTreeNode* node, HTREEITEM insertAfter, bool closed = false);
    // A collapsed parent's children get their native items only when it is first
    // expanded or one of them is asked for: the native control's cost of deleting (and of
    // the memory) grows with its items, and rows never shown need none.
    void MakeItems(std::vector<TTreeNode*> level);
    void MakeSiblingItems(TTreeNode* const* nodes, std::size_t count, std::vector<TTreeNode*>& next);
    void Open(TTreeNode* node);
    void OpenPath(const TTreeNode* node);
    void SetButton(TTreeNode* node, bool on);
    void InsertAllItems();
    void ForgetAllItems();
    // Nodes added inside an update bracket wait for their native items; these are made
    // all at once (MakeWaitingItems) when the bracket closes or a native answer is needed.
    void AwaitItem(TTreeNode* node);
    void Materialize() const {
        if (!FItemsWaiting.empty()) const_cast<TTreeNodes*>(this)->MakeWaitingItems();
        if (!FOpens.empty()) const_cast<TTreeNodes*>(this)->OpenWaiting();
        if (!FCollapses.empty()) const_cast<TTreeNodes*>(this)->CollapseWaiting();
    }
    // An expanding walk marks a parent whose children have no items yet expanded at once
    // and makes the children's items after it raised every node's events, all in one pass
    // level by level: the native control goes over all of its shown rows for every change
    // of a shown item's state, and those stay few while the children are not there.
    void OpenWaiting();
    // A collapse walk collapses the native items after it raised the events of every
    // node, the last first: each native collapse lays out the rows after its item, and
    // those are few then. Any native question on the way carries them out first.
    void CollapseWaiting() noexcept;
    void MakeWaitingItems();
    // Before a question about rows (rectangles, visibility, the visible order, hit tests):
    // the waiting items made and, inside the bracket, the native rows laid out again if
    // anything changed since they last were (the native control lays out nothing while
    // its redrawing is off).
    void Layout() const;
    void ForgetWaiting() noexcept;
    void ChildAdded(TTreeNode* parent);
    void ChildRemoved(TTreeNode* parent, bool tellWindow);
    void SortChildren(TreeNodeCore* parent, const std::function<int(TTreeNode*, TTreeNode*)>& compare,
                      bool recurse);
    void SortRenamed(TreeNodeCore* parent);
    void SortWaiting();
    std::function<int(TTreeNode*, TTreeNode*)> TreeOrder() const;
    void SyncNativeOrder(TreeNodeCore* parent);

    // Deleting: tells, detaches, and frees now or when the window's message is done.
    void LogicalDelete(TTreeNode* node, bool nativeGone);
    bool TellAll(const std::vector<TTreeNode*>& nodes, std::exception_ptr& failure);
    void Tell(TTreeNode* node);
    void Unregister(TTreeNode* node);
    // After a pass of Unregister, before the nodes can be freed.
    void DropGoneWaiting();
    void FlushDeletes() noexcept;
    // The native control deletes recursively, a level of its stack per level of the tree:
    // subtrees deeper than this go natively in parts.
    static constexpr int kNativeDepth = 1000;
    std::vector<TTreeNode*> DeepParts(TTreeNode* root);
    void DeleteDeepParts(TTreeNode* root);
    std::vector<HTREEITEM> AllDeepParts();
    void DeleteAllDeepParts();
    void FreeSubtree(TTreeNode* node) noexcept;
    // Tells the control of every node and frees them all (the tree is being destroyed).
    void DestroyAll();
    static void CollectSubtree(TTreeNode* node, std::vector<TTreeNode*>& out);
    void Changed() {
        ++FGeneration;
        ++FStateStamp;
    }

    // A message to the native window procedure, past the control's dispatch.
    LRESULT Native(UINT msg, WPARAM wParam, LPARAM lParam) const;
    int SortedPosition(TreeNodeCore* parent, const TTreeNode* node, const Busy& busy);

    TCustomTreeView* FOwner;
    TreeNodeCore FRoot;
    ItemHandleMap<TTreeNode> FHandles;
    int FCount = 0;
    int FUpdateCount = 0;
    bool FRedrawOff = false;  // the bracket switched the window's own redrawing off
    int FBusy = 0;
    bool FFlushing = false;
    std::vector<TTreeNode*> FItemsWaiting;  // nodes without their native item yet, all registered
    bool FWaitingGone = false;              // a waiting node was unregistered: drop it from the list
    bool FMakingItems = false;
    std::vector<TTreeNode*> FCollapses;  // collapsed by a walk, the native item not yet
    std::vector<TTreeNode*> FOpens;  // expanded by a walk, the children's native items not yet
    mutable bool FLayoutStale = false;  // a native change since the rows were laid out
    std::vector<TTreeNode*> FPending;  // detached subtrees to free (and delete natively)
    std::vector<TTreeNode*> FSortWaiting;  // parents whose renamed children wait for the bracket's end
    bool FRootSortWaiting = false;
    FixedPool<sizeof(TTreeNode), alignof(TTreeNode)> FPool;
    mutable WNDPROC FProcChecked = nullptr;
    mutable bool FProcDirect = false;
    // Item(Index) walks from the last node it returned.
    int FDeepestLevel = 0;  // the deepest level a node was added at since the tree was last empty
    unsigned FGeneration = 0;
    unsigned FStateStamp = 0;
    mutable unsigned FCacheGeneration = ~0u;
    mutable int FCacheIndex = -1;
    mutable TTreeNode* FCacheNode = nullptr;
};

// ---- TCustomTreeView --------------------------------------------------------------------------------

class HOST_API TCustomTreeView : public TWinControl {
public:
    explicit TCustomTreeView(TComponent* AOwner);
    ~TCustomTreeView() override;
    String ClassName() const override;
    // Declares (without publishing) the tree view's properties and events, so that a
    // subclass can publish them again: AutoExpand, BorderStyle, ChangeDelay, HideSelection,
    // Images, Indent, Items, ReadOnly, RowSelect, ShowButtons, ShowLines, ShowRoot, SortType,
    // ToolTips and the On... events.
    static const TClassInfo& StaticClassInfo();
    const TClassInfo* ClassInfo() const override;

    TTreeNodes* Items() const { return FTreeNodes.get(); }
    // Copies the nodes of another TTreeNodes.
    void SetItems(TTreeNodes* value) { FTreeNodes->Assign(value); }

    // The selected node (nullptr: none). Setting nullptr removes the selection.
    TTreeNode* Selected() const;
    void SetSelected(TTreeNode* value);
    // The first row in view.
    TTreeNode* TopItem() const;
    void SetTopItem(TTreeNode* value);

    // Pixels per level (default 19; the native control may enforce a minimum, and the
    // getter reports what it uses).
    int Indent() const;
    void SetIndent(int value);
    TCustomImageList* Images() const { return FImages; }
    void SetImages(TCustomImageList* value);

    bool HideSelection() const { return FHideSelection; }
    void SetHideSelection(bool value);
    // Without ReadOnly the user may edit the node texts in place (TVS_EDITLABELS).
    bool ReadOnly() const { return FReadOnly; }
    void SetReadOnly(bool value);
    // Selecting a node expands it and collapses the one left (TVS_SINGLEEXPAND).
    bool AutoExpand() const { return FAutoExpand; }
    void SetAutoExpand(bool value);
    bool ShowLines() const { return FShowLines; }
    void SetShowLines(bool value);
    bool ShowButtons() const { return FShowButtons; }
    void SetShowButtons(bool value);
    bool ShowRoot() const { return FShowRoot; }
    void SetShowRoot(bool value);
    bool RowSelect() const { return FRowSelect; }
    void SetRowSelect(bool value);
    bool ToolTips() const { return FToolTips; }
    void SetToolTips(bool value);
    TBorderStyle BorderStyle() const { return FBorderStyle; }
    void SetBorderStyle(TBorderStyle value);
    // Milliseconds between a selection change and OnChange (0: at once).
    int ChangeDelay() const { return FChangeDelay; }
    void SetChangeDelay(int value) { FChangeDelay = value < 0 ? 0 : value; }
    // stText and stBoth keep siblings sorted by text as nodes are added and renamed;
    // setting any value but stNone sorts the whole tree (AlphaSort).
    TSortType SortType() const { return FSortType; }
    void SetSortType(TSortType value);

    // The node whose row holds the client point (x, y), including its indent and the
    // space right of its text; nullptr below the last row or without a window.
    TTreeNode* GetNodeAt(int X, int Y);

    // Sorts the top-level nodes (Recurse: every level) by OnCompare, else by text.
    void AlphaSort(bool Recurse = true);
    void CustomSort(const TTVCompare& SortProc, int Data, bool Recurse = true);
    void FullExpand();
    void FullCollapse();

#if HOST_FLAVOUR >= 40
    // The canvas of the control: during a custom-draw stage it holds the stage's device
    // context; otherwise it takes one of the window on demand.
    TCanvas* Canvas() const { return FCanvas.get(); }
#endif

    TTVChangedEvent OnChange;
    TTVChangingEvent OnChanging;
    TTVExpandingEvent OnExpanding;
    TTVExpandedEvent OnExpanded;
    TTVCollapsingEvent OnCollapsing;
    TTVExpandedEvent OnCollapsed;
    TTVExpandedEvent OnDeletion;
    TTVCompareEvent OnCompare;
    TTVEditingEvent OnEditing;
    TTVEditedEvent OnEdited;
    TTVExpandedEvent OnGetImageIndex;
    TTVExpandedEvent OnGetSelectedIndex;
#if HOST_FLAVOUR >= 40
    TTVCustomDrawEvent OnCustomDraw;
    TTVCustomDrawItemEvent OnCustomDrawItem;
#endif

    void WndProc(TMessage& Message) override;
    void Dispatch(TMessage& Message) override;

protected:
    friend class TTreeNodes;
    friend class TTreeNode;

    void CreateParams(TCreateParams& Params) override;
    void CreateWnd() override;
    void DestroyWnd() override;
    void Notification(TComponent* AComponent, TOperation Operation) override;

    // The tree's own notifications (CN_NOTIFY); NM_CUSTOMDRAW included.
    void CNNotify(TMessage& Message);
#if HOST_FLAVOUR >= 40
    void CNCustomDraw(TMessage& Message);
#endif
    void WMTimer(TMessage& Message);

    // Dynamic methods; the base versions raise the events.
    virtual bool CanChange(TTreeNode* Node);
    virtual void Change(TTreeNode* Node);
    virtual bool CanExpand(TTreeNode* Node);
    virtual void Expand(TTreeNode* Node);
    virtual bool CanCollapse(TTreeNode* Node);
    virtual void Collapse(TTreeNode* Node);
    virtual bool CanEdit(TTreeNode* Node);
    virtual void Edit(const TVITEMW& Item);
    // Runs for every node that is deleted (Delete, Clear, the tree's destruction), parent
    // before children, while the node is still whole: raises OnDeletion.
    virtual void Delete(TTreeNode* Node);
    virtual void GetImageIndex(TTreeNode* Node);
    virtual void GetSelectedIndex(TTreeNode* Node);
    // The order of two nodes for AlphaSort and stText / stBoth: OnCompare when
    // assigned, else the texts, ignoring case.
    virtual int CompareNodes(TTreeNode* Node1, TTreeNode* Node2, int Data);
    // For a subclass that tells others about changes (accessibility clients): runs after
    // a node's text or state index changed while the node has a native item, after a node
    // was added while the tree has a window, after a sort moved a parent's children, and
    // when the last EndUpdate of the nodes turned redrawing on again. The base versions do
    // nothing.
    virtual void NodeChanged(TTreeNode* Node, TNodeChange Change);
    virtual void UpdateEnded();

#if HOST_FLAVOUR >= 40
    // Custom drawing through OnCustomDraw / OnCustomDrawItem.
    virtual bool IsCustomDrawn(TCustomDrawTarget Target, TCustomDrawStage Stage);
    virtual bool CustomDraw(const TRect& ARect, TCustomDrawStage Stage);
    virtual bool CustomDrawItem(TTreeNode* Node, TCustomDrawState State, TCustomDrawStage Stage);
#endif

    // The node of a notification's item record: its lParam when the record carries
    // TVIF_PARAM and the handle still belongs to that node, else the node of its hItem.
    TTreeNode* GetNodeFromItem(const TVITEMW& Item) const;

private:
    void WMDestroy(TMessage& Message);
    // Invalidates the control for a change that only our nodes hold (a state index, an
    // image index). One invalidation serves every change until the next paint, so a walk
    // over many nodes costs one call of the platform, not one per node.
    void InvalidateForNodes();
    // Moves the selection to Node when it lies in Node's subtree, which is being hidden;
    // Quiet: without selection events.
    void SelectionOutOf(TTreeNode* Node, bool Quiet);
    // Moves a native selection below Node to Node, with the selection events; true when no
    // selection is left below it.
    bool CaretOutOf(TTreeNode* Node);
    void SaveWindowState();
    std::vector<TTreeNode*> TopLevelNodes() const;
    void SetStyleBit(DWORD bit, bool on);
    void ImageListChange(TObject* Sender);
#if HOST_FLAVOUR >= 40
    void CanvasChanged(TObject* Sender);
#endif
    void ApplyImages();
    void ApplyIndent();

    std::unique_ptr<TTreeNodes> FTreeNodes;
#if HOST_FLAVOUR >= 40
    std::unique_ptr<TControlCanvas> FCanvas;
#endif
    std::unique_ptr<TChangeLink> FImageChangeLink;
    TCustomImageList* FImages = nullptr;
    bool FNodesInvalidated = false;  // an invalidation for node changes awaits its paint
    int FIndent = 19;
    int FChangeDelay = 0;
    TSortType FSortType = stNone;
    TBorderStyle FBorderStyle = bsSingle;
    bool FHideSelection = true;
    bool FReadOnly = false;
    bool FAutoExpand = false;
    bool FShowLines = true;
    bool FShowButtons = true;
    bool FShowRoot = true;
    bool FRowSelect = false;
    bool FToolTips = true;
#if HOST_FLAVOUR >= 40
    bool FCanvasChanged = false;
    THandedBackFont FHandedBackFont;  // from a row's pre-paint stage to its post-paint stage
#endif
    bool FRestoring = false;         // the library fills or empties the window itself: no events
    bool FManualNotify = false;      // Expand / Collapse raise the events themselves
    bool FQuietSelect = false;       // a selection the library moves without events
    bool FChangeTimerOn = false;
    // Window state kept while there is no window (before the first one, across RecreateWnd).
    TTreeNode* FSavedSelected = nullptr;
    TTreeNode* FSavedTop = nullptr;
};

// A published tree view.
class HOST_API TTreeView : public TCustomTreeView {
public:
    using TCustomTreeView::TCustomTreeView;
    String ClassName() const override;
    static const TClassInfo& StaticClassInfo();
    const TClassInfo* ClassInfo() const override;
};

inline TTreeNodes::Busy::Busy(TTreeNodes* nodes) : FNodes(nodes), FWatch(nodes->FOwner) { ++nodes->FBusy; }
inline TTreeNodes::UpdateScope::UpdateScope(TTreeNodes* nodes) : FNodes(nodes), FWatch(nodes->FOwner) {
    nodes->BeginUpdate();
}

}  // namespace host
