#pragma once
// TCustomInplaceEdit: a borderless edit that floats over one cell of a host control and
// is moved, shown and hidden by that host. It knows nothing about what the cell stands
// for: the text, whether to mask it, whether it may change, the style and the list to
// drop down are asked for through callback events, and the keys, characters and double
// clicks it does not keep are handed to the host through further events. The host wires
// them all when it creates the editor, makes itself the editor's parent and sets
// ParentControl.
//
// The window is created unmasked, and so multi-line (only a multi-line edit honours the
// formatting rectangle that keeps the text off the cell's edges); a value fetched as
// masked switches it to a single-line password window and back, keeping its place,
// visibility, text, selection and focus.

#include "inplace/InplaceTypes.h"
#include "package/Config.h"

#include "host/StdCtrls.h"

#include <cstdint>

namespace varnel {

using host::Char;
using host::TKeyEvent;
using host::TKeyPressEvent;
using host::TMessage;
using host::TNotifyEvent;
using host::TRect;
using host::TWinControl;

class VARNEL_API TCustomInplaceEdit : public host::TCustomEdit {
public:
    explicit TCustomInplaceEdit(host::TComponent* AOwner);
    ~TCustomInplaceEdit() override;
    String ClassName() const override;

    // ---- written by the host ----

    // The host control: gets the focus back, receives the repaints and stays its form's
    // active control while the editor has the focus. Not owned; the editor lets go of it
    // when it is destroyed first.
    TWinControl* ParentControl() const { return FParentControl; }
    void SetParentControl(TWinControl* value);
    // Message time of the host's last left-button press; 0 once the editor's next press
    // has consumed it.
    std::int32_t ClickTime() const { return FClickTime; }
    void SetClickTime(std::int32_t value) { FClickTime = value; }
    // While set, the host's next commit of the text is skipped. Esc sets it.
    bool CancelUpdate() const { return FCancelUpdate; }
    void SetCancelUpdate(bool value) { FCancelUpdate = value; }
    // Empty when created; eosAlwaysShowEditor forwards Left, Right, Home and End at the
    // text's edges.
    TeditOptions Options() const { return FOptions; }
    void SetOptions(TeditOptions value) { FOptions = value; }

    // ---- placement, in the host's client coordinates ----

    // Shows the editor at R (hides it for an empty R) and repaints both windows.
    void Move(const TRect& R) { InternalMove(R, true); }
    // As Move, but an editor that is already shown is not repainted at its new place.
    void UpdateLoc(const TRect& R) { InternalMove(R, false); }
    void Hide();
    // Repaints the editor and the host's area under it without the host erasing it first.
    void Invalidate() override;
    // Sets the text area inside the window and scrolls the caret into view.
    virtual void BoundsChanged();
    bool PosEqual(const TRect& R) const;
    // Whether the editor's window is shown (its Visible property is not used).
    bool Visible() const;
    // The Windows focus, only for a shown editor.
    void SetFocus() override;
    // Nothing selected, the caret after the last character.
    void Deselect();

    // ---- data: each fires its event when assigned; unassigned, arguments keep their values ----

    void GetEditData(String& AData, bool& Pwd);
    void ValidateData(const String& AData, bool& aCancel);
    void GetEditstyle(TEditStyle& aEditstyle);
    void GetPickList(TStrings*& aPickList);
    void GetReadOnly(bool& aReadOnly);
    void GetClickKey(Word& aKey, TShiftState& aShift);
    void EditButtonClick();
    void HideEditor();
    void UpdateData();
    void UpdateEdit();
    // Loads the host's value: its text, masked when the host says so.
    virtual void UpdateContents();

    // ---- forwarding to the host, by the same rule ----

    void KeyUpParent(Word& Key, TShiftState Shift);
    void KeydownParent(Word& Key, TShiftState Shift);
    void KeyPressParent(Char& Key);
    void DblClickParent();

    TIEGetEditDataEvent OnGetEditData;
    TIEValidateDataEvent OnValidateData;
    TIEGetEditstyleEvent OnGetEditstyle;
    TIEGetPickListEvent OnGetPickList;
    TIEGetReadOnlyEvent OnGetReadOnly;
    TIEEditButtonClickEvent OnEditButtonClick;
    TIEHideEditorEvent OnHideEditor;
    TIEUpdateDataEvent OnUpdateData;
    TIEGetClickKeyEvent OnGetClickKey;
    TIEUpdateEditEvent OnUpdateEdit;
    TKeyEvent OnKeyUpParent;
    TKeyEvent OnKeyDownParent;
    TKeyPressEvent OnKeyPressParent;
    TNotifyEvent OnDblClickParent;

    void WndProc(TMessage& Message) override;
    void Dispatch(TMessage& Message) override;
    void DefaultHandler(TMessage& Message) override;

protected:
    void CreateParams(host::TCreateParams& Params) override;
    void Notification(host::TComponent* AComponent, host::TOperation Operation) override;

    void InternalMove(const TRect& R, bool Redraw);

    void DblClick() override;
    void KeyDown(Word& Key, TShiftState Shift) override;
    void KeyPress(Char& Key) override;
    void KeyUp(Word& Key, TShiftState Shift) override;
    // The sound of a printable character that a read-only editor refuses: the default beep.
    virtual void RefusalBeep();

    // Shared with the host (CancelUpdate): a subclass hands it to ValidateData itself, so
    // that whatever the host's handler does with it stays.
    bool FCancelUpdate = false;

    void CMShowingChanged(TMessage& Message);
    void CMRecreateWnd(TMessage& Message);
    void WMPaste(TMessage& Message);
    void WMCut(TMessage& Message);
    void WMClear(TMessage& Message);
    void WMChar(TMessage& Message);

private:
    // What became of the first half of a surrogate pair; the second half shares it.
    enum class TLeadUnit : unsigned char { None, Delivered, Dropped };

    bool CaretAtLeftEdge() const;
    bool CaretAtRightEdge() const;

    TWinControl* FParentControl = nullptr;
    TeditOptions FOptions;
    std::int32_t FClickTime = 0;
    TLeadUnit FLeadUnit = TLeadUnit::None;
    Char FDeliveredChar = 0;  // the character that last reached the edit window, 0 for none
};

}  // namespace varnel
