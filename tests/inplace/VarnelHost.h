#pragma once
// The drop-down edit on the suites' test host: TVarnelProbe is a probed TVarnelEdit whose
// list opens inside a work area the test may set, and VarnelTest a fixture that shows it
// over a cell of the host with the host's answers given for that cell.

#include "EditorHost.h"
#include "Support.h"

#include <optional>
#include <string>

namespace itest {

using varnel::TEditStyle;
using varnel::TVarnelEdit;

inline std::string StyleName(TEditStyle style) {
    switch (style) {
    case varnel::etsSimple: return "simple";
    case varnel::etsEllipsis: return "ellipsis";
    case varnel::etsPickList: return "pick list";
    case varnel::etsCheckList: return "check list";
    case varnel::etsAuto: return "auto";
    case varnel::etsPickListEllipsis: return "pick list with an ellipsis";
    }
    return "?";
}

class TVarnelProbe : public TProbeEditOf<TVarnelEdit> {
public:
    using TProbeEditOf<TVarnelEdit>::TProbeEditOf;
    // The screen area a list may open in; unset: the monitor's work area.
    std::optional<TRect> WorkArea;

protected:
    TRect ListWorkArea(const TRect& Cell) const override {
        return WorkArea ? *WorkArea : TVarnelEdit::ListWorkArea(Cell);
    }
};

using TVarnelHost = TEditorHostOf<TVarnelProbe>;

class VarnelTest : public EditorTestOf<TVarnelHost> {
protected:
    static constexpr TRect Cell = host::Bounds(20, 20, 130, 18);

    // The editor refreshed for a cell of the given style and value (as the host does when
    // it binds it), shown there with the focus, nothing left to paint, the log empty and
    // recording.
    void Open(TEditStyle style, const String& data = L"", bool readOnly = false) {
        Host()->Style = style;
        Host()->Data = data;
        Host()->ReadOnlyAnswer = readOnly;
        Host()->SetFocus();
        Editor()->UpdateContents();
        ShowAt(Cell);
        Host()->Record(Log);
        Log.Clear();
    }

    HWND ListWindow() const {
        host::TWinControl* list = Editor()->ActiveList();
        return list ? list->Handle() : nullptr;
    }

    // Client coordinates of the editor's button centre.
    TPoint ButtonCentre() const {
        const TRect b = Editor()->ButtonRect();
        return TPoint{(b.Left + b.Right) / 2, (b.Top + b.Bottom) / 2};
    }
};

}  // namespace itest
