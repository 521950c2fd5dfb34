#include "treeview/CanvasUtils.h"

#include "host/SyncObjs.h"
#include "host/SysUtils.h"

#include <atomic>
#include <utility>

namespace varnel {

using host::TControl;
using host::TList;
using host::TWinControl;

namespace {

// At most this many canvases keep a context before the oldest unlocked one gives its
// context back.
constexpr int CanvasListCacheSize = 4;

const wchar_t* const SWindowDCError = L"Error creating window device context";
const wchar_t* const SParentRequired = L"Control '%s' has no parent window";

// ---- module state ----
// gModuleLock orders initialisation and finalisation (statically initialised, so it
// works from DllMain before anything else of the module has run).
SRWLOCK gModuleLock = SRWLOCK_INIT;
int gInitCount = 0;
CRITICAL_SECTION gCanvasCountLock;
std::atomic<bool> gCanvasCountLockValid{false};
std::atomic<TThreadList*> gControlCanvasList{nullptr};

using host::CriticalSectionGuard;

// Holds CanvasCountLock for one scope. Canvases that outlive the module (static ones
// destroyed after the package's finalisation) go on without it.
class CountLockGuard {
public:
    CountLockGuard() noexcept : FHeld(gCanvasCountLockValid.load(std::memory_order_acquire)) {
        if (FHeld) EnterCriticalSection(&gCanvasCountLock);
    }
    CountLockGuard(const CountLockGuard&) = delete;
    CountLockGuard& operator=(const CountLockGuard&) = delete;
    ~CountLockGuard() {
        if (FHeld) LeaveCriticalSection(&gCanvasCountLock);
    }

private:
    bool FHeld;
};

// A context of a window, released against that window unless it is handed on.
class WindowDC {
public:
    WindowDC(HWND window, HDC dc) noexcept : FWindow(window), FDC(dc) {}
    WindowDC(const WindowDC&) = delete;
    WindowDC& operator=(const WindowDC&) = delete;
    ~WindowDC() {
        if (FDC) ::ReleaseDC(FWindow, FDC);
    }
    HDC Release() noexcept { return std::exchange(FDC, nullptr); }

private:
    HWND FWindow;
    HDC FDC;
};

// Makes room in the cache: the oldest canvas that nobody holds gives its context back.
// Runs under the list lock, which FreeHandle takes again to leave the list. A canvas is
// taken only through TryLock, so the list lock never waits for a canvas lock.
void FreeCanvasDeviceContext() {
    TThreadList* list = gControlCanvasList.load(std::memory_order_acquire);
    if (!list) return;
    TThreadListLock guard(*list);
    TList* items = guard.List();
    for (int i = 0; i < items->Count(); ++i) {
        auto* canvas = static_cast<TControlCanvas*>(items->Items(i));
        if (!canvas->TryLock()) continue;
        struct Unlocker {
            TControlCanvas* Canvas;
            ~Unlocker() { Canvas->Unlock(); }
        } unlocker{canvas};
        canvas->FreeHandle();
        break;
    }
}

}  // namespace

void ReleaseWindowCanvases(HWND Window) {
    TThreadList* list = gControlCanvasList.load(std::memory_order_acquire);
    if (!list || !Window) return;
    TThreadListLock guard(*list);
    TList* items = guard.List();
    // FreeHandle takes the canvas out of the list, so the walk goes from the end.
    for (int i = items->Count() - 1; i >= 0; --i) {
        auto* canvas = static_cast<TControlCanvas*>(items->Items(i));
        if (canvas->DeviceWindow() == Window) canvas->FreeHandle();
    }
}

// ---- TThreadList ------------------------------------------------------------------------

TThreadList::TThreadList() : FList(std::make_unique<TList>()) { InitializeCriticalSection(&FLock); }

TThreadList::~TThreadList() {
    {
        CriticalSectionGuard guard(FLock);
        FList.reset();
    }
    DeleteCriticalSection(&FLock);
}

String TThreadList::ClassName() const { return L"TThreadList"; }

void TThreadList::Add(void* Item) {
    CriticalSectionGuard guard(FLock);
    if (FList->IndexOf(Item) < 0) FList->Add(Item);
}

void TThreadList::Clear() {
    CriticalSectionGuard guard(FLock);
    FList->Clear();
}

void TThreadList::Remove(void* Item) {
    CriticalSectionGuard guard(FLock);
    FList->Remove(Item);
}

TList* TThreadList::LockList() {
    EnterCriticalSection(&FLock);
    return FList.get();
}

void TThreadList::UnlockList() { LeaveCriticalSection(&FLock); }

// ---- TControlCanvas ---------------------------------------------------------------------

TControlCanvas::~TControlCanvas() { FreeHandle(); }

String TControlCanvas::ClassName() const { return L"TControlCanvas"; }

void TControlCanvas::SetControl(TControl* Value) {
    if (Value == FControl) return;
    FreeHandle();
    FControl = Value;
}

void TControlCanvas::CreateHandle() {
    if (!FControl) {
        TCanvas::CreateHandle();
        return;
    }
    if (!FDeviceContext) {
        HWND window = nullptr;
        if (TThreadList* list = gControlCanvasList.load(std::memory_order_acquire)) {
            TThreadListLock guard(*list);
            if (guard.List()->Count() >= CanvasListCacheSize) FreeCanvasDeviceContext();
            HDC h = GetDeviceContext(FControl, window);
            WindowDC dc(window, h);  // given back if the list cannot take the canvas
            list->Add(this);
            FDeviceContext = dc.Release();
        } else {
            // Without the module (a canvas drawing after the package's finalisation) the
            // context is kept all the same, just outside the cache.
            FDeviceContext = GetDeviceContext(FControl, window);
        }
        FWindowHandle = window;
    }
    SetHandle(FDeviceContext);
}

void TControlCanvas::FreeHandle() {
    if (!FDeviceContext) return;
    SetHandle(nullptr);
    if (TThreadList* list = gControlCanvasList.load(std::memory_order_acquire)) list->Remove(this);
    ::ReleaseDC(FWindowHandle, FDeviceContext);
    FDeviceContext = nullptr;
    FWindowHandle = nullptr;
}

HDC TControlCanvas::GetDeviceContext(TControl* Control, HWND& WindowHandle) {
    if (auto* window = dynamic_cast<TWinControl*>(Control)) {
        HWND h = window->Handle();
        HDC dc = window->ComponentState().Contains(host::csDesigning)
                     ? ::GetDCEx(h, nullptr, DCX_CACHE | DCX_CLIPSIBLINGS)
                     : ::GetDC(h);
        if (!dc) throw host::EOutOfResources(SWindowDCError);
        WindowHandle = h;
        return dc;
    }
    TWinControl* parent = Control->Parent();
    if (!parent) throw host::EInvalidOperation(host::Format(SParentRequired, {Control->Name()}));
    HDC dc = GetDeviceContext(parent, WindowHandle);
    ::SetViewportOrgEx(dc, Control->Left(), Control->Top(), nullptr);
    ::IntersectClipRect(dc, 0, 0, Control->Width(), Control->Height());
    return dc;
}

void TControlCanvas::Lock() {
    {
        CountLockGuard guard;
        ++CanvasLockCount();
    }
    EnterCriticalSection(&CanvasLock());
}

void TControlCanvas::Unlock() {
    LeaveCriticalSection(&CanvasLock());
    CountLockGuard guard;
    --CanvasLockCount();
}

bool TControlCanvas::TryLock() {
    CountLockGuard guard;
    if (CanvasLockCount().load() != 0) return false;
    Lock();  // cannot wait: nobody holds this canvas or waits for it
    return true;
}

// ---- module -----------------------------------------------------------------------------

void InitializeTreeViewModule() {
    AcquireSRWLockExclusive(&gModuleLock);
    struct Release {
        ~Release() { ReleaseSRWLockExclusive(&gModuleLock); }
    } release;
    if (gInitCount == 0) {
        auto list = std::make_unique<TThreadList>();  // may throw: nothing is counted then
        InitializeCriticalSection(&gCanvasCountLock);
        gCanvasCountLockValid.store(true, std::memory_order_release);
        gControlCanvasList.store(list.release(), std::memory_order_release);
    }
    ++gInitCount;
}

void FinalizeTreeViewModule() {
    AcquireSRWLockExclusive(&gModuleLock);
    struct Release {
        ~Release() { ReleaseSRWLockExclusive(&gModuleLock); }
    } release;
    if (gInitCount == 0) return;
    if (--gInitCount != 0) return;
    delete gControlCanvasList.exchange(nullptr, std::memory_order_acq_rel);
    gCanvasCountLockValid.store(false, std::memory_order_release);
    DeleteCriticalSection(&gCanvasCountLock);
}

int TreeViewModuleInitCount() {
    AcquireSRWLockShared(&gModuleLock);
    const int count = gInitCount;
    ReleaseSRWLockShared(&gModuleLock);
    return count;
}

TThreadList* ControlCanvasList() { return gControlCanvasList.load(std::memory_order_acquire); }

}  // namespace varnel
