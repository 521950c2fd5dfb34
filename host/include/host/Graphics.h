#pragma once
// Colours, fonts, pens, brushes, the canvas over a device context and bitmaps.
//
// Every GDI object and device context the library creates or takes is held by one of the
// small owners in namespace gdi below; they keep a count of what is alive (GdiObjectCount)
// and of broken selection rules (GdiSelectionFaults), which the leak checks of the tests
// read because the platform's own count is not available everywhere.

#include "host/Classes.h"
#include "host/Config.h"
#include "host/Set.h"
#include "host/SysUtils.h"

#include <windows.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <utility>

namespace host {

class TCanvas;
class TBitmap;
class TBitmapCanvas;

HOST_DECLARE_EXCEPTION(EInvalidGraphic, Exception);  // a picture's data cannot be read

// ---- GDI owners ----------------------------------------------------------------------

// The number of GDI objects (fonts, brushes, pens, bitmaps, regions) and device contexts
// currently held by the owners below.
HOST_API int GdiObjectCount();

// How often an owner found a selection rule broken: a device context given back while an
// object other than its own was selected into it (the owner selected the context's own
// objects back first), or an object that outlived its deletion because a context still
// held it. Stays 0 while every drawing step restores what it selects.
HOST_API int GdiSelectionFaults();

namespace gdi {

HOST_API void Track(int delta);
// Deletes a GDI object held by an owner and takes it off the count.
HOST_API void Delete(HGDIOBJ object) noexcept;

// Owns one GDI object: deleted when the owner goes or is reset.
template <typename H>
class Object {
public:
    Object() noexcept = default;
    explicit Object(H handle) noexcept : FHandle(handle) {
        if (handle) Track(+1);
    }
    Object(Object&& other) noexcept : FHandle(std::exchange(other.FHandle, nullptr)) {}
    Object& operator=(Object&& other) noexcept {
        if (this != &other) {
            Reset();
            FHandle = std::exchange(other.FHandle, nullptr);
        }
        return *this;
    }
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;
    ~Object() { Reset(); }

    H Get() const noexcept { return FHandle; }
    explicit operator bool() const noexcept { return FHandle != nullptr; }

    // Deletes the held object and takes over handle (which may be null).
    void Reset(H handle = nullptr) noexcept {
        if (handle == FHandle) return;
        if (FHandle) Delete(FHandle);
        FHandle = handle;
        if (handle) Track(+1);
    }
    // Gives the object up without deleting it.
    H Release() noexcept {
        if (FHandle) Track(-1);
        return std::exchange(FHandle, nullptr);
    }

private:
    H FHandle = nullptr;
};

using Font = Object<HFONT>;
using Brush = Object<HBRUSH>;
using Pen = Object<HPEN>;
using Bitmap = Object<HBITMAP>;
using Region = Object<HRGN>;

// The objects a device context holds of its own (font, pen, brush, bitmap), read when an
// owner takes the context. Restore selects back each one that was replaced, counting a
// selection fault if there was one, so that a context never goes back to the system with
// one of our objects in it.
class HOST_API ContextObjects {
public:
    ContextObjects() noexcept = default;
    explicit ContextObjects(HDC dc) noexcept;
    void Restore(HDC dc) const noexcept;

private:
    HGDIOBJ FFont = nullptr;
    HGDIOBJ FPen = nullptr;
    HGDIOBJ FBrush = nullptr;
    HGDIOBJ FBitmap = nullptr;
};

// Owns a device context of a window (of the screen for no window) and gives it back with
// ReleaseDC, after the context's own objects are selected back.
class HOST_API WindowDC {
public:
    WindowDC() noexcept = default;
    // GetDC: the client area of window, or the screen.
    explicit WindowDC(HWND window) noexcept;
    // Adopts a context that was taken of window elsewhere (GetDC, GetDCEx, GetWindowDC).
    WindowDC(HWND window, HDC dc) noexcept;
    // GetWindowDC: the whole window, non-client area included.
    static WindowDC Whole(HWND window) noexcept;
    WindowDC(WindowDC&& other) noexcept;
    WindowDC& operator=(WindowDC&& other) noexcept;
    WindowDC(const WindowDC&) = delete;
    WindowDC& operator=(const WindowDC&) = delete;
    ~WindowDC() { Reset(); }

    HDC Get() const noexcept { return FDC; }
    HWND Window() const noexcept { return FWindow; }
    explicit operator bool() const noexcept { return FDC != nullptr; }
    // Gives the context back now.
    void Reset() noexcept;
    // Lets go of the context without touching it: for a context the system took back
    // together with its window.
    void Abandon() noexcept;

private:
    HWND FWindow = nullptr;
    HDC FDC = nullptr;
    ContextObjects FOwn;
};

// The screen's device context.
class ScreenDC : public WindowDC {
public:
    ScreenDC() noexcept : WindowDC(nullptr) {}
};

// Owns a memory device context (CreateCompatibleDC); raises EOutOfResources when none
// can be made. Its own objects (the default bitmap among them) are selected back before
// it is deleted.
class HOST_API MemoryDC {
public:
    explicit MemoryDC(HDC compatible = nullptr);
    MemoryDC(MemoryDC&& other) noexcept;
    MemoryDC& operator=(MemoryDC&& other) noexcept;
    MemoryDC(const MemoryDC&) = delete;
    MemoryDC& operator=(const MemoryDC&) = delete;
    ~MemoryDC() { Reset(); }
    HDC Get() const noexcept { return FDC; }

private:
    void Reset() noexcept;

    HDC FDC = nullptr;
    ContextObjects FOwn;
};

// BeginPaint and EndPaint of a window for one scope; the paint's context is counted and
// checked like the others.
class HOST_API PaintDC {
public:
    explicit PaintDC(HWND window) noexcept;
    PaintDC(const PaintDC&) = delete;
    PaintDC& operator=(const PaintDC&) = delete;
    ~PaintDC();
    HDC Get() const noexcept { return FDC; }
    const PAINTSTRUCT& Paint() const noexcept { return FPaint; }

private:
    HWND FWindow;
    PAINTSTRUCT FPaint{};
    HDC FDC;
    ContextObjects FOwn;
};

// Selects an object into a device context for one scope and selects the previous one back.
class Selection {
public:
    Selection(HDC dc, HGDIOBJ object) noexcept : FDC(dc), FOld(::SelectObject(dc, object)) {}
    Selection(const Selection&) = delete;
    Selection& operator=(const Selection&) = delete;
    ~Selection() {
        if (FOld) ::SelectObject(FDC, FOld);
    }
    bool Selected() const noexcept { return FOld != nullptr; }

private:
    HDC FDC;
    HGDIOBJ FOld;
};

}  // namespace gdi

// ---- colours -------------------------------------------------------------------------

// A colour: 0x00BBGGRR for an RGB value, 0x80000000 | COLOR_x for a system colour.
using TColor = std::int32_t;

constexpr TColor SystemColor(int index) { return static_cast<TColor>(0x80000000u | static_cast<unsigned>(index)); }

constexpr TColor clBlack = 0x000000;
constexpr TColor clMaroon = 0x000080;
constexpr TColor clGreen = 0x008000;
constexpr TColor clOlive = 0x008080;
constexpr TColor clNavy = 0x800000;
constexpr TColor clPurple = 0x800080;
constexpr TColor clTeal = 0x808000;
constexpr TColor clGray = 0x808080;
constexpr TColor clSilver = 0xC0C0C0;
constexpr TColor clRed = 0x0000FF;
constexpr TColor clLime = 0x00FF00;
constexpr TColor clYellow = 0x00FFFF;
constexpr TColor clBlue = 0xFF0000;
constexpr TColor clFuchsia = 0xFF00FF;
constexpr TColor clAqua = 0xFFFF00;
constexpr TColor clWhite = 0xFFFFFF;
constexpr TColor clLtGray = clSilver;
constexpr TColor clDkGray = clGray;
constexpr TColor clNone = 0x1FFFFFFF;
constexpr TColor clDefault = 0x20000000;

constexpr TColor clScrollBar = SystemColor(COLOR_SCROLLBAR);
constexpr TColor clBackground = SystemColor(COLOR_BACKGROUND);
constexpr TColor clActiveCaption = SystemColor(COLOR_ACTIVECAPTION);
constexpr TColor clInactiveCaption = SystemColor(COLOR_INACTIVECAPTION);
constexpr TColor clMenu = SystemColor(COLOR_MENU);
constexpr TColor clWindow = SystemColor(COLOR_WINDOW);
constexpr TColor clWindowFrame = SystemColor(COLOR_WINDOWFRAME);
constexpr TColor clMenuText = SystemColor(COLOR_MENUTEXT);
constexpr TColor clWindowText = SystemColor(COLOR_WINDOWTEXT);
constexpr TColor clCaptionText = SystemColor(COLOR_CAPTIONTEXT);
constexpr TColor clActiveBorder = SystemColor(COLOR_ACTIVEBORDER);
constexpr TColor clInactiveBorder = SystemColor(COLOR_INACTIVEBORDER);
constexpr TColor clAppWorkSpace = SystemColor(COLOR_APPWORKSPACE);
constexpr TColor clHighlight = SystemColor(COLOR_HIGHLIGHT);
constexpr TColor clHighlightText = SystemColor(COLOR_HIGHLIGHTTEXT);
constexpr TColor clBtnFace = SystemColor(COLOR_BTNFACE);
constexpr TColor clBtnShadow = SystemColor(COLOR_BTNSHADOW);
constexpr TColor clGrayText = SystemColor(COLOR_GRAYTEXT);
constexpr TColor clBtnText = SystemColor(COLOR_BTNTEXT);
constexpr TColor clInactiveCaptionText = SystemColor(COLOR_INACTIVECAPTIONTEXT);
constexpr TColor clBtnHighlight = SystemColor(COLOR_BTNHIGHLIGHT);
constexpr TColor cl3DDkShadow = SystemColor(COLOR_3DDKSHADOW);
constexpr TColor cl3DLight = SystemColor(COLOR_3DLIGHT);
constexpr TColor clInfoText = SystemColor(COLOR_INFOTEXT);
constexpr TColor clInfoBk = SystemColor(COLOR_INFOBK);

// The RGB value of a colour: system colours are resolved through GetSysColor; every
// other value comes back as it is.
HOST_API TColor ColorToRGB(TColor color);

// Names of the named colours ("clSilver", "clBtnFace" ...), as form streams hold them.
// IdentToColor ignores case. Both return false for a value or name that has none.
HOST_API bool ColorToIdent(TColor color, String& ident);
HOST_API bool IdentToColor(const String& ident, TColor& color);
// The name, else "$" and eight hex digits; the reverse takes a name or any integer text
// and raises EConvertError for anything else.
HOST_API String ColorToString(TColor color);
HOST_API TColor StringToColor(const String& text);
// Calls proc with the name of every named colour, in table order.
HOST_API void GetColorValues(const std::function<void(const String&)>& proc);

// ---- graphics objects ------------------------------------------------------------------

// Base of fonts, pens, brushes and bitmaps: tells OnChange of every real change.
class HOST_API TGraphicsObject : public TPersistent {
public:
    String ClassName() const override;
    TNotifyEvent OnChange;

protected:
    // Tells the owning canvas (so it lets go of the object's handle before the handle
    // is re-created), then fires OnChange.
    virtual void Changed();

private:
    friend class TCanvas;
    TCanvas* FOwnerCanvas = nullptr;
};

enum TFontStyle : unsigned char { fsBold, fsItalic, fsUnderline, fsStrikeOut };
using TFontStyles = Set<TFontStyle, 8>;
enum TFontPitch : unsigned char { fpDefault, fpVariable, fpFixed };
using TFontCharset = Byte;

// A logical font. The handle is made on first use and kept until an attribute that
// shapes it changes; the colour is not part of the handle.
class HOST_API TFont : public TGraphicsObject {
public:
    TFont();
    ~TFont() override;
    String ClassName() const override;
    void Assign(TPersistent* Source) override;

    HFONT Handle() const;
    // Adopts a logical font: its attributes become the font's, and the font owns it.
    void SetHandle(HFONT value);
    bool HandleAllocated() const { return static_cast<bool>(FHandle); }

    const String& Name() const { return FName; }
    void SetName(const String& value);  // an empty name is ignored
    int Size() const;                    // points
    void SetSize(int value);
    int Height() const { return FHeight; }  // pixels; negative: character height
    void SetHeight(int value);
    TColor Color() const { return FColor; }
    void SetColor(TColor value);
    TFontStyles Style() const { return FStyle; }
    void SetStyle(TFontStyles value);
    TFontCharset Charset() const { return FCharset; }
    void SetCharset(TFontCharset value);
    TFontPitch Pitch() const { return FPitch; }
    void SetPitch(TFontPitch value);

    // Logical pixels per inch of the screen, used between Size and Height.
    static int PixelsPerInch();

private:
    void HandleChanged();

    String FName;
    int FHeight = 0;
    TColor FColor = clWindowText;
    TFontStyles FStyle;
    TFontCharset FCharset = DEFAULT_CHARSET;
    TFontPitch FPitch = fpDefault;
    mutable gdi::Font FHandle;
};

enum TBrushStyle : unsigned char {
    bsSolid, bsClear, bsHorizontal, bsVertical, bsFDiagonal, bsBDiagonal, bsCross, bsDiagCross
};

class HOST_API TBrush : public TGraphicsObject {
public:
    TBrush();
    ~TBrush() override;
    String ClassName() const override;
    void Assign(TPersistent* Source) override;

    HBRUSH Handle() const;
    bool HandleAllocated() const { return static_cast<bool>(FHandle); }

    TColor Color() const { return FColor; }
    void SetColor(TColor value);
    TBrushStyle Style() const { return FStyle; }
    void SetStyle(TBrushStyle value);

private:
    void HandleChanged();

    TColor FColor = clWhite;
    TBrushStyle FStyle = bsSolid;
    mutable gdi::Brush FHandle;
};

enum TPenStyle : unsigned char { psSolid, psDash, psDot, psDashDot, psDashDotDot, psClear, psInsideFrame };
enum TPenMode : unsigned char {
    pmBlack, pmWhite, pmNop, pmNot, pmCopy, pmNotCopy, pmMergePenNot, pmMaskPenNot,
    pmMergeNotPen, pmMaskNotPen, pmMerge, pmNotMerge, pmMask, pmNotMask, pmXor, pmNotXor
};

// The raster operation (R2_ code) of a pen mode.
HOST_API int PenModeToROP2(TPenMode mode);

class HOST_API TPen : public TGraphicsObject {
public:
    TPen();
    ~TPen() override;
    String ClassName() const override;
    void Assign(TPersistent* Source) override;

    HPEN Handle() const;
    bool HandleAllocated() const { return static_cast<bool>(FHandle); }

    TColor Color() const { return FColor; }
    void SetColor(TColor value);
    int Width() const { return FWidth; }
    void SetWidth(int value);
    TPenStyle Style() const { return FStyle; }
    void SetStyle(TPenStyle value);
    // The mode is a setting of the device context, not of the handle.
    TPenMode Mode() const { return FMode; }
    void SetMode(TPenMode value);

private:
    void HandleChanged();

    TColor FColor = clBlack;
    int FWidth = 1;
    TPenStyle FStyle = psSolid;
    TPenMode FMode = pmCopy;
    mutable gdi::Pen FHandle;
};

// ---- canvas ------------------------------------------------------------------------------

struct TSize {
    int cx = 0;
    int cy = 0;
    constexpr bool operator==(const TSize&) const = default;
};

// Raster operations for Draw, StretchDraw and CopyRect.
using TCopyMode = std::int32_t;
constexpr TCopyMode cmBlackness = static_cast<TCopyMode>(BLACKNESS);
constexpr TCopyMode cmDstInvert = static_cast<TCopyMode>(DSTINVERT);
constexpr TCopyMode cmMergeCopy = static_cast<TCopyMode>(MERGECOPY);
constexpr TCopyMode cmMergePaint = static_cast<TCopyMode>(MERGEPAINT);
constexpr TCopyMode cmNotSrcCopy = static_cast<TCopyMode>(NOTSRCCOPY);
constexpr TCopyMode cmNotSrcErase = static_cast<TCopyMode>(NOTSRCERASE);
constexpr TCopyMode cmPatCopy = static_cast<TCopyMode>(PATCOPY);
constexpr TCopyMode cmPatInvert = static_cast<TCopyMode>(PATINVERT);
constexpr TCopyMode cmPatPaint = static_cast<TCopyMode>(PATPAINT);
constexpr TCopyMode cmSrcAnd = static_cast<TCopyMode>(SRCAND);
constexpr TCopyMode cmSrcCopy = static_cast<TCopyMode>(SRCCOPY);
constexpr TCopyMode cmSrcErase = static_cast<TCopyMode>(SRCERASE);
constexpr TCopyMode cmSrcInvert = static_cast<TCopyMode>(SRCINVERT);
constexpr TCopyMode cmSrcPaint = static_cast<TCopyMode>(SRCPAINT);
constexpr TCopyMode cmWhiteness = static_cast<TCopyMode>(WHITENESS);

// A drawing surface over a device context, with its own font, pen and brush.
//
// The objects are selected into the context only when an operation needs them, and
// selected again after they changed; Handle() selects all three, for callers that draw
// on the context themselves. When the context is let go (SetHandle with another one or
// 0, or the canvas goes) the context's own objects are selected back.
//
// A canvas that has no context asks CreateHandle for one; subclasses bound to a window
// or a bitmap supply it there.
class HOST_API TCanvas : public TPersistent {
public:
    TCanvas();
    ~TCanvas() override;
    String ClassName() const override;

    HDC Handle();
    void SetHandle(HDC value);
    bool HandleAllocated() const { return FHandle != nullptr; }

    TFont* Font() const { return FFont.get(); }
    TBrush* Brush() const { return FBrush.get(); }
    TPen* Pen() const { return FPen.get(); }
    void SetFont(TFont* value) { FFont->Assign(value); }
    void SetBrush(TBrush* value) { FBrush->Assign(value); }
    void SetPen(TPen* value) { FPen->Assign(value); }

    // A lock for drawing from several threads; re-entrant for the thread that holds it.
    // TryLock takes the lock only when no thread holds it or waits for it, and never waits.
    // One library-wide lock guards the counts of every canvas, subclasses' included, so
    // TryLock decides and takes in one step whoever else locks the canvas and how.
    void Lock();
    void Unlock();
    bool TryLock();
    int LockCount() const { return FLockCount.load(); }

    TPoint PenPos();
    void SetPenPos(TPoint value) { MoveTo(value.X, value.Y); }
    void MoveTo(int x, int y);
    void LineTo(int x, int y);  // the end point itself is not painted
    void Polyline(std::span<const TPoint> points);
    void Polygon(std::span<const TPoint> points);
    void FillRect(const TRect& rect);
    void FrameRect(const TRect& rect);
    void Rectangle(int x1, int y1, int x2, int y2);
    void Rectangle(const TRect& rect) { Rectangle(rect.Left, rect.Top, rect.Right, rect.Bottom); }
    void RoundRect(int x1, int y1, int x2, int y2, int x3, int y3);
    void Ellipse(int x1, int y1, int x2, int y2);
    void Ellipse(const TRect& rect) { Ellipse(rect.Left, rect.Top, rect.Right, rect.Bottom); }
    void DrawFocusRect(const TRect& rect);

    void Draw(int x, int y, TBitmap* bitmap);
    void StretchDraw(const TRect& rect, TBitmap* bitmap);
    void CopyRect(const TRect& dest, TCanvas* canvas, const TRect& source);
    TCopyMode CopyMode() const { return FCopyMode; }
    void SetCopyMode(TCopyMode value) { FCopyMode = value; }

    // Text in the font's colour on the brush colour; transparent when the brush is clear.
    void TextOut(int x, int y, const String& text);
    // Text clipped to rect; the rectangle is filled with the brush colour unless the
    // brush is clear.
    void TextRect(const TRect& rect, int x, int y, const String& text);
    TSize TextExtent(const String& text);
    int TextWidth(const String& text) { return TextExtent(text).cx; }
    int TextHeight(const String& text) { return TextExtent(text).cy; }

    TColor Pixels(int x, int y);
    void SetPixels(int x, int y, TColor color);
    TRect ClipRect();

    // Lets go of the font, pen and brush (the context's own are selected back); the
    // next operation selects them again.
    void Refresh();

    TNotifyEvent OnChange;
    TNotifyEvent OnChanging;

protected:
    // Called when an operation needs a context and none is set; the base has none.
    virtual void CreateHandle();
    virtual void Changing();
    virtual void Changed();

    enum : unsigned {
        csHandleValid = 1, csFontValid = 2, csPenValid = 4, csBrushValid = 8,
        csAllValid = csHandleValid | csFontValid | csPenValid | csBrushValid
    };
    // Makes sure there is a context (raising EInvalidOperation "Canvas does not allow
    // drawing" when none can be had) and that the objects asked for are selected.
    void RequiredState(unsigned state);
    // Called by Unlock when the last holder let go and nobody waits.
    virtual void LockReleased() {}
    // The context as set, without making one or selecting anything.
    HDC CurrentHandle() const noexcept { return FHandle; }
    // Forgets the context without selecting anything into it: for a context that the
    // system took back (its window went), which is no longer ours to touch.
    void ForgetHandle() noexcept;

private:
    friend class TGraphicsObject;
    void ObjectChanged(TGraphicsObject* object);
    void DeselectHandles();
    void SelectFont();
    void SelectPen();
    void SelectBrush();
    void StretchBitmap(const TRect& dest, TBitmap* bitmap);

    HDC FHandle = nullptr;
    // The context's own objects while the canvas's are selected; null otherwise.
    HGDIOBJ FOldFont = nullptr;
    HGDIOBJ FOldPen = nullptr;
    HGDIOBJ FOldBrush = nullptr;
    std::unique_ptr<TFont> FFont;
    std::unique_ptr<TPen> FPen;
    std::unique_ptr<TBrush> FBrush;
    TCopyMode FCopyMode = cmSrcCopy;
    CRITICAL_SECTION FLock;
    std::atomic<int> FLockCount{0};
};

// ---- bitmap ------------------------------------------------------------------------------

// pfDevice is the screen's format (kept as 32 bits per pixel).
enum TPixelFormat : unsigned char { pfDevice, pf1bit, pf4bit, pf8bit, pf15bit, pf16bit, pf24bit, pf32bit };

// A picture held as a device-independent bitmap, with a canvas for drawing on it.
// Loading keeps the data's bit depth and palette (4-bit glyph resources stay 4-bit).
class HOST_API TBitmap : public TGraphicsObject {
public:
    TBitmap();
    ~TBitmap() override;
    String ClassName() const override;
    // Copies the picture; later changes of either bitmap do not reach the other.
    // Assigning nullptr empties the bitmap.
    void Assign(TPersistent* Source) override;

    int Width() const { return FWidth; }
    int Height() const { return FHeight; }
    void SetWidth(int value) { SetSize(value, FHeight); }
    void SetHeight(int value) { SetSize(FWidth, value); }
    // Keeps the picture at its top-left; new area is white.
    void SetSize(int width, int height);
    bool Empty() const { return !FImage; }

    // The bitmap handle. The canvas lets go of it first, so the caller may select it
    // into a context of its own; the canvas takes it back when it draws next.
    HBITMAP Handle();
    // Adopts a bitmap; the TBitmap owns it from now on.
    void SetHandle(HBITMAP value);
    // Gives the handle up to the caller and leaves the bitmap empty.
    HBITMAP ReleaseHandle();
    bool HandleAllocated() const { return static_cast<bool>(FImage); }

    TCanvas* Canvas();

    TPixelFormat PixelFormat() const { return FPixelFormat; }
    void SetPixelFormat(TPixelFormat value);

    // Drawn without the pixels of TransparentColor (default: the bottom-left pixel's).
    bool Transparent() const { return FTransparent; }
    void SetTransparent(bool value);
    TColor TransparentColor();
    void SetTransparentColor(TColor value);

    // Raise EResNotFound "Resource %s not found" when the module has no such bitmap.
    void LoadFromResourceName(HINSTANCE module, const String& name);
    void LoadFromResourceID(HINSTANCE module, int id);
    // The BMP file format: file header, info header, colour table and bits. An empty
    // bitmap writes nothing and loading from the end of a stream empties the bitmap.
    void SaveToStream(TStream* stream);
    void LoadFromStream(TStream* stream);

private:
    friend class TCanvas;
    friend class TBitmapCanvas;
    void FreeContext();
    void NewImage(gdi::Bitmap image, int width, int height, TPixelFormat format);
    void Clear();
    void LoadFromResource(HINSTANCE module, const Char* resource, const String& name);
    void LoadFromDib(const Byte* data, std::size_t size, std::size_t bitsOffset);

    gdi::Bitmap FImage;
    int FWidth = 0;
    int FHeight = 0;
    TPixelFormat FPixelFormat = pfDevice;
    bool FTransparent = false;
    TColor FTransparentColor = clDefault;
    std::unique_ptr<TBitmapCanvas> FCanvas;
};

}  // namespace host
