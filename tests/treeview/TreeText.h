#pragma once
// A compact text form of a tree with node states, for tests:
//   "R:1 { P:2 { A:1 B:4 } Q:0 }"
// names a node and its state index; braces hold its children. Build fills a tree view's
// Items from such a text; States gives "R=1 P=2 A=1 B=4 Q=0" back in depth-first order.

#include "host/ComCtrls.h"

#include <map>
#include <stdexcept>
#include <string>

namespace treetext {

using host::String;
using host::TTreeNode;

// Nodes of a built tree by name.
using NodeMap = std::map<String, TTreeNode*>;

inline NodeMap Build(host::TTreeNodes* items, const String& text) {
    NodeMap nodes;
    std::vector<TTreeNode*> parents{nullptr};
    TTreeNode* last = nullptr;
    size_t i = 0;
    auto skip = [&] {
        while (i < text.size() && text[i] == L' ') ++i;
    };
    for (skip(); i < text.size(); skip()) {
        if (text[i] == L'{') {
            if (!last) throw std::invalid_argument("'{' without a node");
            parents.push_back(last);
            ++i;
        } else if (text[i] == L'}') {
            if (parents.size() < 2) throw std::invalid_argument("unbalanced '}'");
            parents.pop_back();
            ++i;
        } else {
            size_t colon = text.find(L':', i);
            size_t end = text.find_first_of(L" {}", colon);
            if (colon == String::npos) throw std::invalid_argument("node without ':state'");
            if (end == String::npos) end = text.size();
            String name = text.substr(i, colon - i);
            int state = std::stoi(text.substr(colon + 1, end - colon - 1));
            last = parents.back() ? items->AddChild(parents.back(), name) : items->Add(nullptr, name);
            last->SetStateIndex(state);
            nodes[name] = last;
            i = end;
        }
    }
    return nodes;
}

inline String States(host::TTreeNodes* items) {
    String out;
    for (TTreeNode* n = items->GetFirstNode(); n; n = n->GetNext()) {
        if (!out.empty()) out += L' ';
        out += n->Text() + L"=" + std::to_wstring(n->StateIndex());
    }
    return out;
}

}  // namespace treetext
