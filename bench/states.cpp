// Node-state propagation over large trees, on a control without a window (the walks send
// no message to a native window in any case).
//
//   Toggle of the root over a tree of fan-out 10 and over a single chain, and
//   RefreshTreeStates on the fan-out tree, at 10,000, 100,000 and 1,000,000 nodes.
//
// Prints
//   bench states.toggle_fan10_<n> <ns> ns/node
//   bench states.toggle_chain_<n> <ns> ns/node
//   bench states.refresh_fan10_<n> <ns> ns/step
//   bench states.refresh_fan10_<n>_raw <ns> ns/node   the same run per node of the tree
//   bench states.flat_<n> <ns> ns/node       RefreshTreeStates of one parent with n children whose
//                                            mix shows only at the last child (n = 1,000 and 10,000)
//   bench states.toggle_growth <ratio> x     time per node at 1,000,000 / at 10,000 (fan-out tree)
//   bench states.refresh_growth <ratio> x    the same for RefreshTreeStates, per step of its cost
//                                            model: every node walks its subtree and its ancestors
//   bench states.refresh_raw_growth <ratio> x  the same per node, without the model (it grows
//                                            with the depth of the tree, as the model says)
//   bench states.flat_growth <ratio> x       time of the flat group at 10x the children over the
//                                            time at 1x (linear: about 10; at most 12)
#include "CheckTrees.h"

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

using namespace varnel;

namespace {

constexpr int kRepetitions = 5;

using bench::Median;
using bench::NowNs;

// A control whose tree holds n check nodes, all unchecked; children take their parent's
// state and parents are derived again, so every walk covers everything it may.
struct Tree {
    std::unique_ptr<TVarnelView> view = std::make_unique<TVarnelView>(nullptr);
    TTreeNode* root = nullptr;
    double costSteps = 0;  // the refresh cost model: sum of subtree sizes and depths

    Tree() { view->SetTreeOptions(view->TreeOptions() + totRefreshChilds + totRefreshParents); }

    void FanOut(int n) {
        root = bench::FillFanOut(view->Items(), n, L"");
        for (TTreeNode* node = root; node; node = node->GetNext())
            costSteps += node->Level() + 1;  // each node lies in the subtrees of its ancestors and itself
        for (TTreeNode* node = root; node; node = node->GetNext()) costSteps += node->Level();
    }

    void Chain(int n) {
        view->Items()->BeginUpdate();
        root = view->Items()->Add(nullptr, L"root");
        root->SetStateIndex(1);
        TTreeNode* node = root;
        for (int i = 1; i < n; ++i) {
            node = view->Items()->AddChild(node, L"");
            node->SetStateIndex(1);
        }
        view->Items()->EndUpdate();
    }
};

// Median time of one toggle of the root, per node of the tree.
double TogglePerNode(Tree& t, int n) {
    std::vector<double> runs;
    for (int r = 0; r < kRepetitions; ++r) {
        double start = NowNs();
        t.view->Toggle(t.root);
        runs.push_back((NowNs() - start) / n);
    }
    return Median(runs);
}

// Median time of RefreshTreeStates, per step of the cost model and per node.
struct RefreshTimes {
    double PerStep, PerNode;
};

RefreshTimes RefreshPerStep(Tree& t, int n) {
    std::vector<double> runs;
    for (int r = 0; r < kRepetitions; ++r) {
        t.root->SetStateIndex(r % 2 + 1);
        double start = NowNs();
        t.view->RefreshTreeStates();
        runs.push_back(NowNs() - start);
    }
    const double median = Median(runs);
    return {median / t.costSteps, median / n};
}

// RefreshTreeStates of one check parent with n checked children and an unchecked last
// one: every child's upward step derives the parent again, and the mix that decides it
// lies at the end of the children. Median time in ns.
double FlatGroup(int n) {
    TVarnelView view(nullptr);
    view.SetTreeOptions(view.TreeOptions() + totRefreshParents);
    view.Items()->BeginUpdate();
    TTreeNode* parent = view.Items()->Add(nullptr, L"parent");
    for (int i = 0; i < n; ++i) view.Items()->AddChild(parent, L"")->SetStateIndex(i + 1 < n ? 2 : 1);
    view.Items()->EndUpdate();
    std::vector<double> runs;
    for (int r = 0; r < kRepetitions; ++r) {
        parent->SetStateIndex(1);
        double start = NowNs();
        view.RefreshTreeStates();
        runs.push_back(NowNs() - start);
    }
    return Median(runs);
}

void Print(const char* name, int n, double value, const char* unit) {
    std::printf("bench states.%s_%d %.1f %s\n", name, n, value, unit);
    std::fflush(stdout);
}

}  // namespace

int main() {
    const int sizes[] = {10000, 100000, 1000000};
    double toggleSmall = 0, toggleLarge = 0, refreshSmall = 0, refreshLarge = 0, rawSmall = 0, rawLarge = 0;
    for (int n : sizes) {
        double toggle, refresh, refreshRaw;
        {
            Tree fan;
            fan.FanOut(n);
            toggle = TogglePerNode(fan, n);
            const RefreshTimes times = RefreshPerStep(fan, n);
            refresh = times.PerStep;
            refreshRaw = times.PerNode;
        }
        Print("toggle_fan10", n, toggle, "ns/node");
        Print("refresh_fan10", n, refresh, "ns/step");
        std::printf("bench states.refresh_fan10_%d_raw %.1f ns/node\n", n, refreshRaw);
        {
            Tree chain;
            chain.Chain(n);
            Print("toggle_chain", n, TogglePerNode(chain, n), "ns/node");
        }
        if (n == sizes[0]) toggleSmall = toggle, refreshSmall = refresh, rawSmall = refreshRaw;
        toggleLarge = toggle;
        refreshLarge = refresh;
        rawLarge = refreshRaw;
    }
    const double flatSmall = FlatGroup(1000), flatLarge = FlatGroup(10000);
    std::printf("bench states.flat_1000 %.1f ns/node\n", flatSmall / 1000);
    std::printf("bench states.flat_10000 %.1f ns/node\n", flatLarge / 10000);
    std::printf("bench states.toggle_growth %.2f x\n", toggleLarge / toggleSmall);
    std::printf("bench states.refresh_growth %.2f x\n", refreshLarge / refreshSmall);
    std::printf("bench states.refresh_raw_growth %.2f x\n", rawLarge / rawSmall);
    std::printf("bench states.flat_growth %.2f x\n", flatLarge / flatSmall);
    return 0;
}
