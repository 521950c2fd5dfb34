#pragma once
// TPropertyInspector: the control bound to the published properties of one or several
// objects. One row per published property, from the class tables alone (host/TypInfo.h):
// integers and floats typed and checked, enumerations and Booleans a list of their
// identifiers, sets a check-list editor with a check row per member, colours the colour
// names, fonts and string lists an ellipsis to a dialog, references the compatible
// components of the same root, events the bound handler's name (read-only), nested
// objects a parent row whose children, made when it is first expanded, are their own
// published properties.
//
// Values are read when a row paints, so a value changed by code shows at the next paint;
// Refresh() makes the rows again when an object's rows can change (an item added to a
// collection, which shows as a parent row of one row per item). A value the property
// refuses (or a setter that throws) is written to none of the objects: the editor opens
// again on its row with the typed text, and StatusText() and a balloon at the editor say why. A selected object that
// is destroyed (a component, a font, a collection item) leaves the selection at once; a
// nested object that goes while its owner stays (an item deleted) takes its rows with it.
//
//     auto* inspector = new varnel::TPropertyInspector(form);
//     inspector->SetParent(form);
//     inspector->SetSelection(button);             // or {edit1, edit2}: the shared properties
//     inspector->OnStatusChange = [&](varnel::TPropertyInspector* s) { status->SetCaption(s->StatusText()); };

#include "inspector/InspectorConfig.h"
#include "treeview/VarnelView.h"

#include "host/StdCtrls.h"
#include "host/ToolTips.h"
#include "host/TypInfo.h"

#include <functional>
#include <memory>
#include <unordered_set>
#include <vector>

namespace varnel {

class TPropertyInspector;
using TInspectorNotifyEvent = std::function<void(TPropertyInspector* Sender)>;

class INSPECTOR_API TPropertyInspector : public TVarnelView {
public:
    explicit TPropertyInspector(TComponent* AOwner);
    ~TPropertyInspector() override;
    String ClassName() const override;

    // ---- the objects inspected ----
    // Several objects show the properties all of them publish (same name, same kind); a
    // value that differs among them shows empty, and a commit writes it to all.
    void SetSelection(const std::vector<host::TPersistent*>& Objects);
    void SetSelection(host::TPersistent* Object);
    const std::vector<host::TPersistent*>& Selection() const { return FSelection; }
    // Makes the rows again, keeping which rows are expanded and selected and what is being
    // typed into the editor (on the row of the same property, wherever it moved).
    void Refresh();

    // Rows sorted by name (the default), else in the order the classes declare them.
    bool SortByName() const { return FSortByName; }
    void SetSortByName(bool Value);

    // Only the properties whose name contains Text (ignoring case) show, with the rows they
    // are nested in; empty shows all. Ctrl+F opens a search box above the rows (the rows
    // move down below it) that sets it as the user types (Esc clears it, Enter or Down
    // goes back to the rows).
    const String& Filter() const { return FFilter; }
    void SetFilter(const String& Text);
    // The search box while it is open, else nullptr.
    host::TEdit* SearchBox() const { return FSearchBox; }
    void ShowSearchBox();

    // Why the last value was refused; empty once a value was taken or the selection changed.
    const String& StatusText() const { return FStatusText; }
    TInspectorNotifyEvent OnStatusChange;

    // ---- rows ----
    // The row of a property path: "Caption", "Font.Size", "Anchors.akLeft" (a set's member
    // row); nested rows are made on the way. nullptr when there is none.
    TTreeNode* FindRow(const String& Path);
    // The path of a row ("Font.Size"); empty for a node that is no row.
    String RowPath(TTreeNode* Node) const;
    // The value a row shows now (what painting asks for).
    String RowValue(TTreeNode* Node) const;
    // The row's value differs from its declared default, or the object stores it (drawn
    // bold); for several objects, in any of them.
    bool IsNonDefault(TTreeNode* Node) const;
    // The row has a default to go back to: a declared one, or for strings, references and
    // events the empty value.
    bool CanReset(TTreeNode* Node) const;
    // Puts the row's property back to its default in every object (Ctrl+Delete and the
    // row's context menu); false when it has none or a setter refused.
    bool ResetToDefault(TTreeNode* Node);

    // The tooltip that shows a caption or value its column cuts off, while the mouse is
    // over it.
    host::TToolTip* ToolTip() const { return FToolTip.get(); }
    // The balloon that says why a value was refused, pointing at the editor that holds it
    // again, until the user types or leaves the editor.
    host::TToolTip* Balloon() const { return FBalloon.get(); }

    void Dispatch(host::TMessage& Message) override;

protected:
    void Notification(TComponent* AComponent, host::TOperation Operation) override;
    bool CanExpand(TTreeNode* Node) override;
    void KeyDown(host::Word& Key, host::TShiftState Shift) override;
    void MouseMove(host::TShiftState Shift, int X, int Y) override;
    // The row's context menu, at screen point X, Y: the command chosen, 0 for none.
    // Overridable, so tests need no modal loop.
    virtual int TrackRowMenu(HMENU Menu, int X, int Y);
    // The dialogs behind the ellipsis: true when the user chose. Overridable, so an
    // application can offer its own and tests need no modal loop.
    virtual bool ExecuteColorDialog(host::TColor& Color);
    virtual bool ExecuteFontDialog(host::TFont& Font);
    virtual bool ExecuteStringsDialog(const String& Caption, host::TStrings& Lines);

private:
    struct TRow;
    void Rebuild();
    // Adds the rows of Objects under Parent; with a filter only the matching ones and those
    // with matching rows inside (made and expanded now). Depth bounds the nesting.
    bool AddRows(TTreeNode* Parent, const std::vector<host::TPersistent*>& Objects, const String& Prefix,
                 int Depth = 0);
    bool Matches(const String& Name) const;
    void HideSearchBox(bool Clear);
    int SearchBandHeight() const;
    void PlaceSearchBox();
    void FrameChanged();
    // The whole text of the cell at client point (X, Y) when its column cuts it off.
    bool CutOffText(int X, int Y, String& Text, host::TRect& Cell);
    void MakeChildren(TTreeNode* Node);
    TRow* RowOf(TTreeNode* Node) const;
    void Watch(host::TPersistent* Object, bool On);
    void WatchNested(host::TPersistent* Object);
    void UnwatchNested();
    void ObjectFreed(host::TPersistent* Object);
    void KillRows(TTreeNode* Node);
    void SetStatus(const String& Text);
    // The events of the control, answered from the rows.
    void GetNodeData(TTreeNode* Node, String& aData);
    void ValidateNodeData(TTreeNode* Node, const String& aData);
    void GetEditStyle(TTreeNode* Node, TEditStyle& aEditStyle);
    void GetPicklist(TTreeNode* Node, TStrings*& aPickList);
    void IsReadOnlyNode(TTreeNode* Node, bool& aReadOnly);
    void EditButtonClick(TTreeNode* Node);
    void StateChange(TTreeNode* Node);
    void GetValueStyle(TTreeNode* Node, host::TFontStyles& aStyle);
    void WMContextMenu(host::TMessage& Message);
    String DefaultText(const TRow& Row) const;
    // Writes text to the row's property of every object, or to none; false when refused.
    bool Commit(TRow& Row, const String& Text);
    void Refused(TTreeNode* Node, const String& Typed, const String& Reason);
    void ReopenRefused();

    std::vector<host::TPersistent*> FSelection;
    std::vector<std::unique_ptr<TRow>> FRows;
    bool FSortByName = true;
    String FStatusText;
    // A refused value waiting to be shown again in the editor (posted: the control closes
    // the editor after the commit returns).
    TTreeNode* FRefusedNode = nullptr;
    String FRefusedText;
    bool FRebuilding = false;
    String FFilter;
    String FFilterUpper;
    host::TEdit* FSearchBox = nullptr;
    std::unique_ptr<host::TToolTip> FToolTip;
    std::unique_ptr<host::TToolTip> FBalloon;
    struct TFreeWatch final : host::TFreeWatcher {
        explicit TFreeWatch(TPropertyInspector* i) : Inspector(i) {}
        void PersistentFreed(host::TPersistent* Object) override;
        TPropertyInspector* Inspector;
    } FFreeWatch{this};
    std::unordered_set<host::TPersistent*> FNested;  // watched for the rows nested in others
    bool FRestructurePending = false;
};

}  // namespace varnel
