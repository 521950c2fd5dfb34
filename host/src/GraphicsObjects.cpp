// Fonts, pens and brushes: attributes, handles made on first use, and change notices that
// let the owning canvas deselect a handle before it is deleted.
#include "GraphicsInternal.h"

#include <cwchar>

namespace host {

// ---- graphics objects ------------------------------------------------------------------

namespace {

// A setter's step: the attribute takes the value; answers whether it was another.
template <class T>
bool Store(T& attribute, const T& value) {
    // An equal value stops the setter here, so the handle survives and no notice goes out.
    if (attribute == value) return false;
    attribute = value;
    return true;
}

// The handle kept in guard, made by make() on first use.
template <class Guard, class Make>
auto KeptHandle(Guard& guard, Make make) {
    if (!guard) {
        auto h = make();
        // On failure the guard stays empty, so a later call tries again.
        if (!h) detail::OutOfResources();
        guard.Reset(h);
    }
    return guard.Get();
}

}  // namespace

String TGraphicsObject::ClassName() const { return L"TGraphicsObject"; }

void TGraphicsObject::Changed() {
    // The canvas comes first, so the old handle is out of its context before a handler runs;
    // drawing from that handler selects the object afresh.
    if (FOwnerCanvas) FOwnerCanvas->ObjectChanged(this);
    if (OnChange) OnChange(this);
}

// ---- font ----------------------------------------------------------------------------

namespace {

// The face of the system's GUI font, else that of the message font.
const String& DefaultFontName() {
    static const String name = [] {
        LOGFONTW lf{};
        // A failed call or an empty face name both lead on to the next source, so the name
        // returned is not empty.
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
    // Measured once and kept. Falling back to 96 also keeps the divisor in Size above zero.
    static const int ppi = [] {
        gdi::ScreenDC dc;
        int v = dc.Get() ? GetDeviceCaps(dc.Get(), LOGPIXELSY) : 0;
        return v > 0 ? v : 96;
    }();
    return ppi;
}

// A negative height asks for character height without the internal leading. Eight points at 96
// pixels per inch are 10.67, rounded to 11, so FHeight is -11.
TFont::TFont() : FName(DefaultFontName()), FHeight(-MulDiv(8, PixelsPerInch(), 72)) {}
TFont::~TFont() = default;
String TFont::ClassName() const { return L"TFont"; }

// The handle no longer matches the attributes: listeners let go of it (the owning canvas
// deselects it) before it is deleted, and the next use makes a new one.
void TFont::HandleChanged() {
    // Moved out first, so FHandle is empty while listeners run and a handler asking for Handle
    // gets one with the new attributes. The old handle lives until this method returns, after the
    // canvas has let go of it.
    gdi::Font old = std::move(FHandle);
    Changed();
}

HFONT TFont::Handle() const {
    return KeptHandle(FHandle, [this] {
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
        // Copies 31 characters at most; the zeroed structure supplies the terminator for a longer
        // name.
        std::wcsncpy(lf.lfFaceName, FName.c_str(), LF_FACESIZE - 1);
        return CreateFontIndirectW(&lf);
    });
}

// Reads the attributes back from the given font and keeps the handle in the same guard as those
// made here, so the caller must not delete it. Null drops the current handle but keeps the
// attributes, from which the next use builds a new one. The colour is untouched, as a font handle
// has none.
void TFont::SetHandle(HFONT value) {
    if (value && value == FHandle.Get()) return;
    if (!value) {
        if (FHandle) HandleChanged();
        return;
    }
    LOGFONTW lf{};
    // Checked before any attribute is written, so a bad handle leaves the font as it was.
    if (GetObjectW(value, sizeof lf, &lf) == 0) throw EInvalidOperation(L"Invalid font handle");
    FName = lf.lfFaceName;
    FHeight = lf.lfHeight;
    TFontStyles style;
    // Weights are reduced to bold or not: 700 and above count as bold, 600 does not.
    if (lf.lfWeight >= FW_BOLD) style += fsBold;
    if (lf.lfItalic) style += fsItalic;
    if (lf.lfUnderline) style += fsUnderline;
    if (lf.lfStrikeOut) style += fsStrikeOut;
    FStyle = style;
    FCharset = lf.lfCharSet;
    // The low two bits hold the pitch, the upper ones the family. 0x22, a variable-pitch Swiss
    // font, gives 2 and so fpVariable.
    switch (lf.lfPitchAndFamily & 3) {
        case FIXED_PITCH: FPitch = fpFixed; break;
        case VARIABLE_PITCH: FPitch = fpVariable; break;
        default: FPitch = fpDefault; break;
    }
    // The new handle is in place before the notice, and the old one is deleted only on return,
    // once the canvas has deselected it.
    gdi::Font old = std::move(FHandle);
    FHandle.Reset(value);
    Changed();
}

void TFont::Assign(TPersistent* Source) {
    if (auto* f = dynamic_cast<TFont*>(Source)) {
        if (f == this) return;
        // Compared before anything is copied, since afterwards both fonts would look alike. The
        // attributes are copied, not the handle, and one notice covers them all.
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
        // Colour is not part of the font handle, so a change of colour alone keeps the handle; the
        // notice still makes the canvas set its text colour anew.
        if (shape)
            HandleChanged();
        else
            Changed();
        return;
    }
    TGraphicsObject::Assign(Source);
}

// An empty name is ignored and the present one stays.
void TFont::SetName(const String& value) { if (!value.empty() && Store(FName, value)) HandleChanged(); }

// Inverse of SetSize, with rounding: at 96 pixels per inch, size 10 is stored as -13, which reads
// back as 9.75, rounded to 10. A positive height gives a negative size.
int TFont::Size() const { return -MulDiv(FHeight, 72, PixelsPerInch()); }
void TFont::SetSize(int value) { SetHeight(-MulDiv(value, PixelsPerInch(), 72)); }

void TFont::SetHeight(int value) { if (Store(FHeight, value)) HandleChanged(); }

// Changed is enough here: the canvas reselects the same handle and sets the new text colour with
// it.
void TFont::SetColor(TColor value) { if (Store(FColor, value)) Changed(); }

void TFont::SetStyle(TFontStyles value) { if (Store(FStyle, value)) HandleChanged(); }

void TFont::SetCharset(TFontCharset value) { if (Store(FCharset, value)) HandleChanged(); }

void TFont::SetPitch(TFontPitch value) { if (Store(FPitch, value)) HandleChanged(); }

// ---- brush ----------------------------------------------------------------------------

TBrush::TBrush() = default;
TBrush::~TBrush() = default;
String TBrush::ClassName() const { return L"TBrush"; }

void TBrush::HandleChanged() {
    // Same order as for the font: the old brush stays alive until listeners have let go of it.
    gdi::Brush old = std::move(FHandle);
    Changed();
}

HBRUSH TBrush::Handle() const {
    return KeptHandle(FHandle, [this] {
        // Indexed by the style's value, so its order must follow TBrushStyle. The first two
        // entries are fillers for styles without a hatch.
        static constexpr ULONG_PTR kHatch[] = {0, 0, HS_HORIZONTAL, HS_VERTICAL, HS_FDIAGONAL,
                                              HS_BDIAGONAL, HS_CROSS, HS_DIAGCROSS};
        LOGBRUSH lb{};
        lb.lbColor = static_cast<COLORREF>(ColorToRGB(FColor));
        lb.lbStyle = FStyle == bsSolid ? BS_SOLID : FStyle == bsClear ? BS_HOLLOW : BS_HATCHED;
        lb.lbHatch = kHatch[FStyle];
        return CreateBrushIndirect(&lb);
    });
}

void TBrush::Assign(TPersistent* Source) {
    if (auto* b = dynamic_cast<TBrush*>(Source)) {
        // Colour and style are both built into the brush handle, so any difference calls for a new
        // one.
        if (b == this || (b->FColor == FColor && b->FStyle == FStyle)) return;
        FColor = b->FColor;
        FStyle = b->FStyle;
        HandleChanged();
        return;
    }
    TGraphicsObject::Assign(Source);
}

void TBrush::SetColor(TColor value) { if (Store(FColor, value)) HandleChanged(); }

void TBrush::SetStyle(TBrushStyle value) { if (Store(FStyle, value)) HandleChanged(); }

// ---- pen -------------------------------------------------------------------------------

int PenModeToROP2(TPenMode mode) {
    // Indexed by the mode's value, so entries must stay in the order of TPenMode.
    static constexpr int kROP2[] = {
        R2_BLACK, R2_WHITE, R2_NOP, R2_NOT, R2_COPYPEN, R2_NOTCOPYPEN, R2_MERGEPENNOT, R2_MASKPENNOT,
        R2_MERGENOTPEN, R2_MASKNOTPEN, R2_MERGEPEN, R2_NOTMERGEPEN, R2_MASKPEN, R2_NOTMASKPEN,
        R2_XORPEN, R2_NOTXORPEN};
    // A mode past the last entry falls back to plain drawing with the pen instead of reading
    // beyond the table.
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
    return KeptHandle(FHandle, [this] {
        // Also indexed by value, in the order of TPenStyle.
        static constexpr UINT kStyle[] = {PS_SOLID, PS_DASH, PS_DOT, PS_DASHDOT, PS_DASHDOTDOT,
                                          PS_NULL, PS_INSIDEFRAME};
        LOGPEN lp{};
        lp.lopnStyle = kStyle[FStyle];
        lp.lopnWidth.x = FWidth;
        lp.lopnColor = static_cast<COLORREF>(ColorToRGB(FColor));
        return CreatePenIndirect(&lp);
    });
}

void TPen::Assign(TPersistent* Source) {
    if (auto* p = dynamic_cast<TPen*>(Source)) {
        if (p == this) return;
        // Colour, width and style are built into the pen handle; the mode is set in the context by
        // SelectPen, so a change of mode alone keeps the handle.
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

void TPen::SetColor(TColor value) { if (Store(FColor, value)) HandleChanged(); }

// Negative widths are ignored. Zero is accepted and gives a pen one pixel wide.
void TPen::SetWidth(int value) { if (value >= 0 && Store(FWidth, value)) HandleChanged(); }

void TPen::SetStyle(TPenStyle value) { if (Store(FStyle, value)) HandleChanged(); }

// The notice deselects the pen, and its next selection applies the new raster operation.
void TPen::SetMode(TPenMode value) { if (Store(FMode, value)) Changed(); }

}  // namespace host
