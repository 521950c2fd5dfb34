#pragma once
// Menus: a minimal pop-up menu, enough for controls to refer to one (PopupMenu).

#include "host/Classes.h"

namespace host {

// A pop-up menu. Popup(X, Y) raises OnPopup with the menu as Sender; the menu items
// themselves are not built yet, so nothing is shown.
class HOST_API TPopupMenu : public TComponent {
public:
    explicit TPopupMenu(TComponent* AOwner);
    ~TPopupMenu() override;
    String ClassName() const override;
    // Published: AutoPopup, OnPopup.
    static const TClassInfo& StaticClassInfo();
    const TClassInfo* ClassInfo() const override;

    // Screen coordinates.
    virtual void Popup(int X, int Y);

    // Whether a right click (WM_CONTEXTMENU) on a control pops the menu up.
    bool AutoPopup() const { return FAutoPopup; }
    void SetAutoPopup(bool value) { FAutoPopup = value; }
    // The component whose context menu request popped the menu up last.
    TComponent* PopupComponent() const { return FPopupComponent; }
    void SetPopupComponent(TComponent* value) { FPopupComponent = value; }

    TNotifyEvent OnPopup;

private:
    bool FAutoPopup = true;
    TComponent* FPopupComponent = nullptr;
};

}  // namespace host
