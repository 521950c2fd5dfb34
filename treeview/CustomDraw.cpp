// The answer to the tree view's custom-draw notification: the control paints the
// background and every row itself and tells the native control to skip its own drawing.
// The application takes part through OnOutCustomDraw and OnOutCustomDrawItem; colours and
// a font it sets on the canvas for a row it leaves to the native drawing are handed back
// to the native control (clrText, clrTextBk, the font selected into the context).
#include "treeview/VarnelView.h"

#include <commctrl.h>

namespace varnel {

using host::TCanvas;
using host::TRect;

namespace {

// Windows gives a row's bottom as the top of the next row, Wine's control the row's last
// pixel row (one less); both come out as Windows has it, as TTreeNode::DisplayRect does.
RECT RowRectangle(TVarnelView* view, const RECT& rc) {
    RECT r = rc;
    const auto itemHeight = static_cast<int>(view->Perform(TVM_GETITEMHEIGHT, 0, 0));
    if (itemHeight > 1 && (r.bottom - r.top + 1) % itemHeight == 0) ++r.bottom;
    return r;
}

}  // namespace

void TVarnelView::CNNotify(host::TMessage& Message) {
    const UINT code = Message.NMHdr()->code;
    if (code != static_cast<UINT>(NM_CUSTOMDRAW)) {
        // Selection, expansion, deletion and the rest, with their events.
        // The two forms of the record agree in the item handle.
        const bool selChanged = code == TVN_SELCHANGEDW || code == TVN_SELCHANGEDA;
        const HTREEITEM newItem =
            selChanged ? reinterpret_cast<const NMTREEVIEWW*>(Message.NMHdr())->itemNew.hItem : nullptr;
        host::TComponentWatch watch(this);
        if (selChanged) {
            // What the editor holds goes to its own row before the application hears of the
            // new selection (an OnChange that rebuilds the tree would otherwise take it along).
            SelectionLeftEditNode(Items()->GetNode(newItem));
            if (watch.Gone()) return;
        }
        // The events (OnChange, OnExpanded ...) may destroy the control, or make its
        // window again, whose own selection then was reported already.
        const HWND window = WindowHandle();
        host::TCustomTreeView::Dispatch(Message);
        if (selChanged && !watch.Gone() && WindowHandle() == window) SelectionChanged(newItem);
        return;
    }
    // NM_CUSTOMDRAW is answered here completely; it never reaches the base class, which
    // would run its own OnCustomDraw protocol.
    auto* cd = reinterpret_cast<NMTVCUSTOMDRAW*>(Message.LParam);
    Message.Result = CDRF_DODEFAULT;
    TCanvas* canvas = Canvas();
    const HDC dc = cd->nmcd.hdc;

    // Handlers (OnGetNodeData, OnOutCustomDraw, OnOutCustomDrawItem) may destroy the
    // control: after each, a stage whose control went ends without touching it.
    switch (cd->nmcd.dwDrawStage) {
    case CDDS_PREPAINT: {
        KeepEditorOverItsRow();
        host::TCustomDrawContext context(this, canvas, dc);
        canvas->Brush()->SetColor(FBackgroundColor);
        // The whole client area, not only the part the notification names.
        const TRect R = ClientRect();
        bool DefaultDraw = true;
        Draw(this, R, DefaultDraw);
        RedrawBorder(nullptr);
        // With the focus and no selected row, the first row in view shows the focus.
        FFocusCue = FHasFocus && !FSelectedNode ? TopItem() : nullptr;
        if (IsCustomDrawn(dtControl, cdPrePaint)) {
            DefaultDraw = CustomOutDraw(R, cdPrePaint);
            if (context.Gone()) return;
        }
        context.Release();
        Message.Result = DefaultDraw ? CDRF_NOTIFYITEMDRAW : CDRF_SKIPDEFAULT;
        break;
    }
    case CDDS_ITEMPREPAINT: {
        TVITEMW item{};
        item.hItem = reinterpret_cast<HTREEITEM>(cd->nmcd.dwItemSpec);
        TTreeNode* Node = GetNodeFromItem(item);
        if (!Node) break;  // left to the native drawing

        host::TCustomDrawContext context(this, canvas, dc);
        // From here on every change of the canvas font or brush counts, DrawItem's own
        // colours included; the flag and the routing outlive a row that declines, so the
        // next row hands back what this one changed.
        context.RouteChanges([this](host::TObject* Sender) { CanvasChanged(Sender); });

        const auto State = TCustomDrawState::FromBits(static_cast<host::Word>(cd->nmcd.uItemState & 0xFFFF));
        bool DefaultDraw = true;
        {
            // The row as the notification gives it: the item's whole line. Asking the
            // native control for it would cost Wine's control a search over all of its
            // items for every row.
            FPaintNode = Node;
            FPaintRect = RowRectangle(this, cd->nmcd.rc);
            struct Forget {
                TTreeNode*& Node;
                const host::TCustomDrawContext& Context;
                ~Forget() {
                    if (!Context.Gone()) Node = nullptr;
                }
            } forget{FPaintNode, context};
            DrawItem(this, Node, State, DefaultDraw);
        }
        if (context.Gone()) return;
        // A handler (OnGetNodeData) deleted the row's node. It stays readable until this
        // message is over, but no later event of the paint may be handed it, and the
        // native control has nothing left to draw for it.
        if (Node->Deleting()) {
            FCanvasChanged = false;
            context.UnrouteChanges();
            Message.Result = CDRF_SKIPDEFAULT;
            break;
        }
        if (IsCustomDrawn(dtItem, cdPrePaint)) {
            DefaultDraw = CustomOutDrawItem(Node, State, cdPrePaint);
            if (context.Gone()) return;
        }

        if (!DefaultDraw) {
            Message.Result |= CDRF_SKIPDEFAULT;
        } else if (FCanvasChanged) {
            // The native control draws the row with what the application left on the
            // canvas: its colours, and its font selected into the context.
            FCanvasChanged = false;
            context.UnrouteChanges();
            Message.Result |= context.HandBack(*cd, FHandedBackFont);
        }
        context.Release();
        Message.Result |= CDRF_NOTIFYPOSTPAINT;
        break;
    }
    case CDDS_ITEMPOSTPAINT:
        host::TCustomDrawContext::RestoreFont(cd->nmcd.hdc, FHandedBackFont);
        break;  // answered 0 as every other stage
    default:
        break;  // every other stage: 0
    }
}

bool TVarnelView::IsCustomDrawn(TCustomDrawTarget Target, TCustomDrawStage Stage) {
    if (Stage != cdPrePaint) return false;
    if (Target == dtItem) return static_cast<bool>(OnOutCustomDrawItem);
    if (Target == dtControl) return static_cast<bool>(OnOutCustomDraw);
    return false;
}

// The stage is not passed on: both events are raised for the pre-paint stage only.
bool TVarnelView::CustomOutDraw(const TRect& ARect, TCustomDrawStage) {
    bool DefaultDraw = true;
    if (OnOutCustomDraw) OnOutCustomDraw(this, ARect, DefaultDraw);
    return DefaultDraw;
}

bool TVarnelView::CustomOutDrawItem(TTreeNode* Node, TCustomDrawState State, TCustomDrawStage) {
    bool DefaultDraw = true;
    if (Node && OnOutCustomDrawItem) OnOutCustomDrawItem(this, Node, State, DefaultDraw);
    return DefaultDraw;
}

void TVarnelView::Draw(host::TCustomTreeView*, const TRect& ARect, bool& DefaultDraw) {
    DefaultDraw = true;
    try {
        TCanvas* canvas = Canvas();
        canvas->Brush()->SetColor(FBackgroundColor);
        canvas->Brush()->SetStyle(host::bsSolid);
        canvas->FillRect(ARect);
    } catch (...) {
        throw EVarnelError(L"Error Draw");
    }
}

void TVarnelView::CanvasChanged(host::TObject*) { FCanvasChanged = true; }

TTreeNode* TVarnelView::GetNodeFromItem(const TVITEMW& Item) {
    if (Item.mask & TVIF_PARAM) return reinterpret_cast<TTreeNode*>(Item.lParam);
    return Items()->GetNode(Item.hItem);
}

void TVarnelView::DrawImagelistPic(int Index, const host::TPoint& Pt) {
    host::TCustomImageList* images = Images();
    if (images && Index < images->Count()) images->Draw(Canvas(), Pt.X, Pt.Y, Index, true);
}

}  // namespace varnel
