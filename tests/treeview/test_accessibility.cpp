// The control as a screen reader reads it: the accessible object of its client area,
// fetched through AccessibleObjectFromWindow, and the events it raises, heard through a
// WinEvent hook of the test process (out of context: delivered as the queue is pumped,
// on Windows and on Wine alike).

#include "ChildVariant.h"
#include "FormFixture.h"
#include "TreeText.h"
#include "inplace/VarnelEdit.h"
#include "treeview/Accessibility.h"
#include "treeview/VarnelView.h"

#include <gtest/gtest.h>

#include <windows.h>
#include <ole2.h>
#include <oleacc.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <map>
#include <string>
#include <vector>

using namespace varnel;
using vtest::Child;
using host::String;

namespace {

// One reference of a COM interface.
template <typename T>
class Com {
public:
    Com() = default;
    Com(const Com&) = delete;
    Com& operator=(const Com&) = delete;
    ~Com() { Reset(); }
    T* operator->() const { return FPtr; }
    T* Get() const { return FPtr; }
    T** Out() {
        Reset();
        return &FPtr;
    }
    void Reset() {
        if (FPtr) FPtr->Release();
        FPtr = nullptr;
    }
    // Hands the reference over to another holder.
    void MoveTo(Com& other) {
        other.Reset();
        other.FPtr = FPtr;
        FPtr = nullptr;
    }
    explicit operator bool() const { return FPtr != nullptr; }

private:
    T* FPtr = nullptr;
};

std::string Hex(HRESULT hr) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "0x%08lX", static_cast<unsigned long>(hr));
    return buf;
}

// A BSTR answer as the tests compare it: the text, "<none>" for S_FALSE without text, or
// the failure code.
std::string Answer(HRESULT hr, BSTR b) {
    std::string out;
    if (b) out = host::ToUtf8(String(b, SysStringLen(b)));
    SysFreeString(b);
    if (FAILED(hr)) return hr == E_ACCESSDENIED ? "<denied>" : "<error " + Hex(hr) + ">";
    if (hr == S_FALSE && out.empty()) return "<none>";
    return out;
}

// A VARIANT answer naming a child: its id, 0 for the object itself, -1 for VT_EMPTY.
LONG ChildOf(const VARIANT& v) {
    if (V_VT(&v) == VT_EMPTY) return -1;
    return V_VT(&v) == VT_I4 ? V_I4(&v) : -2;
}

constexpr LONG kRow = STATE_SYSTEM_SELECTABLE | STATE_SYSTEM_FOCUSABLE;

// A control on the test form with headers "Property" and "Value", values from a table
// through OnGetNodeData, a hook that records the control's accessibility events, and a
// screen reader's view of it: the accessible object, the child ids by caption.
class Accessibility : public vtest::FormFixture<TVarnelView> {
protected:
    void SetUp() override {
        CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
        vtest::FormFixture<TVarnelView>::SetUp();
        if (HasFatalFailure()) return;
        Control()->SetPropText(L"Property");
        Control()->SetValuesText(L"Value");
        Control()->SetWidthOutline(100);
        Control()->OnGetNodeData = [this](TTreeNode* node, String& data, bool& pwd, int&) {
            auto it = values.find(node);
            if (it == values.end()) return;
            data = it->second.first;
            pwd = it->second.second;
        };
        FView = Control();
        Current = this;
        FHook = SetWinEventHook(EVENT_MIN, EVENT_MAX, nullptr, &Accessibility::Hook, GetCurrentProcessId(), 0,
                                WINEVENT_OUTOFCONTEXT);
        ASSERT_TRUE(FHook) << "no WinEvent hook";
        Control()->SetFocus();
        vtest::PumpMessages();
    }
    void TearDown() override {
        if (FHook) UnhookWinEvent(FHook);
        Current = nullptr;
        object.Reset();
        vtest::FormFixture<TVarnelView>::TearDown();
        CoUninitialize();
    }

    void Build(const String& text) {
        nodes = treetext::Build(Control()->Items(), text);
        Control()->FullExpand();
    }
    TTreeNode* N(const String& name) { return nodes.at(name); }
    // Destroys the control before the form goes.
    void DestroyControl() {
        delete FView;
        FView = nullptr;
    }

    // The accessible object of the control's client area, as a client gets it.
    IAccessible* Acc() {
        if (!object) {
            const HRESULT hr = AccessibleObjectFromWindow(Control()->Handle(), OBJID_CLIENT, IID_IAccessible,
                                                          reinterpret_cast<void**>(object.Out()));
            EXPECT_EQ(hr, S_OK) << Hex(hr);
        }
        return object.Get();
    }
    // Every child of the outline, as AccessibleChildren hands them out: their child ids
    // in order, and each id's caption remembered for the event log.
    std::vector<LONG> Children() {
        LONG count = 0;
        EXPECT_EQ(Acc()->get_accChildCount(&count), S_OK);
        std::vector<VARIANT> v(static_cast<std::size_t>(count) + 1);
        LONG got = 0;
        EXPECT_TRUE(SUCCEEDED(AccessibleChildren(Acc(), 0, count + 1, v.data(), &got)));
        EXPECT_EQ(got, count) << "the enumeration hands out every child";
        std::vector<LONG> ids;
        for (LONG i = 0; i < got; ++i) {
            EXPECT_EQ(V_VT(&v[i]), VT_I4) << "the nodes are simple elements";
            ids.push_back(V_I4(&v[i]));
            names[V_I4(&v[i])] = Name(V_I4(&v[i]));
            VariantClear(&v[i]);
        }
        return ids;
    }
    // The child id of the node with this caption (0 when there is none).
    LONG Id(const std::string& caption) {
        for (LONG id : Children())
            if (names[id] == caption) return id;
        return 0;
    }

    // A text of a child, read as Answer gives it.
    std::string Text(HRESULT (STDMETHODCALLTYPE IAccessible::*get)(VARIANT, BSTR*), LONG id) {
        BSTR b = nullptr;
        const HRESULT hr = (Acc()->*get)(Child(id), &b);
        return Answer(hr, b);
    }
    // A number of a child (-1 when it is none), which the object must answer.
    LONG Number(HRESULT (STDMETHODCALLTYPE IAccessible::*get)(VARIANT, VARIANT*), LONG id) {
        VARIANT v;
        VariantInit(&v);
        EXPECT_EQ((Acc()->*get)(Child(id), &v), S_OK);
        return V_VT(&v) == VT_I4 ? V_I4(&v) : -1;
    }
    std::string Name(LONG id) { return Text(&IAccessible::get_accName, id); }
    std::string Value(LONG id) {
        BSTR b = nullptr;
        const HRESULT hr = Acc()->get_accValue(Child(id), &b);
        if (hr == E_ACCESSDENIED) {
            EXPECT_EQ(b, nullptr) << "a masked value hands out no characters";
        }
        return Answer(hr, b);
    }
    std::string Help(LONG id) { return Text(&IAccessible::get_accHelp, id); }
    std::string DefaultAction(LONG id) { return Text(&IAccessible::get_accDefaultAction, id); }
    LONG State(LONG id) { return Number(&IAccessible::get_accState, id); }
    LONG Role(LONG id) { return Number(&IAccessible::get_accRole, id); }
    LONG Navigate(LONG from, LONG dir, HRESULT* result = nullptr) {
        VARIANT v;
        VariantInit(&v);
        const HRESULT hr = Acc()->accNavigate(dir, Child(from), &v);
        if (result) *result = hr;
        return hr == S_OK ? ChildOf(v) : -1;
    }

    // The events heard since the last call, after pumping the queue: "state Check",
    // "focus B", "reorder" (the outline itself), "destroy a1".
    std::vector<std::string> Events() {
        vtest::PumpMessages();
        std::vector<std::string> out;
        out.swap(FEvents);
        return out;
    }

    Com<IAccessible> object;
    treetext::NodeMap nodes;
    std::map<TTreeNode*, std::pair<String, bool>> values;
    std::map<LONG, std::string> names;  // captions of the ids met so far
    std::vector<HWND> nameWindows;       // the windows of the editor's name changes

private:
    static void CALLBACK Hook(HWINEVENTHOOK, DWORD event, HWND hwnd, LONG idObject, LONG idChild, DWORD, DWORD) {
        Accessibility* self = Current;
        if (!self || !self->FView || idObject != OBJID_CLIENT) return;
        static const std::map<DWORD, const char*> kinds = {
            {EVENT_OBJECT_FOCUS, "focus"},          {EVENT_OBJECT_SELECTION, "selection"},
            {EVENT_OBJECT_STATECHANGE, "state"},    {EVENT_OBJECT_NAMECHANGE, "name"},
            {EVENT_OBJECT_VALUECHANGE, "value"},    {EVENT_OBJECT_REORDER, "reorder"},
            {EVENT_OBJECT_DESTROY, "destroy"},
        };
        const auto kind = kinds.find(event);
        if (kind == kinds.end()) return;
        if (event == EVENT_OBJECT_NAMECHANGE && hwnd != self->FView->WindowHandle()) self->nameWindows.push_back(hwnd);
        std::string entry = kind->second;
        // The editor's events by the editor's and its list's window: "editor focus",
        // "list state #3" (the item's child id). The edit window's own value events are
        // left out: they come from the platform's edit control as the text changes.
        if (TVarnelEdit* editor = self->FView->InplaceEditor(); editor && hwnd != self->FView->WindowHandle()) {
            host::TCustomListBox* list = editor->DropList();
            const bool isEditor = editor->HandleAllocated() && hwnd == editor->WindowHandle();
            const bool isList = list && list->HandleAllocated() && hwnd == list->WindowHandle();
            if (!isEditor && !isList) return;
            if (isEditor && event == EVENT_OBJECT_VALUECHANGE) return;
            entry = (isEditor ? "editor " : "list ") + entry;
            if (idChild != CHILDID_SELF) entry += " #" + std::to_string(idChild);
            self->FEvents.push_back(entry);
            return;
        }
        if (hwnd != self->FView->WindowHandle()) return;
        if (idChild != CHILDID_SELF) {
            // Named as the client reads the node now; a node that went by the caption it
            // had when it was met. An id the object never gave out is not the control's:
            // the native tree view of Windows may raise events of its own for its items.
            // Before the object was fetched an event is kept by its bare id.
            std::string name = self->object ? self->Name(idChild) : "#" + std::to_string(idChild);
            if (name.rfind("<error", 0) == 0) {
                const auto known = self->names.find(idChild);
                if (known == self->names.end()) return;
                name = known->second;
            }
            entry += " " + name;
        }
        self->FEvents.push_back(entry);
    }

    static inline Accessibility* Current = nullptr;
    TVarnelView* FView = nullptr;
    HWINEVENTHOOK FHook = nullptr;
    std::vector<std::string> FEvents;
};

::testing::AssertionResult SameEvents(const std::vector<std::string>& got, const std::vector<std::string>& expected) {
    if (got == expected) return ::testing::AssertionSuccess();
    auto join = [](const std::vector<std::string>& v) {
        std::string s;
        for (const auto& e : v) s += (s.empty() ? "" : ", ") + e;
        return "[" + s + "]";
    };
    return ::testing::AssertionFailure() << "events " << join(got) << ", expected " << join(expected);
}

}  // namespace

// Every kind of row: names, values (a masked one unreadable), roles and states, the kind
// of state in the description (with "not checked" for a clear one, which no state says),
// the headers in the outline's description and in each row's help. Read-only is the
// value's: a row with a state to toggle is never read-only to a reader.
TEST_F(Accessibility, ReadsEveryKindOfRow) {
    Control()->SetBounds(10, 10, 200, 200);  // room for the rows down to Locked
    Build(L"Root:0 { Check:1 Checked:2 Mixed:3 { m1:2 m2:1 } Set:4 Clear:5 Secret:0 Locked:-1 } "
          L"F1:0 F2:0 F3:0 F4:0 F5:0 F6:0 F7:0 F8:0 F9:0 F10:0 F11:0 F12:0 Last:0");
    N(L"Mixed")->Collapse(false);
    values[N(L"Check")] = {L"on", false};
    values[N(L"m1")] = {L"inner", false};
    values[N(L"Secret")] = {L"hunter2", true};
    Control()->OnIsReadOnlyNode = [this](TTreeNode* node, bool& readOnly) {
        readOnly = node == N(L"Locked") || node == N(L"Checked");
    };
    Control()->SetTopItem(N(L"Root"));
    Control()->SetSelected(N(L"Check"));

    struct Row {
        const char* name;
        const char* value;
        LONG state;
        const char* description;
        const char* help;
    } rows[] = {
        {"Root", "<none>", kRow | STATE_SYSTEM_EXPANDED, "<none>", "Property: Root"},
        {"Check", "on", kRow | STATE_SYSTEM_SELECTED | STATE_SYSTEM_FOCUSED, "check box, not checked",
         "Property: Check, Value: on"},
        {"Checked", "<none>", kRow | STATE_SYSTEM_CHECKED, "check box", "Property: Checked"},
        {"Mixed", "<none>", kRow | STATE_SYSTEM_MIXED | STATE_SYSTEM_COLLAPSED, "check box", "Property: Mixed"},
        {"m1", "inner", kRow | STATE_SYSTEM_CHECKED | STATE_SYSTEM_INVISIBLE, "check box", "Property: m1, Value: inner"},
        {"m2", "<none>", kRow | STATE_SYSTEM_INVISIBLE, "check box, not checked", "Property: m2"},
        {"Set", "<none>", kRow | STATE_SYSTEM_CHECKED, "option button", "Property: Set"},
        {"Clear", "<none>", kRow, "option button, not checked", "Property: Clear"},
        {"Secret", "<denied>", kRow | STATE_SYSTEM_PROTECTED, "<none>", "Property: Secret"},
        {"Locked", "<none>", kRow | STATE_SYSTEM_READONLY, "<none>", "Property: Locked"},
        {"Last", "<none>", kRow | STATE_SYSTEM_OFFSCREEN, "<none>", "Property: Last"},
    };
    const std::vector<LONG> ids = Children();
    ASSERT_EQ(static_cast<int>(ids.size()), Control()->Items()->Count());
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const LONG id = Id(row.name);
        ASSERT_NE(id, 0) << "no child with this name";
        EXPECT_EQ(Role(id), ROLE_SYSTEM_OUTLINEITEM);
        EXPECT_EQ(Value(id), row.value);
        EXPECT_EQ(State(id), row.state) << "state " << Hex(State(id)) << ", expected " << Hex(row.state);
        BSTR b = nullptr;
        const HRESULT described = Acc()->get_accDescription(Child(id), &b);
        EXPECT_EQ(Answer(described, b), row.description);
        EXPECT_EQ(Help(id), row.help);
    }

    // The outline itself.
    EXPECT_EQ(Role(CHILDID_SELF), ROLE_SYSTEM_OUTLINE);
    EXPECT_EQ(State(CHILDID_SELF), STATE_SYSTEM_FOCUSABLE | STATE_SYSTEM_FOCUSED);
    BSTR description = nullptr;
    const HRESULT hr = Acc()->get_accDescription(Child(CHILDID_SELF), &description);
    EXPECT_EQ(Answer(hr, description), "Property, Value");
    // The parent is the platform's object of the control's window. (Wine's window object
    // answers few questions, its role among them not; that it is there holds on both.)
    Com<IDispatch> parent;
    ASSERT_EQ(Acc()->get_accParent(parent.Out()), S_OK);
    Com<IAccessible> window;
    EXPECT_EQ(parent->QueryInterface(IID_IAccessible, reinterpret_cast<void**>(window.Out())), S_OK);
    EXPECT_NE(static_cast<void*>(window.Get()), static_cast<void*>(Acc()));

    // Without editing every node is read-only, unless the handler says otherwise. The new
    // window keeps the selection and the focus.
    Control()->OnIsReadOnlyNode = nullptr;
    Control()->SetTreeOptions(DefaultTreeOptions - totEditing);
    object.Reset();  // the window was made again
    EXPECT_EQ(State(Id("Secret")) & STATE_SYSTEM_READONLY, STATE_SYSTEM_READONLY);
    EXPECT_EQ(State(Id("Clear")) & STATE_SYSTEM_READONLY, 0) << "a row with a state";
    EXPECT_EQ(State(Id("Check")), kRow | STATE_SYSTEM_SELECTED | STATE_SYSTEM_FOCUSED);
    // Ids the object never gave out, and the wrong kind of child.
    EXPECT_EQ(Name(999), "<error " + Hex(E_INVALIDARG) + ">");
    VARIANT text;
    VariantInit(&text);
    V_VT(&text) = VT_BSTR;
    V_BSTR(&text) = nullptr;
    BSTR name = nullptr;
    EXPECT_EQ(Acc()->get_accName(text, &name), E_INVALIDARG);
}

namespace {

::testing::AssertionResult Rising(const std::vector<LONG>& ids) {
    for (std::size_t i = 1; i < ids.size(); ++i)
        if (ids[i] <= ids[i - 1])
            return ::testing::AssertionFailure() << "id " << ids[i] << " at " << i << " after " << ids[i - 1];
    return ::testing::AssertionSuccess();
}

}  // namespace

// A node keeps its id across deletions of others, expansion and a new window. Inserts and
// sorting number the nodes anew (a reorder tells clients), and the ids a client held from
// before still name their nodes; a deleted node's id is never answered again nor handed
// to another node.
TEST_F(Accessibility, ChildIdsStayWithTheirNodes) {
    Build(L"C:0 { c1:0 } A:0 B:0");
    const LONG a = Id("A"), b = Id("B"), c = Id("C");
    ASSERT_TRUE(a && b && c);
    EXPECT_TRUE(a != b && b != c && a != c);
    Control()->SetSelected(N(L"B"));  // the selection moves on as B goes
    Events();
    N(L"B")->Delete();
    EXPECT_EQ(Name(b), "<error " + Hex(E_INVALIDARG) + ">") << "a deleted node's id is gone";
    N(L"C")->Collapse(false);
    Control()->SetWidthOutline(60);  // a new window
    object.Reset();
    EXPECT_EQ(Id("A"), a);
    EXPECT_EQ(Id("C"), c);

    Events();
    Control()->Items()->AddFirst(N(L"C"), L"First");
    Control()->AlphaSort(true);
    const std::vector<LONG> ids = Children();
    ASSERT_EQ(ids.size(), 4u);
    EXPECT_EQ(names[ids[0]], "A");
    EXPECT_EQ(names[ids[1]], "C");
    EXPECT_EQ(names[ids[3]], "First");
    EXPECT_TRUE(Rising(ids));
    for (LONG id : ids) EXPECT_TRUE(id != a && id != b && id != c) << "a new numbering gives new ids";
    EXPECT_EQ(Name(a), "A") << "an id held from before";
    EXPECT_EQ(Name(c), "C");
    EXPECT_EQ(Name(b), "<error " + Hex(E_INVALIDARG) + ">");
    EXPECT_TRUE(SameEvents(Events(), {"reorder"}));

    // The enumerator: Skip and Next from where it stands, and a clone that goes on from
    // the same place.
    Com<IEnumVARIANT> children;
    ASSERT_EQ(Acc()->QueryInterface(IID_IEnumVARIANT, reinterpret_cast<void**>(children.Out())), S_OK);
    ASSERT_EQ(children->Reset(), S_OK);
    ASSERT_EQ(children->Skip(2), S_OK);
    Com<IEnumVARIANT> clone;
    ASSERT_EQ(children->Clone(clone.Out()), S_OK);
    VARIANT v[3];
    ULONG got = 0;
    EXPECT_EQ(children->Next(3, v, &got), S_FALSE) << "two children were left";
    ASSERT_EQ(got, 2u);
    EXPECT_EQ(ChildOf(v[0]), ids[2]);
    EXPECT_EQ(ChildOf(v[1]), ids[3]);
    EXPECT_EQ(clone->Next(1, v, &got), S_OK);
    EXPECT_EQ(ChildOf(v[0]), ids[2]);
    EXPECT_EQ(clone->Skip(5), S_FALSE);
}

// A reader goes on to the next object only when its id is larger than the one it leaves
// (and back only to a smaller one): from whichever row a client meets first, the ids rise
// down the rows as shown, also after inserts and sorting.
TEST_F(Accessibility, ChildIdsRiseInVisibleOrder) {
    Build(L"A:0 { a1:0 a2:0 } B:0 C:0 D:0");
    Control()->SetSelected(N(L"C"));
    auto walk = [this](LONG from, LONG dir) {
        std::vector<LONG> out{from};
        for (LONG at = Navigate(from, dir); at > 0; at = Navigate(at, dir)) out.push_back(at);
        if (dir == NAVDIR_PREVIOUS) std::reverse(out.begin(), out.end());
        return out;
    };
    auto check = [&](const char* step, std::size_t rows) {
        SCOPED_TRACE(step);
        VARIANT v;
        VariantInit(&v);
        ASSERT_EQ(Acc()->get_accFocus(&v), S_OK);
        const LONG focused = ChildOf(v);
        const std::vector<LONG> up = walk(focused, NAVDIR_PREVIOUS);
        EXPECT_TRUE(Rising(up)) << "up from the focused row";
        EXPECT_TRUE(Rising(walk(focused, NAVDIR_NEXT))) << "down from the focused row";
        const std::vector<LONG> down = walk(up.front(), NAVDIR_NEXT);
        EXPECT_EQ(down.size(), rows);
        EXPECT_TRUE(Rising(down)) << "down from the first row";
        EXPECT_TRUE(Rising(Children()));
    };
    check("the focused row met first", 6);
    Control()->Items()->AddChildFirst(N(L"A"), L"a0");
    Control()->Items()->Insert(N(L"C"), L"BC");
    check("rows inserted", 8);
    N(L"A")->CustomSort([](TTreeNode* x, TTreeNode* y, int) { return -x->Text().compare(y->Text()); }, 0, false);
    Control()->CustomSort([](TTreeNode* x, TTreeNode* y, int) { return -x->Text().compare(y->Text()); }, 0, false);
    check("sorted backwards", 8);
    N(L"A")->Collapse(false);
    check("a parent collapsed", 5);
}

// Navigation follows the rows as they are shown; hit testing and locations are in screen
// coordinates.
TEST_F(Accessibility, NavigatesInVisibleOrder) {
    Control()->SetBounds(10, 10, 200, 200);
    Build(L"P:0 { P1:0 P2:0 { q:0 } } Q:0 { Q1:0 } R:0");
    N(L"Q")->Collapse(false);
    Children();
    auto id = [this](const char* caption) { return Id(caption); };
    const LONG P = id("P"), P1 = id("P1"), P2 = id("P2"), q = id("q"), Q = id("Q"), Q1 = id("Q1"), R = id("R");

    EXPECT_EQ(Navigate(CHILDID_SELF, NAVDIR_FIRSTCHILD), P);
    EXPECT_EQ(Navigate(CHILDID_SELF, NAVDIR_LASTCHILD), R) << "the last row shown";
    const std::vector<LONG> rows = {P, P1, P2, q, Q, R};
    for (LONG dir : {NAVDIR_NEXT, NAVDIR_DOWN}) {
        std::vector<LONG> walked{P};
        for (LONG at = Navigate(P, dir); at > 0; at = Navigate(at, dir)) walked.push_back(at);
        EXPECT_EQ(walked, rows) << "down the rows, dir " << dir;
    }
    for (LONG dir : {NAVDIR_PREVIOUS, NAVDIR_UP}) {
        std::vector<LONG> walked{R};
        for (LONG at = Navigate(R, dir); at > 0; at = Navigate(at, dir)) walked.insert(walked.begin(), at);
        EXPECT_EQ(walked, rows) << "up the rows, dir " << dir;
    }
    HRESULT hr = S_OK;
    EXPECT_EQ(Navigate(R, NAVDIR_NEXT, &hr), -1);
    EXPECT_EQ(hr, S_FALSE) << "nothing after the last row";
    EXPECT_EQ(Navigate(Q1, NAVDIR_NEXT, &hr), -1) << "a hidden row has no neighbours in the rows";
    EXPECT_EQ(Navigate(P, NAVDIR_FIRSTCHILD), P1) << "a node's own children";
    EXPECT_EQ(Navigate(P, NAVDIR_LASTCHILD), P2);
    EXPECT_EQ(Navigate(Q, NAVDIR_FIRSTCHILD), Q1) << "also while collapsed";
    EXPECT_EQ(Navigate(P1, NAVDIR_FIRSTCHILD, &hr), -1);
    EXPECT_EQ(hr, S_FALSE);

    // Locations: a row's whole line in screen coordinates; a hidden row has none.
    const HWND h = Control()->Handle();
    const host::TRect row = N(L"P2")->DisplayRect(false);
    POINT origin{0, 0};
    ClientToScreen(h, &origin);
    LONG x = 0, y = 0, w = 0, ht = 0;
    ASSERT_EQ(Acc()->accLocation(&x, &y, &w, &ht, Child(P2)), S_OK);
    EXPECT_EQ(x, origin.x + row.Left);
    EXPECT_EQ(y, origin.y + row.Top);
    EXPECT_EQ(w, row.Right - row.Left);
    EXPECT_EQ(ht, row.Bottom - row.Top);
    EXPECT_EQ(Acc()->accLocation(&x, &y, &w, &ht, Child(Q1)), S_FALSE);
    EXPECT_EQ(w, 0);
    RECT client;
    GetClientRect(h, &client);
    ASSERT_EQ(Acc()->accLocation(&x, &y, &w, &ht, Child(CHILDID_SELF)), S_OK);
    EXPECT_EQ(x, origin.x);
    EXPECT_EQ(w, client.right);

    // Hit tests: a row, the header band above the rows, the empty space below them, and
    // a point outside the control.
    struct Hit {
        const char* where;
        POINT screen;
        LONG expected;
    } hits[] = {
        {"row P2", {origin.x + 150, origin.y + (row.Top + row.Bottom) / 2}, P2},
        {"header band", {origin.x + 30, origin.y - 5}, CHILDID_SELF},
        {"below the rows", {origin.x + 30, origin.y + client.bottom - 3}, CHILDID_SELF},
        {"outside", {origin.x - 40, origin.y - 40}, -1},
    };
    for (const Hit& hit : hits) {
        VARIANT v;
        VariantInit(&v);
        const HRESULT r = Acc()->accHitTest(hit.screen.x, hit.screen.y, &v);
        EXPECT_EQ(ChildOf(v), hit.expected) << hit.where;
        EXPECT_EQ(r, hit.expected == -1 ? S_FALSE : S_OK) << hit.where;
    }
}

// Focus and selection as a client reads and moves them: accSelect goes through the tree's
// own selection (OnChanging may refuse) and can take the focus.
TEST_F(Accessibility, FocusSelectionAndSelect) {
    Build(L"A:0 B:0 C:0");
    Control()->SetSelected(N(L"A"));
    const LONG A = Id("A"), B = Id("B"), C = Id("C");
    VARIANT v;
    VariantInit(&v);
    EXPECT_EQ(Acc()->get_accFocus(&v), S_OK);
    EXPECT_EQ(ChildOf(v), A);
    EXPECT_EQ(Acc()->get_accSelection(&v), S_OK);
    EXPECT_EQ(ChildOf(v), A);

    std::vector<std::string> log;
    bool refuse = false;
    Control()->OnChanging = [&](host::TObject*, TTreeNode* node, bool& allow) {
        log.push_back("changing " + host::ToUtf8(node->Text()));
        if (refuse) allow = false;
    };
    Control()->OnChange = [&](host::TObject*, TTreeNode* node) { log.push_back("change " + host::ToUtf8(node->Text())); };
    EXPECT_EQ(Acc()->accSelect(SELFLAG_TAKESELECTION, Child(C)), S_OK);
    EXPECT_EQ(Control()->Selected(), N(L"C"));
    refuse = true;
    EXPECT_EQ(Acc()->accSelect(SELFLAG_TAKESELECTION, Child(B)), S_OK);
    EXPECT_EQ(Control()->Selected(), N(L"C")) << "the handler refused";
    EXPECT_EQ(log, (std::vector<std::string>{"changing C", "change C", "changing B"}));
    refuse = false;

    // With the focus elsewhere the outline has no focused child; taking the focus brings
    // it back to the control, on the node.
    ::SetFocus(Form()->Handle());
    vtest::PumpMessages();
    EXPECT_EQ(Acc()->get_accFocus(&v), S_FALSE);
    EXPECT_EQ(ChildOf(v), -1);
    EXPECT_EQ(State(C) & STATE_SYSTEM_FOCUSED, 0);
    EXPECT_EQ(Acc()->accSelect(SELFLAG_TAKEFOCUS | SELFLAG_TAKESELECTION, Child(B)), S_OK);
    vtest::PumpMessages();
    EXPECT_TRUE(Control()->Focused());
    EXPECT_EQ(Control()->Selected(), N(L"B"));
    EXPECT_EQ(State(B) & (STATE_SYSTEM_FOCUSED | STATE_SYSTEM_SELECTED), STATE_SYSTEM_FOCUSED | STATE_SYSTEM_SELECTED);

    // What a single selection cannot do.
    EXPECT_EQ(Acc()->accSelect(SELFLAG_ADDSELECTION, Child(A)), E_INVALIDARG);
    EXPECT_EQ(Acc()->accSelect(SELFLAG_TAKESELECTION, Child(CHILDID_SELF)), E_INVALIDARG);
    EXPECT_EQ(Acc()->accSelect(SELFLAG_TAKESELECTION, Child(12345)), E_INVALIDARG);
}

// Where the native control moves the selection by itself (collapsing the selected node's
// parent, deleting the selected node, clearing, a new window), the outline's selection and
// the rows' states follow it.
TEST_F(Accessibility, SelectionFollowsTheNativeControl) {
    Build(L"P:0 { c:0 } Q:0 R:0");
    Children();
    auto agrees = [this](const char* step) {
        TTreeNode* selected = Control()->Selected();
        VARIANT v;
        VariantInit(&v);
        Acc()->get_accSelection(&v);
        const LONG expected = selected ? Id(host::ToUtf8(selected->Text())) : -1;
        EXPECT_EQ(ChildOf(v), expected) << step;
        for (LONG id : Children())
            EXPECT_EQ((State(id) & STATE_SYSTEM_SELECTED) != 0, id == expected) << step << ": " << names[id];
    };
    Control()->SetSelected(N(L"c"));
    agrees("c selected");
    N(L"P")->Collapse(false);
    agrees("its parent collapsed");
    N(L"P")->Delete();
    agrees("the selected node deleted");
    Control()->SetWidthOutline(50);
    object.Reset();
    agrees("a new window");
    // A handler that makes the window again while the selection moves: the new window
    // reports its own selection, and the old window's report that follows is stale.
    Control()->OnChange = [this](host::TObject*, TTreeNode*) { Control()->SetWidthOutline(60); };
    Control()->SetSelected(N(L"R"));
    Control()->OnChange = nullptr;
    object.Reset();
    agrees("a new window made by OnChange");
    Control()->Items()->Clear();
    agrees("cleared");
}

// The default action toggles a node with a state through Toggle (its events and veto, as
// a click on the glyph), expands or collapses a node without one, and runs from the
// message loop rather than inside the client's call.
TEST_F(Accessibility, DefaultActionTogglesThroughToggle) {
    Build(L"Box:1 { kid:1 } On:2 Opt:5 Folder:0 { f:0 } Leaf:0 Odd:-1");
    N(L"Folder")->Collapse(false);
    const std::map<std::string, std::string> actions = {
        {"Box", "Check"}, {"On", "Uncheck"}, {"Opt", "Check"}, {"Folder", "Expand"}, {"Leaf", "<none>"}, {"Odd", "<none>"},
    };
    for (const auto& [caption, action] : actions) EXPECT_EQ(DefaultAction(Id(caption)), action) << caption;

    std::vector<std::string> log;
    bool refuse = true;
    Control()->OnStateChanging = [&](TTreeNode* node, bool& allow) {
        log.push_back("changing " + host::ToUtf8(node->Text()));
        allow = !refuse;
    };
    Control()->OnStateChange = [&](TTreeNode* node, int old) {
        log.push_back("change " + host::ToUtf8(node->Text()) + " " + std::to_string(old));
    };
    const LONG box = Id("Box");
    EXPECT_EQ(Acc()->accDoDefaultAction(Child(box)), S_OK);
    vtest::PumpMessages();
    EXPECT_EQ(N(L"Box")->StateIndex(), 1) << "the handler refused";
    refuse = false;
    EXPECT_EQ(Acc()->accDoDefaultAction(Child(box)), S_OK);
    EXPECT_EQ(N(L"Box")->StateIndex(), 1) << "not inside the client's call";
    vtest::PumpMessages();
    EXPECT_EQ(N(L"Box")->StateIndex(), 2);
    EXPECT_EQ(log, (std::vector<std::string>{"changing Box", "changing Box", "change Box 1"}));
    EXPECT_EQ(DefaultAction(box), "Uncheck");

    // A node without a state: expands, then collapses (OnExpanding may refuse).
    bool refuseExpand = true;
    Control()->OnExpanding = [&](host::TObject*, TTreeNode*, bool& allow) { allow = !refuseExpand; };
    const LONG folder = Id("Folder");
    EXPECT_EQ(Acc()->accDoDefaultAction(Child(folder)), S_OK);
    vtest::PumpMessages();
    EXPECT_FALSE(N(L"Folder")->Expanded());
    refuseExpand = false;
    EXPECT_EQ(Acc()->accDoDefaultAction(Child(folder)), S_OK);
    vtest::PumpMessages();
    EXPECT_TRUE(N(L"Folder")->Expanded());
    EXPECT_EQ(DefaultAction(folder), "Collapse");

    // No action, and an action whose node goes before it runs.
    EXPECT_EQ(Acc()->accDoDefaultAction(Child(Id("Leaf"))), DISP_E_MEMBERNOTFOUND);
    EXPECT_EQ(Acc()->accDoDefaultAction(Child(CHILDID_SELF)), DISP_E_MEMBERNOTFOUND);
    log.clear();
    EXPECT_EQ(Acc()->accDoDefaultAction(Child(Id("kid"))), S_OK);
    N(L"kid")->Delete();
    vtest::PumpMessages();
    EXPECT_TRUE(log.empty());
}

// A toggle through the default action, with propagation both ways: one state change for
// every node a step changes, in the order of the steps, none for a node left alone.
TEST_F(Accessibility, EventsOfAToggleWithPropagation) {
    Build(L"R:1 { P:1 { N:1 { C1:1 { G1:1 } C2:1 } S:2 O:4 } }");
    Control()->SetTreeOptions(DefaultTreeOptions + totRefreshChilds + totRefreshParents);
    object.Reset();  // a new window
    const LONG n = Id("N");
    Events();
    ASSERT_EQ(Acc()->accDoDefaultAction(Child(n)), S_OK);
    EXPECT_TRUE(SameEvents(Events(), {"state N", "state C1", "state G1", "state C2", "state P", "state R"}));
    EXPECT_EQ(treetext::States(Control()->Items()), L"R=2 P=2 N=2 C1=2 G1=2 C2=2 S=2 O=4");

    // An application's own write is heard the same way; writing the same state is not.
    N(L"O")->SetStateIndex(4);
    N(L"S")->SetStateIndex(1);
    EXPECT_TRUE(SameEvents(Events(), {"state S"}));
}

// A propagation over more nodes than a burst's budget: the first changes one by one, then
// one reorder for the rest once the burst is over; the next burst starts afresh.
TEST_F(Accessibility, ALargePropagationEndsInOneReorder) {
    Control()->SetTreeOptions(DefaultTreeOptions + totRefreshChilds);
    TTreeNodes* items = Control()->Items();
    TTreeNode* root = items->Add(nullptr, L"root");
    root->SetStateIndex(1);
    for (int i = 0; i < 2 * kEventBudget; ++i) items->AddChild(root, L"c" + std::to_wstring(i))->SetStateIndex(1);
    Acc();
    Events();
    Control()->Toggle(root);
    const std::vector<std::string> events = Events();
    ASSERT_EQ(events.size(), static_cast<std::size_t>(kEventBudget) + 1);
    EXPECT_EQ(events.front(), "state root");
    EXPECT_EQ(events[kEventBudget - 1], "state c" + std::to_string(kEventBudget - 2));
    EXPECT_EQ(events.back(), "reorder");
    EXPECT_EQ(root->getFirstChild()->StateIndex(), 2);
    EXPECT_EQ(root->GetLastChild()->StateIndex(), 2);

    Control()->Toggle(root->GetLastChild());
    EXPECT_TRUE(SameEvents(Events(), {"state c" + std::to_string(2 * kEventBudget - 1)}));
}

// Selection, captions, values, expansion: each change is heard once, where it happens.
TEST_F(Accessibility, EventsOfSelectionCaptionValueAndExpansion) {
    Build(L"A:0 { a:0 } B:0 C:0");
    Control()->SetSelected(N(L"A"));
    Children();
    Events();

    Control()->SetSelected(N(L"B"));
    EXPECT_TRUE(SameEvents(Events(), {"focus B", "selection B"}));
    ::SetFocus(Form()->Handle());
    vtest::PumpMessages();
    Events();
    Control()->SetSelected(N(L"C"));
    EXPECT_TRUE(SameEvents(Events(), {"selection C"})) << "no focus event while the control lacks the focus";
    Control()->SetFocus();
    // The platform tells of the control's focus, the control which row has it.
    EXPECT_TRUE(SameEvents(Events(), {"focus", "focus C"})) << "the row that has the focus as the control gets it";

    N(L"B")->SetText(L"Bee");
    N(L"B")->SetText(L"Bee");  // unchanged
    Control()->ValueChanged(N(L"C"));
    N(L"A")->Collapse(false);
    N(L"A")->Expand(false);
    EXPECT_TRUE(SameEvents(Events(), {"name Bee", "value C", "state A", "state A"}));

    // Collapsing the selected node's parent moves the selection up to it.
    Control()->SetSelected(N(L"a"));
    N(L"A")->Collapse(false);
    EXPECT_TRUE(SameEvents(Events(), {"focus a", "selection a", "focus A", "selection A", "state A"}));
}

// Inside an update bracket nothing is heard; its end says once that the outline changed
// (and where the selection went, when it moved).
TEST_F(Accessibility, NoEventsInsideAnUpdateBracketOneAfter) {
    Build(L"A:1 B:1 C:0 D:0");
    Control()->SetSelected(N(L"A"));
    Children();
    Events();
    TTreeNodes* items = Control()->Items();

    items->BeginUpdate();
    Control()->Toggle(N(L"A"));
    N(L"B")->SetText(L"Bee");
    Control()->ValueChanged(N(L"C"));
    items->BeginUpdate();
    N(L"D")->Delete();
    items->EndUpdate();
    EXPECT_TRUE(SameEvents(Events(), {})) << "inside the bracket";
    items->EndUpdate();
    EXPECT_TRUE(SameEvents(Events(), {"reorder"}));

    items->BeginUpdate();
    Control()->SetSelected(N(L"C"));
    Control()->Toggle(N(L"B"));
    EXPECT_TRUE(SameEvents(Events(), {}));
    items->EndUpdate();
    EXPECT_TRUE(SameEvents(Events(), {"reorder", "focus C", "selection C"}));
}

// Nodes that go: each one a client knew is destroyed, and the outline reorders once for
// the whole deletion.
TEST_F(Accessibility, DeletionDestroysKnownNodesAndReordersOnce) {
    Build(L"A:0 { a1:0 a2:0 { x:0 } } B:0 C:0");
    Control()->SetSelected(N(L"C"));
    Id("A");  // every child met
    const LONG a1 = Id("a1");
    Events();
    N(L"A")->Delete();
    EXPECT_TRUE(SameEvents(Events(), {"destroy A", "destroy a1", "destroy a2", "destroy x", "reorder"}));
    EXPECT_EQ(Name(a1), "<error " + Hex(E_INVALIDARG) + ">");

    // Nodes no client met go without a destroy event; a clear reorders once.
    Control()->Items()->AddChild(N(L"B"), L"new");
    Control()->Items()->Clear();
    EXPECT_TRUE(SameEvents(Events(), {"destroy B", "destroy C", "reorder"}));
    LONG count = -1;
    EXPECT_EQ(Acc()->get_accChildCount(&count), S_OK);
    EXPECT_EQ(count, 0);
}

// Before any client asked for the object the control raises nothing (and gives no ids).
TEST_F(Accessibility, NothingIsRaisedBeforeAClientAsks) {
    Build(L"A:1 B:0");
    Control()->SetSelected(N(L"B"));
    Control()->Toggle(N(L"A"));
    N(L"B")->SetText(L"Bee");
    N(L"B")->Delete();
    EXPECT_TRUE(SameEvents(Events(), {}));
    Acc();
    Control()->Toggle(N(L"A"));
    EXPECT_TRUE(SameEvents(Events(), {"state A"}));
}

// An object a client still holds after the window or the control went answers
// RPC_E_DISCONNECTED to everything and touches nothing of the control.
TEST_F(Accessibility, ObjectHeldAfterTheControlIsGone) {
    Build(L"A:1 B:0");
    const LONG a = Id("A");
    Com<IEnumVARIANT> children;
    ASSERT_EQ(Acc()->QueryInterface(IID_IEnumVARIANT, reinterpret_cast<void**>(children.Out())), S_OK);
    Com<IEnumVARIANT> clone;
    ASSERT_EQ(children->Clone(clone.Out()), S_OK);

    auto calls = [a](IAccessible* acc) {
        BSTR b = nullptr;
        VARIANT v;
        VariantInit(&v);
        LONG l = 0, t = 0, w = 0, h = 0;
        IDispatch* d = nullptr;
        std::vector<std::pair<const char*, HRESULT>> out = {
            {"accName", acc->get_accName(Child(a), &b)},
            {"accValue", acc->get_accValue(Child(a), &b)},
            {"accRole", acc->get_accRole(Child(a), &v)},
            {"accState", acc->get_accState(Child(a), &v)},
            {"accChildCount", acc->get_accChildCount(&l)},
            {"accParent", acc->get_accParent(&d)},
            {"accFocus", acc->get_accFocus(&v)},
            {"accSelection", acc->get_accSelection(&v)},
            {"accLocation", acc->accLocation(&l, &t, &w, &h, Child(a))},
            {"accNavigate", acc->accNavigate(NAVDIR_FIRSTCHILD, Child(CHILDID_SELF), &v)},
            {"accHitTest", acc->accHitTest(0, 0, &v)},
            {"accDoDefaultAction", acc->accDoDefaultAction(Child(a))},
            {"accSelect", acc->accSelect(SELFLAG_TAKESELECTION, Child(a))},
        };
        EXPECT_EQ(b, nullptr);
        EXPECT_EQ(d, nullptr);
        return out;
    };

    // A new window (RecreateWnd): the old object is cut off, the new one reads the same ids.
    Control()->SetShowheaders(false);
    for (const auto& [what, hr] : calls(Acc())) EXPECT_EQ(hr, RPC_E_DISCONNECTED) << what;
    VARIANT v;
    ULONG got = 0;
    EXPECT_EQ(clone->Next(1, &v, &got), RPC_E_DISCONNECTED);
    EXPECT_EQ(children->Reset(), RPC_E_DISCONNECTED);
    Com<IAccessible> old;
    object.MoveTo(old);
    EXPECT_EQ(Name(a), "A") << "the control's new object";

    // The control itself goes.
    DestroyControl();
    vtest::PumpMessages();
    for (IAccessible* acc : {old.Get(), object.Get()})
        for (const auto& [what, hr] : calls(acc)) EXPECT_EQ(hr, RPC_E_DISCONNECTED) << what;
    EXPECT_EQ(clone->Skip(1), RPC_E_DISCONNECTED);
}

// A handler that fails inside a client's call reaches the application; the client hears
// E_FAIL.
TEST_F(Accessibility, HandlerFailureInAClientsCall) {
    Build(L"A:0");
    const LONG a = Id("A");
    vtest::ExceptionCatcher caught;
    Control()->OnGetNodeData = [](TTreeNode*, String&, bool&, int&) { throw host::Exception(L"no value today"); };
    BSTR b = nullptr;
    EXPECT_EQ(Acc()->get_accValue(Child(a), &b), E_FAIL);
    EXPECT_EQ(b, nullptr);
    ASSERT_EQ(caught.Count(), 1u);
    EXPECT_EQ(caught.Exceptions()[0].Message, "no value today");
    EXPECT_EQ(caught.Exceptions()[0].Sender, Control());
}

// ---- the editor --------------------------------------------------------------------------------

namespace {

// The accessible object of a window's client area, as a client gets it.
::testing::AssertionResult ObjectOf(HWND window, Com<IAccessible>& out) {
    const HRESULT hr =
        AccessibleObjectFromWindow(window, OBJID_CLIENT, IID_IAccessible, reinterpret_cast<void**>(out.Out()));
    if (hr == S_OK && out) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "no object: " << Hex(hr);
}

std::string NameOf(IAccessible* a, LONG id) {
    BSTR b = nullptr;
    const HRESULT hr = a->get_accName(Child(id), &b);
    return Answer(hr, b);
}
std::string ValueOf(IAccessible* a, LONG id) {
    BSTR b = nullptr;
    const HRESULT hr = a->get_accValue(Child(id), &b);
    return Answer(hr, b);
}
std::string ActionOf(IAccessible* a, LONG id) {
    BSTR b = nullptr;
    const HRESULT hr = a->get_accDefaultAction(Child(id), &b);
    return Answer(hr, b);
}
LONG RoleOf(IAccessible* a, LONG id) {
    VARIANT v;
    VariantInit(&v);
    a->get_accRole(Child(id), &v);
    return V_VT(&v) == VT_I4 ? V_I4(&v) : -1;
}
LONG StateOf(IAccessible* a, LONG id) {
    VARIANT v;
    VariantInit(&v);
    a->get_accState(Child(id), &v);
    return V_VT(&v) == VT_I4 ? V_I4(&v) : -1;
}

// The inspector's kinds of value, each row edited in its own style.
class EditorAccessibility : public Accessibility {
protected:
    void SetUp() override {
        Accessibility::SetUp();
        if (HasFatalFailure()) return;
        Control()->SetBounds(10, 10, 300, 200);
        Build(L"Caption:0 Secret:0 Font:0 Colour:0 Anchors:0");
        values[N(L"Caption")] = {L"Inspector", false};
        values[N(L"Secret")] = {L"hunter2", true};
        values[N(L"Font")] = {L"(TFont)", false};
        values[N(L"Colour")] = {L"clRed", false};
        values[N(L"Anchors")] = {L"akLeft,akTop", false};
        Control()->OnGetEditStyle = [this](TTreeNode* n, TEditStyle& style) {
            if (n == N(L"Font")) style = etsEllipsis;
            if (n == N(L"Colour")) style = etsPickList;
            if (n == N(L"Anchors")) style = etsCheckList;
        };
        Control()->OnGetPicklist = [this](TTreeNode* n, host::TStrings*& list) {
            if (n == N(L"Colour"))
                for (const wchar_t* c : {L"clBlack", L"clRed", L"clBlue"}) list->Add(c);
            if (n == N(L"Anchors"))
                for (const wchar_t* c : {L"akLeft", L"akTop", L"akRight", L"akBottom"}) list->Add(c);
        };
        Control()->OnValidateNodeData = [this](TTreeNode* n, const String& data) {
            values[n].first = data;
            commits.push_back(host::ToUtf8(n->Text() + L" " + data));
        };
        Control()->OnEditButtonClick = [this](TTreeNode* n) { commits.push_back("button " + host::ToUtf8(n->Text())); };
    }

    // Opens the editor on the row with F2 and hands its accessible object out.
    ::testing::AssertionResult Open(const wchar_t* row, Com<IAccessible>& editor) {
        Control()->SetSelected(N(row));
        Control()->SetFocus();
        vtest::PumpMessages();
        vtest::PressKey(VK_F2);
        TVarnelEdit* e = Control()->InplaceEditor();
        if (!e || !e->Visible()) return ::testing::AssertionFailure() << "the editor did not open";
        return ObjectOf(e->Handle(), editor);
    }
    // The combo box's list, as its one child.
    ::testing::AssertionResult ListOf(IAccessible* combo, Com<IAccessible>& list) {
        Com<IDispatch> child;
        const HRESULT hr = combo->get_accChild(Child(1), child.Out());
        if (hr != S_OK || !child) return ::testing::AssertionFailure() << "no list child: " << Hex(hr);
        child->QueryInterface(IID_IAccessible, reinterpret_cast<void**>(list.Out()));
        return list ? ::testing::AssertionSuccess() : ::testing::AssertionFailure() << "the child is no object";
    }

    std::vector<std::string> commits;
};

}  // namespace

// While open, the editor is read as the cell it edits: the row's caption, a text or a
// combo box by its style, the value (a masked one unreadable), and what its default action
// does.
TEST_F(EditorAccessibility, TheOpenEditorReadsAsItsRow) {
    struct Case {
        const wchar_t* Row;
        LONG Role;
        const char* Value;
        LONG StatesIn, StatesOut;
        const char* Action;
        LONG Children;
    } cases[] = {
        {L"Caption", ROLE_SYSTEM_TEXT, "Inspector", STATE_SYSTEM_FOCUSED | STATE_SYSTEM_FOCUSABLE,
         STATE_SYSTEM_PROTECTED | STATE_SYSTEM_HASPOPUP, "<none>", 0},
        {L"Secret", ROLE_SYSTEM_TEXT, "<denied>", STATE_SYSTEM_PROTECTED | STATE_SYSTEM_FOCUSED, 0, "<none>", 0},
        {L"Font", ROLE_SYSTEM_TEXT, "(TFont)", STATE_SYSTEM_FOCUSED, STATE_SYSTEM_HASPOPUP, "Press", 0},
        {L"Colour", ROLE_SYSTEM_COMBOBOX, "clRed", STATE_SYSTEM_HASPOPUP | STATE_SYSTEM_COLLAPSED,
         STATE_SYSTEM_EXPANDED, "Open", 1},
        {L"Anchors", ROLE_SYSTEM_COMBOBOX, "akLeft,akTop", STATE_SYSTEM_HASPOPUP | STATE_SYSTEM_COLLAPSED, 0, "Open", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(host::ToUtf8(c.Row));
        Com<IAccessible> editor;
        ASSERT_TRUE(Open(c.Row, editor));
        EXPECT_EQ(NameOf(editor.Get(), CHILDID_SELF), host::ToUtf8(c.Row));
        EXPECT_EQ(RoleOf(editor.Get(), CHILDID_SELF), c.Role);
        EXPECT_EQ(ValueOf(editor.Get(), CHILDID_SELF), c.Value);
        const LONG state = StateOf(editor.Get(), CHILDID_SELF);
        EXPECT_EQ(state & c.StatesIn, c.StatesIn) << Hex(state);
        EXPECT_EQ(state & c.StatesOut, 0) << Hex(state);
        EXPECT_EQ(ActionOf(editor.Get(), CHILDID_SELF), c.Action);
        LONG children = -1;
        EXPECT_EQ(editor->get_accChildCount(&children), S_OK);
        EXPECT_EQ(children, c.Children);
        vtest::PressKey(VK_ESCAPE);
        // A client's copy of a hidden editor's object still answers, as hidden.
        EXPECT_EQ(StateOf(editor.Get(), CHILDID_SELF) & STATE_SYSTEM_INVISIBLE, STATE_SYSTEM_INVISIBLE);
    }
    // The ellipsis button pressed by its default action, from the message loop.
    Com<IAccessible> editor;
    ASSERT_TRUE(Open(L"Font", editor));
    EXPECT_EQ(editor->accDoDefaultAction(Child(CHILDID_SELF)), S_OK);
    EXPECT_EQ(commits, std::vector<std::string>{}) << "nothing runs inside the client's call";
    vtest::PumpMessages();
    EXPECT_EQ(commits, std::vector<std::string>{"button Font"});
}

// The drop-down list is the combo box's child: its items are the captions, the stored
// value's item selected, the check list's items with their checks; default actions open
// the list and choose or check an item as a click would.
TEST_F(EditorAccessibility, TheListsReadAsTheirCaptions) {
    Com<IAccessible> editor;
    ASSERT_TRUE(Open(L"Colour", editor));
    ASSERT_EQ(editor->accDoDefaultAction(Child(CHILDID_SELF)), S_OK);
    vtest::PumpMessages();
    TVarnelEdit* e = Control()->InplaceEditor();
    ASSERT_TRUE(e->ListVisible());
    EXPECT_EQ(StateOf(editor.Get(), CHILDID_SELF) & STATE_SYSTEM_EXPANDED, STATE_SYSTEM_EXPANDED);
    EXPECT_EQ(ActionOf(editor.Get(), CHILDID_SELF), "Close");
    Com<IAccessible> list;
    ASSERT_TRUE(ListOf(editor.Get(), list));
    EXPECT_EQ(RoleOf(list.Get(), CHILDID_SELF), ROLE_SYSTEM_LIST);
    LONG count = 0;
    EXPECT_EQ(list->get_accChildCount(&count), S_OK);
    ASSERT_EQ(count, 3);
    const char* captions[] = {"clBlack", "clRed", "clBlue"};
    for (LONG id = 1; id <= 3; ++id) {
        SCOPED_TRACE(captions[id - 1]);
        EXPECT_EQ(NameOf(list.Get(), id), captions[id - 1]);
        EXPECT_EQ(RoleOf(list.Get(), id), ROLE_SYSTEM_LISTITEM);
        const LONG selected = STATE_SYSTEM_SELECTED | STATE_SYSTEM_FOCUSED;
        EXPECT_EQ(StateOf(list.Get(), id) & selected, id == 2 ? selected : 0);
        EXPECT_EQ(ActionOf(list.Get(), id), "Choose");
    }
    // The list's parent is the combo box.
    Com<IDispatch> parent;
    ASSERT_EQ(list->get_accParent(parent.Out()), S_OK);
    Com<IAccessible> parentObject;
    parent->QueryInterface(IID_IAccessible, reinterpret_cast<void**>(parentObject.Out()));
    ASSERT_TRUE(parentObject);
    EXPECT_EQ(RoleOf(parentObject.Get(), CHILDID_SELF), ROLE_SYSTEM_COMBOBOX);
    // Choosing an item: the value goes to the application at once.
    Events();
    EXPECT_EQ(list->accDoDefaultAction(Child(3)), S_OK);
    vtest::PumpMessages();
    EXPECT_FALSE(e->ListVisible());
    EXPECT_EQ(commits, std::vector<std::string>{"Colour clBlue"});
    EXPECT_EQ(ValueOf(editor.Get(), CHILDID_SELF), "clBlue");
    vtest::PressKey(VK_ESCAPE);

    // The check list: every caption with its check; checking one is heard and the text
    // follows.
    commits.clear();
    ASSERT_TRUE(Open(L"Anchors", editor));
    vtest::PressKey(VK_F4);  // no effect: only Alt+Down opens
    ASSERT_EQ(editor->accDoDefaultAction(Child(CHILDID_SELF)), S_OK);
    vtest::PumpMessages();
    ASSERT_TRUE(Control()->InplaceEditor()->ListVisible());
    ASSERT_TRUE(ListOf(editor.Get(), list));
    const bool checked[] = {true, true, false, false};
    for (LONG id = 1; id <= 4; ++id) {
        SCOPED_TRACE(id);
        EXPECT_EQ(StateOf(list.Get(), id) & STATE_SYSTEM_CHECKED, checked[id - 1] ? STATE_SYSTEM_CHECKED : 0);
        EXPECT_EQ(ActionOf(list.Get(), id), checked[id - 1] ? "Uncheck" : "Check");
    }
    Events();
    EXPECT_EQ(list->accDoDefaultAction(Child(3)), S_OK);
    EXPECT_TRUE(SameEvents(Events(), {"list state #3"}));
    EXPECT_EQ(StateOf(list.Get(), 3) & STATE_SYSTEM_CHECKED, STATE_SYSTEM_CHECKED);
    EXPECT_EQ(ValueOf(editor.Get(), CHILDID_SELF), "akLeft,akTop,akRight");
    vtest::PressKey(VK_RETURN);  // accepts the list
    EXPECT_EQ(commits, std::vector<std::string>{"Anchors akLeft,akTop,akRight"});
}

// What a reader hears as the editor opens, moves through its list, goes to another row
// and closes: the name of the new row, the list's current item, and the focus back on
// the row when the editor closes.
TEST_F(EditorAccessibility, EventsOfTheEditorAndTheFocusBackOnTheRow) {
    Id("Caption");  // a client reads the control
    Com<IAccessible> editor;
    ASSERT_TRUE(Open(L"Colour", editor));
    const std::vector<std::string> opened = Events();
    EXPECT_NE(std::find(opened.begin(), opened.end(), "editor focus"), opened.end()) << "the reader follows the focus";
    // Down the list with the keys typed in the editor.
    vtest::KeyState alt({VK_MENU});
    ::PostMessageW(Control()->InplaceEditor()->Handle(), WM_SYSKEYDOWN, VK_DOWN, vtest::KeyLParam(VK_DOWN, false, true));
    vtest::PumpMessages();
    EXPECT_TRUE(SameEvents(Events(), {"editor state", "list focus #2"}));
    vtest::PressKey(VK_DOWN);
    EXPECT_TRUE(SameEvents(Events(), {"list selection #3", "list focus #3"}));
    vtest::PressKey(VK_ESCAPE);  // closes the list
    EXPECT_TRUE(SameEvents(Events(), {"editor state", "editor focus"}));
    vtest::PressKey(VK_ESCAPE);  // closes the editor
    const std::vector<std::string> back = Events();
    EXPECT_FALSE(back.empty());
    EXPECT_EQ(back.empty() ? "" : back.back(), "focus Colour") << "the focus returns to the row";

    // With the editor following the selection, a new row's name is announced.
    Control()->SetTreeOptions(Control()->TreeOptions() + totAlwaysShowEditor);
    ASSERT_TRUE(Open(L"Colour", editor));
    Events();
    vtest::PressKey(VK_DOWN);
    const std::vector<std::string> moved = Events();
    EXPECT_NE(std::find(moved.begin(), moved.end(), "editor name"), moved.end());
    EXPECT_EQ(NameOf(editor.Get(), CHILDID_SELF), "Anchors");
}


// The ellipsis editor's button: its key is the editor's shortcut (the control's click
// key, F2 unless the application chose another; none without one).
TEST_F(EditorAccessibility, TheEllipsisButtonsKeyIsTheShortcut) {
    auto shortcut = [](IAccessible* a) {
        BSTR b = nullptr;
        const HRESULT hr = a->get_accKeyboardShortcut(Child(CHILDID_SELF), &b);
        return Answer(hr, b);
    };
    const struct {
        host::TShortCut Key;
        const char* Said;
    } keys[] = {{VK_F2, "F2"}, {static_cast<host::TShortCut>(host::scCtrl | 'E'), "Ctrl+E"}, {0, "<none>"}};
    for (const auto& k : keys) {
        SCOPED_TRACE(k.Said);
        Control()->SetClickKey(VK_F2);
        Com<IAccessible> editor;
        ASSERT_TRUE(Open(L"Font", editor));
        Control()->SetClickKey(k.Key);
        EXPECT_EQ(shortcut(editor.Get()), k.Said);
        vtest::PressKey(VK_ESCAPE);
    }
    Control()->SetClickKey(VK_F2);
    Com<IAccessible> editor;
    ASSERT_TRUE(Open(L"Caption", editor));
    EXPECT_EQ(shortcut(editor.Get()), "<none>") << "a plain editor has no button";
    vtest::PressKey(VK_ESCAPE);
    ASSERT_TRUE(Open(L"Colour", editor));
    EXPECT_EQ(shortcut(editor.Get()), "Alt+Down");
}

// Whichever way the editor closes, the last focus event is the row's, after the platform's
// own of the control (child 0), and none is told for a row the selection left meanwhile.
TEST_F(EditorAccessibility, TheRowsFocusIsTheLastAsTheEditorCloses) {
    Id("Caption");
    auto focusEvents = [this] {
        std::vector<std::string> out;
        for (const std::string& e : Events())
            if (e.rfind("focus", 0) == 0) out.push_back(e);
        return out;
    };
    Com<IAccessible> editor;
    struct Case {
        const wchar_t* Row;
        std::function<void()> Close;
        std::vector<std::string> Focus;
    } cases[] = {
        {L"Caption", [] { vtest::PressKey(VK_ESCAPE); }, {"focus", "focus Caption"}},
        {L"Caption", [] { vtest::PressKey(VK_RETURN); }, {"focus", "focus Caption"}},
        {L"Caption", [] { vtest::PressKey(VK_DOWN); }, {"focus", "focus Secret"}},
        {L"Font",
         [this] {
             vtest::KeyState alt({VK_MENU});
             ::PostMessageW(Control()->InplaceEditor()->Handle(), WM_SYSKEYDOWN, VK_DOWN,
                            vtest::KeyLParam(VK_DOWN, false, true));
             vtest::PumpMessages();
         },
         {"focus", "focus Colour"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(host::ToUtf8(c.Row));
        ASSERT_TRUE(Open(c.Row, editor));
        Events();
        c.Close();
        EXPECT_TRUE(SameEvents(focusEvents(), c.Focus));
    }
}

// With the editor following the selection, each new row's name is told on the editor's
// window as it is then: never on a window made for another kind of value and gone.
TEST_F(EditorAccessibility, NameChangesOnlyForTheEditorsLiveWindow) {
    Control()->SetTreeOptions(Control()->TreeOptions() + totAlwaysShowEditor);
    Id("Caption");
    Com<IAccessible> editor;
    ASSERT_TRUE(Open(L"Caption", editor));
    Events();
    nameWindows.clear();
    for (const char* row : {"Secret", "Font", "Colour"}) {
        SCOPED_TRACE(row);
        vtest::PressKey(VK_DOWN);
        Events();
        ASSERT_FALSE(nameWindows.empty()) << "the new row's name is told";
        for (HWND h : nameWindows) {
            EXPECT_TRUE(IsWindow(h)) << "a name change for a window that is gone";
            EXPECT_EQ(h, Control()->InplaceEditor()->Handle());
        }
        nameWindows.clear();
        Com<IAccessible> now;
        ASSERT_TRUE(ObjectOf(Control()->InplaceEditor()->Handle(), now));
        EXPECT_EQ(NameOf(now.Get(), CHILDID_SELF), row);
    }
}
