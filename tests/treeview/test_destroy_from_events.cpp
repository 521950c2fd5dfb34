// Deleting the control (or the form it sits on) from inside its own events, as an
// application closing a page does: the painting events of a real paint, the state events
// of a toggle that the application starts from a click, the mouse events, the selection
// and expansion events of the user's gestures and of the program's calls, and the events
// an accessibility client's calls lead to (a state read, a selection, a default action of
// a row, of the editor or of its list). Nothing may touch the control after the handler
// deleted it; a trap fills the freed memory at once, so a later read of the dead control
// crashes and a later write shows. A client's call during which the control went hears
// RPC_E_DISCONNECTED, as every later call of the cut-off object does.
#include "ChildVariant.h"
#include "DestroyFromEvents.h"
#include "TreeText.h"
#include "inplace/VarnelEdit.h"
#include "treeview/VarnelView.h"

#include "host/StdCtrls.h"

#include <gtest/gtest.h>

#include <windows.h>
#include <ole2.h>
#include <oleacc.h>

#include <memory>

using namespace varnel;
using vtest::Child;
using host::TRect;

namespace {

// An accessible object as a client holds it: one reference, released at the end.
struct ReleaseCom {
    void operator()(IUnknown* p) const { p->Release(); }
};
using Accessible = std::unique_ptr<IAccessible, ReleaseCom>;

// The object of a window's client area, as a client fetches it.
Accessible ObjectOf(HWND window) {
    IAccessible* acc = nullptr;
    if (FAILED(AccessibleObjectFromWindow(window, OBJID_CLIENT, IID_IAccessible, reinterpret_cast<void**>(&acc))))
        acc = nullptr;
    return Accessible(acc);
}

// A shown, active form with the control: a check parent R with A (checked) and B, then
// two options O1 (set) and O2, and a collapsed parent P with P1, of no state; and an edit
// beside it.
struct Scene : vtest::DestroyScene {
    TVarnelView* View = nullptr;
    treetext::NodeMap Nodes;

    Scene() : DestroyScene(360) {
        vtest::MoveCursorAway();  // the mouse enters only when a case moves it there
        View = new TVarnelView(Form);
        View->SetParent(Form);
        View->SetBounds(8, 8, 320, 210);
        View->SetWidthOutline(120);
        View->SetTreeOptions(View->TreeOptions() + totRefreshChilds + totRefreshParents);
        Nodes = treetext::Build(View->Items(), L"R:3 { A:2 B:1 } O1:4 O2:5 P:0 { P1:0 }");
        View->Items()->GetFirstNode()->Expand(false);
        View->OnGetNodeData = [](TTreeNode* n, String& data, bool&, int&) { data = L"value of " + n->Text(); };
        Show(View);
    }

    TTreeNode* N(const wchar_t* name) const { return Nodes.at(name); }
    POINT On(const wchar_t* name) const {
        const TRect r = N(name)->DisplayRect(true);
        return POINT{(r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2};
    }
    POINT Button(const wchar_t* name) const { return ButtonOn(On(name)); }
    // The row selected and the focus in the control, for a key.
    void Focus(const wchar_t* name) const {
        View->SetSelected(N(name));
        View->SetFocus();
        vtest::PumpMessages();
    }
    // The child id a client finds for a row (by its place on the screen).
    LONG Id(IAccessible* acc, const wchar_t* name) const {
        POINT p = On(name);
        ::ClientToScreen(Window, &p);
        VARIANT v;
        VariantInit(&v);
        EXPECT_EQ(acc->accHitTest(p.x, p.y, &v), S_OK);
        return V_VT(&v) == VT_I4 ? V_I4(&v) : 0;
    }
    // The default action of a row asked for by a client; it runs from the message loop.
    void DefaultAction(const wchar_t* name) const {
        const Accessible acc = ObjectOf(Window);
        ASSERT_TRUE(acc);
        EXPECT_EQ(acc->accDoDefaultAction(Child(Id(acc.get(), name))), S_OK);
    }
    // Selects the row and opens the editor on it with F2; answers the editor's window.
    HWND Edit(const wchar_t* name) const {
        Focus(name);
        vtest::PressKey(VK_F2, Window);
        vtest::PumpMessages();
        return View && View->InplaceEditor() ? View->InplaceEditor()->Handle() : nullptr;
    }
    // A change typed into the row's editor, then a key that ends the edit.
    void TypeThenPress(const wchar_t* name, UINT key) const {
        const HWND editor = Edit(name);
        vtest::TypeChar(L'x', editor);
        vtest::PressKey(key, editor);
    }
    // The value cells as pick lists of three captions.
    void PickList() const {
        View->OnGetEditStyle = [](TTreeNode*, TEditStyle& style) { style = etsPickList; };
        View->OnGetPicklist = [](TTreeNode*, host::TStrings*& list) {
            for (const wchar_t* c : {L"one", L"two", L"three"}) list->Add(c);
        };
    }
    void Ellipsis() const {
        View->OnGetEditStyle = [](TTreeNode*, TEditStyle& style) { style = etsEllipsis; };
    }
    // The accessible object of the open editor, and of its list as the editor's child.
    Accessible EditorObject() const { return ObjectOf(View->InplaceEditor()->Handle()); }
    static Accessible ListObject(IAccessible* editor) {
        IDispatch* child = nullptr;
        EXPECT_EQ(editor->get_accChild(Child(1), &child), S_OK);
        IAccessible* list = nullptr;
        if (child) {
            child->QueryInterface(IID_IAccessible, reinterpret_cast<void**>(&list));
            child->Release();
        }
        return Accessible(list);
    }
    // The default action of the editor on row A, asked for by a client.
    void EditorDefaultAction() const {
        Edit(L"A");
        const Accessible editor = EditorObject();
        ASSERT_TRUE(editor);
        EXPECT_EQ(editor->accDoDefaultAction(Child(CHILDID_SELF)), S_OK);
    }
    // The default action of an item of row A's dropped-down list (closed first or not).
    void ListItemDefaultAction(LONG item, bool closeFirst) const {
        Edit(L"A");
        View->InplaceEditor()->DropDown();
        const Accessible editor = EditorObject();
        ASSERT_TRUE(editor);
        const Accessible list = ListObject(editor.get());
        ASSERT_TRUE(list);
        if (closeFirst) View->InplaceEditor()->CloseUp(false);
        EXPECT_EQ(list->accDoDefaultAction(Child(item)), S_OK);
    }
    // The application toggles the state of the row a click lands on.
    void ToggleOnClick() const {
        TVarnelView* view = View;
        View->OnMouseDown = [view](host::TObject*, host::TMouseButton, host::TShiftState, int x, int y) {
            view->Toggle(view->GetNodeAt(x, y));
        };
    }
};

using Case = vtest::DestroyCase<Scene>;

const Case kCases[] = {
    {"OnGetNodeData, a paint",
     [](Scene& s, auto& kill) { s.View->OnGetNodeData = [&kill](TTreeNode*, String&, bool&, int&) { kill(); }; },
     [](Scene& s) { s.Paint(); }},
    {"OnOutCustomDraw, a paint",
     [](Scene& s, auto& kill) {
         s.View->OnOutCustomDraw = [&kill](host::TCustomTreeView*, const TRect&, bool&) { kill(); };
     },
     [](Scene& s) { s.Paint(); }},
    {"OnOutCustomDrawItem, a paint",
     [](Scene& s, auto& kill) {
         s.View->OnOutCustomDrawItem = [&kill](host::TCustomTreeView*, TTreeNode*, varnel::TCustomDrawState, bool&) {
             kill();
         };
     },
     [](Scene& s) { s.Paint(); }},
    {"OnStateChanging, a toggle the application starts from a click",
     [](Scene& s, auto& kill) {
         s.ToggleOnClick();
         s.View->OnStateChanging = [&kill](TTreeNode*, bool&) { kill(); };
     },
     [](Scene& s) { s.Click(s.On(L"A")); }},
    {"OnStateChange, a toggle the application starts from a click",
     [](Scene& s, auto& kill) {
         s.ToggleOnClick();
         s.View->OnStateChange = [&kill](TTreeNode*, int) { kill(); };
     },
     [](Scene& s) { s.Click(s.On(L"A")); }},
    {"OnRefreshState for a child the toggled parent hands its state",
     [](Scene& s, auto& kill) {
         s.ToggleOnClick();
         s.View->OnRefreshState = [&kill](TTreeNode*, TRefreshMode mode, bool&) {
             if (mode == trmRefreshByParent) kill();
         };
     },
     [](Scene& s) { s.Click(s.On(L"R")); }},
    {"OnRefreshState for the parent of the toggled child",
     [](Scene& s, auto& kill) {
         s.ToggleOnClick();
         s.View->OnRefreshState = [&kill](TTreeNode*, TRefreshMode mode, bool&) {
             if (mode == trmRefreshByChild) kill();
         };
     },
     [](Scene& s) { s.Click(s.On(L"B")); }},
    {"OnIsReadOnlyNode, F2",
     [](Scene& s, auto& kill) { s.View->OnIsReadOnlyNode = [&kill](TTreeNode*, bool&) { kill(); }; },
     [](Scene& s) { s.Edit(L"B"); }},
    {"OnGetEditStyle, the editor binding its row",
     [](Scene& s, auto& kill) { s.View->OnGetEditStyle = [&kill](TTreeNode*, TEditStyle&) { kill(); }; },
     [](Scene& s) { s.Edit(L"B"); }},
    {"OnValidateNodeData, Enter in the editor",
     [](Scene& s, auto& kill) { s.View->OnValidateNodeData = [&kill](TTreeNode*, const String&) { kill(); }; },
     [](Scene& s) { s.TypeThenPress(L"B", VK_RETURN); }},
    {"OnValidateNodeData, Down in the editor",
     [](Scene& s, auto& kill) { s.View->OnValidateNodeData = [&kill](TTreeNode*, const String&) { kill(); }; },
     [](Scene& s) { s.TypeThenPress(L"A", VK_DOWN); }},
    {"OnKeyDown, a key the editor hands on",
     [](Scene& s, auto& kill) {
         s.View->OnKeyDown = [&kill](host::TObject*, host::Word& key, host::TShiftState) {
             if (key == VK_DOWN) kill();
         };
     },
     [](Scene& s) { vtest::PressKey(VK_DOWN, s.Edit(L"A")); }},
    {"OnKeyPress, a character typed in the editor",
     [](Scene& s, auto& kill) {
         s.View->OnKeyPress = [&kill](host::TObject*, host::Char& key) {
             if (key == L'q') kill();
         };
     },
     [](Scene& s) { vtest::TypeChar(L'q', s.Edit(L"A")); }},
    {"OnEditButtonClick, the click key in an ellipsis editor",
     [](Scene& s, auto& kill) {
         s.Ellipsis();
         s.View->OnEditButtonClick = [&kill](TTreeNode*) { kill(); };
     },
     [](Scene& s) { vtest::PressKey(VK_F2, s.Edit(L"A")); }},
    {"OnGetPicklist, the list dropped down",
     [](Scene& s, auto& kill) {
         s.View->OnGetEditStyle = [](TTreeNode*, TEditStyle& style) { style = etsPickList; };
         s.View->OnGetPicklist = [&kill](TTreeNode*, host::TStrings*&) { kill(); };
     },
     [](Scene& s) {
         const HWND editor = s.Edit(L"A");
         ::PostMessageW(editor, WM_SYSKEYDOWN, VK_DOWN, vtest::KeyLParam(VK_DOWN, false, true));
         ::PostMessageW(editor, WM_SYSKEYUP, VK_DOWN, vtest::KeyLParam(VK_DOWN, true, true));
     }},
    {"OnValidateNodeData, a click on a caption of the dropped-down list",
     [](Scene& s, auto& kill) {
         s.PickList();
         s.View->OnValidateNodeData = [&kill](TTreeNode*, const String&) { kill(); };
     },
     [](Scene& s) {
         s.Edit(L"A");
         TVarnelEdit* editor = s.View->InplaceEditor();
         editor->DropDown();
         const HWND list = editor->ActiveList()->Handle();
         RECT item{};
         ::SendMessageW(list, LB_GETITEMRECT, 1, reinterpret_cast<LPARAM>(&item));
         const LPARAM at = vtest::PointLParam(item.left + 4, (item.top + item.bottom) / 2);
         ::SendMessageW(list, WM_LBUTTONDOWN, MK_LBUTTON, at);
         ::SendMessageW(list, WM_LBUTTONUP, 0, at);
     }},
    {"OnValidateNodeData, Enter on another caption of the dropped-down list",
     [](Scene& s, auto& kill) {
         s.PickList();
         s.View->OnValidateNodeData = [&kill](TTreeNode*, const String&) { kill(); };
     },
     [](Scene& s) {
         const HWND editor = s.Edit(L"A");
         s.View->InplaceEditor()->DropDown();
         ::PostMessageW(editor, WM_KEYDOWN, VK_DOWN, vtest::KeyLParam(VK_DOWN, false));
         ::PostMessageW(editor, WM_KEYDOWN, VK_RETURN, vtest::KeyLParam(VK_RETURN, false));
         ::PostMessageW(editor, WM_CHAR, VK_RETURN, vtest::KeyLParam(VK_RETURN, false));
     }},
    {"OnStateChanging, Insert",
     [](Scene& s, auto& kill) { s.View->OnStateChanging = [&kill](TTreeNode*, bool&) { kill(); }; },
     [](Scene& s) {
         s.Focus(L"A");
         vtest::PressKey(VK_INSERT, s.Window);
     }},
    {"OnMouseDown",
     [](Scene& s, auto& kill) {
         s.View->OnMouseDown = [&kill](host::TObject*, host::TMouseButton, host::TShiftState, int, int) { kill(); };
     },
     [](Scene& s) { s.Click(s.On(L"B")); }},
    {"OnMouseUp",
     [](Scene& s, auto& kill) {
         s.View->OnMouseUp = [&kill](host::TObject*, host::TMouseButton, host::TShiftState, int, int) { kill(); };
     },
     [](Scene& s) { s.Click(s.On(L"B")); }},
    {"OnClick",
     [](Scene& s, auto& kill) { s.View->OnClick = [&kill](host::TObject*) { kill(); }; },
     [](Scene& s) { s.Click(s.On(L"B")); }},
    {"OnDblClick",
     [](Scene& s, auto& kill) { s.View->OnDblClick = [&kill](host::TObject*) { kill(); }; },
     [](Scene& s) { s.DoubleClick(s.On(L"B")); }},
    {"OnMouseMove",
     [](Scene& s, auto& kill) { s.View->OnMouseMove = [&kill](host::TObject*, host::TShiftState, int, int) { kill(); }; },
     [](Scene& s) { s.Mouse(WM_MOUSEMOVE, s.On(L"O1"), 0); }},
    {"OnMouseEnter",
     [](Scene& s, auto& kill) { s.View->OnMouseEnter = [&kill](host::TObject*) { kill(); }; },
     [](Scene& s) { s.Mouse(WM_MOUSEMOVE, s.On(L"O1"), 0); }},
    {"OnMouseLeave",
     [](Scene& s, auto& kill) {
         s.Mouse(WM_MOUSEMOVE, s.On(L"O1"), 0);
         s.View->OnMouseLeave = [&kill](host::TObject*) { kill(); };
     },
     [](Scene& s) {
         vtest::MoveCursorAway();
         ::SendMessageW(s.Window, WM_MOUSELEAVE, 0, 0);
     }},
    {"OnChange, a click selecting a row",
     [](Scene& s, auto& kill) { s.View->OnChange = [&kill](host::TObject*, TTreeNode*) { kill(); }; },
     [](Scene& s) { s.Click(s.On(L"B")); }},
    {"OnChange, Down",
     [](Scene& s, auto& kill) {
         s.Focus(L"A");
         s.View->OnChange = [&kill](host::TObject*, TTreeNode*) { kill(); };
     },
     [](Scene& s) { vtest::PressKey(VK_DOWN, s.Window); }},
    {"OnChange, the focus arriving with no row selected",
     [](Scene& s, auto& kill) {
         s.Other->SetFocus();
         s.View->OnChange = [&kill](host::TObject*, TTreeNode*) { kill(); };
     },
     [](Scene& s) { ::SetFocus(s.Window); }},
    {"OnChange, the program's SetSelected",
     [](Scene& s, auto& kill) { s.View->OnChange = [&kill](host::TObject*, TTreeNode*) { kill(); }; },
     [](Scene& s) { s.View->SetSelected(s.N(L"B")); }},
    {"OnExpanded, a click on the button",
     [](Scene& s, auto& kill) { s.View->OnExpanded = [&kill](host::TObject*, TTreeNode*) { kill(); }; },
     [](Scene& s) { s.Click(s.Button(L"P")); }},
    {"OnExpanded, Right",
     [](Scene& s, auto& kill) {
         s.Focus(L"P");
         s.View->OnExpanded = [&kill](host::TObject*, TTreeNode*) { kill(); };
     },
     [](Scene& s) { vtest::PressKey(VK_RIGHT, s.Window); }},
    {"OnExpanded, the program's Expand",
     [](Scene& s, auto& kill) { s.View->OnExpanded = [&kill](host::TObject*, TTreeNode*) { kill(); }; },
     [](Scene& s) { s.N(L"P")->Expand(false); }},
    {"OnCollapsed, a click on the button",
     [](Scene& s, auto& kill) {
         s.N(L"P")->Expand(false);
         s.View->OnCollapsed = [&kill](host::TObject*, TTreeNode*) { kill(); };
     },
     [](Scene& s) { s.Click(s.Button(L"P")); }},
    {"OnCollapsed, Left",
     [](Scene& s, auto& kill) {
         s.N(L"P")->Expand(false);
         s.Focus(L"P");
         s.View->OnCollapsed = [&kill](host::TObject*, TTreeNode*) { kill(); };
     },
     [](Scene& s) { vtest::PressKey(VK_LEFT, s.Window); }},
    {"OnCollapsed, the program's Collapse",
     [](Scene& s, auto& kill) {
         s.N(L"P")->Expand(false);
         s.View->OnCollapsed = [&kill](host::TObject*, TTreeNode*) { kill(); };
     },
     [](Scene& s) { s.N(L"P")->Collapse(false); }},
    {"OnIsReadOnlyNode, a client reading a row's state",
     [](Scene& s, auto& kill) { s.View->OnIsReadOnlyNode = [&kill](TTreeNode*, bool&) { kill(); }; },
     [](Scene& s) {
         const Accessible acc = ObjectOf(s.Window);
         ASSERT_TRUE(acc);
         VARIANT state;
         VariantInit(&state);
         // A row without a state: only its value can be read-only.
         EXPECT_EQ(acc->get_accState(Child(s.Id(acc.get(), L"P")), &state), RPC_E_DISCONNECTED);
         EXPECT_EQ(V_VT(&state), VT_EMPTY);
     }},
    {"OnGetNodeData, a client reading a row's state",
     [](Scene& s, auto& kill) { s.View->OnGetNodeData = [&kill](TTreeNode*, String&, bool&, int&) { kill(); }; },
     [](Scene& s) {
         const Accessible acc = ObjectOf(s.Window);
         ASSERT_TRUE(acc);
         VARIANT state;
         VariantInit(&state);
         EXPECT_EQ(acc->get_accState(Child(s.Id(acc.get(), L"B")), &state), RPC_E_DISCONNECTED);
     }},
    {"OnGetNodeData, a client reading a row's value",
     [](Scene& s, auto& kill) { s.View->OnGetNodeData = [&kill](TTreeNode*, String&, bool&, int&) { kill(); }; },
     [](Scene& s) {
         const Accessible acc = ObjectOf(s.Window);
         ASSERT_TRUE(acc);
         BSTR value = nullptr;
         EXPECT_EQ(acc->get_accValue(Child(s.Id(acc.get(), L"B")), &value), RPC_E_DISCONNECTED);
         EXPECT_EQ(value, nullptr);
     }},
    {"OnGetNodeData, a client reading a row's help",
     [](Scene& s, auto& kill) {
         s.View->SetPropText(L"Property");
         s.View->SetValuesText(L"Value");
         s.Window = s.View->Handle();  // the header texts made the window again
         s.View->OnGetNodeData = [&kill](TTreeNode*, String&, bool&, int&) { kill(); };
     },
     [](Scene& s) {
         const Accessible acc = ObjectOf(s.Window);
         ASSERT_TRUE(acc);
         BSTR help = nullptr;
         EXPECT_EQ(acc->get_accHelp(Child(s.Id(acc.get(), L"B")), &help), RPC_E_DISCONNECTED);
         EXPECT_EQ(help, nullptr);
     }},
    {"OnChange, a client taking the selection and the focus",
     [](Scene& s, auto& kill) { s.View->OnChange = [&kill](host::TObject*, TTreeNode*) { kill(); }; },
     [](Scene& s) {
         const Accessible acc = ObjectOf(s.Window);
         ASSERT_TRUE(acc);
         const LONG b = s.Id(acc.get(), L"B");
         EXPECT_EQ(acc->accSelect(SELFLAG_TAKEFOCUS | SELFLAG_TAKESELECTION, Child(b)), RPC_E_DISCONNECTED);
     }},
    {"OnEnter, a client taking the focus",
     [](Scene& s, auto& kill) {
         s.Other->SetFocus();
         s.View->OnEnter = [&kill](host::TObject*) { kill(); };
     },
     [](Scene& s) {
         const Accessible acc = ObjectOf(s.Window);
         ASSERT_TRUE(acc);
         EXPECT_EQ(acc->accSelect(SELFLAG_TAKEFOCUS, Child(CHILDID_SELF)), RPC_E_DISCONNECTED);
     }},
    {"OnStateChange, the default action of a check row",
     [](Scene& s, auto& kill) { s.View->OnStateChange = [&kill](TTreeNode*, int) { kill(); }; },
     [](Scene& s) { s.DefaultAction(L"B"); }},
    {"OnExpanded, the default action of a collapsed row",
     [](Scene& s, auto& kill) { s.View->OnExpanded = [&kill](host::TObject*, TTreeNode*) { kill(); }; },
     [](Scene& s) { s.DefaultAction(L"P"); }},
    {"OnCollapsed, the default action of an expanded row",
     [](Scene& s, auto& kill) {
         s.N(L"P")->Expand(false);
         s.View->OnCollapsed = [&kill](host::TObject*, TTreeNode*) { kill(); };
     },
     [](Scene& s) { s.DefaultAction(L"P"); }},
    {"OnGetPicklist, the editor's default action dropping the list down",
     [](Scene& s, auto& kill) {
         s.PickList();
         s.View->OnGetPicklist = [&kill](TTreeNode*, host::TStrings*&) { kill(); };
     },
     [](Scene& s) { s.EditorDefaultAction(); }},
    {"OnEditButtonClick, the editor's default action pressing the button",
     [](Scene& s, auto& kill) {
         s.Ellipsis();
         s.View->OnEditButtonClick = [&kill](TTreeNode*) { kill(); };
     },
     [](Scene& s) { s.EditorDefaultAction(); }},
    {"OnGetPicklist, a list item's default action dropping the closed list down again",
     [](Scene& s, auto& kill) {
         s.PickList();
         s.View->OnGetPicklist = [&kill, fill = s.View->OnGetPicklist, calls = 0](TTreeNode* n,
                                                                                 host::TStrings*& list) mutable {
             if (calls++ > 0) kill();
             else fill(n, list);
         };
     },
     [](Scene& s) { s.ListItemDefaultAction(2, true); }},
    {"OnValidateNodeData, a list item's default action choosing it",
     [](Scene& s, auto& kill) {
         s.PickList();
         s.View->OnValidateNodeData = [&kill](TTreeNode*, const String&) { kill(); };
     },
     [](Scene& s) { s.ListItemDefaultAction(3, false); }},
};

}  // namespace

// Each event deletes the control (and, in a second round, its whole form) the first time
// it is raised; the message that raised it runs to its end without touching what went,
// nothing is reported, and the application goes on: a new control paints and toggles.
TEST(DestroyFromEvents, NothingTouchesTheControlAfterward) {
    // COM on the thread, for the rows of an accessibility client.
    ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)));
    const host::ScopeExit uninitialize([] { CoUninitialize(); });
    vtest::RunDestroyCases<Scene>(kCases, &Scene::View, "control", [](Scene& after) {
        after.Paint();
        after.View->Toggle(after.N(L"B"));
        EXPECT_EQ(after.N(L"B")->StateIndex(), NodeState::Checked);
        EXPECT_EQ(after.N(L"R")->StateIndex(), NodeState::Checked);
    });
}
