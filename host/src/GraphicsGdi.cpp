// The owners of GDI objects and device contexts: the count of what they hold, and the
// checks of the selection rules (a context goes back with its own objects in it, an
// object is deleted only when no context holds it).
#include "GraphicsInternal.h"

#include <atomic>

namespace host {

namespace {
std::atomic<int> gLiveGdiObjects{0};
std::atomic<int> gSelectionFaults{0};

bool IsStockObject(HGDIOBJ object) noexcept {
    for (int i = WHITE_BRUSH; i <= DC_PEN; ++i)
        if (::GetStockObject(i) == object) return true;
    return false;
}
}  // namespace

namespace detail {
[[noreturn]] void OutOfResources() { throw EOutOfResources(L"Out of system resources"); }
}  // namespace detail

int GdiObjectCount() { return gLiveGdiObjects.load(); }
int GdiSelectionFaults() { return gSelectionFaults.load(); }

namespace gdi {

void Track(int delta) { gLiveGdiObjects += delta; }

void Delete(HGDIOBJ object) noexcept {
    const BOOL deleted = ::DeleteObject(object);
    gLiveGdiObjects -= 1;
    // An object still selected into a context outlives its deletion: Windows refuses to
    // delete it, Wine waits until the context lets go of it. Stock objects (a hollow
    // brush, a null pen) are never deleted and are no fault.
    if ((!deleted || ::GetObjectType(object) != 0) && !IsStockObject(object)) ++gSelectionFaults;
}

// ---- the context's own objects ----

ContextObjects::ContextObjects(HDC dc) noexcept
    : FFont(::GetCurrentObject(dc, OBJ_FONT)), FPen(::GetCurrentObject(dc, OBJ_PEN)),
      FBrush(::GetCurrentObject(dc, OBJ_BRUSH)), FBitmap(::GetCurrentObject(dc, OBJ_BITMAP)) {}

void ContextObjects::Restore(HDC dc) const noexcept {
    struct Own {
        UINT Type;
        HGDIOBJ Object;
    };
    const Own owns[] = {{OBJ_FONT, FFont}, {OBJ_PEN, FPen}, {OBJ_BRUSH, FBrush}, {OBJ_BITMAP, FBitmap}};
    bool foreign = false;
    for (const auto& [type, own] : owns) {
        if (!own || ::GetCurrentObject(dc, type) == own) continue;
        foreign = true;
        ::SelectObject(dc, own);
    }
    if (foreign) ++gSelectionFaults;
}

// ---- window contexts ----

WindowDC::WindowDC(HWND window) noexcept : WindowDC(window, ::GetDC(window)) {}

WindowDC::WindowDC(HWND window, HDC dc) noexcept : FWindow(window), FDC(dc) {
    if (!FDC) return;
    FOwn = ContextObjects(FDC);
    Track(+1);
}

WindowDC WindowDC::Whole(HWND window) noexcept { return WindowDC(window, ::GetWindowDC(window)); }

WindowDC::WindowDC(WindowDC&& other) noexcept
    : FWindow(std::exchange(other.FWindow, nullptr)), FDC(std::exchange(other.FDC, nullptr)), FOwn(other.FOwn) {}

WindowDC& WindowDC::operator=(WindowDC&& other) noexcept {
    if (this != &other) {
        Reset();
        FWindow = std::exchange(other.FWindow, nullptr);
        FDC = std::exchange(other.FDC, nullptr);
        FOwn = other.FOwn;
    }
    return *this;
}

void WindowDC::Reset() noexcept {
    if (!FDC) return;
    FOwn.Restore(FDC);
    ::ReleaseDC(FWindow, FDC);
    Abandon();
}

void WindowDC::Abandon() noexcept {
    if (!FDC) return;
    FDC = nullptr;
    FWindow = nullptr;
    Track(-1);
}

// ---- memory contexts ----

MemoryDC::MemoryDC(HDC compatible) : FDC(::CreateCompatibleDC(compatible)) {
    if (!FDC) detail::OutOfResources();
    FOwn = ContextObjects(FDC);
    Track(+1);
}

MemoryDC::MemoryDC(MemoryDC&& other) noexcept : FDC(std::exchange(other.FDC, nullptr)), FOwn(other.FOwn) {}

MemoryDC& MemoryDC::operator=(MemoryDC&& other) noexcept {
    if (this != &other) {
        Reset();
        FDC = std::exchange(other.FDC, nullptr);
        FOwn = other.FOwn;
    }
    return *this;
}

void MemoryDC::Reset() noexcept {
    if (!FDC) return;
    FOwn.Restore(FDC);
    ::DeleteDC(std::exchange(FDC, nullptr));
    Track(-1);
}

// ---- paint contexts ----

PaintDC::PaintDC(HWND window) noexcept : FWindow(window), FDC(::BeginPaint(window, &FPaint)) {
    if (!FDC) return;
    FOwn = ContextObjects(FDC);
    Track(+1);
}

PaintDC::~PaintDC() {
    if (FDC) {
        FOwn.Restore(FDC);
        Track(-1);
    }
    ::EndPaint(FWindow, &FPaint);
}

}  // namespace gdi

}  // namespace host
