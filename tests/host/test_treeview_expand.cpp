// Expanding and collapsing with handlers that change the tree, and collapsing around the
// selection: every node an event receives is a live node of the tree, an operation stops
// cleanly for a node that went away, and the selection never rests on a hidden row (the
// native type-ahead search loops forever from one when no caption matches).
#include "host/ComCtrls.h"
#include "host/Forms.h"
#include "host/Streaming.h"
#include "host/TypInfo.h"

#include "Support.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using namespace host;

namespace {

// A tree view that publishes its nodes, to be read from a form stream.
class TStreamedTree : public TCustomTreeView {
public:
    using TCustomTreeView::TCustomTreeView;
    String ClassName() const override { return L"TStreamedTree"; }
    static const TClassInfo& StaticClassInfo() {
        static const TClassInfo info =
            TClassBuilder<TStreamedTree, TCustomTreeView>(L"TStreamedTree").Republish({L"Items"}).Build();
        return info;
    }
    const TClassInfo* ClassInfo() const override { return &StaticClassInfo(); }
};

// A shown form with a tree: A (A1 (A11), A2), B (B1), C.
struct Tree {
    TForm* Form = new TForm(nullptr);
    TCustomTreeView* View = nullptr;
    TTreeNode *A, *A1, *A11, *A2, *B, *B1, *C;

    explicit Tree(bool show = true, bool streamed = false) {
        Form->SetBounds(40, 40, 300, 320);
        View = streamed ? new TStreamedTree(Form) : new TCustomTreeView(Form);
        View->SetParent(Form);
        View->SetBounds(8, 8, 260, 260);
        TTreeNodes* items = View->Items();
        A = items->Add(nullptr, L"A");
        A1 = items->AddChild(A, L"A1");
        A11 = items->AddChild(A1, L"A11");
        A2 = items->AddChild(A, L"A2");
        B = items->Add(nullptr, L"B");
        B1 = items->AddChild(B, L"B1");
        C = items->Add(nullptr, L"C");
        if (show) {
            Form->Show();
            vtest::PumpMessages();
        }
    }
    ~Tree() { delete Form; }
    Tree(const Tree&) = delete;
    Tree& operator=(const Tree&) = delete;

    bool Live(const TTreeNode* n) const {
        for (TTreeNode* x = View->Items()->GetFirstNode(); x; x = x->GetNext())
            if (x == n) return true;
        return false;
    }
    std::vector<std::string> Names() const {
        std::vector<std::string> out;
        for (TTreeNode* x = View->Items()->GetFirstNode(); x; x = x->GetNext()) out.push_back(ToUtf8(x->Text()));
        return out;
    }
};

// Records the expansion events; each one's node must be live when it arrives.
struct Recorder {
    std::vector<std::string> Log;
    std::vector<std::string> Dead;
    std::function<void(const char* event, TTreeNode*)> Then;  // the case's handler

    void Attach(Tree& t) {
        auto note = [this, &t](const char* event, TTreeNode* n) {
            if (!t.Live(n)) {
                Dead.push_back(event);
                return;
            }
            Log.push_back(std::string(event) + " " + ToUtf8(n->Text()));
            if (Then) Then(event, n);
        };
        t.View->OnExpanding = [note](TObject*, TTreeNode* n, bool&) { note("Expanding", n); };
        t.View->OnExpanded = [note](TObject*, TTreeNode* n) { note("Expanded", n); };
        t.View->OnCollapsing = [note](TObject*, TTreeNode* n, bool&) { note("Collapsing", n); };
        t.View->OnCollapsed = [note](TObject*, TTreeNode* n) { note("Collapsed", n); };
    }
};

using Names = std::vector<std::string>;

}  // namespace

// Handlers that delete the node they are called for, another node of the same walk, an
// ancestor, or the whole tree: no event receives a node that went, the walk goes on over
// the nodes that are left, and the tree stays in step with its window.
TEST(TreeViewExpanding, NoEventReceivesANodeThatWentAway) {
    struct Case {
        const char* name;
        std::function<void(Tree&)> act;
        const char* event;                          // the handler acts on this event ...
        std::function<bool(Tree&, TTreeNode*)> on;  // ... for this node
        std::function<void(Tree&, TTreeNode*)> change;
        Names log;
        Names left;
    } cases[] = {
        {"OnExpanding deletes its node", [](Tree& t) { t.A->Expand(false); }, "Expanding",
         [](Tree& t, TTreeNode* n) { return n == t.A; }, [](Tree&, TTreeNode* n) { n->Delete(); },
         {"Expanding A"}, {"B", "B1", "C"}},
        {"OnCollapsing deletes its node",
         [](Tree& t) {
             t.A->Expand(false);
             t.A->Collapse(false);
         },
         "Collapsing", [](Tree& t, TTreeNode* n) { return n == t.A; }, [](Tree&, TTreeNode* n) { n->Delete(); },
         {"Expanding A", "Expanded A", "Collapsing A"}, {"B", "B1", "C"}},
        {"OnExpanding of a subtree walk deletes its node", [](Tree& t) { t.A->Expand(true); }, "Expanding",
         [](Tree& t, TTreeNode* n) { return n == t.A1; }, [](Tree&, TTreeNode* n) { n->Delete(); },
         {"Expanding A", "Expanded A", "Expanding A1", "Expanding A2", "Expanded A2"},
         {"A", "A2", "B", "B1", "C"}},
        {"OnExpanded deletes the node the walk takes next", [](Tree& t) { t.A->Expand(true); }, "Expanded",
         [](Tree& t, TTreeNode* n) { return n == t.A11; }, [](Tree& t, TTreeNode*) { t.A2->Delete(); },
         {"Expanding A", "Expanded A", "Expanding A1", "Expanded A1", "Expanding A11", "Expanded A11"},
         {"A", "A1", "A11", "B", "B1", "C"}},
        {"OnExpanding deletes the walk's root", [](Tree& t) { t.A->Expand(true); }, "Expanding",
         [](Tree& t, TTreeNode* n) { return n == t.A11; }, [](Tree& t, TTreeNode*) { t.A->Delete(); },
         {"Expanding A", "Expanded A", "Expanding A1", "Expanded A1", "Expanding A11"}, {"B", "B1", "C"}},
        {"OnExpanded clears the tree in FullExpand", [](Tree& t) { t.View->FullExpand(); }, "Expanded",
         [](Tree& t, TTreeNode* n) { return n == t.A1; }, [](Tree& t, TTreeNode*) { t.View->Items()->Clear(); },
         {"Expanding A", "Expanded A", "Expanding A1", "Expanded A1"}, {}},
        {"OnExpanding in FullExpand deletes the next top-level node", [](Tree& t) { t.View->FullExpand(); },
         "Expanding", [](Tree& t, TTreeNode* n) { return n == t.A2; }, [](Tree& t, TTreeNode*) { t.B->Delete(); },
         {"Expanding A", "Expanded A", "Expanding A1", "Expanded A1", "Expanding A11", "Expanded A11",
          "Expanding A2", "Expanded A2", "Expanding C", "Expanded C"},
         {"A", "A1", "A11", "A2", "C"}},
        {"OnExpanding by the keyboard deletes its node",
         [](Tree& t) {
             t.B->SetSelected(true);
             ::SendMessageW(t.View->Handle(), WM_KEYDOWN, VK_RIGHT, 0);
         },
         "Expanding", [](Tree& t, TTreeNode* n) { return n == t.B; }, [](Tree&, TTreeNode* n) { n->Delete(); },
         {"Expanding B"}, {"A", "A1", "A11", "A2", "C"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Tree t;
        Recorder r;
        r.Attach(t);
        bool done = false;
        r.Then = [&](const char* event, TTreeNode* n) {
            if (done || std::string(event) != c.event || !c.on(t, n)) return;
            done = true;
            c.change(t, n);
        };
        c.act(t);
        vtest::PumpMessages();
        EXPECT_TRUE(done) << "the handler did not run";
        EXPECT_EQ(r.Dead, Names{}) << "events received deleted nodes";
        EXPECT_EQ(r.Log, c.log);
        EXPECT_EQ(t.Names(), c.left);
        EXPECT_EQ(t.View->Items()->Count(), static_cast<int>(c.left.size()));
        vtest::MakeEveryItem(t.View->Items());
        EXPECT_EQ(::SendMessageW(t.View->Handle(), TVM_GETCOUNT, 0, 0), static_cast<LRESULT>(c.left.size()));
    }
}

namespace {

// Every ancestor of the selected item is expanded, asked of the window (whose selected
// item may be one whose node went already, while its native deletion waits).
::testing::AssertionResult SelectionShown(TCustomTreeView* view) {
    HWND h = view->Handle();
    auto next = [h](UINT which, HTREEITEM item) {
        return reinterpret_cast<HTREEITEM>(::SendMessageW(h, TVM_GETNEXTITEM, which, reinterpret_cast<LPARAM>(item)));
    };
    HTREEITEM selected = next(TVGN_CARET, nullptr);
    if (!selected) return ::testing::AssertionSuccess() << "no selection";
    for (HTREEITEM p = next(TVGN_PARENT, selected); p; p = next(TVGN_PARENT, p))
        if (!(::SendMessageW(h, TVM_GETITEMSTATE, reinterpret_cast<WPARAM>(p), TVIS_EXPANDED) & TVIS_EXPANDED))
            return ::testing::AssertionFailure() << "the selection is hidden in a collapsed row";
    return ::testing::AssertionSuccess();
}

void Type(TCustomTreeView* view, wchar_t ch) {
    ::SendMessageW(view->Handle(), WM_CHAR, ch, vtest::KeyLParam(LOBYTE(::VkKeyScanW(ch)), false));
}

}  // namespace

// The platform's own collapse moves the selection out of the rows it hides, to the
// collapsed node; every other way of collapsing does the same. A typed character that no
// caption starts with then ends the native search (from a hidden selection it looped
// forever, so typing is tried only on a shown selection).
TEST(TreeViewCollapsing, TheSelectionStaysOnAShownRowAndTypingWorks) {
    static const bool registered = [] {
        RegisterClass(TStreamedTree::StaticClassInfo());
        return true;
    }();
    (void)registered;
    struct Case {
        const char* name;
        bool window;  // the window exists while the tree is collapsed
        bool streamed;
        std::function<void(Tree&)> collapse;
        const char* selected;  // the node selected afterwards, nullptr: none or any shown one
    } cases[] = {
        {"Collapse", true, false, [](Tree& t) { t.A->Collapse(false); }, "A"},
        {"Expanded := false", true, false, [](Tree& t) { t.A->SetExpanded(false); }, "A"},
        {"Collapse of the subtree", true, false, [](Tree& t) { t.A->Collapse(true); }, "A"},
        {"FullCollapse", true, false, [](Tree& t) { t.View->FullCollapse(); }, "A"},
        {"a collapse before the window exists", false, false, [](Tree& t) { t.A->Collapse(false); }, "A"},
        {"the expanded state set by deleting the last child inside a message", true, false,
         [](Tree& t) {
             // Inside the tree's own message the native deletion waits, and typing comes
             // while it waits.
             t.View->OnExpanded = [&t](TObject*, TTreeNode* n) {
                 if (n != t.C) return;
                 t.View->OnExpanded = nullptr;
                 t.A11->Delete();
                 EXPECT_TRUE(SelectionShown(t.View)) << "inside the message";
                 if (SelectionShown(t.View)) Type(t.View, L'.');
             };
             t.C->SetHasChildren(true);
             t.C->SetSelected(true);
             t.A11->SetSelected(true);
             ::SendMessageW(t.View->Handle(), WM_KEYDOWN, VK_RIGHT, 0);  // A11 has nothing to expand
             t.C->Expand(false);
         },
         "A1"},
        {"streaming", true, true,
         [](Tree& t) {
             ReadComponentText(L"object TStreamedTree\n"
                               L"  Items = <\n"
                               L"    item\n"
                               L"      Text = 'A'\n"
                               L"      Items = <\n"
                               L"        item\n"
                               L"          Text = 'A1'\n"
                               L"          Items = <\n"
                               L"            item\n"
                               L"              Text = 'A11'\n"
                               L"            end>\n"
                               L"        end>\n"
                               L"      Expanded = False\n"
                               L"    end\n"
                               L"    item\n"
                               L"      Text = 'C'\n"
                               L"    end>\n"
                               L"end\n",
                               t.View);
         },
         nullptr},
        {"Assign", true, false,
         [](Tree& t) {
             TCustomTreeView source(nullptr);
             TTreeNode* a = source.Items()->Add(nullptr, L"A");
             source.Items()->AddChild(source.Items()->AddChild(a, L"A1"), L"A11");
             source.Items()->Add(nullptr, L"C");
             t.View->Items()->Assign(source.Items());
         },
         nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Tree t(c.window, c.streamed);
        TCustomTreeView* view = t.View;
        if (c.window) {
            t.A11->SetSelected(true);
        } else {
            t.A->Expand(true);
            view->SetSelected(t.A11);
        }
        c.collapse(t);
        if (!c.window) {
            t.Form->Show();
            vtest::PumpMessages();
            EXPECT_FALSE(t.A->Expanded()) << "the collapse holds in the new window";
        }
        ASSERT_TRUE(SelectionShown(view));
        if (c.selected) {
            ASSERT_NE(view->Selected(), nullptr);
            EXPECT_EQ(ToUtf8(view->Selected()->Text()), c.selected);
        }
        TTreeNode* selected = view->Selected();
        Type(view, L'.');  // no caption starts with it: the search gives up
        EXPECT_EQ(view->Selected(), selected);
        EXPECT_TRUE(SelectionShown(view));
    }
}
