// The designer's undo and redo history of form states.

#include "History.h"

#include <utility>

namespace designer {

void THistory::Reset(TFormState State) {
    FUndo.clear();
    FRedo.clear();
    FCurrent = std::move(State);
}

bool THistory::Record(TFormState State) {
    if (State.Text == FCurrent.Text) {
        FCurrent.Selected = std::move(State.Selected);
        return false;
    }
    FUndo.push_back(std::move(FCurrent));
    FCurrent = std::move(State);
    FRedo.clear();
    return true;
}

const TFormState& THistory::Undo() {
    if (!FUndo.empty()) {
        FRedo.push_back(std::move(FCurrent));
        FCurrent = std::move(FUndo.back());
        FUndo.pop_back();
    }
    return FCurrent;
}

const TFormState& THistory::Redo() {
    if (!FRedo.empty()) {
        FUndo.push_back(std::move(FCurrent));
        FCurrent = std::move(FRedo.back());
        FRedo.pop_back();
    }
    return FCurrent;
}

}  // namespace designer
