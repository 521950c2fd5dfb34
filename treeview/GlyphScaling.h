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

// The DPI of the glyph's best picture to draw it from at Dpi, among its 96-DPI picture and
// those the package's resources hold for other DPIs ("NAME_144" for 144 DPI): the one
// drawn for Dpi; else the largest whose DPI divides Dpi (its pixels repeat exactly); else
// the smallest above Dpi (shrinking loses less than growing); else the largest below.
VARNEL_API int GlyphSourceDpi(const wchar_t* ResourceName, int Dpi);
// Loads the package's picture of the glyph drawn for SourceDpi (not 96).
VARNEL_API void LoadGlyphResource(const wchar_t* ResourceName, int SourceDpi, host::TBitmap& Picture);

}  // namespace varnel
