#pragma once
// TVarnelEdit: the in-place edit that a host keeps over its current cell, in one of five
// looks chosen for every cell through GetEditstyle: a plain edit; an edit with an
// ellipsis button that reports its clicks to the host; two drop-down editors with a
// combo-box arrow, whose list drops down under the cell: a pick list (one caption becomes
// the text) and a check list (the text is the check-list value text of the checked
// captions); and a pick list with an ellipsis button left of its arrow. A value chosen in
// a list becomes the text and is handed to the host through ValidateData.
//
// The editor keeps the keyboard focus while its list is down: key messages are forwarded
// to the list, and a press on the button is tracked with the mouse captured, a drag from
// the arrow into the open list handed over to the list.
//
// The lists are made with the editor as their owner and reach it as their
// TPopupListOwner. A list that a new style replaces while it is inside one of its own
// messages (a host's handler reached from a click in it may refresh the editor for
// another cell) is hidden and cut off from the editor at once, and freed when its
// messages are done.

#include "inplace/InplaceEdit.h"
#include "inplace/PopupListOwner.h"

#include <memory>
#include <unordered_map>
#include <vector>

namespace varnel {

using host::TMouseButton;
using host::TObject;
using host::TPoint;

class TEditorAccessibility;
enum TEditorListChange : WPARAM;  // EditorAccessibility.h

class VARNEL_API TVarnelEdit : public TCustomInplaceEdit, public TPopupListOwner {
public:
    explicit TVarnelEdit(host::TComponent* AOwner);
    ~TVarnelEdit() override;
    String ClassName() const override;

    // ---- style ----

    // The style in force; never etsAuto.
    TEditStyle EditStyle() const { return FEditStyle; }
    // Sets the style and rebuilds for it, also when it does not change: the list of the
    // old style goes, a new one is made for a list style, and ReadOnly is asked anew.
    void SetEditStyle(TEditStyle Value);
    // Asks the host for the cell's style, then loads its value (the base's refresh).
    void UpdateContents() override;

    // ---- the button ----

    // The width of the button strip at the right edge (the system's scroll-bar width).
    int ButtonWidth() const { return FButtonWidth; }
    // The button strip in client coordinates; OverButton: the point lies inside it or in
    // the ellipsis strip (the right and bottom edges excluded).
    TRect ButtonRect() const;
    bool OverButton(TPoint P) const;
    // The pick list with an ellipsis: the ellipsis button's strip, left of the arrow's;
    // empty for the other styles.
    TRect EllipsisRect() const;
    bool OverEllipsis(TPoint P) const;
    // The text area inside the window: narrowed by the button for every style but the
    // plain one.
    TRect TextArea() const;
    void BoundsChanged() override;

    // Whether the button is drawn pressed, and whether a press on it is being tracked.
    // A press that began on the ellipsis of etsPickListEllipsis tracks that button
    // (EllipsisTracked) and clicks it when released on it; the host's click key and
    // Ctrl+Enter click it too.
    bool Pressed() const { return FPressed; }
    bool EllipsisTracked() const { return FEllipsisTracked; }
    bool Tracking() const { return FTracking; }
    // Draws the button pressed while (X, Y) lies on it, released otherwise.
    void TrackButton(int X, int Y);
    // Ends a press being tracked: the button released, the mouse let go.
    void StopTracking();

    // ---- the list ----

    // The list of the current style (nullptr for the styles without one): a
    // TPopupListbox or a TPopupCheckListbox.
    host::TCustomListBox* DropList() const { return FDropList; }
    host::TWinControl* ActiveList() const { return FActiveList; }
    bool ListVisible() const { return FListVisible; }
    // Drops the list down under the cell (nothing when it is down or the style has none).
    void DropDown();
    // Closes the list; with Accept the chosen value becomes the text and goes to the host.
    void CloseUp(bool Accept) override;
    // The drop-down keys: Alt+Up/Alt+Down open and close, Enter accepts, Escape cancels;
    // Up and Down on the open list carry its value into the text. Key becomes 0 when used.
    void DoDropDownKeys(Word& Key, TShiftState Shift);
    // The OnMouseUp of the lists: a left-button release closes the list, accepting when
    // it lies inside the list.
    void ListMouseUp(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y);

    // A control of the form asks the active control to close what it has dropped down:
    // a plain editor hands its text to the host, an ellipsis editor stops tracking.
    void CancelMode(TObject* Sender);

    // What the lists see of the editor.
    String EditText() const override { return Text(); }
    void SetEditText(const String& Value) override;

    // ---- accessibility ----
    // The name accessibility clients read for the editor and its list: the host sets its
    // row's caption as it binds the editor. A new name is announced.
    const String& AccessibleName() const { return FAccessibleName; }
    void SetAccessibleName(const String& Name);
    // What a click on the ellipsis button does: the host hears of it.
    void PressButton() { EditButtonClick(); }
    // The check list's checks were changed other than by its own keys and clicks: the text
    // follows them.
    void ListChecksChanged();
    bool EditReadOnly() const override { return ReadOnly(); }

    void WndProc(TMessage& Message) override;
    void Dispatch(TMessage& Message) override;
    void DefaultHandler(TMessage& Message) override;

protected:
    void PaintWindow(HDC DC) override;
    // The button strip and the text area at the new DPI.
    void DpiChanged(int OldDpi, int NewDpi) override;
    void KeyDown(Word& Key, TShiftState Shift) override;
    void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;
    void MouseMove(TShiftState Shift, int X, int Y) override;
    void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) override;

    // Where a list may open, in screen coordinates: the work area of the monitor that
    // holds most of Cell (the editor's rectangle on the screen).
    virtual TRect ListWorkArea(const TRect& Cell) const;

    // A list that is down when the windows go (the host's window made again) closes
    // first, without a choice: the text it was browsing goes back before it is kept.
    void DestroyHandle() override;

    void CMCancelMode(TMessage& Message);
    void WMCancelMode(TMessage& Message);
    void WMKillFocus(TMessage& Message);
    void WMLButtonDblClk(TMessage& Message);
    void WMPaint(TMessage& Message);
    void WMSetCursor(TMessage& Message);
    void CMRelease(TMessage& Message);
    void WMGetObject(TMessage& Message);
    void WMDestroy(TMessage& Message);
    void CMEditorAccessibleAction(TMessage& Message);

private:
    bool HasList() const {
        return FEditStyle == etsPickList || FEditStyle == etsCheckList || FEditStyle == etsPickListEllipsis;
    }
    // The value the list holds now (the editor's text for the styles without a list).
    String ListValue();
    // Whether the open list holds a choice: an item selected in a pick list, a check
    // changed in a check list since it dropped down (Value: its ListValue now).
    bool ListHasChoice(const String& Value);
    // Removes the character message that a key just handled left in the queue: the next
    // one, or (Expected not 0) only when it is that character.
    void RemovePendingChar(Char Expected);
    void PaintEllipsis(HDC DC, const RECT& R, bool Pressed) const;
    // FButtonWidth for the editor's DPI.
    void UpdateButtonWidth();
    // On a Far-East system: the input method's composition window at the text area.
    void PlaceComposition(const RECT& Area);
    // Makes the list of a list style; frees (or retires) the current one.
    void CreateDropList(TEditStyle Style);
    void ReleaseDropList();
    void DeleteList(host::TCustomListBox* List);
    void FreeRetiredLists();
    // The host's pick list copied into the list; answers the captions copied.
    std::vector<String> FillDropList();
    // The item that shows the stored value: the caption equal to it, else the first
    // equal to it ignoring case (as the platform list's search compares); -1 for none.
    int PreselectIndex(const std::vector<String>& Captions, const String& Value);
    // The list made as wide as its widest caption, and at least as wide as the editor.
    void WidenDropList(const std::vector<String>& Captions);
    int WidestCaption(const std::vector<String>& Captions);
    // Where the list opens: below the cell, above it, moved left, inside the work area.
    TPoint ListPosition(int ListWidth, int ListHeight) const;

    int FButtonWidth = 0;
    host::TCustomListBox* FDropList = nullptr;  // owned: made for the current list style
    host::TWinControl* FActiveList = nullptr;   // the list DropDown shows
    TEditStyle FEditStyle = etsSimple;
    String FTextAtDropDown;  // what a close without accepting gives back
    String FChecksAtDropDown;  // the check list's value as it dropped down
    bool FListVisible = false;
    bool FTracking = false;
    bool FPressed = false;
    bool FEllipsisTracked = false;
    int FListDepth = 0;                              // messages of a list under way
    // Per list: its messages under way, and whether the editor went inside one of them.
    struct ListLife {
        int Depth = 0;
        bool Orphaned = false;
    };
    std::unordered_map<host::TCustomListBox*, std::shared_ptr<ListLife>> FListLives;
    // The list's answer to an accessibility client's WM_GETOBJECT; false: not answered.
    bool AnswerListObject(host::TCustomListBox* List, TMessage& Message);
    // Tells clients that the list's current item changed (selection, or its check).
    void RaiseListItem(DWORD Event);
    // Tells the parent window of a change of the list (CM_EDITORLISTCHANGE); Index -1: the
    // current item.
    void TellListChange(TEditorListChange What, int Index = -1);
    std::unique_ptr<TEditorAccessibility> FAccessibility;  // made when a client first asks
    String FAccessibleName;
    std::vector<host::TCustomListBox*> FRetiredLists;  // replaced inside their messages
};

}  // namespace varnel
