#pragma once
// The package's own module handle: its resources are loaded from here, not from the
// application that loaded the package.

#include <windows.h>

namespace varnel {

extern HINSTANCE PackageInstance;

}  // namespace varnel
