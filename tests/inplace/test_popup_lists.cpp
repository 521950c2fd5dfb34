// The pop-up lists with a stand-in for the drop-down edit that owns them: window
// parameters and the desktop parent, the focus staying with the edit, the incremental
// search driven by a tick source of the test's, the pick list's mouse, the check list's
// keys and mouse, and the check-list value text written and read.
#include "inplace/PopupLists.h"

#include "FormFixture.h"
#include "Support.h"

#include "host/Forms.h"
#include "host/StdCtrls.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

using namespace varnel;
using host::String;
using host::TRect;

namespace {

// Stands in for the drop-down edit: an edit that owns the list and logs what the list asks
// of it, with the OnMouseUp handler that the drop-down edit gives its lists.
class TStandInEdit : public host::TEdit, public TPopupListOwner {
public:
    using host::TEdit::TEdit;
    host::String ClassName() const override { return L"TStandInEdit"; }

    vtest::EventLog* Log = nullptr;
    int TextWrites = 0;

    void CloseUp(bool Accept) override { Note(Accept ? "CloseUp accept" : "CloseUp cancel"); }
    String EditText() const override { return Text(); }
    void SetEditText(const String& Value) override {
        ++TextWrites;
        SetText(Value);
    }
    bool EditReadOnly() const override { return ReadOnly(); }

    // For the left button: closes, accepting a release inside the list's client area.
    void ListMouseUp(host::TObject* Sender, host::TMouseButton Button, host::TShiftState, int X, int Y) {
        Note(std::string("OnMouseUp ") + (Button == host::mbLeft ? "left" : Button == host::mbRight ? "right" : "middle"));
        auto* list = dynamic_cast<host::TControl*>(Sender);
        if (Button == host::mbLeft) CloseUp(host::PtInRect(list->ClientRect(), host::TPoint{X, Y}));
    }

private:
    void Note(const std::string& s) {
        if (Log) Log->Add(s);
    }
};

// A clock the test moves by hand.
struct FakeClock {
    std::uint32_t Now = 100000;
    TTickSource Source() {
        return [this] { return Now; };
    }
};

void SendChar(host::TWinControl* list, wchar_t ch) {
    // The drop-down edit forwards its keys to the open list as they come.
    ::SendMessageW(list->Handle(), WM_CHAR, ch, 1);
}

template <class TList>
class PopupTest : public vtest::FormFixture<TStandInEdit> {
protected:
    void SetUp() override {
        vtest::FormFixture<TStandInEdit>::SetUp();
        Edit()->Log = &Log;
        Edit()->SetFocus();
        vtest::PumpMessages();
    }
    TStandInEdit* Edit() const { return Control(); }

    // A list as the drop-down edit makes one: owned by the edit and its parent control,
    // here shown at once under the edit, in screen coordinates.
    TList* MakeList(std::initializer_list<const wchar_t*> captions, int height = 120) {
        auto* list = new TList(Edit());
        list->SetParent(Edit());
        list->OnMouseUp = [this](host::TObject* s, host::TMouseButton b, host::TShiftState sh, int x, int y) {
            Edit()->ListMouseUp(s, b, sh, x, y);
        };
        list->TickSource = Clock.Source();
        host::TPoint origin = Edit()->ClientToScreen(host::TPoint{0, Edit()->Height()});
        list->SetBounds(origin.X, origin.Y, 160, height);
        for (const wchar_t* c : captions) list->Items()->Add(c);
        list->HandleNeeded();
        vtest::PumpMessages();
        return list;
    }

    host::TPoint Middle(TList* list, int index) {
        TRect r = list->ItemRect(index);
        return host::TPoint{(r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2};
    }

    FakeClock Clock;
};

using PickListTest = PopupTest<TPopupListbox>;
using CheckPopupTest = PopupTest<TPopupCheckListbox>;

std::string Checked(TCheckListBox* list) {
    std::string out;
    for (int i = 0; i < list->Items()->Count(); ++i)
        if (list->GetChecked(i)) out += (out.empty() ? "" : " ") + std::to_string(i);
    return out;
}

}  // namespace

// ---- windows -----------------------------------------------------------------------------

// Opens the window parameters of a list to the tests.
template <class TList>
class TParamsOf : public TList {
public:
    using TList::TList;
    host::TCreateParams Params() {
        host::TCreateParams params;
        this->CreateParams(params);
        return params;
    }
};

// The parameters asked for (extended style exactly), and the window made from them.
template <class TList>
void ExpectPopupWindow(TParamsOf<TList>* list, host::TWinControl* edit, DWORD exStyle) {
    const host::TCreateParams params = list->Params();
    EXPECT_EQ(params.ExStyle, exStyle) << std::hex << "asked for 0x" << params.ExStyle;
    EXPECT_TRUE(params.Style & WS_BORDER);
    EXPECT_EQ(params.WindowClass.style, static_cast<UINT>(CS_SAVEBITS)) << "no double clicks, no redraw on resizing";

    HWND w = list->Handle();
    EXPECT_EQ(::GetAncestor(w, GA_PARENT), ::GetDesktopWindow()) << "a window of the desktop";
    EXPECT_EQ(list->Parent(), edit) << "whose parent control stays the edit";
    EXPECT_TRUE(::GetWindowLongW(w, GWL_STYLE) & WS_BORDER);
    // The platform drops WS_EX_TOPMOST from a window that it makes as a child; the list is
    // made a child of the edit's window first.
    const DWORD ex = static_cast<DWORD>(::GetWindowLongW(w, GWL_EXSTYLE));
    const DWORD relevant = WS_EX_TOOLWINDOW | WS_EX_CLIENTEDGE | WS_EX_RTLREADING | WS_EX_LEFTSCROLLBAR | WS_EX_RIGHT;
    EXPECT_EQ(ex & relevant, exStyle & relevant) << std::hex << "extended style 0x" << ex;
    EXPECT_EQ(static_cast<UINT>(::GetClassLongW(w, GCL_STYLE)), static_cast<UINT>(CS_SAVEBITS));
}

TEST_F(PickListTest, IsABorderedTopmostToolWindowOfTheDesktop) {
    auto* list = new TParamsOf<TPopupListbox>(Edit());
    list->SetParent(Edit());
    ExpectPopupWindow(list, Edit(), WS_EX_TOOLWINDOW | WS_EX_TOPMOST);
}

TEST_F(CheckPopupTest, IsABorderedOwnerDrawnToolWindowOfTheDesktop) {
    auto* list = new TParamsOf<TPopupCheckListbox>(Edit());
    list->SetParent(Edit());
    ExpectPopupWindow(list, Edit(), WS_EX_TOOLWINDOW);
    EXPECT_TRUE(list->Params().Style & LBS_OWNERDRAWFIXED);
    EXPECT_TRUE(::GetWindowLongW(list->Handle(), GWL_STYLE) & LBS_OWNERDRAWFIXED);
}

#if HOST_FLAVOUR >= 40
TEST_F(PickListTest, RightToLeftOnlyThePickListTakesTheRightToLeftStyles) {
    const bool saved = host::SysLocale.MiddleEast;
    host::SysLocale.MiddleEast = true;
    auto* pick = new TParamsOf<TPopupListbox>(Edit());
    pick->SetBiDiMode(host::bdRightToLeft);
    pick->SetParent(Edit());
    auto* check = new TParamsOf<TPopupCheckListbox>(Edit());
    check->SetBiDiMode(host::bdRightToLeft);
    check->SetParent(Edit());
    ExpectPopupWindow(pick, Edit(), WS_EX_TOOLWINDOW | WS_EX_TOPMOST | WS_EX_RTLREADING | WS_EX_LEFTSCROLLBAR | WS_EX_RIGHT);
    ExpectPopupWindow(check, Edit(), WS_EX_TOOLWINDOW);
    host::SysLocale.MiddleEast = saved;
}
#else
// The 3.x controls have no bidirectional mode: on a Middle East system too, the pick list
// gets no right-to-left styles.
TEST_F(PickListTest, OnAMiddleEastSystemThePickListStaysLeftToRight) {
    const bool saved = host::SysLocale.MiddleEast;
    host::SysLocale.MiddleEast = true;
    auto* pick = new TParamsOf<TPopupListbox>(Edit());
    pick->SetParent(Edit());
    ExpectPopupWindow(pick, Edit(), WS_EX_TOOLWINDOW | WS_EX_TOPMOST);
    host::SysLocale.MiddleEast = saved;
}
#endif

TEST_F(PickListTest, PressesInEitherListLeaveTheFocusWithTheEdit) {
    TPopupListbox* pick = MakeList({L"one", L"two", L"three"});
    auto* check = new TPopupCheckListbox(Edit());
    check->SetStyle(host::lbOwnerDrawFixed);  // its items are drawn by OnDrawItem
    std::vector<host::TOwnerDrawState> drawn(2);
    check->OnDrawItem = [&](host::TWinControl*, int index, const TRect&, host::TOwnerDrawState state) {
        drawn[static_cast<size_t>(index)] = state;
    };
    check->SetParent(Edit());
    check->Items()->Add(L"x");
    check->Items()->Add(L"y");
    check->SetBounds(pick->Left(), pick->Top() + pick->Height() + 4, 160, 60);
    check->HandleNeeded();
    vtest::PumpMessages();
    ASSERT_EQ(::GetFocus(), Edit()->Handle());

    host::TPoint p = Middle(pick, 1);
    vtest::MouseDown(pick, host::mbLeft, p.X, p.Y);
    EXPECT_EQ(::GetFocus(), Edit()->Handle());
    EXPECT_EQ(pick->ItemIndex(), 1);
    vtest::MouseUp(pick, host::mbLeft, p.X, p.Y);

    TRect r = check->ItemRect(1);
    vtest::MouseDown(check, host::mbLeft, r.Left + 3, r.Top + 2);
    vtest::MouseUp(check, host::mbLeft, r.Left + 3, r.Top + 2);
    EXPECT_EQ(::GetFocus(), Edit()->Handle());
    EXPECT_TRUE(check->GetChecked(1));
    // The native list believes it has the focus: it draws its current item as focused.
    check->Invalidate();
    vtest::PumpMessages();
    EXPECT_TRUE(drawn[1].Contains(host::odFocused));
    EXPECT_FALSE(drawn[0].Contains(host::odFocused));
}

// ---- incremental search ---------------------------------------------------------------------

namespace {

struct Typed {
    wchar_t Ch;
    std::uint32_t After;  // ms since the character before
    int Selected;         // ItemIndex afterwards
    const wchar_t* Search;
};

template <class TList>
::testing::AssertionResult TypeAndFollow(TList* list, FakeClock& clock, const std::vector<Typed>& steps) {
    for (size_t n = 0; n < steps.size(); ++n) {
        const Typed& s = steps[n];
        clock.Now += s.After;
        SendChar(list, s.Ch);
        if (list->ItemIndex() != s.Selected || list->SearchText() != s.Search)
            return ::testing::AssertionFailure()
                   << "step " << n + 1 << " ('" << vtest::Utf8(String(1, s.Ch)) << "' after " << s.After
                   << " ms): item " << list->ItemIndex() << ", search '" << vtest::Utf8(list->SearchText())
                   << "'; expected item " << s.Selected << ", search '" << vtest::Utf8(s.Search) << "'";
    }
    return ::testing::AssertionSuccess();
}

// Both lists search alike (the check list leaves the space to toggling).
const std::vector<Typed> kSearch = {
    {L'a', 10, 1, L"a"},        // apple: the first caption that begins with a, case ignored
    {L'b', 1500, 2, L"ab"},     // abc
    {L'd', 2000, 3, L"abd"},    // a pause of exactly 2 s still continues
    {L'c', 2001, 5, L"c"},      // a longer one starts anew: cherry
    {L'H', 100, 5, L"cH"},      // cherry again
    {L'\b', 100, 5, L""},       // Backspace clears the whole text, the selection stays
    {L'b', 100, 0, L"b"},       // banana
    {0x1B, 100, 0, L""},        // Escape clears it too
    {L'\x65E5', 100, 6, L"\x65E5"},  // any printable character searches
};

}  // namespace

TEST_F(PickListTest, SearchesIncrementallyWithItsPausesAndClearingKeys) {
    TPopupListbox* list = MakeList({L"banana", L"Apple", L"abc", L"abd", L"zzz", L"cherry", L"\x65E5\x672C"});
    EXPECT_TRUE(TypeAndFollow(list, Clock, kSearch));
}

TEST_F(CheckPopupTest, SearchesAsThePickListDoesAndTogglesWithTheSpace) {
    TPopupCheckListbox* list = MakeList({L"banana", L"Apple", L"abc", L"abd", L"zzz", L"cherry", L"\x65E5\x672C"});
    EXPECT_TRUE(TypeAndFollow(list, Clock, kSearch));
    // The space is not searched for: it toggles the current item and keeps the search text.
    EXPECT_TRUE(TypeAndFollow(list, Clock, {{L'c', 3000, 5, L"c"}, {L' ', 10, 5, L"c"}, {L'h', 10, 5, L"ch"}}));
    EXPECT_EQ(Checked(list), "5");
}

TEST_F(PickListTest, TheSearchTextStopsAt32CharactersButEveryCharacterSearches) {
    const String x32(32, L'x');
    TPopupListbox* list = MakeList({L"a", (x32 + L"a").c_str(), (x32 + L"b").c_str(), L"xb"});
    std::vector<Typed> steps;
    for (int i = 0; i < 32; ++i) steps.push_back({L'x', 5, 1, nullptr});
    std::vector<String> texts;
    for (int i = 0; i < 32; ++i) texts.push_back(String(static_cast<size_t>(i) + 1, L'x'));
    for (int i = 0; i < 32; ++i) steps[static_cast<size_t>(i)].Search = texts[static_cast<size_t>(i)].c_str();
    EXPECT_TRUE(TypeAndFollow(list, Clock, steps));
    // The 33rd character is dropped from the text, yet the text is searched again, and the
    // character goes no further (the native list's own search would select the item a).
    list->SetItemIndex(3);
    EXPECT_TRUE(TypeAndFollow(list, Clock, {{L'a', 5, 1, texts[31].c_str()}}));
}

TEST_F(PickListTest, TheTickCountMayWrapBetweenTwoCharacters) {
    TPopupListbox* list = MakeList({L"apple", L"abc"});
    Clock.Now = 0xFFFFFF00u;
    EXPECT_TRUE(TypeAndFollow(list, Clock, {{L'a', 0, 0, L"a"}, {L'b', 0x200, 1, L"ab"}}));
}

TEST_F(PickListTest, ALongListIsSearchedFromItsTop) {
    // More items than a 16-bit start index reaches: a search from 0xFFFF would begin in
    // the middle and find the later match first.
    TPopupListbox* list = MakeList({});
    host::TStrings* items = list->Items();
    items->BeginUpdate();
    for (int i = 0; i < 70000; ++i) items->Add(i == 3 ? L"match early" : i == 66000 ? L"match late" : L"other");
    items->EndUpdate();
    SendChar(list, L'm');
    EXPECT_EQ(list->ItemIndex(), 3);
}

// ---- the pick list's mouse --------------------------------------------------------------------

TEST_F(PickListTest, AReleaseClosesThroughTheOwnerAcceptingInsideTheList) {
    TPopupListbox* list = MakeList({L"one", L"two", L"three"});
    struct Case {
        const char* What;
        host::TMouseButton Button;
        bool Inside;
        std::vector<std::string> Expected;
    };
    const Case cases[] = {
        {"left inside: the handler and the list itself", host::mbLeft, true,
         {"OnMouseUp left", "CloseUp accept", "CloseUp accept"}},
        {"right inside: the list itself", host::mbRight, true, {"OnMouseUp right", "CloseUp accept"}},
        {"left outside", host::mbLeft, false, {"OnMouseUp left", "CloseUp cancel", "CloseUp cancel"}},
        {"right outside", host::mbRight, false, {"OnMouseUp right", "CloseUp cancel"}},
    };
    for (const Case& c : cases) {
        host::TPoint down = Middle(list, 2);
        vtest::MouseDown(list, c.Button, down.X, down.Y);
        EXPECT_EQ(list->ItemIndex(), 2) << c.What << ": a press selects the item under it";
        Log.Clear();
        host::TPoint up = c.Inside ? down : host::TPoint{-4, down.Y};
        vtest::MouseUp(list, c.Button, up.X, up.Y);
        EXPECT_TRUE(Log.Equals(c.Expected)) << c.What;
        list->SetItemIndex(0);
    }
}

// ---- the check list's keys and mouse -------------------------------------------------------------

TEST_F(CheckPopupTest, KeysRewriteTheEditsTextAtOnceUnlessItIsReadOnly) {
    TPopupCheckListbox* list = MakeList({L"Red", L"Dark Blue", L"Green"});
    Edit()->SetText(L"before");
    list->SetItemIndex(1);

    SendChar(list, L' ');
    EXPECT_TRUE(list->GetChecked(1));
    EXPECT_EQ(Edit()->Text(), L"\"Dark Blue\"");
    // A letter moves the selection; the text is written again, unchanged.
    const int writes = Edit()->TextWrites;
    SendChar(list, L'g');
    EXPECT_EQ(list->ItemIndex(), 2);
    EXPECT_EQ(Edit()->TextWrites, writes + 1);
    EXPECT_EQ(Edit()->Text(), L"\"Dark Blue\"");
    SendChar(list, L' ');
    EXPECT_EQ(Edit()->Text(), L"\"Dark Blue\",Green");

    // Read-only: the checks still toggle, the edit keeps its text.
    Edit()->SetReadOnly(true);
    Edit()->SetText(L"kept");
    const int readOnlyWrites = Edit()->TextWrites;
    SendChar(list, L' ');
    EXPECT_FALSE(list->GetChecked(2));
    Clock.Now += 3000;
    SendChar(list, L'r');
    EXPECT_EQ(list->ItemIndex(), 0);
    EXPECT_EQ(Edit()->Text(), L"kept");
    EXPECT_EQ(Edit()->TextWrites, readOnlyWrites);
}

TEST_F(CheckPopupTest, APressOnTheStripTogglesAndTheReleaseIsTheOwnersToJudge) {
    TPopupCheckListbox* list = MakeList({L"Red", L"Green"});
    TRect r = list->ItemRect(1);
    vtest::MouseDown(list, host::mbLeft, r.Left + 2, r.Top + 2);
    EXPECT_EQ(Checked(list), "1");
    Log.Clear();
    vtest::MouseUp(list, host::mbLeft, r.Left + 2, r.Top + 2);
    EXPECT_TRUE(Log.Equals({"OnMouseUp left", "CloseUp accept"}));  // only the handler's
    Log.Clear();
    vtest::MouseDown(list, host::mbRight, r.Left + 2, r.Top + 2);
    vtest::MouseUp(list, host::mbRight, r.Left + 2, r.Top + 2);
    EXPECT_EQ(Checked(list), "");
    EXPECT_TRUE(Log.Equals({"OnMouseUp right"}));
}

// ---- the value text -----------------------------------------------------------------------------

namespace {

struct ValueCase {
    const char* What;
    std::vector<const wchar_t*> Captions;
    std::vector<host::TCheckBoxState> States;  // per caption; missing ones unchecked
    const wchar_t* Text;
};

}  // namespace

TEST_F(CheckPopupTest, TheValueTextOfTheCheckedCaptionsReadsBackToTheSameChecks) {
    using host::cbChecked;
    using host::cbGrayed;
    using host::cbUnchecked;
    const ValueCase cases[] = {
        {"the example", {L"Red", L"Dark Blue", L"Green"}, {cbChecked, cbChecked}, L"Red,\"Dark Blue\""},
        {"nothing checked", {L"Red", L"Green"}, {}, L""},
        {"grayed is left out", {L"Red", L"Green", L"Blue"}, {cbGrayed, cbChecked, cbGrayed}, L"Green"},
        {"one empty caption", {L"", L"a"}, {cbChecked}, L"\"\""},
        {"an empty caption first", {L"", L"a"}, {cbChecked, cbChecked}, L",a"},
        {"an empty caption between", {L"a", L"", L"b"}, {cbChecked, cbChecked, cbChecked}, L"a,,b"},
        {"an empty caption last", {L"a", L""}, {cbChecked, cbChecked}, L"a,\"\""},
        {"a comma", {L"x,y", L"x", L"y"}, {cbChecked}, L"\"x,y\""},
        {"double quotes", {L"say \"hi\"", L"\"", L"q\"q"}, {cbChecked, cbChecked, cbChecked},
         L"\"say \"\"hi\"\"\",\"\"\"\",\"q\"\"q\""},
        {"blanks around", {L" pad ", L"pad"}, {cbChecked}, L"\" pad \""},
        {"control characters", {L"tab\there", L"line\r\nbreak", L"\x01"}, {cbChecked, cbChecked, cbChecked},
         L"\"tab\there\",\"line\r\nbreak\",\"\x01\""},
        {"non-Latin text", {L"Gr\x00FCn", L"\x65E5\x672C\x8A9E", L"\x0416"}, {cbChecked, cbChecked, cbUnchecked},
         L"Gr\x00FCn,\x65E5\x672C\x8A9E"},
        {"surrogate pairs", {L"\xD83D\xDE00", L"\xD834\xDD1E clef"}, {cbChecked, cbChecked},
         L"\xD83D\xDE00,\"\xD834\xDD1E clef\""},
    };
    for (const ValueCase& c : cases) {
        auto* list = new TPopupCheckListbox(Edit());
        list->SetParent(Edit());
        for (const wchar_t* caption : c.Captions) list->Items()->Add(caption);
        std::string expected;
        for (size_t i = 0; i < c.States.size(); ++i) {
            list->SetState(static_cast<int>(i), c.States[i]);
            if (c.States[i] == cbChecked) expected += (expected.empty() ? "" : " ") + std::to_string(i);
        }
        const String text = list->GetStrValue();
        EXPECT_EQ(vtest::Utf8(text), vtest::Utf8(c.Text)) << c.What;

        auto* fresh = new TPopupCheckListbox(Edit());
        fresh->SetParent(Edit());
        for (const wchar_t* caption : c.Captions) fresh->Items()->Add(caption);
        fresh->SetStrValue(text);
        EXPECT_EQ(Checked(fresh), expected) << c.What << ": read back";
        delete list;
        delete fresh;
    }
}

// The drop-down's way of reading a value into a list it has just filled: from the captions
// it holds, with the checks SetStrValue makes and the value text GetStrValue then gives. A
// list whose items have states already, or that sorts them, is read the window's way.
TEST_F(CheckPopupTest, AListJustFilledReadsItsValueFromTheCaptionsAsTheWindowWould) {
    const std::vector<String> captions = {L"Red", L"Dark Blue", L"Green", L"Dark", L"Blue", L"Red", L"red"};
    const wchar_t* texts[] = {L"",         L"Red, Dark Blue",     L"\"Dark Blue\"", L"RED,green",
                              L"Red,Red",  L"Blue,red,Red",       L"Purple,Orange",  L",,Dark,",
                              L"Green",    L"\"Dark\"\"\",Blue"};
    enum class Before { Fresh, OneChecked, Sorted };
    for (Before before : {Before::Fresh, Before::OneChecked, Before::Sorted}) {
        auto make = [&] {
            auto* list = new TPopupCheckListbox(Edit());
            list->SetParent(Edit());
            if (before == Before::Sorted) list->SetSorted(true);
            for (const String& c : captions) list->Items()->Add(c);
            if (before == Before::OneChecked) list->SetChecked(2, true);
            return list;
        };
        for (const wchar_t* text : texts) {
            TPopupCheckListbox* expected = make();
            expected->SetStrValue(text);
            TPopupCheckListbox* list = make();
            const String value = list->CheckNames(text, captions);
            EXPECT_EQ(Checked(list), Checked(expected)) << static_cast<int>(before) << " " << vtest::Utf8(text);
            EXPECT_EQ(vtest::Utf8(value), vtest::Utf8(expected->GetStrValue()))
                << static_cast<int>(before) << " " << vtest::Utf8(text);
            EXPECT_EQ(list->GetState(2), expected->GetState(2)) << static_cast<int>(before) << " " << vtest::Utf8(text);
            delete list;
            delete expected;
        }
    }
}

TEST_F(CheckPopupTest, ReadingChecksTheFirstItemOfEachNameAndNothingElse) {
    struct Case {
        const char* What;
        const wchar_t* Text;
        const char* Checked;  // with item 2 (Green) checked before reading
    };
    // Items: 0 Red, 1 Dark Blue, 2 Green (checked beforehand), 3 Dark, 4 Blue, 5 Red, 6 red.
    const Case cases[] = {
        {"empty text changes nothing", L"", "2"},
        {"an unquoted blank separates names", L"Red, Dark Blue", "0 2 3 4"},
        {"quoted, the blank is part of the name", L"\"Dark Blue\"", "1 2"},
        {"case counts", L"RED,green", "2"},
        {"a twice-listed caption is reached at its first item", L"Red,Red", "0 2"},
        {"lower case has its own item", L"red", "2 6"},
        {"names of no item are ignored", L"Purple,Blue,Orange", "2 4"},
        {"blanks and control characters before and after names", L"  \t Red \r\n,\tBlue  ", "0 2 4"},
        {"empty names, also the one after a trailing comma, match no item here", L",,Dark,", "2 3"},
        {"doubled quotes inside a quoted name", L"\"Dark\"\"\",Blue", "2 4"},
    };
    for (const Case& c : cases) {
        auto* list = new TPopupCheckListbox(Edit());
        list->SetParent(Edit());
        for (const wchar_t* caption : {L"Red", L"Dark Blue", L"Green", L"Dark", L"Blue", L"Red", L"red"})
            list->Items()->Add(caption);
        list->SetChecked(2, true);
        list->SetStrValue(c.Text);
        EXPECT_EQ(Checked(list), c.Checked) << c.What;
        delete list;
    }
}
