// Entry points of the package DLL.
#include "package/Module.h"
#include "inplace/CheckListBox.h"
#include "treeview/CanvasUtils.h"

#include <windows.h>

namespace varnel {

// The package's own module: resources (glyphs, palette picture) are loaded from here,
// not from the application that loaded the package.
VARNEL_API HINSTANCE PackageInstance = nullptr;

}  // namespace varnel

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID reserved) {
    switch (reason) {
    case DLL_PROCESS_ATTACH:
        varnel::PackageInstance = instance;
        // Nothing may unwind into the loader: a failed initialisation fails the load.
        try {
            varnel::InitializeInplaceModule();
            varnel::InitializeTreeViewModule();
        } catch (...) {
            return FALSE;
        }
        break;
    case DLL_PROCESS_DETACH:
        // Only when the package is unloaded (FreeLibrary). At process exit (reserved set)
        // other threads were stopped wherever they were, possibly inside the module's
        // locks, so the module state is left to the system.
        if (!reserved) {
            varnel::FinalizeTreeViewModule();
            varnel::FinalizeInplaceModule();
        }
        break;
    default:
        break;
    }
    return TRUE;
}
