#pragma once
// TVarnelView: a tree view whose rows show two columns, the node's caption in an outline
// column of width WidthOutline and, to its right, a value that the application supplies
// through OnGetNodeData. Nodes carry check-box and option-button states in their
// StateIndex that propagate to children, parents and sibling options.

#include "inplace/InplaceTypes.h"
#include "package/Config.h"

#include "host/ComCtrls.h"
#include "host/Controls.h"
#include "host/Graphics.h"

#if HOST_FLAVOUR < 40
#  include "treeview/CanvasUtils.h"
#endif

#include <functional>
#include <memory>

namespace varnel {

using host::TBitmap;
using host::TColor;
using host::TComponent;
using host::TNotifyEvent;
using host::TShortCut;
using host::TTreeNode;
using host::TTreeNodes;

class TVarnelEdit;
class TViewAccessibility;

// ---- custom-draw types --------------------------------------------------------------------
// The 4.0 host's tree view has them; the 3.x tree view has no custom drawing, so the tree
// view module declares the same types itself there.
#if HOST_FLAVOUR >= 40
using host::TCustomDrawStage;
using host::TCustomDrawState;
using host::TCustomDrawStateFlag;
using host::TCustomDrawTarget;
using host::TTVCustomDrawEvent;
using host::TTVCustomDrawItemEvent;
using host::cdPostErase;
using host::cdPostPaint;
using host::cdPreErase;
using host::cdPrePaint;
using host::dtControl;
using host::dtItem;
using host::dtSubItem;
using host::cdsChecked;
using host::cdsDefault;
using host::cdsDisabled;
using host::cdsFocused;
using host::cdsGrayed;
using host::cdsHot;
using host::cdsIndeterminate;
using host::cdsMarked;
using host::cdsSelected;
#else
enum TCustomDrawTarget : unsigned char { dtControl, dtItem, dtSubItem };
enum TCustomDrawStage : unsigned char { cdPrePaint, cdPostPaint, cdPreErase, cdPostErase };
// Bit n is the item-state flag 2^n of the notification (CDIS_SELECTED 1 ... CDIS_INDETERMINATE
// 256), so the state converts by taking the low 16 bits of uItemState.
enum TCustomDrawStateFlag : unsigned char {
    cdsSelected, cdsGrayed, cdsDisabled, cdsChecked, cdsFocused, cdsDefault, cdsHot, cdsMarked,
    cdsIndeterminate
};
using TCustomDrawState = host::Set<TCustomDrawStateFlag, 16>;
using TTVCustomDrawEvent =
    std::function<void(host::TCustomTreeView* Sender, const host::TRect& ARect, bool& DefaultDraw)>;
using TTVCustomDrawItemEvent = std::function<void(host::TCustomTreeView* Sender, TTreeNode* Node,
                                                  TCustomDrawState State, bool& DefaultDraw)>;
#endif

// Behaviour switches of the control. Bit n of the 16-bit set stands for ordinal n.
enum TTreeOption : unsigned char {
    totShowLines,         // connecting lines
    totShowLogic,         // the state-glyph cell and its click zone
    totShowButtons,       // expand/collapse glyphs
    totNopaintNoChilds,   // no glyph for nodes without children
    totDrawGrid,          // edges around every row
    totResizeCols,        // the column split can be dragged in the header band
    totEditing,           // in-place editing
    totAlwaysShowEditor,  // the editor stays open (needs totEditing)
    totPopupOnclick,      // the editor's list drops down as the editor opens
    totRefreshChilds,     // children take a check node's new state by default
    totRefreshParents,    // parents are derived again from a changed child by default
    totDrawImages         // the node's image in front of its caption
};
using TTreeOptions = host::Set<TTreeOption, 16>;

// ordinals 0 to 6: the 16-bit value 127
inline constexpr TTreeOptions DefaultTreeOptions = TTreeOptions::FromBits(0x7F);

// The direction of one propagation step, as OnRefreshState hears it.
enum TRefreshMode : unsigned char {
    trmRefreshByChild,   // the node is a parent derived again because a child changed
    trmRefreshByParent   // the node is a child about to take its parent's state
};

// State index of a node.
namespace NodeState {
inline constexpr int None = 0;
inline constexpr int Unchecked = 1;
inline constexpr int Checked = 2;
inline constexpr int Grayed = 3;
inline constexpr int OptionSet = 4;
inline constexpr int OptionClear = 5;
}  // namespace NodeState

// The control's exception, raised only by painting ("Error Draw", "Error Draw Item").
class VARNEL_API EVarnelError : public host::Exception {
public:
    using Exception::Exception;
};

// Events of the control: the node comes first, no sender.
using TStateChangingEvent = std::function<void(TTreeNode* Node, bool& AllowChange)>;
using TStateChangeEvent = std::function<void(TTreeNode* Node, int Oldindex)>;
using TRefreshStateEvent = std::function<void(TTreeNode* Node, TRefreshMode Mode, bool& AllowRefresh)>;
using TTreeGetNodeDataEvent =
    std::function<void(TTreeNode* Node, String& aData, bool& PwdChar, int& MaxLength)>;
using TTreeValidateNodeDataEvent = std::function<void(TTreeNode* Node, const String& aData)>;
using TTreeEditButtonClickEvent = std::function<void(TTreeNode* Node)>;
using TTreeIsReadOnlyNodeEvent = std::function<void(TTreeNode* Node, bool& aReadOnly)>;
using TTreeGetPicklistEvent = std::function<void(TTreeNode* Node, TStrings*& aPickList)>;
using TTreeGetEditStyleEvent = std::function<void(TTreeNode* Node, TEditStyle& aEditStyle)>;
// The style of a row's value text as it is painted (an inspector draws values that differ
// from their default bold); the canvas font gets its old style back after the value.
using TTreeGetValueStyleEvent = std::function<void(TTreeNode* Node, host::TFontStyles& aStyle)>;

// Editing: one in-place editor per control, bound to one node at a time. What the user
// typed or chose reaches OnValidateNodeData exactly once, for the node it was typed on,
// unless the user cancelled it (Esc); a value that did not change is never committed,
// nothing reaches a node that is gone, and nothing cancelled is committed later. Every
// question the editor asks (style, read-only state, value, pick list, the ellipsis button)
// is answered for the bound node. The selection moving to another row by any means (the
// program's SetSelected included) commits what is pending to the bound node first; closing
// the form commits it too, as the focus leaving does; deleting the control from code (or
// the form holding it) discards it, with no event.
//
// OnGetPicklist hands its handler a fresh, empty list that belongs to the editor: fill it
// (aPickList->Add), or Assign a list the application keeps into it
// (aPickList->Assign(colours)). A list put in its place (aPickList = myList) becomes the
// editor's, which frees it once its captions are copied (the fresh one is then the
// handler's to free): never hand over a list the application keeps.
//
// A null node: every public call that takes a node ignores it. Nothing changes, no event
// is raised, in-out arguments stay as the caller set them, and a query answers its neutral
// value (GetStateIndex 0, CustomOutDrawItem true). UpdateNode with a null node repaints
// all the same.
class VARNEL_API TVarnelView : public host::TCustomTreeView {
public:
    explicit TVarnelView(TComponent* AOwner);
    ~TVarnelView() override;
    String ClassName() const override;
    static const host::TClassInfo& StaticClassInfo();
    const host::TClassInfo* ClassInfo() const override;

    void Loaded() override;

#if HOST_FLAVOUR < 40
    // The control's canvas. The 3.x tree view has none, so the control makes its own: a
    // canvas of the tree view module bound to the control, made in the constructor right
    // after ClickKey is set and freed first in the destructor.
    host::TCanvas* Canvas() const { return FCanvas.get(); }
#endif

    // ---- properties ----
    TShortCut ClickKey() const { return FClickKey; }
    void SetClickKey(TShortCut value) { FClickKey = value; }
    TTreeOptions TreeOptions() const { return FTreeOptions; }
    void SetTreeOptions(TTreeOptions Value);
    bool Flat() const { return FFlat; }
    void SetFlat(bool Value);
    int WidthOutline() const { return FWidthOutline; }
    void SetWidthOutline(int Value);
    bool ShowHeaders() const { return FShowHeaders; }
    void SetShowheaders(bool Value);
    int HeadersHeight() const { return FHeadersHeight; }
    void SetHeadersHeight(int Value);
    const String& ValuesText() const { return FValuesText; }
    void SetValuesText(const String& Value);
    const String& PropText() const { return FPropText; }
    void SetPropText(const String& Value);
    TColor BackgroundColor() const { return FBackgroundColor; }
    void SetBackgroundColor(TColor Value);
    TColor SelectedBackgroundColor() const { return FSelectedBackgroundColor; }
    void SetSelBackgroundColor(TColor Value);

    // The eight glyphs: the control's own bitmaps; assigning copies the picture into them.
    TBitmap* ButtonChecked() const { return FButtonChecked.get(); }
    TBitmap* ButtonUnChecked() const { return FButtonUnChecked.get(); }
    TBitmap* ButtonGrayed() const { return FButtonGrayed.get(); }
    TBitmap* ButtonOptioned() const { return FButtonOptioned.get(); }
    TBitmap* ButtonUnOptioned() const { return FButtonUnOptioned.get(); }
    TBitmap* ButtonCollapsed() const { return FButtonCollapsed.get(); }
    TBitmap* ButtonExpanded() const { return FButtonExpanded.get(); }
    TBitmap* ButtonNonChild() const { return FButtonNonChild.get(); }
    void SetButtonChecked(TBitmap* Value) { AssignGlyph(FButtonChecked.get(), Value); }
    void SetButtonUnChecked(TBitmap* Value) { AssignGlyph(FButtonUnChecked.get(), Value); }
    void SetButtonGrayed(TBitmap* Value) { AssignGlyph(FButtonGrayed.get(), Value); }
    void SetButtonOptioned(TBitmap* Value) { AssignGlyph(FButtonOptioned.get(), Value); }
    void SetButtonUnOptioned(TBitmap* Value) { AssignGlyph(FButtonUnOptioned.get(), Value); }
    void SetButtonCollapsed(TBitmap* Value) { AssignGlyph(FButtonCollapsed.get(), Value); }
    void SetButtonExpanded(TBitmap* Value) { AssignGlyph(FButtonExpanded.get(), Value); }
    void SetButtonNonChild(TBitmap* Value) { AssignGlyph(FButtonNonChild.get(), Value); }

    // ---- events ----
    TNotifyEvent OnMouseEnter;
    TNotifyEvent OnMouseLeave;
    TStateChangingEvent OnStateChanging;
    TStateChangeEvent OnStateChange;
    TRefreshStateEvent OnRefreshState;
    TTreeGetNodeDataEvent OnGetNodeData;
    TTreeValidateNodeDataEvent OnValidateNodeData;
    TTreeEditButtonClickEvent OnEditButtonClick;
    TTreeIsReadOnlyNodeEvent OnIsReadOnlyNode;
    TTreeGetPicklistEvent OnGetPicklist;
    TTreeGetEditStyleEvent OnGetEditStyle;
    TTreeGetValueStyleEvent OnGetValueStyle;
    TTVCustomDrawEvent OnOutCustomDraw;
    TTVCustomDrawItemEvent OnOutCustomDrawItem;

    // The application's word that a node's value changed: repaints the whole control, and
    // an editor open on the node shows the new value unless the user changed its text.
    void UpdateNode(TTreeNode* Node);
    // Asks the application for a node's value; unassigned, the arguments stay as given.
    void GetEditText(TTreeNode* Node, String& aData, bool& PwdChar, int& MaxLength);

    // ---- editing ----
    // The application's events for one node.
    void AValidateNodeData(TTreeNode* Node, const String& aData);
    void AEditButtonClick(TTreeNode* Node);
    void AIsReadOnlyNode(TTreeNode* Node, bool& aReadOnly);
    void AGetPicklist(TTreeNode* Node, TStrings*& aPickList);
    void AGetEditStyle(TTreeNode* Node, TEditStyle& aEditStyle);
    // Opens the editor on the selected node unless it is read-only.
    void ShowEditor();
    // ShowEditor, then the character typed into the freshly selected value.
    void ShowEditorChar(host::Char Ch);
    // Creates the editor on first use, binds it to the selected node and places it over
    // the value cell while editing is requested.
    void aUpdateEdit();
    // Leaves editing: commits what is pending, closes the editor.
    void aHideEditor();
    // Commits what is pending, unbinds and hides the editor; editing stays requested.
    void HideEdit();
    // Commits the editor's text to the bound node when it changed.
    void UpdateText();
    TVarnelEdit* InplaceEditor() const { return FInplaceEdit; }
    TTreeNode* EditNode() const { return FEditNode; }
    bool EditorMode() const { return FEditorMode; }
    // Whether the editor bound to a node holds text the user changed from the node's value
    // (what Enter, or leaving, would commit).
    bool EditorModified() const;

    // ---- node states ----
    // The user's toggle of one node, with its events and the full propagation.
    void Toggle(TTreeNode* Node);
    // The state Node should have according to its children; changes nothing.
    int GetStateIndex(TTreeNode* Node);
    // A set option clears the set options among its siblings.
    void NodeStateRefreshSiblings(TTreeNode* Node);
    // Pushes Node's state down its whole subtree.
    void NodeStateRefreshChildren(TTreeNode* Node);
    // Derives the ancestors of Node again, from its parent up to the root.
    void NodeStateRefreshParent(TTreeNode* Node);
    // Derives option nodes again, from Node upwards.
    void NodeStateRefresh(TTreeNode* Node);
    // The sibling, child and parent refresh of every node, last node first.
    void RefreshTreeStates();
    void RefreshState(TTreeNode* Node, TRefreshMode Mode, bool& AllowRefresh);

    void Dispatch(host::TMessage& Message) override;

    // ---- accessibility ----
    // Tells accessibility clients that Node's value changed. The editor calls it when it
    // commits a value; an application whose values change by other means may call it too.
    void ValueChanged(TTreeNode* Node);

    // ---- frame and header band ----
    // Paints the header band and the flat frame into the window's device context. Rgn is a
    // region in screen coordinates, 1 for the whole window, or 0 for none.
    void RedrawBorder(HRGN Rgn);
    // Called last by the focus handlers, so the flat frame's hot form follows the focus.
    void aWMSetFocus(host::TMessage& Message);
    void aWMKillFocus(host::TMessage& Message);

    // ---- custom draw and row painting ----
#if HOST_FLAVOUR >= 40
    bool IsCustomDrawn(TCustomDrawTarget Target, TCustomDrawStage Stage) override;
#else
    // The 3.x tree view has no custom drawing of its own to override.
    bool IsCustomDrawn(TCustomDrawTarget Target, TCustomDrawStage Stage);
#endif
    bool CustomOutDraw(const host::TRect& ARect, TCustomDrawStage Stage);
    bool CustomOutDrawItem(TTreeNode* Node, TCustomDrawState State, TCustomDrawStage Stage);
    // Paints the background of ARect.
    void Draw(host::TCustomTreeView* Sender, const host::TRect& ARect, bool& DefaultDraw);
    TTreeNode* GetNodeFromItem(const TVITEMW& Item);
    void DrawImagelistPic(int Index, const host::TPoint& Pt);
    // Paints one whole row; sets DefaultDraw to false.
    void DrawItem(host::TCustomTreeView* Sender, TTreeNode* Node, TCustomDrawState State, bool& DefaultDraw);
    void DrawSplit(host::TCustomTreeView* Sender, const host::TRect& R);

protected:
    void CMEnabledChanged(host::TMessage& Message);
    void CMMouseEnter(host::TMessage& Message);
    void CMMouseLeave(host::TMessage& Message);
    void WMNCCalcSize(host::TMessage& Message);
    void WMNCPaint(host::TMessage& Message);
    void WMSize(host::TMessage& Message);
    void WMNCHitTest(host::TMessage& Message);
    void WMNClButtonDown(host::TMessage& Message);
    void WMNCMouseMove(host::TMessage& Message);
    void WMNClButtonUp(host::TMessage& Message);
    void WMSetCursor(host::TMessage& Message);
    void WMCaptureChanged(host::TMessage& Message);
    void MouseMove(host::TShiftState Shift, int X, int Y) override;
    void WMLButtonUp(host::TMessage& Message);
    void KeyDown(host::Word& Key, host::TShiftState Shift) override;
    void KeyPress(host::Char& Key) override;
    void MouseDown(host::TMouseButton Button, host::TShiftState Shift, int X, int Y) override;
    void WMChar(host::TMessage& Message);
    void WMGetDlgCode(host::TMessage& Message);
    void CMWantSpecialKey(host::TMessage& Message);
    void WMCommand(host::TMessage& Message);
    void WMLButtonDown(host::TMessage& Message);
    void CMCancelMode(host::TMessage& Message);
    void CMFormClosing(host::TMessage& Message);
    void Delete(TTreeNode* Node) override;

    // The editor's callbacks.
    void GetEditData(TCustomInplaceEdit* Sender, String& AData, bool& Pwd);
    void ValidateData(TCustomInplaceEdit* Sender, const String& AData, bool& aCancel);
    void GetEditstyle(TCustomInplaceEdit* Sender, TEditStyle& aEditstyle);
    void GetPickList(TCustomInplaceEdit* Sender, TStrings*& aPickList);
    void GetReadOnly(TCustomInplaceEdit* Sender, bool& aReadOnly);
    void EditButtonClick(TCustomInplaceEdit* Sender);
    void HideEditor(TCustomInplaceEdit* Sender);
    void UpdateData(TCustomInplaceEdit* Sender);
    void GetClickKey(TCustomInplaceEdit* Sender, Word& aKey, TShiftState& aShift);
    void UpdateEdit(TCustomInplaceEdit* Sender);
    void KeyUpParent(host::TObject* Sender, Word& Key, TShiftState Shift);
    void KeyDownParent(host::TObject* Sender, Word& Key, TShiftState Shift);
    void KeyPressParent(host::TObject* Sender, host::Char& Key);
    void DblClickParent(host::TObject* Sender);
    // The column split's drag line.
    void AllocateLineDC();
    void DrawLine();
    void ReleaseLineDC();
    void StopSizing();
    void WMSetFocus(host::TMessage& Message);
    void WMKillFocus(host::TMessage& Message);
    void CNNotify(host::TMessage& Message);
    void CanvasChanged(host::TObject* Sender);
    // Accessibility: the client area's accessible object, the window going, the actions
    // and events the accessible object posts to itself.
    void WMGetObject(host::TMessage& Message);
    void WMDestroy(host::TMessage& Message);
    void CMAccessibleAction(host::TMessage& Message);
    void CMAutomationCall(host::TMessage& Message);
    void CMEditorListChange(host::TMessage& Message);
    // The tree's hooks, which accessibility clients hear of.
    void Expand(TTreeNode* Node) override;
    void Collapse(TTreeNode* Node) override;
    void NodeChanged(TTreeNode* Node, host::TNodeChange Change) override;
    void UpdateEnded() override;
    // The control is laid out for another DPI: the band, the rows and the editor follow,
    // the window stays.
    void DpiChanged(int OldDpi, int NewDpi) override;

private:
    // Lets the painting tests set FLineVisible, which only a column-split drag sets.
    friend struct VarnelViewTestAccess;
    friend class TViewAccessibility;
    friend class TViewAutomation;
    void AssignGlyph(TBitmap* Glyph, TBitmap* Value);
    // The native control moved the selection (to Item, 0 for none).
    void SelectionChanged(HTREEITEM Item);
    int DeriveStateIndex(TTreeNode* Node);
    bool InSplitZone(const host::TPoint& P) const;
    int SplitLimit(int X) const;
    HWND LineWindow() const;
    void MoveLine(int X);
    void EndSizing(int X);
    void CancelSizing();
    bool SizingKey(host::Word& Key);
    void MoveSelection(TTreeNode* To, Word& Key);
    TVarnelEdit* CreateEditor();
    void BindEditor();
    host::TRect EditorRect() const;
    void PlaceEditor();
    void KeepEditorOverItsRow();
    void ReloadEditor();
    void EditorShownChanged();
    void EditorTextChanged();
    void RevertEditor();
    // A value reached the application: its row is painted anew, clients hear of it.
    void ValueCommitted(TTreeNode* Node);
    // A value an automation client sets: committed as one typed in the editor.
    void CommitNodeValue(TTreeNode* Node, const String& Data);
    void EditNodeDeleted(TTreeNode* Node);
    void SelectionLeftEditNode(TTreeNode* NewSelected);
    void LeaveEditing(bool Rebind);
    bool Going() const;
    void AccessibleNodeDeleted(TTreeNode* Node);
    static std::unique_ptr<TBitmap> LoadGlyph(const wchar_t* ResourceName);

    // ---- lengths and glyphs at the control's DPI (DpiLayout.cpp) ----
    // WidthOutline, HeadersHeight, Indent and the other lengths are given at 96 DPI (the
    // properties keep and stream them so); painting and hit tests use them at CurrentDpi.
    int WidthOutlineAtDpi() const;
    int HeadersHeightAtDpi() const;
    int IndentAtDpi() const;
    enum TGlyph : unsigned char {
        gChecked, gUnChecked, gGrayed, gOptioned, gUnOptioned, gCollapsed, gExpanded, gNonChild, gGlyphCount
    };
    TBitmap* GlyphBitmap(TGlyph Glyph) const;
    // The glyph as it is drawn at CurrentDpi: the bitmap itself at 96 DPI; else the
    // package's picture drawn for that DPI (while the application left the glyph alone) or
    // the bitmap, resampled to its size at that DPI. Kept until the DPI or the glyph changes.
    TBitmap* GlyphAtDpi(TGlyph Glyph);
    void WatchGlyphs();
    struct TGlyphAtDpi {
        bool Own = true;  // still the package's picture: the application has not changed it
        int Dpi = 0;      // the DPI Picture is for; 0 for none
        std::unique_ptr<TBitmap> Picture;
    };
    TGlyphAtDpi FGlyphsAtDpi[gGlyphCount];

#if HOST_FLAVOUR < 40
    std::unique_ptr<TControlCanvas> FCanvas;
#endif
    HCURSOR FSizeCursor = nullptr;
    TVarnelEdit* FInplaceEdit = nullptr;  // owned as a component
    TTreeNode* FEditNode = nullptr;
    String FEditValue;  // the bound node's value as last fetched or committed
    bool FEditorMode = false;
    TShortCut FClickKey = 0;
    bool FLineVisible = false;
    int FSplitPos = 0;
    HDC FLineDC = nullptr;
    // Owns FLineDC, a context of the parent's window: given back with its own objects in it.
    host::gdi::WindowDC FLineContext;
    bool FFlat = false;
    TTreeOptions FTreeOptions;
    bool FMouseInControl = false;
    bool FShowHeaders = false;
    int FWidthOutline = 0;
    int FHeadersHeight = 0;
    String FValuesText;
    String FPropText;
    bool FSizing = false;
    std::unique_ptr<TBitmap> FButtonChecked;
    std::unique_ptr<TBitmap> FButtonUnChecked;
    std::unique_ptr<TBitmap> FButtonGrayed;
    std::unique_ptr<TBitmap> FButtonOptioned;
    std::unique_ptr<TBitmap> FButtonUnOptioned;
    std::unique_ptr<TBitmap> FButtonCollapsed;
    std::unique_ptr<TBitmap> FButtonExpanded;
    std::unique_ptr<TBitmap> FButtonNonChild;
    TColor FBackgroundColor = 0;
    TColor FSelectedBackgroundColor = 0;
    bool FCanvasChanged = false;
    host::THandedBackFont FHandedBackFont;  // from a row's pre-paint stage to its post-paint stage
    // The last state GetStateIndex derived, valid while the tree's state stamp is the same.
    struct DerivedState {
        TTreeNode* Node = nullptr;
        unsigned Stamp = 0;
        int State = 0;
    } FDerived;
    // While DrawItem paints the row of an item pre-paint stage: that row's node and the
    // rectangle the notification gives for it, so the row is laid out without asking the
    // native control (nullptr otherwise).
    TTreeNode* FPaintNode = nullptr;
    RECT FPaintRect{};
    // While the control has the focus and no node is selected, the row that shows the
    // focus with a focus rectangle (the first row in view); set for each paint cycle.
    TTreeNode* FFocusCue = nullptr;
    // The selected node as the native control last reported it (TVN_SELCHANGED), and
    // whether the window has the focus (WM_SETFOCUS, WM_KILLFOCUS): asking the platform
    // costs a call to the server under Wine, and the selection a search over all items.
    TTreeNode* FSelectedNode = nullptr;
    bool FHasFocus = false;
    // What accessibility clients see of the control; made when the first one asks.
    std::unique_ptr<TViewAccessibility> FAccessibility;
};

// Puts TVarnelView on its palette page.
extern "C" VARNEL_API void Register();

}  // namespace varnel
