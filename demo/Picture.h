#pragma once
// Saving a picture of a window as a PNG file through the platform's image encoder.

#include <windows.h>

#include <string>

namespace demo {

// Captures the whole window (frame included) and writes it to path as PNG.
// Throws host::Exception with the failing step when the picture cannot be made.
void SaveWindowPicture(HWND window, const std::wstring& path);

}  // namespace demo
