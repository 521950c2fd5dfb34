#pragma once
// The tree view module's canvas utilities: a canvas bound to a control that shares a
// small, locked cache of device contexts with every other such canvas, a list guarded
// by a lock, and the module-wide state behind them.
//
// Locks, and who may wait for whom, in the order they are taken:
// - each canvas has its own lock (the base canvas's Lock), held by a thread while it
//   draws on that canvas;
// - the host's canvas registry lock, under which a canvas takes and gives back contexts
//   (its hooks below run under it);
// - the module's state lock, held shared while a canvas uses the list, so the module's
//   finalisation cannot delete the list under it;
// - the canvas list (ControlCanvasList) has the lock of its TThreadList; nothing that
//   holds it takes a context;
// - CanvasCountLock guards the lock counts of all canvases: it is the host canvas's count
//   lock, one lock for every canvas however it is locked, and it lives as long as the
//   host library, so the module's unload cannot take it away from a canvas.
// A thread holding a canvas lock may take the locks after it (its canvas needs a
// context). The holder of the registry or the list lock never waits for a canvas lock:
// it takes only a canvas whose count is 0, deciding and taking under CanvasCountLock
// (TryLock). All of them are re-entrant.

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

// A canvas bound to a control (the host's TControlCanvas: the context of the control's
// window, or of its parent's window moved and clipped to the control, kept until
// FreeHandle, SetControl with another control, its destruction or the teardown of that
// window) whose context is kept in the module's cache: at most 4 canvases keep a context
// before the oldest unlocked one gives its context back. GetDeviceContext, Lock, Unlock
// and TryLock are the host canvas's.
class VARNEL_API TControlCanvas : public host::TControlCanvas {
public:
    TControlCanvas() = default;
    ~TControlCanvas() override;
    String ClassName() const override;

protected:
    // Makes room in the cache, joins it, leaves it.
    void ContextWanted() override;
    void ContextTaken() override;
    void ContextReleasing() override;
};

// ---- colours -----------------------------------------------------------------------------

// The text colour of the selected row on its background (SelectedBackgroundColor): the
// inverse of the colour value as stored (a system colour is not resolved first), unless
// that is too close to the background to read. Then the text is black on a light
// background and white on a dark one. Close means that the lumas of the inverse and of
// the resolved background, (299 R + 587 G + 114 B) / 1000 each, differ by less than 64;
// light that the background's is 128 or more.
VARNEL_API host::TColor SelectedTextColor(host::TColor Background);

// ---- module state -----------------------------------------------------------------------

// Counted initialisation of the module: the first creates ControlCanvasList, the matching
// last finalisation deletes it (waiting for the canvases using it); finalising more often
// than initialising does nothing. The package DLL calls them when it is loaded and
// unloaded. Safe to call from several threads and from DllMain.
VARNEL_API void InitializeTreeViewModule();
VARNEL_API void FinalizeTreeViewModule();
// How many initialisations are not finalised yet.
VARNEL_API int TreeViewModuleInitCount();
// Every TControlCanvas that holds a context of its own, oldest first; nullptr while the
// module is not initialised.
VARNEL_API TThreadList* ControlCanvasList();

// Initialises the module for one scope (for code that runs without the package's loader).
class TTreeViewModuleScope {
public:
    TTreeViewModuleScope() { InitializeTreeViewModule(); }
    TTreeViewModuleScope(const TTreeViewModuleScope&) = delete;
    TTreeViewModuleScope& operator=(const TTreeViewModuleScope&) = delete;
    ~TTreeViewModuleScope() { FinalizeTreeViewModule(); }
};

}  // namespace varnel
