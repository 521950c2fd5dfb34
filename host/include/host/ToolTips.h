#pragma once
// TToolTip: a tooltip window any control can show over a part of itself, typically the
// whole text of a cell its column cuts off. It shows one line at a point the control
// names (tracking mode of the system's tooltip class), stays until the control hides it or
// shows another text, and never takes the focus or the mouse. The balloon style shows a
// balloon whose stem points at the point, with an optional title and icon, its text
// wrapped: what a control says about a value the user typed (why it was refused).

#include "host/Controls.h"

#include <windows.h>

namespace host {

enum TToolTipStyle : unsigned char { ttsPlain, ttsBalloon };
enum TToolTipIcon : unsigned char { ttiNone, ttiInfo, ttiWarning, ttiError };

class HOST_API TToolTip {
public:
    // The tooltip belongs to Owner's window (made on first Show); it goes with this object.
    explicit TToolTip(TWinControl* Owner, TToolTipStyle Style = ttsPlain);
    ~TToolTip();
    TToolTip(const TToolTip&) = delete;
    TToolTip& operator=(const TToolTip&) = delete;

    TToolTipStyle Style() const { return FStyle; }
    // A balloon's title, drawn bold above the text with the icon; empty for none.
    void SetTitle(const String& Title, TToolTipIcon Icon = ttiNone);
    const String& Title() const { return FTitle; }

    // Shows Text with its top-left corner at the screen point (X, Y); a balloon with its
    // stem's tip there.
    void Show(const String& Text, int X, int Y);
    void Hide();
    bool Visible() const { return FVisible; }
    const String& Text() const { return FText; }
    // The tooltip's window; nullptr before the first Show.
    HWND Handle() const { return FWindow; }

private:
    bool Make();

    TWinControl* FOwner;
    TToolTipStyle FStyle;
    HWND FWindow = nullptr;
    String FText;
    String FTitle;
    TToolTipIcon FIcon = ttiNone;
    bool FVisible = false;
};

}  // namespace host
