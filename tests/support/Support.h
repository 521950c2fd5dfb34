#pragma once
// Shared helpers of the test suites: the message pump, real input (mouse and keys sent
// as window messages), the keyboard state of modifiers, an ordered event recorder with
// a readable diff, a spy on a control's messages, pixel capture and an exception catcher
// for the window procedures' barrier.
//
// Helpers that check something return a ::testing::AssertionResult, so a failure is
// reported at the caller's line (EXPECT_TRUE(log.Equals({...}))); helpers that act take
// the caller's line where they can fail on their own (VT_HERE passes it).

#include <gtest/gtest.h>

#include "host/ComCtrls.h"
#include "host/Controls.h"
#include "host/Forms.h"

#include <windows.h>

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

namespace vtest {

// The caller's source position for helpers that report failures of their own.
struct Where {
    const char* File = "";
    int Line = 0;
};
#define VT_HERE (::vtest::Where{__FILE__, __LINE__})

// ---- tree views ------------------------------------------------------------------------

// Asks for the native item of every node, so that a test can hold the native control up to
// the nodes: the children of a parent never expanded get their items only when asked for.
void MakeEveryItem(host::TTreeNodes* nodes);

// ---- message pump --------------------------------------------------------------------

// Handles messages through the application's loop (so the dialog-key protocol runs)
// until the queue is empty; sent messages, posted ones and paint requests included.
void PumpMessages();
// Pumps until pred() holds or timeoutMs passed; returns pred()'s last answer. For things
// the platform does a little later (a mouse-leave timer, activation).
bool PumpUntil(const std::function<bool()>& pred, int timeoutMs = 2000);

// ---- text ----------------------------------------------------------------------------

std::string Utf8(const host::String& s);
// "WM_KEYDOWN", "CM_MOUSEENTER", "CN_NOTIFY" ... or "msg 0x1234".
std::string MessageName(UINT msg);

// ---- input ------------------------------------------------------------------------------

// lParam of a key message: repeat count 1, the key's scan code, the extended bit for the
// keys that have it, and for a release the previous-state and transition bits.
LPARAM KeyLParam(UINT vk, bool up, bool alt = false);
// Mouse lParam from client coordinates (negative ones included).
inline LPARAM PointLParam(int x, int y) {
    return MAKELPARAM(static_cast<WORD>(static_cast<short>(x)), static_cast<WORD>(static_cast<short>(y)));
}

// Mouse input at client coordinates of a control's window: the cursor is moved there
// (SetCursorPos), the message is sent, then the queue is pumped. keys: MK_ flags.
void MouseMove(host::TWinControl* control, int x, int y, WPARAM keys = 0);
void MouseDown(host::TWinControl* control, host::TMouseButton button, int x, int y, WPARAM keys = 0);
void MouseUp(host::TWinControl* control, host::TMouseButton button, int x, int y, WPARAM keys = 0);
void Click(host::TWinControl* control, int x, int y);
// A left click at client (x, y) of a native tree view's window: the tree view follows a
// press with a loop of its own until the release, so the release is queued first; the
// cursor is moved there and the queue pumped.
void ClickTree(HWND tree, int x, int y);
// The middle of a row's expand button (row: a client point on the row), as the native
// tree view finds it by hit-testing; the row's point and a failure when it has none.
POINT TreeButtonOnRow(HWND tree, POINT row);
void DoubleClick(host::TWinControl* control, int x, int y);
// Moves the cursor to a screen point far from every test window.
void MoveCursorAway();

// Key input posted to a window (the focused one by default) and pumped through the
// application's loop: CN_KEYDOWN and the dialog keys first, then TranslateMessage makes
// the WM_CHAR. PressKey is down then up; TypeChar posts one WM_CHAR.
void KeyDown(UINT vk, HWND target = nullptr);
void KeyUp(UINT vk, HWND target = nullptr);
void PressKey(UINT vk, HWND target = nullptr);
void TypeChar(wchar_t ch, HWND target = nullptr);
void TypeText(const std::wstring& text, HWND target = nullptr);
// A press and release posted together to the focused window (with Alt: the system key
// messages; hold VK_MENU in a KeyState around it), then pumped: the way to reach an open
// drop-down list, which takes the keys of its edit.
void PostKeyPress(UINT vk, bool alt = false);

// Holds keys down in the thread's keyboard state (GetKeyState) for a scope, e.g.
// KeyState shift({VK_SHIFT}); the state before is restored at the end.
class KeyState {
public:
    explicit KeyState(std::initializer_list<UINT> keys);
    ~KeyState();
    KeyState(const KeyState&) = delete;
    KeyState& operator=(const KeyState&) = delete;

private:
    BYTE FSaved[256];
};

// ---- recording ------------------------------------------------------------------------------

// An ordered list of what happened, compared against an expected table.
class EventLog {
public:
    void Add(std::string entry) { FEntries.push_back(std::move(entry)); }
    void Clear() { FEntries.clear(); }
    const std::vector<std::string>& Entries() const { return FEntries; }
    std::size_t Size() const { return FEntries.size(); }
    // Whole log equal to expected; a failure lists both columns and marks the rows
    // that differ.
    ::testing::AssertionResult Equals(const std::vector<std::string>& expected) const;
    // expected occurs in the log in this order (other entries may lie between).
    ::testing::AssertionResult ContainsInOrder(const std::vector<std::string>& expected) const;
    int Count(const std::string& entry) const;
    std::string Dump() const;

private:
    std::vector<std::string> FEntries;
};

// Records the messages of a control (all, or those in filter) as their names, by
// putting itself in front of the control's WindowProc for its lifetime. The message
// then goes on to the control as before.
class MessageSpy {
public:
    MessageSpy(host::TControl* control, EventLog& log, std::vector<UINT> filter = {}, std::string prefix = "");
    ~MessageSpy();
    MessageSpy(const MessageSpy&) = delete;
    MessageSpy& operator=(const MessageSpy&) = delete;

private:
    host::TControl* FControl;
    host::TWndMethod FPrevious;
};

// ---- exceptions -------------------------------------------------------------------------------

// Catches what reaches Application->HandleException for its lifetime (instead of the
// suite-wide default, which fails the test).
class ExceptionCatcher {
public:
    struct Caught {
        host::TObject* Sender;
        std::string Message;
    };
    ExceptionCatcher();
    ~ExceptionCatcher();
    ExceptionCatcher(const ExceptionCatcher&) = delete;
    ExceptionCatcher& operator=(const ExceptionCatcher&) = delete;

    const std::vector<Caught>& Exceptions() const { return FCaught; }
    std::size_t Count() const { return FCaught.size(); }
    void Clear() { FCaught.clear(); }

private:
    host::TExceptionEvent FPrevious;
    std::vector<Caught> FCaught;
};

// ---- pixels ---------------------------------------------------------------------------------------

// A 32-bit top-down picture of a window.
class Capture {
public:
    Capture() = default;
    Capture(int width, int height) : FWidth(width), FHeight(height), FBits(static_cast<std::size_t>(width) * height) {}
    int Width() const { return FWidth; }
    int Height() const { return FHeight; }
    bool Empty() const { return FBits.empty(); }
    bool Contains(int x, int y) const { return x >= 0 && y >= 0 && x < FWidth && y < FHeight; }
    // The pixel as an RGB colour value (0x00BBGGRR, like COLORREF / TColor); 0xFFFFFFFF
    // outside the picture.
    COLORREF Pixel(int x, int y) const;
    std::uint32_t* Data() { return FBits.data(); }
    // Number of pixels of colour c in the rectangle [left, right) x [top, bottom).
    int CountColor(COLORREF c, int left, int top, int right, int bottom) const;
    // Writes a BMP file (to look at a failing picture).
    bool Save(const std::wstring& path) const;

private:
    int FWidth = 0;
    int FHeight = 0;
    std::vector<std::uint32_t> FBits;  // 0xAARRGGBB as the DIB stores BGRA
};

// The client area / the whole window after the window painted (UpdateWindow, pump),
// read back from the window's device context.
Capture CaptureClient(HWND window);
Capture CaptureWindow(HWND window);

// Formats a colour as "RGB(r,g,b)" for messages.
std::string ColorText(COLORREF c);
// Pixel (x, y) of the capture has colour expected.
::testing::AssertionResult PixelIs(const Capture& capture, int x, int y, COLORREF expected);

// ---- forms --------------------------------------------------------------------------------------

// Shows a form and makes it the active, foreground window with the focus inside it;
// false when the platform did not activate it in time.
bool ShowAndActivate(host::TCustomForm* form);

}  // namespace vtest
