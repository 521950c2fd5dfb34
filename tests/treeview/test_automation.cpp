// The control as a UI Automation client reads it: the platform's own client
// (uiautomationcore's UiaNodeFromHandle, UiaNavigate, UiaGetPropertyValue), called as a
// screen reader's process calls it, from a thread of its own while the control's thread
// goes on with its messages.

#include "FormFixture.h"
#include "TreeText.h"
#include "package/UiaPlatform.h"
#include "treeview/Accessibility.h"
#include "treeview/VarnelView.h"
#include "inplace/VarnelEdit.h"

#include <gtest/gtest.h>

#include <windows.h>
#include <ole2.h>
#include <oleauto.h>
#include <uiautomationclient.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <vector>

using namespace varnel;
using host::String;

namespace {

DECLARE_HANDLE(HNODE);

// The client's functions and the few structures they take (uiautomationcoreapi.h, which
// has them, does not compile as C++).
struct TCondition {
    int Type;  // ConditionType_True
};
struct TCacheRequest {
    TCondition* View;
    int Scope;  // TreeScope_Element
    PROPERTYID* Properties;
    int PropertyCount;
    PATTERNID* Patterns;
    int PatternCount;
    int Mode;  // AutomationElementMode_Full
};

struct TClient {
    HRESULT(WINAPI* NodeFromHandle)(HWND, HNODE*) = nullptr;
    HRESULT(WINAPI* GetPropertyValue)(HNODE, PROPERTYID, VARIANT*) = nullptr;
    HRESULT(WINAPI* Navigate)(HNODE, int, TCondition*, TCacheRequest*, SAFEARRAY**, BSTR*) = nullptr;
    HRESULT(WINAPI* NodeFromVariant)(VARIANT*, HNODE*) = nullptr;
    BOOL(WINAPI* NodeRelease)(HNODE) = nullptr;

    TClient() {
        HMODULE dll = LoadLibraryW(L"uiautomationcore.dll");
        if (!dll) return;
        auto find = [dll](auto& fn, const char* name) {
            fn = reinterpret_cast<std::remove_reference_t<decltype(fn)>>(reinterpret_cast<void*>(GetProcAddress(dll, name)));
        };
        find(NodeFromHandle, "UiaNodeFromHandle");
        find(GetPropertyValue, "UiaGetPropertyValue");
        find(Navigate, "UiaNavigate");
        find(NodeFromVariant, "UiaHUiaNodeFromVariant");
        find(NodeRelease, "UiaNodeRelease");
    }
    bool Usable() const { return NodeFromHandle && GetPropertyValue && Navigate && NodeFromVariant && NodeRelease; }

    // A property as the tests compare it: the text, the number, "true"/"false", the
    // runtime id's last part ("#12"), or "<none>" where the element does not support it.
    std::string Property(HNODE node, PROPERTYID id) const {
        VARIANT v;
        VariantInit(&v);
        const HRESULT hr = GetPropertyValue(node, id, &v);
        std::string out = FAILED(hr) ? "<error>" : "<none>";
        if (V_VT(&v) == VT_BSTR) out = host::ToUtf8(String(V_BSTR(&v), SysStringLen(V_BSTR(&v))));
        else if (V_VT(&v) == VT_I4) out = std::to_string(V_I4(&v));
        else if (V_VT(&v) == VT_BOOL) out = V_BOOL(&v) ? "true" : "false";
        else if (V_VT(&v) == (VT_ARRAY | VT_I4)) {
            LONG upper = 0;
            SafeArrayGetUBound(V_ARRAY(&v), 1, &upper);
            int last = 0;
            SafeArrayGetElement(V_ARRAY(&v), &upper, &last);
            out = "#" + std::to_string(last);
        }
        VariantClear(&v);
        return out;
    }
    // The element in a direction from a node (NavigateDirection_*); nullptr for none.
    HNODE Step(HNODE from, int direction) const {
        TCondition all{0};
        TCacheRequest request{&all, 1, nullptr, 0, nullptr, 0, 1};
        SAFEARRAY* data = nullptr;
        BSTR tree = nullptr;
        if (FAILED(Navigate(from, direction, &all, &request, &data, &tree)) || !data) return nullptr;
        SysFreeString(tree);
        LONG at[2] = {0, 0};
        VARIANT v;
        VariantInit(&v);
        HNODE to = nullptr;
        if (SUCCEEDED(SafeArrayGetElement(data, at, &v))) NodeFromVariant(&v, &to);
        SafeArrayDestroy(data);
        return to;
    }
};

DWORD WINAPI RunJob(void* job) {
    CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    (*static_cast<std::function<void()>*>(job))();
    CoUninitialize();
    return 0;
}

// One row as a reader gets it.
struct Row {
    std::string Name, Type, Level, Position, Size, Help, RuntimeId;
    bool operator==(const Row& o) const {
        return Name == o.Name && Type == o.Type && Level == o.Level && Position == o.Position && Size == o.Size &&
               Help == o.Help;
    }
};

std::string Join(const std::vector<Row>& rows) {
    std::string s;
    for (const Row& r : rows)
        s += "\n  " + r.Name + " type " + r.Type + " level " + r.Level + " " + r.Position + "/" + r.Size + " help " + r.Help;
    return s;
}

// An element in a walk's shape: a row by its name, anything else as "Type:Name".
std::string Label(const std::string& type, const std::string& name) {
    static const std::map<std::string, std::string> types = {
        {"50024", ""}, {"50004", "Edit:"}, {"50003", "ComboBox:"}, {"50000", "Button:"}, {"50008", "List:"}, {"50007", "ListItem:"}};
    const auto it = types.find(type);
    return (it == types.end() ? type + ":" : it->second) + name;
}

std::vector<std::string> Split(const std::string& text) {
    std::vector<std::string> out;
    std::size_t at = 0;
    while (at < text.size()) {
        const std::size_t end = std::min(text.find(' ', at), text.size());
        if (end > at) out.push_back(text.substr(at, end - at));
        at = end + 1;
    }
    return out;
}

// The events the provider asks the platform to raise, each as "what element [detail]".
// Wine 8's client cannot listen to events (its UiaAddEvent is missing), so the platform's
// raising functions are stood in for while a test records, and each event's element is
// read directly from the provider the event names.
class EventRecorder {
public:
    EventRecorder() : FSaved(varnel::uia::Platform()) {
        Current = this;
        varnel::uia::TApi& api = varnel::uia::Platform();
        api.RaiseAutomationEvent = &Event;
        api.RaiseAutomationPropertyChangedEvent = &Property;
        api.RaiseStructureChangedEvent = &Structure;
        api.ClientsAreListening = &Listening;
    }
    ~EventRecorder() {
        varnel::uia::Platform() = FSaved;
        Current = nullptr;
    }
    EventRecorder(const EventRecorder&) = delete;
    EventRecorder& operator=(const EventRecorder&) = delete;

    // The events so far (the posted end of a burst included), and a fresh start.
    std::vector<std::string> Take() {
        vtest::PumpMessages();
        return std::exchange(FEvents, {});
    }
    // Names for runtime ids ("#12" -> "A1"), for the removed children.
    std::map<std::string, std::string> Names;

private:
    // A row by its name, an editor's part as "Type:Name", the tree as "<tree>".
    static std::string NameOf(IRawElementProviderSimple* p) {
        VARIANT v;
        VariantInit(&v);
        if (FAILED(p->GetPropertyValue(UIA_NamePropertyId, &v)) || V_VT(&v) != VT_BSTR) return "<tree>";
        const std::string name = host::ToUtf8(String(V_BSTR(&v), SysStringLen(V_BSTR(&v))));
        VariantClear(&v);
        p->GetPropertyValue(UIA_ControlTypePropertyId, &v);
        return Label(V_VT(&v) == VT_I4 ? std::to_string(V_I4(&v)) : "", name);
    }
    // The last part of an element's runtime id ("#12").
    static std::string RuntimeIdOf(IRawElementProviderSimple* p) {
        IRawElementProviderFragment* fragment = nullptr;
        SAFEARRAY* ids = nullptr;
        if (SUCCEEDED(p->QueryInterface(IID_IRawElementProviderFragment, reinterpret_cast<void**>(&fragment))))
            fragment->GetRuntimeId(&ids);
        if (fragment) fragment->Release();
        if (!ids) return "<no id>";
        LONG upper = 0;
        int last = 0;
        SafeArrayGetUBound(ids, 1, &upper);
        SafeArrayGetElement(ids, &upper, &last);
        SafeArrayDestroy(ids);
        return "#" + std::to_string(last);
    }
    static HRESULT WINAPI Event(IRawElementProviderSimple* p, EVENTID id) {
        const char* what = id == varnel::uia::kAutomationFocusChangedEventId ? "focus "
                           : id == varnel::uia::kElementSelectedEventId       ? "selected "
                                                                              : "event ";
        Current->FEvents.push_back(what + NameOf(p));
        return S_OK;
    }
    static HRESULT WINAPI Property(IRawElementProviderSimple* p, PROPERTYID id, VARIANT, VARIANT now) {
        std::string what = id == UIA_ToggleToggleStatePropertyId                    ? "toggle"
                           : id == UIA_ExpandCollapseExpandCollapseStatePropertyId ? "expand"
                           : id == UIA_NamePropertyId                               ? "name"
                           : id == UIA_ValueValuePropertyId                         ? "value"
                                                                                    : "property " + std::to_string(id);
        what += " " + NameOf(p);
        if (V_VT(&now) == VT_I4) what += " " + std::to_string(V_I4(&now));
        Current->FEvents.push_back(what);
        return S_OK;
    }
    static HRESULT WINAPI Structure(IRawElementProviderSimple* p, int change, int* id, int count) {
        const std::string last = id && count > 0 ? "#" + std::to_string(id[count - 1]) : "<no id>";
        std::string what;
        switch (change) {
        case varnel::uia::StructureChangeType_ChildAdded:
            what = "added " + NameOf(p);
            Current->Names[RuntimeIdOf(p)] = NameOf(p);  // for its removal
            break;
        case varnel::uia::StructureChangeType_ChildRemoved: {
            const auto it = Current->Names.find(last);
            what = "removed " + (it == Current->Names.end() ? last : it->second) + " from " + NameOf(p);
            break;
        }
        case varnel::uia::StructureChangeType_ChildrenInvalidated: what = "invalidated " + NameOf(p); break;
        case varnel::uia::StructureChangeType_ChildrenReordered: what = "reordered " + NameOf(p); break;
        default: what = "structure " + std::to_string(change) + " " + NameOf(p); break;
        }
        Current->FEvents.push_back(what);
        return S_OK;
    }
    static BOOL WINAPI Listening() { return TRUE; }

    static inline EventRecorder* Current = nullptr;
    varnel::uia::TApi FSaved;
    std::vector<std::string> FEvents;
};

// The provider itself, as the control's window hands its root to the platform: for the
// answers no client here reaches (the platform's client answers E_NOTIMPL for patterns),
// read on the control's thread.
class ProviderReader {
public:
    ProviderReader() : FSaved(varnel::uia::Platform()) {
        Current = this;
        varnel::uia::Platform().ReturnRawElementProvider = &Keep;
    }
    ~ProviderReader() {
        if (FRoot) FRoot->Release();
        varnel::uia::Platform() = FSaved;
        Current = nullptr;
    }
    ProviderReader(const ProviderReader&) = delete;
    ProviderReader& operator=(const ProviderReader&) = delete;

    // The element a path of names leads to from the root ({"A", "A1"}: row A1 under A);
    // one reference for the caller, nullptr where the path ends early.
    IRawElementProviderSimple* Find(HWND window, const std::vector<std::string>& path) {
        SendMessageW(window, WM_GETOBJECT, 0, static_cast<LPARAM>(varnel::uia::kRootObjectId));
        if (!FRoot) return nullptr;
        IRawElementProviderFragment* at = nullptr;
        FRoot->QueryInterface(IID_IRawElementProviderFragment, reinterpret_cast<void**>(&at));
        for (const std::string& name : path) {
            IRawElementProviderFragment* child = nullptr;
            if (at) at->Navigate(NavigateDirection_FirstChild, &child);
            if (at) at->Release();
            at = nullptr;
            while (child && NameOf(child) != name) {
                IRawElementProviderFragment* next = nullptr;
                child->Navigate(NavigateDirection_NextSibling, &next);
                child->Release();
                child = next;
            }
            at = child;
        }
        IRawElementProviderSimple* simple = nullptr;
        if (at) {
            at->QueryInterface(IID_IRawElementProviderSimple, reinterpret_cast<void**>(&simple));
            at->Release();
        }
        return simple;
    }
    // A pattern of an element, one reference for the caller (nullptr: the element has none).
    template <class T>
    static T* Pattern(IRawElementProviderSimple* element, PATTERNID id) {
        IUnknown* unknown = nullptr;
        if (!element || FAILED(element->GetPatternProvider(id, &unknown)) || !unknown) return nullptr;
        T* pattern = static_cast<T*>(unknown);  // the pattern's interface is what it hands out
        return pattern;
    }

private:
    template <class E>
    static std::string NameOf(E* e) {
        IRawElementProviderSimple* simple = nullptr;
        e->QueryInterface(IID_IRawElementProviderSimple, reinterpret_cast<void**>(&simple));
        VARIANT v;
        VariantInit(&v);
        std::string name;
        if (simple && SUCCEEDED(simple->GetPropertyValue(UIA_NamePropertyId, &v)) && V_VT(&v) == VT_BSTR)
            name = host::ToUtf8(String(V_BSTR(&v), SysStringLen(V_BSTR(&v))));
        VariantClear(&v);
        if (simple) simple->Release();
        return name;
    }
    static LRESULT WINAPI Keep(HWND window, WPARAM wParam, LPARAM lParam, IRawElementProviderSimple* root) {
        if (Current->FRoot) Current->FRoot->Release();
        Current->FRoot = root;
        root->AddRef();
        return Current->FSaved.ReturnRawElementProvider(window, wParam, lParam, root);
    }

    static inline ProviderReader* Current = nullptr;
    varnel::uia::TApi FSaved;
    IRawElementProviderSimple* FRoot = nullptr;
};

// While it lives (and On), the platform says that no client listens.
class Deaf {
public:
    explicit Deaf(bool On) : FSaved(varnel::uia::Platform()) {
        if (On) varnel::uia::Platform().ClientsAreListening = &Nobody;
    }
    ~Deaf() { varnel::uia::Platform() = FSaved; }
    Deaf(const Deaf&) = delete;
    Deaf& operator=(const Deaf&) = delete;

private:
    static BOOL WINAPI Nobody() { return FALSE; }
    varnel::uia::TApi FSaved;
};

std::string Lines(const std::vector<std::string>& events) {
    std::string s;
    for (const std::string& e : events) s += "\n  " + e;
    return s.empty() ? " (none)" : s;
}

class Automation : public vtest::FormFixture<TVarnelView> {
protected:
    void SetUp() override {
        CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
        vtest::FormFixture<TVarnelView>::SetUp();
        if (HasFatalFailure()) return;
        if (!client.Usable()) GTEST_SKIP() << "no UI Automation client on this system";
        Control()->SetBounds(10, 10, 260, 300);
        Control()->SetPropText(L"Property");
        Control()->SetValuesText(L"Value");
    }
    void TearDown() override {
        vtest::FormFixture<TVarnelView>::TearDown();
        CoUninitialize();
    }

    // Runs a client's job on a thread of its own while this thread pumps its messages.
    ::testing::AssertionResult AsClient(std::function<void()> job) {
        HANDLE thread = CreateThread(nullptr, 0, RunJob, &job, 0, nullptr);
        if (!thread) return ::testing::AssertionFailure() << "no thread";
        const bool done = vtest::PumpUntil([&] { return WaitForSingleObject(thread, 0) == WAIT_OBJECT_0; }, 20000);
        CloseHandle(thread);
        if (!done) return ::testing::AssertionFailure() << "the client did not finish";
        return ::testing::AssertionSuccess();
    }

    // What a reader's walk of the tree reached: each element's children by first child
    // then next sibling, as "A{A1 A2} B", and the same children by last child then
    // previous sibling; each element's parent is checked to be the one it was reached from.
    struct Walk {
        Row Tree;
        std::vector<Row> Rows;  // depth first
        std::string Shape, BackShape;
        std::string WrongParents;  // "A1 (parent B)"
        bool Light = false;
    };
    // Light: names and runtime ids only, first child and next sibling only.
    Walk Read(bool Light = false) {
        Walk walk;
        walk.Light = Light;
        const HWND window = Control()->Handle();
        EXPECT_TRUE(AsClient([&] {
            HNODE root = nullptr;
            if (FAILED(client.NodeFromHandle(window, &root)) || !root) return;
            walk.Tree = RowOf(root);
            walk.Shape = Forward(root, "<tree>", walk);
            if (!Light) walk.BackShape = Backward(root);
            client.NodeRelease(root);
        }));
        return walk;
    }
    std::string NameOrTree(HNODE n) const {
        return client.Property(n, UIA_ControlTypePropertyId) == std::to_string(50023) ? "<tree>"
                                                                                       : client.Property(n, UIA_NamePropertyId);
    }
    std::string Forward(HNODE parent, const std::string& parentName, Walk& walk) const {
        std::string shape;
        for (HNODE n = client.Step(parent, NavigateDirection_FirstChild); n;) {
            Row row;
            if (walk.Light) {
                row.Type = client.Property(n, UIA_ControlTypePropertyId);
                row.Name = client.Property(n, UIA_NamePropertyId);
                row.RuntimeId = client.Property(n, UIA_RuntimeIdPropertyId);
            } else {
                row = RowOf(n);
            }
            walk.Rows.push_back(row);
            if (!walk.Light) CheckParent(n, row.Name, parentName, walk);
            shape += (shape.empty() ? "" : " ") + Label(row.Type, row.Name);
            const std::string children = Forward(n, row.Name, walk);
            if (!children.empty()) shape += "{" + children + "}";
            HNODE next = client.Step(n, NavigateDirection_NextSibling);
            client.NodeRelease(n);
            n = next;
        }
        return shape;
    }
    void CheckParent(HNODE n, const std::string& name, const std::string& parentName, Walk& walk) const {
        HNODE up = client.Step(n, NavigateDirection_Parent);
        if (!up) {
            walk.WrongParents += name + " (no parent) ";
            return;
        }
        if (NameOrTree(up) != parentName) walk.WrongParents += name + " (parent " + NameOrTree(up) + ") ";
        client.NodeRelease(up);
    }
    std::string Backward(HNODE parent) const {
        std::string shape;
        for (HNODE n = client.Step(parent, NavigateDirection_LastChild); n;) {
            std::string here = Label(client.Property(n, UIA_ControlTypePropertyId), client.Property(n, UIA_NamePropertyId));
            const std::string children = Backward(n);
            if (!children.empty()) here += "{" + children + "}";
            shape = here + (shape.empty() ? "" : " ") + shape;
            HNODE prev = client.Step(n, NavigateDirection_PreviousSibling);
            client.NodeRelease(n);
            n = prev;
        }
        return shape;
    }
    Row RowOf(HNODE n) const {
        return Row{client.Property(n, UIA_NamePropertyId),         client.Property(n, UIA_ControlTypePropertyId),
                   client.Property(n, UIA_LevelPropertyId),        client.Property(n, UIA_PositionInSetPropertyId),
                   client.Property(n, UIA_SizeOfSetPropertyId),    client.Property(n, UIA_HelpTextPropertyId),
                   client.Property(n, UIA_RuntimeIdPropertyId)};
    }
    // A property of the element a path of names leads to from the root, as the platform's
    // client reads it ("<no element>" where the path ends early).
    std::string ClientProperty(const std::vector<std::string>& path, PROPERTYID id) {
        const HWND window = Control()->Handle();
        std::string out = "<no element>";
        EXPECT_TRUE(AsClient([&] {
            HNODE at = nullptr;
            if (FAILED(client.NodeFromHandle(window, &at)) || !at) return;
            for (const std::string& name : path) {
                HNODE n = client.Step(at, NavigateDirection_FirstChild);
                client.NodeRelease(at);
                while (n && client.Property(n, UIA_NamePropertyId) != name) {
                    HNODE next = client.Step(n, NavigateDirection_NextSibling);
                    client.NodeRelease(n);
                    n = next;
                }
                at = n;
                if (!at) return;
            }
            out = client.Property(at, id);
            client.NodeRelease(at);
        }));
        return out;
    }
    std::map<std::string, std::string> RuntimeIds() {
        std::map<std::string, std::string> out;
        for (const Row& r : Read(true).Rows) out[r.Name] = r.RuntimeId;
        return out;
    }

    TClient client;
};

}  // namespace

// The control is a tree of its rows as shown, the same both ways: each a tree item named
// by its caption, with its level, place among its siblings and their number, and the kind
// of state it has as its help text.
TEST_F(Automation, ReadsTheRowsAsTreeItems) {
    treetext::Build(Control()->Items(),
                    L"Root:0 { Check:1 Checked:2 Mixed:3 Set:4 Clear:5 Secret:0 Locked:-1 } Last:0 { hidden:0 }");
    Control()->Items()->GetFirstNode()->Expand(false);
    const Walk walk = Read();
    EXPECT_EQ(walk.Tree.Type, std::to_string(50023)) << "a tree";
    EXPECT_EQ(walk.Tree.Help, "Property, Value") << "the columns, from the control's own provider";
    const std::string item = std::to_string(50024);
    const std::vector<Row> expected = {
        {"Root", item, "1", "1", "2", "<none>", ""},        {"Check", item, "2", "1", "7", "check box", ""},
        {"Checked", item, "2", "2", "7", "check box", ""},  {"Mixed", item, "2", "3", "7", "check box", ""},
        {"Set", item, "2", "4", "7", "option button", ""},  {"Clear", item, "2", "5", "7", "option button", ""},
        {"Secret", item, "2", "6", "7", "<none>", ""},      {"Locked", item, "2", "7", "7", "<none>", ""},
        {"Last", item, "1", "2", "2", "<none>", ""},
    };
    EXPECT_TRUE(walk.Rows == expected) << "read" << Join(walk.Rows) << "\nexpected" << Join(expected);
    EXPECT_EQ(walk.Shape, "Root{Check Checked Mixed Set Clear Secret Locked} Last");
    EXPECT_EQ(walk.BackShape, walk.Shape) << "from the last rows up";
    EXPECT_EQ(walk.WrongParents, "");
}

// A reader walks the tree as it is shown: a row's children are there while it is expanded
// and every row above it too, its siblings are the rows under the same parent, and each
// element's parent is the row (or the tree) it hangs from; the same from the other end.
TEST_F(Automation, NavigatesTheTreeAsShown) {
    struct Case {
        const char* Gestures;  // nodes expanded (+) or collapsed (-) in turn
        const char* Shape;
    };
    const Case cases[] = {
        {"", "A B C"},
        {"+A", "A{A1 A2 A3} B C"},
        {"+A +A2", "A{A1 A2{A21 A22} A3} B C"},
        {"+A2", "A B C"},  // expanded inside a collapsed parent: not shown
        {"+A +A2 -A", "A B C"},
        {"+A +A2 -A +A", "A{A1 A2{A21 A22} A3} B C"},
        {"+B +A", "A{A1 A2 A3} B{B1} C"},
    };
    for (const Case& c : cases) {
        Control()->Items()->Clear();
        const treetext::NodeMap nodes =
            treetext::Build(Control()->Items(), L"A:0 { A1:0 A2:0 { A21:0 A22:0 } A3:0 } B:0 { B1:0 } C:0");
        for (const std::string& step : Split(c.Gestures)) {
            TTreeNode* node = nodes.at(host::FromUtf8(step.substr(1)));
            if (step[0] == '+') node->Expand(false);
            else node->Collapse(false);
        }
        const Walk walk = Read();
        EXPECT_EQ(walk.Shape, c.Shape) << "after \"" << c.Gestures << "\"";
        EXPECT_EQ(walk.BackShape, c.Shape) << "from the other end, after \"" << c.Gestures << "\"";
        EXPECT_EQ(walk.WrongParents, "") << "after \"" << c.Gestures << "\"";
    }
}

// A row's runtime id stays with its node across inserts, deletions of others, sorting
// and a new window; a new node gets one of its own.
TEST_F(Automation, RuntimeIdsStayWithTheirNodes) {
    treetext::Build(Control()->Items(), L"C:0 A:0 B:0 D:0");
    const std::map<std::string, std::string> before = RuntimeIds();
    ASSERT_EQ(before.size(), 4u);
    for (const auto& [name, id] : before) EXPECT_EQ(id.rfind('#', 0), 0u) << name << " " << id;

    TTreeNodes* items = Control()->Items();
    items->AddFirst(items->GetFirstNode(), L"First");
    items->Item(3)->Delete();  // B
    Control()->AlphaSort(true);
    Control()->SetWidthOutline(60);  // a new window
    const std::map<std::string, std::string> after = RuntimeIds();
    ASSERT_EQ(after.size(), 4u);
    for (const char* name : {"A", "C", "D"}) EXPECT_EQ(after.at(name), before.at(name)) << name;
    for (const auto& [name, id] : before) EXPECT_NE(after.at("First"), id) << "a new node's id is its own";
}

namespace {

// The order of a sort that moves every row.
int Backwards(TTreeNode* a, TTreeNode* b, int) { return b->Text().compare(a->Text()); }

}  // namespace

// The events of each gesture, once a client read the tree (the focus on A1): every row a
// toggle's propagation changes, a commit's value (and the row's focus as the editor
// closes), the editor coming and going on its row and its value as the user types, a row added where a client can see it (none under a collapsed parent, whose
// expand state changes instead), a shown row deleted (once for its subtree), an expansion
// and a collapse (the row's children; the focus where the selection had to move); nothing
// inside an update bracket and one invalidation of the whole tree after it; a sort that
// moved shown rows (the top rows, or a shown row's children).
TEST_F(Automation, EventsOfEachGesture) {
    using Gesture = std::function<void(TVarnelView&, const treetext::NodeMap&)>;
    struct Case {
        const char* Name;
        Gesture Do;
        std::vector<std::string> Events;
    };
    // The selection's move: the row's focus first, then its selection (see SelectionChanged).
    const Case cases[] = {
        {"Down", [](TVarnelView&, const treetext::NodeMap&) { vtest::PressKey(VK_DOWN); }, {"focus A2", "selected A2"}},
        {"a click on a row",
         [](TVarnelView& v, const treetext::NodeMap& n) {
             const host::TRect r = n.at(L"C")->DisplayRect(true);
             vtest::ClickTree(v.Handle(), (r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2);
         },
         {"focus C", "selected C", "added Edit:C"}},  // a click opens the editor
        {"the program selects a row", [](TVarnelView& v, const treetext::NodeMap& n) { v.SetSelected(n.at(L"B")); },
         {"focus B", "selected B"}},
        {"a row selected without the focus",
         [](TVarnelView& v, const treetext::NodeMap& n) {
             ::SetFocus(nullptr);
             vtest::PumpMessages();
             v.SetSelected(n.at(L"B"));
         },
         {"selected B"}},
        {"the selection moved in a bracket",  // told once, after it
         [](TVarnelView& v, const treetext::NodeMap& n) {
             v.Items()->BeginUpdate();
             v.SetSelected(n.at(L"A2"));
             v.SetSelected(n.at(L"B"));
             v.Items()->EndUpdate();
         },
         {"focus B", "selected B"}},
        {"a toggle with propagation", [](TVarnelView& v, const treetext::NodeMap& n) { v.Toggle(n.at(L"A")); },
         {"toggle A 1", "toggle A1 1", "toggle A2 1"}},
        {"a commit",
         [](TVarnelView& v, const treetext::NodeMap&) {
             v.ShowEditor();
             vtest::TypeText(L"n", v.InplaceEditor()->Handle());
             v.aHideEditor();
         },
         {"added Edit:A1", "value Edit:A1", "value A1", "removed Edit:A1 from A1", "focus A1"}},
        {"the editor opened and typed in",
         [](TVarnelView& v, const treetext::NodeMap&) {
             v.ShowEditor();
             vtest::TypeText(L"xy", v.InplaceEditor()->Handle());
         },
         {"added Edit:A1", "value Edit:A1", "value Edit:A1"}},
        {"the editor closed as the selection moved",
         [](TVarnelView& v, const treetext::NodeMap& n) {
             v.ShowEditor();
             v.SetSelected(n.at(L"A2"));
         },
         {"added Edit:A1", "removed Edit:A1 from A1", "focus A2", "selected A2"}},
        {"the editor's row deleted",
         [](TVarnelView& v, const treetext::NodeMap& n) {
             v.ShowEditor();
             n.at(L"A1")->Delete();
         },
         {"added Edit:A1", "removed A1 from A", "focus A2", "selected A2"}},
        {"a top row added", [](TVarnelView& v, const treetext::NodeMap&) { v.Items()->Add(nullptr, L"D"); },
         {"added D"}},
        {"a row added to an expanded row",
         [](TVarnelView& v, const treetext::NodeMap& n) { v.Items()->AddChild(n.at(L"A"), L"A3"); }, {"added A3"}},
        {"a row added to a collapsed row",
         [](TVarnelView& v, const treetext::NodeMap& n) { v.Items()->AddChild(n.at(L"B"), L"B2"); }, {}},
        {"a first child", [](TVarnelView& v, const treetext::NodeMap& n) { v.Items()->AddChild(n.at(L"C"), L"C1"); },
         {"expand C 0"}},
        {"a row deleted", [](TVarnelView&, const treetext::NodeMap& n) { n.at(L"A2")->Delete(); }, {"removed A2 from A"}},
        {"a subtree deleted", [](TVarnelView&, const treetext::NodeMap& n) { n.at(L"A")->Delete(); },
         {"removed A from <tree>", "focus B", "selected B"}},
        {"a collapsed row's last child deleted", [](TVarnelView&, const treetext::NodeMap& n) { n.at(L"B1")->Delete(); },
         {"expand B 3"}},
        {"an expansion", [](TVarnelView&, const treetext::NodeMap& n) { n.at(L"B")->Expand(false); },
         {"expand B 1", "invalidated B"}},
        {"a collapse", [](TVarnelView&, const treetext::NodeMap& n) { n.at(L"A")->Collapse(false); },
         {"focus A", "selected A", "expand A 0", "invalidated A"}},
        {"a bracket",
         [](TVarnelView& v, const treetext::NodeMap& n) {
             v.Items()->BeginUpdate();
             v.Toggle(n.at(L"A2"));
             v.Items()->Add(nullptr, L"D");
             n.at(L"C")->Delete();
             n.at(L"B")->Expand(false);
             v.Items()->EndUpdate();
         },
         {"invalidated <tree>"}},
        {"the top rows sorted", [](TVarnelView& v, const treetext::NodeMap&) { v.CustomSort(Backwards, 0, false); },
         {"reordered <tree>"}},
        {"a shown row's children sorted", [](TVarnelView&, const treetext::NodeMap& n) { n.at(L"A")->CustomSort(Backwards, 0); },
         {"reordered A"}},
        {"a collapsed row's children sorted",
         [](TVarnelView& v, const treetext::NodeMap& n) {
             v.Items()->AddChild(n.at(L"B"), L"B0");
             n.at(L"B")->AlphaSort();
         },
         {}},
        {"the whole tree sorted", [](TVarnelView& v, const treetext::NodeMap&) { v.CustomSort(Backwards, 0, true); },
         {"reordered <tree>", "reordered A"}},
        {"a sort that moves nothing", [](TVarnelView& v, const treetext::NodeMap&) { v.AlphaSort(true); }, {}},
        {"a sort in a bracket",
         [](TVarnelView& v, const treetext::NodeMap&) {
             v.Items()->BeginUpdate();
             v.CustomSort(Backwards, 0, true);
             v.Items()->EndUpdate();
         },
         {"invalidated <tree>"}},
        {"a sorted tree's renames in a bracket",  // sorted at the bracket's end
         [](TVarnelView& v, const treetext::NodeMap& n) {
             v.SetSortType(host::stText);
             v.Items()->BeginUpdate();
             n.at(L"A1")->SetText(L"Z");
             n.at(L"C")->SetText(L"0");
             v.Items()->EndUpdate();
             v.SetSortType(host::stNone);
         },
         {"invalidated <tree>"}},
    };
    Control()->SetTreeOptions(Control()->TreeOptions() + totEditing + totRefreshChilds + totRefreshParents);
    Control()->SetFocus();
    std::map<TTreeNode*, String> values;
    Control()->OnGetNodeData = [&](TTreeNode* node, String& data, bool&, int&) { data = values[node]; };
    Control()->OnValidateNodeData = [&](TTreeNode* node, const String& data) { values[node] = data; };
    for (const Case& c : cases) {
        Control()->Items()->Clear();
        values.clear();
        const treetext::NodeMap nodes = treetext::Build(Control()->Items(), L"A:1 { A1:1 A2:1 } B:0 { B1:0 } C:0");
        nodes.at(L"A")->Expand(false);
        Control()->SetSelected(nodes.at(L"A1"));
        ::SetFocus(Control()->Handle());
        EventRecorder recorder;
        recorder.Names = RuntimeIds();
        for (auto& [name, id] : std::map<std::string, std::string>(recorder.Names)) recorder.Names[id] = name;
        recorder.Take();
        c.Do(*Control(), nodes);
        const std::vector<std::string> events = recorder.Take();
        EXPECT_EQ(events, c.Events) << c.Name << ":" << Lines(events);
    }
}

// A propagation over more rows than a burst's budget: the first changes one by one, then
// one invalidation of the tree once the burst is over; the next burst starts afresh.
TEST_F(Automation, ALargePropagationEndsInOneInvalidation) {
    Control()->SetTreeOptions(Control()->TreeOptions() + totRefreshChilds);
    TTreeNodes* items = Control()->Items();
    TTreeNode* root = items->Add(nullptr, L"root");
    root->SetStateIndex(1);
    for (int i = 0; i < 2 * kEventBudget; ++i) items->AddChild(root, L"c" + std::to_wstring(i))->SetStateIndex(1);
    root->Expand(false);
    EventRecorder recorder;
    ASSERT_EQ(RuntimeIds().size(), static_cast<std::size_t>(2 * kEventBudget + 1));
    recorder.Take();
    Control()->Toggle(root);
    const std::vector<std::string> events = recorder.Take();
    ASSERT_EQ(events.size(), static_cast<std::size_t>(kEventBudget) + 1) << Lines(events);
    EXPECT_EQ(events.front(), "toggle root 1");
    EXPECT_EQ(events[kEventBudget - 1], "toggle c" + std::to_string(kEventBudget - 2) + " 1");
    EXPECT_EQ(events.back(), "invalidated <tree>");

    Control()->Toggle(root->GetLastChild());
    EXPECT_EQ(recorder.Take(), std::vector<std::string>{"toggle c" + std::to_string(2 * kEventBudget - 1) + " 0"});
}

// The editor tests: a tree whose row A1 (with a child of its own) is edited in the style
// the test sets, with a pick list and a check list of its own.
class AutomationEditor : public Automation {
protected:
    void SetUp() override {
        Automation::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        Control()->SetTreeOptions(Control()->TreeOptions() + totEditing);
        nodes = treetext::Build(Control()->Items(), L"A:0 { A1:0 { x:0 } A2:0 } B:0");
        nodes.at(L"A")->Expand(false);
        nodes.at(L"A1")->Expand(false);
        Control()->OnGetNodeData = [this](TTreeNode* n, String& data, bool&, int&) {
            if (n == nodes.at(L"A1")) data = value;
        };
        Control()->OnGetEditStyle = [this](TTreeNode*, TEditStyle& s) { s = style; };
        Control()->OnGetPicklist = [this](TTreeNode*, host::TStrings*& list) {
            const auto captions = style == etsCheckList ? std::vector<const wchar_t*>{L"akLeft", L"akTop"}
                                                        : std::vector<const wchar_t*>{L"red", L"green", L"blue"};
            for (const wchar_t* c : captions) list->Add(c);
        };
        Control()->OnEditButtonClick = [this](TTreeNode* n) { pressed.push_back(host::ToUtf8(n->Text())); };
    }
    // Opens the editor on A1 with F2, its list dropped down where Drop says.
    ::testing::AssertionResult Open(TEditStyle Style, const String& Value, bool Drop) {
        style = Style;
        value = Value;
        Control()->SetSelected(nodes.at(L"A1"));
        Control()->SetFocus();
        vtest::PumpMessages();
        vtest::PressKey(VK_F2);
        TVarnelEdit* e = Control()->InplaceEditor();
        if (!e || !e->Visible()) return ::testing::AssertionFailure() << "the editor did not open";
        if (Drop) e->DropDown();
        vtest::PumpMessages();
        if (Drop && !e->ListVisible()) return ::testing::AssertionFailure() << "the list did not drop down";
        return ::testing::AssertionSuccess();
    }

    treetext::NodeMap nodes;
    TEditStyle style = etsSimple;
    String value;
    std::vector<std::string> pressed;
};

// The open editor is a child of its row, before the row's own children: an edit (with the
// ellipsis button as its child), or for the list styles a combo box whose child is its
// list of items; as a reader walks the tree, both ways.
TEST_F(AutomationEditor, IsAChildOfItsRow) {
    struct Case {
        TEditStyle Style;
        bool Drop;
        const char* Shape;
    };
    const Case cases[] = {
        {etsSimple, false, "A{A1{Edit:A1 x} A2} B"},
        {etsEllipsis, false, "A{A1{Edit:A1{Button:Browse} x} A2} B"},
        {etsPickList, true, "A{A1{ComboBox:A1{List:A1{ListItem:red ListItem:green ListItem:blue}} x} A2} B"},
        {etsCheckList, true, "A{A1{ComboBox:A1{List:A1{ListItem:akLeft ListItem:akTop}} x} A2} B"},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(Open(c.Style, L"green", c.Drop)) << c.Shape;
        const Walk walk = Read();
        EXPECT_EQ(walk.Shape, c.Shape);
        EXPECT_EQ(walk.BackShape, c.Shape) << "from the other end";
        EXPECT_EQ(walk.WrongParents, "") << c.Shape;
        vtest::PressKey(VK_ESCAPE);
        if (c.Drop) vtest::PressKey(VK_ESCAPE);
        EXPECT_EQ(Read().Shape, "A{A1{x} A2} B") << "closed, after " << c.Shape;
    }
}

// The editor's list as the user works it with the keys: its open state told on the combo
// box, the item moved to in the open list selected, a check list item's check toggled;
// nothing where no client reached the editor.
TEST_F(AutomationEditor, EventsOfTheList) {
    const auto press = [](std::initializer_list<UINT> keys) {
        for (UINT vk : keys) {
            if (vk == VK_MENU) {  // Alt+Down
                vtest::KeyState alt({VK_MENU});
                vtest::PostKeyPress(VK_DOWN, true);
            } else {
                vtest::PostKeyPress(vk);
            }
        }
    };
    struct Case {
        const char* Name;
        TEditStyle Style;
        bool Reached;  // a client read the tree with the editor open (else none listened as it opened)
        std::initializer_list<UINT> Keys;
        std::vector<std::string> Events;
    };
    const Case cases[] = {
        {"a pick list dropped", etsPickList, true, {VK_MENU}, {"expand ComboBox:A1 1"}},
        {"an open pick list browsed", etsPickList, true, {VK_MENU, VK_DOWN, VK_UP},
         {"expand ComboBox:A1 1", "selected ListItem:blue", "selected ListItem:green"}},
        {"a pick list closed by Esc", etsPickList, true, {VK_MENU, VK_ESCAPE}, {"expand ComboBox:A1 1", "expand ComboBox:A1 0"}},
        {"a check list item checked and unchecked", etsCheckList, true, {VK_MENU, VK_DOWN, VK_SPACE, VK_SPACE},
         {"expand ComboBox:A1 1", "selected ListItem:akLeft", "toggle ListItem:akLeft 1", "toggle ListItem:akLeft 0"}},
        {"a check list closed by Alt+Down", etsCheckList, true, {VK_MENU, VK_DOWN, VK_DOWN, VK_MENU},
         {"expand ComboBox:A1 1", "selected ListItem:akLeft", "selected ListItem:akTop", "expand ComboBox:A1 0"}},
        {"no client reached the editor", etsPickList, false, {VK_MENU, VK_DOWN, VK_ESCAPE}, {}},
    };
    for (const Case& c : cases) {
        {
            // Where the platform says a client listens, the editor's element is made to tell
            // of its coming.
            const Deaf deaf(!c.Reached);
            ASSERT_TRUE(Open(c.Style, L"green", false)) << c.Name;
        }
        if (c.Reached) Read(true);
        EventRecorder recorder;
        recorder.Take();
        press(c.Keys);
        const std::vector<std::string> events = recorder.Take();
        EXPECT_EQ(events, c.Events) << c.Name << ":" << Lines(events);
        for (int i = 0; i < 3 && Control()->InplaceEditor()->Visible(); ++i) vtest::PostKeyPress(VK_ESCAPE);
        ASSERT_FALSE(Control()->InplaceEditor()->Visible()) << c.Name << ": the editor stays open";
    }
}

// The keys a reader gives for the editor's parts: the ellipsis button's is the control's
// click key (F2 unless the application chose another; none without one), the combo box's
// Alt+Down, a plain edit's none; read by the platform's client.
TEST_F(AutomationEditor, ThePartsKeysAreTheirAcceleratorKeys) {
    const struct {
        TEditStyle Style;
        host::TShortCut ClickKey;
        std::vector<std::string> Path;  // under A1's row
        const char* Said;
    } cases[] = {
        {etsEllipsis, VK_F2, {"A1", "Browse"}, "F2"},
        {etsEllipsis, static_cast<host::TShortCut>(host::scCtrl | 'E'), {"A1", "Browse"}, "Ctrl+E"},
        {etsEllipsis, static_cast<host::TShortCut>(host::scShift | VK_F4), {"A1", "Browse"}, "Shift+F4"},
        {etsEllipsis, 0, {"A1", "Browse"}, "<none>"},
        {etsPickList, VK_F2, {"A1"}, "Alt+Down"},
        {etsSimple, VK_F2, {"A1"}, "<none>"},
    };
    for (const auto& c : cases) {
        Control()->SetClickKey(VK_F2);
        ASSERT_TRUE(Open(c.Style, L"green", false)) << c.Said;
        Control()->SetClickKey(c.ClickKey);
        std::vector<std::string> path = {"A", "A1"};
        path.insert(path.end(), c.Path.begin(), c.Path.end());
        EXPECT_EQ(ClientProperty(path, UIA_AcceleratorKeyPropertyId), c.Said) << "style " << c.Style;
        vtest::PressKey(VK_ESCAPE);
    }
    Control()->SetClickKey(VK_F2);
}

namespace {

using varnel::uia::IExpandCollapseProvider;
using varnel::uia::IInvokeProvider;
using varnel::uia::ISelectionItemProvider;
using varnel::uia::ISelectionProvider;
using varnel::uia::IToggleProvider;
using varnel::uia::IValueProvider;

// A row's or an editor part's patterns as the provider answers them: "value v read-only
// toggle 1 expand 0 selected selection [A B] multiple required", each only where the
// element has the pattern (a masked value is "<denied>").
std::string PatternsOf(IRawElementProviderSimple* e) {
    if (!e) return "<no element>";
    std::string out;
    if (auto* p = ProviderReader::Pattern<IValueProvider>(e, UIA_ValuePatternId)) {
        BSTR text = nullptr;
        const HRESULT hr = p->get_Value(&text);
        out += hr == E_ACCESSDENIED ? "value <denied>" : "value " + host::ToUtf8(String(text, SysStringLen(text)));
        SysFreeString(text);
        BOOL readOnly = FALSE;
        p->get_IsReadOnly(&readOnly);
        if (readOnly) out += " read-only";
        p->Release();
    }
    if (auto* p = ProviderReader::Pattern<IToggleProvider>(e, UIA_TogglePatternId)) {
        varnel::uia::TToggleState state{};
        p->get_ToggleState(&state);
        out += " toggle " + std::to_string(state);
        p->Release();
    }
    if (auto* p = ProviderReader::Pattern<IExpandCollapseProvider>(e, UIA_ExpandCollapsePatternId)) {
        varnel::uia::TExpandCollapseState state{};
        p->get_ExpandCollapseState(&state);
        out += " expand " + std::to_string(state);
        p->Release();
    }
    if (auto* p = ProviderReader::Pattern<ISelectionItemProvider>(e, UIA_SelectionItemPatternId)) {
        BOOL selected = FALSE;
        p->get_IsSelected(&selected);
        if (selected) out += " selected";
        p->Release();
    }
    if (auto* p = ProviderReader::Pattern<IInvokeProvider>(e, UIA_InvokePatternId)) {
        out += " invoke";
        p->Release();
    }
    if (auto* p = ProviderReader::Pattern<ISelectionProvider>(e, UIA_SelectionPatternId)) {
        std::string names;
        SAFEARRAY* selection = nullptr;
        if (SUCCEEDED(p->GetSelection(&selection)) && selection) {
            LONG lower = 0, upper = -1;
            SafeArrayGetLBound(selection, 1, &lower);
            SafeArrayGetUBound(selection, 1, &upper);
            for (LONG i = lower; i <= upper; ++i) {
                IUnknown* element = nullptr;
                IRawElementProviderSimple* simple = nullptr;
                SafeArrayGetElement(selection, &i, &element);
                if (element) element->QueryInterface(IID_IRawElementProviderSimple, reinterpret_cast<void**>(&simple));
                VARIANT v;
                VariantInit(&v);
                if (simple && SUCCEEDED(simple->GetPropertyValue(UIA_NamePropertyId, &v)) && V_VT(&v) == VT_BSTR)
                    names += (names.empty() ? "" : " ") + host::ToUtf8(String(V_BSTR(&v), SysStringLen(V_BSTR(&v))));
                VariantClear(&v);
                if (simple) simple->Release();
                if (element) element->Release();
            }
            SafeArrayDestroy(selection);
        }
        out += " selection [" + names + "]";
        BOOL multiple = TRUE, required = TRUE;
        p->get_CanSelectMultiple(&multiple);
        p->get_IsSelectionRequired(&required);
        if (multiple) out += " multiple";
        if (required) out += " required";
        p->Release();
    }
    return out.empty() || out[0] != ' ' ? out : out.substr(1);
}

// The same as the platform's client reads it, through the patterns' properties; a property
// the client does not answer is named in Unreached with the client's answer.
std::string PatternsByClient(const TClient& client, HNODE n, std::map<std::string, HRESULT>& Unreached) {
    auto read = [&](PROPERTYID id, const char* name, VARIANT& v) {
        VariantInit(&v);
        const HRESULT hr = client.GetPropertyValue(n, id, &v);
        if (FAILED(hr)) Unreached.emplace(name, hr);
        return SUCCEEDED(hr);
    };
    std::string out;
    VARIANT v;
    if (read(UIA_ValueValuePropertyId, "Value", v))
        out += V_VT(&v) == VT_BSTR ? "value " + host::ToUtf8(String(V_BSTR(&v), SysStringLen(V_BSTR(&v)))) : "value <denied>";
    VariantClear(&v);
    if (read(UIA_ValueIsReadOnlyPropertyId, "IsReadOnly", v) && V_VT(&v) == VT_BOOL && V_BOOL(&v)) out += " read-only";
    VariantClear(&v);
    if (read(UIA_ToggleToggleStatePropertyId, "ToggleState", v) && V_VT(&v) == VT_I4) out += " toggle " + std::to_string(V_I4(&v));
    if (read(UIA_ExpandCollapseExpandCollapseStatePropertyId, "ExpandCollapseState", v) && V_VT(&v) == VT_I4 &&
        V_I4(&v) != 3)
        out += " expand " + std::to_string(V_I4(&v));
    if (read(UIA_SelectionItemIsSelectedPropertyId, "IsSelected", v) && V_VT(&v) == VT_BOOL && V_BOOL(&v)) out += " selected";
    return out.empty() || out[0] != ' ' ? out : out.substr(1);
}

}  // namespace

// Each kind of row with its patterns: a value (read-only where OnIsReadOnlyNode says so,
// never handed out masked), the toggle state of a check box or option button (on, off,
// indeterminate for a grayed box), the expand state of a row with children, the selection.
class AutomationPatterns : public Automation {
protected:
    void SetUp() override {
        Automation::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        Control()->SetTreeOptions(Control()->TreeOptions() + totEditing);
        nodes = treetext::Build(Control()->Items(),
                                L"Plain:0 Check:1 Checked:2 Mixed:3 Set:4 Clear:5 Parent:0 { c:0 } Closed:0 { d:0 } "
                                L"Locked:0 Secret:0");
        nodes.at(L"Parent")->Expand(false);
        Control()->SetSelected(nodes.at(L"Plain"));
        Control()->OnGetNodeData = [this](TTreeNode* n, String& data, bool& pwd, int&) {
            data = values.count(n) ? values[n] : L"v";
            pwd = n == nodes.at(L"Secret");
        };
        Control()->OnIsReadOnlyNode = [this](TTreeNode* n, bool& readOnly) { readOnly = n == nodes.at(L"Locked"); };
        Control()->OnValidateNodeData = [this](TTreeNode* n, const String& data) {
            values[n] = data;
            commits.push_back(host::ToUtf8(n->Text() + L"=" + data));
        };
    }
    struct Expected {
        const char* Row;
        const char* Patterns;
    };
    static constexpr Expected kRows[] = {
        {"Plain", "value v selected"}, {"Check", "value v toggle 0"},  {"Checked", "value v toggle 1"},
        {"Mixed", "value v toggle 2"}, {"Set", "value v toggle 1"},    {"Clear", "value v toggle 0"},
        {"Parent", "value v expand 1"}, {"Closed", "value v expand 0"}, {"Locked", "value v read-only"},
        {"Secret", "value <denied>"},
    };

    treetext::NodeMap nodes;
    std::map<TTreeNode*, String> values;
    std::vector<std::string> commits;
};

TEST_F(AutomationPatterns, OfEachKindOfRow) {
    ProviderReader provider;
    for (const Expected& row : kRows) {
        IRawElementProviderSimple* e = provider.Find(Control()->Handle(), {row.Row});
        EXPECT_EQ(PatternsOf(e), row.Patterns) << row.Row;
        if (e) e->Release();
    }
}

// The tree's selection: the selected row, one at a time, and none where nothing is selected.
TEST_F(AutomationPatterns, TheTreesSelectionIsTheSelectedRow) {
    ProviderReader provider;
    const HWND window = Control()->Handle();
    auto tree = [&] {
        IRawElementProviderSimple* e = provider.Find(window, {});
        std::string out = PatternsOf(e);
        if (e) e->Release();
        return out;
    };
    EXPECT_EQ(tree(), "selection [Plain]");
    Control()->SetSelected(nodes.at(L"c"));
    EXPECT_EQ(tree(), "selection [c]");
    Control()->Items()->Clear();
    EXPECT_EQ(tree(), "selection []");
}

// The same rows as the platform's client reads their patterns. Wine's client answers
// E_NOTIMPL for most pattern properties (Wine 8 for all of them, Wine 10 all but
// IsReadOnly): what it reaches is compared, what it does not is named once here with its
// answer, and the test is reported as skipped for those (OfEachKindOfRow reads them from
// the provider).
TEST_F(AutomationPatterns, AsTheClientReadsThem) {
    const HWND window = Control()->Handle();
    std::map<std::string, HRESULT> unreached;
    std::map<std::string, std::string> read;
    ASSERT_TRUE(AsClient([&] {
        HNODE root = nullptr;
        if (FAILED(client.NodeFromHandle(window, &root)) || !root) return;
        for (HNODE n = client.Step(root, NavigateDirection_FirstChild); n;) {
            read[client.Property(n, UIA_NamePropertyId)] = PatternsByClient(client, n, unreached);
            HNODE next = client.Step(n, NavigateDirection_NextSibling);
            client.NodeRelease(n);
            n = next;
        }
        client.NodeRelease(root);
    }));
    // Each expected answer, less the parts the client does not reach.
    auto reachable = [&](std::string expected) {
        const std::pair<const char*, const char*> parts[] = {{"Value", "value "},        {"IsReadOnly", " read-only"},
                                                             {"ToggleState", " toggle "}, {"ExpandCollapseState", " expand "},
                                                             {"IsSelected", " selected"}};
        for (const auto& [property, text] : parts) {
            if (!unreached.count(property)) continue;
            const std::size_t at = expected.find(text);
            if (at == std::string::npos) continue;
            std::size_t end = at + std::strlen(text);
            if (text[std::strlen(text) - 1] == ' ') end = std::min(expected.find(' ', end), expected.size());
            expected.erase(at, end - at);
        }
        return expected.empty() || expected[0] != ' ' ? expected : expected.substr(1);
    };
    for (const Expected& row : kRows) EXPECT_EQ(read[row.Row], reachable(row.Patterns)) << row.Row;
    if (!unreached.empty()) {
        std::string names;
        for (const auto& [property, hr] : unreached) {
            char code[16];
            std::snprintf(code, sizeof code, "0x%08lX", static_cast<unsigned long>(hr));
            names += " " + property + " (" + code + ")";
        }
        GTEST_SKIP() << "the platform's UI Automation client does not answer:" << names;
    }
}

// What a client's pattern calls do: a toggle goes through Toggle (with its propagation and
// OnStateChanging), expand and collapse through the node, a value through the control's
// commit (once, not at all on a read-only row), a selection moves the control's.
TEST_F(AutomationPatterns, CallsGoThroughTheControl) {
    ProviderReader provider;
    const HWND window = Control()->Handle();
    auto element = [&](const char* row) { return provider.Find(window, {row}); };
    auto call = [&](const char* row, PATTERNID id, auto&& body) {
        IRawElementProviderSimple* e = element(row);
        IUnknown* p = nullptr;
        HRESULT hr = E_NOINTERFACE;
        if (e && SUCCEEDED(e->GetPatternProvider(id, &p)) && p) {
            hr = body(p);
            p->Release();
        }
        if (e) e->Release();
        vtest::PumpMessages();
        return hr;
    };
    EXPECT_EQ(call("Check", UIA_TogglePatternId, [](IUnknown* p) { return static_cast<IToggleProvider*>(p)->Toggle(); }),
              S_OK);
    EXPECT_EQ(nodes.at(L"Check")->StateIndex(), 2);
    EXPECT_EQ(call("Closed", UIA_ExpandCollapsePatternId,
                   [](IUnknown* p) { return static_cast<IExpandCollapseProvider*>(p)->Expand(); }),
              S_OK);
    EXPECT_TRUE(nodes.at(L"Closed")->Expanded());
    EXPECT_EQ(call("Plain", UIA_ValuePatternId, [](IUnknown* p) { return static_cast<IValueProvider*>(p)->SetValue(L"w"); }),
              S_OK);
    EXPECT_EQ(call("Plain", UIA_ValuePatternId, [](IUnknown* p) { return static_cast<IValueProvider*>(p)->SetValue(L"w"); }),
              S_OK);
    EXPECT_EQ(call("Locked", UIA_ValuePatternId, [](IUnknown* p) { return static_cast<IValueProvider*>(p)->SetValue(L"x"); }),
              varnel::uia::kElementNotEnabled);
    EXPECT_EQ(commits, std::vector<std::string>{"Plain=w"}) << "once, and nothing for the read-only row";
    EXPECT_EQ(call("Set", UIA_SelectionItemPatternId,
                   [](IUnknown* p) { return static_cast<ISelectionItemProvider*>(p)->Select(); }),
              S_OK);
    EXPECT_EQ(Control()->Selected(), nodes.at(L"Set"));
}

// The editor's parts with their patterns, in each style: the edit's value (set as typed
// text), the combo box's expand state, the list's items chosen or checked, the button
// pressed; the actions run from the message loop.
TEST_F(AutomationEditor, PartsAndTheirPatterns) {
    ProviderReader provider;
    const HWND window = Control()->Handle();
    auto part = [&](std::vector<std::string> path) {
        path.insert(path.begin(), {"A", "A1"});
        return provider.Find(window, path);
    };
    auto patterns = [&](std::vector<std::string> path) {
        IRawElementProviderSimple* e = part(std::move(path));
        std::string out = PatternsOf(e);
        if (e) e->Release();
        return out;
    };
    auto act = [&](std::vector<std::string> path, PATTERNID id, auto&& body) {
        IRawElementProviderSimple* e = part(std::move(path));
        IUnknown* p = nullptr;
        HRESULT hr = E_NOINTERFACE;
        if (e && SUCCEEDED(e->GetPatternProvider(id, &p)) && p) {
            hr = body(p);
            p->Release();
        }
        if (e) e->Release();
        vtest::PumpMessages();
        return hr;
    };

    ASSERT_TRUE(Open(etsSimple, L"green", false));
    EXPECT_EQ(patterns({"A1"}), "value green");
    EXPECT_EQ(act({"A1"}, UIA_ValuePatternId, [](IUnknown* p) { return static_cast<IValueProvider*>(p)->SetValue(L"typed"); }),
              S_OK);
    EXPECT_EQ(Control()->InplaceEditor()->Text(), L"typed");
    vtest::PressKey(VK_ESCAPE);

    ASSERT_TRUE(Open(etsEllipsis, L"green", false));
    EXPECT_EQ(patterns({"A1", "Browse"}), "invoke");
    EXPECT_EQ(act({"A1", "Browse"}, UIA_InvokePatternId, [](IUnknown* p) { return static_cast<IInvokeProvider*>(p)->Invoke(); }),
              S_OK);
    EXPECT_EQ(pressed, std::vector<std::string>{"A1"});
    vtest::PressKey(VK_ESCAPE);

    ASSERT_TRUE(Open(etsPickList, L"green", true));
    EXPECT_EQ(patterns({"A1"}), "value green expand 1");
    EXPECT_EQ(patterns({"A1", "A1"}), "selection [green]") << "the list";
    EXPECT_EQ(patterns({"A1", "A1", "green"}), "selected");
    EXPECT_EQ(patterns({"A1", "A1", "red"}), "");
    EXPECT_EQ(act({"A1", "A1", "red"}, UIA_SelectionItemPatternId,
                  [](IUnknown* p) { return static_cast<ISelectionItemProvider*>(p)->Select(); }),
              S_OK);
    EXPECT_EQ(Control()->InplaceEditor()->Text(), L"red");
    EXPECT_EQ(patterns({"A1"}), "value red expand 0") << "chosen, the list closed";
    vtest::PressKey(VK_ESCAPE);

    ASSERT_TRUE(Open(etsPickList, L"purple", true));
    EXPECT_EQ(patterns({"A1", "A1"}), "selection []") << "a value the list does not have";
    vtest::PressKey(VK_ESCAPE);
    vtest::PressKey(VK_ESCAPE);

    ASSERT_TRUE(Open(etsCheckList, L"akTop", true));
    EXPECT_EQ(patterns({"A1", "A1"}), "") << "a check list's items are checked, not chosen";
    EXPECT_EQ(patterns({"A1", "A1", "akLeft"}), "toggle 0");
    EXPECT_EQ(patterns({"A1", "A1", "akTop"}), "toggle 1");
    EXPECT_EQ(act({"A1", "A1", "akLeft"}, UIA_TogglePatternId, [](IUnknown* p) { return static_cast<IToggleProvider*>(p)->Toggle(); }),
              S_OK);
    EXPECT_EQ(patterns({"A1", "A1", "akLeft"}), "toggle 1");
    EXPECT_EQ(act({"A1"}, UIA_ExpandCollapsePatternId, [](IUnknown* p) { return static_cast<IExpandCollapseProvider*>(p)->Collapse(); }),
              S_OK);
    EXPECT_EQ(patterns({"A1"}), "value akLeft,akTop expand 0");
}
