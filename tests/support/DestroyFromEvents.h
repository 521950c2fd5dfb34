#pragma once
// Deleting a tree control (or the form it sits on) from inside one of its own events, as an
// application closing a page does. A suite keeps a table of cases, each arming a handler
// that deletes and acting so that the window raises the event; RunDestroyCases runs every
// case once deleting the control and once deleting its form, with a trap over the freed
// memory, so a later read of the dead control crashes and a later write shows.
//
//   struct Scene : vtest::DestroyScene { TMyTree* Tree; Scene() : DestroyScene(320) { ... Show(Tree); } };
//   const vtest::DestroyCase<Scene> kCases[] = {{"OnClick", arm, act}, ...};
//   vtest::RunDestroyCases<Scene>(kCases, &Scene::Tree, "tree", [](Scene& s) { ...works... });

#include "FreedMemory.h"
#include "Support.h"

#include "host/Forms.h"
#include "host/StdCtrls.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <functional>
#include <span>
#include <string>
#include <utility>

namespace vtest {

// A form with an edit to take the focus beside the control, which the derived scene makes
// and then shows. Input goes to the control's window by its handle, which stays valid to
// hold after the control went.
struct DestroyScene {
    host::TForm* Form = nullptr;
    host::TEdit* Other = nullptr;
    HWND Window = nullptr;

    explicit DestroyScene(int formWidth) {
        Form = new host::TForm(nullptr);
        Form->SetBounds(60, 60, formWidth, 300);
        Other = new host::TEdit(Form);
        Other->SetParent(Form);
        Other->SetBounds(8, 230, 100, 24);
    }
    ~DestroyScene() { delete Form; }
    DestroyScene(const DestroyScene&) = delete;
    DestroyScene& operator=(const DestroyScene&) = delete;

    // The form shown and active, and the control's window kept.
    void Show(host::TWinControl* control) {
        ShowAndActivate(Form);
        Window = control->Handle();
    }
    void Mouse(UINT msg, POINT p, WPARAM keys) const {
        POINT screen = p;
        ::ClientToScreen(Window, &screen);
        ::SetCursorPos(screen.x, screen.y);
        ::SendMessageW(Window, msg, keys, PointLParam(p.x, p.y));
    }
    void Click(POINT p) const {
        Mouse(WM_LBUTTONDOWN, p, MK_LBUTTON);
        Mouse(WM_LBUTTONUP, p, 0);
    }
    void DoubleClick(POINT p) const {
        Click(p);
        Mouse(WM_LBUTTONDBLCLK, p, MK_LBUTTON);
        Mouse(WM_LBUTTONUP, p, 0);
    }
    // The middle of a row's expand button, as the native control finds it.
    POINT ButtonOn(POINT row) const { return TreeButtonOnRow(Window, row); }
    void Paint() const {
        ::InvalidateRect(Window, nullptr, TRUE);
        ::UpdateWindow(Window);
    }
};

// A case installs a handler that calls kill(), then makes the window raise the event.
template <class Scene>
struct DestroyCase {
    const char* Name;
    std::function<void(Scene&, const std::function<void()>& kill)> Arm;
    std::function<void(Scene&)> Act;
};

// Each event deletes the control (and, in a second round, its whole form) the first time
// it is raised; the message that raised it runs to its end without touching what went,
// nothing is reported, and the application goes on: `after` checks a new scene works.
// `control` is the scene's member holding the control, `what` its word in a failure.
template <class Scene, class Control>
void RunDestroyCases(std::span<const DestroyCase<Scene>> cases, Control* Scene::*control, const char* what,
                     const std::function<void(Scene&)>& after) {
    for (bool wholeForm : {false, true}) {
        for (const DestroyCase<Scene>& c : cases) {
            SCOPED_TRACE(std::string(c.Name) + " deletes the " + (wholeForm ? std::string("form") : what));
            ExceptionCatcher caught;
            FreedMemoryTrap trap;
            auto* scene = new Scene;
            bool killed = false;
            const std::function<void()> kill = [&] {
                if (std::exchange(killed, true)) return;
                if (wholeForm) {
                    delete scene->Form;
                    scene->Form = nullptr;
                } else {
                    delete (scene->*control);
                }
                scene->*control = nullptr;
                trap.Spring();
            };
            c.Arm(*scene, kill);
            c.Act(*scene);
            PumpUntil([&] { return killed; }, 1000);
            EXPECT_TRUE(killed) << "the event was not raised";
            EXPECT_TRUE(trap.Untouched());
            trap.Release();
            EXPECT_FALSE(::IsWindow(scene->Window));
            EXPECT_EQ(caught.Count(), 0u) << (caught.Count() ? caught.Exceptions()[0].Message : "");
            if (scene->Form) {
                EXPECT_EQ(scene->Form->ControlCount(), 1);  // only the edit is left
            }
            delete scene;
            PumpMessages();

            Scene fresh;
            after(fresh);
        }
    }
}

}  // namespace vtest
