// How the cost of whole-tree and whole-form operations grows: each runs at n and at 10 n
// and prints the time of both and their ratio, which stays near 10 for work that grows
// linearly (at most 12 is the target) and near 100 for work that grows with the square.
//
//   tree.sorted_rename   renaming every one of n siblings in a sorted tree inside one
//                        update bracket (the siblings are sorted once, at its end);
//                        n = 1,000 and 10,000, without a window (the structure's work:
//                        one comparison sort, whose n log n makes about 13.3 the ratio to
//                        expect) and with one (the native control's work added)
//   form.destroy         destroying a form that holds n child controls, the last made
//                        first as the form does; n = 300 and 3,000 windowless controls
//   tree.full_expand     FullExpand of a chain n levels deep, with a window (the rows and
//                        scroll bars are laid out once, at the end); n = 400 and 4,000
//
// The lines with a window also time a bare native tree view that is sent the same native
// work (the texts set, one sort; each item expanded from the top down) with its redrawing
// and its window's redrawing off, as the update bracket has them: the platform's control
// searches and lays out its items per message, so its own ratio is the floor for ours.
//
// Prints
//   bench <name>_<n> <ms> ms     for both sizes
//   bench <name>_growth <ratio> x
//   bench <name>_native_<n> <ms> ms, bench <name>_native_growth <ratio> x
#include "host/ComCtrls.h"
#include "host/Forms.h"

#include "BenchUtil.h"
#include "NativeTree.h"

#include <windows.h>
#include <commctrl.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

using namespace host;

namespace {

constexpr int kRepetitions = 5;

using bench::Median;
using bench::NowMs;
using bench::NativeInsert;
using bench::NativeTree;
using bench::Pump;
using bench::RedrawOff;
using bench::RedrawOn;

// Median milliseconds of run(n), which times only its own part.
double Time(const std::function<double(int)>& run, int n) {
    std::vector<double> runs;
    for (int r = 0; r < kRepetitions; ++r) runs.push_back(run(n));
    return Median(runs);
}

void Report(const std::string& name, const std::function<double(int)>& run, int n) {
    const double small = Time(run, n);
    const double large = Time(run, 10 * n);
    std::printf("bench %s_%d %.2f ms\n", name.c_str(), n, small);
    std::printf("bench %s_%d %.2f ms\n", name.c_str(), 10 * n, large);
    std::printf("bench %s_growth %.2f x\n", name.c_str(), large / small);
    std::fflush(stdout);
}

// n siblings in a tree sorted by text, renamed from "a<k>" to "b<n-k>" so that every
// rename changes the order, inside one update bracket.
double SortedRename(TForm* form, bool window, int n) {
    auto* tree = new TCustomTreeView(form);
    if (window) {
        tree->SetParent(form);
        tree->SetBounds(8, 8, 280, 400);
        tree->HandleNeeded();
        Pump();
    }
    tree->SetSortType(stText);
    TTreeNodes* items = tree->Items();
    std::vector<TTreeNode*> nodes;
    std::vector<String> names;
    items->BeginUpdate();
    for (int k = 0; k < n; ++k) nodes.push_back(items->Add(nullptr, L"a" + IntToStr(100000 + k)));
    items->EndUpdate();
    for (int k = 0; k < n; ++k) names.push_back(L"b" + IntToStr(100000 + n - k));
    const double t0 = NowMs();
    items->BeginUpdate();
    for (int k = 0; k < n; ++k) nodes[static_cast<std::size_t>(k)]->SetText(names[static_cast<std::size_t>(k)]);
    items->EndUpdate();
    const double t1 = NowMs();
    if (items->GetFirstNode() != nodes.back()) std::fprintf(stderr, "growth: the renamed siblings are not sorted\n");
    delete tree;
    Pump();
    return t1 - t0;
}

// A form with n windowless children, destroyed; only the destruction is timed.
double DestroyForm(int n) {
    auto* form = new TForm(nullptr);
    for (int k = 0; k < n; ++k) {
        auto* child = new TControl(form);
        child->SetParent(form);
    }
    const double t0 = NowMs();
    delete form;
    const double t1 = NowMs();
    Pump();
    return t1 - t0;
}

double FullExpand(TForm* form, int n) {
    auto* tree = new TCustomTreeView(form);
    tree->SetParent(form);
    tree->SetBounds(8, 8, 280, 400);
    tree->HandleNeeded();
    TTreeNodes* items = tree->Items();
    items->BeginUpdate();
    TTreeNode* node = nullptr;
    for (int k = 0; k < n; ++k) node = items->AddChild(node, L"level");
    items->EndUpdate();
    Pump();
    const double t0 = NowMs();
    tree->FullExpand();
    const double t1 = NowMs();
    if (!node->IsVisible()) std::fprintf(stderr, "growth: the chain is not expanded\n");
    delete tree;
    Pump();
    return t1 - t0;
}

// ---- the bare native control ----------------------------------------------------------------

int CALLBACK NativeDescending(LPARAM a, LPARAM b, LPARAM) { return a < b ? 1 : (a > b ? -1 : 0); }

double NativeSortedRename(TForm* form, int n) {
    HWND tree = NativeTree(form->Handle());
    std::vector<HTREEITEM> items;
    std::vector<String> names;
    for (int k = 0; k < n; ++k) items.push_back(NativeInsert(tree, TVI_ROOT, (L"a" + IntToStr(100000 + k)).c_str(), k));
    for (int k = 0; k < n; ++k) names.push_back(L"b" + IntToStr(100000 + n - k));
    Pump();
    const double t0 = NowMs();
    RedrawOff(tree);
    for (int k = 0; k < n; ++k) {
        TVITEMW item{};
        item.mask = TVIF_TEXT;
        item.hItem = items[static_cast<std::size_t>(k)];
        item.pszText = const_cast<wchar_t*>(names[static_cast<std::size_t>(k)].c_str());
        SendMessageW(tree, TVM_SETITEMW, 0, reinterpret_cast<LPARAM>(&item));
    }
    TVSORTCB sort{};
    sort.hParent = TVI_ROOT;
    sort.lpfnCompare = NativeDescending;
    SendMessageW(tree, TVM_SORTCHILDRENCB, 0, reinterpret_cast<LPARAM>(&sort));
    RedrawOn(tree);
    const double t1 = NowMs();
    DestroyWindow(tree);
    Pump();
    return t1 - t0;
}

double NativeFullExpand(TForm* form, int n) {
    HWND tree = NativeTree(form->Handle());
    std::vector<HTREEITEM> items;
    HTREEITEM parent = TVI_ROOT;
    for (int k = 0; k < n; ++k) items.push_back(parent = NativeInsert(tree, parent, L"level", k));
    Pump();
    const double t0 = NowMs();
    RedrawOff(tree);
    for (HTREEITEM item : items) SendMessageW(tree, TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(item));
    RedrawOn(tree);
    const double t1 = NowMs();
    DestroyWindow(tree);
    Pump();
    return t1 - t0;
}

}  // namespace

int main() {
    INITCOMMONCONTROLSEX icc{sizeof(icc), ICC_TREEVIEW_CLASSES};
    InitCommonControlsEx(&icc);
    auto* form = new TForm(nullptr);
    form->SetBounds(20, 20, 320, 460);
    form->Show();
    Pump();
    Report("tree.sorted_rename", [form](int n) { return SortedRename(form, false, n); }, 1000);
    Report("tree.sorted_rename_window", [form](int n) { return SortedRename(form, true, n); }, 1000);
    Report("tree.sorted_rename_window_native", [form](int n) { return NativeSortedRename(form, n); }, 1000);
    Report("form.destroy", DestroyForm, 300);
    Report("tree.full_expand", [form](int n) { return FullExpand(form, n); }, 400);
    Report("tree.full_expand_native", [form](int n) { return NativeFullExpand(form, n); }, 400);
    delete form;
    return 0;
}
