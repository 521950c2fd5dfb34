#pragma once
// The palette page "Standard": the host library's own published controls.

#include "host/ComCtrls.h"
#include "host/ExtCtrls.h"
#include "host/StdCtrls.h"

namespace designer {

using host::String;
using host::TCheckBox;
using host::TEdit;
using host::TLabel;
using host::TListBox;
using host::TPanel;
using host::TTreeView;

// Puts the host's label, edit, check box, list box, tree view and panel on the palette
// page "Standard". Safe to call again.
void RegisterStandardPage();

}  // namespace designer
