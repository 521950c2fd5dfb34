#pragma once
// TCheckListBox: an owner-drawn list box that draws a check box in front of every item
// and keeps, beside each item's object, a three-valued check state. The user toggles an
// item with the mouse on its check strip or with the space bar; OnClickCheck tells the
// application. The box is drawn flat (the default) or in the system's 3-D look.
//
// Each item's data slot in the native list holds 0 (no record yet) or a record of this
// list box (TCheckListBoxDataWrapper) with the item's object and state. Records are made
// on the first write to an item, never by a read, and the list box releases each one
// exactly once: with its item, when the list is cleared, when its window is destroyed
// (the states and objects having been saved for the next window), or with the list box.
// The records are known by address in a hash set, so telling a record from any other
// slot value costs the same for one item as for a million.
//
// The 4.0 list box reads and writes item objects through overridable item-data operations,
// so an item's object in Items is its record's FData. The 3.x list box has no such
// operations: there the record sits in the data slot where Items find it, the object of an
// item in Items is the record itself, and the records go with their items through the
// window's own messages (LB_DELETESTRING, LB_RESETCONTENT) and with the strings the base
// saves across a re-created window.

#include "inplace/InplaceTypes.h"
#include "package/Config.h"

#include "host/StdCtrls.h"

#include <cstddef>
#include <unordered_set>
#include <vector>

namespace varnel {

using host::TCheckBoxState;
using host::TComponent;
using host::TMessage;
using host::TRect;

// ---- module start-up ------------------------------------------------------------------

// One cell of the system check-box bitmap (OBM_CHECKBOXES: four columns, three rows),
// measured on the module's first initialisation. The system's bitmap is taken as its
// 96-DPI picture: each list box draws the box at this size scaled to its own DPI.
extern VARNEL_API int CheckBoxWidth;
extern VARNEL_API int CheckBoxHeight;

// Counted: only the first call measures, and only the last matching finalisation ends.
VARNEL_API void InitializeInplaceModule();
VARNEL_API void FinalizeInplaceModule();
VARNEL_API int InplaceModuleInitCount();

// ---- the per-item record ----------------------------------------------------------------

class VARNEL_API TCheckListBoxDataWrapper : public host::TObject {
public:
    TCheckListBoxDataWrapper();
    ~TCheckListBoxDataWrapper() override;
    String ClassName() const override;

    void SetChecked(bool Check) { FState = Check ? host::cbChecked : host::cbUnchecked; }
    // A grayed item reads as not checked.
    bool GetChecked() const { return FState == host::cbChecked; }
    // The state of every item that has no record.
    static TCheckBoxState GetDefaultState() { return host::cbUnchecked; }

    // Records alive in the process, of every list box (for leak checks).
    static int LiveCount();

    // The item's object, pointer-sized so that it holds an object on every architecture.
    LPARAM FData = 0;
    TCheckBoxState FState = host::cbUnchecked;
};

// ---- the list box ------------------------------------------------------------------------------

class VARNEL_API TCheckListBox : public host::TCustomListBox {
public:
    explicit TCheckListBox(TComponent* AOwner);
    ~TCheckListBox() override;
    String ClassName() const override;
    // Published: AllowGrayed, Flat, OnClickCheck and the list box's properties of the
    // class library's list (on the 3.x hosts thirteen fewer: no Anchors, BiDiMode,
    // Constraints, BorderStyle, DragKind, DragMode, ImeMode, ImeName, ParentBiDiMode or
    // dock and drag events). The class is not put on the palette.
    static const host::TClassInfo& StaticClassInfo();
    const host::TClassInfo* ClassInfo() const override;

    // Item states; every index raises EListError outside 0 .. Count - 1. The setters
    // repaint the item's check at once, and only when the value changes.
    bool Checked(int Index) { return GetChecked(Index); }
    TCheckBoxState State(int Index) { return GetState(Index); }
    bool GetChecked(int Index);
    void SetChecked(int Index, bool AChecked);
    TCheckBoxState GetState(int Index);
    void SetState(int Index, TCheckBoxState AState);

    // Whether a toggle passes through cbGrayed; read at the next toggle.
    bool AllowGrayed() const { return FAllowGrayed; }
    void SetAllowGrayed(bool Value) { FAllowGrayed = Value; }
    bool Flat() const { return FFlat; }
    void SetFlat(bool Value);

    // The width of the check strip in front of every item: the check box and two pixels
    // (at 96 DPI), at the list's DPI.
    int GetCheckWidth() const { return ScaleValue(CheckBoxWidth) + ScaleValue(2); }
    // The number of records the list box holds now.
    std::size_t WrapperCount() const { return FWrappers.size(); }

    // Fired after every toggle by the user, with the list box as sender.
    host::TNotifyEvent OnClickCheck;

    void Dispatch(TMessage& Message) override;

protected:
    void CreateParams(host::TCreateParams& Params) override;
    void CreateWnd() override;
    void DestroyWnd() override;
    void DrawItem(int Index, const TRect& Rect, host::TOwnerDrawState State) override;

#if HOST_FLAVOUR >= 40
    // The item's object is the record's; clearing and deleting release records.
    LPARAM GetItemData(int Index) override;
    void SetItemData(int Index, LPARAM AData) override;
    void ResetContent() override;
    void DeleteString(int Index) override;
#endif

    void KeyPress(host::Char& Key) override;
    void MouseDown(host::TMouseButton Button, host::TShiftState Shift, int X, int Y) override;
    virtual void ClickCheck();

    void CNDrawItem(TMessage& Message);
    void CMFontChanged(TMessage& Message);
    void WMDestroy(TMessage& Message);

    // Sets a standard-style list's row height to the text height of its font.
    void ResetItemHeight();
    // Draws the check box of state AState centred in the strip R on the canvas.
    void DrawCheck(const TRect& R, TCheckBoxState AState);
    // Repaints the check strip of one item now.
    void InvalidateCheck(int Index);
    // The user's toggle: the next state, OnClickCheck, a repaint. Silent outside the list.
    void ToggleClickCheck(int Index);

    // The item's record, or nullptr when it has none; EListError for a bad index.
    TCheckListBoxDataWrapper* ExtractWrapper(int Index);
    bool HaveWrapper(int Index) { return ExtractWrapper(Index) != nullptr; }
    // The item's record, made when it has none.
    TCheckListBoxDataWrapper* GetWrapper(int Index);
    TCheckListBoxDataWrapper* CreateWrapper(int Index);

private:
    // The item's data slot as the base keeps it (EListError for a bad index).
    LPARAM RawData(int Index);
    void SetRawData(int Index, LPARAM Value);
#if HOST_FLAVOUR < 40
    // An item's record goes before the window deletes the item or all of them.
    void LBDeleteString(TMessage& Message);
    void LBResetContent(TMessage& Message);
    // Set while the base saves the items with their records for the next window.
    bool FCarryingRecords = false;
#endif
    bool IsWrapper(LPARAM Value) const;
    void ReleaseWrapper(TCheckListBoxDataWrapper* Wrapper);
    void ReleaseAllWrappers();

    bool FAllowGrayed = false;
    bool FFlat = false;
    // The item states while the window is made again, taken in item order from
    // FSavedNext on (a cursor rather than removing the first entry each time).
    std::vector<TCheckBoxState> FSavedStates;
    std::size_t FSavedNext = 0;
    std::unordered_set<TCheckListBoxDataWrapper*> FWrappers;
};

}  // namespace varnel
