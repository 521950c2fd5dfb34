#pragma once
// The fixture the inspector suites share: a form with an inspector at its top left, bound
// to an object with the focus in it, and the rows and the editor reached by a row's path
// through real keys.

#include "FormFixture.h"
#include "inspector/PropertyInspector.h"

#include "inplace/VarnelEdit.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

namespace inspectortest {

template <class TInspector>
class InspectorFixture : public vtest::FormFixture<TInspector> {
public:
    // The inspector on the form, rowsHeight high beside its 120-pixel outline.
    TInspector* MakeInspector(host::TForm* form, int rowsHeight) {
        form->SetBounds(100, 100, 420, 460);
        auto* v = new TInspector(form);
        v->SetParent(form);
        v->SetBounds(10, 10, 380, rowsHeight);
        v->SetWidthOutline(120);
        return v;
    }
    // The object inspected and the focus in the inspector.
    void Inspect(host::TPersistent* object) {
        View()->SetSelection(object);
        View()->SetFocus();
        vtest::PumpMessages();
    }

    TInspector* View() const { return this->Control(); }
    varnel::TVarnelEdit* Editor() const { return View()->InplaceEditor(); }
    bool EditorShown() const { return Editor() && Editor()->Visible(); }

    varnel::TTreeNode* Row(const wchar_t* path) {
        varnel::TTreeNode* n = View()->FindRow(path);
        EXPECT_NE(n, nullptr) << vtest::Utf8(path);
        return n;
    }
    std::string Value(const wchar_t* path) { return vtest::Utf8(View()->RowValue(Row(path))); }

    // The rows under a path (the top level for ""): "caption = value" each.
    std::vector<std::string> Rows(const wchar_t* path) {
        varnel::TTreeNode* parent = *path ? View()->FindRow(path) : nullptr;
        if (*path && !parent) return {"no row " + vtest::Utf8(path)};
        if (parent) parent->Expand(false);
        std::vector<std::string> out;
        for (varnel::TTreeNode* n = parent ? parent->getFirstChild() : View()->Items()->GetFirstNode(); n;
             n = n->getNextSibling())
            out.push_back(vtest::Utf8(n->Text() + L" = " + View()->RowValue(n)));
        return out;
    }

    // Selects the row and opens the editor with F2.
    ::testing::AssertionResult Open(const wchar_t* path) {
        varnel::TTreeNode* n = View()->FindRow(path);
        if (!n) return ::testing::AssertionFailure() << "no row " << vtest::Utf8(path);
        View()->SetSelected(n);
        vtest::PumpMessages();
        vtest::PressKey(VK_F2);
        if (!EditorShown()) return ::testing::AssertionFailure() << "the editor did not open";
        return ::testing::AssertionSuccess();
    }
    // The same, then text typed over the value, left pending.
    ::testing::AssertionResult Type(const wchar_t* path, const std::wstring& text) {
        ::testing::AssertionResult opened = Open(path);
        if (opened) vtest::TypeText(text);
        return opened;
    }
    // The same, then Enter.
    ::testing::AssertionResult Edit(const wchar_t* path, const std::wstring& text) {
        ::testing::AssertionResult typed = Type(path, text);
        if (!typed) return typed;
        vtest::PressKey(VK_RETURN);
        vtest::PumpMessages();
        return ::testing::AssertionSuccess();
    }
};

}  // namespace inspectortest
