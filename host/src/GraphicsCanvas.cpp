// The canvas over a device context: its font, pen and brush selected on demand and
// deselected when the context is let go, drawing and text operations, and the lock for
// drawing from several threads.
#include "GraphicsInternal.h"
#include "host/SyncObjs.h"

namespace host {

namespace {
// Guards the lock counts of all canvases, so that TryLock decides and locks in one step.
// It lives as long as the library, so no canvas ever finds it gone.
CRITICAL_SECTION& CanvasCountLock() {
    static CriticalSection lock;
    return lock.Get();
}
}  // namespace

// ---- canvas ------------------------------------------------------------------------------

TCanvas::TCanvas() : FFont(std::make_unique<TFont>()), FPen(std::make_unique<TPen>()),
                     FBrush(std::make_unique<TBrush>()) {
    // The lock must exist before any Lock call, and the three objects need their owner set so that
    // their change notices reach ObjectChanged.
    InitializeCriticalSection(&FLock);
    FFont->FOwnerCanvas = this;
    FPen->FOwnerCanvas = this;
    FBrush->FOwnerCanvas = this;
}

// The body runs before the members are destroyed, so font, pen and brush are out of the context by
// the time they are deleted.
TCanvas::~TCanvas() {
    SetHandle(nullptr);
    DeleteCriticalSection(&FLock);
}

String TCanvas::ClassName() const { return L"TCanvas"; }

// Makes nothing, so a canvas that relies on this version has a context only after SetHandle;
// without one, RequiredState throws.
void TCanvas::CreateHandle() {}

void TCanvas::Changing() {
    if (OnChanging) OnChanging(this);
}

void TCanvas::Changed() {
    if (OnChange) OnChange(this);
}

// Selects font, pen and brush before giving out the context, so a caller drawing with plain GDI
// calls gets the canvas's current attributes.
HDC TCanvas::Handle() {
    RequiredState(csAllValid);
    return FHandle;
}

void TCanvas::SetHandle(HDC value) {
    // Setting the same handle again keeps the selections. For another one, the old context must
    // get its own objects back first, while FHandle still names it.
    if (value == FHandle) return;
    DeselectHandles();
    FHandle = value;
}

// A non-null FOld field means that the canvas's object is selected and holds the object it
// displaced. Each exchange clears the field as it restores, so a second call does nothing. Only
// objects go back: colours, background mode and raster operation stay as they were set.
void TCanvas::DeselectHandles() {
    if (!FHandle) return;
    if (FOldFont) ::SelectObject(FHandle, std::exchange(FOldFont, nullptr));
    if (FOldPen) ::SelectObject(FHandle, std::exchange(FOldPen, nullptr));
    if (FOldBrush) ::SelectObject(FHandle, std::exchange(FOldBrush, nullptr));
}

// Makes no GDI call, so unlike SetHandle(nullptr) it leaves the canvas's objects selected in the
// context it drops.
void TCanvas::ForgetHandle() noexcept {
    FHandle = nullptr;
    FOldFont = nullptr;
    FOldPen = nullptr;
    FOldBrush = nullptr;
}

void TCanvas::Refresh() { DeselectHandles(); }

// A font, pen or brush of the canvas changed: its handle may be re-created, so the
// context's own object goes back in; the next operation that needs it selects it anew.
void TCanvas::ObjectChanged(TGraphicsObject* object) {
    // With no context nothing can be selected. The FOld checks below also skip an object that is
    // not selected at the moment, so repeated changes cost one deselection.
    if (!FHandle) return;
    if (object == FFont.get() && FOldFont) ::SelectObject(FHandle, std::exchange(FOldFont, nullptr));
    else if (object == FPen.get() && FOldPen) ::SelectObject(FHandle, std::exchange(FOldPen, nullptr));
    else if (object == FBrush.get() && FOldBrush) ::SelectObject(FHandle, std::exchange(FOldBrush, nullptr));
}

// Every drawing path comes through here. The context is ensured whatever the flags say; the flags
// add only the objects needed, and those already selected are skipped.
void TCanvas::RequiredState(unsigned state) {
    if (!FHandle) {
        CreateHandle();
        if (!FHandle) throw EInvalidOperation(L"Canvas does not allow drawing");
    }
    if ((state & csFontValid) && !FOldFont) SelectFont();
    if ((state & csPenValid) && !FOldPen) SelectPen();
    if ((state & csBrushValid) && !FOldBrush) SelectBrush();
}

// The text colour belongs to the context, not to the font handle, so it is set along with the
// font. A colour change deselects the font, which brings the next text operation back here.
void TCanvas::SelectFont() {
    HGDIOBJ old = ::SelectObject(FHandle, FFont->Handle());
    if (!old) detail::OutOfResources();
    FOldFont = old;
    SetTextColor(FHandle, static_cast<COLORREF>(ColorToRGB(FFont->Color())));
}

void TCanvas::SelectPen() {
    HGDIOBJ old = ::SelectObject(FHandle, FPen->Handle());
    if (!old) detail::OutOfResources();
    FOldPen = old;
    // The pen's mode is likewise state of the context, renewed at each selection of the pen.
    SetROP2(FHandle, PenModeToROP2(FPen->Mode()));
}

void TCanvas::SelectBrush() {
    HGDIOBJ old = ::SelectObject(FHandle, FBrush->Handle());
    if (!old) detail::OutOfResources();
    FOldBrush = old;
    // Background colour and mode serve text, hatched brushes and the gaps of dashed pens. A clear
    // brush makes them transparent, so what lies underneath shows through.
    SetBkColor(FHandle, static_cast<COLORREF>(ColorToRGB(FBrush->Color())));
    SetBkMode(FHandle, FBrush->Style() == bsClear ? TRANSPARENT : OPAQUE);
}

// The count goes up before the wait, so it covers waiting threads as well as the holder. The count
// lock is released before waiting; kept, it would block a nested Lock by the holder, and neither
// thread could go on.
void TCanvas::Lock() {
    {
        CriticalSectionGuard guard(CanvasCountLock());
        ++FLockCount;
    }
    EnterCriticalSection(&FLock);
}

void TCanvas::Unlock() {
    // The canvas is left before the count drops, so a count of zero means that FLock is free,
    // which TryLock relies on. LockReleased then runs outside both locks.
    LeaveCriticalSection(&FLock);
    int left;
    {
        CriticalSectionGuard guard(CanvasCountLock());
        left = --FLockCount;
    }
    if (left == 0) LockReleased();
}

bool TCanvas::TryLock() {
    // Lock enters the count lock again below, which a critical section allows to the same thread.
    // A nested TryLock by the holder returns false, since the count is already above zero.
    CriticalSectionGuard guard(CanvasCountLock());
    if (FLockCount.load() != 0) return false;
    Lock();  // cannot wait: nobody holds the canvas or waits for it
    return true;
}

TPoint TCanvas::PenPos() {
    // Reading or moving the position paints nothing, so it needs no pen and raises no change
    // events.
    RequiredState(csHandleValid);
    POINT p{};
    GetCurrentPositionEx(FHandle, &p);
    return TPoint{p.x, p.y};
}

void TCanvas::MoveTo(int x, int y) {
    RequiredState(csHandleValid);
    MoveToEx(FHandle, x, y, nullptr);
}

void TCanvas::LineTo(int x, int y) {
    // Changing comes before RequiredState, here and in the other drawing methods, so that
    // attributes altered by its handler are selected in time for this operation.
    Changing();
    // A line needs the brush too, because SelectBrush sets the background that fills the gaps of a
    // dashed pen.
    RequiredState(csHandleValid | csPenValid | csBrushValid);
    ::LineTo(FHandle, x, y);
    Changed();
}

void TCanvas::Polyline(std::span<const TPoint> points) {
    Changing();
    RequiredState(csHandleValid | csPenValid | csBrushValid);
    ::Polyline(FHandle, detail::ToPOINTs(points), static_cast<int>(points.size()));
    Changed();
}

void TCanvas::Polygon(std::span<const TPoint> points) {
    Changing();
    RequiredState(csHandleValid | csPenValid | csBrushValid);
    ::Polygon(FHandle, detail::ToPOINTs(points), static_cast<int>(points.size()));
    Changed();
}

void TCanvas::FillRect(const TRect& rect) {
    Changing();
    RequiredState(csHandleValid | csBrushValid);
    RECT r = detail::ToRECT(rect);
    ::FillRect(FHandle, &r, FBrush->Handle());
    Changed();
}

void TCanvas::FrameRect(const TRect& rect) {
    Changing();
    RequiredState(csHandleValid | csBrushValid);
    RECT r = detail::ToRECT(rect);
    ::FrameRect(FHandle, &r, FBrush->Handle());
    Changed();
}

void TCanvas::Rectangle(int x1, int y1, int x2, int y2) {
    Changing();
    RequiredState(csHandleValid | csPenValid | csBrushValid);
    ::Rectangle(FHandle, x1, y1, x2, y2);
    Changed();
}

void TCanvas::RoundRect(int x1, int y1, int x2, int y2, int x3, int y3) {
    Changing();
    RequiredState(csHandleValid | csPenValid | csBrushValid);
    ::RoundRect(FHandle, x1, y1, x2, y2, x3, y3);
    Changed();
}

void TCanvas::Ellipse(int x1, int y1, int x2, int y2) {
    Changing();
    RequiredState(csHandleValid | csPenValid | csBrushValid);
    ::Ellipse(FHandle, x1, y1, x2, y2);
    Changed();
}

void TCanvas::DrawFocusRect(const TRect& rect) {
    Changing();
    RequiredState(csHandleValid | csBrushValid);
    RECT r = detail::ToRECT(rect);
    ::DrawFocusRect(FHandle, &r);
    Changed();
}

void TCanvas::Draw(int x, int y, TBitmap* bitmap) {
    // Tested before StretchBitmap, so a null or empty bitmap raises no change events.
    if (!bitmap || bitmap->Empty()) return;
    StretchBitmap(Bounds(x, y, bitmap->Width(), bitmap->Height()), bitmap);
}

void TCanvas::StretchDraw(const TRect& rect, TBitmap* bitmap) {
    if (!bitmap || bitmap->Empty()) return;
    StretchBitmap(rect, bitmap);
}

void TCanvas::StretchBitmap(const TRect& dest, TBitmap* bitmap) {
    Changing();
    RequiredState(csHandleValid | csBrushValid);
    const int w = bitmap->Width(), h = bitmap->Height();
    const int dw = dest.Width(), dh = dest.Height();
    // The default mode combines dropped rows and columns when shrinking, which distorts colours;
    // this one just leaves them out.
    if (dw != w || dh != h) SetStretchBltMode(FHandle, COLORONCOLOR);
    if (!bitmap->Transparent()) {
        HDC src = bitmap->Canvas()->Handle();
        StretchBlt(FHandle, dest.Left, dest.Top, dw, dh, src, 0, 0, w, h, static_cast<DWORD>(FCopyMode));
    } else {
        // The pixels of the transparent colour become 1 in a monochrome mask; then
        // dest ^= src, dest &= mask (keeps the transparent part only), dest ^= src
        // leaves the destination where the mask is set and the picture elsewhere.
        const COLORREF key = static_cast<COLORREF>(ColorToRGB(bitmap->TransparentColor())) & 0xFFFFFF;
        HDC src = bitmap->Canvas()->Handle();
        gdi::MemoryDC maskDC;
        gdi::Bitmap mask(CreateBitmap(w, h, 1, 1, nullptr));
        if (!mask) detail::OutOfResources();
        gdi::Selection selected(maskDC.Get(), mask.Get());
        // Converting to monochrome turns pixels of the source's background colour into 1 and
        // others into 0. The old colour goes back afterwards because the bitmap's canvas still
        // counts its brush as selected and would not set it again.
        COLORREF srcBk = SetBkColor(src, key);
        BitBlt(maskDC.Get(), 0, 0, w, h, src, 0, 0, SRCCOPY);
        SetBkColor(src, srcBk);
        // Going back to colour, mask bit 0 takes the text colour and 1 the background colour, so
        // black clears a pixel and white keeps it under SRCAND.
        COLORREF text = SetTextColor(FHandle, RGB(0, 0, 0));
        COLORREF back = SetBkColor(FHandle, RGB(255, 255, 255));
        // With destination 0x0F and source 0x3C, the first step gives 0x33. Mask 0 makes that 0,
        // and the last step 0x3C, the picture; mask 1 keeps 0x33, and the last step returns 0x0F.
        // FCopyMode plays no part here.
        StretchBlt(FHandle, dest.Left, dest.Top, dw, dh, src, 0, 0, w, h, SRCINVERT);
        StretchBlt(FHandle, dest.Left, dest.Top, dw, dh, maskDC.Get(), 0, 0, w, h, SRCAND);
        StretchBlt(FHandle, dest.Left, dest.Top, dw, dh, src, 0, 0, w, h, SRCINVERT);
        SetTextColor(FHandle, text);
        SetBkColor(FHandle, back);
    }
    Changed();
}

void TCanvas::CopyRect(const TRect& dest, TCanvas* canvas, const TRect& source) {
    Changing();
    // A monochrome source takes its colours from the text and background colours, and a copy mode
    // may use the brush, hence both font and brush.
    RequiredState(csHandleValid | csFontValid | csBrushValid);
    HDC src = canvas->Handle();
    if (dest.Width() != source.Width() || dest.Height() != source.Height())
        SetStretchBltMode(FHandle, COLORONCOLOR);
    StretchBlt(FHandle, dest.Left, dest.Top, dest.Width(), dest.Height(), src, source.Left, source.Top,
               source.Width(), source.Height(), static_cast<DWORD>(FCopyMode));
    Changed();
}

void TCanvas::TextOut(int x, int y, const String& text) {
    Changing();
    RequiredState(csHandleValid | csFontValid | csBrushValid);
    const int len = static_cast<int>(text.size());
    ExtTextOutW(FHandle, x, y, 0, nullptr, text.c_str(), static_cast<UINT>(len), nullptr);
    SIZE s{};
    GetTextExtentPoint32W(FHandle, text.c_str(), len, &s);
    // Leaves the position at the end of the text, so that output can continue there: text 35 wide
    // drawn at x = 10 moves it to 45.
    MoveToEx(FHandle, x + s.cx, y, nullptr);
    Changed();
}

void TCanvas::TextRect(const TRect& rect, int x, int y, const String& text) {
    Changing();
    RequiredState(csHandleValid | csFontValid | csBrushValid);
    RECT r = detail::ToRECT(rect);
    UINT options = ETO_CLIPPED;
    // Opaque output fills the whole rectangle, not just the area behind the characters; a clear
    // brush leaves it as it was.
    if (FBrush->Style() != bsClear) options |= ETO_OPAQUE;
    ExtTextOutW(FHandle, x, y, options, &r, text.c_str(), static_cast<UINT>(text.size()), nullptr);
    Changed();
}

TSize TCanvas::TextExtent(const String& text) {
    RequiredState(csHandleValid | csFontValid);
    // Stays zero if measuring fails, so the result is then an empty size.
    SIZE s{};
    GetTextExtentPoint32W(FHandle, text.c_str(), static_cast<int>(text.size()), &s);
    return TSize{s.cx, s.cy};
}

TColor TCanvas::Pixels(int x, int y) {
    RequiredState(csHandleValid);
    return static_cast<TColor>(GetPixel(FHandle, x, y));
}

void TCanvas::SetPixels(int x, int y, TColor color) {
    Changing();
    RequiredState(csHandleValid);
    SetPixel(FHandle, x, y, static_cast<COLORREF>(ColorToRGB(color)));
    Changed();
}

TRect TCanvas::ClipRect() {
    RequiredState(csHandleValid);
    RECT r{};
    GetClipBox(FHandle, &r);
    return TRect{r.left, r.top, r.right, r.bottom};
}

}  // namespace host
