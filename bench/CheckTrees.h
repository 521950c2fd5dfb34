#pragma once
// The trees of check nodes the control's benchmarks toggle and read: a shown form, the
// control placed on it with children taking their parent's state, and its nodes filled
// inside one update bracket, all unchecked.

#include "host/Forms.h"
#include "treeview/VarnelView.h"

#include "BenchUtil.h"

#include <deque>

namespace bench {

// The form the controls sit on, shown.
inline host::TForm* ShowForm() {
    auto* form = new host::TForm(nullptr);
    form->SetBounds(20, 20, 340, 360);
    form->Show();
    Pump();
    return form;
}

// A control on the form; a toggle of a parent hands its state to the children.
inline varnel::TVarnelView* CheckView(host::TForm* form) {
    auto* view = new varnel::TVarnelView(form);
    view->SetParent(form);
    view->SetBounds(8, 8, 300, 300);
    view->SetTreeOptions(view->TreeOptions() + varnel::totRefreshChilds);
    return view;
}

// n check nodes (the root counted), fan-out 10 breadth first under one root; answers the root.
inline host::TTreeNode* FillFanOut(host::TTreeNodes* items, int n, const wchar_t* caption) {
    items->BeginUpdate();
    host::TTreeNode* root = items->Add(nullptr, L"root");
    root->SetStateIndex(1);
    std::deque<host::TTreeNode*> open{root};
    for (int made = 1; made < n;) {
        host::TTreeNode* parent = open.front();
        open.pop_front();
        for (int k = 0; k < 10 && made < n; ++k, ++made) {
            host::TTreeNode* child = items->AddChild(parent, caption);
            child->SetStateIndex(1);
            open.push_back(child);
        }
    }
    items->EndUpdate();
    return root;
}

}  // namespace bench
