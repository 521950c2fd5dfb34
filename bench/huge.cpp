// Huge trees the ways an application fills, clears and expands them, against a bare native
// tree view sent the same work in the same run. The native control searches its list of
// items to check every handle it is given and to forget every item it deletes, so filling
// a tree parent by parent, clearing it and expanding all of it grow with the square of
// the items there; the tree view's figures must grow linearly.
//
//   fill_depth_first_200k  1,000 parents of 199 children, each parent followed by its
//                          children, inside an update bracket (the native one with both
//                          redraw switches off), then the first page painted
//   clear_200k             the same tree cleared, and a control holding it destroyed
//   full_expand_100k       FullExpand and FullCollapse of 1,000 parents of 99 children,
//                          each followed by a repaint (the native one: every parent
//                          expanded, then collapsed, with its redrawing off)
//   memory_1m              private bytes per node at 1,000,000 nodes (1,000 parents of
//                          999 children) with captions of 12 characters, each side in a
//                          process of its own
//   million                (only when asked for) the tree view's times at 1,000,000 nodes:
//                          filling, paging, expanding one parent, FullExpand, FullCollapse,
//                          clearing
//
// An argument runs only the figures whose name holds it.
//
// Prints
//   bench tree.<name>_native <ms> ms, bench tree.<name>_nodes <ms> ms (memory: B/node)
//   bench tree.<name>_vs_native <ratio> x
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

double ClearNative(TForm* form, const std::vector<String>& texts) {
    double total = 0;
    for (int way = 0; way < 2; ++way) {
        HWND tree = NativeTree(form->Handle());
        RedrawOff(tree);
        NativeFill(tree, kParents, 199, texts, false);
        RedrawOn(tree, RDW_UPDATENOW);
        const double t0 = NowMs();
        if (way == 0) {
            SendMessageW(tree, TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(TVI_ROOT));
            Paint(tree);
        } else {
            DestroyWindow(tree);
        }
        total += NowMs() - t0;
        if (way == 0) DestroyWindow(tree);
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

double ExpandNative(TForm* form, const std::vector<String>& texts) {
    HWND tree = NativeTree(form->Handle());
    RedrawOff(tree);
    const std::vector<HTREEITEM> tops = NativeFill(tree, kParents, 99, texts, false);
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

double ExpandNodes(TForm* form, const std::vector<String>& texts) {
    TCustomTreeView* tree = NewTree(form);
    NodesFill(tree, kParents, 99, texts);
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

// Bytes per node of a tree of n nodes, as the process's exit code.
int MemoryChild(bool native, int n) {
    auto* form = new TForm(nullptr);
    form->SetBounds(20, 20, 620, 460);
    form->Show();
    Pump();
    std::vector<String> texts = Captions(n);
    const int children = n / kParents - 1;
    TCustomTreeView* tree = native ? nullptr : NewTree(form);
    HWND bare = native ? NativeTree(form->Handle()) : nullptr;
    Pump();
    const SIZE_T before = PrivateBytes();
    if (native) {
        RedrawOff(bare);
        NativeFill(bare, kParents, children, texts, false);
        RedrawOn(bare, RDW_UPDATENOW);
    } else {
        NodesFill(tree, kParents, children, texts);
        Paint(tree->Handle());
    }
    Pump();
    const SIZE_T after = PrivateBytes();
    return static_cast<int>((after - before) / static_cast<SIZE_T>(n));
}

int RunMemoryChild(const char* side) {
    wchar_t exe[MAX_PATH];
    GetModuleFileNameW(nullptr, exe, MAX_PATH);
    std::wstring cmd = L"\"" + std::wstring(exe) + L"\" --memory " + (side[0] == 'n' && side[1] == 'a' ? L"native" : L"nodes");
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
    t0 = NowMs();
    for (int i = 0; i < 10; ++i) {
        SendMessageW(tree->Handle(), WM_VSCROLL, SB_PAGEDOWN, 0);
        Paint(tree->Handle());
    }
    std::printf("info tree.million_page_down %.1f ms\n", (NowMs() - t0) / 10);
    t0 = NowMs();
    tops[500]->Expand(false);
    Paint(tree->Handle());
    std::printf("info tree.million_expand_one %.1f ms\n", NowMs() - t0);
    t0 = NowMs();
    tree->FullExpand();
    Paint(tree->Handle());
    std::printf("info tree.million_full_expand %.0f ms\n", NowMs() - t0);
    t0 = NowMs();
    for (int i = 0; i < 10; ++i) {
        SendMessageW(tree->Handle(), WM_VSCROLL, SB_PAGEDOWN, 0);
        Paint(tree->Handle());
    }
    std::printf("info tree.million_page_down_expanded %.1f ms\n", (NowMs() - t0) / 10);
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

}  // namespace

int main(int argc, char** argv) {
    INITCOMMONCONTROLSEX icc{sizeof(icc), ICC_TREEVIEW_CLASSES};
    InitCommonControlsEx(&icc);
    if (argc == 3 && std::strcmp(argv[1], "--memory") == 0)
        return MemoryChild(std::strcmp(argv[2], "native") == 0, 1000000);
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

    // The native side of the quadratic figures runs once (it takes seconds); the tree
    // view's runs three times, the median counts.
    auto three = [](auto run) {
        std::vector<double> v;
        for (int r = 0; r < 3; ++r) v.push_back(run());
        return Median(v);
    };
    if (want("fill")) {
        const double native = FillNative(form, texts);
        Ratio("fill_depth_first_200k", native, three([&] { return FillNodes(form, texts); }), "ms");
    }
    if (want("clear")) {
        const double native = ClearNative(form, texts);
        Ratio("clear_200k", native, three([&] { return ClearNodes(form, texts); }), "ms");
    }
    if (want("expand")) {
        const double native = ExpandNative(form, texts);
        Ratio("full_expand_100k", native, three([&] { return ExpandNodes(form, texts); }), "ms");
    }
    if (want("memory")) {
        const int native = RunMemoryChild("native");
        const int nodes = RunMemoryChild("nodes");
        Ratio("memory_1m", native, nodes, "B/node");
    }
    delete form;
    return 0;
}
