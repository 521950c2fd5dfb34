#pragma once
// The lists that the drop-down edit drops down under its cell: TPopupListbox, a pick list
// whose chosen caption becomes the edit's text, and TPopupCheckListbox, a check list whose
// checked captions make the edit's text as the check-list value text.
//
// Both are bordered tool windows re-parented to the desktop that never take the keyboard
// focus: the edit keeps it and forwards its keys to the open list. Both search their items
// incrementally as the user types. They reach the edit that owns them through its
// TPopupListOwner interface (a list whose owner has none simply reports to nobody).
//
// Check-list value text: the comma text of the captions of the checked items, in list
// order. A caption holding a blank, a control character, a comma or a double quote is
// enclosed in double quotes with inner double quotes doubled; an empty caption is written
// as nothing between its commas, and as two double quotes when it comes last (a lone
// empty caption, or the last of several, so that readers that drop what a trailing comma
// names keep it too). Reading checks, for each name in order, the first item whose caption
// equals it exactly; names that match nothing are ignored and nothing is unchecked.

#include "inplace/CheckListBox.h"
#include "inplace/PopupListOwner.h"
#include "package/Config.h"

#include "host/StdCtrls.h"

#include <cstdint>
#include <functional>
#include <vector>

namespace varnel {

// Milliseconds of a steady clock that may wrap (GetTickCount when empty); the tests drive
// the search's pauses through it.
using TTickSource = std::function<std::uint32_t()>;

// The pick list.
class VARNEL_API TPopupListbox : public host::TCustomListBox {
public:
    explicit TPopupListbox(TComponent* AOwner);
    String ClassName() const override;

    const String& SearchText() const { return FSearchText; }
    TTickSource TickSource;

protected:
    void CreateParams(host::TCreateParams& Params) override;
    void CreateWnd() override;
    void KeyPress(host::Char& Key) override;
    void MouseUp(host::TMouseButton Button, host::TShiftState Shift, int X, int Y) override;
    void MouseDown(host::TMouseButton Button, host::TShiftState Shift, int X, int Y) override;

private:
    String FSearchText;
    int FLastKeyTime = 0;
};

// The check list.
class VARNEL_API TPopupCheckListbox : public TCheckListBox {
public:
    explicit TPopupCheckListbox(TComponent* AOwner);
    String ClassName() const override;

    // Checks the items that the value text names.
    void SetStrValue(const String& Value);
    // The value text of the checked items.
    String GetStrValue();
    // SetStrValue for a list just filled with Captions, in their order and none of its
    // items with a state yet: the captions come from Captions rather than from the
    // window. Returns the value text GetStrValue then gives. Any other list is read as
    // SetStrValue reads it.
    String CheckNames(const String& Value, const std::vector<String>& Captions);

    const String& SearchText() const { return FSearchText; }
    TTickSource TickSource;

protected:
    void CreateParams(host::TCreateParams& Params) override;
    void CreateWnd() override;
    void KeyPress(host::Char& Key) override;

private:
    String FSearchText;
    int FLastKeyTime = 0;
};

}  // namespace varnel
