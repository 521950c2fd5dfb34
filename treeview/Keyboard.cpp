// The keys of the control: Up, Down, Home and End move the selection (among siblings with
// Ctrl), Insert toggles the selected node's state, the click key, Enter and typed
// characters open the editor, Enter and Esc commit or cancel it, and Tab leaves it for the
// next control. The same KeyDown and KeyPress serve the keys the open editor forwards.
// Keys the control does not take go on to the platform tree view.

#include "treeview/VarnelView.h"

#include "inplace/VarnelEdit.h"

#include "host/Forms.h"

namespace varnel {

namespace {

// The last row shown: the last top-level node, then the last child of every expanded
// node down from it. Walking the rows one by one would ask the native control per row.
TTreeNode* LastVisible(host::TTreeNodes* items) {
    TTreeNode* node = items->TopCount() > 0 ? items->TopItem(items->TopCount() - 1) : nullptr;
    while (node && node->Expanded() && node->Count() > 0) node = node->GetLastChild();
    return node;
}

}  // namespace

void TVarnelView::KeyDown(Word& Key, TShiftState Shift) {
    if (SizingKey(Key)) return;
    // Nodes a handler deletes while the selection moves stay readable until the key is
    // done; the guard also tells whether a handler destroyed the control.
    TTreeNodes::Busy busy(Items());
    host::TCustomTreeView::KeyDown(Key, Shift);  // OnKeyDown, which may clear the key
    if (busy.Gone() || Key == 0) return;
    // A shortcut with modifier bits never equals a bare key code.
    if (Key == FClickKey && Shift.Empty()) {
        ShowEditor();
        return;
    }
    TTreeNode* selected = Selected();
    if (!selected) return;
    if (Shift.Contains(host::ssCtrl)) {
        switch (Key) {
        case VK_END: MoveSelection(LastVisible(Items()), Key); break;
        case VK_HOME: MoveSelection(Items()->GetFirstNode(), Key); break;
        case VK_UP:
            if (TTreeNode* to = selected->getPrevSibling()) MoveSelection(to, Key);
            break;
        case VK_DOWN:
            if (TTreeNode* to = selected->getNextSibling()) MoveSelection(to, Key);
            break;
        default: break;
        }
        return;
    }
    switch (Key) {
    case VK_ESCAPE:
        // Nothing typed since the last commit is kept: the editor shows the stored value.
        if (FEditorMode && FInplaceEdit && FEditNode) RevertEditor();
        break;
    case VK_END: MoveSelection(LastVisible(Items()), Key); break;
    case VK_HOME: MoveSelection(Items()->GetFirstNode(), Key); break;
    case VK_UP:
        if (TTreeNode* to = selected->GetPrevVisible()) MoveSelection(to, Key);
        break;
    case VK_DOWN:
        if (TTreeNode* to = selected->GetNextVisible()) MoveSelection(to, Key);
        break;
    case VK_INSERT:
        if (!FEditorMode) Toggle(selected);
        break;
    case VK_TAB:
        // Forwarded by the open editor: commit, close and go on to the next control, as
        // in a dialog.
        if (FEditorMode && FInplaceEdit && FInplaceEdit->Visible()) {
            aHideEditor();
            if (busy.Gone()) return;
            if (host::TCustomForm* form = host::GetParentForm(this))
                form->SelectNext(this, !Shift.Contains(host::ssShift), true);
            Key = 0;
        }
        break;
    default: break;
    }
}

// Commits and closes the editor, selects To and, when the editor follows the selection,
// opens it there; the platform does not see the key.
void TVarnelView::MoveSelection(TTreeNode* To, Word& Key) {
    if (!To) return;
    Key = 0;
    host::TComponentWatch watch(this);
    aHideEditor();
    if (watch.Gone() || To->Deleting()) return;  // a commit handler destroyed the control or the row
    SetSelected(To);
    if (watch.Gone() || To->Deleting()) return;
    if (FTreeOptions.Contains(totAlwaysShowEditor)) ShowEditor();
}

void TVarnelView::KeyPress(host::Char& Key) {
    host::TComponentWatch watch(this);
    host::TCustomTreeView::KeyPress(Key);  // OnKeyPress
    if (watch.Gone()) return;
    if (!FTreeOptions.Contains(totAlwaysShowEditor)) {
        if (Key == 13) {
            if (FEditorMode) aHideEditor();
            else ShowEditor();
            Key = 0;
        } else if (Key == 27) {
            if (FEditorMode) aHideEditor();  // the Esc's key press put the stored value back
            Key = 0;
        }
    } else if (Key == 13) {
        UpdateText();
        Key = 0;
    }
}

void TVarnelView::WMChar(host::TMessage& Message) {
    // The whole UTF-16 unit: every unit from 32 up is a character to type.
    const auto ch = static_cast<host::Char>(Message.WParam);
    if (FTreeOptions.Contains(totEditing) && (ch == 8 || ch >= 32)) {
        ShowEditorChar(ch);
        return;
    }
    host::TCustomTreeView::Dispatch(Message);
}

void TVarnelView::WMGetDlgCode(host::TMessage& Message) {
    Message.Result = DLGC_WANTARROWS | (FTreeOptions.Contains(totEditing) ? DLGC_WANTCHARS : 0);
}

void TVarnelView::CMWantSpecialKey(host::TMessage& Message) {
    host::TCustomTreeView::Dispatch(Message);
    if (FTreeOptions.Contains(totEditing) && Message.WParam == VK_RETURN) Message.Result = 1;
}

}  // namespace varnel
