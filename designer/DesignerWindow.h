#pragma once
// The designer's main window: the component palette across the top, the tree of the
// form's components above the object inspector on the left, the design surface with the
// form on the right, a status line at the bottom; the File, Edit and Component menus.
//
// Every designer action and every property changed in the inspector ends in Checkpoint,
// which records the form's state in the one undo history. Questions to the user (a file
// name, whether to save changes) and reports go through virtual methods, so an
// application may ask its own way and tests answer without a modal loop.

#include "FormDesigner.h"
#include "History.h"
#include "Palette.h"
#include "Standard.h"

#include "host/ComCtrls.h"
#include "host/Forms.h"

#include <memory>

namespace varnel {
class TPropertyInspector;
}

namespace designer {

// The tree of the form's components: the form, and each control under its parent.
class TComponentTree : public host::TCustomTreeView {
public:
    using host::TCustomTreeView::TCustomTreeView;
    String ClassName() const override { return L"TComponentTree"; }
};

// The grey area the form lies on.
class TSurface : public host::TCustomControl {
public:
    explicit TSurface(host::TComponent* AOwner);
    String ClassName() const override { return L"TSurface"; }

protected:
    void Paint() override;
};

enum TDesignerCommand : int {
    cmNew = 100, cmOpen, cmSave, cmSaveAs, cmExit,
    cmUndo = 200, cmRedo, cmDelete, cmSelectAll,
    cmInstallPackage = 300, cmUnloadFirst = 310  // cmUnloadFirst + n: unload the n-th package
};

class TDesignerWindow : public host::TForm {
public:
    explicit TDesignerWindow(host::TComponent* AOwner);
    ~TDesignerWindow() override;
    String ClassName() const override { return L"TDesignerWindow"; }

    TComponentPalette* Palette() const { return FPalette; }
    TComponentTree* ComponentTree() const { return FTree; }
    varnel::TPropertyInspector* Inspector() const { return FInspector; }
    TFormDesigner* Designer() const { return FDesigner.get(); }
    host::TForm* DesignedForm() const { return FDesigner->Form(); }
    TLabel* StatusLine() const { return FStatus; }
    const THistory& History() const { return FHistory; }

    // ---- files ----
    const String& FileName() const { return FFileName; }
    // The form differs from what was last saved, opened or started.
    bool Modified() const;
    // Each asks first when the form has unsaved changes; false when the user cancelled or
    // it failed (a report says why; a form that fails to read leaves the form as it was).
    bool NewForm();
    bool OpenForm(const String& File);
    bool OpenFormAsk();
    bool SaveForm();
    bool SaveFormAs(const String& File);
    // Whether the form may go: asks to save unsaved changes (yes saves, no drops them).
    bool CanCloseForm();

    // ---- history ----
    void Checkpoint();
    bool Undo();
    bool Redo();

    // ---- packages ----
    bool InstallPackage(const String& File);
    // Refused, with a report naming them, while components of the package's classes are
    // on the form.
    bool UnloadPackage(HMODULE Package);

    void Command(int Id);
    void Dispatch(host::TMessage& Message) override;

protected:
    // A file name from the user (Save: for writing); false when cancelled.
    virtual bool AskFileName(bool Save, String& File);
    // IDYES, IDNO or IDCANCEL.
    virtual int AskSaveChanges();
    virtual void Report(const String& Text);
    void Resize() override;

private:
    void MakeMenu();
    void UpdateMenu();
    void Layout();
    void SelectionChanged();
    void RefreshTree();
    void TreeChanged(host::TTreeNode* Node);
    TFormState CurrentState() const;
    void Restore(const TFormState& State);
    void SetStatus(const String& Text);
    void UpdateCaption();
    bool Shortcut(UINT Key, host::TShiftState Shift);
    bool WriteFile(const String& File);

    TComponentPalette* FPalette = nullptr;
    TComponentTree* FTree = nullptr;
    varnel::TPropertyInspector* FInspector = nullptr;
    TSurface* FSurface = nullptr;
    TLabel* FStatus = nullptr;
    std::unique_ptr<TFormDesigner> FDesigner;
    THistory FHistory;
    String FFileName;
    String FSavedText;
    HMENU FMenu = nullptr;
    HMENU FPackagesMenu = nullptr;
    bool FSyncing = false;
    bool FRestoring = false;
};

}  // namespace designer
