// Huge trees the ways an application fills, clears and expands them, against bare native
// tree views sent the same work in the same run: one filled with every item (the eager
// native way), and one filled lazily (the top level with buttons, each parent's children
// inserted when it first expands: the native way of holding a huge tree). The native
// control searches its list of items to check every handle it is given and to forget every
// item it deletes, so filling a tree parent by parent, clearing it and expanding all of it
// grow with the square of the items there; the tree view's figures must grow linearly.
//
//   fill_depth_first_200k  1,000 parents of 199 children, each parent followed by its
//                          children, inside an update bracket (the eager native one with
//                          both redraw switches off; the lazy one inserts the parents only),
//                          then the first page painted
//   clear_200k             the same tree cleared, and a control holding it destroyed (the
//                          lazy application lets go of its captions with its tree; also
//                          timed without that)
//   full_expand_100k       FullExpand and FullCollapse of 1,000 parents of 99 children
//                          (100,000 nodes; the children get their native items as their
//                          parents expand), each followed by a repaint (the native ones:
//                          every parent expanded, then collapsed, with the redrawing off;
//                          the lazy one inserts each parent's children as it expands)
//   full_expand_150k       the same with 149 children (150,000 nodes: the size once
//                          decided which nodes got their native items late; no size does now)
//   memory_1m              private bytes per node at 1,000,000 nodes (1,000 parents of
//                          999 children) with captions of 12 characters, each side in a
//                          process of its own; the lazy native side counts the captions
//                          the application keeps for the children it inserts later
//   memory_100k_items      the same at 100,000 nodes (1,000 parents of 99 children), every
//                          node asked for its native item
//   million                (only when asked for) the tree view's times at 1,000,000 nodes:
//                          filling, paging, expanding one parent, FullExpand, FullCollapse,
//                          clearing
//
// An argument runs only the figures whose name holds it.
//
// Prints
//   info tree.<name> what each side did
//   bench tree.<name>_native <ms> ms, bench tree.<name>_nodes <ms> ms (memory: B/node)
//   bench tree.<name>_vs_native <ratio> x
//   bench tree.<name>_lazy_native <ms> ms, bench tree.<name>_vs_lazy_native <ratio> x
#include "host/ComCtrls.h"
#include "host/Forms.h"

#include "BenchUtil.h"
#include "NativeTree.h"

#include <windows.h>
#include <commctrl.h>
#include <psapi.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

using namespace host;

namespace {

using bench::Median;
using bench::NowMs;
using bench::NativeInsert;
using bench::NativeTree;
using bench::Pump;
using bench::RedrawOff;
using bench::RedrawOn;

// Captions of 12 characters, made before timing.
std::vector<String> Captions(int n) {
    std::vector<String> out;
    out.reserve(static_cast<std::size_t>(n));
    wchar_t buf[16];
    for (int i = 0; i < n; ++i) {
        std::swprintf(buf, 16, L"Node %07d", i);
        out.emplace_back(buf);
    }
    return out;
}

// ---- the bare native control ----------------------------------------------------------------

// Parents and children: depth first (each parent, then its children) or the top level
// first. Returns the parents.
std::vector<HTREEITEM> NativeFill(HWND tree, int parents, int children, const std::vector<String>& texts,
                                  bool depthFirst) {
    std::vector<HTREEITEM> tops;
    tops.reserve(static_cast<std::size_t>(parents));
    int k = 0;
    if (depthFirst) {
        for (int p = 0; p < parents; ++p) {
            HTREEITEM top = NativeInsert(tree, TVI_ROOT, texts[static_cast<std::size_t>(k)].c_str(), k, true);
            ++k;
            tops.push_back(top);
            for (int c = 0; c < children; ++c, ++k) NativeInsert(tree, top, texts[static_cast<std::size_t>(k)].c_str(), k, true);
        }
        return tops;
    }
    for (int p = 0; p < parents; ++p, ++k) tops.push_back(NativeInsert(tree, TVI_ROOT, texts[static_cast<std::size_t>(k)].c_str(), k, true));
    for (HTREEITEM top : tops)
        for (int c = 0; c < children; ++c, ++k) NativeInsert(tree, top, texts[static_cast<std::size_t>(k)].c_str(), k, true);
    return tops;
}

// ---- the tree view --------------------------------------------------------------------------

TCustomTreeView* NewTree(TForm* form) {
    auto* tree = new TCustomTreeView(form);
    tree->SetParent(form);
    tree->SetBounds(300, 8, 280, 400);
    tree->HandleNeeded();
    Pump();
    return tree;
}

std::vector<TTreeNode*> NodesFill(TCustomTreeView* tree, int parents, int children, const std::vector<String>& texts) {
    TTreeNodes* items = tree->Items();
    std::vector<TTreeNode*> tops;
    tops.reserve(static_cast<std::size_t>(parents));
    items->BeginUpdate();
    int k = 0;
    for (int p = 0; p < parents; ++p) {
        TTreeNode* top = items->AddChild(nullptr, texts[static_cast<std::size_t>(k++)]);
        tops.push_back(top);
        for (int c = 0; c < children; ++c) items->AddChild(top, texts[static_cast<std::size_t>(k++)]);
    }
    items->EndUpdate();
    return tops;
}

void Paint(HWND h) { RedrawWindow(h, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW); }

// Milliseconds of one page down and its paint, the mean of ten.
double PageDownMs(HWND tree) {
    const double t0 = NowMs();
    for (int i = 0; i < 10; ++i) {
        SendMessageW(tree, WM_VSCROLL, SB_PAGEDOWN, 0);
        Paint(tree);
    }
    return (NowMs() - t0) / 10;
}

// ---- the figures ------------------------------------------------------------------------------

constexpr int kParents = 1000;

double FillNative(TForm* form, const std::vector<String>& texts) {
    HWND tree = NativeTree(form->Handle());
    const double t0 = NowMs();
    RedrawOff(tree);
    NativeFill(tree, kParents, 199, texts, true);
    RedrawOn(tree, RDW_UPDATENOW);
    const double t1 = NowMs();
    RedrawOff(tree);  // its own deletion is no part of the figure
    DestroyWindow(tree);
    Pump();
    return t1 - t0;
}

double FillLazyNative(TForm* form, const std::vector<String>& texts) {
    bench::LazyNativeTree lazy(form->Handle(), texts, kParents, 199);
    Pump();
    const double t0 = NowMs();
    RedrawOff(lazy.Tree());
    lazy.Fill();
    RedrawOn(lazy.Tree(), RDW_UPDATENOW);
    const double t1 = NowMs();
    if (lazy.Items() != kParents) std::printf("error: %lld lazy items\n", lazy.Items());
    return t1 - t0;
}

double FillNodes(TForm* form, const std::vector<String>& texts) {
    TCustomTreeView* tree = NewTree(form);
    const double t0 = NowMs();
    NodesFill(tree, kParents, 199, texts);
    Paint(tree->Handle());
    const double t1 = NowMs();
    if (tree->Items()->Count() != kParents * 200) std::printf("error: %d nodes\n", tree->Items()->Count());
    delete tree;
    Pump();
    return t1 - t0;
}

// The bare native tree emptied by deleting its root and painted (way 0), or destroyed (way 1).
void EmptyOrDestroy(HWND tree, int way) {
    if (way == 0) {
        SendMessageW(tree, TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(TVI_ROOT));
        Paint(tree);
    } else {
        DestroyWindow(tree);
    }
}

double ClearNative(TForm* form, const std::vector<String>& texts) {
    double total = 0;
    for (int way = 0; way < 2; ++way) {
        HWND tree = NativeTree(form->Handle());
        RedrawOff(tree);
        NativeFill(tree, kParents, 199, texts, false);
        RedrawOn(tree, RDW_UPDATENOW);
        const double t0 = NowMs();
        EmptyOrDestroy(tree, way);
        total += NowMs() - t0;
        if (way == 0) DestroyWindow(tree);
        Pump();
    }
    return total;
}

// With dropData the application lets go of the captions it kept for the tree with the
// tree (they are the lazy tree's data, as the memory figure counts them); without, only
// the native side's work is timed.
double ClearLazyNative(TForm* form, const std::vector<String>& texts, bool dropData) {
    double total = 0;
    for (int way = 0; way < 2; ++way) {
        auto* data = new std::vector<String>(texts);
        auto* lazy = new bench::LazyNativeTree(form->Handle(), *data, kParents, 199);
        HWND tree = lazy->Tree();
        RedrawOff(tree);
        lazy->Fill();
        RedrawOn(tree, RDW_UPDATENOW);
        const double t0 = NowMs();
        EmptyOrDestroy(tree, way);
        if (dropData) delete data;
        total += NowMs() - t0;
        if (!dropData) delete data;
        delete lazy;
        Pump();
    }
    return total;
}

double ClearNodes(TForm* form, const std::vector<String>& texts) {
    double total = 0;
    for (int way = 0; way < 2; ++way) {
        TCustomTreeView* tree = NewTree(form);
        int told = 0;
        tree->OnDeletion = [&told](TObject*, TTreeNode*) { ++told; };
        NodesFill(tree, kParents, 199, texts);
        Paint(tree->Handle());
        const double t0 = NowMs();
        if (way == 0) {
            tree->Items()->Clear();
            Paint(tree->Handle());
        } else {
            delete tree;
        }
        total += NowMs() - t0;
        if (told != kParents * 200) std::printf("error: %d nodes told of their deletion\n", told);
        if (way == 0) delete tree;
        Pump();
    }
    return total;
}

double ExpandNative(TForm* form, const std::vector<String>& texts, int children) {
    HWND tree = NativeTree(form->Handle());
    RedrawOff(tree);
    const std::vector<HTREEITEM> tops = NativeFill(tree, kParents, children, texts, false);
    RedrawOn(tree, RDW_UPDATENOW);
    const double t0 = NowMs();
    for (UINT action : {TVE_EXPAND, TVE_COLLAPSE}) {
        RedrawOff(tree);
        for (HTREEITEM top : tops) SendMessageW(tree, TVM_EXPAND, action, reinterpret_cast<LPARAM>(top));
        RedrawOn(tree, RDW_UPDATENOW);
    }
    const double t1 = NowMs();
    RedrawOff(tree);
    DestroyWindow(tree);
    Pump();
    return t1 - t0;
}

double ExpandLazyNative(TForm* form, const std::vector<String>& texts, int children) {
    bench::LazyNativeTree lazy(form->Handle(), texts, kParents, children);
    HWND tree = lazy.Tree();
    RedrawOff(tree);
    lazy.Fill();
    RedrawOn(tree, RDW_UPDATENOW);
    const double t0 = NowMs();
    for (UINT action : {TVE_EXPAND, TVE_COLLAPSE}) {
        RedrawOff(tree);
        for (HTREEITEM top : lazy.Tops()) SendMessageW(tree, TVM_EXPAND, action, reinterpret_cast<LPARAM>(top));
        RedrawOn(tree, RDW_UPDATENOW);
    }
    const double t1 = NowMs();
    if (lazy.Items() != kParents * (children + 1LL)) std::printf("error: %lld lazy items\n", lazy.Items());
    RedrawOff(tree);
    return t1 - t0;
}

double ExpandNodes(TForm* form, const std::vector<String>& texts, int children) {
    TCustomTreeView* tree = NewTree(form);
    NodesFill(tree, kParents, children, texts);
    Paint(tree->Handle());
    const double t0 = NowMs();
    tree->FullExpand();
    Paint(tree->Handle());
    tree->FullCollapse();
    Paint(tree->Handle());
    const double t1 = NowMs();
    delete tree;
    Pump();
    return t1 - t0;
}

// ---- memory, in a process of its own for each side -----------------------------------------

SIZE_T PrivateBytes() {
    PROCESS_MEMORY_COUNTERS_EX c{};
    c.cb = sizeof(c);
    GetProcessMemoryInfo(GetCurrentProcess(), reinterpret_cast<PROCESS_MEMORY_COUNTERS*>(&c), sizeof(c));
    // Wine leaves PrivateUsage at 0; its page file usage counts the same private pages.
    return c.PrivateUsage ? c.PrivateUsage : c.PagefileUsage;
}

enum class Side { Native, Lazy, Nodes };

// Bytes per node of a tree of n nodes (1,000 parents), as the process's exit code. The
// eager native side and the tree view are handed captions made before the count starts
// (each keeps its own copy); the lazy native side makes them after it, since the
// application keeps them to insert the children later.
int MemoryChild(Side side, int n) {
    auto* form = new TForm(nullptr);
    form->SetBounds(20, 20, 620, 460);
    form->Show();
    Pump();
    std::vector<String> texts;
    if (side != Side::Lazy) texts = Captions(n);
    const int children = n / kParents - 1;
    TCustomTreeView* tree = side == Side::Nodes ? NewTree(form) : nullptr;
    HWND bare = side == Side::Native ? NativeTree(form->Handle()) : nullptr;
    bench::LazyNativeTree* lazy = nullptr;
    Pump();
    const SIZE_T before = PrivateBytes();
    if (side == Side::Native) {
        RedrawOff(bare);
        NativeFill(bare, kParents, children, texts, false);
        RedrawOn(bare, RDW_UPDATENOW);
    } else if (side == Side::Lazy) {
        texts = Captions(n);
        lazy = new bench::LazyNativeTree(form->Handle(), texts, kParents, children);
        RedrawOff(lazy->Tree());
        lazy->Fill();
        RedrawOn(lazy->Tree(), RDW_UPDATENOW);
    } else {
        NodesFill(tree, kParents, children, texts);
        if (n <= 100000)
            for (TTreeNode* node = tree->Items()->GetFirstNode(); node; node = node->GetNext()) node->ItemId();
        Paint(tree->Handle());
        if (n <= 100000 && SendMessageW(tree->Handle(), TVM_GETCOUNT, 0, 0) != n) return -1;
    }
    Pump();
    const SIZE_T after = PrivateBytes();
    return static_cast<int>((after - before) / static_cast<SIZE_T>(n));
}

int RunMemoryChild(const char* side, int n) {
    wchar_t exe[MAX_PATH];
    GetModuleFileNameW(nullptr, exe, MAX_PATH);
    std::wstring which(side, side + std::strlen(side));
    std::wstring cmd = L"\"" + std::wstring(exe) + L"\" --memory " + which + L" " + std::to_wstring(n);
    STARTUPINFOW si{};
    si.cb = sizeof(si);
    PROCESS_INFORMATION pi{};
    if (!CreateProcessW(nullptr, cmd.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) return -1;
    WaitForSingleObject(pi.hProcess, INFINITE);
    DWORD code = 0;
    GetExitCodeProcess(pi.hProcess, &code);
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    return static_cast<int>(code);
}

// What a user meets at 1,000,000 nodes (1,000 parents of 999 children, filled parent by
// parent): the tree view's times only (the native control takes minutes for the first
// and the last).
void Million(TForm* form) {
    const std::vector<String> texts = Captions(1000000);
    TCustomTreeView* tree = NewTree(form);
    double t0 = NowMs();
    std::vector<TTreeNode*> tops = NodesFill(tree, kParents, 999, texts);
    Paint(tree->Handle());
    std::printf("info tree.million_fill %.0f ms\n", NowMs() - t0);
    std::printf("info tree.million_page_down %.1f ms\n", PageDownMs(tree->Handle()));
    t0 = NowMs();
    tops[500]->Expand(false);
    Paint(tree->Handle());
    std::printf("info tree.million_expand_one %.1f ms\n", NowMs() - t0);
    t0 = NowMs();
    tree->FullExpand();
    Paint(tree->Handle());
    std::printf("info tree.million_full_expand %.0f ms\n", NowMs() - t0);
    std::printf("info tree.million_page_down_expanded %.1f ms\n", PageDownMs(tree->Handle()));
    std::fflush(stdout);
    t0 = NowMs();
    tree->FullCollapse();
    Paint(tree->Handle());
    std::printf("info tree.million_full_collapse %.0f ms\n", NowMs() - t0);
    std::fflush(stdout);
    tree->Items()->Clear();
    t0 = NowMs();
    NodesFill(tree, kParents, 999, texts);
    Paint(tree->Handle());
    std::printf("info tree.million_fill_again %.0f ms\n", NowMs() - t0);
    t0 = NowMs();
    tree->Items()->Clear();
    Paint(tree->Handle());
    std::printf("info tree.million_clear %.0f ms\n", NowMs() - t0);
    std::fflush(stdout);
    delete tree;
}

void Ratio(const char* name, double native, double nodes, const char* unit) {
    std::printf("bench tree.%s_native %.1f %s\n", name, native, unit);
    std::printf("bench tree.%s_nodes %.1f %s\n", name, nodes, unit);
    std::printf("bench tree.%s_vs_native %.3f x\n", name, native > 0 ? nodes / native : 0.0);
    std::fflush(stdout);
}

void LazyRatio(const char* name, double lazy, double nodes, const char* unit) {
    std::printf("bench tree.%s_lazy_native %.1f %s\n", name, lazy, unit);
    std::printf("bench tree.%s_vs_lazy_native %.3f x\n", name, lazy > 0 ? nodes / lazy : 0.0);
    std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
    INITCOMMONCONTROLSEX icc{sizeof(icc), ICC_TREEVIEW_CLASSES};
    InitCommonControlsEx(&icc);
    if (argc == 4 && std::strcmp(argv[1], "--memory") == 0) {
        const Side side = std::strcmp(argv[2], "native") == 0 ? Side::Native
                          : std::strcmp(argv[2], "lazy") == 0 ? Side::Lazy
                                                              : Side::Nodes;
        return MemoryChild(side, std::atoi(argv[3]));
    }
    const char* only = argc == 2 ? argv[1] : nullptr;
    auto want = [only](const char* name) { return !only || std::strstr(name, only); };

    auto* form = new TForm(nullptr);
    form->SetBounds(20, 20, 620, 460);
    form->Show();
    Pump();
    if (only && std::strcmp(only, "million") == 0) {
        Million(form);
        delete form;
        return 0;
    }
    const std::vector<String> texts = Captions(kParents * 200);

    // The eager native side of the quadratic figures runs once (it takes seconds); the
    // tree view's and the lazy native side's run three times, the medians count.
    auto three = [](auto run) {
        std::vector<double> v;
        for (int r = 0; r < 3; ++r) v.push_back(run());
        return Median(v);
    };
    if (want("fill")) {
        std::printf("info tree.fill_depth_first_200k nodes: 1,000 parents each followed by its 199 children "
                    "added in an update bracket, the first page painted (the parents' children get native "
                    "items when first expanded); native: all 200,000 items inserted so, both redraw switches "
                    "off, the first page painted; lazy native: the 1,000 parents inserted with buttons "
                    "(cChildren 1), the first page painted\n");
        const double native = FillNative(form, texts);
        const double nodes = three([&] { return FillNodes(form, texts); });
        Ratio("fill_depth_first_200k", native, nodes, "ms");
        LazyRatio("fill_depth_first_200k", three([&] { return FillLazyNative(form, texts); }), nodes, "ms");
    }
    if (want("clear")) {
        std::printf("info tree.clear_200k each side filled as above (the native one top level first), then "
                    "cleared and painted, and a second one destroyed: nodes: 200,000 nodes told of their "
                    "deletion and freed, 1,000 native items deleted; native: 200,000 items deleted; lazy "
                    "native: 1,000 items deleted and the application's 200,000 captions for the tree freed "
                    "(lazy_native_items: the items only)\n");
        const double native = ClearNative(form, texts);
        const double nodes = three([&] { return ClearNodes(form, texts); });
        Ratio("clear_200k", native, nodes, "ms");
        LazyRatio("clear_200k", three([&] { return ClearLazyNative(form, texts, true); }), nodes, "ms");
        const double items = three([&] { return ClearLazyNative(form, texts, false); });
        std::printf("bench tree.clear_200k_lazy_native_items %.1f ms\n", items);
        std::printf("bench tree.clear_200k_vs_lazy_native_items %.3f x\n", items > 0 ? nodes / items : 0.0);
    }
    for (int children : {99, 149}) {
        char name[32];
        std::snprintf(name, sizeof name, "full_expand_%dk", (children + 1));
        if (!want("expand") && !want(name)) continue;
        std::printf("info tree.%s 1,000 parents of %d children, each parent expanded, the rows painted, "
                    "each collapsed, painted: nodes: FullExpand, FullCollapse (the children get their "
                    "native items as their parents expand); native: every item inserted before, TVM_EXPAND "
                    "on each parent with the redrawing off; lazy native: the parents inserted before, each "
                    "parent's children inserted as it expands\n",
                    name, children);
        const double native = ExpandNative(form, texts, children);
        const double nodes = three([&] { return ExpandNodes(form, texts, children); });
        Ratio(name, native, nodes, "ms");
        LazyRatio(name, three([&] { return ExpandLazyNative(form, texts, children); }), nodes, "ms");
    }
    if (want("memory")) {
        std::printf("info tree.memory_1m private bytes per node, 1,000 parents of 999 children, collapsed, "
                    "painted: nodes: the nodes, with native items for the 1,000 parents; native: 1,000,000 "
                    "items; lazy native: 1,000 items with buttons and the application's 1,000,000 captions\n");
        const int native = RunMemoryChild("native", 1000000);
        const int nodes = RunMemoryChild("nodes", 1000000);
        Ratio("memory_1m", native, nodes, "B/node");
        LazyRatio("memory_1m", RunMemoryChild("lazy", 1000000), nodes, "B/node");
        std::printf("info tree.memory_100k_items private bytes per node, 1,000 parents of 99 children: "
                    "nodes: 100,000 nodes, each asked for its native item; native: 100,000 items\n");
        Ratio("memory_100k_items", RunMemoryChild("native", 100000), RunMemoryChild("nodes", 100000), "B/node");
    }
    delete form;
    return 0;
}
