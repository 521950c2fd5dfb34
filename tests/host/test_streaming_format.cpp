// The whole text form: dotted references, inherited and inline blocks, floating-point
// values, order indexes, identifiers beyond ASCII and a byte-order mark, parsed, written
// and parsed again, and read into components where they mean something; the refusals of
// their misuse. Windowless; also run natively under the sanitizers (tests/native).
#include "ReadFailure.h"
#include "test_streaming_classes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <random>

using namespace host;
using namespace streamtest;

namespace {

// ---- comparing parsed forms ------------------------------------------------------------

bool SameBits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0 || (std::isnan(a) && std::isnan(b)); }

::testing::AssertionResult SameValue(const TValue& a, const TValue& b, const std::string& at);

::testing::AssertionResult SameProps(const std::vector<TPropValue>& a, const std::vector<TPropValue>& b,
                                     const std::string& at) {
    // The sizes are compared first because the loop below indexes b by a's length; without this a
    // shorter b would be read past its end. The order of the properties counts too, since the
    // lists are compared place by place.
    if (a.size() != b.size())
        return ::testing::AssertionFailure() << at << ": " << a.size() << " properties, then " << b.size();
    for (size_t i = 0; i < a.size(); ++i) {
        // The path grows as the comparison descends, so a difference deep in a form names its
        // place: the second item of Points on Form1 is reported at form/Form1.Points[1].
        std::string here = at + "." + ToUtf8(a[i].Name);
        if (a[i].Name != b[i].Name) return ::testing::AssertionFailure() << here << ": then named " << ToUtf8(b[i].Name);
        if (auto r = SameValue(a[i].Value, b[i].Value, here); !r) return r;
    }
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult SameValue(const TValue& a, const TValue& b, const std::string& at) {
    if (a.Kind != b.Kind) return ::testing::AssertionFailure() << at << ": kind " << int(a.Kind) << ", then " << int(b.Kind);
    // All fields are compared whatever the kind, so a stray value left in a field that the kind
    // does not use is a difference as well. Float goes through SameBits because == would call 0.0
    // and -0.0 equal and NaN different from itself. The list lengths checked here let the two
    // loops below index b.
    bool same = a.Int == b.Int && SameBits(a.Float, b.Float) && a.FloatType == b.FloatType && a.Text == b.Text &&
                a.Bytes == b.Bytes && a.Items.size() == b.Items.size() && a.Collection.size() == b.Collection.size();
    if (!same) return ::testing::AssertionFailure() << at << ": " << ToUtf8(ValueToText(a)) << ", then " << ToUtf8(ValueToText(b));
    for (size_t i = 0; i < a.Items.size(); ++i)
        if (auto r = SameValue(a.Items[i], b.Items[i], at + "[" + std::to_string(i) + "]"); !r) return r;
    // A collection item is itself a list of properties, so this goes back to SameProps, which
    // calls SameValue again; nesting of any depth is covered. The angle brackets in the path tell
    // a collection item from a list item, as in Nodes<0>.Target.
    for (size_t i = 0; i < a.Collection.size(); ++i)
        if (auto r = SameProps(a.Collection[i], b.Collection[i], at + "<" + std::to_string(i) + ">"); !r) return r;
    return ::testing::AssertionSuccess();
}

// The same blocks, names, classes, order indexes, properties and values; positions aside.
::testing::AssertionResult SameForm(const TObjectText& a, const TObjectText& b, const std::string& at = "form") {
    // A block may have no name, as in object TTestThing [1]; its class then stands in for the name
    // in the path.
    std::string here = at + "/" + ToUtf8(a.Name.empty() ? a.ClassName : a.Name);
    // Order is part of the header: -1 means that no index was written, which differs from a
    // written [0]. The line and column fields are left out because the writer lays the text out
    // anew, so they may differ between two equal forms.
    if (a.Kind != b.Kind || a.Name != b.Name || a.ClassName != b.ClassName || a.Order != b.Order)
        return ::testing::AssertionFailure() << here << ": header kind " << int(a.Kind) << " order " << a.Order
                                             << ", then " << ToUtf8(b.Name) << ": " << ToUtf8(b.ClassName) << " kind "
                                             << int(b.Kind) << " order " << b.Order;
    if (auto r = SameProps(a.Props, b.Props, here); !r) return r;
    if (a.Children.size() != b.Children.size())
        return ::testing::AssertionFailure() << here << ": " << a.Children.size() << " blocks, then " << b.Children.size();
    for (size_t i = 0; i < a.Children.size(); ++i)
        if (auto r = SameForm(a.Children[i], b.Children[i], here); !r) return r;
    return ::testing::AssertionSuccess();
}

const TValue& ValueOf(const TObjectText& o, const Char* name) {
    // The name must match exactly, case included, and the first property of that name wins. The
    // result refers into o, so it may be used only while o lives.
    for (const TPropValue& p : o.Props)
        if (p.Name == name) return p.Value;
    // Static because the function returns a reference. A string value makes a check for an
    // identifier, an integer or a float fail on its kind, and its text shows up in the failure
    // message instead of a crash.
    static const TValue none = TValue::Str(L"<no such property>");
    return none;
}

::testing::AssertionResult IsFloat(const TValue& v, double value, TValue::TFloatType type) {
    // The comparison is exact, with no tolerance, as a correctly read number has one right result.
    // It cannot tell -0.0 from 0.0 and fails for NaN, so the cases with those values use signbit
    // and isnan instead.
    if (v.Kind == TValue::vkFloat && v.Float == value && v.FloatType == type) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "value " << ToUtf8(ValueToText(v)) << " kind " << int(v.Kind) << " type "
                                         << int(v.FloatType) << ", expected " << value << " type " << int(type);
}

::testing::AssertionResult Expect(bool ok, const char* what) {
    return ok ? ::testing::AssertionSuccess() : ::testing::AssertionFailure() << what;
}

}  // namespace

// ---- the format -----------------------------------------------------------------------------

TEST(StreamFormat, EveryFeatureParsesWritesAndParsesAgain) {
    using Check = std::function<::testing::AssertionResult(const TObjectText&)>;
    // Each case pairs a text with a check on its parse tree. The check looks only at what the case
    // is about; the loop after the table does the round trip for all of them.
    const struct {
        const char* What;
        String Text;
        Check Checks;
    } cases[] = {
        {"references along a path", L"object Form1: TTestForm\n  Link = Data1.Thing9\n  Target = Form2.Filter1.Edit1\nend",
         [](const TObjectText& o) {
             // A dotted path stays one identifier value with its dots. Parsing does not look the
             // names up, so none of the forms or components named here has to exist.
             return Expect(ValueOf(o, L"Link").Kind == TValue::vkIdent && ValueOf(o, L"Link").Text == L"Data1.Thing9" &&
                               ValueOf(o, L"Target").Text == L"Form2.Filter1.Edit1",
                           "dotted identifiers");
         }},
        {"inherited blocks, root and nested",
         L"inherited Dialog1: TTestDialog\n  inherited Ok: TTestThing\n    Caption = 'Done'\n  end\nend",
         [](const TObjectText& o) {
             return Expect(o.Kind == TObjectText::bkInherited && o.Children.size() == 1 &&
                               o.Children[0].Kind == TObjectText::bkInherited && o.Children[0].Name == L"Ok",
                           "inherited root and child");
         }},
        {"inline block with inherited children",
         L"object Form1: TTestForm\n  inline Filter1: TTestFrame\n    Tag = 2\n    inherited Edit1: TTestThing\n    end\n"
         L"    object Extra: TTestThing\n    end\n  end\nend",
         [](const TObjectText& o) {
             // at() throws when the frame block is missing, which fails the test, where an index
             // into an empty vector would be undefined.
             const TObjectText& f = o.Children.at(0);
             return Expect(f.Kind == TObjectText::bkInline && f.Props.size() == 1 && f.Children.size() == 2 &&
                               f.Children[0].Kind == TObjectText::bkInherited && f.Children[1].Kind == TObjectText::bkObject,
                           "inline frame, inherited and new child");
         }},
        {"floating-point values",
         L"object G: TTestGauge\n  A = -100.000000000000000000\n  B = 1.7E308\n  C = 34700d\n  D = 0.25s\n  E = 12.5c\n"
         L"  F = -2.5e-3\n  G = 1E+5\n  H = 7.\n  I = -0.0\nend",
         [](const TObjectText& o) {
             // The suffix decides the type: d gives a date, s a single, c a currency, and no
             // suffix an extended. A point without digits after it (7.) and an exponent with a
             // sign (1E+5) are numbers too. The first result that fails is returned, so its
             // message shows the value in question.
             for (auto r : {IsFloat(ValueOf(o, L"A"), -100, TValue::ftExtended), IsFloat(ValueOf(o, L"B"), 1.7e308, TValue::ftExtended),
                            IsFloat(ValueOf(o, L"C"), 34700, TValue::ftDate), IsFloat(ValueOf(o, L"D"), 0.25, TValue::ftSingle),
                            IsFloat(ValueOf(o, L"E"), 12.5, TValue::ftCurrency), IsFloat(ValueOf(o, L"F"), -2.5e-3, TValue::ftExtended),
                            IsFloat(ValueOf(o, L"G"), 1e5, TValue::ftExtended), IsFloat(ValueOf(o, L"H"), 7, TValue::ftExtended)})
                 if (!r) return r;
             // IsFloat would accept 0.0 here, because the two zeros compare equal; only the sign
             // bit shows that the minus survived.
             return Expect(std::signbit(ValueOf(o, L"I").Float), "negative zero keeps its sign");
         }},
        {"floating-point values in a list", L"object G: TTestGauge\n  Points = (\n    1.5\n    -2.0E3 4d 5 0.5s)\nend",
         [](const TObjectText& o) {
             const TValue& list = ValueOf(o, L"Points");
             // The count guards the indexing below. It also shows that blanks and line breaks
             // separate items alike and that the closing bracket may follow the last item
             // directly.
             if (list.Items.size() != 5) return Expect(false, "five items");
             for (auto r : {IsFloat(list.Items[0], 1.5, TValue::ftExtended), IsFloat(list.Items[1], -2000, TValue::ftExtended),
                            IsFloat(list.Items[2], 4, TValue::ftDate), IsFloat(list.Items[4], 0.5, TValue::ftSingle)})
                 if (!r) return r;
             // A number without point, exponent or suffix stays an integer even between floats; a
             // list does not bring its items to one kind.
             return Expect(list.Items[3].Kind == TValue::vkInteger && list.Items[3].Int == 5, "an integer among them");
         }},
        {"values no digits write", L"object G: TTestGauge\n  A = NAN\n  B = INF\n  C = -INF\nend",
         [](const TObjectText& o) {
             return Expect(std::isnan(ValueOf(o, L"A").Float) && ValueOf(o, L"B").Float == HUGE_VAL &&
                               ValueOf(o, L"C").Float == -HUGE_VAL,
                           "not a number and the infinities");
         }},
        {"order indexes with and without a blank",
         L"object Form1: TTestForm\n  object A: TTestThing[0]\n  end\n  object B: TTestThing [2]\n  end\n"
         L"  object TTestThing  [ 1 ]\n  end\n  inherited Ok: TTestThing [3]\n  end\nend",
         [](const TObjectText& o) {
             return Expect(o.Children.size() == 4 && o.Children[0].Order == 0 && o.Children[1].Order == 2 &&
                               o.Children[2].Order == 1 && o.Children[2].Name.empty() && o.Children[3].Order == 3 &&
                               o.Order == -1 && o.Children[1].OrderLine == 4 && o.Children[1].OrderColumn == 25,
                           "indexes and their positions");
         }},
        {"identifiers beyond ASCII",
         L"object Formul\u00E1rio: TTestForm\n  Link = Bot\u00E3oDin\u00E2mico\n  object Bot\u00E3oDin\u00E2mico: TTestThing\n  end\n"
         L"  object \u041A\u043D\u043E\u043F\u043A\u04301: TTestThing\n  end\n  object \u6309\u94AE: TTestThing\n  end\nend",
         [](const TObjectText& o) {
             return Expect(o.Name == L"Formul\u00E1rio" && ValueOf(o, L"Link").Text == L"Bot\u00E3oDin\u00E2mico" &&
                               o.Children.size() == 3 && o.Children[1].Name == L"\u041A\u043D\u043E\u043F\u043A\u04301" &&
                               o.Children[2].Name == L"\u6309\u94AE",
                           "Latin, Cyrillic and CJK names");
         }},
        {"byte-order mark before the first block", L"\uFEFFobject Form1: TTestForm\n  Caption = 'x'\nend",
         [](const TObjectText& o) {
             return Expect(o.Name == L"Form1" && o.Line == 1 && o.Column == 1 && o.Props.size() == 1, "the mark is skipped");
         }},
        {"keywords as property names", L"object Form1: TTestForm\n  Inline = 1\n  Inherited.Name = 'x'\n  Object = 2\nend",
         [](const TObjectText& o) {
             // What follows the word decides: with an equals sign or a dot after it, a block
             // keyword is the name of a property. Reading Inline = 1 as the start of a block would
             // leave children here.
             return Expect(o.Props.size() == 3 && o.Props[1].Name == L"Inherited.Name" && o.Children.empty(),
                           "properties, not blocks");
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        TObjectText parsed = ParseFormText(c.Text);
        // EXPECT and not ASSERT, so that the round trip below still runs when the check fails, and
        // the later cases run too.
        EXPECT_TRUE(c.Checks(parsed));
        String written = FormTextToString(parsed);
        TObjectText again = ParseFormText(written);
        EXPECT_TRUE(SameForm(parsed, again)) << ToUtf8(written);
        // SameForm compares the trees; this compares the text itself, so a writer that changed its
        // spelling on each pass would be caught here.
        EXPECT_EQ(FormTextToString(again), written) << "writing is stable";
    }
}

TEST(StreamFormat, FloatsReadBackToTheSameValue) {
    // The parsed form is a temporary that ends with the return statement. The plain auto return
    // type makes the lambda give back a copy of the value and not a reference into that form.
    auto parse = [](const String& text) { return ParseFormText(L"object G: TTestGauge\n  Ratio = " + text + L"\nend").Props.at(0).Value; };
    // Written as the shortest digits that read back, with the suffix of the type.
    const struct {
        const Char* Text;
        double Value;
        TValue::TFloatType Type;
        // The text expected from the writer. A whole number without a suffix gets .0, since -100
        // alone would read back as an integer; 34700d needs none, because its suffix already marks
        // it as floating-point.
        const Char* Written;
    } cases[] = {
        {L"-100.000000000000000000", -100, TValue::ftExtended, L"-100.0"},
        {L"1.7E308", 1.7e308, TValue::ftExtended, L"1.7E308"},
        {L"1.7e-308", 1.7e-308, TValue::ftExtended, L"1.7E-308"},
        {L"34700d", 34700, TValue::ftDate, L"34700d"},
        {L"34700.75D", 34700.75, TValue::ftDate, L"34700.75d"},
        {L"0.1s", 0.1f, TValue::ftSingle, L"0.1s"},
        {L"12.5c", 12.5, TValue::ftCurrency, L"12.5c"},
        {L"-922337203685477.5807c", -922337203685477.5807, TValue::ftCurrency, L"-922337203685477.6c"},
        {L"0.1", 0.1, TValue::ftExtended, L"0.1"},
        {L"1E21", 1e21, TValue::ftExtended, L"1E21"},
        {L"0.000001", 1e-6, TValue::ftExtended, L"1E-6"},
        {L"1.2345678901234568E20", 1.2345678901234568e20, TValue::ftExtended, L"123456789012345683968.0"},
    };
    // The currency case shows how few digits are enough. Near 9.2E14 neighbouring doubles are
    // 0.125 apart, so .5807 is stored as .625; .6 is also nearest to .625, and thus
    // -922337203685477.6c reads back to the very same double.
    for (const auto& c : cases) {
        SCOPED_TRACE(ToUtf8(c.Text));
        TValue v = parse(c.Text);
        EXPECT_TRUE(IsFloat(v, c.Value, c.Type));
        EXPECT_EQ(ValueToText(v), c.Written);
        EXPECT_TRUE(IsFloat(parse(c.Written), c.Value, c.Type));
    }
    // Any double and any single read back bit for bit; what is not finite comes back without
    // its type.
    std::mt19937_64 random(7);
    // The seed is fixed, so each run tests the same values and a failure can be repeated. Random
    // bit patterns, unlike random numbers from a range, spread over all exponents and take in
    // subnormals, infinities and NaN.
    for (int i = 0; i < 3000; ++i) {
        std::uint64_t bits = random();
        double d = 0;
        std::memcpy(&d, &bits, sizeof d);
        // The single takes the low half of the same bits. Its exponent is all ones about once in
        // 256 patterns, so some 12 of the 3000 rounds can be expected to test a single that is not
        // finite.
        auto b32 = static_cast<std::uint32_t>(bits);
        float f = 0;
        std::memcpy(&f, &b32, sizeof f);
        // Taken by value on purpose: the elements of an initializer list are const, and the type
        // of v is changed below.
        for (TValue v : {TValue::Floating(d), TValue::Floating(f, TValue::ftSingle)}) {
            TValue back = parse(ValueToText(v));
            // The words NAN and INF have no suffix to carry a type, so the expectation is set to
            // what the reader gives a number without one. This comes after the text was made, so
            // the writer still saw the original type.
            if (!std::isfinite(v.Float)) v.FloatType = TValue::ftExtended;
            // ASSERT stops at the first difference; a broken conversion would otherwise report
            // thousands. A NaN matches any other NaN, as the word NAN does not carry its payload
            // bits.
            ASSERT_TRUE(SameValue(v, back, ToUtf8(ValueToText(v))));
        }
    }
}

// ---- floating-point properties -----------------------------------------------------------------

TEST(StreamFormat, FloatPropertiesReadAndWrite) {
    RegisterTestClasses();
    const TClassInfo& info = TTestGauge::StaticClassInfo();
    EXPECT_EQ(info.FindProperty(L"Ratio")->Kind(), tkFloat);
    EXPECT_EQ(info.FindProperty(L"Level")->Kind(), tkFloat);
    // The extra parentheses are needed: the comma between the template arguments would otherwise
    // split the macro's first argument in two.
    EXPECT_THROW((TClassBuilder<TTestGauge, TComponent>(L"TBadGauge").Prop(L"Ratio", &TTestGauge::Ratio, &TTestGauge::SetRatio).Default(1)),
                 EInvalidOperation)
        << "a default is for ordinal properties";

    TTestForm form;
    ReadComponentText(L"object Form1: TTestForm\n"
                      L"  object Gauge1: TTestGauge\n    Ratio = -1.25E-3\n    Level = 0.1s\n    Points = (1.5 -2E3 1E-6)\n  end\n"
                      L"  object Gauge2: TTestGauge\n    Ratio = 3\n    Level = -7.5\n  end\n"
                      L"end",
                      &form);
    auto* g1 = dynamic_cast<TTestGauge*>(form.FindComponent(L"Gauge1"));
    auto* g2 = dynamic_cast<TTestGauge*>(form.FindComponent(L"Gauge2"));
    ASSERT_TRUE(g1 && g2);
    EXPECT_EQ(g1->Ratio(), -1.25e-3);
    // Compared with the single 0.1f and not with the double 0.1: the two differ, and the property
    // holds the value rounded to a single.
    EXPECT_EQ(g1->Level(), 0.1f);
    EXPECT_EQ(g1->Points, (std::vector<double>{1.5, -2000, 1e-6}));
    EXPECT_EQ(g2->Ratio(), 3.0) << "an integer is a floating-point value too";
    EXPECT_EQ(g2->Level(), -7.5f);

    String text = ComponentToText(&form);
    // Each fragment holds its indentation and line end, so it matches whole lines only. The
    // property's type chooses the spelling, not the text that was read: Level came in as -7.5 and
    // goes out as -7.5s, and Ratio came in as 3 and goes out as 3.0.
    for (const Char* line : {L"    Ratio = -0.00125\r\n", L"    Level = 0.1s\r\n", L"    Ratio = 3.0\r\n", L"    Level = -7.5s\r\n",
                             L"    Points = (\r\n      1.5\r\n      -2000.0\r\n      1E-6)\r\n"})
        EXPECT_NE(text.find(line), String::npos) << ToUtf8(line) << ToUtf8(text);
    TTestForm back;
    ReadComponentText(text, &back);
    EXPECT_EQ(ComponentToText(&back), text);
}

// ---- inherited blocks ------------------------------------------------------------------------

namespace {

// Everything a read may change on a dialog: its text, the order of what it and its frame
// own, and the loading marks.
String DialogState(const TTestDialog& d) {
    String s = ComponentToText(const_cast<TTestDialog*>(&d)) + L"|" + OwnedNames(&d) + L"|" + OwnedNames(d.Search);
    // One component from each level: the root, a component it owns, and one owned by its frame.
    // The marks are not part of the written text, so they are added by hand; a read that left
    // csLoading on Ok would add the word loading and break the comparison.
    for (const TComponent* c : {static_cast<const TComponent*>(&d), static_cast<const TComponent*>(d.Ok),
                                static_cast<const TComponent*>(d.Search->Edit2)}) {
        TComponentState st = c->ComponentState();
        s += st.Contains(csLoading) ? L" loading" : L"";
        s += st.Contains(csReading) ? L" reading" : L"";
        s += st.Contains(csAncestor) ? L" ancestor" : L"";
    }
    return s;
}

// The order indexes here move components: Note goes before the ones the dialog already owns, and
// Edit2 goes before Edit1 within the frame. Link = Edit1 has no path, so it depends on the frame's
// names being searched.
const Char* const kDialogText =
    L"inherited Dialog1: TTestDialog\n"
    L"  Caption = 'Order'\n"
    L"  inherited Ok: TTestThing\n"
    L"    Caption = 'Done'\n"
    L"    Link = Cancel\n"
    L"  end\n"
    L"  object Note: TTestThing [0]\n"
    L"    Caption = 'new'\n"
    L"  end\n"
    L"  inherited Search: TTestFrame\n"
    L"    inherited Edit2: TTestThing [0]\n"
    L"      Caption = 'find'\n"
    L"      Link = Edit1\n"
    L"    end\n"
    L"  end\n"
    L"end\n";

}  // namespace

TEST(StreamInherited, AppliesToTheComponentsTheFormClassMakes) {
    RegisterTestClasses();
    // The log is shared by all reads in the process, so entries left by earlier tests have to go
    // before this read.
    LoadedLog().clear();
    TTestDialog dialog;
    ReadComponentText(kDialogText, &dialog);
    EXPECT_EQ(dialog.Caption(), L"Order");
    EXPECT_EQ(dialog.Ok->Caption(), L"Done");
    EXPECT_EQ(dialog.Ok->Link(), dialog.Cancel);
    EXPECT_EQ(OwnedNames(&dialog), L"Note Ok Cancel Search") << "the new component placed first";
    EXPECT_EQ(dialog.Search->Edit2->Caption(), L"find") << "inherited blocks of a frame reach the frame's components";
    EXPECT_EQ(dialog.Search->Edit2->Link(), dialog.Search->Edit1) << "names inside a frame are the frame's";
    EXPECT_EQ(OwnedNames(dialog.Search), L"Edit2 Edit1");
    // The root comes first, then the components in the order of their blocks in the text, not in
    // the order of ownership, where Note is ahead of Ok. Cancel and Edit1 have no block in the
    // text and are not in the log.
    EXPECT_EQ(LoadedLog(), (std::vector<String>{L"root Dialog1", L"Ok", L"Note", L"Edit2"})) << "found components load too";
    for (const TComponent* c : {static_cast<const TComponent*>(dialog.Ok), static_cast<const TComponent*>(dialog.Search->Edit2)}) {
        EXPECT_FALSE(c->ComponentState().Contains(csLoading) || c->ComponentState().Contains(csReading));
        EXPECT_TRUE(c->ComponentState().Contains(csAncestor));
    }

    // Written as an inherited form, every list that holds components of the class with
    // the places of its blocks; read into a new dialog it gives the same.
    String text = ComponentToText(&dialog);
    // The indexes are the places after the read: Note 0, Ok 1, Cancel 2, Search 3. Edit2's link
    // was read as plain Edit1 but is written as Search.Edit1, the path from the root.
    for (const Char* line : {L"inherited Dialog1: TTestDialog\r\n", L"\r\n  object Note: TTestThing [0]\r\n",
                             L"\r\n  inherited Ok: TTestThing [1]\r\n", L"\r\n  inherited Search: TTestFrame [3]\r\n",
                             L"\r\n    inherited Edit2: TTestThing [0]\r\n", L"\r\n    inherited Edit1: TTestThing [1]\r\n",
                             L"\r\n      Link = Search.Edit1\r\n"})
        EXPECT_NE(text.find(line), String::npos) << ToUtf8(line) << ToUtf8(text);
    TTestDialog back;
    ReadComponentText(text, &back);
    EXPECT_EQ(DialogState(back), DialogState(dialog));
}

TEST(StreamInherited, MisuseIsAnErrorWithPositionAndPutsEverythingBack) {
    RegisterTestClasses();
    // The columns point at the word at fault, not at the start of the block. The ranges follow
    // from what the dialog owns: Ok, Cancel and Search. A new Note makes four siblings, so 0 to 3
    // are valid and 4 is refused; for Ok, which is already among the three, 3 is too much.
    const struct {
        const char* What;
        String Text;
        int Line, Column;
        const Char* Message;
    } cases[] = {
        {"inherited naming nothing", L"inherited Dialog1: TTestDialog\n  inherited Missing: TTestThing\n  end\nend", 2, 13,
         L"no component Missing to inherit: the root owns none of that name"},
        {"inherited naming nothing in the frame",
         L"inherited Dialog1: TTestDialog\n  inherited Search: TTestFrame\n    inherited Ok: TTestThing\n    end\n  end\nend", 3, 15,
         L"no component Ok to inherit: frame Search owns none of that name"},
        {"inherited without a name", L"inherited Dialog1: TTestDialog\n  inherited TTestThing\n  end\nend", 2, 13,
         L"an inherited block needs the name of the component"},
        {"inherited of another class", L"inherited Dialog1: TTestDialog\n  inherited Ok: TTestGauge\n  end\nend", 2, 17,
         L"class TTestGauge does not match the class TTestThing of component Ok"},
        {"index out of range", L"inherited Dialog1: TTestDialog\n  object Note: TTestThing [4]\n  end\nend", 2, 28,
         L"order index 4 out of range among the siblings of Note"},
        {"index out of range for a found component", L"inherited Dialog1: TTestDialog\n  inherited Ok: TTestThing [3]\n  end\nend", 2, 29,
         L"order index 3 out of range"},
        {"negative index", L"inherited Dialog1: TTestDialog\n  object Note: TTestThing [-1]\n  end\nend", 2, 28,
         L"order index -1 out of range"},
        {"index that is no number", L"inherited Dialog1: TTestDialog\n  object Note: TTestThing [a]\n  end\nend", 2, 28,
         L"order index expected but 'a' found"},
        {"unregistered frame class", L"inherited Dialog1: TTestDialog\n  inline Filter1: TNoFrame\n  end\nend", 2, 19,
         L"unknown class TNoFrame"},
        {"late failure after every kind of change",
         L"inherited Renamed: TTestDialog\n  Caption = 'Order'\n"
         L"  inherited Ok: TTestThing\n    Caption = 'Done'\n    Link = Note\n  end\n"
         L"  inherited Cancel: TTestThing [0]\n  end\n"
         L"  object Note: TTestThing [1]\n  end\n"
         L"  inherited Search: TTestFrame\n    inherited Edit2: TTestThing [0]\n      Caption = 'x'\n    end\n"
         L"    inherited Edit1: TTestThing\n      Count = 'bad'\n    end\n  end\nend",
         16, 15, L"invalid value 'bad' for property 'Count'"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        // A new dialog for each case, so that no case sees what another left behind. The name and
        // the caption are set before the read, so that undoing it means restoring these values and
        // not just clearing them.
        TTestDialog dialog;
        dialog.SetName(L"Dialog1");
        dialog.Ok->SetCaption(L"Before");
        String before = DialogState(dialog);
        int live = LiveThings();
        EXPECT_TRUE(ReadFailsAt(c.Text, &dialog, c.Line, c.Column, c.Message));
        // In the last case the name, captions, a link, the order in both lists and a new component
        // have all changed before the error, so this comparison covers the undoing of each kind.
        EXPECT_EQ(DialogState(dialog), before);
        EXPECT_EQ(LiveThings(), live);
    }
}

// ---- inline blocks -----------------------------------------------------------------------------

TEST(StreamInline, CreatesTheFrameAndReachesItsComponents) {
    RegisterTestClasses();
    // The names are chosen to collide and to run ahead. Edit2 exists both in the form and in the
    // frame, and Filter1.Edit1 and Thing1 are named before their blocks are read, so links can be
    // settled only after the components exist.
    const String text = L"object Form1: TTestForm\n"
                        L"  Link = Filter1.Edit1\n"
                        L"  object Edit2: TTestThing\n  end\n"
                        L"  inline Filter1: TTestFrame\n"
                        L"    Tag = 3\n"
                        L"    inherited Edit1: TTestThing\n      Caption = 'Find'\n      Link = Edit2\n    end\n"
                        L"    inherited Edit2: TTestThing [0]\n      Link = Thing1\n    end\n"
                        L"  end\n"
                        L"  object Thing1: TTestThing\n    Link = Filter1.Edit2\n  end\n"
                        L"end\n";
    TTestForm form;
    ReadComponentText(text, &form);
    auto* frame = dynamic_cast<TTestFrame*>(form.FindComponent(L"Filter1"));
    ASSERT_NE(frame, nullptr);
    EXPECT_TRUE(frame->ComponentState().Contains(csInline));
    EXPECT_EQ(frame->Owner(), &form);
    EXPECT_EQ(frame->Tag(), 3);
    EXPECT_EQ(frame->Edit1->Caption(), L"Find");
    EXPECT_EQ(frame->Edit1->Link(), frame->Edit2) << "inside the frame, its own Edit2 and not the form's";
    EXPECT_EQ(frame->Edit2->Link(), form.FindComponent(L"Thing1")) << "then the form's names";
    EXPECT_EQ(form.Link(), frame->Edit1);
    EXPECT_EQ(dynamic_cast<TTestThing*>(form.FindComponent(L"Thing1"))->Link(), frame->Edit2);
    EXPECT_EQ(OwnedNames(frame), L"Edit2 Edit1");

    String written = ComponentToText(&form);
    // The frame's Edit1 linked to plain Edit2 in the text, yet Filter1.Edit2 is written. The full
    // path keeps it apart from the form's own Edit2, and reading it from inside the frame must
    // reach the same component, as the second form below confirms.
    for (const Char* line : {L"\r\n  inline Filter1: TTestFrame\r\n", L"\r\n    inherited Edit2: TTestThing [0]\r\n",
                             L"\r\n  Link = Filter1.Edit1\r\n", L"\r\n      Link = Filter1.Edit2\r\n"})
        EXPECT_NE(written.find(line), String::npos) << ToUtf8(line) << ToUtf8(written);
    TTestForm back;
    ReadComponentText(written, &back);
    EXPECT_EQ(ComponentToText(&back), written);
    auto* backFrame = dynamic_cast<TTestFrame*>(back.FindComponent(L"Filter1"));
    ASSERT_NE(backFrame, nullptr);
    EXPECT_EQ(backFrame->Edit1->Link(), backFrame->Edit2);
    EXPECT_EQ(back.Link(), backFrame->Edit1);

    // A frame whose blocks fail goes with the rest of the read.
    TTestForm failing;
    // Colr is no property of the thing, so the read fails when the frame and its components are
    // already made. The count is taken before the read and has to be the same after it, or part of
    // the frame was left alive.
    int live = LiveThings();
    EXPECT_THROW(ReadComponentText(L"object Form1: TTestForm\n  inline Filter1: TTestFrame\n"
                                   L"    inherited Edit1: TTestThing\n      Colr = 1\n    end\n  end\nend",
                                   &failing),
                 EFormReadError);
    EXPECT_EQ(failing.ComponentCount(), 0);
    EXPECT_EQ(LiveThings(), live);
}

// ---- references into other roots --------------------------------------------------------------

namespace {

// A module with one component, read so that it is a root read.
std::unique_ptr<TTestForm> ReadModule(const Char* name) {
    // The caller owns the module, and its lifetime matters: while it lives, FindReadRoot lists it
    // under its name, and resetting the pointer takes it off that list.
    auto module = std::make_unique<TTestForm>();
    ReadComponentText(Format(L"object %s: TTestForm\n  object Thing9: TTestThing\n  end\nend", {String(name)}), module.get());
    return module;
}

TTestThing* Thing9(TTestForm& module) { return dynamic_cast<TTestThing*>(module.FindComponent(L"Thing9")); }

// Two references to the same missing root, one on the form itself and one on a component it owns,
// so that both are seen to wait and to be set.
const Char* const kUsesData2 = L"object %s: TTestForm\n  Link = Data2.Thing9\n"
                               L"  object Thing1: TTestThing\n    Link = Data2.Thing9\n  end\nend";

}  // namespace

TEST(StreamRoots, ReferenceIntoARootReadBeforeResolves) {
    RegisterTestClasses();
    auto data = ReadModule(L"Data1");
    // The module was read as Data1 and is looked up as data1: the case of a root's name does not
    // matter.
    EXPECT_EQ(FindReadRoot(L"data1"), data.get());
    TTestForm form;
    ReadComponentText(L"object Form1: TTestForm\n  Link = Data1.Thing9\n  Nodes = <item Target = Data1.Thing9 end>\nend", &form);
    EXPECT_EQ(form.Link(), Thing9(*data));
    ASSERT_EQ(form.Nodes.size(), 1u);
    EXPECT_EQ(form.Nodes[0]->Target(), Thing9(*data)) << "items reach other roots as well";
    String text = ComponentToText(&form);
    EXPECT_NE(text.find(L"\r\n  Link = Data1.Thing9\r\n"), String::npos) << ToUtf8(text);
    EXPECT_NE(text.find(L"Target = Data1.Thing9"), String::npos) << ToUtf8(text);
    // The items go before the module is destroyed below, so none of them still points at its
    // Thing9 by then.
    form.Nodes.clear();

    // The root is there but not the component: an error as within one root.
    TTestForm other;
    // This is where waiting ends: a reference waits only while its root has not been read. Data1
    // is listed, so a component missing from it is an error at once, at column 10, where the path
    // begins.
    EXPECT_TRUE(ReadFailsAt(L"object Form2: TTestForm\n  Link = Data1.Nothing\nend", &other, 2, 10,
                            L"component Data1.Nothing not found"));
    data.reset();
    EXPECT_EQ(FindReadRoot(L"Data1"), nullptr) << "a root destroyed is no longer listed";
}

TEST(StreamRoots, ReferenceWaitsUntilItsRootIsRead) {
    RegisterTestClasses();
    TTestForm form;
    ReadComponentText(Format(kUsesData2, {String(L"Form1")}), &form);
    EXPECT_EQ(form.Link(), nullptr) << "no root Data2 yet, and no error";
    auto* thing1 = dynamic_cast<TTestThing*>(form.FindComponent(L"Thing1"));
    ASSERT_NE(thing1, nullptr);

    // Three more forms wait: one is destroyed, one reads its reference again as nil, and
    // one fails to read, so none of them may receive the module's component.
    auto gone = std::make_unique<TTestForm>();
    ReadComponentText(Format(kUsesData2, {String(L"Form2")}), gone.get());
    // Nothing can be checked on a destroyed form. If its reference were still waiting, reading
    // Data2 below would write into freed memory, which the sanitizers of the native run report.
    gone.reset();
    TTestForm changed;
    ReadComponentText(L"object Form3: TTestForm\n  Link = Data2.Thing9\nend", &changed);
    // The second read goes into the same form and replaces the first reference, so the one still
    // waiting from the first read has to be dropped, or it would overwrite the nil later.
    ReadComponentText(L"object Form3: TTestForm\n  Link = nil\nend", &changed);
    TTestForm failed;
    // The link comes before the bad caption, so the reference has been read by the time the error
    // is raised. A failed read must not leave it waiting.
    EXPECT_THROW(ReadComponentText(L"object Form4: TTestForm\n  Link = Data2.Thing9\n  Caption = 1\nend", &failed), EFormReadError);

    // Items cannot wait: they may be gone before the root comes.
    TTestForm items;
    EXPECT_TRUE(ReadFailsAt(L"object Form5: TTestForm\n  Nodes = <item Target = Data2.Thing9 end>\nend", &items, 2, 26,
                            L"can wait only on a property of a component"));

    // Reading the module is what settles the waiting references; the forms themselves are not read
    // again.
    auto data = ReadModule(L"Data2");
    EXPECT_EQ(form.Link(), Thing9(*data)) << "set when the root is read";
    EXPECT_EQ(thing1->Link(), Thing9(*data));
    EXPECT_EQ(changed.Link(), nullptr);
    EXPECT_EQ(failed.Link(), nullptr);
    EXPECT_NE(ComponentToText(&form).find(L"\r\n  Link = Data2.Thing9\r\n"), String::npos);

    // Destroying the module clears the references as any destroyed component does.
    data.reset();
    EXPECT_EQ(form.Link(), nullptr);
    EXPECT_EQ(thing1->Link(), nullptr);
}
