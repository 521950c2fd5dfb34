#pragma once
// The component palette: one tab per palette page, a button per class registered on the
// page with the class's palette picture (a drawn default where the class has none), and
// the class's name as the button's hint. A click on a button chooses its class for the
// next drop on the form; the arrow button at the left (or a second click) chooses none.

#include "host/Controls.h"
#include "host/Packages.h"
#include "host/ToolTips.h"

#include <functional>
#include <memory>
#include <vector>

namespace designer {

using host::String;
class TComponentPalette;

// One button: the class's picture on a button face, sunken while its class is chosen.
class TPaletteButton : public host::TCustomControl {
public:
    // Class nullptr: the arrow button, which chooses no class.
    TPaletteButton(TComponentPalette* Palette, const host::TPaletteEntry* Entry);
    ~TPaletteButton() override;
    String ClassName() const override { return L"TPaletteButton"; }

    const host::TClassInfo* Class() const { return FClass; }
    host::TBitmap* Picture() const { return FPicture.get(); }
    // Where the picture lies in the button's client area.
    static constexpr int PictureOffset = 3;
    static constexpr int ButtonSize = 24 + 2 * PictureOffset;

    void Dispatch(host::TMessage& Message) override;

protected:
    void Paint() override;

private:
    TComponentPalette* FPalette;
    const host::TClassInfo* FClass;
    std::unique_ptr<host::TBitmap> FPicture;
};

class TComponentPalette : public host::TWinControl {
public:
    explicit TComponentPalette(host::TComponent* AOwner);
    ~TComponentPalette() override;
    String ClassName() const override { return L"TComponentPalette"; }

    // Reads the pages and classes of the palette registry anew (after a package came or
    // went); keeps the page shown when it is still there.
    void Rebuild();

    std::vector<String> Pages() const { return FPages; }
    int PageIndex() const { return FPageIndex; }
    void SetPageIndex(int Index);
    // The class buttons of the page shown (the arrow button is not among them).
    const std::vector<TPaletteButton*>& Buttons() const { return FButtons; }
    TPaletteButton* ArrowButton() const { return FArrow; }
    TPaletteButton* FindButton(const String& ClassName) const;
    // The native tab control, and the rectangle of a page's tab in it.
    HWND TabsHandle() const { return FTabs; }
    RECT TabRect(int Index) const;

    // The class the next drop makes; nullptr for none (the arrow).
    const host::TClassInfo* Chosen() const { return FChosen; }
    void Choose(const host::TClassInfo* Class);
    std::function<void(TComponentPalette*)> OnChoose;

    // The hint shown over a button (the class's name), and the tooltip that shows it.
    host::TToolTip* ToolTip() const { return FToolTip.get(); }
    void ShowHint(TPaletteButton* Button);
    void HideHint(TPaletteButton* Button);

    void SetBounds(int ALeft, int ATop, int AWidth, int AHeight) override;
    void Dispatch(host::TMessage& Message) override;

    static constexpr int PaletteHeight = 24 + TPaletteButton::ButtonSize + 8;

protected:
    void CreateWnd() override;
    void DestroyWnd() override;

private:
    void MakeButtons();
    void Arrange();

    HWND FTabs = nullptr;
    std::vector<String> FPages;
    int FPageIndex = -1;
    std::vector<TPaletteButton*> FButtons;
    TPaletteButton* FArrow = nullptr;
    const host::TClassInfo* FChosen = nullptr;
    TPaletteButton* FHinted = nullptr;
    std::unique_ptr<host::TToolTip> FToolTip;
};

// The picture of a class that brings none: a framed face with the class's first letter.
void DrawDefaultPicture(host::TBitmap& Bitmap, const String& ClassName);

}  // namespace designer
