// The entries of the graphics and tree units in a form stream: a nested font, a bitmap as
// binary data, colours by name or number, an image list referenced by name and the
// nodes of a tree view; and controls of an inherited form, moved to other parents and
// places among their siblings.
#include "host/ComCtrls.h"
#include "host/Forms.h"
#include "host/ImgList.h"
#include "host/Streaming.h"

#include "ReadFailure.h"

#include <gtest/gtest.h>

using namespace host;

namespace {

// A tree view that publishes just enough properties to cover the value kinds tested here: a
// colour, a nested object, binary data, a component reference and a custom list.
class TStreamTree : public TCustomTreeView {
public:
    using TCustomTreeView::TCustomTreeView;
    String ClassName() const override { return L"TStreamTree"; }
    static const TClassInfo& StaticClassInfo();
    const TClassInfo* ClassInfo() const override { return &StaticClassInfo(); }

    TBitmap* Glyph() const { return FGlyph.get(); }
    // Assign copies into the bitmap the tree already owns, so the pointer Glyph() returns stays
    // the same and the caller keeps b.
    void SetGlyph(TBitmap* b) { FGlyph->Assign(b); }

private:
    std::unique_ptr<TBitmap> FGlyph = std::make_unique<TBitmap>();
};

// The table is built on the first call and shared by the instances. Plain properties are getter
// and setter pairs. Color also takes the ColorIdents() table, so that it can be written by name.
// Items has no setter to call, so two lambdas hand the node list to ReadTreeNodes and
// WriteTreeNodes.
const TClassInfo& TStreamTree::StaticClassInfo() {
    static const TClassInfo info = TClassBuilder<TStreamTree, TCustomTreeView>(L"TStreamTree")
        .Prop(L"Color", &TControl::Color, &TControl::SetColor, ColorIdents())
        .Prop(L"Font", &TControl::Font, &TControl::SetFont)
        .Prop(L"Glyph", &TStreamTree::Glyph, &TStreamTree::SetGlyph)
        .Prop(L"Images", &TCustomTreeView::Images, &TCustomTreeView::SetImages)
        .Custom(L"Items", [](TStreamTree* t, const TValue& v, TReadContext& c) { ReadTreeNodes(*t->Items(), v, c); },
                [](const TStreamTree* t) { return WriteTreeNodes(*t->Items()); })
        .Build();
    return info;
}

// A form class of the test's own, registered so the reader can create it.
class TStreamForm : public TForm {
public:
    using TForm::TForm;
    String ClassName() const override { return L"TStreamForm"; }
    static const TClassInfo& StaticClassInfo() {
        static const TClassInfo info = TClassBuilder<TStreamForm, TForm>(L"TStreamForm").Build();
        return info;
    }
    const TClassInfo* ClassInfo() const override { return &StaticClassInfo(); }
};

// A container of the test's own.
class TStreamPanel : public TCustomControl {
public:
    using TCustomControl::TCustomControl;
    String ClassName() const override { return L"TStreamPanel"; }
    static const TClassInfo& StaticClassInfo() {
        // The class info chains to TWinControl, not to the C++ base TCustomControl, and adds no
        // property of its own.
        static const TClassInfo info = TClassBuilder<TStreamPanel, TWinControl>(L"TStreamPanel").Build();
        return info;
    }
    const TClassInfo* ClassInfo() const override { return &StaticClassInfo(); }
};

// A form class that makes its own controls, as the class of an inherited form does: two
// panels and a tree on the first.
class TStreamDialog : public TForm {
public:
    // The order matters: Panel1 must exist before Tree1 can be placed on it, and the panels'
    // creation order is the sibling order the test starts from, "Panel1(Tree1) Panel2".
    explicit TStreamDialog(TComponent* owner) : TForm(owner) {
        Panel1 = Make<TStreamPanel>(L"Panel1", this);
        Panel2 = Make<TStreamPanel>(L"Panel2", this);
        Tree1 = Make<TStreamTree>(L"Tree1", Panel1);
    }
    String ClassName() const override { return L"TStreamDialog"; }
    static const TClassInfo& StaticClassInfo() {
        static const TClassInfo info = TClassBuilder<TStreamDialog, TForm>(L"TStreamDialog").Build();
        return info;
    }
    const TClassInfo* ClassInfo() const override { return &StaticClassInfo(); }

    TStreamPanel* Panel1;
    TStreamPanel* Panel2;
    TStreamTree* Tree1;

private:
    template <class T>
    T* Make(const Char* name, TWinControl* parent) {
        // The form owns each control, whatever its parent, so all three count in the form's
        // ComponentCount. Moving a control to another parent leaves its owner alone.
        auto* c = new T(this);
        c->SetName(name);
        c->SetParent(parent);
        // Marks the control as made by the class, so an "inherited" block finds it instead of
        // creating one, and the writer gives it an "inherited" block in turn.
        c->SetAncestor(true);
        return c;
    }
};

// Registers the classes from its constructor. Tests that read a form hold it as a function-local
// static, so registration happens when such a test first runs and does not depend on the
// initialisation order of globals. Each of those tests has its own static, so the same classes may
// be registered more than once in a process.
struct Registered {
    Registered() {
        RegisterClasses({&TStreamTree::StaticClassInfo(), &TStreamForm::StaticClassInfo(), &TStreamPanel::StaticClassInfo(),
                         &TStreamDialog::StaticClassInfo()});
    }
};

// The controls of parent by name, in their order, with their children in brackets.
String ControlTree(const TWinControl* parent) {
    String s;
    for (int i = 0; i < parent->ControlCount(); ++i) {
        TControl* c = parent->Controls(i);
        s += (i ? L" " : L"") + c->Name();
        // Only a windowed control can have children, hence the cast. An empty container gets no
        // brackets and looks like a plain control: "Panel1(Tree1) Panel2".
        if (auto* w = dynamic_cast<TWinControl*>(c); w && w->ControlCount()) s += L"(" + ControlTree(w) + L")";
    }
    return s;
}

// A text of every node: "Text/state/image(children)".
String Shape(TTreeNode* first) {
    String s;
    // Walks the siblings and recurses into children. The blank after each node is also written
    // after the last one, so a closing bracket follows a blank, as in "(Grandchild/-1/0 )".
    for (TTreeNode* n = first; n; n = n->getNextSibling()) {
        s += n->Text() + L"/" + IntToStr(n->StateIndex()) + L"/" + IntToStr(n->ImageIndex());
        if (n->Count()) s += L"(" + Shape(n->getFirstChild()) + L")";
        s += L" ";
    }
    return s;
}

}  // namespace

// Builds a form in code, writes it, reads the text into an empty form and compares both the
// objects and the text written again.
TEST(StreamVcl, FontBitmapColourImagesAndTreeNodes) {
    static Registered registered;
    TStreamForm form(nullptr);
    form.SetName(L"Form1");
    auto* images = new TImageList(&form);
    images->SetName(L"Images1");
    images->SetWidth(12);
    auto* tree = new TStreamTree(&form);
    tree->SetName(L"Tree1");
    tree->SetParent(&form);
    tree->Font()->SetName(L"Courier New");
    tree->Font()->SetStyle(TFontStyles{fsBold, fsUnderline});
    tree->Font()->SetColor(clBtnFace);
    // No colour name stands for this value, so it is expected in decimal: 0x123456 is 1193046. The
    // font's clBtnFace above takes the other way and is written by name.
    tree->SetColor(0x123456);
    tree->Glyph()->SetSize(3, 2);
    // Two opposite corners of a 3 by 2 bitmap are coloured, so swapped rows or mixed-up dimensions
    // would show after reading.
    tree->Glyph()->Canvas()->SetPixels(0, 0, clRed);
    tree->Glyph()->Canvas()->SetPixels(2, 1, clBlue);
    tree->SetImages(images);
    TTreeNode* root = tree->Items()->AddChild(nullptr, L"Root");
    root->SetStateIndex(2);
    TTreeNode* child = tree->Items()->AddChild(root, L"Child 'one'");
    // The quotes in the caption must be doubled in the text, and the state index on one node and
    // image index on another show that the two are not confused.
    child->SetImageIndex(3);
    tree->Items()->AddChild(child, L"Grandchild");
    tree->Items()->AddChild(nullptr, L"Second");

    String text = ComponentToText(&form);
    for (const Char* expected : {L"object Images1: TImageList", L"Width = 12", L"object Tree1: TStreamTree",
                                 L"Color = 1193046", L"Font.Charset = DEFAULT_CHARSET", L"Font.Color = clBtnFace",
                                 L"Font.Name = 'Courier New'", L"Font.Style = [fsBold, fsUnderline]",
                                 L"Glyph.Data = {", L"Images = Images1", L"Text = 'Child ''one'''"})
        EXPECT_NE(text.find(expected), String::npos) << ToUtf8(expected) << "\n" << ToUtf8(text);
    EXPECT_EQ(text.find(L"Font.Size"), String::npos) << "Height carries the size";

    TStreamForm back(nullptr);
    ReadComponentText(text, &back);
    auto* t = dynamic_cast<TStreamTree*>(back.FindComponent(L"Tree1"));
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->Parent(), &back) << "a control is nested under its parent block";
    EXPECT_EQ(t->Font()->Name(), L"Courier New");
    EXPECT_EQ(t->Font()->Style(), (TFontStyles{fsBold, fsUnderline}));
    EXPECT_EQ(t->Font()->Color(), clBtnFace);
    EXPECT_EQ(t->Font()->Height(), tree->Font()->Height());
    EXPECT_EQ(t->Color(), 0x123456);
    // Asserted, not just expected, because the pixels read below exist only in a bitmap of this
    // size.
    ASSERT_EQ(t->Glyph()->Width(), 3);
    ASSERT_EQ(t->Glyph()->Height(), 2);
    EXPECT_EQ(ColorToRGB(t->Glyph()->Canvas()->Pixels(0, 0)), clRed);
    EXPECT_EQ(ColorToRGB(t->Glyph()->Canvas()->Pixels(2, 1)), clBlue);
    // The name must resolve to the image list of the new form, not to the one the first tree uses.
    EXPECT_EQ(t->Images(), back.FindComponent(L"Images1"));
    EXPECT_EQ(t->Images()->Width(), 12);
    EXPECT_EQ(Shape(t->Items()->GetFirstNode()), L"Root/2/0(Child 'one'/-1/3(Grandchild/-1/0 ) ) Second/-1/0 ");
    EXPECT_EQ(ComponentToText(&back), text);
}

TEST(StreamVcl, BadNodeIsAReadErrorAndLeavesNothing) {
    static Registered registered;
    TStreamForm form(nullptr);
    String text = L"object Form1: TStreamForm\n"
                  L"  object Tree1: TStreamTree\n"
                  L"    Items = <\n      item\n        Text = 'a'\n        Items = <item Txt = 'b' end>\n      end>\n"
                  L"  end\n"
                  L"end\n";
    EXPECT_TRUE(streamtest::ReadFailsAt(text, &form, 6, 23, L"unknown property Txt"));
    // The failure comes inside Tree1's block. Both the owned components and the child controls are
    // counted, as a leftover tree could show up in either list.
    EXPECT_EQ(form.ComponentCount(), 0);
    EXPECT_EQ(form.ControlCount(), 0);
}

TEST(StreamVcl, ColourNamesAndNumbers) {
    // The last value has its top bit set, so as a signed TColor it is negative: 0x80000040 is
    // -2147483648 + 64 = -2147483584.
    const struct {
        TColor Color;
        const Char* Text;
    } cases[] = {{clRed, L"clRed"}, {clWindow, L"clWindow"}, {0x123456, L"1193046"}, {static_cast<TColor>(0x80000040), L"-2147483584"}};
    for (const auto& c : cases) {
        std::int64_t v = 0;
        String ident;
        // A colour with a name must map to it and back to the same value. One without is compared
        // in the decimal form.
        if (ColorIdents().ToIdent(c.Color, ident)) {
            EXPECT_EQ(ident, c.Text);
            ASSERT_TRUE(ColorIdents().FromIdent(ident, v));
            EXPECT_EQ(v, c.Color);
        } else {
            EXPECT_EQ(IntToStr(c.Color), c.Text);
        }
    }
}

// The block for Panel2 asks for place 0 and holds Tree1, which the class put on Panel1. Reading
// must therefore change the parent of one control and the order of two others, and put the new
// Tree2 before Tree1.
TEST(StreamVcl, InheritedControlsMoveToTheirParentsAndPlaces) {
    static Registered registered;
    const String text = L"inherited Dialog1: TStreamDialog\n"
                        L"  inherited Panel2: TStreamPanel [0]\n"
                        L"    inherited Tree1: TStreamTree\n      Color = clRed\n    end\n"
                        L"    object Tree2: TStreamTree [0]\n    end\n"
                        L"  end\n"
                        L"end\n";
    TStreamDialog dialog(nullptr);
    const String before = ControlTree(&dialog);
    EXPECT_EQ(before, L"Panel1(Tree1) Panel2");
    ReadComponentText(text, &dialog);
    EXPECT_EQ(ControlTree(&dialog), L"Panel2(Tree2 Tree1) Panel1") << "moved to the parent of its block, new control placed first";
    EXPECT_EQ(dialog.Tree1->Color(), clRed);

    // Written with the places of every control; read into a new dialog it gives the same.
    String written = ComponentToText(&dialog);
    // The line breaks around each expected line make it match as a whole, with its indentation, so
    // the nesting is checked along with the index. Tree1 had no index in the input but is written
    // with [1], its place after Tree2.
    for (const Char* line : {L"\r\n  inherited Panel2: TStreamPanel [0]\r\n", L"\r\n    object Tree2: TStreamTree [0]\r\n",
                             L"\r\n    inherited Tree1: TStreamTree [1]\r\n", L"\r\n  inherited Panel1: TStreamPanel [1]\r\n"})
        EXPECT_NE(written.find(line), String::npos) << ToUtf8(line) << ToUtf8(written);
    TStreamDialog back(nullptr);
    ReadComponentText(written, &back);
    EXPECT_EQ(ControlTree(&back), ControlTree(&dialog));
    EXPECT_EQ(ComponentToText(&back), written);

    // A failure puts the tree back on its panel and the panels in their order.
    TStreamDialog failing(nullptr);
    String broken = text;
    // The searched text first occurs at the end of Tree2's block, since Tree1's "end" is followed
    // by another object. The unknown property is thus met after Tree1 was moved and coloured and
    // Tree2 begun, which leaves real changes to undo.
    broken.insert(broken.find(L"    end\n  end"), L"      Colr = 1\n");
    EXPECT_THROW(ReadComponentText(broken, &failing), EFormReadError);
    EXPECT_EQ(ControlTree(&failing), before);
    // The two panels and Tree1; the Tree2 of the failed read is gone.
    EXPECT_EQ(failing.ComponentCount(), 3);
    // A newly made dialog supplies the colour Tree1 had before the read.
    EXPECT_EQ(failing.Tree1->Color(), TStreamDialog(nullptr).Tree1->Color());
}
