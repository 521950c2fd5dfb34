// Custom drawing: the stage context every answer to NM_CUSTOMDRAW works in, and the tree
// view's own protocol of OnCustomDraw / OnCustomDrawItem. The tree view raises the cycle
// event at the cycle's start and the row event for every row, and hands the canvas
// colours and font of a row the event changed back to the native drawing. The 3.x tree
// view has no custom drawing of its own; the stage context is there in every flavour,
// for a control that answers the platform's notification itself.
#include "ComCtrlsInternal.h"

#include <utility>

namespace host {

// ---- TCustomDrawContext -----------------------------------------------------------------

TCustomDrawContext::TCustomDrawContext(TWinControl* Control, TCanvas* Canvas, HDC DC)
    : FCanvas(Canvas), FWatch(Control) {
    FCanvas->SetHandle(DC);
    FCanvas->Font()->Assign(Control->Font());
    FCanvas->Brush()->Assign(Control->Brush());
}

// The handler is copied into each notification; a handler that captures one pointer
// fits the function object's own storage, so no allocation happens per row.
void TCustomDrawContext::RouteChanges(const TNotifyEvent& Handler) {
    FCanvas->Font()->OnChange = Handler;
    FCanvas->Brush()->OnChange = Handler;
}

void TCustomDrawContext::UnrouteChanges() noexcept {
    if (Gone()) return;
    FCanvas->Font()->OnChange = nullptr;
    FCanvas->Brush()->OnChange = nullptr;
}

LRESULT TCustomDrawContext::HandBack(NMTVCUSTOMDRAW& Record, THandedBackFont& Font) {
    Record.clrText = static_cast<COLORREF>(ColorToRGB(FCanvas->Font()->Color()));
    Record.clrTextBk = static_cast<COLORREF>(ColorToRGB(FCanvas->Brush()->Color()));
    const HFONT font = FCanvas->Font()->Handle();
    // Letting go of the context selects its own font back; the canvas font goes in after
    // that, so that it is the one the native control finds.
    Release();
    RestoreFont(Record.nmcd.hdc, Font);  // a row before that never reached its post-paint
    Font.Previous = ::SelectObject(Record.nmcd.hdc, font);
    Font.Ours = Font.Previous ? font : nullptr;
    return CDRF_NEWFONT | CDRF_NOTIFYPOSTPAINT;
}

void TCustomDrawContext::RestoreFont(HDC DC, THandedBackFont& Font) noexcept {
    const THandedBackFont kept = std::exchange(Font, THandedBackFont{});
    if (kept.Ours && ::GetCurrentObject(DC, OBJ_FONT) == kept.Ours) ::SelectObject(DC, kept.Previous);
}

void TCustomDrawContext::Release() noexcept {
    if (!FHeld || Gone()) return;
    FHeld = false;
    FCanvas->SetHandle(nullptr);
}

#if HOST_FLAVOUR >= 40
// ---- the tree view's protocol -----------------------------------------------------------

void TCustomTreeView::CNCustomDraw(TMessage& Message) {
    auto* cd = reinterpret_cast<NMTVCUSTOMDRAW*>(Message.LParam);
    Message.Result = CDRF_DODEFAULT;
    switch (cd->nmcd.dwDrawStage) {
    case CDDS_PREPAINT: {
        if (IsCustomDrawn(dtControl, cdPrePaint)) {
            TCustomDrawContext context(this, FCanvas.get(), cd->nmcd.hdc);
            const bool defaultDraw = CustomDraw(ClientRect(), cdPrePaint);
            if (context.Gone()) return;
            if (!defaultDraw) {
                Message.Result = CDRF_SKIPDEFAULT;
                return;
            }
        }
        if (IsCustomDrawn(dtItem, cdPrePaint)) Message.Result |= CDRF_NOTIFYITEMDRAW;
        break;
    }
    case CDDS_ITEMPREPAINT: {
        TTreeNode* node = FTreeNodes->GetNode(reinterpret_cast<HTREEITEM>(cd->nmcd.dwItemSpec));
        if (!node) break;
        // Only the changes the row's event makes count, and the handlers go after it.
        TCustomDrawContext context(this, FCanvas.get(), cd->nmcd.hdc);
        FCanvasChanged = false;
        context.RouteChanges([this](TObject* s) { CanvasChanged(s); });
        const auto state = TCustomDrawState::FromBits(static_cast<Word>(cd->nmcd.uItemState & 0xFFFF));
        bool defaultDraw = true;
        try {
            defaultDraw = CustomDrawItem(node, state, cdPrePaint);
        } catch (...) {
            context.UnrouteChanges();
            throw;
        }
        if (context.Gone()) return;
        context.UnrouteChanges();
        if (!defaultDraw) {
            Message.Result |= CDRF_SKIPDEFAULT;
        } else if (FCanvasChanged) {
            FCanvasChanged = false;
            Message.Result |= context.HandBack(*cd, FHandedBackFont);
        }
        break;
    }
    case CDDS_ITEMPOSTPAINT:
        TCustomDrawContext::RestoreFont(cd->nmcd.hdc, FHandedBackFont);
        break;
    default:
        break;
    }
}

bool TCustomTreeView::IsCustomDrawn(TCustomDrawTarget Target, TCustomDrawStage Stage) {
    if (Stage != cdPrePaint) return false;
    if (Target == dtControl) return static_cast<bool>(OnCustomDraw);
    if (Target == dtItem) return static_cast<bool>(OnCustomDrawItem);
    return false;
}

bool TCustomTreeView::CustomDraw(const TRect& ARect, TCustomDrawStage Stage) {
    (void)Stage;
    bool defaultDraw = true;
    if (OnCustomDraw) OnCustomDraw(this, ARect, defaultDraw);
    return defaultDraw;
}

bool TCustomTreeView::CustomDrawItem(TTreeNode* Node, TCustomDrawState State, TCustomDrawStage Stage) {
    (void)Stage;
    bool defaultDraw = true;
    if (OnCustomDrawItem) OnCustomDrawItem(this, Node, State, defaultDraw);
    return defaultDraw;
}

void TCustomTreeView::CanvasChanged(TObject*) { FCanvasChanged = true; }
#endif

}  // namespace host
