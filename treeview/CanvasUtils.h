#pragma once
// The tree view module's canvas utilities: a canvas bound to a control that shares a
// small, locked cache of device contexts with every other such canvas, a list guarded
// by a lock, and the module-wide state behind them.
//
// Locks, and who may wait for whom:
// - each canvas has its own lock (the base canvas's critical section), held by a thread
//   while it draws on that canvas;
// - the canvas list (ControlCanvasList) has the lock of its TThreadList;
// - CanvasCountLock guards the lock counts of all canvases.
// A thread holding a canvas lock may take the list lock (its canvas needs a context).
// The holder of the list lock never waits for a canvas lock: it takes only a canvas whose
// count is 0, deciding and taking under CanvasCountLock. All three are re-entrant.

#include "package/Config.h"

#include "host/Classes.h"
#include "host/Controls.h"
#include "host/Graphics.h"

#include <windows.h>

#include <memory>

namespace varnel {

using host::String;

// A list of pointers guarded by a lock. Add keeps an item only once.
class VARNEL_API TThreadList : public host::TObject {
public:
    TThreadList();
    ~TThreadList() override;
    String ClassName() const override;

    void Add(void* Item);
    void Clear();
    void Remove(void* Item);
    // Enters the lock and hands out the list; UnlockList leaves it. Re-entrant.
    host::TList* LockList();
    void UnlockList();

private:
    std::unique_ptr<host::TList> FList;
    CRITICAL_SECTION FLock;
};

// Holds a TThreadList's lock for one scope.
class TThreadListLock {
public:
    explicit TThreadListLock(TThreadList& AList) : FOwner(AList), FList(AList.LockList()) {}
    TThreadListLock(const TThreadListLock&) = delete;
    TThreadListLock& operator=(const TThreadListLock&) = delete;
    ~TThreadListLock() { FOwner.UnlockList(); }
    host::TList* List() const noexcept { return FList; }

private:
    TThreadList& FOwner;
    host::TList* FList;
};

// A canvas bound to a control. When it is asked to draw and has no context, it takes
// one of the control's window (or of its parent's window, moved and clipped to the
// control, for a control without a window of its own) and keeps it in the module's
// cache until FreeHandle, SetControl with another control, its destruction, or until
// another canvas needs the place: at most 4 canvases keep a context before the oldest
// unlocked one gives its context back.
//
// Lock, Unlock and TryLock hide the base canvas's: they guard the lock count with the
// module's CanvasCountLock, so call them through a TControlCanvas.
class VARNEL_API TControlCanvas : public host::TCanvas {
public:
    TControlCanvas() = default;
    ~TControlCanvas() override;
    String ClassName() const override;

    host::TControl* Control() const noexcept { return FControl; }
    // Another control: the context of the old one is let go first.
    void SetControl(host::TControl* Value);
    // Gives the context taken in CreateHandle back to its window and leaves the cache.
    void FreeHandle();

    // A context for drawing on Control, and in WindowHandle the window it belongs to
    // (the caller releases it with ReleaseDC against that window). A windowed control
    // gives a context of its own window (GetDCEx with DCX_CACHE | DCX_CLIPSIBLINGS
    // while it is being designed, else GetDC); raises EOutOfResources when none comes.
    // Any other control gives its parent's context with the viewport origin at the
    // control's (Left, Top) and the clip region cut to its size; raises
    // EInvalidOperation "Control '%s' has no parent window" without a parent.
    static HDC GetDeviceContext(host::TControl* Control, HWND& WindowHandle);

    // Re-entrant lock for drawing from several threads. TryLock takes the lock only
    // when nobody holds or waits for it, and returns false at once otherwise.
    void Lock();
    void Unlock();
    bool TryLock();

    // The context this canvas took and keeps in the cache (0 when none), and its window.
    HDC DeviceContext() const noexcept { return FDeviceContext; }
    HWND DeviceWindow() const noexcept { return FWindowHandle; }

protected:
    void CreateHandle() override;

private:
    host::TControl* FControl = nullptr;
    HDC FDeviceContext = nullptr;
    HWND FWindowHandle = nullptr;
};

// ---- module state -----------------------------------------------------------------------

// Counted initialisation of the module: the first creates CanvasCountLock and
// ControlCanvasList, the matching last finalisation deletes them; finalising more often
// than initialising does nothing. The package DLL calls them when it is loaded and
// unloaded. Safe to call from several threads and from DllMain.
VARNEL_API void InitializeTreeViewModule();
VARNEL_API void FinalizeTreeViewModule();
// How many initialisations are not finalised yet.
VARNEL_API int TreeViewModuleInitCount();
// Every TControlCanvas that holds a context of its own, oldest first; nullptr while the
// module is not initialised.
VARNEL_API TThreadList* ControlCanvasList();

// Gives back the device contexts that the cached canvases hold of a window. A control
// whose window goes (DestroyWnd, RecreateWnd) calls it, so no canvas keeps drawing on the
// context of a window that no longer exists.
VARNEL_API void ReleaseWindowCanvases(HWND Window);

// Initialises the module for one scope (for code that runs without the package's loader).
class TTreeViewModuleScope {
public:
    TTreeViewModuleScope() { InitializeTreeViewModule(); }
    TTreeViewModuleScope(const TTreeViewModuleScope&) = delete;
    TTreeViewModuleScope& operator=(const TTreeViewModuleScope&) = delete;
    ~TTreeViewModuleScope() { FinalizeTreeViewModule(); }
};

}  // namespace varnel
