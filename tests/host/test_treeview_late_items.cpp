// Native items made late, whatever the tree's size: the children of a collapsed parent get
// their native items only when the parent is first expanded (by the user or the program)
// or when one of them is asked for. Whatever asks (a handle, a rectangle, the visible order, the
// selection, an expansion, a sort, an add, a deletion) gets the answer a tree with every
// item would give, and the native control holds what it shows.
#include "host/ComCtrls.h"
#include "host/Forms.h"

#include "Support.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace host;

namespace {

constexpr int kParents = 60;
constexpr int kChildren = 12;

class LateItemsTest : public testing::Test {
protected:
    void SetUp() override {
        Form = new TForm(nullptr);
        Form->SetBounds(40, 40, 320, 400);
        Tree = new TCustomTreeView(Form);
        Tree->SetParent(Form);
        Tree->SetBounds(8, 8, 280, 340);
        Form->Show();
        TTreeNodes* items = Tree->Items();
        items->BeginUpdate();
        for (int p = 0; p < kParents; ++p) {
            TTreeNode* top = items->AddChild(nullptr, L"P" + IntToStr(p));
            for (int c = 0; c < kChildren; ++c) items->AddChild(top, L"C" + IntToStr(p) + L"." + IntToStr(c));
        }
        items->EndUpdate();
        vtest::PumpMessages();
    }
    void TearDown() override {
        delete Form;
        vtest::PumpMessages();
    }

    LRESULT NativeCount() const { return ::SendMessageW(Tree->Handle(), TVM_GETCOUNT, 0, 0); }
    // The texts of a native item's children, in the window's order.
    std::vector<String> NativeChildren(TTreeNode* parent) const {
        std::vector<String> out;
        auto h = reinterpret_cast<HTREEITEM>(
            ::SendMessageW(Tree->Handle(), TVM_GETNEXTITEM, TVGN_CHILD, reinterpret_cast<LPARAM>(parent->ItemId())));
        while (h) {
            wchar_t buf[64] = {};
            TVITEMW item{};
            item.mask = TVIF_TEXT;
            item.hItem = h;
            item.pszText = buf;
            item.cchTextMax = 64;
            ::SendMessageW(Tree->Handle(), TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&item));
            out.emplace_back(buf);
            h = reinterpret_cast<HTREEITEM>(
                ::SendMessageW(Tree->Handle(), TVM_GETNEXTITEM, TVGN_NEXT, reinterpret_cast<LPARAM>(h)));
        }
        return out;
    }
    static std::vector<String> Children(TTreeNode* parent) {
        std::vector<String> out;
        for (TTreeNode* c = parent->getFirstChild(); c; c = c->getNextSibling()) out.push_back(c->Text());
        return out;
    }
    bool NativeButton(TTreeNode* node) const {
        TVITEMW item{};
        item.mask = TVIF_CHILDREN;
        item.hItem = node->ItemId();
        ::SendMessageW(Tree->Handle(), TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&item));
        return item.cChildren != 0;
    }
    TTreeNode* Top(int p) const { return Tree->Items()->TopItem(p); }

    TForm* Form = nullptr;
    TCustomTreeView* Tree = nullptr;
};

}  // namespace

TEST_F(LateItemsTest, CollapsedChildrenAnswerAsIfTheyHadTheirItems) {
    EXPECT_EQ(NativeCount(), kParents) << "only the rows that show have items";
    TTreeNode* p = Top(7);
    TTreeNode* child = p->Item(5);
    EXPECT_TRUE(NativeButton(p));
    EXPECT_FALSE(child->IsVisible());
    EXPECT_TRUE(IsRectEmpty(child->DisplayRect(false)));
    EXPECT_EQ(p->GetNextVisible(), Top(8));
    // A handle asked for: the node's siblings come with it, in order, below their parent.
    ASSERT_NE(child->ItemId(), nullptr);
    EXPECT_EQ(Tree->Items()->GetNode(child->ItemId()), child);
    EXPECT_EQ(reinterpret_cast<HTREEITEM>(::SendMessageW(Tree->Handle(), TVM_GETNEXTITEM, TVGN_PARENT,
                                                         reinterpret_cast<LPARAM>(child->ItemId()))),
              p->ItemId());
    EXPECT_EQ(NativeChildren(p), Children(p));
    EXPECT_FALSE(p->Expanded());
    // Selecting a node below another collapsed parent shows its row.
    TTreeNode* other = Top(30)->Item(3);
    Tree->SetSelected(other);
    EXPECT_EQ(Tree->Selected(), other);
    EXPECT_TRUE(Top(30)->Expanded());
    EXPECT_TRUE(other->IsVisible());
    EXPECT_FALSE(IsRectEmpty(other->DisplayRect(false)));
    EXPECT_EQ(Top(30)->GetNextVisible(), Top(30)->getFirstChild());
}

TEST_F(LateItemsTest, ExpandingByTheUserOrTheProgramShowsTheChildrenInOrder) {
    TTreeNode* p = Top(3);
    int expanding = 0;
    Tree->OnExpanding = [&expanding](TObject*, TTreeNode*, bool&) { ++expanding; };
    // The user: the right arrow on the selected row.
    Tree->SetSelected(p);
    ::SendMessageW(Tree->Handle(), WM_KEYDOWN, VK_RIGHT, 0);
    EXPECT_EQ(expanding, 1);
    EXPECT_TRUE(p->Expanded());
    EXPECT_EQ(NativeChildren(p), Children(p));
    EXPECT_EQ(p->GetNextVisible(), p->getFirstChild());
    EXPECT_EQ(p->GetLastChild()->GetNextVisible(), Top(4));
    // The program, after children were sorted and added while they had no items.
    TTreeNode* q = Top(9);
    q->CustomSort([](TTreeNode* a, TTreeNode* b, int) { return b->Text().compare(a->Text()); }, 0);
    Tree->Items()->AddChildFirst(q, L"first");
    Tree->Items()->Insert(q->Item(10), L"tenth");
    EXPECT_EQ(NativeCount(), kParents + kChildren);
    q->Expand(false);
    EXPECT_EQ(NativeChildren(q), Children(q));
    EXPECT_EQ(q->Item(0)->Text(), L"first");
    EXPECT_EQ(q->Item(10)->Text(), L"tenth");
    // FullExpand shows every row.
    Tree->FullExpand();
    EXPECT_EQ(NativeCount(), Tree->Items()->Count());
    EXPECT_TRUE(Top(kParents - 1)->GetLastChild()->IsVisible());
}

TEST_F(LateItemsTest, DeletingAndClearingTellEveryNodeParentFirst) {
    // The last child of a collapsed parent goes: its button goes; a new child brings it back.
    TTreeNode* p = Top(2);
    p->DeleteChildren();
    EXPECT_FALSE(p->HasChildren());
    EXPECT_FALSE(NativeButton(p));
    Tree->Items()->AddChild(p, L"again");
    EXPECT_TRUE(NativeButton(p));
    p->Expand(false);
    EXPECT_EQ(NativeChildren(p), std::vector<String>{L"again"});

    std::vector<String> told;
    Tree->OnDeletion = [&told](TObject*, TTreeNode* n) { told.push_back(n->Text()); };
    const int count = Tree->Items()->Count();
    Tree->Items()->Clear();
    ASSERT_EQ(static_cast<int>(told.size()), count);
    EXPECT_EQ(told[0], L"P0");
    EXPECT_EQ(told[1], L"C0.0");
    EXPECT_EQ(NativeCount(), 0);
}

TEST_F(LateItemsTest, DestroyingTheControlTellsEveryNode) {
    int told = 0;
    Tree->OnDeletion = [&told](TObject*, TTreeNode*) { ++told; };
    const int count = Tree->Items()->Count();
    delete Tree;
    Tree = nullptr;
    EXPECT_EQ(told, count);
}

TEST_F(LateItemsTest, ANewWindowGetsTheRowsThatShowAndTheSelection) {
    TTreeNode* p = Top(40);
    p->Expand(false);
    TTreeNode* selected = Top(45)->Item(7);
    Tree->SetSelected(selected);
    Top(45)->Collapse(false);  // the selection moves up to the parent
    EXPECT_EQ(Tree->Selected(), Top(45));
    Tree->SetSelected(p->Item(2));
    Tree->RecreateWnd();
    EXPECT_EQ(Tree->Selected(), p->Item(2));
    EXPECT_TRUE(p->Expanded());
    EXPECT_EQ(NativeChildren(p), Children(p));
    EXPECT_FALSE(Top(45)->Expanded());
    EXPECT_EQ(NativeCount(), kParents + kChildren);
    EXPECT_EQ(Tree->Items()->GetNode(Top(kParents - 1)->GetLastChild()->ItemId()), Top(kParents - 1)->GetLastChild());
}

// FullExpand marks the collapsed parents expanded first and makes their children's items
// after the events of every node. Whatever a handler asks on the way, deletes or collapses
// meanwhile, the rows that show at the end are those of the nodes, in their order.
TEST_F(LateItemsTest, FullExpandShowsEveryRowWhateverTheHandlersDo) {
    TTreeNodes* items = Tree->Items();
    TTreeNode* inner = Top(3)->Item(5);
    for (int i = 0; i < 3; ++i) items->AddChild(inner, L"G" + IntToStr(i));  // a third level
    TTreeNode* askedTop = Top(7);
    TTreeNode* asked = askedTop->Item(0);
    TTreeNode* deleter = Top(10);
    TTreeNode* gone = Top(4);
    TTreeNode* collapser = Top(20);
    TTreeNode* shut = Top(15);
    TTreeNode* last = Top(kParents - 1)->GetLastChild();
    bool askedVisible = false;
    HTREEITEM askedParent = nullptr;
    std::vector<TTreeNode*> expanded;
    Tree->OnExpanded = [&](TObject*, TTreeNode* n) {
        expanded.push_back(n);
        if (n == askedTop) {
            // A native question in the middle of the walk: the node has its item under
            // its parent's, and its row shows.
            askedParent = reinterpret_cast<HTREEITEM>(::SendMessageW(
                Tree->Handle(), TVM_GETNEXTITEM, TVGN_PARENT, reinterpret_cast<LPARAM>(asked->ItemId())));
            askedVisible = asked->IsVisible();
        } else if (n == deleter) {
            gone->Delete();  // expanded by the walk already, its children not yet made
        } else if (n == collapser) {
            shut->Collapse(true);  // the same, collapsed again
        }
    };
    const int before = items->Count();
    Tree->FullExpand();
    Tree->OnExpanded = nullptr;

    EXPECT_EQ(askedParent, askedTop->ItemId());
    EXPECT_TRUE(askedVisible);
    // Every node was told, parents before their children (the deleted ones too: the walk
    // had passed them).
    EXPECT_EQ(static_cast<int>(expanded.size()), before);
    EXPECT_EQ(expanded.front(), Top(0));
    EXPECT_EQ(expanded[1], Top(0)->Item(0));
    EXPECT_EQ(items->Count(), before - kChildren - 1);
    EXPECT_EQ(NativeCount(), items->Count());

    EXPECT_FALSE(shut->Expanded());
    EXPECT_FALSE(shut->Item(0)->IsVisible());
    EXPECT_EQ(shut->GetNextVisible(), shut->getNextSibling());
    EXPECT_TRUE(inner->Expanded());
    EXPECT_FALSE(inner->Item(0)->Expanded()) << "a leaf is never expanded";
    EXPECT_EQ(NativeChildren(inner), Children(inner));

    // The rows in the native order are the nodes in depth-first order, but for the
    // collapsed parent's children.
    std::vector<TTreeNode*> rows;
    for (TTreeNode* n = items->GetFirstNode(); n; n = n->GetNextVisible()) rows.push_back(n);
    std::vector<TTreeNode*> nodes;
    for (TTreeNode* n = items->GetFirstNode(); n; n = n->GetNext())
        if (!n->HasAsParent(shut) || n == shut) nodes.push_back(n);
    EXPECT_EQ(rows, nodes);
    EXPECT_TRUE(last->IsVisible());
    EXPECT_FALSE(IsRectEmpty(last->DisplayRect(false)));
}

// Nodes added inside a bracket in front of nodes with items take their places among them;
// a new collapsed parent's children wait for its first expansion.
TEST_F(LateItemsTest, NodesAddedInABracketInFrontOfNativeSiblingsKeepTheirOrder) {
    TTreeNodes* items = Tree->Items();
    TTreeNode* open = Top(2);
    TTreeNode* closed = Top(3);
    open->Expand(false);
    items->BeginUpdate();
    items->AddFirst(Top(0), L"first");
    TTreeNode* middle = items->Insert(Top(30), L"middle");
    for (int i = 0; i < 3; ++i) items->AddChildFirst(middle, L"M" + IntToStr(2 - i));
    items->Insert(Top(30), L"after middle");
    items->AddChildFirst(open, L"open first");
    items->Insert(open->Item(6), L"open 6");
    items->AddChild(open, L"open last");
    items->AddChildFirst(closed, L"closed first");
    items->EndUpdate();

    std::vector<String> tops, nativeTops;
    for (int i = 0; i < items->TopCount(); ++i) tops.push_back(Top(i)->Text());
    for (auto h = reinterpret_cast<HTREEITEM>(::SendMessageW(Tree->Handle(), TVM_GETNEXTITEM, TVGN_ROOT, 0)); h;
         h = reinterpret_cast<HTREEITEM>(
             ::SendMessageW(Tree->Handle(), TVM_GETNEXTITEM, TVGN_NEXT, reinterpret_cast<LPARAM>(h))))
        nativeTops.push_back(items->GetNode(h)->Text());
    EXPECT_EQ(nativeTops, tops);
    EXPECT_EQ(Top(0)->Text(), L"first");
    EXPECT_EQ(NativeChildren(open), Children(open));
    EXPECT_EQ(open->Item(6)->Text(), L"open 6");
    EXPECT_EQ(NativeCount(), kParents + 3 + kChildren + 3) << "the collapsed parents' children wait";
    EXPECT_TRUE(NativeButton(middle));
    middle->Expand(false);
    EXPECT_EQ(NativeChildren(middle), (std::vector<String>{L"M0", L"M1", L"M2"}));
    closed->Expand(false);
    EXPECT_EQ(closed->getFirstChild()->Text(), L"closed first");
    EXPECT_EQ(NativeChildren(closed), Children(closed));
}

// An expansion that OnExpanding refuses leaves the children of a parent whose children
// have no items yet without them, however it was asked for (the user's button, '+' or
// Right, the program's Expand), and also leaves the nodes waiting for an update bracket
// waiting. One that goes ahead makes them and shows the children in order.
TEST_F(LateItemsTest, ARefusedExpansionMakesNoItems) {
    enum class Way { Button, PlusKey, RightKey, Expand, ExpandAll };
    struct Case {
        const char* Name;
        Way How;
        bool Bracket;  // inside an update bracket, with a new top-level node and child
    };
    const Case cases[] = {
        {"the button", Way::Button, false},
        {"the '+' key", Way::PlusKey, false},
        {"the right arrow", Way::RightKey, false},
        {"Expand", Way::Expand, false},
        {"Expand of the subtree", Way::ExpandAll, false},
        {"the button inside a bracket", Way::Button, true},
        {"the right arrow inside a bracket", Way::RightKey, true},
        {"Expand inside a bracket", Way::Expand, true},
    };
    TTreeNodes* items = Tree->Items();
    HWND h = Tree->Handle();
    int next = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        TTreeNode* p = Top(next++);  // collapsed, its children without items
        const HTREEITEM item = p->ItemId();
        Tree->SetSelected(p);
        // The button: the point of the row that the native control takes for it.
        const TRect row = p->DisplayRect(false);
        const int y = (row.Top + row.Bottom) / 2;
        int buttonX = -1;
        for (int x = row.Left; x < row.Right && buttonX < 0; ++x) {
            TVHITTESTINFO hit{};
            hit.pt = POINT{x, y};
            ::SendMessageW(h, TVM_HITTEST, 0, reinterpret_cast<LPARAM>(&hit));
            if (hit.hItem == item && (hit.flags & TVHT_ONITEMBUTTON)) buttonX = x;
        }
        ASSERT_GE(buttonX, 0);
        auto expand = [&] {
            switch (c.How) {
            case Way::Button:
                vtest::Click(Tree, buttonX, y);
                break;
            case Way::PlusKey:
                vtest::PressKey(VK_ADD, h);
                break;
            case Way::RightKey:
                vtest::PressKey(VK_RIGHT, h);
                break;
            case Way::Expand:
                p->Expand(false);
                break;
            case Way::ExpandAll:
                p->Expand(true);
                break;
            }
        };
        auto nativeChild = [&] {
            return ::SendMessageW(h, TVM_GETNEXTITEM, TVGN_CHILD, reinterpret_cast<LPARAM>(item));
        };
        const LRESULT before = NativeCount();
        if (c.Bracket) {
            items->BeginUpdate();
            items->AddChild(p, L"new child");
            items->Add(nullptr, L"new top");
        }
        bool allow = false;
        int asked = 0;
        Tree->OnExpanding = [&](TObject*, TTreeNode* n, bool& a) {
            if (n != p) return;
            ++asked;
            a = allow;
        };
        expand();
        EXPECT_EQ(asked, 1);
        EXPECT_EQ(NativeCount(), before) << "no item made";
        EXPECT_EQ(nativeChild(), 0);
        EXPECT_FALSE(p->Expanded());

        allow = true;
        expand();
        EXPECT_EQ(asked, 2);
        EXPECT_TRUE(p->Expanded());
        EXPECT_EQ(NativeChildren(p), Children(p));
        EXPECT_EQ(p->GetNextVisible(), p->getFirstChild());
        if (c.Bracket) items->EndUpdate();
        Tree->OnExpanding = nullptr;
        EXPECT_EQ(NativeChildren(p), Children(p));
        EXPECT_EQ(NativeCount(), before + p->Count() + (c.Bracket ? 1 : 0));
        p->Collapse(false);  // the rows of the next parents where they were
    }
}

// Nodes that wait for the bracket's end and are deleted before it (one by one, with their
// open parent, by Clear) leave nothing behind: the nodes added after them, which may take
// their memory, get their items once, in order, and no deleted node reaches the window.
TEST_F(LateItemsTest, NodesDeletedWhileTheyWaitLeaveNothingBehind) {
    TTreeNodes* items = Tree->Items();
    TTreeNode* open = Top(1);
    open->Expand(false);
    int told = 0;
    Tree->OnDeletion = [&told](TObject*, TTreeNode*) { ++told; };
    items->BeginUpdate();
    std::vector<TTreeNode*> added;
    for (int i = 0; i < 6; ++i) added.push_back(items->AddChild(nullptr, L"new " + IntToStr(i)));
    for (int i = 0; i < 4; ++i) items->AddChild(open, L"under open " + IntToStr(i));
    added[1]->Delete();
    added[4]->Delete();
    TTreeNode* again = items->AddChild(nullptr, L"again");
    open->Delete();
    EXPECT_EQ(told, 2 + 1 + kChildren + 4);
    items->AddChild(nullptr, L"last");
    items->EndUpdate();

    std::vector<String> tops, nativeTops;
    for (int i = 0; i < items->TopCount(); ++i) tops.push_back(Top(i)->Text());
    for (auto h = reinterpret_cast<HTREEITEM>(::SendMessageW(Tree->Handle(), TVM_GETNEXTITEM, TVGN_ROOT, 0)); h;
         h = reinterpret_cast<HTREEITEM>(
             ::SendMessageW(Tree->Handle(), TVM_GETNEXTITEM, TVGN_NEXT, reinterpret_cast<LPARAM>(h)))) {
        TTreeNode* n = items->GetNode(h);
        ASSERT_NE(n, nullptr) << "an item without its node after " << nativeTops.size() << " rows";
        nativeTops.push_back(n->Text());
    }
    EXPECT_EQ(nativeTops, tops);
    EXPECT_EQ(tops.size(), static_cast<std::size_t>(kParents - 1 + 4 + 2));
    EXPECT_EQ(tops[tops.size() - 2], L"again");
    EXPECT_EQ(NativeCount(), static_cast<LRESULT>(tops.size())) << "only the top level has items";
    EXPECT_NE(again->ItemId(), nullptr);

    // Cleared inside the bracket: nothing waits any more, and what comes after shows alone.
    items->BeginUpdate();
    for (int i = 0; i < 5; ++i) items->AddChild(nullptr, L"doomed " + IntToStr(i));
    items->Clear();
    items->AddChild(nullptr, L"alone");
    items->EndUpdate();
    EXPECT_EQ(NativeCount(), 1);
    EXPECT_EQ(Top(0)->Text(), L"alone");
    EXPECT_EQ(items->GetNode(reinterpret_cast<HTREEITEM>(::SendMessageW(Tree->Handle(), TVM_GETNEXTITEM, TVGN_ROOT, 0))),
              Top(0));
}
