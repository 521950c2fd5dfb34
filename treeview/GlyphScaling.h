#pragma once
// Glyph pictures at another DPI: an area-averaging resampler (a box filter over the
// source pixels each target pixel covers, so whole-number factors copy pixels exactly and
// others blend only at the edges between pixels), and the choice among the sizes of a
// glyph that the package's resources hold.

#include "package/Config.h"

#include "host/Graphics.h"

#include <memory>

namespace varnel {

// Source resampled to Width x Height with the area filter, as a 32-bit picture; keeps the
// source's transparency (with its transparent colour resolved). An empty source, or an
// empty target size, gives an empty bitmap.
VARNEL_API std::unique_ptr<host::TBitmap> ResampleGlyph(host::TBitmap* Source, int Width, int Height);

// The package's bitmap resource drawn for Dpi, where one exists: "NAME_144" for 144 DPI.
// Answers the DPI it was drawn for (0 for none) and loads it into Picture. Looks for the
// sizes Dpi or above first (shrinking loses less than growing), else the largest below.
VARNEL_API int LoadGlyphForDpi(const wchar_t* ResourceName, int Dpi, host::TBitmap& Picture);

}  // namespace varnel
