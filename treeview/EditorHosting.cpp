// The control's side of in-place editing: the one editor it creates on first use, the
// callbacks it answers for the editor by raising its own per-node events, binding the
// editor to the selected node and placing it over the value cell, committing and
// cancelling, and the focus between control and editor.
//
// What the user typed reaches OnValidateNodeData exactly once, for the node it was typed
// on, unless the user cancelled it. The control keeps the value last fetched for the bound
// node or committed to it (FEditValue): a commit happens only when the editor's text
// differs from it, so closing an editor in which nothing changed commits nothing, and a
// second Enter commits nothing new. Esc puts that value back into the editor, so nothing
// cancelled is committed later. The editor's CancelUpdate flag marks an Esc the editor
// saw itself; the next commit then reverts instead. A bound node that is deleted takes its
// binding along (the deletion hook), with nothing committed to it. Every event may also
// destroy the control (an application closing a page does): after each call-out the code
// asks its watch and touches nothing more once the control went.

#include "treeview/VarnelView.h"

#include "inplace/VarnelEdit.h"
#include "treeview/Accessibility.h"
#include "treeview/Automation.h"

#include "host/Forms.h"

#include <utility>

namespace varnel {

// ---- the application's events for one node --------------------------------------------------
// None of them is raised for a null node: the arguments stay as the caller set them.

void TVarnelView::AValidateNodeData(TTreeNode* Node, const String& aData) {
    if (Node && OnValidateNodeData) OnValidateNodeData(Node, aData);
}

void TVarnelView::AEditButtonClick(TTreeNode* Node) {
    if (Node && OnEditButtonClick) OnEditButtonClick(Node);
}

void TVarnelView::AIsReadOnlyNode(TTreeNode* Node, bool& aReadOnly) {
    if (Node && OnIsReadOnlyNode) OnIsReadOnlyNode(Node, aReadOnly);
}

void TVarnelView::AGetPicklist(TTreeNode* Node, TStrings*& aPickList) {
    if (Node && OnGetPicklist) OnGetPicklist(Node, aPickList);
}

void TVarnelView::AGetEditStyle(TTreeNode* Node, TEditStyle& aEditStyle) {
    if (Node && OnGetEditStyle) OnGetEditStyle(Node, aEditStyle);
}

// ---- the editor's callbacks -------------------------------------------------------------------

// The editor asks about its own cell: every answer is for the bound node, never for what
// is selected now (a program may have moved the selection meanwhile). Unbound, the
// editor's arguments stay as it set them.

void TVarnelView::GetEditData(TCustomInplaceEdit*, String& AData, bool& Pwd) {
    TTreeNode* node = FEditNode;
    if (!node) return;
    int maxLength = 0;  // what comes back is not used
    host::TComponentWatch watch(this);
    GetEditText(node, AData, Pwd, maxLength);
    if (!watch.Gone() && node == FEditNode) FEditValue = AData;
}

// A value the editor hands over itself: a choice from its list, or the plain editor's text
// when a control of the form asks for the cancel mode. It is committed now, to the bound
// node, when it differs from the node's value; unbound, it goes nowhere.
void TVarnelView::ValidateData(TCustomInplaceEdit*, const String& AData, bool&) {
    TTreeNode* node = FEditNode;
    if (!node || AData == FEditValue || Going()) return;
    FEditValue = AData;
    host::TComponentWatch watch(this);
    AValidateNodeData(node, AData);
    if (!watch.Gone() && FEditNode == node) ValueCommitted(node);
}

void TVarnelView::GetEditstyle(TCustomInplaceEdit*, TEditStyle& aEditstyle) {
    if (FEditNode) AGetEditStyle(FEditNode, aEditstyle);
}

void TVarnelView::GetPickList(TCustomInplaceEdit*, TStrings*& aPickList) {
    if (FEditNode) AGetPicklist(FEditNode, aPickList);
}

void TVarnelView::GetReadOnly(TCustomInplaceEdit*, bool& aReadOnly) {
    if (FEditNode) AIsReadOnlyNode(FEditNode, aReadOnly);
}

void TVarnelView::EditButtonClick(TCustomInplaceEdit*) {
    if (FEditNode) AEditButtonClick(FEditNode);
}

void TVarnelView::HideEditor(TCustomInplaceEdit*) { aHideEditor(); }

void TVarnelView::UpdateData(TCustomInplaceEdit*) {}

void TVarnelView::GetClickKey(TCustomInplaceEdit*, Word& aKey, TShiftState& aShift) {
    host::ShortCutToKey(FClickKey, aKey, aShift);
}

void TVarnelView::UpdateEdit(TCustomInplaceEdit*) { aUpdateEdit(); }

void TVarnelView::KeyUpParent(host::TObject* Sender, Word& Key, TShiftState Shift) {
    if (OnKeyUp) OnKeyUp(Sender, Key, Shift);
}

void TVarnelView::KeyDownParent(host::TObject* Sender, Word& Key, TShiftState Shift) {
    host::TComponentWatch watch(this);
    KeyDown(Key, Shift);
    if (!watch.Gone() && OnKeyDown) OnKeyDown(Sender, Key, Shift);
}

void TVarnelView::KeyPressParent(host::TObject* Sender, host::Char& Key) {
    host::TComponentWatch watch(this);
    KeyPress(Key);
    if (!watch.Gone() && OnKeyPress) OnKeyPress(Sender, Key);
}

void TVarnelView::DblClickParent(host::TObject* Sender) {
    if (OnDblClick) OnDblClick(Sender);
}

// ---- editing operations ----------------------------------------------------------------------

TVarnelEdit* TVarnelView::CreateEditor() {
    auto* editor = new TVarnelEdit(this);
    editor->OnGetEditData = [this](TCustomInplaceEdit* s, String& d, bool& p) { GetEditData(s, d, p); };
    editor->OnValidateData = [this](TCustomInplaceEdit* s, const String& d, bool& c) { ValidateData(s, d, c); };
    editor->OnGetEditstyle = [this](TCustomInplaceEdit* s, TEditStyle& e) { GetEditstyle(s, e); };
    editor->OnGetPickList = [this](TCustomInplaceEdit* s, TStrings*& l) { GetPickList(s, l); };
    editor->OnGetReadOnly = [this](TCustomInplaceEdit* s, bool& r) { GetReadOnly(s, r); };
    editor->OnEditButtonClick = [this](TCustomInplaceEdit* s) { EditButtonClick(s); };
    editor->OnHideEditor = [this](TCustomInplaceEdit* s) { HideEditor(s); };
    editor->OnUpdateData = [this](TCustomInplaceEdit* s) { UpdateData(s); };
    editor->OnGetClickKey = [this](TCustomInplaceEdit* s, Word& k, TShiftState& sh) { GetClickKey(s, k, sh); };
    editor->OnUpdateEdit = [this](TCustomInplaceEdit* s) { UpdateEdit(s); };
    editor->OnKeyUpParent = [this](host::TObject* s, Word& k, TShiftState sh) { KeyUpParent(s, k, sh); };
    editor->OnKeyDownParent = [this](host::TObject* s, Word& k, TShiftState sh) { KeyDownParent(s, k, sh); };
    editor->OnKeyPressParent = [this](host::TObject* s, host::Char& k) { KeyPressParent(s, k); };
    editor->OnDblClickParent = [this](host::TObject* s) { DblClickParent(s); };
    return editor;
}

void TVarnelView::ShowEditor() {
    TTreeNode* node = Selected();
    if (!node) return;
    bool readOnly = !FTreeOptions.Contains(totEditing);
    host::TComponentWatch watch(this);
    AIsReadOnlyNode(node, readOnly);
    if (watch.Gone() || readOnly) return;
    FEditorMode = true;
    aUpdateEdit();
    if (watch.Gone()) return;
    // The list drops down only over an editor that is open on the selected row.
    if (FTreeOptions.Contains(totPopupOnclick) && FInplaceEdit && FEditNode && FInplaceEdit->Visible())
        FInplaceEdit->DropDown();
}

void TVarnelView::ShowEditorChar(host::Char Ch) {
    host::TComponentWatch watch(this);
    ShowEditor();
    if (watch.Gone()) return;
    // Only into an editor that is open on the selected row: a hidden one keeps nothing.
    if (FInplaceEdit && FEditorMode && FEditNode && FEditNode == Selected() && FInplaceEdit->Visible())
        ::PostMessageW(FInplaceEdit->Handle(), WM_CHAR, Ch, 0);
}

void TVarnelView::aUpdateEdit() {
    if (!FTreeOptions.Contains(totEditing)) return;
    if (!Selected()) return;
    host::TComponentWatch watch(this);
    if (!FInplaceEdit) {
        FInplaceEdit = CreateEditor();
        FInplaceEdit->SetParentControl(this);
        FInplaceEdit->SetParent(this);
        BindEditor();
    } else if (Selected() != FEditNode) {
        HideEdit();  // commits what the old node has pending
        if (watch.Gone() || !FInplaceEdit || !Selected()) return;
        BindEditor();
    }
    if (watch.Gone()) return;
    if (FEditorMode && FEditNode) PlaceEditor();
}

void TVarnelView::BindEditor() {
    FEditNode = Selected();
    FEditValue.clear();
    host::TComponentWatch watch(this);
    FInplaceEdit->UpdateContents();  // style, read-only state and the value, in this order
    if (watch.Gone() || !FEditNode || !FInplaceEdit) return;  // a handler destroyed the control or deleted the node
    // Named once the window for the row's kind of value is there: a name change told on
    // a window that the change of kind replaces could not be resolved by any client.
    FInplaceEdit->SetAccessibleName(FEditNode->Text());
    FInplaceEdit->SetCancelUpdate(false);
    FInplaceEdit->SelectAll();
}

// The editor's place over the value column of its row; empty where the row shows nowhere
// (under a collapsed parent, or scrolled out of the client area).
TRect TVarnelView::EditorRect() const {
    TRect R = FEditNode->DisplayRect(false);
    const int margin = ScaleValue(2);
    R.Left = WidthOutlineAtDpi() + margin;
    R.Right -= margin;
    const TRect client = ClientRect();
    if (R.Right <= R.Left || R.Bottom <= R.Top || R.Bottom <= client.Top || R.Top >= client.Bottom) R = TRect{};
    return R;
}

void TVarnelView::PlaceEditor() {
    FInplaceEdit->Move(EditorRect());
    EditorShownChanged();
}

// Rows move under the open editor without anyone telling it: a sort, a row above it
// expanded, collapsed, added or deleted, the tree scrolled. Each of these repaints the
// tree, so before every paint the editor goes back over its row (or hides while the row
// is out of view, and comes back with it). One rectangle is asked of the native control,
// only while an editor is open.
void TVarnelView::KeepEditorOverItsRow() {
    if (!FEditorMode || !FEditNode || !FInplaceEdit || !FInplaceEdit->HandleAllocated() || FEditNode->Deleting()) return;
    const TRect R = EditorRect();
    if (host::IsRectEmpty(R) ? FInplaceEdit->Visible() : !FInplaceEdit->PosEqual(R)) PlaceEditor();
}

// The editor opened, closed, went to another row or got a new window: automation clients
// hear its element come and go on the rows.
void TVarnelView::EditorShownChanged() {
    if (FAccessibility)
        if (TViewAutomation* automation = FAccessibility->Automation()) automation->EditorChanged();
}

void TVarnelView::EditorTextChanged() {
    if (FAccessibility)
        if (TViewAutomation* automation = FAccessibility->Automation()) automation->EditorValueChanged();
}

// The editor's list dropped down or closed, moved its current item or changed a check.
void TVarnelView::CMEditorListChange(host::TMessage& Message) {
    if (FAccessibility)
        if (TViewAutomation* automation = FAccessibility->Automation())
            automation->EditorListChanged(static_cast<int>(Message.WParam), static_cast<int>(Message.LParam));
}

void TVarnelView::aHideEditor() {
    FEditorMode = false;
    HideEdit();
}

void TVarnelView::HideEdit() {
    if (!FInplaceEdit) return;
    struct Unbind {
        TVarnelView* View;
        host::TComponentWatch Watch;
        ~Unbind() {
            if (Watch.Gone() || !View->FInplaceEdit) return;
            View->FEditNode = nullptr;
            View->FInplaceEdit->SetCancelUpdate(false);
            View->FInplaceEdit->Hide();
            View->EditorShownChanged();
        }
    } unbind{this, host::TComponentWatch(this)};
    UpdateText();
}

void TVarnelView::UpdateText() {
    if (!FEditNode || !FInplaceEdit || Going()) return;
    if (FInplaceEdit->CancelUpdate()) {
        FInplaceEdit->SetCancelUpdate(false);
        RevertEditor();
        return;
    }
    String text = FInplaceEdit->Text();
    if (text == FEditValue) return;
    FEditValue = text;
    TTreeNode* node = FEditNode;
    host::TComponentWatch watch(this);
    AValidateNodeData(node, text);
    if (!watch.Gone() && FEditNode == node) ValueCommitted(node);  // unless the handler deleted it
}

// A value an automation client sets reaches OnValidateNodeData once, as a commit in the
// editor does, and not at all when it is the node's value already. An open editor bound
// to the node shows it and has nothing left to commit.
void TVarnelView::CommitNodeValue(TTreeNode* Node, const String& Data) {
    if (!Node || Node->Deleting() || Going()) return;
    host::TComponentWatch watch(this);
    String current;
    bool pwd = false;
    int maxLength = 0;
    GetEditText(Node, current, pwd, maxLength);
    if (watch.Gone() || Node->Deleting() || Data == current) return;
    if (FEditNode == Node) {
        FEditValue = Data;
        if (FInplaceEdit && FInplaceEdit->Text() != Data) FInplaceEdit->SetText(Data);
    }
    AValidateNodeData(Node, Data);
    if (!watch.Gone() && !Node->Deleting()) ValueCommitted(Node);
}

bool TVarnelView::EditorModified() const {
    return FEditNode && FInplaceEdit && !FInplaceEdit->CancelUpdate() && FInplaceEdit->Text() != FEditValue;
}

// The bound node's value changed under the open editor. What the user has typed stays
// (it goes to the node as any change does), and so does an open list, whose browsing is
// measured against the value it dropped with; otherwise the editor shows the new value,
// so that nothing stale is shown or edited further.
void TVarnelView::ReloadEditor() {
    if (!FEditNode || !FInplaceEdit || Going() || FInplaceEdit->ListVisible() || EditorModified()) return;
    TTreeNode* node = FEditNode;
    String now;
    bool pwd = false;
    int maxLength = 0;
    host::TComponentWatch watch(this);
    GetEditText(node, now, pwd, maxLength);
    if (watch.Gone() || FEditNode != node || !FInplaceEdit || now == FEditValue) return;
    FEditValue = now;
    FInplaceEdit->SetText(now);
    FInplaceEdit->SelectAll();
}

// The editor shows the value last fetched or committed again, all of it selected.
void TVarnelView::RevertEditor() {
    if (!FInplaceEdit) return;
    if (FInplaceEdit->Text() != FEditValue) FInplaceEdit->SetText(FEditValue);
    FInplaceEdit->SetCancelUpdate(false);
    FInplaceEdit->SelectAll();
}

void TVarnelView::ValueCommitted(TTreeNode* Node) {
    if (HandleAllocated()) {
        const TRect row = Node->DisplayRect(false);
        if (row.Right > row.Left && row.Bottom > row.Top) {
            const RECT r{row.Left, row.Top, row.Right, row.Bottom};
            ::InvalidateRect(Handle(), &r, FALSE);
        }
    }
    ValueChanged(Node);
}

// The bound node, or the subtree it lies in, is being deleted: the editor lets go of it
// with nothing committed and closes.
void TVarnelView::EditNodeDeleted(TTreeNode* Node) {
    if (Node != FEditNode || !FEditNode) return;
    FEditNode = nullptr;
    FEditValue.clear();
    FEditorMode = false;
    if (FInplaceEdit) {
        FInplaceEdit->SetCancelUpdate(false);
        FInplaceEdit->Hide();
        EditorShownChanged();
    }
}

// The selection left the bound node other than through the control's own keys and clicks
// (those let go of the editor first): the program selected another row, or the platform
// moved the selection. What is pending goes to the bound node and the editor lets go of
// it; a list that is down closes without a choice, as browsing in it chose nothing. Where
// the editor follows the selection, it opens on the new row.
void TVarnelView::SelectionLeftEditNode(TTreeNode* NewSelected) {
    if (!FEditNode || !FInplaceEdit || FEditNode == NewSelected) return;
    LeaveEditing(FEditorMode && FTreeOptions.Contains(totAlwaysShowEditor));
}

// A list that is down closes without a choice (browsing in it chose nothing); then what is
// pending is committed and the editor closes, or, with Rebind, moves to the selected row.
void TVarnelView::LeaveEditing(bool Rebind) {
    host::TComponentWatch watch(this);
    if (FInplaceEdit->ListVisible()) FInplaceEdit->CloseUp(false);
    if (watch.Gone()) return;
    if (Rebind) aUpdateEdit();
    else aHideEditor();
}

// The control, or a window it sits in, is being destroyed: deleting a control from code
// discards what its editor holds, and no commit reaches the application from a control
// that is going.
bool TVarnelView::Going() const {
    for (const host::TControl* c = this; c; c = c->Parent())
        if (c->ComponentState().Contains(host::csDestroying)) return true;
    return false;
}

// ---- messages -------------------------------------------------------------------------------------

// The form closes: what is pending is committed and the editor closes, as when the focus
// leaves the control, before the form asks whether it may close.
void TVarnelView::CMFormClosing(host::TMessage&) {
    if (FInplaceEdit && (FEditorMode || FEditNode)) LeaveEditing(false);
}

void TVarnelView::WMCommand(host::TMessage& Message) {
    if (FInplaceEdit && FInplaceEdit->HandleAllocated() &&
        reinterpret_cast<HWND>(Message.LParam) == FInplaceEdit->Handle()) {
        // A change after an Esc is a new change: it is no longer cancelled.
        if (HIWORD(Message.WParam) != EN_CHANGE) return;
        FInplaceEdit->SetCancelUpdate(false);
        EditorTextChanged();
        return;
    }
    host::TCustomTreeView::Dispatch(Message);
}

// The focus also keeps the frame's hot form in step, shows the focus on the first row while
// no row is selected, and tells accessibility clients which row has it.
void TVarnelView::WMSetFocus(host::TMessage& Message) {
    FHasFocus = true;
    // Without a selection the native control selects the first row as it takes the focus;
    // that selection tells clients of the focus itself.
    const bool hadSelection = FSelectedNode != nullptr;
    host::TComponentWatch watch(this);
    host::TCustomTreeView::Dispatch(Message);
    if (watch.Gone()) return;
    if (FEditorMode && Selected() != FEditNode) {
        // The selection moved away from the bound node while the focus was elsewhere: what
        // was typed there still belongs to that node.
        if (FInplaceEdit) HideEdit();
        else if (FTreeOptions.Contains(totAlwaysShowEditor)) aUpdateEdit();
        if (watch.Gone()) return;
    }
    aWMSetFocus(Message);
    if (!FSelectedNode) Invalidate();
    if (hadSelection && FAccessibility) FAccessibility->FocusEntered();
}

void TVarnelView::WMKillFocus(host::TMessage& Message) {
    FHasFocus = false;
    host::TComponentWatch watch(this);
    host::TCustomTreeView::Dispatch(Message);
    if (watch.Gone()) return;
    const HWND to = reinterpret_cast<HWND>(Message.WParam);
    if (FInplaceEdit && !(FInplaceEdit->HandleAllocated() && to == FInplaceEdit->Handle())) aHideEditor();
    if (watch.Gone()) return;
    aWMKillFocus(Message);
    if (!FSelectedNode) Invalidate();
}

void TVarnelView::WMLButtonDown(host::TMessage& Message) {
    host::TComponentWatch watch(this);
    host::TCustomTreeView::Dispatch(Message);  // the whole click, MouseDown included
    if (!watch.Gone() && FInplaceEdit) FInplaceEdit->SetClickTime(static_cast<std::int32_t>(::GetMessageTime()));
}

// Another control of the form asks the active control to close what it dropped down.
void TVarnelView::CMCancelMode(host::TMessage& Message) {
    host::TComponentWatch watch(this);
    if (FInplaceEdit) FInplaceEdit->CancelMode(this);
    if (!watch.Gone()) host::TCustomTreeView::Dispatch(Message);
}

}  // namespace varnel
