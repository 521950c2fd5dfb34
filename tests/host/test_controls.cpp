// Controls: message dispatch, superclassing, reflection of notifications, window
// re-creation, the exception barrier, component messages, ownership and coordinates.

#include "FormFixture.h"
#include "TestControls.h"

#include <stdexcept>

using namespace host;
using namespace vtest;

namespace {

// WM_APP is 0x8000, so this is 0x800A, the number that the spy's log entry shows further down.
constexpr UINT WM_PROBE = WM_APP + 10;
// Neither probe class has a case for this one, so it runs through the whole chain to
// DefaultHandler.
constexpr UINT WM_UNHANDLED = WM_APP + 11;

// Dispatch chain of two classes; every step writes into Log.
class TBaseProbe : public TCustomControl {
public:
    using TCustomControl::TCustomControl;
    // Both classes of the chain write into this one log, so their steps appear in the order they
    // ran.
    EventLog Log;

    void WndProc(TMessage& m) override {
        if (m.Msg == WM_PROBE || m.Msg == WM_UNHANDLED) Log.Add("TBaseProbe.WndProc");
        TCustomControl::WndProc(m);
    }
    void Dispatch(TMessage& m) override {
        switch (m.Msg) {
        case WM_PROBE:
            Log.Add("TBaseProbe.WMProbe");
            // Adds instead of assigning, so that the derived class can show that it works on the
            // result left here.
            m.Result += 1;
            break;
        default: TCustomControl::Dispatch(m); break;
        }
    }
    void DefaultHandler(TMessage& m) override {
        if (m.Msg == WM_PROBE || m.Msg == WM_UNHANDLED) Log.Add("DefaultHandler");
        TCustomControl::DefaultHandler(m);
    }
};

class TDerivedProbe : public TBaseProbe {
public:
    using TBaseProbe::TBaseProbe;
    void Dispatch(TMessage& m) override {
        switch (m.Msg) {
        case WM_PROBE:
            Log.Add("TDerivedProbe.WMProbe before");
            TBaseProbe::Dispatch(m);  // the inherited handling
            Log.Add("TDerivedProbe.WMProbe after");
            // The result starts at 0, the inherited handler makes it 1 and this makes it 10. Were
            // the inherited call to come last, the answer would be 1.
            m.Result *= 10;
            break;
        default: TBaseProbe::Dispatch(m); break;
        }
    }
};

using ControlDispatch = FormFixture<TDerivedProbe>;

TEST_F(ControlDispatch, HandlerRunsInheritedHandlingThroughBaseDispatch) {
    // A sent message and Perform both enter at WndProc, so the same log and the same result are
    // expected of each.
    for (bool throughWindow : {true, false}) {
        SCOPED_TRACE(throughWindow ? "SendMessage" : "Perform");
        // The control stays the same for both rounds, so the entries of the first have to go.
        Control()->Log.Clear();
        const LRESULT result = throughWindow ? ::SendMessageW(Control()->Handle(), WM_PROBE, 0, 0)
                                             : Control()->Perform(WM_PROBE);
        EXPECT_EQ(result, 10);
        EXPECT_TRUE(Control()->Log.Equals({"TBaseProbe.WndProc", "TDerivedProbe.WMProbe before", "TBaseProbe.WMProbe",
                                           "TDerivedProbe.WMProbe after"}));
    }
}

TEST_F(ControlDispatch, UnhandledMessageEndsInDefaultHandler) {
    EXPECT_EQ(::SendMessageW(Control()->Handle(), WM_UNHANDLED, 1, 2), 0);
    EXPECT_TRUE(Control()->Log.Equals({"TBaseProbe.WndProc", "DefaultHandler"}));
}

TEST_F(ControlDispatch, WindowProcReplacementSeesMessagesFirstAndCanBeUndone) {
    EventLog log;
    {
        // The spy lives only to the end of this block. The second message, sent after it, reaches
        // the control without a spy entry.
        MessageSpy spy(Control(), log, {WM_PROBE}, "spy ");
        ::SendMessageW(Control()->Handle(), WM_PROBE, 0, 0);
    }
    ::SendMessageW(Control()->Handle(), WM_PROBE, 0, 0);
    EXPECT_TRUE(log.Equals({"spy msg 0x800A"}));
    // Two entries show that the spy also passed the first message on instead of swallowing it.
    EXPECT_EQ(Control()->Log.Count("TBaseProbe.WMProbe"), 2);
}

TEST_F(ControlDispatch, WindowFindsItsControl) {
    HWND h = Control()->Handle();
    EXPECT_EQ(FindControl(h), Control());
    EXPECT_EQ(FindControl(Form()->Handle()), Form());
    EXPECT_EQ(FindControl(nullptr), nullptr);
    EXPECT_EQ(FindControl(::GetDesktopWindow()), nullptr);
    // A window of another class that is not ours.
    HWND foreign = ::CreateWindowExW(0, L"STATIC", L"", WS_CHILD, 0, 0, 10, 10, Form()->Handle(), nullptr, nullptr, nullptr);
    ASSERT_TRUE(foreign);
    // Being a child of the form is not enough: no control stands behind this window.
    EXPECT_EQ(FindControl(foreign), nullptr);
    EXPECT_FALSE(IsHostWindow(foreign));
    ::DestroyWindow(foreign);
}

// ---- superclassing ---------------------------------------------------------------------------

using ControlSubclass = FormFixture<TTestEdit>;

TEST_F(ControlSubclass, SuperclassKeepsTheSystemClassBehaviour) {
    HWND h = Control()->Handle();
    wchar_t name[64] = {};
    ::GetClassNameW(h, name, 64);
    // The window class carries the control's own class name although its behaviour is that of
    // EDIT.
    EXPECT_STREQ(name, L"TTestEdit");
    EXPECT_EQ(FindControl(h), Control());

    Control()->SetText(L"abc");
    wchar_t text[16] = {};
    ::GetWindowTextW(h, text, 16);
    EXPECT_STREQ(text, L"abc");

    // Typing goes to the EDIT procedure through DefaultHandler.
    Control()->SetFocus();
    ::SendMessageW(h, EM_SETSEL, 3, 3);
    // The selection was set to 3,3, which puts the caret behind "abc", so the typed text is
    // appended.
    TypeText(L"de");
    EXPECT_EQ(Utf8(Control()->Text()), "abcde");
    EXPECT_EQ(::GetWindowLongW(h, GWL_EXSTYLE) & WS_EX_CLIENTEDGE, WS_EX_CLIENTEDGE);
}

// Key is passed by reference to both handlers: setting it to 0 swallows the key, and another value
// replaces it. The caret starts at 0. Delete is swallowed and leaves "abc"; of "xa" the x is
// dropped and the a becomes b, giving "babc" with the caret at 1. Once OnKeyDown is gone, Delete
// removes the a behind the caret and leaves "bbc".
TEST_F(ControlSubclass, KeysChangedOrClearedByTheHandlersDoNotReachTheWindow) {
    HWND h = Control()->Handle();
    Control()->SetText(L"abc");
    Control()->SetFocus();
    ::SendMessageW(h, EM_SETSEL, 0, 0);
    Control()->OnKeyDown = [](TObject*, Word& Key, TShiftState) {
        if (Key == VK_DELETE) Key = 0;
    };
    Control()->OnKeyPress = [](TObject*, Char& Key) {
        if (Key == L'x') Key = 0;
        if (Key == L'a') Key = L'b';
    };
    PressKey(VK_DELETE);
    EXPECT_EQ(Utf8(Control()->Text()), "abc");
    TypeText(L"xa");
    EXPECT_EQ(Utf8(Control()->Text()), "babc");
    Control()->OnKeyDown = nullptr;
    PressKey(VK_DELETE);
    EXPECT_EQ(Utf8(Control()->Text()), "bbc");
}

// An EDIT window reports a change to its parent with WM_COMMAND. The form hands that back to the
// control as CN_COMMAND, with the notification code EN_CHANGE in the log entry.
TEST_F(ControlSubclass, ChildNotificationComesBackAsCNCommand) {
    EventLog& log = Log;
    Control()->Log = &log;
    Control()->SetFocus();
    TypeChar(L'q');
    EXPECT_EQ(log.Count("CN_COMMAND " + std::to_string(EN_CHANGE)), 1) << log.Dump();
}

class TBordered : public TRecordingControl {
public:
    using TRecordingControl::TRecordingControl;

protected:
    void CreateParams(TCreateParams& Params) override {
        TRecordingControl::CreateParams(Params);
        // Comes after the inherited call, so that it adjusts parameters that are already filled
        // in.
        ApplyBorderStyle(Params, bsSingle);
    }
};

using ControlBorder = FormFixture<TBordered>;

TEST_F(ControlBorder, Ctl3DChoosesTheBorderAndFollowsTheParent) {
    struct Case {
        bool Ctl3D;
        DWORD Style;
        DWORD ExStyle;
    } cases[] = {{true, 0, WS_EX_CLIENTEDGE}, {false, WS_BORDER, 0}};
    // The two borders exclude each other: with Ctl3D the window has the client edge and no
    // WS_BORDER, without it the reverse. Both bits are checked each time, so a border left over
    // from the round before would show.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Ctl3D ? "Ctl3D" : "flat");
        Control()->SetCtl3D(c.Ctl3D);
        Control()->RecreateWnd();  // the border is a creation style
        HWND h = Control()->Handle();
        EXPECT_EQ(static_cast<DWORD>(::GetWindowLongW(h, GWL_STYLE)) & WS_BORDER, c.Style);
        EXPECT_EQ(static_cast<DWORD>(::GetWindowLongW(h, GWL_EXSTYLE)) & WS_EX_CLIENTEDGE, c.ExStyle);
    }
    // Setting a value of its own has cut the control off from its parent's.
    EXPECT_FALSE(Control()->ParentCtl3D());
    Control()->SetParentCtl3D(true);
    EXPECT_EQ(Control()->Ctl3D(), Form()->Ctl3D());
    // The control follows again, and a value taken over from the parent must not switch
    // ParentCtl3D off.
    Form()->SetCtl3D(false);
    EXPECT_FALSE(Control()->Ctl3D());
    EXPECT_TRUE(Control()->ParentCtl3D());
}

TEST_F(ControlSubclass, FontChangeSendsCMFontChangedAndSetsTheWindowFont) {
    EventLog log;
    MessageSpy spy(Control(), log, {CM_FONTCHANGED, WM_SETFONT});
    // Relative to the present size, so that the font really changes whatever size the fixture
    // starts with.
    Control()->Font()->SetSize(Control()->Font()->Size() + 6);
    EXPECT_TRUE(log.Equals({"CM_FONTCHANGED", "WM_SETFONT"}));
    // WM_GETFONT asks the window itself, which shows that the new font arrived there and not only
    // in the control.
    EXPECT_EQ(reinterpret_cast<HFONT>(::SendMessageW(Control()->Handle(), WM_GETFONT, 0, 0)), Control()->Font()->Handle());
    EXPECT_FALSE(Control()->ParentFont());
}

// ---- reflection ------------------------------------------------------------------------------------

class TReflectTarget : public TCustomControl {
public:
    using TCustomControl::TCustomControl;
    EventLog Log;
    void Dispatch(TMessage& m) override {
        // Takes a range of 0x400 message numbers from CN_BASE on; anything outside it goes to the
        // inherited dispatch.
        if (m.Msg >= CN_BASE && m.Msg < CN_BASE + 0x400) {
            Log.Add(MessageName(m.Msg));
            LastWParam = m.WParam;
            LastLParam = m.LParam;
            // The colour message is logged but goes on to the inherited handling, whose answer is
            // a brush. The others stop here with 42, a value that the tests can recognise as the
            // child's.
            if (m.Msg != CN_CTLCOLOREDIT) {
                m.Result = 42;
                return;
            }
        }
        TCustomControl::Dispatch(m);
    }
    WPARAM LastWParam = 0;
    LPARAM LastLParam = 0;
};

using ControlReflect = FormFixture<TReflectTarget>;

// Sends the form what a child window would send and expects it to arrive at the child with both
// parameters unchanged. Each message names the child by its window: command and scroll in LParam
// itself, the other two in hwndFrom or hwndItem of the structure that LParam points to.
TEST_F(ControlReflect, ParentReflectsNotificationsToTheChild) {
    HWND child = Control()->Handle();
    HWND parent = Form()->Handle();
    NMHDR header{child, 7, static_cast<UINT>(NM_CLICK)};
    DRAWITEMSTRUCT draw{};
    draw.CtlType = ODT_LISTBOX;
    draw.hwndItem = child;
    struct Case {
        const char* Name;
        UINT Msg;
        WPARAM WParam;
        LPARAM LParam;
        const char* Expected;
    } cases[] = {
        {"command", WM_COMMAND, MAKEWPARAM(7, EN_CHANGE), reinterpret_cast<LPARAM>(child), "CN_COMMAND"},
        {"notify", WM_NOTIFY, 7, reinterpret_cast<LPARAM>(&header), "CN_NOTIFY"},
        {"draw item", WM_DRAWITEM, 7, reinterpret_cast<LPARAM>(&draw), "CN_DRAWITEM"},
        {"scroll", WM_HSCROLL, SB_LINEDOWN, reinterpret_cast<LPARAM>(child), "CN_HSCROLL"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        // One control serves all cases, so each starts with an empty log.
        Control()->Log.Clear();
        EXPECT_EQ(::SendMessageW(parent, c.Msg, c.WParam, c.LParam), 42);  // the child's answer
        EXPECT_TRUE(Control()->Log.Equals({c.Expected}));
        EXPECT_EQ(Control()->LastWParam, c.WParam);
        EXPECT_EQ(Control()->LastLParam, c.LParam);
    }
}

TEST_F(ControlReflect, MeasureItemIsReflectedByControlId) {
    MEASUREITEMSTRUCT measure{};
    measure.CtlType = ODT_LISTBOX;
    // MEASUREITEMSTRUCT has no field for a window, so the control id is all the parent has to find
    // the child by.
    measure.CtlID = static_cast<UINT>(::GetDlgCtrlID(Control()->Handle()));
    // An id of 0 in WM_MEASUREITEM stands for a menu, so the control needs another one for this to
    // work.
    ASSERT_NE(measure.CtlID, 0u);
    EXPECT_EQ(::SendMessageW(Form()->Handle(), WM_MEASUREITEM, measure.CtlID, reinterpret_cast<LPARAM>(&measure)), 42);
    EXPECT_TRUE(Control()->Log.Equals({"CN_MEASUREITEM"}));
}

TEST_F(ControlReflect, CtlColorDefaultAnswersWithTheChildsBrushAndColours) {
    Control()->SetColor(RGB(10, 20, 30));
    Control()->Font()->SetColor(RGB(200, 100, 50));
    HDC dc = ::GetDC(Form()->Handle());
    // The answer has two parts: the brush is the result, while the text and background colours are
    // set on the device context passed in WParam. That is why the test reads them back from dc.
    const LRESULT brush = ::SendMessageW(Form()->Handle(), WM_CTLCOLOREDIT, reinterpret_cast<WPARAM>(dc),
                                         reinterpret_cast<LPARAM>(Control()->Handle()));
    EXPECT_EQ(reinterpret_cast<HBRUSH>(brush), Control()->Brush()->Handle());
    EXPECT_EQ(::GetTextColor(dc), RGB(200, 100, 50));
    EXPECT_EQ(::GetBkColor(dc), RGB(10, 20, 30));
    ::ReleaseDC(Form()->Handle(), dc);
    EXPECT_TRUE(Control()->Log.Equals({"CN_CTLCOLOREDIT"}));
}

TEST_F(ControlReflect, NotificationsOfOtherWindowsAreNotReflected) {
    HWND foreign = ::CreateWindowExW(0, L"STATIC", L"", WS_CHILD, 0, 0, 10, 10, Form()->Handle(), nullptr, nullptr, nullptr);
    ASSERT_TRUE(foreign);
    NMHDR header{foreign, 1, static_cast<UINT>(NM_CLICK)};
    // The form finds no control for the sending window, so the message ends in the default
    // handling with 0.
    EXPECT_EQ(::SendMessageW(Form()->Handle(), WM_NOTIFY, 1, reinterpret_cast<LPARAM>(&header)), 0);
    // LParam is 0 because a menu command has no window that sent it, so there is nothing to
    // reflect to.
    EXPECT_EQ(::SendMessageW(Form()->Handle(), WM_COMMAND, MAKEWPARAM(1, 0), 0), 0);  // a menu command
    EXPECT_EQ(Control()->Log.Size(), 0u) << Control()->Log.Dump();
    ::DestroyWindow(foreign);
}

// ---- window re-creation -------------------------------------------------------------------------------

class TRecreated : public TRecordingControl {
public:
    using TRecordingControl::TRecordingControl;
    EventLog Hooks;

protected:
    // Both overrides log while there is a window: here after the base has created it, in
    // DestroyWnd before the base takes it down.
    void CreateWnd() override {
        TRecordingControl::CreateWnd();
        Hooks.Add("CreateWnd");
    }
    void DestroyWnd() override {
        Hooks.Add("DestroyWnd");
        TRecordingControl::DestroyWnd();
    }
};

using ControlRecreate = FormFixture<TRecreated>;

TEST_F(ControlRecreate, NewWindowKeepsTextBoundsVisibilityAndFocus) {
    // A child control is added because destroying a window destroys its child windows too, so the
    // child's has to be made anew as well.
    auto* child = new TRecordingControl(Form());
    child->SetParent(Control());
    child->SetBounds(3, 4, 20, 10);
    Control()->SetText(L"hello");
    Control()->SetTabStop(true);
    Control()->SetFocus();
    PumpMessages();
    const HWND before = Control()->Handle();
    const HWND childBefore = child->Handle();
    // Drops the entries of the first creation, so that exactly one destruction and one creation
    // remain to be compared.
    Control()->Hooks.Clear();

    Control()->RecreateWnd();
    PumpMessages();

    // WindowHandle only reads the present handle. Handle would create a window on demand and so
    // hide that RecreateWnd had made none.
    const HWND after = Control()->WindowHandle();
    ASSERT_TRUE(after);
    EXPECT_NE(after, before);
    EXPECT_FALSE(::IsWindow(before));
    EXPECT_TRUE(::IsWindowVisible(after));
    EXPECT_EQ(FindControl(after), Control());
    EXPECT_EQ(Utf8(Control()->Text()), "hello");
    wchar_t text[16] = {};
    ::GetWindowTextW(after, text, 16);
    EXPECT_STREQ(text, L"hello");
    EXPECT_EQ(Control()->BoundsRect(), ControlBounds);
    EXPECT_TRUE(Control()->Focused());
    EXPECT_TRUE(Control()->Hooks.Equals({"DestroyWnd", "CreateWnd"}));
    // The children come back under the new window.
    ASSERT_TRUE(child->HandleAllocated());
    EXPECT_NE(child->WindowHandle(), childBefore);
    EXPECT_EQ(::GetParent(child->WindowHandle()), after);
    // The child's bounds are relative to its parent and must come through the change of both
    // windows.
    EXPECT_EQ(child->BoundsRect(), Bounds(3, 4, 20, 10));
}

TEST_F(ControlRecreate, HiddenControlGetsItsWindowBackOnDemand) {
    Control()->Hide();
    const HWND before = Control()->Handle();
    // For a hidden control this destroys the window; the next call of Handle then makes the new
    // one, which must stay invisible.
    Control()->RecreateWnd();
    EXPECT_FALSE(::IsWindow(before));
    const HWND after = Control()->Handle();
    EXPECT_TRUE(::IsWindow(after));
    EXPECT_FALSE(::IsWindowVisible(after));
}

// ---- the exception barrier ---------------------------------------------------------------------------

class TThrower : public TCustomControl {
public:
    using TCustomControl::TCustomControl;
    std::function<void()> Throw;
    void Dispatch(TMessage& m) override {
        // An empty std::function would itself throw when called, hence the second condition.
        if (m.Msg == WM_PROBE && Throw) Throw();
        // Reached only when Throw did not throw, so a result of 7 means that the handler ran to
        // its end.
        if (m.Msg == WM_PROBE) m.Result = 7;
        else TCustomControl::Dispatch(m);
    }
};

using ControlBarrier = FormFixture<TThrower>;

// Three kinds of exception are thrown out of a message handler: one of the host's, one derived
// from std::exception and a plain int, which carries no text and is reported as "Unknown
// exception". Sent to the window, each must end up in the catcher with the control as its sender.
TEST_F(ControlBarrier, ExceptionsOfHandlersReachOnExceptionAndTheWindowGoesOn) {
    struct Case {
        const char* Name;
        std::function<void()> Throw;
        const char* Message;
    } cases[] = {
        {"host exception", [] { throw EInvalidOperation(L"boom"); }, "boom"},
        {"std exception", [] { throw std::runtime_error("std boom"); }, "std boom"},
        {"anything else", [] { throw 42; }, "Unknown exception"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        // Made anew in each round, so its count starts at 0.
        ExceptionCatcher catcher;
        Control()->Throw = c.Throw;
        ::SendMessageW(Control()->Handle(), WM_PROBE, 0, 0);
        // Asserted, since the next lines read element 0.
        ASSERT_EQ(catcher.Count(), 1u);
        EXPECT_EQ(catcher.Exceptions()[0].Message, c.Message);
        EXPECT_EQ(catcher.Exceptions()[0].Sender, Control());
        // Perform is no barrier: the caller sees the exception.
        EXPECT_ANY_THROW(Control()->Perform(WM_PROBE));
        Control()->Throw = nullptr;
        EXPECT_EQ(::SendMessageW(Control()->Handle(), WM_PROBE, 0, 0), 7);
        // Still one: the exception that left Perform went to its caller alone, and the message
        // handled normally added nothing.
        EXPECT_EQ(catcher.Count(), 1u);
    }
}

TEST_F(ControlBarrier, ExceptionOfAnEventHandlerDuringInputIsReported) {
    ExceptionCatcher catcher;
    // OnClick runs inside the handling of the button message, so the exception passes through the
    // same barrier as in the test above.
    Control()->OnClick = [](TObject*) { throw EListError(L"from OnClick"); };
    Click(Control(), 5, 5);
    ASSERT_EQ(catcher.Count(), 1u);
    EXPECT_EQ(catcher.Exceptions()[0].Message, "from OnClick");
}

// ---- component messages -----------------------------------------------------------------------------

using ControlMessages = FormFixture<TRecordingControl>;

TEST_F(ControlMessages, MouseEnterAndLeaveFollowTheCursor) {
    EventLog& log = Log;
    Control()->Log = &log;
    Control()->Watch = {CM_MOUSEENTER, CM_MOUSELEAVE};
    Control()->OnMouseMove = [&log](TObject*, TShiftState, int X, int Y) {
        log.Add("OnMouseMove " + std::to_string(X) + "," + std::to_string(Y));
    };
    // The cursor must start outside, or the first move might not count as entering.
    MoveCursorAway();
    MouseMove(Control(), 5, 6);
    MouseMove(Control(), 7, 8);
    EXPECT_TRUE(log.ContainsInOrder({"ctl CM_MOUSEENTER", "OnMouseMove 5,6", "OnMouseMove 7,8"}));
    EXPECT_EQ(log.Count("ctl CM_MOUSEENTER"), 1);
    EXPECT_EQ(log.Count("ctl CM_MOUSELEAVE"), 0);
    EXPECT_EQ(log.Count("OnMouseMove 5,6"), 1) << log.Dump();
    MoveCursorAway();
    // The leave is waited for instead of being checked at once, since it may need more messages to
    // be pumped.
    EXPECT_TRUE(PumpUntil([&] { return log.Count("ctl CM_MOUSELEAVE") == 1; })) << log.Dump();
    EXPECT_EQ(log.Count("ctl CM_MOUSEENTER"), 1);
}

TEST_F(ControlMessages, MovingToASiblingLeavesOneAndEntersTheOther) {
    EventLog& log = Log;
    auto* other = new TRecordingControl(Form());
    other->SetParent(Form());
    other->SetBounds(250, 10, 100, 100);
    // The tag leads each log entry, so the two controls can be told apart in one log.
    for (auto [c, tag] : {std::pair{Control(), "first"}, std::pair{other, "second"}}) {
        c->Log = &log;
        c->Tag = tag;
        c->Watch = {CM_MOUSEENTER, CM_MOUSELEAVE};
    }
    MouseMove(Control(), 5, 5);
    MouseMove(other, 5, 5);
    EXPECT_TRUE(PumpUntil([&] { return log.Count("first CM_MOUSELEAVE") == 1; }));
    // Only the two enters are put in order; whether the first control's leave comes between them
    // or after them is left open.
    EXPECT_TRUE(log.ContainsInOrder({"first CM_MOUSEENTER", "second CM_MOUSEENTER"}));
    EXPECT_EQ(log.Count("second CM_MOUSELEAVE"), 0);
}

TEST_F(ControlMessages, EnabledChangesSendCMEnabledChangedOnce) {
    EventLog& log = Log;
    Control()->Log = &log;
    Control()->Watch = {CM_ENABLEDCHANGED};
    Control()->SetEnabled(false);
    // Changes nothing and so must send nothing: the log may hold one entry, not two.
    Control()->SetEnabled(false);
    EXPECT_TRUE(log.Equals({"ctl CM_ENABLEDCHANGED"}));
    EXPECT_FALSE(::IsWindowEnabled(Control()->Handle()));
    Control()->SetEnabled(true);
    EXPECT_EQ(log.Count("ctl CM_ENABLEDCHANGED"), 2);
    EXPECT_TRUE(::IsWindowEnabled(Control()->Handle()));
}

TEST_F(ControlMessages, ParentFontAndColorFollowTheParentUntilSetOwnValue) {
    EventLog& log = Log;
    Control()->Log = &log;
    Control()->Watch = {CM_PARENTFONTCHANGED, CM_FONTCHANGED, CM_PARENTCOLORCHANGED, CM_COLORCHANGED};
    // The rest of the test rests on the control following its parent from the start.
    ASSERT_TRUE(Control()->ParentFont());
    ASSERT_TRUE(Control()->ParentColor());
    EXPECT_EQ(Control()->Color(), Form()->Color());

    Form()->Font()->SetSize(15);
    EXPECT_EQ(Control()->Font()->Size(), 15);
    // The control's font has changed, but through its parent, which must not count as a value of
    // its own.
    EXPECT_TRUE(Control()->ParentFont());
    Form()->SetColor(clTeal);
    EXPECT_EQ(Control()->Color(), clTeal);
    // The brush has to follow as well, not just the stored colour.
    EXPECT_EQ(Control()->Brush()->Color(), clTeal);
    EXPECT_TRUE(Control()->ParentColor());
    EXPECT_TRUE(log.ContainsInOrder({"ctl CM_PARENTFONTCHANGED", "ctl CM_FONTCHANGED", "ctl CM_PARENTCOLORCHANGED",
                                     "ctl CM_COLORCHANGED"}));

    // Setting values on the control itself ends the following. The later changes of the form, size
    // 20 and clBlue, must pass it by, and 9 and clRed stay.
    Control()->Font()->SetSize(9);
    Control()->SetColor(clRed);
    EXPECT_FALSE(Control()->ParentFont());
    EXPECT_FALSE(Control()->ParentColor());
    Form()->Font()->SetSize(20);
    Form()->SetColor(clBlue);
    EXPECT_EQ(Control()->Font()->Size(), 9);
    EXPECT_EQ(Control()->Color(), clRed);
}

TEST_F(ControlMessages, HidingSendsCMShowingChangedAndHidesTheWindow) {
    EventLog& log = Log;
    auto* child = new TRecordingControl(Form());
    child->SetParent(Control());
    child->SetBounds(1, 1, 10, 10);
    PumpMessages();
    ASSERT_TRUE(child->Showing());
    // Attached only now, so that showing the window for the first time is not in the log.
    Control()->Log = &log;
    Control()->Watch = {CM_VISIBLECHANGED, CM_SHOWINGCHANGED};
    Control()->Hide();
    EXPECT_TRUE(log.Equals({"ctl CM_VISIBLECHANGED", "ctl CM_SHOWINGCHANGED"}));
    EXPECT_FALSE(::IsWindowVisible(Control()->Handle()));
    EXPECT_FALSE(Control()->Showing());
    // The child itself was not hidden: Showing also depends on its parent.
    EXPECT_FALSE(child->Showing());
    Control()->Show();
    EXPECT_TRUE(::IsWindowVisible(Control()->Handle()));
    EXPECT_TRUE(child->Showing());
}

// Plays three gestures: a click during which the mouse strays outside, a press released outside,
// and a double click, then a right click. The expected list also fixes the order of the events:
// OnClick comes before OnMouseUp, and OnDblClick before an OnMouseDown whose shift state holds
// ssDouble.
TEST_F(ControlMessages, ClickProducesMouseEventsInOrderWithSignedCoordinates) {
    EventLog& log = Log;
    Control()->OnMouseDown = [&log](TObject*, TMouseButton b, TShiftState s, int X, int Y) {
        log.Add("down " + std::to_string(b) + " " + std::to_string(X) + "," + std::to_string(Y) +
                (s.Contains(ssDouble) ? " double" : ""));
    };
    Control()->OnMouseUp = [&log](TObject*, TMouseButton b, TShiftState, int X, int Y) {
        log.Add("up " + std::to_string(b) + " " + std::to_string(X) + "," + std::to_string(Y));
    };
    Control()->OnMouseMove = [&log](TObject*, TShiftState s, int X, int Y) {
        log.Add("move " + std::to_string(X) + "," + std::to_string(Y) + (s.Contains(ssLeft) ? " left" : ""));
    };
    Control()->OnClick = [&log](TObject*) { log.Add("click"); };
    Control()->OnDblClick = [&log](TObject*) { log.Add("dblclick"); };

    MouseDown(Control(), mbLeft, 10, 12);
    EXPECT_TRUE(Control()->MouseCapture());
    // Each coordinate travels as 16 bits of LParam and has to be read back signed; taken as
    // unsigned, -5 would become 65531.
    MouseMove(Control(), -5, -7, MK_LBUTTON);  // captured: left of and above the control
    // What counts is the place of release: 10,12 is inside again, so a click follows despite the
    // move outside.
    MouseUp(Control(), mbLeft, 10, 12);
    EXPECT_FALSE(Control()->MouseCapture());
    MouseDown(Control(), mbLeft, 3, 3);
    MouseUp(Control(), mbLeft, -3, 3);  // released outside: no click
    ::SendMessageW(Control()->Handle(), WM_LBUTTONDBLCLK, MK_LBUTTON, PointLParam(4, 4));
    MouseUp(Control(), mbLeft, 4, 4);
    MouseDown(Control(), mbRight, 6, 6);
    MouseUp(Control(), mbRight, 6, 6);

    EventLog filtered;
    // More moves may be logged on the way, so all but the captured one are left out of the
    // comparison.
    for (const auto& e : log.Entries())
        if (e.rfind("move", 0) != 0 || e == "move -5,-7 left") filtered.Add(e);
    EXPECT_TRUE(filtered.Equals({"down 0 10,12", "move -5,-7 left", "click", "up 0 10,12", "down 0 3,3", "up 0 -3,3",
                                 "dblclick", "down 0 4,4 double", "up 0 4,4", "down 1 6,6", "up 1 6,6"}));
}

TEST_F(ControlMessages, PaintDrawsOnTheCanvas) {
    Control()->Fill = clRed;
    Control()->Invalidate();
    const Capture picture = CaptureClient(Control()->Handle());
    ASSERT_EQ(picture.Width(), Control()->ClientWidth());
    EXPECT_TRUE(PixelIs(picture, 0, 0, RGB(255, 0, 0)));
    // Opposite corners are checked, so a fill that stops one pixel short of the right or bottom
    // edge shows up.
    EXPECT_TRUE(PixelIs(picture, picture.Width() - 1, picture.Height() - 1, RGB(255, 0, 0)));
    EXPECT_FALSE(Control()->Canvas()->HandleAllocated());  // only during the paint
}

TEST_F(ControlMessages, ControlCanvasLetsGoOfItsContextWithTheWindow) {
    TControlCanvas canvas;
    canvas.SetControl(Control());
    canvas.Brush()->SetColor(clLime);
    // The canvas obtains its device context at the first drawing, not in SetControl.
    canvas.FillRect(Rect(0, 0, 5, 5));
    EXPECT_TRUE(canvas.HandleAllocated());
    // The context belongs to the window that goes away here, so the canvas must give it up instead
    // of drawing on it later.
    Control()->RecreateWnd();
    EXPECT_FALSE(canvas.HandleAllocated());
    canvas.FillRect(Rect(0, 0, 5, 5));  // a context of the new window
    EXPECT_TRUE(canvas.HandleAllocated());
    canvas.FreeHandle();
    EXPECT_FALSE(canvas.HandleAllocated());
}

TEST_F(ControlMessages, ClientToScreenRoundTripsNegativeCoordinates) {
    // Points outside the client area, some of them negative, must convert as well as those inside.
    const TPoint points[] = {{0, 0}, {-10, -5}, {150, 90}, {-300, 400}, {5, -1000}};
    // A local with an owner: it is destroyed at the end of the test, before the form, and leaves
    // the form's list then.
    TControl plain(Form());  // a control without a window of its own
    plain.SetParent(Control());
    plain.SetBounds(7, 9, 20, 20);
    for (TPoint p : points) {
        SCOPED_TRACE(std::to_string(p.X) + "," + std::to_string(p.Y));
        POINT win{p.X, p.Y};
        ::ClientToScreen(Control()->Handle(), &win);
        const TPoint screen = Control()->ClientToScreen(p);
        EXPECT_EQ(screen, (TPoint{win.x, win.y}));
        EXPECT_EQ(Control()->ScreenToClient(screen), p);
        // Without a window, the control's position is added to that of its parent: its own 0,0
        // lies at 7,9 in the parent.
        EXPECT_EQ(plain.ClientToScreen(p), (TPoint{win.x + 7, win.y + 9}));
        EXPECT_EQ(plain.ScreenToClient(plain.ClientToScreen(p)), p);
    }
    plain.SetParent(nullptr);
}

TEST_F(ControlMessages, ClientSizeSettersResizeTheBounds) {
    // Measured before the change, so the expected width holds for a frame of any thickness, none
    // included.
    const int frameW = Control()->Width() - Control()->ClientWidth();
    Control()->SetClientWidth(150);
    Control()->SetClientHeight(60);
    EXPECT_EQ(Control()->ClientWidth(), 150);
    EXPECT_EQ(Control()->ClientHeight(), 60);
    EXPECT_EQ(Control()->Width(), 150 + frameW);
    EXPECT_EQ(Control()->ClientRect(), Rect(0, 0, 150, 60));
}

// ---- ownership and destruction ------------------------------------------------------------------------------

class TTracked : public TCustomControl {
public:
    // The vector is kept by reference and must outlive the control. The name is a plain text apart
    // from Name, which takes identifiers only.
    TTracked(TComponent* owner, std::vector<std::string>& deaths, std::string name)
        : TCustomControl(owner), FDeaths(deaths), FName(std::move(name)) {
        // Lets the control serve as a parent, which the panel below needs.
        SetControlStyle(ControlStyle() + csAcceptsControls);
    }
    ~TTracked() override { FDeaths.push_back(FName); }

private:
    std::vector<std::string>& FDeaths;
    std::string FName;
};

TEST(ControlOwnership, ChildrenAreDestroyedWithTheirParentAndLeaveTheirOwner) {
    std::vector<std::string> deaths;
    auto* form = new TForm(nullptr);
    auto* panel = new TTracked(form, deaths, "panel");
    panel->SetParent(form);
    auto* owned = new TTracked(form, deaths, "owned child");
    owned->SetParent(panel);
    // It has no owner, so its parent alone is there to destroy it.
    auto* unowned = new TTracked(nullptr, deaths, "unowned child");
    unowned->SetParent(panel);
    form->Show();
    // The handles are fetched now because the controls can no longer be asked after the delete.
    const HWND panelWindow = panel->Handle();
    const HWND childWindow = owned->Handle();
    // Counts the panel and the owned child; the unowned one has a parent but is in no owner's
    // list.
    ASSERT_EQ(form->ComponentCount(), 2);

    // The panel's own destructor body logs first, then its children go, the last one first. The
    // owned child must also leave the form's list, or deleting the form would destroy it a second
    // time.
    delete panel;
    EXPECT_EQ(deaths, (std::vector<std::string>{"panel", "unowned child", "owned child"}));
    EXPECT_EQ(form->ComponentCount(), 0);
    EXPECT_EQ(form->ControlCount(), 0);
    EXPECT_FALSE(::IsWindow(panelWindow));
    EXPECT_FALSE(::IsWindow(childWindow));
    delete form;
    PumpMessages();
}

TEST(ControlOwnership, OwnerDeletesWhatItOwnsAndADeletedChildLeavesItsParent) {
    std::vector<std::string> deaths;
    auto* form = new TForm(nullptr);
    auto* a = new TTracked(form, deaths, "a");
    a->SetParent(form);
    auto* b = new TTracked(form, deaths, "b");
    b->SetParent(form);
    auto* loose = new TTracked(form, deaths, "loose");  // owned, no parent
    form->Show();
    PumpMessages();
    delete a;
    EXPECT_EQ(form->ControlCount(), 1);
    EXPECT_EQ(form->Controls(0), b);
    // The tab order closes up: b was second and moves to 0 when a is gone.
    EXPECT_EQ(b->TabOrder(), 0);
    delete form;
    // Going by ownership alone, loose would die before b, as it was made later. It comes last
    // because the form destroys its child controls before the rest of what it owns.
    EXPECT_EQ(deaths, (std::vector<std::string>{"a", "b", "loose"}));
    (void)loose;
    PumpMessages();
}

TEST(ControlOwnership, ReparentingMovesTheWindow) {
    auto* form = new TForm(nullptr);
    auto* left = new TRecordingControl(form);
    left->SetParent(form);
    left->SetControlStyle(left->ControlStyle() + csAcceptsControls);
    auto* right = new TRecordingControl(form);
    right->SetParent(form);
    right->SetControlStyle(right->ControlStyle() + csAcceptsControls);
    auto* child = new TRecordingControl(form);
    child->SetParent(left);
    form->Show();
    PumpMessages();
    ASSERT_EQ(::GetParent(child->Handle()), left->Handle());
    child->SetParent(right);
    EXPECT_EQ(left->ControlCount(), 0);
    EXPECT_EQ(right->ControlCount(), 1);
    // Checked before anything calls Handle, so the window must have come with the new parent and
    // not on demand.
    ASSERT_TRUE(child->HandleAllocated());
    EXPECT_EQ(::GetParent(child->WindowHandle()), right->Handle());
    // A control can't be its own parent; the attempt is refused with an exception.
    EXPECT_THROW(child->SetParent(child), EInvalidOperation);
    delete form;
    PumpMessages();
}

TEST(ControlWindow, ControlWithoutParentHasNoWindow) {
    TRecordingControl control(nullptr);
    // A child window can't be created without a parent window, so asking for the handle raises.
    EXPECT_THROW(control.Handle(), EInvalidOperation);
    EXPECT_FALSE(control.HandleAllocated());
    // The control keeps text and bounds itself while there is no window to hold them.
    control.SetText(L"kept");
    EXPECT_EQ(Utf8(control.Text()), "kept");
    control.SetBounds(1, 2, 30, 40);
    // With no window to ask, the client area is the full size of the bounds, 30 by 40, moved to
    // 0,0.
    EXPECT_EQ(control.ClientRect(), Rect(0, 0, 30, 40));
}

}  // namespace
