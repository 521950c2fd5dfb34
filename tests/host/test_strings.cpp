/*
 * Checks the string list and the text helpers: comma text written and read, lookup, errors, events
 * and sorting, then shortcuts, Format and the conversions to and from UTF-8 and the ANSI code
 * page. Most tests run a table of inputs and expected results through one call, and the round
 * trips feed a writer's output to its reader. Lists are compared through Names. Each test builds
 * its own objects, so the order of the tests does not matter.
 */
#include "host/Classes.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <random>
#include <vector>

using namespace host;

namespace {

// Copies the strings into a vector, so that one comparison covers count, order and content. A list
// holding one empty string thus differs from an empty list.
std::vector<String> Names(const TStrings& s) {
    std::vector<String> out;
    for (int i = 0; i < s.Count(); ++i) out.push_back(s.Strings(i));
    return out;
}

// Used in the writing direction by one test and in both directions by the test for empty last
// strings.
struct CommaWriteCase {
    std::vector<String> items;
    String text;
};

struct CommaReadCase {
    String text;
    std::vector<String> names;
};

}  // namespace

TEST(CommaText, WriteQuotesOnlyWhatNeedsQuotes) {
    // Quotes are needed for blanks, commas, quotes and control characters up to 0x1F, and a quote
    // inside is doubled: say "hi" becomes "say ""hi""".
    const CommaWriteCase cases[] = {
        {{}, L""},
        {{L"Red"}, L"Red"},
        {{L"Red", L"Dark Blue"}, L"Red,\"Dark Blue\""},
        {{L"a,b"}, L"\"a,b\""},
        {{L"say \"hi\""}, L"\"say \"\"hi\"\"\""},
        {{L"tab\there"}, L"\"tab\there\""},
        {{String(1, L'\x1f')}, L"\"\x1f\""},
        {{L"a", L"", L"b"}, L"a,,b"},     // empty captions are nothing between commas
        {{L"\x00e9t\x00e9"}, L"\x00e9t\x00e9"},  // non-ASCII needs no quotes
    };
    for (const auto& c : cases) {
        TStringList l;
        for (const auto& s : c.items) l.Add(s);
        EXPECT_EQ(l.CommaText(), c.text) << "items: " << ToUtf8(l.Text());
    }
}

TEST(CommaText, ReadSplitsAtCommasAndUnquotedBlanks) {
    // Blanks separate names as commas do, but blanks around a comma add no empty name: "  a ,  b
    // " gives two names, "a,,b" three. The text with the NUL is built with an explicit length, as
    // a plain literal would stop at the NUL before the reader saw it.
    const CommaReadCase cases[] = {
        {L"", {}},
        {L"Red,\"Dark Blue\"", {L"Red", L"Dark Blue"}},
        {L"Red,Dark Blue", {L"Red", L"Dark", L"Blue"}},
        {L"  a ,  b  ", {L"a", L"b"}},
        {L"a,,b", {L"a", L"", L"b"}},
        {L"a,", {L"a", L""}},             // a comma names the string after it, also at the end
        {L",", {L"", L""}},
        {L"a, \t", {L"a", L""}},
        {L"a,,", {L"a", L"", L""}},
        {L"a,\"\"", {L"a", L""}},
        {L"  ", {}},
        {L",a", {L"", L"a"}},
        {L"\"\"", {L""}},
        {L"\"say \"\"hi\"\"\",x", {L"say \"hi\"", L"x"}},
        {L"\ta\r\nb", {L"a", L"b"}},
        {L"\"ab\"cd", {L"ab", L"cd"}},    // a quoted name ends at its closing quote
        {L"\"open", {L"open"}},           // never closed: runs to the end
        {String(L"a\0b", 3), {L"a"}},     // NUL ends the text
    };
    for (const auto& c : cases) {
        TStringList l;
        // An old string is put in first, so a reader that appended instead of replacing would
        // fail, even on the empty text.
        l.Add(L"stale");
        l.SetCommaText(c.text);
        EXPECT_EQ(Names(l), c.names) << "text: " << ToUtf8(c.text);
    }
}

// Lists whose last string is empty: written with that string quoted, so that a reader that
// drops what a trailing comma names reads it too, and read back to the same list.
TEST(CommaText, AnEmptyLastStringIsWrittenQuotedAndReadBack) {
    // A list of one empty string needs the quotes most: written as nothing, it would read back as
    // a list without strings.
    const CommaWriteCase cases[] = {
        {{L""}, L"\"\""},
        {{L"", L""}, L",\"\""},
        {{L"a", L""}, L"a,\"\""},
        {{L"a", L"", L""}, L"a,,\"\""},
        {{L"", L"a", L""}, L",a,\"\""},
        {{L"Dark Blue", L""}, L"\"Dark Blue\",\"\""},
    };
    for (const auto& c : cases) {
        TStringList l;
        for (const auto& s : c.items) l.Add(s);
        EXPECT_EQ(l.CommaText(), c.text) << "items: " << ToUtf8(l.Text());
        TStringList back;
        back.SetCommaText(c.text);
        EXPECT_EQ(Names(back), c.items) << "text: " << ToUtf8(c.text);
    }
}

TEST(CommaText, RoundTripKeepsEveryCaption) {
    const std::vector<String> captions = {L"plain", L"with blank", L"a,b", L"q\"uote", L"", L"x\x01y", L"end"};
    // The prefixes grow from one caption to all seven. The fifth ends in the empty caption, which
    // later prefixes have in the middle.
    for (size_t size = 1; size <= captions.size(); ++size) {
        // Each prefix ends in a different caption, the empty one among them.
        const std::vector<String> part(captions.begin(), captions.begin() + static_cast<std::ptrdiff_t>(size));
        TStringList l;
        for (const auto& s : part) l.Add(s);
        TStringList back;
        back.SetCommaText(l.CommaText());
        EXPECT_EQ(Names(back), part) << "text: " << ToUtf8(l.CommaText());
    }
}

// Random lists of strings made of the characters that comma text quotes or splits at: whatever the
// list, its comma text reads back to it.
TEST(CommaText, AnyListReadsBackFromItsCommaText) {
    // NUL is left out because it ends comma text and could not come back.
    const Char pieces[] = {L'a', L' ', L',', L'"', L'\t', L'\x01', L'\x00e9'};
    // The fixed seed makes a failing round repeatable. The remainder is used instead of a standard
    // distribution, whose results may differ between library implementations.
    std::mt19937 random(7);
    auto below = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
    for (int round = 0; round < 3000; ++round) {
        // Zero to four strings of zero to three characters, so empty lists and empty strings turn
        // up as well.
        std::vector<String> items(static_cast<size_t>(below(5)));
        for (String& s : items)
            for (int k = below(4); k > 0; --k) s += pieces[below(static_cast<int>(std::size(pieces)))];
        TStringList l;
        for (const String& s : items) l.Add(s);
        TStringList back;
        back.SetCommaText(l.CommaText());
        ASSERT_EQ(Names(back), items) << "text: " << ToUtf8(l.CommaText());
    }
}

TEST(StringList, IndexOfIgnoresCase) {
    TStringList l;
    l.Add(L"Alpha");
    l.Add(L"beta");
    // An accented capital, found below with both letters' case swapped, shows that case folding
    // goes beyond ASCII. The search for "alph" shows that a prefix is no match.
    l.Add(L"\x00c9t\x00e9");
    EXPECT_EQ(l.IndexOf(L"ALPHA"), 0);
    EXPECT_EQ(l.IndexOf(L"Beta"), 1);
    EXPECT_EQ(l.IndexOf(L"\x00e9T\x00c9"), 2);
    EXPECT_EQ(l.IndexOf(L"gamma"), -1);
    EXPECT_EQ(l.IndexOf(L"alph"), -1);
}

TEST(StringList, BadIndexesRaiseListError) {
    TStringList l;
    l.Add(L"one");
    // One below the first index, the count itself and one well past it.
    for (int bad : {-1, 1, 5}) {
        try {
            (void)l.Strings(bad);
            ADD_FAILURE() << "no error for index " << bad;
        } catch (const EListError& e) {
            EXPECT_EQ(e.Message(), Format(L"List index out of bounds (%d)", {bad}));
        }
    }
    EXPECT_THROW(l.Delete(1), EListError);
    EXPECT_THROW(l.Insert(2, L"x"), EListError);
    EXPECT_THROW(l.SetObjects(3, nullptr), EListError);
    // The refused calls must leave the list as it was.
    EXPECT_EQ(l.Count(), 1);
}

TEST(StringList, ObjectsTravelWithTheirStrings) {
    TStringList a;
    // The objects live on the stack, so the list must hold them as bare pointers and never delete
    // them.
    TObject o1, o2;
    a.AddObject(L"x", &o1);
    a.AddObject(L"y", &o2);
    // After the move the order is y, x, and each object must have followed its string. Assign then
    // has to copy the pointers too.
    a.Move(0, 1);
    EXPECT_EQ(a.Strings(1), L"x");
    EXPECT_EQ(a.Objects(1), &o1);
    TStringList b;
    b.Assign(&a);
    EXPECT_EQ(Names(b), Names(a));
    EXPECT_EQ(b.Objects(0), &o2);
    EXPECT_EQ(b.IndexOfObject(&o1), 1);
}

TEST(StringList, ChangeEventsOncePerUpdate) {
    TStringList l;
    int changing = 0, changed = 0;
    l.OnChanging = [&](TObject*) { ++changing; };
    l.OnChange = [&](TObject*) { ++changed; };
    l.Add(L"a");
    EXPECT_EQ(changing, 1);
    EXPECT_EQ(changed, 1);
    // Two changes inside the bracket add only one to each counter, and OnChange waits for
    // EndUpdate.
    l.BeginUpdate();
    l.Add(L"b");
    l.Delete(0);
    EXPECT_EQ(changed, 1);
    l.EndUpdate();
    EXPECT_EQ(changing, 2);
    EXPECT_EQ(changed, 2);
    // The three kinds of line end, CR LF, LF and CR alone, each split the text once. Reading Text
    // gives CR LF throughout, after the last string too.
    l.SetText(L"p\r\nq\nr\rs");
    EXPECT_EQ(Names(l), (std::vector<String>{L"p", L"q", L"r", L"s"}));
    EXPECT_EQ(changed, 3);
    EXPECT_EQ(l.Text(), L"p\r\nq\r\nr\r\ns\r\n");
}

TEST(StringList, SortedFindAndDuplicates) {
    TStringList l;
    l.SetSorted(true);
    // "apple" equals "Apple" when case is ignored, so it is dropped and the spelling added first
    // stays.
    for (auto s : {L"pear", L"Apple", L"fig", L"apple"}) l.Add(s);
    EXPECT_EQ(Names(l), (std::vector<String>{L"Apple", L"fig", L"pear"}));  // duplicates ignored
    int i = -1;
    EXPECT_TRUE(l.Find(L"FIG", i));
    EXPECT_EQ(i, 1);
    // When nothing is found, the index is where the string would go: "grape" belongs after "fig"
    // at 1, so 2.
    EXPECT_FALSE(l.Find(L"grape", i));
    EXPECT_EQ(i, 2);
    // A caller may not choose the place in a sorted list, as that could break the order Find
    // relies on.
    EXPECT_THROW(l.Insert(0, L"x"), EListError);
    l.SetDuplicates(dupError);
    EXPECT_THROW(l.Add(L"PEAR"), EListError);
}

TEST(ShortCuts, KeyAndShiftRoundTrip) {
    // The key takes the low byte and the modifiers the top bits: Shift is 0x2000, Ctrl and Alt
    // together 0xC000, so all three give 0xE000.
    struct Case {
        Word key;
        TShiftState shift;
        TShortCut sc;
    } cases[] = {
        {113, {}, 113},
        {113, {ssShift}, 0x2000 | 113},
        {65, {ssCtrl, ssAlt}, 0xC000 | 65},
        {13, {ssShift, ssCtrl, ssAlt}, 0xE000 | 13},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ShortCut(c.key, c.shift), c.sc);
        Word key;
        TShiftState shift;
        ShortCutToKey(c.sc, key, shift);
        EXPECT_EQ(key, c.key);
        EXPECT_TRUE(shift == c.shift);
    }
    // A key code above 0xFF would run into the modifier bits, so the result is no shortcut at all.
    EXPECT_EQ(ShortCut(0x1234, {}), scNone);
}

TEST(Format, SpecifiersAndErrors) {
    EXPECT_EQ(Format(L"List index out of bounds (%d)", {-3}), L"List index out of bounds (-3)");
    EXPECT_EQ(Format(L"%s=%5d|%-4s|%x|%08X|%%", {L"w", 42, L"ab", 255, 0xBEEFu}),
              L"w=   42|ab  |ff|0000BEEF|%");
    EXPECT_EQ(Format(L"%.2f", {1.5}), L"1.50");
    // Three separate failures: an argument missing, one of the wrong type, and an unknown
    // specifier.
    EXPECT_THROW(Format(L"%d", {}), EConvertError);
    EXPECT_THROW(Format(L"%d", {L"text"}), EConvertError);
    EXPECT_THROW(Format(L"%q", {1}), EConvertError);
}

TEST(Utf8, RoundTripsAllPlanes) {
    String s = L"a\x00e9\x20ac";
    // The pair must become one sequence of four bytes, not two of three. The string covers each
    // UTF-8 length: 1 + 2 + 3 + 4 = 10 bytes.
    s += static_cast<Char>(0xD83D);  // surrogate pair of U+1F600
    s += static_cast<Char>(0xDE00);
    EXPECT_EQ(ToUtf8(s), "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80");
    EXPECT_EQ(FromUtf8(ToUtf8(s)), s);
}

TEST(Utf8, ValidOnlyWhenWellFormed) {
    // The literal with \xF3 is split because the "d" after it is a hex digit and would be taken
    // into the escape. The rows stand on both sides of each limit, such as U+10FFFF and the first
    // value past it.
    const struct {
        std::string bytes;
        bool valid;
    } cases[] = {
        {"", true},
        {"plain", true},
        {"\xC3\xA9", true},
        {"\xE2\x82\xAC", true},
        {"\xED\x9F\xBF", true},          // U+D7FF, the last before the surrogates
        {"\xF0\x9F\x98\x80", true},
        {"\xF4\x8F\xBF\xBF", true},      // U+10FFFF
        {"C\xF3" "digo", false},           // 8-bit text
        {"\x80", false},                  // a continuation byte alone
        {"\xC3", false},                  // cut short
        {"\xE2\x82", false},
        {"\xC3\x28", false},              // the second byte no continuation
        {"\xC0\xAF", false},              // overlong
        {"\xC1\xBF", false},
        {"\xE0\x80\xAF", false},
        {"\xF0\x80\x80\xAF", false},
        {"\xED\xA0\x80", false},          // a surrogate
        {"\xF4\x90\x80\x80", false},      // past U+10FFFF
        {"\xF5\x80\x80\x80", false},
        {"\xFF", false},
    };
    for (const auto& c : cases) EXPECT_EQ(IsValidUtf8(c.bytes), c.valid) << "bytes: " << c.bytes;
}

TEST(Ansi, CodePage1252ReadsEveryByteAndWritesItBack) {
    // The expected characters hold only for code page 1252, so a system with another one skips the
    // test.
    if (AnsiCodePage() != 1252) GTEST_SKIP() << "the system's ANSI code page is " << AnsiCodePage();
    std::string all;
    // Starts at 1, leaving NUL out, and gives 255 bytes that must become 255 characters.
    for (int b = 1; b < 256; ++b) all += static_cast<char>(b);
    const String text = FromAnsi(all);
    ASSERT_EQ(text.size(), all.size());
    EXPECT_EQ(ToAnsi(text), all);
    EXPECT_EQ(FromAnsi("C\xF3" "digo, Descri\xE7\xE3o"), L"C\u00F3digo, Descri\u00E7\u00E3o");
    // Byte 0x81 has no printable character in this code page and reads as the control character
    // U+0081, which is what lets it be written back unchanged.
    EXPECT_EQ(FromAnsi("\x80\x81\x8A\x9F\xA0\xFF"), L"\u20AC\u0081\u0160\u0178\u00A0\u00FF");
    EXPECT_EQ(ToAnsi(L"\u20AC \u4E2D"), "\x80 ?");  // a character the code page lacks
}
