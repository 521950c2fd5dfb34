// The palette page "Standard". The classes are the host's and already known to the form
// reader; the page is the designer's choice. They are registered from the program, which
// has no palette bitmaps: each gets the default picture.

#include "Standard.h"

#include "host/Packages.h"

namespace designer {

void RegisterStandardPage() {
    host::RegisterComponents(L"Standard", {&TLabel::StaticClassInfo(), &TEdit::StaticClassInfo(),
                                           &TCheckBox::StaticClassInfo(), &TListBox::StaticClassInfo(),
                                           &TTreeView::StaticClassInfo(), &TPanel::StaticClassInfo()});
}

}  // namespace designer
