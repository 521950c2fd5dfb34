#pragma once
// The bare native tree view the benchmarks measure the control against: made with the
// control's own styles, filled item by item, and its redrawing switched off as the host's
// update bracket switches it (the control's message and the window's own).

#include "BenchUtil.h"

#include <windows.h>
#include <commctrl.h>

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

}  // namespace bench
