#pragma once
// A 32-bit top-down device-independent bitmap selected into a memory device context:
// something to draw on whose pixels can be read back exactly.

#include "host/Graphics.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <optional>
#include <string>

namespace vtest {

class Surface {
public:
    Surface(int width, int height, COLORREF fill) : FWidth(width), FHeight(height) {
        BITMAPINFO bi{};
        bi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
        bi.bmiHeader.biWidth = width;
        bi.bmiHeader.biHeight = -height;
        bi.bmiHeader.biPlanes = 1;
        bi.bmiHeader.biBitCount = 32;
        bi.bmiHeader.biCompression = BI_RGB;
        void* bits = nullptr;
        FBitmap.Reset(CreateDIBSection(nullptr, &bi, DIB_RGB_COLORS, &bits, nullptr, 0));
        FBits = static_cast<std::uint32_t*>(bits);
        FSelection.emplace(FDC.Get(), FBitmap.Get());
        Fill(fill);
    }
    Surface(const Surface&) = delete;
    Surface& operator=(const Surface&) = delete;

    HDC DC() const { return FDC.Get(); }
    int Width() const { return FWidth; }
    int Height() const { return FHeight; }

    COLORREF Pixel(int x, int y) const {
        GdiFlush();
        const std::uint32_t v = FBits[y * FWidth + x];
        return RGB((v >> 16) & 0xFF, (v >> 8) & 0xFF, v & 0xFF);
    }

    void Fill(COLORREF c) {
        GdiFlush();
        std::fill(FBits, FBits + FWidth * FHeight, Pack(c));
    }

    // Pixels of colour c in the whole picture.
    int Count(COLORREF c) const {
        GdiFlush();
        return static_cast<int>(std::count(FBits, FBits + FWidth * FHeight, Pack(c)));
    }
    // Pixels in r for which pred holds.
    int Count(const host::TRect& r, const std::function<bool(COLORREF)>& pred) const {
        int n = 0;
        for (int y = r.Top; y < r.Bottom; ++y)
            for (int x = r.Left; x < r.Right; ++x) n += pred(Pixel(x, y)) ? 1 : 0;
        return n;
    }

    struct Key {
        COLORREF Color;
        char Letter;
    };
    // Pixels x0 .. x1-1 of row y as letters of key; '?' for a colour not in it.
    std::string Row(int y, int x0, int x1, std::initializer_list<Key> key) const {
        std::string s;
        for (int x = x0; x < x1; ++x) {
            char c = '?';
            for (const Key& k : key)
                if (k.Color == Pixel(x, y)) c = k.Letter;
            s += c;
        }
        return s;
    }
    std::string Column(int x, int y0, int y1, std::initializer_list<Key> key) const {
        std::string s;
        for (int y = y0; y < y1; ++y) s += Row(y, x, x + 1, key);
        return s;
    }

private:
    static std::uint32_t Pack(COLORREF c) { return (GetRValue(c) << 16) | (GetGValue(c) << 8) | GetBValue(c); }

    int FWidth, FHeight;
    host::gdi::MemoryDC FDC;
    host::gdi::Bitmap FBitmap;
    std::uint32_t* FBits = nullptr;
    std::optional<host::gdi::Selection> FSelection;
};

}  // namespace vtest
