// Menus: the minimal pop-up menu.

#include "host/Menus.h"

namespace host {

TPopupMenu::TPopupMenu(TComponent* AOwner) : TComponent(AOwner) {}
TPopupMenu::~TPopupMenu() = default;
String TPopupMenu::ClassName() const { return L"TPopupMenu"; }

void TPopupMenu::Popup(int, int) {
    if (OnPopup) OnPopup(this);
}

}  // namespace host
