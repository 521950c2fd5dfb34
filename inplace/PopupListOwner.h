#pragma once
// What a dropped-down list needs of the edit that owns it. The drop-down edit creates its
// list with itself as the list's owner and implements this interface beside its edit
// classes; the lists find it by a cast of their Owner and call nothing else of the edit.

#include "inplace/InplaceTypes.h"

namespace varnel {

class TPopupListOwner {
public:
    // Closes the dropped-down list; Accept: the list's choice becomes the edit's value.
    virtual void CloseUp(bool Accept) = 0;
    // The edit's text, which the check list rewrites as the user checks items.
    virtual String EditText() const = 0;
    virtual void SetEditText(const String& Value) = 0;
    // A read-only edit lets the user browse the list but takes nothing from it.
    virtual bool EditReadOnly() const = 0;

protected:
    TPopupListOwner() = default;
    TPopupListOwner(const TPopupListOwner&) = default;
    TPopupListOwner& operator=(const TPopupListOwner&) = default;
    ~TPopupListOwner() = default;
};

}  // namespace varnel
