#pragma once
// Standard controls: the edit and the list box on the system's EDIT and LISTBOX window
// classes, the check box on its BUTTON class, and a label that paints its own text.
//
// TCustomEdit wraps a single- or multi-line EDIT window: text, read-only state, the
// password character, the length limit, border and selection, and OnChange from the
// edit's EN_CHANGE (which its parent reflects to it as CN_COMMAND).
//
// TCustomListBox wraps a LISTBOX window. Its Items are a TStrings whose storage is the
// native list itself: strings in the window, each item's object in the item's data
// slot. The data slot is read and written only through the virtual item-data
// operations (GetItemData, SetItemData, ResetContent, DeleteString), so a subclass can
// keep a record of its own per item there (a check list keeps the check state beside
// the object). Item operations make the window when the list box has a parent (or a
// parent window) and none yet. While it has no window and none can be made, Items keep
// their strings and objects in a saved copy of their own, without calling the item-data
// operations; the copy also carries the items across a re-created window: DestroyWnd
// saves each string with its object as GetItemData reads it, and CreateWnd adds the
// strings back in order and hands each item's object, 0 included, to SetItemData.
//
// The 3.x flavours have neither the input-method properties (ImeMode, ImeName) nor
// overridable item-data operations: there the four operations are the list box's own,
// and an item's object in Items is whatever its data slot holds.

#include "host/Controls.h"

#include <memory>
#include <vector>

namespace host {

class TCustomListBox;

// The state of a check box; also the item states of check lists.
enum TCheckBoxState : unsigned char { cbUnchecked, cbChecked, cbGrayed };

// How a caption lies in its control.
enum TAlignment : unsigned char { taLeftJustify, taRightJustify, taCenter };

#if HOST_FLAVOUR >= 40
// Input-method settings of a windowed control. Stored and streamed; the host has no
// input-method handling behind them yet.
enum TImeMode : unsigned char {
    imDisable, imClose, imOpen, imDontCare, imSAlpha, imAlpha, imHira, imSKata, imKata,
    imChinese, imSHanguel, imHanguel
};
using TImeName = String;
#endif

// ---- TCustomEdit --------------------------------------------------------------------------

enum TEditCharCase : unsigned char { ecNormal, ecUpperCase, ecLowerCase };

class HOST_API TCustomEdit : public TWinControl {
public:
    explicit TCustomEdit(TComponent* AOwner);
    ~TCustomEdit() override;
    String ClassName() const override;

    // Text is the inherited Text / SetText (the window's text while it has one).

    bool ReadOnly() const { return FReadOnly; }
    void SetReadOnly(bool value);

    // #0: no masking. The mask takes effect on an existing window as well: a single-line
    // window is switched with EM_SETPASSWORDCHAR; a window whose multi-line style no
    // longer fits what CreateParams asks for is re-created, since the platform's
    // multi-line edit ignores the password character.
    Char PasswordChar() const { return FPasswordChar; }
    void SetPasswordChar(Char value);

    // Largest number of characters the user may type; 0: the platform's limit.
    int MaxLength() const { return FMaxLength; }
    void SetMaxLength(int value);

    // bsNone or bsSingle (any other value counts as bsSingle); re-creates the window.
    TBorderStyle BorderStyle() const { return FBorderStyle; }
    void SetBorderStyle(TBorderStyle value);

    TEditCharCase CharCase() const { return FCharCase; }
    void SetCharCase(TEditCharCase value);
    // Whether the selection is hidden while the edit has no focus (ES_NOHIDESEL off).
    bool HideSelection() const { return FHideSelection; }
    void SetHideSelection(bool value);

    // Whether the user changed the text since it was set (EM_GETMODIFY).
    bool Modified() const;
    void SetModified(bool value);

    // Selection in characters; without a window the getters answer 0 and the setters
    // make the window.
    int SelStart() const;
    void SetSelStart(int value);
    int SelLength() const;
    void SetSelLength(int value);
    String SelText() const;
    void SetSelText(const String& value);  // replaces the selection
    void SelectAll();
    void ClearSelection();
    void Clear() { SetText(String()); }
    void CopyToClipboard();
    void CutToClipboard();
    void PasteFromClipboard();
    void Undo();
    bool CanUndo() const;
    void ClearUndo();

#if HOST_FLAVOUR >= 40
    TImeMode ImeMode() const { return FImeMode; }
    void SetImeMode(TImeMode value) { FImeMode = value; }
    const TImeName& ImeName() const { return FImeName; }
    void SetImeName(const TImeName& value) { FImeName = value; }
#endif

    TNotifyEvent OnChange;

    // Declared for subclasses to publish again: BorderStyle, CharCase, HideSelection,
    // ImeMode, ImeName, MaxLength, ReadOnly, OnChange.
    static const TClassInfo& StaticClassInfo();
    const TClassInfo* ClassInfo() const override;

    void Dispatch(TMessage& Message) override;

protected:
    void CreateParams(TCreateParams& Params) override;
    void CreateWnd() override;
    void DestroyWnd() override;
    // Fires OnChange: from EN_CHANGE, and from a text set on a multi-line or window-less
    // edit (the platform's multi-line edit sends no EN_CHANGE for WM_SETTEXT).
    virtual void Change();

    void CNCommand(TMessage& Message);
    void CMTextChanged(TMessage& Message);

private:
    // Whether the window's multi-line style differs from what CreateParams asks for now.
    bool MultiLineStale();
    bool WindowIsMultiLine() const;

    bool FReadOnly = false;
    bool FHideSelection = true;
    bool FModified = false;
    bool FCreating = false;
    Char FPasswordChar = 0;
    int FMaxLength = 0;
    TBorderStyle FBorderStyle = bsSingle;
    TEditCharCase FCharCase = ecNormal;
#if HOST_FLAVOUR >= 40
    TImeMode FImeMode = imDontCare;
    TImeName FImeName;
#endif
};

// A published edit.
class HOST_API TEdit : public TCustomEdit {
public:
    using TCustomEdit::TCustomEdit;
    String ClassName() const override;
    static const TClassInfo& StaticClassInfo();
    const TClassInfo* ClassInfo() const override;
};

// ---- TCustomListBox ----------------------------------------------------------------------

enum TListBoxStyle : unsigned char { lbStandard, lbOwnerDrawFixed, lbOwnerDrawVariable };

// The item state of an owner-drawn item; bit n is ODS_ bit n of the platform.
enum TOwnerDrawStateFlag : unsigned char {
    odSelected, odGrayed, odDisabled, odChecked, odFocused, odDefault, odHotLight, odInactive,
    odNoAccel, odNoFocusRect, odReserved1, odReserved2, odComboBoxEdit
};
using TOwnerDrawState = Set<TOwnerDrawStateFlag, 16>;

// OnDrawItem(Control, Index, Rect, State): paint item Index into Rect on the list's Canvas.
using TDrawItemEvent = std::function<void(TWinControl* Control, int Index, const TRect& Rect,
                                          TOwnerDrawState State)>;
// OnMeasureItem(Control, Index, Height): Height arrives as ItemHeight (variable style).
using TMeasureItemEvent = std::function<void(TWinControl* Control, int Index, int& Height)>;

// The Items of a list box: the native list's strings, and each item's object through the
// list box's item-data operations. Bad indexes raise EListError "List index out of
// bounds (%d)".
class HOST_API TListBoxStrings : public TStrings {
public:
    explicit TListBoxStrings(TCustomListBox* ListBox) : FListBox(ListBox) {}
    String ClassName() const override;

    TCustomListBox* ListBox() const { return FListBox; }

    int Count() const override;
    int Add(const String& s) override;           // sorted lists put it in its place
    void Insert(int index, const String& s) override;
    void Delete(int index) override;              // through DeleteString
    void Clear() override;                        // through ResetContent
    void Exchange(int a, int b) override;         // items keep their data records
    // The platform list's search for an equal string, ignoring case.
    int IndexOf(const String& s) const override;

protected:
    String Get(int index) const override;
    // Keeps the item's data slot (its record, not only its object) and the selection.
    void Put(int index, const String& s) override;
    TObject* GetObject(int index) const override;  // through GetItemData
    void PutObject(int index, TObject* o) override;  // through SetItemData
    // Redrawing is switched off while an update is under way (WM_SETREDRAW).
    void SetUpdateState(bool updating) override;

private:
    void CheckIndex(int index, int count) const;
    TCustomListBox* FListBox;
};

class HOST_API TCustomListBox : public TWinControl {
public:
    explicit TCustomListBox(TComponent* AOwner);
    ~TCustomListBox() override;
    String ClassName() const override;
    // Declared for subclasses to publish again: BorderStyle, Columns, ExtendedSelect,
    // ImeMode, ImeName, IntegralHeight, ItemHeight, Items (streamed as Items.Strings),
    // MultiSelect, Sorted, Style, TabWidth, OnDrawItem, OnMeasureItem.
    static const TClassInfo& StaticClassInfo();
    const TClassInfo* ClassInfo() const override;

    TStrings* Items() const { return FItems.get(); }
    void SetItems(TStrings* value) { FItems->Assign(value); }

    // The selected item (the caret item of a multi-selection list); -1 when none.
    int ItemIndex() const;
    void SetItemIndex(int value);
    int TopIndex() const;
    void SetTopIndex(int value);

    // The row height. With a window and a fixed row height (lbStandard, lbOwnerDrawFixed)
    // it is the window's own (LB_GETITEMHEIGHT), not the value set; lbStandard rows
    // follow the font. Setting it applies to the owner-draw styles.
    int ItemHeight() const;
    void SetItemHeight(int value);
    // Whether the list shows whole rows only; re-creates the window. Height is then the
    // frame and whole rows (a list no taller than one row keeps its height), with or
    // without a window: the height asked for is rounded down as the platform rounds the
    // window, so the window keeps it and a stored form reads back as it was written.
    // lbOwnerDrawVariable rows are not rounded to.
    bool IntegralHeight() const { return FIntegralHeight; }
    void SetIntegralHeight(bool value);
    TListBoxStyle Style() const { return FStyle; }
    void SetStyle(TListBoxStyle value);
    bool Sorted() const { return FSorted; }
    void SetSorted(bool value);
    bool MultiSelect() const { return FMultiSelect; }
    void SetMultiSelect(bool value);
    bool ExtendedSelect() const { return FExtendedSelect; }
    void SetExtendedSelect(bool value);
    // Number of columns of a multi-column list; 0: one column, scrolling vertically.
    int Columns() const { return FColumns; }
    void SetColumns(int value);
    // Tab stops in dialog units; 0: tabs are not expanded.
    int TabWidth() const { return FTabWidth; }
    void SetTabWidth(int value);
    TBorderStyle BorderStyle() const { return FBorderStyle; }
    void SetBorderStyle(TBorderStyle value);

    // Multi-selection lists.
    int SelCount() const;
    bool Selected(int index) const;
    void SetSelected(int index, bool value);
    void Clear() { FItems->Clear(); }

#if HOST_FLAVOUR >= 40
    TImeMode ImeMode() const { return FImeMode; }
    void SetImeMode(TImeMode value) { FImeMode = value; }
    const TImeName& ImeName() const { return FImeName; }
    void SetImeName(const TImeName& value) { FImeName = value; }
#endif

    // The canvas that owner-drawn items are painted on (bound to the item's DC while
    // an item is drawn; to a DC of the window otherwise).
    TCanvas* Canvas() const;

    // The item at a point of the client area. Existing: only an item whose rectangle
    // holds the point, else -1; otherwise a point below the last item gives Count.
    int ItemAtPos(TPoint Pos, bool Existing);
    // The rectangle of an item in client coordinates; for Index = Count the rectangle a
    // new last item would get; empty for other indexes.
    TRect ItemRect(int Index);

    TDrawItemEvent OnDrawItem;
    TMeasureItemEvent OnMeasureItem;

    // An integral-height list takes the whole-rows height of AHeight.
    void SetBounds(int ALeft, int ATop, int AWidth, int AHeight) override;
    void Dispatch(TMessage& Message) override;

protected:
    friend class TListBoxStrings;

    // A form read: the rows are known now, so the height is fitted to them.
    void Loaded() override;

    void CreateParams(TCreateParams& Params) override;
    void CreateWnd() override;
    // Saves the items (strings and GetItemData), the selection and the top item.
    void DestroyWnd() override;

    // Draws one owner-drawn item: OnDrawItem when assigned, else the item's text on the
    // canvas's brush. The canvas arrives with the list's font and brush, in the
    // highlight colours for a selected item.
    virtual void DrawItem(int Index, const TRect& Rect, TOwnerDrawState State);
    // The height of one item of an lbOwnerDrawVariable list: OnMeasureItem when assigned.
    virtual void MeasureItem(int Index, int& Height);

    // The item-data slot of an item, through which Items keep their objects (Objects,
    // SetObjects, AddObject ...), clear the list (Clear) and delete an item (Delete). The
    // base versions are LB_GETITEMDATA, LB_SETITEMDATA, LB_RESETCONTENT and
    // LB_DELETESTRING on the window (made here when it can be); GetItemData answers the
    // raw slot, LB_ERR (-1) for an index out of range, and the others raise EListError
    // for one. Without any window they act on the saved copy.
#if HOST_FLAVOUR >= 40
    virtual LPARAM GetItemData(int Index);
    virtual void SetItemData(int Index, LPARAM AData);
    virtual void ResetContent();
    virtual void DeleteString(int Index);
#endif

    void CNCommand(TMessage& Message);
    // Sets up the canvas on the item's DC, calls DrawItem (or fills the rectangle of an
    // item-less focus draw) and draws the focus rectangle. Subclasses may change the
    // DRAWITEMSTRUCT's rcItem before calling this handler.
    void CNDrawItem(TMessage& Message);
    // Answers ItemHeight; MeasureItem for each item of an lbOwnerDrawVariable list.
    void CNMeasureItem(TMessage& Message);

private:
#if HOST_FLAVOUR < 40
    // The 3.x list box keeps these to itself: nothing overrides them.
    LPARAM GetItemData(int Index);
    void SetItemData(int Index, LPARAM AData);
    void ResetContent();
    void DeleteString(int Index);
#endif
    struct SavedItem {
        String Text;
        LPARAM Data = 0;
    };

    // The window, made when one can be made; nullptr when the list box works on its
    // saved copy (no window and no parent, or being destroyed).
    HWND ListWindow() const;
    void SetColumnWidth();
    void ApplyStyleChange();
    // The height an integral-height list of the given height has: its frame and the
    // whole rows that fit, rounded down as the platform rounds its window.
    int WholeRowsHeight(int height) const;
    // The row height rounding goes by: the window's, else the fixed height or the font's.
    int RowHeight() const;
    // Fits the height to whole rows after something they depend on changed.
    void FitRows();
    int InsertSaved(int index, const String& s);

    std::unique_ptr<TListBoxStrings> FItems;
    std::unique_ptr<TControlCanvas> FCanvas;
    std::vector<SavedItem> FSaved;  // the items while there is no window
    int FSavedItemIndex = -1;
    int FSavedTopIndex = 0;
    int FItemHeight = 16;
    int FColumns = 0;
    int FTabWidth = 0;
    TListBoxStyle FStyle = lbStandard;
    TBorderStyle FBorderStyle = bsSingle;
    bool FIntegralHeight = false;
    bool FSorted = false;
    bool FMultiSelect = false;
    bool FExtendedSelect = true;
    bool FCreatingWnd = false;    // inside CreateWnd: no second window from ListWindow
    bool FDestroyingWnd = false;  // inside DestroyWnd: none made while the old one goes
#if HOST_FLAVOUR >= 40
    TImeMode FImeMode = imDontCare;
    TImeName FImeName;
#endif
};

// A published list box.
class HOST_API TListBox : public TCustomListBox {
public:
    using TCustomListBox::TCustomListBox;
    String ClassName() const override;
    static const TClassInfo& StaticClassInfo();
    const TClassInfo* ClassInfo() const override;
};

// ---- TCheckBox ---------------------------------------------------------------------------

// A BUTTON window of the check-box kind whose state is the object's: the window only
// shows it. A click (or the space key) on it goes through Toggle, which moves to the
// next state (unchecked, checked, then grayed when AllowGrayed) and so raises OnClick;
// so does a change of State or Checked in code, but not while a form is read.
class HOST_API TCheckBox : public TWinControl {
public:
    explicit TCheckBox(TComponent* AOwner);
    String ClassName() const override;
    static const TClassInfo& StaticClassInfo();
    const TClassInfo* ClassInfo() const override;

    bool Checked() const { return FState == cbChecked; }
    void SetChecked(bool value) { SetState(value ? cbChecked : cbUnchecked); }
    TCheckBoxState State() const { return FState; }
    void SetState(TCheckBoxState value);
    // Whether a click may lead to cbGrayed (code may set it either way).
    bool AllowGrayed() const { return FAllowGrayed; }
    void SetAllowGrayed(bool value);

    void Dispatch(TMessage& Message) override;

protected:
    void CreateParams(TCreateParams& Params) override;
    void CreateWnd() override;
    virtual void Toggle();
    void CNCommand(TMessage& Message);

private:
    TCheckBoxState FState = cbUnchecked;
    bool FAllowGrayed = false;
};

// ---- TLabel ------------------------------------------------------------------------------

// A caption painted in the label's font: aligned in its width, on its colour or, when
// Transparent, on its parent's background (what the parent erases with: a windowed
// label shows no sibling beneath it). AutoSize fits the bounds to the text whenever the
// text, the font or the bounds change, keeping the edge the alignment holds; it needs no
// window, so the size is the same before the window is made and after.
class HOST_API TLabel : public TCustomControl {
public:
    explicit TLabel(TComponent* AOwner);
    String ClassName() const override;
    static const TClassInfo& StaticClassInfo();
    const TClassInfo* ClassInfo() const override;

    TAlignment Alignment() const { return FAlignment; }
    void SetAlignment(TAlignment value);
    bool AutoSize() const { return FAutoSize; }
    void SetAutoSize(bool value);
    bool Transparent() const { return FTransparent; }
    void SetTransparent(bool value);

    // With AutoSize the size is the caption's, whatever size is asked for; the edge the
    // alignment holds is where the asked bounds put it.
    void SetBounds(int ALeft, int ATop, int AWidth, int AHeight) override;
    void Dispatch(TMessage& Message) override;

protected:
    void CreateParams(TCreateParams& Params) override;
    void Loaded() override;
    void Paint() override;
    // Fits the bounds to the caption when AutoSize, with or without a window; a form
    // being read is fitted once, when it is loaded.
    void AdjustBounds();

private:
    // The flags DrawText lays the caption out with.
    UINT TextFlags() const;

    TAlignment FAlignment = taLeftJustify;
    bool FAutoSize = true;
    bool FTransparent = false;
};

}  // namespace host
