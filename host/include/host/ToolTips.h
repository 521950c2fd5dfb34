#pragma once
// TToolTip: a tooltip window any control can show over a part of itself, typically the
// whole text of a cell its column cuts off. It shows one line at a point the control
// names (tracking mode of the system's tooltip class), stays until the control hides it or
// shows another text, and never takes the focus or the mouse.

#include "host/Controls.h"

#include <windows.h>

namespace host {

class HOST_API TToolTip {
public:
    // The tooltip belongs to Owner's window (made on first Show); it goes with this object.
    explicit TToolTip(TWinControl* Owner);
    ~TToolTip();
    TToolTip(const TToolTip&) = delete;
    TToolTip& operator=(const TToolTip&) = delete;

    // Shows Text with its top-left corner at the screen point (X, Y).
    void Show(const String& Text, int X, int Y);
    void Hide();
    bool Visible() const { return FVisible; }
    const String& Text() const { return FText; }
    // The tooltip's window; nullptr before the first Show.
    HWND Handle() const { return FWindow; }

private:
    bool Make();

    TWinControl* FOwner;
    HWND FWindow = nullptr;
    String FText;
    bool FVisible = false;
};

}  // namespace host
