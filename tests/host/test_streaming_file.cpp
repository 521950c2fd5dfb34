// Form files as the designers saved them: the encoding of a text form's bytes (a byte-order
// mark, valid UTF-8, or the classic 8-bit ANSI text) and binary forms, which get an error
// that says what they are. Windowless; also run natively under the sanitizers (tests/native).
#include "test_streaming_classes.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <random>

using namespace host;
using namespace streamtest;

namespace {

std::string Bytes(std::initializer_list<int> values) {
    std::string out;
    for (int v : values) out += static_cast<char>(v);
    return out;
}

std::string Dword(std::uint32_t v) {
    return Bytes({static_cast<int>(v & 0xFF), static_cast<int>(v >> 8 & 0xFF), static_cast<int>(v >> 16 & 0xFF),
                  static_cast<int>(v >> 24)});
}

// A binary form: the signature, the class and the name as counted strings, no properties,
// the end of the object's list and of its children.
std::string BinaryForm() { return "TPF0" + Bytes({6}) + "TForm1" + Bytes({5}) + "Form1" + Bytes({0, 0}); }

// The 16-bit resource header the designers put before it: RCDATA by ordinal, the name in
// capitals, the flags and the size.
std::string In16BitResource(const std::string& form) {
    return Bytes({0xFF, 0x0A, 0x00}) + "TFORM1" + Bytes({0, 0x30, 0x10}) + Dword(static_cast<std::uint32_t>(form.size())) +
           form;
}

// A 32-bit resource file: its empty first entry, then one RCDATA entry named TFORM1.
std::string In32BitResource(const std::string& form) {
    std::string header = Bytes({0xFF, 0xFF, 0x0A, 0x00});
    for (char c : std::string("TFORM1")) header += Bytes({c, 0});
    header += Bytes({0, 0, 0, 0});  // the name's NUL, then padding to four bytes
    header += Dword(0) + Bytes({0x30, 0x10, 0x09, 0x04}) + Dword(0) + Dword(0);
    return Dword(0) + Dword(32) + Bytes({0xFF, 0xFF, 0, 0, 0xFF, 0xFF, 0, 0}) + std::string(16, '\0') +
           Dword(static_cast<std::uint32_t>(form.size())) + Dword(static_cast<std::uint32_t>(8 + header.size())) +
           header + form;
}

// Reads the bytes of a file into root through a stream, as a file is read.
void ReadFile(const std::string& bytes, TComponent* root) {
    TMemoryStream stream;
    stream.WriteBuffer(bytes.data(), static_cast<std::int64_t>(bytes.size()));
    stream.SetPosition(0);
    ReadComponent(stream, root);
}

// The Caption of a one-form file whose caption is written as captionBytes.
String ReadCaption(const std::string& captionBytes, const std::string& prefix = std::string()) {
    TTestForm form;
    ReadFile(prefix + "object Form1: TTestForm\r\n  Caption = '" + captionBytes + "'\r\nend\r\n", &form);
    return form.Caption();
}

String Hex(const String& s) {
    String out;
    for (Char c : s) out += (out.empty() ? L"" : L" ") + IntToHex(static_cast<std::uint32_t>(c), 4);
    return out;
}

// The expectations of 8-bit text name the characters of code page 1252: the code page of
// the native build and of a Western European system.
#define SKIP_UNLESS_CODE_PAGE_1252()                                                                 \
    if (AnsiCodePage() != 1252) GTEST_SKIP() << "the system's ANSI code page is " << AnsiCodePage() \
                                             << ", not 1252"

class StreamFileTest : public ::testing::Test {
protected:
    void SetUp() override { RegisterTestClasses(); }
};

}  // namespace

TEST_F(StreamFileTest, TheWholeTextIsUtf8WhenValidElseAnsi) {
    SKIP_UNLESS_CODE_PAGE_1252();
    struct Case {
        const char* What;
        std::string Prefix;
        std::string Caption;
        String Expected;
    };
    const Case cases[] = {
        {"valid UTF-8", "", "Bot\xC3\xA3o \xE2\x82\xAC", L"Bot\u00E3o \u20AC"},
        {"ANSI", "", "C\xF3" "digo", L"C\u00F3digo"},
        {"ANSI bytes that happen to be valid UTF-8 read as UTF-8", "", "\xC3\xA3", L"\u00E3"},
        {"one stray byte makes the whole text ANSI", "", "\xC3\xA3 \xE3", L"\u00C3\u00A3 \u00E3"},
        {"an overlong form is no UTF-8", "", "\xC0\xAF", L"\u00C0\u00AF"},
        {"a surrogate is no UTF-8", "", "\xED\xA0\x80", L"\u00ED\u00A0\u20AC"},
        {"a byte-order mark says UTF-8", "\xEF\xBB\xBF", "\xC3\xBC", L"\u00FC"},
        {"with a byte-order mark a bad byte stays a replacement", "\xEF\xBB\xBF", "\xFC", L"\uFFFD"},
    };
    for (const Case& c : cases) {
        try {
            EXPECT_EQ(Hex(ReadCaption(c.Caption, c.Prefix)), Hex(c.Expected)) << c.What;
        } catch (const std::exception& e) {
            ADD_FAILURE() << c.What << ": " << e.what();
        }
    }
}

TEST_F(StreamFileTest, AnsiFormsReadExactlyAndRoundTrip) {
    SKIP_UNLESS_CODE_PAGE_1252();
    // A form as the classic designers saved it, and every byte of the upper half.
    std::string upper;
    for (int b = 0x80; b <= 0xFF; ++b) upper += static_cast<char>(b);
    const std::string file = "object Form1: TTestForm\r\n"
                             "  Caption = 'C\xF3" "digo'\r\n"
                             "  object Thing1: TTestThing\r\n"
                             "    Caption = 'Descri\xE7\xE3o \x80 10'\r\n"
                             "  end\r\n"
                             "  object Thing2: TTestThing\r\n"
                             "    Caption = '" + upper + "'\r\n"
                             "  end\r\n"
                             "end\r\n";
    ASSERT_FALSE(IsValidUtf8(file));
    EXPECT_EQ(ToAnsi(FormFileText(file)), file) << "every byte is one character, and comes back";

    TTestForm form;
    ReadFile(file, &form);
    EXPECT_EQ(form.Caption(), L"C\u00F3digo");
    auto* thing1 = dynamic_cast<TTestThing*>(form.FindComponent(L"Thing1"));
    auto* thing2 = dynamic_cast<TTestThing*>(form.FindComponent(L"Thing2"));
    ASSERT_TRUE(thing1 && thing2);
    EXPECT_EQ(thing1->Caption(), L"Descri\u00E7\u00E3o \u20AC 10");
    const String expectedUpper =
        L"\u20AC\u0081\u201A\u0192\u201E\u2026\u2020\u2021\u02C6\u2030\u0160\u2039\u0152\u008D\u017D\u008F"
        L"\u0090\u2018\u2019\u201C\u201D\u2022\u2013\u2014\u02DC\u2122\u0161\u203A\u0153\u009D\u017E\u0178";
    String latin1;
    for (int c = 0xA0; c <= 0xFF; ++c) latin1 += static_cast<Char>(c);
    EXPECT_EQ(Hex(thing2->Caption()), Hex(expectedUpper + latin1));
    EXPECT_EQ(ToAnsi(thing2->Caption()), upper);

    // What was read is written (as UTF-8) and reads back to the same form.
    TMemoryStream written;
    WriteComponent(written, &form);
    written.SetPosition(0);
    TTestForm again;
    ReadComponent(written, &again);
    EXPECT_EQ(ComponentToText(&again), ComponentToText(&form));
    EXPECT_EQ(dynamic_cast<TTestThing*>(again.FindComponent(L"Thing2"))->Caption(), thing2->Caption());
}

TEST_F(StreamFileTest, ABinaryFormIsRefusedAsOne) {
    const std::string bare = BinaryForm();
    const std::string res16 = In16BitResource(bare);
    const std::string res32 = In32BitResource(bare);
    struct Case {
        const char* What;
        std::string File;
        const Char* Says;
    };
    const Case cases[] = {
        {"a binary form", bare, L"binary form (it begins with the signature TPF0)"},
        {"in a 16-bit resource", res16, L"binary form inside a resource"},
        {"in a 32-bit resource file", res32, L"binary form inside a resource"},
        {"after a byte-order mark", "\xEF\xBB\xBF" + bare, L"binary form"},
    };
    for (const Case& c : cases) {
        TTestForm form;
        form.SetCaption(L"Before");
        try {
            ReadFile(c.File, &form);
            ADD_FAILURE() << c.What << ": read without an error";
        } catch (const EFormReadError& e) {
            ADD_FAILURE() << c.What << ": a parse error instead: " << e.what();
        } catch (const EReadError& e) {
            EXPECT_NE(e.Message().find(c.Says), String::npos) << c.What << ": " << e.what();
            EXPECT_NE(e.Message().find(L"this reader reads text forms only"), String::npos) << c.What << ": " << e.what();
        }
        EXPECT_EQ(form.Caption(), L"Before") << c.What;
        EXPECT_EQ(form.ComponentCount(), 0) << c.What;
    }
    // The same bytes handed over as text, as a caller that decoded the file itself would.
    TTestForm form;
    try {
        ReadComponentText(FromUtf8(bare), &form);
        ADD_FAILURE() << "read without an error";
    } catch (const EFormReadError& e) {
        ADD_FAILURE() << "a parse error instead: " << e.what();
    } catch (const EReadError& e) {
        EXPECT_NE(e.Message().find(L"binary form"), String::npos) << e.what();
    }
}

// Mutated form files, binary and text, under the sanitizers natively: the bytes give a text
// or the reading error, and an 8-bit text without a mark comes back byte for byte.
TEST_F(StreamFileTest, MutatedFilesGiveATextOrTheReadError) {
    SKIP_UNLESS_CODE_PAGE_1252();
    const std::string text = "object Form1: TTestForm\r\n  Caption = 'C\xF3" "digo \xE2\x82\xAC'\r\nend\r\n";
    const std::string seeds[] = {BinaryForm(), In16BitResource(BinaryForm()), In32BitResource(BinaryForm()), text,
                                 "\xEF\xBB\xBF" + text};
    std::mt19937 random(11);
    auto below = [&](size_t n) { return static_cast<size_t>(random() % static_cast<std::uint32_t>(n)); };
    int refused = 0;
    for (int round = 0; round < 3000; ++round) {
        std::string bytes = seeds[below(std::size(seeds))];
        for (size_t steps = 1 + below(3); steps > 0; --steps) {
            const size_t pos = below(bytes.size() + 1);
            switch (below(3)) {
            case 0: bytes.resize(pos); break;
            case 1:
                if (pos < bytes.size()) bytes[pos] = static_cast<char>(below(256));
                break;
            default: bytes.insert(pos, 1, static_cast<char>(below(256))); break;
            }
        }
        try {
            const String decoded = FormFileText(bytes);
            const bool marked = bytes.compare(0, 3, "\xEF\xBB\xBF") == 0;
            if (!marked && !IsValidUtf8(bytes)) {
                ASSERT_EQ(ToAnsi(decoded), bytes) << "round " << round;
            }
        } catch (const EReadError&) {
            ++refused;
        }
    }
    EXPECT_GT(refused, 100);  // the binary seeds mostly stay binary
}
