// The designer's main window: its parts and their layout, the menus, the form files,
// the history and the packages.

#include "DesignerWindow.h"

#include "inspector/PropertyInspector.h"

#include "host/Packages.h"
#include "host/Streaming.h"

#include <commdlg.h>

#include <algorithm>

namespace designer {

using namespace host;
using varnel::TPropertyInspector;

namespace {

constexpr int SideWidth = 300;
constexpr int TreeHeight = 150;
constexpr int StatusHeight = 20;
constexpr int Gap = 4;

// The module whose palette registration a class came from; nullptr when none.
HMODULE ModuleOfClass(const String& className) {
    const std::optional<TPaletteEntry> e = FindPaletteEntry(className);
    return e ? e->Module : nullptr;
}

// Both separators count, so "C:\forms\main.dfm" gives "main.dfm". A path without a separator comes
// back whole, and one that ends in a separator gives an empty string.
String FileOnly(const String& path) {
    const size_t slash = path.find_last_of(L"\\/");
    return slash == String::npos ? path : path.substr(slash + 1);
}

}  // namespace

// ---- TSurface -----------------------------------------------------------------------------------

TSurface::TSurface(TComponent* AOwner) : TCustomControl(AOwner) {
    // csOpaque matches Paint, which fills the whole client rectangle, so nothing behind the
    // surface needs to be drawn first.
    SetControlStyle(ControlStyle() + csAcceptsControls + csOpaque);
    SetColor(clAppWorkSpace);
}

void TSurface::Paint() {
    Canvas()->Brush()->SetColor(Color());
    Canvas()->FillRect(ClientRect());
}

// ---- TDesignerWindow ----------------------------------------------------------------------------

TDesignerWindow::TDesignerWindow(TComponent* AOwner) : TForm(AOwner) {
    SetName(L"DesignerWindow");
    SetBounds(40, 40, 1000, 680);

    // The visible parts are owned by this window and held as plain pointers. The handlers set here
    // use FDesigner, which is made further down, so none of them that needs it may fire before
    // then.
    FPalette = new TComponentPalette(this);
    FPalette->SetParent(this);
    FPalette->OnChoose = [this](TComponentPalette* p) {
        FDesigner->SetDropClass(p->Chosen());
        SetStatus(p->Chosen() ? Format(L"Click or drag on the form to place a %s", {p->Chosen()->Name()}) : String());
    };

    FTree = new TComponentTree(this);
    FTree->SetParent(this);
    // The node captions are put together from name and class in RefreshTree, so editing one here
    // would change no component.
    FTree->SetReadOnly(true);
    // The selected node stays marked while the focus is in the inspector or on the form.
    FTree->SetHideSelection(false);
    FTree->OnChange = [this](TObject*, TTreeNode* node) { TreeChanged(node); };

    FInspector = new TPropertyInspector(this);
    FInspector->SetParent(this);
    FInspector->SetWidthOutline(140);
    FInspector->SetSelBackgroundColor(clNavy);
    // An empty text is passed over, so the inspector does not wipe a message the window has put in
    // the status line.
    FInspector->OnStatusChange = [this](TPropertyInspector* i) {
        if (!i->StatusText().empty()) SetStatus(i->StatusText());
    };
    // A value the inspector wrote, a set member it toggled or a dialog it ran is a
    // property change: each ends in a state of the history.
    auto validate = FInspector->OnValidateNodeData;
    // Assigning the event replaces the handler the inspector came with, so that one is kept in the
    // capture and called first. Checkpoint must come after it, because it compares the form as it
    // stands once the value is written. The two events below are chained the same way.
    FInspector->OnValidateNodeData = [this, validate](TTreeNode* n, const String& d) {
        validate(n, d);
        Checkpoint();
    };
    auto stateChange = FInspector->OnStateChange;
    FInspector->OnStateChange = [this, stateChange](TTreeNode* n, int s) {
        stateChange(n, s);
        Checkpoint();
    };
    auto button = FInspector->OnEditButtonClick;
    FInspector->OnEditButtonClick = [this, button](TTreeNode* n) {
        button(n);
        Checkpoint();
    };
    // Reset to default (Ctrl+Delete, the row's menu) runs inside the inspector's own
    // key and menu handling.
    FInspector->WindowProc = [this](TMessage& m) {
        // The inspector may be destroyed while it handles the message, so the watch is asked
        // before Checkpoint runs. Checkpoint after each key costs no history step when the form's
        // text is as before, since Record then reports no change.
        TComponentWatch watch(FInspector);
        FInspector->WndProc(m);
        if (!watch.Gone() && (m.Msg == WM_KEYDOWN || m.Msg == WM_CONTEXTMENU)) Checkpoint();
    };

    FSurface = new TSurface(this);
    FSurface->SetParent(this);

    FStatus = new TLabel(this);
    FStatus->SetParent(this);

    // Handle() needs the surface to have its parent already, and the designer makes its form as a
    // child window of that handle.
    FDesigner = std::make_unique<TFormDesigner>(FSurface->Handle());
    FDesigner->OnChanged = [this] { Checkpoint(); };
    FDesigner->OnSelectionChange = [this] { SelectionChanged(); };
    // A finished drop releases the palette's choice. That comes back through OnChoose with nothing
    // chosen, which also clears the status line.
    FDesigner->OnDropDone = [this] { FPalette->Choose(nullptr); };
    FDesigner->OnShortcut = [this](UINT key, TShiftState shift) { return Shortcut(key, shift); };

    OnCloseQuery = [this](TObject*, bool& canClose) { canClose = CanCloseForm(); };

    MakeMenu();
    // The sizes set before the parts existed were ignored by Layout, so it is called once more now
    // that all of them are there.
    Layout();
    // The saved text and the first history entry are taken from the same untouched form, so
    // Modified starts out false. SelectionChanged follows Reset because it hands the selection to
    // the history.
    FSavedText = ComponentToText(DesignedForm());
    FHistory.Reset(CurrentState());
    SelectionChanged();
    UpdateCaption();
}

TDesignerWindow::~TDesignerWindow() {
    // The inspector lets go of the form before the form goes.
    if (FInspector) FInspector->SetSelection(std::vector<TPersistent*>{});
    // The designer goes while the surface, the palette and the history still exist. Reset empties
    // the pointer before it deletes, so a Checkpoint that arrives during the deletion finds no
    // designer and returns.
    FDesigner.reset();
}

// ---- layout and menus ---------------------------------------------------------------------------

void TDesignerWindow::Resize() {
    TForm::Resize();
    Layout();
}

void TDesignerWindow::Layout() {
    // Resize can come from the SetBounds at the start of the constructor, before the parts are
    // made.
    if (!FPalette || !FStatus || !FSurface || !FInspector || !FTree) return;
    const int w = ClientWidth(), h = ClientHeight();
    const int top = TComponentPalette::PaletteHeight;
    FPalette->SetBounds(0, 0, w, top);
    const int bodyTop = top + Gap;
    // Each computed size is held at zero or more, so a very small window gives empty parts and not
    // negative extents.
    const int bodyHeight = std::max(0, h - bodyTop - StatusHeight);
    FTree->SetBounds(Gap, bodyTop, SideWidth, TreeHeight);
    FInspector->SetBounds(Gap, bodyTop + TreeHeight + Gap, SideWidth, std::max(0, bodyHeight - TreeHeight - 2 * Gap));
    // With a client width of 984 the surface starts at 308 and is 984 - 300 - 12 = 672 wide. It
    // ends at 980, which leaves one gap at the right edge.
    FSurface->SetBounds(SideWidth + 2 * Gap, bodyTop, std::max(0, w - SideWidth - 3 * Gap), bodyHeight - Gap);
    FStatus->SetBounds(Gap, h - StatusHeight + 2, std::max(0, w - 2 * Gap), StatusHeight - 4);
}

void TDesignerWindow::MakeMenu() {
    FMenu = ::CreateMenu();
    HMENU file = ::CreatePopupMenu();
    ::AppendMenuW(file, MF_STRING, cmNew, L"&New\tCtrl+N");
    ::AppendMenuW(file, MF_STRING, cmOpen, L"&Open...\tCtrl+O");
    ::AppendMenuW(file, MF_STRING, cmSave, L"&Save\tCtrl+S");
    ::AppendMenuW(file, MF_STRING, cmSaveAs, L"Save &As...");
    ::AppendMenuW(file, MF_SEPARATOR, 0, nullptr);
    ::AppendMenuW(file, MF_STRING, cmExit, L"E&xit");
    HMENU edit = ::CreatePopupMenu();
    ::AppendMenuW(edit, MF_STRING, cmUndo, L"&Undo\tCtrl+Z");
    ::AppendMenuW(edit, MF_STRING, cmRedo, L"&Redo\tCtrl+Y");
    ::AppendMenuW(edit, MF_SEPARATOR, 0, nullptr);
    ::AppendMenuW(edit, MF_STRING, cmDelete, L"&Delete\tDel");
    ::AppendMenuW(edit, MF_STRING, cmSelectAll, L"Select &All\tCtrl+A");
    HMENU component = ::CreatePopupMenu();
    ::AppendMenuW(component, MF_STRING, cmInstallPackage, L"&Install Package...");
    // This popup is kept in a field because its items change with the loaded packages. UpdateMenu
    // fills it.
    FPackagesMenu = ::CreatePopupMenu();
    ::AppendMenuW(component, MF_POPUP, reinterpret_cast<UINT_PTR>(FPackagesMenu), L"&Unload Package");
    ::AppendMenuW(FMenu, MF_POPUP, reinterpret_cast<UINT_PTR>(file), L"&File");
    ::AppendMenuW(FMenu, MF_POPUP, reinterpret_cast<UINT_PTR>(edit), L"&Edit");
    ::AppendMenuW(FMenu, MF_POPUP, reinterpret_cast<UINT_PTR>(component), L"&Component");
    ::SetMenu(Handle(), FMenu);  // the window destroys its menu
    UpdateMenu();
}

void TDesignerWindow::UpdateMenu() {
    // Before MakeMenu has run there is nothing to enable or fill.
    if (!FMenu) return;
    ::EnableMenuItem(FMenu, cmUndo, FHistory.CanUndo() ? MF_ENABLED : MF_GRAYED);
    ::EnableMenuItem(FMenu, cmRedo, FHistory.CanRedo() ? MF_ENABLED : MF_GRAYED);
    while (::GetMenuItemCount(FPackagesMenu) > 0) ::DeleteMenu(FPackagesMenu, 0, MF_BYPOSITION);
    const std::vector<TPackageInfo> packages = LoadedPackages();
    // An item's id is its position in the package list, so the third package gets 310 + 2 = 312.
    // Command turns the id back into an index into a freshly read list, so the items have to be
    // rebuilt whenever packages come or go.
    for (size_t i = 0; i < packages.size(); ++i)
        ::AppendMenuW(FPackagesMenu, MF_STRING, cmUnloadFirst + i, FileOnly(packages[i].FileName).c_str());
}

void TDesignerWindow::Dispatch(TMessage& Message) {
    switch (Message.Msg) {
    case WM_COMMAND:
        // For a control's notification LParam holds the control's window, and the message goes on
        // to TForm.
        if (Message.LParam == 0) {  // a menu command
            Command(LOWORD(Message.WParam));
            Message.Result = 0;
            return;
        }
        TForm::Dispatch(Message);
        break;
    case WM_INITMENUPOPUP:
        // The menu is refreshed just before a popup opens, so it shows the present undo state and
        // package list even if no earlier call updated it.
        UpdateMenu();
        TForm::Dispatch(Message);
        break;
    default: TForm::Dispatch(Message);
    }
}

void TDesignerWindow::Command(int Id) {
    switch (Id) {
    case cmNew: NewForm(); break;
    case cmOpen: OpenFormAsk(); break;
    case cmSave: SaveForm(); break;
    case cmSaveAs: {
        // The dialog starts with the present name. FFileName itself changes only in SaveFormAs,
        // once the file is written.
        String file = FFileName;
        if (AskFileName(true, file)) SaveFormAs(file);
        break;
    }
    case cmExit: Close(); break;
    case cmUndo: Undo(); break;
    case cmRedo: Redo(); break;
    case cmDelete: FDesigner->DeleteSelection(); break;
    case cmSelectAll: {
        // Only the form's direct children are collected, not controls inside containers.
        // SetSelection drops those the form does not own.
        std::vector<TControl*> all;
        for (int i = 0; i < DesignedForm()->ControlCount(); ++i) all.push_back(DesignedForm()->Controls(i));
        FDesigner->SetSelection(all);
        break;
    }
    case cmInstallPackage: {
        String file;
        if (AskFileName(false, file)) InstallPackage(file);
        break;
    }
    default:
        if (Id >= cmUnloadFirst) {
            const std::vector<TPackageInfo> packages = LoadedPackages();
            const size_t n = static_cast<size_t>(Id - cmUnloadFirst);
            // An id past the end of the list is ignored, as are unknown ids below cmUnloadFirst.
            // For 312 the index is 2.
            if (n < packages.size()) UnloadPackage(packages[n].Handle);
        }
        break;
    }
}

bool TDesignerWindow::Shortcut(UINT Key, TShiftState Shift) {
    // The designer's KeyDown calls this through OnShortcut, also for keys without Ctrl that it has
    // no use for. False tells it the key was not used.
    if (!Shift.Contains(ssCtrl)) return false;
    switch (Key) {
    // Ctrl+Shift+Z is a second way to redo, next to Ctrl+Y.
    case 'Z': Shift.Contains(ssShift) ? Redo() : Undo(); return true;
    case 'Y': Redo(); return true;
    case 'S': SaveForm(); return true;
    case 'O': OpenFormAsk(); return true;
    case 'N': NewForm(); return true;
    case 'A': Command(cmSelectAll); return true;
    default: return false;
    }
}

void TDesignerWindow::SetStatus(const String& Text) {
    if (FStatus) FStatus->SetCaption(Text);
}

void TDesignerWindow::UpdateCaption() {
    const String name = FFileName.empty() ? String(L"Untitled") : FileOnly(FFileName);
    SetCaption(Format(L"Form designer - %s%s", {name, Modified() ? String(L" *") : String()}));
}

// ---- selection, tree and inspector -------------------------------------------------------------

void TDesignerWindow::SelectionChanged() {
    // While a form is cleared and read again the selection changes in between, and the controls
    // are only partly there. The code that set the flag calls this method once itself when the
    // form is complete.
    if (FRestoring) return;
    std::vector<TPersistent*> objects;
    for (TControl* c : FDesigner->Selection()) objects.push_back(c);
    // With nothing selected the inspector shows the form itself.
    if (objects.empty()) objects.push_back(DesignedForm());
    FInspector->SetSelection(objects);
    RefreshTree();
    // A selection change goes to KeepSelection and not to Record, so it is no step of its own.
    // This is why the designer reports a drop or a deletion through OnChanged first: the new state
    // is recorded before the new selection is handed over.
    FHistory.KeepSelection(CurrentState().Selected);
}

void TDesignerWindow::RefreshTree() {
    // Clearing and filling the tree makes it report changes of its own. TreeChanged ignores them
    // while the flag is set, or the rebuild would change the designer's selection. The scope exit
    // clears the flag on an exception too.
    FSyncing = true;
    ScopeExit done([this] { FSyncing = false; });
    TTreeNodes* items = FTree->Items();
    items->BeginUpdate();
    items->Clear();
    TForm* form = DesignedForm();
    TTreeNode* root = items->AddChildObject(nullptr, form->Name() + L": " + form->ClassName(), form);
    // The root stands for an empty selection. Otherwise the node is found during the walk, and it
    // is that of the first selected control.
    TTreeNode* selected = FDesigner->Selection().empty() ? root : nullptr;
    std::function<void(TWinControl*, TTreeNode*)> add = [&](TWinControl* parent, TTreeNode* node) {
        for (int i = 0; i < parent->ControlCount(); ++i) {
            TControl* c = parent->Controls(i);
            // A control the form does not own is an inner part of some other control. It is left
            // out with everything below it, by the same rule as in the designer's own walk.
            if (c->Owner() != form) continue;
            // The node carries the control's address, not a name. It is good only as long as the
            // control lives, so the tree must be rebuilt after controls are deleted or replaced.
            TTreeNode* n = items->AddChildObject(node, c->Name() + L": " + c->ClassName(), c);
            if (!FDesigner->Selection().empty() && FDesigner->Selection()[0] == c) selected = n;
            if (auto* w = dynamic_cast<TWinControl*>(c)) add(w, n);
        }
    };
    add(form, root);
    items->EndUpdate();
    FTree->FullExpand();
    if (selected) FTree->SetSelected(selected);
}

void TDesignerWindow::TreeChanged(TTreeNode* Node) {
    // The tree also reports nodes it selected itself while it was filled (late, after
    // its change delay): only the node selected now counts.
    if (FSyncing || !Node || Node != FTree->Selected()) return;
    auto* c = static_cast<TComponent*>(Node->Data());
    // The form's node clears the selection, which SelectionChanged in turn shows as the form.
    // Selecting a control that is already the whole selection changes nothing in the designer, so
    // the tree and the designer do not call each other endlessly.
    if (c == DesignedForm()) FDesigner->ClearSelection();
    else if (auto* control = dynamic_cast<TControl*>(c)) FDesigner->Select(control);
}

// ---- history ---------------------------------------------------------------------------------

TFormState TDesignerWindow::CurrentState() const {
    TFormState s;
    s.Text = ComponentToText(FDesigner->Form());
    // The selection is kept by name because Restore deletes the controls and makes new ones, so
    // addresses would not survive.
    for (TControl* c : FDesigner->Selection()) s.Selected.push_back(c->Name());
    return s;
}

void TDesignerWindow::Checkpoint() {
    // A drag in progress is one step, recorded when the button goes up.
    if (FRestoring || !FDesigner || FDesigner->Dragging()) return;
    // Record tells whether the state was new. When it was not, the tree, the caption and the menu
    // are left alone, so Checkpoint may be called after anything that might have changed the form.
    const bool changed = FHistory.Record(CurrentState());
    if (changed) {
        RefreshTree();
        // Setting the same selection again only places the handles and fires no OnSelectionChange.
        FDesigner->SetSelection(FDesigner->Selection());  // the handles follow a new size
        UpdateCaption();
        UpdateMenu();
    }
}

void TDesignerWindow::Restore(const TFormState& State) {
    {
        // The flag keeps Checkpoint and SelectionChanged quiet, so the steps of rebuilding the
        // form do not become history entries themselves.
        FRestoring = true;
        ScopeExit done([this] { FRestoring = false; });
        // The inspector must let go of the controls before ClearForm deletes them.
        FInspector->SetSelection(std::vector<TPersistent*>{});
        FDesigner->ClearForm();
        ReadComponentText(State.Text, DesignedForm());
        // The controls just read have their own message handling. Without Adopt they would react
        // to the mouse and keys as in a running program.
        FDesigner->Adopt();
        std::vector<TControl*> selection;
        // Names that no longer lead to a control are passed over, so the restored selection may be
        // smaller than the recorded one.
        for (const String& name : State.Selected)
            if (auto* c = dynamic_cast<TControl*>(DesignedForm()->FindComponent(name))) selection.push_back(c);
        FDesigner->SetSelection(selection);
    }
    // This runs after the block because it returns at once while FRestoring is set. It fills the
    // inspector and the tree from the new controls.
    SelectionChanged();
    UpdateCaption();
    UpdateMenu();
}

bool TDesignerWindow::Undo() {
    // Nothing to undo is an ordinary case: it returns false and the form is not touched.
    if (!FHistory.CanUndo()) return false;
    Restore(FHistory.Undo());
    return true;
}

bool TDesignerWindow::Redo() {
    if (!FHistory.CanRedo()) return false;
    Restore(FHistory.Redo());
    return true;
}

// ---- files ------------------------------------------------------------------------------------

bool TDesignerWindow::Modified() const { return FHistory.Current().Text != FSavedText; }

bool TDesignerWindow::CanCloseForm() {
    // Modified compares texts, so undoing back to the saved state counts as unmodified and asks
    // nothing.
    if (!Modified()) return true;
    switch (AskSaveChanges()) {
    // Yes lets the form go only when the save succeeded. Cancelling the file dialog or a failed
    // write keeps it.
    case IDYES: return SaveForm();
    case IDNO: return true;
    default: return false;
    }
}

bool TDesignerWindow::NewForm() {
    if (!CanCloseForm()) return false;
    // The flag covers the clearing and the new name, caption and bounds, so they end up in the
    // history as one step.
    FRestoring = true;
    {
        ScopeExit done([this] { FRestoring = false; });
        FInspector->SetSelection(std::vector<TPersistent*>{});
        FDesigner->ClearForm();
        TForm* form = DesignedForm();
        form->SetName(L"Form1");
        form->SetCaption(L"Form1");
        form->SetBounds(8, 8, 480, 360);
    }
    FFileName.clear();
    // A new form is a step of the history, so nothing of the form before is lost.
    FHistory.Record(CurrentState());
    // The new form counts as saved, so it can be closed at once without a question. Undo brings
    // the form before back, and its text then differs from this one, so it shows as modified.
    FSavedText = FHistory.Current().Text;
    SelectionChanged();
    UpdateCaption();
    UpdateMenu();
    SetStatus(L"New form");
    return true;
}

bool TDesignerWindow::OpenFormAsk() {
    // OpenForm asks nothing about unsaved changes, so the question is put here, before the user
    // picks a file.
    if (!CanCloseForm()) return false;
    String file;
    if (!AskFileName(false, file)) return false;
    return OpenForm(file);
}

bool TDesignerWindow::OpenForm(const String& File) {
    String text;
    try {
        HANDLE h = ::CreateFileW(File.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
        if (h == INVALID_HANDLE_VALUE) throw EReadError(Format(L"Cannot open '%s'", {File}));
        std::string bytes;
        char buffer[8192];
        DWORD got = 0;
        while (::ReadFile(h, buffer, sizeof buffer, &got, nullptr) && got) bytes.append(buffer, got);
        ::CloseHandle(h);
        // FormFileText turns the bytes into form text, and only that text is parsed and read. An
        // error up to this point leaves the form, the history and the file name alone.
        text = FormFileText(bytes);
        ParseFormText(text);  // bad input says where before the form is touched
    } catch (const Exception& e) {
        Report(Format(L"%s: %s", {FileOnly(File), e.Message()}));
        return false;
    }
    // This is a copy, so it stays the state to go back to whatever happens to the history.
    const TFormState before = FHistory.Current();
    FRestoring = true;
    try {
        // The scope exit sits inside the try block, so the flag is already cleared when the catch
        // block runs. Restore can then set and clear it for itself, and its SelectionChanged is
        // not muted.
        ScopeExit done([this] { FRestoring = false; });
        FInspector->SetSelection(std::vector<TPersistent*>{});
        FDesigner->ClearForm();
        ReadComponentText(text, DesignedForm());
        FDesigner->Adopt();
    } catch (const Exception& e) {
        // The form goes back to the state it had.
        Restore(before);
        Report(Format(L"%s: %s", {FileOnly(File), e.Message()}));
        return false;
    }
    FFileName = File;
    // Opening a file is a step of the history, so Undo returns to the form that was there before.
    FHistory.Record(CurrentState());
    // The saved text is the one made from the form just read, not the file's own text. Differences
    // in how the file was written therefore do not count as changes.
    FSavedText = FHistory.Current().Text;
    SelectionChanged();
    UpdateCaption();
    UpdateMenu();
    SetStatus(Format(L"Opened %s", {File}));
    return true;
}

bool TDesignerWindow::SaveForm() {
    // A form without a name goes through the file dialog, and cancelling that counts as not saved.
    // CanCloseForm relies on this result.
    if (FFileName.empty()) {
        String file;
        if (!AskFileName(true, file)) return false;
        return SaveFormAs(file);
    }
    return SaveFormAs(FFileName);
}

bool TDesignerWindow::WriteFile(const String& File) {
    // The form is streamed into memory first. CREATE_ALWAYS empties an existing file, so an
    // exception while streaming must come before the file is opened.
    TMemoryStream stream;
    WriteComponent(stream, DesignedForm());
    HANDLE h = ::CreateFileW(File.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) return false;
    DWORD written = 0;
    // A write that succeeds but stores fewer bytes than asked for counts as a failure.
    const bool ok = ::WriteFile(h, stream.Memory(), static_cast<DWORD>(stream.Size()), &written, nullptr) &&
                    written == static_cast<DWORD>(stream.Size());
    ::CloseHandle(h);
    return ok;
}

bool TDesignerWindow::SaveFormAs(const String& File) {
    // A change not yet recorded is recorded first, because FSavedText is taken from the history
    // below and should match what is written.
    Checkpoint();
    if (!WriteFile(File)) {
        Report(Format(L"Cannot write '%s'", {File}));
        return false;
    }
    // Name and saved text change only after the write succeeded. After a failure the form still
    // counts as modified.
    FFileName = File;
    FSavedText = FHistory.Current().Text;
    UpdateCaption();
    SetStatus(Format(L"Saved %s", {File}));
    return true;
}

// ---- packages --------------------------------------------------------------------------------

bool TDesignerWindow::InstallPackage(const String& File) {
    try {
        LoadPackage(File);
    } catch (const Exception& e) {
        Report(e.Message());
        return false;
    }
    // The palette is rebuilt only after loading worked. When LoadPackage throws, palette and menu
    // stay as they are.
    FPalette->Rebuild();
    UpdateMenu();
    SetStatus(Format(L"Installed %s", {FileOnly(File)}));
    return true;
}

bool TDesignerWindow::UnloadPackage(HMODULE Package) {
    String file;
    // The name is looked up before unloading, for the messages below, because afterwards the
    // package is no longer in the list.
    for (const TPackageInfo& p : LoadedPackages())
        if (p.Handle == Package) file = FileOnly(p.FileName);
    String users;
    // Components() lists what the form owns, at any depth of parents, so a control inside a panel
    // blocks the unloading as well.
    for (int i = 0; i < DesignedForm()->ComponentCount(); ++i) {
        TComponent* c = DesignedForm()->Components(i);
        if (ModuleOfClass(c->ClassName()) != Package) continue;
        if (!users.empty()) users += L", ";
        users += c->Name() + L" (" + c->ClassName() + L")";
    }
    if (!users.empty()) {
        Report(Format(L"%s cannot be unloaded: the form holds components of its classes: %s. Delete them, or save "
                      L"the form and start a new one, first.",
                      {file, users}));
        return false;
    }
    // Undo must never bring back a component whose class has gone.
    std::vector<String> classes;
    for (const String& page : PalettePages())
        for (const TPaletteEntry& e : PaletteEntries(page))
            if (e.Module == Package) classes.push_back(e.Class->Name());
    // The class chosen for dropping may belong to this package, so neither the designer nor the
    // palette may hold on to it when the module goes.
    FDesigner->SetDropClass(nullptr);
    FPalette->Choose(nullptr);
    try {
        // The host prefix is needed because the member function of the same name hides the host's
        // function here.
        host::UnloadPackage(Package);
    } catch (const Exception& e) {
        Report(e.Message());
        return false;
    }
    // The history restarts from the form as it is now, since older states may name classes of the
    // package. FSavedText is kept, so unsaved changes still show as modified. If unloading threw,
    // the history was left alone.
    FHistory.Reset(CurrentState());
    FPalette->Rebuild();
    UpdateMenu();
    UpdateCaption();
    SetStatus(Format(L"Unloaded %s; the undo history starts anew", {file}));
    return true;
}

// ---- questions --------------------------------------------------------------------------------

bool TDesignerWindow::AskFileName(bool Save, String& File) {
    wchar_t buffer[MAX_PATH] = {};
    // At most MAX_PATH - 1 = 259 characters are copied. The buffer starts out all zero, so the
    // text is always ended.
    File.copy(buffer, std::min<size_t>(File.size(), MAX_PATH - 1));
    OPENFILENAMEW ofn{};
    ofn.lStructSize = sizeof ofn;
    ofn.hwndOwner = Handle();
    // The filter is a list of pairs, caption and pattern, each ended by a null. The literal's own
    // null makes the double one that ends the list.
    ofn.lpstrFilter = L"Form files (*.dfm)\0*.dfm\0Packages (*.dll)\0*.dll\0All files\0*.*\0";
    ofn.lpstrFile = buffer;
    ofn.nMaxFile = MAX_PATH;
    ofn.lpstrDefExt = L"dfm";
    ofn.Flags = Save ? OFN_OVERWRITEPROMPT | OFN_PATHMUSTEXIST : OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST;
    const BOOL ok = Save ? ::GetSaveFileNameW(&ofn) : ::GetOpenFileNameW(&ofn);
    // On cancel File keeps what the caller passed in.
    if (!ok) return false;
    File = buffer;
    return true;
}

int TDesignerWindow::AskSaveChanges() {
    const String name = FFileName.empty() ? String(L"Untitled") : FileOnly(FFileName);
    return ::MessageBoxW(Handle(), Format(L"Save the changes to %s?", {name}).c_str(), L"Form designer",
                         MB_YESNOCANCEL | MB_ICONQUESTION);
}

void TDesignerWindow::Report(const String& Text) {
    // The status line still shows the message after the box is closed.
    SetStatus(Text);
    ::MessageBoxW(Handle(), Text.c_str(), L"Form designer", MB_OK | MB_ICONWARNING);
}

}  // namespace designer
