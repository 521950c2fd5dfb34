// The pop-up lists as windows and input: their window parameters (bordered tool windows,
// the pick list topmost), their creation re-parented to the desktop with the native list
// told it has the focus without taking it, the incremental search, the pick list's mouse
// and the check list's keys. The check-list value text is in CheckListValue.cpp.
#include "inplace/PopupLists.h"

namespace varnel {

namespace {

constexpr int kSearchPause = 2000;  // ms between two characters of one search
constexpr size_t kSearchLength = 32;

TPopupListOwner* ListOwner(TComponent* Owner) { return dynamic_cast<TPopupListOwner*>(Owner); }

std::uint32_t Now(const TTickSource& Ticks) { return Ticks ? Ticks() : ::GetTickCount(); }

// The window becomes a child of the desktop, so it may extend past its edit's form, while
// its parent control stays the edit. The native list is told directly that it has the
// focus (it draws its focus item and never asks for the focus on a click); the focus
// itself stays where it is.
void BecomeDesktopPopup(HWND Window, WNDPROC NativeProc) {
    ::SetParent(Window, nullptr);
    ::CallWindowProcW(NativeProc, Window, WM_SETFOCUS, 0, 0);
}

// Backspace and Escape clear the search text and go on; a printable character extends it
// (after a pause, starts it anew), selects the first item that begins with it and goes no
// further.
void IncrementalSearch(host::TCustomListBox* List, String& SearchText, int& LastKeyTime, const TTickSource& Ticks,
                       host::Char& Key) {
    if (Key == 8 || Key == 27) {
        SearchText.clear();
        return;
    }
    if (Key < 32) return;
    const std::uint32_t t = Now(Ticks);
    if (static_cast<std::int32_t>(t - static_cast<std::uint32_t>(LastKeyTime)) > kSearchPause) SearchText.clear();
    LastKeyTime = static_cast<int>(t);
    if (SearchText.size() < kSearchLength) SearchText += Key;
    // -1: the whole list from the top. (Its 16-bit form 0xFFFF would start a list of more
    // than 65,536 items in the middle.)
    ::SendMessageW(List->Handle(), LB_SELECTSTRING, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(SearchText.c_str()));
    Key = 0;
}

}  // namespace

// ---- TPopupListbox ------------------------------------------------------------------------

TPopupListbox::TPopupListbox(TComponent* AOwner) : host::TCustomListBox(AOwner) {}

String TPopupListbox::ClassName() const { return L"TPopupListbox"; }

void TPopupListbox::CreateParams(host::TCreateParams& Params) {
    host::TCustomListBox::CreateParams(Params);
    Params.Style |= WS_BORDER;
    Params.ExStyle = WS_EX_TOOLWINDOW | WS_EX_TOPMOST;
#if HOST_FLAVOUR >= 40
    if (UseRightToLeftReading()) Params.ExStyle |= WS_EX_RTLREADING;
    if (UseRightToLeftScrollBar()) Params.ExStyle |= WS_EX_LEFTSCROLLBAR;
    if (UseRightToLeftAlignment()) Params.ExStyle |= WS_EX_RIGHT;
#endif
    Params.WindowClass.style = CS_SAVEBITS;  // no CS_DBLCLKS: a second click is a click
}

void TPopupListbox::CreateWnd() {
    host::TCustomListBox::CreateWnd();
    BecomeDesktopPopup(WindowHandle(), DefWndProc());
}

void TPopupListbox::KeyPress(host::Char& Key) {
    IncrementalSearch(this, FSearchText, FLastKeyTime, TickSource, Key);
    host::TCustomListBox::KeyPress(Key);
}

void TPopupListbox::MouseDown(host::TMouseButton Button, host::TShiftState Shift, int X, int Y) {
    const int index = ItemAtPos(host::TPoint{X, Y}, true);
    if (index >= 0) SetItemIndex(index);
    host::TCustomListBox::MouseDown(Button, Shift, X, Y);
}

// The base fires OnMouseUp (the owner's handler closes the list for the left button);
// then, for any button, the owner closes the list itself, accepting a release inside it.
void TPopupListbox::MouseUp(host::TMouseButton Button, host::TShiftState Shift, int X, int Y) {
    host::TCustomListBox::MouseUp(Button, Shift, X, Y);
    if (TPopupListOwner* owner = ListOwner(Owner())) owner->CloseUp(X >= 0 && Y >= 0 && X < Width() && Y < Height());
}

// ---- TPopupCheckListbox ---------------------------------------------------------------------

TPopupCheckListbox::TPopupCheckListbox(TComponent* AOwner) : TCheckListBox(AOwner) {}

String TPopupCheckListbox::ClassName() const { return L"TPopupCheckListbox"; }

void TPopupCheckListbox::CreateParams(host::TCreateParams& Params) {
    TCheckListBox::CreateParams(Params);  // owner-drawn
    Params.Style |= WS_BORDER;
    Params.ExStyle = WS_EX_TOOLWINDOW;
    Params.WindowClass.style = CS_SAVEBITS;
}

void TPopupCheckListbox::CreateWnd() {
    TCheckListBox::CreateWnd();
    BecomeDesktopPopup(WindowHandle(), DefWndProc());
}

// A space only toggles; other characters search. Whatever the key, the owner's text
// follows the checks at once, unless the owner is read-only. A release of the mouse only
// fires OnMouseUp: closing is the owner's decision there.
void TPopupCheckListbox::KeyPress(host::Char& Key) {
    if (Key != L' ') IncrementalSearch(this, FSearchText, FLastKeyTime, TickSource, Key);
    TCheckListBox::KeyPress(Key);
    if (TPopupListOwner* owner = ListOwner(Owner()); owner && !owner->EditReadOnly()) owner->SetEditText(GetStrValue());
}

}  // namespace varnel
