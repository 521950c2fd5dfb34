// The component palette: its tabs (a native tab control), its buttons and their hints.

#include "Palette.h"

#include "host/Graphics.h"

#include <commctrl.h>

namespace designer {

using namespace host;

namespace {

constexpr int TabsHeight = 24;
constexpr int ButtonGap = 1;
constexpr int ArrowGap = 8;

// The arrow button's picture: a mouse pointer.
void DrawArrowPicture(TBitmap& Bitmap) {
    Bitmap.SetSize(24, 24);
    TCanvas* c = Bitmap.Canvas();
    c->Brush()->SetColor(clBtnFace);
    c->FillRect(TRect{0, 0, 24, 24});
    const POINT arrow[] = {{8, 4}, {8, 19}, {12, 15}, {15, 21}, {17, 20}, {14, 14}, {19, 14}};
    c->Brush()->SetColor(clBlack);
    ::Polygon(c->Handle(), arrow, 7);
}

}  // namespace

void DrawDefaultPicture(TBitmap& Bitmap, const String& ClassName) {
    Bitmap.SetSize(24, 24);
    TCanvas* c = Bitmap.Canvas();
    c->Brush()->SetColor(clBtnFace);
    c->FillRect(TRect{0, 0, 24, 24});
    RECT face{2, 3, 22, 21};
    ::DrawEdge(c->Handle(), &face, EDGE_SUNKEN, BF_RECT);
    c->Brush()->SetColor(clWindow);
    c->FillRect(TRect{4, 5, 20, 19});
    // The first letter after the classes' "T".
    String letter = ClassName.size() > 1 && (ClassName[0] == L'T' || ClassName[0] == L't') ? ClassName.substr(1, 1)
                                                                                            : ClassName.substr(0, 1);
    HDC dc = c->Handle();
    ::SetBkMode(dc, TRANSPARENT);
    ::SetTextColor(dc, RGB(0, 0, 128));
    RECT text{4, 5, 20, 19};
    ::DrawTextW(dc, letter.c_str(), static_cast<int>(letter.size()), &text, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
}

// ---- TPaletteButton ---------------------------------------------------------------------------

TPaletteButton::TPaletteButton(TComponentPalette* Palette, const TPaletteEntry* Entry)
    : TCustomControl(Palette), FPalette(Palette), FClass(Entry ? Entry->Class : nullptr),
      FPicture(std::make_unique<TBitmap>()) {
    SetControlStyle(ControlStyle() + csOpaque);
    if (!Entry) DrawArrowPicture(*FPicture);
    else if (HasPalettePicture(*Entry)) LoadPalettePicture(*Entry, *FPicture);
    else DrawDefaultPicture(*FPicture, Entry->Class->Name());
    SetBounds(0, 0, ButtonSize, ButtonSize);
}

TPaletteButton::~TPaletteButton() = default;

void TPaletteButton::Paint() {
    TCanvas* canvas = Canvas();
    const TRect r = ClientRect();
    canvas->Brush()->SetColor(clBtnFace);
    canvas->FillRect(r);
    canvas->Draw(PictureOffset, PictureOffset, FPicture.get());
    const bool down = FPalette->Chosen() == FClass;
    RECT edge{r.Left, r.Top, r.Right, r.Bottom};
    ::DrawEdge(canvas->Handle(), &edge, down ? BDR_SUNKENOUTER : BDR_RAISEDINNER, BF_RECT);
}

void TPaletteButton::Dispatch(TMessage& Message) {
    switch (Message.Msg) {
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
        // A second click on the chosen class chooses none again.
        FPalette->Choose(FPalette->Chosen() == FClass ? nullptr : FClass);
        break;
    case WM_MOUSEMOVE:
        FPalette->ShowHint(this);
        TCustomControl::Dispatch(Message);
        break;
    case CM_MOUSELEAVE:
        FPalette->HideHint(this);
        TCustomControl::Dispatch(Message);
        break;
    default: TCustomControl::Dispatch(Message);
    }
}

// ---- TComponentPalette ------------------------------------------------------------------------

TComponentPalette::TComponentPalette(TComponent* AOwner) : TWinControl(AOwner) {
    SetControlStyle(ControlStyle() + csAcceptsControls);
    SetBounds(0, 0, 400, PaletteHeight);
}

TComponentPalette::~TComponentPalette() = default;

void TComponentPalette::CreateWnd() {
    TWinControl::CreateWnd();
    FTabs = ::CreateWindowExW(0, WC_TABCONTROLW, L"", WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | TCS_FOCUSNEVER, 0, 0,
                              Width(), Height(), WindowHandle(), nullptr, ::GetModuleHandleW(nullptr), nullptr);
    ::SendMessageW(FTabs, WM_SETFONT, reinterpret_cast<WPARAM>(::GetStockObject(DEFAULT_GUI_FONT)), FALSE);
    Rebuild();
}

void TComponentPalette::DestroyWnd() {
    FTabs = nullptr;  // a child of the palette's window: it goes with it
    TWinControl::DestroyWnd();
}

void TComponentPalette::Rebuild() {
    const String shown = FPageIndex >= 0 && FPageIndex < static_cast<int>(FPages.size()) ? FPages[FPageIndex] : String();
    FPages = PalettePages();
    FPageIndex = FPages.empty() ? -1 : 0;
    for (size_t i = 0; i < FPages.size(); ++i)
        if (SameText(FPages[i], shown)) FPageIndex = static_cast<int>(i);
    if (FChosen && !FindPaletteEntry(FChosen->Name())) FChosen = nullptr;
    if (FTabs) {
        ::SendMessageW(FTabs, TCM_DELETEALLITEMS, 0, 0);
        for (size_t i = 0; i < FPages.size(); ++i) {
            TCITEMW item{};
            item.mask = TCIF_TEXT;
            item.pszText = const_cast<wchar_t*>(FPages[i].c_str());
            ::SendMessageW(FTabs, TCM_INSERTITEMW, i, reinterpret_cast<LPARAM>(&item));
        }
        ::SendMessageW(FTabs, TCM_SETCURSEL, FPageIndex, 0);
    }
    MakeButtons();
}

void TComponentPalette::SetPageIndex(int Index) {
    if (Index < 0 || Index >= static_cast<int>(FPages.size()) || Index == FPageIndex) return;
    FPageIndex = Index;
    if (FTabs && ::SendMessageW(FTabs, TCM_GETCURSEL, 0, 0) != Index) ::SendMessageW(FTabs, TCM_SETCURSEL, Index, 0);
    MakeButtons();
}

void TComponentPalette::MakeButtons() {
    if (FHinted) HideHint(FHinted);
    for (TPaletteButton* b : FButtons) delete b;
    FButtons.clear();
    if (!FArrow) {
        FArrow = new TPaletteButton(this, nullptr);
        FArrow->SetParent(this);
    }
    if (FPageIndex >= 0) {
        const std::vector<TPaletteEntry> entries = PaletteEntries(FPages[FPageIndex]);
        for (const TPaletteEntry& e : entries) {
            auto* b = new TPaletteButton(this, &e);
            b->SetParent(this);
            FButtons.push_back(b);
        }
    }
    Arrange();
}

void TComponentPalette::Arrange() {
    if (FTabs) ::SetWindowPos(FTabs, HWND_BOTTOM, 0, 0, Width(), Height(), SWP_NOACTIVATE);
    const int top = TabsHeight + 3;
    int x = 6;
    if (FArrow) {
        FArrow->SetBounds(x, top, TPaletteButton::ButtonSize, TPaletteButton::ButtonSize);
        x += TPaletteButton::ButtonSize + ArrowGap;
    }
    for (TPaletteButton* b : FButtons) {
        b->SetBounds(x, top, TPaletteButton::ButtonSize, TPaletteButton::ButtonSize);
        if (b->HandleAllocated())
            ::SetWindowPos(b->WindowHandle(), HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
        x += TPaletteButton::ButtonSize + ButtonGap;
    }
    if (FArrow && FArrow->HandleAllocated())
        ::SetWindowPos(FArrow->WindowHandle(), HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}

void TComponentPalette::SetBounds(int ALeft, int ATop, int AWidth, int AHeight) {
    TWinControl::SetBounds(ALeft, ATop, AWidth, AHeight);
    Arrange();
}

TPaletteButton* TComponentPalette::FindButton(const String& ClassName) const {
    for (TPaletteButton* b : FButtons)
        if (b->Class() && SameText(b->Class()->Name(), ClassName)) return b;
    return nullptr;
}

RECT TComponentPalette::TabRect(int Index) const {
    RECT r{};
    if (FTabs) ::SendMessageW(FTabs, TCM_GETITEMRECT, Index, reinterpret_cast<LPARAM>(&r));
    return r;
}

void TComponentPalette::Choose(const TClassInfo* Class) {
    if (Class == FChosen) return;
    FChosen = Class;
    if (FArrow) FArrow->Invalidate();
    for (TPaletteButton* b : FButtons) b->Invalidate();
    if (OnChoose) OnChoose(this);
}

void TComponentPalette::ShowHint(TPaletteButton* Button) {
    if (FHinted == Button || !Button->Class()) return;
    if (!FToolTip) FToolTip = std::make_unique<TToolTip>(this);
    FHinted = Button;
    const TPoint p = Button->ClientToScreen(TPoint{0, Button->Height() + 2});
    FToolTip->Show(Button->Class()->Name(), p.X, p.Y);
}

void TComponentPalette::HideHint(TPaletteButton* Button) {
    if (FHinted != Button) return;
    FHinted = nullptr;
    if (FToolTip) FToolTip->Hide();
}

void TComponentPalette::Dispatch(TMessage& Message) {
    switch (Message.Msg) {
    case WM_NOTIFY: {
        const auto* hdr = reinterpret_cast<const NMHDR*>(Message.LParam);
        if (hdr && hdr->hwndFrom == FTabs && FTabs) {
            if (hdr->code == TCN_SELCHANGE) SetPageIndex(static_cast<int>(::SendMessageW(FTabs, TCM_GETCURSEL, 0, 0)));
            Message.Result = 0;
            return;
        }
        TWinControl::Dispatch(Message);
        break;
    }
    default: TWinControl::Dispatch(Message);
    }
}

}  // namespace designer
