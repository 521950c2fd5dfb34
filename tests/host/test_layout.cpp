// Layout: children aligned to their parent's edges, anchored ones keeping their distances
// when the parent resizes, and size constraints; positions are read from the windows as
// well as from the properties.

#include "Support.h"

#include "host/ExtCtrls.h"
#include "host/Streaming.h"

#include <vector>

using namespace host;
using namespace vtest;

namespace {

// A panel that counts the size changes it hears (the layout placing it once, not often).
class TCountingPanel : public TPanel {
public:
    using TPanel::TPanel;
    // This is the name the stream text gives its objects, so it has to match the one in the class
    // info that the streaming test registers.
    String ClassName() const override { return L"TCountingPanel"; }
    // The info is built on the first call and lives until the program ends, so the reference
    // handed to RegisterClass and the pointer from ClassInfo stay valid.
    static const TClassInfo& StaticClassInfo() {
        static const TClassInfo info = TClassBuilder<TCountingPanel, TPanel>(L"TCountingPanel").Build();
        return info;
    }
    const TClassInfo* ClassInfo() const override { return &StaticClassInfo(); }
    // Public, so that a test can zero it or take a snapshot after the set-up has already caused
    // some resizes.
    int Resizes = 0;

protected:
    // Counts first, then lets the panel do its own work, so the override adds nothing to the
    // layout but the count.
    void Resize() override {
        ++Resizes;
        TPanel::Resize();
    }
};

// The window's rectangle in its parent's client coordinates.
TRect WindowBounds(TWinControl* c) {
    RECT r{};
    ::GetWindowRect(c->Handle(), &r);
    ::MapWindowPoints(HWND_DESKTOP, ::GetParent(c->Handle()), reinterpret_cast<POINT*>(&r), 2);
    // GetWindowRect answers in screen coordinates. The RECT is mapped as two points, its corners,
    // which makes the result comparable with BoundsRect.
    return Rect(r.left, r.top, r.right, r.bottom);
}

// Prints the four edges, not a size: Bounds(200, 250, 75, 25) shows up in a failure as (200, 250,
// 275, 275).
std::string RectText(const TRect& r) {
    return "(" + std::to_string(r.Left) + ", " + std::to_string(r.Top) + ", " + std::to_string(r.Right) + ", " +
           std::to_string(r.Bottom) + ")";
}

// The control's bounds and its window's rectangle are both expected.
::testing::AssertionResult Placed(TWinControl* c, const TRect& expected) {
    const TRect window = WindowBounds(c);
    // The property and the window must both match, since a control could record new bounds without
    // moving its window, or the reverse. On failure both are printed, which tells the two cases
    // apart.
    if (c->BoundsRect() == expected && window == expected) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << Utf8(c->Name()) << " expected at " << RectText(expected)
                                         << ", its bounds are " << RectText(c->BoundsRect())
                                         << " and its window " << RectText(window);
}

// A shown form with a borderless panel as the parent under test: its client area is all
// of it, so the sizes below are the sizes children share.
class Layout : public ::testing::Test {
protected:
    void SetUp() override {
        FForm = new TForm(nullptr);
        // Larger than the biggest size the tests give Parent, 400 x 300.
        FForm->SetBounds(50, 50, 640, 480);
        Parent = new TPanel(FForm);
        Parent->SetName(L"Parent");
        Parent->SetBevelOuter(bvNone);
        Parent->SetParent(FForm);
        Parent->SetBounds(0, 0, 300, 200);
        // The tests compare real window rectangles, so the form has to be up first. A fatal
        // failure here skips the test body, while TearDown still runs and deletes the form.
        ASSERT_TRUE(ShowAndActivate(FForm));
    }
    void TearDown() override {
        // The panels are created with the form as their owner, so tests do not have to delete them
        // unless they want the parent empty again midway. The pump afterwards drains what the
        // closing windows left in the queue before the next test starts.
        delete FForm;
        PumpMessages();
    }
    // The bounds are set before the parent and the alignment, because the layout reads a control's
    // place among its siblings and its own thickness from them. With SetAlign first, the starting
    // rectangle of a test case would not be what decides the order. A null parent means the
    // fixture's Parent.
    TCountingPanel* Child(const wchar_t* name, TAlign align, const TRect& bounds, TWinControl* parent = nullptr) {
        auto* c = new TCountingPanel(FForm);
        c->SetName(name);
        c->SetBoundsRect(bounds);
        c->SetParent(parent ? parent : Parent);
        c->SetAlign(align);
        return c;
    }
    // The origin stays at 0, 0, so a test sees a pure change of size. Messages are pumped before
    // returning, so that the caller can compare windows at once.
    void ResizeParent(int w, int h) {
        Parent->SetBounds(0, 0, w, h);
        PumpMessages();
    }

    TForm* FForm = nullptr;
    TPanel* Parent = nullptr;
};

// One child with the rectangles expected at both parent sizes. An aligned control keeps just its
// thickness from Start: a top of Bounds(5, 5, 10, 30) keeps the height 30 and gives up its
// position and its width of 10.
struct Docked {
    const wchar_t* Name;
    TAlign Align;
    TRect Start;    // bounds before they are aligned (their order and own sizes)
    TRect At300;    // in a 300 x 200 client area
    TRect At400;    // in a 400 x 260 one
};
struct AlignCase {
    const char* Title;
    // Insets the area the children share on all four sides: with 2, a 300 x 200 parent leaves 2 to
    // 298 across and 2 to 198 down.
    int Bevel;  // the parent's raised outer bevel, 0 for none
    std::vector<Docked> Children;
};

// Tops and bottoms are served first, then lefts and rights, and the client takes what is left. In
// the first case T and B take 30 and 20 of the 200 height, so L and R run from 30 to 180; they
// take 40 and 50 of the width, which leaves C 40 to 250. At 400 x 260 the thicknesses are the same
// and C grows to 40 to 350 by 30 to 240.
const AlignCase kAlignCases[] = {
    {"every edge and the rest", 0,
     {{L"T", alTop, Bounds(5, 5, 10, 30), Rect(0, 0, 300, 30), Rect(0, 0, 400, 30)},
      {L"B", alBottom, Bounds(5, 5, 10, 20), Rect(0, 180, 300, 200), Rect(0, 240, 400, 260)},
      {L"L", alLeft, Bounds(5, 5, 40, 10), Rect(0, 30, 40, 180), Rect(0, 30, 40, 240)},
      {L"R", alRight, Bounds(5, 5, 50, 10), Rect(250, 30, 300, 180), Rect(350, 30, 400, 240)},
      {L"C", alClient, Bounds(5, 5, 10, 10), Rect(40, 30, 250, 180), Rect(40, 30, 350, 240)}}},
    {"tops in their order of Top, not of insertion", 0,
     {{L"Lower", alTop, Bounds(0, 50, 10, 20), Rect(0, 10, 300, 30), Rect(0, 10, 400, 30)},
      {L"Upper", alTop, Bounds(0, 0, 10, 10), Rect(0, 0, 300, 10), Rect(0, 0, 400, 10)}}},
    {"bottoms from the bottom, the lowest first", 0,
     {{L"Inner", alBottom, Bounds(0, 0, 10, 20), Rect(0, 160, 300, 180), Rect(0, 220, 400, 240)},
      {L"Outer", alBottom, Bounds(0, 300, 10, 20), Rect(0, 180, 300, 200), Rect(0, 240, 400, 260)}}},
    {"lefts and rights in their order, the client between", 0,
     {{L"L2", alLeft, Bounds(100, 0, 30, 10), Rect(20, 0, 50, 200), Rect(20, 0, 50, 260)},
      {L"L1", alLeft, Bounds(0, 0, 20, 10), Rect(0, 0, 20, 200), Rect(0, 0, 20, 260)},
      {L"C", alClient, Bounds(0, 0, 10, 10), Rect(50, 0, 240, 200), Rect(50, 0, 340, 260)},
      {L"R1", alRight, Bounds(500, 0, 60, 10), Rect(240, 0, 300, 200), Rect(340, 0, 400, 260)}}},
    {"inside the parent's bevel", 2,
     {{L"T", alTop, Bounds(0, 0, 10, 30), Rect(2, 2, 298, 32), Rect(2, 2, 398, 32)},
      {L"C", alClient, Bounds(0, 0, 10, 10), Rect(2, 32, 298, 198), Rect(2, 32, 398, 258)}}},
};

TEST_F(Layout, AlignedChildrenShareTheClientAreaInTheClassicOrder) {
    for (const AlignCase& c : kAlignCases) {
        SCOPED_TRACE(c.Title);
        Parent->SetBevelOuter(c.Bevel ? bvRaised : bvNone);
        // The width is 1 when there is no bevel, yet those cases expect children from 0, 0: with
        // bvNone the width must not count.
        Parent->SetBevelWidth(c.Bevel ? c.Bevel : 1);
        // The case before left the parent at 400 x 260, and the first expectations are for 300 x
        // 200.
        ResizeParent(300, 200);
        std::vector<TCountingPanel*> made;
        for (const Docked& d : c.Children) made.push_back(Child(d.Name, d.Align, d.Start));
        PumpMessages();
        for (std::size_t i = 0; i < made.size(); ++i) EXPECT_TRUE(Placed(made[i], c.Children[i].At300));
        ResizeParent(400, 260);
        for (std::size_t i = 0; i < made.size(); ++i) EXPECT_TRUE(Placed(made[i], c.Children[i].At400));
        // The next case needs an empty parent, and it may use the same names again, such as T and
        // C, under the same owner.
        for (TCountingPanel* m : made) delete m;
    }
}

// Each SetBounds call asks for a new position and size, and the layout takes over just the part
// the alignment leaves free. The top's new height of 45 pushes the left's upper edge to 45, and
// the left's new width of 70 moves the client's left edge to 70.
TEST_F(Layout, CodeKeepsOnlyWhatTheAlignmentLetsAControlKeep) {
    TCountingPanel* top = Child(L"T", alTop, Bounds(0, 0, 10, 30));
    TCountingPanel* left = Child(L"L", alLeft, Bounds(0, 0, 40, 10));
    TCountingPanel* client = Child(L"C", alClient, Bounds(0, 0, 10, 10));
    top->SetBounds(17, 9, 55, 45);       // its height only
    left->SetBounds(80, 70, 70, 5);      // its width only
    client->SetBounds(3, 3, 20, 20);     // nothing
    PumpMessages();
    EXPECT_TRUE(Placed(top, Rect(0, 0, 300, 45)));
    EXPECT_TRUE(Placed(left, Rect(0, 45, 70, 200)));
    EXPECT_TRUE(Placed(client, Rect(70, 45, 300, 200)));

    // Align taken back: the control stays where the layout left it, its siblings take the room.
    left->SetAlign(alNone);
    EXPECT_TRUE(Placed(left, Rect(0, 45, 70, 200)));
    // The left no longer takes part in the layout, so the client starts at 0 again and the two
    // overlap.
    EXPECT_TRUE(Placed(client, Rect(0, 45, 300, 200)));
}

TEST_F(Layout, HidingAndShowingAnAlignedControlRealignsItsSiblings) {
    TCountingPanel* top = Child(L"T", alTop, Bounds(0, 0, 10, 30));
    TCountingPanel* left = Child(L"L", alLeft, Bounds(0, 0, 40, 10));
    TCountingPanel* client = Child(L"C", alClient, Bounds(0, 0, 10, 10));
    // A hidden control gives up its strip: the left and the client move up from 30 to 0.
    top->Hide();
    EXPECT_TRUE(Placed(left, Rect(0, 0, 40, 200)));
    EXPECT_TRUE(Placed(client, Rect(40, 0, 300, 200)));
    left->Hide();
    EXPECT_TRUE(Placed(client, Rect(0, 0, 300, 200)));
    // Shown again, both return to the strips they had, so hiding must not lose their own height of
    // 30 and width of 40.
    top->Show();
    left->Show();
    EXPECT_TRUE(Placed(top, Rect(0, 0, 300, 30)));
    EXPECT_TRUE(Placed(left, Rect(0, 30, 40, 200)));
    EXPECT_TRUE(Placed(client, Rect(40, 30, 300, 200)));
}

TEST_F(Layout, ABatchBetweenDisableAlignAndEnableAlignIsAlignedOnce) {
    TCountingPanel* client = Child(L"C", alClient, Bounds(0, 0, 10, 10));
    // Creating and aligning the panel has already resized it, so the count starts anew here.
    client->Resizes = 0;
    Parent->DisableAlign();
    TCountingPanel* top = Child(L"T", alTop, Bounds(0, 0, 10, 30));
    TCountingPanel* left = Child(L"L", alLeft, Bounds(0, 0, 40, 10));
    // Changed while alignment is off, so the single pass at the end has to work with 25, not with
    // the 30 the panel was created with.
    top->SetHeight(25);
    EXPECT_TRUE(Placed(client, Rect(0, 0, 300, 200))) << "aligned while disabled";
    Parent->EnableAlign();
    EXPECT_TRUE(Placed(top, Rect(0, 0, 300, 25)));
    EXPECT_TRUE(Placed(left, Rect(0, 25, 40, 200)));
    EXPECT_TRUE(Placed(client, Rect(40, 25, 300, 200)));
    // The client goes straight from 300 x 200 to 260 x 175. A pass for each change in the batch
    // would have counted more.
    EXPECT_EQ(client->Resizes, 1);
}

TEST_F(Layout, ZOrderDecidesAmongClientsAndTiesGoToTheControlThatMoved) {
    TCountingPanel* a = Child(L"A", alTop, Bounds(0, 0, 10, 20));
    TCountingPanel* b = Child(L"B", alTop, Bounds(0, 100, 10, 30));
    EXPECT_TRUE(Placed(a, Rect(0, 0, 300, 20)));
    EXPECT_TRUE(Placed(b, Rect(0, 20, 300, 50)));
    // A is at Top 0 as well, so position alone cannot decide. B, 30 high, comes first and A moves
    // down to 30.
    b->SetTop(0);  // asks for A's place: it wins the tie
    EXPECT_TRUE(Placed(b, Rect(0, 0, 300, 30)));
    EXPECT_TRUE(Placed(a, Rect(0, 30, 300, 50)));
}

// One axis of an anchored control placed at 50 (x) or 40 (y), 100 wide and 60 high, in a
// 300 x 200 parent that becomes 360 x 240, then 270 x 180.
struct AxisCase {
    // Near is the left or top edge, Far the right or bottom one, so the same struct serves both
    // axes.
    bool Near, Far;
    int Start1, Length1;  // after the first resize
    int Start2, Length2;  // after the second
};
// The width goes 300, 360, 270, and the control starts 50 from the left and 150 from the right.
// Right only: 360 - 150 - 100 = 110, then 20. Both: 360 - 50 - 150 = 160 wide, then 70. Neither:
// it moves by half the change, 50 + 30 = 80, then 80 - 45 = 35; it is not scaled with the parent.
const AxisCase kHorizontal[] = {
    {true, false, 50, 100, 50, 100},   // left only: stays
    {false, true, 110, 100, 20, 100},  // right only: moves with the right edge
    {true, true, 50, 160, 50, 70},     // both: stretches
    {false, false, 80, 100, 35, 100},  // neither: keeps its place in the middle
};
// The height goes 200, 240, 180, and the control starts 40 from the top and 100 from the bottom.
// Bottom only: 240 - 100 - 60 = 80, then 20. Both: 100 high, then 40. Neither: 40 + 20 = 60, then
// 30.
const AxisCase kVertical[] = {
    {true, false, 40, 60, 40, 60},
    {false, true, 80, 60, 20, 60},
    {true, true, 40, 100, 40, 40},
    {false, false, 60, 60, 30, 60},
};

// Crosses the two tables, so all sixteen anchor sets are tried and an axis is shown not to disturb
// the other.
TEST_F(Layout, AnchoredControlsKeepTheirDistancesOverTwoResizes) {
    for (const AxisCase& h : kHorizontal)
        for (const AxisCase& v : kVertical) {
            TAnchors anchors;
            if (h.Near) anchors += akLeft;
            if (h.Far) anchors += akRight;
            if (v.Near) anchors += akTop;
            if (v.Far) anchors += akBottom;
            // Names the combination in a failure by its edges in the order left, top, right,
            // bottom: "L-RB" has no top anchor.
            SCOPED_TRACE(std::string(h.Near ? "L" : "-") + (v.Near ? "T" : "-") + (h.Far ? "R" : "-") +
                         (v.Far ? "B" : "-"));
            // Must come before the panel is made: its distances are measured against the parent as
            // it is then, and the previous round left 270 x 180.
            ResizeParent(300, 200);
            TCountingPanel* c = Child(L"A", alNone, Bounds(50, 40, 100, 60));
            c->SetAnchors(anchors);
            ResizeParent(360, 240);
            EXPECT_TRUE(Placed(c, Bounds(h.Start1, v.Start1, h.Length1, v.Length1)));
            // The second resize shrinks the parent below its first size, so an error that adds up
            // from step to step would show here.
            ResizeParent(270, 180);
            EXPECT_TRUE(Placed(c, Bounds(h.Start2, v.Start2, h.Length2, v.Length2)));
            delete c;
        }
}

TEST_F(Layout, AnchorsAreTakenFromWhereCodePlacedTheControlLast) {
    TCountingPanel* c = Child(L"A", alNone, Bounds(50, 40, 100, 60));
    c->SetAnchors({akRight, akBottom});
    ResizeParent(360, 240);
    c->SetBounds(200, 150, 100, 60);  // 60 from the right, 30 from the bottom
    ResizeParent(300, 200);
    // 300 - 60 - 100 = 140 and 200 - 30 - 60 = 110. The distances from the first placement, 150
    // and 100, would have put it back at 50, 40.
    EXPECT_TRUE(Placed(c, Bounds(140, 110, 100, 60)));
}

TEST_F(Layout, AnchorsOfAControlPlacedBeforeItsParentHadASizeCountFromThatSize) {
    auto* box = new TPanel(FForm);  // no window yet: no size to measure against
    box->SetName(L"Box");
    box->SetBevelOuter(bvNone);
    box->SetBounds(0, 0, 200, 100);
    TCountingPanel* c = new TCountingPanel(FForm);
    c->SetName(L"A");
    c->SetBounds(150, 70, 40, 20);
    // Set while the panel has no parent at all, so the distances cannot be fixed yet.
    c->SetAnchors({akRight, akBottom});
    c->SetParent(box);
    box->SetParent(Parent);
    PumpMessages();
    // Getting a parent and a window must not move the panel. Its distances now count from the
    // box's 200 x 100: 10 from the right and 10 from the bottom.
    EXPECT_TRUE(Placed(c, Bounds(150, 70, 40, 20)));
    box->SetBounds(0, 0, 250, 130);
    PumpMessages();
    // 250 - 10 - 40 = 200 and 130 - 10 - 20 = 100.
    EXPECT_TRUE(Placed(c, Bounds(200, 100, 40, 20)));
}

// ---- constraints ------------------------------------------------------------------------------------

struct ConstraintCase {
    const char* Title;
    // Zero means no limit on that side, as the first case shows with a 5 x 500 panel left as
    // asked.
    int MinWidth, MinHeight, MaxWidth, MaxHeight;
    TRect Asked, Got;
};
// Clamping changes the size and leaves Left and Top alone. When the limits contradict each other
// the minimum has the last word: 60 asked with a maximum of 40 and a minimum of 70 gives 70.
const ConstraintCase kConstraintCases[] = {
    {"none", 0, 0, 0, 0, Bounds(10, 10, 5, 500), Bounds(10, 10, 5, 500)},
    {"minimum width", 50, 0, 0, 0, Bounds(10, 10, 5, 20), Bounds(10, 10, 50, 20)},
    {"minimum height", 0, 40, 0, 0, Bounds(10, 10, 5, 20), Bounds(10, 10, 5, 40)},
    {"maximum width", 0, 0, 80, 0, Bounds(10, 10, 200, 20), Bounds(10, 10, 80, 20)},
    {"maximum height", 0, 0, 0, 30, Bounds(10, 10, 5, 90), Bounds(10, 10, 5, 30)},
    {"inside the range", 20, 20, 90, 90, Bounds(10, 10, 60, 60), Bounds(10, 10, 60, 60)},
    {"the minimum wins over a smaller maximum", 70, 0, 40, 0, Bounds(10, 10, 60, 20), Bounds(10, 10, 70, 20)},
};

TEST_F(Layout, ConstraintsClampSizesSetFromCode) {
    for (const ConstraintCase& c : kConstraintCases) {
        SCOPED_TRACE(c.Title);
        TCountingPanel* p = Child(L"P", alNone, Bounds(0, 0, 10, 10));
        p->Constraints()->SetMinWidth(c.MinWidth);
        p->Constraints()->SetMinHeight(c.MinHeight);
        p->Constraints()->SetMaxWidth(c.MaxWidth);
        p->Constraints()->SetMaxHeight(c.MaxHeight);
        p->SetBoundsRect(c.Asked);
        EXPECT_TRUE(Placed(p, c.Got));
        delete p;
    }
}

// No bounds are set after the limits, so the setters themselves have to apply them: 120 is cut to
// 100 and 90 raised to 95.
TEST_F(Layout, NewConstraintsClampTheCurrentSize) {
    TCountingPanel* p = Child(L"P", alNone, Bounds(10, 10, 120, 90));
    p->Constraints()->SetMaxWidth(100);
    p->Constraints()->SetMinHeight(95);
    EXPECT_TRUE(Placed(p, Bounds(10, 10, 100, 95)));
}

TEST_F(Layout, ConstraintsClampAlignedAndAnchoredSizes) {
    TCountingPanel* top = Child(L"T", alTop, Bounds(0, 0, 10, 10));
    top->Constraints()->SetMinHeight(40);
    TCountingPanel* client = Child(L"C", alClient, Bounds(0, 0, 10, 10));
    client->Constraints()->SetMaxWidth(120);
    client->Constraints()->SetMaxHeight(100);
    EXPECT_TRUE(Placed(top, Rect(0, 0, 300, 40)));
    // Below the top, 300 x 160 is free. The client is cut to 120 x 100 and stays at the upper left
    // corner of that room.
    EXPECT_TRUE(Placed(client, Bounds(0, 40, 120, 100)));
    client->Constraints()->SetMaxHeight(0);  // loosened: it takes the rest of the height again
    EXPECT_TRUE(Placed(client, Bounds(0, 40, 120, 160)));

    // The aligned panels are done with, which leaves the parent free for the anchored one.
    delete top;
    delete client;
    TCountingPanel* wide = Child(L"W", alNone, Bounds(20, 20, 200, 50));
    wide->SetAnchors({akLeft, akTop, akRight});
    wide->Constraints()->SetMinWidth(150);
    // The right edge starts at 220, 80 from the parent's right, so both anchors give 200 - 20 - 80
    // = 100. The minimum of 150 wins, the left edge stays, and the right distance gives way.
    ResizeParent(200, 200);  // the anchors ask for 100
    EXPECT_TRUE(Placed(wide, Bounds(20, 20, 150, 50)));
}

TEST_F(Layout, AFormsFrameKeepsItsConstraints) {
    FForm->Constraints()->SetMinWidth(300);
    FForm->Constraints()->SetMinHeight(200);
    FForm->Constraints()->SetMaxWidth(700);
    FForm->Constraints()->SetMaxHeight(500);
    MINMAXINFO info{};
    // Filled with values beyond the constraints, so that 700 and 500 below can only come from the
    // form's answer.
    info.ptMaxTrackSize = {5000, 5000};
    ::SendMessageW(FForm->Handle(), WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&info));
    EXPECT_EQ(info.ptMinTrackSize.x, 300);
    EXPECT_EQ(info.ptMinTrackSize.y, 200);
    EXPECT_EQ(info.ptMaxTrackSize.x, 700);
    EXPECT_EQ(info.ptMaxTrackSize.y, 500);

    // The frame sized from outside the library, as the user's drag does.
    ::SetWindowPos(FForm->Handle(), nullptr, 50, 50, 120, 900, SWP_NOZORDER | SWP_NOACTIVATE);
    PumpMessages();
    RECT r{};
    ::GetWindowRect(FForm->Handle(), &r);
    // 120 x 900 was asked for: the width is raised to the minimum of 300 and the height cut to the
    // maximum of 500.
    EXPECT_EQ(r.right - r.left, 300);
    EXPECT_EQ(r.bottom - r.top, 500);
    // The properties must follow a change the library did not start, and report the clamped size,
    // not the one asked for.
    EXPECT_EQ(FForm->Width(), 300);
    EXPECT_EQ(FForm->Height(), 500);
}

TEST_F(Layout, ControlsWithoutLayoutPropertiesStayWhereTheyArePut) {
    TCountingPanel* p = Child(L"P", alNone, Bounds(30, 20, 50, 40));
    ResizeParent(400, 300);
    ResizeParent(100, 60);
    // Taken after two resizes, so the check below is about the last one: a parent's resize must
    // not even reach a panel that has nothing to adjust.
    const int resizes = p->Resizes;
    ResizeParent(300, 200);
    EXPECT_TRUE(Placed(p, Bounds(30, 20, 50, 40)));
    EXPECT_EQ(p->Resizes, resizes);
}

// ---- a form read from text ----------------------------------------------------------------------

const wchar_t* const kFormText =
    L"object LayoutForm: TForm\r\n"
    L"  Left = 60\r\n"
    L"  Top = 60\r\n"
    L"  Width = 500\r\n"
    L"  Height = 400\r\n"
    L"  object Status: TCountingPanel\r\n"
    L"    Left = 7\r\n"
    L"    Top = 7\r\n"
    L"    Width = 7\r\n"
    L"    Height = 24\r\n"
    L"    Align = alBottom\r\n"
    L"  end\r\n"
    L"  object Side: TCountingPanel\r\n"
    L"    Left = 7\r\n"
    L"    Top = 7\r\n"
    L"    Width = 120\r\n"
    L"    Height = 7\r\n"
    L"    Align = alLeft\r\n"
    L"  end\r\n"
    L"  object Body: TCountingPanel\r\n"
    L"    Left = 7\r\n"
    L"    Top = 7\r\n"
    L"    Width = 7\r\n"
    L"    Height = 7\r\n"
    L"    Align = alClient\r\n"
    L"    object Ok: TCountingPanel\r\n"
    L"      Left = 200\r\n"
    L"      Top = 250\r\n"
    L"      Width = 75\r\n"
    L"      Height = 25\r\n"
    L"      Anchors = [akRight, akBottom]\r\n"
    L"    end\r\n"
    L"  end\r\n"
    L"end\r\n";

TEST(LayoutStreaming, AFormReadFromTextIsLaidOutAndTheSameAfterARoundTrip) {
    // Has to come before the read, which creates the panels from the class name in the text.
    RegisterClass(TCountingPanel::StaticClassInfo());
    TForm form(nullptr);
    ASSERT_NO_THROW(ReadComponentText(kFormText, &form));
    ASSERT_TRUE(ShowAndActivate(&form));
    // Measured, not written as numbers, because the frame and caption take a share of the 500 x
    // 400 that depends on the system's settings.
    const int cw = form.ClientWidth();
    const int ch = form.ClientHeight();
    auto* status = dynamic_cast<TCountingPanel*>(form.FindComponent(L"Status"));
    auto* side = dynamic_cast<TCountingPanel*>(form.FindComponent(L"Side"));
    auto* body = dynamic_cast<TCountingPanel*>(form.FindComponent(L"Body"));
    // Ok sits inside Body in the text but is looked up in the form, as the form owns the
    // components read at any depth.
    auto* ok = dynamic_cast<TCountingPanel*>(form.FindComponent(L"Ok"));
    ASSERT_TRUE(status && side && body && ok);
    // Of the 7 x 24 in the text the status panel keeps the height of 24; its place and width come
    // from the alignment.
    EXPECT_TRUE(Placed(status, Rect(0, ch - 24, cw, ch)));
    EXPECT_TRUE(Placed(side, Rect(0, 0, 120, ch - 24)));
    EXPECT_TRUE(Placed(body, Rect(120, 0, cw, ch - 24)));
    // The button keeps the distances it was read with, measured in the body as laid out.
    EXPECT_TRUE(Placed(ok, Bounds(200, 250, 75, 25)));
    form.SetBounds(60, 60, 560, 440);
    PumpMessages();
    // The form grew by 60 x 40 and its client area with it, so the lower edge is ch - 24 + 40 = ch
    // + 16. Ok is anchored right and bottom and moves by the same 60 and 40.
    EXPECT_TRUE(Placed(body, Rect(120, 0, cw + 60, ch + 16)));
    EXPECT_TRUE(Placed(ok, Bounds(260, 290, 75, 25)));

    // Written after the resize, so the text holds the bounds the layout produced, not those of
    // kFormText.
    const String text = ComponentToText(&form);
    TForm back(nullptr);
    ASSERT_NO_THROW(ReadComponentText(text, &back));
    ASSERT_TRUE(ShowAndActivate(&back));
    // Compared after the second form has been shown: laying out bounds that are already laid out
    // must not change anything.
    EXPECT_EQ(ComponentToText(&back), text);
    for (const wchar_t* name : {L"Status", L"Side", L"Body", L"Ok"}) {
        auto* read = dynamic_cast<TWinControl*>(back.FindComponent(name));
        auto* written = dynamic_cast<TWinControl*>(form.FindComponent(name));
        ASSERT_TRUE(read && written) << Utf8(name);
        // The expected bounds come from the first form, and Placed also checks the windows of the
        // second.
        EXPECT_TRUE(Placed(read, written->BoundsRect()));
    }
    // Both forms are locals, destroyed at the end of the test; they are hidden and the queue is
    // drained while they still exist.
    back.Hide();
    form.Hide();
    PumpMessages();
}

}  // namespace
