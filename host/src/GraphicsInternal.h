#pragma once
// Internals shared by the sources of the Graphics unit (not part of the public headers).

#include "host/Graphics.h"

#include <cstddef>
#include <span>

namespace host::detail {

[[noreturn]] void OutOfResources();

inline RECT ToRECT(const TRect& r) { return RECT{r.Left, r.Top, r.Right, r.Bottom}; }

static_assert(sizeof(TPoint) == sizeof(POINT) && offsetof(TPoint, X) == offsetof(POINT, x) &&
              offsetof(TPoint, Y) == offsetof(POINT, y), "TPoint must have the layout of POINT");
inline const POINT* ToPOINTs(std::span<const TPoint> points) { return reinterpret_cast<const POINT*>(points.data()); }

}  // namespace host::detail
