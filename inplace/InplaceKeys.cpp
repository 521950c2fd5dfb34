// Keys, characters and double clicks of the in-place edit: what it forwards to its host
// (navigation and command keys, every character, key releases and double clicks), what it
// keeps for itself (F2 and Enter work on the selection), and what a read-only editor
// refuses (changing keys, characters, paste, cut and clear).
//
// Characters are UTF-16 code units. Every unit from 32 up is printable. The two halves of
// a surrogate pair are one character: the host and the read-only rule decide on the first
// half, and the second half follows it into the edit window or is dropped with it: no
// answer splits a pair.
#include "inplace/InplaceEdit.h"

namespace varnel {

namespace {

bool IsLeadSurrogate(Char c) { return c >= 0xD800 && c <= 0xDBFF; }
bool IsTrailSurrogate(Char c) { return c >= 0xDC00 && c <= 0xDFFF; }

struct Selection {
    DWORD Start = 0;
    DWORD End = 0;
    DWORD Length = 0;
};

Selection ReadSelection(HWND w) {
    Selection s;
    ::SendMessageW(w, EM_GETSEL, reinterpret_cast<WPARAM>(&s.Start), reinterpret_cast<LPARAM>(&s.End));
    s.Length = static_cast<DWORD>(::GetWindowTextLengthW(w));
    return s;
}

}  // namespace

bool TCustomInplaceEdit::CaretAtLeftEdge() const {
    const Selection s = ReadSelection(WindowHandle());
    return s.Start == 0 && (s.End == 0 || s.End == s.Length);
}

bool TCustomInplaceEdit::CaretAtRightEdge() const {
    const Selection s = ReadSelection(WindowHandle());
    return (s.Start == 0 || s.End == s.Start) && s.End == s.Length;
}

void TCustomInplaceEdit::KeyDown(Word& Key, TShiftState Shift) {
    // Every key handed to the host may end the editor (a handler closing the page): then
    // nothing more is done, and the key is used up.
    host::TComponentWatch watch(this);
    auto forward = [&] {
        KeydownParent(Key, Shift);
        if (!watch.Gone()) return true;
        Key = 0;
        return false;
    };
    const bool edges = FOptions.Contains(eosAlwaysShowEditor);
    switch (Key) {
    case VK_TAB:
        if (!Shift.Contains(host::ssAlt) && !forward()) return;
        break;
    case VK_RETURN:
    case VK_ESCAPE:
    case VK_PRIOR:
    case VK_NEXT:
    case VK_UP:
    case VK_DOWN:
        if (!forward()) return;
        break;
    case VK_INSERT:
        if (Shift.Empty()) {
            if (!forward()) return;
        } else if (Shift == TShiftState{host::ssShift} && ReadOnly()) Key = 0;  // Shift+Insert pastes
        break;
    case VK_LEFT:
    case VK_HOME:
        if (edges && (Shift.Contains(host::ssCtrl) || CaretAtLeftEdge()) && !forward()) return;
        break;
    case VK_RIGHT:
    case VK_END:
        if (edges && (Shift.Contains(host::ssCtrl) || CaretAtRightEdge()) && !forward()) return;
        break;
    case VK_F2:
        if (!forward()) return;
        if (Key == VK_F2) {
            Deselect();
            Key = 0;
            return;
        }
        break;
    default: break;
    }
    if (Key == VK_DELETE && ReadOnly()) Key = 0;  // Delete and Shift+Delete (cut)
    if (Key != 0) TCustomEdit::KeyDown(Key, Shift);
}

void TCustomInplaceEdit::KeyPress(Char& Key) {
    if (Key == 27) FCancelUpdate = true;  // before the host sees it: the host may close the editor
    host::TComponentWatch watch(this);
    KeyPressParent(Key);
    if (watch.Gone()) {
        Key = 0;
        return;
    }
    if (Key >= 32 && ReadOnly()) {
        Key = 0;
        RefusalBeep();
    }
    switch (Key) {
    case 9:
    case 27: Key = 0; break;
    case 13: {
        // Enter toggles between the whole text selected and the caret at its end.
        const Selection s = ReadSelection(Handle());
        if (s.Start == 0 && s.End == s.Length) Deselect();
        else SelectAll();
        Key = 0;
        break;
    }
    case 8:    // Backspace
    case 22:   // Ctrl+V
    case 24:   // Ctrl+X
        if (ReadOnly()) Key = 0;
        break;
    default: break;  // printable characters of a read-only editor are gone already
    }
    if (Key != 0) TCustomEdit::KeyPress(Key);
}

void TCustomInplaceEdit::RefusalBeep() { ::MessageBeep(0); }

void TCustomInplaceEdit::KeyUp(Word& Key, TShiftState Shift) { KeyUpParent(Key, Shift); }

void TCustomInplaceEdit::DblClick() { DblClickParent(); }

void TCustomInplaceEdit::WMChar(TMessage& Message) {
    const Char c = static_cast<Char>(Message.CharCode());
    const TLeadUnit lead = FLeadUnit;
    FLeadUnit = TLeadUnit::None;
    if (IsTrailSurrogate(c) && lead != TLeadUnit::None) {
        if (lead == TLeadUnit::Delivered) DefaultHandler(Message);
        return;
    }
    FDeliveredChar = 0;
    TCustomEdit::Dispatch(Message);
    // The first half went in only when what reached the window is a first half too (the
    // host may have replaced it).
    if (IsLeadSurrogate(c)) FLeadUnit = IsLeadSurrogate(FDeliveredChar) ? TLeadUnit::Delivered : TLeadUnit::Dropped;
}

void TCustomInplaceEdit::WMPaste(TMessage& Message) {
    if (!ReadOnly()) TCustomEdit::Dispatch(Message);
}

void TCustomInplaceEdit::WMCut(TMessage& Message) {
    if (!ReadOnly()) TCustomEdit::Dispatch(Message);
}

void TCustomInplaceEdit::WMClear(TMessage& Message) {
    if (!ReadOnly()) TCustomEdit::Dispatch(Message);
}

}  // namespace varnel
