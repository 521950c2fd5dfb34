// One edit of a value as a user makes it, in a tree of 1,000,000 nodes against one of 1,000:
// F2 on the selected row, three characters typed into the editor, Enter (the commit), then
// Down to the next row. The keys go through the windows' queues as real input does.
//
// The tree: top-level nodes with children each (1,000 x 999 or 40 x 24), collapsed, so the
// rows on the page are top-level nodes; the edits walk down them, one row per repetition,
// each committing a new value. Then the same trees fully expanded (every node with its
// native item), the edits walking down from the first row again.
//
// Prints
//   info edit.<name> what both sides did
//   bench edit.roundtrip_1k <us> us
//   bench edit.roundtrip_1m <us> us
//   bench edit.roundtrip_1m_vs_1k <ratio> x    at most 1.2: nothing on the path grows with the tree
//   bench edit.roundtrip_1k_expanded <us> us, bench edit.roundtrip_1m_expanded <us> us
//   bench edit.roundtrip_<n>_expanded_<key> <ms> ms   each of f2, typing, enter, down
//   bench edit.roundtrip_1m_expanded_vs_1k <ratio> x
#include "host/Forms.h"
#include "treeview/VarnelView.h"

#include "BenchUtil.h"

#include <windows.h>
#include <commctrl.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

using namespace host;
using varnel::TVarnelView;

namespace {

constexpr int kRepetitions = 35;

using bench::Median;
using bench::NowMs;
using bench::Pump;

void Key(UINT vk) {
    const HWND to = GetFocus();
    PostMessageW(to, WM_KEYDOWN, vk, 1);
    PostMessageW(to, WM_KEYUP, vk, static_cast<LPARAM>(0xC0000001u));
    Pump();
}

void Type(wchar_t ch) {
    PostMessageW(GetFocus(), WM_CHAR, ch, 1);
    Pump();
}

struct Tree {
    TVarnelView* view;
    std::vector<String> values;
    int commits = 0;
    // The first character of the typed value's last letter: each phase types values of
    // its own, so none equals what the row holds (an unchanged value commits nothing).
    wchar_t mark = L'A';

    Tree(TForm* form, int tops, int children) {
        view = new TVarnelView(form);
        view->SetWidthOutline(150);
        view->OnGetNodeData = [this](TTreeNode* n, String& data, bool&, int&) {
            const auto i = reinterpret_cast<std::intptr_t>(n->Data());
            if (i >= 0 && static_cast<std::size_t>(i) < values.size()) data = values[static_cast<std::size_t>(i)];
        };
        view->OnValidateNodeData = [this](TTreeNode* n, const String& data) {
            const auto i = reinterpret_cast<std::intptr_t>(n->Data());
            if (i >= 0 && static_cast<std::size_t>(i) < values.size()) values[static_cast<std::size_t>(i)] = data;
            ++commits;
        };
        TTreeNodes* items = view->Items();
        items->BeginUpdate();
        std::vector<TTreeNode*> topNodes;
        for (int t = 0; t < tops; ++t) {
            topNodes.push_back(items->AddChildObject(nullptr, L"Node " + std::to_wstring(t),
                                                     reinterpret_cast<void*>(static_cast<std::intptr_t>(t))));
            values.push_back(L"value " + std::to_wstring(t));
        }
        for (int t = 0; t < tops; ++t)
            for (int c = 0; c < children; ++c) items->AddChildObject(topNodes[static_cast<std::size_t>(t)], L"Child", nullptr);
        items->EndUpdate();
        view->SetParent(form);
        view->SetBounds(8, 8, 400, 500);
        view->HandleNeeded();
        view->SetSelected(items->GetFirstNode());
        view->SetFocus();
        Pump();
    }

    // Every node expanded (and so given its native item); the edits start at the first row.
    void ExpandAll() {
        view->FullExpand();
        mark = L'a';
        view->SetSelected(view->Items()->GetFirstNode());
        view->SetFocus();
        Pump();
    }

    // What single native calls on the selected row cost, median microseconds, sent to the
    // window as the control sends them: its rectangle, the next row, the first row shown,
    // making it visible, and selecting the next row and back (with the control's events).
    void NativeCosts(const char* name) {
        HWND h = view->Handle();
        auto item = [h] { return reinterpret_cast<LPARAM>(::SendMessageW(h, TVM_GETNEXTITEM, TVGN_CARET, 0)); };
        auto time = [](auto call) {
            std::vector<double> v;
            for (int r = 0; r < 21; ++r) {
                const double t0 = NowMs();
                call();
                v.push_back((NowMs() - t0) * 1000.0);
            }
            return Median(v);
        };
        const double rect = time([&] {
            RECT r{};
            const LPARAM at = item();
            std::memcpy(&r, &at, sizeof at);  // the item goes in the rectangle's first bytes
            ::SendMessageW(h, TVM_GETITEMRECT, TRUE, reinterpret_cast<LPARAM>(&r));
        });
        const double text = time([&] {
            wchar_t buf[64] = {};
            TVITEMW tv{};
            tv.mask = TVIF_TEXT;
            tv.hItem = reinterpret_cast<HTREEITEM>(item());
            tv.pszText = buf;
            tv.cchTextMax = 64;
            ::SendMessageW(h, TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&tv));
            ::SendMessageW(h, TVM_SETITEMW, 0, reinterpret_cast<LPARAM>(&tv));
        });
        const double paint = time([&] { ::RedrawWindow(h, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW); });
        const double next = time([&] { ::SendMessageW(h, TVM_GETNEXTITEM, TVGN_NEXTVISIBLE, item()); });
        const double first = time([&] { ::SendMessageW(h, TVM_GETNEXTITEM, TVGN_FIRSTVISIBLE, 0); });
        const double visible = time([&] { ::SendMessageW(h, TVM_ENSUREVISIBLE, 0, item()); });
        const double select = time([&] {
            const LPARAM at = item();
            ::SendMessageW(h, TVM_SELECTITEM, TVGN_CARET, ::SendMessageW(h, TVM_GETNEXTITEM, TVGN_NEXTVISIBLE, at));
            ::SendMessageW(h, TVM_SELECTITEM, TVGN_CARET, at);
        }) / 2;
        std::printf("info edit.native_%s us per call: TVM_GETITEMRECT %.1f, TVM_GETNEXTITEM next visible %.1f, "
                    "first visible %.1f, TVM_ENSUREVISIBLE %.1f, TVM_SELECTITEM %.1f, its text read and set "
                    "again %.1f, a repaint of the page %.1f\n",
                    name, rect, next, first, visible, select, text, paint);
        std::fflush(stdout);
    }

    // Median microseconds of one round: F2, three characters, Enter, Down. With a name,
    // each step's median is printed as a figure of its own.
    double RoundTripUs(const char* name = nullptr) {
        std::vector<double> runs, f2, ty, en, dn;
        for (int r = 0; r < kRepetitions; ++r) {
            const double t0 = NowMs();
            Key(VK_F2);
            const double t1 = NowMs();
            for (wchar_t ch : {L'a', L'b', static_cast<wchar_t>(mark + r)}) Type(ch);
            const double t2 = NowMs();
            Key(VK_RETURN);
            const double t3 = NowMs();
            Key(VK_DOWN);
            const double t4 = NowMs();
            runs.push_back((t4 - t0) * 1000.0);
            f2.push_back(t1 - t0); ty.push_back(t2 - t1); en.push_back(t3 - t2); dn.push_back(t4 - t3);
        }
        std::printf("info edit.steps f2 %.2f, typing %.2f, enter %.2f, down %.2f ms\n", Median(f2), Median(ty), Median(en), Median(dn));
        if (name) {
            std::printf("bench edit.%s_f2 %.2f ms\n", name, Median(f2));
            std::printf("bench edit.%s_typing %.2f ms\n", name, Median(ty));
            std::printf("bench edit.%s_enter %.2f ms\n", name, Median(en));
            std::printf("bench edit.%s_down %.2f ms\n", name, Median(dn));
        }
        std::fflush(stdout);
        return Median(runs);
    }
};

}  // namespace

int main() {
    auto* form = new TForm(nullptr);
    form->SetBounds(0, 0, 440, 560);
    form->Show();
    Pump();
    std::printf("info edit.roundtrip each side: F2 on the selected row, three characters typed, Enter "
                "committing the value, Down to the next row, %d times, the keys posted to the focused "
                "window; 1k: 40 parents of 24 children, 1m: 1,000 parents of 999 children; collapsed "
                "(the rows are parents, native items for the parents only), then expanded by "
                "FullExpand (every node with its native item, the rows walked from the first)\n",
                kRepetitions);
    auto* small = new Tree(form, 40, 24);
    const double smallUs = small->RoundTripUs();
    small->ExpandAll();
    const double smallExpandedUs = small->RoundTripUs("roundtrip_1k_expanded");
    small->NativeCosts("1k_expanded");
    const int smallCommits = small->commits;
    small->view->SetVisible(false);
    // The large tree stays until the process ends: Wine's control takes minutes to destroy
    // a million items.
    auto* large = new Tree(form, 1000, 999);
    const double largeUs = large->RoundTripUs();
    std::printf("bench edit.roundtrip_1k %.0f us\n", smallUs);
    std::printf("bench edit.roundtrip_1m %.0f us\n", largeUs);
    std::printf("bench edit.roundtrip_1m_vs_1k %.2f x\n", largeUs / smallUs);
    std::fflush(stdout);
    large->ExpandAll();
    const double largeExpandedUs = large->RoundTripUs("roundtrip_1m_expanded");
    large->NativeCosts("1m_expanded");
    std::printf("info edit.commits %d and %d of %d each\n", smallCommits, large->commits, 2 * kRepetitions);
    std::printf("bench edit.roundtrip_1k_expanded %.0f us\n", smallExpandedUs);
    std::printf("bench edit.roundtrip_1m_expanded %.0f us\n", largeExpandedUs);
    std::printf("bench edit.roundtrip_1m_expanded_vs_1k %.2f x\n", largeExpandedUs / smallExpandedUs);
    std::fflush(stdout);
    ExitProcess(0);
}
