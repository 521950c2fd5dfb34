// TCustomEdit: the EDIT window class of the platform, superclassed.
#include "host/StdCtrls.h"

namespace host {

TCustomEdit::TCustomEdit(TComponent* AOwner) : TWinControl(AOwner) {
    // The native edit captures the mouse and tracks its own selection.
    SetControlStyle(TControlStyle{csClickEvents, csSetCaption, csDoubleClicks, csFixedHeight});
    SetBounds(Left(), Top(), 121, 21);
    SetTabStop(true);
    SetParentColor(false);
}

TCustomEdit::~TCustomEdit() = default;

String TCustomEdit::ClassName() const { return L"TCustomEdit"; }
String TEdit::ClassName() const { return L"TEdit"; }

// Turns the properties into window styles on top of what the base class sets up. MultiLineStale
// also calls it with a throwaway structure, so an override must only fill in Params and have no
// other effect.
void TCustomEdit::CreateParams(TCreateParams& Params) {
    TWinControl::CreateParams(Params);
    CreateSubClass(Params, L"EDIT");
    Params.Style |= ES_AUTOHSCROLL | ES_AUTOVSCROLL;
    if (FPasswordChar != 0) Params.Style |= ES_PASSWORD;
    if (FReadOnly) Params.Style |= ES_READONLY;
    if (FCharCase == ecUpperCase) Params.Style |= ES_UPPERCASE;
    else if (FCharCase == ecLowerCase) Params.Style |= ES_LOWERCASE;
    if (!FHideSelection) Params.Style |= ES_NOHIDESEL;
    // Every border style except bsNone is applied as a single border.
    if (FBorderStyle != bsNone) ApplyBorderStyle(Params, bsSingle);
}

void TCustomEdit::CreateWnd() {
    // The text given at creation, or set right after it, is no change of the user's.
    FCreating = true;
    // The flag has to be cleared when creation fails too; otherwise CNCommand would go on
    // swallowing the change notices of a later window.
    try {
        TWinControl::CreateWnd();
    } catch (...) {
        FCreating = false;
        throw;
    }
    FCreating = false;
    HWND w = WindowHandle();
    // The limit and the modified flag are no window styles, so each new window is told them by
    // message. A limit of 0 means the largest the edit control allows. FModified carries the flag
    // over from the window before.
    SendMessageW(w, EM_LIMITTEXT, static_cast<WPARAM>(FMaxLength), 0);
    SendMessageW(w, EM_SETMODIFY, FModified ? TRUE : FALSE, 0);
    // A multi-line window ignores it; CreateParams then decided against masking.
    if (FPasswordChar != 0) SendMessageW(w, EM_SETPASSWORDCHAR, FPasswordChar, 0);
}

void TCustomEdit::DestroyWnd() {
    // The flag lives in the window, so it is fetched before the base class destroys it. CreateWnd
    // hands it to the next window, and the flag thus survives RecreateWnd.
    if (HandleAllocated()) FModified = SendMessageW(WindowHandle(), EM_GETMODIFY, 0, 0) != 0;
    TWinControl::DestroyWnd();
}

// Asks the living window, not the properties, so a window must exist.
bool TCustomEdit::WindowIsMultiLine() const {
    return (GetWindowLongW(WindowHandle(), GWL_STYLE) & ES_MULTILINE) != 0;
}

// Works out the styles a new window would get now and compares them with those of the present one.
// True means only a new window can bring the two into line.
bool TCustomEdit::MultiLineStale() {
    TCreateParams params;
    CreateParams(params);
    return ((params.Style & ES_MULTILINE) != 0) != WindowIsMultiLine();
}

void TCustomEdit::SetReadOnly(bool value) {
    if (FReadOnly == value) return;
    FReadOnly = value;
    // The platform can switch this on a living window. Without one, CreateParams picks the value
    // up later.
    if (HandleAllocated()) SendMessageW(WindowHandle(), EM_SETREADONLY, value ? TRUE : FALSE, 0);
}

void TCustomEdit::SetPasswordChar(Char value) {
    if (FPasswordChar == value) return;
    // Stored before the check below, because MultiLineStale runs CreateParams, which reads it.
    FPasswordChar = value;
    if (!HandleAllocated()) return;
    // The platform reads ES_MULTILINE only when the window is made, and its multi-line
    // edit does not mask: a subclass that chooses the multi-line style by the password
    // character gets a new window of the right kind.
    if (MultiLineStale()) {
        RecreateWnd();
        return;
    }
    // A value of 0 ends the masking and shows the text itself.
    SendMessageW(WindowHandle(), EM_SETPASSWORDCHAR, value, 0);
    Invalidate();
}

void TCustomEdit::SetMaxLength(int value) {
    if (FMaxLength == value) return;
    FMaxLength = value;
    // The limit holds for what the user enters; text already there or set by the program is not
    // cut.
    if (HandleAllocated()) SendMessageW(WindowHandle(), EM_LIMITTEXT, static_cast<WPARAM>(value), 0);
}

void TCustomEdit::SetBorderStyle(TBorderStyle value) {
    if (FBorderStyle == value) return;
    FBorderStyle = value;
    // The border is settled by CreateParams, so a living window is made anew. The letter case and
    // the hiding of the selection below work the same way.
    if (HandleAllocated()) RecreateWnd();
}

void TCustomEdit::SetCharCase(TEditCharCase value) {
    if (FCharCase == value) return;
    FCharCase = value;
    if (HandleAllocated()) RecreateWnd();
}

void TCustomEdit::SetHideSelection(bool value) {
    if (FHideSelection == value) return;
    FHideSelection = value;
    if (HandleAllocated()) RecreateWnd();
}

// While a window exists its own flag counts, since typing sets that one and leaves FModified as it
// was.
bool TCustomEdit::Modified() const {
    if (HandleAllocated()) return SendMessageW(WindowHandle(), EM_GETMODIFY, 0, 0) != 0;
    return FModified;
}

void TCustomEdit::SetModified(bool value) {
    FModified = value;
    if (HandleAllocated()) SendMessageW(WindowHandle(), EM_SETMODIFY, value ? TRUE : FALSE, 0);
}

int TCustomEdit::SelStart() const {
    if (!HandleAllocated()) return 0;
    DWORD start = 0, end = 0;
    // The positions come back through the two pointers, because the return value has only 16 bits
    // for each.
    SendMessageW(WindowHandle(), EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
    return static_cast<int>(start);
}

int TCustomEdit::SelLength() const {
    if (!HandleAllocated()) return 0;
    DWORD start = 0, end = 0;
    SendMessageW(WindowHandle(), EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
    return static_cast<int>(end - start);
}

void TCustomEdit::SetSelStart(int value) {
    // Equal ends select nothing and put the caret at value, so SetSelLength has to be called after
    // this, not before.
    SendMessageW(Handle(), EM_SETSEL, static_cast<WPARAM>(value), static_cast<LPARAM>(value));
}

void TCustomEdit::SetSelLength(int value) {
    HWND w = Handle();
    DWORD start = 0, end = 0;
    SendMessageW(w, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
    // Keeps the start and moves the end: with the start at 2 a length of 3 selects positions 2 to
    // 5. A length of 0 drops the selection.
    SendMessageW(w, EM_SETSEL, start, static_cast<LPARAM>(static_cast<int>(start) + value));
}

String TCustomEdit::SelText() const {
    if (!HandleAllocated()) return String();
    DWORD start = 0, end = 0;
    SendMessageW(WindowHandle(), EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
    String text = Text();
    // Covers an empty selection and a start beyond the text, where substr could throw. An end
    // beyond the text is harmless, as substr stops at the last character. For "abcd" with start 1
    // and end 3 the result is "bc".
    if (start >= text.size() || end <= start) return String();
    return text.substr(start, end - start);
}

void TCustomEdit::SetSelText(const String& value) {
    // TRUE lets the user undo the replacement. With nothing selected the text goes in at the
    // caret.
    SendMessageW(Handle(), EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(value.c_str()));
}

// An end of -1 stands for the end of the text.
void TCustomEdit::SelectAll() { SendMessageW(Handle(), EM_SETSEL, 0, -1); }
void TCustomEdit::ClearSelection() { SendMessageW(Handle(), WM_CLEAR, 0, 0); }
void TCustomEdit::CopyToClipboard() { SendMessageW(Handle(), WM_COPY, 0, 0); }
void TCustomEdit::CutToClipboard() { SendMessageW(Handle(), WM_CUT, 0, 0); }
void TCustomEdit::PasteFromClipboard() { SendMessageW(Handle(), WM_PASTE, 0, 0); }
void TCustomEdit::Undo() { SendMessageW(Handle(), WM_UNDO, 0, 0); }
void TCustomEdit::ClearUndo() { SendMessageW(Handle(), EM_EMPTYUNDOBUFFER, 0, 0); }

bool TCustomEdit::CanUndo() const {
    return HandleAllocated() && SendMessageW(WindowHandle(), EM_CANUNDO, 0, 0) != 0;
}

void TCustomEdit::Change() {
    if (OnChange) OnChange(this);
}

void TCustomEdit::CNCommand(TMessage& Message) {
    // Other notifications are ignored, and so is EN_CHANGE while CreateWnd is running.
    if (Message.NotifyCode() == EN_CHANGE && !FCreating) Change();
}

void TCustomEdit::CMTextChanged(TMessage& Message) {
    // The base class handles the message first, so an OnChange handler runs after it. A multi-line
    // window sends no EN_CHANGE when its text is set as a whole, and without a window nothing
    // would send one, so Change is called here. Calling it for a single-line window as well would
    // report one change twice.
    TWinControl::Dispatch(Message);
    // A single-line window reports the new text itself through EN_CHANGE.
    if (!HandleAllocated() || WindowIsMultiLine()) Change();
}

void TCustomEdit::Dispatch(TMessage& Message) {
    switch (Message.Msg) {
    // CN_COMMAND ends here and does not reach the base class, whereas CMTextChanged passes its
    // message on itself.
    case CN_COMMAND: CNCommand(Message); break;
    case CM_TEXTCHANGED: CMTextChanged(Message); break;
    default: TWinControl::Dispatch(Message);
    }
}

}  // namespace host
