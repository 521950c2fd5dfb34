// Deleting the tree view (or the form it sits on) from inside its own events, as an
// application closing a page does: every event the control raises while one of its window
// messages runs, through the message that raises it in use. Nothing may touch the control
// after the handler deleted it; a trap fills the freed memory at once, so a later read of
// the dead control crashes and a later write shows.
#include "host/ComCtrls.h"
#include "host/Forms.h"
#include "host/ImgList.h"
#include "host/StdCtrls.h"

#include "DestroyFromEvents.h"

#include <gtest/gtest.h>


using namespace host;

namespace {

// A shown, active form with the tree (A with A1 and A2, B, C) and an edit to take the focus.
struct Scene : vtest::DestroyScene {
    TCustomTreeView* Tree = nullptr;
    TTreeNode *A = nullptr, *A1 = nullptr, *B = nullptr, *C = nullptr;

    Scene() : DestroyScene(320) {
        Tree = new TCustomTreeView(Form);
        Tree->SetParent(Form);
        Tree->SetBounds(8, 8, 280, 210);
        A = Tree->Items()->Add(nullptr, L"A");
        A1 = Tree->Items()->AddChild(A, L"A1");
        Tree->Items()->AddChild(A, L"A2");
        B = Tree->Items()->Add(nullptr, L"B");
        C = Tree->Items()->Add(nullptr, L"C");
        Show(Tree);
    }

    // The middle of a row's text, in client coordinates of the tree.
    POINT On(TTreeNode* n) const {
        const TRect r = n->DisplayRect(true);
        return POINT{(r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2};
    }
    POINT Button(TTreeNode* n) const { return ButtonOn(On(n)); }
    void Key(UINT vk) const {
        ::SendMessageW(Window, WM_KEYDOWN, vk, vtest::KeyLParam(vk, false));
        ::SendMessageW(Window, WM_KEYUP, vk, vtest::KeyLParam(vk, true));
    }
};

using Case = vtest::DestroyCase<Scene>;

const Case kCases[] = {
    {"OnChanging, a click on a row",
     [](Scene& s, auto& kill) { s.Tree->OnChanging = [&kill](TObject*, TTreeNode*, bool&) { kill(); }; },
     [](Scene& s) { s.Click(s.On(s.B)); }},
    {"OnChange, a click on a row",
     [](Scene& s, auto& kill) { s.Tree->OnChange = [&kill](TObject*, TTreeNode*) { kill(); }; },
     [](Scene& s) { s.Click(s.On(s.B)); }},
    {"OnChanging, an arrow key",
     [](Scene& s, auto& kill) {
         s.B->SetSelected(true);
         s.Tree->OnChanging = [&kill](TObject*, TTreeNode*, bool&) { kill(); };
     },
     [](Scene& s) { s.Key(VK_DOWN); }},
    {"OnChange, an arrow key",
     [](Scene& s, auto& kill) {
         s.B->SetSelected(true);
         s.Tree->OnChange = [&kill](TObject*, TTreeNode*) { kill(); };
     },
     [](Scene& s) { s.Key(VK_DOWN); }},
    {"OnChange, delayed to its timer",
     [](Scene& s, auto& kill) {
         s.Tree->SetChangeDelay(1);
         s.Tree->OnChange = [&kill](TObject*, TTreeNode*) { kill(); };
     },
     [](Scene& s) { s.Click(s.On(s.B)); }},
    {"OnExpanding, the right arrow key",
     [](Scene& s, auto& kill) {
         s.A->SetSelected(true);
         s.Tree->OnExpanding = [&kill](TObject*, TTreeNode*, bool&) { kill(); };
     },
     [](Scene& s) { s.Key(VK_RIGHT); }},
    {"OnExpanded, the right arrow key",
     [](Scene& s, auto& kill) {
         s.A->SetSelected(true);
         s.Tree->OnExpanded = [&kill](TObject*, TTreeNode*) { kill(); };
     },
     [](Scene& s) { s.Key(VK_RIGHT); }},
    {"OnCollapsing, the left arrow key",
     [](Scene& s, auto& kill) {
         s.A->Expand(false);
         s.A->SetSelected(true);
         s.Tree->OnCollapsing = [&kill](TObject*, TTreeNode*, bool&) { kill(); };
     },
     [](Scene& s) { s.Key(VK_LEFT); }},
    {"OnCollapsed, the left arrow key",
     [](Scene& s, auto& kill) {
         s.A->Expand(false);
         s.A->SetSelected(true);
         s.Tree->OnCollapsed = [&kill](TObject*, TTreeNode*) { kill(); };
     },
     [](Scene& s) { s.Key(VK_LEFT); }},
    {"OnChange, the program's SetSelected",
     [](Scene& s, auto& kill) { s.Tree->OnChange = [&kill](TObject*, TTreeNode*) { kill(); }; },
     [](Scene& s) { s.B->SetSelected(true); }},
    {"OnExpanded, a click on the button",
     [](Scene& s, auto& kill) { s.Tree->OnExpanded = [&kill](TObject*, TTreeNode*) { kill(); }; },
     [](Scene& s) { s.Click(s.Button(s.A)); }},
    {"OnExpanded, the program's Expand",
     [](Scene& s, auto& kill) { s.Tree->OnExpanded = [&kill](TObject*, TTreeNode*) { kill(); }; },
     [](Scene& s) { s.A->Expand(false); }},
    {"OnCollapsed, a click on the button",
     [](Scene& s, auto& kill) {
         s.A->Expand(false);
         s.Tree->OnCollapsed = [&kill](TObject*, TTreeNode*) { kill(); };
     },
     [](Scene& s) { s.Click(s.Button(s.A)); }},
    {"OnCollapsed, the program's Collapse",
     [](Scene& s, auto& kill) {
         s.A->Expand(false);
         s.Tree->OnCollapsed = [&kill](TObject*, TTreeNode*) { kill(); };
     },
     [](Scene& s) { s.A->Collapse(false); }},
    {"OnDeletion, an item deleted past the nodes",
     [](Scene& s, auto& kill) { s.Tree->OnDeletion = [&kill](TObject*, TTreeNode*) { kill(); }; },
     [](Scene& s) { ::SendMessageW(s.Window, TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(s.A->ItemId())); }},
    {"OnDeletion, a node that OnChange deletes",
     [](Scene& s, auto& kill) {
         s.Tree->OnChange = [](TObject*, TTreeNode* n) {
             if (n) n->Delete();
         };
         s.Tree->OnDeletion = [&kill](TObject*, TTreeNode*) { kill(); };
     },
     [](Scene& s) { s.Click(s.On(s.B)); }},
#if HOST_FLAVOUR >= 40
    {"OnCustomDraw, a paint",
     [](Scene& s, auto& kill) { s.Tree->OnCustomDraw = [&kill](TCustomTreeView*, const TRect&, bool&) { kill(); }; },
     [](Scene& s) { s.Paint(); }},
    {"OnCustomDrawItem, a paint",
     [](Scene& s, auto& kill) {
         s.Tree->OnCustomDrawItem = [&kill](TCustomTreeView*, TTreeNode*, TCustomDrawState, bool&) { kill(); };
     },
     [](Scene& s) { s.Paint(); }},
#endif
    {"OnGetImageIndex, a paint",
     [](Scene& s, auto& kill) {
         s.Tree->SetImages(new TImageList(s.Form, 16, 16));
         s.Tree->OnGetImageIndex = [&kill](TObject*, TTreeNode*) { kill(); };
     },
     [](Scene& s) { s.Paint(); }},
    {"OnGetSelectedIndex, a paint",
     [](Scene& s, auto& kill) {
         s.Tree->SetImages(new TImageList(s.Form, 16, 16));
         s.B->SetSelected(true);
         s.Tree->OnGetSelectedIndex = [&kill](TObject*, TTreeNode*) { kill(); };
     },
     [](Scene& s) { s.Paint(); }},
    {"OnEditing, a label edit that starts",
     [](Scene& s, auto& kill) { s.Tree->OnEditing = [&kill](TObject*, TTreeNode*, bool&) { kill(); }; },
     [](Scene& s) { ::SendMessageW(s.Window, TVM_EDITLABELW, 0, reinterpret_cast<LPARAM>(s.B->ItemId())); }},
    {"OnEdited, a label edit that ends",
     [](Scene& s, auto& kill) { s.Tree->OnEdited = [&kill](TObject*, TTreeNode*, String&) { kill(); }; },
     [](Scene& s) {
         ::SendMessageW(s.Window, TVM_EDITLABELW, 0, reinterpret_cast<LPARAM>(s.B->ItemId()));
         ::SendMessageW(s.Window, TVM_ENDEDITLABELNOW, FALSE, 0);
     }},
    {"OnCompare, a sorted tree renamed by a label edit",
     [](Scene& s, auto& kill) {
         s.Tree->SetSortType(stText);
         s.Tree->OnCompare = [&kill](TObject*, TTreeNode*, TTreeNode*, int, int&) { kill(); };
     },
     [](Scene& s) {
         HWND edit = reinterpret_cast<HWND>(
             ::SendMessageW(s.Window, TVM_EDITLABELW, 0, reinterpret_cast<LPARAM>(s.B->ItemId())));
         ::SetWindowTextW(edit, L"Z");
         ::SendMessageW(s.Window, TVM_ENDEDITLABELNOW, FALSE, 0);
     }},
    {"OnMouseDown",
     [](Scene& s, auto& kill) {
         s.Tree->OnMouseDown = [&kill](TObject*, TMouseButton, TShiftState, int, int) { kill(); };
     },
     [](Scene& s) { s.Click(s.On(s.B)); }},
    {"OnMouseUp",
     [](Scene& s, auto& kill) {
         s.Tree->OnMouseUp = [&kill](TObject*, TMouseButton, TShiftState, int, int) { kill(); };
     },
     [](Scene& s) { s.Click(s.On(s.B)); }},
    {"OnClick",
     [](Scene& s, auto& kill) { s.Tree->OnClick = [&kill](TObject*) { kill(); }; },
     [](Scene& s) { s.Click(s.On(s.B)); }},
    {"OnDblClick",
     [](Scene& s, auto& kill) { s.Tree->OnDblClick = [&kill](TObject*) { kill(); }; },
     [](Scene& s) { s.DoubleClick(s.On(s.B)); }},
    {"OnMouseMove",
     [](Scene& s, auto& kill) { s.Tree->OnMouseMove = [&kill](TObject*, TShiftState, int, int) { kill(); }; },
     [](Scene& s) { s.Mouse(WM_MOUSEMOVE, s.On(s.C), 0); }},
    {"OnKeyDown",
     [](Scene& s, auto& kill) { s.Tree->OnKeyDown = [&kill](TObject*, Word&, TShiftState) { kill(); }; },
     [](Scene& s) { s.Key(VK_DOWN); }},
    {"OnKeyUp",
     [](Scene& s, auto& kill) { s.Tree->OnKeyUp = [&kill](TObject*, Word&, TShiftState) { kill(); }; },
     [](Scene& s) { s.Key(VK_DOWN); }},
    {"OnKeyPress",
     [](Scene& s, auto& kill) { s.Tree->OnKeyPress = [&kill](TObject*, Char&) { kill(); }; },
     [](Scene& s) { ::SendMessageW(s.Window, WM_CHAR, L'b', vtest::KeyLParam('B', false)); }},
    {"OnEnter",
     [](Scene& s, auto& kill) {
         s.Other->SetFocus();
         s.Tree->OnEnter = [&kill](TObject*) { kill(); };
     },
     [](Scene& s) { ::SetFocus(s.Window); }},
    {"OnExit",
     [](Scene& s, auto& kill) {
         s.Tree->SetFocus();
         s.Tree->OnExit = [&kill](TObject*) { kill(); };
     },
     [](Scene& s) { ::SetFocus(s.Other->Handle()); }},
    {"OnResize",
     [](Scene& s, auto& kill) { s.Tree->OnResize = [&kill](TObject*) { kill(); }; },
     [](Scene& s) { ::SetWindowPos(s.Window, nullptr, 0, 0, 200, 150, SWP_NOZORDER | SWP_NOMOVE | SWP_NOACTIVATE); }},
};

}  // namespace

// Each event deletes the control (and, in a second round, its whole form) the first time
// it is raised; the message that raised it runs to its end without touching what went,
// nothing is reported, and the application goes on: a new tree on a new form works.
TEST(TreeViewDestroyedFromItsEvents, NothingTouchesTheControlAfterward) {
    vtest::RunDestroyCases<Scene>(kCases, &Scene::Tree, "tree", [](Scene& after) {
        after.B->SetSelected(true);
        after.Paint();
        EXPECT_EQ(after.Tree->Selected(), after.B);
    });
}

// A handler that makes the control's window again (a setter of a window style) from inside
// the window's own click, while the native control is about to move the selection: the
// old window finishes the click on its own and goes afterwards; the control goes on in
// its new window with its nodes.
TEST(TreeViewDestroyedFromItsEvents, AWindowMadeAgainFromItsOwnEvent) {
    vtest::ExceptionCatcher caught;
    vtest::FreedMemoryTrap trap;
    Scene s;
    const HWND old = s.Window;
    s.Tree->OnChanging = [&](TObject*, TTreeNode*, bool&) {
        if (trap.Sprung()) return;
        s.Tree->SetBorderStyle(bsNone);
        trap.Spring();
    };
    s.Click(s.On(s.B));
    vtest::PumpMessages();
    EXPECT_TRUE(trap.Sprung()) << "OnChanging was not raised";
    EXPECT_TRUE(trap.Untouched());
    trap.Release();
    EXPECT_FALSE(::IsWindow(old));
    ASSERT_TRUE(s.Tree->HandleAllocated());
    EXPECT_NE(s.Tree->WindowHandle(), old);
    EXPECT_EQ(s.Tree->Items()->Count(), 5);
    // The new window's selection is an item of its own (the old window's code did not
    // go on in the new window's state).
    const auto caret = reinterpret_cast<HTREEITEM>(::SendMessageW(s.Tree->WindowHandle(), TVM_GETNEXTITEM, TVGN_CARET, 0));
    EXPECT_TRUE(!caret || s.Tree->Items()->GetNode(caret)) << "the selection is a foreign item";
    s.Window = s.Tree->WindowHandle();
    s.Click(s.On(s.C));
    EXPECT_EQ(s.Tree->Selected(), s.C);
    EXPECT_EQ(caught.Count(), 0u);
}
