// TCustomListBox and its Items: the LISTBOX window class of the platform, superclassed.
#include "host/StdCtrls.h"

#include <algorithm>
#include <utility>

namespace host {

namespace {

TRect ToTRect(const RECT& r) { return TRect{r.left, r.top, r.right, r.bottom}; }

// The native list answers LB_ERR (-1) or LB_ERRSPACE (-2) when it cannot take a string, so callers
// test for any negative result.
[[noreturn]] void ListSpaceError() { throw EOutOfResources(L"Not enough memory for the list box items"); }

}  // namespace

// ---- TListBoxStrings -------------------------------------------------------------------

String TListBoxStrings::ClassName() const { return L"TListBoxStrings"; }

// The count is passed in so that Insert can allow one more: with 3 items it passes 4, index 3
// appends and index 4 is an error.
void TListBoxStrings::CheckIndex(int index, int count) const {
    if (index < 0 || index >= count) Error(L"List index out of bounds (%d)", index);
}

// The items live in one of two places: in the native list while there is a window, in FSaved
// otherwise. Each method here asks ListWindow first and works on the one that holds them. The
// asking may itself create the window.
int TListBoxStrings::Count() const {
    if (HWND w = FListBox->ListWindow()) return static_cast<int>(SendMessageW(w, LB_GETCOUNT, 0, 0));
    return static_cast<int>(FListBox->FSaved.size());
}

String TListBoxStrings::Get(int index) const {
    HWND w = FListBox->ListWindow();
    if (!w) {
        CheckIndex(index, static_cast<int>(FListBox->FSaved.size()));
        return FListBox->FSaved[static_cast<size_t>(index)].Text;
    }
    LRESULT len = SendMessageW(w, LB_GETTEXTLEN, static_cast<WPARAM>(index), 0);
    if (len == LB_ERR || index < 0) Error(L"List index out of bounds (%d)", index);
    // LB_GETTEXTLEN does not count the terminator, which LB_GETTEXT writes too, hence the extra
    // character. The string is then cut to what was really copied, as the length asked for may be
    // larger than the text.
    String s(static_cast<size_t>(len) + 1, L'\0');
    LRESULT got = SendMessageW(w, LB_GETTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(s.data()));
    s.resize(got > 0 ? static_cast<size_t>(got) : 0);
    return s;
}

int TListBoxStrings::Add(const String& s) {
    HWND w = FListBox->ListWindow();
    // Index -1 lets InsertSaved choose the place: the end, or the sorted position. With a window
    // LB_ADDSTRING makes the same choice, so the result is not always the last index.
    if (!w) return FListBox->InsertSaved(-1, s);
    LRESULT r = SendMessageW(w, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(s.c_str()));
    if (r < 0) ListSpaceError();
    return static_cast<int>(r);
}

void TListBoxStrings::Insert(int index, const String& s) {
    HWND w = FListBox->ListWindow();
    if (!w) {
        CheckIndex(index, static_cast<int>(FListBox->FSaved.size()) + 1);
        FListBox->InsertSaved(index, s);
        return;
    }
    // LB_INSERTSTRING takes -1 for the end; a list of strings does not.
    CheckIndex(index, Count() + 1);
    // LB_INSERTSTRING puts the string exactly at index even in a sorted list; InsertSaved does the
    // same for an index that is not negative.
    LRESULT r = SendMessageW(w, LB_INSERTSTRING, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(s.c_str()));
    if (r < 0) ListSpaceError();
}

void TListBoxStrings::Delete(int index) {
    HWND w = FListBox->ListWindow();
    if (!w) {
        auto& saved = FListBox->FSaved;
        CheckIndex(index, static_cast<int>(saved.size()));
        saved.erase(saved.begin() + index);
        return;
    }
    CheckIndex(index, Count());
    // Goes through the list box and not straight to the window, so that a subclass can release
    // what it keeps for the item.
    FListBox->DeleteString(index);
}

void TListBoxStrings::Clear() {
    if (!FListBox->ListWindow()) {
        FListBox->FSaved.clear();
        // The saved selection and top row would otherwise refer to items that are gone.
        FListBox->FSavedItemIndex = -1;
        FListBox->FSavedTopIndex = 0;
        return;
    }
    FListBox->ResetContent();
}

TObject* TListBoxStrings::GetObject(int index) const {
    if (!FListBox->ListWindow()) {
        CheckIndex(index, static_cast<int>(FListBox->FSaved.size()));
        return reinterpret_cast<TObject*>(FListBox->FSaved[static_cast<size_t>(index)].Data);
    }
    // Needed before the cast: GetItemData answers LB_ERR for a bad index, which would come back as
    // a pointer. The object itself is only referred to; nothing here deletes it.
    CheckIndex(index, Count());
    return reinterpret_cast<TObject*>(FListBox->GetItemData(index));
}

void TListBoxStrings::PutObject(int index, TObject* o) {
    if (!FListBox->ListWindow()) {
        CheckIndex(index, static_cast<int>(FListBox->FSaved.size()));
        FListBox->FSaved[static_cast<size_t>(index)].Data = reinterpret_cast<LPARAM>(o);
        return;
    }
    CheckIndex(index, Count());
    FListBox->SetItemData(index, reinterpret_cast<LPARAM>(o));
}

void TListBoxStrings::Put(int index, const String& s) {
    HWND w = FListBox->ListWindow();
    if (!w) {
        CheckIndex(index, static_cast<int>(FListBox->FSaved.size()));
        // The text is replaced where it stands, also in a sorted list; the item does not move to a
        // new place.
        FListBox->FSaved[static_cast<size_t>(index)].Text = s;
        return;
    }
    CheckIndex(index, Count());
    // The data slot moves to the new string as it is: cleared first, so that
    // DeleteString finds nothing of a subclass's to release, and written back raw.
    int selected = FListBox->ItemIndex();
    LPARAM raw = SendMessageW(w, LB_GETITEMDATA, static_cast<WPARAM>(index), 0);
    SendMessageW(w, LB_SETITEMDATA, static_cast<WPARAM>(index), 0);
    FListBox->DeleteString(index);
    LRESULT r = SendMessageW(w, LB_INSERTSTRING, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(s.c_str()));
    if (r < 0) ListSpaceError();
    SendMessageW(w, LB_SETITEMDATA, static_cast<WPARAM>(index), raw);
    FListBox->SetItemIndex(selected);
}

void TListBoxStrings::Exchange(int a, int b) {
    HWND w = FListBox->ListWindow();
    if (!w) {
        auto& saved = FListBox->FSaved;
        CheckIndex(a, static_cast<int>(saved.size()));
        CheckIndex(b, static_cast<int>(saved.size()));
        // A saved item holds text and data together, so one swap moves both.
        std::swap(saved[static_cast<size_t>(a)], saved[static_cast<size_t>(b)]);
        return;
    }
    int count = Count();
    CheckIndex(a, count);
    CheckIndex(b, count);
    if (a == b) return;
    BeginUpdate();
    try {
        String sa = Get(a);
        String sb = Get(b);
        LPARAM ra = SendMessageW(w, LB_GETITEMDATA, static_cast<WPARAM>(a), 0);
        LPARAM rb = SendMessageW(w, LB_GETITEMDATA, static_cast<WPARAM>(b), 0);
        // Put keeps the data of the slot, so after both calls only the texts have changed places.
        // With "x"/1 and "y"/2 the slots now hold "y"/1 and "x"/2, and the two messages below make
        // them "y"/2 and "x"/1. They are sent raw so that a subclass's record travels with its
        // item instead of being set up anew.
        Put(a, sb);
        Put(b, sa);
        SendMessageW(w, LB_SETITEMDATA, static_cast<WPARAM>(a), rb);
        SendMessageW(w, LB_SETITEMDATA, static_cast<WPARAM>(b), ra);
    } catch (...) {
        // Without this the list would stay with its redrawing switched off.
        EndUpdate();
        throw;
    }
    EndUpdate();
}

int TListBoxStrings::IndexOf(const String& s) const {
    HWND w = FListBox->ListWindow();
    if (!w) return TStrings::IndexOf(s);
    // Starting after -1 searches from the first item. The whole string has to match, but case does
    // not count.
    LRESULT r = SendMessageW(w, LB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(s.c_str()));
    return r == LB_ERR ? -1 : static_cast<int>(r);
}

void TListBoxStrings::SetUpdateState(bool updating) {
    // Asks HandleAllocated and not ListWindow: an update bracket alone is no reason to create the
    // window.
    if (!FListBox->HandleAllocated()) return;
    HWND w = FListBox->WindowHandle();
    SendMessageW(w, WM_SETREDRAW, updating ? FALSE : TRUE, 0);
    // Switching WM_SETREDRAW on again paints nothing by itself, so the changes made meanwhile are
    // shown by this.
    if (!updating) InvalidateRect(w, nullptr, TRUE);
}

// ---- TCustomListBox ------------------------------------------------------------------------

TCustomListBox::TCustomListBox(TComponent* AOwner)
    : TWinControl(AOwner), FItems(std::make_unique<TListBoxStrings>(this)),
      FCanvas(std::make_unique<TControlCanvas>()) {
    FCanvas->SetControl(this);
    // The native list box tracks the mouse itself and reports clicks as LBN_SELCHANGE.
    SetControlStyle(TControlStyle{csSetCaption, csDoubleClicks});
    // Passes through the rounding of SetBounds, so with integral height the list may start lower
    // than 97.
    SetBounds(Left(), Top(), 121, 97);
    SetTabStop(true);
    SetParentColor(false);
}

TCustomListBox::~TCustomListBox() {
    // From here on no item operation makes a window again.
    Destroying();
}

String TCustomListBox::ClassName() const { return L"TCustomListBox"; }
String TListBox::ClassName() const { return L"TListBox"; }

TCanvas* TCustomListBox::Canvas() const { return FCanvas.get(); }

// Returns the window to work on, or null when FSaved has to serve. It creates the window when
// there is a parent to hold it, even from a const query such as Count. An existing handle wins
// over the flags, so DestroyWnd can still read the items; the flags then keep an item operation
// from starting a second creation, or from bringing back a window that is going away.
HWND TCustomListBox::ListWindow() const {
    if (HandleAllocated()) return WindowHandle();
    if (FCreatingWnd || FDestroyingWnd) return nullptr;
    if (ComponentState().Contains(csDestroying) || ControlState().Contains(csDestroyingHandle)) return nullptr;
    if (!Parent() && !ParentWindow()) return nullptr;
    return const_cast<TCustomListBox*>(this)->Handle();
}

int TCustomListBox::InsertSaved(int index, const String& s) {
    if (index < 0) {
        index = static_cast<int>(FSaved.size());
        if (FSorted) {
            // Where the sorted window will put it: after the equal ones.
            auto at = std::upper_bound(FSaved.begin(), FSaved.end(), s, [](const String& v, const SavedItem& item) {
                return AnsiCompareText(v, item.Text) < 0;
            });
            index = static_cast<int>(at - FSaved.begin());
        }
    } else if (index > static_cast<int>(FSaved.size())) {
        ListIndexError(index);
    }
    FSaved.insert(FSaved.begin() + index, SavedItem{s, 0});
    return index;
}

void TCustomListBox::CreateParams(TCreateParams& Params) {
    TWinControl::CreateParams(Params);
    CreateSubClass(Params, L"LISTBOX");
    // LBS_HASSTRINGS makes an owner-drawn list keep its texts too, which Get and IndexOf rely on.
    // LBS_NOTIFY brings the notifications that CNCommand turns into clicks.
    Params.Style |= WS_VSCROLL | LBS_HASSTRINGS | LBS_NOTIFY;
    if (FStyle == lbOwnerDrawFixed) Params.Style |= LBS_OWNERDRAWFIXED;
    else if (FStyle == lbOwnerDrawVariable) Params.Style |= LBS_OWNERDRAWVARIABLE;
    if (FSorted) Params.Style |= LBS_SORT;
    if (FMultiSelect) Params.Style |= FExtendedSelect ? LBS_EXTENDEDSEL : LBS_MULTIPLESEL;
    if (!FIntegralHeight) Params.Style |= LBS_NOINTEGRALHEIGHT;
    if (FColumns > 0) Params.Style |= LBS_MULTICOLUMN | WS_HSCROLL;
    if (FTabWidth > 0) Params.Style |= LBS_USETABSTOPS;
    if (FBorderStyle != bsNone) ApplyBorderStyle(Params, bsSingle);
    // Without these class styles a change of size does not repaint the whole list.
    Params.WindowClass.style &= ~static_cast<UINT>(CS_HREDRAW | CS_VREDRAW);
}

void TCustomListBox::CreateWnd() {
    // Read before the window exists, because an integral-height list may shrink itself during
    // creation and these are the sizes to restore.
    int width = Width();
    int height = Height();
    FCreatingWnd = true;
    try {
        TWinControl::CreateWnd();
    } catch (...) {
        FCreatingWnd = false;
        throw;
    }
    FCreatingWnd = false;
    HWND w = WindowHandle();

    // The row height of a fixed owner-drawn list is asked from the parent while the
    // window is being made; set it once more, now that the window knows its control.
    if (FStyle == lbOwnerDrawFixed) SendMessageW(w, LB_SETITEMHEIGHT, 0, MAKELPARAM(FItemHeight, 0));
    // A single value sets the distance between all tab stops.
    if (FTabWidth > 0) SendMessageW(w, LB_SETTABSTOPS, 1, reinterpret_cast<LPARAM>(&FTabWidth));
    // An integral-height list shrank its window to whole rows of the height it knew at
    // creation; give it the size asked for again, so it fits the rows it has now.
    RECT wr;
    GetWindowRect(w, &wr);
    if (wr.right - wr.left != width || wr.bottom - wr.top != height)
        SetWindowPos(w, nullptr, 0, 0, width, height, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    SetColumnWidth();

    std::vector<SavedItem> saved;
    // FSaved is emptied before the items are added: from here on the window holds them, and no
    // stale copy must remain beside it.
    saved.swap(FSaved);
    int itemIndex = std::exchange(FSavedItemIndex, -1);
    int topIndex = std::exchange(FSavedTopIndex, 0);
    if (!saved.empty()) {
        size_t chars = 0;
        for (const SavedItem& item : saved) chars += item.Text.size() + 1;
        // Reserves the memory at once instead of growing it per item. The amount is in bytes with
        // terminators: "ab" and "cde" take 3 + 4 characters, 14 bytes.
        SendMessageW(w, LB_INITSTORAGE, saved.size(), static_cast<LPARAM>(chars * sizeof(Char)));
        for (const SavedItem& item : saved) {
            // In a sorted list the item can land elsewhere than at its place in saved, so its data
            // is set at the index the window returns.
            LRESULT index = SendMessageW(w, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(item.Text.c_str()));
            if (index < 0) ListSpaceError();
            // Every item, data 0 included: a subclass sets up its record per item here.
            SetItemData(static_cast<int>(index), item.Data);
        }
        SendMessageW(w, LB_SETTOPINDEX, static_cast<WPARAM>(topIndex), 0);
    }
    // Only now, as the selection needs its item to be there.
    if (itemIndex >= 0) SetItemIndex(itemIndex);
}

void TCustomListBox::DestroyWnd() {
    FDestroyingWnd = true;
    try {
        if (HandleAllocated()) {
            HWND w = WindowHandle();
            int count = static_cast<int>(SendMessageW(w, LB_GETCOUNT, 0, 0));
            std::vector<SavedItem> saved;
            saved.reserve(static_cast<size_t>(std::max(count, 0)));
            // Data is read through GetItemData and given back through SetItemData in CreateWnd, so
            // a subclass can translate between its own record and the plain value on both ways.
            for (int i = 0; i < count; ++i) saved.push_back(SavedItem{FItems->Strings(i), GetItemData(i)});
            FSavedItemIndex = ItemIndex();
            FSavedTopIndex = count > 0 ? static_cast<int>(SendMessageW(w, LB_GETTOPINDEX, 0, 0)) : 0;
            // Filled last, when all items have been read, and before the window goes: after that
            // FSaved is the only place where they exist.
            FSaved = std::move(saved);
        }
        TWinControl::DestroyWnd();
    } catch (...) {
        FDestroyingWnd = false;
        throw;
    }
    FDestroyingWnd = false;
}

// ---- item data -----------------------------------------------------------------------------

LPARAM TCustomListBox::GetItemData(int Index) {
    if (HWND w = ListWindow()) return SendMessageW(w, LB_GETITEMDATA, static_cast<WPARAM>(Index), 0);
    // A bad index gives LB_ERR as the native message does, without an exception. SetItemData and
    // DeleteString raise one instead.
    if (Index < 0 || Index >= static_cast<int>(FSaved.size())) return LB_ERR;
    return FSaved[static_cast<size_t>(Index)].Data;
}

void TCustomListBox::SetItemData(int Index, LPARAM AData) {
    if (HWND w = ListWindow()) {
        if (SendMessageW(w, LB_SETITEMDATA, static_cast<WPARAM>(Index), AData) == LB_ERR) ListIndexError(Index);
        return;
    }
    if (Index < 0 || Index >= static_cast<int>(FSaved.size())) ListIndexError(Index);
    FSaved[static_cast<size_t>(Index)].Data = AData;
}

void TCustomListBox::ResetContent() {
    if (HWND w = ListWindow()) {
        SendMessageW(w, LB_RESETCONTENT, 0, 0);
        return;
    }
    FSaved.clear();
    FSavedItemIndex = -1;
    FSavedTopIndex = 0;
}

void TCustomListBox::DeleteString(int Index) {
    if (HWND w = ListWindow()) {
        if (SendMessageW(w, LB_DELETESTRING, static_cast<WPARAM>(Index), 0) == LB_ERR) ListIndexError(Index);
        return;
    }
    if (Index < 0 || Index >= static_cast<int>(FSaved.size())) ListIndexError(Index);
    FSaved.erase(FSaved.begin() + Index);
}

// ---- properties ----------------------------------------------------------------------------

int TCustomListBox::ItemIndex() const {
    HWND w = ListWindow();
    if (!w) return FSavedItemIndex;
    // With multiple selection this is the row that has the focus, selected or not; otherwise it is
    // the selected row, or -1 for none.
    return static_cast<int>(SendMessageW(w, FMultiSelect ? LB_GETCARETINDEX : LB_GETCURSEL, 0, 0));
}

void TCustomListBox::SetItemIndex(int value) {
    HWND w = ListWindow();
    if (!w) {
        // Not checked against the items, as they may be added later; CreateWnd applies it once
        // they are in the window.
        FSavedItemIndex = value;
        return;
    }
    if (ItemIndex() == value) return;
    if (FMultiSelect) SendMessageW(w, LB_SETCARETINDEX, static_cast<WPARAM>(value), FALSE);
    else SendMessageW(w, LB_SETCURSEL, static_cast<WPARAM>(value), 0);
}

int TCustomListBox::TopIndex() const {
    HWND w = ListWindow();
    return w ? static_cast<int>(SendMessageW(w, LB_GETTOPINDEX, 0, 0)) : FSavedTopIndex;
}

void TCustomListBox::SetTopIndex(int value) {
    HWND w = ListWindow();
    if (!w) {
        FSavedTopIndex = value;
        return;
    }
    if (TopIndex() != value) SendMessageW(w, LB_SETTOPINDEX, static_cast<WPARAM>(value), 0);
}

int TCustomListBox::ItemHeight() const {
    // Rows of a variable list differ in height, so no single answer of the window would fit;
    // FItemHeight is given instead.
    if (FStyle != lbOwnerDrawVariable) {
        if (HWND w = ListWindow()) {
            LRESULT h = SendMessageW(w, LB_GETITEMHEIGHT, 0, 0);
            if (h > 0) return static_cast<int>(h);
        }
    }
    return FItemHeight;
}

void TCustomListBox::SetItemHeight(int value) {
    if (value <= 0 || value == FItemHeight) return;
    FItemHeight = value;
    if (HandleAllocated()) {
        if (FStyle == lbOwnerDrawFixed) {
            // The platform does not fit the window to rows of the new height itself.
            SendMessageW(WindowHandle(), LB_SETITEMHEIGHT, 0, MAKELPARAM(value, 0));
            Invalidate();
        } else if (FStyle == lbOwnerDrawVariable) {
            RecreateWnd();  // every item is measured again
        }
    }
    // Comes last, because the rounding has to use the new row height.
    FitRows();
}

// The native list takes most of its styles only at creation, so a new window is made; DestroyWnd
// and CreateWnd carry the items across. Without a window nothing is needed: CreateParams reads the
// fields when the time comes.
void TCustomListBox::ApplyStyleChange() {
    if (HandleAllocated()) RecreateWnd();
}

// ---- whole rows ------------------------------------------------------------------------------
// The platform shrinks an integral-height window to its frame and whole rows whenever it
// is sized, but only a window: without one, Height would stay as asked and change once the
// window is made, so a form written before and after would differ. The same rounding is
// done here, on the height itself, so Height is the same with or without a window and the
// window, given whole rows, keeps it. The platform leaves a list alone that is no taller
// than one row, and an lbOwnerDrawVariable list.

int TCustomListBox::RowHeight() const {
    // Uses HandleAllocated, not ListWindow: SetBounds comes through here, and setting a size must
    // not create the window.
    if (HandleAllocated()) {
        const LRESULT h = SendMessageW(WindowHandle(), LB_GETITEMHEIGHT, 0, 0);
        if (h > 0) return static_cast<int>(h);
    }
    if (FStyle != lbStandard) return FItemHeight;
    // A standard list's rows are its font's height, as the window measures them.
    gdi::ScreenDC dc;
    if (!dc) return FItemHeight;
    gdi::Selection font(dc.Get(), Font()->Handle());
    TEXTMETRICW tm{};
    return ::GetTextMetricsW(dc.Get(), &tm) ? static_cast<int>(tm.tmHeight) : FItemHeight;
}

int TCustomListBox::WholeRowsHeight(int height) const {
    if (!FIntegralHeight || FStyle == lbOwnerDrawVariable) return height;
    int frame = 0;
    if (HandleAllocated()) {
        RECT window, client;
        ::GetWindowRect(WindowHandle(), &window);
        ::GetClientRect(WindowHandle(), &client);
        // Measured on the real window, so a horizontal scroll bar counts as part of the frame.
        frame = (window.bottom - window.top) - (client.bottom - client.top);
    } else if (FBorderStyle != bsNone) {
        // The border the window will get (CreateParams): a 3D edge or a plain line.
        RECT r{0, 0, 0, 0};
        // The rectangle is empty, so what AdjustWindowRectEx makes of it is the frame alone: an
        // edge of 2 above and below gives -2 to 2, a frame of 4.
        const DWORD style = WS_CHILD | (Ctl3D() ? 0 : WS_BORDER);
        ::AdjustWindowRectEx(&r, style, FALSE, Ctl3D() ? WS_EX_CLIENTEDGE : 0);
        frame = r.bottom - r.top;
    }
    const int row = RowHeight();
    const int rows = height - frame;
    if (row <= 0 || rows <= row) return height;
    // With height 97, frame 4 and rows of 13, 93 is left for rows; 93 % 13 = 2 is cut off, and 95
    // holds exactly 7 rows.
    return height - rows % row;
}

void TCustomListBox::FitRows() {
    // Setting the bounds the list already has is enough, since SetBounds does the rounding.
    if (FIntegralHeight && !ComponentState().Contains(csLoading)) SetBounds(Left(), Top(), Width(), Height());
}

void TCustomListBox::SetBounds(int ALeft, int ATop, int AWidth, int AHeight) {
    // While a form is read the rows are not known yet; Loaded fits them.
    if (!ComponentState().Contains(csLoading)) AHeight = WholeRowsHeight(AHeight);
    TWinControl::SetBounds(ALeft, ATop, AWidth, AHeight);
}

void TCustomListBox::Loaded() {
    // Has to come first: FitRows does nothing while csLoading is set.
    TWinControl::Loaded();
    FitRows();
}

void TCustomListBox::SetIntegralHeight(bool value) {
    if (FIntegralHeight == value) return;
    FIntegralHeight = value;
    // Before FitRows, so that the rows and the frame are measured on the window with its new
    // style.
    ApplyStyleChange();
    FitRows();
}

void TCustomListBox::SetStyle(TListBoxStyle value) {
    if (FStyle == value) return;
    FStyle = value;
    ApplyStyleChange();
    FitRows();
}

void TCustomListBox::SetSorted(bool value) {
    if (FSorted == value) return;
    FSorted = value;
    if (value && !HandleAllocated()) {
        // An existing window needs no sorting here: it is made again with LBS_SORT and sorts the
        // items as CreateWnd adds them. Equal texts keep their order. Switching Sorted off leaves
        // the items as they are.
        std::stable_sort(FSaved.begin(), FSaved.end(), [](const SavedItem& a, const SavedItem& b) {
            return AnsiCompareText(a.Text, b.Text) < 0;
        });
    }
    ApplyStyleChange();
}

void TCustomListBox::SetMultiSelect(bool value) {
    if (FMultiSelect == value) return;
    FMultiSelect = value;
    ApplyStyleChange();
}

void TCustomListBox::SetExtendedSelect(bool value) {
    if (FExtendedSelect == value) return;
    FExtendedSelect = value;
    ApplyStyleChange();
}

void TCustomListBox::SetColumns(int value) {
    if (value < 0) value = 0;
    if (FColumns == value) return;
    // Only the step between none and some changes the LBS_MULTICOLUMN style. From 0 to 3 a new
    // window is needed; from 3 to 2 a new column width will do.
    bool recreate = (FColumns == 0) != (value == 0);
    FColumns = value;
    if (recreate) ApplyStyleChange();
    else SetColumnWidth();
}

void TCustomListBox::SetColumnWidth() {
    if (FColumns > 0 && HandleAllocated()) {
        // For a width of 121 and 3 columns this is (121 + 3 - 3) / 3 = 40. Many columns in a
        // narrow list could reach 0, hence the minimum of 1.
        int width = (Width() + FColumns - 3) / FColumns;
        SendMessageW(WindowHandle(), LB_SETCOLUMNWIDTH, static_cast<WPARAM>(std::max(width, 1)), 0);
    }
}

void TCustomListBox::SetTabWidth(int value) {
    if (value < 0) value = 0;
    if (FTabWidth == value) return;
    FTabWidth = value;
    ApplyStyleChange();
}

void TCustomListBox::SetBorderStyle(TBorderStyle value) {
    if (FBorderStyle == value) return;
    FBorderStyle = value;
    ApplyStyleChange();
    FitRows();
}

int TCustomListBox::SelCount() const {
    HWND w = ListWindow();
    // A single-selection window answers LB_ERR here, so the result is then -1.
    return w ? static_cast<int>(SendMessageW(w, LB_GETSELCOUNT, 0, 0)) : 0;
}

bool TCustomListBox::Selected(int index) const {
    HWND w = ListWindow();
    if (!w) {
        if (index < 0 || index >= static_cast<int>(FSaved.size())) ListIndexError(index);
        // Without a window one index is all that is kept, so at most one item counts as selected.
        return index == FSavedItemIndex;
    }
    LRESULT r = SendMessageW(w, LB_GETSEL, static_cast<WPARAM>(index), 0);
    if (r == LB_ERR) ListIndexError(index);
    return r > 0;
}

void TCustomListBox::SetSelected(int index, bool value) {
    // ListWindow may create the window in this test, which is why WindowHandle can be used right
    // after it. Otherwise one index is the whole selection, and deselecting an item that is not
    // the current one changes nothing.
    if (FMultiSelect && ListWindow()) {
        if (SendMessageW(WindowHandle(), LB_SETSEL, value ? TRUE : FALSE, static_cast<LPARAM>(index)) == LB_ERR)
            ListIndexError(index);
    } else if (value) {
        SetItemIndex(index);
    } else if (ItemIndex() == index) {
        SetItemIndex(-1);
    }
}

// ---- geometry ------------------------------------------------------------------------------

int TCustomListBox::ItemAtPos(TPoint Pos, bool Existing) {
    HWND w = ListWindow();
    if (!w) return -1;
    RECT client;
    ::GetClientRect(w, &client);
    if (!PtInRect(ToTRect(client), Pos)) return -1;
    int count = static_cast<int>(SendMessageW(w, LB_GETCOUNT, 0, 0));
    // Only the items in view can hold a point of the client area: walk them from the
    // top item until one lies past the bottom (or, with columns, the right) edge.
    for (int i = std::max(0, static_cast<int>(SendMessageW(w, LB_GETTOPINDEX, 0, 0))); i < count; ++i) {
        RECT r;
        if (SendMessageW(w, LB_GETITEMRECT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&r)) == LB_ERR) break;
        if (r.top >= client.bottom || r.left >= client.right) break;
        if (PtInRect(ToTRect(r), Pos)) return i;
    }
    // The point is in the client area but on no item. A caller that accepts this gets count, the
    // index a new last item would have.
    return Existing ? -1 : count;
}

TRect TCustomListBox::ItemRect(int Index) {
    HWND w = ListWindow();
    if (!w || Index < 0) return TRect{};
    int count = static_cast<int>(SendMessageW(w, LB_GETCOUNT, 0, 0));
    RECT r{};
    if (Index < count) {
        SendMessageW(w, LB_GETITEMRECT, static_cast<WPARAM>(Index), reinterpret_cast<LPARAM>(&r));
        return ToTRect(r);
    }
    // Index equal to count is allowed and gives the row after the last, as ItemAtPos may return
    // it. With 3 rows of 13 the last is 26 to 39, so index 3 gives 39 to 52. In an empty list it
    // is the first row, across the client area.
    if (Index != count) return TRect{};
    if (count == 0) {
        RECT client;
        ::GetClientRect(w, &client);
        return TRect{0, 0, client.right, ItemHeight()};
    }
    SendMessageW(w, LB_GETITEMRECT, static_cast<WPARAM>(Index - 1), reinterpret_cast<LPARAM>(&r));
    return OffsetRect(ToTRect(r), 0, r.bottom - r.top);
}

// ---- owner draw ----------------------------------------------------------------------------

void TCustomListBox::DrawItem(int Index, const TRect& Rect, TOwnerDrawState State) {
    // A handler takes over the whole item, background included. Without one the row is filled and
    // its text set 2 pixels from the edge.
    if (OnDrawItem) {
        OnDrawItem(this, Index, Rect, State);
        return;
    }
    FCanvas->FillRect(Rect);
    if (Index < FItems->Count()) {
        String text = FItems->Strings(Index);
        int x = Rect.Left + 2;
#if HOST_FLAVOUR >= 40
        if (UseRightToLeftAlignment()) x = Rect.Right - 2 - FCanvas->TextWidth(text);
#endif
        FCanvas->TextRect(Rect, x, Rect.Top, text);
    }
}

void TCustomListBox::MeasureItem(int Index, int& Height) {
    // Height arrives as FItemHeight and stays so when there is no handler.
    if (OnMeasureItem) OnMeasureItem(this, Index, Height);
}

void TCustomListBox::CNDrawItem(TMessage& Message) {
    DRAWITEMSTRUCT* dis = Message.DrawItemStruct();
    TOwnerDrawState state = TOwnerDrawState::FromBits(static_cast<Word>(LOWORD(dis->itemState)));

    // The canvas draws on the item's DC for this message only; it lets go of it also
    // when the drawing fails.
    FCanvas->FreeHandle();
    FCanvas->SetHandle(dis->hDC);
    ScopeExit binding([this] { FCanvas->SetHandle(nullptr); });

    // Set anew for every item; otherwise the highlight colours of a selected row would carry over
    // to the next.
    FCanvas->SetFont(Font());
    FCanvas->SetBrush(Brush());
    // An empty list that has the focus is drawn with an item number of all ones, which becomes -1
    // here: only the background and the focus frame are drawn.
    int index = static_cast<int>(dis->itemID);
    if (index >= 0 && state.Contains(odSelected)) {
        FCanvas->Brush()->SetColor(clHighlight);
        FCanvas->Font()->SetColor(clHighlightText);
    }
    TRect rect = ToTRect(dis->rcItem);
    if (index >= 0) DrawItem(index, rect, state);
    else FCanvas->FillRect(rect);
    // Drawn last, since the fill of the row would cover it.
    if (state.Contains(odFocused)) DrawFocusRect(dis->hDC, &dis->rcItem);
    Message.Result = TRUE;
}

void TCustomListBox::CNMeasureItem(TMessage& Message) {
    MEASUREITEMSTRUCT* mis = Message.MeasureItemStruct();
    int height = FItemHeight;
    if (FStyle == lbOwnerDrawVariable) MeasureItem(static_cast<int>(mis->itemID), height);
    // A handler may leave 0 or less; as an unsigned value -1 would become a huge height.
    mis->itemHeight = static_cast<UINT>(std::max(height, 1));
    Message.Result = TRUE;
}

void TCustomListBox::CNCommand(TMessage& Message) {
    switch (Message.NotifyCode()) {
    // The platform sends this for the user's choice, not for LB_SETCURSEL, so SetItemIndex causes
    // no Click.
    case LBN_SELCHANGE: Click(); break;
    case LBN_DBLCLK: DblClick(); break;
    default: break;
    }
}

void TCustomListBox::Dispatch(TMessage& Message) {
    switch (Message.Msg) {
    case CN_COMMAND: CNCommand(Message); break;
    case CN_DRAWITEM: CNDrawItem(Message); break;
    case CN_MEASUREITEM: CNMeasureItem(Message); break;
    case WM_SIZE:
        // First, so that Width is up to date when the columns are divided.
        TWinControl::Dispatch(Message);
        SetColumnWidth();
        break;
    case CM_FONTCHANGED:
    case CM_CTL3DCHANGED: {
        // A standard list's rows follow the font, the frame the 3D look; the platform
        // takes a new font without fitting its window to the new rows.
        TComponentWatch watch(this);
        TWinControl::Dispatch(Message);
        // Handlers run by the dispatch may destroy the list box, so no member is touched before
        // this test.
        if (!watch.Gone()) FitRows();
        break;
    }
    default: TWinControl::Dispatch(Message);
    }
}

}  // namespace host
