// The control at its DPI. Every length the control's painting and hit tests use is given
// at 96 DPI (WidthOutline, HeadersHeight and Indent as the application sets and streams
// them, and the fixed margins and zones of the code) and scaled to the DPI of the
// window's monitor here; the glyphs are drawn at their size at that DPI. A change of the
// DPI lays the control out again without making its window anew.
#include "treeview/VarnelView.h"

#include "treeview/GlyphScaling.h"

#include "inplace/VarnelEdit.h"

namespace varnel {

namespace {

const wchar_t* const kGlyphResources[] = {L"BUTTONCHECKED",   L"BUTTONUNCHECKED", L"BUTTONGRAYED",
                                          L"BUTTONOPTIONED",  L"BUTTONUNOPTIONED", L"BUTTONCOLLAPSED",
                                          L"BUTTONEXPANDED",  L"BUTTONNONCHILD"};

}  // namespace

int TVarnelView::WidthOutlineAtDpi() const { return ScaleValue(FWidthOutline); }
int TVarnelView::HeadersHeightAtDpi() const { return ScaleValue(FHeadersHeight); }
int TVarnelView::IndentAtDpi() const { return ScaleValue(Indent()); }

TBitmap* TVarnelView::GlyphBitmap(TGlyph Glyph) const {
    switch (Glyph) {
    case gChecked: return FButtonChecked.get();
    case gUnChecked: return FButtonUnChecked.get();
    case gGrayed: return FButtonGrayed.get();
    case gOptioned: return FButtonOptioned.get();
    case gUnOptioned: return FButtonUnOptioned.get();
    case gCollapsed: return FButtonCollapsed.get();
    case gExpanded: return FButtonExpanded.get();
    case gNonChild: return FButtonNonChild.get();
    default: return nullptr;
    }
}

// Any change of a glyph bitmap (an assignment, a load, drawing on its canvas) makes it
// the application's picture, and its pictures at other DPIs are made from it anew.
void TVarnelView::WatchGlyphs() {
    for (int i = 0; i < gGlyphCount; ++i) {
        TBitmap* bitmap = GlyphBitmap(static_cast<TGlyph>(i));
        if (!bitmap) continue;
        bitmap->OnChange = [this, i](host::TObject*) {
            FGlyphsAtDpi[i].Own = false;
            FGlyphsAtDpi[i].Picture.reset();
            FGlyphsAtDpi[i].Dpi = 0;
        };
    }
}

TBitmap* TVarnelView::GlyphAtDpi(TGlyph Glyph) {
    TBitmap* bitmap = GlyphBitmap(Glyph);
    const int dpi = CurrentDpi();
    if (!bitmap || bitmap->Empty() || dpi == host::kDefaultDpi) return bitmap;
    TGlyphAtDpi& atDpi = FGlyphsAtDpi[Glyph];
    if (atDpi.Picture && atDpi.Dpi == dpi) return atDpi.Picture.get();
    const int width = host::ScaleToDpi(bitmap->Width(), dpi), height = host::ScaleToDpi(bitmap->Height(), dpi);
    std::unique_ptr<TBitmap> picture;
    // The package's own picture drawn for that DPI or the best one to make it from; an
    // application's picture is taken as drawn for 96 DPI.
    const int source = atDpi.Own ? GlyphSourceDpi(kGlyphResources[Glyph], dpi) : host::kDefaultDpi;
    if (source != host::kDefaultDpi) {
        auto drawn = std::make_unique<TBitmap>();
        LoadGlyphResource(kGlyphResources[Glyph], source, *drawn);
        if (drawn->Width() == width && drawn->Height() == height) picture = std::move(drawn);
        else picture = ResampleGlyph(drawn.get(), width, height);
    } else {
        picture = ResampleGlyph(bitmap, width, height);
    }
    if (picture->Empty()) return bitmap;
    atDpi.Picture = std::move(picture);
    atDpi.Dpi = dpi;
    return atDpi.Picture.get();
}

void TVarnelView::DpiChanged(int OldDpi, int NewDpi) {
    host::TCustomTreeView::DpiChanged(OldDpi, NewDpi);
    for (TGlyphAtDpi& atDpi : FGlyphsAtDpi) {
        atDpi.Picture.reset();
        atDpi.Dpi = 0;
    }
    HWND window = WindowHandle();
    if (!window) return;
    // The band's height is a length at the DPI: the non-client area is computed again
    // (WMNCCalcSize) and painted with the rows.
    ::SetWindowPos(window, nullptr, 0, 0, 0, 0,
                   SWP_FRAMECHANGED | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    ::InvalidateRect(window, nullptr, TRUE);
    // The value cell moved with the split; the editor hears of its own DPI after this.
    if (FEditorMode && FEditNode && FInplaceEdit) PlaceEditor();
}

}  // namespace varnel
