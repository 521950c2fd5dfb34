// Making a control's window when something refuses it: the exception a handler of the
// creation messages raised reaches the caller of Handle() as it was (and not the
// application's barrier), a handler that answers failure is named, the control is left
// without a window, and the next attempt makes one.
#include "host/Controls.h"
#include "host/Forms.h"

#include <gtest/gtest.h>

#include "Support.h"

#include <string>

using namespace host;

namespace {

enum class Fault { None, ThrowOnNcCreate, ThrowOnCreate, RefuseNcCreate, RefuseCreate, ThrowOnNcCalcSize };

// A control whose window's creation messages fail as it is told.
class TFaultyControl : public TCustomControl {
public:
    using TCustomControl::TCustomControl;
    String ClassName() const override { return L"TFaultyControl"; }
    Fault Faults = Fault::None;

    void Dispatch(TMessage& Message) override {
        switch (Message.Msg) {
        case WM_NCCREATE:
            if (Faults == Fault::ThrowOnNcCreate) throw EInvalidOperation(L"no room for the window");
            if (Faults == Fault::RefuseNcCreate) {
                Message.Result = FALSE;
                return;
            }
            break;
        case WM_CREATE:
            if (Faults == Fault::ThrowOnCreate) throw EInvalidOperation(L"the window's data would not load");
            if (Faults == Fault::RefuseCreate) {
                Message.Result = -1;
                return;
            }
            break;
        case WM_NCCALCSIZE:
            if (Faults == Fault::ThrowOnNcCalcSize) throw EInvalidOperation(L"no frame");
            break;
        default: break;
        }
        TCustomControl::Dispatch(Message);
    }
};

}  // namespace

TEST(WindowCreation, ARefusedWindowSaysWhyAndTheNextAttemptMakesIt) {
    struct Case {
        Fault Faults;
        const char* Raised;    // part of the message Handle() raises; nullptr: none
        const char* Reported;  // what reaches the application's barrier; nullptr: nothing
    } cases[] = {
        {Fault::ThrowOnNcCreate, "no room for the window", nullptr},
        {Fault::ThrowOnCreate, "the window's data would not load", nullptr},
        {Fault::RefuseNcCreate, "TFaultyControl 'Faulty': its WM_NCCREATE handling answered failure", nullptr},
        {Fault::RefuseCreate, "TFaultyControl 'Faulty': its WM_CREATE handling answered failure", nullptr},
        // Not a creation message: the window is made, the failure goes to the barrier.
        {Fault::ThrowOnNcCalcSize, nullptr, "no frame"},
    };
    TForm form(nullptr);
    form.SetBounds(40, 40, 200, 120);
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.Faults));
        auto* control = new TFaultyControl(&form);
        std::unique_ptr<TFaultyControl> owned(control);
        control->SetName(L"Faulty");
        control->SetParent(&form);
        control->Faults = c.Faults;
        vtest::ExceptionCatcher caught;
        std::string raised;
        try {
            control->HandleNeeded();
        } catch (const Exception& e) {
            raised = e.what();
        }
        if (c.Raised) {
            EXPECT_NE(raised.find(c.Raised), std::string::npos) << "raised: " << raised;
            EXPECT_FALSE(control->HandleAllocated());
        } else {
            EXPECT_EQ(raised, "");
            EXPECT_TRUE(control->HandleAllocated());
        }
        ASSERT_EQ(caught.Count(), c.Reported ? 1u : 0u);
        if (c.Reported) {
            EXPECT_EQ(caught.Exceptions()[0].Message, c.Reported);
        }

        control->Faults = Fault::None;
        HWND w = nullptr;
        ASSERT_NO_THROW(w = control->Handle());
        EXPECT_EQ(FindControl(w), control);
        EXPECT_TRUE(::IsWindow(w));
    }
}

// A window made inside another's creation (a child made in the parent's WM_CREATE) fails
// on its own: caught there, the parent's window is made; let through, it refuses the
// parent's window and reaches the parent's caller as it was.
TEST(WindowCreation, AWindowMadeInsideAnothersCreationFailsOnItsOwn) {
    class TOuter : public TCustomControl {
    public:
        using TCustomControl::TCustomControl;
        TFaultyControl* Inner = nullptr;
        bool CatchInner = true;
        std::string InnerRaised;
        void Dispatch(TMessage& Message) override {
            TCustomControl::Dispatch(Message);
            if (Message.Msg != WM_CREATE || !Inner) return;
            // Setting the parent window makes the window of a visible control.
            if (!CatchInner) {
                Inner->SetParentWindow(WindowHandle());
                return;
            }
            try {
                Inner->SetParentWindow(WindowHandle());
            } catch (const Exception& e) {
                InnerRaised = e.what();
            }
        }
    };
    for (bool catchInner : {true, false}) {
        SCOPED_TRACE(catchInner ? "caught" : "let through");
        TForm form(nullptr);
        auto* outer = new TOuter(&form);
        outer->SetName(L"Outer");
        outer->SetParent(&form);
        TFaultyControl inner(nullptr);
        inner.SetName(L"Inner");
        inner.Faults = Fault::RefuseNcCreate;
        outer->Inner = &inner;
        outer->CatchInner = catchInner;
        vtest::ExceptionCatcher caught;
        std::string raised;
        try {
            outer->HandleNeeded();
        } catch (const Exception& e) {
            raised = e.what();
        }
        const std::string refusal = "TFaultyControl 'Inner': its WM_NCCREATE handling answered failure";
        EXPECT_FALSE(inner.HandleAllocated());
        if (catchInner) {
            EXPECT_NE(outer->InnerRaised.find(refusal), std::string::npos) << outer->InnerRaised;
            EXPECT_EQ(raised, "");
            EXPECT_TRUE(outer->HandleAllocated());
        } else {
            EXPECT_NE(raised.find(refusal), std::string::npos) << raised;
            EXPECT_FALSE(outer->HandleAllocated());
        }
        EXPECT_EQ(caught.Count(), 0u);
        outer->Inner = nullptr;
        inner.SetParentWindow(nullptr);
    }
}
