// Copying the nodes of one tree into another.
#include "host/ComCtrls.h"

#include <gtest/gtest.h>

using namespace host;

// Copies small trees with Assign and checks that each copy takes its own original's expanded
// state, and that an exception during the copy leaves no update open.
TEST(TreeViewAssign, ExpansionFollowsEachOriginalIntoASortedTree) {
    TCustomTreeView source(nullptr), target(nullptr);
    TTreeNode* b = source.Items()->Add(nullptr, L"B");
    source.Items()->AddChild(b, L"C");
    TTreeNode* a = source.Items()->Add(nullptr, L"A");
    source.Items()->AddChild(a, L"D");
    // Only B, first in the source, is expanded; matching by position would wrongly expand A, first
    // in the target.
    b->Expand(false);
    ASSERT_TRUE(b->Expanded());
    ASSERT_FALSE(a->Expanded());

    target.SetSortType(stText);  // the copies land in another order: A, B
    target.Items()->Assign(source.Items());
    TTreeNode* first = target.Items()->GetFirstNode();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->Text(), L"A");
    EXPECT_FALSE(first->Expanded());
    TTreeNode* second = first->getNextSibling();
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->Text(), L"B");
    EXPECT_TRUE(second->Expanded());
}

TEST(TreeViewAssign, AThrowingExpandHandlerEndsTheUpdateAllTheSame) {
    TCustomTreeView source(nullptr), target(nullptr);
    TTreeNode* b = source.Items()->Add(nullptr, L"B");
    source.Items()->AddChild(b, L"C");
    b->Expand(false);
    // Set on the target alone; it fires when Assign expands the copy of B.
    target.OnExpanding = [](TObject*, TTreeNode*, bool&) { throw Exception(L"refused"); };
    EXPECT_THROW(target.Items()->Assign(source.Items()), Exception);
    // A count left above zero would keep the target in its update.
    EXPECT_EQ(target.Items()->UpdateCount(), 0);
}
