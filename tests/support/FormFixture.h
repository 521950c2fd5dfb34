#pragma once
// A fixture that gives each test a visible, active form with one control on it.
//
//   using MyTest = vtest::FormFixture<host::TCustomControl>;
//   TEST_F(MyTest, Something) { vtest::Click(Control(), 5, 5); ... }
//
// The control is created with the form as owner and parent at ControlBounds(); a
// fixture derived from this one may override CreateControl to build it differently.
// The form is destroyed (and the control with it) after each test.

#include "Support.h"

#include <memory>

namespace vtest {

template <typename TCtl>
class FormFixture : public ::testing::Test {
protected:
    static constexpr host::TRect FormBounds = host::Bounds(100, 100, 400, 300);
    static constexpr host::TRect ControlBounds = host::Bounds(10, 10, 200, 120);

    void SetUp() override {
        MoveCursorAway();  // no mouse-enter before the test starts
        FForm = new host::TForm(nullptr);
        FForm->SetName(L"TestForm");
        FForm->SetBoundsRect(FormBounds);
        FForm->SetCaption(L"Test form");
        FControl = CreateControl(FForm);
        ASSERT_TRUE(ShowAndActivate(FForm)) << "the test form could not be activated";
    }

    void TearDown() override {
        delete FForm;
        FForm = nullptr;
        FControl = nullptr;
        PumpMessages();
    }

    virtual TCtl* CreateControl(host::TForm* form) {
        auto* control = new TCtl(form);
        control->SetParent(form);
        control->SetBoundsRect(ControlBounds);
        return control;
    }

    host::TForm* Form() const { return FForm; }
    TCtl* Control() const { return FControl; }

    // A log that outlives the form: controls may still report while they are destroyed.
    EventLog Log;

private:
    host::TForm* FForm = nullptr;
    TCtl* FControl = nullptr;
};

}  // namespace vtest
