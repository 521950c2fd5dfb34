// What the in-place edit is made as and what it shows: its window, the value loaded from
// the host, masking switched on and off on a window that exists, and a new window of its
// own that keeps place, text, selection and focus. Unassigned callbacks leave their
// arguments alone.
#include "EditorHost.h"

#include "host/Classes.h"

#include <gtest/gtest.h>

using namespace itest;
using host::Bounds;

namespace {

constexpr TRect Cell = Bounds(20, 20, 130, 18);

LONG StyleOf(HWND w) { return ::GetWindowLongW(w, GWL_STYLE); }

bool SamePicture(const vtest::Capture& a, const vtest::Capture& b) {
    if (a.Width() != b.Width() || a.Height() != b.Height()) return false;
    for (int y = 0; y < a.Height(); ++y)
        for (int x = 0; x < a.Width(); ++x)
            if (a.Pixel(x, y) != b.Pixel(x, y)) return false;
    return true;
}

}  // namespace

TEST(InplaceEdit, MadeBorderlessOutOfTheTabOrderAndUnmasked) {
    TProbeEdit e(nullptr);
    EXPECT_EQ(e.BorderStyle(), host::bsNone);
    EXPECT_FALSE(e.TabStop());
    EXPECT_FALSE(e.Ctl3D());
    EXPECT_FALSE(e.ParentCtl3D());
#if HOST_FLAVOUR >= 40
    EXPECT_FALSE(e.DoubleBuffered());  // the 3.x class libraries have no double buffering
#endif
    EXPECT_TRUE(e.Options().Empty());
    EXPECT_FALSE(e.CancelUpdate());
    EXPECT_EQ(e.ClickTime(), 0);
    EXPECT_EQ(e.ParentControl(), nullptr);
    EXPECT_EQ(e.PasswordChar(), 0);
}

TEST_F(EditorTest, WindowIsAMultiLineEditWithoutBorder) {
    const LONG style = StyleOf(EditWindow());
    EXPECT_TRUE(style & ES_MULTILINE);
    EXPECT_FALSE(style & ES_PASSWORD);
    EXPECT_FALSE(style & (WS_BORDER | WS_TABSTOP));
    EXPECT_FALSE(::GetWindowLongW(EditWindow(), GWL_EXSTYLE) & WS_EX_CLIENTEDGE);
    EXPECT_EQ(::GetParent(EditWindow()), Host()->Handle());
}

TEST_F(EditorTest, UpdateContentsShowsTheHostsValueAndRepaints) {
    ShowAt(Cell);
    Host()->Record(Log);
    Host()->Data = L"value";
    Editor()->UpdateContents();
    EXPECT_TRUE(Log.Equals({"GetEditData"}));
    EXPECT_EQ(Editor()->Text(), L"value");
    EXPECT_EQ(Editor()->PasswordChar(), 0);
    EXPECT_TRUE(::GetUpdateRect(EditWindow(), nullptr, FALSE));
    RECT pending{};
    ::GetUpdateRect(Host()->Handle(), &pending, FALSE);
    EXPECT_EQ((TRect{pending.left, pending.top, pending.right, pending.bottom}), Cell) << "the host's area under it";

    // Without a handler: an empty, unmasked text, also after a masked one.
    Host()->Pwd = true;
    Editor()->UpdateContents();
    ASSERT_EQ(Editor()->PasswordChar(), L'*');
    Editor()->OnGetEditData = nullptr;
    Editor()->UpdateContents();
    EXPECT_EQ(Editor()->Text(), L"");
    EXPECT_EQ(Editor()->PasswordChar(), 0);
}

TEST_F(EditorTest, MaskingSwitchesTheExistingWindowBothWays) {
    ShowAt(Cell);
    auto show = [&](const wchar_t* data, bool pwd) {
        Host()->Data = data;
        Host()->Pwd = pwd;
        Editor()->UpdateContents();
        vtest::PumpMessages();
        EXPECT_TRUE(Editor()->Visible());
        EXPECT_TRUE(Editor()->PosEqual(Cell));
        EXPECT_EQ(Editor()->Text(), data);
        return vtest::CaptureClient(EditWindow());
    };

    // Masked: two texts of one length paint alike, as a row of stars.
    const vtest::Capture secret = show(L"secret", true);
    EXPECT_FALSE(StyleOf(EditWindow()) & ES_MULTILINE);
    EXPECT_TRUE(StyleOf(EditWindow()) & ES_PASSWORD);
    EXPECT_EQ(::SendMessageW(EditWindow(), EM_GETPASSWORDCHAR, 0, 0), L'*');
    EXPECT_TRUE(SamePicture(secret, show(L"abcdef", true)));

    // In clear again: the texts differ on screen, on a multi-line window.
    const vtest::Capture clear = show(L"secret", false);
    EXPECT_TRUE(StyleOf(EditWindow()) & ES_MULTILINE);
    EXPECT_FALSE(StyleOf(EditWindow()) & ES_PASSWORD);
    EXPECT_FALSE(SamePicture(clear, show(L"abcdef", false)));
    EXPECT_FALSE(SamePicture(clear, secret));

    // Masked twice in a row keeps the window.
    show(L"one", true);
    HWND w = EditWindow();
    show(L"two", true);
    EXPECT_EQ(EditWindow(), w);
}

TEST_F(EditorTest, ANewWindowKeepsPlaceTextSelectionAndFocus) {
    Host()->SetFocus();
    ShowAt(Cell);
    ASSERT_EQ(::GetFocus(), EditWindow());
    Editor()->SetText(L"secret");
    ::SendMessageW(EditWindow(), EM_SETSEL, 1, 4);
    HWND old = EditWindow();
    Host()->Record(Log);
    Host()->Watch = {WM_ERASEBKGND};

    Editor()->SetPasswordChar(L'*');
    HWND w = EditWindow();
    EXPECT_NE(w, old);
    EXPECT_TRUE(Editor()->Visible());
    EXPECT_TRUE(Editor()->PosEqual(Cell));
    EXPECT_EQ(Editor()->Text(), L"secret");
    DWORD start = 0, end = 0;
    ::SendMessageW(w, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
    EXPECT_EQ(start, 1u);
    EXPECT_EQ(end, 4u);
    EXPECT_EQ(::GetFocus(), w);
    EXPECT_EQ(Form()->ActiveControl(), Host());
    vtest::PumpMessages();
    EXPECT_EQ(Log.Count("host WM_ERASEBKGND"), 0) << "the old window went without the host erasing its area";

    // Back in clear: a multi-line window again, with its text area set.
    Editor()->SetPasswordChar(0);
    w = EditWindow();
    EXPECT_TRUE(StyleOf(w) & ES_MULTILINE);
    EXPECT_TRUE(Editor()->Visible());
    EXPECT_EQ(::GetFocus(), w);
    RECT area{};
    ::SendMessageW(w, EM_GETRECT, 0, reinterpret_cast<LPARAM>(&area));
    EXPECT_EQ(area.top, 2);
    EXPECT_LE(area.right, Cell.Width() - 2);
}

TEST(InplaceEdit, UnassignedCallbacksLeaveTheirArguments) {
    TProbeEdit e(nullptr);
    String data = L"kept";
    bool flag = true;
    e.GetEditData(data, flag);
    EXPECT_EQ(data, L"kept");
    EXPECT_TRUE(flag);
    e.ValidateData(data, flag);
    EXPECT_TRUE(flag);
    varnel::TEditStyle style = varnel::etsPickList;
    e.GetEditstyle(style);
    EXPECT_EQ(style, varnel::etsPickList);
    host::TStringList list;
    host::TStrings* ref = &list;
    e.GetPickList(ref);
    EXPECT_EQ(ref, &list);
    e.GetReadOnly(flag);
    EXPECT_TRUE(flag);
    Word key = VK_F3;
    host::TShiftState shift{host::ssCtrl};
    e.GetClickKey(key, shift);
    EXPECT_EQ(key, VK_F3);
    EXPECT_EQ(shift, host::TShiftState{host::ssCtrl});
    e.KeydownParent(key, shift);
    e.KeyUpParent(key, shift);
    EXPECT_EQ(key, VK_F3);
    Char c = L'x';
    e.KeyPressParent(c);
    EXPECT_EQ(c, L'x');
    // and the notifications without a handler are no-ops
    e.EditButtonClick();
    e.HideEditor();
    e.UpdateData();
    e.UpdateEdit();
    e.DblClickParent();
}

TEST(InplaceEdit, LetsGoOfAHostDestroyedBeforeIt) {
    TProbeEdit e(nullptr);
    auto* other = new host::TCustomControl(nullptr);
    e.SetParentControl(other);
    delete other;
    EXPECT_EQ(e.ParentControl(), nullptr);
}
