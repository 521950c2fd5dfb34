// The control, its glyphs and its editors at a system DPI above 96: this suite runs in
// lanes whose Wine prefix has 144 and 192 DPI (VARNEL_EXPECT_DPI names it), and checks
// every length the control is given at 96 DPI at its scaled size and place: the header
// band and its split, the glyph cells and the glyphs drawn in them, the state-glyph and
// split zones of the mouse at their ends, a drag's width stored at 96 DPI, the editor's
// margins and button, the check list's strip, the pop-up list's height, an application's
// glyph scaled, and a DPI change that lays the control out again in the same windows.
//
// Expected sizes are computed here with the platform's own rounding (MulDiv), and
// expected pictures from the glyphs as the test itself reads them: the package's picture
// drawn for the DPI where the package has one, else for a whole-number factor the 96-DPI
// picture with every pixel repeated (the area filter must not blur it).

#include "FormFixture.h"
#include "Platform.h"
#include "treeview/VarnelView.h"

#include "inplace/CheckListBox.h"
#include "inplace/VarnelEdit.h"

#include "host/Dpi.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

using namespace varnel;
using host::String;
using host::TRect;
using host::TTreeNode;
using vtest::Capture;

namespace {

// The process draws for its monitor's DPI, as an application using the package does.
const bool kAware = host::EnablePerMonitorDpiAwareness();

constexpr COLORREF kSilver = RGB(192, 192, 192);

HMODULE PackageModule() { return GetModuleHandleW(VARNEL_PACKAGE_FILE); }

COLORREF Rgb(host::TColor c) { return static_cast<COLORREF>(host::ColorToRGB(c)) & 0xFFFFFF; }

// The DPI the lane promises, 0 when the suite runs outside such a lane.
int ExpectedDpi() {
    const char* value = std::getenv("VARNEL_EXPECT_DPI");
    return value ? std::atoi(value) : 0;
}

// A picture as the test expects a glyph drawn: one colour per pixel, top row first.
struct Picture {
    int Width = 0, Height = 0;
    std::vector<COLORREF> Pixels;
    COLORREF At(int x, int y) const { return Pixels[static_cast<std::size_t>(y) * Width + x]; }
};

Picture Read(host::TBitmap& bitmap) {
    Picture p{bitmap.Width(), bitmap.Height(), {}};
    for (int y = 0; y < p.Height; ++y)
        for (int x = 0; x < p.Width; ++x) p.Pixels.push_back(Rgb(bitmap.Canvas()->Pixels(x, y)));
    return p;
}

// Every pixel repeated Factor times across and down.
Picture Repeated(const Picture& p, int factor) {
    Picture r{p.Width * factor, p.Height * factor, {}};
    for (int y = 0; y < r.Height; ++y)
        for (int x = 0; x < r.Width; ++x) r.Pixels.push_back(p.At(x / factor, y / factor));
    return r;
}

// The capture shows picture p with its top-left corner at (x, y).
::testing::AssertionResult PictureAt(const Capture& c, const Picture& p, int x, int y) {
    for (int j = 0; j < p.Height; ++j)
        for (int i = 0; i < p.Width; ++i)
            if (c.Pixel(x + i, y + j) != p.At(i, j))
                return ::testing::AssertionFailure()
                       << p.Width << " x " << p.Height << " picture at (" << x << ", " << y << "): pixel (" << x + i
                       << ", " << y + j << ") is " << vtest::ColorText(c.Pixel(x + i, y + j)) << ", expected "
                       << vtest::ColorText(p.At(i, j));
    return ::testing::AssertionSuccess();
}

// The smallest rectangle holding every pixel of [r) other than background.
TRect InkBounds(const Capture& c, const TRect& r, COLORREF background) {
    TRect ink{r.Right, r.Bottom, r.Left, r.Top};
    for (int y = r.Top; y < r.Bottom; ++y)
        for (int x = r.Left; x < r.Right; ++x)
            if (c.Pixel(x, y) != background) {
                ink.Left = std::min(ink.Left, x);
                ink.Top = std::min(ink.Top, y);
                ink.Right = std::max(ink.Right, x + 1);
                ink.Bottom = std::max(ink.Bottom, y + 1);
            }
    return ink;
}

std::string Text(const TRect& r) {
    return "(" + std::to_string(r.Left) + ", " + std::to_string(r.Top) + ", " + std::to_string(r.Right) + ", " +
           std::to_string(r.Bottom) + ")";
}

class ScaledView : public vtest::FormFixture<TVarnelView> {
protected:
    void SetUp() override {
        ASSERT_TRUE(kAware) << "the process could not declare its DPI awareness";
        vtest::FormFixture<TVarnelView>::SetUp();
        if (HasFatalFailure()) return;
        if (const int expected = ExpectedDpi()) {
            ASSERT_EQ(host::SystemDpi(), expected) << "the lane's prefix runs at another system DPI";
            ASSERT_EQ(View()->CurrentDpi(), expected);
        }
    }

    TVarnelView* CreateControl(host::TForm* form) override {
        form->SetBounds(60, 60, 900, 700);
        auto* v = new TVarnelView(form);
        v->SetParent(form);
        v->SetBoundsRect(host::Bounds(10, 10, 700, 500));
        v->OnGetNodeData = [this](TTreeNode* node, String& data, bool&, int&) {
            if (node == valued) data = L"value";
        };
        return v;
    }

    TVarnelView* View() const { return Control(); }
    HWND Wnd() const { return Control()->Handle(); }
    // The editor the program opens on the node, the focus in the control; none when hidden.
    TVarnelEdit* OpenEditor(TTreeNode* node) {
        View()->SetSelected(node);
        View()->SetFocus();
        View()->ShowEditor();
        vtest::PumpMessages();
        TVarnelEdit* editor = View()->InplaceEditor();
        return editor && editor->Visible() ? editor : nullptr;
    }
    int Dpi() const { return Control()->CurrentDpi(); }
    // A length given at 96 DPI, at the control's DPI.
    int S(int value) const { return MulDiv(value, Dpi(), 96); }

    Capture Paint() {
        ::InvalidateRect(Wnd(), nullptr, TRUE);
        return vtest::CaptureClient(Wnd());
    }

    // The client area's top-left corner in window coordinates.
    POINT ClientOrigin() const {
        RECT window;
        ::GetWindowRect(Wnd(), &window);
        POINT origin{0, 0};
        ::ClientToScreen(Wnd(), &origin);
        return POINT{origin.x - window.left, origin.y - window.top};
    }

    // The glyph as the test expects it drawn at the control's DPI.
    Picture ExpectedGlyph(const wchar_t* resource, host::TBitmap* at96) const {
        const String name = String(resource) + L"_" + std::to_wstring(Dpi());
        if (::FindResourceW(PackageModule(), name.c_str(), RT_BITMAP)) {
            host::TBitmap drawn;
            drawn.LoadFromResourceName(PackageModule(), name);
            EXPECT_EQ(drawn.Width(), S(at96->Width())) << "the package's picture for the DPI has the glyph's size there";
            return Read(drawn);
        }
        EXPECT_EQ(Dpi() % 96, 0) << "the package has a picture for every DPI that is not a whole-number factor";
        return Repeated(Read(*at96), Dpi() / 96);
    }

    TTreeNode* valued = nullptr;
};

}  // namespace

// The lane's DPI is what the platform reports for the control's window; without the DPI
// functions the control takes the screen's DPI, and the system metrics scale from it.
TEST_F(ScaledView, TheWindowsDpiAndTheFallbackWithoutDpiFunctions) {
    HDC screen = ::GetDC(nullptr);
    const int screenDpi = ::GetDeviceCaps(screen, LOGPIXELSX);
    ::ReleaseDC(nullptr, screen);
    EXPECT_EQ(host::WindowDpi(Wnd()), screenDpi);
    host::UseDpiFunctions(false);
    struct Restore {
        ~Restore() { host::UseDpiFunctions(true); }
    } restore;
    EXPECT_EQ(host::WindowDpi(Wnd()), screenDpi);
    EXPECT_EQ(host::SystemDpi(), screenDpi);
    const int scrollBar = ::GetSystemMetrics(SM_CXVSCROLL);
    EXPECT_EQ(host::SystemMetricForDpi(SM_CXVSCROLL, screenDpi), scrollBar);
    EXPECT_EQ(host::SystemMetricForDpi(SM_CXVSCROLL, 2 * screenDpi), 2 * scrollBar);
}

// HeadersHeight and WidthOutline stay what the application set; the band is HeadersHeight
// at the DPI (the border it overlaps is the platform's, not scaled), and the header split
// stands at WidthOutline at the DPI.
TEST_F(ScaledView, HeaderBandAndItsSplitAtTheDpi) {
    struct Case {
        bool flat;
        int height;
    } cases[] = {{false, 17}, {false, 30}, {true, 17}, {true, 30}};
    View()->SetWidthOutline(120);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.flat ? "flat" : "3-D") + ", HeadersHeight " + std::to_string(c.height));
        View()->SetFlat(c.flat);
        View()->SetHeadersHeight(c.height);
        vtest::PumpMessages();
        EXPECT_EQ(View()->HeadersHeight(), c.height);
        EXPECT_EQ(View()->WidthOutline(), 120);
        const POINT origin = ClientOrigin();
        EXPECT_EQ(origin.y, c.flat ? 4 + S(c.height) - 2 : 2 + S(c.height) - 1);
        EXPECT_EQ(origin.x, c.flat ? 4 : 2);
        if (c.flat) continue;
        // The first cell's raised edge ends left of the split, the second begins on it.
        const Capture w = vtest::CaptureWindow(Wnd());
        const int y = 2 + S(c.height) / 2;
        EXPECT_TRUE(vtest::PixelIs(w, 2 + S(120) - 1, y, GetSysColor(COLOR_3DDKSHADOW)));
        EXPECT_TRUE(vtest::PixelIs(w, 2 + S(120), y, GetSysColor(COLOR_3DLIGHT)));
        EXPECT_TRUE(vtest::PixelIs(w, 2 + S(120) - 2, y, GetSysColor(COLOR_3DSHADOW)));
    }
}

// The glyph cells are Indent at the DPI wide, the glyphs drawn at their size at the DPI,
// centred in the row whose height follows the font.
TEST_F(ScaledView, GlyphCellsAndGlyphsAtTheDpi) {
    View()->SetShowheaders(false);
    View()->SetWidthOutline(300);
    View()->SetTreeOptions(DefaultTreeOptions - totNopaintNoChilds - totDrawGrid);
    TTreeNode* root = View()->Items()->Add(nullptr, L"Root");
    root->SetStateIndex(NodeState::Checked);
    TTreeNode* child = View()->Items()->AddChild(root, L"Child");
    child->SetStateIndex(NodeState::OptionSet);
    TTreeNode* leaf = View()->Items()->AddChild(root, L"Leaf");
    leaf->SetStateIndex(NodeState::Unchecked);
    root->SetExpanded(true);
    // A selected row: no focus rectangle in the first row crossing its glyphs.
    View()->SetSelected(leaf);
    vtest::PumpMessages();
    const int indent = S(View()->Indent());
    const int glyph = S(12);

    const Capture c = Paint();
    struct Expect {
        const char* what;
        TTreeNode* node;
        const wchar_t* resource;
        host::TBitmap* at96;
        bool stateCell;  // else the lines-and-buttons cell
    } expects[] = {
        {"expanded button", root, L"BUTTONEXPANDED", View()->ButtonExpanded(), false},
        {"checked", root, L"BUTTONCHECKED", View()->ButtonChecked(), true},
        {"no-child button", child, L"BUTTONNONCHILD", View()->ButtonNonChild(), false},
        {"option set", child, L"BUTTONOPTIONED", View()->ButtonOptioned(), true},
        {"unchecked", leaf, L"BUTTONUNCHECKED", View()->ButtonUnChecked(), true},
    };
    for (const Expect& e : expects) {
        SCOPED_TRACE(e.what);
        const TRect row = e.node->DisplayRect(false);
        const int height = row.Bottom - row.Top;
        ASSERT_GE(height, glyph + 1) << "the row's height follows the font, which grew with the DPI";
        const int cell = (e.node->Level() + (e.stateCell ? 1 : 0)) * indent;
        int x, y;
        if (e.stateCell) {
            x = cell;
            y = (height - glyph) / 2 + row.Top;
        } else {
            x = (indent - glyph) / 2 + cell;
            y = (height - 1 - glyph) / 2 + row.Top + 1;
        }
        EXPECT_TRUE(PictureAt(c, ExpectedGlyph(e.resource, e.at96), x, y));
    }
    // The caption starts after the state cell: nothing of it left of there.
    const TRect row = leaf->DisplayRect(false);
    const TRect ink = InkBounds(c, TRect{3 * indent, row.Top, S(300) - 2, row.Bottom}, kSilver);
    EXPECT_GE(ink.Left, 3 * indent) << Text(ink);
}

// An application's own glyph is taken as a 96-DPI picture and drawn at its size at the
// DPI: whole pixels repeated for a whole-number factor, blended only between its two
// colours otherwise.
TEST_F(ScaledView, AnApplicationsGlyphIsScaledToo) {
    View()->SetShowheaders(false);
    host::TBitmap own;
    own.SetSize(10, 6);
    own.Canvas()->Brush()->SetColor(host::clRed);
    own.Canvas()->FillRect(TRect{0, 0, 5, 6});
    own.Canvas()->Brush()->SetColor(host::clBlue);
    own.Canvas()->FillRect(TRect{5, 0, 10, 6});
    View()->SetButtonChecked(&own);
    TTreeNode* node = View()->Items()->Add(nullptr, L"Node");
    node->SetStateIndex(NodeState::Checked);
    vtest::PumpMessages();

    const Capture c = Paint();
    const TRect row = node->DisplayRect(false);
    const int x = S(View()->Indent()), y = (row.Bottom - row.Top - S(6)) / 2 + row.Top;
    // The state cell, inside the focus rectangle's rows.
    const TRect ink = InkBounds(c, TRect{x, row.Top + 2, x + S(View()->Indent()), row.Bottom - 2}, kSilver);
    EXPECT_EQ(Text(ink), Text(TRect{x, y, x + S(10), y + S(6)})) << "the glyph's size at the DPI, in its place";
    if (Dpi() % 96 == 0) {
        EXPECT_TRUE(PictureAt(c, Repeated(Read(own), Dpi() / 96), x, y));
    } else {
        for (int j = 0; j < S(6); ++j) {
            EXPECT_TRUE(vtest::PixelIs(c, x, y + j, RGB(255, 0, 0)));
            EXPECT_TRUE(vtest::PixelIs(c, x + S(10) - 1, y + j, RGB(0, 0, 255)));
            // The column across the colours' boundary is a blend of both, nothing else.
            const COLORREF mid = c.Pixel(x + S(10) / 2, y + j);
            EXPECT_EQ(GetGValue(mid), 0) << vtest::ColorText(mid);
            EXPECT_NEAR(GetRValue(mid) + GetBValue(mid), 255, 1) << vtest::ColorText(mid);
            EXPECT_TRUE(GetRValue(mid) > 0 && GetBValue(mid) > 0) << vtest::ColorText(mid);
        }
    }
}

// A left press toggles inside the state-glyph zone, (level + 1) x Indent to one Indent
// further, both ends included, at the DPI; just outside it selects only.
TEST_F(ScaledView, TheStateGlyphZoneAtItsScaledEnds) {
    View()->SetShowheaders(false);
    View()->SetWidthOutline(300);
    TTreeNode* other = View()->Items()->Add(nullptr, L"Other");
    TTreeNode* node = View()->Items()->Add(nullptr, L"Node");
    node->SetStateIndex(NodeState::Unchecked);
    vtest::PumpMessages();
    const int lo = S(View()->Indent()), hi = lo + S(View()->Indent());
    const TRect row = node->DisplayRect(false);
    struct Case {
        int x;
        bool toggles;
    } cases[] = {{lo - 1, false}, {lo, true}, {hi, true}, {hi + 1, false}, {(lo + hi) / 2, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE("x " + std::to_string(c.x));
        View()->SetSelected(other);
        const int before = node->StateIndex();
        vtest::Click(View(), c.x, (row.Top + row.Bottom) / 2);
        EXPECT_EQ(node->StateIndex() != before, c.toggles);
        if (!c.toggles) {
            EXPECT_EQ(View()->Selected(), node);
        }
    }
}

// The split zone reaches 3 pixels at 96 DPI either side of the split at the DPI; a drag
// stores the width it ends at as a 96-DPI length.
TEST_F(ScaledView, TheSplitZoneAtItsScaledEndsAndADragStoresA96DpiWidth) {
    View()->SetWidthOutline(100);
    for (int i = 0; i < 3; ++i) View()->Items()->Add(nullptr, L"node " + std::to_wstring(i));
    vtest::PumpMessages();
    auto bandPoint = [this](int x) {
        POINT p{x, -5};
        ::ClientToScreen(Wnd(), &p);
        return p;
    };
    auto hover = [&](int x) {
        const POINT p = bandPoint(x);
        ::SetCursorPos(p.x, p.y);
        ::SendMessageW(Wnd(), WM_SETCURSOR, reinterpret_cast<WPARAM>(Wnd()), MAKELPARAM(HTSIZE, WM_MOUSEMOVE));
        return ::GetCursor();
    };
    const HCURSOR sizing = ::LoadCursorW(nullptr, IDC_SIZEWE);
    const int split = S(100), zone = S(3);
    struct Case {
        int x;
        bool inZone;
    } cases[] = {{split - zone - 1, false}, {split - zone, true}, {split, true}, {split + zone, true},
                 {split + zone + 1, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE("x " + std::to_string(c.x));
        EXPECT_EQ(hover(c.x) == sizing, c.inZone);
    }

    hover(split);
    const POINT press = bandPoint(split);
    ::SendMessageW(Wnd(), WM_NCLBUTTONDOWN, HTSIZE, vtest::PointLParam(press.x, press.y));
    ::SendMessageW(Wnd(), WM_MOUSEMOVE, MK_LBUTTON, vtest::PointLParam(S(150), 10));
    ::SendMessageW(Wnd(), WM_LBUTTONUP, 0, vtest::PointLParam(S(150), 10));
    vtest::PumpMessages();
    EXPECT_EQ(View()->WidthOutline(), 150);
    EXPECT_EQ(hover(S(150) + zone) == sizing, true) << "the zone moved with the split";
}

// A drag that ends while the editor is open moves the editor to the new split: its left
// edge at the split at the DPI + 2 at the DPI.
TEST_F(ScaledView, TheEndOfADragMovesAnOpenEditorToTheSplitAtTheDpi) {
    View()->SetWidthOutline(100);
    TTreeNode* node = View()->Items()->Add(nullptr, L"Node");
    valued = node;
    TVarnelEdit* editor = OpenEditor(node);
    ASSERT_TRUE(editor) << "the editor did not open";
    ASSERT_EQ(editor->Left(), S(100) + S(2));

    POINT band{S(100), -5};
    ::ClientToScreen(Wnd(), &band);
    ::SetCursorPos(band.x, band.y);
    ::SendMessageW(Wnd(), WM_SETCURSOR, reinterpret_cast<WPARAM>(Wnd()), MAKELPARAM(HTSIZE, WM_MOUSEMOVE));
    ::SendMessageW(Wnd(), WM_NCLBUTTONDOWN, HTSIZE, vtest::PointLParam(band.x, band.y));
    ::SendMessageW(Wnd(), WM_MOUSEMOVE, MK_LBUTTON, vtest::PointLParam(S(150), 10));
    ::SendMessageW(Wnd(), WM_LBUTTONUP, 0, vtest::PointLParam(S(150), 10));
    vtest::PumpMessages();
    ASSERT_EQ(View()->WidthOutline(), 150);
    ASSERT_TRUE(editor->Visible());
    EXPECT_EQ(editor->Left(), S(150) + S(2));
    EXPECT_EQ(editor->Left() + editor->Width(), node->DisplayRect(false).Right - S(2));
    View()->aHideEditor();
}

// The editor over the value cell: WidthOutline + 2 to 2 short of the row's end, its text
// area 2 in, and the ellipsis button the scroll bar's width at the DPI (the lane's system
// DPI, so the system's own metric) with its three dots one eighth of it.
TEST_F(ScaledView, TheEditorsMarginsAndButtonAtTheDpi) {
    View()->SetWidthOutline(100);
    View()->OnGetEditStyle = [](TTreeNode*, TEditStyle& style) { style = etsEllipsis; };
    TTreeNode* node = View()->Items()->Add(nullptr, L"Node");
    valued = node;
    TVarnelEdit* editor = OpenEditor(node);
    ASSERT_TRUE(editor) << "the editor did not open";
    const TRect row = node->DisplayRect(false);
    EXPECT_EQ(editor->Left(), S(100) + S(2));
    EXPECT_EQ(editor->Left() + editor->Width(), row.Right - S(2));
    EXPECT_EQ(editor->ButtonWidth(), ::GetSystemMetrics(SM_CXVSCROLL));
    // The text area (the edit keeps margins of its font inside it): its top, and how far
    // an all-selected text too long for it is highlighted.
    RECT area{};
    ::SendMessageW(editor->Handle(), EM_GETRECT, 0, reinterpret_cast<LPARAM>(&area));
    // A platform that ignores the text area while the text is wider than the edit keeps the
    // edit's own, from the top row; its answer is checked instead.
    const bool platformsOwn =
        area.top == 0 && vtest::PlatformShows(vtest::TPlatformBehaviour::EditKeepsFormattingRectForWideText);
    if (!platformsOwn) {
        EXPECT_EQ(area.top, S(2));
        EXPECT_GE(area.left, S(2));
    }
    const int right = editor->Width() - S(2) - editor->ButtonWidth();
    editor->SetText(String(100, L'W'));
    editor->SelectAll();
    {
        const Capture shot = vtest::CaptureClient(editor->Handle());
        const COLORREF highlight = Rgb(host::clHighlight);
        if (platformsOwn) {
            EXPECT_GT(shot.CountColor(highlight, 0, 0, shot.Width(), S(2)), 0) << "from the top row";
        } else {
            EXPECT_EQ(shot.CountColor(highlight, right, 0, shot.Width(), shot.Height()), 0) << "right of the text area";
            EXPECT_GT(shot.CountColor(highlight, right - S(6), S(2), right, shot.Height()), 0) << "up to its right end";
            EXPECT_EQ(shot.CountColor(highlight, 0, 0, shot.Width(), S(2)), 0) << "above its top";
        }
    }

    const Capture c = vtest::CaptureClient(editor->Handle());
    const int w = editor->ButtonWidth() / 8;
    EXPECT_EQ(c.CountColor(RGB(0, 0, 0), editor->Width() - editor->ButtonWidth() + 2, 2, editor->Width() - 2,
                           editor->Height() - 2),
              3 * w * w)
        << "three black squares of the button's width / 8";
}

// The pick list's rows follow the font; it is at most 8 rows and 4 pixels at 96 DPI high.
TEST_F(ScaledView, ThePopUpListsHeightAtTheDpi) {
    View()->SetWidthOutline(100);
    std::vector<String> captions;
    View()->OnGetEditStyle = [](TTreeNode*, TEditStyle& style) { style = etsPickList; };
    View()->OnGetPicklist = [&captions](TTreeNode*, host::TStrings*& list) {
        for (const String& s : captions) list->Add(s);
    };
    TTreeNode* node = View()->Items()->Add(nullptr, L"Node");
    View()->SetSelected(node);
    View()->SetFocus();
    for (int n : {0, 3, 12}) {
        SCOPED_TRACE(std::to_string(n) + " items");
        captions.clear();
        for (int i = 0; i < n; ++i) captions.push_back(L"Item " + std::to_wstring(i));
        View()->ShowEditor();
        TVarnelEdit* editor = View()->InplaceEditor();
        ASSERT_TRUE(editor);
        editor->DropDown();
        ASSERT_TRUE(editor->ListVisible());
        host::TCustomListBox* list = editor->DropList();
        if (n == 0) EXPECT_EQ(list->Height(), S(4));
        else EXPECT_EQ(list->ClientHeight(), list->ItemHeight() * std::min(n, 8));
        editor->CloseUp(false);
        View()->aHideEditor();
    }
}

// A DPI change heard by the form lays everything out for the new DPI in the same windows:
// the band, the glyphs, the editor's place, margins and button, and the form's font and
// rectangle.
TEST_F(ScaledView, ADpiChangeLaysTheControlOutAgainInItsWindows) {
    View()->SetWidthOutline(100);
    View()->OnGetEditStyle = [](TTreeNode*, TEditStyle& style) { style = etsEllipsis; };
    TTreeNode* node = View()->Items()->Add(nullptr, L"Node");
    TTreeNode* checked = View()->Items()->Add(nullptr, L"Checked");
    checked->SetStateIndex(NodeState::Checked);
    // The check box's ink in its cell, inside the row's focus and grid edges.
    auto glyphInk = [&] {
        const Capture c = Paint();
        const TRect row = checked->DisplayRect(false);
        const int x = S(View()->Indent());
        return InkBounds(c, TRect{x, row.Top + 2, x + S(View()->Indent()), row.Bottom - 2}, kSilver);
    };
    const TRect inkBefore = glyphInk();
    TVarnelEdit* editor = OpenEditor(node);
    ASSERT_TRUE(editor) << "the editor did not open";
    const HWND window = Wnd(), editorWindow = editor->Handle();
    const int old = Dpi(), dpi = old * 4 / 3;
    const int fontHeight = Form()->Font()->Height();
    RECT suggested{50, 40, 50 + MulDiv(Form()->Width(), dpi, old), 40 + MulDiv(Form()->Height(), dpi, old)};

    ::SendMessageW(Form()->Handle(), WM_DPICHANGED, MAKEWPARAM(dpi, dpi), reinterpret_cast<LPARAM>(&suggested));
    vtest::PumpMessages();

    EXPECT_EQ(Wnd(), window) << "no window made anew";
    EXPECT_EQ(editor->Handle(), editorWindow);
    EXPECT_EQ(View()->CurrentDpi(), dpi);
    EXPECT_EQ(editor->CurrentDpi(), dpi);
    EXPECT_EQ(ClientOrigin().y, 2 + S(17) - 1) << "the band at the new DPI";
    EXPECT_EQ(View()->WidthOutline(), 100);
    EXPECT_EQ(editor->Left(), S(100) + S(2));
    EXPECT_EQ(editor->ButtonWidth(), host::SystemMetricForDpi(SM_CXVSCROLL, dpi));
    EXPECT_NE(editor->ButtonWidth(), ::GetSystemMetrics(SM_CXVSCROLL)) << "not the system DPI's";
    EXPECT_EQ(Form()->Font()->Height(), MulDiv(fontHeight, dpi, old));
    EXPECT_EQ(View()->Font()->Height(), Form()->Font()->Height()) << "the control follows its form's font";
    EXPECT_EQ(Form()->Left(), 50);
    EXPECT_EQ(Form()->Width(), suggested.right - suggested.left);
    View()->aHideEditor();
    const TRect inkAfter = glyphInk();
    EXPECT_NEAR(inkAfter.Right - inkAfter.Left, MulDiv(inkBefore.Right - inkBefore.Left, dpi, old), 1)
        << Text(inkBefore) << " then " << Text(inkAfter) << ": the glyph grew with the DPI";
}

// ---- the check list box ---------------------------------------------------------------

class ScaledCheckList : public vtest::FormFixture<TCheckListBox> {
protected:
    TCheckListBox* CreateControl(host::TForm* form) override {
        auto* list = new TCheckListBox(form);
        list->SetParent(form);
        list->SetBoundsRect(host::Bounds(10, 10, 200, 150));
        list->Items()->Add(L"First");
        list->Items()->Add(L"Second");
        return list;
    }
    int S(int value) const { return MulDiv(value, Control()->CurrentDpi(), 96); }
};

// The strip is the check box and 2 pixels, at the DPI; a press 1 pixel short of its end
// toggles, one on its end does not; the (flat) box is drawn at its size at the DPI.
TEST_F(ScaledCheckList, TheStripAndTheBoxAtTheDpi) {
    TCheckListBox* list = Control();
    if (const int expected = ExpectedDpi()) {
        ASSERT_EQ(list->CurrentDpi(), expected);
    }
    const int strip = S(CheckBoxWidth) + S(2);
    EXPECT_EQ(list->GetCheckWidth(), strip);
    const TRect item = list->ItemRect(0);
    const int y = (item.Top + item.Bottom) / 2;
    vtest::Click(list, item.Left + strip, y);
    EXPECT_EQ(list->State(0), host::cbUnchecked) << "on the strip's end";
    vtest::Click(list, item.Left + strip - 1, y);
    EXPECT_EQ(list->State(0), host::cbChecked);

    const Capture c = vtest::CaptureClient(list->Handle());
    const TRect ink = InkBounds(c, TRect{item.Left, item.Top, item.Left + strip, item.Bottom}, Rgb(host::clWindow));
    const int left = item.Left + (strip - S(CheckBoxWidth)) / 2;
    const int top = item.Top + (item.Bottom - item.Top - S(CheckBoxHeight)) / 2;
    // The flat box: a one-pixel frame just inside the box.
    EXPECT_EQ(Text(ink), Text(TRect{left + 1, top + 1, left + S(CheckBoxWidth) - 1, top + S(CheckBoxHeight) - 1}));
}
