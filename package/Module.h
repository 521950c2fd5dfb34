#pragma once
// The package's own module handle: its resources are loaded from here, not from the
// application that loaded the package.

#include "package/Config.h"

#include <windows.h>

namespace varnel {

extern VARNEL_API HINSTANCE PackageInstance;

}  // namespace varnel
