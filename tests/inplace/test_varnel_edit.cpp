// The drop-down edit and its button: the style a refresh chooses and what it asks the
// host, the button strip (geometry, the text area it leaves, its painting released and
// pressed), tracking a press on it with the mouse captured, double clicks and the cursor
// over it, the click key of the ellipsis style, losing the focus, cancel mode per style
// and the input-method steps of a Far-East system.
#include "Platform.h"
#include "Surface.h"
#include "VarnelHost.h"

#include <gtest/gtest.h>

#include <imm.h>

#include <string>
#include <vector>

using namespace itest;
using varnel::etsAuto;
using varnel::etsCheckList;
using varnel::etsEllipsis;
using varnel::etsPickList;
using varnel::etsSimple;

namespace {

// The text area of a focused editor whose too long text is all selected, as its highlight
// shows it: no highlight right of right, some just left of it, none above row 2.
::testing::AssertionResult TextAreaEndsAt(TVarnelEdit* editor, int right) {
    editor->SelectAll();
    const vtest::Capture shot = vtest::CaptureClient(editor->Handle());
    const COLORREF highlight = static_cast<COLORREF>(host::ColorToRGB(host::clHighlight));
    const int h = shot.Height();
    const int beyond = shot.CountColor(highlight, right, 0, shot.Width(), h);
    const int before = shot.CountColor(highlight, right - 6, 2, right, h);
    const int above = shot.CountColor(highlight, 0, 0, shot.Width(), 2);
    if (beyond == 0 && before > 0 && above == 0) return ::testing::AssertionSuccess();
    // A platform that ignores the text area while the text is this wide keeps the edit's
    // own, which starts at the top row.
    if (above > 0 && vtest::PlatformShows(vtest::TPlatformBehaviour::EditKeepsFormattingRectForWideText))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "highlight: " << beyond << " pixels right of " << right << ", " << before
                                         << " just left of it, " << above << " above row 2";
}

std::string RectText(const TRect& r) {
    return "(" + std::to_string(r.Left) + "," + std::to_string(r.Top) + "," + std::to_string(r.Right) + "," +
           std::to_string(r.Bottom) + ")";
}

// The part r of a capture equals the picture that draw makes on a surface of r's size.
::testing::AssertionResult AreaLooksLike(const vtest::Capture& capture, const TRect& r,
                                         const std::function<void(HDC, RECT&)>& draw) {
    vtest::Surface expected(r.Width(), r.Height(), RGB(255, 0, 255));
    RECT local{0, 0, r.Width(), r.Height()};
    draw(expected.DC(), local);
    int wrong = 0;
    std::string first;
    for (int y = 0; y < r.Height(); ++y)
        for (int x = 0; x < r.Width(); ++x)
            if (capture.Pixel(r.Left + x, r.Top + y) != expected.Pixel(x, y)) {
                if (wrong++ == 0)
                    first = "at (" + std::to_string(r.Left + x) + "," + std::to_string(r.Top + y) + ") " +
                            vtest::ColorText(capture.Pixel(r.Left + x, r.Top + y)) + " instead of " +
                            vtest::ColorText(expected.Pixel(x, y));
            }
    if (wrong == 0) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << wrong << " pixels of " << RectText(r) << " differ, first " << first;
}

// The system locale reads as Far-East for one scope.
class FarEastLocale {
public:
    FarEastLocale() : FSaved(host::SysLocale.FarEast) { host::SysLocale.FarEast = true; }
    ~FarEastLocale() { host::SysLocale.FarEast = FSaved; }
    FarEastLocale(const FarEastLocale&) = delete;
    FarEastLocale& operator=(const FarEastLocale&) = delete;

private:
    bool FSaved;
};

// The composition window put at (77, 77), then the editor moved over the cell a little
// wider: where the composition window is now.
::testing::AssertionResult CompositionAfterAMove(TVarnelEdit* editor, const TRect& cell, POINT& at) {
    HIMC context = ::ImmGetContext(editor->Handle());
    if (!context) return ::testing::AssertionFailure() << "the editor has no input context";
    COMPOSITIONFORM reset{};
    reset.dwStyle = CFS_POINT;
    reset.ptCurrentPos = POINT{77, 77};
    ::ImmSetCompositionWindow(context, &reset);
    editor->Move(host::Bounds(cell.Left, cell.Top, cell.Width() + 10, cell.Height()));
    COMPOSITIONFORM form{};
    const bool read = ::ImmGetCompositionWindow(context, &form);
    ::ImmReleaseContext(editor->Handle(), context);
    if (!read) return ::testing::AssertionFailure() << "the composition window could not be read";
    at = form.ptCurrentPos;
    return ::testing::AssertionSuccess();
}

}  // namespace

// ---- style ------------------------------------------------------------------------------------

TEST_F(VarnelTest, ARefreshAsksStyleReadOnlyAndValueAndSetsTheTextArea) {
    Host()->SetFocus();
    ShowAt(Cell);
    ASSERT_EQ(::GetFocus(), EditWindow());
    Host()->Record(Log);
    const int bw = ::GetSystemMetrics(SM_CXVSCROLL);
    ASSERT_EQ(Editor()->ButtonWidth(), bw);
    // (asked, read-only answer) -> style in force, text area narrowed by the button
    struct Case {
        TEditStyle asked;
        bool readOnly;
        TEditStyle used;
    } cases[] = {
        {etsEllipsis, false, etsEllipsis}, {etsSimple, true, etsSimple},    {etsPickList, false, etsPickList},
        {etsAuto, true, etsSimple},        {etsCheckList, true, etsCheckList}, {etsEllipsis, true, etsEllipsis},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(StyleName(c.asked) + (c.readOnly ? ", read-only" : ""));
        Host()->Style = c.asked;
        Host()->ReadOnlyAnswer = c.readOnly;
        Host()->Data = String(40, L'W');
        Log.Clear();
        Editor()->UpdateContents();
        EXPECT_TRUE(Log.Equals({"GetEditstyle", "GetReadOnly", "GetEditData"}));
        EXPECT_EQ(Editor()->EditStyle(), c.used);
        EXPECT_EQ(Editor()->ReadOnly(), c.readOnly);
        EXPECT_EQ(Editor()->Text(), Host()->Data);
        const int right = Cell.Width() - 2 - (c.used == etsSimple ? 0 : bw);
        EXPECT_TRUE(TextAreaEndsAt(Editor(), right));
        // and so after the next move
        Editor()->Move(Cell);
        EXPECT_TRUE(TextAreaEndsAt(Editor(), right));
    }
}

TEST_F(VarnelTest, ButtonRectIsTheRightStripWithoutItsRightAndBottomEdges) {
    ShowAt(Cell);
    const int w = Cell.Width(), h = Cell.Height(), bw = Editor()->ButtonWidth();
    EXPECT_EQ(Editor()->ButtonRect(), (TRect{w - bw, 0, w, h}));
    const struct {
        TPoint p;
        bool over;
    } points[] = {
        {{w - bw, 0}, true},      {{w - 1, h - 1}, true}, {{w - bw - 1, 5}, false}, {{w, 5}, false},
        {{w - 1, h}, false},      {{w - bw, -1}, false},  {{5, 5}, false},
    };
    for (const auto& c : points)
        EXPECT_EQ(Editor()->OverButton(c.p), c.over) << "(" << c.p.X << "," << c.p.Y << ")";
}

// ---- painting ---------------------------------------------------------------------------------

TEST_F(VarnelTest, EllipsisButtonIsRaisedWithThreeSquaresThatMoveWhenPressed) {
    Open(etsEllipsis, String(40, L'W'));  // text longer than the area: it must stop at the button
    const TRect b = Editor()->ButtonRect();
    const int w = std::max(Editor()->ButtonWidth() >> 3, 1);
    for (bool pressed : {false, true}) {
        SCOPED_TRACE(pressed ? "pressed" : "released");
        Editor()->TrackButton(pressed ? ButtonCentre().X : -1, pressed ? ButtonCentre().Y : -1);
        ASSERT_EQ(Editor()->Pressed(), pressed);
        const vtest::Capture shot = vtest::CaptureClient(EditWindow());
        const int p = pressed ? 1 : 0;
        const int x = b.Left + (b.Width() >> 1) - 1 + p;
        const int y = b.Top + (b.Height() >> 1) - 1 + p;
        // The squares W x W at x - 2W, x and x + 2W on row y, black; nothing else black.
        for (int row = b.Top; row < b.Bottom; ++row) {
            std::string seen, wanted;
            for (int col = b.Left; col < b.Right; ++col) {
                seen += shot.Pixel(col, row) == RGB(0, 0, 0) ? 'B' : '.';
                const bool inRow = row >= y && row < y + w;
                const bool inSquare = (col >= x - 2 * w && col < x - w) || (col >= x && col < x + w) ||
                                      (col >= x + 2 * w && col < x + 3 * w);
                wanted += inRow && inSquare ? 'B' : '.';
            }
            EXPECT_EQ(seen, wanted) << "row " << row;
        }
        // The edge is the platform's raised one, flat while pressed; the text is kept off it.
        EXPECT_TRUE(AreaLooksLike(shot, b, [&](HDC dc, RECT& r) {
            ::DrawEdge(dc, &r, EDGE_RAISED, BF_RECT | BF_MIDDLE | (pressed ? BF_FLAT : 0));
            for (int dx : {-2 * w, 0, 2 * w}) ::PatBlt(dc, x - b.Left + dx, y - b.Top, w, w, BLACKNESS);
        }));
    }
}

TEST_F(VarnelTest, ListStylesPaintTheComboArrowPressedAndReleased) {
    for (TEditStyle style : {etsPickList, etsCheckList}) {
        SCOPED_TRACE(StyleName(style));
        Open(style, String(40, L'W'));
        ASSERT_NE(Editor()->ActiveList(), nullptr);
        const TRect b = Editor()->ButtonRect();
        auto arrow = [](UINT flags) {
            return [flags](HDC dc, RECT& r) { ::DrawFrameControl(dc, &r, DFC_SCROLL, DFCS_SCROLLCOMBOBOX | flags); };
        };
        Editor()->TrackButton(-1, -1);
        const vtest::Capture released = vtest::CaptureClient(EditWindow());
        EXPECT_TRUE(AreaLooksLike(released, b, arrow(0)));
        Editor()->TrackButton(ButtonCentre().X, ButtonCentre().Y);
        const vtest::Capture pressed = vtest::CaptureClient(EditWindow());
        EXPECT_TRUE(AreaLooksLike(pressed, b, arrow(DFCS_FLAT | DFCS_PUSHED)));
        EXPECT_FALSE(AreaLooksLike(pressed, b, arrow(0))) << "pressed looks different";
        Editor()->TrackButton(-1, -1);
    }
}

TEST_F(VarnelTest, PlainEditorPaintsTextWhereTheOthersHaveTheirButton) {
    // A text running under the strip: painted there only by the plain edit.
    for (TEditStyle style : {etsSimple, etsEllipsis}) {
        SCOPED_TRACE(StyleName(style));
        Open(style, String(40, L'W'));
        const vtest::Capture shot = vtest::CaptureClient(EditWindow());
        const TRect b = Editor()->ButtonRect();
        const COLORREF text = ::GetSysColor(COLOR_WINDOWTEXT);
        const int inStrip = shot.CountColor(text, b.Left, 2, b.Right, b.Bottom - 2);
        if (style == etsSimple) EXPECT_GT(inStrip, 0);
        else {
            const int w = std::max(Editor()->ButtonWidth() >> 3, 1);
            EXPECT_EQ(shot.CountColor(::GetSysColor(COLOR_BTNFACE), b.Left + 2, 2, b.Right - 2, b.Bottom - 2),
                      (b.Width() - 4) * (b.Height() - 4) - 3 * w * w)
                << "the button's face holds only its squares";
        }
    }
}

// ---- tracking a press -------------------------------------------------------------------------

TEST_F(VarnelTest, APressOnTheButtonIsTrackedUntilTheRelease) {
    Open(etsEllipsis, L"value");
    const TPoint on = ButtonCentre();
    const TPoint off{10, 8};
    const TPoint outside{on.X, Cell.Height() + 30};
    // A press on the button, moves, a release -> clicks. Only a left press on the
    // button that is released on it clicks.
    struct Step {
        char what;  // d: left press, m: move, u: left release, D/U: right press/release
        TPoint at;
        bool pressed;   // drawn pressed afterwards
        bool tracking;  // and the press tracked, with the mouse captured
    };
    struct Case {
        const char* name;
        std::vector<Step> steps;
        int clicks;
    } cases[] = {
        {"press and release on it", {{'d', on, true, true}, {'u', on, false, false}}, 1},
        {"dragged off, released", {{'d', on, true, true}, {'m', off, false, true}, {'u', off, false, false}}, 0},
        {"off and back on",
         {{'d', on, true, true}, {'m', outside, false, true}, {'m', on, true, true}, {'u', on, false, false}},
         1},
        {"press on the text, release on it", {{'d', off, false, false}, {'m', on, false, false}, {'u', on, false, false}}, 0},
        // (no release: the edit's own context menu would open)
        {"right button", {{'D', on, false, false}}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Log.Clear();
        for (const Step& s : c.steps) {
            switch (s.what) {
            case 'd': vtest::MouseDown(Editor(), host::mbLeft, s.at.X, s.at.Y, MK_LBUTTON); break;
            case 'm': vtest::MouseMove(Editor(), s.at.X, s.at.Y, MK_LBUTTON); break;
            case 'u': vtest::MouseUp(Editor(), host::mbLeft, s.at.X, s.at.Y); break;
            case 'D': vtest::MouseDown(Editor(), host::mbRight, s.at.X, s.at.Y, MK_RBUTTON); break;
            case 'U': vtest::MouseUp(Editor(), host::mbRight, s.at.X, s.at.Y); break;
            }
            EXPECT_EQ(Editor()->Pressed(), s.pressed) << "after " << s.what;
            EXPECT_EQ(Editor()->Tracking(), s.tracking) << "after " << s.what;
            if (s.tracking) {
                EXPECT_EQ(::GetCapture(), EditWindow()) << "the mouse is captured while tracking";
            }
        }
        EXPECT_EQ(Log.Count("EditButtonClick"), c.clicks);
        EXPECT_EQ(::GetCapture(), nullptr) << "let go after the release";
    }
}

TEST_F(VarnelTest, TrackingRepaintsOnlyTheButtonWithoutErasing) {
    Open(etsEllipsis, L"value");
    vtest::MouseDown(Editor(), host::mbLeft, ButtonCentre().X, ButtonCentre().Y, MK_LBUTTON);
    vtest::PumpMessages();
    for (TPoint to : {TPoint{10, 8}, ButtonCentre()}) {
        SCOPED_TRACE(to.X);
        ::SendMessageW(EditWindow(), WM_MOUSEMOVE, MK_LBUTTON, vtest::PointLParam(to.X, to.Y));
        RECT update;
        ASSERT_TRUE(::GetUpdateRect(EditWindow(), &update, FALSE));
        EXPECT_EQ((TRect{update.left, update.top, update.right, update.bottom}), Editor()->ButtonRect());
        {
            vtest::MessageSpy spy(Editor(), Log, {WM_ERASEBKGND, WM_PAINT});
            Log.Clear();
            vtest::PumpMessages();
            EXPECT_TRUE(Log.Equals({"WM_PAINT"}));
        }
    }
    vtest::MouseUp(Editor(), host::mbLeft, ButtonCentre().X, ButtonCentre().Y);
}

TEST_F(VarnelTest, CancelModeOfTheWindowStopsTracking) {
    Open(etsEllipsis, L"value");
    vtest::MouseDown(Editor(), host::mbLeft, ButtonCentre().X, ButtonCentre().Y, MK_LBUTTON);
    ASSERT_TRUE(Editor()->Tracking());
    ::SendMessageW(EditWindow(), WM_CANCELMODE, 0, 0);
    EXPECT_FALSE(Editor()->Tracking());
    EXPECT_FALSE(Editor()->Pressed());
    EXPECT_EQ(::GetCapture(), nullptr);
    vtest::MouseUp(Editor(), host::mbLeft, ButtonCentre().X, ButtonCentre().Y);
    EXPECT_EQ(Log.Count("EditButtonClick"), 0) << "a release after the cancel is no click";
}

// ---- the pointer over the button --------------------------------------------------------------

TEST_F(VarnelTest, DoubleClicksOnTheButtonAreNotTheEditors) {
    // (style, on the button) -> the double click reaches the host
    struct Case {
        TEditStyle style;
        bool onButton;
        bool reaches;
    } cases[] = {
        {etsEllipsis, true, false}, {etsPickList, true, false}, {etsEllipsis, false, true}, {etsSimple, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(StyleName(c.style) + (c.onButton ? " on the button" : " on the text"));
        Open(c.style, L"value");
        const TPoint at = c.onButton ? ButtonCentre() : TPoint{10, 8};
        ::SendMessageW(EditWindow(), WM_LBUTTONDBLCLK, MK_LBUTTON, vtest::PointLParam(at.X, at.Y));
        ::SendMessageW(EditWindow(), WM_LBUTTONUP, 0, vtest::PointLParam(at.X, at.Y));
        vtest::PumpMessages();
        EXPECT_EQ(Log.Count("DblClickParent"), c.reaches ? 1 : 0);
        EXPECT_EQ(Log.Count("EditButtonClick"), 0);
    }
}

TEST_F(VarnelTest, ArrowCursorOverTheButtonOnly) {
    const HCURSOR arrow = ::LoadCursorW(nullptr, IDC_ARROW);
    struct Case {
        TEditStyle style;
        bool onButton;
        bool isArrow;
    } cases[] = {
        {etsEllipsis, true, true}, {etsCheckList, true, true}, {etsEllipsis, false, false}, {etsSimple, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(StyleName(c.style) + (c.onButton ? " on the button" : " on the text"));
        Open(c.style, L"value");
        const TPoint at = Editor()->ClientToScreen(c.onButton ? ButtonCentre() : TPoint{10, 8});
        ::SetCursorPos(at.X, at.Y);
        ::SetCursor(nullptr);
        const LRESULT r = ::SendMessageW(EditWindow(), WM_SETCURSOR, reinterpret_cast<WPARAM>(EditWindow()),
                                         MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
        if (c.isArrow) {
            EXPECT_NE(r, 0) << "the message goes no further";
        }
        EXPECT_EQ(::GetCursor() == arrow, c.isArrow);
        EXPECT_NE(::GetCursor(), nullptr) << "the edit sets its own cursor over the text";
    }
    vtest::MoveCursorAway();
}

// ---- the click key -----------------------------------------------------------------------------

TEST_F(VarnelTest, TheClickKeyIsTheEllipsisButtonAndTypesNothing) {
    // (style, click key, shift held) -> clicks, the key reaches the host, text afterwards.
    // The keys go through the application's loop, so a key that types a character has its
    // WM_CHAR waiting when the key arrives.
    struct Case {
        TEditStyle style;
        Word clickKey;
        TShiftState clickShift;
        Word pressed;
        bool ctrlHeld;
        int clicks;
        bool forwarded;
        String text;
    } cases[] = {
        {etsEllipsis, VK_F2, {}, VK_F2, false, 1, false, L"value"},
        {etsEllipsis, 'E', {}, 'E', false, 1, false, L"value"},            // its 'e' is not typed
        {etsEllipsis, 'E', {host::ssCtrl}, 'E', false, 0, false, L"valuee"},  // shift state differs
        {etsEllipsis, 'E', {host::ssCtrl}, 'E', true, 1, false, L"value"},
        {etsSimple, 'E', {}, 'E', false, 0, false, L"valuee"},
        {etsPickList, 'E', {}, 'E', false, 0, false, L"valuee"},
        {etsPickList, VK_F2, {}, VK_F2, false, 0, true, L"value"},  // the base's F2: to the host
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(StyleName(c.style) + " key " + KeyName(c.pressed) + (c.ctrlHeld ? " with Ctrl" : ""));
        Open(c.style, L"value");
        Host()->ClickKey = c.clickKey;
        Host()->ClickShift = c.clickShift;
        Editor()->Deselect();
        {
            vtest::KeyState ctrl({c.ctrlHeld ? UINT{VK_CONTROL} : 0u});
            vtest::KeyDown(c.pressed, EditWindow());
        }
        vtest::KeyUp(c.pressed, EditWindow());
        EXPECT_EQ(Log.Count("EditButtonClick"), c.clicks);
        EXPECT_EQ(Log.Count("KeyDownParent F2"), c.forwarded ? 1 : 0);
        EXPECT_EQ(Editor()->Text(), c.text);
        EXPECT_EQ(Log.Count("GetClickKey"), 1);
    }
}

// ---- focus and cancel mode ------------------------------------------------------------------

TEST_F(VarnelTest, LosingTheFocusHidesUnlessItGoesToTheHost) {
    auto* other = new vtest::TTestEdit(Form());
    other->SetParent(Form());
    other->SetBounds(10, 200, 100, 24);
    // (focus goes to, eosAlwaysShowEditor) -> what the editor asks the host
    struct Case {
        bool toHost;
        bool always;
        std::vector<std::string> asked;
    } cases[] = {
        {false, false, {"HideEditor"}},
        {true, false, {}},
        {true, true, {"UpdateEdit", "UpdateData"}},
        {false, true, {"HideEditor"}},
    };
    for (TEditStyle style : {etsSimple, etsEllipsis}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(StyleName(style) + (c.toHost ? ": to the host" : ": to another control") +
                         (c.always ? ", always shown" : ""));
            Editor()->SetOptions(c.always ? varnel::TeditOptions{varnel::eosAlwaysShowEditor} : varnel::TeditOptions{});
            Open(style, L"value");
            Editor()->SetFocus();
            ASSERT_EQ(::GetFocus(), EditWindow());
            Editor()->SetText(L"typed");
            Log.Clear();
            ::SetFocus(c.toHost ? Host()->Handle() : other->Handle());
            vtest::PumpMessages();
            EXPECT_TRUE(Log.Equals(c.asked)) << "a focus loss validates nothing itself";
            EXPECT_EQ(Editor()->Text(), L"typed");
        }
    }
}

TEST_F(VarnelTest, CancelModePerStyle) {
    // What a control of the form asking for cancel mode does, by style: the plain editor
    // commits its text (unless read-only), the others keep everything.
    struct Case {
        TEditStyle style;
        bool readOnly;
        std::vector<std::string> asked;
    } cases[] = {
        {etsSimple, false, {"host CM_CANCELMODE", "ValidateData typed"}},
        {etsSimple, true, {"host CM_CANCELMODE"}},
        {etsEllipsis, false, {"host CM_CANCELMODE"}},
        {etsPickList, false, {"host CM_CANCELMODE"}},
        {etsCheckList, false, {"host CM_CANCELMODE"}},
    };
    auto* button = new vtest::TTestEdit(Form());  // any control that takes a press
    button->SetParent(Form());
    button->SetBounds(10, 200, 100, 24);
    for (const Case& c : cases) {
        SCOPED_TRACE(StyleName(c.style) + (c.readOnly ? ", read-only" : ""));
        Open(c.style, L"value", c.readOnly);
        Editor()->SetText(L"typed");
        Editor()->SetCancelUpdate(false);
        // A press on another control of the form tells the form's active control, the host.
        ::SendMessageW(button->Handle(), WM_LBUTTONDOWN, MK_LBUTTON, vtest::PointLParam(5, 5));
        ::SendMessageW(button->Handle(), WM_LBUTTONUP, 0, vtest::PointLParam(5, 5));
        vtest::PumpMessages();
        EXPECT_TRUE(Log.ContainsInOrder(c.asked));
        EXPECT_EQ(Log.Count("ValidateData typed"), c.asked.size() > 1 ? 1 : 0);
        EXPECT_EQ(Editor()->Text(), L"typed");
        EXPECT_EQ(Editor()->CancelUpdate(), c.asked.size() > 1) << "a commit leaves nothing pending";
    }
}

TEST_F(VarnelTest, CancelModeFromAnyoneReleasesAnEllipsisPress) {
    Open(etsEllipsis, L"value");
    vtest::MouseDown(Editor(), host::mbLeft, ButtonCentre().X, ButtonCentre().Y, MK_LBUTTON);
    ASSERT_EQ(::GetCapture(), EditWindow());
    Editor()->CancelMode(Host());
    EXPECT_FALSE(Editor()->Tracking());
    EXPECT_EQ(::GetCapture(), nullptr);
    EXPECT_EQ(Log.Count("ValidateData value"), 0);
    vtest::MouseUp(Editor(), host::mbLeft, ButtonCentre().X, ButtonCentre().Y);
    EXPECT_EQ(Log.Count("EditButtonClick"), 0);
}

// ---- input method ---------------------------------------------------------------------------------

#if HOST_FLAVOUR >= 40
TEST_F(VarnelTest, FarEastSystemsPlaceTheCompositionAndRestoreTheInputMethod) {
    for (bool farEast : {false, true}) {
        SCOPED_TRACE(farEast ? "Far-East locale" : "other locale");
        std::optional<FarEastLocale> locale;
        if (farEast) locale.emplace();
        Open(etsEllipsis, L"value");
        Editor()->SetFocus();
        // The composition window starts where the text area starts.
        POINT at{};
        ASSERT_TRUE(CompositionAfterAMove(Editor(), Cell, at));
        const TRect area = Editor()->TextArea();
        if (farEast) EXPECT_EQ((TPoint{at.x, at.y}), (TPoint{area.Left, area.Top}));
        else if (vtest::PlatformShows(vtest::TPlatformBehaviour::EditPlacesCompositionWindow)) {
            POINT caret{};
            ::GetCaretPos(&caret);
            EXPECT_EQ(at.x, caret.x) << "the platform's edit put it at its caret";
        } else EXPECT_EQ(at.x, 77);

        // Losing the focus puts the input method back to the screen's default.
        Editor()->SetImeName(L"another");
        Editor()->SetImeMode(host::imOpen);
        ::SetFocus(Host()->Handle());
        vtest::PumpMessages();
        EXPECT_EQ(Editor()->ImeName(), farEast ? host::Screen->DefaultIme() : L"another");
        EXPECT_EQ(Editor()->ImeMode(), farEast ? host::imDontCare : host::imOpen);
    }
}
#else
// The 3.x controls have no input-method properties: on a Far-East system too the editor
// leaves the composition window where it is.
TEST_F(VarnelTest, OnAFarEastSystemTheCompositionStaysWhereItIs) {
    FarEastLocale locale;
    Open(etsEllipsis, L"value");
    Editor()->SetFocus();
    POINT at{};
    ASSERT_TRUE(CompositionAfterAMove(Editor(), Cell, at));
    EXPECT_EQ(at.x, 77);
    ::SetFocus(Host()->Handle());  // losing the focus touches no input method
    vtest::PumpMessages();
    EXPECT_EQ(::GetFocus(), Host()->Handle());
}
#endif

// ---- the pick list with an ellipsis -------------------------------------------------------------

// Two buttons side by side: the arrow at the right edge, the ellipsis left of it, each
// painted as its own style paints it, pressed alone, and the text kept off both.
TEST_F(VarnelTest, PickListWithEllipsisPaintsBothButtonsEachPressedAlone) {
    Host()->PickList = {L"clRed", L"clBlue"};
    Open(varnel::etsPickListEllipsis, String(40, L'W'));
    ASSERT_NE(Editor()->ActiveList(), nullptr);
    const TRect arrowRect = Editor()->ButtonRect();
    const TRect dots = Editor()->EllipsisRect();
    const int bw = Editor()->ButtonWidth();
    EXPECT_EQ(dots, (TRect{arrowRect.Left - bw, 0, arrowRect.Left, arrowRect.Bottom}));
    EXPECT_TRUE(TextAreaEndsAt(Editor(), Cell.Width() - 2 - 2 * bw));
    // The buttons' pixels under a short value: a platform that ignores the text area while
    // the text is wide paints that text under them.
    Open(varnel::etsPickListEllipsis, L"clRed");
    const int w = std::max(bw >> 3, 1);
    auto arrow = [](UINT flags) {
        return [flags](HDC dc, RECT& r) { ::DrawFrameControl(dc, &r, DFC_SCROLL, DFCS_SCROLLCOMBOBOX | flags); };
    };
    auto ellipsis = [&](bool pressed) {
        return [&, pressed](HDC dc, RECT& r) {
            ::DrawEdge(dc, &r, EDGE_RAISED, BF_RECT | BF_MIDDLE | (pressed ? BF_FLAT : 0));
            const int p = pressed ? 1 : 0;
            const int x = (dots.Width() >> 1) - 1 + p, y = (dots.Height() >> 1) - 1 + p;
            for (int dx : {-2 * w, 0, 2 * w}) ::PatBlt(dc, x + dx, y, w, w, BLACKNESS);
        };
    };
    const TPoint onDots{(dots.Left + dots.Right) / 2, (dots.Top + dots.Bottom) / 2};
    const struct {
        const char* Name;
        TPoint Press;  // {-1, -1}: none
        bool ArrowPressed, DotsPressed;
    } cases[] = {
        {"released", {-1, -1}, false, false},
        {"the ellipsis pressed", onDots, false, true},
        {"the arrow pressed", ButtonCentre(), true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        if (c.Press.X >= 0) vtest::MouseDown(Editor(), host::mbLeft, c.Press.X, c.Press.Y, MK_LBUTTON);
        vtest::PumpMessages();
        const vtest::Capture shot = vtest::CaptureClient(EditWindow());
        EXPECT_TRUE(AreaLooksLike(shot, arrowRect, arrow(c.ArrowPressed ? DFCS_FLAT | DFCS_PUSHED : 0)));
        EXPECT_TRUE(AreaLooksLike(shot, dots, ellipsis(c.DotsPressed)));
        if (c.Press.X >= 0) vtest::MouseUp(Editor(), host::mbLeft, c.Press.X, c.Press.Y);
        if (Editor()->ListVisible()) Editor()->CloseUp(false);
        vtest::PumpMessages();
    }
}

// Clicks and keys: the ellipsis (or the host's click key) clicks and closes an open list
// without a choice; the arrow and Alt+Down drop the list and click nothing.
TEST_F(VarnelTest, PickListWithEllipsisClicksTheEllipsisAndDropsTheList) {
    Host()->PickList = {L"clRed", L"clBlue"};
    ASSERT_EQ(Host()->ClickKey, VK_F2);
    struct Case {
        const char* Name;
        std::function<void()> Do;
        bool ListAfter;
        int Clicks;
    };
    auto dots = [this] {
        const TRect d = Editor()->EllipsisRect();
        return TPoint{(d.Left + d.Right) / 2, (d.Top + d.Bottom) / 2};
    };
    auto click = [this](TPoint p) {
        vtest::MouseDown(Editor(), host::mbLeft, p.X, p.Y, MK_LBUTTON);
        vtest::MouseUp(Editor(), host::mbLeft, p.X, p.Y);
    };
    const Case cases[] = {
        {"a click on the ellipsis", [&] { click(dots()); }, false, 1},
        {"the ellipsis pressed, released off it",
         [&] {
             vtest::MouseDown(Editor(), host::mbLeft, dots().X, dots().Y, MK_LBUTTON);
             vtest::MouseMove(Editor(), 5, 5, MK_LBUTTON);
             vtest::MouseUp(Editor(), host::mbLeft, 5, 5);
         },
         false, 0},
        {"a press on the arrow", [this] { vtest::MouseDown(Editor(), host::mbLeft, ButtonCentre().X, ButtonCentre().Y, MK_LBUTTON); }, true, 0},
        {"Alt+Down", [] {
             vtest::KeyState alt({VK_MENU});
             vtest::PostKeyPress(VK_DOWN, true);
         }, true, 0},
        {"Ctrl+Enter", [] {
             vtest::KeyState ctrl({VK_CONTROL});
             vtest::PostKeyPress(VK_RETURN);
         }, false, 1},
        {"the click key", [] { vtest::PostKeyPress(VK_F2); }, false, 1},
        {"Ctrl+Enter on the open list", [this] {
             Editor()->DropDown();
             vtest::KeyState ctrl({VK_CONTROL});
             vtest::PostKeyPress(VK_RETURN);
         }, false, 1},
        {"the ellipsis on the open list", [&] {
             Editor()->DropDown();
             click(dots());
         }, false, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        Open(varnel::etsPickListEllipsis, L"clRed");
        c.Do();
        vtest::PumpMessages();
        EXPECT_EQ(Editor()->ListVisible(), c.ListAfter);
        EXPECT_EQ(Log.Count("EditButtonClick"), c.Clicks);
        for (const std::string& e : Log.Entries()) EXPECT_NE(e.rfind("ValidateData", 0), 0u) << "no choice was made";
        EXPECT_EQ(Editor()->Text(), L"clRed");
        vtest::MouseUp(Editor(), host::mbLeft, 1, 1);
        if (Editor()->ListVisible()) Editor()->CloseUp(false);
        vtest::PumpMessages();
    }
}
