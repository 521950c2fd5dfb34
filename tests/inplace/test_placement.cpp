// Placement of the in-place edit over its host: where Move and UpdateLoc put it, which
// areas of the host and the editor they leave to repaint (and that the host repaints
// them without erasing), the empty rectangle, hiding, the focus going with it, the text
// area inside the window and the showing logic that must not show it.
#include "EditorHost.h"
#include "Platform.h"

#include <gtest/gtest.h>

#include <sstream>
#include <vector>

using namespace itest;
using host::Bounds;

namespace {

constexpr TRect CellA = Bounds(20, 20, 130, 18);
constexpr TRect CellB = Bounds(20, 50, 150, 18);

std::string RectText(const RECT& r) {
    std::ostringstream out;
    out << "(" << r.left << "," << r.top << "," << r.right << "," << r.bottom << ")";
    return out.str();
}

std::string RegionText(HRGN region) {
    const DWORD size = ::GetRegionData(region, 0, nullptr);
    std::vector<char> buffer(size);
    auto* data = reinterpret_cast<RGNDATA*>(buffer.data());
    if (size == 0 || !::GetRegionData(region, size, data)) return "?";
    if (data->rdh.nCount == 0) return "empty";
    std::string text;
    const RECT* r = reinterpret_cast<const RECT*>(data->Buffer);
    for (DWORD i = 0; i < data->rdh.nCount; ++i) text += RectText(r[i]) + " ";
    return text;
}

// The window's update region (client coordinates) is exactly the union of rects.
::testing::AssertionResult UpdateRegionIs(HWND window, std::vector<TRect> rects) {
    host::gdi::Region actual(::CreateRectRgn(0, 0, 0, 0));
    ::GetUpdateRgn(window, actual.Get(), FALSE);
    host::gdi::Region expected(::CreateRectRgn(0, 0, 0, 0));
    for (const TRect& r : rects) {
        host::gdi::Region part(::CreateRectRgn(r.Left, r.Top, r.Right, r.Bottom));
        ::CombineRgn(expected.Get(), expected.Get(), part.Get(), RGN_OR);
    }
    if (::EqualRgn(actual.Get(), expected.Get())) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "update region is " << RegionText(actual.Get()) << ", expected "
                                         << RegionText(expected.Get());
}

TRect ClientOf(HWND w) {
    RECT r;
    ::GetClientRect(w, &r);
    return TRect{r.left, r.top, r.right, r.bottom};
}

// Another control on the form to hold the focus.
vtest::TTestEdit* AddOtherControl(host::TForm* form) {
    auto* other = new vtest::TTestEdit(form);
    other->SetParent(form);
    other->SetBounds(10, 200, 100, 24);
    return other;
}

}  // namespace

TEST_F(EditorTest, MoveAndUpdateLocShowTheEditorAtTheCell) {
    for (bool viaMove : {true, false}) {
        SCOPED_TRACE(viaMove ? "Move" : "UpdateLoc");
        Editor()->Hide();
        ASSERT_FALSE(Editor()->Visible());
        viaMove ? Editor()->Move(CellA) : Editor()->UpdateLoc(CellA);
        EXPECT_TRUE(Editor()->Visible());
        EXPECT_TRUE(Editor()->PosEqual(CellA));
        EXPECT_FALSE(Editor()->PosEqual(CellB));
        EXPECT_EQ(Editor()->BoundsRect(), CellA);
        viaMove ? Editor()->Move(CellB) : Editor()->UpdateLoc(CellB);
        EXPECT_TRUE(Editor()->PosEqual(CellB));
        EXPECT_EQ(::GetWindow(EditWindow(), GW_HWNDFIRST), EditWindow()) << "on top of the host's other children";
    }
}

TEST_F(EditorTest, MovesRepaintExactlyTheEditorsAreaInBothWindows) {
    // (shown at CellA before?, Move or UpdateLoc to CellB) -> what the host must repaint.
    // A shown editor leaves CellA to repaint; Move also repaints CellB, UpdateLoc does not
    // on an editor that was shown already. A hidden editor covers nothing of the host.
    struct Case {
        bool shown;
        bool viaMove;
        std::vector<TRect> host;
    } cases[] = {
        {false, true, {CellB}},  // first: the window made with the host, never shown yet
        {false, false, {CellB}},
        {true, true, {CellA, CellB}},
        {true, false, {CellA}},
    };
    Host()->Record(Log);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.shown ? "shown, " : "hidden, ") + (c.viaMove ? "Move" : "UpdateLoc"));
        Editor()->Hide();
        if (c.shown) Editor()->Move(CellA);
        vtest::PumpMessages();
        ASSERT_TRUE(UpdateRegionIs(Host()->Handle(), {}));

        c.viaMove ? Editor()->Move(CellB) : Editor()->UpdateLoc(CellB);
        EXPECT_TRUE(UpdateRegionIs(Host()->Handle(), c.host));
        EXPECT_TRUE(UpdateRegionIs(EditWindow(), {ClientOf(EditWindow())}));
        EXPECT_TRUE(UpdateRegionIs(Form()->Handle(), {})) << "the form is not touched";

        Log.Clear();
        Host()->Watch = {WM_PAINT, WM_ERASEBKGND};
        vtest::PumpMessages();
        EXPECT_TRUE(Log.Equals({"host WM_PAINT"})) << "the host repaints without erasing first";
        Host()->Watch.clear();
        Log.Clear();
    }
}

TEST_F(EditorTest, HideRepaintsTheVacatedAreaAndDoesNothingTwice) {
    ShowAt(CellA);
    Editor()->Hide();
    EXPECT_FALSE(Editor()->Visible());
    EXPECT_TRUE(UpdateRegionIs(Host()->Handle(), {CellA}));
    vtest::PumpMessages();
    Editor()->Hide();  // hidden already
    EXPECT_TRUE(UpdateRegionIs(Host()->Handle(), {}));

    // No window yet: nothing to hide, and none is made for it.
    TProbeEdit loose(nullptr);
    loose.Hide();
    EXPECT_FALSE(loose.HandleAllocated());
}

TEST_F(EditorTest, EmptyRectangleHidesAndGivesTheFocusToTheHost) {
    const TRect empties[] = {TRect{}, Bounds(20, 20, 0, 18), Bounds(20, 20, 130, 0), TRect{150, 38, 20, 20}};
    for (const TRect& empty : empties) {
        SCOPED_TRACE(RectText(RECT{empty.Left, empty.Top, empty.Right, empty.Bottom}));
        Host()->SetFocus();
        Editor()->Move(CellA);
        vtest::PumpMessages();
        ASSERT_EQ(::GetFocus(), EditWindow()) << "a move over a focused host takes the focus";

        Editor()->Move(empty);
        EXPECT_FALSE(Editor()->Visible());
        EXPECT_EQ(::GetFocus(), Host()->Handle());
        EXPECT_TRUE(UpdateRegionIs(Host()->Handle(), {CellA}));
        vtest::PumpMessages();
    }
}

TEST_F(EditorTest, FocusFollowsTheHostOnly) {
    vtest::TTestEdit* other = AddOtherControl(Form());
    other->SetFocus();
    vtest::PumpMessages();
    ASSERT_EQ(::GetFocus(), other->Handle());

    Editor()->Move(CellA);  // the host is not focused: the focus stays where it is
    EXPECT_EQ(::GetFocus(), other->Handle());
    Editor()->Hide();  // not focused: nothing to give back
    EXPECT_EQ(::GetFocus(), other->Handle());

    Editor()->SetFocus();  // hidden: refused
    EXPECT_EQ(::GetFocus(), other->Handle());
    Editor()->Move(CellA);
    Editor()->SetFocus();
    EXPECT_EQ(::GetFocus(), EditWindow());

    Editor()->Hide();
    EXPECT_EQ(::GetFocus(), Host()->Handle()) << "hiding a focused editor focuses the host";
    EXPECT_EQ(Form()->ActiveControl(), Host());
}

TEST_F(EditorTest, TheEditorsFocusKeepsTheHostTheActiveControl) {
    vtest::TTestEdit* other = AddOtherControl(Form());
    other->SetFocus();
    vtest::PumpMessages();
    std::vector<std::string> seen;
    Host()->OnEnter = [&](host::TObject*) { seen.push_back("host enter"); };
    Editor()->OnEnter = [&](host::TObject*) { seen.push_back("editor enter"); };
    other->OnExit = [&](host::TObject*) { seen.push_back("other exit"); };
    Editor()->Move(CellA);
    Editor()->SetFocus();
    vtest::PumpMessages();

    EXPECT_EQ(::GetFocus(), EditWindow());
    EXPECT_EQ(Form()->ActiveControl(), Host());
    EXPECT_EQ(host::Screen->ActiveControl(), Host());
    EXPECT_EQ(seen, (std::vector<std::string>{"other exit", "host enter"}));
    // The edit itself took the focus: typing goes into it.
    vtest::TypeText(L"ok");
    EXPECT_EQ(Editor()->Text(), L"ok");
}

TEST_F(EditorTest, TextAreaKeepsTwoPixelsOffTheTopAndTheSides) {
    // A selection kept visible without the focus shows the text area: its highlight
    // fills the text's line from the area's top, as far as the area reaches.
    const TRect cell = Bounds(20, 20, 120, 20);
    Editor()->SetHideSelection(false);
    Editor()->SetText(String(40, L'W'));  // wider than the cell
    Editor()->Move(cell);
    Editor()->SelectAll();
    const vtest::Capture picture = vtest::CaptureClient(EditWindow());
    ASSERT_EQ(picture.Width(), 120);
    ASSERT_EQ(picture.Height(), 20);
    const COLORREF highlight = static_cast<COLORREF>(host::ColorToRGB(host::clHighlight));
    auto lit = [&](int left, int top, int right, int bottom) {
        return picture.CountColor(highlight, left, top, right, bottom);
    };
    if (vtest::PlatformShows(vtest::TPlatformBehaviour::EditKeepsFormattingRectForWideText))
        EXPECT_GT(lit(0, 0, 120, 2), 0) << "the platform's edit keeps its own text area, from the top row";
    else
        EXPECT_EQ(lit(0, 0, 120, 2), 0) << "top two rows";
    EXPECT_GT(lit(0, 2, 120, 3), 0) << "the text's line starts at the third row";
    EXPECT_EQ(lit(0, 0, 2, 20), 0) << "left two columns";
    EXPECT_EQ(lit(118, 0, 120, 20), 0) << "right two columns, though the text goes on";
    EXPECT_GT(lit(110, 2, 118, 20), 0) << "the text reaches the right edge of its area";
}

TEST_F(EditorTest, TheShowingLogicNeverShowsTheEditor) {
    ASSERT_TRUE(Editor()->HandleAllocated()) << "made with the host's window";
    EXPECT_FALSE(Editor()->Visible()) << "the form showing does not show the editor";
    EXPECT_TRUE(Editor()->host::TControl::Visible()) << "though its Visible property stays true";
    Host()->Hide();
    Host()->Show();
    vtest::PumpMessages();
    EXPECT_FALSE(Editor()->Visible());

    ShowAt(CellA);
    Editor()->host::TControl::Hide();  // the property: ignored
    Editor()->host::TControl::Show();
    EXPECT_TRUE(Editor()->Visible());
    EXPECT_TRUE(Editor()->PosEqual(CellA));
}
