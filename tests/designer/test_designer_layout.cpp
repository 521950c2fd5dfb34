// Layout at design time: a control aligned in the inspector takes its place on the form,
// and the grab handles follow it when the form resizes.

#include "DesignerFixture.h"

#include <gtest/gtest.h>

#include <windows.h>

using namespace host;
using dtest::Designer;

namespace {

// The centre of a grab handle in the form's client coordinates.
POINT HandleCentre(HWND handle, HWND form) {
    RECT r{};
    ::GetWindowRect(handle, &r);
    ::MapWindowPoints(nullptr, form, reinterpret_cast<POINT*>(&r), 2);
    return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
}

TEST_F(Designer, AnAlignedPanelSnapsToTheTopAndItsHandlesFollowIt) {
    TControl* dropped = DropByDrag(L"Standard", L"TPanel", 40, 64, 200, 120);
    auto* panel = dynamic_cast<TWinControl*>(dropped);
    ASSERT_NE(panel, nullptr);
    ASSERT_TRUE(EditRow(L"Align", L"alTop"));
    EXPECT_EQ(panel->Align(), alTop);
    for (int grow : {0, 96}) {
        SCOPED_TRACE(grow);
        Form()->SetWidth(Form()->Width() + grow);
        vtest::PumpMessages();
        RECT client{}, window{};
        ::GetClientRect(Form()->Handle(), &client);
        ::GetWindowRect(panel->Handle(), &window);
        ::MapWindowPoints(nullptr, Form()->Handle(), reinterpret_cast<POINT*>(&window), 2);
        const int height = 120 - 64;
        EXPECT_EQ(panel->BoundsRect(), (TRect{0, 0, client.right, height}));
        EXPECT_EQ(window.left, 0);
        EXPECT_EQ(window.top, 0);
        EXPECT_EQ(window.right, client.right);
        EXPECT_EQ(window.bottom, height);
        HWND corner = D()->GrabHandle(designer::hkBottomRight);
        ASSERT_NE(corner, nullptr);
        const POINT c = HandleCentre(corner, Form()->Handle());
        EXPECT_EQ(c.x, client.right);
        EXPECT_EQ(c.y, height);
    }
}

}  // namespace
