// A bounded fuzz run of the form reader: random and mutated texts from fixed seeds. Any
// input must give a form or the reading error; after an error the root is as it was and
// nothing the read created is left. Natively it also runs under the sanitizers.
#include "test_streaming_classes.h"

#include <gtest/gtest.h>

#include <random>

using namespace host;
using namespace streamtest;

namespace {

// Pieces that make the reader go down its less travelled paths.
const Char* const kTokens[] = {
    L"object ", L"end ", L"item ", L" = ", L"=", L".", L":", L",", L"[", L"]", L"(", L")", L"<", L">", L"{", L"}",
    L"+", L"'", L"''", L"#", L"#$", L"#13", L"#65535", L"#70000", L"$", L"$FF", L"-", L"0", L"-2147483648",
    L"4294967295", L"99999999999999999999", L"1.5", L"nil", L"True", L"False", L"clRed", L"Thing1", L"Thing2",
    L"Form1", L"TTestThing ", L"TTestDerived ", L"TTestForm ", L"TTestFont ", L"Font.", L"Nodes", L"Items",
    L"Link", L"OnChange", L"ThingChange", L"ThingValue", L"Data", L"{0A", L"optFirst", L"shSquare", L"\r\n", L"\n",
    L"\r", L"\t", L" ", L"\u00FC", L"\u4E2D", L"\x01", L"\xFFFF",
    // the rest of the format: blocks of other kinds, order indexes, paths, floating point
    L"inherited ", L"inline ", L"[0]", L" [1]", L"[", L"Ok", L"Cancel", L"Search", L"Edit1", L"Search.Edit2", L"Kept.",
    L"Data1.Thing9", L"TTestFrame ", L"TTestGauge ", L"TTestDialog ", L"Ratio = ", L"Level = ", L"Points = ", L"1.5E3",
    L"-2.5e-3", L"34700d", L"0.5s", L"12c", L"1E39", L"NAN", L"-INF", L"\uFEFF", L"Bot\u00E3o", L"0123456789ABCDEF0123",
};

String EscapeForMessage(const String& s) {
    String out;
    for (Char c : s) {
        if (c >= 32 && c < 127) out += c;
        else out += L"\\x" + IntToHex(static_cast<std::uint32_t>(c), 2);
    }
    return out;
}

class Fuzzer {
public:
    explicit Fuzzer(std::uint32_t seed) : FRandom(seed) {}

    int Below(int n) { return static_cast<int>(FRandom() % static_cast<std::uint32_t>(n)); }

    String RandomText() {
        String s;
        int pieces = Below(40);
        for (int i = 0; i < pieces; ++i) {
            if (Below(3) == 0) s += static_cast<Char>(Below(128));
            else s += kTokens[Below(static_cast<int>(std::size(kTokens)))];
        }
        return s;
    }

    String Mutate(String s) {
        int steps = Below(2) ? 1 : 2 + Below(3);
        for (int i = 0; i < steps; ++i) {
            size_t pos = s.empty() ? 0 : static_cast<size_t>(Below(static_cast<int>(s.size()) + 1));
            switch (Below(6)) {
            case 0:  // delete a range
                if (!s.empty()) s.erase(pos, static_cast<size_t>(1 + Below(12)));
                break;
            case 1:  // insert a piece
                s.insert(pos, kTokens[Below(static_cast<int>(std::size(kTokens)))]);
                break;
            case 2:  // replace one character
                if (pos < s.size()) s[pos] = static_cast<Char>(Below(3) == 0 ? Below(0x10000) : Below(128));
                break;
            case 3:  // duplicate a range somewhere else
                if (!s.empty() && pos < s.size()) {
                    String piece = s.substr(pos, static_cast<size_t>(1 + Below(60)));
                    s.insert(static_cast<size_t>(Below(static_cast<int>(s.size()) + 1)), piece);
                }
                break;
            case 4:  // truncate
                s.resize(pos);
                break;
            default:  // nest deeply
                s.insert(pos, String(static_cast<size_t>(Below(100)), Below(2) ? L'(' : L'<'));
                break;
            }
        }
        return s;
    }

private:
    std::mt19937 FRandom;
};

// A dialog with the components of its class and one more the class is taken to make,
// so that inherited blocks find something.
void Prepare(TTestDialog& root) {
    root.SetName(L"Form1");
    root.SetCaption(L"Before");
    auto* kept = new TTestThing(&root);
    kept->SetName(L"Kept");
    kept->SetAncestor(true);
}

// Reads text into a prepared root; returns false when the reader raised its error.
bool Check(const String& text, int& successes) {
    TTestDialog root;
    Prepare(root);
    String before = ComponentToText(&root);
    int count = root.ComponentCount();
    int live = LiveThings();
    try {
        ReadComponentText(text, &root);
    } catch (const EReadError&) {
        EXPECT_EQ(ComponentToText(&root), before) << EscapeForMessage(text);
        EXPECT_EQ(root.ComponentCount(), count) << EscapeForMessage(text);
        EXPECT_EQ(LiveThings(), live) << EscapeForMessage(text);
        return !::testing::Test::HasFailure();
    } catch (const std::exception& e) {
        ADD_FAILURE() << "unexpected exception " << e.what() << " for " << EscapeForMessage(text);
        return false;
    }
    ++successes;
    // What was read is written and read again to the same text.
    String once = ComponentToText(&root);
    TTestDialog again;
    Prepare(again);
    try {
        ReadComponentText(once, &again);
    } catch (const std::exception& e) {
        ADD_FAILURE() << "written form does not read back: " << e.what() << "\n" << EscapeForMessage(once);
        return false;
    }
    EXPECT_EQ(ComponentToText(&again), once);
    return !::testing::Test::HasFailure();
}

}  // namespace

TEST(StreamFuzz, RandomAndMutatedInputsGiveAFormOrTheReadError) {
    RegisterTestClasses();
    const String seeds[] = {
        SampleForm(),
        L"object Form1: TTestForm\n  object Thing1: TTestThing\n    Nodes = <item Items = <item end> end>\n  end\nend",
        L"object Form1: TTestForm Caption = 'a'#13'b' + 'c' Link = Kept end",
        L"inherited Form1: TTestDialog\n  inherited Ok: TTestThing [1]\n    Link = Search.Edit1\n  end\n"
        L"  object Note: TTestThing [0]\n    Link = Data1.Thing9\n  end\n"
        L"  inherited Search: TTestFrame\n    inherited Edit2: TTestThing [0]\n      Link = Edit1\n    end\n  end\nend",
        L"object Form1: TTestForm\n  inline Filter1: TTestFrame\n    inherited Edit1: TTestThing\n      Caption = 'x'\n"
        L"    end\n  end\n  object G: TTestGauge\n    Ratio = -1.5E-3\n    Level = 0.25s\n    Points = (1.5 34700d)\n  end\nend",
    };
    constexpr int kRounds = 4000;  // a few seconds, also under Wine
    int successes = 0;
    for (std::uint32_t seed = 1; seed <= 3; ++seed) {
        Fuzzer f(seed);
        for (int i = 0; i < kRounds; ++i) {
            String text;
            switch (i % 4) {
            case 0: text = f.RandomText(); break;
            case 1: text = L"object Form1: TTestForm " + f.RandomText() + L" end"; break;
            default: text = f.Mutate(seeds[static_cast<size_t>(f.Below(static_cast<int>(std::size(seeds))))]); break;
            }
            if (!Check(text, successes)) return;
        }
    }
    // The mutations keep some inputs valid, so both outcomes are exercised.
    EXPECT_GT(successes, 150);
}
