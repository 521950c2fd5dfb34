// TCheckListBox: the module's check-box measurement, the per-item records and their
// lifecycle (made on first write, released exactly once), item states and objects, the
// user's toggles by mouse and space bar, and the states kept across a re-created window.
// Drawing is in CheckListBoxDraw.cpp, the published table in CheckListBoxInfo.cpp.
#include "inplace/CheckListBox.h"

#include "host/Graphics.h"

#include <memory>

namespace varnel {

using host::cbChecked;
using host::cbGrayed;
using host::cbUnchecked;

// ---- module start-up ------------------------------------------------------------------

VARNEL_API int CheckBoxWidth = 0;
VARNEL_API int CheckBoxHeight = 0;

namespace {

int gInitCount = 0;
int gLiveWrappers = 0;

constexpr int kCheckBoxesBitmap = 32759;  // OBM_CHECKBOXES

// The system bitmap holds the check-box looks in four columns and three rows.
void MeasureCheckBox() {
    auto bitmap = std::make_unique<host::TBitmap>();  // freed also when reading its size fails
    bitmap->SetHandle(::LoadBitmapW(nullptr, MAKEINTRESOURCEW(kCheckBoxesBitmap)));
    CheckBoxWidth = bitmap->Width() / 4;
    CheckBoxHeight = bitmap->Height() / 3;
}

}  // namespace

void InitializeInplaceModule() {
    if (gInitCount++ == 0) MeasureCheckBox();
}

void FinalizeInplaceModule() {
    if (gInitCount > 0) --gInitCount;
}

int InplaceModuleInitCount() { return gInitCount; }

// ---- records --------------------------------------------------------------------------------

TCheckListBoxDataWrapper::TCheckListBoxDataWrapper() { ++gLiveWrappers; }
TCheckListBoxDataWrapper::~TCheckListBoxDataWrapper() { --gLiveWrappers; }
String TCheckListBoxDataWrapper::ClassName() const { return L"TCheckListBoxDataWrapper"; }
int TCheckListBoxDataWrapper::LiveCount() { return gLiveWrappers; }

bool TCheckListBox::IsWrapper(LPARAM Value) const {
    if (Value == 0) return false;
    return FWrappers.count(reinterpret_cast<TCheckListBoxDataWrapper*>(Value)) != 0;
}

#if HOST_FLAVOUR >= 40
LPARAM TCheckListBox::RawData(int Index) {
    LPARAM raw = host::TCustomListBox::GetItemData(Index);
    if (raw == LB_ERR) host::ListIndexError(Index);
    return raw;
}

void TCheckListBox::SetRawData(int Index, LPARAM Value) { host::TCustomListBox::SetItemData(Index, Value); }
#else
// The base's Items are the only way to the slot, and they check the index.
LPARAM TCheckListBox::RawData(int Index) { return reinterpret_cast<LPARAM>(Items()->Objects(Index)); }

void TCheckListBox::SetRawData(int Index, LPARAM Value) {
    Items()->SetObjects(Index, reinterpret_cast<host::TObject*>(Value));
}
#endif

TCheckListBoxDataWrapper* TCheckListBox::ExtractWrapper(int Index) {
    LPARAM raw = RawData(Index);
    return IsWrapper(raw) ? reinterpret_cast<TCheckListBoxDataWrapper*>(raw) : nullptr;
}

TCheckListBoxDataWrapper* TCheckListBox::CreateWrapper(int Index) {
    auto wrapper = std::make_unique<TCheckListBoxDataWrapper>();
    // A slot that holds something other than a record holds the item's object: so the
    // host's saved copy keeps it while the list box has no window.
    wrapper->FData = RawData(Index);
    FWrappers.insert(wrapper.get());
    try {
        SetRawData(Index, reinterpret_cast<LPARAM>(wrapper.get()));
    } catch (...) {
        FWrappers.erase(wrapper.get());
        throw;
    }
    return wrapper.release();
}

TCheckListBoxDataWrapper* TCheckListBox::GetWrapper(int Index) {
    if (TCheckListBoxDataWrapper* wrapper = ExtractWrapper(Index)) return wrapper;
    return CreateWrapper(Index);
}

void TCheckListBox::ReleaseWrapper(TCheckListBoxDataWrapper* Wrapper) {
    if (FWrappers.erase(Wrapper)) delete Wrapper;
}

// Every record of the list box lives in the slot of one of its items (in the window, or
// in the saved copy while there is none), so releasing them all is releasing those.
void TCheckListBox::ReleaseAllWrappers() {
    for (TCheckListBoxDataWrapper* wrapper : FWrappers) delete wrapper;
    FWrappers.clear();
}

// ---- construction ---------------------------------------------------------------------------

TCheckListBox::TCheckListBox(TComponent* AOwner) : host::TCustomListBox(AOwner) { FFlat = true; }

TCheckListBox::~TCheckListBox() {
    Destroying();  // no item operation makes a window from here on
    FSavedStates.clear();
    if (HWND w = WindowHandle()) {
        const int count = static_cast<int>(::SendMessageW(w, LB_GETCOUNT, 0, 0));
        for (int i = 0; i < count; ++i)
            if (IsWrapper(::SendMessageW(w, LB_GETITEMDATA, static_cast<WPARAM>(i), 0)))
                ::SendMessageW(w, LB_SETITEMDATA, static_cast<WPARAM>(i), 0);
    }
    ReleaseAllWrappers();
}

String TCheckListBox::ClassName() const { return L"TCheckListBox"; }

void TCheckListBox::SetFlat(bool Value) {
    if (Value == FFlat) return;
    FFlat = Value;
    Invalidate();
}

// ---- item states ----------------------------------------------------------------------------

bool TCheckListBox::GetChecked(int Index) {
    TCheckListBoxDataWrapper* wrapper = ExtractWrapper(Index);
    return wrapper ? wrapper->GetChecked() : false;
}

void TCheckListBox::SetChecked(int Index, bool AChecked) {
    if (AChecked == GetChecked(Index)) return;
    GetWrapper(Index)->SetChecked(AChecked);
    InvalidateCheck(Index);
}

TCheckBoxState TCheckListBox::GetState(int Index) {
    TCheckListBoxDataWrapper* wrapper = ExtractWrapper(Index);
    return wrapper ? wrapper->FState : TCheckListBoxDataWrapper::GetDefaultState();
}

void TCheckListBox::SetState(int Index, TCheckBoxState AState) {
    if (AState == GetState(Index)) return;
    GetWrapper(Index)->FState = AState;
    InvalidateCheck(Index);
}

// ---- item data ------------------------------------------------------------------------------

#if HOST_FLAVOUR >= 40
LPARAM TCheckListBox::GetItemData(int Index) {
    TCheckListBoxDataWrapper* wrapper = ExtractWrapper(Index);
    return wrapper ? wrapper->FData : 0;
}

void TCheckListBox::SetItemData(int Index, LPARAM AData) {
    // The base hands a slot back as it kept it while it had no window: a record made
    // then moves into the new window's slot as it is.
    if (IsWrapper(AData) && !HaveWrapper(Index)) {
        host::TCustomListBox::SetItemData(Index, AData);
        if (FSavedNext < FSavedStates.size()) ++FSavedNext;  // that item's saved state is its own
        return;
    }
    TCheckListBoxDataWrapper* wrapper = GetWrapper(Index);
    wrapper->FData = AData;
    if (FSavedNext < FSavedStates.size()) wrapper->FState = FSavedStates[FSavedNext++];
}

void TCheckListBox::ResetContent() {
    ReleaseAllWrappers();
    host::TCustomListBox::ResetContent();
}

void TCheckListBox::DeleteString(int Index) {
    if (TCheckListBoxDataWrapper* wrapper = ExtractWrapper(Index)) {
        // Detached first: the slot never names a released record, even if deleting fails.
        host::TCustomListBox::SetItemData(Index, 0);
        ReleaseWrapper(wrapper);
    }
    host::TCustomListBox::DeleteString(Index);
}
#else
void TCheckListBox::LBDeleteString(TMessage& Message) {
    const int index = static_cast<int>(Message.WParam);
    HWND w = WindowHandle();
    const LPARAM raw = ::SendMessageW(w, LB_GETITEMDATA, Message.WParam, 0);
    if (raw != LB_ERR && IsWrapper(raw)) {
        // Detached first: the slot never names a released record, even if deleting fails.
        ::SendMessageW(w, LB_SETITEMDATA, static_cast<WPARAM>(index), 0);
        ReleaseWrapper(reinterpret_cast<TCheckListBoxDataWrapper*>(raw));
    }
    host::TCustomListBox::Dispatch(Message);
}

void TCheckListBox::LBResetContent(TMessage& Message) {
    ReleaseAllWrappers();
    host::TCustomListBox::Dispatch(Message);
}
#endif

// ---- the window ---------------------------------------------------------------------------------

void TCheckListBox::CreateParams(host::TCreateParams& Params) {
    host::TCustomListBox::CreateParams(Params);
    // A standard-style list is owner-drawn all the same: the checks are drawn here.
    if ((Params.Style & (LBS_OWNERDRAWFIXED | LBS_OWNERDRAWVARIABLE)) == 0) Params.Style |= LBS_OWNERDRAWFIXED;
}

void TCheckListBox::CreateWnd() {
    host::TCustomListBox::CreateWnd();
    FSavedStates.clear();
    FSavedNext = 0;
    ResetItemHeight();
}

void TCheckListBox::DestroyWnd() {
#if HOST_FLAVOUR < 40
    // The base saves every string with its slot, the record itself, and adds them to the
    // next window as they are: the records, their states with them, outlive the window.
    FCarryingRecords = true;
    struct Reset {
        bool& Flag;
        ~Reset() { Flag = false; }
    } reset{FCarryingRecords};
    host::TCustomListBox::DestroyWnd();
#else
    FSavedStates.clear();
    FSavedNext = 0;
    if (HWND w = WindowHandle()) {
        const int count = static_cast<int>(::SendMessageW(w, LB_GETCOUNT, 0, 0));
        FSavedStates.reserve(static_cast<std::size_t>(count > 0 ? count : 0));
        for (int i = 0; i < count; ++i) FSavedStates.push_back(GetState(i));
    }
    // The base saves every string with its object (GetItemData) and destroys the window,
    // whose WM_DESTROY releases the records; the next window's SetItemData calls make new
    // ones and hand them the saved states in order.
    host::TCustomListBox::DestroyWnd();
#endif
}

void TCheckListBox::WMDestroy(TMessage& Message) {
#if HOST_FLAVOUR < 40
    if (!FCarryingRecords)
#endif
        ReleaseAllWrappers();
    host::TCustomListBox::Dispatch(Message);
}

void TCheckListBox::CMFontChanged(TMessage& Message) {
    host::TCustomListBox::Dispatch(Message);
    ResetItemHeight();
}

void TCheckListBox::ResetItemHeight() {
    if (!HandleAllocated() || Style() != host::lbStandard) return;
    host::TCanvas* canvas = Canvas();
    canvas->SetFont(Font());
    const int h = canvas->TextHeight(L"Wg");
    // The canvas took a context of the window to measure; it is not kept.
    if (auto* control = dynamic_cast<host::TControlCanvas*>(canvas)) control->FreeHandle();
    ::SendMessageW(WindowHandle(), LB_SETITEMHEIGHT, 0, MAKELPARAM(h, 0));
}

// ---- the user's toggles -------------------------------------------------------------------------

void TCheckListBox::ToggleClickCheck(int Index) {
    if (Index < 0 || Index >= Items()->Count()) return;
    TCheckBoxState next = cbUnchecked;
    switch (GetState(Index)) {
    case cbUnchecked: next = FAllowGrayed ? cbGrayed : cbChecked; break;
    case cbChecked: next = cbUnchecked; break;
    case cbGrayed: next = cbChecked; break;
    }
    SetState(Index, next);
    ClickCheck();
    Invalidate();
}

void TCheckListBox::ClickCheck() {
    if (OnClickCheck) OnClickCheck(this);
}

void TCheckListBox::KeyPress(host::Char& Key) {
    host::TCustomListBox::KeyPress(Key);  // OnKeyPress may change or clear the key
    if (Key == L' ') ToggleClickCheck(ItemIndex());
}

void TCheckListBox::MouseDown(host::TMouseButton Button, host::TShiftState Shift, int X, int Y) {
    host::TCustomListBox::MouseDown(Button, Shift, X, Y);
    const int index = ItemAtPos(host::TPoint{X, Y}, true);
    if (index == -1) return;
    const TRect r = ItemRect(index);
    const int width = GetCheckWidth();
    // Any button: a press on the strip toggles.
#if HOST_FLAVOUR >= 40
    if (UseRightToLeftAlignment()) {
        const int d = X - (r.Right - width);
        if (0 < d && d < width) ToggleClickCheck(index);
        return;
    }
#endif
    if (X - r.Left < width) ToggleClickCheck(index);
}

// ---- the message map ------------------------------------------------------------------------------

void TCheckListBox::Dispatch(TMessage& Message) {
    switch (Message.Msg) {
    case host::CN_DRAWITEM: CNDrawItem(Message); break;
    case host::CM_FONTCHANGED: CMFontChanged(Message); break;
    case WM_DESTROY: WMDestroy(Message); break;
#if HOST_FLAVOUR < 40
    case LB_DELETESTRING: LBDeleteString(Message); break;
    case LB_RESETCONTENT: LBResetContent(Message); break;
#endif
    default: host::TCustomListBox::Dispatch(Message);
    }
}

}  // namespace varnel
