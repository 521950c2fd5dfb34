#pragma once
// Saving a picture of a window as a PNG file through the platform's image encoder.

#include <windows.h>

#include <string>
#include <vector>

namespace demo {

// Captures the windows (frames included) and writes them to path as PNG: the first one,
// with the further ones (pop-ups over it) where they stand on the screen.
// Throws host::Exception with the failing step when the picture cannot be made.
void SaveWindowPicture(const std::vector<HWND>& windows, const std::wstring& path);

}  // namespace demo
