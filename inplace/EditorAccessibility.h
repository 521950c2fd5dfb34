#pragma once
// What accessibility clients (screen readers, UI Automation through its bridge) read of the
// drop-down edit and its lists. The edit answers as the cell it edits: named after its row
// (the host tells the name, SetAccessibleName), an editable text for the plain and ellipsis
// styles, a combo box for the list styles, expanded while its list is down, whose one child
// is the list. The list is a list of its captions; in the check list each item carries its
// check state. Default actions (open and close the list, press the ellipsis button, choose
// or check an item) are posted to the editor and run from the message loop, never inside a
// client's call.
//
// The objects reach the editor only through TEditorAccessibility, which cuts them off when
// their window goes, their list is freed, or the editor goes: a copy a client still holds
// then answers RPC_E_DISCONNECTED without touching anything. Nothing is made before a
// client asks (WM_GETOBJECT), so an editor that no client reads pays nothing.

#include "host/StdCtrls.h"

#include <windows.h>
#include <oleacc.h>

namespace varnel {

class TVarnelEdit;
class TAccessibleEditor;
class TAccessibleDropList;

// Posted by the accessible objects to the editor's window: WParam the action, LParam the
// item index where the action names one.
inline constexpr UINT CM_EDITORACCESSIBLEACTION = host::CM_BASE + 0x0A10;
enum TEditorAction : WPARAM {
    eaDefault,     // the editor's default action (open or close the list, press the button)
    eaItemDefault  // the default action of list item LParam (choose it, or toggle its check)
};

// Sent by the editor to its parent window as what a client reads of its list changes,
// whether or not a client asked the editor itself (its host may answer for it): WParam the
// change, LParam the index of the item it names.
inline constexpr UINT CM_EDITORLISTCHANGE = host::CM_BASE + 0x0A11;
enum TEditorListChange : WPARAM {
    elShown,    // the list dropped down or closed
    elCurrent,  // the open list's current item moved (by the keys)
    elChecked   // a check list's item was checked or unchecked
};

class TEditorAccessibility {
public:
    explicit TEditorAccessibility(TVarnelEdit* Editor) : FEditor(Editor) {}
    ~TEditorAccessibility();
    TEditorAccessibility(const TEditorAccessibility&) = delete;
    TEditorAccessibility& operator=(const TEditorAccessibility&) = delete;

    TVarnelEdit* Editor() const { return FEditor; }

    // The answers to WM_GETOBJECT for the client area of the editor and of its list; 0 when
    // the object cannot be handed out (then the inherited answer is given).
    LRESULT AnswerEditor(WPARAM wParam);
    LRESULT AnswerList(host::TCustomListBox* List, WPARAM wParam);
    // The editor's window goes; a list goes (its window, or the list itself).
    void EditorWindowGone();
    void ListGone(const host::TCustomListBox* List);

    // The object of the editor's current list, one reference for the caller (nullptr when
    // there is no list or it has no window).
    IAccessible* ListObject();
    // Runs a posted action on the editor (whichever client, Active Accessibility's or UI
    // Automation's, posted it).
    static void Action(TVarnelEdit* Editor, WPARAM What, LPARAM Index);

    // Raises an event for the client area of a window (Child 0: the object itself).
    static void Raise(DWORD Event, HWND Window, LONG Child);
    // A key as a reader speaks a shortcut: "F2", "Ctrl+E", "Shift+F4"; empty for no key.
    static host::String KeyText(host::Word key, host::TShiftState shift);

private:
    TVarnelEdit* FEditor;
    TAccessibleEditor* FEditorObject = nullptr;  // one reference held
    TAccessibleDropList* FListObject = nullptr;  // one reference held
};

}  // namespace varnel
