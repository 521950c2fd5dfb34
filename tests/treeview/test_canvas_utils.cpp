// The tree view module's canvas utilities: the shared cache of device contexts, the
// canvas locks, the guarded list, the contexts of windowed and non-windowed controls and
// the counted initialisation of the module.

#include "treeview/CanvasUtils.h"
#include "treeview/VarnelView.h"

#include "host/Controls.h"
#include "host/Graphics.h"
#include "host/SysUtils.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <array>
#include <functional>
#include <future>
#include <memory>
#include <thread>
#include <vector>

namespace {

using host::String;
using varnel::ControlCanvasList;
using varnel::TControlCanvas;
using varnel::TThreadList;
using varnel::TThreadListLock;

// A top-level window to draw on (no form needed for device contexts).
class TTestWindow : public host::TWinControl {
public:
    explicit TTestWindow(bool visible) : TWinControl(nullptr), FVisible(visible) {}

protected:
    void CreateParams(host::TCreateParams& Params) override {
        TWinControl::CreateParams(Params);
        Params.Style = WS_POPUP | WS_CLIPCHILDREN | (FVisible ? WS_VISIBLE : 0);
        Params.ExStyle |= WS_EX_TOOLWINDOW | WS_EX_NOACTIVATE;
        Params.WndParent = nullptr;
    }

private:
    bool FVisible;
};

// The visible window of the tests, made once per process and never destroyed: hiding a
// window under Wine without a window manager waits two seconds for it to be unmapped,
// while the end of the process takes it away at no cost.
TTestWindow& SharedWindow() {
    static TTestWindow* window = [] {
        auto* w = new TTestWindow(true);
        w->SetBounds(40, 40, 200, 160);
        w->HandleNeeded();
        return w;
    }();
    return *window;
}

// A child window to put controls on.
class TTestPanel : public host::TWinControl {
public:
    using TWinControl::TWinControl;
};

// A control without a window of its own, drawn on its parent's window.
class TTestGraphic : public host::TControl {
public:
    using TControl::TControl;
};

std::vector<void*> CachedCanvases() {
    TThreadListLock lock(*ControlCanvasList());
    std::vector<void*> items;
    for (int i = 0; i < lock.List()->Count(); ++i) items.push_back(lock.List()->Items(i));
    return items;
}

// Some tests take the module down and up again; whatever happens, it is left as the
// package's loader left it.
class ModuleCountRestorer {
public:
    ModuleCountRestorer() : FCount(varnel::TreeViewModuleInitCount()) {}
    ~ModuleCountRestorer() {
        while (varnel::TreeViewModuleInitCount() < FCount) varnel::InitializeTreeViewModule();
        while (varnel::TreeViewModuleInitCount() > FCount) varnel::FinalizeTreeViewModule();
    }

private:
    int FCount;
};

class CanvasUtils : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_NE(ControlCanvasList(), nullptr) << "the package's load initialises the module";
        ASSERT_TRUE(CachedCanvases().empty());
        Window = &SharedWindow();
        ASSERT_TRUE(IsWindowVisible(Window->Handle()));
        for (auto& c : Canvases) {
            c = std::make_unique<TControlCanvas>();
            c->SetControl(Window);
        }
    }
    void TearDown() override {
        for (auto& c : Canvases) c.reset();
        EXPECT_TRUE(CachedCanvases().empty()) << "a destroyed canvas leaves the cache";
    }

    // Makes canvas i take a context (through the base canvas asking CreateHandle).
    void Take(int i) { ASSERT_NE(Canvases[i]->Handle(), nullptr) << "canvas " << i; }

    std::vector<void*> Expected(const std::vector<int>& indexes) const {
        std::vector<void*> v;
        for (int i : indexes) v.push_back(Canvases[i].get());
        return v;
    }

    TTestWindow* Window = nullptr;
    std::array<std::unique_ptr<TControlCanvas>, 7> Canvases;
};

// ---- the cache of contexts ---------------------------------------------------------------

TEST_F(CanvasUtils, FifthCanvasFreesTheOldestUnlockedOne) {
    struct Case {
        std::vector<int> Locked;  // of the first four
        int Freed;                // -1: none
        std::vector<int> Cached;  // the cache afterwards, oldest first
    };
    const Case cases[] = {
        {{}, 0, {1, 2, 3, 4}},
        {{0}, 1, {0, 2, 3, 4}},
        {{0, 1, 2}, 3, {0, 1, 2, 4}},
        {{1, 3}, 0, {1, 2, 3, 4}},
        {{0, 1, 2, 3}, -1, {0, 1, 2, 3, 4}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "locked " << ::testing::PrintToString(c.Locked));
        for (int i = 0; i < 4; ++i) Take(i);
        ASSERT_EQ(CachedCanvases(), Expected({0, 1, 2, 3}));
        for (int i : c.Locked) Canvases[i]->Lock();
        Take(4);
        EXPECT_EQ(CachedCanvases(), Expected(c.Cached));
        for (int i = 0; i < 4; ++i) {
            const bool freed = i == c.Freed;
            EXPECT_EQ(Canvases[i]->DeviceContext() == nullptr, freed) << "canvas " << i;
            EXPECT_EQ(Canvases[i]->HandleAllocated(), !freed) << "canvas " << i;
            const bool locked = std::count(c.Locked.begin(), c.Locked.end(), i) != 0;
            EXPECT_EQ(Canvases[i]->LockCount(), locked ? 1 : 0) << "canvas " << i << ": the freed one is unlocked again";
        }
        for (int i : c.Locked) Canvases[i]->Unlock();
        for (auto& canvas : Canvases) canvas->FreeHandle();
        ASSERT_TRUE(CachedCanvases().empty());
    }
}

TEST_F(CanvasUtils, CacheGrowsOnlyWhileItsCanvasesAreLocked) {
    for (int i = 0; i < 4; ++i) {
        Take(i);
        Canvases[i]->Lock();
    }
    Take(4);
    Canvases[4]->Lock();
    Take(5);
    EXPECT_EQ(CachedCanvases(), Expected({0, 1, 2, 3, 4, 5}));
    // An unlocked newcomer is the first to go when the next one comes.
    Take(6);
    EXPECT_EQ(CachedCanvases(), Expected({0, 1, 2, 3, 4, 6}));
    for (int i = 0; i < 5; ++i) Canvases[i]->Unlock();
    // One context goes back per new one: the cache shrinks no further by itself.
    Take(5);
    EXPECT_EQ(CachedCanvases(), Expected({1, 2, 3, 4, 6, 5}));
    // A canvas that keeps its context does not move in the order.
    Take(2);
    EXPECT_EQ(CachedCanvases(), Expected({1, 2, 3, 4, 6, 5}));
    Take(0);
    EXPECT_EQ(CachedCanvases(), Expected({2, 3, 4, 6, 5, 0}));
}

TEST_F(CanvasUtils, CanvasLockedByAnotherThreadKeepsItsContext) {
    for (int i = 0; i < 4; ++i) Take(i);
    std::promise<void> locked, release;
    // Locked through a pointer to the host's canvas: one lock, however it is taken.
    host::TCanvas* base = Canvases[0].get();
    std::thread holder([&] {
        base->Lock();
        locked.set_value();
        release.get_future().wait();
        base->Unlock();
    });
    locked.get_future().wait();
    EXPECT_FALSE(Canvases[0]->TryLock());
    Take(4);  // must not wait for the holder
    EXPECT_EQ(CachedCanvases(), Expected({0, 2, 3, 4}));
    release.set_value();
    holder.join();
    EXPECT_EQ(Canvases[0]->LockCount(), 0);
}

TEST_F(CanvasUtils, FreeHandleReleasesAndLeavesTheCache) {
    TControlCanvas& canvas = *Canvases[0];
    Take(0);
    ASSERT_NE(canvas.DeviceContext(), nullptr);
    EXPECT_EQ(canvas.DeviceWindow(), Window->Handle());
    EXPECT_EQ(CachedCanvases(), Expected({0}));
    canvas.FreeHandle();
    EXPECT_EQ(canvas.DeviceContext(), nullptr);
    EXPECT_EQ(canvas.DeviceWindow(), nullptr);
    EXPECT_FALSE(canvas.HandleAllocated());
    EXPECT_TRUE(CachedCanvases().empty());
    canvas.FreeHandle();  // nothing held: nothing happens
    EXPECT_TRUE(CachedCanvases().empty());
    // Drawing takes a context again.
    canvas.FillRect(host::TRect{0, 0, 4, 4});
    EXPECT_EQ(CachedCanvases(), Expected({0}));
}

// ---- the teardown of a window -----------------------------------------------------------

// A control on the shared window whose window the tests destroy and make again.
std::unique_ptr<varnel::TVarnelView> MakeView(host::TWinControl* parent) {
    auto view = std::make_unique<varnel::TVarnelView>(nullptr);
    view->SetParent(parent);
    view->SetBounds(10, 10, 120, 100);
    view->HandleNeeded();
    return view;
}

TEST_F(CanvasUtils, AWindowThatGoesTakesItsContextsOutOfTheCache) {
    // The control sits on a panel of the shared window, so that the panel's window can
    // go too.
    TTestPanel panel(nullptr);
    panel.SetParent(Window);
    panel.SetBounds(0, 0, 150, 130);
    struct Way {
        const char* Name;
        std::function<void(std::unique_ptr<varnel::TVarnelView>&)> Go;
    };
    const Way ways[] = {
        {"a setter of the control re-creates it", [](auto& view) { view->SetWidthOutline(40); }},
        {"RecreateWnd", [](auto& view) { view->RecreateWnd(); }},
        {"its parent's window is made again", [&panel](auto&) { panel.RecreateWnd(); }},
        {"DestroyWindow (WM_NCDESTROY only)", [](auto& view) { ASSERT_TRUE(::DestroyWindow(view->Handle())); }},
        {"the control is destroyed", [](auto& view) { view.reset(); }},
    };
    // The canvases' fonts, pens and brushes are made once, so that the counts below see
    // the contexts only.
    for (int i : {0, 1}) {
        Take(i);
        Canvases[i]->FreeHandle();
    }
    Take(2);  // a canvas of the shared window, which stays
    for (const Way& way : ways) {
        SCOPED_TRACE(way.Name);
        const int gdiWithoutView = host::GdiObjectCount();
        auto view = MakeView(&panel);
        const int gdiWithView = host::GdiObjectCount();
        for (int i : {0, 1}) {
            Canvases[i]->SetControl(view.get());
            Take(i);
        }
        const HWND old = view->Handle();
        ASSERT_EQ(Canvases[0]->DeviceWindow(), old);
        ASSERT_EQ(CachedCanvases(), Expected({2, 0, 1}));
        EXPECT_EQ(host::GdiObjectCount(), gdiWithView + 2) << "a cached context is counted";

        way.Go(view);
        const int gdiBefore = view ? gdiWithView : gdiWithoutView;
        for (int i : {0, 1}) {
            EXPECT_EQ(Canvases[i]->DeviceContext(), nullptr) << "canvas " << i;
            EXPECT_FALSE(Canvases[i]->HandleAllocated()) << "canvas " << i;
        }
        EXPECT_EQ(CachedCanvases(), Expected({2}));
        EXPECT_EQ(host::GdiObjectCount(), gdiBefore);
        EXPECT_NE(Canvases[2]->DeviceContext(), nullptr);

        if (view) {
            // Drawing again takes a context of the window that is there now.
            Take(0);
            EXPECT_NE(Canvases[0]->DeviceWindow(), old);
            EXPECT_EQ(Canvases[0]->DeviceWindow(), view->Handle());
            EXPECT_EQ(WindowFromDC(Canvases[0]->Handle()), view->Handle());
        }
        for (int i : {0, 1}) Canvases[i]->SetControl(nullptr);
    }
}

TEST_F(CanvasUtils, AHeldCanvasKeepsItsContextUntilItsLastUnlock) {
    // The window goes while the canvas is held: the teardown leaves it its context (the
    // holder may be drawing), and the holder's last Unlock gives it back.
    enum Holder { ThisThread, AnotherThread, AnotherThreadThroughTheBase };
    for (const Holder holder : {ThisThread, AnotherThread, AnotherThreadThroughTheBase}) {
        SCOPED_TRACE(holder == ThisThread ? "this thread, twice" : holder == AnotherThread ? "another thread"
                                                                                           : "another thread, through a base pointer");
        auto view = MakeView(Window);
        TControlCanvas& canvas = *Canvases[0];
        canvas.SetControl(view.get());
        Take(0);
        const HDC dc = canvas.DeviceContext();
        const int gdiBefore = host::GdiObjectCount() - 1;

        std::promise<void> locked, release;
        std::thread other;
        if (holder == ThisThread) {
            canvas.Lock();
            canvas.Lock();
        } else {
            other = std::thread([&] {
                host::TCanvas* base = &canvas;
                if (holder == AnotherThreadThroughTheBase) base->Lock();
                else canvas.Lock();
                locked.set_value();
                release.get_future().wait();
                if (holder == AnotherThreadThroughTheBase) base->Unlock();
                else canvas.Unlock();
            });
            locked.get_future().wait();
        }

        view->SetWidthOutline(40);  // the window goes and comes again
        EXPECT_EQ(canvas.DeviceContext(), dc) << "taken away from its holder";
        EXPECT_EQ(CachedCanvases(), Expected({0}));

        if (holder == ThisThread) {
            canvas.Unlock();
            EXPECT_EQ(canvas.DeviceContext(), dc) << "the canvas is still held";
            canvas.Unlock();
        } else {
            release.set_value();
            other.join();
        }
        EXPECT_EQ(canvas.LockCount(), 0);
        EXPECT_EQ(canvas.DeviceContext(), nullptr);
        EXPECT_FALSE(canvas.HandleAllocated());
        EXPECT_TRUE(CachedCanvases().empty());
        EXPECT_EQ(host::GdiObjectCount(), gdiBefore);
        // The canvas draws on the new window.
        Take(0);
        EXPECT_EQ(canvas.DeviceWindow(), view->Handle());
        canvas.SetControl(nullptr);
    }
}

TEST_F(CanvasUtils, SetControlToAnotherControlFreesTheHandle) {
    TTestWindow other(false);
    other.SetBounds(300, 40, 50, 50);
    TControlCanvas& canvas = *Canvases[0];
    Take(0);
    const HDC dc = canvas.DeviceContext();
    canvas.SetControl(Window);  // the same control: kept
    EXPECT_EQ(canvas.DeviceContext(), dc);
    canvas.SetControl(&other);
    EXPECT_EQ(canvas.Control(), &other);
    EXPECT_EQ(canvas.DeviceContext(), nullptr);
    EXPECT_TRUE(CachedCanvases().empty());
    Take(0);
    EXPECT_EQ(canvas.DeviceWindow(), other.Handle());
    EXPECT_EQ(WindowFromDC(canvas.Handle()), other.Handle());
    canvas.SetControl(nullptr);
    EXPECT_TRUE(CachedCanvases().empty());
    // Without a control the canvas has no context to offer.
    EXPECT_THROW(canvas.Handle(), host::EInvalidOperation);
}

TEST_F(CanvasUtils, ContextSetFromOutsideIsNotCachedNorReleased) {
    // How the control paints during a notification: the context is the platform's.
    host::gdi::MemoryDC memory;
    TControlCanvas& canvas = *Canvases[0];
    canvas.SetHandle(memory.Get());
    EXPECT_EQ(canvas.Handle(), memory.Get());
    EXPECT_TRUE(CachedCanvases().empty());
    canvas.FreeHandle();
    EXPECT_TRUE(canvas.HandleAllocated());
    canvas.SetHandle(nullptr);
    EXPECT_TRUE(CachedCanvases().empty());
}

// ---- locks -------------------------------------------------------------------------------

TEST_F(CanvasUtils, LockIsReentrantOnItsThread) {
    TControlCanvas& canvas = *Canvases[0];
    canvas.Lock();
    canvas.Lock();
    EXPECT_EQ(canvas.LockCount(), 2);
    EXPECT_FALSE(canvas.TryLock()) << "a held canvas is not free, whoever asks";
    canvas.Unlock();
    EXPECT_EQ(canvas.LockCount(), 1);
    canvas.Unlock();
    EXPECT_EQ(canvas.LockCount(), 0);
    ASSERT_TRUE(canvas.TryLock());
    EXPECT_EQ(canvas.LockCount(), 1);
    canvas.Unlock();
    EXPECT_EQ(canvas.LockCount(), 0);
}

TEST_F(CanvasUtils, TryLockFromAnotherThreadFailsAtOnceWhileHeld) {
    TControlCanvas& canvas = *Canvases[0];
    auto tryLockElsewhere = [&] {
        return std::async(std::launch::async, [&] {
            const bool got = canvas.TryLock();
            if (got) canvas.Unlock();
            return got;
        }).get();
    };
    canvas.Lock();
    EXPECT_FALSE(tryLockElsewhere());
    // A thread waiting in Lock counts too: TryLock still fails without waiting.
    std::thread waiter([&] {
        canvas.Lock();
        canvas.Unlock();
    });
    while (canvas.LockCount() < 2) std::this_thread::yield();
    EXPECT_FALSE(tryLockElsewhere());
    canvas.Unlock();
    waiter.join();
    EXPECT_EQ(canvas.LockCount(), 0);
    EXPECT_TRUE(tryLockElsewhere());
    EXPECT_EQ(canvas.LockCount(), 0);
}

// ---- TThreadList -------------------------------------------------------------------------

TEST(ThreadList, AddKeepsOneEntryPerItem) {
    TThreadList list;
    int a = 0, b = 0;
    list.Add(&a);
    list.Add(&b);
    list.Add(&a);
    {
        TThreadListLock lock(list);
        ASSERT_EQ(lock.List()->Count(), 2);
        EXPECT_EQ(lock.List()->Items(0), &a);
        EXPECT_EQ(lock.List()->Items(1), &b);
    }
    list.Remove(&a);
    list.Remove(&a);  // absent: nothing happens
    {
        TThreadListLock lock(list);
        ASSERT_EQ(lock.List()->Count(), 1);
        EXPECT_EQ(lock.List()->Items(0), &b);
    }
    list.Clear();
    TThreadListLock lock(list);
    EXPECT_EQ(lock.List()->Count(), 0);
}

TEST(ThreadList, LockIsReentrantAndKeepsOtherThreadsOut) {
    TThreadList list;
    int a = 0, b = 0;
    host::TList* items = list.LockList();
    {
        TThreadListLock again(list);  // the same thread enters again
        EXPECT_EQ(again.List(), items);
        list.Add(&a);  // and so do Add and Remove
    }
    std::promise<void> started;
    std::thread other([&] {
        started.set_value();
        list.Add(&b);  // waits until the list is unlocked
    });
    started.get_future().wait();
    EXPECT_EQ(items->Count(), 1);
    list.UnlockList();
    other.join();
    TThreadListLock lock(list);
    EXPECT_EQ(lock.List()->Count(), 2);
}

// ---- contexts of controls ------------------------------------------------------------------

TEST_F(CanvasUtils, WindowedControlGivesAContextOfItsWindow) {
    struct Restore {
        TTestWindow* W;
        ~Restore() { W->SetDesigning(false); }
    } restore{Window};
    for (const bool designing : {false, true}) {
        SCOPED_TRACE(designing ? "designing" : "running");
        Window->SetDesigning(designing);
        HWND owner = nullptr;
        const HDC dc = TControlCanvas::GetDeviceContext(Window, owner);
        ASSERT_NE(dc, nullptr);
        EXPECT_EQ(owner, Window->Handle());
        EXPECT_EQ(WindowFromDC(dc), Window->Handle());
        RECT clip{};
        EXPECT_NE(GetClipBox(dc, &clip), ERROR);
        EXPECT_EQ(clip.right - clip.left, 200);
        EXPECT_EQ(clip.bottom - clip.top, 160);
        EXPECT_EQ(ReleaseDC(owner, dc), 1);
    }
    // A window not made yet is made for the purpose.
    TTestWindow hidden(false);
    hidden.SetBounds(300, 40, 60, 50);
    ASSERT_FALSE(hidden.HandleAllocated());
    HWND owner = nullptr;
    const HDC dc = TControlCanvas::GetDeviceContext(&hidden, owner);
    ASSERT_NE(dc, nullptr);
    EXPECT_TRUE(hidden.HandleAllocated());
    EXPECT_EQ(owner, hidden.Handle());
    EXPECT_EQ(WindowFromDC(dc), hidden.Handle());
    ReleaseDC(owner, dc);
}

TEST_F(CanvasUtils, NonWindowedControlDrawsOnItsParentMovedAndClipped) {
    TTestGraphic graphic(nullptr);
    graphic.SetName(L"Graphic1");
    graphic.SetBounds(10, 20, 30, 40);
    graphic.SetParent(Window);

    HWND owner = nullptr;
    const HDC dc = TControlCanvas::GetDeviceContext(&graphic, owner);
    ASSERT_NE(dc, nullptr);
    EXPECT_EQ(owner, Window->Handle());
    EXPECT_EQ(WindowFromDC(dc), Window->Handle());
    POINT origin{};
    GetViewportOrgEx(dc, &origin);
    EXPECT_EQ(origin.x, 10);
    EXPECT_EQ(origin.y, 20);
    RECT clip{};
    EXPECT_NE(GetClipBox(dc, &clip), ERROR);
    EXPECT_EQ(clip.left, 0);
    EXPECT_EQ(clip.top, 0);
    EXPECT_EQ(clip.right, 30);
    EXPECT_EQ(clip.bottom, 40);
    ReleaseDC(owner, dc);

    // Drawing through a canvas bound to it paints inside its bounds on the parent only.
    TControlCanvas& canvas = *Canvases[0];
    canvas.SetControl(&graphic);
    canvas.Brush()->SetColor(host::clRed);
    canvas.FillRect(host::TRect{-50, -50, 500, 500});
    EXPECT_EQ(canvas.DeviceWindow(), Window->Handle());
    GdiFlush();
    HDC check = GetDC(Window->Handle());
    struct Probe {
        int X, Y;
        bool Red;
    };
    const Probe probes[] = {{10, 20, true}, {39, 59, true}, {25, 40, true},  {9, 20, false},
                            {10, 19, false}, {40, 40, false}, {25, 60, false}, {0, 0, false}};
    for (const Probe& p : probes)
        EXPECT_EQ(GetPixel(check, p.X, p.Y) == RGB(255, 0, 0), p.Red) << "at " << p.X << "," << p.Y;
    ReleaseDC(Window->Handle(), check);
}

TEST_F(CanvasUtils, NonWindowedControlWithoutParentRaises) {
    TTestGraphic graphic(nullptr);
    graphic.SetName(L"Graphic1");
    HWND owner = nullptr;
    try {
        TControlCanvas::GetDeviceContext(&graphic, owner);
        ADD_FAILURE() << "no exception";
    } catch (const host::EInvalidOperation& e) {
        EXPECT_EQ(e.Message(), String(L"Control 'Graphic1' has no parent window"));
    }
    EXPECT_EQ(owner, nullptr);

    // Through the canvas: nothing is cached and the list is not left locked.
    TControlCanvas& canvas = *Canvases[0];
    canvas.SetControl(&graphic);
    EXPECT_THROW(canvas.FillRect(host::TRect{0, 0, 1, 1}), host::EInvalidOperation);
    EXPECT_EQ(canvas.DeviceContext(), nullptr);
    std::thread([] { EXPECT_TRUE(CachedCanvases().empty()); }).join();
    canvas.SetControl(nullptr);
}

// ---- the module's counted initialisation ---------------------------------------------------

TEST(TreeViewModule, OnlyTheLastFinalisationDeletesTheState) {
    ModuleCountRestorer restore;
    ASSERT_EQ(varnel::TreeViewModuleInitCount(), 1) << "the package's load initialises once";
    TThreadList* const list = ControlCanvasList();
    ASSERT_NE(list, nullptr);

    varnel::InitializeTreeViewModule();
    varnel::InitializeTreeViewModule();
    EXPECT_EQ(varnel::TreeViewModuleInitCount(), 3);
    EXPECT_EQ(ControlCanvasList(), list) << "only the first initialisation creates";
    varnel::FinalizeTreeViewModule();
    varnel::FinalizeTreeViewModule();
    EXPECT_EQ(varnel::TreeViewModuleInitCount(), 1);
    EXPECT_EQ(ControlCanvasList(), list) << "the package still holds the module";

    varnel::FinalizeTreeViewModule();  // the package's own
    EXPECT_EQ(varnel::TreeViewModuleInitCount(), 0);
    EXPECT_EQ(ControlCanvasList(), nullptr);
    varnel::FinalizeTreeViewModule();  // one too many: nothing happens
    EXPECT_EQ(varnel::TreeViewModuleInitCount(), 0);

    {
        varnel::TTreeViewModuleScope scope;
        EXPECT_EQ(varnel::TreeViewModuleInitCount(), 1);
        ASSERT_NE(ControlCanvasList(), nullptr);
        // The new state works: a canvas takes a context and is cached.
        TTestWindow window(false);
        window.SetBounds(40, 40, 20, 20);
        TControlCanvas canvas;
        canvas.SetControl(&window);
        canvas.FillRect(host::TRect{0, 0, 2, 2});
        EXPECT_EQ(CachedCanvases().size(), 1u);
        ASSERT_TRUE(canvas.TryLock());
        canvas.Unlock();
    }
    EXPECT_EQ(varnel::TreeViewModuleInitCount(), 0);
    EXPECT_EQ(ControlCanvasList(), nullptr);
}

TEST(TreeViewModule, CanvasesGoOnAcrossTheModulesUnload) {
    ModuleCountRestorer restore;
    TTestWindow window(false);
    window.SetBounds(40, 40, 20, 20);
    TControlCanvas cached, held;
    for (TControlCanvas* canvas : {&cached, &held}) {
        canvas->SetControl(&window);
        canvas->FillRect(host::TRect{0, 0, 2, 2});
    }
    ASSERT_EQ(CachedCanvases().size(), 2u);
    std::promise<void> locked, release;
    std::thread holder([&] {
        host::TCanvas* base = &held;
        base->Lock();
        locked.set_value();
        release.get_future().wait();
        base->Unlock();
    });
    locked.get_future().wait();

    // The package goes while one canvas is held and another keeps a context.
    while (varnel::TreeViewModuleInitCount() > 0) varnel::FinalizeTreeViewModule();
    ASSERT_EQ(ControlCanvasList(), nullptr);
    EXPECT_FALSE(held.TryLock()) << "the lock counts are decided as before the unload";
    cached.FreeHandle();
    EXPECT_EQ(cached.DeviceContext(), nullptr);
    cached.FillRect(host::TRect{0, 0, 2, 2});  // without the module: kept, outside any cache
    EXPECT_NE(cached.DeviceContext(), nullptr);

    varnel::InitializeTreeViewModule();
    EXPECT_TRUE(CachedCanvases().empty()) << "the new cache knows none of the old contexts";
    release.set_value();
    holder.join();
    ASSERT_TRUE(held.TryLock());
    held.Unlock();
    for (TControlCanvas* canvas : {&cached, &held}) canvas->FreeHandle();
    held.FillRect(host::TRect{0, 0, 2, 2});
    EXPECT_EQ(CachedCanvases(), std::vector<void*>{&held});
    held.FreeHandle();
    EXPECT_TRUE(CachedCanvases().empty());
}

}  // namespace
