#pragma once
// Internals shared by the sources of the tree view (not part of the public headers): the
// bits and records of the native control that the platform headers name differently or
// not at all.

#include "host/ComCtrls.h"

#include <cstring>

namespace host::treeview_detail {

// The timer that delays OnChange by ChangeDelay; far from the ids the native control uses.
constexpr UINT_PTR kChangeTimer = 0x7C6E;

// Not in every set of platform headers.
constexpr UINT kTvisFocused = 0x0001;
constexpr UINT kTveActionMask = 0x0003;

inline TRect ToTRect(const RECT& r) { return TRect{r.left, r.top, r.right, r.bottom}; }

// TVM_GETITEMRECT takes the item handle in the first bytes of the rectangle.
inline RECT ItemRectQuery(HTREEITEM item) {
    RECT r{};
    std::memcpy(&r, &item, sizeof(item));
    return r;
}

// The item record of a notification; NMTREEVIEWA and NMTREEVIEWW agree in every field
// read here (the text pointer is not used).
inline const NMTREEVIEWW* TreeNotify(const NMHDR* hdr) { return reinterpret_cast<const NMTREEVIEWW*>(hdr); }

}  // namespace host::treeview_detail
