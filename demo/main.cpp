// Sample application: a small property inspector built on TVarnelView.
//
//   demo.exe                  shows the inspector
//   demo.exe --flat           starts with the flat look
//   demo.exe --picture FILE   shows it, saves a PNG picture of the window to FILE and exits
//   demo.exe --dropdown-picture FILE
//                             the same with the colour row's list dropped down
//   demo.exe --read           shows it, prints what a screen reader reads of it (and hears
//                             as the user tabs on and chooses a font) and exits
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
#include "inplace/VarnelEdit.h"
#include "treeview/VarnelView.h"

#include <commdlg.h>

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

// How the value of a row is edited.
enum class Kind { None, Text, Digits, Password, Colour, Boolean, Flags, Font, Fixed };

// One row of the inspector: its caption, its state glyph, its value and how it is edited.
struct Row {
    const wchar_t* caption;
    int state;
    const wchar_t* value;
    int level;
    Kind kind;
};

const Row kRows[] = {
    {L"Appearance", 2, L"", 0, Kind::None},
    {L"Caption", 0, L"Inspector", 1, Kind::Text},
    {L"Color", 0, L"clSilver", 1, Kind::Colour},
    {L"Font", 2, L"(TFont)", 1, Kind::Font},
    {L"Name", 2, L"Tahoma", 2, Kind::Text},
    {L"Size", 2, L"8", 2, Kind::Digits},
    {L"Behaviour", 3, L"", 0, Kind::None},
    {L"Enabled", 2, L"True", 1, Kind::Boolean},
    {L"Visible", 1, L"False", 1, Kind::Boolean},
    {L"Anchors", 0, L"akLeft,akTop", 1, Kind::Flags},
    {L"Access", 5, L"", 0, Kind::None},
    {L"Read only", 4, L"", 1, Kind::None},
    {L"Read and write", 5, L"", 1, Kind::None},
    {L"Password", 0, L"secret", 1, Kind::Password},
    {L"Tag", 0, L"0", 0, Kind::Digits},
    {L"ClassName", 0, L"TInspectorForm", 0, Kind::Fixed},
};

const wchar_t* const kColours[] = {L"clBlack", L"clMaroon", L"clGreen", L"clOlive", L"clNavy",   L"clPurple",
                                   L"clTeal",  L"clGray",   L"clSilver", L"clRed",  L"clLime",   L"clYellow",
                                   L"clBlue",  L"clFuchsia", L"clAqua",  L"clWhite", L"clBtnFace", L"clWindow"};
const wchar_t* const kAnchors[] = {L"akLeft", L"akTop", L"akRight", L"akBottom"};

bool AllDigits(const String& text) {
    if (text.empty() || text.size() > 9) return false;
    for (wchar_t c : text)
        if (c < L'0' || c > L'9') return false;
    return true;
}

class TInspectorForm : public TForm {
public:
    explicit TInspectorForm(TComponent* AOwner, bool flat) : TForm(AOwner) {
        SetCaption(L"Varnelpack property inspector");

        FView = new TVarnelView(this);
        FView->SetName(L"Inspector");
        FView->SetParent(this);
        FView->SetPropText(L"Property");
        FView->SetValuesText(L"Value");
        FView->SetWidthOutline(180);
        FView->SetFlat(flat);
        // The selected row's text is painted in the inverse of this colour: light on navy.
        FView->SetSelBackgroundColor(clNavy);
        FView->OnGetNodeData = [this](TTreeNode* node, String& data, bool& pwd, int&) {
            if (const Value* v = Find(node)) {
                data = v->text;
                pwd = v->kind == Kind::Password;
            }
        };
        FView->OnIsReadOnlyNode = [this](TTreeNode* node, bool& readOnly) {
            const Value* v = Find(node);
            readOnly = !v || v->kind == Kind::Fixed;
        };
        FView->OnGetEditStyle = [this](TTreeNode* node, varnel::TEditStyle& style) {
            const Value* v = Find(node);
            if (!v) return;
            switch (v->kind) {
            case Kind::Colour:
            case Kind::Boolean: style = varnel::etsPickList; break;
            case Kind::Flags: style = varnel::etsCheckList; break;
            case Kind::Font: style = varnel::etsEllipsis; break;
            default: style = varnel::etsSimple; break;
            }
        };
        for (const wchar_t* c : kColours) FColourNames.Add(c);
        // The list handed over is the editor's, fresh and empty: fill it, or Assign a list
        // kept here into it (the colour rows share one). Never point it at a list kept here:
        // whatever list the handler leaves in it, the editor frees.
        FView->OnGetPicklist = [this](TTreeNode* node, TStrings*& list) {
            const Value* v = Find(node);
            if (!v) return;
            if (v->kind == Kind::Colour)
                list->Assign(&FColourNames);
            else if (v->kind == Kind::Boolean)
                for (const wchar_t* c : {L"False", L"True"}) list->Add(c);
            else if (v->kind == Kind::Flags)
                for (const wchar_t* c : kAnchors) list->Add(c);
        };
        FView->OnValidateNodeData = [this](TTreeNode* node, const String& data) { Commit(node, data); };
        FView->OnEditButtonClick = [this](TTreeNode* node) {
            if (const Value* v = Find(node); v && v->kind == Kind::Font) ChooseInspectedFont();
        };
        Fill();

        FFlatSwitch = new TDemoCheckBox(this);
        FFlatSwitch->SetParent(this);
        FFlatSwitch->SetCaption(L"Flat look");
        FFlatSwitch->SetTabStop(true);  // the host's tab order reads its own property, not the style
        // Placed at the DPI of the form's monitor: the system's until it has a window.
        SetBounds(120, 80, host::ScaleToDpi(420, CurrentDpi()), host::ScaleToDpi(420, CurrentDpi()));
        Layout(CurrentDpi());
        FFlatSwitch->SetChecked(flat);
        FFlatSwitch->OnToggle = [this](bool on) { FView->SetFlat(on); };
        SetActiveControl(FView);
    }

    TVarnelView* View() const { return FView; }

    // The node of the row with this caption (nullptr for none).
    TTreeNode* RowNamed(const String& caption) const {
        for (TTreeNode* n = FView->Items()->GetFirstNode(); n; n = n->GetNext())
            if (n->Text() == caption) return n;
        return nullptr;
    }

protected:
    // On a monitor of another DPI: the platform gave the form its new rectangle, the
    // controls are placed anew (the control's own lengths follow by themselves).
    void DpiChanged(int OldDpi, int NewDpi) override {
        TForm::DpiChanged(OldDpi, NewDpi);
        Layout(NewDpi);
    }

private:
    // The controls' places, given at 96 DPI.
    void Layout(int dpi) {
        auto s = [dpi](int v) { return host::ScaleToDpi(v, dpi); };
        FView->SetBounds(s(8), s(8), s(396), s(340));
        FFlatSwitch->SetBounds(s(8), s(356), s(200), s(20));
    }

    struct Value {
        String text;
        Kind kind = Kind::Text;
    };

    const Value* Find(TTreeNode* node) const {
        auto it = FValues.find(node);
        return it == FValues.end() ? nullptr : &it->second;
    }

    void Fill() {
        TTreeNodes* items = FView->Items();
        items->BeginUpdate();
        TTreeNode* parents[4] = {};
        for (const Row& row : kRows) {
            TTreeNode* node = row.level == 0 ? items->Add(nullptr, row.caption)
                                             : items->AddChild(parents[row.level - 1], row.caption);
            node->SetStateIndex(row.state);
            parents[row.level] = node;
            if (row.kind != Kind::None) FValues[node] = Value{row.value, row.kind};
        }
        items->EndUpdate();
        for (TTreeNode* n = items->GetFirstNode(); n; n = n->GetNext()) n->SetExpanded(true);
        FView->SetSelected(items->GetFirstNode()->getFirstChild());
    }

    // A value the user typed or chose. Numbers must be numbers; the caption is the form's.
    void Commit(TTreeNode* node, const String& data) {
        auto it = FValues.find(node);
        if (it == FValues.end()) return;
        Value& v = it->second;
        switch (v.kind) {
        case Kind::Digits:
            if (!AllDigits(data)) {
                MessageBeep(MB_ICONWARNING);
                return;
            }
            break;
        case Kind::Font:
        case Kind::Fixed: return;  // the font is chosen in its dialog
        default: break;
        }
        v.text = data;
        if (node->Text() == L"Caption") SetCaption(data);
    }

    // The system's font dialog, started from the font's name and size; the choice goes
    // into the two rows below the font.
    void ChooseInspectedFont() {
        TTreeNode* nameRow = RowNamed(L"Name");
        TTreeNode* sizeRow = RowNamed(L"Size");
        if (!nameRow || !sizeRow) return;
        LOGFONTW font{};
        const String name = FValues[nameRow].text;
        name.copy(font.lfFaceName, LF_FACESIZE - 1);
        {
            HDC screen = GetDC(nullptr);
            font.lfHeight = -MulDiv(_wtoi(FValues[sizeRow].text.c_str()), GetDeviceCaps(screen, LOGPIXELSY), 72);
            ReleaseDC(nullptr, screen);
        }
        CHOOSEFONTW choose{};
        choose.lStructSize = sizeof choose;
        choose.hwndOwner = Handle();
        choose.lpLogFont = &font;
        choose.Flags = CF_SCREENFONTS | CF_INITTOLOGFONTSTRUCT;
        if (!ChooseFontW(&choose)) return;
        SetInspectedFont(font.lfFaceName, choose.iPointSize / 10);
    }

public:
    // A font chosen: its name and size go into the two rows below the font, and readers
    // are told that both values changed.
    void SetInspectedFont(const String& name, int size) {
        TTreeNode* nameRow = RowNamed(L"Name");
        TTreeNode* sizeRow = RowNamed(L"Size");
        if (!nameRow || !sizeRow) return;
        FValues[nameRow].text = name;
        FValues[sizeRow].text = std::to_wstring(size);
        FView->Invalidate();
        FView->ValueChanged(nameRow);
        FView->ValueChanged(sizeRow);
    }

private:

    TVarnelView* FView = nullptr;
    TDemoCheckBox* FFlatSwitch = nullptr;
    std::map<TTreeNode*, Value> FValues;
    host::TStringList FColourNames;  // one list for every colour row's pick list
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

// Opens the colour row's editor with its list dropped down and pictures the window with
// the list over it.
void PictureDropDown(TInspectorForm* form, const String& path) {
    TVarnelView* view = form->View();
    view->SetSelected(form->RowNamed(L"Color"));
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
    auto form = std::make_unique<TInspectorForm>(nullptr, flat);
    if (read) {
        Application->OnException = [](TObject*, const Exception& e) { std::fprintf(stderr, "demo: %s\n", e.what()); };
        form->Show();
        Application->ProcessMessages();
        try {
            std::wstring reading = demo::ReadAsAScreenReader(form->View()->Handle());
            // What a reader hears as the user tabs on from the inspector, and as a font
            // is chosen in the font dialog.
            demo::TListener listener;
            form->View()->SetFocus();
            Application->ProcessMessages();
            listener.Heard();
            PostMessageW(form->View()->Handle(), WM_KEYDOWN, VK_TAB, 1);
            Application->ProcessMessages();  // the form's dialog keys come through its loop
            reading += L"Tab: " + listener.Heard();
            form->SetInspectedFont(L"Verdana", 10);
            reading += L"Font chosen: " + listener.Heard();
            std::printf("%s", host::ToUtf8(reading).c_str());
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
