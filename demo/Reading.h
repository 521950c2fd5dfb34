#pragma once
// What a screen reader reads of a window's accessible object: the demo's check that the
// inspector reads right (demo.exe --read prints it).

#include <windows.h>

#include <string>

namespace demo {

// The outline of the control's client area, then its rows in the order a reader moves
// through them (first child, then next): one line per row with the name, the value, the
// states a listener hears, the kind of state in brackets and the default action. Throws
// host::Exception when the window has no accessible object.
std::wstring ReadAsAScreenReader(HWND window);

// Hears the focus and value events of the process's windows as a screen reader does (out
// of context, each resolved with AccessibleObjectFromEvent when it comes), for as long as
// it lives. One at a time.
class TListener {
public:
    TListener();
    ~TListener();
    TListener(const TListener&) = delete;
    TListener& operator=(const TListener&) = delete;

    // Pumps the queue and hands over what was heard since the last call: "focus Flat
    // look, value Name = Verdana", one line.
    std::wstring Heard();

private:
    static void CALLBACK Hook(HWINEVENTHOOK, DWORD Event, HWND Window, LONG Object, LONG Child, DWORD, DWORD);
    HWINEVENTHOOK FHook = nullptr;
    std::wstring FHeard;
};

}  // namespace demo
