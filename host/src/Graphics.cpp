/*
 * Wraps GDI drawing for fonts, pens, brushes, canvases and bitmaps. Graphics objects hold plain
 * attributes and make their GDI handle on first use; a change drops the handle and tells the
 * owning canvas, which puts the context's own object back and selects the new one when
 * RequiredState next asks for it. A bitmap keeps its pixels in a DIB section and lends it to a
 * memory context while its canvas draws. GDI allows a bitmap in one context at a time, so code
 * that reads or replaces the image calls FreeContext first.
 */
#include "host/Graphics.h"
#include "host/SyncObjs.h"

#include <algorithm>
#include <climits>
#include <cstddef>
#include <cstring>
#include <cwchar>
#include <optional>
#include <vector>

namespace host {

// ---- GDI owners ----------------------------------------------------------------------

namespace {
// Raised and lowered by Track and Delete as GDI objects come and go; atomic, so that threads can
// do so without a lock.
std::atomic<int> gLiveGdiObjects{0};

[[noreturn]] void OutOfResources() { throw EOutOfResources(L"Out of system resources"); }
[[noreturn]] void InvalidBitmap() { throw EInvalidGraphic(L"Bitmap image is not valid"); }


// Guards the lock counts of all canvases, so that TryLock decides and locks in one step.
CRITICAL_SECTION& CounterLock() {
    // A function-local static is built on the first call, so the section is ready even for a
    // canvas locked during static initialisation.
    static struct Lock {
        CRITICAL_SECTION CS;
        Lock() { InitializeCriticalSection(&CS); }
        ~Lock() { DeleteCriticalSection(&CS); }
    } lock;
    return lock.CS;
}

// The screen's device context for one scope.
class ScreenDC {
public:
    // GetDC can fail, so users test Get() for null, and the destructor releases a context only if
    // there is one.
    ScreenDC() noexcept : FDC(GetDC(nullptr)) {}
    ScreenDC(const ScreenDC&) = delete;
    ScreenDC& operator=(const ScreenDC&) = delete;
    ~ScreenDC() {
        if (FDC) ReleaseDC(nullptr, FDC);
    }
    HDC Get() const noexcept { return FDC; }

private:
    HDC FDC;
};

RECT ToRECT(const TRect& r) { return RECT{r.Left, r.Top, r.Right, r.Bottom}; }

// ToPOINTs hands the caller's array to GDI without copying, which needs the same size and member
// offsets in both structs.
static_assert(sizeof(TPoint) == sizeof(POINT) && offsetof(TPoint, X) == offsetof(POINT, x) &&
              offsetof(TPoint, Y) == offsetof(POINT, y), "TPoint must have the layout of POINT");
const POINT* ToPOINTs(std::span<const TPoint> points) { return reinterpret_cast<const POINT*>(points.data()); }
}  // namespace

int GdiObjectCount() { return gLiveGdiObjects.load(); }

namespace gdi {

void Track(int delta) { gLiveGdiObjects += delta; }

void Delete(HGDIOBJ object) noexcept {
    ::DeleteObject(object);
    gLiveGdiObjects -= 1;
}

MemoryDC::MemoryDC(HDC compatible) : FDC(CreateCompatibleDC(compatible)) {
    // Counted after the check: if creation fails the constructor throws, the destructor does not
    // run, and the count stays right.
    if (!FDC) OutOfResources();
    Track(+1);
}

// The old context is deleted and counted off. The adopted one is not counted again, since it was
// counted when it was made and merely changes owner.
MemoryDC& MemoryDC::operator=(MemoryDC&& other) noexcept {
    if (this != &other) {
        if (FDC) {
            DeleteDC(FDC);
            Track(-1);
        }
        FDC = std::exchange(other.FDC, nullptr);
    }
    return *this;
}

MemoryDC::~MemoryDC() {
    if (FDC) {
        DeleteDC(FDC);
        Track(-1);
    }
}

}  // namespace gdi

// ---- colours -------------------------------------------------------------------------

TColor ColorToRGB(TColor color) {
    // System colours have the top bit set and are therefore negative; their low byte is the index
    // for GetSysColor. Values from zero up pass through unchanged.
    if (color < 0) return static_cast<TColor>(GetSysColor(color & 0xFF));
    return color;
}

namespace {
struct ColorIdentEntry {
    TColor Value;
    const Char* Name;
};

// Both lookups and GetColorValues walk this table in order, and a lookup takes the first entry
// that fits.
constexpr ColorIdentEntry kColorIdents[] = {
    {clBlack, L"clBlack"}, {clMaroon, L"clMaroon"}, {clGreen, L"clGreen"}, {clOlive, L"clOlive"},
    {clNavy, L"clNavy"}, {clPurple, L"clPurple"}, {clTeal, L"clTeal"}, {clGray, L"clGray"},
    {clSilver, L"clSilver"}, {clRed, L"clRed"}, {clLime, L"clLime"}, {clYellow, L"clYellow"},
    {clBlue, L"clBlue"}, {clFuchsia, L"clFuchsia"}, {clAqua, L"clAqua"}, {clWhite, L"clWhite"},
    {clScrollBar, L"clScrollBar"}, {clBackground, L"clBackground"},
    {clActiveCaption, L"clActiveCaption"}, {clInactiveCaption, L"clInactiveCaption"},
    {clMenu, L"clMenu"}, {clWindow, L"clWindow"}, {clWindowFrame, L"clWindowFrame"},
    {clMenuText, L"clMenuText"}, {clWindowText, L"clWindowText"}, {clCaptionText, L"clCaptionText"},
    {clActiveBorder, L"clActiveBorder"}, {clInactiveBorder, L"clInactiveBorder"},
    {clAppWorkSpace, L"clAppWorkSpace"}, {clHighlight, L"clHighlight"},
    {clHighlightText, L"clHighlightText"}, {clBtnFace, L"clBtnFace"}, {clBtnShadow, L"clBtnShadow"},
    {clGrayText, L"clGrayText"}, {clBtnText, L"clBtnText"},
    {clInactiveCaptionText, L"clInactiveCaptionText"}, {clBtnHighlight, L"clBtnHighlight"},
    {cl3DDkShadow, L"cl3DDkShadow"}, {cl3DLight, L"cl3DLight"}, {clInfoText, L"clInfoText"},
    {clInfoBk, L"clInfoBk"}, {clNone, L"clNone"}, {clDefault, L"clDefault"},
};
}  // namespace

bool ColorToIdent(TColor color, String& ident) {
    for (const auto& e : kColorIdents) {
        if (e.Value == color) {
            ident = e.Name;
            return true;
        }
    }
    return false;
}

// When no name fits, color is left as it was; StringToColor then reads the text as a number.
bool IdentToColor(const String& ident, TColor& color) {
    for (const auto& e : kColorIdents) {
        if (SameText(ident, e.Name)) {
            color = e.Value;
            return true;
        }
    }
    return false;
}

String ColorToString(TColor color) {
    String ident;
    if (ColorToIdent(color, ident)) return ident;
    // A colour without a name is written as $ and eight hex digits: 0x123456 becomes $00123456.
    return L"$" + IntToHex(static_cast<std::uint32_t>(color), 8);
}

TColor StringToColor(const String& text) {
    TColor color;
    if (IdentToColor(text, color)) return color;
    return StrToInt(text);
}

void GetColorValues(const std::function<void(const String&)>& proc) {
    for (const auto& e : kColorIdents) proc(e.Name);
}

// ---- graphics objects ------------------------------------------------------------------

String TGraphicsObject::ClassName() const { return L"TGraphicsObject"; }

// The canvas hears of the change before OnChange does. It has then let go of the old object, so a
// handler that draws gets the new attributes.
void TGraphicsObject::Changed() {
    if (FOwnerCanvas) FOwnerCanvas->ObjectChanged(this);
    if (OnChange) OnChange(this);
}

// ---- font ----------------------------------------------------------------------------

namespace {
// The face of the system's GUI font, else that of the message font.
const String& DefaultFontName() {
    // Worked out once and shared by all fonts; the fixed name at the end serves when neither query
    // yields a face.
    static const String name = [] {
        LOGFONTW lf{};
        if (GetObjectW(GetStockObject(DEFAULT_GUI_FONT), sizeof lf, &lf) && lf.lfFaceName[0])
            return String(lf.lfFaceName);
        NONCLIENTMETRICSW ncm{};
        ncm.cbSize = sizeof ncm;
        if (SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof ncm, &ncm, 0) &&
            ncm.lfMessageFont.lfFaceName[0])
            return String(ncm.lfMessageFont.lfFaceName);
        return String(L"MS Sans Serif");
    }();
    return name;
}
}  // namespace

int TFont::PixelsPerInch() {
    // Read once; 96 is used when there is no context or it reports no value.
    static const int ppi = [] {
        ScreenDC dc;
        int v = dc.Get() ? GetDeviceCaps(dc.Get(), LOGPIXELSY) : 0;
        return v > 0 ? v : 96;
    }();
    return ppi;
}

// The default size is 8 points. It is kept as a negative height, which GDI takes as character
// height without internal leading: at 96 pixels per inch -MulDiv(8, 96, 72) = -11.
TFont::TFont() : FName(DefaultFontName()), FHeight(-MulDiv(8, PixelsPerInch(), 72)) {}
TFont::~TFont() = default;
String TFont::ClassName() const { return L"TFont"; }

// The handle no longer matches the attributes: listeners let go of it (the owning canvas
// deselects it) before it is deleted, and the next use makes a new one.
void TFont::HandleChanged() {
    // old keeps the handle alive across Changed() and deletes it when the function ends. Deleting
    // it first would hit an object still selected into the canvas's context. FHandle is already
    // empty, so a listener that asks for the handle gets a new one.
    gdi::Font old = std::move(FHandle);
    Changed();
}

HFONT TFont::Handle() const {
    // Made on first use, so several attribute changes in a row cost one font. If creation fails,
    // FHandle stays empty and the next call tries again.
    if (!FHandle) {
        LOGFONTW lf{};
        lf.lfHeight = FHeight;
        lf.lfWeight = FStyle.Contains(fsBold) ? FW_BOLD : FW_NORMAL;
        lf.lfItalic = FStyle.Contains(fsItalic);
        lf.lfUnderline = FStyle.Contains(fsUnderline);
        lf.lfStrikeOut = FStyle.Contains(fsStrikeOut);
        lf.lfCharSet = FCharset;
        lf.lfOutPrecision = OUT_DEFAULT_PRECIS;
        lf.lfClipPrecision = CLIP_DEFAULT_PRECIS;
        lf.lfQuality = DEFAULT_QUALITY;
        lf.lfPitchAndFamily = FPitch == fpFixed ? FIXED_PITCH : FPitch == fpVariable ? VARIABLE_PITCH : DEFAULT_PITCH;
        // The structure was zeroed, so copying at most LF_FACESIZE - 1 = 31 characters leaves a
        // terminator; longer names are cut.
        std::wcsncpy(lf.lfFaceName, FName.c_str(), LF_FACESIZE - 1);
        HFONT h = CreateFontIndirectW(&lf);
        if (!h) OutOfResources();
        FHandle.Reset(h);
    }
    return FHandle.Get();
}

// Takes over value and reads the attributes back from it. Null drops the present handle but keeps
// the attributes, from which Handle() makes a new one. A handle that GetObjectW cannot read throws
// before the font is changed.
void TFont::SetHandle(HFONT value) {
    if (value && value == FHandle.Get()) return;
    if (!value) {
        if (FHandle) HandleChanged();
        return;
    }
    LOGFONTW lf{};
    if (GetObjectW(value, sizeof lf, &lf) == 0) throw EInvalidOperation(L"Invalid font handle");
    FName = lf.lfFaceName;
    FHeight = lf.lfHeight;
    TFontStyles style;
    if (lf.lfWeight >= FW_BOLD) style += fsBold;
    if (lf.lfItalic) style += fsItalic;
    if (lf.lfUnderline) style += fsUnderline;
    if (lf.lfStrikeOut) style += fsStrikeOut;
    FStyle = style;
    FCharset = lf.lfCharSet;
    // The low two bits hold the pitch, the higher ones the font family, which is not kept.
    switch (lf.lfPitchAndFamily & 3) {
        case FIXED_PITCH: FPitch = fpFixed; break;
        case VARIABLE_PITCH: FPitch = fpVariable; break;
        default: FPitch = fpDefault; break;
    }
    // As in HandleChanged the old handle outlives Changed(), but here FHandle already holds its
    // successor when the listeners are told.
    gdi::Font old = std::move(FHandle);
    FHandle.Reset(value);
    Changed();
}

void TFont::Assign(TPersistent* Source) {
    if (auto* f = dynamic_cast<TFont*>(Source)) {
        if (f == this) return;
        // The colour is not part of the HFONT: SelectFont sets it on the context. A change of
        // colour alone therefore keeps the handle and just calls Changed(), which makes the canvas
        // select the font, and set the colour, again.
        bool shape = FName != f->FName || FHeight != f->FHeight || FStyle != f->FStyle ||
                     FCharset != f->FCharset || FPitch != f->FPitch;
        bool color = FColor != f->FColor;
        if (!shape && !color) return;
        FName = f->FName;
        FHeight = f->FHeight;
        FStyle = f->FStyle;
        FCharset = f->FCharset;
        FPitch = f->FPitch;
        FColor = f->FColor;
        if (shape)
            HandleChanged();
        else
            Changed();
        return;
    }
    TGraphicsObject::Assign(Source);
}

void TFont::SetName(const String& value) {
    if (value.empty() || value == FName) return;
    FName = value;
    HandleChanged();
}

// Reverses SetSize with rounding: a height of -11 at 96 pixels per inch gives MulDiv(-11, 72, 96)
// = -8, so 8 points. A positive height comes out as a negative size.
int TFont::Size() const { return -MulDiv(FHeight, 72, PixelsPerInch()); }
void TFont::SetSize(int value) { SetHeight(-MulDiv(value, PixelsPerInch(), 72)); }

void TFont::SetHeight(int value) {
    if (value == FHeight) return;
    FHeight = value;
    HandleChanged();
}

void TFont::SetColor(TColor value) {
    if (value == FColor) return;
    FColor = value;
    Changed();
}

void TFont::SetStyle(TFontStyles value) {
    if (value == FStyle) return;
    FStyle = value;
    HandleChanged();
}

void TFont::SetCharset(TFontCharset value) {
    if (value == FCharset) return;
    FCharset = value;
    HandleChanged();
}

void TFont::SetPitch(TFontPitch value) {
    if (value == FPitch) return;
    FPitch = value;
    HandleChanged();
}

// ---- brush ----------------------------------------------------------------------------

TBrush::TBrush() = default;
TBrush::~TBrush() = default;
String TBrush::ClassName() const { return L"TBrush"; }

void TBrush::HandleChanged() {
    // Same order as for the font: listeners deselect the brush first, and old deletes it
    // afterwards.
    gdi::Brush old = std::move(FHandle);
    Changed();
}

HBRUSH TBrush::Handle() const {
    if (!FHandle) {
        // Indexed by the brush style, so the order must follow TBrushStyle. The entries for solid
        // and clear are fillers, as GDI ignores the hatch for those styles.
        static constexpr ULONG_PTR kHatch[] = {0, 0, HS_HORIZONTAL, HS_VERTICAL, HS_FDIAGONAL,
                                              HS_BDIAGONAL, HS_CROSS, HS_DIAGCROSS};
        LOGBRUSH lb{};
        lb.lbColor = static_cast<COLORREF>(ColorToRGB(FColor));
        lb.lbStyle = FStyle == bsSolid ? BS_SOLID : FStyle == bsClear ? BS_HOLLOW : BS_HATCHED;
        lb.lbHatch = kHatch[FStyle];
        HBRUSH h = CreateBrushIndirect(&lb);
        if (!h) OutOfResources();
        FHandle.Reset(h);
    }
    return FHandle.Get();
}

void TBrush::Assign(TPersistent* Source) {
    if (auto* b = dynamic_cast<TBrush*>(Source)) {
        if (b == this || (b->FColor == FColor && b->FStyle == FStyle)) return;
        FColor = b->FColor;
        FStyle = b->FStyle;
        HandleChanged();
        return;
    }
    TGraphicsObject::Assign(Source);
}

void TBrush::SetColor(TColor value) {
    if (value == FColor) return;
    FColor = value;
    HandleChanged();
}

void TBrush::SetStyle(TBrushStyle value) {
    if (value == FStyle) return;
    FStyle = value;
    HandleChanged();
}

// ---- pen -------------------------------------------------------------------------------

int PenModeToROP2(TPenMode mode) {
    // Indexed by TPenMode, so the order must match the enum; a mode beyond pmNotXor draws as a
    // plain copy.
    static constexpr int kROP2[] = {
        R2_BLACK, R2_WHITE, R2_NOP, R2_NOT, R2_COPYPEN, R2_NOTCOPYPEN, R2_MERGEPENNOT, R2_MASKPENNOT,
        R2_MERGENOTPEN, R2_MASKNOTPEN, R2_MERGEPEN, R2_NOTMERGEPEN, R2_MASKPEN, R2_NOTMASKPEN,
        R2_XORPEN, R2_NOTXORPEN};
    return mode <= pmNotXor ? kROP2[mode] : R2_COPYPEN;
}

TPen::TPen() = default;
TPen::~TPen() = default;
String TPen::ClassName() const { return L"TPen"; }

void TPen::HandleChanged() {
    gdi::Pen old = std::move(FHandle);
    Changed();
}

HPEN TPen::Handle() const {
    if (!FHandle) {
        // Indexed by TPenStyle, so a new style needs an entry at the same place.
        static constexpr UINT kStyle[] = {PS_SOLID, PS_DASH, PS_DOT, PS_DASHDOT, PS_DASHDOTDOT,
                                          PS_NULL, PS_INSIDEFRAME};
        LOGPEN lp{};
        lp.lopnStyle = kStyle[FStyle];
        lp.lopnWidth.x = FWidth;
        lp.lopnColor = static_cast<COLORREF>(ColorToRGB(FColor));
        HPEN h = CreatePenIndirect(&lp);
        if (!h) OutOfResources();
        FHandle.Reset(h);
    }
    return FHandle.Get();
}

void TPen::Assign(TPersistent* Source) {
    if (auto* p = dynamic_cast<TPen*>(Source)) {
        if (p == this) return;
        // The mode is not part of the HPEN but a setting of the context. A change of mode alone
        // keeps the handle, yet Changed() is still needed: it makes the canvas deselect the pen,
        // so that SelectPen runs again and sets the new mode.
        bool shape = p->FColor != FColor || p->FWidth != FWidth || p->FStyle != FStyle;
        bool mode = p->FMode != FMode;
        if (!shape && !mode) return;
        FColor = p->FColor;
        FWidth = p->FWidth;
        FStyle = p->FStyle;
        FMode = p->FMode;
        if (shape)
            HandleChanged();
        else
            Changed();
        return;
    }
    TGraphicsObject::Assign(Source);
}

void TPen::SetColor(TColor value) {
    if (value == FColor) return;
    FColor = value;
    HandleChanged();
}

void TPen::SetWidth(int value) {
    // Negative widths are ignored. Zero is allowed and gives GDI's one-pixel pen.
    if (value < 0 || value == FWidth) return;
    FWidth = value;
    HandleChanged();
}

void TPen::SetStyle(TPenStyle value) {
    if (value == FStyle) return;
    FStyle = value;
    HandleChanged();
}

void TPen::SetMode(TPenMode value) {
    if (value == FMode) return;
    FMode = value;
    Changed();
}

// ---- canvas ------------------------------------------------------------------------------

TCanvas::TCanvas() : FFont(std::make_unique<TFont>()), FPen(std::make_unique<TPen>()),
                     FBrush(std::make_unique<TBrush>()) {
    InitializeCriticalSection(&FLock);
    // Through these back pointers a change of font, pen or brush reaches ObjectChanged.
    FFont->FOwnerCanvas = this;
    FPen->FOwnerCanvas = this;
    FBrush->FOwnerCanvas = this;
}

TCanvas::~TCanvas() {
    // Gives the context its own objects back while font, pen and brush still exist; as members
    // they are destroyed after this body.
    SetHandle(nullptr);
    DeleteCriticalSection(&FLock);
}

String TCanvas::ClassName() const { return L"TCanvas"; }

void TCanvas::CreateHandle() {}

void TCanvas::Changing() {
    if (OnChanging) OnChanging(this);
}

void TCanvas::Changed() {
    if (OnChange) OnChange(this);
}

HDC TCanvas::Handle() {
    RequiredState(csAllValid);
    return FHandle;
}

// The canvas does not own the context. The one it leaves gets its own objects back; the new one
// stays as it is until RequiredState selects something into it.
void TCanvas::SetHandle(HDC value) {
    if (value == FHandle) return;
    DeselectHandles();
    FHandle = value;
}

// Each FOld field holds what the context had before, and a non-null one means that the canvas's
// object is selected now. Clearing it while restoring makes the next RequiredState select anew.
void TCanvas::DeselectHandles() {
    if (!FHandle) return;
    if (FOldFont) ::SelectObject(FHandle, std::exchange(FOldFont, nullptr));
    if (FOldPen) ::SelectObject(FHandle, std::exchange(FOldPen, nullptr));
    if (FOldBrush) ::SelectObject(FHandle, std::exchange(FOldBrush, nullptr));
}

void TCanvas::Refresh() { DeselectHandles(); }

// A font, pen or brush of the canvas changed: its handle may be re-created, so the
// context's own object goes back in; the next operation that needs it selects it anew.
void TCanvas::ObjectChanged(TGraphicsObject* object) {
    if (!FHandle) return;
    if (object == FFont.get() && FOldFont) ::SelectObject(FHandle, std::exchange(FOldFont, nullptr));
    else if (object == FPen.get() && FOldPen) ::SelectObject(FHandle, std::exchange(FOldPen, nullptr));
    else if (object == FBrush.get() && FOldBrush) ::SelectObject(FHandle, std::exchange(FOldBrush, nullptr));
}

// Called before the canvas uses its context. It has CreateHandle supply one if there is none, then
// selects just those requested objects that are not in place yet. The base CreateHandle does
// nothing, so a plain canvas without a context throws here.
void TCanvas::RequiredState(unsigned state) {
    if (!FHandle) {
        CreateHandle();
        if (!FHandle) throw EInvalidOperation(L"Canvas does not allow drawing");
    }
    if ((state & csFontValid) && !FOldFont) SelectFont();
    if ((state & csPenValid) && !FOldPen) SelectPen();
    if ((state & csBrushValid) && !FOldBrush) SelectBrush();
}

void TCanvas::SelectFont() {
    HGDIOBJ old = ::SelectObject(FHandle, FFont->Handle());
    // The field is set after the check, so a failed selection is not taken for a valid one and is
    // tried again next time.
    if (!old) OutOfResources();
    FOldFont = old;
    SetTextColor(FHandle, static_cast<COLORREF>(ColorToRGB(FFont->Color())));
}

void TCanvas::SelectPen() {
    HGDIOBJ old = ::SelectObject(FHandle, FPen->Handle());
    if (!old) OutOfResources();
    FOldPen = old;
    SetROP2(FHandle, PenModeToROP2(FPen->Mode()));
}

void TCanvas::SelectBrush() {
    HGDIOBJ old = ::SelectObject(FHandle, FBrush->Handle());
    if (!old) OutOfResources();
    FOldBrush = old;
    // Background colour and mode go with the brush: they show behind text and in the gaps of
    // dashed lines and hatches. A clear brush leaves those places untouched.
    SetBkColor(FHandle, static_cast<COLORREF>(ColorToRGB(FBrush->Color())));
    SetBkMode(FHandle, FBrush->Style() == bsClear ? TRANSPARENT : OPAQUE);
}

void TCanvas::Lock() {
    {
        // The count goes up before the wait, so it covers threads that wait as well as the one
        // that holds the canvas. The wait itself is outside this block; otherwise a waiting thread
        // would block Unlock and TryLock on other canvases.
        CriticalSectionGuard guard(CounterLock());
        ++FLockCount;
    }
    EnterCriticalSection(&FLock);
}

void TCanvas::Unlock() {
    // Left before the count goes down, so that a count of zero means that the section is really
    // free, as TryLock assumes.
    LeaveCriticalSection(&FLock);
    CriticalSectionGuard guard(CounterLock());
    --FLockCount;
}

bool TCanvas::TryLock() {
    // Held until the canvas is locked, so no other thread can slip in between test and lock.
    // Lock() enters the same section again, which a critical section allows its own thread. A
    // thread that already holds the canvas gets false as well.
    CriticalSectionGuard guard(CounterLock());
    if (FLockCount.load() != 0) return false;
    Lock();  // cannot wait: nobody holds the canvas or waits for it
    return true;
}

TPoint TCanvas::PenPos() {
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
    // Changing() comes before RequiredState because its handler may alter the objects or drop the
    // context; what it disturbed is then put right before drawing.
    Changing();
    // The brush is asked for because SelectBrush sets the background colour and mode that fill the
    // gaps of a dashed pen.
    RequiredState(csHandleValid | csPenValid | csBrushValid);
    ::LineTo(FHandle, x, y);
    Changed();
}

void TCanvas::Polyline(std::span<const TPoint> points) {
    Changing();
    RequiredState(csHandleValid | csPenValid | csBrushValid);
    ::Polyline(FHandle, ToPOINTs(points), static_cast<int>(points.size()));
    Changed();
}

void TCanvas::Polygon(std::span<const TPoint> points) {
    Changing();
    RequiredState(csHandleValid | csPenValid | csBrushValid);
    ::Polygon(FHandle, ToPOINTs(points), static_cast<int>(points.size()));
    Changed();
}

void TCanvas::FillRect(const TRect& rect) {
    Changing();
    RequiredState(csHandleValid | csBrushValid);
    RECT r = ToRECT(rect);
    ::FillRect(FHandle, &r, FBrush->Handle());
    Changed();
}

void TCanvas::FrameRect(const TRect& rect) {
    Changing();
    RequiredState(csHandleValid | csBrushValid);
    RECT r = ToRECT(rect);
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
    RECT r = ToRECT(rect);
    ::DrawFocusRect(FHandle, &r);
    Changed();
}

void TCanvas::Draw(int x, int y, TBitmap* bitmap) {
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
    // COLORONCOLOR drops surplus rows and columns when shrinking, where GDI's default mode would
    // AND them together and spoil colours.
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
        if (!mask) OutOfResources();
        gdi::Selection selected(maskDC.Get(), mask.Get());
        // In a copy from colour to monochrome, GDI turns pixels of the source's background colour
        // into 1 and the others into 0. The source's own background is put back at once, since its
        // canvas goes on using that context.
        COLORREF srcBk = SetBkColor(src, key);
        BitBlt(maskDC.Get(), 0, 0, w, h, src, 0, 0, SRCCOPY);
        SetBkColor(src, srcBk);
        // When the mask is drawn in colour, 0 bits take the text colour and 1 bits the background,
        // so black and white give AND values of all zeros and all ones. Both are restored by hand
        // below: font and brush count as selected, so RequiredState would not set them again.
        COLORREF text = SetTextColor(FHandle, RGB(0, 0, 0));
        COLORREF back = SetBkColor(FHandle, RGB(255, 255, 255));
        // With 0x0F in the destination and 0x33 in the source, the first step gives 0x3C. Where
        // the mask is black this becomes 0, and the last step leaves 0x33, the picture. Where it
        // is white, 0x3C ^ 0x33 = 0x0F, the old destination.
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
    // Font and brush are needed for a monochrome source: GDI draws its bits in the destination's
    // text and background colours, which SelectFont and SelectBrush set.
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
    // Leaves the pen position at the end of the text, so output can go on from there: text 42
    // pixels wide, drawn at x = 10, moves it to 52.
    SIZE s{};
    GetTextExtentPoint32W(FHandle, text.c_str(), len, &s);
    MoveToEx(FHandle, x + s.cx, y, nullptr);
    Changed();
}

void TCanvas::TextRect(const TRect& rect, int x, int y, const String& text) {
    Changing();
    RequiredState(csHandleValid | csFontValid | csBrushValid);
    RECT r = ToRECT(rect);
    UINT options = ETO_CLIPPED;
    // Unless the brush is clear, the whole rectangle is filled with the brush colour, not just the
    // cells behind the characters.
    if (FBrush->Style() != bsClear) options |= ETO_OPAQUE;
    ExtTextOutW(FHandle, x, y, options, &r, text.c_str(), static_cast<UINT>(text.size()), nullptr);
    Changed();
}

TSize TCanvas::TextExtent(const String& text) {
    RequiredState(csHandleValid | csFontValid);
    SIZE s{};
    GetTextExtentPoint32W(FHandle, text.c_str(), static_cast<int>(text.size()), &s);
    return TSize{s.cx, s.cy};
}

TColor TCanvas::Pixels(int x, int y) {
    RequiredState(csHandleValid);
    // A point outside the clipping region gives CLR_INVALID, which is -1 as a TColor.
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

// ---- bitmap ------------------------------------------------------------------------------

// The canvas of a bitmap: a memory context that holds the bitmap while the canvas draws.
class TBitmapCanvas : public TCanvas {
public:
    explicit TBitmapCanvas(TBitmap* bitmap) : FBitmap(bitmap) {}
    // The context has to go here: the base destructor runs after FDC is destroyed and could no
    // longer give the objects back.
    ~TBitmapCanvas() override { FreeContext(); }
    String ClassName() const override { return L"TBitmapCanvas"; }

    // Gives the bitmap back and deletes the context; the next drawing makes a new one.
    void FreeContext() {
        if (!FDC) return;
        // First the context's own font, pen and brush return, then its own bitmap, and then the
        // context is deleted. That leaves the image free to be selected elsewhere or deleted.
        SetHandle(nullptr);
        if (FOldBitmap) ::SelectObject(FDC->Get(), std::exchange(FOldBitmap, nullptr));
        FDC.reset();
    }

protected:
    void CreateHandle() override {
        // Held locally until the bitmap is selected, so a failure deletes the context and leaves
        // the canvas as it was. A bitmap without an image gives a context with no picture of ours
        // in it.
        gdi::MemoryDC dc;
        HGDIOBJ old = nullptr;
        if (FBitmap->FImage) {
            old = ::SelectObject(dc.Get(), FBitmap->FImage.Get());
            if (!old) OutOfResources();
        }
        FDC.emplace(std::move(dc));
        FOldBitmap = old;
        SetHandle(FDC->Get());
    }

    void Changed() override {
        TCanvas::Changed();
        // Passes drawing on the canvas on to the bitmap as a change, after the canvas's own
        // listeners.
        FBitmap->Changed();
    }

private:
    TBitmap* FBitmap;
    std::optional<gdi::MemoryDC> FDC;
    HGDIOBJ FOldBitmap = nullptr;
};

namespace {

// The layout of a device-independent bitmap: bits per pixel, colour masks, colour table.
struct DibFormat {
    WORD BitCount = 32;
    DWORD Compression = BI_RGB;  // BI_RGB or BI_BITFIELDS
    // Red, green and blue in that order; used with BI_BITFIELDS.
    DWORD Masks[3] = {0, 0, 0};
    // Filled for 1, 4 and 8 bits per pixel; the deeper formats have no table.
    std::vector<RGBQUAD> Colors;
};

// A BITMAPINFO with room for the largest table of 256 colours. With BI_BITFIELDS the three masks
// stand where the table would begin.
struct DibInfo {
    BITMAPINFOHEADER Header;
    RGBQUAD Colors[256];
};

constexpr RGBQUAD Quad(int r, int g, int b) {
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
    // Rows of a DIB are padded to 4 bytes: 3 pixels of 24 bits are 72 bits, (72 + 31) / 32 = 3
    // units, so 12 bytes.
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
            // Six levels in steps of 51 reach from 0 to 5 * 51 = 255. The grays after them run
            // from 10 to 240, as black and white are already in the table.
            for (int r = 0; r < 6; ++r)
                for (int g = 0; g < 6; ++g)
                    for (int b = 0; b < 6; ++b) f.Colors.push_back(Quad(r * 51, g * 51, b * 51));
            for (int i = 1; i <= 24; ++i) f.Colors.push_back(Quad(i * 10, i * 10, i * 10));
            break;
        // A 16-bit DIB with BI_RGB has 5 bits for each colour, so no masks are needed.
        case pf15bit: f.BitCount = 16; break;
        case pf16bit:
            f.BitCount = 16;
            f.Compression = BI_BITFIELDS;
            // Five bits of red, six of green, five of blue.
            f.Masks[0] = 0xF800;
            f.Masks[1] = 0x07E0;
            f.Masks[2] = 0x001F;
            break;
        case pf24bit: f.BitCount = 24; break;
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
        // Six bits of green tell pf16bit from pf15bit. The masks are read just for BI_BITFIELDS;
        // other 16-bit layouts count as pf15bit.
        case 16: return compression == BI_BITFIELDS && masks[1] == 0x07E0 ? pf16bit : pf15bit;
        case 24: return pf24bit;
        default: return pf32bit;
    }
}

bool SupportedBitCount(WORD bitCount) {
    return bitCount == 1 || bitCount == 4 || bitCount == 8 || bitCount == 16 || bitCount == 24 || bitCount == 32;
}

void FillInfo(DibInfo& info, int width, int height, const DibFormat& f) {
    std::memset(&info, 0, sizeof info);
    info.Header.biSize = sizeof(BITMAPINFOHEADER);
    info.Header.biWidth = width;
    info.Header.biHeight = height;
    info.Header.biPlanes = 1;
    info.Header.biBitCount = f.BitCount;
    info.Header.biCompression = f.Compression;
    if (f.Compression == BI_BITFIELDS) {
        // The masks follow the header directly, in the place of the colour table.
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
    gdi::Bitmap bmp(CreateDIBSection(nullptr, reinterpret_cast<BITMAPINFO*>(&info), DIB_RGB_COLORS, &p, nullptr, 0));
    // The caller gets either a usable image or an exception. The positive height passed to
    // FillInfo makes row 0 of the memory the bottom row of the picture.
    if (!bmp || !p) OutOfResources();
    if (bits) *bits = p;
    return bmp;
}

// The layout of a DIB section that no context holds.
DibFormat FormatOfImage(HBITMAP image) {
    DIBSECTION ds{};
    GetObjectW(image, sizeof ds, &ds);
    DibFormat f;
    f.BitCount = ds.dsBmih.biBitCount;
    f.Compression = ds.dsBmih.biCompression == BI_BITFIELDS ? BI_BITFIELDS : BI_RGB;
    if (f.Compression == BI_BITFIELDS) std::copy_n(ds.dsBitfields, 3, f.Masks);
    // The colour table can be read just through a context that holds the image. Selecting fails
    // while another one has it, so callers run FreeContext before this.
    if (f.BitCount <= 8) {
        gdi::MemoryDC dc;
        gdi::Selection selected(dc.Get(), image);
        RGBQUAD colors[256];
        UINT n = GetDIBColorTable(dc.Get(), 0, 256, colors);
        f.Colors.assign(colors, colors + n);
    }
    return f;
}

const Byte* ImageBits(HBITMAP image) {
    DIBSECTION ds{};
    GetObjectW(image, sizeof ds, &ds);
    return static_cast<const Byte*>(ds.dsBm.bmBits);
}

// Copies one picture into another of possibly different layout; GDI maps the colours.
void BlitImage(HBITMAP dest, HBITMAP source, int width, int height) {
    // Each image needs a context of its own, and neither may be selected elsewhere at this time.
    gdi::MemoryDC d, s;
    gdi::Selection sd(d.Get(), dest), ss(s.Get(), source);
    BitBlt(d.Get(), 0, 0, width, height, s.Get(), 0, 0, SRCCOPY);
}

}  // namespace

TBitmap::TBitmap() = default;

// The canvas goes first, so its context gives the image back before FImage deletes it.
TBitmap::~TBitmap() { FCanvas.reset(); }

String TBitmap::ClassName() const { return L"TBitmap"; }

TCanvas* TBitmap::Canvas() {
    if (!FCanvas) FCanvas = std::make_unique<TBitmapCanvas>(this);
    return FCanvas.get();
}

void TBitmap::FreeContext() {
    if (FCanvas) FCanvas->FreeContext();
}

void TBitmap::NewImage(gdi::Bitmap image, int width, int height, TPixelFormat format) {
    // The canvas's context may still hold the old image, and GDI does not delete a selected
    // bitmap; so it is freed before the assignment replaces the image.
    FreeContext();
    FImage = std::move(image);
    FWidth = width;
    FHeight = height;
    FPixelFormat = format;
}

// Drops image and size but keeps FPixelFormat, which a later SetSize uses for the new image.
// Listeners are not told; callers do that.
void TBitmap::Clear() {
    FreeContext();
    FImage.Reset();
    FWidth = 0;
    FHeight = 0;
}

HBITMAP TBitmap::Handle() {
    // The caller may want to select the image into a context of its own, which fails while the
    // canvas's context holds it. The next drawing on the canvas takes the image back.
    FreeContext();
    return FImage.Get();
}

void TBitmap::SetHandle(HBITMAP value) {
    if (value == FImage.Get()) return;
    if (!value) {
        Clear();
        Changed();
        return;
    }
    // Ownership passes here, so value is deleted on each path that does not keep it, the throwing
    // one included.
    gdi::Bitmap adopted(value);
    DIBSECTION ds{};
    // For a DIB section GetObjectW fills the whole DIBSECTION; for other bitmaps it fills just the
    // leading part and returns a smaller size, which tells the two apart below.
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
        // Monochrome stays monochrome; everything else becomes a 32-bit image. The original is
        // deleted with adopted once its pixels are copied.
        const TPixelFormat format = ds.dsBm.bmBitsPixel == 1 ? pf1bit : pfDevice;
        gdi::Bitmap copy = CreateDib(w, h, FormatOf(format), nullptr);
        BlitImage(copy.Get(), value, w, h);
        NewImage(std::move(copy), w, h, format);
    }
    Changed();
}

// Hands the image to the caller, who must delete it from then on. The bitmap is empty afterwards
// but keeps its pixel format.
HBITMAP TBitmap::ReleaseHandle() {
    FreeContext();
    HBITMAP h = FImage.Release();
    FWidth = 0;
    FHeight = 0;
    Changed();
    return h;
}

// Keeps the part that old and new size share, from the top left corner, and leaves the rest white.
// Growing from 10 x 10 to 20 x 5 copies 10 x 5 pixels.
void TBitmap::SetSize(int width, int height) {
    width = std::max(0, width);
    height = std::max(0, height);
    if (width == FWidth && height == FHeight) return;
    // No DIB can have a zero side, so just the numbers are kept. Setting width 20 and then height
    // 10 thus passes through 20 x 0 and makes the image in the second step.
    if (width == 0 || height == 0) {
        Clear();
        FWidth = width;
        FHeight = height;
        Changed();
        return;
    }
    FreeContext();
    // The layout of the present image is taken over, so a colour table or masks that came with a
    // loaded picture survive; FPixelFormat decides when there is no image yet.
    gdi::Bitmap image = CreateDib(width, height, FImage ? FormatOfImage(FImage.Get()) : FormatOf(FPixelFormat), nullptr);
    {
        gdi::MemoryDC dc;
        gdi::Selection selected(dc.Get(), image.Get());
        RECT all{0, 0, width, height};
        ::FillRect(dc.Get(), &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
        if (FImage) {
            gdi::MemoryDC src;
            gdi::Selection old(src.Get(), FImage.Get());
            BitBlt(dc.Get(), 0, 0, std::min(width, FWidth), std::min(height, FHeight), src.Get(), 0, 0, SRCCOPY);
        }
    }
    // The inner block has ended by now, so neither image is selected when the old one is deleted.
    NewImage(std::move(image), width, height, FPixelFormat);
    Changed();
}

void TBitmap::SetPixelFormat(TPixelFormat value) {
    if (value == FPixelFormat) return;
    if (FImage) {
        FreeContext();
        // GDI maps each pixel to the new layout, so going to fewer bits loses colours for good.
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
    if (src == this) return;
    FTransparent = src->FTransparent;
    FTransparentColor = src->FTransparentColor;
    // A source without an image can still carry a size and a format; they are copied as they
    // stand.
    if (!src->FImage) {
        Clear();
        FWidth = src->FWidth;
        FHeight = src->FHeight;
        FPixelFormat = src->FPixelFormat;
        Changed();
        return;
    }
    // FormatOfImage has to select the source image to read its colour table, so the source canvas
    // must let go of it.
    src->FreeContext();
    const DibFormat f = FormatOfImage(src->FImage.Get());
    void* bits = nullptr;
    gdi::Bitmap copy = CreateDib(src->FWidth, src->FHeight, f, &bits);
    // GDI may hold back drawing calls in a batch; flushing makes them reach the pixel memory
    // before it is read directly.
    GdiFlush();
    // Source and copy have the same width, bit count and row order, so one block copy does for all
    // rows.
    std::memcpy(bits, ImageBits(src->FImage.Get()), Stride(src->FWidth, f.BitCount) * src->FHeight);
    NewImage(std::move(copy), src->FWidth, src->FHeight, src->FPixelFormat);
    Changed();
}

void TBitmap::SetTransparent(bool value) {
    if (value == FTransparent) return;
    FTransparent = value;
    Changed();
}

// With clDefault the pixel in the bottom left corner decides. Reading it goes through the canvas,
// so the image is held by the canvas's context afterwards.
TColor TBitmap::TransparentColor() {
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
    std::memcpy(&bih, data, sizeof bih);
    const std::size_t headerSize = bih.biSize;
    if (headerSize < sizeof bih || headerSize > size) InvalidBitmap();
    const int width = bih.biWidth;
    // INT_MIN is refused because its absolute value does not fit an int; a negative height
    // otherwise means that the rows run from the top down.
    if (width <= 0 || bih.biHeight == 0 || bih.biHeight == INT_MIN) InvalidBitmap();
    const int height = std::abs(bih.biHeight);
    const bool topDown = bih.biHeight < 0;
    const WORD bitCount = bih.biBitCount;
    if (!SupportedBitCount(bitCount)) InvalidBitmap();
    // At most 2^26 pixels, such as 8192 x 8192. The 64-bit product cannot overflow, and the limit
    // keeps the sizes computed below in range.
    if (static_cast<std::int64_t>(width) * height > (std::int64_t(1) << 26)) InvalidBitmap();
    const DWORD compression = bih.biCompression;
    const bool rle = compression == BI_RLE8 || compression == BI_RLE4;
    // Masks make sense for 16 and 32 bits, and each run-length form belongs to one bit count and
    // to bottom-up rows.
    if (!(compression == BI_RGB || (compression == BI_BITFIELDS && (bitCount == 16 || bitCount == 32)) ||
          (compression == BI_RLE8 && bitCount == 8 && !topDown) ||
          (compression == BI_RLE4 && bitCount == 4 && !topDown)))
        InvalidBitmap();

    std::size_t pos = headerSize;
    DibFormat f;
    f.BitCount = bitCount;
    if (compression == BI_BITFIELDS) {
        f.Compression = BI_BITFIELDS;
        // A header of 52 bytes or more holds the masks itself, at offset 40. After a shorter one
        // they follow separately and move pos on by 12 bytes.
        if (headerSize >= sizeof(BITMAPINFOHEADER) + sizeof f.Masks) {
            std::memcpy(f.Masks, data + sizeof(BITMAPINFOHEADER), sizeof f.Masks);
        } else {
            if (size - pos < sizeof f.Masks) InvalidBitmap();
            std::memcpy(f.Masks, data + pos, sizeof f.Masks);
            pos += sizeof f.Masks;
        }
    }
    std::size_t tableEntries = bih.biClrUsed;
    // Zero means a full table at up to 8 bits: 16 entries for 4 bits per pixel.
    if (bitCount <= 8 && tableEntries == 0) tableEntries = std::size_t(1) << bitCount;
    // Dividing the space that is left, instead of multiplying the count, avoids an overflow with a
    // huge count.
    if (tableEntries > (size - pos) / sizeof(RGBQUAD)) InvalidBitmap();
    if (bitCount <= 8) {
        const auto* colors = reinterpret_cast<const RGBQUAD*>(data + pos);
        // A table may claim more entries than the bit count can address. The surplus is not used,
        // but pos still skips all of it to find the bits.
        const std::size_t used = std::min(tableEntries, std::size_t(1) << bitCount);
        f.Colors.assign(colors, colors + used);
        for (auto& c : f.Colors) c.rgbReserved = 0;
    }
    pos += tableEntries * sizeof(RGBQUAD);

    // An offset that points into the header or the table is ignored; resources pass 0 and so take
    // this way.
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
        // The image itself is uncompressed. A second info describes the packed data, and SetDIBits
        // unpacks them into the image.
        info.Header.biCompression = compression;
        const std::size_t length = bih.biSizeImage ? std::min<std::size_t>(bih.biSizeImage, available) : available;
        info.Header.biSizeImage = static_cast<DWORD>(length);
        gdi::MemoryDC dc;
        if (SetDIBits(dc.Get(), image.Get(), 0, static_cast<UINT>(height), bits,
                      reinterpret_cast<BITMAPINFO*>(&info), DIB_RGB_COLORS) == 0)
            InvalidBitmap();
    } else {
        // Each row takes a full stride, and a division again avoids overflow. From here on the
        // copies stay inside both buffers.
        if (available / stride < static_cast<std::size_t>(height)) InvalidBitmap();
        auto* out = static_cast<Byte*>(dest);
        if (!topDown) {
            std::memcpy(out, bits, stride * height);
        } else {
            // Turns the rows over, since the image is bottom-up: with a height of 3, rows 0, 1, 2
            // go to 2, 1, 0.
            for (int y = 0; y < height; ++y)
                std::memcpy(out + stride * (height - 1 - y), bits + stride * y, stride);
        }
    }
    // The canvas and the old image stay as they were until this point, so data refused above leave
    // the bitmap unchanged.
    NewImage(std::move(image), width, height, PixelFormatOf(bitCount, compression, f.Masks));
    Changed();
}

// A bitmap resource is a packed DIB without the file header, so the data go straight to
// LoadFromDib. name serves just for the error message, as resource may be a number packed into a
// pointer.
void TBitmap::LoadFromResource(HINSTANCE module, const Char* resource, const String& name) {
    HRSRC res = FindResourceW(module, resource, reinterpret_cast<LPCWSTR>(RT_BITMAP));
    HGLOBAL global = res ? LoadResource(module, res) : nullptr;
    const auto* data = global ? static_cast<const Byte*>(LockResource(global)) : nullptr;
    if (!data) throw EResNotFound(Format(L"Resource %s not found", {name}));
    LoadFromDib(data, SizeofResource(module, res), 0);
}

void TBitmap::LoadFromResourceName(HINSTANCE module, const String& name) {
    LoadFromResource(module, name.c_str(), name);
}

void TBitmap::LoadFromResourceID(HINSTANCE module, int id) {
    LoadFromResource(module, MAKEINTRESOURCEW(id), IntToStr(id));
}

// Writes the file header, info header, masks or colour table, and then the rows bottom-up as they
// lie in memory. A bitmap without an image writes nothing, which LoadFromStream reads back as an
// empty bitmap.
void TBitmap::SaveToStream(TStream* stream) {
    if (!FImage) return;
    FreeContext();
    const DibFormat f = FormatOfImage(FImage.Get());
    const std::size_t bitsSize = Stride(FWidth, f.BitCount) * FHeight;
    const std::size_t masksSize = f.Compression == BI_BITFIELDS ? sizeof f.Masks : 0;
    const std::size_t colorsSize = f.Colors.size() * sizeof(RGBQUAD);

    BITMAPFILEHEADER fh{};
    static_assert(sizeof fh == 14, "the file header is 14 bytes");
    fh.bfType = 0x4D42;  // "BM"
    // Where the pixels start: 14 + 40 + 1024 = 1078 for a full table of 256 colours, and 14 + 40 +
    // 12 = 66 with masks.
    fh.bfOffBits = static_cast<DWORD>(sizeof fh + sizeof(BITMAPINFOHEADER) + masksSize + colorsSize);
    fh.bfSize = static_cast<DWORD>(fh.bfOffBits + bitsSize);
    BITMAPINFOHEADER ih{};
    ih.biSize = sizeof ih;
    ih.biWidth = FWidth;
    ih.biHeight = FHeight;
    ih.biPlanes = 1;
    ih.biBitCount = f.BitCount;
    ih.biCompression = f.Compression;
    ih.biSizeImage = static_cast<DWORD>(bitsSize);
    ih.biClrUsed = static_cast<DWORD>(f.Colors.size());

    // Drawing still held back by GDI has to reach the pixel memory before it is written out.
    GdiFlush();
    stream->WriteBuffer(&fh, sizeof fh);
    stream->WriteBuffer(&ih, sizeof ih);
    if (masksSize) stream->WriteBuffer(f.Masks, static_cast<std::int64_t>(masksSize));
    if (colorsSize) stream->WriteBuffer(f.Colors.data(), static_cast<std::int64_t>(colorsSize));
    stream->WriteBuffer(ImageBits(FImage.Get()), static_cast<std::int64_t>(bitsSize));
}

// Reads a bitmap file from the current position. A stream with nothing left clears the bitmap;
// anything else has to begin with a full file header.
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
        // The stated size must cover both headers and fit in what is left, which also bounds the
        // buffer below. Data after the stated size stay unread in the stream.
        if (fh.bfSize < sizeof fh + sizeof(BITMAPINFOHEADER) || fh.bfSize > remaining) InvalidBitmap();
        length = fh.bfSize - static_cast<std::int64_t>(sizeof fh);
    }
    std::vector<Byte> data(static_cast<std::size_t>(length));
    stream->ReadBuffer(data.data(), length);
    // bfOffBits counts from the file header, LoadFromDib from the info header, so 14 is taken off:
    // 1078 becomes 1064. Values up to 14 become 0, which means right after the table.
    const std::size_t bitsOffset = fh.bfOffBits > sizeof fh ? fh.bfOffBits - sizeof fh : 0;
    LoadFromDib(data.data(), data.size(), bitsOffset);
}

}  // namespace host
