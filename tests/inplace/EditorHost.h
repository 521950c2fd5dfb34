#pragma once
// The host an in-place editor floats over in these suites: a self-painting control that
// creates the editor as a tree view would, makes itself the editor's parent and host,
// wires the fourteen callbacks to itself, answers them from plain fields and records
// each call in the fixture's log. It stamps the editor's ClickTime on its own left-button
// presses, as a real host does.
//
// TProbeEditOf<Editor> is an editor class with a window on what reaches the platform's
// edit procedure ("window keydown Up", "window char #97") and on its refusal beeps;
// TProbeEdit the base in-place edit so probed. The host and the fixture take the editor
// class as a parameter (TEditorHost and EditorTest: the base edit). A drop-down editor's
// host also answers CM_CANCELMODE as the tree view does.

#include "FormFixture.h"
#include "Support.h"
#include "TestControls.h"
#include "inplace/InplaceEdit.h"
#include "inplace/VarnelEdit.h"

#include <functional>
#include <string>
#include <type_traits>
#include <vector>

namespace itest {

using host::Char;
using host::String;
using host::TPoint;
using host::TShiftState;
using host::TRect;
using host::Word;
using varnel::TCustomInplaceEdit;

// "Enter", "Up", "F2" ... for the keys the editor treats specially; "VK 65" for others.
inline std::string KeyName(Word key) {
    switch (key) {
    case 0: return "none";
    case VK_TAB: return "Tab";
    case VK_RETURN: return "Enter";
    case VK_ESCAPE: return "Esc";
    case VK_PRIOR: return "PgUp";
    case VK_NEXT: return "PgDn";
    case VK_END: return "End";
    case VK_HOME: return "Home";
    case VK_LEFT: return "Left";
    case VK_UP: return "Up";
    case VK_RIGHT: return "Right";
    case VK_DOWN: return "Down";
    case VK_INSERT: return "Insert";
    case VK_DELETE: return "Delete";
    case VK_F2: return "F2";
    default: return "VK " + std::to_string(key);
    }
}

inline std::string CharName(Char c) { return "#" + std::to_string(static_cast<unsigned>(c)); }

template <typename TBase>
class TProbeEditOf : public TBase {
public:
    using TBase::TBase;
    vtest::EventLog* Log = nullptr;

    void DefaultHandler(host::TMessage& m) override {
        if (Log && (m.Msg == WM_KEYDOWN || m.Msg == WM_SYSKEYDOWN)) Log->Add("window keydown " + KeyName(m.CharCode()));
        if (Log && m.Msg == WM_CHAR) Log->Add("window char " + CharName(static_cast<Char>(m.CharCode())));
        TBase::DefaultHandler(m);
    }

protected:
    void RefusalBeep() override {
        if (Log) Log->Add("beep");
    }
};

using TProbeEdit = TProbeEditOf<TCustomInplaceEdit>;

template <typename TEditor>
class TEditorHostOf : public vtest::TRecordingControl {
public:
    explicit TEditorHostOf(host::TComponent* AOwner) : vtest::TRecordingControl(AOwner) {
        Tag = "host";
        Fill = host::clWhite;
        Editor = new TEditor(this);
        Editor->SetParentControl(this);
        Editor->SetParent(this);
        Wire();
    }
    host::String ClassName() const override { return L"TEditorHost"; }

    TEditor* Editor = nullptr;

    // Answers of the host.
    String Data;                          // OnGetEditData
    bool Pwd = false;
    bool ReadOnlyAnswer = false;          // OnGetReadOnly
    varnel::TEditStyle Style = varnel::etsSimple;
    Word ClickKey = VK_F2;
    TShiftState ClickShift;
    std::vector<String> PickList;         // OnGetPickList adds these
    // What the host does with a forwarded key or character (it may change or clear it).
    std::function<void(Word&)> OnForwardedKey;
    std::function<void(Char&)> OnForwardedChar;

    // Points the host's and the editor's records at one log.
    void Record(vtest::EventLog& log) {
        Log = &log;
        Editor->Log = &log;
    }

    void Dispatch(host::TMessage& m) override {
        // As the tree view does: a control of the form asking for cancel mode reaches a
        // drop-down editor with the host as the sender.
        if constexpr (std::is_base_of_v<varnel::TVarnelEdit, TEditor>) {
            if (m.Msg == host::CM_CANCELMODE) {
                Add("host CM_CANCELMODE");
                Editor->CancelMode(this);
                return;
            }
        }
        vtest::TRecordingControl::Dispatch(m);
        if (m.Msg == WM_LBUTTONDOWN) Editor->SetClickTime(::GetMessageTime());
    }

private:
    void Add(const std::string& entry) {
        if (Log) Log->Add(entry);
    }

    void Wire() {
        TEditor* e = Editor;
        e->OnGetEditData = [this](TCustomInplaceEdit* s, String& data, bool& pwd) {
            EXPECT_EQ(s, Editor);
            Add("GetEditData");
            data = Data;
            pwd = Pwd;
        };
        e->OnValidateData = [this](TCustomInplaceEdit*, const String& data, bool&) {
            Add("ValidateData " + vtest::Utf8(data));
        };
        e->OnGetEditstyle = [this](TCustomInplaceEdit*, varnel::TEditStyle& style) {
            Add("GetEditstyle");
            style = Style;
        };
        e->OnGetPickList = [this](TCustomInplaceEdit*, host::TStrings*& list) {
            Add("GetPickList");
            for (const String& caption : PickList) list->Add(caption);
        };
        e->OnGetReadOnly = [this](TCustomInplaceEdit*, bool& ro) {
            Add("GetReadOnly");
            ro = ReadOnlyAnswer;
        };
        e->OnEditButtonClick = [this](TCustomInplaceEdit*) { Add("EditButtonClick"); };
        e->OnHideEditor = [this](TCustomInplaceEdit*) { Add("HideEditor"); };
        e->OnUpdateData = [this](TCustomInplaceEdit*) { Add("UpdateData"); };
        e->OnGetClickKey = [this](TCustomInplaceEdit*, Word& key, host::TShiftState& shift) {
            Add("GetClickKey");
            key = ClickKey;
            shift = ClickShift;
        };
        e->OnUpdateEdit = [this](TCustomInplaceEdit*) { Add("UpdateEdit"); };
        e->OnKeyUpParent = [this](host::TObject* s, Word& key, host::TShiftState) {
            EXPECT_EQ(s, Editor);
            Add("KeyUpParent " + KeyName(key));
        };
        e->OnKeyDownParent = [this](host::TObject* s, Word& key, host::TShiftState) {
            EXPECT_EQ(s, Editor);
            Add("KeyDownParent " + KeyName(key));
            if (OnForwardedKey) OnForwardedKey(key);
        };
        e->OnKeyPressParent = [this](host::TObject* s, Char& key) {
            EXPECT_EQ(s, Editor);
            Add("KeyPressParent " + CharName(key));
            if (OnForwardedChar) OnForwardedChar(key);
        };
        e->OnDblClickParent = [this](host::TObject* s) {
            EXPECT_EQ(s, Editor);
            Add("DblClickParent");
        };
    }
};

// A visible, active form with the host on it (at FormFixture's ControlBounds) and the
// editor not yet shown.
template <typename THost>
class EditorTestOf : public vtest::FormFixture<THost> {
protected:
    THost* Host() const { return this->Control(); }
    auto* Editor() const { return this->Control()->Editor; }
    HWND EditWindow() const { return Editor()->Handle(); }

    // The editor shown at a cell of the host, nothing left to paint, the log empty.
    void ShowAt(const TRect& cell) {
        Editor()->Move(cell);
        vtest::PumpMessages();
        this->Log.Clear();
    }
};

using TEditorHost = TEditorHostOf<TProbeEdit>;
using EditorTest = EditorTestOf<TEditorHost>;

}  // namespace itest
