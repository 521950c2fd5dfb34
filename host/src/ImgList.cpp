#include "host/ImgList.h"

#include <algorithm>

namespace host {

// ---- TChangeLink -------------------------------------------------------------------------

TChangeLink::~TChangeLink() {
    if (FSender) FSender->UnRegisterChanges(this);
}

String TChangeLink::ClassName() const { return L"TChangeLink"; }

void TChangeLink::Change() {
    if (FSender && OnChange) OnChange(FSender);
}

// ---- TCustomImageList ----------------------------------------------------------------------

void TCustomImageList::HandleDeleter::operator()(HIMAGELIST h) const noexcept {
    if (h) ImageList_Destroy(h);
}

TCustomImageList::TCustomImageList(TComponent* AOwner) : TComponent(AOwner) {}

TCustomImageList::TCustomImageList(TComponent* AOwner, int AWidth, int AHeight)
    : TComponent(AOwner), FWidth(std::max(1, AWidth)), FHeight(std::max(1, AHeight)) {}

TCustomImageList::~TCustomImageList() {
    Destroying();
    for (TChangeLink* link : FClients) link->SetSender(nullptr);
    FClients.clear();
}

String TCustomImageList::ClassName() const { return L"TCustomImageList"; }
String TImageList::ClassName() const { return L"TImageList"; }

void TCustomImageList::CreateImageList() const {
    HIMAGELIST h = ImageList_Create(FWidth, FHeight, ILC_COLOR24 | ILC_MASK, 4, 4);
    if (!h) throw EOutOfResources(L"Image list cannot be created");
    // Masked images are drawn transparently, whatever the list's background.
    ImageList_SetBkColor(h, CLR_NONE);
    FHandle.reset(h);
}

HIMAGELIST TCustomImageList::Handle() const {
    if (!FHandle) CreateImageList();
    return FHandle.get();
}

int TCustomImageList::Count() const { return FHandle ? ImageList_GetImageCount(FHandle.get()) : 0; }

void TCustomImageList::SetWidth(int value) {
    value = std::max(1, value);
    if (value == FWidth) return;
    FWidth = value;
    FHandle.reset();
    Change();
}

void TCustomImageList::SetHeight(int value) {
    value = std::max(1, value);
    if (value == FHeight) return;
    FHeight = value;
    FHandle.reset();
    Change();
}

int TCustomImageList::AddMasked(TBitmap* Image, TColor MaskColor) {
    if (!Image || Image->Empty()) throw EInvalidOperation(L"Image list: no image to add");
    // The common controls blacken the masked pixels of the bitmap they are given, so
    // they get a copy and the caller's bitmap stays as it was.
    TBitmap copy;
    copy.Assign(Image);
    const int index = ImageList_AddMasked(Handle(), copy.Handle(), static_cast<COLORREF>(ColorToRGB(MaskColor)));
    if (index < 0) throw EInvalidOperation(L"Image list: the image cannot be added");
    Change();
    return index;
}

int TCustomImageList::Add(TBitmap* Image, TBitmap* Mask) {
    if (!Image || Image->Empty()) throw EInvalidOperation(L"Image list: no image to add");
    const int index = ImageList_Add(Handle(), Image->Handle(), Mask && !Mask->Empty() ? Mask->Handle() : nullptr);
    if (index < 0) throw EInvalidOperation(L"Image list: the image cannot be added");
    Change();
    return index;
}

void TCustomImageList::Delete(int Index) {
    if (Index < 0 || Index >= Count()) ListIndexError(Index);
    ImageList_Remove(FHandle.get(), Index);
    Change();
}

void TCustomImageList::Clear() {
    if (!FHandle || Count() == 0) return;
    ImageList_Remove(FHandle.get(), -1);
    Change();
}

void TCustomImageList::Draw(TCanvas* Canvas, int X, int Y, int Index, bool Enabled) {
    if (!Canvas || Index < 0 || Index >= Count()) return;
    HDC dc = Canvas->Handle();
    if (Enabled)
        ImageList_Draw(FHandle.get(), Index, dc, X, Y, ILD_NORMAL);
    else
        DrawDisabled(dc, X, Y, Index);
}

// The disabled look: the image's shape (its mask) painted once in the highlight colour one
// pixel down and right, and once in the shadow colour on top, as engraved into the face.
void TCustomImageList::DrawDisabled(HDC dc, int X, int Y, int Index) {
    gdi::MemoryDC maskDC(dc);
    gdi::Bitmap mono(CreateBitmap(FWidth, FHeight, 1, 1, nullptr));
    if (!mono) throw EOutOfResources(L"Image list: no bitmap for the disabled image");
    gdi::Selection monoSel(maskDC.Get(), mono.Get());
    PatBlt(maskDC.Get(), 0, 0, FWidth, FHeight, WHITENESS);
    // The mask: opaque pixels 0 (black), transparent ones 1 (white).
    ImageList_Draw(FHandle.get(), Index, maskDC.Get(), 0, 0, ILD_MASK);

    // A monochrome source maps 0 to the text colour and 1 to the background colour of
    // the destination; with black and white, the raster operation below paints the brush
    // where the mask is black and leaves the destination where it is white.
    constexpr DWORD kPaintBrushWhereBlack = 0x00B8074A;  // P ^ (S & (D ^ P))
    const COLORREF oldText = SetTextColor(dc, RGB(0, 0, 0));
    const COLORREF oldBk = SetBkColor(dc, RGB(255, 255, 255));
    {
        gdi::Brush light(CreateSolidBrush(static_cast<COLORREF>(ColorToRGB(clBtnHighlight))));
        gdi::Selection sel(dc, light.Get());
        BitBlt(dc, X + 1, Y + 1, FWidth, FHeight, maskDC.Get(), 0, 0, kPaintBrushWhereBlack);
    }
    {
        gdi::Brush dark(CreateSolidBrush(static_cast<COLORREF>(ColorToRGB(clBtnShadow))));
        gdi::Selection sel(dc, dark.Get());
        BitBlt(dc, X, Y, FWidth, FHeight, maskDC.Get(), 0, 0, kPaintBrushWhereBlack);
    }
    SetTextColor(dc, oldText);
    SetBkColor(dc, oldBk);
}

void TCustomImageList::RegisterChanges(TChangeLink* Value) {
    if (!Value) return;
    if (std::find(FClients.begin(), FClients.end(), Value) == FClients.end()) FClients.push_back(Value);
    Value->SetSender(this);
}

void TCustomImageList::UnRegisterChanges(TChangeLink* Value) {
    auto it = std::find(FClients.begin(), FClients.end(), Value);
    if (it == FClients.end()) return;
    FClients.erase(it);
    Value->SetSender(nullptr);
}

void TCustomImageList::Change() {
    // A link may unregister itself from its handler; walk a copy.
    const std::vector<TChangeLink*> clients = FClients;
    for (TChangeLink* link : clients)
        if (std::find(FClients.begin(), FClients.end(), link) != FClients.end()) link->Change();
    if (OnChange) OnChange(this);
}

}  // namespace host
