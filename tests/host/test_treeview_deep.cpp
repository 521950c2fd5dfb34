// A chain of nodes 60,000 levels deep. The native control deletes an item's subtree
// recursively, a level of the thread's stack for each level of the tree, so such a chain
// deleted in one piece overflows the stack: the process ends without a word, or, where
// the platform swallows the fault inside a window procedure, the deletion stops half done
// and the process goes on without its stack guard. So each case also counts the items the
// window reports deleted to the form (TVN_DELETEITEM): all of them must be. Every way the
// native items go is tried, each case in a process of its own: deleting the chain's root
// (at once and from inside the window's own message) or a node halfway down, clearing,
// destroying the control or the form, making the window again, and destroying the control
// from inside its own message (its window is retired and goes from the message loop).
#include "host/ComCtrls.h"
#include "host/Forms.h"

#include "Support.h"

#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>

using namespace host;

namespace {

constexpr int kDepth = 60000;

struct DeepChain {
    TForm* Form = new TForm(nullptr);
    TCustomTreeView* Tree = nullptr;
    TTreeNode* Deepest = nullptr;
    int NativeDeletions = 0;  // TVN_DELETEITEM notifications that reached the form

    DeepChain() {
        Form->SetBounds(40, 40, 300, 300);
        Tree = new TCustomTreeView(Form);
        Tree->SetParent(Form);
        Tree->SetBounds(8, 8, 260, 260);
        Form->Show();
        Tree->Items()->BeginUpdate();
        for (int i = 0; i < kDepth; ++i) Deepest = Tree->Items()->AddChild(Deepest, L"level");
        Tree->Items()->EndUpdate();
        Deepest->ItemId();  // every node of the chain gets its native item
        vtest::PumpMessages();
        const TWndMethod previous = Form->WindowProc;
        TForm* form = Form;
        Form->WindowProc = [this, form, previous](TMessage& m) {
            if (m.Msg == WM_NOTIFY && m.NMHdr() &&
                (m.NMHdr()->code == TVN_DELETEITEMW || m.NMHdr()->code == TVN_DELETEITEMA))
                ++NativeDeletions;
            if (previous) previous(m);
            else form->WndProc(m);
        };
    }
    ~DeepChain() { delete Form; }
    DeepChain(const DeepChain&) = delete;
    DeepChain& operator=(const DeepChain&) = delete;

    LRESULT NativeCount() const { return ::SendMessageW(Tree->Handle(), TVM_GETCOUNT, 0, 0); }
    HTREEITEM NativeChild(TTreeNode* node) const {
        return reinterpret_cast<HTREEITEM>(
            ::SendMessageW(Tree->Handle(), TVM_GETNEXTITEM, TVGN_CHILD, reinterpret_cast<LPARAM>(node->ItemId())));
    }
    // A click on the first row: it selects the row, so OnChange is raised inside the
    // window's WM_LBUTTONDOWN.
    void ClickFirstRow() const {
        const TRect r = Tree->Items()->GetFirstNode()->DisplayRect(true);
        const LPARAM at = vtest::PointLParam(r.Left + 2, (r.Top + r.Bottom) / 2);
        HWND h = Tree->Handle();
        ::SendMessageW(h, WM_LBUTTONDOWN, MK_LBUTTON, at);
        ::SendMessageW(h, WM_LBUTTONUP, 0, at);
    }
};

struct Case {
    const char* Name;
    int Deleted;  // native items the window must report deleted
    std::function<void(DeepChain&)> Act;
};

std::ostream& operator<<(std::ostream& os, const Case& c) { return os << c.Name; }

const Case kCases[] = {
    {"DeletingTheRoot", kDepth,
     [](DeepChain& c) {
         c.Tree->Items()->GetFirstNode()->Delete();
         EXPECT_EQ(c.Tree->Items()->Count(), 0);
         EXPECT_EQ(c.NativeCount(), 0);
     }},
    {"DeletingANodeHalfwayDown", kDepth / 2,
     [](DeepChain& c) {
         TTreeNode* half = c.Tree->Items()->Item(kDepth / 2);
         TTreeNode* above = half->Parent();
         half->Delete();
         EXPECT_EQ(c.Tree->Items()->Count(), kDepth / 2);
         EXPECT_EQ(c.NativeCount(), kDepth / 2);
         EXPECT_EQ(above->Count(), 0);
         EXPECT_EQ(c.NativeChild(above), nullptr);
     }},
    {"DeletingTheRootInsideTheWindowsMessage", kDepth,
     [](DeepChain& c) {
         bool raised = false;
         c.Tree->OnChange = [&raised](TObject*, TTreeNode* node) {
             if (!node || raised) return;
             raised = true;
             node->Delete();  // the native items go when the message is done
         };
         c.ClickFirstRow();
         vtest::PumpMessages();
         EXPECT_TRUE(raised) << "OnChange was not raised";
         EXPECT_EQ(c.Tree->Items()->Count(), 0);
         EXPECT_EQ(c.NativeCount(), 0);
     }},
    {"Clearing", kDepth,
     [](DeepChain& c) {
         c.Tree->Items()->Clear();
         EXPECT_EQ(c.Tree->Items()->Count(), 0);
         EXPECT_EQ(c.NativeCount(), 0);
     }},
    {"DestroyingTheControl", kDepth,
     [](DeepChain& c) {
         delete c.Tree;
         c.Tree = nullptr;
     }},
    {"DestroyingTheForm", kDepth,
     [](DeepChain& c) {
         delete c.Form;
         c.Form = nullptr;
     }},
    {"MakingTheWindowAgain", kDepth,
     [](DeepChain& c) {
         c.Tree->RecreateWnd();
         EXPECT_EQ(c.Tree->Items()->Count(), kDepth);
         ASSERT_NE(c.Deepest->ItemId(), nullptr);
         EXPECT_EQ(c.NativeCount(), kDepth);
         EXPECT_EQ(c.Tree->Items()->GetNode(c.Deepest->ItemId()), c.Deepest);
         EXPECT_EQ(c.Deepest->Level(), kDepth - 1);
     }},
    {"DestroyingTheControlInsideItsOwnMessage", kDepth,
     [](DeepChain& c) {
         c.Tree->OnChange = [&c](TObject*, TTreeNode*) {
             delete c.Tree;
             c.Tree = nullptr;
         };
         HWND h = c.Tree->Handle();
         c.ClickFirstRow();
         vtest::PumpMessages();  // the retired window goes from the message loop
         EXPECT_EQ(c.Tree, nullptr) << "OnChange was not raised";
         EXPECT_FALSE(::IsWindow(h));
     }},
};

class TreeViewDeepChain : public testing::TestWithParam<Case> {};

}  // namespace

TEST_P(TreeViewDeepChain, TheNativeItemsGoWithoutExhaustingTheStack) {
    DeepChain chain;
    GetParam().Act(chain);
    vtest::PumpMessages();
    EXPECT_EQ(chain.NativeDeletions, GetParam().Deleted);
}

INSTANTIATE_TEST_SUITE_P(EveryWay, TreeViewDeepChain, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<Case>& info) { return std::string(info.param.Name); });
