#pragma once
// The design surface: a form in design state and what a developer does on it. The form
// and every control on it get a replacement window procedure that takes the mouse and the
// keyboard away from them (their own handling never runs; a click selects), so a tree
// view does not expand and an editor never opens. Drops (a palette class, then a click or
// a dragged rectangle; a container takes the children dropped on it), selection (click,
// Shift+click, a rubber band on the form), eight grab handles around the selection that
// resize, moving by drag, arrow keys (a pixel; with Shift the grid), Delete, a snap grid
// and unique names (VarnelView1, VarnelView2) live here.

#include "host/Forms.h"

#include <array>
#include <functional>
#include <vector>

namespace designer {

using host::String;

// The form being designed: written and read as a TForm, shown as a child window of the
// designer's surface.
class TDesignForm : public host::TForm {
public:
    TDesignForm(HWND Surface);
    String ClassName() const override { return L"TForm"; }

protected:
    void CreateParams(host::TCreateParams& Params) override;

private:
    HWND FSurface;
};

enum THandleKind : unsigned char { hkTopLeft, hkTop, hkTopRight, hkRight, hkBottomRight, hkBottom, hkBottomLeft, hkLeft };

class TFormDesigner {
public:
    // The form is made in the surface window, named Form1.
    explicit TFormDesigner(HWND Surface);
    ~TFormDesigner();
    TFormDesigner(const TFormDesigner&) = delete;
    TFormDesigner& operator=(const TFormDesigner&) = delete;

    TDesignForm* Form() const { return FForm; }

    // ---- the grid ----
    int GridSize() const { return FGrid; }
    void SetGridSize(int Value);
    bool SnapToGrid() const { return FSnap; }
    void SetSnapToGrid(bool Value) { FSnap = Value; }
    int Snap(int Value) const;

    // ---- dropping ----
    // The class the next press on the form drops (a palette button sets it).
    const host::TClassInfo* DropClass() const { return FDropClass; }
    void SetDropClass(const host::TClassInfo* Class) { FDropClass = Class; }
    // Makes a component of Class on Parent (a container of the form, or the form) with
    // the rectangle given in Parent's client coordinates; an empty rectangle keeps the
    // class's own size at its top-left corner. Selects it.
    host::TControl* Drop(const host::TClassInfo* Class, host::TWinControl* Parent, host::TRect Bounds);
    // The first free name of a class's components: its name without the "T" and a number.
    String UniqueName(const String& ClassName) const;

    // ---- selection ----
    const std::vector<host::TControl*>& Selection() const { return FSelection; }
    void Select(host::TControl* Control, bool Add = false);
    void SetSelection(const std::vector<host::TControl*>& Controls);
    void ClearSelection() { SetSelection({}); }
    bool IsSelected(host::TControl* Control) const;
    // The grab handle of kind Kind around the single selected control; nullptr when not
    // exactly one control is selected.
    HWND GrabHandle(THandleKind Kind) const;

    // ---- editing ----
    void DeleteSelection();
    // Moves the selection by (DX, DY) pixels.
    void Nudge(int DX, int DY);
    // Every control of the form, parents before their children.
    std::vector<host::TControl*> Controls() const;
    // Hands every control of the form (read from a stream, say) to the designer.
    void Adopt();
    // Destroys every component of the form (before a new form is read into it).
    void ClearForm();

    // A press, drag or resize is under way (its end records it).
    bool Dragging() const { return FDrag != dgNone; }

    // A change by a gesture is complete (a drop, a move, a resize, a deletion).
    std::function<void()> OnChanged;
    std::function<void()> OnSelectionChange;
    // A drop used the drop class up: the palette goes back to the arrow.
    std::function<void()> OnDropDone;
    // A key the surface does not handle (Ctrl+Z ...), for the designer's commands.
    std::function<bool(UINT Key, host::TShiftState Shift)> OnShortcut;

    // The window procedure of the grab handles.
    LRESULT HandleMessage(HWND Window, UINT Msg, WPARAM WParam, LPARAM LParam);

private:
    enum TDrag : unsigned char { dgNone, dgDrop, dgRubber, dgMove, dgResize };

    void Hook(host::TControl* Control);
    // The designer's answer to a message of a control of the form; false: the control's
    // own handling runs (painting, sizing ...).
    bool DesignMessage(host::TControl* Sender, host::TMessage& Message);
    host::TPoint ToForm(host::TControl* Sender, host::TPoint P) const;
    host::TRect FormRect(host::TControl* Control) const;
    host::TWinControl* ContainerAt(host::TControl* Sender) const;
    void MouseDown(host::TControl* Sender, host::TPoint P, bool Shift);
    void MouseMove(host::TPoint P);
    void MouseUp(host::TPoint P, bool Shift);
    void CancelDrag();
    bool KeyDown(UINT Key, host::TShiftState Shift);
    void DrawBand();
    void UpdateHandles();
    void DestroyHandles();
    void Changed();
    void SelectionChanged();

    HWND FSurface;
    TDesignForm* FForm = nullptr;
    int FGrid = 8;
    bool FSnap = true;
    const host::TClassInfo* FDropClass = nullptr;
    std::vector<host::TControl*> FSelection;
    std::array<HWND, 8> FHandles{};
    bool FHandlesActive = false;

    TDrag FDrag = dgNone;
    host::TPoint FStart;
    host::TPoint FLast;
    host::TWinControl* FDropParent = nullptr;
    THandleKind FResizeKind = hkTopLeft;
    std::vector<host::TRect> FOriginal;  // the selection's bounds at the press
    bool FMoved = false;
    bool FBandShown = false;
    host::TRect FBand;
};

}  // namespace designer
