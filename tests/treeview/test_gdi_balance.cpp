// GDI objects and device contexts over whole paint cycles of the control with every
// option on, over re-creations of its window, over the drops of its editor's lists and
// over its destruction. Counted through the library's own owners (the platform's own
// count answers 0 under Wine), checked with the owners' selection checks (a context given
// back with one of our objects in it, an object deleted while a context holds it), with
// a watch on the contexts the native controls give back (ContextWatch.h) and with
// GetObjectType on the handles the control held.

#include "ContextWatch.h"
#include "FormFixture.h"
#include "Support.h"
#include "inplace/VarnelEdit.h"
#include "treeview/CanvasUtils.h"
#include "treeview/VarnelView.h"

#include "host/ImgList.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

using namespace varnel;
using host::TTreeNode;

namespace {

// The control with everything on: all options, headers, an outline column, images, every
// kind of node state, masked values, and handlers of both custom-draw events that paint
// on the canvas, change its font and colours and keep the native drawing for some rows.
class GdiBalance : public vtest::FormFixture<TVarnelView> {
protected:
    void SetUp() override {
        vtest::FormFixture<TVarnelView>::SetUp();
        Configure(Control(), Images);
        // An application canvas of the module drawing on the control between paints: it
        // keeps a context of the control's window in the module's cache.
        Overlay.SetControl(Control());
        Cycle();
        Cycle();
    }
    void TearDown() override {
        Overlay.SetControl(nullptr);
        Control()->SetImages(nullptr);
        vtest::FormFixture<TVarnelView>::TearDown();
    }

    static void Configure(TVarnelView* view, host::TImageList& images) {
        images.SetWidth(12);
        images.SetHeight(12);
        host::TBitmap picture;
        picture.SetSize(24, 12);
        picture.Canvas()->Brush()->SetColor(host::clTeal);
        picture.Canvas()->FillRect(host::TRect{0, 0, 12, 12});
        images.Add(&picture, nullptr);
        view->SetImages(&images);
        view->SetTreeOptions(TTreeOptions::FromBits(0xFFF));
        view->SetShowheaders(true);
        view->SetPropText(L"Property");
        view->SetValuesText(L"Value");
        view->SetWidthOutline(90);
        view->OnGetNodeData = [](TTreeNode* node, String& data, bool& pwd, int&) {
            data = L"value of " + node->Text();
            pwd = node->Index() % 3 == 1;
        };
        view->OnOutCustomDraw = [](host::TCustomTreeView* sender, const host::TRect&, bool& defaultDraw) {
            host::TCanvas* canvas = static_cast<TVarnelView*>(sender)->Canvas();
            canvas->Brush()->SetColor(host::clYellow);
            canvas->FillRect(host::TRect{0, 0, 3, 3});
            canvas->Pen()->SetColor(host::clBlue);
            canvas->MoveTo(0, 0);
            canvas->LineTo(3, 3);
            defaultDraw = true;
        };
        view->OnOutCustomDrawItem = [](host::TCustomTreeView* sender, TTreeNode* node, varnel::TCustomDrawState,
                                       bool& defaultDraw) {
            // Every other row goes to the native drawing with a font and colours of its own.
            defaultDraw = (node->Index() + node->Level()) % 2 == 0;
            host::TCanvas* canvas = static_cast<TVarnelView*>(sender)->Canvas();
            canvas->Font()->SetStyle(node->Level() == 0 ? host::TFontStyles{host::fsBold} : host::TFontStyles{});
            canvas->Font()->SetColor(host::clMaroon);
            canvas->Brush()->SetColor(host::clAqua);
        };
        host::TTreeNodes* items = view->Items();
        for (int i = 0; i < 3; ++i) {
            TTreeNode* parent = items->Add(nullptr, L"Group " + std::to_wstring(i));
            parent->SetStateIndex(NodeState::Unchecked + i);
            parent->SetImageIndex(i % 2);
            for (int state = NodeState::None; state <= NodeState::OptionClear + 1; ++state) {
                TTreeNode* child = items->AddChild(parent, L"Item " + std::to_wstring(state));
                child->SetStateIndex(state);
                child->SetImageIndex(state % 2);
            }
            if (i != 1) parent->Expand(false);
        }
        items->Item(2)->SetSelected(true);
    }

    // One whole paint of the window, frame and header band included, and a stroke of the
    // application's overlay canvas.
    void Cycle() { PaintWhole(Control(), Overlay); }
    static void PaintWhole(TVarnelView* view, host::TCanvas& overlay) {
        RedrawWindow(view->Handle(), nullptr, nullptr, RDW_FRAME | RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
        vtest::PumpMessages();
        overlay.Pen()->SetColor(host::clRed);
        overlay.MoveTo(1, 1);
        overlay.LineTo(6, 1);
    }

    // The variations of the look that a paint cycle can meet.
    struct Variation {
        const char* Name;
        std::function<void(GdiBalance&)> Apply;
    };
    static std::vector<Variation> Variations() {
        return {
            {"plain", [](GdiBalance&) {}},
            {"flat", [](GdiBalance& t) { t.Control()->SetFlat(true); }},
            {"flat and hot", [](GdiBalance& t) { vtest::MouseMove(t.Control(), 40, 30); }},
            {"flat and focused", [](GdiBalance& t) {
                 vtest::MoveCursorAway();
                 t.Control()->SetFocus();
             }},
            {"another selection, colours", [](GdiBalance& t) {
                 t.Control()->Items()->Item(5)->SetSelected(true);
                 t.Control()->SetBackgroundColor(host::clWhite);
                 t.Control()->SetSelBackgroundColor(host::clNavy);
             }},
            {"disabled", [](GdiBalance& t) { t.Control()->SetEnabled(false); }},
            {"back", [](GdiBalance& t) {
                 t.Control()->SetEnabled(true);
                 t.Control()->SetFlat(false);
                 t.Control()->SetBackgroundColor(host::clSilver);
                 t.Control()->SetSelBackgroundColor(host::clGray);
                 t.Control()->Items()->Item(2)->SetSelected(true);
                 t.Form()->SetFocus();
             }},
        };
    }

    // The balance now against the one at the start: no object or context more or less,
    // no broken selection rule, the control's canvas without a context.
    ::testing::AssertionResult Balanced(const char* when) {
        const int objects = host::GdiObjectCount() - FObjects;
        const int faults = host::GdiSelectionFaults() - FFaults;
        if (objects == 0 && faults == 0 && !Control()->Canvas()->HandleAllocated()) return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << when << ": " << objects << " GDI objects or contexts more, " << faults
                                             << " selection faults, canvas context "
                                             << (Control()->Canvas()->HandleAllocated() ? "kept" : "free");
    }
    void StartBalance() {
        FObjects = host::GdiObjectCount();
        FFaults = host::GdiSelectionFaults();
    }

    // The modules that give contexts back while the control paints and drops its lists:
    // the common controls (the tree view's and the list box's paints), the host library
    // and the package.
    static std::vector<HMODULE> PaintingModules() {
        std::vector<HMODULE> modules = vtest::ModulesNamed(L"comctl32.dll");
        modules.push_back(vtest::ModuleOf(reinterpret_cast<const void*>(&host::GdiObjectCount)));
        modules.push_back(GetModuleHandleW(VARNEL_PACKAGE_FILE));
        return modules;
    }

    host::TImageList Images{nullptr};
    varnel::TControlCanvas Overlay;

private:
    int FObjects = 0;
    int FFaults = 0;
};

TEST_F(GdiBalance, PaintCyclesWithEveryOptionOn) {
    const auto variations = Variations();
    // One pass first, so that what is made once on first use (a pen, a font) exists.
    for (const Variation& v : variations) {
        v.Apply(*this);
        Cycle();
    }
    StartBalance();
    for (int pass = 0; pass < 12; ++pass) {
        for (const Variation& v : variations) {
            v.Apply(*this);
            for (int i = 0; i < 4; ++i) Cycle();
            const std::string when = "pass " + std::to_string(pass) + ", " + v.Name;
            ASSERT_TRUE(Balanced(when.c_str()));
        }
    }
}

// No context goes back to the system with one of our objects in it: not the native
// control's paint context after the rows handed back to its drawing (their font goes
// out at the row's post-paint stage, and only while it is in), nor any context of ours.
TEST_F(GdiBalance, NoContextGoesBackWithOurObjectsOverPaintCycles) {
    const auto variations = Variations();
    for (const Variation& v : variations) {
        v.Apply(*this);
        Cycle();
    }
    StartBalance();
    vtest::ContextReleaseWatch watch(PaintingModules());
    for (int i = 0; i < 500; ++i) {
        if (i % 20 == 0) variations[static_cast<std::size_t>(i / 20) % variations.size()].Apply(*this);
        Cycle();
    }
    EXPECT_GE(watch.Releases(), 500) << "the paints' contexts were not watched";
    EXPECT_EQ(watch.Faults(), 0) << watch.Report();
    EXPECT_TRUE(Balanced("after 500 paint cycles"));
}

// Dropping the editor's lists down (a pick list and a check list, captions measured in
// the list's font on its window's context) and closing them gives every context back
// with its own objects in it.
TEST_F(GdiBalance, NoContextGoesBackWithOurObjectsOverListDrops) {
    TEditStyle style = etsPickList;
    Control()->OnGetEditStyle = [&style](TTreeNode*, TEditStyle& s) { s = style; };
    Control()->OnGetPicklist = [](TTreeNode*, host::TStrings*& list) {
        for (int i = 0; i < 12; ++i) list->Add(L"Caption " + std::to_wstring(i));
        list->Add(L"A caption wider than the editor is, by some way");
        list->Add(L"\u00C9t\u00E9 \u4E2D\u6587");  // measured, not read from the table
    };
    Control()->SetFocus();
    Control()->ShowEditor();
    vtest::PumpMessages();
    TVarnelEdit* editor = Control()->InplaceEditor();
    ASSERT_TRUE(editor && editor->Visible());
    auto drop = [&](TEditStyle s) {
        style = s;
        editor->UpdateContents();  // a list of the style
        editor->DropDown();
        vtest::PumpMessages();  // the list paints
        editor->CloseUp(false);
        vtest::PumpMessages();
    };
    drop(etsPickList);
    drop(etsCheckList);
    StartBalance();
    int drops = 0;
    {
        vtest::ContextReleaseWatch watch(PaintingModules());
        for (int round = 0; round < 10; ++round)
            for (TEditStyle s : {etsPickList, etsCheckList}) {
                drop(s);
                ++drops;
            }
        EXPECT_GE(watch.Releases(), drops) << "the drops' contexts were not watched";
        EXPECT_EQ(watch.Faults(), 0) << watch.Report();
    }
    EXPECT_TRUE(Balanced("after the list drops"));
    Control()->aHideEditor();
}

TEST_F(GdiBalance, WindowRecreationsKeepTheBalance) {
    // The setters that make the window again, each changing its value back and forth.
    struct Setter {
        const char* Name;
        std::function<void(TVarnelView*, bool)> Set;
    };
    const Setter setters[] = {
        {"WidthOutline", [](TVarnelView* v, bool on) { v->SetWidthOutline(on ? 60 : 90); }},
        {"ShowHeaders", [](TVarnelView* v, bool on) { v->SetShowheaders(!on); }},
        {"HeadersHeight", [](TVarnelView* v, bool on) { v->SetHeadersHeight(on ? 24 : 17); }},
        {"TreeOptions", [](TVarnelView* v, bool on) { v->SetTreeOptions(TTreeOptions::FromBits(on ? 0x7F : 0xFFF)); }},
        {"PropText", [](TVarnelView* v, bool on) { v->SetPropText(on ? L"Name" : L"Property"); }},
        {"ValuesText", [](TVarnelView* v, bool on) { v->SetValuesText(on ? L"Setting" : L"Value"); }},
        {"Flat (the edge)", [](TVarnelView* v, bool on) { v->SetFlat(on); }},
        {"RecreateWnd", [](TVarnelView* v, bool) { v->RecreateWnd(); }},
    };
    for (const Setter& s : setters) {
        s.Set(Control(), true);
        Cycle();
        s.Set(Control(), false);
        Cycle();
    }
    StartBalance();
    int recreations = 0;
    for (int round = 0; round < 10; ++round) {
        for (const Setter& s : setters) {
            for (const bool on : {true, false}) {
                const HWND before = Control()->Handle();
                s.Set(Control(), on);
                Cycle();
                if (Control()->Handle() != before) ++recreations;
            }
            const std::string when = "round " + std::to_string(round) + ", " + s.Name;
            ASSERT_TRUE(Balanced(when.c_str()));
        }
    }
    EXPECT_GE(recreations, 10 * 2 * 8) << "every setter made the window again";
    EXPECT_EQ(Overlay.DeviceWindow(), Control()->Handle()) << "the overlay draws on the window that is there";
}

TEST_F(GdiBalance, DestroyingTheControlFreesEverythingItHeld) {
    // A second control beside the first, made, painted in every look and destroyed, with
    // an overlay canvas of the module drawing on it. The first round makes what is made
    // once on first use; the second must give back all it took.
    auto round = [this](std::vector<HGDIOBJ>& held) {
        host::TImageList images(nullptr);
        auto* view = new TVarnelView(Form());
        view->SetParent(Form());
        view->SetBounds(220, 10, 160, 200);
        Configure(view, images);
        varnel::TControlCanvas overlay;
        overlay.SetControl(view);
        for (const bool flat : {false, true}) {
            view->SetFlat(flat);
            for (int i = 0; i < 3; ++i) PaintWhole(view, overlay);
        }
        host::TCanvas* canvas = view->Canvas();
        held = {canvas->Font()->Handle(), canvas->Brush()->Handle(), canvas->Pen()->Handle(), view->Font()->Handle(),
                view->Brush()->Handle(), overlay.Font()->Handle(), overlay.Pen()->Handle(), overlay.Brush()->Handle()};
        for (host::TBitmap* glyph : {view->ButtonChecked(), view->ButtonUnChecked(), view->ButtonGrayed(),
                                     view->ButtonOptioned(), view->ButtonUnOptioned(), view->ButtonCollapsed(),
                                     view->ButtonExpanded(), view->ButtonNonChild()})
            held.push_back(glyph->Handle());
        ASSERT_NE(overlay.DeviceContext(), nullptr);
        delete view;
        EXPECT_EQ(overlay.DeviceContext(), nullptr) << "the overlay kept a context of the window that went";
    };
    std::vector<HGDIOBJ> held;
    round(held);
    vtest::PumpMessages();
    StartBalance();
    round(held);
    vtest::PumpMessages();
    EXPECT_TRUE(Balanced("after the second control"));
    for (std::size_t i = 0; i < held.size(); ++i) {
        // A hollow brush or a null pen is a stock object, which lives on.
        if (held[i] == GetStockObject(NULL_BRUSH) || held[i] == GetStockObject(NULL_PEN)) continue;
        EXPECT_EQ(GetObjectType(held[i]), 0u) << "handle " << i << " outlived the control";
    }
}

}  // namespace
