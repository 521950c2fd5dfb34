// A published property read and written as text in one call each (GetText, SetText,
// CheckText), the errors that name the property, the text and why, and how values read
// in messages (DescribeValue).
#include "test_streaming_classes.h"

#include <gtest/gtest.h>

#include <optional>

using namespace host;
using namespace streamtest;

namespace {

// Throws instead of returning null, so a name that isn't in the class's table fails the test with
// that name in the message, and callers can use the reference without a check of their own.
const TPropInfo& Prop(const TPersistent& obj, const wchar_t* name) {
    const TPropInfo* p = ClassInfoOf(&obj)->FindProperty(name);
    if (!p) throw EInvalidOperation(String(L"no property ") + name);
    return *p;
}

// A setter that changes a part of the object, then refuses.
class TRefusing : public TComponent {
public:
    using TComponent::TComponent;
    String ClassName() const override { return L"TRefusing"; }
    static const TClassInfo& StaticClassInfo() {
        // Built once, on the first call, and shared by all instances. Area is given a getter and
        // no setter, which is what makes it a read-only property in the test below.
        static const TClassInfo info = TClassBuilder<TRefusing, TComponent>(L"TRefusing")
            .Prop(L"Width", &TRefusing::Width, &TRefusing::SetWidth)
            .Prop(L"Area", &TRefusing::Area)
            .Build();
        return info;
    }
    const TClassInfo* ClassInfo() const override { return &StaticClassInfo(); }
    int Width() const { return FWidth; }
    int Area() const { return FWidth * 2; }
    // Stores before it checks, so after a throw for -3 the field already holds -3. A caller that
    // wants the old value back has to write it again itself.
    void SetWidth(int v) {
        FWidth = v;
        if (v < 0) throw EInvalidOperation(L"a width is never negative");
    }

private:
    int FWidth = 5;
};

// The form Form1 with a thing on it, the test classes registered.
struct ThingOnAForm {
    TTestForm form;
    // Created with the form as its owner, so nothing here deletes it; the pointer is good for as
    // long as the form member lives.
    TTestThing* thing;
    ThingOnAForm() {
        RegisterTestClasses();
        form.SetName(L"Form1");
        thing = new TTestThing(&form);
    }
};

// The error SetText raised refusing the text; none where it took the text.
std::optional<EPropertyError> Refusal(const TPropInfo& p, TPersistent* obj, const wchar_t* text) {
    // Catches EPropertyError alone: an exception of another type leaves the function and fails the
    // test. The error is returned as a copy, so it can be examined after the handler has ended.
    try {
        p.SetText(obj, text);
    } catch (const EPropertyError& e) {
        return e;
    }
    return std::nullopt;
}

}  // namespace

TEST(PropertyText, ReadAndWriteEveryKind) {
    struct Case {
        // Typed goes into SetText and ReadBack is what GetText must then give. They differ where
        // the text is put into its standard form: $1F is 1 * 16 + 15 and reads back as 31, and 255
        // reads back as clRed, while 1234 has no name and stays a number.
        const wchar_t* Prop;
        const wchar_t* Typed;
        const wchar_t* ReadBack;
    } cases[] = {
        {L"Count", L" 42 ", L"42"},
        {L"Count", L"-7", L"-7"},
        {L"Count", L"$1F", L"31"},
        {L"Flag", L"true", L"True"},
        {L"Shape", L"SHSQUARE", L"shSquare"},
        {L"Options", L"[optSecond, optFourth]", L"[optSecond, optFourth]"},
        {L"Options", L"optThird", L"[optThird]"},
        {L"Options", L"[]", L"[]"},
        {L"Caption", L"  spaced 'quoted'  ", L"  spaced 'quoted'  "},
        {L"Color", L"clRed", L"clRed"},
        {L"Color", L"255", L"clRed"},
        {L"Color", L"1234", L"1234"},
        {L"Link", L"Other", L"Other"},
        {L"Link", L"(none)", L""},
        {L"OnChange", L"ThingChange", L"ThingChange"},
        {L"OnChange", L"", L""},
        {L"Name", L"Renamed", L"Renamed"},
    };
    ThingOnAForm scene;
    TTestForm& form = scene.form;
    TTestThing* thing = scene.thing;
    // The name is needed for the messages of the handlers, and the second thing is named Other
    // before the loop because the Link case looks that name up.
    thing->SetName(L"Thing1");
    (new TTestThing(&form))->SetName(L"Other");
    // The cases run in order on one object, so each starts from what the one before left. The Name
    // case comes last and leaves the thing called Renamed, which the handler's log shows further
    // down.
    for (const Case& c : cases) {
        SCOPED_TRACE(ToUtf8(String(c.Prop) + L" = " + c.Typed));
        const TPropInfo& p = Prop(*thing, c.Prop);
        // An empty reason means that the text would be taken, so CheckText has to agree with the
        // SetText that follows.
        EXPECT_EQ(p.CheckText(thing, c.Typed), L"");
        p.SetText(thing, c.Typed);
        EXPECT_EQ(ToUtf8(p.GetText(thing)), ToUtf8(c.ReadBack));
    }
    // The handler bound by name is the form's method.
    thing->OnChange = nullptr;
    // OnChange was cleared just before, so the call below can reach the form only through this
    // binding by name.
    Prop(*thing, L"OnChange").SetText(thing, L"ThingChange");
    thing->OnChange(thing);
    ASSERT_EQ(form.Calls.size(), 1u);
    EXPECT_EQ(form.Calls[0], L"ThingChange Renamed");
    // A property that holds an object has no text value of its own and reads as its class name in
    // parentheses.
    EXPECT_EQ(Prop(*thing, L"Font").GetText(thing), L"(TTestFont)");
}

TEST(PropertyText, FloatsReadShortestAndWriteBack) {
    RegisterTestClasses();
    TTestGauge gauge(nullptr);
    Prop(gauge, L"Ratio").SetText(&gauge, L"0.1");
    // An exact comparison is right here: the text has to become the same double as the literal
    // 0.1.
    EXPECT_EQ(gauge.Ratio(), 0.1);
    EXPECT_EQ(Prop(gauge, L"Ratio").GetText(&gauge), L"0.1");
    Prop(gauge, L"Level").SetText(&gauge, L"2.5");
    EXPECT_EQ(Prop(gauge, L"Level").GetText(&gauge), L"2.5");
    // 2.5 is exact in binary and would read back well in either precision. 0.3 is not, and widened
    // to a double it would show further digits.
    Prop(gauge, L"Level").SetText(&gauge, L"0.3");
    EXPECT_EQ(Prop(gauge, L"Level").GetText(&gauge), L"0.3");  // a float's own shortest digits
    Prop(gauge, L"Ratio").SetText(&gauge, L"-1e3");
    EXPECT_EQ(gauge.Ratio(), -1000.0);
}

TEST(PropertyText, RefusedTextNamesPropertyValueAndReasonAndWritesNothing) {
    struct Case {
        const wchar_t* Prop;
        const wchar_t* Typed;
        const wchar_t* Reason;
    } cases[] = {
        {L"Count", L"abc", L"not an integer"},
        {L"Count", L"1.5", L"not an integer"},
        {L"Count", L"2147483648", L"out of range (-2147483648 to 2147483647)"},
        {L"Key", L"-1", L"out of range (0 to 65535)"},
        {L"Color", L"clPurple", L"not an integer nor a known identifier"},
        {L"Flag", L"Yes", L"not one of False, True"},
        {L"Shape", L"shHexagon", L"not one of shCircle, shSquare, shTriangle"},
        {L"Options", L"[optFirst, optFifth]", L"no member named optFifth (members: optFirst, optSecond, optThird, optFourth)"},
        {L"Options", L"[optFirst", L"a set ends with ']'"},
        {L"Link", L"Nobody", L"no component of that name"},
        {L"Link", L"Form1", L"a TTestForm does not fit the property"},
        {L"OnChange", L"NoSuchHandler", L"no handler of that name"},
        {L"Font", L"Arial", L"the property is read-only"},
        {L"Data", L"00", L"cannot be set as text"},
    };
    ThingOnAForm scene;
    TTestForm& form = scene.form;
    TTestThing* thing = scene.thing;
    thing->SetCount(3);
    // One snapshot of the whole form serves all the cases: the comparison after the loop shows a
    // change made by any of them, also to a property other than the one named.
    const String before = ComponentToText(&form);
    for (const Case& c : cases) {
        SCOPED_TRACE(ToUtf8(String(c.Prop) + L" = " + c.Typed));
        const TPropInfo& p = Prop(*thing, c.Prop);
        // The same reason has to come from the check, which reports it as a string, and from
        // SetText, which throws it.
        EXPECT_EQ(ToUtf8(p.CheckText(thing, c.Typed)), ToUtf8(c.Reason));
        const std::optional<EPropertyError> e = Refusal(p, thing, c.Typed);
        if (!e) {
            ADD_FAILURE() << "accepted";
            // Goes on to the next case, since the lines below read the error through an optional
            // that is empty here.
            continue;
        }
        EXPECT_EQ(e->Property(), c.Prop);
        EXPECT_EQ(e->Text(), c.Typed);
        EXPECT_EQ(ToUtf8(e->Reason()), ToUtf8(c.Reason));
        EXPECT_EQ(ToUtf8(e->Message()),
                  ToUtf8(String(L"Invalid value '") + c.Typed + L"' for property " + c.Prop + L": " + c.Reason));
    }
    EXPECT_EQ(ToUtf8(ComponentToText(&form)), ToUtf8(before));
}

TEST(PropertyText, SetterThatThrowsIsReportedAndTheOldValueStays) {
    TRefusing r(nullptr);
    // SetWidth has stored -3 by the time it throws, so finding 5 afterwards shows that SetText
    // wrote the old value back. The setter's own message becomes the reason in the error.
    const std::optional<EPropertyError> negative = Refusal(Prop(r, L"Width"), &r, L"-3");
    EXPECT_TRUE(negative) << "accepted";
    if (negative) {
        EXPECT_EQ(ToUtf8(negative->Message()), "Invalid value '-3' for property Width: a width is never negative");
    }
    EXPECT_EQ(r.Width(), 5);
    const std::optional<EPropertyError> readOnly = Refusal(Prop(r, L"Area"), &r, L"1");
    EXPECT_TRUE(readOnly) << "accepted";
    if (readOnly) {
        EXPECT_EQ(readOnly->Reason(), L"the property is read-only");
    }
}

TEST(PropertyText, DefaultsAreKnownForTheOrdinalKinds) {
    RegisterTestClasses();
    TTestThing thing(nullptr);
    EXPECT_TRUE(Prop(thing, L"Shape").IsDefault(&thing));
    EXPECT_TRUE(Prop(thing, L"Key").IsDefault(&thing));
    // Any value but the declared default of 113 would do.
    Prop(thing, L"Key").SetText(&thing, L"1");
    EXPECT_FALSE(Prop(thing, L"Key").IsDefault(&thing));
    EXPECT_FALSE(Prop(thing, L"Count").IsDefault(&thing));  // no declared default
}

TEST(PropertyText, DescriptionsPrintIdentifiersBareAndSetsWhole) {
    TValue set;
    set.Kind = TValue::vkSet;
    String whole = L"[";
    // Builds the expected text beside the set, with a comma before each member but the first.
    // Eight members must come out in full, with no shortening.
    for (int i = 0; i < 8; ++i) {
        set.Items.push_back(TValue::Ident(L"akMember" + IntToStr(i)));
        whole += (i ? L", akMember" : L"akMember") + IntToStr(i);
    }
    whole += L"]";
    EXPECT_EQ(DescribeValue(set), whole);
    EXPECT_EQ(DescribeValue(TValue::Ident(L"Data1.Table1")), L"Data1.Table1");
    // The quote inside the string is doubled, as in a string literal of the form text.
    EXPECT_EQ(DescribeValue(TValue::Str(L"it's")), L"'it''s'");
    EXPECT_EQ(DescribeValue(TValue::Str(String(100, L'x'))).size(), 43u);  // long strings shortened
}
