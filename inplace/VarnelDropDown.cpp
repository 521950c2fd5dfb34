// The list of TVarnelEdit and the keys: dropping the list down under the cell (inside
// the work area of the cell's monitor), closing it with or without taking its value, the
// drop-down keys, key and character messages forwarded to the open list, and the click
// key that stands for the ellipsis button.
//
// One choice is one commit: a value reaches ValidateData only from a list that was down
// when it was chosen, so a list that reports its close twice commits once; a list in which
// nothing was chosen hands nothing over. A close that
// does not accept gives the text back as it was when the list dropped down, so browsing
// with Up and Down and then Escape leaves nothing behind.
#include "inplace/VarnelEdit.h"

#include "inplace/EditorAccessibility.h"

#include "inplace/PopupLists.h"

#include <algorithm>

namespace varnel {

namespace {

constexpr int kMaxRows = 8;  // rows shown at most; more scroll

TRect WindowRectOf(HWND w) {
    RECT r;
    ::GetWindowRect(w, &r);
    return TRect{r.left, r.top, r.right, r.bottom};
}

// Frees whatever list the reference holds when the scope ends, also when it fails.
class OwnedStrings {
public:
    explicit OwnedStrings(TStrings* list) noexcept : FList(list) {}
    OwnedStrings(const OwnedStrings&) = delete;
    OwnedStrings& operator=(const OwnedStrings&) = delete;
    ~OwnedStrings() { delete FList; }
    TStrings*& Ref() noexcept { return FList; }

private:
    TStrings* FList;
};

}  // namespace

// ---- where the list opens ---------------------------------------------------------------------

TRect TVarnelEdit::ListWorkArea(const TRect& Cell) const {
    RECT cell{Cell.Left, Cell.Top, Cell.Right, Cell.Bottom};
    MONITORINFO info{};
    info.cbSize = sizeof info;
    if (!::GetMonitorInfoW(::MonitorFromRect(&cell, MONITOR_DEFAULTTONEAREST), &info)) {
        RECT work{};
        ::SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
        return TRect{work.left, work.top, work.right, work.bottom};
    }
    return TRect{info.rcWork.left, info.rcWork.top, info.rcWork.right, info.rcWork.bottom};
}

TPoint TVarnelEdit::ListPosition(int ListWidth, int ListHeight) const {
    const TRect cell = WindowRectOf(WindowHandle());
    const TRect work = ListWorkArea(cell);
    int y = cell.Bottom;
    if (y + ListHeight > work.Bottom) {
        const int above = cell.Top - ListHeight;
        // Above when it fits there; when it fits on neither side, on the side with more
        // room, kept inside the work area.
        if (above >= work.Top || cell.Top - work.Top > work.Bottom - cell.Bottom) y = above;
        y = std::max(std::min(y, work.Bottom - ListHeight), work.Top);
    }
    int x = cell.Left;
    if (x + ListWidth > work.Right) x = work.Right - ListWidth;
    x = std::max(x, work.Left);
    return TPoint{x, y};
}

// ---- the list's value ---------------------------------------------------------------------------

String TVarnelEdit::ListValue() {
    if (auto* check = dynamic_cast<TPopupCheckListbox*>(FDropList)) return check->GetStrValue();
    if (FDropList) {
        const int index = FDropList->ItemIndex();
        return index >= 0 ? FDropList->Items()->Strings(index) : String();
    }
    return Text();
}

bool TVarnelEdit::ListHasChoice(const String& Value) {
    if (dynamic_cast<TPopupCheckListbox*>(FDropList)) return Value != FChecksAtDropDown;
    return FDropList && FDropList->ItemIndex() >= 0;
}

// ---- closing ------------------------------------------------------------------------------------

void TVarnelEdit::CloseUp(bool Accept) {
    // Ends the editor's own tracking of a press, or a list's.
    if (HWND capture = ::GetCapture()) ::SendMessageW(capture, WM_CANCELMODE, 0, 0);
    const bool wasDown = FListVisible;
    if (FListVisible) {
        if (FActiveList && FActiveList->HandleAllocated())
            ::SetWindowPos(FActiveList->WindowHandle(), nullptr, 0, 0, 0, 0,
                           SWP_NOZORDER | SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE | SWP_HIDEWINDOW);
        FListVisible = false;
        if (FAccessibility && HandleAllocated()) {
            TEditorAccessibility::Raise(EVENT_OBJECT_STATECHANGE, WindowHandle(), CHILDID_SELF);
            if (::GetFocus() == WindowHandle()) TEditorAccessibility::Raise(EVENT_OBJECT_FOCUS, WindowHandle(), CHILDID_SELF);
        }
        TellListChange(elShown);
    }
    Invalidate();
    // A list style takes a value only from a list that was down; the plain and ellipsis
    // styles take the text.
    if (HasList() && !wasDown) return;
    // A list in which nothing is chosen (no item selected, no check changed) gives nothing:
    // Enter there keeps the text as it was, and no value is lost to an empty choice.
    // Read once (hiding the list changes nothing of it): a check list's value text is read
    // from every item, a round trip to the window each.
    const String value = Accept ? ListValue() : String();
    if (Accept && HasList() && !ListHasChoice(value)) Accept = false;
    if (!Accept) {
        if (wasDown && Text() != FTextAtDropDown) SetText(FTextAtDropDown);
        return;
    }
    if (ReadOnly()) return;
    FCancelUpdate = true;
    host::TComponentWatch watch(this);
    ValidateData(value, FCancelUpdate);
    if (!watch.Gone()) SetText(value);
}

// ---- dropping down --------------------------------------------------------------------------------

void TVarnelEdit::DropDown() {
    if (FListVisible || !FActiveList || !FDropList) return;
    host::TCustomListBox* list = FDropList;
    auto* check = dynamic_cast<TPopupCheckListbox*>(list);
    list->SetWidth(Width());
    list->SetColor(Color());
    list->Font()->Assign(Font());
    // The host's handlers may end the editor or refresh it for another style.
    host::TComponentWatch watch(this);
    const std::vector<String> captions = FillDropList();
    if (watch.Gone() || FDropList != list) return;
    const int rows = std::min(static_cast<int>(captions.size()), kMaxRows);
    list->SetHeight(list->ItemHeight() * rows + list->ScaleValue(4));  // 4 pixels at 96 DPI
    // The value the host stores for the cell, not what the editor shows now.
    String value;
    bool pwd = false;
    GetEditData(value, pwd);
    if (watch.Gone() || FDropList != list) return;
    const int index = PreselectIndex(captions, value);
    list->SetItemIndex(index);
    if (check) {
        FChecksAtDropDown = check->CheckNames(value, captions);
    } else {
        list->SetItemIndex(index);
    }
    WidenDropList(captions);
    const TPoint at = ListPosition(list->Width(), list->Height());
    ::SetWindowPos(list->Handle(), HWND_TOP, at.X, at.Y, 0, 0, SWP_NOSIZE | SWP_NOACTIVATE | SWP_SHOWWINDOW);
    FTextAtDropDown = Text();
    FListVisible = true;
    Invalidate();
    ::SetFocus(Handle());
    if (FAccessibility) {
        TEditorAccessibility::Raise(EVENT_OBJECT_STATECHANGE, WindowHandle(), CHILDID_SELF);
        RaiseListItem(EVENT_OBJECT_FOCUS);
    }
    TellListChange(elShown);
}

// A fresh list goes to the host, which fills it or puts one of its own in its place;
// whichever it is, its captions (and objects) are copied in one update of the list, and
// the editor frees it.
std::vector<String> TVarnelEdit::FillDropList() {
    OwnedStrings picks(new host::TStringList);
    host::TComponentWatch watch(this);
    GetPickList(picks.Ref());
    if (watch.Gone() || !FDropList) return {};
    std::vector<String> captions;
    const TStrings* source = picks.Ref();
    const int n = source ? source->Count() : 0;
    captions.reserve(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) captions.push_back(source->Strings(i));
    FDropList->HandleNeeded();  // so that the update below keeps the window from redrawing
    TStrings* items = FDropList->Items();
    items->BeginUpdate();
    try {
        items->Clear();
        ::SendMessageW(FDropList->Handle(), LB_INITSTORAGE, static_cast<WPARAM>(n), 0);
        for (int i = 0; i < n; ++i) {
            const String& caption = captions[static_cast<std::size_t>(i)];
            if (TObject* object = source->Objects(i)) items->AddObject(caption, object);
            else items->Add(caption);
        }
    } catch (...) {
        items->EndUpdate();
        throw;
    }
    items->EndUpdate();
    return captions;
}

int TVarnelEdit::PreselectIndex(const std::vector<String>& Captions, const String& Value) {
    const auto exact = std::find(Captions.begin(), Captions.end(), Value);
    if (exact != Captions.end()) return static_cast<int>(exact - Captions.begin());
    // Nothing but an empty caption equals the empty text.
    if (Value.empty() || Captions.empty()) return -1;
    // Over the captions in memory: the platform list measures both strings for every
    // comparison, and a check-list value of 10,000 names took 0.5 s against 10,000 captions.
    for (std::size_t i = 0; i < Captions.size(); ++i)
        if (host::AnsiSameText(Captions[i], Value)) return static_cast<int>(i);
    return -1;
}

namespace {

// Widths of captions in a device context's font without a call to the platform per
// caption: the advance widths of the Latin characters are read once, and a caption made
// of them is as wide as their sum. Others are measured.
class CaptionWidths {
public:
    explicit CaptionWidths(HDC DC) : FDC(DC) {
        FHaveTable = ::GetCharWidth32W(DC, kFirst, kLast, FAdvance);
        TEXTMETRICW metrics{};
        if (::GetTextMetricsW(DC, &metrics)) FOverhang = metrics.tmOverhang;
    }

    // The sum of the advances; -1 when the caption holds a character outside the table.
    int Estimate(const String& Caption) const {
        if (!FHaveTable) return -1;
        int width = 0;
        for (Char c : Caption) {
            if (c < kFirst || c > kLast) return -1;
            width += FAdvance[c - kFirst];
        }
        return Caption.empty() ? 0 : width + FOverhang;
    }

    int Measure(const String& Caption) const {
        SIZE size{};
        ::GetTextExtentPoint32W(FDC, Caption.c_str(), static_cast<int>(Caption.size()), &size);
        return size.cx;
    }

private:
    static constexpr UINT kFirst = 0x20;
    static constexpr UINT kLast = 0x24F;  // Basic Latin to Latin Extended-B
    HDC FDC;
    INT FAdvance[kLast - kFirst + 1]{};
    int FOverhang = 0;
    bool FHaveTable = false;
};

}  // namespace

// The widest of the captions in the list's font, measured on the list window's context.
// The list's font goes out of the context before the context goes back (the guards end
// in the reverse order of their making), and nothing else runs while it is in: the
// list is sized only after the context went back.
int TVarnelEdit::WidestCaption(const std::vector<String>& Captions) {
    const host::gdi::WindowDC dc(FDropList->Handle());
    if (!dc) return 0;
    const host::gdi::Selection font(dc.Get(), FDropList->Font()->Handle());
    const CaptionWidths widths(dc.Get());
    int widest = 0;
    std::size_t widestAt = Captions.size();
    int estimatedWidest = -1;
    for (std::size_t i = 0; i < Captions.size(); ++i) {
        const int estimate = widths.Estimate(Captions[i]);
        if (estimate < 0) widest = std::max(widest, widths.Measure(Captions[i]));
        else if (estimate > estimatedWidest) {
            estimatedWidest = estimate;
            widestAt = i;
        }
    }
    if (widestAt < Captions.size()) widest = std::max(widest, widths.Measure(Captions[widestAt]));
    return widest;
}

// The check list's captions come after its check strip, which counts too. The caption
// that the table finds widest is measured to be sure of it.
void TVarnelEdit::WidenDropList(const std::vector<String>& Captions) {
    host::TCustomListBox* list = FDropList;
    auto* check = dynamic_cast<TPopupCheckListbox*>(list);
    const int strip = check ? check->GetCheckWidth() : 0;
    const int width = std::max(list->ClientWidth(), WidestCaption(Captions) + strip);
    if (width != list->ClientWidth()) list->SetClientWidth(width);
}

void TVarnelEdit::ListMouseUp(TObject*, TMouseButton Button, TShiftState, int X, int Y) {
    if (Button != host::mbLeft || !FActiveList) return;
    CloseUp(host::PtInRect(FActiveList->ClientRect(), TPoint{X, Y}));
}

// ---- keys ---------------------------------------------------------------------------------------------

void TVarnelEdit::DoDropDownKeys(Word& Key, TShiftState Shift) {
    const bool alt = Shift.Contains(host::ssAlt);
    switch (Key) {
    case VK_UP:
    case VK_DOWN:
        if (alt) {
            if (FListVisible) CloseUp(true);
            else DropDown();
            Key = 0;
        } else if (FListVisible && !ReadOnly()) {
            SetText(ListValue());
        }
        break;
    case VK_RETURN:
        if (!alt && FListVisible) {
            CloseUp(true);
            Key = 0;
        }
        break;
    case VK_ESCAPE:
        if (!alt && FListVisible) {
            CloseUp(false);
            Key = 0;
        }
        break;
    default: break;
    }
}

void TVarnelEdit::RemovePendingChar(Char Expected) {
    HWND w = WindowHandle();
    MSG msg;
    if (Expected && (!::PeekMessageW(&msg, w, WM_CHAR, WM_CHAR, PM_NOREMOVE) || msg.message != WM_CHAR ||
                     msg.wParam != Expected))
        return;
    // A quit request met on the way is put back.
    if (::PeekMessageW(&msg, w, WM_CHAR, WM_CHAR, PM_REMOVE) && msg.message == WM_QUIT)
        ::PostQuitMessage(static_cast<int>(msg.wParam));
}

// Key messages of a list style go through the drop-down keys first; what they leave goes
// to the open list. Characters are characters: they go to the open list (its search, the
// check list's space bar) or, with the list closed, to the edit. A key the drop-down keys
// used is used up whole: the character it typed (Enter, Escape) goes nowhere.
void TVarnelEdit::WndProc(TMessage& Message) {
    if (HasList()) {
        switch (Message.Msg) {
        case WM_KEYDOWN:
        case WM_SYSKEYDOWN: {
            const TShiftState shift = host::KeyDataToShiftState(Message.KeyData());
            Word key = Message.WParamLo();
            const Word pressed = key;
            host::TComponentWatch watch(this);  // a choice's commit may end the editor
            // The host's click key and Ctrl+Enter are the ellipsis beside the arrow, before
            // the list's keys (Ctrl+Enter is no Enter): an open list closes without a choice.
            if (FEditStyle == etsPickListEllipsis) {
                Word clickKey = 0;
                TShiftState clickShift;
                GetClickKey(clickKey, clickShift);
                if (watch.Gone()) return;
                const bool ctrlEnter = key == VK_RETURN && shift == TShiftState{host::ssCtrl};
                if (ctrlEnter || (clickKey != 0 && key == clickKey && shift == clickShift)) {
                    if (FListVisible) CloseUp(false);
                    if (watch.Gone()) return;
                    EditButtonClick();
                    if (watch.Gone()) return;
                    RemovePendingChar(0);
                    Message.Result = 0;
                    return;
                }
            }
            DoDropDownKeys(key, shift);
            if (watch.Gone()) return;
            if (key == 0) {
                if (pressed == VK_RETURN || pressed == VK_ESCAPE) RemovePendingChar(static_cast<Char>(pressed));
                Message.Result = 0;
                return;
            }
            if (FListVisible && FActiveList) {
                const int before = FDropList ? FDropList->ItemIndex() : -1;
                ::SendMessageW(FActiveList->Handle(), Message.Msg, Message.WParam, Message.LParam);
                if (FDropList && FDropList->ItemIndex() != before) {
                    RaiseListItem(EVENT_OBJECT_SELECTION);
                    RaiseListItem(EVENT_OBJECT_FOCUS);
                    TellListChange(elCurrent);
                }
                DoDropDownKeys(key, shift);
                return;
            }
            break;
        }
        case WM_CHAR:
        case WM_MOUSEWHEEL:
            // The wheel scrolls an open list; over a closed one it changes nothing.
            if (FListVisible && FActiveList) {
                ::SendMessageW(FActiveList->Handle(), Message.Msg, Message.WParam, Message.LParam);
                return;
            }
            break;
        default: break;
        }
    }
    TCustomInplaceEdit::WndProc(Message);
}

// The host's click key on an ellipsis editor is the button: one click, and the character
// the key may have typed goes nowhere.
void TVarnelEdit::KeyDown(Word& Key, TShiftState Shift) {
    Word clickKey = 0;
    TShiftState clickShift;
    host::TComponentWatch watch(this);
    GetClickKey(clickKey, clickShift);
    if (watch.Gone()) {
        Key = 0;
        return;
    }
    if (FEditStyle == etsEllipsis && clickKey != 0 && Key == clickKey && Shift == clickShift) {
        EditButtonClick();
        if (watch.Gone()) {
            Key = 0;
            return;
        }
        RemovePendingChar(0);
        Key = 0;
        return;
    }
    TCustomInplaceEdit::KeyDown(Key, Shift);
}

}  // namespace varnel
