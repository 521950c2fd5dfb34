// Check and option states: derivation, toggling, propagation and their events.

#include "TreeText.h"
#include "treeview/VarnelView.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cwchar>
#include <functional>
#include <memory>
#include <string>
#include <vector>

using namespace varnel;
using host::String;
using host::ToUtf8;

namespace {

// A control without a window, its tree built from the text form, and a log of its state
// events in the order they fire.
class States : public ::testing::Test {
protected:
    void SetUp() override { view = std::make_unique<TVarnelView>(nullptr); }

    void Build(const String& text) { nodes = treetext::Build(view->Items(), text); }
    TTreeNode* N(const String& name) { return nodes.at(name); }
    String StatesNow() { return treetext::States(view->Items()); }

    void SetOptions(std::initializer_list<TTreeOption> on, std::initializer_list<TTreeOption> off = {}) {
        TTreeOptions o = view->TreeOptions();
        for (auto x : on) o += x;
        for (auto x : off) o -= x;
        view->SetTreeOptions(o);
    }

    // Records every state event; refresh answers come from `answer` when set.
    void Record() {
        view->OnStateChanging = [this](TTreeNode* n, bool& allow) {
            log.push_back("changing " + ToUtf8(n->Text()));
            if (refuseChange) allow = false;
        };
        view->OnStateChange = [this](TTreeNode* n, int old) {
            log.push_back("change " + ToUtf8(n->Text()) + " " + std::to_string(old));
        };
        view->OnRefreshState = [this](TTreeNode* n, TRefreshMode mode, bool& allow) {
            log.push_back("refresh " + ToUtf8(n->Text()) +
                          (mode == trmRefreshByParent ? " byParent " : " byChild ") + (allow ? "1" : "0"));
            if (answer) allow = answer(n, mode);
        };
    }

    std::unique_ptr<TVarnelView> view;
    treetext::NodeMap nodes;
    std::vector<std::string> log;
    bool refuseChange = false;
    std::function<bool(TTreeNode*, TRefreshMode)> answer;
};

}  // namespace

TEST_F(States, DerivedStateFromChildren) {
    struct Case {
        const wchar_t* tree;
        int expected;
    } cases[] = {
        {L"X:1 { a:2 b:2 }", 2},
        {L"X:2 { a:1 b:1 }", 1},
        {L"X:3 { a:1 b:2 }", 3},
        {L"X:1 { a:2 b:3 }", 3},
        {L"X:2", 1},                     // no children
        {L"X:2 { a:4 b:5 }", 1},         // only option children
        {L"X:1 { a:0 b:7 c:-1 }", 1},    // children without a state
        {L"X:5 { a:2 b:1 c:4 }", 5},     // the scan stops after the second child
        {L"X:5 { a:3 c:4 }", 5},         // ... and after a grayed child
        {L"X:5 { a:5 c:4 }", 4},
        {L"X:4 { a:5 }", 5},
        {L"X:0 { a:2 }", 1},             // any other state derives 1
        {L"X:9 { a:4 }", 1},
    };
    for (const auto& c : cases) {
        view->Items()->Clear();
        Build(c.tree);
        const String before = StatesNow();
        EXPECT_EQ(view->GetStateIndex(N(L"X")), c.expected) << ToUtf8(c.tree);
        EXPECT_EQ(StatesNow(), before) << "GetStateIndex changed a state";
    }
}

// The derived state is kept between calls; every change that bears on it is seen.
TEST_F(States, DerivedStateFollowsEveryChange) {
    Build(L"X:1 { a:2 b:2 }");
    TTreeNode* x = N(L"X");
    struct Step {
        const char* What;
        std::function<void()> Change;
        int Expected;
    } steps[] = {
        {"as built", [] {}, 2},
        {"a child's state", [&] { N(L"a")->SetStateIndex(1); }, 3},
        {"a child deleted", [&] { N(L"b")->Delete(); }, 1},
        {"a child added", [&] { view->Items()->AddChild(x, L"c")->SetStateIndex(3); }, 3},
        {"the node's own state", [&] { x->SetStateIndex(5); }, 5},
        {"an option child added first", [&] { view->Items()->AddChildFirst(x, L"d")->SetStateIndex(4); }, 4},
        {"the children sorted", [&] { x->AlphaSort(); }, 5},  // a:1 c:3 d:4: the scan stops at c
    };
    for (const auto& step : steps) {
        step.Change();
        EXPECT_EQ(view->GetStateIndex(x), step.Expected) << step.What;
    }
}

TEST_F(States, ToggleTable) {
    // The toggled node's own new state; no children, so nothing propagates.
    struct Case {
        int before, after;
    } cases[] = {{1, 2}, {2, 1}, {3, 2}, {4, 5}, {5, 4}, {0, 0}, {-1, 0}, {-2, 1}, {6, 1}, {7, 2}, {-7, 0}};
    for (const auto& c : cases) {
        view->Items()->Clear();
        Build(L"X:" + std::to_wstring(c.before));
        view->Toggle(N(L"X"));
        EXPECT_EQ(N(L"X")->StateIndex(), c.after) << "before " << c.before;
    }
    view->Toggle(nullptr);  // nothing happens
}

TEST_F(States, ToggleEventsAndRefusal) {
    Record();
    Build(L"X:0 Y:1 Z:-1");
    view->Toggle(N(L"X"));
    EXPECT_EQ(log, (std::vector<std::string>{"changing X"}));  // state 0: no change event
    log.clear();
    refuseChange = true;
    view->Toggle(N(L"Y"));
    EXPECT_EQ(log, (std::vector<std::string>{"changing Y"}));
    EXPECT_EQ(N(L"Y")->StateIndex(), 1);
    refuseChange = false;
    log.clear();
    view->Toggle(N(L"Z"));
    view->Toggle(N(L"Z"));  // now 0: a second toggle does nothing
    EXPECT_EQ(log, (std::vector<std::string>{"changing Z", "change Z -1", "changing Z"}));
    EXPECT_EQ(N(L"Z")->StateIndex(), 0);
}

TEST_F(States, HandlerChangingTheStateIsReadAgain) {
    Build(L"X:1");
    view->OnStateChanging = [](TTreeNode* n, bool&) { n->SetStateIndex(4); };
    int old = -99;
    view->OnStateChange = [&](TTreeNode*, int o) { old = o; };
    view->Toggle(N(L"X"));
    EXPECT_EQ(N(L"X")->StateIndex(), 5);
    EXPECT_EQ(old, 1);  // the state on entry, before the handler ran
}

TEST_F(States, EventOrderOfOneToggle) {
    SetOptions({totRefreshChilds, totRefreshParents});
    Record();
    answer = [](TTreeNode*, TRefreshMode) { return true; };
    Build(L"R:1 { P:1 { N:1 { C1:1 { G1:1 } C2:1 } } }");
    view->Toggle(N(L"N"));
    EXPECT_EQ(log, (std::vector<std::string>{
                       "changing N",
                       "refresh C1 byParent 1", "refresh G1 byParent 1", "refresh C2 byParent 1",
                       "refresh P byChild 1", "refresh R byChild 1",
                       "change N 1"}));
    EXPECT_EQ(StatesNow(), L"R=2 P=2 N=2 C1=2 G1=2 C2=2");
}

TEST_F(States, OptionsStartTheRefreshAnswers) {
    Record();
    Build(L"R:1 { N:1 { C:1 } }");
    view->Toggle(N(L"N"));  // both options off by default
    EXPECT_EQ(log, (std::vector<std::string>{"changing N", "refresh C byParent 0", "refresh R byChild 0",
                                             "change N 1"}));
    EXPECT_EQ(StatesNow(), L"R=1 N=2 C=1");
    SetOptions({totRefreshChilds, totRefreshParents});
    log.clear();
    view->Toggle(N(L"N"));
    EXPECT_EQ(log, (std::vector<std::string>{"changing N", "refresh C byParent 1", "refresh R byChild 1",
                                             "change N 2"}));
    EXPECT_EQ(StatesNow(), L"R=1 N=1 C=1");
}

TEST_F(States, DownwardPropagation) {
    struct Case {
        const wchar_t* tree;
        const wchar_t* expected;  // after toggling N with totRefreshChilds on
    } cases[] = {
        // every child below 4 (0 and negatives too) takes the state, and theirs in turn
        {L"N:1 { a:1 b:0 c:-1 { d:1 } }", L"N=2 a=2 b=2 c=2 d=2"},
        // an option child keeps its state and the check state does not pass below it
        {L"N:1 { a:5 { b:1 } c:1 }", L"N=2 a=5 b=1 c=2"},
        {L"N:1 { a:4 { b:1 } }", L"N=2 a=4 b=1"},
        // clearing an option clears its set option children and theirs; not below a check node
        {L"N:4 { a:4 { b:4 } c:1 { d:4 } e:5 { f:4 } }", L"N=5 a=5 b=5 c=1 d=4 e=5 f=5"},
    };
    SetOptions({totRefreshChilds});
    for (const auto& c : cases) {
        view->Items()->Clear();
        Build(c.tree);
        view->Toggle(N(L"N"));
        EXPECT_EQ(StatesNow(), c.expected) << ToUtf8(c.tree);
    }
}

TEST_F(States, RefusedChildHandsOnItsOwnState) {
    SetOptions({}, {totRefreshChilds});
    Record();
    // Only a handler's yes lets a step happen; the refused child b keeps 1 and hands it on,
    // below the refused child c in state 3 nothing changes.
    answer = [](TTreeNode* n, TRefreshMode) { return n->Text() == L"a" || n->Text() == L"x" || n->Text() == L"y"; };
    Build(L"N:1 { a:1 b:1 { x:2 } c:3 { y:1 } }");
    view->Toggle(N(L"N"));
    EXPECT_EQ(StatesNow(), L"N=2 a=2 b=1 x=1 c=3 y=1");
}

TEST_F(States, SettingAnOptionClearsItsSiblingsWhateverTheOptions) {
    view->SetTreeOptions(TTreeOptions{});
    Build(L"a:4 { a1:4 } b:1 N:5 c:4 { c1:4 } d:5");
    view->Toggle(N(L"N"));
    // set siblings on both sides are cleared, and their set option children with them;
    // the toggled option's own children are left alone
    EXPECT_EQ(StatesNow(), L"a=5 a1=5 b=1 N=4 c=5 c1=5 d=5");
}

TEST_F(States, UpwardPropagation) {
    SetOptions({totRefreshParents});
    struct Case {
        const wchar_t* tree;
        const wchar_t* expected;
    } cases[] = {
        // the last unchecked child makes the parent checked, up to the root
        {L"R:1 { P:1 { a:2 N:1 } b:2 }", L"R=2 P=2 a=2 N=2 b=2"},
        // a mix makes the parent grayed
        {L"P:1 { a:1 N:1 b:1 }", L"P=3 a=1 N=2 b=1"},
        // a set option parent is never cleared from below; an option parent ignores checks
        {L"P:4 { N:4 }", L"P=4 N=5"},
        {L"P:5 { N:1 }", L"P=5 N=2"},
        // a cleared option parent becomes set when an option child is set, and clears its
        // own set option siblings
        {L"Q:4 P:5 { N:5 }", L"Q=5 P=4 N=4"},
    };
    for (const auto& c : cases) {
        view->Items()->Clear();
        Build(c.tree);
        view->Toggle(N(L"N"));
        EXPECT_EQ(StatesNow(), c.expected) << ToUtf8(c.tree);
    }
}

TEST_F(States, ParentEqualToTheNodeIsNotDerivedAgain) {
    SetOptions({totRefreshParents});
    Build(L"P:2 { N:1 a:1 }");
    view->Toggle(N(L"N"));  // N becomes 2 like P: P stays 2 although its children are mixed
    EXPECT_EQ(StatesNow(), L"P=2 N=2 a=1");
}

TEST_F(States, NodeStateRefreshDerivesOptionNodesUpwards) {
    Build(L"R:1 { Q:5 { P:5 { N:4 } } }");
    view->NodeStateRefresh(N(L"P"));
    EXPECT_EQ(StatesNow(), L"R=1 Q=4 P=4 N=4");  // stops at the check node R
    view->NodeStateRefresh(nullptr);
}

TEST_F(States, WholeTreeRefreshFiresNoToggleEvents) {
    Record();
    view->RefreshTreeStates();  // empty tree: nothing
    EXPECT_TRUE(log.empty());
    SetOptions({totRefreshChilds, totRefreshParents});
    Build(L"R:1 { a:2 b:2 } S:4 T:4");
    view->RefreshTreeStates();
    for (const auto& entry : log) EXPECT_EQ(entry.rfind("refresh ", 0), 0u) << entry;
    EXPECT_FALSE(log.empty());
    // last node first: T clears S, b derives R again, R hands its state down
    EXPECT_EQ(StatesNow(), L"R=2 a=2 b=2 S=5 T=4");
}

TEST_F(States, DeepChainDoesNotExhaustTheStack) {
    SetOptions({totRefreshChilds, totRefreshParents});
    TTreeNode* root = view->Items()->Add(nullptr, L"root");
    root->SetStateIndex(1);
    TTreeNode* n = root;
    view->Items()->BeginUpdate();
    for (int i = 0; i < 200000; ++i) {
        n = view->Items()->AddChild(n, L"");
        n->SetStateIndex(1);
    }
    view->Items()->EndUpdate();
    view->Toggle(root);
    EXPECT_EQ(n->StateIndex(), 2);
    view->Toggle(n);  // and all the way up again
    EXPECT_EQ(root->StateIndex(), 1);
}

// Handlers may delete the node they are called for, its parent or any other node, or clear
// the tree. The operation then stops where it stands on a node that went away, hands no
// deleted node to a later event, and leaves the rest of the tree as it was made so far.
// Every node an event receives is checked against the live nodes before it is read.
TEST_F(States, HandlersThatDeleteNodesStopTheWalkCleanly) {
    struct Case {
        const char* What;
        const char* Event;    // "changing", or "refresh" at the node After
        const wchar_t* At;    // the node whose event deletes
        const wchar_t* Gone;  // the node to delete; nullptr clears the tree
        bool WholeTree;       // RefreshTreeStates instead of toggling N
        std::vector<std::string> Log;
        const wchar_t* States;
    } cases[] = {
        {"changing deletes its node", "changing", L"N", L"N", false, {"changing N"}, L"R=1 P=1 Q=1"},
        {"changing deletes the parent", "changing", L"N", L"P", false, {"changing N"}, L"R=1 Q=1"},
        {"changing clears the tree", "changing", L"N", nullptr, false, {"changing N"}, L""},
        {"downward refresh deletes its child: the walk goes on with the next one",
         "refresh",
         L"C1",
         L"C1",
         false,
         {"changing N", "refresh C1 byParent", "refresh C2 byParent", "refresh P byChild", "refresh R byChild",
          "change N 1"},
         L"R=3 P=2 N=2 C2=2 Q=1"},
        {"downward refresh deletes the toggled node",
         "refresh",
         L"G1",
         L"N",
         false,
         {"changing N", "refresh C1 byParent", "refresh G1 byParent"},
         L"R=1 P=1 Q=1"},
        {"downward refresh clears the tree",
         "refresh",
         L"C2",
         nullptr,
         false,
         {"changing N", "refresh C1 byParent", "refresh G1 byParent", "refresh C2 byParent"},
         L""},
        {"upward refresh deletes the parent it is called for",
         "refresh",
         L"P",
         L"P",
         false,
         {"changing N", "refresh C1 byParent", "refresh G1 byParent", "refresh C2 byParent", "refresh P byChild"},
         L"R=1 Q=1"},
        {"upward refresh deletes a node off the walk: the walk goes on",
         "refresh",
         L"R",
         L"Q",
         false,
         {"changing N", "refresh C1 byParent", "refresh G1 byParent", "refresh C2 byParent", "refresh P byChild",
          "refresh R byChild", "change N 1"},
         L"R=2 P=2 N=2 C1=2 G1=2 C2=2"},
        {"whole-tree refresh: a handler clears the tree", "refresh", L"R", nullptr, true, {"refresh R byChild"}, L""},
    };
    SetOptions({totRefreshChilds, totRefreshParents});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        view->Items()->Clear();
        Build(L"R:1 { P:1 { N:1 { C1:1 { G1:1 } C2:1 } } Q:1 }");
        TTreeNode* at = N(c.At);
        TTreeNode* gone = c.Gone ? N(c.Gone) : nullptr;
        bool deleted = false;
        std::vector<std::string> events;
        // The event's node by name, once it is known to be one of the tree's live nodes.
        auto name = [&](TTreeNode* n) -> std::string {
            for (TTreeNode* live = view->Items()->GetFirstNode(); live; live = live->GetNext())
                if (live == n) return ToUtf8(n->Text());
            return "a deleted node";
        };
        auto strike = [&](TTreeNode* n, const char* event) {
            if (deleted || n != at || std::string(event) != c.Event) return;
            deleted = true;
            if (gone) gone->Delete();
            else view->Items()->Clear();
        };
        view->OnStateChanging = [&](TTreeNode* n, bool&) {
            events.push_back("changing " + name(n));
            strike(n, "changing");
        };
        view->OnRefreshState = [&](TTreeNode* n, TRefreshMode mode, bool&) {
            events.push_back("refresh " + name(n) + (mode == trmRefreshByParent ? " byParent" : " byChild"));
            strike(n, "refresh");
        };
        view->OnStateChange = [&](TTreeNode* n, int old) {
            events.push_back("change " + name(n) + " " + std::to_string(old));
        };
        if (c.WholeTree) view->RefreshTreeStates();
        else view->Toggle(N(L"N"));
        EXPECT_TRUE(deleted);
        EXPECT_EQ(events, c.Log);
        EXPECT_EQ(StatesNow(), c.States);
        EXPECT_EQ(view->Items()->Count(), static_cast<int>(std::count(c.States, c.States + wcslen(c.States), L'=')));
    }
}
