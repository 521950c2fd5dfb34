// The inspector and the tree view laid out like any other control: an inspector docked to
// the left of a form and a tree filling the rest follow the form as it resizes.

#include "FormFixture.h"
#include "inspector/PropertyInspector.h"

#include <gtest/gtest.h>

#include <windows.h>

using namespace varnel;
using host::TRect;

namespace {

// The window's rectangle in its parent's client coordinates.
TRect WindowBounds(host::TWinControl* c) {
    RECT r{};
    ::GetWindowRect(c->Handle(), &r);
    ::MapWindowPoints(HWND_DESKTOP, ::GetParent(c->Handle()), reinterpret_cast<POINT*>(&r), 2);
    return host::Rect(r.left, r.top, r.right, r.bottom);
}

::testing::AssertionResult Placed(host::TWinControl* c, const TRect& expected) {
    const TRect w = WindowBounds(c);
    if (w == expected && c->BoundsRect() == expected) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << vtest::Utf8(c->ClassName()) << " expected at (" << expected.Left << ", "
                                         << expected.Top << ", " << expected.Right << ", " << expected.Bottom
                                         << "), its window is at (" << w.Left << ", " << w.Top << ", " << w.Right
                                         << ", " << w.Bottom << ")";
}

TEST(InspectorLayout, AnInspectorDockedLeftAndATreeFillingTheRestFollowTheForm) {
    host::TForm form(nullptr);
    form.SetBounds(80, 80, 600, 400);
    auto* inspector = new TPropertyInspector(&form);
    inspector->SetParent(&form);
    inspector->SetBounds(0, 0, 180, 50);
    inspector->SetAlign(host::alLeft);
    auto* tree = new TVarnelView(&form);
    tree->SetParent(&form);
    tree->SetAlign(host::alClient);
    inspector->SetSelection(&form);
    ASSERT_TRUE(vtest::ShowAndActivate(&form));

    for (const auto& size : {host::Point(600, 400), host::Point(760, 500), host::Point(420, 300)}) {
        form.SetBounds(80, 80, size.X, size.Y);
        vtest::PumpMessages();
        RECT client{};
        ::GetClientRect(form.Handle(), &client);
        SCOPED_TRACE(std::to_string(client.right) + " x " + std::to_string(client.bottom));
        EXPECT_TRUE(Placed(inspector, host::Rect(0, 0, 180, client.bottom)));
        EXPECT_TRUE(Placed(tree, host::Rect(180, 0, client.right, client.bottom)));
    }
    form.Hide();
    vtest::PumpMessages();
}

}  // namespace
