// The form designer: loads the component packages at run time, shows their classes on
// the palette, and lays out forms that are saved as form text files.
//
//   designer.exe [FORM]                 opens FORM (or starts with an empty form)
//   designer.exe --package FILE ...     loads these packages instead of those of the settings
//   designer.exe --settings FILE        the settings file (default: designer.ini beside it)
//   designer.exe --picture FILE         drops a TVarnelView on the form, saves a PNG picture
//                                       of the designer to FILE and exits

#include "DesignerWindow.h"
#include "PackageList.h"
#include "Picture.h"

#include "inspector/PropertyInspector.h"

#include "host/Dpi.h"
#include "host/Packages.h"
#include "host/TypInfo.h"

#include <cstdio>
#include <memory>

using namespace host;
using namespace designer;

namespace {

void Settle() {
    for (int i = 0; i < 10; ++i) {
        Application->ProcessMessages();
        ::Sleep(20);
    }
}

// A form with a TVarnelView on it, selected, its handles and the inspector showing.
void Picture(TDesignerWindow* window, const String& path) {
    const TClassInfo* view = FindClass(L"TVarnelView");
    if (!view) throw Exception(L"TVarnelView is not registered: was its package loaded?");
    // The package's page shown, and a few rows in the view, as a form streams them.
    const std::vector<String> pages = window->Palette()->Pages();
    for (size_t i = 0; i < pages.size(); ++i)
        if (pages[i] == L"HALVORNE") window->Palette()->SetPageIndex(static_cast<int>(i));
    TControl* c = window->Designer()->Drop(view, nullptr, TRect{24, 24, 344, 224});
    if (auto* tree = dynamic_cast<TCustomTreeView*>(c)) {
        TTreeNode* general = tree->Items()->AddChild(nullptr, L"General");
        tree->Items()->AddChild(general, L"Name");
        tree->Items()->AddChild(general, L"Version");
        TTreeNode* display = tree->Items()->AddChild(nullptr, L"Display");
        tree->Items()->AddChild(display, L"Colour");
        general->Expand(false);
    }
    const TClassInfo* info = ClassInfoOf(c);
    info->FindProperty(L"PropText")->SetText(c, L"Setting");
    info->FindProperty(L"ValuesText")->SetText(c, L"Value");
    info->FindProperty(L"WidthOutline")->SetText(c, L"160");
    window->Checkpoint();
    Settle();
    demo::SaveWindowPicture({window->Handle()}, path);
}

}  // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, LPWSTR, int) {
    int argc = 0;
    LPWSTR* argv = ::CommandLineToArgvW(::GetCommandLineW(), &argc);
    std::vector<String> args;
    for (int i = 1; i < argc; ++i) args.emplace_back(argv[i]);
    ::LocalFree(argv);
    const TStartOptions options = ParseStartOptions(args);

    host::EnablePerMonitorDpiAwareness();
    Application->Initialize();
    RegisterStandardPage();
    const std::vector<String> failed = LoadPackages(PackagesToLoad(options));

    auto window = std::make_unique<TDesignerWindow>(nullptr);
    window->Palette()->Rebuild();
    if (!options.Picture.empty()) {
        Application->OnException = [](TObject*, const Exception& e) { std::fprintf(stderr, "designer: %s\n", e.what()); };
        for (const String& f : failed) std::fprintf(stderr, "designer: %s\n", ToUtf8(f).c_str());
        window->Show();
        try {
            Picture(window.get(), options.Picture);
        } catch (const Exception& e) {
            std::fprintf(stderr, "designer: %s\n", e.what());
            return 1;
        }
        return 0;
    }
    window->Show();
    for (const String& f : failed) ::MessageBoxW(window->Handle(), f.c_str(), L"Form designer", MB_OK | MB_ICONWARNING);
    if (!options.OpenFile.empty()) window->OpenForm(options.OpenFile);
    // Whatever else changed the form (a dialog, a key the inspector handled) is recorded
    // when the queue runs empty.
    Application->OnIdle = [&window](TObject*, bool&) { window->Checkpoint(); };
    Application->SetMainForm(window.get());
    Application->Run();
    return 0;
}
