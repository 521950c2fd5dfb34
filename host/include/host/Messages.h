#pragma once
// Message records and the numbers of the component messages.
//
// CM_ messages are the library's own notifications between controls (CM_BASE + n);
// CN_ messages are the platform's notifications that a parent window received on
// behalf of one of its child controls and reflected to that child
// (CN_BASE + the original message number), so that the control answers its own
// WM_NOTIFY, WM_COMMAND, WM_DRAWITEM ... itself.

#include "host/Classes.h"

#include <windows.h>
#include <windowsx.h>
#include <commctrl.h>

namespace host {

// One window message as it travels through WndProc / Dispatch / DefaultHandler.
// Handlers read the parameters through the accessors below and set Result.
struct TMessage {
    UINT Msg = 0;
    WPARAM WParam = 0;
    LPARAM LParam = 0;
    LRESULT Result = 0;

    // Halves of the parameters and of the result.
    Word WParamLo() const { return LOWORD(WParam); }
    Word WParamHi() const { return HIWORD(WParam); }
    Word LParamLo() const { return LOWORD(LParam); }
    Word LParamHi() const { return HIWORD(LParam); }

    // Mouse messages (client or, for WM_NC* and WM_NCHITTEST, screen coordinates).
    // Always signed: a point left of or above the origin has negative coordinates.
    int XPos() const { return GET_X_LPARAM(LParam); }
    int YPos() const { return GET_Y_LPARAM(LParam); }
    TPoint Pos() const { return TPoint{XPos(), YPos()}; }
    Word Keys() const { return static_cast<Word>(WParam); }       // MK_ flags of client mouse messages
    UINT HitTest() const { return static_cast<UINT>(WParam); }    // HT code of WM_NC mouse messages

    // Key messages (WM_KEYDOWN, WM_CHAR, CN_KEYDOWN, CM_DIALOGKEY ...).
    Word CharCode() const { return static_cast<Word>(WParam); }
    void SetCharCode(Word c) { WParam = c; }
    LPARAM KeyData() const { return LParam; }

    // WM_COMMAND: notification code, item id and the child window that sent it.
    Word NotifyCode() const { return HIWORD(WParam); }
    Word ItemID() const { return LOWORD(WParam); }
    HWND Ctl() const { return reinterpret_cast<HWND>(LParam); }

    // WM_NOTIFY.
    NMHDR* NMHdr() const { return reinterpret_cast<NMHDR*>(LParam); }

    // WM_SETFOCUS / WM_KILLFOCUS: the window losing or receiving the focus.
    HWND FocusedWnd() const { return reinterpret_cast<HWND>(WParam); }

    // WM_SETCURSOR.
    HWND CursorWnd() const { return reinterpret_cast<HWND>(WParam); }
    Word CursorHitTest() const { return LOWORD(LParam); }
    Word MouseMsg() const { return HIWORD(LParam); }

    // WM_PAINT / WM_ERASEBKGND / WM_CTLCOLOR*: the device context in WParam.
    HDC DC() const { return reinterpret_cast<HDC>(WParam); }

    // WM_NCCALCSIZE with WParam TRUE.
    NCCALCSIZE_PARAMS* CalcSizeParams() const { return reinterpret_cast<NCCALCSIZE_PARAMS*>(LParam); }
    // WM_DRAWITEM / WM_MEASUREITEM.
    DRAWITEMSTRUCT* DrawItemStruct() const { return reinterpret_cast<DRAWITEMSTRUCT*>(LParam); }
    MEASUREITEMSTRUCT* MeasureItemStruct() const { return reinterpret_cast<MEASUREITEMSTRUCT*>(LParam); }
    // WM_WINDOWPOSCHANGED / WM_WINDOWPOSCHANGING.
    WINDOWPOS* WindowPos() const { return reinterpret_cast<WINDOWPOS*>(LParam); }
};

// ---- component messages ----------------------------------------------------------

constexpr UINT CM_BASE = 0xB000;
constexpr UINT CM_ACTIVATE = CM_BASE + 0;
constexpr UINT CM_DEACTIVATE = CM_BASE + 1;
constexpr UINT CM_GOTFOCUS = CM_BASE + 2;
constexpr UINT CM_LOSTFOCUS = CM_BASE + 3;
constexpr UINT CM_CANCELMODE = CM_BASE + 4;          // LParam: the control that caused it (or 0)
constexpr UINT CM_DIALOGKEY = CM_BASE + 5;           // WParam: virtual key, LParam: key data
constexpr UINT CM_DIALOGCHAR = CM_BASE + 6;          // WParam: character, LParam: key data
constexpr UINT CM_FOCUSCHANGED = CM_BASE + 7;        // LParam: the control that got the focus
constexpr UINT CM_PARENTFONTCHANGED = CM_BASE + 8;
constexpr UINT CM_PARENTCOLORCHANGED = CM_BASE + 9;
constexpr UINT CM_HITTEST = CM_BASE + 10;
constexpr UINT CM_VISIBLECHANGED = CM_BASE + 11;     // WParam: the new Visible
constexpr UINT CM_ENABLEDCHANGED = CM_BASE + 12;
constexpr UINT CM_COLORCHANGED = CM_BASE + 13;
constexpr UINT CM_FONTCHANGED = CM_BASE + 14;
constexpr UINT CM_CURSORCHANGED = CM_BASE + 15;
constexpr UINT CM_CTL3DCHANGED = CM_BASE + 16;
constexpr UINT CM_PARENTCTL3DCHANGED = CM_BASE + 17;
constexpr UINT CM_TEXTCHANGED = CM_BASE + 18;
constexpr UINT CM_MOUSEENTER = CM_BASE + 19;         // LParam: the control
constexpr UINT CM_MOUSELEAVE = CM_BASE + 20;         // LParam: the control
constexpr UINT CM_MENUCHANGED = CM_BASE + 21;
constexpr UINT CM_APPKEYDOWN = CM_BASE + 22;
constexpr UINT CM_APPSYSCOMMAND = CM_BASE + 23;
constexpr UINT CM_BUTTONPRESSED = CM_BASE + 24;
constexpr UINT CM_SHOWINGCHANGED = CM_BASE + 25;
constexpr UINT CM_ENTER = CM_BASE + 26;
constexpr UINT CM_EXIT = CM_BASE + 27;
constexpr UINT CM_DESIGNHITTEST = CM_BASE + 28;
constexpr UINT CM_ICONCHANGED = CM_BASE + 29;
constexpr UINT CM_WANTSPECIALKEY = CM_BASE + 30;     // WParam: virtual key; non-zero Result claims it
constexpr UINT CM_INVOKEHELP = CM_BASE + 31;
constexpr UINT CM_WINDOWHOOK = CM_BASE + 32;
constexpr UINT CM_RELEASE = CM_BASE + 33;
constexpr UINT CM_SHOWHINTCHANGED = CM_BASE + 34;
constexpr UINT CM_PARENTSHOWHINTCHANGED = CM_BASE + 35;
constexpr UINT CM_SYSCOLORCHANGE = CM_BASE + 36;
constexpr UINT CM_WININICHANGE = CM_BASE + 37;
constexpr UINT CM_FONTCHANGE = CM_BASE + 38;
constexpr UINT CM_TIMECHANGE = CM_BASE + 39;
constexpr UINT CM_TABSTOPCHANGED = CM_BASE + 40;
constexpr UINT CM_UIACTIVATE = CM_BASE + 41;
constexpr UINT CM_UIDEACTIVATE = CM_BASE + 42;
constexpr UINT CM_DOCWINDOWACTIVATE = CM_BASE + 43;
constexpr UINT CM_CONTROLLISTCHANGE = CM_BASE + 44;
constexpr UINT CM_GETDATALINK = CM_BASE + 45;
constexpr UINT CM_CHILDKEY = CM_BASE + 46;           // WParam: virtual key, LParam: the focused control
constexpr UINT CM_DRAG = CM_BASE + 47;
constexpr UINT CM_HINTSHOW = CM_BASE + 48;
constexpr UINT CM_DIALOGHANDLE = CM_BASE + 49;
constexpr UINT CM_ISTOOLCONTROL = CM_BASE + 50;
constexpr UINT CM_RECREATEWND = CM_BASE + 51;
constexpr UINT CM_INVALIDATE = CM_BASE + 52;
constexpr UINT CM_SYSFONTCHANGED = CM_BASE + 53;
constexpr UINT CM_CONTROLCHANGE = CM_BASE + 54;
constexpr UINT CM_CHANGED = CM_BASE + 55;
constexpr UINT CM_DOCKCLIENT = CM_BASE + 56;
constexpr UINT CM_UNDOCKCLIENT = CM_BASE + 57;
constexpr UINT CM_FLOAT = CM_BASE + 58;
constexpr UINT CM_BORDERCHANGED = CM_BASE + 59;
constexpr UINT CM_BIDIMODECHANGED = CM_BASE + 60;
constexpr UINT CM_PARENTBIDIMODECHANGED = CM_BASE + 61;
constexpr UINT CM_ALLCHILDRENFLIPPED = CM_BASE + 62;
constexpr UINT CM_ACTIONUPDATE = CM_BASE + 63;
constexpr UINT CM_ACTIONEXECUTE = CM_BASE + 64;
constexpr UINT CM_HINTSHOWPAUSE = CM_BASE + 65;
constexpr UINT CM_DOCKNOTIFICATION = CM_BASE + 66;
constexpr UINT CM_MOUSEWHEEL = CM_BASE + 67;
// Sent by a form's Close to its active control before the form asks whether it may close:
// a control holding input not yet handed over (an open in-place editor) hands it over now,
// as when the focus leaves it. LParam: the form.
constexpr UINT CM_FORMCLOSING = CM_BASE + 68;

// ---- reflected notifications ---------------------------------------------------------

constexpr UINT CN_BASE = 0xBC00;
constexpr UINT CN_CHARTOITEM = CN_BASE + WM_CHARTOITEM;
constexpr UINT CN_COMMAND = CN_BASE + WM_COMMAND;
constexpr UINT CN_COMPAREITEM = CN_BASE + WM_COMPAREITEM;
constexpr UINT CN_CTLCOLORBTN = CN_BASE + WM_CTLCOLORBTN;
constexpr UINT CN_CTLCOLORDLG = CN_BASE + WM_CTLCOLORDLG;
constexpr UINT CN_CTLCOLOREDIT = CN_BASE + WM_CTLCOLOREDIT;
constexpr UINT CN_CTLCOLORLISTBOX = CN_BASE + WM_CTLCOLORLISTBOX;
constexpr UINT CN_CTLCOLORMSGBOX = CN_BASE + WM_CTLCOLORMSGBOX;
constexpr UINT CN_CTLCOLORSCROLLBAR = CN_BASE + WM_CTLCOLORSCROLLBAR;
constexpr UINT CN_CTLCOLORSTATIC = CN_BASE + WM_CTLCOLORSTATIC;
constexpr UINT CN_DELETEITEM = CN_BASE + WM_DELETEITEM;
constexpr UINT CN_DRAWITEM = CN_BASE + WM_DRAWITEM;
constexpr UINT CN_HSCROLL = CN_BASE + WM_HSCROLL;
constexpr UINT CN_MEASUREITEM = CN_BASE + WM_MEASUREITEM;
constexpr UINT CN_PARENTNOTIFY = CN_BASE + WM_PARENTNOTIFY;
constexpr UINT CN_VKEYTOITEM = CN_BASE + WM_VKEYTOITEM;
constexpr UINT CN_VSCROLL = CN_BASE + WM_VSCROLL;
constexpr UINT CN_KEYDOWN = CN_BASE + WM_KEYDOWN;
constexpr UINT CN_KEYUP = CN_BASE + WM_KEYUP;
constexpr UINT CN_CHAR = CN_BASE + WM_CHAR;
constexpr UINT CN_SYSKEYDOWN = CN_BASE + WM_SYSKEYDOWN;
constexpr UINT CN_SYSKEYUP = CN_BASE + WM_SYSKEYUP;
constexpr UINT CN_SYSCHAR = CN_BASE + WM_SYSCHAR;
constexpr UINT CN_NOTIFY = CN_BASE + WM_NOTIFY;

// True for the library's own message ranges, which no platform window procedure knows.
constexpr bool IsComponentMessage(UINT msg) { return msg >= CM_BASE && msg < CN_BASE + 0x400; }

}  // namespace host
