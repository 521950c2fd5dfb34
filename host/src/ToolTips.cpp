// The tooltip window of TToolTip: the system's tooltip class in tracking mode, one tool
// that stands for the owner's whole window, its text and place set by the owner.
#include "host/ToolTips.h"

#include <commctrl.h>

namespace host {

namespace {

// The tool's record without the fields later versions of the common controls added, so
// every version takes it.
// A balloon is placed by the system so that its stem points at the tracking point.
TTTOOLINFOW Tool(HWND owner, TToolTipStyle style) {
    TTTOOLINFOW ti{};
    ti.cbSize = TTTOOLINFOW_V2_SIZE;
    ti.uFlags = style == ttsBalloon ? TTF_TRACK : TTF_TRACK | TTF_ABSOLUTE;
    ti.hwnd = owner;
    ti.uId = 1;
    return ti;
}

}  // namespace

TToolTip::TToolTip(TWinControl* Owner, TToolTipStyle Style) : FOwner(Owner), FStyle(Style) {}

TToolTip::~TToolTip() {
    if (FWindow && ::IsWindow(FWindow)) ::DestroyWindow(FWindow);
}

bool TToolTip::Make() {
    if (!FOwner || !FOwner->HandleAllocated()) return false;
    // The system destroys an owned popup with its owner: a new owner window needs a new one.
    if (FWindow && ::IsWindow(FWindow) && ::GetWindow(FWindow, GW_OWNER) == FOwner->Handle()) return true;
    FWindow = nullptr;
    FVisible = false;
    FText.clear();
    const DWORD style = WS_POPUP | TTS_NOPREFIX | TTS_ALWAYSTIP | (FStyle == ttsBalloon ? TTS_BALLOON : 0);
    FWindow = ::CreateWindowExW(WS_EX_TOPMOST | WS_EX_TOOLWINDOW, TOOLTIPS_CLASSW, nullptr, style, CW_USEDEFAULT, CW_USEDEFAULT,
                                CW_USEDEFAULT, CW_USEDEFAULT, FOwner->Handle(), nullptr, ::GetModuleHandleW(nullptr),
                                nullptr);
    if (!FWindow) return false;
    TTTOOLINFOW ti = Tool(FOwner->Handle(), FStyle);
    ti.lpszText = const_cast<wchar_t*>(L"");
    ::SendMessageW(FWindow, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&ti));
    if (FStyle == ttsBalloon) {
        // A long reason wraps rather than running across the screen.
        ::SendMessageW(FWindow, TTM_SETMAXTIPWIDTH, 0, FOwner->ScaleValue(320));
        if (!FTitle.empty()) ::SendMessageW(FWindow, TTM_SETTITLEW, FIcon, reinterpret_cast<LPARAM>(FTitle.c_str()));
    }
    // The font of the owner, so the whole text reads as the cut-off one does.
    ::SendMessageW(FWindow, WM_SETFONT, reinterpret_cast<WPARAM>(FOwner->Font()->Handle()), FALSE);
    return true;
}

void TToolTip::Show(const String& Text, int X, int Y) {
    if (!Make()) return;
    if (Text != FText || !FVisible) {
        FText = Text;
        TTTOOLINFOW ti = Tool(FOwner->Handle(), FStyle);
        ti.lpszText = const_cast<wchar_t*>(FText.c_str());
        ::SendMessageW(FWindow, TTM_UPDATETIPTEXTW, 0, reinterpret_cast<LPARAM>(&ti));
    }
    ::SendMessageW(FWindow, TTM_TRACKPOSITION, 0, MAKELPARAM(static_cast<WORD>(X), static_cast<WORD>(Y)));
    if (!FVisible) {
        TTTOOLINFOW ti = Tool(FOwner->Handle(), FStyle);
        ::SendMessageW(FWindow, TTM_TRACKACTIVATE, TRUE, reinterpret_cast<LPARAM>(&ti));
        FVisible = true;
    }
}

void TToolTip::Hide() {
    if (!FVisible || !FWindow || !::IsWindow(FWindow)) {
        FVisible = false;
        return;
    }
    TTTOOLINFOW ti = Tool(FOwner->Handle(), FStyle);
    ::SendMessageW(FWindow, TTM_TRACKACTIVATE, FALSE, reinterpret_cast<LPARAM>(&ti));
    FVisible = false;
}

void TToolTip::SetTitle(const String& Title, TToolTipIcon Icon) {
    if (Title == FTitle && Icon == FIcon) return;
    FTitle = Title;
    FIcon = Icon;
    if (FWindow && ::IsWindow(FWindow))
        ::SendMessageW(FWindow, TTM_SETTITLEW, FTitle.empty() ? 0 : FIcon, reinterpret_cast<LPARAM>(FTitle.c_str()));
}

}  // namespace host
