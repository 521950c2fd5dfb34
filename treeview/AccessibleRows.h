#pragma once
// The rows as the control's accessible objects (Active Accessibility and UI Automation)
// read them: masked and read-only values, the kind of a row's state, and the rows as
// shown, asked of the node structure and the expansion the nodes know: no message naming
// an item, which Wine's control answers with a search over all of its items, so that a
// client reading a large tree row by row is not slowed down by its size. Inside the
// package only.

#include "treeview/VarnelView.h"

#include <windows.h>
#include <commctrl.h>

namespace varnel::rows {

using host::String;

inline bool Masked(TVarnelView& view, TTreeNode* node, String* text = nullptr) {
    String data;
    bool pwdChar = false;
    int maxLength = 0;
    view.GetEditText(node, data, pwdChar, maxLength);
    if (text) *text = pwdChar ? String() : data;
    return pwdChar;
}

// Read-only as the editor would find the node: without totEditing every node is, unless
// OnIsReadOnlyNode answers otherwise.
inline bool ReadOnly(TVarnelView& view, TTreeNode* node) {
    bool readOnly = !view.TreeOptions().Contains(totEditing);
    if (view.OnIsReadOnlyNode) view.OnIsReadOnlyNode(node, readOnly);
    return readOnly;
}

// The kind of state a row has: "check box", "option button", or nullptr for none.
inline const wchar_t* StateKind(const TTreeNode* node) {
    switch (node->StateIndex()) {
    case NodeState::Unchecked:
    case NodeState::Checked:
    case NodeState::Grayed: return L"check box";
    case NodeState::OptionSet:
    case NodeState::OptionClear: return L"option button";
    default: return nullptr;
    }
}

// Inside a collapsed parent: no row of its own.
inline bool Hidden(const TTreeNode* node) {
    for (const TTreeNode* p = node->Parent(); p; p = p->Parent())
        if (!p->KnownExpanded()) return true;
    return false;
}

// The row below / above a shown node's row.
inline TTreeNode* RowBelow(const TTreeNode* node) {
    if (node->KnownExpanded() && node->Count() > 0) return node->getFirstChild();
    for (const TTreeNode* n = node; n; n = n->Parent())
        if (TTreeNode* s = n->getNextSibling()) return s;
    return nullptr;
}

inline TTreeNode* RowAbove(const TTreeNode* node) {
    TTreeNode* s = node->getPrevSibling();
    if (!s) return node->Parent();
    while (s->KnownExpanded() && s->Count() > 0) s = s->GetLastChild();
    return s;
}

// The last row: the deepest last child of expanded nodes below the last top node.
inline TTreeNode* LastRow(TTreeNodes* items) {
    if (items->TopCount() == 0) return nullptr;
    TTreeNode* n = items->TopItem(items->TopCount() - 1);
    while (n->KnownExpanded() && n->Count() > 0) n = n->GetLastChild();
    return n;
}

// Whether a shown node's row lies in the client area: among the rows from the first one
// in view down to the client's bottom edge.
inline bool InView(TVarnelView& view, HWND window, const TTreeNode* node) {
    RECT client{};
    ::GetClientRect(window, &client);
    const auto height = static_cast<int>(::SendMessageW(window, TVM_GETITEMHEIGHT, 0, 0));
    if (height <= 0 || client.bottom <= 0 || !::IsWindowVisible(window)) return false;
    const int rows = (client.bottom + height - 1) / height;
    TTreeNode* row = view.TopItem();
    for (int i = 0; row && i < rows; ++i, row = RowBelow(row))
        if (row == node) return true;
    return false;
}

}  // namespace varnel::rows
