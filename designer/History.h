#pragma once
// One history of the form for undo and redo: every designer action and every property
// change ends in a state of the form (its text as the writer writes it, and the names of
// the components selected), and undo and redo step between those states. A step that
// leaves the text as it was makes no entry; a new step after an undo drops what could
// have been redone.

#include "host/SysUtils.h"

#include <vector>

namespace designer {

using host::String;

struct TFormState {
    String Text;
    std::vector<String> Selected;
};

class THistory {
public:
    // Starts over at State, with nothing to undo or redo.
    void Reset(TFormState State);
    // The form is now State: an entry when its text changed, else only the selection is kept.
    bool Record(TFormState State);
    // The selection changed, the form did not: the current state keeps the new selection.
    void KeepSelection(std::vector<String> Selected) { FCurrent.Selected = std::move(Selected); }
    bool CanUndo() const { return !FUndo.empty(); }
    bool CanRedo() const { return !FRedo.empty(); }
    int UndoCount() const { return static_cast<int>(FUndo.size()); }
    int RedoCount() const { return static_cast<int>(FRedo.size()); }
    // The state to go back (or forward) to; the history moves with it.
    const TFormState& Undo();
    const TFormState& Redo();
    const TFormState& Current() const { return FCurrent; }

private:
    std::vector<TFormState> FUndo;
    std::vector<TFormState> FRedo;
    TFormState FCurrent;
};

}  // namespace designer
