// Published-property tables and the text form: writing, reading, the stored-default rule,
// the loading protocol and the handling of bad input. Windowless; also run natively
// under the sanitizers (tests/native).
#include "ReadFailure.h"
#include "test_streaming_classes.h"

#include <gtest/gtest.h>

using namespace host;
using namespace streamtest;

namespace {

class StreamTest : public ::testing::Test {
protected:
    void SetUp() override {
        RegisterTestClasses();
        // The log is shared by all the tests, so entries of an earlier one would otherwise show up
        // in the order checked here.
        LoadedLog().clear();
    }
    // Reads text into a new form; the form owns what was read.
    std::unique_ptr<TTestForm> Read(const String& text) {
        // Held by a unique_ptr from the start, so the form is destroyed if the read throws.
        auto form = std::make_unique<TTestForm>();
        ReadComponentText(text, form.get());
        return form;
    }
    // Gives null both when the root has no component of that name and when it is not a TTestThing.
    TTestThing* Thing(TComponent* root, const Char* name) {
        return dynamic_cast<TTestThing*>(root->FindComponent(name));
    }
};

// Text of a one-component form with the given property lines for Thing1.
String FormWith(const String& lines) {
    return L"object Form1: TTestForm\r\n  object Thing1: TTestThing\r\n" + lines + L"\r\n  end\r\nend\r\n";
}

}  // namespace

// ---- the tables ------------------------------------------------------------------------

TEST(StreamProps, KindFollowsTheGetterType) {
    const TClassInfo& info = TTestThing::StaticClassInfo();
    const struct {
        const Char* Name;
        TTypeKind Kind;
    } cases[] = {
        {L"Name", tkString},       {L"Tag", tkInteger},      {L"Count", tkInteger}, {L"Flag", tkEnumeration},
        {L"Shape", tkEnumeration}, {L"Options", tkSet},      {L"Caption", tkString}, {L"Key", tkInteger},
        {L"Color", tkInteger},     {L"Font", tkClass},       {L"Link", tkComponent}, {L"Data", tkBinary},
        {L"Nodes", tkCustom},      {L"OnChange", tkMethod},  {L"OnValue", tkMethod},
    };
    for (const auto& c : cases) {
        const TPropInfo* p = info.FindProperty(c.Name);
        ASSERT_NE(p, nullptr) << ToUtf8(c.Name);
        EXPECT_EQ(p->Kind(), c.Kind) << ToUtf8(c.Name);
    }
    // Compares the pointers: both spellings must lead to the same entry, not to two alike.
    EXPECT_EQ(info.FindProperty(L"caption"), info.FindProperty(L"Caption")) << "lookups ignore case";
    EXPECT_EQ(info.Properties().front()->Name(), L"Name") << "the base's properties come first";
    const TPropInfo* key = info.FindProperty(L"Key");
    EXPECT_TRUE(key->HasDefault());
    EXPECT_EQ(key->DefaultValue(), 113);
    EXPECT_EQ(key->MinValue(), 0);
    EXPECT_EQ(key->MaxValue(), 65535);
}

TEST(StreamProps, ProtectedPropertyIsPublishedAgainByName) {
    const TClassInfo& base = TTestThing::StaticClassInfo();
    const TClassInfo& derived = TTestDerived::StaticClassInfo();
    // FindProperty sees what is published and FindDeclared also what is merely declared. The base
    // class declares Hidden without publishing it, so the writer has nothing to do with it until a
    // derived class publishes it.
    EXPECT_EQ(base.FindProperty(L"Hidden"), nullptr);
    ASSERT_NE(base.FindDeclared(L"Hidden"), nullptr);
    const TPropInfo* again = derived.FindProperty(L"Hidden");
    ASSERT_NE(again, nullptr);
    EXPECT_TRUE(again->HasDefault()) << "published again with a default of its own";
    EXPECT_FALSE(base.FindDeclared(L"Hidden")->HasDefault());
    // Publishing Hidden adds one entry to those inherited, and nothing else is lost or doubled.
    EXPECT_EQ(derived.Properties().size(), base.Properties().size() + 1);
    EXPECT_TRUE(derived.InheritsFrom(L"TComponent"));
    EXPECT_EQ(derived.Parent(), &base);
    // A name that no base class declares is refused while the table is being built. The extra
    // parentheses keep the comma between the template arguments from splitting the macro's
    // argument.
    EXPECT_THROW((TClassBuilder<TTestDerived, TTestThing>(L"TBad").Republish(L"Missing")), EInvalidOperation);
}

TEST(StreamProps, RegistryFindsClassesByNameIgnoringCase) {
    RegisterTestClasses();
    EXPECT_EQ(FindClass(L"ttestthing"), &TTestThing::StaticClassInfo());
    EXPECT_EQ(FindClass(L"TNoSuchClass"), nullptr);
    EXPECT_NO_THROW(RegisterClass(TTestThing::StaticClassInfo())) << "registering the same class again is harmless";
    // The same name with another TClassInfo object. Registering it must throw, as a name in a
    // stream would otherwise stand for two classes.
    static const TClassInfo impostor(L"TTestThing", &TComponent::StaticClassInfo(), nullptr);
    EXPECT_THROW(RegisterClass(impostor), EInvalidOperation);
}

// ---- writing -------------------------------------------------------------------------------

TEST_F(StreamTest, WriterWritesTheClassicText) {
    // The sample has to come out character for character as it went in, so the order of
    // properties, the indentation and the line breaks are all part of the check.
    auto form = Read(SampleForm());
    EXPECT_EQ(ComponentToText(form.get()), SampleForm());
}

TEST_F(StreamTest, StoredDefaultRule) {
    TTestForm form;
    form.SetName(L"Form1");
    auto* t = new TTestThing(&form);
    t->SetName(L"Thing1");
    // Returns the names in the order written, so comparing the vectors checks the order of the
    // properties as well as the choice.
    auto lines = [&] {
        std::vector<String> names;
        for (const TPropValue& p : WriteProperties(t)) names.push_back(p.Name);
        return names;
    };
    // Key (default 113), Shape (default shCircle) and Tag (default 0) hold their defaults;
    // the rest has no default and is written although it holds the constructor's value;
    // Link (nil) and the events (unassigned) have nothing to write; Name is in the header.
    std::vector<String> expected = {L"Count", L"Flag", L"Options", L"Caption", L"Color", L"Font.Name",
                                    L"Font.Size", L"Font.Color", L"Data", L"Nodes"};
    EXPECT_EQ(lines(), expected);

    // One above the default is enough to be written. Together with Tag and Shape this adds three
    // names, each at its place in the table and not at the end.
    t->SetKey(114);
    t->SetTag(5);
    t->SetShape(shSquare);
    t->OnChange = [](TObject*) {};  // assigned but not by a handler name: not written
    expected = {L"Tag", L"Count", L"Flag", L"Shape", L"Options", L"Caption", L"Key", L"Color", L"Font.Name",
                L"Font.Size", L"Font.Color", L"Data", L"Nodes"};
    EXPECT_EQ(lines(), expected);

    // Back at the default, Key has to vanish again: the rule looks at the value held now, not at
    // whether the property was ever set.
    t->SetKey(113);
    EXPECT_EQ(ComponentToText(&form).find(L"Key ="), String::npos) << "113 is the default and not written";
}

// ---- reading ---------------------------------------------------------------------------------

TEST_F(StreamTest, RoundTripOfEveryKind) {
    auto form = Read(SampleForm());
    TTestThing* t = Thing(form.get(), L"Thing1");
    ASSERT_NE(t, nullptr);
    TTestThing* t2 = Thing(form.get(), L"Thing2");
    ASSERT_NE(t2, nullptr);
    EXPECT_EQ(t2->ClassName(), L"TTestDerived");

    EXPECT_EQ(form->Name(), L"Form1");
    EXPECT_EQ(form->Caption(), L"Sample");
    EXPECT_EQ(form->Font()->Name(), L"Arial");
    EXPECT_EQ(form->Font()->Color(), 0xFFFFFF);
    // When the form's own properties are read, Thing2 does not exist yet, so the name has to be
    // kept and resolved once the components are there.
    EXPECT_EQ(form->Link(), t2) << "reference to a component read later";
    EXPECT_EQ(t->Count(), -12);
    EXPECT_TRUE(t->Flag());
    EXPECT_EQ(t->Shape(), shTriangle);
    EXPECT_EQ(t->Options(), (TOptions{optSecond, optFourth}));
    EXPECT_EQ(t->Caption(), L"Two\r\nlines, 'quoted' and \u00FCber");
    // The key code 0x71 is 113, the default of Key, so it is the Ctrl flag that makes this value
    // differ from it.
    EXPECT_EQ(t->Key(), ShortCut(0x71, TShiftState{ssCtrl}));
    EXPECT_EQ(t->Color(), 0x0000FF);
    EXPECT_EQ(t->Font()->Name(), L"Courier");
    EXPECT_EQ(t->Font()->Color(), 12345);
    EXPECT_EQ(t->Link(), t2);
    EXPECT_EQ(t->Data, (std::vector<Byte>{0x00, 0x01, 0xFF, 0x7F, 0x80}));
    ASSERT_EQ(t->Nodes.size(), 1u);
    EXPECT_EQ(t->Nodes[0]->Text(), L"Root");
    EXPECT_EQ(t->Nodes[0]->StateIndex(), 2);
    ASSERT_EQ(t->Nodes[0]->Children.size(), 1u);
    EXPECT_EQ(t->Nodes[0]->Children[0]->Text(), L"Child");
    EXPECT_EQ(t2->Hidden(), 3);
    EXPECT_EQ(t2->Key(), 113) << "absent from the stream: the constructor's value stays";

    // Events are bound to the form's handlers and keep their names for the writer.
    ASSERT_TRUE(t->OnChange);
    // Calls the three events in turn. Their order, and the names of the senders, are what the
    // form's Calls must show.
    t->OnChange(t);
    int value = 0;
    // The handler gets value by reference and sets it to 42, which shows that the binding keeps
    // the signature and doesn't pass a copy.
    t->OnValue(t, value);
    form->OnCreate(form.get());
    EXPECT_EQ(form->Calls, (std::vector<String>{L"ThingChange Thing1", L"ThingValue", L"ThingChange Form1"}));
    EXPECT_EQ(value, 42);
    // HandlerName gives a pointer that is null for a handler assigned without a name, so it is
    // checked before it is read.
    ASSERT_NE(HandlerName(t->OnValue), nullptr);
    EXPECT_EQ(*HandlerName(t->OnValue), L"ThingValue");
}

TEST_F(StreamTest, StringsWithEveryKindOfCharacter) {
    // Chosen for what could upset the quoting: quotes alone and doubled, a tab, a NUL, characters
    // beyond ASCII, text that looks like a character code or a keyword, and a long string. The NUL
    // is built as a String because a literal would end there.
    const String samples[] = {
        L"", L"'", L"''", L"plain", L"tab\there", String(1, L'\0') + L"nul", L"\u00E9t\u00E9 \u4E2D\u6587",
        L"#not a code", L"end", String(300, L'x'),
    };
    for (const String& s : samples) {
        TTestForm form;
        form.SetCaption(s);
        String text = ComponentToText(&form);
        // Allows line ends and 32 to 126 and nothing else, so a tab, a NUL or an accented letter
        // must have been written as a # code.
        for (Char c : text) ASSERT_TRUE(c == L'\r' || c == L'\n' || (c >= 32 && c < 127)) << "the text is ASCII";
        TTestForm back;
        ReadComponentText(text, &back);
        EXPECT_EQ(back.Caption(), s) << ToUtf8(text);
    }
    // Reading: #codes in decimal and hex, concatenation across lines, raw non-ASCII.
    auto form = Read(L"object Form1: TTestForm\n Caption = 'a'#$42#67 +\n   'd' + #$e9'\u4E2D'\nend");
    // $42 is 66, a B, and 67 is a C, so the first line gives aBC. The plus signs join the d from
    // the next line, and $e9 is the accented letter before the raw character.
    EXPECT_EQ(form->Caption(), L"aBCd\u00E9\u4E2D");
}

TEST_F(StreamTest, LenientLayoutCaseAndNumbers) {
    // LF or CR line ends, tabs, keywords and names in any case, hex numbers, unnamed components.
    auto form = Read(L"OBJECT form1: ttestform\r\tobject tthing: TTestThing\n\t\tcount = $7FFFFFFF\r"
                     L"\t\tFONT.color = CLRED\n\t\tkey=$FFFF flag=true end\n\tobject TTestThing end END");
    // The two are tthing and the one without a name; a header that gives just a class is read as
    // an unnamed component.
    ASSERT_EQ(form->ComponentCount(), 2);
    auto* t = dynamic_cast<TTestThing*>(form->Components(0));
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->Name(), L"tthing");
    // The greatest value of a 32-bit integer, as $FFFF is the greatest for Key: both limits are
    // themselves accepted.
    EXPECT_EQ(t->Count(), 0x7FFFFFFF);
    EXPECT_EQ(t->Font()->Color(), 0xFF);
    EXPECT_EQ(t->Key(), 0xFFFF);
    EXPECT_TRUE(t->Flag());
    EXPECT_EQ(form->Components(1)->Name(), L"");
    // Two properties on one line: a value ends with its last token and not with the line. -$10 is
    // -16. 2147483648 alone would be out of range for Count, so the sign has to be taken into
    // account before the range is checked.
    auto f2 = Read(FormWith(L"Color = -$10 Count = -2147483648"));
    EXPECT_EQ(Thing(f2.get(), L"Thing1")->Color(), -16);
    EXPECT_EQ(Thing(f2.get(), L"Thing1")->Count(), INT32_MIN);
}

TEST_F(StreamTest, LoadedRunsAfterEveryPropertyIsSet) {
    auto form = Read(L"object Form1: TTestForm\n"
                     L"  object A: TTestThing\n    Count = 1\n    Link = C\n  end\n"
                     L"  object B: TTestThing\n    object C: TTestThing\n      Count = 2\n    end\n  end\n"
                     L"end\n");
    // C is nested in B, so it follows B. A refers to C, which is read last, and the checks below
    // show that the reference was already resolved when A's Loaded ran.
    EXPECT_EQ(LoadedLog(), (std::vector<String>{L"root Form1", L"A", L"B", L"C"})) << "root first, then stream order";
    TTestThing* a = Thing(form.get(), L"A");
    // The thing noted these values itself during the read, because both states are gone by the
    // time the test can look.
    EXPECT_TRUE(a->LoadingWhileSet) << "csLoading is set while properties are read";
    EXPECT_TRUE(a->LoadingAtLoaded) << "Loaded finds csLoading still set";
    EXPECT_EQ(a->LinkAtLoaded, L"C") << "a reference to a later component is resolved before Loaded";
    // Goes through the owned components, which form one flat list: C is in it although it was read
    // inside B.
    for (int i = 0; i < form->ComponentCount(); ++i) {
        TComponentState s = form->Components(i)->ComponentState();
        EXPECT_FALSE(s.Contains(csLoading) || s.Contains(csReading));
        EXPECT_EQ(form->Components(i)->Owner(), form.get()) << "the root owns every component read";
    }
    EXPECT_FALSE(form->ComponentState().Contains(csLoading));
}

TEST_F(StreamTest, StreamsCarryUtf8) {
    TTestForm form;
    form.SetName(L"Form1");
    form.SetCaption(L"\u00FCber");
    TMemoryStream ms;
    WriteComponent(ms, &form);
    // Writing leaves the position at the end of the stream, and a read from there would find
    // nothing.
    ms.SetPosition(0);
    TTestForm back;
    ReadComponent(ms, &back);
    EXPECT_EQ(back.Caption(), L"\u00FCber");
    // A byte-order mark and raw UTF-8 in a string are accepted.
    const char text[] = "\xEF\xBB\xBFobject F: TTestForm Caption = '\xC3\xBC' end";
    TMemoryStream raw;
    // The size less one leaves out the NUL that ends the literal, which would otherwise be read as
    // text after the object.
    raw.WriteBuffer(text, sizeof text - 1);
    raw.SetPosition(0);
    ReadComponent(raw, &back);
    EXPECT_EQ(back.Caption(), L"\u00FC");
}

TEST_F(StreamTest, ParserKeepsPositions) {
    TObjectText o = ParseFormText(L"object F: TTestForm\n  Caption = 'x'\n  object T: TTestThing\n  end\nend");
    EXPECT_EQ(o.Props.at(0).Line, 2);
    EXPECT_EQ(o.Props.at(0).Column, 3);
    EXPECT_EQ(o.Props.at(0).Value.Column, 13);
    ASSERT_EQ(o.Children.size(), 1u);
    EXPECT_EQ(o.Children[0].NameLine, 3);
    EXPECT_EQ(o.Children[0].ClassColumn, 13);
}

// ---- bad input ----------------------------------------------------------------------------------

namespace {

struct BadCase {
    const Char* What;
    // A String and not a pointer, since many of the texts are put together by FormWith and need an
    // owner.
    String Text;
    int Line;
    int Column;
    const Char* Message;  // part of the message after the position
};

}  // namespace

TEST_F(StreamTest, BadInputRaisesReadErrorWithPositionAndLeavesNothing) {
    // Positions point at the token at fault. In a line "    Count = 12ab" the name starts at
    // column 5 and the value at 13. A text cut off is reported just after its end, as column 12
    // for "  Caption =". In the nesting case the parentheses start at column 12, so column 75 is
    // the 64th, where the reader gives up.
    const BadCase cases[] = {
        {L"truncated", L"object Form1: TTestForm\n  object Thing1: TTestThing\n    Count = 1\n", 4, 1,
         L"unexpected end of the stream"},
        {L"truncated value", L"object Form1: TTestForm\n  Caption =", 2, 12, L"unexpected end of the stream"},
        {L"truncated binary", L"object Form1: TTestForm\n  object Thing1: TTestThing\n    Data = {0A0B", 3, 17,
         L"unexpected end of the stream in binary data"},
        {L"malformed value", FormWith(L"    Count = 'abc'"), 3, 13, L"invalid value 'abc' for property 'Count'"},
        {L"malformed number", FormWith(L"    Count = 12ab"), 3, 13, L"invalid number '12ab'"},
        {L"float for an integer", FormWith(L"    Count = 1.5"), 3, 13, L"invalid value 1.5 for property 'Count'"},
        {L"out of range", FormWith(L"    Count = 2147483648"), 3, 13, L"value 2147483648 out of range for property 'Count'"},
        {L"huge number", FormWith(L"    Count = 99999999999999999999"), 3, 13, L"number out of range"},
        {L"shortcut range", FormWith(L"    Key = -1"), 3, 11, L"out of range for property 'Key'"},
        {L"unknown class", L"object Form1: TTestForm\n  object X: TNoSuchThing\n  end\nend", 2, 13,
         L"unknown class TNoSuchThing"},
        {L"unknown property", FormWith(L"    Colr = clRed"), 3, 5, L"unknown property Colr"},
        {L"unknown sub-property", FormWith(L"    Font.Nme = 'x'"), 3, 5, L"unknown property Font.Nme"},
        {L"path through a value", FormWith(L"    Count.X = 1"), 3, 5, L"unknown property Count.X"},
        {L"nested object as a value", FormWith(L"    Font = 1"), 3, 12, L"invalid value 1 for property 'Font'"},
        {L"unknown enumeration value", FormWith(L"    Shape = shHexagon"), 3, 13,
         L"invalid value shHexagon for property 'Shape'"},
        {L"Boolean", FormWith(L"    Flag = Yes"), 3, 12, L"invalid value Yes for property 'Flag'"},
        {L"unknown set member", FormWith(L"    Options = [optFirst, optFifth]"), 3, 26,
         L"unknown set member optFifth for property 'Options'"},
        {L"unknown colour name", FormWith(L"    Color = clPurple"), 3, 13, L"invalid value clPurple for property 'Color'"},
        {L"missing component", FormWith(L"    Link = Thing9"), 3, 12, L"component Thing9 not found"},
        {L"reference of the wrong class", L"object Form1: TTestForm\n  Link = Form1\nend", 2, 10,
         L"component Form1 (TTestForm) does not fit property 'Link'"},
        {L"unknown handler", FormWith(L"    OnChange = NoSuchHandler"), 3, 16, L"event handler NoSuchHandler not found"},
        {L"handler of another signature", FormWith(L"    OnChange = ThingValue"), 3, 16,
         L"event handler ThingValue does not fit event 'OnChange'"},
        {L"string for a binary", FormWith(L"    Data = 'x'"), 3, 12, L"invalid value 'x' for property 'Data'"},
        {L"odd hex digits", FormWith(L"    Data = {ABC}"), 3, 16, L"odd number of hex digits"},
        {L"bad hex digit", FormWith(L"    Data = {AZ}"), 3, 14, L"invalid character 'Z' in binary data"},
        {L"unterminated string", FormWith(L"    Caption = 'abc"), 3, 15, L"unterminated string"},
        {L"character code", FormWith(L"    Caption = #70000"), 3, 15, L"invalid character code"},
        {L"unexpected character", FormWith(L"    Caption = @"), 3, 15, L"unexpected character '@'"},
        {L"control character", L"object Form1: TTestForm\n  Caption = 'a'" + String(1, L'\0') + L"\nend", 2, 16,
         L"unexpected character #0"},
        {L"missing equals sign", FormWith(L"    Count 1"), 3, 11, L"'=' expected but '1' found"},
        {L"bad item in collection", FormWith(L"    Nodes = < Text = 'a' >"), 3, 15, L"'item' or '>' expected but 'Text' found"},
        {L"unknown item property", FormWith(L"    Nodes = <item Txt = 'a' end>"), 3, 19, L"unknown property Txt"},
        {L"duplicate name", L"object Form1: TTestForm\n  object A: TTestThing end\n  object a: TTestThing end\nend", 3, 10,
         L"already exists"},
        {L"root class", L"object Form1: TTestThing\nend", 1, 15, L"class TTestThing does not match the root's class TTestForm"},
        {L"trailing text", L"object Form1: TTestForm\nend\nobject", 3, 1, L"end of the stream expected but 'object' found"},
        {L"too deep", L"object Form1: TTestForm\n Caption = " + String(200, L'(') + L"\nend", 2, 75, L"nested too deeply"},
        // A binary value whose "Name = {" line was lost leaves lines of hex digits and a brace.
        {L"binary data without its property",
         FormWith(L"    Count = 1\r\n      0001FF7F80A0B0C0D0E0F00112233445566778899AABBCCDDEEFF0011223344\r\n      5566}"), 4, 7,
         L"binary data outside a property: the line 'Name = {' that opens it is missing"},
        {L"binary data beginning with a letter", FormWith(L"    FFD8FFE000104A4649460001010100600060\r\n      0000}"), 3, 5,
         L"binary data outside a property"},
        {L"binary data of digits only", FormWith(L"    00000000000000000000000000000000\r\n    }"), 3, 5,
         L"binary data outside a property"},
        {L"a closing brace alone", FormWith(L"    Count = 1 }"), 3, 15, L"binary data outside a property"},
        {L"exponent without digits", FormWith(L"    Count = 1E"), 3, 13, L"invalid number '1E'"},
        {L"floating point out of range", FormWith(L"    Count = -1E400"), 3, 13, L"number out of range '-1E400'"},
        {L"single out of range", FormWith(L"    Count = 1E39s"), 3, 13, L"number out of range"},
        {L"currency out of range", FormWith(L"    Count = 1E15c"), 3, 13, L"number out of range"},
        {L"float property out of its range", L"object Form1: TTestForm\n  object G: TTestGauge\n    Level = 1E39\n  end\nend", 3, 13,
         L"value 1E39 out of range for property 'Level'"},
        {L"string for a float", L"object Form1: TTestForm\n  object G: TTestGauge\n    Ratio = 'x'\n  end\nend", 3, 13,
         L"invalid value 'x' for property 'Ratio'"},
        {L"path into the root that ends nowhere", FormWith(L"    Link = Thing1.Nothing"), 3, 12,
         L"component Thing1.Nothing not found"},
        {L"unknown class named beyond ASCII", L"object Form1: TTestForm\n  object X: T\u00DCnknown\n  end\nend", 2, 13,
         L"unknown class T\u00DCnknown"},
        {L"unknown class of an inline block", L"object Form1: TTestForm\n  inline F1: TNoFrame\n  end\nend", 2, 14,
         L"unknown class TNoFrame"},
        {L"inherited block naming nothing", L"object Form1: TTestForm\n  inherited Kept2: TTestThing\n  end\nend", 2, 13,
         L"no component Kept2 to inherit"},
        {L"order index past the siblings", L"object Form1: TTestForm\n  object A: TTestThing [2]\n  end\nend", 2, 25,
         L"order index 2 out of range"},
    };
    for (const BadCase& c : cases) {
        SCOPED_TRACE(ToUtf8(c.What));
        // A new form for each case, holding a name, a caption and a component that the read could
        // damage. Most of the texts also rename the root, so a failure that came after that has
        // something to put back.
        TTestForm form;
        form.SetName(L"Original");
        form.SetCaption(L"Before");
        auto* keep = new TTestThing(&form);
        keep->SetName(L"Kept");
        String before = ComponentToText(&form);
        // Taken after Kept was created, so any rise after the read is a component the failed read
        // left alive.
        int live = LiveThings();
        EXPECT_TRUE(ReadFailsAt(c.Text, &form, c.Line, c.Column, c.Message));
        EXPECT_EQ(ComponentToText(&form), before) << "the root is left as it was";
        // The one component is Kept: those created by the read must be gone, and the one from
        // before it must not be.
        EXPECT_EQ(form.ComponentCount(), 1);
        EXPECT_EQ(LiveThings(), live) << "every component the read created is destroyed";
        EXPECT_FALSE(form.ComponentState().Contains(csLoading) || form.ComponentState().Contains(csReading));
    }
}

TEST_F(StreamTest, LateErrorPutsTheRootBack) {
    TTestForm form;
    form.SetName(L"Original");
    form.SetCaption(L"Before");
    form.Font()->SetName(L"Before Font");
    auto* kept = new TTestThing(&form);
    kept->SetName(L"Kept");
    // A reference to a component that existed before. The text turns Link to New1, which the undo
    // destroys, so the old pointer has to be put back or it would point to a dead object.
    form.SetLink(kept);
    // Having no name, this handler never appears in the text, so comparing the text can't show its
    // loss and it is checked on its own below.
    form.OnCreate = [](TObject*) {};  // an unnamed handler survives the undo as well
    auto node = std::make_unique<TTestNode>();
    node->SetText(L"old node");
    form.Nodes.push_back(std::move(node));
    String before = ComponentToText(&form);

    // Every root property is set, components are created, then the last one fails.
    String text = L"object Renamed: TTestForm\n"
                  L"  Caption = 'After'\n  Font.Name = 'After Font'\n  Link = New1\n  OnCreate = ThingChange\n"
                  L"  Nodes = <item Text = 'new' end>\n"
                  L"  object New1: TTestThing\n    Link = Kept\n  end\n"
                  L"  object New2: TTestThing\n    Count = 1\n    Count = 'bad'\n  end\n"
                  L"end\n";
    EXPECT_THROW(ReadComponentText(text, &form), EReadError);
    EXPECT_EQ(form.Name(), L"Original");
    EXPECT_EQ(form.Caption(), L"Before");
    EXPECT_EQ(form.Font()->Name(), L"Before Font");
    EXPECT_EQ(form.Link(), kept);
    EXPECT_TRUE(form.OnCreate);
    // The name is absent again, so this is the handler assigned above and not the ThingChange that
    // the read had bound.
    EXPECT_EQ(HandlerName(form.OnCreate), nullptr);
    ASSERT_EQ(form.Nodes.size(), 1u);
    EXPECT_EQ(form.Nodes[0]->Text(), L"old node");
    EXPECT_EQ(form.ComponentCount(), 1);
    EXPECT_EQ(ComponentToText(&form), before);
    // The read failed before the components were finished, so no Loaded may have run. SetUp
    // emptied the log, so an entry here could come from this read alone.
    EXPECT_TRUE(LoadedLog().empty()) << "nothing was loaded";
}

TEST_F(StreamTest, CollectionReadTwiceIsPutBackWhole) {
    // The items of the first value are gone once the second is read: the undo puts the
    // collection back as a whole and never touches an item of either.
    TTestForm form;
    auto node = std::make_unique<TTestNode>();
    node->SetText(L"old");
    form.Nodes.push_back(std::move(node));
    String text = L"object Form1: TTestForm\n  Nodes = <item Text = 'first' end>\n  Nodes = <item Text = 'second' end>\n"
                  L"  Caption = 1\nend";
    // Caption = 1 gives a number where a string is wanted. It comes after both values of Nodes, so
    // the collection has been replaced twice when the undo starts.
    EXPECT_THROW(ReadComponentText(text, &form), EFormReadError);
    ASSERT_EQ(form.Nodes.size(), 1u);
    EXPECT_EQ(form.Nodes[0]->Text(), L"old");
}

TEST_F(StreamTest, FailingSetterBecomesAReadErrorAndIsUndone) {
    // SetName refuses a name that is no identifier; the message names the property.
    TTestForm form;
    EXPECT_TRUE(ReadFailsAt(FormWith(L"    Caption = 'ok'\r\n    Name = 'not valid'"), &form, 4, 0,
                            L"cannot set property Name"));
    // Thing1 existed when its setter failed. The form had no components before, so none may be
    // left.
    EXPECT_EQ(form.ComponentCount(), 0);
}

TEST_F(StreamTest, FailingLoadedUndoesTheRead) {
    TTestForm form;
    form.SetCaption(L"Before");
    // Counted before the read; both A and B exist by the time Loaded runs and have to be destroyed
    // again.
    int live = LiveThings();
    String text = L"object Form1: TTestForm\n  Caption = 'After'\n"
                  L"  object A: TTestThing\n  end\n  object B: TTestThing\n    Caption = 'fail in Loaded'\n  end\nend\n";
    // Unlike an error from a setter, this one is not turned into a read error. B throws after the
    // Loaded of the root and of A has run, so the undo has to work even for components that were
    // already told they were loaded.
    EXPECT_THROW(ReadComponentText(text, &form), EInvalidOperation) << "the exception of Loaded passes through";
    EXPECT_EQ(form.ComponentCount(), 0);
    EXPECT_EQ(LiveThings(), live);
    EXPECT_EQ(form.Caption(), L"Before");
    // The form had no name before the read, so the Form1 taken from the text must be cleared
    // again.
    EXPECT_EQ(form.Name(), L"");
    // The flag is still set while Loaded runs, so a throw from there must not leave the root in
    // the loading state.
    EXPECT_FALSE(form.ComponentState().Contains(csLoading));
}
