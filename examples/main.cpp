// A small application on the installed Varnelpack package: a form with a TVarnelView that
// shows a few settings with their values, of which one, "Name", the user may edit.
//
//   inspector.exe           shows the form until it is closed
//   inspector.exe --check   shows the form, edits "Name" as a user does (types a new value
//                           into it, Enter), reads the value back through the control and
//                           exits: 0 when everything went as expected, else 1 with the
//                           reason on the error output

#include "host/Forms.h"
#include "treeview/VarnelView.h"

#include <cstdio>
#include <map>

using namespace host;
using varnel::TVarnelView;

namespace {

class TInspectorForm : public TForm {
public:
    explicit TInspectorForm(TComponent* AOwner) : TForm(AOwner) {
        SetCaption(L"Varnelpack example");
        SetBounds(100, 100, 360, 240);

        FView = new TVarnelView(this);  // the form owns the control and destroys it
        FView->SetParent(this);
        FView->SetBounds(8, 8, 328, 184);
        FView->SetPropText(L"Setting");
        FView->SetValuesText(L"Value");
        FView->SetWidthOutline(140);

        TTreeNodes* items = FView->Items();
        FName = items->Add(nullptr, L"Name");
        TTreeNode* window = items->Add(nullptr, L"Window");
        FWidth = items->AddChild(window, L"Width");
        FValues[FName] = L"Example";
        FValues[FWidth] = L"360";
        FValues[items->AddChild(window, L"Height")] = L"240";
        FValues[items->Add(nullptr, L"Version")] = L"1.0";
        window->Expand(false);

        // The values live in the application; the control asks for them row by row.
        FView->OnGetNodeData = [this](TTreeNode* node, String& data, bool&, int&) {
            auto it = FValues.find(node);
            if (it != FValues.end()) data = it->second;
        };
        FView->OnIsReadOnlyNode = [this](TTreeNode* node, bool& readOnly) { readOnly = node != FName; };
        FView->OnValidateNodeData = [this](TTreeNode* node, const String& data) { FValues[node] = data; };
        SetActiveControl(FView);
    }

    TVarnelView* View() const { return FView; }
    TTreeNode* NameRow() const { return FName; }
    TTreeNode* WidthRow() const { return FWidth; }

private:
    TVarnelView* FView = nullptr;
    TTreeNode* FName = nullptr;
    TTreeNode* FWidth = nullptr;
    std::map<TTreeNode*, String> FValues;
};

// The value the control shows in a row, as it asks the application for it.
String ShownValue(TVarnelView* view, TTreeNode* node) {
    String data;
    bool masked = false;
    int maxLength = 0;
    view->GetEditText(node, data, masked, maxLength);
    return data;
}

// Whether the process runs on version 6 of the common controls: the manifest in its
// resources makes the loader redirect comctl32.dll to that version.
bool CommonControls6() {
    ACTCTX_SECTION_KEYED_DATA data{};
    data.cbSize = sizeof data;
    return ::FindActCtxSectionStringW(0, nullptr, ACTIVATION_CONTEXT_SECTION_DLL_REDIRECTION, L"comctl32.dll",
                                      &data) != FALSE;
}

// Keys as the keyboard sends them, to the window with the focus, each handled at once.
void Type(const wchar_t* text) {
    for (const wchar_t* c = text; *c; ++c) {
        ::PostMessageW(::GetFocus(), WM_CHAR, *c, 1);
        Application->ProcessMessages();
    }
}
void PressEnter() {
    ::PostMessageW(::GetFocus(), WM_KEYDOWN, VK_RETURN, 1);
    ::PostMessageW(::GetFocus(), WM_CHAR, L'\r', 1);
    ::PostMessageW(::GetFocus(), WM_KEYUP, VK_RETURN, 0xC0000001);
    Application->ProcessMessages();
}

// Set when an exception reached the application's handler during the check.
bool ExceptionSeen = false;

int Fail(const char* what) {
    std::fprintf(stderr, "inspector --check: %s\n", what);
    return 1;
}

int Check(TInspectorForm* form) {
    TVarnelView* view = form->View();
    form->Show();
    view->SetFocus();
    Application->ProcessMessages();

    if (!CommonControls6()) return Fail("not on version 6 of the common controls: the manifest was not read");
    std::printf("common controls 6\n");

    // A read-only row keeps its value: typing into it opens no editor.
    view->SetSelected(form->WidthRow());
    Type(L"9");
    if (view->EditorMode()) return Fail("the editor opened on a read-only row");
    if (ShownValue(view, form->WidthRow()) != L"360") return Fail("a read-only value changed");

    // The editable row: the first character typed opens the editor over the value,
    // replacing it; Enter commits.
    view->SetSelected(form->NameRow());
    Type(L"Checked");
    if (!view->EditorMode()) return Fail("typing into the Name row opened no editor");
    PressEnter();
    const String name = ShownValue(view, form->NameRow());
    std::printf("Name = %s\n", ToUtf8(name).c_str());
    if (name != L"Checked") return Fail("the edited value did not come back");
    return ExceptionSeen ? Fail("an exception reached the application") : 0;
}

}  // namespace

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
    int argc = 0;
    LPWSTR* argv = ::CommandLineToArgvW(::GetCommandLineW(), &argc);
    const bool check = argc > 1 && String(argv[1]) == L"--check";
    ::LocalFree(argv);

    Application->Initialize();
    TInspectorForm* form = nullptr;
    Application->CreateForm(form);  // the first form made this way is the main form
    if (check) {
        // No one is there to close a message box: failures go to the error output.
        Application->OnException = [](TObject*, const Exception& e) {
            std::fprintf(stderr, "inspector: %s\n", e.what());
            ExceptionSeen = true;
        };
        const int result = Check(form);
        std::fflush(stdout);
        return result;
    }
    Application->Run();  // until the main form closes
    return 0;
}
