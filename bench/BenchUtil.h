#pragma once
// Timing helpers shared by the benchmarks: the performance counter, medians, the time of a
// repaint and a pump.

#include <windows.h>

#include <algorithm>
#include <vector>

namespace bench {

// Milliseconds of the performance counter.
inline double NowMs() {
    static const double freq = [] {
        LARGE_INTEGER f;
        QueryPerformanceFrequency(&f);
        return static_cast<double>(f.QuadPart);
    }();
    LARGE_INTEGER c;
    QueryPerformanceCounter(&c);
    return static_cast<double>(c.QuadPart) * 1000.0 / freq;
}

inline double NowNs() { return NowMs() * 1e6; }

inline double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// Milliseconds of one whole repaint of a window, drawn through to the screen.
inline double PaintMs(HWND window) {
    const double t0 = NowMs();
    InvalidateRect(window, nullptr, TRUE);
    UpdateWindow(window);
    GdiFlush();
    return NowMs() - t0;
}

// Handles every message waiting in the thread's queue.
inline void Pump() {
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
}

}  // namespace bench
