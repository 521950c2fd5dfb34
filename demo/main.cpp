// Sample application: a small property inspector built on TVarnelView.
//
//   demo.exe                  shows the inspector
//   demo.exe --flat           starts with the flat look
//   demo.exe --picture FILE   shows it, saves a PNG picture of the window to FILE and exits
//   demo.exe --read           shows it, prints what a screen reader reads of it and exits

#include "Picture.h"
#include "Reading.h"

#include "host/Forms.h"
#include "host/StdCtrls.h"
#include "treeview/VarnelView.h"

#include <cstdio>
#include <map>
#include <memory>

using namespace host;
using varnel::TVarnelView;

namespace {

// A native check box: the switch between the flat and the three-dimensional look.
class TDemoCheckBox : public TWinControl {
public:
    using TWinControl::TWinControl;
    std::function<void(bool)> OnToggle;

    bool Checked() const { return WindowHandle() && SendMessageW(WindowHandle(), BM_GETCHECK, 0, 0) == BST_CHECKED; }
    void SetChecked(bool value) { SendMessageW(Handle(), BM_SETCHECK, value ? BST_CHECKED : BST_UNCHECKED, 0); }

protected:
    void CreateParams(TCreateParams& Params) override {
        TWinControl::CreateParams(Params);
        CreateSubClass(Params, L"BUTTON");
        Params.Style |= BS_AUTOCHECKBOX | WS_TABSTOP;
    }
    void Dispatch(TMessage& Message) override {
        if (Message.Msg == CN_COMMAND && HIWORD(Message.WParam) == BN_CLICKED) {
            if (OnToggle) OnToggle(Checked());
            return;
        }
        TWinControl::Dispatch(Message);
    }
};

// One row of the inspector: its caption, its state glyph and its value.
struct Row {
    const wchar_t* caption;
    int state;
    const wchar_t* value;
    int level;
    bool masked = false;
};

const Row kRows[] = {
    {L"Appearance", 2, L"", 0},
    {L"Caption", 0, L"Inspector", 1},
    {L"Color", 0, L"clSilver", 1},
    {L"Font", 2, L"(TFont)", 1},
    {L"Name", 2, L"Tahoma", 2},
    {L"Size", 2, L"8", 2},
    {L"Behaviour", 3, L"", 0},
    {L"Enabled", 2, L"True", 1},
    {L"Visible", 1, L"False", 1},
    {L"Access", 5, L"", 0},
    {L"Read only", 4, L"", 1},
    {L"Read and write", 5, L"", 1},
    {L"Password", 0, L"secret", 1, true},
    {L"Tag", 0, L"0", 0},
};

class TInspectorForm : public TForm {
public:
    explicit TInspectorForm(TComponent* AOwner, bool flat) : TForm(AOwner) {
        SetCaption(L"Varnelpack property inspector");
        SetBounds(120, 80, 420, 400);

        FView = new TVarnelView(this);
        FView->SetName(L"Inspector");
        FView->SetParent(this);
        FView->SetBounds(8, 8, 396, 320);
        FView->SetPropText(L"Property");
        FView->SetValuesText(L"Value");
        FView->SetWidthOutline(180);
        FView->SetFlat(flat);
        // The selected row's text is painted in the inverse of this colour: light on navy.
        FView->SetSelBackgroundColor(clNavy);
        FView->OnGetNodeData = [this](TTreeNode* node, String& data, bool& pwd, int&) {
            auto it = FValues.find(node);
            if (it == FValues.end()) return;
            data = it->second.text;
            pwd = it->second.masked;
        };
        FView->OnValidateNodeData = [this](TTreeNode* node, const String& data) { FValues[node].text = data; };
        Fill();

        FFlatSwitch = new TDemoCheckBox(this);
        FFlatSwitch->SetParent(this);
        FFlatSwitch->SetBounds(8, 336, 200, 20);
        FFlatSwitch->SetCaption(L"Flat look");
        FFlatSwitch->SetChecked(flat);
        FFlatSwitch->OnToggle = [this](bool on) { FView->SetFlat(on); };
        SetActiveControl(FView);
    }

private:
    struct Value {
        String text;
        bool masked = false;
    };

    void Fill() {
        TTreeNodes* items = FView->Items();
        items->BeginUpdate();
        TTreeNode* parents[4] = {};
        for (const Row& row : kRows) {
            TTreeNode* node = row.level == 0 ? items->Add(nullptr, row.caption)
                                             : items->AddChild(parents[row.level - 1], row.caption);
            node->SetStateIndex(row.state);
            parents[row.level] = node;
            if (*row.value) FValues[node] = Value{row.value, row.masked};
        }
        items->EndUpdate();
        for (TTreeNode* n = items->GetFirstNode(); n; n = n->GetNext()) n->SetExpanded(true);
        FView->SetSelected(items->GetFirstNode()->getFirstChild());
    }

public:
    TVarnelView* View() const { return FView; }

private:
    TVarnelView* FView = nullptr;
    TDemoCheckBox* FFlatSwitch = nullptr;
    std::map<TTreeNode*, Value> FValues;
};

// Lets the window settle, then pictures it.
void Picture(TForm* form, const String& path) {
    for (int i = 0; i < 20; ++i) {
        Application->ProcessMessages();
        Sleep(20);
    }
    demo::SaveWindowPicture(form->Handle(), path);
}

}  // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, LPWSTR, int) {
    int argc = 0;
    LPWSTR* argv = CommandLineToArgvW(GetCommandLineW(), &argc);
    bool flat = false;
    bool read = false;
    String picture;
    for (int i = 1; i < argc; ++i) {
        String a = argv[i];
        if (a == L"--flat") flat = true;
        else if (a == L"--read") read = true;
        else if (a == L"--picture" && i + 1 < argc) picture = argv[++i];
    }
    LocalFree(argv);

    // Accessibility clients reach the inspector through COM: the control hands its
    // accessible object out only on a thread that has it.
    const HRESULT ole = OleInitialize(nullptr);
    struct OleScope {
        HRESULT Result;
        ~OleScope() {
            if (SUCCEEDED(Result)) OleUninitialize();
        }
    } oleScope{ole};

    Application->Initialize();
    auto form = std::make_unique<TInspectorForm>(nullptr, flat);
    if (read) {
        Application->OnException = [](TObject*, const Exception& e) { std::fprintf(stderr, "demo: %s\n", e.what()); };
        form->Show();
        Application->ProcessMessages();
        try {
            std::printf("%s", host::ToUtf8(demo::ReadAsAScreenReader(form->View()->Handle())).c_str());
        } catch (const Exception& e) {
            std::fprintf(stderr, "demo: %s\n", e.what());
            return 1;
        }
        std::fflush(stdout);
        return 0;
    }
    if (!picture.empty()) {
        // No one is there to close a message box: failures go to the error output.
        Application->OnException = [](TObject*, const Exception& e) { std::fprintf(stderr, "demo: %s\n", e.what()); };
        form->Show();
        try {
            Picture(form.get(), picture);
        } catch (const Exception& e) {
            std::fprintf(stderr, "demo: %s\n", e.what());
            return 1;
        }
        return 0;
    }
    Application->SetMainForm(form.get());
    Application->Run();
    return 0;
}
