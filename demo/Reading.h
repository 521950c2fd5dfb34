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

}  // namespace demo
