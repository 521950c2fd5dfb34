// Keys, characters and presses in the in-place edit: which keys go to the host and which
// reach the edit window, F2 and Enter on the selection, Esc marking the change cancelled,
// the read-only refusals, characters beyond 8 bits and surrogate pairs, key releases and
// the double click completed from the host's stamp.
//
// Key messages are sent to the editor's window itself: through the application's loop the
// form would take Tab as its dialog key before the editor sees it (the editor asks for no
// dialog codes of its own).
#include "EditorHost.h"

#include <gtest/gtest.h>

#include <vector>

using namespace itest;
using host::Bounds;
using host::TShiftState;
using varnel::eosAlwaysShowEditor;
using varnel::TeditOptions;

namespace {

constexpr TRect Cell = Bounds(20, 20, 130, 18);

void SetClipboardText(const std::wstring& text) {
    ASSERT_TRUE(::OpenClipboard(nullptr));
    ::EmptyClipboard();
    HGLOBAL memory = ::GlobalAlloc(GMEM_MOVEABLE, (text.size() + 1) * sizeof(wchar_t));
    std::copy(text.c_str(), text.c_str() + text.size() + 1, static_cast<wchar_t*>(::GlobalLock(memory)));
    ::GlobalUnlock(memory);
    ::SetClipboardData(CF_UNICODETEXT, memory);
    ::CloseClipboard();
}

std::wstring ClipboardText() {
    if (!::OpenClipboard(nullptr)) return L"(no clipboard)";
    std::wstring text;
    if (HANDLE data = ::GetClipboardData(CF_UNICODETEXT)) {
        text = static_cast<const wchar_t*>(::GlobalLock(data));
        ::GlobalUnlock(data);
    }
    ::CloseClipboard();
    return text;
}

class EditorKeys : public EditorTest {
protected:
    void SetUp() override {
        EditorTest::SetUp();
        ShowAt(Cell);
        Host()->Record(Log);
        Editor()->OnKeyDown = [this](host::TObject*, Word& key, TShiftState) { Log.Add("OnKeyDown " + KeyName(key)); };
        Editor()->OnKeyPress = [this](host::TObject*, Char& key) { Log.Add("OnKeyPress " + CharName(key)); };
    }

    // The editor holds text with the selection [start, end), the log empty.
    void Load(const String& text, int start, int end) {
        Editor()->SetText(text);
        ::SendMessageW(EditWindow(), EM_SETSEL, start, end);
        Log.Clear();
    }

    std::pair<DWORD, DWORD> Sel() {
        DWORD start = 0, end = 0;
        ::SendMessageW(EditWindow(), EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
        return {start, end};
    }

    // A key press as the window receives it; Alt comes as a system key with the context bit.
    void Key(Word vk, TShiftState shift = {}) {
        const bool alt = shift.Contains(host::ssAlt);
        // key 0 stands for no key held
        vtest::KeyState state({shift.Contains(host::ssShift) ? UINT{VK_SHIFT} : 0u,
                               shift.Contains(host::ssCtrl) ? UINT{VK_CONTROL} : 0u, alt ? UINT{VK_MENU} : 0u});
        ::SendMessageW(EditWindow(), alt ? WM_SYSKEYDOWN : WM_KEYDOWN, vk, vtest::KeyLParam(vk, false, alt));
    }

    void Chars(const std::wstring& units) {
        for (wchar_t c : units) ::SendMessageW(EditWindow(), WM_CHAR, c, 1);
    }
};

}  // namespace

TEST_F(EditorKeys, ForwardingTable) {
    enum Caret { AtStart, InMiddle, AtEnd, AllSelected, FromStart, ToEnd };
    // (key, shift, options, read-only, selection in "abcd") -> forwarded to the host,
    // reaching the edit (the editor's OnKeyDown, then the window). The host leaves the
    // key as it is unless hostClears.
    struct Case {
        Word key;
        TShiftState shift;
        bool edges;  // eosAlwaysShowEditor
        bool readOnly;
        Caret caret;
        bool forwarded;
        bool reaches;
        bool hostClears = false;
    } cases[] = {
        {VK_TAB, {}, false, false, AtStart, true, true},
        {VK_TAB, {host::ssShift}, false, false, AtStart, true, true},
        {VK_TAB, {host::ssAlt}, false, false, AtStart, false, true},
        {VK_RETURN, {}, false, false, AtStart, true, true},
        {VK_ESCAPE, {}, false, false, AtStart, true, true},
        {VK_PRIOR, {}, false, false, AtStart, true, true},
        {VK_NEXT, {}, false, false, AtStart, true, true},
        {VK_UP, {}, false, false, AtStart, true, true},
        {VK_DOWN, {host::ssCtrl}, false, false, AtStart, true, true},
        {VK_DOWN, {}, false, false, AtStart, true, false, true},
        {VK_RETURN, {}, false, true, AtStart, true, false, true},
        // Insert: forwarded alone; Shift+Insert pastes, refused when read-only
        {VK_INSERT, {}, false, false, AtStart, true, true},
        {VK_INSERT, {host::ssCtrl}, false, true, AtStart, false, true},
        {VK_INSERT, {host::ssShift}, false, false, AtStart, false, true},
        {VK_INSERT, {host::ssShift}, false, true, AtStart, false, false},
        {VK_INSERT, {host::ssShift, host::ssCtrl}, false, true, AtStart, false, true},
        {VK_DELETE, {}, false, false, AtStart, false, true},
        {VK_DELETE, {}, false, true, AtStart, false, false},
        {VK_DELETE, {host::ssShift}, false, true, AtStart, false, false},
        // the text's edges only with eosAlwaysShowEditor
        {VK_LEFT, {}, false, false, AtStart, false, true},
        {VK_HOME, {host::ssCtrl}, false, false, AtStart, false, true},
        {VK_RIGHT, {}, false, false, AtEnd, false, true},
        {VK_END, {host::ssCtrl}, false, false, AtEnd, false, true},
        {VK_LEFT, {}, true, false, AtStart, true, true},
        {VK_LEFT, {}, true, false, AllSelected, true, true},
        {VK_LEFT, {}, true, false, FromStart, false, true},
        {VK_LEFT, {}, true, false, InMiddle, false, true},
        {VK_LEFT, {host::ssCtrl}, true, false, InMiddle, true, true},
        {VK_HOME, {}, true, false, AtStart, true, true},
        {VK_HOME, {}, true, false, AtEnd, false, true},
        {VK_RIGHT, {}, true, false, AtEnd, true, true},
        {VK_RIGHT, {}, true, false, AllSelected, true, true},
        {VK_RIGHT, {}, true, false, ToEnd, false, true},
        {VK_RIGHT, {}, true, false, InMiddle, false, true},
        {VK_RIGHT, {host::ssCtrl}, true, false, InMiddle, true, true},
        {VK_END, {}, true, false, AtEnd, true, true},
        {VK_END, {}, true, false, AtStart, false, true},
        // F2 goes to the host and stops at the editor
        {VK_F2, {}, false, false, AtStart, true, false},
        {VK_F2, {}, false, false, AtStart, true, false, true},
        {'A', {}, false, false, AtStart, false, true},
        {'A', {}, false, true, AtStart, false, true},
    };
    const std::pair<int, int> selections[] = {{0, 0}, {2, 2}, {4, 4}, {0, 4}, {0, 2}, {2, 4}};
    for (const Case& c : cases) {
        SCOPED_TRACE(KeyName(c.key) + " shift " + std::to_string(c.shift.BitsValue()) + (c.edges ? " edges" : "") +
                     (c.readOnly ? " read-only" : "") + " caret " + std::to_string(c.caret));
        Editor()->SetOptions(c.edges ? TeditOptions{eosAlwaysShowEditor} : TeditOptions{});
        Editor()->SetReadOnly(c.readOnly);
        Host()->OnForwardedKey = [&c](Word& key) {
            if (c.hostClears) key = 0;
        };
        Load(L"abcd", selections[c.caret].first, selections[c.caret].second);
        Key(c.key, c.shift);
        std::vector<std::string> expected;
        if (c.forwarded) expected.push_back("KeyDownParent " + KeyName(c.key));
        if (c.reaches) {
            expected.push_back("OnKeyDown " + KeyName(c.key));
            expected.push_back("window keydown " + KeyName(c.key));
        }
        EXPECT_TRUE(Log.Equals(expected));
    }
}

TEST_F(EditorKeys, F2AndEnterWorkOnTheSelection) {
    Load(L"abcdef", 0, -1);
    Key(VK_F2);
    EXPECT_EQ(Sel(), std::make_pair(DWORD{6}, DWORD{6})) << "F2: nothing selected, the caret at the end";
    Host()->OnForwardedKey = [](Word& key) { key = 0; };
    Load(L"abcdef", 0, -1);
    Key(VK_F2);
    EXPECT_EQ(Sel(), std::make_pair(DWORD{0}, DWORD{6})) << "F2 the host took: the selection stays";

    // Enter toggles between all selected and the caret at the end; never typed.
    struct Case {
        int start, end;
        DWORD afterStart, afterEnd;
    } cases[] = {{0, 6, 6, 6}, {6, 6, 0, 6}, {1, 3, 0, 6}, {0, 0, 0, 6}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.start) + "," + std::to_string(c.end));
        Load(L"abcdef", c.start, c.end);
        Chars(L"\r");
        EXPECT_EQ(Sel(), std::make_pair(c.afterStart, c.afterEnd));
        EXPECT_TRUE(Log.Equals({"KeyPressParent #13"}));
        EXPECT_EQ(Editor()->Text(), L"abcdef");
    }
}

TEST_F(EditorKeys, CharactersGoToTheHostFirst) {
    struct Case {
        const char* what;
        std::function<void(Char&)> host;
        std::vector<std::string> log;
        String text;
    } cases[] = {
        {"left alone", nullptr, {"KeyPressParent #97", "OnKeyPress #97", "window char #97"}, L"a"},
        {"changed", [](Char& c) { c = L'b'; }, {"KeyPressParent #97", "OnKeyPress #98", "window char #98"}, L"b"},
        {"cleared", [](Char& c) { c = 0; }, {"KeyPressParent #97"}, L""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Host()->OnForwardedChar = c.host;
        Load(L"", 0, 0);
        Chars(L"a");
        EXPECT_TRUE(Log.Equals(c.log));
        EXPECT_EQ(Editor()->Text(), c.text);
    }
}

TEST_F(EditorKeys, EscMarksTheChangeCancelledBeforeTheHostSeesItAndTabIsNotTyped) {
    bool cancelSeen = false;
    Host()->OnForwardedChar = [&](Char&) { cancelSeen = Editor()->CancelUpdate(); };
    ASSERT_FALSE(Editor()->CancelUpdate());
    Load(L"ab", 2, 2);
    Chars(L"\t");
    EXPECT_FALSE(cancelSeen);
    Chars(L"\x1B");
    EXPECT_TRUE(cancelSeen);
    EXPECT_TRUE(Editor()->CancelUpdate());
    EXPECT_TRUE(Log.Equals({"KeyPressParent #9", "KeyPressParent #27"})) << "neither reaches the multi-line edit";
    EXPECT_EQ(Editor()->Text(), L"ab");
}

TEST_F(EditorKeys, ReadOnlyRefusesEveryChange) {
    // The window's own read-only state is switched off, so whatever the editor lets
    // through changes the text: each row shows what it does to a writable editor, and
    // that a read-only one refuses it (printable characters with a beep).
    struct Case {
        const char* what;
        std::function<void()> act;
        String writable;  // "abcd" with "bc" selected and "XY" on the clipboard, afterwards
        bool beeps;
    } cases[] = {
        {"printable", [&] { Chars(L"z"); }, L"azd", true},
        {"Backspace", [&] { Chars(L"\b"); }, L"ad", false},
        {"Ctrl+V", [&] { Chars(L"\x16"); }, L"aXYd", false},
        {"Ctrl+X", [&] { Chars(L"\x18"); }, L"ad", false},
        {"Delete", [&] { Key(VK_DELETE); }, L"ad", false},
        {"Shift+Delete", [&] { Key(VK_DELETE, {host::ssShift}); }, L"ad", false},
        {"Shift+Insert", [&] { Key(VK_INSERT, {host::ssShift}); }, L"aXYd", false},
        {"WM_PASTE", [&] { ::SendMessageW(EditWindow(), WM_PASTE, 0, 0); }, L"aXYd", false},
        {"WM_CUT", [&] { ::SendMessageW(EditWindow(), WM_CUT, 0, 0); }, L"ad", false},
        {"WM_CLEAR", [&] { ::SendMessageW(EditWindow(), WM_CLEAR, 0, 0); }, L"ad", false},
    };
    for (bool readOnly : {false, true}) {
        Editor()->SetReadOnly(readOnly);
        ::SendMessageW(EditWindow(), EM_SETREADONLY, FALSE, 0);
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.what) + (readOnly ? " read-only" : " writable"));
            SetClipboardText(L"XY");
            Load(L"abcd", 1, 3);
            c.act();
            EXPECT_EQ(Editor()->Text(), readOnly ? String(L"abcd") : c.writable);
            EXPECT_EQ(Log.Count("beep"), readOnly && c.beeps ? 1 : 0);
        }
    }
    // Ctrl+C still copies.
    SetClipboardText(L"XY");
    Load(L"abcd", 1, 3);
    Chars(L"\x03");
    EXPECT_EQ(ClipboardText(), L"bc");
    EXPECT_EQ(Log.Count("window char #3"), 1);
}

TEST_F(EditorKeys, EveryUnitFrom32IsPrintableAndPairsStayWhole) {
    const std::wstring pair = L"\xD83D\xDE00";  // one character beyond the 16-bit range
    struct Case {
        const char* what;
        std::wstring units;
        bool readOnly;
        std::function<void(Char&)> host;
        std::wstring text;
        int beeps;
        int hostCalls;  // the host hears one call per character
    } cases[] = {
        {"Latin-1", L"\xE9", false, nullptr, L"\xE9", 0, 1},
        {"beyond Latin-1", L"\x20AC\x4E2D\xFFFD", false, nullptr, L"\x20AC\x4E2D\xFFFD", 0, 3},
        {"beyond Latin-1, read-only", L"\x20AC\x4E2D", true, nullptr, L"", 2, 2},
        {"pair", pair, false, nullptr, pair, 0, 1},
        {"pair, read-only", pair, true, nullptr, L"", 1, 1},
        {"pair, first half cleared by the host", pair, false, [](Char& c) { c = 0; }, L"", 0, 1},
        {"pair, first half replaced by the host", pair, false, [](Char& c) { c = L'x'; }, L"x", 0, 1},
        {"pair between characters", L"a" + pair + L"b", false, nullptr, L"a" + pair + L"b", 0, 3},
        {"two pairs", pair + pair, false, nullptr, pair + pair, 0, 2},
        {"second half alone", L"\xDE00", false, nullptr, L"\xDE00", 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Editor()->SetReadOnly(c.readOnly);
        Host()->OnForwardedChar = c.host;
        Load(L"", 0, 0);
        Chars(c.units);
        EXPECT_EQ(Editor()->Text(), c.text);
        EXPECT_EQ(Log.Count("beep"), c.beeps);
        int calls = 0;
        for (const std::string& e : Log.Entries()) calls += e.rfind("KeyPressParent", 0) == 0 ? 1 : 0;
        EXPECT_EQ(calls, c.hostCalls) << Log.Dump();
    }
}

TEST_F(EditorKeys, KeyReleasesAndDoubleClicksGoToTheHostOnly) {
    Editor()->OnKeyUp = [this](host::TObject*, Word& key, TShiftState) { Log.Add("OnKeyUp " + KeyName(key)); };
    Editor()->OnDblClick = [this](host::TObject*) { Log.Add("OnDblClick"); };
    Load(L"abc", 0, 0);
    ::SendMessageW(EditWindow(), WM_KEYUP, VK_UP, vtest::KeyLParam(VK_UP, true));
    ::SendMessageW(EditWindow(), WM_KEYUP, VK_DOWN, vtest::KeyLParam(VK_DOWN, true));
    ::SendMessageW(EditWindow(), WM_LBUTTONDBLCLK, MK_LBUTTON, vtest::PointLParam(5, 5));
    ::SendMessageW(EditWindow(), WM_LBUTTONUP, 0, vtest::PointLParam(5, 5));
    EXPECT_TRUE(Log.Equals({"KeyUpParent Up", "KeyUpParent Down", "DblClickParent"}));
}

TEST_F(EditorKeys, PressSoonAfterTheHostsStampIsADoubleClick) {
    const auto doubleTime = static_cast<std::int32_t>(::GetDoubleClickTime());
    auto press = [&](HWND w) {
        ::PostMessageW(w, WM_LBUTTONDOWN, MK_LBUTTON, vtest::PointLParam(5, 5));
        ::PostMessageW(w, WM_LBUTTONUP, 0, vtest::PointLParam(5, 5));
        vtest::PumpMessages();
    };
    // The host's own press stamps the editor; the editor's next press uses the stamp up.
    press(Host()->Handle());
    EXPECT_NE(Editor()->ClickTime(), 0);
    Log.Clear();
    press(EditWindow());
    EXPECT_TRUE(Log.Equals({"DblClickParent"}));
    EXPECT_EQ(Editor()->ClickTime(), 0);
    Log.Clear();
    press(EditWindow());
    EXPECT_TRUE(Log.Equals({})) << "the stamp was used up";

    // Stamps relative to the press's message time (a message posted now carries the tick
    // count); a stamp ahead of it wraps to a large unsigned difference.
    struct Case {
        std::int32_t age;
        bool doubleClick;
    } cases[] = {{0, true}, {doubleTime / 2, true}, {doubleTime + 200, false}, {-100, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.age);
        Editor()->SetClickTime(static_cast<std::int32_t>(::GetTickCount()) - c.age);
        Log.Clear();
        press(EditWindow());
        EXPECT_EQ(Log.Count("DblClickParent"), c.doubleClick ? 1 : 0);
        EXPECT_EQ(Editor()->ClickTime(), 0);
    }
}
