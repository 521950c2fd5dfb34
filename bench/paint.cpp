// One full repaint of a page of rows of a TVarnelView (every drawing option on, values
// from OnGetNodeData, images, state glyphs, grid) against the same nodes painted by a
// bare native tree view (no custom drawing), with 1,000 and with 1,000,000 nodes, in the
// same run. A paint is forced synchronously (InvalidateRect + UpdateWindow) and timed with
// QueryPerformanceCounter; the two sides alternate, the median of the repetitions counts.
//
// The tree: 10 top-level nodes; the last one has 50 children, each showing a button
// (children still to come); the other nine share the rest of the nodes. The nodes go into
// the native window level by level (as TTreeNodes inserts a tree into a new window), so
// the page (the last top-level node, expanded, and its children) holds the items that
// were inserted last. Wine's control checks every item handle it is given with a search
// over all of its items, so a message to the native control per row would cost the size
// of the tree: the ratio at 1,000,000 nodes shows whether what the control adds to a
// paint grows with the tree.
//
// Prints
//   bench paint.build_native_<n> <ms> ms      building the native tree (once)
//   bench paint.build_nodes_<n> <ms> ms       building the control's tree and window (once)
//   bench paint.native_<n> <ms> ms            one repaint of the native page (median)
//   bench paint.page_<n> <ms> ms              one repaint of the control's page (median)
//   bench paint.page_vs_native_<n> <ratio> x
#include "host/ComCtrls.h"
#include "host/Forms.h"
#include "host/ImgList.h"
#include "treeview/VarnelView.h"

#include "BenchUtil.h"

#include <windows.h>
#include <commctrl.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

using namespace host;
using varnel::TVarnelView;

namespace {

constexpr int kRows = 40;         // rows in view
constexpr int kWidth = 420;       // client width of both trees
constexpr int kRepetitions = 15;

using bench::Median;
using bench::NowMs;
using bench::PaintMs;
using bench::Pump;

constexpr int kTops = 10;
constexpr int kPageChildren = 50;

String TopText(int i) { return L"Node " + std::to_wstring(i); }
String ChildText(int p, int c) { return L"Child node " + std::to_wstring(p) + L"." + std::to_wstring(c); }

// The children of top-level node p (all but the last share the bulk).
int ChildCount(int nodes, int p) {
    if (p == kTops - 1) return kPageChildren;
    const int bulk = nodes - kTops - kPageChildren;
    return bulk / (kTops - 1) + (p < bulk % (kTops - 1) ? 1 : 0);
}

// The bare native control with the same font, indent, images and nodes; its parent (the
// form) answers NM_CUSTOMDRAW with CDRF_DODEFAULT, so it draws everything itself.
struct NativeTree {
    HWND window = nullptr;
    double buildMs = 0;

    NativeTree(HWND parent, int nodes, HFONT font, HIMAGELIST images, int height) {
        window = CreateWindowExW(WS_EX_CLIENTEDGE, WC_TREEVIEWW, L"",
                                 WS_CHILD | WS_VISIBLE | WS_TABSTOP | TVS_HASLINES | TVS_LINESATROOT |
                                     TVS_HASBUTTONS | TVS_DISABLEDRAGDROP | TVS_SHOWSELALWAYS,
                                 kWidth + 24, 8, kWidth + 4, height, parent, nullptr, GetModuleHandleW(nullptr),
                                 nullptr);
        SendMessageW(window, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
        SendMessageW(window, TVM_SETIMAGELIST, TVSIL_NORMAL, reinterpret_cast<LPARAM>(images));
        SendMessageW(window, TVM_SETINDENT, 19, 0);
        const double t0 = NowMs();
        SendMessageW(window, WM_SETREDRAW, FALSE, 0);
        std::vector<HTREEITEM> tops;
        TVINSERTSTRUCTW is{};
        is.hInsertAfter = TVI_LAST;
        is.item.mask = TVIF_TEXT | TVIF_PARAM | TVIF_IMAGE | TVIF_SELECTEDIMAGE;
        for (int i = 0; i < kTops; ++i) {
            const String text = TopText(i);
            is.hParent = TVI_ROOT;
            is.item.pszText = const_cast<wchar_t*>(text.c_str());
            is.item.lParam = i;
            tops.push_back(reinterpret_cast<HTREEITEM>(SendMessageW(window, TVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&is))));
        }
        for (int p = 0; p < kTops; ++p)
            for (int c = 0; c < ChildCount(nodes, p); ++c) {
                const String text = ChildText(p, c);
                is.hParent = tops[static_cast<std::size_t>(p)];
                is.item.pszText = const_cast<wchar_t*>(text.c_str());
                is.item.lParam = c;
                is.item.mask = TVIF_TEXT | TVIF_PARAM | TVIF_IMAGE | TVIF_SELECTEDIMAGE;
                if (p == kTops - 1) {
                    is.item.mask |= TVIF_CHILDREN;
                    is.item.cChildren = 1;
                }
                SendMessageW(window, TVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&is));
            }
        SendMessageW(window, TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(tops.back()));
        SendMessageW(window, WM_SETREDRAW, TRUE, 0);
        // After redrawing is on again: Wine's control ignores the first visible row while
        // it is off, and would show other rows than the control.
        SendMessageW(window, TVM_SELECTITEM, TVGN_FIRSTVISIBLE, reinterpret_cast<LPARAM>(tops.back()));
        buildMs = NowMs() - t0;
        Pump();
    }
};

struct ControlTree {
    TVarnelView* view = nullptr;
    double buildMs = 0;
    int valuesAsked = 0;  // rows painted

    ControlTree(TForm* form, int nodes, TCustomImageList* images, int height) {
        view = new TVarnelView(form);
        view->SetImages(images);
        view->SetWidthOutline(kWidth / 2);
        view->SetPropText(L"Property");
        view->SetValuesText(L"Value");
        // Everything that paints; the no-children glyph included.
        varnel::TTreeOptions options = varnel::TTreeOptions::FromBits(0x0FFF);
        options -= varnel::totNopaintNoChilds;
        view->SetTreeOptions(options);
        view->OnGetNodeData = [this](TTreeNode* Node, String& aData, bool& PwdChar, int&) {
            ++valuesAsked;
            const auto n = reinterpret_cast<std::intptr_t>(Node->Data());
            aData = L"Value " + std::to_wstring(n);
            PwdChar = n % 7 == 3;
        };
        // The nodes first, the window then: the nodes go in level by level.
        const double t0 = NowMs();
        TTreeNodes* items = view->Items();
        items->BeginUpdate();
        std::vector<TTreeNode*> tops;
        for (int i = 0; i < kTops; ++i) {
            TTreeNode* n = items->AddChildObject(nullptr, TopText(i), reinterpret_cast<void*>(static_cast<std::intptr_t>(i)));
            n->SetStateIndex(1 + i % 5);
            tops.push_back(n);
        }
        for (int p = 0; p < kTops; ++p)
            for (int c = 0; c < ChildCount(nodes, p); ++c) {
                TTreeNode* n = items->AddChildObject(tops[static_cast<std::size_t>(p)], ChildText(p, c),
                                                     reinterpret_cast<void*>(static_cast<std::intptr_t>(c)));
                n->SetStateIndex(1 + c % 5);
                if (p == kTops - 1) n->SetHasChildren(true);
            }
        tops.back()->Expand(false);
        items->EndUpdate();
        view->SetParent(form);
        view->SetBounds(8, 8, kWidth + 4, height);
        view->HandleNeeded();
        view->SetTopItem(tops.back());
        buildMs = NowMs() - t0;
        Pump();
    }
};

// The trees are left to the end of the process: Wine's control takes minutes to destroy
// a million items (every item is looked up in its item list as it goes).
void Run(TForm* form, int nodes, const char* name, TCustomImageList* images) {
    const int height = kRows * 16 + 17 + 4;
    auto* control = new ControlTree(form, nodes, images, height);
    auto* native = new NativeTree(form->Handle(), nodes, control->view->Font()->Handle(), images->Handle(), height);
    std::printf("bench paint.build_native_%s %.0f ms\n", name, native->buildMs);
    std::printf("bench paint.build_nodes_%s %.0f ms\n", name, control->buildMs);
    const auto rowsNative = SendMessageW(native->window, TVM_GETVISIBLECOUNT, 0, 0);
    const auto rowsControl = SendMessageW(control->view->Handle(), TVM_GETVISIBLECOUNT, 0, 0);
    std::printf("info paint.rows_%s native %ld, control %ld; nodes %d\n", name, static_cast<long>(rowsNative),
                static_cast<long>(rowsControl), control->view->Items()->Count());

    const auto topText = [](HWND window) {
        wchar_t buf[64] = {};
        TVITEMW item{};
        item.mask = TVIF_TEXT;
        item.hItem = reinterpret_cast<HTREEITEM>(SendMessageW(window, TVM_GETNEXTITEM, TVGN_FIRSTVISIBLE, 0));
        item.pszText = buf;
        item.cchTextMax = 64;
        SendMessageW(window, TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&item));
        return std::wstring(buf);
    };
    const std::wstring topNative = topText(native->window);
    const std::wstring topControl = topText(control->view->Handle());
    std::printf("info paint.first_row_%s native \"%ls\", control \"%ls\"%s\n", name, topNative.c_str(),
                topControl.c_str(), topNative == topControl ? "" : " (they differ)");

    std::vector<double> n, c;
    PaintMs(native->window);
    control->valuesAsked = 0;
    PaintMs(control->view->Handle());
    std::printf("info paint.rows_painted_%s %d\n", name, control->valuesAsked);
    for (int r = 0; r < kRepetitions; ++r) {
        n.push_back(PaintMs(native->window));
        c.push_back(PaintMs(control->view->Handle()));
    }
    const double nm = Median(n), cm = Median(c);
    std::printf("bench paint.native_%s %.3f ms\n", name, nm);
    std::printf("bench paint.page_%s %.3f ms\n", name, cm);
    std::printf("bench paint.page_vs_native_%s %.2f x\n", name, cm / nm);
    std::fflush(stdout);
    // Out of sight for the next run.
    ShowWindow(native->window, SW_HIDE);
    control->view->SetVisible(false);
}

}  // namespace

int main() {
    auto* form = new TForm(nullptr);
    form->SetBounds(20, 20, 2 * kWidth + 60, kRows * 16 + 100);
    form->Show();
    Pump();

    // A 16 x 16 image in four colours.
    auto* images = new TImageList(form, 16, 16);
    {
        TBitmap picture;
        picture.SetSize(16, 16);
        TCanvas* pc = picture.Canvas();
        const TColor colours[] = {clRed, clGreen, clBlue, clYellow};
        for (int i = 0; i < 4; ++i) {
            pc->Brush()->SetColor(colours[i]);
            pc->FillRect(TRect{(i % 2) * 8, (i / 2) * 8, (i % 2) * 8 + 8, (i / 2) * 8 + 8});
        }
        images->AddMasked(&picture, clFuchsia);
    }

    Run(form, 1000, "1k", images);
    Run(form, 1000000, "1m", images);
    std::fflush(stdout);
    ExitProcess(0);
}
