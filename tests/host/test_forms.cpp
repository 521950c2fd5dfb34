// Forms: focus bookkeeping, Tab order, the dialog-key protocol, closing, the screen and
// the application's exception reporting.

#include "FormFixture.h"
#include "TestControls.h"

#include "host/Menus.h"
#include "host/Streaming.h"

#include <stdexcept>

using namespace host;
using namespace vtest;

namespace {

// A form with three focusable controls in a row (Tab order c1, c2, c3).
class FormFocus : public ::testing::Test {
protected:
    // Leaves every test with the form active, c1 focused and an empty log, so the entries a test
    // finds come from its own actions.
    void SetUp() override {
        MoveCursorAway();
        FForm = new TForm(nullptr);
        FForm->SetBounds(100, 100, 420, 200);
        for (int i = 0; i < 3; ++i) {
            auto* c = new TRecordingControl(FForm);
            c->SetName(L"c" + IntToStr(i + 1));
            c->SetParent(FForm);
            // The lefts are 10, 140 and 270; with a width of 120 this leaves gaps of 10 pixels, so
            // a click on one control cannot hit another.
            c->SetBounds(10 + 130 * i, 10, 120, 80);
            c->SetTabStop(true);
            c->Log = &Log;
            c->Tag = "c" + std::to_string(i + 1);
            // i is captured by value, so each handler keeps its own number after the loop has
            // moved on.
            c->OnEnter = [this, i](TObject*) { Log.Add("c" + std::to_string(i + 1) + " OnEnter"); };
            c->OnExit = [this, i](TObject*) { Log.Add("c" + std::to_string(i + 1) + " OnExit"); };
            C[i] = c;
        }
        // A fatal failure here makes gtest skip the test body, so no test runs on a form that is
        // not active. TearDown still deletes the form.
        ASSERT_TRUE(ShowAndActivate(FForm));
        Log.Clear();
    }
    // Deleting the form also deletes the controls it owns. This has to happen while Log is alive,
    // because the controls hold a pointer to it and their handlers write to it.
    void TearDown() override {
        delete FForm;
        PumpMessages();
    }

    // Starts from the window that has the Win32 focus, not from what the form has recorded. Tests
    // compare it with ActiveControl() to tell the two apart.
    TWinControl* FocusedControl() const { return FindControl(::GetFocus()); }

    TForm* FForm = nullptr;
    // Borrowed pointers; the form owns the controls. A test that deletes one should clear its
    // entry.
    TRecordingControl* C[3] = {};
    EventLog Log;
};

TEST_F(FormFocus, ActivationFocusesTheFirstTabStop) {
    EXPECT_EQ(FForm->ActiveControl(), C[0]);
    // The form's record, the Win32 focus and the screen's record are kept in different places, so
    // each is checked separately.
    EXPECT_EQ(FocusedControl(), C[0]);
    EXPECT_TRUE(C[0]->Focused());
    EXPECT_TRUE(FForm->Active());
    EXPECT_EQ(Screen->ActiveForm(), FForm);
    EXPECT_EQ(Screen->ActiveCustomForm(), FForm);
    EXPECT_EQ(Screen->ActiveControl(), C[0]);
}

TEST_F(FormFocus, SetFocusMovesTheFocusWithExitAndEnter) {
    C[1]->SetFocus();
    // The old control's exit comes before the new one's enter, and Equals allows nothing else in
    // the log.
    EXPECT_TRUE(Log.Equals({"c1 OnExit", "c2 OnEnter"}));
    EXPECT_TRUE(C[1]->Focused());
    EXPECT_FALSE(C[0]->Focused());
    EXPECT_EQ(FForm->ActiveControl(), C[1]);
    EXPECT_EQ(Screen->ActiveControl(), C[1]);
}

TEST_F(FormFocus, SetFocusedControlTakesTheControlWithoutMovingTheWindowFocus) {
    // What an in-place editor does on WM_SETFOCUS: the form keeps its host as the
    // focused control while the editor's window has the focus.
    EXPECT_TRUE(FForm->SetFocusedControl(C[2]));
    EXPECT_EQ(FForm->ActiveControl(), C[2]);
    EXPECT_EQ(Screen->ActiveControl(), C[2]);
    // The form and the screen name c3 while the keyboard focus is still in c1's window. Code that
    // treats the two as the same would break here.
    EXPECT_EQ(FocusedControl(), C[0]);
    EXPECT_TRUE(Log.Equals({"c1 OnExit", "c3 OnEnter"}));
    EXPECT_TRUE(FForm->SetFocusedControl(C[2]));  // already focused: nothing happens
    // Still the two entries from the first call, so the repeated call fired neither exit nor
    // enter.
    EXPECT_EQ(Log.Size(), 2u);
}

TEST_F(FormFocus, TabAndShiftTabFollowTheTabOrder) {
    PressKey(VK_TAB);
    EXPECT_EQ(FocusedControl(), C[1]);
    PressKey(VK_TAB);
    EXPECT_EQ(FocusedControl(), C[2]);
    PressKey(VK_TAB);
    EXPECT_EQ(FocusedControl(), C[0]);  // wraps around
    {
        // Shift counts as held only inside this block. From c1, Shift+Tab goes backwards and wraps
        // to c3.
        KeyState shift({VK_SHIFT});
        PressKey(VK_TAB);
        EXPECT_EQ(FocusedControl(), C[2]);
    }
    EXPECT_EQ(Log.Count("c1 WM_KEYDOWN") + Log.Count("c2 WM_CHAR"), 0) << "Tab went to a control";
    EXPECT_TRUE(Log.ContainsInOrder({"c1 OnExit", "c2 OnEnter", "c2 OnExit", "c3 OnEnter", "c3 OnExit", "c1 OnEnter",
                                     "c1 OnExit", "c3 OnEnter"}));
}

TEST_F(FormFocus, TabSkipsControlsThatCannotTakeTheFocus) {
    // Expected is an index into C, not a tab position. Moving c3 to tab position 0 gives the order
    // c3, c1, c2, so Tab from c1 reaches c2, index 1. Moving c2 to position 2 gives c1, c3, c2, so
    // it reaches c3, index 2.
    struct Case {
        const char* Name;
        std::function<void()> Arrange;
        int Expected;  // index of the control Tab from c1 reaches
    } cases[] = {
        {"no tab stop", [this] { C[1]->SetTabStop(false); }, 2},
        {"disabled", [this] { C[1]->SetEnabled(false); }, 2},
        {"hidden", [this] { C[1]->Hide(); }, 2},
        {"tab order changed", [this] { C[2]->SetTabOrder(0); }, 1},
        {"tab order moved last", [this] { C[1]->SetTabOrder(2); }, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        // The rows share the same controls, so what the previous row disabled, hid or took out of
        // the tab order is undone first.
        for (TRecordingControl* x : C) {
            x->SetTabStop(true);
            x->SetEnabled(true);
            x->Show();
        }
        // Going upwards puts each control in its final place in turn, which restores c1, c2, c3
        // whatever the last row did.
        for (int i = 0; i < 3; ++i) C[i]->SetTabOrder(i);
        // Has to follow the reset, because the focus can only go to a control that is visible and
        // enabled.
        C[0]->SetFocus();
        ASSERT_EQ(FocusedControl(), C[0]);
        c.Arrange();
        PressKey(VK_TAB);
        EXPECT_EQ(FocusedControl(), C[c.Expected]);
    }
}

TEST_F(FormFocus, DialogKeysReachTheControlOnlyWhenItClaimsThem) {
    // A claimed key goes to the control and the form never sees it. An unclaimed one is offered to
    // the form first: Tab and the arrows are used up there and move the focus, while Enter and Esc
    // find no taker and still reach the control, so both flags are true. A letter is no dialog key
    // and skips the form.
    struct Case {
        const char* Name;
        UINT Key;
        LRESULT DlgCode;             // -1: the control's default answer (none)
        std::vector<UINT> Special;   // keys claimed through CM_WANTSPECIALKEY
        bool ControlGetsKey;         // WM_KEYDOWN reaches c1
        bool FormGetsDialogKey;      // CM_DIALOGKEY reaches the form
        int FocusAfter;              // index of the focused control afterwards
    } cases[] = {
        {"Enter unclaimed", VK_RETURN, -1, {}, true, true, 0},
        {"Enter through CM_WANTSPECIALKEY", VK_RETURN, -1, {VK_RETURN}, true, false, 0},
        {"Enter through DLGC_WANTALLKEYS", VK_RETURN, DLGC_WANTALLKEYS, {}, true, false, 0},
        {"Esc unclaimed", VK_ESCAPE, -1, {}, true, true, 0},
        {"Esc through DLGC_WANTALLKEYS", VK_ESCAPE, DLGC_WANTALLKEYS, {}, true, false, 0},
        {"Tab unclaimed", VK_TAB, -1, {}, false, true, 1},
        {"Tab through DLGC_WANTTAB", VK_TAB, DLGC_WANTTAB, {}, true, false, 0},
        {"Tab not claimed by DLGC_WANTARROWS", VK_TAB, DLGC_WANTARROWS, {}, false, true, 1},
        {"Tab through CM_WANTSPECIALKEY", VK_TAB, -1, {VK_TAB}, true, false, 0},
        {"Down unclaimed", VK_DOWN, -1, {}, false, true, 1},
        {"Left unclaimed", VK_LEFT, -1, {}, false, true, 2},
        {"Down through DLGC_WANTARROWS", VK_DOWN, DLGC_WANTARROWS, {}, true, false, 0},
        {"Down through CM_WANTSPECIALKEY", VK_DOWN, -1, {VK_DOWN}, true, false, 0},
        {"letter", 'A', -1, {}, true, false, 0},
    };
    EventLog formLog;
    // Records the form's CM_DIALOGKEY in a log of its own, so its entries do not mix with those of
    // the controls. As a local it is gone before TearDown deletes the form.
    MessageSpy spy(FForm, formLog, {CM_DIALOGKEY}, "form ");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        // Rows such as the unclaimed Tab leave the focus on another control, so each row starts
        // again from c1.
        C[0]->SetFocus();
        ASSERT_EQ(FocusedControl(), C[0]);
        C[0]->DlgCode = c.DlgCode;
        C[0]->SpecialKeys = c.Special;
        C[0]->Watch = {WM_KEYDOWN};
        // Cleared after the focus change, whose exit and enter entries would otherwise be left in
        // the log.
        Log.Clear();
        formLog.Clear();
        KeyDown(c.Key);
        // Compares with exactly 1 or 0, so a key that is delivered twice fails as well.
        EXPECT_EQ(Log.Count("c1 WM_KEYDOWN"), c.ControlGetsKey ? 1 : 0) << Log.Dump();
        EXPECT_EQ(formLog.Count("form CM_DIALOGKEY"), c.FormGetsDialogKey ? 1 : 0);
        EXPECT_EQ(FocusedControl(), C[c.FocusAfter]);
        // Released only after the checks, so they describe the key press alone and the next row
        // starts with the key up.
        KeyUp(c.Key);
        C[0]->Watch.clear();
    }
}

TEST_F(FormFocus, ADialogKeyTakenOnTheFormDoesNotReachTheControl) {
    // c3 does not have the focus; the form passes the dialog key on to its controls, and c3 takes
    // it from there.
    C[2]->DialogKeys = {VK_RETURN};  // answers CM_DIALOGKEY like a default button
    C[0]->Watch = {WM_KEYDOWN, WM_CHAR, WM_KEYUP};
    PressKey(VK_RETURN);
    // A taken key press produces neither WM_KEYDOWN nor WM_CHAR at c1; only the release still
    // arrives.
    EXPECT_TRUE(Log.Equals({"c1 WM_KEYUP"}));
    Log.Clear();
    // With nobody answering, the same key press now delivers all three messages, which shows that
    // c3's answer made the difference.
    C[2]->DialogKeys.clear();
    PressKey(VK_RETURN);
    EXPECT_TRUE(Log.Equals({"c1 WM_KEYDOWN", "c1 WM_CHAR", "c1 WM_KEYUP"}));
}

TEST_F(FormFocus, KeyMessagesKeepTheirOrder) {
    C[0]->Watch = {WM_KEYDOWN, WM_CHAR, WM_KEYUP};
    // The control logs the raw message before its event runs, so each event entry follows the
    // message that caused it.
    C[0]->OnKeyDown = [this](TObject*, Word& Key, TShiftState) { Log.Add("OnKeyDown " + std::to_string(Key)); };
    C[0]->OnKeyPress = [this](TObject*, Char& Key) { Log.Add("OnKeyPress " + std::to_string(Key)); };
    C[0]->OnKeyUp = [this](TObject*, Word& Key, TShiftState) { Log.Add("OnKeyUp " + std::to_string(Key)); };
    PressKey('A');
    PressKey('B');
    // Key-down and key-up carry the virtual key, 65 for A, while the character is 97, a lower-case
    // a, because Shift is not held.
    EXPECT_TRUE(Log.Equals({"c1 WM_KEYDOWN", "OnKeyDown 65", "c1 WM_CHAR", "OnKeyPress 97", "c1 WM_KEYUP", "OnKeyUp 65",
                            "c1 WM_KEYDOWN", "OnKeyDown 66", "c1 WM_CHAR", "OnKeyPress 98", "c1 WM_KEYUP",
                            "OnKeyUp 66"}));
}

TEST_F(FormFocus, KeyPreviewLetsTheFormSeeKeysFirst) {
    FForm->SetKeyPreview(true);
    FForm->OnKeyDown = [this](TObject* Sender, Word& Key, TShiftState) {
        Log.Add(Sender == FForm ? "form OnKeyDown" : "other OnKeyDown");
        // Key is a reference, so setting it to 0 tells the caller that the key is used up. A
        // passes from the form to c1, but X stops at the form and leaves a single entry.
        if (Key == 'X') Key = 0;
    };
    C[0]->OnKeyDown = [this](TObject*, Word&, TShiftState) { Log.Add("c1 OnKeyDown"); };
    PressKey('A');
    PressKey('X');
    EXPECT_TRUE(Log.Equals({"form OnKeyDown", "c1 OnKeyDown", "form OnKeyDown"}));
}

TEST_F(FormFocus, ShiftStateOfKeysComesFromTheKeyboard) {
    TShiftState seen;
    C[0]->OnKeyDown = [&seen](TObject*, Word&, TShiftState Shift) { seen = Shift; };
    {
        // Both modifiers count as held only within this block, so the second KeyDown below is made
        // without them.
        KeyState keys({VK_SHIFT, VK_CONTROL});
        KeyDown('K');
    }
    EXPECT_TRUE(seen.Contains(ssShift));
    EXPECT_TRUE(seen.Contains(ssCtrl));
    EXPECT_FALSE(seen.Contains(ssAlt));
    KeyUp('K');
    KeyDown('K');
    // The second key press overwrote seen, so an empty set means the state is read anew for each
    // key.
    EXPECT_TRUE(seen.Empty());
}

TEST_F(FormFocus, LosingTheFocusableStateMovesTheFocusAway) {
    struct Case {
        const char* Name;
        std::function<void(TRecordingControl*)> Act;
    } cases[] = {
        {"disabled", [](TRecordingControl* c) { c->SetEnabled(false); }},
        {"hidden", [](TRecordingControl* c) { c->Hide(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        // Undoes the previous row; otherwise c2 could not take the focus and the assertion below
        // would stop the test.
        C[1]->SetEnabled(true);
        C[1]->Show();
        C[1]->SetFocus();
        ASSERT_EQ(FForm->ActiveControl(), C[1]);
        c.Act(C[1]);
        // Only requires that c2 loses its place; which control follows it is left open.
        EXPECT_NE(FForm->ActiveControl(), C[1]);
        EXPECT_FALSE(C[1]->Focused());
        EXPECT_FALSE(C[1]->CanFocus());
    }
}

TEST_F(FormFocus, DestroyingTheFocusedControlLeavesNoDanglingFocus) {
    C[1]->SetFocus();
    // Deleted behind the form's back, without moving the focus first, so the form and the screen
    // have to drop their pointers by themselves.
    delete C[1];
    // The entry would otherwise point to a deleted control.
    C[1] = nullptr;
    PumpMessages();
    EXPECT_EQ(FForm->ActiveControl(), nullptr);
    // Both answers are accepted: with no control active, the screen may name the form itself.
    EXPECT_TRUE(Screen->ActiveControl() == nullptr || Screen->ActiveControl() == FForm);
    PressKey(VK_TAB);  // the form goes on working
    EXPECT_TRUE(C[0]->Focused() || C[2]->Focused());
}

TEST_F(FormFocus, ActiveControlMustBeAbleToTakeTheFocus) {
    C[2]->Hide();
    EXPECT_FALSE(C[2]->CanFocus());
    // Refused because c3 is hidden, although it belongs to this form.
    EXPECT_THROW(FForm->SetActiveControl(C[2]), EInvalidOperation);
    TForm other(nullptr);
    auto* stranger = new TRecordingControl(&other);
    stranger->SetParent(&other);
    // Refused for the other reason: the control lies on a different form.
    EXPECT_THROW(FForm->SetActiveControl(stranger), EInvalidOperation);
    // After two refusals a valid choice still works, and it moves the real focus along with the
    // form's record.
    FForm->SetActiveControl(C[1]);
    EXPECT_TRUE(C[1]->Focused());
}

TEST_F(FormFocus, PressingAnotherControlSendsCMCancelModeToTheActiveOne) {
    std::vector<LPARAM> senders;
    // Stands in front of the control's own WndProc and hands every message on, so c1 behaves as
    // usual while CM_CANCELMODE is recorded.
    C[0]->WindowProc = [this, &senders](TMessage& m) {
        if (m.Msg == CM_CANCELMODE) senders.push_back(m.LParam);
        C[0]->WndProc(m);
    };
    Click(C[1], 5, 5);
    // The handler refers to the local vector, so it has to come off before the test returns and
    // the control is destroyed.
    C[0]->WindowProc = nullptr;
    ASSERT_EQ(senders.size(), 1u);
    // LParam carries the control that was pressed, which lets the receiver tell a click on a part
    // of its own from a click elsewhere.
    EXPECT_EQ(senders[0], reinterpret_cast<LPARAM>(C[1]));
}

TEST_F(FormFocus, CursorOfTheControlIsSetOverItsClientArea) {
    C[0]->SetCursor(crSizeWE);
    // Sent directly, so the result does not depend on where the mouse is. The low word of the last
    // parameter is the hit-test code and the high word the mouse message.
    const LRESULT handled = ::SendMessageW(C[0]->Handle(), WM_SETCURSOR, reinterpret_cast<WPARAM>(C[0]->Handle()),
                                           MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
    EXPECT_EQ(handled, 1);
    EXPECT_EQ(::GetCursor(), Screen->Cursors(crSizeWE));
    // Predefined cursors are shared, so loading one again returns the same handle and the handles
    // can be compared.
    EXPECT_EQ(Screen->Cursors(crSizeWE), ::LoadCursorW(nullptr, IDC_SIZEWE));
    EXPECT_EQ(Screen->Cursors(crDefault), ::LoadCursorW(nullptr, IDC_ARROW));
}

// ---- forms without the focus fixture ------------------------------------------------------------

TEST(FormClose, CloseFollowsCloseQueryAndTheCloseAction) {
    // The "refused" row also sets caHide, yet the form must stay visible: a close action has no
    // effect once OnCloseQuery has said no.
    struct Case {
        const char* Name;
        bool CanClose;
        TCloseAction Action;
        bool VisibleAfter;
        bool DestroyedAfter;
    } cases[] = {
        {"hide", true, caHide, false, false},
        {"refused", false, caHide, true, false},
        {"none", true, caNone, true, false},
        {"free", true, caFree, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        bool destroyed = false;
        // The destructor reports through a flag outside the form, so the test can learn that the
        // form is gone without touching it.
        struct TWatched : TForm {
            bool* Flag;
            TWatched(bool* flag) : TForm(nullptr), Flag(flag) {}
            ~TWatched() override { *Flag = true; }
        };
        auto* form = new TWatched(&destroyed);
        form->OnCloseQuery = [&c](TObject*, bool& CanClose) { CanClose = c.CanClose; };
        form->OnClose = [&c](TObject*, TCloseAction& Action) { Action = c.Action; };
        form->Show();
        PumpMessages();
        ::SendMessageW(form->Handle(), WM_CLOSE, 0, 0);
        // Pumped before the flag is read, so a destruction that is queued and not done inside
        // WM_CLOSE counts as well.
        PumpMessages();
        EXPECT_EQ(destroyed, c.DestroyedAfter);
        // After caFree the form has deleted itself and the pointer must not be used. In the other
        // rows it is still alive, and the test has to delete it.
        if (!destroyed) {
            EXPECT_EQ(form->Visible(), c.VisibleAfter);
            EXPECT_EQ(::IsWindowVisible(form->Handle()) != 0, c.VisibleAfter);
            delete form;
        }
        PumpMessages();
    }
}

TEST(FormBasics, ParentFormOfNestedControls) {
    TForm form(nullptr);
    auto* panel = new TRecordingControl(&form);
    panel->SetParent(&form);
    // Owned by the form but parented by the panel, so the search for the form has to climb through
    // the parents.
    auto* inner = new TRecordingControl(&form);
    inner->SetParent(panel);
    TRecordingControl orphan(nullptr);
    EXPECT_EQ(GetParentForm(inner), &form);
    EXPECT_EQ(GetParentForm(&form), &form);
    EXPECT_EQ(GetParentForm(&orphan), nullptr);
    EXPECT_EQ(GetParentForm(nullptr), nullptr);
    // GetParentForm answers null for a control without a form, while ValidParentForm throws, so
    // its callers need no null check.
    EXPECT_THROW(ValidParentForm(&orphan), EInvalidOperation);
    EXPECT_TRUE(form.ContainsControl(inner));
    EXPECT_FALSE(panel->ContainsControl(&form));
    EXPECT_FALSE(form.Visible());
    EXPECT_FALSE(form.HandleAllocated());  // no window before it is needed
}

TEST(FormBasics, ShowAndHideDriveTheWindowAndEvents) {
    // Declared before the form so that it is destroyed after it; the handlers write to it for as
    // long as the form exists.
    EventLog log;
    TForm form(nullptr);
    form.OnShow = [&log](TObject*) { log.Add("OnShow"); };
    form.OnHide = [&log](TObject*) { log.Add("OnHide"); };
    form.OnActivate = [&log](TObject*) { log.Add("OnActivate"); };
    form.SetCaption(L"Caption text");
    ASSERT_TRUE(ShowAndActivate(&form));
    EXPECT_TRUE(::IsWindowVisible(form.Handle()));
    wchar_t text[32] = {};
    ::GetWindowTextW(form.Handle(), text, 32);
    EXPECT_STREQ(text, L"Caption text");
    // A form without a parent must be a top-level window, so WS_CHILD has to be absent.
    EXPECT_EQ(::GetWindowLongW(form.Handle(), GWL_STYLE) & WS_CHILD, 0);
    form.Hide();
    EXPECT_FALSE(::IsWindowVisible(form.Handle()));
    EXPECT_TRUE(log.ContainsInOrder({"OnShow", "OnActivate", "OnHide"}));
}

TEST(FormBasics, ScreenCenterPlacesTheForm) {
    TForm form(nullptr);
    // Starts in the corner, so the position checked below can only come from the centring. On a
    // screen of 1024 by 768 that would be left 362 and top 284.
    form.SetBounds(0, 0, 300, 200);
    form.SetPosition(poScreenCenter);
    form.Show();
    PumpMessages();
    EXPECT_EQ(form.Left(), (Screen->Width() - 300) / 2);
    EXPECT_EQ(form.Top(), (Screen->Height() - 200) / 2);
    EXPECT_EQ(form.Width(), 300);
}

// ---- screen and application ------------------------------------------------------------------------

TEST(FormApplication, ScreenReportsThePlatformValues) {
    // Compared with the system's own answers and not with fixed numbers, so the test holds on any
    // display and locale.
    EXPECT_EQ(Screen->Width(), ::GetSystemMetrics(SM_CXSCREEN));
    EXPECT_EQ(Screen->Height(), ::GetSystemMetrics(SM_CYSCREEN));
    EXPECT_NE(Screen->DefaultKbLayout(), nullptr);
    EXPECT_EQ(SysLocale.FarEast, ::GetSystemMetrics(SM_DBCSENABLED) != 0);
    EXPECT_EQ(SysLocale.MiddleEast, ::GetSystemMetrics(SM_MIDEASTENABLED) != 0);
    HCURSOR custom = ::LoadCursorW(nullptr, IDC_CROSS);
    Screen->SetCursors(5, custom);
    EXPECT_EQ(Screen->Cursors(5), custom);
    Screen->SetCursor(crHourGlass);
    EXPECT_EQ(Screen->Cursor(), crHourGlass);
    // The screen object is shared by the whole process, so the hourglass is taken back for the
    // tests that follow.
    Screen->SetCursor(crDefault);
    EXPECT_EQ(Screen->Cursor(), crDefault);
}

TEST(FormApplication, HandleExceptionReportsWhatIsBeingHandled) {
    ExceptionCatcher catcher;
    TComponent sender(nullptr);
    bool sawOriginal = false;
    // Read after the catcher is in place and called first by the new handler, so the catcher goes
    // on counting while this test looks further.
    auto previous = Application->OnException;
    Application->OnException = [&](TObject* Sender, const Exception& E) {
        previous(Sender, E);
        try {
            // The handler is given an Exception, which does not show the C++ type that was thrown.
            // Rethrowing the current exception recovers it, and this works only because
            // HandleException runs inside the catch block.
            std::rethrow_exception(std::current_exception());
        } catch (const std::out_of_range&) {
            sawOriginal = true;
        } catch (...) {
        }
    };
    Application->HandleException(&sender);  // nothing is being handled: nothing happens
    EXPECT_EQ(catcher.Count(), 0u);
    try {
        throw std::out_of_range("index 7");
    } catch (...) {
        Application->HandleException(&sender);
    }
    // The handler refers to locals of this test, so the earlier one is put back before they go out
    // of scope.
    Application->OnException = previous;
    ASSERT_EQ(catcher.Count(), 1u);
    EXPECT_EQ(catcher.Exceptions()[0].Message, "index 7");
    EXPECT_EQ(catcher.Exceptions()[0].Sender, &sender);
    EXPECT_TRUE(sawOriginal);
}

TEST(FormApplication, KeysOfAForeignChildGoToTheNearestControlOfOurs) {
    TForm form(nullptr);
    auto* host = new TRecordingControl(&form);
    host->SetParent(&form);
    host->SetBounds(0, 0, 200, 100);
    ASSERT_TRUE(ShowAndActivate(&form));
    // Created with the plain API inside host's window, so the framework has no control object for
    // it and must look up the parent chain.
    HWND foreign = ::CreateWindowExW(0, L"EDIT", L"", WS_CHILD | WS_VISIBLE, 0, 0, 100, 20, host->Handle(), nullptr,
                                     nullptr, nullptr);
    ASSERT_TRUE(foreign);
    EventLog log;
    host->Log = &log;
    host->Watch = {CN_KEYDOWN, CN_CHAR};
    ::SetFocus(foreign);
    PressKey('Z', foreign);
    // The control sees the key as notifications, and the foreign window still receives it: the
    // text below reads "z".
    EXPECT_TRUE(log.Equals({"ctl CN_KEYDOWN", "ctl CN_CHAR"}));
    wchar_t text[8] = {};
    ::GetWindowTextW(foreign, text, 8);
    EXPECT_STREQ(text, L"z");
    ::DestroyWindow(foreign);
    // The log is declared after the form and so is destroyed before it; the control must not keep
    // the pointer while the form is torn down.
    host->Log = nullptr;
}

TEST(FormApplication, ProcessMessagesHandlesWhatIsQueuedAndTerminateEndsRun) {
    TForm form(nullptr);
    int calls = 0;
    form.OnResize = [&calls](TObject*) { ++calls; };
    form.Show();
    PumpMessages();
    // Showing the form may already have caused resizes, so the count starts again just before the
    // one message that is tested.
    calls = 0;
    ::PostMessageW(form.Handle(), WM_SIZE, 0, MAKELPARAM(50, 50));
    Application->ProcessMessages();
    EXPECT_EQ(calls, 1);

    // Run calls OnIdle once the queue is empty, so the request to end comes from inside the
    // running loop.
    Application->OnIdle = [](TObject*, bool& Done) {
        Application->Terminate();
        Done = false;
    };
    Application->Run();  // returns once the quit message is handled
    // Application outlives this test; a handler left in place would end every later Run as well.
    Application->OnIdle = nullptr;
    EXPECT_TRUE(Application->Terminated());
    // Clears the terminated flag, which would otherwise stay set for the tests that follow.
    Application->Initialize();
    EXPECT_FALSE(Application->Terminated());
}

// ---- streaming ----------------------------------------------------------------------------------------

TEST(FormStreaming, PublishedPropertiesOfFormsAndMenusRoundTrip) {
    // The reader has to create the menu from the class name in the text, so the class must be
    // registered. The form needs no registration, because the text is read into an existing one.
    RegisterClass(TPopupMenu::StaticClassInfo());
    TForm source(nullptr);
    source.SetName(L"Form1");
    source.SetCaption(L"Streamed");
    source.SetBounds(12, 34, 300, 200);
    source.SetPosition(poScreenCenter);
    source.SetBorderStyle(bsDialog);
    source.SetKeyPreview(true);
    source.SetColor(clTeal);
    source.SetCursor(crSizeWE);
    // Owned by the form, which is what makes the menu part of the form's text.
    auto* menu = new TPopupMenu(&source);
    menu->SetName(L"Menu1");
    menu->SetAutoPopup(false);
    const std::string text = Utf8(ComponentToText(&source));
    for (const char* expected : {"Caption = 'Streamed'", "Position = poScreenCenter", "BorderStyle = bsDialog",
                                 "KeyPreview = True", "Color = clTeal", "Cursor = crSizeWE", "Left = 12", "Width = 300",
                                 "object Menu1: TPopupMenu", "AutoPopup = False"})
        EXPECT_NE(text.find(expected), std::string::npos) << expected << " missing in\n" << text;
    EXPECT_EQ(text.find("Visible"), std::string::npos) << "the default is not written\n" << text;

    // Has none of the values set above, so whatever matches below must have come from the text.
    TForm copy(nullptr);
    ReadComponentText(ComponentToText(&source), &copy);
    EXPECT_EQ(Utf8(copy.Caption()), "Streamed");
    EXPECT_EQ(copy.Position(), poScreenCenter);
    EXPECT_EQ(copy.BorderStyle(), bsDialog);
    EXPECT_TRUE(copy.KeyPreview());
    EXPECT_EQ(copy.Color(), clTeal);
    EXPECT_EQ(copy.Cursor(), crSizeWE);
    // Also covers Top and Height, which the list of expected strings leaves out. The form is never
    // shown, so poScreenCenter does not move it away from 12, 34.
    EXPECT_EQ(copy.BoundsRect(), Bounds(12, 34, 300, 200));
    ASSERT_EQ(copy.ComponentCount(), 1);
    // The cast succeeds only if the reader created a real TPopupMenu; the copy owns it and deletes
    // it.
    auto* copiedMenu = dynamic_cast<TPopupMenu*>(copy.Components(0));
    ASSERT_NE(copiedMenu, nullptr);
    EXPECT_FALSE(copiedMenu->AutoPopup());
    // Undoes the registration above, so the set of registered classes is as it was for other
    // tests.
    UnregisterClass(TPopupMenu::StaticClassInfo());
}

}  // namespace
