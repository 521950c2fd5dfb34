// The answer to the tree view's custom-draw notification: the control paints every row.
#include "treeview/VarnelView.h"

namespace varnel {

void TVarnelView::CNNotify(host::TMessage& Message) { host::TCustomTreeView::Dispatch(Message); }
bool TVarnelView::IsCustomDrawn(host::TCustomDrawTarget, host::TCustomDrawStage) { return false; }
bool TVarnelView::CustomOutDraw(const host::TRect&, host::TCustomDrawStage) { return true; }
bool TVarnelView::CustomOutDrawItem(TTreeNode*, host::TCustomDrawState, host::TCustomDrawStage) { return true; }
void TVarnelView::Draw(host::TCustomTreeView*, const host::TRect&, bool& DefaultDraw) { DefaultDraw = true; }
TTreeNode* TVarnelView::GetNodeFromItem(const TVITEMW&) { return nullptr; }
void TVarnelView::DrawImagelistPic(int, const host::TPoint&) {}
void TVarnelView::CanvasChanged(host::TObject*) { FCanvasChanged = true; }

}  // namespace varnel
