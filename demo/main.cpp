// Sample application: a live object inspector. On the left a small sample form (a label,
// an edit, a check box, a tree view and a TVarnelView), on the right a TPropertyInspector;
// a click on a sample control (or on the form) inspects it, and an edit in the inspector
// changes the control at once. The inspector starts on the label, its Anchors expanded.
//
//   demo.exe                  shows the window
//   demo.exe --flat           starts with the inspector's flat look
//   demo.exe --picture FILE   shows it, saves a PNG picture of the window to FILE and exits
//   demo.exe --dropdown-picture FILE
//                             the same with the Color row's list dropped down
//   demo.exe --read           shows it, prints what a screen reader reads of it and exits
//
// The process draws for each monitor's DPI itself: its manifest (Demo.manifest) says so
// (per-monitor v2 where the platform has it), and so does a call before the first window
// where the loader reads no such setting. The control, its glyphs and editors
// scale to the monitor's DPI, and the form lays itself out at that DPI (Layout), again
// when it moves to a monitor of another DPI.

#include "Picture.h"
#include "Reading.h"

#include "host/Dpi.h"
#include "host/Forms.h"
#include "host/StdCtrls.h"
#include "host/Streaming.h"
#include "inplace/VarnelEdit.h"
#include "inspector/PropertyInspector.h"
#include "treeview/VarnelView.h"

#include <cstdio>
#include <memory>

using namespace host;
using varnel::TPropertyInspector;
using varnel::TVarnelView;

namespace {

// ---- the sample controls: native controls with the published properties a form designer
// would give them ----

// A label: a static text in the control's font and colour.
class TSampleLabel : public TWinControl {
public:
    using TWinControl::TWinControl;
    String ClassName() const override { return L"TSampleLabel"; }
    static const TClassInfo& StaticClassInfo() {
        static const TClassInfo info = TClassBuilder<TSampleLabel, TWinControl>(L"TSampleLabel")
            .Republish({L"Anchors", L"Caption", L"Color", L"Enabled", L"Font", L"ParentColor", L"ParentFont",
                        L"ShowHint", L"Visible", L"OnClick"})
            .Build();
        return info;
    }
    const TClassInfo* ClassInfo() const override { return &StaticClassInfo(); }

protected:
    void CreateParams(TCreateParams& Params) override {
        TWinControl::CreateParams(Params);
        CreateSubClass(Params, L"STATIC");
        Params.Style |= SS_NOTIFY;
    }
};

// An edit with its text, colour, font and anchors published.
class TSampleEdit : public TEdit {
public:
    using TEdit::TEdit;
    String ClassName() const override { return L"TSampleEdit"; }
    static const TClassInfo& StaticClassInfo() {
        static const TClassInfo info = TClassBuilder<TSampleEdit, TWinControl>(L"TSampleEdit")
            .Republish({L"Anchors", L"Color", L"Enabled", L"Font", L"ParentColor", L"ParentFont", L"TabOrder",
                        L"TabStop", L"Text", L"Visible", L"OnEnter", L"OnExit"})
            // A shorter list than the host's TEdit publishes, built on TWinControl's table.
            .Event(L"OnChange", &TSampleEdit::OnChange)
            .Build();
        return info;
    }
    const TClassInfo* ClassInfo() const override { return &StaticClassInfo(); }
};

// A native check box whose check state is a property.
class TSampleCheckBox : public TWinControl {
public:
    using TWinControl::TWinControl;
    String ClassName() const override { return L"TSampleCheckBox"; }
    static const TClassInfo& StaticClassInfo() {
        static const TClassInfo info = TClassBuilder<TSampleCheckBox, TWinControl>(L"TSampleCheckBox")
            .Prop(L"Checked", &TSampleCheckBox::Checked, &TSampleCheckBox::SetChecked).Default(false)
            .Republish({L"Anchors", L"Caption", L"Color", L"Enabled", L"Font", L"ParentColor", L"ParentFont",
                        L"TabOrder", L"TabStop", L"Visible", L"OnClick"})
            .Build();
        return info;
    }
    const TClassInfo* ClassInfo() const override { return &StaticClassInfo(); }

    bool Checked() const {
        return WindowHandle() ? SendMessageW(WindowHandle(), BM_GETCHECK, 0, 0) == BST_CHECKED : FChecked;
    }
    void SetChecked(bool value) {
        FChecked = value;
        if (WindowHandle()) SendMessageW(WindowHandle(), BM_SETCHECK, value ? BST_CHECKED : BST_UNCHECKED, 0);
    }

protected:
    void CreateParams(TCreateParams& Params) override {
        TWinControl::CreateParams(Params);
        CreateSubClass(Params, L"BUTTON");
        Params.Style |= BS_AUTOCHECKBOX | WS_TABSTOP;
    }
    void CreateWnd() override {
        TWinControl::CreateWnd();
        SendMessageW(WindowHandle(), BM_SETCHECK, FChecked ? BST_CHECKED : BST_UNCHECKED, 0);
    }

private:
    bool FChecked = false;
};

// A tree view with the properties of its class library's tree view published.
class TSampleTree : public TCustomTreeView {
public:
    using TCustomTreeView::TCustomTreeView;
    String ClassName() const override { return L"TSampleTree"; }
    static const TClassInfo& StaticClassInfo() {
        static const TClassInfo info = TClassBuilder<TSampleTree, TCustomTreeView>(L"TSampleTree")
            .Republish({L"Anchors", L"AutoExpand", L"BorderStyle", L"Color", L"Enabled", L"Font", L"HideSelection",
                        L"Indent", L"Items", L"ParentColor", L"ParentFont", L"ReadOnly", L"RowSelect",
                        L"ShowButtons", L"ShowLines", L"ShowRoot", L"SortType", L"TabOrder", L"Visible",
                        L"OnChange", L"OnExpanded"})
            .Build();
        return info;
    }
    const TClassInfo* ClassInfo() const override { return &StaticClassInfo(); }
};

class TDemoForm : public TForm {
public:
    explicit TDemoForm(TComponent* AOwner, bool flat) : TForm(AOwner) {
        SetName(L"DemoForm");
        SetCaption(L"Varnelpack object inspector");

        FLabel = new TSampleLabel(this);
        FLabel->SetName(L"Label1");
        FLabel->SetParent(this);
        FLabel->SetCaption(L"A click inspects a control");
        FLabel->SetColor(clInfoBk);

        FEdit = new TSampleEdit(this);
        FEdit->SetName(L"Edit1");
        FEdit->SetParent(this);
        FEdit->SetText(L"Edit me");

        FCheck = new TSampleCheckBox(this);
        FCheck->SetName(L"CheckBox1");
        FCheck->SetParent(this);
        FCheck->SetCaption(L"Checked");
        FCheck->SetChecked(true);

        FTree = new TSampleTree(this);
        FTree->SetName(L"TreeView1");
        FTree->SetParent(this);
        TTreeNode* fruit = FTree->Items()->Add(nullptr, L"Fruit");
        FTree->Items()->AddChild(fruit, L"Apple");
        FTree->Items()->AddChild(fruit, L"Pear");
        FTree->Items()->Add(nullptr, L"Vegetables");
        fruit->Expand(false);

        FView = new TVarnelView(this);
        FView->SetName(L"VarnelView1");
        FView->SetParent(this);
        FView->SetWidthOutline(90);
        TTreeNode* options = FView->Items()->Add(nullptr, L"Options");
        options->SetStateIndex(varnel::NodeState::Checked);
        FView->Items()->AddChild(options, L"Lines")->SetStateIndex(varnel::NodeState::Checked);
        FView->Items()->AddChild(options, L"Buttons")->SetStateIndex(varnel::NodeState::Checked);
        options->Expand(false);
        FView->OnGetNodeData = [](TTreeNode* n, String& data, bool&, int&) {
            data = n->StateIndex() == varnel::NodeState::Checked ? L"on" : L"off";
        };

        FInspector = new TPropertyInspector(this);
        FInspector->SetName(L"Inspector");
        FInspector->SetParent(this);
        FInspector->SetWidthOutline(150);
        FInspector->SetFlat(flat);
        // The selected row's text is painted in the inverse of this colour: light on navy.
        FInspector->SetSelBackgroundColor(clNavy);

        FStatus = new TSampleLabel(this);
        FStatus->SetName(L"Status");
        FStatus->SetParent(this);
        FInspector->OnStatusChange = [this](TPropertyInspector* s) {
            FStatus->SetCaption(s->StatusText().empty() ? String(L"Ctrl+F searches, Ctrl+Del resets a row")
                                                        : s->StatusText());
        };
        FStatus->SetCaption(L"Ctrl+F searches, Ctrl+Del resets a row");

        // A click on a sample control, or the focus coming to it, inspects it.
        for (TWinControl* c : std::initializer_list<TWinControl*>{FLabel, FEdit, FCheck, FTree, FView}) {
            c->OnMouseDown = [this, c](TObject*, TMouseButton, TShiftState, int, int) { Inspect(c); };
            c->OnEnter = [this, c](TObject*) { Inspect(c); };
        }
        OnMouseDown = [this](TObject*, TMouseButton, TShiftState, int, int) { Inspect(this); };

        SetBounds(80, 60, host::ScaleToDpi(760, CurrentDpi()), host::ScaleToDpi(460, CurrentDpi()));
        Layout(CurrentDpi());
        Inspect(FLabel);
        if (TTreeNode* anchors = FInspector->FindRow(L"Anchors")) anchors->Expand(false);
        SetActiveControl(FInspector);
    }

    TPropertyInspector* Inspector() const { return FInspector; }

    void Inspect(TPersistent* object) {
        if (FInspector->Selection().size() == 1 && FInspector->Selection()[0] == object) return;
        FInspector->SetSelection(object);
        if (TTreeNode* first = FInspector->Items()->GetFirstNode()) FInspector->SetSelected(first);
    }

protected:
    // On a monitor of another DPI: the platform gave the form its new rectangle, the
    // controls are placed anew (the controls' own lengths follow by themselves).
    void DpiChanged(int OldDpi, int NewDpi) override {
        TForm::DpiChanged(OldDpi, NewDpi);
        Layout(NewDpi);
    }

private:
    // The controls' places, given at 96 DPI.
    void Layout(int dpi) {
        auto s = [dpi](int v) { return host::ScaleToDpi(v, dpi); };
        FLabel->SetBounds(s(12), s(12), s(260), s(20));
        FEdit->SetBounds(s(12), s(42), s(260), s(22));
        FCheck->SetBounds(s(12), s(74), s(260), s(20));
        FTree->SetBounds(s(12), s(104), s(260), s(130));
        FView->SetBounds(s(12), s(244), s(260), s(140));
        FInspector->SetBounds(s(288), s(12), s(452), s(372));
        FStatus->SetBounds(s(288), s(392), s(452), s(20));
    }

    TSampleLabel* FLabel = nullptr;
    TSampleEdit* FEdit = nullptr;
    TSampleCheckBox* FCheck = nullptr;
    TSampleTree* FTree = nullptr;
    TVarnelView* FView = nullptr;
    TPropertyInspector* FInspector = nullptr;
    TSampleLabel* FStatus = nullptr;
};

void Settle() {
    for (int i = 0; i < 20; ++i) {
        Application->ProcessMessages();
        Sleep(20);
    }
}

// Lets the window settle, then pictures it.
void Picture(TForm* form, const String& path) {
    Settle();
    demo::SaveWindowPicture({form->Handle()}, path);
}

// Opens the Color row's editor with its list dropped down and pictures the window with
// the list over it.
void PictureDropDown(TDemoForm* form, const String& path) {
    TPropertyInspector* view = form->Inspector();
    view->SetSelected(view->FindRow(L"Color"));
    view->SetFocus();
    view->ShowEditor();
    varnel::TVarnelEdit* editor = view->InplaceEditor();
    if (!editor) throw Exception(L"The editor did not open");
    editor->DropDown();
    Settle();
    host::TWinControl* list = editor->ActiveList();
    if (!editor->ListVisible() || !list) throw Exception(L"The list did not drop down");
    demo::SaveWindowPicture({form->Handle(), list->Handle()}, path);
}

}  // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, LPWSTR, int) {
    int argc = 0;
    LPWSTR* argv = CommandLineToArgvW(GetCommandLineW(), &argc);
    bool flat = false;
    bool read = false;
    String picture, dropDownPicture;
    for (int i = 1; i < argc; ++i) {
        String a = argv[i];
        if (a == L"--flat") flat = true;
        else if (a == L"--read") read = true;
        else if (a == L"--picture" && i + 1 < argc) picture = argv[++i];
        else if (a == L"--dropdown-picture" && i + 1 < argc) dropDownPicture = argv[++i];
    }
    LocalFree(argv);

    // Before the first window: see the head of this file.
    host::EnablePerMonitorDpiAwareness();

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
    auto form = std::make_unique<TDemoForm>(nullptr, flat);
    if (read) {
        Application->OnException = [](TObject*, const Exception& e) { std::fprintf(stderr, "demo: %s\n", e.what()); };
        form->Show();
        Application->ProcessMessages();
        try {
            std::printf("%s", host::ToUtf8(demo::ReadAsAScreenReader(form->Inspector()->Handle())).c_str());
        } catch (const Exception& e) {
            std::fprintf(stderr, "demo: %s\n", e.what());
            return 1;
        }
        std::fflush(stdout);
        return 0;
    }
    if (!picture.empty() || !dropDownPicture.empty()) {
        // No one is there to close a message box: failures go to the error output.
        Application->OnException = [](TObject*, const Exception& e) { std::fprintf(stderr, "demo: %s\n", e.what()); };
        form->Show();
        try {
            if (!picture.empty()) Picture(form.get(), picture);
            if (!dropDownPicture.empty()) PictureDropDown(form.get(), dropDownPicture);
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
