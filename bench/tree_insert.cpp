// Inserting 100,000 nodes through TTreeNodes inside BeginUpdate / EndUpdate, against the
// same inserts sent to a bare native tree view with its redrawing off, in the same run.
// Also walks the finished tree through the node structure, and places nodes inside a
// bracket in front of siblings that have their native items already, at two sizes.
//
// The tree has 1,000 top-level nodes with 99 children each; the top level goes in first,
// then the children, parent by parent. Both sides get the same texts, made before timing.
// The tree view's side then asks every node for its native item inside the bracket, so
// both sides end with 100,000 native items (the children of collapsed parents would get
// theirs only when their parents first expand).
//
// Prints
//   bench tree.insert_native_100k <ms> ms
//   bench tree.insert_nodes_100k <ms> ms
//   bench tree.insert_vs_native <ratio> x
//   bench tree.walk_100k <ms> ms          (GetNext over every node, with Index, Level, Count)
//
// In front of a sibling with its item: a tree holding the top-level nodes A and X and a
// parent P with the children C0 and C1 (all with their items), then inside one bracket n
// new nodes, each
//   insert_before   Insert(X): between A and X
//   add_first       AddFirst(A): before A
//   mixed           in turn Insert(C1), AddChildFirst(P), AddChild(P), Insert(X)
// for n = 10,000 and 40,000, timed from BeginUpdate to the end of EndUpdate. The per-node
// ratio (the 40,000 run's time per node over the 10,000 run's) stays near 1 when placing
// is linear; quadratic placing makes it near 4.
//   bench tree.<name>_10k <ms> ms
//   bench tree.<name>_40k <ms> ms
//   bench tree.<name>_per_node_40k_vs_10k <ratio> x
#include "host/ComCtrls.h"
#include "host/Forms.h"

#include "BenchUtil.h"

#include <windows.h>
#include <commctrl.h>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace host;

namespace {

constexpr int kTop = 1000;
constexpr int kChildren = 99;
constexpr int kTotal = kTop * (kChildren + 1);
constexpr int kRepetitions = 7;

using bench::Median;
using bench::NowMs;
using bench::Pump;

struct Texts {
    std::vector<String> top;
    std::vector<String> child;  // kTop * kChildren, parent by parent
    Texts() {
        for (int i = 0; i < kTop; ++i) top.push_back(L"Node " + IntToStr(i));
        for (int i = 0; i < kTop * kChildren; ++i) child.push_back(L"Child node " + IntToStr(i));
    }
};

// The bare control: the same styles as the tree view's window, redrawing off around the
// inserts, each item with its text, an image index and an lParam.
double NativeRun(HWND parent, const Texts& t) {
    HWND tree = CreateWindowExW(WS_EX_CLIENTEDGE, WC_TREEVIEWW, L"",
                                WS_CHILD | WS_VISIBLE | WS_TABSTOP | TVS_HASLINES | TVS_LINESATROOT |
                                    TVS_HASBUTTONS | TVS_EDITLABELS | TVS_DISABLEDRAGDROP,
                                300, 8, 280, 400, parent, nullptr, GetModuleHandleW(nullptr), nullptr);
    Pump();
    const double t0 = NowMs();
    SendMessageW(tree, WM_SETREDRAW, FALSE, 0);
    std::vector<HTREEITEM> tops;
    tops.reserve(kTop);
    TVINSERTSTRUCTW is{};
    is.hInsertAfter = TVI_LAST;
    is.item.mask = TVIF_TEXT | TVIF_PARAM | TVIF_IMAGE | TVIF_SELECTEDIMAGE;
    for (int i = 0; i < kTop; ++i) {
        is.hParent = TVI_ROOT;
        is.item.pszText = const_cast<wchar_t*>(t.top[static_cast<std::size_t>(i)].c_str());
        is.item.lParam = i;
        tops.push_back(reinterpret_cast<HTREEITEM>(SendMessageW(tree, TVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&is))));
    }
    for (int p = 0; p < kTop; ++p)
        for (int c = 0; c < kChildren; ++c) {
            const int k = p * kChildren + c;
            is.hParent = tops[static_cast<std::size_t>(p)];
            is.item.pszText = const_cast<wchar_t*>(t.child[static_cast<std::size_t>(k)].c_str());
            is.item.lParam = k;
            SendMessageW(tree, TVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&is));
        }
    SendMessageW(tree, WM_SETREDRAW, TRUE, 0);
    InvalidateRect(tree, nullptr, TRUE);
    const double t1 = NowMs();
    DestroyWindow(tree);
    Pump();
    return t1 - t0;
}

double NodesRun(TForm* form, const Texts& t, double* walkMs) {
    auto* tree = new TCustomTreeView(form);
    tree->SetParent(form);
    tree->SetBounds(8, 8, 280, 400);
    tree->HandleNeeded();
    Pump();
    TTreeNodes* items = tree->Items();
    const double t0 = NowMs();
    items->BeginUpdate();
    std::vector<TTreeNode*> tops;
    tops.reserve(kTop);
    for (int i = 0; i < kTop; ++i) tops.push_back(items->AddChild(nullptr, t.top[static_cast<std::size_t>(i)]));
    for (int p = 0; p < kTop; ++p)
        for (int c = 0; c < kChildren; ++c)
            items->AddChild(tops[static_cast<std::size_t>(p)], t.child[static_cast<std::size_t>(p * kChildren + c)]);
    for (TTreeNode* n = items->GetFirstNode(); n; n = n->GetNext()) n->ItemId();
    items->EndUpdate();
    const double t1 = NowMs();
    if (items->Count() != kTotal || SendMessageW(tree->Handle(), TVM_GETCOUNT, 0, 0) != kTotal)
        std::printf("error: %d nodes instead of %d\n", items->Count(), kTotal);

    if (walkMs) {
        const double w0 = NowMs();
        long long sum = 0;
        for (TTreeNode* n = items->GetFirstNode(); n; n = n->GetNext()) sum += n->Index() + n->Level() + n->Count();
        const double w1 = NowMs();
        *walkMs = w1 - w0;
        if (sum <= 0) std::printf("error: empty walk\n");
    }
    delete tree;
    Pump();
    return t1 - t0;
}

enum class Placing { InsertBefore, AddFirst, Mixed };

double PlaceRun(TForm* form, Placing how, int n) {
    auto* tree = new TCustomTreeView(form);
    tree->SetParent(form);
    tree->SetBounds(8, 8, 280, 400);
    tree->HandleNeeded();
    TTreeNodes* items = tree->Items();
    TTreeNode* a = items->AddChild(nullptr, L"A");
    TTreeNode* x = items->AddChild(nullptr, L"X");
    TTreeNode* p = items->AddChild(nullptr, L"P");
    items->AddChild(p, L"C0");
    TTreeNode* c1 = items->AddChild(p, L"C1");
    p->Expand(false);
    Pump();
    std::vector<String> texts;
    texts.reserve(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) texts.push_back(L"New node " + IntToStr(i));
    const double t0 = NowMs();
    items->BeginUpdate();
    for (int i = 0; i < n; ++i) {
        const String& s = texts[static_cast<std::size_t>(i)];
        switch (how) {
        case Placing::InsertBefore:
            items->Insert(x, s);
            break;
        case Placing::AddFirst:
            items->AddFirst(a, s);
            break;
        case Placing::Mixed:
            switch (i % 4) {
            case 0: items->Insert(c1, s); break;
            case 1: items->AddChildFirst(p, s); break;
            case 2: items->AddChild(p, s); break;
            default: items->Insert(x, s); break;
            }
            break;
        }
    }
    items->EndUpdate();
    const double t1 = NowMs();
    const auto native = SendMessageW(tree->Handle(), TVM_GETCOUNT, 0, 0);
    if (items->Count() != n + 5 || native != n + 5)
        std::printf("error: %d nodes and %d items instead of %d\n", items->Count(), static_cast<int>(native), n + 5);
    delete tree;
    Pump();
    return t1 - t0;
}

void PlaceFigures(TForm* form, Placing how, const char* name) {
    constexpr int kSmall = 10000;
    constexpr int kLarge = 40000;
    std::vector<double> small, large;
    for (int r = 0; r < 5; ++r) {
        small.push_back(PlaceRun(form, how, kSmall));
        large.push_back(PlaceRun(form, how, kLarge));
    }
    const double s = Median(small);
    const double l = Median(large);
    std::printf("bench tree.%s_10k %.1f ms\n", name, s);
    std::printf("bench tree.%s_40k %.1f ms\n", name, l);
    std::printf("bench tree.%s_per_node_40k_vs_10k %.2f x\n", name, (l / kLarge) / (s / kSmall));
    std::fflush(stdout);
}

}  // namespace

int main() {
    auto* form = new TForm(nullptr);
    form->SetBounds(20, 20, 620, 460);
    form->Show();
    Pump();
    const Texts texts;

    std::vector<double> native, nodes, walk;
    // Alternating runs, so that a slow phase of the machine hits both sides alike.
    for (int r = 0; r < kRepetitions; ++r) {
        native.push_back(NativeRun(form->Handle(), texts));
        double w = 0;
        nodes.push_back(NodesRun(form, texts, &w));
        walk.push_back(w);
    }
    const double n = Median(native);
    const double o = Median(nodes);
    std::printf("info tree.insert 1,000 top-level nodes, then 99 children of each, parent by parent: native: "
                "100,000 items inserted with the redrawing off; nodes: added inside an update bracket, "
                "every node then asked for its native item inside the bracket (100,000 items)\n");
    std::printf("bench tree.insert_native_100k %.1f ms\n", n);
    std::printf("bench tree.insert_nodes_100k %.1f ms\n", o);
    std::printf("bench tree.insert_vs_native %.2f x\n", o / n);
    std::printf("bench tree.walk_100k %.2f ms\n", Median(walk));
    std::fflush(stdout);

    PlaceFigures(form, Placing::InsertBefore, "insert_before");
    PlaceFigures(form, Placing::AddFirst, "add_first");
    PlaceFigures(form, Placing::Mixed, "mixed");
    delete form;
    return 0;
}
