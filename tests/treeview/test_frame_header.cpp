// The non-client area of TVarnelView: the geometry that reserves the header band, the band's
// cells and captions, the flat frame in its hot and normal forms, hot tracking with the
// mouse-enter and mouse-leave events, the colour that follows Enabled, the hit test, and
// the clipping of WM_NCPAINT.
//
// Pixels are read from the whole window (non-client area included) and compared with the
// system colours the painting uses, so the checks hold whatever colour scheme is set.

#include "FormFixture.h"
#include "treeview/VarnelView.h"

#include <gtest/gtest.h>

#include <functional>
#include <sstream>
#include <string>
#include <vector>

using namespace varnel;
using vtest::Capture;

namespace {

COLORREF Sys(int index) { return ::GetSysColor(index); }

class FrameHeader : public vtest::FormFixture<TVarnelView> {
protected:
    TVarnelView* View() const { return Control(); }
    HWND Wnd() const { return Control()->Handle(); }
    int W() const { return Control()->Width(); }
    int H() const { return Control()->Height(); }

    // Gives the window the border and geometry of the given settings: Flat first (it sets
    // Ctl3D to its opposite), then Ctl3D alone, and a new window so the platform border
    // follows Ctl3D as well.
    void Rebuild(bool flat, bool ctl3d, bool showHeaders, int headersHeight = 17) {
        View()->SetFlat(flat);
        View()->SetCtl3D(ctl3d);
        View()->SetShowheaders(showHeaders);
        View()->SetHeadersHeight(headersHeight);
        View()->RecreateWnd();
        vtest::PumpMessages();
    }

    // Takes the focus away from the control (to the form itself) and the mouse out of it.
    void Neutral() {
        vtest::MoveCursorAway();
        ::SetFocus(Form()->Handle());
        vtest::PumpMessages();
    }

    Capture Shot() const { return vtest::CaptureWindow(Wnd()); }

    // Sampling points in the middle of each side of ring k.
    struct Side {
        const char* Name;
        int X, Y;
    };
    static void Sides(int k, int w, int h, Side out[4]) {
        out[0] = {"left", k, h / 2};
        out[1] = {"top", w / 2, k};
        out[2] = {"right", w - 1 - k, h / 2};
        out[3] = {"bottom", w / 2, h - 1 - k};
    }

    // The four rings of the flat frame; leftTop[k] is the colour of the left and top sides
    // of ring k, rightBottom[k] that of the right and bottom sides.
    struct Rings {
        COLORREF LeftTop[4];
        COLORREF RightBottom[4];
    };
    static Rings HotRings() {
        return {{Sys(COLOR_BTNSHADOW), Sys(COLOR_BTNFACE), Sys(COLOR_WINDOW), Sys(COLOR_WINDOW)},
                {Sys(COLOR_BTNHIGHLIGHT), Sys(COLOR_3DLIGHT), Sys(COLOR_WINDOW), Sys(COLOR_WINDOW)}};
    }
    static Rings NormalRings() {
        return {{Sys(COLOR_BTNFACE), Sys(COLOR_BTNFACE), Sys(COLOR_WINDOW), Sys(COLOR_WINDOW)},
                {Sys(COLOR_BTNFACE), Sys(COLOR_BTNFACE), Sys(COLOR_WINDOW), Sys(COLOR_WINDOW)}};
    }

    // Every side of rings 0 to `last` has the expected colour; a failure lists each pixel
    // that differs.
    static ::testing::AssertionResult RingsAre(const Capture& s, const Rings& e, int last = 3) {
        std::ostringstream bad;
        for (int k = 0; k <= last; ++k) {
            Side sides[4];
            Sides(k, s.Width(), s.Height(), sides);
            for (int i = 0; i < 4; ++i) {
                const COLORREF want = i < 2 ? e.LeftTop[k] : e.RightBottom[k];
                const COLORREF got = s.Pixel(sides[i].X, sides[i].Y);
                if (got != want)
                    bad << "\n  ring " << k << " " << sides[i].Name << " (" << sides[i].X << ", " << sides[i].Y
                        << "): " << vtest::ColorText(got) << ", expected " << vtest::ColorText(want);
            }
        }
        if (bad.str().empty()) return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "frame rings differ:" << bad.str();
    }

    // Pixels in [left, right) x [top, bottom) that are not the button face: caption ink.
    static int Ink(const Capture& s, int left, int top, int right, int bottom) {
        return (right - left) * (bottom - top) - s.CountColor(Sys(COLOR_BTNFACE), left, top, right, bottom);
    }
};

// ---- geometry ----------------------------------------------------------------------------

TEST_F(FrameHeader, ClientAreaLeavesRoomForFrameAndBand) {
    struct Case {
        bool Flat, Ctl3D, ShowHeaders;
        int HeadersHeight;
        int Left, Top, Inset;  // client origin and right / bottom inset, window coordinates
    } cases[] = {
        {true, false, true, 17, 4, 19, 4},
        {true, false, true, 25, 4, 27, 4},
        {true, false, false, 17, 4, 4, 4},
        {false, true, true, 17, 2, 18, 2},
        {false, true, true, 25, 2, 26, 2},
        {false, true, false, 17, 2, 2, 2},
        {false, false, true, 17, 1, 1, 1},  // no band reserved
        {false, false, false, 17, 1, 1, 1},
        // Ctl3D switched on again after Flat: both adjustments apply.
        {true, true, true, 17, 5, 36, 5},
        {true, true, false, 17, 5, 5, 5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "Flat " << c.Flat << ", Ctl3D " << c.Ctl3D << ", ShowHeaders "
                                          << c.ShowHeaders << ", HeadersHeight " << c.HeadersHeight);
        Rebuild(c.Flat, c.Ctl3D, c.ShowHeaders, c.HeadersHeight);
        RECT window{}, client{};
        ::GetWindowRect(Wnd(), &window);
        ::GetClientRect(Wnd(), &client);
        POINT origin{0, 0};
        ::ClientToScreen(Wnd(), &origin);
        EXPECT_EQ(origin.x - window.left, c.Left);
        EXPECT_EQ(origin.y - window.top, c.Top);
        EXPECT_EQ(client.right, W() - c.Left - c.Inset);
        EXPECT_EQ(client.bottom, H() - c.Top - c.Inset);
    }
}

// ---- the flat frame -----------------------------------------------------------------------

TEST_F(FrameHeader, FlatFrameIsHotWithFocusOrMouseAndNormalOtherwise) {
    Rebuild(true, false, true);
    struct Step {
        const char* What;
        std::function<void()> Do;
        bool Hot;
    } steps[] = {
        {"focus elsewhere, mouse away", [this] { Neutral(); }, false},
        {"focused", [this] { View()->SetFocus(); vtest::PumpMessages(); }, true},
        {"focus lost", [this] { ::SetFocus(Form()->Handle()); vtest::PumpMessages(); }, false},
        {"mouse over the client area", [this] { vtest::MouseMove(View(), 30, 30); }, true},
        {"mouse gone",
         [this] {
             Log.Clear();
             View()->OnMouseLeave = [this](host::TObject*) { Log.Add("leave"); };
             vtest::MoveCursorAway();
             vtest::PumpUntil([this] { return Log.Size() > 0; });
         },
         false},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.What);
        step.Do();
        ASSERT_EQ(View()->Focused(), std::string(step.What) == "focused");
        EXPECT_TRUE(RingsAre(Shot(), step.Hot ? HotRings() : NormalRings()));
    }
    View()->OnMouseLeave = nullptr;
}

TEST_F(FrameHeader, AtDesignTimeTheFrameFollowsEnabledOnly) {
    Rebuild(true, false, false);
    Neutral();
    View()->SetDesigning(true);
    struct Case {
        const char* What;
        bool Enabled;
        bool MouseIn;
        bool Hot;
    } cases[] = {
        {"enabled, no focus, no mouse", true, false, true},
        {"enabled, mouse over", true, true, true},
        {"disabled, mouse over", false, true, false},
        {"disabled, no mouse", false, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        View()->SetEnabled(c.Enabled);
        if (c.MouseIn) View()->Perform(host::CM_MOUSEENTER, 0, reinterpret_cast<LPARAM>(View()));
        else View()->Perform(host::CM_MOUSELEAVE, 0, reinterpret_cast<LPARAM>(View()));
        View()->RedrawBorder(nullptr);
        EXPECT_TRUE(RingsAre(Shot(), c.Hot ? HotRings() : NormalRings()));
    }
}

// ---- the header band ---------------------------------------------------------------------

TEST_F(FrameHeader, BandCellsAreRaisedAndSplitAtWidthOutlinePlusTwo) {
    const COLORREF light = Sys(COLOR_3DLIGHT), highlight = Sys(COLOR_BTNHIGHLIGHT);
    const COLORREF shadow = Sys(COLOR_BTNSHADOW), dark = Sys(COLOR_3DDKSHADOW), face = Sys(COLOR_BTNFACE);
    struct Case {
        bool Flat;
        int WidthOutline;
        bool TwoCells;
    } cases[] = {
        {false, 60, true}, {false, 0, false}, {false, -5, false}, {true, 60, true}, {true, 0, false},
    };
    const int hh = 17;
    const int mid = 2 + hh / 2;  // a band row below the frame's rings
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "Flat " << c.Flat << ", WidthOutline " << c.WidthOutline);
        View()->SetWidthOutline(c.WidthOutline);
        Rebuild(c.Flat, !c.Flat, true, hh);
        Neutral();
        const Capture s = Shot();
        const int w = s.Width();
        if (!c.Flat) {
            // The first cell's left and top edges: raised outer and inner lines.
            EXPECT_TRUE(vtest::PixelIs(s, 2, mid, light));
            EXPECT_TRUE(vtest::PixelIs(s, 3, mid, highlight));
            EXPECT_TRUE(vtest::PixelIs(s, 30, 2, light));
            EXPECT_TRUE(vtest::PixelIs(s, 30, 3, highlight));
            // Its bottom: the inner shadow at row HeadersHeight; the outer row below is
            // the client area's first row, which the client painting covers.
            EXPECT_TRUE(vtest::PixelIs(s, 30, hh, shadow));
            // The last cell ends at the window's right edge.
            EXPECT_TRUE(vtest::PixelIs(s, w - 1, mid, dark));
            EXPECT_TRUE(vtest::PixelIs(s, w - 2, mid, shadow));
        } else {
            // The frame covers the cells' two left columns and the band's right four.
            EXPECT_TRUE(vtest::PixelIs(s, 2, mid, Sys(COLOR_WINDOW)));
            EXPECT_TRUE(vtest::PixelIs(s, w - 3, mid, Sys(COLOR_WINDOW)));
            EXPECT_TRUE(vtest::PixelIs(s, 4, mid, face));
        }
        EXPECT_TRUE(vtest::PixelIs(s, 30, mid, face));
        const int split = 60 + 2;  // window x of the second cell's left edge
        if (c.TwoCells) {
            EXPECT_TRUE(vtest::PixelIs(s, split - 2, mid, shadow));
            EXPECT_TRUE(vtest::PixelIs(s, split - 1, mid, dark));
            EXPECT_TRUE(vtest::PixelIs(s, split, mid, light));
            EXPECT_TRUE(vtest::PixelIs(s, split + 1, mid, highlight));
        } else {
            EXPECT_EQ(s.CountColor(face, split - 4, mid, split + 4, mid + 1), 8) << "no split in a single cell";
        }
    }
}

TEST_F(FrameHeader, CaptionsPaintOnlyInsideTheirCells) {
    const String wide(60, L'W');
    struct Case {
        int WidthOutline;
        const wchar_t* Prop;
        const wchar_t* Values;
        bool InkFirst, InkSecond;
    } cases[] = {
        {80, L"Name", L"Value", true, true},
        {80, wide.c_str(), L"", true, false},  // ends in an ellipsis inside its cell
        {80, L"", wide.c_str(), false, true},
        {80, L"", L"", false, false},
        {0, L"", L"Value", false, false},      // one cell: only PropText shows
        {0, wide.c_str(), L"Value", true, false},
    };
    const int hh = 17;
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "WidthOutline " << c.WidthOutline << ", PropText \""
                                          << vtest::Utf8(c.Prop) << "\", ValuesText \"" << vtest::Utf8(c.Values)
                                          << "\"");
        View()->SetWidthOutline(c.WidthOutline);
        View()->SetPropText(c.Prop);
        View()->SetValuesText(c.Values);
        Rebuild(false, true, true, hh);
        Neutral();
        const Capture s = Shot();
        const int w = s.Width();
        // Inside the edges of each cell: the first from window x 4, the second from
        // WidthOutline + 4 (the text of the first may reach two pixels past its cell).
        const int top = 4, bottom = hh;  // between the top edge and the inner bottom edge
        const int firstRight = c.WidthOutline > 0 ? 2 + c.WidthOutline - 2 : w - 2;
        const int inkFirst = Ink(s, 4, top, firstRight, bottom);
        EXPECT_EQ(inkFirst > 0, c.InkFirst) << inkFirst << " caption pixels in the first cell";
        if (c.WidthOutline > 0) {
            const int inkSecond = Ink(s, 2 + c.WidthOutline + 2, top, w - 2, bottom);
            EXPECT_EQ(inkSecond > 0, c.InkSecond) << inkSecond << " caption pixels in the second cell";
        }
        // Captions stay off the cells' edges and out of the border around the band.
        EXPECT_EQ(s.CountColor(Sys(COLOR_BTNHIGHLIGHT), 3, 3, 4, hh), hh - 3) << "inner left edge";
        EXPECT_EQ(s.CountColor(Sys(COLOR_3DLIGHT), 2, 2, 3, hh + 1), hh - 1) << "outer left edge";
    }
}

// ---- colours, hit test, mouse tracking ------------------------------------------------------------

TEST(FrameHeaderColor, EnabledSetsWindowColourAndDisabledButtonFace) {
    TVarnelView view(nullptr);
    view.SetBackgroundColor(host::clRed);
    struct Step {
        bool Enabled;
        host::TColor Color;
    } steps[] = {{false, host::clBtnFace}, {true, host::clWindow}, {false, host::clBtnFace}};
    for (const auto& step : steps) {
        SCOPED_TRACE(::testing::Message() << "Enabled " << step.Enabled);
        view.SetEnabled(step.Enabled);
        EXPECT_EQ(view.Color(), step.Color);
        EXPECT_EQ(view.BackgroundColor(), host::clRed) << "BackgroundColor is not touched";
    }
}

TEST_F(FrameHeader, HitTestIsFourAboveTheClientArea) {
    struct Case {
        const char* What;
        bool Flat, ShowHeaders, ResizeCols;
    } cases[] = {
        {"3D with band", false, true, true},
        {"3D, no band, no column sizing", false, false, false},
        {"flat with band, no column sizing", true, true, false},
        {"flat, no band", true, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        TTreeOptions options = DefaultTreeOptions;
        if (!c.ResizeCols) options -= totResizeCols;
        View()->SetTreeOptions(options);
        Rebuild(c.Flat, !c.Flat, c.ShowHeaders);
        RECT window{};
        ::GetWindowRect(Wnd(), &window);
        POINT origin{0, 0};
        ::ClientToScreen(Wnd(), &origin);
        auto hit = [&](int x, int y) {  // screen point
            return ::SendMessageW(Wnd(), WM_NCHITTEST, 0, vtest::PointLParam(x, y));
        };
        const int midX = window.left + W() / 2;
        EXPECT_EQ(hit(midX, window.top), HTSIZE) << "top border";
        EXPECT_EQ(hit(midX, origin.y - 1), HTSIZE) << "row above the client area";
        if (c.ShowHeaders) {
            EXPECT_EQ(hit(midX, window.top + 8), HTSIZE) << "header band";
        }
        EXPECT_EQ(hit(midX, origin.y), HTCLIENT) << "first client row";
        EXPECT_EQ(hit(midX, origin.y + 20), HTCLIENT) << "inside the client area";
        // Beside the client area the platform's answer stands.
        const LPARAM border = vtest::PointLParam(window.left, origin.y + 20);
        EXPECT_EQ(::SendMessageW(Wnd(), WM_NCHITTEST, 0, border), ::DefWindowProcW(Wnd(), WM_NCHITTEST, 0, border))
            << "left border";
    }
}

TEST_F(FrameHeader, MouseEnterAndLeaveFireWhetherFlatOrNotButOnlyFlatTracksHot) {
    View()->OnMouseEnter = [this](host::TObject* sender) { Log.Add(sender == View() ? "enter" : "enter ?"); };
    View()->OnMouseLeave = [this](host::TObject* sender) { Log.Add(sender == View() ? "leave" : "leave ?"); };
    auto enter = [this] {
        const int n = Log.Count("enter");
        vtest::MouseMove(View(), 30, 30);
        vtest::PumpUntil([this, n] { return Log.Count("enter") > n; });
    };
    auto leave = [this] {
        const int n = Log.Count("leave");
        vtest::MoveCursorAway();
        vtest::PumpUntil([this, n] { return Log.Count("leave") > n; });
    };
    // Only rings 0 and 1 are looked at: they lie outside the client area whatever border
    // the window has, so the frame can be painted on demand while Flat is toggled.
    auto frameHot = [this](bool hot) {
        View()->RedrawBorder(nullptr);
        return RingsAre(Shot(), hot ? HotRings() : NormalRings(), 1);
    };

    // Not flat: the events fire all the same.
    Rebuild(false, true, true);
    Neutral();
    Log.Clear();
    enter();
    leave();
    EXPECT_TRUE(Log.Equals({"enter", "leave"}));

    // Flat: the hot flag follows the mouse. (Switching Flat makes a bordered tree view's
    // window again, and the new window hears of the mouse afresh, so the flag's keeping
    // its value while Flat is off cannot be watched across a switch.)
    Rebuild(true, false, true);
    Neutral();
    Log.Clear();
    enter();
    EXPECT_TRUE(frameHot(true)) << "flat, mouse inside";
    leave();
    EXPECT_TRUE(frameHot(false)) << "flat, mouse left";
    enter();
    EXPECT_TRUE(frameHot(true)) << "flat, mouse back";
    leave();
    EXPECT_TRUE(Log.Equals({"enter", "leave", "enter", "leave"}));
    View()->OnMouseEnter = nullptr;
    View()->OnMouseLeave = nullptr;
}

// ---- WM_NCPAINT clipping -----------------------------------------------------------------------

TEST_F(FrameHeader, NCPaintClipsTheFlatFrameToItsRegion) {
    const COLORREF sentinel = RGB(255, 0, 255);
    struct Case {
        const char* What;
        bool Flat;
        bool WholeWindow;  // WParam 1, else the left half of the window as a screen region
        bool LeftPainted, RightPainted;
    } cases[] = {
        {"flat, left half", true, false, true, false},
        {"flat, whole window", true, true, true, true},
        {"3D, left half: no clipping", false, false, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        Rebuild(c.Flat, !c.Flat, true);
        Neutral();
        RECT window{};
        ::GetWindowRect(Wnd(), &window);
        {
            HDC dc = ::GetWindowDC(Wnd());
            HBRUSH brush = ::CreateSolidBrush(sentinel);
            RECT all{0, 0, W(), H()};
            ::FillRect(dc, &all, brush);
            ::DeleteObject(brush);
            ::ReleaseDC(Wnd(), dc);
        }
        const int gdiBefore = host::GdiObjectCount();
        HRGN region = nullptr;
        if (!c.WholeWindow) region = ::CreateRectRgn(window.left, window.top, window.left + W() / 2, window.bottom);
        ::SendMessageW(Wnd(), WM_NCPAINT, c.WholeWindow ? 1 : reinterpret_cast<WPARAM>(region), 0);
        if (region) ::DeleteObject(region);
        EXPECT_EQ(host::GdiObjectCount(), gdiBefore) << "the temporary region or the DC was not given back";
        const Capture s = Shot();
        const int band = 2 + 17 / 2;
        // Flat: ring 2 on both sides and the band beside each end; 3D: the band's ends.
        const int leftX = c.Flat ? 2 : 10, rightX = c.Flat ? W() - 3 : W() - 10;
        const int y = c.Flat ? H() / 2 : band;
        auto painted = [&](int x, int yy) { return s.Pixel(x, yy) != sentinel; };
        EXPECT_EQ(painted(leftX, y), c.LeftPainted) << "left side";
        EXPECT_EQ(painted(rightX, y), c.RightPainted) << "right side";
        EXPECT_EQ(painted(W() / 4, band), true) << "band, left half";
        EXPECT_EQ(painted(3 * W() / 4, band), c.RightPainted) << "band, right half";
    }
}

}  // namespace

// ---- band presses ---------------------------------------------------------------------------

// Records which band messages reach the platform's window procedure.
class BandSpyView : public TVarnelView {
public:
    using TVarnelView::TVarnelView;
    std::vector<std::string> ReachedDefault;

protected:
    void DefaultHandler(host::TMessage& Message) override {
        const bool band = Message.Msg == WM_SETCURSOR ? LOWORD(Message.LParam) == HTSIZE : Message.WParam == HTSIZE;
        if (band && Message.Msg != WM_NCHITTEST) ReachedDefault.push_back(vtest::MessageName(Message.Msg));
        TVarnelView::DefaultHandler(Message);
    }
};

using FrameHeaderBand = vtest::FormFixture<BandSpyView>;

// The band answers HTSIZE to the hit test; the default window procedure takes a press on
// HTSIZE as the size box (on Windows it starts sizing the control) and shows the diagonal
// sizing cursor there. None of the band's mouse messages may reach it.
TEST_F(FrameHeaderBand, BandPressesNeverSizeOrMoveTheControl) {
    BandSpyView* view = Control();
    const HWND wnd = view->Handle();
    view->SetShowheaders(true);
    vtest::PumpMessages();
    RECT before{};
    ::GetWindowRect(wnd, &before);
    const int x = before.left + view->Width() / 2, y = before.top + 8;
    ASSERT_EQ(::SendMessageW(wnd, WM_NCHITTEST, 0, vtest::PointLParam(x, y)), HTSIZE);
    ::SetCursorPos(x, y);

    vtest::EventLog sizing;
    vtest::MessageSpy spy(view, sizing, {WM_SYSCOMMAND, WM_ENTERSIZEMOVE, WM_EXITSIZEMOVE});
    // Should a sizing loop start anyway, these end it instead of leaving the test waiting.
    ::PostMessageW(wnd, WM_KEYDOWN, VK_ESCAPE, vtest::KeyLParam(VK_ESCAPE, false));
    ::PostMessageW(wnd, WM_LBUTTONUP, 0, 0);
    struct Step {
        UINT Msg;
        int Dx, Dy;
    } steps[] = {{WM_NCLBUTTONDOWN, 0, 0}, {WM_NCMOUSEMOVE, 40, 30}, {WM_NCLBUTTONUP, 40, 30},
                 {WM_NCLBUTTONDBLCLK, 0, 0}, {WM_NCLBUTTONUP, 0, 0}};
    for (const auto& step : steps)
        ::SendMessageW(wnd, step.Msg, HTSIZE, vtest::PointLParam(x + step.Dx, y + step.Dy));
    ::SendMessageW(wnd, WM_SETCURSOR, reinterpret_cast<WPARAM>(wnd), MAKELPARAM(HTSIZE, WM_MOUSEMOVE));
    vtest::PumpMessages();

    EXPECT_TRUE(sizing.Equals({}));
    EXPECT_EQ(view->ReachedDefault, std::vector<std::string>{});
    RECT after{};
    ::GetWindowRect(wnd, &after);
    EXPECT_TRUE(::EqualRect(&before, &after)) << "moved or sized to " << after.left << "," << after.top << " "
                                              << after.right - after.left << "x" << after.bottom - after.top;
    EXPECT_EQ(::GetCursor(), ::LoadCursorW(nullptr, IDC_ARROW)) << "no sizing cursor over the band";
}
