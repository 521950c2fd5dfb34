#pragma once
// Forms, the screen and the application: top-level windows with focus management and
// the dialog-key protocol, the message loop, and the exception reporting of the
// window procedures.
//
// Dialog keys
//   The message loop (TApplication::ProcessMessage) sends every key message first to
//   the focused control of the library as CN_KEYDOWN / CN_CHAR / ... (CN_BASE + the
//   message). The control's CNKeyDown offers the key to its parents (CM_CHILDKEY) and,
//   for Tab, arrows, Enter and Esc, asks itself whether it wants the key: a non-zero
//   answer to CM_WANTSPECIALKEY or the matching DLGC_ bit in WM_GETDLGCODE keeps the
//   key for the control. Otherwise the parent form gets CM_DIALOGKEY: Tab and Shift+Tab
//   move the focus in Tab order, arrows move it among the siblings, and everything else
//   is broadcast to the controls (a default button may take Enter). A key the form took
//   is not dispatched; any other key goes on (translated, then dispatched) in its
//   original order.

#include "host/Controls.h"

#include <vector>

namespace host {

class TCustomForm;
class TForm;

enum TPosition : unsigned char {
    poDesigned, poDefault, poDefaultPosOnly, poDefaultSizeOnly, poScreenCenter, poDesktopCenter
};
enum TCloseAction : unsigned char { caNone, caHide, caFree, caMinimize };
enum TWindowState : unsigned char { wsNormal, wsMinimized, wsMaximized };

using TCloseEvent = std::function<void(TObject* Sender, TCloseAction& Action)>;
using TCloseQueryEvent = std::function<void(TObject* Sender, bool& CanClose)>;

// ---- forms ---------------------------------------------------------------------------

class HOST_API TCustomForm : public TWinControl {
public:
    explicit TCustomForm(TComponent* AOwner);
    ~TCustomForm() override;
    String ClassName() const override;
    // Declared: ActiveControl, BorderStyle, KeyPreview, Position, WindowState and the
    // form events; TForm publishes them with the control properties forms show.
    static const TClassInfo& StaticClassInfo();
    const TClassInfo* ClassInfo() const override;

    // The control that has (or gets, when the form is activated) the focus; nullptr
    // when the form itself has it. Setting it raises EInvalidOperation when the
    // control cannot take the focus or is on another form.
    TWinControl* ActiveControl() const { return FActiveControl; }
    void SetActiveControl(TWinControl* Control);
    // Makes Control the form's focused control: CM_EXIT / CM_ENTER along the way,
    // CM_FOCUSCHANGED, Screen's ActiveControl and ActiveForm. Runs from WM_SETFOCUS of
    // every control; false when a focus change that happened meanwhile overtook it (the
    // caller then drops the WM_SETFOCUS).
    bool SetFocusedControl(TWinControl* Control);
    // Takes the focus bookkeeping away from Control and its children.
    void DefocusControl(TWinControl* Control, bool Removing);
    // Makes Control the active control and activates the form.
    void FocusControl(TWinControl* Control);

    // Whether the form is the active window.
    bool Active() const { return FActive; }
    void SetFocus() override;
    bool CanFocus() const override;

    void Show();
    void Hide() { SetVisible(false); }
    // Asks the active control to hand over what it holds (CM_FORMCLOSING), then
    // CloseQuery, then OnClose with caHide: hides the form (the main form ends the
    // application); caFree releases it; caNone keeps it.
    void Close();
    bool CloseQuery();
    // Destroys the form once the messages now queued for it are handled.
    void Release();

    TPosition Position() const { return FPosition; }
    void SetPosition(TPosition value);
    TFormBorderStyle BorderStyle() const { return FBorderStyle; }
    void SetBorderStyle(TFormBorderStyle value);
    TWindowState WindowState() const { return FWindowState; }
    void SetWindowState(TWindowState value);
    // Key messages reach the form's KeyDown / KeyPress / KeyUp before the focused control.
    bool KeyPreview() const { return FKeyPreview; }
    void SetKeyPreview(bool value) { FKeyPreview = value; }

    // Tells the active control to close what it dropped down (CM_CANCELMODE).
    void SendCancelMode(TControl* Sender);

    TNotifyEvent OnActivate;
    TNotifyEvent OnDeactivate;
    TNotifyEvent OnShow;
    TNotifyEvent OnHide;
    TCloseEvent OnClose;
    TCloseQueryEvent OnCloseQuery;

    // A form streams the components it owns that lie on no control (menus, image lists),
    // then its controls.
    void GetChildren(const std::function<void(TComponent*)>& Proc, TComponent* Root) override;

    void WndProc(TMessage& Message) override;
    void Dispatch(TMessage& Message) override;

protected:
    void CreateParams(TCreateParams& Params) override;
    void CreateWnd() override;
    virtual void Activate();
    virtual void Deactivate();
    virtual void DoShow();
    virtual void DoHide();
    virtual void DoClose(TCloseAction& Action);
    void SetActive(bool value);
    void SetWindowFocus();

    void WMActivate(TMessage& Message);
    void WMClose(TMessage& Message);
    void WMNCLButtonDown(TMessage& Message);
    // The form moved to a monitor of another DPI (per-monitor aware processes only): its
    // font is scaled, the form and its controls hear DpiChanged (in which a form lays
    // out its controls anew), and the form takes the rectangle the platform suggests.
    void WMDpiChanged(TMessage& Message);
    void CMActivate(TMessage& Message);
    void CMDeactivate(TMessage& Message);
    void CMDialogKey(TMessage& Message);
    void CMShowingChanged(TMessage& Message);
    void CMRelease(TMessage& Message);

private:
    TWinControl* FActiveControl = nullptr;
    TWinControl* FFocusedControl = nullptr;
    bool FActive = false;
    bool FKeyPreview = false;
    TPosition FPosition = poDesigned;
    TFormBorderStyle FBorderStyle = bsSizeable;
    TWindowState FWindowState = wsNormal;
};

class HOST_API TForm : public TCustomForm {
public:
    using TCustomForm::TCustomForm;
    String ClassName() const override;
    static const TClassInfo& StaticClassInfo();
    const TClassInfo* ClassInfo() const override;
};

// The form a control lies on (its top-most parent, when that is a form); nullptr if none.
HOST_API TCustomForm* GetParentForm(TControl* Control);
// As GetParentForm, but raises EInvalidOperation "Control '%s' has no parent window" when none.
HOST_API TCustomForm* ValidParentForm(TControl* Control);

// ---- screen ----------------------------------------------------------------------------

class HOST_API TScreen : public TComponent {
public:
    explicit TScreen(TComponent* AOwner);
    ~TScreen() override;
    String ClassName() const override;

    int Width() const;
    int Height() const;
    int PixelsPerInch() const;

    // A cursor shown over every window of the application while not crDefault.
    TCursor Cursor() const { return FCursor; }
    void SetCursor(TCursor value);
    // The platform cursor of a cursor value (the standard values map to the system's
    // cursors); SetCursors adds or replaces one.
    HCURSOR Cursors(TCursor index) const;
    void SetCursors(TCursor index, HCURSOR handle);

    // The keyboard layout the application started with.
    HKL DefaultKbLayout() const;
#if HOST_FLAVOUR >= 40
    // The name of that layout's input method; empty when the layout has none.
    String DefaultIme() const;
#endif

    TCustomForm* ActiveCustomForm() const { return FActiveCustomForm; }
    TForm* ActiveForm() const;
    TWinControl* ActiveControl() const { return FActiveControl; }
    int CustomFormCount() const { return static_cast<int>(FForms.size()); }
    TCustomForm* CustomForms(int index) const;

    TNotifyEvent OnActiveControlChange;
    TNotifyEvent OnActiveFormChange;

private:
    friend class TCustomForm;
    void AddForm(TCustomForm* Form);
    void RemoveForm(TCustomForm* Form);

    TCursor FCursor = crDefault;
    mutable HKL FDefaultKbLayout = nullptr;
    std::vector<std::pair<TCursor, HCURSOR>> FCursorList;
    std::vector<TCustomForm*> FForms;
    TCustomForm* FActiveCustomForm = nullptr;
    TCustomForm* FFocusedForm = nullptr;
    TWinControl* FActiveControl = nullptr;
};

// ---- application -------------------------------------------------------------------------

// OnException(Sender, E): E is the exception as a host Exception. A std::exception of
// another kind arrives as an Exception with its what() text (UTF-8 decoded), anything
// else as Exception "Unknown exception"; inside the handler std::current_exception()
// is the original exception.
using TExceptionEvent = std::function<void(TObject* Sender, const Exception& E)>;
using TIdleEvent = std::function<void(TObject* Sender, bool& Done)>;

class HOST_API TApplication : public TComponent {
public:
    explicit TApplication(TComponent* AOwner);
    ~TApplication() override;
    String ClassName() const override;

    void Initialize();
    // Creates a form owned by the application; the first one becomes the main form.
    template <typename T>
    void CreateForm(T*& Reference) {
        Reference = new T(this);
        if (!FMainForm) FMainForm = Reference;
    }
    // Shows the main form and handles messages until Terminate (or the main form closes).
    void Run();
    // Handles every message now waiting, without waiting for more.
    void ProcessMessages();
    // Handles one message, or idles (OnIdle) and waits for the next when there is none.
    void HandleMessage();
    // Takes one message from the queue and handles it: key messages first through the
    // dialog-key protocol (IsKeyMsg), then TranslateMessage / DispatchMessage.
    // False when the queue was empty.
    bool ProcessMessage(MSG& Msg);
    // Offers a key message to the focused control of the library as CN_BASE + message;
    // true when it was consumed there.
    bool IsKeyMsg(MSG& Msg);
    void Terminate();
    bool Terminated() const { return FTerminated; }

    // Reports the exception being handled (call it inside a catch block; it never throws):
    // OnException when assigned, else ShowException.
    void HandleException(TObject* Sender) noexcept;
    // A message box with the exception's message.
    void ShowException(const Exception& E);

    // The application window; this library makes none, so 0.
    HWND Handle() const { return nullptr; }
    TCustomForm* MainForm() const { return FMainForm; }
    void SetMainForm(TCustomForm* value) { FMainForm = value; }
    const String& Title() const { return FTitle; }
    void SetTitle(const String& value) { FTitle = value; }

    TExceptionEvent OnException;
    TIdleEvent OnIdle;

protected:
    void Notification(TComponent* AComponent, TOperation Operation) override;

private:
    void Idle();

    TCustomForm* FMainForm = nullptr;
    String FTitle;
    bool FTerminated = false;
};

// The process's application and screen, made when the library is loaded.
extern HOST_API TApplication* Application;
extern HOST_API TScreen* Screen;

// ---- system locale ---------------------------------------------------------------------------

struct TSysLocale {
    LCID DefaultLCID = 0;
    int PriLangID = 0;
    int SubLangID = 0;
    bool FarEast = false;     // double-byte character sets enabled (SM_DBCSENABLED)
    bool MiddleEast = false;  // right-to-left languages enabled (SM_MIDEASTENABLED)
};
extern HOST_API TSysLocale SysLocale;

}  // namespace host
