// The module's cache of device contexts (at most four canvases keep one before the oldest
// unlocked one gives its context back), the guarded list behind it, and the counted
// initialisation of the module's state.
#include "treeview/CanvasUtils.h"

#include "host/SyncObjs.h"
#include "host/SysUtils.h"

#include <cstdint>
#include <cstdlib>
#include <utility>

namespace varnel {

using host::TList;

namespace {

// At most this many canvases keep a context before the oldest unlocked one gives its
// context back.
constexpr int CanvasListCacheSize = 4;

// ---- module state ----
// gModuleLock orders initialisation and finalisation (statically initialised, so it
// works from DllMain before anything else of the module has run); the canvases hold it
// shared while they use the list, so finalisation cannot delete it under them.
SRWLOCK gModuleLock = SRWLOCK_INIT;
int gInitCount = 0;
TThreadList* gControlCanvasList = nullptr;

// Holds the module's state against finalisation for one scope. Re-entrant for its
// thread: a canvas making room gives back another canvas's context, which leaves the
// list too, and a shared SRW lock must not be taken twice.
thread_local int tStateUses = 0;

class ModuleStateUse {
public:
    ModuleStateUse() noexcept {
        if (tStateUses++ == 0) AcquireSRWLockShared(&gModuleLock);
    }
    ModuleStateUse(const ModuleStateUse&) = delete;
    ModuleStateUse& operator=(const ModuleStateUse&) = delete;
    ~ModuleStateUse() {
        if (--tStateUses == 0) ReleaseSRWLockShared(&gModuleLock);
    }
    // nullptr while the module is not initialised (a canvas drawing after the package's
    // finalisation keeps its context all the same, just outside the cache).
    TThreadList* List() const noexcept { return gControlCanvasList; }
};

// Makes room in the cache: the oldest canvas that nobody holds gives its context back.
// Runs under the list lock, which FreeHandle takes again to leave the list. A canvas is
// taken only through TryLock, so the list lock never waits for a canvas lock.
void FreeCanvasDeviceContext(TThreadList& list) {
    TThreadListLock guard(list);
    TList* items = guard.List();
    for (int i = 0; i < items->Count(); ++i) {
        auto* canvas = static_cast<TControlCanvas*>(items->Items(i));
        if (!canvas->TryLock()) continue;
        host::ScopeExit unlock([canvas] { canvas->Unlock(); });
        canvas->FreeHandle();
        break;
    }
}

}  // namespace

// ---- colours -----------------------------------------------------------------------------

namespace {

int Luma(std::uint32_t rgb) {
    const int r = static_cast<int>(rgb & 0xFF), g = static_cast<int>((rgb >> 8) & 0xFF),
              b = static_cast<int>((rgb >> 16) & 0xFF);
    return (299 * r + 587 * g + 114 * b) / 1000;
}

}  // namespace

host::TColor SelectedTextColor(host::TColor Background) {
    constexpr int kReadable = 64;  // the least luma difference that reads
    const auto stored = static_cast<std::uint32_t>(Background);
    const std::uint32_t inverse = ~stored & 0xFFFFFF;
    const auto background = static_cast<std::uint32_t>(host::ColorToRGB(Background)) & 0xFFFFFF;
    const int backgroundLuma = Luma(background);
    if (std::abs(Luma(inverse) - backgroundLuma) >= kReadable) return static_cast<host::TColor>(inverse);
    return backgroundLuma >= 128 ? host::clBlack : host::clWhite;
}

// ---- TThreadList ------------------------------------------------------------------------

TThreadList::TThreadList() : FList(std::make_unique<TList>()) { InitializeCriticalSection(&FLock); }

TThreadList::~TThreadList() {
    {
        host::CriticalSectionGuard guard(FLock);
        FList.reset();
    }
    DeleteCriticalSection(&FLock);
}

String TThreadList::ClassName() const { return L"TThreadList"; }

void TThreadList::Add(void* Item) {
    host::CriticalSectionGuard guard(FLock);
    if (FList->IndexOf(Item) < 0) FList->Add(Item);
}

void TThreadList::Clear() {
    host::CriticalSectionGuard guard(FLock);
    FList->Clear();
}

void TThreadList::Remove(void* Item) {
    host::CriticalSectionGuard guard(FLock);
    FList->Remove(Item);
}

TList* TThreadList::LockList() {
    EnterCriticalSection(&FLock);
    return FList.get();
}

void TThreadList::UnlockList() { LeaveCriticalSection(&FLock); }

// ---- TControlCanvas ---------------------------------------------------------------------

// The context goes while this class's hooks still run, so the canvas leaves the cache.
TControlCanvas::~TControlCanvas() { FreeHandle(); }

String TControlCanvas::ClassName() const { return L"TControlCanvas"; }

void TControlCanvas::ContextWanted() {
    ModuleStateUse state;
    TThreadList* list = state.List();
    if (!list) return;
    TThreadListLock guard(*list);
    if (guard.List()->Count() >= CanvasListCacheSize) FreeCanvasDeviceContext(*list);
}

void TControlCanvas::ContextTaken() {
    ModuleStateUse state;
    if (TThreadList* list = state.List()) list->Add(this);
}

void TControlCanvas::ContextReleasing() {
    ModuleStateUse state;
    if (TThreadList* list = state.List()) list->Remove(this);
}

// ---- module -----------------------------------------------------------------------------

void InitializeTreeViewModule() {
    AcquireSRWLockExclusive(&gModuleLock);
    host::ScopeExit release([] { ReleaseSRWLockExclusive(&gModuleLock); });
    if (gInitCount == 0) gControlCanvasList = new TThreadList;  // may throw: nothing is counted then
    ++gInitCount;
}

void FinalizeTreeViewModule() {
    AcquireSRWLockExclusive(&gModuleLock);
    host::ScopeExit release([] { ReleaseSRWLockExclusive(&gModuleLock); });
    if (gInitCount == 0) return;
    if (--gInitCount != 0) return;
    delete std::exchange(gControlCanvasList, nullptr);
}

int TreeViewModuleInitCount() {
    ModuleStateUse state;
    return gInitCount;
}

TThreadList* ControlCanvasList() {
    ModuleStateUse state;
    return state.List();
}

}  // namespace varnel
