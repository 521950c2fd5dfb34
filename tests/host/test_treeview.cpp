// The tree view and its nodes against the real native control: building, navigation,
// node properties, selection and expansion with their events, RecreateWnd, hit testing,
// sorting, custom drawing and deleting (also from inside the tree's own events).
#include "host/ComCtrls.h"
#include "host/Forms.h"
#include "host/Streaming.h"
#include "host/TypInfo.h"

#include "Support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <functional>
#include <utility>
#include <memory>
#include <random>
#include <string>
#include <vector>

using namespace host;

namespace {

// Drives a live tree view window and checks that the node objects and the native items describe
// the same tree. The fixture shows a form with a tree for each test, Sample fills a tree with six
// known nodes, and Shape walks both structures side by side and returns the captions as text, to
// be compared with a literal. EventLog and TSubTree record what a tree reports through its event
// properties and its virtual methods. Nodes belong to the tree, so the pointers a test keeps hold
// only until the node is deleted. Effects that travel by posted message show only after a pump.
std::string Narrow(const String& s) { return ToUtf8(s); }

// A visible form with a tree view on it.
class TreeViewTest : public testing::Test {
protected:
    // The tree gets its parent and bounds before Show, so the window appears in its final place.
    // The closing Pump handles what showing has posted, before a test installs its first handler.
    void SetUp() override {
        Form = new TForm(nullptr);
        Form->SetBounds(40, 40, 320, 400);
        Tree = MakeTree();
        Tree->SetParent(Form);
        Tree->SetBounds(8, 8, 280, 340);
        Form->Show();
        Pump();
    }
    void TearDown() override {
        // Form owns Tree, so this frees the tree and its nodes as well. That happens after the
        // test body has ended: a handler for OnDeletion that refers to locals of the test must be
        // taken off before then, or it would run with dangling references.
        delete Form;
        Pump();
    }

    // Called from SetUp, not from a constructor, so an override in a derived fixture takes effect.
    // Form exists by then and has to be the owner, because TearDown deletes nothing else.
    virtual TCustomTreeView* MakeTree() { return new TCustomTreeView(Form); }

    // Empties the thread's message queue without waiting: the loop ends as soon as nothing is
    // pending. A timer that has yet to run out is therefore not awaited; the test of the change
    // delay uses vtest::PumpUntil for that.
    static void Pump() {
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
    }
    TTreeNodes* Items() const { return Tree->Items(); }
    // Read afresh on each call, because RecreateWnd replaces the window and a saved handle would
    // be stale. The structure checks use WindowHandle() instead, which they test for null so that
    // a tree without a window can be checked too.
    HWND Hwnd() const { return Tree->Handle(); }

    // The children of a native item (TVI_ROOT: the top level), as the window orders them.
    std::vector<HTREEITEM> NativeChildren(HTREEITEM parent) const {
        std::vector<HTREEITEM> out;
        // The top level is asked for with TVGN_ROOT and no item, a lower level with TVGN_CHILD and
        // its parent. TVGN_NEXT then steps from sibling to sibling until it gives null, so a level
        // without items returns an empty vector.
        auto h = reinterpret_cast<HTREEITEM>(SendMessageW(
            Tree->WindowHandle(), TVM_GETNEXTITEM, parent == TVI_ROOT ? TVGN_ROOT : TVGN_CHILD,
            parent == TVI_ROOT ? 0 : reinterpret_cast<LPARAM>(parent)));
        while (h) {
            out.push_back(h);
            h = reinterpret_cast<HTREEITEM>(
                SendMessageW(Tree->WindowHandle(), TVM_GETNEXTITEM, TVGN_NEXT, reinterpret_cast<LPARAM>(h)));
        }
        return out;
    }
    String NativeText(HTREEITEM h) const {
        // Holds 255 characters and the terminator, so a longer caption would come back cut; that
        // is why the caption test compares with substr(0, 255). It starts zeroed, so a failed
        // query reads as an empty text.
        wchar_t buf[256] = {};
        TVITEMW item{};
        item.mask = TVIF_TEXT;
        item.hItem = h;
        item.pszText = buf;
        item.cchTextMax = 256;
        SendMessageW(Tree->WindowHandle(), TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&item));
        return buf;
    }

    // The whole tree as text, "A(A1 A2) B", from the structure and from the window; both
    // must agree, and every node must know its index, level and handle.
    String Shape(int line) const {
        // The expectations that can fail lie in CheckLevel, which many tests share. The caller
        // passes __LINE__, and this trace puts it beside each failure to show which check went
        // wrong.
        SCOPED_TRACE(testing::Message() << "shape checked from line " << line);
        // CheckLevel expects one native item for each node, but nodes added inside an update
        // bracket may still be waiting for theirs, so they are completed first. Without a window
        // there is nothing to compare with and only the nodes are walked.
        if (Tree->WindowHandle()) vtest::MakeEveryItem(Items());
        String ours;
        CheckLevel(nullptr, TVI_ROOT, 0, ours);
        return ours;
    }
    // Handles one level and calls itself for each node that has children; a null parent stands for
    // the top level. For Sample it writes A, opens a bracket, writes A1, descends again for A11,
    // closes, adds a space and A2, closes, then goes on with B and C.
    void CheckLevel(TTreeNode* parent, HTREEITEM native, int level, String& out) const {
        const int count = parent ? parent->Count() : Items()->TopCount();
        std::vector<HTREEITEM> kids;
        if (Tree->WindowHandle()) {
            kids = NativeChildren(native);
            EXPECT_EQ(static_cast<int>(kids.size()), count);
        }
        for (int i = 0; i < count; ++i) {
            TTreeNode* n = parent ? parent->Item(i) : Items()->TopItem(i);
            if (i) out += L" ";
            out += n->Text();
            EXPECT_EQ(n->Index(), i);
            EXPECT_EQ(n->Level(), level);
            EXPECT_EQ(n->Parent(), parent);
            // A differing number of children is only recorded above, and the walk goes on. This
            // bound then keeps a shorter native list from being read past its end.
            if (Tree->WindowHandle() && i < static_cast<int>(kids.size())) {
                EXPECT_EQ(n->ItemId(), kids[static_cast<std::size_t>(i)]) << Narrow(n->Text());
                // The link is checked both ways: the node must know its item, and looking the item
                // up must lead back to the same node. An outdated entry on either side would pass
                // one check and fail the other.
                EXPECT_EQ(Items()->GetNode(kids[static_cast<std::size_t>(i)]), n);
                EXPECT_EQ(NativeText(kids[static_cast<std::size_t>(i)]), n->Text());
            }
            if (n->Count()) {
                out += L"(";
                CheckLevel(n, n->ItemId(), level + 1, out);
                out += L")";
            }
        }
    }

    TForm* Form = nullptr;
    TCustomTreeView* Tree = nullptr;
};

// A tree of top-level nodes A, B, C where A has A1, A2 and A1 has A11.
struct Sample {
    // The tree owns these nodes. The pointers stay good through RecreateWnd and sorting, but
    // dangle after the node, one of its ancestors or the whole tree is deleted or cleared.
    TTreeNode *A, *A1, *A11, *A2, *B, *C;
    explicit Sample(TTreeNodes* items) {
        // The nodes are created in the order A, B, C, A1, A2, A11, while depth-first order is A,
        // A1, A11, A2, B, C. Because the two differ, a check of the order can't succeed by mere
        // order of creation. Add takes a sibling, or null for the top level; AddChild takes the
        // parent.
        A = items->Add(nullptr, L"A");
        B = items->Add(A, L"B");
        C = items->Add(nullptr, L"C");
        A1 = items->AddChild(A, L"A1");
        A2 = items->AddChild(A, L"A2");
        A11 = items->AddChild(A1, L"A11");
    }
};

}  // namespace

// Add appends to the level of the given node, AddFirst goes to the front of that level, Insert
// goes directly before the node, and the Child forms take the node as parent. Insert before null
// appends at the top. The children of B thus grow from B2 to B1 B2, B1 B2 B3, B0 B1 B2 B3 and
// finally B0 B1 B15 B2 B3.
TEST_F(TreeViewTest, AddVariantsPlaceNodesInStructureAndWindowAlike) {
    TTreeNode* b = Items()->Add(nullptr, L"B");
    Items()->AddFirst(b, L"A");
    TTreeNode* d = Items()->Add(b, L"D");
    Items()->Insert(d, L"C");
    TTreeNode* b2 = Items()->AddChild(b, L"B2");
    Items()->AddChildFirst(b, L"B1");
    Items()->Add(b2, L"B3");
    Items()->AddFirst(b2, L"B0");
    Items()->Insert(b2, L"B15");
    Items()->Insert(nullptr, L"E");
    EXPECT_EQ(Shape(__LINE__), L"A B(B0 B1 B15 B2 B3) C D E");
    EXPECT_EQ(Items()->Count(), 10);
    EXPECT_TRUE(b->HasChildren());
    EXPECT_FALSE(d->HasChildren());
    // A pointer holding its own address: a non-null value that is easy to recognise. It is only
    // compared, never followed.
    void* tag = &tag;
    TTreeNode* x = Items()->AddChildObject(d, L"X", tag);
    EXPECT_EQ(x->Data(), tag);
    EXPECT_EQ(x->Parent(), d);
}

TEST_F(TreeViewTest, NavigationStepsFollowTheStructure) {
    Sample s(Items());
    EXPECT_EQ(Shape(__LINE__), L"A(A1(A11) A2) B C");
    // Each row gives a node and then the expected answers in the order of the fields. GetNext and
    // GetPrev cross levels: after A11 comes A2, a level up, and before B comes A2, the last node
    // below A. The sibling columns stay within one level and end in null.
    struct Step {
        TTreeNode* node;
        TTreeNode *next, *prev, *nextSib, *prevSib, *first, *last, *parent;
    } steps[] = {
        {s.A, s.A1, nullptr, s.B, nullptr, s.A1, s.A2, nullptr},
        {s.A1, s.A11, s.A, s.A2, nullptr, s.A11, s.A11, s.A},
        {s.A11, s.A2, s.A1, nullptr, nullptr, nullptr, nullptr, s.A1},
        {s.A2, s.B, s.A11, nullptr, s.A1, nullptr, nullptr, s.A},
        {s.B, s.C, s.A2, s.C, s.A, nullptr, nullptr, nullptr},
        {s.C, nullptr, s.B, nullptr, s.B, nullptr, nullptr, nullptr},
    };
    for (const Step& st : steps) {
        SCOPED_TRACE(Narrow(st.node->Text()));
        EXPECT_EQ(st.node->GetNext(), st.next);
        EXPECT_EQ(st.node->GetPrev(), st.prev);
        EXPECT_EQ(st.node->getNextSibling(), st.nextSib);
        EXPECT_EQ(st.node->getPrevSibling(), st.prevSib);
        EXPECT_EQ(st.node->getFirstChild(), st.first);
        EXPECT_EQ(st.node->GetLastChild(), st.last);
        EXPECT_EQ(st.node->Parent(), st.parent);
    }
    EXPECT_EQ(Items()->GetFirstNode(), s.A);
    // Item(i) is the depth-first order, in any order of access.
    TTreeNode* order[] = {s.A, s.A1, s.A11, s.A2, s.B, s.C};
    // The indexes jump forwards and backwards and one is repeated, so a lookup that starts from
    // the place it found last has to work in both directions and from where it already stands.
    for (int i : {5, 0, 3, 4, 1, 2, 2, 5, 0})
        EXPECT_EQ(Items()->Item(i), order[i]) << i;
    EXPECT_EQ(s.A->IndexOf(s.A2), 1);
    // IndexOf knows direct children only, so the grandchild A11 gives -1. HasAsParent, in the next
    // lines, looks through every ancestor, and so finds A above A11.
    EXPECT_EQ(s.A->IndexOf(s.A11), -1);
    EXPECT_TRUE(s.A11->HasAsParent(s.A));
    EXPECT_FALSE(s.A->HasAsParent(s.A11));
    EXPECT_EQ(s.A->GetNextChild(s.A1), s.A2);
    EXPECT_EQ(s.A->GetPrevChild(s.A1), nullptr);
}

TEST_F(TreeViewTest, NavigationStaysRightAcrossDeletesAndInserts) {
    std::vector<TTreeNode*> top;
    for (int i = 0; i < 8; ++i) top.push_back(Items()->Add(nullptr, L"N" + IntToStr(i)));
    Items()->AddChild(top[3], L"N3a");
    Items()->AddChild(top[3], L"N3b");
    // Positions are relative to the siblings, so removing the first node must lower the index of
    // all that follow: N1 goes from 1 to 0 and N7 from 7 to 6.
    top[0]->Delete();
    EXPECT_EQ(top[1]->Index(), 0);
    EXPECT_EQ(top[7]->Index(), 6);
    top[5]->Delete();
    EXPECT_EQ(top[6]->getPrevSibling(), top[4]);
    // The top level is N1 N2 N3 N4 N6 N7 at this point, so M takes index 3 and N4 moves on to 4.
    // In depth-first order M follows N3b, the last child of N3, and not N3 itself.
    TTreeNode* mid = Items()->Insert(top[4], L"M");
    EXPECT_EQ(mid->Index(), 3);
    EXPECT_EQ(top[4]->Index(), 4);
    EXPECT_EQ(top[3]->GetLastChild()->GetNext(), mid);
    EXPECT_EQ(mid->GetPrev(), top[3]->GetLastChild());
    Items()->AddFirst(top[2], L"F");
    EXPECT_EQ(Shape(__LINE__), L"F N1 N2 N3(N3a N3b) M N4 N6 N7");
    EXPECT_EQ(Items()->Count(), 10);
    EXPECT_EQ(Items()->Item(9), top[7]);
    // The same call twice: once N3a is gone, getFirstChild must already give N3b. With both
    // deleted, N3 has no children and GetNext leads straight from it to M.
    top[3]->getFirstChild()->Delete();
    top[3]->getFirstChild()->Delete();
    EXPECT_FALSE(top[3]->HasChildren());
    EXPECT_EQ(top[3]->GetNext(), mid);
    EXPECT_EQ(Shape(__LINE__), L"F N1 N2 N3 M N4 N6 N7");
}

TEST_F(TreeViewTest, NodePropertiesAreKeptExactly) {
    TTreeNode* n = Items()->Add(nullptr, L"node");
    // A native item has only four bits for its state image, so a value such as INT_MAX can come
    // back only if the node keeps the number itself. The extremes and -1 show that nothing is
    // clipped or given a special meaning on the way.
    for (int v : {-1, 0, 1, 5, 7, INT_MIN, INT_MAX}) {
        n->SetStateIndex(v);
        EXPECT_EQ(n->StateIndex(), v);
        n->SetImageIndex(v);
        EXPECT_EQ(n->ImageIndex(), v);
        n->SetSelectedIndex(v);
        EXPECT_EQ(n->SelectedIndex(), v);
    }
    int payload = 0;
    n->SetData(&payload);
    EXPECT_EQ(n->Data(), &payload);
    n->SetText(L"renamed");
    EXPECT_EQ(n->Text(), L"renamed");
    EXPECT_EQ(NativeText(n->ItemId()), L"renamed");
    EXPECT_EQ(n->TreeView(), Tree);
    EXPECT_EQ(n->Owner(), Items());
    EXPECT_EQ(n->Handle(), Hwnd());
}

// Captions are held compactly (short Latin ones in place): every kind reaches the window
// as it was given, when the node is added, renamed, and after the window is made again,
// and a sorted tree orders them by the whole text.
TEST_F(TreeViewTest, CaptionsOfEveryKindReachTheWindowWhole) {
    // Besides the empty text these are captions of 5, 15 and 16 characters, one with a letter
    // beyond ASCII but within Latin-1, one with letters beyond Latin-1, and one of 200 characters,
    // which still fits into the buffer of NativeText.
    const String texts[] = {L"", L"short", L"exactly fifteen", L"sixteen letters!", L"caf\u00e9",
                            L"\u0410\u0431\u0432", String(200, L'w')};
    std::vector<TTreeNode*> nodes;
    for (const String& t : texts) nodes.push_back(Items()->Add(nullptr, t));
    auto check = [&](const char* when, bool renamed) {
        for (std::size_t i = 0; i < nodes.size(); ++i) {
            const String want = renamed ? texts[(i + 1) % nodes.size()] : texts[i];
            EXPECT_EQ(nodes[i]->Text(), want) << when << ", node " << i;
            EXPECT_EQ(NativeText(nodes[i]->ItemId()), want.substr(0, 255)) << when << ", node " << i;
        }
    };
    check("added", false);
    // Each node takes the caption of the next entry and the last one wraps round to the first, so
    // every node changes to another kind of text: node 0 goes from empty to short, node 6 from 200
    // characters to empty. The check with renamed set applies the same shift.
    for (std::size_t i = 0; i < nodes.size(); ++i) nodes[i]->SetText(texts[(i + 1) % nodes.size()]);
    check("renamed", true);
    Tree->RecreateWnd();
    Pump();
    check("made again", true);
    Tree->SetSortType(stText);
    EXPECT_EQ(Items()->TopItem(0)->Text(), L"");
    EXPECT_EQ(Items()->TopItem(1)->Text(), L"caf\u00e9");
    EXPECT_EQ(Items()->TopItem(2)->Text(), L"exactly fifteen");
}

TEST_F(TreeViewTest, StateIndexChangeRepaintsTheControl) {
    TTreeNode* n = Items()->Add(nullptr, L"node");
    n->SetStateIndex(1);
    // Paints whatever is pending, so that the update region is empty and the next query shows only
    // what the following change invalidates. The assertion on it stops the test if that start is
    // not reached, as the later answers would mean nothing.
    UpdateWindow(Hwnd());
    RECT r{};
    ASSERT_FALSE(GetUpdateRect(Hwnd(), &r, FALSE));
    n->SetStateIndex(7);
    EXPECT_TRUE(GetUpdateRect(Hwnd(), &r, FALSE));
    UpdateWindow(Hwnd());
    n->SetStateIndex(7);  // unchanged: nothing to repaint
    EXPECT_FALSE(GetUpdateRect(Hwnd(), &r, FALSE));
}

TEST_F(TreeViewTest, BadIndexesRaiseListErrorAndForeignHandlesFindNoNode) {
    Sample s(Items());
    // Runs a call that must throw EListError and compares the whole message, which names the
    // refused index. If the call returns normally the next statement records the failure; an
    // exception of another type leaves the lambda and fails the test.
    auto expectListError = [](auto&& f, const char* expected) {
        try {
            f();
            ADD_FAILURE() << "no EListError";
        } catch (const EListError& e) {
            EXPECT_STREQ(e.what(), expected);
        }
    };
    expectListError([&] { Items()->Item(-1); }, "List index out of bounds (-1)");
    // The first index past the end in each case: six nodes in all have indexes 0 to 5, A has two
    // children, B has none, and the top level has three nodes.
    expectListError([&] { Items()->Item(6); }, "List index out of bounds (6)");
    expectListError([&] { s.A->Item(2); }, "List index out of bounds (2)");
    expectListError([&] { s.B->Item(0); }, "List index out of bounds (0)");
    expectListError([&] { Items()->TopItem(3); }, "List index out of bounds (3)");
    EXPECT_EQ(Items()->GetNode(nullptr), nullptr);
    // An address that is no item handle. GetNode has to look the value up among the items it
    // knows; treating it as an item and reading through it would give nonsense here.
    EXPECT_EQ(Items()->GetNode(reinterpret_cast<HTREEITEM>(&s)), nullptr);
    // Saved before the deletion, since s.B must not be touched after it. The handle outlives its
    // item as a plain value and must no longer lead to a node.
    HTREEITEM gone = s.B->ItemId();
    s.B->Delete();
    EXPECT_EQ(Items()->GetNode(gone), nullptr);
}

TEST_F(TreeViewTest, NodesStatesSelectionAndExpansionSurviveRecreateWnd) {
    Sample s(Items());
    int tag = 0;
    s.A11->SetData(&tag);
    s.A11->SetStateIndex(-1);
    s.A2->SetStateIndex(7);
    s.B->SetImageIndex(3);
    s.B->SetSelectedIndex(4);
    s.C->SetHasChildren(true);  // a button for children still to come
    // A11 shows only if both A and A1 are expanded, so its visibility after the window is made
    // again depends on both states being restored.
    s.A->Expand(false);
    s.A1->Expand(false);
    s.A11->SetSelected(true);
    const HTREEITEM oldItem = s.A11->ItemId();
    HWND oldWindow = Hwnd();

    Tree->RecreateWnd();
    Pump();
    ASSERT_NE(Hwnd(), oldWindow);
    EXPECT_EQ(Shape(__LINE__), L"A(A1(A11) A2) B C");
    EXPECT_EQ(Items()->Count(), 6);
    EXPECT_EQ(Items()->GetNode(s.A11->ItemId()), s.A11);
    // The new window may happen to give A11 the same handle value as before. The old value is
    // therefore expected to be unknown only where it has changed.
    if (s.A11->ItemId() != oldItem) {
        EXPECT_EQ(Items()->GetNode(oldItem), nullptr);
    }
    EXPECT_EQ(s.A11->Data(), &tag);
    EXPECT_EQ(s.A11->StateIndex(), -1);
    EXPECT_EQ(s.A2->StateIndex(), 7);
    EXPECT_EQ(s.B->ImageIndex(), 3);
    EXPECT_EQ(s.B->SelectedIndex(), 4);
    EXPECT_TRUE(s.C->HasChildren());
    EXPECT_TRUE(s.A->Expanded());
    EXPECT_TRUE(s.A1->Expanded());
    EXPECT_FALSE(s.B->Expanded());
    EXPECT_TRUE(s.A11->IsVisible());
    EXPECT_EQ(Tree->Selected(), s.A11);
    EXPECT_TRUE(s.A11->Selected());

    // Collapsed parents stay collapsed.
    s.A1->Collapse(false);
    // A2 lies outside A1, so bringing the selection back gives no reason to open A1. With A11
    // selected, showing the selection would expand it and hide whether the collapsed state was
    // kept.
    s.A2->SetSelected(true);
    Tree->RecreateWnd();
    Pump();
    EXPECT_TRUE(s.A->Expanded());
    EXPECT_FALSE(s.A1->Expanded());
    EXPECT_FALSE(s.A11->IsVisible());
    EXPECT_EQ(Tree->Selected(), s.A2);
}

TEST_F(TreeViewTest, TheTopRowSurvivesRecreateWnd) {
    std::vector<TTreeNode*> rows;
    // Sixty rows are far more than the 340 pixels of the tree can show, and enough follow row 30
    // for it to stand at the very top once scrolled to.
    for (int i = 0; i < 60; ++i) rows.push_back(Items()->Add(nullptr, L"Row " + IntToStr(i)));
    Tree->SetTopItem(rows[30]);
    ASSERT_EQ(Tree->TopItem(), rows[30]);
    Tree->RecreateWnd();
    Pump();
    EXPECT_EQ(Tree->TopItem(), rows[30]);
    // Hit testing asks where the row really stands on the screen, so this would fail if only
    // TopItem remembered the row while the window had not been scrolled.
    EXPECT_EQ(Tree->GetNodeAt(5, rows[30]->DisplayRect(false).Top + 2), rows[30]);
}

TEST_F(TreeViewTest, NodesAddedWithoutAWindowAppearInIt) {
    // It has an owner but no parent, and so no window yet. Item handles are null and rectangles
    // empty in this state, while selection, expansion, visibility and the visible order must be
    // answered from the nodes alone.
    auto* tree = new TCustomTreeView(Form);
    TTreeNodes* items = tree->Items();
    TTreeNode* a = items->Add(nullptr, L"A");
    TTreeNode* a1 = items->AddChild(a, L"A1");
    items->AddChild(a, L"A2");
    a->Expand(false);
    tree->SetSelected(a1);
    EXPECT_EQ(tree->Selected(), a1);
    EXPECT_EQ(a1->ItemId(), nullptr);
    EXPECT_TRUE(a1->IsVisible());
    EXPECT_EQ(a->GetNextVisible(), a1);
    EXPECT_EQ(a1->DisplayRect(false), TRect{});
    tree->SetParent(Form);
    tree->SetBounds(8, 8, 200, 200);
    // Comes after SetParent because a child window can only be created inside a parent window.
    // From here on the native items exist, and what was set on the bare nodes has to show in them.
    tree->HandleNeeded();
    Pump();
    ASSERT_NE(a1->ItemId(), nullptr);
    EXPECT_EQ(items->GetNode(a1->ItemId()), a1);
    EXPECT_TRUE(a->Expanded());
    EXPECT_EQ(tree->Selected(), a1);
    EXPECT_FALSE(IsRectEmpty(a1->DisplayRect(false)));
    delete tree;
}

TEST_F(TreeViewTest, GetNodeAtAgreesWithDisplayRect) {
    Sample s(Items());
    s.A->Expand(false);
    Pump();
    TTreeNode* rows[] = {s.A, s.A1, s.A2, s.B, s.C};  // A11 is hidden in collapsed A1
    // Starting from 0 makes the first row begin at the top edge of the client area. Every later
    // row must begin where the one before ended.
    int lastBottom = 0;
    for (TTreeNode* n : rows) {
        SCOPED_TRACE(Narrow(n->Text()));
        // With false the rectangle spans the whole row, with true only the text. The points tested
        // below come from both: the indent, the middle of the text, the space to its right, and
        // the first and last pixel line of the row. Bottom itself is exclusive and belongs to the
        // next row.
        const TRect line = n->DisplayRect(false);
        const TRect text = n->DisplayRect(true);
        ASSERT_FALSE(IsRectEmpty(line));
        EXPECT_GE(text.Left, line.Left);
        EXPECT_LE(text.Right, line.Right);
        EXPECT_EQ(line.Top, lastBottom);  // rows follow each other without gaps
        lastBottom = line.Bottom;
        const int y = (line.Top + line.Bottom) / 2;
        EXPECT_EQ(Tree->GetNodeAt(line.Left + 1, y), n);                // indent area
        EXPECT_EQ(Tree->GetNodeAt((text.Left + text.Right) / 2, y), n);  // on the text
        EXPECT_EQ(Tree->GetNodeAt(line.Right - 2, y), n);               // right of the text
        EXPECT_EQ(Tree->GetNodeAt(line.Left + 1, line.Top), n);
        EXPECT_EQ(Tree->GetNodeAt(line.Left + 1, line.Bottom - 1), n);
    }
    EXPECT_EQ(s.A11->DisplayRect(false), TRect{});
    EXPECT_EQ(Tree->GetNodeAt(5, lastBottom + 2), nullptr);  // below the last row
    EXPECT_EQ(Tree->GetNodeAt(-5, 2), nullptr);
}

TEST_F(TreeViewTest, VisibleOrderSkipsCollapsedChildren) {
    Sample s(Items());
    EXPECT_FALSE(s.A1->IsVisible());
    EXPECT_EQ(s.A->GetNextVisible(), s.B);
    EXPECT_EQ(s.B->GetPrevVisible(), s.A);
    // The visible order is defined only between rows that show: A1 is hidden in the collapsed A,
    // and so has no successor even though A2 and B follow it in the structure.
    EXPECT_EQ(s.A1->GetNextVisible(), nullptr);  // not visible itself
    s.A->Expand(false);
    EXPECT_TRUE(s.A1->IsVisible());
    EXPECT_FALSE(s.A11->IsVisible());
    EXPECT_EQ(s.A->GetNextVisible(), s.A1);
    EXPECT_EQ(s.A1->GetNextVisible(), s.A2);
    EXPECT_EQ(s.B->GetPrevVisible(), s.A2);
    EXPECT_EQ(s.A->GetPrevVisible(), nullptr);
    EXPECT_EQ(s.C->GetNextVisible(), nullptr);
    // A is open already, so only A1 has to be expanded for this. The visible order then becomes A,
    // A1, A11, A2, B, C.
    s.A11->MakeVisible();
    EXPECT_TRUE(s.A1->Expanded());
    EXPECT_TRUE(s.A11->IsVisible());
    EXPECT_EQ(s.A11->GetNextVisible(), s.A2);
    EXPECT_EQ(s.A2->GetPrevVisible(), s.A11);
}

namespace {

// Records the tree's events as lines "Event Node".
struct EventLog {
    std::vector<String> Lines;
    TCustomTreeView* Tree = nullptr;
    EventLog() = default;
    // The handlers made by Attach hold the address of this log, so a copy would receive nothing,
    // and the log must not move while they are installed.
    EventLog(const EventLog&) = delete;
    // The tree reports the deletion of its nodes when it dies, after the test's log.
    ~EventLog() {
        // Uses the tree, which therefore has to be alive when the log goes out of scope. Attach a
        // log only to a tree that outlives it.
        if (Tree) Tree->OnDeletion = nullptr;
    }
    void Attach(TCustomTreeView* tree) {
        Tree = tree;
        // Captured by value in every handler, because this local is gone when the events come. An
        // event without a node is written as nil.
        auto name = [](TTreeNode* n) { return n ? n->Text() : String(L"nil"); };
        tree->OnChanging = [this, name](TObject*, TTreeNode* n, bool&) { Lines.push_back(L"Changing " + name(n)); };
        tree->OnChange = [this, name](TObject*, TTreeNode* n) { Lines.push_back(L"Change " + name(n)); };
        tree->OnExpanding = [this, name](TObject*, TTreeNode* n, bool&) { Lines.push_back(L"Expanding " + name(n)); };
        tree->OnExpanded = [this, name](TObject*, TTreeNode* n) { Lines.push_back(L"Expanded " + name(n)); };
        tree->OnCollapsing = [this, name](TObject*, TTreeNode* n, bool&) { Lines.push_back(L"Collapsing " + name(n)); };
        tree->OnCollapsed = [this, name](TObject*, TTreeNode* n) { Lines.push_back(L"Collapsed " + name(n)); };
        tree->OnDeletion = [this, name](TObject*, TTreeNode* n) { Lines.push_back(L"Deletion " + name(n)); };
    }
    // Hands the lines over and leaves the log empty, so each check sees just the events since the
    // one before.
    std::vector<String> Take() { return std::exchange(Lines, {}); }
};

using Lines = std::vector<String>;

}  // namespace

TEST_F(TreeViewTest, ExpandAndCollapseRaiseTheirEventsEveryTime) {
    Sample s(Items());
    EventLog log;
    log.Attach(Tree);
    s.A->Expand(false);
    EXPECT_EQ(log.Take(), (Lines{L"Expanding A", L"Expanded A"}));
    s.A->Collapse(false);
    EXPECT_EQ(log.Take(), (Lines{L"Collapsing A", L"Collapsed A"}));
    s.A->SetExpanded(true);
    EXPECT_EQ(log.Take(), (Lines{L"Expanding A", L"Expanded A"}));
    EXPECT_TRUE(s.A->Expanded());
    // Collapsing with descendants tells each parent before its children. Nodes that were not
    // expanded are reported as well, even A11 and A2, which have no children at all.
    s.A->Collapse(true);
    EXPECT_EQ(log.Take(), (Lines{L"Collapsing A", L"Collapsed A", L"Collapsing A1", L"Collapsed A1", L"Collapsing A11",
                                 L"Collapsed A11", L"Collapsing A2", L"Collapsed A2"}));
    // A handler that refuses keeps the node as it is.
    Tree->OnExpanding = [](TObject*, TTreeNode*, bool& allow) { allow = false; };
    s.A->Expand(false);
    EXPECT_FALSE(s.A->Expanded());
    // The refusing handler writes nothing itself, so an empty log proves that OnExpanded was not
    // raised after the refusal.
    EXPECT_EQ(log.Take(), Lines{});
}

TEST_F(TreeViewTest, UserExpansionByKeyboardRaisesTheEventsAndMayBeRefused) {
    Sample s(Items());
    // The arrow keys act on the selected node. It is selected before the log is attached, so its
    // selection events don't appear among the lines checked below.
    s.A->SetSelected(true);
    EventLog log;
    log.Attach(Tree);
    // Goes to the native control, which expands the item by itself and tells the tree through
    // notifications. This is the user's path, as opposed to a call of Expand, and must raise the
    // same events in the same order.
    SendMessageW(Hwnd(), WM_KEYDOWN, VK_RIGHT, 0);
    Pump();
    EXPECT_EQ(log.Take(), (Lines{L"Expanding A", L"Expanded A"}));
    EXPECT_TRUE(s.A->Expanded());
    SendMessageW(Hwnd(), WM_KEYDOWN, VK_LEFT, 0);
    Pump();
    EXPECT_EQ(log.Take(), (Lines{L"Collapsing A", L"Collapsed A"}));
    EXPECT_FALSE(s.A->Expanded());
    Tree->OnExpanding = [&](TObject*, TTreeNode* n, bool& allow) {
        log.Lines.push_back(L"Expanding " + n->Text());
        allow = false;
    };
    SendMessageW(Hwnd(), WM_KEYDOWN, VK_RIGHT, 0);
    Pump();
    EXPECT_EQ(log.Take(), (Lines{L"Expanding A"}));
    EXPECT_FALSE(s.A->Expanded());
    // The expansion kept in the node follows the user's changes: it survives RecreateWnd.
    Tree->OnExpanding = nullptr;
    SendMessageW(Hwnd(), WM_KEYDOWN, VK_RIGHT, 0);
    Pump();
    Tree->RecreateWnd();
    Pump();
    EXPECT_TRUE(s.A->Expanded());
}

TEST_F(TreeViewTest, SelectionRaisesChangingAndChangeAndMayBeRefused) {
    Sample s(Items());
    EventLog log;
    log.Attach(Tree);
    Tree->SetSelected(s.B);
    EXPECT_EQ(log.Take(), (Lines{L"Changing B", L"Change B"}));
    EXPECT_EQ(Tree->Selected(), s.B);
    EXPECT_TRUE(s.B->Selected());
    EXPECT_FALSE(s.A->Selected());
    s.C->SetSelected(true);
    EXPECT_EQ(log.Take(), (Lines{L"Changing C", L"Change C"}));
    Tree->OnChanging = [](TObject*, TTreeNode*, bool& allow) { allow = false; };
    Tree->SetSelected(s.A);
    EXPECT_EQ(Tree->Selected(), s.C);
    // The handler that refuses does not log. The empty log therefore shows that OnChange did not
    // follow, and C stays selected.
    EXPECT_EQ(log.Take(), Lines{});
    Tree->OnChanging = nullptr;
    // Selecting a hidden node shows it.
    Tree->SetSelected(s.A11);
    EXPECT_EQ(Tree->Selected(), s.A11);
    EXPECT_TRUE(s.A11->IsVisible());
    s.A11->SetSelected(false);
    EXPECT_EQ(Tree->Selected(), nullptr);
}

TEST_F(TreeViewTest, ChangeDelayPostponesOnChange) {
    Sample s(Items());
    Tree->SetChangeDelay(30);
    std::vector<TTreeNode*> changes;
    Tree->OnChange = [&](TObject*, TTreeNode* n) { changes.push_back(n); };
    Tree->SetSelected(s.A);
    // Comes well before the delay of 30 milliseconds has run out, so it replaces the change to A.
    // Neither may have raised the event at this point.
    Tree->SetSelected(s.B);
    EXPECT_TRUE(changes.empty());
    ASSERT_TRUE(vtest::PumpUntil([&] { return !changes.empty(); }));
    // PumpUntil stops at the first event. Pumping once more lets a second one that is already
    // waiting arrive, so that the count of one really means one.
    vtest::PumpMessages();
    ASSERT_EQ(changes.size(), 1u);  // the two changes came together
    EXPECT_EQ(changes[0], s.B);
}

TEST_F(TreeViewTest, PropertiesReachTheWindowAndSurviveRecreateWnd) {
    struct Case {
        const char* name;
        std::function<void(bool)> set;
        DWORD bit;
        // False for a property whose style bit means the opposite. ReadOnly is such a case: with v
        // true the check expects true == false, so TVS_EDITLABELS must be absent, and with v false
        // it must be present.
        bool bitWhenSet;
    } cases[] = {
        {"ReadOnly", [&](bool v) { Tree->SetReadOnly(v); }, TVS_EDITLABELS, false},
        {"HideSelection", [&](bool v) { Tree->SetHideSelection(v); }, TVS_SHOWSELALWAYS, false},
        {"AutoExpand", [&](bool v) { Tree->SetAutoExpand(v); }, TVS_SINGLEEXPAND, true},
        {"ShowLines", [&](bool v) { Tree->SetShowLines(v); }, TVS_HASLINES, true},
        {"ShowButtons", [&](bool v) { Tree->SetShowButtons(v); }, TVS_HASBUTTONS, true},
        {"ShowRoot", [&](bool v) { Tree->SetShowRoot(v); }, TVS_LINESATROOT, true},
        {"RowSelect", [&](bool v) { Tree->SetRowSelect(v); }, TVS_FULLROWSELECT, true},
    };
    EXPECT_FALSE(Tree->ReadOnly());
    EXPECT_TRUE(Tree->HideSelection());
    EXPECT_FALSE(Tree->AutoExpand());
    EXPECT_TRUE(Tree->ShowLines() && Tree->ShowButtons() && Tree->ShowRoot());
    auto styleHas = [&](DWORD bit) { return (GetWindowLongW(Hwnd(), GWL_STYLE) & bit) != 0; };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Covers switching on and off whatever the default was, and ends with the property on. The
        // check after RecreateWnd relies on that last value.
        for (bool v : {true, false, true}) {
            c.set(v);
            EXPECT_EQ(styleHas(c.bit), v == c.bitWhenSet);
        }
        Tree->RecreateWnd();
        EXPECT_EQ(styleHas(c.bit), c.bitWhenSet);
        c.set(false);
    }
    EXPECT_EQ(Tree->Indent(), 19);
    Tree->SetIndent(31);
    EXPECT_EQ(Tree->Indent(), 31);
    Tree->RecreateWnd();
    EXPECT_EQ(Tree->Indent(), 31);
    // The property could answer from a remembered number, so the window itself is asked as well
    // after it has been made again.
    EXPECT_EQ(SendMessageW(Hwnd(), TVM_GETINDENT, 0, 0), 31);
}

TEST_F(TreeViewTest, BeginUpdateNestsAndTheNodesShowAfterEndUpdate) {
    Items()->BeginUpdate();
    Items()->BeginUpdate();
    TTreeNode* a = Items()->Add(nullptr, L"A");
    Items()->AddChild(a, L"A1");
    Items()->EndUpdate();
    // Two brackets are open and only one has been closed, so the update is still going on. The
    // nodes have to show only once the count is back at zero.
    EXPECT_EQ(Items()->UpdateCount(), 1);
    Items()->EndUpdate();
    Items()->EndUpdate();  // one too many does no harm
    EXPECT_EQ(Items()->UpdateCount(), 0);
    Pump();
    EXPECT_FALSE(IsRectEmpty(a->DisplayRect(false)));
    EXPECT_EQ(Shape(__LINE__), L"A(A1)");
    // Nodes made while a window is re-created inside an update stay unpainted until the end.
    Items()->BeginUpdate();
    Tree->RecreateWnd();
    Items()->Add(nullptr, L"B");
    Items()->EndUpdate();
    EXPECT_EQ(Shape(__LINE__), L"A(A1) B");
}

// Inside an update bracket new nodes may wait for their native items; whatever asks for a
// native answer (a handle, a rectangle, the selection, an expansion, a sort) gets it as
// without the bracket, and the window holds every node, in order, after it.
TEST_F(TreeViewTest, NativeAnswersInsideAnUpdateBracketAreRight) {
    // Act runs with the bracket open, and Shape is then compared twice, before and after the
    // bracket is closed. Act returns nothing because the ASSERT macros need that; a failing one
    // leaves only the lambda, and the remaining cases still run.
    struct Case {
        const char* Name;
        std::function<void(Sample&)> Act;  // inside the bracket
        const wchar_t* Shape;
    };
    const Case cases[] = {
        {"handles of new nodes, deep ones too",
         [this](Sample& s) {
             ASSERT_NE(s.A11->ItemId(), nullptr);
             EXPECT_EQ(Items()->GetNode(s.A11->ItemId()), s.A11);
             EXPECT_EQ(Items()->GetNode(s.C->ItemId()), s.C);
         },
         L"A(A1(A11) A2) B C"},
        {"expansion, visibility and rectangles",
         [this](Sample& s) {
             s.A->Expand(false);
             EXPECT_TRUE(s.A->Expanded());
             EXPECT_TRUE(s.A1->IsVisible());
             EXPECT_FALSE(s.A11->IsVisible());
             EXPECT_EQ(s.A->GetNextVisible(), s.A1);
             EXPECT_EQ(s.A2->GetNextVisible(), s.B);
             const TRect a = s.A->DisplayRect(false);
             const TRect a1 = s.A1->DisplayRect(false);
             EXPECT_FALSE(IsRectEmpty(a1));
             EXPECT_EQ(a1.Top, a.Bottom);
             EXPECT_TRUE(IsRectEmpty(s.A11->DisplayRect(false)));
             EXPECT_EQ(Tree->GetNodeAt(a1.Left + 2, (a1.Top + a1.Bottom) / 2), s.A1);
         },
         L"A(A1(A11) A2) B C"},
        {"full expansion and collapse",
         [this](Sample& s) {
             Tree->FullExpand();
             EXPECT_TRUE(s.A1->Expanded());
             EXPECT_TRUE(s.A11->IsVisible());
             EXPECT_EQ(s.A11->GetNextVisible(), s.A2);
             EXPECT_EQ(s.A11->DisplayRect(false).Top, s.A1->DisplayRect(false).Bottom);
             Tree->SetSelected(s.A11);
             // The selected A11 disappears into the collapsed A, so the selection has to move up
             // to the nearest row that still shows, which is A.
             Tree->FullCollapse();
             EXPECT_FALSE(s.A->Expanded());
             EXPECT_FALSE(s.A1->IsVisible());
             EXPECT_EQ(Tree->Selected(), s.A);
             EXPECT_EQ(s.A->GetNextVisible(), s.B);
         },
         L"A(A1(A11) A2) B C"},
        {"selection of a new node",
         [this](Sample& s) {
             Tree->SetSelected(s.A11);
             EXPECT_EQ(Tree->Selected(), s.A11);
             EXPECT_TRUE(s.A11->Selected());
             EXPECT_TRUE(s.A11->IsVisible());  // selecting shows the row
             EXPECT_TRUE(s.A1->Expanded());
         },
         L"A(A1(A11) A2) B C"},
        {"nodes placed before and between nodes that have their items",
         [this](Sample& s) {
             ASSERT_NE(s.A2->ItemId(), nullptr);  // every node so far gets its item
             // From here on new nodes go among siblings that have native items already, so each
             // must be put beside the right one and can't simply be appended. A3, at the end, is
             // the plain case.
             Items()->AddChildFirst(s.A, L"A0");
             Items()->Insert(s.A2, L"A15");
             Items()->Insert(s.B, L"AB");
             Items()->AddChild(s.A, L"A3");
             ASSERT_NE(s.C->ItemId(), nullptr);
             EXPECT_EQ(Shape(__LINE__), L"A(A0 A1(A11) A15 A2 A3) AB B C");
             Items()->Add(s.C, L"D");
         },
         L"A(A0 A1(A11) A15 A2 A3) AB B C D"},
        {"sorting nodes with and without their items",
         [this](Sample& s) {
             ASSERT_NE(s.B->ItemId(), nullptr);
             Items()->Add(nullptr, L"0");
             Items()->AddChild(s.A, L"A0");
             // Sorts a level where some nodes have items and others may still wait. The nodes 0
             // and A0 were added last on their levels and must come first in the nodes and in the
             // window alike.
             Tree->AlphaSort(true);
             EXPECT_EQ(Items()->GetFirstNode()->Text(), L"0");
             EXPECT_EQ(Items()->GetNode(s.A->getFirstChild()->ItemId())->Text(), L"A0");
         },
         L"0 A(A0 A1(A11) A2) B C"},
        {"a sorted tree",
         [this](Sample&) {
             Tree->SetSortType(stText);
             Items()->Add(nullptr, L"Ba");
             // The top level is A, B, Ba, C after this addition, so Ba stands at index 2. The next
             // node, 0, goes before them all although it is added last.
             EXPECT_EQ(Items()->TopItem(2)->Text(), L"Ba");
             Items()->Add(nullptr, L"0");
         },
         L"0 A(A1(A11) A2) B Ba C"},
        {"deleting nodes without and with their items",
         [this](Sample& s) {
             int told = 0;
             Tree->OnDeletion = [&told](TObject*, TTreeNode*) { ++told; };
             s.A1->Delete();  // A11 with it, neither has an item
             EXPECT_EQ(told, 2);
             ASSERT_NE(s.B->ItemId(), nullptr);
             TTreeNode* b1 = Items()->AddChild(s.B, L"B1");
             Items()->AddChild(b1, L"B11");
             s.B->Delete();  // B has its item, its children have none
             // Two deletions were told for A1 and A11, and three more for B, B1 and B11. A node is
             // reported whether or not it ever had a native item.
             EXPECT_EQ(told, 5);
             Items()->Add(nullptr, L"D");
             // The handler holds a reference to told, which ends with this lambda, while the tree
             // goes on to further cases.
             Tree->OnDeletion = nullptr;
         },
         L"A(A2) C D"},
        {"copies of every node",
         [this](Sample& s) {
             s.A->Expand(false);
             auto* other = new TCustomTreeView(Form);
             other->SetParent(Form);
             // The copy is made in a bracket of its own on the other tree, so its nodes may lack
             // items too. Item(2) is A11 in depth-first order, and asking for its handle must
             // bring it and its parents into the window.
             other->Items()->BeginUpdate();
             other->Items()->Assign(Items());
             EXPECT_EQ(other->Items()->Count(), 6);
             EXPECT_TRUE(other->Items()->GetFirstNode()->Expanded());
             EXPECT_EQ(other->Items()->GetNode(other->Items()->Item(2)->ItemId())->Text(), L"A11");
             other->Items()->EndUpdate();
             EXPECT_EQ(SendMessageW(other->Handle(), TVM_GETCOUNT, 0, 0), 6);
             delete other;
         },
         L"A(A1(A11) A2) B C"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        // All cases share one tree. It is emptied and set back to unsorted, as the case with
        // stText would otherwise decide the order in those after it.
        Items()->Clear();
        Tree->SetSortType(stNone);
        // Opened before Sample adds its nodes, so that these may still be without items when Act
        // starts. The later test of runs of siblings does it the other way round.
        Items()->BeginUpdate();
        Sample s(Items());
        c.Act(s);
        // A handle asked for brings the whole window up to date, still inside the bracket.
        ASSERT_NE(Items()->GetFirstNode()->ItemId(), nullptr);
        EXPECT_EQ(Shape(__LINE__), c.Shape);
        Items()->EndUpdate();
        EXPECT_EQ(Shape(__LINE__), c.Shape);
        EXPECT_EQ(SendMessageW(Hwnd(), TVM_GETCOUNT, 0, 0), Items()->Count());
    }
}

// The rows the native control shows, top to bottom (TVGN_NEXTVISIBLE), as nodes.
static std::vector<TTreeNode*> NativeRows(TCustomTreeView* tree) {
    std::vector<TTreeNode*> rows;
    HWND h = tree->Handle();
    // Walks from the first top-level item over the rows that show, passing over what lies in
    // collapsed parents. The result can equal DepthFirst only when every parent is expanded, so
    // FullExpand has to come first. An item unknown to the tree would enter as null and spoil the
    // comparison.
    auto item = reinterpret_cast<HTREEITEM>(SendMessageW(h, TVM_GETNEXTITEM, TVGN_ROOT, 0));
    for (; item; item = reinterpret_cast<HTREEITEM>(
                     SendMessageW(h, TVM_GETNEXTITEM, TVGN_NEXTVISIBLE, reinterpret_cast<LPARAM>(item))))
        rows.push_back(tree->Items()->GetNode(item));
    return rows;
}

static std::vector<TTreeNode*> DepthFirst(TTreeNodes* items) {
    std::vector<TTreeNode*> nodes;
    for (TTreeNode* n = items->GetFirstNode(); n; n = n->GetNext()) nodes.push_back(n);
    return nodes;
}

// Nodes added inside a bracket in front of siblings that have their items already get
// theirs at the bracket's end, a run of siblings at a time: the window's order, sibling by
// sibling and row by row, is the nodes' order, wherever the runs lie (first, between, last,
// in front of other new nodes, below new parents), also when a node between them is being
// deleted as the items are made.
TEST_F(TreeViewTest, NodesAddedInABracketInFrontOfNativeSiblingsKeepTheirOrder) {
    struct Case {
        const char* Name;
        std::function<void(Sample&)> Act;  // inside the bracket; every node of s has its item
        const wchar_t* Shape;
    };
    const Case cases[] = {
        {"before the first, between and after, at the top",
         [this](Sample& s) {
             // AddFirst uses B only to name the level. 0a goes to the front and 0b then goes
             // before it, which gives 0b 0a. Insert keeps the order of the calls instead: AB1 goes
             // before B, then AB2 goes between AB1 and B.
             Items()->AddFirst(s.B, L"0a");
             Items()->AddFirst(s.B, L"0b");
             Items()->Insert(s.B, L"AB1");
             Items()->Insert(s.B, L"AB2");
             Items()->Insert(s.C, L"BC");
             Items()->Add(s.C, L"D");
             Items()->Add(s.C, L"E");
         },
         L"0b 0a A(A1(A11) A2) AB1 AB2 B BC C D E"},
        {"at several levels, in front of new nodes, below new parents",
         [this](Sample& s) {
             Items()->AddChildFirst(s.A, L"A0");
             Items()->Insert(s.A2, L"A15");
             Items()->AddChild(s.A, L"A3");
             Items()->AddChildFirst(s.A1, L"A10");
             Items()->AddChild(s.A11, L"A111");
             // X is new itself, so its children can get items only after it has one, and W is
             // placed in front of a node that has none yet.
             TTreeNode* x = Items()->Insert(s.B, L"X");
             Items()->AddChild(x, L"X2");
             Items()->AddChildFirst(x, L"X1");
             Items()->Insert(x, L"W");
             Items()->AddFirst(s.A, L"0");
             Items()->Insert(Items()->GetFirstNode(), L"00");
             Items()->AddChildFirst(s.C, L"C1");
         },
         L"00 0 A(A0 A1(A10 A11(A111)) A15 A2 A3) W X(X1 X2) B C(C1)"},
        {"a node between new ones deleted while the items are made",
         [this](Sample& s) {
             Items()->Insert(s.B, L"1");
             TTreeNode* gone = Items()->Insert(s.B, L"2");
             Items()->Insert(s.B, L"3");
             Items()->AddFirst(s.A, L"0");
             TTreeNode* first = Items()->GetFirstNode();
             // Asking for a handle makes the waiting items while node 2 is on its way out. Nodes 1
             // and 3 must still end up in order around the gap. The handler uses node 0, which is
             // not being deleted.
             Tree->OnDeletion = [first](TObject*, TTreeNode*) { ASSERT_NE(first->ItemId(), nullptr); };
             gone->Delete();
             Tree->OnDeletion = nullptr;
             Items()->Insert(s.B, L"4");
         },
         L"0 A(A1(A11) A2) 1 3 4 B C"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        Items()->Clear();
        // Added before the bracket is opened, so these nodes have their items and the new ones are
        // placed among them.
        Sample s(Items());
        s.A->Expand(true);
        Items()->BeginUpdate();
        c.Act(s);
        Items()->EndUpdate();
        EXPECT_EQ(Shape(__LINE__), c.Shape);
        Tree->FullExpand();
        EXPECT_EQ(NativeRows(Tree), DepthFirst(Items()));
    }

    // Mixed adding of every kind at random places, bracket after bracket, each one in
    // front of nodes with items made by the brackets before.
    Items()->Clear();
    // The seed is fixed and the standard defines the sequence of this generator, so each run
    // builds the same tree and a failure can be repeated.
    std::mt19937 random(22);
    std::vector<TTreeNode*> nodes{Items()->Add(nullptr, L"root")};
    for (int round = 0; round < 6; ++round) {
        SCOPED_TRACE(testing::Message() << "round " << round);
        Items()->BeginUpdate();
        for (int i = 0; i < 150; ++i) {
            // Nodes are only added in this part, never deleted, so every pointer collected so far
            // can serve as the reference. New nodes join the list at once and may be picked in the
            // same bracket.
            TTreeNode* at = nodes[random() % nodes.size()];
            const String text = IntToStr(round) + L"." + IntToStr(i);
            switch (random() % 5) {
            case 0: nodes.push_back(Items()->Add(at, text)); break;
            case 1: nodes.push_back(Items()->AddFirst(at, text)); break;
            case 2: nodes.push_back(Items()->Insert(at, text)); break;
            case 3: nodes.push_back(Items()->AddChild(at, text)); break;
            default: nodes.push_back(Items()->AddChildFirst(at, text)); break;
            }
        }
        Items()->EndUpdate();
        Shape(__LINE__);
        Tree->FullExpand();
        // Shape has compared each level on its own; this compares the rows across levels. It is an
        // assertion because later rounds build on this one and would only repeat the failure.
        ASSERT_EQ(NativeRows(Tree), DepthFirst(Items()));
        // Rounds 1, 3 and 5 end collapsed, so rounds 2 and 4 add their nodes to a collapsed tree
        // and rounds 3 and 5 to an expanded one.
        if (round % 2) Tree->FullCollapse();
    }
}

// The bracket switches the window's own redrawing off as well (its visible bit): at the end
// the window is as visible as the control is shown, whatever happened to it meanwhile.
TEST_F(TreeViewTest, AnUpdateBracketLeavesTheWindowAsVisibleAsTheControl) {
    Sample s(Items());
    // Reads the window's own style bit. IsWindowVisible would also depend on the parent windows,
    // and so would mix up the state of the form with that of the control.
    const auto visible = [this] { return (GetWindowLongW(Hwnd(), GWL_STYLE) & WS_VISIBLE) != 0; };
    const struct {
        const char* name;
        // The first action runs while the bracket is open, the second after it has been closed.
        // The field shown is the state expected after both.
        std::function<void()> inside, after;
        bool shown;
    } cases[] = {
        {"nothing else", [] {}, [] {}, true},
        {"the control hidden", [this] { Tree->Hide(); }, [] {}, false},
        {"the control hidden, then shown after", [this] { Tree->Hide(); }, [this] { Tree->Show(); }, true},
        {"the control hidden and shown again", [this] { Tree->Hide(); Tree->Show(); }, [] {}, true},
        {"the window made again", [this] { Tree->RecreateWnd(); }, [] {}, true},
        {"the form hidden, then shown after", [this] { Form->Hide(); }, [this] { Form->Show(); }, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Items()->BeginUpdate();
        c.inside();
        Items()->Add(nullptr, L"D");
        Items()->EndUpdate();
        c.after();
        Pump();
        EXPECT_EQ(visible(), c.shown);
        EXPECT_EQ(Tree->Showing(), c.shown);
        if (c.shown) {
            EXPECT_FALSE(IsRectEmpty(Items()->GetFirstNode()->DisplayRect(false)));
        }
        // Brings back the starting state for the next case; without it the case that leaves the
        // control hidden would spoil those after it. Each of the six cases also leaves one node D
        // behind, which the final shape counts.
        Tree->Show();
        Form->Show();
    }
    EXPECT_EQ(Shape(__LINE__), L"A(A1(A11) A2) B C D D D D D D");
}

TEST_F(TreeViewTest, FocusedFollowsTheCaretOfTheFocusedControl) {
    Sample s(Items());
    // The control takes the focus first, since a node is asked here for the focus and not just for
    // the selection.
    Tree->SetFocus();
    Pump();
    s.B->SetSelected(true);
    EXPECT_TRUE(s.B->Focused());
    EXPECT_FALSE(s.A->Focused());
}

namespace {

// A tree view subclass that uses the deletion hook and answers the custom-draw
// notification itself, giving every other notification to the base, as the package's
// tree view does.
class TSubTree : public TCustomTreeView {
public:
    using TCustomTreeView::TCustomTreeView;
    std::vector<String> Deleted;
    int CustomDrawStages = 0;
    void Dispatch(TMessage& Message) override {
        // The message number is tested first, because only a CN_NOTIFY carries a notification
        // header that may be read. Custom drawing is answered here and ends here, so the base does
        // not see it.
        if (Message.Msg == CN_NOTIFY && Message.NMHdr()->code == NM_CUSTOMDRAW) {
            ++CustomDrawStages;
            Message.Result = CDRF_DODEFAULT;
            return;
        }
        if (Message.Msg == CN_NOTIFY) {
            // Returning without this call would keep the base from learning of selections,
            // expansions and deletions made in the native control.
            CNNotify(Message);
            return;
        }
        TCustomTreeView::Dispatch(Message);
    }

protected:
    // Notes the node as text and parent, such as A2<A, or A<- at the top level. Both are read
    // before the node is given to the base, while it is still in its place in the tree.
    void Delete(TTreeNode* Node) override {
        Deleted.push_back(Node->Text() + L"<" + (Node->Parent() ? Node->Parent()->Text() : String(L"-")));
        TCustomTreeView::Delete(Node);
    }
};

}  // namespace

TEST_F(TreeViewTest, DeletingTellsParentBeforeChildrenWhileTheNodesAreWhole) {
    Sample s(Items());
    EventLog log;
    log.Attach(Tree);
    std::vector<String> seen;
    Tree->OnDeletion = [&](TObject* sender, TTreeNode* n) {
        EXPECT_EQ(sender, Tree);
        EXPECT_TRUE(n->Deleting());
        // Records text, level and number of children. A:0:2 means that A still had both its
        // children when it was told, and A11:2:0 that its two ancestors could still be counted.
        seen.push_back(n->Text() + L":" + IntToStr(n->Level()) + L":" + IntToStr(n->Count()));
    };
    s.A->Delete();
    EXPECT_EQ(seen, (Lines{L"A:0:2", L"A1:1:1", L"A11:2:0", L"A2:1:0"}));
    EXPECT_EQ(Shape(__LINE__), L"B C");
    EXPECT_EQ(Items()->Count(), 2);
    seen.clear();
    s.B->Delete();
    // The node is gone and the pointer is cleared, so that a later use by mistake fails at once.
    s.B = nullptr;
    EXPECT_EQ(seen, Lines{L"B:0:0"});
    seen.clear();
    Items()->Add(nullptr, L"D");
    Items()->Clear();
    EXPECT_EQ(seen, (Lines{L"C:0:0", L"D:0:0"}));
    EXPECT_EQ(Items()->Count(), 0);
    EXPECT_EQ(Items()->GetFirstNode(), nullptr);
    EXPECT_EQ(SendMessageW(Hwnd(), TVM_GETCOUNT, 0, 0), 0);
    Tree->OnDeletion = nullptr;
}

TEST_F(TreeViewTest, DestroyingTheTreeTellsTheHookOfEveryNode) {
    auto* tree = new TSubTree(Form);
    tree->SetParent(Form);
    Sample s(tree->Items());
    std::vector<String> events;
    tree->OnDeletion = [&](TObject*, TTreeNode* n) { events.push_back(n->Text()); };
    s.A2->Delete();
    EXPECT_EQ(tree->Deleted, Lines{L"A2<A"});
    tree->Deleted.clear();
    tree->Items()->Clear();
    EXPECT_EQ(tree->Deleted, (Lines{L"A<-", L"A1<A", L"A11<A1", L"B<-", L"C<-"}));
    // Clear has made the pointers in s invalid, so a new sample is built for the destruction. The
    // events are emptied afterwards to leave only what that brings.
    Sample again(tree->Items());
    events.clear();
    delete tree;  // the subclass is gone by then: only the base's event is raised
    // Virtual calls made in a base class destructor reach the base's version, so the override in
    // TSubTree is not called for these six nodes. Its list has gone with the object; the events
    // are a local of the test and can still be read.
    EXPECT_EQ(events, (Lines{L"A", L"A1", L"A11", L"A2", L"B", L"C"}));
}

// An OnDeletion handler that fails while the control goes, alone or with its form, cannot
// stop the destruction (nothing leaves a destructor), but its exception reaches the
// application as every handler's does; the other nodes are still told.
TEST(TreeViewDestroyed, AFailingDeletionHandlerIsReportedToTheApplication) {
    const struct {
        const char* name;
        bool formOnly;  // only the form is deleted, the control goes with it
    } cases[] = {{"the form destroyed", true}, {"the control destroyed", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // This test deletes the form itself and so builds its own, outside the fixture, whose
        // TearDown would delete a form a second time.
        auto* form = new TForm(nullptr);
        form->SetBounds(40, 40, 200, 200);
        auto* tree = new TCustomTreeView(form);
        tree->SetParent(form);
        form->Show();
        Sample s(tree->Items());
        Lines told;
        tree->OnDeletion = [&told](TObject*, TTreeNode* n) {
            told.push_back(n->Text());
            // Thrown for every node, not just the first. The list told is filled before the throw
            // and shows that all six nodes were reached in spite of it.
            throw EInvalidOperation(L"cannot delete " + n->Text());
        };
        // Kept only to compare its value with the reported sender. The tree no longer exists then,
        // so the pointer must not be followed.
        const TObject* sender = tree;
        vtest::ExceptionCatcher caught;
        // When the control goes first, deleting the form afterwards must find it no longer among
        // the components it owns.
        if (!c.formOnly) delete tree;
        delete form;
        // Comes before the checks, so that a report still waiting for the message loop is counted
        // too.
        vtest::PumpMessages();
        EXPECT_EQ(told, (Lines{L"A", L"A1", L"A11", L"A2", L"B", L"C"}));
        ASSERT_EQ(caught.Count(), 1u) << "the first failure is reported, once";
        EXPECT_EQ(caught.Exceptions()[0].Message, "cannot delete A");
        EXPECT_EQ(caught.Exceptions()[0].Sender, sender);
    }
}

TEST_F(TreeViewTest, SubclassAnswersCustomDrawAndTheBaseTheRest) {
    auto* tree = new TSubTree(Form);
    tree->SetParent(Form);
    tree->SetBounds(8, 8, 200, 200);
    Sample s(tree->Items());
    std::vector<TTreeNode*> changes;
    tree->OnChange = [&](TObject*, TTreeNode* n) { changes.push_back(n); };
    tree->SetSelected(s.B);
    EXPECT_EQ(changes, std::vector<TTreeNode*>{s.B});
    // UpdateWindow paints the invalid area at once, without a pump, and the native control asks
    // for custom drawing while it paints. The count is only compared with zero, as the number of
    // stages is the control's affair.
    InvalidateRect(tree->Handle(), nullptr, TRUE);
    UpdateWindow(tree->Handle());
    EXPECT_GT(tree->CustomDrawStages, 0);
    delete tree;
}

TEST_F(TreeViewTest, DeletingTheSelectedNodeMovesTheSelection) {
    Sample s(Items());
    s.B->SetSelected(true);
    std::vector<TTreeNode*> changes;
    Tree->OnChange = [&](TObject*, TTreeNode* n) { changes.push_back(n); };
    s.B->Delete();
    EXPECT_NE(Tree->Selected(), nullptr);
    // Whether the native control reports the new selection is left open. If it does, the last
    // event has to name the node that is selected now, not the deleted one.
    if (!changes.empty()) {
        EXPECT_EQ(changes.back(), Tree->Selected());
    }
    EXPECT_EQ(Shape(__LINE__), L"A(A1(A11) A2) C");
}

TEST_F(TreeViewTest, AnItemDeletedPastTheNodesTakesItsNodeAlong) {
    Sample s(Items());
    std::vector<String> seen;
    Tree->OnDeletion = [&](TObject*, TTreeNode* n) { seen.push_back(n->Text()); };
    // Sent straight to the window and not through the node, so the tree learns of it only from the
    // control's notifications. A1 takes A11 along, which leaves four of the six nodes.
    SendMessageW(Hwnd(), TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(s.A1->ItemId()));
    Pump();
    // In the order the native control reports the items (Wine: children first).
    std::sort(seen.begin(), seen.end());
    EXPECT_EQ(seen, (Lines{L"A1", L"A11"}));
    EXPECT_EQ(Items()->Count(), 4);
    EXPECT_EQ(Shape(__LINE__), L"A(A2) B C");
    Tree->OnDeletion = nullptr;
}

// Handlers of the tree's own events that delete nodes, the node of the event among them:
// nothing may crash, and the structure must stay in step with the window. (Each handler
// deletes once: deleting the selected node moves the selection, which raises the
// selection events again.)
TEST_F(TreeViewTest, DeletingNodesInsideTheTreesOwnEvents) {
    // Static, so that handlers without captures can use it. std::exchange sets it before Delete is
    // called; a handler entered again by that very deletion then finds it set and does nothing.
    static bool once;
    struct Case {
        const char* name;
        std::function<void(TCustomTreeView*, Sample&)> arm;  // installs the handler
        std::function<void(TCustomTreeView*, Sample&)> act;  // triggers the event
        const wchar_t* shape;
    } cases[] = {
        {"OnChange deletes the new selection",
         [](TCustomTreeView* t, Sample&) {
             t->OnChange = [](TObject*, TTreeNode* n) { if (n && !std::exchange(once, true)) n->Delete(); };
         },
         [](TCustomTreeView* t, Sample& s) { t->SetSelected(s.B); }, L"A(A1(A11) A2) C"},
        {"OnChanging deletes the node about to be selected",
         [](TCustomTreeView* t, Sample&) {
             t->OnChanging = [](TObject*, TTreeNode* n, bool&) { if (n && !std::exchange(once, true)) n->Delete(); };
         },
         [](TCustomTreeView* t, Sample& s) { t->SetSelected(s.C); }, L"A(A1(A11) A2) B"},
        {"OnChanging deletes the old selection",
         [](TCustomTreeView* t, Sample&) {
             // With nothing selected this does nothing, so selecting B leaves the tree whole.
             // Selecting C then finds B as the old selection and deletes it while the change is
             // still under way.
             t->OnChanging = [t](TObject*, TTreeNode*, bool&) { if (TTreeNode* old = t->Selected()) old->Delete(); };
         },
         [](TCustomTreeView* t, Sample& s) {
             t->SetSelected(s.B);
             t->SetSelected(s.C);
         },
         L"A(A1(A11) A2) C"},
        {"OnDeletion deletes an unrelated node, itself and its parent",
         [](TCustomTreeView* t, Sample& s) {
             t->OnDeletion = [&s](TObject*, TTreeNode* n) {
                 // Deleting A1 reaches A11 second. Its handler then asks for A11 again, which is
                 // already being deleted, for the unrelated C, and for A, whose subtree the
                 // running deletion is working in. Only B remains.
                 if (n == s.A11) {
                     n->Delete();
                     s.C->Delete();
                     s.A->Delete();
                 }
             };
         },
         [](TCustomTreeView*, Sample& s) { s.A1->Delete(); }, L"B"},
        {"OnDeletion clears the tree while a top-level subtree is deleted",
         [](TCustomTreeView* t, Sample& s) {
             t->OnDeletion = [t, &s](TObject*, TTreeNode* n) {
                 // The running deletion of A has told A and now tells A1. Clearing the tree here
                 // takes away the rest of the work, including the nodes after A, so the expected
                 // shape is empty.
                 if (n == s.A1) t->Items()->Clear();
             };
         },
         [](TCustomTreeView*, Sample& s) { s.A->Delete(); }, L""},
        {"OnExpanding deletes the node being expanded",
         [](TCustomTreeView* t, Sample&) { t->OnExpanding = [](TObject*, TTreeNode* n, bool&) { n->Delete(); }; },
         [](TCustomTreeView* t, Sample& s) {
             s.A->SetSelected(true);
             SendMessageW(t->Handle(), WM_KEYDOWN, VK_RIGHT, 0);
         },
         L"B C"},
        {"OnCollapsed clears the tree",
         [](TCustomTreeView* t, Sample&) { t->OnCollapsed = [t](TObject*, TTreeNode*) { t->Items()->Clear(); }; },
         [](TCustomTreeView* t, Sample& s) {
             // A has to be open for the left arrow to collapse it; on a collapsed node the key
             // would raise no OnCollapsed.
             s.A->Expand(false);
             s.A->SetSelected(true);
             SendMessageW(t->Handle(), WM_KEYDOWN, VK_LEFT, 0);
         },
         L""},
        {"A click that selects a row whose OnChange deletes it",
         [](TCustomTreeView* t, Sample&) {
             t->OnChange = [](TObject*, TTreeNode* n) { if (n && !std::exchange(once, true)) n->Delete(); };
         },
         [](TCustomTreeView* t, Sample& s) {
             // Uses the rectangle of the text, since a click there selects the row, and aims two
             // pixels in at half its height. The button is released at the same point, where the
             // deleted row no longer stands.
             const TRect r = s.B->DisplayRect(true);
             const LPARAM at = MAKELPARAM(r.Left + 2, (r.Top + r.Bottom) / 2);
             SendMessageW(t->Handle(), WM_LBUTTONDOWN, MK_LBUTTON, at);
             SendMessageW(t->Handle(), WM_LBUTTONUP, 0, at);
         },
         L"A(A1(A11) A2) C"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Items()->Clear();
        Sample s(Items());
        once = false;
        c.arm(Tree, s);
        c.act(Tree, s);
        // Comes before the handlers are removed, so that anything the event has posted still meets
        // them.
        Pump();
        // The handlers may refer to s, which ends with this round, and would act again on the
        // checks below and on the Clear of the next case.
        Tree->OnChange = nullptr;
        Tree->OnChanging = nullptr;
        Tree->OnDeletion = nullptr;
        Tree->OnExpanding = nullptr;
        Tree->OnCollapsed = nullptr;
        EXPECT_EQ(Shape(__LINE__), c.shape);
        // The tree goes on working.
        TTreeNode* extra = Items()->Add(nullptr, L"Z");
        extra->SetSelected(true);
        EXPECT_EQ(Tree->Selected(), extra);
    }
}

TEST_F(TreeViewTest, SortingKeepsTheWindowInStep) {
    TTreeNode* p = Items()->Add(nullptr, L"p");
    for (const wchar_t* t : {L"delta", L"Bravo", L"alpha", L"Charlie", L"bravo"}) Items()->AddChild(p, t);
    Items()->Add(nullptr, L"a");
    // Sorts only the children of p, so p stays before a at the top. The comparison does not go by
    // character codes: these would put both capitals, Bravo and Charlie, before alpha.
    p->AlphaSort();
    EXPECT_EQ(Shape(__LINE__), L"p(alpha Bravo bravo Charlie delta) a");
    Tree->AlphaSort(false);
    EXPECT_EQ(Shape(__LINE__), L"a p(alpha Bravo bravo Charlie delta)");
    // OnCompare decides when assigned: longest text first.
    Tree->OnCompare = [](TObject*, TTreeNode* a, TTreeNode* b, int, int& c) {
        // Negative when a has the longer text and so comes first: for Charlie and alpha it is 5 -
        // 7 = -2. The other four children all have five letters and compare equal, and they keep
        // the order they had.
        c = static_cast<int>(b->Text().size()) - static_cast<int>(a->Text().size());
    };
    Tree->AlphaSort(true);
    EXPECT_EQ(Shape(__LINE__), L"a p(Charlie alpha Bravo bravo delta)");
    Tree->OnCompare = nullptr;
    // The factor of -1 reaches the comparison as data and turns the order round. compare goes by
    // character code, where capitals come before small letters, so reversed they come last: delta,
    // bravo, alpha, Charlie, Bravo.
    Tree->CustomSort([](TTreeNode* a, TTreeNode* b, int data) { return data * a->Text().compare(b->Text()); }, -1);
    EXPECT_EQ(Shape(__LINE__), L"p(delta bravo alpha Charlie Bravo) a");
    EXPECT_EQ(p->Item(0)->Index(), 0);
    EXPECT_EQ(p->Item(4)->getPrevSibling(), p->Item(3));
}

TEST_F(TreeViewTest, SortedTreesPlaceNewAndRenamedNodes) {
    Tree->SetSortType(stText);
    for (const wchar_t* t : {L"m", L"C", L"x", L"a"}) Items()->Add(nullptr, t);
    // Sorting outranks the requested place: z is asked for at the front and still ends up last.
    Items()->AddFirst(nullptr, L"z");
    EXPECT_EQ(Shape(__LINE__), L"a C m x z");
    // The first node is a. Renamed to y it has to leave its place and go between x and z, in the
    // nodes and in the window.
    Items()->GetFirstNode()->SetText(L"y");
    EXPECT_EQ(Shape(__LINE__), L"C m x y z");
    // Switching sorting on sorts what is there.
    Tree->SetSortType(stNone);
    // Without sorting the request counts again, so k stays in front of C until sorting is switched
    // on.
    Items()->AddFirst(nullptr, L"k");
    EXPECT_EQ(Shape(__LINE__), L"k C m x y z");
    Tree->SetSortType(stBoth);
    EXPECT_EQ(Shape(__LINE__), L"C k m x y z");
}

#if HOST_FLAVOUR >= 40
TEST_F(TreeViewTest, CustomDrawEventsSeeEveryRowWithTheCanvasBound) {
    // A is collapsed, so only the three top-level rows are drawn and reported.
    Sample s(Items());
    Tree->SetFocus();
    s.B->SetSelected(true);
    Pump();
    int cycles = 0;
    std::vector<String> rows;
    TRect cycleRect;
    Tree->OnCustomDraw = [&](TCustomTreeView* sender, const TRect& r, bool& defaultDraw) {
        EXPECT_EQ(sender, Tree);
        EXPECT_TRUE(defaultDraw);
        EXPECT_TRUE(sender->Canvas()->HandleAllocated());
        cycleRect = r;
        ++cycles;
    };
    Tree->OnCustomDrawItem = [&](TCustomTreeView* sender, TTreeNode* n, TCustomDrawState state, bool& defaultDraw) {
        EXPECT_TRUE(defaultDraw);
        EXPECT_TRUE(sender->Canvas()->HandleAllocated());
        // The star marks the row reported as selected, so the one list checks the order of the
        // rows and their state together.
        rows.push_back(n->Text() + (state.Contains(cdsSelected) ? L"*" : L""));
        if (n->Text() == L"C") sender->Canvas()->Brush()->SetColor(clRed);
    };
    InvalidateRect(Hwnd(), nullptr, TRUE);
    UpdateWindow(Hwnd());
    EXPECT_EQ(cycles, 1);
    EXPECT_EQ(cycleRect, Tree->ClientRect());
    EXPECT_EQ(rows, (Lines{L"A", L"B*", L"C"}));
    // The canvas has a device context only while the control paints, and must have let go of it by
    // the time UpdateWindow returns.
    EXPECT_FALSE(Tree->Canvas()->HandleAllocated());
    // The brush colour set for C became the background of its text.
    const TRect text = s.C->DisplayRect(true);
    HDC dc = GetDC(Hwnd());
    // One pixel in from the corner of the text rectangle lies in the margin round the letters, and
    // so shows the background colour and not the text.
    const COLORREF behindText = GetPixel(dc, text.Left + 1, text.Top + 1);
    ReleaseDC(Hwnd(), dc);
    EXPECT_EQ(behindText, RGB(255, 0, 0));

    // A cycle handler that declines default drawing gets no row events.
    Tree->OnCustomDraw = [&](TCustomTreeView*, const TRect&, bool& defaultDraw) { defaultDraw = false; };
    rows.clear();
    InvalidateRect(Hwnd(), nullptr, TRUE);
    UpdateWindow(Hwnd());
    EXPECT_TRUE(rows.empty());
}
#else
// The 3.x tree view has no custom drawing: the platform's notification gets the default
// answer, so the native control draws every row itself.
TEST_F(TreeViewTest, CustomDrawGetsTheDefaultAnswer) {
    Sample s(Items());
    // The notification is built by hand and given to the control directly, so the answer to each
    // stage can be read as the result without painting anything.
    NMTVCUSTOMDRAW cd{};
    cd.nmcd.hdr.hwndFrom = Hwnd();
    cd.nmcd.hdr.code = NM_CUSTOMDRAW;
    for (DWORD stage : {DWORD(CDDS_PREPAINT), DWORD(CDDS_ITEMPREPAINT)}) {
        cd.nmcd.dwDrawStage = stage;
        cd.nmcd.dwItemSpec = reinterpret_cast<DWORD_PTR>(s.A->ItemId());
        EXPECT_EQ(Tree->Perform(CN_NOTIFY, 0, reinterpret_cast<LPARAM>(&cd)), CDRF_DODEFAULT) << stage;
    }
}
#endif

TEST_F(TreeViewTest, ImagesReachTheWindowAndAreDroppedWhenTheListGoes) {
    auto* images = new TImageList(nullptr, 16, 16);
    Tree->SetImages(images);
    EXPECT_EQ(Tree->Images(), images);
    EXPECT_EQ(reinterpret_cast<HIMAGELIST>(SendMessageW(Hwnd(), TVM_GETIMAGELIST, TVSIL_NORMAL, 0)), images->Handle());
    // The new window knows nothing of the list, so the tree has to hand it over again.
    Tree->RecreateWnd();
    EXPECT_EQ(reinterpret_cast<HIMAGELIST>(SendMessageW(Hwnd(), TVM_GETIMAGELIST, TVSIL_NORMAL, 0)), images->Handle());
    // The list goes before the tree that uses it. The tree must drop its pointer and also take the
    // list from the window, which would otherwise draw with a handle that no longer exists.
    delete images;
    EXPECT_EQ(Tree->Images(), nullptr);
    EXPECT_EQ(SendMessageW(Hwnd(), TVM_GETIMAGELIST, TVSIL_NORMAL, 0), 0);
}

TEST_F(TreeViewTest, ImageIndexesAreHandedToTheWindowWhenItAsks) {
    Sample s(Items());
    s.B->SetImageIndex(2);
    s.B->SetSelectedIndex(5);
    std::vector<String> asked;
    Tree->OnGetImageIndex = [&](TObject*, TTreeNode* n) { asked.push_back(n->Text()); };
    NMTVDISPINFOW di{};
    di.hdr.hwndFrom = Hwnd();
    di.hdr.idFrom = 0;
    di.hdr.code = TVN_GETDISPINFOW;
    // Asks for both indexes in one notification. Each has to be filled from the node, while
    // OnGetImageIndex is raised just once for the pair.
    di.item.mask = TVIF_IMAGE | TVIF_SELECTEDIMAGE;
    di.item.hItem = s.B->ItemId();
    Tree->Perform(CN_NOTIFY, 0, reinterpret_cast<LPARAM>(&di));
    EXPECT_EQ(di.item.iImage, 2);
    EXPECT_EQ(di.item.iSelectedImage, 5);
    EXPECT_EQ(asked, Lines{L"B"});
}

TEST_F(TreeViewTest, AssignCopiesTheNodes) {
    Sample s(Items());
    s.A->Expand(false);
    s.A2->SetStateIndex(4);
    auto* other = new TCustomTreeView(Form);
    other->SetParent(Form);
    other->Items()->Assign(Items());
    TTreeNodes* copy = other->Items();
    // An assertion, because the lines below use indexes up to 3. In depth-first order Item(2) is
    // A11, two levels down, and Item(3) is A2.
    ASSERT_EQ(copy->Count(), 6);
    EXPECT_EQ(copy->Item(3)->Text(), L"A2");
    EXPECT_EQ(copy->Item(3)->StateIndex(), 4);
    EXPECT_EQ(copy->Item(2)->Level(), 2);
    EXPECT_TRUE(copy->GetFirstNode()->Expanded());
    delete other;
}

namespace {

// A tree view that publishes the base's declared properties again, as the package does.
class TPublishedTree : public TCustomTreeView {
public:
    using TCustomTreeView::TCustomTreeView;
    // The same name as the one given to the class builder below; the two have to stay equal.
    String ClassName() const override { return L"TPublishedTree"; }
    static const TClassInfo& StaticClassInfo() {
        // Built on the first call and kept for the life of the program, so every caller gets a
        // reference to the same object. Only the properties named in Republish are published
        // again.
        static const TClassInfo info =
            TClassBuilder<TPublishedTree, TCustomTreeView>(L"TPublishedTree")
                .Republish({L"AutoExpand", L"ChangeDelay", L"HideSelection", L"Images", L"Indent", L"Items",
                            L"ReadOnly", L"SortType", L"OnChange", L"OnDeletion"})
                .Build();
        return info;
    }
    const TClassInfo* ClassInfo() const override { return &StaticClassInfo(); }
};

}  // namespace

TEST_F(TreeViewTest, DeclaredPropertiesCanBePublishedAgainAndStream) {
    // A static local is set up once, so the class is registered a single time even when the test
    // is repeated in one process.
    static const bool registered = [] {
        RegisterClass(TPublishedTree::StaticClassInfo());
        return true;
    }();
    (void)registered;
    EXPECT_EQ(TCustomTreeView::StaticClassInfo().FindProperty(L"Indent"), nullptr) << "declared, not published";
    ASSERT_NE(TCustomTreeView::StaticClassInfo().FindDeclared(L"Items"), nullptr);
    // Has neither owner nor parent and lives on the stack. No window is involved, so what is
    // streamed has to come from the properties and the nodes alone.
    TPublishedTree tree(nullptr);
    tree.SetName(L"Tree1");
    tree.SetIndent(25);
    tree.SetReadOnly(true);
    // Set before the nodes are added, so a goes before b although it comes later. The depth-first
    // order is a, b, b1, which is why the copy is expected to have a at 0 and b1 at 2.
    tree.SetSortType(stText);
    TTreeNode* b = tree.Items()->Add(nullptr, L"b");
    tree.Items()->AddChild(b, L"b1")->SetStateIndex(2);
    tree.Items()->Add(nullptr, L"a");
    const String text = ComponentToText(&tree);
    for (const Char* expected : {L"Indent = 25", L"ReadOnly = True", L"SortType = stText", L"Items = <"})
        EXPECT_NE(text.find(expected), String::npos) << ToUtf8(expected) << "\n" << ToUtf8(text);
    // These were left alone, and a property that has its default value is not written.
    for (const Char* absent : {L"AutoExpand", L"ChangeDelay", L"HideSelection"})
        EXPECT_EQ(text.find(absent), String::npos) << ToUtf8(absent) << " has its default";
    // A fresh object with default values, so the values checked below can only have come from the
    // text.
    TPublishedTree back(nullptr);
    ReadComponentText(text, &back);
    EXPECT_EQ(back.Indent(), 25);
    EXPECT_TRUE(back.ReadOnly());
    EXPECT_EQ(back.SortType(), stText);
    ASSERT_EQ(back.Items()->Count(), 3);
    EXPECT_EQ(back.Items()->Item(0)->Text(), L"a");
    EXPECT_EQ(back.Items()->Item(2)->Text(), L"b1");
    EXPECT_EQ(back.Items()->Item(2)->StateIndex(), 2);
}
