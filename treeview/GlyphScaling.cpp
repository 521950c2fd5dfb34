// The area-averaging resampler of the glyphs and the lookup of the glyph resources drawn
// for other DPIs.
#include "treeview/GlyphScaling.h"

#include "package/Module.h"

#include "host/Dpi.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace varnel {

using host::String;

namespace {

// DPIs the resources may hold a glyph for besides 96 (125 %, 150 %, 175 %, 200 %, 250 %, 300 %).
constexpr int kGlyphDpis[] = {120, 144, 168, 192, 240, 288};

// The source's pixels as 32-bit BGRA, top row first.
std::vector<std::uint32_t> ReadPixels(host::TBitmap* Source) {
    const int w = Source->Width(), h = Source->Height();
    std::vector<std::uint32_t> pixels(static_cast<std::size_t>(w) * h);
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = w;
    info.bmiHeader.biHeight = -h;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    host::gdi::ScreenDC screen;
    HBITMAP image = Source->Handle();
    ::GetDIBits(screen.Get(), image, 0, static_cast<UINT>(h), pixels.data(), &info, DIB_RGB_COLORS);
    return pixels;
}

// The weights by which the source columns (or rows) 0 .. From-1 make up target column
// t of To: the overlap of [t, t+1) scaled to the source with each source pixel, in
// units of 1 / From of a target pixel (exact integers: To * From units per target).
struct Span {
    int First = 0;
    std::vector<int> Weights;  // source pixels First, First+1, ...
};

std::vector<Span> Spans(int From, int To) {
    std::vector<Span> spans(static_cast<std::size_t>(To));
    for (int t = 0; t < To; ++t) {
        // In units where a source pixel is To long and a target pixel From long.
        const long long lo = static_cast<long long>(t) * From, hi = lo + From;
        Span& span = spans[static_cast<std::size_t>(t)];
        span.First = static_cast<int>(lo / To);
        for (long long s = span.First; s < From && s * To < hi; ++s) {
            const long long a = std::max(lo, s * To), b = std::min(hi, (s + 1) * To);
            span.Weights.push_back(static_cast<int>(b - a));
        }
    }
    return spans;
}

}  // namespace

std::unique_ptr<host::TBitmap> ResampleGlyph(host::TBitmap* Source, int Width, int Height) {
    auto result = std::make_unique<host::TBitmap>();
    if (!Source || Source->Empty() || Source->Width() <= 0 || Source->Height() <= 0 || Width <= 0 || Height <= 0)
        return result;
    const int sw = Source->Width(), sh = Source->Height();
    const std::vector<std::uint32_t> src = ReadPixels(Source);
    const std::vector<Span> columns = Spans(sw, Width), rows = Spans(sh, Height);

    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = Width;
    info.bmiHeader.biHeight = Height;  // bottom-up, as the bitmap keeps its pictures
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    host::gdi::Bitmap image(::CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0));
    if (!image || !bits) return result;
    auto* out = static_cast<std::uint32_t*>(bits);
    // Each target pixel covers sw * sh units of source area weighted by Width * Height.
    const long long total = static_cast<long long>(sw) * sh;
    for (int y = 0; y < Height; ++y) {
        const Span& row = rows[static_cast<std::size_t>(y)];
        for (int x = 0; x < Width; ++x) {
            const Span& column = columns[static_cast<std::size_t>(x)];
            long long sum[3] = {0, 0, 0};
            for (std::size_t j = 0; j < row.Weights.size(); ++j) {
                const std::uint32_t* line = &src[static_cast<std::size_t>(row.First + static_cast<int>(j)) * sw];
                for (std::size_t i = 0; i < column.Weights.size(); ++i) {
                    const long long weight = static_cast<long long>(row.Weights[j]) * column.Weights[i];
                    const std::uint32_t p = line[column.First + static_cast<int>(i)];
                    for (int c = 0; c < 3; ++c) sum[c] += weight * ((p >> (8 * c)) & 0xFF);
                }
            }
            std::uint32_t pixel = 0;
            for (int c = 0; c < 3; ++c) pixel |= static_cast<std::uint32_t>((sum[c] + total / 2) / total) << (8 * c);
            out[static_cast<std::size_t>(Height - 1 - y) * Width + x] = pixel;
        }
    }
    ::GdiFlush();
    result->SetHandle(image.Release());
    if (Source->Transparent()) {
        result->SetTransparentColor(Source->TransparentColor());
        result->SetTransparent(true);
    }
    return result;
}

namespace {

String GlyphResourceName(const wchar_t* ResourceName, int Dpi) { return String(ResourceName) + L"_" + std::to_wstring(Dpi); }

}  // namespace

int GlyphSourceDpi(const wchar_t* ResourceName, int Dpi) {
    std::vector<int> dpis{host::kDefaultDpi};
    for (int dpi : kGlyphDpis)
        if (::FindResourceW(PackageInstance, GlyphResourceName(ResourceName, dpi).c_str(), RT_BITMAP)) dpis.push_back(dpi);
    int dividing = 0, above = 0, largest = 0;
    for (int dpi : dpis) {
        if (dpi == Dpi) return dpi;
        if (Dpi % dpi == 0) dividing = std::max(dividing, dpi);
        if (dpi > Dpi && (!above || dpi < above)) above = dpi;
        largest = std::max(largest, dpi);
    }
    return dividing ? dividing : above ? above : largest;
}

void LoadGlyphResource(const wchar_t* ResourceName, int SourceDpi, host::TBitmap& Picture) {
    Picture.LoadFromResourceName(PackageInstance, GlyphResourceName(ResourceName, SourceDpi));
}

}  // namespace varnel
