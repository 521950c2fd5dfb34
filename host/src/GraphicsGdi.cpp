// The owners of GDI objects and device contexts, and the count of what they hold.
#include "GraphicsInternal.h"

namespace host {

// ---- GDI owners ----------------------------------------------------------------------

namespace {
std::atomic<int> gLiveGdiObjects{0};
}  // namespace

namespace detail {
[[noreturn]] void OutOfResources() { throw EOutOfResources(L"Out of system resources"); }
}  // namespace detail

int GdiObjectCount() { return gLiveGdiObjects.load(); }

namespace gdi {

void Track(int delta) { gLiveGdiObjects += delta; }

void Delete(HGDIOBJ object) noexcept {
    ::DeleteObject(object);
    gLiveGdiObjects -= 1;
}

MemoryDC::MemoryDC(HDC compatible) : FDC(CreateCompatibleDC(compatible)) {
    if (!FDC) detail::OutOfResources();
    Track(+1);
}

MemoryDC& MemoryDC::operator=(MemoryDC&& other) noexcept {
    if (this != &other) {
        if (FDC) {
            DeleteDC(FDC);
            Track(-1);
        }
        FDC = std::exchange(other.FDC, nullptr);
    }
    return *this;
}

MemoryDC::~MemoryDC() {
    if (FDC) {
        DeleteDC(FDC);
        Track(-1);
    }
}

}  // namespace gdi

}  // namespace host
