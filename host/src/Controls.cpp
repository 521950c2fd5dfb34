// TControl, the window procedure shared by every window of the library and the
// link from a window to its control.

#include "host/Controls.h"
#include "host/Forms.h"
#include "host/Menus.h"

#include "ControlsInternal.h"

#include <algorithm>

namespace host {

// ---- module, window classes and the window-to-object link ----------------------------

namespace detail {

// Looks the module up by the address of this very function, so code linked into a DLL gets the
// DLL's handle and not the program's. The reference count is left unchanged, so nothing has to be
// released.
HINSTANCE HostInstance() {
    static const HINSTANCE instance = [] {
        HMODULE module = nullptr;
        ::GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                             reinterpret_cast<LPCWSTR>(&HostInstance), &module);
        return static_cast<HINSTANCE>(module);
    }();
    return instance;
}

// Marks windows whose extra bytes hold a control pointer. The process id is mixed in so that a
// window of another process does not pass the test, and the low bit is forced on so that the
// zeroed bytes of a new window cannot match.
const LONG_PTR kCookie = static_cast<LONG_PTR>(
    (0x48535457u ^ (static_cast<unsigned>(::GetCurrentProcessId()) * 2654435761u)) | 1u);

// The control whose window is being created on this thread. Messages reach the window procedure
// before the creation call returns the handle, so StdWndProc takes the control from here on the
// first one.
thread_local TWinControl* tCreationControl = nullptr;

// The link lies at the end of the window's extra bytes, after those a native class may use itself.
// If there were 40 extra bytes, with kExtraBytes 16 and kSlotSize 8, the cookie would be at 24 and
// the pointer at 32. The cookie must be checked before the pointer is believed.
TWinControl* ObjectFromWindow(HWND h) {
    if (!h) return nullptr;
    const int extra = ExtraOffset(h);
    if (extra < kExtraBytes) return nullptr;
    if (::GetWindowLongPtrW(h, extra - kExtraBytes) != kCookie) return nullptr;
    return reinterpret_cast<TWinControl*>(::GetWindowLongPtrW(h, extra - kSlotSize));
}

// Built on first use, so it is ready even when called during static initialisation.
ClassRegistry& Registry() {
    static ClassRegistry registry;
    return registry;
}

// Runs from 1 to 32767 and then starts again: 32766 gives 32767, and 32767 % 0x7FFF is 0, which
// gives 1. Zero is never returned, but numbers repeat after a full round.
UINT NextControlId() {
    static UINT next = 0;
    next = next % 0x7FFF + 1;
    return next;
}

// Reads the thread's last error itself, so call it directly after the failed API call, before
// another call can overwrite the code.
String ErrorText(const wchar_t* what) {
    return Format(L"%s (error %d)", {String(what), static_cast<unsigned long>(::GetLastError())});
}

// ---- busy and retired windows ------------------------------------------------------------

namespace {

// A stack with one entry for each window procedure now running on this thread. Nested messages can
// put the same window on it more than once.
thread_local std::vector<HWND> tBusyWindows;
thread_local int tRetiredWindows = 0;  // retired and not yet going: pops look only while > 0

// A message kept for a retired window, to be sent just before that window is destroyed.
struct Farewell {
    HWND Window;
    UINT Msg;
    WPARAM WParam;
    LPARAM LParam;
};
thread_local std::vector<Farewell> tFarewells;

// Sends (and forgets) the messages left for a retired window; also forgets them for a
// window that goes without them.
void TakeFarewells(HWND h, bool send) {
    // The window's messages leave the shared list before any is sent, since sending can run code
    // that changes the list. The partition keeps their order: from A1, B1, A2, taking A leaves B1
    // and sends A1, then A2.
    std::vector<Farewell> mine;
    auto other = std::stable_partition(tFarewells.begin(), tFarewells.end(),
                                       [h](const Farewell& f) { return f.Window != h; });
    mine.assign(other, tFarewells.end());
    tFarewells.erase(other, tFarewells.end());
    if (send)
        for (const Farewell& f : mine) ::SendMessageW(h, f.Msg, f.WParam, f.LParam);
}

// The cookie slot of a retired window: waiting for its code to end, or being destroyed.
const LONG_PTR kRetiredCookie = kCookie ^ 0x52455452;
// Replaces the retired cookie once destruction has begun, so that a second request is ignored and
// the window is not counted out twice.
const LONG_PTR kGoingCookie = kCookie ^ 0x474F4E45;

// Posted to a retired window once no entry holds it: destroyed from the message loop,
// where no code of the window can be running any more.
UINT RetiredGoesMessage() {
    // A registered message has a number of its own, so it cannot be confused with a private
    // message of the native class.
    static const UINT msg = ::RegisterWindowMessageW(L"HostRetiredWindowGoes");
    return msg;
}

// A window too small for the slots gives 0, which can be neither kCookie nor kRetiredCookie, as
// both are odd.
LONG_PTR CookieOf(HWND h) {
    const int extra = ExtraOffset(h);
    return extra >= kExtraBytes ? ::GetWindowLongPtrW(h, extra - kExtraBytes) : 0;
}

}  // namespace

BusyWindow::BusyWindow(HWND h) : FWindow(h) { tBusyWindows.push_back(h); }

// Entries must end in the reverse order of their creation, because the last one is popped without
// a look at its handle. The own entry goes first, so the search finds only outer ones. If a
// retired window is on the stack twice, the inner end posts nothing and the outer end posts the
// request.
BusyWindow::~BusyWindow() {
    tBusyWindows.pop_back();
    if (tRetiredWindows == 0 || CookieOf(FWindow) != kRetiredCookie) return;
    if (std::find(tBusyWindows.begin(), tBusyWindows.end(), FWindow) == tBusyWindows.end())
        ::PostMessageW(FWindow, RetiredGoesMessage(), 0, 0);
}

// A running descendant counts as well, because destroying a window destroys its children with it.
bool BusyWindow::Holds(HWND h) {
    for (HWND busy : tBusyWindows)
        if (busy == h || ::IsChild(h, busy)) return true;
    return false;
}

// Nothing is sent here. The messages wait until the window goes, or are dropped if it is destroyed
// by other means.
void AddFarewell(HWND h, UINT msg, WPARAM wParam, LPARAM lParam) { tFarewells.push_back({h, msg, wParam, lParam}); }

// The native procedure takes the place of the control pointer. Since the cookie changes too,
// ObjectFromWindow no longer finds a control and StdWndProc passes messages on to RetiredWndProc.
// The window must already have the slots, as this is not checked.
void MarkRetired(HWND h, WNDPROC native) {
    const int extra = ExtraOffset(h);
    ::SetWindowLongPtrW(h, extra - kSlotSize, reinterpret_cast<LONG_PTR>(native));
    ::SetWindowLongPtrW(h, extra - kExtraBytes, kRetiredCookie);
    ++tRetiredWindows;
}

WNDPROC RetiredProcedure(HWND h) {
    const LONG_PTR cookie = CookieOf(h);
    // A window being destroyed still receives messages, so both retired states have to lead to the
    // native procedure.
    if (cookie != kRetiredCookie && cookie != kGoingCookie) return nullptr;
    return reinterpret_cast<WNDPROC>(::GetWindowLongPtrW(h, ExtraOffset(h) - kSlotSize));
}

LRESULT RetiredWndProc(WNDPROC native, HWND h, UINT msg, WPARAM wParam, LPARAM lParam) {
    const bool waiting = CookieOf(h) == kRetiredCookie;
    if (msg == RetiredGoesMessage()) {
        // The stack is checked again because the window may have become busy since the request was
        // posted. The cookie changes before DestroyWindow, so the WM_NCDESTROY that follows sees
        // waiting as false and does not lower the count again. The farewells go out while the
        // window still exists.
        if (waiting && !BusyWindow::Holds(h)) {
            ::SetWindowLongPtrW(h, ExtraOffset(h) - kExtraBytes, kGoingCookie);
            --tRetiredWindows;
            TakeFarewells(h, true);
            ::DestroyWindow(h);
        }
        return 0;
    }
    if (msg == WM_NCDESTROY) {
        if (waiting) --tRetiredWindows;  // destroyed by other means
        // The system can reuse a handle, and messages left here would then reach an unrelated
        // window.
        if (!tFarewells.empty()) TakeFarewells(h, false);
    }
    BusyWindow busy(h);
    return ::CallWindowProcW(native, h, msg, wParam, lParam);
}

}  // namespace detail

using namespace detail;

// Links both ways: the control learns its handle, and the window's extra bytes lead back to the
// control.
void BindWindow(TWinControl* Control, HWND Window) {
    Control->FHandle = Window;
    const int extra = ExtraOffset(Window);
    ::SetWindowLongPtrW(Window, extra - kExtraBytes, kCookie);
    ::SetWindowLongPtrW(Window, extra - kSlotSize, reinterpret_cast<LONG_PTR>(Control));
}

// The window procedure of every window class of the library, and its exception barrier.
LRESULT CALLBACK StdWndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    // The window's state is tried in a fixed order: linked to a control, retired, being created,
    // and lastly none of these, which gets the system's default handling.
    TWinControl* control = ObjectFromWindow(hwnd);
    if (!control) {
        if (WNDPROC native = RetiredProcedure(hwnd)) return RetiredWndProc(native, hwnd, msg, wParam, lParam);
        control = tCreationControl;
        if (!control) return ::DefWindowProcW(hwnd, msg, wParam, lParam);
        // Cleared before the message is delivered, so that another window created by a handler is
        // not bound to this control.
        tCreationControl = nullptr;
        BindWindow(control, hwnd);
    }
    TMessage message{msg, wParam, lParam, 0};
    BusyWindow busy(hwnd);
    TComponentWatch watch(control);
    try {
        Deliver(control, message);
    } catch (...) {
        // A handler may have destroyed the control before it failed.
        if (Application) Application->HandleException(watch.Gone() ? nullptr : control);
    }
    // After an exception this is whatever the handlers had stored so far, or 0 if nothing was.
    return message.Result;
}

TWinControl* FindControl(HWND Handle) { return ObjectFromWindow(Handle); }
bool IsHostWindow(HWND Handle) { return ObjectFromWindow(Handle) != nullptr; }

// ---- shift states ------------------------------------------------------------------------

TShiftState KeysToShiftState(Word keys) {
    TShiftState s;
    if (keys & MK_SHIFT) s += ssShift;
    if (keys & MK_CONTROL) s += ssCtrl;
    if (keys & MK_LBUTTON) s += ssLeft;
    if (keys & MK_RBUTTON) s += ssRight;
    if (keys & MK_MBUTTON) s += ssMiddle;
    // The flags of a mouse message do not include Alt, so the keyboard state is asked. A negative
    // value means the key is down.
    if (::GetKeyState(VK_MENU) < 0) s += ssAlt;
    return s;
}

TShiftState KeyDataToShiftState(LPARAM keyData) {
    // Bit 29 of a key message's data, which the system sets while Alt is held.
    constexpr LPARAM AltMask = 0x20000000;
    TShiftState s;
    if (::GetKeyState(VK_SHIFT) < 0) s += ssShift;
    if (::GetKeyState(VK_CONTROL) < 0) s += ssCtrl;
    if (keyData & AltMask) s += ssAlt;
    return s;
}

String TDragObject::ClassName() const { return L"TDragObject"; }
String TDragDockObject::ClassName() const { return L"TDragDockObject"; }

// ---- TSizeConstraints ------------------------------------------------------------------------

String TSizeConstraints::ClassName() const { return L"TSizeConstraints"; }

// Writing the fields directly instead of through the setters raises OnChange once for all four
// limits. It is raised even if none of them differs. A source of another type, or null, goes to
// the base class.
void TSizeConstraints::Assign(TPersistent* Source) {
    if (auto* s = dynamic_cast<TSizeConstraints*>(Source)) {
        FMaxHeight = s->FMaxHeight;
        FMaxWidth = s->FMaxWidth;
        FMinHeight = s->FMinHeight;
        FMinWidth = s->FMinWidth;
        Change();
        return;
    }
    TPersistent::Assign(Source);
}

void TSizeConstraints::SetMaxHeight(int value) {
    if (value == FMaxHeight) return;
    FMaxHeight = value;
    Change();
}
void TSizeConstraints::SetMaxWidth(int value) {
    if (value == FMaxWidth) return;
    FMaxWidth = value;
    Change();
}
void TSizeConstraints::SetMinHeight(int value) {
    if (value == FMinHeight) return;
    FMinHeight = value;
    Change();
}
void TSizeConstraints::SetMinWidth(int value) {
    if (value == FMinWidth) return;
    FMinWidth = value;
    Change();
}
void TSizeConstraints::Change() {
    if (FControl) FControl->ConstraintsChanged();
    if (OnChange) OnChange(this);
}

// ---- TControl ----------------------------------------------------------------------------------

TControl::TControl(TComponent* AOwner)
    : TComponent(AOwner),
      FFont(std::make_unique<TFont>()),
      FConstraints(std::make_unique<TSizeConstraints>(this)) {
    // Changes made on the font object itself reach the control this way, not only those made
    // through SetFont.
    FFont->OnChange = [this](TObject* Sender) { FontChanged(Sender); };
}

// The order matters. The parent lets go of the control while its members still exist, and the menu
// is told to forget it so that no later notice reaches a dead object. The font's handler captures
// this pointer, so it is cleared before the members are destroyed.
TControl::~TControl() {
    Destroying();
    if (FParent) FParent->RemoveControl(this);
    if (FPopupMenu) FPopupMenu->RemoveFreeNotification(this);
    FFont->OnChange = nullptr;
}

String TControl::ClassName() const { return L"TControl"; }

void TControl::SetParent(TWinControl* AParent) {
    if (FParent == AParent) return;
    // Thrown before the old parent is left, so a refused call changes nothing. A null parent is
    // accepted and just takes the control out of its present one.
    if (AParent == this) throw EInvalidOperation(L"A control cannot have itself as its parent");
    if (FParent) FParent->RemoveControl(this);
    if (AParent) AParent->InsertControl(this);
}

TComponent* TControl::GetParentComponent() const { return FParent; }

void TControl::SetParentComponent(TComponent* Value) {
    // A component that is not a window control cannot be a parent, and is ignored.
    if (auto* w = dynamic_cast<TWinControl*>(Value)) SetParent(w);
}

void TControl::SetBoundsFields(int ALeft, int ATop, int AWidth, int AHeight) {
    FLeft = ALeft;
    FTop = ATop;
    FWidth = AWidth;
    FHeight = AHeight;
}

void TControl::SetBounds(int ALeft, int ATop, int AWidth, int AHeight) {
    ConstrainSize(AWidth, AHeight);
    if (ALeft == FLeft && ATop == FTop && AWidth == FWidth && AHeight == FHeight) return;
    const bool sized = AWidth != FWidth || AHeight != FHeight;
    Invalidate();
    SetBoundsFields(ALeft, ATop, AWidth, AHeight);
    Invalidate();
    TComponentWatch watch(this);  // OnResize may end the control
    if (sized) Resize();
    if (!watch.Gone() && FParent) FParent->ChildBoundsChanged(this);
}

// Keeps the difference between outer and client size. With a width of 120 and a client width of
// 116, asking for 200 sets 120 - 116 + 200 = 204.
void TControl::SetClientWidth(int value) { SetWidth(FWidth - ClientWidth() + value); }
void TControl::SetClientHeight(int value) { SetHeight(FHeight - ClientHeight() + value); }

TRect TControl::GetClientRect() const { return Rect(0, 0, FWidth, FHeight); }

TPoint TControl::GetClientOrigin() const {
    if (!FParent) return Point(FLeft, FTop);
    // Asks up the chain of parents, each adding its own offset. A parent origin of (100, 50) and a
    // control at (10, 20) give (110, 70).
    TPoint p = FParent->ClientOrigin();
    return Point(p.X + FLeft, p.Y + FTop);
}

TPoint TControl::ClientToScreen(TPoint p) const {
    const TPoint o = ClientOrigin();
    return Point(p.X + o.X, p.Y + o.Y);
}

TPoint TControl::ScreenToClient(TPoint p) const {
    const TPoint o = ClientOrigin();
    return Point(p.X - o.X, p.Y - o.Y);
}

void TControl::SetVisible(bool value) {
    if (FVisible == value) return;
    FVisible = value;
    TComponentWatch watch(this);
    Perform(CM_VISIBLECHANGED, value ? 1 : 0, 0);
    if (!watch.Gone() && FParent && FAlign != alNone) FParent->AlignControl(this);
}

void TControl::SetEnabled(bool value) {
    if (FEnabled == value) return;
    FEnabled = value;
    Perform(CM_ENABLEDCHANGED);
}

// A font change ends the inheritance from the parent. CMParentFontChanged, which also arrives here
// when it applies the parent's font, therefore has to set the flag again afterwards.
void TControl::FontChanged(TObject*) {
    FParentFont = false;
    Perform(CM_FONTCHANGED);
}

void TControl::SetParentFont(bool value) {
    if (FParentFont == value) return;
    FParentFont = value;
    // Only turning the flag on fetches the parent's font. Turning it off keeps the present one.
    if (FParent && value) Perform(CM_PARENTFONTCHANGED);
}

void TControl::SetColor(TColor value) {
    if (FColor == value) return;
    FColor = value;
    // A colour of its own detaches the control from its parent's. Assigning the colour it already
    // has returns early and leaves the flag alone.
    FParentColor = false;
    Perform(CM_COLORCHANGED);
}

void TControl::SetParentColor(bool value) {
    if (FParentColor == value) return;
    FParentColor = value;
    if (FParent && value) Perform(CM_PARENTCOLORCHANGED);
}

void TControl::SetCursor(TCursor value) {
    if (FCursor == value) return;
    FCursor = value;
    Perform(CM_CURSORCHANGED);
}

void TControl::SetShowHint(bool value) {
    if (FShowHint == value) return;
    FShowHint = value;
    FParentShowHint = false;
    Perform(CM_SHOWHINTCHANGED);
}

void TControl::SetParentShowHint(bool value) {
    if (FParentShowHint == value) return;
    FParentShowHint = value;
    if (FParent && value) Perform(CM_PARENTSHOWHINTCHANGED);
}

#if HOST_FLAVOUR >= 40
void TControl::SetBiDiMode(TBiDiMode value) {
    if (FBiDiMode == value) return;
    FBiDiMode = value;
    FParentBiDiMode = false;
    Perform(CM_BIDIMODECHANGED);
}

void TControl::SetParentBiDiMode(bool value) {
    if (FParentBiDiMode == value) return;
    FParentBiDiMode = value;
    if (FParent && value) Perform(CM_PARENTBIDIMODECHANGED);
}

bool TControl::IsRightToLeft() const { return SysLocale.MiddleEast && FBiDiMode != bdLeftToRight; }
bool TControl::UseRightToLeftReading() const { return SysLocale.MiddleEast && FBiDiMode != bdLeftToRight; }
// Alignment is mirrored for bdRightToLeft alone, whereas reading order is mirrored for every mode
// other than bdLeftToRight.
bool TControl::UseRightToLeftAlignment() const { return SysLocale.MiddleEast && FBiDiMode == bdRightToLeft; }
bool TControl::UseRightToLeftScrollBar() const {
    return SysLocale.MiddleEast && (FBiDiMode == bdRightToLeft || FBiDiMode == bdRightToLeftNoAlign);
}
#endif

void TControl::SetPopupMenu(TPopupMenu* value) {
    if (FPopupMenu == value) return;
    // The registration moves along with the pointer, so the old menu no longer reports to this
    // control and the new one does.
    if (FPopupMenu) FPopupMenu->RemoveFreeNotification(this);
    FPopupMenu = value;
    if (value) value->FreeNotification(this);
}

void TControl::Notification(TComponent* AComponent, TOperation Operation) {
    TComponent::Notification(AComponent, Operation);
    // The menu is being destroyed, and keeping the pointer would leave it dangling.
    if (Operation == opRemove && AComponent == FPopupMenu) FPopupMenu = nullptr;
}

// The text is asked for by message, so a descendant that keeps it elsewhere can answer. Perform is
// not const, hence the cast.
String TControl::Text() const {
    auto* self = const_cast<TControl*>(this);
    const int length = static_cast<int>(self->Perform(WM_GETTEXTLENGTH));
    if (length <= 0) return String();
    String text(static_cast<std::size_t>(length) + 1, L'\0');
    const int got = static_cast<int>(self->Perform(WM_GETTEXT, static_cast<WPARAM>(length) + 1,
                                                   reinterpret_cast<LPARAM>(text.data())));
    // Drops the room for the terminator and guards against an odd answer. For a length of 5 the
    // buffer has 6 characters, and a reply of 7 is cut to 5, a negative one to 0.
    text.resize(static_cast<std::size_t>(std::clamp(got, 0, length)));
    return text;
}

void TControl::SetText(const String& value) {
    if (Text() == value) return;
    Perform(WM_SETTEXT, 0, reinterpret_cast<LPARAM>(value.c_str()));
    // Sent after the text is stored, so a handler that reads Text gets the new one.
    Perform(CM_TEXTCHANGED);
}

// A control without a window of its own answers for its parent's window, so siblings of that kind
// give the same answer.
bool TControl::MouseCapture() const {
    auto* w = dynamic_cast<const TWinControl*>(this);
    if (!w) w = FParent;
    return w && w->HandleAllocated() && ::GetCapture() == w->WindowHandle();
}

void TControl::SetMouseCapture(bool value) {
    if (MouseCapture() == value) return;
    if (!value) {
        ::ReleaseCapture();
        return;
    }
    auto* w = dynamic_cast<TWinControl*>(this);
    if (!w) w = FParent;
    if (w) ::SetCapture(w->Handle());
}

void TControl::Invalidate() {
    if (!FParent || !FParent->HandleAllocated()) return;
    // The control's place in its parent's client area, which is where a control without a window
    // is painted. An opaque control covers its whole area, so the background is not erased for it.
    RECT r{FLeft, FTop, FLeft + FWidth, FTop + FHeight};
    ::InvalidateRect(FParent->WindowHandle(), &r, !FControlStyle.Contains(csOpaque));
}

void TControl::Update() {
    if (FParent) FParent->Update();
}

// Runs the message at once, without the queue or a window. Exceptions are not caught here and go
// on to the caller.
LRESULT TControl::Perform(UINT Msg, WPARAM WParam, LPARAM LParam) {
    TMessage message{Msg, WParam, LParam, 0};
    Deliver(this, message);
    return message.Result;
}

void TControl::WndProc(TMessage& Message) {
    if (Message.Msg >= WM_MOUSEFIRST && Message.Msg <= WM_MOUSELAST) {
        // Without csDoubleClicks the second press becomes an ordinary one before anything else
        // looks at it, so the state below and Dispatch both see a plain button-down.
        if (!FControlStyle.Contains(csDoubleClicks)) {
            switch (Message.Msg) {
            case WM_LBUTTONDBLCLK: Message.Msg = WM_LBUTTONDOWN; break;
            case WM_RBUTTONDBLCLK: Message.Msg = WM_RBUTTONDOWN; break;
            case WM_MBUTTONDBLCLK: Message.Msg = WM_MBUTTONDOWN; break;
            default: break;
            }
        }
        switch (Message.Msg) {
        case WM_LBUTTONDOWN:
        case WM_LBUTTONDBLCLK: FControlState += csLButtonDown; break;
        case WM_LBUTTONUP: FControlState -= csLButtonDown; break;
        default: break;
        }
    }
    // Nothing may touch the control after Dispatch: a handler may have destroyed it.
    Dispatch(Message);
}

void TControl::Dispatch(TMessage& Message) {
    switch (Message.Msg) {
    case WM_LBUTTONDOWN: WMLButtonDown(Message); break;
    case WM_LBUTTONDBLCLK: WMLButtonDblClk(Message); break;
    case WM_LBUTTONUP: WMLButtonUp(Message); break;
    case WM_RBUTTONDOWN: WMRButtonDown(Message); break;
    case WM_RBUTTONDBLCLK: WMRButtonDblClk(Message); break;
    case WM_RBUTTONUP: WMRButtonUp(Message); break;
    case WM_MBUTTONDOWN: WMMButtonDown(Message); break;
    case WM_MBUTTONDBLCLK: WMMButtonDblClk(Message); break;
    case WM_MBUTTONUP: WMMButtonUp(Message); break;
    case WM_MOUSEMOVE: WMMouseMove(Message); break;
    case WM_CONTEXTMENU: WMContextMenu(Message); break;
    case CM_ENABLEDCHANGED: CMEnabledChanged(Message); break;
    case CM_VISIBLECHANGED: CMVisibleChanged(Message); break;
    case CM_FONTCHANGED: CMFontChanged(Message); break;
    case CM_COLORCHANGED: CMColorChanged(Message); break;
    case CM_PARENTFONTCHANGED: CMParentFontChanged(Message); break;
    case CM_PARENTCOLORCHANGED: CMParentColorChanged(Message); break;
    case CM_PARENTSHOWHINTCHANGED: CMParentShowHintChanged(Message); break;
#if HOST_FLAVOUR >= 40
    case CM_PARENTBIDIMODECHANGED: CMParentBiDiModeChanged(Message); break;
#endif
    // Messages without a case end here. A plain control therefore does nothing for
    // CM_CURSORCHANGED or CM_TEXTCHANGED, which are there for descendants.
    default: DefaultHandler(Message); break;
    }
}

void TControl::DefaultHandler(TMessage& Message) {
    switch (Message.Msg) {
    case WM_GETTEXT: {
        auto* buffer = reinterpret_cast<wchar_t*>(Message.LParam);
        const std::size_t capacity = Message.WParam;
        // Also keeps capacity - 1 below from wrapping round to a huge number.
        if (!buffer || capacity == 0) {
            Message.Result = 0;
            break;
        }
        // One place is kept for the terminator. "Hello" with a capacity of 4 gives "Hel" and a
        // result of 3.
        const std::size_t n = std::min(FText.size(), capacity - 1);
        std::copy_n(FText.data(), n, buffer);
        buffer[n] = L'\0';
        Message.Result = static_cast<LRESULT>(n);
        break;
    }
    case WM_GETTEXTLENGTH: Message.Result = static_cast<LRESULT>(FText.size()); break;
    case WM_SETTEXT: {
        auto* text = reinterpret_cast<const wchar_t*>(Message.LParam);
        FText = text ? text : L"";
        Message.Result = TRUE;
        break;
    }
    default: break;
    }
}

// Goes up from this control through all its ancestors. It does not stop at the first form, so a
// form inside another form is told as well as the outer one.
void TControl::SendCancelMode(TControl* Sender) {
    for (TControl* c = this; c; c = c->FParent)
        if (auto* form = dynamic_cast<TCustomForm*>(c)) form->SendCancelMode(Sender);
}

// Default handling can run code that destroys the control. On false the caller must return at once
// without touching a member.
bool TControl::SurvivesDefault(TMessage& Message) {
    TComponentWatch watch(this);
    DefaultHandler(Message);
    return !watch.Gone();
}

void TControl::DoMouseDown(TMessage& Message, TMouseButton Button, TShiftState Shift) {
    if (FControlStyle.Contains(csNoStdEvents)) return;
    MouseDown(Button, KeysToShiftState(Message.Keys()) + Shift, Message.XPos(), Message.YPos());
}

void TControl::DoMouseUp(TMessage& Message, TMouseButton Button) {
    if (FControlStyle.Contains(csNoStdEvents)) return;
    MouseUp(Button, KeysToShiftState(Message.Keys()), Message.XPos(), Message.YPos());
}

void TControl::WMLButtonDown(TMessage& Message) {
    SendCancelMode(this);
    if (!SurvivesDefault(Message)) return;
    if (FControlStyle.Contains(csCaptureMouse)) SetMouseCapture(true);
    // Remembers that the press began on this control, and WMLButtonUp turns it into a click. It is
    // set before the event below, which may destroy the control.
    if (FControlStyle.Contains(csClickEvents)) FControlState += csClicked;
    DoMouseDown(Message, mbLeft, {});
}

void TControl::WMLButtonDblClk(TMessage& Message) {
    SendCancelMode(this);
    if (!SurvivesDefault(Message)) return;
    if (FControlStyle.Contains(csCaptureMouse)) SetMouseCapture(true);
    // csClicked is not set here, so the release after a double click raises no second Click. The
    // sequence is down, up with Click, double click with DblClick, up with nothing more.
    if (FControlStyle.Contains(csClickEvents)) {
        TComponentWatch watch(this);
        DblClick();
        if (watch.Gone()) return;
    }
    DoMouseDown(Message, mbLeft, {ssDouble});
}

void TControl::WMLButtonUp(TMessage& Message) {
    if (!SurvivesDefault(Message)) return;
    // The mouse is freed before Click runs, so a handler that opens another window does not find
    // it still captured.
    if (FControlStyle.Contains(csCaptureMouse)) SetMouseCapture(false);
    if (FControlState.Contains(csClicked)) {
        // Cleared whether or not the release counts, so a press can give one click at most.
        // Releasing outside the client area gives none.
        FControlState -= csClicked;
        if (PtInRect(ClientRect(), Message.Pos())) {
            TComponentWatch watch(this);
            Click();
            if (watch.Gone()) return;
        }
    }
    DoMouseUp(Message, mbLeft);
}

// The right and middle buttons neither capture the mouse nor produce clicks. They run the default
// handling and then raise the event.
void TControl::WMRButtonDown(TMessage& Message) {
    if (!SurvivesDefault(Message)) return;
    DoMouseDown(Message, mbRight, {});
}

void TControl::WMRButtonDblClk(TMessage& Message) {
    if (!SurvivesDefault(Message)) return;
    DoMouseDown(Message, mbRight, {ssDouble});
}

void TControl::WMRButtonUp(TMessage& Message) {
    if (!SurvivesDefault(Message)) return;
    DoMouseUp(Message, mbRight);
}

void TControl::WMMButtonDown(TMessage& Message) {
    if (!SurvivesDefault(Message)) return;
    DoMouseDown(Message, mbMiddle, {});
}

void TControl::WMMButtonDblClk(TMessage& Message) {
    if (!SurvivesDefault(Message)) return;
    DoMouseDown(Message, mbMiddle, {ssDouble});
}

void TControl::WMMButtonUp(TMessage& Message) {
    if (!SurvivesDefault(Message)) return;
    DoMouseUp(Message, mbMiddle);
}

void TControl::WMMouseMove(TMessage& Message) {
    if (!SurvivesDefault(Message)) return;
    if (!FControlStyle.Contains(csNoStdEvents)) MouseMove(KeysToShiftState(Message.Keys()), Message.XPos(), Message.YPos());
}

void TControl::WMContextMenu(TMessage& Message) {
    if (FPopupMenu && FPopupMenu->AutoPopup()) {
        TPoint p = Message.Pos();
        if (p.X == -1 && p.Y == -1) p = ClientToScreen(Point(0, 0));  // from the keyboard
        FPopupMenu->SetPopupComponent(this);
        FPopupMenu->Popup(p.X, p.Y);
        // Marks the message as handled. Without a menu that opens by itself, default handling gets
        // it instead.
        Message.Result = 1;
        return;
    }
    DefaultHandler(Message);
}

void TControl::CMEnabledChanged(TMessage&) { Invalidate(); }
void TControl::CMVisibleChanged(TMessage&) { Invalidate(); }
void TControl::CMFontChanged(TMessage&) { Invalidate(); }
void TControl::CMColorChanged(TMessage&) { Invalidate(); }

void TControl::CMParentFontChanged(TMessage& Message) {
    if (!FParentFont) return;
    // A nonzero WParam means the sender supplies the font in LParam. Otherwise it is read from the
    // parent.
    if (Message.WParam != 0) SetFont(reinterpret_cast<TFont*>(Message.LParam));
    else if (FParent) SetFont(FParent->Font());
    FParentFont = true;
}

void TControl::CMParentColorChanged(TMessage& Message) {
    if (!FParentColor) return;
    if (Message.WParam != 0) SetColor(static_cast<TColor>(Message.LParam));
    else if (FParent) SetColor(FParent->Color());
    // SetColor clears the flag when the colour really changes. Without this line the control would
    // follow its parent once and then never again.
    FParentColor = true;
}

void TControl::CMParentShowHintChanged(TMessage&) {
    if (!FParentShowHint || !FParent) return;
    SetShowHint(FParent->ShowHint());
    // Set again for the same reason, as SetShowHint clears it.
    FParentShowHint = true;
}

#if HOST_FLAVOUR >= 40
void TControl::CMParentBiDiModeChanged(TMessage&) {
    if (!FParentBiDiMode || !FParent) return;
    SetBiDiMode(FParent->BiDiMode());
    // SetBiDiMode has cleared the flag if the mode changed, so the inheritance is restored here.
    FParentBiDiMode = true;
}
#endif

void TControl::Click() {
    if (OnClick) OnClick(this);
}
void TControl::DblClick() {
    if (OnDblClick) OnDblClick(this);
}
void TControl::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
    if (OnMouseDown) OnMouseDown(this, Button, Shift, X, Y);
}
void TControl::MouseMove(TShiftState Shift, int X, int Y) {
    if (OnMouseMove) OnMouseMove(this, Shift, X, Y);
}
void TControl::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) {
    if (OnMouseUp) OnMouseUp(this, Button, Shift, X, Y);
}
// SetBounds calls this as its last step, so a handler sees the new bounds and the control is not
// touched there afterwards.
void TControl::Resize() {
    if (OnResize) OnResize(this);
}

}  // namespace host
