#pragma once
// Dots per inch: what the platform says of the system's and a window's DPI, the lengths
// given at 96 DPI scaled to another, the system metrics of a DPI, and the process's
// declaration that it draws for each monitor's DPI itself.
//
// The DPI functions of user32 (GetDpiForWindow, GetSystemMetricsForDpi, ...) are looked
// up when first needed; where the platform has none, every window has the system DPI,
// which the screen's device context reports (LOGPIXELSX).

#include "host/Config.h"

// Messages of a DPI change (user32 of Windows 8.1 and 10; the SDK declares the second two
// only for those versions).
#ifndef WM_DPICHANGED
#    define WM_DPICHANGED 0x02E0
#endif
#ifndef WM_DPICHANGED_BEFOREPARENT
#    define WM_DPICHANGED_BEFOREPARENT 0x02E2
#endif
#ifndef WM_DPICHANGED_AFTERPARENT
#    define WM_DPICHANGED_AFTERPARENT 0x02E3
#endif

namespace host {

// The DPI every length in the library's and the package's code and properties is given
// at: 100 %.
inline constexpr int kDefaultDpi = 96;

// The system DPI: GetDpiForSystem, or LOGPIXELSX of the screen. Fixed for the process.
HOST_API int SystemDpi();
// The DPI of the monitor the window is on (GetDpiForWindow), or the system DPI without it.
HOST_API int WindowDpi(HWND Window);
// A length given at 96 DPI, at Dpi (rounded to the nearest pixel; halves away from zero).
HOST_API int ScaleToDpi(int Value, int Dpi);
// The reverse: a length measured at Dpi, at 96 DPI.
HOST_API int ScaleFromDpi(int Value, int Dpi);
// GetSystemMetrics(Index) for a window at Dpi: GetSystemMetricsForDpi where the
// platform has it, else the system DPI's metric scaled to Dpi.
HOST_API int SystemMetricForDpi(int Index, int Dpi);
// Declares that the process draws for each monitor's DPI itself (per-monitor v2, else
// per-monitor, else system aware, whichever the platform knows). False when none took.
HOST_API bool EnablePerMonitorDpiAwareness();

// For tests: with false, the lookups act as on a platform without DPI functions.
HOST_API void UseDpiFunctions(bool Use);

}  // namespace host
