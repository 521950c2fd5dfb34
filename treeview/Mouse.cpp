// A left press on a row: on the state glyph it toggles the node's state, elsewhere it
// selects the node; then the editor is opened, kept or closed. (The column split's drag
// in the header band is in SplitSizing.cpp.)

#include "treeview/VarnelView.h"

#include "inplace/VarnelEdit.h"

namespace varnel {

void TVarnelView::MouseDown(host::TMouseButton Button, TShiftState Shift, int X, int Y) {
    // No label editing can start from this press.
    const bool readOnly = ReadOnly();
    if (!readOnly) SetReadOnly(true);
    // The handlers may destroy the control; then nothing is restored.
    TTreeNodes::Busy busy(Items());
    struct Restore {
        TVarnelView* View;
        bool ReadOnly;
        const TTreeNodes::Busy& Busy;
        ~Restore() {
            if (!ReadOnly && !Busy.Gone()) View->SetReadOnly(false);
        }
    } restore{this, readOnly, busy};
    host::TCustomTreeView::MouseDown(Button, Shift, X, Y);  // OnMouseDown
    if (busy.Gone() || Button != host::mbLeft) return;
    TTreeNode* node = GetNodeAt(X, Y);
    if (!node) return;
    const int indent = IndentAtDpi();
    const int lo = FTreeOptions.Contains(totShowButtons) ? (node->Level() + 1) * indent : 0;
    // Selecting another row lets go of the editor (and commits what it holds) on the way;
    // whether the user was editing is what this press was made in.
    const bool editing = FEditorMode;
    if (FTreeOptions.Contains(totShowLogic) && X >= lo && X <= lo + indent) Toggle(node);
    else SetSelected(node);
    if (busy.Gone() || node->Deleting() || FLineVisible) return;
    if ((!editing && X > WidthOutlineAtDpi()) || FTreeOptions.Contains(totAlwaysShowEditor)) {
        ShowEditor();
    } else if (!FEditNode) {
        HideEdit();
    } else if (FEditNode != Selected()) {
        // Another row was chosen: what was typed is committed to the row it was typed on.
        aHideEditor();
    }
}

}  // namespace varnel
