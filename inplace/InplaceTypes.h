#pragma once
// Types shared by the in-place editors and the controls that host them.

#include "host/Classes.h"

#include <functional>

namespace varnel {

using host::String;
using host::TShiftState;
using host::TStrings;
using host::Word;

// The kind of editor wanted for a cell; etsAuto behaves as etsSimple. etsPickListEllipsis
// is a pick list with an ellipsis button beside its arrow (a colour: its names, and a
// dialog for any other), the host hearing of the ellipsis as of etsEllipsis's button.
enum TEditStyle : unsigned char { etsSimple, etsEllipsis, etsPickList, etsCheckList, etsAuto, etsPickListEllipsis };

enum TEditOption : unsigned char { eosAlwaysShowEditor };
using TeditOptions = host::Set<TEditOption, 8>;

// Declared for applications that describe their data; nothing in the package uses it.
enum TIEDataType : unsigned char { iedBoolean, iedInteger, iedCurrency, iedPicklist, iedChecklist };

class TCustomInplaceEdit;

// Callbacks of an editor to its host; Sender is always the firing editor.
using TIEGetEditDataEvent = std::function<void(TCustomInplaceEdit* Sender, String& AData, bool& Pwd)>;
using TIEValidateDataEvent = std::function<void(TCustomInplaceEdit* Sender, const String& AData, bool& aCancel)>;
using TIEGetEditstyleEvent = std::function<void(TCustomInplaceEdit* Sender, TEditStyle& aEditstyle)>;
using TIEGetPickListEvent = std::function<void(TCustomInplaceEdit* Sender, TStrings*& aPickList)>;
using TIEGetReadOnlyEvent = std::function<void(TCustomInplaceEdit* Sender, bool& aReadOnly)>;
using TIEEditButtonClickEvent = std::function<void(TCustomInplaceEdit* Sender)>;
using TIEHideEditorEvent = std::function<void(TCustomInplaceEdit* Sender)>;
using TIEUpdateDataEvent = std::function<void(TCustomInplaceEdit* Sender)>;
using TIEGetClickKeyEvent = std::function<void(TCustomInplaceEdit* Sender, Word& aKey, TShiftState& aShift)>;
using TIEUpdateEditEvent = std::function<void(TCustomInplaceEdit* Sender)>;

}  // namespace varnel
