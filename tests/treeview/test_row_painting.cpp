// Row painting, checked on the pixels of real paints: the geometry of the lines-and-
// buttons cell, the state cell, images, caption and value rectangles, masking, grid edges
// and the column split, across options and outline widths.
//
// Texts are checked by where they may paint: the ink of a captured rectangle must equal
// the ink of a reference drawing of the expected text (the control's font, the same
// text-drawing flags, the same rectangle) on the same background, so no font rendering is
// assumed. Glyphs are compared pixel by pixel with the control's own bitmaps.

#include "FormFixture.h"
#include "Surface.h"
#include "TreeText.h"
#include "treeview/CanvasUtils.h"
#include "treeview/VarnelView.h"

#include "host/ImgList.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

using namespace varnel;
using host::String;
using host::TColor;
using host::TRect;
using host::TTreeNode;
using vtest::Capture;

namespace {

constexpr COLORREF kSilver = RGB(192, 192, 192);
constexpr COLORREF kGray = RGB(128, 128, 128);
constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr UINT kTextFormat = DT_VCENTER | DT_END_ELLIPSIS;

// A pixel after one stroke of the gray connecting-line pen: pen OR NOT screen.
constexpr COLORREF Merged(COLORREF screen) { return (0x808080 | ~screen) & 0xFFFFFF; }
constexpr COLORREF kLine = Merged(kSilver);  // on the default background

COLORREF Rgb(TColor c) { return static_cast<COLORREF>(host::ColorToRGB(c)) & 0xFFFFFF; }
COLORREF Shadow() { return GetSysColor(COLOR_BTNSHADOW); }
COLORREF Highlight() { return GetSysColor(COLOR_BTNHIGHLIGHT); }

// Reference drawings of texts, in a memory picture of the client's size.
class Reference {
public:
    Reference(TVarnelView* view, int width, int height, COLORREF background)
        : FBackground(background), FView(view), FSurface(width, height, background),
          FFont(FSurface.DC(), view->Font()->Handle()) {
        SetBkMode(FSurface.DC(), TRANSPARENT);
        SetTextColor(FSurface.DC(), Rgb(view->Font()->Color()));
    }

    void Text(const String& text, RECT r, COLORREF colour = CLR_INVALID) {
        if (colour != CLR_INVALID) SetTextColor(FSurface.DC(), colour);
        DrawTextW(FSurface.DC(), text.c_str(), static_cast<int>(text.size()), &r, kTextFormat);
        SetTextColor(FSurface.DC(), Rgb(FView->Font()->Color()));
    }
    bool Ink(int x, int y) const { return FSurface.Pixel(x, y) != FBackground; }
    int Width() const { return FSurface.Width(); }
    int Height() const { return FSurface.Height(); }

private:
    COLORREF FBackground;
    TVarnelView* FView;
    vtest::Surface FSurface;
    host::gdi::Selection FFont;
};

// The ink of the capture (pixels other than background) in [left, right) x [top, bottom)
// equals the ink of the reference there, except in the columns listed in skip.
::testing::AssertionResult InkMatches(const Capture& c, COLORREF background, const Reference& ref, int left, int top,
                                      int right, int bottom, std::vector<int> skip = {}) {
    int wrong = 0, refInk = 0;
    std::string first;
    for (int y = top; y < bottom; ++y)
        for (int x = std::max(left, 0); x < right; ++x) {
            if (std::find(skip.begin(), skip.end(), x) != skip.end()) continue;
            const bool expected = ref.Ink(x, y);
            refInk += expected;
            if ((c.Pixel(x, y) != background) != expected) {
                if (!wrong++)
                    first = "first at (" + std::to_string(x) + ", " + std::to_string(y) + "): " +
                            vtest::ColorText(c.Pixel(x, y)) + (expected ? ", text expected" : ", no text expected");
            }
        }
    if (wrong)
        return ::testing::AssertionFailure() << wrong << " pixels differ from the reference text in [" << left << ", "
                                             << right << ") x [" << top << ", " << bottom << "); " << first;
    return ::testing::AssertionSuccess() << refInk << " text pixels";
}

// The glyph's picture at (x, y) of the capture, pixel for pixel.
::testing::AssertionResult GlyphAt(const Capture& c, host::TBitmap* glyph, int x, int y) {
    for (int j = 0; j < glyph->Height(); ++j)
        for (int i = 0; i < glyph->Width(); ++i) {
            const COLORREF expected = Rgb(glyph->Canvas()->Pixels(i, j));
            if (c.Pixel(x + i, y + j) != expected)
                return ::testing::AssertionFailure()
                       << "glyph at (" << x << ", " << y << "): pixel (" << x + i << ", " << y + j << ") is "
                       << vtest::ColorText(c.Pixel(x + i, y + j)) << ", the glyph has " << vtest::ColorText(expected);
        }
    return ::testing::AssertionSuccess();
}

// Nothing but the background and connecting lines in [left, right) x [top, bottom),
// except in the columns listed in skip.
::testing::AssertionResult Empty(const Capture& c, int left, int top, int right, int bottom, std::vector<int> skip = {}) {
    for (int y = top; y < bottom; ++y)
        for (int x = std::max(left, 0); x < right; ++x)
            if (std::find(skip.begin(), skip.end(), x) == skip.end() && c.Pixel(x, y) != kSilver && c.Pixel(x, y) != kLine)
                return ::testing::AssertionFailure() << "(" << x << ", " << y << ") is " << vtest::ColorText(c.Pixel(x, y))
                                                     << " in [" << left << ", " << right << ") x [" << top << ", "
                                                     << bottom << ")";
    return ::testing::AssertionSuccess();
}

// A control on the test form, its tree built from the text form of TreeText.h, values
// from OnGetNodeData out of a table. No header band: its last pixel row would lie on the
// client's first row, which unselected rows do not paint over.
class RowPainting : public vtest::FormFixture<TVarnelView> {
protected:
    TVarnelView* CreateControl(host::TForm* form) override {
        auto* v = new TVarnelView(form);
        v->SetShowheaders(false);
        v->SetParent(form);
        v->SetBoundsRect(host::Bounds(10, 10, 340, 240));
        v->OnGetNodeData = [this](TTreeNode* Node, String& aData, bool& PwdChar, int& MaxLength) {
            EXPECT_TRUE(aData.empty());
            EXPECT_FALSE(PwdChar);
            auto it = values.find(Node);
            if (it == values.end()) return;
            aData = it->second.first;
            PwdChar = it->second.second;
            MaxLength = 3;  // not used by painting
        };
        return v;
    }

    void Build(const String& text) {
        nodes = treetext::Build(Control()->Items(), text);
        Control()->FullExpand();
        Control()->SetSelected(nullptr);
    }
    TTreeNode* N(const String& name) { return nodes.at(name); }

    // The rows as the control paints them without the focus; with it, and no row
    // selected, the first row shows a focus rectangle (FocusShowsWhileTheControlHasIt).
    Capture Paint() {
        if (!focused && ::GetFocus() == Control()->Handle()) ::SetFocus(Form()->Handle());
        if (focused) Control()->SetFocus();
        Control()->SetSelected(selected);
        Control()->Invalidate();
        Capture c = vtest::CaptureClient(Control()->Handle());
        width = c.Width();
        return c;
    }
    TRect Row(const String& name) { return N(name)->DisplayRect(false); }

    treetext::NodeMap nodes;
    std::map<TTreeNode*, std::pair<String, bool>> values;
    TTreeNode* selected = nullptr;
    bool focused = false;
    int width = 0;
};

}  // namespace

// Indent 19, rows 16 high, a level-1 node with children (collapsed) in state 2, default
// options, WidthOutline 150.
TEST_F(RowPainting, WorkedExample) {
    Build(L"R0:0 { A:2 { a1:1 } B:4 C:0 D:0 E:0 F:0 G:0 H:0 I:0 J:0 K:0 L:0 M:0 N:0 O:0 P:0 Q:0 } R1:0");
    N(L"A")->Collapse(false);
    N(L"A")->SetText(L"A caption that runs well past the end of the outline column");
    values[N(L"A")] = {L"A value that is long enough to run past the right edge of the row, surely", false};
    Control()->SetWidthOutline(150);
    Control()->SetTopItem(N(L"A"));
    ASSERT_EQ(Control()->Indent(), 19);
    const Capture c = Paint();
    ASSERT_EQ(Row(L"A"), (TRect{0, 0, width, 16})) << "the example needs A as the first row, 16 pixels high";
    const int W = width;

    // The lines: horizontal from (28, 8) to (38, 8), up from (28, 8) to (28, 0), down to
    // (28, 17) as B follows; end points left out. The glyph covers x 22..33, y 2..13.
    for (int x : {34, 35, 36, 37}) EXPECT_TRUE(vtest::PixelIs(c, x, 8, kLine));
    EXPECT_TRUE(vtest::PixelIs(c, 28, 1, kLine));
    EXPECT_TRUE(vtest::PixelIs(c, 28, 0, kSilver)) << "the upper end point is not painted";
    EXPECT_TRUE(vtest::PixelIs(c, 28, 14, kLine));
    EXPECT_TRUE(vtest::PixelIs(c, 28, 16, kLine)) << "the line runs into the next row's top pixel";
    EXPECT_TRUE(vtest::PixelIs(c, 28, 17, kLine)) << "where B's own line goes on";
    // R0's line at x 9 (R1 follows it), from y 0 through y 16; B paints y 16 too, which
    // the merge turns back.
    for (int y : {0, 1, 8, 14}) EXPECT_TRUE(vtest::PixelIs(c, 9, y, kLine));
    EXPECT_TRUE(vtest::PixelIs(c, 9, 16, kSilver));
    EXPECT_TRUE(vtest::PixelIs(c, 9, 17, kLine));

    // The glyphs.
    EXPECT_TRUE(GlyphAt(c, Control()->ButtonCollapsed(), 22, 2));
    EXPECT_TRUE(GlyphAt(c, Control()->ButtonChecked(), 38, 2));
    EXPECT_TRUE(Empty(c, 0, 0, 9, 15));
    EXPECT_TRUE(Empty(c, 10, 0, 22, 15));
    EXPECT_TRUE(Empty(c, 50, 0, 57, 15));

    // The caption in (57, 0, 150, 16), the value in (152, 0, W - 2, 16).
    Reference ref(Control(), W, 16, kSilver);
    ref.Text(N(L"A")->Text(), RECT{57, 0, 150, 16});
    ref.Text(values[N(L"A")].first, RECT{152, 0, W - 2, 16});
    EXPECT_TRUE(InkMatches(c, kSilver, ref, 50, 0, W - 1, 15, {149, 150}));

    // The split: white at x 150, gray at x 149, from y 0 down to the last row's bottom.
    const int bottom = Row(L"L").Bottom;
    for (int y : {0, 7, 15, 16, bottom - 1}) {
        EXPECT_TRUE(vtest::PixelIs(c, 150, y, kWhite));
        EXPECT_TRUE(vtest::PixelIs(c, 149, y, kGray));
    }
    // The grid: raised inner edges at the bottom and the right of the row only.
    EXPECT_TRUE(vtest::PixelIs(c, 151, 15, Shadow()));
    EXPECT_TRUE(vtest::PixelIs(c, W - 1, 5, Shadow()));
    EXPECT_TRUE(vtest::PixelIs(c, 151, 0, kSilver));
    EXPECT_TRUE(vtest::PixelIs(c, 0, 5, kSilver));
}

// The layout of each row across options and outline widths: which cells are reserved,
// which glyphs they show, where caption and value go.
TEST_F(RowPainting, LayoutAcrossOptionsAndOutlineWidths) {
    // level, state, children: P 0/1/yes, Q 1/7/yes, S 2/2/no, T 1/0/no, U 0/-1/yes, V 1/5/no
    Build(L"P:1 { Q:7 { S:2 } T:0 } U:-1 { V:5 }");
    values[N(L"P")] = {L"hello", true};
    values[N(L"Q")] = {L"", true};
    values[N(L"S")] = {L"a\U0001F600b", true};  // three characters, one of them a pair
    values[N(L"T")] = {L"plain", false};
    values[N(L"V")] = {L"x", true};
    const std::map<String, String> shown = {{L"P", L"*****"}, {L"Q", L""},  {L"S", L"***"},
                                            {L"T", L"plain"}, {L"U", L""}, {L"V", L"*"}};
    host::TImageList images(nullptr, 16, 16);
    {
        host::TBitmap blue;
        blue.SetSize(16, 16);
        blue.Canvas()->Brush()->SetColor(host::clBlue);
        blue.Canvas()->FillRect(TRect{0, 0, 16, 16});
        images.AddMasked(&blue, host::clFuchsia);
    }
    N(L"Q")->SetImageIndex(-1);
    Control()->SetImages(&images);

    enum Cell { none, expanded, nonChild, unchecked, checked, unoptioned, empty, image };
    struct RowCase {
        const wchar_t* node;
        std::vector<std::pair<Cell, int>> cells;  // what shows at which x
        int captionLeft;
    };
    const TTreeOptions defaults = DefaultTreeOptions;
    struct Case {
        const char* name;
        TTreeOptions options;
        int widthOutline;
        std::vector<RowCase> rows;
    } cases[] = {
        {"default options", defaults, 200,
         {{L"P", {{expanded, 0}, {unchecked, 19}}, 38},
          {L"Q", {{expanded, 19}, {empty, 38}}, 57},
          {L"S", {{empty, 38}, {checked, 57}}, 76},
          {L"T", {{empty, 19}}, 38},
          {L"U", {{expanded, 0}, {empty, 19}}, 38},
          {L"V", {{empty, 19}, {unoptioned, 38}}, 57}}},
        {"no options: captions at the row's left edge", TTreeOptions{}, 200,
         {{L"P", {}, 0}, {L"Q", {}, 0}, {L"S", {}, 0}, {L"T", {}, 0}, {L"U", {}, 0}, {L"V", {}, 0}}},
        {"glyph for nodes without children", defaults - totNopaintNoChilds, 200,
         {{L"S", {{nonChild, 38}, {checked, 57}}, 76}, {L"T", {{nonChild, 19}}, 38}, {L"V", {{nonChild, 19}}, 57}}},
        {"buttons without lines", defaults - totShowLines, 200,
         {{L"P", {{expanded, 0}, {unchecked, 19}}, 38}, {L"S", {{empty, 38}, {checked, 57}}, 76}}},
        {"lines without buttons", defaults - totShowButtons, 200,
         {{L"P", {{empty, 0}, {unchecked, 19}}, 38}, {L"Q", {{empty, 19}}, 57}}},
        {"no state cells", defaults - totShowLogic, 200,
         {{L"P", {{expanded, 0}}, 19}, {L"S", {{empty, 38}}, 57}}},
        {"images", defaults + totDrawImages, 200,
         {{L"P", {{expanded, 0}, {unchecked, 19}, {image, 38}}, 54},
          {L"Q", {{expanded, 19}, {empty, 38}}, 57},
          {L"S", {{checked, 57}, {image, 76}}, 92}}},
        // Cells whose right edge passes the outline width stay empty but keep their room.
        // (S: its lines cell ends at 54, its state cell at 73; both are left empty.)
        {"outline width 40", defaults, 40,
         {{L"P", {{expanded, 0}, {unchecked, 19}}, 38},
          {L"Q", {{expanded, 19}}, 57},
          {L"S", {}, 76},
          {L"V", {{empty, 19}}, 57}}},
        {"outline width 30", defaults, 30, {{L"Q", {{empty, 19}}, 57}, {L"U", {{expanded, 0}, {empty, 19}}, 38}}},
        // The split at x 0; caption and value (from x 2) share the row.
        {"outline width 0: the texts overlap", defaults, 0,
         {{L"Q", {{expanded, 19}, {empty, 38}}, 57}, {L"T", {}, 38}, {L"U", {{expanded, 0}, {empty, 19}}, 38}}},
        // Only the values show, from x -2: checked from the left edge, no cell may show.
        {"negative outline width", defaults, -4, {{L"P", {}, 38}, {L"S", {}, 76}, {L"V", {}, 57}}},
    };

    for (const auto& cs : cases) {
        SCOPED_TRACE(cs.name);
        Control()->SetTreeOptions(cs.options);
        Control()->SetWidthOutline(cs.widthOutline);
        const Capture c = Paint();
        const int W = width, WO = cs.widthOutline;
        const bool grid = cs.options.Contains(totDrawGrid);
        for (const auto& rc : cs.rows) {
            SCOPED_TRACE(host::ToUtf8(rc.node));
            const TRect r = Row(rc.node);
            ASSERT_EQ(r.Bottom - r.Top, 16);
            const int textBottom = grid ? r.Bottom - 1 : r.Bottom;
            for (const auto& [cell, x] : rc.cells) {
                host::TBitmap* glyph = nullptr;
                int gx = x, gy = r.Top + 2;
                switch (cell) {
                case expanded: glyph = Control()->ButtonExpanded(); gx = x + 3; break;
                case nonChild: glyph = Control()->ButtonNonChild(); gx = x + 3; break;
                case unchecked: glyph = Control()->ButtonUnChecked(); break;
                case checked: glyph = Control()->ButtonChecked(); break;
                case unoptioned: glyph = Control()->ButtonUnOptioned(); break;
                case image:
                    for (int y = r.Top; y < textBottom; ++y)
                        EXPECT_TRUE(vtest::PixelIs(c, x, y, RGB(0, 0, 255)) && vtest::PixelIs(c, x + 15, y, RGB(0, 0, 255)));
                    EXPECT_FALSE(vtest::PixelIs(c, x - 1, r.Top + 5, RGB(0, 0, 255)));
                    continue;
                case empty:
                case none: break;
                }
                if (glyph)
                    EXPECT_TRUE(GlyphAt(c, glyph, gx, gy)) << "cell at " << x;
                else
                    EXPECT_TRUE(Empty(c, x, r.Top, x + 19, textBottom, {WO - 1, WO})) << "cell at " << x;
            }
            // Caption and value: their ink and nothing else from the caption's left edge
            // to the value's right edge (the split columns aside).
            Reference ref(Control(), W, r.Bottom, kSilver);
            const int captionRight = WO != 0 ? WO : W;
            ref.Text(N(rc.node)->Text(), RECT{rc.captionLeft, r.Top, captionRight, r.Bottom});
            ref.Text(shown.at(rc.node), RECT{WO + 2, r.Top, W - 2, r.Bottom});
            const int from = WO < 0 ? 0 : WO == 0 ? rc.captionLeft : std::min(rc.captionLeft, WO + 2);
            EXPECT_TRUE(InkMatches(c, kSilver, ref, from, r.Top, W - 1, textBottom, {WO - 1, WO}))
                << "caption from " << rc.captionLeft;
        }
        if (WO == 0) {
            for (const wchar_t* n : {L"P", L"S", L"V"}) EXPECT_TRUE(vtest::PixelIs(c, 0, Row(n).Top + 3, kWhite));
        }
    }
    Control()->SetImages(nullptr);
}

// Connecting lines of the node's own column and of its ancestors.
TEST_F(RowPainting, ConnectingLines) {
    Build(L"P:0 { Q:0 { S:0 } T:0 } U:0 { V:0 }");
    for (auto& [name, node] : nodes) node->SetText(L"");  // nothing but lines and glyphs
    Control()->SetWidthOutline(200);
    const Capture c = Paint();
    struct Expect {
        const char* what;
        int x, y;
        COLORREF colour;
    } expects[] = {
        // P (level 0, U follows): its column x 9, down into Q's top pixel
        {"P across", 16, 8, kLine},
        {"P across, end point", 19, 8, kSilver},
        {"P up, end point", 9, 0, kSilver},
        {"P up", 9, 1, kLine},
        {"P down", 9, 14, kLine},
        // Q (level 1, T follows): its column x 28; P's column through its row
        {"Q across", 37, 24, kLine},
        {"Q across, end point", 38, 24, kSilver},
        {"Q up", 28, 17, kLine},
        {"Q down", 28, 30, kLine},
        {"P's column through Q", 9, 20, kLine},
        {"P's column at Q's top: P's line and Q's meet", 9, 16, kSilver},
        // S (level 2, last child): up only; Q's column (T follows) and P's column (U follows)
        {"S up", 47, 33, kLine},
        {"S no down", 47, 44, kSilver},
        {"Q's column through S", 28, 36, kLine},
        {"P's column through S", 9, 40, kLine},
        // T (level 1, last child of P): P's column, no line down
        {"P's column through T", 9, 52, kLine},
        {"T no down", 28, 60, kSilver},
        {"nothing left in S's column below it", 47, 52, kSilver},
        // V under U, the last top-level node: no ancestor line, no line down
        {"U's column not in V", 9, 84, kSilver},
        {"V up", 28, 81, kLine},
        {"V no down", 28, 92, kSilver},
    };
    for (const auto& e : expects) EXPECT_TRUE(vtest::PixelIs(c, e.x, e.y, e.colour)) << e.what;
}

// Selected rows: filled with SelectedBackgroundColor, the text in the inverse of its
// stored value (or black or white where the inverse would not read), sunken edges on all
// four sides, the lines merged on the fill; unselected rows have raised edges at the
// bottom and right only.
TEST_F(RowPainting, SelectedRowsAndGridEdges) {
    Build(L"P:0 { Q:0 } U:0");
    N(L"P")->SetText(L"WWWW");
    Control()->SetWidthOutline(200);
    struct Case {
        const char* name;
        TColor colour;
        COLORREF fill, text;
    } cases[] = {
        {"default gray: its inverse (127, 127, 127) would not read", host::clGray, kGray, RGB(0, 0, 0)},
        {"navy", host::clNavy, RGB(0, 0, 128), RGB(255, 255, 127)},
        // a system colour is inverted as stored: 0x8000000D -> bytes 0D 00 00
        {"highlight", host::clHighlight, GetSysColor(COLOR_HIGHLIGHT), RGB(242, 255, 255)},
    };
    selected = N(L"P");
    for (const auto& cs : cases) {
        SCOPED_TRACE(cs.name);
        Control()->SetSelBackgroundColor(cs.colour);
        const Capture c = Paint();
        const TRect p = Row(L"P"), q = Row(L"Q");
        const int W = width;
        EXPECT_TRUE(vtest::PixelIs(c, 120, p.Top + 8, cs.fill));
        EXPECT_TRUE(vtest::PixelIs(c, 120, p.Top, Shadow()));
        EXPECT_TRUE(vtest::PixelIs(c, 0, p.Top + 8, Shadow()));
        EXPECT_TRUE(vtest::PixelIs(c, 120, p.Bottom - 1, Highlight()));
        EXPECT_TRUE(vtest::PixelIs(c, W - 1, p.Top + 8, Highlight()));
        EXPECT_TRUE(vtest::PixelIs(c, 9, p.Top + 14, Merged(cs.fill))) << "P's line down on the fill";
        // The caption in its colour, where the reference puts it.
        Reference ref(Control(), W, p.Bottom, cs.fill);
        ref.Text(N(L"P")->Text(), RECT{19, p.Top, 200, p.Bottom}, cs.text);
        EXPECT_TRUE(InkMatches(c, cs.fill, ref, 19, p.Top + 1, 198, p.Bottom - 1));
        EXPECT_GT(c.CountColor(cs.text, 19, p.Top, 198, p.Bottom), 0);

        EXPECT_TRUE(vtest::PixelIs(c, 120, q.Top + 8, kSilver));
        EXPECT_TRUE(vtest::PixelIs(c, 120, q.Top, kSilver));
        EXPECT_TRUE(vtest::PixelIs(c, 0, q.Top + 8, kSilver));
        EXPECT_TRUE(vtest::PixelIs(c, 120, q.Bottom - 1, Shadow()));
        EXPECT_TRUE(vtest::PixelIs(c, W - 1, q.Top + 8, Shadow()));
    }

    // Without the grid option no edges at all.
    Control()->SetTreeOptions(DefaultTreeOptions - totDrawGrid);
    const Capture c = Paint();
    const TRect q = Row(L"Q");
    EXPECT_TRUE(vtest::PixelIs(c, 120, q.Bottom - 1, kSilver));
    EXPECT_TRUE(vtest::PixelIs(c, width - 1, q.Top + 8, kSilver));
    EXPECT_TRUE(vtest::PixelIs(c, 120, Row(L"P").Top, Rgb(host::clHighlight)));
}

// The selected row's text colour: the inverse of the background as stored, unless the
// lumas ((299 R + 587 G + 114 B) / 1000) of the inverse and of the background are less
// than 64 apart; then black on a background of luma 128 or more, white on a darker one.
TEST(SelectedTextColor, TheInverseUnlessItWouldNotRead) {
    const TColor black = host::clBlack, white = host::clWhite;
    auto rgb = [](int r, int g, int b) { return static_cast<TColor>(RGB(r, g, b)); };
    struct Case {
        const char* name;
        TColor background;
        TColor text;
    } cases[] = {
        {"clGray: 127 on 128, luma 128", host::clGray, black},
        {"gray 127: 128 on 127, dark", rgb(127, 127, 127), white},
        {"gray 150: 45 apart, light", rgb(150, 150, 150), black},
        {"gray 100: 55 apart, dark", rgb(100, 100, 100), white},
        {"gray 96: 63 apart", rgb(96, 96, 96), white},
        {"gray 95: 65 apart", rgb(95, 95, 95), rgb(160, 160, 160)},
        {"64 apart exactly: the inverse reads", rgb(75, 75, 255), rgb(180, 180, 0)},
        {"luma 128 exactly counts as light", rgb(120, 130, 140), black},
        {"olive: 28 apart", host::clOlive, white},
        {"dark gray 64", rgb(64, 64, 64), rgb(191, 191, 191)},
        {"navy", host::clNavy, rgb(255, 255, 127)},
        {"teal", host::clTeal, rgb(255, 127, 127)},
        {"silver", host::clSilver, rgb(63, 63, 63)},
        {"white", white, black},
        {"black", black, white},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(vtest::ColorText(static_cast<COLORREF>(SelectedTextColor(c.background))),
                  vtest::ColorText(static_cast<COLORREF>(c.text)));
    }
}

// The default selected row reads: on its clGray fill the caption and the value are black
// where a reference drawing puts their ink (their inverse, (127, 127, 127), was next to
// invisible).
TEST_F(RowPainting, TheDefaultSelectedRowReads) {
    Build(L"A:0 B:0");
    N(L"A")->SetText(L"The selected caption");
    values[N(L"A")] = {L"and its value", false};
    Control()->SetWidthOutline(150);
    ASSERT_EQ(Control()->SelectedBackgroundColor(), host::clGray);
    selected = N(L"A");
    const Capture c = Paint();
    const TRect a = Row(L"A");
    const int W = width;

    // A level-0 node without a state: the caption in (19, top, 150, bottom), the value in
    // (152, top, W - 2, bottom). The sunken edge takes the row's outer pixels, the split
    // the columns 149 and 150.
    Reference ref(Control(), W, a.Bottom, kGray);
    ref.Text(N(L"A")->Text(), RECT{19, a.Top, 150, a.Bottom}, RGB(0, 0, 0));
    ref.Text(values[N(L"A")].first, RECT{152, a.Top, W - 2, a.Bottom}, RGB(0, 0, 0));
    struct Column {
        const char* what;
        int left, right;
    } columns[] = {{"caption", 20, 148}, {"value", 152, W - 2}};
    for (const auto& col : columns) {
        SCOPED_TRACE(col.what);
        EXPECT_TRUE(InkMatches(c, kGray, ref, col.left, a.Top + 1, col.right, a.Bottom - 1));
        EXPECT_GT(c.CountColor(RGB(0, 0, 0), col.left, a.Top + 1, col.right, a.Bottom - 1), 0) << "black text";
        EXPECT_EQ(c.CountColor(RGB(127, 127, 127), col.left, a.Top + 1, col.right, a.Bottom - 1), 0)
            << "the unreadable inverse";
        // Black ink on gray: nothing lighter than the fill.
        for (int y = a.Top + 1; y < a.Bottom - 1; ++y)
            for (int x = col.left; x < col.right; ++x) {
                const COLORREF p = c.Pixel(x, y);
                ASSERT_TRUE(GetRValue(p) <= 128 && GetGValue(p) <= 128 && GetBValue(p) <= 128)
                    << "(" << x << ", " << y << ") is " << vtest::ColorText(p);
            }
    }
}

// The value comes from OnGetNodeData for every painted row, every cycle.
TEST_F(RowPainting, ValueAskedForEveryRowOfEveryCycle) {
    Build(L"P:0 { Q:0 } U:0");
    std::vector<std::string> asked;
    Control()->OnGetNodeData = [&](TTreeNode* Node, String&, bool&, int&) { asked.push_back(host::ToUtf8(Node->Text())); };
    Paint();
    asked.clear();
    Paint();
    EXPECT_EQ(asked, (std::vector<std::string>{"P", "Q", "U"}));
}

namespace varnel {
struct VarnelViewTestAccess {
    static void SetLineVisible(TVarnelView* view, bool value) { view->FLineVisible = value; }
};
}  // namespace varnel

// While the column-split line is being dragged (FLineVisible), rows are painted without
// the ancestors' lines; the node's own lines and button stay.
TEST_F(RowPainting, NoAncestorLinesWhileTheSplitLineShows) {
    Build(L"P:0 { Q:0 { S:0 } T:0 } U:0");
    for (auto& [name, node] : nodes) node->SetText(L"");
    Control()->SetWidthOutline(200);
    struct Expect {
        const char* what;
        int x, y;
        COLORREF normal, dragging;
    } expects[] = {
        {"P's column through Q", 9, 20, kLine, kSilver},
        {"P's column through S", 9, 40, kLine, kSilver},
        {"Q's column through S", 28, 36, kLine, kSilver},
        {"P's own line down", 9, 14, kLine, kLine},
        {"S's own line up", 47, 33, kLine, kLine},
        {"S's own line across", 50, 40, kLine, kLine},
    };
    for (bool dragging : {false, true}) {
        SCOPED_TRACE(dragging ? "split line showing" : "no split line");
        VarnelViewTestAccess::SetLineVisible(Control(), dragging);
        const Capture c = Paint();
        VarnelViewTestAccess::SetLineVisible(Control(), false);
        for (const auto& e : expects) EXPECT_TRUE(vtest::PixelIs(c, e.x, e.y, dragging ? e.dragging : e.normal)) << e.what;
        EXPECT_TRUE(GlyphAt(c, Control()->ButtonExpanded(), 22, 18));
    }
}

// The focus shows while the control has it: on the selected row by the selection colour,
// and while no row is selected as a focus rectangle just inside the first row's edges.
// Moving the focus or the selection repaints it without further help.
TEST_F(RowPainting, FocusShowsWhileTheControlHasIt) {
    Build(L"P:0 Q:0 R:0");
    for (auto& [name, node] : nodes) node->SetText(L"");  // no ink but the focus
    Control()->SetWidthOutline(100);
    // Pixels of the focus rectangle's top line (one pixel inside the row) right of the
    // split, where the row has nothing else.
    auto dots = [this](const Capture& c, const String& name) {
        const TRect r = Row(name);
        return (c.Width() - 113) - c.CountColor(kSilver, 110, r.Top + 1, c.Width() - 3, r.Top + 2);
    };
    auto capture = [this] { return vtest::CaptureClient(Control()->Handle()); };
    focused = true;
    Capture c = Paint();
    ASSERT_EQ(Control()->Selected(), nullptr);
    EXPECT_GT(dots(c, L"P"), (c.Width() - 113) / 3) << "the focus rectangle on the first row";
    EXPECT_EQ(dots(c, L"Q"), 0);
    EXPECT_TRUE(vtest::PixelIs(c, 120, Row(L"P").Top + 8, kSilver));

    ::SetFocus(Form()->Handle());
    c = capture();
    EXPECT_EQ(dots(c, L"P"), 0) << "gone with the focus";

    Control()->SetFocus();
    c = capture();
    if (Control()->Selected() == N(L"P"))  // the native control may select the first row as it takes the focus
        EXPECT_TRUE(vtest::PixelIs(c, 120, Row(L"P").Top + 8, kGray));
    else
        EXPECT_GT(dots(c, L"P"), (c.Width() - 113) / 3) << "back with the focus";

    Control()->SetSelected(N(L"Q"));
    c = capture();
    EXPECT_EQ(dots(c, L"P"), 0);
    EXPECT_TRUE(vtest::PixelIs(c, 120, Row(L"Q").Top + 8, kGray)) << "the selected row shows the focus";

    Control()->SetSelected(nullptr);
    c = capture();
    EXPECT_GT(dots(c, L"P"), (c.Width() - 113) / 3) << "no row selected any more";
    EXPECT_TRUE(vtest::PixelIs(c, 120, Row(L"Q").Top + 8, kSilver));
}
