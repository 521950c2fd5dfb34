// The DPI lookups: the user32 functions found at run time (absent before Windows 10 and in
// some Wine versions), with the system DPI of the screen's device context behind them.
#include "host/Dpi.h"

#include "host/Graphics.h"

#include <atomic>

namespace host {

namespace {

using GetDpiForWindowFn = UINT(WINAPI*)(HWND);
using GetDpiForSystemFn = UINT(WINAPI*)();
using GetSystemMetricsForDpiFn = int(WINAPI*)(int, UINT);
using SetProcessDpiAwarenessContextFn = BOOL(WINAPI*)(HANDLE);
using SetProcessDpiAwarenessFn = HRESULT(WINAPI*)(int);
using SetProcessDPIAwareFn = BOOL(WINAPI*)();

template <typename F>
F User32(const char* name) {
    HMODULE user32 = ::GetModuleHandleW(L"user32.dll");
    return user32 ? reinterpret_cast<F>(reinterpret_cast<void*>(::GetProcAddress(user32, name))) : nullptr;
}

struct DpiFunctions {
    GetDpiForWindowFn ForWindow = User32<GetDpiForWindowFn>("GetDpiForWindow");
    GetDpiForSystemFn ForSystem = User32<GetDpiForSystemFn>("GetDpiForSystem");
    GetSystemMetricsForDpiFn MetricsForDpi = User32<GetSystemMetricsForDpiFn>("GetSystemMetricsForDpi");
};

const DpiFunctions& Functions() {
    static const DpiFunctions functions;
    return functions;
}

std::atomic<bool> gUseFunctions{true};

int ScreenDpi() {
    gdi::ScreenDC dc;
    const int dpi = dc.Get() ? ::GetDeviceCaps(dc.Get(), LOGPIXELSX) : 0;
    return dpi > 0 ? dpi : kDefaultDpi;
}

// Rounds a / b to the nearest integer, halves away from zero (as MulDiv does).
int RoundedRatio(long long a, long long b) {
    if (b == 0) return 0;
    const bool negative = (a < 0) != (b < 0);
    if (a < 0) a = -a;
    if (b < 0) b = -b;
    const long long q = (2 * a + b) / (2 * b);
    return static_cast<int>(negative ? -q : q);
}

}  // namespace

void UseDpiFunctions(bool Use) { gUseFunctions = Use; }

int SystemDpi() {
    const DpiFunctions& f = Functions();
    if (gUseFunctions && f.ForSystem) {
        if (const UINT dpi = f.ForSystem()) return static_cast<int>(dpi);
    }
    static const int screen = ScreenDpi();
    return screen;
}

int WindowDpi(HWND Window) {
    const DpiFunctions& f = Functions();
    if (Window && gUseFunctions && f.ForWindow) {
        if (const UINT dpi = f.ForWindow(Window)) return static_cast<int>(dpi);
    }
    return SystemDpi();
}

int ScaleToDpi(int Value, int Dpi) {
    if (Dpi == kDefaultDpi || Dpi <= 0) return Value;
    return RoundedRatio(static_cast<long long>(Value) * Dpi, kDefaultDpi);
}

int ScaleFromDpi(int Value, int Dpi) {
    if (Dpi == kDefaultDpi || Dpi <= 0) return Value;
    return RoundedRatio(static_cast<long long>(Value) * kDefaultDpi, Dpi);
}

int SystemMetricForDpi(int Index, int Dpi) {
    const DpiFunctions& f = Functions();
    if (gUseFunctions && f.MetricsForDpi && Dpi > 0) return f.MetricsForDpi(Index, static_cast<UINT>(Dpi));
    const int system = SystemDpi();
    const int metric = ::GetSystemMetrics(Index);
    if (Dpi <= 0 || Dpi == system) return metric;
    return RoundedRatio(static_cast<long long>(metric) * Dpi, system);
}

bool EnablePerMonitorDpiAwareness() {
    // DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2 (-4), then the first per-monitor form (-3).
    if (auto set = User32<SetProcessDpiAwarenessContextFn>("SetProcessDpiAwarenessContext")) {
        if (set(reinterpret_cast<HANDLE>(static_cast<INT_PTR>(-4))) ||
            set(reinterpret_cast<HANDLE>(static_cast<INT_PTR>(-3))))
            return true;
        // Already declared (by a manifest, say): what was declared stays.
        if (::GetLastError() == ERROR_ACCESS_DENIED) return true;
    }
    if (HMODULE shcore = ::LoadLibraryW(L"shcore.dll")) {
        auto set = reinterpret_cast<SetProcessDpiAwarenessFn>(
            reinterpret_cast<void*>(::GetProcAddress(shcore, "SetProcessDpiAwareness")));
        const HRESULT hr = set ? set(2 /* PROCESS_PER_MONITOR_DPI_AWARE */) : E_NOTIMPL;
        // shcore stays loaded: the awareness it set belongs to the process.
        if (SUCCEEDED(hr) || hr == E_ACCESSDENIED) return true;
    }
    if (auto set = User32<SetProcessDPIAwareFn>("SetProcessDPIAware")) return set() != FALSE;
    return false;
}

}  // namespace host
