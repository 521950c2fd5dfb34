// Bitmaps: pictures held as device-independent bitmaps in the layout they were loaded
// with, their canvas (a memory context holding the picture), and reading and writing the
// BMP format and bitmap resources.
#include "GraphicsInternal.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <optional>
#include <vector>

namespace host {

// ---- bitmap ------------------------------------------------------------------------------

// The canvas of a bitmap: a memory context that holds the bitmap while the canvas draws.
class TBitmapCanvas : public TCanvas {
public:
    // Keeps a plain pointer to the bitmap that owns this canvas. No context exists until a drawing
    // call reaches CreateHandle.
    explicit TBitmapCanvas(TBitmap* bitmap) : FBitmap(bitmap) {}
    // Must run here and not be left to the base destructor: by then FDC is already destroyed, and
    // the base would deselect its objects from a dead context.
    ~TBitmapCanvas() override { FreeContext(); }
    String ClassName() const override { return L"TBitmapCanvas"; }

    // Gives the bitmap back and deletes the context; the next drawing makes a new one.
    void FreeContext() {
        if (!FDC) return;
        // Comes first, while the context still exists: the base puts the context's own font, pen
        // and brush back and forgets the handle.
        SetHandle(nullptr);
        // GDI lets a bitmap be selected into one context at a time, so the picture has to leave
        // this one before other code selects, replaces or deletes it.
        if (FOldBitmap) ::SelectObject(FDC->Get(), std::exchange(FOldBitmap, nullptr));
        FDC.reset();
    }

protected:
    // Called by RequiredState when a drawing operation finds no handle. Without a picture the
    // context keeps the 1 x 1 bitmap it was born with, so drawing succeeds but leaves nothing in
    // the bitmap.
    void CreateHandle() override {
        gdi::MemoryDC dc;
        HGDIOBJ old = nullptr;
        if (FBitmap->FImage) {
            old = ::SelectObject(dc.Get(), FBitmap->FImage.Get());
            if (!old) detail::OutOfResources();
        }
        // The members are set only after the selection has succeeded, so a throw above leaves FDC
        // empty and FreeContext has nothing to undo.
        FDC.emplace(std::move(dc));
        FOldBitmap = old;
        SetHandle(FDC->Get());
    }

    // Drawing operations end here, so a change made through the canvas is also reported as a
    // change of the bitmap.
    void Changed() override {
        TCanvas::Changed();
        FBitmap->Changed();
    }

private:
    TBitmap* FBitmap;
    // Holds a context only between CreateHandle and FreeContext; the base class sees the same
    // context as its handle.
    std::optional<gdi::MemoryDC> FDC;
    HGDIOBJ FOldBitmap = nullptr;
};

namespace {

[[noreturn]] void InvalidBitmap() { throw EInvalidGraphic(L"Bitmap image is not valid"); }

// The layout of a device-independent bitmap: bits per pixel, colour masks, colour table.
struct DibFormat {
    WORD BitCount = 32;
    DWORD Compression = BI_RGB;  // BI_RGB or BI_BITFIELDS
    DWORD Masks[3] = {0, 0, 0};
    std::vector<RGBQUAD> Colors;
};

// Laid out like a BITMAPINFO with room for the largest colour table, so its address can be cast to
// BITMAPINFO*. With BI_BITFIELDS the first three entries of Colors hold the masks instead.
struct DibInfo {
    BITMAPINFOHEADER Header;
    RGBQUAD Colors[256];
};

constexpr RGBQUAD Quad(int r, int g, int b) {
    // RGBQUAD stores blue first, hence the reversed order of the arguments.
    return RGBQUAD{static_cast<BYTE>(b), static_cast<BYTE>(g), static_cast<BYTE>(r), 0};
}

// The standard 16-colour palette in its usual order.
constexpr RGBQUAD kVga16[16] = {
    Quad(0, 0, 0), Quad(128, 0, 0), Quad(0, 128, 0), Quad(128, 128, 0),
    Quad(0, 0, 128), Quad(128, 0, 128), Quad(0, 128, 128), Quad(128, 128, 128),
    Quad(192, 192, 192), Quad(255, 0, 0), Quad(0, 255, 0), Quad(255, 255, 0),
    Quad(0, 0, 255), Quad(255, 0, 255), Quad(0, 255, 255), Quad(255, 255, 255),
};

std::size_t Stride(int width, int bitCount) {
    // Rows of a DIB are padded to whole 32-bit units. For 10 pixels of 24 bits: 240 + 31 = 271,
    // 271 / 32 = 8 units, 8 * 4 = 32 bytes, of which 30 carry pixels.
    return ((static_cast<std::size_t>(width) * static_cast<std::size_t>(bitCount) + 31) / 32) * 4;
}

DibFormat FormatOf(TPixelFormat format) {
    DibFormat f;
    switch (format) {
        case pf1bit:
            f.BitCount = 1;
            f.Colors = {Quad(0, 0, 0), Quad(255, 255, 255)};
            break;
        case pf4bit:
            f.BitCount = 4;
            f.Colors.assign(std::begin(kVga16), std::end(kVga16));
            break;
        case pf8bit:
            // 16 standard colours, a 6 x 6 x 6 colour cube and 24 grays: 256 entries.
            f.BitCount = 8;
            f.Colors.assign(std::begin(kVga16), std::end(kVga16));
            // Steps of 51 reach both ends of the range: 0 * 51 = 0 and 5 * 51 = 255. The cube adds
            // 216 entries after the first 16.
            for (int r = 0; r < 6; ++r)
                for (int g = 0; g < 6; ++g)
                    for (int b = 0; b < 6; ++b) f.Colors.push_back(Quad(r * 51, g * 51, b * 51));
            // The grays run from 10 to 240; black and white are already among the entries above.
            for (int i = 1; i <= 24; ++i) f.Colors.push_back(Quad(i * 10, i * 10, i * 10));
            break;
        // Needs no masks: GDI reads 16-bit BI_RGB pixels as five bits for each colour.
        case pf15bit: f.BitCount = 16; break;
        case pf16bit:
            f.BitCount = 16;
            f.Compression = BI_BITFIELDS;
            // Five bits of red, six of green and five of blue. This differs from the BI_RGB
            // layout, so the masks have to be stated.
            f.Masks[0] = 0xF800;
            f.Masks[1] = 0x07E0;
            f.Masks[2] = 0x001F;
            break;
        case pf24bit: f.BitCount = 24; break;
        // A device bitmap is held with 32 bits per pixel too, while FPixelFormat still says
        // pfDevice.
        case pfDevice:
        case pf32bit: f.BitCount = 32; break;
    }
    return f;
}

TPixelFormat PixelFormatOf(WORD bitCount, DWORD compression, const DWORD* masks) {
    switch (bitCount) {
        case 1: return pf1bit;
        case 4: return pf4bit;
        case 8: return pf8bit;
        // The green mask alone tells the two 16-bit layouts apart: 0x07E0 has six bits. Other
        // masks are reported as pf15bit. The masks are read only for BI_BITFIELDS.
        case 16: return compression == BI_BITFIELDS && masks[1] == 0x07E0 ? pf16bit : pf15bit;
        case 24: return pf24bit;
        default: return pf32bit;
    }
}

bool SupportedBitCount(WORD bitCount) {
    return bitCount == 1 || bitCount == 4 || bitCount == 8 || bitCount == 16 || bitCount == 24 || bitCount == 32;
}

void FillInfo(DibInfo& info, int width, int height, const DibFormat& f) {
    // Clearing everything leaves biSizeImage and the unused colour entries at zero.
    std::memset(&info, 0, sizeof info);
    info.Header.biSize = sizeof(BITMAPINFOHEADER);
    info.Header.biWidth = width;
    // Callers pass a positive height, which makes the image bottom-up; the code that copies rows
    // relies on that order.
    info.Header.biHeight = height;
    info.Header.biPlanes = 1;
    info.Header.biBitCount = f.BitCount;
    info.Header.biCompression = f.Compression;
    if (f.Compression == BI_BITFIELDS) {
        // The masks stand directly after the header, where the colour table would be, so a layout
        // has one or the other here.
        std::memcpy(info.Colors, f.Masks, sizeof f.Masks);
    } else {
        const std::size_t n = std::min<std::size_t>(f.Colors.size(), 256);
        info.Header.biClrUsed = static_cast<DWORD>(n);
        std::copy_n(f.Colors.begin(), n, info.Colors);
    }
}

// A new bottom-up DIB section; bits receives its pixel memory.
gdi::Bitmap CreateDib(int width, int height, const DibFormat& f, void** bits) {
    DibInfo info;
    FillInfo(info, width, height, f);
    void* p = nullptr;
    // No context is needed because DIB_RGB_COLORS takes the colours from info itself. The pixel
    // memory belongs to the bitmap and lasts only as long as it does.
    gdi::Bitmap bmp(CreateDIBSection(nullptr, reinterpret_cast<BITMAPINFO*>(&info), DIB_RGB_COLORS, &p, nullptr, 0));
    if (!bmp || !p) detail::OutOfResources();
    if (bits) *bits = p;
    return bmp;
}

// The layout of a DIB section that no context holds.
DibFormat FormatOfImage(HBITMAP image) {
    DIBSECTION ds{};
    GetObjectW(image, sizeof ds, &ds);
    DibFormat f;
    f.BitCount = ds.dsBmih.biBitCount;
    // Anything but BI_BITFIELDS counts as BI_RGB, so the result can go straight back to CreateDib.
    f.Compression = ds.dsBmih.biCompression == BI_BITFIELDS ? BI_BITFIELDS : BI_RGB;
    if (f.Compression == BI_BITFIELDS) std::copy_n(ds.dsBitfields, 3, f.Masks);
    if (f.BitCount <= 8) {
        gdi::MemoryDC dc;
        // The colour table of a DIB section can be read only through a context that holds it. This
        // is why callers release the canvas context first.
        gdi::Selection selected(dc.Get(), image);
        RGBQUAD colors[256];
        UINT n = GetDIBColorTable(dc.Get(), 0, 256, colors);
        f.Colors.assign(colors, colors + n);
    }
    return f;
}

// Points at the lowest row of the picture, as the images are bottom-up. Callers run GdiFlush
// before reading through it, and the pointer dies with the image.
const Byte* ImageBits(HBITMAP image) {
    DIBSECTION ds{};
    GetObjectW(image, sizeof ds, &ds);
    return static_cast<const Byte*>(ds.dsBm.bmBits);
}

// Copies one picture into another of possibly different layout; GDI maps the colours.
void BlitImage(HBITMAP dest, HBITMAP source, int width, int height) {
    gdi::MemoryDC d, s;
    gdi::Selection sd(d.Get(), dest), ss(s.Get(), source);
    BitBlt(d.Get(), 0, 0, width, height, s.Get(), 0, 0, SRCCOPY);
}

}  // namespace

TBitmap::TBitmap() = default;

// The canvas goes first so that its context lets go of the picture before FImage deletes it.
TBitmap::~TBitmap() { FCanvas.reset(); }

String TBitmap::ClassName() const { return L"TBitmap"; }

TCanvas* TBitmap::Canvas() {
    // Made on first use and then kept. Only its context comes and goes, so a pointer to the canvas
    // stays good while the bitmap lives.
    if (!FCanvas) FCanvas = std::make_unique<TBitmapCanvas>(this);
    return FCanvas.get();
}

void TBitmap::FreeContext() {
    if (FCanvas) FCanvas->FreeContext();
}

void TBitmap::NewImage(gdi::Bitmap image, int width, int height, TPixelFormat format) {
    // The old picture may still be selected in the canvas, so it is released before the assignment
    // replaces it. Callers report the change themselves by calling Changed afterwards.
    FreeContext();
    FImage = std::move(image);
    FWidth = width;
    FHeight = height;
    FPixelFormat = format;
}

// Drops the picture and its size but keeps the pixel format and the transparency settings. It
// sends no notification; callers do that.
void TBitmap::Clear() {
    FreeContext();
    FImage.Reset();
    FWidth = 0;
    FHeight = 0;
}

HBITMAP TBitmap::Handle() {
    // Releasing the context lets the caller select the handle into a context of its own. The
    // bitmap remains the owner, and the next drawing on the canvas selects the picture again.
    FreeContext();
    return FImage.Get();
}

void TBitmap::SetHandle(HBITMAP value) {
    // Also keeps the bitmap from taking ownership of its own picture a second time.
    if (value == FImage.Get()) return;
    if (!value) {
        Clear();
        Changed();
        return;
    }
    // Ownership passes here, before any check, so the handle is also taken over on the paths that
    // throw, clear or copy.
    gdi::Bitmap adopted(value);
    DIBSECTION ds{};
    // The returned size tells the kinds apart: GDI fills a whole DIBSECTION only for a DIB section
    // and just its BITMAP part for other bitmaps.
    const int n = GetObjectW(value, sizeof ds, &ds);
    if (n == 0) throw EInvalidGraphic(L"Invalid bitmap handle");
    const int w = ds.dsBm.bmWidth, h = std::abs(ds.dsBm.bmHeight);
    if (w <= 0 || h <= 0) {
        Clear();
        Changed();
        return;
    }
    // A bottom-up DIB section of a supported layout is kept as it is; anything else
    // (a device-dependent bitmap, a top-down DIB) is copied into one of ours.
    if (n == static_cast<int>(sizeof(DIBSECTION)) && ds.dsBm.bmBits && ds.dsBmih.biHeight > 0 &&
        SupportedBitCount(ds.dsBmih.biBitCount) &&
        (ds.dsBmih.biCompression == BI_RGB || ds.dsBmih.biCompression == BI_BITFIELDS)) {
        TPixelFormat format = PixelFormatOf(ds.dsBmih.biBitCount, ds.dsBmih.biCompression, ds.dsBitfields);
        NewImage(std::move(adopted), w, h, format);
    } else {
        // Monochrome pictures stay at one bit per pixel; everything else becomes pfDevice, which
        // FormatOf lays out with 32 bits.
        const TPixelFormat format = ds.dsBm.bmBitsPixel == 1 ? pf1bit : pfDevice;
        gdi::Bitmap copy = CreateDib(w, h, FormatOf(format), nullptr);
        BlitImage(copy.Get(), value, w, h);
        NewImage(std::move(copy), w, h, format);
    }
    Changed();
}

// The caller becomes the owner of the returned handle, which is null if there was no picture. The
// pixel format is kept for the next image.
HBITMAP TBitmap::ReleaseHandle() {
    FreeContext();
    HBITMAP h = FImage.Release();
    FWidth = 0;
    FHeight = 0;
    Changed();
    return h;
}

void TBitmap::SetSize(int width, int height) {
    width = std::max(0, width);
    height = std::max(0, height);
    if (width == FWidth && height == FHeight) return;
    // A picture needs both dimensions, but the other one is remembered: after SetSize(0, 20) the
    // height is 20, and a later SetSize(30, 20) creates the image.
    if (width == 0 || height == 0) {
        Clear();
        FWidth = width;
        FHeight = height;
        Changed();
        return;
    }
    FreeContext();
    // An existing picture keeps its exact layout, including its own colour table, so resizing
    // doesn't change its colours. FPixelFormat decides only for the first image.
    gdi::Bitmap image = CreateDib(width, height, FImage ? FormatOfImage(FImage.Get()) : FormatOf(FPixelFormat), nullptr);
    {
        gdi::MemoryDC dc;
        gdi::Selection selected(dc.Get(), image.Get());
        RECT all{0, 0, width, height};
        ::FillRect(dc.Get(), &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
        if (FImage) {
            gdi::MemoryDC src;
            gdi::Selection old(src.Get(), FImage.Get());
            // Copies the part both sizes share, from the top left corner. Going from 100 x 50 to
            // 60 x 80 copies 60 x 50 pixels, and rows 50 to 79 stay white.
            BitBlt(dc.Get(), 0, 0, std::min(width, FWidth), std::min(height, FHeight), src.Get(), 0, 0, SRCCOPY);
        }
    }
    // The inner block has ended, so both bitmaps are out of their temporary contexts before the
    // old one is replaced.
    NewImage(std::move(image), width, height, FPixelFormat);
    Changed();
}

void TBitmap::SetPixelFormat(TPixelFormat value) {
    if (value == FPixelFormat) return;
    if (FImage) {
        FreeContext();
        // The new image gets the standard colour table of its format, so a conversion to fewer
        // bits maps the colours to that table. The old picture stays in place until the copy is
        // done.
        gdi::Bitmap image = CreateDib(FWidth, FHeight, FormatOf(value), nullptr);
        BlitImage(image.Get(), FImage.Get(), FWidth, FHeight);
        NewImage(std::move(image), FWidth, FHeight, value);
    } else {
        FPixelFormat = value;
    }
    Changed();
}

void TBitmap::Assign(TPersistent* Source) {
    if (!Source) {
        // A bitmap that is already empty sends no notification.
        if (Empty() && FWidth == 0 && FHeight == 0) return;
        Clear();
        Changed();
        return;
    }
    auto* src = dynamic_cast<TBitmap*>(Source);
    if (!src) {
        TGraphicsObject::Assign(Source);
        return;
    }
    // Without this, the bitmap would needlessly copy its own picture and report a change.
    if (src == this) return;
    FTransparent = src->FTransparent;
    FTransparentColor = src->FTransparentColor;
    if (!src->FImage) {
        Clear();
        FWidth = src->FWidth;
        FHeight = src->FHeight;
        FPixelFormat = src->FPixelFormat;
        Changed();
        return;
    }
    // FormatOfImage selects the source picture to read its colours, so the source's canvas has to
    // release it first.
    src->FreeContext();
    const DibFormat f = FormatOfImage(src->FImage.Get());
    void* bits = nullptr;
    gdi::Bitmap copy = CreateDib(src->FWidth, src->FHeight, f, &bits);
    // GDI may hold drawing calls back in a batch; they must reach the pixel memory before it is
    // read directly.
    GdiFlush();
    // Both images have the same layout, row size and row order, so one block copy is enough.
    // Padding is included: 4 rows of 32 bytes are 128 bytes.
    std::memcpy(bits, ImageBits(src->FImage.Get()), Stride(src->FWidth, f.BitCount) * src->FHeight);
    NewImage(std::move(copy), src->FWidth, src->FHeight, src->FPixelFormat);
    Changed();
}

void TBitmap::SetTransparent(bool value) {
    if (value == FTransparent) return;
    FTransparent = value;
    Changed();
}

TColor TBitmap::TransparentColor() {
    // clDefault means that no colour was chosen; then the bottom left pixel decides. Canvas rows
    // count from the top, so the bottom row is FHeight - 1.
    if (FTransparentColor != clDefault) return FTransparentColor;
    if (!FImage) return clNone;
    return Canvas()->Pixels(0, FHeight - 1);
}

void TBitmap::SetTransparentColor(TColor value) {
    if (value == FTransparentColor) return;
    FTransparentColor = value;
    Changed();
}

// Reads a packed DIB: info header, optional colour masks, colour table and bits. The
// bits start at bitsOffset from the header when that lies past the colour table, else
// right after it. The data are checked before anything is copied.
void TBitmap::LoadFromDib(const Byte* data, std::size_t size, std::size_t bitsOffset) {
    BITMAPINFOHEADER bih;
    if (size < sizeof bih) InvalidBitmap();
    // Copied out rather than read in place, so data needs no particular alignment.
    std::memcpy(&bih, data, sizeof bih);
    const std::size_t headerSize = bih.biSize;
    // Longer headers are accepted, but only their common first part is read, plus masks if they
    // are present. From here headerSize <= size holds, so size - pos below cannot wrap.
    if (headerSize < sizeof bih || headerSize > size) InvalidBitmap();
    const int width = bih.biWidth;
    // INT_MIN has no positive counterpart, so std::abs could not turn it into a height.
    if (width <= 0 || bih.biHeight == 0 || bih.biHeight == INT_MIN) InvalidBitmap();
    const int height = std::abs(bih.biHeight);
    const bool topDown = bih.biHeight < 0;
    const WORD bitCount = bih.biBitCount;
    if (!SupportedBitCount(bitCount)) InvalidBitmap();
    // The limit is 67,108,864 pixels: 8192 x 8192 passes and 8193 x 8192 fails. The product is
    // taken in 64 bits so that it cannot overflow before the comparison.
    if (static_cast<std::int64_t>(width) * height > (std::int64_t(1) << 26)) InvalidBitmap();
    const DWORD compression = bih.biCompression;
    const bool rle = compression == BI_RLE8 || compression == BI_RLE4;
    // Run-length coding is accepted only with its matching depth and only bottom-up; masks only
    // with 16 or 32 bits.
    if (!(compression == BI_RGB || (compression == BI_BITFIELDS && (bitCount == 16 || bitCount == 32)) ||
          (compression == BI_RLE8 && bitCount == 8 && !topDown) ||
          (compression == BI_RLE4 && bitCount == 4 && !topDown)))
        InvalidBitmap();

    std::size_t pos = headerSize;
    DibFormat f;
    f.BitCount = bitCount;
    if (compression == BI_BITFIELDS) {
        f.Compression = BI_BITFIELDS;
        // A header of 52 bytes or more contains the masks at offset 40. After a shorter one they
        // follow separately and move the colour table by 12 bytes.
        if (headerSize >= sizeof(BITMAPINFOHEADER) + sizeof f.Masks) {
            std::memcpy(f.Masks, data + sizeof(BITMAPINFOHEADER), sizeof f.Masks);
        } else {
            if (size - pos < sizeof f.Masks) InvalidBitmap();
            std::memcpy(f.Masks, data + pos, sizeof f.Masks);
            pos += sizeof f.Masks;
        }
    }
    std::size_t tableEntries = bih.biClrUsed;
    // A count of 0 stands for the full table, such as 16 entries at 4 bits. For deeper pictures a
    // table is optional and is merely skipped.
    if (bitCount <= 8 && tableEntries == 0) tableEntries = std::size_t(1) << bitCount;
    // Dividing the space left, instead of multiplying the count, keeps a huge biClrUsed from
    // overflowing.
    if (tableEntries > (size - pos) / sizeof(RGBQUAD)) InvalidBitmap();
    if (bitCount <= 8) {
        const auto* colors = reinterpret_cast<const RGBQUAD*>(data + pos);
        // Surplus entries are skipped but not kept: with 300 entries at 8 bits, 256 are stored and
        // pos still moves on by 1200 bytes.
        const std::size_t used = std::min(tableEntries, std::size_t(1) << bitCount);
        f.Colors.assign(colors, colors + used);
        for (auto& c : f.Colors) c.rgbReserved = 0;
    }
    pos += tableEntries * sizeof(RGBQUAD);

    // An offset of 0, or one that points into the header or the table, falls back to the end of
    // the table.
    const std::size_t bitsPos = bitsOffset >= pos ? bitsOffset : pos;
    if (bitsPos > size) InvalidBitmap();
    const std::size_t available = size - bitsPos;
    const std::size_t stride = Stride(width, bitCount);
    const Byte* bits = data + bitsPos;

    void* dest = nullptr;
    gdi::Bitmap image = CreateDib(width, height, f, &dest);
    if (rle) {
        DibInfo info;
        FillInfo(info, width, height, f);
        // Only the description of the source says that it is compressed. The image was created as
        // BI_RGB, and SetDIBits unpacks the data into it.
        info.Header.biCompression = compression;
        // The stated size is cut to what is really there; 0 means all the remaining bytes.
        const std::size_t length = bih.biSizeImage ? std::min<std::size_t>(bih.biSizeImage, available) : available;
        info.Header.biSizeImage = static_cast<DWORD>(length);
        gdi::MemoryDC dc;
        if (SetDIBits(dc.Get(), image.Get(), 0, static_cast<UINT>(height), bits,
                      reinterpret_cast<BITMAPINFO*>(&info), DIB_RGB_COLORS) == 0)
            InvalidBitmap();
    } else {
        // Asks for complete rows by division, which cannot overflow. With a stride of 32 and 4
        // rows, 127 bytes give 3 and are rejected. The stride is at least 4, as width is positive.
        if (available / stride < static_cast<std::size_t>(height)) InvalidBitmap();
        auto* out = static_cast<Byte*>(dest);
        if (!topDown) {
            std::memcpy(out, bits, stride * height);
        } else {
            // Turns the rows over, since the image is bottom-up: with 3 rows, source row 0 goes to
            // row 2 in memory.
            for (int y = 0; y < height; ++y)
                std::memcpy(out + stride * (height - 1 - y), bits + stride * y, stride);
        }
    }
    // Reached only when everything has succeeded, so a failed load leaves the previous picture
    // untouched.
    NewImage(std::move(image), width, height, PixelFormatOf(bitCount, compression, f.Masks));
    Changed();
}

void TBitmap::LoadFromResource(HINSTANCE module, const Char* resource, const String& name) {
    HRSRC res = FindResourceW(module, resource, reinterpret_cast<LPCWSTR>(RT_BITMAP));
    HGLOBAL global = res ? LoadResource(module, res) : nullptr;
    const auto* data = global ? static_cast<const Byte*>(LockResource(global)) : nullptr;
    // A failure in any of the three steps ends here. The name serves only this message; the lookup
    // uses resource, which may be a number.
    if (!data) throw EResNotFound(Format(L"Resource %s not found", {name}));
    // A bitmap resource has no file header and so states no offset; 0 makes the bits start right
    // after the colour table.
    LoadFromDib(data, SizeofResource(module, res), 0);
}

void TBitmap::LoadFromResourceName(HINSTANCE module, const String& name) {
    LoadFromResource(module, name.c_str(), name);
}

void TBitmap::LoadFromResourceID(HINSTANCE module, int id) {
    // The number travels in the pointer value itself and is never read as text, hence the separate
    // string for the message.
    LoadFromResource(module, MAKEINTRESOURCEW(id), IntToStr(id));
}

void TBitmap::SaveToStream(TStream* stream) {
    // An empty bitmap writes nothing, which LoadFromStream turns back into an empty bitmap when no
    // bytes remain.
    if (!FImage) return;
    FreeContext();
    const DibFormat f = FormatOfImage(FImage.Get());
    const std::size_t bitsSize = Stride(FWidth, f.BitCount) * FHeight;
    const std::size_t masksSize = f.Compression == BI_BITFIELDS ? sizeof f.Masks : 0;
    const std::size_t colorsSize = f.Colors.size() * sizeof(RGBQUAD);

    BITMAPFILEHEADER fh{};
    static_assert(sizeof fh == 14, "the file header is 14 bytes");
    fh.bfType = 0x4D42;  // "BM"
    // The parts are written in this order, so their sizes add up to the offset of the bits. With
    // 256 colours: 14 + 40 + 0 + 1024 = 1078.
    fh.bfOffBits = static_cast<DWORD>(sizeof fh + sizeof(BITMAPINFOHEADER) + masksSize + colorsSize);
    fh.bfSize = static_cast<DWORD>(fh.bfOffBits + bitsSize);
    BITMAPINFOHEADER ih{};
    ih.biSize = sizeof ih;
    ih.biWidth = FWidth;
    // Positive, because the rows are written in the bottom-up order they have in memory.
    ih.biHeight = FHeight;
    ih.biPlanes = 1;
    ih.biBitCount = f.BitCount;
    ih.biCompression = f.Compression;
    ih.biSizeImage = static_cast<DWORD>(bitsSize);
    ih.biClrUsed = static_cast<DWORD>(f.Colors.size());

    GdiFlush();
    stream->WriteBuffer(&fh, sizeof fh);
    stream->WriteBuffer(&ih, sizeof ih);
    if (masksSize) stream->WriteBuffer(f.Masks, static_cast<std::int64_t>(masksSize));
    if (colorsSize) stream->WriteBuffer(f.Colors.data(), static_cast<std::int64_t>(colorsSize));
    stream->WriteBuffer(ImageBits(FImage.Get()), static_cast<std::int64_t>(bitsSize));
}

void TBitmap::LoadFromStream(TStream* stream) {
    const std::int64_t remaining = stream->Size() - stream->Position();
    if (remaining <= 0) {
        Clear();
        Changed();
        return;
    }
    BITMAPFILEHEADER fh{};
    if (remaining < static_cast<std::int64_t>(sizeof fh)) InvalidBitmap();
    stream->ReadBuffer(&fh, sizeof fh);
    if (fh.bfType != 0x4D42) InvalidBitmap();
    // A file size of 0 means "up to the end of the stream".
    std::int64_t length = remaining - static_cast<std::int64_t>(sizeof fh);
    if (fh.bfSize != 0) {
        // The stated size is checked against the stream before it decides how much memory to
        // allocate.
        if (fh.bfSize < sizeof fh + sizeof(BITMAPINFOHEADER) || fh.bfSize > remaining) InvalidBitmap();
        // Reading stops at the end of this bitmap, so data that follow it in the stream remain for
        // the next reader.
        length = fh.bfSize - static_cast<std::int64_t>(sizeof fh);
    }
    std::vector<Byte> data(static_cast<std::size_t>(length));
    stream->ReadBuffer(data.data(), length);
    // The file counts from its own header, LoadFromDib from the info header: 1078 becomes 1064. An
    // offset within the file header becomes 0, which selects the place after the colour table.
    const std::size_t bitsOffset = fh.bfOffBits > sizeof fh ? fh.bfOffBits - sizeof fh : 0;
    LoadFromDib(data.data(), data.size(), bitsOffset);
}

}  // namespace host
