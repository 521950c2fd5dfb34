// Colours: system colours resolved, and the names of the named colours as form streams
// hold them.
#include "host/Graphics.h"

namespace host {

// ---- colours -------------------------------------------------------------------------

TColor ColorToRGB(TColor color) {
    // A negative value marks a system colour, and its low byte is the index: 0x8000000F asks for
    // index 15. The result follows the current system settings, so it can differ between calls.
    if (color < 0) return static_cast<TColor>(GetSysColor(color & 0xFF));
    return color;
}

namespace {
struct ColorIdentEntry {
    TColor Value;
    const Char* Name;
};

// Searched from the top in both directions, so the first match wins. The order is also the one in
// which GetColorValues reports the names.
constexpr ColorIdentEntry kColorIdents[] = {
    {clBlack, L"clBlack"}, {clMaroon, L"clMaroon"}, {clGreen, L"clGreen"}, {clOlive, L"clOlive"},
    {clNavy, L"clNavy"}, {clPurple, L"clPurple"}, {clTeal, L"clTeal"}, {clGray, L"clGray"},
    {clSilver, L"clSilver"}, {clRed, L"clRed"}, {clLime, L"clLime"}, {clYellow, L"clYellow"},
    {clBlue, L"clBlue"}, {clFuchsia, L"clFuchsia"}, {clAqua, L"clAqua"}, {clWhite, L"clWhite"},
    {clScrollBar, L"clScrollBar"}, {clBackground, L"clBackground"},
    {clActiveCaption, L"clActiveCaption"}, {clInactiveCaption, L"clInactiveCaption"},
    {clMenu, L"clMenu"}, {clWindow, L"clWindow"}, {clWindowFrame, L"clWindowFrame"},
    {clMenuText, L"clMenuText"}, {clWindowText, L"clWindowText"}, {clCaptionText, L"clCaptionText"},
    {clActiveBorder, L"clActiveBorder"}, {clInactiveBorder, L"clInactiveBorder"},
    {clAppWorkSpace, L"clAppWorkSpace"}, {clHighlight, L"clHighlight"},
    {clHighlightText, L"clHighlightText"}, {clBtnFace, L"clBtnFace"}, {clBtnShadow, L"clBtnShadow"},
    {clGrayText, L"clGrayText"}, {clBtnText, L"clBtnText"},
    {clInactiveCaptionText, L"clInactiveCaptionText"}, {clBtnHighlight, L"clBtnHighlight"},
    {cl3DDkShadow, L"cl3DDkShadow"}, {cl3DLight, L"cl3DLight"}, {clInfoText, L"clInfoText"},
    {clInfoBk, L"clInfoBk"}, {clNone, L"clNone"}, {clDefault, L"clDefault"},
};
}  // namespace

// Leaves ident untouched when the colour has no name. System colours are compared by their
// symbolic value, not by the colour they resolve to.
bool ColorToIdent(TColor color, String& ident) {
    for (const auto& e : kColorIdents) {
        if (e.Value == color) {
            ident = e.Name;
            return true;
        }
    }
    return false;
}

bool IdentToColor(const String& ident, TColor& color) {
    for (const auto& e : kColorIdents) {
        // Upper and lower case count as equal, so "CLRED" finds clRed.
        if (SameText(ident, e.Name)) {
            color = e.Value;
            return true;
        }
    }
    return false;
}

String ColorToString(TColor color) {
    String ident;
    if (ColorToIdent(color, ident)) return ident;
    // The unsigned cast gives negative values their plain bit pattern. An unnamed 0x00123456
    // becomes "$00123456".
    return L"$" + IntToHex(static_cast<std::uint32_t>(color), 8);
}

TColor StringToColor(const String& text) {
    TColor color;
    if (IdentToColor(text, color)) return color;
    // Names are tried first; any other text is read as a number.
    return StrToInt(text);
}

// Passes names only; a receiver can get the values through IdentToColor.
void GetColorValues(const std::function<void(const String&)>& proc) {
    for (const auto& e : kColorIdents) proc(e.Name);
}

}  // namespace host
