// The inspector over objects with a published property of every kind: the rows the class
// tables give, the value each shows, the editor style and list of each kind, what a commit
// writes and what a refused value does; several objects at once; objects that go away;
// all through real key and mouse messages.
#include "InspectorFixture.h"

#include "host/Graphics.h"
#include "host/StdCtrls.h"
#include "host/Streaming.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <memory>

using namespace varnel;
using host::String;
using host::TPersistent;

namespace {

enum TShape : unsigned char { shCircle, shSquare, shTriangle };
enum TOption : unsigned char { optFirst, optSecond, optThird };
using TOptions = host::Set<TOption, 8>;
const host::TEnumInfo ShapeNames{L"shCircle", L"shSquare", L"shTriangle"};
const host::TEnumInfo OptionNames{L"optFirst", L"optSecond", L"optThird"};

// A component with one published property of every kind.
class TSample : public host::TComponent {
public:
    explicit TSample(TComponent* owner) : TComponent(owner) {}
    String ClassName() const override { return L"TSample"; }
    static const host::TClassInfo& StaticClassInfo() {
        static const host::TClassInfo info = host::TClassBuilder<TSample, TComponent>(L"TSample")
            .Prop(L"Count", &TSample::Count, &TSample::SetCount).Default(0)
            .Prop(L"Ratio", &TSample::Ratio, &TSample::SetRatio)
            .Prop(L"Caption", &TSample::Caption, &TSample::SetCaption)
            .Prop(L"Shape", &TSample::Shape, &TSample::SetShape, ShapeNames).Default(shCircle)
            .Prop(L"Flag", &TSample::Flag, &TSample::SetFlag).Default(false)
            .Prop(L"Options", &TSample::Options, &TSample::SetOptions, OptionNames).Default(TOptions{})
            .Prop(L"Color", &TSample::Color, &TSample::SetColor, host::ColorIdents()).Default(host::clWindow)
            .Prop(L"Font", &TSample::Font)
            .Prop(L"Lines", &TSample::Lines)
            .Prop(L"Link", &TSample::Link, &TSample::SetLink)
            .Prop(L"Width", &TSample::Width, &TSample::SetWidth).Default(10)
            .Event(L"OnChange", &TSample::OnChange)
            .Build();
        return info;
    }
    const host::TClassInfo* ClassInfo() const override { return &StaticClassInfo(); }

    int Count() const { return FCount; }
    void SetCount(int v) {
        FCount = v;
        ++Writes;
    }
    double Ratio() const { return FRatio; }
    void SetRatio(double v) { FRatio = v; }
    String Caption() const { return FCaption; }
    void SetCaption(const String& v) {
        FCaption = v;
        ++Writes;
    }
    TShape Shape() const { return FShape; }
    void SetShape(TShape v) { FShape = v; }
    bool Flag() const { return FFlag; }
    void SetFlag(bool v) { FFlag = v; }
    TOptions Options() const { return FOptions; }
    void SetOptions(TOptions v) { FOptions = v; }
    host::TColor Color() const { return FColor; }
    void SetColor(host::TColor v) { FColor = v; }
    host::TFont* Font() const { return FFont.get(); }
    host::TStrings* Lines() const { return FLines.get(); }
    TSample* Link() const { return FLink; }
    void SetLink(TSample* v) {
        FLink = v;
        if (v) v->FreeNotification(this);
    }
    int Width() const { return FWidth; }
    void SetWidth(int v) {
        if (v < 0) throw host::EInvalidOperation(L"a width is never negative");
        FWidth = v;
    }
    host::TNotifyEvent OnChange;
    int Writes = 0;  // of Count and Caption

protected:
    void Notification(TComponent* c, host::TOperation op) override {
        TComponent::Notification(c, op);
        if (op == host::opRemove && c == FLink) FLink = nullptr;
    }

private:
    int FCount = 0;
    double FRatio = 0.5;
    String FCaption = L"first";
    TShape FShape = shCircle;
    bool FFlag = false;
    TOptions FOptions;
    host::TColor FColor = host::clWindow;
    std::unique_ptr<host::TFont> FFont = std::make_unique<host::TFont>();
    std::unique_ptr<host::TStringList> FLines = std::make_unique<host::TStringList>();
    TSample* FLink = nullptr;
    int FWidth = 10;
};

// Another class that shares some properties (Caption, Count) with TSample.
class TOther : public host::TComponent {
public:
    using TComponent::TComponent;
    String ClassName() const override { return L"TOther"; }
    static const host::TClassInfo& StaticClassInfo() {
        static const host::TClassInfo info = host::TClassBuilder<TOther, TComponent>(L"TOther")
            .Prop(L"Caption", &TOther::Caption, &TOther::SetCaption)
            .Prop(L"Count", &TOther::Count, &TOther::SetCount)
            .Prop(L"Shape", &TOther::Count, &TOther::SetCount)  // same name, another kind
            .Build();
        return info;
    }
    const host::TClassInfo* ClassInfo() const override { return &StaticClassInfo(); }
    String Caption() const { return FCaption; }
    void SetCaption(const String& v) { FCaption = v; }
    int Count() const { return FCount; }
    void SetCount(int v) { FCount = v; }

private:
    String FCaption = L"other";
    int FCount = 0;
};

// The root the samples belong to, with a handler their events show.
class TSampleRoot : public host::TComponent {
public:
    TSampleRoot() : TComponent(nullptr) {}
    String ClassName() const override { return L"TSampleRoot"; }
    static const host::TClassInfo& StaticClassInfo() {
        static const host::TClassInfo info = host::TClassBuilder<TSampleRoot, TComponent>(L"TSampleRoot")
            .Method(L"SampleChange", &TSampleRoot::SampleChange)
            .Build();
        return info;
    }
    const host::TClassInfo* ClassInfo() const override { return &StaticClassInfo(); }
    void SampleChange(host::TObject*) {}
};

// An inspector whose dialogs answer from the test.
class TTestInspector : public TPropertyInspector {
public:
    using TPropertyInspector::TPropertyInspector;
    std::function<bool(host::TColor&)> Color;
    std::function<bool(host::TFont&)> Font;
    std::function<bool(host::TStrings&)> Lines;

protected:
    bool ExecuteColorDialog(host::TColor& c) override { return Color && Color(c); }
    bool ExecuteFontDialog(host::TFont& f) override { return Font && Font(f); }
    bool ExecuteStringsDialog(const String&, host::TStrings& l) override { return Lines && Lines(l); }
public:
    // The context menu: its first item's caption and state, and the command the test chose.
    std::string MenuItem;
    bool MenuItemEnabled = false;
    int MenuChoice = 0;
    int TrackRowMenu(HMENU menu, int, int) override {
        wchar_t text[64] = {};
        ::GetMenuStringW(menu, 0, text, 64, MF_BYPOSITION);
        MenuItem = vtest::Utf8(text);
        MenuItemEnabled = !(::GetMenuState(menu, 0, MF_BYPOSITION) & MF_GRAYED);
        return MenuChoice ? static_cast<int>(::GetMenuItemID(menu, 0)) : 0;
    }
};

class Inspector : public inspectortest::InspectorFixture<TTestInspector> {
public:
    TTestInspector* CreateControl(host::TForm* form) override {
        auto* v = MakeInspector(form, 380);
        v->SetTabOrder(0);
        other = new host::TEdit(form);
        other->SetParent(form);
        other->SetBounds(10, 400, 100, 20);
        other->SetTabOrder(1);
        return v;
    }
    void SetUp() override {
        InspectorFixture::SetUp();
        root = std::make_unique<TSampleRoot>();
        root->SetName(L"Root1");
        a = new TSample(root.get());
        a->SetName(L"SampleA");
        b = new TSample(root.get());
        b->SetName(L"SampleB");
        a->Lines()->SetText(L"one\r\ntwo\r\n");
        Inspect(a);
    }
    void TearDown() override {
        InspectorFixture::TearDown();
        root.reset();
    }

    // The open search box covers no part of the client area (where every row is) and lies
    // right above it, across its width.
    ::testing::AssertionResult SearchBoxAboveTheRows() {
        host::TEdit* box = View()->SearchBox();
        if (!box || !::IsWindowVisible(box->Handle())) return ::testing::AssertionFailure() << "no search box shown";
        RECT b, c;
        ::GetWindowRect(box->Handle(), &b);
        ::GetClientRect(View()->Handle(), &c);
        ::MapWindowPoints(View()->Handle(), nullptr, reinterpret_cast<POINT*>(&c), 2);
        if (b.bottom != c.top || b.left != c.left || b.right != c.right || b.top >= b.bottom)
            return ::testing::AssertionFailure() << "box (" << b.left << "," << b.top << "," << b.right << "," << b.bottom
                                                 << "), rows (" << c.left << "," << c.top << "," << c.right << ","
                                                 << c.bottom << ")";
        return ::testing::AssertionSuccess();
    }

    std::unique_ptr<TSampleRoot> root;
    TSample* a = nullptr;
    TSample* b = nullptr;
    host::TEdit* other = nullptr;
};

std::vector<std::string> Captions(TTreeNode* first) {
    std::vector<std::string> out;
    for (TTreeNode* n = first; n; n = n->getNextSibling()) out.push_back(vtest::Utf8(n->Text()));
    return out;
}

std::vector<std::string> Picklist(TPropertyInspector* v, TTreeNode* n) {
    host::TStringList list;
    TStrings* p = &list;
    v->AGetPicklist(n, p);
    std::vector<std::string> out;
    for (int i = 0; i < list.Count(); ++i) out.push_back(vtest::Utf8(list.Strings(i)));
    return out;
}

}  // namespace

TEST_F(Inspector, RowsArePublishedPropertiesSortedByNameOrDeclared) {
    EXPECT_EQ(Captions(View()->Items()->GetFirstNode()),
              (std::vector<std::string>{"Caption", "Color", "Count", "Flag", "Font", "Lines", "Link", "Name", "OnChange",
                                        "Options", "Ratio", "Shape", "Tag", "Width"}));
    View()->SetSortByName(false);
    EXPECT_EQ(Captions(View()->Items()->GetFirstNode()),
              (std::vector<std::string>{"Name", "Tag", "Count", "Ratio", "Caption", "Shape", "Flag", "Options", "Color",
                                        "Font", "Lines", "Link", "Width", "OnChange"}));
    EXPECT_EQ(View()->Selection(), (std::vector<TPersistent*>{a}));
}

// One row per kind: what it shows, its editor, its list, what a typed commit writes and
// what a refused one says.
TEST_F(Inspector, EveryKindShowsEditsAndRefuses) {
    a->OnChange = nullptr;
    struct Case {
        const wchar_t* Path;
        const char* Shown;
        TEditStyle Style;
        bool ReadOnly;
        std::vector<std::string> ListStart;  // the first entries of its list
        const wchar_t* Typed;                // a commit typed and entered ("" for none)
        const char* After;
        const wchar_t* Refused;  // a value it refuses ("" for none)
        const char* Reason;
    } cases[] = {
        {L"Count", "0", etsSimple, false, {}, L"42", "42", L"4x", "Invalid value '4x' for property Count: not an integer"},
        {L"Ratio", "0.5", etsSimple, false, {}, L"2.25", "2.25", L"abc", "Invalid value 'abc' for property Ratio: not a number"},
        {L"Caption", "first", etsSimple, false, {}, L"second", "second", L"", ""},
        {L"Shape", "shCircle", etsPickList, false, {"shCircle", "shSquare", "shTriangle"}, L"shTriangle", "shTriangle",
         L"shOval", "Invalid value 'shOval' for property Shape: not one of shCircle, shSquare, shTriangle"},
        {L"Flag", "False", etsPickList, false, {"False", "True"}, L"True", "True", L"maybe",
         "Invalid value 'maybe' for property Flag: not one of False, True"},
        {L"Options", "[]", etsCheckList, false, {"optFirst", "optSecond", "optThird"}, L"optFirst,optThird",
         "[optFirst, optThird]", L"optFifth", "Invalid value 'optFifth' for property Options: no member named optFifth "
                                             "(members: optFirst, optSecond, optThird)"},
        {L"Color", "clWindow", etsPickListEllipsis, false, {"clBlack"}, L"clRed", "clRed", L"reddish",
         "Invalid value 'reddish' for property Color: not an integer nor a known identifier"},
        {L"Font", "(TFont)", etsEllipsis, false, {}, L"", "", L"", ""},
        {L"Lines", "(2 lines)", etsEllipsis, false, {}, L"", "", L"", ""},
        {L"Link", "", etsPickList, false, {"(none)", "SampleB"}, L"SampleB", "SampleB", L"Nobody",
         "Invalid value 'Nobody' for property Link: no component of that name"},
        {L"Width", "10", etsSimple, false, {}, L"7", "7", L"-1", "Invalid value '-1' for property Width: a width is never negative"},
        {L"OnChange", "", etsSimple, true, {}, L"", "", L"", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(vtest::Utf8(c.Path));
        TTreeNode* n = Row(c.Path);
        ASSERT_NE(n, nullptr);
        EXPECT_EQ(Value(c.Path), c.Shown);
        TEditStyle style = etsSimple;
        View()->AGetEditStyle(n, style);
        EXPECT_EQ(style, c.Style);
        bool ro = false;
        View()->AIsReadOnlyNode(n, ro);
        EXPECT_EQ(ro, c.ReadOnly);
        const auto list = Picklist(View(), n);
        ASSERT_GE(list.size(), c.ListStart.size());
        EXPECT_EQ(std::vector<std::string>(list.begin(), list.begin() + static_cast<long>(c.ListStart.size())), c.ListStart);
        if (*c.Typed) {
            ASSERT_TRUE(Edit(c.Path, c.Typed));
            EXPECT_EQ(Value(c.Path), c.After);
            EXPECT_EQ(View()->StatusText(), L"");
        }
        if (*c.Refused) {
            const String before = View()->FindRow(c.Path) ? View()->RowValue(Row(c.Path)) : String();
            ASSERT_TRUE(Edit(c.Path, c.Refused));
            EXPECT_EQ(vtest::Utf8(View()->StatusText()), c.Reason);
            EXPECT_EQ(View()->RowValue(Row(c.Path)), before) << "nothing is written";
            // The editor is open again on the row with what was typed, ready to be mended.
            EXPECT_TRUE(EditorShown());
            EXPECT_EQ(View()->EditNode(), Row(c.Path));
            EXPECT_EQ(vtest::Utf8(Editor()->Text()), vtest::Utf8(c.Refused));
            vtest::PressKey(VK_ESCAPE);
            vtest::PressKey(VK_ESCAPE);
            vtest::PumpMessages();
        }
    }
    EXPECT_EQ(a->Count(), 42);
    EXPECT_EQ(a->Ratio(), 2.25);
    EXPECT_EQ(a->Caption(), L"second");
    EXPECT_EQ(a->Shape(), shTriangle);
    EXPECT_TRUE(a->Flag());
    EXPECT_EQ(a->Options(), (TOptions{optFirst, optThird}));
    EXPECT_EQ(a->Color(), host::clRed);
    EXPECT_EQ(a->Link(), b);
    EXPECT_EQ(a->Width(), 7);
}

TEST_F(Inspector, EventShowsTheHandlerName) {
    host::TPropInfo const* p = TSample::StaticClassInfo().FindProperty(L"OnChange");
    p->SetText(a, L"SampleChange");
    EXPECT_EQ(Value(L"OnChange"), "SampleChange");
}

TEST_F(Inspector, RefusedValueCanBeMendedAndEnteredAgain) {
    ASSERT_TRUE(Edit(L"Count", L"x1"));
    ASSERT_TRUE(EditorShown());
    EXPECT_EQ(a->Count(), 0);
    // The typed text is selected again: typing replaces it.
    vtest::TypeText(L"31");
    vtest::PressKey(VK_RETURN);
    vtest::PumpMessages();
    EXPECT_EQ(a->Count(), 31);
    EXPECT_EQ(View()->StatusText(), L"");
}

// A refused value also says why in a balloon pointing at the editor that holds it again;
// the balloon goes as soon as the user types or leaves the editor.
TEST_F(Inspector, RefusedValueSaysWhyInABalloonAtTheEditor) {
    const struct {
        const char* Name;
        std::function<void()> Gesture;
    } gestures[] = {
        {"a character typed", [] { vtest::TypeChar(L'2'); }},
        {"Backspace", [] { vtest::PressKey(VK_BACK); }},
        {"Esc", [] { vtest::PressKey(VK_ESCAPE); }},
        {"a click on another row",
         [this] {
             const TRect r = Row(L"Caption")->DisplayRect(false);
             vtest::Click(View(), 30, (r.Top + r.Bottom) / 2);
         }},
        {"the focus elsewhere", [this] { other->SetFocus(); }},
    };
    for (const auto& g : gestures) {
        SCOPED_TRACE(g.Name);
        View()->SetFocus();
        ASSERT_TRUE(Edit(L"Count", L"x1"));
        ASSERT_TRUE(EditorShown());
        host::TToolTip* balloon = View()->Balloon();
        ASSERT_TRUE(balloon->Visible());
        EXPECT_EQ(balloon->Text(), View()->StatusText());
        EXPECT_EQ(vtest::Utf8(balloon->Text()), "Invalid value 'x1' for property Count: not an integer");
        EXPECT_EQ(balloon->Title(), L"Count");
        ASSERT_TRUE(::IsWindowVisible(balloon->Handle()));
        EXPECT_TRUE(::GetWindowLongW(balloon->Handle(), GWL_STYLE) & TTS_BALLOON);
        // Its stem's tip on the editor's lower edge: the balloon's window holds that point
        // and lies below the editor's middle, across its left part.
        RECT b, e;
        ::GetWindowRect(balloon->Handle(), &b);
        ::GetWindowRect(Editor()->Handle(), &e);
        EXPECT_TRUE(b.left < e.left + 16 && b.right > e.left + 16 && b.top <= e.bottom && b.top >= (e.top + e.bottom) / 2)
            << "balloon (" << b.left << "," << b.top << "," << b.right << "," << b.bottom << "), editor (" << e.left << ","
            << e.top << "," << e.right << "," << e.bottom << ")";
        g.Gesture();
        vtest::PumpMessages();
        EXPECT_FALSE(balloon->Visible());
        EXPECT_FALSE(::IsWindowVisible(balloon->Handle()));
        vtest::PressKey(VK_ESCAPE);
        vtest::PumpMessages();
    }
    EXPECT_EQ(a->Count(), 0) << "nothing refused was written";
}

TEST_F(Inspector, ValuesAreReadAtPaint) {
    a->SetCaption(L"changed by code");
    EXPECT_EQ(Value(L"Caption"), "changed by code");
}

TEST_F(Inspector, SetMembersAreCheckRows) {
    TTreeNode* options = Row(L"Options");
    options->Expand(false);
    vtest::PumpMessages();
    EXPECT_EQ(Captions(options->getFirstChild()), (std::vector<std::string>{"optFirst", "optSecond", "optThird"}));
    TTreeNode* second = Row(L"Options.optSecond");
    EXPECT_EQ(Value(L"Options.optSecond"), "False");
    bool ro = false;
    View()->AIsReadOnlyNode(second, ro);
    EXPECT_TRUE(ro);
    // Insert toggles the selected row's check, as a user does.
    View()->SetSelected(second);
    vtest::PumpMessages();
    vtest::PressKey(VK_INSERT);
    vtest::PumpMessages();
    EXPECT_EQ(a->Options(), (TOptions{optSecond}));
    EXPECT_EQ(second->StateIndex(), NodeState::Checked);
    EXPECT_EQ(Value(L"Options"), "[optSecond]");
    // The check follows a value set by code, as the row paints.
    a->SetOptions(TOptions{optFirst});
    View()->Repaint();
    vtest::PumpMessages();
    EXPECT_EQ(second->StateIndex(), NodeState::Unchecked);
    EXPECT_EQ(Row(L"Options.optFirst")->StateIndex(), NodeState::Checked);
}

TEST_F(Inspector, NestedObjectsExpandOnDemand) {
    TTreeNode* font = View()->Items()->GetFirstNode();
    while (font && font->Text() != L"Font") font = font->getNextSibling();
    ASSERT_NE(font, nullptr);
    EXPECT_TRUE(font->HasChildren());
    EXPECT_EQ(font->getFirstChild(), nullptr) << "made when first expanded";
    font->Expand(false);
    vtest::PumpMessages();
    ASSERT_NE(font->getFirstChild(), nullptr);
    ASSERT_TRUE(Edit(L"Font.Name", L"Courier New"));
    EXPECT_EQ(a->Font()->Name(), L"Courier New");
}

TEST_F(Inspector, EllipsisDialogsWriteFontsLinesAndColours) {
    View()->Font = [](host::TFont& f) {
        f.SetName(L"Arial");
        f.SetSize(14);
        return true;
    };
    View()->Lines = [](host::TStrings& l) {
        EXPECT_EQ(l.Count(), 2);
        l.SetText(L"a\r\nb\r\nc\r\n");
        return true;
    };
    View()->Color = [](host::TColor& c) {
        EXPECT_EQ(c, host::clWindow);
        c = 0x123456;
        return true;
    };
    View()->AEditButtonClick(Row(L"Font"));
    EXPECT_EQ(a->Font()->Name(), L"Arial");
    EXPECT_EQ(a->Font()->Size(), 14);
    View()->AEditButtonClick(Row(L"Lines"));
    EXPECT_EQ(a->Lines()->Count(), 3);
    EXPECT_EQ(Value(L"Lines"), "(3 lines)");
    // The colour's ellipsis asks the system's dialog; its list holds only colour names.
    View()->AEditButtonClick(Row(L"Color"));
    EXPECT_EQ(a->Color(), 0x123456);
    for (const std::string& name : Picklist(View(), Row(L"Color"))) EXPECT_EQ(name.rfind("cl", 0), 0u) << name;
    // A dialog cancelled writes nothing.
    View()->Font = [](host::TFont& f) {
        f.SetName(L"Tahoma");
        return false;
    };
    View()->AEditButtonClick(Row(L"Font"));
    EXPECT_EQ(a->Font()->Name(), L"Arial");
}

TEST_F(Inspector, SeveralObjectsShowSharedPropertiesAndCommitToAll) {
    auto* o = new TOther(root.get());
    a->SetCaption(L"same");
    b->SetCaption(L"same");
    a->SetCount(1);
    b->SetCount(2);
    View()->SetSelection({a, b});
    EXPECT_EQ(Value(L"Caption"), "same");
    EXPECT_EQ(Value(L"Count"), "") << "a value that differs shows empty";
    ASSERT_TRUE(Edit(L"Count", L"9"));
    EXPECT_EQ(a->Count(), 9);
    EXPECT_EQ(b->Count(), 9);
    // A value one of them refuses goes to none.
    b->SetWidth(3);
    ASSERT_TRUE(Edit(L"Width", L"-4"));
    EXPECT_EQ(a->Width(), 10);
    EXPECT_EQ(b->Width(), 3);
    vtest::PressKey(VK_ESCAPE);
    vtest::PumpMessages();
    // Objects of different classes: the properties of the same name and kind.
    View()->SetSelection({a, o});
    EXPECT_EQ(Captions(View()->Items()->GetFirstNode()), (std::vector<std::string>{"Caption", "Count", "Name", "Tag"}));
    EXPECT_EQ(View()->Selection(), (std::vector<TPersistent*>{a, o}));
}

TEST_F(Inspector, FreedObjectLeavesTheSelectionAtOnce) {
    View()->SetSelection({a, b});
    delete b;
    b = nullptr;
    EXPECT_EQ(View()->Selection(), (std::vector<TPersistent*>{a}));
    EXPECT_EQ(Value(L"Count"), "0");
    delete a;
    a = nullptr;
    EXPECT_TRUE(View()->Selection().empty());
    EXPECT_EQ(View()->Items()->Count(), 0);
    View()->Repaint();
    vtest::PumpMessages();
}

TEST_F(Inspector, FreedWhileItsRowIsEditedCommitsNothingAndCrashesNothing) {
    TTreeNode* n = Row(L"Caption");
    View()->SetSelected(n);
    vtest::PumpMessages();
    vtest::PressKey(VK_F2);
    ASSERT_TRUE(EditorShown());
    vtest::TypeText(L"typed");
    delete a;  // its form closing, say
    a = nullptr;
    vtest::PumpMessages();
    EXPECT_EQ(View()->EditNode(), nullptr);
    EXPECT_EQ(View()->Items()->Count(), 0);
    // Keys and focus changes after it reach nothing that is gone.
    vtest::PressKey(VK_RETURN);
    other->SetFocus();
    vtest::PumpMessages();
    EXPECT_TRUE(View()->Selection().empty());
}

TEST_F(Inspector, TabOutCommitsAndAClickOnAValueOpensTheEditor) {
    TTreeNode* n = Row(L"Caption");
    const TRect r = n->DisplayRect(false);
    vtest::Click(View(), 200, (r.Top + r.Bottom) / 2);
    vtest::PumpMessages();
    if (!EditorShown()) vtest::Click(View(), 200, (r.Top + r.Bottom) / 2);
    ASSERT_TRUE(EditorShown());
    vtest::TypeText(L"tabbed");
    vtest::PressKey(VK_TAB);
    vtest::PumpMessages();
    EXPECT_EQ(a->Caption(), L"tabbed");
    EXPECT_EQ(::GetFocus(), other->Handle());
}

TEST_F(Inspector, RefreshKeepsExpandedRows) {
    Row(L"Font")->Expand(false);
    View()->SetSelected(Row(L"Font.Size"));
    View()->Refresh();
    EXPECT_TRUE(Row(L"Font")->Expanded());
    EXPECT_EQ(View()->RowPath(View()->Selected()), L"Font.Size");
}

// The program changes the edited property and refreshes: an editor with nothing typed shows
// the new value and commits nothing; what the user typed stays and is what Enter writes.
TEST_F(Inspector, RefreshWhileEditingKeepsOnlyWhatWasTyped) {
    struct Case {
        const char* What;
        const wchar_t* Typed;  // nullptr: the editor opened, nothing typed
        const char* Shown;     // the editor's text after the refresh
        int After;             // Count once Enter was pressed
    } cases[] = {
        {"nothing typed", nullptr, "5", 5},
        {"a number typed", L"7", "7", 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        a->SetCount(0);
        View()->Refresh();
        View()->SetSelected(Row(L"Count"));
        vtest::PumpMessages();
        vtest::PressKey(VK_F2);
        ASSERT_TRUE(EditorShown());
        if (c.Typed) vtest::TypeText(c.Typed);
        vtest::PumpMessages();
        a->SetCount(5);  // the program, while the user edits
        View()->Refresh();
        vtest::PumpMessages();
        ASSERT_TRUE(EditorShown());
        EXPECT_EQ(vtest::Utf8(Editor()->Text()), c.Shown);
        EXPECT_EQ(View()->RowPath(View()->EditNode()), L"Count");
        vtest::PressKey(VK_RETURN);
        vtest::PumpMessages();
        EXPECT_EQ(a->Count(), c.After);
        EXPECT_EQ(View()->StatusText(), L"");
    }
}

// Bold for a value that differs from its declared default (or that the object stores), and
// Ctrl+Delete putting it back, for every kind.
TEST_F(Inspector, NonDefaultValuesAreBoldAndCtrlDeleteResetsThem) {
    struct Case {
        const wchar_t* Path;
        bool BoldAtFirst;
        const wchar_t* Changed;  // a value other than the default ("" for none)
        bool CanReset;
        const char* AfterReset;
    } cases[] = {
        {L"Count", false, L"5", true, "0"},
        {L"Shape", false, L"shSquare", true, "shCircle"},
        {L"Flag", false, L"True", true, "False"},
        {L"Options", false, L"[optSecond]", true, "[]"},
        {L"Color", false, L"clRed", true, "clWindow"},
        {L"Width", false, L"7", true, "10"},
        {L"Caption", true, L"x", true, ""},  // no declared default: the empty string
        {L"Link", false, L"SampleB", true, ""},
        {L"Ratio", true, L"", false, "0.5"},  // no default: always stored
        {L"OnChange", false, L"SampleChange", false, "SampleChange"},
        {L"Font", false, L"", false, "(TFont)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(vtest::Utf8(c.Path));
        TTreeNode* n = Row(c.Path);
        ASSERT_NE(n, nullptr);
        EXPECT_EQ(View()->IsNonDefault(n), c.BoldAtFirst);
        if (*c.Changed) {
            TSample::StaticClassInfo().FindProperty(c.Path)->SetText(a, c.Changed);
            EXPECT_TRUE(View()->IsNonDefault(n));
        }
        EXPECT_EQ(View()->CanReset(n), c.CanReset);
        View()->SetSelected(n);
        vtest::PumpMessages();
        {
            vtest::KeyState ctrl({VK_CONTROL});
            vtest::PressKey(VK_DELETE);
        }
        vtest::PumpMessages();
        EXPECT_EQ(Value(c.Path), c.AfterReset);
        if (c.CanReset) {
            EXPECT_FALSE(View()->IsNonDefault(n));
        }
    }
}

TEST_F(Inspector, BoldValuesPaintBold) {
    a->SetCount(8);
    TTreeNode* n = Row(L"Count");
    const TRect r = n->DisplayRect(false);
    auto ink = [&] {
        View()->Invalidate();
        const vtest::Capture c = vtest::CaptureClient(View()->Handle());
        return c.CountColor(RGB(0, 0, 0), View()->WidthOutline() + 2, r.Top, View()->WidthOutline() + 60, r.Bottom);
    };
    const int bold = ink();
    auto style = View()->OnGetValueStyle;
    View()->OnGetValueStyle = nullptr;
    const int plain = ink();
    View()->OnGetValueStyle = style;
    EXPECT_GT(plain, 0);
    EXPECT_GT(bold, plain);
    // The caption of the next row is not drawn bold after it.
    const TRect next = n->getNextSibling()->DisplayRect(false);
    const vtest::Capture c = vtest::CaptureClient(View()->Handle());
    const int captionBold = c.CountColor(RGB(0, 0, 0), 0, next.Top, View()->WidthOutline() - 2, next.Bottom);
    View()->OnGetValueStyle = nullptr;
    const vtest::Capture d = vtest::CaptureClient(View()->Handle());
    View()->OnGetValueStyle = style;
    EXPECT_EQ(captionBold, d.CountColor(RGB(0, 0, 0), 0, next.Top, View()->WidthOutline() - 2, next.Bottom));
}

TEST_F(Inspector, ContextMenuResetsTheRowUnderTheMouse) {
    a->SetShape(shTriangle);
    TTreeNode* n = Row(L"Shape");
    const TRect r = n->DisplayRect(false);
    POINT p{30, (r.Top + r.Bottom) / 2};
    ::ClientToScreen(View()->Handle(), &p);
    View()->MenuChoice = 1;
    ::SendMessageW(View()->Handle(), WM_CONTEXTMENU, reinterpret_cast<WPARAM>(View()->Handle()), MAKELPARAM(p.x, p.y));
    vtest::PumpMessages();
    EXPECT_EQ(View()->MenuItem, "Reset to default\tCtrl+Del");
    EXPECT_TRUE(View()->MenuItemEnabled);
    EXPECT_EQ(View()->Selected(), n);
    EXPECT_EQ(a->Shape(), shCircle);
    // A row without a default offers it greyed.
    const TRect rr = Row(L"Ratio")->DisplayRect(false);
    p = POINT{30, (rr.Top + rr.Bottom) / 2};
    ::ClientToScreen(View()->Handle(), &p);
    View()->MenuChoice = 0;
    ::SendMessageW(View()->Handle(), WM_CONTEXTMENU, reinterpret_cast<WPARAM>(View()->Handle()), MAKELPARAM(p.x, p.y));
    EXPECT_FALSE(View()->MenuItemEnabled);
}

TEST_F(Inspector, FilterShowsMatchingPropertiesWithTheirParents) {
    View()->SetFilter(L"COL");
    EXPECT_EQ(Captions(View()->Items()->GetFirstNode()), (std::vector<std::string>{"Color", "Font"}));
    TTreeNode* font = Row(L"Font");
    EXPECT_TRUE(font->Expanded());
    EXPECT_EQ(Captions(font->getFirstChild()), (std::vector<std::string>{"Color"}));
    View()->SetFilter(L"nothing like it");
    EXPECT_EQ(View()->Items()->Count(), 0);
    View()->SetFilter(L"");
    EXPECT_EQ(Captions(View()->Items()->GetFirstNode()).size(), 14u);
}

TEST_F(Inspector, CtrlFOpensASearchBoxThatFiltersAsTheUserTypes) {
    {
        vtest::KeyState ctrl({VK_CONTROL});
        vtest::PressKey('F');
    }
    vtest::PumpMessages();
    ASSERT_NE(View()->SearchBox(), nullptr);
    EXPECT_EQ(::GetFocus(), View()->SearchBox()->Handle());
    vtest::TypeText(L"siz");
    vtest::PumpMessages();
    EXPECT_EQ(View()->Filter(), L"siz");
    // The box lies above the rows: the client area, where the rows are, starts below it,
    // and the first row is the first match, whole at the top of it.
    EXPECT_TRUE(SearchBoxAboveTheRows());
    TTreeNode* first = View()->Items()->GetFirstNode();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(Captions(first), (std::vector<std::string>{"Font"}));
    EXPECT_EQ(first->DisplayRect(false).Top, 0);
    // It goes with the inspector.
    View()->SetBounds(30, 20, 300, 300);
    vtest::PumpMessages();
    EXPECT_TRUE(SearchBoxAboveTheRows());
    // Many rows, scrolled: still none under the box.
    vtest::TypeText(std::wstring(3, L'\b'));
    vtest::PumpMessages();
    ASSERT_EQ(View()->Filter(), L"");
    View()->SetBounds(30, 20, 300, 90);
    vtest::PumpMessages();
    ::SendMessageW(View()->Handle(), WM_VSCROLL, SB_LINEDOWN, 0);
    vtest::PumpMessages();
    EXPECT_TRUE(SearchBoxAboveTheRows());
    vtest::TypeText(L"siz");
    vtest::PumpMessages();
    // Enter goes back to the rows with the filter kept.
    vtest::PressKey(VK_RETURN);
    vtest::PumpMessages();
    EXPECT_EQ(View()->SearchBox(), nullptr);
    EXPECT_EQ(::GetFocus(), View()->Handle());
    EXPECT_EQ(Captions(View()->Items()->GetFirstNode()), (std::vector<std::string>{"Font"}));
    EXPECT_EQ(Captions(Row(L"Font")->getFirstChild()), (std::vector<std::string>{"Size"}));
    ASSERT_TRUE(Edit(L"Font.Size", L"12"));
    EXPECT_EQ(a->Font()->Size(), 12);
    // Esc in the box clears it.
    {
        vtest::KeyState ctrl({VK_CONTROL});
        vtest::PressKey('F');
    }
    vtest::PumpMessages();
    ASSERT_NE(View()->SearchBox(), nullptr);
    vtest::PressKey(VK_ESCAPE);
    vtest::PumpMessages();
    EXPECT_EQ(View()->Filter(), L"");
    EXPECT_EQ(Captions(View()->Items()->GetFirstNode()).size(), 14u);
}

// A tooltip shows the whole caption or value only where its column cuts it off.
TEST_F(Inspector, TooltipsShowOnlyCutOffText) {
    a->SetCaption(L"a caption far too long to be read whole in the value column of the inspector");
    TTreeNode* caption = Row(L"Caption");
    TTreeNode* count = Row(L"Count");
    auto mid = [](TTreeNode* n) {
        const TRect r = n->DisplayRect(false);
        return (r.Top + r.Bottom) / 2;
    };
    vtest::MouseMove(View(), 200, mid(caption));
    ASSERT_NE(View()->ToolTip(), nullptr);
    EXPECT_TRUE(View()->ToolTip()->Visible());
    EXPECT_EQ(View()->ToolTip()->Text(), a->Caption());
    EXPECT_TRUE(::IsWindowVisible(View()->ToolTip()->Handle()));
    // A value that fits: none.
    vtest::MouseMove(View(), 200, mid(count));
    EXPECT_FALSE(View()->ToolTip()->Visible());
    // A caption cut off by a narrow outline column.
    View()->SetWidthOutline(50);
    vtest::PumpMessages();
    TTreeNode* event = Row(L"OnChange");
    vtest::MouseMove(View(), 40, mid(event));
    EXPECT_TRUE(View()->ToolTip()->Visible());
    EXPECT_EQ(View()->ToolTip()->Text(), L"OnChange");
    vtest::MouseMove(View(), 30, mid(Row(L"Tag")));
    EXPECT_FALSE(View()->ToolTip()->Visible()) << "Tag fits: " << vtest::Utf8(View()->ToolTip()->Text());
}


// The lists as a user works them: Alt+Down drops the list, Down moves, Enter chooses; in
// the set's check list Space checks the current member.
TEST_F(Inspector, ListsChooseWithTheKeys) {
    // The row's editor with its list dropped down by Alt+Down.
    auto dropDown = [&](const wchar_t* path) -> ::testing::AssertionResult {
        ::testing::AssertionResult opened = Open(path);
        if (!opened) return opened;
        {
            vtest::KeyState alt({VK_MENU});
            vtest::PostKeyPress(VK_DOWN, true);
        }
        if (!Editor()->ListVisible()) return ::testing::AssertionFailure() << "the list did not drop down";
        return ::testing::AssertionSuccess();
    };
    // Enter closes the list on its choice, Enter again commits it.
    auto enterTwice = [] {
        vtest::PostKeyPress(VK_RETURN);
        vtest::PressKey(VK_RETURN);
        vtest::PumpMessages();
    };
    ASSERT_TRUE(dropDown(L"Shape"));
    vtest::PostKeyPress(VK_DOWN);
    enterTwice();
    EXPECT_EQ(a->Shape(), shSquare);

    ASSERT_TRUE(dropDown(L"Options"));
    vtest::PostKeyPress(VK_DOWN);  // nothing checked: the first Down comes to the first member
    vtest::PostKeyPress(VK_SPACE);
    enterTwice();
    EXPECT_EQ(a->Options(), (TOptions{optFirst}));
    EXPECT_EQ(Value(L"Options"), "[optFirst]");
}

// A colour row as the user meets it: the editor shows the list's arrow and an ellipsis
// beside it; the arrow and Alt+Down drop the colour names, the ellipsis and Ctrl+Enter
// open the colour dialog, whose choice is written and shown in the editor.
TEST_F(Inspector, ColourHasItsNamesAndAnEllipsisToTheDialog) {
    int dialogs = 0;
    View()->Color = [&](host::TColor& c) {
        ++dialogs;
        c = dialogs == 1 ? 0x123456 : host::clRed;
        return true;
    };
    ASSERT_TRUE(Open(L"Color"));
    ASSERT_EQ(Editor()->EditStyle(), etsPickListEllipsis);
    // The two buttons: three black squares in the ellipsis, the arrow's black glyph in its own.
    const TRect dots = Editor()->EllipsisRect();
    const TRect arrow = Editor()->ButtonRect();
    ASSERT_EQ(dots.Right, arrow.Left);
    const vtest::Capture shot = vtest::CaptureClient(Editor()->Handle());
    const int w = std::max(Editor()->ButtonWidth() >> 3, 1);
    EXPECT_EQ(shot.CountColor(RGB(0, 0, 0), dots.Left, dots.Top, dots.Right, dots.Bottom), 3 * w * w);
    EXPECT_GT(shot.CountColor(RGB(0, 0, 0), arrow.Left, arrow.Top, arrow.Right, arrow.Bottom), 3);
    const COLORREF face = ::GetSysColor(COLOR_BTNFACE);
    EXPECT_EQ(shot.Pixel(dots.Left + 2, dots.Top + 2), face);
    EXPECT_EQ(shot.Pixel(arrow.Left + 2, arrow.Top + 2), face);
    auto clickAt = [&](const TRect& r) {
        const int x = (r.Left + r.Right) / 2, y = (r.Top + r.Bottom) / 2;
        vtest::MouseDown(Editor(), host::mbLeft, x, y, MK_LBUTTON);
        vtest::MouseUp(Editor(), host::mbLeft, x, y);
        vtest::PumpMessages();
    };
    // The ellipsis: the dialog, its colour written and in the editor.
    clickAt(dots);
    EXPECT_EQ(dialogs, 1);
    EXPECT_EQ(a->Color(), 0x123456);
    ASSERT_TRUE(EditorShown());
    EXPECT_EQ(Editor()->Text(), View()->RowValue(Row(L"Color")));
    EXPECT_FALSE(Editor()->ListVisible());
    // The arrow: the names, and no dialog.
    clickAt(arrow);
    EXPECT_TRUE(Editor()->ListVisible());
    EXPECT_EQ(dialogs, 1);
    ASSERT_NE(Editor()->DropList(), nullptr);
    EXPECT_EQ(vtest::Utf8(Editor()->DropList()->Items()->Strings(0)), "clBlack");
    vtest::PostKeyPress(VK_ESCAPE);
    EXPECT_FALSE(Editor()->ListVisible());
    {
        vtest::KeyState alt({VK_MENU});
        vtest::PostKeyPress(VK_DOWN, true);
    }
    EXPECT_TRUE(Editor()->ListVisible());
    // Ctrl+Enter, with the list down: the list closes and the dialog opens.
    {
        vtest::KeyState ctrl({VK_CONTROL});
        vtest::PostKeyPress(VK_RETURN);
    }
    EXPECT_FALSE(Editor()->ListVisible());
    EXPECT_EQ(dialogs, 2);
    EXPECT_EQ(a->Color(), host::clRed);
    EXPECT_EQ(vtest::Utf8(Editor()->Text()), "clRed");
    // Enter after it writes nothing more: the editor holds what is stored.
    const int before = dialogs;
    vtest::PressKey(VK_RETURN);
    vtest::PumpMessages();
    EXPECT_EQ(a->Color(), host::clRed);
    EXPECT_EQ(dialogs, before);
}

// The editing promise through the inspector, in seeded random sequences of real gestures
// over a string row and an integer row: whenever the editor is left by Enter, Tab, an arrow
// or a click on another row, what it held reaches the property exactly once when it differs
// from the property's value (an integer only when it is one; a refused one leaves the value
// as it was), Esc and every other gesture write nothing.
TEST_F(Inspector, EditingPromiseHoldsInRandomGestures) {
    enum class G { ClickRow, F2, Type, Enter, Esc, Down, Up, Tab };
    const wchar_t* const rows[] = {L"Caption", L"Count"};
    const wchar_t typed[] = {L'1', L'x', L'2'};
    auto isInt = [](const String& t) {
        if (t.empty() || t.size() > 9) return false;
        for (wchar_t c : t)
            if (c < L'0' || c > L'9') return false;
        return true;
    };
    for (unsigned seed = 1; seed <= 30; ++seed) {
        View()->SetSelection(a);
        View()->SetSelected(Row(L"Caption"));
        View()->SetFocus();
        vtest::PumpMessages();
        std::uint32_t state = seed * 2654435761u;
        auto next = [&state](unsigned n) {
            state = state * 1664525u + 1013904223u;
            return (state >> 8) % n;
        };
        std::string trail;
        for (int step = 0; step < 40; ++step) {
            const auto g = static_cast<G>(next(8));
            TTreeNode* bound = View()->EditNode();
            const bool open = EditorShown() && bound;
            const String path = open ? View()->RowPath(bound) : String();
            const String text = open ? Editor()->Text() : String();
            const String caption = a->Caption();
            const int count = a->Count();
            const int writes = a->Writes;
            // An arrow leaves the editor only when there is a row to move to.
            TTreeNode* selected = View()->Selected();
            const bool exits = g == G::Enter || g == G::Tab || g == G::ClickRow ||
                               (g == G::Down && selected && selected->GetNextVisible()) ||
                               (g == G::Up && selected && selected->GetPrevVisible());
            switch (g) {
            case G::ClickRow: {
                const wchar_t* r = rows[next(2)];
                trail += " click " + vtest::Utf8(r);
                TTreeNode* n = Row(r);
                if (n == View()->Selected()) {
                    trail += "(same)";
                    continue;  // a click on the selected row's caption leaves the editor alone
                }
                const TRect rr = n->DisplayRect(false);
                vtest::Click(View(), 30, (rr.Top + rr.Bottom) / 2);
                break;
            }
            case G::F2: trail += " F2"; vtest::PressKey(VK_F2); break;
            case G::Type: {
                const wchar_t c = typed[next(3)];
                trail += std::string(" '") + static_cast<char>(c) + "'";
                vtest::TypeChar(c);
                break;
            }
            case G::Enter: trail += " Enter"; vtest::PressKey(VK_RETURN); break;
            case G::Esc: trail += " Esc"; vtest::PressKey(VK_ESCAPE); break;
            case G::Down: trail += " Down"; vtest::PressKey(VK_DOWN); break;
            case G::Up: trail += " Up"; vtest::PressKey(VK_UP); break;
            case G::Tab:
                trail += " Tab";
                vtest::PressKey(VK_TAB);
                vtest::PumpMessages();
                View()->SetFocus();
                break;
            }
            vtest::PumpMessages();
            // Only the two rows are ever edited; the arrows may bring others into it.
            const bool edited = path == L"Caption" || path == L"Count";
            String expectCaption = caption;
            int expectCount = count;
            int expectWrites = writes;
            if (exits && open && edited) {
                const String current = path == L"Caption" ? caption : String(std::to_wstring(count));
                if (text != current) {
                    if (path == L"Caption") {
                        expectCaption = text;
                        ++expectWrites;
                    } else if (isInt(text)) {
                        expectCount = std::stoi(text);
                        ++expectWrites;
                    }
                }
            }
            ASSERT_EQ(vtest::Utf8(a->Caption()), vtest::Utf8(expectCaption)) << "seed " << seed << ":" << trail;
            ASSERT_EQ(a->Count(), expectCount) << "seed " << seed << ":" << trail;
            ASSERT_EQ(a->Writes, expectWrites) << "seed " << seed << ":" << trail;
        }
        // Leave the editor without a commit for the next seed.
        vtest::PressKey(VK_ESCAPE);
        vtest::PressKey(VK_ESCAPE);
        vtest::PumpMessages();
    }
}

namespace {
// Works the string-list editor's dialog from inside its modal loop: a timer of the thread
// finds the dialog, types the lines into its edit and presses OK (or Cancel).
bool gDialogOk = true;
std::wstring gDialogCaption;
void CALLBACK AnswerDialog(HWND, UINT, UINT_PTR id, DWORD) {
    HWND dialog = ::FindWindowW(L"#32770", nullptr);
    if (!dialog) return;
    ::KillTimer(nullptr, id);
    wchar_t caption[64] = {};
    ::GetWindowTextW(dialog, caption, 64);
    gDialogCaption = caption;
    HWND edit = ::GetDlgItem(dialog, 100);
    ::SetWindowTextW(edit, L"alpha\r\nbeta\r\ngamma\r\ndelta");
    ::SendMessageW(dialog, WM_COMMAND, gDialogOk ? IDOK : IDCANCEL, 0);
}
}  // namespace

TEST_F(Inspector, StringListEditorDialogWritesTheLines) {
    auto* plain = new TPropertyInspector(Form());  // with the library's own dialogs
    plain->SetParent(Form());
    plain->SetBounds(10, 10, 300, 300);
    plain->SetSelection(a);
    vtest::PumpMessages();
    gDialogOk = true;
    ::SetTimer(nullptr, 0, 10, AnswerDialog);
    plain->AEditButtonClick(plain->FindRow(L"Lines"));
    EXPECT_EQ(gDialogCaption, L"Lines");
    ASSERT_EQ(a->Lines()->Count(), 4);
    EXPECT_EQ(a->Lines()->Strings(3), L"delta");
    gDialogOk = false;
    ::SetTimer(nullptr, 0, 10, AnswerDialog);
    plain->AEditButtonClick(plain->FindRow(L"Lines"));
    EXPECT_EQ(a->Lines()->Count(), 4) << "cancelled";
    EXPECT_EQ(plain->RowValue(plain->FindRow(L"Lines")), L"(4 lines)");
}

namespace {
// Presses OK in the dialog that is open, noting the face and size a font dialog shows.
std::wstring gFace, gSize;
void CALLBACK PressOk(HWND, UINT, UINT_PTR id, DWORD) {
    HWND dialog = ::FindWindowW(L"#32770", nullptr);
    if (!dialog) return;
    ::KillTimer(nullptr, id);
    wchar_t face[64] = {}, size[16] = {};
    ::GetDlgItemTextW(dialog, 0x470, face, 64);  // the font dialog's face and size boxes
    ::GetDlgItemTextW(dialog, 0x472, size, 16);
    gFace = face;
    gSize = size;
    ::PostMessageW(dialog, WM_COMMAND, IDOK, 0);
}
}  // namespace

// The system's font and colour dialogs, taken as they open: the row's object gets what they
// give back. (Wine's font dialog does not always start on the font's own face: it shows the
// first of its list when it finds no match, so the check is against what it showed.)
TEST_F(Inspector, SystemDialogsWriteWhatTheyGiveBack) {
    auto* plain = new TPropertyInspector(Form());
    plain->SetParent(Form());
    plain->SetBounds(10, 10, 300, 300);
    a->Font()->SetName(L"Tahoma");
    a->Font()->SetSize(12);
    plain->SetSelection(a);
    vtest::PumpMessages();
    ::SetTimer(nullptr, 0, 10, PressOk);
    plain->AEditButtonClick(plain->FindRow(L"Font"));
    ASSERT_FALSE(gFace.empty());
    EXPECT_EQ(a->Font()->Name(), gFace);
    EXPECT_EQ(a->Font()->Size(), std::stoi(gSize));
    a->SetColor(0x00336699);
    ::SetTimer(nullptr, 0, 10, PressOk);
    plain->AEditButtonClick(plain->FindRow(L"Color"));
    EXPECT_EQ(a->Color(), 0x00336699);
}
