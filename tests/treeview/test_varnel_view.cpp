// The control's defaults, its property setters, its glyphs, its registration on the
// palette and the streaming of its published properties.

#include "FormFixture.h"
#include "Support.h"
#include "package/Module.h"
#include "treeview/VarnelView.h"

#include "host/Packages.h"
#include "host/Streaming.h"
#include "host/TypInfo.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using namespace varnel;
using host::String;
using host::ToUtf8;

namespace {

// Counts window creations and paints of the control.
class TCountingView : public TVarnelView {
public:
    using TVarnelView::TVarnelView;
    // CreateWnd runs for the first window as well as for every later one, so a test zeroes this
    // through Settle before it reads it as a number of re-creations.
    int creations = 0;
    // Counts WM_PAINT messages, whether the system delivers them from the queue or a call sends
    // one directly.
    int paints = 0;

protected:
    // Counted before the base call, so an attempt that raises is counted too.
    void CreateWnd() override {
        ++creations;
        TVarnelView::CreateWnd();
    }
    void Dispatch(host::TMessage& Message) override {
        // The message still goes on to the base: a WM_PAINT that nobody answers leaves the update
        // region in place, and Windows would keep sending it.
        if (Message.Msg == WM_PAINT) ++paints;
        TVarnelView::Dispatch(Message);
    }
};

using ViewTest = vtest::FormFixture<TCountingView>;

// With a null rectangle the call only reports whether the update region is empty, and FALSE keeps
// it from erasing the background, so asking does not change what is asked about.
bool HasPendingPaint(TVarnelView* view) { return GetUpdateRect(view->Handle(), nullptr, FALSE) != FALSE; }

// Settles the window: no paint pending, counters at zero.
void Settle(TCountingView* view) {
    // Pumping comes first: a paint still in the queue would otherwise arrive after the reset and
    // be charged to the step under test.
    vtest::PumpMessages();
    view->creations = 0;
    view->paints = 0;
}

}  // namespace

TEST(VarnelViewDefaults, NewControl) {
    // The control has no owner and never gets a parent, so the values below come from its
    // constructor and not from a form.
    TVarnelView view(nullptr);
    // 127 is 1+2+4+8+16+32+64, the seven lowest elements of the set. They are the seven options
    // the streaming test finds written for an untouched control.
    EXPECT_EQ(view.TreeOptions().BitsValue(), 127);
    EXPECT_EQ(view.ClickKey(), 113);
    EXPECT_EQ(view.HeadersHeight(), 17);
    EXPECT_TRUE(view.ShowHeaders());
    EXPECT_EQ(view.WidthOutline(), 0);
    EXPECT_FALSE(view.Flat());
    EXPECT_EQ(view.BackgroundColor(), host::clSilver);
    EXPECT_EQ(view.SelectedBackgroundColor(), host::clGray);
    EXPECT_FALSE(view.HideSelection());
    EXPECT_TRUE(view.PropText().empty());
    EXPECT_TRUE(view.ValuesText().empty());
    for (TBitmap* glyph : {view.ButtonChecked(), view.ButtonUnChecked(), view.ButtonGrayed(), view.ButtonOptioned(),
                           view.ButtonUnOptioned(), view.ButtonCollapsed(), view.ButtonExpanded(),
                           view.ButtonNonChild()}) {
        // An ASSERT and not an EXPECT, because the next two lines dereference the pointer.
        ASSERT_NE(glyph, nullptr);
        EXPECT_EQ(glyph->Width(), 12);
        EXPECT_EQ(glyph->Height(), 12);
    }
    // Color is left as the base set it until Loaded or the BackgroundColor setter runs.
    EXPECT_NE(view.Color(), host::clSilver);
    // Called by hand, since no reader loads this control.
    view.Loaded();
    EXPECT_EQ(view.Color(), host::clSilver);
}

TEST(VarnelViewDefaults, TreeOptionsKeepAlwaysShowEditorOnlyWithEditing) {
    TVarnelView view(nullptr);
    // The setter filters the set instead of refusing it: {totAlwaysShowEditor} is stored as {},
    // while the pair with totEditing below is stored whole.
    view.SetTreeOptions(TTreeOptions{totAlwaysShowEditor});
    EXPECT_TRUE(view.TreeOptions().Empty());
    view.SetTreeOptions(TTreeOptions{totEditing, totAlwaysShowEditor});
    EXPECT_EQ(view.TreeOptions(), (TTreeOptions{totEditing, totAlwaysShowEditor}));
}

TEST(VarnelViewDefaults, MissingGlyphResourceRaisesOutOfTheConstructor) {
    host::TComponent owner(nullptr);
    // PackageInstance is global, so it has to be put back before any other test constructs a
    // control.
    HINSTANCE saved = PackageInstance;
    PackageInstance = GetModuleHandleW(nullptr);  // a module without the glyphs
    // Taken once the owner exists and just before the construction, so a difference afterwards can
    // only come from what the constructor made.
    const int gdiBefore = host::GdiObjectCount();
    EXPECT_THROW(TVarnelView view(&owner), host::EResNotFound);
    // Reached even when the wrong exception or none is raised: EXPECT_THROW catches whatever comes
    // out, records the failure and goes on.
    PackageInstance = saved;
    EXPECT_EQ(owner.ComponentCount(), 0);  // nothing left behind
    EXPECT_EQ(host::GdiObjectCount(), gdiBefore) << "GDI objects of the failed constructor left behind";
}

TEST_F(ViewTest, EqualValuesNeitherRecreateNorRepaint) {
    TCountingView* v = Control();
    // The captions and the split get values of their own first, so the second round is compared
    // with what is stored and not just with the defaults.
    v->SetPropText(L"Property");
    v->SetValuesText(L"Value");
    v->SetWidthOutline(120);
    Settle(v);
    HWND before = v->Handle();
    v->SetWidthOutline(120);
    v->SetShowheaders(true);
    v->SetHeadersHeight(17);
    v->SetTreeOptions(v->TreeOptions());
    v->SetPropText(L"Property");
    v->SetValuesText(L"Value");
    v->SetBackgroundColor(v->BackgroundColor());
    v->SetSelBackgroundColor(v->SelectedBackgroundColor());
    v->SetFlat(false);
    // Has to be asked before the pump, which would deliver the paint and empty the update region.
    // The counters after the pump then catch whatever was only posted.
    EXPECT_FALSE(HasPendingPaint(v));
    vtest::PumpMessages();
    EXPECT_EQ(v->creations, 0);
    EXPECT_EQ(v->paints, 0);
    // Compared in addition to the counter: the same handle shows that the window itself survived.
    EXPECT_EQ(v->Handle(), before);
}

TEST_F(ViewTest, WhichSettersRecreateAndWhichRepaint) {
    TCountingView* v = Control();
    struct Case {
        const char* what;
        // Each setter works out its new value when it runs, from the value stored at that moment,
        // so it assigns something different whatever the earlier cases left behind.
        std::function<void()> set;
        int creations;      // window re-creations
        bool paintPending;  // invalidated, painted later
    } cases[] = {
        {"WidthOutline", [&] { v->SetWidthOutline(v->WidthOutline() + 10); }, 1, false},
        {"ShowHeaders", [&] { v->SetShowheaders(!v->ShowHeaders()); }, 1, false},
        {"HeadersHeight", [&] { v->SetHeadersHeight(v->HeadersHeight() + 1); }, 1, false},
        {"TreeOptions", [&] { v->SetTreeOptions(v->TreeOptions() - totDrawGrid); }, 1, false},
        // a set that the rule turns into the stored one is still a new value
        {"TreeOptions made equal", [&] { v->SetTreeOptions((v->TreeOptions() - totEditing) + totAlwaysShowEditor); },
         1, false},
        {"SelectedBackgroundColor", [&] { v->SetSelBackgroundColor(host::clNavy); }, 0, true},
        // Flat switches Ctl3D, which a bordered tree view takes by making its window again
        {"Flat", [&] { v->SetFlat(!v->Flat()); }, 1, false},
        {"glyph", [&] { v->SetButtonChecked(v->ButtonUnChecked()); }, 0, true},
        {"UpdateNode(nil)", [&] { v->UpdateNode(nullptr); }, 0, true},
        {"UpdateNode", [&] { v->UpdateNode(v->Items()->GetFirstNode()); }, 0, true},
    };
    // The last case passes the first node to UpdateNode; with an empty tree it would pass null and
    // only repeat the case before it.
    v->Items()->Add(nullptr, L"node");
    for (const auto& c : cases) {
        // Undoes what earlier cases changed: one takes totEditing away and another switches the
        // band off. These resets may make the window again themselves, so Settle has to come after
        // them.
        v->SetTreeOptions(v->TreeOptions() + totEditing);
        v->SetShowheaders(true);
        Settle(v);
        c.set();
        // An exact count, so a setter that makes the window twice for one change fails as well.
        EXPECT_EQ(v->creations, c.creations) << c.what;
        // A pending paint says something about the setter only while the old window is still
        // there; a new window has to be painted in any case.
        if (c.creations == 0) {
            EXPECT_EQ(HasPendingPaint(v), c.paintPending) << c.what;
        }
    }
    // TreeOptions: the set as assigned is compared first, so {Editing-less + Always} is new
    v->SetTreeOptions(TTreeOptions{});
    // Clearing the options may itself have made a new window, which must not count below.
    Settle(v);
    v->SetTreeOptions(TTreeOptions{totAlwaysShowEditor});
    EXPECT_EQ(v->creations, 1);
    // The stored set is {} before and after: {totAlwaysShowEditor} differs from {}, so the window
    // is made again, and then the rule strips the set back to {}.
    EXPECT_TRUE(v->TreeOptions().Empty());
}

// Every setter that makes the window again gives the new window the whole tree back as the
// user left it: node states, the selection, which nodes are expanded and the top row. The
// native window is asked as well, so the nodes' own memory of it does not hide a loss.
TEST_F(ViewTest, RecreatingSettersKeepStatesSelectionExpansionAndTopRow) {
    TCountingView* v = Control();
    std::vector<TTreeNode*> parents;
    TTreeNode* selected = nullptr;
    for (int p = 0; p < 12; ++p) {
        TTreeNode* parent = v->Items()->Add(nullptr, L"parent " + std::to_wstring(p));
        // States run from 0 to 5 and then start over, so parent 7 gets 1. State 0 is among them,
        // which checks that a node without a state does not gain one.
        parent->SetStateIndex(p % 6);
        parents.push_back(parent);
        for (int c = 0; c < 4; ++c) {
            TTreeNode* child = v->Items()->AddChild(parent, L"child " + std::to_wstring(c));
            // Shifted by the parent's number, so neighbouring subtrees differ: the children of
            // parent 1 get 1, 2, 3, 4 and those of parent 2 get 2, 3, 4, 5. States restored to the
            // wrong subtree therefore show.
            child->SetStateIndex((p + c) % 6);
            if (p == 7 && c == 2) selected = child;
        }
    }
    // Parent 7 has to be among them because it holds the selected child: a native tree view opens
    // a collapsed parent when one of its children is selected, which would blur the expansion
    // check.
    for (int p : {1, 4, 7}) parents[p]->Expand(false);
    // Selected before the top row is set, since selecting a node can scroll the window.
    v->SetSelected(selected);
    v->SetTopItem(parents[4]);
    Settle(v);
    // With three parents open the tree has 12 + 3*4 = 24 rows. Eight of them lie above parent 4
    // and 16 start at it, so it can be the top row only in a window of at most 16 full rows.
    ASSERT_EQ(v->TopItem(), parents[4]) << "the window is too tall for the test to scroll";

    auto statesNow = [v] {
        std::wstring out;
        // Each state is a single digit, so the position in the string is the node's place in tree
        // order: 60 nodes give 60 digits.
        for (TTreeNode* n = v->Items()->GetFirstNode(); n; n = n->GetNext()) out += std::to_wstring(n->StateIndex());
        return out;
    };
    auto nativeExpanded = [v](TTreeNode* n) {
        // ItemId is read anew on each call, because a window made again hands out new item handles
        // and the old ones mean nothing to it.
        const auto state = ::SendMessageW(v->Handle(), TVM_GETITEMSTATE, reinterpret_cast<WPARAM>(n->ItemId()),
                                          TVIS_EXPANDED);
        return (state & TVIS_EXPANDED) != 0;
    };
    auto nativeItem = [v](WPARAM which) {
        // Turns the native item back into its node, so the result can be compared with the node
        // pointers, which have to outlive the window. The caret and the first visible row are
        // asked for without a reference item, hence the 0.
        return v->Items()->GetNode(reinterpret_cast<HTREEITEM>(::SendMessageW(v->Handle(), TVM_GETNEXTITEM, which, 0)));
    };
    const std::wstring states = statesNow();

    struct Case {
        const char* What;
        std::function<void()> Set;
    } cases[] = {
        {"WidthOutline", [&] { v->SetWidthOutline(v->WidthOutline() + 10); }},
        {"ShowHeaders", [&] { v->SetShowheaders(!v->ShowHeaders()); }},
        {"HeadersHeight", [&] { v->SetHeadersHeight(v->HeadersHeight() + 1); }},
        {"TreeOptions", [&] { TTreeOptions o = v->TreeOptions();
             // Flips the grid whichever way it stands, so the assigned set always differs from the
             // stored one; an equal set would leave the window alone.
             v->SetTreeOptions(o.Contains(totDrawGrid) ? o - totDrawGrid : o + totDrawGrid); }},
        {"Flat", [&] { v->SetFlat(!v->Flat()); }},
        {"PropText with the band", [&] {
             // The ShowHeaders case above left the band switched off, and without the band a
             // caption does not make the window again. The Settle after this call drops the
             // re-creation that switching it on causes, so only the caption's own is counted.
             v->SetShowheaders(true);
             Settle(v);
             v->SetPropText(v->PropText() + L"!");
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        c.Set();
        vtest::PumpMessages();
        // At least one is enough here; the exact number for each setter is the business of
        // WhichSettersRecreateAndWhichRepaint.
        EXPECT_GE(v->creations, 1) << "the window was not made again";
        EXPECT_EQ(statesNow(), states);
        EXPECT_EQ(v->Selected(), selected);
        EXPECT_EQ(nativeItem(TVGN_CARET), selected) << "the window's own selection";
        EXPECT_EQ(v->TopItem(), parents[4]);
        EXPECT_EQ(nativeItem(TVGN_FIRSTVISIBLE), parents[4]) << "the window's own top row";
        for (int p = 0; p < 12; ++p) {
            // Has to name the same parents as the Expand loop above.
            const bool expanded = p == 1 || p == 4 || p == 7;
            EXPECT_EQ(parents[p]->Expanded(), expanded) << "parent " << p;
            EXPECT_EQ(nativeExpanded(parents[p]), expanded) << "parent " << p << " in the window";
        }
        // Zeroes the counters for the next case. The tree and the changed properties are kept, so
        // the later cases run on a window that has already been made again several times.
        Settle(v);
    }
}

TEST_F(ViewTest, BackgroundColorRepaintsAtOnceAndCaptionsRecreateOnlyWithHeaders) {
    TCountingView* v = Control();
    Settle(v);
    // Nothing pumps messages between this call and the checks, so a paint counted there was sent
    // from inside the setter.
    v->SetBackgroundColor(host::clWhite);
    EXPECT_EQ(v->Color(), host::clWhite);
    EXPECT_GE(v->paints, 1);  // painted before the setter returned
    EXPECT_FALSE(HasPendingPaint(v));

    v->SetShowheaders(false);
    Settle(v);
    v->SetPropText(L"Property");
    v->SetValuesText(L"Value");
    EXPECT_EQ(v->creations, 0);
    EXPECT_EQ(v->PropText(), L"Property");
    v->SetShowheaders(true);
    Settle(v);
    v->SetPropText(L"Name");
    v->SetValuesText(L"value");  // case counts
    // One for each caption: "Property" to "Name", and "Value" to "value", which differ only in
    // case.
    EXPECT_EQ(v->creations, 2);
}

TEST(VarnelViewGlyphs, AssigningCopiesThePicture) {
    TVarnelView view(nullptr);
    TBitmap* own = view.ButtonChecked();
    // Declared after the view and so destroyed before it: the control cannot rely on this object
    // staying alive.
    TBitmap picture;
    picture.SetSize(12, 12);
    picture.Canvas()->SetPixels(3, 3, host::clRed);
    view.SetButtonChecked(&picture);
    EXPECT_EQ(view.ButtonChecked(), own);  // still the control's own bitmap
    EXPECT_EQ(host::ColorToRGB(own->Canvas()->Pixels(3, 3)), host::ColorToRGB(host::clRed));
    // Painting over the source after the assignment tells a real copy from shared pixels, where
    // the control's glyph would turn blue too.
    picture.Canvas()->SetPixels(3, 3, host::clBlue);
    EXPECT_EQ(host::ColorToRGB(own->Canvas()->Pixels(3, 3)), host::ColorToRGB(host::clRed));
}

#if HOST_FLAVOUR < 40
// The 3.x tree view has no canvas: the control makes one of the tree view module's own,
// bound to itself, which takes a context only when something draws on it outside a paint,
// keeps it in the module's cache and goes with the control.
TEST_F(ViewTest, TheControlsOwnCanvasIsBoundToItAndGoesWithIt) {
    // A control of the test's own and not the fixture's, because it is deleted halfway through and
    // the cache is examined afterwards.
    auto* view = new TVarnelView(Form());
    view->SetParent(Form());
    view->SetBounds(0, 0, 120, 80);
    auto* canvas = dynamic_cast<varnel::TControlCanvas*>(view->Canvas());
    ASSERT_NE(canvas, nullptr);
    EXPECT_EQ(canvas->Control(), view);
    vtest::PumpMessages();  // painted: the paint's contexts are gone again
    EXPECT_FALSE(canvas->HandleAllocated());

    // Measuring text needs a device context, so this call makes the canvas take one; the check
    // just above shows that it held none before.
    EXPECT_GT(canvas->TextWidth(L"W"), 0);
    EXPECT_TRUE(canvas->HandleAllocated());
    EXPECT_EQ(canvas->DeviceWindow(), view->Handle());
    auto inCache = [&] {
        // Held only for the length of the lambda, so the list is not locked while the control is
        // deleted.
        TThreadListLock lock(*ControlCanvasList());
        return lock.List()->IndexOf(canvas) >= 0;
    };
    EXPECT_TRUE(inCache());
    delete view;
    // The canvas pointer dangles by now; it is only looked up as an address and never
    // dereferenced.
    EXPECT_FALSE(inCache());
}
#endif

TEST(VarnelViewPackage, RegisterPutsTheControlOnItsPageWithItsPicture) {
    HMODULE module = host::LoadPackage(VARNEL_PACKAGE_FILE);
    ASSERT_NE(module, nullptr);
    auto entry = host::FindPaletteEntry(L"TVarnelView");
    // The optional is dereferenced from here on, so the test has to stop if it is empty.
    ASSERT_TRUE(entry.has_value());
    EXPECT_EQ(entry->Page, L"HALVORNE");
    // Ties the entry to the package loaded above and not just to a class of the same name.
    EXPECT_EQ(entry->Module, module);
    EXPECT_EQ(host::PalettePictureName(*entry), L"TVARNELVIEW");
    TBitmap picture;
    host::LoadPalettePicture(*entry, picture);
    EXPECT_EQ(picture.Width(), 24);
    EXPECT_EQ(picture.Height(), 24);
    EXPECT_FALSE(host::GetPackageDescription(module).empty());
    EXPECT_NE(host::FindClass(L"TVarnelView"), nullptr);
}

// A form named Form1 with a control View1 on it, the control's class known to the reader.
struct StreamedForm {
    host::TForm form{nullptr};
    // Not deleted by this struct: the control is constructed with the form as its owner.
    TVarnelView* view;
    StreamedForm() {
        // The reader creates View1 from the class name in the text, so the class has to be
        // registered before anything is read back.
        Register();
        form.SetName(L"Form1");
        view = new TVarnelView(&form);
        view->SetName(L"View1");
        view->SetParent(&form);
    }
};

TEST(VarnelViewStreaming, PublishedPropertiesWriteAndReadBack) {
    StreamedForm streamed;
    host::TForm& form = streamed.form;
    TVarnelView* view = streamed.view;
    String text = host::ComponentToText(&form);
    // ClickKey at its default is not written; every other property is.
    EXPECT_EQ(text.find(L"ClickKey"), String::npos) << ToUtf8(text);
    for (const wchar_t* name : {L"TreeOptions = [totShowLines, totShowLogic, totShowButtons, totNopaintNoChilds, "
                                L"totDrawGrid, totResizeCols, totEditing]",
                                L"Flat = False", L"WidthOutline = 0", L"ShowHeaders = True", L"HeadersHeight = 17",
                                L"BackgroundColor = clSilver", L"SelectedBackgroundColor = clGray",
                                L"ButtonChecked.Data = {", L"ButtonNonChild.Data = {"})
        EXPECT_NE(text.find(name), String::npos) << ToUtf8(name) << "\n" << ToUtf8(text);

    // From here on each property gets a value other than its default, so one that is lost on the
    // way comes back as the default and fails its check.
    view->SetClickKey(host::ShortCut(VK_F4, {host::ssCtrl}));
    view->SetTreeOptions(TTreeOptions{totShowLines, totDrawImages});
    view->SetFlat(true);
    view->SetWidthOutline(140);
    view->SetShowheaders(false);
    view->SetHeadersHeight(21);
    view->SetPropText(L"Property");
    // The quotation marks check that the text form escapes them and the reader restores them.
    view->SetValuesText(L"Value \"quoted\"");
    view->SetBackgroundColor(host::clWhite);
    view->SetSelBackgroundColor(static_cast<host::TColor>(0x123456));
    TBitmap picture;
    picture.SetSize(12, 12);
    // The place is chosen off both the centre and the diagonal: in a 12 by 12 picture an
    // upside-down copy would have the red pixel at (5, 5), a mirrored one at (6, 6) and a
    // transposed one at (6, 5).
    picture.Canvas()->SetPixels(5, 6, host::clRed);
    view->SetButtonGrayed(&picture);
    text = host::ComponentToText(&form);
    EXPECT_NE(text.find(L"ClickKey = "), String::npos);

    // The new form starts with no control on it, so View1 and all its values can only come from
    // the text.
    host::TForm copy(nullptr);
    host::ReadComponentText(text, &copy);
    auto* back = dynamic_cast<TVarnelView*>(copy.FindComponent(L"View1"));
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->ClickKey(), view->ClickKey());
    EXPECT_EQ(back->TreeOptions(), view->TreeOptions());
    EXPECT_TRUE(back->Flat());
    // Ctl3D was never set here; it follows from Flat being read as True.
    EXPECT_FALSE(back->Ctl3D());
    EXPECT_EQ(back->WidthOutline(), 140);
    EXPECT_FALSE(back->ShowHeaders());
    EXPECT_EQ(back->HeadersHeight(), 21);
    EXPECT_EQ(back->PropText(), L"Property");
    EXPECT_EQ(back->ValuesText(), L"Value \"quoted\"");
    EXPECT_EQ(back->BackgroundColor(), host::clWhite);
    EXPECT_EQ(back->Color(), host::clWhite);  // Loaded copies it into Color
    EXPECT_EQ(back->SelectedBackgroundColor(), 0x123456);
    EXPECT_EQ(host::ColorToRGB(back->ButtonGrayed()->Canvas()->Pixels(5, 6)), host::ColorToRGB(host::clRed));
    // Writing the copy out again also covers what is not compared one by one above, such as the
    // data of the other seven glyphs and the names.
    EXPECT_EQ(host::ComponentToText(&copy), text);
}

TEST(VarnelViewStreaming, InheritedPropertiesArePublishedAgain) {
    // Read from the class, so no control has to be created.
    const host::TClassInfo& info = TVarnelView::StaticClassInfo();
    // The ten from Anchors to OnStartDock only on the 4.0 host, whose base classes have
    // them: 48 there, 38 on the 3.x hosts.
    const std::vector<const wchar_t*> only40{L"Anchors",  L"AutoExpand", L"BiDiMode",   L"Constraints",
                                             L"DragKind", L"DragCursor", L"ParentBiDiMode", L"OnEndDock",
                                             L"ChangeDelay", L"OnStartDock"};
    const std::vector<const wchar_t*> common{
        L"Align", L"DragMode", L"Enabled", L"Font", L"Images", L"Indent", L"Items", L"OnStartDrag", L"ParentColor",
        L"ParentFont", L"ParentShowHint", L"PopupMenu", L"ShowHint", L"SortType", L"TabOrder", L"TabStop",
        L"Visible", L"OnChange", L"OnChanging", L"OnClick", L"OnCollapsing", L"OnCollapsed", L"OnCompare",
        L"OnDblClick", L"OnDeletion", L"OnDragDrop", L"OnDragOver", L"OnEndDrag", L"OnEnter", L"OnExit",
        L"OnExpanding", L"OnExpanded", L"OnKeyDown", L"OnKeyPress", L"OnKeyUp", L"OnMouseDown", L"OnMouseMove",
        L"OnMouseUp"};
    // The two sizes guard the lists themselves: a name dropped by mistake would otherwise just go
    // unchecked.
    EXPECT_EQ(only40.size(), 10u);
    EXPECT_EQ(common.size(), 38u);
    for (const wchar_t* name : common) EXPECT_NE(info.FindProperty(name), nullptr) << ToUtf8(name);
    for (const wchar_t* name : only40)
        EXPECT_EQ(info.FindProperty(name) != nullptr, HOST_FLAVOUR >= 40) << ToUtf8(name);
    EXPECT_EQ(info.FindProperty(L"Color"), nullptr);  // BackgroundColor drives it
}

TEST(VarnelViewStreaming, NodesStreamWithTheirStates) {
    StreamedForm streamed;
    host::TForm& form = streamed.form;
    TVarnelView* view = streamed.view;
    TTreeNode* a = view->Items()->Add(nullptr, L"Appearance");
    a->SetStateIndex(3);
    // A different number from the parent's, so states that were swapped or copied between the two
    // nodes would show.
    view->Items()->AddChild(a, L"Color")->SetStateIndex(7);
    String text = host::ComponentToText(&form);
    host::TForm copy(nullptr);
    host::ReadComponentText(text, &copy);
    auto* back = dynamic_cast<TVarnelView*>(copy.FindComponent(L"View1"));
    ASSERT_NE(back, nullptr);
    // Both nodes are dereferenced below, so a shorter tree has to end the test here.
    ASSERT_EQ(back->Items()->Count(), 2);
    EXPECT_EQ(back->Items()->GetFirstNode()->StateIndex(), 3);
    EXPECT_EQ(back->Items()->GetFirstNode()->getFirstChild()->StateIndex(), 7);
}

TEST_F(ViewTest, EveryStateChangeAfterAPaintReachesTheScreen) {
    TCountingView* v = Control();
    TTreeNode* a = v->Items()->Add(nullptr, L"a");
    TTreeNode* b = v->Items()->Add(nullptr, L"b");
    // One round would not do: if the first change left a mark that painting did not clear, only
    // the later rounds would miss their repaint.
    for (int round = 0; round < 3; ++round) {
        Settle(v);
        EXPECT_FALSE(HasPendingPaint(v));
        // The values move on with the round, a through 1, 2, 3 and b through 2, 3, 4, so each
        // assignment is a real change.
        a->SetStateIndex(round + 1);
        b->SetStateIndex(round + 2);  // one invalidation serves both
        EXPECT_TRUE(HasPendingPaint(v)) << "round " << round;
        vtest::PumpMessages();
        EXPECT_GE(v->paints, 1) << "round " << round;
    }
}

// Every public call that takes a node ignores a null node: it neither fails nor raises
// any of the control's events, in-out arguments stay as the caller set them, and a query
// answers its neutral value.
TEST_F(ViewTest, EveryCallGivenANullNodeIgnoresIt) {
    TCountingView* v = Control();
    // A tree that each call would change, were it handed one of its nodes.
    TTreeNode* parent = v->Items()->Add(nullptr, L"parent");
    parent->SetStateIndex(NodeState::Checked);
    for (int state : {NodeState::Unchecked, NodeState::OptionSet, NodeState::OptionSet})
        v->Items()->AddChild(parent, L"child")->SetStateIndex(state);
    // Neither option is among the defaults. With both on, a refresh that leaves the tree alone
    // cannot be put down to refreshing being switched off.
    v->SetTreeOptions(v->TreeOptions() + totRefreshChilds + totRefreshParents);
    auto states = [v] {
        std::string s;
        // The space keeps numbers of more than one digit apart: "1 12" and "11 2" would otherwise
        // read the same.
        for (int i = 0; i < v->Items()->Count(); ++i) s += std::to_string(v->Items()->Item(i)->StateIndex()) + " ";
        return s;
    };
    const std::string statesBefore = states();

    std::vector<std::string> events;
    // Holds a reference to events, and each handler below holds one to this lambda, so none of
    // them may stay hooked after the test returns.
    auto heard = [&events](const char* name) { events.push_back(name); };
    v->OnStateChanging = [&](TTreeNode*, bool&) { heard("OnStateChanging"); };
    v->OnStateChange = [&](TTreeNode*, int) { heard("OnStateChange"); };
    v->OnRefreshState = [&](TTreeNode*, TRefreshMode, bool&) { heard("OnRefreshState"); };
    v->OnGetNodeData = [&](TTreeNode*, String&, bool&, int&) { heard("OnGetNodeData"); };
    v->OnValidateNodeData = [&](TTreeNode*, const String&) { heard("OnValidateNodeData"); };
    v->OnEditButtonClick = [&](TTreeNode*) { heard("OnEditButtonClick"); };
    v->OnIsReadOnlyNode = [&](TTreeNode*, bool&) { heard("OnIsReadOnlyNode"); };
    v->OnGetPicklist = [&](TTreeNode*, host::TStrings*&) { heard("OnGetPicklist"); };
    v->OnGetEditStyle = [&](TTreeNode*, TEditStyle&) { heard("OnGetEditStyle"); };
    v->OnOutCustomDraw = [&](host::TCustomTreeView*, const host::TRect&, bool&) { heard("OnOutCustomDraw"); };
    v->OnOutCustomDrawItem = [&](host::TCustomTreeView*, TTreeNode*, TCustomDrawState, bool&) {
        heard("OnOutCustomDrawItem");
    };
    v->OnChange = [&](host::TObject*, TTreeNode*) { heard("OnChange"); };
    v->OnDeletion = [&](host::TObject*, TTreeNode*) { heard("OnDeletion"); };
    // The handlers hear this test only: the control outlives it.
    host::ScopeExit unhook([v] {
        // Runs on every way out, an exception included, and before events and heard are destroyed,
        // because the guard is declared after them. A handler added above needs its line here as
        // well.
        v->OnStateChanging = nullptr;
        v->OnStateChange = nullptr;
        v->OnRefreshState = nullptr;
        v->OnGetNodeData = nullptr;
        v->OnValidateNodeData = nullptr;
        v->OnEditButtonClick = nullptr;
        v->OnIsReadOnlyNode = nullptr;
        v->OnGetPicklist = nullptr;
        v->OnGetEditStyle = nullptr;
        v->OnOutCustomDraw = nullptr;
        v->OnOutCustomDrawItem = nullptr;
        v->OnChange = nullptr;
        v->OnDeletion = nullptr;
    });
    // Delivers what the setup left in the queue, so that its events are not blamed on the first
    // call.
    Settle(v);

    host::TStringList picks;
    struct Call {
        const char* name;
        // Returning an AssertionResult lets each call explain its own failure, which EXPECT_TRUE
        // then prints.
        std::function<::testing::AssertionResult()> run;  // calls it, checks what it answered
    };
    auto ok = [] { return ::testing::AssertionSuccess(); };
    auto same = [](bool kept, const char* what) {
        // The stream operators bind tighter than the conditional, so the text is attached to the
        // failure only.
        return kept ? ::testing::AssertionSuccess() : ::testing::AssertionFailure() << what << " changed";
    };
    const Call calls[] = {
        {"Toggle", [&] { v->Toggle(nullptr); return ok(); }},
        {"GetStateIndex", [&] {
             const int state = v->GetStateIndex(nullptr);
             return state == 0 ? ok() : ::testing::AssertionFailure() << "answered " << state;
         }},
        {"NodeStateRefreshSiblings", [&] { v->NodeStateRefreshSiblings(nullptr); return ok(); }},
        {"NodeStateRefreshChildren", [&] { v->NodeStateRefreshChildren(nullptr); return ok(); }},
        {"NodeStateRefreshParent", [&] { v->NodeStateRefreshParent(nullptr); return ok(); }},
        {"NodeStateRefresh", [&] { v->NodeStateRefresh(nullptr); return ok(); }},
        {"RefreshState", [&] {
             bool allow = true;
             v->RefreshState(nullptr, trmRefreshByParent, allow);
             return same(allow, "AllowRefresh");
         }},
        {"GetEditText", [&] {
             // None of the three is what a reset would leave: a call that cleared them to an empty
             // text, false and 0 would be caught on each one.
             String data = L"as given";
             bool pwd = true;
             int maxLength = 7;
             v->GetEditText(nullptr, data, pwd, maxLength);
             return same(data == L"as given" && pwd && maxLength == 7, "an argument");
         }},
        {"AValidateNodeData", [&] { v->AValidateNodeData(nullptr, L"text"); return ok(); }},
        {"AEditButtonClick", [&] { v->AEditButtonClick(nullptr); return ok(); }},
        {"AIsReadOnlyNode", [&] {
             bool readOnly = false;
             v->AIsReadOnlyNode(nullptr, readOnly);
             return same(!readOnly, "aReadOnly");
         }},
        {"AGetPicklist", [&] {
             // The empty local list serves as a marker: the call may neither point the argument
             // elsewhere nor put entries into it.
             host::TStrings* list = &picks;
             v->AGetPicklist(nullptr, list);
             return same(list == &picks && picks.Count() == 0, "aPickList");
         }},
        {"AGetEditStyle", [&] {
             TEditStyle style = etsEllipsis;
             v->AGetEditStyle(nullptr, style);
             return same(style == etsEllipsis, "aEditStyle");
         }},
        {"ValueChanged", [&] { v->ValueChanged(nullptr); return ok(); }},
        {"UpdateNode (repaints, as with any node)", [&] { v->UpdateNode(nullptr); return ok(); }},
        {"CustomOutDrawItem", [&] {
             // True is the neutral answer here: the default drawing goes ahead.
             const bool defaultDraw = v->CustomOutDrawItem(nullptr, TCustomDrawState{}, cdPrePaint);
             return defaultDraw ? ok() : ::testing::AssertionFailure() << "answered false";
         }},
        {"DrawItem", [&] {
             bool defaultDraw = true;
             v->DrawItem(v, nullptr, TCustomDrawState{}, defaultDraw);
             return same(defaultDraw, "DefaultDraw");
         }},
    };
    for (const Call& call : calls) {
        SCOPED_TRACE(call.name);
        events.clear();
        // Messages are not pumped inside this loop. The repaint that UpdateNode asks for therefore
        // stays pending, and the events a paint raises are not mistaken for the call's own.
        EXPECT_TRUE(call.run());
        // The front() is evaluated only when the check fails, so it is never called on an empty
        // list.
        EXPECT_TRUE(events.empty()) << "raised " << events.front();
        EXPECT_EQ(states(), statesBefore);
    }
    // The parent and its three children: no call added or deleted a node.
    EXPECT_EQ(v->Items()->Count(), 4);
}
