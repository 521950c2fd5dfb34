// Painting of one row in two columns.
#include "treeview/VarnelView.h"

namespace varnel {

void TVarnelView::DrawItem(host::TCustomTreeView*, TTreeNode*, host::TCustomDrawState, bool& DefaultDraw) {
    DefaultDraw = false;
}
void TVarnelView::DrawSplit(host::TCustomTreeView*, const host::TRect&) {}

}  // namespace varnel
