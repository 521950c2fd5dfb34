#pragma once
// The bare native tree view the benchmarks measure the control against: made with the
// control's own styles, filled item by item, and its redrawing switched off as the host's
// update bracket switches it (the control's message and the window's own).

#include "BenchUtil.h"

#include <windows.h>
#include <commctrl.h>

#include <string>
#include <vector>

namespace bench {

inline HWND NativeTree(HWND parent) {
    HWND tree = CreateWindowExW(WS_EX_CLIENTEDGE, WC_TREEVIEWW, L"",
                                WS_CHILD | WS_VISIBLE | WS_TABSTOP | TVS_HASLINES | TVS_LINESATROOT |
                                    TVS_HASBUTTONS | TVS_EDITLABELS | TVS_DISABLEDRAGDROP,
                                8, 8, 280, 400, parent, nullptr, GetModuleHandleW(nullptr), nullptr);
    Pump();
    return tree;
}

// Appends an item under parent; with ImageCallback its images are asked for as the host's
// items ask for theirs.
inline HTREEITEM NativeInsert(HWND tree, HTREEITEM parent, const wchar_t* text, LPARAM param,
                              bool ImageCallback = false) {
    TVINSERTSTRUCTW is{};
    is.hParent = parent;
    is.hInsertAfter = TVI_LAST;
    is.item.mask = TVIF_TEXT | TVIF_PARAM;
    is.item.pszText = const_cast<wchar_t*>(text);
    is.item.lParam = param;
    if (ImageCallback) {
        is.item.mask |= TVIF_IMAGE | TVIF_SELECTEDIMAGE;
        is.item.iImage = I_IMAGECALLBACK;
        is.item.iSelectedImage = I_IMAGECALLBACK;
    }
    return reinterpret_cast<HTREEITEM>(SendMessageW(tree, TVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&is)));
}

inline void RedrawOff(HWND tree) {
    SendMessageW(tree, WM_SETREDRAW, FALSE, 0);
    DefWindowProcW(tree, WM_SETREDRAW, FALSE, 0);
}

// Both switches on again and the window invalidated; ExtraFlags (RDW_UPDATENOW) paints it
// at once.
inline void RedrawOn(HWND tree, UINT ExtraFlags = 0) {
    DefWindowProcW(tree, WM_SETREDRAW, TRUE, 0);
    SendMessageW(tree, WM_SETREDRAW, TRUE, 0);
    RedrawWindow(tree, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | ExtraFlags);
}

// The native way of holding a huge tree: the top level inserted with buttons
// (cChildren = 1), each parent's children inserted the first time it expands
// (TVN_ITEMEXPANDING), from the application's own captions. The tree sits in a window of
// its own that receives the notifications. Captions lie depth first: parent p at
// p * (children + 1), its children after it.
class LazyNativeTree {
public:
    LazyNativeTree(HWND parent, const std::vector<std::wstring>& texts, int parents, int children)
        : FTexts(texts), FParents(parents), FChildren(children), FOpened(static_cast<std::size_t>(parents), false) {
        static const ATOM atom = [] {
            WNDCLASSW wc{};
            wc.lpfnWndProc = Proc;
            wc.hInstance = GetModuleHandleW(nullptr);
            wc.lpszClassName = L"BenchLazyTreeHost";
            return RegisterClassW(&wc);
        }();
        (void)atom;
        FHost = CreateWindowExW(0, L"BenchLazyTreeHost", L"", WS_CHILD | WS_VISIBLE, 0, 0, 296, 416, parent,
                                nullptr, GetModuleHandleW(nullptr), nullptr);
        SetWindowLongPtrW(FHost, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
        FTree = NativeTree(FHost);
    }
    LazyNativeTree(const LazyNativeTree&) = delete;
    LazyNativeTree& operator=(const LazyNativeTree&) = delete;
    ~LazyNativeTree() { DestroyWindow(FHost); }

    HWND Tree() const { return FTree; }
    // The parents, each with a button for the children it does not have yet.
    void Fill() {
        FTops.clear();
        FTops.reserve(static_cast<std::size_t>(FParents));
        for (int p = 0; p < FParents; ++p) {
            TVINSERTSTRUCTW is{};
            is.hParent = TVI_ROOT;
            is.hInsertAfter = TVI_LAST;
            is.item.mask = TVIF_TEXT | TVIF_PARAM | TVIF_IMAGE | TVIF_SELECTEDIMAGE | TVIF_CHILDREN;
            is.item.pszText = const_cast<wchar_t*>(FTexts[static_cast<std::size_t>(p * (FChildren + 1))].c_str());
            is.item.lParam = p;
            is.item.iImage = I_IMAGECALLBACK;
            is.item.iSelectedImage = I_IMAGECALLBACK;
            is.item.cChildren = 1;
            FTops.push_back(reinterpret_cast<HTREEITEM>(
                SendMessageW(FTree, TVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&is))));
        }
    }
    const std::vector<HTREEITEM>& Tops() const { return FTops; }
    // Items the tree holds: the parents and the children of those opened so far.
    long long Items() const { return FItems + static_cast<long long>(FTops.size()); }
    int Opened() const { return FOpenedCount; }

private:
    static LRESULT CALLBACK Proc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
        if (msg == WM_NOTIFY) {
            auto* self = reinterpret_cast<LazyNativeTree*>(GetWindowLongPtrW(h, GWLP_USERDATA));
            const auto* hdr = reinterpret_cast<const NMHDR*>(lp);
            if (self && (hdr->code == TVN_ITEMEXPANDINGW || hdr->code == TVN_ITEMEXPANDINGA)) {
                const auto* nm = reinterpret_cast<const NMTREEVIEWW*>(lp);
                if ((nm->action & TVE_EXPAND) != 0) self->Open(nm->itemNew.hItem, nm->itemNew.lParam);
                return 0;
            }
        }
        return DefWindowProcW(h, msg, wp, lp);
    }
    void Open(HTREEITEM item, LPARAM param) {
        if (param < 0 || param >= FParents || FOpened[static_cast<std::size_t>(param)]) return;
        FOpened[static_cast<std::size_t>(param)] = true;
        ++FOpenedCount;
        const int first = static_cast<int>(param) * (FChildren + 1) + 1;
        for (int c = 0; c < FChildren; ++c, ++FItems)
            NativeInsert(FTree, item, FTexts[static_cast<std::size_t>(first + c)].c_str(), first + c, true);
    }

    const std::vector<std::wstring>& FTexts;
    int FParents;
    int FChildren;
    std::vector<bool> FOpened;
    std::vector<HTREEITEM> FTops;
    HWND FHost = nullptr;
    HWND FTree = nullptr;
    long long FItems = 0;
    int FOpenedCount = 0;
};

}  // namespace bench
