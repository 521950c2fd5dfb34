// The control as a UI Automation client reads it: the platform's own client
// (uiautomationcore's UiaNodeFromHandle, UiaNavigate, UiaGetPropertyValue), called as a
// screen reader's process calls it, from a thread of its own while the control's thread
// goes on with its messages.

#include "FormFixture.h"
#include "TreeText.h"
#include "treeview/VarnelView.h"

#include <gtest/gtest.h>

#include <windows.h>
#include <ole2.h>
#include <oleauto.h>
#include <uiautomationclient.h>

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

    // The control's element and its rows, first child then next sibling, as a reader
    // walks them; Back: the same rows walked from the last child by previous sibling.
    void Read(Row& tree, std::vector<Row>& rows, std::vector<std::string>* back = nullptr) {
        const HWND window = Control()->Handle();
        ASSERT_TRUE(AsClient([&] {
            HNODE root = nullptr;
            if (FAILED(client.NodeFromHandle(window, &root)) || !root) return;
            tree = RowOf(root);
            for (HNODE n = client.Step(root, NavigateDirection_FirstChild); n;) {
                rows.push_back(RowOf(n));
                HNODE next = client.Step(n, NavigateDirection_NextSibling);
                client.NodeRelease(n);
                n = next;
            }
            if (back)
                for (HNODE n = client.Step(root, NavigateDirection_LastChild); n;) {
                    back->insert(back->begin(), client.Property(n, UIA_NamePropertyId));
                    HNODE prev = client.Step(n, NavigateDirection_PreviousSibling);
                    client.NodeRelease(n);
                    n = prev;
                }
            client.NodeRelease(root);
        }));
    }
    Row RowOf(HNODE n) const {
        return Row{client.Property(n, UIA_NamePropertyId),         client.Property(n, UIA_ControlTypePropertyId),
                   client.Property(n, UIA_LevelPropertyId),        client.Property(n, UIA_PositionInSetPropertyId),
                   client.Property(n, UIA_SizeOfSetPropertyId),    client.Property(n, UIA_HelpTextPropertyId),
                   client.Property(n, UIA_RuntimeIdPropertyId)};
    }
    std::map<std::string, std::string> RuntimeIds() {
        Row tree;
        std::vector<Row> rows;
        Read(tree, rows);
        std::map<std::string, std::string> out;
        for (const Row& r : rows) out[r.Name] = r.RuntimeId;
        return out;
    }

    TClient client;
};

}  // namespace

// The control is a tree whose children are the rows as shown, in their order both ways:
// each a tree item named by its caption, with its level, place among its siblings and their
// number, and the kind of state it has as its help text.
TEST_F(Automation, ReadsTheRowsAsTreeItems) {
    treetext::Build(Control()->Items(),
                    L"Root:0 { Check:1 Checked:2 Mixed:3 Set:4 Clear:5 Secret:0 Locked:-1 } Last:0 { hidden:0 }");
    Control()->Items()->GetFirstNode()->Expand(false);
    Row tree;
    std::vector<Row> rows;
    std::vector<std::string> back;
    Read(tree, rows, &back);
    EXPECT_EQ(tree.Type, std::to_string(50023)) << "a tree";
    EXPECT_EQ(tree.Help, "Property, Value") << "the columns, from the control's own provider";
    const std::string item = std::to_string(50024);
    const std::vector<Row> expected = {
        {"Root", item, "1", "1", "2", "<none>", ""},        {"Check", item, "2", "1", "7", "check box", ""},
        {"Checked", item, "2", "2", "7", "check box", ""},  {"Mixed", item, "2", "3", "7", "check box", ""},
        {"Set", item, "2", "4", "7", "option button", ""},  {"Clear", item, "2", "5", "7", "option button", ""},
        {"Secret", item, "2", "6", "7", "<none>", ""},      {"Locked", item, "2", "7", "7", "<none>", ""},
        {"Last", item, "1", "2", "2", "<none>", ""},
    };
    EXPECT_TRUE(rows == expected) << "read" << Join(rows) << "\nexpected" << Join(expected);
    std::vector<std::string> names;
    for (const Row& r : expected) names.push_back(r.Name);
    EXPECT_EQ(back, names) << "from the last row up";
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
