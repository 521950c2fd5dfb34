#pragma once
// Controls: TControl (a rectangle on a parent with a font, a colour, a text and the
// mouse events) and TWinControl (a control that owns a native window).
//
// Message dispatch
//   Every message of a control's window enters the library in one window procedure,
//   which finds the control in O(1) from the window's extra bytes and calls
//   WindowProc (by default the virtual WndProc). WndProc does the work that must
//   happen for every message whatever the subclass does with it (focus bookkeeping,
//   mouse tracking) and ends in Dispatch. Dispatch is a switch on the message number
//   that calls the handler methods (WMxxx, CMxxx, CNxxx) and gives every other number
//   to the base class's Dispatch; at the bottom DefaultHandler hands the message to
//   the original window procedure of the window class (DefWindowProc, or the system
//   class's procedure for controls built on EDIT, LISTBOX, SysTreeView32 ...).
//
//   A subclass adds a handler by overriding Dispatch:
//       void TMyControl::Dispatch(TMessage& Message) {
//           switch (Message.Msg) {
//           case WM_NCPAINT: WMNCPaint(Message); break;
//           default: TBase::Dispatch(Message);
//           }
//       }
//   and runs the inherited handling inside the handler by calling TBase::Dispatch
//   for the same message, before, after or instead of its own work.
//
//   The window procedure is the exception barrier: whatever a handler throws is
//   caught there and handed to Application->HandleException(control), so no C++
//   exception unwinds through the platform's frames. Perform calls WindowProc
//   directly and lets exceptions pass to its caller.

#include "host/Dpi.h"
#include "host/Classes.h"
#include "host/Graphics.h"
#include "host/Messages.h"

#include <functional>
#include <vector>

namespace host {

class TControl;
class TWinControl;
class TControlCanvas;
class TCustomForm;
class TPopupMenu;

// ---- cursors -------------------------------------------------------------------------

using TCursor = short;
constexpr TCursor crDefault = 0;
constexpr TCursor crNone = -1;
constexpr TCursor crArrow = -2;
constexpr TCursor crCross = -3;
constexpr TCursor crIBeam = -4;
constexpr TCursor crSizeNESW = -6;
constexpr TCursor crSizeNS = -7;
constexpr TCursor crSizeNWSE = -8;
constexpr TCursor crSizeWE = -9;
constexpr TCursor crUpArrow = -10;
constexpr TCursor crHourGlass = -11;
constexpr TCursor crDrag = -12;
constexpr TCursor crNoDrop = -13;
constexpr TCursor crHSplit = -14;
constexpr TCursor crVSplit = -15;
constexpr TCursor crMultiDrag = -16;
constexpr TCursor crSQLWait = -17;
constexpr TCursor crNo = -18;
constexpr TCursor crAppStart = -19;
constexpr TCursor crHelp = -20;
constexpr TCursor crHandPoint = -21;
constexpr TCursor crSizeAll = -22;
constexpr TCursor crSize = -22;

// ---- small types ---------------------------------------------------------------------

enum TAlign : unsigned char { alNone, alTop, alBottom, alLeft, alRight, alClient };
enum TAnchorKind : unsigned char { akLeft, akTop, akRight, akBottom };
using TAnchors = Set<TAnchorKind, 8>;
enum TDragKind : unsigned char { dkDrag, dkDock };
enum TDragMode : unsigned char { dmManual, dmAutomatic };
enum TDragState : unsigned char { dsDragEnter, dsDragLeave, dsDragMove };
#if HOST_FLAVOUR >= 40
enum TBiDiMode : unsigned char { bdLeftToRight, bdRightToLeft, bdRightToLeftNoAlign, bdRightToLeftReadingOnly };
#endif

// Border styles of forms; controls with a border use bsNone and bsSingle only.
enum TFormBorderStyle : unsigned char { bsNone, bsSingle, bsSizeable, bsDialog, bsToolWindow, bsSizeToolWin };
using TBorderStyle = TFormBorderStyle;

// Run-time state of a control.
enum TControlStateFlag : unsigned char {
    csLButtonDown, csClicked, csPalette, csReadingState, csAlignmentNeeded, csFocusing,
    csCreating, csPaintCopy, csCustomPaint, csDestroyingHandle, csDocking
};
using TControlState = Set<TControlStateFlag, 16>;

// What a control class does by design.
//   csAcceptsControls  the control is a container (WS_CLIPCHILDREN, WS_EX_CONTROLPARENT)
//   csCaptureMouse     a left press captures the mouse until the release
//   csClickEvents      a left press and release inside the control is a Click
//   csSetCaption       (kept for streaming; the name is not copied to the caption)
//   csOpaque           the control paints its whole client area (Invalidate without erasing)
//   csDoubleClicks     a double click is a DblClick
//   csNoStdEvents      key and mouse messages do not reach the dynamic methods
enum TControlStyleFlag : unsigned char {
    csAcceptsControls, csCaptureMouse, csDesignInteractive, csClickEvents, csFramed,
    csSetCaption, csOpaque, csDoubleClicks, csFixedWidth, csFixedHeight, csNoDesignVisible,
    csReplicatable, csNoStdEvents, csDisplayDragImage, csReflector, csActionClient, csMenuEvents
};
using TControlStyle = Set<TControlStyleFlag, 32>;

// The shift state of a mouse message's MK_ flags (Alt read from the keyboard).
HOST_API TShiftState KeysToShiftState(Word keys);
// The shift state of a key message's key data (Shift and Ctrl read from the keyboard).
HOST_API TShiftState KeyDataToShiftState(LPARAM keyData);

// ---- drag and dock events (no drag machinery yet; the events exist and stream) ----------

// The object that stands for a drag operation; StartDrag handlers may supply their own.
class HOST_API TDragObject : public TObject {
public:
    String ClassName() const override;
};
class HOST_API TDragDockObject : public TDragObject {
public:
    String ClassName() const override;
};

// OnStartDrag(Sender, DragObject): DragObject arrives nullptr; a handler may set one.
using TStartDragEvent = std::function<void(TObject* Sender, TDragObject*& DragObject)>;
// OnEndDrag(Sender, Target, X, Y): Target is nullptr when the drag was cancelled.
using TEndDragEvent = std::function<void(TObject* Sender, TObject* Target, int X, int Y)>;
// OnDragDrop(Sender, Source, X, Y): Source is the dragged control (or drag object).
using TDragDropEvent = std::function<void(TObject* Sender, TObject* Source, int X, int Y)>;
// OnDragOver(Sender, Source, X, Y, State, Accept): Accept arrives true.
using TDragOverEvent = std::function<void(TObject* Sender, TObject* Source, int X, int Y,
                                          TDragState State, bool& Accept)>;
// OnStartDock(Sender, DragObject): as OnStartDrag, for docking.
using TStartDockEvent = std::function<void(TObject* Sender, TDragDockObject*& DragObject)>;
// OnEndDock(Sender, Target, X, Y): as OnEndDrag, for docking.
using TEndDockEvent = std::function<void(TObject* Sender, TObject* Target, int X, int Y)>;

// A replacement window procedure of a control (WindowProc); assign the old value back
// to undo. Empty means the control's own WndProc.
using TWndMethod = std::function<void(TMessage& Message)>;

// ---- size constraints ----------------------------------------------------------------------

// Minimum and maximum width and height of a control; 0 means no limit. Every size the
// control takes is clamped to them (code, alignment, anchors, a window resized by the
// user); where a minimum exceeds the maximum, the minimum wins.
class HOST_API TSizeConstraints : public TPersistent {
public:
    explicit TSizeConstraints(TControl* Control = nullptr) : FControl(Control) {}
    String ClassName() const override;
    // Published: MaxHeight, MaxWidth, MinHeight, MinWidth.
    static const TClassInfo& StaticClassInfo();
    const TClassInfo* ClassInfo() const override;
    void Assign(TPersistent* Source) override;

    TControl* Control() const { return FControl; }
    int MaxHeight() const { return FMaxHeight; }
    int MaxWidth() const { return FMaxWidth; }
    int MinHeight() const { return FMinHeight; }
    int MinWidth() const { return FMinWidth; }
    void SetMaxHeight(int value);
    void SetMaxWidth(int value);
    void SetMinHeight(int value);
    void SetMinWidth(int value);

    TNotifyEvent OnChange;

protected:
    virtual void Change();

private:
    TControl* FControl;
    int FMaxHeight = 0;
    int FMaxWidth = 0;
    int FMinHeight = 0;
    int FMinWidth = 0;
};

// ---- TControl ---------------------------------------------------------------------------------

class HOST_API TControl : public TComponent {
public:
    explicit TControl(TComponent* AOwner);
    ~TControl() override;
    String ClassName() const override;
    // Published: Left, Top, Width, Height, Cursor, Hint. Declared for subclasses to
    // publish again: Align, Anchors, BiDiMode, Caption, ClientHeight, ClientWidth, Color,
    // Constraints, DragCursor, DragKind, DragMode, Enabled, Font, ParentBiDiMode,
    // ParentColor, ParentFont, ParentShowHint, PopupMenu, ShowHint, Text, Visible and the
    // events OnClick ... OnStartDock, OnResize. The 3.x flavours have no bidirectional
    // mode: BiDiMode, ParentBiDiMode and the right-to-left decisions do not exist there.
    static const TClassInfo& StaticClassInfo();
    const TClassInfo* ClassInfo() const override;

    // Parent: the windowed control this one lies on. Setting it moves the control into
    // the new parent's list of controls (a windowed control's window is destroyed and
    // made again under the new parent when that one is showing).
    TWinControl* Parent() const { return FParent; }
    virtual void SetParent(TWinControl* AParent);

    // Bounds in the parent's client coordinates (screen coordinates for a form).
    int Left() const { return FLeft; }
    int Top() const { return FTop; }
    int Width() const { return FWidth; }
    int Height() const { return FHeight; }
    void SetLeft(int value) { SetBounds(value, FTop, FWidth, FHeight); }
    void SetTop(int value) { SetBounds(FLeft, value, FWidth, FHeight); }
    void SetWidth(int value) { SetBounds(FLeft, FTop, value, FHeight); }
    void SetHeight(int value) { SetBounds(FLeft, FTop, FWidth, value); }
    virtual void SetBounds(int ALeft, int ATop, int AWidth, int AHeight);
    TRect BoundsRect() const { return Bounds(FLeft, FTop, FWidth, FHeight); }
    void SetBoundsRect(const TRect& r) { SetBounds(r.Left, r.Top, r.Width(), r.Height()); }

    // Client area: (0, 0, ClientWidth, ClientHeight). The setters change the bounds so
    // that the client area gets the size asked for.
    TRect ClientRect() const { return GetClientRect(); }
    int ClientWidth() const { return ClientRect().Right; }
    int ClientHeight() const { return ClientRect().Bottom; }
    void SetClientWidth(int value);
    void SetClientHeight(int value);
    // Screen position of the client area's origin; conversions between client and
    // screen coordinates (negative coordinates included).
    TPoint ClientOrigin() const { return GetClientOrigin(); }
    TPoint ClientToScreen(TPoint p) const;
    TPoint ScreenToClient(TPoint p) const;

    bool Visible() const { return FVisible; }
    void SetVisible(bool value);  // sends CM_VISIBLECHANGED
    void Show() { SetVisible(true); }
    void Hide() { SetVisible(false); }

    virtual bool Enabled() const { return FEnabled; }
    virtual void SetEnabled(bool value);  // sends CM_ENABLEDCHANGED

    // The control's own font (owned). Changing it sends CM_FONTCHANGED and clears
    // ParentFont; ParentFont copies the parent's font (CM_PARENTFONTCHANGED).
    TFont* Font() const { return FFont.get(); }
    void SetFont(TFont* value) { FFont->Assign(value); }
    bool ParentFont() const { return FParentFont; }
    void SetParentFont(bool value);

    // Background colour; SetColor sends CM_COLORCHANGED and clears ParentColor.
    TColor Color() const { return FColor; }
    void SetColor(TColor value);
    bool ParentColor() const { return FParentColor; }
    void SetParentColor(bool value);

    // Mouse cursor shown over the client area (crDefault: the window class's).
    TCursor Cursor() const { return FCursor; }
    void SetCursor(TCursor value);

    const String& Hint() const { return FHint; }
    void SetHint(const String& value) { FHint = value; }
    bool ShowHint() const { return FShowHint; }
    void SetShowHint(bool value);
    bool ParentShowHint() const { return FParentShowHint; }
    void SetParentShowHint(bool value);

    // The text (caption) of the control: WM_GETTEXT / WM_SETTEXT, so a windowed
    // control's text lives in its window while it has one. SetText sends CM_TEXTCHANGED.
    String Text() const;
    void SetText(const String& value);
    String Caption() const { return Text(); }
    void SetCaption(const String& value) { SetText(value); }

    // Layout (see TWinControl::DisableAlign). Align docks the control to an edge of its
    // parent's client area (or fills what the docked ones leave); Anchors other than
    // [akLeft, akTop] keep the control's distances to those edges of its parent when the
    // parent resizes; Constraints clamp every size the control takes.
    TAlign Align() const { return FAlign; }
    void SetAlign(TAlign value);
    TAnchors Anchors() const { return FAnchors; }
    void SetAnchors(TAnchors value);
    TSizeConstraints* Constraints() const { return FConstraints.get(); }
    void SetConstraints(TSizeConstraints* value) { FConstraints->Assign(value); }
    // Clamps a width and height to Constraints.
    void ConstrainSize(int& AWidth, int& AHeight) const;
    // Stores and streams; no drag machinery behind them yet.
    TDragKind DragKind() const { return FDragKind; }
    void SetDragKind(TDragKind value) { FDragKind = value; }
    TCursor DragCursor() const { return FDragCursor; }
    void SetDragCursor(TCursor value) { FDragCursor = value; }
    TDragMode DragMode() const { return FDragMode; }
    void SetDragMode(TDragMode value) { FDragMode = value; }
#if HOST_FLAVOUR >= 40
    // BiDiMode: SetBiDiMode sends CM_BIDIMODECHANGED and clears ParentBiDiMode.
    TBiDiMode BiDiMode() const { return FBiDiMode; }
    void SetBiDiMode(TBiDiMode value);
    bool ParentBiDiMode() const { return FParentBiDiMode; }
    void SetParentBiDiMode(bool value);
    // Right-to-left decisions: only on a Middle East system (SysLocale.MiddleEast).
    bool IsRightToLeft() const;
    bool UseRightToLeftReading() const;
    bool UseRightToLeftAlignment() const;
    bool UseRightToLeftScrollBar() const;
#endif

    // The menu that pops up on WM_CONTEXTMENU (the control is told of its destruction).
    TPopupMenu* PopupMenu() const { return FPopupMenu; }
    void SetPopupMenu(TPopupMenu* value);

    TControlState ControlState() const { return FControlState; }
    void SetControlState(TControlState value) { FControlState = value; }
    TControlStyle ControlStyle() const { return FControlStyle; }
    void SetControlStyle(TControlStyle value) { FControlStyle = value; }

    // Mouse capture (SetCapture on the control's window).
    bool MouseCapture() const;
    void SetMouseCapture(bool value);

    // Painting.
    virtual void Invalidate();
    void Repaint() { Invalidate(); Update(); }
    virtual void Update();
    void Refresh() { Repaint(); }

    // Sends a message straight to WindowProc (no window involved); returns its Result.
    LRESULT Perform(UINT Msg, WPARAM WParam = 0, LPARAM LParam = 0);

    // The entry of every message of this control. Empty: WndProc.
    TWndMethod WindowProc;
    // The virtual window procedure; the default ends in Dispatch.
    virtual void WndProc(TMessage& Message);
    // Dispatch by message number to the handler methods; the default calls
    // DefaultHandler. Overridden with a switch by every class that handles messages.
    virtual void Dispatch(TMessage& Message);
    // What happens to a message nobody handled. TControl keeps WM_GETTEXT,
    // WM_GETTEXTLENGTH and WM_SETTEXT in its own text; TWinControl calls the window
    // class's original procedure.
    virtual void DefaultHandler(TMessage& Message);

    // Streaming: a control nests under its parent in a form stream.
    bool HasParent() const override { return true; }
    TComponent* GetParentComponent() const override;
    void SetParentComponent(TComponent* Value) override;

    TNotifyEvent OnClick;
    TNotifyEvent OnDblClick;
    TMouseEvent OnMouseDown;
    TMouseMoveEvent OnMouseMove;
    TMouseEvent OnMouseUp;
    TNotifyEvent OnResize;
    TStartDragEvent OnStartDrag;
    TEndDragEvent OnEndDrag;
    TDragDropEvent OnDragDrop;
    TDragOverEvent OnDragOver;
    TStartDockEvent OnStartDock;
    TEndDockEvent OnEndDock;

protected:
    friend class TWinControl;
    friend class TSizeConstraints;

    // Dynamic methods; the base versions raise the events.
    virtual void Click();
    virtual void DblClick();
    virtual void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y);
    virtual void MouseMove(TShiftState Shift, int X, int Y);
    virtual void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y);
    virtual void Resize();

    virtual TRect GetClientRect() const;
    virtual TPoint GetClientOrigin() const;
    void Notification(TComponent* AComponent, TOperation Operation) override;
    // Tells the form's active control to close what it has dropped down (CM_CANCELMODE
    // with LParam = Sender).
    void SendCancelMode(TControl* Sender);
    // Hands the message to DefaultHandler; false when a handler of an event raised meanwhile
    // (the platform's own handling may raise any) destroyed the control, which the caller
    // then must not touch again.
    bool SurvivesDefault(TMessage& Message);
    // Stores bounds without touching a window (TWinControl keeps them in step with it).
    void SetBoundsFields(int ALeft, int ATop, int AWidth, int AHeight);

    // Message handlers of TControl, reached through TControl::Dispatch.
    void WMLButtonDown(TMessage& Message);
    void WMLButtonDblClk(TMessage& Message);
    void WMLButtonUp(TMessage& Message);
    void WMRButtonDown(TMessage& Message);
    void WMRButtonDblClk(TMessage& Message);
    void WMRButtonUp(TMessage& Message);
    void WMMButtonDown(TMessage& Message);
    void WMMButtonDblClk(TMessage& Message);
    void WMMButtonUp(TMessage& Message);
    void WMMouseMove(TMessage& Message);
    void WMContextMenu(TMessage& Message);
    void CMEnabledChanged(TMessage& Message);
    void CMVisibleChanged(TMessage& Message);
    void CMFontChanged(TMessage& Message);
    void CMColorChanged(TMessage& Message);
    void CMParentFontChanged(TMessage& Message);
    void CMParentColorChanged(TMessage& Message);
    void CMParentShowHintChanged(TMessage& Message);
#if HOST_FLAVOUR >= 40
    void CMParentBiDiModeChanged(TMessage& Message);
#endif

private:
    void FontChanged(TObject* Sender);
    void ConstraintsChanged();
    void DoMouseDown(TMessage& Message, TMouseButton Button, TShiftState Shift);
    void DoMouseUp(TMessage& Message, TMouseButton Button);

    TWinControl* FParent = nullptr;
    int FLeft = 0;
    int FTop = 0;
    int FWidth = 0;
    int FHeight = 0;
    bool FVisible = true;
    bool FEnabled = true;
    bool FParentFont = true;
    bool FParentColor = true;
    bool FShowHint = false;
    bool FParentShowHint = true;
#if HOST_FLAVOUR >= 40
    bool FParentBiDiMode = true;
#endif
    bool FUpdatingParentFont = false;
    TColor FColor = clWindow;
    TCursor FCursor = crDefault;
    TCursor FDragCursor = crDrag;
    TAlign FAlign = alNone;
    TAnchors FAnchors{akLeft, akTop};
    // Where the anchors were taken: the control's bounds and its parent's client size
    // then. Pending until the parent has a size to measure against.
    bool FAnchorPending = true;
    TRect FAnchorBounds{};
    TPoint FAnchorParentSize{};
    TDragKind FDragKind = dkDrag;
    TDragMode FDragMode = dmManual;
#if HOST_FLAVOUR >= 40
    TBiDiMode FBiDiMode = bdLeftToRight;
#endif
    TControlState FControlState;
    TControlStyle FControlStyle{csCaptureMouse, csClickEvents, csSetCaption, csDoubleClicks};
    String FText;
    String FHint;
    std::unique_ptr<TFont> FFont;
    std::unique_ptr<TSizeConstraints> FConstraints;
    TPopupMenu* FPopupMenu = nullptr;
};

// ---- TWinControl ------------------------------------------------------------------------------

// What CreateWnd needs to make the window: CreateParams fills it in.
struct TCreateParams {
    String Caption;          // window text
    DWORD Style = 0;
    DWORD ExStyle = 0;
    int X = 0;
    int Y = 0;
    int Width = 0;
    int Height = 0;
    HWND WndParent = nullptr;
    void* Param = nullptr;   // lpParam of CreateWindowEx
    WNDCLASSW WindowClass{}; // lpfnWndProc: the procedure DefaultHandler calls
    String WinClassName;     // name under which the window class is registered
};

class HOST_API TWinControl : public TControl {
public:
    explicit TWinControl(TComponent* AOwner);
    ~TWinControl() override;
    String ClassName() const override;
    // Declared for subclasses to publish again: Ctl3D, ParentCtl3D, TabOrder, TabStop,
    // OnEnter, OnExit, OnKeyDown, OnKeyPress, OnKeyUp.
    static const TClassInfo& StaticClassInfo();
    const TClassInfo* ClassInfo() const override;

    // The window, made on demand (with the parents' windows first).
    HWND Handle();
    // The window if there is one, without making it.
    HWND WindowHandle() const { return FHandle; }
    bool HandleAllocated() const { return FHandle != nullptr; }
    void HandleNeeded();
    // A window to place a parent-less control on (a foreign window); 0 for none.
    HWND ParentWindow() const { return FParentWindow; }
    void SetParentWindow(HWND value);

    // Child controls in the order they were inserted (z-order).
    int ControlCount() const { return static_cast<int>(FControls.size()); }
    TControl* Controls(int index) const;
    bool ContainsControl(TControl* Control) const;
    void InsertControl(TControl* AControl);
    void RemoveControl(TControl* AControl);
    // Sends Message to every child control until one answers non-zero.
    void Broadcast(TMessage& Message);

    // Alignment of the children (and the anchored ones' following of this control's
    // size). It runs when the client area changes size and when a child's Align,
    // Visible, bounds or z-order changes; while DisableAlign brackets are open, or the
    // control is being read, or it has no window yet, it is only noted, and runs once
    // at the last EnableAlign, after reading, or when the window is made. Order: alTop
    // children from the top (in their order of Top), alBottom from the bottom, alLeft,
    // alRight, then alClient takes the rest; each keeps its own height (alTop, alBottom)
    // or width (alLeft, alRight).
    void DisableAlign() { ++FAlignLevel; }
    void EnableAlign();
    bool AlignDisabled() const { return FAlignLevel > 0; }
    // Aligns the children now (when it can; otherwise notes it).
    void Realign() { AlignControl(nullptr); }

    // Whether the window is shown: Visible, and every parent showing.
    bool Showing() const { return FShowing; }

    bool Focused() const;
    virtual bool CanFocus() const;
    // Focus through the parent form (so OnEnter / OnExit and ActiveControl follow);
    // without a form, straight to the window.
    virtual void SetFocus();

    bool TabStop() const { return FTabStop; }
    void SetTabStop(bool value);
    // Position among the parent's windowed children in the Tab order; -1 without parent.
    int TabOrder() const;
    void SetTabOrder(int value);
    // The windowed descendants in Tab order (depth first).
    void GetTabOrderList(std::vector<TWinControl*>& List) const;
    TWinControl* FindNextControl(TWinControl* CurControl, bool GoForward, bool CheckTabStop,
                                 bool CheckParent) const;
    void SelectNext(TWinControl* CurControl, bool GoForward, bool CheckTabStop);

    // 3D look: sends CM_CTL3DCHANGED. With a border, Ctl3D gives WS_EX_CLIENTEDGE and
    // no Ctl3D WS_BORDER (see ApplyBorderStyle).
    bool Ctl3D() const { return FCtl3D; }
    void SetCtl3D(bool value);
    bool ParentCtl3D() const { return FParentCtl3D; }
    void SetParentCtl3D(bool value);

    // Background brush; its colour follows Color.
    TBrush* Brush() const { return FBrush.get(); }

#if HOST_FLAVOUR >= 40
    // Stored only (no off-screen painting yet). The 3.x flavours have no double buffering.
    bool DoubleBuffered() const { return FDoubleBuffered; }
    void SetDoubleBuffered(bool value) { FDoubleBuffered = value; }
#endif

    // Destroys the window and makes it again (when the control is showing; otherwise
    // on the next Handle()). Text, bounds and the focus survive; subclasses keep other
    // window state across it in DestroyWnd / CreateWnd.
    void RecreateWnd();

    void SetBounds(int ALeft, int ATop, int AWidth, int AHeight) override;
    void Invalidate() override;
    void Update() override;
    void Loaded() override;

    // The DPI the control lays itself out for: its window's monitor's, read when the
    // window is made and when the DPI changes; without a window the parent's, or the
    // system's. Lengths given at 96 DPI (ScaleValue) are painted and hit-tested at it.
    int CurrentDpi() const;
    int ScaleValue(int Value) const;
    // The control and its windowed descendants are laid out for NewDpi from now on:
    // each whose DPI changes hears DpiChanged. The form calls it from WM_DPICHANGED.
    void ChangeDpi(int NewDpi);

    void GetChildren(const std::function<void(TComponent*)>& Proc, TComponent* Root) override;
    // A child control moves among the child controls (and its window with it); any other
    // component as the base orders it.
    int ChildOrder(const TComponent* Child) const override;
    int SetChildOrder(TComponent* Child, int Order) override;

    TKeyEvent OnKeyDown;
    TKeyPressEvent OnKeyPress;
    TKeyEvent OnKeyUp;
    TNotifyEvent OnEnter;
    TNotifyEvent OnExit;

    void WndProc(TMessage& Message) override;
    void Dispatch(TMessage& Message) override;
    void DefaultHandler(TMessage& Message) override;

protected:
    friend class TControlCanvas;
    friend class TCustomForm;

    // Window creation. CreateParams fills in style, class and placement; CreateWnd
    // registers the class and calls CreateWindowHandle. A control built on a system
    // class calls CreateSubClass(Params, L"EDIT") in its CreateParams.
    virtual void CreateParams(TCreateParams& Params);
    // The part of the client area aligned children share (the base: all of it).
    virtual void AdjustClientRect(TRect& Rect) const;
    void CreateSubClass(TCreateParams& Params, const wchar_t* ControlClassName);
    virtual void CreateWnd();
    virtual void CreateWindowHandle(const TCreateParams& Params);
    // Window destruction: DestroyWnd keeps the text and lets canvases go, then
    // DestroyWindowHandle destroys the window.
    virtual void DestroyWnd();
    virtual void DestroyWindowHandle();
    // CreateHandle: CreateWnd and the z-order among siblings. DestroyHandle: the
    // children's windows first, then DestroyWnd.
    virtual void CreateHandle();
    virtual void DestroyHandle();
    // Border of a control that has one (bsSingle): WS_EX_CLIENTEDGE with Ctl3D,
    // WS_BORDER without.
    void ApplyBorderStyle(TCreateParams& Params, TBorderStyle Style) const;

    // The window class's original procedure (what DefaultHandler calls).
    WNDPROC DefWndProc() const { return FDefWndProc; }
    // While the control takes its leave of a window that is retired instead of destroyed
    // (its own code still runs, see RetireWindow): its WM_DESTROY handling may leave
    // messages that the window is sent just before it is destroyed.
    bool Retiring() const { return FRetiring; }
    void SendBeforeDestroy(UINT Msg, WPARAM WParam, LPARAM LParam);

    // The control's DPI went from OldDpi to NewDpi (its window kept): lay out again. The
    // base does nothing; the children hear of it after their parent.
    virtual void DpiChanged(int OldDpi, int NewDpi);
    void WMDpiChangedAfterParent(TMessage& Message);

    // Dynamic key methods; the base versions raise the events. A key or character set
    // to 0 does not go on to the window's default procedure.
    virtual void KeyDown(Word& Key, TShiftState Shift);
    virtual void KeyUp(Word& Key, TShiftState Shift);
    virtual void KeyPress(Char& Key);
    virtual void DoEnter();
    virtual void DoExit();
    // True when the key message was consumed (by the form's KeyPreview or the method).
    bool DoKeyDown(TMessage& Message);
    bool DoKeyUp(TMessage& Message);
    bool DoKeyPress(TMessage& Message);

    // Paints the control onto dc (WM_PAINT of a control with csCustomPaint).
    virtual void PaintWindow(HDC DC);
    void PaintHandler(TMessage& Message);

    // Visibility of the window follows Visible and the parents (CM_SHOWINGCHANGED).
    void UpdateShowing();
    void UpdateControlState();
    // Reads the bounds back from the window.
    void UpdateBounds();
    // Sends Msg (WParam 0, LParam 0) to every child control.
    void NotifyControls(UINT Msg);
    // Takes the focus away from this control (and its children) in the parent form.
    void RemoveFocus(bool Removing);

    // Message handlers of TWinControl, reached through TWinControl::Dispatch.
    void WMPaint(TMessage& Message);
    void WMEraseBkgnd(TMessage& Message);
    void WMCommand(TMessage& Message);
    void WMNotify(TMessage& Message);
    void WMDrawItem(TMessage& Message);
    void WMMeasureItem(TMessage& Message);
    void WMCompareItem(TMessage& Message);
    void WMDeleteItem(TMessage& Message);
    void WMScroll(TMessage& Message);
    void WMCtlColor(TMessage& Message);
    void WMSetFocus(TMessage& Message);
    void WMKillFocus(TMessage& Message);
    void WMKeyDown(TMessage& Message);
    void WMKeyUp(TMessage& Message);
    void WMChar(TMessage& Message);
    void WMSysKeyDown(TMessage& Message);
    void WMSysKeyUp(TMessage& Message);
    void WMSize(TMessage& Message);
    void WMWindowPosChanged(TMessage& Message);
    void WMWindowPosChanging(TMessage& Message);
    void WMGetMinMaxInfo(TMessage& Message);
    void WMSetCursor(TMessage& Message);
    void WMNCDestroy(TMessage& Message);
    void CNKeyDown(TMessage& Message);
    void CNChar(TMessage& Message);
    void CNSysKeyDown(TMessage& Message);
    void CNSysChar(TMessage& Message);
    void CNCtlColor(TMessage& Message);
    void CMEnter(TMessage& Message);
    void CMExit(TMessage& Message);
    void CMChildKey(TMessage& Message);
    void CMDialogKey(TMessage& Message);
    void CMDialogChar(TMessage& Message);
    void CMFocusChanged(TMessage& Message);
    void CMShowingChanged(TMessage& Message);
    void CMVisibleChanged(TMessage& Message);
    void CMEnabledChanged(TMessage& Message);
    void CMFontChanged(TMessage& Message);
    void CMColorChanged(TMessage& Message);
    void CMCtl3DChanged(TMessage& Message);
    void CMParentCtl3DChanged(TMessage& Message);
    void CMRecreateWnd(TMessage& Message);
    void CMInvalidate(TMessage& Message);

    // Reflects a message to the control owning ControlHandle as CN_BASE + Msg;
    // true when that window is one of ours (its Result is the answer).
    bool DoControlMsg(HWND ControlHandle, TMessage& Message);

    TRect GetClientRect() const override;
    TPoint GetClientOrigin() const override;

private:
    friend class TControl;  // a child's changes ask its parent for the layout
    friend LRESULT CALLBACK StdWndProc(HWND, UINT, WPARAM, LPARAM);
    friend void BindWindow(TWinControl* Control, HWND Window);
    void CreateVisibleHandles();
    void TrackMouse(TMessage& Message);
    void MouseLeft(TMessage& Message);
    HWND PrecedingWindow(TWinControl* Control) const;
    void FreeDeviceContexts();
    void RetireWindow();
    // Layout: AControl is the child whose change asks for it (it wins ties in the order
    // of its alignment), nullptr for none.
    void AlignControl(TControl* AControl);
    void AlignControls(TControl* AControl, const TRect& Client);
    void AlignEdge(TAlign Edge, TControl* AControl, TRect& Rest);
    void AnchorControls(const TRect& Client);
    bool LayoutClientRect(TRect& Rect) const;
    void RememberAnchors(TControl* Child) const;
    void ChildBoundsChanged(TControl* Child);

    HWND FHandle = nullptr;
    HWND FParentWindow = nullptr;
    WNDPROC FDefWndProc = nullptr;
    std::vector<TControl*> FControls;
    std::vector<TWinControl*> FTabList;  // windowed children in Tab order
    std::vector<TControlCanvas*> FCanvases;  // canvases holding a DC of this window
    std::unique_ptr<TBrush> FBrush;
    bool FShowing = false;
    bool FTabStop = false;
    bool FCtl3D = true;
    bool FParentCtl3D = true;
#if HOST_FLAVOUR >= 40
    bool FDoubleBuffered = false;
#endif
    bool FMouseInControl = false;
    bool FRetiring = false;  // the window's end as the control sees it: nothing goes to the window
    int FCurrentDpi = 0;  // 0 while no window was made and no DPI change was heard
    int FAlignLevel = 0;  // open DisableAlign brackets
    int FAligning = 0;    // inside AlignControls: children's moves are the layout's own
};

// The control that owns a window of this library, in O(1); nullptr for other windows.
HOST_API TWinControl* FindControl(HWND Handle);
// Whether a window belongs to a control of this library.
HOST_API bool IsHostWindow(HWND Handle);

// ---- canvas of a control ------------------------------------------------------------------

// A canvas bound to a control. When it must draw and has no context, it takes one of the
// control's window (GetDC; GetDCEx with DCX_CACHE | DCX_CLIPSIBLINGS while the control is
// being designed), or, for a control without a window of its own, one of its parent's
// window moved and clipped to the control. It keeps the context until FreeHandle,
// SetControl with another control, its destruction, or the teardown of that window
// (DestroyWnd, WM_NCDESTROY), whichever comes first.
//
// The teardown never takes the context away from a canvas that somebody holds locked:
// such a canvas keeps it until its last Unlock, which gives it back (or only forgets it,
// when the system took it back together with the window).
//
// A subclass that keeps a cache of contexts hooks in at three points. They run under the
// library's canvas registry lock, which comes after any canvas lock and before the lock
// of the subclass's cache; its holder never waits for a canvas lock, it takes a canvas
// only through TryLock.
class HOST_API TControlCanvas : public TCanvas {
public:
    TControlCanvas() = default;
    ~TControlCanvas() override;
    String ClassName() const override;

    TControl* Control() const { return FControl; }
    // Another control: the context of the old one is let go first.
    void SetControl(TControl* value);
    // Lets go of the DC taken in CreateHandle (a DC set by SetHandle is left alone).
    void FreeHandle();

    // The context this canvas took and keeps (0 when none), and its window.
    HDC DeviceContext() const noexcept { return FContext.Get(); }
    HWND DeviceWindow() const noexcept { return FContext.Window(); }

    // A context for drawing on Control, and in WindowHandle the window it belongs to (the
    // caller releases it with ReleaseDC against that window). A windowed control gives a
    // context of its own window, made for the purpose if need be; raises EOutOfResources
    // when none comes. Any other control gives its parent's context with the viewport
    // origin at the control's (Left, Top) and the clip region cut to its size; raises
    // EInvalidOperation "Control '%s' has no parent window" without a parent.
    static HDC GetDeviceContext(TControl* Control, HWND& WindowHandle);

protected:
    void CreateHandle() override;
    void LockReleased() override;
    // Before a context is taken; after it was taken (throwing gives it back and
    // propagates); before it is given back.
    virtual void ContextWanted() {}
    virtual void ContextTaken() {}
    virtual void ContextReleasing() {}

private:
    friend class TWinControl;
    void WindowGoing();
    void Unbind() noexcept;

    TControl* FControl = nullptr;
    gdi::WindowDC FContext;
    TWinControl* FBoundControl = nullptr;    // whose window list holds this canvas
    std::atomic<bool> FOrphaned{false};      // the window went while the canvas was held
};

// ---- TCustomControl ---------------------------------------------------------------------------

// A windowed control that paints itself on Canvas in Paint (WM_PAINT).
class HOST_API TCustomControl : public TWinControl {
public:
    explicit TCustomControl(TComponent* AOwner);
    ~TCustomControl() override;
    String ClassName() const override;

    TCanvas* Canvas() const;

    void Dispatch(TMessage& Message) override;

protected:
    virtual void Paint();
    void PaintWindow(HDC DC) override;
    void WMPaint(TMessage& Message);

private:
    std::unique_ptr<TControlCanvas> FCanvas;
};

}  // namespace host
