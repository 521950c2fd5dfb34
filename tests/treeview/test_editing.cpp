// Editing values in the control: the ways the editor opens, where it stands, what it is
// filled with, and every way out of it with what is committed (text and node), how often,
// and where the focus ends. Driven through real key, character and mouse messages.

#include "FormFixture.h"
#include "treeview/VarnelView.h"

#include "inplace/VarnelEdit.h"

#include "host/StdCtrls.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

using namespace varnel;
using host::String;
using host::TRect;

namespace {

constexpr int kSplit = 90;

// The control on a form with a plain edit after it (for Tab), a tree
//   A, B { B1, B2 } (expanded), C
// and an application that stores the values, logs its editing events and commits.
class Editing : public vtest::FormFixture<TVarnelView> {
public:
    TVarnelView* CreateControl(host::TForm* form) override {
        auto* v = vtest::FormFixture<TVarnelView>::CreateControl(form);
        v->SetTabOrder(0);
        v->SetWidthOutline(kSplit);
        A = v->Items()->Add(nullptr, L"A");
        B = v->Items()->Add(nullptr, L"B");
        B1 = v->Items()->AddChild(B, L"B1");
        B2 = v->Items()->AddChild(B, L"B2");
        C = v->Items()->Add(nullptr, L"C");
        for (TTreeNode* n : {A, B, B1, B2, C}) values[n] = L"v" + n->Text();
        B->Expand(false);
        other = new host::TEdit(form);
        other->SetParent(form);
        other->SetBounds(10, 140, 100, 20);
        other->SetTabOrder(1);
        v->OnGetEditStyle = [this](TTreeNode* n, TEditStyle&) { Log.Add("style " + Name(n)); };
        v->OnIsReadOnlyNode = [this](TTreeNode* n, bool& ro) {
            Log.Add("readonly " + Name(n));
            if (readOnly.count(n)) ro = true;
        };
        v->OnGetNodeData = [this](TTreeNode* n, String& data, bool&, int&) {
            if (logData) Log.Add("data " + Name(n));
            data = values[n];
        };
        v->OnValidateNodeData = [this](TTreeNode* n, const String& data) {
            Log.Add("commit " + Name(n) + " " + vtest::Utf8(data));
            values[n] = data;
            if (onCommit) onCommit(n);
        };
        return v;
    }

    void SetUp() override {
        vtest::FormFixture<TVarnelView>::SetUp();
        View()->SetFocus();
        vtest::PumpMessages();
    }

    TVarnelView* View() const { return Control(); }
    TVarnelEdit* Editor() const { return View()->InplaceEditor(); }
    bool EditorShown() const { return Editor() && Editor()->Visible(); }
    std::string EditorText() const { return Editor() ? vtest::Utf8(Editor()->Text()) : "(no editor)"; }

    // The names of live nodes only: a deleted one is never read.
    std::string Name(TTreeNode* n) const {
        for (TTreeNode* live = View()->Items()->GetFirstNode(); live; live = live->GetNext())
            if (live == n) return vtest::Utf8(n->Text());
        return "(deleted)";
    }

    // A left click at client (x, y) of the control.
    void ClickAt(int x, int y) { vtest::ClickTree(View()->Handle(), x, y); }
    void ClickValue(TTreeNode* n) {
        const TRect r = n->DisplayRect(false);
        ClickAt(kSplit + 20, (r.Top + r.Bottom) / 2);
    }

    // The tree as the fixture made it, with fresh values (a new node may take the place of
    // a deleted one in memory).
    void Rebuild() {
        View()->Items()->Clear();
        values.clear();
        A = View()->Items()->Add(nullptr, L"A");
        B = View()->Items()->Add(nullptr, L"B");
        B1 = View()->Items()->AddChild(B, L"B1");
        B2 = View()->Items()->AddChild(B, L"B2");
        C = View()->Items()->Add(nullptr, L"C");
        for (TTreeNode* n : {A, B, B1, B2, C}) values[n] = L"v" + n->Text();
        B->Expand(false);
        View()->SetFocus();
        vtest::PumpMessages();
    }

    // Opens the editor on node n with F2 and types text over its value.
    void EditWith(TTreeNode* n, const std::wstring& text) {
        View()->SetSelected(n);
        vtest::PumpMessages();
        vtest::PressKey(VK_F2);
        ASSERT_TRUE(EditorShown()) << "the editor did not open";
        vtest::TypeText(text);
        Log.Clear();
    }

    // The commits in the log, in order.
    std::vector<std::string> Commits() const {
        std::vector<std::string> commits;
        for (const auto& e : Log.Entries())
            if (e.rfind("commit ", 0) == 0) commits.push_back(e);
        return commits;
    }
    using Lines = std::vector<std::string>;

    // The window that has the focus, by name.
    std::string FocusName() const {
        const HWND f = ::GetFocus();
        if (f == View()->Handle()) return "control";
        if (Editor() && Editor()->HandleAllocated() && f == Editor()->Handle()) return "editor";
        if (f == other->Handle()) return "other";
        return f ? "another window" : "none";
    }

    TTreeNode *A = nullptr, *B = nullptr, *B1 = nullptr, *B2 = nullptr, *C = nullptr;
    host::TEdit* other = nullptr;
    std::map<TTreeNode*, String> values;
    std::map<TTreeNode*, bool> readOnly;
    std::function<void(TTreeNode*)> onCommit;
    bool logData = true;
};

}  // namespace

// ---- opening ------------------------------------------------------------------------------

TEST_F(Editing, WaysToOpenTheEditor) {
    struct Case {
        const char* What;
        std::function<void(Editing&)> Open;
        const char* Text;  // the editor's text after opening
    } cases[] = {
        {"F2", [](Editing&) { vtest::PressKey(VK_F2); }, "vB1"},
        {"Enter", [](Editing&) { vtest::PressKey(VK_RETURN); }, "vB1"},
        {"a typed character replaces the value", [](Editing&) { vtest::TypeChar(L'x'); }, "x"},
        {"Backspace deletes the value", [](Editing&) { vtest::TypeChar(L'\b'); }, ""},
        {"a character beyond Latin", [](Editing&) { vtest::TypeChar(L'\u0416'); }, "\xD0\x96"},
        {"a click on the value", [](Editing& t) { t.ClickValue(t.B1); }, "vB1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        View()->SetSelected(B1);
        View()->SetFocus();
        vtest::PumpMessages();
        Log.Clear();
        c.Open(*this);
        ASSERT_TRUE(EditorShown());
        EXPECT_EQ(EditorText(), c.Text);
        // Asked to open, then bound: style, read-only state and value, in this order.
        EXPECT_TRUE(Log.ContainsInOrder({"readonly B1", "style B1", "readonly B1", "data B1"}));
        EXPECT_EQ(FocusName(), "editor");
        // Over the value cell: from the split + 2 to 2 pixels short of the row's right edge.
        const TRect row = B1->DisplayRect(false);
        RECT er{};
        ::GetWindowRect(Editor()->Handle(), &er);
        ::MapWindowPoints(nullptr, View()->Handle(), reinterpret_cast<POINT*>(&er), 2);
        EXPECT_EQ(er.left, kSplit + 2);
        EXPECT_EQ(er.right, row.Right - 2);
        EXPECT_EQ(er.top, row.Top);
        EXPECT_EQ(er.bottom, row.Bottom);
        vtest::PressKey(VK_ESCAPE);
        EXPECT_FALSE(EditorShown());
    }
}

TEST_F(Editing, ReadOnlyRowsAndNoEditingOpenNothing) {
    readOnly[B1] = true;
    View()->SetSelected(B1);
    for (UINT key : {VK_F2, VK_RETURN}) vtest::PressKey(key);
    vtest::TypeChar(L'x');
    ClickValue(B1);
    EXPECT_EQ(Editor(), nullptr) << "no editor was made";
    // Without editing, typed characters go to the tree's own search instead.
    readOnly.clear();
    View()->SetTreeOptions(View()->TreeOptions() - totEditing);
    vtest::PumpMessages();
    View()->SetSelected(A);
    vtest::TypeChar(L'C');
    EXPECT_FALSE(EditorShown());
    EXPECT_EQ(View()->Selected(), C) << "the platform's type-ahead search";
}

// ---- what is committed --------------------------------------------------------------------------

TEST_F(Editing, OnlyChangedTextIsCommitted) {
    // Opened and closed without typing: nothing.
    View()->SetSelected(B1);
    vtest::PressKey(VK_F2);
    Log.Clear();
    vtest::PressKey(VK_RETURN);
    EXPECT_FALSE(EditorShown());
    EXPECT_EQ(Commits(), Lines{});

    // With the editor following the selection, Enter commits a change once.
    View()->SetTreeOptions(View()->TreeOptions() + totAlwaysShowEditor);
    vtest::PumpMessages();
    View()->SetSelected(B1);
    vtest::PressKey(VK_F2);
    vtest::TypeText(L"new");
    Log.Clear();
    for (int i = 0; i < 3; ++i) vtest::PressKey(VK_RETURN);
    EXPECT_EQ(Commits(), Lines{"commit B1 new"});
    EXPECT_TRUE(EditorShown());

    // Esc puts the stored value back; the abandoned text is never committed.
    vtest::TypeText(L"abandoned");
    vtest::PressKey(VK_ESCAPE);
    EXPECT_TRUE(EditorShown());
    EXPECT_EQ(EditorText(), "new");
    vtest::PressKey(VK_RETURN);
    vtest::PressKey(VK_DOWN);
    EXPECT_EQ(Commits(), Lines{"commit B1 new"});
}

// Every way out of an open editor in which "x" was typed over B1's value.
TEST_F(Editing, WaysOutOfTheEditor) {
    struct Case {
        const char* What;
        std::function<void(Editing&)> Leave;
        std::vector<std::string> Commits;
        bool StaysOpen;
        const char* Focus;
        const wchar_t* SelectedAfter;
    } cases[] = {
        {"Enter", [](Editing&) { vtest::PressKey(VK_RETURN); }, {"commit B1 x"}, false, "control", L"B1"},
        {"Esc", [](Editing&) { vtest::PressKey(VK_ESCAPE); }, {}, false, "control", L"B1"},
        {"Tab", [](Editing&) { vtest::PressKey(VK_TAB); }, {"commit B1 x"}, false, "other", L"B1"},
        {"Shift+Tab",
         [](Editing&) {
             vtest::KeyState shift({VK_SHIFT});
             vtest::PressKey(VK_TAB);
         },
         {"commit B1 x"},
         false,
         "other",
         L"B1"},
        {"a click on the row's state glyph: the editor stays on its node",
         [](Editing& t) {
             t.B1->SetStateIndex(1);
             const TRect r = t.B1->DisplayRect(false);
             t.ClickAt((t.B1->Level() + 1) * t.View()->Indent() + 2, (r.Top + r.Bottom) / 2);
             EXPECT_EQ(t.B1->StateIndex(), 2) << "the click toggled the state";
         },  // a click in the control asks a plain editor to hand its text over
         {"commit B1 x"},
         true,
         "control",
         L"B1"},
        {"another window takes the focus",
         [](Editing&) {
             host::TForm second(nullptr);
             second.SetBoundsRect(host::Bounds(500, 100, 200, 100));
             ASSERT_TRUE(vtest::ShowAndActivate(&second));
         },  // and gone again: the form's active control takes the focus back
         {"commit B1 x"},
         false,
         "control",
         L"B1"},
        {"another control takes the focus", [](Editing& t) { t.other->SetFocus(); }, {"commit B1 x"}, false, "other",
         L"B1"},
        {"Down", [](Editing&) { vtest::PressKey(VK_DOWN); }, {"commit B1 x"}, false, "control", L"B2"},
        {"Up", [](Editing&) { vtest::PressKey(VK_UP); }, {"commit B1 x"}, false, "control", L"B"},
        {"Ctrl+Down",
         [](Editing&) {
             vtest::KeyState ctrl({VK_CONTROL});
             vtest::PressKey(VK_DOWN);
         },
         {"commit B1 x"},
         false,
         "control",
         L"B2"},
        {"Ctrl+Up on the first sibling",
         [](Editing&) {
             vtest::KeyState ctrl({VK_CONTROL});
             vtest::PressKey(VK_UP);
         },
         {},
         true,
         "editor",
         L"B1"},
        {"Home stays in the editor", [](Editing&) { vtest::PressKey(VK_HOME); }, {}, true, "editor", L"B1"},
        {"a click on another row's value", [](Editing& t) { t.ClickValue(t.C); }, {"commit B1 x"}, false, "control",
         L"C"},
        {"a click on the header band",
         [](Editing& t) {
             RECT w{};
             ::GetWindowRect(t.View()->Handle(), &w);
             ::SendMessageW(t.View()->Handle(), WM_NCLBUTTONDOWN, HTSIZE, vtest::PointLParam(w.left + 150, w.top + 6));
             vtest::PumpMessages();
         },
         {},
         true,
         "editor",
         L"B1"},
        {"the bound node deleted", [](Editing& t) { t.B1->Delete(); }, {}, false, "control", L"*"},
        {"the tree cleared", [](Editing& t) { t.View()->Items()->Clear(); }, {}, false, "control", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        Rebuild();
        EditWith(B1, L"x");
        c.Leave(*this);
        vtest::PumpMessages();
        EXPECT_EQ(Commits(), c.Commits);
        EXPECT_EQ(EditorShown(), c.StaysOpen);
        EXPECT_EQ(FocusName(), c.Focus);
        // "*": where the platform puts the selection after deleting the selected row.
        TTreeNode* sel = View()->Selected();
        if (!c.SelectedAfter || std::wstring(c.SelectedAfter) != L"*") {
            EXPECT_EQ(sel ? vtest::Utf8(sel->Text()) : std::string("(none)"),
                      c.SelectedAfter ? vtest::Utf8(c.SelectedAfter) : std::string("(none)"));
        }
        if (!c.StaysOpen) {
            EXPECT_EQ(View()->EditNode(), nullptr) << "the binding outlived the editing";
        }
        vtest::PressKey(VK_ESCAPE);
        View()->SetFocus();
        vtest::PumpMessages();
    }
}

// The editor's windows going away under it: what was typed is committed once, to its node.
TEST_F(Editing, WindowsGoingWhileEditing) {
    // The control's window made again (a property that needs a new window).
    EditWith(B1, L"x");
    View()->RecreateWnd();
    vtest::PumpMessages();
    EXPECT_EQ(Commits(), Lines{"commit B1 x"});
    EXPECT_FALSE(EditorShown());
    EXPECT_EQ(View()->Selected(), B1);
    View()->SetFocus();
    vtest::PumpMessages();
    vtest::PressKey(VK_F2);
    ASSERT_TRUE(EditorShown()) << "the editor opens on the new window";
    EXPECT_EQ(EditorText(), "x");
    vtest::TypeText(L"y");
    vtest::PressKey(VK_RETURN);
    EXPECT_EQ(Commits(), (Lines{"commit B1 x", "commit B1 y"}));

    // The form closed (hidden).
    EditWith(B2, L"z");
    Form()->Close();
    vtest::PumpMessages();
    EXPECT_EQ(Commits(), Lines{"commit B2 z"});
    EXPECT_FALSE(EditorShown());
    ASSERT_TRUE(vtest::ShowAndActivate(Form()));

    // The control destroyed while editing: nothing reaches the application about a node
    // that went, and nothing is committed twice.
    EditWith(C, L"w");
    delete View();
    vtest::PumpMessages();
    EXPECT_LE(Commits().size(), 1u);
    for (const auto& e : Log.Entries()) EXPECT_EQ(e.find("(deleted)"), std::string::npos) << e;
}

// The drop-down styles: a value chosen in the list is committed at once; a list closed
// without choosing gives the text back and commits nothing.
TEST_F(Editing, DropDownListsCommitWhatIsChosen) {
    View()->OnGetEditStyle = [this](TTreeNode* n, TEditStyle& s) {
        Log.Add("style " + Name(n));
        s = etsPickList;
    };
    View()->OnGetPicklist = [](TTreeNode*, host::TStrings*& l) {
        for (const wchar_t* c : {L"red", L"green", L"blue"}) l->Add(c);
    };
    auto altDown = [this] {
        const HWND e = Editor()->Handle();
        ::PostMessageW(e, WM_SYSKEYDOWN, VK_DOWN, vtest::KeyLParam(VK_DOWN, false, true));
        ::PostMessageW(e, WM_SYSKEYUP, VK_DOWN, vtest::KeyLParam(VK_DOWN, true, true));
        vtest::PumpMessages();
    };
    struct Case {
        const char* What;
        UINT Close;
        Lines Commits;
        const char* Text;
    } cases[] = {
        {"chosen with Enter", VK_RETURN, {"commit B1 blue"}, "blue"},
        {"closed with Esc", VK_ESCAPE, {}, "green"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        values[B1] = L"green";
        EditWith(B1, L"");
        altDown();
        ASSERT_TRUE(Editor()->ListVisible());
        vtest::PressKey(VK_DOWN);
        vtest::PressKey(c.Close);
        EXPECT_FALSE(Editor()->ListVisible());
        EXPECT_TRUE(EditorShown()) << "the key closed the list, not the editor";
        EXPECT_EQ(EditorText(), c.Text);
        EXPECT_EQ(Commits(), c.Commits);
        vtest::PressKey(VK_RETURN);  // leaves the editor: nothing new to commit
        EXPECT_EQ(Commits(), c.Commits);
        EXPECT_FALSE(EditorShown());
    }

    // With the pop-up option, opening the editor drops its list down at once.
    View()->SetTreeOptions(View()->TreeOptions() + totPopupOnclick);
    vtest::PumpMessages();
    View()->SetSelected(C);
    vtest::PressKey(VK_F2);
    ASSERT_TRUE(EditorShown());
    EXPECT_TRUE(Editor()->ListVisible());
    // Another control of the form asking the active control to cancel its modes.
    ::SendMessageW(View()->Handle(), host::CM_CANCELMODE, 0, reinterpret_cast<LPARAM>(other));
    vtest::PumpMessages();
    EXPECT_TRUE(EditorShown());
    vtest::PressKey(VK_ESCAPE);
    EXPECT_FALSE(Editor()->ListVisible());
}

// A commit handler may delete the node it commits to, its parent, or clear the tree.
TEST_F(Editing, CommitHandlerDeletingNodes) {
    struct Case {
        const char* What;
        std::function<void(Editing&, TTreeNode*)> Strike;
        int Left;
    } cases[] = {
        {"its node", [](Editing&, TTreeNode* n) { n->Delete(); }, 4},
        {"its parent", [](Editing& t, TTreeNode*) { t.B->Delete(); }, 2},
        {"the tree", [](Editing& t, TTreeNode*) { t.View()->Items()->Clear(); }, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        Rebuild();
        EditWith(B1, L"x");
        bool struck = false;
        onCommit = [&](TTreeNode* n) {
            if (struck) return;
            struck = true;
            c.Strike(*this, n);
        };
        vtest::PressKey(VK_DOWN);
        onCommit = nullptr;
        EXPECT_TRUE(struck);
        EXPECT_EQ(View()->Items()->Count(), c.Left);
        EXPECT_EQ(View()->EditNode(), nullptr);
        for (const auto& e : Log.Entries()) EXPECT_EQ(e.find("(deleted)"), std::string::npos) << e;
    }
}

// ---- keys ---------------------------------------------------------------------------------------

// The control's own keys while no editor is open: where the selection goes, whether the
// platform sees the key (the key then still reaches OnKeyUp and the tree's own handling).
TEST_F(Editing, NavigationAndInsertKeys) {
    B1->SetStateIndex(1);
    struct Case {
        const char* What;
        const wchar_t* From;
        UINT Key;
        bool Ctrl;
        const wchar_t* To;
    } cases[] = {
        {"Down into the children", L"B", VK_DOWN, false, L"B1"},
        {"Down at the end", L"C", VK_DOWN, false, L"C"},
        {"Up", L"B2", VK_UP, false, L"B1"},
        {"Up at the top", L"A", VK_UP, false, L"A"},
        {"Home", L"B2", VK_HOME, false, L"A"},
        {"End", L"A", VK_END, false, L"C"},
        {"Ctrl+Down over the children", L"B", VK_DOWN, true, L"C"},
        {"Ctrl+Up among siblings", L"B2", VK_UP, true, L"B1"},
        {"Ctrl+End", L"A", VK_END, true, L"C"},
        {"Ctrl+Home", L"C", VK_HOME, true, L"A"},
    };
    std::map<std::wstring, TTreeNode*> byName{{L"A", A}, {L"B", B}, {L"B1", B1}, {L"B2", B2}, {L"C", C}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        View()->SetSelected(byName[c.From]);
        vtest::PumpMessages();
        if (c.Ctrl) {
            vtest::KeyState ctrl({VK_CONTROL});
            vtest::PressKey(c.Key);
        } else {
            vtest::PressKey(c.Key);
        }
        EXPECT_EQ(View()->Selected(), byName[c.To]);
    }
    // Insert toggles the selected node's state, also with Shift.
    View()->SetSelected(B1);
    vtest::PressKey(VK_INSERT);
    EXPECT_EQ(B1->StateIndex(), 2);
    {
        vtest::KeyState shift({VK_SHIFT});
        vtest::PressKey(VK_INSERT);
    }
    EXPECT_EQ(B1->StateIndex(), 1);
    // An OnKeyDown that clears the key stops the control's handling.
    View()->OnKeyDown = [](host::TObject*, host::Word& key, host::TShiftState) { key = 0; };
    vtest::PressKey(VK_INSERT);
    vtest::PressKey(VK_HOME);
    EXPECT_EQ(B1->StateIndex(), 1);
    EXPECT_EQ(View()->Selected(), B1);
    View()->OnKeyDown = nullptr;
}

TEST_F(Editing, TheClickKeyOnlyWithoutModifiers) {
    View()->SetSelected(B1);
    {
        vtest::KeyState shift({VK_SHIFT});
        vtest::PressKey(VK_F2);
    }
    EXPECT_FALSE(EditorShown()) << "Shift+F2";
    View()->SetClickKey(static_cast<host::TShortCut>(VK_F2 | 0x2000));  // Shift+F2 as a shortcut
    {
        vtest::KeyState shift({VK_SHIFT});
        vtest::PressKey(VK_F2);
    }
    EXPECT_FALSE(EditorShown()) << "a shortcut with modifiers never matches";
    View()->SetClickKey(VK_F2);
    vtest::PressKey(VK_F2);
    EXPECT_TRUE(EditorShown());
}

// Keys the editor forwards reach the control's OnKeyDown and OnKeyPress twice, first with
// the control as sender, then with the editor (with the key as the control left it);
// OnKeyUp once, with the editor.
TEST_F(Editing, ForwardedKeysReachTheEventsTwice) {
    View()->SetTreeOptions(View()->TreeOptions() + totAlwaysShowEditor);
    vtest::PumpMessages();
    EditWith(B1, L"");
    auto who = [this](host::TObject* s) {
        return s == View() ? "control" : (s == Editor() ? "editor" : "?");
    };
    std::vector<std::string> events;
    View()->OnKeyDown = [&](host::TObject* s, host::Word& k, host::TShiftState) {
        if (k == VK_RETURN) events.push_back(std::string("down ") + who(s));
    };
    View()->OnKeyPress = [&](host::TObject* s, host::Char& k) {
        events.push_back(std::string("press ") + who(s) + " " + std::to_string(k));
    };
    View()->OnKeyUp = [&](host::TObject* s, host::Word& k, host::TShiftState) {
        if (k == VK_RETURN) events.push_back(std::string("up ") + who(s));
    };
    vtest::PressKey(VK_RETURN);
    vtest::TypeChar(L'a');
    EXPECT_EQ(events, (std::vector<std::string>{"down control", "down editor", "press control 13", "press editor 0",
                                                "up editor", "press control 97", "press editor 97"}));
    EXPECT_EQ(EditorText(), "a");
    View()->OnKeyDown = nullptr;
    View()->OnKeyPress = nullptr;
    View()->OnKeyUp = nullptr;
}

// ---- mouse ---------------------------------------------------------------------------------------

// The state glyph's zone: Indent + 1 pixels from (Level + 1) x Indent with the buttons
// shown, from 0 without; both ends toggle, the pixels beside them select.
TEST_F(Editing, GlyphZoneTogglesAtBothEnds) {
    struct Case {
        bool ShowButtons, ShowLogic;
    } cases[] = {{true, true}, {false, true}, {true, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "buttons " << c.ShowButtons << ", logic " << c.ShowLogic);
        TTreeOptions o = View()->TreeOptions();
        o = c.ShowButtons ? o + totShowButtons : o - totShowButtons;
        o = c.ShowLogic ? o + totShowLogic : o - totShowLogic;
        View()->SetTreeOptions(o);
        vtest::PumpMessages();
        B1->SetStateIndex(1);
        const int indent = View()->Indent();
        const int lo = c.ShowButtons ? (B1->Level() + 1) * indent : 0;
        const TRect r = B1->DisplayRect(false);
        const int y = (r.Top + r.Bottom) / 2;
        struct Press {
            int X;
            bool Inside;
        } presses[] = {{lo - 1, false}, {lo, true}, {lo + indent, true}, {lo + indent + 1, false}};
        for (const auto& p : presses) {
            if (p.X < 0) continue;
            SCOPED_TRACE(::testing::Message() << "x " << p.X);
            View()->SetSelected(A);
            vtest::PumpMessages();
            const int before = B1->StateIndex();
            ClickAt(p.X, y);
            const bool toggled = B1->StateIndex() != before;
            EXPECT_EQ(toggled, p.Inside && c.ShowLogic);
            if (!toggled) {
                EXPECT_EQ(View()->Selected(), B1) << "a press beside the zone selects";
            }
        }
    }
}
