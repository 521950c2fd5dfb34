#pragma once
// Internals shared by the sources of the Controls unit (not part of the public headers).

#include "host/Controls.h"

#include <mutex>
#include <unordered_map>

namespace host {

// The window procedure of every window class of the library (the exception barrier),
// and the link of a new window to its control.
LRESULT CALLBACK StdWndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
void BindWindow(TWinControl* Control, HWND Window);

}  // namespace host

namespace host::detail {

// The library's module: the instance every window class of it is registered with.
HINSTANCE HostInstance();

// Every window class of the library has two pointer-sized slots at the end of its
// window extra bytes (after those of a superclassed system class): a cookie that marks
// the window as ours, then the control. Reading them is two GetWindowLongPtr calls and a
// GetClassLongPtr, all answered inside the process.
constexpr int kSlotSize = static_cast<int>(sizeof(LONG_PTR));
constexpr int kExtraBytes = 2 * kSlotSize;
extern const LONG_PTR kCookie;

// The control whose window is being made on this thread: the first message of the new
// window binds the two (before CreateWindowEx returns: WM_GETMINMAXINFO, WM_NCCREATE ...).
extern thread_local TWinControl* tCreationControl;

inline int ExtraOffset(HWND h) { return static_cast<int>(::GetClassLongPtrW(h, GCL_CBWNDEXTRA)); }
TWinControl* ObjectFromWindow(HWND h);

// Registered classes by name, with the procedure DefaultHandler calls for them.
struct ClassRegistry {
    std::mutex Lock;
    std::unordered_map<String, WNDPROC> Classes;
};
ClassRegistry& Registry();

// Child window ids: unique enough for WM_MEASUREITEM, which names its sender only by id.
UINT NextControlId();

// Windows whose own code is running on this thread: one entry for every message of ours
// a window is handling (StdWndProc) and for every notification of a child window that its
// parent is answering (the child's code waits for the answer). Such a window is not
// destroyed under its code: TWinControl retires it instead (see RetireWindow), and the
// retired window is destroyed once its last entry has ended.
class BusyWindow {
public:
    explicit BusyWindow(HWND h);
    ~BusyWindow();
    BusyWindow(const BusyWindow&) = delete;
    BusyWindow& operator=(const BusyWindow&) = delete;
    // h, or a window inside it, is busy.
    static bool Holds(HWND h);

private:
    HWND FWindow;
};

// A retired window: no control's any more, hidden, out of its parent, and answered by its
// class's own procedure alone. MarkRetired records that procedure in the window's slots.
void MarkRetired(HWND h, WNDPROC native);
// Messages a retired window is sent just before it is destroyed, in order.
void AddFarewell(HWND h, UINT msg, WPARAM wParam, LPARAM lParam);
// The procedure of a retired window; nullptr for any other window.
WNDPROC RetiredProcedure(HWND h);
LRESULT RetiredWndProc(WNDPROC native, HWND h, UINT msg, WPARAM wParam, LPARAM lParam);

// Hands a message to a control's WindowProc (or WndProc).
inline void Deliver(TControl* Control, TMessage& Message) {
    if (Control->WindowProc) Control->WindowProc(Message);
    else Control->WndProc(Message);
}

String ErrorText(const wchar_t* what);

}  // namespace host::detail
