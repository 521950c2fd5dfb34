// Forms, the screen, the application and its message loop.

#include "host/Forms.h"

#include <imm.h>

#include <algorithm>

namespace host {

TApplication* Application = nullptr;
TScreen* Screen = nullptr;
TSysLocale SysLocale;

namespace {

// Counts focus changes, so that a focus message whose handler moved the focus
// elsewhere can tell that it was overtaken.
int gFocusCount = 0;

// Sends a focus message (CM_ENTER, CM_EXIT, CM_ACTIVATE ...) through the control's
// window procedure, so that an exception of an event handler is reported there and the
// focus change goes on. False when another focus change happened meanwhile.
bool SendFocusMessage(TWinControl* Control, UINT Msg) {
    // A handler that moves the focus runs SetFocusedControl, which raises gFocusCount. With 7 read
    // here and 8 at the end the result is false, and the caller stops sending messages for a
    // change that is no longer current.
    const int count = gFocusCount;
    if (Control->HandleAllocated()) {
        ::SendMessageW(Control->WindowHandle(), Msg, 0, 0);
    } else {
        // Without a window there is no window procedure to catch a handler's exception, so it is
        // reported here and the focus change still goes on.
        try {
            Control->Perform(Msg);
        } catch (...) {
            if (Application) Application->HandleException(Control);
        }
    }
    return gFocusCount == count;
}

// Made when the library is loaded; they live until the process ends (windows cannot be
// destroyed safely while the library is being unloaded).
struct GlobalObjects {
    // Runs during static initialisation, after the three globals it fills, which are defined
    // earlier in the same source. Screen and Application get no owner, so no other component
    // deletes them.
    GlobalObjects() {
        SysLocale.DefaultLCID = ::GetThreadLocale();
        const LANGID lang = LANGIDFROMLCID(SysLocale.DefaultLCID);
        SysLocale.PriLangID = PRIMARYLANGID(lang);
        SysLocale.SubLangID = SUBLANGID(lang);
        SysLocale.FarEast = ::GetSystemMetrics(SM_DBCSENABLED) != 0;
        SysLocale.MiddleEast = ::GetSystemMetrics(SM_MIDEASTENABLED) != 0;
        Screen = new TScreen(nullptr);
        Application = new TApplication(nullptr);
    }
} gGlobalObjects;

}  // namespace

// Climbs to the outermost parent and returns it if it is a form. A null control, or a chain that
// ends in something else, gives null; a form placed inside another parent is passed over in favour
// of the topmost one.
TCustomForm* GetParentForm(TControl* Control) {
    if (!Control) return nullptr;
    while (Control->Parent()) Control = Control->Parent();
    return dynamic_cast<TCustomForm*>(Control);
}

// The throwing variant of GetParentForm, for callers that cannot go on without a form. The message
// allows for a null control by using an empty name.
TCustomForm* ValidParentForm(TControl* Control) {
    TCustomForm* form = GetParentForm(Control);
    if (!form) throw EInvalidOperation(Format(L"Control '%s' has no parent window", {Control ? Control->Name() : String()}));
    return form;
}

// ---- TCustomForm ---------------------------------------------------------------------------

TCustomForm::TCustomForm(TComponent* AOwner) : TWinControl(AOwner) {
    SetControlStyle({csAcceptsControls, csCaptureMouse, csClickEvents, csSetCaption, csDoubleClicks});
    // A form starts hidden. Show() makes it visible, and CMShowingChanged then brings the window
    // up in the state kept in FWindowState.
    SetVisible(false);
    SetBoundsFields(0, 0, 320, 240);
    SetColor(clBtnFace);
    SetParentFont(false);
    if (Screen) Screen->AddForm(this);
}

// Leaves the shared state first: RemoveForm needs a whole form for its ContainsControl test, and
// Application must not keep a pointer to a dead main form. The window is destroyed after that.
TCustomForm::~TCustomForm() {
    Destroying();
    if (Screen) Screen->RemoveForm(this);
    if (Application && Application->MainForm() == this) Application->SetMainForm(nullptr);
    FActiveControl = nullptr;
    FFocusedControl = nullptr;
    // The window goes while the form is still whole, so the messages of its destruction
    // are handled by the form.
    if (HandleAllocated()) {
        // An exception that leaves a destructor ends the program, so a failure while the window
        // goes is reported instead.
        try {
            FreeDeviceContexts();
            DestroyWindowHandle();
        } catch (...) {
            if (Application) Application->HandleException(this);
        }
    }
}

String TCustomForm::ClassName() const { return L"TCustomForm"; }
String TForm::ClassName() const { return L"TForm"; }

// Turns the child-window parameters of the base class into those of a top-level window. The child
// styles and the parent go, FBorderStyle adds frame and caption, and FPosition decides whether
// Windows, the screen's centre or the stored bounds place the form.
void TCustomForm::CreateParams(TCreateParams& Params) {
    TWinControl::CreateParams(Params);
    Params.Style &= ~(WS_CHILD | WS_CLIPSIBLINGS | WS_TABSTOP);
    Params.Style |= WS_CLIPCHILDREN;
    Params.WndParent = nullptr;
    constexpr DWORD icons = WS_SYSMENU | WS_MINIMIZEBOX | WS_MAXIMIZEBOX;
    switch (FBorderStyle) {
    case bsNone: Params.Style |= WS_POPUP; break;
    case bsSingle: Params.Style |= WS_CAPTION | WS_BORDER | icons; break;
    case bsSizeable: Params.Style |= WS_CAPTION | WS_THICKFRAME | icons; break;
    case bsDialog:
        Params.Style |= WS_POPUP | WS_CAPTION | WS_SYSMENU;
        Params.ExStyle |= WS_EX_DLGMODALFRAME | WS_EX_WINDOWEDGE;
        break;
    case bsToolWindow:
        Params.Style |= WS_CAPTION | WS_SYSMENU;
        Params.ExStyle |= WS_EX_TOOLWINDOW;
        break;
    case bsSizeToolWin:
        Params.Style |= WS_CAPTION | WS_THICKFRAME | WS_SYSMENU;
        Params.ExStyle |= WS_EX_TOOLWINDOW;
        break;
    }
    switch (FPosition) {
    case poDefault:
        Params.X = Params.Y = CW_USEDEFAULT;
        Params.Width = Params.Height = CW_USEDEFAULT;
        break;
    case poDefaultPosOnly: Params.X = Params.Y = CW_USEDEFAULT; break;
    case poDefaultSizeOnly: Params.Width = Params.Height = CW_USEDEFAULT; break;
    // Centred on the primary monitor: a form of 320 x 240 on a screen of 1920 x 1080 gets X =
    // (1920 - 320) / 2 = 800 and Y = (1080 - 240) / 2 = 420.
    case poScreenCenter:
    case poDesktopCenter:
        if (Screen) {
            Params.X = (Screen->Width() - Params.Width) / 2;
            Params.Y = (Screen->Height() - Params.Height) / 2;
        }
        break;
    case poDesigned: break;
    }
    // CS_HREDRAW and CS_VREDRAW repaint the whole client area when the size changes; without
    // CS_DBLCLKS Windows sends no double-click messages.
    Params.WindowClass.style = CS_DBLCLKS | CS_VREDRAW | CS_HREDRAW;
    Params.WindowClass.hIcon = ::LoadIconW(nullptr, IDI_APPLICATION);
}

void TCustomForm::CreateWnd() {
    TWinControl::CreateWnd();
    // With CW_USEDEFAULT Windows picks the place or the size, so the stored bounds are brought up
    // to date once the window exists.
    UpdateBounds();
}

void TCustomForm::GetChildren(const std::function<void(TComponent*)>& Proc, TComponent* Root) {
    if (Root == this) TComponent::GetChildren(Proc, Root);
    TWinControl::GetChildren(Proc, Root);
}

void TCustomForm::WndProc(TMessage& Message) { TWinControl::WndProc(Message); }

void TCustomForm::Dispatch(TMessage& Message) {
    switch (Message.Msg) {
    case WM_ACTIVATE: WMActivate(Message); break;
    case WM_CLOSE: WMClose(Message); break;
    case WM_NCLBUTTONDOWN: WMNCLButtonDown(Message); break;
    case WM_DPICHANGED: WMDpiChanged(Message); break;
    case CM_ACTIVATE: CMActivate(Message); break;
    case CM_DEACTIVATE: CMDeactivate(Message); break;
    case CM_DIALOGKEY: CMDialogKey(Message); break;
    case CM_SHOWINGCHANGED: CMShowingChanged(Message); break;
    case CM_RELEASE: CMRelease(Message); break;
    default: TWinControl::Dispatch(Message); break;
    }
}

// Null is accepted and leaves the focus to the form itself. Any other control must lie on this
// form, differ from it and be able to take the focus. While loading, that last test is dropped and
// no focus moves; on an active form the Windows focus follows at once.
void TCustomForm::SetActiveControl(TWinControl* Control) {
    if (FActiveControl == Control) return;
    const bool loading = ComponentState().Contains(csLoading);
    if (Control && (Control == this || GetParentForm(Control) != this || !(loading || Control->CanFocus())))
        throw EInvalidOperation(L"Cannot focus a disabled or invisible window");
    FActiveControl = Control;
    if (!loading && FActive) SetWindowFocus();
}

void TCustomForm::SetWindowFocus() {
    TWinControl* target = FActiveControl ? FActiveControl : this;
    ::SetFocus(target->Handle());
}

void TCustomForm::FocusControl(TWinControl* Control) {
    // Read before the change: on an active form SetActiveControl moves the focus itself, while an
    // inactive form needs SetFocus to bring the focus into it.
    const bool wasActive = FActive;
    SetActiveControl(Control);
    if (!wasActive) SetFocus();
}

bool TCustomForm::CanFocus() const { return Visible() && Enabled(); }

void TCustomForm::SetFocus() {
    if (FActive) return;
    if (!(Visible() && Enabled())) throw EInvalidOperation(L"Cannot focus a disabled or invisible window");
    SetWindowFocus();
}

// Brings the focus records of form and screen in line with Control, then sends the messages:
// deactivate, activate, exits, enters. The result is false when nothing could be done, when the
// same control is already being focused, or when a handler moved the focus or destroyed the form
// or control; the remaining steps are then left out.
bool TCustomForm::SetFocusedControl(TWinControl* Control) {
    if (!Control || ComponentState().Contains(csDestroying)) return false;
    // Raised before a handler can run, so that an outer SendFocusMessage still on the stack sees
    // that this call overtook it.
    ++gFocusCount;
    FActiveControl = Control != this ? Control : nullptr;
    TWinControl* oldScreenControl = Screen->FActiveControl;
    TCustomForm* oldScreenForm = Screen->FActiveCustomForm;
    Screen->FActiveControl = Control;
    Screen->FActiveCustomForm = this;
    if (oldScreenForm != this && Screen->OnActiveFormChange) Screen->OnActiveFormChange(Screen);
    if (oldScreenControl != Control && Screen->OnActiveControlChange) Screen->OnActiveControlChange(Screen);
    // A nested call for a control whose change is under way updates the records above but sends no
    // second round of messages.
    if (Control->ControlState().Contains(csFocusing)) return false;

    // The handlers of the focus messages may destroy the control or the form: the change
    // then ends without touching either.
    TComponentWatch form(this);
    TComponentWatch control(Control);
    auto went = [&] { return form.Gone() || control.Gone(); };
    // Sets csFocusing for the rest of the function and takes it off on each way out, exceptions
    // included. It is declared after the watches and so destroyed before the one it refers to.
    struct Focusing {
        TWinControl* C;
        const TComponentWatch& Watch;
        Focusing(TWinControl* c, const TComponentWatch& w) : C(c), Watch(w) {
            c->SetControlState(c->ControlState() + csFocusing);
        }
        ~Focusing() {
            if (!Watch.Gone()) C->SetControlState(C->ControlState() - csFocusing);
        }
    } focusing(Control, control);

    if (Screen->FFocusedForm != this) {
        if (TCustomForm* previous = Screen->FFocusedForm) {
            // Cleared before the message goes out, so that a handler that moves the focus does not
            // deactivate the previous form a second time.
            Screen->FFocusedForm = nullptr;
            if (!SendFocusMessage(previous, CM_DEACTIVATE) || went()) return false;
        }
        Screen->FFocusedForm = this;
        if (!SendFocusMessage(this, CM_ACTIVATE) || went()) return false;
    }
    if (!FFocusedControl) FFocusedControl = this;
    if (FFocusedControl != Control) {
        // Leave the controls that do not contain the new one, innermost first ...
        while (FFocusedControl && !FFocusedControl->ContainsControl(Control)) {
            TWinControl* leaving = FFocusedControl;
            // The record moves on before the message is sent, so a nested change starts from the
            // right place. Going from an edit in a left panel to one in a right panel sends exit
            // to the edit and the left panel, then enter to the right panel and its edit; the form
            // contains both and gets neither.
            FFocusedControl = FFocusedControl->Parent();
            if (!SendFocusMessage(leaving, CM_EXIT) || went()) return false;
        }
        // ... then enter the ones down to it, outermost first.
        while (FFocusedControl != Control) {
            // The climb from Control stops at the child of FFocusedControl, so each round enters
            // one level more, down to Control itself.
            TWinControl* entering = Control;
            while (entering->Parent() != FFocusedControl) entering = entering->Parent();
            FFocusedControl = entering;
            if (!SendFocusMessage(entering, CM_ENTER) || went()) return false;
        }
        Perform(CM_FOCUSCHANGED, 0, reinterpret_cast<LPARAM>(Control));
    }
    return true;
}

// Takes Control and what it contains out of the focus records. With Removing set, the focused
// control falls back to the parent and the screen forgets its active control, so that no pointer
// to a removed control remains there.
void TCustomForm::DefocusControl(TWinControl* Control, bool Removing) {
    if (Removing && Control->ContainsControl(FFocusedControl)) FFocusedControl = Control->Parent();
    if (Removing && Screen && Control->ContainsControl(Screen->FActiveControl)) Screen->FActiveControl = nullptr;
    if (Control->ContainsControl(FActiveControl)) {
        // A form in destruction just clears the field, since SetActiveControl could move the
        // Windows focus to a window that is about to go.
        if (ComponentState().Contains(csDestroying)) FActiveControl = nullptr;
        else SetActiveControl(nullptr);
    }
}

void TCustomForm::SetActive(bool value) {
    FActive = value;
    if (!value) return;
    // The field is set directly: FActive is already true, so SetActiveControl would set the
    // Windows focus once there and SetWindowFocus a second time below.
    if (!FActiveControl && !ComponentState().Contains(csDesigning)) {
        if (TWinControl* first = FindNextControl(nullptr, true, true, false)) FActiveControl = first;
    }
    SetWindowFocus();
}

void TCustomForm::Show() {
    SetVisible(true);
    if (HandleAllocated()) ::SetWindowPos(WindowHandle(), HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
}

bool TCustomForm::CloseQuery() {
    bool canClose = true;
    if (OnCloseQuery) OnCloseQuery(this, canClose);
    return canClose;
}

void TCustomForm::Close() {
    // What the active control holds is handed over first, so that OnCloseQuery and OnClose
    // see it, whatever the form does when it closes (hidden, freed, minimized, the end of
    // the application).
    if (FActiveControl) {
        TComponentWatch watch(this);
        FActiveControl->Perform(CM_FORMCLOSING, 0, reinterpret_cast<LPARAM>(this));
        if (watch.Gone()) return;
    }
    if (!CloseQuery()) return;
    TCloseAction action = caHide;
    DoClose(action);
    if (action == caNone) return;
    if (Application && Application->MainForm() == this) Application->Terminate();
    else if (action == caHide) Hide();
    else if (action == caMinimize) SetWindowState(wsMinimized);
    else Release();
}

// Posted, not sent, so that the form is deleted from the message loop after the handlers now
// running on it have returned.
void TCustomForm::Release() { ::PostMessageW(Handle(), CM_RELEASE, 0, 0); }

void TCustomForm::SetPosition(TPosition value) { FPosition = value; }

void TCustomForm::SetBorderStyle(TFormBorderStyle value) {
    if (FBorderStyle == value) return;
    FBorderStyle = value;
    RecreateWnd();
}

void TCustomForm::SetWindowState(TWindowState value) {
    if (FWindowState == value) return;
    FWindowState = value;
    // A form that is not showing just keeps the value, and CMShowingChanged applies it later. Both
    // command tables are indexed by the enum, so their order must match TWindowState.
    if (Showing()) {
        static constexpr int commands[] = {SW_SHOWNORMAL, SW_SHOWMINIMIZED, SW_SHOWMAXIMIZED};
        ::ShowWindow(WindowHandle(), commands[value]);
    }
}

void TCustomForm::SendCancelMode(TControl* Sender) {
    if (FActive && FActiveControl) FActiveControl->Perform(CM_CANCELMODE, 0, reinterpret_cast<LPARAM>(Sender));
}

void TCustomForm::Activate() {
    if (OnActivate) OnActivate(this);
}
void TCustomForm::Deactivate() {
    if (OnDeactivate) OnDeactivate(this);
}
void TCustomForm::DoShow() {
    if (OnShow) OnShow(this);
}
void TCustomForm::DoHide() {
    if (OnHide) OnHide(this);
}
void TCustomForm::DoClose(TCloseAction& Action) {
    if (OnClose) OnClose(this, Action);
}

void TCustomForm::WMActivate(TMessage& Message) {
    // The form moves the focus itself (SetWindowFocus); the default procedure is not asked.
    SetActive(LOWORD(Message.WParam) != WA_INACTIVE);
}

void TCustomForm::WMClose(TMessage&) { Close(); }

void TCustomForm::WMNCLButtonDown(TMessage& Message) {
    SendCancelMode(nullptr);
    TWinControl::Dispatch(Message);
}

void TCustomForm::WMDpiChanged(TMessage& Message) {
    const int dpi = LOWORD(Message.WParam);
    const int old = CurrentDpi();
    Message.Result = 0;
    if (dpi <= 0) return;
    // Changing the font or the DPI can run handlers that destroy the form, so the watch is asked
    // after each step before a member is used again.
    TComponentWatch watch(this);
    // Going from 96 to 144 DPI, a font height of -11 becomes MulDiv(-11, 144, 96), which is -16.5
    // rounded to -17.
    if (dpi != old) {
        // Controls with ParentFont follow the form's font.
        Font()->SetHeight(::MulDiv(Font()->Height(), dpi, old));
        if (watch.Gone()) return;
    }
    ChangeDpi(dpi);
    if (watch.Gone()) return;
    // Windows proposes this rectangle for the new DPI. It is applied last, so that it has the
    // final word over the bounds.
    if (const auto* suggested = reinterpret_cast<const RECT*>(Message.LParam))
        SetBounds(suggested->left, suggested->top, suggested->right - suggested->left,
                  suggested->bottom - suggested->top);
}

void TCustomForm::CMActivate(TMessage&) { Activate(); }
void TCustomForm::CMDeactivate(TMessage&) { Deactivate(); }

// GetKeyState is negative while a key is down, so >= 0 means up. With Alt down, or Ctrl together
// with Tab, the key goes on to the base class. Result 1 marks a key as used.
void TCustomForm::CMDialogKey(TMessage& Message) {
    if (::GetKeyState(VK_MENU) >= 0) {
        switch (Message.CharCode()) {
        case VK_TAB:
            if (::GetKeyState(VK_CONTROL) >= 0) {
                SelectNext(FActiveControl, ::GetKeyState(VK_SHIFT) >= 0, true);
                Message.Result = 1;
                return;
            }
            break;
        case VK_LEFT:
        case VK_RIGHT:
        case VK_UP:
        case VK_DOWN:
            if (FActiveControl && FActiveControl->Parent()) {
                FActiveControl->Parent()->SelectNext(FActiveControl,
                                                     Message.CharCode() == VK_RIGHT || Message.CharCode() == VK_DOWN, false);
                Message.Result = 1;
            }
            // Arrow keys end here even without an active control; Result then stays as it came.
            return;
        default: break;
        }
    }
    TWinControl::Dispatch(Message);
}

void TCustomForm::CMShowingChanged(TMessage&) {
    if (Showing()) {
        // OnShow runs before the window is shown below, so it can still prepare the contents. On
        // hiding the order is reversed: the window goes first, then OnHide runs.
        DoShow();
        static constexpr int commands[] = {SW_SHOWNORMAL, SW_SHOWMINIMIZED, SW_SHOWMAXIMIZED};
        ::ShowWindow(WindowHandle(), commands[FWindowState]);
    } else {
        ::ShowWindow(WindowHandle(), SW_HIDE);
        DoHide();
    }
}

// Nothing may touch the form after this, so deleting is the last act of the message.
void TCustomForm::CMRelease(TMessage&) { delete this; }

// ---- TScreen ----------------------------------------------------------------------------------

TScreen::TScreen(TComponent* AOwner) : TComponent(AOwner) {}
TScreen::~TScreen() = default;
String TScreen::ClassName() const { return L"TScreen"; }

int TScreen::Width() const { return ::GetSystemMetrics(SM_CXSCREEN); }
int TScreen::Height() const { return ::GetSystemMetrics(SM_CYSCREEN); }

int TScreen::PixelsPerInch() const {
    gdi::ScreenDC dc;
    return ::GetDeviceCaps(dc.Get(), LOGPIXELSY);
}

HKL TScreen::DefaultKbLayout() const {
    // Kept from the first call on: a later change of the keyboard layout does not alter the
    // result.
    if (!FDefaultKbLayout) FDefaultKbLayout = ::GetKeyboardLayout(0);
    return FDefaultKbLayout;
}

#if HOST_FLAVOUR >= 40
String TScreen::DefaultIme() const {
    HKL layout = DefaultKbLayout();
    if (!::ImmIsIME(layout)) return String();
    wchar_t name[256];
    const UINT length = ::ImmGetDescriptionW(layout, name, 256);
    // The buffer holds 255 characters and a terminator, so the length is limited to 255.
    return String(name, std::min<UINT>(length, 255));
}
#endif

void TScreen::SetCursor(TCursor value) {
    if (FCursor == value) return;
    FCursor = value;
    if (value != crDefault) {
        ::SetCursor(Cursors(value));
        return;
    }
    // Back to the cursors of the windows: ask the one under the mouse.
    POINT p;
    if (!::GetCursorPos(&p)) return;
    HWND h = ::WindowFromPoint(p);
    if (!h) return;
    // Repeats what Windows does on a mouse move: the window names the area under the pointer, then
    // gets WM_SETCURSOR with that hit code in the low word and the mouse message in the high word.
    const LRESULT hit = ::SendMessageW(h, WM_NCHITTEST, 0, MAKELPARAM(p.x, p.y));
    ::SendMessageW(h, WM_SETCURSOR, reinterpret_cast<WPARAM>(h), MAKELPARAM(hit, WM_MOUSEMOVE));
}

// Registered cursors come first, so SetCursors can replace a built-in one. crNone gives null,
// which hides the pointer, and an index without a case gives the arrow.
HCURSOR TScreen::Cursors(TCursor index) const {
    for (const auto& entry : FCursorList)
        if (entry.first == index) return entry.second;
    const wchar_t* id = IDC_ARROW;
    switch (index) {
    case crNone: return nullptr;
    case crCross: id = IDC_CROSS; break;
    case crIBeam: id = IDC_IBEAM; break;
    case crSizeNESW: id = IDC_SIZENESW; break;
    case crSizeNS:
    case crVSplit: id = IDC_SIZENS; break;
    case crSizeNWSE: id = IDC_SIZENWSE; break;
    case crSizeWE:
    case crHSplit: id = IDC_SIZEWE; break;
    case crUpArrow: id = IDC_UPARROW; break;
    case crHourGlass:
    case crSQLWait: id = IDC_WAIT; break;
    case crNoDrop:
    case crNo: id = IDC_NO; break;
    case crAppStart: id = IDC_APPSTARTING; break;
    case crHelp: id = IDC_HELP; break;
    case crHandPoint: id = IDC_HAND; break;
    case crSizeAll: id = IDC_SIZEALL; break;
    default: break;
    }
    return ::LoadCursorW(nullptr, id);
}

void TScreen::SetCursors(TCursor index, HCURSOR handle) {
    for (auto& entry : FCursorList)
        if (entry.first == index) {
            entry.second = handle;
            return;
        }
    FCursorList.emplace_back(index, handle);
}

TForm* TScreen::ActiveForm() const { return dynamic_cast<TForm*>(FActiveCustomForm); }

TCustomForm* TScreen::CustomForms(int index) const {
    if (index < 0 || index >= CustomFormCount()) ListIndexError(index);
    return FForms[static_cast<std::size_t>(index)];
}

void TScreen::AddForm(TCustomForm* Form) { FForms.push_back(Form); }

void TScreen::RemoveForm(TCustomForm* Form) {
    FForms.erase(std::remove(FForms.begin(), FForms.end(), Form), FForms.end());
    if (FActiveCustomForm == Form) FActiveCustomForm = nullptr;
    if (FFocusedForm == Form) FFocusedForm = nullptr;
    // Needs the form's control tree, so RemoveForm has to be called while the form is still whole.
    if (Form->ContainsControl(FActiveControl)) FActiveControl = nullptr;
}

// ---- TApplication ------------------------------------------------------------------------------

TApplication::TApplication(TComponent* AOwner) : TComponent(AOwner) {
    wchar_t path[MAX_PATH] = {};
    const DWORD n = ::GetModuleFileNameW(nullptr, path, MAX_PATH);
    String title(path, n);
    // The directory goes before the extension, so a dot in a folder name does no harm:
    // C:\My.Apps\Demo.exe gives Demo.
    const auto slash = title.find_last_of(L"\\/");
    if (slash != String::npos) title.erase(0, slash + 1);
    const auto dot = title.find_last_of(L'.');
    if (dot != String::npos) title.erase(dot);
    FTitle = title;
}

TApplication::~TApplication() = default;
String TApplication::ClassName() const { return L"TApplication"; }

void TApplication::Initialize() { FTerminated = false; }

void TApplication::Notification(TComponent* AComponent, TOperation Operation) {
    TComponent::Notification(AComponent, Operation);
    if (Operation == opRemove && AComponent == FMainForm) FMainForm = nullptr;
}

// An exception from a handler is reported and the loop goes on; it ends when ProcessMessage takes
// WM_QUIT, which Terminate posts, and sets FTerminated.
void TApplication::Run() {
    if (FMainForm) FMainForm->Show();
    while (!FTerminated) {
        try {
            HandleMessage();
        } catch (...) {
            HandleException(this);
        }
    }
}

// Offers a key message to a host window before normal dispatch, as CN_BASE plus its number. A
// nonzero answer means that the key was used, and ProcessMessage then drops it.
bool TApplication::IsKeyMsg(MSG& Msg) {
    if (Msg.message < WM_KEYFIRST || Msg.message > WM_KEYLAST) return false;
    HWND target = ::GetCapture();
    if (target) {
        // While a foreign window holds the mouse capture, the key takes the normal way. Without a
        // capture, the nearest host window at or above the target is asked, so foreign child
        // windows are covered too.
        if (!IsHostWindow(target)) return false;
    } else {
        target = Msg.hwnd;
        while (target && !IsHostWindow(target)) target = ::GetParent(target);
        if (!target) return false;
    }
    return ::SendMessageW(target, CN_BASE + Msg.message, Msg.wParam, Msg.lParam) != 0;
}

// False means that the queue was empty, which is what sends HandleMessage to Idle; WM_QUIT counts
// as a message.
bool TApplication::ProcessMessage(MSG& Msg) {
    if (!::PeekMessageW(&Msg, nullptr, 0, 0, PM_REMOVE)) return false;
    if (Msg.message == WM_QUIT) {
        FTerminated = true;
        return true;
    }
    if (!IsKeyMsg(Msg)) {
        ::TranslateMessage(&Msg);
        ::DispatchMessageW(&Msg);
    }
    return true;
}

void TApplication::ProcessMessages() {
    MSG msg;
    while (ProcessMessage(msg)) {
    }
}

void TApplication::Idle() {
    bool done = true;
    if (OnIdle) OnIdle(this, done);
    // Sleeps until a message arrives, unless OnIdle cleared done to be called again at once.
    if (done) ::WaitMessage();
}

void TApplication::HandleMessage() {
    MSG msg;
    if (!ProcessMessage(msg)) Idle();
}

void TApplication::Terminate() { ::PostQuitMessage(0); }

void TApplication::HandleException(TObject* Sender) noexcept {
    // Works from the exception being handled, so it has to be called inside a catch block;
    // elsewhere there is none and nothing happens.
    std::exception_ptr current = std::current_exception();
    if (!current) return;
    auto report = [this, Sender](const Exception& e) {
        if (OnException) OnException(Sender, e);
        else ShowException(e);
    };
    try {
        // Rethrowing lets the catch clauses sort the exception by type. The outer try also covers
        // the report calls made in those clauses, which keeps the noexcept promise.
        try {
            std::rethrow_exception(current);
        } catch (const Exception& e) {
            report(e);
        } catch (const std::exception& e) {
            const Exception wrapped(FromUtf8(e.what()));
            report(wrapped);
        } catch (...) {
            const Exception wrapped(L"Unknown exception");
            report(wrapped);
        }
    } catch (...) {
        // A failing report is not reported again: this is the last barrier.
    }
}

void TApplication::ShowException(const Exception& E) {
    String text = E.Message();
    while (!text.empty() && (text.back() == L' ' || text.back() == L'\n' || text.back() == L'\r')) text.pop_back();
    // Ends the text with a full stop if it lacks one: "Disk full" becomes "Disk full.", while a
    // text ending in "." or "!" is left alone.
    if (!text.empty() && text.back() > L'.') text += L'.';
    ::MessageBoxW(::GetActiveWindow(), text.c_str(), FTitle.c_str(), MB_OK | MB_ICONSTOP);
}

}  // namespace host
