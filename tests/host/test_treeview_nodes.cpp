// The window-free node structure of the tree view: indexes, levels, siblings and
// depth-first steps, checked against a plain model after every kind of change.
#include "host/ComCtrlsNodes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>
#include <vector>

using namespace host;

namespace {

// Adds a number to a bare node so that failures can name it and sorts have something to compare.
struct N : TreeNodeCore {
    explicit N(int id) : TreeNodeCore(NodeTag{}), Id(id) {}
    int Id;
};

// The cast is unchecked: it holds for nodes made by Forest::Add, but Root is a plain TreeNodeCore
// and must not be passed here.
N* AsN(TreeNodeCore* c) { return static_cast<N*>(c); }

// A small forest with a root and a store that owns the nodes.
struct Forest {
    // Declared before Store, so the nodes are destroyed first, while Root still exists.
    TreeNodeCore Root;
    std::vector<std::unique_ptr<N>> Store;

    // A negative index appends. The Id is the store's size before the push, so the first node gets
    // 0. Detached nodes stay in Store, which keeps their pointers valid and their Ids unused by
    // later nodes.
    N* Add(TreeNodeCore* parent, int index = -1) {
        Store.push_back(std::make_unique<N>(static_cast<int>(Store.size())));
        N* n = Store.back().get();
        parent->CoreInsertChild(index < 0 ? parent->CoreCount() : index, n);
        return n;
    }

    // The depth-first order computed the slow way, by recursion over the child vectors.
    void Order(const TreeNodeCore* c, std::vector<const TreeNodeCore*>& out) const {
        // A node is pushed before its children, and c itself is not pushed. Called on Root, the
        // list therefore starts at the first top-level node.
        for (int i = 0; i < c->CoreCount(); ++i) {
            out.push_back(c->CoreChild(i));
            Order(c->CoreChild(i), out);
        }
    }

    // Every answer of the structure equals the one computed by searching.
    void Check(int line) const {
        // A failed ASSERT below reports a line of this helper and leaves only Check, so the trace
        // names the calling line.
        SCOPED_TRACE(testing::Message() << "checked from line " << line);
        std::vector<const TreeNodeCore*> order;
        Order(&Root, order);
        for (std::size_t k = 0; k < order.size(); ++k) {
            const TreeNodeCore* n = order[k];
            const TreeNodeCore* p = n->CoreParent();
            // Stays -1 if the parent does not list the node, which would expose a parent link
            // without a matching child entry.
            int slow = -1;
            for (int i = 0; i < p->CoreCount(); ++i)
                if (p->CoreChild(i) == n) slow = i;
            ASSERT_EQ(n->CoreIndex(), slow) << "node " << static_cast<const N*>(n)->Id;
            ASSERT_EQ(n->CoreLevel(), p->CoreLevel() + 1);
            ASSERT_EQ(n->CoreNextSibling(), slow + 1 < p->CoreCount() ? p->CoreChild(slow + 1) : nullptr);
            ASSERT_EQ(n->CorePrevSibling(), slow > 0 ? p->CoreChild(slow - 1) : nullptr);
            // The neighbours in the recursive order are the expected steps. At either end the
            // answer is null, so stepping back from the first node does not yield the root.
            ASSERT_EQ(n->CoreNext(), k + 1 < order.size() ? order[k + 1] : nullptr);
            ASSERT_EQ(n->CorePrev(), k > 0 ? order[k - 1] : nullptr);
        }
    }
};

}  // namespace

TEST(TreeNodeCore, EmptyRootAndSingleNode) {
    Forest f;
    EXPECT_TRUE(f.Root.CoreIsRoot());
    EXPECT_EQ(f.Root.CoreLevel(), -1);
    EXPECT_EQ(f.Root.CoreFirstChild(), nullptr);
    // The root is nobody's child, so it has no index, and its level of -1 puts its children at
    // level 0.
    EXPECT_EQ(f.Root.CoreIndex(), -1);
    EXPECT_EQ(f.Root.CoreNext(), nullptr);
    N* a = f.Add(&f.Root);
    EXPECT_EQ(a->CoreLevel(), 0);
    EXPECT_EQ(a->CoreIndex(), 0);
    EXPECT_EQ(a->CoreNext(), nullptr);
    EXPECT_EQ(a->CorePrev(), nullptr);
    EXPECT_EQ(a->CoreParent(), &f.Root);
}

TEST(TreeNodeCore, DepthFirstStepsClimbOutOfDeepSubtrees) {
    Forest f;
    N* a = f.Add(&f.Root);
    N* a1 = f.Add(a);
    N* a11 = f.Add(a1);
    N* a111 = f.Add(a11);
    N* b = f.Add(&f.Root);
    EXPECT_EQ(a111->CoreLevel(), 3);
    // a111, a11 and a1 have no next sibling, so the step climbs to a and takes its sibling b.
    // Going back from b descends to the deepest last node under a.
    EXPECT_EQ(a111->CoreNext(), b);
    EXPECT_EQ(b->CorePrev(), a111);
    EXPECT_EQ(a->CoreDeepestLast(), a111);
    EXPECT_TRUE(a111->CoreHasAncestor(a));
    EXPECT_FALSE(b->CoreHasAncestor(a));
    f.Check(__LINE__);
}

TEST(TreeNodeCore, InsertsAtFrontMiddleAndEndKeepIndexesRight) {
    Forest f;
    std::vector<N*> kids;
    for (int i = 0; i < 10; ++i) kids.push_back(f.Add(&f.Root));
    f.Check(__LINE__);
    // An index asked before the others after an insert at the front.
    N* front = f.Add(&f.Root, 0);
    EXPECT_EQ(front->CoreIndex(), 0);
    EXPECT_EQ(kids[0]->CoreIndex(), 1);
    EXPECT_EQ(kids[9]->CoreIndex(), 10);
    f.Add(&f.Root, 5);
    // Position 5 was held by kids[4], because the front insert had moved each of the ten up by
    // one. kids[3] stays at 4 and kids[4] moves to 6.
    EXPECT_EQ(kids[3]->CoreIndex(), 4);
    EXPECT_EQ(kids[4]->CoreIndex(), 6);
    f.Check(__LINE__);
}

TEST(TreeNodeCore, DetachRenumbersTheFollowingSiblings) {
    Forest f;
    std::vector<N*> kids;
    for (int i = 0; i < 6; ++i) kids.push_back(f.Add(&f.Root));
    N* sub = f.Add(kids[2]);
    kids[0]->CoreDetach();
    EXPECT_FALSE(kids[0]->CoreAttached());
    EXPECT_EQ(kids[0]->CoreIndex(), -1);
    // The last sibling is asked before the first, so its number must be right without the earlier
    // ones having been queried.
    EXPECT_EQ(kids[5]->CoreIndex(), 4);
    EXPECT_EQ(kids[1]->CoreIndex(), 0);
    kids[2]->CoreDetach();  // with its subtree
    // Detaching cuts only the link above kids[2]; its own child stays attached to it. The top
    // level is now kids 1, 3, 4, 5, so kids[3] has index 1.
    EXPECT_EQ(sub->CoreParent(), kids[2]);
    EXPECT_EQ(kids[3]->CoreIndex(), 1);
    EXPECT_EQ(kids[1]->CoreNext(), kids[3]);
    f.Check(__LINE__);
    // Re-inserting a detached subtree gives its nodes the new levels.
    kids[4]->CoreInsertChild(0, kids[2]);
    // kids[4] is at level 0, so the moved node is now at 1 and its child at 2.
    EXPECT_EQ(kids[2]->CoreLevel(), 1);
    EXPECT_EQ(sub->CoreLevel(), 2);
    f.Check(__LINE__);
}

TEST(TreeNodeCore, SortIsStableAndRenumbers) {
    Forest f;
    const int keys[] = {3, 1, 2, 1, 3, 0};
    std::vector<N*> kids;
    for (int k : keys) {
        kids.push_back(f.Add(&f.Root));
        // The tens hold the key and the units the insertion position from 1, giving 31, 12, 23,
        // 14, 35, 6. The sort compares only the tens, so the units reveal whether equal keys kept
        // their order.
        kids.back()->Id = k * 10 + static_cast<int>(kids.size());
    }
    f.Root.CoreSortChildren([](TreeNodeCore* a, TreeNodeCore* b) { return AsN(a)->Id / 10 < AsN(b)->Id / 10; });
    std::vector<int> ids;
    for (int i = 0; i < f.Root.CoreCount(); ++i) ids.push_back(AsN(f.Root.CoreChild(i))->Id);
    // 12 before 14 and 31 before 35 show the stability.
    EXPECT_EQ(ids, (std::vector<int>{6, 12, 14, 23, 31, 35}));
    EXPECT_EQ(kids[5]->CoreIndex(), 0);
    EXPECT_EQ(kids[0]->CoreIndex(), 4);
    f.Check(__LINE__);
}

// Random inserts, detaches and sorts in many orders, with queries in between that leave
// the cached indexes in every state of validity.
TEST(TreeNodeCore, RandomChangesAgreeWithTheSlowAnswers) {
    // A fixed seed repeats the same engine sequence on every run, so a failure can be reproduced
    // with the same standard library.
    std::mt19937 rng(20240611);
    Forest f;
    std::vector<N*> live;
    // Returns 0 to n - 1. n must be at least 1, since n - 1 would wrap around for 0.
    auto pick = [&](std::size_t n) { return std::uniform_int_distribution<std::size_t>(0, n - 1)(rng); };
    for (int step = 0; step < 1500; ++step) {
        const int what = static_cast<int>(pick(10));
        // Of ten draws, 0 to 5 insert, 6 and 7 detach, 8 sorts and 9 queries. An empty list forces
        // an insert, so the other branches can pick from live.
        if (what < 6 || live.empty()) {
            TreeNodeCore* parent = live.empty() || pick(4) == 0 ? static_cast<TreeNodeCore*>(&f.Root) : live[pick(live.size())];
            // The extra 1 admits the position after the last child and keeps the range non-empty
            // for a childless parent.
            const int at = static_cast<int>(pick(static_cast<std::size_t>(parent->CoreCount()) + 1));
            live.push_back(f.Add(parent, at));
        } else if (what < 8) {
            N* n = live[pick(live.size())];
            n->CoreDetach();
            // Drop the detached subtree from the live list.
            std::vector<N*> kept;
            // Works after the detach because the subtree keeps its inner parent links, so
            // descendants still find n above them.
            for (N* x : live)
                if (x != n && !x->CoreHasAncestor(n)) kept.push_back(x);
            live.swap(kept);
        } else if (what == 8) {
            TreeNodeCore* parent = pick(3) == 0 ? static_cast<TreeNodeCore*>(&f.Root) : live[pick(live.size())];
            // Taking Ids modulo 7 produces many ties, for example 0, 7 and 14.
            parent->CoreSortChildren([](TreeNodeCore* a, TreeNodeCore* b) { return AsN(a)->Id % 7 < AsN(b)->Id % 7; });
        } else {
            // A few scattered queries, so later changes meet partly renewed numbers.
            for (int q = 0; q < 3 && !live.empty(); ++q) live[pick(live.size())]->CoreIndex();
        }
        // The full comparison asks every attached node for its index. Running it only at steps 0,
        // 50 and so on leaves the steps between with just the scattered queries.
        if (step % 50 == 0) f.Check(__LINE__);
    }
    f.Check(__LINE__);
}

TEST(ItemHandleMap, FindsInsertedHandlesOnlyAcrossGrowthAndErasure) {
    ItemHandleMap<int> map;
    std::vector<int> values(5000);
    // Made-up, non-null keys 16 apart; the test never dereferences them.
    auto handle = [](int i) { return reinterpret_cast<const void*>(static_cast<std::uintptr_t>(0x10000 + i * 16)); };
    EXPECT_EQ(map.Find(handle(0)), nullptr);
    EXPECT_EQ(map.Find(nullptr), nullptr);
    for (int i = 0; i < 5000; ++i) map.Insert(handle(i), &values[static_cast<std::size_t>(i)]);
    EXPECT_EQ(map.Size(), 5000u);
    for (int i = 0; i < 5000; i += 2) EXPECT_TRUE(map.Erase(handle(i)));
    EXPECT_FALSE(map.Erase(handle(0)));
    EXPECT_FALSE(map.Erase(handle(7000)));
    // Erased slots are reused and do not hide entries behind them.
    for (int i = 5000; i < 8000; ++i) map.Insert(handle(i), &values[static_cast<std::size_t>(i % 5000)]);
    for (int i = 0; i < 8000; ++i) {
        // The even handles below 5000 were erased and the later 3000 all inserted, so 2500 + 3000
        // = 5500 entries should be found.
        const bool present = i >= 5000 || i % 2 == 1;
        ASSERT_EQ(map.Find(handle(i)) != nullptr, present) << i;
        if (present) {
            ASSERT_EQ(map.Find(handle(i)), &values[static_cast<std::size_t>(i % 5000)]) << i;
        }
    }
    map.Clear();
    EXPECT_EQ(map.Size(), 0u);
    EXPECT_EQ(map.Find(handle(1)), nullptr);
}

TEST(FixedPool, ReusesFreedSlotsAndReleasesOnlyWhenEmpty) {
    FixedPool<24, 8, 4> pool;
    std::vector<void*> got;
    for (int i = 0; i < 9; ++i) got.push_back(pool.Allocate());
    // Four slots to a block: nine allocations fill two blocks and start a third.
    EXPECT_EQ(pool.Blocks(), 3u);
    EXPECT_EQ(pool.InUse(), 9u);
    for (void* p : got) EXPECT_EQ(reinterpret_cast<std::uintptr_t>(p) % 8, 0u);
    // Sorting brings equal addresses together, so adjacent_find detects any duplicate.
    std::sort(got.begin(), got.end());
    EXPECT_EQ(std::adjacent_find(got.begin(), got.end()), got.end()) << "a slot was handed out twice";
    void* freed = got[4];
    pool.Free(freed);
    // Getting the same slot back also keeps got accurate: its nine pointers are all live again,
    // and the loop below frees each exactly once.
    EXPECT_EQ(pool.Allocate(), freed);
    pool.Release();  // objects still live: nothing is released
    EXPECT_EQ(pool.Blocks(), 3u);
    for (void* p : got) pool.Free(p);
    EXPECT_EQ(pool.InUse(), 0u);
    pool.Release();
    EXPECT_EQ(pool.Blocks(), 0u);
}

// Captions round-trip whatever they hold: short Latin text in place, anything longer or
// beyond U+00FF in a heap block, and every change between the two.
TEST(TreeCaption, HoldsEveryTextAndChangesBetweenShortAndLong) {
    const std::wstring cases[] = {
        L"",
        L"a",
        L"Node 0000012",
        L"fifteen chars!!",                  // the most held in place
        L"sixteen chars!!!",                 // one more: on the heap
        L"caf\u00e9 \u00ff",                 // the top of the first 256 code points, in place
        L"\u0100",                           // the first beyond: on the heap
        L"\u041f\u0440\u0438\u0432\u0435\u0442",
        std::wstring(L"a\0b", 3),            // an embedded terminator is kept
        std::wstring(300, L'x'),
    };
    TreeCaption caption;
    EXPECT_TRUE(caption.Empty());
    for (const std::wstring& before : cases) {
        for (const std::wstring& text : cases) {
            caption.Assign(before.data(), before.size());
            caption.Assign(text.data(), text.size());
            ASSERT_EQ(caption.Str(), text) << "after " << before.size() << " characters";
            ASSERT_EQ(caption.Size(), text.size());
            ASSERT_TRUE(caption.Equals(text.data(), text.size()));
            if (!text.empty()) {
                std::wstring other = text;
                other.back() = other.back() == L'z' ? L'y' : L'z';
                ASSERT_FALSE(caption.Equals(other.data(), other.size()));
            }
            ASSERT_FALSE(caption.Equals(L"?", text.size() == 1 ? 0 : 1));
            TreeCaption::Scratch scratch;
            const wchar_t* chars = caption.Chars(scratch);
            ASSERT_EQ(std::wstring(chars, text.size()), text);
            ASSERT_EQ(chars[text.size()], L'\0');
        }
    }
}
