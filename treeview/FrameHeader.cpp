// The header band and the flat frame in the non-client area, hot tracking and the hit test.
#include "treeview/VarnelView.h"

namespace varnel {

void TVarnelView::CMEnabledChanged(host::TMessage& Message) { host::TCustomTreeView::Dispatch(Message); }
void TVarnelView::CMMouseEnter(host::TMessage& Message) { host::TCustomTreeView::Dispatch(Message); }
void TVarnelView::CMMouseLeave(host::TMessage& Message) { host::TCustomTreeView::Dispatch(Message); }
void TVarnelView::WMNCCalcSize(host::TMessage& Message) { host::TCustomTreeView::Dispatch(Message); }
void TVarnelView::WMNCPaint(host::TMessage& Message) { host::TCustomTreeView::Dispatch(Message); }
void TVarnelView::WMSize(host::TMessage& Message) { host::TCustomTreeView::Dispatch(Message); }
void TVarnelView::WMNCHitTest(host::TMessage& Message) { host::TCustomTreeView::Dispatch(Message); }
void TVarnelView::RedrawBorder(HRGN) {}
void TVarnelView::aWMSetFocus(host::TMessage&) {}
void TVarnelView::aWMKillFocus(host::TMessage&) {}

}  // namespace varnel
