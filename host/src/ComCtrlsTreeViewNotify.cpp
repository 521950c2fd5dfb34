// The tree view's notifications (CN_NOTIFY): selection, expansion, deletion past the
// nodes, the item data the native control asks for and label editing; and the dynamic
// methods that raise their events. Custom drawing lives in ComCtrlsCustomDraw.cpp.
#include "ComCtrlsInternal.h"

namespace host {

using namespace treeview_detail;

// The handle map decides. The node in lParam is only compared with the map's answer and not
// dereferenced, so a stale or foreign lParam cannot get through.
TTreeNode* TCustomTreeView::GetNodeFromItem(const TVITEMW& Item) const {
    if (Item.mask & TVIF_PARAM) {
        auto* node = reinterpret_cast<TTreeNode*>(Item.lParam);
        if (node && FTreeNodes->GetNode(Item.hItem) == node) return node;
    }
    return FTreeNodes->GetNode(Item.hItem);
}

void TCustomTreeView::CNNotify(TMessage& Message) {
    const NMHDR* hdr = Message.NMHdr();
    switch (hdr->code) {
#if HOST_FLAVOUR >= 40
    case NM_CUSTOMDRAW:
        CNCustomDraw(Message);
        break;
#endif
    case TVN_SELCHANGINGW:
    case TVN_SELCHANGINGA: {
        if (FRestoring || FQuietSelect) break;
        TTreeNode* node = FTreeNodes->GetNode(TreeNotify(hdr)->itemNew.hItem);
        Message.Result = CanChange(node) ? 0 : 1;
        break;
    }
    case TVN_SELCHANGEDW:
    case TVN_SELCHANGEDA: {
        if (FRestoring || FQuietSelect) break;
        if (FChangeDelay > 0) {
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
        if (!node) break;
        const UINT action = nm->action & kTveActionMask;
        if (!FRestoring && !FManualNotify) {
            // The handler may delete the node (it stays in memory until the message
            // ends) or the control.
            TComponentWatch watch(this);
            bool allow = true;
            if (action == TVE_EXPAND)
                allow = CanExpand(node);
            else if (action == TVE_COLLAPSE)
                allow = CanCollapse(node);
            Message.Result = allow ? 0 : 1;
            if (watch.Gone()) {
                Message.Result = 1;  // nothing to expand into any more
                return;
            }
            if (!allow) break;
        }
        // Children still without their items get them now, for the native control to
        // show; a refused expansion leaves them without.
        if (node->FClosed && !node->FDeleting && action != TVE_COLLAPSE) FTreeNodes->Open(node);
        break;
    }
    case TVN_ITEMEXPANDEDW:
    case TVN_ITEMEXPANDEDA: {
        const NMTREEVIEWW* nm = TreeNotify(hdr);
        TTreeNode* node = FTreeNodes->GetNode(nm->itemNew.hItem);
        if (!node) break;
        const UINT action = nm->action & kTveActionMask;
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
        if (FRestoring) break;
        TTreeNode* node = FTreeNodes->GetNode(TreeNotify(hdr)->itemOld.hItem);
        if (node && !node->FDeleting) {
            TTreeNodes::Busy busy(FTreeNodes.get());
            FTreeNodes->LogicalDelete(node, true);
        }
        break;
    }
    case TVN_GETDISPINFOW:
    case TVN_GETDISPINFOA: {
        auto* di = reinterpret_cast<NMTVDISPINFOW*>(Message.LParam);
        TTreeNode* node = FTreeNodes->GetNode(di->item.hItem);
        if (!node) break;
        // The handlers may delete the node (it stays in memory until the message ends)
        // or the control.
        TComponentWatch watch(this);
        if (di->item.mask & TVIF_IMAGE) {
            GetImageIndex(node);
            if (watch.Gone()) return;
            di->item.iImage = node->FImageIndex;
        }
        if (di->item.mask & TVIF_SELECTEDIMAGE) {
            GetSelectedIndex(node);
            if (watch.Gone()) return;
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

// The handler receives the answer FReadOnly gives and has the last word on it.
bool TCustomTreeView::CanEdit(TTreeNode* Node) {
    bool allow = !FReadOnly;
    if (OnEditing) OnEditing(this, Node, allow);
    return allow;
}

void TCustomTreeView::Edit(const TVITEMW& Item) {
    TTreeNode* node = GetNodeFromItem(Item);
    // The native control passes a null text when the user cancels the edit, so OnEdited is not
    // raised then.
    if (!node || !Item.pszText) return;
    String s = Item.pszText;
    TComponentWatch watch(this);
    if (OnEdited) OnEdited(this, node, s);
    // The watch is tested first, since the node may not be read once the control is gone. A
    // handler that deletes only the node is caught by FDeleting.
    if (!watch.Gone() && !node->FDeleting) node->SetText(s);
}

void TCustomTreeView::NodeChanged(TTreeNode*, TNodeChange) {}

void TCustomTreeView::UpdateEnded() {}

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
    if (OnCompare) {
        int compare = 0;
        OnCompare(this, Node1, Node2, Data, compare);
        return compare;
    }
    TreeCaption::Scratch a, b;
    return lstrcmpiW(Node1->TextChars(a), Node2->TextChars(b));
}

}  // namespace host
