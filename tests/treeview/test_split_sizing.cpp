// The column split's drag in the header band, through the messages a real drag brings: the
// cursor request over the band, the non-client press, the moves and the release (client
// messages once the drag holds the capture), Esc and the loss of the capture. The line is
// read back from the parent form, where it is drawn.

#include "FormFixture.h"
#include "inplace/VarnelEdit.h"
#include "treeview/VarnelView.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

using namespace varnel;

namespace {

constexpr int kSplit = 100;

class SplitSizing : public vtest::FormFixture<TVarnelView> {
protected:
    TVarnelView* CreateControl(host::TForm* form) override {
        auto* v = vtest::FormFixture<TVarnelView>::CreateControl(form);
        v->SetShowheaders(true);
        v->SetWidthOutline(kSplit);
        for (int i = 0; i < 4; ++i) v->Items()->Add(nullptr, L"node " + std::to_wstring(i));
        return v;
    }

    TVarnelView* View() const { return Control(); }
    HWND Wnd() const { return Control()->Handle(); }

    // A point of the band at client x, as the screen point the non-client messages carry.
    POINT BandPoint(int x) const {
        POINT p{x, -5};
        ::ClientToScreen(Wnd(), &p);
        return p;
    }

    // The cursor over the band at client x, and the cursor request the move brings.
    HCURSOR Hover(int x) {
        const POINT p = BandPoint(x);
        ::SetCursorPos(p.x, p.y);
        ::SendMessageW(Wnd(), WM_SETCURSOR, reinterpret_cast<WPARAM>(Wnd()), MAKELPARAM(HTSIZE, WM_MOUSEMOVE));
        return ::GetCursor();
    }

    void Press(int x) {
        const POINT p = BandPoint(x);
        ::SendMessageW(Wnd(), WM_NCLBUTTONDOWN, HTSIZE, vtest::PointLParam(p.x, p.y));
    }
    // While the drag holds the capture, moves and the release come as client messages.
    void Move(int x) { ::SendMessageW(Wnd(), WM_MOUSEMOVE, MK_LBUTTON, vtest::PointLParam(x, 10)); }
    void Release(int x) { ::SendMessageW(Wnd(), WM_LBUTTONUP, 0, vtest::PointLParam(x, 10)); }

    // The form's client area, where the line is drawn (over the control).
    vtest::Capture Screen() const { return vtest::CaptureClient(Form()->Handle()); }
    // The form x of the control's client x.
    int FormX(int clientX) const {
        POINT p{clientX, 0};
        ::MapWindowPoints(Wnd(), Form()->Handle(), &p, 1);
        return p.x;
    }
    int FormY(int clientY) const {
        POINT p{0, clientY};
        ::MapWindowPoints(Wnd(), Form()->Handle(), &p, 1);
        return p.y;
    }

    // Pixels of the column at client x (form coordinates) over the control's client rows
    // that differ between two pictures.
    int ChangedInColumn(const vtest::Capture& a, const vtest::Capture& b, int clientX) const {
        int changed = 0;
        const int x = FormX(clientX);
        for (int y = FormY(0); y < FormY(View()->ClientHeight()); ++y) changed += a.Pixel(x, y) != b.Pixel(x, y);
        return changed;
    }
    static int Differences(const vtest::Capture& a, const vtest::Capture& b) {
        int n = 0;
        for (int y = 0; y < a.Height(); ++y)
            for (int x = 0; x < a.Width(); ++x) n += a.Pixel(x, y) != b.Pixel(x, y);
        return n;
    }
};

}  // namespace

TEST_F(SplitSizing, SizingCursorOnlyOverTheSplitZone) {
    const HCURSOR sizeWE = ::LoadCursorW(nullptr, IDC_SIZEWE);
    const HCURSOR arrow = ::LoadCursorW(nullptr, IDC_ARROW);
    struct Case {
        int X;
        bool ResizeCols;
        HCURSOR Expected;
    } cases[] = {
        {kSplit - 4, true, arrow}, {kSplit - 3, true, sizeWE}, {kSplit, true, sizeWE},
        {kSplit + 3, true, sizeWE}, {kSplit + 4, true, arrow},  {kSplit, false, arrow},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "client x " << c.X << (c.ResizeCols ? "" : ", no column sizing"));
        TTreeOptions o = DefaultTreeOptions;
        if (!c.ResizeCols) o -= totResizeCols;
        View()->SetTreeOptions(o);
        vtest::PumpMessages();
        EXPECT_EQ(Hover(c.X), c.Expected);
    }
}

// Press at the split, move, release: the line follows the pointer under it, the release
// stores the split where the line stood, and nothing of the line stays behind.
TEST_F(SplitSizing, DragMovesTheSplitWhereTheLineStands) {
    vtest::PumpMessages();
    const vtest::Capture before = Screen();
    ASSERT_EQ(Hover(kSplit + 2), ::LoadCursorW(nullptr, IDC_SIZEWE));
    Press(kSplit + 2);
    EXPECT_EQ(::GetCapture(), Wnd()) << "the drag holds the mouse";
    const vtest::Capture pressed = Screen();
    EXPECT_GT(ChangedInColumn(before, pressed, kSplit + 2), 0) << "the line is shown under the pointer";
    Move(150);
    const vtest::Capture moved = Screen();
    EXPECT_EQ(ChangedInColumn(before, moved, kSplit + 2), 0) << "the old line is gone";
    EXPECT_GT(ChangedInColumn(before, moved, 150), 0) << "the line follows the pointer";
    EXPECT_EQ(ChangedInColumn(before, moved, 149), 0) << "one pixel wide";
    EXPECT_EQ(ChangedInColumn(before, moved, 151), 0) << "one pixel wide";
    Release(150);
    EXPECT_EQ(::GetCapture(), nullptr);
    EXPECT_EQ(View()->WidthOutline(), 150);

    // What is on the screen now is what a control with that split paints.
    vtest::PumpMessages();
    const vtest::Capture after = Screen();
    View()->SetWidthOutline(151);
    View()->SetWidthOutline(150);
    vtest::PumpMessages();
    EXPECT_EQ(Differences(after, Screen()), 0) << "a line left on the screen";
}

TEST_F(SplitSizing, TheStoredSplitStaysInsideTheClientArea) {
    struct Case {
        const char* What;
        int ReleaseX;
        int Expected;
    } cases[] = {
        {"release at client x 0", 0, 0},
        {"release left of the control", -40, 0},
        {"release beyond the right edge", 1000, -1},  // -1: the client width
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        View()->SetWidthOutline(kSplit);
        vtest::PumpMessages();
        Hover(kSplit);
        Press(kSplit);
        Move(c.ReleaseX);
        Release(c.ReleaseX);
        EXPECT_EQ(View()->WidthOutline(), c.Expected < 0 ? View()->ClientWidth() : c.Expected);
    }
}

// Esc, and the capture taken by another window, end the drag where it began.
TEST_F(SplitSizing, EscapeOrLostCaptureCancelsTheDrag) {
    struct Case {
        const char* What;
        bool Escape;
    } cases[] = {{"Esc", true}, {"capture lost", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        View()->SetFocus();
        vtest::PumpMessages();
        const vtest::Capture before = Screen();
        Hover(kSplit);
        Press(kSplit);
        ASSERT_EQ(::GetCapture(), Wnd()) << "the drag did not start";
        Move(160);
        if (c.Escape) {
            vtest::PressKey(VK_ESCAPE, Wnd());
        } else {
            ::SetCapture(Form()->Handle());
            ::ReleaseCapture();
        }
        vtest::PumpMessages();
        EXPECT_EQ(::GetCapture(), nullptr);
        EXPECT_EQ(View()->WidthOutline(), kSplit);
        EXPECT_EQ(Differences(before, Screen()), 0) << "a line left on the screen";
        Release(160);  // a release after the end changes nothing
        EXPECT_EQ(View()->WidthOutline(), kSplit);
    }
}

// A drag that ends while the editor is open moves the editor over the new value column,
// from the new split + 2 to 2 short of the row's end, still on its node; a closed editor
// stays closed. The release comes as a client message (the drag holds the capture) or,
// from the band, as a non-client one.
TEST_F(SplitSizing, TheEndOfADragMovesAnOpenEditorOverTheNewValueColumn) {
    struct Case {
        const char* What;
        bool Open;
        bool BandRelease;
    } cases[] = {
        {"editor open, release in the client area", true, false},
        {"editor open, release in the band", true, true},
        {"editor closed", false, false},
    };
    TTreeNode* node = View()->Items()->Item(1);
    View()->SetSelected(node);
    View()->SetFocus();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        View()->SetWidthOutline(kSplit);
        vtest::PumpMessages();
        if (c.Open) View()->ShowEditor();
        else View()->aHideEditor();
        vtest::PumpMessages();
        TVarnelEdit* editor = View()->InplaceEditor();
        ASSERT_EQ(editor && editor->Visible(), c.Open);
        if (c.Open) {
            ASSERT_EQ(editor->Left(), kSplit + 2);
        }

        const int to = 160;
        Hover(kSplit);
        Press(kSplit);
        Move(to);
        if (c.BandRelease) {
            const POINT p = BandPoint(to);
            ::SendMessageW(Wnd(), WM_NCLBUTTONUP, HTSIZE, vtest::PointLParam(p.x, p.y));
        } else {
            Release(to);
        }
        vtest::PumpMessages();
        ASSERT_EQ(View()->WidthOutline(), to);
        if (!c.Open) {
            EXPECT_TRUE(!editor || !editor->Visible()) << "the drag opened the editor";
            continue;
        }
        ASSERT_TRUE(editor->Visible());
        EXPECT_EQ(View()->EditNode(), node);
        const host::TRect row = node->DisplayRect(false);
        EXPECT_EQ(editor->Left(), to + 2);
        EXPECT_EQ(editor->Left() + editor->Width(), row.Right - 2);
        EXPECT_EQ(editor->Top(), row.Top);
    }
}

TEST_F(SplitSizing, WithoutColumnSizingTheBandDoesNothing) {
    View()->SetTreeOptions(DefaultTreeOptions - totResizeCols);
    vtest::PumpMessages();
    const vtest::Capture before = Screen();
    Hover(kSplit);
    Press(kSplit);
    EXPECT_EQ(::GetCapture(), nullptr);
    const POINT p = BandPoint(150);
    ::SendMessageW(Wnd(), WM_NCMOUSEMOVE, HTSIZE, vtest::PointLParam(p.x, p.y));
    ::SendMessageW(Wnd(), WM_NCLBUTTONUP, HTSIZE, vtest::PointLParam(p.x, p.y));
    EXPECT_EQ(View()->WidthOutline(), kSplit);
    EXPECT_EQ(Differences(before, Screen()), 0);
}

// The application hears of moves and releases in the client area whatever the options.
TEST_F(SplitSizing, MouseMoveAndUpEventsFireWhateverTheOptions) {
    for (bool resizeCols : {true, false}) {
        SCOPED_TRACE(resizeCols ? "column sizing" : "no column sizing");
        View()->SetTreeOptions(resizeCols ? DefaultTreeOptions : DefaultTreeOptions - totResizeCols);
        std::vector<std::string> events;
        View()->OnMouseMove = [&](host::TObject*, host::TShiftState, int x, int) {
            events.push_back("move " + std::to_string(x));
        };
        View()->OnMouseUp = [&](host::TObject*, host::TMouseButton, host::TShiftState, int x, int) {
            events.push_back("up " + std::to_string(x));
        };
        Move(40);
        Release(41);
        EXPECT_EQ(events, (std::vector<std::string>{"move 40", "up 41"}));
        View()->OnMouseMove = nullptr;
        View()->OnMouseUp = nullptr;
    }
}
