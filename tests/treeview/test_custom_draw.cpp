// The custom-draw pipeline: the answer to every stage of NM_CUSTOMDRAW, the application's
// two events, the hand-back of the canvas colours and font, the notifications left to the
// base tree view, and what happens when painting fails.
//
// Stages are sent by hand (a made-up NMTVCUSTOMDRAW with a memory context, through
// Perform(CN_NOTIFY)) where exact inputs matter, and observed in real paints of the
// native control otherwise.

#include "FormFixture.h"
#include "Surface.h"
#include "Platform.h"
#include "treeview/CanvasUtils.h"
#include "treeview/VarnelView.h"

#include "host/ImgList.h"

#include <gtest/gtest.h>

#include <windows.h>
#include <commctrl.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

using namespace varnel;
using host::TColor;
using host::TRect;
using host::TTreeNode;

namespace {

constexpr COLORREF kUntouched = RGB(1, 2, 3);  // clrText / clrTextBk before a stage

using MemoryPicture = vtest::Surface;

const char* StageName(DWORD stage) {
    switch (stage) {
    case CDDS_PREPAINT: return "prepaint";
    case CDDS_POSTPAINT: return "postpaint";
    case CDDS_PREERASE: return "preerase";
    case CDDS_POSTERASE: return "posterase";
    case CDDS_ITEMPREPAINT: return "itemprepaint";
    case CDDS_ITEMPOSTPAINT: return "itempostpaint";
    case CDDS_ITEMPREERASE: return "itempreerase";
    case CDDS_ITEMPOSTERASE: return "itemposterase";
    default: return "stage?";
    }
}

// A control with three root nodes on the test form.
class CustomDraw : public vtest::FormFixture<TVarnelView> {
protected:
    TVarnelView* CreateControl(host::TForm* form) override {
        auto* v = vtest::FormFixture<TVarnelView>::CreateControl(form);
        v->SetWidthOutline(100);
        first = v->Items()->Add(nullptr, L"first");
        second = v->Items()->Add(nullptr, L"second");
        third = v->Items()->Add(nullptr, L"third");
        for (TTreeNode* n : {first, second, third}) n->SetStateIndex(0);
        return v;
    }

    // One stage sent by hand; the record stays readable in `last`.
    LRESULT Send(DWORD stage, HDC dc, TTreeNode* node = nullptr, UINT itemState = 0, HTREEITEM item = nullptr) {
        last = NMTVCUSTOMDRAW{};
        last.nmcd.hdr.hwndFrom = Control()->Handle();
        last.nmcd.hdr.idFrom = 0;
        last.nmcd.hdr.code = NM_CUSTOMDRAW;
        last.nmcd.dwDrawStage = stage;
        last.nmcd.hdc = dc;
        last.nmcd.rc = RECT{0, 0, 10, 10};
        if (node) {
            const TRect r = node->DisplayRect(false);
            last.nmcd.rc = RECT{r.Left, r.Top, r.Right, r.Bottom};
            item = node->ItemId();
        }
        last.nmcd.dwItemSpec = reinterpret_cast<DWORD_PTR>(item);
        last.nmcd.uItemState = itemState;
        last.nmcd.lItemlParam = reinterpret_cast<LPARAM>(node);
        last.clrText = kUntouched;
        last.clrTextBk = kUntouched;
        return Control()->Perform(host::CN_NOTIFY, 0, reinterpret_cast<LPARAM>(&last));
    }

    MemoryPicture Picture(COLORREF fill = RGB(255, 0, 0)) {
        const TRect c = Control()->ClientRect();
        return MemoryPicture(c.Right, c.Bottom, fill);
    }

    TTreeNode* first = nullptr;
    TTreeNode* second = nullptr;
    TTreeNode* third = nullptr;
    NMTVCUSTOMDRAW last{};
};

// Records the stages of NM_CUSTOMDRAW that reach the control, with its answers, by
// standing in front of its WindowProc.
class StageRecorder {
public:
    explicit StageRecorder(TVarnelView* view) : FView(view), FPrevious(view->WindowProc) {
        host::TWndMethod previous = FPrevious;
        view->WindowProc = [this, view, previous](host::TMessage& m) {
            if (previous)
                previous(m);
            else
                view->WndProc(m);
            if (m.Msg == host::CN_NOTIFY && m.NMHdr()->code == static_cast<UINT>(NM_CUSTOMDRAW)) {
                const auto* cd = reinterpret_cast<const NMCUSTOMDRAW*>(m.LParam);
                Log.push_back(std::string(StageName(cd->dwDrawStage)) + " " + std::to_string(m.Result));
                if (cd->dwDrawStage == CDDS_ITEMPREPAINT)
                    Rows.emplace_back(FView->Items()->GetNode(reinterpret_cast<HTREEITEM>(cd->dwItemSpec)), cd->rc);
            }
        };
    }
    ~StageRecorder() { FView->WindowProc = FPrevious; }
    StageRecorder(const StageRecorder&) = delete;
    StageRecorder& operator=(const StageRecorder&) = delete;

    std::vector<std::string> Log;
    std::vector<std::pair<TTreeNode*, RECT>> Rows;  // the row rectangles of item stages

private:
    TVarnelView* FView;
    host::TWndMethod FPrevious;
};

std::string Joined(const std::vector<std::string>& v) {
    std::string out;
    for (const auto& s : v) out += (out.empty() ? "" : ", ") + s;
    return out;
}

}  // namespace

// Every stage's answer, with and without the application's events.
TEST_F(CustomDraw, StageResults) {
    enum Handlers { none, drawKeeps, drawDeclines, itemKeeps, itemDeclines, both };
    struct Case {
        const char* name;
        DWORD stage;
        int node;  // 0 none, 1 a node, 2 an item handle without a node
        Handlers handlers;
        LRESULT expected;
        int drawCalls, itemCalls;
    } cases[] = {
        {"cycle, no events", CDDS_PREPAINT, 0, none, CDRF_NOTIFYITEMDRAW, 0, 0},
        {"cycle, OnOutCustomDraw keeps", CDDS_PREPAINT, 0, drawKeeps, CDRF_NOTIFYITEMDRAW, 1, 0},
        {"cycle, OnOutCustomDraw declines", CDDS_PREPAINT, 0, drawDeclines, CDRF_SKIPDEFAULT, 1, 0},
        {"cycle, only the item event", CDDS_PREPAINT, 0, itemKeeps, CDRF_NOTIFYITEMDRAW, 0, 0},
        {"row, no events", CDDS_ITEMPREPAINT, 1, none, CDRF_SKIPDEFAULT | CDRF_NOTIFYPOSTPAINT, 0, 0},
        {"row, only the cycle event", CDDS_ITEMPREPAINT, 1, drawKeeps, CDRF_SKIPDEFAULT | CDRF_NOTIFYPOSTPAINT, 0, 0},
        {"row, item event declines", CDDS_ITEMPREPAINT, 1, itemDeclines, CDRF_SKIPDEFAULT | CDRF_NOTIFYPOSTPAINT, 0, 1},
        // DrawItem's own colours count as a change of the canvas
        {"row, item event keeps", CDDS_ITEMPREPAINT, 1, itemKeeps, CDRF_NEWFONT | CDRF_NOTIFYPOSTPAINT, 0, 1},
        {"row without a node", CDDS_ITEMPREPAINT, 2, both, CDRF_DODEFAULT, 0, 0},
        {"row without an item", CDDS_ITEMPREPAINT, 0, both, CDRF_DODEFAULT, 0, 0},
        {"postpaint", CDDS_POSTPAINT, 0, both, 0, 0, 0},
        {"preerase", CDDS_PREERASE, 0, both, 0, 0, 0},
        {"posterase", CDDS_POSTERASE, 0, both, 0, 0, 0},
        {"item postpaint", CDDS_ITEMPOSTPAINT, 1, both, 0, 0, 0},
        {"item preerase", CDDS_ITEMPREERASE, 1, both, 0, 0, 0},
    };
    MemoryPicture picture = Picture();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        int drawCalls = 0, itemCalls = 0;
        bool canvasHeldDC = true;
        Control()->OnOutCustomDraw = nullptr;
        Control()->OnOutCustomDrawItem = nullptr;
        if (c.handlers == drawKeeps || c.handlers == drawDeclines || c.handlers == both)
            Control()->OnOutCustomDraw = [&](host::TCustomTreeView* Sender, const TRect& ARect, bool& DefaultDraw) {
                ++drawCalls;
                EXPECT_EQ(Sender, Control());
                EXPECT_EQ(ARect, Control()->ClientRect());
                EXPECT_TRUE(DefaultDraw);
                canvasHeldDC = canvasHeldDC && Control()->Canvas()->Handle() == picture.DC();
                if (c.handlers == drawDeclines) DefaultDraw = false;
            };
        if (c.handlers == itemKeeps || c.handlers == itemDeclines || c.handlers == both)
            Control()->OnOutCustomDrawItem = [&](host::TCustomTreeView* Sender, TTreeNode* Node,
                                                 varnel::TCustomDrawState, bool& DefaultDraw) {
                ++itemCalls;
                EXPECT_EQ(Sender, Control());
                EXPECT_EQ(Node, second);
                EXPECT_TRUE(DefaultDraw);
                canvasHeldDC = canvasHeldDC && Control()->Canvas()->Handle() == picture.DC();
                if (c.handlers == itemDeclines) DefaultDraw = false;
            };
        TTreeNode* node = c.node == 1 ? second : nullptr;
        HTREEITEM bogus = c.node == 2 ? reinterpret_cast<HTREEITEM>(static_cast<std::uintptr_t>(0x1234568)) : nullptr;
        EXPECT_EQ(Send(c.stage, picture.DC(), node, 0, bogus), c.expected);
        EXPECT_EQ(drawCalls, c.drawCalls);
        EXPECT_EQ(itemCalls, c.itemCalls);
        EXPECT_TRUE(canvasHeldDC) << "the events draw on the notification's context";
        EXPECT_FALSE(Control()->Canvas()->HandleAllocated()) << "the canvas lets go of the context";
    }
}

// The cycle fills the whole client area with BackgroundColor before OnOutCustomDraw runs,
// whatever rectangle the notification names.
TEST_F(CustomDraw, CycleStartFillsTheClientArea) {
    for (TColor colour : {host::clSilver, host::clTeal, host::clBtnFace}) {
        SCOPED_TRACE(vtest::ColorText(static_cast<COLORREF>(host::ColorToRGB(colour))));
        Control()->SetBackgroundColor(colour);
        MemoryPicture picture = Picture(RGB(255, 0, 0));
        const auto expected = static_cast<COLORREF>(host::ColorToRGB(colour));
        int seenInEvent = -1;
        Control()->OnOutCustomDraw = [&](host::TCustomTreeView*, const TRect&, bool&) {
            seenInEvent = picture.Count(expected);
        };
        EXPECT_EQ(Send(CDDS_PREPAINT, picture.DC()), CDRF_NOTIFYITEMDRAW);
        const int all = picture.Width() * picture.Height();
        EXPECT_EQ(picture.Count(expected), all);
        EXPECT_EQ(seenInEvent, all) << "OnOutCustomDraw comes after the background";
    }
}

// With OnOutCustomDrawItem keeping DefaultDraw, the canvas colours go back to the native
// control as RGB values (system colours resolved) and the canvas font is the one left
// selected in the context; a row the control drew alone leaves the context's own font.
TEST_F(CustomDraw, CanvasChangesHandedBack) {
    struct Case {
        const char* name;
        TColor font, brush;
        bool bold;
    } cases[] = {
        {"plain colours", host::clRed, host::clYellow, false},
        {"system colours", host::clHighlightText, host::clBtnFace, true},
    };
    MemoryPicture picture = Picture();
    HGDIOBJ own = GetCurrentObject(picture.DC(), OBJ_FONT);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Control()->OnOutCustomDrawItem = [&](host::TCustomTreeView*, TTreeNode*, varnel::TCustomDrawState, bool&) {
            Control()->Canvas()->Font()->SetColor(c.font);
            Control()->Canvas()->Brush()->SetColor(c.brush);
            if (c.bold) Control()->Canvas()->Font()->SetStyle(host::TFontStyles{} + host::fsBold);
        };
        EXPECT_EQ(Send(CDDS_ITEMPREPAINT, picture.DC(), first), CDRF_NEWFONT | CDRF_NOTIFYPOSTPAINT);
        EXPECT_EQ(last.clrText, static_cast<COLORREF>(host::ColorToRGB(c.font)));
        EXPECT_EQ(last.clrTextBk, static_cast<COLORREF>(host::ColorToRGB(c.brush)));
        host::TFont* font = Control()->Canvas()->Font();
        EXPECT_EQ(GetCurrentObject(picture.DC(), OBJ_FONT), font->Handle());
        EXPECT_EQ(font->Style().Contains(host::fsBold), c.bold);
        EXPECT_FALSE(font->OnChange) << "the change handlers are taken off after a hand-back";
        EXPECT_FALSE(Control()->Canvas()->Brush()->OnChange);
        SelectObject(picture.DC(), own);
    }

    Control()->OnOutCustomDrawItem = nullptr;
    EXPECT_EQ(Send(CDDS_ITEMPREPAINT, picture.DC(), first), CDRF_SKIPDEFAULT | CDRF_NOTIFYPOSTPAINT);
    EXPECT_EQ(last.clrText, kUntouched);
    EXPECT_EQ(last.clrTextBk, kUntouched);
    EXPECT_EQ(GetCurrentObject(picture.DC(), OBJ_FONT), own);
}

// A selected row left to the native drawing is handed back the text colour DrawItem
// painted it with: the inverse of SelectedBackgroundColor, black or white where that
// would not read.
TEST_F(CustomDraw, ASelectedRowHandsBackItsReadableTextColour) {
    struct Case {
        const char* name;
        TColor background;
        COLORREF text;
    } cases[] = {
        {"clGray: black, not (127, 127, 127)", host::clGray, RGB(0, 0, 0)},
        {"gray 100: white", static_cast<TColor>(RGB(100, 100, 100)), RGB(255, 255, 255)},
        {"navy keeps its inverse", host::clNavy, RGB(255, 255, 127)},
    };
    Control()->OnOutCustomDrawItem = [](host::TCustomTreeView*, TTreeNode*, varnel::TCustomDrawState, bool&) {};
    MemoryPicture picture = Picture();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Control()->SetSelBackgroundColor(c.background);
        EXPECT_EQ(Send(CDDS_ITEMPREPAINT, picture.DC(), first, CDIS_SELECTED), CDRF_NEWFONT | CDRF_NOTIFYPOSTPAINT);
        EXPECT_EQ(vtest::ColorText(last.clrText), vtest::ColorText(c.text));
        EXPECT_EQ(vtest::ColorText(last.clrTextBk), vtest::ColorText(static_cast<COLORREF>(host::ColorToRGB(c.background))));
        Send(CDDS_ITEMPOSTPAINT, picture.DC(), first);
    }
}

// The change flag: a row whose canvas font and brush do not change answers 16 (nothing
// to hand back); the flag set by a row the control drew alone carries over to the next.
TEST_F(CustomDraw, ChangeFlagAcrossRows) {
    // A selected row whose colours already are the control's: DrawItem changes nothing.
    Control()->SetBackgroundColor(host::clGray);        // the control's Color and Brush
    Control()->Font()->SetColor(SelectedTextColor(host::clGray));  // the text on clGray
    MemoryPicture picture = Picture();
    bool keep = true;
    Control()->OnOutCustomDrawItem = [&](host::TCustomTreeView*, TTreeNode*, varnel::TCustomDrawState, bool& d) {
        d = keep;
    };
    struct Step {
        const char* name;
        UINT state;
        bool keep;
        LRESULT expected;
    } steps[] = {
        {"unselected: the clear brush is a change", 0, true, CDRF_NEWFONT | CDRF_NOTIFYPOSTPAINT},
        {"selected, colours unchanged", CDIS_SELECTED, true, CDRF_NOTIFYPOSTPAINT},
        {"declined: the flag stays set", 0, false, CDRF_SKIPDEFAULT | CDRF_NOTIFYPOSTPAINT},
        {"the next row hands back", CDIS_SELECTED, true, CDRF_NEWFONT | CDRF_NOTIFYPOSTPAINT},
        {"and then has nothing left", CDIS_SELECTED, true, CDRF_NOTIFYPOSTPAINT},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.name);
        keep = s.keep;
        EXPECT_EQ(Send(CDDS_ITEMPREPAINT, picture.DC(), first, s.state), s.expected);
        EXPECT_EQ(last.clrText == kUntouched, (s.expected & CDRF_NEWFONT) == 0);
    }
}

TEST_F(CustomDraw, IsCustomDrawnOnlyForPrePaintWithAHandler) {
    const varnel::TCustomDrawTarget targets[] = {varnel::dtControl, varnel::dtItem, varnel::dtSubItem};
    const varnel::TCustomDrawStage stages[] = {varnel::cdPrePaint, varnel::cdPostPaint, varnel::cdPreErase, varnel::cdPostErase};
    for (int handlers = 0; handlers < 4; ++handlers) {
        Control()->OnOutCustomDraw = nullptr;
        Control()->OnOutCustomDrawItem = nullptr;
        if (handlers & 1) Control()->OnOutCustomDraw = [](host::TCustomTreeView*, const TRect&, bool&) {};
        if (handlers & 2)
            Control()->OnOutCustomDrawItem = [](host::TCustomTreeView*, TTreeNode*, varnel::TCustomDrawState, bool&) {};
        for (auto t : targets)
            for (auto s : stages) {
                const bool expected = s == varnel::cdPrePaint && ((t == varnel::dtControl && (handlers & 1)) ||
                                                               (t == varnel::dtItem && (handlers & 2)));
                EXPECT_EQ(Control()->IsCustomDrawn(t, s), expected)
                    << "handlers " << handlers << ", target " << int(t) << ", stage " << int(s);
            }
    }
}

TEST_F(CustomDraw, GetNodeFromItem) {
    struct Case {
        const char* name;
        UINT mask;
        HTREEITEM item;
        LPARAM param;
        TTreeNode* expected;
    } cases[] = {
        {"by handle", 0, second->ItemId(), 0, second},
        {"by handle, other mask bits", TVIF_TEXT | TVIF_STATE, third->ItemId(), reinterpret_cast<LPARAM>(first), third},
        {"lParam wins with TVIF_PARAM", TVIF_PARAM, second->ItemId(), reinterpret_cast<LPARAM>(first), first},
        {"unknown handle", 0, reinterpret_cast<HTREEITEM>(static_cast<std::uintptr_t>(0x7654320)), 0, nullptr},
        {"no handle", 0, nullptr, 0, nullptr},
    };
    for (const auto& c : cases) {
        TVITEMW item{};
        item.mask = c.mask;
        item.hItem = c.item;
        item.lParam = c.param;
        EXPECT_EQ(Control()->GetNodeFromItem(item), c.expected) << c.name;
    }
}

TEST_F(CustomDraw, DrawImagelistPic) {
    host::TImageList images(nullptr, 8, 8);
    host::TBitmap red;
    red.SetSize(8, 8);
    red.Canvas()->Brush()->SetColor(host::clRed);
    red.Canvas()->FillRect(TRect{0, 0, 8, 8});
    images.AddMasked(&red, host::clFuchsia);
    ASSERT_EQ(images.Count(), 1);

    struct Case {
        const char* name;
        bool withImages;
        int index;
        int redPixels;
    } cases[] = {
        {"image 0", true, 0, 64},
        {"index equal to the count", true, 1, 0},
        {"negative index", true, -1, 0},
        {"no image list", false, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Control()->SetImages(c.withImages ? &images : nullptr);
        MemoryPicture picture = Picture(RGB(255, 255, 255));
        Control()->Canvas()->SetHandle(picture.DC());
        Control()->DrawImagelistPic(c.index, host::TPoint{5, 3});
        Control()->Canvas()->SetHandle(nullptr);
        EXPECT_EQ(picture.Count(RGB(255, 0, 0)), c.redPixels);
        if (c.redPixels) {
            EXPECT_EQ(picture.Pixel(5, 3), RGB(255, 0, 0));
            EXPECT_EQ(picture.Pixel(12, 10), RGB(255, 0, 0));
            EXPECT_EQ(picture.Pixel(4, 3), RGB(255, 255, 255));
            EXPECT_EQ(picture.Pixel(13, 10), RGB(255, 255, 255));
        }
    }
    Control()->SetImages(nullptr);
}

// Real paints of the native control: the stages that reach the control and its answers.
TEST_F(CustomDraw, StagesOfRealPaints) {
    struct Case {
        const char* name;
        int handlers;  // 0 none, 1 the cycle event declines, 2 the item event keeps
        std::vector<std::string> expected;
    } cases[] = {
        {"no events", 0, {"prepaint 32", "itemprepaint 20", "itemprepaint 20", "itemprepaint 20"}},
        {"cycle declined", 1, {"prepaint 4"}},
        {"rows kept for the native drawing", 2,
         {"prepaint 32", "itemprepaint 18", "itempostpaint 0", "itemprepaint 18", "itempostpaint 0",
          "itemprepaint 18", "itempostpaint 0"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Control()->OnOutCustomDraw = nullptr;
        Control()->OnOutCustomDrawItem = nullptr;
        if (c.handlers == 1) Control()->OnOutCustomDraw = [](host::TCustomTreeView*, const TRect&, bool& d) { d = false; };
        if (c.handlers == 2)
            Control()->OnOutCustomDrawItem = [](host::TCustomTreeView*, TTreeNode*, varnel::TCustomDrawState, bool&) {};
        vtest::PumpMessages();
        StageRecorder recorder(Control());
        Control()->Invalidate();
        Control()->Update();
        EXPECT_EQ(Joined(recorder.Log), Joined(c.expected));
        // The rows are laid out from the rectangle of the item stage: the item's whole
        // line, on some platforms without its last pixel row.
        const int shorter =
            vtest::PlatformShows(vtest::TPlatformBehaviour::TreeItemStageRectLacksLastRow) ? 1 : 0;
        for (const auto& [node, rc] : recorder.Rows) {
            ASSERT_NE(node, nullptr);
            const TRect r = node->DisplayRect(false);
            EXPECT_EQ(rc.left, r.Left);
            EXPECT_EQ(rc.top, r.Top);
            EXPECT_EQ(rc.right, r.Right);
            EXPECT_EQ(rc.bottom, r.Bottom - shorter);
        }
    }
}

// Rows left to the native drawing are drawn in the colours the application put on the
// canvas: red text on yellow.
TEST_F(CustomDraw, NativeRowDrawingUsesTheHandedBackColours) {
    Control()->OnOutCustomDrawItem = [&](host::TCustomTreeView*, TTreeNode* Node, varnel::TCustomDrawState, bool&) {
        if (Node != first) return;
        Control()->Canvas()->Font()->SetColor(host::clRed);
        Control()->Canvas()->Brush()->SetColor(host::clYellow);
    };
    Control()->Invalidate();
    const vtest::Capture picture = vtest::CaptureClient(Control()->Handle());
    const TRect r1 = first->DisplayRect(false), r2 = second->DisplayRect(false);
    EXPECT_GT(picture.CountColor(RGB(255, 255, 0), 0, r1.Top, r1.Right, r1.Bottom), 0);
    EXPECT_GT(picture.CountColor(RGB(255, 0, 0), 0, r1.Top, r1.Right, r1.Bottom), 0);
    EXPECT_EQ(picture.CountColor(RGB(255, 255, 0), 0, r2.Top, r2.Right, r2.Bottom), 0);
}

// A row handed back to the native drawing gets our canvas font selected into the native
// control's context; by the end of the row's post-paint stage it is out again (Wine's
// control selects its own font back before that stage, Windows' after it), so the native
// control never lets go of its context with one of our objects in it.
TEST_F(CustomDraw, HandedBackFontLeavesTheRowContextAtItsPostPaint) {
    Control()->OnOutCustomDrawItem = [&](host::TCustomTreeView*, TTreeNode* Node, varnel::TCustomDrawState, bool&) {
        if (Node == first) Control()->Canvas()->Font()->SetColor(host::clRed);
    };
    struct Row {
        HGDIOBJ Ours = nullptr;  // the font the row's pre-paint stage left in the context
        bool HandedBack = false;
        bool PostPainted = false;
        bool Restored = false;
    } row;
    host::TWndMethod previous = Control()->WindowProc;
    Control()->WindowProc = [&, previous](host::TMessage& m) {
        const auto* cd = m.Msg == host::CN_NOTIFY && m.NMHdr()->code == static_cast<UINT>(NM_CUSTOMDRAW)
                             ? reinterpret_cast<const NMTVCUSTOMDRAW*>(m.LParam)
                             : nullptr;
        const bool firstRow = cd && Control()->Items()->GetNode(reinterpret_cast<HTREEITEM>(cd->nmcd.dwItemSpec)) == first;
        if (previous) previous(m);
        else Control()->WndProc(m);
        if (!firstRow) return;
        if (cd->nmcd.dwDrawStage == CDDS_ITEMPREPAINT) {
            row.HandedBack = (m.Result & CDRF_NEWFONT) != 0;
            row.Ours = ::GetCurrentObject(cd->nmcd.hdc, OBJ_FONT);
        }
        if (cd->nmcd.dwDrawStage == CDDS_ITEMPOSTPAINT) {
            row.PostPainted = true;
            row.Restored = ::GetCurrentObject(cd->nmcd.hdc, OBJ_FONT) != row.Ours;
        }
    };
    Control()->Invalidate();
    Control()->Update();
    Control()->WindowProc = previous;
    EXPECT_TRUE(row.HandedBack);
    EXPECT_TRUE(row.PostPainted) << "the row's post-paint stage was not asked for";
    EXPECT_TRUE(row.Restored) << "our font stayed in the native control's context";
}

// Notifications other than NM_CUSTOMDRAW go to the base tree view and raise its events.
TEST_F(CustomDraw, OtherNotificationsReachTheBaseTreeView) {
    std::vector<std::string> log;
    Control()->OnChanging = [&](host::TObject* Sender, TTreeNode* Node, bool&) {
        EXPECT_EQ(Sender, Control());
        log.push_back("changing " + host::ToUtf8(Node->Text()));
    };
    Control()->OnChange = [&](host::TObject*, TTreeNode* Node) { log.push_back("change " + host::ToUtf8(Node->Text())); };
    // The native control asks before and tells after the selection moves.
    Control()->SetSelected(third);
    vtest::PumpMessages();
    EXPECT_EQ(Joined(log), "changing third, change third");
    EXPECT_EQ(Control()->Selected(), third);
}

// Failures while painting become EVarnelError: "Error Draw" from the background,
// "Error Draw Item" from the lines-and-buttons cell. Sent by hand they reach the caller;
// in a real paint the window procedure hands them to the application, and the process
// goes on.
TEST_F(CustomDraw, PaintingFailures) {
    struct Case {
        const char* name;
        DWORD stage;
        host::TPenMode failingMode;  // the canvas fails while its pen has this mode
        const char* message;
    } cases[] = {
        {"background", CDDS_PREPAINT, host::pmCopy, "Error Draw"},
        {"lines", CDDS_ITEMPREPAINT, host::pmMergePenNot, "Error Draw Item"},
    };
    first->SetStateIndex(2);
    MemoryPicture picture = Picture();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        host::TCanvas* canvas = Control()->Canvas();
        canvas->Pen()->SetMode(host::pmCopy);
        int failures = 1000;  // how many operations fail
        canvas->OnChanging = [&](host::TObject*) {
            if (canvas->Pen()->Mode() == c.failingMode && failures-- > 0)
                throw host::EInvalidOperation(L"the canvas failed");
        };
        try {
            Send(c.stage, picture.DC(), c.stage == CDDS_ITEMPREPAINT ? first : nullptr);
            ADD_FAILURE() << "no exception";
        } catch (const EVarnelError& e) {
            EXPECT_STREQ(e.what(), c.message);
        }
        canvas->Pen()->SetMode(host::pmCopy);
        EXPECT_FALSE(canvas->HandleAllocated());

        // Once in a real paint (a row that failed leaves the pen as it was, and the next
        // row's background is not part of the converted steps).
        failures = 1;
        vtest::ExceptionCatcher caught;
        Control()->Invalidate();
        Control()->Update();
        vtest::PumpMessages();
        canvas->OnChanging = nullptr;
        ASSERT_EQ(caught.Count(), 1u);
        EXPECT_EQ(caught.Exceptions()[0].Message, c.message);
        EXPECT_FALSE(canvas->HandleAllocated());

        // Painting works again once the canvas does.
        caught.Clear();
        Control()->Invalidate();
        const vtest::Capture after = vtest::CaptureClient(Control()->Handle());
        EXPECT_EQ(caught.Count(), 0u);
        EXPECT_TRUE(vtest::PixelIs(after, after.Width() - 5, after.Height() - 3, RGB(192, 192, 192)));
    }
}

// OnGetNodeData may delete the row's node (or clear the tree) in the middle of a paint; no
// later event of that paint is handed a deleted node, and the next paint shows what is left.
TEST_F(CustomDraw, ValueHandlerDeletingNodesDuringAPaint) {
    struct Case {
        const char* What;
        bool ClearTree;
        std::vector<std::string> ItemEvents;  // the nodes OnOutCustomDrawItem receives
        int Left;
    } cases[] = {
        {"the row's own node", false, {"first", "third"}, 2},
        {"the whole tree", true, {}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        Control()->Items()->Clear();
        first = Control()->Items()->Add(nullptr, L"first");
        second = Control()->Items()->Add(nullptr, L"second");
        third = Control()->Items()->Add(nullptr, L"third");
        vtest::PumpMessages();
        auto liveName = [this](TTreeNode* n) -> std::string {
            for (TTreeNode* live = Control()->Items()->GetFirstNode(); live; live = live->GetNext())
                if (live == n) return vtest::Utf8(n->Text());
            return "a deleted node";
        };
        TTreeNode* victim = second;
        bool struck = false;
        std::vector<std::string> itemEvents;
        Control()->OnGetNodeData = [&](TTreeNode* n, host::String&, bool&, int&) {
            if (struck || n != victim) return;
            struck = true;
            if (c.ClearTree) Control()->Items()->Clear();
            else n->Delete();
        };
        Control()->OnOutCustomDrawItem = [&](host::TCustomTreeView*, TTreeNode* n, varnel::TCustomDrawState, bool&) {
            itemEvents.push_back(liveName(n));
        };
        Control()->Invalidate();
        Control()->Update();
        vtest::PumpMessages();
        EXPECT_TRUE(struck);
        // The paint may have been cut short by the deletion; what it reached is live.
        for (const auto& name : itemEvents) EXPECT_NE(name, "a deleted node");
        itemEvents.clear();
        Control()->Invalidate();
        Control()->Update();
        EXPECT_EQ(itemEvents, c.ItemEvents) << "the next paint";
        EXPECT_EQ(Control()->Items()->Count(), c.Left);
        Control()->OnGetNodeData = nullptr;
        Control()->OnOutCustomDrawItem = nullptr;
    }
}
