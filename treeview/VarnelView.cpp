/*
 * Builds and tears down the tree control, holds its property setters and routes its window
 * messages. A setter leaves early on an unchanged value, otherwise stores it and then either
 * recreates the window or just repaints. The message table hands window messages to the handlers
 * for painting, split dragging, focus and editing, and the rest to the base class. Row values are
 * not kept here: GetEditText asks the application for them whenever painting needs one.
 */
#include "treeview/VarnelView.h"

#include "treeview/Accessibility.h"
#include "treeview/Automation.h"

#include "package/Module.h"
#include "inplace/EditorAccessibility.h"
#include "inplace/VarnelEdit.h"

#include <utility>

namespace varnel {

using host::TRect;

TVarnelView::TVarnelView(TComponent* AOwner) : host::TCustomTreeView(AOwner) {
    FClickKey = 113;  // F2
#if HOST_FLAVOUR < 40
    FCanvas = std::make_unique<TControlCanvas>();
    FCanvas->SetControl(this);
#endif
    FButtonChecked = LoadGlyph(L"BUTTONCHECKED");
    FButtonUnChecked = LoadGlyph(L"BUTTONUNCHECKED");
    FButtonGrayed = LoadGlyph(L"BUTTONGRAYED");
    FButtonOptioned = LoadGlyph(L"BUTTONOPTIONED");
    FButtonUnOptioned = LoadGlyph(L"BUTTONUNOPTIONED");
    FButtonCollapsed = LoadGlyph(L"BUTTONCOLLAPSED");
    FButtonExpanded = LoadGlyph(L"BUTTONEXPANDED");
    FButtonNonChild = LoadGlyph(L"BUTTONNONCHILD");
    WatchGlyphs();
    FBackgroundColor = host::clSilver;
    FSelectedBackgroundColor = host::clGray;
    // The selected row stays marked while the focus is elsewhere, for instance in the inplace
    // editor.
    SetHideSelection(false);
    FTreeOptions = DefaultTreeOptions;
    FShowHeaders = true;
    FHeadersHeight = 17;
}

TVarnelView::~TVarnelView() {
    FAccessibility.reset();  // cuts off what clients hold, while the control is whole
    ReleaseLineDC();  // a drag still open
    // Cleared before the editor is deleted, so whatever its destruction sets off finds no edited
    // row: UpdateNode and EndSizing both test this field before they touch the editor.
    FEditNode = nullptr;
    // The editor goes while the control is whole: an editor with the focus hands it back to
    // the control, whose focus handling repaints the frame with the canvas.
    delete std::exchange(FInplaceEdit, nullptr);
#if HOST_FLAVOUR < 40
    FCanvas.reset();  // its context goes back to the window
#endif
    for (auto* glyph : {&FButtonChecked, &FButtonUnChecked, &FButtonGrayed, &FButtonOptioned, &FButtonUnOptioned,
                        &FButtonCollapsed, &FButtonExpanded, &FButtonNonChild})
        glyph->reset();
}

String TVarnelView::ClassName() const { return L"TVarnelView"; }

// A glyph that cannot be found raises the loader's EResNotFound out of the constructor.
std::unique_ptr<TBitmap> TVarnelView::LoadGlyph(const wchar_t* ResourceName) {
    // The local pointer owns the bitmap during loading, so a failed load frees it.
    auto bitmap = std::make_unique<TBitmap>();
    bitmap->LoadFromResourceName(PackageInstance, ResourceName);
    return bitmap;
}

void TVarnelView::Loaded() {
    // The constructor sets only the field, and SetBackgroundColor returns early on an equal value,
    // so a control left at clSilver gets its Color here.
    SetColor(FBackgroundColor);
    host::TCustomTreeView::Loaded();
}

// ---- property setters ------------------------------------------------------------------

void TVarnelView::SetTreeOptions(TTreeOptions Value) {
    if (Value == FTreeOptions) return;
    // MouseDown tests totAlwaysShowEditor alone before it calls ShowEditor, so the option is
    // dropped here unless totEditing comes with it.
    if (Value.Contains(totAlwaysShowEditor) && !Value.Contains(totEditing)) Value -= totAlwaysShowEditor;
    FTreeOptions = Value;
    RecreateWnd();
}

void TVarnelView::SetFlat(bool Value) {
    if (Value == FFlat) return;
    FFlat = Value;
    SetCtl3D(!Value);
    Invalidate();
}

// Value is a width at 96 DPI: a split released at client x 150 on a 144 DPI screen is stored as
// 100. EndSizing writes the field directly and so does without the new window made here. With 0
// the caption gets the whole row.
void TVarnelView::SetWidthOutline(int Value) {
    if (Value == FWidthOutline) return;
    FWidthOutline = Value;
    RecreateWnd();
}

void TVarnelView::SetShowheaders(bool Value) {
    if (Value == FShowHeaders) return;
    FShowHeaders = Value;
    RecreateWnd();
}

void TVarnelView::SetHeadersHeight(int Value) {
    if (Value == FHeadersHeight) return;
    FHeadersHeight = Value;
    RecreateWnd();
}

void TVarnelView::SetValuesText(const String& Value) {
    if (Value == FValuesText) return;
    FValuesText = Value;
    // While the headers are hidden the text is only stored; SetShowheaders recreates the window
    // when they are turned on.
    if (FShowHeaders) RecreateWnd();
}

void TVarnelView::SetPropText(const String& Value) {
    if (Value == FPropText) return;
    FPropText = Value;
    if (FShowHeaders) RecreateWnd();
}

void TVarnelView::SetBackgroundColor(TColor Value) {
    if (Value == FBackgroundColor) return;
    SetColor(Value);
    FBackgroundColor = Value;
    // Last, because DrawItem reads FBackgroundColor for the unselected rows.
    Repaint();
}

void TVarnelView::SetSelBackgroundColor(TColor Value) {
    if (Value == FSelectedBackgroundColor) return;
    FSelectedBackgroundColor = Value;
    Invalidate();
}

void TVarnelView::AssignGlyph(TBitmap* Glyph, TBitmap* Value) {
    if (!Glyph) return;
    Glyph->Assign(Value);
    Invalidate();
}

// Repainting fetches the values again, but an open editor holds its own text and has to be
// reloaded. A null node still repaints.
void TVarnelView::UpdateNode(TTreeNode* Node) {
    Invalidate();
    if (Node && Node == FEditNode) ReloadEditor();
}

// The deletion hook, for every node of a deleted subtree, parent first, while it is whole;
// the base raises OnDeletion.
void TVarnelView::Delete(TTreeNode* Node) {
    // Both calls come before the base, so the control has dealt with the node before the
    // application's OnDeletion handler runs.
    EditNodeDeleted(Node);
    AccessibleNodeDeleted(Node);
    host::TCustomTreeView::Delete(Node);
}

void TVarnelView::GetEditText(TTreeNode* Node, String& aData, bool& PwdChar, int& MaxLength) {
    // Without a handler the arguments keep what the caller put in; DrawItem passes an empty string
    // and so draws no value. The handler may destroy the control, so nothing may be touched after
    // this call.
    if (Node && OnGetNodeData) OnGetNodeData(Node, aData, PwdChar, MaxLength);
}

}  // namespace varnel

namespace varnel {

// The control's message table; the handlers live with the behaviour they belong to.
void TVarnelView::Dispatch(host::TMessage& Message) {
    // A handler listed here replaces the base's handling and must pass the message on itself where
    // the base still needs it: WMLButtonUp does, WMNCMouseMove does not.
    switch (Message.Msg) {
    case host::CM_ENABLEDCHANGED: CMEnabledChanged(Message); break;
    case host::CM_MOUSEENTER: CMMouseEnter(Message); break;
    case host::CM_MOUSELEAVE: CMMouseLeave(Message); break;
    case WM_NCCALCSIZE: WMNCCalcSize(Message); break;
    case WM_NCPAINT: WMNCPaint(Message); break;
    case WM_SIZE: WMSize(Message); break;
    case WM_NCHITTEST: WMNCHitTest(Message); break;
    case WM_NCLBUTTONDOWN:
    // The second of two quick presses arrives as a double click; it too must be able to start a
    // drag and be kept from the default procedure.
    case WM_NCLBUTTONDBLCLK: WMNClButtonDown(Message); break;
    case WM_NCMOUSEMOVE: WMNCMouseMove(Message); break;
    case WM_NCLBUTTONUP: WMNClButtonUp(Message); break;
    case WM_SETCURSOR: WMSetCursor(Message); break;
    case WM_CAPTURECHANGED: WMCaptureChanged(Message); break;
    case WM_LBUTTONUP: WMLButtonUp(Message); break;
    case WM_LBUTTONDOWN: WMLButtonDown(Message); break;
    case WM_CHAR: WMChar(Message); break;
    case WM_GETDLGCODE: WMGetDlgCode(Message); break;
    case WM_COMMAND: WMCommand(Message); break;
    case host::CM_WANTSPECIALKEY: CMWantSpecialKey(Message); break;
    case host::CM_CANCELMODE: CMCancelMode(Message); break;
    case host::CM_FORMCLOSING: CMFormClosing(Message); break;
    case WM_SETFOCUS: WMSetFocus(Message); break;
    case WM_KILLFOCUS: WMKillFocus(Message); break;
    case host::CN_NOTIFY: CNNotify(Message); break;
    case WM_GETOBJECT: WMGetObject(Message); break;
    case WM_DESTROY: WMDestroy(Message); break;
    case CM_ACCESSIBLEACTION: CMAccessibleAction(Message); break;
    case CM_AUTOMATIONCALL: CMAutomationCall(Message); break;
    case CM_EDITORLISTCHANGE: CMEditorListChange(Message); break;
    default: host::TCustomTreeView::Dispatch(Message);
    }
}

}  // namespace varnel
